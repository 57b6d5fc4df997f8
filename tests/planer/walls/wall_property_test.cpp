// The program's wall recognition never gives less than the plain reference on the drawings of the
// wall families: every drawn wall the reference keeps, the program keeps; every drawn door and
// window the reference finds in its gap, the program finds there; in a control the program finds
// nothing in the control's line work. One test per family and medium, over a fixed set of seeds:
// the first 48 (24 drawings and their turned twins) and each drawing once found lost or found in a
// control, with its twin. A failure names the drawing and what was lost, so that it can become a
// row.
#include "support/wall_property.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/scan.h"
#include "support/wall_families.h"

// The parameters by name in the test's output.
namespace razad_test::wall_families {
void PrintTo(Family family, std::ostream* os) { *os << family_name(family); }
}  // namespace razad_test::wall_families
namespace razad_test::wall_property {
void PrintTo(Medium medium, std::ostream* os) { *os << medium_name(medium); }
}  // namespace razad_test::wall_property

namespace {

namespace wf = razad_test::wall_families;
namespace wp = razad_test::wall_property;

std::vector<std::uint64_t> seeds_of(wf::Family family) {
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t s = 0; s < 48; ++s) seeds.push_back(s);
    for (const wf::Named& named : wf::kNamed) {
        if (named.family != family) continue;
        const auto s = wf::seed_of(named);
        if (s && *s >= 48) seeds.insert(seeds.end(), {*s, *s + 1});
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    return seeds;
}

class WallProperty : public testing::TestWithParam<std::tuple<wf::Family, wp::Medium>> {};

TEST_P(WallProperty, TheProgramKeepsWhatTheReferenceKeepsAndFindsNothingInControls) {
    const auto [family, medium] = GetParam();
    int asked = 0;
    for (const std::uint64_t seed : seeds_of(family)) {
        const wf::Drawing d = wf::generate(family, seed);
        const wp::Outcome outcome = wp::check(d, medium);
        asked += outcome.walls_asked + outcome.openings_asked;
        std::string said;
        for (const std::string& line : wp::failures(outcome)) said += "\n  " + line;
        if (!said.empty()) ADD_FAILURE() << wp::title(d, medium) << said;
    }
    // Beyond a control's areas, the property asks what the reference keeps: it keeps something.
    if (family != wf::Family::Controls) {
        EXPECT_GT(asked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, WallProperty,
                         testing::Combine(testing::ValuesIn(wf::kFamilies), testing::Values(wp::Medium::Cad, wp::Medium::Raster)),
                         [](const testing::TestParamInfo<WallProperty::ParamType>& p) {
                             return std::string(wf::family_name(std::get<0>(p.param))) + "_" +
                                    std::string(wp::medium_name(std::get<1>(p.param)));
                         });

// Partitions filled mid grey on a scan whose noise spreads their grey across the opening's
// threshold, when the paper is dark or the ink light: read as the picture's own paper and ink show
// them, they keep their grey below it, and the long partition along the corridor, the rooms'
// partitions and the wall across the corridor stay walls (once lost whole, nearly 10 m of
// partition on one drawing).
TEST(WallPropertyOnScans, GreyPartitionsStayWallsOnScansThatSpreadTheirGreyAcrossTheThreshold) {
    const struct {
        std::uint64_t seed;
        std::uint64_t look;
    } cases[] = {{2, 102}, {14, 14}, {32, 32}};
    for (const auto& c : cases) {
        const wf::Drawing d = wf::generate(wf::Family::GreyWalls, c.seed);
        const auto look = razad_test::scan::look_of(c.look);
        const wp::Outcome outcome = wp::check(d, wp::Medium::Raster, look);
        EXPECT_GT(outcome.own_walls, 0) << wp::title(d, wp::Medium::Raster, look);
        std::string said;
        for (const std::string& line : wp::failures(outcome)) said += "\n  " + line;
        if (!said.empty()) ADD_FAILURE() << wp::title(d, wp::Medium::Raster, look) << said;
    }
}

}  // namespace
