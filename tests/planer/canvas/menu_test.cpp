// The secondary click: closing a polygon, selecting, and splitting a measurement off a point.
#include "canvas.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"
#include "support/headless.h"

namespace razad_test {
namespace {

using razad_planer::PointerInput;
using razad_planer::Selection;
using razad_planer::Tool;
using model::PointKind;

class MenuTest : public CanvasTest {
protected:
    // One frame with a secondary click; whether the context menu is open after it.
    bool right_click(ImVec2 at, bool can_edit = true) {
        PointerInput in;
        in.hovered = true;
        in.pos = in.latest = at;
        in.secondary_clicked = true;
        bool open = false;
        gui.frame([&] {
            e().secondary_click(in, canvas, can_edit);
            open = ImGui::IsPopupOpen("##canvas_menu");
        });
        return open;
    }
    Headless gui;
};

TEST_F(MenuTest, ClosesAPolygonOrSelects) {
    e().tool = Tool::Wall;
    e().shape_kind = 3;
    e().polygon = {{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}};
    EXPECT_FALSE(right_click({500, 500}));
    EXPECT_TRUE(e().polygon.empty());
    EXPECT_EQ(e().walls.size(), 3u);

    e().tool = Tool::Select;
    e().pick_filter = razad_planer::PickFilter::All;
    const std::size_t p = point(PointKind::Measurement, 500, 500);
    EXPECT_FALSE(right_click({500, 500}, false));  // without the edit right: selected, no menu
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, p}));
    EXPECT_TRUE(right_click({500, 500}));
    EXPECT_FALSE(right_click({900, 900}));  // empty plan: no selection, no menu
    EXPECT_FALSE(e().selection);
}

TEST_F(MenuTest, SplittingAMeasurementMakesAPointBeside) {
    point(PointKind::Origin, 100, 100, "o1");
    const std::size_t p = point(PointKind::Measurement, 500, 500);
    auto& m = e().points.edit(p);
    m.measurements.emplace_back().origin_id = "o1";
    m.measurements.back().manual[0] = -70;
    m.measurements.emplace_back().origin_id = "o2";
    m.measurements.back().manual[1] = -60;
    m.update_best();
    ASSERT_EQ(m.best_rssi_dbm, -60);
    e().split_measurement(p, 1);
    ASSERT_EQ(e().points.size(), 3u);
    EXPECT_EQ(e().points[p].measurements.size(), 1u);
    EXPECT_EQ(e().points[p].best_rssi_dbm, -70);
    const model::MeasurementPoint& fresh = e().points[2];
    EXPECT_EQ(fresh.label, "M1");
    EXPECT_EQ(fresh.best_rssi_dbm, -60);
    EXPECT_EQ(fresh.repeater_level, model::RepeaterLevel::Level1);
    EXPECT_NEAR(fresh.x, 0.5 + 33.0 * e().point_scale() / 1000, 1e-6);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, 2}));
    // At the edge of the crop rectangle the new point stays inside it.
    e().undo();
    e().floors.front().crop = model::Crop{0, 0, 0.51, 1};
    e().split_measurement(p, 0);
    EXPECT_EQ(e().points[2].x, 0.51);
    // One measurement left: nothing to split.
    e().split_measurement(p, 0);
    EXPECT_EQ(e().points.size(), 3u);
}

}  // namespace
}  // namespace razad_test
