#include "basis/frame_settle.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace razad_basis::frame_settle {

namespace {

bool input_seen() {
    const ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseClicked[b] || io.MouseReleased[b]) return true;
    if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) return true;
    for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown); ++k) {
        const bool pressed = io.KeysDownDuration[k] == 0.0f;
        const bool released = io.KeysDownDurationPrev[k] >= 0.0f && io.KeysDownDuration[k] < 0.0f;
        if (pressed || released) return true;
    }
    return false;
}

// What the next frame's layout of `w` starts from, on one axis: the content measured in this frame
// unless the size was given.
float measured(float explicit_size, float max_pos, float start_pos) {
    return explicit_size != 0.0f ? explicit_size : IM_FLOOR(max_pos - start_pos);
}

bool window_unsettled(const ImGuiWindow& w) {
    if (w.Active != w.WasActive) return true;  // it appeared or disappeared
    if (!w.Active) return false;
    // Hidden for a frame while its content is measured (a new window, a popup opening again).
    if (w.HiddenFramesCannotSkipItems > 0 || w.HiddenFramesForRenderOnly > 0) return true;
    // Hidden or collapsed windows keep the content size they had.
    if (w.Hidden || w.Collapsed || w.SkipItems) return false;
    // Scroll range and fitted size of the next frame follow the content measured in this one.
    const ImVec2 ideal_max{ImMax(w.DC.CursorMaxPos.x, w.DC.IdealMaxPos.x), ImMax(w.DC.CursorMaxPos.y, w.DC.IdealMaxPos.y)};
    const ImVec2 start = w.DC.CursorStartPos;
    const ImVec2 given = w.ContentSizeExplicit;
    return measured(given.x, w.DC.CursorMaxPos.x, start.x) != w.ContentSize.x ||
           measured(given.y, w.DC.CursorMaxPos.y, start.y) != w.ContentSize.y ||
           measured(given.x, ideal_max.x, start.x) != w.ContentSizeIdeal.x ||
           measured(given.y, ideal_max.y, start.y) != w.ContentSizeIdeal.y;
}

// A table drawn in this frame whose columns still fit their widths to their content.
bool tables_fitting() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
        const ImGuiTable* table = g.Tables.TryGetMapData(n);
        if (!table || table->LastFrameActive != g.FrameCount) continue;
        for (int c = 0; c < table->ColumnsCount; ++c) {
            const ImGuiTableColumn& column = table->Columns[c];
            if (column.AutoFitQueue != 0 || column.CannotSkipItemsQueue != 0) return true;
        }
    }
    return false;
}

}  // namespace

bool unsettled() {
    if (input_seen()) return true;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (window_unsettled(*w)) return true;
    return tables_fitting();
}

}  // namespace razad_basis::frame_settle
