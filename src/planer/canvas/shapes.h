#pragma once
// Shapes made of walls: the fill of a closed polygon by ear clipping.
#include <imgui.h>

#include <array>
#include <vector>

#include "basis/theme.h"

namespace razad_planer::shapes {

// The triangles (index triples into `points`) that fill the polygon: ears clipped while more than
// three corners remain, the rest as a fan. Self-intersecting input ends the clipping early.
std::vector<std::array<int, 3>> triangulate(const std::vector<ImVec2>& points);

// Paints the polygon's inside in `colour` as one mesh; nothing for a fully transparent colour or
// fewer than three points.
void fill_polygon(ImDrawList* painter, const std::vector<ImVec2>& points, razad_basis::theme::Rgba colour);

}  // namespace razad_planer::shapes
