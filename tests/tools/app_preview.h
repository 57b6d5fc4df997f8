// The application's window as the preview tools give it: the size of the preview window, no
// title, no capture protection.
#pragma once

#include <GLFW/glfw3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shell/app.h"
#include "preview.h"

namespace razad_preview {

class PreviewWindow final : public veriroz_razad::app::AppWindow {
public:
    explicit PreviewWindow(GLFWwindow* window) : window_(window) {}
    veriroz_razad::app::Viewport viewport() const override {
        int w = 0, h = 0;
        glfwGetWindowSize(window_, &w, &h);
        veriroz_razad::app::Viewport v;
        v.inner = v.outer = veriroz_razad::app::Area{0, 0, static_cast<float>(w), static_cast<float>(h)};
        return v;
    }
    void set_title(const std::string&) override {}
    bool protect_from_capture(bool) override { return false; }
    std::optional<float> cpu_ms() const override { return 2.0f; }
    void close() override {}

private:
    GLFWwindow* window_;
};

// Draws `n` frames of the application about 15 ms apart; the last one is saved to `shot` when given.
inline void app_frames(PreviewGl& gl, veriroz_razad::app::RazadApp& app, veriroz_razad::app::AppWindow& window, int n,
                       const std::filesystem::path& shot = {}) {
    for (int f = 0; f < n; ++f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        gl.begin_frame();
        app.update(window);
        const bool last = !shot.empty() && f == n - 1;
        gl.end_frame(ImGui::GetStyle().Colors[ImGuiCol_WindowBg], last ? &shot : nullptr);
    }
}

}  // namespace razad_preview
