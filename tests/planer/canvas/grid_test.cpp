// The band grid: a query finds every item that comes within reach of its segment (its own reach
// and the item's), in ascending order and each once, however the items' ids are spread, however
// many cells they cover, and after items were moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "planer/canvas/geometry.h"
#include "planer/canvas/grid.h"

namespace {

using razad_planer::BandGrid;
namespace geometry = razad_planer::geometry;

// The distance between two segments (0 when they cross).
float apart(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d) {
    const float d1 = geometry::cross(c, d, a), d2 = geometry::cross(c, d, b);
    const float d3 = geometry::cross(a, b, c), d4 = geometry::cross(a, b, d);
    if (d1 * d2 < 0 && d3 * d4 < 0) return 0;
    return std::min({geometry::segment_distance(a, c, d), geometry::segment_distance(b, c, d),
                     geometry::segment_distance(c, a, b), geometry::segment_distance(d, a, b)});
}

TEST(BandGrid, QueriesFindEveryItemInReachOnceAndInOrder) {
    struct Case {
        const char* what;
        std::size_t items;
        std::size_t id_step;  // ids 0, step, 2 step, …
        float longest;        // longest item segment (0: points)
        float cell;
        float widest = 0;     // the largest reach of an item of its own (0: none)
    };
    for (const Case& c : {Case{"points, dense ids", 300, 1, 0, 32},
                          Case{"segments, dense ids", 300, 1, 400, 48},
                          Case{"segments, ids spread over many words", 120, 97, 200, 16},
                          Case{"long segments over small cells", 60, 1, 1200, 4},
                          Case{"points with reaches of their own", 300, 1, 0, 48, 150},
                          Case{"segments with reaches of their own over small cells", 80, 3, 300, 8, 60},
                          Case{"many points with reaches of their own", 2000, 1, 0, 24, 90}}) {
        SCOPED_TRACE(c.what);
        std::uint32_t seed = 4242;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<float>((seed >> 8) % 10000) / 10; };
        const ImRect area{{0, 0}, {1000, 1000}};
        BandGrid grid(area, c.cell);
        struct Item {
            ImVec2 a, b;
            std::size_t id;
            float reach;
        };
        std::vector<Item> items;
        for (std::size_t i = 0; i < c.items; ++i) {
            const ImVec2 a{next(), next()};
            ImVec2 b = a;
            if (c.longest > 0)
                b = {std::clamp(a.x + (next() / 1000 - 0.5f) * c.longest, 0.0f, 1000.0f),
                     std::clamp(a.y + (next() / 1000 - 0.5f) * c.longest, 0.0f, 1000.0f)};
            const float reach = c.widest > 0 ? next() / 1000 * c.widest : 0;
            items.push_back({a, b, i * c.id_step, reach});
            grid.add(a, b, i * c.id_step, reach);
        }
        // The same items entered at once (their ids counted on from those added before), when
        // the ids are dense: the queries find the same.
        BandGrid at_once(area, c.cell);
        if (c.id_step == 1) {
            at_once.add(items[0].a, items[0].b, 0, items[0].reach);
            std::vector<BandGrid::Item> rest;
            for (std::size_t i = 1; i < items.size(); ++i) rest.push_back({items[i].a, items[i].b, items[i].reach});
            at_once.add_all(rest);
        }
        // Some items moved: taken out where they were and added where they are, in both.
        for (std::size_t i = 3; i < items.size(); i += 7) {
            Item& it = items[i];
            grid.remove(it.a, it.b, it.id, it.reach);
            if (c.id_step == 1) at_once.remove(it.a, it.b, it.id, it.reach);
            const ImVec2 by{next() / 20 - 25, next() / 20 - 25};
            it.a = {std::clamp(it.a.x + by.x, 0.0f, 1000.0f), std::clamp(it.a.y + by.y, 0.0f, 1000.0f)};
            it.b = {std::clamp(it.b.x + by.x, 0.0f, 1000.0f), std::clamp(it.b.y + by.y, 0.0f, 1000.0f)};
            grid.add(it.a, it.b, it.id, it.reach);
            if (c.id_step == 1) at_once.add(it.a, it.b, it.id, it.reach);
        }
        std::vector<std::size_t> found, found_at_once;
        for (int q = 0; q < 200; ++q) {
            const ImVec2 a{next(), next()}, b = q % 4 == 0 ? a : ImVec2{next(), next()};
            const float reach = next() / 50;
            grid.near(a, b, reach, found);
            EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
            EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
            for (const Item& it : items) {
                if (apart(a, b, it.a, it.b) <= reach + it.reach) {
                    ASSERT_TRUE(std::binary_search(found.begin(), found.end(), it.id)) << q << " " << it.id;
                }
            }
            for (std::size_t id : found) EXPECT_EQ(id % c.id_step, 0u);
            if (c.id_step == 1) {
                at_once.near(a, b, reach, found_at_once);
                EXPECT_EQ(found_at_once, found) << q;
            }
        }
    }
}

}  // namespace
