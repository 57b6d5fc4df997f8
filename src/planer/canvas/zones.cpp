// The ignore zones of the shown floor and its wall-detection area as the canvas edits them: the
// drawing order, the handles under the pointer and the delete marks.
#include <algorithm>

#include "planer/canvas/geometry.h"
#include "planer/editor/lib.h"

namespace razad_planer {

// Puts the selected zone last, so that it is drawn over the others: with zones 0, 1, 2 on this
// floor and 1 selected, the order is 0, 2, 1. A selection on another floor has no effect.
std::vector<std::size_t> FloorPlanEditor::zone_order() const {
    std::vector<std::size_t> order;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!on_current(zones[i].floor_id)) continue;
        if (zone_sel && *zone_sel == i) last = i;
        else order.push_back(i);
    }
    if (last) order.push_back(*last);
    return order;
}

namespace {

ImRect zone_rect(const FloorPlanEditor& ed, ImVec2 cmin, const model::IgnoreZone& z) {
    return geometry::span(ed.to_screen(cmin, z.x1, z.y1), ed.to_screen(cmin, z.x2, z.y2));
}

}  // namespace

// Over the selected zone's delete mark there is no handle, so a press there is left to
// remove_zone_at instead of starting a drag.
std::optional<std::pair<std::size_t, std::uint8_t>> FloorPlanEditor::zone_handle_at(ImVec2 cmin, ImVec2 pos) const {
    if (zone_sel && *zone_sel < zones.size() && on_current(zones[*zone_sel].floor_id) &&
        geometry::contains(geometry::delete_mark(zone_rect(*this, cmin, zones[*zone_sel])), pos))
        return std::nullopt;
    const std::vector<std::size_t> order = zone_order();
    // Walks the drawing order backwards, so that where zones overlap the topmost one wins, the
    // selected zone first.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (const std::uint8_t bits = geometry::handle_bits(zone_rect(*this, cmin, zones[*it]), pos, 8))
            return std::pair{*it, bits};
    return std::nullopt;
}

void FloorPlanEditor::remove_zone_at(ImVec2 cmin, ImVec2 pos) {
    // The selection is an index that may be past the end or point to another floor, so it is
    // checked before use.
    if (!zone_sel || *zone_sel >= zones.size() || !on_current(zones[*zone_sel].floor_id)) return;
    if (!geometry::contains(geometry::delete_mark(zone_rect(*this, cmin, zones[*zone_sel])), pos)) return;
    zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(*zone_sel));
    // The erase moved the later zones down by one, so the old index would now select a different
    // zone.
    zone_sel.reset();
    selected_hint.reset();
    message = "Ignorierter Bereich entfernt.";
    mark_changed();
}

// Gives nothing when the shown floor has no area of its own.
std::optional<ImRect> FloorPlanEditor::detect_rect(ImVec2 cmin) const {
    auto it = detect_areas.find(current_floor);
    if (it == detect_areas.end()) return std::nullopt;
    const model::Crop& r = it->second;
    return geometry::span(to_screen(cmin, r[0], r[1]), to_screen(cmin, r[2], r[3]));
}

// Uses the same mark geometry as the zones, applied to the floor's single area.
void FloorPlanEditor::remove_detect_at(ImVec2 cmin, ImVec2 pos) {
    const std::optional<ImRect> r = detect_rect(cmin);
    if (!r || !geometry::contains(geometry::delete_mark(*r), pos)) return;
    detect_areas.erase(current_floor);
    message = "Erkennungsbereich entfernt: „Wände erkennen“ sucht wieder im ganzen Plan.";
}

}  // namespace razad_planer
