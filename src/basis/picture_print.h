#pragma once
// A fingerprint of what a finished frame shows: equal prints mean the same picture, so the frame
// loop can leave the window as it is instead of drawing the same picture again. It covers the
// draw lists (vertices, indices, commands with their clip rectangles and textures), the kept
// meshes the commands draw (which mesh, its revision, size, runs and offset), the display
// rectangle and the number of texture uploads so far. UI thread only.
#include <imgui.h>

#include <cstdint>

namespace razad_basis::picture_print {

// The print of the rendered frame `data` (after ImGui::Render).
std::uint64_t of(const ImDrawData& data);

}  // namespace razad_basis::picture_print
