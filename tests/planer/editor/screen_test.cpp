// The "Grundriss" screen in whole frames at the program's default window size: the first fit of a
// plan, the side panel's edge and the rows of the top bar.
#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/image.h"
#include "basis/settings.h"
#include "planer/editor/align.h"
#include "planer/editor/editor.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "planer/walls/proposals.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/wallfind.h"
#include "shared/delta.h"
#include "support/headless.h"
#include "support/windows.h"

namespace razad_test {
namespace {

using razad_basis::settings::Settings;
using razad_planer::FloorPlanEditor;

// The rectangle of the area of the frame just drawn whose own name (after its parent's) is `name`
// followed by the toolkit's "_" and number.
ImRect area_rect(std::string_view name) {
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        const std::string_view full = w->Name;
        const std::string_view own = full.substr(full.rfind('/') + 1);
        if (w->Active && own.starts_with(name) && own.substr(name.size()).starts_with('_')) return w->Rect();
    }
    ADD_FAILURE() << "no area " << name;
    return {};
}

// What reading a PDF page gives when the page has one wall, drawn as a thick line.
razad_planer::wallfind::PdfRead one_wall_read() {
    razad_planer::vecwalls::VecPage page;
    page.width = 842, page.height = 595;
    razad_planer::vecwalls::Candidate line;
    line.a = {100, 100}, line.b = {700, 100};
    line.feature.thickness = 5;
    line.feature.source = 1;
    return {page, {line}, {line}};
}

class ScreenTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ed->load_project(project());
        ed->server_backed = true;  // with the version bar at the bottom
    }
    ImDrawData* frame(HeadlessInput in = {}) {
        return gui.frame([&] { ed->ui(true); }, in);
    }
    static HeadlessInput pointer(ImVec2 at, bool down) {
        HeadlessInput in;
        in.mouse = at;
        in.mouse_down = down;
        return in;
    }
    // The plan's rectangle on the screen.
    ImRect plan_on_screen() const {
        const ImVec2 a = ed->to_screen(canvas_min(), 0, 0), b = ed->to_screen(canvas_min(), 1, 1);
        return {a, b};
    }
    static ImVec2 canvas_min() { return area_rect("##central").Min; }
    // The side panel's left edge.
    static float side_edge() { return area_rect("##side").Min.x; }

    Headless gui;  // the default window, 1280 × 820
};

// ---------------------------------------------------------------------------------------------
// The first fit

// The first frame fits the plan before the bars over the canvas have been measured; once they
// have, the plan is fitted again between them, as long as nobody moved or zoomed it.
TEST_F(ScreenTest, TheFirstPlanIsFittedBetweenTheBarsOnceTheyAreMeasured) {
    ed->set_plan("f1", {picture(1000, 1414)});  // a portrait sheet fills the height
    for (int i = 0; i < 6; ++i) frame();
    const ImRect plan = plan_on_screen();
    const ImVec2 c = canvas_min();
    EXPECT_GE(plan.Min.y, c.y + ed->top_inset) << "not under the tool rows";
    EXPECT_LE(plan.Max.y, area_rect("##central").Max.y - ed->bottom_inset) << "not under the version bar";
    EXPECT_GT(ed->top_inset, 60) << "the bars were measured";
    EXPECT_GT(ed->bottom_inset, 0);
}

TEST_F(ScreenTest, AFittedPlanThatWasZoomedStaysWhereTheUserPutIt) {
    ed->set_plan("f1", {picture(1000, 1414)});
    frame();
    // The wheel over the canvas in the first frames, before the bars are measured.
    frame([] {
        HeadlessInput in = pointer({300, 400}, false);
        in.wheel = 1;
        return in;
    }());
    const float zoom = ed->zoom;
    const ImVec2 pan = ed->pan;
    for (int i = 0; i < 6; ++i) frame(pointer({300, 400}, false));
    EXPECT_EQ(ed->zoom, zoom);
    EXPECT_EQ(ed->pan.x, pan.x);
    EXPECT_EQ(ed->pan.y, pan.y);
}

// ---------------------------------------------------------------------------------------------
// The top bar

// The wall tool's option row is wider than the bar beside the widest side panel: it continues on
// the next line, and every control, "Wände erkennen (experimentell)" last of all, stays within
// the bar.
TEST_F(EditorTest, AnOptionRowWiderThanTheBarContinuesOnTheNextLine) {
    const ImU32 detect_text = IM_COL32(249, 80, 42, 255);
    for (const float side : {340.0f, 700.0f}) {
        SCOPED_TRACE(side);
        Settings settings;
        settings.plan_side_width = side;
        Settings::save(settings);
        fresh().load_project(project());
        ed->set_plan("f1", {picture(800, 600)});
        ed->tool = razad_planer::Tool::Wall;
        ed->experimental->heatmap = true;  // the wall recognition is offered
        Headless gui;  // the default window, 1280 × 820
        for (int i = 0; i < 4; ++i) gui.frame([&] { ed->ui(true); });
        const ImGuiWindow* bar = ImGui::FindWindowByName("##plan_box4");
        ASSERT_TRUE(bar);
        const float right = bar->Pos.x + bar->Size.x - bar->WindowPadding.x;
        EXPECT_LE(bar->ContentSizeIdeal.x, bar->Size.x - 2 * bar->WindowPadding.x + 0.5f) << "nothing beyond the edge";
        float detect_right = 0;
        for (const ImDrawVert& v : painted_since(bar->DrawList, {}).vertices)
            if (v.col == detect_text) detect_right = std::max(detect_right, v.pos.x);
        EXPECT_GT(detect_right, 0) << "the recognition is offered";
        EXPECT_LE(detect_right, right);
    }
}

// Nothing in the side panel, the top bar with its rows and message, or the version bar is cut at
// any width the side panel can take, whatever the panel and the bars show, in the program's
// default window and in a small one; the colour legend keeps on the canvas.
TEST_F(EditorTest, NothingInTheSidePanelOrTheBarsIsCutAtAnyPanelWidth) {
    using razad_planer::Selection;
    using razad_planer::Tool;
    using Edit = void (*)(FloorPlanEditor&);
    const std::pair<const char*, Edit> shown[] = {
        {"a wall selected", [](FloorPlanEditor& e) { e.selection = Selection{Selection::Kind::Wall, 0}; }},
        {"the wall tool with the recognition",
         [](FloorPlanEditor& e) {
             e.tool = Tool::Wall;
             e.experimental->heatmap = true;
         }},
        {"a measured point selected",
         [](FloorPlanEditor& e) {
             e.selection = Selection{Selection::Kind::Point, 1};
             e.tool = Tool::Point;
         }},
        {"an origin selected", [](FloorPlanEditor& e) { e.selection = Selection{Selection::Kind::Point, 0}; }},
        {"a point measured from a sender, with a second origin",
         [](FloorPlanEditor& e) {
             e.selection = Selection{Selection::Kind::Point, 2};
             e.measure->shown_measurement = 1;
         }},
        {"several selected",
         [](FloorPlanEditor& e) {
             e.selected = {Selection{Selection::Kind::Wall, 0}, Selection{Selection::Kind::Point, 1}};
             e.selection = e.selected.back();
         }},
        {"an origin placed", [](FloorPlanEditor& e) { e.tool = Tool::Origin; }},
        {"the crop tool", [](FloorPlanEditor& e) { e.tool = Tool::Crop; }},
        {"the scale tool", [](FloorPlanEditor& e) { e.tool = Tool::Scale; }},
        {"the marks of a merge with conflicts",
         [](FloorPlanEditor& e) {
             using razad_shared::delta::ElemKind;
             using razad_shared::delta::Mark;
             e.set_marks({Mark{ElemKind::Wall, e.walls[0].id, Mark::Conflict, "Zora Abt-Hinterberger", e.walls[0]},
                          Mark{ElemKind::Point, "m1", Mark::Conflict, "Ben Keller", razad_shared::delta::Gone{}},
                          Mark{ElemKind::Point, "o1", Mark::Changed, "Cleo Roth", std::nullopt}});
         }},
        {"a long message",
         [](FloorPlanEditor& e) {
             e.set_message("PDF gelesen: 12840 Linien, 214 Wände vorgeschlagen (gestrichelt). Prüfen, dann übernehmen "
                           "oder verwerfen.");
         }},
    };
    std::vector<model::PlanVersion> versions;
    for (int i = 1; i <= 7; ++i)
        versions.push_back({i, "f1", "2025-03-0" + std::to_string(i) + "T13:05:59Z", "Anna", {}, {}, 2, 3, 0});
    for (const ImVec2 window_size : {ImVec2{1280, 820}, ImVec2{1024, 700}})
    for (const auto& [what, edit] : shown)
        for (const float side : {210.0f, 260.0f, 340.0f, 420.0f, 500.0f, 580.0f, 640.0f, 700.0f}) {
            SCOPED_TRACE(std::string(what) + " beside a side panel of " + std::to_string(side) + " in a window " +
                         std::to_string(window_size.x) + " wide");
            Settings settings;
            settings.plan_side_width = side;
            Settings::save(settings);
            model::Project p = project();
            p.floors.push_back(floor_of("f3", "Dachgeschoss mit Estrich"));
            p.walls.push_back(wall_on("f1", 0.2, 0.5, 0.6, 0.5));
            model::MeasurementPoint origin = point_on("f1", "o1", 0.3, 0.3);
            origin.kind = model::PointKind::Origin;
            model::MeasurementPoint point = point_on("f1", "m1", 0.5, 0.6);
            point.measurements.emplace_back().origin_id = "o1";
            point.measurements.back().manual[0] = -71;
            point.update_best();
            model::MeasurementPoint sent = point_on("f1", "m2", 0.6, 0.6);  // by a sender, from two origins
            sent.measurements.emplace_back().origin_id = "o1";
            model::Measurement& by_sender = sent.measurements.emplace_back();
            by_sender.origin_id = "o2";
            by_sender.sender_id = "0581A2C3";
            by_sender.eep = "F6-02-01";
            by_sender.category = model::DeviceCategory::Presence;
            by_sender.ignored_other = 1;
            by_sender.timeline.emplace_back().dbm = -64;
            by_sender.original.count = 1;
            by_sender.original.min_dbm = by_sender.original.max_dbm = by_sender.original.avg_dbm = -64;
            model::MeasurementPoint second = origin;
            second.id = "o2";
            second.label = "Ursprung Treppenhaus";
            p.points = {origin, point, sent, second};
            fresh().load_project(p);
            ed->server_backed = true;
            ed->set_plan("f1", {picture(800, 600)});
            ed->set_versions("f1", versions);
            edit(*ed);
            Headless gui({}, window_size);
            for (int i = 0; i < 6; ++i) gui.frame([&] { ed->ui(true); });  // the plan fitted between the bars
            for (const char* area : {"##side", "##plan_box4", "##plan_box5"}) {
                const ImGuiWindow* window = razad_test::window_named(area);
                ASSERT_TRUE(window) << area;
                EXPECT_EQ(razad_test::cut_across(window), std::vector<std::string>{});
            }
            const ImGuiWindow* legend = razad_test::window_named("##scale_box");
            ASSERT_TRUE(legend);
            const ImRect canvas = area_rect("##central");
            EXPECT_GE(legend->Pos.x, canvas.Min.x) << "the legend keeps on the canvas";
            EXPECT_LE(legend->Pos.x + legend->Size.x, canvas.Max.x);
        }
}

// The floor that is open always has its tab in the floor row, whole or ending with "…", wherever it
// stands in the list and however narrow the row is: the strip of tabs scrolls to it.
TEST_F(EditorTest, TheOpenFloorAlwaysHasItsTabInTheFloorRow) {
    model::Project p = project();
    p.floors = {floor_of("ug", "Untergeschoss", true), floor_of("f1", "Erdgeschoss", true),
                floor_of("og1", "1. Obergeschoss", true), floor_of("og2", "2. Obergeschoss", true),
                floor_of("dg", "Dachgeschoss mit ausgebautem Estrich")};
    for (const ImVec2 window_size : {ImVec2{1280, 820}, ImVec2{1024, 700}})
        for (const float side : {210.0f, 340.0f, 500.0f, 700.0f})
            for (const model::Floor& open : p.floors) {
                SCOPED_TRACE(open.name + " open beside a side panel of " + std::to_string(side) + " in a window " +
                             std::to_string(window_size.x) + " wide");
                Settings settings;
                settings.plan_side_width = side;
                Settings::save(settings);
                fresh().load_project(p);
                ed->switch_floor(open.id);
                wait_for_floor_prints();  // the row is laid out with them
                Headless gui({}, window_size);
                // The row settles over a few frames: the arrows appear once the tabs overflow, and the
                // strip scrolls in the frame after.
                for (int i = 0; i < 8; ++i) gui.frame([&] { ed->ui(true); });
                ImGuiWindow* strip = razad_test::window_named("##tab_strip");
                ASSERT_TRUE(strip);
                razad_test::measure_item(strip, razad_test::item_id(strip, {open.id, "###tab"}));
                gui.frame([&] { ed->ui(true); });
                const std::optional<ImRect> tab = razad_test::measured_item(strip);
                ASSERT_TRUE(tab) << "the tab is drawn";
                // A tab's rectangle reaches half the item spacing beyond its text on either side.
                const float reach = ImGui::GetStyle().ItemSpacing.x / 2 + 0.5f;
                EXPECT_GE(tab->Min.x, strip->Pos.x - reach);
                EXPECT_LE(tab->Max.x, strip->Pos.x + strip->Size.x + reach);
                EXPECT_EQ(razad_test::cut_across(razad_test::window_named("##plan_box4")), std::vector<std::string>{});
            }
}

// A status message that states a floor's scale goes when it no longer holds: on another floor,
// which has none, or once the scale is removed. A message said after it is not touched.
TEST_F(ScreenTest, AStatedScaleGoesOnceItNoLongerHolds) {
    const std::string said = "Massstab 1:50 übernommen: Planbreite 21.0 m.";
    auto take_offer = [&] {
        ed->wall_find->scale_offer = razad_planer::wallfind::ScaleOffer{"f1", 50, 21.0};
        ed->accept_scale_offer();
        frame();
        ASSERT_EQ(ed->message, said);
    };
    take_offer();
    const std::optional<std::string> added = ed->add_floor("DG");
    ASSERT_TRUE(added);
    ed->switch_floor(*added);
    frame();
    EXPECT_FALSE(ed->message) << "the new floor has no scale";
    ed->switch_floor("f1");
    frame();
    EXPECT_FALSE(ed->message);

    take_offer();
    ed->set_width_m(std::nullopt);  // "Massstab entfernen"
    frame();
    EXPECT_FALSE(ed->message);

    take_offer();
    ed->set_message("Notiz gesetzt: Text rechts unter „Notiz“ eingeben.");
    ed->switch_floor("f2");
    frame();
    EXPECT_EQ(ed->message, "Notiz gesetzt: Text rechts unter „Notiz“ eingeben.");
}

// What the status line says of the shown floor's walls, points or plan goes once the user switches
// floors, and it does not come back with that floor: "2 Wände übernommen" is no count of the next
// floor's walls. A message that holds on any floor stays, as the copy's, which asks for the floor
// to paste on.
TEST_F(ScreenTest, AMessageAboutTheShownFloorGoesWithIt) {
    ed->points.push_back(point_on("f1", "m1", 0.3, 0.3));
    const struct {
        const char* what;
        std::function<void(FloorPlanEditor&)> act;
    } cases[] = {
        {"walls proposed from the plan's PDF",
         [](FloorPlanEditor& e) { e.set_pdf_vectors("f1", one_wall_read()); }},
        {"proposals taken",
         [](FloorPlanEditor& e) {
             e.set_found({wall_on("f1", 0.1, 0.2, 0.6, 0.2), wall_on("f1", 0.1, 0.6, 0.6, 0.6)}, false);
             e.apply_proposal_choice(razad_planer::proposals::Choice::TakeAll);
         }},
        {"walls entered from the plan's PDF",
         [](FloorPlanEditor& e) {
             e.wall_find->pdf_read_floors = {"f1"};
             e.wall_find->pdf_enter_floors = {"f1"};
             e.set_pdf_vectors("f1", one_wall_read());
         }},
        {"plan cut to a rectangle",
         [](FloorPlanEditor& e) {
             e.crop_edit = razad_shared::model::Crop{0.1, 0.1, 0.9, 0.9};
             e.confirm_crop(ImRect{{0, 0}, {900, 600}});
         }},
        {"alignment begun", [](FloorPlanEditor& e) { e.start_align(); }},
        {"note placed", [](FloorPlanEditor& e) { e.place_note(0.6, 0.4); }},
        {"points pasted",
         [](FloorPlanEditor& e) {
             e.selection = razad_planer::Selection{razad_planer::Selection::Kind::Point, 0};
             e.copy_selection();
             e.paste();
         }},
    };
    for (const auto& c : cases) {
        c.act(*ed);
        frame();
        const std::optional<std::string> said = ed->message;
        ASSERT_TRUE(said) << c.what;
        ed->switch_floor("f2");
        frame();
        EXPECT_FALSE(ed->message) << c.what << ": " << *said;
        ed->switch_floor("f1");
        frame();
        EXPECT_FALSE(ed->message) << c.what << ": not back with its floor";
    }

    ed->selection = razad_planer::Selection{razad_planer::Selection::Kind::Point, 0};
    ed->copy_selection();
    const std::optional<std::string> copied = ed->message;
    ASSERT_TRUE(copied);
    ed->switch_floor("f2");
    frame();
    EXPECT_EQ(ed->message, copied);
}

// What ends a status message besides another floor: a message about an edit goes when that edit
// is undone, not when another one is; the note that a version of a floor is being saved goes with
// the answer about that floor's versions, not with another floor's.
TEST_F(ScreenTest, AMessageGoesOnceWhatItTellsOfIsOver) {
    using razad_planer::Selection;
    using Act = std::function<void(FloorPlanEditor&)>;
    // Another edit, made and undone: the first wall deleted and put back.
    const Act other_edit_undone = [](FloorPlanEditor& e) {
        e.selection = Selection{Selection::Kind::Wall, 0};
        e.delete_selection();
        e.undo();
    };
    const Act undone = [](FloorPlanEditor& e) { e.undo(); };
    const struct {
        const char* what;
        Act act, keeps, ends;
    } cases[] = {
        {"points pasted",
         [](FloorPlanEditor& e) {
             e.selection = Selection{Selection::Kind::Point, 1};
             e.copy_selection();
             e.paste();
         },
         other_edit_undone, undone},
        {"proposals taken",
         [](FloorPlanEditor& e) {
             e.set_found({wall_on("f1", 0.1, 0.2, 0.6, 0.2), wall_on("f1", 0.1, 0.6, 0.6, 0.6)}, false);
             e.apply_proposal_choice(razad_planer::proposals::Choice::TakeAll);
         },
         other_edit_undone, undone},
        {"walls entered from the plan's PDF",
         [](FloorPlanEditor& e) {
             e.wall_find->pdf_read_floors = {"f1"};
             e.wall_find->pdf_enter_floors = {"f1"};
             e.set_pdf_vectors("f1", one_wall_read());
         },
         other_edit_undone, undone},
        {"plan aligned", [](FloorPlanEditor& e) { e.apply_align(razad_planer::align::Similarity{1, 0, 0.01, 0.02, 1}); },
         other_edit_undone, undone},
        {"note placed", [](FloorPlanEditor& e) { e.place_note(0.6, 0.4); }, other_edit_undone, undone},
        {"a measurement added from the active origin",
         [](FloorPlanEditor& e) {
             e.measure->active_origin = "o1";
             e.measure_existing_point(1);
         },
         other_edit_undone, undone},
        {"polygon closed",
         [](FloorPlanEditor& e) {
             e.polygon = {{0.1, 0.1}, {0.4, 0.1}, {0.3, 0.4}};
             e.close_polygon();
         },
         other_edit_undone, undone},
        {"a version being saved",
         [](FloorPlanEditor& e) { e.say("Version wird gesichert …", razad_planer::About::Versions, "f1"); },
         [](FloorPlanEditor& e) { e.set_versions("f2", std::vector<model::PlanVersion>{}); },
         [](FloorPlanEditor& e) { e.set_versions("f1", std::vector<model::PlanVersion>{}); }},
    };
    model::Project p = project();
    p.walls.push_back(wall_on("f1", 0.2, 0.8, 0.6, 0.8));
    model::MeasurementPoint origin = point_on("f1", "o1", 0.3, 0.3);
    origin.kind = model::PointKind::Origin;
    p.points = {origin, point_on("f1", "m1", 0.5, 0.6)};
    for (const auto& c : cases) {
        ed->load_project(p);
        c.act(*ed);
        frame();
        const std::optional<std::string> said = ed->message;
        ASSERT_TRUE(said) << c.what;
        c.keeps(*ed);
        frame();
        EXPECT_EQ(ed->message, said) << c.what;
        c.ends(*ed);
        frame();
        EXPECT_FALSE(ed->message) << c.what << ": " << *said;
        ed->redo();
        frame();
        EXPECT_FALSE(ed->message) << c.what << ": not back with the redone edit";
    }
}

// A message about a floor that is not shown, as the answer of an import about another page's floor
// or walls taken onto the floor they were found on, names that floor. It stays while that floor is
// opened and goes once any other is shown, and it does not come back.
TEST_F(ScreenTest, AMessageAboutAnotherFloorStaysOnItAndGoesOnAnyOther) {
    const struct {
        const char* what;
        std::function<void(FloorPlanEditor&)> act;  // while "EG" is shown
        const char* said;
    } cases[] = {
        {"walls entered from the PDF page of the upper floor",
         [](FloorPlanEditor& e) {
             e.wall_find->pdf_read_floors = {"f2"};
             e.wall_find->pdf_enter_floors = {"f2"};
             e.set_pdf_vectors("f2", one_wall_read());
         },
         "OG: 1 Wand aus dem PDF eingetragen (Strg+Z macht es rückgängig)."},
        {"walls found on the upper floor, taken after going down",
         [](FloorPlanEditor& e) {
             e.switch_floor("f2");
             e.set_found({wall_on("f2", 0.1, 0.2, 0.6, 0.2), wall_on("f2", 0.1, 0.6, 0.6, 0.6)}, false);
             e.switch_floor("f1");
             e.apply_proposal_choice(razad_planer::proposals::Choice::TakeAll);
         },
         "OG: 2 Wände übernommen (Strg+Z macht es rückgängig)."},
    };
    model::Project p = project();
    p.floors.push_back(floor_of("f3", "DG"));
    for (const auto& c : cases) {
        ed->load_project(p);
        c.act(*ed);
        frame();
        EXPECT_EQ(ed->message, c.said) << c.what;
        EXPECT_EQ(std::count_if(ed->walls.begin(), ed->walls.end(),
                                [](const model::Wall& w) { return w.floor_id == "f2"; }),
                  static_cast<std::ptrdiff_t>(ed->walls.size()))
            << c.what << ": the walls are on the floor named";
        ed->switch_floor("f2");
        frame();
        EXPECT_EQ(ed->message, c.said) << c.what << ": on its own floor";
        ed->switch_floor("f3");
        frame();
        EXPECT_FALSE(ed->message) << c.what << ": on another floor";
        ed->switch_floor("f2");
        frame();
        EXPECT_FALSE(ed->message) << c.what << ": not back with its floor";
    }
}

// ---------------------------------------------------------------------------------------------
// The side panel

TEST_F(ScreenTest, DraggingTheSidePanelsEdgeWidensItAndTheWidthIsStoredOnRelease) {
    frame();
    frame();
    const float edge = side_edge(), y = 500;
    frame(pointer({edge, y}, false));
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW) << "the edge shows that it can be dragged";
    frame(pointer({edge, y}, true));
    for (float x = edge - 20; x >= edge - 120; x -= 20) frame(pointer({x, y}, true));  // held, slowly
    EXPECT_EQ(ed->drag.kind, razad_planer::Drag::Kind::None) << "the canvas below started nothing";
    frame(pointer({edge - 120, y}, true));
    EXPECT_NEAR(side_edge(), edge - 120, 0.5f) << "the panel follows the pointer";
    EXPECT_EQ(ed->side_width, 340) << "nothing stored while the button is held";
    EXPECT_FALSE(Settings::load().plan_side_width);

    frame(pointer({edge - 120, y}, false));
    EXPECT_EQ(ed->side_width, 460);
    EXPECT_EQ(Settings::load().plan_side_width, 460.0f);
    frame(pointer({edge - 120, y}, false));
    EXPECT_NEAR(side_edge(), edge - 120, 0.5f) << "the setting holds the width";
    EXPECT_EQ(fresh().side_width, 460) << "and the next run starts with it";
}

// The footer counts the walls and points of the shown floor, a count of one in the singular (the
// point right after placing the first origin).
TEST_F(ScreenTest, TheFooterCountsTheShownFloorInTheSingularForOne) {
    const struct {
        std::size_t walls, points;
        const char* footer;
    } cases[] = {{1, 1, "1 Wand · 1 Messpunkt auf dieser Etage"},
                 {51, 1, "51 Wände · 1 Messpunkt auf dieser Etage"},
                 {0, 2, "0 Wände · 2 Messpunkte auf dieser Etage"}};
    for (const auto& c : cases) {
        model::Project p = project();
        for (std::size_t i = 0; i < c.walls; ++i) {
            const double y = 0.01 * static_cast<double>(i);
            p.walls.push_back(wall_on("f1", 0.1, y, 0.5, y));
        }
        for (std::size_t i = 0; i < c.points; ++i) {
            p.points.push_back(point_on("f1", "u" + std::to_string(i), 0.3, 0.3));
            p.points.back().kind = model::PointKind::Origin;
        }
        p.walls.push_back(wall_on("f2", 0.1, 0.5, 0.5, 0.5));  // another floor's
        ed->load_project(p);
        std::string drawn;
        gui.frame([&] {
            ImGui::LogToBuffer();
            ed->side_body(true);
            drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        EXPECT_NE(drawn.find(c.footer), std::string::npos) << drawn;
    }
}

// ---------------------------------------------------------------------------------------------
// Windows and menus over the canvas

// Typing a length into "Massstab" does not move its buttons: the line with the plan width that
// the length gives takes its place from the start.
TEST_F(ScreenTest, TheScaleWindowKeepsItsButtonsInPlaceWhileTyping) {
    ed->set_plan("f1", {picture(800, 600)});
    ed->scale_line = {razad_planer::PlanPos{0.25, 0.5}, razad_planer::PlanPos{0.75, 0.5}};
    ed->scale_text = "";
    std::optional<float> height;
    // Typed one after the other into the field, which has the keyboard focus.
    for (const char* typed : {"", "0", ",", "5", "5"}) {
        gui.frame([&] {
            ImGui::GetIO().AddInputCharactersUTF8(typed);
            ed->ui(true);
        });
        for (int i = 0; i < 2; ++i) frame();
        SCOPED_TRACE(*ed->scale_text);
        const ImGuiWindow* window = razad_test::window_named("Massstab");
        ASSERT_TRUE(window);
        if (!height) height = window->Size.y;
        EXPECT_EQ(window->Size.y, *height);
    }
    EXPECT_EQ(ed->scale_text, "0,55") << "typed";
}

// The proposals of a recognition started from the wall row open below the top bar, and stay
// there while the bar settles; a window the user moved stays where it was put.
TEST_F(ScreenTest, TheProposalWindowOpensBelowTheRowsItCameFrom) {
    ed->set_plan("f1", {picture(800, 600)});
    ed->tool = razad_planer::Tool::Wall;
    ed->experimental->heatmap = true;
    for (int i = 0; i < 3; ++i) frame();
    ed->set_found({wall_on("f1", 0.1, 0.3, 0.4, 0.3)}, false);
    ed->set_message("1 Wand erkannt (gestrichelt). Prüfen, dann übernehmen oder verwerfen.");
    for (int i = 0; i < 3; ++i) frame();
    const ImGuiWindow* window = razad_test::window_named("Erkannte Wände");
    const ImGuiWindow* bar = ImGui::FindWindowByName("##plan_box4");
    ASSERT_TRUE(window && bar);
    const ImVec2 opened = window->Pos;
    EXPECT_GE(opened.y, bar->Pos.y + bar->Size.y) << "not over the top bar";
    EXPECT_LE(opened.x + window->Size.x, area_rect("##central").Max.x) << "over the canvas";

    // Moved by its title bar.
    const ImVec2 title{opened.x + 20, opened.y + window->TitleBarHeight() / 2};
    const ImVec2 moved{title.x - 200, title.y + 150};
    frame(pointer(title, false));
    frame(pointer(title, true));
    frame(pointer(moved, true));
    frame(pointer(moved, false));
    const ImVec2 put = window->Pos;
    EXPECT_LT(put.x, opened.x) << "it was moved";
    ed->message.reset();  // the bar becomes lower
    for (int i = 0; i < 3; ++i) frame(pointer(moved, false));
    EXPECT_EQ(window->Pos.x, put.x);
    EXPECT_EQ(window->Pos.y, put.y);
}

// Escape on the open menu of a shape chip closes the menu and leaves the wall tool.
TEST_F(ScreenTest, EscapeClosesAnOpenMenuAndNothingElse) {
    ed->tool = razad_planer::Tool::Wall;
    const auto body = [&] { ed->ui(true); };
    const std::optional<ImVec2> chip =
        razad_test::locate_item(gui, body, "##plan_box4", {"shape_row", 1, "Rund ●", "##chip"});
    ASSERT_TRUE(chip);
    HeadlessInput right = pointer(*chip, false);
    right.right_down = true;
    frame(right);
    frame(pointer(*chip, false));  // opens on the release
    frame(pointer(*chip, false));
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    HeadlessInput escape = pointer(*chip, false);
    escape.keys = {GLFW_KEY_ESCAPE};
    frame(escape);
    frame(pointer(*chip, false));
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
    EXPECT_EQ(ed->tool, razad_planer::Tool::Wall);
    // Without a menu Escape goes back to the select tool.
    frame(escape);
    EXPECT_EQ(ed->tool, razad_planer::Tool::Select);
}

}  // namespace
}  // namespace razad_test
