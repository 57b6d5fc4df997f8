// Walls of whole drawings as drawing programs export them: the walls' bodies drawn as the outline
// of their union, doors and windows in their gaps. A clean drawing keeps every wall that the
// candidates, the recognition's keep and the loose-piece step find, whatever else the sheet holds
// around the plan (dimension chains, frame, title block, an axis grid, a second building).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "planer/walls/vecwalls.h"

namespace {

namespace vw = razad_planer::vecwalls;
using vw::Candidate;
using vw::Point;
using vw::VecPage;

constexpr double kPi = 3.14159265358979323846;

// A wall's body, an axis-parallel box, and the pen its outline is drawn with.
struct Body {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double pen = 0.5;
};

// The outline of the union of the bodies: straight strokes along its boundary, each with the pen
// of the body it bounds, pieces of one pen along one line drawn as one stroke.
std::vector<vw::VecSeg> union_outline(const std::vector<Body>& bodies) {
    std::vector<double> xs, ys;
    for (const Body& b : bodies) xs.insert(xs.end(), {b.x0, b.x1}), ys.insert(ys.end(), {b.y0, b.y1});
    auto uniq = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::abs(a - b) < 1e-9; }), v.end());
    };
    uniq(xs), uniq(ys);
    const long nx = static_cast<long>(xs.size()), ny = static_cast<long>(ys.size());
    // The pen of the body covering cell (i, j), or 0 outside.
    auto pen = [&](long i, long j) {
        if (i < 0 || j < 0 || i >= nx - 1 || j >= ny - 1) return 0.0;
        const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
        for (const Body& b : bodies)
            if (cx > b.x0 && cx < b.x1 && cy > b.y0 && cy < b.y1) return b.pen;
        return 0.0;
    };
    std::vector<vw::VecSeg> out;
    // Edge pieces between cells along each grid line, merged while the pen stays.
    auto edges = [&](bool vertical) {
        const long lines = vertical ? nx : ny, cells = vertical ? ny - 1 : nx - 1;
        for (long l = 0; l < lines; ++l) {
            long start = -1;
            double start_pen = 0;
            for (long c = 0; c <= cells; ++c) {
                double p = 0;
                if (c < cells) {
                    const double a = vertical ? pen(l - 1, c) : pen(c, l - 1), b = vertical ? pen(l, c) : pen(c, l);
                    if ((a > 0) != (b > 0)) p = std::max(a, b);
                }
                if (start >= 0 && p != start_pen) {
                    const double at = vertical ? xs[l] : ys[l];
                    const auto& along = vertical ? ys : xs;
                    const Point a = vertical ? Point{at, along[start]} : Point{along[start], at};
                    const Point b = vertical ? Point{at, along[c]} : Point{along[c], at};
                    out.push_back({a, b, start_pen, 0, {0, 0, 0}});
                    start = -1;
                }
                if (start < 0 && p > 0) start = c, start_pen = p;
            }
        }
    };
    edges(true);
    edges(false);
    return out;
}

// A drawing being made on an A4 landscape sheet: every stroke and fill is a path of its own.
struct Sheet {
    VecPage page;
    std::vector<Body> walls;
    explicit Sheet(double w = 842, double h = 595) { page.width = w, page.height = h; }

    Sheet& wall(double x0, double y0, double x1, double y1, double pen = 0.5) {
        walls.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), pen});
        return *this;
    }
    Sheet& line(Point a, Point b, double width = 0.25) {
        page.segs.push_back({a, b, width, key(), {0, 0, 0}});
        return *this;
    }
    // Three thin lines along a window's gap, given by the gap's box.
    Sheet& window(double x0, double y0, double x1, double y1) {
        const bool along_x = x1 - x0 >= y1 - y0;
        for (const double f : {1 / 6.0, 0.5, 5 / 6.0}) {
            if (along_x) line({x0, y0 + (y1 - y0) * f}, {x1, y0 + (y1 - y0) * f});
            else line({x0 + (x1 - x0) * f, y0}, {x0 + (x1 - x0) * f, y1});
        }
        return *this;
    }
    // A door's leaf standing open at the hinge and its quarter arc of 12 strokes back to the far
    // jamb, both on the side `side` (+1 or -1, y or x growing) of the gap's box.
    Sheet& door(double x0, double y0, double x1, double y1, bool hinge_at_start, int side) {
        const bool along_x = x1 - x0 >= y1 - y0;
        const double s0 = along_x ? x0 : y0, s1 = along_x ? x1 : y1, r = s1 - s0;
        const double face = side > 0 ? (along_x ? y1 : x1) : (along_x ? y0 : x0);
        const double hinge = hinge_at_start ? s0 : s1, dir = hinge_at_start ? 1 : -1;
        auto at = [&](double s, double n) { return along_x ? Point{s, face + side * n} : Point{face + side * n, s}; };
        line(at(hinge, 0), at(hinge, r));
        const std::uint32_t arc = key();
        for (int k = 0; k < 12; ++k) {
            const double a0 = kPi / 2 * k / 12, a1 = kPi / 2 * (k + 1) / 12;
            page.segs.push_back({at(hinge + dir * r * std::sin(a0), r * std::cos(a0)),
                                 at(hinge + dir * r * std::sin(a1), r * std::cos(a1)), 0.25, arc, {0, 0, 0}});
        }
        return *this;
    }
    // A dimension chain along x (or y) at `at`: its line through the stops, an extension line from
    // `from` to 2 beyond the line at every stop, a tick (or a dot) at every stop and a figure over
    // every interval.
    Sheet& chain(bool along_x, double at, double from, const std::vector<double>& stops, bool dots = false,
                 double pen = 0.18) {
        auto pt = [&](double s, double n) { return along_x ? Point{s, n} : Point{n, s}; };
        const double out = at > from ? 2 : -2;
        line(pt(stops.front() - 2, at), pt(stops.back() + 2, at), pen);
        for (const double s : stops) {
            line(pt(s, from), pt(s, at + out), pen);
            if (dots) {
                std::vector<Point> dot;
                for (int k = 0; k < 8; ++k) dot.push_back(pt(s + std::cos(k * kPi / 4), at + std::sin(k * kPi / 4)));
                page.fills.push_back({dot, key(), {0, 0, 0}});
            } else {
                line(pt(s - 1.5, at + 1.5), pt(s + 1.5, at - 1.5), 0.5);
            }
        }
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const Point c = pt((stops[i] + stops[i + 1]) / 2, at - 4);
            page.texts.push_back({c.x - 6, c.y - 3, c.x + 6, c.y + 3});
        }
        return *this;
    }
    // The figure "50" drawn as line work, 4.2 wide and 6.2 high, each digit a path of its own, its
    // lower left corner at (x, y).
    Sheet& line_figure(double x, double y) {
        const std::uint32_t five = key();
        const Point f[] = {{x + 4.2, y - 6.2}, {x, y - 6.2}, {x, y - 3.1}, {x + 4.2, y - 3.1}, {x + 4.2, y}, {x, y}};
        for (int k = 0; k < 5; ++k) page.segs.push_back({f[k], f[k + 1], 0.5, five, {0, 0, 0}});
        const std::uint32_t zero = key();
        const double z = x + 4.7;
        const Point o[] = {{z, y - 6.2}, {z + 4.2, y - 6.2}, {z + 4.2, y}, {z, y}};
        for (int k = 0; k < 4; ++k) page.segs.push_back({o[k], o[(k + 1) % 4], 0.5, zero, {0, 0, 0}});
        page.segs.push_back({{z, y}, {z + 4.2, y - 6.2}, 0.5, zero, {0, 0, 0}});
        return *this;
    }
    // A double line around the sheet, `m` and `m` + 4 from its edges.
    Sheet& frame(double m, double pen = 0.5) {
        for (const double d : {m, m + 4}) {
            const Point a{d, d}, b{page.width - d, d}, c{page.width - d, page.height - d}, e{d, page.height - d};
            line(a, b, pen).line(b, c, pen).line(c, e, pen).line(e, a, pen);
        }
        return *this;
    }
    // A title block of rows 14 high and 260 wide in the corner (x1, y1), a label and a value in
    // every row, a column line after the labels.
    Sheet& title(double x1, double y1, int rows, double pen = 0.5) {
        const double x0 = x1 - 260, y0 = y1 - 14 * rows;
        for (int r = 0; r <= rows; ++r) line({x0, y0 + 14 * r}, {x1, y0 + 14 * r}, pen);
        line({x0, y0}, {x0, y1}, pen).line({x0 + 70, y0}, {x0 + 70, y1}, pen).line({x1, y0}, {x1, y1}, pen);
        for (int r = 0; r < rows; ++r) {
            page.texts.push_back({x0 + 4, y0 + 14 * r + 4, x0 + 40, y0 + 14 * r + 10});
            page.texts.push_back({x0 + 74, y0 + 14 * r + 3, x0 + 150, y0 + 14 * r + 11});
        }
        return *this;
    }
    // A wall's body drawn on its own: its outline as one closed path with the pen given, and a hatch
    // at 45 degrees of strokes `gap` apart, each a path of its own.
    Sheet& piece(double x0, double y0, double x1, double y1, double gap = 3, double pen = 0.5) {
        walls.push_back({x0, y0, x1, y1, pen});
        const std::uint32_t outline = key();
        const Point c[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int k = 0; k < 4; ++k) page.segs.push_back({c[k], c[(k + 1) % 4], pen, outline, {0, 0, 0}});
        // Strokes x + y = d, clipped to the box.
        for (double d = x0 + y0 + gap; d < x1 + y1; d += gap) {
            const Point a{std::max(x0, d - y1), std::min(y1, d - x0)}, b{std::min(x1, d - y0), std::max(y0, d - x1)};
            line(a, b, 0.18);
        }
        return *this;
    }
    // A wall's body of any outline drawn on its own as one closed path, filled dark grey when
    // `filled`; `body` is the box it is expected within.
    Sheet& polygon(const std::vector<Point>& pts, Body body, bool filled) {
        walls.push_back(body);
        if (filled) page.fills.push_back({pts, key(), {90, 90, 90}});
        const std::uint32_t outline = key();
        for (std::size_t k = 0; k < pts.size(); ++k)
            page.segs.push_back({pts[k], pts[(k + 1) % pts.size()], 0.5, outline, {0, 0, 0}});
        return *this;
    }
    // The walls' bodies filled dark without outline, each a path of its own.
    Sheet& filled() {
        for (const Body& b : walls)
            page.fills.push_back({{{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}, key(), {40, 40, 40}});
        return *this;
    }
    // The walls' outline, drawn after everything added so far.
    Sheet& outline() {
        for (vw::VecSeg s : union_outline(walls)) {
            s.path = key();
            page.segs.push_back(s);
        }
        return *this;
    }
    std::uint32_t key() { return static_cast<std::uint32_t>(page.segs.size() + page.fills.size() + 1000); }
};

// How far a found wall runs along a true wall's body: its centre line inside the body grown by 1.
bool along(const Candidate& c, const Body& b) {
    auto in = [&](Point p) { return p.x >= b.x0 - 1 && p.x <= b.x1 + 1 && p.y >= b.y0 - 1 && p.y <= b.y1 + 1; };
    return in(c.a) && in(c.b) && !c.wall_type.value_or("").starts_with("sia-tuer") && c.wall_type != "fenster";
}

// The true walls of the sheet that the recognition's own stages find (the candidates kept by
// their kind and the loose-piece step) and that `detect` has lost.
std::vector<std::string> lost_walls(const Sheet& s) {
    const std::vector<Candidate> all = vw::candidates(s.page);
    std::vector<Candidate> kept;
    for (const Candidate& c : all)
        if (c.feature.source == 1 || c.feature.source == 2 || (c.feature.source == 0 && c.feature.line_width >= 1.4))
            kept.push_back(c);
    const std::vector<Candidate> staged = vw::drop_loose_strokes(kept, s.page);
    const std::vector<Candidate> found = vw::detect(s.page);
    std::vector<std::string> lost;
    for (const Candidate& c : staged) {
        const bool true_wall = std::any_of(s.walls.begin(), s.walls.end(), [&](const Body& b) { return along(c, b); });
        if (true_wall && std::find(found.begin(), found.end(), c) == found.end()) {
            char text[96];
            std::snprintf(text, sizeof text, "%.1f,%.1f-%.1f,%.1f", c.a.x, c.a.y, c.b.x, c.b.y);
            lost.push_back(text);
        }
    }
    return lost;
}

// The found walls (not doors and windows) along no true wall.
std::vector<std::string> walls_beside(const Sheet& s) {
    std::vector<std::string> beside;
    for (const Candidate& w : vw::detect(s.page)) {
        const bool opening = w.wall_type.value_or("").starts_with("sia-tuer") || w.wall_type == "fenster";
        if (!opening && std::none_of(s.walls.begin(), s.walls.end(), [&](const Body& b) { return along(w, b); })) {
            char text[96];
            std::snprintf(text, sizeof text, "%.1f,%.1f-%.1f,%.1f", w.a.x, w.a.y, w.b.x, w.b.y);
            beside.push_back(text);
        }
    }
    return beside;
}

// How many true walls have a found wall along them.
int walls_found(const Sheet& s) {
    const std::vector<Candidate> found = vw::detect(s.page);
    int n = 0;
    for (const Body& b : s.walls)
        n += std::any_of(found.begin(), found.end(), [&](const Candidate& c) { return along(c, b); });
    return n;
}

// A house of 200 × 140 from (x, y), outer walls 10 thick, one partition 6 thick across it with a
// door, a window in the south wall.
Sheet& house(Sheet& s, double x, double y, double partition_pen = 0.5) {
    s.wall(x, y, x + 200, y + 10).wall(x, y + 130, x + 60, y + 140).wall(x + 100, y + 130, x + 200, y + 140);
    s.wall(x, y + 10, x + 10, y + 130).wall(x + 190, y + 10, x + 200, y + 130);
    s.wall(x + 117, y + 10, x + 123, y + 70, partition_pen).wall(x + 117, y + 100, x + 123, y + 130, partition_pen);
    s.window(x + 60, y + 130, x + 100, y + 140);
    s.door(x + 117, y + 70, x + 123, y + 100, true, 1);
    return s;
}

}  // namespace

// A second building on the sheet (a garage beside the house) keeps its walls.
TEST(VecPlans, ASecondBuildingOnTheSheetKeepsItsWalls) {
    Sheet s;
    house(s, 100, 150);
    s.wall(540, 170, 660, 178).wall(540, 262, 660, 270).wall(540, 178, 548, 262).wall(652, 178, 660, 262);
    s.outline();
    EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), static_cast<int>(s.walls.size()));
}

// Partitions drawn with a thinner pen than the outer walls are walls.
TEST(VecPlans, PartitionsDrawnWithAThinnerPenAreWalls) {
    Sheet s;
    house(s, 100, 150, 0.25);
    s.outline();
    EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), static_cast<int>(s.walls.size()));
}

// An axis grid drawn through the plan, its lines running through walls both ways, takes no wall.
TEST(VecPlans, AnAxisGridThroughThePlanTakesNoWall) {
    for (const bool both_ways : {false, true}) {
        SCOPED_TRACE(both_ways ? "axes both ways" : "axes across");
        Sheet s;
        house(s, 100, 150);
        for (const double x : {160.0, 250.0}) s.line({x, 120}, {x, 320}, 0.18);
        if (both_ways)
            for (const double y : {200.0, 260.0}) s.line({70, y}, {330, y}, 0.18);
        s.outline();
        EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
        EXPECT_EQ(walls_found(s), static_cast<int>(s.walls.size()));
    }
}

// What the sheet adds around a plan is told by what it is, drawn with the walls' own pen: the tiers
// of a dimension chain 7 mm apart with ticks or dots at their stops, the extension lines of stops
// 5 apart, a double line around the sheet and a title block's rows of cells with text. Nothing of
// it is a wall, and the house keeps its seven.
TEST(VecPlans, DimensionChainsFrameAndTitleBlockAreNoWalls) {
    struct Case {
        const char* name;
        std::function<void(Sheet&)> add;
    } cases[] = {
        {"two tiers with ticks",
         [](Sheet& s) { s.chain(true, 320, 295, {100, 160, 200, 300}, false, 0.5).chain(true, 340, 295, {100, 300}, false, 0.5); }},
        {"two tiers with dots",
         [](Sheet& s) { s.chain(false, 60, 95, {150, 220, 290}, true, 0.5).chain(false, 40, 95, {150, 290}, true, 0.5); }},
        {"extension lines of stops 5 apart",
         [](Sheet& s) { s.chain(true, 330, 295, {100, 105, 190, 195, 300}, false, 0.5); }},
        {"a frame", [](Sheet& s) { s.frame(28); }},
        {"a title block", [](Sheet& s) { s.title(780, 560, 5); }},
        {"a frame and a title block in its corner", [](Sheet& s) { s.frame(28).title(842 - 32, 595 - 32, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        house(s, 100, 150);
        c.add(s);
        s.outline();
        EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
        EXPECT_EQ(walls_beside(s), std::vector<std::string>{});
        EXPECT_EQ(walls_found(s), 7);
    }
}

namespace {

// Counts the doors and windows found.
std::array<int, 2> openings_found(const Sheet& s) {
    std::array<int, 2> n{};
    for (const Candidate& c : vw::detect(s.page)) {
        n[0] += c.wall_type.value_or("").starts_with("sia-tuer");
        n[1] += c.wall_type == "fenster";
    }
    return n;
}

// A flat at 1:100 on A4 (36.5 cm are 10.35 units, 1 m 28.35) whose south wall has a window on every
// free stretch and doors near its corners and a partition: pieces of 5 to 40 units between them.
Sheet short_pieces() {
    Sheet s;
    s.page.scales = {100};
    constexpr double t = 10.35, x0 = 100, x1 = 500, y0 = 100, y1 = 350;
    s.wall(x0, y0, x1, y0 + t).wall(x0, y0 + t, x0 + t, y1).wall(x1 - t, y0 + t, x1, y1);
    s.wall(300, y0 + t, 306, y1 - t);
    // Along the south wall: pieces and openings, from west to east.
    s.wall(x0, y1 - t, 115, y1);  // corner piece, 15
    s.window(115, y1 - t, 160, y1);
    s.wall(160, y1 - t, 180, y1);  // between two windows, 20
    s.window(180, y1 - t, 240, y1);
    s.wall(240, y1 - t, 270, y1);  // between a window and a door, 30
    s.door(270, y1 - t, 298, y1, true, -1);
    s.wall(298, y1 - t, 318, y1);  // the partition's foot, 20
    s.window(318, y1 - t, 380, y1);
    s.wall(380, y1 - t, 455, y1);
    s.door(455, y1 - t, 483, y1, false, -1);
    s.wall(483, y1 - t, x1, y1);  // beside the corner, 17
    return s.outline();
}

}  // namespace

// A short piece of wall in line with the wall it continues, between a corner and an opening or
// between two openings, is a wall, and the doors and windows beside it are found, whether too short
// to be a candidate or too short to stand alone; so is a short partition between two walls (an
// overlap of its faces below 2 % of the page's diagonal).
TEST(VecPlans, ShortPiecesJoinedToTheWallsAreWalls) {
    const Sheet s = short_pieces();
    EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), static_cast<int>(s.walls.size()));
    EXPECT_EQ(openings_found(s), (std::array<int, 2>{2, 3}));
    // On an A3 sheet, a piece 50 long between two windows 25 wide in a wall 6 thick: long enough to
    // be a candidate, too short to stand alone (4 % of the page's diagonal) and touching no other
    // wall (the windows' lines pair into pieces only).
    Sheet loose(1190, 842);
    loose.page.scales = {100};
    loose.wall(100, 100, 150, 106).window(150, 100, 175, 106).wall(175, 100, 225, 106).window(225, 100, 250, 106);
    loose.wall(250, 100, 400, 106).wall(100, 106, 106, 250).wall(394, 106, 400, 250).outline();
    EXPECT_EQ(lost_walls(loose), std::vector<std::string>{});
    EXPECT_EQ(walls_found(loose), static_cast<int>(loose.walls.size()));
    EXPECT_EQ(openings_found(loose), (std::array<int, 2>{0, 2}));
    // A corridor between two walls 6 thick, 18 apart, closed by a partition 4 thick across it.
    Sheet corridor;
    corridor.wall(100, 200, 400, 206).wall(100, 224, 400, 230).wall(250, 206, 254, 224).outline();
    EXPECT_EQ(lost_walls(corridor), std::vector<std::string>{});
    EXPECT_EQ(walls_found(corridor), 3);
}

// A short piece of wall drawn as a path of its own, no larger than a letter, with its hatch strokes
// and the jambs of its windows beside it, is no lettering: it, its neighbours and their windows
// are found.
TEST(VecPlans, AShortPieceDrawnOnItsOwnIsNoLettering) {
    Sheet s;
    s.page.scales = {100};
    // A room's walls 8.5 thick as one outline; its south wall a long piece, a window, a piece 20
    // long, a window, a long piece, each hatched and drawn on its own.
    s.wall(100, 200, 400, 208.5).wall(100, 208.5, 108.5, 341.5).wall(391.5, 208.5, 400, 341.5).outline();
    const std::size_t room = s.walls.size();
    s.piece(100, 341.5, 200, 350).window(200, 341.5, 240, 350).piece(240, 341.5, 260, 350);
    s.window(260, 341.5, 300, 350).piece(300, 341.5, 400, 350);
    const std::vector<Candidate> found = vw::detect(s.page);
    for (std::size_t i = room; i < s.walls.size(); ++i)
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Candidate& c) { return along(c, s.walls[i]); }))
            << "piece " << i;
    EXPECT_EQ(openings_found(s), (std::array<int, 2>{0, 2}));
    EXPECT_TRUE(vw::strip_text(s.page).texts.empty());
}

// Walls drawn piece by piece, each a closed outline mitred where it meets the next at a corner (and
// filled or not): the short corner pieces between the corner and a window run along their faces
// and are walls, and the windows beside them are found.
TEST(VecPlans, MitredCornerPiecesAreWalls) {
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "outlines only");
        Sheet s;
        s.page.scales = {100};
        constexpr double t = 10.35;
        // The corner at (100, 100); a piece 30 long to the east and one 40 long to the south, then
        // a window 40 wide and a long piece in each direction.
        s.polygon({{100, 100}, {130, 100}, {130, 100 + t}, {100 + t, 100 + t}}, {100, 100, 130, 100 + t}, filled);
        s.polygon({{100, 100}, {100 + t, 100 + t}, {100 + t, 140}, {100, 140}}, {100, 100, 100 + t, 140}, filled);
        s.window(130, 100, 170, 100 + t).window(100, 140, 100 + t, 180);
        s.polygon({{170, 100}, {330, 100}, {330, 100 + t}, {170, 100 + t}}, {170, 100, 330, 100 + t}, filled);
        s.polygon({{100, 180}, {100 + t, 180}, {100 + t, 330}, {100, 330}}, {100, 180, 100 + t, 330}, filled);
        const std::vector<Candidate> found = vw::detect(s.page);
        for (const Body& b : s.walls) {
            const auto on = std::find_if(found.begin(), found.end(), [&](const Candidate& c) { return along(c, b); });
            ASSERT_NE(on, found.end()) << b.x0 << ", " << b.y0;
            const double off = std::fmod(vw::angle(on->a, on->b), 90);
            EXPECT_LT(std::min(off, 90 - off), 1e-9) << "aslant: " << b.x0 << ", " << b.y0;
        }
        EXPECT_EQ(openings_found(s), (std::array<int, 2>{0, 2}));
    }
}

// Furniture beside the walls is no wall, drawn with a thinner pen than the walls' outlines or beside
// walls drawn as fills without outline (whose pen is none): beds against a wall with their pillows
// (whose edges and the bed's pair into short pieces meeting one another), a wardrobe with its
// middle line, a bath's double rim.
TEST(VecPlans, FurnitureBesideTheWallsIsNoWall) {
    for (const bool fills : {false, true}) {
        SCOPED_TRACE(fills ? "walls filled" : "walls outlined");
        auto box = [](Sheet& s, double x0, double y0, double x1, double y1) {
            s.line({x0, y0}, {x1, y0}).line({x1, y0}, {x1, y1}).line({x1, y1}, {x0, y1}).line({x0, y1}, {x0, y0});
        };
        Sheet s;
        s.page.scales = {100};
        house(s, 100, 150);
        // A partition between two rooms, and a bed 2 × 0.9 m on either side of it 2 cm off the west
        // wall's face, its pillow 8 cm inside it and the fold of its blanket.
        s.wall(110, 208.5, 217, 212.75);
        for (const double y : {182.4, 213.3}) {
            box(s, 110.6, y, 167.3, y + 25.5);
            box(s, 112.9, y + 2.27, 124.2, y + 23.23);
            s.line({131.9, y}, {131.9, y + 25.5});
        }
        box(s, 130, 160.6, 181, 177.6);
        s.line({130, 169.1}, {181, 169.1});
        box(s, 240, 160.6, 288, 181.9);
        box(s, 242, 162.6, 286, 179.9);
        if (fills) s.filled();
        else s.outline();
        EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
        EXPECT_EQ(walls_beside(s), std::vector<std::string>{});
        EXPECT_EQ(walls_found(s), 8);
    }
}

// A wall that must join the walls (drawn with a thinner pen, or an outline beside walls drawn as
// fills) is a wall where it ends free in a room, closed there by a line across its band, and where
// other walls end on it in T junctions, as the outer walls of a house whose partitions are fills.
TEST(VecPlans, WallsEndingInARoomOrCarryingPartitionsStand) {
    // A partition drawn with a thinner pen from the north wall into the room, ending free.
    Sheet free_end;
    house(free_end, 100, 150);
    free_end.wall(160, 160, 164, 220, 0.25).outline();
    EXPECT_EQ(lost_walls(free_end), std::vector<std::string>{});
    EXPECT_EQ(walls_found(free_end), static_cast<int>(free_end.walls.size()));
    // Outer walls 10 thick as outlines with two windows, partitions 6 thick as fills that draw more
    // than the outlines' pairs.
    Sheet mixed;
    mixed.page.scales = {100};
    mixed.wall(100, 100, 120, 110).wall(150, 100, 400, 110).wall(100, 290, 350, 300).wall(380, 290, 400, 300);
    mixed.wall(100, 110, 110, 290).wall(390, 110, 400, 290);
    mixed.window(120, 100, 150, 110).window(350, 290, 380, 300).outline();
    std::vector<Body> fills;
    for (const double x : {160.0, 220.0, 280.0, 340.0}) fills.push_back({x, 110, x + 6, 290});
    for (const double y : {150.0, 230.0, 260.0})
        for (const auto& [x0, x1] : {std::pair{110.0, 160.0}, {166.0, 220.0}, {226.0, 280.0}, {286.0, 340.0}, {346.0, 390.0}})
            fills.push_back({x0, y, x1, y + 6});
    for (const Body& b : fills) {
        mixed.walls.push_back(b);
        mixed.page.fills.push_back({{{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}, mixed.key(), {40, 40, 40}});
    }
    EXPECT_EQ(lost_walls(mixed), std::vector<std::string>{});
    EXPECT_EQ(walls_found(mixed), static_cast<int>(mixed.walls.size()));
}

// A partition standing free in a room, closed at both ends, is a wall, drawn with a thinner pen than
// the outer walls, hatched or not, or as an outline beside walls filled without one; a box of
// furniture as large, holding its inner detail (its diagonals, a sink), is none.
TEST(VecPlans, APartitionStandingFreeInARoomIsAWall) {
    // A house at 1:100; in its western room a body 2.5 m long from (150, 180), 14 cm thick as a
    // partition, 40 or 60 cm as furniture.
    auto box = [](Sheet& s, double x0, double y0, double x1, double y1) {
        s.line({x0, y0}, {x1, y0}).line({x1, y0}, {x1, y1}).line({x1, y1}, {x0, y1}).line({x0, y1}, {x0, y0});
    };
    struct Case {
        const char* name;
        bool filled;  // the house's walls filled without outline
        std::function<void(Sheet&)> add;
        bool wall;
    } cases[] = {
        {"a partition drawn with a thinner pen", false, [](Sheet& s) { s.wall(150, 180, 154, 251, 0.25); }, true},
        {"the same hatched", false, [](Sheet& s) { s.piece(150, 180, 154, 251, 3, 0.25); }, true},
        {"an outline beside walls filled without one", true,
         [](Sheet& s) {
             s.polygon({{150, 180}, {154, 180}, {154, 251}, {150, 251}}, {150, 180, 154, 251}, false);
         },
         true},
        {"a box with its diagonals", false,
         [&](Sheet& s) {
             box(s, 150, 180, 161.3, 251);
             s.line({150, 180}, {161.3, 251}).line({161.3, 180}, {150, 251});
         },
         false},
        {"a counter with a sink", false,
         [&](Sheet& s) { box(s, 150, 180, 167, 251), box(s, 152.5, 190, 164.5, 204); }, false},
        {"a counter with a sink beside walls filled without outline", true,
         [&](Sheet& s) { box(s, 150, 180, 167, 251), box(s, 152.5, 190, 164.5, 204); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        s.page.scales = {100};
        house(s, 100, 150);
        if (c.filled) s.filled();
        c.add(s);
        if (!c.filled) s.outline();
        EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
        EXPECT_EQ(walls_beside(s), std::vector<std::string>{});
        EXPECT_EQ(walls_found(s), c.wall ? 8 : 7);
    }
}

// The joints of a tiled floor, lines of a fine pen every 20 cm across a room from face to face, pair
// as the faces of thin walls do and meet the walls at both ends, but the floor's other joints cross
// them: they are no walls, the wall between two tiled rooms stays, and where the walls are filled
// without outline the joints do not pass for the walls' pen.
TEST(VecPlans, TheJointsOfATiledFloorAreNoWalls) {
    for (const bool fills : {false, true}) {
        SCOPED_TRACE(fills ? "walls filled" : "walls outlined");
        Sheet s;
        s.page.scales = {100};
        house(s, 100, 150);
        // Both rooms, on either side of the partition, tiled from their faces at 1:100.
        for (const auto& [x0, x1] : {std::pair{110.0, 217.0}, {223.0, 290.0}}) {
            for (double x = x0 + 5.67; x < x1; x += 5.67) s.line({x, 160}, {x, 280}, 0.13);
            for (double y = 160 + 5.67; y < 280; y += 5.67) s.line({x0, y}, {x1, y}, 0.13);
        }
        if (fills) s.filled();
        else s.outline();
        EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
        EXPECT_EQ(walls_beside(s), std::vector<std::string>{});
        EXPECT_EQ(walls_found(s), 7);
    }
}

// A filled wall's outline runs along its fill over its whole length; lines paired across a dark
// fill only at their middle are none: the treads of a stair of two flights, each drawn across both
// flights and the wall filled dark between them, are no walls.
TEST(VecPlans, TreadsAcrossAStairsFilledMiddleWallAreNoWalls) {
    Sheet s;
    s.page.scales = {100};
    house(s, 100, 150);
    // Two flights 1 m wide from y = 180 to 250 in the western room, treads 27 cm apart, and between
    // them a wall 14 cm thick from the north wall to 10 past the stair, filled dark.
    s.wall(158, 160, 162, 260);
    s.page.fills.push_back({{{158, 160}, {162, 160}, {162, 260}, {158, 260}}, s.key(), {40, 40, 40}});
    s.line({130, 180}, {190, 180}).line({130, 250}, {190, 250});
    s.line({130, 180}, {130, 250}).line({190, 180}, {190, 250});
    for (double y = 180 + 7.65; y < 250; y += 7.65) s.line({130, y}, {190, y});
    s.outline();
    EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
    EXPECT_EQ(walls_beside(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), 8);
}

// A wall that text straddles, as a room's name and area wider than a small room lie across its
// walls, is a wall: line work made of lettering lies wholly inside the text, this wall runs out of
// it at both ends.
TEST(VecPlans, AWallThatTextStraddlesIsAWall) {
    Sheet s;
    s.page.scales = {100};
    // A shower room 1 m wide (28 units) and 1.4 m deep between two rooms, its walls 6 thick.
    s.wall(150, 100, 350, 106).wall(150, 146, 350, 152).wall(150, 106, 156, 146).wall(344, 106, 350, 146);
    s.wall(234, 106, 240, 146).wall(268, 106, 274, 146).outline();
    // Its name and area, wider than the room, over the middle of both its walls.
    s.page.texts.push_back({215, 110, 295, 125});
    s.page.texts.push_back({225, 126, 285, 140});
    EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), static_cast<int>(s.walls.size()));
}

// The figures of a chain drawn as line work, too few letters to count as lettering, are no walls:
// the strokes of a figure pair into pieces, which lie beyond a wall's end by more than half its
// thickness, and an L corner's pieces meet within it.
TEST(VecPlans, FiguresDrawnAsLineWorkAreNoWalls) {
    Sheet s;
    s.page.scales = {100};
    // A wall 20 thick ending at y = 200, the figure 14 below its end.
    s.wall(390, 100, 410, 200).outline();
    s.line_figure(393, 220.2);
    EXPECT_EQ(walls_beside(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), 1);
}

// A structural axis through the stops of the chains on both sides of a building, along a wall's
// face, is no dimension line nor extension line: a dimension line ends at its first and last stop,
// an extension line a little beyond the dimension line.
TEST(VecPlans, AnAxisThroughTheStopsOfChainsIsNoDimensionLine) {
    Sheet s;
    house(s, 100, 150);
    // Chains above and below the house with a stop at x = 217, and the axis there through both
    // and along the face of the partition's wall.
    s.chain(true, 120, 145, {100, 217, 300}).chain(true, 320, 295, {100, 217, 300});
    s.line({217, 100}, {217, 340}, 0.18).outline();
    EXPECT_EQ(lost_walls(s), std::vector<std::string>{});
    EXPECT_EQ(walls_found(s), static_cast<int>(s.walls.size()));
}
