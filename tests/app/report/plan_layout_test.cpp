// The layout rules of a report plan page: where a label box goes, the connection lines of each line
// style, the value bubbles and the value rows beside a point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/report/plan_page.h"
#include "app/report/report_test_project.h"

namespace report = veriroz_razad::report;
namespace model = razad_shared::model;
using report::Box;
using report::ReportLines;

namespace {

bool same(ImVec2 a, ImVec2 b) { return std::abs(a.x - b.x) < 1e-4F && std::abs(a.y - b.y) < 1e-4F; }

}  // namespace

TEST(FreeLabel, TakesTheFirstFreePlaceElseTheLeastCovered) {
    // A 20 × 10 box beside a symbol of radius 10 at (100, 100); d = 0.75 · 10 + 1.5 = 9.
    const Box right{111.5F, 95, 131.5F, 105}, left{68.5F, 95, 88.5F, 105}, above{90, 77.5F, 110, 87.5F},
        below{90, 112.5F, 110, 122.5F}, upper_right{109, 81, 129, 91};
    struct Case {
        const char* what;
        std::vector<Box> occupied;
        ImVec2 expected;
    } cases[] = {
        {"nothing occupied: right", {}, {111.5F, 95}},
        {"right taken: left", {right}, {68.5F, 95}},
        {"right and left taken: above", {right, left}, {90, 77.5F}},
        {"then below", {right, left, above}, {90, 112.5F}},
        {"then upper right", {right, left, above, below}, {109, 81}},
        {"then upper left", {right, left, above, below, upper_right}, {71, 81}},
        {"a box that touches only an edge leaves it free", {{131.5F, 0, 200, 200}}, {111.5F, 95}},
        {"all covered alike: the first", {{0, 0, 300, 300}}, {111.5F, 95}},
        // Everything above y = 117.5 is covered: below overlaps 20 × 5, the lower diagonals 20 × 8.5.
        {"all covered: the least overlap", {{0, 0, 200, 117.5F}}, {90, 112.5F}},
    };
    for (const Case& c : cases) {
        std::vector<Box> occupied = c.occupied;
        const ImVec2 at = report::free_label(100, 100, 10, 20, 10, occupied);
        EXPECT_TRUE(same(at, c.expected)) << c.what << ": " << at.x << ", " << at.y;
        ASSERT_EQ(occupied.size(), c.occupied.size() + 1) << c.what;
        EXPECT_EQ(occupied.back(), (Box{at.x, at.y, at.x + 20, at.y + 10})) << c.what;
    }
}

TEST(OriginPaths, StraightAndShortLines) {
    const ImVec2 o{100, 100};
    const std::vector<ImVec2> targets{{200, 100}, {100, 110}, {100, 30}};
    const auto all = report::origin_paths(ReportLines::All, o, targets, {}, 1);
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(all[i].points.size(), 2u);
        EXPECT_TRUE(same(all[i].points[0], o));
        EXPECT_TRUE(same(all[i].points[1], targets[i]));
        EXPECT_EQ(all[i].width, 1.0F);
    }
    // Short: the last 21 · s before each point; a point closer than that gets the whole line.
    struct Case {
        float s;
        ImVec2 start0, start2;
    } cases[] = {{1, {179, 100}, {100, 51}}, {0.5F, {189.5F, 100}, {100, 40.5F}}, {1.5F, {168.5F, 100}, {100, 61.5F}}};
    for (const Case& c : cases) {
        const auto paths = report::origin_paths(ReportLines::Short, o, targets, {}, c.s);
        ASSERT_EQ(paths.size(), 3u);
        EXPECT_TRUE(same(paths[0].points[0], c.start0)) << c.s;
        EXPECT_TRUE(same(paths[1].points[0], o)) << c.s;
        EXPECT_TRUE(same(paths[2].points[0], c.start2)) << c.s;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same(paths[i].points.back(), targets[i]));
    }
    EXPECT_TRUE(report::origin_paths(ReportLines::None, o, targets, {}, 1).empty());
    for (ReportLines lines : {ReportLines::All, ReportLines::Short, ReportLines::Chain, ReportLines::Bundle, ReportLines::Tree})
        EXPECT_TRUE(report::origin_paths(lines, o, {}, {}, 1).empty());
}

TEST(OriginPaths, ChainGrowsFromTheNearestConnectedPoint) {
    const ImVec2 o{0, 0};
    // Two points at the same distance: the earlier one first; the far one then hangs on the nearer.
    const std::vector<ImVec2> targets{{100, 0}, {-50, 0}, {50, 0}};
    const auto paths = report::origin_paths(ReportLines::Chain, o, targets, {}, 1);
    ASSERT_EQ(paths.size(), 3u);
    const std::pair<ImVec2, ImVec2> expected[] = {{{0, 0}, {-50, 0}}, {{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(same(paths[i].points.front(), expected[i].first)) << i;
        EXPECT_TRUE(same(paths[i].points.back(), expected[i].second)) << i;
        EXPECT_EQ(paths[i].width, 1.0F);
    }
    // An obstacle on the way bends the link around it; the ends stay.
    const razad_planer::Obstacle in_the_way{{25, 0}, 11};
    const auto bent = report::origin_paths(ReportLines::Chain, o, std::vector<ImVec2>{{50, 0}}, {&in_the_way, 1}, 1);
    ASSERT_EQ(bent.size(), 1u);
    EXPECT_GT(bent[0].points.size(), 2u);
    EXPECT_TRUE(same(bent[0].points.front(), o));
    EXPECT_TRUE(same(bent[0].points.back(), {50, 0}));
    float farthest = 0;
    for (const ImVec2& p : bent[0].points) farthest = std::max(farthest, std::abs(p.y));
    EXPECT_GT(farthest, 11.0F);
}

TEST(OriginPaths, BundleHasATrunkOnlyForSeveralPoints) {
    const ImVec2 o{0, 0};
    // One point: a single straight curve of 17 samples from the origin.
    const auto one = report::origin_paths(ReportLines::Bundle, o, std::vector<ImVec2>{{160, 0}}, {}, 1);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].points.size(), 17u);
    EXPECT_EQ(one[0].width, 1.0F);
    // Control point 0.35 · 160 = 56 along the line: B(t) = 2 (1 − t) t · 56 + t² · 160.
    for (int k = 0; k <= 16; ++k) {
        const float t = k / 16.0F;
        EXPECT_TRUE(same(one[0].points[k], {2 * (1 - t) * t * 56 + t * t * 160, 0})) << k;
    }
    // Two points: the trunk to the hub at 0.65 of the way to their mean, 1.7 times as wide, then
    // one curve from the hub to each point.
    const std::vector<ImVec2> targets{{100, 100}, {100, -100}};
    const auto two = report::origin_paths(ReportLines::Bundle, o, targets, {}, 1);
    ASSERT_EQ(two.size(), 3u);
    ASSERT_EQ(two[0].points.size(), 2u);
    EXPECT_TRUE(same(two[0].points[0], o));
    EXPECT_TRUE(same(two[0].points[1], {65, 0}));
    EXPECT_EQ(two[0].width, 1.7F);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& curve = two[i + 1];
        ASSERT_EQ(curve.points.size(), 17u);
        EXPECT_EQ(curve.width, 1.0F);
        EXPECT_TRUE(same(curve.points.front(), {65, 0}));
        EXPECT_TRUE(same(curve.points.back(), targets[i]));
        // Halfway: (S + 2C + T) / 4 with the control point C = S + 0.35 · |S − T| · (1, 0).
        const float d = std::hypot(100 - 65.0F, 100.0F);
        const ImVec2 c{65 + 0.35F * d, 0};
        EXPECT_TRUE(same(curve.points[8], {(65 + 2 * c.x + 100) / 4, (2 * c.y + targets[i].y) / 4}));
    }
    // All points on the origin: no direction, every curve a point.
    const auto on = report::origin_paths(ReportLines::Bundle, o, std::vector<ImVec2>{o, o}, {}, 1);
    ASSERT_EQ(on.size(), 3u);
    for (const auto& path : on)
        for (const ImVec2& p : path.points) EXPECT_TRUE(same(p, o));
}

TEST(OriginPaths, TreeWidthsGrowWithTheRootOfThePointsServed) {
    // Four points to the right and four to the left of the origin, far away.
    std::vector<ImVec2> targets;
    for (float dy : {-6.0F, -2.0F, 2.0F, 6.0F}) {
        targets.push_back({400, 300 + dy});
        targets.push_back({-200, 300 + dy});
    }
    const ImVec2 o{100, 300};
    const auto paths = report::origin_paths(ReportLines::Tree, o, targets, {}, 1);
    std::size_t from_origin = 0, to_point = 0;
    for (const auto& path : paths) {
        ASSERT_EQ(path.points.size(), 2u);
        if (same(path.points[0], o)) {
            ++from_origin;
            EXPECT_FLOAT_EQ(path.width, 1.3F);  // serves 4 points
        }
        for (const ImVec2& t : targets)
            if (same(path.points[1], t)) {
                ++to_point;
                EXPECT_FLOAT_EQ(path.width, 1.0F);
            }
    }
    EXPECT_EQ(from_origin, 2u);
    EXPECT_EQ(to_point, 8u);
}

TEST(PointValues, BubblesAndValueRows) {
    const std::vector<model::MeasurementPoint> points{
        report_test::origin("o1", 0.1, 0.1), report_test::origin("o2", 0.2, 0.1), report_test::origin("o3", 0, 0),
        report_test::origin("o4", 0, 0),     report_test::origin("o5", 0, 0),     report_test::origin("o6", 0, 0),
        report_test::origin("o7", 0, 0),     report_test::origin("o8", 0, 0),     report_test::origin("o9", 0, 0)};
    using model::RepeaterLevel;
    const std::vector<model::PointValue> values{{"o1", RepeaterLevel::Level1, -72},  {"o2", RepeaterLevel::Original, -60},
                                                {std::nullopt, RepeaterLevel::Level2, -88}, {"x", RepeaterLevel::Other, -95},
                                                {"o9", RepeaterLevel::Original, -101}};
    const std::vector<report::ValueText> expected{{"-72 (L1)", {113, 153, 242}},
                                                  {"-60 (O)", {184, 122, 241}},
                                                  {"-88 (L2)", {255, 255, 255}},
                                                  {"-95 (?)", {113, 153, 242}},  // unknown origin: first colour
                                                  {"-101 (O)", {113, 153, 242}}};  // the ninth origin: as the first
    EXPECT_EQ(report::value_texts(values, points), expected);

    const std::vector<report::Bubble> bubbles{{"o1", -72}, {"o2", -60}, {std::nullopt, -88}, {"x", -95}, {"o9", -101}};
    EXPECT_EQ(report::bubbles(values), bubbles);
    EXPECT_EQ(report::bubbles({}), (std::vector<report::Bubble>{{std::nullopt, std::nullopt}}));
    EXPECT_TRUE(report::value_texts({}, points).empty());
}
