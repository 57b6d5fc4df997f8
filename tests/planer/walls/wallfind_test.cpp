// The wall under a clicked pixel, the mean gray under a segment, the pixel signature of a wall,
// and the example click of the editor on a raster plan.
#include <gtest/gtest.h>

#include "../editor/editor.h"
#include "planer/walls/pixsig.h"
#include "planer/walls/wallfind.h"
#include "plan_drawing.h"

using namespace razad_planer;
using plan_drawing::Sheet;
using walldetect::Point;

TEST(RasterFeature, SeedSearch) {
    // A click on a dark pixel keeps it even beside a darker one.
    Sheet s(40, 40);
    s.rect(10, 10, 30, 14, 100);
    s.rect(10, 14, 30, 15, 0);
    auto f = wallfind::raster_feature(s.gray, 40, 40, 20, 13);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->gray, 100);
    // Dark pixels at (+1, 0) and (0, −1) of a light click: (0, −1) comes first in the scan.
    Sheet t(20, 20);
    t.put(11, 10, 0);
    t.put(10, 9, 50);
    f = wallfind::raster_feature(t.gray, 20, 20, 10, 10);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->gray, 50);
    // The window reaches 4 pixels in each axis.
    Sheet far(20, 20);
    far.put(15, 10, 0);
    EXPECT_FALSE(wallfind::raster_feature(far.gray, 20, 20, 10, 10));
    Sheet corner(20, 20);
    corner.put(14, 14, 0);
    EXPECT_TRUE(wallfind::raster_feature(corner.gray, 20, 20, 10, 10));
}

TEST(RasterFeature, BandsAndTheirEnds) {
    struct Case {
        const char* name;
        long x0, y0, x1, y1;  // the dark rectangle
        std::size_t cx, cy;   // the click
        double thickness;
        Point a, b;
    } cases[] = {
        {"thin vertical line", 10, 5, 11, 35, 10, 20, 1, {10, 5}, {10, 34}},
        {"square counts as horizontal", 20, 20, 30, 30, 25, 25, 10, {20, 25}, {29, 25}},
        {"horizontal band 8 thick", 5, 40, 60, 48, 30, 41, 8, {5, 44}, {59, 44}},
        {"band at the border ends there", 0, 50, 64, 53, 3, 51, 3, {0, 51}, {63, 51}},
    };
    for (const Case& c : cases) {
        Sheet s(64, 64);
        s.rect(c.x0, c.y0, c.x1, c.y1, 20);
        const auto f = wallfind::raster_feature(s.gray, 64, 64, c.cx, c.cy);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->thickness, c.thickness) << c.name;
        EXPECT_EQ(f->a, c.a) << c.name;
        EXPECT_EQ(f->b, c.b) << c.name;
        EXPECT_EQ(f->gray, 20) << c.name;
    }
    // The darkness window: r = ⌊m/4⌋, only pixels inside the image.
    Sheet s(64, 64);
    s.rect(5, 40, 60, 48, 80);
    s.put(30, 44, 0);  // the centre pixel; the 5 × 5 window averages it with 24 of 80
    const auto f = wallfind::raster_feature(s.gray, 64, 64, 30, 41);
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->gray, 80.0 * 24 / 25);
}

TEST(RasterFeature, MeanGrayUnderASegment) {
    Sheet s(20, 10);
    s.rect(0, 5, 20, 6, 40);
    EXPECT_DOUBLE_EQ(wallfind::mean_gray(s.gray, 20, 10, {0, 5, 19, 5}), 40);
    EXPECT_DOUBLE_EQ(wallfind::mean_gray(s.gray, 20, 10, {3, 5, 3, 5}), 40);
    EXPECT_DOUBLE_EQ(wallfind::mean_gray(s.gray, 20, 10, {25, 5, 40, 5}), 0);
    EXPECT_DOUBLE_EQ(wallfind::mean_gray(s.gray, 20, 10, {0, 12, 5, 30}), 0);
    // Left of the image is sampled in column 0.
    EXPECT_DOUBLE_EQ(wallfind::mean_gray(s.gray, 20, 10, {-10, 5, -5, 5}), 40);
}

TEST(PixelSignature, RunsOfAProfile) {
    using pixsig::Profile;
    EXPECT_TRUE(pixsig::runs({}).empty());
    EXPECT_TRUE(pixsig::runs(Profile{{0, 255}, {1, 255}}).empty());
    EXPECT_TRUE(pixsig::runs(Profile{{0, 0}, {1, 0}}).empty());
    EXPECT_EQ(pixsig::runs(Profile{{-2, 255}, {-1, 0}, {0, 0}, {1, 255}, {2, 10}, {4, 10}}),
              (std::vector<pixsig::Run>{{-1, 0}, {2, 2}, {4, 4}}));
}

TEST(PixelSignature, BandsAndPairs) {
    struct Case {
        const char* name;
        std::function<void(Sheet&)> draw;
        double y;  // the segment runs along this row from x 20 to x 80
        std::optional<pixsig::PixSig> sig;
    } cases[] = {
        {"solid band", [](Sheet& s) { s.rect(10, 47, 90, 54); }, 50, pixsig::PixSig{false, 0, 7}},
        {"pair, segment between",
         [](Sheet& s) {
             s.rect(10, 45, 90, 47);
             s.rect(10, 55, 90, 57);
         },
         51, pixsig::PixSig{true, 10, 2}},
        {"pair, segment on a line",
         [](Sheet& s) {
             s.rect(10, 45, 90, 47);
             s.rect(10, 55, 90, 57);
         },
         45.5, pixsig::PixSig{true, 10, 2}},
        {"nothing", [](Sheet&) {}, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        Sheet s(100, 100);
        c.draw(s);
        EXPECT_EQ(pixsig::signature(s.gray, 100, 100, 20, c.y, 80, c.y), c.sig) << c.name;
    }
    // A neighbour at 8 on five cross-sections and at 15 on four: the median is 8, too few agree.
    Sheet s(100, 100);
    s.rect(0, 48, 100, 53);
    s.rect(0, 58, 55, 59);    // 8 below the band's middle row on the left
    s.rect(55, 65, 100, 66);  // 15 below it on the right
    const auto mixed = pixsig::signature(s.gray, 100, 100, 0, 50, 100, 50);
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->paired);
    EXPECT_EQ(mixed->spacing, 8);
    // 3.9 pixels long: none; 4: measured. Near the border: too few usable cross-sections.
    Sheet band(100, 100);
    band.rect(0, 47, 100, 54);
    EXPECT_FALSE(pixsig::signature(band.gray, 100, 100, 20, 50, 23.9, 50));
    EXPECT_TRUE(pixsig::signature(band.gray, 100, 100, 20, 50, 24, 50));
    EXPECT_FALSE(pixsig::signature(band.gray, 100, 100, -200, 50, 60, 50));
    EXPECT_FALSE(pixsig::signature(band.gray, 100, 101, 20, 50, 80, 50));
}

namespace {

// A floor whose plan has walls 10 pixels thick (in its 800 × 600 gray copy) and one 4 thick.
struct ExampleTest : razad_test::EditorTest {
    void SetUp() override {
        EditorTest::SetUp();
        model::Project p = project();
        p.floors[0].width_m = 16.0;  // 50 pixels per metre
        ed->load_project(p);
        ed->set_plan("f1", {sheet().rgba()});
        ed->tool = Tool::Wall;
        ed->wall_find.picking = true;
    }
    static Sheet sheet(std::uint8_t shade = 0) {
        Sheet s(800, 600);
        s.rect(40, 40, 760, 50, shade);    // top, 10 thick
        s.rect(40, 540, 760, 550, shade);  // bottom, 10 thick
        s.rect(40, 50, 50, 540, shade);    // left, 10 thick
        s.rect(400, 50, 404, 540, shade);  // middle, 4 thick
        return s;
    }
};

}  // namespace

TEST_F(ExampleTest, ARasterClickProposesSimilarWalls) {
    ed->example_click(200.0 / 800, 45.0 / 600);
    ASSERT_EQ(ed->wall_find.examples.size(), 1u);
    const auto& ex = std::get<wallfind::Example::Raster>(ed->wall_find.examples[0].value);
    EXPECT_EQ(ex.thickness, 10);
    // The clicked wall itself doubles the detected top wall, so the three 10-pixel walls remain;
    // the 4-pixel wall is not similar.
    ASSERT_EQ(ed->proposals.size(), 3u);
    for (const model::Wall& w : ed->proposals) {
        EXPECT_EQ(w.floor_id, "f1");
        ASSERT_TRUE(w.thickness_m);
        EXPECT_NEAR(*w.thickness_m, 0.2, 0.03);
        EXPECT_GT(std::abs(w.x1 - 0.502), 0.01) << "not the middle wall";
    }
    EXPECT_EQ(ed->proposals[0].wall_type, ed->wall_tool_type) << "the clicked wall first, with the tool's type";
    EXPECT_EQ(ed->message,
              "Beispiel 1 (Bild): Dicke 10 px → 3 ähnliche Wände. Für CAD-Pläne genauer: „Aus PDF lesen“.");
    // A second click on the thin wall adds it; nothing is detected again for the same picture.
    const auto kept = ed->wall_find.raster_found->digest;
    ed->example_click(402.0 / 800, 300.0 / 600);
    EXPECT_EQ(ed->wall_find.examples.size(), 2u);
    EXPECT_EQ(ed->proposals.size(), 4u);
    EXPECT_EQ(ed->wall_find.raster_found->digest, kept);
}

TEST_F(ExampleTest, RefusalsAndAReplacedPlan) {
    ed->example_click(0.3, 0.6);
    EXPECT_EQ(ed->message, "Hier ist keine dunkle Wand im Bild. Genauer auf die Wand klicken.");
    EXPECT_TRUE(ed->wall_find.examples.empty());
    ed->switch_floor("f2");
    ed->example_click(0.5, 0.5);
    EXPECT_EQ(ed->message, "Kein Grundriss geladen.");
    ed->switch_floor("f1");
    ed->example_click(200.0 / 800, 45.0 / 600);
    ASSERT_TRUE(ed->wall_find.raster_found);
    // The plan of the floor is replaced by one whose walls are gray: the kept detection belonged to
    // the old picture and is made again, so the gray walls are compared with the new example.
    ed->set_plan("f1", {sheet(90).rgba()});
    ed->proposals.clear();
    ed->wall_find.examples.clear();
    ed->example_click(200.0 / 800, 45.0 / 600);
    EXPECT_EQ(ed->proposals.size(), 3u);
    EXPECT_NE(ed->wall_find.raster_found->digest, 0u);
    const auto& ex = std::get<wallfind::Example::Raster>(ed->wall_find.examples[0].value);
    EXPECT_EQ(ex.gray, 90);
}

TEST_F(ExampleTest, PixelSigOfAWall) {
    model::Wall w = razad_test::wall_on("f1", 80.0 / 800, 45.0 / 600, 720.0 / 800, 45.0 / 600);
    const auto sig = ed->pixel_sig(w);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->thickness, 10);
    ed->switch_floor("f2");
    EXPECT_FALSE(ed->pixel_sig(w));
}
