/*
 * Keeps the look of the program in one shared state: the palette in use, the zoom, the font atlas
 * and the logo images inside it. `install` comes first: it fills that state, builds the atlas and
 * writes the ImGui style. After that `set_mode` rewrites the style at once, while `set_zoom` only
 * notes the factor and `prepare_frame` rebuilds atlas, style and texture from it. `prepare_frame`
 * has to run between ImGui frames, because the atlas is locked inside one. Around this stand
 * colour helpers, a logo made either as shapes or as pixels, and an animated backdrop of dBm
 * readings.
 */
#include "basis/theme.h"

#include <GLFW/glfw3.h>
#include <imgui_freetype.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>

#include "basis/widgets.h"
#include "platform/appearance.h"
#include "platform/clock.h"
#include "razad_embed/font_dejavu.h"
#include "razad_embed/font_jakarta.h"
#include "razad_embed/font_plex_mono.h"
#include "shared/rssi.h"

namespace razad_basis::theme {

namespace {

constexpr ImU32 rgb(int r, int g, int b, int a = 255) {
    return IM_COL32(static_cast<ImU32>(r), static_cast<ImU32>(g), static_cast<ImU32>(b), static_cast<ImU32>(a));
}

int channel(ImU32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// The cast cuts off the fraction, so callers that want rounding do it first; 254.9 gives 254.
std::uint8_t clamp_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Each colour channel of `from` moved `factor` of the way towards that of `to` (rounded, clamped);
// the alpha of `from` kept.
ImU32 mix(ImU32 from, ImU32 to, float factor) {
    // Handles one channel and puts it back at its own shift, so the three results and the kept
    // alpha can be joined with a plain bitwise or.
    auto channel_mix = [&](int shift) {
        float a = static_cast<float>(channel(from, shift)), b = static_cast<float>(channel(to, shift));
        return static_cast<ImU32>(clamp_byte(std::round(a + (b - a) * factor))) << shift;
    };
    return channel_mix(IM_COL32_R_SHIFT) | channel_mix(IM_COL32_G_SHIFT) | channel_mix(IM_COL32_B_SHIFT) |
           (from & IM_COL32_A_MASK);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colours

ImU32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // A fully transparent pixel has no colour left to recover, and the division below needs a
    // nonzero alpha.
    if (a == 0) return 0;
    // Undoes the multiplication by alpha, since ImGui takes straight colours: 44 at alpha 191
    // becomes (44 * 255 + 95) / 191 = 59. Adding half of `a` rounds to the nearest value, and the
    // cap holds a channel greater than its alpha at 255.
    auto straight = [a](std::uint8_t c) { return std::min(255, (c * 255 + a / 2) / a); };
    return rgb(straight(r), straight(g), straight(b), a);
}

ImU32 fade(ImU32 colour, float f) {
    // Adding a half before the floor rounds to nearest: alpha 255 at 0.45 is 114.75 and becomes
    // 115. A factor above 1 stops at 255, a negative one at 0.
    std::uint8_t a = clamp_byte(std::floor(static_cast<float>(channel(colour, IM_COL32_A_SHIFT)) * f + 0.5f));
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT);
}

ImU32 mix_towards(ImU32 colour, std::uint8_t target, float factor) {
    return mix(colour, rgb(target, target, target), factor);
}

// Scales the alpha together with the colour, which fits premultiplied colours; a straight colour
// would get darker as well as fainter.
Rgba scaled(Rgba c, float f) {
    auto s = [f](std::uint8_t v) { return clamp_byte(std::floor(static_cast<float>(v) * f + 0.5f)); };
    return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

Rgba opacity(Rgba c, float percent) { return scaled(c, percent / 100.0f); }

Rgba from_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255) return {r, g, b, a};
    if (a == 0) return {0, 0, 0, 0};
    // The sRGB curve is undone before the multiplication and applied again after it, so the alpha
    // acts on linear light. White at alpha 128 thus becomes 188 in each colour channel, not 128,
    // and a channel may be greater than its alpha.
    auto linear = [](std::uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto gamma = [](double l) {
        const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        return static_cast<std::uint8_t>(std::clamp(std::floor(c * 255.0 + 0.5), 0.0, 255.0));
    };
    const double f = a / 255.0;
    return {gamma(linear(r) * f), gamma(linear(g) * f), gamma(linear(b) * f), a};
}

ImU32 Visuals::text_colour() const { return override_text_colour.value_or(noninteractive.fg_stroke.colour); }

// Halfway between the text and the weak background. Without an override the light palette mixes
// (51, 65, 85) and (241, 245, 249) into (146, 155, 167).
ImU32 Visuals::weak_text_colour() const { return mix(text_colour(), noninteractive.weak_bg_fill, 0.5f); }

// Active wins over hovered, because a widget being pressed is usually under the pointer too.
const WidgetVisuals& Visuals::state(bool is_hovered, bool is_active) const {
    return is_active ? active : is_hovered ? hovered : inactive;
}

namespace {

// Both palettes from one table: each value as (light, dark).
Visuals make_visuals(bool dark) {
    auto c = [dark](ImU32 light, ImU32 dark_value) { return dark ? dark_value : light; };
    // The colours come in light and dark pairs: fill, weak fill, border, and after the stroke
    // width the foreground. Border width 1 and rounding 8 are the same for all states.
    auto widget = [&](ImU32 bg_l, ImU32 bg_d, ImU32 weak_l, ImU32 weak_d, ImU32 border_l, ImU32 border_d, float fg_width,
                      ImU32 fg_l, ImU32 fg_d) {
        return WidgetVisuals{c(bg_l, bg_d), c(weak_l, weak_d), {1, c(border_l, border_d)}, {fg_width, c(fg_l, fg_d)}, 8};
    };
    Visuals v;
    v.dark_mode = dark;
    v.noninteractive = widget(rgb(255, 255, 255), rgb(15, 23, 42), rgb(241, 245, 249), rgb(30, 41, 59),
                              rgb(226, 232, 240), rgb(30, 41, 59), 1, rgb(51, 65, 85), rgb(203, 213, 225));
    v.inactive = widget(rgb(241, 245, 249), rgb(30, 41, 59), rgb(241, 245, 249), rgb(30, 41, 59), rgb(226, 232, 240),
                        rgb(51, 65, 85), 1, rgb(15, 23, 42), rgb(241, 245, 249));
    v.hovered = widget(rgb(226, 232, 240), rgb(51, 65, 85), rgb(226, 232, 240), rgb(51, 65, 85), rgb(203, 213, 225),
                       rgb(71, 85, 105), 1.5f, rgb(15, 23, 42), rgb(248, 250, 252));
    v.active = widget(rgb(203, 213, 225), rgb(71, 85, 105), rgb(203, 213, 225), rgb(71, 85, 105), rgb(37, 99, 235),
                      rgb(59, 130, 246), 2, rgb(15, 23, 42), rgb(255, 255, 255));
    v.open = widget(rgb(241, 245, 249), rgb(30, 41, 59), rgb(241, 245, 249), rgb(30, 41, 59), rgb(203, 213, 225),
                    rgb(71, 85, 105), 1, rgb(15, 23, 42), rgb(241, 245, 249));
    v.selection_fill = c(rgb(219, 234, 254), rgb(37, 99, 235));
    v.selection_stroke = {1, c(rgb(29, 78, 216), rgb(239, 246, 255))};
    v.hyperlink = c(rgb(37, 99, 235), rgb(96, 165, 250));
    v.faint_bg = c(rgb(241, 245, 249), rgb(30, 41, 59));
    v.extreme_bg = c(rgb(255, 255, 255), rgb(2, 6, 23));
    v.code_bg = c(rgb(241, 245, 249), rgb(30, 41, 59));
    v.warn = c(rgb(180, 83, 9), rgb(251, 191, 36));
    v.error = c(rgb(190, 18, 60), rgb(251, 113, 133));
    v.window_fill = c(rgb(255, 255, 255), rgb(15, 23, 42));
    v.window_stroke = {1, c(rgb(226, 232, 240), rgb(51, 65, 85))};
    v.window_rounding = 12;
    v.window_shadow = {{0, 6}, 18, 0, c(rgb(0, 0, 0, 28), rgb(0, 0, 0, 110))};
    v.menu_rounding = 8;
    v.panel_fill = c(rgb(248, 250, 252), rgb(15, 23, 42));
    v.popup_shadow = {{0, 6}, 18, 0, c(rgb(0, 0, 0, 22), rgb(0, 0, 0, 90))};
    return v;
}

}  // namespace

// Built at the first call and kept until the program ends, so references handed out stay valid.
const Visuals& light_visuals() {
    static const Visuals v = make_visuals(false);
    return v;
}

const Visuals& dark_visuals() {
    static const Visuals v = make_visuals(true);
    return v;
}

// ---------------------------------------------------------------------------------------------
// State of the installation

namespace {

// One font of the atlas. `size` is in points before zoom: `build_fonts` multiplies it, while
// `font` compares requests with the unmultiplied value.
struct FontSlot {
    Family family;
    float size;
    // DejaVu Sans merged for the symbols the text fonts lack (the fonts of the text styles).
    bool fallback;
};

// The text styles first, then the sizes painters use.
constexpr FontSlot kSlots[] = {
    {Family::Proportional, 12.5f, true},  // body and button (the default font)
    {Family::Proportional, 9.0f, true},   // small
    {Family::Proportional, 18.0f, true},  // heading
    {Family::Monospace, 12.0f, true},     // monospace
    {Family::Proportional, 10.0f, false}, {Family::Proportional, 11.0f, false}, {Family::Proportional, 12.0f, false},
    {Family::Proportional, 16.0f, false}, {Family::Monospace, 11.5f, false},    {Family::Monospace, 15.0f, false},
    {Family::Proportional, 30.0f, false},  // the title of the login screen
};
// `State::fonts` runs parallel to `kSlots`, so one index names the same font in both. Slot 0
// becomes ImGui's default font, which is why the body size has to stay first.
constexpr std::size_t kSlotCount = std::size(kSlots);

// Latin letters, punctuation, and the symbol blocks the texts use.
const ImWchar kTextRanges[] = {
    0x0020, 0x024F,  // Latin-1, Latin Extended-A and -B
    0x0370, 0x03FF,  // Greek
    0x2000, 0x20CF,  // general punctuation, super- and subscripts, currency
    0x2100, 0x214F,  // letterlike symbols
    0x2190, 0x23FF,  // arrows, mathematical operators, technical symbols
    0x25A0, 0x27BF,  // geometric shapes, symbols, dingbats
    0x27F0, 0x27FF,  // supplemental arrows (⟳)
    0xFFFD, 0xFFFD,  //
    0,
};
// What painters draw at their own sizes: numbers, units, names.
const ImWchar kPainterRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x20AC, 0x20AC, 0x2212, 0x2212, 0};

// U+FF0B "＋", which the upload check shows and none of the fonts has: a glyph of each text font,
// painted into the atlas.
constexpr ImWchar kFullwidthPlus = 0xFF0B;

// A logo image in the font atlas.
struct LogoImage {
    // `px` is the side in atlas pixels with the zoom included, and `rect` the index of the
    // reserved rectangle. The texture coordinates below are known only once the atlas is packed.
    int px = 0;
    int rect = -1;
    ImVec2 uv0, uv1;
};

// What the theme remembers between calls. `zoom` is the wanted factor and `built_zoom` the one the
// atlas has; a difference between them makes `prepare_frame` rebuild. The font pointers and
// rectangle indexes hold only until the next `build_fonts`.
struct State {
    ThemeMode mode = ThemeMode::Auto;
    bool dark = false;
    float zoom = 1.0f;
    float built_zoom = 0.0f;  // the zoom the atlas was built for; 0: not built by us
    std::array<ImFont*, kSlotCount> fonts{};
    std::vector<LogoImage> logos;
    std::vector<int> plus_glyphs;  // atlas rectangles of the painted "＋"
    ImFontAtlas* atlas = nullptr;
    razad_platform::Clock::time_point next_system_check{};
};

// Created at first use and shared without a lock, so the functions that use it have to stay on one
// thread.
State& state() {
    static State s;
    return s;
}

// Works in a fixed order: first the fonts and empty rectangles are registered, then `Build` packs
// them and settles their positions, and only then are the logos and plus signs painted. Clearing
// the atlas destroys its fonts, so an `ImFont` pointer taken before this call must not be used
// after it.
void build_fonts(State& st) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    atlas->Clear();
    atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    // Unhinted: hinting rounds the narrow word space of these fonts down to a pixel or two.
    atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_NoHinting;
    auto add = [&](std::string_view data, float size, const ImWchar* ranges, bool merge) {
        ImFontConfig cfg;
        // The font data is embedded in the program. By default the atlas would take ownership and
        // try to free it.
        cfg.FontDataOwnedByAtlas = false;
        cfg.MergeMode = merge;
        return atlas->AddFontFromMemoryTTF(const_cast<char*>(data.data()), static_cast<int>(data.size()),
                                           size * st.zoom, &cfg, ranges);
    };
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const FontSlot& slot = kSlots[i];
        std::string_view data = slot.family == Family::Proportional ? razad_embed::font_jakarta() : razad_embed::font_plex_mono();
        st.fonts[i] = add(data, slot.size, slot.fallback ? kTextRanges : kPainterRanges, false);
        // Merge mode adds glyphs to the font added just before, so this call has to follow its
        // text font directly. Characters the text font already has keep their own shape.
        if (slot.fallback) add(razad_embed::font_dejavu(), slot.size, kTextRanges, true);
    }
    io.FontDefault = st.fonts[0];
    st.plus_glyphs.clear();
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (!kSlots[i].fallback) continue;
        const float px = kSlots[i].size * st.zoom;
        const int side = std::max(3, static_cast<int>(std::lround(px * 0.6f)));
        // Reserves a square and states the sign's advance and offset. For the 12.5 point font at
        // zoom 1 the side is 8, the advance 11 and the offset 2 in both directions.
        st.plus_glyphs.push_back(atlas->AddCustomRectFontGlyph(
            st.fonts[i], kFullwidthPlus, side, side, std::round(px * 0.9f),
            {std::round((px * 0.9f - static_cast<float>(side)) / 2), std::round((px - static_cast<float>(side)) / 2)}));
    }

    // The logo at the pixel sizes of the header bar and the login card.
    st.logos.clear();
    for (float size : {22.0f, 72.0f}) {
        // Rounded up so the image is not smaller than the wanted size: 22 at zoom 1.25 is 27.5 and
        // takes 28 pixels.
        int px = std::max(1, static_cast<int>(std::ceil(size * st.zoom)));
        st.logos.push_back({px, atlas->AddCustomRectRegular(px, px), {}, {}});
    }
    atlas->Build();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // `pixels` is the atlas's own buffer, so what is painted into it reaches the GPU along with
    // the glyphs, provided the texture is created afterwards.
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (LogoImage& logo : st.logos) {
        const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(logo.rect);
        std::vector<std::uint8_t> image = logo_rgba(logo.px);
        // Copied row by row, because a row of the atlas is longer than a row of the logo.
        for (int y = 0; y < logo.px; ++y)
            std::memcpy(pixels + (static_cast<std::size_t>(rect->Y + y) * width + rect->X) * 4,
                        image.data() + static_cast<std::size_t>(y) * logo.px * 4, static_cast<std::size_t>(logo.px) * 4);
        atlas->CalcCustomRectUV(rect, &logo.uv0, &logo.uv1);
    }
    for (int index : st.plus_glyphs) {  // a white cross of two bars, its stroke about a tenth of its side
        const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(index);
        const int side = rect->Width;
        int stroke = std::max(1, static_cast<int>(std::lround(side / 7.0)));
        // A side of 8 gives a stroke of 1, and the remaining 7 pixels cannot be split evenly. The
        // stroke therefore grows to 2 and starts at 3, which leaves three pixels on either side.
        if ((side - stroke) % 2) ++stroke;  // centred to the pixel
        const int from = (side - stroke) / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                unsigned char* p = pixels + (static_cast<std::size_t>(rect->Y + y) * width + rect->X + x) * 4;
                // White all over with the shape in the alpha alone, so the text colour tints the
                // sign like a normal glyph.
                p[0] = p[1] = p[2] = 255;
                p[3] = (x >= from && x < from + stroke) || (y >= from && y < from + stroke) ? 255 : 0;
            }
    }
    // `logo` compares these two values with the current atlas and zoom before it uses a rectangle.
    st.atlas = atlas;
    st.built_zoom = st.zoom;
}

ImVec4 colour(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

void fill_colours(ImGuiStyle& s, const Visuals& v);

// Starts from a fresh style each time instead of changing the current one, because `ScaleAllSizes`
// multiplies what it finds: scaling the same style twice at zoom 2 would make its sizes four times
// as large.
void apply_style(const State& st) {
    const Visuals& v = st.dark ? dark_visuals() : light_visuals();
    ImGuiStyle s;
    // The stock colours go in first, so that entries `fill_colours` does not list, such as the
    // hovered plot lines, still suit the palette.
    if (v.dark_mode)
        ImGui::StyleColorsDark(&s);
    else
        ImGui::StyleColorsLight(&s);
    s.ItemSpacing = {10, 8};
    s.FramePadding = {12, 6};  // with the body font: 24.5 points, the least height of a widget
    s.WindowRounding = v.window_rounding;
    s.ChildRounding = v.noninteractive.rounding;
    s.FrameRounding = v.inactive.rounding;
    s.PopupRounding = v.menu_rounding;
    s.ScrollbarRounding = v.inactive.rounding;
    s.GrabRounding = 4;
    s.TabRounding = v.inactive.rounding;
    s.WindowBorderSize = v.window_stroke.width;
    s.ChildBorderSize = v.noninteractive.bg_stroke.width;
    s.PopupBorderSize = v.window_stroke.width;
    s.FrameBorderSize = v.inactive.bg_stroke.width;
    fill_colours(s, v);
    // Has to follow the assignments above, which are all in points before zoom.
    s.ScaleAllSizes(st.zoom);
    ImGui::GetStyle() = s;
}

void fill_colours(ImGuiStyle& s, const Visuals& v) {
    const std::pair<ImGuiCol, ImU32> colours[] = {
        {ImGuiCol_Text, v.text_colour()},
        {ImGuiCol_TextDisabled, v.weak_text_colour()},
        {ImGuiCol_WindowBg, v.window_fill},
        {ImGuiCol_ChildBg, 0},
        {ImGuiCol_PopupBg, v.window_fill},
        {ImGuiCol_Border, v.window_stroke.colour},
        {ImGuiCol_BorderShadow, 0},
        {ImGuiCol_FrameBg, v.inactive.bg_fill},
        {ImGuiCol_FrameBgHovered, v.hovered.bg_fill},
        {ImGuiCol_FrameBgActive, v.active.bg_fill},
        {ImGuiCol_TitleBg, v.panel_fill},
        {ImGuiCol_TitleBgActive, v.noninteractive.weak_bg_fill},
        {ImGuiCol_TitleBgCollapsed, v.panel_fill},
        {ImGuiCol_MenuBarBg, v.panel_fill},
        {ImGuiCol_ScrollbarBg, v.extreme_bg},
        {ImGuiCol_ScrollbarGrab, v.hovered.bg_fill},
        {ImGuiCol_ScrollbarGrabHovered, v.active.bg_fill},
        {ImGuiCol_ScrollbarGrabActive, v.hovered.bg_stroke.colour},
        {ImGuiCol_CheckMark, v.inactive.fg_stroke.colour},
        {ImGuiCol_SliderGrab, v.hyperlink},
        {ImGuiCol_SliderGrabActive, v.active.bg_stroke.colour},
        {ImGuiCol_Button, v.inactive.weak_bg_fill},
        {ImGuiCol_ButtonHovered, v.hovered.weak_bg_fill},
        {ImGuiCol_ButtonActive, v.active.weak_bg_fill},
        {ImGuiCol_Header, v.selection_fill},
        {ImGuiCol_HeaderHovered, v.hovered.weak_bg_fill},
        {ImGuiCol_HeaderActive, v.active.weak_bg_fill},
        {ImGuiCol_Separator, v.noninteractive.bg_stroke.colour},
        {ImGuiCol_SeparatorHovered, v.hovered.bg_stroke.colour},
        {ImGuiCol_SeparatorActive, v.active.bg_stroke.colour},
        {ImGuiCol_ResizeGrip, 0},
        {ImGuiCol_ResizeGripHovered, v.hovered.bg_stroke.colour},
        {ImGuiCol_ResizeGripActive, v.active.bg_stroke.colour},
        {ImGuiCol_Tab, v.inactive.weak_bg_fill},
        {ImGuiCol_TabHovered, v.hovered.weak_bg_fill},
        {ImGuiCol_TabActive, v.selection_fill},
        {ImGuiCol_TabUnfocused, v.inactive.weak_bg_fill},
        {ImGuiCol_TabUnfocusedActive, v.selection_fill},
        {ImGuiCol_PlotLines, v.hyperlink},
        {ImGuiCol_PlotHistogram, v.hyperlink},
        {ImGuiCol_TableHeaderBg, v.faint_bg},
        {ImGuiCol_TableBorderStrong, v.noninteractive.bg_stroke.colour},
        {ImGuiCol_TableBorderLight, v.noninteractive.bg_stroke.colour},
        {ImGuiCol_TableRowBg, 0},
        {ImGuiCol_TableRowBgAlt, v.faint_bg},
        {ImGuiCol_TextSelectedBg, v.selection_fill},
        {ImGuiCol_DragDropTarget, v.selection_stroke.colour},
        {ImGuiCol_NavHighlight, v.active.bg_stroke.colour},
        {ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, v.dark_mode ? 115 : 64)},
    };
    // Each pair names its slot, so the order of the table does not matter. Slots not listed keep
    // the colour they had.
    for (auto [slot, c] : colours) s.Colors[slot] = colour(c);
}

bool resolve_dark(ThemeMode mode) {
    // Without an answer from the system, automatic mode is light.
    if (mode == ThemeMode::Auto) return razad_platform::system_prefers_dark().value_or(false);
    return mode == ThemeMode::Dark;
}

// Replaces the font texture by one made from the rebuilt atlas. The name check limits this to the
// OpenGL 3 backend, so a run with another renderer or none makes no OpenGL calls here.
void upload_font_texture() {
    const char* renderer = ImGui::GetIO().BackendRendererName;
    if (renderer && std::strcmp(renderer, "imgui_impl_opengl3") == 0) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
}

}  // namespace

// Chosen anew at each call: a reference kept across a mode change still shows the old palette.
const Visuals& visuals() { return state().dark ? dark_visuals() : light_visuals(); }

// ---------------------------------------------------------------------------------------------
// Fonts and zoom

float style_size(TextStyle style) {
    // These sizes repeat the first entries of `kSlots`. If only one place is changed, `font`
    // settles for the nearest slot instead of an exact one. Body and Button leave the switch for
    // the common 12.5.
    switch (style) {
        case TextStyle::Small: return 9.0f;
        case TextStyle::Heading: return 18.0f;
        case TextStyle::Monospace: return 12.0f;
        case TextStyle::Body:
        case TextStyle::Button: break;
    }
    return 12.5f;
}

// Searches the family for the nearest size: a proportional 14 gets 12.5, which is 1.5 away, rather
// than 16, which is 2 away. On a tie the earlier slot wins, so 17 gets 18 and not 16. Before
// `install` the slots are null and ImGui's current font is returned.
ImFont* font(Family family, float size) {
    const State& st = state();
    ImFont* best = nullptr;
    float best_distance = 0;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        float d = std::fabs(kSlots[i].size - size);
        if (kSlots[i].family == family && st.fonts[i] && (!best || d < best_distance)) {
            best = st.fonts[i];
            best_distance = d;
        }
    }
    return best ? best : ImGui::GetFont();
}

ImFont* font(TextStyle style) {
    return font(style == TextStyle::Monospace ? Family::Monospace : Family::Proportional, style_size(style));
}

float zoom() { return state().zoom; }

// Saves the whole colour table and lays the dark palette over the live style until the object is
// destroyed. Nested objects have to end in reverse order, and a mode change in between would have
// its colours overwritten when the saved ones return.
DarkPalette::DarkPalette(std::optional<ImU32> selection) {
    ImGuiStyle& s = ImGui::GetStyle();
    std::copy(std::begin(s.Colors), std::end(s.Colors), saved_.begin());
    fill_colours(s, dark_visuals());
    // Has to come after `fill_colours`, which would otherwise overwrite both entries.
    if (selection) s.Colors[ImGuiCol_Header] = s.Colors[ImGuiCol_CheckMark] = colour(*selection);
}

DarkPalette::~DarkPalette() {
    ImGuiStyle& s = ImGui::GetStyle();
    std::copy(saved_.begin(), saved_.end(), std::begin(s.Colors));
}

// Only notes the factor, so it may be called in the middle of a frame; the fonts follow at the
// next `prepare_frame`. A factor of 5 becomes 3. The finite check is needed because `std::clamp`
// lets NaN through.
void set_zoom(float factor) {
    if (std::isfinite(factor)) state().zoom = std::clamp(factor, 0.5f, 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Installation

void install(ThemeMode m, float zoom_factor) {
    State& st = state();
    st.mode = m;
    st.dark = resolve_dark(m);
    // Reset first, because `set_zoom` ignores a factor that is not finite, and the zoom of an
    // earlier installation would then remain.
    st.zoom = 1.0f;
    set_zoom(zoom_factor);
    st.next_system_check = razad_platform::steady_clock().now() + std::chrono::seconds(2);
    build_fonts(st);
    apply_style(st);
}

// The modes differ only in style values, so the atlas and its texture stay as they are.
void set_mode(ThemeMode m) {
    State& st = state();
    st.mode = m;
    st.dark = resolve_dark(m);
    apply_style(st);
}

ThemeMode mode() { return state().mode; }

void prepare_frame() {
    State& st = state();
    // The texture has to come last, since it copies the pixels `build_fonts` has just made. The
    // style is written again because its sizes contain the zoom.
    if (st.built_zoom != 0 && st.zoom != st.built_zoom) {
        build_fonts(st);
        apply_style(st);
        upload_font_texture();
    }
    auto now = razad_platform::steady_clock().now();
    // In automatic mode the system is asked here at most once every two seconds, and the style is
    // rewritten only when the answer differs from the palette in use.
    if (st.mode == ThemeMode::Auto && now >= st.next_system_check) {
        st.next_system_check = now + std::chrono::seconds(2);
        bool dark = resolve_dark(ThemeMode::Auto);
        if (dark != st.dark) {
            st.dark = dark;
            apply_style(st);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Logo

namespace {

// The colours of the mark.
constexpr ImU32 kLogoBackground = rgb(15, 23, 42);
constexpr ImU32 kLogoFrame = rgb(30, 41, 59);
constexpr ImU32 kLogoLines = rgb(51, 65, 85);
constexpr ImU32 kSky = rgb(56, 189, 248);
constexpr ImU32 kEmerald = rgb(16, 185, 129);
// Works out to (59, 131, 247) at alpha 191, so the layers beneath this arc show through a little.
ImU32 logo_blue() { return premultiplied(44, 98, 185, 191); }

struct LogoArc {
    float radius;
    ImU32 colour;
};
// Goes from the outermost arc to the innermost, with radii on the 512 unit grid. `i` has to be 0,
// 1 or 2, as it indexes the array unchecked.
LogoArc logo_arcs(int i) {
    const LogoArc arcs[] = {{140, logo_blue()}, {88, kSky}, {40, kEmerald}};
    return arcs[i];
}

// Signed distance from p to a rounded box with centre c, half size b and corner radius r.
float rounded_box(ImVec2 p, ImVec2 c, ImVec2 b, float r) {
    // Negative inside, zero on the edge, positive outside. For the logo's background, with half
    // size 256 and radius 112, the centre gives -256. The corner (0, 0) gives hypot(112, 112) -
    // 112, about 46, so it falls outside the rounding.
    float qx = std::fabs(p.x - c.x) - b.x + r, qy = std::fabs(p.y - c.y) - b.y + r;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float circle(ImVec2 p, ImVec2 c, float r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

}  // namespace

std::array<ImVec2, 41> arc(ImVec2 centre, float radius) {
    std::array<ImVec2, 41> points;
    for (int i = 0; i < 41; ++i) {
        // The angle runs from pi to 2 pi, and as y grows downwards that is the upper half, drawn
        // from left to right: point 0 is the left end, 20 the top and 40 the right end.
        double a = (i / 40.0 + 1.0) * std::numbers::pi;
        points[static_cast<std::size_t>(i)] = {centre.x + radius * static_cast<float>(std::cos(a)),
                                               centre.y + radius * static_cast<float>(std::sin(a))};
    }
    return points;
}

// Draws on a grid of 512 units scaled by the width alone, so the area has to be square.
// `logo_rgba` repeats the same shapes, partly as half sizes: the stroke 24 here is a distance of
// 12 there. A change to the mark has to be made in both.
void paint_logo(ImDrawList* painter, ImVec2 min, ImVec2 max) {
    const float s = (max.x - min.x) / 512.0f;
    auto at = [&](float x, float y) { return ImVec2(min.x + x * s, min.y + y * s); };
    painter->AddRectFilled(at(0, 0), at(512, 512), kLogoBackground, 112 * s);
    painter->AddRect(at(28, 28), at(484, 484), kLogoFrame, 92 * s, 0, 6 * s);
    for (float y : {134.0f, 388.0f}) painter->AddLine(at(164, y), at(348, y), kLogoLines, 10 * s);
    for (int i = 0; i < 3; ++i) {
        LogoArc a = logo_arcs(i);
        auto points = arc(at(256, 326), a.radius * s);
        painter->AddPolyline(points.data(), static_cast<int>(points.size()), a.colour, 0, 24 * s);
        // Circles with half the stroke width as radius round off the ends of the open line.
        painter->AddCircleFilled(points.front(), 12 * s, a.colour);
        painter->AddCircleFilled(points.back(), 12 * s, a.colour);
    }
    painter->AddCircleFilled(at(256, 340), 22 * s, kEmerald);
}

// Computes each pixel from the distances to the shapes, without ImGui's drawing or a GPU, so it
// serves both the atlas and the window icon. The result is straight RGBA, top row first; a `px` of
// 0 gives an empty buffer.
std::vector<std::uint8_t> logo_rgba(int px) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(px) * px * 4);
    const float unit = 512.0f / static_cast<float>(px);  // grid units per pixel
    const ImVec2 centre(256, 326);
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            // The half moves the sample to the middle of the pixel: at 16 pixels one pixel is 32
            // units wide, and the first sample lies at (16, 16).
            const ImVec2 p((static_cast<float>(x) + 0.5f) * unit, (static_cast<float>(y) + 0.5f) * unit);
            // Premultiplied colour of the pixel, painted layer over layer.
            float r = 0, g = 0, b = 0, a = 0;
            auto paint = [&](float distance, ImU32 c) {
                // Smooths the edge over one pixel: coverage is 0.5 on the edge itself, 1 from half
                // a pixel inside and 0 from half a pixel outside. Multiplied by the colour's alpha
                // it becomes the weight of the new layer over the older ones.
                float cover = std::clamp(0.5f - distance / unit, 0.0f, 1.0f) * static_cast<float>(channel(c, IM_COL32_A_SHIFT)) / 255.0f;
                r = static_cast<float>(channel(c, IM_COL32_R_SHIFT)) * cover + r * (1 - cover);
                g = static_cast<float>(channel(c, IM_COL32_G_SHIFT)) * cover + g * (1 - cover);
                b = static_cast<float>(channel(c, IM_COL32_B_SHIFT)) * cover + b * (1 - cover);
                a = cover + a * (1 - cover);
            };
            paint(rounded_box(p, {256, 256}, {256, 256}, 112), kLogoBackground);
            // `fabs` turns the filled box into its outline, and taking off 3 makes that outline 6
            // units wide.
            paint(std::fabs(rounded_box(p, {256, 256}, {228, 228}, 92)) - 3, kLogoFrame);
            for (float ly : {134.0f, 388.0f}) paint(rounded_box(p, {256, ly}, {92, 5}, 0), kLogoLines);
            for (int i = 0; i < 3; ++i) {
                LogoArc arc_i = logo_arcs(i);
                // The upper half of a ring 24 wide, with round ends.
                float ring = std::max(std::fabs(circle(p, centre, arc_i.radius)) - 12, p.y - centre.y);
                // The `max` above keeps only the part of the ring over the centre line, and the
                // `min` below joins the round ends to it. Painting all of it in one call keeps the
                // translucent blue from being laid over itself at the joints.
                float ends = std::min(circle(p, {centre.x - arc_i.radius, centre.y}, 12),
                                      circle(p, {centre.x + arc_i.radius, centre.y}, 12));
                paint(std::min(ring, ends), arc_i.colour);
            }
            paint(circle(p, {256, 340}, 22), kEmerald);
            std::uint8_t* o = out.data() + (static_cast<std::size_t>(y) * px + x) * 4;
            // Goes back from premultiplied to straight colour. A pixel no layer touched keeps its
            // zeros, which also avoids a division by zero.
            if (a > 0) {
                o[0] = clamp_byte(std::round(r / a));
                o[1] = clamp_byte(std::round(g / a));
                o[2] = clamp_byte(std::round(b / a));
            }
            o[3] = clamp_byte(std::round(a * 255));
        }
    }
    return out;
}

// Reserves the space with an empty item first, so the hover answer belongs to the logo and the
// layout moves on whichever way it is drawn.
bool logo(float size) {
    const float side = pt(size);
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy({side, side});
    bool hovered = ImGui::IsItemHovered();
    ImVec2 max(min.x + side, min.y + side);
    const State& st = state();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // The image drawn 1:1 when there is one of this size, else the nearest larger (or largest).
    const LogoImage* image = nullptr;
    for (const LogoImage& l : st.logos) {
        // An image counts only while the atlas and zoom it was made for are still in use and its
        // rectangle has the expected width. Otherwise, as between `set_zoom` and the next rebuild,
        // `paint_logo` draws the shapes instead.
        bool present = st.atlas == atlas && st.built_zoom == st.zoom && l.rect < atlas->CustomRects.Size &&
                       atlas->CustomRects[l.rect].Width == l.px;
        if (!present) continue;
        bool fits = static_cast<float>(l.px) >= side, best_fits = image && static_cast<float>(image->px) >= side;
        // An image that is large enough beats one that is too small; among the large ones the
        // smallest wins, among the small ones the largest. With images of 22 and 72 pixels, a side
        // of 22 takes the first, while 40 and 100 both take the second.
        if (!image || (fits && (!best_fits || l.px < image->px)) || (!fits && !best_fits && l.px > image->px)) image = &l;
    }
    if (image)
        ImGui::GetWindowDrawList()->AddImage(atlas->TexID, min, max, image->uv0, image->uv1);
    else
        paint_logo(ImGui::GetWindowDrawList(), min, max);
    return hovered;
}

void install_window_icon(GLFWwindow* window) {
    const int sizes[] = {16, 32, 48, 128};
    // `images` holds bare pointers into these buffers, so they have to live until
    // `glfwSetWindowIcon` returns; GLFW makes its own copy.
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<GLFWimage> images;
    pixels.reserve(std::size(sizes));
    for (int px : sizes) {
        pixels.push_back(logo_rgba(px));
        images.push_back({px, px, pixels.back().data()});
    }
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

// ---------------------------------------------------------------------------------------------
// dBm colours and the login backdrop

namespace {
// Takes the dark value first, the reverse of the light and dark pairs in `make_visuals`.
ImU32 by_palette(ImU32 dark, ImU32 light) { return visuals().dark_mode ? dark : light; }
}  // namespace

// The same two colours as `warn` in `make_visuals`, just as `alarm_colour` repeats `error`; they
// stay equal only if both places are changed together.
ImU32 notice_colour() { return by_palette(IM_COL32(251, 191, 36, 255), IM_COL32(180, 83, 9, 255)); }
ImU32 done_colour() { return by_palette(IM_COL32(52, 211, 153, 255), IM_COL32(4, 120, 87, 255)); }
ImU32 alarm_colour() { return by_palette(IM_COL32(251, 113, 133, 255), IM_COL32(190, 18, 60, 255)); }

ImU32 rssi(float dbm, std::int32_t threshold) {
    razad_shared::rssi::Rgb c = razad_shared::rssi::rssi_rgb(dbm, threshold);
    return rgb(c.r, c.g, c.b);
}

// Moves the colour away from the background so that text stays readable: a channel of 100 becomes
// 123 on the dark palette and 72 on the light one.
ImU32 rssi_text(float dbm, std::int32_t threshold) {
    return visuals().dark_mode ? mix_towards(rssi(dbm, threshold), 255, 0.15f) : mix_towards(rssi(dbm, threshold), 0, 0.28f);
}

namespace {

// Gives the same bits for the same seed, so a cell keeps its reading, phase and speed from frame
// to frame without being stored. The multiplication may overflow, as unsigned arithmetic wraps.
std::uint32_t cell_hash(std::uint32_t seed) {
    std::uint32_t h = seed ^ 0x5BD1E995u;
    h ^= h >> 13;
    h *= 0x4BF19F61u;
    h ^= h >> 16;
    return h;
}

float fract(float v) { return v - std::floor(v); }

}  // namespace

// Computes the readings from the area, time and pointer alone and draws nothing. A pointer outside
// the area counts as none, so it brightens no cell near the border.
std::vector<Reading> backdrop(ImVec2 min, ImVec2 max, float t, std::optional<ImVec2> pointer) {
    if (pointer && (pointer->x < min.x || pointer->x > max.x || pointer->y < min.y || pointer->y > max.y))
        pointer.reset();
    const float cell_w = pt(156), cell_h = pt(118);
    // Together with the loops, which start at -1 and include the last index, this leaves a margin
    // around the area: a width of 10 cells gives `cols` 11 and 13 columns, from -1 to 11. Shifted
    // rows and circles reaching in from outside thus leave no gaps.
    const int cols = static_cast<int>(std::ceil((max.x - min.x) / cell_w)) + 1;
    const int rows = static_cast<int>(std::ceil((max.y - min.y) / cell_h)) + 1;
    std::vector<Reading> readings;
    readings.reserve(static_cast<std::size_t>(std::max(0, (cols + 2) * (rows + 2))));
    std::uint32_t row_seed = 0xC1D4AD20u;
    // The seeds grow by fixed steps per row and column, so they depend only on a cell's position
    // and not on the size of the area.
    for (int row = -1; row <= rows; ++row, row_seed += 0x27D4EB2Fu) {
        std::uint32_t seed = row_seed;
        for (int col = -1; col <= cols; ++col, seed += 0x165667B1u) {
            Reading r;
            // Odd rows are shifted right by 28 percent of a cell. The test is against 0 and not 1,
            // because -1 % 2 is -1 in C++ and the first row is -1.
            r.centre = {min.x + static_cast<float>(col) * cell_w + pt(78) + (row % 2 != 0 ? pt(43.68f) : 0.0f),
                        min.y + static_cast<float>(row) * cell_h + pt(59)};
            const std::uint32_t h = cell_hash(seed);
            const int n = static_cast<int>(std::lround(static_cast<float>(h % 10000) / 10000.0f * 42.0f));
            // Between 0 and 6.27 radians, almost a full turn, so neighbouring cells do not swing
            // in step.
            const float phase = static_cast<float>((h >> 4) % 628) / 100.0f;
            const float speed = static_cast<float>((h >> 8) % 100) / 100.0f * 0.45f + 0.35f;
            // With `n` at 20 the reading swings around -74 by up to 3. `n` goes up to 42, which
            // would reach -99, so the lower limit holds the weakest cells at -96.
            r.dbm = std::clamp(static_cast<int>(std::lround(2.5f * std::sin(phase + speed * t))) - n - 54, -96, -42);
            float near = 0;
            if (pointer)
                near = std::clamp(1.0f - std::hypot(pointer->x - r.centre.x, pointer->y - r.centre.y) / pt(280), 0.0f, 1.0f);
            // Squaring gathers the glow close to the pointer: 0.86 right under it, about 0.33 at
            // half the reach, and 0.15 from the full reach outwards or without a pointer.
            r.intensity = 0.15f + 0.71f * near * near;
            r.ripple[0] = fract(phase / (2 * std::numbers::pi_v<float>) + 0.38f * speed * t);
            // Half a cycle apart from the first, so the two rings alternate: when one is at 0.7
            // the other is at 0.2.
            r.ripple[1] = fract(r.ripple[0] + 0.5f);
            readings.push_back(r);
        }
    }
    return readings;
}

void dbm_background(ImDrawList* painter, ImVec2 min, ImVec2 max, bool drifting) {
    // Cells of the margin reach beyond the area and are cut off here. The clip has to be popped
    // again at the end, or later drawing in this list would be cut too.
    painter->PushClipRect(min, max, true);
    const bool dark = visuals().dark_mode;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    ImFont* mono = font(Family::Monospace, 11.5f);
    const float text_px = pt(11.5f);
    // Without drifting the time stays 0 and the rings stand still, yet the pointer still brightens
    // the cells around it.
    const auto readings = backdrop(min, max, drifting ? static_cast<float>(ImGui::GetTime()) : 0.0f,
                                   ImGui::IsMousePosValid(&mouse) ? std::optional<ImVec2>(mouse) : std::nullopt);
    for (const Reading& r : readings) {
        const ImU32 base = rssi(static_cast<float>(r.dbm), -85);
        const ImU32 colour = dark ? mix_towards(base, 255, 0.20f) : mix_towards(base, 0, 0.27f);
        painter->AddCircle(r.centre, pt(26), fade(colour, 0.45f * r.intensity), 0, pt(1));
        // A ring grows from 26 to 46 points while its opacity falls to zero, so its jump back to
        // the start does not show. At 0.5 the radius is 36 and the opacity 0.2125 of the cell's
        // intensity.
        for (float f : r.ripple)
            painter->AddCircle(r.centre, pt(26 + 20 * f), fade(colour, (1 - f) * 0.85f * 0.5f * r.intensity), 0, pt(1));
        char label[16];
        std::snprintf(label, sizeof label, "%d dBm", r.dbm);
        const ImVec2 size = mono->CalcTextSizeA(text_px, FLT_MAX, 0, label);
        painter->AddText(mono, text_px, {r.centre.x - size.x / 2, r.centre.y - size.y / 2}, fade(colour, 0.96f * r.intensity),
                         label);
    }
    painter->PopClipRect();
    // Only the drifting backdrop changes by itself, so a still one asks for no further frames.
    if (drifting) widgets::request_repaint(0.05);
}

}  // namespace razad_basis::theme
