// The sections "Sicherung herunterladen" and "Sicherung wiederherstellen" of the "Server" tab. The
// passwords typed here leave the panel in the action that sends them and are wiped from it at once.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdio>

#include "app/admin/admin_ui.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/dialogs.h"
#include "shared/json_value.h"
#include "shared/text.h"

namespace veriroz_razad::admin_ui {

namespace ui = app::ui;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace text = razad_shared::text;
using razad_shared::json::Value;
using theme::pt;

namespace {

// Continues the line of the item drawn just before, so it has to follow the button it belongs to.
void busy_row(const char* label) {
    ImGui::SameLine();
    widgets::spinner();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
}

// A missing key and a value of another type both give an empty text, so an incomplete answer still
// yields a usable record.
std::string string_of(const Value& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number written as a non-negative integer; anything else is 0.
std::uint64_t count_of(const Value& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    // Unsigned values come first, as they may exceed the signed range. A signed one counts only
    // when it is not negative: -1 gives 0, not a huge number.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

std::optional<std::string> backup_problem(const std::string& password, const std::string& repeat) {
    // Length is judged before equality, so two different short passwords report the length first.
    // No value means the backup may be made.
    if (text::char_count(password) < 12) return "mindestens 12 Zeichen";
    if (password != repeat) return "Passwörter verschieden";
    return std::nullopt;
}

std::string backup_file_name(const razad_platform::DateTime& utc) {
    char date[32];
    // Zero padding makes the names sort by date: 5 March 2024 gives "2024-03-05". snprintf cuts
    // off at the buffer's end should a field be absurdly large.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", utc.year, utc.month, utc.day);
    return std::string("veriroz-razad-sicherung-") + date + ".zip";
}

// Never rejects an answer: whatever is absent or of the wrong type becomes an empty text, a 0 or
// an empty list. A "projects" entry that is not an object still adds a project with empty fields,
// so the number of projects matches the list received.
RestoreInspect read_restore_inspect(const Value& value) {
    // Stands in for anything that is not an object. Being static, it outlives the references bound
    // to it here and in the loop.
    static const Value kEmpty = Value::object();
    const Value& o = value.is_object() ? value : kEmpty;
    RestoreInspect r;
    if (auto it = o.find("projects"); it != o.end() && it->is_array()) {
        for (const Value& p : *it) {
            const Value& e = p.is_object() ? p : kEmpty;
            RestoreProject project{string_of(e, "id"), string_of(e, "name"), string_of(e, "customer_name"),
                                   string_of(e, "updated_at"), std::nullopt};
            // Null or missing leaves the field without a value, which restore_project_text shows
            // as deleted here.
            if (auto here = e.find("here_updated_at"); here != e.end() && here->is_string())
                project.here_updated_at = here->get<std::string>();
            r.projects.push_back(std::move(project));
        }
    }
    r.token = string_of(o, "token");
    r.created = string_of(o, "created");
    r.plans_added = count_of(o, "plans_added");
    r.api_version = count_of(o, "api_version");
    r.api_here = count_of(o, "api_here");
    return r;
}

// The two time stamps are compared in full and shortened only for display, so a project can read
// as changed even if both short forms look alike. An empty customer name is shown as a dash.
std::string restore_project_text(const RestoreProject& p) {
    std::string here;
    if (!p.here_updated_at)
        here = "hier gelöscht";
    else if (*p.here_updated_at == p.updated_at)
        here = "hier gleich";
    else
        here = "hier geändert " + short_stamp(*p.here_updated_at);
    return p.name + " · " + (p.customer_name.empty() ? std::string("–") : p.customer_name) + " · Stand " +
           short_stamp(p.updated_at) + " · " + here;
}

// The word must be in capitals; only white space around it is forgiven. Restoring single projects
// also needs at least one tick, while the whole database needs none. restore_ui asks this anew on
// each draw to enable its button.
bool can_restore(const RestoreInspect& inspect, std::string_view confirm_word, bool busy) {
    return !busy && (inspect.whole_database || !inspect.selected.empty()) &&
           text::trim(confirm_word) == "WIEDERHERSTELLEN";
}

// The panel reaches file dialogs and the clock only through these three functions. The filter list
// is captured by value because the functions live on after this one returns.
FileDialogs platform_dialogs() {
    const std::vector<razad_platform::FileFilter> zip{{"Zip", {"*.zip"}}};
    return {[zip](const std::string& name) { return razad_platform::save_file_dialog("", name, zip); },
            [zip] { return razad_platform::open_file_dialog("", zip); },
            [] {
                // The clock gives milliseconds and civil_time is handed whole seconds, hence the
                // division.
                return razad_platform::civil_time(static_cast<std::int64_t>(razad_platform::now_unix_ms() / 1000));
            }};
}

// ---------------------------------------------------------------------------------------------
// Answers

void AdminPanel::set_restore_inspect(const Value& value) {
    // A value here switches restore_ui from its first step to its second. The record is built
    // anew, so nothing chosen for an earlier backup carries over.
    restore = read_restore_inspect(value);
    // The path has served its purpose; after a cancel the first step asks for a file again.
    restore_file.reset();
}

// Without a record restore_ui draws its first step again.
void AdminPanel::restore_done() { restore.reset(); }

// ---------------------------------------------------------------------------------------------
// Drawing

void AdminPanel::backup_ui(std::vector<AdminAction>& actions) {
    ImGui::TextUnformatted(
        "Datenbank und alle Grundrisse als Zip auf dieses Gerät. Das Zip ist mit dem \n"
        "                     Passwort verschlüsselt (AES-256): es enthält Passwort-Hashes und \n"
        "                     2FA-Geheimnisse. Ohne Passwort ist die Sicherung wertlos, also gut aufbewahren.");
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(4), pt(3)});
    if (ImGui::BeginTable("##backup_passwords", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
        // The pairs hold pointers to the panel's own fields, so typing changes those directly.
        for (auto [label, field] : {std::pair{"Passwort", &backup_password}, std::pair{"Wiederholen", &backup_repeat}}) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(label);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(pt(220));
            // Both inputs are called "##secret"; without the pushed label they would share one
            // ImGui ID and be treated as the same field.
            ImGui::PushID(label);
            ImGui::InputText("##secret", field, ImGuiInputTextFlags_Password);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    // Evaluated after the inputs, so the button and the message already reflect what was typed in
    // this frame.
    const std::optional<std::string> problem = backup_problem(backup_password, backup_repeat);
    ImGui::BeginDisabled(problem.has_value() || backup_busy);
    const bool save = widgets::button("Sicherung speichern …");
    ImGui::EndDisabled();
    if (backup_busy) {
        busy_row("Sicherung wird erstellt und geladen …");
    } else if (problem && !backup_password.empty()) {
        // Shown only once something is typed in the first field; an untouched form does not start
        // with an error.
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ui::text(*problem, tone_colour(Tone::Bad));
    }
    if (!save) return;
    // The dialog opens only after the click. Cancelling it returns before anything changes, so the
    // typed passwords stay in their fields.
    std::optional<std::filesystem::path> target = dialogs.save_backup(backup_file_name(dialogs.utc_now()));
    if (!target) return;
    // The flag is shared with restore_ui: while one request runs, the buttons that would send
    // another are disabled in both sections.
    backup_busy = true;
    // The action must be built before the two wipes below, or it would carry an emptied password.
    actions.emplace_back(AdminAction::DownloadBackup{backup_password, target->string()});
    wipe(backup_password);
    wipe(backup_repeat);
}

// Draws one of two steps, depending on whether an inspected backup is held. The first picks a file
// and sends it for inspection, then returns early; the second chooses what to take over and sends
// the restore. Requests are only appended to the actions, never carried out here.
void AdminPanel::restore_ui(std::vector<AdminAction>& actions) {
    if (!restore) {
        ImGui::TextWrapped(
            "Schritt 1: Zip hochladen und prüfen. Noch wird nichts ersetzt; danach wählst du, ob alles oder nur "
            "einzelne Projekte übernommen werden.");
        // Cancelling the dialog keeps a file chosen earlier.
        if (widgets::button("Zip wählen …"))
            if (auto chosen = dialogs.open_backup()) restore_file = std::move(chosen);
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        if (restore_file)
            ImGui::TextUnformatted(restore_file->string().c_str());
        else
            ui::weak("keine Datei gewählt");
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Passwort der Sicherung");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(pt(220));
        ImGui::InputText("##restore_password", &restore_password, ImGuiInputTextFlags_Password);
        // Only an empty password is refused. The minimum length applies to making a backup, not to
        // opening one.
        ImGui::BeginDisabled(!restore_file || restore_password.empty() || backup_busy);
        const bool upload = widgets::button("Hochladen und prüfen");
        ImGui::EndDisabled();
        if (backup_busy) busy_row("Läuft …");
        if (upload) {
            backup_busy = true;
            // Takes the password before it is wiped on the next line. The chosen file stays until
            // set_restore_inspect drops it.
            actions.emplace_back(AdminAction::InspectRestore{restore_file->string(), restore_password});
            wipe(restore_password);
        }
        return;
    }

    // This reference ends with the record it points into, so the record may be reset only after
    // its last use, at the end of the method.
    RestoreInspect& r = *restore;
    ImGui::TextWrapped("Sicherung vom %s geprüft (%s, %s).", r.created.c_str(),
                       text::counted(r.projects.size(), "Projekt", "Projekte").c_str(),
                       text::counted(r.plans_added, "Grundriss ergänzt", "Grundrisse ergänzt").c_str());
    if (r.api_version < r.api_here) {
        const std::string indent(29, ' ');
        ui::text("Sicherung von Schnittstelle " + std::to_string(r.api_version) + ", dieser Server hat " +
                     std::to_string(r.api_here) + ": \n" + indent +
                     "beim Übernehmen werden fehlende Tabellen und Felder ergänzt \n" + indent +
                     "(Standardwerte). Die Programme bleiben auf dem heutigen Stand und \n" + indent +
                     "arbeiten danach wie gewohnt synchron.",
                 tone_colour(Tone::Warn));
    } else {
        ui::weak("Schnittstelle " + std::to_string(r.api_version) + ", gleich wie dieser Server.");
    }
    // Two buttons drive one flag. Each sets its own value, so clicking the active one changes
    // nothing.
    if (ImGui::RadioButton("Nur gewählte Projekte", !r.whole_database)) r.whole_database = false;
    ImGui::SameLine();
    if (ImGui::RadioButton("Alles (ganze Datenbank)", r.whole_database)) r.whole_database = true;
    if (r.whole_database) {
        ImGui::PushStyleColor(ImGuiCol_Text, tone_colour(Tone::Bad));
        ImGui::TextWrapped(
            "Ersetzt alle Daten: Projekte, Benutzer, Rechte und Einstellungen. Änderungen seit der Sicherung gehen "
            "verloren (die bisherige Datenbank bleibt als .before-restore-… auf dem Server). Der Server startet neu, "
            "alle werden abgemeldet.");
        ImGui::PopStyleColor();
    } else {
        ImGui::TextWrapped(
            "Gewählte Projekte mit Etagen, Grundrissen, Planversionen und Rechten. Benutzer und Einstellungen bleiben, "
            "kein Neustart.");
        if (ImGui::RadioButton("Ersetzen", !r.as_copy)) r.as_copy = false;
        ImGui::SameLine();
        if (ImGui::RadioButton("Als Kopie daneben", r.as_copy)) r.as_copy = true;
        if (ImGui::SmallButton("alle"))
            for (const RestoreProject& p : r.projects) r.selected.insert(p.id);
        ImGui::SameLine();
        if (ImGui::SmallButton("keine")) r.selected.clear();
        const float row = ImGui::GetFrameHeightWithSpacing();
        // Grows by one row per project up to 260 points; beyond that the list scrolls inside its
        // own area.
        const float height = std::min(pt(260), row * static_cast<float>(r.projects.size()) + pt(4));
        ImGui::BeginChild("##restore_projects", {0, height});
        for (std::size_t i = 0; i < r.projects.size(); ++i) {
            const RestoreProject& p = r.projects[i];
            // A copy for the checkbox to flip. The set of ids is what counts, and it is updated
            // only when the box reports a change.
            bool ticked = r.selected.contains(p.id);
            // Two projects can produce the same line of text, which would give their boxes the
            // same ID; the index keeps them apart.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Checkbox(restore_project_text(p).c_str(), &ticked)) {
                if (ticked)
                    r.selected.insert(p.id);
                else
                    r.selected.erase(p.id);
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Zur Bestätigung WIEDERHERSTELLEN tippen");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(200));
    ImGui::InputText("##restore_confirm", &restore_confirm);

    // Checked after the input, so the button follows the word typed in this frame.
    ImGui::BeginDisabled(!can_restore(r, restore_confirm, backup_busy));
    const bool apply = widgets::button("Wiederherstellen");
    ImGui::EndDisabled();
    ImGui::SameLine();
    // The part after "##" is not displayed and only sets this button's ID apart from others
    // labelled "Abbrechen".
    const bool cancel = widgets::button("Abbrechen##restore");
    if (backup_busy) busy_row("Läuft …");
    if (apply) {
        backup_busy = true;
        // The word has to be typed again for another restore. The record itself stays until
        // restore_done or a cancel.
        restore_confirm.clear();
        // The ticked ids go along even for the whole database, since switching the mode does not
        // clear them; the flag tells the two cases apart.
        actions.emplace_back(AdminAction::ApplyRestore{r.token, std::vector<std::string>(r.selected.begin(), r.selected.end()),
                                                       r.whole_database, r.as_copy});
    }
    if (cancel) {
        restore.reset();
        restore_confirm.clear();
    }
}

}  // namespace veriroz_razad::admin_ui
