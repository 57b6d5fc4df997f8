#pragma once
// Small line-art icons of the device categories, in one colour, at any size.
#include <imgui.h>

#include "shared/eep.h"

namespace razad_basis::device_icon {

using razad_shared::eep::DeviceCategory;

// The stroke width of an icon of `size` pixels: a ninth of the size, at least 1.2 points.
float stroke_width(float size);

// Draws the icon of the category into the square of `size` pixels around `centre`.
void paint(ImDrawList* painter, ImVec2 centre, float size, DeviceCategory category, ImU32 colour);

// A battery standing on its side, inline, as high as a line of the current text; drawn with the
// painter because the battery emoji lies beyond the fonts' reach.
void battery(ImU32 colour);

// The icon inline, as high as a line of body text, with the category's name as hover text.
// Returns whether it is hovered.
bool widget(DeviceCategory category);

}  // namespace razad_basis::device_icon
