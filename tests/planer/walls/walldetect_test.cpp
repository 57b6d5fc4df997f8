#include "planer/walls/walldetect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "support/plan_drawing.h"

using namespace razad_planer::walldetect;
using plan_drawing::Sheet;

namespace {

// A 0/1 mask from rows of text: '#' dark, anything else light.
std::vector<std::uint8_t> mask_of(const std::vector<std::string>& rows) {
    std::vector<std::uint8_t> m;
    for (const std::string& r : rows)
        for (char c : r) m.push_back(c == '#');
    return m;
}

std::string row_text(const std::vector<std::uint8_t>& m, std::size_t from, std::size_t len) {
    std::string s;
    for (std::size_t i = from; i < from + len; ++i) s += m[i] ? '#' : '.';
    return s;
}

Found wall(Point a, Point b) {
    Found f;
    f.a = a;
    f.b = b;
    return f;
}

// A find `th` thick of the given kind.
Found find(Point a, Point b, double th, std::uint8_t kind = kWall) {
    Found f = wall(a, b);
    f.thick_px = static_cast<std::int64_t>(th);
    f.thickness = th;
    f.kind = kind;
    return f;
}

// `host` followed by `others`.
std::vector<Found> host_and(const Found& host, const std::vector<Found>& others) {
    std::vector<Found> list{host};
    list.insert(list.end(), others.begin(), others.end());
    return list;
}

}  // namespace

TEST(RasterDetect, ParamsFollowTheImageSize) {
    EXPECT_EQ(run_params(1400), (DetectParams{42, 3, 35}));
    EXPECT_EQ(run_params(300), (DetectParams{12, 3, 8}));
    EXPECT_EQ(run_params(4000), (DetectParams{120, 8, 100}));
    EXPECT_EQ(example_params(1400), (DetectParams{28, 2, 56}));
    EXPECT_EQ(example_params(200), (DetectParams{10, 2, 10}));
    // With the scale, bands as thick as half a metre and the shrink's pixel pass, where that is
    // more than 1/40 of the image: 105 pixels per metre on a 1050 pixel image admit 54 rows.
    EXPECT_EQ(run_params(1050, 105.0), (DetectParams{31, 3, 54}));
    EXPECT_EQ(run_params(1400, 50.0), (DetectParams{42, 3, 35}));
    EXPECT_EQ(run_params(300, 1e300).max_thick, 4294967295u);
}

TEST(RasterDetect, ThickOuterWallsPassAtAFineScale) {
    // A room of 4 × 3 m at 100 pixels per metre whose walls are 36.5 cm thick, drawn 38 pixels
    // (the shrink to the detection image adds one): thicker than 1/40 of the image, yet walls.
    Sheet s(500, 400);
    s.rect(50, 50, 450, 88);
    s.rect(50, 312, 450, 350);
    s.rect(50, 50, 88, 350);
    s.rect(412, 50, 450, 350);
    RunInput in;
    in.gray = s.image();
    in.pixels_per_metre = 100;
    in.radius = opening_radius(in.pixels_per_metre);
    const std::vector<Found> found = run(std::move(in));
    // Each wall whole, corner to corner: the thickness ramping up over the first pixels of its ends
    // makes no piece of its own.
    ASSERT_EQ(found.size(), 4u);
    for (const Found& f : found) {
        EXPECT_EQ(f.thickness, 38);
        EXPECT_EQ(std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y), f.a.x == f.b.x ? 299 : 399);
    }
}

TEST(RasterDetect, ShortPiecesInLineAreWallsBetweenOpenings) {
    // A wall 30 pixels thick in three pieces of 80 between two windows of 100, shorter than four
    // times its thickness; a piece in line with a long wall of the same thickness; a block of the
    // same size alone, and one in line with a much thinner wall.
    Sheet s(900, 400);
    for (long x : {20, 200, 380}) s.rect(x, 20, x + 80, 50);
    s.rect(20, 150, 300, 180);
    s.rect(400, 150, 480, 180);
    s.rect(600, 250, 680, 280);
    s.rect(20, 350, 400, 356);
    s.rect(500, 338, 580, 368);
    const std::vector<Found> found = detect(s.gray, s.width, s.height, {30, 3, 40});
    auto has = [&](double y, double x0) {
        return std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.a.y == y && f.a.x == x0; });
    };
    for (double x : {20, 200, 380}) EXPECT_TRUE(has(34.5, x)) << x;
    EXPECT_TRUE(has(164.5, 20));
    EXPECT_TRUE(has(164.5, 400));
    EXPECT_FALSE(has(264.5, 600));
    EXPECT_FALSE(has(352.5, 500));
}

TEST(RasterDetect, PiecesShorterThanTheShortestBandBetweenACornerAndADoor) {
    // At 100 pixels per metre, with bands of 36 at the shortest: a wall 12 thick runs from another
    // as thick over 20 (a jamb piece) to a door of 90 and on beyond it; a pier of 20 stands between
    // two doors of the wall below. The same pieces alone, without a wall in line within an
    // opening's width, are no walls.
    Sheet s(700, 400);
    s.rect(20, 20, 32, 380);
    s.rect(32, 144, 52, 156);
    s.rect(142, 144, 680, 156);
    s.rect(32, 300, 200, 312);
    s.rect(290, 300, 310, 312);
    s.rect(400, 300, 680, 312);
    s.rect(400, 40, 420, 52);
    s.rect(600, 220, 620, 232);
    const std::vector<Found> found = detect(s.gray, s.width, s.height, {36, 3, 51}, 100.0);
    auto has = [&](double y, double x0, double x1) {
        return std::any_of(found.begin(), found.end(), [&](const Found& f) {
            return f.a.y == y && f.b.y == y && f.a.x <= x0 + 1 && f.a.x >= x0 - 13 && std::abs(f.b.x - x1) <= 1;
        });
    };
    EXPECT_TRUE(has(149.5, 32, 51)) << "jamb piece";
    EXPECT_TRUE(has(305.5, 290, 309)) << "pier";
    EXPECT_FALSE(has(45.5, 400, 419)) << "alone";
    EXPECT_FALSE(has(225.5, 600, 619)) << "alone, beside the line";
}

TEST(RasterDetect, AStairIsNoWalls) {
    // At 100 pixels per metre, a stair against a wall 15 thick: treads 3 thick and 80 long, 20
    // apart, some of them too thin to be found, and the stair's outer edge; a row of four equal
    // walls is no stair.
    Sheet s(500, 400);
    s.rect(20, 20, 480, 35);
    for (long x = 100; x <= 260; x += 20) s.rect(x, 35, x + (x == 180 || x == 220 ? 2 : 3), 115);
    s.rect(100, 112, 263, 115);
    for (long x = 100; x <= 400; x += 100) s.rect(x, 200, x + 10, 380);
    const std::vector<Found> found = detect(s.gray, s.width, s.height, {30, 3, 40}, 100.0);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const Found& f) { return f.a.y == 27 && f.b.x - f.a.x > 400; }));
    EXPECT_FALSE(std::any_of(found.begin(), found.end(), [](const Found& f) {
        return f.a.x >= 95 && f.b.x <= 270 && f.a.y >= 36 && f.b.y <= 120;
    }));
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const Found& f) { return f.a.y == 200; }), 4);
    // Bold treads 6 thick, 27 apart, against a wall only twice as thick: the wall stays.
    Sheet bold(500, 300);
    bold.rect(20, 20, 480, 32);
    for (long x = 100; x <= 316; x += 27) bold.rect(x, 32, x + 6, 132);
    const std::vector<Found> treads = detect(bold.gray, bold.width, bold.height, {30, 3, 40}, 100.0);
    ASSERT_EQ(treads.size(), 1u);
    EXPECT_EQ(treads[0].a.y, 25.5);
}

TEST(RasterDetect, ARowOfEqualRoomsIsNoStair) {
    // Six partitions 300 long and 150 apart standing on a wall 20 thick (cellar compartments at
    // 100 pixels per metre: 3 m deep, 1.5 m wide): every one is a wall, and so is the wall they
    // stand on, with the scale and without, however thick the partitions.
    for (const long thick : {6L, 10L, 15L}) {
        Sheet s(1300, 500);
        s.rect(20, 40, 1280, 60);
        for (long i = 0; i < 6; ++i) s.rect(100 + i * 150, 60, 100 + i * 150 + thick, 360);
        for (const std::optional<double> ppm : {std::optional<double>{}, std::optional<double>{100.0}}) {
            const std::vector<Found> found = detect(s.gray, s.width, s.height, {30, 3, 40}, ppm);
            EXPECT_EQ(found.size(), 7u) << thick << (ppm ? " with a scale" : " without a scale");
            EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const Found& f) { return f.a.x == f.b.x; }), 6) << thick;
        }
    }
}

TEST(RasterDetect, ALoneTreadAmongThinTreadsIsNoWall) {
    // At 100 pixels per metre, treads 2 thick, 80 long and 20 apart below the stair's edge, too
    // thin to be found, but one of 3 in the middle that was; the last line of the run, 5 thick, is
    // the wall the stair stands on. Below, a thin wall with lines along it that run on past its
    // ends (a dimension's tiers).
    Sheet s(500, 300);
    s.rect(100, 38, 285, 40);
    for (long x = 100; x <= 260; x += 20) s.rect(x, 40, x + (x == 180 ? 3 : 2), 120);
    s.rect(280, 40, 285, 120);
    s.rect(100, 200, 300, 203);
    for (long y = 212; y <= 252; y += 10) s.rect(60, y, 340, y + 2);
    std::vector<Found> found{wall({181, 40}, {181, 119}), wall({282, 40}, {282, 119}), wall({100, 201}, {299, 201})};
    for (Found& f : found) f.thick_px = f.a.x == 282 ? 5 : 3;
    drop_lone_treads(found, s.gray, s.width, s.height, 6, 100);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].a.x, 282);
    EXPECT_EQ(found[1].a.y, 201);
}

TEST(RasterDetect, AStairsEdgeDrawnAsThinAsItsTreadsIsNoWall) {
    // Treads 2 thick, 80 long and 20 apart; the stair's last line, found 3 thick, is drawn with the
    // treads' pen, not a wall it stands on (the edge 5 thick is one, see above).
    Sheet s(500, 200);
    for (long x = 100; x <= 260; x += 20) s.rect(x, 40, x + (x == 260 ? 3 : 2), 120);
    std::vector<Found> found{wall({261, 40}, {261, 119})};
    found[0].thick_px = 3;
    drop_lone_treads(found, s.gray, s.width, s.height, 6, 100);
    EXPECT_TRUE(found.empty());
}

TEST(RasterDetect, WallsMeetingABandAreNotItsNeighbours) {
    // A short inner wall 5 pixels thick between two outer walls 20 thick: the outer walls reach
    // into the columns beside it over a sixth of its length, on both sides. They are walls meeting
    // it, not lettering or hatching beside it.
    Sheet s(300, 200);
    s.rect(10, 20, 290, 40);
    s.rect(10, 140, 290, 160);
    s.rect(100, 40, 105, 140);
    const std::vector<Found> found = detect(s.gray, s.width, s.height, {12, 3, 25});
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const Found& f) {
        return f.a.x == 102 && f.b.x == 102 && f.a.y <= 40 && f.b.y >= 139 && f.thick_px == 5;
    }));
    // A wall with furniture standing against it on both sides, whose edges run along it over 40 %
    // and 55 % of its length: lines along the wall, not lettering beside it.
    Sheet f(300, 100);
    f.rect(20, 40, 280, 50);
    f.rect(40, 38, 144, 40);
    f.rect(130, 50, 273, 52);
    const std::vector<Found> walls = detect(f.gray, f.width, f.height, {12, 3, 25});
    EXPECT_TRUE(std::any_of(walls.begin(), walls.end(), [](const Found& w) { return w.a.y == 44.5 && w.b.x - w.a.x >= 250; }));
}

TEST(RasterDetect, ABandInAHatchingOpenedAwayIsNoWall) {
    // At 100 pixels per metre, a terrace hatched with thin strokes 10 apart across a dark band 15
    // thick, and a wall as thick beside it with walls meeting it on both sides where rooms need
    // them: the opening removes the strokes before the detection, yet the band lies in them.
    Sheet s(800, 500);
    for (long x = 400; x < 780; x += 10) s.rect(x, 60, x + 2, 440);
    s.rect(400, 240, 780, 255);
    s.rect(20, 240, 360, 255);
    for (const long x : {60L, 200L, 300L}) s.rect(x, 100, x + 12, 240);
    for (const long x : {100L, 250L}) s.rect(x, 255, x + 12, 400);
    RunInput in;
    in.gray = s.image();
    in.pixels_per_metre = 100;
    in.radius = opening_radius(in.pixels_per_metre);
    const std::vector<Found> found = run(std::move(in));
    auto band_at = [&](double x0, double x1) {
        return std::any_of(found.begin(), found.end(), [&](const Found& f) {
            return f.a.y == f.b.y && std::abs(f.a.y - 247) <= 1 && f.a.x <= x0 && f.b.x >= x1;
        });
    };
    EXPECT_FALSE(band_at(450, 700)) << "the band in the hatching";
    EXPECT_TRUE(band_at(60, 340)) << "the wall";
}

TEST(RasterDetect, StrokesTouchingABandAreNotItsNeighbours) {
    // A partition 8 thick with the ends of door swings running along both faces (a door next to
    // the corner each side) and a door's leaf meeting it at a slant: over a tenth of the rows
    // beside it is dark, but every stroke touches the partition and leads away from it. Marks as
    // short as lettering in the same places are its neighbours.
    const double r = 80, pi = std::numbers::pi;
    Sheet swings(400, 220);
    swings.rect(50, 100, 350, 108);
    swings.arc(120, 100 - r, r, pi / 2, pi / 2 - 1.2, 2);
    swings.arc(240, 100 - r, r, pi / 2, pi / 2 + 1.2, 2);
    swings.arc(100, 108 + r, r, -pi / 2, -pi / 2 + 1.2, 2);
    swings.arc(220, 108 + r, r, -pi / 2, -pi / 2 - 1.2, 2);
    swings.line(300, 108, 320, 142.6, 2);
    Sheet marks(400, 220);
    marks.rect(50, 100, 350, 108);
    for (long x = 75; x < 330; x += 30) {
        marks.rect(x, 97, x + 4, 100);
        marks.rect(x + 10, 108, x + 14, 111);
    }
    for (const auto& [sheet, wall] : {std::pair{&swings, true}, std::pair{&marks, false}}) {
        const std::vector<Found> found = detect(sheet->gray, sheet->width, sheet->height, {30, 3, 40});
        EXPECT_EQ(std::any_of(found.begin(), found.end(), [](const Found& f) { return f.a.y == 103.5 && f.b.x - f.a.x >= 290; }),
                  wall)
            << (wall ? "swings" : "marks");
    }
}

TEST(RasterDetect, ABandInsideHatchingIsNoWall) {
    // A band 6 thick and 300 long with strokes 80 long standing on it, over a tenth of its length
    // or more on either side: a regular run of strokes on both sides is a hatching the band lies
    // in; walls meeting it from both sides where rooms need them, or a regular run on one side only
    // (a row of equal rooms), leave it a wall.
    struct Case {
        const char* name;
        long width;  // of the strokes
        std::vector<long> above, below;  // their first columns
        bool wall;
    } cases[] = {
        {"hatching across the band", 2, {}, {}, false},
        {"hatching on one side", 2, {}, {}, true},
        {"walls meeting it on both sides", 6, {60, 75, 160, 300}, {90, 110, 230, 330}, true},
        {"a row of rooms on one side, walls on the other", 6, {60, 110, 160, 210, 260, 310}, {90, 120, 230, 330}, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case& c = cases[i];
        if (i < 2) {
            for (long x = 40; x < 360; x += 6) c.above.push_back(x);
            if (i == 0) c.below = c.above;
        }
        Sheet s(400, 200);
        s.rect(50, 95, 350, 101);
        for (long x : c.above) s.rect(x, 15, x + c.width, 95);
        for (long x : c.below) s.rect(x, 101, x + c.width, 181);
        const std::vector<Found> found = detect(s.gray, s.width, s.height, {30, 3, 40});
        const bool band = std::any_of(found.begin(), found.end(), [](const Found& f) { return f.a.y == 97.5 && f.b.x - f.a.x >= 290; });
        EXPECT_EQ(band, c.wall) << c.name;
    }
}

TEST(RasterDetect, TwoLinesCloserThanTheThinnestWallAreOneDrawnLine) {
    // At 108 pixels per metre two lines of 2 pixels along a find: 4 pixels (3.7 cm) apart, a
    // counter's double front, they are one drawn line; 6 pixels (5.6 cm) apart they outline a wall
    // as thin as walls come (a railing of 6 cm), its lines' middles rounded to the pixels.
    for (const auto& [apart, doubled] : {std::pair{4L, true}, std::pair{6L, false}, std::pair{9L, false}}) {
        Sheet s(400, 100);
        s.rect(20, 40, 380, 42);
        s.rect(20, 40 + apart, 380, 42 + apart);
        Found f = wall({20, 41 + apart / 2.0}, {379, 41 + apart / 2.0});
        f.thick_px = apart + 2;
        f.thickness = static_cast<double>(apart + 2);
        EXPECT_EQ(double_line(s.image(), 400, f, 108), doubled) << apart;
    }
}

TEST(RasterDetect, BadInputGivesNothing) {
    const std::vector<std::uint8_t> gray(100, 0);
    EXPECT_TRUE(detect(gray, 0, 10, {}).empty());
    EXPECT_TRUE(detect(gray, 10, 0, {}).empty());
    EXPECT_TRUE(detect(gray, 10, 11, {}).empty());
    EXPECT_TRUE(detect(gray, 9, 10, {}).empty());
}

TEST(RasterDetect, UniformImages) {
    // All white: nothing. All black: one band per direction covering the image, which the
    // thickness limit removes unless the image is at most max_thick rows high (or columns wide).
    const DetectParams p{12, 3, 8};
    EXPECT_TRUE(detect(std::vector<std::uint8_t>(200 * 100, 255), 200, 100, p).empty());
    EXPECT_TRUE(detect(std::vector<std::uint8_t>(200 * 100, 0), 200, 100, p).empty());
    const std::vector<Found> low = detect(std::vector<std::uint8_t>(200 * 8, 0), 200, 8, p);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].a, (Point{0, 3.5}));
    EXPECT_EQ(low[0].b, (Point{199, 3.5}));
    EXPECT_EQ(low[0].thick_px, 8);
    EXPECT_EQ(low[0].material, 4);  // filled, and 2·8 ≥ max_thick
}

TEST(RasterDetect, LightGrayAboveTheCapNeverCountsAsDark) {
    // A band of gray 170 on white: Otsu would put the threshold between them, the cap keeps 160.
    Sheet s(200, 60);
    s.rect(20, 20, 180, 30, 170);
    EXPECT_TRUE(detect(s.gray, s.width, s.height, {12, 3, 20}).empty());
    Sheet d(200, 60);
    d.rect(20, 20, 180, 30, 150);
    EXPECT_EQ(detect(d.gray, d.width, d.height, {12, 3, 20}).size(), 1u);
}

TEST(RasterDetect, CloseGapsFillsOneOrTwoPixels) {
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"one", "##.##", "#####"},
        {"two", "##..##", "######"},
        {"three stays", "##...##", "##...##"},
        {"row ends stay", "..##..", "..##.."},
        {"filled pixels are no start", "#..#..#", "#######"},
        {"chain of twos", "#.#.#", "#####"},
    };
    for (const Case& c : cases) {
        const auto m = mask_of({c.in});
        EXPECT_EQ(row_text(close_gaps(m, c.in.size(), 1), 0, c.in.size()), c.out) << c.name;
    }
    // Rows are separate: a gap never spans a row end.
    const auto two = mask_of({"#...#", "#...#"});
    EXPECT_EQ(close_gaps(two, 5, 2), two);
}

TEST(RasterDetect, BrokenLineIsOneBandUpToTwoPixelGaps) {
    // A horizontal bar 4 rows high broken by a gap: gaps of 1 and 2 pixels give one find, 3 split.
    for (int gap : {1, 2, 3}) {
        Sheet s(200, 40);
        s.rect(10, 10, 90, 14);
        s.rect(90 + gap, 10, 190, 14);
        const auto found = detect(s.gray, s.width, s.height, {12, 3, 20});
        EXPECT_EQ(found.size(), gap < 3 ? 1u : 2u) << "gap " << gap;
    }
}

TEST(RasterDetect, BandsMergeOnlyWithEnoughOverlap) {
    const DetectParams p{4, 1, 10};
    // 80 % of the shorter run: 5·overlap ≥ 4·shorter span. Spans as differences (end − start).
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Band> bands;
    } cases[] = {
        {"same run", {"..######..", "..######.."}, {{2, 7, 0, 1}}},
        {"step narrows the band", {"##########", "..########"}, {{2, 9, 0, 1}}},
        {"too little overlap", {"######....", "...#######"}, {{0, 5, 0, 0}, {3, 9, 1, 1}}},
        {"short runs count not", {"###.######", "..........", "######...."}, {{4, 9, 0, 0}, {0, 5, 2, 2}}},
        // A wall meeting a band from beside, or a line running along part of it: the common part
        // holds less than 4/5 of the longer one's pixels.
        {"a short run below a long band", {"############", "####........"}, {{0, 11, 0, 0}, {0, 3, 1, 1}}},
        {"a long run below a short band", {"....####....", "############"}, {{4, 7, 0, 0}, {0, 11, 1, 1}}},
        {"a line along three quarters", {"############", "#########..."}, {{0, 11, 0, 0}, {0, 8, 1, 1}}},
        {"a line along five sixths", {"############", "##########.."}, {{0, 9, 0, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bands(mask_of(c.rows), c.rows[0].size(), c.rows.size(), p), c.bands) << c.name;
    }
    // Bands outside the thickness limits or shorter than min_len are dropped.
    const auto thick = mask_of({"######", "######", "######"});
    EXPECT_TRUE(bands(thick, 6, 3, {4, 1, 2}).empty());
    EXPECT_TRUE(bands(thick, 6, 3, {4, 4, 9}).empty());
    EXPECT_EQ(bands(thick, 6, 3, {6, 3, 3}).size(), 1u);
}

TEST(RasterDetect, WallLikeRules) {
    // Length against thickness: exactly 4·th passes, one pixel shorter fails.
    {
        Sheet s(60, 20);
        s.rect(5, 5, 25, 10);  // 20 × 5
        std::vector<std::uint8_t> m(s.gray.size());
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = s.gray[i] == 0;
        EXPECT_TRUE(wall_like(m, 60, {5, 24, 5, 9}));
        EXPECT_FALSE(wall_like(m, 60, {5, 23, 5, 9}));
    }
    // A filled rectangle between two half-dark rows (text above and below) is rejected; with only
    // one half-dark neighbour it stays.
    auto with_rows = [](bool above, bool below) {
        std::vector<std::string> rows(7, std::string(60, '.'));
        for (int y = 2; y <= 4; ++y) rows[y] = std::string(10, '.') + std::string(40, '#') + std::string(10, '.');
        std::string half;
        for (int x = 0; x < 60; ++x) half += x % 2 ? '#' : '.';
        if (above) rows[1] = half;
        if (below) rows[5] = half;
        return wall_like(mask_of(rows), 60, {10, 49, 2, 4});
    };
    EXPECT_FALSE(with_rows(true, true));
    EXPECT_TRUE(with_rows(true, false));
    EXPECT_TRUE(with_rows(false, false));
    // A dashed outline along the whole band (every row broken often) is rejected.
    std::vector<std::string> dashed(5, std::string(80, '.'));
    for (int y = 1; y <= 3; ++y)
        for (int x = 0; x < 80; ++x) dashed[y][x] = (x / 3) % 2 ? '.' : '#';
    EXPECT_FALSE(wall_like(mask_of(dashed), 80, {0, 79, 1, 3}));
    // A band one row thick on the first row is probed on that row alone: solid it passes, dashed
    // it fails on every probe.
    EXPECT_TRUE(wall_like(mask_of({"############", "............"}), 12, {0, 11, 0, 0}));
    EXPECT_FALSE(wall_like(mask_of({"#.#.#.#.#.#.#.#.#.#.#.#.", "........................"}), 24, {0, 23, 0, 0}));
    // Rows of very different darkness are not even.
    std::vector<std::string> uneven(5, std::string(80, '#'));
    uneven[2] = std::string(8, '#') + std::string(72, '.');
    EXPECT_FALSE(wall_like(mask_of(uneven), 80, {0, 79, 0, 4}));
    // Between two rows of marks every 4 pixels, the band stays where the picture before the opening
    // shows a line along it beyond the marks within two of their pitches: they are the ends of a
    // tile grid's lines. Marks that run on as strokes without such a line are a hatching.
    std::vector<std::string> opened(23, std::string(60, '.'));
    for (int y = 10; y <= 12; ++y) opened[y] = std::string(10, '.') + std::string(40, '#') + std::string(10, '.');
    for (const int y : {9, 13})
        for (int x = 0; x < 60; x += 4) opened[y][x] = '#';
    for (const auto& [line_gap, stays] : {std::pair{0, false}, std::pair{3, true}, std::pair{9, false}}) {
        std::vector<std::string> drawn = opened;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 60; x += 4)
                if (y < 10 || y > 12) drawn[y][x] = '#';
        if (line_gap > 0) drawn[9 - line_gap] = drawn[13 + line_gap] = std::string(60, '#');
        EXPECT_EQ(wall_like(mask_of(opened), 60, {10, 49, 10, 12}, 4, mask_of(drawn)), stays) << line_gap;
    }
    EXPECT_FALSE(wall_like(mask_of(opened), 60, {10, 49, 10, 12}));
    // Marks 3 pixels wide every 6 that run on as strokes a pixel wide before the opening are the
    // roots of strokes touching the band, widened by a scan's blur where they meet it: the band
    // stays, a wall between two floors of boards.
    std::vector<std::string> rooted = opened, boards(23, std::string(60, '.'));
    for (const int y : {9, 13})
        for (int x = 0; x < 60; ++x) rooted[y][x] = x % 6 < 3 ? '#' : '.';
    for (int y = 0; y < 23; ++y)
        for (int x = 1; x < 60; x += 6) boards[y][x] = '#';
    for (int y = 9; y <= 13; ++y) boards[y] = rooted[y];
    EXPECT_TRUE(wall_like(mask_of(rooted), 60, {10, 49, 10, 12}, 4, mask_of(boards)));
    EXPECT_FALSE(wall_like(mask_of(rooted), 60, {10, 49, 10, 12}));
}

TEST(RasterDetect, MaterialFromFillAndThickness) {
    // Bands with solid outline rows; the rows between them dark in every n-th column (gaps that
    // close_gaps fills, so the band stays whole).
    struct Case {
        const char* name;
        int thick;
        int every;  // 1: the inner rows are solid too
        std::uint8_t material;
    } cases[] = {
        {"thick and full is concrete", 10, 1, 4},
        {"thinner and full is brick", 6, 1, 3},
        {"about half is brick", 6, 2, 3},
        {"less than 45 % is drywall", 12, 3, 0},
    };
    for (const Case& c : cases) {
        Sheet s(300, 60);
        s.rect(20, 20, 280, 21);
        s.rect(20, 19 + c.thick, 280, 20 + c.thick);
        for (long x = 20; x < 280; x += c.every) s.rect(x, 21, x + 1, 19 + c.thick);
        const auto found = detect(s.gray, s.width, s.height, {12, 3, 20});
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].material, c.material) << c.name;
        EXPECT_EQ(found[0].thick_px, c.thick) << c.name;
    }
}

TEST(RasterDetect, DropIsolatedKeepsShortFindsMeetingTheWalls) {
    const DetectParams p{20, 3, 8};  // long enough: 50
    // A wall 8 thick along y 0 from x 0 to 100, and short finds 4 thick with it.
    const Found host = find({0, 0}, {100, 0}, 8);
    struct Case {
        const char* name;
        std::vector<Found> with;
        std::vector<Found> kept;
    } cases[] = {
        {"a find meeting the wall at its end", {find({104, 5}, {104, 30}, 4)}, {find({104, 5}, {104, 30}, 4)}},
        {"a find meeting the wall from below", {find({60, 6}, {60, 40}, 4)}, {find({60, 6}, {60, 40}, 4)}},
        {"a chain of finds meeting each other and the wall",
         {find({60, 6}, {60, 40}, 4), find({60, 42}, {100, 42}, 4)},
         {find({60, 6}, {60, 40}, 4), find({60, 42}, {100, 42}, 4)}},
        {"a find a few pixels below the wall, as a letter beside it", {find({60, 9}, {60, 40}, 4)}, {}},
        {"finds meeting only each other, apart from the wall: a letter's strokes",
         {find({300, 300}, {300, 330}, 4), find({300, 300}, {330, 300}, 4)},
         {}},
        {"a find far away", {find({300, 300}, {330, 300}, 4)}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Found> list = host_and(host, c.with);
        drop_isolated(list, p);
        EXPECT_EQ(list, host_and(host, c.kept)) << c.name;
    }
    // Without a long find, short ones go, also where they meet.
    std::vector<Found> lonely{find({0, 0}, {30, 0}, 4), find({32, 0}, {62, 0}, 4), find({200, 0}, {230, 0}, 4)};
    drop_isolated(lonely, p);
    EXPECT_TRUE(lonely.empty());
    EXPECT_DOUBLE_EQ(dist_to_segment({5, 5}, {0, 0}, {10, 0}), 5);
    EXPECT_DOUBLE_EQ(dist_to_segment({13, 4}, {0, 0}, {10, 0}), 5);
    EXPECT_DOUBLE_EQ(dist_to_segment({3, 4}, {0, 0}, {0, 0}), 5);
}

TEST(RasterDetect, APieceBetweenTwoDoorsIsNotIsolated) {
    // A piece 40 long between two door gaps of 90 in a wall 12 thick: in line with the wall across
    // a gap no wider than an opening (300 here), it stays; farther off, beside the line or much
    // thinner it is alone.
    const DetectParams p{36, 3, 51};  // long enough: 90; near: within 51
    auto piece = [](double x0, double x1, double y, std::int64_t th) {
        Found f = wall({x0, y}, {x1, y});
        f.thick_px = th;
        return f;
    };
    struct Case {
        const char* name;
        Found piece;
        bool stays;
    } cases[] = {
        {"between two doors", piece(390, 430, 0, 12), true},
        {"beyond the widest opening", piece(610, 650, 0, 12), false},
        {"beside the line", piece(390, 430, 20, 12), false},
        {"much thinner", piece(390, 430, 0, 4), false},
    };
    for (const Case& c : cases) {
        std::vector<Found> list{piece(0, 300, 0, 12), c.piece, piece(1000, 1400, 0, 12)};
        if (c.stays) list[2] = piece(520, 900, 0, 12);
        drop_isolated(list, p, 300);
        EXPECT_EQ(list.size(), c.stays ? 3u : 2u) << c.name;
    }
}

TEST(RasterDetect, OneWallDrawnIsOneFind) {
    // Finds in detection pixels: a horizontal wall 20 thick along y 100 from x 0 to 400, and what
    // lies with it; whether each other find stays, and as what.
    const Found host = find({0, 100}, {400, 100}, 20);
    struct Case {
        const char* name;
        std::vector<Found> with;
        std::vector<Found> kept;  // besides the host
    } cases[] = {
        {"a copy a little off", {find({2, 104}, {398, 104}, 20)}, {}},
        {"a group of its rows", {find({0, 94}, {400, 94}, 8)}, {}},
        {"a thinner find along its middle running on beyond it",
         {find({300, 100}, {600, 100}, 8)},
         {find({400, 100}, {600, 100}, 8)}},
        {"a thinner find running on by less than it is thick", {find({0, 97}, {406, 97}, 8)}, {}},
        {"a wall beside it, a gap between", {find({0, 130}, {400, 130}, 20)}, {find({0, 130}, {400, 130}, 20)}},
        {"a thin wall along its face", {find({0, 113}, {400, 113}, 6)}, {find({0, 113}, {400, 113}, 6)}},
        {"a parallel wall beyond its end", {find({420, 100}, {800, 100}, 20)}, {find({420, 100}, {800, 100}, 20)}},
        {"a partition's end in its band", {find({200, 92}, {200, 109}, 20)}, {}},
        {"a partition through it", {find({200, 92}, {200, 300}, 12)}, {find({200, 92}, {200, 300}, 12)}},
        {"a window in it", {find({100, 100}, {200, 100}, 20, kWindow)}, {find({100, 100}, {200, 100}, 20, kWindow)}},
    };
    for (const Case& c : cases) {
        std::vector<Found> list = host_and(host, c.with);
        drop_stacked(list);
        EXPECT_EQ(list, host_and(host, c.kept)) << c.name;
    }
    // Three groups of one wall's rows, measured alike: the middle one stays, wherever it stands.
    for (const double middle_first : {false, true}) {
        std::vector<Found> rows{find({0, 94}, {400, 94}, 20), find({0, 106}, {400, 106}, 20)};
        rows.insert(middle_first ? rows.begin() : rows.end(), find({0, 100}, {400, 100}, 20));
        drop_stacked(rows);
        EXPECT_EQ(rows, std::vector<Found>{host}) << middle_first;
    }
}

TEST(RasterDetect, KeepsTheFourHundredLongest) {
    // 450 horizontal bars of growing length in a tall image.
    Sheet s(1200, 450 * 8);
    for (int i = 0; i < 450; ++i) s.rect(10, i * 8, 10 + 100 + 2 * i, i * 8 + 4);
    const auto found = detect(s.gray, s.width, s.height, {12, 3, 8});
    ASSERT_EQ(found.size(), 400u);
    EXPECT_DOUBLE_EQ(found.front().b.x - found.front().a.x, 100 + 2 * 449 - 1);
    EXPECT_DOUBLE_EQ(found.back().b.x - found.back().a.x, 100 + 2 * 50 - 1);
}

TEST(RasterDetect, GrayFineReducesByWholeBlocks) {
    struct Case {
        const char* name;
        std::uint32_t w, h, out_w, out_h;
    } cases[] = {
        {"fits", 4000, 3000, 4000, 3000},
        {"block 3", 8001, 10, 2667, 4},
        {"block 2", 4001, 100, 2001, 50},
    };
    for (const Case& c : cases) {
        razad_basis::image::RgbaImage img{c.w, c.h, std::vector<std::uint8_t>(std::size_t{c.w} * c.h * 4, 255)};
        const GrayImage g = gray_fine(img, 4000);
        EXPECT_EQ(g.width, c.out_w) << c.name;
        EXPECT_EQ(g.height, c.out_h) << c.name;
        EXPECT_EQ(g.pixels.size(), std::size_t{c.out_w} * c.out_h) << c.name;
    }
    // Gray pixels keep their luma, coloured ones count as white, blocks are integer means.
    razad_basis::image::RgbaImage img{4, 1, {100, 100, 100, 255, 200, 0, 0, 255, 10, 20, 30, 0, 0, 0, 0, 255}};
    EXPECT_EQ(gray_fine(img, 4).pixels, (std::vector<std::uint8_t>{100, 255, 18, 0}));
    EXPECT_EQ(gray_fine(img, 2).pixels, (std::vector<std::uint8_t>{177, 9}));
}

TEST(RasterDetect, EdgeCasesOfTheDetectionKeepTheirOutcome) {
    // The detection's edge cases that later rules (short pieces, stubs, loose ink beside a band,
    // the isolation of short finds) touch, each with the outcome the detection promises: how many
    // finds a small drawing gives with the limits {30, 3, 40}.
    struct Case {
        const char* name;
        void (*draw)(Sheet&);
        std::size_t finds;
    } cases[] = {
        {"a bar broken by a gap of two pixels is one band",
         [](Sheet& s) {
             s.rect(20, 20, 120, 26);
             s.rect(122, 20, 220, 26);
         },
         1},
        {"a gap of three pixels splits it",
         [](Sheet& s) {
             s.rect(20, 20, 120, 26);
             s.rect(123, 20, 220, 26);
         },
         2},
        {"a bar exactly four times as long as thick meeting a wall stays",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(100, 26, 136, 35);
         },
         2},
        {"a pixel shorter it goes",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(100, 26, 135, 35);
         },
         1},
        {"a bar between two rows of dots above and below goes",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             for (long x = 20; x < 220; x += 4) s.put(x, 19, 0), s.put(x, 26, 0);
         },
         0},
        {"with dots on one side only it stays",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             for (long x = 20; x < 220; x += 4) s.put(x, 19, 0);
         },
         1},
        {"a bar whose rows above and below are a third dark in scattered marks, nothing beyond them, as a "
         "blurred scan's soft edges cross the threshold, stays",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             std::minstd_rand marks(7);
             for (long x = 20; x < 220; ++x) {
                 if (marks() % 3 == 0) s.put(x, 19, 0);
                 if (marks() % 3 == 0) s.put(x, 26, 0);
             }
         },
         1},
        {"a bar with one mark a row deep on either side, at one place along it, goes: a line crossing it, its "
         "roots left where the rest was opened away, as a dimension line's across a witness line's end",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(100, 19, 118, 20);
             s.rect(101, 26, 117, 27);
         },
         0},
        {"so does one whose edge is ragged two rows deep above",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             std::minstd_rand marks(7);
             for (long x = 20; x < 220; ++x) {
                 const auto above = marks() % 6;
                 if (above < 3) s.put(x, 19, 0);
                 if (above < 1) s.put(x, 18, 0);
                 if (marks() % 3 == 0) s.put(x, 26, 0);
             }
         },
         1},
        {"a short bar far from the long one goes",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(20, 120, 60, 126);
         },
         1},
        {"a short bar meeting the long one stays",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(100, 26, 106, 66);
         },
         2},
        {"a short bar alone a gap beside the long one, its end within reach, stays",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(100, 50, 106, 90);
         },
         2},
        {"thin short strokes in a row a gap beside the long one go, as a room name's letters beside a wall",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             for (const long x : {80L, 104L, 128L, 160L}) s.rect(x, 40, x + 4, 80);
         },
         1},
        {"at 100 px/m a partition stub 12 × 60 px (0.6 m) whose end stops 10 px (0.1 m) short of the face of "
         "a wall 30 px thick stays",
         [](Sheet& s) {
             s.rect(20, 20, 240, 50);
             s.rect(100, 60, 112, 120);
         },
         2},
        {"the same stub lying along the wall's face 10 px off it, its ends within reach, stays",
         [](Sheet& s) {
             s.rect(20, 20, 240, 50);
             s.rect(100, 60, 160, 72);
         },
         2},
        {"the same stub ending 30 px short of the face, beyond reach, goes",
         [](Sheet& s) {
             s.rect(20, 20, 240, 50);
             s.rect(100, 80, 112, 140);
         },
         1},
        {"the same stub standing free far from every wall goes",
         [](Sheet& s) {
             s.rect(20, 20, 240, 50);
             s.rect(100, 130, 160, 142);
         },
         1},
        {"short bars meeting only each other, apart from the long one, go, as a letter's strokes",
         [](Sheet& s) {
             s.rect(20, 20, 220, 26);
             s.rect(40, 100, 46, 140);
             s.rect(40, 134, 86, 140);
         },
         1},
    };
    for (const Case& c : cases) {
        Sheet s(260, 160);
        c.draw(s);
        EXPECT_EQ(detect(s.gray, s.width, s.height, {30, 3, 40}).size(), c.finds) << c.name;
    }
    // The partition stub ending 10 px short of the wall stays with a room name beside it, "BAD" 30 px
    // high in strokes of 3 px, 20 to 40 px off on either side, also transposed: the letters are
    // drawn with a pen thinner than half the stub, apart from it. (Each letter's strokes, among the
    // others of its pen, go.)
    for (const long apart : {20L, 30L, 40L}) {
        for (const bool left : {false, true}) {
            for (const bool transposed : {false, true}) {
                Sheet s(260, 160);
                s.rect(20, 20, 240, 50);
                const long x = left ? 150 : 100;
                s.rect(x, 60, x + 12, 120);
                s.letters(left ? x - apart - 66 : x + 12 + apart, 80, "BAD", 30, 3);
                if (transposed) s = s.transposed();
                EXPECT_EQ(detect(s.gray, s.width, s.height, {30, 3, 40}).size(), 2u)
                    << "the stub with a room name " << apart << " px to its " << (left ? "left" : "right")
                    << (transposed ? ", transposed" : "");
            }
        }
    }
    // So it does with a longer name in heavier strokes, "KUECHE" 20 or 37 px high in strokes of 4 px,
    // 16 or 39 px off: a letter's strokes are heavy beside the stub, but each letter is short beside
    // it.
    for (const double size : {20.0, 37.0}) {
        for (const long apart : {16L, 39L}) {
            for (const bool left : {false, true}) {
                for (const bool transposed : {false, true}) {
                    Sheet s(460, 160);
                    s.rect(20, 20, 440, 50);
                    const long x = left ? 300 : 100;
                    s.rect(x, 60, x + 12, 120);
                    s.letters(left ? x - apart - 4.5 * size : x + 12 + apart, 70, "KUECHE", size, 4);
                    if (transposed) s = s.transposed();
                    EXPECT_EQ(detect(s.gray, s.width, s.height, {30, 3, 40}).size(), 2u)
                        << "the stub with \"KUECHE\" " << size << " px high " << apart << " px to its "
                        << (left ? "left" : "right") << (transposed ? ", transposed" : "");
                }
            }
        }
    }
}
