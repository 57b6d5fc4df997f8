// Plan images: delivery and the reduced copies, plan files chosen or dropped, the sample plan, and
// the page import.
#include <filesystem>
#include <fstream>

#include "basis/image.h"
#include "basis/pdf_page.h"
#include "editor.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/editor/sample_plan.h"
#include "platform/file_drag.h"
#include "support/headless.h"
#include "support/windows.h"

namespace razad_test {
namespace {

using razad_planer::EditorAction;
using razad_planer::PlanState;
using razad_planer::import::ImportTarget;
namespace image = razad_basis::image;

// Both copies shrink by whole square blocks, and the longer side sets the block size. 2000 x 1000
// gives blocks of 8 (2000 / 8 = 250) for colour and 2 for grey, while 1 x 3000 gives 12 and 3. The
// one-pixel side must stay 1 and not round down to 0, and 256 x 100 passes through both copies
// unreduced.
TEST(PlanCopies, SizesFollowTheBlockRules) {
    const struct {
        std::uint32_t w, h;
        std::size_t colour_w, colour_h, grey_w, grey_h;
    } cases[] = {{2000, 1000, 250, 125, 1000, 500}, {256, 100, 256, 100, 256, 100}, {1, 3000, 1, 250, 1, 1000}};
    for (const auto& c : cases) {
        auto img = picture(c.w, c.h);
        auto colour = razad_planer::colour_copy(img);
        auto grey = razad_planer::grey_copy(img);
        EXPECT_EQ(colour.width, c.colour_w) << c.w;
        EXPECT_EQ(colour.height, c.colour_h) << c.w;
        EXPECT_EQ(grey.width, c.grey_w) << c.w;
        EXPECT_EQ(grey.height, c.grey_h) << c.w;
    }
}

// The two reductions treat a block differently: grey takes its darkest value, so a hairline
// survives, while colour averages a sparse sample of the block and may miss it.
TEST(PlanCopies, GreyKeepsThinDarkLinesAndColourAveragesSamples) {
    auto img = picture(2000, 1000);
    for (std::uint32_t y = 0; y < 1000; ++y) {  // a one-pixel black line in column 3
        // Four bytes per pixel, so row y starts at y * 2000 * 4 and column 3 lies 12 bytes further
        // on. The alpha byte is left alone.
        std::uint8_t* px = &img.pixels[(y * 2000 + 3) * 4];
        px[0] = px[1] = px[2] = 0;
    }
    // The grey copy holds one byte per pixel, so index 1 is the second block (columns 2 and 3) and
    // index 0 the first (columns 0 and 1). A mean of block 1 would give about 127 here, not 0.
    auto grey = razad_planer::grey_copy(img);
    EXPECT_EQ(grey.pixels[1], 0) << "block 2 holds column 3";
    EXPECT_EQ(grey.pixels[0], 255);
    auto colour = razad_planer::colour_copy(img);  // block 8, step 2: columns 0, 2, 4, 6 sampled
    EXPECT_EQ(colour.pixels[0], 255);
    EXPECT_EQ(colour.pixels[3], 255);
}

// A pixel counts as coloured by the gap between its largest and smallest channel. A gap of 40
// still becomes plain grey (100 + 0.587 * 40 = 123.48, so 123), while a gap of 41 is faded almost
// to white (244). Pure red ends at 240, and neutral greys keep their value.
TEST(PlanCopies, MonoFadesColouredPixelsOnly) {
    const struct {
        std::array<std::uint8_t, 4> in;
        std::uint8_t out;
    } cases[] = {{{255, 0, 0, 255}, 240}, {{255, 255, 255, 255}, 255}, {{128, 128, 128, 255}, 128},
                 {{100, 140, 100, 255}, 123}, {{100, 141, 100, 255}, 244}};
    for (const auto& c : cases) {
        auto out = razad_planer::mono_image(picture(1, 1, c.in));
        EXPECT_EQ(out.pixels[0], c.out) << int(c.in[0]) << "," << int(c.in[1]);
        EXPECT_EQ(out.pixels[3], 255);
    }
}

TEST_F(EditorTest, DeliveredImagesRefitOnlyWhenTheSizeChanges) {
    ed->load_project(project());
    // Cleared by hand, so that a true value afterwards can come from set_plan alone.
    ed->fit_pending = false;
    ed->set_plan("f1", {picture(200, 100)});
    EXPECT_TRUE(ed->fit_pending) << "the first image after an empty sheet";
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Ready);
    EXPECT_TRUE(ed->gray_pixels.count("f1"));
    ed->fit_pending = false;
    // The same size delivered again must leave the user's pan and zoom as they are, so no new fit
    // is asked for.
    ed->set_plan("f1", {picture(200, 100)});
    EXPECT_FALSE(ed->fit_pending);
    ed->set_plan("f1", {picture(300, 100)});
    EXPECT_TRUE(ed->fit_pending);

    // f2 is not the shown floor, so its answer must not touch the sheet on screen; the texture
    // check below would fail if it cleared f1's image.
    ed->set_plan("f2", {razad_planer::PlanDelivery::NoPlan{}});
    // A delivery carries an image, an error text or NoPlan. An error changes the state but keeps
    // the last image, whereas NoPlan empties the sheet and also clears the floor's has_plan.
    ed->set_plan("f1", {std::string("Zeitüberschreitung")});
    EXPECT_EQ(ed->plan_state, PlanState::failed("Zeitüberschreitung"));
    EXPECT_TRUE(ed->plan_texture) << "the old image stays";
    ed->set_plan("f1", {razad_planer::PlanDelivery::NoPlan{}});
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Empty);
    EXPECT_FALSE(ed->floors[0].has_plan);
}

// open_plan_path returns an action for a PDF alone. An image's bytes are put into pending_image,
// and a refusal leaves nothing but a message, so an empty result does not by itself mean failure.
TEST_F(EditorTest, PlanFilesAreCheckedByExtensionAndReadBounded) {
    namespace fs = std::filesystem;
    auto make = [&](const std::string& name, std::size_t size) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
        return p.string();
    };
    // The last two look like they have an extension or a name but have neither: std::filesystem
    // takes ".png" as a bare file name without extension, and ".." has none either.
    for (const char* refused : {"plan.tif", "plan", ".png", "ordner/.."}) {
        // Set again before each try, so the check below proves that a refused path leaves the name
        // of the previous file in place.
        ed->plan_file = "vorher.png";
        EXPECT_FALSE(ed->open_plan_path(refused)) << refused;
        EXPECT_EQ(ed->message, std::optional<std::string>("Nur PNG, JPEG, WebP oder PDF.")) << refused;
        EXPECT_EQ(ed->plan_file, std::optional<std::string>("vorher.png"));
    }
    // A file of exactly the limit is still accepted, and the upper-case extension shows that case
    // does not matter. The name is kept as written, without its folder.
    EXPECT_FALSE(ed->open_plan_path(make("gross.JPG", razad_planer::kPlanFileLimit)));
    EXPECT_EQ(ed->plan_file, std::optional<std::string>("gross.JPG"));
    ASSERT_TRUE(ed->pending_image);
    EXPECT_EQ(ed->pending_image->size(), razad_planer::kPlanFileLimit);
    // Emptied so that the next check shows that the oversized file stored nothing, rather than
    // finding the bytes of the one before.
    ed->pending_image.reset();
    // One byte more than the limit is the smallest size that is refused.
    EXPECT_FALSE(ed->open_plan_path(make("zu.png", razad_planer::kPlanFileLimit + 1)));
    EXPECT_EQ(ed->message, std::optional<std::string>("Datei ist grösser als 16 MB."));
    EXPECT_FALSE(ed->pending_image);

    // A folder with a fitting extension passes the extension check, so it has to be caught when
    // the file is opened.
    fs::create_directory(dir / "ordner.png");
    EXPECT_FALSE(ed->open_plan_path((dir / "ordner.png").string()));
    EXPECT_EQ(ed->message, std::optional<std::string>("Datei nicht lesbar: keine gewöhnliche Datei"));
    EXPECT_FALSE(ed->open_plan_path((dir / "fehlt.webp").string()));
    // The rest of the text is the reason for the failure, which may differ between systems, so the
    // start alone is compared.
    EXPECT_TRUE(ed->message->starts_with("Datei nicht lesbar: "));

    // The path does not exist, yet it is accepted: for a PDF the path is handed on in the
    // RenderPdf action and its content is not touched at this point.
    auto pdf = ed->open_plan_path((dir / "gibt-es-nicht.PDF").string());
    ASSERT_TRUE(pdf) << "a PDF is not read here";
    EXPECT_EQ(std::get<EditorAction::RenderPdf>(pdf->v).path, (dir / "gibt-es-nicht.PDF").string());
    EXPECT_TRUE(ed->pdf_pending);
    EXPECT_EQ(ed->message, std::optional<std::string>("PDF wird aufbereitet …"));
}

TEST(SamplePlan, IsADimensionedRoomOfTheRightSize) {
    const std::string& png = razad_planer::sample_plan_png();
    ASSERT_FALSE(png.empty());
    auto img = image::decode(png);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img.value().width, 1327u);
    EXPECT_EQ(img.value().height, 1007u);
    // The width follows from the drawing's scale: the room's 988 columns stand for 22 m, so the
    // full 1327 columns are 1327 * 22 / 988 = 29.5486 m. Changing the image's size or margins
    // without this constant would put every measured length off.
    EXPECT_NEAR(razad_planer::kSamplePlanWidthM, 29.548582995951417, 1e-12);
    // The room's outer walls: dark at the left and right ends of the 988 columns, in the crop.
    auto dark = [&](std::uint32_t x, std::uint32_t y) { return img.value().pixels[(y * 1327 + x) * 4] < 100; };
    // 200 rows below the room's top edge, so that the probes meet the side walls and not the top
    // wall, which would be dark at any column.
    const std::uint32_t mid = razad_planer::kSampleRoomTop + 200;
    EXPECT_TRUE(dark(razad_planer::kSampleRoomLeft, mid));
    // The room covers kSampleRoomPx columns counted from its left edge, hence the - 1 for the last
    // one. The probe two columns past the end must be light again, which pins the wall to that
    // edge.
    EXPECT_TRUE(dark(razad_planer::kSampleRoomLeft + razad_planer::kSampleRoomPx - 1, mid));
    EXPECT_FALSE(dark(razad_planer::kSampleRoomLeft + razad_planer::kSampleRoomPx + 2, mid));
    const auto crop = razad_planer::kSamplePlanCrop;
    // The crop is given in fractions of the image, so the pixel columns are divided by 1327 first.
    // Entries 0 and 2 are its left and right edges, and the room has to lie strictly between them.
    EXPECT_GT(razad_planer::kSampleRoomLeft / 1327.0, crop[0]);
    EXPECT_LT((razad_planer::kSampleRoomLeft + razad_planer::kSampleRoomPx) / 1327.0, crop[2]);
}

TEST_F(EditorTest, SamplePlanIsTakenForTheShownFloor) {
    ed->load_project(project());
    ed->switch_floor("f2");
    // Takes away whatever loading and switching floors asked for, so that the request read further
    // down is the one from use_sample_plan.
    ed->take_request();
    const auto rev = ed->revision;
    ed->use_sample_plan();
    // A reference into the floors vector, valid as long as no floor is added or removed.
    const model::Floor& f = ed->floors[1];
    EXPECT_EQ(f.plan_name, std::optional<std::string>("Musterplan"));
    EXPECT_EQ(f.width_m, razad_planer::kSamplePlanWidthM);
    EXPECT_EQ(f.crop, razad_planer::kSamplePlanCrop);
    EXPECT_TRUE(f.has_plan);
    EXPECT_TRUE(ed->floors_dirty);
    EXPECT_EQ(ed->revision, rev + 1);
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Loading);
    EXPECT_EQ(ed->message, std::optional<std::string>("Musterplan übernommen, wird gespeichert …"));
    auto stored = ed->take_request();
    ASSERT_TRUE(stored);
    // Refers into stored, which therefore has to stay alive for the checks below.
    auto& plans = std::get<EditorAction::ReplacePlan>(stored->v).plans;
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].first, "f2");
    EXPECT_EQ(plans[0].second, razad_planer::sample_plan_png());
    // The image goes to the server at once; its floor values are no undo step that could part them.
    EXPECT_TRUE(ed->undo_stack.empty());
    // With nothing on the undo stack the call must change nothing, so the floor keeps the name of
    // the plan that was sent.
    ed->undo();
    EXPECT_EQ(ed->floors[1].plan_name, std::optional<std::string>("Musterplan"));
}

// ---------------------------------------------------------------------------------------------
// Page import

TEST(ImportTargets, SuggestionsSequencesAndProblems) {
    using F = razad_planer::import::FloorChoice;
    // Floor a has a plan and b has none; the suggestions depend on that flag.
    const std::vector<F> with_plan{{"a", "A", true}, {"b", "B", false}};
    using V = std::vector<ImportTarget>;
    // A single page goes to the shown floor even if that replaces its plan. Several pages start at
    // the shown floor only if it has no plan, and the rest become new floors, so no batch
    // overwrites a plan by suggestion. An unknown floor id gives new floors throughout.
    EXPECT_EQ(razad_planer::import::suggest_targets(1, with_plan, "a"), V{ImportTarget::floor("a")});
    EXPECT_EQ(razad_planer::import::suggest_targets(3, with_plan, "b"),
              (V{ImportTarget::floor("b"), ImportTarget::new_floor(), ImportTarget::new_floor()}));
    EXPECT_EQ(razad_planer::import::suggest_targets(3, with_plan, "a"), V(3, ImportTarget::new_floor()));
    EXPECT_EQ(razad_planer::import::suggest_targets(2, with_plan, "weg"), V(2, ImportTarget::new_floor()));

    // Skipped pages stay skipped and use up no floor. The others are dealt out in floor order
    // whatever they were set to before, and once the two floors are used up the last page becomes
    // a new one.
    EXPECT_EQ(razad_planer::import::sequential_targets(
                  {ImportTarget::skip(), ImportTarget::new_floor(), ImportTarget::floor("b"), ImportTarget::new_floor()},
                  {"A", "B"}),
              (V{ImportTarget::skip(), ImportTarget::floor("A"), ImportTarget::floor("B"), ImportTarget::new_floor()}));

    EXPECT_EQ(razad_planer::import::targets_problem({ImportTarget::floor("a"), ImportTarget::floor("a")}, 40),
              std::optional<std::string>("Eine Etage ist mehreren Seiten zugeordnet."));
    // New floors count on top of the existing ones: 38 + 3 = 41 is over the limit of 40, while 38
    // + 2 = 40 just fits.
    EXPECT_EQ(razad_planer::import::targets_problem(V(3, ImportTarget::new_floor()), 38),
              std::optional<std::string>("Höchstens 40 Etagen."));
    EXPECT_EQ(razad_planer::import::targets_problem(V(2, ImportTarget::new_floor()), 38), std::nullopt);
}

// The bytes need not be a real PNG, since the import passes them through as they are; distinct
// words let a test tell which page reached which floor.
razad_basis::PdfPage page(std::size_t number, std::string bytes = "png") {
    return razad_basis::PdfPage{std::move(bytes), picture(12, 16), number};
}

TEST_F(EditorTest, ImportReplacesCreatesAndListsFloorsForAlignment) {
    model::Project p = project();
    p.floors[1].has_plan = true;
    p.floors[0].crop = model::Crop{0.1, 0.1, 0.9, 0.9};
    p.floors[0].width_m = 20;
    p.floors[1].crop = model::Crop{0.1, 0.1, 0.9, 0.9};
    p.floors[1].width_m = 30;
    // The wall is what makes f1 a floor with content, while f2 has a plan but nothing drawn on it.
    // That difference decides below whether the scale is kept.
    p.walls.push_back(wall_on(std::nullopt, 0, 0, 1, 1));  // on f1
    ed->load_project(p);
    ed->plan_file = "Plan.PDF";
    ed->set_pdf_pages(std::vector{page(1, "eins"), page(2, "zwei"), page(3, "drei"), page(4, "vier")});
    ASSERT_TRUE(ed->import_pages);
    (*ed->import_pages)[0].target = ImportTarget::floor("f1");
    (*ed->import_pages)[1].target = ImportTarget::floor("f2");
    (*ed->import_pages)[2].target = ImportTarget::skip();
    (*ed->import_pages)[3].target = ImportTarget::new_floor();
    (*ed->import_pages)[3].name = "   ";
    // Page 3 is skipped, so four pages lead to three plans. Page 4 has a blank name and gets one
    // from its page number.
    ed->confirm_import();

    EXPECT_FALSE(ed->import_pages);
    EXPECT_FALSE(ed->floors[0].crop) << "replaced: the crop goes";
    EXPECT_EQ(ed->floors[0].width_m, 20) << "content waits for alignment with its scale";
    EXPECT_FALSE(ed->floors[1].crop);
    EXPECT_FALSE(ed->floors[1].width_m) << "an empty floor loses its scale";
    // f1 alone is listed: its wall was placed on the old plan and has to be aligned with the new
    // one. f2 has nothing to align.
    EXPECT_EQ(ed->align_waiting, std::vector<std::string>{"f1"});
    ASSERT_EQ(ed->floors.size(), 3u);
    EXPECT_EQ(ed->floors[2].name, "Seite 4");
    EXPECT_EQ(ed->floors[1].plan_name, std::optional<std::string>("Plan.PDF, Seite 2"));
    EXPECT_EQ(ed->message, std::optional<std::string>("3 Seiten übernommen, wird gespeichert …"));
    auto stored = ed->take_request();
    ASSERT_TRUE(stored);
    auto& plans = std::get<EditorAction::ReplacePlan>(stored->v).plans;
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0], (std::pair<std::string, std::string>{"f1", "eins"}));
    // The id of the new floor is made during the import, so it is compared with the floor list. A
    // mismatch would store the plan under a floor that does not exist.
    EXPECT_EQ(plans[2].first, ed->floors[2].id);
    EXPECT_EQ(plans[2].second, "vier");
}

// A card whose page goes onto a floor with a plan says it replaces that plan; onto a floor without
// one it says the floor gets its first plan, and nothing of replacing.
TEST_F(EditorTest, ImportCardSaysReplacedOnlyForAFloorWithAPlan) {
    namespace import = razad_planer::import;
    const std::vector<import::FloorChoice> floors{{"f1", "EG Raster", false}, {"f2", "OG", true}};
    auto name = [&](const std::string& id) {
        for (const auto& f : floors)
            if (f.id == id) return f.name;
        return std::string("?");
    };
    // The badge is recognised by its colour in the drawn vertices, so this value has to match the
    // one the card uses.
    const ImU32 replaced_badge = IM_COL32(234, 88, 12, 255);
    const struct {
        ImportTarget target;
        const char* text;
        bool replaced;
    } cases[] = {
        {ImportTarget::floor("f1"), "Auf EG Raster (noch ohne Plan)", false},
        {ImportTarget::floor("f2"), "Ersetzt: OG", true},
        {ImportTarget::new_floor(), "Neue Etage", false},
        {ImportTarget::skip(), "Nicht übernehmen", false},
    };
    Headless gui;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(import::target_text(c.target, floors, name), c.text);
        // Replaces the cards of the previous case, so the reference taken next must be fetched
        // anew in each round.
        ed->set_pdf_pages(std::vector{page(1)});
        import::ImportPage& card = (*ed->import_pages)[0];
        card.target = c.target;
        // Dear ImGui's draw data holds until the next frame begins, so it is examined before
        // another one is drawn.
        const ImDrawData* drawn =
            gui.frame([&] { import::import_card(card, 240, floors, name, IM_COL32(37, 99, 235, 255)); });
        EXPECT_EQ(drawn_in(drawn, replaced_badge), c.replaced);
    }
}

// The confirm button counts a floor's first plan as such, as its card does, not as a replaced one.
TEST(ImportTargets, TheConfirmButtonCountsFirstPlansApart) {
    namespace import = razad_planer::import;
    // The button's count of first plans is left out when it is zero, whereas new and replaced are
    // named even at zero. A floor id that is not in the list counts as replaced.
    const std::vector<import::FloorChoice> floors{{"f1", "EG", true}, {"f2", "OG", false}, {"f3", "UG", false}};
    const struct {
        std::vector<ImportTarget> targets;
        const char* text;
    } cases[] = {
        {{ImportTarget::floor("f1")}, "Übernehmen (0 neu, 1 ersetzt)"},
        {{ImportTarget::floor("f2")}, "Übernehmen (0 neu, 1 erster Plan, 0 ersetzt)"},
        {{ImportTarget::floor("f2"), ImportTarget::floor("f3"), ImportTarget::new_floor(), ImportTarget::floor("f1")},
         "Übernehmen (1 neu, 2 erste Pläne, 1 ersetzt)"},
        {{ImportTarget::floor("gone")}, "Übernehmen (0 neu, 1 ersetzt)"},
        {{ImportTarget::skip(), ImportTarget::skip()}, "Nichts gewählt"},
    };
    for (const auto& c : cases) EXPECT_EQ(import::confirm_text(c.targets, floors), c.text);
}

// "PDF wird aufbereitet …" stands while the pages of a PDF are drawn and offered; closing the import
// window without taking a page, with "Abbrechen" or its close button, takes it back, on every floor.
// Pages of the file that could not be drawn are named in the window above those that were.
TEST_F(EditorTest, ClosingTheImportWindowTakesBackThatThePdfIsBeingPrepared) {
    ed->load_project(project());
    Headless gui;
    const std::function<void()> body = [&] { ed->ui(true); };
    const std::string failed = "PDF-Seite zu komplex: Seite 2 liess sich nicht mit 64 MB Speicher lesen";
    for (const std::string_view close : {"Abbrechen", "#CLOSE"}) {
        SCOPED_TRACE(close);
        // No such file is needed, because a PDF's path is merely passed on; the rendered pages are
        // supplied by hand below.
        ASSERT_TRUE(ed->open_plan_path((dir / "Plan.pdf").string()));
        EXPECT_EQ(ed->message, std::optional<std::string>("PDF wird aufbereitet …"));
        // Pages 1 and 3 arrive together with the reason page 2 is absent, so a partly failed PDF
        // still opens the window with two cards.
        gui.frame([&] { ed->set_pdf_pages(std::vector{page(1), page(3)}, failed); });
        ASSERT_TRUE(ed->import_pages);
        EXPECT_EQ(ed->import_pages->size(), 2u);
        EXPECT_TRUE(drawn_in(gui.frame(body), razad_basis::theme::alarm_colour())) << "what failed is shown";
        if (close == "Abbrechen") {
            ASSERT_TRUE(press_item(gui, body, "Grundriss übernehmen", {close}));
        } else {  // the close button at the right end of the title bar
            const ImGuiWindow* window = window_named("Grundriss übernehmen");
            ASSERT_NE(window, nullptr);
            HeadlessInput in;
            // The button is a square of one font size set in from the right edge by the frame
            // padding, so half a font size further left is its centre.
            in.mouse = {window->Pos.x + window->Size.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() / 2,
                        window->Pos.y + window->TitleBarHeight() / 2};
            // Hover, press, release: the button has to be under the pointer before it goes down,
            // and the click counts on the release.
            for (const bool down : {false, true, false}) {
                in.mouse_down = down;
                gui.frame(body, in);
            }
        }
        EXPECT_FALSE(ed->import_pages);
        EXPECT_FALSE(ed->import_failed);
        EXPECT_EQ(ed->message, std::nullopt);
        // Both floors are visited because a message can belong to one floor; it must not reappear
        // on either.
        for (const char* floor : {"f2", "f1"}) {
            ed->switch_floor(floor);
            gui.frame(body);
            EXPECT_EQ(ed->message, std::nullopt) << floor;
        }
    }
    // Without a page that failed the window shows nothing of the kind.
    ASSERT_TRUE(ed->open_plan_path((dir / "Plan.pdf").string()));
    gui.frame([&] { ed->set_pdf_pages(std::vector{page(1)}); });
    EXPECT_FALSE(drawn_in(gui.frame(body), razad_basis::theme::alarm_colour()));
}

TEST_F(EditorTest, ImportSkipsAPageWhoseFloorWasDeletedMeanwhile) {
    ed->load_project(project());
    ed->plan_file = "Haus.png";
    ed->set_pdf_pages(std::vector{page(1, "eins"), page(2, "zwei")});
    (*ed->import_pages)[0].target = ImportTarget::floor("f2");
    (*ed->import_pages)[1].target = ImportTarget::floor("f1");
    // The floor disappears while the import window is open, so its card now points to an id that
    // no longer exists. confirm_import has to drop that page and still take the other.
    ed->remove_floor("f2");
    ed->confirm_import();
    auto stored = ed->take_request();
    ASSERT_TRUE(stored);
    auto& plans = std::get<EditorAction::ReplacePlan>(stored->v).plans;
    // An entry for f2 here would send a plan for a floor that is gone.
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].first, "f1");
    EXPECT_EQ(ed->floors[0].plan_name, std::optional<std::string>("Haus.png"));
    EXPECT_EQ(ed->message, std::optional<std::string>("1 Seite übernommen, wird gespeichert … Seite 1 nicht "
                                                      "übernommen: die Etage gibt es nicht mehr."));
}

TEST_F(EditorTest, AnImageFileBecomesAOnePageImportInTheNextFrame) {
    ed->load_project(project());
    // 3000 x 1500 is larger than the thumbnail's longest side of 1200, so it is scaled by 0.4 to
    // 1200 x 600 while the stored bytes keep full size.
    auto png = image::encode_png(picture(3000, 1500, {20, 40, 60, 255}));
    ASSERT_TRUE(png);
    std::ofstream((dir / "grundriss.png").string(), std::ios::binary) << png.value();
    // The call just reads the bytes into pending_image; decoding them and opening the import
    // window happens in the next ui call.
    ASSERT_FALSE(ed->open_plan_path((dir / "grundriss.png").string()));
    Headless gui;
    gui.frame([&] { ed->ui(true); });
    ASSERT_TRUE(ed->import_pages);
    ASSERT_EQ(ed->import_pages->size(), 1u);
    const auto& card = (*ed->import_pages)[0];
    EXPECT_EQ(card.page.thumb.width, 1200u);
    EXPECT_EQ(card.page.thumb.height, 600u);
    EXPECT_EQ(card.page.png, png.value()) << "the file's bytes go unchanged";
    EXPECT_EQ(card.target, ImportTarget::floor("f1"));
    EXPECT_FALSE(ed->autosave_due()) << "the dialog holds the automatic save";

    // Set directly to bypass the extension check, as a file with a fitting name may still hold
    // something that is no image. The failure then shows up as a message at decoding.
    ed->pending_image = std::string("kein Bild");
    gui.frame([&] { ed->ui(true); });
    ASSERT_TRUE(ed->message);
    EXPECT_TRUE(ed->message->starts_with("Bild nicht lesbar: ")) << *ed->message;
}

// While files are dragged over the window the plan shows where to drop them: a dimmed canvas with a
// blue frame and the hint, over every window; not without edit right nor while a PDF is rendered.
TEST_F(EditorTest, FilesDraggedOverShowTheDropZone) {
    ed->load_project(project());
    Headless gui;
    const struct {
        const char* name;
        bool dragged, editable, pdf_pending, shown;
    } cases[] = {
        {"nothing dragged", false, true, false, false},
        {"files dragged", true, true, false, true},
        {"without edit right", true, false, false, false},
        {"while a PDF is rendered", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drag state belongs to the platform layer and not to the editor, so it outlives the
        // fixture; that is why it is set back to false after the loop, or later tests would draw
        // the drop zone too.
        razad_platform::file_drag::note(c.dragged);
        ed->pdf_pending = c.pdf_pending;
        const ImDrawData* drawn = gui.frame([&] { ed->ui(c.editable); });
        // Frame and dimming are checked separately by their vertex colours, so a case fails if one
        // of them appears without the other.
        EXPECT_EQ(drawn_in(drawn, IM_COL32(96, 165, 250, 255)), c.shown);
        EXPECT_EQ(drawn_in(drawn, IM_COL32(0, 0, 0, 150)), c.shown);
    }
    razad_platform::file_drag::note(false);
}

}  // namespace
}  // namespace razad_test
