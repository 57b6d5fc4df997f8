// Snapping of wall ends and the axis lock.
#include "canvas.h"
#include "planer/editor/lib.h"

namespace razad_test {
namespace {

using razad_planer::PlanPos;

class SnapTest : public CanvasTest {};

TEST_F(SnapTest, NearestEndWithinTenPointsFirstOnTies) {
    wall(100, 100, 200, 100);  // ends 0: (100,100), 1: (200,100)
    wall(200, 106, 200, 300);
    struct Case {
        ImVec2 pointer;
        std::optional<std::size_t> skip;
        std::optional<PlanPos> end;
    };
    const Case cases[] = {
        {{200, 103}, {}, PlanPos{0.2, 0.1}},       // 3 and 3 points: the earlier wall wins
        {{200, 106}, {}, PlanPos{0.2, 0.106}},     // 6 against 0
        {{200, 110}, 1u, PlanPos{0.2, 0.1}},       // the left-out wall is no target
        {{110, 100}, {}, PlanPos{0.1, 0.1}},       // exactly 10 points snaps
        {{110.5f, 100}, {}, std::nullopt},         // 10.5 does not
        {{150, 150}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = e().snap_endpoint({0, 0}, c.pointer, c.skip);
        ASSERT_EQ(got.has_value(), c.end.has_value()) << c.pointer.x << "," << c.pointer.y;
        if (got) {
            EXPECT_NEAR((*got)[0], (*c.end)[0], 1e-9);
            EXPECT_NEAR((*got)[1], (*c.end)[1], 1e-9);
        }
    }
    // Walls of other floors are never targets.
    e().walls.edit(0).floor_id = "other";
    EXPECT_EQ(e().snap_endpoint({0, 0}, {100, 100}, std::nullopt), std::nullopt);
}

TEST_F(SnapTest, AxisLockAndClampingIntoTheVisibleArea) {
    const PlanPos anchor{0.5, 0.5};
    struct Case {
        ImVec2 pointer;
        PlanPos expected;
    };
    for (const Case c : {Case{{540, 540}, {0.54, 0.5}}, Case{{539, 540}, {0.5, 0.54}}, Case{{460, 530}, {0.46, 0.5}}}) {
        const PlanPos p = e().snapped({0, 0}, c.pointer, std::nullopt, anchor, true);
        EXPECT_NEAR(p[0], c.expected[0], 1e-9);
        EXPECT_NEAR(p[1], c.expected[1], 1e-9);
    }
    // Without the lock the pointer is used; outside the plan it lands on the border.
    EXPECT_EQ(e().snapped({0, 0}, {540, 530}, std::nullopt, anchor, false), (PlanPos{0.54, 0.53}));
    EXPECT_EQ(e().snapped({0, 0}, {-40, 2000}, std::nullopt, std::nullopt, false), (PlanPos{0, 1}));
    // A snapped end beats the lock, and even a snapped end is pulled into the crop rectangle.
    wall(560, 580, 900, 580);
    EXPECT_EQ(e().snapped({0, 0}, {560, 575}, std::nullopt, anchor, true), (PlanPos{0.56, 0.58}));
    e().floors.front().crop = model::Crop{0, 0, 0.55, 1};
    EXPECT_EQ(e().snapped({0, 0}, {560, 575}, std::nullopt, anchor, true), (PlanPos{0.55, 0.58}));
}

}  // namespace
}  // namespace razad_test
