// The editor's recognition run: proposals from found walls, the thread and its result, the
// button's missing-scale branch.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <future>
#include <regex>
#include <string_view>
#include <tuple>

#include "../editor/editor.h"
#include "basis/pdf_page.h"
#include "planer/editor/lib.h"
#include "planer/walls/detect_run.h"
#include "planer/walls/proposals.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/wallfind.h"
#include "platform/channel.h"
#include "raster_plan.h"
#include "support/headless.h"
#include "support/scan.h"
#include "support/windows.h"

using namespace razad_planer;
using razad_test::EditorTest;
using walldetect::Found;
namespace model = razad_shared::model;

namespace {

Found horizontal(double y, double x0, double x1, double thickness, std::uint8_t hatch = walldetect::kNoHatch,
                 std::uint8_t kind = walldetect::kWall, std::uint8_t material = 3) {
    Found f;
    f.a = {x0, y};
    f.b = {x1, y};
    f.thick_px = static_cast<std::int64_t>(thickness);
    f.thickness = thickness;
    f.hatch = hatch;
    f.kind = kind;
    f.material = material;
    return f;
}

walldetect::DetectJob job_of(std::vector<walldetect::Area> areas = {}) {
    walldetect::DetectJob job;
    job.floor = "f1";
    job.areas = std::move(areas);
    job.width = 1000;
    job.height = 500;
    return job;
}

}  // namespace

TEST(DetectProposals, TypeAndThicknessFromTheFind) {
    using razad_shared::walltype::Hatch;
    const auto types = razad_shared::walltype::builtin_wall_types();
    struct Case {
        const char* name;
        Found found;
        std::optional<double> width_m;
        std::optional<std::string> type;
        model::WallMaterial material;
        std::optional<double> thickness_m;
    } cases[] = {
        // 100 pixels per metre: 1000 pixels, 10 m.
        {"5 px: too thin for a type", horizontal(100, 10, 300, 5, walldetect::kNoHatch, 255, 0), 10.0, std::nullopt,
         model::WallMaterial::Drywall, 0.05},
        {"8 px: light", horizontal(100, 10, 300, 8), 10.0, "leichtbau", model::WallMaterial::Drywall, 0.08},
        {"15 px: masonry", horizontal(100, 10, 300, 15, walldetect::kNoHatch, 255, 0), 10.0, "sia-mauerwerk",
         model::WallMaterial::Brick, 0.15},
        {"25 px: concrete", horizontal(100, 10, 300, 25), 10.0, "sia-beton", model::WallMaterial::Concrete, 0.25},
        {"hatch keeps its type at any thickness", horizontal(100, 10, 300, 5, static_cast<std::uint8_t>(Hatch::Cross)),
         10.0, "sia-beton", model::WallMaterial::Concrete, 0.05},
        {"lengthwise stripes fall back to the thickness",
         horizontal(100, 10, 300, 15, static_cast<std::uint8_t>(Hatch::Horizontal)), 10.0, "sia-mauerwerk",
         model::WallMaterial::Brick, 0.15},
        {"solid falls back to the thickness", horizontal(100, 10, 300, 25, static_cast<std::uint8_t>(Hatch::Solid)),
         10.0, "sia-beton", model::WallMaterial::Concrete, 0.25},
        {"door", horizontal(100, 10, 100, 12, walldetect::kNoHatch, walldetect::kDoor), 10.0, "sia-tuer-holz",
         model::WallMaterial::Wood, 0.12},
        {"window", horizontal(100, 10, 100, 30, walldetect::kNoHatch, walldetect::kWindow), 10.0, "fenster",
         model::WallMaterial::Glass, 0.3},
        {"without a width: no thickness, no type", horizontal(100, 10, 300, 25, walldetect::kNoHatch, 255, 4),
         std::nullopt, std::nullopt, model::WallMaterial::Concrete, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto walls = walldetect::proposals_of({c.found}, job_of(), {c.width_m, types, {}});
        ASSERT_EQ(walls.size(), 1u) << c.name;
        const model::Wall& w = walls[0];
        EXPECT_EQ(w.wall_type, c.type) << c.name;
        EXPECT_EQ(w.material, c.material) << c.name;
        ASSERT_EQ(w.thickness_m.has_value(), c.thickness_m.has_value()) << c.name;
        if (c.thickness_m) {
            EXPECT_NEAR(*w.thickness_m, *c.thickness_m, 1e-12) << c.name;
        }
        EXPECT_EQ(w.floor_id, "f1");
        EXPECT_DOUBLE_EQ(w.x1, c.found.a.x / 1000);
        EXPECT_DOUBLE_EQ(w.y1, 0.2);
        EXPECT_DOUBLE_EQ(w.x2, c.found.b.x / 1000);
        EXPECT_FALSE(w.group);
        EXPECT_FALSE(w.filled);
        EXPECT_EQ(w.id.size(), 36u);
    }
}

TEST(DetectProposals, AreasAndExistingWallsFilter) {
    const auto types = razad_shared::walltype::builtin_wall_types();
    // A wall from x 0.1 to 0.5 at y 0.2 (in fractions).
    const std::vector<Found> found{horizontal(100, 100, 500, 10)};
    struct Case {
        const char* name;
        std::vector<walldetect::Area> areas;
        bool kept;
    } cases[] = {
        {"no areas", {}, true},
        {"inside", {{0.05, 0.1, 0.6, 0.3}}, true},
        {"within the slack", {{0.1025, 0.1, 0.4975, 0.3}}, true},
        {"an end beyond the slack", {{0.104, 0.1, 0.6, 0.3}}, false},
        {"both areas must hold it", {{0.0, 0.0, 1.0, 1.0}, {0.3, 0.0, 1.0, 1.0}}, false},
        {"a reversed rectangle holds nothing", {{0.6, 0.1, 0.05, 0.3}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walldetect::proposals_of(found, job_of(c.areas), {10.0, types, {}}).size(), c.kept ? 1u : 0u)
            << c.name;
    // A wall lying on an existing one (either direction, sum of end distances below 0.02) is left out.
    for (auto [x1, x2, kept] : {std::tuple{0.1, 0.5, false}, std::tuple{0.5, 0.1, false}, std::tuple{0.105, 0.506, false},
                                std::tuple{0.11, 0.511, true}}) {
        const model::Wall existing = razad_test::wall_on("f1", x1, 0.2, x2, 0.2);
        EXPECT_EQ(walldetect::proposals_of(found, job_of(), {10.0, types, {&existing, 1}}).size(), kept ? 1u : 0u)
            << x1 << " " << x2;
    }
}

namespace {

// The drawn plan (28 × 20 m) as the plan image of floor f1.
struct RunTest : EditorTest {
    void SetUp() override {
        EditorTest::SetUp();
        model::Project p = project();
        p.floors[0].width_m = 28.0;
        p.floors[1].width_m = 10.0;
        ed->load_project(p);
        ed->set_plan("f1", {plan_drawing::drawn_plan().rgba()});
    }
    // Waits for the running recognition's result and takes it.
    void finish() {
        ASSERT_TRUE(ed->detect_job);
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        ed->poll_detect();
        EXPECT_FALSE(ed->detect_job);
    }
    // Starts a recognition whose end is reported to `done`.
    void start() {
        arm();
        ed->detect_now();
    }
    // The end of the next recognition is reported to `done`.
    void arm() {
        auto ready = std::make_shared<std::promise<void>>();
        done = ready->get_future();
        ed->wake = [ready] {
            try {
                ready->set_value();
            } catch (...) {
            }
        };
    }
    std::future<void> done;
};

}  // namespace

TEST_F(RunTest, RecognisesTheDrawnPlan) {
    start();
    EXPECT_EQ(ed->message, "Wände werden erkannt …");
    finish();
    ASSERT_FALSE(ed->proposals.empty());
    EXPECT_EQ(*ed->message, std::to_string(ed->proposals.size()) +
                                " Wände erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen.");
    for (const model::Wall& w : ed->proposals) {
        EXPECT_EQ(w.floor_id, "f1");
        EXPECT_TRUE(w.thickness_m);
    }
}

TEST_F(RunTest, WithoutAScaleTheScaleToolComesFirst) {
    model::Project p = project();
    ed->load_project(p);
    ed->set_plan("f1", {razad_test::picture(300, 200)});
    ed->tool = Tool::Wall;
    ed->wall_start = std::array<double, 2>{0.1, 0.1};
    ed->detect_clicked();
    EXPECT_TRUE(ed->scale_hint);
    EXPECT_EQ(ed->tool, Tool::Scale);
    EXPECT_FALSE(ed->wall_start);
    EXPECT_FALSE(ed->detect_job);
    EXPECT_EQ(ed->message,
              "Für die Wanderkennung fehlt der Massstab: eine bekannte Strecke ziehen und ihre Länge eingeben.");
}

TEST_F(RunTest, WithoutAPlanNothingStarts) {
    ed->switch_floor("f2");
    ed->detect_clicked();
    EXPECT_EQ(ed->message, "Kein Grundriss geladen.");
    EXPECT_FALSE(ed->detect_job);
}

TEST_F(RunTest, OnlyTheLatestRunBecomesProposals) {
    start();
    std::future<void> first = std::move(done);
    // The second run only looks at the left third of the plan.
    ed->detect_areas["f1"] = {0.0, 0.0, 0.33, 1.0};
    start();
    first.wait_for(std::chrono::seconds(60));
    finish();
    ASSERT_FALSE(ed->proposals.empty());
    for (const model::Wall& w : ed->proposals) {
        EXPECT_LE(std::max(w.x1, w.x2), 0.333 + 1e-9);
    }
}

TEST_F(RunTest, AResultAfterAFloorSwitchBelongsToItsFloor) {
    // A wall on f1 lies where the recognition finds the bottom outer wall; a wall on f2 lies on the
    // top one. After switching to f2 before the result arrives, the proposals still use f1's width
    // and leave out what lies on f1's walls, not on f2's.
    start();
    finish();
    const std::vector<model::Wall> all = ed->proposals;
    const model::Wall* top = nullptr;
    const model::Wall* bottom = nullptr;
    for (const model::Wall& w : all) {
        if (w.y1 == w.y2 && (!top || w.y1 < top->y1)) top = &w;
        if (w.y1 == w.y2 && (!bottom || w.y1 > bottom->y1)) bottom = &w;
    }
    ASSERT_TRUE(top && bottom && top != bottom);
    model::Wall on_f1 = *bottom, on_f2 = *top;
    on_f1.id = "w1";
    on_f2.id = "w2";
    on_f2.floor_id = "f2";
    ed->walls.push_back(on_f1);
    ed->walls.push_back(on_f2);
    start();
    ed->switch_floor("f2");
    finish();
    EXPECT_EQ(ed->proposals.size(), all.size() - 1);
    bool top_found = false;
    for (const model::Wall& w : ed->proposals) {
        EXPECT_FALSE(razad_planer::proposals::doubles(w, on_f1));
        top_found = top_found || razad_planer::proposals::doubles(w, on_f2);
        EXPECT_EQ(w.floor_id, "f1");
    }
    EXPECT_TRUE(top_found);
    // Thicknesses in metres are those of 28 m over the detection image, as in the first run.
    for (std::size_t i = 0; i < ed->proposals.size(); ++i) EXPECT_TRUE(ed->proposals[i].thickness_m);
    double first_top = 0, second_top = 0;
    for (const model::Wall& w : all)
        if (razad_planer::proposals::doubles(w, on_f2)) first_top = *w.thickness_m;
    for (const model::Wall& w : ed->proposals)
        if (razad_planer::proposals::doubles(w, on_f2)) second_top = *w.thickness_m;
    EXPECT_DOUBLE_EQ(first_top, second_top);
}

TEST_F(RunTest, AFloorReadFromAPdfShowsTheWallsOfItsLineWork) {
    // Two walls recognised in the line work of an A4 page read for f1, typed by their thickness at
    // 28 m over 842 units: 5 units are 17 cm (masonry), 3 units 10 cm (drywall).
    vecwalls::VecPage page;
    page.width = 842, page.height = 595;
    auto wall = [](double y, double thickness) {
        vecwalls::Candidate c;
        c.a = {100, y}, c.b = {700, y};
        c.feature.thickness = thickness;
        c.feature.source = 1;
        return c;
    };
    ed->wall_find->pdf_vectors["f2"] = {page, {}};
    ed->wall_find->pdf_walls["f2"] = {wall(100, 6)};
    // Only the shown floor's reading counts: f1 has none, so its picture is recognised.
    ed->detect_clicked();
    ASSERT_TRUE(ed->detect_job);
    EXPECT_EQ(ed->message, "Wände werden erkannt …");
    ed->detect_job.reset();

    ed->wall_find->pdf_vectors["f1"] = {page, {wall(100, 5), wall(300, 3)}};
    ed->wall_find->pdf_walls["f1"] = {wall(100, 5), wall(300, 3)};
    ed->proposals = {razad_test::wall_on("f1", 0.1, 0.9, 0.5, 0.9)};
    ed->detect_clicked();
    EXPECT_FALSE(ed->detect_job) << "no recognition of the picture";
    EXPECT_EQ(ed->message, "2 Wände aus dem PDF vorgeschlagen (gestrichelt). Prüfen, dann übernehmen oder verwerfen.");
    ASSERT_EQ(ed->proposals.size(), 2u) << "in place of the earlier proposals";
    EXPECT_DOUBLE_EQ(ed->proposals[0].y1, 100.0 / 595);
    EXPECT_EQ(ed->proposals[0].wall_type, std::optional<std::string>("sia-mauerwerk"));
    EXPECT_EQ(ed->proposals[1].wall_type, std::optional<std::string>("leichtbau"));
    EXPECT_NEAR(*ed->proposals[1].thickness_m, 3 * 28.0 / 842, 1e-9);
}

namespace {

// f1 without a scale, and the scale window "Massstab" drawn in real frames.
struct ScaleWait : RunTest {
    void SetUp() override {
        RunTest::SetUp();
        ed->floors[0].width_m.reset();
        ed->tool = Tool::Wall;
    }
    // Draws half the plan's width as the known distance and takes 14 m for it in the window.
    bool set_scale() {
        ed->scale_line = {PlanPos{0.25, 0.5}, PlanPos{0.75, 0.5}};
        ed->scale_text = "14";
        return razad_test::press_item(gui, [this] { ed->scale_window(); }, "Massstab", {"Übernehmen"});
    }
    Headless gui;
};

}  // namespace

TEST_F(ScaleWait, TheRecognitionThatWaitedStartsOnceTheScaleIsSet) {
    ed->detect_clicked();
    ASSERT_TRUE(ed->scale_hint);
    ASSERT_FALSE(ed->detect_job);
    arm();
    ASSERT_TRUE(set_scale());
    EXPECT_EQ(ed->width_m(), std::optional(28.0));
    EXPECT_FALSE(ed->scale_hint);
    EXPECT_EQ(ed->message, "Wände werden erkannt …");
    finish();
    ASSERT_FALSE(ed->proposals.empty());
    for (const model::Wall& w : ed->proposals) EXPECT_TRUE(w.thickness_m) << "measured with the new scale";

    // A scale set while nothing waits starts nothing.
    ed->proposals.clear();
    ASSERT_TRUE(set_scale());
    EXPECT_FALSE(ed->detect_job);
    EXPECT_EQ(ed->message, "Massstab gesetzt: Planbreite 28.0 m. Wandlängen erscheinen jetzt in Metern.");
}

TEST_F(ScaleWait, AFloorReadFromAPdfShowsItsWallsOnceTheScaleIsSet) {
    vecwalls::VecPage page;
    page.width = 842, page.height = 595;
    vecwalls::Candidate wall;
    wall.a = {100, 100}, wall.b = {700, 100};
    wall.feature.thickness = 5;
    wall.feature.source = 1;
    ed->wall_find->pdf_vectors["f1"] = {page, {wall}};
    ed->wall_find->pdf_walls["f1"] = {wall};
    ed->detect_clicked();
    ASSERT_TRUE(ed->scale_hint);
    ASSERT_TRUE(set_scale());
    EXPECT_FALSE(ed->scale_hint);
    EXPECT_FALSE(ed->detect_job) << "no recognition of the picture";
    ASSERT_EQ(ed->proposals.size(), 1u);
    EXPECT_EQ(ed->proposals[0].wall_type, std::optional<std::string>("sia-mauerwerk")) << "typed at 28 m";
    EXPECT_EQ(ed->message, "1 Wand aus dem PDF vorgeschlagen (gestrichelt). Prüfen, dann übernehmen oder verwerfen.");
}

TEST_F(RunTest, MessagesOfTheWallFindingGoWithWhatTheyTellOf) {
    // The proposals' message goes when they are discarded; a later message of something else stays.
    ed->wall_find->pdf_vectors["f1"] = {vecwalls::VecPage{}, {}};
    ed->wall_find->pdf_walls["f1"] = {};
    ed->set_found({razad_test::wall_on("f1", 0.1, 0.3, 0.4, 0.3)}, false);
    ed->say("1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen.", About::Proposals);
    ed->apply_proposal_choice(proposals::Choice::Discard);
    EXPECT_FALSE(ed->message);
    ed->set_found({razad_test::wall_on("f1", 0.1, 0.3, 0.4, 0.3)}, false);
    ed->say("1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen.", About::Proposals);
    ed->set_message("Massstab 1:100 übernommen: Planbreite 29.7 m.");
    ed->apply_proposal_choice(proposals::Choice::Discard);
    EXPECT_EQ(ed->message, "Massstab 1:100 übernommen: Planbreite 29.7 m.");

    // A click that found no wall on one floor says nothing about another.
    ed->example_click(0.5, 0.5);
    EXPECT_EQ(ed->message,
              "Hier liegt keine Wand im PDF (Linienpaar, dicke Linie oder Fläche). Etwas genauer auf die Wand klicken.");
    ed->switch_floor("f2");
    EXPECT_FALSE(ed->message);
    ed->example_click(0.5, 0.5);
    EXPECT_EQ(ed->message, "Kein Grundriss geladen.");
    ed->switch_floor("f1");
    EXPECT_FALSE(ed->message);
    ed->wall_find->pdf_vectors.clear();
    ed->wall_find->pdf_walls.clear();

    // A recognition that ended without a result is no longer under way.
    start();
    auto [tx, rx] = razad_platform::channel<std::vector<Found>>();
    ed->detect_job->rx = std::move(rx);
    { auto gone = std::move(tx); }
    ed->poll_detect();
    EXPECT_FALSE(ed->detect_job);
    EXPECT_FALSE(ed->message);

    // Giving up the wait for a scale takes its request along.
    ed->floors[0].width_m.reset();
    ed->detect_clicked();
    ASSERT_TRUE(ed->message);
    ed->end_scale_wait();
    EXPECT_FALSE(ed->scale_hint);
    EXPECT_FALSE(ed->message);

    // A page read for another floor is no longer being read when its answer arrives.
    ed->wall_find->pending_pdf = std::pair<std::string, std::string>{"f2", "plan.pdf"};
    razad_basis::PdfPage one;
    one.number = 1;
    ed->pdf_pages_for_find(std::vector<razad_basis::PdfPage>{one});
    EXPECT_EQ(ed->message, "PDF wird gelesen …");
    vecwalls::VecPage page;
    page.width = 842, page.height = 595;
    ed->set_pdf_vectors("f2", wallfind::PdfRead{page, {}, {}});
    EXPECT_FALSE(ed->message);
}

namespace {

// The recognition run on small drawings at 100 pixels per metre (1000 × 600 pixels, a plan 10 m
// wide), each as a floor's plan image in the editor, with what each proposal is.
struct RunEdges : RunTest {
    struct Floor {
        std::optional<double> width_m = 10.0;
        std::optional<model::Crop> crop;
        std::optional<model::Crop> area;
        std::vector<model::Wall> existing;
    };
    // Four solid walls 600 pixels long across the plan, 5, 8, 15 and 25 pixels thick.
    static plan_drawing::Sheet four_walls() {
        plan_drawing::Sheet s(1000, 600);
        for (const auto& [y, th] : {std::pair{100L, 5L}, std::pair{200L, 8L}, std::pair{300L, 15L}, std::pair{400L, 25L}})
            s.rect(200, y, 800, y + th);
        return s;
    }
    // A wall 15 pixels thick and 2.7 m long between two stair flights: on either side ten treads
    // `tread` pixels wide, 27 apart and 1 m long, touching its face, with or without the handrails
    // running along the flights 20 cm from it; or strokes `pitch` apart instead of the treads.
    static plan_drawing::Sheet between_flights(long tread, bool handrails, long pitch = 27) {
        plan_drawing::Sheet s(1000, 600);
        s.rect(300, 300, 570, 315);
        for (long x = 300; x < 570; x += pitch) {
            s.rect(x, 200, x + tread, 300);
            s.rect(x, 315, x + tread, 415);
        }
        if (handrails)
            for (const double y : {280.0, 335.0}) s.line(300, y, 570, y, 2);
        return s;
    }
    // A flat of walls 24 pixels thick, 8 × 4 m, parted in the middle by a wall `th` pixels thick;
    // both rooms floored alike: lines across the wall `pitch` pixels apart (planks), or, for pitch
    // 0, a hatching at 45° with strokes 2 pixels wide 10 apart.
    static plan_drawing::Sheet between_floors(long th, long pitch) {
        plan_drawing::Sheet s(1000, 600);
        s.rect(100, 100, 900, 124);
        s.rect(100, 476, 900, 500);
        s.rect(100, 100, 124, 500);
        s.rect(876, 100, 900, 500);
        const long face = 500 - th / 2;
        for (const auto& [x0, x1] : {std::pair{124L, face}, std::pair{face + th, 876L}}) {
            if (pitch == 0) s.stripes(x0, 124, x1, 476, 1, -1, 10, 2);
            for (long y = 124 + pitch; pitch > 0 && y + 2 <= 476; y += pitch) s.rect(x0, y, x1, y + 2);
        }
        s.rect(face, 124, face + th, 476);
        return s;
    }
    // A flat of walls 30 pixels thick drawn as outlines with a pen of 2 pixels, 8 × 4 m, its floor
    // tiled `pitch` pixels apart in lines 3 pixels wide, the tiles' border drawn over the walls'
    // inner faces.
    static plan_drawing::Sheet outlined_tiles(long pitch) {
        plan_drawing::Sheet s(1000, 600);
        s.outline(100, 100, 900, 500, 2);
        s.outline(130, 130, 870, 470, 2);
        for (long y = 130; y < 470; y += pitch) s.rect(130, y, 870, y + 3);
        for (long x = 130; x < 870; x += pitch) s.rect(x, 130, x + 3, 470);
        s.rect(130, 467, 870, 470);
        s.rect(867, 130, 870, 470);
        return s;
    }
    // Walls hatched at 45° (strokes a pixel wide, 5 apart), each outlined alone with a pen of a
    // pixel, so that its faces run through the joints: at 50 px/m a wall 10 cm thick along the
    // sheet, and two 16 cm thick meeting it from above, one in a T joint in its middle and one in an
    // L joint at its end.
    static plan_drawing::Sheet hatched_joints() {
        plan_drawing::Sheet s(1000, 600);
        auto wall = [&](long x0, long y0, long x1, long y1) {
            s.stripes(x0, y0, x1, y1, 1, -1, 5, 1);
            s.outline(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, 1);
        };
        wall(100, 302, 900, 307);
        wall(500, 100, 508, 307);
        wall(892, 100, 900, 307);
        return s;
    }
    // Two walls 24 pixels thick outlined with a pen of `pen` pixels and hatched at 45° with strokes
    // `stroke` wide `pitch` apart, rising in the upper wall and falling in the lower.
    static plan_drawing::Sheet hatched_pair(double stroke, double pitch, double pen) {
        plan_drawing::Sheet s(1000, 600);
        for (const auto& [y, rising] : {std::pair{150L, true}, std::pair{400L, false}}) {
            s.stripes(200, y, 800, y + 24, 1, rising ? -1 : 1, pitch, stroke);
            s.outline(200, static_cast<double>(y), 800, static_cast<double>(y + 24), pen);
        }
        return s;
    }
    // A flat of walls 24 pixels thick, 8 × 4 m.
    static plan_drawing::Sheet walled_flat() {
        plan_drawing::Sheet s(1000, 600);
        s.rect(100, 100, 900, 124);
        s.rect(100, 476, 900, 500);
        s.rect(100, 100, 124, 500);
        s.rect(876, 100, 900, 500);
        return s;
    }
    // The flat of `walled_flat`, parted across by a partition 7 pixels thick outlined with a pen of
    // 2 pixels and hatched at 45° in strokes a pixel wide 7 apart.
    static plan_drawing::Sheet hatched_partition() {
        plan_drawing::Sheet s = walled_flat();
        s.stripes(124, 300, 876, 307, 1, -1, 7, 1);
        s.outline(124.5, 300.5, 875.5, 306.5, 2);
        return s;
    }
    // The flat of `walled_flat`, parted across by a partition 8 pixels thick between black lines a
    // pixel wide, each with a pale row (grey 237) outside it, as a scanner leaves a line's outer
    // edge, and hatched at 45° in strokes 2 pixels wide 3.5 apart.
    static plan_drawing::Sheet densely_hatched_partition() {
        plan_drawing::Sheet s = walled_flat();
        s.stripes(124, 300, 876, 308, 1, -1, 3.5, 2);
        s.rect(124, 300, 876, 301);
        s.rect(124, 307, 876, 308);
        s.rect(124, 299, 876, 300, 237);
        s.rect(124, 308, 876, 309, 237);
        return s;
    }
    // A sharp scan on white paper saved as a JPEG file of quality `quality`.
    static razad_test::scan::Look jpeg(int quality) {
        razad_test::scan::Look look;
        look.paper = 249, look.ink = 19, look.blur = 0.1, look.noise = 2.2, look.jpeg = quality, look.seed = 1;
        return look;
    }
    // A wall 12 pixels thick hatched at 45° (strokes a pixel wide, 5 apart), each piece outlined
    // alone with a pen of a pixel, broken by a door's gap 50 pixels wide.
    static plan_drawing::Sheet hatched_gap() {
        plan_drawing::Sheet s(1000, 600);
        for (const auto& [x0, x1] : {std::pair{100L, 450L}, std::pair{500L, 900L}}) {
            s.stripes(x0, 300, x1, 312, 1, -1, 5, 1);
            s.outline(x0 + 0.5, 300.5, x1 - 0.5, 311.5, 1);
        }
        return s;
    }
    // A scan a little gray, blurred by `blur` pixels, with a little noise.
    static razad_test::scan::Look blurred(double blur = 1.2) {
        razad_test::scan::Look look;
        look.paper = 215, look.ink = 30, look.blur = blur, look.noise = 2, look.seed = 1;
        return look;
    }
    // A flat of walls 30 pixels thick, 10.9 × 9 m at 100 pixels per metre, filled dark grey in a
    // black outline 2 pixels wide outside and 1 inside, its floor tiled 16 pixels apart in lines 3
    // pixels wide that run into the walls' inner outline.
    static plan_drawing::Sheet tiled_flat() {
        plan_drawing::Sheet s(1250, 1055);
        s.rect(79, 79, 1171, 109, 90);
        s.rect(79, 946, 1171, 976, 90);
        s.rect(79, 109, 109, 946, 90);
        s.rect(1141, 109, 1171, 946, 90);
        for (const auto& [x0, y0, x1, y1] : {std::array{79L, 79L, 1171L, 81L}, {79L, 974L, 1171L, 976L}, {79L, 79L, 81L, 976L},
                                             {1169L, 79L, 1171L, 976L}, {109L, 109L, 1142L, 110L}, {109L, 945L, 1142L, 946L},
                                             {109L, 109L, 110L, 946L}, {1141L, 109L, 1142L, 946L}})
            s.rect(x0, y0, x1, y1);
        for (long y = 112; y + 3 <= 945; y += 16) s.rect(108, y, 1143, y + 3);
        for (long x = 112; x + 3 <= 1141; x += 16) s.rect(x, 108, x + 3, 947);
        return s;
    }
    // A scanner's soft look: grey paper and ink, blur and noise.
    static razad_test::scan::Look soft(double blur, double noise) {
        razad_test::scan::Look look;
        look.paper = 209, look.ink = 47, look.blur = blur, look.noise = noise, look.seed = 1;
        return look;
    }
    // The flat's wall, 30 pixels thick along the top.
    static plan_drawing::Sheet flat() {
        plan_drawing::Sheet s(1000, 600);
        s.rect(50, 100, 950, 130);
        return s;
    }
    // The flat's wall and below it a graphic scale bar of 5 m: black and white metres `high` pixels
    // high in a frame drawn with a pen of `pen` pixels; with `halves` its first metre divided in a
    // black and a white half.
    static plan_drawing::Sheet scale_bar(long high, long metres = 5, bool halves = false, double pen = 2) {
        plan_drawing::Sheet s = flat();
        if (halves) s.rect(200, 400, 250, 400 + high);
        for (long x = halves ? 300 : 200; x < 200 + 100 * metres; x += 200) s.rect(x, 400, x + 100, 400 + high);
        s.outline(200, 400, static_cast<double>(200 + 100 * metres), static_cast<double>(400 + high), pen);
        return s;
    }
    // The flat's wall and below it a freestanding garden wall 25 pixels thick, outlined with a pen
    // of 2 pixels, holding `count` flush solid stretches 100 pixels long `gap` apart, its outline
    // running on `on` pixels beyond the first and the last.
    static plan_drawing::Sheet garden_wall(int count, long gap, long on) {
        plan_drawing::Sheet s = flat();
        const long x0 = 60 + on, x1 = x0 + count * 100 + (count - 1) * gap;
        s.outline(60, 351, static_cast<double>(x1 + on), 374, 2);
        for (long x = x0; x < x1; x += 100 + gap) s.rect(x, 350, x + 100, 375);
        return s;
    }
    // The flat's wall and `count` piers 120 × 25 pixels in a row `gap` pixels apart, their top at
    // `top`: outside the flat from x 60 on, or in a hall walled on all sides from x 150 on.
    static plan_drawing::Sheet piers(int count, long gap, long top, bool hall = false) {
        plan_drawing::Sheet s = flat();
        if (hall) {
            s.rect(50, 130, 80, 550);
            s.rect(920, 130, 950, 550);
            s.rect(50, 520, 950, 550);
        }
        for (long i = 0, x = hall ? 150 : 60; i < count; ++i, x += 120 + gap) s.rect(x, top, x + 120, top + 25);
        return s;
    }
    // A plan 13.4 m wide at 150 pixels per metre (75 in the detection image, which takes the darkest
    // of every 2 × 2 pixels) with a wall 20 cm thick and the sheet's frame drawn with a pen of 4
    // pixels, lying across the blocks of that reduction: three pixels of the detection image, two of
    // ink.
    static plan_drawing::Sheet framed_sheet() {
        plan_drawing::Sheet s(2010, 1200);
        s.rect(400, 400, 1600, 430);
        s.outline(41, 41, 1969, 1159, 4);
        return s;
    }
    // A stair's railing 1.6 m long between its two flights, a light-gray band 5 pixels wide, with a
    // pixel of paper between it and each flight's stringer (3 and 2 pixels wide); the first flight's
    // second stringer, dark gray, runs a pixel beyond its first. The treads, 25 pixels apart, meet
    // the stringers.
    static plan_drawing::Sheet railing() {
        plan_drawing::Sheet s(1000, 600);
        s.rect(300, 299, 460, 300, 51);
        s.rect(300, 301, 460, 304);
        s.rect(300, 305, 460, 310, 190);
        s.rect(300, 311, 460, 313);
        for (long x = 300; x <= 460; x += 25) {
            s.rect(x, 200, x + 2, 299);
            s.rect(x, 313, x + 2, 413);
        }
        return s;
    }
    // Starts a recognition of `sheet` as f1's plan with `f`'s scale, areas and walls; with a scan,
    // of the plan as that scanner gives it back.
    void start_on(const plan_drawing::Sheet& sheet, const Floor& f, const std::optional<razad_test::scan::Look>& scan = std::nullopt) {
        ed->floors[0].width_m = f.width_m;
        ed->floors[0].crop = f.crop;
        if (f.area) ed->detect_areas["f1"] = *f.area;
        else ed->detect_areas.erase("f1");
        ed->walls = f.existing;
        ed->set_plan("f1", {scan ? razad_test::scan::scanned(sheet.rgba(), *scan) : sheet.rgba()});
        start();
    }
    // The proposals, top to bottom: type (- for none), material and thickness in metres; then the
    // message.
    std::string outcome() const {
        std::vector<model::Wall> walls = ed->proposals;
        std::sort(walls.begin(), walls.end(), [](const model::Wall& l, const model::Wall& r) {
            return std::pair{l.y1 + l.y2, l.x1 + l.x2} < std::pair{r.y1 + r.y2, r.x1 + r.x2};
        });
        std::string s;
        for (const model::Wall& w : walls) {
            char thick[16] = "-";
            if (w.thickness_m) std::snprintf(thick, sizeof thick, "%.2f", *w.thickness_m);
            s += w.wall_type.value_or("-") + "/" + std::to_string(static_cast<int>(w.material)) + "/" + thick + "; ";
        }
        return s + "| " + ed->message.value_or("");
    }
    std::string recognise(const plan_drawing::Sheet& sheet, const Floor& f, const std::optional<razad_test::scan::Look>& scan = std::nullopt) {
        start_on(sheet, f, scan);
        finish();
        return outcome();
    }
    // Where the proposals run along the plan's width, in its pixels of a plan 1000 pixels wide:
    // "from-to; ", left to right.
    std::string spans() const {
        std::vector<std::pair<double, double>> out;
        for (const model::Wall& w : ed->proposals) out.emplace_back(std::min(w.x1, w.x2) * 1000, std::max(w.x1, w.x2) * 1000);
        std::sort(out.begin(), out.end());
        std::string s;
        for (const auto& [from, to] : out) s += std::to_string(std::lround(from)) + "-" + std::to_string(std::lround(to)) + "; ";
        return s;
    }
    // The proposals of the given types alone, without the message.
    std::string proposed(std::initializer_list<std::string_view> types) {
        std::erase_if(ed->proposals, [&](const model::Wall& w) {
            return std::find(types.begin(), types.end(), w.wall_type.value_or("")) == types.end();
        });
        const std::string all = outcome();
        return all.substr(0, all.find('|'));
    }
    // Shows f2, `width_m` wide, with the wall `w`.
    void show_f2(double width_m, const model::Wall& w) {
        ed->floors[1].width_m = width_m;
        ed->walls.push_back(w);
        ed->switch_floor("f2");
    }
};

}  // namespace

TEST_F(RunEdges, EdgeCasesOfTheRunKeepTheirOutcome) {
    // The run's edge cases, through the whole recognition and the editor's conversion, each with
    // the outcome the run promises: materials are the numbers of `WallMaterial` (0 drywall, 1
    // glass, 2 wood, 3 brick, 4 concrete).
    const std::string found = " Wände erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen.";
    struct Case {
        const char* name;
        std::string (*outcome)(RunEdges&);
        std::string expected;
    } cases[] = {
        {"at 100 px/m walls 5, 8, 15 and 25 pixels thick: none, light, masonry, concrete by their thickness "
         "(solid walls have no hatch type)",
         [](RunEdges& t) { return t.recognise(RunEdges::four_walls(), {}); },
         "-/3/0.05; leichtbau/0/0.08; sia-mauerwerk/3/0.15; sia-beton/4/0.25; | 4" + found},
        {"a hatch with a built-in type (45° rising: masonry) keeps it at any thickness; one without "
         "(45° falling) goes by the thickness",
         [](RunEdges& t) { return t.recognise(RunEdges::hatched_pair(1.5, 9, 2), {}); },
         "sia-mauerwerk/3/0.26; sia-beton/4/0.26; | 2" + found},
        // Blurred, a stroke a pixel wide fades to gray; its middle stays darker than the paper beside
        // it. The faint lines of a floor, so close that the paper between them is gray too, hold no
        // gray fill between them: beyond them it is as gray.
        {"walls hatched at 45° in strokes a pixel wide 7 apart and outlined as thin, in a blurred scan",
         [](RunEdges& t) { return t.recognise(RunEdges::hatched_pair(1, 7, 1), {}, RunEdges::blurred()); },
         "sia-mauerwerk/3/0.27; sia-beton/4/0.27; | 2" + found},
        // A JPEG file's ringing darkens the paper beside a stroke as much as a faint stroke's middle:
        // taken for ink, it widens a stroke of a thin partition to one side in the middle row, and
        // from the middle of that the stroke no longer seems to lean.
        {"a partition 7 pixels thick outlined with a pen of 2 pixels and hatched at 45°, in a sharp scan saved as a JPEG "
         "file of quality 40",
         [](RunEdges& t) { return t.recognise(RunEdges::hatched_partition(), {}, RunEdges::jpeg(40)); },
         "sia-beton/4/0.24; sia-beton/4/0.24; sia-beton/4/0.24; leichtbau/0/0.09; sia-beton/4/0.24; | 5" + found},
        // The pale rows outside a partition's lines are as much darker than the paper as a faint
        // stroke; taken for ink beside the lines, with the dense hatching inside them, the lines
        // seemed to lie in a crossed hatching.
        {"a densely hatched partition 8 pixels thick between lines a pixel wide with a pale outer edge, in a scan on "
         "gray paper",
         [](RunEdges& t) {
             razad_test::scan::Look look;
             look.paper = 199, look.ink = 32, look.noise = 0.9, look.seed = 1;
             return t.recognise(RunEdges::densely_hatched_partition(), {}, look);
         },
         "sia-beton/4/0.24; sia-beton/4/0.24; sia-beton/4/0.24; sia-holz/2/0.08; sia-beton/4/0.24; | 5" + found},
        {"a wall between floors lined every 6 pixels, in a scan blurred by 1.5 pixels",
         [](RunEdges& t) { return t.recognise(RunEdges::between_floors(12, 6), {}, RunEdges::blurred(1.5)); },
         "sia-beton/4/0.24; sia-beton/4/0.25; sia-beton/4/0.25; sia-mauerwerk/3/0.13; sia-beton/4/0.24; | 5" + found},
        // The gray between two lines is a wall's where the paper beyond them is lighter; a second
        // line running along beyond one is no floor's gray.
        {"a stair's light-gray railing between its flights' stringers, a second stringer a pixel beyond one of them",
         [](RunEdges& t) { return t.recognise(RunEdges::railing(), {}); },
         "sia-mauerwerk/3/0.14; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"in a scan (blur 1, noise 2) the blur leaves the second stringer lighter than ink: the railing is found "
         "with the first stringer, thin",
         [](RunEdges& t) { return t.recognise(RunEdges::railing(), {}, RunEdges::soft(1.0, 2)); },
         "leichtbau/0/0.06; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        // A JPEG file's ringing leaves a faint pixel beyond the end of each line, as dark against the
        // paper as a blurred stroke: it is no ink of the line, nor of the wall the lines outline.
        {"a hatched wall outlined with a pixel's pen, broken by a door's gap, in a JPEG file of quality 60 with a "
         "little noise: its pieces end where they are drawn",
         [](RunEdges& t) {
             razad_test::scan::Look look;
             look.paper = 230, look.ink = 30, look.noise = 3, look.jpeg = 60, look.seed = 1;
             t.recognise(RunEdges::hatched_gap(), {20.0, {}, {}, {}}, look);
             return t.spans();
         },
         "100-449; 500-899; "},
        // A scan's noise spreads a gray fill's greys farther than the gray step.
        {"a flat of light-gray walls 17 pixels thick outlined with a pen of a pixel, at 50 px/m, in a noisy scan",
         [](RunEdges& t) {
             plan_drawing::Sheet s(1000, 600);
             for (const auto& [x0, y0, x1, y1] : {std::array{100L, 100L, 900L, 117L}, std::array{100L, 483L, 900L, 500L},
                                                  std::array{100L, 117L, 117L, 483L}, std::array{883L, 117L, 900L, 483L}})
                 s.rect(x0, y0, x1, y1, 190);
             s.outline(100, 100, 900, 500, 1);
             s.outline(117, 117, 883, 483, 1);
             razad_test::scan::Look look;
             look.paper = 233, look.ink = 61, look.noise = 12, look.jpeg = 85, look.seed = 1;
             return t.recognise(s, {20.0, {}, {}, {}}, look);
         },
         "sia-beton/4/0.38; sia-beton/4/0.38; sia-beton/4/0.38; sia-beton/4/0.38; | 4" + found},
        {"a door becomes a wooden door, a window a glass window, each with the thickness of its wall",
         [](RunEdges& t) {
             t.recognise(plan_drawing::drawn_plan(), {28.0, {}, {}, {}});
             return t.proposed({"sia-tuer-holz", "fenster"});
         },
         "fenster/1/0.30; sia-tuer-holz/2/0.12; "},
        {"without a plan width no thickness in metres, and walls without hatch no type",
         [](RunEdges& t) { return t.recognise(RunEdges::four_walls(), {std::nullopt, {}, {}, {}}); },
         "-/3/-; -/3/-; -/4/-; -/4/-; | 4" + found},
        {"a crop and a detection area: only what lies inside both is proposed",
         [](RunEdges& t) {
             plan_drawing::Sheet s(1000, 600);
             for (const long x : {50L, 450L, 850L}) s.rect(x, 100, x + 12, 500);
             return t.recognise(s, {10.0, model::Crop{0, 0, 0.6, 1}, model::Crop{0.4, 0, 1, 1}, {}});
         },
         "sia-mauerwerk/3/0.12; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"a proposal on a wall of the floor, either way round, is not proposed again, and the message "
         "counts what is proposed",
         [](RunEdges& t) {
             return t.recognise(RunEdges::four_walls(), {10.0, {}, {}, {razad_test::wall_on("f1", 0.8, 0.5125, 0.2, 0.5125)}});
         },
         "-/3/0.05; leichtbau/0/0.08; sia-beton/4/0.25; | 3" + found},
        {"a wall 28 cm thick filled dark grey in a black outline of 2 pixels, scanned soft (blur 1.5, noise 5): "
         "its edges, ragged where they cross the threshold, are its own",
         [](RunEdges& t) {
             plan_drawing::Sheet s(1000, 600);
             s.rect(50, 100, 950, 128, 90);
             s.outline(50, 100, 950, 128, 2);
             return t.recognise(s, {}, RunEdges::soft(1.5, 5));
         },
         "sia-beton/4/0.31; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"a partition stub 12 cm thick and 0.6 m long whose end stops 10 cm short of the face of a wall 30 cm "
         "thick is proposed with the wall",
         [](RunEdges& t) {
             plan_drawing::Sheet s = RunEdges::flat();
             s.rect(400, 140, 412, 200);
             return t.recognise(s, {});
         },
         "sia-beton/4/0.30; sia-mauerwerk/3/0.12; | 2" + found},
        // A row of equal dark blocks in line is a scale bar only in its thin frame.
        {"three equal piers 1.2 × 0.25 m at gaps of 1.1 m, 0.5 m outside the flat's wall (a carport), are walls",
         [](RunEdges& t) { return t.recognise(RunEdges::piers(3, 110, 180), {}); },
         "sia-beton/4/0.30; sia-beton/4/0.25; sia-beton/4/0.25; sia-beton/4/0.25; | 4" + found},
        {"four such piers are walls",
         [](RunEdges& t) { return t.recognise(RunEdges::piers(4, 110, 180), {}); },
         "sia-beton/4/0.30; sia-beton/4/0.25; sia-beton/4/0.25; sia-beton/4/0.25; sia-beton/4/0.25; | 5" + found},
        {"three piers at gaps of 1.5 m in a hall, 0.7 m and more from every wall, are walls",
         [](RunEdges& t) { return t.recognise(RunEdges::piers(3, 150, 300, true), {}); },
         "sia-beton/4/0.30; sia-beton/4/0.25; sia-beton/4/0.25; sia-beton/4/0.25; sia-beton/4/0.30; sia-beton/4/0.30; "
         "sia-beton/4/0.30; | 7" + found},
        {"a graphic scale bar of 5 m below the flat's wall, black and white metres 20 cm high in a thin frame, is "
         "no wall",
         [](RunEdges& t) { return t.recognise(RunEdges::scale_bar(20), {}); },
         "sia-beton/4/0.30; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"nor is one whose metres are 6 cm high",
         [](RunEdges& t) { return t.recognise(RunEdges::scale_bar(6), {}); },
         "sia-beton/4/0.30; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"nor one of 6 m ending with a white metre, its frame running on by it",
         [](RunEdges& t) { return t.recognise(RunEdges::scale_bar(20, 6), {}); },
         "sia-beton/4/0.30; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"nor one whose first metre is divided in a black and a white half",
         [](RunEdges& t) { return t.recognise(RunEdges::scale_bar(20, 5, true), {}); },
         "sia-beton/4/0.30; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"nor the same turned, its halves at the top",
         [](RunEdges& t) { return t.recognise(RunEdges::scale_bar(20, 5, true).transposed(), {6.0, {}, {}, {}}); },
         "sia-beton/4/0.30; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"nor one in a frame of a pixel's pen, scanned soft (blur 1.5, noise 3): its frame is fainter than the "
         "threshold",
         [](RunEdges& t) { return t.recognise(RunEdges::scale_bar(20, 5, false, 1), {}, RunEdges::soft(1.5, 3)); },
         "sia-beton/4/0.31; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"the sheet's frame, drawn with a pen thinner than the opening removes but three pixels of the detection "
         "image where its reduction takes in the frame's edges, is no wall",
         [](RunEdges& t) { return t.recognise(RunEdges::framed_sheet(), {13.4, {}, {}, {}}); },
         "sia-beton/4/0.20; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"nor is it on a scan (blur 1.5, noise 3)",
         [](RunEdges& t) { return t.recognise(RunEdges::framed_sheet(), {13.4, {}, {}, {}}, RunEdges::soft(1.5, 3)); },
         "sia-beton/4/0.21; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"the lines of a tile grid on a scan whose light falls off across the sheet (paper 207, ink 5, light ±15, "
         "blur 1.4, JPEG 86), blurred as heavy as the opening leaves them, with lines as heavy along them on both "
         "sides: one more line of the grid each, no wall",
         [](RunEdges& t) {
             razad_test::scan::Look look;
             look.paper = 207, look.ink = 5, look.light = 15, look.light_angle = 1.01, look.blur = 1.4, look.jpeg = 86;
             return t.recognise(RunEdges::tiled_flat(), {12.5, {}, {}, {}}, look);
         },
         "sia-beton/4/0.37; sia-beton/4/0.37; sia-beton/4/0.36; sia-beton/4/0.32; | 4" + found},
        {"nothing left to propose",
         [](RunEdges& t) {
             std::vector<model::Wall> all;
             for (const double y : {102.5, 204.0, 307.5, 412.5}) all.push_back(razad_test::wall_on("f1", 0.2, y / 600, 0.8, y / 600));
             return t.recognise(RunEdges::four_walls(), {10.0, {}, {}, all});
         },
         "| Keine Wände erkannt."},
        {"a second recognition started before the first ends: only its result is proposed",
         [](RunEdges& t) {
             t.start_on(RunEdges::four_walls(), {});
             std::future<void> first = std::move(t.done);
             t.start_on(RunEdges::four_walls(), {10.0, {}, model::Crop{0, 0, 1, 0.4}, {}});
             first.wait_for(std::chrono::seconds(60));
             t.finish();
             return t.outcome();
         },
         "-/3/0.05; leichtbau/0/0.08; | 2" + found},
        // A wall with a stair on either side is no band in a hatching: the treads lie a step apart,
        // farther than a hatching's strokes, and the opening removes them, whatever their pen.
        {"a wall between two stair flights, treads 3 pixels wide without handrails",
         [](RunEdges& t) { return t.recognise(RunEdges::between_flights(3, false), {}); },
         "sia-mauerwerk/3/0.15; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"a wall between two stair flights, treads 2 pixels wide without handrails",
         [](RunEdges& t) { return t.recognise(RunEdges::between_flights(2, false), {}); },
         "sia-mauerwerk/3/0.15; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"a wall between two stair flights, treads 3 pixels wide with handrails",
         [](RunEdges& t) { return t.recognise(RunEdges::between_flights(3, true), {}); },
         "sia-mauerwerk/3/0.15; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen."},
        {"the same band with strokes 3 pixels wide and 13 apart on both sides: a band in a hatching",
         [](RunEdges& t) { return t.recognise(RunEdges::between_flights(3, false, 13), {}); },
         "| Keine Wände erkannt."},
        // Between a thin wall's lines a 45° stroke moves a pixel or two; where the other walls meet
        // it, their hatching lies beyond its line, as a tile grid's strokes run on through a line.
        {"a wall 10 cm thick hatched at 45°, met by hatched walls in a T and an L joint, each outlined alone",
         [](RunEdges& t) { return t.recognise(RunEdges::hatched_joints(), {20.0, {}, {}, {}}); },
         "sia-mauerwerk/3/0.16; sia-mauerwerk/3/0.16; leichtbau/0/0.10; | 3" + found},
        // The run's floor, not the one shown when the result arrives: a result converted with
        // another floor's plan width got that floor's thicknesses and types, and was compared
        // with that floor's walls.
        {"a result after a switch to another floor: converted with its own floor's width and walls",
         [](RunEdges& t) {
             t.start_on(RunEdges::four_walls(), {});
             t.show_f2(40, razad_test::wall_on("f2", 0.2, 0.5125, 0.8, 0.5125));
             t.finish();
             return t.proposed({"", "leichtbau", "sia-mauerwerk", "sia-beton"});
         },
         "-/3/0.05; leichtbau/0/0.08; sia-mauerwerk/3/0.15; sia-beton/4/0.25; "},
    };
    for (Case& c : cases) EXPECT_EQ(c.outcome(*this), c.expected) << c.name;
    // A freestanding garden wall 25 cm thick, outlined, holding three or four flush solid stretches
    // of 1 m at gaps of 1.5 or 2 m, or at gaps of 1 m in an outline running on 0.5 m beyond them, and
    // the same transposed: each stretch is a wall. (Ending with its stretches at gaps as long as
    // they are, it shows what a scale bar without figures shows, and is taken for one.)
    ed->switch_floor("f1");
    const std::tuple<int, long, long> garden_walls[] = {{3, 150, 0}, {4, 150, 0}, {3, 200, 0}, {3, 100, 50}, {4, 100, 50}};
    for (const auto& [count, gap, on] : garden_walls) {
        for (const bool transposed : {false, true}) {
            plan_drawing::Sheet s = RunEdges::garden_wall(count, gap, on);
            if (transposed) s = s.transposed();
            recognise(s, {transposed ? 6.0 : 10.0, {}, {}, {}});
            // The flat's wall and the stretches, in any order.
            const std::string name = std::to_string(count) + " stretches " + std::to_string(gap) +
                                     " pixels apart, the outline running on by " + std::to_string(on) +
                                     (transposed ? ", transposed" : "");
            std::string walls = proposed({"sia-beton"}), stretches;
            const std::string flat_wall = "sia-beton/4/0.30; ";
            const std::size_t at = walls.find(flat_wall);
            EXPECT_NE(at, std::string::npos) << name;
            if (at != std::string::npos) walls.erase(at, flat_wall.size());
            for (int k = 0; k < count; ++k) stretches += "sia-beton/4/0.25; ";
            EXPECT_EQ(walls, stretches) << name;
        }
    }
    // The partition stub 0.6 m long ending 10 cm short of the wall is proposed as without a room
    // name beside it, "BAD" 30 pixels high in strokes of 3 pixels, 0.2 to 0.4 m off on either side,
    // and the other way round.
    for (const long apart : {20L, 30L, 40L}) {
        for (const bool left : {false, true}) {
            for (const bool transposed : {false, true}) {
                plan_drawing::Sheet named = RunEdges::flat(), bare = RunEdges::flat();
                for (plan_drawing::Sheet* s : {&named, &bare}) s->rect(400, 140, 412, 200);
                named.letters(left ? 400 - apart - 66 : 412 + apart, 155, "BAD", 30, 3);
                if (transposed) named = named.transposed(), bare = bare.transposed();
                const Floor f{transposed ? 6.0 : 10.0, {}, {}, {}};
                EXPECT_EQ(recognise(named, f), recognise(bare, f))
                    << "the stub with a room name " << apart << " pixels to its " << (left ? "left" : "right")
                    << (transposed ? ", transposed" : "");
            }
        }
    }
    // A wall between two floors is proposed as without them (its type and material; strokes
    // touching its faces may add a centimetre to each), whether they are lined across it or hatched,
    // and the other way round: the opening removes their thin strokes, and a wall joined to the walls
    // of its rooms is no band lying in a hatching.
    auto recognise = [this](const plan_drawing::Sheet& sheet, const Floor& f) {
        return std::regex_replace(RunEdges::recognise(sheet, f), std::regex("/[0-9.]+; "), "; ");
    };
    for (const long th : {12L, 30L}) {
        for (const long pitch : {8L, 12L, 16L, 0L}) {
            for (const bool transposed : {false, true}) {
                plan_drawing::Sheet floors = RunEdges::between_floors(th, pitch), bare = RunEdges::between_floors(th, 1000);
                if (transposed) floors = floors.transposed(), bare = bare.transposed();
                const Floor f{transposed ? 6.0 : 10.0, {}, {}, {}};
                EXPECT_EQ(recognise(floors, f), recognise(bare, f)) << "a wall " << th << " pixels thick between floors "
                                                                    << (pitch ? "lined every " + std::to_string(pitch) + " pixels" : "hatched at 45°")
                                                                    << (transposed ? ", transposed" : "");
            }
        }
    }
    // An outlined flat's tiled floor whose border is drawn over the walls' inner faces, 21 pixels
    // apart: the heavy face line is proposed as a thin wall. More lines than a flight of stairs has
    // steps are a floor, no stair, and the face line at their edge no lone tread.
    for (const bool transposed : {false, true}) {
        const plan_drawing::Sheet tiled = transposed ? RunEdges::outlined_tiles(21).transposed() : RunEdges::outlined_tiles(21);
        EXPECT_EQ(recognise(tiled, {transposed ? 6.0 : 10.0, {}, {}, {}}),
                  "leichtbau/0; | 1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen.")
            << "an outlined flat tiled every 21 pixels" << (transposed ? ", transposed" : "");
    }
    // New proposals are not compared with each other: one wall drawn is one find before the
    // conversion, and two finds alike are two proposals.
    const auto types = razad_shared::walltype::builtin_wall_types();
    EXPECT_EQ(walldetect::proposals_of({horizontal(100, 10, 300, 10), horizontal(100, 10, 300, 10)}, job_of(), {10.0, types, {}}).size(), 2u);
}
