// The status area of the bottom bar with the message log window, the transfer bar and the version
// rows of the header.
#include <array>

#include "app/account/notice.h"
#include "app/api/api.h"
#include "app/api/session.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/app_ui.h"
#include "app/api/transfer.h"
#include "app/projects/project_row.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/launch.h"
#include "shared/version.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;
using namespace std::chrono_literals;

std::optional<VersionRow> program_row(const api::Session& session) {
    const std::string own(razad_shared::program_version());
    const std::uint32_t level = session.api_version;
    // Level 0 is handled together with the equal level; otherwise it would fall into the
    // comparison below and be reported as an older server.
    if (level == 0 || level == static_cast<std::uint32_t>(api::kApiLevel)) {
        // With matching levels a row appears only for a newer client release, and it is no alarm
        // because saving still works.
        if (!razad_shared::is_newer(session.client_release, own)) return std::nullopt;
        return VersionRow{"Neue Programmversion " + session.client_release + " verfügbar (installiert: " + own + ").",
                          false, "Programm aktualisieren"};
    }
    if (level < static_cast<std::uint32_t>(api::kApiLevel))
        return VersionRow{"Der Server (" + session.server_version + ") ist älter als dieses Programm (" + own +
                              "). Vermutlich wird er gerade aktualisiert; speichern geht wieder, sobald er fertig ist.",
                          false, std::nullopt};
    // What remains is a server level above this program's. It is the only row marked as an alarm,
    // since saving waits for the update.
    return VersionRow{"Bitte aktualisieren: Dieses Programm (" + own + ") passt nicht mehr zum Server (" +
                          session.server_version +
                          "). Speichern ist erst nach dem Update möglich, Ihre Änderungen bleiben bis dahin erhalten.",
                      true, "Jetzt aktualisieren"};
}

std::optional<std::string> self_update_obstacle(const api::Session& session, bool folder_writable) {
    // Both the address and the checksum are needed, as a download without a checksum could not be
    // verified. The installer address only chooses between the two messages.
    if (session.client_portable_url.empty() || session.client_portable_sha256.empty())
        return session.client_setup_url.empty()
                   ? "Der Server bietet keine Programmdatei für dieses System an."
                   : "Der Server bietet nur einen Installer an; dieses System kann ihn nicht ausführen.";
    if (!folder_writable)
        return "Der Programmordner ist nicht beschreibbar: das Programm kann sich hier nicht selbst ersetzen.";
    return std::nullopt;
}

TransferView transfer_view(const transfer::TransferSnapshot& s) {
    using transfer::format_size;
    const bool upload = s.kind == transfer::TransferKind::Upload;
    TransferView v;
    v.steps = upload ? std::array<std::string, 3>{"1 Hochladen", "2 Prüfen und bereinigen", "3 Speichern"}
                     : std::array<std::string, 3>{"1 Laden", "2 Dekodieren und verkleinern", "3 Anzeigen"};
    // The step changes once everything is sent. The third step is never the current one here, so
    // it stays weak for as long as the bar is drawn.
    v.current = s.all_sent ? 1 : 0;
    // Without a total there is no share to show, and after sending the remaining time is unknown.
    v.animated = s.all_sent || s.total == 0;
    if (s.all_sent) {
        v.text = upload ? "Server bereinigt den Plan (Metadaten entfernen, neu kodieren) …" : "Grundriss wird aufbereitet …";
        v.fill = 1;
    } else if (s.total > 0) {
        // The division is done in double because a float cannot hold large byte counts exactly.
        // 512 of 2048 bytes gives 0.25 and the text "25"; a count above the total is capped at 1.
        v.fill = std::min(1.0f, static_cast<float>(static_cast<double>(s.done) / static_cast<double>(s.total)));
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.0f", 100.0 * v.fill);
        v.text = std::string(upload ? "Grundriss hochladen … " : "Grundriss laden … ") + format_size(s.done) + " von " +
                 format_size(s.total) + " (" + percent + " %)";
    } else {
        // The total is 0 here, so only the amount moved so far can be named and nothing is
        // divided.
        v.text = "Übertragung … " + format_size(s.done);
        v.fill = 0;
    }
    return v;
}

namespace {

void transfer_bar(const transfer::TransferSnapshot& snapshot) {
    TransferView v = transfer_view(snapshot);
    // The group makes bar and step line one item, so the caller's `SameLine` continues beside
    // both.
    ImGui::BeginGroup();
    ImGui::ProgressBar(v.fill, {pt(360), 0}, v.text.c_str());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(10), ImGui::GetStyle().ItemSpacing.y});
    for (int i = 0; i < 3; ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string& step = v.steps[static_cast<std::size_t>(i)];
        // With `current` at 1 the first step gets the tick, the second is strong and the third
        // weak.
        if (i < v.current)
            ui::text("✓ " + step, ui::done_colour());
        else if (i == v.current)
            ui::strong(step);
        else
            ui::weak(step);
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    // The bytes move on (or the bar is animated): the bar is drawn again while the transfer runs.
    widgets::request_repaint(0.1);
}

// Text that opens an address when clicked.
void link(const char* label, const std::string& address) {
    // Taken before the text is drawn, because the cursor has moved on afterwards; it gives the
    // left end of the underline.
    ImVec2 at = ImGui::GetCursorScreenPos();
    ui::text(label, theme::visuals().hyperlink);
    if (ImGui::IsItemHovered()) {
        ImVec2 max = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine({at.x, max.y}, max, theme::visuals().hyperlink);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (ImGui::IsItemClicked()) (void)razad_platform::open_default(address);
}

}  // namespace

void RazadApp::status_area() {
    const Instant t = now();
    // A settings file that could not be read is kept aside at the first write over it; the notice
    // waits in the settings store until the status line can show it.
    if (auto notice = razad_basis::settings::take_notice()) status = std::move(*notice);
    // The start time stays while requests overlap and is cleared only when none is in flight, so a
    // chain of short requests counts as one long wait.
    if (requests_in_flight > 0 && !requests_since) requests_since = t;
    if (requests_in_flight == 0) requests_since.reset();
    if (!report_jobs.empty()) {
        // Set when the first report job appears; further jobs do not restart the seconds shown.
        if (!build_since) build_since = t;
    } else {
        build_since.reset();
    }
    // Asks for a frame just after the text expires, as nothing else might redraw it away. 3 s
    // after the change that is in 5.05 s; the extra 50 ms puts the frame past the limit in
    // `status_shown`.
    if (status_changed_at && t - *status_changed_at <= 8s) repaint().after(8s - (t - *status_changed_at) + 50ms);

    // Remembered before the bar or spinner is drawn, since the text further down is centred on
    // this row whatever stands to its left.
    const float row_top = ImGui::GetCursorScreenPos().y, row_height = ImGui::GetFrameHeight();
    // One indicator at a time: a transfer goes before a report being built, and that before plain
    // requests.
    if (auto snapshot = api.progress ? api.progress->snapshot() : std::nullopt) {
        transfer_bar(*snapshot);
        ImGui::SameLine();
    } else if (build_since) {
        auto elapsed = t - *build_since;
        // Work that ends within half a second shows no bar, which avoids flicker. Until then a
        // frame every 100 ms checks the time again.
        if (elapsed >= 500ms) {
            auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
            std::string text = "Wird erstellt … " + std::to_string(seconds) + " s";
            // The length of the job is unknown, so the bar steps with the seconds: 0 gives a
            // quarter, 1 a half, 3 a full bar, and 4 a quarter again.
            ImGui::ProgressBar(static_cast<float>(seconds % 4 + 1) * 0.25f, {pt(220), 0}, text.c_str());
            ImGui::SameLine();
            repaint().after(250ms);
        } else {
            repaint().after(100ms);
        }
    } else if (requests_since) {
        if (t - *requests_since >= 500ms) {
            widgets::spinner();
            ImGui::SameLine();
        } else {
            repaint().after(100ms);
        }
    }

    // Fed before `status_shown` is asked below, so a new message is visible in the frame in which
    // it arrives.
    if (feed_log(messages, last_logged, status, clock_text(razad_platform::local_now(), ClockDigits::Tenths)))
        status_changed_at = t;
    // Pushed before the position is computed, because the line height used for centring is that of
    // the current font.
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x,
                               row_top + (row_height - ImGui::GetTextLineHeight()) / 2});
    // A long text (a saved report's path) ends with "…" where the row's clip rectangle ends (the
    // status bar sets it before the items at the right end).
    const float room =
        std::max(0.0f, ImGui::GetWindowDrawList()->GetClipRectMax().x - ImGui::GetCursorScreenPos().x - ImGui::GetStyle().ItemSpacing.x);
    // An expired text becomes a blank rather than nothing: the hover text and the click below
    // refer to the last item, so the log can still be opened.
    const std::string shown = status_shown(status, status_changed_at, t) ? status : std::string(" ");
    ui::text(widgets::shorten(shown, theme::style_size(theme::TextStyle::Small), room), ui::weak_colour());
    ImGui::PopFont();
    widgets::hover_text("Klick: alle Meldungen untereinander (zum Nachlesen und Kopieren)");
    if (ImGui::IsItemClicked()) messages_open = !messages_open;
}

void RazadApp::status_log_window() {
    // `Begin` sets this local to false when the window's close button is pressed; it is written
    // back at the end.
    bool open = messages_open;
    ImGui::SetNextWindowSize({pt(560), pt(360)}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Meldungen", &open, ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        if (widgets::button("Kopieren")) ImGui::SetClipboardText(log_clipboard(messages).c_str());
        widgets::hover_text("Alle Meldungen in die Zwischenablage");
        ImGui::SameLine();
        // Only noted here and carried out after the table, so the count and the rows of this frame
        // come from the same log.
        bool clear = widgets::button("Leeren");
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ui::small_weak(razad_shared::text::counted(messages.size(), "Meldung", "Meldungen") + ", neueste oben");
        ImGui::Separator();
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(5), pt(2)});
        // `EndTable` may be called only if `BeginTable` returned true, so it stands inside the
        // block.
        if (ImGui::BeginTable("##log", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
            ImGui::TableSetupColumn("time", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableSetupColumn("text", ImGuiTableColumnFlags_WidthStretch);
            ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
            // The log is stored oldest first; walking it backwards puts the newest message on top.
            for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(it->time.c_str());
                // The monospace font is for the time column only. Each row pops it for the message
                // and pushes it again for the next row, so exactly one is left to pop after the
                // loop.
                ImGui::PopFont();
                ImGui::TableNextColumn();
                // The message goes in as an argument, not as the format, so a percent sign in it,
                // as in a transfer text, is printed as it is.
                ImGui::TextWrapped("%s", log_cell(*it).c_str());
                ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
            }
            ImGui::PopFont();
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        if (clear) {
            messages.clear();
            // With the last text forgotten, a status that is still set counts as new: the next
            // frame logs it again and shows it for another 8 s.
            last_logged.clear();
        }
    }
    // ImGui requires `End` for each `Begin`, also when `Begin` returned false for a collapsed
    // window.
    ImGui::End();
    messages_open = open;
}

void RazadApp::version_notice(HeaderRequest& request) {
    // The caller must make sure there is a session; it is not checked here.
    const api::Session& s = *session;
    const bool can_update = !self_update_obstacle(s, services_.can_replace_self());
    if (auto row = program_row(s)) {
        ui::text(row->text, row->alarm ? ui::alarm_colour() : ui::notice_colour());
        if (row->control) {
            ImGui::SameLine();
            // The row's control depends on what is possible: progress while an update loads, a
            // button if the program can replace itself, otherwise a link if the server names a
            // download address.
            if (can_update && client_update_running) {
                widgets::spinner();
                ImGui::SameLine();
                ImGui::TextUnformatted("Neue Version wird geladen …");
            } else if (can_update) {
                // Nothing is started here. The click is added to the request for the caller to act
                // on, and `|=` keeps a value that was already set.
                request.client_update |= widgets::button(row->control->c_str());
                widgets::hover_text(
                    "Lädt die neue Version, prüft die Prüfsumme, ersetzt dieses Programm und startet es neu. Offene "
                    "Projekte werden eingecheckt.");
            } else if (s.download_url) {
                link("Neue Version herunterladen", *s.download_url);
            } else {
                // Ends the line that `SameLine` kept open; otherwise the server row below would
                // continue beside this text.
                ImGui::NewLine();
            }
        }
    }
    // Independent of the program row: an administrator can see both rows in one frame, and others
    // never see this one.
    if (is_administrator(s.user) && !s.server_update_available.empty()) {
        ui::text("Server-Update verfügbar: " + s.server_update_available + " (läuft: " + s.server_version + ").",
                 ui::notice_colour());
        ImGui::SameLine();
        request.server_update |= widgets::button("Server aktualisieren");
        widgets::hover_text("Der Server baut die neue Version und startet neu (einige Minuten nicht erreichbar)");
    }
}

}  // namespace veriroz_razad::app
