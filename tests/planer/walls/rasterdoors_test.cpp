// The opening of thin strokes and the doors and windows in wall gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>

#include "planer/walls/morph.h"
#include "planer/walls/paper.h"
#include "planer/walls/rasterdoors.h"
#include "support/plan_drawing.h"
#include "support/scan.h"

using namespace razad_planer;
using plan_drawing::Sheet;
namespace scan = razad_test::scan;
using walldetect::Found;
using walldetect::Point;

TEST(Morphology, OpeningRemovesThinStrokes) {
    // r = 1: a line 2 pixels wide turns white, a bar 3 pixels wide stays in full, also on the border.
    Sheet s(40, 30);
    s.rect(5, 5, 35, 7, 40);    // 2 rows
    s.rect(5, 12, 35, 15, 20);  // 3 rows
    s.rect(0, 20, 40, 23, 10);  // 3 rows touching the left and right borders
    s.rect(0, 27, 40, 30, 10);  // 3 rows at the bottom border
    s.rect(20, 0, 21, 3, 150);  // light gray: not dark, never changed
    const auto out = morph::open(s.gray, 40, 30, 1);
    auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)]; };
    EXPECT_EQ(at(10, 5), 255);
    EXPECT_EQ(at(10, 6), 255);
    for (int y = 12; y < 15; ++y) EXPECT_EQ(at(5, y), 20);
    for (int x : {0, 1, 39}) EXPECT_EQ(at(x, 21), 10);
    EXPECT_EQ(at(0, 29), 10);
    EXPECT_EQ(at(20, 1), 150);
    EXPECT_EQ(at(2, 2), 255);
    // With dark reaching up to 150, the light gray stroke 2 pixels wide is opened away too.
    EXPECT_EQ(morph::open(s.gray, 40, 30, 1, 151)[std::size_t{1} * 40 + 20], 255);
    // Radius 0 or a short buffer: unchanged.
    EXPECT_EQ(morph::open(s.gray, 40, 30, 0), s.gray);
    EXPECT_EQ(morph::open(std::vector<std::uint8_t>(10, 0), 40, 30, 1), std::vector<std::uint8_t>(10, 0));
}

TEST(Morphology, PassErodesAndDilatesOneDirection) {
    const std::vector<std::uint8_t> row{1, 1, 1, 0, 1, 1, 1, 1, 0, 0};
    using morph::Direction;
    using morph::Operation;
    EXPECT_EQ(morph::pass(row, 10, 1, 1, Direction::Rows, Operation::Erode),
              (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(morph::pass(row, 10, 1, 1, Direction::Rows, Operation::Dilate),
              (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(morph::pass(row, 1, 10, 1, Direction::Columns, Operation::Erode),
              (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 1, 0, 0, 0}));
}

namespace {

// The picture as a scanner gives it back with this look, evened out as the recognition evens it.
walldetect::GrayImage scanned(const Sheet& s, const scan::Look& look) {
    walldetect::GrayImage g = walldetect::gray_fine(scan::scanned(s.rgba(), look), 4000);
    paper::even_out(g.pixels, g.width, g.height, paper::measure(g.pixels, g.width, g.height));
    return g;
}

// Two collinear wall pieces of a horizontal wall 12 pixels thick at y 100 (fine image equal to the
// detection image, 100 pixels per metre) with a gap from x 200 to x 290; the picture clean, or
// scanned with a look.
struct Gap {
    Sheet fine{1000, 300};
    std::vector<Found> walls;
    std::optional<scan::Look> look;
    Gap(double gap_end = 290) {
        fine.rect(20, 94, 200, 106);
        fine.rect(static_cast<long>(gap_end), 94, 980, 106);
        Found a;
        a.a = {20, 100};
        a.b = {199, 100};
        a.thick_px = 12;
        a.thickness = 12;
        a.material = 3;
        Found b = a;
        b.a = {gap_end, 100};
        b.b = {979, 100};
        walls = {a, b};
    }
    std::vector<Found> openings(std::optional<double> ppm = 100.0) const {
        return rasterdoors::find_openings(walls, 1000, 300, look ? scanned(fine, *look) : fine.image(), ppm);
    }
};

// A thin find across the wall of a `Gap` at x, from y0 to y1, `th` thick.
Found across(double x, double y0, double y1, double th) {
    Found f;
    f.a = {x, y0};
    f.b = {x, y1};
    f.thick_px = static_cast<std::int64_t>(th);
    f.thickness = th;
    return f;
}

// A door's swing in the wall of a `Gap`: the quarter arc of radius r around the hinge at x on the
// face below (side 1) or above (side -1), towards the other end of the gap, with or without the
// open leaf, drawn with a pen `w` pixels wide.
void swing(Sheet& s, double hinge, double side, double r, bool leaf, double w = 2) {
    const double face = 100 + side * 6, shut = hinge < 245 ? 0 : std::numbers::pi;
    if (leaf) s.line(hinge, face, hinge, face + side * r, w);
    s.arc(hinge, face, r, shut, shut + (shut == 0 ? side : -side) * std::numbers::pi / 2, w);
}

// A window's lines across the wall of a `Gap` from x0 to x1: three, or two.
void window_lines(Sheet& s, double x0, double x1, bool three = true) {
    for (const double y : three ? std::vector<double>{95, 100, 105} : std::vector<double>{96, 104}) s.line(x0, y, x1, y, 1.5);
}

// Ink across most of the wall's thickness from x 200 to 290: a line every other row.
void ink_across(Sheet& s) {
    for (long y = 94; y <= 106; y += 2) s.rect(200, y, 290, y + 1, 100);
}

// The wall of a `Gap` ending at 230, 60 before a vertical wall 20 thick at x 300.
void to_crossing_wall(Gap& g) {
    g.fine = Sheet(1000, 300);
    g.fine.rect(20, 94, 230, 106);
    g.fine.rect(290, 20, 310, 280);
    g.walls[0].b = {229, 100};
    g.walls[1] = across(300, 20, 279, 20);
}

// The gap from 199 to 290 with a door hinged at 200 swinging below: its leaf and its swing.
Gap door_hinged_at_200() {
    Gap g;
    swing(g.fine, 200, 1, 90, true);
    return g;
}

}  // namespace

TEST(Openings, DoubleSlidingAndNarrowDoors) {
    // Two leaves of half the gap, hinged at both ends, on one side.
    {
        Gap g(360);
        for (auto [hinge, a0, a1] : {std::tuple{200.0, 0.0, std::numbers::pi / 2}, std::tuple{360.0, std::numbers::pi, std::numbers::pi / 2}}) {
            g.fine.line(hinge, 106, hinge, 186, 2);
            g.fine.arc(hinge, 106, 80, a0, a1, 2);
        }
        const auto found = g.openings();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, walldetect::kDoor);
        EXPECT_EQ(found[0].b, (Point{360, 100}));
    }
    // Two sliding panels a third of the wall thick, each over 55 % of the gap from its end.
    {
        Gap g(320);
        g.fine.outline(200, 96, 266, 100, 1.5);
        g.fine.outline(254, 100, 320, 104, 1.5);
        const auto found = g.openings();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, walldetect::kDoor);
    }
    // The hinge at a jamb too short to be found as a wall (the gap runs on to the next wall at
    // 330): the leaf, 90 wide, closes onto the other end; the door is about as wide as the leaf.
    {
        Gap g(330);
        g.fine.rect(290, 94, 330, 106);
        g.fine.line(290, 106, 290, 196, 2);
        g.fine.arc(290, 106, 90, std::numbers::pi, std::numbers::pi / 2, 2);
        const auto found = g.openings();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, walldetect::kDoor);
        EXPECT_EQ(found[0].a, (Point{199, 100}));
        EXPECT_NEAR(found[0].b.x, 290, 4);
    }
    // A leaf a few pixels narrower than the measured gap, hinged at one end.
    {
        Gap g;
        g.fine.line(290, 106, 290, 190, 2);
        g.fine.arc(290, 106, 84, std::numbers::pi, std::numbers::pi / 2, 2);
        const auto found = g.openings();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, walldetect::kDoor);
    }
}

TEST(Openings, ASwingBesideOpenFloorOrOfAnotherDoorIsNoDoor) {
    // A quarter arc of radius 90 around x 290 below the wall. With the leaf of another door lying
    // along the wall's line from there (a door in a crossing wall, open along this one) the swing
    // is that door's, unless this door's own leaf is drawn at the hinge too. Closing onto the
    // start of a gap running on to 330, the door needs the wall to go on beyond it (a jamb), not
    // open floor, with its leaf or without.
    struct Case {
        const char* name;
        double gap_end;
        void (*draw)(Sheet&);
        bool door;
    } cases[] = {
        {"another door's leaf along the line",
         290,
         [](Sheet& s) {
             swing(s, 290, 1, 90, false);
             s.line(290, 108, 200, 108, 2);
         },
         false},
        {"its own leaf and another door's along the line",
         290,
         [](Sheet& s) {
             swing(s, 290, 1, 90, true);
             s.line(290, 108, 200, 108, 2);
         },
         true},
        {"open floor beyond the leaf", 330, [](Sheet& s) { swing(s, 290, 1, 90, true); }, false},
        {"open floor beyond the arc", 330, [](Sheet& s) { swing(s, 290, 1, 90, false); }, false},
        {"the wall going on beyond the arc",
         330,
         [](Sheet& s) {
             s.rect(290, 94, 330, 106);
             swing(s, 290, 1, 90, false);
         },
         true},
    };
    for (const Case& c : cases) {
        Gap g(c.gap_end);
        c.draw(g.fine);
        const auto found = g.openings();
        if (!c.door) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].kind, walldetect::kDoor) << c.name;
        EXPECT_EQ(found[0].a, (Point{199, 100})) << c.name;
        EXPECT_NEAR(found[0].b.x, 290, 4) << c.name;
    }
}

TEST(Openings, ASwingIsDrawnAsOneThinCurve) {
    // The gap from 199 to 290: a shaft drawn filled beside it meets every ray from its ends at
    // every radius, but with ink on both sides of any curve through it it is no swing; a room's
    // name written across the arc of a door leaves paper on one side of it.
    Gap shaft;
    shaft.fine.rect(200, 106, 290, 196);
    EXPECT_TRUE(shaft.openings().empty());
    Gap named;
    swing(named.fine, 290, 1, 90, false);
    named.fine.text(212, 140, 6, 14);
    const auto found = named.openings();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, walldetect::kDoor);
}

TEST(Openings, AGridOfLinesBesideAGapIsNoSwing) {
    // A stair's treads and side lines drawn as a grid 12 apart below the gap from 199 to 290, its
    // edge running from the gap's end like a leaf: the grid meets the rays, but draws no curve.
    Gap g;
    for (double y = 106; y <= 200; y += 12) g.fine.line(200, y, 300, y, 2);
    for (double x = 200; x <= 300; x += 12) g.fine.line(x, 106, x, 200, 2);
    EXPECT_TRUE(g.openings().empty());
}

TEST(Openings, ADoorsLeafIsNoWall) {
    // The leaf of a door hinged at 200, found as a thin wall across the wall; a thin wall across it
    // farther on and one as thick as the wall at the hinge stay.
    const Gap g = door_hinged_at_200();
    const auto doors = g.openings();
    ASSERT_EQ(doors.size(), 1u);
    std::vector<Found> walls = g.walls;
    walls.push_back(across(200, 107, 195, 2));
    walls.push_back(across(600, 107, 195, 2));
    walls.push_back(across(206, 107, 280, 12));
    rasterdoors::drop_leaves(walls, doors);
    ASSERT_EQ(walls.size(), 4u);
    EXPECT_EQ(walls[2].a.x, 600);
    EXPECT_EQ(walls[3].a.x, 206);
    // The leaf found in two pieces, and the line closing the wall at the other jamb: no walls.
    walls = g.walls;
    walls.push_back(across(200, 95, 112, 2));
    walls.push_back(across(200, 114, 195, 2));
    walls.push_back(across(290, 95, 105, 2));
    rasterdoors::drop_leaves(walls, doors);
    EXPECT_EQ(walls, g.walls);
}

TEST(Openings, ThinWallsInADoorsSwingThatAreNoLeafStay) {
    // Thin walls in the square the leaf of the door from 199 to 290 sweeps: a partition forming
    // its jamb that runs on twice as far as a leaf, a stub at the jamb a third as long, and a
    // partition across the middle of the swing (a door that cannot open: the gap is no door's).
    const Gap g = door_hinged_at_200();
    const auto doors = g.openings();
    ASSERT_EQ(doors.size(), 1u);
    for (const Found& thin : {across(200, 107, 290, 5), across(200, 107, 137, 5), across(245, 107, 195, 5)}) {
        std::vector<Found> walls = g.walls;
        walls.push_back(thin);
        rasterdoors::drop_leaves(walls, doors);
        EXPECT_EQ(walls.size(), 3u) << thin.a.x << "," << thin.a.y << " – " << thin.b.y;
    }
    // A partition at the hinge jamb as long as the open leaf resting along it: thicker than a pen's
    // line that survives the opening (4 here), it is a wall; the leaf drawn along it is none.
    std::vector<Found> walls = g.walls;
    walls.push_back(across(200, 107, 197, 5));
    walls.push_back(across(200, 107, 195, 2));
    rasterdoors::drop_leaves(walls, doors, 4.0);
    ASSERT_EQ(walls.size(), 3u);
    EXPECT_EQ(walls[2].thickness, 5);
}

TEST(Openings, LinesRunningOnFromTheWallAreNoWindow) {
    // A kitchen counter's double front (worktop and cabinet fronts), found as two pieces 6 thick:
    // its two lines run on through the gap between them.
    Gap counter;
    counter.fine = Sheet(1000, 300);
    for (double y : {97.5, 102.5}) counter.fine.line(20, y, 979, y, 1.5);
    for (Found& f : counter.walls) f.thick_px = 6, f.thickness = 6;
    EXPECT_TRUE(counter.openings().empty());
    // A wall drawn as its outline with a window's three lines in the gap is a window.
    Gap outlined;
    outlined.fine = Sheet(1000, 300);
    for (auto [x0, x1] : {std::pair{20.0, 200.0}, std::pair{290.0, 979.0}})
        for (double y : {95.0, 105.0}) outlined.fine.line(x0, y, x1, y, 1.5);
    for (double y : {96.0, 100.0, 104.0}) outlined.fine.line(200, y, 290, y, 1.5);
    const auto found = outlined.openings();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, walldetect::kWindow);
}

TEST(Openings, AGapHoldsTheOpeningItsDrawingShows) {
    // Two pieces of a wall 12 thick with a gap from 199 (the first piece's end) to 290, at 100
    // pixels per metre unless said otherwise: a door where a quarter arc of 0.8 to 1.1 times the gap
    // is drawn from one end, on either side, with or without its leaf; a window where two lines or
    // more run across it, without looking for a swing; nothing where ink crosses most of it, in a
    // gap shorter than half a metre or longer than three (without a scale: than one and a half
    // times the wall's thickness, or than 5 % of the picture's diagonal), or between pieces at an
    // angle. A gap to a crossing wall ends at that wall's near face. Each opening is found once,
    // although both pieces see the gap, on the first piece's line, as thick as it and of its material.
    struct Case {
        std::string name;
        double gap_end;
        std::optional<double> ppm;
        std::function<void(Gap&)> draw;
        std::uint8_t kind;  // 0: no opening
        double from, to;
    };
    std::vector<Case> cases{
        {"arc from the start, below", 290, 100, [](Gap& g) { swing(g.fine, 200, 1, 90, false); }, walldetect::kDoor, 199, 290},
        {"arc from the start, above", 290, 100, [](Gap& g) { swing(g.fine, 200, -1, 90, false); }, walldetect::kDoor, 199, 290},
        {"arc from the end, below", 290, 100, [](Gap& g) { swing(g.fine, 290, 1, 90, false); }, walldetect::kDoor, 199, 290},
        {"arc from the end, above", 290, 100, [](Gap& g) { swing(g.fine, 290, -1, 90, false); }, walldetect::kDoor, 199, 290},
        {"arc a little narrower than the gap", 290, 100, [](Gap& g) { swing(g.fine, 290, 1, 84, false); }, walldetect::kDoor, 199, 290},
        {"leaf and arc from the start, below", 290, 100, [](Gap& g) { swing(g.fine, 200, 1, 90, true); }, walldetect::kDoor, 199, 290},
        {"leaf and arc from the start, above", 290, 100, [](Gap& g) { swing(g.fine, 200, -1, 90, true); }, walldetect::kDoor, 199, 290},
        {"leaf and arc from the end, below", 290, 100, [](Gap& g) { swing(g.fine, 290, 1, 90, true); }, walldetect::kDoor, 199, 290},
        {"leaf and arc from the end, above", 290, 100, [](Gap& g) { swing(g.fine, 290, -1, 90, true); }, walldetect::kDoor, 199, 290},
        {"two window lines", 290, 100, [](Gap& g) { window_lines(g.fine, 200, 290, false); }, walldetect::kWindow, 199, 290},
        {"three window lines", 290, 100, [](Gap& g) { window_lines(g.fine, 200, 290); }, walldetect::kWindow, 199, 290},
        {"window lines and a swing",
         290,
         100,
         [](Gap& g) {
             window_lines(g.fine, 200, 290);
             swing(g.fine, 200, 1, 90, true);
         },
         walldetect::kWindow,
         199,
         290},
        {"0.4 m", 240, 100, [](Gap& g) { window_lines(g.fine, 200, 240); }, 0, 0, 0},
        {"2 m", 400, 100, [](Gap& g) { window_lines(g.fine, 200, 400); }, walldetect::kWindow, 199, 400},
        {"3.5 m", 550, 100, [](Gap& g) { window_lines(g.fine, 200, 550); }, 0, 0, 0},
        {"without a scale, 11 pixels", 210, std::nullopt, [](Gap& g) { window_lines(g.fine, 200, 210); }, 0, 0, 0},
        {"without a scale, 31 pixels", 230, std::nullopt, [](Gap& g) { window_lines(g.fine, 200, 230); }, walldetect::kWindow, 199, 230},
        {"without a scale, 61 pixels", 260, std::nullopt, [](Gap& g) { window_lines(g.fine, 200, 260); }, 0, 0, 0},
        {"ink across most of it", 290, 100, [](Gap& g) { ink_across(g.fine); }, 0, 0, 0},
        {"ink across most of it, a swing beside",
         290,
         100,
         [](Gap& g) {
             ink_across(g.fine);
             swing(g.fine, 200, 1, 90, false);
         },
         0, 0, 0},
        {"nothing drawn", 290, 100, [](Gap&) {}, 0, 0, 0},
        {"window to a crossing wall",
         290,
         100,
         [](Gap& g) {
             to_crossing_wall(g);
             window_lines(g.fine, 230, 290);
         },
         walldetect::kWindow, 229, 290},
        {"door to a crossing wall",
         290,
         100,
         [](Gap& g) {
             to_crossing_wall(g);
             swing(g.fine, 290, 1, 60, false);
         },
         walldetect::kDoor, 229, 290},
        {"the second piece turned by 10 degrees",
         290,
         100,
         [](Gap& g) {
             window_lines(g.fine, 200, 290);
             g.walls[1].b = {979, 100 + 689 * std::tan(10 * std::numbers::pi / 180)};
         },
         0, 0, 0},
        {"a window beside a piece the wall was found broken off (as a scan breaks a wall)",
         290,
         100,
         [](Gap& g) {
             window_lines(g.fine, 200, 290);
             Found rest = g.walls[1];
             g.walls[1].b = {315, 100};
             rest.a = {316, 100};
             g.walls.push_back(rest);
         },
         walldetect::kWindow, 199, 290},
        {"sliding panels found as a piece of the wall that goes on to the next piece (as a scan joins them)",
         290,
         100,
         [](Gap& g) {
             g.fine.outline(200, 96, 250, 100, 1.5);
             g.fine.outline(240, 100, 290, 104, 1.5);
             Found panels = g.walls[0];
             panels.a = {200, 100};
             panels.b = {288, 100};
             g.walls.push_back(panels);
         },
         walldetect::kDoor, 199, 290},
        {"a light grey wall a scan broke into pieces, noise breaking its fill",
         290,
         100,
         [](Gap& g) {
             g.fine = Sheet(1000, 300);
             g.fine.rect(20, 94, 980, 106, 182);
             g.fine.rect(20, 200, 980, 212);
             g.look = scan::Look{.paper = 240, .ink = 40, .noise = 12, .seed = 2};
         },
         0, 0, 0},
        {"the swing of a door in a crossing wall hinged on this wall's line, its leaf's tip on this "
         "wall's end, on a noisy scan saved as a JPEG file",
         290,
         100,
         [](Gap& g) {
             g.fine.arc(290, 100, 90, std::numbers::pi, std::numbers::pi / 2, 1);
             g.look = scan::Look{.paper = 214, .ink = 53, .blur = 0.3, .noise = 11.2, .jpeg = 47, .seed = 4};
         },
         0, 0, 0},
    };
    // A leaf narrower or a little wider than the opening: a swing of 0.8 to 1.1 times the gap, from
    // either jamb, with its leaf or without, is a door across the whole gap.
    for (const double part : {0.8, 0.9, 1.0, 1.1}) {
        for (const bool leaf : {false, true}) {
            for (const auto& [hinge, side, where] : {std::tuple{200.0, 1.0, "the start, below"}, std::tuple{290.0, -1.0, "the end, above"}}) {
                cases.push_back({"arc of " + std::to_string(part).substr(0, 3) + " times the gap from " + where + (leaf ? ", with its leaf" : ""),
                                 290, 100, [=, hinge = hinge, side = side](Gap& g) { swing(g.fine, hinge, side, part * 90, leaf); }, walldetect::kDoor, 199, 290});
            }
        }
    }
    // So is a swing drawn with a pen thinner than a pixel (a curve at 1:100): its pixels meet corner
    // to corner where it runs aslant.
    for (const double pen : {0.8, 0.7}) {
        for (const double part : {0.8, 0.9, 1.0}) {
            for (const bool leaf : {false, true}) {
                for (const auto& [hinge, side, where] : {std::tuple{200.0, 1.0, "the start, below"}, std::tuple{290.0, -1.0, "the end, above"}}) {
                    cases.push_back({"arc of " + std::to_string(part).substr(0, 3) + " times the gap in a pen of " +
                                         std::to_string(pen).substr(0, 3) + " pixels from " + where + (leaf ? ", with its leaf" : ""),
                                     290, 100, [=, hinge = hinge, side = side](Gap& g) { swing(g.fine, hinge, side, part * 90, leaf, pen); },
                                     walldetect::kDoor, 199, 290});
                }
            }
        }
    }
    for (const Case& c : cases) {
        Gap g(c.gap_end);
        c.draw(g);
        const auto found = g.openings(c.ppm);
        if (c.kind == 0) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].kind, c.kind) << c.name;
        EXPECT_EQ(found[0].a, (Point{c.from, 100})) << c.name;
        EXPECT_EQ(found[0].b, (Point{c.to, 100})) << c.name;
        EXPECT_EQ(found[0].thick_px, 12) << c.name;
        EXPECT_EQ(found[0].material, 3) << c.name;
    }
    // No usable fine image: nothing.
    Gap window;
    window_lines(window.fine, 200, 290);
    EXPECT_TRUE(rasterdoors::find_openings(window.walls, 1000, 300, {1000, 300, {}}, 100.0).empty());
}
