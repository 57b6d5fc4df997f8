// The editor's shared lists under the live plan functions: operations apply to them in place and
// hash as the plain lists of the same elements, and the elements an operation does not touch stay
// shared with earlier copies (an undo step).
#include <gtest/gtest.h>

#include "planer/editor/cow_list.h"
#include "shared/json.h"
#include "shared/live.h"
#include "shared/plan_elements.h"

namespace {

using namespace razad_shared::model;
using razad_planer::CowList;
using razad_shared::live::apply_op;
using razad_shared::live::LiveOp;
using razad_shared::live::state_hash;
using razad_test::point;
using razad_test::wall;

TEST(LiveSharedLists, OperationsAndHashAsOnPlainLists) {
    const LiveOp ops[] = {
        {LiveOp::Wall{wall("a", 0.9)}},   {LiveOp::Wall{wall("c", 0.5)}}, {LiveOp::WallGone{"a"}},
        {LiveOp::WallGone{"x"}},          {LiveOp::Point{point("p1", "neu")}}, {LiveOp::Point{point("p3", "M3")}},
        {LiveOp::PointGone{"p2"}},        {LiveOp::ZoneGone{"z"}},
    };
    const std::vector<Wall> walls0{wall("a", 0.1), wall("b", 0.2), wall("a", 0.3)};
    const std::vector<MeasurementPoint> points0{point("p1", "M1"), point("p2", "M2")};
    for (const LiveOp& op : ops) {
        std::vector<Wall> walls = walls0;
        std::vector<MeasurementPoint> points = points0;
        CowList<Wall> shared_walls(walls0);
        CowList<MeasurementPoint> shared_points(points0);
        std::vector<IgnoreZone> zones;
        std::vector<Floor> floors;
        std::vector<FoundDevice> devices;
        const CowList<Wall> undo_walls = shared_walls;
        const CowList<MeasurementPoint> undo_points = shared_points;

        apply_op(op, walls, points, zones, floors, devices);
        apply_op(op, shared_walls, shared_points, zones, floors, devices);

        const std::string text = razad_shared::json::compact(op);
        EXPECT_EQ(shared_walls.to_vector(), walls) << text;
        EXPECT_EQ(shared_points.to_vector(), points) << text;
        EXPECT_EQ(state_hash(shared_walls, shared_points, zones, floors, devices),
                  state_hash(walls, points, zones, floors, devices))
            << text;
        // The copy taken before is as it was, and untouched elements are still the same objects.
        EXPECT_EQ(undo_walls.to_vector(), walls0) << text;
        EXPECT_EQ(undo_points.to_vector(), points0) << text;
        for (std::size_t i = 0; i < shared_points.size(); ++i)
            for (std::size_t k = 0; k < undo_points.size(); ++k)
                if (shared_points[i] == undo_points[k]) {
                    EXPECT_EQ(&shared_points[i], &undo_points[k]) << text;
                }
    }
}

}  // namespace
