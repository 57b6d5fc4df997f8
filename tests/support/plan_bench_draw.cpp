// The benchmark set's drawings: each layout as a CAD PDF page and as a bitmap, whole or clean.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "support/cad_plan.h"
#include "support/images.h"
#include "support/plan_bench.h"
#include "support/plan_bench_geometry.h"
#include "support/plan_drawing.h"

namespace razad_test::plan_bench {

namespace {

// Tolerance in metres. It decides whether a wall or opening line runs horizontally and whether the
// site is wider than the house, so rounding in the coordinates does not flip either test.
constexpr double kEps = 1e-6;
// An inch holds 72 points and 25.4 mm, so one millimetre on paper is about 2.835 points. Sizes
// given in paper millimetres go through this factor and do not change with the plan's scale.
constexpr double kPtPerMm = 72 / 25.4;

// Formats a number with a fixed count of decimals. snprintf cuts off at the buffer's 32 bytes
// instead of writing past it, which is ample for lengths and areas in a plan.
std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// --- Drawing, shared by both media ---

// Line work in metres: lines (x1, y1, x2, y2), fine lines (the fixtures') and circles (x, y, r).
struct Lines {
    std::vector<std::array<double, 4>> lines, fine;
    std::vector<std::array<double, 3>> circles;
    // The four sides go in as separate lines, and always into `lines`. Fine boxes therefore have
    // to push their sides into `fine` themselves, as the fixtures do.
    void rect(double x0, double y0, double x1, double y1) {
        lines.push_back({x0, y0, x1, y0});
        lines.push_back({x1, y0, x1, y1});
        lines.push_back({x1, y1, x0, y1});
        lines.push_back({x0, y1, x0, y0});
    }
};

// The furniture as line work, with the stairs' handrails (their outline, treads and walking line are
// drawn by each medium).
Lines furniture(const Layout& l) {
    Lines out;
    for (const Item& it : l.items) {
        // The plan's y grows downwards, so y0 is an item's upper edge and y1 its lower one. Item
        // sides are numbered as in SideStops (0 top, 1 right, 2 bottom, 3 left), and a negative
        // wall means the item stands against none.
        const double x0 = it.x0, y0 = it.y0, x1 = it.x1, y1 = it.y1, w = x1 - x0, h = y1 - y0;
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        switch (it.kind) {
            case Item::Kind::Stair: {
                // The outline, treads and walking line are drawn by each medium; the handrail runs
                // 5 cm inside the free long side.
                if (it.wall < 0) break;
                const bool along_x = w >= h;
                if (along_x) {
                    // The rail lies opposite the wall: a flight along x with its wall at the top
                    // (0) gets it 5 cm above y1, any other flight along x 5 cm below y0.
                    const double y = it.wall == 0 ? y1 - 0.05 : y0 + 0.05;
                    out.lines.push_back({x0, y, x1, y});
                } else {
                    const double x = it.wall == 3 ? x1 - 0.05 : x0 + 0.05;
                    out.lines.push_back({x, y0, x, y1});
                }
                break;
            }
            case Item::Kind::Counter: {
                out.rect(x0, y0, x1, y1);
                // The cabinet fronts 4 cm behind the worktop's front edge.
                if (it.wall == 0) out.lines.push_back({x0, y1 - 0.04, x1, y1 - 0.04});
                if (it.wall == 2) out.lines.push_back({x0, y0 + 0.04, x1, y0 + 0.04});
                if (it.wall == 3) out.lines.push_back({x1 - 0.04, y0, x1 - 0.04, y1});
                if (it.wall == 1) out.lines.push_back({x0 + 0.04, y0, x0 + 0.04, y1});
                // A sink and a hob of four plates along the counter.
                const bool along_x = w >= h;
                // Length and depth are taken along and across the counter, so the sink and hob
                // below are worked out once for both orientations.
                const double len = along_x ? w : h, d = along_x ? h : w;
                // Turns a distance along the counter and one across it into plan coordinates. For
                // a counter along x from (1, 0), at(0.5, 0.1) is (1.5, 0.1); for one along y from
                // the same corner it is (1.1, 0.5).
                auto at = [&](double s, double off) { return along_x ? std::array<double, 2>{x0 + s, y0 + off} : std::array<double, 2>{x0 + off, y0 + s}; };
                // The sink starts at 18 % of the length and is 0.5 m long, over 15 to 85 % of the
                // depth. On a counter of 3.0 by 0.6 m that is 0.54 to 1.04 m along and 0.09 to
                // 0.51 m across, with the drain at 0.79 and 0.30 m.
                const auto s0 = at(len * 0.18, d * 0.15), s1 = at(len * 0.18 + 0.5, d * 0.85);
                out.rect(std::min(s0[0], s1[0]), std::min(s0[1], s1[1]), std::max(s0[0], s1[0]), std::max(s0[1], s1[1]));
                const auto drain = at(len * 0.18 + 0.25, d * 0.5);
                out.circles.push_back({drain[0], drain[1], 0.03});
                // Two plates along by two across, each 10 cm in radius. With 3.0 by 0.6 m their
                // centres lie at 1.86 and 2.16 m along and at 0.18 and 0.42 m across.
                for (const double ds : {0.0, 0.3})
                    for (const double dd : {0.3, 0.7}) {
                        const auto p = at(len * 0.62 + ds, d * dd);
                        out.circles.push_back({p[0], p[1], 0.1});
                    }
                break;
            }
            case Item::Kind::Bed: {
                out.rect(x0, y0, x1, y1);
                // Pillows at the head, against the wall, and the fold of the blanket.
                const int side = it.wall;
                // A bed without a wall counts as having its head at the top. Beds against side 1
                // or 3 never read head_top; there, anything but the left wall puts the head on the
                // right.
                const bool head_top = side == 0 || side < 0, head_left = side == 3;
                if (side == 1 || side == 3) {
                    // hx is the pillow's left edge whichever end the head is at. At the right end,
                    // x1 - 0.48 plus the pillow's 0.4 m leaves the same 8 cm to the bed's edge as
                    // on the left.
                    const double hx = head_left ? x0 + 0.08 : x1 - 0.48;
                    out.rect(hx, y0 + 0.08, hx + 0.4, y1 - 0.08);
                    const double fx = head_left ? x0 + 0.75 : x1 - 0.75;
                    out.lines.push_back({fx, y0, fx, y1});
                } else {
                    const double hy = head_top ? y0 + 0.08 : y1 - 0.48;
                    // Beds wider than 1.2 m get two pillows, each inset 8 cm in its own half. At
                    // 1.6 m they run from 0.08 to 0.72 and from 0.88 to 1.52 m.
                    const int n = w > 1.2 ? 2 : 1;
                    for (int k = 0; k < n; ++k) out.rect(x0 + 0.08 + k * w / n, hy, x0 + (k + 1) * w / n - 0.08, hy + 0.4);
                    const double fy = head_top ? y0 + 0.75 : y1 - 0.75;
                    out.lines.push_back({x0, fy, x1, fy});
                }
                break;
            }
            case Item::Kind::Table: {
                out.rect(x0, y0, x1, y1);
                const bool along_x = w >= h;
                // Three chairs on each long side, centred in equal thirds: at 0.3, 0.9 and 1.5 m
                // of a 1.8 m table. They stand 8 cm off the edge and reach 0.5 m out, so this line
                // work extends beyond the item's own box.
                for (int k = 0; k < 3; ++k) {
                    const double f = (k + 0.5) / 3;
                    if (along_x) {
                        const double x = x0 + w * f;
                        out.rect(x - 0.22, y0 - 0.5, x + 0.22, y0 - 0.08);
                        out.rect(x - 0.22, y1 + 0.08, x + 0.22, y1 + 0.5);
                    } else {
                        const double y = y0 + h * f;
                        out.rect(x0 - 0.5, y - 0.22, x0 - 0.08, y + 0.22);
                        out.rect(x1 + 0.08, y - 0.22, x1 + 0.5, y + 0.22);
                    }
                }
                break;
            }
            case Item::Kind::Sofa: {
                out.rect(x0, y0, x1, y1);
                const bool along_x = w >= h;
                if (along_x) {
                    // The back's line lies 20 cm inside the side against the wall. Along x only a
                    // wall at the bottom moves it down to y1; any other value leaves the back at
                    // the top.
                    const double by = it.wall == 2 ? y1 - 0.2 : y0 + 0.2;
                    out.lines.push_back({x0, by, x1, by});
                    out.lines.push_back({x0 + 0.2, y0, x0 + 0.2, y1});
                    out.lines.push_back({x1 - 0.2, y0, x1 - 0.2, y1});
                } else {
                    const double bx = it.wall == 1 ? x1 - 0.2 : x0 + 0.2;
                    out.lines.push_back({bx, y0, bx, y1});
                    out.lines.push_back({x0, y0 + 0.2, x1, y0 + 0.2});
                    out.lines.push_back({x0, y1 - 0.2, x1, y1 - 0.2});
                }
                break;
            }
            case Item::Kind::Bath:
                out.rect(x0, y0, x1, y1);
                out.rect(x0 + 0.07, y0 + 0.07, x1 - 0.07, y1 - 0.07);
                // The drain sits 25 cm from the left or upper end, on the tub's centre line,
                // whichever wall the bath stands against.
                out.circles.push_back({w >= h ? x0 + 0.25 : cx, w >= h ? cy : y0 + 0.25, 0.03});
                break;
            case Item::Kind::Toilet: {
                // The tank against the wall and the bowl.
                const double tank = 0.18;
                if (it.wall == 0 || it.wall == 2) {
                    const double ty = it.wall == 0 ? y0 : y1 - tank;
                    out.rect(x0, ty, x1, ty + tank);
                    // The bowl's centre lies 22 cm in front of the tank and its radius is 18 cm,
                    // so 4 cm stay free between the two.
                    out.circles.push_back({cx, it.wall == 0 ? y0 + tank + 0.22 : y1 - tank - 0.22, 0.18});
                } else {
                    const double tx = it.wall == 3 ? x0 : x1 - tank;
                    out.rect(tx, y0, tx + tank, y1);
                    out.circles.push_back({it.wall == 3 ? x0 + tank + 0.22 : x1 - tank - 0.22, cy, 0.18});
                }
                break;
            }
            case Item::Kind::Basin:
                out.rect(x0, y0, x1, y1);
                // At 0.35 of the shorter side the bowl stays inside the basin's outline with a
                // margin of 15 % of that side.
                out.circles.push_back({cx, cy, std::min(w, h) * 0.35});
                break;
            case Item::Kind::Wardrobe:
                out.rect(x0, y0, x1, y1);
                if (w >= h) out.lines.push_back({x0, cy, x1, cy});
                else out.lines.push_back({cx, y0, cx, y1});
                break;
            case Item::Kind::Fixture:
                // A built-in box with its diagonals, drawn fine.
                out.fine.push_back({x0, y0, x1, y0});
                out.fine.push_back({x1, y0, x1, y1});
                out.fine.push_back({x1, y1, x0, y1});
                out.fine.push_back({x0, y1, x0, y0});
                out.fine.push_back({x0, y0, x1, y1});
                out.fine.push_back({x0, y1, x1, y0});
                break;
            // One edge is drawn, the one opposite the landing's wall: the upper edge for a wall at
            // the bottom, the left edge for a wall on the right.
            case Item::Kind::Landing:
                // The landing's free edges; the flights draw the rest.
                if (it.wall == 0 || it.wall == 2) out.lines.push_back({x0, it.wall == 2 ? y0 : y1, x1, it.wall == 2 ? y0 : y1});
                else out.lines.push_back({it.wall == 1 ? x0 : x1, y0, it.wall == 1 ? x0 : x1, y1});
                break;
        }
    }
    return out;
}

// The outline of the walls' bodies: the boundary of the union of the bands, as long straight
// lines (faces and jambs).
std::vector<std::array<double, 4>> outline_of(const std::vector<Band>& bands) {
    // The bands' edges cut the plane into a grid of uneven cells. Each cell is marked as wall or
    // not, and a line is drawn wherever two neighbouring cells differ. Edges between two wall
    // cells vanish, so bands that overlap or touch show no seam.
    std::vector<double> xs, ys;
    for (const Band& b : bands) xs.insert(xs.end(), {b.x0, b.x1}), ys.insert(ys.end(), {b.y0, b.y1});
    // Coordinates closer than 1e-7 m count as one grid line. Otherwise rounding between two bands
    // that should share an edge would open a sliver of a cell between them and draw a seam there.
    auto uniq = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::abs(a - b) < 1e-7; }), v.end());
    };
    uniq(xs), uniq(ys);
    const std::size_t nx = xs.size(), ny = ys.size();
    // Without a single cell there is nothing to outline. The early return also keeps nx - 1 and ny
    // - 1 from wrapping around below, as both are unsigned.
    if (nx < 2 || ny < 2) return {};
    std::vector<char> in((nx - 1) * (ny - 1), 0);
    for (std::size_t j = 0; j + 1 < ny; ++j)
        for (std::size_t i = 0; i + 1 < nx; ++i) {
            // Testing the centre is enough: band edges are grid lines themselves, so a cell lies
            // wholly inside a band or wholly outside it.
            const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
            for (const Band& b : bands)
                if (cx > b.x0 && cx < b.x1 && cy > b.y0 && cy < b.y1) {
                    in[j * (nx - 1) + i] = 1;
                    break;
                }
        }
    // Cells off the grid count as outside, which gives the grid's own border its edges. The
    // indices are signed because the sweeps below ask for cell -1.
    auto inside = [&](long i, long j) {
        if (i < 0 || j < 0 || i >= static_cast<long>(nx - 1) || j >= static_cast<long>(ny - 1)) return false;
        return in[static_cast<std::size_t>(j) * (nx - 1) + static_cast<std::size_t>(i)] != 0;
    };
    std::vector<std::array<double, 4>> out;
    // Vertical edges at xs[i], merged along y; horizontal edges at ys[j], merged along x.
    for (std::size_t i = 0; i < nx; ++i) {
        long start = -1;
        // j runs one step past the last cell. There `edge` is false by its first condition, so a
        // run still open is closed at the last grid line instead of being lost.
        for (std::size_t j = 0; j <= ny - 1; ++j) {
            const bool edge = j + 1 < ny && inside(static_cast<long>(i) - 1, static_cast<long>(j)) != inside(static_cast<long>(i), static_cast<long>(j));
            if (edge && start < 0) start = static_cast<long>(j);
            if (!edge && start >= 0) {
                // Bands (0, 0, 4, 0.3) and (0, 0, 0.3, 3) form an L. At x = 0 this gives one line
                // from 0 to 3; at x = 0.3 the first cell has wall on both sides, so the line runs
                // only from 0.3 to 3.
                out.push_back({xs[i], ys[static_cast<std::size_t>(start)], xs[i], ys[j]});
                start = -1;
            }
        }
    }
    // The same sweep with the axes exchanged: it compares the cells above and below ys[j] and
    // merges along x.
    for (std::size_t j = 0; j < ny; ++j) {
        long start = -1;
        for (std::size_t i = 0; i <= nx - 1; ++i) {
            const bool edge = i + 1 < nx && inside(static_cast<long>(i), static_cast<long>(j) - 1) != inside(static_cast<long>(i), static_cast<long>(j));
            if (edge && start < 0) start = static_cast<long>(i);
            if (!edge && start >= 0) {
                out.push_back({xs[static_cast<std::size_t>(start)], ys[j], xs[i], ys[j]});
                start = -1;
            }
        }
    }
    return out;
}

// A dimension chain in metres: along x (or y) at `at`, extension lines from `from`.
struct Chain {
    bool horizontal = true;
    // Both are coordinates across the chain, y for a horizontal one and x for a vertical one,
    // while the stops run along it.
    double at = 0, from = 0;
    std::vector<double> stops;
};

// What a side of the house offers to measure: its outer face, its outer wall's axis, the axes and
// faces of the inner walls meeting that wall, and the openings in it.
struct SideStops {
    int side = 0;  // 0 top, 1 right, 2 bottom, 3 left
    bool horizontal = true;
    // `face` is the coordinate of the outer face, `out_dir` the sign that leads away from the
    // house, `len` the side's length and `t` the outer wall's thickness. Positions outside are
    // then face + out_dir * distance on every side.
    double face = 0, out_dir = 1, len = 0, t = 0;
    std::vector<double> axes, faces, openings;
};

// Gathers what can be measured along one side, unsorted and with possible duplicates; chains() and
// axis_chains() mix the lists with the side's ends and pass them to sorted_stops().
SideStops side_stops(const Layout& l, int side) {
    SideStops s;
    s.side = side;
    s.horizontal = side == 0 || side == 2;
    s.face = side == 0 ? 0 : side == 2 ? l.depth : side == 3 ? 0 : l.width;
    s.out_dir = side == 0 || side == 3 ? -1 : 1;
    s.len = s.horizontal ? l.width : l.depth;
    // The first wall in the list stands for the outer wall on all four sides, so it has to be one
    // of the house's outer walls and they have to share one thickness. A layout without walls
    // falls back to 0.3 m.
    s.t = l.walls.empty() ? 0.3 : l.walls.front().thickness;
    // Outer wall's line, and the walls meeting it from inside.
    const double wall_c = s.face - s.out_dir * s.t / 2, inner_face = wall_c - s.out_dir * s.t / 2;
    for (const TrueWall& w : l.walls) {
        const bool w_horizontal = std::abs(w.line.y1 - w.line.y2) < kEps;
        // Walls parallel to the side cannot end at it, and the outer walls and the annex's walls
        // are not measured in these chains.
        if (w_horizontal == s.horizontal || w.outer || w.annex) continue;
        // A wall across: does it reach the outer wall's inner face?
        const double a = s.horizontal ? std::min(w.line.y1, w.line.y2) : std::min(w.line.x1, w.line.x2);
        const double b = s.horizontal ? std::max(w.line.y1, w.line.y2) : std::max(w.line.x1, w.line.x2);
        // Either end of the wall's line may touch the inner face, within 0.1 mm. At the top with a
        // thickness of 0.3 m the outer axis lies at y = 0.15 and the inner face at 0.3, so a wall
        // has to start at 0.3 to be counted; one that ends in mid-room is left out.
        if (std::abs(a - inner_face) > 1e-4 && std::abs(b - inner_face) > 1e-4) continue;
        const double c = s.horizontal ? w.line.x1 : w.line.y1;
        s.axes.push_back(c);
        s.faces.insert(s.faces.end(), {c - w.thickness / 2, c + w.thickness / 2});
    }
    for (const TrueOpening& o : l.openings) {
        const bool o_horizontal = std::abs(o.line.y1 - o.line.y2) < kEps;
        if (o_horizontal != s.horizontal) continue;
        const double across = s.horizontal ? o.line.y1 : o.line.x1;
        const double along = s.horizontal ? o.line.x1 : o.line.y1;
        // An opening belongs to this side only if its line lies on the outer wall's axis. Those
        // starting beyond the side's length lie in the part of the site outside the house and are
        // dropped.
        if (std::abs(across - wall_c) > 1e-4 || along > s.len) continue;
        s.openings.push_back(along);
        s.openings.push_back(s.horizontal ? o.line.x2 : o.line.y2);
    }
    return s;
}

// Sorts the stops and merges those less than 1 cm apart, keeping the smaller one, so that a chain
// gets no segment too short for a figure. Stops 0, 3.2, 0.005 and 3.2 become 0 and 3.2.
std::vector<double> sorted_stops(std::vector<double> stops) {
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end(), [](double a, double b) { return std::abs(a - b) < 0.01; }), stops.end());
    return stops;
}

// The sides that carry chains, in the order they are given: below, left, above, right.
constexpr int kChainSides[] = {2, 3, 0, 1};

// The chains on the first `sides` sides, `tiers` deep, the nearest `first` metres off the outer
// face and the others `step` apart: overall, per wall axis, per opening (nearest).
std::vector<Chain> chains(const Layout& l, int sides, int tiers, double first, double step) {
    std::vector<Chain> out;
    // Bounded by the four entries of kChainSides, so a larger number of sides does not read past
    // the array.
    for (int k = 0; k < std::min(sides, 4); ++k) {
        const SideStops s = side_stops(l, kChainSides[k]);
        // Both finer tiers also hold the side's two ends, so every chain spans the whole side even
        // where no wall or opening meets it.
        std::vector<double> axes{0, s.len}, openings{0, s.len};
        axes.insert(axes.end(), s.axes.begin(), s.axes.end());
        openings.insert(openings.end(), s.openings.begin(), s.openings.end());
        openings.insert(openings.end(), s.faces.begin(), s.faces.end());
        const std::vector<std::vector<double>> tier_stops{{0, s.len}, axes, openings};
        for (int tier = 0; tier < std::min(tiers, 3); ++tier) {
            // The overall chain lies outermost; finer ones nearer the wall.
            const int ring = std::min(tiers, 3) - 1 - tier;
            // With three tiers, `first` 0.7 and `step` 0.45, the overall chain lies 1.6 m off the
            // face, the axes 1.15 m and the openings 0.7 m. With a single tier only the overall
            // chain remains, at `first`. Extension lines start 15 cm off the face.
            out.push_back({s.horizontal, s.face + s.out_dir * (first + ring * step), s.face + s.out_dir * 0.15,
                           sorted_stops(tier_stops[static_cast<std::size_t>(tier)])});
        }
    }
    return out;
}

// Chains measuring the outer walls' axes as well as the faces: the nearer one (`first` off) the
// faces, the outer walls' axes, the openings and the inner walls' faces; the outer one (`second`
// off) the faces, the outer walls' axes and the inner walls' axes. Their extension lines start
// `gap` off the building.
std::vector<Chain> axis_chains(const Layout& l, int sides, double first, double second, double gap) {
    std::vector<Chain> out;
    for (int k = 0; k < std::min(sides, 4); ++k) {
        const SideStops s = side_stops(l, kChainSides[k]);
        // For a side of 10 m and walls of 0.3 m these are 0, 0.15, 9.85 and 10. draw_cad takes the
        // difference of a chain's first two stops as the distance from face to axis, so the axis
        // has to stay the second stop.
        std::vector<double> ends{0, s.t / 2, s.len - s.t / 2, s.len};
        std::vector<double> near = ends, far = ends;
        near.insert(near.end(), s.openings.begin(), s.openings.end());
        near.insert(near.end(), s.faces.begin(), s.faces.end());
        far.insert(far.end(), s.axes.begin(), s.axes.end());
        const double from = s.face + s.out_dir * gap;
        out.push_back({s.horizontal, s.face + s.out_dir * second, from, sorted_stops(far)});
        out.push_back({s.horizontal, s.face + s.out_dir * first, from, sorted_stops(near)});
    }
    return out;
}

// Lengths below a metre are written in whole centimetres, the others in metres with two decimals:
// 0.85 gives "85" and 1.25 gives "1.25".
std::string figure(double metres) { return metres < 1 ? fixed(metres * 100, 0) : fixed(metres, 2); }

// A tiled floor's grid: lines 20 cm apart across the room's inside, from face to face.
std::vector<std::array<double, 4>> tile_grid(const Room& r) {
    constexpr double tile = 0.2;
    std::vector<std::array<double, 4>> out;
    // A line less than a quarter tile before the far face is left out and the last tile is simply
    // wider. In a room 1.03 m wide the lines stop at 0.8 m, since 1.0 is past 1.03 - 0.05. Both
    // ends of a line come from the same expression, so their x is exactly equal, which draw_raster
    // uses to tell the two directions apart.
    for (int i = 1; r.x0 + i * tile < r.x1 - tile / 4; ++i) out.push_back({r.x0 + i * tile, r.y0, r.x0 + i * tile, r.y1});
    for (int i = 1; r.y0 + i * tile < r.y1 - tile / 4; ++i) out.push_back({r.x0, r.y0 + i * tile, r.x1, r.y0 + i * tile});
    return out;
}

// The scale bar's black blocks, from and to along it in metres; the blocks between are white.
constexpr double kBarLength = 5;
std::vector<std::array<double, 2>> black_blocks(ScaleBar bar) {
    // With halves the first metre is split and the colours then alternate by metre, so the last
    // block, 4 to 5, is white. Only the outline drawn around the whole bar shows where it ends.
    if (bar == ScaleBar::Halves) return {{0, 0.5}, {1, 2}, {3, 4}};
    return {{0, 1}, {2, 3}, {4, 5}};
}

// A room's label: its name and its area below it.
struct Label {
    std::string name, area;
};
// The area comes from the room's rectangle, with one decimal: 4.2 by 3.5 m gives "14.7 m²". The
// text is UTF-8 and has to go through win_ansi() before it is set as PDF text.
Label label_of(const Room& r) { return {r.name, fixed((r.x1 - r.x0) * (r.y1 - r.y0), 1) + " m²"}; }

// Text in the PDF's character set (Windows Latin 1) from UTF-8.
std::string win_ansi(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c == 0xC3 || c == 0xC2) && i + 1 < s.size()) {
            const auto next = static_cast<unsigned char>(s[++i]);
            // Lead byte C2 covers the characters 80 to BF, whose second byte is already the code;
            // C3 covers C0 to FF, 40 (hex) higher. So ü, C3 BC, becomes FC, and ², C2 B2, becomes
            // B2. Bytes after other lead bytes pass through unchanged.
            out += static_cast<char>(c == 0xC3 ? next + 0x40 : next);
        } else {
            out += s[i];
        }
    }
    return out;
}

// --- The CAD page ---

struct Page {
    double width = 0, height = 0;
};

// Translates the layout's fill into the style of a wall drawn as a band. The last return covers a
// value outside the enumeration, which then shows as an outline.
CadWall::Style cad_style(Fill f) {
    switch (f) {
        case Fill::Solid: return CadWall::Style::Solid;
        case Fill::DarkGrey: return CadWall::Style::DarkGrey;
        case Fill::LightGrey: return CadWall::Style::LightGrey;
        case Fill::HatchStrokes: return CadWall::Style::HatchStrokes;
        case Fill::HatchPath: return CadWall::Style::HatchPath;
        case Fill::Outline: return CadWall::Style::Outline;
    }
    return CadWall::Style::Outline;
}

bool hatched(Fill f) { return f == Fill::HatchStrokes || f == Fill::HatchPath; }

// A wall piece as the look's CAD program exports it.
CadPiece cad_piece(const Piece& piece, const CadLook& look, double k, double ox, double oy) {
    // k is points per metre, and (ox, oy) the page position of the house's origin, so the corners
    // change from metres to points here.
    CadPiece p;
    for (const auto& [x, y] : piece.corners) p.points.push_back({ox + x * k, oy + y * k});
    // The freestanding rule comes first: such a piece is left unfilled even if it also counts as
    // outer.
    const Fill f = piece.freestanding && look.free_outline ? Fill::Outline : piece.outer ? look.outer : look.inner;
    p.pen = piece.partition ? look.partition_pen : 0.5;
    switch (f) {
        case Fill::Solid: p.fill = CadPiece::Fill::Black; break;
        case Fill::DarkGrey: p.fill = CadPiece::Fill::DarkGrey; break;
        case Fill::LightGrey: p.fill = CadPiece::Fill::LightGrey; break;
        case Fill::HatchStrokes:
        case Fill::HatchPath:
        case Fill::Outline: p.fill = CadPiece::Fill::None; break;
    }
    // A filled piece without an outline loses its pen, including the partition pen set above.
    // Hatched and empty pieces keep theirs, since it alone marks their edges.
    if (p.fill != CadPiece::Fill::None && !look.fill_outline) p.pen = 0;
    if (hatched(f)) {
        // The gap is in paper millimetres and does not involve k, so the hatch is equally dense at
        // every scale.
        p.hatch_gap = look.hatch_mm * kPtPerMm;
        p.hatch_one_path = f == Fill::HatchPath;
        // Crossing applies to outer walls only and switches on both directions; otherwise exactly
        // one of them is set.
        const bool cross = piece.outer && look.cross_outer;
        p.hatch_rising = cross || !look.hatch_falling;
        p.hatch_falling = cross || look.hatch_falling;
    }
    return p;
}

}  // namespace

// Finds a scale at which the house and its margins fit the page, then builds the plan in points
// and hands it to cad_page(). Along with it goes the placing: how metres map to the page, and
// where clutter lies in metres. A clean drawing keeps walls, doors and windows and leaves out the
// rest.
CadSheet draw_cad(const Layout& l, Drawing drawing, DoorStyle doors) {
    const CadLook& look = l.cad;
    // The scale and margins below do not depend on this, so the full and the clean sheet of a
    // layout place the house at the same spot.
    const bool full = drawing == Drawing::Full;
    // The sizes are A3 and A4 lying on their long side, in points; a portrait page swaps the two.
    Page page = look.a3 ? Page{1190.55, 841.89} : Page{841.89, 595.28};
    if (!look.landscape) std::swap(page.width, page.height);
    const double frame = 10 * kPtPerMm;
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the b and e of the next syllable are such digits. The byte is already in the PDF's
    // character set and needs no win_ansi(). The row below cuts the first four characters off the
    // layout's name; substr throws if the name is shorter than that.
    std::vector<std::array<std::string, 2>> rows{{"Projekt", "Wohn\xFC" "berbauung Rosenweg"},
                                                 {"Plan", "Grundriss " + l.name.substr(4)},
                                                 {"Wohnung", l.apartment},
                                                 {"Gezeichnet", "AB  12.03.2024"},
                                                 {"Plan-Nr.", "A-" + l.name.substr(1, 2) + "1"}};
    const double title_h = 14.0 * (rows.size() + 1);
    // The chains: 8 mm off the building and 6 mm apart, or (measuring axes) 9 and 16 mm off.
    const int tiers = look.axis_chains ? 2 : look.tiers;
    const double chain_first_mm = look.axis_chains ? 9 : 8, chain_step_mm = look.axis_chains ? 7 : 6;
    // The room a side with chains needs: the distance to the outermost chain plus 6 mm for its
    // figures. Three tiers give 8 + 12 + 6 = 26 mm, the axis chains 9 + 7 + 6 = 22 mm.
    const double ring_mm = chain_first_mm + chain_step_mm * (tiers - 1) + 6;
    // The axis grid reaches past the chains, its circles beyond.
    const double axis_r_mm = 3.5;
    // `rank` is the position in kChainSides: 0 below, 1 left, 2 above, 3 right. The side below is
    // counted as chained whatever the look says.
    auto chained = [&](int rank) { return rank == 0 || look.chain_sides > rank; };
    auto overshoot_mm = [&](int rank) { return chained(rank) ? ring_mm + 3 : 6; };
    // A site wider than the house has an annex to the right, where the margin is kept at 8 mm and
    // the axes end early.
    const bool annex = l.site_width > l.width + kEps;
    int scale = look.scale;
    double k = 0;
    double need_w = 0, need_h = 0;
    // Leaves out the frame on both sides, 10 points of air at each edge and, in height, the title
    // block, so that the plan cannot run into it once it fits.
    const double avail_w = page.width - 2 * frame - 20, avail_h = page.height - 2 * frame - title_h - 20;
    // Doubles the scale's denominator until the drawing fits, as from 1:50 to 1:100 to 1:200. From
    // 1:400 on it is drawn even if it does not fit, which guarantees that the loop ends; the
    // function returns only from inside it. The starting scale has to be positive.
    for (;; scale *= 2) {
        k = 1000.0 / scale * kPtPerMm;  // points per metre
        auto margin = [&](int rank) {
            double m = (chained(rank) ? ring_mm : 8) * kPtPerMm;
            // With an axis grid the margin also has to hold the axis past the chains and the
            // circle at its end. For three tiers that is 29 + 7 + 2 = 38 mm instead of 26.
            if (look.axis_grid) m = std::max(m, (overshoot_mm(rank) + 2 * axis_r_mm + 2) * kPtPerMm);
            return m;
        };
        // The scale bar below everything else under the plan: its figures, then the bar.
        const double bar_mm = look.scale_bar == ScaleBar::None ? 0 : 10;
        const double below = margin(0) + bar_mm * kPtPerMm, left = margin(1), above = margin(2), right = annex ? 8 * kPtPerMm : margin(3);
        need_w = l.site_width * k + left + right;
        need_h = l.site_depth * k + above + below;
        if ((need_w <= avail_w && need_h <= avail_h) || scale >= 400) {
            // Spare room is split evenly on both sides. (ox, oy) is where the house's corner (0,
            // 0) lands, so the left and upper margins are added on top.
            const double ox = frame + 10 + (avail_w - need_w) / 2 + left, oy = frame + 10 + (avail_h - need_h) / 2 + above;
            CadSheet sheet;
            sheet.scale = scale;
            // The values are positional and have to follow the order of the struct's members. The
            // first four are shares of the page: how much of its width and height one metre takes
            // up, then where the house's origin lies.
            sheet.placing = {k / page.width, k / page.height, ox / page.width, oy / page.height, {},
                             std::string(fill_name(look.outer)), std::string(fill_name(look.inner)), look.pieces && look.partition_pen < 0.5, {}};
            sheet.placing.doors = doors;
            sheet.placing.tiles = full && look.tile_pen > 0;
            auto X = [&](double m) { return ox + m * k; };
            auto Y = [&](double m) { return oy + m * k; };
            // The inverse of X and Y. Clutter is recorded in metres, so boxes worked out in points
            // go back through these.
            auto mx = [&](double pt) { return (pt - ox) / k; };
            auto my = [&](double pt) { return (pt - oy) / k; };
            // A reference into the sheet that is returned, so what is added to it below needs no
            // copying at the end.
            std::vector<Clutter>& clutter = sheet.placing.clutter;
            CadPlan p;
            p.width = page.width;
            p.height = page.height;
            // Pieces bring their own outline, pen and hatch. Bands are drawn as bodies without
            // faces, and the outline of their union is added afterwards, which keeps lines from
            // crossing the joints between them.
            if (look.pieces) {
                for (const Piece& piece : l.pieces) p.pieces.push_back(cad_piece(piece, look, k, ox, oy));
            } else {
                for (const Band& b : l.bands) {
                    const bool along_x = b.x1 - b.x0 >= b.y1 - b.y0;
                    CadWall w;
                    // A band becomes its centre line and a thickness in points: one of 4.0 by 0.3
                    // m at 1:100 is a line about 113.4 points long and 8.5 thick.
                    if (along_x) w = {X(b.x0), Y((b.y0 + b.y1) / 2), X(b.x1), Y((b.y0 + b.y1) / 2), (b.y1 - b.y0) * k};
                    else w = {X((b.x0 + b.x1) / 2), Y(b.y0), X((b.x0 + b.x1) / 2), Y(b.y1), (b.x1 - b.x0) * k};
                    w.style = cad_style(b.freestanding && look.free_outline ? Fill::Outline : b.outer ? look.outer : look.inner);
                    w.faces = false;
                    w.hatch_gap = look.hatch_mm * kPtPerMm;
                    p.walls.push_back(w);
                }
                for (const auto& e : outline_of(l.bands)) p.outline.push_back({X(e[0]), Y(e[1]), X(e[2]), Y(e[3])});
            }
            for (const TrueOpening& o : l.openings) {
                CadOpening c{X(o.line.x1), Y(o.line.y1), X(o.line.x2), Y(o.line.y2), o.thickness * k};
                c.kind = o.window ? (look.window_faces ? CadOpening::Kind::WindowFaces : CadOpening::Kind::WindowThree)
                         : o.kind == DoorKind::Double ? CadOpening::Kind::DoubleDoor
                         : o.kind == DoorKind::Sliding ? CadOpening::Kind::SlidingDoor
                                                        : CadOpening::Kind::Door;
                c.hinge_at_end = o.hinge_at_end;
                c.other_side = o.other_side;
                c.jambs = look.window_jambs;
                // Number of straight segments the door's arc is broken into; 0 stands for a look
                // that does not use polylines.
                c.arc_segments = look.arc_polylines ? 20 : 0;
                // The two exceptions are exclusive, so a door always shows at least one of leaf
                // and arc.
                c.leaf = doors != DoorStyle::ArcAlone;
                c.arc = doors != DoorStyle::LeafAlone;
                p.openings.push_back(c);
            }
            if (full) {
                const Lines f = furniture(l);
                for (const auto& s : f.lines) p.thin.push_back({X(s[0]), Y(s[1]), X(s[2]), Y(s[3])});
                for (const auto& s : f.fine) p.fine.push_back({X(s[0]), Y(s[1]), X(s[2]), Y(s[3])});
                for (const auto& c : f.circles) p.circles.push_back({X(c[0]), Y(c[1]), c[2] * k});
                for (const Item& it : l.items)
                    if (it.kind == Item::Kind::Stair) {
                        const bool along_x = it.x1 - it.x0 >= it.y1 - it.y0;
                        const double len = along_x ? it.x1 - it.x0 : it.y1 - it.y0;
                        // Treads are about 27 cm deep, rounded to a whole number: a flight of 3.0
                        // m gives 11. draw_raster uses the same rule, so both media show the same
                        // stairs.
                        const int treads = static_cast<int>(std::round(len / 0.27));
                        // A reversed flight is handed over with its two corners exchanged, which
                        // turns its direction round without changing the area it covers.
                        if (it.reverse) p.stairs.push_back({X(it.x1), Y(it.y1), X(it.x0), Y(it.y0), treads});
                        else p.stairs.push_back({X(it.x0), Y(it.y0), X(it.x1), Y(it.y1), treads});
                    }
                if (look.tile_pen > 0) {
                    p.tile_pen = look.tile_pen;
                    for (const Room& r : l.rooms) {
                        if (!r.tiled) continue;
                        for (const auto& t : tile_grid(r)) p.tiles.push_back({X(t[0]), Y(t[1]), X(t[2]), Y(t[3])});
                        // One box for the whole room, not one per line, since the grid covers the
                        // floor from face to face.
                        clutter.push_back({"Fliesenraster", r.x0, r.y0, r.x1, r.y1});
                    }
                }
                if (look.scale_bar != ScaleBar::None) {
                    // Blocks 2.5 mm high, their figures 2.2 mm high above them, 10 mm below the
                    // chains (and the axis grid's circles).
                    const double top = Y(l.site_depth) + below - 6 * kPtPerMm, bottom = top + 2.5 * kPtPerMm, size = 2.2 * kPtPerMm;
                    // Only the black blocks are filled; the white ones are the paper inside the
                    // outline drawn next around the full length.
                    for (const auto& [a, b] : black_blocks(look.scale_bar))
                        p.pieces.push_back({{{X(a), top}, {X(b), top}, {X(b), bottom}, {X(a), bottom}}, CadPiece::Fill::Black, 0});
                    p.pieces.push_back({{{X(0), top}, {X(kBarLength), top}, {X(kBarLength), bottom}, {X(0), bottom}}, CadPiece::Fill::None, 0.25});
                    // Moves each digit left by 0.27 of its size, about half its width, so that it
                    // stands centred over its metre mark.
                    for (int m = 0; m <= kBarLength; ++m) p.texts.push_back({X(m) - 0.27 * size, top - 1.5, std::to_string(m), size});
                    p.texts.push_back({X(kBarLength) + 0.5 * size, top - 1.5, "m", size});
                    // mx(X(0) + 1.2 * size) is just 1.2 * size in metres, the room the letter m
                    // takes up to the right of the bar's end.
                    clutter.push_back({"Massstabsbalken", -0.05, my(top - 1.5 - size) - 0.05, kBarLength + mx(X(0) + 1.2 * size), my(bottom) + 0.05});
                }
                // Room names with their areas; a small room's label is wider than the room.
                const double name_size = look.label_mm * kPtPerMm, area_size = 0.75 * name_size;
                for (const Room& r : l.rooms) {
                    const double cx = X(r.label_x), cy = Y(r.label_y);
                    const Label label = label_of(r);
                    const std::string name = win_ansi(label.name), area = win_ansi(label.area);
                    // Line-work names are passed in UTF-8 and the text ones in the PDF's character
                    // set. Both are centred by an estimated half width per byte, 0.37 or 0.27 of
                    // the size.
                    if (look.line_names) p.line_texts.push_back({cx - r.name.size() * name_size * 0.37, cy, r.name, name_size * 0.9});
                    else p.texts.push_back({cx - name.size() * name_size * 0.27, cy, name, name_size});
                    p.texts.push_back({cx - area.size() * area_size * 0.27, cy + area_size * 1.6, area, area_size});
                    // The wider of the two lines decides the box, which may therefore reach past
                    // the walls of a small room and cover them.
                    const double half = std::max(name.size() * name_size * (look.line_names ? 0.37 : 0.28), area.size() * area_size * 0.28);
                    clutter.push_back({"Raumbeschriftung", mx(cx - half - 1), my(cy - name_size - 1), mx(cx + half + 1), my(cy + area_size * 1.6 + 1)});
                }
                // Dimension chains.
                const double size = 2.2 * kPtPerMm;
                // The chain functions work in metres, so the paper distances are divided by k: 9
                // mm at 1:100 becomes 0.9 m. The 9 and 16 mm have to agree with chain_first_mm and
                // chain_step_mm, from which the margins were taken.
                const std::vector<Chain> cs = look.axis_chains
                                                  ? axis_chains(l, look.chain_sides, 9 * kPtPerMm / k, 16 * kPtPerMm / k, 2 * kPtPerMm / k)
                                                  : chains(l, look.chain_sides, look.tiers, chain_first_mm * kPtPerMm / k, chain_step_mm * kPtPerMm / k);
                for (const Chain& c : cs) {
                    CadDimension d;
                    d.horizontal = c.horizontal;
                    d.at = c.horizontal ? Y(c.at) : X(c.at);
                    d.from = c.horizontal ? Y(c.from) : X(c.from);
                    for (const double s : c.stops) d.stops.push_back(c.horizontal ? X(s) : Y(s));
                    d.size = size;
                    for (std::size_t i = 0; i + 1 < c.stops.size(); ++i) {
                        // The figure comes from the stops in metres, not from page positions, so
                        // it states the true length at every scale. A chain of n stops gets n - 1
                        // figures.
                        const std::string fig = figure(c.stops[i + 1] - c.stops[i]);
                        if (!look.line_figures) {
                            d.figures.push_back(fig);
                            continue;
                        }
                        // Figures in line work, written over the line like the text ones.
                        const double mid = (d.stops[i] + d.stops[i + 1]) / 2, w = fig.size() * size * 0.75;
                        if (c.horizontal) p.line_texts.push_back({mid - w / 2, d.at - 1.5, fig, size});
                        else p.line_texts.push_back({d.at - 1.5, mid + w / 2, fig, size, true});
                    }
                    p.dimensions.push_back(std::move(d));
                    const double lo = std::min(c.at, c.from) - 0.05, hi = std::max(c.at, c.from) + 0.05 + size * 1.4 / k;
                    const double a = std::min(c.stops.front(), c.stops.back()) - 0.1, b = std::max(c.stops.front(), c.stops.back()) + 0.1;
                    if (look.axis_chains) {
                        // The extension lines to the outer face and to the outer wall's axis, 12 to
                        // 18 cm apart, at both ends of the chain.
                        const double t = c.stops[1] - c.stops[0];
                        for (const double e0 : {c.stops.front() - 0.05, c.stops.back() - t - 0.05}) {
                            const double e1 = e0 + t + 0.1;
                            clutter.push_back(c.horizontal ? Clutter{"Hilfslinien Achsmass", e0, lo, e1, hi} : Clutter{"Hilfslinien Achsmass", lo, e0, hi, e1});
                        }
                    }
                    // The box is widened by a figure's height on the low side too; `hi` already
                    // contains that on the other. Figures are written above a horizontal chain or
                    // left of a vertical one, which is inwards or outwards depending on the side
                    // of the house.
                    clutter.push_back(c.horizontal ? Clutter{"Masskette", a, lo - size * 1.4 / k, b, hi}
                                                   : Clutter{"Masskette", lo - size * 1.4 / k, a, hi, b});
                }
                if (look.axis_grid) {
                    // The structural axes across the whole house, numbered across and lettered down.
                    const double r = axis_r_mm * kPtPerMm;
                    auto over = [&](int rank) { return overshoot_mm(rank) * kPtPerMm; };
                    // Half the width of the strip recorded along an axis: 0.8 mm on paper but at
                    // least 5 cm in the plan. At 1:100 that is 0.08 m, at 1:50 the 0.05 m minimum
                    // applies.
                    const double band = std::max(0.05, 0.8 * kPtPerMm / k);
                    int n = 0;
                    for (const double x : l.axes_x) {
                        // The ranks match the ends: 2 is the side above and 0 the one below, so
                        // each end clears that side's own chains.
                        const double y0 = Y(0) - over(2), y1 = Y(l.depth) + over(0);
                        p.axes.push_back({X(x), y0, X(x), y1, std::to_string(++n), r, look.dashed_axes});
                        sheet.placing.axes.push_back({x, my(y0), x, my(y1)});
                        // Axis boxes are inserted at the front, so they precede the chains and
                        // labels already in the list. Three go in per axis: the strip along the
                        // line including both circles, and one square of 2 r for each circle.
                        clutter.insert(clutter.begin(), {"Achsraster", x - band, my(y0 - 2 * r), x + band, my(y1 + 2 * r)});
                        clutter.insert(clutter.begin(), {"Achsraster", mx(X(x) - r), my(y0 - 2 * r), mx(X(x) + r), my(y0)});
                        clutter.insert(clutter.begin(), {"Achsraster", mx(X(x) - r), my(y1), mx(X(x) + r), my(y1 + 2 * r)});
                    }
                    char letter = 'A';
                    for (const double y : l.axes_y) {
                        // With an annex the axis stops 6 mm past the house's right face, inside
                        // the annex, instead of running beyond the chains.
                        const double x0 = X(0) - over(1), x1 = X(l.width) + (annex ? 6 * kPtPerMm : over(3));
                        p.axes.push_back({x0, Y(y), x1, Y(y), std::string(1, letter++), r, look.dashed_axes});
                        sheet.placing.axes.push_back({mx(x0), y, mx(x1), y});
                        clutter.insert(clutter.begin(), {"Achsraster", mx(x0 - 2 * r), y - band, mx(x1 + 2 * r), y + band});
                        clutter.insert(clutter.begin(), {"Achsraster", mx(x0 - 2 * r), my(Y(y) - r), mx(x0), my(Y(y) + r)});
                        clutter.insert(clutter.begin(), {"Achsraster", mx(x1), my(Y(y) - r), mx(x1 + 2 * r), my(Y(y) + r)});
                    }
                }
                if (look.frame) p.frame = frame;
                p.title_rows = rows;
                // The scale reached by the loop, which may be coarser than the one the look asked
                // for.
                p.title_scale = "M 1:" + std::to_string(scale);
                // Frame and title block in metres, for telling what lies under a wrong wall.
                const double fin = frame + 4 + 2;
                // Four strips for the top, bottom, left and right of the frame, each from 2 points
                // outside it to 6 points inside. They are recorded only if a frame is drawn.
                for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{
                         {frame - 2, frame - 2, page.width - frame + 2, fin},
                         {frame - 2, page.height - fin, page.width - frame + 2, page.height - frame + 2},
                         {frame - 2, frame - 2, fin, page.height - frame + 2},
                         {page.width - fin, frame - 2, page.width - frame + 2, page.height - frame + 2}})
                    if (look.frame) clutter.push_back({"Rahmen", mx(x0), my(y0), mx(x1), my(y1)});
                const double inset = look.frame ? frame + 4 : 20;  // where the title block's corner lies
                clutter.push_back({"Plankopf", mx(page.width - inset - 262), my(page.height - inset - title_h - 2),
                                   mx(page.width - inset + 2), my(page.height - inset + 2)});
            }
            sheet.pdf.pages.push_back(cad_page(p));
            return sheet;
        }
    }
}

namespace {

// The bitmap's margins around the house in metres (room for one chain less and one tier less than
// the PDF page has, and for the title block) and its size in pixels.
struct RasterFrame {
    int tiers = 1, sides = 2;
    double left = 0, right = 0, above = 0, below = 0;
    std::uint32_t width = 0, height = 0;
};

// A terrace beside the house's right face: a hatched area of vertical strokes around a dark band
// (its curb), which is no wall.
struct Terrace {
    // All in metres: distance from the site's edge, width of the area, spacing of the strokes and
    // height of the dark band.
    double gap = 0.4, width = 2.0, stroke_gap = 0.1, band = 0.14;
};
// Shared by raster_frame(), which reserves the room, and draw_raster(), which fills it, so a
// change here keeps both in step.
constexpr Terrace kTerrace;

// Below the chains, the scale bar's figures and its blocks 20 cm high.
constexpr double kBarRoom = 0.8;

// The single source of the bitmap's layout, used by raster_size() and draw_raster(), so the
// announced size is the drawn one. It depends on the layout alone: clean, full and noisy bitmaps
// share one size and one placing.
RasterFrame raster_frame(const Layout& l) {
    RasterFrame f;
    // One chain and two sides are the least, however few the PDF page has, so there is always room
    // for chains below and on the left.
    f.tiers = std::max(1, l.cad.tiers - 1);
    f.sides = std::max(2, l.cad.chain_sides - 1);
    // 0.7 and 0.45 are the distances draw_raster passes to chains(), plus 0.5 m for the outermost
    // figures; they have to change together. Two tiers give 1.65 m.
    const double ring = 0.7 + 0.45 * (f.tiers - 1) + 0.5, bare = 0.8;
    f.left = f.sides >= 2 ? ring : bare, f.below = ring, f.above = f.sides >= 3 ? ring : bare, f.right = f.sides >= 4 ? ring : bare;
    // The title block is 1.3 m high and ends 0.15 m above the lower edge, so 1.6 m hold it clear
    // of what lies above.
    const double title_h = l.raster.title ? 1.6 : 0;
    if (l.raster.terrace) f.right += kTerrace.width + kTerrace.gap;
    if (l.raster.scale_bar != ScaleBar::None) f.below += kBarRoom;
    // Rounded up so that no part of the drawing is cut off: 12.45 m at 50 pixels per metre need
    // 622.5, so the bitmap gets 623.
    f.width = static_cast<std::uint32_t>(std::ceil((l.site_width + f.left + f.right) * l.raster.px_per_m));
    f.height = static_cast<std::uint32_t>(std::ceil((l.site_depth + f.above + f.below + title_h) * l.raster.px_per_m));
    return f;
}

}  // namespace

std::array<std::uint32_t, 2> raster_size(const Layout& layout) {
    const RasterFrame f = raster_frame(layout);
    return {f.width, f.height};
}


// Draws in grey on `ink` from bottom to top: tiles, wall bodies, wall outlines, openings, then the
// furniture, chains and other extras of a full plan. Blur and noise follow, colours are laid in
// last, and the result is encoded. Later ink covers earlier ink, so the order of the blocks
// matters.
Bitmap draw_raster(const Layout& l, bool noisy, Drawing drawing, DoorStyle doors) {
    const bool full = drawing == Drawing::Full;
    const RasterLook& look = l.raster;
    const double ppm = look.px_per_m;
    const RasterFrame frame = raster_frame(l);
    const int tiers = frame.tiers, sides = frame.sides;
    const double left = frame.left, above = frame.above;
    const std::uint32_t width = frame.width, height = frame.height;
    plan_drawing::Sheet ink(width, height);
    // Wall colours per pixel, kept apart from the grey ink: 0 none, 1 outer, 2 inner. They are
    // merged in only at the end.
    std::vector<std::uint8_t> tint(std::size_t{width} * height, 0);
    auto X = [&](double m) { return (left + m) * ppm; };
    auto Y = [&](double m) { return (above + m) * ppm; };
    auto px = [](double v) { return std::lround(v); };

    Bitmap out;
    out.name = l.name + (noisy ? "-Scan" : "");
    // Taken from the rounded pixel width, so it matches the bitmap exactly and may be a fraction
    // of a pixel more than the margins add up to.
    out.width_m = width / ppm;
    auto look_of = [&](Fill f) {
        if (look.colour && !hatched(f)) return std::string("farbig");
        if (hatched(f)) return std::string(look.hatch_falling ? "Schraffur fallend" : "Schraffur steigend");
        return std::string(fill_name(f));
    };
    out.placing = {ppm / width, ppm / height, left * ppm / width, above * ppm / height, {}, look_of(look.outer), look_of(look.inner), false, {},
                   look.grey_partitions, doors, full && look.tile_line > 0};

    // Tile grids on the tiled floors, under everything else.
    if (out.placing.tiles) {
        // At least one pixel, so that a fine tile line does not vanish at a low resolution.
        const long w = std::max(1L, px(look.tile_line * ppm));
        for (const Room& r : l.rooms) {
            if (!r.tiled) continue;
            for (const auto& t : tile_grid(r)) {
                if (t[0] == t[2]) ink.rect(px(X(t[0]) - w / 2.0), px(Y(t[1])), px(X(t[0]) - w / 2.0) + w, px(Y(t[3])), 0);
                else ink.rect(px(X(t[0])), px(Y(t[1]) - w / 2.0), px(X(t[2])), px(Y(t[1]) - w / 2.0) + w, 0);
            }
            out.placing.clutter.push_back({"Fliesenraster", r.x0, r.y0, r.x1, r.y1});
        }
    }

    // Wall bodies.
    // Pens of a plan printed at 1:100 and scanned: 0.18 mm for hatches, furniture and chains, 0.25 mm
    // for doors and stairs, 0.35 mm for the wall outline.
    const double hatch_gap = 0.13 * ppm, hatch_w = std::max(1.5, 0.018 * ppm), hatch_dy = look.hatch_falling ? 1 : -1;
    // The bands that get a drawn outline. Grey partitions stay out, so a wall's outline also runs
    // on where such a partition meets it.
    std::vector<Band> outlined;
    for (const Band& b : l.bands) {
        const Fill fill = b.outer ? look.outer : look.inner;
        // Edges are rounded, not sizes, so two bands with a common edge also share the pixel
        // boundary, without a gap or overlap.
        const long x0 = px(X(b.x0)), y0 = px(Y(b.y0)), x1 = px(X(b.x1)), y1 = px(Y(b.y1));
        // Light-grey partitions: evenly filled, without an outline.
        if (look.grey_partitions && b.partition) {
            ink.rect(x0, y0, x1, y1, 190);
            continue;
        }
        outlined.push_back(b);
        if (look.colour && !hatched(fill)) {
            const std::uint8_t colour = b.outer ? 1 : 2;
            // This writes straight into the array, so the band is clipped to the sheet first. The
            // far edges are exclusive.
            for (long y = std::max(0L, y0); y < std::min<long>(height, y1); ++y)
                for (long x = std::max(0L, x0); x < std::min<long>(width, x1); ++x) tint[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = colour;
            continue;
        }
        switch (fill) {
            case Fill::Solid: ink.rect(x0, y0, x1, y1, 0); break;
            case Fill::DarkGrey: ink.rect(x0, y0, x1, y1, 90); break;
            case Fill::LightGrey: ink.rect(x0, y0, x1, y1, 175); break;
            case Fill::HatchStrokes:
            // Pixel rows count downwards, so a step of (1, -1) rises to the right and (1, 1)
            // falls.
            case Fill::HatchPath: ink.stripes(x0, y0, x1, y1, 1, hatch_dy, hatch_gap, hatch_w, 0); break;
            case Fill::Outline: break;
        }
    }
    // Widths scale with the resolution but have a floor in pixels, so lines stay visible in small
    // bitmaps.
    const double face_w = std::max(2.0, 0.035 * ppm), thin = std::max(1.5, 0.018 * ppm), pen = std::max(2.0, 0.025 * ppm);
    for (const auto& e : outline_of(outlined)) ink.line(X(e[0]), Y(e[1]), X(e[2]), Y(e[3]), face_w, 0);
    // Doors and windows.
    for (const TrueOpening& o : l.openings) {
        const Dir d = dir_of(o.line);
        // The direction turned by a quarter: for an opening running to the right it points down.
        // Offsets in at() are measured along it, and the sign chosen by other_side refers to it.
        const double nx = -d.uy, ny = d.ux;
        auto at = [&](double s, double off) { return std::array<double, 2>{X(o.line.x1 + d.ux * s + nx * off), Y(o.line.y1 + d.uy * s + ny * off)}; };
        if (o.window) {
            for (const double off : {-o.thickness / 3, 0.0, o.thickness / 3}) {
                const auto a = at(0, off), b = at(d.len, off);
                ink.line(a[0], a[1], b[0], b[1], thin, 0);
            }
            continue;
        }
        if (o.kind == DoorKind::Sliding) {
            // Two leaves of 55 % each, one on either side of the axis, overlapping in the middle.
            // At 2.0 m they cover 0 to 1.1 and 0.9 to 2.0 m.
            const double p = o.thickness / 3, l55 = d.len * 0.55;
            for (const auto& [s0, s1, o0, o1] : {std::array<double, 4>{0, l55, -p, 0}, std::array<double, 4>{d.len - l55, d.len, 0, p}}) {
                const auto a = at(s0, o0), b = at(s1, o1);
                // The two corners may come in any order, depending on the direction of the
                // opening's line, so they are sorted for the outline.
                ink.outline(std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1]), thin, 0);
            }
            continue;
        }
        // The leaf hangs at the wall's face on the side it opens to, half the thickness off the
        // axis, not on the axis itself.
        const double side = o.other_side ? 1 : -1, face = side * o.thickness / 2;
        // `hinge` is the position along the opening, `dir` the way from there to the other jamb
        // and `r` the leaf's length. The open leaf stands at a right angle to the wall.
        auto leaf = [&](double hinge, double dir, double r) {
            const auto h = at(hinge, face), open = at(hinge, face + side * r);
            if (doors != DoorStyle::ArcAlone) ink.line(h[0], h[1], open[0], open[1], pen, 0);
            if (doors == DoorStyle::LeafAlone) return;
            // The arc from the open leaf's tip to the far jamb, around the hinge.
            const double a_open = std::atan2(open[1] - h[1], open[0] - h[0]);
            const auto shut = at(hinge + dir * r, face);
            const double a_shut = std::atan2(shut[1] - h[1], shut[0] - h[0]);
            // The difference is brought into the range from -π to π so that the arc takes the
            // short way. A leaf open at -π/2 and shut at π differs by 3π/2, which becomes -π/2, a
            // quarter turn instead of three.
            double delta = a_shut - a_open;
            while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
            while (delta < -std::numbers::pi) delta += 2 * std::numbers::pi;
            ink.arc(h[0], h[1], r * ppm, a_open, a_open + delta, thin * 0.8, 40);
        };
        if (o.kind == DoorKind::Double) {
            // Each leaf takes half the width and they are hinged at opposite jambs, so their arcs
            // meet in the middle.
            leaf(0, 1, d.len / 2);
            leaf(d.len, -1, d.len / 2);
        } else if (o.hinge_at_end) {
            leaf(d.len, -1, d.len);
        } else {
            leaf(0, 1, d.len);
        }
    }
    if (full) {
        // Furniture and stairs.
        const Lines f = furniture(l);
        for (const auto& s : f.lines) ink.line(X(s[0]), Y(s[1]), X(s[2]), Y(s[3]), thin, 50);
        for (const auto& s : f.fine) ink.line(X(s[0]), Y(s[1]), X(s[2]), Y(s[3]), std::max(1.0, thin * 0.7), 60);
        for (const auto& c : f.circles) ink.arc(X(c[0]), Y(c[1]), c[2] * ppm, 0, 2 * std::numbers::pi, thin, 50);
        for (const Item& it : l.items) {
            if (it.kind != Item::Kind::Stair) continue;
            ink.outline(X(it.x0), Y(it.y0), X(it.x1), Y(it.y1), pen, 0);
            const bool along_x = it.x1 - it.x0 >= it.y1 - it.y0;
            const double len = along_x ? it.x1 - it.x0 : it.y1 - it.y0;
            const int treads = static_cast<int>(std::round(len / 0.27));
            // Only the lines between treads are drawn, since the outline already gives both ends:
            // 10 treads take 9 lines.
            for (int i = 1; i < treads; ++i) {
                const double t = static_cast<double>(i) / treads;
                if (along_x) ink.line(X(it.x0 + (it.x1 - it.x0) * t), Y(it.y0), X(it.x0 + (it.x1 - it.x0) * t), Y(it.y1), pen, 0);
                else ink.line(X(it.x0), Y(it.y0 + (it.y1 - it.y0) * t), X(it.x1), Y(it.y0 + (it.y1 - it.y0) * t), pen, 0);
            }
            const double cx = (it.x0 + it.x1) / 2, cy = (it.y0 + it.y1) / 2;
            if (along_x) ink.line(X(it.x0), Y(cy), X(it.x1), Y(cy), thin * 0.8, 0);
            else ink.line(X(cx), Y(it.y0), X(cx), Y(it.y1), thin * 0.8, 0);
        }
        // Room names and areas.
        for (const Room& r : l.rooms) {
            const double cx = r.label_x, cy = r.label_y, size = 0.26 * ppm;
            const int letters = static_cast<int>(r.name.size());
            // The sheet is given a number of letters and no words, so labels here only have the
            // extent of text. The area line gets a fixed 7 letters.
            ink.text(X(cx) - letters * size * 0.35, Y(cy) - size, letters, size, 20);
            ink.text(X(cx) - 4 * size * 0.25, Y(cy) + size * 0.4, 7, size * 0.7, 20);
            // Half the label's width in metres. The minimum of 1.0 covers the area line, which
            // starts that far left of the centre even when the name is very short.
            const double half = std::max(letters * 0.35, 1.0) * size / ppm;
            out.placing.clutter.push_back({"Raumbeschriftung", cx - half - 0.05, cy - 0.31, cx + half + 0.05, cy + 0.31});
        }
        // Dimension chains: lines, extension lines, ticks and figures.
        for (const Chain& c : chains(l, sides, tiers, 0.7, 0.45)) {
            // Takes a position along the chain and one across it and swaps them for vertical
            // chains, so the drawing below is written once for both.
            auto P = [&](double along, double across) {
                return c.horizontal ? std::array<double, 2>{X(along), Y(across)} : std::array<double, 2>{X(across), Y(along)};
            };
            // Points away from the house, as extension lines start nearer to it than the chain.
            // They run 10 cm past the dimension line in this direction.
            const double dirn = c.at >= c.from ? 1 : -1;
            const auto a = P(c.stops.front() - 0.1, c.at), b = P(c.stops.back() + 0.1, c.at);
            ink.line(a[0], a[1], b[0], b[1], thin, 0);
            for (std::size_t i = 0; i < c.stops.size(); ++i) {
                const double s = c.stops[i];
                const auto e0 = P(s, c.from), e1 = P(s, c.at + dirn * 0.1);
                ink.line(e0[0], e0[1], e1[0], e1[1], thin, 0);
                const auto t = P(s, c.at);
                // A slanting tick 12 cm wide and high, rising to the right on horizontal and
                // vertical chains alike.
                ink.line(t[0] - 0.06 * ppm, t[1] + 0.06 * ppm, t[0] + 0.06 * ppm, t[1] - 0.06 * ppm, face_w * 0.8, 0);
                if (i + 1 < c.stops.size()) {
                    const double mid = (s + c.stops[i + 1]) / 2, size = 0.16 * ppm;
                    const int letters = static_cast<int>(figure(c.stops[i + 1] - s).size());
                    const auto m = P(mid, c.at);
                    if (c.horizontal) ink.text(m[0] - letters * size * 0.35, m[1] - size * 1.3, letters, size, 0);
                    else ink.text(m[0] - size * 0.4 - letters * size * 0.7, m[1] - size * 1.2, letters, size, 0);
                }
            }
            const double lo = std::min(c.at, c.from) - 0.3, hi = std::max(c.at, c.from) + 0.3;
            const double s0 = c.stops.front() - 0.2, s1 = c.stops.back() + 0.2;
            out.placing.clutter.push_back(c.horizontal ? Clutter{"Masskette", s0, lo, s1, hi} : Clutter{"Masskette", lo, s0, hi, s1});
        }
        if (look.title) {
            // A small title block of four rows in the lower right corner.
            const double x1 = width - 0.2 * ppm, x0 = x1 - 5.0 * ppm, y1 = height - 0.15 * ppm, y0 = y1 - 1.3 * ppm;
            ink.outline(x0, y0, x1, y1, face_w * 0.7, 0);
            for (int i = 1; i < 4; ++i) ink.line(x0, y0 + (y1 - y0) * i / 4, x1, y0 + (y1 - y0) * i / 4, 1.2, 0);
            ink.line(x0 + 1.3 * ppm, y0, x0 + 1.3 * ppm, y1, 1.2, 0);
            for (int i = 0; i < 4; ++i) {
                ink.text(x0 + 0.1 * ppm, y0 + (y1 - y0) * i / 4 + 0.08 * ppm, 6, 0.15 * ppm, 0);
                ink.text(x0 + 1.4 * ppm, y0 + (y1 - y0) * i / 4 + 0.08 * ppm, 14, 0.17 * ppm, 0);
            }
            // From pixels back to metres from the house's origin: divided by the resolution, less
            // the margin.
            out.placing.clutter.push_back({"Plankopf", (x0 / ppm) - left, (y0 / ppm) - above, (x1 / ppm) - left, (y1 / ppm) - above});
        }
    }
    if (full && look.scale_bar != ScaleBar::None) {
        // The bar lies in the strip that raster_frame() added at the very bottom of the `below`
        // margin. Of its 0.8 m, 0.35 are above the blocks for the figures, 0.2 are the blocks and
        // 0.25 stay free.
        const double top = l.site_depth + frame.below - kBarRoom + 0.35, bottom = top + 0.2, size = 0.16 * ppm;
        for (const auto& [a, b] : black_blocks(look.scale_bar)) ink.rect(px(X(a)), px(Y(top)), px(X(b)), px(Y(bottom)), 0);
        ink.outline(X(0), Y(top), X(kBarLength), Y(bottom), thin, 0);
        for (int m = 0; m <= kBarLength; ++m) ink.text(X(m) - size * 0.2, Y(top) - size * 1.4, 1, size, 0);
        ink.text(X(kBarLength) + size * 0.5, Y(top) - size * 1.4, 1, size, 0);
        out.placing.clutter.push_back({"Massstabsbalken", -0.05, top - 1.4 * size / ppm - 0.05, kBarLength + 1.2 * size / ppm, bottom + 0.05});
    }
    if (full && look.terrace) {
        const Terrace& t = kTerrace;
        // Measured from the site's right edge, not the house's, so the terrace also clears an
        // annex. It ends 2.4 m out, exactly the extra width in the right margin.
        const double x0 = l.site_width + t.gap, x1 = x0 + t.width, y0 = l.site_depth * 0.15, y1 = l.site_depth * 0.85;
        const double b0 = y0 + (y1 - y0) * 0.45, b1 = b0 + t.band;
        ink.outline(X(x0), Y(y0), X(x1), Y(y1), thin, 0);
        // Stops half a gap before the right edge, so that rounding in the running sum cannot put a
        // stroke on the outline. With 2.0 m and 0.1 m the strokes stand at 0.1 to 1.9 m, each
        // broken by the dark band.
        for (double x = x0 + t.stroke_gap; x < x1 - t.stroke_gap / 2; x += t.stroke_gap) {
            ink.line(X(x), Y(y0), X(x), Y(b0), thin, 0);
            ink.line(X(x), Y(b1), X(x), Y(y1), thin, 0);
        }
        ink.rect(px(X(x0)), px(Y(b0)), px(X(x1)), px(Y(b1)), 30);
        out.placing.clutter.push_back({"Schraffurfläche", x0, y0, x1, y1});
    }
    if (noisy) {
        // Comes after all the ink, so that lines, fills and text are softened and speckled alike,
        // and before the colours are merged in.
        ink.blur(1);
        ink.noise(7, 5);
    }
    razad_basis::image::RgbaImage img = ink.rgba();
    // Indexed by the tint's value. The white entry only keeps the indices aligned, because pixels
    // without tint are skipped.
    static const std::array<std::array<std::uint8_t, 3>, 3> colours{{{255, 255, 255}, {222, 64, 40}, {240, 190, 70}}};
    for (std::size_t i = 0; i < tint.size(); ++i) {
        // Colour goes only onto pixels that are still nearly white, so outlines and other ink stay
        // visible over a coloured wall.
        if (!tint[i] || ink.gray[i] < 250) continue;
        for (int c = 0; c < 3; ++c) img.pixels[i * 4 + static_cast<std::size_t>(c)] = colours[tint[i]][static_cast<std::size_t>(c)];
    }
    // Encoding and extension depend on the same flag and have to change together.
    out.file = noisy ? jpeg_file(img, 30) : png_file(img);
    out.ext = noisy ? ".jpg" : ".png";
    return out;
}

}  // namespace razad_test::plan_bench
