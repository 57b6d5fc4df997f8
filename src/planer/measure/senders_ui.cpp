// The measuring section of the side panel: the sender list with search, filters, sort and
// favourites, the chosen sender and the capture status; the body of the side panel around it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <imgui_internal.h>
#include <numbers>

#include "basis/device_icon.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/analysis/legend.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "shared/eep.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace eep = razad_shared::eep;
using razad_basis::settings::Settings;
using theme::pt;

namespace measure {

// Names the telegram type by its RORG byte. An unknown code gives an empty text, which the search
// in visible_senders simply doesn't match and which leaves just the number in the tooltip.
std::string_view rorg_label(std::uint8_t rorg) {
    switch (rorg) {
    case 0xF6: return "RPS (Taster)";
    case 0xD5: return "1BS (Kontakt)";
    case 0xA5: return "4BS (Sensor)";
    case 0xD2: return "VLD";
    case 0xD4: return "UTE (Anlernen)";
    case 0x30:
    case 0x31: return "Secure (verschlüsselt)";
    case 0x32: return "Secure (Klartext)";
    case 0x33:
    case 0x35: return "Secure (Anlernen)";
    default: return "";
    }
}

// Newest leaves the switch and shares the return below it, which also covers values outside the
// enum.
std::string_view sort_label(SenderSort sort) {
    switch (sort) {
    case SenderSort::Strongest: return "Stärkste zuerst";
    case SenderSort::MostTelegrams: return "Meiste Telegramme";
    case SenderSort::ById: return "Nach ID";
    case SenderSort::Newest: break;
    }
    return "Neueste zuerst";
}

// Keeps ASCII letters and digits only, in upper case, so that an ID may be typed with separators:
// "05:81-a2 c3" becomes "0581A2C3". Bytes of umlauts and other non-ASCII characters are dropped.
std::string reduce_search(std::string_view search) {
    std::string out;
    for (char c : search)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            out += razad_shared::text::ascii_upper(c);
    return out;
}

// True when the reduced text is a complete ID of eight hex digits and not the one already chosen.
// The sender need not be in the list, so one that has not been heard yet can be chosen by typing.
// An empty selection compares unequal to any text.
bool offers_choice(std::string_view reduced, const std::optional<std::string>& selected) {
    return reduced.size() == 8 &&
           std::all_of(reduced.begin(), reduced.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
           selected != reduced;
}

// Applies search and filters, then sorts, and returns indices into st.senders in the order of
// display. They hold only until that list changes. The order is also stored as IDs in
// visible_order, which the next call needs to keep the rows still under the pointer.
std::vector<std::size_t> visible_senders(MeasureState& st, std::string_view search, std::int32_t threshold) {
    const std::string reduced = reduce_search(search);
    const auto fav = [&](const SenderEntry& e) { return st.favorites && st.favorites->contains(e.id); };
    // The labels hold ASCII letters only where the reduced text can match, so ASCII upper case is
    // as good as full upper case here.
    const auto contains = [&](std::string_view label) {
        return razad_shared::text::to_ascii_upper(label).find(reduced) != std::string::npos;
    };
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < st.senders.size(); ++i) {
        const SenderEntry& e = st.senders[i];
        // A sender passes when the text occurs in its ID, its type label or its category label. An
        // empty search lets everyone through.
        if (!reduced.empty() && e.id.find(reduced) == std::string::npos && !contains(rorg_label(e.rorg)) &&
            !contains(eep::label(e.category)))
            continue;
        if (st.only_favorites && !fav(e)) continue;
        // The filter is an index into per_path, where 0 is the original and 1 and 2 are the
        // repeater levels. At least one telegram must have come by that path.
        if (st.hop_filter && (*st.hop_filter > 2 || e.per_path[*st.hop_filter] == 0)) continue;
        if (st.rorg_filter && e.rorg != *st.rorg_filter) continue;
        // Levels are negative, so a larger number is a stronger signal: with a threshold of −75, a
        // best value of −80 is hidden and −70 stays.
        if (st.above_threshold && e.best_dbm < threshold) continue;
        shown.push_back(i);
    }
    if (shown.size() >= 2) {
        std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
            const SenderEntry &x = st.senders[a], &y = st.senders[b];
            // Favourites come first in every sort order; the chosen order applies within the two
            // groups. As the sort is stable, equal entries keep the order of st.senders.
            if (fav(x) != fav(y)) return fav(x);
            switch (st.sort) {
            case SenderSort::Newest: return x.last_seen > y.last_seen;
            case SenderSort::Strongest: return x.best_dbm > y.best_dbm;
            case SenderSort::MostTelegrams: return x.telegrams > y.telegrams;
            case SenderSort::ById: return x.id < y.id;
            }
            return false;
        });
        // While the pointer is on the list or a press begun there is held, a second sort restores
        // the previous order, so that a row doesn't slip away before the click. If the last order
        // was A, B and the fresh one is C, B, A, the result is A, B, C.
        if (st.list_hovered || st.list_pressed) {
            const auto pos = [&](std::size_t i) {
                // An ID that was not shown before gets the position after the last one. New
                // senders therefore collect at the end, in their sorted order, as this sort is
                // stable too.
                auto at = std::find(st.visible_order.begin(), st.visible_order.end(), st.senders[i].id);
                return static_cast<std::size_t>(at - st.visible_order.begin());
            };
            std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) { return pos(a) < pos(b); });
        }
    }
    // Overwritten only now, since the sort above still reads the previous order.
    st.visible_order.clear();
    for (std::size_t i : shown) st.visible_order.push_back(st.senders[i].id);
    return shown;
}

// Draws the star and returns whether it was clicked; the change itself is left to the caller. The
// button has a fixed name, so the caller must push an id of its own for each row.
bool star(bool favourite) {
    const ImVec2 size{pt(16), pt(16)};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##star", size);
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 c{min.x + size.x / 2, min.y + size.y / 2};
    std::array<ImVec2, 10> p{};
    // Ten corners in steps of 36 degrees, starting at the top, as y grows downwards and the angle
    // begins at −90 degrees. Even corners lie at radius 7 and odd ones at 3, which gives five
    // points.
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i * std::numbers::pi / 5 - std::numbers::pi / 2);
        const float r = pt(i % 2 == 0 ? 7.0f : 3.0f);
        p[static_cast<std::size_t>(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    constexpr ImU32 amber = IM_COL32(245, 158, 11, 255);
    if (favourite) {
        // A star is not convex, so it is filled as ten triangles around the centre. The modulo
        // joins the last corner to the first.
        for (std::size_t i = 0; i < 10; ++i) dl->AddTriangleFilled(c, p[i], p[(i + 1) % 10], amber);
        dl->AddPolyline(p.data(), 10, amber, ImDrawFlags_Closed, pt(1.2f));
    } else {
        dl->AddPolyline(p.data(), 10, hovered ? amber : theme::visuals().weak_text_colour(), ImDrawFlags_Closed,
                        pt(1.2f));
    }
    if (hovered) widgets::hover_text(favourite ? "Favorit entfernen" : "Als Favorit markieren");
    return clicked;
}

}  // namespace measure

namespace {

ImU32 weak_colour() { return theme::visuals().weak_text_colour(); }
ImU32 capture_green() { return theme::visuals().dark_mode ? IM_COL32(52, 211, 153, 255) : IM_COL32(4, 120, 87, 255); }

// Keeps the next item on this line when `width` still fits, else starts a new line.
void flow(float width) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // SameLine goes first, so that the cursor stands where the item would begin and can be
    // compared with the right edge.
    ImGui::SameLine();
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

// Measures with the given font without pushing it, and with the current font if none is given. The
// text is taken as one unwrapped line.
float text_width(std::string_view s, ImFont* font = nullptr) {
    ImFont* f = font ? font : ImGui::GetFont();
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
}

// Puts the code before the label, for example "F6 RPS (Taster)". A code without a label shows as
// the bare number.
std::string rorg_choice(std::uint8_t rorg) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X ", rorg);
    return buf + std::string(measure::rorg_label(rorg));
}

}  // namespace

void FloorPlanEditor::toggle_favorite(const std::string& id) {
    // The stored favourites have to be read before the first change. The save below writes the
    // complete set, and starting from an empty one would drop those stored earlier.
    if (!measure->favorites) {
        const auto stored = Settings::load().sender_favorites;
        measure->favorites.emplace();
        if (stored) measure->favorites->insert(stored->begin(), stored->end());
    }
    // erase returns how many entries it removed; zero means the sender was no favourite yet and is
    // added.
    if (!measure->favorites->erase(id)) measure->favorites->insert(id);
    // A failed save is not reported: the favourites in memory keep the change.
    std::vector<std::string> all(measure->favorites->begin(), measure->favorites->end());
    Settings::update([&](Settings& s) { s.sender_favorites = all; });
}

// Draws the sender list and below it either the running capture with its stop button or a hint on
// how to begin. It also ends a timed capture, so this check depends on the panel being drawn.
void FloorPlanEditor::measure_panel() {
    ImGui::Dummy({0, pt(6)});
    // Checked before anything is drawn, so an expired capture no longer shows as running. A
    // capture without a deadline goes on past this check until something else ends it.
    if (measure->capture && measure->capture->deadline && now() >= *measure->capture->deadline) measure->capture.reset();
    widgets::text("Messung", theme::visuals().text_colour(), 0, true);
    sender_list();
    ImGui::Separator();
    if (measure->capture) {
        const Capture cap = *measure->capture;
        const auto i = point_by_id(cap.point_id);
        widgets::text("● Messung läuft", capture_green());
        // The point may be gone while its capture is still set, in which case the label stays
        // empty.
        const std::string label = i ? points[*i].label : std::string();
        flow(text_width(label));
        widgets::text(label, theme::visuals().text_colour(), 0, true);
        if (cap.deadline) {
            // The clock is read again here and may have passed the deadline since the check above,
            // hence the lower limit of zero.
            const float left = std::max(0.0f, std::chrono::duration<float>(*cap.deadline - now()).count());
            char buf[32];
            std::snprintf(buf, sizeof buf, "noch %.1f s", static_cast<double>(left));
            flow(text_width(buf));
            widgets::text(buf, weak_colour());
        }
        flow(widgets::button_width("Messung stoppen"));
        if (widgets::button("Messung stoppen")) measure->capture.reset();
        // Without input ImGui applications may not redraw, so a new frame is requested every 0.2
        // seconds to keep the countdown moving.
        widgets::request_repaint(0.2);
    } else {
        ImGui::PushTextWrapPos(0);
        widgets::small_text("Sender wählen, dann mit „Messpunkt (P)“ auf den Plan klicken. Gezählt werden nur neue "
                            "Telegramme ab dem Setzen.",
                            weak_colour());
        ImGui::PopTextWrapPos();
    }
}

// Draws search and filters first, then works out whether the rows must keep still, then asks
// visible_senders for the rows and draws them. At the end it measures the list for the next frame.
// That order is needed, because visible_senders reads the hover and press state set just before
// it.
void FloorPlanEditor::sender_list() {
    MeasureState& st = *measure;
    // Read from the settings once and kept in memory after that; toggle_favorite works on the same
    // set.
    if (!st.favorites) {
        const auto stored = Settings::load().sender_favorites;
        st.favorites.emplace();
        if (stored) st.favorites->insert(stored->begin(), stored->end());
    }
    widgets::text("Sender", theme::visuals().text_colour(), 0, true);
    ImGui::SameLine();
    widgets::text(std::to_string(st.senders.size()), weak_colour());
    if (!st.senders.empty()) {
        flow(widgets::button_width("Liste leeren"));
        // Empties only the list. The chosen sender and the favourites are kept.
        if (widgets::small_button("Liste leeren")) st.senders.clear();
    }
    // The hint stands in the field where it fits, else under it.
    const char* hint = "Suchen oder ID eingeben, z. B. 0581A2C3";
    const bool hint_inside =
        ImGui::CalcTextSize(hint).x + 2 * ImGui::GetStyle().FramePadding.x <= ImGui::GetContentRegionAvail().x;
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##sender_search", hint_inside ? hint : "", &sender_search);
    if (!hint_inside) {
        ImGui::PushTextWrapPos(0);
        widgets::small_text(hint, weak_colour());
        ImGui::PopTextWrapPos();
    }
    const std::string reduced = measure::reduce_search(sender_search);
    if (measure::offers_choice(reduced, st.selected)) {
        if (widgets::button((reduced + " als Sender wählen").c_str())) st.selected = reduced;
    }

    // Filters.
    ImGui::SetNextItemWidth(pt(130));
    if (ImGui::BeginCombo("##sender_sort", std::string(measure::sort_label(st.sort)).c_str())) {
        for (auto s : {SenderSort::Newest, SenderSort::Strongest, SenderSort::MostTelegrams, SenderSort::ById})
            if (ImGui::Selectable(std::string(measure::sort_label(s)).c_str(), st.sort == s)) st.sort = s;
        ImGui::EndCombo();
    }
    static constexpr std::array<const char*, 4> hops{"Alle Pfade", "Original", "Repeater L1", "Repeater L2"};
    flow(pt(110));
    ImGui::SetNextItemWidth(pt(110));
    // Entry 0 stands for no filter, so the path index is shifted by one: path 0 is entry 1 and
    // path 2 is entry 3. The selection below subtracts the one again.
    const std::size_t hop_ix = st.hop_filter && *st.hop_filter <= 2 ? *st.hop_filter + 1u : 0u;
    if (ImGui::BeginCombo("##sender_hop", hops[hop_ix])) {
        for (std::size_t i = 0; i < hops.size(); ++i)
            if (ImGui::Selectable(hops[i], i == hop_ix))
                st.hop_filter = i == 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(i - 1));
        ImGui::EndCombo();
    }
    flow(pt(150));
    ImGui::SetNextItemWidth(pt(150));
    const std::string rorg_now = st.rorg_filter ? rorg_choice(*st.rorg_filter) : "Alle Typen";
    if (ImGui::BeginCombo("##sender_rorg", rorg_now.c_str())) {
        if (ImGui::Selectable("Alle Typen", !st.rorg_filter)) st.rorg_filter.reset();
        for (std::uint8_t r : {0xF6, 0xD5, 0xA5, 0xD2, 0xD4})
            if (ImGui::Selectable(rorg_choice(r).c_str(), st.rorg_filter == r)) st.rorg_filter = r;
        ImGui::EndCombo();
    }
    flow(text_width("Nur Favoriten") + pt(30));
    ImGui::Checkbox("Nur Favoriten", &st.only_favorites);
    flow(text_width("Ab Grenzwert") + pt(30));
    ImGui::Checkbox("Ab Grenzwert", &st.above_threshold);
    widgets::hover_text("Nur Sender, deren bester Wert den Grenzwert des Projekts erreicht");

    if (st.senders.empty()) {
        ImGui::PushTextWrapPos(0);
        widgets::small_text("Noch keine Telegramme. ZOD300 unter „Live-Messung“ verbinden und den Sender betätigen.",
                            weak_colour());
        ImGui::PopTextWrapPos();
    }

    // Rows keep still under the pointer: already in the frame it comes onto the list (where the
    // last frame showed it), and while a button pressed there is held, wherever it has gone since.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The list has not been drawn yet in this frame, so its window and area from the last frame
    // are used. Comparing the hovered window keeps a popup lying over the list from counting as
    // the list.
    const bool over = st.list_window != 0 && g.HoveredWindow && g.HoveredWindow->ID == st.list_window &&
                      ImRect(st.list_area).Contains(g.IO.MousePos);
    bool pressed = false, held = false;
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
        pressed = pressed || ImGui::IsMouseClicked(b);
        held = held || ImGui::IsMouseDown(b);
    }
    // Set by a press that begins on the list and kept until no mouse button is down, even if the
    // pointer leaves. A press that began elsewhere and is dragged onto the list does not set it.
    st.list_pressed = held && (st.list_pressed || (over && pressed));
    // Only ever switches the flag on; the real state is determined again after the rows are drawn.
    if (over) st.list_hovered = true;

    // The list: as high as its rows were in the last frame, at most 220 points.
    const std::vector<std::size_t> shown = measure::visible_senders(st, sender_search, threshold_dbm);
    // Fetched before BeginChild, so it belongs to the surrounding window. The height is written
    // back through this same pointer while the child is current.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID height_id = ImGui::GetID("sender_rows_h");
    // The first frame with rows has no stored height and starts at 24 points. An empty list gets 1
    // rather than 0, because BeginChild takes a height of 0 as all the remaining space.
    const float height = shown.empty() ? 1.0f : std::clamp(memory->GetFloat(height_id, pt(24)), 1.0f, pt(220));
    ImGui::BeginChild("##sender_rows", {0, height}, false);
    // Noted as a copy and carried out after the rows, so that the favourites don't change while
    // they are being drawn.
    std::optional<std::string> toggled;
    ImFont* mono = theme::font(theme::TextStyle::Monospace);
    ImFont* small = theme::font(theme::TextStyle::Small);
    for (std::size_t i : shown) {
        const SenderEntry& e = st.senders[i];
        ImGui::PushID(e.id.c_str());
        if (measure::star(st.favorites->contains(e.id))) toggled = e.id;
        ImGui::SameLine();
        razad_basis::device_icon::widget(e.category);
        ImGui::SameLine();
        ImGui::PushFont(mono);
        const bool chosen = st.selected == e.id;
        // Only as wide as the ID, so that the values behind it find room on the same line.
        if (ImGui::Selectable(e.id.c_str(), chosen, 0, {text_width(e.id, mono), 0})) st.selected = e.id;
        ImGui::PopFont();
        if (ImGui::IsItemHovered()) {
            std::string tip(eep::label(e.category));
            if (e.eep) tip += " (EEP " + *e.eep + ")";
            char rorg[16];
            std::snprintf(rorg, sizeof rorg, "RORG 0x%02X ", e.rorg);
            tip += "\n" + std::string(rorg) + std::string(measure::rorg_label(e.rorg));
            tip += "\nBester Wert " + std::to_string(e.best_dbm) + " dBm · zuletzt " +
                   std::string(eep::path_label(e.last_path));
            if (e.text) tip += "\nZuletzt: " + *e.text;
            widgets::hover_text(tip);
        }
        const std::string dbm = std::to_string(e.last_dbm) + " dBm";
        flow(text_width(dbm));
        // Coloured by the latest value, while the threshold filter goes by the best one. A row
        // that passes the filter can therefore still show a latest value below the threshold.
        widgets::text(dbm, rssi_text_color(e.last_dbm, threshold_dbm));
        ImGui::PushFont(small);
        if (e.energy) {
            const std::string energy = std::to_string(*e.energy) + " %";
            flow(text_width(energy) + pt(16));
            razad_basis::device_icon::battery(weak_colour());
            ImGui::SameLine(0, pt(2));
            ImGui::TextUnformatted(energy.c_str());
            widgets::hover_text("Energiestand (Batterie oder Goldcap) aus dem Signal-Telegramm");
        }
        const std::string paths = "O " + std::to_string(e.per_path[0]) + " · L1 " + std::to_string(e.per_path[1]) +
                                  " · L2 " + std::to_string(e.per_path[2]);
        flow(text_width(paths));
        widgets::text(paths, weak_colour());
        widgets::hover_text("Empfangene Telegramme je Pfad: Original, Repeater L1, Repeater L2");
        if (e.text) {
            // Asks for at most 120 points, so a long text may begin on this line and wrap at the
            // edge instead of being moved to a new line as a whole.
            flow(std::min(text_width(*e.text), pt(120)));
            ImGui::PushTextWrapPos(0);
            // Passed through "%s", since percent signs in the text would otherwise be read as
            // format specifiers.
            ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(weak_colour()), "%s", e.text->c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::PopFont();
        ImGui::PopID();
    }
    // After the last row the cursor marks the end of the content. With the padding added this is
    // the height the list gets in the next frame.
    memory->SetFloat(height_id, ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y);
    // Rows stay in place while the pointer rests on the visible part of the list.
    ImGuiWindow* list = ImGui::GetCurrentWindow();
    ImRect visible = list->InnerRect;
    // Cuts the list to the part the surrounding window really shows, so that rows scrolled out of
    // the side panel don't count as hovered.
    visible.ClipWith(list->ParentWindow ? list->ParentWindow->ClipRect : visible);
    st.list_hovered = visible.Contains(ImGui::GetIO().MousePos) && ImGui::IsWindowHovered();
    // Window and area are kept for the hover test that the next frame makes before drawing the
    // list.
    st.list_window = list->ID;
    st.list_area = visible.ToVec4();
    ImGui::EndChild();
    if (toggled) toggle_favorite(*toggled);
    // Shown apart from the rows, because the chosen sender may be filtered out or may never have
    // been in the list.
    if (st.selected) {
        ImGui::PushFont(small);
        widgets::text("Gewählt: " + *st.selected, theme::visuals().text_colour(), 0, true);
        ImGui::PopFont();
    }
}

// Stacks the measuring section, the panel of the current selection and the footer. Only the
// selection panel depends on editable; senders can be chosen and filtered either way.
void FloorPlanEditor::side_body(bool editable) {
    measure_panel();
    selection_panel(editable);
    // The footer: walls and points of the shown floor.
    const auto on = [&](const std::optional<std::string>& f) { return belongs_to(f, current_floor); };
    // count_if returns a signed number, hence the casts to size_t below.
    const auto w = std::count_if(walls.begin(), walls.end(), [&](const model::Wall& x) { return on(x.floor_id); });
    const auto p =
        std::count_if(points.begin(), points.end(), [&](const model::MeasurementPoint& x) { return on(x.floor_id); });
    ImGui::PushTextWrapPos(0);
    widgets::text(razad_shared::text::counted(static_cast<std::size_t>(w), "Wand", "Wände") + " · " +
                      razad_shared::text::counted(static_cast<std::size_t>(p), "Messpunkt", "Messpunkte") +
                      " auf dieser Etage",
                  weak_colour());
    ImGui::PopTextWrapPos();
}

}  // namespace razad_planer
