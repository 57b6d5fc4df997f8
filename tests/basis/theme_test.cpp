/*
 * Checks the theme's colours, fonts, zoom, logo and animated backdrop. Tests of drawn output start
 * a headless interface in a given mode, run frames with a chosen pointer state and search the draw
 * data for expected colours; the others compare the values returned by the theme directly. Mode
 * and zoom are state kept by the theme, so a change made by one call shows in later queries, for
 * the zoom after a further frame has run.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <set>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "support/headless.h"
#include "support/support.h"

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::ThemeMode;

namespace {

constexpr ImU32 rgb(int r, int g, int b, int a = 255) {
    return IM_COL32(static_cast<ImU32>(r), static_cast<ImU32>(g), static_cast<ImU32>(b), static_cast<ImU32>(a));
}

// The pixel of an RGBA image.
ImU32 pixel(const std::vector<std::uint8_t>& image, int px, int x, int y) {
    // Rows follow each other without padding, four bytes a pixel: in an image 256 wide, pixel
    // (128, 93) starts at byte (93 × 256 + 128) × 4 = 95744.
    const std::uint8_t* p = image.data() + (static_cast<std::size_t>(y) * px + x) * 4;
    return rgb(p[0], p[1], p[2], p[3]);
}

}  // namespace

// Premultiplied colours as ImGui draws them: opaque ones unchanged, translucent ones divided by
// their alpha, rounded to nearest.
TEST(Theme, StraightColours) {
    // At full alpha there is nothing to divide out, so for each channel value both conversions
    // must give the input back.
    for (int v = 0; v < 256; ++v) {
        const auto r = static_cast<std::uint8_t>(v), g = static_cast<std::uint8_t>(255 - v), b = static_cast<std::uint8_t>(v / 2);
        EXPECT_EQ(theme::straight({r, g, b, 255}), IM_COL32(r, g, b, 255)) << v;
        EXPECT_EQ(theme::straight({r, g, b, 255}), theme::premultiplied(r, g, b, 255)) << v;
    }
    struct Case {
        theme::Rgba in;
        ImU32 out;
    };
    // Worked through: 27 × 255 / 115 = 59.9 gives 60, and 10 × 255 / 100 = 25.5 rounds up to 26.
    // 200 × 255 / 100 = 510 is more than a channel holds and is capped at 255. Alpha 0 gives 0,
    // with no division by zero.
    for (const Case& c : {Case{{27, 59, 111, 115}, IM_COL32(60, 131, 246, 115)}, Case{{0, 0, 0, 185}, IM_COL32(0, 0, 0, 185)},
                          Case{{200, 10, 1, 100}, IM_COL32(255, 26, 3, 100)}, Case{{9, 9, 9, 0}, 0u}})
        EXPECT_EQ(theme::straight(c.in), c.out) << int(c.in.r) << " " << int(c.in.a);
}

TEST(Theme, ButtonFillTextAndBorderPerState) {
    struct Case {
        ThemeMode mode;
        const char* state;
        ImVec2 mouse;
        bool down;
        ImU32 fill, text, border;
    };
    const ImVec2 on(40, 20), away(600, 600);
    const Case cases[] = {
        {ThemeMode::Light, "rest", away, false, rgb(241, 245, 249), rgb(15, 23, 42), rgb(226, 232, 240)},
        {ThemeMode::Light, "hovered", on, false, rgb(226, 232, 240), rgb(15, 23, 42), rgb(203, 213, 225)},
        {ThemeMode::Light, "pressed", on, true, rgb(203, 213, 225), rgb(15, 23, 42), rgb(37, 99, 235)},
        {ThemeMode::Dark, "rest", away, false, rgb(30, 41, 59), rgb(241, 245, 249), rgb(51, 65, 85)},
        {ThemeMode::Dark, "pressed", on, true, rgb(71, 85, 105), rgb(241, 245, 249), rgb(59, 130, 246)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Headless ui(c.mode);
        auto draw = [] { widgets::button("Speichern", {120, 0}); };
        ui.frame(draw, {c.mouse, false});  // the pointer arrives, then the button goes down
        ImDrawData* drawn = nullptr;
        // Only the second frame's draw data is checked, so the pointer state has had a frame to
        // take effect.
        for (int i = 0; i < 2; ++i) drawn = ui.frame(draw, {c.mouse, c.down});
        EXPECT_TRUE(drawn_in(drawn, c.fill));
        EXPECT_TRUE(drawn_in(drawn, c.text));
        EXPECT_TRUE(drawn_in(drawn, c.border));
    }
}

TEST(Theme, AutoFollowsTheDesktopAndFixedModesStay) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());  // no GTK settings file there
    std::optional<razad_test::ScopedEnv> gtk_theme;
    struct Case {
        ThemeMode mode;
        const char* gtk_theme;  // nullptr: not set
        bool dark;
    } cases[] = {
        {ThemeMode::Auto, "Adwaita:dark", true}, {ThemeMode::Auto, "Adwaita", false}, {ThemeMode::Auto, nullptr, false},
        {ThemeMode::Dark, "Adwaita", true},      {ThemeMode::Light, "Adwaita:dark", false},
    };
    // Auto turns dark only for the ":dark" variant, and light when nothing is set; the last two
    // cases set the desktop against the fixed mode to show that it is ignored.
    for (const auto& c : cases) {
        gtk_theme.reset();
        // An empty optional leaves the variable unset, so a GTK_THEME from the developer's own
        // session cannot decide the result.
        gtk_theme.emplace("GTK_THEME", c.gtk_theme ? std::optional<std::string>(c.gtk_theme) : std::nullopt);
        Headless ui(c.mode);
        EXPECT_EQ(theme::visuals().dark_mode, c.dark) << (c.gtk_theme ? c.gtk_theme : "none");
    }
    gtk_theme.reset();
    gtk_theme.emplace("GTK_THEME", std::nullopt);
    // With the variable unset, Auto falls back to this settings file. It is written before the
    // interface starts, so that the preference is there to be found.
    razad_test::write_text(dir / "gtk-3.0" / "settings.ini", "[Settings]\ngtk-application-prefer-dark-theme = 1\n");
    Headless ui(ThemeMode::Auto);
    EXPECT_TRUE(theme::visuals().dark_mode);
    // The switch counts at once, without a frame in between.
    theme::set_mode(ThemeMode::Light);
    EXPECT_FALSE(theme::visuals().dark_mode);
}

TEST(Theme, FontsCarryGermanTextAndTheFallbackSymbols) {
    Headless ui;
    const char* text = "Grüezi – Messprotokoll … °C · 25 % − ● ✓ ⟳ → ≤ ⚠ ✔ ✖";
    for (auto style : {theme::TextStyle::Body, theme::TextStyle::Small, theme::TextStyle::Heading, theme::TextStyle::Monospace}) {
        ImFont* font = theme::font(style);
        for (const char* p = text; *p;) {
            unsigned int c = 0;
            // The decoder returns the number of bytes it used, so p moves on by whole characters
            // up to the closing zero.
            p += ImTextCharFromUtf8(&c, p, nullptr);
            // The usual lookup would return the fallback glyph for a missing character and hide
            // the gap; this one returns null.
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << "U+" << std::hex << c << " in style " << static_cast<int>(style);
        }
    }
    EXPECT_FLOAT_EQ(theme::font(theme::TextStyle::Body)->FontSize, 12.5f);
    EXPECT_FLOAT_EQ(theme::font(theme::Family::Monospace, 11.5f)->FontSize, 11.5f);
}

TEST(Theme, ZoomRebuildsFontsAndScalesTheStyle) {
    Headless ui;
    theme::set_zoom(1.5f);
    // The checks wait for a frame after the zoom change, since the fonts have to be rebuilt for
    // it. Drawing the logo and a button in that frame also exercises the new sizes.
    ui.frame([] {
        theme::logo(72);
        widgets::button("Zoom");
    });
    EXPECT_FLOAT_EQ(theme::font(theme::TextStyle::Body)->FontSize, 12.5f * 1.5f);
    // The unscaled padding is 12, so 12 × 1.5 = 18; in the same way 22 points become 33.
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 18.0f);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 18.0f);
    EXPECT_FLOAT_EQ(theme::pt(22), 33.0f);
    // Going back must give 12 again. If the zoom multiplied the style already scaled, a factor of
    // 1 would leave it at 18.
    theme::set_zoom(1.0f);
    ui.frame([] {});
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 12.0f);
}

TEST(Theme, SignalColoursAsTextOnEitherBackground) {
    struct Case {
        ThemeMode mode;
        float dbm;
        ImU32 scale, text;
    } cases[] = {
        {ThemeMode::Dark, -100, rgb(220, 38, 38), rgb(225, 71, 71)},
        {ThemeMode::Light, -100, rgb(220, 38, 38), rgb(158, 27, 27)},
        {ThemeMode::Light, -65, rgb(22, 163, 74), rgb(16, 117, 53)},
        {ThemeMode::Light, -91, rgb(249, 115, 22), rgb(179, 83, 16)},
    };
    // The scale colour depends on the level against the threshold of -85: -65 is green, -91
    // orange, -100 red. The text colour is adapted for contrast: on light it is darkened to about
    // 72 %, so 220 becomes 158, and on dark it is mixed about 15 % towards white, so 38 becomes
    // 71.
    for (const auto& c : cases) {
        Headless ui(c.mode);
        EXPECT_EQ(theme::rssi(c.dbm, -85), c.scale) << c.dbm;
        EXPECT_EQ(theme::rssi_text(c.dbm, -85), c.text) << c.dbm;
    }
}

TEST(Theme, LogoGeometryAndImage) {
    // The arc runs from the left end over the top to the right end. The top has a negative y
    // because screen coordinates grow downwards.
    auto a = theme::arc({0, 0}, 10);
    EXPECT_NEAR(a[0].x, -10, 1e-4);
    EXPECT_NEAR(a[0].y, 0, 1e-4);
    EXPECT_NEAR(a[20].x, 0, 1e-4);
    EXPECT_NEAR(a[20].y, -10, 1e-4);
    EXPECT_NEAR(a[40].x, 10, 1e-4);
    EXPECT_NEAR(a[40].y, 0, 1e-4);

    // The image on the 512 grid at 256 pixels: one pixel is two grid units.
    const auto image = theme::logo_rgba(256);
    struct Spot {
        const char* what;
        int x, y;  // grid units
        ImU32 colour;
    } spots[] = {
        {"outside the rounded corner", 4, 4, rgb(0, 0, 0, 0)},
        {"background", 256, 60, rgb(15, 23, 42)},
        {"frame", 256, 28, rgb(30, 41, 59)},
        {"upper line", 256, 134, rgb(51, 65, 85)},
        {"lower line", 200, 388, rgb(51, 65, 85)},
        {"top of the middle arc", 256, 238, rgb(56, 189, 248)},
        {"top of the inner arc", 256, 286, rgb(16, 185, 129)},
        {"between the arcs", 256, 256, rgb(15, 23, 42)},
        {"dot", 256, 340, rgb(16, 185, 129)},
        {"round end of the inner arc", 216, 332, rgb(16, 185, 129)},
    };
    // Halving turns grid units into pixels, so the grid spot (256, 60) is read at pixel (128, 30).
    for (const auto& s : spots) EXPECT_EQ(pixel(image, 256, s.x / 2, s.y / 2), s.colour) << s.what;
    // The outer arc: the blue at three quarters over the background.
    ImU32 outer = pixel(image, 256, 128, 93);
    EXPECT_EQ(outer >> IM_COL32_A_SHIFT & 0xFF, 255u);
    // Blue 248 at alpha 191 of 255 adds 185, and the background's 42 at the remaining 64 adds 10,
    // so about 195 is expected. The tolerance of 2 leaves room for rounding and edge smoothing.
    EXPECT_NEAR(static_cast<int>(outer >> IM_COL32_B_SHIFT & 0xFF), 185 + 42 * 64 / 255, 2);

    // Drawn as vectors into 512 × 512 and from the atlas at the sizes of the header and the card.
    Headless ui;
    ImDrawData* drawn = ui.frame([] {
        theme::paint_logo(ImGui::GetWindowDrawList(), {0, 0}, {512, 512});
        theme::logo(22);
        theme::logo(72);
        theme::logo(40);
    });
    EXPECT_TRUE(drawn_in(drawn, rgb(15, 23, 42)));
}

TEST(Theme, BackdropReadings) {
    Headless ui;
    const ImVec2 min(0, 0), max(1280, 820);
    std::set<int> values;
    for (float t : {0.0f, 1.7f, 33.3f, 600.0f}) {
        auto readings = theme::backdrop(min, max, t, std::nullopt);
        ASSERT_EQ(readings.size(), 120u);  // 12 columns by 10 rows
        for (const auto& r : readings) {
            // With no pointer each reading stays at its resting intensity, at any time.
            EXPECT_FLOAT_EQ(r.intensity, 0.15f);
            EXPECT_GE(r.dbm, -96);
            EXPECT_LE(r.dbm, -51);
            values.insert(r.dbm);
            for (float f : r.ripple) EXPECT_TRUE(f >= 0 && f < 1);
        }
    }
    // The range from -96 to -51 holds 46 whole values; more than 20 different ones show that the
    // readings are not stuck near a single level.
    EXPECT_GT(values.size(), 20u) << "readings spread over the range";
    // The pointer is put exactly on the centre of one cell, at distance zero, where the highlight
    // is strongest.
    const ImVec2 cell = theme::backdrop(min, max, 0, std::nullopt)[30].centre;
    auto lit = theme::backdrop(min, max, 0, cell);
    EXPECT_FLOAT_EQ(lit[30].intensity, 0.86f);
    auto outside = theme::backdrop(min, max, 0, ImVec2(2000, 100));
    EXPECT_FLOAT_EQ(outside[30].intensity, 0.15f) << "a pointer outside the rectangle does not count";

    ui.frame([] { theme::dbm_background(ImGui::GetWindowDrawList(), {0, 0}, {1280, 820}); }, {{300, 300}, false});
    // The backdrop is animated, so drawing it has to ask for a further frame; otherwise it would
    // stand still until the next input.
    EXPECT_TRUE(widgets::take_repaint_deadline().has_value());
}
