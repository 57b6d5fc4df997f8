// The pointer per tool as scripted press, move, release and click sequences.
#include <array>
#include <cmath>
#include <imgui_internal.h>

#include "canvas.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/wallfind.h"

namespace razad_test {
namespace {

using razad_planer::Drag;
using razad_planer::PickFilter;
using razad_planer::Selection;
using razad_planer::Tool;
using model::PointKind;

class PointerTest : public CanvasTest {};

TEST_F(PointerTest, SelectMovesElementsAndKeepsUndoOnlyWhenSomethingMoved) {
    const std::size_t p = point(PointKind::Measurement, 300, 300);
    e().pick_filter = PickFilter::All;
    press({300, 300}, {300, 300});
    EXPECT_EQ(e().drag.kind, Drag::Kind::Point);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, p}));
    EXPECT_EQ(e().undo_stack.size(), 1u);
    move({350, 320}, {50, 20});
    release({350, 320});
    EXPECT_EQ(e().drag.kind, Drag::Kind::None);
    EXPECT_NEAR(e().points[p].x, 0.35, 1e-9);
    EXPECT_TRUE(e().dirty);
    EXPECT_EQ(e().undo_stack.size(), 1u);

    // A wall end pressed and released without movement leaves the undo stack as it was.
    const std::size_t w = wall(500, 500, 700, 500);
    const std::uint64_t rev = e().revision;
    press({500, 500}, {500, 500});
    EXPECT_EQ(e().drag, (Drag{Drag::Kind::WallStart, 0, w}));
    release({500, 500});
    EXPECT_EQ(e().undo_stack.size(), 1u);
    EXPECT_EQ(e().revision, rev);

    // Dragging the end snaps onto another wall's end, never onto its own other end.
    wall(800, 800, 900, 900);
    press({700, 500}, {700, 500});
    move({795, 795}, {95, 295});
    release({795, 795});
    EXPECT_NEAR(e().walls[w].x2, 0.8, 1e-9);
    EXPECT_NEAR(e().walls[w].y2, 0.8, 1e-9);
    // With Shift and no end in reach the end stays on the line through the other end.
    const std::size_t v = wall(100, 700, 300, 700);
    press({300, 700}, {300, 700});
    move({420, 760}, {120, 60}, true);
    release({420, 760}, true);
    EXPECT_NEAR(e().walls[v].x2, 0.42, 1e-9);
    EXPECT_NEAR(e().walls[v].y2, 0.7, 1e-9);
}

TEST_F(PointerTest, RubberBandAndCtrlClicks) {
    e().pick_filter = PickFilter::All;
    const std::size_t a = point(PointKind::Measurement, 100, 100);
    const std::size_t b = point(PointKind::Origin, 200, 150);
    const std::size_t w = wall(110, 120, 190, 120);
    drag({60, 60}, {230, 180});  // starts clear of the point's hit radius
    EXPECT_EQ(e().selected.size(), 3u);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Wall, w}));

    // 3 × 100 points still selects (one side reaches 4); 3 × 3 clears, unless Ctrl is held.
    drag({99, 50}, {102, 150});
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, a}));
    EXPECT_TRUE(e().selected.empty());
    drag({400, 400}, {403, 403}, false, true);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, a}));
    drag({400, 400}, {403, 403});
    EXPECT_FALSE(e().selection);

    // Ctrl+click adds and removes; one element left is the single selection again.
    click({100, 100});
    click({200, 150}, true);
    EXPECT_EQ(e().selected.size(), 2u);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, b}));
    click({200, 150}, true);
    EXPECT_TRUE(e().selected.empty());
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, a}));
    // Ctrl+rubber band adds to what is selected.
    drag({190, 140}, {210, 160}, false, true);
    EXPECT_EQ(e().selected.size(), 2u);

    // A click with the pan, crop or scale tool clears the selection unless Ctrl is held.
    for (Tool t : {Tool::Pan, Tool::Crop, Tool::Scale}) {
        e().tool = t;
        e().selection = Selection{Selection::Kind::Point, a};
        click({100, 100}, true);
        EXPECT_TRUE(e().selection.has_value());
        click({100, 100});
        EXPECT_FALSE(e().selection.has_value());
    }
}

TEST_F(PointerTest, WithTheExampleSearchOnAWallToolClickTakesAnExample) {
    // A page of the plan's size read for the shown floor, with one thick stroke at y 200.
    razad_planer::vecwalls::VecPage page;
    page.width = page.height = 1000;
    razad_planer::vecwalls::Candidate stroke;
    stroke.a = {100, 200}, stroke.b = {900, 200};
    stroke.feature.line_width = stroke.feature.thickness = 6;
    e().wall_find->pdf_vectors[e().current_floor] = {page, {stroke}};
    e().tool = Tool::Wall;
    e().wall_find->picking = true;
    click({500, 202});
    EXPECT_EQ(e().wall_find->examples.size(), 1u);
    ASSERT_EQ(e().proposals.size(), 1u);
    EXPECT_DOUBLE_EQ(e().proposals[0].y1, 0.2);
    click({500, 600});
    EXPECT_EQ(e().message, "Hier liegt keine Wand im PDF (Linienpaar, dicke Linie oder Fläche). Etwas genauer auf die "
                           "Wand klicken.");
    EXPECT_TRUE(e().walls.empty()) << "no wall is drawn";
    EXPECT_FALSE(e().wall_start) << "no wall is started";
    EXPECT_TRUE(e().undo_stack.empty());
}

TEST_F(PointerTest, WallToolDrawsWallsAndShapes) {
    e().tool = Tool::Wall;
    drag({100, 100}, {104, 103});  // shorter than 6 points
    EXPECT_TRUE(e().walls.empty());
    EXPECT_TRUE(e().undo_stack.empty());
    drag({100, 100}, {300, 100});
    ASSERT_EQ(e().walls.size(), 1u);
    const model::Wall& w = e().walls[0];
    EXPECT_EQ(w.wall_type, "sia-mauerwerk");
    EXPECT_EQ(w.material, model::WallMaterial::Brick);
    EXPECT_EQ(w.floor_id, e().current_floor);
    EXPECT_FALSE(w.group);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Wall, 0}));
    EXPECT_FALSE(e().wall_start);
    // Drawn onto another wall's end: exactly its coordinates; with Shift horizontal.
    drag({300, 400}, {305, 104});
    EXPECT_EQ(e().walls[1].x2, e().walls[0].x2);
    EXPECT_EQ(e().walls[1].y2, e().walls[0].y2);
    drag({500, 500}, {700, 520}, true);
    EXPECT_NEAR(e().walls[2].y2, 0.5, 1e-9);

    // A rectangle is four walls of one group, a circle 24; dragging an end of a shape moves it all,
    // stopping at the border of the visible area.
    e().shape_kind = 2;
    drag({600, 600}, {700, 700});
    ASSERT_EQ(e().walls.size(), 7u);
    EXPECT_TRUE(e().walls[3].group && e().walls[3].group == e().walls[6].group);
    EXPECT_TRUE(e().walls[3].filled);
    e().shape_kind = 1;
    drag({200, 700}, {250, 700});
    ASSERT_EQ(e().walls.size(), 31u);
    e().floors.front().crop = model::Crop{0, 0, 0.75, 1};
    drag({600, 600}, {900, 600});  // a corner of the rectangle
    EXPECT_NEAR(e().walls[4].x1, 0.75, 1e-9);  // the right side stops at the crop
    EXPECT_NEAR(e().walls[3].x1, 0.65, 1e-9);  // and the rectangle keeps its size

    // Polygon: a drag on empty plan pans, clicks add corners, a click on the first closes.
    e().shape_kind = 3;
    e().floors.front().crop.reset();
    const ImVec2 pan = e().pan;
    drag({100, 900}, {130, 910});
    EXPECT_FLOAT_EQ(e().pan.x, pan.x + 30);
    e().pan = pan;
    const std::size_t before = e().walls.size();
    click({100, 850});
    click({200, 850});
    EXPECT_EQ(e().message, "Vieleck: 2 Ecken. Klick auf den Anfang oder Rechtsklick schliesst, Esc bricht ab.");
    click({104, 852});  // near the first corner, but only two collected: a third corner
    EXPECT_EQ(e().polygon.size(), 3u);
    click({150, 950});
    click({101, 851});
    EXPECT_TRUE(e().polygon.empty());
    EXPECT_EQ(e().walls.size(), before + 4);
    EXPECT_EQ(e().message, "Vieleck angelegt");
}

// No wall shorter than 6 points comes from the wall tool: dragging an end onto the other end is
// refused and leaves no undo step; a flat rectangle and a corner clicked twice make no wall.
TEST_F(PointerTest, NoWallShorterThanSixPointsIsMade) {
    struct Case {
        const char* name;
        ImVec2 from, to;
        bool chained;  // another wall ends at the wall's start
        bool kept;
    };
    // The wall (300, 300)–(500, 300).
    const std::vector<Case> cases{
        {"the end onto the start", {500, 300}, {300, 300}, false, false},
        {"the end 5 points from the start", {500, 300}, {304, 303}, false, false},
        {"the start onto the end", {300, 300}, {500, 300}, false, false},
        {"the end onto another wall's end at the start", {500, 300}, {307, 304}, true, false},
        {"the end 8 points from the start", {500, 300}, {308, 300}, false, true},
        {"the end beside another wall's end at the start", {500, 300}, {312, 300}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        e().tool = Tool::Wall;
        if (c.chained) wall(100, 300, 300, 300);
        const std::size_t w = wall(300, 300, 500, 300);
        const auto ends = [&] {
            const model::Wall& x = e().walls[w];
            return std::array{x.x1, x.y1, x.x2, x.y2};
        };
        const std::array<double, 4> before = ends();
        const std::uint64_t rev = e().revision;
        drag(c.from, c.to);
        if (c.kept) {
            EXPECT_NE(ends(), before);
            EXPECT_EQ(e().undo_stack.size(), 1u);
            continue;
        }
        EXPECT_EQ(ends(), before);
        EXPECT_TRUE(e().undo_stack.empty());
        EXPECT_EQ(e().revision, rev);
        EXPECT_EQ(e().message, "Wand zu kurz: das Ende bleibt, wo es war.");
    }

    // A rectangle without height, and polygon corners clicked twice.
    e().walls.clear();
    e().undo_stack.clear();
    e().shape_kind = 2;
    drag({600, 600}, {700, 602});
    EXPECT_TRUE(e().walls.empty());
    EXPECT_TRUE(e().undo_stack.empty());
    e().shape_kind = 3;
    for (ImVec2 at : {ImVec2{100, 850}, ImVec2{200, 850}, ImVec2{200, 850}, ImVec2{150, 950}, ImVec2{152, 951}})
        click(at);
    EXPECT_EQ(e().polygon.size(), 3u);
    click({101, 851});
    ASSERT_EQ(e().walls.size(), 3u);
    for (const model::Wall& w : e().walls) EXPECT_GT(std::hypot(w.x2 - w.x1, w.y2 - w.y1), 0.05);
    // Back onto the first corner, then closed there: no wall from the first corner onto itself.
    e().walls.clear();
    for (ImVec2 at : {ImVec2{100, 850}, ImVec2{200, 850}, ImVec2{100, 850}, ImVec2{100, 850}}) click(at);
    for (const model::Wall& w : e().walls) EXPECT_GT(std::hypot(w.x2 - w.x1, w.y2 - w.y1), 0.005);
}

TEST_F(PointerTest, PlacingPointsOriginsAndNotes) {
    e().tool = Tool::Point;
    click({300, 300});
    ASSERT_EQ(e().points.size(), 1u);
    EXPECT_EQ(e().points[0].label, "M1");
    EXPECT_EQ(e().points[0].kind, PointKind::Measurement);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, 0}));
    // Outside the plan image, or outside the crop rectangle: refused.
    click({1100, 300});
    e().floors.front().crop = model::Crop{0.5, 0, 1, 1};
    click({350, 400});
    EXPECT_EQ(e().points.size(), 1u);
    EXPECT_EQ(e().message, "Ausserhalb des sichtbaren Bereichs (Plan bzw. PDF-Ausschnitt) kann kein Punkt gesetzt werden.");
    e().floors.front().crop.reset();

    e().tool = Tool::Origin;
    click({600, 600});
    ASSERT_EQ(e().points.size(), 2u);
    EXPECT_EQ(e().points[1].label, "U1");
    EXPECT_EQ(e().points[1].note, "Dongle / Laptop");
    EXPECT_EQ(e().tool, Tool::Point);
    EXPECT_EQ(e().measure->active_origin, e().points[1].id);
    ASSERT_TRUE(e().toast);
    EXPECT_EQ(e().toast->text, "U1 ist der aktive Messursprung. Werkzeug: Messpunkt");
    // A click on an existing measurement point with an active origin adds a measurement from it.
    click({300, 300});
    EXPECT_EQ(e().points[0].measurements.size(), 2u);
    EXPECT_EQ(e().message, "M1: zusätzliche Messung vom aktiven Messursprung.");

    e().tool = Tool::Origin;
    click({800, 200});
    e().tool = Tool::Origin;
    click({600, 600});  // the first origin again
    EXPECT_EQ(e().points.size(), 3u);
    EXPECT_EQ(e().measure->active_origin, e().points[1].id);
    EXPECT_EQ(e().message, "U1 ist jetzt der aktive Messursprung.");

    e().tool = Tool::Note;
    click({100, 900});
    EXPECT_EQ(e().points.back().label, "N1");
    EXPECT_EQ(e().points.back().note, "Notiz");
    EXPECT_EQ(e().message, "Notiz gesetzt: Text rechts unter „Notiz“ eingeben.");
}

TEST_F(PointerTest, DroppingAMeasurementPointOnAnotherMergesThem) {
    const std::size_t a = point(PointKind::Measurement, 300, 300, "a");
    const std::size_t b = point(PointKind::Measurement, 500, 300, "b");
    point(PointKind::Origin, 700, 300, "o");
    auto& pa = e().points.edit(a);
    pa.note = "Tür";
    pa.measurements.emplace_back().origin_id = "o";
    pa.measurements.back().manual[0] = -60;
    auto& pb = e().points.edit(b);
    pb.note = "Fenster";
    pb.measurements.emplace_back().origin_id = "o";  // without data: takes a's
    pb.update_best();
    e().pick_filter = PickFilter::All;
    drag({300, 300}, {505, 302});
    ASSERT_EQ(e().points.size(), 2u);
    const model::MeasurementPoint& merged = e().points[0];
    EXPECT_EQ(merged.id, "b");
    EXPECT_EQ(merged.note, "Fenster\nTür");
    ASSERT_EQ(merged.measurements.size(), 1u);
    EXPECT_EQ(merged.measurements[0].manual[0], -60);
    EXPECT_EQ(merged.best_rssi_dbm, -60);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, 0}));
    EXPECT_EQ(e().message, "Ma und Mb verschmolzen.");
    // One undo brings both back.
    e().undo();
    EXPECT_EQ(e().points.size(), 3u);
    // An origin dropped onto a measurement point stays an origin beside it.
    drag({700, 300}, {502, 300});
    EXPECT_EQ(e().points.size(), 3u);
}

TEST_F(PointerTest, IgnoreZonesDetectionAreaCropAndScale) {
    e().tool = Tool::Ignore;
    drag({100, 100}, {105, 300});
    EXPECT_EQ(e().message, "Bereich zu klein: grösseres Rechteck aufziehen.");
    drag({300, 300}, {100, 100});
    ASSERT_EQ(e().zones.size(), 1u);
    EXPECT_EQ(e().zones[0].x1, 0.1);
    EXPECT_EQ(e().zones[0].y2, 0.3);
    EXPECT_EQ(e().zone_sel, 0u);
    EXPECT_TRUE(e().undo_stack.empty());
    // Edges: the bottom one stops at the plan edge.
    drag({200, 300}, {200, 1300});
    EXPECT_NEAR(e().zones[0].y2, 1.0, 1e-9);
    // Inside moves the whole zone, within the plan.
    drag({200, 600}, {-500, 600});
    EXPECT_NEAR(e().zones[0].x1, 0.0, 1e-9);
    EXPECT_NEAR(e().zones[0].x2, 0.2, 1e-9);
    // The left edge stops 0.005 before the right one.
    drag({0, 500}, {400, 500});
    EXPECT_NEAR(e().zones[0].x1, 0.195, 1e-9);
    // The X of the selected zone removes it.
    const ImRect r = razad_planer::geometry::span(e().to_screen({0, 0}, e().zones[0].x1, e().zones[0].y1),
                                                 e().to_screen({0, 0}, e().zones[0].x2, e().zones[0].y2));
    const ImRect x = razad_planer::geometry::delete_mark(r);
    click(x.GetCenter());
    EXPECT_TRUE(e().zones.empty());
    EXPECT_EQ(e().message, "Ignorierter Bereich entfernt.");
    // The 501st zone, counted over all floors, is refused.
    for (int i = 0; i < 500; ++i) e().zones.push_back(zone_on("elsewhere", 0, 0, 0.1, 0.1));
    drag({100, 100}, {300, 300});
    EXPECT_EQ(e().zones.size(), 500u);
    EXPECT_EQ(e().message, "Zu viele ignorierte Bereiche.");

    e().tool = Tool::DetectArea;
    const std::uint64_t rev = e().revision;
    drag({500, 500}, {700, 650});
    ASSERT_TRUE(e().detect_areas.count(e().current_floor));
    EXPECT_EQ(e().detect_areas[e().current_floor], (model::Crop{0.5, 0.5, 0.7, 0.65}));
    EXPECT_EQ(e().revision, rev);  // not part of the project
    click(razad_planer::geometry::delete_mark(*e().detect_rect({0, 0})).GetCenter());
    EXPECT_FALSE(e().detect_areas.count(e().current_floor));

    e().tool = Tool::Crop;
    drag({100, 100}, {110, 500});
    EXPECT_EQ(e().message, "Ausschnitt zu klein: grösseres Rechteck aufziehen.");
    drag({100, 100}, {600, 500});
    ASSERT_TRUE(e().crop_edit);
    EXPECT_EQ(*e().crop_edit, (model::Crop{0.1, 0.1, 0.6, 0.5}));
    drag({600, 300}, {50, 300});  // the right edge stops 0.02 after the left one
    EXPECT_NEAR((*e().crop_edit)[2], 0.12, 1e-9);
    drag({100, 100}, {0, 0});  // a corner moves two edges, down to 0
    EXPECT_EQ((*e().crop_edit)[0], 0.0);
    EXPECT_EQ((*e().crop_edit)[1], 0.0);
    EXPECT_FALSE(e().floors.front().crop);  // nothing stored before confirming

    e().tool = Tool::Scale;
    drag({100, 800}, {110, 800});
    EXPECT_EQ(e().message, "Strecke zu kurz: eine längere bekannte Strecke ziehen.");
    EXPECT_FALSE(e().scale_text);
    drag({100, 800}, {600, 800});
    EXPECT_EQ(e().scale_text, "");
    EXPECT_NEAR(e().scale_distance(), 0.5, 1e-9);
}

TEST_F(PointerTest, PanningAndReadOnly) {
    const ImVec2 start = e().pan;
    e().tool = Tool::Pan;
    drag({100, 100}, {150, 80});
    EXPECT_FLOAT_EQ(e().pan.x, start.x + 50);
    // Space pans with any tool; the middle button pans during any state.
    e().tool = Tool::Wall;
    razad_planer::PointerInput in;
    in.hovered = true;
    in.pos = in.latest = in.press_origin = ImVec2{300, 300};
    in.drag_started = in.dragging = in.primary_down = in.space = true;
    e().handle_pointer(in, canvas, editable);
    EXPECT_EQ(e().drag.kind, Drag::Kind::Pan);
    release({300, 300});
    razad_planer::PointerInput mid;
    mid.dragging = mid.middle_down = true;
    mid.delta = {0, 25};
    const float y = e().pan.y;
    e().handle_pointer(mid, canvas, editable);
    EXPECT_FLOAT_EQ(e().pan.y, y + 25);

    // Without the edit right a press on an element selects it and pans; nothing moves.
    editable = false;
    e().tool = Tool::Select;
    e().pick_filter = PickFilter::All;
    const std::size_t p = point(PointKind::Measurement, 500, 500);
    const ImVec2 now = e().pan;
    drag({500 + now.x, 500 + now.y}, {560 + now.x, 500 + now.y});
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, p}));
    EXPECT_EQ(e().points[p].x, 0.5);
    EXPECT_TRUE(e().undo_stack.empty());
    EXPECT_FLOAT_EQ(e().pan.x, now.x + 60);
}

}  // namespace
}  // namespace razad_test
