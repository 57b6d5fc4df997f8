// Imports a CAD PDF of two pages (a drawn house at 1:100 and a scanned page) into a project of the
// loopback server with "Wände gleich erkennen und eintragen" ticked, in the running program, for
// looking at it under Xvfb: cad_walls_preview <light|dark> <folder> writes import.png (the import
// dialog with the switch), walls.png (the house's walls entered with the scale offered),
// scan.png (the scanned page's floor), reading.png and choice.png (the PDF of "Aus PDF lesen …"
// prepared, and its page choice) and
// example.png (the walls like the clicked west wall proposed from the page's line work).
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app_preview.h"
#include "basis/settings.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/walls/find_run.h"
#include "planer/walls/wallfind.h"
#include "support/api_server.h"
#include "support/cad_plan.h"
#include "support/pdf_maker.h"

namespace app = veriroz_razad::app;
using nlohmann::json;

int main(int argc, char** argv) {
    const razad_preview::AppPreview preview{
        .width = 1400, .height = 900, .title = "CAD-Wände", .fill = [](razad_test::ApiServer& server) {
            server.add_project({{"name", "Einfamilienhaus Muster"}, {"customer_name", "Muster AG"},
                                {"points", json::array()}, {"walls", json::array()},
                                {"floors", json::array({{{"id", "f-eg"}, {"name", "EG"}}})}, {"has_plan", false},
                                {"created_at", "2024-05-17T08:03:12Z"}, {"updated_at", "2024-05-17T08:03:12Z"}});
        }};
    return preview.run(argc, argv, [&](app::RazadApp& razad, razad_test::ApiServer&, const auto& frames) {
        razad_test::PdfSpec spec;
        spec.pages.push_back(razad_test::cad_page(razad_test::sample_house()));
        spec.pages.push_back(razad_test::pdf_page(
            "q 500 0 0 400 100 100 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x30\xa0\xa0\x30 EI Q BT /F1 18 Tf 100 540 Td "
            "(Eingescannter Plan) Tj ET",
            842, 595));
        const std::string pdf = razad_test::write_pdf((std::filesystem::path(argv[2]) / "Haus.pdf").string(), spec);

        razad.auto_connect = false;
        frames(20, nullptr);  // the project list arrives
        if (razad.projects.empty()) return;
        razad.select_now(razad.projects[0].id);
        razad.tab = app::Tab::Grundriss;
        frames(10, nullptr);
        // The user picks the PDF in the file dialog of "Plan laden".
        if (auto render = razad.editor.open_plan_path(pdf)) razad.editor.request(std::move(*render));
        for (int i = 0; i < 200 && !razad.editor.import_pages; ++i) frames(1, nullptr);
        razad.editor.wall_find->detect_walls_now = true;
        frames(4, "import.png");

        razad.editor.confirm_import();
        for (int i = 0; i < 300 && (!razad.editor.wall_find->pdf_read_floors.empty() || !razad.editor.wall_find->pdf_reads.empty());
             ++i)
            frames(1, nullptr);
        razad.editor.switch_floor(razad.editor.floors[0].id);
        razad.editor.tool = razad_planer::Tool::Wall;  // walls are drawn while the wall tool is active
        frames(30, "walls.png");
        razad.editor.accept_scale_offer();
        frames(4, "scale.png");
        if (razad.editor.floors.size() > 1) razad.editor.switch_floor(razad.editor.floors[1].id);
        frames(10, "scan.png");

        // "Aus PDF lesen …" with the PDF chosen: its pages are rendered and the plan's page offered.
        razad_planer::FloorPlanEditor& ed = razad.editor;
        ed.switch_floor(ed.floors[0].id);
        razad.experimental.heatmap = true;  // the recognition and the finder's row show with the analysis
        razad_planer::wallfind::pdf_chosen(ed, pdf);
        frames(2, "reading.png");
        for (int i = 0; i < 200 && !ed.wall_find->page_pick; ++i) frames(1, nullptr);
        frames(4, "choice.png");

        // The first page is read for the finder. With the entered walls gone, a click on the west
        // wall in example mode proposes the walls that look like it, dashed.
        if (!ed.wall_find->page_pick) return;
        ed.wall_find->page_pick->page = 1;
        ed.confirm_page_pick();
        for (int i = 0; i < 300 && !ed.message.value_or("").starts_with("PDF gelesen:"); ++i) frames(1, nullptr);
        ed.walls.erase_if([&](const razad_shared::model::Wall& w) { return ed.belongs_to(w.floor_id, ed.current_floor); });
        ed.proposals.clear();
        ed.tool = razad_planer::Tool::Wall;
        ed.wall_find->picking = true;
        ed.example_click(100.0 / 842, 230.0 / 595);
        frames(10, "example.png");
    });
}
