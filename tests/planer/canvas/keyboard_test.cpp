// The canvas keyboard: editing shortcuts, tool and view keys, the Shift tap.
#include <GLFW/glfw3.h>

#include "canvas.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"

namespace razad_test {
namespace {

using razad_planer::KeyInput;
using razad_planer::PickFilter;
using razad_planer::Selection;
using razad_planer::Tool;

class KeyboardTest : public CanvasTest {
protected:
    // The keys pressed in one frame with the modifiers held.
    KeyInput keys(std::vector<int> pressed, bool ctrl = false, bool shift = false) {
        KeyInput k;
        k.pressed = std::move(pressed);
        k.ctrl = ctrl;
        k.shift = shift;
        for (int key : k.pressed) k.other_input |= key != GLFW_KEY_LEFT_SHIFT && key != GLFW_KEY_RIGHT_SHIFT;
        return k;
    }
    void frame(std::vector<int> pressed, bool ctrl = false, bool shift = false) {
        KeyInput k = keys(std::move(pressed), ctrl, shift);
        e().handle_keys(k, canvas, editable);
    }
    // An edit that undo can take back.
    void edit() {
        e().push_undo();
        wall(10, 10, 100, 10);
        e().mark_changed();
    }
};

TEST_F(KeyboardTest, UndoRedoAndSave) {
    edit();
    frame({GLFW_KEY_Z}, true, true);  // Ctrl+Shift+Z redoes only: nothing to redo, nothing undone
    EXPECT_EQ(e().walls.size(), 1u);
    frame({GLFW_KEY_Z}, true);
    EXPECT_TRUE(e().walls.empty());
    frame({GLFW_KEY_Y}, true);
    EXPECT_EQ(e().walls.size(), 1u);
    frame({GLFW_KEY_Z}, true);
    frame({GLFW_KEY_Z}, true, true);
    EXPECT_EQ(e().walls.size(), 1u);
    // Without the edit right the key is taken and nothing happens.
    editable = false;
    KeyInput k = keys({GLFW_KEY_Z}, true);
    e().handle_keys(k, canvas, editable);
    EXPECT_TRUE(k.pressed.empty());
    EXPECT_EQ(e().walls.size(), 1u);
    editable = true;
    // Ctrl+S asks for a save only with unsaved changes.
    e().dirty = false;
    frame({GLFW_KEY_S}, true);
    EXPECT_FALSE(e().save_requested);
    e().dirty = true;
    frame({GLFW_KEY_S}, true);
    EXPECT_TRUE(e().save_requested);
}

TEST_F(KeyboardTest, ToolKeysAndModifiers) {
    frame({GLFW_KEY_W});
    EXPECT_EQ(e().tool, Tool::Wall);
    frame({GLFW_KEY_V}, true);  // with Ctrl: no tool key
    EXPECT_EQ(e().tool, Tool::Wall);
    frame({GLFW_KEY_V}, false, true);  // with Shift it is
    EXPECT_EQ(e().tool, Tool::Select);
    frame({GLFW_KEY_N, GLFW_KEY_W});  // two tool keys: the first in the test order
    EXPECT_EQ(e().tool, Tool::Wall);
    editable = false;
    frame({GLFW_KEY_N});
    EXPECT_EQ(e().tool, Tool::Wall);
    frame({GLFW_KEY_H});
    EXPECT_EQ(e().tool, Tool::Pan);
    editable = true;
    // Fit and zoom 100 %.
    frame({GLFW_KEY_F});
    EXPECT_TRUE(e().fit_pending);
    e().zoom = 0.5f;
    e().pan = {100, 100};
    const auto centre = e().to_plan({0, 0}, {600, 500});
    frame({GLFW_KEY_1});
    EXPECT_FLOAT_EQ(e().zoom, 1);
    const auto after = e().to_plan({0, 0}, {600, 500});
    EXPECT_NEAR(after[0], centre[0], 1e-6);
    EXPECT_NEAR(after[1], centre[1], 1e-6);
}

TEST_F(KeyboardTest, EscapeAndEnter) {
    e().tool = Tool::Wall;
    e().polygon = {{0.1, 0.1}, {0.2, 0.1}};
    e().selection = Selection{Selection::Kind::Wall, 0};
    frame({GLFW_KEY_ESCAPE});
    EXPECT_TRUE(e().polygon.empty());
    EXPECT_FALSE(e().selection);
    EXPECT_EQ(e().tool, Tool::Select);
    e().tool = Tool::Wall;
    frame({GLFW_KEY_ESCAPE, GLFW_KEY_P});  // a tool key in the same frame wins
    EXPECT_EQ(e().tool, Tool::Point);

    e().tool = Tool::Crop;
    e().crop_edit = model::Crop{0.1, 0.1, 0.5, 0.5};
    frame({GLFW_KEY_ENTER});
    EXPECT_EQ(e().floors.front().crop, (model::Crop{0.1, 0.1, 0.5, 0.5}));
    EXPECT_EQ(e().tool, Tool::Select);
    EXPECT_EQ(e().message, "PDF-Ausschnitt übernommen.");
    e().tool = Tool::Crop;
    e().crop_edit = model::Crop{0.1, 0.1, 0.5, 0.5};
    frame({GLFW_KEY_ESCAPE});
    EXPECT_FALSE(e().crop_edit);
}

TEST_F(KeyboardTest, DeleteFollowsThePickFilter) {
    edit();
    e().zones.push_back(zone_on(e().current_floor, 0.1, 0.1, 0.2, 0.2));
    e().detect_areas[e().current_floor] = model::Crop{0, 0, 0.5, 0.5};
    e().selection = Selection{Selection::Kind::Wall, 0};
    // With the zone filter and no zone selected nothing is deleted, not even the selected wall.
    e().pick_filter = PickFilter::IgnoreZones;
    frame({GLFW_KEY_DELETE});
    EXPECT_EQ(e().walls.size(), 1u);
    EXPECT_EQ(e().zones.size(), 1u);
    e().zone_sel = 0;
    frame({GLFW_KEY_BACKSPACE});
    EXPECT_TRUE(e().zones.empty());
    EXPECT_EQ(e().message, "Ignorierter Bereich entfernt.");
    e().pick_filter = PickFilter::DetectArea;
    frame({GLFW_KEY_DELETE});
    EXPECT_TRUE(e().detect_areas.empty());
    e().pick_filter = PickFilter::All;
    frame({GLFW_KEY_DELETE});
    EXPECT_TRUE(e().walls.empty());
}

TEST_F(KeyboardTest, ShiftTapSwitchesPointAndOrigin) {
    e().tool = Tool::Origin;
    frame({GLFW_KEY_LEFT_SHIFT}, false, true);  // pressing Shift alone: no other input
    KeyInput held = keys({}, false, true);
    e().handle_keys(held, canvas, editable);
    EXPECT_EQ(e().shift_state, 1);
    frame({});
    EXPECT_EQ(e().tool, Tool::Point);
    EXPECT_EQ(e().message, "Messpunkt setzen – Shift wechselt zum Empfänger");
    EXPECT_EQ(e().shift_state, 2);
    // Shift held while clicking is spoiled and switches nothing.
    KeyInput with_click = keys({}, false, true);
    with_click.other_input = true;
    e().handle_keys(with_click, canvas, editable);
    frame({});
    EXPECT_EQ(e().tool, Tool::Point);
    // A tap switches to the origin tool with its message.
    KeyInput tap = keys({}, false, true);
    e().handle_keys(tap, canvas, editable);
    frame({});
    EXPECT_EQ(e().tool, Tool::Origin);
    EXPECT_EQ(e().message, "Empfänger (Ursprung) setzen – Shift wechselt zurück zum Messpunkt");
}

}  // namespace
}  // namespace razad_test
