#pragma once
// The plan canvas in the central panel of the "Grundriss" screen. For now it shows the shown
// floor's plan (or the empty sheet) fitted into the panel, with the state of the plan image.
#include <imgui.h>

namespace razad_planer {

class FloorPlanEditor;

namespace canvas {

// One canvas frame inside the screen rectangle [min, max] of the central panel.
void canvas(FloorPlanEditor& editor, ImVec2 min, ImVec2 max, bool editable);

// The zoom and pan that show the floor's crop rectangle (or the whole plan) in a canvas of this
// size below `top` and above `bottom` points of bars laid over it.
void fit(FloorPlanEditor& editor, ImVec2 size, float top, float bottom);

}  // namespace canvas
}  // namespace razad_planer
