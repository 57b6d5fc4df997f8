// The application's window as the preview tools give it: the size of the preview window, no
// title, no capture protection.
#pragma once

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/account/notice.h"
#include "app/api/session.h"
#include "app/shell/app.h"
#include "basis/theme.h"
#include "preview.h"
#include "shared/json.h"
#include "support/api_server.h"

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

// The technician Anna Muster, as the previews log in unless they say otherwise.
inline razad_test::ApiServer::User preview_technician() {
    return {"", "anna", "Anna-Passwort-12", "Anna Muster", "technician", std::nullopt};
}

// A session of server version 2.5.0 for `user` with the token `token` of the server at `base`,
// whose id there is `id`, as a login would give it.
inline veriroz_razad::api::Session preview_session(std::string base, std::string token, std::string id,
                                                   const razad_test::ApiServer::User& user) {
    veriroz_razad::api::Session session;
    session.base = std::move(base);
    session.token = std::move(token);
    session.user.id = std::move(id);
    session.user.username = user.username;
    session.user.display_name = user.display_name;
    session.user.role = razad_shared::json::enum_from_name<razad_shared::model::Role>(user.role)
                            .value_or(razad_shared::model::Role::Viewer);
    session.user.totp_enabled = user.totp_code.has_value();
    session.server_version = "2.5.0";
    return session;
}

// The same for `user`, whose id on `server` is `id`.
inline veriroz_razad::api::Session preview_session(razad_test::ApiServer& server, std::string id,
                                                   const razad_test::ApiServer::User& user) {
    return preview_session(server.base(), server.token_for(user.username), std::move(id), user);
}

// Draws `n` frames of the application; the last one is saved as `shot` in the tool's folder when given.
using AppFrames = std::function<void(int n, const char* shot)>;

// A preview tool of the application against the loopback server, called as
// `tool <light|dark> <folder>`: the window, the configuration folder and who is logged in.
struct AppPreview {
    int width = 1400;
    int height = 900;
    const char* title = "";
    // The configuration folder in the folder: "appdata", or "appdata-light" and "appdata-dark".
    bool appdata_by_theme = false;
    // The user logged in, the first one on the server; a second factor code turns two-factor login on.
    razad_test::ApiServer::User user = preview_technician();
    // Adds what else the server holds.
    std::function<void(razad_test::ApiServer&)> fill = {};

    // Makes the fresh configuration folder, starts the server with the user and `fill`, opens the
    // window with the application in the chosen theme, logged in, and runs `scene` on it; the
    // application exits after it. Returns the tool's exit code: 2 for a short command line, 1 when
    // the window does not open.
    int run(int argc, char** argv,
            const std::function<void(veriroz_razad::app::RazadApp&, razad_test::ApiServer&, const AppFrames&)>& scene) const {
        if (argc < 3) return 2;
        const std::string theme = argv[1];
        const bool dark = theme == "dark";
        const std::filesystem::path out = argv[2];
        preview_appdata(out / (appdata_by_theme ? "appdata-" + theme : std::string("appdata")), dark);

        razad_test::ApiServer server;
        const std::string id = server.add_user(user);
        if (fill) fill(server);

        PreviewGl gl(width, height, title);
        if (!gl.ok()) return 1;
        PreviewWindow window(gl.window());
        veriroz_razad::app::RazadApp razad(preview_services());
        razad_basis::theme::set_mode(dark ? razad_basis::theme::ThemeMode::Dark : razad_basis::theme::ThemeMode::Light);
        razad.session = preview_session(server, id, user);
        scene(razad, server, [&](int n, const char* shot) {
            app_frames(gl, razad, window, n, shot ? out / shot : std::filesystem::path());
        });
        razad.on_exit();
        return 0;
    }
};

}  // namespace razad_preview
