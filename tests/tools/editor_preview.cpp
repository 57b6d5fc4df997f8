// Draws the "Grundriss" screen in a real window and saves it as a PNG, for looking at it under
// Xvfb: editor_preview <scene> <out.png> [<width>x<height>, 1400x860 when not given] with the
// scenes plan, import, keys, dark and drop (files
// dragged over the window), and the canvas
// scenes canvas, canvasdark and canvaszoom (walls, a shape, points with bubbles, notes, a zone) and
// canvasheat (the same with the heat image, iso lines and a repeater proposal), canvaspoint (one
// measured point selected, its measurements in the side panel), and canvasmarks and
// canvasmarksdark (the same with the change marks of a merge: the bar and the marks on the plan),
// canvaslive and canvaslivedark (a live session: the status row with its members and the pointers
// of two others) and canvaslivelost (the session after the connection was lost), and walls and
// wallsdark (the wall tool with dashed wall proposals and their window, and the window "Wandtypen"
// with company types, an overridden attenuation and learned values, as an administrator sees it); detect: a drawn
// bitmap plan after "Wände erkennen", its walls proposed dashed; wallrow: the wall tool with all its
// options; portrait: a floor whose plan is a portrait sheet, as the first frames of a run show it;
// sidedrag: the side panel's edge dragged 120 points to the left, the button still held; scale:
// the window "Massstab" with a length typed; taken: five wall proposals taken on the ground floor,
// with the message that says so, and takenother: the upper floor shown right after; versions:
// seven versions in the version bar and a long message in the top bar; upper: the upper floor
// shown. The side panel has the width the settings in APPDATA give.
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "basis/pdf_page.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/editor/sample_plan.h"
#include "planer/walls/proposals.h"
#include "planer/sync/live.h"
#include "platform/file_drag.h"
#include "preview.h"
#include "../planer/walls/raster_plan.h"
#include "shared/walllearn.h"

namespace model = razad_shared::model;
namespace image = razad_basis::image;

namespace {

model::MeasurementPoint make_point(std::string id, std::string label, model::PointKind kind, double x, double y) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.kind = kind;
    p.x = x;
    p.y = y;
    return p;
}

// Two origins, measurement points with one to three measurements, a note, a rectangle room and an
// ignore zone on the first floor.
void add_canvas_fixture(model::Project& p) {
    p.points.push_back(make_point("o1", "U1", model::PointKind::Origin, 0.25, 0.62));
    p.points.push_back(make_point("o2", "U2", model::PointKind::Origin, 0.70, 0.45));
    struct Spec {
        double x, y;
        std::vector<std::pair<std::string, std::int32_t>> values;
    };
    const std::vector<Spec> specs{{0.40, 0.55, {{"o1", -62}, {"o2", -78}}},
                                  {0.55, 0.70, {{"o1", -71}, {"o2", -66}}},
                                  {0.33, 0.80, {{"o1", -58}}},
                                  {0.62, 0.58, {{"o2", -49}, {"o1", -88}}},
                                  {0.78, 0.80, {{"o2", -91}}},
                                  {0.45, 0.42, {}}};
    int n = 1;
    for (const Spec& s : specs) {
        model::MeasurementPoint m = make_point("m" + std::to_string(n), "M" + std::to_string(n),
                                               model::PointKind::Measurement, s.x, s.y);
        ++n;
        for (const auto& [origin, value] : s.values) {
            model::Measurement& me = m.measurements.emplace_back();
            me.origin_id = origin;
            me.manual[0] = value;
        }
        m.update_best();
        p.points.push_back(std::move(m));
    }
    model::MeasurementPoint note = make_point("n1", "N1", model::PointKind::Note, 0.15, 0.90);
    note.note = "Steckdose hinter dem Schrank";
    p.points.push_back(std::move(note));
    const double r[4] = {0.50, 0.78, 0.66, 0.92};
    const double c[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
    for (int i = 0; i < 4; ++i) {
        model::Wall w;
        w.id = "room" + std::to_string(i);
        w.x1 = c[i][0], w.y1 = c[i][1], w.x2 = c[(i + 1) % 4][0], w.y2 = c[(i + 1) % 4][1];
        w.group = "room";
        w.filled = true;
        w.material = model::WallMaterial::Concrete;
        p.walls.push_back(w);
    }
    model::Wall door;
    door.id = "door";
    door.x1 = 0.30, door.y1 = 0.5, door.x2 = 0.34, door.y2 = 0.5;
    door.wall_type = "sia-tuer-holz";
    door.material = model::WallMaterial::Wood;
    p.walls.push_back(door);
    model::IgnoreZone z;
    z.id = "z1";
    z.x1 = 0.08, z.y1 = 0.36, z.x2 = 0.18, z.y2 = 0.48;
    p.zones.push_back(z);
}

// The marks a merge of Ben's and Zora's changes leaves on the canvas fixture: a conflict on a room
// wall and on the ignore zone (deleted there), a new door, a changed point, a deleted point and a
// changed floor list.
std::vector<razad_shared::delta::Mark> fixture_marks(const model::Project& p) {
    using razad_shared::delta::ElemKind;
    using razad_shared::delta::Mark;
    model::Wall theirs = p.walls[2];
    theirs.x1 += 0.05, theirs.x2 += 0.05;
    const model::MeasurementPoint gone = make_point("m9", "M9", model::PointKind::Measurement, 0.52, 0.30);
    return {Mark{ElemKind::Wall, theirs.id, Mark::Conflict, "Ben Keller", theirs},
            Mark{ElemKind::Wall, "door", Mark::New, "Ben Keller", std::nullopt},
            Mark{ElemKind::Point, "m2", Mark::Changed, "Zora Abt", std::nullopt},
            Mark{ElemKind::Point, "m9", Mark::Deleted, "Zora Abt", gone},
            Mark{ElemKind::Zone, "z1", Mark::Conflict, "", razad_shared::delta::Gone{}},
            Mark{ElemKind::Point, "m4", Mark::Conflict, "Zora Abt", p.points[5]},
            Mark{ElemKind::Floors, "", Mark::Changed, "Ben Keller", std::nullopt}};
}

// The wall tool with proposals of three kinds, a company's own types (one overriding the
// attenuation of concrete) and learned values; the windows "Erkannte Wände" and "Wandtypen" open.
void add_wall_scene(razad_planer::FloorPlanEditor& ed) {
    namespace walltype = razad_shared::walltype;
    ed.tool = razad_planer::Tool::Wall;
    walltype::WallType own{"eigen-7f3a", "Brandschutzwand F90", {40, 40, 60}, 18.0, 6.0, walltype::Hatch::Cross,
                           model::WallMaterial::Concrete, walltype::Opening::Wall, false};
    walltype::WallType glass{"eigen-9b21", "Glastrennwand Büro", {0, 150, 160}, 4.5, 6.0, walltype::Hatch::Horizontal,
                             model::WallMaterial::Glass, walltype::Opening::Wall, false};
    walltype::WallType concrete = *std::find_if(ed.wall_types.begin(), ed.wall_types.end(),
                                                [](const walltype::WallType& t) { return t.id == "sia-beton"; });
    concrete.attenuation_db = 25;
    concrete.builtin = false;
    ed.set_custom_wall_types({concrete, own, glass});
    ed.can_edit_wall_types = true;
    ed.wall_types_open = true;
    ed.set_wall_learned_all({{"sia-beton", 12.26, 140}, {"eigen-7f3a", 16.8, 37}});
    std::vector<model::Wall> found;
    auto add = [&](double x1, double y1, double x2, double y2, const char* type, std::optional<double> thickness) {
        model::Wall w;
        w.id = "p" + std::to_string(found.size());
        w.floor_id = "eg";
        w.x1 = x1, w.y1 = y1, w.x2 = x2, w.y2 = y2;
        w.wall_type = type;
        if (const walltype::WallType* t = ed.wall_type_by_id(type)) w.material = t->base;
        w.thickness_m = thickness;
        found.push_back(w);
    };
    // Inside the sample plan's crop (y from 0.32).
    for (int i = 0; i < 5; ++i) add(0.35 + 0.05 * i, 0.55, 0.35 + 0.05 * i, 0.70, "sia-mauerwerk", 0.115 + 0.01 * i);
    add(0.30, 0.52, 0.62, 0.52, "eigen-7f3a", 0.2);
    add(0.30, 0.73, 0.62, 0.73, "eigen-7f3a", 0.24);
    add(0.65, 0.55, 0.65, 0.70, "fenster", std::nullopt);
    ed.set_found(found, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string scene = argv[1];
    int width = 1400, height = 860;
    if (argc > 3) std::sscanf(argv[3], "%dx%d", &width, &height);
    razad_preview::PreviewGl gl(width, height, "Grundriss");
    if (!gl.ok()) return 1;
    const bool canvas_scene = scene.rfind("canvas", 0) == 0;
    razad_basis::theme::install(scene == "dark" || scene == "canvasdark" || scene == "canvasmarksdark" ||
                                        scene == "canvaslivedark" || scene == "wallsdark"
                                    ? razad_basis::theme::ThemeMode::Dark
                                                : razad_basis::theme::ThemeMode::Light);
    {
        razad_planer::FloorPlanEditor ed;
        model::Project p;
        p.id = "p1";
        p.floors = {model::Floor{"eg", "Erdgeschoss", true, "Musterplan", razad_planer::kSamplePlanCrop,
                                 razad_planer::kSamplePlanWidthM, {}},
                    model::Floor{"og", "Obergeschoss", false, {}, {}, {}, {}},
                    model::Floor{"ug", "Keller", false, {}, {}, {}, {}}};
        model::Wall w;
        w.id = "w1";
        w.x1 = 0.2, w.y1 = 0.5, w.x2 = 0.6, w.y2 = 0.5;
        w.wall_type = "sia-mauerwerk";
        w.material = model::WallMaterial::Brick;
        p.walls.push_back(w);
        if (canvas_scene) add_canvas_fixture(p);
        ed.load_project(p);
        ed.server_backed = scene != "keys";
        ed.set_plan("eg", {razad_planer::sample_plan_image()});
        ed.selection = razad_planer::Selection{razad_planer::Selection::Kind::Wall, 0};
        if (canvas_scene) {
            ed.line_mode = 1;
            ed.pick_filter = razad_planer::PickFilter::All;
            ed.selected = {razad_planer::Selection{razad_planer::Selection::Kind::Wall, 0},
                           razad_planer::Selection{razad_planer::Selection::Kind::Point, 3}};
            ed.selection = ed.selected.back();
            if (scene == "canvaspoint") ed.selected = {*ed.selection};
            if (scene == "canvasheat") {
                ed.experimental->heatmap = ed.experimental->simulation = ed.experimental->repeater = true;
                ed.line_mode = 0;
            }
        }
        ed.set_message("Musterplan übernommen, wird gespeichert …");
        if (scene.rfind("canvaslive", 0) == 0) {
            using razad_shared::live::LiveMember;
            razad_shared::live::LiveState state{p.walls, p.points, p.zones, p.floors, p.devices, p.updated_at};
            ed.live_welcome("c1", true, std::move(state),
                            {LiveMember{"c1", "u1", "Anna Meier", {5, 150, 105}, true},
                             LiveMember{"c2", "u2", "Ben Keller", {220, 38, 38}, true},
                             LiveMember{"c3", "u3", "Cleo Roth", {124, 58, 237}, false}});
            ed.live_cursor("c2", "eg", 0.42, 0.33);
            ed.live_cursor("c3", "eg", 0.62, 0.72);
            if (scene == "canvaslivelost") ed.live_lost("Live unterbrochen: Verbindung vom Server zurückgesetzt");
        }
        if (scene.rfind("canvasmarks", 0) == 0) {
            model::Project shifted = p;
            shifted.points[5].x += 0.04;  // the other side's version of M4
            ed.set_marks(fixture_marks(shifted));
        }
        std::vector<model::PlanVersion> versions{
            model::PlanVersion{3, "eg", "2025-03-07T13:05:59Z", "Anna", "Musterplan", "", 4, 9, 0},
            model::PlanVersion{2, "eg", "2025-02-01T08:00:00Z", "Anna", {}, "vor Umbau", 2, 3, 0}};
        if (scene == "versions") {
            for (int day = 10; day <= 14; ++day)
                versions.push_back({day, "eg", "2025-01-" + std::to_string(day) + "T09:30:00Z", "Ben", {}, {}, 1, 1, 0});
            ed.set_message("Erdgeschoss: 214 Wände aus dem PDF eingetragen, Massstab 1:100 erkannt. Strg+Z macht es "
                           "rückgängig.");
        }
        ed.set_versions("eg", std::move(versions));
        if (scene == "import") {
            ed.plan_file = "Wohnhaus.pdf";
            auto sample = razad_planer::sample_plan_image();
            std::vector<razad_basis::PdfPage> pages;
            for (std::size_t i = 1; i <= 3; ++i)
                pages.push_back({"", image::resize(sample, 600, 455), i});
            ed.set_pdf_pages(std::move(pages));
        }
        razad_platform::file_drag::note(scene == "drop");
        if (scene == "detect") {
            ed.floors[0].width_m = 28.0;
            ed.floors[0].crop.reset();
            ed.walls.clear();
            ed.selection.reset();
            ed.set_plan("eg", {plan_drawing::drawn_plan().rgba()});
            ed.tool = razad_planer::Tool::Wall;
            ed.experimental->heatmap = true;
            ed.detect_clicked();
        }
        if (scene == "keys") {
            ed.keys_open = true;
            ed.rebinding = razad_planer::KeyAction::Wall;
        }
        if (scene.rfind("walls", 0) == 0) add_wall_scene(ed);
        if (scene == "wallrow") {
            ed.tool = razad_planer::Tool::Wall;
            ed.experimental->heatmap = true;
        }
        if (scene == "scale") {
            ed.tool = razad_planer::Tool::Scale;
            ed.scale_line = {razad_planer::PlanPos{0.3, 0.6}, razad_planer::PlanPos{0.5, 0.6}};
            ed.scale_text = "4,5";
        }
        if (scene == "taken" || scene == "takenother") {
            ed.tool = razad_planer::Tool::Wall;
            std::vector<model::Wall> found;
            for (int i = 0; i < 5; ++i) {
                model::Wall wall;
                wall.id = "t" + std::to_string(i);
                wall.floor_id = "eg";
                wall.x1 = wall.x2 = 0.35 + 0.05 * i, wall.y1 = 0.55, wall.y2 = 0.70;
                found.push_back(wall);
            }
            ed.set_found(found, false);
            ed.apply_proposal_choice(razad_planer::proposals::Choice::TakeAll);
        }
        if (scene == "upper") ed.switch_floor("og");
        if (scene == "portrait") {
            ed.floors[0].crop.reset();
            ed.set_plan("eg", {image::resize(razad_planer::sample_plan_image(), 700, 990)});
        }
        const int frames = scene == "canvasheat" || scene == "detect" ? 40 : scene == "sidedrag" ? 14 : 6;
        for (int frame = 0; frame < frames; ++frame) {
            // The coverage analysis and the recognition run on their own threads: give them time.
            if ((scene == "canvasheat" || scene == "detect") && frame > 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (frame == 4 && scene == "canvaszoom") ed.zoom_about(2.5f, {700, 420});
            if (frame == 3 && scene == "takenother") ed.switch_floor("og");
            gl.begin_frame([&] {
                if (scene != "sidedrag") return;
                // The edge lies at the panel's left; the pointer rests on it, presses, drags.
                ImGuiIO& io = ImGui::GetIO();
                io.MouseDrawCursor = true;
                const float edge = static_cast<float>(width) - ed.side_width;
                const float moved = std::clamp(static_cast<float>(frame - 8), 0.0f, 4.0f) * 30;
                io.MousePos = {edge - moved, static_cast<float>(height) / 2 + 60};
                io.MouseDown[0] = frame >= 7;
            });
            razad_preview::screen_window([&] { ed.ui(true); });
            ed.keys_window();
            const bool last = frame == frames - 1;
            if (last && std::getenv("PREVIEW_DEBUG")) {
                for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows)
                    std::fprintf(stderr, "%s pos %.0f,%.0f size %.0f,%.0f active %d\n", win->Name, win->Pos.x, win->Pos.y,
                                 win->Size.x, win->Size.y, win->Active);
            }
            const std::filesystem::path shot = argv[2];
            gl.end_frame({0.5f, 0.5f, 0.5f, 1}, last ? &shot : nullptr);
        }
    }
    return 0;
}
