// The application's window as the preview tools give it: the size of the preview window, no
// title, no capture protection.
#pragma once

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A fresh configuration folder for the preview: APPDATA and LOCALAPPDATA point to `appdata`, whose
// settings choose the dark or the light theme.
inline void preview_appdata(const std::filesystem::path& appdata, bool dark) {
    std::filesystem::remove_all(appdata);
    std::filesystem::create_directories(appdata);
    ::setenv("APPDATA", appdata.c_str(), 1);
    ::setenv("LOCALAPPDATA", appdata.c_str(), 1);
    std::ofstream(appdata / "settings.json") << (dark ? R"({"theme":"dark"})" : R"({"theme":"light"})");
}

// The services of an application in a preview: a repaint signal and no notices.
inline veriroz_razad::app::Services preview_services() {
    veriroz_razad::app::Services services;
    services.repaint = std::make_shared<veriroz_razad::Repaint>();
    services.fetch_notices = [] { return razad_platform::channel<std::vector<veriroz_razad::notice::Notice>>().second; };
    return services;
}

// A session of server version 2.5.0 for the user `id` ("username", "display name", role).
inline veriroz_razad::api::Session preview_session(std::string base, std::string token, std::string id,
                                                   std::string username, std::string display_name,
                                                   razad_shared::model::Role role) {
    veriroz_razad::api::Session session;
    session.base = std::move(base);
    session.token = std::move(token);
    session.user.id = std::move(id);
    session.user.username = std::move(username);
    session.user.display_name = std::move(display_name);
    session.user.role = role;
    session.server_version = "2.5.0";
    return session;
}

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
