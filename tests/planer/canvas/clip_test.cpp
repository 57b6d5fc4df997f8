// Copy, paste and delete of the selection: shape groups stay together, pasted elements get new
// identities on the shown floor, the wall limit, origins deleted under their measurements.
#include "basis/theme.h"
#include "canvas.h"
#include "planer/canvas/clip.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"

namespace razad_test {
namespace {

using razad_planer::Selection;
using model::PointKind;

class ClipTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        e().floors = {floor_of("f1", "EG"), floor_of("f2", "OG")};
        e().current_floor = "f1";
    }
};

TEST_F(ClipTest, CopyTakesWholeShapesAndReports) {
    e().copy_selection();
    EXPECT_EQ(e().message, "Nichts markiert zum Kopieren.");
    EXPECT_TRUE(e().clip->empty());
    for (int i = 0; i < 4; ++i) wall(100.0f * i, 0, 100.0f * i + 100, 0, "room");
    const std::size_t m = point(PointKind::Measurement, 500, 500);
    e().points.edit(m).measurements.emplace_back().manual[0] = -70;
    e().selected = {Selection{Selection::Kind::Wall, 2}, Selection{Selection::Kind::Point, m}};
    e().copy_selection();
    EXPECT_EQ(e().message, "Kopiert: 4 Wandstücke, 1 Punkt. Etage wählen und Strg+V.");
    ASSERT_EQ(e().clip->walls.size(), 4u);
    EXPECT_EQ(e().clip->points[0].measurements.size(), 1u);
    // A failed copy keeps the clip.
    e().selected.clear();
    e().selection.reset();
    e().copy_selection();
    EXPECT_EQ(e().clip->walls.size(), 4u);
}

// The inspector of several selected elements copies them and, where the plan may be edited,
// deletes them all, clicked in real frames.
TEST_F(ClipTest, InspectorOfSeveralCopiesAndDeletesThemAll) {
    Headless gui{razad_basis::theme::ThemeMode::Light, {400, 500}};
    auto draw = [&](HeadlessInput input) {
        ImGuiID copy = 0, remove = 0;
        gui.frame([&] {
            copy = ImGui::GetID("Kopieren");
            remove = ImGui::GetID("Alle löschen");
            e().selection_panel(editable);
        }, input);
        return std::pair{copy, remove};
    };
    // Where the pointer is over the button with this id (0: the copy button, 1: the delete
    // button), found by moving it over the panel; none when the button is not drawn.
    auto find = [&](int which) -> std::optional<ImVec2> {
        for (float y = 3; y < 300; y += 6)
            for (float x = 3; x < 380; x += 12) {
                HeadlessInput in;
                in.mouse = {x, y};
                const auto ids = draw(in);
                if (ImGui::GetCurrentContext()->HoveredId == (which == 0 ? ids.first : ids.second)) return in.mouse;
            }
        return std::nullopt;
    };
    auto click = [&](ImVec2 at) {
        for (bool down : {false, true, false}) {
            HeadlessInput in;
            in.mouse = at;
            in.mouse_down = down;
            draw(in);
        }
    };
    for (int i = 0; i < 3; ++i) wall(100.0f * i, 0, 100.0f * i + 100, 0, "tri");
    const std::size_t m = point(PointKind::Measurement, 500, 500);
    e().selected = {Selection{Selection::Kind::Wall, 0}, Selection{Selection::Kind::Point, m}};

    const auto copy = find(0);
    ASSERT_TRUE(copy);
    click(*copy);
    EXPECT_EQ(e().message, "Kopiert: 3 Wandstücke, 1 Punkt. Etage wählen und Strg+V.");
    EXPECT_EQ(e().clip->walls.size(), 3u);
    // Its tooltip while the pointer rests on it.
    for (int i = 0; i < 60; ++i) {
        HeadlessInput in;
        in.mouse = *copy;
        draw(in);
    }
    EXPECT_TRUE(tooltip_shown());

    editable = false;
    EXPECT_FALSE(find(1)) << "no delete button where the plan may not be edited";
    editable = true;
    const auto remove = find(1);
    ASSERT_TRUE(remove);
    click(*remove);
    EXPECT_TRUE(e().walls.empty());
    EXPECT_TRUE(e().points.empty());
}

TEST_F(ClipTest, PasteMakesNewShapesAtTheSamePlacesOnTheShownFloor) {
    for (int i = 0; i < 3; ++i) wall(100.0f * i, 0, 100.0f * i + 100, 0, "tri");
    const std::size_t o = point(PointKind::Origin, 600, 600);
    e().points.edit(o).note = "Dongle";
    e().selected = {Selection{Selection::Kind::Wall, 0}, Selection{Selection::Kind::Point, o}};
    e().copy_selection();
    e().switch_floor("f2");
    e().paste();
    EXPECT_EQ(e().message, "4 Elemente eingefügt (Messpunkte ohne Messwerte).");
    e().paste();
    ASSERT_EQ(e().walls.size(), 9u);
    ASSERT_EQ(e().points.size(), 3u);
    // Each paste makes its own group; coordinates and floor as expected.
    EXPECT_NE(e().walls[3].group, e().walls[0].group);
    EXPECT_EQ(e().walls[3].group, e().walls[5].group);
    EXPECT_NE(e().walls[6].group, e().walls[3].group);
    EXPECT_EQ(e().walls[3].floor_id, "f2");
    EXPECT_EQ(e().walls[3].x2, e().walls[0].x2);
    EXPECT_NE(e().walls[3].id, e().walls[0].id);
    EXPECT_EQ(e().walls[3].id.size(), 36u);
    // Points keep kind and note, get the next labels and lose their measurements.
    EXPECT_EQ(e().points[1].kind, PointKind::Origin);
    EXPECT_EQ(e().points[1].note, "Dongle");
    EXPECT_EQ(e().points[1].label, "U1");  // "Mp1" has no number of an origin label
    EXPECT_EQ(e().points[2].label, "U2");
    // The last paste is selected, all of it as the several selected.
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, 2}));
    EXPECT_EQ(e().selected.size(), 4u);
    // One undo takes the whole second paste back.
    e().undo();
    EXPECT_EQ(e().walls.size(), 6u);
}

TEST_F(ClipTest, PasteStopsAtTheWallLimitAndSelectsASingleElementAlone) {
    for (int i = 0; i < 3; ++i) wall(0, 0, 100, 10.0f * i);
    e().selected = {Selection{Selection::Kind::Wall, 0}, Selection{Selection::Kind::Wall, 1},
                    Selection{Selection::Kind::Wall, 2}};
    e().copy_selection();
    while (e().walls.size() < 4999) e().walls.push_back(e().walls[0]);
    e().paste();
    EXPECT_EQ(e().walls.size(), 5000u);
    EXPECT_EQ(e().message, "1 Element eingefügt (Messpunkte ohne Messwerte).");
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Wall, 4999}));
    EXPECT_TRUE(e().selected.empty());
}

TEST_F(ClipTest, DeleteRemovesShapesOriginsAndEndsTheirUses) {
    EXPECT_EQ(e().undo_stack.size(), 0u);
    e().delete_selection();
    EXPECT_EQ(e().undo_stack.size(), 0u);  // nothing selected: no step

    for (int i = 0; i < 4; ++i) wall(100.0f * i, 0, 100.0f * i + 100, 0, "room");
    wall(0, 500, 100, 500);
    const std::size_t origin = point(PointKind::Origin, 300, 300, "o1");
    const std::size_t m = point(PointKind::Measurement, 400, 400, "m1");
    e().points.edit(m).measurements.emplace_back().origin_id = "o1";
    e().measure->active_origin = "o1";
    e().measure->capture = razad_planer::Capture{"m1", std::nullopt, 0};
    e().selected = {Selection{Selection::Kind::Wall, 1}, Selection{Selection::Kind::Point, origin}};
    e().delete_selection();
    EXPECT_EQ(e().walls.size(), 1u);  // the whole rectangle
    ASSERT_EQ(e().points.size(), 1u);
    // The measurement made from the deleted origin stays, without origin.
    ASSERT_EQ(e().points[0].measurements.size(), 1u);
    EXPECT_FALSE(e().points[0].measurements[0].origin_id);
    EXPECT_FALSE(e().measure->active_origin);
    ASSERT_TRUE(e().measure->capture);
    EXPECT_EQ(e().measure->capture->point_id, "m1");
    EXPECT_FALSE(e().selection);
    EXPECT_TRUE(e().selected.empty());
    // Deleting the captured point ends the capture's target.
    e().selection = Selection{Selection::Kind::Point, 0};
    e().delete_selection();
    EXPECT_FALSE(e().measure->capture);
    EXPECT_EQ(e().undo_stack.size(), 2u);
}

}  // namespace
}  // namespace razad_test
