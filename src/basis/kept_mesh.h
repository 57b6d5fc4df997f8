#pragma once
// Triangles that stay from frame to frame outside the draw lists: a painter keeps them in a
// `KeptMesh`, changes what changed, and puts one command into the frame's draw list that draws the
// mesh where it stands in the painting order. The vertices are not copied into the draw list each
// frame, and the OpenGL renderer uploads only what was added since it last drew the mesh.
// UI thread only.
//
// Until the program installs the OpenGL renderer (after creating its GL context) a mesh command
// draws nothing, so headless tests and benchmarks need no GPU; `of` lets tests read what a
// command would draw.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace razad_basis::mesh {

// A stretch of the mesh drawn with one clip rectangle and texture: `index_count` indices from
// `first_index`, which use the vertices from `first_vertex` on (`vertex_count` of them).
struct Run {
    std::uint32_t first_index = 0, index_count = 0;
    std::uint32_t first_vertex = 0, vertex_count = 0;
    ImVec4 clip{};
    ImTextureID texture = nullptr;
};

class KeptMesh {
public:
    KeptMesh();
    ~KeptMesh();
    KeptMesh(const KeptMesh&) = delete;
    KeptMesh& operator=(const KeptMesh&) = delete;

    // The triangles: indices count from the mesh's first vertex.
    std::vector<ImDrawVert> vertices;
    std::vector<std::uint32_t> indices;
    // What the next command draws, in order.
    std::vector<Run> runs;
    // Where the vertices are drawn: each at its position moved by this (the clip rectangles of
    // the runs are not moved). A painter that draws relative to a corner that moves, as a panned
    // plan does, keeps its triangles and changes only this.
    ImVec2 offset{0, 0};

    // Call after changing vertices or indices that were there before (appending needs nothing).
    void rewritten() { ++revision_; }
    std::uint64_t revision() const { return revision_; }
    std::uint64_t serial() const { return serial_; }
    // The draw list's vertex count when the mesh's command was added.
    int list_vertices_before() const { return list_vertices_before_; }

private:
    friend void add_to(ImDrawList* dl, const std::shared_ptr<KeptMesh>& mesh);
    std::uint64_t serial_;
    std::uint64_t revision_ = 0;
    int list_vertices_before_ = 0;
};

// Adds the command that draws the mesh's runs, and holds the mesh until the next frame, so that a
// painter dropped before this frame is rendered leaves nothing dangling. The mesh must stay
// unchanged until the frame is rendered.
void add_to(ImDrawList* dl, const std::shared_ptr<KeptMesh>& mesh);
// The mesh a command draws, or none.
const KeptMesh* of(const ImDrawCmd& cmd);

// Draws meshes; installed by the program once it has a GL context.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const KeptMesh& mesh) = 0;
    // The mesh with this serial is gone: its GPU buffers may go.
    virtual void forget(std::uint64_t serial) = 0;
};

// Installs the renderer for all later frames; none makes mesh commands draw nothing.
void install(std::shared_ptr<Renderer> renderer);

// The OpenGL renderer for the backend's shader (it is called while that shader is in use): one
// vertex and index buffer per mesh, grown and filled by what the mesh appended since the last
// draw, or filled anew after a rewrite. `shutdown` before the context ends frees the buffers.
class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    void draw(const KeptMesh& mesh) override;
    void forget(std::uint64_t serial) override;
    void shutdown();

    struct Buffers;

private:
    std::vector<std::unique_ptr<Buffers>> buffers_;
    std::vector<std::uint64_t> forgotten_;
    bool alive_ = true;
};

}  // namespace razad_basis::mesh
