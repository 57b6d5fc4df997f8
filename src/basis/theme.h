#pragma once
// The program's look: light and dark palettes, spacing, the embedded fonts, the zoom factor, the
// logo, the login backdrop and the colours of dBm values.
//
// The shell calls `install` once after creating the ImGui context, `prepare_frame` before every
// `ImGui::NewFrame`, and `set_mode` / `set_zoom` from the appearance controls. UI thread only.
//
// Sizes given to the functions here and in "basis/widgets.h" are points; they are multiplied by
// the zoom factor (`pt`). Rectangles handed to painters are screen pixels.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>

struct GLFWwindow;

namespace razad_basis::theme {

// The colour theme the user chose; stored in the settings key `theme`.
enum class ThemeMode { Auto, Light, Dark };
constexpr auto json_names(ThemeMode) { return std::array<std::string_view, 3>{"auto", "light", "dark"}; }

// ---------------------------------------------------------------------------------------------
// Colours. ImU32 colours are straight (not premultiplied) RGBA.

// A colour given with premultiplied channels, as straight RGBA.
ImU32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// The colour faded by f (0..1): what multiplying all four premultiplied channels by f looks like.
ImU32 fade(ImU32 colour, float f);
// Each channel moved `factor` of the way towards `target` (rounded, clamped); alpha kept.
ImU32 mix_towards(ImU32 colour, std::uint8_t target, float factor);

// A colour with premultiplied channels, the form in which the floor-plan painting states its
// colours. `straight` turns it into what ImGui draws, which blends straight alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};
// An opaque colour is the same in both forms.
inline ImU32 straight(Rgba c) { return c.a == 255 ? IM_COL32(c.r, c.g, c.b, 255) : premultiplied(c.r, c.g, c.b, c.a); }
// The colour at n % opacity: every channel, alpha included, times n / 100, rounded half up.
Rgba opacity(Rgba colour, float percent);
// Every channel times f (0.5 added, the fraction cut off, clamped to 0 … 255).
Rgba scaled(Rgba colour, float f);
// A straight (un-premultiplied) colour with alpha `a`, premultiplied in linear light: red, green
// and blue go through the sRGB transfer function, are multiplied by a / 255 and come back.
Rgba from_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

struct Stroke {
    float width = 0;
    ImU32 colour = 0;
};

struct Shadow {
    ImVec2 offset;
    float blur = 0;
    float spread = 0;
    ImU32 colour = 0;
};

// The look of a widget in one state.
struct WidgetVisuals {
    ImU32 bg_fill = 0;       // check boxes, sliders, radio buttons
    ImU32 weak_bg_fill = 0;  // buttons and other optional backgrounds
    Stroke bg_stroke;        // border
    Stroke fg_stroke;        // text, icons, check marks
    float rounding = 0;
};

struct Visuals {
    bool dark_mode = false;
    WidgetVisuals noninteractive, inactive, hovered, active, open;
    ImU32 selection_fill = 0;
    Stroke selection_stroke;
    ImU32 hyperlink = 0;
    ImU32 faint_bg = 0;    // striped rows
    ImU32 extreme_bg = 0;  // text fields, scroll bars, charts
    ImU32 code_bg = 0;
    ImU32 warn = 0;
    ImU32 error = 0;
    ImU32 window_fill = 0;
    Stroke window_stroke;
    float window_rounding = 0;
    Shadow window_shadow;
    float menu_rounding = 0;
    ImU32 panel_fill = 0;
    Shadow popup_shadow;
    std::optional<ImU32> override_text_colour;

    // The text colour: the override when set, else the non-interactive foreground.
    ImU32 text_colour() const;
    // The text colour moved halfway towards the non-interactive weak background.
    ImU32 weak_text_colour() const;
    // The visuals of a widget in the state ImGui reports for the last item.
    const WidgetVisuals& state(bool hovered, bool active) const;
};

const Visuals& light_visuals();
const Visuals& dark_visuals();
// The palette in use.
const Visuals& visuals();

// ---------------------------------------------------------------------------------------------
// Fonts and zoom

enum class Family { Proportional, Monospace };
enum class TextStyle { Small, Body, Button, Heading, Monospace };

// The size of a text style in points (9, 12.5, 12.5, 18, 12).
float style_size(TextStyle style);
// The font of a text style.
ImFont* font(TextStyle style);
// The loaded font of the family nearest to `size` points; draw with `pt(size)` as its size.
ImFont* font(Family family, float size);

// The zoom factor of the whole user interface (1 = 100 %).
float zoom();
// Asks for another zoom factor (limited to 0.5 .. 3); it takes effect in the next
// `prepare_frame`.
void set_zoom(float factor);
// Points to pixels.
inline float pt(float points) { return points * zoom(); }
inline ImVec2 pt(ImVec2 points) { return {points.x * zoom(), points.y * zoom()}; }

// ---------------------------------------------------------------------------------------------
// Installation

// Installs fonts (Plus Jakarta Sans, IBM Plex Mono, DejaVu Sans merged as fallback), both
// palettes, the spacing and the theme choice into the current ImGui context, at the given zoom,
// and builds the font atlas (with the logo images in it). Call once after the context exists and
// before the renderer uploads the font texture.
void install(ThemeMode mode, float zoom_factor = 1.0f);
// Switches the theme choice.
void set_mode(ThemeMode mode);
ThemeMode mode();
// Once per frame before `ImGui::NewFrame`: applies a changed zoom (rebuilds the font atlas,
// scales the style and, when the OpenGL renderer is attached, uploads the new font texture), and
// under `auto` follows the system's light or dark preference (looked up every two seconds).
void prepare_frame();

// ---------------------------------------------------------------------------------------------
// Logo

// A square of size × size points that senses hovering, with the logo in it. Returns whether it is
// hovered. The header bar uses 22 points, the login card 72.
bool logo(float size);
// The vector drawing of the logo, scaled to the rectangle's width.
void paint_logo(ImDrawList* painter, ImVec2 min, ImVec2 max);
// The 41 points of the upper half circle, from the left end over the top to the right end.
std::array<ImVec2, 41> arc(ImVec2 centre, float radius);
// The logo drawn into px × px straight RGBA pixels (transparent outside the rounded square).
std::vector<std::uint8_t> logo_rgba(int px);
// Sets the logo as the window's icon (several sizes).
void install_window_icon(GLFWwindow* window);

// ---------------------------------------------------------------------------------------------
// dBm colours and the login backdrop

// The dark palette's widget colours until the end of the scope, whatever the program's theme is
// (for panels drawn dark over the plan); `selection` replaces the selection colour.
class DarkPalette {
public:
    explicit DarkPalette(std::optional<ImU32> selection = std::nullopt);
    ~DarkPalette();
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

private:
    std::array<ImVec4, ImGuiCol_COUNT> saved_;
};

// State colours, by palette: warnings and pending states (amber), success (green), problems (red).
ImU32 notice_colour();
ImU32 done_colour();
ImU32 alarm_colour();

// The colour of a dBm value on the signal scale for the threshold, opaque.
ImU32 rssi(float dbm, std::int32_t threshold);
// The same colour made readable as text on the current background.
ImU32 rssi_text(float dbm, std::int32_t threshold);
// One reading of the login backdrop: where it sits, its value, its brightness and its two ripples.
struct Reading {
    ImVec2 centre;
    int dbm = 0;
    float intensity = 0;
    float ripple[2] = {0, 0};
};
// The readings of the backdrop over the rectangle at GUI time t (seconds), brightened around the
// pointer when it lies inside the rectangle.
std::vector<Reading> backdrop(ImVec2 min, ImVec2 max, float t, std::optional<ImVec2> pointer);
// One frame of the login backdrop (drifting dBm readings that brighten around the pointer);
// asks for the next frame in 50 ms. Still (`drifting` false) it shows the readings of time 0 and
// asks for no frame: they brighten around the pointer only.
void dbm_background(ImDrawList* painter, ImVec2 min, ImVec2 max, bool drifting = true);

}  // namespace razad_basis::theme
