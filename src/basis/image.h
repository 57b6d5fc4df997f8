#pragma once
// Pictures in memory: the RGBA image every screen shows, decoding PNG, JPEG and WebP (the format
// recognised from the content, never from a file name), resampling, cutting out, and PNG and JPEG
// encoding.
//
// Bytes come and go as std::string_view / std::string, the form in which files, server bodies and
// offline copies carry them. Every function is safe on any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace razad_basis::image {

using razad_platform::Result;

// A picture of width × height pixels, rows from the top, each pixel 8-bit red, green, blue and
// alpha, not premultiplied. `pixels` holds exactly width × height × 4 bytes.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const RgbaImage&) const = default;
};

enum class Format { Png, Jpeg, Webp };

// The format of an encoded picture from its first bytes; none for anything else.
std::optional<Format> detect(std::string_view bytes);

// Limits of one decode. Both are checked before any pixel is decoded: the byte count at once, the
// pixel count from the size the file's header declares.
struct Caps {
    std::size_t max_bytes = std::size_t{64} << 20;
    // 512 MiB of RGBA pixels.
    std::uint64_t max_pixels = std::uint64_t{128} << 20;
};

// Decodes PNG, JPEG or WebP into RGBA. Fails with "Bild nicht lesbar: " and the cause (unknown
// format, a limit of `caps`, damaged or truncated data). Animated WebP is not supported.
Result<RgbaImage> decode(std::string_view bytes, const Caps& caps = {});

// As `fit_into(decode(bytes, caps), width, height)`; a large JPEG is decoded directly at a
// reduced scale that still covers the box, which saves most of the work.
Result<RgbaImage> decode_into(std::string_view bytes, std::uint32_t width, std::uint32_t height,
                              const Caps& caps = {});

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

// The size of a w × h picture scaled down to fit a box, aspect ratio kept (sides rounded, at
// least 1); the picture's own size when it fits already. Never larger than the picture.
Size fit_size(std::uint32_t w, std::uint32_t h, std::uint32_t box_w, std::uint32_t box_h);

// How `resize` weighs the source pixels: `Area` averages the area every target pixel covers (for
// reductions; an enlargement repeats pixels); `Triangle` is the tent filter, widened by the factor
// when reducing, so an enlargement blends neighbouring pixels linearly (bilinear).
enum class Filter { Area, Triangle };

// The picture scaled to exactly width × height (both at least 1).
RgbaImage resize(const RgbaImage& image, std::uint32_t width, std::uint32_t height, Filter filter = Filter::Area);

// The rectangle of w × h pixels from (x, y), clipped to the picture; at least 1 × 1 pixel of a
// picture that is not empty (a start beyond the picture is moved onto its last row or column).
RgbaImage crop(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// The picture scaled down to fit width × height with its aspect ratio kept (`fit_size`); returned
// unchanged when it fits already. Never enlarges.
RgbaImage fit_into(RgbaImage image, std::uint32_t width, std::uint32_t height);

// The picture as a PNG file (8-bit RGBA, fast compression). Fails with the encoder's cause.
Result<std::string> encode_png(const RgbaImage& image);

// The picture's colours as a baseline JPEG file of the given quality (1..100, 4:2:0); alpha is
// left out as it is (flatten first where it matters). Fails with the encoder's cause.
Result<std::string> encode_jpeg(const RgbaImage& image, int quality);

}  // namespace razad_basis::image
