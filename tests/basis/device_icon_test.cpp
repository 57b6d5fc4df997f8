/*
 * Checks the device icons' stroke widths, draws the categories up to Unknown in a headless frame,
 * then hovers one for its tooltip.
 */
#include <gtest/gtest.h>

#include "basis/device_icon.h"
#include "support/headless.h"

namespace icon = razad_basis::device_icon;
using razad_shared::eep::DeviceCategory;

TEST(DeviceIcons, StrokeWidthsAllCategoriesAndHoverNames) {
    struct Case {
        float size, width;
    } widths[] = {{9, 1.2f}, {10.8f, 1.2f}, {18, 2}, {27, 3}};
    // The expected widths fit a ninth of the size, but at least 1.2: 27 gives 3, while 9 gives 1.2
    // instead of 1.
    for (const auto& c : widths) EXPECT_FLOAT_EQ(icon::stroke_width(c.size), c.width) << c.size;

    Headless ui;
    ui.frame([] {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        // Unknown is the inclusive end, so a category numbered after it would go undrawn here.
        for (int i = 0; i <= static_cast<int>(DeviceCategory::Unknown); ++i) {
            const auto category = static_cast<DeviceCategory>(i);
            for (float size : {9.0f, 20.0f, 64.0f})
                icon::paint(painter, {40.0f + 70.0f * static_cast<float>(i), 300}, size, category, IM_COL32_BLACK);
            icon::widget(category);
            ImGui::SameLine();
        }
    });
    // Hovering the first inline icon shows its name.
    for (int i = 0; i < 2; ++i) ui.frame([] { icon::widget(DeviceCategory::Shading); }, {{14, 14}, false});
    EXPECT_TRUE(tooltip_shown());
}
