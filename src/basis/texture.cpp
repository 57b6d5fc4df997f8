/*
 * Turns RGBA pictures into textures behind shared handles, using whichever uploader is installed.
 * `upload` checks the pixel buffer, fetches the uploader under the lock, shrinks a picture that
 * exceeds its limit and wraps the id in a `State`. That state holds on to the uploader that made
 * the id, so the texture is freed through the same one even after `install` has put another in
 * place. The OpenGL calls need their context current on the calling thread.
 */
#include "basis/texture.h"

#include <GL/gl.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace razad_basis::texture {

struct Texture::State {
    std::shared_ptr<Uploader> uploader;
    ImTextureID id = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    State(std::shared_ptr<Uploader> u, ImTextureID i, std::uint32_t w, std::uint32_t h)
        : uploader(std::move(u)), id(i), width(w), height(h) {}
    // Runs when the last handle goes. The member `uploader` is destroyed only after this body, so
    // it is still alive for the call.
    ~State() {
        if (uploader && id) uploader->release(id);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

namespace {

std::mutex g_lock;
std::shared_ptr<Uploader> g_uploader;
std::atomic<std::uint64_t> g_uploads{0};

std::shared_ptr<Uploader> current() {
    std::lock_guard lock(g_lock);
    if (!g_uploader) g_uploader = std::make_shared<FakeUploader>();
    return g_uploader;
}

ImTextureID as_id(std::uintptr_t n) { return reinterpret_cast<ImTextureID>(n); }

}  // namespace

ImTextureID Texture::id() const { return state_ ? state_->id : nullptr; }
std::uint32_t Texture::width() const { return state_ ? state_->width : 0; }
std::uint32_t Texture::height() const { return state_ ? state_->height : 0; }

Texture upload(const image::RgbaImage& image) {
    // Refuses a buffer too short for its stated size, which `glTexImage2D` would read past: 2 by 2
    // pixels need 16 bytes.
    if (image.empty() || image.pixels.size() < std::size_t{image.width} * image.height * 4) return {};
    auto uploader = current();
    const std::uint32_t limit = uploader->max_size();
    ImTextureID id = nullptr;
    if (image.width > limit || image.height > limit)
        id = uploader->upload(image::fit_into(image, limit, limit));
    else
        id = uploader->upload(image);
    if (!id) return {};
    ++g_uploads;
    // Keeps the size from before any shrinking, so layout by `size` does not depend on the
    // uploader's limit.
    return Texture(std::make_shared<const Texture::State>(std::move(uploader), id, image.width, image.height));
}

std::uint64_t uploads() { return g_uploads; }

void install(std::shared_ptr<Uploader> uploader) {
    std::lock_guard lock(g_lock);
    g_uploader = uploader ? std::move(uploader) : std::make_shared<FakeUploader>();
}

// --- OpenGL ---------------------------------------------------------------------------------

GlUploader::GlUploader() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    max_size_ = size > 0 ? static_cast<std::uint32_t>(size) : 2048;
}

ImTextureID GlUploader::upload(const image::RgbaImage& image) {
    GLint previous = 0, alignment = 0, row_length = 0;
    // Other drawing code may share this context, so the binding and unpack settings changed below
    // are read first and put back at the end.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    if (tex == 0) return nullptr;
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The rows are tightly packed at four bytes a pixel; a row length left over from elsewhere
    // would skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return as_id(tex);
}

void GlUploader::release(ImTextureID id) {
    if (!alive_) return;
    auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    glDeleteTextures(1, &tex);
}

// --- Fake -----------------------------------------------------------------------------------

ImTextureID FakeUploader::upload(const image::RgbaImage& image) {
    last_size = {image.width, image.height};
    // Counts before use, so the first id is 1 and not the null that means failure.
    return as_id(static_cast<std::uintptr_t>(++uploads));
}

void FakeUploader::release(ImTextureID) { ++releases; }

}  // namespace razad_basis::texture
