// The print of a finished frame: the same picture gives the same print, frame after frame; a
// change anywhere in what would be drawn (a vertex, a clip rectangle, a texture, a kept mesh's
// content or place, the display) gives another.
#include "basis/picture_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "basis/image.h"
#include "basis/kept_mesh.h"
#include "basis/texture.h"
#include "support/headless.h"

namespace mesh = razad_basis::mesh;
namespace picture_print = razad_basis::picture_print;

TEST(PicturePrint, EqualForTheSamePictureAndDifferentForEveryChange) {
    // The mesh must count in the print even with no renderer installed.
    mesh::install(nullptr);
    Headless ui;
    auto kept = std::make_shared<mesh::KeptMesh>();
    auto add_quad = [&](float x) {
        const auto first = static_cast<std::uint32_t>(kept->vertices.size());
        for (ImVec2 p : {ImVec2{x, 10}, ImVec2{x + 10, 10}, ImVec2{x + 10, 20}, ImVec2{x, 20}})
            kept->vertices.push_back({p, {0, 0}, IM_COL32(200, 10, 10, 255)});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) kept->indices.push_back(first + i);
        // The single run is replaced to cover the whole mesh: after the second quad it spans 12
        // indices and 8 vertices. With the old run the new quad would be stored but not drawn.
        kept->runs = {{0, static_cast<std::uint32_t>(kept->indices.size()), 0,
                       static_cast<std::uint32_t>(kept->vertices.size()), {0, 0, 1280, 820}, nullptr}};
    };
    add_quad(10);
    razad_basis::texture::Texture texture;
    // Read anew by every call of print(), so a change only has to set a value here.
    struct Scene {
        float line_end = 100;
        float clip_right = 600;
        ImVec2 size{1280, 820};
    } scene;
    auto print = [&] {
        // Set before the frame begins, because ImGui takes over the display size at its start.
        ImGui::GetIO().DisplaySize = scene.size;
        ImDrawData* data = ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            dl->PushClipRect({0, 0}, {scene.clip_right, 400});
            dl->AddLine({10, 10}, {scene.line_end, 50}, IM_COL32(0, 0, 255, 255), 2);
            // The texture has no id until the change that uploads it, so the image is missing from
            // the earlier pictures.
            if (texture.id()) dl->AddImage(texture.id(), {20, 20}, {40, 40});
            dl->PopClipRect();
            mesh::add_to(dl, kept);
        });
        // Taken at once: ImGui's draw data is only valid until the next frame starts.
        return picture_print::of(*data);
    };
    const std::uint64_t first = print();
    EXPECT_EQ(print(), first) << "the same picture again";

    // The changes add up, as none is undone. Each print is therefore compared with the one just
    // before it, not with the first.
    const struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"a line ends elsewhere", [&] { scene.line_end = 101; }},
        {"a clip rectangle is narrower", [&] { scene.clip_right = 599; }},
        {"a picture is uploaded", [&] { texture = razad_basis::texture::upload({2, 2, std::vector<std::uint8_t>(16, 255)}); }},
        {"a kept mesh grows", [&] { add_quad(40); }},
        {"a kept mesh is rewritten", [&] {
             // One colour changes while every count stays the same, so a print made from sizes
             // alone would miss it.
             kept->vertices[0].col = IM_COL32(0, 200, 0, 255);
             kept->rewritten();
         }},
        {"a kept mesh moves", [&] { kept->offset = {5, 0}; }},
        {"the display is larger", [&] { scene.size = {1400, 900}; }},
    };
    std::uint64_t last = print();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::uint64_t now = print();
        EXPECT_NE(now, last);
        EXPECT_EQ(print(), now) << "and stays so while nothing else changes";
        last = now;
    }
}

// A frame whose draw list holds nothing yet (no buffers at all) has a print too, and another one
// than the same frame with something drawn.
TEST(PicturePrint, AnEmptyDrawListHasItsOwnPrint) {
    // Provides the ImGui context that the shared data below belongs to.
    Headless ui;
    ImDrawList list(ImGui::GetDrawListSharedData());
    // Leaves the list with one empty command and no vertices.
    list._ResetForNewFrame();
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.DisplaySize = {100, 100};
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    // Makes sure that the case is the intended one: null buffers of length zero, which the print
    // has to cope with.
    ASSERT_EQ(list.VtxBuffer.Data, nullptr);
    ASSERT_EQ(list.IdxBuffer.Data, nullptr);
    const std::uint64_t empty = picture_print::of(data);
    EXPECT_EQ(picture_print::of(data), empty);
    // A list outside any window has no clip rectangle of its own yet.
    list.PushClipRectFullScreen();
    list.AddLine({0, 0}, {10, 10}, IM_COL32(0, 0, 0, 255));
    // data only points to the list, so it shows the line without being filled again.
    EXPECT_NE(picture_print::of(data), empty);
}
