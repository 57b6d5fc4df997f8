#pragma once
// Pictures on the screen: an RGBA image uploaded as a texture the painter can draw
// (`ImTextureID`). UI thread only.
//
// Uploads go through one process-wide uploader. Until the program installs the OpenGL uploader
// (after creating its GL context) a fake one hands out counted ids without touching a GPU, so the
// editor's code and headless tests work unchanged.
#include <cstdint>
#include <memory>

#include <imgui.h>

#include "basis/image.h"

namespace razad_basis::texture {

// Makes and frees textures.
class Uploader {
public:
    virtual ~Uploader() = default;
    // Uploads the picture (linear filtering, clamped edges, no mipmaps); never larger than
    // `max_size` on either side.
    virtual ImTextureID upload(const image::RgbaImage& image) = 0;
    virtual void release(ImTextureID id) = 0;
    // The largest side a texture may have.
    virtual std::uint32_t max_size() const = 0;
};

// A shared texture: copies share one texture, the last one dropped frees it. An empty handle
// (default) draws nothing.
class Texture {
public:
    Texture() = default;

    explicit operator bool() const { return state_ != nullptr; }
    // What the painter takes; null for an empty handle.
    ImTextureID id() const;
    // The size of the picture that was uploaded (the texture itself may be smaller).
    std::uint32_t width() const;
    std::uint32_t height() const;
    ImVec2 size() const { return {static_cast<float>(width()), static_cast<float>(height())}; }
    // Handles sharing this texture (0 for an empty handle).
    long use_count() const { return state_.use_count(); }

    struct State;

private:
    friend Texture upload(const image::RgbaImage& image);
// How many pictures were uploaded so far in this run. A texture freed and a new one made may get
// the same id: a frame that draws "the same" ids after an upload may still show another picture.
std::uint64_t uploads();
    explicit Texture(std::shared_ptr<const State> s) : state_(std::move(s)) {}
    std::shared_ptr<const State> state_;
};

// Uploads the picture through the installed uploader, scaled down first when a side exceeds the
// uploader's `max_size`. An empty picture gives an empty handle.
Texture upload(const image::RgbaImage& image);
// How many pictures were uploaded so far in this run. A texture freed and a new one made may get
// the same id: a frame that draws "the same" ids after an upload may still show another picture.
std::uint64_t uploads();

// Installs the uploader for all later uploads; none puts back a fresh fake. Textures keep the
// uploader that made them.
void install(std::shared_ptr<Uploader> uploader);

// The OpenGL uploader of the current context (reads GL_MAX_TEXTURE_SIZE once). Its textures must
// be dropped before the context ends; `shutdown` makes later frees do nothing.
class GlUploader final : public Uploader {
public:
    GlUploader();
    ImTextureID upload(const image::RgbaImage& image) override;
    void release(ImTextureID id) override;
    std::uint32_t max_size() const override { return max_size_; }
    void shutdown() { alive_ = false; }

private:
    std::uint32_t max_size_ = 0;
    bool alive_ = true;
};

// The uploader without GPU: ids 1, 2, 3, … and counts of what was made and freed.
class FakeUploader final : public Uploader {
public:
    explicit FakeUploader(std::uint32_t max_size = 16384) : max_size_(max_size) {}
    ImTextureID upload(const image::RgbaImage& image) override;
    void release(ImTextureID id) override;
    std::uint32_t max_size() const override { return max_size_; }

    int uploads = 0;
    int releases = 0;
    int live() const { return uploads - releases; }
    // The size of the last picture handed to `upload`.
    image::Size last_size;

private:
    std::uint32_t max_size_;
};

}  // namespace razad_basis::texture
