// The company's wall types through the whole program: the server holds them, the running program
// takes them into the editor's library, an administrator changes one in the window "Wandtypen" and
// saves it, and the canvas colour, the coverage analysis and the report's heat image follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/report/images.h"
#include "app/report/report_prep.h"
#include "app/report/window.h"
#include "app/shell/wall_types.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "planer/analysis/analysis.h"
#include "planer/editor/lib.h"
#include "shared/json.h"
#include "shell.h"
#include "support/api_server.h"
#include "support/windows.h"

using namespace veriroz_razad::app;
using namespace std::chrono_literals;
using razad_planer::FloorPlanEditor;
using razad_shared::walltype::WallType;
namespace model = razad_shared::model;
namespace report = veriroz_razad::report;

namespace {

class CompanyWallTypes : public razad_test::AppFixture {
protected:
    // Frames of the whole program until `done` holds (the worker and the analysis answer in their
    // own time); the draw data of the last one.
    ImDrawData* until(const std::function<bool()>& done) {
        ImDrawData* drawn = nullptr;
        for (int i = 0; i < 4000; ++i) {
            drawn = gui->frame(body());
            if (done()) return drawn;
            std::this_thread::sleep_for(2ms);
        }
        ADD_FAILURE() << "the program did not get there";
        return drawn;
    }
    std::function<void()> body() {
        return [this] { app->update(window); };
    }
    bool analysed() const {
        const FloorPlanEditor& ed = app->editor;
        return ed.analysis && ed.analysis->grid && !ed.analysis->refining();
    }
    const WallType* library_type(std::string_view id) const { return app->editor.wall_type_by_id(id); }
    static ImU32 shown(const model::Wall& w, const WallType& t) {
        return razad_basis::theme::straight(FloorPlanEditor::wall_color(w, &t));
    }

    // One origin and four measured points on the ground floor; a wall of the company's type
    // across the floor, with the origin on one side of it.
    static model::Project project() {
        model::Project p;
        p.id = "p-wand";
        p.name = "Schulhaus";
        p.floors = {model::Floor{"eg", "Erdgeschoss", false, {}, {}, {}, {}}};
        auto point = [](std::string id, model::PointKind kind, double x, double y,
                        std::vector<std::pair<std::string, std::int32_t>> values) {
            model::MeasurementPoint m;
            m.id = m.label = std::move(id);
            m.kind = kind;
            m.x = x, m.y = y;
            m.floor_id = "eg";
            for (const auto& [origin, dbm] : values) {
                model::Measurement& me = m.measurements.emplace_back();
                me.origin_id = origin;
                me.manual[0] = dbm;
            }
            m.update_best();
            return m;
        };
        using K = model::PointKind;
        p.points = {point("o1", K::Origin, 0.2, 0.3, {}), point("m1", K::Measurement, 0.3, 0.3, {{"o1", -55}}),
                    point("m2", K::Measurement, 0.4, 0.4, {{"o1", -66}}),
                    point("m3", K::Measurement, 0.7, 0.8, {{"o1", -88}}),
                    point("m4", K::Measurement, 0.1, 0.9, {{"o1", -79}})};
        model::Wall wall;
        wall.id = "w1";
        wall.floor_id = "eg";
        wall.x1 = 0.5, wall.y1 = 0.0, wall.x2 = 0.5, wall.y2 = 1.0;
        wall.material = model::WallMaterial::Concrete;
        wall.wall_type = "eigen-f90";
        p.walls = {wall};
        return p;
    }

    razad_test::ApiServer server;
};

}  // namespace

TEST_F(CompanyWallTypes, AnEditedTypeReachesCanvasAnalysisAndReport) {
    // The server holds the company's fire wall and its attenuation for concrete.
    WallType fire{"eigen-f90", "Brandschutzwand F90", {10, 40, 200}, 18, 6, razad_shared::walltype::Hatch::Cross,
                  model::WallMaterial::Concrete, razad_shared::walltype::Opening::Wall, false};
    WallType concrete;
    for (const WallType& t : razad_shared::walltype::builtin_wall_types())
        if (t.id == "sia-beton") concrete = t;
    concrete.attenuation_db = 20;
    concrete.builtin = false;
    server.set_wall_types(nlohmann::json::parse(razad_shared::json::compact(std::vector<WallType>{concrete, fire})));
    const model::Project p = project();
    server.add_project(nlohmann::json::parse(razad_shared::json::compact(p)));
    server.add_user({"", "ada", "geheim123", "Ada Keller", "technician", std::nullopt});

    auto& a = start();
    log_in(server.base(), "ada", "geheim123");
    ASSERT_TRUE(a.session) << a.login_error.value_or("");
    a.session->user.is_admin = true;  // the administration made her an administrator
    a.experimental.visible = a.experimental.heatmap = a.experimental.simulation = true;
    a.tab = Tab::Grundriss;
    a.editor.load_project(p);
    // The wall tool is offered once the project list says that she may edit the project.
    until([&] {
        return std::any_of(a.projects.begin(), a.projects.end(), [&](const model::Project& r) { return r.id == p.id; });
    });
    a.editor.tool = razad_planer::Tool::Wall;

    // The company's list arrives and reaches the editor: the canvas draws the wall in its colour,
    // the analysis weakens it by the company's attenuation.
    ImDrawData* drawn = until([&] { return library_type("eigen-f90") && analysed(); });
    ASSERT_TRUE(library_type("eigen-f90"));
    EXPECT_EQ(a.wall_types, (std::vector<WallType>{concrete, fire}));
    EXPECT_EQ(veriroz_razad::wall_types::load_cache(), a.wall_types) << "kept on this computer";
    EXPECT_TRUE(a.editor.can_edit_wall_types);
    EXPECT_EQ(library_type("sia-beton")->attenuation_db, 20);
    const model::Wall& wall = p.walls[0];
    EXPECT_TRUE(drawn_in(drawn, shown(wall, fire)));
    const razad_planer::analysis::GridView before = *a.editor.analysis->grid;
    a.open_report(p, {});
    until([&] { return a.preview && !a.preview->preview; });
    const report::ReportInputs report_before = a.preview->inputs();
    // The report window moved aside, as the user does to reach the plan's tool row.
    ImGui::SetWindowPos("Messprotokoll · Vorschau", {1100, 700});

    // The administrator opens the window from the wall tool's row, makes the wall stronger and
    // red, and saves.
    ASSERT_TRUE(razad_test::press_item(*gui, body(), "##plan_box4", {"Wandtypen …"}));
    ASSERT_TRUE(a.editor.wall_types_open);
    ASSERT_TRUE(a.editor.wall_types_edit);
    std::vector<WallType>& work = *a.editor.wall_types_edit;
    ASSERT_EQ(work.size(), 2u);
    work[1].attenuation_db = 35;
    work[1].color = {200, 30, 30};
    server.clear_seen();
    ASSERT_TRUE(razad_test::press_item(*gui, body(), "Wandtypen", {"Speichern"}));
    fire = work[1];

    EXPECT_EQ(a.editor.message, "Wandtypen gespeichert");
    EXPECT_EQ(a.wall_types[1], fire);
    EXPECT_EQ(veriroz_razad::wall_types::load_cache(), a.wall_types);
    until([&] { return server.wall_types().size() == 2 && server.wall_types()[1]["attenuation_db"] == 35.0; });
    drawn = until([&] { return analysed(); });
    EXPECT_EQ(library_type("eigen-f90")->attenuation_db, 35);
    EXPECT_TRUE(drawn_in(drawn, shown(wall, fire)));
    EXPECT_NE(a.editor.analysis->grid->cells, before.cells) << "the analysis weakens by the new attenuation";

    // The report window's jobs take the new library, and its heat image is made anew.
    until([&] { return a.preview && !a.preview->preview; });
    const report::ReportInputs report_after = a.preview->inputs();
    EXPECT_EQ(razad_shared::walltype::library(a.wall_types), report_after.wall_types);
    report::ReportOptions options;
    options.heat = report::ReportHeat::Simulated;
    auto heat = [&](const report::ReportInputs& in) {
        return veriroz_razad::report_prep::heat(in.project, "eg", options, std::nullopt, in.wall_types, [&] {
            return report::heat_image(in.project, "eg", "eg", options, nullptr, in.wall_types);
        });
    };
    const report::HeatImage old_heat = heat(report_before), new_heat = heat(report_after);
    ASSERT_TRUE(old_heat && new_heat);
    EXPECT_NE(old_heat->pixels, new_heat->pixels);
}
