#pragma once
// What Dear ImGui lacks and every screen uses: repaint requests, hover texts, buttons with a
// border per state, frames with rounding and shadow, window shadows, a spinner and right-aligned
// rows. Sizes are points (multiplied by the zoom factor); colours come from the current theme.
// UI thread only.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "basis/theme.h"
#include "platform/clock.h"

namespace razad_basis::widgets {

// ---------------------------------------------------------------------------------------------
// Repaint requests

// Asks the frame loop for another frame after `seconds` (0: at once).
void request_repaint(double seconds = 0);
// The earliest requested repaint time since the last call (monotonic clock), or none; clears it.
std::optional<razad_platform::Clock::time_point> take_repaint_deadline();

// ---------------------------------------------------------------------------------------------
// Pointer shapes ImGui does not know

// Asks for the crosshair pointer in this frame (the frame loop sets it after the frame).
void want_crosshair();
// Whether the frame asked for the crosshair; clears the wish.
bool take_crosshair();

// ---------------------------------------------------------------------------------------------
// Hover texts and buttons

// Shows `text` (may have several lines) beside the pointer while the last item is hovered.
void hover_text(std::string_view text);

// A button whose border follows its state (rest, hovered, pressed) as the theme gives it.
bool button(const char* label, ImVec2 size = {});
// The width in pixels of `button(label)` without a given size.
float button_width(std::string_view label);
// A button without vertical padding, for rows of text (as wide as `button`).
bool small_button(const char* label);
// A text in the theme's link colour, underlined while hovered; returns whether it was clicked.
bool link(const char* label);

// ---------------------------------------------------------------------------------------------
// Text

// One line of text in the colour; `size` in points (0: the current font's size); `bold` draws it
// twice, shifted by a fraction of a pixel.
void text(std::string_view text, ImU32 colour, float size = 0, bool bold = false);
// Text in the small style.
void small_text(std::string_view text, ImU32 colour);
// The text fitted to `max_width` (pixels) in the proportional font of `size` points: unchanged when
// it fits, else the longest start of it that fits followed by "…", else "…" alone.
std::string shorten(std::string_view text, float size, float max_width);

// ---------------------------------------------------------------------------------------------
// Frames and shadows

struct Frame {
    ImVec2 inner_margin;  // points
    ImU32 fill = 0;
    theme::Stroke stroke;  // width in points
    float rounding = 0;    // points
    theme::Shadow shadow;  // offset, blur and spread in points; no shadow when transparent
};

// The frame of a window or card: window fill, border, rounding and shadow of the theme.
Frame window_frame(ImVec2 inner_margin = {12, 12});
// Draws what follows up to `end_frame` inside a frame that fits around it. Frames nest.
void begin_frame(const Frame& frame);
void end_frame();

// A soft shadow around the rectangle (pixels), painted only outside it, within the current clip
// rectangle.
void paint_shadow(ImDrawList* painter, ImVec2 min, ImVec2 max, float rounding, const theme::Shadow& shadow);
// Call right after `ImGui::Begin` of a floating window or popup: paints the theme's window shadow
// (or popup shadow) around it.
void window_shadow(bool popup = false);

// ---------------------------------------------------------------------------------------------
// Spinner and rows

// A turning arc that shows that work goes on; `size` 0 is the height of a widget. While it is
// visible and `turning` it asks for the next frame in 50 ms; out of sight, or standing still
// (waiting for something that is not under way), it asks for none.
void spinner(float size = 0, bool turning = true);

// Items laid out left to right that continue on the next line when the row is full: call `next`
// with each item's width (pixels) before drawing it, and the space before it when it is not the
// item spacing.
class FlowRow {
public:
    FlowRow();
    // A row that wraps after `width` pixels from the cursor instead of at the region's edge.
    explicit FlowRow(float width);
    void next(float width, float spacing = -1);

private:
    float right_;
    bool first_ = true;
};

// Moves the cursor so that items of the given total width (pixels) end at the right edge of the
// space left in this row.
void align_right(float width);
// The width of items laid out side by side with the item spacing between them.
float row_width(std::initializer_list<float> widths);

// ---------------------------------------------------------------------------------------------
// Grids

// A grid of `columns` columns that fit their contents, `gap` points between columns and rows;
// `striped` shades every other row. An open grid is closed with `end_grid`; cells follow each
// other with `ImGui::TableNextColumn`.
bool begin_grid(const char* id, int columns, ImVec2 gap, bool striped = false);
void end_grid();

}  // namespace razad_basis::widgets
