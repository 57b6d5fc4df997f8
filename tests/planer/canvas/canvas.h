#pragma once
// A floor-plan editor laid out for canvas tests: a plan of 1000 × 1000 pixels at zoom 1 in a canvas
// at the screen origin, so that plan (0.1, 0.2) lies at screen (100, 200); scripted pointer input.
#include <imgui_internal.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "planer/editor/editor.h"
#include "support/headless.h"

namespace razad_shared::model {
enum class PointKind : std::uint8_t;
}  // namespace razad_shared::model

namespace razad_test {

class CanvasTest : public EditorTest {
protected:
    void SetUp() override;
    razad_planer::FloorPlanEditor& e() { return *ed; }

    // Adds a wall on the shown floor (coordinates in screen points = plan pixels); its index.
    std::size_t wall(float x1, float y1, float x2, float y2, std::optional<std::string> group = {});
    // Adds a point of the kind at a screen position; its index.
    std::size_t point(model::PointKind kind, float x, float y, std::string id = {});

    // One pointer frame of each kind; positions in screen points.
    void press(ImVec2 at, ImVec2 to, bool shift = false, bool ctrl = false);  // drag starts at `at`, pointer at `to`
    void move(ImVec2 to, ImVec2 delta, bool shift = false, bool ctrl = false);
    void release(ImVec2 at, bool shift = false, bool ctrl = false);
    void click(ImVec2 at, bool ctrl = false);
    // A whole drag: press at `from`, move to `to` in one step, release there.
    void drag(ImVec2 from, ImVec2 to, bool shift = false, bool ctrl = false);

    bool editable = true;
    ImRect canvas{{0, 0}, {1200, 1000}};
    ImVec2 last_{0, 0};
};

// A crowded plan on the shown floor: three origins and 500 measurement points with two or three
// measurements each (1,100 bubbles), spread over the plan's 1000 × 1000 middle pixels.
void crowd(razad_planer::FloorPlanEditor& ed);

// The stored bubble layout in point order: a hash of the turns, slots and shifts (their bits), and
// how many points are turned and shifted.
struct BubblePrint {
    std::string hash;
    std::size_t turned = 0, shifted = 0;
    bool operator==(const BubblePrint&) const = default;
};
BubblePrint bubble_print(const razad_planer::FloorPlanEditor& ed);

// Whole canvas frames on an ImGui context, the canvas filling 1200 × 800 points at the origin.
class FrameTest : public EditorTest {
protected:
    // One frame with this pointer; what it drew.
    ImDrawData* run(HeadlessInput input = {});
    HeadlessInput at(ImVec2 p, bool down = false) {
        HeadlessInput in;
        in.mouse = p;
        in.mouse_down = down;
        return in;
    }
    Headless gui{razad_basis::theme::ThemeMode::Light, {1200, 800}};
};

}  // namespace razad_test
