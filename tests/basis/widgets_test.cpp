#include <gtest/gtest.h>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "support/headless.h"

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;

TEST(Widgets, FramesNestAroundTheirContentWithShadows) {
    Headless ui;
    ImVec2 outer_min, outer_max, inner_max;
    ImDrawData* drawn = ui.frame([&] {
        ImGui::SetCursorScreenPos({100, 100});
        widgets::begin_frame(widgets::window_frame({12, 12}));
        ImGui::TextUnformatted("Anmeldung");
        widgets::begin_frame(widgets::window_frame({4, 4}));
        ImGui::Dummy({200, 40});
        widgets::end_frame();
        inner_max = ImGui::GetItemRectMax();
        widgets::end_frame();
        outer_min = ImGui::GetItemRectMin();
        outer_max = ImGui::GetItemRectMax();
        ImGui::Begin("Meldungen");
        widgets::window_shadow();
        ImGui::TextUnformatted("Gespeichert");
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(outer_min.x, 100);
    EXPECT_FLOAT_EQ(outer_min.y, 100);
    EXPECT_FLOAT_EQ(outer_max.x, inner_max.x + 12);
    EXPECT_FLOAT_EQ(outer_max.y, inner_max.y + 12);
    EXPECT_FLOAT_EQ(inner_max.x - outer_min.x, 12 + 4 + 200 + 4);
    EXPECT_TRUE(drawn_in(drawn, theme::light_visuals().window_stroke.colour));
}

TEST(Widgets, HoverTextSpinnerAndRightAlignment) {
    Headless ui;
    // A hover text appears only while its item is hovered.
    for (bool over : {false, true}) {
        ui.frame([] {
            ImGui::SetCursorScreenPos({50, 50});
            widgets::button("Info");
            widgets::hover_text("Zeile eins\nZeile zwei");
        }, {over ? ImVec2(60, 60) : ImVec2(900, 700), false});
        EXPECT_EQ(tooltip_shown(), over);
    }

    (void)widgets::take_repaint_deadline();
    ui.frame([] { widgets::spinner(); });
    EXPECT_TRUE(widgets::take_repaint_deadline().has_value()) << "a spinner keeps the frames coming";
    EXPECT_FALSE(widgets::take_repaint_deadline().has_value()) << "a request is taken once";

    float right_edge = 0, end_x = 0;
    ui.frame([&] {
        const float width = widgets::row_width({widgets::button_width("Abbrechen"), widgets::button_width("OK")});
        right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        widgets::align_right(width);
        widgets::button("Abbrechen");
        ImGui::SameLine();
        widgets::button("OK");
        end_x = ImGui::GetItemRectMax().x;
    });
    EXPECT_NEAR(end_x, right_edge, 0.01);
}
