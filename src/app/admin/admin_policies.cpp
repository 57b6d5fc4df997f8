// The tabs "Aufbewahrung & Richtlinien" and "Audit-Log".
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/admin/admin_ui.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::admin_ui {

namespace ui = app::ui;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace text = razad_shared::text;
using theme::pt;

namespace {

void heading(const char* title) {
    ImGui::PushFont(theme::font(theme::TextStyle::Heading));
    ui::strong(title);
    ImGui::PopFont();
}

void section(const char* title) { ui::strong(title); }

void hint(const char* t) { ui::small_weak(t); }

// A label and a drag field on a count, in a two-column grid.
void drag_row(const char* label, std::uint32_t& value, std::uint32_t lo, std::uint32_t hi, float speed,
              const char* suffix, const char* tooltip = nullptr) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    // ImGui drags a signed int, so the unsigned count is first brought into lo..hi: with a range
    // of 30 to 3650, a stored 10 enters as 30. Both bounds must fit into an int.
    int v = static_cast<int>(std::clamp(value, lo, hi));
    // The suffix becomes part of a printf format, giving for example "%d Tage", so a percent sign
    // in it would have to be doubled.
    std::string format = std::string("%d") + suffix;
    ImGui::SetNextItemWidth(pt(160));
    // The widget id "##drag" is the same in each row; the label on the id stack tells the rows
    // apart, so two rows of one grid need different labels.
    ImGui::PushID(label);
    // AlwaysClamp keeps the bounds for numbers typed after Ctrl+click as well; without it ImGui
    // limits just the dragging.
    ImGui::DragInt("##drag", &v, speed, static_cast<int>(lo), static_cast<int>(hi), format.c_str(),
                   ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopID();
    if (tooltip) widgets::hover_text(tooltip);
    // Written back in each frame, touched or not, so a count outside the bounds is replaced as
    // soon as its row is drawn.
    value = static_cast<std::uint32_t>(v);
}

// Returns whether the table is open. If it isn't, the padding is popped here at once, so callers
// must call end_grid after true and must not call it after false.
bool begin_grid(const char* id, int columns) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(6), pt(4)});
    bool open = ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit);
    if (!open) ImGui::PopStyleVar();
    return open;
}

void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Retention and policies

std::string retention_line(const model::RetentionReport& r) {
    return "Letzter Lauf: " + std::to_string(r.projects_anonymized) + " anonymisiert, " +
           std::to_string(r.projects_deleted) + " gelöscht, " +
           text::counted(r.audit_entries_pruned, "Audit-Eintrag", "Audit-Einträge") + ", " +
           text::counted(r.share_links_purged, "Kundenlink", "Kundenlinks") + ", " +
           text::counted(r.sessions_purged, "Sitzung", "Sitzungen") + " entfernt";
}

// Three conditions must hold: the panel is not busy, the form differs from the loaded settings,
// and validate returns no problem text. A filled optional from validate therefore means invalid.
bool can_save_settings(const model::Settings& form, const model::Settings& loaded, bool busy) {
    return !busy && !(form == loaded) && !form.validate();
}

// The box can be used with own 2FA, or while the rule is ticked so that it can still be switched
// off. Without own 2FA, unticking it disables it from the next frame on.
bool totp_rule_enabled(bool me_totp, bool ticked) { return me_totp || ticked; }

// Values from 2 upwards share the last text, so a mode outside the offered 0 to 2 still gets a
// readable name.
const char* abuse_mode_text(std::uint8_t mode) {
    switch (mode) {
        case 0: return "nichts tun";
        case 1: return "nur warnen (Test)";
        default: return "warnen und sperren";
    }
}

// Edits go straight into settings_form and survive between frames; nothing is sent from here.
// Buttons append an AdminAction for the caller to carry out, and the loaded settings stay as the
// yardstick for unsaved changes.
void AdminPanel::retention_view(const model::UserPublic& me, bool busy, std::vector<AdminAction>& actions) {
    heading("Aufbewahrung & Richtlinien");
    if (!settings) {
        widgets::spinner();
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Einstellungen werden geladen …");
        return;
    }
    const model::Settings loaded = *settings;
    model::Settings& f = settings_form;

    section("Projekte");
    if (begin_grid("##projects", 3)) {
        days_row("Kundendaten entfernen nach", f.anonymize_after_days,
                 "Kunde, Adresse, Prüfer, Beschreibung und Notizen werden geleert. Messwerte und Grundriss bleiben.");
        days_row("Projekt löschen nach", f.delete_after_days, "Projekt samt Grundriss wird endgültig gelöscht.");
        end_grid();
    }
    hint("Gezählt ab der letzten Änderung am Projekt. 0 = nie.");

    ui::space(8);
    section("Audit-Log");
    if (begin_grid("##audit_rules", 2)) {
        drag_row("Aufbewahren", f.audit_retention_days, 30, 3650, 0.25f, " Tage");
        drag_row("Höchstens", f.audit_max_entries, 1000, 1000000, 100, " Einträge");
        end_grid();
    }

    ui::space(8);
    section("Anmeldung");
    if (begin_grid("##login_rules", 2)) {
        drag_row("Abmelden nach Inaktivität", f.session_idle_minutes, 5, 1440, 0.25f, " Min.");
        drag_row("Längste Sitzung", f.session_max_hours, 1, 168, 0.25f, " Std.",
                 "Danach neu anmelden, auch bei Aktivität. Gilt für neue Anmeldungen. Empfohlen: 8 bis 12 Stunden.");
        drag_row("Mindestlänge Passwort", f.min_password_length, 8, 64, 0.25f, " Zeichen",
                 "Gilt für neue Passwörter; bestehende bleiben gültig. Empfohlen: 12 oder mehr.");
        end_grid();
    }
    ImGui::BeginDisabled(!totp_rule_enabled(me.totp_enabled, f.require_totp_for_admins));
    ImGui::Checkbox("Administratorrechte nur mit 2FA", &f.require_totp_for_admins);
    ImGui::EndDisabled();
    if (!me.totp_enabled) hint("Zum Einschalten zuerst die eigene 2FA einrichten (Konto).");
    ImGui::Checkbox("Link „Web-App“ auf der Startseite zeigen", &f.show_web_app_link);
    widgets::hover_text("Aus: der Link fehlt auf der Startseite; die Web-App unter /app/ funktioniert trotzdem");
    ImGui::Checkbox("Schutz vor Bildschirmaufnahmen für alle vorschreiben", &f.capture_protection_required);
    widgets::hover_text(
        "Das Programm erscheint in Screenshots, Aufnahmen und Bildschirmfreigaben (Teams, Zoom) schwarz. Nur Admins "
        "können ihn für 15 Minuten aussetzen (Audit-Eintrag). Gilt ab der nächsten Anmeldung.");

    ui::space(8);
    section("Auffällige Nutzung (Bots, Skripte, KI-Agenten)");
    if (begin_grid("##abuse_rules", 2)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Bei Überschreiten");
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(pt(160));
        if (ImGui::BeginCombo("##abuse_mode", abuse_mode_text(f.abuse_mode))) {
            // The choices are the values abuse_mode_text has texts for; a new mode needs both this
            // bound and that switch extended.
            for (std::uint8_t mode = 0; mode <= 2; ++mode)
                if (ImGui::Selectable(abuse_mode_text(mode), f.abuse_mode == mode)) f.abuse_mode = mode;
            ImGui::EndCombo();
        }
        drag_row("Grenzwert", f.abuse_max_per_minute, 30, 10000, 0.25f, " Anfragen/Min.",
                 "Je Konto. Normale Arbeit bleibt weit darunter; im Testmodus im Audit-Log prüfen, ob Warnungen nur "
                 "bei echten Auffälligkeiten kommen.");
        drag_row("Sperrdauer", f.abuse_lock_minutes, 5, 10080, 0.25f, " Min.");
        end_grid();
    }
    hint(
        "Gilt nicht für Admins und nicht für Gruppen mit „nie sperren“ (Benutzer → Gruppen). Gesperrte Konten "
        "erscheinen unter Benutzer und lassen sich dort freigeben.");

    ui::space(8);
    hint("Hinweis: Gelöschte Daten bleiben bis zum Ablauf der Sicherungsfrist (Standard 14 Tage) in den Sicherungen.");

    // Checked after all fields have been drawn, so the message and the state of the save button
    // match the values entered in this very frame.
    const std::optional<std::string> problem = f.validate();
    if (problem) ui::text(*problem, tone_colour(Tone::Bad));
    // Discarding needs nothing but a difference, so it stays possible while the form is invalid or
    // the panel is busy; saving goes through the stricter can_save_settings.
    const bool dirty = !(f == loaded);

    ImGui::BeginDisabled(!can_save_settings(f, loaded, busy));
    if (widgets::button("Speichern##settings")) actions.emplace_back(AdminAction::SaveSettings{f});
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!dirty);
    if (widgets::button("Verwerfen")) f = loaded;
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(busy);
    // The action carries no form values, so edits not yet saved aren't handed over with it.
    if (widgets::button("Regeln jetzt anwenden")) actions.emplace_back(AdminAction::RunRetention{});
    ImGui::EndDisabled();
    if (!busy) widgets::hover_text("Läuft sonst stündlich");
    if (retention_report) ImGui::TextUnformatted(retention_line(*retention_report).c_str());
}

// ---------------------------------------------------------------------------------------------
// Audit log

std::string audit_time(std::string_view created_at) {
    // Turns "2026-03-09T10:15:00Z" into "2026-03-09 10:15:00". The zone mark is dropped without
    // any conversion, which is why the column heading names UTC. An empty text stays empty.
    std::string t(created_at);
    std::replace(t.begin(), t.end(), 'T', ' ');
    while (!t.empty() && t.back() == 'Z') t.pop_back();
    return t;
}

// The filter must already be in lower case, because just the fields are lowered here; audit_view
// lowers it once per frame. One hit in event, actor or detail is enough, and an empty filter lets
// everything pass. Time and severity are not searched.
bool audit_passes(const model::AuditEntry& entry, std::string_view lowered_filter) {
    if (lowered_filter.empty()) return true;
    for (const std::string* field : {&entry.event, &entry.actor, &entry.detail})
        if (text::to_lower(*field).find(lowered_filter) != std::string::npos) return true;
    return false;
}

// The comparison is exact and in lower case: "Critical" or an unknown level falls through to Mark.
Tone severity_tone(std::string_view severity) {
    if (severity == "critical") return Tone::Bad;
    if (severity == "warning") return Tone::Warn;
    return Tone::Mark;
}

// A broken chain reports the entry where it fails, or 0 if the result names none. An intact one
// stays Good even with entries without a hash; their number is merely appended in brackets.
Line verify_line(const model::AuditVerifyResult& r) {
    if (!r.ok)
        return {"✖ Kette unterbrochen bei Eintrag " + std::to_string(r.broken_at.value_or(0)) +
                    ". Möglicherweise manipuliert.",
                Tone::Bad};
    std::string line = "✔ Kette intakt: " + text::counted(r.checked, "Eintrag geprüft", "Einträge geprüft");
    if (r.legacy != 0) line += " (" + text::counted(r.legacy, "älterer Eintrag", "ältere Einträge") + " ohne Hash)";
    return {line, Tone::Good};
}

// Draws the buttons and the filter, then the last chain check if there is one, then the table.
// Loading and checking are queued as actions, while filtering works on the entries already held in
// audit.
void AdminPanel::audit_view(bool busy, std::vector<AdminAction>& actions) {
    ImGui::PushFont(theme::font(theme::TextStyle::Heading));
    ImGui::AlignTextToFramePadding();
    ui::strong("Sicherheits-Audit-Log");
    ImGui::PopFont();
    ImGui::SameLine();
    if (widgets::button("Neu laden##audit")) actions.emplace_back(AdminAction::LoadAudit{});
    ImGui::SameLine();
    ImGui::BeginDisabled(busy);
    if (widgets::button("Kette prüfen")) actions.emplace_back(AdminAction::VerifyAudit{});
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(160));
    ImGui::InputTextWithHint("##audit_filter", "Filter", &audit_filter);

    if (audit_check) {
        Line line = verify_line(*audit_check);
        ui::text(line.text, tone_colour(line.tone));
        if (audit_check->head_hash) {
            const std::string& hash = *audit_check->head_hash;
            ImGui::PushFont(theme::font(theme::TextStyle::Small));
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Aktueller Hash:");
            ImGui::PopFont();
            ImGui::SameLine();
            ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
            // The display is cut to 16 characters and a shorter hash stays whole, while the copy
            // button puts the full text on the clipboard.
            ImGui::TextUnformatted(hash.substr(0, 16).c_str());
            ImGui::PopFont();
            ImGui::SameLine();
            if (ImGui::SmallButton("Kopieren")) ImGui::SetClipboardText(hash.c_str());
            widgets::hover_text("Zum Abgleich mit dem Anker in der Sicherung");
        }
    }
    ImGui::Separator();

    // Lowered once here instead of per entry, as audit_passes expects.
    const std::string filter = text::to_lower(audit_filter);
    ImGui::BeginChild("##audit_entries");
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(8), pt(3)});
    if (ImGui::BeginTable("##audit", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        for (const char* head : {"Zeit (UTC)", "Ereignis", "Stufe", "Akteur", "Detail"}) {
            ImGui::TableNextColumn();
            ui::strong(head);
        }
        // Pointers instead of copies; they hold because audit isn't changed before the table is
        // finished. Filtering first gives the clipper a gapless list, so row i on screen is
        // shown[i].
        std::vector<const model::AuditEntry*> shown;
        for (const model::AuditEntry& e : audit)
            if (audit_passes(e, filter)) shown.push_back(&e);
        // Only the rows in view are laid out: the log may hold thousands of entries.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(shown.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const model::AuditEntry& e = *shown[static_cast<std::size_t>(i)];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(audit_time(e.created_at).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(e.event.c_str());
            ImGui::TableNextColumn();
            ui::text(e.severity, tone_colour(severity_tone(e.severity)));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(e.actor.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(e.detail.c_str());
            }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

}  // namespace veriroz_razad::admin_ui
