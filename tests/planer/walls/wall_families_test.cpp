// The drawings in families that the wall recognisers are checked on, and the judging of their finds:
// each drawing follows from its seed, its odd twin is the same drawing turned, both renderings hold
// the line work where the truth says, and the judging measures what it promises on hand-made finds.
#include "support/wall_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/report/pdf_vector.h"
#include "basis/image.h"
#include "clean_plan.h"
#include "planer/walls/vecwalls.h"
#include "support/reference_walldetect.h"
#include "support/support.h"

namespace {

namespace wf = razad_test::wall_families;
namespace vw = razad_planer::vecwalls;
using wf::Seg;

// A band's rectangle in metres: the segment's axis-parallel box widened by `half` across.
std::array<double, 4> band(const Seg& s, double half) {
    const bool along_x = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
    return {std::min(s.x1, s.x2) - (along_x ? 0 : half), std::min(s.y1, s.y2) - (along_x ? half : 0),
            std::max(s.x1, s.x2) + (along_x ? 0 : half), std::max(s.y1, s.y2) + (along_x ? half : 0)};
}

bool overlap(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string name(const wf::Drawing& d) { return std::string(wf::family_name(d.family)) + "-" + std::to_string(d.seed) + ": " + d.params; }

TEST(WallFamilies, EveryFamilyDrawsItsFlatAndDetailTheSameForTheSameSeed) {
    for (const wf::Family f : wf::kFamilies) {
        int details = 0, named = 0;
        for (std::uint64_t seed = 0; seed < 48; seed += 2) {
            const wf::Drawing d = wf::generate(f, seed);
            SCOPED_TRACE(name(d));
            const wf::Drawing again = wf::generate(f, seed);
            EXPECT_EQ(again.params, d.params);
            EXPECT_EQ(wf::cad_page(again).page, wf::cad_page(d).page);
            ASSERT_EQ(again.walls.size(), d.walls.size());
            for (std::size_t i = 0; i < d.walls.size(); ++i) EXPECT_EQ(again.walls[i].line, d.walls[i].line);
            // The sheet sits on its page; the drawing styles' plans are larger (pictures of 2,000
            // to 3,000 pixels).
            const bool style = f == wf::Family::GreyWalls || f == wf::Family::HatchedWalls;
            EXPECT_LE(std::max(d.width, d.height), style ? 21.0 : 14.0);
            const wf::CadPage page = wf::cad_page(d);
            EXPECT_GE(page.x0, 14);
            EXPECT_GE(page.y0, 14);
            // Only a title block writes the scale, when its texts are text objects.
            for (const std::uint32_t n : page.page.scales) EXPECT_EQ(n, d.params.find("frame and title") == std::string::npos ? 0 : d.scale);
            // The four outer walls at least, all inside the sheet; controls alone have areas.
            EXPECT_GE(d.walls.size(), 4u);
            for (const wf::DrawnWall& w : d.walls) {
                EXPECT_GE(w.line.length(), 0.1 - 1e-9) << w.what;
                EXPECT_TRUE(w.line.x1 == w.line.x2 || w.line.y1 == w.line.y2) << w.what;
                // Store rooms are parted by partitions of 8 cm.
                EXPECT_GE(w.thickness, f == wf::Family::HatchedWalls ? 0.08 : 0.1);
                EXPECT_LE(w.thickness, 0.365);
                const auto b = band(w.line, w.thickness / 2);
                EXPECT_TRUE(b[0] > 0 && b[1] > 0 && b[2] < d.width && b[3] < d.height) << w.what;
                // The outer walls' body is the flat's, as its parameters tell.
                if (w.what == "outer wall") {
                    EXPECT_NE(d.params.find(", walls " + std::string(wf::body_name(w.body))), std::string::npos);
                }
            }
            EXPECT_EQ(d.control, f == wf::Family::Controls);
            EXPECT_EQ(d.control, !d.control_areas.empty());
            // No control area reaches into a drawn wall or opening: a right find there is no false one.
            for (const auto& a : d.control_areas) {
                const std::array<double, 4> in{a[0] + 0.02, a[1] + 0.02, a[2] - 0.02, a[3] - 0.02};
                for (const wf::DrawnWall& w : d.walls) EXPECT_FALSE(overlap(in, band(w.line, w.thickness / 2))) << w.what;
                for (const wf::DrawnOpening& o : d.openings) EXPECT_FALSE(overlap(in, band(o.gap, o.thickness / 2))) << o.what;
            }
            details += std::any_of(d.walls.begin(), d.walls.end(), [](const wf::DrawnWall& w) { return w.what != "outer wall"; }) ||
                       !d.posts.empty() || !d.openings.empty() || !d.control_areas.empty() ||
                       d.params.find("outside the outer wall") != std::string::npos;
            named += d.params.find("named: ") != std::string::npos;
        }
        EXPECT_GE(details, 20) << wf::family_name(f);
        if (f != wf::Family::Controls) {
            EXPECT_GE(named, 1) << wf::family_name(f);
        }
    }
}

TEST(WallFamilies, TheBitmapHasASizeOfItsOwnWithTheSheetInItsMiddle) {
    std::map<double, int> by_ppm;
    int papered = 0, drawings = 0;
    for (const wf::Family f : wf::kFamilies) {
        for (std::uint64_t seed = 0; seed < 48; ++seed) {
            const wf::Drawing d = wf::generate(f, seed);
            SCOPED_TRACE(name(d));
            const wf::BitmapFrame frame = wf::bitmap_frame(d);
            // A drawing style's plans are drawn at the size such pictures have.
            if (f != wf::Family::GreyWalls && f != wf::Family::HatchedWalls) {
                ++by_ppm[frame.ppm], ++drawings;
                papered += d.bitmap_paper > 0;
            }
            EXPECT_EQ(frame.ppm, d.bitmap_ppm);
            // The sheet in the middle, with the paper around it and less than a block more.
            const double block = std::max(1.0, std::ceil(std::max(frame.width, frame.height) / 1400.0));
            EXPECT_EQ(frame.width % static_cast<std::uint32_t>(block), 0u);
            EXPECT_EQ(frame.height % static_cast<std::uint32_t>(block), 0u);
            EXPECT_NEAR(2 * frame.x0 + d.width, frame.width / frame.ppm, 1e-9);
            EXPECT_NEAR(2 * frame.y0 + d.height, frame.height / frame.ppm, 1e-9);
            for (const double margin : {frame.x0, frame.y0}) {
                EXPECT_GE(margin, d.bitmap_paper - 1e-9);
                EXPECT_LT(margin, d.bitmap_paper + block / frame.ppm);
            }
            // With the paper, the detection image's limits let every wall the families draw through
            // by its thickness: its outline (a pen of half a millimetre at 1:100) and the pixel of
            // the detection image the reduction may add included.
            if (d.bitmap_paper > 0) {
                const auto limits = razad_test::reference::raster_params(static_cast<std::uint32_t>(frame.width / block),
                                                                         static_cast<std::uint32_t>(frame.height / block));
                EXPECT_GE(limits.max_thick * block / frame.ppm, 0.365 + 0.05 + block / frame.ppm);
            }
            EXPECT_NE(d.params.find("bitmap " + std::to_string(static_cast<int>(frame.ppm)) + " px/m"), std::string::npos);
            // The odd twin's bitmap is the even one's turned.
            const wf::BitmapFrame twin = wf::bitmap_frame(wf::generate(f, seed ^ 1));
            EXPECT_EQ(twin.width, frame.height);
            EXPECT_EQ(twin.height, frame.width);
        }
    }
    EXPECT_EQ(by_ppm.size(), 3u);
    for (const double ppm : {50.0, 100.0, 150.0}) EXPECT_GE(by_ppm[ppm], drawings / 8) << ppm;
    EXPECT_GE(papered, drawings / 3);
    EXPECT_LE(papered, drawings * 5 / 6);
}

TEST(WallFamilies, TheNamedDrawingsOnceLostAreAmongTheSeeds) {
    for (const wf::Named& named : wf::kNamed) EXPECT_TRUE(wf::seed_of(named).has_value()) << named.says;
}

TEST(WallFamilies, AnOddSeedDrawsItsEvenTwinTurned) {
    for (const wf::Family f : wf::kFamilies) {
        for (std::uint64_t seed = 0; seed < 16; seed += 2) {
            const wf::Drawing d = wf::generate(f, seed), t = wf::generate(f, seed + 1);
            SCOPED_TRACE(name(d));
            EXPECT_FALSE(d.turned);
            EXPECT_TRUE(t.turned);
            EXPECT_EQ(t.width, d.height);
            EXPECT_EQ(t.height, d.width);
            ASSERT_EQ(t.walls.size(), d.walls.size());
            for (std::size_t i = 0; i < d.walls.size(); ++i) {
                const Seg& a = d.walls[i].line;
                EXPECT_EQ(t.walls[i].line, (Seg{d.height - a.y1, a.x1, d.height - a.y2, a.x2}));
            }
            ASSERT_EQ(t.openings.size(), d.openings.size());
            for (std::size_t i = 0; i < d.openings.size(); ++i) {
                const Seg& a = d.openings[i].gap;
                EXPECT_EQ(t.openings[i].gap, (Seg{d.height - a.y1, a.x1, d.height - a.y2, a.x2}));
            }
            // The bitmap turns with it, pixel for pixel.
            const auto b = wf::bitmap(d), c = wf::bitmap(t);
            ASSERT_EQ(c.width, b.height);
            ASSERT_EQ(c.height, b.width);
            std::size_t differ = 0;
            for (std::uint32_t y = 0; y < b.height; ++y)
                for (std::uint32_t x = 0; x < b.width; ++x)
                    differ += b.pixels[std::size_t{y} * b.width + x] != c.pixels[std::size_t{x} * c.width + (c.width - 1 - y)];
            EXPECT_EQ(differ, 0u);
        }
    }
}

// Whether a stroke of the page runs along the line at `p` in direction `u` (page units) past `p`.
bool stroke_along(const vw::VecPage& page, vw::Point p, vw::Point u) {
    return std::any_of(page.segs.begin(), page.segs.end(), [&](const vw::VecSeg& s) {
        const double ax = s.a.x - p.x, ay = s.a.y - p.y, bx = s.b.x - p.x, by = s.b.y - p.y;
        const double across_a = -ax * u.y + ay * u.x, across_b = -bx * u.y + by * u.x;
        const double along_a = ax * u.x + ay * u.y, along_b = bx * u.x + by * u.y;
        return std::abs(across_a) < 0.3 && std::abs(across_b) < 0.3 && std::min(along_a, along_b) <= 0 && std::max(along_a, along_b) >= 0;
    });
}

TEST(WallFamilies, BothRenderingsDrawEveryWallsFacesAndLeaveItsGapsOpen) {
    for (const wf::Family f : wf::kFamilies) {
        for (std::uint64_t seed = 0; seed < 24; ++seed) {
            const wf::Drawing d = wf::generate(f, seed);
            SCOPED_TRACE(name(d));
            const wf::CadPage cad = wf::cad_page(d);
            const auto image = wf::bitmap(d);
            const wf::BitmapFrame frame = wf::bitmap_frame(d);
            ASSERT_EQ(image.width, frame.width);
            ASSERT_EQ(image.height, frame.height);
            auto dark = [&](double x, double y) {
                const long i = std::lround(std::floor((x + frame.x0) * frame.ppm)), j = std::lround(std::floor((y + frame.y0) * frame.ppm));
                return i >= 0 && j >= 0 && i < long{image.width} && j < long{image.height} &&
                       image.pixels[std::size_t(j) * image.width + std::size_t(i)] < 128;
            };
            // Ink on each face of a wall, or of a gap: the share of samples along it where a stroke of
            // the page runs on the face and the bitmap is dark within a pixel and a half of it.
            auto faces = [&](const Seg& s, double t, double shrink) {
                const double len = s.length(), ux = (s.x2 - s.x1) / len, uy = (s.y2 - s.y1) / len;
                int samples = 0, cad_hits = 0, raster_hits = 0;
                for (double a = shrink + 0.025; a < len - shrink; a += 0.05) {
                    for (const double side : {-1.0, 1.0}) {
                        const double x = s.x1 + a * ux - side * uy * t / 2, y = s.y1 + a * uy + side * ux * t / 2;
                        ++samples;
                        cad_hits += stroke_along(cad.page, {cad.x0 + x * cad.units_per_metre, cad.y0 + y * cad.units_per_metre}, {ux, uy});
                        bool hit = false;
                        for (double k = -1.5; k <= 1.5 && !hit; k += 0.5) hit = dark(x - uy * k / frame.ppm, y + ux * k / frame.ppm);
                        raster_hits += hit;
                    }
                }
                return std::pair{samples ? double(cad_hits) / samples : 1, samples ? double(raster_hits) / samples : 1};
            };
            // A garden wall's faces step out round the piers that stand out of it.
            const bool stepped = d.params.find("standing out") != std::string::npos;
            for (const wf::DrawnWall& w : d.walls) {
                if (stepped && w.what == "garden wall") continue;
                const auto [cad_share, raster_share] = faces(w.line, w.thickness, 0);
                EXPECT_GE(cad_share, 0.95) << w.what;
                EXPECT_GE(raster_share, 0.95) << w.what;
            }
            for (const wf::DrawnOpening& o : d.openings) {
                if (o.window) continue;
                const auto [cad_share, raster_share] = faces(o.gap, o.thickness, 0.05);
                EXPECT_EQ(cad_share, 0) << o.what;
                // A sliding door's panels lie along the gap, within a pixel or two of a thin wall's faces.
                if (o.what != "sliding door") {
                    EXPECT_LT(raster_share, 0.1) << o.what;
                }
            }
            // A control's line work lies in its areas (and the empty gap's area is empty).
            for (const auto& a : d.control_areas) {
                bool ink = false;
                for (double y = a[1] + 0.02; y < a[3] - 0.02 && !ink; y += 0.01)
                    for (double x = a[0] + 0.02; x < a[2] - 0.02 && !ink; x += 0.01) ink = dark(x, y);
                EXPECT_EQ(ink, d.params.find("empty gap") == std::string::npos);
            }
        }
    }
}

TEST(WallFamilies, ThePdfReadsBackAsTheCadPageAndThePictureIsTheBitmap) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv local_appdata{"LOCALAPPDATA", dir.path().string()};
    for (const wf::Family f : wf::kFamilies) {
        const wf::Drawing d = wf::generate(f, 7);
        SCOPED_TRACE(name(d));
        wf::write(d, dir.path());
        const std::string stem = (dir.path() / (std::string(wf::family_name(f)) + "-7")).string();
        const auto read = veriroz_razad::pdf_vector::read(stem + ".pdf", 1);
        ASSERT_TRUE(read) << read.error();
        const vw::VecPage page = wf::cad_page(d).page;
        EXPECT_NEAR(read->width, page.width, 0.01);
        EXPECT_NEAR(read->height, page.height, 0.01);
        ASSERT_EQ(read->segs.size(), page.segs.size());
        for (std::size_t i = 0; i < page.segs.size(); ++i) {
            const vw::VecSeg &r = read->segs[i], &p = page.segs[i];
            EXPECT_NEAR(r.a.x, p.a.x, 0.01);
            EXPECT_NEAR(r.a.y, p.a.y, 0.01);
            EXPECT_NEAR(r.b.x, p.b.x, 0.01);
            EXPECT_NEAR(r.b.y, p.b.y, 0.01);
            EXPECT_NEAR(r.width, p.width, 0.001);
            EXPECT_EQ(r.path, p.path);
            EXPECT_EQ(r.rgb, p.rgb);
        }
        ASSERT_EQ(read->fills.size(), page.fills.size());
        for (std::size_t i = 0; i < page.fills.size(); ++i) {
            EXPECT_EQ(read->fills[i].path, page.fills[i].path);
            EXPECT_EQ(read->fills[i].rgb, page.fills[i].rgb);
            ASSERT_EQ(read->fills[i].pts.size(), page.fills[i].pts.size());
        }
        EXPECT_EQ(read->scales, page.scales);
        ASSERT_EQ(read->texts.size(), page.texts.size());
        // The reader's box of a text in Helvetica is the box of its letters, but for the glyphs' bearings.
        for (std::size_t i = 0; i < page.texts.size(); ++i) {
            const auto &r = read->texts[i], &p = page.texts[i];
            const double slack = 0.3 * std::min(p[2] - p[0], p[3] - p[1]) + 0.5;
            for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(r[k], p[k], slack) << d.texts[i].text;
        }
        const std::string png = slurp(stem + ".png");
        const auto decoded = razad_basis::image::decode(png);
        ASSERT_TRUE(decoded) << decoded.error();
        const auto image = wf::bitmap(d);
        ASSERT_EQ(decoded->width, image.width);
        ASSERT_EQ(decoded->height, image.height);
        for (std::size_t i = 0; i < image.pixels.size(); i += 97) ASSERT_EQ(decoded->pixels[i * 4], image.pixels[i]);
        EXPECT_NE(slurp(stem + ".txt").find(d.params), std::string::npos);
    }
}

TEST(WallFamilies, TheRecognisersFindsMapBackOntoTheFlatsFilledWalls) {
    int checked = 0;
    for (std::uint64_t seed = 0; checked < 4 && seed < 200; ++seed) {
        const wf::Drawing d = wf::generate(wf::Family::Patterns, seed);
        if (d.params.find("walls filled black") == std::string::npos) continue;
        SCOPED_TRACE(name(d));
        ++checked;
        const wf::CadPage page = wf::cad_page(d);
        const auto cad = vw::recognise(page.page);
        ASSERT_TRUE(cad) << cad.error();
        const auto cad_walls = wf::walls_in_metres(cad->candidates, page);
        plan_drawing::Sheet sheet(0, 0);
        const auto image = wf::bitmap(d);
        const wf::BitmapFrame frame = wf::bitmap_frame(d);
        sheet.width = image.width, sheet.height = image.height, sheet.gray = image.pixels;
        const clean_plan::Recognised raster = clean_plan::recognise(sheet, frame.width_m());
        // A pixel of the detection image is a block of the bitmap's, whole.
        const double block = std::max(1.0, std::ceil(std::max(frame.width, frame.height) / 1400.0));
        EXPECT_DOUBLE_EQ(raster.ppm, frame.ppm / block);
        const auto raster_walls = wf::walls_in_metres(raster.found, raster.ppm, frame.origin());
        for (const wf::DrawnWall& w : d.walls) {
            if (w.what != "outer wall") continue;
            EXPECT_GE(wf::covered(w, cad_walls), 0.9);
            EXPECT_GE(wf::covered(w, raster_walls), 0.9);
        }
    }
    EXPECT_EQ(checked, 4);
}

TEST(WallFamilies, CoveredIsTheShareOfTheWallAlongWhichAFindRunsInsideItsBand) {
    const wf::DrawnWall wall{{1, 2, 11, 2}, 0.24, "wall"};
    struct Case {
        const char* what;
        std::vector<Seg> found;
        double share;
    };
    const std::vector<Case> cases{
        {"along 95 %", {{1.2, 2, 10.7, 2}}, 0.95},
        {"along 80 %", {{1, 2, 9, 2}}, 0.8},
        {"the other way round, past both ends", {{12, 2.05, 0, 2.05}}, 1},
        {"two finds overlapping count once", {{1, 2, 7, 2}, {5, 2, 8, 2}}, 0.7},
        {"on the face, inside the band with 2 cm to spare", {{1, 2.135, 11, 2.135}}, 1},
        {"beyond the face", {{1, 2.15, 11, 2.15}}, 0},
        {"in the 10 cm gap to a 12 cm wall beside it", {{1, 2.17, 11, 2.17}}, 0},
        {"at 10°", {{1, 2, 11, 2 + 10 * std::tan(10 * 3.14159265358979 / 180)}}, 0},
        {"at 3°, inside the band for its first 2.6 m", {{1, 2, 11, 2 + 10 * std::tan(3 * 3.14159265358979 / 180)}}, 0.2672},
        {"across it", {{6, 0, 6, 4}}, 0},
        {"none", {}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(wf::covered(wall, c.found), c.share, 1e-3) << c.what;
    // Turned, the same.
    const wf::DrawnWall upright{{5, 1, 5, 11}, 0.24, "wall"};
    EXPECT_NEAR(wf::covered(upright, {{4.95, 1.5, 4.95, 11}}), 0.95, 1e-9);
    EXPECT_EQ(wf::covered(upright, {{4.8, 1, 4.8, 11}}), 0);
}

TEST(WallFamilies, AnOpeningIsFoundByAFindWhoseMiddleLiesInItsGap) {
    const wf::DrawnOpening door{{3, 5, 3, 6}, 0.12, false, "door"};
    struct Case {
        const char* what;
        Seg found;
        bool in_gap;
    };
    const std::vector<Case> cases{
        {"the gap itself", {3, 5, 3, 6}, true},
        {"half of a double door", {3, 5, 3, 5.5}, true},
        {"shifted 8 cm past the jamb", {3, 5.58, 3, 6.58}, true},
        {"shifted 15 cm past the jamb", {3, 5.65, 3, 6.65}, false},
        {"beside the wall, 14 cm off its centre", {3.14, 5, 3.14, 6}, true},
        {"beside the wall, 20 cm off its centre", {3.2, 5, 3.2, 6}, false},
        {"across the gap's middle, as an opening of a wall beside it", {2.5, 5.5, 3.5, 5.5}, false},
        {"at 3° to the gap", {2.975, 5, 3.025, 6}, true},
        {"18 cm long, ending at the jamb, its middle 9 cm past it: the opening of line work beyond the jamb",
         {3, 6, 3, 6.18}, false},
        {"18 cm long, reaching 5 cm into the gap", {3, 5.95, 3, 6.13}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(wf::found_in_gap(door, {c.found}), c.in_gap) << c.what;
    EXPECT_FALSE(wf::found_in_gap(door, {}));
    EXPECT_TRUE(wf::found_in_gap(door, {{9, 9, 9, 10}, {3, 5.2, 3, 5.8}}));
}

TEST(WallFamilies, FalseFindsLieAlongNothingDrawnOrReachIntoAControlArea) {
    wf::Drawing d;
    d.walls = {{{1, 1, 9, 1}, 0.3, "outer wall"}, {{5, 1.15, 5, 6}, 0.12, "partition"}};
    d.openings = {{{5, 6, 5, 7}, 0.12, false, "door"}};
    d.posts = {{{2, 8, 2.4, 8}, 0.3, "pier"}};
    struct Case {
        const char* what;
        std::vector<Seg> walls, openings;
        bool is_false;
    };
    const std::vector<Case> cases{
        {"along a wall", {{2, 1.05, 8, 1.05}}, {}, false},
        {"a partition run on through the wall it meets", {{5, 0.85, 5, 6}}, {}, false},
        {"along a wall for half its length", {{5, 4, 5, 8}}, {}, false},
        {"along a wall and a door's gap for 44 % of its length", {{5, 3, 5, 13}}, {}, true},
        {"beside a wall, outside its band", {{2, 1.25, 8, 1.25}}, {}, true},
        {"on a post", {{1.9, 8, 2.5, 8}}, {}, false},
        {"a wall across a door's gap", {{5, 6, 5, 7}}, {}, false},
        {"in open floor", {{7, 3, 7, 5}}, {}, true},
        {"a door in its gap", {}, {{5, 6.1, 5, 6.9}}, false},
        {"a door in a wall", {}, {{3, 1, 4, 1}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(wf::false_finds(d, c.walls, c.openings).size(), c.is_false ? 1u : 0u) << c.what;

    // A control: anything reaching more than 2 cm into one of its areas, along a wall or not. (Here
    // an area overlaps the outer wall, which a drawing's never does, to tell the two rules apart.)
    d.control = true;
    d.openings.clear();
    d.control_areas = {{6, 0.95, 8, 2}, {4.94, 6, 5.06, 7}};
    const std::vector<Case> controls{
        {"along the wall, beside the area", {{2, 0.9, 9, 0.9}}, {}, false},
        {"along the wall, 1 cm into the area", {{2, 0.96, 9, 0.96}}, {}, false},
        {"along the wall, 5 cm into the area", {{2, 1, 9, 1}}, {}, true},
        {"a wall ending at the empty gap", {{5, 1.15, 5, 6}}, {}, false},
        {"a wall closing the empty gap", {{5, 1.15, 5, 7}}, {}, true},
        {"a door in the empty gap", {}, {{5, 6.1, 5, 6.9}}, true},
    };
    for (const Case& c : controls) {
        EXPECT_EQ(wf::false_finds(d, c.walls, c.openings).size(), c.is_false ? 1u : 0u) << c.what;
        EXPECT_EQ(wf::control_finds(d, c.walls, c.openings).size(), c.is_false ? 1u : 0u) << c.what;
    }
    // A false find in open floor reaches into no control area.
    EXPECT_EQ(wf::false_finds(d, {{7, 3, 7, 5}}, {}).size(), 1u);
    EXPECT_TRUE(wf::control_finds(d, {{7, 3, 7, 5}}, {}).empty());
}

TEST(WallFamilies, FindsComeBackInMetresFromPageUnitsAndPixels) {
    const wf::CadPage page{{}, 56.69, 100, 50};
    vw::Candidate wall, door;
    wall.a = {100 + 56.69, 50}, wall.b = {100 + 3 * 56.69, 50 + 56.69 * 0};
    door.a = {100, 50 + 2 * 56.69}, door.b = {100, 50 + 3 * 56.69}, door.wall_type = "sia-tuer-holz";
    vw::Candidate window = door, typed = wall;
    window.wall_type = "fenster", typed.wall_type = "sia-beton";
    const auto walls = wf::walls_in_metres({wall, door, window, typed}, page);
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_NEAR(walls[0].x1, 1, 1e-9);
    EXPECT_NEAR(walls[0].x2, 3, 1e-9);
    EXPECT_NEAR(walls[0].y1, 0, 1e-9);
    const auto openings = wf::openings_in_metres({wall, door, window, typed}, page);
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_NEAR(openings[0].y1, 2, 1e-9);
    EXPECT_NEAR(openings[1].y2, 3, 1e-9);

    namespace wd = razad_planer::walldetect;
    wd::Found row{{100, 199.5}, {299, 199.5}, 10, 10, wd::kNoHatch, 0, wd::kWall};
    wd::Found gap = row;
    gap.kind = wd::kDoor;
    // At 100 px/m a band of rows 195…204 has its centre line at y = 2.00 m.
    const auto found = wf::walls_in_metres({row, gap}, 100);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].y1, 2.0, 1e-9);
    EXPECT_NEAR(found[0].x1, 1.005, 1e-9);
    EXPECT_EQ(wf::openings_in_metres({row, gap}, 100).size(), 1u);
    // On a bitmap with paper around the sheet, from the sheet's corner.
    const auto on_sheet = wf::walls_in_metres({row, gap}, 100, {0.5, 1.25});
    ASSERT_EQ(on_sheet.size(), 1u);
    EXPECT_NEAR(on_sheet[0].y1, 0.75, 1e-9);
    EXPECT_NEAR(on_sheet[0].x1, 0.505, 1e-9);
    EXPECT_NEAR(wf::openings_in_metres({row, gap}, 100, {0.5, 1.25})[0].x2, 2.495, 1e-9);
}

}  // namespace
