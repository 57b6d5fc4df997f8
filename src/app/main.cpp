// The program: opens the window and runs the frame loop until the window is closed.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/fonts.h"
#include "app/repaint.h"
#include "shared/version.h"

namespace {

constexpr int kWidth = 1280, kHeight = 820;
constexpr int kMinWidth = 960, kMinHeight = 600;
constexpr float kFontSize = 16.0f;
// Frames drawn after every wake, so that ImGui settles (hover and click states need one more).
constexpr int kSettleFrames = 2;

void report_glfw_error(int code, const char* text) { std::fprintf(stderr, "GLFW-Fehler %d: %s\n", code, text); }

// Waits until the next frame is due: an input event, a requested repaint time, or a wake.
void wait_for_frame(const veriroz_razad::Repaint& repaint) {
    // No value means nothing is scheduled, so the wait ends only with an event. A positive time
    // also ends by timeout, 250 ms being passed as 0.25 seconds. A time already due just collects
    // pending events.
    auto wait = repaint.wait_time();
    if (!wait)
        glfwWaitEvents();
    else if (wait->count() > 0)
        glfwWaitEventsTimeout(std::chrono::duration<double>(*wait).count());
    else
        glfwPollEvents();
}

void draw(const veriroz_razad::Fonts& fonts, const std::string& version) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The window is placed anew every frame, so it fills the work area after each resize.
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::TextUnformatted("VeRiroz Razad");
    ImGui::PushFont(fonts.mono);
    ImGui::TextUnformatted(version.c_str());
    ImGui::PopFont();
    ImGui::End();
}

}  // namespace

int main() {
    // Set before glfwInit, which GLFW allows, so that a failing start is reported too.
    glfwSetErrorCallback(report_glfw_error);
    if (!glfwInit()) return 1;
    // OpenGL 3.0 goes with the "#version 130" shaders requested below; change both together. Hints
    // affect only windows created after them.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "VeRiroz Razad");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "veriroz-razad");

    const std::string version = razad_shared::version_label();
    const std::string title = "VeRiroz Razad " + version;
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, title.c_str(), nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return 1;
    }
    glfwSetWindowSizeLimits(window, kMinWidth, kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    // The swap interval, the OpenGL backend and all drawing act on the current context, so this
    // has to come first.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the GUI keeps no files of its own
    ImGui::StyleColorsLight();
    // Needs the ImGui context created above, whose font atlas it fills, and has to run before the
    // first frame.
    const veriroz_razad::Fonts fonts = veriroz_razad::install_fonts(kFontSize);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    veriroz_razad::Repaint repaint;
    // A wake posts an empty event, which ends glfwWaitEvents. GLFW allows this call from any
    // thread.
    repaint.set_waker(glfwPostEmptyEvent);

    // The first two frames are drawn without waiting. After that the loop sleeps, and each wake
    // draws its own frame and sets this to 2 - 1 = 1, giving one more frame before the next sleep.
    int settle = kSettleFrames;
    while (!glfwWindowShouldClose(window)) {
        if (settle > 0) {
            glfwPollEvents();
            --settle;
        } else {
            wait_for_frame(repaint);
            settle = kSettleFrames - 1;
        }
        // The close request may have arrived during the wait; leaving here avoids drawing one more
        // frame.
        if (glfwWindowShouldClose(window)) break;
        repaint.frame_started();

        // Both backends have to prepare their input and size data before ImGui::NewFrame uses it.
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        draw(fonts, version);
        ImGui::Render();

        int w = 0, h = 0;
        // The viewport counts in pixels, which differ from window units on scaled displays.
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        glClearColor(bg.x, bg.y, bg.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
    }

    // Removed before GLFW ends, so that a later wake does not call into a terminated library.
    repaint.set_waker({});
    // Tears down in reverse: the backends need the ImGui context, and the OpenGL one also needs
    // the window's context still current.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
