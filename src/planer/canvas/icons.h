#pragma once
// The editor's tool symbols, painted instead of loaded from image files: each icon is a handful of
// lines, arcs, rectangles and a dot, computed from the rectangle it is drawn into, in one colour.
// Used by the tool rows of the editor and by the pictures of the help window. No state.
#include <imgui.h>

#include <array>
#include <cstdint>

namespace razad_planer::icons {

// The thirteen tool symbols.
enum class ToolIcon : std::uint8_t {
    Select,      // dashed rectangle
    Wall,        // brick pattern
    Point,       // dot with three quarter-circle radio arcs
    Origin,      // USB stick
    Note,        // sheet with folded corner and three text lines
    Pan,         // open hand
    Undo,        // half-circle arrow, head at the left end
    Redo,        // mirror image of Undo
    Fit,         // four corner brackets
    Crop,        // two crossing crop marks
    Ignore,      // rounded rectangle with three hatch lines
    DetectArea,  // rounded rectangle with a check mark
    Scale,       // dimension line with end and middle ticks
};

// The symbol of a byte: its value when it names one, the redo arrow for every other value.
ToolIcon from_byte(std::uint8_t kind);

// The icon unit of a target rectangle (screen pixels): half its shorter side less 2 points.
// Icon coordinates are multiples of it, measured from the rectangle's centre (y downwards).
float unit(ImVec2 min, ImVec2 max);

// The 19 points of a circular arc around `centre`: for i = 0 … 18 the angle
// start + i·(end − start)/18 degrees, with y downwards (−90° is straight above the centre).
std::array<ImVec2, 19> arc(ImVec2 centre, float radius, float start_deg, float end_deg);

// Paints the icon centred in the rectangle, every shape in `colour`. Stroke widths (1.0, 1.4 and
// 2.2), dashes, corner radii and the dot radius are points and do not grow with the rectangle.
void paint(ImDrawList* painter, ImVec2 min, ImVec2 max, ToolIcon icon, ImU32 colour);
// The same for an icon kind given as a byte (0 selection … 12 scale; any other value: redo).
void paint(ImDrawList* painter, ImVec2 min, ImVec2 max, std::uint8_t kind, ImU32 colour);

// A tool button of 28 × 24 points with the icon painted in it; reacts to clicks only when
// enabled, to hovering always (hover texts follow with the usual item queries). True when clicked.
bool button(ToolIcon icon, bool selected, bool enabled);
// A rounded text chip 24 points high (text size 12, width text + 16, at least 40); true when
// clicked. While an enabled chip is hovered the pointer is a pointing hand.
bool chip(const char* text, bool selected, bool enabled);

}  // namespace razad_planer::icons
