// The user menu with the appearance controls, the experimental switch and the client update.
#include <algorithm>
#include <cmath>

#include "app/account/account.h"
#include "app/admin/admin_ui.h"
#include "app/api/api_requests.h"
#include "app/server/sync_badge.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "platform/capture.h"
#include "shared/version.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;
using namespace std::chrono_literals;

namespace {

// A button of the menu: true when clicked (the menu then closes).
bool menu_button(const char* label, const char* hover = nullptr, bool enabled = true) {
    // A disabled button reports no click, so callers can act on the result without checking the
    // condition again. The block ends before the hover text, which belongs to enabled and disabled
    // buttons alike. Closing acts on the current popup, so this has to be called inside one.
    ImGui::BeginDisabled(!enabled);
    bool clicked = widgets::button(label);
    ImGui::EndDisabled();
    if (hover) widgets::hover_text(hover);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

// A row of selectable values; returns the index clicked, if any.
template <std::size_t N>
std::optional<std::size_t> choice_row(const char* label, int current, const std::array<const char*, N>& names,
                                      const std::array<const char*, N>& hovers) {
    // Clicking the value already selected returns its index too, so a caller that wants to react
    // to changes only has to compare. A current value outside 0 to N-1 highlights nothing, and a
    // null hover entry gets no hover text.
    ImGui::TextUnformatted(label);
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < N; ++i) {
        ImGui::SameLine();
        if (ImGui::Selectable(names[i], current == static_cast<int>(i), ImGuiSelectableFlags_DontClosePopups,
                              ImGui::CalcTextSize(names[i])))
            clicked = i;
        if (hovers[i]) widgets::hover_text(hovers[i]);
    }
    return clicked;
}

void appearance_controls() {
    ui::text("Textgrösse", ui::strong_colour(), 0, true);
    // The zoom is a factor, the slider shows percent. Rounding removes the small error of the
    // float product.
    float percent = std::round(theme::zoom() * 100);
    ImGui::SetNextItemWidth(pt(200));
    // The chosen value snaps to steps of 5 percent: 113 / 5 is 22.6, rounded 23, times 5 is 115,
    // so the zoom becomes 1.15.
    if (ImGui::SliderFloat("##zoom", &percent, 75, 200, "%.0f %%"))
        theme::set_zoom(std::round(percent / 5) * 5 / 100);
    for (auto [label, factor] : {std::pair{"100 %", 1.0f}, std::pair{"125 %", 1.25f}, std::pair{"150 %", 1.5f}}) {
        if (widgets::button(label)) theme::set_zoom(factor);
        ImGui::SameLine();
    }
    // Ends the row, which the SameLine after the last button has left open.
    ImGui::NewLine();
    ui::small_weak("Tastatur: Strg + Plus / Minus, Strg + 0 = 100 %");
    ImGui::Separator();
    ui::text("Farbschema", ui::strong_colour(), 0, true);
    auto current = Settings::load().theme.value_or(theme::ThemeMode::Auto);
    // The index is cast to ThemeMode below, so the order of the names has to match the order of
    // that enumeration.
    std::array<const char*, 3> names{"Automatisch", "Hell", "Dunkel"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        auto mode = static_cast<theme::ThemeMode>(i);
        // Clicking the active scheme does nothing, so the settings are written only on a real
        // change. The new mode is applied at once as well as stored.
        if (ImGui::Selectable(names[i], current == mode, ImGuiSelectableFlags_DontClosePopups,
                              ImGui::CalcTextSize(names[i])) &&
            mode != current) {
            theme::set_mode(mode);
            Settings::update([&](Settings& s) { s.theme = mode; });
        }
    }
    ui::weak("Automatisch folgt dem GTK-Design des Desktops");
    ImGui::Separator();
}

}  // namespace

// Gives the check a plain function name, which the user menu passes to std::count_if.
bool is_leftover(const offline::CopyState& copy) { return server::needs_integration(copy); }

// The content of both popups, the compact menu and the user menu of the header. It has to run
// inside an open popup, because its buttons close the current one. Entries that need a session or
// a connection are left out without them.
void RazadApp::user_menu_items() {
    if (session) {
        const model::UserPublic& user = session->user;
        ui::text(user.display_name, ui::strong_colour(), 0, true);
        std::string role = veriroz_razad::account::role_label(user.role);
        if (user.role == model::Role::Admin || user.is_admin) role += " + Admin";
        ui::weak(role);
        ImGui::Separator();
    }
    if (offline_mode && menu_button("Verbinden …", "Zur Anmeldung, um einzuchecken")) leave_offline();
    if (menu_button("Tastenkürzel …", "Eigene Tasten für Werkzeuge und Ansicht")) editor.keys_open = true;
    if (!offline_mode && menu_button("Konto …")) account.open = true;
    // The entry appears only while there are such copies and shows their number; clicking it
    // clears leftovers_done.
    auto leftovers = std::count_if(offline_copies.begin(), offline_copies.end(), is_leftover);
    if (leftovers > 0 && menu_button(("Daten übernehmen … (" + std::to_string(leftovers) + ")").c_str(),
                                     "Lokale Änderungen aus einer älteren Version prüfen und hochladen"))
        leftovers_done = false;

    // The settings are read anew in every frame the menu is open. The controls change the copy in
    // settings, while loaded keeps the stored state for the comparison further down, so an
    // unchanged frame writes nothing.
    const Settings loaded = Settings::load();
    Settings settings = loaded;
    // The menu has no control for this value. If it is still stored as true, the comparison below
    // finds a difference and writes false once.
    settings.live_off = false;

    // The row works with indices, 0 for Legacy and 1 for the delta list. The choice only changes
    // the copy here and is saved together with the other changes below.
    int delta = settings.delta_sync ? 1 : 0;
    if (auto c = choice_row<2>("Datenabgleich:", delta, {"Legacy", "Delta-Liste"},
                               {"Wie bisher: ganzes Projekt laden und speichern",
                                "Nur Änderungen je Element: offline geänderte Kopien werden beim Verbinden mit dem "
                                "Server zusammengeführt, neue Unterschiede anderer erscheinen farbig im Plan. "
                                "Erprobung; jederzeit zurück auf Legacy."}))
        settings.delta_sync = *c == 1;

    // Without a stored value the battery mode, index 1, is shown as selected. Clicking it then
    // changes nothing, so the value stays unset.
    int power = settings.power_save.value_or(1);
    if (auto c = choice_row<3>("Stromsparen:", power, {"Aus", "Im Akkubetrieb", "Immer"},
                               {"Immer so viele Bilder je Sekunde, wie der Bildschirm zeigt",
                                "Ohne Netzteil höchstens 30 Bilder je Sekunde: weniger Strom, leiser Lüfter",
                                "Immer höchstens 30 Bilder je Sekunde"});
        c && static_cast<int>(*c) != power) {
        settings.power_save = static_cast<std::uint8_t>(*c);
        // Saved right here, because the comparison further down does not include power_save.
        Settings::update([&](Settings& s) { s.power_save = settings.power_save; });
    }

    ImGui::Checkbox("Beim Abmelden lokale Daten löschen", &settings.wipe_on_logout);
    widgets::hover_text(
        "Ausgecheckte Projekte ohne offene Änderungen werden beim Abmelden vom Gerät entfernt und die Sperre "
        "aufgehoben. Projekte mit Änderungen bleiben, bis sie eingecheckt sind.");

    bool pause_controls;
    // When the server demands the protection, the box is a fixed display bound to a local
    // variable. The user's own stored choice stays untouched and counts again once the demand is
    // gone.
    if (session && session->capture_protection_required) {
        bool on = true;
        ImGui::BeginDisabled();
        ImGui::Checkbox("Vor Bildschirmaufnahmen schützen", &on);
        ImGui::EndDisabled();
        widgets::hover_text("Vom Administrator für alle vorgeschrieben (Verwaltung → Einstellungen)");
        // The pause is offered to administrators only. In this branch the protection is on for
        // everybody; in the other one it also has to be switched on in the user's own settings.
        pause_controls = session->user.is_admin;
    } else {
        ImGui::Checkbox("Vor Bildschirmaufnahmen schützen", &settings.capture_protection);
        widgets::hover_text(razad_platform::capture_protection_available()
                                ? "Das Fenster erscheint in Screenshots, Aufnahmen, Bildschirmfreigaben (Teams, Zoom) und "
                                  "Fernwartung schwarz. Gilt ab sofort."
                                : "Auf diesem System nicht möglich: das Fenster bleibt in Screenshots, Aufnahmen, "
                                  "Bildschirmfreigaben und Fernwartung sichtbar.");
        pause_controls = settings.capture_protection && session && session->user.is_admin;
    }
    if (pause_controls) {
        Instant t = now();
        // A pause that has run out counts like none, so the button to start one comes back by
        // itself without the old time having to be cleared.
        if (!capture_pause_until || *capture_pause_until <= t) {
            if (menu_button("Schutz 15 Min. aussetzen …",
                            "Nur für Admins: z. B. für eine Teams-Präsentation oder Fernwartung. Läuft von selbst ab "
                            "und wird im Audit-Log vermerkt."))
                start_capture_pause();
        } else {
            // The remaining time in whole seconds, shown as minutes and two-digit seconds: 845
            // seconds give 845 / 60 = 14 and 845 % 60 = 5, displayed as 14:05.
            auto left = std::chrono::duration_cast<std::chrono::seconds>(*capture_pause_until - t).count();
            char text[64];
            std::snprintf(text, sizeof text, "Schutz ausgesetzt, noch %lld:%02lld min", static_cast<long long>(left / 60),
                          static_cast<long long>(left % 60));
            ImGui::TextUnformatted(text);
            if (widgets::button("Schutz wieder einschalten")) capture_pause_until.reset();
        }
    }
    // A single write for the boxes and the data sync choice. Only these four fields are copied
    // into the current settings; saving the whole local copy could bring back old values of
    // others, such as a theme stored in between.
    if (settings.wipe_on_logout != loaded.wipe_on_logout || settings.capture_protection != loaded.capture_protection ||
        settings.live_off != loaded.live_off || settings.delta_sync != loaded.delta_sync) {
        Settings::update([&](Settings& s) {
            s.wipe_on_logout = settings.wipe_on_logout;
            s.capture_protection = settings.capture_protection;
            s.live_off = settings.live_off;
            s.delta_sync = settings.delta_sync;
        });
        // Both are reset after a change of any of the four values, not just of the capture box.
        capture_applied.reset();
        capture_setting_at.reset();
    }

    ImGui::Separator();
    appearance_controls();
    ui::small_weak("Version " + razad_shared::version_label());
    // Offline the menu ends here, without the update entries and without logging out.
    if (offline_mode) return;

    if (session) {
        // Three states share one entry: a running update takes precedence, then a newer release is
        // offered, otherwise the entry says that the program is current. It can be clicked only in
        // the second state and without an obstacle.
        bool newer = razad_shared::is_newer(session->client_release, razad_shared::program_version());
        std::string label = client_update_running ? "Programm-Update läuft …"
                            : newer              ? "Programm aktualisieren auf " + session->client_release
                                                 : "Programm ist aktuell";
        // Where the program cannot replace itself the entry says why instead of offering it.
        const std::optional<std::string> obstacle =
            newer && !client_update_running ? self_update_obstacle(*session, services_.can_replace_self())
                                            : std::nullopt;
        if (menu_button(label.c_str(),
                        obstacle ? obstacle->c_str() : "Lädt die neue Version, ersetzt das Programm und startet neu",
                        newer && !client_update_running && !obstacle))
            start_client_update();
        // The reason also stands below the entry as text, wrapped at 240 points so that a long
        // sentence does not widen the menu.
        if (obstacle) {
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(240));
            ui::small_weak(*obstacle);
            ImGui::PopTextWrapPos();
        }
        if (is_administrator(session->user)) {
            // Without a known newer release the entry offers a search, otherwise it names the
            // release. Both cases send the same action, which is also the one the header uses.
            std::string server = session->server_update_available.empty()
                                     ? std::string("Server: nach Update suchen")
                                     : "Server aktualisieren auf " + session->server_update_available;
            if (menu_button(server.c_str(),
                            "Sucht ein neues Server-Release und installiert es sofort; der Server startet danach kurz "
                            "neu")) {
                admin_dispatch(admin_ui::AdminAction::RunServerUpdate{});
                status = "Server-Update angefordert …";
            }
        }
    }
    ImGui::Separator();
    if (menu_button("Abmelden")) logout();
}

void RazadApp::start_capture_pause() {
    // 900 seconds are the 15 minutes named on the button. The pause applies locally at once,
    // without waiting for the answer to the request sent after it.
    capture_pause_until = now() + 900s;
    if (session) send(api::Request::CapturePause{*session});
}

// Draws the button at the place header() has reserved and switches the experimental functions with
// it. The state before is kept, so the settings are written only when a click has changed
// something.
void RazadApp::experimental_menu() {
    const Experimental before = experimental;
    const bool on = experimental.visible;
    const ImU32 fill = on ? IM_COL32(249, 80, 42, 255) : IM_COL32(16, 185, 129, 255);
    const ImU32 border = on ? IM_COL32(255, 112, 59, 255) : IM_COL32(22, 255, 181, 255);
    // The same colour for all three button states keeps ImGui from changing it on hover or press.
    // The four colours and two style values pushed here have to match the counts in the pops
    // below, or they would affect later widgets.
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, pt(6));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    // The button has no visible label, since the text is painted by hand afterwards. Its width has
    // to equal the one reserved in header(), including the extra point.
    bool clicked = ImGui::Button("##experimentell", {widgets::button_width("Experimentell") + pt(1), 0});
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(4);
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRect(min, max, border, pt(6), 0, pt(1));
    ImVec2 text = ImGui::CalcTextSize("Experimentell");
    // The text is drawn twice, 0.6 points apart, to look bolder, and starts half a point further
    // left to stay about centred. At a scale of 1, with edges at 100 and 220 and a text 100 wide,
    // the copies start at 109.5 and 110.1.
    ImVec2 at{(min.x + max.x - text.x) / 2 - pt(0.5f), (min.y + max.y - text.y) / 2};
    for (float dx : {0.0f, pt(0.6f)}) painter->AddText({at.x + dx, at.y}, IM_COL32(255, 255, 255, 255), "Experimentell");
    widgets::hover_text(std::string(on ? "Experimentelle Funktionen sind aktiv (Schätzungen ohne Gewähr)"
                                       : "Experimentelle Funktionen sind aus") +
                        ". Klick schaltet alles ein oder aus. Schätzungen ohne Gewähr, ersetzen keine Messung.");
    if (clicked) {
        const Experimental& e = experimental;
        // This has to be evaluated before the toggle, because e refers to the same object and
        // would already show the new state afterwards.
        bool all_off = !e.visible && !e.heatmap && !e.simulation && !e.compare && !e.repeater;
        experimental.visible = !experimental.visible;
        // If nothing was selected, switching on would show no function at all, so the heat map is
        // chosen. Switching off changes only visible; the individual choices are kept and apply
        // again next time.
        if (experimental.visible && all_off) experimental.heatmap = true;
    }
    if (experimental != before) Settings::update([&](Settings& s) { s.experimental = experimental; });
}

// Started from the header or from the user menu. The checks stand here so that they hold for both
// ways, and a call that fails one of them returns without a message.
void RazadApp::start_client_update() {
    if (!session || client_update_running) return;
    // This platform has no installer: only the program file itself can be updated, and only where
    // the program may replace its own file.
    const api::Session& s = *session;
    if (self_update_obstacle(s, services_.can_replace_self())) return;
    // What was edited is saved before the new version takes over.
    if (editor.dirty) save_floor_plan();
    status = "Neue Programmversion wird geladen …";
    // Set before the request is sent, so that another click does not start a second download; the
    // menu also shows its running state by this flag.
    client_update_running = true;
    send(api::Request::DownloadInstaller{s.client_portable_url, s.client_portable_sha256, s.client_release});
}

}  // namespace veriroz_razad::app
