// One frame of the plan canvas: it takes the space of the central panel, fits and rescales the
// view, refreshes the bubble layout, reads keyboard, wheel and pointer into plain values, lets the
// decisions act on the editor, paints the plan and the hints over it.
#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <cmath>

#include "basis/widgets.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace widgets = razad_basis::widgets;

PointerInput FloorPlanEditor::read_pointer(ImRect canvas, bool hovered) {
    const ImGuiIO& io = ImGui::GetIO();
    PointerInput in;
    in.hovered = hovered;
    const bool known = ImGui::IsMousePosValid();
    if (known) in.latest = io.MousePos;
    in.primary_down = io.MouseDown[0];
    in.middle_down = io.MouseDown[2];
    in.shift = io.KeyShift;
    in.ctrl = io.KeyCtrl;
    in.space = !io.WantTextInput && ImGui::IsKeyDown(GLFW_KEY_SPACE);
    in.secondary_clicked = hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    if (track_.button < 0 && hovered)
        for (int button : {0, 2})
            if (ImGui::IsMouseClicked(button)) {
                track_ = PointerTrack{button, io.MouseClickedPos[button], ImGui::GetTime(), false};
                break;
            }
    if (track_.button >= 0) {
        in.press_origin = track_.origin;
        const bool down = io.MouseDown[track_.button];
        if (!track_.dragging && down && known && geometry::dist(io.MousePos, track_.origin) > io.MouseDragThreshold) {
            track_.dragging = true;
            in.drag_started = in.dragging = true;
            in.delta = {io.MousePos.x - track_.origin.x, io.MousePos.y - track_.origin.y};
        } else if (track_.dragging && down) {
            in.dragging = true;
            in.delta = io.MouseDelta;
        }
        if (!down) {
            if (track_.dragging) in.drag_stopped = true;
            else if (track_.button == 0 && hovered) in.clicked = true;
            track_.button = -1;
            track_.dragging = false;
        }
    }
    if (known && (hovered || in.dragging || in.drag_stopped)) in.pos = io.MousePos;
    (void)canvas;
    return in;
}

namespace {

KeyInput read_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    KeyInput keys;
    keys.ctrl = io.KeyCtrl;
    keys.shift = io.KeyShift;
    for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown); ++k)
        if (ImGui::IsKeyPressed(k, false)) {
            keys.pressed.push_back(k);
            if (k != GLFW_KEY_LEFT_SHIFT && k != GLFW_KEY_RIGHT_SHIFT) keys.other_input = true;
        }
    if (io.InputQueueCharacters.Size > 0) keys.other_input = true;
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseDown[b] || ImGui::IsMouseReleased(b)) keys.other_input = true;
    return keys;
}

// Escape closes an open menu (the topmost, when it is not a dialog) and does nothing else: the
// key is taken from the canvas.
void escape_closes_menu(KeyInput& keys) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || !keys.has(GLFW_KEY_ESCAPE)) return;
    const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    if (menu && (menu->Flags & ImGuiWindowFlags_Modal)) return;
    ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, true);
    keys.take(GLFW_KEY_ESCAPE);
}

}  // namespace

void FloorPlanEditor::canvas(ImVec2 min, ImVec2 max, bool editable) {
    // 1. The whole panel, sensing all three buttons.
    ImGui::SetCursorScreenPos(min);
    const ImVec2 size{std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)};
    ImGui::InvisibleButton("##plan_canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const ImRect R{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImGuiIO& io = ImGui::GetIO();
    const double time = ImGui::GetTime();

    // 2., 3. Fit, then keep the picture steady on a resize.
    follow_insets();
    bool fitted = false;
    if (fit_pending && R.GetWidth() > 20 && R.GetHeight() > 20) {
        fit_view(R.GetSize());
        fitted = true;
    }
    if (fitted) last_canvas_size = R.GetSize();  // a fit of this size needs no rescale
    else rescale_view(R.GetSize());

    // 4. Bubble layout (a long one is worked out beside the frames) and held-back live operations,
    // only without a drag.
    if (drag.kind == Drag::Kind::None) {
        refresh_bubbles_async(R.Min, R.GetWidth());
        if (!wall_start && live_active() && live_waiting()) live_flush();
    }
    // 5. Coverage analysis.
    update_analysis();
    // 6. Keyboard.
    escape_pressed = false;
    if (!io.WantTextInput) {
        KeyInput keys = read_keys();
        escape_closes_menu(keys);
        handle_keys(keys, R, editable);
    }
    // 7. Wheel zoom about the pointer (one notch is 50 points).
    if (hovered && ImGui::IsMousePosValid() && io.MouseWheel != 0) {
        const float f = std::exp(0.0015f * io.MouseWheel * 50);
        if (std::fabs(f - 1) > 0.0001f) zoom_about(f, {io.MousePos.x - R.Min.x, io.MousePos.y - R.Min.y});
    }
    // 8. Pointer, 9. secondary click.
    const PointerInput in = read_pointer(R, hovered);
    handle_pointer(in, R, editable);
    secondary_click(in, R, editable);
    // 10. Pointer shape.
    if (const auto cursor = canvas_cursor(in, R.Min)) {
        switch (*cursor) {
        case CanvasCursor::Grabbing:
        case CanvasCursor::Move:
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
            break;
        case CanvasCursor::Grab:
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            break;
        case CanvasCursor::Crosshair:
            widgets::want_crosshair();
            break;
        case CanvasCursor::Hidden:
            ImGui::SetMouseCursor(ImGuiMouseCursor_None);
            break;
        }
    }
    // 11., 12. Painting with the hover position.
    const std::optional<ImVec2> hover = hovered && in.latest ? in.latest : std::nullopt;
    paint(painter, R, hover, time, io.KeyShift);
    // 13. Hints over the plan.
    painter->PushClipRect(R.Min, R.Max, true);
    paint_overlays(painter, R, in, time, escape_pressed);
    painter->PopClipRect();
    // 14. The own pointer for live collaboration.
    if (live_active()) {
        if (hover) {
            const PlanPos p = to_plan(R.Min, *hover);
            set_own_cursor(std::tuple{current_floor, p[0], p[1]});
        } else {
            set_own_cursor(std::nullopt);
        }
    }
}

}  // namespace razad_planer
