#pragma once
// An ImGui context without a window or renderer, with the program's theme and fonts installed, for
// running real frames in tests.
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <vector>

#include "basis/theme.h"

// The pointer in a frame.
struct HeadlessInput {
    ImVec2 mouse{-FLT_MAX, -FLT_MAX};
    bool mouse_down = false;
    bool right_down = false;
    float wheel = 0;
    // Keys held in this frame (the window system's key codes) and the modifiers.
    std::vector<int> keys{};
    bool ctrl = false;
    bool shift = false;
};

class Headless {
public:
    using Input = HeadlessInput;
    // `screen_window`: the frames draw into a window that fills the screen; without it the body
    // opens its own windows (as the application does).
    explicit Headless(razad_basis::theme::ThemeMode mode = razad_basis::theme::ThemeMode::Light,
                      ImVec2 size = {1280, 820}, bool screen_window = true);
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    // One frame at GUI time `time` (seconds, after the previous frame) drawing `body`; returns what
    // was drawn.
    ImDrawData* frame(double time, const std::function<void()>& body, Input input = {});
    // Frames at the next times (1/60 s apart).
    ImDrawData* frame(const std::function<void()>& body, Input input = {});

private:
    ImGuiContext* context_;
    bool screen_window_;
    std::vector<int> held_;
};

// Whether any vertex drawn has exactly this colour (kept meshes included).
bool drawn_in(const ImDrawData* data, ImU32 colour);

// Where a draw list stood before something was painted into it.
struct DrawMark {
    int vertices = 0, indices = 0, commands = 0;
};
DrawMark mark(const ImDrawList* dl);
// What was painted into a draw list since `from`, with the kept meshes its commands draw put in
// their places: the vertices in painting order, and the triangles' corners with their clip
// rectangles in drawing order.
struct Strokes {
    struct Corner {
        ImVec2 pos, uv;
        ImU32 col;
        ImVec4 clip;
    };
    std::vector<ImDrawVert> vertices;
    std::vector<Corner> corners;
};
Strokes painted_since(const ImDrawList* dl, DrawMark from);
// Whether a tooltip is shown in the frame just drawn.
bool tooltip_shown();
