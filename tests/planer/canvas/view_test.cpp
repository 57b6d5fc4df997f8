// The canvas view: fitting, rescaling on resize, zooming about a point, the transform, the visible
// area, the marker scale and the plan colour under a position.
#include <cmath>

#include "canvas.h"
#include "planer/editor/lib.h"

namespace razad_test {
namespace {

using razad_planer::PlanPos;

class ViewTest : public CanvasTest {};

TEST_F(ViewTest, FitsThePlanOrItsCrop) {
    e().top_inset = e().bottom_inset = 0;  // a canvas without bars over it
    e().plan_size = {1600, 1000};
    e().fit_view({1000, 800});
    EXPECT_FLOAT_EQ(e().zoom, 0.575f);
    EXPECT_NEAR(e().pan.x, 40, 1e-3);
    EXPECT_NEAR(e().pan.y, 112.5, 1e-3);
    EXPECT_FALSE(e().fit_pending);

    // A crop around the plan centre: its centre sits in the canvas centre and it fills 92 % of the
    // limiting side.
    e().floors.front().crop = model::Crop{0.25, 0.25, 0.75, 0.75};
    e().fit_view({1000, 800});
    EXPECT_FLOAT_EQ(e().zoom, std::min(1000.0f / 800, 800.0f / 500) * 0.92f);
    const ImVec2 c = e().to_screen({0, 0}, 0.5, 0.5);
    EXPECT_NEAR(c.x, 500, 1e-3);
    EXPECT_NEAR(c.y, 400, 1e-3);

    // A degenerate crop counts as one plan pixel; a fit has only the lower bound 0.01.
    e().floors.front().crop = model::Crop{0.5, 0.5, 0.5, 0.5};
    e().fit_view({1000, 800});
    EXPECT_FLOAT_EQ(e().zoom, 800 * 0.92f);
    e().floors.front().crop.reset();
    e().plan_size = {100000, 100000};
    e().fit_view({100, 100});
    EXPECT_FLOAT_EQ(e().zoom, 0.01f);
}

// The bars over the top and bottom of the canvas hide nothing of a fitted plan: it fills the part
// between them; where they would leave no room, the whole canvas counts.
TEST_F(ViewTest, FitLeavesTheBarsFree) {
    e().plan_size = {1000, 1000};
    e().top_inset = 120;
    e().bottom_inset = 80;
    e().fit_view({1000, 800});
    EXPECT_FLOAT_EQ(e().zoom, 600 * 0.92f / 1000);
    EXPECT_NEAR(e().to_screen({0, 0}, 0.5, 0.0).y, 120 + 600 * 0.04, 1e-3);
    EXPECT_NEAR(e().to_screen({0, 0}, 0.5, 1.0).y, 800 - 80 - 600 * 0.04, 1e-3);
    EXPECT_NEAR(e().to_screen({0, 0}, 0.5, 0.5).x, 500, 1e-3);
    // A crop is centred in the free part as well.
    e().floors.front().crop = model::Crop{0.0, 0.0, 0.5, 0.5};
    e().fit_view({1000, 800});
    EXPECT_NEAR(e().to_screen({0, 0}, 0.25, 0.25).y, 120 + 300, 1e-3);
    e().floors.front().crop.reset();
    // Bars taller than the canvas: the whole canvas.
    e().top_inset = 500;
    e().bottom_inset = 400;
    e().fit_view({1000, 800});
    EXPECT_FLOAT_EQ(e().zoom, 800 * 0.92f / 1000);
    EXPECT_NEAR(e().to_screen({0, 0}, 0.5, 0.5).y, 400, 1e-3);
}

TEST_F(ViewTest, ResizeKeepsTheCentreAndIgnoresSmallOrCollapsedCanvases) {
    e().last_canvas_size = ImVec2{800, 600};
    e().zoom = 0.5f;
    e().pan = {100, 50};
    const PlanPos centre = e().to_plan({0, 0}, {400, 300});
    e().rescale_view({1600, 1200});
    EXPECT_FLOAT_EQ(e().zoom, 1.0f);
    const PlanPos now = e().to_plan({0, 0}, {800, 600});
    EXPECT_NEAR(now[0], centre[0], 1e-6);
    EXPECT_NEAR(now[1], centre[1], 1e-6);
    ASSERT_TRUE(e().last_canvas_size);
    EXPECT_FLOAT_EQ(e().last_canvas_size->x, 1600);

    struct Case {
        ImVec2 from, to;
    };
    for (const Case c : {Case{{800, 600}, {800.3f, 600.3f}}, Case{{800, 600}, {20, 600}}, Case{{15, 600}, {800, 600}}}) {
        e().last_canvas_size = c.from;
        e().zoom = 0.5f;
        e().rescale_view(c.to);
        EXPECT_FLOAT_EQ(e().zoom, 0.5f) << c.to.x;
    }
    // The user's limits hold when resizing.
    e().last_canvas_size = ImVec2{100, 100};
    e().zoom = 30;
    e().rescale_view({1000, 1000});
    EXPECT_FLOAT_EQ(e().zoom, 40);
}

TEST_F(ViewTest, ZoomAboutAPointKeepsThePlanPointUnderIt) {
    e().pan = {20, 30};
    const ImVec2 q{250, 180};
    const PlanPos before = e().to_plan({0, 0}, q);
    e().zoom_about(std::exp(0.0015f * 50), q);  // one wheel notch
    EXPECT_NEAR(e().zoom, 1.0779f, 1e-4);
    const PlanPos after = e().to_plan({0, 0}, q);
    EXPECT_NEAR(after[0], before[0], 1e-6);
    EXPECT_NEAR(after[1], before[1], 1e-6);
    e().zoom_about(1000, q);
    EXPECT_FLOAT_EQ(e().zoom, 40);
    e().zoom_about(1e-6f, q);
    EXPECT_FLOAT_EQ(e().zoom, 0.02f);
}

TEST_F(ViewTest, TransformVisibleAreaAndClamping) {
    EXPECT_EQ(e().to_plan({10, 10}, {0, 0}), (PlanPos{0, 0}));
    EXPECT_EQ(e().to_plan({0, 0}, {2000, 500}), (PlanPos{1, 0.5}));
    e().floors.front().crop = model::Crop{0.2, 0.3, 0.6, 0.7};
    EXPECT_TRUE(e().in_visible_area(0.2, 0.7));
    EXPECT_TRUE(e().in_visible_area(0.6, 0.3));
    EXPECT_FALSE(e().in_visible_area(0.19, 0.5));
    EXPECT_EQ(e().clamp_to_visible({0.0, 1.0}), (PlanPos{0.2, 0.7}));
    // Corners stored the wrong way round count ordered.
    e().floors.front().crop = model::Crop{0.6, 0.7, 0.2, 0.3};
    EXPECT_EQ(e().clamp_to_visible({0.9, 0.1}), (PlanPos{0.6, 0.3}));
    // A shown floor missing from the list shows the whole plan.
    e().current_floor = "gone";
    EXPECT_EQ(e().visible_area(), (model::Crop{0, 0, 1, 1}));
}

TEST_F(ViewTest, MarkerScale) {
    struct Case {
        ImVec2 plan;
        float zoom, factor, k;
    };
    for (const Case c : {Case{{1600, 1000}, 1, 1, 1.6f}, Case{{1600, 1000}, 0.01f, 1, 0.1f},
                         Case{{1600, 1000}, 40, 1, 12}, Case{{1000, 2000}, 0.5f, 2, 2}}) {
        e().plan_size = c.plan;
        e().zoom = c.zoom;
        e().marker_scale = c.factor;
        EXPECT_FLOAT_EQ(e().point_scale(), c.k) << c.zoom;
    }
}

TEST_F(ViewTest, PlanColourUnderAPosition) {
    EXPECT_FALSE(e().bg_at({0, 0}, {10, 10}));  // no pixel copy of the floor
    razad_planer::PixelCopy px{2, 2, {}};
    px.pixels = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255};
    e().plan_pixels[e().current_floor] = px;
    EXPECT_EQ((*e().bg_at({0, 0}, {100, 100}))[0], 1);
    EXPECT_EQ((*e().bg_at({0, 0}, {999, 10}))[0], 2);
    EXPECT_EQ((*e().bg_at({0, 0}, {1000, 1000}))[0], 4);  // the last pixel, not beyond it
    EXPECT_EQ((*e().bg_at({0, 0}, {-50, 5000}))[0], 3);   // outside: the nearest border pixel
}

}  // namespace
}  // namespace razad_test
