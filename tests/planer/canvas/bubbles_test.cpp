// Value bubbles: shown values, ring positions, the turn and slot search, the separation, and that
// the layout is recomputed only when its key changes and never during a drag.
#include <cmath>
#include <functional>

#include "canvas.h"
#include "planer/canvas/bubbles.h"
#include "planer/editor/lib.h"
#include "platform/thread.h"

namespace razad_test {
namespace {

using razad_planer::Bubble;
using model::PointKind;
using model::RepeaterLevel;

class BubblesTest : public CanvasTest {
protected:
    // A measurement point with one measurement per origin id (empty: without origin).
    std::size_t measured(float x, float y, std::vector<std::string> origins, std::string id = {}) {
        const std::size_t i = point(PointKind::Measurement, x, y, std::move(id));
        for (const std::string& o : origins) {
            model::Measurement& m = e().points.edit(i).measurements.emplace_back();
            if (!o.empty()) m.origin_id = o;
        }
        return i;
    }
    // The layout that `refresh_bubbles` works out for the editor as it stands.
    BubblePrint print() { return bubble_print(e()); }
    BubblePrint at_once() {
        e().bubble_key.reset();
        e().refresh_bubbles({0, 0}, 1200);
        return print();
    }
};

TEST(Permutations, InRecursionOrder) {
    std::vector<std::size_t> rest{0, 1, 2}, prefix;
    std::vector<std::vector<std::size_t>> out;
    razad_planer::permutations::go(rest, prefix, out);
    const std::vector<std::vector<std::size_t>> expected{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(rest, (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(BubblesTest, ShownValuePerLevel) {
    model::Measurement m;
    m.original.min_dbm = -72;
    m.original.count = 3;
    m.level1.min_dbm = -65;
    m.level1.count = 1;
    m.manual[2] = -80;
    struct Case {
        std::optional<RepeaterLevel> shown;
        std::optional<std::int32_t> value;
    };
    for (const Case c : {Case{std::nullopt, -65}, Case{RepeaterLevel::Original, -72}, Case{RepeaterLevel::Level1, -65},
                         Case{RepeaterLevel::Level2, -80}, Case{RepeaterLevel::Other, std::nullopt}})
        EXPECT_EQ(razad_planer::bubble_value(m, c.shown), c.value);
    model::Measurement only_original;
    only_original.original.min_dbm = -70;
    EXPECT_EQ(razad_planer::bubble_value(only_original, RepeaterLevel::Level2), std::nullopt);

    // A point without measurements shows its best value when the level matches.
    const std::size_t p = point(PointKind::Measurement, 500, 500);
    e().points.edit(p).best_rssi_dbm = -60;
    e().points.edit(p).repeater_level = RepeaterLevel::Level1;
    EXPECT_EQ(e().bubble_base({0, 0}, e().points[p]).bubbles[0].value, -60);
    e().shown_level = RepeaterLevel::Original;
    EXPECT_EQ(e().bubble_base({0, 0}, e().points[p]).bubbles[0].value, std::nullopt);
}

TEST_F(BubblesTest, RingOfBubblesTurnedToTheirOrigins) {
    e().marker_scale = 1.6f;  // k = 1.6, r = 19.6
    EXPECT_FLOAT_EQ(e().point_scale(), 1.6f);
    point(PointKind::Origin, 160, 500, "w");   // left
    point(PointKind::Origin, 1440, 500, "e");  // right
    point(PointKind::Origin, 800, 100, "n");   // above
    const std::size_t one = measured(400, 800, {"w"});
    const auto single = e().bubble_base({0, 0}, e().points[one]);
    ASSERT_EQ(single.bubbles.size(), 1u);
    EXPECT_FLOAT_EQ(single.bubbles[0].pos.x, 400);
    EXPECT_FLOAT_EQ(single.reach, 19.6f + 4);

    const std::size_t three = measured(800, 500, {"e", "w", "n"});
    const auto ring = e().bubble_base({0, 0}, e().points[three]);
    ASSERT_EQ(ring.bubbles.size(), 3u);
    const float c = 1.6f, r = 19.6f, d = (3 * c + r) / std::sin(3.14159265f / 3.0f);
    for (const Bubble& b : ring.bubbles) {
        EXPECT_NEAR(std::hypot(b.pos.x - 800, b.pos.y - 500), d, 1e-3);
        const auto o = e().points[*e().point_by_id(*b.origin_id)];
        // Each bubble lies on the side of its origin.
        EXPECT_GT((b.pos.x - 800) * (static_cast<float>(o.x) * 1000 - 800) +
                      (b.pos.y - 500) * (static_cast<float>(o.y) * 1000 - 500),
                  0)
            << *b.origin_id;
    }
    EXPECT_NEAR(ring.reach, r + d + 4, 1e-3);
    // A stored slot list of the wrong length is not used.
    e().bubble_slots[e().points[three].id] = {1, 0};
    EXPECT_EQ(e().bubble_base({0, 0}, e().points[three]).bubbles, ring.bubbles);
}

// A line to an origin that crosses every own line to the target wherever that starts on the ring
// is counted once; the verdict must agree with the crossing test for every start within reach.
TEST(CrossesFan, SureOnlyWhereEveryStartAgrees) {
    const ImVec2 p{500, 500}, q{100, 500};
    const float rho = 30;
    struct Case {
        ImVec2 c, d;
        int fan;
    };
    const Case cases[]{
        {{300, 300}, {300, 700}, 1},   // across the whole fan
        {{300, 700}, {300, 300}, 1},   // the same, ends swapped
        {{700, 300}, {700, 700}, 0},   // behind the point
        {{300, 600}, {300, 900}, 0},   // below the fan, not reaching it
        {{510, 300}, {510, 700}, -1},  // through the ring
        {{300, 300}, {300, 510}, -1},  // ends inside the fan
        {{100, 300}, {100, 700}, -1},  // through the target
    };
    for (const Case& c : cases) {
        EXPECT_EQ(razad_planer::crosses_fan(p, rho, q, c.c, c.d), c.fan) << c.c.x << "," << c.c.y << " " << c.d.x << "," << c.d.y;
        if (c.fan < 0) continue;
        for (int k = 0; k < 96; ++k) {
            const float a = static_cast<float>(k) * 0.4f, r = rho * static_cast<float>(k % 4 + 1) / 4;
            const ImVec2 start{p.x + r * std::cos(a), p.y + r * std::sin(a)};
            EXPECT_EQ(razad_planer::segments_cross(start, q, c.c, c.d), c.fan == 1) << k;
        }
    }
}

TEST_F(BubblesTest, SeparationKeepsNeighboursApartAndTheKeyDecidesRecomputing) {
    const std::size_t a = measured(500, 500, {""}, "a");
    const std::size_t b = measured(510, 500, {""}, "b");
    e().refresh_bubbles({0, 0}, 1200);
    ASSERT_TRUE(e().bubble_key);
    const auto la = e().bubble_layout({0, 0}, e().points[a]), lb = e().bubble_layout({0, 0}, e().points[b]);
    const float k = e().point_scale(), c = std::clamp(k, 0.5f, 2.5f), r_out = 11 * k + 2 + 2.5f * c + 2;
    const float gap = 2 * r_out + 2 * c;
    EXPECT_GE(std::hypot(la.bubbles[0].pos.x - lb.bubbles[0].pos.x, la.bubbles[0].pos.y - lb.bubbles[0].pos.y),
              gap - 0.1f);
    ASSERT_EQ(e().bubble_shifts.count("a"), 1u);

    // An unchanged key keeps the maps; an edit (new revision) or a zoom recomputes them.
    e().bubble_shifts["a"] = {ImVec2{99, 0}};
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_EQ(e().bubble_shifts["a"][0].x, 99);
    e().refresh_bubbles({0, 0}, 1200);
    e().zoom = 1.5f;
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_NE(e().bubble_shifts["a"][0].x, 99);
    e().bubble_shifts["a"] = {ImVec2{99, 0}};
    e().mark_changed();
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_NE(e().bubble_shifts["a"][0].x, 99);
    // The canvas height is not part of the key; its width is.
    e().bubble_shifts["a"] = {ImVec2{99, 0}};
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_EQ(e().bubble_shifts["a"][0].x, 99);
    e().refresh_bubbles({0, 0}, 1300);
    EXPECT_NE(e().bubble_shifts["a"][0].x, 99);
    // With the points layer off the maps stay empty.
    e().show_points = false;
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_TRUE(e().bubble_shifts.empty());
}

// A crowded plan laid out as the code laid it out when this was written: the turns, slots and
// shifts of all its points, hashed (speed work on the layout must not change it).
TEST_F(BubblesTest, CrowdedPlanLaysOutAsBefore) {
    crowd(e());
    e().refresh_bubbles({0, 0}, 1200);
    const BubblePrint laid = print();
    EXPECT_GT(laid.shifted, 100u);  // the plan is crowded enough for the separation to act
    EXPECT_GT(laid.turned, 10u);
    EXPECT_EQ(laid.hash, "509513334049dc11");
}

TEST_F(BubblesTest, KeptLayoutsFollowEditsPansAndZooms) {
    point(PointKind::Origin, 100, 100, "o");
    const std::size_t a = measured(500, 500, {"o"}, "a");
    const std::size_t b = measured(505, 500, {"o"}, "b");
    e().refresh_bubbles({0, 0}, 1200);
    const auto spacing = [&] {
        const ImVec2 pa = e().layout_of({0, 0}, a).bubbles[0].pos, pb = e().layout_of({0, 0}, b).bubbles[0].pos;
        return std::hypot(pa.x - pb.x, pa.y - pb.y);
    };
    const auto gap = [&] {
        const float k = e().point_scale(), c = std::clamp(k, 0.5f, 2.5f);
        return 2 * (11 * k + 2 + 2.5f * c + 2) + 2 * c;
    };
    EXPECT_GE(spacing(), gap() - 0.1f);
    // An edit shows at once, also before the next refresh (as during a drag).
    e().points.edit(b).x = 0.7;
    EXPECT_EQ(e().layout_of({0, 0}, b).bubbles, e().bubble_layout({0, 0}, e().points[b]).bubbles);
    EXPECT_NEAR(e().layout_of({0, 0}, b).bubbles[0].pos.x, 700, 40);
    e().points.edit(b).x = 0.505;
    e().mark_changed();
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_GE(spacing(), gap() - 0.1f);

    // A pan keeps the stored layout and moves every bubble along with the plan.
    const auto shifts = e().bubble_shifts;
    const ImVec2 before = e().layout_of({0, 0}, a).bubbles[0].pos;
    e().pan = {e().pan.x + 37, e().pan.y - 12};
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_EQ(e().bubble_key->pan.x, e().pan.x);
    ASSERT_EQ(e().bubble_shifts.size(), shifts.size());
    for (const auto& [id, list] : shifts)
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(e().bubble_shifts.at(id)[i].x, list[i].x) << id;
            EXPECT_EQ(e().bubble_shifts.at(id)[i].y, list[i].y) << id;
        }
    const ImVec2 after = e().layout_of({0, 0}, a).bubbles[0].pos;
    EXPECT_NEAR(after.x - before.x, 37, 1e-3);
    EXPECT_NEAR(after.y - before.y, -12, 1e-3);

    // A zoom lays the bubbles out anew, still apart at their new size.
    for (const float f : {2.5f, 0.3f}) {
        e().zoom_about(f, {500, 500});
        e().refresh_bubbles({0, 0}, 1200);
        EXPECT_GE(spacing(), gap() - 0.1f) << e().zoom;
    }
}

// The kept layouts and bounds of the points follow every change they are computed from: after
// each they equal what the editor works out afresh.
TEST_F(BubblesTest, KeptBoundsFollowEveryChange) {
    point(PointKind::Origin, 100, 100, "o");
    point(PointKind::Origin, 900, 100, "p");
    const std::size_t a = measured(500, 500, {"o", "p"}, "a");
    const std::size_t b = measured(505, 500, {"o"}, "b");
    measured(510, 505, {"o", "p"}, "c");
    e().refresh_bubbles({0, 0}, 1200);
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    razad_planer::CowList<model::MeasurementPoint> saved;  // a copy, as an undo step keeps it
    const std::vector<Change> changes{
        {"point moved", [&] { e().points.edit(b).x = 0.7; }},
        {"measurement added", [&] { e().points.edit(b).measurements.emplace_back().origin_id = "p"; }},
        {"layout refreshed after an edit", [&] { e().mark_changed(), e().refresh_bubbles({0, 0}, 1200); }},
        {"measurement removed", [&] { e().points.edit(a).measurements.pop_back(); }},
        {"zoom", [&] { e().zoom_about(1.7f, {500, 500}); }},
        {"layout refreshed after the zoom", [&] { e().refresh_bubbles({0, 0}, 1200); }},
        {"pan", [&] { e().pan.x += 13; }},
        {"marker scale", [&] { e().marker_scale = 1.5f; }},
        {"plan size", [&] { e().plan_size = {2000, 1200}; }},
        {"layout refreshed at a new width", [&] { e().refresh_bubbles({0, 0}, 1000); }},
        {"level shown", [&] { e().shown_level = RepeaterLevel::Level1; }},
        {"point added", [&] { measured(520, 520, {"o", "p"}, "d"); }},
        {"origin moved", [&] { e().points.edit(0).y = 0.5; }},
        {"point dragged, twice", [&] { e().points.edit(a).x += 0.01, e().points.edit(a).y -= 0.02; }},
        {"id of an origin changed", [&] { e().points.edit(1).id = "q"; }},
        {"id changed back", [&] { e().points.edit(1).id = "p"; }},
        {"point removed, another added", [&] { e().points.erase(b), measured(530, 480, {"p"}, "e"); }},
        {"points kept as they are", [&] { saved = e().points; }},
        {"point dragged once more", [&] { e().points.edit(a).x -= 0.03; }},
        {"points as they were kept", [&] { e().points = saved; }},
        {"points layer off", [&] { e().show_points = false, e().refresh_bubbles({0, 0}, 1200); }},
    };
    // Each change is checked first at the corner checked last before it (where kept sets serve),
    // then at the other.
    const ImVec2 corners[] = {{0, 0}, {20, 30}};
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const Change& change = changes[k];
        change.make();
        for (const ImVec2 cmin : {corners[k % 2], corners[1 - k % 2]})
            for (std::size_t i = 0; i < e().points.size(); ++i) {
                if (e().points[i].kind != PointKind::Measurement) continue;
                EXPECT_EQ(e().bound_of(i), e().bubble_bound(e().points[i])) << change.what << " " << i;
                EXPECT_EQ(e().layout_of(cmin, i).bubbles, e().bubble_layout(cmin, e().points[i]).bubbles) << change.what << " " << i;
            }
    }
}

TEST_F(BubblesTest, TurnSearchUncrossesLines) {
    point(PointKind::Origin, 500, 100, "up");
    point(PointKind::Origin, 500, 900, "down");
    const std::size_t p = measured(500, 500, {"up", "down"}, "p");
    // Without anything in the way the ring stays as it is: nothing is stored.
    e().refresh_bubbles({0, 0}, 1200);
    EXPECT_TRUE(e().bubble_turns.empty());
    EXPECT_TRUE(e().bubble_slots.empty());
    // A neighbour's line ends just right of the point and crosses the line upwards.
    point(PointKind::Origin, 100, 450, "left");
    measured(505, 450, {"left"}, "q");
    e().mark_changed();
    e().refresh_bubbles({0, 0}, 1200);
    ASSERT_EQ(e().bubble_turns.count("p"), 1u);
    EXPECT_NEAR(e().bubble_turns["p"], 3.14159265f / 4, 1e-6);  // the first turn without a crossing
    const auto set = e().bubble_layout({0, 0}, e().points[p]);
    for (const Bubble& b : set.bubbles) {
        const ImVec2 o = *b.origin_id == "up" ? ImVec2{500, 100} : ImVec2{500, 900};
        EXPECT_FALSE(razad_planer::segments_cross(b.pos, o, {505, 450}, {100, 450})) << *b.origin_id;
    }
}

// The canvas works a large layout out on a job thread and shows the stored one until the new one
// is there; what it stores then is exactly what `refresh_bubbles` works out.
TEST_F(BubblesTest, LayoutOnAJobEqualsTheLayoutAtOnce) {
    crowd(e());
    // The first layout is there at once.
    e().refresh_bubbles_async({0, 0}, 1200);
    EXPECT_FALSE(e().bubbles_pending());
    const BubblePrint first = print();
    EXPECT_EQ(first.hash, "509513334049dc11");
    // After a wheel notch the stored layout stays until a later call stores the new one.
    e().zoom_about(1.078f, {600, 500});
    e().refresh_bubbles_async({0, 0}, 1200);
    EXPECT_TRUE(e().bubbles_pending());
    EXPECT_EQ(print(), first);
    e().settle_bubbles();
    EXPECT_FALSE(e().bubbles_pending());
    ASSERT_TRUE(e().bubble_key);
    EXPECT_EQ(e().bubble_key->zoom, e().zoom);
    const BubblePrint async = print();
    EXPECT_GT(async.shifted, 100u);
    EXPECT_NE(async.hash, first.hash);
    EXPECT_EQ(async, at_once());
}

// Keys that change while a job runs: whatever the job's pace, a stored layout always belongs to
// the key of the moment it is stored, and the end is the layout of the last key.
TEST_F(BubblesTest, TheLatestKeyWinsAndNoStaleLayoutIsStored) {
    crowd(e());
    e().refresh_bubbles_async({0, 0}, 1200);
    const float first_zoom = e().zoom;
    for (const float f : {1.078f, 1.078f, 1 / 1.078f, 1.2f}) {
        e().zoom_about(f, {600, 500});
        e().refresh_bubbles_async({0, 0}, 1200);
        ASSERT_TRUE(e().bubble_key);
        // The stored layout is the first one or that of the zoom of this very moment.
        EXPECT_TRUE(e().bubble_key->zoom == first_zoom || e().bubble_key->zoom == e().zoom) << e().bubble_key->zoom;
    }
    e().settle_bubbles();
    EXPECT_EQ(e().bubble_key->zoom, e().zoom);
    EXPECT_EQ(print(), at_once());
}

// An edit while a job works on the points as they were: that job's layout is not stored; the one
// stored in the end is that of the edited points.
TEST_F(BubblesTest, AnEditDuringAJobDropsItsLayout) {
    crowd(e());
    e().refresh_bubbles_async({0, 0}, 1200);
    e().zoom_about(1.078f, {600, 500});
    e().refresh_bubbles_async({0, 0}, 1200);  // a job for the points as they are
    ASSERT_TRUE(e().bubbles_pending());
    const std::size_t moved = *e().point_by_id("m7");
    const double x = e().points[moved].x, y = e().points[moved].y;
    e().points.edit(moved).x = 0.5;
    e().points.edit(moved).y = 0.5;
    e().mark_changed();
    e().refresh_bubbles_async({0, 0}, 1200);
    e().settle_bubbles();
    const BubblePrint edited = print();
    EXPECT_EQ(edited, at_once());
    // The edit changes the layout: a stored stale one would have shown.
    e().points.edit(moved).x = x;
    e().points.edit(moved).y = y;
    e().mark_changed();
    EXPECT_NE(at_once().hash, edited.hash);
}

// A plan with few bubbles is laid out inside the frame whatever changed.
TEST_F(BubblesTest, FewBubblesAreLaidOutAtOnce) {
    point(PointKind::Origin, 100, 100, "o");
    for (int i = 0; i < 20; ++i) measured(300 + 10 * static_cast<float>(i), 500, {"o", "o"});
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[]{
        {"first", [] {}},
        {"zoom", [&] { e().zoom_about(1.078f, {600, 500}); }},
        {"edit", [&] { e().mark_changed(); }},
        {"level", [&] { e().shown_level = RepeaterLevel::Level1; }},
        {"width", [&] { e().refresh_bubbles_async({0, 0}, 900); }},
    };
    for (const Step& s : steps) {
        s.change();
        e().refresh_bubbles_async({0, 0}, 1200);
        EXPECT_FALSE(e().bubbles_pending()) << s.what;
        EXPECT_EQ(print(), at_once()) << s.what;
    }
}

// The first layout of a floor shown anew, and the layout with the points layer off, are there at
// once also on a crowded plan.
TEST_F(BubblesTest, FirstLayoutOfAFloorIsThereAtOnce) {
    crowd(e());
    const std::string floor = e().current_floor;
    e().refresh_bubbles_async({0, 0}, 1200);
    for (const std::string& shown : {std::string("other"), floor}) {
        e().current_floor = shown;
        e().refresh_bubbles_async({0, 0}, 1200);
        EXPECT_FALSE(e().bubbles_pending()) << shown;
    }
    EXPECT_EQ(print().hash, "509513334049dc11");
    e().show_points = false;
    e().refresh_bubbles_async({0, 0}, 1200);
    EXPECT_FALSE(e().bubbles_pending());
    EXPECT_EQ(print().shifted, 0u);
}

// While the new layout is worked out after a zoom, the stored shifts grow with the plan.
TEST_F(BubblesTest, StoredShiftsFollowTheZoomUntilTheNewLayout) {
    const std::size_t a = measured(500, 500, {""}, "a");
    e().refresh_bubbles({0, 0}, 1200);
    e().bubble_shifts["a"] = {ImVec2{10, -4}};
    e().zoom = 2;
    const ImVec2 base = e().bubble_base({0, 0}, e().points[a]).bubbles[0].pos;
    const ImVec2 shown = e().bubble_layout({0, 0}, e().points[a]).bubbles[0].pos;
    EXPECT_FLOAT_EQ(shown.x - base.x, 20);
    EXPECT_FLOAT_EQ(shown.y - base.y, -8);
    EXPECT_GE(e().bubble_bound(e().points[a]), std::hypot(20.0f, 8.0f));
}

// An editor that loads another project or goes away while a job runs: the job ends on its own and
// its layout goes nowhere.
TEST_F(BubblesTest, AJobOutlivesItsEditorSafely) {
    for (const bool drop : {false, true}) {
        crowd(e());
        e().refresh_bubbles_async({0, 0}, 1200);
        e().zoom_about(1.078f, {600, 500});
        e().refresh_bubbles_async({0, 0}, 1200);
        ASSERT_TRUE(e().bubbles_pending());
        if (drop) {
            ed.reset();
        } else {
            e().load_project(project());
            e().refresh_bubbles_async({0, 0}, 1200);
            EXPECT_FALSE(e().bubbles_pending());
            EXPECT_TRUE(e().bubble_shifts.empty());
        }
    }
    EXPECT_TRUE(razad_platform::wait_for_jobs(std::chrono::minutes(5)));
}

}  // namespace
}  // namespace razad_test
