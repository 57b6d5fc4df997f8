#include "support/windows.h"

#include <cstring>

#include "support/headless.h"

namespace razad_test {

namespace {

constexpr float kNowhere = -1e6f;

}  // namespace

ImGuiID item_id(const ImGuiWindow* window, std::initializer_list<IdPart> path) {
    ImGuiID id = window->ID;
    for (const IdPart& part : path)
        id = std::holds_alternative<int>(part)
                 ? ImHashData(&std::get<int>(part), sizeof(int), id)
                 : ImHashStr(std::get<std::string_view>(part).data(), std::get<std::string_view>(part).size(), id);
    return id;
}

void measure_item(ImGuiWindow* window, ImGuiID id) {
    window->NavRectRel[0] = ImRect(kNowhere, kNowhere, kNowhere, kNowhere);
    ImGui::SetFocusID(id, window);
}

std::optional<ImRect> measured_item(const ImGuiWindow* window) {
    const ImRect rel = window->NavRectRel[0];
    if (rel.Min.x == kNowhere) return std::nullopt;
    const ImVec2 origin = window->DC.CursorStartPos;
    return ImRect({rel.Min.x + origin.x, rel.Min.y + origin.y}, {rel.Max.x + origin.x, rel.Max.y + origin.y});
}

ImGuiWindow* window_named(std::string_view part) {
    ImGuiWindow* found = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos &&
            (!found || std::strlen(w->Name) < std::strlen(found->Name)))
            found = w;
    return found;
}

std::optional<ImVec2> locate_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                                  std::initializer_list<IdPart> path) {
    return locate_item(gui, body, window, [&] { return item_id(window_named(window), path); });
}

std::optional<ImVec2> locate_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                                  const std::function<ImGuiID()>& id_of) {
    // Two frames: a window that has just appeared takes its focus and its last navigation target
    // in the second, which would otherwise replace the one set here.
    gui.frame(body);
    gui.frame(body);
    ImGuiWindow* w = window_named(window);
    if (!w) return std::nullopt;
    const ImGuiID id = id_of();
    measure_item(w, id);
    gui.frame(body);
    w = window_named(window);
    const std::optional<ImRect> rect = w ? measured_item(w) : std::nullopt;
    if (!rect) return std::nullopt;
    HeadlessInput in;
    in.mouse = rect->GetCenter();
    gui.frame(body, in);
    gui.frame(body, in);
    if (ImGui::GetHoveredID() != id) return std::nullopt;
    return in.mouse;
}

bool press_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                std::initializer_list<IdPart> path) {
    return press_item(gui, body, window, [&] { return item_id(window_named(window), path); });
}

bool press_item(Headless& gui, const std::function<void()>& body, std::string_view window,
                const std::function<ImGuiID()>& id) {
    const std::optional<ImVec2> at = locate_item(gui, body, window, id);
    if (!at) return false;
    HeadlessInput in;
    in.mouse = *at;
    in.mouse_down = true;
    gui.frame(body, in);
    in.mouse_down = false;
    gui.frame(body, in);
    return true;
}

}  // namespace razad_test
