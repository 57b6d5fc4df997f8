// The measuring instrument for the wall recognisers: the benchmark set holds what it promises, the
// truth scores full marks on every drawing, and walls in the wrong place score nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "support/plan_bench.h"

namespace pb = razad_test::plan_bench;

TEST(PlanBench, TheSetHoldsVariedPlausibleFlats) {
    const std::vector<pb::Layout> set = pb::layouts();
    ASSERT_GE(set.size(), 12u);
    std::set<std::string> names;
    std::set<pb::DoorKind> kinds;
    std::set<pb::Fill> fills;
    bool thick_at_100 = false;
    for (const pb::Layout& l : set) {
        names.insert(l.name);
        EXPECT_GE(l.width, 8.0) << l.name;
        EXPECT_LE(l.width, 20.0) << l.name;
        const int rooms = l.apartment.empty() ? 0 : l.apartment[0] - '0';
        EXPECT_GE(rooms, 2) << l.name;
        EXPECT_LE(rooms, 5) << l.name;
        bool inner = false, door = false, window = false;
        for (const pb::TrueWall& w : l.walls) {
            EXPECT_GE(w.thickness, 0.08 - 1e-9) << l.name;
            EXPECT_LE(w.thickness, 0.365 + 1e-9) << l.name;
            // Axis-parallel, inside the flat.
            EXPECT_TRUE(w.line.x1 == w.line.x2 || w.line.y1 == w.line.y2) << l.name;
            EXPECT_TRUE(w.line.x1 >= 0 && w.line.x2 <= l.width && w.line.y1 >= 0 && w.line.y2 <= l.depth) << l.name;
            inner = inner || !w.outer;
        }
        for (const pb::TrueOpening& o : l.openings) {
            window = window || o.window;
            door = door || !o.window;
            if (!o.window) kinds.insert(o.kind);
        }
        EXPECT_TRUE(inner && door && window) << l.name;
        fills.insert(l.cad.outer);
        fills.insert(l.cad.inner);
        const double outer = std::max_element(l.walls.begin(), l.walls.end(), [](const auto& a, const auto& b) {
                                 return a.thickness < b.thickness;
                             })->thickness;
        thick_at_100 = thick_at_100 || (outer > 0.36 && l.raster.px_per_m <= 110);
        // The bitmap is 2,000 to 3,000 pixels wide.
        EXPECT_GE(pb::raster_size(l)[0], 2000u) << l.name;
        EXPECT_LE(pb::raster_size(l)[0], 3000u) << l.name;
    }
    EXPECT_EQ(names.size(), set.size());
    EXPECT_EQ(kinds.size(), 3u);
    EXPECT_EQ(fills.size(), 6u);
    EXPECT_TRUE(thick_at_100);
    // The same set on every call.
    EXPECT_EQ(pb::layouts()[3].walls.size(), set[3].walls.size());
    EXPECT_EQ(pb::layouts()[3].openings.size(), set[3].openings.size());
}

TEST(PlanBench, TheTruthScoresFullMarksAndMisplacedWallsNothing) {
    const std::vector<pb::Layout> set = pb::layouts();
    for (const pb::Layout& l : {set.front(), set[6], set.back()}) {
        for (const pb::Placing& placing : {pb::draw_cad(l).placing, pb::draw_raster(l).placing}) {
            std::vector<pb::Found> truth = pb::truth_as_found(l, placing);
            const pb::Score s = pb::score(l, placing, truth);
            EXPECT_NEAR(s.precision(), 1, 1e-9) << l.name;
            EXPECT_NEAR(s.recall(), 1, 1e-9) << l.name;
            EXPECT_EQ(s.doors_found, s.doors) << l.name;
            EXPECT_EQ(s.windows_found, s.windows) << l.name;
            EXPECT_EQ(s.wrong_doors + s.wrong_windows, 0) << l.name;
            EXPECT_GT(s.doors, 0);
            for (const auto& [kind, length] : s.truth_by) EXPECT_NEAR(s.covered_by.at(kind), length, 1e-6) << kind;

            // The first outer wall (at the top) moved a metre outwards: nothing of it is right, and
            // the true wall it stood for counts as missed.
            std::vector<pb::Found> moved = truth;
            const double shift = placing.sy;  // a metre in plan fractions
            const double length = l.walls.front().line.length();
            moved.front().line.y1 -= shift;
            moved.front().line.y2 -= shift;
            const pb::Score m = pb::score(l, placing, moved);
            EXPECT_NEAR(m.correct, s.correct - length, 1e-6) << l.name;
            EXPECT_NEAR(m.covered, s.covered - length, 1e-6) << l.name;
            EXPECT_NEAR(m.found, s.found, 1e-6) << l.name;

            // A door entered as a wall is a wrong wall and no door; an entry beside every door is
            // a wrong door.
            std::vector<pb::Found> as_wall = truth;
            auto door = std::find_if(as_wall.begin(), as_wall.end(), [](const pb::Found& f) { return f.kind == pb::Found::Kind::Door; });
            ASSERT_NE(door, as_wall.end());
            door->kind = pb::Found::Kind::Wall;
            const double width = std::hypot((door->line.x2 - door->line.x1) / placing.sx, (door->line.y2 - door->line.y1) / placing.sy);
            const pb::Score w = pb::score(l, placing, as_wall);
            EXPECT_NEAR(w.found - w.correct, width - 0.04, 1e-6) << l.name;  // 2 cm at each jamb count to the wall
            EXPECT_EQ(w.doors_found, s.doors - 1) << l.name;
        }
    }
}
