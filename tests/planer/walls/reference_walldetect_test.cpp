// The reference of the raster recognition: held to the edge cases of its stages (threshold,
// bands, the wall test, short finds, the thickness and hatch refinement, the opening of thin
// strokes, doors and windows, the run), and run beside the program on drawn plans.
#include "support/reference_walldetect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

#include "clean_plan.h"
#include "raster_plan.h"
#include "support/plan_drawing.h"

using namespace razad_test::reference;
namespace wd = razad_planer::walldetect;
using plan_drawing::Sheet;
using wd::Band;
using wd::DetectParams;
using wd::Found;
using wd::GrayImage;
using wd::Point;

namespace {

// A 0/1 mask from rows of text: '#' dark, anything else light.
std::vector<std::uint8_t> mask_of(const std::vector<std::string>& rows) {
    std::vector<std::uint8_t> m;
    for (const std::string& r : rows)
        for (const char c : r) m.push_back(c == '#');
    return m;
}

// A row of `n` copies of `piece`.
std::string repeat(const std::string& piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

Found find(Point a, Point b, double th, std::uint8_t kind = wd::kWall) {
    Found f;
    f.a = a;
    f.b = b;
    f.thick_px = std::llround(th);
    f.thickness = th;
    f.kind = kind;
    return f;
}

std::vector<Found> detect(const Sheet& s, const DetectParams& params) {
    return raster_detect(s.gray, s.width, s.height, params);
}

const DetectParams kSmall{12, 3, 8};

}  // namespace

TEST(ReferenceDetect, ThresholdStartsAt128AndIsCappedAt160) {
    struct Case {
        const char* name;
        std::uint8_t first, second;  // the gray of either half of the image
        std::uint8_t threshold;
    } cases[] = {
        {"all white: no score above 0", 255, 255, 128},
        {"all black", 0, 0, 128},
        {"black on white: the first of equal maxima", 0, 255, 0},
        {"dark gray on light gray", 100, 220, 100},
        {"200 on 250: Otsu would take 200", 200, 250, 160},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> gray(100, c.first);
        std::fill(gray.begin() + 50, gray.end(), c.second);
        EXPECT_EQ(raster_threshold(gray), c.threshold) << c.name;
    }
}

TEST(ReferenceDetect, UniformAndFaintImages) {
    struct Case {
        const char* name;
        Sheet sheet;
        std::size_t finds;
        bool vertical;
        std::int64_t thick;
    };
    auto bar = [](std::uint8_t paper, std::uint8_t ink) {
        Sheet s(120, 40, paper);
        s.rect(10, 16, 110, 22, ink);
        return s;
    };
    Case cases[] = {
        {"all white", Sheet(60, 60, 255), 0, false, 0},
        {"all black, too thick either way", Sheet(60, 60, 0), 0, false, 0},
        {"all black, 6 rows high: one band", Sheet(60, 6, 0), 1, false, 6},
        {"all black, 8 rows high (max_thick)", Sheet(60, 8, 0), 1, false, 8},
        {"all black, 9 rows high", Sheet(60, 9, 0), 0, false, 0},
        {"all black, 6 columns wide", Sheet(6, 60, 0), 1, true, 6},
        {"a bar of gray 150 on 250 is dark", bar(250, 150), 1, false, 6},
        {"a bar of gray 200 on 250 never counts as dark", bar(250, 200), 0, false, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Found> found = detect(c.sheet, kSmall);
        ASSERT_EQ(found.size(), c.finds) << c.name;
        if (found.empty()) continue;
        const Found& f = found[0];
        EXPECT_EQ(f.a.x == f.b.x, c.vertical) << c.name;
        EXPECT_EQ(f.thick_px, c.thick) << c.name;
        EXPECT_EQ(f.thickness, static_cast<double>(c.thick)) << c.name;
        EXPECT_EQ(f.hatch, wd::kNoHatch) << c.name;
        EXPECT_EQ(f.kind, wd::kWall) << c.name;
    }
    // The whole image is the band: from the first to the last pixel, on the middle row.
    const std::vector<Found> whole = detect(Sheet(60, 6, 0), kSmall);
    EXPECT_EQ(whole[0].a, (Point{0, 2.5}));
    EXPECT_EQ(whole[0].b, (Point{59, 2.5}));
    EXPECT_EQ(whole[0].material, 4);
}

TEST(ReferenceDetect, GapsOfOneOrTwoPixelsClose) {
    // A bar broken by a gap of one or two columns is one find; a gap of three splits it.
    for (const auto& [gap, finds] : {std::pair{1, 1u}, std::pair{2, 1u}, std::pair{3, 2u}}) {
        Sheet s(120, 30);
        s.rect(10, 12, 60, 16);
        s.rect(60 + gap, 12, 110, 16);
        const std::vector<Found> found = detect(s, kSmall);
        EXPECT_EQ(found.size(), finds) << "gap " << gap;
        if (finds == 1 && !found.empty()) {
            EXPECT_EQ(found[0].a, (Point{10, 13.5})) << "gap " << gap;
            EXPECT_EQ(found[0].b, (Point{109, 13.5})) << "gap " << gap;
        }
    }
}

TEST(ReferenceDetect, RunsJoinABandWhenTheyShareFourFifthsOfTheShorter) {
    const DetectParams params{5, 1, 10};
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Band> bands;
    } cases[] = {
        {"common part exactly 4/5 of the shorter (16 of 20): joined, narrowed to it",
         {"#####################.........", "....#####################....."},
         {{4, 20, 0, 1}}},
        {"common part 15 of 20: apart",
         {"#####################.........", ".....#####################...."},
         {{0, 20, 0, 0}, {5, 25, 1, 1}}},
        {"a step in the outline narrows the band",
         {"####################..........", "################..............", "################.............."},
         {{0, 15, 0, 2}}},
        {"runs shorter than min_len do not count",
         {"####....######################", "####....######################"},
         {{8, 29, 0, 1}}},
        {"a band ends with the first row that misses it; the next run starts a new one",
         {"##########....................", "..............................", "##########...................."},
         {{0, 9, 0, 0}, {0, 9, 2, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster_bands(mask_of(c.rows), 30, c.rows.size(), params), c.bands) << c.name;
    }
    // The limits: thickness min_thick…max_thick rows, length at least min_len.
    const std::vector<std::uint8_t> four_rows = mask_of(std::vector<std::string>(4, "########......"));
    EXPECT_EQ(raster_bands(four_rows, 14, 4, {5, 4, 4}).size(), 1u);
    EXPECT_TRUE(raster_bands(four_rows, 14, 4, {5, 5, 9}).empty());
    EXPECT_TRUE(raster_bands(four_rows, 14, 4, {5, 1, 3}).empty());
    EXPECT_TRUE(raster_bands(four_rows, 14, 4, {9, 1, 9}).empty());
}

TEST(ReferenceDetect, WallLikeBands) {
    const std::string white(40, '.'), half = repeat("#.", 20), full(40, '#');
    const std::string dashed = repeat("###.", 10);
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Band band;
        bool wall;
    } cases[] = {
        {"exactly four times as long as thick",
         {white, std::string(12, '#') + std::string(28, '.'), std::string(12, '#') + std::string(28, '.'),
          std::string(12, '#') + std::string(28, '.'), white},
         {0, 11, 1, 3},
         true},
        {"a pixel shorter",
         {white, std::string(11, '#') + std::string(29, '.'), std::string(11, '#') + std::string(29, '.'),
          std::string(11, '#') + std::string(29, '.'), white},
         {0, 10, 1, 3},
         false},
        {"filled below 30 %", {white, repeat("#...", 10), repeat("#...", 10), repeat("#...", 10), white}, {0, 39, 1, 3}, false},
        {"a row at 12 of 40: below 0.4 of the mean", {white, full, full, std::string(12, '#') + std::string(28, '.'), white},
         {0, 39, 1, 3}, false},
        {"a row at 13 of 40: even enough", {white, full, full, std::string(13, '#') + std::string(27, '.'), white},
         {0, 39, 1, 3}, true},
        {"half-dark rows on both sides", {half, full, full, full, half}, {0, 39, 1, 3}, false},
        {"a half-dark row on one side only", {half, full, full, full, white}, {0, 39, 1, 3}, true},
        {"dark rows on both sides are no lettering", {full, full, full, full, full}, {0, 39, 1, 3}, true},
        {"the band at the top row: no neighbour test", {full, full, full, half, white}, {0, 39, 0, 2}, true},
        {"a dashed outline along the whole band", {white, dashed, dashed, dashed, white}, {0, 39, 1, 3}, false},
        {"dashes but one row whole", {white, dashed, full, dashed, white}, {0, 39, 1, 3}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster_wall_like(mask_of(c.rows), c.rows[0].size(), c.band), c.wall) << c.name;
    }
}

TEST(ReferenceDetect, MaterialFromTheFill) {
    const DetectParams params{12, 3, 16};
    struct Case {
        const char* name;
        long thick;
        bool sparse;  // the rows below the first dark every third pixel
        std::uint8_t material;
    } cases[] = {
        {"solid and thick (2 · th ≥ max_thick)", 8, false, 4},
        {"solid and thinner", 6, false, 3},
        {"filled 43 %", 7, true, 0},
    };
    for (const Case& c : cases) {
        Sheet s(120, 40);
        s.rect(10, 16, 110, 17);
        for (long x = 10; x < 110; ++x) {
            if (!c.sparse || (x - 10) % 3 == 0) s.rect(x, 17, x + 1, 16 + c.thick);
        }
        const std::vector<Found> found = detect(s, params);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].material, c.material) << c.name;
        EXPECT_EQ(found[0].thick_px, c.thick) << c.name;
    }
}

TEST(ReferenceDetect, ShortFindsStayOnlyBesideAnother) {
    // min_len 13: a find at least ⌊5 · 13 / 2⌋ = 32 long stays by itself; a shorter one while an
    // end of it lies within max(max_thick, 6) = 8 of another find.
    const DetectParams params{13, 3, 8};
    const Found wall = find({0, 0}, {100, 0}, 5);
    // A chain: s3 stands alone, s2 touches only s3, s1 touches only s2; each goes a pass later.
    const Found s3 = find({200, 0}, {220, 0}, 3), s2 = find({210, 5}, {210, 25}, 3), s1 = find({213, 15}, {240, 15}, 3);
    struct Case {
        const char* name;
        std::vector<Found> in, kept;
    } cases[] = {
        {"32 long: stays alone", {find({0, 50}, {32, 50}, 4)}, {find({0, 50}, {32, 50}, 4)}},
        {"31 long: dropped alone", {find({0, 50}, {31, 50}, 4)}, {}},
        {"an end 8 from a wall", {wall, find({50, 8}, {50, 28}, 4)}, {wall, find({50, 8}, {50, 28}, 4)}},
        {"an end 9 from a wall", {wall, find({50, 9}, {50, 29}, 4)}, {wall}},
        {"two short finds meeting each other", {find({0, 50}, {20, 50}, 4), find({22, 45}, {22, 60}, 4)},
         {find({0, 50}, {20, 50}, 4), find({22, 45}, {22, 60}, 4)}},
        {"a chain falls pass by pass", {wall, s1, s2, s3}, {wall}},
        {"the chain hanging from a long find stays", {wall, s1, s2, find({190, 0}, {230, 0}, 3)},
         {wall, s1, s2, find({190, 0}, {230, 0}, 3)}},
    };
    for (Case& c : cases) {
        raster_drop_isolated(c.in, params);
        EXPECT_EQ(c.in, c.kept) << c.name;
    }
}

TEST(ReferenceDetect, TheFourHundredLongest) {
    // 250 horizontal and 200 vertical bars, all 50 pixels long, 3 thick, 3 apart, and two longer
    // horizontal bars at the bottom: the two longer first, then the horizontal ones top to
    // bottom, then the vertical ones left to right, 400 in all.
    Sheet s(1300, 1530);
    for (long i = 0; i < 250; ++i) s.rect(0, 6 * i, 50, 6 * i + 3);
    for (long i = 0; i < 200; ++i) s.rect(100 + 6 * i, 0, 100 + 6 * i + 3, 50);
    s.rect(0, 1510, 80, 1513);
    s.rect(0, 1520, 70, 1523);
    const std::vector<Found> found = detect(s, kSmall);
    ASSERT_EQ(found.size(), 400u);
    EXPECT_EQ(found[0].b, (Point{79, 1511}));
    EXPECT_EQ(found[1].b, (Point{69, 1521}));
    for (std::size_t i = 0; i < 250; ++i) EXPECT_EQ(found[2 + i].a, (Point{0, 6.0 * i + 1})) << i;
    for (std::size_t i = 0; i < 148; ++i) EXPECT_EQ(found[252 + i].a, (Point{100 + 6.0 * i + 1, 0})) << i;
}

namespace {

// A horizontal bar x0…x1 (exclusive) whose thickness changes: `thick(x)` rows centred on row 50
// of a 300 × 100 detection image.
template <class Thick>
Sheet bar_of(long x0, long x1, Thick&& thick) {
    Sheet s(300, 100);
    for (long x = x0; x < x1; ++x) {
        const long t = thick(x);
        s.rect(x, 50 - t / 2, x + 1, 50 - t / 2 + t);
    }
    return s;
}

}  // namespace

TEST(ReferenceRefine, ThicknessAlongTheWall) {
    struct Case {
        const char* name;
        Sheet gray;
        Found in;
        std::vector<std::int64_t> pieces;  // thick_px of each piece, in order
        std::uint8_t kind;                 // of every piece
    } cases[] = {
        {"5 thick: samples of 5", bar_of(20, 280, [](long) { return 5; }), find({20, 50}, {279, 50}, 4), {5}, wd::kWall},
        {"from 6 to 12 halfway: two pieces (2c − 1)", bar_of(20, 280, [](long x) { return x < 150 ? 6 : 12; }),
         find({20, 50}, {279, 50}, 8), {5, 11}, wd::kWall},
        {"a split door is walls", bar_of(20, 280, [](long x) { return x < 150 ? 6 : 12; }),
         find({20, 50}, {279, 50}, 8, wd::kDoor), {5, 11}, wd::kWall},
        {"a step shorter than min_sec does not cut", bar_of(20, 280, [](long x) { return x >= 150 && x < 158 ? 12 : 6; }),
         find({20, 50}, {279, 50}, 6), {5}, wd::kWall},
        {"2 and 4 thick: within the tolerance", bar_of(20, 280, [](long x) { return x < 100 ? 2 : 4; }),
         find({20, 50}, {279, 50}, 3), {3}, wd::kWall},
        {"one section keeps the kind", bar_of(20, 280, [](long) { return 5; }), find({20, 50}, {279, 50}, 5, wd::kDoor),
         {5}, wd::kDoor},
        {"nothing dark: the detection's thickness", Sheet(300, 100), find({20, 50}, {279, 50}, 7), {7}, wd::kWall},
    };
    for (const Case& c : cases) {
        Found in = c.in;
        in.material = 3;
        const std::vector<Found> out = raster_refine(c.gray.gray, 300, 100, {in}, 24, nullptr);
        ASSERT_EQ(out.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].thick_px, c.pieces[i]) << c.name << " piece " << i;
            // Without a fine image: the larger of the measured and the detected thickness.
            EXPECT_EQ(out[i].thickness, std::max<double>(c.pieces[i], in.thickness)) << c.name << " piece " << i;
            EXPECT_EQ(out[i].hatch, wd::kNoHatch) << c.name;
            EXPECT_EQ(out[i].material, 3) << c.name;
            EXPECT_EQ(out[i].kind, c.kind) << c.name;
            EXPECT_EQ(out[i].a.y, 50) << c.name;
        }
        EXPECT_EQ(out.front().a.x, 20) << c.name;
        EXPECT_EQ(out.back().b.x, 279) << c.name;
        if (out.size() == 2) {
            EXPECT_NEAR(out[0].b.x, 150, 6) << c.name;
        }
    }
}

TEST(ReferenceRefine, ThicknessAcrossInTheFineImage) {
    // The detection image holds a bar 10 rows thick; the fine image, twice as fine, the same bar
    // 20 fine rows thick with a soft row of gray 128 below it: 20 and a half fine pixels.
    const Sheet gray = bar_of(20, 280, [](long) { return 10; });
    Sheet fine(600, 200);
    fine.rect(40, 90, 560, 110);
    fine.rect(40, 110, 560, 111, 128);
    const GrayImage fine_image = fine.image();
    const Found in = find({20, 50}, {279, 50}, 10);
    const std::vector<Found> out = raster_refine(gray.gray, 300, 100, {in}, 24, &fine_image);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].thick_px, 9);
    EXPECT_NEAR(out[0].thickness, (20 + 127.0 / 255) / 2, 1e-9);
    // Dark reaching an end of every profile (the bar stands on a black area): no profile counts,
    // and the thickness is the larger of the measured and the detected one.
    fine.rect(40, 110, 560, 200);
    const GrayImage on_black = fine.image();
    EXPECT_EQ(raster_refine(gray.gray, 300, 100, {in}, 24, &on_black)[0].thickness, 10);
}

TEST(ReferenceRefine, HatchInTheFineImage) {
    enum class Inside { Solid, Empty, Rising, RisingDense, Falling, Along, Across, Cross };
    struct Case {
        const char* name;
        Inside inside;
        bool vertical;
        long thick, length;
        std::uint8_t hatch;
    } cases[] = {
        {"solid", Inside::Solid, false, 24, 200, 11},
        {"empty", Inside::Empty, false, 24, 200, 0},
        {"rising to the right, light", Inside::Rising, false, 24, 200, 1},
        {"rising to the right, dense", Inside::RisingDense, false, 24, 200, 4},
        {"falling to the right", Inside::Falling, false, 24, 200, 2},
        {"crossed", Inside::Cross, false, 24, 200, 6},
        {"stripes along a horizontal wall", Inside::Along, false, 24, 200, 9},
        {"stripes across a horizontal wall", Inside::Across, false, 24, 200, 8},
        {"rows of a vertical wall run across it", Inside::Along, true, 24, 200, 8},
        {"columns of a vertical wall run along it", Inside::Across, true, 24, 200, 9},
        {"thinner than 7 fine pixels", Inside::Solid, false, 6, 200, 255},
        {"shorter than three thicknesses", Inside::Solid, false, 24, 60, 255},
    };
    for (const Case& c : cases) {
        // The wall from (20, 40) on, in a detection image and a fine image of the same size. In the
        // detection image it runs on by 15 pixels at either end, so that its thickness is the same
        // all along the find (a free end would be a piece of its own, where the thickness ramps up).
        const long x0 = 20, y0 = 40, x1 = x0 + (c.vertical ? c.thick : c.length), y1 = y0 + (c.vertical ? c.length : c.thick);
        Sheet gray(300, 300), fine(300, 300);
        gray.rect(c.vertical ? x0 : x0 - 15, c.vertical ? y0 - 15 : y0, c.vertical ? x1 : x1 + 15, c.vertical ? y1 + 15 : y1);
        switch (c.inside) {
            case Inside::Solid: fine.rect(x0, y0, x1, y1); break;
            case Inside::Empty: break;
            case Inside::Rising: fine.stripes(x0, y0, x1, y1, 1, -1, 6, 2); break;
            case Inside::RisingDense: fine.stripes(x0, y0, x1, y1, 1, -1, 6, 3.5); break;
            case Inside::Falling: fine.stripes(x0, y0, x1, y1, 1, 1, 6, 2); break;
            case Inside::Cross:
                fine.stripes(x0, y0, x1, y1, 1, -1, 6, 1.5);
                fine.stripes(x0, y0, x1, y1, 1, 1, 6, 1.5);
                break;
            case Inside::Along: fine.stripes(x0, y0, x1, y1, 1, 0, 4, 2); break;
            case Inside::Across: fine.stripes(x0, y0, x1, y1, 0, 1, 4, 2); break;
        }
        fine.outline(static_cast<double>(x0) + 1, static_cast<double>(y0) + 1, static_cast<double>(x1) - 1,
                     static_cast<double>(y1) - 1, 2);
        const GrayImage fine_image = fine.image();
        const double mid = c.vertical ? (x0 + x1 - 1) / 2.0 : (y0 + y1 - 1) / 2.0;
        const Found in = c.vertical ? find({mid, static_cast<double>(y0)}, {mid, static_cast<double>(y1 - 1)}, c.thick)
                                    : find({static_cast<double>(x0), mid}, {static_cast<double>(x1 - 1), mid}, c.thick);
        const std::vector<Found> out = raster_refine(gray.gray, 300, 300, {in}, 24, &fine_image);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].hatch, c.hatch) << c.name;
    }
}

TEST(ReferenceOpen, StrokesThinnerThanTheSquareTurnWhite) {
    // r = 1: a line 2 pixels wide goes, a bar 3 wide stays in full, also against the border; light
    // pixels and the dark pixels that stay keep their gray.
    Sheet s(20, 12, 230);
    s.rect(0, 0, 3, 12, 40);    // bar against the left border
    s.rect(8, 0, 10, 12, 90);   // line 2 wide
    s.rect(14, 2, 17, 10, 20);  // bar 3 wide
    s.put(12, 5, 200);          // light, though not paper
    const std::vector<std::uint8_t> opened = raster_open(s.gray, 20, 12, 1);
    for (std::uint32_t y = 0; y < 12; ++y)
        for (std::uint32_t x = 0; x < 20; ++x) {
            const std::uint8_t before = s.gray[y * 20 + x], after = opened[y * 20 + x];
            EXPECT_EQ(after, x == 8 || x == 9 ? 255 : before) << x << "," << y;
        }
    EXPECT_EQ(raster_open(s.gray, 20, 12, 0), s.gray);
}

namespace {

// A horizontal wall 12 thick along row 100 of a detection image (the fine image is as fine), in
// two pieces x 20…g0 and g1…(g1 + 140), the gap between them drawn by `draw`.
struct Gap {
    std::uint32_t width = 500, height = 240;
    double g0 = 150, g1 = 240;
    std::vector<Found> walls() const { return {find({20, 100}, {g0, 100}, 12), find({g1, 100}, {g1 + 140, 100}, 12)}; }
    Sheet sheet() const {
        Sheet s(width, height);
        s.rect(20, 94, std::lround(g0) + 1, 106);
        s.rect(std::lround(g1), 94, std::lround(g1) + 141, 106);
        return s;
    }
};

// A door's swing: the arc of radius r around the hinge at `along` on the face of the wall (side +1
// below, -1 above), from the wall towards `toward` over `sweep` (a quarter circle).
void swing(Sheet& s, double along, double toward, double side, double r, double sweep = std::numbers::pi / 2) {
    const double face = 100 + side * 6, from = toward > 0 ? 0 : std::numbers::pi;
    s.arc(along, face, r, from, from + toward * side * sweep, 2);
}

}  // namespace

TEST(ReferenceOpenings, DoorsAndWindowsInTheGaps) {
    struct Case {
        const char* name;
        Gap gap;
        std::optional<double> ppm;
        std::function<void(Sheet&, const Gap&)> draw;
        std::vector<Found> walls;  // empty: the gap's two pieces
        std::vector<std::uint8_t> kinds;
    };
    const auto door = [](Sheet& s, const Gap& g) { swing(s, g.g0, 1, 1, g.g1 - g.g0); };
    const auto window = [](Sheet& s, const Gap& g) {
        for (const double y : {97.0, 103.0}) s.line(g.g0, y, g.g1, y, 1);
    };
    Case cases[] = {
        {"0.9 m with a swing below from the first end", {}, 100.0, door, {}, {wd::kDoor}},
        {"0.9 m with a swing above from the second end", {}, 100.0,
         [](Sheet& s, const Gap& g) { swing(s, g.g1, -1, -1, g.g1 - g.g0); }, {}, {wd::kDoor}},
        {"a swing a tenth smaller than the gap", {}, 100.0,
         [](Sheet& s, const Gap& g) { swing(s, g.g0, 1, 1, 0.9 * (g.g1 - g.g0)); }, {}, {wd::kDoor}},
        {"a swing two pixels wider: the square around each point meets it", {}, 100.0,
         [](Sheet& s, const Gap& g) { swing(s, g.g0, 1, 1, g.g1 - g.g0 + 2); }, {}, {wd::kDoor}},
        {"11 of 15 points on the swing (0.73)", {}, 100.0,
         [](Sheet& s, const Gap& g) { swing(s, g.g0, 1, 1, g.g1 - g.g0, 11.5 * std::numbers::pi / 32); }, {}, {wd::kDoor}},
        {"10 of 15 points on the swing (0.67)", {}, 100.0,
         [](Sheet& s, const Gap& g) { swing(s, g.g0, 1, 1, g.g1 - g.g0, 10.5 * std::numbers::pi / 32); }, {}, {}},
        {"two lines across: a window, no swing needed", {}, 100.0, window, {}, {wd::kWindow}},
        {"an empty gap", {}, 100.0, [](Sheet&, const Gap&) {}, {}, {}},
        {"a wall 4 thick with lines on both faces: a window (2 · starts = m = 4)", {}, 100.0,
         [](Sheet& s, const Gap& g) {
             for (const double y : {98.5, 102.5}) s.line(g.g0, y, g.g1, y, 1);
         },
         {find({20, 100}, {150, 100}, 4), find({240, 100}, {380, 100}, 4)}, {wd::kWindow}},
        {"a wall 2 thick with lines on both faces: too much ink (m raised to 3)", {}, 100.0,
         [](Sheet& s, const Gap& g) {
             for (const double y : {99.5, 101.5}) s.line(g.g0, y, g.g1, y, 1);
         },
         {find({20, 100}, {150, 100}, 2), find({240, 100}, {380, 100}, 2)}, {}},
        {"ink at every other offset across the gap", {}, 100.0,
         [&](Sheet& s, const Gap& g) {
             door(s, g);
             for (double y = 94; y <= 106; y += 2) s.line(g.g0, y + 0.5, g.g1, y + 0.5, 1);
         },
         {}, {}},
        {"0.4 m: below half a metre", {.g1 = 190}, 100.0, door, {}, {}},
        {"3.5 m: above three metres", {.width = 800, .g1 = 500}, 100.0, door, {}, {}},
        {"no scale: 0.9 m is beyond 5 % of a small image's diagonal", {}, std::nullopt, door, {}, {}},
        {"no scale: within 5 % of a large image's diagonal", {.width = 2000, .height = 1000}, std::nullopt, door, {},
         {wd::kDoor}},
        {"no scale: a window 19 wide (above 1.5 · 12)", {.g1 = 169}, std::nullopt, window, {}, {wd::kWindow}},
        {"no scale: a window 17 wide", {.g1 = 167}, std::nullopt, window, {}, {}},
        {"to the near face of a crossing wall", {}, 100.0, door,
         {find({20, 100}, {150, 100}, 12), find({246, 20}, {246, 200}, 12)}, {wd::kDoor}},
        {"a piece 2° off the line is a neighbour", {}, 100.0, door,
         {find({20, 100}, {150, 100}, 12),
          find({240, 100}, {240 + 140 * std::cos(0.035), 100 + 140 * std::sin(0.035)}, 12)},
         {wd::kDoor}},
        {"a piece 10° off the line is none", {}, 100.0, door,
         {find({20, 100}, {150, 100}, 12), find({240, 100}, {240 + 140 * std::cos(0.175), 100 + 140 * std::sin(0.175)}, 12)},
         {}},
        {"a piece 45° off the line is none", {}, 100.0, door,
         {find({20, 100}, {150, 100}, 12), find({240, 100}, {240 + 100, 100 + 100}, 12)},
         {}},
        {"a piece much thinner is none", {}, 100.0, door,
         {find({20, 100}, {150, 100}, 12), find({240, 100}, {380, 100}, 5)}, {}},
    };
    for (const Case& c : cases) {
        Sheet s = c.gap.sheet();
        c.draw(s, c.gap);
        const std::vector<Found> walls = c.walls.empty() ? c.gap.walls() : c.walls;
        const std::vector<Found> found = raster_openings(walls, c.gap.width, c.gap.height, s.image(), c.ppm);
        ASSERT_EQ(found.size(), c.kinds.size()) << c.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].kind, c.kinds[i]) << c.name;
            // On the host wall's centre line, from its end to the neighbour (the near face of a
            // crossing wall), with the host's thickness.
            EXPECT_EQ(found[i].a, (Point{c.gap.g0, 100})) << c.name;
            EXPECT_NEAR(found[i].b.x, c.gap.g1, 1e-9) << c.name;
            EXPECT_NEAR(found[i].b.y, 100, 1e-9) << c.name;
            EXPECT_EQ(found[i].thickness, walls[0].thickness) << c.name;
            EXPECT_EQ(found[i].hatch, wd::kNoHatch) << c.name;
        }
    }
    // Without a usable fine image, or a detection image of no width: nothing.
    const Gap g;
    EXPECT_TRUE(raster_openings(g.walls(), g.width, g.height, {g.width, g.height, {}}, 100.0).empty());
    EXPECT_TRUE(raster_openings(g.walls(), 0, g.height, g.sheet().image(), 100.0).empty());
}

TEST(ReferenceRun, LimitsAndRadius) {
    EXPECT_EQ(raster_params(1400, 1000), (DetectParams{42, 3, 35}));
    EXPECT_EQ(raster_params(200, 300), (DetectParams{12, 3, 8}));
    EXPECT_EQ(raster_params(4000, 10), (DetectParams{120, 8, 100}));
    struct Case {
        std::optional<double> ppm;
        std::uint32_t radius;
    } cases[] = {{std::nullopt, 0}, {10.0, 0}, {34.0, 0}, {50.0, 1}, {67.0, 1}, {100.0, 2}, {150.0, 4}, {200.0, 5}};
    for (const Case& c : cases) EXPECT_EQ(raster_radius(c.ppm), c.radius) << (c.ppm ? *c.ppm : -1);
}

TEST(ReferenceRun, AreasLeaveOnlyTheirCommonPart) {
    // Three vertical walls at 15 %, 45 % and 85 % of the width; the crop takes the left 60 %, the
    // detection area the right 70 %: only the middle wall is found.
    Sheet s(400, 300);
    for (const long x : {60L, 180L, 340L}) s.rect(x - 4, 20, x + 4, 280);
    const GrayImage gray = s.image();
    const std::array<wd::Area, 2> areas{{{0, 0, 0.6, 1}, {0.3, 0, 1, 1}}};
    std::vector<Found> found = raster_run(gray, nullptr, std::nullopt, areas);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].a.x, 179.5, 1e-9);
    // Without areas all three; a rectangle stored the wrong way round holds nothing.
    EXPECT_EQ(raster_run(gray, nullptr, std::nullopt).size(), 3u);
    const std::array<wd::Area, 1> turned{{{0.6, 0, 0, 1}}};
    EXPECT_TRUE(raster_run(gray, nullptr, std::nullopt, turned).empty());
}

namespace {

// The reference run as the editor runs the program on a drawn plan `width_m` wide: the same
// detection copy, fine image and scale as `clean_plan::recognise`.
clean_plan::Recognised reference_recognise(const Sheet& sheet, double width_m) {
    const razad_basis::image::RgbaImage rgba = sheet.rgba();
    const razad_planer::PixelCopy copy = razad_planer::grey_copy(rgba);
    const GrayImage gray{static_cast<std::uint32_t>(copy.width), static_cast<std::uint32_t>(copy.height), copy.pixels};
    const GrayImage fine = wd::gray_fine(rgba, 4000);
    const double ppm = static_cast<double>(copy.width) / width_m;
    return {raster_run(gray, &fine, ppm), ppm};
}

// What the reference and the program find of the plan's walls, doors and windows: whatever the
// reference keeps (a wall covered along 90 % of it, a door or window in its gap), the program
// keeps too; with `all`, the reference keeps everything the plan draws.
void expect_no_less(const std::string& name, const clean_plan::Plan& plan, const Sheet& sheet, bool all) {
    using namespace clean_plan;
    const Recognised ref = reference_recognise(sheet, plan.width), prog = recognise(sheet, plan.width);
    for (const Rect& w : plan.walls) {
        const std::string at = name + ": wall " + std::to_string(w.x0) + "," + std::to_string(w.y0);
        const double by_ref = covered(w, ref);
        if (all) {
            EXPECT_GE(by_ref, 0.9) << at;
        }
        if (by_ref >= 0.9) {
            EXPECT_GE(covered(w, prog), 0.9) << at;
        }
    }
    auto openings = [&](const Rect& gap, std::uint8_t kind) {
        const std::string at = name + ": opening " + std::to_string(kind) + " at " + std::to_string(gap.x0) + "," + std::to_string(gap.y0);
        const bool by_ref = found_in(gap, ref, kind);
        if (all) {
            EXPECT_TRUE(by_ref) << at;
        }
        if (by_ref) {
            EXPECT_TRUE(found_in(gap, prog, kind)) << at;
        }
    };
    for (const Door& d : plan.doors) openings(d.gap, wd::kDoor);
    for (const Rect& g : plan.windows) openings(g, wd::kWindow);
}

// A house of 12 × 9 m: outer walls 30 cm with a window, partitions of 12 and 17 cm with three
// doors, one hinged at its far end and swinging the other way.
clean_plan::Plan house() {
    clean_plan::Plan p{"house", 14, 11, {}, {}, {}};
    p.walls = {{1, 1, 4, 1.3, true},       {5.2, 1, 13, 1.3, true}, {1, 9.7, 13, 10, true},  {1, 1.3, 1.3, 9.7, true},
               {12.7, 1.3, 13, 9.7, true}, {5, 1.3, 5.12, 3.5},     {5, 4.4, 5.12, 9.7},     {1.3, 6, 2.5, 6.12},
               {3.4, 6, 5, 6.12},          {5.12, 5.5, 9, 5.62},    {9.9, 5.5, 12.7, 5.62},  {9, 1.3, 9.17, 5.5}};
    p.doors = {{{5, 3.5, 5.12, 4.4}, false, 1}, {{2.5, 6, 3.4, 6.12}, true, -1}, {{9, 5.5, 9.9, 5.62}, false, 1}};
    p.windows = {{4, 1, 5.2, 1.3}};
    return p;
}

// The walls, the door and the window of `plan_drawing::drawn_plan`, in metres.
clean_plan::Plan drawn() {
    clean_plan::Plan p{"drawn plan", 28, 20, {}, {}, {}};
    p.walls = {{2, 2, 7, 2.3, true},         {9, 2, 26, 2.3, true},        {2, 17.7, 26, 18, true},
               {2, 2, 2.3, 18, true},        {25.7, 2, 26, 18, true},      {12, 2.3, 12.12, 8},
               {12, 8.9, 12.12, 17.7},       {2.3, 6, 12, 6.18},           {12.12, 11, 25.7, 11.24}};
    p.doors = {{{12, 8, 12.12, 8.9}, false, 1}};
    p.windows = {{7, 2, 9, 2.3}};
    return p;
}

}  // namespace

TEST(ReferenceRun, WallsBesideLetteringAndPatterns) {
    // A room of 10 × 6 m with walls of 24 cm on a sheet 12 m wide at 100 pixels per metre
    // (radius 2): a stub with a room name beside it, a wall between plank floors lined across it
    // every 8 to 16 pixels or between two 45° hatchings stay, each as drawn: lettering and strokes
    // are opened away before the bands are looked for. Of a garden wall drawn as an outline with
    // solid stretches, the stretches stay.
    using clean_plan::Rect;
    struct Case {
        const char* name;
        std::function<void(Sheet&)> draw;
        std::vector<Rect> walls;  // in metres
    };
    auto stub = [](double beside) {
        return [beside](Sheet& s) {
            s.rect(500, 134, 512, 194);
            if (beside > 0) s.letters(512 + beside * 100, 150, "BAD", 30, 3);
        };
    };
    auto floors = [](long thick, double dx, double dy, double pitch) {
        return [=](Sheet& s) {
            const long y = 400 - thick / 2;
            s.stripes(124, 124, 1076, y, dx, dy, pitch, 2);
            s.stripes(124, y + thick, 1076, 676, dx, dy, pitch, 2);
            s.rect(124, y, 1076, y + thick);
        };
    };
    auto garden = [](int stretches) {
        return [stretches](Sheet& s) {
            s.outline(150, 300, 1050, 325, 2);
            const double len = 900.0 / (2 * stretches - 1);
            for (int i = 0; i < stretches; ++i)
                s.rect(std::lround(150 + 2 * i * len), 300, std::lround(150 + (2 * i + 1) * len), 326);
        };
    };
    const Rect stub_wall{5, 1.34, 5.12, 1.94};
    Case cases[] = {
        {"a stub 10 cm short of a wall", stub(0), {stub_wall}},
        {"the stub with BAD 0.2 m beside it", stub(0.2), {stub_wall}},
        {"the stub with BAD 0.4 m beside it", stub(0.4), {stub_wall}},
        {"12 cm between planks every 8", floors(12, 0, 1, 8), {{1.24, 3.94, 10.76, 4.06}}},
        {"12 cm between planks every 16", floors(12, 0, 1, 16), {{1.24, 3.94, 10.76, 4.06}}},
        {"30 cm between planks every 16", floors(30, 0, 1, 16), {{1.24, 3.85, 10.76, 4.15}}},
        {"12 cm between hatchings 10 apart", floors(12, 1, -1, 10), {{1.24, 3.94, 10.76, 4.06}}},
        {"30 cm between hatchings 10 apart", floors(30, 1, -1, 10), {{1.24, 3.85, 10.76, 4.15}}},
        {"a garden wall with three stretches", garden(3), {{1.5, 3, 3.3, 3.26}, {5.1, 3, 6.9, 3.26}, {8.7, 3, 10.5, 3.26}}},
    };
    for (const Case& c : cases) {
        Sheet s(1200, 800);
        s.rect(100, 100, 1100, 124);
        s.rect(100, 676, 1100, 700);
        s.rect(100, 124, 124, 676);
        s.rect(1076, 124, 1100, 676);
        c.draw(s);
        const clean_plan::Recognised rec = reference_recognise(s, 12);
        for (const Rect& w : c.walls) EXPECT_GE(clean_plan::covered(w, rec), 0.9) << c.name << ": " << w.x0 << "," << w.y0;
    }
}

TEST(ReferenceBesideTheProgram, TheProgramKeepsWhatTheReferenceKeeps) {
    using clean_plan::Fill;
    // Solid and dark gray walls, and the drawn plan's, are within the reference's reach: it keeps
    // all of them. Hatched and light gray walls are outlines and strokes to it, which the opening
    // removes.
    struct Case {
        Fill outer, inner;
        double ppm;
        bool all;
    } cases[] = {
        {Fill::Solid, Fill::Solid, 100, true},      {Fill::Solid, Fill::Solid, 150, true},
        {Fill::DarkGray, Fill::DarkGray, 100, true}, {Fill::Solid, Fill::HatchRising, 150, false},
        {Fill::HatchFalling, Fill::Solid, 100, false}, {Fill::Solid, Fill::LightGray, 200, false},
    };
    for (const Case& c : cases) {
        clean_plan::Plan p = house();
        p.outer = c.outer;
        p.inner = c.inner;
        expect_no_less("house " + std::to_string(static_cast<int>(c.outer)) + "/" + std::to_string(static_cast<int>(c.inner)) +
                           " at " + std::to_string(static_cast<int>(c.ppm)),
                       p, clean_plan::draw(p, c.ppm), c.all);
    }
    expect_no_less("drawn plan", drawn(), plan_drawing::drawn_plan(), true);
    expect_no_less("drawn plan, half size", drawn(), plan_drawing::drawn_plan(0.5), true);
}
