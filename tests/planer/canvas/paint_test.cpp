// The plan painting recorded in a draw list: the order of the layers, the sheet grid, wall widths,
// the status box and the labels of the painting.
#include <cstring>
#include <functional>
#include <imgui_internal.h>

#include "basis/theme.h"
#include "canvas.h"
#include "planer/canvas/bubbles.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "support/headless.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/painting.h"

namespace razad_test {
namespace {

namespace painting = razad_planer::painting;
using razad_planer::PickFilter;
using razad_planer::Selection;
using razad_planer::Tool;
using model::PointKind;

class PaintTest : public CanvasTest {
protected:
    // One canvas frame of `x` (the test's editor when none) and what it painted.
    Strokes painted(std::optional<ImVec2> hover, razad_planer::FloorPlanEditor* x = nullptr) {
        Strokes out;
        gui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const DrawMark before = mark(dl);
            (x ? *x : e()).paint(dl, canvas, hover, 1.0, false);
            out = painted_since(dl, before);
        });
        return out;
    }
    // Paints one canvas frame and keeps the vertices drawn.
    void paint(std::optional<ImVec2> hover = std::nullopt) { drawn = painted(hover).vertices; }
    // Both drew the same triangles, corner for corner, with the same clip rectangles.
    static void same_corners(const Strokes& a, const Strokes& b) {
        ASSERT_EQ(a.corners.size(), b.corners.size());
        for (std::size_t i = 0; i < a.corners.size(); ++i)
            ASSERT_EQ(0, std::memcmp(&a.corners[i], &b.corners[i], sizeof a.corners[i])) << i;
    }
    // The index of the first vertex of this colour, or -1.
    int first(ImU32 colour) const {
        for (std::size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i].col == colour) return static_cast<int>(i);
        return -1;
    }
    // The index of the last vertex of this colour, or -1.
    int last(ImU32 colour) const {
        for (std::size_t i = drawn.size(); i-- > 0;)
            if (drawn[i].col == colour) return static_cast<int>(i);
        return -1;
    }
    std::size_t count(ImU32 colour) const {
        return static_cast<std::size_t>(std::count_if(drawn.begin(), drawn.end(), [&](const ImDrawVert& v) { return v.col == colour; }));
    }
    // Two origins and a row of points between them and beyond, so that lines bend round bubbles
    // and labels have to give way.
    void crowded_row() {
        point(PointKind::Origin, 100, 100, "o1");
        point(PointKind::Origin, 900, 150, "o2");
        for (int i = 0; i < 12; ++i) {
            const std::size_t m = point(PointKind::Measurement, 150.0f + 60.0f * static_cast<float>(i),
                                        300.0f + 15.0f * static_cast<float>(i % 3), "m" + std::to_string(i));
            for (const char* o : {"o1", "o2"}) {
                model::Measurement& v = e().points.edit(m).measurements.emplace_back();
                v.origin_id = o;
                v.manual[0] = -60 - i;
            }
            e().points.edit(m).label = "M" + std::to_string(i + 1);
        }
        e().mark_changed();
        e().refresh_bubbles(canvas.Min, canvas.GetWidth());
    }
    Headless gui{razad_basis::theme::ThemeMode::Dark, {1200, 1000}};  // the whole canvas on screen
    std::vector<ImDrawVert> drawn;
};

TEST_F(PaintTest, LayersInTheirOrder) {
    e().pick_filter = PickFilter::All;
    e().line_mode = 1;  // all lines
    const std::size_t w = wall(100, 700, 600, 700);
    e().walls.edit(w).material = model::WallMaterial::Brick;  // a colour no other layer uses
    point(PointKind::Origin, 200, 200, "o");
    const std::size_t m = point(PointKind::Measurement, 600, 400, "m");
    e().points.edit(m).measurements.emplace_back().origin_id = "o";
    point(PointKind::Note, 800, 800, "n");
    e().selection = Selection{Selection::Kind::Wall, w};
    e().zones.push_back(zone_on(e().current_floor, 0.7, 0.1, 0.9, 0.3));
    e().floors.front().crop = model::Crop{0, 0, 0.95, 0.95};
    e().refresh_bubbles(canvas.Min, canvas.GetWidth());
    paint();
    const int background = first(IM_COL32(2, 6, 23, 255));
    const int sheet = first(IM_COL32(15, 23, 42, 255));
    const int highlight = first(painting::col({27, 59, 111, 115}));
    const int wall_line = first(painting::col(e().wall_color(e().walls[w])));
    const int halo = first(painting::col({239, 239, 239, 220}));
    const int bubble = first(IM_COL32(148, 163, 184, 255));
    const int diamond = first(IM_COL32(37, 99, 235, 255));
    const int note = first(IM_COL32(254, 243, 199, 255));
    // The dark cover colour is the canvas background's too: the cover is its last use.
    const int crop_cover = last(razad_basis::theme::visuals().extreme_bg);
    const int zoom_label = last(IM_COL32(150, 150, 150, 255));  // the last layer
    for (int i : {background, sheet, highlight, wall_line, halo, bubble, diamond, note, crop_cover, zoom_label})
        ASSERT_GE(i, 0);
    EXPECT_LT(background, sheet);
    EXPECT_LT(sheet, highlight);
    EXPECT_LT(highlight, wall_line);
    EXPECT_LT(wall_line, halo);
    EXPECT_LT(halo, bubble);
    EXPECT_LT(bubble, note);
    EXPECT_LT(note, crop_cover);
    EXPECT_LT(crop_cover, zoom_label);
    // The connection line is drawn before the origin's diamond in the same colour.
    EXPECT_LT(halo, diamond);
    // The ignore zones show only with their tool or filter; the note box was recorded.
    EXPECT_EQ(first(painting::col(razad_basis::theme::from_unmultiplied(51, 58, 69, 90))), -1);
    ASSERT_EQ(e().note_boxes.size(), 1u);
    EXPECT_EQ(e().note_boxes[0].first, "n");
    e().tool = Tool::Ignore;
    paint();
    EXPECT_GE(first(painting::col(razad_basis::theme::from_unmultiplied(51, 58, 69, 90))), 0);
    // With the points filter no walls and no shape fills are drawn.
    e().tool = Tool::Select;
    e().pick_filter = PickFilter::Points;
    paint();
    EXPECT_EQ(first(painting::col(e().wall_color(e().walls[w]))), -1);
    EXPECT_EQ(first(IM_COL32(254, 243, 199, 255)), -1);  // notes are not shown with this filter
}

TEST_F(PaintTest, SheetGridFromAZoomOf0Point16) {
    e().plan_size = {1600, 1000};
    const ImU32 grid = IM_COL32(30, 41, 59, 255);
    e().zoom = 0.15f;
    paint();
    EXPECT_EQ(count(grid), 0u);
    e().zoom = 0.16f;
    paint();
    EXPECT_GT(count(grid), 0u);
}

TEST_F(PaintTest, WallWidths) {
    e().walls.push_back(wall_on(e().current_floor, 0, 0, 0.1, 0));
    model::Wall concrete = e().walls[0];
    concrete.material = model::WallMaterial::Concrete;
    concrete.wall_type.reset();
    concrete.thickness_m = 0.2;
    model::Wall door = concrete;
    door.thickness_m.reset();
    door.material = model::WallMaterial::Drywall;
    const auto* door_type = [&]() -> const razad_shared::walltype::WallType* {
        for (const auto& t : e().wall_types)
            if (t.opening == razad_shared::walltype::Opening::Door) return &t;
        return nullptr;
    }();
    ASSERT_TRUE(door_type);
    door.wall_type = door_type->id;
    door.material = door_type->base;
    // At scale: 20 m over 1000 pixels at zoom 1 is 50 points per metre.
    e().floors.front().width_m = 20;
    EXPECT_FLOAT_EQ(painting::wall_stroke(e(), concrete), 10);
    EXPECT_FLOAT_EQ(painting::wall_stroke(e(), door), 3);
    // Without scale: by material and zoom; an opening 0.6 of it.
    e().floors.front().width_m.reset();
    concrete.thickness_m.reset();
    EXPECT_FLOAT_EQ(painting::wall_stroke(e(), concrete), 6);
    e().zoom = 4;
    EXPECT_FLOAT_EQ(painting::wall_stroke(e(), concrete), 12);
    e().zoom = 1;
    const float by_material[] = {3, 2, 3, 4.5f, 6, 6};
    EXPECT_FLOAT_EQ(painting::wall_stroke(e(), door),
                    std::max(by_material[static_cast<int>(door.material)] * 0.6f, 1.5f));
}

TEST_F(PaintTest, PointDotOnlyBesideItsBubbles) {
    const ImU32 dot_rim = IM_COL32(40, 40, 40, 255);
    point(PointKind::Origin, 200, 200, "o");
    point(PointKind::Origin, 900, 200, "p");
    const std::size_t m = point(PointKind::Measurement, 600, 600, "m");
    e().points.edit(m).measurements.emplace_back().origin_id = "o";
    e().refresh_bubbles(canvas.Min, canvas.GetWidth());
    // One bubble on the point: the bubble marks it, no dot covers its number.
    paint();
    EXPECT_EQ(count(dot_rim), 0u);
    // A ring of two bubbles: the dot marks the point between them.
    e().points.edit(m).measurements.emplace_back().origin_id = "p";
    e().mark_changed();
    e().refresh_bubbles(canvas.Min, canvas.GetWidth());
    paint();
    EXPECT_GT(count(dot_rim), 0u);
}

// What a frame keeps for the next (line routes, label places) never shows an old state: after
// each change the painting equals the painting of an editor that kept nothing.
TEST_F(PaintTest, AKeptFrameDrawsEveryChange) {
    struct Case {
        const char* what;
        std::uint8_t line_mode;
        std::function<void(razad_planer::FloorPlanEditor&)> change;
        std::optional<ImVec2> hover;
    };
    auto moved = [](razad_planer::FloorPlanEditor& x) {
        x.points.edit(5).x += 0.03;
        x.mark_changed();
    };
    auto relabelled = [](razad_planer::FloorPlanEditor& x) {
        x.points.edit(7).label = "Treppenhaus Nord";
        x.mark_changed();
    };
    auto zoomed = [](razad_planer::FloorPlanEditor& x) { x.zoom_about(1.078f, {500, 400}); };
    auto panned = [](razad_planer::FloorPlanEditor& x) { x.pan.x += 3; };
    auto selected = [](razad_planer::FloorPlanEditor& x) { x.selection = Selection{Selection::Kind::Point, 4}; };
    auto themed = [](razad_planer::FloorPlanEditor& x) {
        razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Light);
        x.marker_scale *= 1.25f;
    };
    auto nothing = [](razad_planer::FloorPlanEditor&) {};
    for (const Case& c : {Case{"nothing", 3, nothing, std::nullopt},
                          Case{"pointer onto a point", 3, nothing, ImVec2{390, 315}},
                          Case{"point moved", 3, moved, std::nullopt},
                          Case{"label changed", 3, relabelled, std::nullopt},
                          Case{"zoom", 3, zoomed, std::nullopt},
                          Case{"pan", 3, panned, std::nullopt},
                          Case{"selection, all lines", 1, selected, std::nullopt},
                          Case{"selection, chain", 4, selected, std::nullopt},
                          Case{"theme and marker size", 3, themed, std::nullopt}}) {
        SCOPED_TRACE(c.what);
        razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Dark);
        CanvasTest::SetUp();  // a new editor
        e().pick_filter = PickFilter::All;
        e().line_mode = c.line_mode;
        e().show_labels = true;
        crowded_row();
        paint();
        paint();  // a second frame that takes what the first kept
        c.change(e());
        e().refresh_bubbles(canvas.Min, canvas.GetWidth());
        paint(c.hover);
        const std::vector<ImDrawVert> kept = drawn;
        e().paint_cache_.reset();
        paint(c.hover);
        ASSERT_EQ(kept.size(), drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            ASSERT_EQ(kept[i].pos.x, drawn[i].pos.x) << i;
            ASSERT_EQ(kept[i].pos.y, drawn[i].pos.y) << i;
            ASSERT_EQ(kept[i].col, drawn[i].col) << i;
        }
    }
    razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Dark);
}

// An editor painted twice in one frame (two views of one plan): each painting draws what an
// editor painted once would, and so does the next frame.
TEST_F(PaintTest, PaintedTwiceInOneFrame) {
    e().pick_filter = PickFilter::All;
    e().show_labels = true;
    crowded_row();
    const std::optional<ImVec2> hover = ImVec2{390, 315};
    auto alone = [&](std::optional<ImVec2> pointer) {
        e().paint_cache_.reset();
        return painted(pointer);
    };
    const Strokes plain = alone(std::nullopt), pointed = alone(hover);
    Strokes both, second;
    gui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const DrawMark one = mark(dl);
        e().paint(dl, canvas, std::nullopt, 1.0, false);
        const DrawMark two = mark(dl);
        e().paint(dl, canvas, hover, 1.0, false);
        both = painted_since(dl, one);
        second = painted_since(dl, two);
    });
    ASSERT_GE(both.corners.size(), second.corners.size());
    both.corners.resize(both.corners.size() - second.corners.size());  // the first painting's
    same_corners(both, plain);
    same_corners(second, pointed);
    same_corners(painted(hover), pointed);
}

// The pointer sweeps over a crowded plan: every frame of an editor that keeps its frames equals
// the frame of one that keeps nothing.
TEST_F(PaintTest, ASweepOfThePointerDrawsAsAFreshEditor) {
    razad_planer::FloorPlanEditor other;
    for (const std::uint8_t mode : {std::uint8_t{3}, std::uint8_t{0}, std::uint8_t{4}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        for (razad_planer::FloorPlanEditor* x : {&e(), &other}) {
            x->points.clear();
            x->plan_size = {1000, 1000};
            x->zoom = 1;
            x->pan = {0, 0};
            x->fit_pending = false;
            x->line_mode = mode;
            x->pick_filter = PickFilter::All;
            std::uint32_t seed = 12345;
            auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<float>((seed >> 8) % 1000) / 1000.0f; };
            for (const char* o : {"o1", "o2"}) {
                model::MeasurementPoint origin = point_on(x->current_floor, o, next(), next());
                origin.kind = PointKind::Origin;
                x->points.push_back(origin);
            }
            for (int i = 0; i < 80; ++i) {
                model::MeasurementPoint m = point_on(x->current_floor, "m" + std::to_string(i), next() * 0.6 + 0.2, next() * 0.6 + 0.2);
                m.label = "M" + std::to_string(i + 1);
                for (const char* o : {"o1", "o2"}) {
                    model::Measurement& v = m.measurements.emplace_back();
                    v.origin_id = o;
                    v.manual[0] = -55 - i % 40;
                }
                x->points.push_back(m);
            }
            x->mark_changed();
            x->refresh_bubbles(canvas.Min, canvas.GetWidth());
        }
        for (int step = 0; step < 60; ++step) {
            const std::optional<ImVec2> hover = ImVec2{200.0f + 11.0f * static_cast<float>(step), 300.0f + 7.0f * static_cast<float>(step % 9)};
            const std::vector<ImDrawVert> kept = painted(hover).vertices;
            other.paint_cache_.reset();
            const std::vector<ImDrawVert> fresh_frame = painted(hover, &other).vertices;
            ASSERT_EQ(kept.size(), fresh_frame.size()) << step;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                ASSERT_EQ(kept[i].pos.x, fresh_frame[i].pos.x) << step << " " << i;
                ASSERT_EQ(kept[i].pos.y, fresh_frame[i].pos.y) << step << " " << i;
                ASSERT_EQ(kept[i].col, fresh_frame[i].col) << step << " " << i;
            }
        }
    }
}

// The walls, lines and points drawn item by item and kept between frames: after every kind of
// change the triangles of a kept frame equal those of an editor that keeps nothing, on a plan
// large enough to need more than one draw command of 16-bit indices.
TEST_F(PaintTest, KeptLayersDrawEveryChange) {
    auto equal = [](const Strokes& a, const Strokes& b) {
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        ASSERT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ImDrawVert)));
        same_corners(a, b);
    };
    const std::string here = e().current_floor, other = "f-other";
    const std::string door = [&] {
        for (const auto& t : e().wall_types)
            if (t.opening == razad_shared::walltype::Opening::Door) return t.id;
        return std::string();
    }();
    ASSERT_FALSE(door.empty());
    using Editor = razad_planer::FloorPlanEditor;
    // The point under the pointer in the frame after the change, and in the frames before it.
    using Hover = std::optional<std::size_t>;
    struct Case {
        const char* what;
        std::function<void(Editor&)> change;
        Hover hover;
        std::vector<Hover> before = {};
        std::uint8_t lines = 3;  // the line mode
        std::function<void(Editor&)> ahead = {};  // a change before the frames before it
        int steps = 1;  // frames painted with the change made once more (a drag), the last one compared
    };
    auto none = [](Editor&) {};
    // So many more points that a frame drawing all of them anew draws them on several threads.
    auto crowded = [&](Editor& x) {
        for (int i = 0; i < 1600; ++i) {
            model::MeasurementPoint m = point_on(here, "c" + std::to_string(i), 0.04 + 0.023 * (i % 40), 0.04 + 0.023 * (i / 40));
            m.label = "C" + std::to_string(i + 1);
            for (const char* o : {"o1", "o2"}) {
                model::Measurement& v = m.measurements.emplace_back();
                v.origin_id = here + o;
                v.manual[0] = -45 - i % 50;
            }
            x.points.push_back(m);
        }
        x.mark_changed();
        x.refresh_bubbles(canvas.Min, canvas.GetWidth());
    };
    const Case cases[] = {
        {"nothing", [](Editor&) {}, std::nullopt},
        {"pointer onto a point", [](Editor&) {}, 10},
        {"pointer onto a point, short lines", none, 10, {}, 3},
        {"pointer onto a point, lines of the selection", none, 10, {}, 0},
        {"pointer onto a point, chain", none, 10, {}, 4},
        {"pointer off a point, short lines", none, std::nullopt, {10}, 3},
        {"pointer off a point, lines of the selection", none, std::nullopt, {10}, 0},
        {"pointer off a point, chain", none, std::nullopt, {10}, 4},
        {"pointer from a point onto another, short lines", none, 40, {10, 30}, 3},
        {"pointer from a point onto another, lines of the selection", none, 40, {10, 30}, 0},
        {"pointer from a point onto another, chain", none, 40, {10, 30}, 4},
        {"pointer off a point after another, short lines", none, std::nullopt, {10, 30}, 3},
        {"pointer back onto a point, short lines", none, 10, {10, std::nullopt}, 3},
        {"pointer off a point again, short lines", none, std::nullopt, {10, std::nullopt, 10}, 3},
        {"pointer back onto a point, chain", none, 30, {30, 10}, 4},
        {"pointer over many points in turn, short lines", none, 12,
         {10, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 11, 31, 41, 51, 61, 71, 81, 91, 101, 111, 121,
          131, 141, 13, 33, 43, 53, 63, 73, 83, 93, 103, 113, 123, 133, 143, std::nullopt, 15, 35, 45, 55, 65,
          75, 85, 95, 105, 115, 125, 135, 145, 17, 37, 47, 57, 67, 77, 87, 97, 107, 117, 127, 137, 147},
         3},
        {"point moved", [](Editor& x) { x.points.edit(12).x += 0.01; x.mark_changed(); }, std::nullopt},
        {"point moved, chain", [](Editor& x) { x.points.edit(12).x += 0.01; x.mark_changed(); }, std::nullopt, {}, 4},
        {"origin moved, chain", [](Editor& x) { x.points.edit(1).y += 0.02; x.mark_changed(); }, std::nullopt, {}, 4},
        {"point relabelled", [](Editor& x) { x.points.edit(14).label = "Treppenhaus"; x.mark_changed(); }, std::nullopt},
        {"measured value", [](Editor& x) { x.points.edit(16).measurements[0].manual[0] = -91; x.mark_changed(); }, std::nullopt},
        {"wall moved", [](Editor& x) { x.walls.edit(3).x2 += 0.02; x.mark_changed(); }, std::nullopt},
        {"wall made a door", [&](Editor& x) { x.walls.edit(5).wall_type = door; x.mark_changed(); }, std::nullopt},
        {"wall selected", [](Editor& x) { x.selection = Selection{Selection::Kind::Wall, 7}; }, std::nullopt},
        {"point selected", [](Editor& x) { x.selection = Selection{Selection::Kind::Point, 20}; }, std::nullopt},
        {"more selected", [](Editor& x) {
             x.selected.push_back(Selection{Selection::Kind::Wall, 9});
             x.selected.push_back(Selection{Selection::Kind::Point, 22});
         }, std::nullopt},
        {"capture running", [](Editor& x) { x.measure->capture = razad_planer::Capture{x.points[24].id, std::nullopt, 0}; }, std::nullopt},
        {"threshold", [](Editor& x) { x.threshold_dbm = -70; }, std::nullopt},
        {"level shown", [](Editor& x) { x.shown_level = model::RepeaterLevel::Level1; }, std::nullopt},
        {"labels off", [](Editor& x) { x.show_labels = false; }, std::nullopt},
        {"walls filter", [](Editor& x) { x.pick_filter = PickFilter::Walls; }, std::nullopt},
        {"wall tool", [](Editor& x) { x.tool = Tool::Wall; }, std::nullopt},
        {"theme", [](Editor&) { razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Light); }, std::nullopt},
        {"marker size", [](Editor& x) { x.marker_scale *= 1.25f; }, std::nullopt},
        {"zoom", [](Editor& x) { x.zoom_about(1.078f, {500, 400}); }, std::nullopt},
        {"pan", [](Editor& x) { x.pan.x += 3; }, std::nullopt},
        {"pan by part of a point", [](Editor& x) { x.pan.x += 0.37f; }, std::nullopt},
        {"zoomed in, then panned far: walls and points come into view and go", [](Editor& x) { x.pan.x -= 700; x.pan.y -= 300; },
         std::nullopt, {std::nullopt}, 3, [](Editor& x) { x.zoom_about(4.0f, {500, 400}); }},
        {"floor switched", [&](Editor& x) { x.current_floor = other; }, std::nullopt},
        {"zoom, many points", [](Editor& x) { x.zoom_about(1.078f, {500, 400}); }, std::nullopt, {std::nullopt}, 3, crowded},
        {"pointer onto a point, all lines", none, 10, {}, 1},
        {"point selected, all lines", [](Editor& x) { x.selection = Selection{Selection::Kind::Point, 20}; }, std::nullopt, {}, 1},
        {"point moved, all lines", [](Editor& x) { x.points.edit(12).x += 0.01; x.mark_changed(); }, std::nullopt, {}, 1},
        {"point under the pointer dragged a little, short lines", [](Editor& x) { x.points.edit(10).x += 0.004; }, 10, {10, 10}, 3},
        {"point under the pointer dragged a little, all lines", [](Editor& x) { x.points.edit(10).y -= 0.004; }, 10, {10, 10}, 1},
        {"point under the pointer dragged in steps, short lines", [](Editor& x) { x.points.edit(10).x += 0.003; }, 10, {10}, 3, {}, 6},
        {"point dragged in steps among many points, short lines", [](Editor& x) { x.points.edit(10).y += 0.004; }, std::nullopt, {}, 3,
         crowded, 5},
        {"point moved, tree", [](Editor& x) { x.points.edit(12).x += 0.01; x.mark_changed(); }, std::nullopt, {}, 6},
        {"pointer onto a point, bundle", none, 10, {}, 5},
        {"pointer off a point, all lines", none, std::nullopt, {10}, 1},
        {"pointer back onto a point, tree", none, 10, {10, std::nullopt}, 6},
        {"point selected, then moved, tree", [](Editor& x) { x.points.edit(20).y += 0.02; x.mark_changed(); }, std::nullopt, {}, 6,
         [](Editor& x) { x.selection = Selection{Selection::Kind::Point, 20}; }},
        {"all lines, then tree", [](Editor& x) { x.line_mode = 6; }, std::nullopt, {}, 1},
        {"tree, then short lines", [](Editor& x) { x.line_mode = 3; }, std::nullopt, {}, 6},
        {"no lines, then all", [](Editor& x) { x.line_mode = 1; }, std::nullopt, {std::nullopt}, 2},
        {"back from the wall tool, all lines", [](Editor& x) { x.tool = Tool::Select; }, std::nullopt, {std::nullopt}, 1,
         [](Editor& x) { x.tool = Tool::Wall; }},
        {"back from the walls filter, short lines", [](Editor& x) { x.pick_filter = PickFilter::All; }, 10, {10}, 3,
         [](Editor& x) { x.pick_filter = PickFilter::Walls; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Dark);
        CanvasTest::SetUp();  // a new editor
        e().pick_filter = PickFilter::All;
        e().show_labels = true;
        e().floors = {floor_of(here, "EG"), floor_of(other, "OG")};
        std::uint32_t seed = 777;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<double>((seed >> 8) % 1000) / 1000.0; };
        for (const std::string& floor : {here, other}) {
            for (const char* o : {"o1", "o2"}) {
                model::MeasurementPoint origin = point_on(floor, floor + o, next(), next());
                origin.kind = PointKind::Origin;
                e().points.push_back(origin);
            }
            for (int i = 0; i < 150; ++i) {
                model::MeasurementPoint m = point_on(floor, floor + "m" + std::to_string(i), next() * 0.8 + 0.1, next() * 0.8 + 0.1);
                m.label = "M" + std::to_string(i + 1);
                for (const char* o : {"o1", "o2"}) {
                    model::Measurement& v = m.measurements.emplace_back();
                    v.origin_id = floor + o;
                    v.manual[0] = -50 - i % 45;
                }
                e().points.push_back(m);
            }
            for (int i = 0; i < 300; ++i) e().walls.push_back(wall_on(floor, next(), next(), next(), next()));
        }
        model::MeasurementPoint note = point_on(here, "n", 0.5, 0.5);
        note.kind = PointKind::Note;
        note.note = "Verteiler";
        e().points.push_back(note);
        e().mark_changed();
        e().refresh_bubbles(canvas.Min, canvas.GetWidth());
        auto at = [&](Hover h) -> std::optional<ImVec2> {
            if (!h) return std::nullopt;
            return e().to_screen(canvas.Min, e().points[*h].x, e().points[*h].y);
        };
        painted(std::nullopt);
        ASSERT_GT(painted(std::nullopt).vertices.size(), 65536u);
        e().line_mode = c.lines;
        painted(std::nullopt);
        if (c.ahead) c.ahead(e());
        for (const Hover& h : c.before) painted(at(h));
        const std::optional<ImVec2> hover = at(c.hover);
        for (int step = 1; step < c.steps; ++step) {
            c.change(e());
            painted(hover);
        }
        c.change(e());
        e().refresh_bubbles(canvas.Min, canvas.GetWidth());
        const Strokes kept = painted(hover);
        e().paint_cache_.reset();
        const Strokes fresh_frame = painted(hover);
        equal(kept, fresh_frame);
        // A frame after the change, kept whole, is the same once more.
        equal(painted(hover), fresh_frame);
    }
    razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Dark);
}

// Every label lies at the first of its eight spots of lowest cost, as a plain search over all
// rectangles placed before it and all line segments of the frame finds it: with few segments
// (found by place) and with more than a grid takes (counted for all spots at once in a frame that
// keeps nothing, and label by label after a small change).
TEST_F(PaintTest, LabelsTakeTheFirstSpotOfLowestCost) {
    using Editor = razad_planer::FloorPlanEditor;
    // The cost of each spot of `label`, worked out from the rectangles placed before it and all
    // line segments of the frame, one by one.
    auto plain_search = [](const painting::FrameCache::Labels& frame, const painting::FrameCache::Label& label) {
        const ImRect& g = label.around;
        const float W = label.w, H = label.h, a = label.gap;
        const float gx = (g.Min.x + g.Max.x) / 2, gy = (g.Min.y + g.Max.y) / 2;
        const ImVec2 corners[8] = {{gx - W / 2, g.Min.y - a - H}, {gx - W / 2, g.Max.y + a},
                                   {g.Max.x + a, gy - H / 2},     {g.Min.x - a - W, gy - H / 2},
                                   {g.Max.x, g.Min.y - a - H},    {g.Min.x - W, g.Min.y - a - H},
                                   {g.Max.x, g.Max.y + a},        {g.Min.x - W, g.Max.y + a}};
        auto touches = [](const ImRect& r, ImVec2 p, ImVec2 q) {
            namespace geo = razad_planer::geometry;
            if (geo::contains(r, p) || geo::contains(r, q)) return true;
            const ImVec2 c[4] = {r.Min, {r.Max.x, r.Min.y}, r.Max, {r.Min.x, r.Max.y}};
            auto opposite = [](float u, float v) { return (u > 0 && v < 0) || (u < 0 && v > 0); };
            for (int i = 0; i < 4; ++i)
                if (opposite(geo::cross(p, q, c[i]), geo::cross(p, q, c[(i + 1) % 4])) &&
                    opposite(geo::cross(c[i], c[(i + 1) % 4], p), geo::cross(c[i], c[(i + 1) % 4], q)))
                    return true;
            return false;
        };
        // The segments near any spot.
        ImRect all{corners[0], corners[0]};
        for (const ImVec2& corner : corners) all.Add(ImRect{corner, {corner.x + W, corner.y + H}});
        all.Expand(3);
        std::vector<std::pair<ImVec2, ImVec2>> near;
        for (const auto& [p, q] : frame.segments)
            if (std::max(p.x, q.x) >= all.Min.x && std::min(p.x, q.x) <= all.Max.x && std::max(p.y, q.y) >= all.Min.y &&
                std::min(p.y, q.y) <= all.Max.y)
                near.emplace_back(p, q);
        std::array<double, 8> cost{};
        for (int k = 0; k < 8; ++k) {
            const ImRect spot{corners[k], {corners[k].x + W, corners[k].y + H}};
            const ImRect wide{{spot.Min.x - 2, spot.Min.y - 2}, {spot.Max.x + 2, spot.Max.y + 2}};
            for (std::size_t i = 0; i < label.before; ++i) {
                const ImRect& r = frame.obstacles[i];
                const double w = std::min(r.Max.x, spot.Max.x) - std::max(r.Min.x, spot.Min.x);
                const double h = std::min(r.Max.y, spot.Max.y) - std::max(r.Min.y, spot.Min.y);
                if (w > 0 && h > 0) cost[static_cast<std::size_t>(k)] += w * h;
            }
            for (const auto& [p, q] : near)
                if (std::max(p.x, q.x) >= wide.Min.x && std::min(p.x, q.x) <= wide.Max.x && std::max(p.y, q.y) >= wide.Min.y &&
                    std::min(p.y, q.y) <= wide.Max.y && touches(wide, p, q))
                    cost[static_cast<std::size_t>(k)] += static_cast<double>(W) * H;
        }
        return cost;
    };
    // Each label's spot against the plain search: no spot before it is cheaper or free, none
    // after it is cheaper (sums that differ only by their rounding count as equal).
    auto check = [&](const Editor& x) {
        const painting::FrameCache::Labels& frame = painting::frame_cache(x).labels;
        ASSERT_FALSE(frame.places.empty());
        for (std::size_t n = 0; n < frame.places.size(); ++n) {
            const painting::FrameCache::Label& label = frame.places[n];
            const std::array<double, 8> cost = plain_search(frame, label);
            const auto chosen = static_cast<std::size_t>(label.chosen);
            const double slack = 1e-4 * (1 + cost[chosen]);
            for (std::size_t k = 0; k < 8; ++k) {
                if (k < chosen) EXPECT_TRUE(cost[k] > 0 && cost[k] >= cost[chosen] - slack) << "label " << n << ", spot " << k;
                else EXPECT_GE(cost[k], cost[chosen] - slack) << "label " << n << ", spot " << k;
            }
        }
    };
    struct Case {
        const char* what;
        std::function<void(Editor&)> plan;
        bool beyond_grid;  // more segments than the painting enters into a grid (200,000)
        std::function<void(Editor&)> change = {};
    };
    // The crowd of 500 points, every other one measured from one origin and every seventh from
    // all: lines with some 220,000 segments, which bend round the bubbles they pass.
    auto thinned = [](Editor& x) {
        crowd(x);
        for (std::size_t i = 0; i < x.points.size(); ++i)
            std::erase_if(x.points.edit(i).measurements,
                          [&](const model::Measurement& v) { return i % 7 != 0 && (v.origin_id != "o1" || i % 2 != 0); });
        x.mark_changed();
    };
    const Case cases[] = {
        {"a row with lines from two origins", [&](Editor&) { crowded_row(); }, false},
        {"a crowd, all lines", thinned, true},
        {"a crowd, all lines, one label longer", thinned, true,
         [](Editor& x) { x.points.edit(250).label = "Eingang Treppenhaus Nord"; x.mark_changed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasTest::SetUp();  // a new editor
        e().pick_filter = PickFilter::All;
        e().show_labels = true;
        e().line_mode = 1;
        c.plan(e());
        e().refresh_bubbles(canvas.Min, canvas.GetWidth());
        painted(std::nullopt);
        ASSERT_EQ(painting::frame_cache(e()).labels.segments.size() > 200'000, c.beyond_grid);
        if (c.change) {
            c.change(e());
            e().refresh_bubbles(canvas.Min, canvas.GetWidth());
            painted(std::nullopt);
        }
        check(e());
    }
}

// A label goes to the first of its spots that nothing covers: above its point's bubbles, unless
// a connection line runs through that spot, and then below when nothing lies there.
TEST_F(PaintTest, LabelsGiveWayToLines) {
    struct Case {
        const char* what;
        std::uint8_t line_mode;
        ImVec2 origin;
        bool above;  // else below
    };
    for (const Case& c : {Case{"no lines", 2, {500, 150}, true},
                          Case{"line from above", 1, {500, 150}, false},
                          Case{"line from below", 1, {500, 850}, true},
                          Case{"line from the left", 1, {150, 500}, true}}) {
        SCOPED_TRACE(c.what);
        CanvasTest::SetUp();  // a new editor
        e().pick_filter = PickFilter::All;
        e().show_labels = true;
        e().line_mode = c.line_mode;
        point(PointKind::Origin, c.origin.x, c.origin.y, "o");
        const std::size_t m = point(PointKind::Measurement, 500, 500, "m");
        e().points.edit(m).measurements.emplace_back().origin_id = "o";
        e().points.edit(m).label = "M1";
        e().mark_changed();
        e().refresh_bubbles(canvas.Min, canvas.GetWidth());
        paint();
        // The label's box is the only thing in the panel colour near the point.
        float top = 1e9f, bottom = -1e9f;
        for (const ImDrawVert& v : drawn)
            if (v.col == painting::col(painting::kPanel) && std::abs(v.pos.y - 500) < 150 && std::abs(v.pos.x - 500) < 150)
                top = std::min(top, v.pos.y), bottom = std::max(bottom, v.pos.y);
        ASSERT_LT(top, bottom);
        for (const razad_planer::Bubble& b : e().layout_of(canvas.Min, m).bubbles)
            EXPECT_EQ(bottom < b.pos.y, c.above) << top << " " << bottom << " " << b.pos.y;
    }
}

TEST(ZoomLabel, KeepsClearOfTheShortcutBox) {
    const ImRect canvas{{0, 0}, {1200, 800}};
    const ImVec2 text{40, 14};
    struct Case {
        float bottom_inset;
        std::optional<ImRect> box;
        ImVec2 corner;
    };
    for (const Case& c : {Case{0, std::nullopt, {12, 790}}, Case{30, std::nullopt, {12, 760}},
                          Case{0, ImRect{{10, 760}, {130, 790}}, {142, 790}},    // closed box in its corner
                          Case{30, ImRect{{10, 500}, {300, 760}}, {312, 760}},  // open box above the version bar
                          Case{0, ImRect{{10, 10}, {130, 40}}, {12, 790}}}) {   // a box elsewhere
        const ImVec2 at = painting::zoom_label_corner(canvas, c.bottom_inset, text, c.box);
        EXPECT_FLOAT_EQ(at.x, c.corner.x);
        EXPECT_FLOAT_EQ(at.y, c.corner.y);
    }
}

TEST_F(PaintTest, StatusBoxAndLabels) {
    EXPECT_EQ(painting::status_text(e()), "Kein Grundriss hochgeladen. Wände und Messpunkte lassen sich trotzdem setzen.");
    wall(0, 0, 100, 0);
    EXPECT_EQ(painting::status_text(e()), "");
    e().floors.front().plan_name = "eg.png";
    EXPECT_EQ(painting::status_text(e()),
              "Plan „eg.png“ ist nicht mehr vorhanden. Bitte über „Plan hochladen…“ neu hochladen.");
    e().plan_state = razad_planer::PlanState::failed("kaputt");
    EXPECT_EQ(painting::status_text(e()), "Grundriss nicht ladbar: kaputt");
    e().plan_state = {razad_planer::PlanState::Kind::Loading, {}};
    EXPECT_EQ(painting::status_text(e()), "Grundriss wird geladen …");
    e().plan_state = {razad_planer::PlanState::Kind::Ready, {}};
    EXPECT_EQ(painting::status_text(e()), "");
    // Whole numbers round to even on ties.
    EXPECT_EQ(painting::whole(57.6), "58");
    EXPECT_EQ(painting::whole(100), "100");
    EXPECT_EQ(painting::whole(2.5), "2");
    EXPECT_EQ(painting::whole(-70.4), "-70");
}

}  // namespace
}  // namespace razad_test
