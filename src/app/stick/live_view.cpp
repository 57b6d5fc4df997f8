// The "Live-Messung" tab: the stick's connection controls, the receiver and forwarding ports, the
// places of the recording, statistics, sender-detail and port-sharing panels, and the table of
// every telegram of the live list.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <functional>

#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/stick/live_tab.h"
#include "app/stick/usb.h"
#include "basis/device_icon.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/eep.h"
#include "shared/esp3.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace text = razad_shared::text;
using razad_shared::eep::DeviceCategory;
using theme::pt;

// ---------------------------------------------------------------------------------------------
// Texts

std::string fmt_rssi(std::optional<std::int32_t> dbm) { return dbm ? std::to_string(*dbm) + " dBm" : "–"; }

// Callers get an empty optional in place of the 0, so that it is neither printed nor coloured as a
// very strong level.
std::optional<std::int32_t> telegram_dbm(const Erp1Telegram& telegram) {
    if (telegram.dbm == 0) return std::nullopt;
    return telegram.dbm;
}

ImU32 rssi_text_colour(std::optional<std::int32_t> dbm, std::int32_t threshold) {
    return dbm ? theme::rssi_text(static_cast<float>(*dbm), threshold) : ui::weak_colour();
}

// The comparison is exact, so `clicked` has to be in upper case as the stored selection is; both
// tables convert the sender before they call this. An empty selection never equals a string and is
// therefore set.
std::optional<std::string> toggle_selection(const std::optional<std::string>& selected, const std::string& clicked) {
    if (selected == clicked) return std::nullopt;
    return clicked;
}

std::string hex_spaced(const std::vector<std::uint8_t>& data) {
    std::string out;
    // Two digits and a blank per byte, one character more than needed at the end. The bytes 0x08
    // and 0x0D give "08 0D".
    out.reserve(data.size() * 3);
    char byte[4];
    for (std::uint8_t b : data) {
        if (!out.empty()) out += ' ';
        std::snprintf(byte, sizeof byte, "%02X", b);
        out += byte;
    }
    return out;
}

std::string table_subtels(const Erp1Telegram& t) {
    // Without a list the telegram's own count is shown, and a count of 0 is raised to 1 because
    // the telegram itself did arrive.
    if (t.subtelegrams.empty()) return std::to_string(std::max<unsigned>(t.subtel_count, 1));
    std::string out = std::to_string(t.subtelegrams.size()) + " (";
    for (std::size_t i = 0; i < t.subtelegrams.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(t.subtelegrams[i].rssi);
    }
    return out + ")";
}

std::string detail_subtels(const Erp1Telegram& t) {
    // A list with exactly one entry shows "1" whatever `subtel_count` says; the count is used just
    // for an empty list.
    if (t.subtelegrams.size() < 2)
        return std::to_string(t.subtelegrams.empty() ? std::max<unsigned>(t.subtel_count, 1) : 1u);
    std::string out = std::to_string(t.subtelegrams.size()) + " (";
    for (std::size_t i = 0; i < t.subtelegrams.size(); ++i) {
        if (i > 0) out += " / ";
        out += std::to_string(t.subtelegrams[i].rssi);
    }
    return out + ")";
}

// ---------------------------------------------------------------------------------------------
// What the live tab asks of the measuring work's sender list

std::optional<std::string> RazadApp::sender_eep(const std::string& sender) const { return editor.sender_eep(sender); }

std::optional<DeviceCategory> RazadApp::sender_category(const std::string& sender) const {
    return editor.sender_category(sender);
}

std::optional<std::uint8_t> RazadApp::sender_energy(const std::string& sender) const {
    return editor.sender_energy(sender);
}

bool RazadApp::is_favorite(const std::string& sender) const { return editor.is_favorite(sender); }

std::int32_t RazadApp::threshold() const { return editor.threshold_dbm; }

// Loads the settings on each call. Loops over many telegrams should load the map once and use the
// other overload, as the table in `live_view` does.
std::optional<std::string> RazadApp::live_profile(const std::string& sender) const {
    return live_profile(sender, Settings::load().sender_eeps);
}

std::optional<std::string> RazadApp::live_profile(const std::string& sender,
                                                  const std::map<std::string, std::string>& chosen) const {
    // A profile chosen in the live tab wins over the one from the editor's sender list. The lookup
    // relies on the upper-case keys that `choose_profile` writes.
    if (auto it = chosen.find(text::to_ascii_upper(sender)); it != chosen.end()) return it->second;
    return sender_eep(sender);
}

// ---------------------------------------------------------------------------------------------
// What the controls do

void RazadApp::disconnect_stick() {
    usb.reset();
    stick_label.reset();
    // Clearing this makes `live_view` show "Getrennt." with the connect button; left set, the view
    // would go straight back to its searching state.
    auto_connect = false;
}

// Forgets the ports already tried, the time kept for the search and the last error, so the search
// starts afresh. An open connection is not touched; `live_view` offers this action just while
// there is none.
void RazadApp::search_again() {
    auto_connect = true;
    stick_tried.clear();
    stick_search_at.reset();
    stick_error.reset();
}

void RazadApp::choose_fixed_port(std::optional<std::string> port) {
    // The port is stored before the search restarts, so the restarted search can already find the
    // new choice. An empty optional stands for the automatic choice.
    Settings::update([&](Settings& s) { s.usb_fixed_port = std::move(port); });
    restart_search();
}

void RazadApp::choose_forward(std::optional<std::string> port) {
    Settings::update([&](Settings& s) { s.usb_forward = std::move(port); });
    // The next connection opens the new forwarding port.
    if (usb) restart_search();
}

// An empty `eep` removes the entry rather than storing an empty text, so `live_profile` falls back
// to the editor's profile for this sender.
void RazadApp::choose_profile(const std::string& sender, std::optional<std::string> eep) {
    Settings::update([&](Settings& s) {
        const std::string key = text::to_ascii_upper(sender);
        if (eep)
            s.sender_eeps[key] = std::move(*eep);
        else
            s.sender_eeps.erase(key);
    });
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

void coloured(std::string_view t, ImU32 colour) { ui::text(t, colour); }

void wrapped(const std::string& t, ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // The text goes in as an argument, not as the format, so a percent sign in an error message is
    // printed as it is.
    ImGui::TextWrapped("%s", t.c_str());
    ImGui::PopStyleColor();
}

// A separator with `points` of space above and below.
void spaced_separator(float points = 6) {
    // ImGui adds its item spacing between items by itself, so that share is taken off: with 6
    // points wanted and a spacing of 4, 2 are added.
    ui::space(points - ImGui::GetStyle().ItemSpacing.y);
    ImGui::Separator();
    ui::space(points - ImGui::GetStyle().ItemSpacing.y);
}

// A string view need not end in a zero byte, so the end is passed explicitly.
float text_width(std::string_view t) { return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x; }

// A labelled combo of "off" and the serial ports, which are listed only while the combo is open;
// the chosen port when the choice changed (none: off). `current` follows the choice.
std::optional<std::optional<std::string>> port_row(const char* label, const char* id, std::string& current,
                                                   const char* off,
                                                   const std::function<std::vector<usb::PortInfo>()>& ports,
                                                   const char* hover) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    // Tells three cases apart: no value means no change, an empty text means "off" was picked, and
    // any other text is the new port.
    std::optional<std::string> chosen;
    ImGui::SetNextItemWidth(pt(230));
    // While the combo is closed, `EndCombo` must not be called, hence the early return; the hover
    // text belongs to the closed combo.
    if (!ImGui::BeginCombo(id, current.empty() ? off : current.c_str())) {
        widgets::hover_text(hover);
        return std::nullopt;
    }
    // Picking the entry that is already active does not count as a change, which spares the caller
    // from saving the setting and restarting the search for nothing.
    if (ImGui::Selectable(off, current.empty()) && !current.empty()) chosen = "";
    for (const std::string& name : usb::port_names(ports()))
        if (ImGui::Selectable(name.c_str(), name == current) && name != current) chosen = name;
    ImGui::EndCombo();
    if (!chosen) return std::nullopt;
    current = *chosen;
    // For "off" the outer optional is filled and the inner one is empty. The caller tests the
    // outer one for a change and passes the inner one on as the setting.
    return current.empty() ? std::optional<std::string>() : current;
}

}  // namespace

float area_height(const char* id, float max_height) {
    // In the first frame nothing is stored yet, so the area takes its full `max_height`. The
    // stored height belongs to the current window and ID stack, so this has to be called where
    // `begin_area` is called for the same id.
    return std::min(ImGui::GetStateStorage()->GetFloat(ImGui::GetID(id), max_height), max_height);
}

void begin_area(const char* id, float width, float max_height) {
    // A `width` of 0 takes the rest of the line. Each call needs its `end_area` with the same id,
    // even if the child is not visible, since ImGui requires `EndChild` in either case.
    ImGui::BeginChild(id, {width, area_height(id, max_height)});
}

void end_area(const char* id) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Must be read while the child is still the current window. The cursor already stands one item
    // spacing below the last item, so that is taken off and the bottom padding added: 200 with a
    // spacing of 4 and a padding of 8 gives 204.
    const float content = ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y;
    ImGui::EndChild();
    // Stored after `EndChild`, when the parent is current again, because `area_height` looks the
    // value up there. The minimum of 1 matters because ImGui reads a height of 0 as all the
    // remaining space.
    ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), std::max(content, 1.0f));
}

// The battery glyph and "{} %" in small text.
void energy_label(std::uint8_t percent) {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    // The group joins glyph and number into one item, so the hover text covers both.
    ImGui::BeginGroup();
    razad_basis::device_icon::battery(ui::weak_colour());
    ImGui::SameLine(0, pt(3));
    ImGui::Text("%u %%", static_cast<unsigned>(percent));
    ImGui::EndGroup();
    ImGui::PopFont();
    widgets::hover_text("Energiestand (Batterie oder Goldcap)");
}

// Draws the tab from top to bottom. Settings are changed by the small methods above, at once for
// the ports, while button presses and clicks on a sender are collected and applied after their row
// or table is drawn.
void RazadApp::live_view() {
    // 1–2. Connection row and its actions.
    enum class Act { None, Disconnect, Search } act = Act::None;
    {
        widgets::FlowRow row;
        // Three states are told apart: searching, disconnected by the user's choice, and
        // connected. `auto_connect` matters here just while there is no connection.
        if (!usb && auto_connect) {
            const char* t = "Suche VeRiroz-Empfänger (ZOD300) … einfach einstecken";
            row.next(ImGui::GetFrameHeight());
            // The search goes on until a stick answers: the spinner turns while it is shown.
            widgets::spinner();
            row.next(text_width(t));
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(t);
            row.next(widgets::button_width("Erneut suchen"));
            if (widgets::small_button("Erneut suchen")) act = Act::Search;
            widgets::hover_text(
                "Prüft auch Ports erneut, die vorher nicht geantwortet haben (z. B. nach dem Schliessen von ZODView)");
        } else if (!usb) {
            row.next(text_width("Getrennt."));
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Getrennt.");
            row.next(widgets::button_width("Automatisch verbinden"));
            if (widgets::button("Automatisch verbinden")) act = Act::Search;
        } else {
            std::string t = "● " + stick_label.value_or("ZOD300") + " verbunden";
            row.next(text_width(t));
            ImGui::AlignTextToFramePadding();
            coloured(t, ui::done_colour());
            row.next(widgets::button_width("Trennen"));
            if (widgets::button("Trennen")) act = Act::Disconnect;
        }
    }
    // The action waits until the row is complete, because it changes the very members that
    // selected the branch above. An error is skipped in the frame of an action, and `search_again`
    // clears it as well.
    if (act == Act::Disconnect) {
        disconnect_stick();
    } else if (act == Act::Search) {
        search_again();
    } else if (stick_error) {
        wrapped(*stick_error, ui::alarm_colour());
    }

    // 3. Port sharing.
    splitter_ui();

    // 4–5. Receiver port and forwarding.
    const Settings settings = Settings::load();
    // The combos work on these copies, and `port_row` updates them on a change. The hint further
    // down therefore follows a new choice in the same frame, although `settings` still holds the
    // old one.
    std::string fixed = settings.usb_fixed_port.value_or("");
    std::string forward = settings.usb_forward.value_or("");
    const auto& ports = services_.list_ports;
    // The condition tests whether the choice changed; the value inside may still be empty, which
    // means automatic.
    if (auto chosen = port_row("Empfänger-Port", "##usb_fixed_port", fixed, "Automatisch (USB)", ports,
                               "Automatisch: Razad sucht den ZOD300 selbst. Fest: Razad öffnet genau diesen Port, "
                               "auch einen virtuellen, z. B. einen Port des Serial Port Splitter, damit ZODView zur "
                               "Prüfung gleichzeitig denselben Stick liest."))
        choose_fixed_port(std::move(*chosen));
    if (auto chosen = port_row("Weiterleitung an", "##usb_forward", forward, "Aus", ports,
                               "Ein Ende eines virtuellen COM-Port-Paars (z. B. COM20 ↔ COM21). Razad gibt alles vom "
                               "Stick dorthin weiter und Befehle von dort an den Stick; ZODView verbindet sich mit "
                               "dem anderen Ende (z. B. COM21)."))
        choose_forward(std::move(*chosen));
    // Nothing is shown without a state; otherwise it holds either the name of the port in use or
    // the error text.
    if (forward_state) {
        ImGui::SameLine();
        if (forward_state->ok())
            coloured("● aktiv → " + forward_state->value(), ui::done_colour());
        else
            wrapped(forward_state->error(), ui::alarm_colour());
    }
    // 6–7. Hints.
    if (forward.empty() && fixed.empty())
        ui::small_weak_wrapped("Alternative zum Teilen: ein virtuelles Port-Paar anlegen und ein Ende unter "
                               "„Weiterleitung an“ wählen, ZODView mit dem anderen verbinden.");
    ui::small_weak_wrapped("Tipp: Im Grundriss die Sender-ID eintragen, dann lässt sich die Messung direkt auf "
                           "einen Messpunkt übernehmen.");
    spaced_separator();

    // 9. The upper area: recording and statistics on the left, the sender detail on the right.
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The upper part gets 55 % of the free height but at least `pt(260)`: 1000 pixels give 550.
    // The minimum keeps the panels usable in a low window, at the cost of the table.
    const float upper_max = std::max(0.55f * avail.y, pt(260));
    const float left = std::max(0.5f * avail.x, pt(280));
    // The divider has to be as tall as the taller side. Both heights are read before either
    // `end_area` stores new ones, so they match what the two `begin_area` calls take in this
    // frame; ids and maximum must stay the same in all of them.
    const float upper = std::max(area_height("##live_left", upper_max), area_height("##live_right", upper_max));
    begin_area("##live_left", left, upper_max);
    logger_ui();
    live_stats_ui();
    end_area("##live_left");
    ImGui::SameLine(0, pt(6));
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(at, {at.x, at.y + upper}, ImGui::GetColorU32(ImGuiCol_Separator));
    // A line in the draw list takes up no room in the layout, so this item reserves its width and
    // height and `SameLine` can place the right area beside it.
    ImGui::Dummy({pt(1), upper});
    ImGui::SameLine(0, pt(6));
    begin_area("##live_right", 0, upper_max);
    live_sender_ui();
    end_area("##live_right");
    spaced_separator();

    // 11. The telegram table.
    std::optional<std::string> clicked;
    const ImVec2 rest = ImGui::GetContentRegionAvail();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(8), pt(2.5f)});
    // The minimum height leaves the table visible when the upper part uses up the space.
    // `EndTable` belongs inside the condition, while the style pushed before has to be popped in
    // both cases.
    if (ImGui::BeginTable("##live_telegrams", 9,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                              ImGuiTableFlags_SizingFixedFit,
                          {rest.x, std::max(rest.y, pt(60))})) {
        ImGui::TableNextRow();
        for (const char* head : {"Zeit", "RORG", "Sender", "EEP", "RSSI", "Repeater", "Sub.", "Nutzdaten", "Inhalt"}) {
            ImGui::TableNextColumn();
            ui::strong(head);
        }
        // The settings once for the table: a profile chosen in the detail above already counts.
        const auto chosen = Settings::load().sender_eeps;
        const std::int32_t limit = threshold();
        ImFont* mono = theme::font(theme::TextStyle::Monospace);
        int row = 0;
        char buf[16];
        for (const LiveTelegram& entry : live_telegrams) {
            const Erp1Telegram& t = entry.telegram;
            const std::optional<std::string> profile = live_profile(t.sender, chosen);
            // One sender can fill many rows with the same label, so the row number keeps their
            // ImGui IDs apart.
            ImGui::PushID(row++);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(entry.time.c_str());
            ImGui::TableNextColumn();
            std::snprintf(buf, sizeof buf, "0x%02X", t.rorg);
            ImGui::PushFont(mono);
            ImGui::TextUnformatted(buf);
            ImGui::PopFont();

            ImGui::TableNextColumn();
            razad_basis::device_icon::widget(sender_category(t.sender).value_or(DeviceCategory::Unknown));
            ImGui::SameLine();
            ImGui::PushFont(mono);
            // Letter case is ignored because the selection is stored in upper case, while the
            // telegram's sender may be written differently.
            const bool is_selected = selected_sender && text::equals_ascii_ci(*selected_sender, t.sender);
            // Sized to its text, so the battery label fits beside it and a click elsewhere in the
            // cell does not select the sender.
            if (ImGui::Selectable(t.sender.c_str(), is_selected, ImGuiSelectableFlags_None,
                                  ImGui::CalcTextSize(t.sender.c_str())))
                clicked = text::to_ascii_upper(t.sender);
            ImGui::PopFont();
            widgets::hover_text("Werte dieses Senders anzeigen");
            if (auto energy = sender_energy(t.sender)) {
                ImGui::SameLine();
                energy_label(*energy);
            }

            ImGui::TableNextColumn();
            ImGui::TextUnformatted(razad_shared::eep::eep_label(t.rorg, profile).c_str());
            ImGui::TableNextColumn();
            const auto dbm = telegram_dbm(t);
            coloured(fmt_rssi(dbm), rssi_text_colour(dbm, limit));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(razad_shared::eep::path_label(t.level).data());
            // The monospace font stays on for two columns, the sub-telegrams and the user data,
            // and is popped before the decoded text.
            ImGui::PushFont(mono);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(table_subtels(t).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(hex_spaced(t.data).c_str());
            ImGui::PopFont();
            ImGui::TableNextColumn();
            // A telegram that can't be decoded leaves the cell blank; its user data still stands
            // in the column before.
            if (auto content = razad_shared::eep::decode_text(t, profile)) ImGui::TextUnformatted(content->c_str());
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // A click on the selected sender clears the selection. The detail and statistics panels were
    // drawn earlier in this frame, so they follow in the next one.
    if (clicked) selected_sender = toggle_selection(selected_sender, *clicked);
}

}  // namespace veriroz_razad::app
