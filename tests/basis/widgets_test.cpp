/*
 * Checks the layout of frames, hover texts, the spinner, right-aligned rows and the shortening of
 * texts. The layout tests draw inside a headless frame, note item rectangles while it is being
 * built and compare them after it has ended. The shortening tests call the function directly and
 * measure its results with the theme's own fonts. Requests for a repaint are kept between frames
 * until they are taken, which matters for the order of calls in the spinner test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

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
        // A closed frame counts as ImGui's last item, so its rectangle has to be read here, before
        // the outer frame closes and takes its place.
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
    // Left of the inner content lie 12 of outer and 4 of inner padding, then 200 of content and 4
    // of padding: 220 in all. The stroke and the shadow add nothing to the layout.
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
    // Requests left from the frames above were taken just before, so this one can only come from
    // the spinner's frame.
    EXPECT_TRUE(widgets::take_repaint_deadline().has_value()) << "a spinner keeps the frames coming";
    EXPECT_FALSE(widgets::take_repaint_deadline().has_value()) << "a request is taken once";

    float right_edge = 0, end_x = 0;
    ui.frame([&] {
        const float width = widgets::row_width({widgets::button_width("Abbrechen"), widgets::button_width("OK")});
        // The edge has to be noted before align_right moves the cursor. The row width must include
        // the gap that SameLine puts between the buttons, or the second one would end past this
        // edge.
        right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        widgets::align_right(width);
        widgets::button("Abbrechen");
        ImGui::SameLine();
        widgets::button("OK");
        end_x = ImGui::GetItemRectMax().x;
    });
    EXPECT_NEAR(end_x, right_edge, 0.01);
}

// Fitting a text to a width

class Shorten : public ::testing::Test {
protected:
    static float width(std::string_view text, float size) {
        // FLT_MAX and 0 switch off the width limit and wrapping, so the result is the full width
        // of the text on one line.
        return theme::font(theme::Family::Proportional, size)
            ->CalcTextSizeA(theme::pt(size), FLT_MAX, 0, text.data(), text.data() + text.size())
            .x;
    }
    // Keeps the interface, and with it the fonts, alive while the test measures text.
    Headless gui;
};

TEST_F(Shorten, KeepsWhatFitsElseTheLongestStartThatFitsWithAnEllipsis) {
    const std::string name = "Überbauung Schönberg-Ost, Haus Ä";
    const float full = width(name, 14);
    EXPECT_EQ(widgets::shorten(name, 14, full), name) << "exactly as wide: unchanged";
    EXPECT_EQ(widgets::shorten("", 14, 0), "");

    // From just too narrow down to the narrowest width that still holds one character and the
    // ellipsis.
    for (float limit : {full - 1, full / 2, full / 5, width("Ü…", 14)}) {
        const std::string s = widgets::shorten(name, 14, limit);
        ASSERT_TRUE(s.ends_with("…")) << limit;
        // Cuts off the ellipsis by its length in bytes, three in UTF-8, not by one character.
        const std::string start = s.substr(0, s.size() - std::string("…").size());
        EXPECT_TRUE(name.starts_with(start)) << s;
        EXPECT_LE(width(s, 14), limit) << s;
        // One character more would not fit (the next character may take several bytes).
        std::size_t next = start.size() + 1;
        while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
        // The loop has passed the continuation bytes (10xxxxxx). Before the "ö" of "Schönberg",
        // next grows by 2, because half a character would give a false width.
        EXPECT_GT(width(name.substr(0, next) + "…", 14), limit) << s;
    }
    EXPECT_EQ(widgets::shorten(name, 14, width("Ü…", 14) - 0.5f), "…") << "not even the first character fits";
    EXPECT_EQ(widgets::shorten("Ä", 14, 1), "…") << "one character too wide";
    EXPECT_LE(width(widgets::shorten(name, 11.5f, 20), 11.5f), 20) << "the narrowest row leaves 20 points";
    // In the same width the smaller font fits more characters, so its result must be longer.
    EXPECT_GT(widgets::shorten(name, 11.5f, full / 2).size(), widgets::shorten(name, 14, full / 2).size())
        << "each size is measured in its own font";
}
