#pragma once
// What the pointer and the keyboard did on the canvas in one frame, as plain values: the canvas
// frame reads them from ImGui, tests write them by hand.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace razad_planer {

// The pointer shape the canvas asks for.
enum class CanvasCursor : std::uint8_t { Grabbing, Crosshair, Grab, Move, Hidden };

// Positions and distances are screen points.
struct PointerInput {
    bool hovered = false;
    // The interaction position: the pointer while it hovers the canvas or drags on it.
    std::optional<ImVec2> pos;
    // The pointer's latest known position, wherever it is.
    std::optional<ImVec2> latest;
    // Where the button of the current drag went down.
    std::optional<ImVec2> press_origin;
    bool drag_started = false;  // a drag began in this frame (moved or held after the press)
    bool dragging = false;      // a drag is in progress in this frame (also its first and last)
    bool drag_stopped = false;  // the drag ended in this frame
    bool clicked = false;       // a primary press and release without a drag
    bool secondary_clicked = false;
    ImVec2 delta{0, 0};  // pointer movement of this frame while dragging
    bool primary_down = false;
    bool middle_down = false;
    bool shift = false;
    bool ctrl = false;
    bool space = false;  // Space held while no text field has the keyboard focus
};

// The keys pressed in this frame (GLFW key codes) and the held modifiers. A test of a key takes
// it out, so that nothing else in the frame reacts to it again.
struct KeyInput {
    std::vector<int> pressed;
    bool ctrl = false;
    bool shift = false;
    // Any key, text or pointer-button event in this frame, or a pointer button held.
    bool other_input = false;

    // A key without Ctrl counts while Ctrl is not held (Shift and Alt do not matter); with Ctrl it
    // counts while Ctrl is held, and with `with_shift` only while Shift is held too.
    bool take(int key, bool with_ctrl = false, bool with_shift = false) {
        if (with_ctrl != ctrl || (with_shift && !shift)) return false;
        auto at = std::find(pressed.begin(), pressed.end(), key);
        if (at == pressed.end()) return false;
        pressed.erase(at);
        return true;
    }
    bool has(int key) const { return std::find(pressed.begin(), pressed.end(), key) != pressed.end(); }
};

}  // namespace razad_planer
