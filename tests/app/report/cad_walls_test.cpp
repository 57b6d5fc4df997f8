// Walls recognised in CAD PDF pages that the tests draw: the page is read as the worker reads it
// and the recognised walls are compared with the drawing's walls, doors and windows in plan
// fractions, for a plain, a rotated and a form-nested page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/report/pdf_vector.h"
#include "editor_reads.h"
#include "pdf_fixture.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/walls/find_run.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/wallfind.h"
#include "support/cad_plan.h"

namespace vw = razad_planer::vecwalls;

namespace {

// One expected wall in plan fractions of an 842 × 595 page.
struct Expected {
    double x1, y1, x2, y2;
    std::uint8_t source;
    const char* type;  // null: none
    double thickness;
};

constexpr double W = 842, H = 595;

// The walls of `razad_test::sample_house`, in plan fractions.
std::vector<Expected> house_walls() {
    auto f = [](double x1, double y1, double x2, double y2, std::uint8_t source, const char* type, double t) {
        return Expected{x1 / W, y1 / H, x2 / W, y2 / H, source, type, t};
    };
    return {
        f(100, 100, 500, 100, 0, nullptr, 8.5),            // north, one thick stroke
        f(100, 100, 100, 360, 1, nullptr, 8.5),            // west, outline pair with a dark fill
        f(500, 100, 500, 360, 1, nullptr, 8.5),            // east
        f(100, 360, 180, 360, 1, nullptr, 8.5),            // south, three pieces
        f(214, 360, 330, 360, 1, nullptr, 8.5),            //
        f(364, 360, 500, 360, 1, nullptr, 8.5),            //
        f(280, 104.25, 280, 240, 1, "sia-mauerwerk", 5.67),  // hatched brick, two pieces
        f(280, 268.3, 280, 355.75, 1, "sia-mauerwerk", 5.67),
        f(104.25, 230, 276, 230, 1, nullptr, 2.83),        // drywall, an empty outline pair
        f(284, 200, 420, 200, 2, "sia-beton", 7),          // concrete, a green filled shape
        f(180, 360, 214, 360, 1, "fenster", 8.5),          // windows in the south wall
        f(330, 360, 364, 360, 1, "fenster", 8.5),
        f(280, 240, 280, 268.3, 1, "sia-tuer-holz", 5.67),  // the door in the brick wall
    };
}

bool same_wall(const vw::Candidate& c, const Expected& e, double pw, double ph) {
    constexpr double kTol = 0.4;  // page units
    auto near = [&](vw::Point p, double x, double y) {
        return std::abs(p.x - x * pw) <= kTol && std::abs(p.y - y * ph) <= kTol;
    };
    return (near(c.a, e.x1, e.y1) && near(c.b, e.x2, e.y2)) || (near(c.a, e.x2, e.y2) && near(c.b, e.x1, e.y1));
}

std::string describe(const vw::Candidate& c) {
    char text[200];
    std::snprintf(text, sizeof text, "(%.2f, %.2f)-(%.2f, %.2f) source %d thickness %.2f type %s", c.a.x, c.a.y, c.b.x,
                  c.b.y, c.feature.source, c.feature.thickness, c.wall_type ? c.wall_type->c_str() : "-");
    return text;
}

// Every expected wall is found once with its kind, type and thickness, and nothing else is.
void expect_walls(const std::vector<vw::Candidate>& found, const std::vector<Expected>& expected, double pw,
                  double ph) {
    std::vector<bool> used(found.size(), false);
    for (const Expected& e : expected) {
        auto it = std::find_if(found.begin(), found.end(), [&](const vw::Candidate& c) {
            return !used[static_cast<std::size_t>(&c - found.data())] && same_wall(c, e, pw, ph);
        });
        if (it == found.end()) {
            ADD_FAILURE() << "missing wall (" << e.x1 * pw << ", " << e.y1 * ph << ")-(" << e.x2 * pw << ", "
                          << e.y2 * ph << ")";
            continue;
        }
        used[static_cast<std::size_t>(it - found.begin())] = true;
        EXPECT_EQ(it->feature.source, e.source) << describe(*it);
        EXPECT_EQ(it->wall_type, e.type ? std::optional<std::string>(e.type) : std::nullopt) << describe(*it);
        EXPECT_NEAR(it->feature.thickness, e.thickness, 0.05) << describe(*it);
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!used[i]) ADD_FAILURE() << "unexpected wall " << describe(found[i]);
}

class CadWalls : public PdfTest {
protected:
    vw::VecPage read(const razad_test::PdfPageSpec& page) {
        razad_test::PdfSpec spec;
        spec.pages.push_back(page);
        auto read = veriroz_razad::pdf_vector::read(pdf("plan.pdf", spec), 1);
        EXPECT_TRUE(read) << read.error();
        return read ? *read : vw::VecPage{};
    }
};

}  // namespace

TEST_F(CadWalls, TheHouseIsRecognisedOnPlainRotatedAndNestedPages) {
    struct Case {
        const char* name;
        razad_test::CadPlacement placement;
    } cases[] = {
        {"plain page", {0, 0}},
        {"page turned by its rotation entry", {90, 0}},
        {"drawing inside two nested forms", {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vw::VecPage page = read(razad_test::cad_page(razad_test::sample_house(), c.placement));
        EXPECT_NEAR(page.width, W, 1e-3);
        EXPECT_NEAR(page.height, H, 1e-3);
        auto recognised = vw::recognise(page);
        ASSERT_TRUE(recognised) << recognised.error();
        expect_walls(recognised->walls, house_walls(), page.width, page.height);
        // The job's single pass gives what the two pure steps give.
        EXPECT_EQ(recognised->candidates, vw::candidates(page));
        EXPECT_EQ(recognised->walls, vw::detect(page));
        // The title block's "M 1:100" on an A4 landscape page.
        const auto scale = vw::scale_suggestion(page);
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->n, 100u);
        EXPECT_NEAR(scale->width_m, 29.70, 0.005);
    }
}

TEST_F(CadWalls, HatchSolidFillAndColourGiveTheCandidatesTheirLook) {
    const vw::VecPage page = read(razad_test::cad_page(razad_test::sample_house()));
    const auto all = vw::candidates(page);
    auto at = [&](double x1, double y1, double x2, double y2) -> const vw::Candidate* {
        for (const vw::Candidate& c : all)
            if (same_wall(c, {x1 / W, y1 / H, x2 / W, y2 / H, 0, nullptr, 0}, W, H)) return &c;
        return nullptr;
    };
    using razad_shared::walltype::Hatch;
    const vw::Candidate* west = at(100, 100, 100, 360);
    ASSERT_TRUE(west);
    EXPECT_TRUE(west->feature.solid);
    EXPECT_EQ(west->feature.hatch, Hatch::Solid);
    const vw::Candidate* brick = at(280, 104.25, 280, 240);
    ASSERT_TRUE(brick);
    EXPECT_FALSE(brick->feature.solid);
    EXPECT_EQ(brick->feature.hatch, Hatch::DiagonalRight);
    EXPECT_EQ(brick->feature.rgb, (vw::Rgb{0, 0, 0}));
    EXPECT_EQ(brick->material, razad_shared::model::WallMaterial::Brick);
    const vw::Candidate* concrete = at(284, 200, 420, 200);
    ASSERT_TRUE(concrete);
    EXPECT_EQ(concrete->material, razad_shared::model::WallMaterial::Concrete);
    EXPECT_EQ(concrete->feature.rgb, (vw::Rgb{0, 150, 70}));
    // Furniture lines stay thin-stroke candidates; the stroked lettering is no candidate at all.
    EXPECT_TRUE(at(130, 260, 200, 260));
    EXPECT_EQ(at(130, 260, 200, 260)->feature.source, 3);
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const vw::Candidate& c) { return c.a.y < 60; }));
}

TEST_F(CadWalls, ADensePageGivesEveryRoomItsWallsAndDoor) {
    const int rooms = 30;
    const razad_test::CadPlan plan = razad_test::dense_plan(rooms);
    const vw::VecPage page = read(razad_test::cad_page(plan));
    auto recognised = vw::recognise(page);
    ASSERT_TRUE(recognised) << recognised.error();
    const auto& walls = recognised->walls;
    const auto doors = std::count_if(walls.begin(), walls.end(),
                                     [](const vw::Candidate& c) { return c.wall_type == "sia-tuer-holz"; });
    EXPECT_EQ(doors, rooms);
    // Every drawn wall lies on a recognised one, and the recognised walls are as long as the drawn
    // ones together (pieces that meet end to end in one line are one wall).
    double drawn = 0, found = 0;
    for (const razad_test::CadWall& w : plan.walls) {
        drawn += std::hypot(w.x2 - w.x1, w.y2 - w.y1);
        const vw::Point m{(w.x1 + w.x2) / 2, (w.y1 + w.y2) / 2};
        EXPECT_TRUE(std::any_of(walls.begin(), walls.end(), [&](const vw::Candidate& c) {
            return c.wall_type != "sia-tuer-holz" && vw::candidate_at({c}, m) != nullptr;
        })) << "drawn wall at " << m.x << ", " << m.y;
    }
    for (const vw::Candidate& c : walls)
        if (c.wall_type != "sia-tuer-holz") found += std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
    EXPECT_NEAR(found, drawn, 1e-6 * drawn);
    EXPECT_EQ(vw::scale_suggestion(page)->n, 50u);
}

// The import of a CAD PDF with "Wände gleich erkennen": the house page's walls are entered on its
// floor at the page's drawing scale, the scanned page's floor says that it has no lines.
TEST_F(CadWalls, AnImportWithWallFindingEntersTheWallsOnTheirFloors) {
    using razad_planer::EditorAction;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    spec.pages.push_back(razad_test::cad_page(razad_test::sample_house()));
    spec.pages.push_back(razad_test::pdf_page("q 500 0 0 700 40 60 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x80\x80\x10 EI Q "
                                              "BT /F1 12 Tf 50 50 Td (Scan) Tj ET",
                                              842, 595));
    const std::string path = pdf("Haus.pdf", spec);

    razad_planer::FloorPlanEditor ed;
    ed.load_project(razad_test::one_floor_project());
    auto render = ed.open_plan_path(path);
    ASSERT_TRUE(render);
    hand_pages(ed, veriroz_razad::pdf::render(path));
    ASSERT_TRUE(ed.import_pages);
    ed.wall_find->detect_walls_now = true;
    ed.confirm_import();
    ASSERT_EQ(ed.floors.size(), 2u);
    const std::string second = ed.floors[1].id;
    EXPECT_TRUE(std::holds_alternative<EditorAction::ReplacePlan>(ed.take_request()->v));

    // The application hands the queued reads to the worker, one a frame, and gives back the answers.
    EXPECT_EQ(hand_reads(ed), (std::vector<std::string>{
                            "EG: 13 Wände aus dem PDF eingetragen, Massstab 1:100 erkannt (Strg+Z macht es rückgängig).",
                            "Etage 2: keine Linien im PDF (eingescannt?) – Wände dort mit „Wände erkennen“ prüfen."}));
    ASSERT_EQ(ed.walls.size(), 13u);
    const double metres_per_unit = 100 * 0.0254 / 72;
    for (const razad_shared::model::Wall& w : ed.walls) {
        EXPECT_EQ(w.floor_id, std::optional<std::string>("f-eg"));
        ASSERT_TRUE(w.thickness_m);
    }
    // The north wall: 8.5 units at 1:100 are 30 cm of concrete by its thickness.
    auto north = std::find_if(ed.walls.begin(), ed.walls.end(), [](const razad_shared::model::Wall& w) {
        return std::abs(w.y1 - 100 / H) < 1e-3 && std::abs(w.y2 - 100 / H) < 1e-3;
    });
    ASSERT_NE(north, ed.walls.end());
    EXPECT_NEAR(*north->thickness_m, 8.5 * metres_per_unit, 1e-3);
    EXPECT_EQ(north->wall_type, std::optional<std::string>("sia-beton"));
    EXPECT_NEAR(std::min(north->x1, north->x2), 100 / W, 1e-3);
    EXPECT_NEAR(std::max(north->x1, north->x2), 500 / W, 1e-3);
    // The drawing scale is offered for the floor, which has no width yet.
    ASSERT_TRUE(ed.wall_find->scale_offer);
    EXPECT_EQ(ed.wall_find->scale_offer->floor, "f-eg");
    EXPECT_NEAR(ed.wall_find->scale_offer->width_m, 29.70, 0.005);
    EXPECT_TRUE(ed.wall_find->pdf_walls.count("f-eg"));
    EXPECT_FALSE(ed.wall_find->pdf_walls.count(second));
    ed.undo();
    EXPECT_TRUE(ed.walls.empty()) << "one undo step takes the entered walls back";
}

namespace {

// Free-standing walls 600 units long, 80 apart: empty outline pairs 5.67 units thick (one in two
// pieces with a door between), the same thickness hatched and with a dark fill, and an empty pair
// twice as thick.
razad_test::CadPlan lookalike_plan() {
    using S = razad_test::CadWall::Style;
    razad_test::CadPlan p;
    p.walls = {
        {100, 100, 700, 100, 5.67, S::Outline},  //
        {100, 180, 350, 180, 5.67, S::Outline},  // the door from 350 to 384
        {384, 180, 700, 180, 5.67, S::Outline},  //
        {100, 260, 700, 260, 11.34, S::Outline},  // twice as thick
        {100, 340, 700, 340, 5.67, S::Hatched},  // hatched
        {100, 420, 700, 420, 5.67, S::Solid},    // dark fill
        {100, 500, 700, 500, 5.67, S::Outline},  //
    };
    p.openings = {{350, 180, 384, 180, 5.67, razad_test::CadOpening::Kind::Door}};
    p.title_scale = "M 1:100";
    return p;
}

}  // namespace

// "Aus PDF lesen …" with the plan's one-page PDF reads it at once; a click on an empty outline
// wall then proposes the walls that look the same in the line work and in the picture, with the
// door between two of them, and none of another thickness, hatch or fill.
TEST_F(CadWalls, AnExampleClickOnTheLineWorkProposesTheWallsThatLookLikeIt) {
    using razad_planer::EditorAction;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    spec.pages.push_back(razad_test::cad_page(lookalike_plan()));
    const std::string path = pdf("Plan.pdf", spec);
    razad_planer::FloorPlanEditor ed;
    ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));

    razad_planer::wallfind::pdf_chosen(ed, path);
    EXPECT_EQ(ed.message, std::optional<std::string>("PDF wird aufbereitet …"));
    ASSERT_NO_FATAL_FAILURE(render_asked(ed));
    EXPECT_EQ(ed.message, std::optional<std::string>("PDF wird gelesen …"));
    EXPECT_TRUE(ed.wall_find->pdf_reading);
    EXPECT_FALSE(ed.import_pages) << "the pages were the finder's";
    ASSERT_EQ(hand_reads(ed).size(), 1u);
    EXPECT_FALSE(ed.wall_find->pdf_reading);
    ASSERT_TRUE(ed.wall_find->pdf_vectors.contains("f-eg"));

    ed.proposals.clear();
    ed.tool = razad_planer::Tool::Wall;
    ed.wall_find->picking = true;
    ed.example_click(400 / W, 101 / H);
    ASSERT_EQ(ed.wall_find->example_sigs.size(), 1u);
    ASSERT_TRUE(ed.wall_find->example_sigs[0]);
    EXPECT_TRUE(ed.wall_find->example_sigs[0]->paired) << "the outline shows as two lines in the picture";
    std::vector<std::string> found;
    for (const razad_shared::model::Wall& w : ed.proposals) {
        char text[96];
        std::snprintf(text, sizeof text, "%.0f-%.0f at %.0f %s", std::min(w.x1, w.x2) * W, std::max(w.x1, w.x2) * W,
                      w.y1 * H, w.wall_type.value_or("-").c_str());
        found.push_back(text);
        EXPECT_EQ(w.y1, w.y2);
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"100-350 at 180 sia-mauerwerk", "100-700 at 100 sia-mauerwerk",
                                               "100-700 at 500 sia-mauerwerk", "350-384 at 180 sia-tuer-holz",
                                               "384-700 at 180 sia-mauerwerk"}));
    const std::string message = ed.message.value_or("");
    EXPECT_TRUE(message.starts_with("Beispiel 1: Strich ")) << message;
    EXPECT_NE(message.find(" pt, Wanddicke 5.7 pt (≈ 20 cm), ohne Schraffur, im Bild Paar "), std::string::npos)
        << message;
    EXPECT_TRUE(message.ends_with(" → 5 ähnliche Wände.")) << message;
}

// A flat whose walls are hatched stroke by stroke, each hatch stroke a path of its own: "Aus PDF
// lesen …" proposes its walls, and a click on an outer wall proposes the outer walls.
TEST_F(CadWalls, WallsHatchedStrokeByStrokeAreReadAndFoundByExample) {
    using S = razad_test::CadWall::Style;
    using razad_planer::EditorAction;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::CadPlan plan;
    plan.walls = {
        {200, 150, 600, 150, 8.5, S::HatchStrokes}, {600, 150, 600, 400, 8.5, S::HatchStrokes},
        {600, 400, 200, 400, 8.5, S::HatchStrokes}, {200, 400, 200, 150, 8.5, S::HatchStrokes},
        {400, 154.25, 400, 300, 5.67, S::HatchStrokes}, {400, 334, 400, 395.75, 5.67, S::HatchStrokes},
    };
    plan.openings = {{400, 300, 400, 334, 5.67, razad_test::CadOpening::Kind::Door}};
    plan.title_scale = "M 1:100";
    razad_test::PdfSpec spec;
    spec.pages.push_back(razad_test::cad_page(plan));
    const std::string path = pdf("Plan.pdf", spec);
    razad_planer::FloorPlanEditor ed;
    ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));

    razad_planer::wallfind::pdf_chosen(ed, path);
    ASSERT_NO_FATAL_FAILURE(render_asked(ed));
    const std::vector<std::string> messages = hand_reads(ed);
    ASSERT_EQ(messages.size(), 1u);
    const std::size_t strokes = ed.wall_find->pdf_vectors.at("f-eg").first.segs.size();
    EXPECT_EQ(messages[0], "PDF gelesen: " + std::to_string(strokes) + " Linien, 7 Wände vorgeschlagen (gestrichelt).");
    std::size_t doors = 0;
    for (const razad_shared::model::Wall& w : ed.proposals) doors += w.wall_type == "sia-tuer-holz";
    EXPECT_EQ(doors, 1u);

    ed.proposals.clear();
    ed.tool = razad_planer::Tool::Wall;
    ed.wall_find->picking = true;
    ed.example_click(400 / W, 150 / H);
    const std::string message = ed.message.value_or("");
    EXPECT_TRUE(message.starts_with("Beispiel 1: Strich ")) << message;
    EXPECT_NE(message.find("Wanddicke 8.5 pt (≈ 30 cm), Schraffur schräg nach rechts"), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(" → 4 ähnliche Wände.")) << message;
}

// The pages of "Aus PDF lesen …": several offer the choice with the plan's page preselected, a file
// that cannot be rendered ends the reading with the worker's message.
TEST_F(CadWalls, SeveralPagesOfTheChosenPdfAreOfferedAndAFailureIsShown) {
    using razad_planer::EditorAction;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    for (int i = 0; i < 3; ++i) spec.pages.push_back(razad_test::cad_page(lookalike_plan()));
    const std::string path = pdf("Haus.pdf", spec);
    razad_planer::FloorPlanEditor ed;
    ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));
    ed.floors[0].plan_name = "Haus.pdf, Seite 2";

    struct Case {
        const char* name;
        std::string path;
        std::optional<std::size_t> offered;
    } cases[] = {
        {"three pages", path, 2},
        {"no such file", (dir.path() / "weg.pdf").string(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed.wall_find->page_pick.reset();
        razad_planer::wallfind::pdf_chosen(ed, c.path);
        auto render = ed.take_request();
        ASSERT_TRUE(render);
        auto pages = veriroz_razad::pdf::render(std::get<EditorAction::RenderPdf>(render->v).path);
        const std::string failure = pages ? std::string() : pages.error();
        hand_pages(ed, std::move(pages));
        EXPECT_FALSE(ed.wall_find->pdf_reading);
        EXPECT_FALSE(ed.wall_find->pending_pdf);
        EXPECT_TRUE(ed.wall_find->pdf_reads.empty());
        EXPECT_FALSE(ed.import_pages);
        if (c.offered) {
            ASSERT_TRUE(ed.wall_find->page_pick);
            EXPECT_EQ(ed.wall_find->page_pick->page, *c.offered);
            EXPECT_EQ(ed.wall_find->page_pick->pages.size(), 3u);
            EXPECT_TRUE(ed.wall_find->page_pick->pages[0].second);
            EXPECT_EQ(ed.message, std::optional<std::string>("Seite für die Wanderkennung wählen."));
        } else {
            EXPECT_FALSE(ed.wall_find->page_pick);
            EXPECT_FALSE(failure.empty());
            EXPECT_EQ(ed.message, std::optional<std::string>(failure));
        }
    }
}

namespace {

// Forms of a chain that each transform by `matrix`, the last of them drawing `drawing`.
struct FarStage {
    std::array<double, 6> matrix;
    int forms;
    std::string drawing;
};

// A page whose own drawing is `content`, with one chain of forms made of the stages in order: each
// stage draws after its forms and goes on to the next stage's. Forms that each stretch by 1e34
// put line work near the largest number, far beyond any page.
razad_test::PdfPageSpec far_drawn(std::string content, const std::vector<FarStage>& stages, double w, double h) {
    razad_test::PdfPageSpec page = razad_test::pdf_page(std::move(content) + " /X0 Do", w, h);
    for (std::size_t s = 0; s < stages.size(); ++s)
        for (int k = 0; k < stages[s].forms; ++k) {
            const std::string next = "/X" + std::to_string(page.forms.size() + 1) + " Do";
            const bool last = k + 1 == stages[s].forms;
            std::string drawing = !last ? next : s + 1 < stages.size() ? stages[s].drawing + " " + next : stages[s].drawing;
            page.forms.push_back({std::move(drawing), stages[s].matrix});
        }
    return page;
}

}  // namespace

// Line work that nested forms put near the largest number is no line work: the page is read and
// recognised, and an example click on its ordinary wall after "Aus PDF lesen …" proposes that wall.
TEST_F(CadWalls, LineWorkFarBeyondThePageLeavesReadingAndTheExampleClickWhole) {
    using razad_planer::EditorAction;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    struct Case {
        const char* name;
        razad_test::PdfPageSpec page;
        vw::Point click;  // page units
        const char* read;  // the message after the read
        const char* example;  // the start of the message after the click
    } cases[] = {
        {"a filled shape across the whole of one axis",
         far_drawn("q 4 w 100 300 m 700 300 l S Q", {{{1e34, 0, 0, 1, 0, 0}, 9, "0 g -170 100 m 170 100 l 170 110 l h f"}},
                   W, H),
         {400, H - 300}, "PDF gelesen: 1 Linie, 0 Wände vorgeschlagen (gestrichelt).", "Beispiel 1: Strich 4.00 pt"},
        {"strokes at both ends of both axes",
         far_drawn("q 2 w 100 300 m 700 300 l S Q",
                   {{{1e34, 0, 0, 1e-34, 0, 0}, 9, "q 2 w -100 0 m -90 0 l S 90 0 m 100 0 l S Q"},
                    {{1e-34, 0, 0, 1e34, 0, 0}, 18, "q 3 w 0 -100 m 0 -90 l S 0 90 m 0 100 l S Q"}},
                   W, H),
         {400, H - 300}, "PDF gelesen: 1 Linie, 0 Wände vorgeschlagen (gestrichelt).", "Beispiel 1: Strich 2.00 pt"},
        {"a filled shape like the clicked one, far off a small page",
         far_drawn("0 g 1 4 m 9 4 l 9 5.5 l 1 5.5 l h f", {{{1e34, 0, 0, 1, 0, 0}, 9, "0 g -40 4 m -1 4 l -1 5.5 l -40 5.5 l h f"}},
                   10, 10),
         {5, 10 - 4.75}, "PDF gelesen: 0 Linien, 1 Wand vorgeschlagen (gestrichelt).", "Beispiel 1: Strich 0.00 pt"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        razad_test::PdfSpec spec;
        spec.pages.push_back(c.page);
        const std::string path = pdf("Plan.pdf", spec);
        razad_planer::FloorPlanEditor ed;
        ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));
        razad_planer::wallfind::pdf_chosen(ed, path);
        ASSERT_NO_FATAL_FAILURE(render_asked(ed));
        EXPECT_EQ(hand_reads(ed), std::vector<std::string>{c.read});
        ASSERT_TRUE(ed.wall_find->pdf_vectors.contains("f-eg"));
        const vw::VecPage& page = ed.wall_find->pdf_vectors.at("f-eg").first;

        ed.proposals.clear();
        ed.tool = razad_planer::Tool::Wall;
        ed.wall_find->picking = true;
        ed.example_click(c.click.x / page.width, c.click.y / page.height);
        const std::string message = ed.message.value_or("");
        EXPECT_TRUE(message.starts_with(c.example)) << message;
        EXPECT_TRUE(message.ends_with(" → 1 ähnliche Wand.")) << message;
        ASSERT_EQ(ed.proposals.size(), 1u);
        const razad_shared::model::Wall& wall = ed.proposals[0];
        for (double v : {wall.x1, wall.y1, wall.x2, wall.y2}) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    }
}
