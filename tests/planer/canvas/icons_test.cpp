// The painted tool icons: the icon unit, the arcs, the mirrored redo arrow, the byte overload and
// that every icon stays inside its rectangle in its one colour.
#include "planer/canvas/icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/headless.h"

namespace icons = razad_planer::icons;
using icons::ToolIcon;

namespace {

// The vertices one icon adds to a window's draw list.
std::vector<ImDrawVert> painted(Headless& gui, ImVec2 min, ImVec2 max, auto kind, ImU32 colour = IM_COL32(15, 23, 42, 255)) {
    std::vector<ImDrawVert> out;
    gui.frame([&] {
        ImDrawList* d = ImGui::GetWindowDrawList();
        const int before = d->VtxBuffer.Size;
        icons::paint(d, min, max, kind, colour);
        out.assign(d->VtxBuffer.begin() + before, d->VtxBuffer.end());
    });
    return out;
}

}  // namespace

TEST(ToolIcons, UnitArcAndBytes) {
    Headless gui;
    EXPECT_FLOAT_EQ(icons::unit({0, 0}, {20, 16}), 6.0f);  // the shorter side counts
    EXPECT_FLOAT_EQ(icons::unit({10, 10}, {36, 36}), 11.0f);

    auto arc = icons::arc({0, 0}, 10, -90, 0);
    ASSERT_EQ(arc.size(), 19u);
    EXPECT_NEAR(arc.front().x, 0, 1e-4);
    EXPECT_NEAR(arc.front().y, -10, 1e-4);  // straight above the centre
    EXPECT_NEAR(arc.back().x, 10, 1e-4);
    EXPECT_NEAR(arc[9].x, 10 * std::cos(-45 * 3.14159265f / 180), 1e-4);

    EXPECT_EQ(icons::from_byte(0), ToolIcon::Select);
    EXPECT_EQ(icons::from_byte(12), ToolIcon::Scale);
    for (int b : {13, 99, 255}) EXPECT_EQ(icons::from_byte(static_cast<std::uint8_t>(b)), ToolIcon::Redo);
}

// Out-of-range kinds paint exactly the redo arrow; in-range bytes paint their own icon.
TEST(ToolIcons, ByteOverloadDrawsRedoForUnknownKinds) {
    Headless gui;
    const ImVec2 a{100, 100}, b{126, 126};
    auto same = [](const std::vector<ImDrawVert>& x, const std::vector<ImDrawVert>& y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const ImDrawVert& p, const ImDrawVert& q) {
                   return p.pos.x == q.pos.x && p.pos.y == q.pos.y && p.col == q.col;
               });
    };
    const auto redo = painted(gui, a, b, ToolIcon::Redo);
    ASSERT_FALSE(redo.empty());
    for (int kind : {13, 200, 255}) EXPECT_TRUE(same(painted(gui, a, b, static_cast<std::uint8_t>(kind)), redo)) << kind;
    EXPECT_TRUE(same(painted(gui, a, b, std::uint8_t{6}), painted(gui, a, b, ToolIcon::Undo)));
    EXPECT_FALSE(same(painted(gui, a, b, std::uint8_t{6}), redo));
}

// Redo is the mirror image of undo about the vertical line through the centre, not a rotation.
TEST(ToolIcons, RedoMirrorsUndo) {
    Headless gui;
    const ImVec2 a{100, 50}, b{140, 90};
    const float cx = 120;
    auto undo = painted(gui, a, b, ToolIcon::Undo);
    auto redo = painted(gui, a, b, ToolIcon::Redo);
    ASSERT_EQ(undo.size(), redo.size());
    for (const ImDrawVert& u : undo) {
        const ImVec2 m{2 * cx - u.pos.x, u.pos.y};
        bool found = std::any_of(redo.begin(), redo.end(), [&](const ImDrawVert& r) {
            // ImGui shifts straight lines half a pixel right and down (pixel centres): mirrored,
            // that half pixel lands on the other side.
            return std::abs(r.pos.x - m.x) < 1.01f && std::abs(r.pos.y - m.y) < 0.01f;
        });
        ASSERT_TRUE(found) << m.x << "," << m.y;
    }
    // A rotation by 180° would put the arc below the centre line: the arc stays on top.
    float top = 1e9f;
    for (const ImDrawVert& v : redo) top = std::min(top, v.pos.y);
    EXPECT_LT(top, 70 - 0.4f * icons::unit(a, b));
}

// Every icon lies inside its rectangle (allowing for the stroke), in the one colour given.
TEST(ToolIcons, EveryIconInsideItsRectangleInOneColour) {
    Headless gui;
    for (ImVec2 size : {ImVec2{20, 16}, ImVec2{26, 26}, ImVec2{60, 44}}) {
        const ImVec2 a{200, 300}, b{200 + size.x, 300 + size.y};
        for (int kind = 0; kind <= 12; ++kind) {
            const ImU32 colour = IM_COL32(37, 99, 235, 255);
            auto v = painted(gui, a, b, static_cast<ToolIcon>(kind), colour);
            ASSERT_FALSE(v.empty()) << kind;
            for (const ImDrawVert& p : v) {
                EXPECT_GE(p.pos.x, a.x - 0.5f) << kind;
                EXPECT_LE(p.pos.x, b.x + 0.5f) << kind;
                EXPECT_GE(p.pos.y, a.y - 0.5f) << kind;
                EXPECT_LE(p.pos.y, b.y + 0.5f) << kind;
                EXPECT_EQ(p.col | IM_COL32_A_MASK, colour) << kind;  // anti-aliased fringes fade the alpha only
            }
        }
    }
}
