// The recognition on clean plans (walls, doors and windows only), drawn the ways CAD prints fill
// walls: every true wall is found along its length and every door and window in its gap. Whatever
// the recognition drops as no wall (stairs, leaves, lone pieces, double lines) must leave these.
#include <gtest/gtest.h>

#include "clean_plan.h"

using namespace clean_plan;
namespace walldetect = razad_planer::walldetect;

namespace {

// A flat of 14 × 8 m: outer walls 30 cm thick with a window, partitions of 10 cm with four doors,
// a door close to a corner and pieces of several metres between the doors and the junctions.
Plan flat() {
    Plan p{"flat", 16, 10, {}, {}, {}};
    p.walls = {{1, 1, 3, 1.3, true},      {4.2, 1, 15, 1.3, true},  {1, 8.7, 15, 9, true},    {1, 1.3, 1.3, 8.7, true},
               {14.7, 1.3, 15, 8.7, true}, {6, 1.3, 6.1, 4.0},       {6, 4.9, 6.1, 8.7},       {6.1, 5, 7, 5.1},
               {7.9, 5, 11, 5.1},          {11.9, 5, 14.7, 5.1},     {10, 1.3, 10.1, 2},       {10, 2.9, 10.1, 5}};
    p.doors = {{{6, 4.0, 6.1, 4.9}, false, 1}, {{7, 5, 7.9, 5.1}, false, -1}, {{11, 5, 11.9, 5.1}, true, 1},
               {{10, 2, 10.1, 2.9}, false, -1}};
    p.windows = {{3, 1, 4.2, 1.3}};
    return p;
}

// Partitions of 12 cm with jamb pieces of 30 cm between a junction and a door and a pier of 40 cm
// between two doors.
Plan jambs() {
    Plan p{"jambs", 12, 8, {}, {}, {}};
    p.walls = {{1, 1, 3, 1.3, true},  {4, 1, 11, 1.3, true},       {1, 6.7, 11, 7, true},       {1, 1.3, 1.3, 6.7, true},
               {10.7, 1.3, 11, 6.7, true}, {5, 1.3, 5.12, 1.6},    {5, 2.5, 5.12, 6.7},         {5.12, 4, 5.42, 4.12},
               {6.32, 4, 6.72, 4.12}, {7.62, 4, 10.7, 4.12},       {8.5, 1.3, 8.62, 2.9},       {8.5, 3.7, 8.62, 4}};
    p.doors = {{{5, 1.6, 5.12, 2.5}, true, 1}, {{5.42, 4, 6.32, 4.12}, false, 1}, {{6.72, 4, 7.62, 4.12}, true, -1},
               {{8.5, 2.9, 8.62, 3.7}, false, -1}};
    p.windows = {{3, 1, 4, 1.3}};
    return p;
}

// A row of six cellar compartments 1.5 m wide and 2.7 m deep on a corridor wall of 20 cm, each
// with its door.
Plan cellar() {
    Plan p{"cellar", 12, 7, {}, {}, {}};
    p.walls = {{1, 1, 11, 1.3, true}, {1, 5.7, 11, 6, true}, {1, 1.3, 1.3, 5.7, true}, {10.7, 1.3, 11, 5.7, true}};
    double x = 1.3;
    for (int i = 0; i < 6; ++i) {
        const double wall = 1.8 + 1.5 * i;
        p.walls.push_back({wall, 1.3, wall + 0.1, 4.0});
        p.walls.push_back({x, 4.0, wall + 0.35, 4.2});
        p.doors.push_back({{wall + 0.35, 4.0, wall + 1.15, 4.2}, false, 1});
        x = wall + 1.15;
    }
    p.walls.push_back({x, 4.0, 10.7, 4.2});
    return p;
}

}  // namespace

TEST(CleanPlans, EveryWallDoorAndWindowIsFound) {
    struct Case {
        Plan plan;
        Fill outer, inner;
        double ppm;  // of the drawing: at 200 the detection copy is half as fine, at 260 a third
    } cases[] = {
        {flat(), Fill::Solid, Fill::Solid, 150},           {flat(), Fill::Solid, Fill::LightGray, 260},
        {flat(), Fill::DarkGray, Fill::DarkGray, 150},     {flat(), Fill::HatchRising, Fill::HatchFalling, 260},
        {flat(), Fill::Solid, Fill::HatchRising, 150},     {jambs(), Fill::Solid, Fill::Solid, 200},
        {jambs(), Fill::Solid, Fill::LightGray, 200},      {jambs(), Fill::Solid, Fill::HatchFalling, 350},
        {jambs(), Fill::HatchFalling, Fill::HatchRising, 200}, {cellar(), Fill::Solid, Fill::Solid, 150},
        {cellar(), Fill::Solid, Fill::LightGray, 260},     {flat(), Fill::Solid, Fill::LightGrayAlone, 260},
        {jambs(), Fill::Solid, Fill::LightGrayAlone, 200}, {cellar(), Fill::Solid, Fill::LightGrayAlone, 150},
    };
    for (Case& c : cases) {
        c.plan.outer = c.outer;
        c.plan.inner = c.inner;
        const std::string name = c.plan.name + " " + std::to_string(static_cast<int>(c.outer)) + "/" +
                                 std::to_string(static_cast<int>(c.inner)) + " at " + std::to_string(static_cast<int>(c.ppm));
        const Recognised rec = recognise(draw(c.plan, c.ppm), c.plan.width);
        for (const Rect& w : c.plan.walls) {
            EXPECT_GE(covered(w, rec), 0.9) << name << ": wall " << w.x0 << "," << w.y0 << " – " << w.x1 << "," << w.y1;
        }
        for (const Door& d : c.plan.doors) {
            EXPECT_TRUE(found_in(d.gap, rec, walldetect::kDoor)) << name << ": door " << d.gap.x0 << "," << d.gap.y0;
        }
        for (const Rect& g : c.plan.windows) {
            EXPECT_TRUE(found_in(g, rec, walldetect::kWindow)) << name << ": window " << g.x0 << "," << g.y0;
        }
        // No door or window where the plan has none.
        for (const walldetect::Found& f : rec.found) {
            if (f.kind == walldetect::kWall) continue;
            const Rect at{f.a.x / rec.ppm, f.a.y / rec.ppm, f.b.x / rec.ppm, f.b.y / rec.ppm};
            const bool known = std::any_of(c.plan.doors.begin(), c.plan.doors.end(), [&](const Door& d) {
                                   return found_in(d.gap, {{f}, rec.ppm}, f.kind);
                               }) ||
                               std::any_of(c.plan.windows.begin(), c.plan.windows.end(),
                                           [&](const Rect& g) { return found_in(g, {{f}, rec.ppm}, f.kind); });
            EXPECT_TRUE(known) << name << ": opening at " << at.x0 << "," << at.y0 << " – " << at.x1 << "," << at.y1;
        }
    }
}
