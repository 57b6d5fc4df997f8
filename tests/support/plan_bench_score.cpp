// Scoring what a recogniser found on a drawing of the benchmark set against the layout's truth.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "shared/model_plan.h"
#include "shared/walltype.h"
#include "support/plan_bench.h"
#include "support/plan_bench_geometry.h"

namespace razad_test::plan_bench {

namespace {

// Measures how well found walls, doors and windows agree with the true layout, in lengths for
// walls and in counts for openings. `score` turns the found lines into metres, then `along_band`
// cuts one line to the part lying near another, and `merged`, `minus` and `measure` turn such
// parts into lengths that count no stretch twice. Precision runs along the found walls, recall
// along the true ones, and both are also split up by look, cause or what lies beneath.
// `operator+=` sums the results of several drawings before a ratio is taken.
constexpr double kEps = 1e-6;

// --- Scoring geometry ---

// Folded angle between two directions, in degrees.
double angle_between(const Dir& a, const Dir& b) {
    // The absolute value makes a line and its reverse the same direction, so the result lies
    // between 0 and 90 degrees. The clamp keeps a product that rounding lifted just above 1 from
    // turning `acos` into NaN.
    const double c = std::clamp(std::abs(a.ux * b.ux + a.uy * b.uy), 0.0, 1.0);
    return std::acos(c) * 180 / std::numbers::pi;
}

using Interval = std::pair<double, double>;

// The parameters u in [0, len_f] of segment f where f lies within `across` of the line of t and
// between `lo` and `hi` along it.
std::optional<Interval> along_band(const Seg& f, const Seg& t, double across, double lo, double hi) {
    // The result is measured along f, not along t, so swapping the two arguments answers a
    // different question: precision passes the found line first, recall the true one.
    const Dir df = dir_of(f), dt = dir_of(t);
    // Along and across coordinates of f(u) = f.a + u·df relative to t.
    const double ax = f.x1 - t.x1, ay = f.y1 - t.y1;
    const double a0 = ax * dt.ux + ay * dt.uy, a1 = df.ux * dt.ux + df.uy * dt.uy;
    // The signed distance from t's line, linear in u like the coordinate along it. Both conditions
    // thus become intervals of u, and the answer is where they overlap.
    const double c0 = -ax * dt.uy + ay * dt.ux, c1 = -df.ux * dt.uy + df.uy * dt.ux;
    double u0 = 0, u1 = df.len;
    auto limit = [&](double k0, double k1, double lower, double upper) {
        // lower <= k0 + k1 u <= upper
        if (std::abs(k1) < 1e-12) {
            // With no slope the coordinate is constant, and dividing by `k1` would blow up. A
            // constant outside the limits empties the range, and it stays empty, because a later
            // `limit` can only raise `u0` and lower `u1`.
            if (k0 < lower || k0 > upper) u1 = u0 - 1;
            return;
        }
        double p = (lower - k0) / k1, q = (upper - k0) / k1;
        // A negative slope, as when f runs against t, yields the two bounds in reverse order.
        if (p > q) std::swap(p, q);
        u0 = std::max(u0, p);
        u1 = std::min(u1, q);
    };
    limit(a0, a1, lo, hi);
    limit(c0, c1, -across, across);
    // Lines that merely touch the band at a point count as not lying in it.
    if (u1 - u0 <= 1e-9) return std::nullopt;
    return Interval{u0, u1};
}

std::vector<Interval> merged(std::vector<Interval> v) {
    std::sort(v.begin(), v.end());
    std::vector<Interval> out;
    for (const Interval& i : v) {
        // Sorting by start means an interval can overlap just the last one kept, so one pass is
        // enough. Touching intervals join as well: [0, 2], [1, 3] and [3, 4] become [0, 4].
        if (!out.empty() && i.first <= out.back().second) out.back().second = std::max(out.back().second, i.second);
        else out.push_back(i);
    }
    return out;
}
double measure(const std::vector<Interval>& v) {
    double s = 0;
    for (const Interval& i : v) s += i.second - i.first;
    return s;
}
// a minus b, both merged.
std::vector<Interval> minus(const std::vector<Interval>& a, const std::vector<Interval>& b) {
    std::vector<Interval> out;
    for (Interval i : a) {
        // Works because b is sorted and free of overlaps: the start of i moves forward past each
        // cut. [0, 5] minus [1, 2] and [3, 6] first gives [0, 1], then [2, 3], and the start then
        // lies at 6, beyond the end, so nothing is left over.
        for (const Interval& c : b) {
            if (c.second <= i.first || c.first >= i.second) continue;
            if (c.first > i.first) out.emplace_back(i.first, c.first);
            i.first = c.second;
            if (i.first >= i.second) break;
        }
        if (i.second > i.first) out.push_back(i);
    }
    return out;
}

double tolerance(double thickness) { return std::max(thickness / 2 + 0.10, 0.15); }

// The inverse of `to_plan`, so neither scale may be zero. The axes have scales of their own, so
// angles and lengths must be taken after the conversion, not in plan coordinates.
Seg to_metres(const Seg& s, const Placing& p) {
    return {(s.x1 - p.ox) / p.sx, (s.y1 - p.oy) / p.sy, (s.x2 - p.ox) / p.sx, (s.y2 - p.oy) / p.sy};
}
Seg to_plan(const Seg& s, const Placing& p) {
    return {s.x1 * p.sx + p.ox, s.y1 * p.sy + p.oy, s.x2 * p.sx + p.ox, s.y2 * p.sy + p.oy};
}

// Whether an opening entry of the given kind matches the true opening.
bool matches(const Seg& found, const TrueOpening& o) {
    // The limit is 10 degrees here, wider than the 5 degrees used for walls.
    if (angle_between(dir_of(found), dir_of(o.line)) > 10) return false;
    const double d = tolerance(o.thickness);
    const auto on = along_band(found, o.line, d, 0, o.line.length());
    if (!on) return false;
    // A quarter of the opening is enough: a door of 0.9 m needs 0.225 m of the entry inside it.
    // The entry's own length has no upper limit here.
    return on->second - on->first >= 0.25 * o.line.length();
}

// The kind of a true wall for the recall by kind: outer (36 cm and more apart) or inner (those
// ending on a thick outer wall apart), with the drawing's look.
std::string wall_class(const TrueWall& w, const Placing& p) {
    // The small allowance keeps a thickness of 0.36 that is stored slightly lower in the thick
    // class. Each wall gets exactly one class, so the lengths by class add up to the whole truth.
    if (w.outer) return std::string(w.thickness >= 0.36 - kEps ? "aussen ≥36 cm " : "aussen <36 cm ") + p.outer_look;
    const std::string look = p.grey_partitions && w.partition() ? "hellgrau ohne Umriss" : p.inner_look;
    return "innen " + look + (w.tee_on_thick ? " T-Stoss an dicker Wand" : "");
}


// Whether an axis line crosses the wall or runs along it.
bool on_axis(const TrueWall& w, const Seg& axis) {
    // Lines are taken to run along x or y: whatever is not horizontal is treated as vertical, with
    // its place read from the first point's x.
    const bool w_horizontal = std::abs(w.line.y1 - w.line.y2) < kEps, a_horizontal = std::abs(axis.y1 - axis.y2) < kEps;
    const double w_lo = w_horizontal ? std::min(w.line.x1, w.line.x2) : std::min(w.line.y1, w.line.y2);
    const double w_hi = w_horizontal ? std::max(w.line.x1, w.line.x2) : std::max(w.line.y1, w.line.y2);
    const double a_lo = a_horizontal ? std::min(axis.x1, axis.x2) : std::min(axis.y1, axis.y2);
    const double a_hi = a_horizontal ? std::max(axis.x1, axis.x2) : std::max(axis.y1, axis.y2);
    const double w_c = w_horizontal ? w.line.y1 : w.line.x1, a_c = a_horizontal ? axis.y1 : axis.x1;
    // Parallel case: the axis must lie within the wall's thickness and overlap it lengthwise. An
    // axis at y = 3.04 counts for a 0.1 m wall at y = 3, one at 3.06 does not.
    if (w_horizontal == a_horizontal) return std::abs(w_c - a_c) <= w.thickness / 2 + kEps && a_lo < w_hi && w_lo < a_hi;
    // Crossing case: an axis through the very end of the wall does not count, just one strictly
    // between its ends.
    return a_c > w_lo + kEps && a_c < w_hi - kEps && w_c > a_lo && w_c < a_hi;
}

// Whether a door or window ends where the wall piece ends, in its line.
bool beside_opening(const Layout& layout, const TrueWall& w) {
    auto same_point = [](double x1, double y1, double x2, double y2) { return std::abs(x1 - x2) < kEps && std::abs(y1 - y2) < kEps; };
    // Compares both ends of the wall with both ends of each opening to a millionth of a metre, so
    // the layout has to give a wall piece and its opening the same coordinates where they meet.
    return std::any_of(layout.openings.begin(), layout.openings.end(), [&](const TrueOpening& o) {
        for (const auto& [x, y] : {std::pair{w.line.x1, w.line.y1}, std::pair{w.line.x2, w.line.y2}})
            if (same_point(x, y, o.line.x1, o.line.y1) || same_point(x, y, o.line.x2, o.line.y2)) return true;
        return false;
    });
}

// Whether a tiled floor lies on each side of the wall, along it.
bool between_tiled_floors(const Layout& layout, const TrueWall& w) {
    const bool horizontal = std::abs(w.line.y1 - w.line.y2) < kEps;
    const double c = horizontal ? w.line.y1 : w.line.x1;
    const double lo = horizontal ? std::min(w.line.x1, w.line.x2) : std::min(w.line.y1, w.line.y2);
    const double hi = horizontal ? std::max(w.line.x1, w.line.x2) : std::max(w.line.y1, w.line.y2);
    auto tiled_at = [&](int side) {
        return std::any_of(layout.rooms.begin(), layout.rooms.end(), [&](const Room& r) {
            // The room edge facing the wall: for the side of smaller coordinates it is the room's
            // far edge, for the other side its near one. With a 0.1 m wall at y = 3, the rooms
            // must end at 2.95 and begin at 3.05.
            const double near = horizontal ? (side < 0 ? r.y1 : r.y0) : (side < 0 ? r.x1 : r.x0);
            const double r_lo = horizontal ? r.x0 : r.y0, r_hi = horizontal ? r.x1 : r.y1;
            // The room must share more than 1 cm with the wall lengthwise, so one that merely
            // meets it at a corner is left out. The tiled floor need not reach along the whole
            // wall.
            return r.tiled && std::abs(near - (c + side * w.thickness / 2)) < 1e-4 && std::min(hi, r_hi) - std::max(lo, r_lo) > 0.01;
        });
    };
    return tiled_at(-1) && tiled_at(1);
}

// The parts of a found line along true walls of its direction, and in true openings.
std::vector<Interval> along_walls(const Seg& f, const Layout& layout) {
    const Dir df = dir_of(f);
    std::vector<Interval> along;
    for (const TrueWall& t : layout.walls) {
        if (angle_between(df, dir_of(t.line)) > 5) continue;
        const double d = tolerance(t.thickness);
        // The true wall is lengthened by the tolerance at both ends, so a found line that runs on
        // through a corner to the neighbour's outer face is not held to be wrong there.
        if (auto i = along_band(f, t.line, d, -d, t.line.length() + d)) along.push_back(*i);
    }
    return merged(along);
}
std::vector<Interval> in_openings(const Seg& f, const Layout& layout) {
    const Dir df = dir_of(f);
    std::vector<Interval> gaps;
    for (const TrueOpening& o : layout.openings) {
        if (angle_between(df, dir_of(o.line)) > 5) continue;
        // The opening is shortened by 2 cm at each end, so a found wall reaching that little into
        // it loses nothing.
        if (auto i = along_band(f, o.line, tolerance(o.thickness), 0.02, o.line.length() - 0.02)) gaps.push_back(*i);
    }
    return merged(gaps);
}

// The length of found walls found twice (see `Score::doubled`).
double found_twice(const std::vector<Found>& found) {
    std::vector<const Found*> walls;
    for (const Found& f : found)
        if (f.kind == Found::Kind::Wall && f.line.length() > 1e-9) walls.push_back(&f);
    // Thickest first, then longest. Each wall is compared just with those before it, so of two
    // alike one counts as the original and the other as doubled: two equal walls of 4 m give 4 m,
    // not 8.
    std::stable_sort(walls.begin(), walls.end(), [](const Found* a, const Found* b) {
        return a->thickness != b->thickness ? a->thickness > b->thickness : a->line.length() > b->line.length();
    });
    double twice = 0;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        const Found& f = *walls[i];
        const Dir df = dir_of(f.line);
        std::vector<Interval> parts;
        bool in_crossing = false;
        for (std::size_t j = 0; j < i && !in_crossing; ++j) {
            const auto part = along_band(f.line, walls[j]->line, walls[j]->thickness / 2 + 1e-9, 0, walls[j]->line.length());
            if (!part) continue;
            // Parallel walls add the part lying inside the thicker one's band. A wall at an angle
            // counts only if it lies in the other's band over its full length, since ordinary
            // crossings and T-joints overlap too.
            if (angle_between(df, dir_of(walls[j]->line)) <= 5) parts.push_back(*part);
            else in_crossing = part->second - part->first >= df.len - 1e-9;
        }
        // Merging first keeps a stretch that lies in several earlier walls from being counted more
        // than once.
        twice += in_crossing ? df.len : measure(merged(parts));
    }
    return twice;
}

// The length of found walls outside the buildings (see `Score::outside`): the house from its
// outer top left corner to its width and depth, the second building around its walls' bands.
double outside_buildings(const std::vector<Found>& found, const Layout& layout) {
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> buildings{{0, 0, layout.width, layout.depth}};
    for (const TrueWall& w : layout.walls) {
        if (!w.annex) continue;
        const Box b{std::min(w.line.x1, w.line.x2) - w.thickness / 2, std::min(w.line.y1, w.line.y2) - w.thickness / 2,
                    std::max(w.line.x1, w.line.x2) + w.thickness / 2, std::max(w.line.y1, w.line.y2) + w.thickness / 2};
        // The first annex wall opens the second box and later ones widen it. The push must come
        // before the reference on the next line is taken, as growing the vector can move its
        // elements.
        if (buildings.size() == 1) buildings.push_back(b);
        Box& a = buildings.back();
        a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    }
    const double margin = 0.10;
    double out = 0;
    for (const Found& f : found) {
        if (f.kind != Found::Kind::Wall) continue;
        std::vector<Interval> in;
        for (const Box& b : buildings) {
            // The box grown by the margin as the band around its horizontal middle line.
            const double y = (b.y0 + b.y1) / 2, x0 = b.x0 - margin, x1 = b.x1 + margin;
            // A house 10 m wide and 8 m deep becomes a line at y = 4 from x = -0.1 to 10.1 with
            // 4.1 m to each side, so `along_band` can also clip slanted walls against it.
            if (auto part = along_band(f.line, {x0, y, x1, y}, (b.y1 - b.y0) / 2 + margin, 0, x1 - x0)) in.push_back(*part);
        }
        // The boxes may overlap, hence the merge: a part inside both buildings must not be
        // subtracted twice.
        out += f.line.length() - measure(merged(in));
    }
    return out;
}

}  // namespace

Found found_of(const razad_shared::model::Wall& wall) {
    Found f;
    f.line = {wall.x1, wall.y1, wall.x2, wall.y2};
    static const std::vector<razad_shared::walltype::WallType> types = razad_shared::walltype::builtin_wall_types();
    // Starts as the type's id, which stays as the label if no built-in type has it. A known id is
    // replaced by the type's name below.
    f.type = wall.wall_type.value_or("");
    f.thickness = razad_shared::walltype::thickness_of(wall, types);
    for (const auto& t : types)
        if (wall.wall_type && t.id == *wall.wall_type) {
            f.type = t.name;
            if (t.opening == razad_shared::walltype::Opening::Door) f.kind = Found::Kind::Door;
            if (t.opening == razad_shared::walltype::Opening::Window) f.kind = Found::Kind::Window;
        }
    if (f.type.empty()) f.type = "ohne Typ";
    return f;
}

std::vector<Found> truth_as_found(const Layout& layout, const Placing& placing) {
    std::vector<Found> out;
    // The lines go into plan coordinates because `score` converts them back. Thicknesses remain in
    // metres on both ways, as `score` does not scale them either.
    for (const TrueWall& w : layout.walls) out.push_back({to_plan(w.line, placing), Found::Kind::Wall, "Wand", w.thickness});
    for (const TrueOpening& o : layout.openings)
        out.push_back({to_plan(o.line, placing), o.window ? Found::Kind::Window : Found::Kind::Door, o.window ? "Fenster" : "Tür", o.thickness});
    return out;
}

// Nothing found gives 0 rather than a division by zero. After summing, long drawings weigh more:
// 10 m of 10 and 0 m of 30 give 0.25, not the mean of 0.5.
double Score::precision() const { return found > 0 ? correct / found : 0; }
double Score::recall() const { return truth > 0 ? covered / truth : 0; }

// A quantity added to `Score` has to be added here too, or totals over several drawings will lack
// it. Keys missing on the left side start at zero.
Score& Score::operator+=(const Score& o) {
    found += o.found, correct += o.correct, truth += o.truth, covered += o.covered;
    doors += o.doors, doors_found += o.doors_found, door_entries += o.door_entries, wrong_doors += o.wrong_doors;
    windows += o.windows, windows_found += o.windows_found, window_entries += o.window_entries, wrong_windows += o.wrong_windows;
    for (const auto& [k, v] : o.wrong_on) wrong_on[k] += v;
    for (const auto& [k, v] : o.wrong_type) wrong_type[k] += v;
    for (const auto& [k, v] : o.truth_by) truth_by[k] += v;
    for (const auto& [k, v] : o.covered_by) covered_by[k] += v;
    for (const auto& [k, v] : o.truth_cause) truth_cause[k] += v;
    for (const auto& [k, v] : o.covered_cause) covered_cause[k] += v;
    for (const auto& [k, v] : o.wrong_entries) wrong_entries[k] += v;
    for (const auto& [k, v] : o.entered_as) entered_as[k] += v;
    doubled += o.doubled, outside += o.outside;
    return *this;
}

// Causes overlap: one wall can carry several or none, so lengths by cause do not add up to the
// whole truth, unlike those by class.
std::vector<std::string> causes_of(const Layout& layout, const TrueWall& w, const Placing& placing) {
    std::vector<std::string> out;
    const double len = w.line.length();
    // A wall of the second building gets this in place of the long or short outer cause. Short
    // means under four thicknesses: at 0.36 m the limit is 1.44 m.
    if (w.annex) out.emplace_back("Zweitbau");
    else if (w.outer) out.emplace_back(len < 4 * w.thickness ? "aussen kurz < 4 Dicken" : "aussen lang");
    if (len < 0.6 && beside_opening(layout, w)) out.emplace_back("kurz an Öffnung < 0.6 m");
    if (!w.outer && len < 2) out.emplace_back("innen kurz < 2 m");
    if (w.railing) out.emplace_back("Geländer");
    if (w.open_end) out.emplace_back("endet frei im Raum");
    if (w.compartment) out.emplace_back("Abteile");
    if (placing.thin_pen && w.partition()) out.emplace_back("Trennwand Stift 0.25");
    if (placing.grey_partitions && w.partition() && !w.railing) out.emplace_back("Trennwand hellgrau");
    if (std::any_of(placing.axes.begin(), placing.axes.end(), [&](const Seg& a) { return on_axis(w, a); }))
        out.emplace_back("vom Achsraster gekreuzt");
    if (placing.tiles && between_tiled_floors(layout, w)) out.emplace_back("zwischen Fliesenböden");
    if (w.freestanding) out.emplace_back("Trennwand freistehend");
    return out;
}

Score score(const Layout& layout, const Placing& placing, const std::vector<Found>& found_in_plan) {
    Score s;
    std::vector<Found> found;
    for (const Found& f : found_in_plan) found.push_back({to_metres(f.line, placing), f.kind, f.type, f.thickness});
    // What lies beneath: thin line work of its own and the openings before what covers an area.
    std::vector<Clutter> clutter = layout.clutter;
    // Both lists are looked up with positions in metres, so the placing's clutter has to be in
    // metres as well, not in plan coordinates.
    clutter.insert(clutter.end(), placing.clutter.begin(), placing.clutter.end());
    auto first = [](const Clutter& c) {
        return c.what == "Achsraster" || c.what == "Hilfslinien Achsmass" || c.what == "Tür" || c.what == "Doppeltür" ||
               c.what == "Schiebetür" || c.what == "Fenster";
    };
    // `beneath` names the first box that contains the point, so this order decides which label
    // wins where boxes overlap. The partitions are stable and keep the given order within each
    // group.
    std::stable_partition(clutter.begin(), clutter.end(), first);
    // A floor's tile grid lies under everything drawn on the floor, but for a door's swing: the
    // swing's box covers the floor on both sides of the wall, of which the arc takes little.
    std::stable_partition(clutter.begin(), clutter.end(), [](const Clutter& c) { return c.what != "Fliesenraster"; });
    auto beneath = [&](double x, double y) -> std::string {
        auto in = [&](const Clutter& c) { return x >= c.x0 - 0.05 && x <= c.x1 + 0.05 && y >= c.y0 - 0.05 && y <= c.y1 + 0.05; };
        const auto at = std::find_if(clutter.begin(), clutter.end(), in);
        if (at == clutter.end()) return "sonst";
        // Tile grids were moved to the end, so searching from the swing onwards sees them all.
        if (at->what == "Türbogen" && std::any_of(at, clutter.end(), [&](const Clutter& c) { return c.what == "Fliesenraster" && in(c); }))
            return "Fliesenraster";
        return at->what;
    };

    // Precision: the parts of found walls along true walls, outside every opening.
    for (const Found& f : found) {
        if (f.kind != Found::Kind::Wall) continue;
        const Dir df = dir_of(f.line);
        if (df.len < 1e-9) continue;
        // A found wall drawn straight through a door is wrong there: 5 m across a 0.9 m door loses
        // 0.86 m and keeps 4.14 m, a precision of 0.828.
        const auto correct = minus(along_walls(f.line, layout), in_openings(f.line, layout));
        const double ok = measure(correct);
        s.found += df.len;
        s.correct += ok;
        // A remainder this small is rounding and would only add meaningless entries to the tables.
        if (df.len - ok < 1e-6) continue;
        s.wrong_type[f.type] += df.len - ok;
        // What lies beneath the wrong parts, in steps of 2 cm.
        const double step = 0.02;
        for (double u = step / 2; u < df.len; u += step) {
            const bool good = std::any_of(correct.begin(), correct.end(), [&](const Interval& i) { return u >= i.first && u <= i.second; });
            if (good) continue;
            // Samples sit in the middle of each step, and the last step counts just up to the
            // line's end: for 0.055 m the samples at 0.01, 0.03 and 0.05 stand for 0.02, 0.02 and
            // 0.015 m.
            const double len = std::min(step, df.len - (u - step / 2));
            s.wrong_on[beneath(f.line.x1 + df.ux * u, f.line.y1 + df.uy * u) + " als " + f.type] += len;
        }
    }
    // Precision judges each found wall by itself, so a correct wall entered twice adds to both
    // `found` and `correct`. The repetition shows up in this figure alone.
    s.doubled = found_twice(found);
    s.outside = outside_buildings(found, layout);
    // Recall: the parts of true walls along found walls.
    for (const TrueWall& t : layout.walls) {
        const Dir dt = dir_of(t.line);
        const double d = tolerance(t.thickness);
        std::vector<Interval> covered;
        for (const Found& f : found) {
            if (f.kind != Found::Kind::Wall || angle_between(dir_of(f.line), dt) > 5) continue;
            // Limited across but not along, since the found line's ends are applied below. The
            // tolerance is the true wall's, whatever thickness was found.
            if (auto i = along_band(t.line, f.line, d, -1e9, 1e9)) {
                // Only where the found piece reaches: project its ends onto the true wall.
                const double a = (f.line.x1 - t.line.x1) * dt.ux + (f.line.y1 - t.line.y1) * dt.uy;
                const double b = (f.line.x2 - t.line.x1) * dt.ux + (f.line.y2 - t.line.y1) * dt.uy;
                // The found line may run either way, hence the min and max: one from 5 to 1 along
                // a true wall of 4 m covers 1 to 4, thus 3 m. Unlike in the precision, the ends
                // get no extra tolerance.
                const double lo = std::max(i->first, std::min(a, b)), hi = std::min(i->second, std::max(a, b));
                if (hi > lo) covered.emplace_back(lo, hi);
            }
        }
        // Several found pieces over the same stretch count once, so the covered length cannot
        // exceed the wall's.
        const double c = measure(merged(covered));
        s.truth += dt.len;
        s.covered += c;
        s.truth_by[wall_class(t, placing)] += dt.len;
        s.covered_by[wall_class(t, placing)] += c;
        for (const std::string& cause : causes_of(layout, t, placing)) {
            s.truth_cause[cause] += dt.len;
            s.covered_cause[cause] += c;
        }
    }
    // Doors and windows.
    for (const bool window : {false, true}) {
        const Found::Kind kind = window ? Found::Kind::Window : Found::Kind::Door;
        int total = 0, hit = 0, entries = 0, wrong = 0;
        for (const TrueOpening& o : layout.openings) {
            if (o.window != window) continue;
            ++total;
            // Counts openings, not entries: two door entries on the same door give one hit, two
            // entries and none wrong. Found and wrong entries therefore need not add up to all
            // entries.
            if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.kind == kind && matches(f.line, o); })) ++hit;
        }
        for (const Found& f : found) {
            if (f.kind != kind) continue;
            ++entries;
            // Where the entry lies: along a true wall outside the openings, or where neither a
            // wall nor an opening is.
            const double len = f.line.length();
            if (len > 1e-9) {
                // An entry can lie partly on wall, partly in an opening and partly on open floor.
                // These lengths are recorded for correct entries too, apart from the right or
                // wrong verdict below.
                const auto walls = along_walls(f.line, layout), gaps = in_openings(f.line, layout);
                s.entered_as[window ? "Wand als Fenster" : "Wand als Tür"] += measure(minus(walls, gaps));
                std::vector<Interval> either = walls;
                either.insert(either.end(), gaps.begin(), gaps.end());
                // Wall and opening bands overlap at the jambs, so they are merged before being
                // subtracted. The lower bound of 0 catches rounding.
                s.entered_as[window ? "Fenster über freiem Boden" : "Tür über freiem Boden"] += std::max(0.0, len - measure(merged(either)));
            }
            // The kind has to agree as well: a door entered exactly on a window counts as wrong.
            const bool right = std::any_of(layout.openings.begin(), layout.openings.end(),
                                           [&](const TrueOpening& o) { return o.window == window && matches(f.line, o); });
            if (!right) {
                ++wrong;
                const double x = (f.line.x1 + f.line.x2) / 2, y = (f.line.y1 + f.line.y2) / 2;
                const bool on_wall = std::any_of(layout.walls.begin(), layout.walls.end(), [&](const TrueWall& t) {
                    const double d = tolerance(t.thickness);
                    // `along_band` needs a line with a length, so the entry's midpoint is tested
                    // as two pieces of 2 mm, one along each axis. Either one touching the wall's
                    // band is enough.
                    return along_band(Seg{x - 1e-3, y, x + 1e-3, y}, t.line, d, -d, t.line.length() + d).has_value() ||
                           along_band(Seg{x, y - 1e-3, x, y + 1e-3}, t.line, d, -d, t.line.length() + d).has_value();
                });
                // Walls take precedence over clutter, and an entry counts once, by its midpoint,
                // however long it is.
                ++s.wrong_entries[std::string(window ? "Fenster auf " : "Tür auf ") + (on_wall ? std::string("Wand") : beneath(x, y))];
            }
        }
        (window ? s.windows : s.doors) = total;
        (window ? s.windows_found : s.doors_found) = hit;
        (window ? s.window_entries : s.door_entries) = entries;
        (window ? s.wrong_windows : s.wrong_doors) = wrong;
    }
    return s;
}

}  // namespace razad_test::plan_bench
