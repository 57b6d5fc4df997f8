// What a frame leaves unsettled for the next one: windows that appear, disappear or change their
// content size, and the pointer and keys as the GUI saw them.
#include "basis/frame_settle.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/support.h"

namespace frame_settle = razad_basis::frame_settle;

namespace {

// Whether each frame of `body` with the inputs given, one frame each, left the GUI unsettled.
std::vector<bool> unsettled_frames(Headless& ui, const std::function<void(int)>& body, std::vector<HeadlessInput> inputs) {
    std::vector<bool> out;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ui.frame([&] { body(static_cast<int>(i)); }, inputs[i]);
        out.push_back(frame_settle::unsettled());
    }
    return out;
}

void window(const char* name, int lines, ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize) {
    ImGui::SetNextWindowPos({100, 100}, ImGuiCond_FirstUseEver);
    ImGui::Begin(name, nullptr, flags);
    for (int i = 0; i < lines; ++i) ImGui::Text("Zeile %d mit etwas Text", i);
    ImGui::End();
}

}  // namespace

TEST(FrameSettle, WindowsSettleOnceTheyAreLaidOutAndInputAsTheGuiSawIt) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    Headless ui(razad_basis::theme::ThemeMode::Light, {1280, 820}, false);
    const ImVec2 away(1200, 800), over(150, 130);
    auto still = [&](int n, ImVec2 at = {1200, 800}) { return std::vector<HeadlessInput>(static_cast<std::size_t>(n), {at, false}); };
    const struct Case {
        const char* what;
        std::function<void(int)> body;
        std::vector<HeadlessInput> inputs;
        std::vector<bool> unsettled;
    } cases[] = {
        {"nothing drawn", [](int) {}, still(2), {false, false}},
        // Measured hidden in its first frame, shown fitted in the second.
        {"a fitted window appears", [](int) { window("Neu", 3); }, still(3), {true, false, false}},
        {"its content grows", [](int f) { window("Neu", f == 1 ? 6 : 3); }, still(4), {false, true, true, false}},
        {"a window of given size gets taller content",
         [](int f) {
             ImGui::SetNextWindowSize({300, 200});
             window("Fest", f == 1 ? 30 : 3, 0);
         },
         still(4), {true, true, true, false}},
        {"both close, one after the other", [](int f) { if (f == 0) window("Neu", 3); }, still(3), {true, true, false}},
        {"the pointer moves and clicks",
         [](int) {},
         {{away, false}, {over, false}, {over, true}, {over, true}, {over, false}, {over, false}},
         {false, true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unsettled_frames(ui, c.body, c.inputs), c.unsettled);
    }
    // A key pressed and let go.
    HeadlessInput key{away, false};
    key.keys = {GLFW_KEY_A};
    EXPECT_EQ(unsettled_frames(ui, [](int) {}, {key, {away, false}, {away, false}}), (std::vector<bool>{true, true, false}));
}
