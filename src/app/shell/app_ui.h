#pragma once
// Drawing helpers of the application shell: its state colours, text styles and the panels that
// divide the window (a bar at the top, a bar at the bottom, the area between).
#include <imgui.h>

#include <string_view>

namespace veriroz_razad::app::ui {

// Warnings and pending states: amber.
ImU32 notice_colour();
// Success and "online": green.
ImU32 done_colour();
// Errors: red.
ImU32 alarm_colour();

ImU32 weak_colour();
ImU32 strong_colour();

// One line of text in the colour; `size` in points (0: the current font's size); `bold` draws it
// twice, shifted by a fraction of a pixel.
void text(std::string_view text, ImU32 colour, float size = 0, bool bold = false);
inline void weak(std::string_view t) { text(t, weak_colour()); }
inline void strong(std::string_view t) { text(t, strong_colour()); }
void small_weak(std::string_view t);
// Small weak text that wraps at the end of the space.
void small_weak_wrapped(const char* t);
// The text centred in the remaining width of the window.
void centred(std::string_view t, ImU32 colour, float size = 0, bool bold = false);

// Empty space of `points` between the item before and the next one, on top of the usual spacing
// between items (an empty item would add that spacing a second time).
void space(float points);

// A borderless window covering the rectangle (screen pixels), filled with `fill`, with `padding`
// (pixels) inside. Always closed with `end_panel`.
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding, bool scroll = false);
void end_panel();

}  // namespace veriroz_razad::app::ui
