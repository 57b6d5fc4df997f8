// Thickness measured along walls, wall sections, the sub-pixel thickness and the hatch pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "planer/walls/dist.h"
#include "planer/walls/rasterhatch.h"
#include "planer/walls/walldetect.h"
#include "support/plan_drawing.h"
#include "shared/walltype.h"

using namespace razad_planer;
using plan_drawing::Sheet;
using walldetect::Found;
using walldetect::Point;

namespace {

Found found(Point a, Point b, std::int64_t th, std::uint8_t kind = walldetect::kWall) {
    Found f;
    f.a = a;
    f.b = b;
    f.thick_px = th;
    f.thickness = static_cast<double>(th);
    f.material = 3;
    f.kind = kind;
    return f;
}

std::uint8_t code(razad_shared::walltype::Hatch h) { return static_cast<std::uint8_t>(h); }

}  // namespace

TEST(WallThickness, ChessboardDistance) {
    Sheet s(9, 7);
    s.rect(1, 1, 8, 6);  // 7 × 5 dark block
    const auto d = dist::distance(s.gray, 9, 7);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1 * 9 + 1], 1);
    EXPECT_EQ(d[2 * 9 + 2], 2);
    EXPECT_EQ(d[3 * 9 + 4], 3);
    // Dark pixels on the border get 1.
    Sheet b(3, 3, 0);
    const auto db = dist::distance(b.gray, 3, 3);
    EXPECT_EQ(db[0], 1);
    EXPECT_EQ(db[4], 2);
}

TEST(WallThickness, SamplesAlongAWall) {
    Sheet s(100, 40);
    s.rect(10, 10, 90, 15);  // 5 pixels thick
    const auto d = dist::distance(s.gray, 100, 40);
    const auto samples = dist::thickness_along(d, 100, 40, {20, 12}, {80, 12}, 4);
    ASSERT_EQ(samples.size(), 61u);
    for (double v : samples) EXPECT_EQ(v, 5);
    // Nothing dark near the line gives 0; a wall shorter than a pixel gives no samples.
    EXPECT_EQ(dist::thickness_along(d, 100, 40, {20, 30}, {30, 30}, 3), std::vector<double>(11, 0.0));
    EXPECT_TRUE(dist::thickness_along(d, 100, 40, {20, 12}, {20.5, 12}, 3).empty());
    EXPECT_TRUE(dist::thickness_along(d, 100, 41, {20, 12}, {40, 12}, 3).empty());
}

TEST(WallThickness, MedianAndSections) {
    EXPECT_EQ(dist::median(std::vector<double>{}), 0);
    EXPECT_EQ(dist::median(std::vector<double>{3, 1, 2}), 2);
    EXPECT_EQ(dist::median(std::vector<double>{4, 1, 3, 2}), 3);
    auto steps = [](std::initializer_list<std::pair<int, double>> parts) {
        std::vector<double> v;
        for (auto [n, t] : parts) v.insert(v.end(), static_cast<std::size_t>(n), t);
        return v;
    };
    // A step from 6 to 12 lasting longer than min_sec cuts; a short one does not.
    const auto two = dist::sections(steps({{50, 6}, {50, 12}}), 7, 10);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].thickness, 6);
    EXPECT_EQ(two[1].thickness, 12);
    EXPECT_NEAR(two[0].end, 49.0 / 99, 1e-12);
    EXPECT_NEAR(two[1].start, 50.0 / 99, 1e-12);
    EXPECT_EQ(two[1].end, 1);
    EXPECT_EQ(dist::sections(steps({{50, 6}, {8, 12}, {42, 6}}), 7, 10).size(), 1u);
    // Jumps within max(0.35·level, 2) never cut: 2 and 4 pixels stay one piece.
    EXPECT_EQ(dist::sections(steps({{50, 2}, {50, 4}}), 7, 10).size(), 1u);
    // Zeros are left out of a section's median; a section of zeros has thickness 0.
    const auto gap = dist::sections(steps({{40, 8}, {30, 0}, {40, 8}}), 7, 10);
    ASSERT_EQ(gap.size(), 3u);
    EXPECT_EQ(gap[1].thickness, 0);
    EXPECT_TRUE(dist::sections(std::vector<double>{5}, 7, 10).empty());
}

TEST(WallThickness, RefineCutsAtAStableThicknessStep) {
    // A wall 6 pixels thick for its first half and 12 for its second, detected as one band.
    Sheet s(300, 60);
    s.rect(20, 27, 150, 33);
    s.rect(150, 24, 280, 36);
    std::vector<Found> in{found({20, 30}, {279, 30}, 12, 7)};
    const auto out = walldetect::refine_thickness(s.gray, 300, 60, in, 24, nullptr);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].thick_px, 5);  // odd chessboard widths: 2·3 − 1
    EXPECT_EQ(out[1].thick_px, 11);
    EXPECT_NEAR(out[0].b.x, 150, 3);
    for (const Found& f : out) {
        EXPECT_EQ(f.kind, walldetect::kWall);
        EXPECT_EQ(f.material, 3);
        EXPECT_EQ(f.hatch, walldetect::kNoHatch);
        // Without a fine image the thickness is max(section, detected).
        EXPECT_EQ(f.thickness, 12);
    }
    // One section keeps the find's kind.
    Sheet even(300, 60);
    even.rect(20, 27, 280, 33);
    const auto one = walldetect::refine_thickness(even.gray, 300, 60, {found({20, 30}, {279, 30}, 6, 2)}, 24, nullptr);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].kind, 2);
    EXPECT_EQ(one[0].thick_px, 5);
    EXPECT_EQ(one[0].thickness, 6);
}

TEST(WallThickness, TheEndsOfAThickWallAreNoSections) {
    // A wall 24 pixels thick with free ends: the thickness ramps up over 12 pixels at each end,
    // longer than the shortest section, yet the wall stays one piece from end to end.
    Sheet s(300, 80);
    s.rect(20, 20, 280, 44);
    const auto out = walldetect::refine_thickness(s.gray, 300, 80, {found({20, 31.5}, {279, 31.5}, 24)}, 24, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].a.x, 20);
    EXPECT_EQ(out[0].b.x, 279);
}

namespace {

// The finds of a refinement without a fine image, one per line: kind, material, whole and measured
// thickness, hatch.
std::string refined_finds(const std::vector<Found>& out) {
    std::string s = std::to_string(out.size()) + " finds";
    for (const Found& f : out) {
        s += "; kind " + std::to_string(f.kind) + " material " + std::to_string(f.material) + " thick " +
             std::to_string(f.thick_px) + " measured " + std::to_string(std::lround(f.thickness)) + " hatch " +
             std::to_string(f.hatch);
    }
    return s;
}

// A wall along y 30 from x 20 to 280 drawn in stretches of (first column, thickness), centred on
// that row, refined as one find `th` thick of kind `kind` with min_len 24 (sections of 12 samples
// at the shortest), without a fine image.
std::string refine_drawn(std::initializer_list<std::pair<long, long>> stretches, std::int64_t th, std::uint8_t kind) {
    Sheet s(300, 80);
    for (auto it = stretches.begin(); it != stretches.end(); ++it) {
        const long end = std::next(it) == stretches.end() ? 280 : std::next(it)->first;
        s.rect(it->first, 30 - it->second / 2, end, 30 - it->second / 2 + it->second);
    }
    return refined_finds(walldetect::refine_thickness(s.gray, 300, 80, {found({20, 30}, {279, 30}, th, kind)}, 24, nullptr));
}

}  // namespace

TEST(WallThickness, EdgeCasesOfTheRefinementKeepTheirOutcome) {
    // The refinement's edge cases that a later rule (a thick wall's ends, where its thickness ramps
    // up, are no sections of their own) touches, each with the outcome the refinement promises.
    struct Case {
        const char* name;
        std::string (*outcome)();
        const char* expected;
    } cases[] = {
        {"a wall 5 pixels thick gives thickness samples of 5",
         [] {
             Sheet s(100, 40);
             s.rect(10, 10, 90, 15);
             const auto samples = dist::thickness_along(dist::distance(s.gray, 100, 40), 100, 40, {20, 12}, {80, 12}, 4);
             std::string out = std::to_string(samples.size()) + " samples";
             for (const double v : samples)
                 if (v != 5) out += " " + std::to_string(v);
             return out;
         },
         "61 samples"},
        {"a step from 6 to 12 halfway, both halves longer than the shortest section: two finds of the "
         "unsplit find's material, kind 255, no thinner than detected, no hatch without a fine image",
         [] { return refine_drawn({{20, 6}, {150, 12}}, 12, walldetect::kDoor); },
         "2 finds; kind 255 material 3 thick 5 measured 12 hatch 255; kind 255 material 3 thick 11 measured 12 hatch 255"},
        {"a step lasting fewer samples than the shortest section does not cut",
         [] { return refine_drawn({{20, 6}, {150, 12}, {158, 6}}, 6, walldetect::kWall); },
         "1 finds; kind 255 material 3 thick 5 measured 6 hatch 255"},
        {"a jump within max(0.35 · level, 2) never cuts: 2 and 4 pixels stay one piece",
         [] { return refine_drawn({{20, 2}, {150, 4}}, 4, walldetect::kWall); },
         "1 finds; kind 255 material 3 thick 1 measured 4 hatch 255"},
        {"a wall measured as one section keeps its kind",
         [] { return refine_drawn({{20, 6}}, 6, walldetect::kWindow); },
         "1 finds; kind 2 material 3 thick 5 measured 6 hatch 255"},
        // The sections alone would cut each end of this wall off as a piece of its own: its
        // thickness ramps up over 12 samples there, as many as the shortest section.
        {"a thick wall's ends, where its thickness ramps up, are no pieces of their own",
         [] { return refine_drawn({{20, 24}}, 24, walldetect::kWall); },
         "1 finds; kind 255 material 3 thick 23 measured 24 hatch 255"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.outcome(), c.expected) << c.name;
}

TEST(WallThickness, CoverageThicknessMeasuresSoftEdges) {
    // A fine image at 3× the detection image: a wall 20 fine pixels thick with a 50 % gray edge
    // row on each side measures 21 fine pixels, 7 detection pixels.
    Sheet fine(600, 150);
    fine.rect(30, 60, 570, 80);
    fine.rect(30, 59, 570, 60, 128);
    fine.rect(30, 80, 570, 81, 128);
    const walldetect::GrayImage img = fine.image();
    EXPECT_NEAR(walldetect::coverage_thickness(&img, 200, {20, 23.3}, {180, 23.3}, 6, 6), 21.0 / 3, 0.05);
    // No fine image, or a piece shorter than two fine pixels: the default.
    EXPECT_EQ(walldetect::coverage_thickness(nullptr, 200, {20, 23}, {180, 23}, 6, 8), 8);
    EXPECT_EQ(walldetect::coverage_thickness(&img, 200, {20, 23}, {20.5, 23}, 9, 6), 9);
    // A dark part touching the ends of every profile (a dark field) is not measured.
    Sheet dark(600, 150, 0);
    const walldetect::GrayImage black = dark.image();
    EXPECT_EQ(walldetect::coverage_thickness(&black, 200, {20, 23}, {180, 23}, 6, 5), 6);
}

TEST(WallHatch, PatternsInsideAWall) {
    using H = razad_shared::walltype::Hatch;
    // Walls of 30 fine pixels drawn with a 3-pixel outline and the pattern inside.
    struct Case {
        const char* name;
        bool vertical;
        int pattern;  // 0 empty, 1 solid, 2 rising, 3 falling, 4 both, 5 along, 6 across, 7 grid
        double stroke;
        std::uint8_t expected;
    } cases[] = {
        {"empty", false, 0, 2, code(H::None)},
        {"solid", false, 1, 2, code(H::Solid)},
        {"rising thin", false, 2, 2, code(H::DiagonalRight)},
        {"rising heavy", false, 2, 4.5, code(H::DiagonalDense)},
        {"falling", false, 3, 2, code(H::DiagonalLeft)},
        {"cross", false, 4, 2, code(H::Cross)},
        {"stripes along a horizontal wall", false, 5, 2, code(H::Horizontal)},
        {"stripes across a horizontal wall", false, 6, 2, code(H::Vertical)},
        {"grid", false, 7, 2, code(H::Grid)},
        {"horizontal stripes across a vertical wall", true, 5, 2, code(H::Vertical)},
        {"vertical stripes along a vertical wall", true, 6, 2, code(H::Horizontal)},
    };
    for (const Case& c : cases) {
        Sheet s(400, 400);
        const long x0 = c.vertical ? 185 : 50, x1 = c.vertical ? 215 : 350;
        const long y0 = c.vertical ? 50 : 185, y1 = c.vertical ? 350 : 215;
        s.outline(x0, y0, x1, y1, 3);
        switch (c.pattern) {
            case 1: s.rect(x0, y0, x1, y1); break;
            case 2: s.stripes(x0, y0, x1, y1, 1, -1, 8, c.stroke); break;
            case 3: s.stripes(x0, y0, x1, y1, 1, 1, 8, c.stroke); break;
            case 4:
                s.stripes(x0, y0, x1, y1, 1, -1, 8, c.stroke);
                s.stripes(x0, y0, x1, y1, 1, 1, 8, c.stroke);
                break;
            case 5: s.stripes(x0, y0, x1, y1, 1, 0, 6, c.stroke); break;
            case 6: s.stripes(x0, y0, x1, y1, 0, 1, 6, c.stroke); break;
            case 7:
                s.stripes(x0, y0, x1, y1, 1, 0, 6, c.stroke);
                s.stripes(x0, y0, x1, y1, 0, 1, 6, c.stroke);
                break;
            default: break;
        }
        const Point a = c.vertical ? Point{200, 50} : Point{50, 200};
        const Point b = c.vertical ? Point{200, 350} : Point{350, 200};
        EXPECT_EQ(rasterhatch::hatch_of(s.gray, 400, 400, a, b, 30), c.expected) << c.name;
    }
    // Too thin, too short or too small a picture: undetermined.
    Sheet s(400, 400);
    s.rect(50, 185, 350, 215);
    EXPECT_EQ(rasterhatch::hatch_of(s.gray, 400, 400, {50, 200}, {350, 200}, 6.9), walldetect::kNoHatch);
    EXPECT_EQ(rasterhatch::hatch_of(s.gray, 400, 400, {50, 200}, {130, 200}, 30), walldetect::kNoHatch);
    EXPECT_EQ(rasterhatch::hatch_of(s.gray, 400, 401, {50, 200}, {350, 200}, 30), walldetect::kNoHatch);
    // The box is clipped to the picture: a solid wall on the lower border is read from the rows
    // that exist; a wall beside the picture gives nothing.
    Sheet edge(400, 400);
    edge.rect(50, 380, 350, 400);
    EXPECT_EQ(rasterhatch::hatch_of(edge.gray, 400, 400, {50, 395}, {350, 395}, 30), code(H::Solid));
    EXPECT_EQ(rasterhatch::hatch_of(edge.gray, 400, 400, {450, 200}, {750, 200}, 30), walldetect::kNoHatch);
    EXPECT_EQ(rasterhatch::hatch_of(edge.gray, 400, 400, {-400, 395}, {-100, 395}, 30), walldetect::kNoHatch);
}

TEST(WallHatch, LineScore) {
    // Stripes constant along their key score 1; noise-free equal darkness scores 0.
    std::vector<rasterhatch::Sample> rows;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) rows.push_back({x, y, y % 2 ? 1.0 : 0.0});
    EXPECT_DOUBLE_EQ(rasterhatch::line_score(rows, rasterhatch::Key::Y), 1);
    EXPECT_LT(rasterhatch::line_score(rows, rasterhatch::Key::X), 0.05);
    std::vector<rasterhatch::Sample> flat(20, {0, 0, 0.5});
    EXPECT_EQ(rasterhatch::line_score(flat, rasterhatch::Key::Y), 0);
}

TEST(WallHatch, TypeForHatch) {
    using H = razad_shared::walltype::Hatch;
    for (H h : {H::None, H::Horizontal, H::Solid}) EXPECT_FALSE(rasterhatch::type_for_hatch(code(h)));
    EXPECT_FALSE(rasterhatch::type_for_hatch(walldetect::kNoHatch));
    // Every other code maps to the first built-in wall (not door, not window) with that hatch.
    for (std::uint8_t c = 1; c <= 12; ++c) {
        if (c == code(H::Horizontal) || c == code(H::Solid)) continue;
        std::optional<std::string> first;
        for (const auto& t : razad_shared::walltype::builtin_wall_types()) {
            if (!first && code(t.hatch) == c && t.opening == razad_shared::walltype::Opening::Wall) first = t.id;
        }
        EXPECT_EQ(rasterhatch::type_for_hatch(c), first) << int(c);
    }
    EXPECT_EQ(rasterhatch::type_for_hatch(code(H::DiagonalRight)), "sia-mauerwerk");
    EXPECT_EQ(rasterhatch::type_for_hatch(code(H::Cross)), "sia-beton");
    // Codes with only a door or window type give none.
    EXPECT_FALSE(rasterhatch::type_for_hatch(code(H::DiagonalDouble)));
}

namespace {

// A corner of two walls 24 pixels thick drawn as an outline with 45° strokes inside (or an even
// light gray fill), a gray inner wall 12 thick ending on the horizontal one from below and one
// from above, whose lines break there: at 100 pixels per metre, the opening removes every stroke.
Sheet outlined_corner(bool hatched) {
    Sheet s(500, 400);
    if (hatched) {
        s.stripes(40, 40, 460, 64, 1, -1, 9, 1.5);
        s.stripes(40, 64, 64, 360, 1, -1, 9, 1.5);
    } else {
        s.rect(40, 40, 460, 64, 200);
        s.rect(40, 64, 64, 360, 200);
    }
    s.rect(250, 64, 262, 360, 200);
    s.rect(350, 0, 362, 40, 200);
    s.line(350, 0, 350, 40, 2);
    s.line(362, 0, 362, 40, 2);
    s.line(40, 40, 350, 40, 2);
    s.line(362, 40, 460, 40, 2);
    s.line(460, 40, 460, 64, 2);
    s.line(64, 64, 250, 64, 2);
    s.line(262, 64, 460, 64, 2);
    s.line(40, 40, 40, 360, 2);
    s.line(64, 64, 64, 360, 2);
    s.line(40, 360, 64, 360, 2);
    s.line(250, 64, 250, 360, 2);
    s.line(262, 64, 262, 360, 2);
    s.line(250, 360, 262, 360, 2);
    return s;
}

// The sheet's mask as the opening sees it: 1 where darker than 128.
std::vector<std::uint8_t> dark_mask(const Sheet& s) {
    std::vector<std::uint8_t> mask(s.gray.size());
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = s.gray[i] < 128;
    return mask;
}

std::vector<Found> run_on(const Sheet& s) {
    walldetect::RunInput in;
    in.gray = s.image();
    in.fine = std::make_shared<const walldetect::GrayImage>(s.image());
    in.pixels_per_metre = 100;
    in.radius = walldetect::opening_radius(in.pixels_per_metre);
    return walldetect::run(std::move(in));
}

}  // namespace

TEST(OutlinedWalls, HatchedOrGrayInsideAnOutlineIsOneWall) {
    for (const bool hatched : {true, false}) {
        const auto found = run_on(outlined_corner(hatched));
        auto has = [&](bool vertical, double at, double from, double to, double thick) {
            return std::any_of(found.begin(), found.end(), [&](const Found& f) {
                const bool v = f.a.x == f.b.x;
                const double c = v ? f.a.x : f.a.y, lo = v ? f.a.y : f.a.x, hi = v ? f.b.y : f.b.x;
                return v == vertical && std::abs(c - at) <= 1.5 && lo <= from && hi >= to && std::abs(f.thickness - thick) <= 2;
            });
        };
        const char* name = hatched ? "hatched" : "gray";
        // Both outer walls from the corner, the horizontal one through the junction; the inner wall.
        EXPECT_TRUE(has(false, 52, 42, 457, 25)) << name;
        EXPECT_TRUE(has(true, 52, 42, 357, 25)) << name;
        EXPECT_TRUE(has(true, 256, 66, 357, 13)) << name;
        for (const Found& f : found) {
            if (hatched && f.thickness > 20) {
                EXPECT_NE(f.hatch, walldetect::kNoHatch) << name;
            }
            EXPECT_NE(f.hatch, code(razad_shared::walltype::Hatch::Solid)) << name;
        }
    }
}

TEST(OutlinedWalls, OnlyStrokesFromLineToLineOrAnEvenFillMakeAWall) {
    // Two long thin lines 16 rows apart (outer edges) and what lies between them.
    const walldetect::DetectParams p{30, 3, 40};
    struct Case {
        const char* name;
        void (*inside)(Sheet&);
        bool wall;
    } cases[] = {
        {"45° strokes", [](Sheet& s) { s.stripes(10, 12, 290, 26, 1, 1, 8, 1.5); }, true},
        {"strokes rising the other way", [](Sheet& s) { s.stripes(10, 12, 290, 26, 1, -1, 8, 1.5); }, true},
        {"light gray", [](Sheet& s) { s.rect(10, 12, 290, 26, 215); }, true},
        {"light gray, the lines' edges softer",
         [](Sheet& s) {
             s.rect(10, 12, 290, 26, 215);
             s.rect(10, 12, 290, 13, 150);
             s.rect(10, 25, 290, 26, 150);
         },
         true},
        {"nothing (a window, a cabinet)", [](Sheet&) {}, false},
        {"black with a light gap (a solid wall and its window's lines)",
         [](Sheet& s) {
             s.rect(10, 12, 290, 26, 0);
             s.rect(150, 12, 170, 26, 255);
         },
         false},
        {"strokes across (stair treads)", [](Sheet& s) { s.stripes(10, 12, 290, 26, 0, 1, 8, 1.5); }, false},
        {"45° strokes only at one end", [](Sheet& s) { s.stripes(10, 12, 80, 26, 1, 1, 8, 1.5); }, false},
        {"lettering", [](Sheet& s) { s.text(40, 14, 12, 9); }, false},
        {"uneven gray (a drawing)", [](Sheet& s) { s.stripes(10, 12, 290, 26, 0, 1, 20, 10, 180); }, false},
        {"black specks on a scan's paper, as gray on the mean (a tile grid's crossings)",
         [](Sheet& s) {
             s.rect(10, 12, 290, 26, 250);
             for (long y = 12; y < 26; ++y)
                 for (long x = 10 + (y * 3) % 11; x < 290; x += 11) s.put(x, y, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        Sheet s(300, 40);
        s.rect(10, 10, 290, 12);
        s.rect(10, 26, 290, 28);
        c.inside(s);
        const std::vector<std::uint8_t> mask = dark_mask(s);
        const auto bands = rasterhatch::outlined_bands(s.gray, mask, 300, 40, p);
        EXPECT_EQ(bands.size(), c.wall ? 1u : 0u) << c.name;
        if (c.wall && !bands.empty()) {
            EXPECT_EQ(bands[0], (walldetect::Band{10, 289, 10, 27})) << c.name;
        }
    }
}

TEST(OutlinedWalls, AFloorsLinesAndAHatchedAreaAreNoOutline) {
    // A hatched wall: two long thin lines 16 rows apart (outer edges), rows 10 to 27 over columns
    // 10 to 289, 45° strokes between them; beside it, or alone, what a plan draws there: the bands
    // the outlines give, as each case expects.
    const walldetect::DetectParams p{30, 3, 40};
    using Bands = std::vector<walldetect::Band>;
    const walldetect::Band wall{10, 289, 10, 27};
    // A tile grid from row `top` down: lines along the wall and strokes across, 3 wide, `pitch` apart.
    auto tiles = [](Sheet& s, long top, long pitch = 9) {
        for (long y = top; y + 3 <= 80; y += pitch) s.rect(10, y, 290, y + 3);
        for (long x = 10; x + 3 <= 290; x += pitch) s.rect(x, top, x + 3, 80);
    };
    // An area outlined with a pen of 1 hatched crosswise in strokes 3 wide, `pitch` apart.
    auto crossed = [](Sheet& s, double pitch) {
        s.stripes(10, 10, 290, 80, 1, 1, pitch, 3);
        s.stripes(10, 10, 290, 80, 1, -1, pitch, 3);
        s.outline(10, 10, 290, 79, 1);
    };
    struct Case {
        const char* name;
        std::function<void(Sheet&)> draw;
        bool wall;  // the hatched wall drawn
        Bands bands;
    };
    const std::vector<Case> cases{
        {"a tiled floor whose first line lies over the wall's lower line", [&](Sheet& s) { tiles(s, 26); }, true,
         {{10, 289, 10, 28}}},
        {"a tiled floor a tile off the wall", [&](Sheet& s) { tiles(s, 36); }, true, {wall}},
        {"a tile grid alone: its strokes across run on through its lines", [&](Sheet& s) { tiles(s, 10); }, false, {}},
        {"a tile grid 7 apart alone", [&](Sheet& s) { tiles(s, 10, 7); }, false, {}},
        {"a tile grid 8 apart alone", [&](Sheet& s) { tiles(s, 10, 8); }, false, {}},
        {"a tile grid 10 apart alone", [&](Sheet& s) { tiles(s, 10, 10); }, false, {}},
        {"a tiled floor 8 apart whose first line lies over the wall's lower line", [&](Sheet& s) { tiles(s, 26, 8); }, true,
         {{10, 289, 10, 28}}},
        {"a tiled floor 7 apart whose first line lies over the wall's lower line", [&](Sheet& s) { tiles(s, 26, 7); }, true,
         {{10, 289, 10, 28}}},
        {"an outlined area hatched crosswise, strokes 3 wide 12 apart", [&](Sheet& s) { crossed(s, 12); }, false, {}},
        {"an outlined area hatched crosswise, strokes 3 wide 6 apart: where they cross lie lines",
         [&](Sheet& s) { crossed(s, 6); }, false, {}},
        {"the upper line running on free beyond the wall (a dimension's witness line)",
         [](Sheet& s) { s.rect(290, 10, 330, 12); }, true, {wall}},
        {"the upper line running on to a line across (a corner)",
         [](Sheet& s) {
             s.rect(290, 10, 330, 12);
             s.rect(328, 10, 330, 60);
         },
         true, {{10, 329, 10, 27}}},
    };
    for (const Case& c : cases) {
        Sheet s(400, 80);
        if (c.wall) {
            s.rect(10, 10, 290, 12);
            s.rect(10, 26, 290, 28);
            s.stripes(10, 12, 290, 26, 1, 1, 8, 1.5);
        }
        c.draw(s);
        const std::vector<std::uint8_t> mask = dark_mask(s);
        Bands bands = rasterhatch::outlined_bands(s.gray, mask, 400, 80, p);
        // The grid's own cells below the wall ask nothing here.
        if (c.wall) std::erase_if(bands, [&](const walldetect::Band& b) { return b.top > 27; });
        EXPECT_EQ(bands, c.bands) << c.name;
    }
}

TEST(OutlinedWalls, TheFillIsJudgedBeforeTheWallTheLinesRunInto) {
    // A wall's two lines run on into a solid wall they meet, at one end or at both: inside that
    // wall there is no gray or hatch to see, the wall is judged on the stretch before it.
    const walldetect::DetectParams p{30, 3, 40};
    struct Case {
        const char* name;
        void (*inside)(Sheet&, long, long);
    } fills[] = {
        {"light gray", [](Sheet& s, long x0, long x1) { s.rect(x0, 12, x1, 26, 200); }},
        {"strokes rising", [](Sheet& s, long x0, long x1) { s.stripes(x0, 12, x1, 26, 1, -1, 8, 1.5); }},
        {"strokes falling", [](Sheet& s, long x0, long x1) { s.stripes(x0, 12, x1, 26, 1, 1, 8, 1.5); }},
    };
    for (const Case& c : fills) {
        for (const bool both : {false, true}) {
            Sheet s(300, 40);
            s.rect(10, 10, 290, 12);
            s.rect(10, 26, 290, 28);
            s.rect(240, 0, 290, 40);
            if (both) s.rect(10, 0, 60, 40);
            c.inside(s, both ? 60 : 10, 240);
            const std::vector<std::uint8_t> mask = dark_mask(s);
            const auto bands = rasterhatch::outlined_bands(s.gray, mask, 300, 40, p);
            ASSERT_EQ(bands.size(), 1u) << c.name << (both ? ", both ends" : "");
            EXPECT_EQ(bands[0], (walldetect::Band{10, 289, 10, 27})) << c.name;
        }
    }
}

TEST(OutlinedWalls, LinesCloserThanTheThinnestWallAreNoOutline) {
    // Two lines 3 pixels apart (outer edges) with gray between them, as the double front of a
    // kitchen counter shows in a blurred scan: at 60 pixels per metre they are 5 cm apart, closer
    // than the thinnest wall, and stay as they are; at 40 pixels per metre (7.5 cm) and without a
    // scale they are a thin wall's outline and its fill.
    Sheet s(300, 40);
    s.rect(10, 20, 290, 21, 60);
    s.rect(10, 21, 290, 22, 200);
    s.rect(10, 22, 290, 23, 60);
    const walldetect::DetectParams p{30, 3, 40};
    for (const auto& [ppm, filled] : {std::pair{std::optional<double>{60.0}, false}, std::pair{std::optional<double>{40.0}, true},
                                      std::pair{std::optional<double>{}, true}}) {
        std::vector<std::uint8_t> gray = s.gray;
        rasterhatch::fill_outlined_walls(gray, 300, 40, p, ppm);
        EXPECT_EQ(gray[21 * 300 + 150] == 60, filled) << (ppm ? *ppm : 0);
    }
}

TEST(OutlinedWalls, AShortPieceInLineWithAnOutlinedWall) {
    // A gray outlined wall 14 thick with a door gap of 90, beyond which a piece of 30 runs on to a
    // wall 30 thick: shorter than the shortest band, it is one with a piece's length and an
    // opening's width allowed; alone, or without them, it is not.
    const walldetect::DetectParams p{36, 3, 40};
    Sheet s(600, 120);
    auto outlined = [&](long x0, long x1, long y) {
        s.rect(x0, y, x1, y + 14, 200);
        s.rect(x0, y, x1, y + 2);
        s.rect(x0, y + 12, x1, y + 14);
    };
    outlined(120, 560, 20);
    outlined(0, 30, 20);
    outlined(300, 330, 80);
    const std::vector<std::uint8_t> mask = dark_mask(s);
    const auto with = rasterhatch::outlined_bands(s.gray, mask, 600, 120, p, {10, 300});
    EXPECT_EQ(with, (std::vector<walldetect::Band>{{0, 29, 20, 33}, {120, 559, 20, 33}}));
    EXPECT_EQ(rasterhatch::outlined_bands(s.gray, mask, 600, 120, p), (std::vector<walldetect::Band>{{120, 559, 20, 33}}));
}

TEST(GrayWalls, AnEvenLightGrayBandAloneIsAWall) {
    // A band 8 rows thick, light gray without an outline, and what crosses or lies beside it.
    const walldetect::DetectParams p{30, 5, 40};
    struct Case {
        const char* name;
        void (*draw)(Sheet&);
        bool wall;
    } cases[] = {
        {"light gray", [](Sheet&) {}, true},
        {"lettering across it", [](Sheet& s) { s.text(120, 8, 4, 30, 20); }, true},
        {"a fixture's line drawn over it, longer than the shortest band",
         [](Sheet& s) {
             s.rect(120, 24, 170, 26, 60);
             s.rect(120, 24, 122, 50, 60);
             s.rect(168, 24, 170, 50, 60);
         },
         true},
        {"a door's panel running on from some of its rows",
         [](Sheet& s) {
             s.rect(250, 22, 290, 24);
             s.rect(250, 25, 290, 27);
         },
         true},
        {"a thin line blurred to gray, darker in its middle",
         [](Sheet& s) {
             s.rect(10, 20, 250, 28, 255);
             for (const auto& [y, v] : {std::pair{21, 200}, std::pair{22, 170}, std::pair{23, 140}, std::pair{24, 140}, std::pair{25, 170},
                                        std::pair{26, 200}})
                 s.rect(10, y, 250, y + 1, static_cast<std::uint8_t>(v));
         },
         false},
        {"a gray area, not a band", [](Sheet& s) { s.rect(10, 0, 250, 60, 190); }, false},
        {"stripes of gray, not an even fill",
         [](Sheet& s) {
             for (long y = 20; y < 28; y += 2) s.rect(10, y, 250, y + 1, 225);
             for (long y = 21; y < 28; y += 2) s.rect(10, y, 250, y + 1, 140);
         },
         false},
    };
    for (const Case& c : cases) {
        Sheet s(300, 60);
        s.rect(10, 20, 250, 28, 190);
        c.draw(s);
        const auto found = rasterhatch::gray_bands(s.gray, 300, 60, p);
        EXPECT_EQ(std::any_of(found.begin(), found.end(), [](const walldetect::Band& b) { return b.start <= 12 && b.end >= 240; }), c.wall)
            << c.name;
    }
}
