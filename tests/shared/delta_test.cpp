#include "shared/delta.h"

#include <gtest/gtest.h>

#include "shared/hash.h"
#include "shared/json.h"

using namespace razad_shared::model;
using razad_shared::delta::ElemKey;
using razad_shared::delta::ElemKind;
using razad_shared::delta::elem_hashes;
using razad_shared::hash::fnv1a_hex;

TEST(ElemHashes, OneHashPerElementAndPerWholeList) {
    Wall w1, w1_again, w2;
    w1.id = w1_again.id = "w1";
    w1.x1 = 0.25, w1.x2 = 1;
    w1_again.y2 = 0.5, w1_again.material = WallMaterial::Steel;
    w2.id = "w2", w2.floor_id = "f-1";
    MeasurementPoint p;
    p.id = "p1", p.label = "M1", p.x = 0.5;
    IgnoreZone z;
    z.id = "z1", z.x2 = 1, z.y2 = 1;
    std::vector<Floor> floors(1);
    floors[0].id = "main", floors[0].name = "EG", floors[0].has_plan = true, floors[0].plan_hash = "abc";

    auto hashes = elem_hashes({w1, w2, w1_again}, {p}, {z}, floors, {});
    EXPECT_EQ(hashes.size(), 6u);
    auto at = [&](ElemKind k, const char* id) { return hashes.at(ElemKey{k, id}); };
    EXPECT_EQ(at(ElemKind::Wall, "w1"), fnv1a_hex(razad_shared::json::compact(w1_again))) << "the later wall wins";
    EXPECT_EQ(at(ElemKind::Wall, "w2"), fnv1a_hex(R"({"id":"w2","x1":0.0,"y1":0.0,"x2":0.0,"y2":0.0,"material":"drywall","floor_id":"f-1"})"));
    EXPECT_EQ(at(ElemKind::Point, "p1"), fnv1a_hex(razad_shared::json::compact(p)));
    EXPECT_EQ(at(ElemKind::Zone, "z1"), fnv1a_hex(R"({"id":"z1","x1":0.0,"y1":0.0,"x2":1.0,"y2":1.0})"));
    EXPECT_EQ(at(ElemKind::Floors, ""), fnv1a_hex(R"([{"id":"main","name":"EG","has_plan":false}])"));
    EXPECT_EQ(at(ElemKind::Devices, ""), fnv1a_hex("[]"));

    // The plan flags never change the floors hash; the other floor fields do.
    std::vector<Floor> without_plan(1);
    without_plan[0].id = "main", without_plan[0].name = "EG";
    EXPECT_EQ(elem_hashes({}, {}, {}, without_plan, {}).at(ElemKey{ElemKind::Floors, ""}), at(ElemKind::Floors, ""));
    without_plan[0].plan_name = "eg.png";
    EXPECT_NE(elem_hashes({}, {}, {}, without_plan, {}).at(ElemKey{ElemKind::Floors, ""}), at(ElemKind::Floors, ""));
}
