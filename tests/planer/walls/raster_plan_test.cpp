// The whole recognition on a drawn floor plan, clean, as a JPEG and as a blurred noisy scan: the
// walls, the window and the door a person sees, and nothing from text, furniture or specks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "planer/editor/lib.h"
#include "planer/walls/walldetect.h"
#include "raster_plan.h"

using namespace razad_planer;
using walldetect::Found;
using walldetect::Point;

namespace {

// One expected find in detection pixels (1400 × 1000, 50 pixels per metre).
struct Expected {
    const char* name;
    bool vertical;
    double at;           // the row (horizontal) or column (vertical) of the centre line
    double from, to;     // its extent along the line
    std::uint8_t kind;
};

const Expected kPlan[] = {
    {"outer top, left of the window", false, 107, 100, 349, walldetect::kWall},
    {"outer top, right of the window", false, 107, 450, 1299, walldetect::kWall},
    {"outer bottom", false, 892, 100, 1299, walldetect::kWall},
    {"outer left", true, 107, 100, 899, walldetect::kWall},
    {"outer right", true, 1292, 100, 899, walldetect::kWall},
    {"brick wall", false, 304, 100, 605, walldetect::kWall},
    {"hatched wall", false, 555.5, 600, 1299, walldetect::kWall},
    {"inner wall above the door", true, 602.5, 112, 399, walldetect::kWall},
    {"inner wall below the door", true, 602.5, 445, 899, walldetect::kWall},
    {"window", false, 107, 349, 450, walldetect::kWindow},
    {"door", true, 602.5, 399, 445, walldetect::kDoor},
};

bool matches(const Found& f, const Expected& e) {
    const bool vertical = f.a.x == f.b.x && f.a.y != f.b.y;
    const double at = vertical ? f.a.x : f.a.y;
    const double from = vertical ? f.a.y : f.a.x, to = vertical ? f.b.y : f.b.x;
    return vertical == e.vertical && f.kind == e.kind && std::abs(at - e.at) <= 2 && std::abs(from - e.from) <= 3 &&
           std::abs(to - e.to) <= 3;
}

// The recognition as the editor runs it on a plan `metres` wide.
std::vector<Found> recognise(const razad_basis::image::RgbaImage& plan, double metres = 28) {
    const PixelCopy gray = grey_copy(plan);
    walldetect::RunInput in;
    in.gray = {static_cast<std::uint32_t>(gray.width), static_cast<std::uint32_t>(gray.height), gray.pixels};
    in.fine = std::make_shared<const walldetect::GrayImage>(walldetect::gray_fine(plan, 4000));
    in.pixels_per_metre = gray.width / metres;
    in.radius = walldetect::opening_radius(in.pixels_per_metre);
    return walldetect::run(std::move(in));
}

void expect_plan(const std::vector<Found>& found, const char* variant) {
    for (const Expected& e : kPlan) {
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Found& f) { return matches(f, e); }))
            << variant << ": " << e.name;
    }
    // Everything else is a short end piece where a wall meets another (its thickness ramps up
    // there), never a wall of text, furniture, dimension lines or specks.
    for (const Found& f : found) {
        const double len = std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y);
        const bool known = std::any_of(std::begin(kPlan), std::end(kPlan), [&](const Expected& e) { return matches(f, e); });
        EXPECT_TRUE(known || len <= 12) << variant << ": unexpected " << f.a.x << "," << f.a.y << " – " << f.b.x << ","
                                        << f.b.y << " kind " << int(f.kind);
    }
}

}  // namespace

TEST(RasterPlan, TheWallsAPersonSees) {
    const plan_drawing::Sheet sheet = plan_drawing::drawn_plan();
    const std::vector<Found> found = recognise(sheet.rgba());
    expect_plan(found, "clean");
    // Thicknesses in detection pixels: 30, 18 and 12 cm at 50 pixels per metre, measured in the
    // fine image.
    for (auto [e, thickness] : {std::pair{0, 15.0}, std::pair{5, 9.0}, std::pair{7, 6.0}}) {
        const auto& wall = kPlan[e];
        const auto it = std::find_if(found.begin(), found.end(), [&](const Found& f) { return matches(f, wall); });
        ASSERT_NE(it, found.end());
        EXPECT_NEAR(it->thickness, thickness, 0.7) << wall.name;
    }
}

TEST(RasterPlan, AJpegCopyAndAScan) {
    const plan_drawing::Sheet sheet = plan_drawing::drawn_plan();
    const auto jpeg = razad_basis::image::encode_jpeg(sheet.rgba(), 60);
    ASSERT_TRUE(jpeg);
    const auto decoded = razad_basis::image::decode(jpeg.value());
    ASSERT_TRUE(decoded);
    expect_plan(recognise(decoded.value()), "jpeg");
    plan_drawing::Sheet scan = sheet;
    scan.blur(2);
    scan.noise(12, 3);
    expect_plan(recognise(scan.rgba()), "scan");
}

namespace {

// Whether a find lies on the line at `at` (a row, or a column when `vertical`) over from…to, all in
// detection pixels, with a pixel or two of play.
bool found_on(const std::vector<Found>& found, bool vertical, double at, double from, double to) {
    return std::any_of(found.begin(), found.end(), [&](const Found& f) {
        const bool v = f.a.x == f.b.x && f.a.y != f.b.y;
        const double f_at = v ? f.a.x : f.a.y, f_from = v ? f.a.y : f.a.x, f_to = v ? f.b.y : f.b.x;
        return v == vertical && std::abs(f_at - at) <= 3 && f_to >= from && f_from <= to;
    });
}

// A room of 16 × 8 m at 100 pixels per metre (50 in the detection copy): outer walls of 24 cm, an
// inner wall of 12 cm at x 8 m and a solid wall of 8 cm across the right-hand room at y 5 m.
plan_drawing::Sheet room() {
    plan_drawing::Sheet s(1600, 800);
    s.rect(50, 50, 1550, 74);
    s.rect(50, 726, 1550, 750);
    s.rect(50, 50, 74, 750);
    s.rect(1526, 50, 1550, 750);
    s.rect(800, 74, 812, 726);
    s.rect(812, 500, 1526, 508);
    return s;
}

}  // namespace

TEST(RasterPlan, AKitchenCountersDoubleFrontIsNoWall) {
    // A counter 3.2 m long and 62 cm deep against the top wall, from the inner wall on: its worktop
    // edge and the cabinet fronts 4 cm behind it are two thin lines that the detection copy's
    // shrink merges into one band; the thin wall of 8 cm stays a wall, also in a blurred scan.
    plan_drawing::Sheet clean = room();
    clean.outline(812, 74, 1132, 136, 1.5);
    clean.line(812, 132, 1132, 132, 1.5);
    plan_drawing::Sheet scan = clean;
    scan.blur(1);
    scan.noise(8, 5);
    for (const auto& [sheet, variant] : {std::pair{&clean, "clean"}, std::pair{&scan, "scan"}}) {
        const std::vector<Found> found = recognise(sheet->rgba(), 16);
        EXPECT_FALSE(found_on(found, false, 67, 420, 550)) << variant;
        EXPECT_TRUE(found_on(found, false, 252, 420, 750)) << variant;
        EXPECT_TRUE(found_on(found, true, 403, 50, 350)) << variant;
    }
}

TEST(RasterPlan, AStairWhoseTreadsAreTooThinButOneIsNoWall) {
    // A stair of 1 m against the top wall, right of the inner wall: eleven treads 20 cm apart drawn
    // with a thin pen that the opening removes, one of them, in the middle, drawn bolder, and the
    // stair's outline. The bold tread is no wall; the walls around stay.
    plan_drawing::Sheet s = room();
    s.outline(900, 74, 1120, 174, 1.5);
    for (int k = 1; k < 11; ++k) {
        if (k == 5) s.rect(1000, 74, 1006, 174);
        else s.line(900 + 20 * k, 74, 900 + 20 * k, 174, 1.5);
    }
    const std::vector<Found> found = recognise(s.rgba(), 16);
    EXPECT_FALSE(found_on(found, true, 501.5, 40, 85));
    EXPECT_TRUE(found_on(found, false, 31, 40, 760));
    EXPECT_TRUE(found_on(found, true, 403, 50, 350));
}

TEST(RasterPlan, OneWallDrawnIsOneFind) {
    // At 105 pixels per metre (52.5 in the detection copy): outer walls 40 cm thick, the top one
    // with two windows of 1.5 m drawn as three lines at its quarters, which split its band into
    // groups of rows; a partition of 14 cm meeting it between the windows and running on into it.
    plan_drawing::Sheet s(2316, 1500);
    const long t = 42;
    s.rect(100, 100, 700, 100 + t);
    s.rect(857, 100, 1300, 100 + t);
    s.rect(1457, 100, 2200, 100 + t);
    for (const double f : {0.25, 0.5, 0.75}) {
        s.line(700, 100 + f * t, 857, 100 + f * t, 3);
        s.line(1300, 100 + f * t, 1457, 100 + f * t, 3);
    }
    s.rect(100, 1300, 2200, 1300 + t);
    s.rect(100, 100, 100 + t, 1300 + t);
    s.rect(2200 - t, 100, 2200, 1300 + t);
    s.rect(1100, 100 + t, 1114, 1300);
    const std::vector<Found> found = recognise(s.rgba(), 2316 / 105.0);
    EXPECT_TRUE(found_on(found, false, 60.5, 60, 340));
    EXPECT_TRUE(found_on(found, false, 60.5, 440, 640));
    EXPECT_TRUE(found_on(found, true, 553.5, 100, 640));
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const Found& f) { return f.kind == walldetect::kWindow; }), 2);
    for (const Found& f : found) {
        for (const Found& g : found) {
            if (&f == &g || f.kind != walldetect::kWall || g.kind != walldetect::kWall) continue;
            const bool fv = f.a.x == f.b.x, gv = g.a.x == g.b.x;
            const double g_at = gv ? g.a.x : g.a.y, g_from = gv ? g.a.y : g.a.x, g_to = gv ? g.b.y : g.b.x;
            auto in_band = [&](Point p) {
                const double at = gv ? p.x : p.y, along = gv ? p.y : p.x;
                return std::abs(at - g_at) <= g.thickness / 2 && along >= g_from && along <= g_to;
            };
            const Point mid{(f.a.x + f.b.x) / 2, (f.a.y + f.b.y) / 2};
            if (fv == gv) EXPECT_FALSE(in_band(mid)) << f.a.x << "," << f.a.y << " lies in " << g.a.x << "," << g.a.y;
            else EXPECT_FALSE(in_band(f.a) && in_band(f.b)) << f.a.x << "," << f.a.y << " inside " << g.a.x << "," << g.a.y;
        }
    }
}

TEST(RasterPlan, TheWallBetweenTiledFloorsStays) {
    // Two rooms with a tile grid on the floor, 2 pixel lines every 20 either way, on both sides of
    // the inner wall of 12 cm: the grid is a floor, not a hatching the wall lies in, and no gray
    // filling a wall. In a blurred scan the grid's lines leave marks on the wall's faces, and the
    // line beside it is gray to it: the wall stays, as thick as it is drawn.
    plan_drawing::Sheet s = room();
    for (long x = 788; x > 74; x -= 20) s.rect(x, 74, x + 2, 726);
    for (long x = 822; x < 1526; x += 20) s.rect(x, 74, x + 2, 726);
    for (long y = 94; y < 726; y += 20) {
        s.rect(74, y, 800, y + 2);
        s.rect(812, y, 1526, y + 2);
    }
    plan_drawing::Sheet scan = s;
    scan.blur(1);
    scan.noise(8, 5);
    for (const auto& [sheet, variant] : {std::pair{&s, "clean"}, std::pair{&scan, "scan"}}) {
        const std::vector<Found> found = recognise(sheet->rgba(), 16);
        EXPECT_TRUE(found_on(found, true, 403, 50, 350)) << variant;
        // Nothing but the walls: the four outer walls, the inner one and the thin wall on the right.
        for (const Found& f : found) {
            const bool v = f.a.x == f.b.x;
            const double at = v ? f.a.x : f.a.y;
            const bool wall = v ? (std::abs(at - 31) <= 3 || std::abs(at - 769) <= 3 || std::abs(at - 403) <= 3)
                                : (std::abs(at - 31) <= 3 || std::abs(at - 369) <= 3 || std::abs(at - 252) <= 3);
            EXPECT_TRUE(wall) << variant << ": " << f.a.x << "," << f.a.y << " – " << f.b.x << "," << f.b.y;
            if (v && std::abs(at - 403) <= 3) {
                EXPECT_NEAR(f.thickness, 6, 1) << variant;
            }
        }
    }
}

TEST(RasterPlan, AScaleBarIsNoWall) {
    // Below the room, a graphic scale bar of 5 m: black metres between white ones in a thin frame,
    // with its figures. Above, the outer wall in four equal pieces between three equal windows,
    // which reach the corners: a wall.
    plan_drawing::Sheet s(1600, 1000);
    for (long x = 50; x < 1550; x += 400) s.rect(x, 50, x + 300, 74);
    s.rect(50, 726, 1550, 750);
    s.rect(50, 50, 74, 750);
    s.rect(1526, 50, 1550, 750);
    s.rect(800, 74, 812, 726);
    s.outline(300, 850, 800, 866, 1.5);
    for (long x = 300; x < 800; x += 200) s.rect(x, 850, x + 100, 866);
    for (long x = 295; x <= 795; x += 100) s.text(static_cast<double>(x), 875, 1, 20);
    const std::vector<Found> found = recognise(s.rgba(), 16);
    EXPECT_FALSE(std::any_of(found.begin(), found.end(), [](const Found& f) { return f.a.y > 400; }));
    for (const double x : {25.0, 225.0, 425.0, 625.0}) EXPECT_TRUE(found_on(found, false, 31, x + 10, x + 140)) << x;
}

TEST(RasterPlan, LetteringIsNoWall) {
    // A flat of 12 × 8 m with outer walls of 30 cm and partitions of 12 cm, its room names in
    // capitals 35 cm high drawn with strokes of 5 cm, 15 cm off the walls, and below it the plan's
    // title 60 cm high with strokes of 8 cm; at 100, 150 and 200 pixels per metre. The letters'
    // upright strokes are as long as the shortest band and survive the opening; every find still
    // lies on a wall.
    for (const double ppm : {100.0, 150.0, 200.0}) {
        plan_drawing::Sheet s(static_cast<std::uint32_t>(12 * ppm), static_cast<std::uint32_t>(9.5 * ppm));
        auto m = [ppm](double v) { return v * ppm; };
        const std::array<double, 4> walls[] = {{0.5, 0.5, 11.5, 0.8},  {0.5, 7.2, 11.5, 7.5}, {0.5, 0.5, 0.8, 7.5},
                                               {11.2, 0.5, 11.5, 7.5}, {5.0, 0.8, 5.12, 7.2}, {0.8, 4.0, 5.0, 4.12}};
        for (const auto& [x0, y0, x1, y1] : walls) s.rect_in(ppm, x0, y0, x1, y1);
        const double size = 0.35, pen = 0.05, off = 0.15;
        s.letters(m(0.8 + off), m(0.8 + off), "REDUIT", m(size), m(pen));
        s.letters(m(5.12 + off), m(2.0), "BAD", m(size), m(pen));
        s.letters(m(1.5), m(4.0 - off - size), "WC", m(size), m(pen));
        s.letters(m(1.5), m(4.12 + off), "TERRASSE", m(size), m(pen));
        s.letters(m(7.0), m(4.0), "ESSEN", m(size), m(pen));
        s.letters(m(3.0), m(8.2), "GRUNDRISS EG", m(0.6), m(0.08));
        const razad_basis::image::RgbaImage plan = s.rgba();
        const std::vector<Found> found = recognise(plan, 12);
        const double det = static_cast<double>(grey_copy(plan).width) / 12;  // detection pixels per metre
        for (const auto& [vertical, at] : {std::pair{false, 0.65}, std::pair{false, 7.35}, std::pair{false, 4.06},
                                           std::pair{true, 0.65}, std::pair{true, 11.35}, std::pair{true, 5.06}}) {
            EXPECT_TRUE(found_on(found, vertical, at * det, 2 * det, 3 * det)) << ppm << (vertical ? " column " : " row ") << at;
        }
        for (const Found& f : found) {
            const bool v = f.a.x == f.b.x && f.a.y != f.b.y;
            const double at = (v ? f.a.x : f.a.y) / det;
            const auto& lines = v ? std::vector{0.65, 5.06, 11.35} : std::vector{0.65, 4.06, 7.35};
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](double l) { return std::abs(at - l) <= 0.1; }))
                << ppm << ": " << f.a.x / det << "," << f.a.y / det << " – " << f.b.x / det << "," << f.b.y / det << " m";
        }
    }
}
