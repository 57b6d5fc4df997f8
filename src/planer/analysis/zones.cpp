// Ignore zones and the wall-detection area of the shown floor on the canvas: drawing order, screen
// rectangles, the handle under the pointer and removal through the delete button.
#include <algorithm>
#include <cmath>
#include <imgui_internal.h>

#include "planer/editor/lib.h"

namespace razad_planer {

namespace {

// The screen rectangle spanned by two plan corners (a NaN coordinate yields to the other one).
ImRect screen_rect(const FloorPlanEditor& ed, ImVec2 cmin, double x1, double y1, double x2, double y2) {
    // Plan coordinates are fractions of the plan size: with origin 10, pan 5, size 800 and zoom 2,
    // v = 0.25 lands at 10 + 5 + 0.25 * 800 * 2 = 415.
    auto map = [&](double v, float origin, float pan, float size) {
        return origin + pan + static_cast<float>(v) * size * ed.zoom;
    };
    const float ax = map(x1, cmin.x, ed.pan.x, ed.plan_size.x), bx = map(x2, cmin.x, ed.pan.x, ed.plan_size.x);
    const float ay = map(y1, cmin.y, ed.pan.y, ed.plan_size.y), by = map(y2, cmin.y, ed.pan.y, ed.plan_size.y);
    // Corners may come in either order. If both values are NaN the bound stays NaN, and the hit
    // tests below then fail because each comparison with NaN is false.
    auto lo = [](float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); };
    auto hi = [](float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); };
    return {{lo(ax, bx), lo(ay, by)}, {hi(ax, bx), hi(ay, by)}};
}

ImRect zone_rect(const FloorPlanEditor& ed, ImVec2 cmin, const model::IgnoreZone& z) {
    return screen_rect(ed, cmin, z.x1, z.y1, z.x2, z.y2);
}

// The delete button in the top right corner of a rectangle.
bool on_delete_button(const ImRect& r, ImVec2 p) {
    // Screen points, independent of the zoom, and smaller on small rectangles. For x 100 to 200
    // and y 50 to 90, s is 16 and the button covers x 182 to 198, y 52 to 68.
    const float s = std::min({r.GetWidth(), r.GetHeight(), 16.0f});
    return p.x >= r.Max.x - s - 2 && p.x <= r.Max.x - 2 && p.y >= r.Min.y + 2 && p.y <= r.Min.y + 2 + s;
}

bool contains(const ImRect& r, ImVec2 p) { return p.x >= r.Min.x && p.x <= r.Max.x && p.y >= r.Min.y && p.y <= r.Max.y; }

}  // namespace

// Indices into `zones` from bottom to top, valid only until `zones` changes.
std::vector<std::size_t> FloorPlanEditor::zone_order() const {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (on_current(zones[i].floor_id)) order.push_back(i);
    if (zone_sel) {
        const auto it = std::find(order.begin(), order.end(), *zone_sel);
        // Moves the selected zone to the top and keeps the others in order: 0, 2, 5, 7 with 2
        // selected becomes 0, 5, 7, 2.
        if (it != order.end()) std::rotate(it, it + 1, order.end());
    }
    return order;
}

std::optional<ImRect> FloorPlanEditor::detect_rect(ImVec2 cmin) const {
    const auto it = detect_areas.find(current_floor);
    if (it == detect_areas.end()) return std::nullopt;
    const model::Crop& r = it->second;
    return screen_rect(*this, cmin, r[0], r[1], r[2], r[3]);
}

// Searches from the top zone down. The flags are 1 left, 2 top, 4 right, 8 bottom, added up at
// corners, and 16 for the inside.
std::optional<std::pair<std::size_t, std::uint8_t>> FloorPlanEditor::zone_handle_at(ImVec2 cmin, ImVec2 p) const {
    const std::vector<std::size_t> order = zone_order();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const ImRect r = zone_rect(*this, cmin, zones[*it]);
        if (zone_sel == *it) {
            // The button wins over the edges, and returning here keeps zones beneath it from being
            // hit.
            if (on_delete_button(r, p)) return std::nullopt;
            std::uint8_t flags = 0;
            // The margin past the ends lets a corner be grabbed from outside: on x 100 to 200, y
            // 50 to 90, the pointer (196, 94) gives 4 + 8 = 12.
            if (p.y >= r.Min.y - 8 && p.y <= r.Max.y + 8) {
                if (std::fabs(p.x - r.Min.x) <= 8) flags |= 1;
                if (std::fabs(p.x - r.Max.x) <= 8) flags |= 4;
            }
            if (p.x >= r.Min.x - 8 && p.x <= r.Max.x + 8) {
                if (std::fabs(p.y - r.Min.y) <= 8) flags |= 2;
                if (std::fabs(p.y - r.Max.y) <= 8) flags |= 8;
            }
            if (flags) return std::pair{*it, flags};
        }
        if (contains(r, p)) return std::pair{*it, std::uint8_t{16}};
    }
    return std::nullopt;
}

void FloorPlanEditor::remove_zone_at(ImVec2 cmin, ImVec2 p) {
    // The index is checked before `zones` is read with it.
    if (zone_sel && *zone_sel < zones.size() && on_current(zones[*zone_sel].floor_id) &&
        on_delete_button(zone_rect(*this, cmin, zones[*zone_sel]), p)) {
        zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(*zone_sel));
        // Erasing moves later zones down by one, so the old index would select a neighbour.
        zone_sel.reset();
        selected_hint.reset();
        say("Ignorierter Bereich entfernt.");
        mark_changed();
        return;
    }
    // Off the button, the click selects the zone hit, or clears the selection.
    const auto hit = zone_handle_at(cmin, p);
    zone_sel = hit ? std::optional(hit->first) : std::nullopt;
}

void FloorPlanEditor::remove_detect_at(ImVec2 cmin, ImVec2 p) {
    const std::optional<ImRect> r = detect_rect(cmin);
    if (!r || !on_delete_button(*r, p)) return;
    detect_areas.erase(current_floor);
    say("Erkennungsbereich entfernt: „Wände erkennen“ sucht wieder im ganzen Plan.");
}

}  // namespace razad_planer
