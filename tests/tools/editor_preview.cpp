// Draws the "Grundriss" screen in a real window and saves it as a PNG, for looking at it under
// Xvfb: editor_preview <scene> <out.png> with the scenes plan, import, keys and dark.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "basis/image.h"
#include "basis/texture.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/editor/sample_plan.h"

namespace model = razad_shared::model;
namespace image = razad_basis::image;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string scene = argv[1];
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(1400, 860, "Grundriss", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    razad_basis::theme::install(scene == "dark" ? razad_basis::theme::ThemeMode::Dark
                                                : razad_basis::theme::ThemeMode::Light);
    auto uploader = std::make_shared<razad_basis::texture::GlUploader>();
    razad_basis::texture::install(uploader);
    {
        razad_planer::FloorPlanEditor ed;
        model::Project p;
        p.id = "p1";
        p.floors = {model::Floor{"eg", "Erdgeschoss", true, "Musterplan", razad_planer::kSamplePlanCrop,
                                 razad_planer::kSamplePlanWidthM, {}},
                    model::Floor{"og", "Obergeschoss", false, {}, {}, {}, {}},
                    model::Floor{"ug", "Keller", false, {}, {}, {}, {}}};
        model::Wall w;
        w.id = "w1";
        w.x1 = 0.2, w.y1 = 0.5, w.x2 = 0.6, w.y2 = 0.5;
        w.wall_type = "sia-mauerwerk";
        w.material = model::WallMaterial::Brick;
        p.walls.push_back(w);
        ed.load_project(p);
        ed.server_backed = scene != "keys";
        ed.set_plan("eg", {razad_planer::sample_plan_image()});
        ed.selection = razad_planer::Selection{razad_planer::Selection::Kind::Wall, 0};
        ed.set_message("Musterplan übernommen, wird gespeichert …");
        ed.set_versions("eg", std::vector<model::PlanVersion>{
                                  model::PlanVersion{3, "eg", "2025-03-07T13:05:59Z", "Anna", "Musterplan", "", 4, 9, 0},
                                  model::PlanVersion{2, "eg", "2025-02-01T08:00:00Z", "Anna", {}, "vor Umbau", 2, 3, 0}});
        if (scene == "import") {
            ed.plan_file = "Wohnhaus.pdf";
            auto sample = razad_planer::sample_plan_image();
            std::vector<razad_basis::PdfPage> pages;
            for (std::size_t i = 1; i <= 3; ++i)
                pages.push_back({"", image::resize(sample, 600, 455), i});
            ed.set_pdf_pages(std::move(pages));
        }
        if (scene == "keys") {
            ed.keys_open = true;
            ed.rebinding = razad_planer::KeyAction::Wall;
        }
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 2) ed.fit_pending = true;  // as when the image arrives after the bars were measured
            glfwPollEvents();
            razad_basis::theme::prepare_frame();
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            const ImGuiViewport* vp = ImGui::GetMainViewport();
            ImGui::SetNextWindowPos(vp->WorkPos);
            ImGui::SetNextWindowSize(vp->WorkSize);
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
            ImGui::Begin("##screen", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                             ImGuiWindowFlags_NoSavedSettings);
            ImGui::PopStyleVar();
            ed.ui(true);
            ImGui::End();
            ed.keys_window();
            ImGui::Render();
            int fw = 0, fh = 0;
            glfwGetFramebufferSize(window, &fw, &fh);
            glViewport(0, 0, fw, fh);
            glClearColor(0.5f, 0.5f, 0.5f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            if (frame == 5 && std::getenv("PREVIEW_DEBUG")) {
                for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows)
                    std::fprintf(stderr, "%s pos %.0f,%.0f size %.0f,%.0f active %d\n", win->Name, win->Pos.x, win->Pos.y,
                                 win->Size.x, win->Size.y, win->Active);
            }
            if (frame == 5) {
                image::RgbaImage shot{static_cast<std::uint32_t>(fw), static_cast<std::uint32_t>(fh), {}};
                shot.pixels.resize(static_cast<std::size_t>(fw) * fh * 4);
                glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, shot.pixels.data());
                for (int y = 0; y < fh / 2; ++y)
                    std::swap_ranges(shot.pixels.begin() + y * fw * 4, shot.pixels.begin() + (y + 1) * fw * 4,
                                     shot.pixels.begin() + (fh - 1 - y) * fw * 4);
                if (auto png = image::encode_png(shot)) std::ofstream(argv[2], std::ios::binary) << png.value();
            }
            glfwSwapBuffers(window);
        }
    }
    uploader->shutdown();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwTerminate();
    return 0;
}
