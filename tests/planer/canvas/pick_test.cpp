// Hit testing per tool and pick filter, and selection keys that survive replaced lists.
#include <imgui_internal.h>

#include "canvas.h"
#include "planer/canvas/bubbles.h"
#include "planer/editor/lib.h"

namespace razad_test {
namespace {

using razad_planer::Hit;
using razad_planer::PickFilter;
using razad_planer::Selection;
using razad_planer::Tool;
using Kind = Hit::Kind;
using model::PointKind;

class PickTest : public CanvasTest {
protected:
    std::optional<Hit> hit(ImVec2 q) { return e().hit_test({0, 0}, q); }
    std::optional<Hit> raw(ImVec2 q) { return e().hit_test_all({0, 0}, q); }
};

TEST_F(PickTest, WallEndsBeforeBodiesLaterWallsFirst) {
    e().tool = Tool::Wall;
    const std::size_t a = wall(100, 100, 300, 100);
    const std::size_t b = wall(106, 100, 106, 300);  // its start 6 points from a's start
    EXPECT_EQ(hit({102, 100}), (Hit{Kind::WallStart, b}));  // both within 8: the later wall
    EXPECT_EQ(hit({300, 107}), (Hit{Kind::WallEnd, a}));
    EXPECT_EQ(hit({200, 104}), (Hit{Kind::WallMove, a}));
    EXPECT_FALSE(hit({200, 109}));
    // The body search takes the nearer wall, the earlier one at equal distance.
    const std::size_t c = wall(100, 200, 300, 200);
    const std::size_t d = wall(100, 210, 300, 210);
    EXPECT_EQ(raw({200, 206}), (Hit{Kind::WallMove, d}));
    EXPECT_EQ(raw({200, 205}), (Hit{Kind::WallMove, c}));
    // Ends of a shape's walls move the whole shape.
    const std::size_t g = wall(500, 500, 600, 500, "room");
    EXPECT_EQ(hit({500, 502}), (Hit{Kind::WallMove, g}));
    // The selected wall's ends come first in the raw search.
    e().selection = Selection{Selection::Kind::Wall, g};
    EXPECT_EQ(raw({600, 503}), (Hit{Kind::WallEnd, g}));
    // Walls of other floors and a hidden walls layer give nothing.
    e().walls.edit(a).floor_id = "other";
    EXPECT_EQ(hit({200, 102}), std::nullopt);
    e().show_walls = false;
    EXPECT_FALSE(hit({500, 502}));
}

TEST_F(PickTest, PointsOriginsAndNotesPerToolAndFilter) {
    const std::size_t m = point(PointKind::Measurement, 100, 100);
    const std::size_t o = point(PointKind::Origin, 300, 100);
    const std::size_t n = point(PointKind::Note, 500, 100);
    wall(50, 400, 700, 400);
    const float k = e().point_scale();  // 1 at zoom 1 on 1000 × 1000
    ASSERT_FLOAT_EQ(k, 1.0f);
    struct Case {
        Tool tool;
        PickFilter filter;
        bool measurement, origin, note, wall;
    };
    const Case cases[] = {
        {Tool::Select, PickFilter::All, true, true, true, true},
        {Tool::Select, PickFilter::Walls, false, false, false, true},
        {Tool::Select, PickFilter::Openings, false, false, false, false},
        {Tool::Select, PickFilter::PointsAndOrigins, true, true, false, false},
        {Tool::Select, PickFilter::Points, true, false, false, false},
        {Tool::Select, PickFilter::Origins, false, true, false, false},
        {Tool::Select, PickFilter::Notes, false, false, true, false},
        {Tool::Select, PickFilter::IgnoreZones, false, false, false, false},
        {Tool::Select, PickFilter::DetectArea, false, false, false, false},
        {Tool::Wall, PickFilter::All, false, false, false, true},
        {Tool::Point, PickFilter::Notes, true, true, false, false},
        {Tool::Origin, PickFilter::All, false, true, false, false},
        {Tool::Note, PickFilter::All, false, false, true, false},
        {Tool::Pan, PickFilter::All, false, false, false, false},
        {Tool::Crop, PickFilter::All, false, false, false, false},
        {Tool::Scale, PickFilter::All, false, false, false, false},
    };
    for (const Case& c : cases) {
        e().tool = c.tool;
        e().pick_filter = c.filter;
        SCOPED_TRACE(std::to_string(static_cast<int>(c.tool)) + "/" + std::to_string(static_cast<int>(c.filter)));
        EXPECT_EQ(hit({100 + 11 * k + 2, 100}).has_value(), c.measurement);
        EXPECT_EQ(hit({300, 100 + 11 * k + 3}).has_value(), c.origin);
        EXPECT_EQ(hit({500, 100}).has_value(), c.note);
        EXPECT_EQ(hit({400, 403}).has_value(), c.wall);
    }
    e().tool = Tool::Select;
    e().pick_filter = PickFilter::All;
    EXPECT_EQ(hit({100, 100}), (Hit{Kind::Point, m}));
    EXPECT_EQ(hit({300, 100}), (Hit{Kind::Point, o}));
    EXPECT_FALSE(hit({300, 100 + 11 * k + 3.5f}));
    // A note is hit anywhere in the box painted for it in the last frame.
    e().note_boxes.emplace_back("p2", ImRect{{496, 96}, {700, 160}});
    EXPECT_EQ(hit({690, 150}), (Hit{Kind::Point, n}));
    EXPECT_FALSE(hit({500, 170}));
    // With the points layer off nothing of the point list is hit.
    e().show_points = false;
    EXPECT_FALSE(hit({100, 100}));
}

TEST_F(PickTest, MeasurementPointsAreHitOnTheirBubbleRing) {
    const std::size_t origin_a = point(PointKind::Origin, 100, 500, "oa");
    const std::size_t origin_b = point(PointKind::Origin, 900, 500, "ob");
    (void)origin_a, (void)origin_b;
    const std::size_t m = point(PointKind::Measurement, 500, 500);
    for (const char* o : {"oa", "ob"}) e().points.edit(m).ensure_measurement(std::string(o), {}, model::CaptureMode::Continuous);
    const auto set = e().bubble_layout({0, 0}, e().points[m]);
    ASSERT_EQ(set.bubbles.size(), 2u);
    // The two bubbles lie left and right of the point, each on the side of its origin.
    for (const auto& b : set.bubbles) {
        ASSERT_TRUE(b.origin_id);
        EXPECT_EQ(b.pos.x < 500, *b.origin_id == "oa");
        EXPECT_FLOAT_EQ(b.pos.y, 500);
    }
    e().pick_filter = PickFilter::Points;
    EXPECT_EQ(hit(set.bubbles[0].pos), (Hit{Kind::Point, m}));
    EXPECT_EQ(hit({500, 500}), (Hit{Kind::Point, m}));  // on the segment between the two
    EXPECT_FALSE(hit({500, 540}));
}

TEST_F(PickTest, SelectionKeysSurviveReplacedLists) {
    const std::size_t w1 = wall(100, 100, 200, 100), w2 = wall(100, 300, 200, 300);
    const std::size_t p = point(PointKind::Measurement, 400, 400, "keep");
    e().selection.reset();
    e().selected = {Selection{Selection::Kind::Wall, w1}, Selection{Selection::Kind::Wall, w2}};
    const razad_planer::SelectionKeys keys = e().selection_keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].first);
    EXPECT_FALSE(keys[0].second);
    EXPECT_FALSE(keys[1].first);
    EXPECT_TRUE(std::holds_alternative<razad_planer::WallKey>(*keys[1].second));

    // Another participant moved the first wall; a point came in front of the kept one.
    e().walls.edit(w1).x1 += 0.001;
    e().points.insert(0, point_on(e().current_floor, "new", 0.1, 0.1));
    razad_planer::SelectionKeys with_point = keys;
    with_point[0] = {true, razad_planer::PointKey{"keep"}};
    e().restore_selection(with_point);
    EXPECT_EQ(e().selection, (Selection{Selection::Kind::Point, p + 1}));
    EXPECT_EQ(e().selected, (std::vector<Selection>{{Selection::Kind::Wall, w2}}));
}

}  // namespace
}  // namespace razad_test
