#pragma once
// Whether the frame just rendered leaves the next one to look different although nothing else
// happens: the GUI lays windows out from what the frame before measured, and a click pressed and
// let go between two frames reaches it in two frames. UI thread only, after ImGui::Render.

namespace razad_basis::frame_settle {

// The frame handled input as the GUI saw it (a button pressed or let go, the pointer moved, a key
// pressed or let go), or a window appeared, disappeared, is still hidden while it is measured or
// fitted to its content, or measured content of another size than the one it was laid out with.
bool unsettled();

}  // namespace razad_basis::frame_settle
