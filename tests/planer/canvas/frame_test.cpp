// Whole canvas frames on an ImGui context: the real pointer, wheel and keys reach the decisions,
// and a frame without a change does nothing again.
#include <GLFW/glfw3.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "canvas.h"
#include "planer/canvas/bubbles.h"
#include "planer/editor/lib.h"
#include "platform/thread.h"
#include "support/headless.h"

namespace razad_test {
namespace {

using razad_planer::Tool;

TEST_F(FrameTest, FitsInTheFirstFrameAndDrawsAWallWithThePointer) {
    run();
    EXPECT_FALSE(ed->fit_pending);
    EXPECT_FLOAT_EQ(ed->zoom, std::min(1200.0f / 1600, 800.0f / 1000) * 0.92f);
    ed->tool = Tool::Wall;
    run(at({300, 400}));
    run(at({300, 400}, true));
    run(at({340, 400}, true));  // beyond the drag threshold: the drag starts
    EXPECT_EQ(ed->drag.kind, razad_planer::Drag::Kind::DrawWall);
    run(at({600, 400}, true));
    run(at({600, 400}));
    ASSERT_EQ(ed->walls.size(), 1u);
    EXPECT_NEAR(ed->walls[0].y1, ed->walls[0].y2, 1e-9);
    EXPECT_EQ(ed->drag.kind, razad_planer::Drag::Kind::None);
}

TEST_F(FrameTest, ClickPlacesAndKeysSwitchTools) {
    run();
    ed->tool = Tool::Note;
    run(at({500, 400}));
    run(at({500, 400}, true));
    run(at({500, 400}));
    ASSERT_EQ(ed->points.size(), 1u);
    EXPECT_EQ(ed->points[0].kind, model::PointKind::Note);
    HeadlessInput key = at({500, 400});
    key.keys = {GLFW_KEY_W};
    run(key);
    EXPECT_EQ(ed->tool, Tool::Wall);
    // The wheel zooms about the pointer.
    const float zoom = ed->zoom;
    HeadlessInput wheel = at({500, 400});
    wheel.wheel = 1;
    run(wheel);
    EXPECT_NEAR(ed->zoom, zoom * std::exp(0.075f), 1e-5);
}

TEST_F(FrameTest, AFrameWithoutChangeKeepsTheBubbleLayout) {
    run();
    ed->points.push_back(point_on(ed->current_floor, "a", 0.5, 0.5));
    ed->points.push_back(point_on(ed->current_floor, "b", 0.505, 0.5));
    ed->mark_changed();
    run(at({100, 100}));
    ASSERT_TRUE(ed->bubble_key);
    const razad_planer::BubbleKey key = *ed->bubble_key;
    ed->bubble_shifts["a"] = {ImVec2{42, 0}};
    run(at({110, 100}));  // the pointer moved, nothing else
    ASSERT_TRUE(ed->bubble_key);
    EXPECT_EQ(*ed->bubble_key, key);
    EXPECT_EQ(ed->bubble_shifts["a"][0].x, 42);
    // During a drag the layout is not refreshed even when the view changes.
    ed->drag.kind = razad_planer::Drag::Kind::Pan;
    ed->zoom *= 2;
    run(at({110, 100}));
    EXPECT_EQ(ed->bubble_shifts["a"][0].x, 42);
}

// On a crowded plan the layout after a wheel notch is worked out beside the frames: the frames
// go on with the stored layout, the job wakes the frame loop when it is done, and the layout
// stored in the end is the one worked out at once.
TEST_F(FrameTest, AWheelNotchOnACrowdedPlanIsLaidOutBesideTheFrames) {
    std::atomic<int> woken{0};
    ed->wake = [&woken] { ++woken; };
    crowd(*ed);
    run(at({600, 400}));
    EXPECT_FALSE(ed->bubbles_pending());  // the first picture is laid out in its frame
    const BubblePrint first = bubble_print(*ed);
    HeadlessInput wheel = at({600, 400});
    wheel.wheel = 1;
    run(wheel);
    run(at({600, 400}));
    EXPECT_TRUE(ed->bubbles_pending());
    EXPECT_EQ(bubble_print(*ed), first);
    ed->settle_bubbles();
    ASSERT_TRUE(razad_platform::wait_for_jobs(std::chrono::minutes(5)));
    EXPECT_EQ(woken.load(), 1);
    run(at({600, 400}));
    ASSERT_TRUE(ed->bubble_key);
    EXPECT_EQ(ed->bubble_key->zoom, ed->zoom);
    const BubblePrint beside = bubble_print(*ed);
    EXPECT_NE(beside.hash, first.hash);
    ed->bubble_key.reset();
    ed->refresh_bubbles({0, 0}, 1200);
    EXPECT_EQ(bubble_print(*ed), beside);
}

}  // namespace
}  // namespace razad_test
