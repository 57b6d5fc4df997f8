// The editor's page import of a real PDF: rendered by the PDF module as the application's worker
// does it, every page a floor.
#include "app/report/pdf.h"
#include "editor_reads.h"
#include "pdf_fixture.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"

namespace {

namespace pdf = veriroz_razad::pdf;
using razad_planer::EditorAction;
using razad_planer::import::ImportTarget;

TEST_F(PdfTest, ThreePagesOfAPdfBecomeThreeFloors) {
    // Points APPDATA at the test's own folder while the test runs, so whatever is stored under it
    // stays out of the user's profile.
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    // One drawing per page: a horizontal line, a vertical line and a filled red square.
    for (const char* line : {"0 0 0 RG 4 w 50 50 m 500 50 l S", "0 0 0 RG 4 w 50 50 m 50 700 l S",
                             "1 0 0 rg 100 100 200 200 re f"})
        spec.pages.push_back(razad_test::pdf_page(line));
    // This calls the fixture's function pdf. In pdf::render below the same name means the
    // namespace, because a lookup before :: ignores functions.
    const std::string path = pdf("Haus.pdf", spec);

    razad_planer::FloorPlanEditor ed;
    razad_shared::model::Project p;
    p.id = "p1";
    ed.load_project(p);
    // Opening the path only yields a request to render. The editor stays pending until hand_pages
    // delivers the result, which the test does in the worker's place.
    auto render = ed.open_plan_path(path);
    ASSERT_TRUE(render);
    EXPECT_TRUE(ed.pdf_pending);
    hand_pages(ed, pdf::render(std::get<EditorAction::RenderPdf>(render->v).path));
    EXPECT_FALSE(ed.pdf_pending);
    ASSERT_TRUE(ed.import_pages) << ed.message.value_or("");
    ASSERT_EQ(ed.import_pages->size(), 3u);
    EXPECT_EQ((*ed.import_pages)[0].target, ImportTarget::floor("main")) << "the first page onto the empty floor";
    EXPECT_EQ((*ed.import_pages)[1].target, ImportTarget::new_floor());
    EXPECT_TRUE((*ed.import_pages)[2].texture);

    ed.confirm_import();
    // Three and not four, because the first page fills the existing floor "main".
    ASSERT_EQ(ed.floors.size(), 3u);
    EXPECT_EQ(ed.floors[0].plan_name, std::optional<std::string>("Haus.pdf, Seite 1"));
    EXPECT_EQ(ed.floors[2].plan_name, std::optional<std::string>("Haus.pdf, Seite 3"));
    EXPECT_EQ(ed.floors[1].name, "Etage 2");
    auto stored = ed.take_request();
    ASSERT_TRUE(stored);
    const auto& plans = std::get<EditorAction::ReplacePlan>(stored->v).plans;
    ASSERT_EQ(plans.size(), 3u);
    for (const auto& [floor, bytes] : plans) {
        auto img = razad_basis::image::decode(bytes);
        ASSERT_TRUE(img) << img.error();
        // The longer side is always 3000 pixels, whichever way the page is turned.
        EXPECT_EQ(std::max(img.value().width, img.value().height), 3000u) << floor;
    }
    EXPECT_EQ(ed.message, std::optional<std::string>("3 Seiten übernommen, wird gespeichert …"));

    razad_planer::FloorPlanEditor broken;
    broken.load_project(p);
    // The file doesn't exist, so render returns an error, which is handed over in the same way as
    // pages.
    hand_pages(broken, pdf::render((dir / "fehlt.pdf").string()));
    EXPECT_FALSE(broken.import_pages);
    EXPECT_TRUE(broken.message) << "the renderer's error text becomes the message";
}

}  // namespace
