#include "app/shell/program.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/key_feed.h"
#include "app/shell/repaint.h"
#include "basis/settings.h"
#include "basis/kept_mesh.h"
#include "basis/picture_print.h"
#include "basis/texture.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/capture.h"
#include "platform/file_drag.h"
#include "platform/memory.h"

// The X11 connection of the window toolkit, from its native interface (declared here as that
// interface does, without the X11 headers and their macros).
extern "C" struct _XDisplay* glfwGetX11Display(void);

namespace {

namespace app = veriroz_razad::app;
namespace theme = razad_basis::theme;
using Clock = std::chrono::steady_clock;

void report_glfw_error(int code, const char* text) { std::fprintf(stderr, "GLFW-Fehler %d: %s\n", code, text); }

// The work areas of all monitors, the primary one first.
std::vector<app::Area> work_areas() {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    std::vector<app::Area> areas;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        glfwGetMonitorWorkarea(monitors[i], &x, &y, &w, &h);
        if (w > 0 && h > 0)
            areas.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)});
    }
    return areas;
}

class GlfwWindow final : public app::AppWindow {
public:
    explicit GlfwWindow(GLFWwindow* window) : window_(window) {}

    app::Viewport viewport() const override {
        app::Viewport v;
        v.minimised = glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != 0;
        v.maximised = glfwGetWindowAttrib(window_, GLFW_MAXIMIZED) != 0;
        int x = 0, y = 0, w = 0, h = 0, left = 0, top = 0, right = 0, bottom = 0;
        glfwGetWindowPos(window_, &x, &y);
        glfwGetWindowSize(window_, &w, &h);
        glfwGetWindowFrameSize(window_, &left, &top, &right, &bottom);
        auto f = [](int n) { return static_cast<float>(n); };
        v.inner = app::Area{f(x), f(y), f(w), f(h)};
        v.outer = app::Area{f(x - left), f(y - top), f(w + left + right), f(h + top + bottom)};
        return v;
    }
    void set_title(const std::string& title) override { glfwSetWindowTitle(window_, title.c_str()); }
    bool protect_from_capture(bool protect) override { return razad_platform::set_capture_protection(protect); }
    std::optional<float> cpu_ms() const override { return cpu_ms_; }
    void close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    void set_cpu_ms(float ms) { cpu_ms_ = ms; }

private:
    GLFWwindow* window_;
    std::optional<float> cpu_ms_;
};

// Input on the window: the frame loop draws one more frame after it (`Repaint::input`). The
// callbacks are installed before the GUI's own, which call them in turn.
veriroz_razad::Repaint* input_repaint = nullptr;

void note_input() {
    if (input_repaint) input_repaint->input();
}

// The keys and typed characters as the GUI is shown them, one change of a key per frame.
veriroz_razad::app::KeyFeed g_keys;

void on_key(GLFWwindow*, int key, int, int action, int) {
    g_keys.note(key, action != GLFW_RELEASE);
    note_input();
}

void on_char(GLFWwindow*, unsigned codepoint) {
    g_keys.note_char(codepoint);
    note_input();
}

// Shows the GUI the keys and characters of this frame in place of those the GUI's window binding
// set from the events (it would lose a key tapped between two frames); what waits gets a frame of
// its own.
void feed_keys(veriroz_razad::Repaint& repaint) {
    if (g_keys.next_frame()) repaint.input();
    ImGuiIO& io = ImGui::GetIO();
    io.InputQueueCharacters.resize(0);
    for (unsigned c : g_keys.chars()) io.AddInputCharacter(c);
    for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) io.KeysDown[key] = g_keys.down(key);
    const auto either = [](int left, int right) { return g_keys.down(left) || g_keys.down(right); };
    io.KeyCtrl = either(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
    io.KeyShift = either(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
    io.KeyAlt = either(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
    io.KeySuper = either(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
}

void watch_input(GLFWwindow* window) {
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { note_input(); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { note_input(); });
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { note_input(); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { note_input(); });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { note_input(); });
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetWindowSizeCallback(window, [](GLFWwindow*, int, int) { note_input(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { note_input(); });
}

// Waits until the next frame is due: an input event, a requested repaint time, or a wake.
void wait_for_frame(veriroz_razad::Repaint& repaint) {
    auto wait = repaint.wait_time();
    if (!wait)
        glfwWaitEvents();
    else if (wait->count() > 0)
        glfwWaitEventsTimeout(std::chrono::duration<double>(*wait).count());
    else
        glfwPollEvents();
}

// Ctrl + Plus / Minus change the zoom by 10 %, Ctrl + 0 resets it.
void keyboard_zoom() {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl) return;
    float zoom = theme::zoom();
    if (ImGui::IsKeyPressed(GLFW_KEY_EQUAL) || ImGui::IsKeyPressed(GLFW_KEY_KP_ADD) ||
        ImGui::IsKeyPressed(GLFW_KEY_RIGHT_BRACKET))
        zoom += 0.1f;
    else if (ImGui::IsKeyPressed(GLFW_KEY_MINUS) || ImGui::IsKeyPressed(GLFW_KEY_KP_SUBTRACT) ||
             ImGui::IsKeyPressed(GLFW_KEY_SLASH))
        zoom -= 0.1f;
    else if (ImGui::IsKeyPressed(GLFW_KEY_0) || ImGui::IsKeyPressed(GLFW_KEY_KP_0))
        zoom = 1.0f;
    else
        return;
    theme::set_zoom(std::clamp(std::round(zoom * 20) / 20, 0.75f, 2.0f));
}

// What the window shows: the picture's print, the framebuffer size and the clear colour.
struct Shown {
    std::uint64_t print = 0;
    int width = 0, height = 0;
    float r = 0, g = 0, b = 0;
    bool operator==(const Shown&) const = default;
};

// Files dropped on the window, collected between frames (GLFW calls back on the main thread).
std::vector<std::string> g_dropped;

void on_drop(GLFWwindow*, int count, const char** paths) {
    for (int i = 0; i < count; ++i) g_dropped.emplace_back(paths[i]);
    note_input();
}

}  // namespace

namespace veriroz_razad::app {

int run_program(const ProgramHooks& hooks) {
    razad_platform::keep_freed_memory();
    glfwSetErrorCallback(report_glfw_error);
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "VeRiroz Razad");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "veriroz-razad");

    const auto settings = razad_basis::settings::Settings::load();
    const app::StartGeometry start = app::start_geometry(settings.window, work_areas());
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_MAXIMIZED, start.maximised ? GLFW_TRUE : GLFW_FALSE);
    const std::string title = app::window_title(false, std::nullopt);
    GLFWwindow* window = glfwCreateWindow(start.width, start.height, title.c_str(), nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return 1;
    }
    glfwSetWindowSizeLimits(window, app::kMinWidth, app::kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (start.position) {
        int left = 0, top = 0, right = 0, bottom = 0;
        glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
        glfwSetWindowPos(window, (*start.position)[0] + left, (*start.position)[1] + top);
    }
    theme::install_window_icon(window);
    glfwSetDropCallback(window, on_drop);
    razad_platform::file_drag::watch(glfwGetX11Display());
    glfwShowWindow(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    auto repaint = std::make_shared<veriroz_razad::Repaint>();
    repaint->set_waker(glfwPostEmptyEvent);
    input_repaint = repaint.get();
    watch_input(window);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the GUI keeps no files of its own
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    // Pictures go to the GPU from here on; textures still alive after the frames end free nothing.
    auto textures = std::make_shared<razad_basis::texture::GlUploader>();
    razad_basis::texture::install(textures);
    // Kept parts of the painting stay on the GPU between frames.
    auto meshes = std::make_shared<razad_basis::mesh::GlRenderer>();
    razad_basis::mesh::install(meshes);

    GlfwWindow frame_window(window);
    {
        app::Services services;
        services.repaint = repaint;
        app::RazadApp razad(std::move(services));
        if (hooks.started) hooks.started(razad);
        repaint->input();  // the first frames lay the window out
        GLFWcursor* crosshair_cursor = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
        bool crosshair = false;
        std::optional<Shown> shown;
        while (!glfwWindowShouldClose(window)) {
            wait_for_frame(*repaint);
            if (glfwWindowShouldClose(window)) break;
            const bool for_input = repaint->frame_started();

            const auto frame_start = Clock::now();
            theme::prepare_frame();
            ImGui_ImplOpenGL3_NewFrame();
            // While the crosshair is shown the frame loop sets the pointer itself.
            if (crosshair) ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            else ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
            ImGui_ImplGlfw_NewFrame();
            feed_keys(*repaint);
            ImGui::NewFrame();
            keyboard_zoom();
            if (!g_dropped.empty()) razad.dropped_files = std::exchange(g_dropped, {});
            razad.update(frame_window);
            ImGui::Render();
            const std::uint64_t print = razad_basis::picture_print::of(*ImGui::GetDrawData());
            crosshair = razad_basis::widgets::take_crosshair();
            if (crosshair) {
                glfwSetCursor(window, crosshair_cursor);
                glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
            }

            // A frame whose picture is the one on screen is not drawn again (timers and answers
            // that changed nothing visible), unless input asks for it.
            int w = 0, h = 0;
            glfwGetFramebufferSize(window, &w, &h);
            const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
            const Shown now_shown{print, w, h, bg.x, bg.y, bg.z};
            if (for_input || shown != now_shown) {
                glViewport(0, 0, w, h);
                glClearColor(bg.x, bg.y, bg.z, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
                frame_window.set_cpu_ms(
                    std::chrono::duration<float, std::milli>(Clock::now() - frame_start).count() - razad.frame_wait_ms());
                glfwSwapBuffers(window);
                shown = now_shown;
                if (hooks.shown) hooks.shown(razad);
            }
            if (hooks.ended) hooks.ended(razad);

            veriroz_razad::end_frame(*repaint, print);
        }
        razad.on_exit();
        glfwDestroyCursor(crosshair_cursor);
    }
    textures->shutdown();
    razad_basis::texture::install(nullptr);
    meshes->shutdown();
    razad_basis::mesh::install(nullptr);
    repaint->set_waker({});
    input_repaint = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace veriroz_razad::app
