// Kept meshes: without a renderer their commands draw nothing and tell what they hold; with a
// display (under Xvfb) the OpenGL renderer draws a mesh pixel for pixel as the draw list draws the
// same triangles, after appends, reordered runs, a rewrite and a mesh grown past its buffers.
#include "basis/kept_mesh.h"

#include <GL/gl.h>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_impl_opengl3.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "support/headless.h"

namespace mesh = razad_basis::mesh;

namespace {

// Appends a quad of one colour to the mesh.
void quad(mesh::KeptMesh& m, ImVec2 a, ImVec2 b, ImU32 colour, ImVec2 uv) {
    // Taken before the push, because the indices count from the start of the mesh: a second quad
    // starts at 4 and gets 4, 5, 6, 4, 6, 7.
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (const ImVec2 p : {a, ImVec2{b.x, a.y}, b, ImVec2{a.x, b.y}}) m.vertices.push_back({p, uv, colour});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(first + i);
}

// A run over quads [from, to) of the mesh.
mesh::Run quads(std::uint32_t from, std::uint32_t to, ImVec4 clip, ImTextureID texture) {
    // Holds only while the mesh is filled through quad() alone, which adds 6 indices and 4
    // vertices at a time: quads(6, 8) covers 12 indices from 36 and 8 vertices from 24.
    return {from * 6, (to - from) * 6, from * 4, (to - from) * 4, clip, texture};
}

}  // namespace

TEST(KeptMeshes, ACommandDrawsNothingWithoutARendererAndTellsItsMesh) {
    // The installed renderer is shared by the whole program, so the test sets the state it needs
    // instead of relying on the test before it.
    mesh::install(nullptr);
    Headless gui;
    auto m = std::make_shared<mesh::KeptMesh>();
    quad(*m, {10, 10}, {20, 20}, IM_COL32(200, 10, 10, 255), {0, 0});
    m->runs.push_back(quads(0, 1, {0, 0, 100, 100}, nullptr));
    const ImDrawData* data = gui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Only what is painted after this mark is looked at, so the positions below count from the
        // first rectangle.
        const DrawMark before = mark(dl);
        dl->AddRectFilled({0, 0}, {4, 4}, IM_COL32(10, 200, 10, 255));
        mesh::add_to(dl, m);
        dl->AddRectFilled({4, 4}, {8, 8}, IM_COL32(10, 10, 200, 255));
        const Strokes p = painted_since(dl, before);
        // Painting order: the rectangle before, the mesh, the rectangle after.
        ASSERT_EQ(p.vertices.size(), 12u);
        // Each of the three shapes has four vertices, so the vertices 0, 4 and 8 are the first of
        // each.
        EXPECT_EQ(p.vertices[0].col, IM_COL32(10, 200, 10, 255));
        EXPECT_EQ(p.vertices[4].col, IM_COL32(200, 10, 10, 255));
        EXPECT_EQ(p.vertices[8].col, IM_COL32(10, 10, 200, 255));
        // Three shapes of two triangles give 18 corners. Corner 6 is the mesh's first, and its
        // clip must be the one of the run (right edge 100), not the window's.
        ASSERT_EQ(p.corners.size(), 18u);
        EXPECT_EQ(p.corners[6].col, IM_COL32(200, 10, 10, 255));
        EXPECT_EQ(p.corners[6].clip.z, 100.0f);
    });
    // The colour must also be found in the finished draw data, after the frame function has
    // returned.
    EXPECT_TRUE(drawn_in(data, IM_COL32(200, 10, 10, 255)));
}

TEST(GlMeshes, DrawAsTheDrawListDrawsTheSameTriangles) {
    // Without DISPLAY the condition ends before glfwInit() is called, so there is nothing to
    // terminate on this way out.
    if (!std::getenv("DISPLAY") || !glfwInit()) GTEST_SKIP() << "no display";
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // OpenGL 3.0 is the version that belongs to the "#version 130" shaders asked for below.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(160, 120, "meshes", nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        GTEST_SKIP() << "no OpenGL context";
    }
    glfwMakeContextCurrent(window);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplOpenGL3_Init("#version 130");
    {
        // The inner block lets go of the renderer and the mesh while the OpenGL context is still
        // current.
        auto renderer = std::make_shared<mesh::GlRenderer>();
        mesh::install(renderer);
        auto m = std::make_shared<mesh::KeptMesh>();
        int width = 0, height = 0;
        // The framebuffer may differ in size from the window asked for; display size, viewport and
        // pixel buffer all use what is read here.
        glfwGetFramebufferSize(window, &width, &height);
        // One frame: the mesh through its command, or its runs' triangles written into the draw
        // list; the framebuffer's pixels.
        auto frame = [&](bool through_mesh) {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
            io.DeltaTime = 1.0f / 60;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui::NewFrame();
            ImDrawList* dl = ImGui::GetBackgroundDrawList();
            // Ordinary rectangles before and after the mesh show whether the drawing around it in
            // the same list stays as it was.
            dl->AddRectFilled({0, 0}, {8, 8}, IM_COL32(90, 90, 90, 255));
            if (through_mesh) {
                mesh::add_to(dl, m);
            } else {
                for (const mesh::Run& r : m->runs) {
                    // The offset below is added to the vertices only. The clip rectangle goes in
                    // unmoved, which is the rule the kept mesh has to match.
                    dl->PushClipRect({r.clip.x, r.clip.y}, {r.clip.z, r.clip.w});
                    for (std::uint32_t i = r.first_index; i < r.first_index + r.index_count; ++i) {
                        // Every corner becomes a vertex of its own, so the mesh's indices need not
                        // be shifted to the draw list's numbering. At most 410 * 6 = 2460 corners
                        // are written.
                        dl->PrimReserve(1, 1);
                        // The index goes first: PrimWriteVtx moves _VtxCurrentIdx on, and the
                        // index would then point one vertex too far.
                        dl->PrimWriteIdx(static_cast<ImDrawIdx>(dl->_VtxCurrentIdx));
                        const ImDrawVert& v = m->vertices[m->indices[i]];
                        dl->PrimWriteVtx({v.pos.x + m->offset.x, v.pos.y + m->offset.y}, v.uv, v.col);
                    }
                    dl->PopClipRect();
                }
            }
            dl->AddRectFilled({150, 110}, {160, 120}, IM_COL32(90, 90, 90, 255));
            ImGui::Render();
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // The window's buffers are never swapped, so this reads the frame just drawn.
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            return pixels;
        };
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        ImGui_ImplOpenGL3_NewFrame();  // makes the font texture
        // Read after the call above, since the id is set when the texture is made.
        const ImTextureID font = ImGui::GetIO().Fonts->TexID;
        // Clip rectangles are left, top, right, bottom. The third quad spans x from 54 to 72, so
        // the edge at 70 cuts through it.
        const ImVec4 all{0, 0, 160, 120}, left{0, 0, 70, 120};
        auto same_pixels = [&](const char* what) {
            SCOPED_TRACE(what);
            const auto kept = frame(true);
            const auto drawn = frame(false);
            EXPECT_EQ(kept, drawn);
            // Drawn once more from what the buffers already hold.
            EXPECT_EQ(frame(true), drawn);
        };
        for (int i = 0; i < 6; ++i) {
            const float x = 10 + 22 * static_cast<float>(i);
            quad(*m, {x, 10}, {x + 18, 40}, IM_COL32(40 * i, 250 - 40 * i, 120, 255), white);
        }
        m->runs = {quads(0, 6, all, font)};
        same_pixels("first upload");
        // The quads are 40 wide and 30 apart, so neighbours overlap by 10 pixels; with alpha 160 a
        // wrong drawing order changes the blended colour there.
        for (int i = 0; i < 4; ++i) {
            const float x = 10 + 30 * static_cast<float>(i);
            quad(*m, {x, 50}, {x + 40, 80}, IM_COL32(230, 30 * i, 60, 160), white);  // half transparent, overlapping
        }
        // The four runs cover all ten quads once, out of order. Nothing but the longer vectors and
        // the new runs tells the renderer of the change, as rewritten() is not called.
        m->runs = {quads(6, 8, all, font), quads(0, 3, left, font), quads(8, 10, all, font), quads(3, 6, all, font)};
        same_pixels("appended, runs reordered and clipped");
        m->vertices[0].col = IM_COL32(255, 255, 0, 255);
        m->vertices[1].pos.x += 5;
        // The edits above leave both vectors at the same length, so the mesh has to be told that
        // old content changed.
        m->rewritten();
        same_pixels("rewritten");
        // Forty quads to a row and ten rows, by integer division, end at x 159 and y 113, inside
        // the window. The mesh grows from 40 to 1640 vertices.
        for (int i = 0; i < 400; ++i) {
            const float x = static_cast<float>(i % 40) * 4, y = 84 + static_cast<float>(i / 40) * 3;
            quad(*m, {x, y}, {x + 3, y + 2}, IM_COL32(i % 255, 80, 255 - i % 255, 255), white);
        }
        m->runs = {quads(0, 410, all, font)};
        same_pixels("grown past the buffers");
        m->offset = {7, -5};
        same_pixels("moved, the clip rectangles staying");
        m->offset = {0, 0};
        same_pixels("moved back");
        // Uninstalled first, so that no later command reaches a renderer that has been shut down;
        // the shutdown itself needs the context still current.
        mesh::install(nullptr);
        renderer->shutdown();
    }
    // Taken down in reverse order of creation: the backend needs both the ImGui context and the
    // OpenGL context of the window.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context);
    glfwDestroyWindow(window);
    glfwTerminate();
}
