// A window with an OpenGL context and Dear ImGui for the preview tools, which draw screens under
// Xvfb and save what they drew as PNG.
#pragma once

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "basis/image.h"
#include "basis/kept_mesh.h"
#include "basis/texture.h"
#include "basis/theme.h"

namespace razad_preview {

class PreviewGl {
public:
    // Opens the window and installs the texture uploader; `ok()` tells whether it worked.
    PreviewGl(int width, int height, const char* title) {
        if (!glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        window_ = glfwCreateWindow(width, height, title, nullptr, nullptr);
        if (!window_) return;
        glfwMakeContextCurrent(window_);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplGlfw_InitForOpenGL(window_, true);
        ImGui_ImplOpenGL3_Init("#version 130");
        uploader_ = std::make_shared<razad_basis::texture::GlUploader>();
        razad_basis::texture::install(uploader_);
        meshes_ = std::make_shared<razad_basis::mesh::GlRenderer>();
        razad_basis::mesh::install(meshes_);
    }
    ~PreviewGl() {
        if (window_) {
            uploader_->shutdown();
            meshes_->shutdown();
            razad_basis::mesh::install(nullptr);
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplGlfw_Shutdown();
            ImGui::DestroyContext();
        }
        glfwTerminate();
    }
    PreviewGl(const PreviewGl&) = delete;
    PreviewGl& operator=(const PreviewGl&) = delete;

    bool ok() const { return window_ != nullptr; }
    GLFWwindow* window() const { return window_; }

    // Starts a frame; `input`, when given, sets the frame's pointer after the window system's.
    template <class Input = void (*)()>
    void begin_frame(Input&& input = [] {}) {
        glfwPollEvents();
        razad_basis::theme::prepare_frame();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        input();
        ImGui::NewFrame();
    }

    // Renders the frame on `background`, saves it as PNG when `shot` names a file, and shows it.
    void end_frame(ImVec4 background, const std::filesystem::path* shot = nullptr) {
        ImGui::Render();
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window_, &fw, &fh);
        glViewport(0, 0, fw, fh);
        glClearColor(background.x, background.y, background.z, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (shot) save(fw, fh, *shot);
        glfwSwapBuffers(window_);
    }

private:
    // The framebuffer as PNG, top row first.
    static void save(int fw, int fh, const std::filesystem::path& file) {
        razad_basis::image::RgbaImage picture{static_cast<std::uint32_t>(fw), static_cast<std::uint32_t>(fh), {}};
        picture.pixels.resize(static_cast<std::size_t>(fw) * fh * 4);
        glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
        const std::size_t row = static_cast<std::size_t>(fw) * 4;
        for (int y = 0; y < fh / 2; ++y)
            std::swap_ranges(picture.pixels.begin() + y * row, picture.pixels.begin() + (y + 1) * row,
                             picture.pixels.begin() + (fh - 1 - y) * row);
        if (auto png = razad_basis::image::encode_png(picture)) std::ofstream(file, std::ios::binary) << png.value();
    }

    GLFWwindow* window_ = nullptr;
    std::shared_ptr<razad_basis::texture::GlUploader> uploader_;
    std::shared_ptr<razad_basis::mesh::GlRenderer> meshes_;
};

// Draws `body` into a window that fills the screen without padding, as the program's tabs are.
template <class Body>
void screen_window(Body&& body) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("##screen", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    body();
    ImGui::End();
}

}  // namespace razad_preview
