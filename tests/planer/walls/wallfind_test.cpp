// The wall under a clicked pixel, the mean gray under a segment, the pixel signature of a wall,
// the example click of the editor on a raster plan and on a floor's read CAD line work, and the
// finder's row, with the examples and the detection it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "../editor/editor.h"
#include "planer/editor/lib.h"
#include "planer/walls/find_run.h"
#include "planer/walls/pixsig.h"
#include "planer/walls/wallfind.h"
#include "support/headless.h"
#include "support/plan_drawing.h"
#include "support/scan.h"
#include "support/windows.h"

using namespace razad_planer;
using plan_drawing::Sheet;
namespace scan = razad_test::scan;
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
    // A segment far off the picture, whose positions overflow to infinity or are no numbers: they
    // lie outside the picture too.
    for (const auto& [x1, x2] : {std::pair{-HUGE_VAL, -1.4e308}, std::pair{-1.7e308, 1.7e308}})
        EXPECT_FALSE(pixsig::signature(band.gray, 100, 100, x1, 50, x2, 50)) << x1 << " " << x2;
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
        ed->wall_find->picking = true;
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
    ASSERT_EQ(ed->wall_find->examples.size(), 1u);
    const auto& ex = std::get<wallfind::Example::Raster>(ed->wall_find->examples[0].value);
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
    const auto kept = ed->wall_find->raster_found->digest;
    ed->example_click(402.0 / 800, 300.0 / 600);
    EXPECT_EQ(ed->wall_find->examples.size(), 2u);
    EXPECT_EQ(ed->proposals.size(), 4u);
    EXPECT_EQ(ed->wall_find->raster_found->digest, kept);
}

TEST_F(ExampleTest, ARasterClickOnAScanProposesWhatItDoesOnTheDrawing) {
    // The plan scanned: grey paper with light falling off across it, grey ink, soft and noisy,
    // saved as a JPEG; the click finds the same three walls as on the drawing, and nothing of the
    // paper.
    scan::Look look;
    look.paper = 212, look.ink = 48, look.light = 12, look.light_angle = 0.4;
    look.blur = 1, look.noise = 7, look.jpeg = 60, look.seed = 3;
    ed->set_plan("f1", {scan::scanned(sheet().rgba(), look)});
    ed->example_click(200.0 / 800, 45.0 / 600);
    ASSERT_EQ(ed->proposals.size(), 3u);
    for (const model::Wall& w : ed->proposals) {
        ASSERT_TRUE(w.thickness_m);
        EXPECT_NEAR(*w.thickness_m, 0.2, 0.04);
        EXPECT_GT(std::abs(w.x1 - 0.502), 0.01) << "not the middle wall";
    }
}

TEST_F(ExampleTest, RefusalsAndAReplacedPlan) {
    ed->example_click(0.3, 0.6);
    EXPECT_EQ(ed->message, "Hier ist keine dunkle Wand im Bild. Genauer auf die Wand klicken.");
    EXPECT_TRUE(ed->wall_find->examples.empty());
    ed->switch_floor("f2");
    ed->example_click(0.5, 0.5);
    EXPECT_EQ(ed->message, "Kein Grundriss geladen.");
    ed->switch_floor("f1");
    ed->example_click(200.0 / 800, 45.0 / 600);
    ASSERT_TRUE(ed->wall_find->raster_found);
    // The plan of the floor is replaced by one whose walls are gray: the kept detection belonged to
    // the old picture and is made again, so the gray walls are compared with the new example.
    ed->set_plan("f1", {sheet(90).rgba()});
    ed->proposals.clear();
    ed->wall_find->examples.clear();
    ed->example_click(200.0 / 800, 45.0 / 600);
    EXPECT_EQ(ed->proposals.size(), 3u);
    EXPECT_NE(ed->wall_find->raster_found->digest, 0u);
    const auto& ex = std::get<wallfind::Example::Raster>(ed->wall_find->examples[0].value);
    EXPECT_EQ(ex.gray, 90);
}

TEST_F(ExampleTest, AStairAtTheFloorsScaleIsNoWallLikeTheExample) {
    // Seven treads 4 pixels thick, as thick as the middle wall, 14 apart: 28 cm at the floor's 50
    // pixels per metre, a stair. At three times the plan's width they would be 84 cm apart, a row
    // of narrow rooms: the kept detection belongs to the scale and is made again.
    Sheet s = sheet();
    for (long x = 450; x <= 534; x += 14) s.rect(x, 100, x + 4, 160);
    ed->set_plan("f1", {s.rgba()});
    auto treads = [&] {
        return std::count_if(ed->proposals.begin(), ed->proposals.end(), [](const model::Wall& w) {
            return w.x1 > 440.0 / 800 && w.x1 < 540.0 / 800 && w.y1 > 90.0 / 600;
        });
    };
    ed->example_click(402.0 / 800, 300.0 / 600);
    EXPECT_EQ(treads(), 0);
    EXPECT_EQ(ed->wall_find->raster_found->pixels_per_metre, 50.0);
    ed->floors[0].width_m = 48.0;
    ed->proposals.clear();
    ed->example_click(402.0 / 800, 300.0 / 600);
    EXPECT_EQ(treads(), 7);
}

TEST_F(ExampleTest, TheFirstClickOnASpeckledScanKeepsTheLongestFinds) {
    // A speckled or dithered scan: 500 × 350 pixels of black and white blocks of 2 at random. Closed
    // across their gaps of one block, the blocks make thousands of short bands, which the drops
    // compare with the finds near each: the click keeps the 400 longest, longest first, and
    // proposes those like the clicked one, as thick within 30 % and a pixel and as dark.
    Sheet s(500, 350);
    s.blocks(2, 1);
    ed->set_plan("f1", {s.rgba()});
    ed->example_click(0.5, 0.5);
    ASSERT_TRUE(ed->wall_find->raster_found);
    const auto& kept = ed->wall_find->raster_found->walls;
    ASSERT_EQ(kept.size(), 400u);
    auto length = [](const walldetect::Found& f) { return std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y); };
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), [&](const auto& l, const auto& r) { return length(l.first) > length(r.first); }));
    const auto& ex = std::get<wallfind::Example::Raster>(ed->wall_find->examples[0].value);
    EXPECT_EQ(ex.thickness, 2);
    EXPECT_EQ(ed->proposals.size(), 148u);
    EXPECT_EQ(ed->message,
              "Beispiel 1 (Bild): Dicke 2 px → 148 ähnliche Wände. Für CAD-Pläne genauer: „Aus PDF lesen“.");
}

TEST_F(ExampleTest, PixelSigOfAWall) {
    model::Wall w = razad_test::wall_on("f1", 80.0 / 800, 45.0 / 600, 720.0 / 800, 45.0 / 600);
    const auto sig = ed->pixel_sig(w);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->thickness, 10);
    ed->switch_floor("f2");
    EXPECT_FALSE(ed->pixel_sig(w));
}

TEST(PixelSignature, ACandidateLooksLikeAnExample) {
    using pixsig::PixSig;
    const PixSig band6{false, 0, 6}, pair10{true, 10, 2};
    struct Case {
        const char* name;
        std::optional<PixSig> candidate, example;
        bool alike;
    } cases[] = {
        {"candidate not measurable", std::nullopt, band6, true},
        {"example not measurable", pair10, std::nullopt, true},
        {"a pair is no band", pair10, band6, false},
        {"a band is no pair", band6, pair10, false},
        {"bands within 30 %", PixSig{false, 0, 8.5}, band6, true},
        {"bands beyond 30 %", PixSig{false, 0, 8.7}, band6, false},
        {"thin bands within one pixel", PixSig{false, 0, 2}, PixSig{false, 0, 1}, true},
        {"pairs of equal strokes within 25 % spacing", PixSig{true, 13.3, 2}, pair10, true},
        {"pairs beyond 25 % spacing", PixSig{true, 13.4, 2}, pair10, false},
        {"narrow pairs within 1.5 pixels", PixSig{true, 5.5, 2}, PixSig{true, 4, 2}, true},
        {"pairs of other strokes", PixSig{true, 10, 3.5}, pair10, false},
    };
    for (const Case& c : cases) EXPECT_EQ(wallfind::looks_alike(c.candidate, c.example), c.alike) << c.name;
}

namespace {

// A floor read from a CAD page of 842 × 595 units whose plan picture has the same size in pixels
// (the plan is 20 m wide): thick strokes of 6 units drawn in the picture as solid bands (north,
// middle) or, in the south, as a pair of thin lines; a thick stroke of 12 units in the east;
// crosshatched outline pairs of 8 units, one with no trace in the picture and one drawn as a pair.
struct VectorExampleTest : razad_test::EditorTest {
    static vecwalls::Candidate stroke(double x1, double y1, double x2, double y2, double width) {
        vecwalls::Candidate c;
        c.a = {x1, y1}, c.b = {x2, y2};
        c.feature.line_width = width;
        c.feature.thickness = width;
        c.feature.source = 0;
        c.material = model::WallMaterial::Concrete;
        return c;
    }
    static vecwalls::Candidate pair(double x1, double y1, double x2, double y2) {
        vecwalls::Candidate c = stroke(x1, y1, x2, y2, 0.5);
        c.feature.thickness = 8;
        c.feature.source = 1;
        c.feature.hatch = razad_shared::walltype::Hatch::Cross;
        c.material = model::WallMaterial::Brick;
        return c;
    }
    void SetUp() override {
        EditorTest::SetUp();
        model::Project p = project();
        p.floors[0].width_m = 20.0;
        ed->load_project(p);
        Sheet s(842, 595);
        s.rect(100, 97, 700, 103);   // north: a band of 6
        s.rect(100, 297, 700, 303);  // middle: a band of 6
        s.rect(100, 494, 700, 496);  // south: two lines 10 apart
        s.rect(100, 504, 700, 506);
        s.rect(744, 100, 756, 480);  // east: a band of 12
        s.rect(100, 395, 700, 397);  // the drawn crosshatched pair
        s.rect(100, 403, 700, 405);
        ed->set_plan("f1", {s.rgba()});
        vecwalls::VecPage page;
        page.width = 842, page.height = 595;
        ed->wall_find->pdf_vectors["f1"] = {
            page,
            {stroke(100, 100, 700, 100, 6), stroke(100, 300, 700, 300, 6), stroke(100, 500, 700, 500, 6),
             stroke(750, 100, 750, 480, 12), pair(100, 200, 700, 200), pair(100, 400, 700, 400)}};
        ed->tool = Tool::Wall;
        ed->wall_find->picking = true;
    }
    // The proposals' rows (y of their first end in page units), in order.
    std::vector<long> rows() const {
        std::vector<long> out;
        for (const model::Wall& w : ed->proposals) out.push_back(std::lround(w.y1 * 595));
        return out;
    }
};

}  // namespace

TEST_F(VectorExampleTest, WallsLikeTheClickedOneInLineWorkAndPicture) {
    ed->example_click(400.0 / 842, 101.0 / 595);
    ASSERT_EQ(ed->wall_find->examples.size(), 1u);
    EXPECT_EQ(std::get<wallfind::Example::Vector>(ed->wall_find->examples[0].value).feature.thickness, 6);
    ASSERT_EQ(ed->wall_find->example_sigs.size(), 1u);
    EXPECT_EQ(ed->wall_find->example_sigs[0], (pixsig::PixSig{false, 0, 6}));
    // The south stroke matches in the line work but shows a pair of lines in the picture; the east
    // stroke is thicker.
    EXPECT_EQ(rows(), (std::vector<long>{100, 300}));
    for (const model::Wall& w : ed->proposals) {
        EXPECT_EQ(w.floor_id, "f1");
        EXPECT_EQ(w.wall_type, std::optional<std::string>("sia-mauerwerk")) << "the wall tool's type";
        EXPECT_EQ(w.material, model::WallMaterial::Concrete);
        EXPECT_NEAR(*w.thickness_m, 6 * 20.0 / 842, 1e-9);
    }
    EXPECT_EQ(ed->message, "Beispiel 1: Strich 6.00 pt, Wanddicke 6.0 pt (≈ 14 cm), ohne Schraffur, im Bild 6 px "
                           "breit → 2 ähnliche Wände.");
    EXPECT_TRUE(ed->walls.empty()) << "proposals only";

    // The crosshatched pair without a trace in the picture has no look: every candidate of its
    // feature is proposed, the drawn one too.
    ed->wall_tool_type.clear();
    ed->example_click(400.0 / 842, 203.0 / 595);
    ASSERT_EQ(ed->wall_find->example_sigs.size(), 2u);
    EXPECT_FALSE(ed->wall_find->example_sigs[1]);
    EXPECT_EQ(rows(), (std::vector<long>{100, 300, 200, 400}));
    EXPECT_FALSE(ed->proposals[2].wall_type) << "no tool type set";
    EXPECT_EQ(ed->message, "Beispiel 2: Strich 0.50 pt, Wanddicke 8.0 pt (≈ 19 cm), Schraffur Kreuzschraffur → 4 "
                           "ähnliche Wände.");

    // Beside every candidate: refused, nothing changes.
    ed->example_click(400.0 / 842, 560.0 / 595);
    EXPECT_EQ(ed->message, "Hier liegt keine Wand im PDF (Linienpaar, dicke Linie oder Fläche). Etwas genauer auf "
                           "die Wand klicken.");
    EXPECT_EQ(ed->wall_find->examples.size(), 2u);
    EXPECT_EQ(ed->proposals.size(), 4u);

    // The south stroke clicked as a further example: now it is like an example in both ways. The
    // picture note gives its spacing and stroke; the floor without width has no size note.
    ed->floors[0].width_m.reset();
    ed->proposals.clear();
    ed->example_click(400.0 / 842, 500.0 / 595);
    EXPECT_EQ(ed->message, "Beispiel 3: Strich 6.00 pt, Wanddicke 6.0 pt, ohne Schraffur, im Bild Paar 10 px (2 px "
                           "Strich) → 5 ähnliche Wände.");
    EXPECT_EQ(rows(), (std::vector<long>{100, 300, 500, 200, 400}));
}

TEST_F(ExampleTest, TheRowOpensThePdfChoiceUnlessAReadIsUnderWay) {
    struct Call {
        std::string title;
        std::vector<razad_platform::FileFilter> filters;
        std::optional<std::filesystem::path> folder;
    };
    std::vector<Call> calls;
    std::optional<std::filesystem::path> answer;
    // The desktop's dialog is put back when the test ends.
    struct Restore {
        wallfind::OpenFile kept = wallfind::pdf_dialog();
        ~Restore() { wallfind::pdf_dialog() = kept; }
    } restore;
    wallfind::pdf_dialog() = [&](const std::string& title, const std::vector<razad_platform::FileFilter>& filters,
                                 const std::optional<std::filesystem::path>& folder) {
        calls.push_back({title, filters, folder});
        return answer;
    };
    Headless gui;
    ImVec2 at;
    auto row = [&] {
        at = ImGui::GetCursorScreenPos();
        ed->wall_find_row();
    };
    // Presses and releases the pointer on the row's first button.
    auto click = [&] {
        gui.frame(row);
        HeadlessInput in;
        in.mouse = {at.x + 8, at.y + ImGui::GetFontSize() / 2};
        gui.frame(row, in);
        in.mouse_down = true;
        gui.frame(row, in);
        in.mouse_down = false;
        gui.frame(row, in);
    };
    ed->wall_find->plan_path = (dir.path() / "EG.pdf").string();
    ed->message.reset();
    click();  // cancelled
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "PDF des Plans wählen");
    ASSERT_EQ(calls[0].filters.size(), 1u);
    EXPECT_EQ(calls[0].filters[0].name, "PDF");
    EXPECT_EQ(calls[0].folder, std::optional(dir.path()));
    EXPECT_FALSE(ed->wall_find->pending_pdf);
    EXPECT_FALSE(ed->wall_find->pdf_reading);
    EXPECT_FALSE(ed->message);
    EXPECT_FALSE(ed->take_request());

    answer = dir.path() / "Haus.pdf";
    click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(ed->wall_find->pdf_reading);
    EXPECT_EQ(ed->wall_find->pending_pdf, (std::pair<std::string, std::string>{"f1", answer->string()}));
    EXPECT_EQ(ed->message, "PDF wird aufbereitet …");
    auto render = ed->take_request();
    ASSERT_TRUE(render);
    EXPECT_EQ(std::get<EditorAction::RenderPdf>(render->v).path, answer->string());

    click();  // while the pages are prepared the button is off
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(ed->take_request());
}

namespace {

// The walls drawn on the 800 × 600 plan picture of both floors (16 m wide, where a case gives the
// first floor a width: 50 pixels per metre): an outer wall 10 pixels thick, partitions standing
// free of 6, 14, 5 and 15 pixels, and of 10 pixels in gray 45 and 46; a dark spot of 4 × 4 pixels.
struct DrawnWall {
    const char* name;
    long x0, y0, x1, y1;
    std::uint8_t shade = 0;
};
const DrawnWall kRoomWalls[] = {
    {"top", 40, 40, 760, 50},          {"bottom", 40, 540, 760, 550},      {"left", 40, 50, 50, 540},
    {"right", 750, 50, 760, 540},      {"6 px", 130, 120, 136, 460},       {"14 px", 230, 120, 244, 460},
    {"5 px", 310, 120, 315, 460},      {"15 px", 420, 120, 435, 460},      {"gray 45", 500, 120, 510, 460, 45},
    {"gray 46", 610, 120, 620, 460, 46}, {"spot", 680, 300, 684, 304},
};

struct RasterExamples : razad_test::EditorTest {
    void SetUp() override {
        EditorTest::SetUp();
        ed->load_project(project());
        ed->set_plan("f1", {room().rgba()});
        ed->set_plan("f2", {room().rgba()});
        ed->tool = Tool::Wall;
        ed->wall_find->picking = true;
    }
    static Sheet room() {
        Sheet s(800, 600);
        for (const DrawnWall& w : kRoomWalls) s.rect(w.x0, w.y0, w.x1, w.y1, w.shade);
        return s;
    }
    // A click in the middle of a drawn wall.
    void click(std::string_view name) {
        for (const DrawnWall& w : kRoomWalls)
            if (w.name == name) ed->example_click((w.x0 + w.x1) / 1600.0, (w.y0 + w.y1) / 1200.0);
    }
    // The proposals by the drawn wall their middle lies on, with their thickness in centimetres
    // where they have one, in name order.
    std::vector<std::string> proposed() const {
        std::vector<std::string> out;
        for (const model::Wall& p : ed->proposals) {
            const double x = (p.x1 + p.x2) / 2 * 800, y = (p.y1 + p.y2) / 2 * 600;
            std::string name = "elsewhere";
            for (const DrawnWall& w : kRoomWalls)
                if (x >= w.x0 - 1 && x <= w.x1 + 1 && y >= w.y0 - 1 && y <= w.y1 + 1) name = w.name;
            if (p.thickness_m) name += " " + std::to_string(std::lround(*p.thickness_m * 100)) + " cm";
            out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The kept detection loses its find of the 6 px partition: a click that compares with it
    // proposes that partition no more, one that detects again does.
    void forget_the_6px_find() {
        std::erase_if(ed->wall_find->raster_found->walls, [](const auto& kept) { return kept.first.thick_px == 6; });
    }
    // Clicks the finder's row as the user does, drawn alone.
    void press_in_row(std::initializer_list<razad_test::IdPart> path) {
        Headless gui;
        EXPECT_TRUE(razad_test::press_item(gui, [&] { ed->wall_find_row(); }, "screen", path));
    }
};

}  // namespace

// What a raster example click proposes, and how long the finder keeps its examples and its
// detection of a floor's picture.
TEST_F(RasterExamples, ClicksProposeTheirLikesAndKeepTheDetectionOfTheFloor) {
    const std::vector<std::string> all{"14 px 28 cm", "6 px 12 cm",   "bottom 20 cm", "gray 45 20 cm",
                                       "left 20 cm",  "right 20 cm", "top 20 cm"};
    const std::vector<std::string> without_6px{"14 px 28 cm", "bottom 20 cm", "gray 45 20 cm",
                                               "left 20 cm",  "right 20 cm",  "top 20 cm"};
    const std::vector<std::string> unscaled{"14 px", "6 px", "bottom", "gray 45", "left", "right", "top"};
    auto said = [](int example, int thickness, int found) {
        return "Beispiel " + std::to_string(example) + " (Bild): Dicke " + std::to_string(thickness) + " px → " +
               std::to_string(found) + " ähnliche Wände. Für CAD-Pläne genauer: „Aus PDF lesen“.";
    };
    struct Case {
        const char* name;
        std::optional<double> width;  // of floor "f1"; "f2" has none
        std::function<void()> act;
        std::size_t examples;
        std::vector<std::string> proposals;
        std::optional<std::string> message;
        std::string detected;  // the floor whose detection is kept
    } cases[] = {
        {"a wall 10 px thick takes walls of 6 to 14 px within 45 of its gray", 16.0, [&] { click("top"); }, 1, all,
         said(1, 10, 7), "f1"},
        {"without a plan width the walls have no thickness, the message still has the pixels", std::nullopt,
         [&] { click("top"); }, 1, unscaled, said(1, 10, 7), "f1"},
        {"a spot too short to be a wall is no proposal, while walls like it are", 16.0, [&] { click("spot"); }, 1,
         {"5 px 10 cm", "6 px 12 cm"}, said(1, 4, 2), "f1"},
        {"a second click on the floor compares with the kept detection", 16.0,
         [&] {
             click("top");
             forget_the_6px_find();
             ed->proposals.clear();
             click("bottom");
         },
         2, without_6px, said(2, 10, 6), "f1"},
        {"a click on another floor detects there", 16.0,
         [&] {
             click("top");
             forget_the_6px_find();
             ed->switch_floor("f2");
             ed->proposals.clear();
             click("top");
         },
         2, unscaled, said(2, 10, 7), "f2"},
        {"back on the first floor its detection is made anew", 16.0,
         [&] {
             click("top");
             forget_the_6px_find();
             ed->switch_floor("f2");
             click("top");
             ed->switch_floor("f1");
             ed->proposals.clear();
             click("top");
         },
         3, all, said(3, 10, 7), "f1"},
        {"switching the example search off and on forgets the examples and keeps the proposals", 16.0,
         [&] {
             click("top");
             press_in_row({"Per Beispiel (1)", "##chip"});
             EXPECT_FALSE(ed->wall_find->picking);
             press_in_row({"Per Beispiel", "##chip"});
             EXPECT_TRUE(ed->wall_find->picking);
         },
         0, all, said(1, 10, 7), "f1"},
        {"\"Beispiele löschen\" takes the proposals and their message too", 16.0,
         [&] {
             click("top");
             press_in_row({"Beispiele löschen"});
         },
         0, {}, std::nullopt, "f1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ed->floors[0].width_m = c.width;
        c.act();
        EXPECT_EQ(ed->wall_find->examples.size(), c.examples);
        EXPECT_EQ(proposed(), c.proposals);
        for (const model::Wall& w : ed->proposals) EXPECT_EQ(w.floor_id, ed->current_floor);
        EXPECT_EQ(ed->message, c.message);
        ASSERT_TRUE(ed->wall_find->raster_found);
        EXPECT_EQ(ed->wall_find->raster_found->floor, c.detected);
    }
}
