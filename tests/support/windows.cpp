#include "support/windows.h"

#include <cstring>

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

}  // namespace razad_test
