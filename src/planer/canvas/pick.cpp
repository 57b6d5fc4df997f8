// Hit testing: which element lies under a screen position for the current tool and pick filter;
// the selection keys that carry a selection over a replacement of the element lists.
#include "planer/canvas/pick.h"

#include <algorithm>
#include <cmath>

#include "planer/canvas/bubbles.h"
#include "planer/canvas/geometry.h"
#include "planer/editor/lib.h"

namespace razad_planer {

using geometry::dist;
using geometry::segment_distance;

namespace {

// Reach around a wall in screen units, used for its ends as well as for its whole length.
constexpr float kEndReach = 8;

// The cross products tell on which side of each edge the point lies. Inside, they never have
// opposite signs, whichever way round the corners run; a zero, for a point on an edge, speaks for
// neither side and counts as inside.
bool inside_triangle(ImVec2 p, ImVec2 a, ImVec2 b, ImVec2 c) {
    const float d1 = geometry::cross(a, b, p), d2 = geometry::cross(b, c, p), d3 = geometry::cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

}  // namespace

// A wall for which no type is found counts as a plain wall.
bool FloorPlanEditor::is_opening(const model::Wall& wall) const {
    const auto* t = razad_shared::walltype::type_of(wall, wall_types);
    return t && t->opening != razad_shared::walltype::Opening::Wall;
}

// Only tells walls and openings apart. Filters that leave out walls altogether also get true here;
// hit_test turns those down through its wall_filter.
bool FloorPlanEditor::wall_pickable(const model::Wall& wall) const {
    if (tool != Tool::Select) return true;
    if (pick_filter == PickFilter::Walls) return !is_opening(wall);
    if (pick_filter == PickFilter::Openings) return is_opening(wall);
    return true;
}

bool FloorPlanEditor::pick_admits(model::PointKind kind) const {
    switch (pick_filter) {
    case PickFilter::All:
        return true;
    case PickFilter::PointsAndOrigins:
        return kind != model::PointKind::Note;
    case PickFilter::Points:
        return kind == model::PointKind::Measurement;
    case PickFilter::Origins:
        return kind == model::PointKind::Origin;
    case PickFilter::Notes:
        return kind == model::PointKind::Note;
    // What remains are the filters for walls and openings, which admit no point of any kind.
    default:
        return false;
    }
}

bool FloorPlanEditor::point_visible(model::PointKind kind) const {
    // The filter has no say outside the select tool: the wall tool leaves just the notes in view,
    // the other tools show every kind.
    if (tool == Tool::Wall) return kind == model::PointKind::Note;
    if (tool == Tool::Select) return pick_admits(kind);
    return true;
}

// Tries the points first, then the ends of the selected wall, then the nearest wall, and returns
// the first success. Both positions are in screen coordinates. hit_test narrows the result to what
// the tool may take.
std::optional<Hit> FloorPlanEditor::hit_test_all(ImVec2 cmin, ImVec2 q) const {
    const float k = point_scale();
    if (show_points && tool != Tool::Wall) {
        // The points are tested where the painting drew them: in its layer coordinates.
        const ImVec2 origin = layer_origin(cmin);
        const ImVec2 layer_min{cmin.x - origin.x, cmin.y - origin.y}, at{q.x - origin.x, q.y - origin.y};
        // The drawn bubble radius plus a margin that follows the clamped scale: 13 + 4.5 = 17.5 at
        // scale 1.
        const float r = 11 * k + 2 + 4.5f * std::clamp(k, 0.5f, 2.5f);
        // The distance is looked at first: it rules out most points at less cost than the floor.
        for (std::size_t i = points.size(); i-- > 0;) {
            const model::MeasurementPoint& p = points[i];
            const ImVec2 c = to_screen(layer_min, p.x, p.y);
            // This shortcut holds only while bound_of is no smaller than the distance from the
            // point to its farthest bubble; a smaller value would drop real hits.
            if (p.kind == model::PointKind::Measurement && dist(at, c) > bound_of(i) + r) continue;
            if (!on_current(p.floor_id)) continue;
            if (tool == Tool::Select && !pick_admits(p.kind)) continue;
            bool hit = false;
            if (p.kind == model::PointKind::Measurement) {
                const BubbleSet& set = layout_of(layer_min, i);
                const std::vector<Bubble>& b = set.bubbles;
                const std::size_t n = b.size();
                for (const Bubble& bubble : b) hit = hit || dist(at, bubble.pos) <= r;
                // Two bubbles are joined by a band as wide as they are, so the space between them
                // hits as well.
                if (!hit && n == 2) hit = segment_distance(at, b[0].pos, b[1].pos) <= r;
                if (!hit && n > 2)
                    for (std::size_t j = 0; j < n && !hit; ++j) {
                        // The modulo closes the ring: three bubbles give the edges 0–1, 1–2 and
                        // 2–0. The triangles from the point to each edge fill the inside, so there
                        // is no hole between the bubbles.
                        const ImVec2 a = b[j].pos, e = b[(j + 1) % n].pos;
                        hit = segment_distance(at, a, e) <= r || inside_triangle(at, c, a, e);
                    }
            } else {
                bool boxed = false;
                if (p.kind == model::PointKind::Note)
                    for (const auto& [id, box] : note_boxes)
                        if (id == p.id) {
                            boxed = true;
                            // Note boxes are compared with the screen position, not with the layer
                            // position used for the bubbles.
                            hit = hit || (q.x >= box.Min.x && q.x <= box.Max.x && q.y >= box.Min.y && q.y <= box.Max.y);
                        }
                // Origins, and notes that have no box, are hit within a circle around their
                // position, of radius 14 at scale 1.
                if (!boxed) hit = dist(at, c) <= 11 * k + 3;
            }
            if (hit) return Hit{Hit::Kind::Point, i};
        }
    }
    if (show_walls) {
        // The ends of the selected wall come before the search for the nearest one, so they can be
        // grabbed even where another wall runs closer.
        if (selection && selection->kind == Selection::Kind::Wall && selection->index < walls.size()) {
            const model::Wall& w = walls[selection->index];
            if (dist(q, to_screen(cmin, w.x1, w.y1)) <= kEndReach) return Hit{Hit::Kind::WallStart, selection->index};
            if (dist(q, to_screen(cmin, w.x2, w.y2)) <= kEndReach) return Hit{Hit::Kind::WallEnd, selection->index};
        }
        std::optional<std::size_t> best;
        float best_d = 0;
        for (std::size_t i = 0; i < walls.size(); ++i) {
            const model::Wall& w = walls[i];
            const float d = segment_distance(q, to_screen(cmin, w.x1, w.y1), to_screen(cmin, w.x2, w.y2));
            // The floor is looked up only for a wall that would become the best. Of two equally
            // near walls the earlier one stays, because the comparison is strict.
            if (d <= kEndReach && (!best || d < best_d) && on_current(w.floor_id)) best = i, best_d = d;
        }
        if (best) return Hit{Hit::Kind::WallMove, *best};
    }
    return std::nullopt;
}

std::optional<Hit> FloorPlanEditor::hit_test(ImVec2 cmin, ImVec2 q) const {
    const bool wall_filter = pick_filter == PickFilter::All || pick_filter == PickFilter::Walls ||
                             pick_filter == PickFilter::Openings;
    // Wall ends are tried before everything else, so an end lying under a point can still be
    // grabbed while the tool and filter allow walls.
    if (show_walls && (tool == Tool::Wall || (tool == Tool::Select && wall_filter))) {
        for (std::size_t i = walls.size(); i-- > 0;) {
            const model::Wall& w = walls[i];
            const float d1 = dist(q, to_screen(cmin, w.x1, w.y1)), d2 = dist(q, to_screen(cmin, w.x2, w.y2));
            if (d1 > kEndReach && d2 > kEndReach) continue;
            if (!on_current(w.floor_id) || !wall_pickable(w)) continue;
            // A wall that belongs to a group offers no single end: touching its end takes hold of
            // it as a whole.
            if (w.group) return Hit{Hit::Kind::WallMove, i};
            // Where both ends are in reach, as on a very short wall, the start wins.
            return Hit{d1 <= kEndReach ? Hit::Kind::WallStart : Hit::Kind::WallEnd, i};
        }
    }
    const std::optional<Hit> h = hit_test_all(cmin, q);
    if (!h) return std::nullopt;
    if (h->kind != Hit::Kind::Point) {
        // Any hit other than a point carries an index into walls, which is what makes this access
        // valid.
        const bool ok = tool == Tool::Wall || (tool == Tool::Select && wall_filter && wall_pickable(walls[h->index]));
        return ok ? h : std::nullopt;
    }
    const model::PointKind kind = points[h->index].kind;
    switch (tool) {
    case Tool::Select:
        return pick_admits(kind) ? h : std::nullopt;
    case Tool::Point:
        return kind != model::PointKind::Note ? h : std::nullopt;
    case Tool::Origin:
        return kind == model::PointKind::Origin ? h : std::nullopt;
    case Tool::Note:
        return kind == model::PointKind::Note ? h : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Walls are named by their floor and end coordinates, points by their id, so the key outlives a
// change of the indices. A selection beyond the end of its list has no key.
std::optional<SelKey> FloorPlanEditor::sel_key(const Selection& s) const {
    if (s.kind == Selection::Kind::Wall && s.index < walls.size()) {
        const model::Wall& w = walls[s.index];
        return WallKey{w.floor_id, {w.x1, w.y1, w.x2, w.y2}};
    }
    if (s.kind == Selection::Kind::Point && s.index < points.size()) return PointKey{points[s.index].id};
    return std::nullopt;
}

SelectionKeys FloorPlanEditor::selection_keys() const {
    SelectionKeys keys;
    // The first entry stands for the single selection and is written even when there is none; its
    // flag tells it apart from the selected set that follows.
    keys.emplace_back(true, selection ? sel_key(*selection) : std::nullopt);
    for (const Selection& s : selected) keys.emplace_back(false, sel_key(s));
    return keys;
}

// Expects keys taken before the lists were replaced and looks them up in the new ones; whatever is
// not found again simply drops out of the selection.
void FloorPlanEditor::restore_selection(const SelectionKeys& keys) {
    selection.reset();
    selected.clear();
    for (const auto& [single, key] : keys) {
        if (!key) continue;
        std::optional<Selection> found;
        if (const auto* w = std::get_if<WallKey>(&*key)) {
            for (std::size_t i = 0; i < walls.size() && !found; ++i) {
                const model::Wall& x = walls[i];
                // Compared exactly, so a wall moved by even a little is not found again. Of
                // several walls with the same floor and ends, the first is taken.
                if (x.x1 == w->ends[0] && x.y1 == w->ends[1] && x.x2 == w->ends[2] && x.y2 == w->ends[3] &&
                    x.floor_id == w->floor_id)
                    found = Selection{Selection::Kind::Wall, i};
            }
        } else if (const auto* p = std::get_if<PointKey>(&*key)) {
            if (auto i = point_by_id(p->id)) found = Selection{Selection::Kind::Point, *i};
        }
        if (!found) continue;
        if (single) selection = found;
        else if (std::find(selected.begin(), selected.end(), *found) == selected.end()) selected.push_back(*found);
    }
}

}  // namespace razad_planer
