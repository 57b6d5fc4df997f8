// The editor's side of walls read from CAD PDF pages: candidates turned into walls, the worker's
// answer entered, proposed or kept, the drawing scale offered, the page choice and the plan scale.
#include <gtest/gtest.h>

#include <cmath>

#include "../editor/editor.h"
#include "basis/pdf_page.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/walls/pdfwalls.h"
#include "planer/walls/scale.h"
#include "planer/walls/wallfind.h"
#include "support/headless.h"

namespace razad_test {
namespace {

namespace vw = razad_planer::vecwalls;
namespace wf = razad_planer::wallfind;
using razad_planer::EditorAction;

// Builds one candidate wall in page units. The thickness is in page units too, so metres come out
// only once a plan width is known. Left without a type, the candidate can later be typed by its
// thickness; one given here, such as "fenster", must survive that step. Brick is a marker value
// that the conversion test looks for on the finished wall.
vw::Candidate candidate(double x1, double y1, double x2, double y2, double thickness,
                        std::optional<std::string> type = std::nullopt) {
    vw::Candidate c;
    c.a = {x1, y1}, c.b = {x2, y2};
    c.feature.thickness = thickness;
    c.feature.source = 1;
    c.wall_type = std::move(type);
    c.material = model::WallMaterial::Brick;
    return c;
}

// An A4 landscape page with the given drawing scales and 12 strokes.
vw::VecPage a4(std::vector<std::uint32_t> scales = {}) {
    // The size is in PDF points, 72 to the inch, and is the divisor that turns page coordinates
    // into plan fractions: x = 421 becomes 0.5. The 12 strokes stay default-constructed because
    // just their number matters here; it comes back as "12 Linien" in the messages.
    vw::VecPage page;
    page.width = 842, page.height = 595;
    page.scales = std::move(scales);
    page.segs.resize(12);
    return page;
}

// Puts the same walls into both candidate lists of the answer, so the tests built on it do not
// depend on which of the two lists a result is drawn from.
wf::PdfRead read_of(std::vector<vw::Candidate> walls, std::vector<std::uint32_t> scales = {}) {
    return {a4(std::move(scales)), walls, walls};
}

// Pins the edges of the thickness classes and how a page number is read from a plan name. Each
// lower edge belongs to its class: 0.0599 m has no type while 0.06 m is "leichtbau", and 0.1149 m
// is still "leichtbau" while 0.115 m is "sia-mauerwerk". Not-a-number is expected to land in the
// thickest class, not in the one without a type.
TEST(PdfWallRules, ThicknessClassesAndPlanPages) {
    struct Thick {
        double metres;
        std::optional<std::string> type;
    } thick[] = {{0.0238, std::nullopt}, {0.0599, std::nullopt}, {0.06, "leichtbau"}, {0.0713, "leichtbau"},
                 {0.1149, "leichtbau"},  {0.115, "sia-mauerwerk"}, {0.1425, "sia-mauerwerk"},
                 {0.19, "sia-beton"},    {NAN, "sia-beton"}};
    for (const Thick& t : thick) EXPECT_EQ(wf::type_by_thickness(t.metres), t.type) << t.metres;
    // The last "Seite" in the name counts, so "Seite 2.pdf, Seite 12" gives 12. Extra spaces and a
    // plus sign are accepted. A missing name, a name without a number, and a number of twenty
    // digits that does not fit 64 bits each fall back to page 1.
    struct Page {
        std::optional<std::string> name;
        std::uint64_t page;
    } pages[] = {{"Grundriss.pdf, Seite 3", 3}, {"Seite 2.pdf, Seite 12", 12}, {"Seite x", 1},
                 {std::nullopt, 1},            {"Plan.pdf, Seite  +7 ", 7},     {"Plan.pdf, Seite 99999999999999999999", 1},
                 {"Plan.png", 1}};
    for (const Page& p : pages) EXPECT_EQ(wf::page_of_plan_name(p.name), p.page) << p.name.value_or("-");
}

// The width is the known length divided by the fraction of the plan it covers: 4.5 / 0.5 = 9 m.
// The pixel count serves to judge whether the drawn distance is long enough to measure. Failures
// come back as a text for the user, so the wording is checked along with the refusal.
TEST(PdfWallRules, APlanWidthNeedsAMeasurableDistanceAndAPossibleWidth) {
    namespace scale = razad_planer::scale;
    // Half the width of a plan 1600 pixels wide, 4.5 m long: a plan 9 m wide.
    EXPECT_DOUBLE_EQ(*scale::plan_width(4.5, 0.5, 1600), 9.0);
    const std::string too_short = "Strecke zu kurz zum Messen: eine längere bekannte Strecke ziehen.";
    EXPECT_EQ(scale::plan_width(4.5, 0, 1600).error(), too_short);
    EXPECT_EQ(scale::plan_width(4.5, 0.5 / 1600, 1600).error(), too_short);  // half a pixel
    const std::string impossible = "Daraus folgt keine mögliche Planbreite (0.05 bis 10000 m): Länge prüfen.";
    // 9000 m over half the plan would make it 18000 m wide, above the limit of 10000 m.
    EXPECT_EQ(scale::plan_width(9000, 0.5, 1600).error(), impossible);
    // A length across the full plan is the plan width itself, here 0.04 m and so under the lower
    // limit of 0.05 m.
    EXPECT_FALSE(scale::plan_width(0.04, 1.0, 1600));
    // The same 9000 m that was refused above passes when it spans the whole plan: the limit
    // applies to the resulting width, not to the length typed in.
    EXPECT_TRUE(scale::plan_width(9000, 1.0, 1600));
}

// Conversion needs the page read for the floor, because the page size is the divisor for both
// coordinates and thickness. That is why readings are stored for "f1" and "f2" first, while "f9"
// without one yields no walls. A thickness in metres needs a plan width as well: 6 units of 842 on
// a plan 20 m wide are 6 * 20 / 842 = 0.1425 m.
TEST_F(EditorTest, CandidatesBecomeWallsInPlanFractionsWithTheirThickness) {
    ed->load_project(project());
    ed->floors[0].width_m = 20;
    ed->wall_find->pdf_vectors["f1"] = {a4(), {}};
    ed->wall_find->pdf_vectors["f2"] = {a4(), {}};
    const auto walls = ed->vec_walls_with("f1", {candidate(421, 297.5, 842, 297.5, 6)}, std::nullopt);
    ASSERT_EQ(walls.size(), 1u);
    const model::Wall& w = walls[0];
    EXPECT_DOUBLE_EQ(w.x1, 0.5);
    EXPECT_DOUBLE_EQ(w.y1, 0.5);
    EXPECT_DOUBLE_EQ(w.x2, 1.0);
    EXPECT_EQ(w.floor_id, std::optional<std::string>("f1"));
    EXPECT_EQ(w.material, model::WallMaterial::Brick);
    EXPECT_NEAR(*w.thickness_m, 0.1425, 1e-4);
    // 36 characters is the length of a UUID in its usual text form with hyphens.
    EXPECT_EQ(w.id.size(), 36u);
    // The floor's width wins over a given one; without either there is no thickness; the least
    // thickness is 5 mm.
    EXPECT_NEAR(*ed->vec_walls_with("f1", {candidate(0, 0, 1, 0, 6)}, 40.0)[0].thickness_m, 0.1425, 1e-4);
    // "f2" has no plan width and none is passed in, so the wall is still made but its thickness
    // stays empty instead of becoming zero.
    EXPECT_FALSE(ed->vec_walls("f2", {candidate(0, 0, 1, 0, 6)})[0].thickness_m);
    // On a plan 16.84 m wide one unit is 2 cm, so 0.1 units would be 2 mm; the result is raised to
    // the 5 mm minimum.
    EXPECT_DOUBLE_EQ(*ed->vec_walls_with("f2", {candidate(0, 0, 1, 0, 0.1)}, 16.84)[0].thickness_m, 0.005);
    EXPECT_TRUE(ed->vec_walls("f9", {candidate(0, 0, 1, 0, 6)}).empty()) << "no page read for the floor";
}

// Runs one answer through the routes it can take. A floor in pdf_enter_floors gets its walls
// entered, a floor only in pdf_read_floors has them held ready, and a floor in neither list gets
// proposals if it is the shown one, or a silent store if it is not. Failures follow the same
// split: named with the floor when walls were to be entered, silent when read just for the import,
// and passed on word for word when the user started the read.
TEST_F(EditorTest, TheWorkersAnswerIsEnteredProposedOrKeptAsTheImportAsked) {
    const std::vector<vw::Candidate> found{candidate(100, 100, 500, 100, 6), candidate(100, 100, 100, 400, 3, "fenster")};
    const std::string too_dense = "Die Seite ist zu dicht gezeichnet für die Wanderkennung (90000 Linien, 0 Flächen). "
                                  "Dafür die Bild-Erkennung nutzen.";
    struct Case {
        const char* name;
        bool imported, enter;
        std::string floor;
        razad_platform::Result<wf::PdfRead> answer;
        std::optional<std::string> message;
        std::size_t walls, proposals;
    } cases[] = {
        {"entered on its floor", true, true, "f2", read_of(found, {100, 100, 50}),
         "OG: 2 Wände aus dem PDF eingetragen, Massstab 1:100 erkannt (Strg+Z macht es rückgängig).", 2, 0},
        {"read for the import", true, false, "f2", read_of(found),
         "PDF ausgelesen: 2 Wände bereit. „Wände erkennen“ zeigt sie.", 0, 0},
        {"read for the shown floor", false, false, "f1", read_of(found),
         "PDF gelesen: 12 Linien, 2 Wände vorgeschlagen (gestrichelt).", 0, 2},
        {"read for another floor", false, false, "f2", read_of(found), std::nullopt, 0, 0},
        {"a page without lines to enter", true, true, "f2", razad_platform::fail(std::string(vw::kNoLineWork)),
         "OG: keine Linien im PDF (eingescannt?) – Wände dort mit „Wände erkennen“ prüfen.", 0, 0},
        {"a page without lines for an unknown floor", true, true, "f9",
         razad_platform::fail(std::string(vw::kNoLineWork)),
         "Etage: keine Linien im PDF (eingescannt?) – Wände dort mit „Wände erkennen“ prüfen.", 0, 0},
        {"a page too dense to enter", true, true, "f2", razad_platform::fail(too_dense), "OG: " + too_dense, 0, 0},
        {"a failed read for the import only", true, false, "f2", razad_platform::fail("leer"), std::nullopt, 0, 0},
        {"a failed read the user started", false, false, "f2", razad_platform::fail("PDF nicht lesbar: kaputt"),
         "PDF nicht lesbar: kaputt", 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        if (c.imported) ed->wall_find->pdf_read_floors = {c.floor};
        // The floor is queued twice on purpose of the check below: one answer must clear both
        // entries and still enter its two walls a single time.
        if (c.enter) ed->wall_find->pdf_enter_floors = {c.floor, c.floor};
        // Set beforehand so that the check after the answer proves the flag is cleared, on failed
        // reads as well as on good ones.
        ed->wall_find->pdf_reading = true;
        const std::uint64_t revision = ed->revision;
        ed->set_pdf_vectors(c.floor, std::move(c.answer));
        EXPECT_EQ(ed->message, c.message);
        EXPECT_EQ(ed->walls.size(), c.walls);
        EXPECT_EQ(ed->proposals.size(), c.proposals);
        EXPECT_FALSE(ed->wall_find->pdf_reading);
        EXPECT_TRUE(ed->wall_find->pdf_read_floors.empty());
        EXPECT_TRUE(ed->wall_find->pdf_enter_floors.empty());
        // The revision may rise only if walls were entered. Proposals, stored readings and error
        // messages leave the project unchanged and must not count as an edit.
        EXPECT_EQ(ed->revision > revision, c.walls > 0);
        EXPECT_EQ(ed->undo_stack.size(), c.walls > 0 ? 1u : 0u) << "one undo step for the batch";
    }
}

// Follows the entering of walls on a floor without a plan width. The scale found on the page
// supplies the width for thickness and type, yet the floor itself is not changed until the offer
// is taken. With 100 * 842 / 72 * 0.0254 = 29.70 m, 6 units are 0.212 m and fall in the concrete
// class, 3 units are 0.106 m and fall in the drywall class.
TEST_F(EditorTest, EnteredWallsGetTheOfferedScaleAndSkipWallsAlreadyThere) {
    ed->load_project(project());
    ed->wall_find->pdf_read_floors = {"f2"};
    ed->wall_find->pdf_enter_floors = {"f2"};
    // 1:100 on A4 landscape: 29.70 m; 6 units are 21 cm of concrete, 3 units 10.6 cm of drywall.
    ed->set_pdf_vectors("f2", read_of({candidate(100, 100, 500, 100, 6), candidate(100, 100, 100, 400, 3),
                                       candidate(500, 100, 500, 400, 3, "fenster")},
                                      {100}));
    ASSERT_EQ(ed->walls.size(), 3u);
    EXPECT_EQ(ed->walls[0].wall_type, std::optional<std::string>("sia-beton"));
    EXPECT_NEAR(*ed->walls[0].thickness_m, 6 * 29.7039 / 842, 1e-4);
    EXPECT_EQ(ed->walls[1].wall_type, std::optional<std::string>("leichtbau"));
    // This wall is 3 units thick like the one before it, but it arrived with a type, and a given
    // type is not replaced by the one its thickness suggests.
    EXPECT_EQ(ed->walls[2].wall_type, std::optional<std::string>("fenster"));
    // The offer holds the floor, the scale's denominator and the plan width: points divided by 72
    // are inches, times 0.0254 metres on paper, times 100 metres in the building.
    EXPECT_EQ(ed->wall_find->scale_offer, (wf::ScaleOffer{"f2", 100, 100 * 842 / 72.0 * 0.0254}));
    EXPECT_FALSE(ed->floors[1].width_m) << "the width is only offered";
    // The stored candidates keep no type of their thickness.
    EXPECT_FALSE(ed->wall_find->pdf_walls["f2"][0].wall_type);

    // The same answer again: every wall doubles one entered before.
    ed->wall_find->pdf_enter_floors = {"f2"};
    // The first answer emptied both lists, so the floor has to be queued again for the second
    // answer to take the entering route.
    ed->wall_find->pdf_read_floors = {"f2"};
    ed->set_pdf_vectors("f2", read_of({candidate(100, 100, 500, 100, 6)}, {100}));
    EXPECT_EQ(ed->walls.size(), 3u);
    // A batch in which every wall was skipped adds no undo step. The undo below therefore takes
    // back the first batch, and the floor ends up empty.
    EXPECT_EQ(ed->undo_stack.size(), 1u);
    EXPECT_EQ(ed->message, std::optional<std::string>(
                               "OG: 0 Wände aus dem PDF eingetragen, Massstab 1:100 erkannt (Strg+Z macht es rückgängig)."));
    ed->undo();
    EXPECT_TRUE(ed->walls.empty());

    // Taking the offer sets the floor's width once; a floor with a width gets no offer.
    const std::uint64_t revision = ed->revision;
    ed->accept_scale_offer();
    EXPECT_NEAR(*ed->floors[1].width_m, 29.7039, 1e-4);
    EXPECT_GT(ed->revision, revision);
    EXPECT_EQ(ed->message, std::optional<std::string>("Massstab 1:100 übernommen: Planbreite 29.7 m."));
    EXPECT_FALSE(ed->wall_find->scale_offer);
    // The page names 1:50, but the floor got its width from the accepted offer, so the reading
    // must not put up a new one.
    ed->set_pdf_vectors("f2", read_of({}, {50}));
    EXPECT_FALSE(ed->wall_find->scale_offer);
}

// A drawing scale by which the page would be no possible plan width (the rule of the scale
// window) is no scale: it is neither offered nor named, and gives the entered walls no thickness.
TEST_F(EditorTest, AScaleThatGivesNoPossiblePlanWidthIsNeitherOfferedNorUsed) {
    // The page width alone decides the outcome: width / 72 * 0.0254 * n must lie between 0.05 and
    // 10000 m. One point at 1:10 gives 3.5 mm and is refused, 20 points at 1:10 give 7 cm and
    // pass.
    struct Case {
        const char* name;
        double page_width;
        std::uint32_t n;
        bool used;
    } cases[] = {
        {"a tiny page at 1:10 (3.5 mm)", 1, 10, false},
        {"a huge page at 1:1000 (70 km)", 200000, 1000, false},
        {"a small page at 1:10 (7 cm)", 20, 10, true},
        {"A4 landscape at 1:100", 842, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        ed->wall_find->pdf_read_floors = {"f2"};
        ed->wall_find->pdf_enter_floors = {"f2"};
        vw::VecPage page = a4({c.n});
        page.width = c.page_width;
        // The wall reaches half way across whatever page is used, so its plan fractions are the
        // same in each case and the differences below come from the scale.
        const std::vector<vw::Candidate> walls{candidate(0, 0, c.page_width / 2, 0, 1)};
        ed->set_pdf_vectors("f2", wf::PdfRead{page, walls, walls});
        EXPECT_EQ(ed->wall_find->scale_offer.has_value(), c.used);
        const std::string named = "Massstab 1:" + std::to_string(c.n) + " erkannt";
        EXPECT_EQ(ed->message.value_or("").find(named) != std::string::npos, c.used) << *ed->message;
        // A refused scale does not hold back the wall itself: it is entered in all cases and
        // merely lacks a thickness when no width can be derived.
        ASSERT_EQ(ed->walls.size(), 1u);
        EXPECT_EQ(ed->walls[0].thickness_m.has_value(), c.used);
        if (c.used) {
            EXPECT_TRUE(razad_planer::scale::possible_width(ed->wall_find->scale_offer->width_m));
        }
    }
}

// A page read for the wall finding: its drawing scale is offered to a floor without a plan
// width, its walls get their thickness and type from the plan width of a floor that has one, and
// the answer replaces the shown floor's proposals or, for another floor, is only kept. The note
// that the page is being read goes once its answer is there.
TEST_F(EditorTest, AReadPageOffersItsScaleAndTypesItsWallsByThickness) {
    // Points to inches to metres on paper, times the denominator; at 1:50 the same page covers
    // half of this.
    const double a4_at_100 = 100 * 842 / 72.0 * 0.0254;  // 29.70 m
    const std::string proposed = "PDF gelesen: 12 Linien, 2 Wände vorgeschlagen (gestrichelt).";
    // With two counts each, 100 and 50 tie and the larger denominator wins; with 50 twice and 100
    // once, frequency wins. In both cases the proposals show "- -": an offered scale gives
    // proposals neither thickness nor type, unlike walls that are entered. On a plan 20 m wide, 6,
    // 3 and 1 units are 0.1425, 0.0713 and 0.0238 m, which covers masonry, drywall and no type.
    struct Case {
        const char* name;
        std::optional<double> width;  // of the shown floor "f1"
        std::string floor;            // the floor read
        std::vector<std::uint32_t> scales;
        double thickness;  // page units
        std::optional<wf::ScaleOffer> offer;
        std::vector<std::string> proposals;  // thickness in metres and type, or the proposal that was there
        std::optional<std::string> message;
    } cases[] = {
        {"scales 100, 50, 100, 50: the larger of the most frequent", std::nullopt, "f1", {100, 50, 100, 50}, 6,
         wf::ScaleOffer{"f1", 100, a4_at_100}, {"- -", "- -"}, proposed},
        {"scales 50, 50, 100: the most frequent", std::nullopt, "f1", {50, 50, 100}, 6,
         wf::ScaleOffer{"f1", 50, a4_at_100 / 2}, {"- -", "- -"}, proposed},
        {"6 units of a plan 20 m wide: masonry", 20.0, "f1", {}, 6, std::nullopt,
         {"0.1425 sia-mauerwerk", "0.1425 sia-mauerwerk"}, proposed},
        {"3 units: drywall", 20.0, "f1", {}, 3, std::nullopt, {"0.0713 leichtbau", "0.0713 leichtbau"}, proposed},
        {"1 unit: no type", 20.0, "f1", {}, 1, std::nullopt, {"0.0238 -", "0.0238 -"}, proposed},
        {"another floor's page is only kept", 20.0, "f2", {}, 6, std::nullopt, {"there before"}, std::nullopt},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        ed->floors[0].width_m = c.width;
        // An older proposal on the shown floor tells replacing from keeping: it must vanish when
        // "f1" is answered and survive when the answer is for "f2".
        ed->proposals = {wall_on("f1", 0.1, 0.9, 0.4, 0.9)};
        ed->proposals[0].id = "there before";
        ed->wall_find->pending_pdf = {c.floor, "/plaene/Haus.pdf"};
        std::vector<razad_basis::PdfPage> one;
        one.push_back({"", picture(40, 30), 1});
        // A PDF with a single page needs no choice, so its read is queued at once and the waiting
        // note appears. Taking the request then stands for handing it to the worker, whose answer
        // follows below.
        ed->set_pdf_pages(std::move(one));
        ASSERT_EQ(ed->message, std::optional<std::string>("PDF wird gelesen …"));
        ASSERT_TRUE(ed->take_pdf_read());

        vw::VecPage page = a4(c.scales);
        const std::vector<vw::Candidate> walls{candidate(100, 100, 500, 100, c.thickness),
                                               candidate(500, 100, 500, 400, c.thickness)};
        ed->set_pdf_vectors(c.floor, wf::PdfRead{page, walls, walls});
        EXPECT_EQ(ed->wall_find->scale_offer, c.offer);
        std::vector<std::string> proposals;
        for (const model::Wall& w : ed->proposals) {
            // The dash stays when a wall has no thickness, which keeps an absent value apart from
            // 0.0000.
            char thickness[16] = "-";
            if (w.thickness_m) std::snprintf(thickness, sizeof thickness, "%.4f", *w.thickness_m);
            // The inner parentheses are needed: they make a std::string first, to which the
            // character array can be added. Without them the array and the literal would be two
            // pointers, which cannot be added.
            proposals.push_back(w.id == "there before" ? w.id : thickness + (" " + w.wall_type.value_or("-")));
        }
        EXPECT_EQ(proposals, c.proposals);
        EXPECT_EQ(ed->message, c.message);
        // The reading and its candidates are stored whichever floor was read, and nothing is
        // entered, since no floor was queued for entering.
        EXPECT_EQ(ed->wall_find->pdf_vectors.count(c.floor), 1u);
        EXPECT_EQ(ed->wall_find->pdf_walls[c.floor].size(), 2u);
        EXPECT_TRUE(ed->walls.empty());
    }
}

// A candidate that matches a wall already on the floor is left out of the proposals. The drawn
// wall is given in plan fractions and the candidate in page units, so the two can be compared only
// after conversion.
TEST_F(EditorTest, TheShownFloorsWallsAreProposedTypedByThickness) {
    ed->load_project(project());
    ed->floors[0].width_m = 20;  // 842 units: 6 units are 14 cm
    ed->walls.push_back(wall_on("f1", 100 / 842.0, 400 / 595.0, 500 / 842.0, 400 / 595.0));
    ed->set_pdf_vectors("f1", read_of({candidate(100, 100, 500, 100, 6), candidate(100, 400, 500, 400, 6)}));
    ASSERT_EQ(ed->proposals.size(), 1u) << "the wall already drawn is not proposed again";
    EXPECT_EQ(ed->proposals[0].wall_type, std::optional<std::string>("sia-mauerwerk"));
    // Showing the stored candidates again replaces the proposals instead of adding to them, so the
    // count stays at one.
    EXPECT_EQ(ed->show_pdf_auto(), 1u);
    ed->switch_floor("f2");
    // Nothing was read for "f2", so there is nothing to show; the proposals already made for "f1"
    // are left in place.
    EXPECT_EQ(ed->show_pdf_auto(), 0u);
    EXPECT_EQ(ed->proposals.size(), 1u);
}

// Queues two pages of one PDF and takes them out again. Each call hands out one request with its
// floor, path and page, in the order queued, and a call on the empty queue returns nothing. The
// wall without a floor id counts for the first floor, which keeps "f1" off the list of floors to
// enter, though its page is still read.
TEST_F(EditorTest, PageReadsLeaveOneAtATimeInQueueOrder) {
    ed->load_project(project());
    ed->wall_find->plan_path = "/plaene/Haus.pdf";
    ed->wall_find->detect_walls_now = true;
    ed->walls.push_back(wall_on(std::nullopt, 0, 0, 1, 1));  // a wall on the first floor
    ed->wall_find->pdf_vectors["f2"] = {a4(), {}};
    ed->queue_pdf_reads({{"f1", 1}, {"f2", 3}});
    EXPECT_FALSE(ed->wall_find->pdf_vectors.count("f2")) << "an imported floor's old reading is dropped";
    EXPECT_EQ(ed->wall_find->pdf_read_floors, (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(ed->wall_find->pdf_enter_floors, (std::vector<std::string>{"f2"})) << "only floors without walls";
    for (auto [floor, page] : {std::pair<std::string, std::uint64_t>{"f1", 1}, {"f2", 3}}) {
        auto read = ed->take_pdf_read();
        ASSERT_TRUE(read);
        const auto& r = std::get<EditorAction::ReadPdfVectors>(read->v);
        EXPECT_EQ(r.floor_id, floor);
        EXPECT_EQ(r.path, "/plaene/Haus.pdf");
        EXPECT_EQ(r.page, page);
    }
    EXPECT_FALSE(ed->take_pdf_read());
}

// Covers what happens when the PDF's pages arrive for the wall finding. One page without failures
// is read directly; several pages, or one page beside a failed one, open a choice. The plan name
// points at page 3, so that page is preselected if present, otherwise the first in the list.
TEST_F(EditorTest, PagesAskedForByTheWallFindingAreReadOrOffered) {
    // Pages carry their own number, which need not match their place in the list: the case with
    // page 2 alone must offer 2, not 1.
    auto pages = [](std::vector<std::size_t> numbers) {
        std::vector<razad_basis::PdfPage> list;
        for (std::size_t n : numbers) list.push_back({"", picture(40, 30), n});
        return list;
    };
    ed->load_project(project());
    ed->floors[0].plan_name = "Haus.pdf, Seite 3";
    struct Case {
        const char* name;
        razad_platform::Result<std::vector<razad_basis::PdfPage>> pages;
        std::string message;
        std::size_t queued;
        std::optional<std::size_t> offered;
        bool reading;
        std::optional<std::string> failed = std::nullopt;
    } cases[] = {
        {"one page", pages({1}), "PDF wird gelesen …", 1, std::nullopt, true},
        {"one page drawn, the other not: offered with what failed", pages({2}), "Seite für die Wanderkennung wählen.", 0,
         2, false, "PDF-Seite zu komplex: Seite 1 liess sich nicht mit 64 MB Speicher lesen"},
        {"three pages with the plan's page", pages({1, 2, 3}), "Seite für die Wanderkennung wählen.", 0, 3, false},
        {"two pages without it", pages({1, 2}), "Seite für die Wanderkennung wählen.", 0, 1, false},
        {"no pages", pages({}), "Das PDF hat keine Seiten.", 0, std::nullopt, false},
        {"a render error", razad_platform::fail("PDF nicht lesbar: x"), "PDF nicht lesbar: x", 0, std::nullopt, false},
    };
    Headless gui;  // textures need the toolkit
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ed->wall_find = {};
        ed->wall_find->pending_pdf = {"f1", "/plaene/Haus.pdf"};
        // Starts as true so that the cases expecting false show the flag being reset when the user
        // still has to choose or nothing can be read.
        ed->wall_find->pdf_reading = true;
        gui.frame([&] { ed->set_pdf_pages(std::move(c.pages), c.failed); });
        EXPECT_EQ(ed->message, std::optional<std::string>(c.message));
        if (ed->wall_find->page_pick) {
            EXPECT_EQ(ed->wall_find->page_pick->failed, c.failed);
        }
        EXPECT_EQ(ed->wall_find->pdf_reads.size(), c.queued);
        EXPECT_EQ(ed->wall_find->page_pick ? std::optional(ed->wall_find->page_pick->page) : std::nullopt, c.offered);
        EXPECT_EQ(ed->wall_find->pdf_reading, c.reading);
        // The waiting request is used up by any outcome, including an empty PDF and a render
        // error.
        EXPECT_FALSE(ed->wall_find->pending_pdf);
        EXPECT_FALSE(ed->import_pages) << "the import dialog stays closed";
    }
    // Confirming the choice reads the chosen page at once.
    ed->wall_find = {};
    ed->wall_find->pending_pdf = {"f1", "/plaene/Haus.pdf"};
    gui.frame([&] { ed->set_pdf_pages(pages({1, 2, 3})); });
    // Moves the choice away from the preselected page 3, so the request checked below must come
    // from the user's pick.
    ed->wall_find->page_pick->page = 2;
    gui.frame([&] { ed->ui(true); });  // the window is shown
    ed->confirm_page_pick();
    EXPECT_FALSE(ed->wall_find->page_pick);
    // The confirmed page is remembered as well as requested, and the request is available straight
    // away.
    EXPECT_EQ(ed->wall_find->find_page, std::optional<std::size_t>(2));
    EXPECT_EQ(ed->message, std::optional<std::string>("PDF wird gelesen (Seite 2) …"));
    auto read = ed->take_request();
    ASSERT_TRUE(read);
    EXPECT_EQ(std::get<EditorAction::ReadPdfVectors>(read->v).page, 2u);
}

}  // namespace
}  // namespace razad_test
