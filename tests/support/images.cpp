/*
 * Makes test pictures, encodes them with the image libraries directly, and builds files whose
 * headers declare sizes their data does not back. The encoders take tightly packed RGBA rows, four
 * bytes a pixel, as gradient and mixed lay them out. The huge PNG and WebP are put together byte
 * by byte with the helpers below, while the JPEG is a real small file with its size overwritten.
 * Trouble in a library is reported as a test failure, mostly without stopping the function.
 */
#include "support/images.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace razad_test {

namespace img = razad_basis::image;

namespace {

// Highest byte first, as PNG stores its numbers: 258 becomes 0, 0, 1, 2.
void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Lowest byte first, as RIFF and WebP store theirs.
void put32le(std::string& s, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the checksum covers the type and the data, so both are
// joined before crc32. The type must have four characters.
void png_chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

img::RgbaImage gradient(std::uint32_t w, std::uint32_t h) {
    img::RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * w + x) * 4;
            // Red runs from 0 to 255 across the width: five pixels give 0, 63, 127, 191, 255. The
            // lower bound of 1 avoids dividing by zero in a picture one pixel wide.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max<std::uint32_t>(w - 1, 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max<std::uint32_t>(h - 1, 1));
            // Wraps at 256, so blue repeats every 64 steps of x + y.
            p[2] = static_cast<std::uint8_t>((x + y) * 4);
            p[3] = 255;
        }
    return image;
}

std::string png_file(const img::RgbaImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no memory to write to and only reports the size needed; the second one
    // writes. A row stride of 0 means packed rows.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

img::RgbaImage png_rows(const std::string& file) {
    struct Source {
        const std::string* file;
        std::size_t at;
    } source{&file, 0};
    img::RgbaImage image;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Nothing with a destructor is made after this point: libpng's errors jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng refuses the file";
        return {};
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // libpng expects exactly n bytes, so a short file has to end in png_error, which jumps to
        // the setjmp branch above and does not return.
        if (n > s->file->size() - s->at) png_error(p, "truncated");
        std::memcpy(out, s->file->data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    const bool rgba = png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA &&
                      png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (rgba) {
        image.width = png_get_image_width(png, info);
        image.height = png_get_image_height(png, info);
        image.pixels.resize(std::size_t{image.width} * image.height * 4);
        rows.resize(image.height);
        // The row pointers lead into the picture itself, so libpng decodes straight into it;
        // pixels must not be resized after this.
        for (std::uint32_t y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + std::size_t{y} * image.width * 4;
        png_read_image(png, rows.data());
        // Reads on to the end chunk, so that damage behind the last row is noticed too.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!rgba) ADD_FAILURE() << "not an 8-bit RGBA PNG";
    return rgba ? image : img::RgbaImage{};
}

// Bands are 16 rows high and repeat every 64: row 70 is in band 70 / 16 = 4, and 4 % 4 = 0 makes
// it noise. The seed runs on from pixel to pixel, so the same size and seed give the same picture.
img::RgbaImage mixed(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    img::RgbaImage image = gradient(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * w + x) * 4;
            switch ((y / 16) % 4) {
                case 0:  // noise, alpha included
                    for (int c = 0; c < 4; ++c) {
                        seed = seed * 1664525u + 1013904223u;
                        // The top byte is taken because the low bits of such a generator repeat
                        // after short periods.
                        p[c] = static_cast<std::uint8_t>(seed >> 24);
                    }
                    break;
                case 1:  // flat
                    p[0] = 250, p[1] = 250, p[2] = 240, p[3] = 255;
                    break;
                case 2:  // white with thin lines
                    std::memset(p, x % 13 == 0 || y % 7 == 0 ? 0 : 255, 3);
                    p[3] = 255;
                    break;
                default:  // the gradient as it is
                    break;
            }
        }
    return image;
}

// JPEG has no alpha, so that channel is dropped, and colour is stored at half resolution both
// ways. The library allocates the buffer, which therefore goes back through tjFree.
std::string jpeg_file(const img::RgbaImage& image, int quality) {
    tjhandle tj = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, image.pixels.data(), static_cast<int>(image.width), 0, static_cast<int>(image.height),
                               TJPF_RGBA, &buffer, &size, TJSAMP_420, quality, 0);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(tj);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    tjFree(buffer);
    tjDestroy(tj);
    return out;
}

// Lossy files use quality 80. The simple lossless call may change the colours of fully transparent
// pixels, so compare those by alpha only.
std::string webp_file(const img::RgbaImage& image, bool lossless) {
    std::uint8_t* buffer = nullptr;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(image.pixels.data(), w, h, w * 4, &buffer)
                                      : WebPEncodeRGBA(image.pixels.data(), w, h, w * 4, 80.0f, &buffer);
    EXPECT_GT(size, 0u);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    WebPFree(buffer);
    return out;
}

std::string png_bomb(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    png_chunk(out, "IHDR", ihdr);
    // The 24 bytes are the length, type and checksum of the IDAT and IEND chunks, 12 each. For
    // 1000 bytes, 33 are written already, which leaves 943 of padding. A request below 57 bytes
    // still gives 57.
    const std::size_t idat = bytes > out.size() + 24 ? bytes - out.size() - 24 : 0;
    png_chunk(out, "IDAT", std::string(idat, '\0'));
    png_chunk(out, "IEND", "");
    return out;
}

std::string jpeg_bomb(std::uint16_t w, std::uint16_t h) {
    std::string jpeg = jpeg_file(gradient(16, 16));
    const std::size_t sof = jpeg.find("\xFF\xC0", 2);
    EXPECT_NE(sof, std::string::npos);
    // Behind the two marker bytes come two of length and one of precision, then the height before
    // the width, high byte first.
    jpeg[sof + 5] = static_cast<char>(h >> 8);
    jpeg[sof + 6] = static_cast<char>(h & 0xFF);
    jpeg[sof + 7] = static_cast<char>(w >> 8);
    jpeg[sof + 8] = static_cast<char>(w & 0xFF);
    return jpeg;
}

// Both sizes must lie between 1 and 16384: 16384 - 1 just fills 14 bits, and a larger width would
// spill into the height.
std::string webp_bomb(std::uint32_t w, std::uint32_t h) {
    // VP8L: signature 0x2F, then width - 1 and height - 1 in 14 bits each, alpha, version 0.
    const std::uint32_t bits = (w - 1) | ((h - 1) << 14) | (1u << 28);
    std::string body("\x2F", 1);
    put32le(body, bits);
    body += std::string(4096, '\0');
    std::string out = "RIFF";
    // The RIFF size counts what follows it: four bytes of "WEBP", eight of chunk header and the
    // body.
    put32le(out, static_cast<std::uint32_t>(4 + 8 + body.size()));
    out += "WEBPVP8L";
    put32le(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

}  // namespace razad_test
