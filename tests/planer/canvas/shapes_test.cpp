// Shapes made of walls: circle corners, rectangles, polygons, groups, and the ear-clipping fill.
#include <cmath>
#include <numeric>
#include <set>

#include "canvas.h"
#include "planer/canvas/shapes.h"
#include "planer/editor/lib.h"
#include "support/windows.h"

namespace razad_test {
namespace {

namespace shapes = razad_planer::shapes;
using razad_planer::PlanPos;

class ShapesTest : public CanvasTest {};

float area(const std::vector<ImVec2>& p, const std::vector<std::array<int, 3>>& tris) {
    float sum = 0;
    for (const auto& t : tris) {
        const ImVec2 a = p[static_cast<std::size_t>(t[0])], b = p[static_cast<std::size_t>(t[1])],
                     c = p[static_cast<std::size_t>(t[2])];
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    return sum;
}

TEST(Triangulation, EarClipping) {
    struct Case {
        const char* name;
        std::vector<ImVec2> polygon;
        std::size_t triangles;
        float area;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 1, 50},
        {"square clockwise on screen", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, 100},
        {"square the other way", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2, 100},
        {"L of six corners", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}, 4, 400},
        {"two points", {{0, 0}, {1, 1}}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto tris = shapes::triangulate(c.polygon);
        EXPECT_EQ(tris.size(), c.triangles) << c.name;
        EXPECT_FLOAT_EQ(area(c.polygon, tris), c.area) << c.name;
    }
    // A bow tie ends the clipping without looping; something finite comes out.
    const std::vector<ImVec2> bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {5, 20}};
    EXPECT_LE(shapes::triangulate(bow).size(), 25u);
}

TEST(Triangulation, FillPaintsOneMeshAndNothingWhenTransparent) {
    Headless gui;
    int added = -1, transparent = -1;
    gui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int before = dl->IdxBuffer.Size;
        shapes::fill_polygon(dl, {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}, {100, 50, 25, 128});
        added = dl->IdxBuffer.Size - before;
        shapes::fill_polygon(dl, {{0, 0}, {20, 0}, {20, 10}}, {0, 0, 0, 0});
        transparent = dl->IdxBuffer.Size - before - added;
    });
    EXPECT_EQ(added, 12);
    EXPECT_EQ(transparent, 0);
}

TEST_F(ShapesTest, CircleCornersRunClockwiseFromTheRight) {
    const auto corners = e().circle_corners({0, 0}, {500, 500}, 100);
    ASSERT_EQ(corners.size(), 24u);
    EXPECT_NEAR(corners[0][0], 0.6, 1e-6);
    EXPECT_NEAR(corners[0][1], 0.5, 1e-6);
    EXPECT_NEAR(corners[6][1], 0.6, 1e-6);  // a quarter turn later: below the centre
    // Near the plan edge the corners are pulled onto it.
    const auto edge = e().circle_corners({0, 0}, {950, 500}, 100);
    EXPECT_EQ(edge[0][0], 1.0);
}

TEST_F(ShapesTest, AddShapeMakesAClosedRingOfOneGroup) {
    e().add_shape({{0.1, 0.1}});
    EXPECT_TRUE(e().walls.empty());
    e().fill_shapes = true;
    e().add_shape({{0.1, 0.1}, {0.3, 0.1}});  // two corners: two walls, not filled
    ASSERT_EQ(e().walls.size(), 2u);
    EXPECT_FALSE(e().walls[0].filled);
    e().floors.front().crop = model::Crop{0, 0, 0.5, 0.5};
    e().add_shape({{0.4, 0.4}, {0.6, 0.4}, {0.4, 0.6}});
    ASSERT_EQ(e().walls.size(), 5u);
    EXPECT_TRUE(e().walls[2].filled);
    EXPECT_EQ(e().walls[2].group, e().walls[4].group);
    EXPECT_EQ(e().walls[2].x2, 0.5);  // clamped into the crop
    EXPECT_EQ(e().walls[4].x2, e().walls[2].x1);  // the ring closes
    EXPECT_EQ(e().selection, (razad_planer::Selection{razad_planer::Selection::Kind::Wall, 4}));
    // group_of: the walls of a group on every floor, a wall without group alone, an index beyond
    // the list alone as well; a thickness given to such an index changes nothing.
    e().walls.edit(3).floor_id = "other";
    EXPECT_EQ(e().group_of(3), (std::vector<std::size_t>{2, 3, 4}));
    e().walls.edit(0).group.reset();
    EXPECT_EQ(e().group_of(0), (std::vector<std::size_t>{0}));
    EXPECT_EQ(e().group_of(5), (std::vector<std::size_t>{5}));
    EXPECT_EQ(e().group_of(~std::size_t{0}), (std::vector<std::size_t>{~std::size_t{0}}));
    std::vector<std::optional<double>> thickness;
    for (std::size_t i = 0; i < e().walls.size(); ++i) thickness.push_back(e().walls[i].thickness_m);
    e().set_wall_thickness(5, 0.3);
    ASSERT_EQ(e().walls.size(), thickness.size());
    for (std::size_t i = 0; i < thickness.size(); ++i) EXPECT_EQ(e().walls[i].thickness_m, thickness[i]) << i;
}

TEST_F(ShapesTest, ChoosingAShapeDropsAPolygonInProgress) {
    Headless gui;
    e().tool = razad_planer::Tool::Wall;
    e().shape_kind = 3;
    e().polygon = {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}, {0.1, 0.2}};
    // The "Viereck" chip is the third; click it in a real frame.
    ImVec2 chip{0, 0};
    gui.frame([&] {
        e().shape_row();
    });
    gui.frame([&] {
        e().shape_row();
        chip = ImGui::GetItemRectMin();  // the last chip: "Vieleck"
    });
    // The chips are laid out in one row; the third lies left of the fourth.
    const ImVec2 third{chip.x - 30, chip.y + 12};
    gui.frame([&] { e().shape_row(); }, {third, true});
    gui.frame([&] { e().shape_row(); }, {third, false});
    EXPECT_EQ(e().shape_kind, 2);
    EXPECT_TRUE(e().polygon.empty());
}

// A right click on any chip opens that chip's own menu with the two choices once; a choice sets
// how new shapes are drawn and closes the menu.
TEST_F(ShapesTest, EachChipHasItsOwnFillMenu) {
    Headless gui;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    e().tool = razad_planer::Tool::Wall;
    ImVec2 last{0, 0};
    auto row = [&](HeadlessInput in = {}) {
        gui.frame([&] {
            e().shape_row();
            last = ImGui::GetItemRectMin();  // the last chip: "Vieleck"
        }, in);
    };
    auto input = [](ImVec2 at, bool left, bool right) {
        HeadlessInput in;
        in.mouse = at;
        in.mouse_down = left;
        in.right_down = right;
        return in;
    };
    // The third and the fourth chip as now laid out (the labels change with the fill).
    auto chip = [&](int which) {
        row();
        return which == 3 ? ImVec2{last.x - 30, last.y + 12} : ImVec2{last.x + 12, last.y + 12};
    };
    // Right-clicks the chip; the menu it opened.
    auto open_menu = [&](int which) -> ImGuiWindow* {
        const ImVec2 at = chip(which);
        row(input(at, false, true));
        row(input(at, false, false));
        row(input(at, false, false));
        return g.OpenPopupStack.Size == 1 ? g.OpenPopupStack[0].Window : nullptr;
    };
    std::set<ImGuiID> menus;
    for (int which : {3, 4}) {
        ImGuiWindow* menu = open_menu(which);
        ASSERT_NE(menu, nullptr) << "one menu open";
        EXPECT_EQ(menu->BeginCount, 1) << "the menu's entries are drawn once";
        menus.insert(g.OpenPopupStack[0].PopupId);
        ImGui::ClosePopupsOverWindow(nullptr, false);
    }
    EXPECT_EQ(menus.size(), 2u) << "each chip its own menu";

    // From the third chip's menu "Nur Umriss", then "Ausgefüllt (Säule)".
    for (bool fill : {false, true}) {
        ImGuiWindow* menu = open_menu(3);
        ASSERT_NE(menu, nullptr);
        const ImGuiID choice = menu->GetID(fill ? "Ausgefüllt (Säule)" : "Nur Umriss");
        std::optional<ImVec2> at;
        for (float y = menu->Pos.y + 2; !at && y < menu->Pos.y + menu->Size.y; y += 3) {
            row(input({menu->Pos.x + 20, y}, false, false));
            if (g.HoveredId == choice) at = ImVec2{menu->Pos.x + 20, y};
        }
        ASSERT_TRUE(at) << "the choice is in the menu";
        row(input(*at, true, false));
        row(input(*at, false, false));
        EXPECT_EQ(e().fill_shapes, fill);
        EXPECT_EQ(g.OpenPopupStack.Size, 0) << "a choice closes the menu";
    }
}

// A chip's menu opens above the floating windows of the editor, even one lying under the tool row
// where the menu appears.
TEST_F(ShapesTest, TheChipMenuOpensAboveTheWindows) {
    e().load_project(project());
    e().tool = razad_planer::Tool::Wall;
    Headless gui;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const auto body = [&] { e().ui(true); };
    const std::optional<ImVec2> chip = locate_item(gui, body, "##plan_box4", {"shape_row", 2, "Viereck ●", "##chip"});
    ASSERT_TRUE(chip);
    e().wall_types_open = true;
    gui.frame(body);
    ImGui::SetWindowPos("Wandtypen", {chip->x - 100, chip->y + 14});
    for (bool right : {false, true, false, false}) {
        HeadlessInput in;
        in.mouse = *chip;
        in.right_down = right;
        gui.frame(body, in);
    }
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ImGuiWindow* menu = g.OpenPopupStack[0].Window;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(window_named("Wandtypen")->Rect().Overlaps(menu->Rect())) << "the window lies under the menu";
    const ImGuiID choice = menu->GetID("Nur Umriss");
    std::optional<ImVec2> at;
    for (float y = menu->Pos.y + 2; !at && y < menu->Pos.y + menu->Size.y; y += 3) {
        HeadlessInput in;
        in.mouse = {menu->Pos.x + 20, y};
        gui.frame(body, in);
        if (g.HoveredId == choice) at = in.mouse;
    }
    ASSERT_TRUE(at) << "the menu's choice is not covered";
    for (bool down : {true, false}) {
        HeadlessInput in;
        in.mouse = *at;
        in.mouse_down = down;
        gui.frame(body, in);
    }
    EXPECT_FALSE(e().fill_shapes);
}

}  // namespace
}  // namespace razad_test
