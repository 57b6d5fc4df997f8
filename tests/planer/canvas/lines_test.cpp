// The geometry of connection lines: detours around obstacles and the tree of an origin's links.
#include <cmath>

#include <gtest/gtest.h>

#include "planer/canvas/lines.h"

namespace razad_planer {
namespace {

TEST(RouteAround, StraightWhenNothingIsInTheWay) {
    const std::vector<Obstacle> in_the_way{{{100, 0}, 10}};
    EXPECT_EQ(route_around({0, 0}, {0.5f, 0.5f}, in_the_way).size(), 2u);  // shorter than 1
    struct Case {
        const char* name;
        Obstacle o;
    };
    for (const Case c : {Case{"aside", {{100, 20}, 10}}, Case{"behind the start", {{-30, 0}, 10}},
                         Case{"beyond the end", {{230, 0}, 10}}, Case{"covers the start", {{5, 0}, 10}},
                         Case{"covers the end", {{195, 3}, 10}}})
        EXPECT_EQ(route_around({0, 0}, {200, 0}, {c.o}).size(), 2u) << c.name;
    EXPECT_EQ(route_around({0, 0}, {200, 0}, {}).size(), 2u);
}

TEST(RouteAround, OneObstacleOnTheMiddle) {
    const auto path = route_around({0, 0}, {200, 0}, {{{100, 0}, 10}});
    ASSERT_EQ(path.size(), 35u);
    EXPECT_EQ(path.front().x, 0);
    EXPECT_EQ(path.back().x, 200);
    // s = 16, the bump runs from 55.2 to 144.8 and its middle is 16 to the −n side.
    EXPECT_NEAR(path[1].x, 55.2f, 1e-3);
    EXPECT_NEAR(path[1].y, 0, 1e-4);
    EXPECT_NEAR(path[17].x, 100, 1e-3);
    EXPECT_NEAR(path[17].y, -16, 1e-3);
    EXPECT_NEAR(path[33].x, 144.8f, 1e-3);
    // An obstacle below the line sends the line up, one above it down.
    EXPECT_LT(route_around({0, 0}, {200, 0}, {{{100, 3}, 10}})[17].y, 0);
    EXPECT_GT(route_around({0, 0}, {200, 0}, {{{100, -3}, 10}})[17].y, 0);
}

TEST(RouteAround, DetoursInOrderAlongTheLine) {
    const auto path = route_around({0, 0}, {400, 0}, {{{300, 0}, 10}, {{100, 0}, 10}});
    ASSERT_EQ(path.size(), 2u + 66u);
    EXPECT_NEAR(path[17].x, 100, 1e-3);  // the near one first
    EXPECT_NEAR(path[50].x, 300, 1e-3);
}

TEST(TreeSegments, SmallCases) {
    EXPECT_TRUE(tree_segments({0, 0}, {}).empty());
    EXPECT_EQ(tree_segments({0, 0}, {{50, 50}}), (std::vector<TreeSegment>{{{0, 0}, {50, 50}, 1}}));
    // All points nearer than 24: one direct segment each, in the given order.
    const auto near = tree_segments({0, 0}, {{10, 0}, {0, 20}, {-5, -5}});
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[1], (TreeSegment{{0, 0}, {0, 20}, 1}));
    // Two far points: split into two groups of one, in the angular order.
    const auto two = tree_segments({0, 0}, {{0, 100}, {100, 0}});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (TreeSegment{{0, 0}, {100, 0}, 1}));
    EXPECT_EQ(two[1], (TreeSegment{{0, 0}, {0, 100}, 1}));
}

TEST(TreeSegments, CountsAddUpAndRecursionStops) {
    std::vector<ImVec2> pts;
    for (int i = 0; i < 40; ++i) {
        const float a = 0.05f * static_cast<float>(i);
        pts.push_back({300 * std::cos(a) + 10 * static_cast<float>(i % 3), 300 * std::sin(a)});
    }
    const auto segs = tree_segments({0, 0}, pts);
    std::size_t leaves = 0, from_origin = 0;
    for (const TreeSegment& s : segs) {
        if (s.count == 1 && std::find_if(pts.begin(), pts.end(), [&](ImVec2 p) { return p.x == s.to.x && p.y == s.to.y; }) != pts.end())
            ++leaves;
        if (s.from.x == 0 && s.from.y == 0) from_origin += s.count;
    }
    EXPECT_EQ(leaves, pts.size());
    EXPECT_EQ(from_origin, pts.size());
    // Each branch segment carries as many targets as leave its end.
    for (const TreeSegment& s : segs) {
        if (s.count == 1) continue;
        std::size_t below = 0;
        for (const TreeSegment& t : segs)
            if (t.from.x == s.to.x && t.from.y == s.to.y) below += t.count;
        EXPECT_EQ(below, s.count);
    }
    // Depth 13 gives direct segments.
    std::vector<TreeSegment> out;
    tree_split({0, 0}, {{100, 0}, {0, 100}}, out, 13);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].to.x, 100);
}

}  // namespace
}  // namespace razad_planer
