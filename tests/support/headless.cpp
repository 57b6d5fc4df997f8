/*
 * Runs real ImGui frames in a context of its own and reads back what they drew. Each frame makes
 * that context current, writes the given input into the IO state, then calls NewFrame, the body
 * and Render; the returned draw data belongs to ImGui and holds until the next NewFrame. To look
 * at one part of a frame, take a mark of the draw list before painting and hand it to
 * painted_since while that list still stands.
 */
#include "support/headless.h"

#include <imgui_internal.h>

#include <algorithm>

#include "basis/kept_mesh.h"

Headless::Headless(razad_basis::theme::ThemeMode mode, ImVec2 size, bool screen_window)
    : context_(ImGui::CreateContext()), screen_window_(screen_window) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = size;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the OpenGL renderer
    razad_basis::theme::install(mode);
}

Headless::~Headless() { ImGui::DestroyContext(context_); }

ImDrawData* Headless::frame(double time, const std::function<void()>& body, Input input) {
    ImGui::SetCurrentContext(context_);
    razad_basis::theme::prepare_frame();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui needs a step above zero, so a time at or before its clock moves it on by 0.0001 s.
    // With the clock at 2.0, a time of 2.5 gives a step of 0.5.
    io.DeltaTime = static_cast<float>(time > ImGui::GetTime() ? time - ImGui::GetTime() : 1e-4);
    io.MousePos = input.mouse;
    io.MouseDown[0] = input.mouse_down;
    io.MouseDown[1] = input.right_down;
    io.MouseWheel = input.wheel;
    io.KeyCtrl = input.ctrl;
    io.KeyShift = input.shift;
    // Keys the previous frame's input held are let go; keys a test set on the context stay.
    for (int k : held_) io.KeysDown[k] = false;
    held_.clear();
    for (int k : input.keys)
        if (k >= 0 && k < IM_ARRAYSIZE(io.KeysDown)) {
            io.KeysDown[k] = true;
            held_.push_back(k);
        }
    ImGui::NewFrame();
    if (!screen_window_) {
        body();
    } else {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(io.DisplaySize);
        // Pushed for Begin and popped right after it, so the body sees the theme's own border
        // size.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleVar();
        body();
        ImGui::End();
    }
    ImGui::Render();
    return ImGui::GetDrawData();
}

ImDrawData* Headless::frame(const std::function<void()>& body, Input input) {
    ImGui::SetCurrentContext(context_);
    return frame(ImGui::GetTime() + 1.0 / 60, body, input);
}

bool drawn_in(const ImDrawData* data, ImU32 colour) {
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawVert& v : painted_since(data->CmdLists[i], {}).vertices)
            if (v.col == colour) return true;
    return false;
}

// The command is kept as the index of the last one, not a count, because later triangles may still
// join it. An empty command buffer gives -1, which painted_since raises to 0.
DrawMark mark(const ImDrawList* dl) { return {dl->VtxBuffer.Size, dl->IdxBuffer.Size, dl->CmdBuffer.Size - 1}; }

Strokes painted_since(const ImDrawList* dl, DrawMark from) {
    Strokes out;
    int next = from.vertices;  // the draw list's vertices before here are out already
    for (int c = std::max(from.commands, 0); c < dl->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = dl->CmdBuffer[c];
        if (const razad_basis::mesh::KeptMesh* mesh = razad_basis::mesh::of(cmd)) {
            // The list's own vertices up to the mesh go out first, then the mesh's, which keeps
            // the painting order.
            out.vertices.insert(out.vertices.end(), dl->VtxBuffer.begin() + next, dl->VtxBuffer.begin() + mesh->list_vertices_before());
            next = mesh->list_vertices_before();
            // Where the mesh's vertices are drawn: moved by its offset.
            auto moved = [&](ImDrawVert v) {
                v.pos = {v.pos.x + mesh->offset.x, v.pos.y + mesh->offset.y};
                return v;
            };
            for (const razad_basis::mesh::Run& r : mesh->runs) {
                for (std::uint32_t i = r.first_vertex; i < r.first_vertex + r.vertex_count; ++i)
                    out.vertices.push_back(moved(mesh->vertices[i]));
                for (std::uint32_t i = r.first_index; i < r.first_index + r.index_count; ++i) {
                    const ImDrawVert v = moved(mesh->vertices[mesh->indices[i]]);
                    out.corners.push_back({v.pos, v.uv, v.col, r.clip});
                }
            }
            continue;
        }
        if (cmd.UserCallback) continue;
        // The command open at the mark may hold older triangles: with offset 30, 60 indices and a
        // mark at 48, only 48 to 89 are read.
        for (unsigned int i = std::max(cmd.IdxOffset, static_cast<unsigned int>(from.indices)); i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            // Indices count from the command's vertex offset, not from the start of the list.
            const ImDrawVert& v = dl->VtxBuffer[static_cast<int>(cmd.VtxOffset + dl->IdxBuffer[static_cast<int>(i)])];
            out.corners.push_back({v.pos, v.uv, v.col, cmd.ClipRect});
        }
    }
    out.vertices.insert(out.vertices.end(), dl->VtxBuffer.begin() + next, dl->VtxBuffer.end());
    return out;
}

bool tooltip_shown() {
    // NewFrame clears Active and Begin sets it again, so ask before the next frame starts.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active) return true;
    return false;
}
