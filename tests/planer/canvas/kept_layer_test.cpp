#include "planer/canvas/kept_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "basis/kept_mesh.h"
#include "support/headless.h"

using razad_planer::painting::ItemKey;
using razad_planer::painting::KeptLayer;

namespace {

// Long polylines of widths that draw both as thin and as thick lines, enough of them that the
// items waiting to be drawn are drawn on several threads.
struct Line {
    std::vector<ImVec2> points;
    ImU32 colour;
    float width;
};

std::vector<Line> lines() {
    std::vector<Line> out;
    std::uint32_t seed = 4242;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<float>((seed >> 8) % 1000); };
    for (int i = 0; i < 60; ++i) {
        Line& l = out.emplace_back();
        for (int p = 0; p < 5000; ++p) l.points.push_back({next() * 1.2f, next() * 0.8f});
        l.colour = IM_COL32(40 + i, 200 - i, 90, 255);
        l.width = 0.5f + static_cast<float>(i % 5);
    }
    return out;
}

void draw(ImDrawList* dl, const Line& l) {
    dl->AddPolyline(l.points.data(), static_cast<int>(l.points.size()), l.colour, ImDrawFlags_None, l.width + 3);
    dl->AddPolyline(l.points.data(), static_cast<int>(l.points.size()), l.colour | 0x00FF0000u, ImDrawFlags_None, l.width);
}

ItemKey key_of(const Line& l) {
    ItemKey key;
    key.add(l.colour).add(l.width).add(l.points.front()).add(l.points.size());
    return key;
}

struct Mesh {
    std::vector<ImDrawVert> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<razad_basis::mesh::Run> runs;
    ImVec2 offset;
};

// What the kept meshes of a frame draw, in order.
std::vector<Mesh> meshes(const ImDrawData* d) {
    std::vector<Mesh> out;
    for (int i = 0; i < d->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : d->CmdLists[i]->CmdBuffer)
            if (const auto* m = razad_basis::mesh::of(cmd)) out.push_back({m->vertices, m->indices, m->runs, m->offset});
    return out;
}

void expect_same(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ImDrawVert)));
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.offset.x, b.offset.x);
    EXPECT_EQ(a.offset.y, b.offset.y);
    ASSERT_EQ(a.runs.size(), b.runs.size());
    for (std::size_t i = 0; i < a.runs.size(); ++i) {
        EXPECT_EQ(a.runs[i].first_index, b.runs[i].first_index) << i;
        EXPECT_EQ(a.runs[i].index_count, b.runs[i].index_count) << i;
        EXPECT_EQ(a.runs[i].first_vertex, b.runs[i].first_vertex) << i;
        EXPECT_EQ(a.runs[i].vertex_count, b.runs[i].vertex_count) << i;
    }
}

}  // namespace

// Items whose drawing waits until all are known, many of them drawn on several threads straight
// into the mesh, leave the mesh as items drawn at once into the layer's draw list: in the first
// frame, after changes of a few items among kept ones, of all, and of none.
TEST(KeptLayer, WaitingItemsDrawnOnThreadsLeaveTheMeshOfItemsDrawnAtOnce) {
    Headless gui;
    std::vector<Line> all = lines();
    KeptLayer waiting, at_once;
    struct Case {
        const char* what;
        std::vector<std::size_t> changed;  // items whose colour changes before the frame
    };
    std::vector<std::size_t> every;
    for (std::size_t i = 0; i < all.size(); ++i) every.push_back(i);
    const Case cases[] = {
        {"first frame", {}},
        {"a few changed", {3, 4, 40}},
        {"none changed", {}},
        {"all changed", every},
        {"the first and the last changed", {0, all.size() - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i : c.changed) all[i].colour ^= 0x00000F0Fu;
        const ImDrawData* d = gui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            ItemKey state;
            const ImVec2 origin{17, -3};
            waiting.begin(dl, state, origin);
            std::vector<const Line*> later;
            for (const Line& l : all)
                if (!waiting.later(key_of(l))) later.push_back(&l);
            waiting.draw_waiting(
                dl,
                [&](std::size_t k) { return KeptLayer::Room{8 * later[k]->points.size(), 36 * later[k]->points.size()}; },
                [&](std::size_t k, ImDrawList* list) { draw(list, *later[k]); });
            waiting.end();
            at_once.begin(dl, state, origin);
            for (const Line& l : all) at_once.item(key_of(l), [&] { draw(dl, l); });
            at_once.end();
        });
        const std::vector<Mesh> drawn = meshes(d);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_GT(drawn[1].vertices.size(), 65536u * 4);
        expect_same(drawn[0], drawn[1]);
    }
}
