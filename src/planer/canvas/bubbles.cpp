// Value bubbles: what a bubble shows, where the bubbles of a point sit, the turn and slot search
// that keeps the lines to the origins from crossing, and the separation of neighbouring bubbles.
#include "planer/canvas/bubbles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <imgui_internal.h>
#include <map>
#include <numbers>
#include <thread>
#include <utility>

#include "planer/canvas/geometry.h"
#include "planer/canvas/grid.h"
#include "planer/editor/lib.h"
#include "platform/channel.h"
#include "platform/thread.h"
#include "shared/hash.h"

namespace razad_planer {

using geometry::add;
using geometry::dist;
using geometry::length;
using geometry::mul;
using geometry::sub;

constexpr float kPi = std::numbers::pi_v<float>;

std::optional<std::int32_t> bubble_value(const model::Measurement& m, std::optional<model::RepeaterLevel> shown) {
    if (auto v = m.value_at(shown)) return v->dbm;
    return std::nullopt;
}

void permutations::go(std::vector<std::size_t>& rest, std::vector<std::size_t>& prefix,
                      std::vector<std::vector<std::size_t>>& out) {
    if (rest.empty()) {
        out.push_back(prefix);
        return;
    }
    for (std::size_t j = 0; j < rest.size(); ++j) {
        const std::size_t e = rest[j];
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
        prefix.push_back(e);
        go(rest, prefix, out);
        prefix.pop_back();
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(j), e);
    }
}

bool segments_cross(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d) {
    const float d1 = geometry::cross(c, d, a), d2 = geometry::cross(c, d, b);
    const float d3 = geometry::cross(a, b, c), d4 = geometry::cross(a, b, d);
    if (!(((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))) return false;
    return !(dist(a, c) < 1 || dist(a, d) < 1 || dist(b, c) < 1 || dist(b, d) < 1);
}

int crosses_fan(ImVec2 p, float rho, ImVec2 q, ImVec2 c, ImVec2 d) {
    const double w = std::max({std::abs(p.x), std::abs(p.y), std::abs(q.x), std::abs(q.y), std::abs(c.x), std::abs(c.y),
                               std::abs(d.x), std::abs(d.y)}) +
                     static_cast<double>(rho);
    const double room = 1e-5 * w * w + 1e-3, near = 1e-5 * w + 1e-2, r = static_cast<double>(rho) + near;
    auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
    const double px = p.x, py = p.y, qx = q.x, qy = q.y, cx = c.x, cy = c.y, dx = d.x, dy = d.y;
    const double cd = std::hypot(dx - cx, dy - cy), cq = std::hypot(cx - qx, cy - qy), dq = std::hypot(dx - qx, dy - qy);
    // The moving end and q against the line c–d.
    const double s1 = cross(dx - cx, dy - cy, px - cx, py - cy), s2 = cross(dx - cx, dy - cy, qx - cx, qy - cy);
    // c and d against the line from the moving end to q.
    const double s3 = cross(px - qx, py - qy, cx - qx, cy - qy), s4 = cross(px - qx, py - qy, dx - qx, dy - qy);
    const bool sure12 = std::abs(s1) > r * cd + room && std::abs(s2) > room;
    const bool sure34 = std::abs(s3) > r * cq + room && std::abs(s4) > r * dq + room;
    if ((sure12 && (s1 > 0) == (s2 > 0)) || (sure34 && (s3 > 0) == (s4 > 0))) return 0;
    if (!sure12 || !sure34) return -1;
    const bool apart = std::hypot(px - cx, py - cy) > r + 1 + near && std::hypot(px - dx, py - dy) > r + 1 + near &&
                       cq > 1 + near && dq > 1 + near;
    return apart ? 1 : -1;
}

namespace {

// Points whose layouts are worked out side by side: at least so many per thread, taken in
// stretches of so many.
constexpr std::size_t kLayoutsPerPart = 128, kLayoutStretch = 32;

// The sizes every bubble of the marker scale k uses.
struct Sizes {
    float k, c, r;
    explicit Sizes(float scale) : k(scale), c(std::clamp(scale, 0.5f, 2.5f)), r(11 * scale + 2) {}
    // The distance of the bubbles of a ring of n from their point.
    float ring(std::size_t n) const { return (3 * c + r) / std::sin(kPi / static_cast<float>(n)); }
};

// Floats in their total order (NaN after everything).
bool angle_less(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

ImVec2 rotate(ImVec2 v, float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// What the bubbles of a point are placed with besides the point: the point list, the marker scale,
// the level shown, and the turn and slot maps.
struct Placing {
    const CowList<model::MeasurementPoint>& points;
    float scale;
    std::optional<model::RepeaterLevel> level;
    const std::unordered_map<std::string, float>& turns;
    const std::unordered_map<std::string, std::vector<std::size_t>>& slots;
};

// The bubbles of a point before shifts. `screen(x, y)` maps a plan position to the screen;
// `find(id)` is the index of the first point with the id.
template <class Screen, class Find>
BubbleSet place_bubbles(const model::MeasurementPoint& point, const Placing& at, Screen screen, Find find) {
    const Sizes z(at.scale);
    const ImVec2 p = screen(point.x, point.y);
    BubbleSet out;
    const std::size_t n = point.measurements.size();
    if (n == 0) {
        std::optional<std::int32_t> value;
        const model::RepeaterLevel own = point.repeater_level.value_or(model::RepeaterLevel::Original);
        if (point.best_rssi_dbm && (!at.level || *at.level == own)) value = point.best_rssi_dbm;
        out.bubbles.push_back({std::nullopt, value, p});
        out.reach = z.r + 4;
        return out;
    }
    if (n == 1) {
        const model::Measurement& m = point.measurements[0];
        out.bubbles.push_back({m.origin_id, bubble_value(m, at.level), p});
        out.reach = z.r + 4;
        return out;
    }
    struct Entry {
        const model::Measurement* m;
        float angle;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    for (const model::Measurement& m : point.measurements) {
        float angle = -kPi / 2;
        if (m.origin_id)
            if (std::optional<std::size_t> o = find(*m.origin_id)) {
                const ImVec2 os = screen(at.points[*o].x, at.points[*o].y);
                if (dist(os, p) >= 1) angle = std::atan2(os.y - p.y, os.x - p.x);
            }
        entries.push_back({&m, angle});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return angle_less(a.angle, b.angle); });
    const float step = 2 * kPi / static_cast<float>(n);
    float sin_sum = 0, cos_sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sin_sum += std::sin(entries[i].angle - static_cast<float>(i) * step);
        cos_sum += std::cos(entries[i].angle - static_cast<float>(i) * step);
    }
    float phi = std::atan2(sin_sum, cos_sum);
    if (auto t = at.turns.find(point.id); t != at.turns.end()) phi += t->second;
    const float d = z.ring(n);
    const std::vector<std::size_t>* slots = nullptr;
    if (auto s = at.slots.find(point.id); s != at.slots.end() && s->second.size() == n) slots = &s->second;
    out.bubbles.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float slot = static_cast<float>(slots ? (*slots)[i] : i);
        const float a = phi + slot * step;
        out.bubbles.push_back({entries[i].m->origin_id, bubble_value(*entries[i].m, at.level),
                               {p.x + d * std::cos(a), p.y + d * std::sin(a)}});
    }
    out.reach = z.r + d + 4;
    return out;
}

// Whether a point shows its bubbles: a measurement point on the shown floor (`on_floor`) that,
// with `unmeasured_only`, has no value at any level.
bool shows_bubbles(const model::MeasurementPoint& point, bool on_floor, bool unmeasured_only) {
    if (point.kind != model::PointKind::Measurement || !on_floor) return false;
    if (!unmeasured_only) return true;
    if (!point.measurements.empty()) return point.values_at(std::nullopt).empty();
    return !point.best_rssi_dbm.has_value();
}

// The factor of the stored shifts: they are screen points at the zoom of the stored layout, and
// while a new one is being worked out after a zoom they grow and shrink with the plan.
float shift_factor(const MaybePart<BubbleKey>& key, float zoom) {
    return key && key->zoom != zoom && key->zoom > 0 ? zoom / key->zoom : 1.0f;
}

}  // namespace

BubbleSet FloorPlanEditor::bubble_base(ImVec2 cmin, const model::MeasurementPoint& point) const {
    return bubble_base(cmin, point, [&](std::string_view id) { return point_by_id(id); });
}

BubbleSet FloorPlanEditor::bubble_base(ImVec2 cmin, const model::MeasurementPoint& point, const FindPoint& find) const {
    return place_bubbles(
        point, Placing{points, point_scale(), shown_level, bubble_turns, bubble_slots},
        [&](double x, double y) { return to_screen(cmin, x, y); }, find);
}

BubbleSet FloorPlanEditor::bubble_layout(ImVec2 cmin, const model::MeasurementPoint& point) const {
    return bubble_layout(cmin, point, [&](std::string_view id) { return point_by_id(id); });
}

BubbleSet FloorPlanEditor::bubble_layout(ImVec2 cmin, const model::MeasurementPoint& point, const FindPoint& find) const {
    BubbleSet set = bubble_base(cmin, point, find);
    auto it = bubble_shifts.find(point.id);
    if (it == bubble_shifts.end() || it->second.size() != set.bubbles.size()) return set;
    const ImVec2 p = to_screen(cmin, point.x, point.y);
    const float k = point_scale(), f = shift_factor(bubble_key, zoom);
    for (std::size_t i = 0; i < set.bubbles.size(); ++i) {
        set.bubbles[i].pos = add(set.bubbles[i].pos, f == 1 ? it->second[i] : mul(it->second[i], f));
        set.reach = std::max(set.reach, dist(set.bubbles[i].pos, p) + 11 * k + 6);
    }
    return set;
}

float FloorPlanEditor::bubble_bound(const model::MeasurementPoint& point) const {
    const std::size_t n = point.measurements.size();
    float bound = n >= 2 ? Sizes(point_scale()).ring(n) : 0;
    if (auto it = bubble_shifts.find(point.id); it != bubble_shifts.end()) {
        float longest = 0;
        for (const ImVec2& v : it->second) longest = std::max(longest, length(v));
        bound += longest * shift_factor(bubble_key, zoom);
    }
    return bound;
}

bool FloorPlanEditor::shown_measurement_point(const model::MeasurementPoint& point) const {
    return shows_bubbles(point, on_current(point.floor_id), unmeasured_only);
}

namespace {

struct Segment {
    ImVec2 a, b;
    std::size_t owner;   // index of the point the segment belongs to
    std::size_t origin;  // index of the origin it runs to
};

// A lower bound of the distance between the segments a–b and c–d (0 when they touch or cross).
float segments_apart(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d) {
    const float d1 = geometry::cross(c, d, a), d2 = geometry::cross(c, d, b);
    const float d3 = geometry::cross(a, b, c), d4 = geometry::cross(a, b, d);
    if (!(d1 * d2 > 0) && !(d3 * d4 > 0)) return 0;
    return std::min({geometry::segment_distance(a, c, d), geometry::segment_distance(b, c, d),
                     geometry::segment_distance(c, a, b), geometry::segment_distance(d, a, b)});
}

struct Cost {
    std::size_t crossings = 0;
    float length = 0;
};


}  // namespace

std::optional<std::vector<std::size_t>> FloorPlanEditor::few_changed(std::vector<std::uint64_t>& versions) const {
    constexpr std::size_t kFew = 16;
    if (versions.size() != points.size()) return std::nullopt;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points.version(i) != versions[i] && changed.size() <= kFew) changed.push_back(i);
    if (changed.size() > kFew) return std::nullopt;
    for (std::size_t i : changed) versions[i] = points.version(i);
    return changed;
}

FloorPlanEditor::LayoutCache& FloorPlanEditor::kept_layouts(ImVec2 cmin) const {
    LayoutCache& c = layout_cache_;
    const ImVec2 corner{cmin.x + pan.x, cmin.y + pan.y};
    const bool same_view = c.maps == layout_generation_ && c.sets.size() == points.size() &&
                           std::bit_cast<std::uint64_t>(c.corner) == std::bit_cast<std::uint64_t>(corner) &&
                           c.plan_size.x == plan_size.x && c.plan_size.y == plan_size.y && c.zoom == zoom &&
                           c.marker_scale == marker_scale && c.level == shown_level;
    if (same_view && c.points == points.generation()) return c;
    // A point that changed (a point dragged) changes its own set. It changes others' only when
    // its id changed, or when others were measured from it (an origin): then all are made anew.
    if (same_view) {
        // (Versions brought up to date here are taken anew below when the sets are made anew.)
        if (const auto changed = few_changed(c.versions)) {
            auto own = [&](std::size_t i) {
                const std::string& id = points[i].id;
                if (id != c.ids[i]) return false;
                for (const model::MeasurementPoint& p : points)
                    for (const model::Measurement& m : p.measurements)
                        if (m.origin_id == id) return false;
                return true;
            };
            if (std::all_of(changed->begin(), changed->end(), own)) {
                for (std::size_t i : *changed) c.sets[i].reset();
                if (!changed->empty()) c.complete.reset();
                c.points = points.generation();
                return c;
            }
        }
    }
    // The points' versions and ids, taken again only when the points changed.
    if (c.points != points.generation() || c.ids.size() != points.size()) {
        c.versions = points.versions();
        c.ids.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) c.ids[i] = points[i].id;
    }
    c.points = points.generation();
    c.maps = layout_generation_;
    c.corner = corner;
    c.plan_size = plan_size;
    c.zoom = zoom;
    c.marker_scale = marker_scale;
    c.level = shown_level;
    c.sets.assign(points.size(), std::nullopt);
    c.complete.reset();
    return c;
}

const BubbleSet& FloorPlanEditor::layout_of(ImVec2 cmin, std::size_t index) const {
    std::optional<BubbleSet>& set = kept_layouts(cmin).sets[index];
    if (!set) set = bubble_layout(cmin, points[index]);
    return *set;
}

void FloorPlanEditor::lay_out_floor(ImVec2 cmin) const {
    LayoutCache& kept = kept_layouts(cmin);
    if (kept.complete == current_floor) return;
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].kind == model::PointKind::Measurement && on_current(points[i].floor_id) && !kept.sets[i]) missing.push_back(i);
    const std::size_t parts = razad_platform::parts_for(missing.size(), kLayoutsPerPart);
    if (parts == 1) {  // as `layout_of` would
        for (std::size_t i : missing) kept.sets[i] = bubble_layout(cmin, points[i]);
    } else {
        // The id index is brought up to date here and only read on the threads.
        const PointIndex& ix = point_index();
        std::vector<char> stale(parts, 0);
        razad_platform::Stretches stretches(missing.size(), kLayoutStretch);
        razad_platform::run_parts(parts, [&](std::size_t part) {
            bool found_stale = false;
            const FindPoint find = [&](std::string_view id) { return find_point(ix, id, found_stale); };
            for (std::size_t from, to; stretches.take(from, to);)
                for (std::size_t j = from; j < to; ++j) kept.sets[missing[j]] = bubble_layout(cmin, points[missing[j]], find);
            stale[part] = found_stale;
        });
        if (std::find(stale.begin(), stale.end(), 1) != stale.end()) point_index_.revision = ~std::uint64_t{0};
    }
    kept.complete = current_floor;
}

float FloorPlanEditor::bound_of(std::size_t index) const {
    // A bound depends on its own point alone among the points.
    BoundCache& c = bound_cache_;
    const bool same_view = c.maps == layout_generation_ && c.bounds.size() == points.size() && c.plan_size.x == plan_size.x &&
                           c.plan_size.y == plan_size.y && c.zoom == zoom && c.marker_scale == marker_scale;
    if (!same_view || c.points != points.generation()) {
        const auto changed = same_view ? few_changed(c.versions) : std::nullopt;
        if (changed) {
            for (std::size_t i : *changed) c.bounds[i].reset();
        } else {
            c.maps = layout_generation_;
            c.plan_size = plan_size;
            c.zoom = zoom;
            c.marker_scale = marker_scale;
            c.bounds.assign(points.size(), std::nullopt);
            if (c.points != points.generation() || c.versions.size() != points.size()) c.versions = points.versions();
        }
        c.points = points.generation();
    }
    std::optional<float>& bound = c.bounds[index];
    if (!bound) bound = bubble_bound(points[index]);
    return *bound;
}

BubbleMaps lay_out_bubbles(const BubbleInput& in) {
    BubbleMaps maps;
    const CowList<model::MeasurementPoint>& points = in.points;
    // Screen positions relative to the plan's corner, as the editor's `to_screen` computes them
    // for a canvas whose corner lies at minus the pan.
    const ImVec2 cmin{-in.pan.x, -in.pan.y};
    auto screen = [&](double x, double y) -> ImVec2 {
        return {cmin.x + in.pan.x + in.zoom * (static_cast<float>(x) * in.plan_size.x),
                cmin.y + in.pan.y + in.zoom * (static_cast<float>(y) * in.plan_size.y)};
    };
    std::unordered_map<std::string_view, std::size_t> by_id;
    for (std::size_t i = 0; i < points.size(); ++i) by_id.try_emplace(points[i].id, i);
    auto find = [&](std::string_view id) -> std::optional<std::size_t> {
        if (auto it = by_id.find(id); it != by_id.end()) return it->second;
        return std::nullopt;
    };
    auto on_current = [&](const std::optional<std::string>& floor_id) {
        return floor_id ? *floor_id == in.current_floor : in.first_floor_shown;
    };
    auto shown_measurement_point = [&](const model::MeasurementPoint& p) {
        return shows_bubbles(p, on_current(p.floor_id), in.unmeasured_only);
    };
    // The bubbles of a point before shifts, with the turns and slots found so far (none during the
    // search).
    auto bubble_base = [&](const model::MeasurementPoint& p) {
        return place_bubbles(p, Placing{points, in.scale, in.level, maps.turns, maps.slots}, screen, find);
    };
    const Sizes z(in.scale);
    auto is_origin = [&](const std::optional<std::string>& id) -> std::optional<std::size_t> {
        if (!id) return std::nullopt;
        auto at = find(*id);
        if (at && points[*at].kind == model::PointKind::Origin) return at;
        return std::nullopt;
    };

    // Turn and slot search.
    std::vector<Segment> foreign;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const model::MeasurementPoint& p = points[i];
        if (!shown_measurement_point(p)) continue;
        const ImVec2 ps = screen(p.x, p.y);
        for (const model::Measurement& m : p.measurements)
            if (auto o = is_origin(m.origin_id)) foreign.push_back({ps, screen(points[*o].x, points[*o].y), i, *o});
    }
    // One grid per origin: a line never crosses the lines that end at its own origin (the ends
    // meet), so those are not looked at.
    ImRect area{};
    if (!foreign.empty()) area = ImRect{foreign[0].a, foreign[0].a};
    for (const Segment& s : foreign) area.Add(s.a), area.Add(s.b);
    std::map<std::size_t, BandGrid> grids;
    for (std::size_t id = 0; id < foreign.size(); ++id)
        grids.try_emplace(foreign[id].origin, area, 32.0f).first->second.add(foreign[id].a, foreign[id].b, id);
    std::unordered_map<std::string, float> turns;
    std::unordered_map<std::string, std::vector<std::size_t>> slots;
    const std::array<float, 8> candidates{0, 1, -1, 2, -2, 3, -3, 4};
    std::vector<std::size_t> found;
    std::vector<std::vector<std::size_t>> near;  // per own target: the foreign segments that can cross it
    std::vector<std::size_t> sure;               // per own target: the foreign segments that cross it always
    std::vector<int> crossing_memo;              // per (turn, offset, target): crossings with foreign segments
    for (std::size_t i = 0; i < points.size(); ++i) {
        const model::MeasurementPoint& p = points[i];
        if (p.kind != model::PointKind::Measurement || !on_current(p.floor_id) || p.measurements.size() < 2) continue;
        if (in.unmeasured_only && !p.values_at(std::nullopt).empty()) continue;
        const ImVec2 ps = screen(p.x, p.y);
        const BubbleSet base = bubble_base(p);
        std::vector<ImVec2> offsets, targets;
        std::vector<std::size_t> target_origin;
        for (const Bubble& b : base.bubbles)
            if (auto o = is_origin(b.origin_id)) {
                offsets.push_back(sub(b.pos, ps));
                targets.push_back(screen(points[*o].x, points[*o].y));
                target_origin.push_back(*o);
            }
        const std::size_t m = offsets.size();
        if (m == 0) continue;
        // Every own segment to target j starts on the ring around the point, so it lies in the
        // band of the ring's radius around the line from the point to the target: only foreign
        // segments that reach that band can cross it.
        // Of those, the ones that cross every own segment to the target wherever it starts on the
        // ring are counted once (`sure`); only the rest are tried for each turn and ordering.
        const float ring = length(offsets[0]);
        float rho = 0;
        for (const ImVec2& o : offsets) rho = std::max(rho, length(o));
        near.resize(m);
        sure.assign(m, 0);
        for (std::size_t j = 0; j < m; ++j) {
            near[j].clear();
            for (auto& [origin, grid] : grids) {
                if (origin == target_origin[j]) continue;
                grid.near(ps, targets[j], ring, found);
                for (std::size_t id : found)
                    if (foreign[id].owner != i && segments_apart(ps, targets[j], foreign[id].a, foreign[id].b) <= ring + 1) {
                        const int fan = crosses_fan(ps, rho, targets[j], foreign[id].a, foreign[id].b);
                        if (fan < 0) near[j].push_back(id);
                        else sure[j] += static_cast<std::size_t>(fan);
                    }
            }
        }
        // Turn number (0 … 7, the candidates' order), offset, target.
        crossing_memo.assign(8 * m * m, -1);
        std::vector<ImVec2> starts(m);
        auto cost = [&](std::size_t turn, const std::vector<std::size_t>& order) {
            const float t = candidates[turn] * kPi / 4;
            Cost c;
            for (std::size_t j = 0; j < m; ++j) {
                starts[j] = add(ps, rotate(offsets[order[j]], t));
                c.length += dist(starts[j], targets[j]);
            }
            for (std::size_t j = 0; j < m; ++j) {
                for (std::size_t l = j + 1; l < m; ++l)
                    c.crossings += segments_cross(starts[j], targets[j], starts[l], targets[l]);
                int& memo = crossing_memo[(turn * m + order[j]) * m + j];
                if (memo < 0) {
                    memo = 0;
                    for (std::size_t id : near[j]) memo += segments_cross(starts[j], targets[j], foreign[id].a, foreign[id].b);
                }
                c.crossings += static_cast<std::size_t>(memo) + sure[j];
            }
            return c;
        };
        std::vector<std::size_t> identity(m);
        for (std::size_t j = 0; j < m; ++j) identity[j] = j;
        Cost best = cost(0, identity);
        if (best.crossings == 0) continue;
        std::vector<std::vector<std::size_t>> orders;
        if (m == p.measurements.size() && m < 6) {
            std::vector<std::size_t> rest = identity, prefix;
            permutations::go(rest, prefix, orders);
        } else {
            orders.push_back(identity);
        }
        float best_turn = 0;
        const std::vector<std::size_t>* best_order = &orders.front();
        for (std::size_t turn = 0; turn < candidates.size(); ++turn) {
            for (const auto& order : orders) {
                const Cost now = cost(turn, order);
                if (now.crossings < best.crossings || (now.crossings == best.crossings && now.length < best.length - 1)) {
                    best = now;
                    best_turn = candidates[turn] * kPi / 4;
                    best_order = &order;
                }
            }
        }
        if (best_turn != 0) turns[p.id] = best_turn;
        if (*best_order != identity) slots[p.id] = *best_order;
    }
    maps.turns = std::move(turns);
    maps.slots = std::move(slots);

    // Separation.
    const float r_out = z.r + 2.5f * z.c + 2, gap = 2 * r_out + 2 * z.c, tether = 3 * gap, clearance = r_out + 2 * z.c;
    struct Owned {
        std::size_t point;    // index into `shown`
        std::size_t in_point;  // bubble number of its point
    };
    std::vector<std::size_t> shown;
    std::vector<ImVec2> shown_pos, b, start;
    std::vector<Owned> owners;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const model::MeasurementPoint& p = points[i];
        if (!shown_measurement_point(p)) continue;
        const BubbleSet set = bubble_base(p);
        for (std::size_t j = 0; j < set.bubbles.size(); ++j) {
            owners.push_back({shown.size(), j});
            b.push_back(set.bubbles[j].pos);
        }
        shown.push_back(i);
        shown_pos.push_back(screen(p.x, p.y));
    }
    start = b;
    const std::size_t nb = b.size();
    if (nb == 0) return maps;

    // Neighbours through a grid of cells as wide as the farthest reach that counts.
    const float reach = std::max(2 * tether + gap, clearance + tether);
    ImRect box{b[0], b[0]};
    for (const ImVec2& v : b) box.Add(v);
    for (const ImVec2& v : shown_pos) box.Add(v);
    const float cell = std::max(reach, 1.0f);
    const auto cols = static_cast<std::size_t>(std::min(4096.0f, std::floor(box.GetWidth() / cell) + 1));
    const auto rows = static_cast<std::size_t>(std::min(4096.0f, std::floor(box.GetHeight() / cell) + 1));
    auto cell_of = [&](ImVec2 v) {
        const auto cx = std::min(cols - 1, static_cast<std::size_t>(std::max(0.0f, (v.x - box.Min.x) / cell)));
        const auto cy = std::min(rows - 1, static_cast<std::size_t>(std::max(0.0f, (v.y - box.Min.y) / cell)));
        return std::pair{cx, cy};
    };
    std::vector<std::vector<std::size_t>> bubble_cells(cols * rows), point_cells(cols * rows);
    for (std::size_t i = 0; i < nb; ++i) {
        auto [cx, cy] = cell_of(b[i]);
        bubble_cells[cy * cols + cx].push_back(i);
    }
    for (std::size_t i = 0; i < shown_pos.size(); ++i) {
        auto [cx, cy] = cell_of(shown_pos[i]);
        point_cells[cy * cols + cx].push_back(i);
    }
    // The ids in the nine cells around v, ascending.
    OrderedIds marks;
    marks.allow(std::max(nb, shown_pos.size()));
    auto around = [&](ImVec2 v, const std::vector<std::vector<std::size_t>>& cells, std::vector<std::size_t>& out) {
        out.clear();
        auto [cx, cy] = cell_of(v);
        for (std::size_t y = cy > 0 ? cy - 1 : 0; y <= std::min(rows - 1, cy + 1); ++y)
            for (std::size_t x = cx > 0 ? cx - 1 : 0; x <= std::min(cols - 1, cx + 1); ++x)
                for (std::size_t id : cells[y * cols + x]) marks.add(id);
        marks.take(out);
    };
    struct Pair {
        std::uint32_t i, j;
        float need;
    };
    struct Keep {
        std::uint32_t i, q;  // bubble, shown point
    };
    std::vector<Pair> pairs;
    std::vector<Keep> obstacles;
    for (std::size_t i = 0; i < nb; ++i) {
        around(b[i], bubble_cells, found);
        for (std::size_t j : found) {
            if (j <= i) continue;
            const float d = dist(b[i], b[j]);
            if (d >= 2 * tether + gap) continue;
            pairs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                             owners[i].point == owners[j].point ? std::min(gap, d) : gap});
        }
        around(b[i], point_cells, found);
        for (std::size_t q : found)
            if (q != owners[i].point) {
                const float d = dist(b[i], shown_pos[q]);
                if (d < clearance + tether) obstacles.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(q)});
            }
    }
    const float clearance_squared = clearance * clearance * 1.0001f;
    for (int round = 0; round < 60; ++round) {
        bool moved = false;
        for (const Pair& pr : pairs) {
            const ImVec2 v = sub(b[pr.j], b[pr.i]);
            // Clearly farther apart than needed: no root taken (the margin is far above rounding).
            if (v.x * v.x + v.y * v.y > pr.need * pr.need * 1.0001f) continue;
            const float d = length(v);
            if (!(pr.need > d + 0.05f)) continue;
            const float ij = 13.0f * static_cast<float>(pr.j) + 7.0f * static_cast<float>(pr.i);
            const ImVec2 u = d > 0.001f ? mul(v, 1 / d) : ImVec2{std::cos(ij), std::sin(ij)};
            const ImVec2 push = mul(u, (pr.need - d) / 2);
            b[pr.i] = sub(b[pr.i], push);
            b[pr.j] = add(b[pr.j], push);
            moved = true;
        }
        for (const Keep& o : obstacles) {
            const ImVec2 v = sub(b[o.i], shown_pos[o.q]);
            if (v.x * v.x + v.y * v.y > clearance_squared) continue;
            const float d = length(v);
            if (!(clearance > d + 0.05f)) continue;
            const float fi = static_cast<float>(o.i);
            const ImVec2 u = d > 0.001f ? mul(v, 1 / d) : ImVec2{std::cos(fi), std::sin(fi)};
            b[o.i] = add(shown_pos[o.q], mul(u, clearance));
            moved = true;
        }
        for (std::size_t i = 0; i < nb; ++i) {
            const ImVec2 v = sub(b[i], start[i]);
            const float d = length(v);
            if (d > tether) b[i] = add(start[i], mul(v, tether / d));
        }
        if (!moved) break;
    }
    std::unordered_map<std::string, std::vector<ImVec2>> shifts;
    std::size_t at = 0;
    while (at < nb) {
        const std::size_t owner = owners[at].point;
        std::vector<ImVec2> list;
        bool any = false;
        for (; at < nb && owners[at].point == owner; ++at) {
            list.push_back(sub(b[at], start[at]));
            any = any || length(list.back()) > 0.1f;
        }
        if (any) shifts[points[shown[owner]].id] = std::move(list);
    }
    maps.shifts = std::move(shifts);
    return maps;
}

BubbleKey FloorPlanEditor::bubble_key_now(ImVec2 cmin, float canvas_width) const {
    razad_shared::hash::Fnv1a h;
    auto add_bytes = [&](const auto& v) { h.add(std::string_view(reinterpret_cast<const char*>(&v), sizeof v)); };
    add_bytes(revision);
    h.add(current_floor).add(std::string_view("\0", 1));
    const std::uint8_t level = shown_level ? static_cast<std::uint8_t>(*shown_level) : 255;
    add_bytes(level);
    add_bytes(unmeasured_only);
    add_bytes(show_points);
    add_bytes(std::bit_cast<std::uint32_t>(point_scale()));
    return BubbleKey{h.value(), cmin, canvas_width, pan, zoom};
}

BubbleInput FloorPlanEditor::bubble_input() const {
    return BubbleInput{points,     current_floor, default_floor_id() == current_floor, unmeasured_only, shown_level, pan,
                       plan_size, zoom,          point_scale()};
}

void FloorPlanEditor::store_bubbles(const BubbleKey& key, BubbleMaps maps) {
    bubble_key = key;
    bubble_floor_ = current_floor;
    ++layout_generation_;
    bubble_turns = std::move(maps.turns);
    bubble_slots = std::move(maps.slots);
    bubble_shifts = std::move(maps.shifts);
}

void FloorPlanEditor::refresh_bubbles(ImVec2 cmin, float canvas_width) {
    const BubbleKey key = bubble_key_now(cmin, canvas_width);
    if (bubble_key && bubble_key->same_layout(key)) {
        bubble_key = key;
        return;
    }
    store_bubbles(key, show_points ? lay_out_bubbles(bubble_input()) : BubbleMaps{});
}

struct BubbleJob {
    BubbleKey key;  // what the layout is worked out for
    razad_platform::Receiver<BubbleMaps> rx;
};

bool FloorPlanEditor::bubbles_at_once() const {
    if (!bubble_key || bubble_floor_ != current_floor || !show_points) return true;
    std::size_t count = 0;
    for (const model::MeasurementPoint& p : points)
        if (shown_measurement_point(p) && (count += std::max<std::size_t>(p.measurements.size(), 1)) >= kQuickBubbles)
            return false;
    return true;
}

void FloorPlanEditor::take_bubble_job(bool wait) {
    if (!bubble_job_) return;
    std::optional<BubbleMaps> maps = wait ? bubble_job_->rx.recv() : bubble_job_->rx.try_recv();
    if (!maps && !bubble_job_->rx.disconnected()) return;
    const BubbleKey key = bubble_job_->key;
    bubble_job_.reset();
    // A layout for a key that no longer holds is of no use. A job that ended without one (it
    // failed) leaves the bubbles unshifted, so that it is not started again and again.
    if (!bubble_canvas_) return;
    const BubbleKey now = bubble_key_now(bubble_canvas_->first, bubble_canvas_->second);
    if (key.same_layout(now)) store_bubbles(now, maps ? std::move(*maps) : BubbleMaps{});
}

void FloorPlanEditor::refresh_bubbles_async(ImVec2 cmin, float canvas_width) {
    bubble_canvas_ = std::pair{cmin, canvas_width};
    take_bubble_job(false);
    const BubbleKey key = bubble_key_now(cmin, canvas_width);
    if (bubble_key && bubble_key->same_layout(key)) {
        bubble_key = key;
        return;
    }
    if (bubbles_at_once()) {
        refresh_bubbles(cmin, canvas_width);
        return;
    }
    // One job at a time: a key that changed while one runs gets its job when that one ended.
    if (bubble_job_) return;
    auto [tx, rx] = razad_platform::channel<BubbleMaps>();
    try {
        auto running = std::make_unique<razad_platform::RunningJob>();
        std::thread([input = bubble_input(), tx = std::move(tx), wake = wake, running = std::move(running)]() mutable {
            // The frames drawn meanwhile come first.
            razad_platform::give_way();
            {
                // Everything the job holds goes before the thread stops counting.
                const BubbleInput in = std::move(input);
                const razad_platform::Sender<BubbleMaps> out = std::move(tx);
                const std::function<void()> woken = std::move(wake);
                try {
                    if (out.send(lay_out_bubbles(in)) && woken) woken();
                } catch (...) {
                    // Nothing is sent: the editor sees the job end without a layout.
                }
            }
            running.reset();
        }).detach();
        bubble_job_ = std::make_shared<BubbleJob>(BubbleJob{key, std::move(rx)});
    } catch (...) {
        // No thread: the layout is worked out at once.
        refresh_bubbles(cmin, canvas_width);
    }
}

bool FloorPlanEditor::bubbles_pending() const {
    if (bubble_job_) return true;
    if (!bubble_canvas_) return false;
    return !bubble_key || !bubble_key->same_layout(bubble_key_now(bubble_canvas_->first, bubble_canvas_->second));
}

void FloorPlanEditor::settle_bubbles() {
    while (bubbles_pending()) {
        take_bubble_job(true);
        if (bubble_canvas_) refresh_bubbles_async(bubble_canvas_->first, bubble_canvas_->second);
    }
}

}  // namespace razad_planer
