/*
 * Draws kept meshes inside ImGui frames. Adding a mesh queues a draw callback with a raw pointer
 * and keeps a shared reference beside it; when the backend reaches that command, the callback
 * hands the mesh to the installed renderer. The OpenGL renderer finds its buffers by the mesh's
 * serial, uploads what they lack and draws the runs with the shader already in use. A dying mesh
 * only reports its serial, and the next draw deletes the buffers, so the destructor of a mesh
 * needs no GL context.
 */
#include "basis/kept_mesh.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace razad_basis::mesh {

namespace {

// The renderer, and the meshes added to the frame being built (released once the next frame
// adds one); the meshes go first.
struct Globals {
    std::shared_ptr<Renderer> renderer;
    std::vector<std::shared_ptr<KeptMesh>> drawn;
    // Together with the frame number this tells one frame from the next; the number alone could be
    // equal in two ImGui contexts.
    const void* context = nullptr;
    int frame = -1;
    // A mesh released here calls forget through installed(), so the renderer must still exist.
    ~Globals() { drawn.clear(); }
};

Globals& globals() {
    static Globals g;
    return g;
}

std::shared_ptr<Renderer>& installed() { return globals().renderer; }

// The address of this function also marks mesh commands: of() recognises them by it.
void draw_mesh(const ImDrawList*, const ImDrawCmd* cmd) {
    if (const std::shared_ptr<Renderer>& r = installed()) r->draw(*static_cast<const KeptMesh*>(cmd->UserCallbackData));
}

}  // namespace

// Serials start at 1 and are not reused, so a new mesh at an old address cannot pick up the old
// one's buffers. The plain counter relies on the UI thread being the only caller.
KeptMesh::KeptMesh() {
    static std::uint64_t next = 0;
    serial_ = ++next;
}

KeptMesh::~KeptMesh() {
    if (const std::shared_ptr<Renderer>& r = installed()) r->forget(serial_);
}

void add_to(ImDrawList* dl, const std::shared_ptr<KeptMesh>& mesh) {
    Globals& g = globals();
    // The first mesh of a new frame releases those of the last one. Until then the queued commands
    // still point at them.
    if (g.context != ImGui::GetCurrentContext() || g.frame != ImGui::GetFrameCount()) {
        g.drawn.clear();
        g.context = ImGui::GetCurrentContext();
        g.frame = ImGui::GetFrameCount();
    }
    g.drawn.push_back(mesh);
    mesh->list_vertices_before_ = dl->VtxBuffer.Size;
    dl->AddCallback(draw_mesh, mesh.get());
}

const KeptMesh* of(const ImDrawCmd& cmd) {
    return cmd.UserCallback == draw_mesh ? static_cast<const KeptMesh*>(cmd.UserCallbackData) : nullptr;
}

// Dropping the last reference to a GlRenderer that was not shut down deletes GL objects, so its
// context must be current here.
void install(std::shared_ptr<Renderer> renderer) { installed() = std::move(renderer); }

// ---------------------------------------------------------------------------------------------
// OpenGL

struct GlRenderer::Buffers {
    std::uint64_t serial = 0;
    GLuint array = 0, vertices = 0, indices = 0;
    // No current program is reported as -1, so the first draw sets up the attributes.
    GLint program = -1;  // the shader the attributes were set up for
    GLint projection = -1;  // where that shader takes its projection
    // Differs from the revision 0 of a fresh mesh, so the first draw allocates storage.
    std::uint64_t revision = ~std::uint64_t{0};
    std::size_t vertex_room = 0, index_room = 0;  // the buffers' sizes, in elements
    // How many elements at the front of each buffer match the mesh.
    std::size_t vertices_sent = 0, indices_sent = 0;
};

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() { shutdown(); }

void GlRenderer::forget(std::uint64_t serial) { forgotten_.push_back(serial); }

// Needs the context current. A second call finds alive_ false and touches no GL, so the destructor
// may follow an explicit shutdown.
void GlRenderer::shutdown() {
    if (alive_)
        for (const auto& b : buffers_) {
            glDeleteBuffers(1, &b->vertices);
            glDeleteBuffers(1, &b->indices);
            glDeleteVertexArrays(1, &b->array);
        }
    buffers_.clear();
    alive_ = false;
}

void GlRenderer::draw(const KeptMesh& mesh) {
    if (!alive_) return;
    // Buffers of meshes that are gone.
    if (!forgotten_.empty()) {
        // The predicate also deletes the GL objects of each entry it gives up.
        std::erase_if(buffers_, [&](const std::unique_ptr<Buffers>& b) {
            if (std::find(forgotten_.begin(), forgotten_.end(), b->serial) == forgotten_.end()) return false;
            glDeleteBuffers(1, &b->vertices);
            glDeleteBuffers(1, &b->indices);
            glDeleteVertexArrays(1, &b->array);
            return true;
        });
        forgotten_.clear();
    }
    if (mesh.runs.empty()) return;
    auto found = std::find_if(buffers_.begin(), buffers_.end(), [&](const auto& b) { return b->serial == mesh.serial(); });
    // The entries are held by pointer, so b stays valid when the vector grows.
    Buffers* b = found != buffers_.end() ? found->get() : buffers_.emplace_back(std::make_unique<Buffers>()).get();
    GLint last_array = 0, last_buffer = 0, program = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &last_array);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &last_buffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (!b->array) {
        b->serial = mesh.serial();
        glGenVertexArrays(1, &b->array);
        glGenBuffers(1, &b->vertices);
        glGenBuffers(1, &b->indices);
    }
    // The vertex array goes first because it records the index buffer binding; the other way
    // round, the backend's own array would be changed.
    glBindVertexArray(b->array);
    glBindBuffer(GL_ARRAY_BUFFER, b->vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->indices);
    // Attribute locations belong to one program, so another shader needs them set again. Each
    // pointer call captures the vertex buffer bound above.
    if (b->program != program) {
        b->program = program;
        const auto p = static_cast<GLuint>(program);
        const GLint pos = glGetAttribLocation(p, "Position"), uv = glGetAttribLocation(p, "UV"),
                    colour = glGetAttribLocation(p, "Color");
        const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
        auto attribute = [&](GLint at, GLint n, GLenum type, GLboolean normalised, std::size_t offset) {
            // The shader has no active attribute of this name.
            if (at < 0) return;
            glEnableVertexAttribArray(static_cast<GLuint>(at));
            glVertexAttribPointer(static_cast<GLuint>(at), n, type, normalised, stride,
                                  reinterpret_cast<const void*>(offset));
        };
        attribute(pos, 2, GL_FLOAT, GL_FALSE, offsetof(ImDrawVert, pos));
        attribute(uv, 2, GL_FLOAT, GL_FALSE, offsetof(ImDrawVert, uv));
        attribute(colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ImDrawVert, col));
        b->projection = glGetUniformLocation(p, "ProjMtx");
    }
    // What the buffers lack: all of it after a rewrite or when they are too small, else what the
    // mesh appended since.
    const std::size_t nv = mesh.vertices.size(), ni = mesh.indices.size();
    constexpr std::size_t kv = sizeof(ImDrawVert), ki = sizeof(std::uint32_t);
    // With room for 100 vertices and 80 sent, a mesh of 90 uploads 10; one of 120 gets new storage
    // and is sent whole.
    if (b->revision != mesh.revision() || nv > b->vertex_room || ni > b->index_room || nv < b->vertices_sent ||
        ni < b->indices_sent) {
        // Sized by the vectors' capacity, so appends that do not reallocate the vector fit without
        // new storage.
        b->vertex_room = std::max(nv, mesh.vertices.capacity());
        b->index_room = std::max(ni, mesh.indices.capacity());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b->vertex_room * kv), nullptr, GL_DYNAMIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b->index_room * ki), nullptr, GL_DYNAMIC_DRAW);
        // New storage has undefined contents, so both buffers are sent from the start.
        b->vertices_sent = b->indices_sent = 0;
        b->revision = mesh.revision();
    }
    if (nv > b->vertices_sent)
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(b->vertices_sent * kv),
                        static_cast<GLsizeiptr>((nv - b->vertices_sent) * kv), mesh.vertices.data() + b->vertices_sent);
    if (ni > b->indices_sent)
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(b->indices_sent * ki),
                        static_cast<GLsizeiptr>((ni - b->indices_sent) * ki), mesh.indices.data() + b->indices_sent);
    b->vertices_sent = nv;
    b->indices_sent = ni;
    // Moved by the mesh's offset through the shader's projection, restored afterwards.
    const GLint projection = mesh.offset.x != 0 || mesh.offset.y != 0 ? b->projection : -1;
    GLfloat matrix[16] = {};
    if (projection >= 0) {
        glGetUniformfv(static_cast<GLuint>(program), projection, matrix);
        GLfloat moved[16];
        std::copy(std::begin(matrix), std::end(matrix), moved);
        // Column-major: the translation column gains column 0 times x plus column 1 times y, which
        // moves vertices before projection. With matrix[0] = 0.0025 and an offset of 40, moved[12]
        // grows by 0.1.
        for (int row = 0; row < 4; ++row) moved[12 + row] += matrix[row] * mesh.offset.x + matrix[4 + row] * mesh.offset.y;
        glUniformMatrix4fv(projection, 1, GL_FALSE, moved);
    }
    // The runs, clipped as the backend clips its own commands.
    const ImDrawData* frame = ImGui::GetDrawData();
    const ImVec2 off = frame->DisplayPos, scale = frame->FramebufferScale;
    const float height = frame->DisplaySize.y * scale.y;
    for (const Run& r : mesh.runs) {
        const ImVec2 lo{(r.clip.x - off.x) * scale.x, (r.clip.y - off.y) * scale.y};
        const ImVec2 hi{(r.clip.z - off.x) * scale.x, (r.clip.w - off.y) * scale.y};
        if (hi.x <= lo.x || hi.y <= lo.y || r.index_count == 0) continue;
        // GL counts rows from the bottom. At scale 2 and display height 600, a clip of (10, 20,
        // 110, 70) gives x 20, y 1200 - 140 = 1060, size 200 × 100.
        glScissor(static_cast<int>(lo.x), static_cast<int>(height - hi.y), static_cast<int>(hi.x - lo.x),
                  static_cast<int>(hi.y - lo.y));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(r.texture)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(r.first_index) * ki));
    }
    // The uniform lives in the program, so the backend's following commands would be shifted too.
    if (projection >= 0) glUniformMatrix4fv(projection, 1, GL_FALSE, matrix);
    glBindVertexArray(static_cast<GLuint>(last_array));
    // The vertex array restores its index buffer but not this binding.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(last_buffer));
}

}  // namespace razad_basis::mesh
