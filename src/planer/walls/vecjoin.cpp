// The pieces that join the walls of a CAD page. Of the stroke pairs drawn much thinner than the
// walls and the pieces too short to be candidates, those joined to the walls at both ends, directly
// or across a door or window at a jamb, are walls, and so are the partitions standing free in a
// room; not the joints of a tiled floor, hatching drawn stroke by stroke, nor furniture, which
// joins only itself. It asks the gaps' evidence (vecdoors.cpp) what fills an opening at a jamb.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/vecwalls_parts.h"

namespace razad_planer::vecwalls::detail {

// What the gaps' evidence tells the joining alone: whether a wall stands free in a room, and whether
// a stroke pair is a tiled floor's joints.
bool GapEvidence::stands_free(const Candidate& w) {
    if (!capped(w, 0) || !capped(w, 1)) return false;
    const Axis ax(w);
    const double half = w.feature.thickness / 2, slack = std::max(0.3, 0.1 * half), dir = angle(w.a, w.b);
    auto in_band = [&](Point p, double off) {
        return std::abs(ax.across(p)) <= half + off && ax.along(p) >= -off && ax.along(p) <= ax.l + off;
    };
    const Box band = ax.region(-half - slack, ax.l + half + slack, half + slack);
    if (!fills_) {
        std::size_t n = 0;
        for (const VecFill& f : page_.fills) n += f.pts.size() >= kManyPoints ? f.pts.size() : 1;
        std::vector<Box> boxes;
        boxes.reserve(n), fill_items_.reserve(n);
        for (std::uint32_t f = 0; f < page_.fills.size(); ++f) {
            const std::vector<Point>& pts = page_.fills[f].pts;
            if (pts.size() >= kManyPoints) {
                for (std::uint32_t k = 0; k < pts.size(); ++k) boxes.push_back(point_box(pts[k])), fill_items_.push_back({f, k});
                continue;
            }
            KeyBox b;
            for (const Point& p : pts) b.add(p);
            boxes.push_back({b.x0, b.y0, b.x1, b.y1});
            fill_items_.push_back({f, kWhole});
        }
        fills_.emplace(std::move(boxes), search_ == Search::Plain, 8, work_);
    }
    auto inside = [&](Point p) {
        return std::abs(ax.across(p)) <= half + slack && ax.along(p) > slack && ax.along(p) < ax.l - slack;
    };
    for (std::uint32_t k : fills_->near(band)) {
        const auto [f, at] = fill_items_[k];
        const std::vector<Point>& pts = page_.fills[f].pts;
        if (at == kWhole ? std::any_of(pts.begin(), pts.end(), inside) : inside(pts[at])) return false;
    }
    for (std::uint32_t e : lines().near(band)) {
        const VecSeg& s = page_.segs[evidence_[e]];
        if (in_band(s.a, -slack) || in_band(s.b, -slack) ||
            (folded(angle(s.a, s.b), dir) < 20 && in_band(mid(s.a, s.b), -slack)))
            return false;
        if (in_band(s.a, slack) && in_band(s.b, slack)) continue;
        for (const double at : {0.0, ax.l})
            if (segment_distance(ax.at(at, 0), s.a, s.b) <= half + slack) return false;
    }
    return true;
}

bool GapEvidence::tiled(const Candidate& w) {
    const Axis ax(w);
    const double t = w.feature.thickness, dir = angle(w.a, w.b);
    if (!(ax.l > 0)) return false;
    VecSeg pen;
    pen.width = w.feature.line_width, pen.rgb = w.feature.rgb;
    crossings_.clear();
    const double s0 = std::max(0.0, ax.l / 2 - 5 * t), s1 = std::min(ax.l, ax.l / 2 + 5 * t);
    for (std::uint32_t e : lines().near(ax.region(s0, s1, t / 2))) {
        const VecSeg& s = page_.segs[evidence_[e]];
        const double na = ax.across(s.a), nb = ax.across(s.b);
        if (na * nb >= 0 || std::min(std::abs(na), std::abs(nb)) <= t / 2 || folded(angle(s.a, s.b), dir) < 60 ||
            !same_pen(s, pen))
            continue;
        const double at = ax.along(s.a) + (ax.along(s.b) - ax.along(s.a)) * na / (na - nb);
        if (at >= s0 && at <= s1) crossings_.push_back(at);
    }
    std::sort(crossings_.begin(), crossings_.end());
    double pitch = 0;
    for (std::size_t i = 1, run = 1; i < crossings_.size(); ++i) {
        const double next = crossings_[i] - crossings_[i - 1];
        if (run > 1 && std::abs(next - pitch) <= 0.1 * pitch) ++run;
        else run = next >= 0.5 * t && next <= 2 * t ? 2 : 1, pitch = next;
        if (run >= 5) return true;
    }
    return false;
}

namespace {

// What an item of the list is to the joining: a wall, a piece that is a wall where it joins the
// walls, or a joint of a tiled floor, which never is.
enum class Joins : std::uint8_t { Wall, Piece, Floor };

// Which of the pieces of the list join the walls. A piece joins where both its ends are joined, or
// one of them is and the other is closed by a line across its band (a wall ending free in a room),
// or where one of the walls ends on it (a T junction). An end is joined where it meets a wall
// running across, lying in the wall's band or beyond the wall's end by no more than its thickness
// (a T or L junction), or a wall in line of its own thickness at its end; or where it is a jamb, a
// door or window filling the gap between it and the next wall along its line. A piece met so (at a
// corner, or beyond an opening) counts as a wall when its far end is joined: pieces join in chains
// from the walls, and a piece that joins becomes one. A piece among the first `whole` items, long
// enough to stand alone, is also a wall where it stands free in a room, as a partition may. (The
// lines of a window meet the walls beside them in line, but they are thinner; the pieces of a box
// of furniture meet only one another.) `gaps` holds the evidence of the list's gaps.
std::vector<char> joined_pieces(const std::vector<Candidate>& list, const std::vector<Joins>& role, std::size_t whole,
                                GapEvidence& gaps, Search search, Work& work) {
    // How far an end may miss a wall's band: less than furniture stands off a wall.
    constexpr double kMiss = 0.3;
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, c.feature.thickness * 1.5 + kMiss));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<char> wall(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) wall[i] = role[i] == Joins::Wall;
    // Whether an end of item i meets item k.
    auto meets = [&](std::size_t i, Point end, std::size_t k) {
        const double d = folded(angle(list[i].a, list[i].b), angle(list[k].a, list[k].b));
        const double t = list[k].feature.thickness, ti = list[i].feature.thickness;
        if (k == i || (d < 60 && !(d <= 2 && std::abs(t - ti) <= 0.3 * std::max(t, 0.5) + 0.3))) return false;
        const Axis ax(list[k]);
        const double s = ax.along(end);
        return std::abs(ax.across(end)) <= t / 2 + kMiss && s >= -t / 2 - kMiss && s <= ax.l + t / 2 + kMiss;
    };
    // The end of item k nearer to a point.
    auto end_near = [&](std::size_t k, Point p) { return length(list[k].b, p) < length(list[k].a, p) ? 1 : 0; };
    // Visits the items of the list that an end of item i meets, with the end of each nearer to it.
    auto meeting = [&](std::size_t i, Point end, auto&& visit) {
        for (std::uint32_t k : near.near(point_box(end)))
            if (meets(i, end, k) && visit(k, end_near(k, end))) return true;
        return false;
    };
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] == Joins::Piece && gaps.stands_free(list[i])) wall[i] = 1;
    // At each end of a piece the wall beyond a door or window there, looked up once when asked:
    // the item's index, or -1 for none (-2 before).
    std::vector<std::array<std::int64_t, 2>> beyond(list.size(), {-2, -2});
    auto beyond_jamb = [&](std::size_t i, int end) {
        if (beyond[i][end] == -2) {
            const Openings o = gaps.openers.of(i);
            const std::optional<Opening>& at = end ? o.front : o.back;
            const double l = candidate_length(list[i]);
            const bool opening = at && !(end ? gaps.kind(i, l, at->at) : gaps.kind(i, at->at, 0)).empty();
            beyond[i][end] = opening ? static_cast<std::int64_t>(at->by) : -1;
        }
        return beyond[i][end];
    };
    // Whether item k, met at its end `near_end`, stands: a wall, or a piece whose other end is
    // joined.
    std::vector<std::array<char, 2>> joined(list.size(), {0, 0});
    auto stands = [&](std::size_t k, int near_end) {
        return wall[k] || (role[k] == Joins::Piece && joined[k][1 - near_end]);
    };
    for (bool grown = true; grown && !work.spent();) {
        grown = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (wall[i] || role[i] == Joins::Floor) continue;
            for (int e : {0, 1}) {
                if (joined[i][e]) continue;
                const Point end = e ? list[i].b : list[i].a;
                joined[i][e] = meeting(i, end, [&](std::size_t k, int near_end) { return stands(k, near_end); });
                if (const std::int64_t by = joined[i][e] ? -1 : beyond_jamb(i, e); by >= 0)
                    joined[i][e] = stands(static_cast<std::size_t>(by), end_near(static_cast<std::size_t>(by), end));
                grown = grown || joined[i][e];
            }
            // A wall joined at one end may stand free in the room at the other, closed there by a
            // line across its band.
            for (int e : {0, 1})
                if (joined[i][1 - e] && !joined[i][e] && gaps.capped(list[i], e)) joined[i][e] = 1;
            if (joined[i][0] && joined[i][1]) wall[i] = 1;
        }
        // A piece that one of the walls ends on in a T junction, the wall's band wholly beside its
        // ends and the piece running on beyond it by a wall's thickness at least (the thinnest), is
        // a wall, wherever its own ends lie. (A piece ending at the wall's face meets it at a corner:
        // the leaves of a narrow double door, each run on by the jamb it is hinged at, pair so
        // across the wall's gap.)
        constexpr double kRunsOn = 1.4;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (role[k] != Joins::Wall) continue;
            for (const Point end : {list[k].a, list[k].b})
                meeting(k, end, [&](std::size_t i, int) {
                    const Axis ax(list[i]);
                    const double s = ax.along(end), h = list[k].feature.thickness / 2;
                    if (!wall[i] && role[i] == Joins::Piece &&
                        folded(angle(list[i].a, list[i].b), angle(list[k].a, list[k].b)) >= 60 &&
                        s - h >= kRunsOn && s + h <= ax.l - kRunsOn)
                        wall[i] = 1, grown = true;
                    return false;
                });
        }
    }
    std::vector<char> out(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) out[i] = role[i] == Joins::Piece && wall[i];
    return out;
}

// The groups of the items of a list that touch one another (the joints of a tiled floor aside), and
// whether one stands enclosed: groups holding walls of the list's `role` beyond its box on all four
// sides, as a room's walls stand around what stands in it, their windows and the pieces beside
// them included (nothing stands beyond a building's outer walls, and a building beside another, or
// a garden wall, has open ground on a side).
class Groups {
public:
    Groups(const std::vector<Candidate>& list, const std::vector<Joins>& role, const VecPage& page, Search search,
           Work& work)
        : list_(list), role_(role), up_(list.size()), far_(diagonal(page)),
          touching_(list, 0.004 * diagonal(page), search, work) {
        std::iota(up_.begin(), up_.end(), std::size_t{0});
        for (std::size_t i = 0; i < list.size() && !work.spent(); ++i)
            if (role[i] != Joins::Floor)
                for (const Point end : {list[i].a, list[i].b})
                    touching_.each(i, end, [&](std::uint32_t k) {
                        if (role[k] != Joins::Floor) up_[root(i)] = root(k);
                        return false;
                    });
        extent_.resize(list.size());
        pairs_.assign(list.size(), 0);
        walls_.assign(list.size(), 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (role[i] == Joins::Floor) continue;
            const std::size_t g = root(i);
            pairs_[g] += list[i].feature.source == 1;
            walls_[g] = walls_[g] || role[i] == Joins::Wall;
            extent_[g].add(list[i].a), extent_[g].add(list[i].b);
        }
        std::vector<Box> boxes;
        for (const Candidate& c : list) boxes.push_back(candidate_box(c, 0));
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
        enclosed_.assign(list.size(), -1);
    }
    std::size_t root(std::size_t i) {
        while (up_[i] != i) i = up_[i] = up_[up_[i]];
        return i;
    }
    // The stroke pairs of item i's group.
    int pairs(std::size_t i) { return pairs_[root(i)]; }
    // The items whose ends touch one another, as the groups were joined.
    Touching& touching() { return touching_; }
    bool enclosed(std::size_t i) {
        const std::size_t g = root(i);
        if (enclosed_[g] < 0) {
            const KeyBox& e = extent_[g];
            const Point c{(e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2};
            enclosed_[g] = walled(g, c, {1, 0}, e.w() / 2) && walled(g, c, {-1, 0}, e.w() / 2) &&
                           walled(g, c, {0, 1}, e.h() / 2) && walled(g, c, {0, -1}, e.h() / 2);
        }
        return enclosed_[g] != 0;
    }

private:
    // Whether an item of another group holding walls crosses the ray from p along d beyond `from`.
    bool walled(std::size_t g, Point p, Point d, double from) {
        for (std::uint32_t k : near_->near(box_of(p, p + d * far_))) {
            const Candidate& c = list_[k];
            if (role_[k] == Joins::Floor || root(k) == g || !walls_[root(k)]) continue;
            // Where the ray crosses the centre line, along either.
            const Point e = c.b - c.a;
            const double det = d.x * e.y - d.y * e.x;
            if (std::abs(det) < 1e-9) continue;
            const double t = ((c.a.x - p.x) * e.y - (c.a.y - p.y) * e.x) / det;
            const double u = ((c.a.x - p.x) * d.y - (c.a.y - p.y) * d.x) / det;
            if (t > from && u >= 0 && u <= 1) return true;
        }
        return false;
    }

    const std::vector<Candidate>& list_;
    const std::vector<Joins>& role_;
    std::vector<std::size_t> up_;
    double far_;
    Touching touching_;
    std::vector<KeyBox> extent_;
    std::vector<int> pairs_;
    std::vector<char> walls_;
    std::vector<int> enclosed_;
    std::optional<NearSearch> near_;
};

}  // namespace

// Keeps of the walls and pieces those that need not join the walls or do so at both ends. Cut walls
// are drawn with the plan's heaviest pen or filled, partitions, windows, furniture and fittings
// with thinner pens: the heaviest pen that draws a fifth of the stroke pairs' length at least is
// the walls' (where filled shapes draw more than the pairs, the walls are fills, and the pairs'
// pens tell nothing). A pair drawn much thinner, and not along a fill (a filled wall's outline),
// is a wall only where it joins the walls at both ends, as a partition drawn with a thinner pen
// does, or where it stands free in a room closed at both ends with nothing inside but its hatch;
// furniture holds its inner detail. A piece too short to be a candidate is a wall only where it
// joins the walls: a short piece of an outer wall between a corner and a window, or between two
// openings, or a short partition between two walls. The joints of a tiled floor pair as the faces
// of a thin wall do and meet the walls at both ends, but the floor's other joints cross them: they
// are no walls and tell nothing of the walls' pen.
void keep_joined(std::vector<Candidate>& walls, const std::vector<Candidate>& pieces, const VecPage& page,
                 Fills& fills, Search search, Work& work) {
    const std::size_t whole = walls.size();
    walls.insert(walls.end(), pieces.begin(), pieces.end());
    GapEvidence gaps(walls, page, search, work, false);
    // Hatching drawn stroke by stroke pairs as the faces of thin walls do, each stroke with the next
    // (an area hatched aslant): a pair standing in a run of five lines of its pen or more at one
    // pitch, its thickness, across its middle, with nothing running along between its faces, is no
    // wall either, and tells nothing of the walls' pen.
    const std::vector<std::size_t> strokes = drawn_strokes(page);
    std::vector<Box> boxes;
    for (std::size_t k : strokes) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
    NearSearch near_strokes(std::move(boxes), search == Search::Plain, 16, work);
    auto hatched = [&](const Candidate& c) {
        const Axis ax(c);
        const double t = c.feature.thickness, dir = angle(c.a, c.b), middle = ax.l / 2, kOn = FaceLines::kOn;
        VecSeg pen;
        pen.width = c.feature.line_width, pen.rgb = c.feature.rgb;
        std::vector<double> lines;
        for (std::uint32_t k : near_strokes.near(ax.region(middle, middle, 4.5 * t + kOn))) {
            const VecSeg& x = page.segs[strokes[k]];
            const double s0 = std::min(ax.along(x.a), ax.along(x.b)), s1 = std::max(ax.along(x.a), ax.along(x.b));
            if (folded(angle(x.a, x.b), dir) > 2 || s0 > middle || s1 < middle) continue;
            // (Nothing runs along between two strokes of a hatch: a wall's faces between two lines of
            // a floor paired across it are no hatch.)
            if (std::abs(ax.across(x.a)) < t / 2 - kOn) return false;
            if (same_pen(x, pen)) lines.push_back(ax.across(x.a));
        }
        auto at = [&](double n) {
            return std::any_of(lines.begin(), lines.end(), [&](double v) { return std::abs(v - n) <= kOn + 0.05 * t; });
        };
        int run = 0;
        for (const double side : {-1.0, 1.0})
            for (int k = 0; k < 5 && at(side * (k + 0.5) * t); ++k) ++run;
        return run >= 5;
    };
    std::vector<Joins> role(walls.size(), Joins::Piece);
    for (std::size_t i = 0; i < walls.size() && !work.spent(); ++i)
        if (walls[i].feature.source == 1 && (gaps.tiled(walls[i]) || hatched(walls[i]))) role[i] = Joins::Floor;
    auto floor = [&](std::size_t i) { return role[i] == Joins::Floor; };
    const double wall_pen = walls_pen(walls, whole, floor);
    // Walls drawn solid with an outline: a pair drawn with the outline's pen that holds a fill
    // across its band from face to face and no further is a wall drawn as its outline with
    // stretches filled (a garden wall whose flush piers are filled); the frame of a scale bar
    // holding its blocks is drawn finer, line work lying on a filled floor has the fill beyond it.
    const double outline = std::isinf(wall_pen) ? outline_pen(walls, whole, floor, fills) : INFINITY;
    auto of_outline = [&](const Candidate& c) { return c.feature.line_width >= 0.9 * outline - 0.01; };
    // Whether a fill holds pair c's band at s along it, across from face to face and no further.
    auto filled_across = [&](const Candidate& c, const Axis& ax, double s) {
        const double half = c.feature.thickness / 2, inner = std::max(0.0, half - FaceLines::kOn),
                     outer = half + 2 * FaceLines::kOn;
        return fills.contains(ax.at(s, -inner)) && fills.contains(ax.at(s, 0)) && fills.contains(ax.at(s, inner)) &&
               !fills.contains(ax.at(s, -outer)) && !fills.contains(ax.at(s, outer));
    };
    // Whether a fill holds it so at one of its sixteenths.
    auto filled_stretch = [&](const Candidate& c) {
        const Axis ax(c);
        for (int k = 1; k < 16; ++k)
            if (filled_across(c, ax, ax.l * k / 16)) return true;
        return false;
    };
    // A garden wall standing apart from the building may be drawn with a finer pen than its walls:
    // a pair holding its flush piers is one, the piers outlined over its faces (lines across it from
    // face to face at two places between its ends at least) or filled so where they are no scale
    // bar's blocks: the wall runs on between them or beyond them longer than they are, or its ends
    // are open, as a scale bar's frame's are not. (The stretches are found at every half unit along
    // it, a thousand at most.)
    std::vector<std::array<double, 2>> blocks;
    auto holds_piers = [&](const Candidate& c) {
        const Axis ax(c);
        const double end = std::max(0.3, 0.05 * c.feature.thickness);
        if (gaps.closed_between(ax, c.feature.thickness / 2, end, ax.l - end) >= 2) return true;
        if (!filled_stretch(c)) return false;
        const double step = std::max(FaceLines::kOn, ax.l / 1024);
        blocks.clear();
        bool in = false;
        for (double s = step / 2; s < ax.l; s += step) {
            const bool filled = filled_across(c, ax, s);
            if (filled && !in) blocks.push_back({s - step / 2, s + step / 2});
            else if (filled) blocks.back()[1] = s + step / 2;
            in = filled;
        }
        return !scale_bar_cells(blocks, ax.l) || !gaps.capped(c, 0) || !gaps.capped(c, 1);
    };
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] != Joins::Floor &&
            !(walls[i].feature.source == 1 && walls[i].feature.line_width < 0.6 * wall_pen &&
              !along_a_fill(walls[i], fills) && !(of_outline(walls[i]) && filled_stretch(walls[i]))))
            role[i] = Joins::Wall;
    // Furniture drawn with a pen as heavy as a partition's stands in a room: two stroke pairs or
    // more touching one another and nothing else (a sofa's back and arms between its outline and
    // its seat's), enclosed; it joins no wall. (A partition standing free in a room is one pair.)
    // Where the walls are drawn solid with an outline, a group of pairs of the outline's pen and
    // nothing solid, standing in the open, is a wall drawn as its outline alone (a garden wall
    // whose piers are outlined over its faces), and so is a pair of a finer pen holding piers or
    // between piers standing out of it, standing in the open; line work in a room, or joined to the
    // walls (the treads of a stair), is none.
    Groups groups(walls, role, page, search, work);
    std::vector<char> solid(walls.size(), 0);
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] == Joins::Wall && (walls[i].feature.source != 1 || along_a_fill(walls[i], fills)))
            solid[groups.root(i)] = 1;
    // Its piers may stand out of it on both sides, the whole drawn as one outline: a pair runs in
    // line into a thicker one centred on it at an end, the outline stepping out there from its faces
    // to the pier's on both sides. A pair of a finer pen ending so, at its other end too or closed
    // there by a line across its band, standing in the open, is a wall: the stretches between the
    // piers and the piers alike. (Per item and end: whether it ends so.)
    std::vector<std::array<char, 2>> pier_joint(walls.size(), {0, 0});
    for (std::size_t i = 0; i < walls.size() && !work.spent(); ++i) {
        const Candidate& c = walls[i];
        if (role[i] == Joins::Floor || c.feature.source != 1) continue;
        const Axis ax(c);
        const double half = c.feature.thickness / 2;
        for (int e : {0, 1}) {
            const double at = e ? ax.l : 0;
            groups.touching().each(i, e ? c.b : c.a, [&](std::uint32_t k) {
                const Candidate& p = walls[k];
                if (role[k] == Joins::Floor || p.feature.source != 1 || !(p.feature.thickness > c.feature.thickness) ||
                    folded(angle(c.a, c.b), angle(p.a, p.b)) > 2 || std::abs(ax.across(p.a)) > FaceLines::kOn ||
                    std::abs(ax.across(p.b)) > FaceLines::kOn)
                    return false;
                const int end = std::abs(ax.along(p.a) - at) <= std::abs(ax.along(p.b) - at) ? 0 : 1;
                const double from = ax.along(end ? p.b : p.a), to = ax.along(end ? p.a : p.b);
                if (std::abs(from - at) > FaceLines::kOn || (e ? to <= at : to >= at) ||
                    !gaps.steps_out(ax, half, p.feature.thickness / 2, at))
                    return false;
                pier_joint[i][e] = pier_joint[k][end] = 1;
                return false;
            });
        }
    }
    auto among_piers = [&](std::size_t i) {
        const auto [a, b] = pier_joint[i];
        return (a || b) && (a || gaps.capped(walls[i], 0)) && (b || gaps.capped(walls[i], 1));
    };
    for (std::size_t i = 0; i < whole && !work.spent(); ++i) {
        if (role[i] == Joins::Wall && groups.pairs(i) >= 2 && groups.enclosed(i)) role[i] = Joins::Piece;
        else if (role[i] == Joins::Piece && walls[i].feature.source == 1 &&
                 ((of_outline(walls[i]) && !solid[groups.root(i)]) || holds_piers(walls[i]) || among_piers(i)) &&
                 !groups.enclosed(i))
            role[i] = Joins::Wall;
    }
    const std::vector<char> joined = joined_pieces(walls, role, whole, gaps, search, work);
    // Furniture drawn with a thinner pen joins only itself: the pieces between a bed's outline and
    // its pillow's, a group of two pairs or more touching no wall, whose joined pieces touch the
    // group at both ends, standing enclosed. (A partition's pieces between two doors end at the
    // jambs.)
    std::vector<char> with_wall(walls.size(), 0), open_end(walls.size(), 0);
    Touching& touching = groups.touching();
    for (std::size_t i = 0; i < walls.size() && !work.spent(); ++i) {
        const std::size_t g = groups.root(i);
        if (role[i] == Joins::Wall) with_wall[g] = 1;
        if (role[i] != Joins::Floor && joined[i])
            for (const Point end : {walls[i].a, walls[i].b})
                if (!touching.each(i, end,
                                   [&](std::uint32_t k) { return role[k] != Joins::Floor && groups.root(k) == g; }))
                    open_end[g] = 1;
    }
    auto furniture = [&](std::size_t i) {
        const std::size_t g = groups.root(i);
        return !with_wall[g] && !open_end[g] && groups.pairs(i) >= 2 && groups.enclosed(i);
    };
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (role[i] == Joins::Wall || (joined[i] && !furniture(i))) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
}

}  // namespace razad_planer::vecwalls::detail