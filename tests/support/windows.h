#pragma once
// Finding the windows of the frame just drawn, for tests, previews and benchmarks that point at
// what a screen drew.
#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

namespace razad_test {

// The active window whose name contains `part`, the one with the shortest name when several do
// (child windows carry the names of their parents in front of their own); none when no window does.
ImGuiWindow* window_named(std::string_view part);

}  // namespace razad_test
