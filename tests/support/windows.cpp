#include "support/windows.h"

#include <cstring>

namespace razad_test {

ImGuiWindow* window_named(std::string_view part) {
    ImGuiWindow* found = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos &&
            (!found || std::strlen(w->Name) < std::strlen(found->Name)))
            found = w;
    return found;
}

}  // namespace razad_test
