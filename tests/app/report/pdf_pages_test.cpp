// Pages as a user brings them: drawn so densely that the recognition gives up. Read as the worker
// reads them and handed to the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/report/pdf.h"
#include "app/report/pdf_vector.h"
#include "editor_reads.h"
#include "pdf_fixture.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/walls/find_run.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/wallfind.h"
#include "support/cad_plan.h"

namespace {

namespace vw = razad_planer::vecwalls;
namespace pdfium = veriroz_razad::pdfium;

class PdfPages : public PdfTest {
protected:
    // The first page of a one-page PDF with this page, as the reader gives it.
    razad_platform::Result<vw::VecPage> read(const razad_test::PdfPageSpec& page) {
        razad_test::PdfSpec spec;
        spec.pages.push_back(page);
        return veriroz_razad::pdf_vector::read(pdf("page.pdf", spec), 1);
    }
};

std::string too_dense(const vw::VecPage& page) {
    return "Die Seite ist zu dicht gezeichnet für die Wanderkennung (" + std::to_string(page.segs.size()) + " Linien, " +
           std::to_string(page.fills.size()) + " Flächen). Dafür die Bild-Erkennung nutzen.";
}

// The small house with a field of hairlines beside it, each its own path, a tenth of a point
// apart: too many lines lie near one another for the recognition's work.
razad_test::PdfPageSpec dense_page() {
    razad_test::PdfPageSpec page = razad_test::cad_page(razad_test::sample_house());
    page.content += " q 0.1 w";
    for (int k = 0; k < 6000; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, " 560 %.1f m 800 %.1f l S", 50 + 0.1 * k, 50 + 0.1 * k);
        page.content += line;
    }
    page.content += " Q";
    return page;
}

}  // namespace

// However much work a recognition may do, it gives the page's walls or says that the page is drawn
// too densely: wherever the work runs out, the step it runs out in leaves the steps after it whole
// lists, and no step runs on.
TEST_F(PdfPages, WhereverTheWorkRunsOutThePageIsTooDenseNeverAnInternalError) {
    auto page = read(razad_test::cad_page(razad_test::sample_house()));
    ASSERT_TRUE(page) << page.error();
    // The least work that recognises the page: the work done is the same up to any limit.
    std::uint64_t low = 0, high = 1;
    while (!vw::recognise(*page, high)) low = high, high *= 2;
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (vw::recognise(*page, mid))
            high = mid;
        else
            low = mid;
    }
    auto whole = vw::recognise(*page, high);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->walls, vw::detect(*page));
    for (std::uint64_t k = 0; k < 400; ++k) {
        const std::uint64_t limit = high * k / 400;
        auto cut = vw::recognise(*page, limit);
        ASSERT_FALSE(cut) << limit;
        EXPECT_EQ(cut.error(), too_dense(*page)) << limit;
    }
}

// A page drawn too densely for the recognition says so after "Aus PDF lesen …" and after an import
// that enters the walls at once; a plain import says nothing and leaves the floor to "Wände
// erkennen" on its picture.
TEST_F(PdfPages, ADensePageSaysSoWhereverItIsRead) {
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    spec.pages.push_back(dense_page());
    const std::string path = pdf("Dicht.pdf", spec);
    auto page = veriroz_razad::pdf_vector::read(path, 1);
    ASSERT_TRUE(page) << page.error();
    const std::string dense = too_dense(*page);

    {
        SCOPED_TRACE("Aus PDF lesen");
        razad_planer::FloorPlanEditor ed;
        ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));
        razad_planer::wallfind::pdf_chosen(ed, path);
        ASSERT_NO_FATAL_FAILURE(render_asked(ed));
        EXPECT_EQ(hand_reads(ed), std::vector<std::string>{dense});
        EXPECT_FALSE(ed.wall_find->pdf_reading);
    }
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "import, walls entered" : "import");
        razad_planer::FloorPlanEditor ed;
        ed.load_project(razad_test::one_floor_project());
        ASSERT_TRUE(ed.open_plan_path(path));
        ed.set_pdf_pages(veriroz_razad::pdf::render(path));
        ed.wall_find->detect_walls_now = enter;
        ed.confirm_import();
        const std::optional<std::string> before = ed.message;
        EXPECT_EQ(hand_reads(ed), std::vector<std::string>{enter ? "EG: " + dense : before.value_or("")});
        EXPECT_TRUE(ed.walls.empty());
        EXPECT_FALSE(ed.wall_find->pdf_walls.contains("f-eg"));
        EXPECT_TRUE(ed.wall_find->pdf_enter_floors.empty());
    }
}
