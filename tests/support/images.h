#pragma once
// Picture files made by the tests: PNG (libpng), JPEG (turbojpeg) and WebP (libwebp) encoders
// independent of the program's own, and files whose header declares a huge picture.
#include <cstdint>
#include <string>

#include "basis/image.h"

namespace razad_test {

// A w × h picture whose colours vary with the position; alpha 255.
razad_basis::image::RgbaImage gradient(std::uint32_t w, std::uint32_t h);

std::string png_file(const razad_basis::image::RgbaImage& image);
// A PNG file read with libpng's row-by-row reader (chunk checksums and the zlib checksum checked),
// as 8-bit RGBA; the test fails and the picture is empty when libpng refuses the file or it is in
// another colour form.
razad_basis::image::RgbaImage png_rows(const std::string& file);
// A picture that is hard and easy to compress at once: noise, flat areas, thin lines and a
// gradient, in bands across the picture.
razad_basis::image::RgbaImage mixed(std::uint32_t w, std::uint32_t h, std::uint32_t seed);
std::string jpeg_file(const razad_basis::image::RgbaImage& image, int quality = 92);
std::string webp_file(const razad_basis::image::RgbaImage& image, bool lossless);

// A well-formed PNG start declaring w × h pixels, padded with an IDAT chunk to `bytes` bytes.
std::string png_bomb(std::uint32_t w, std::uint32_t h, std::size_t bytes);
// A small JPEG whose frame header is changed to declare w × h pixels.
std::string jpeg_bomb(std::uint16_t w, std::uint16_t h);
// A lossless WebP whose header declares w × h pixels (at most 16384 each).
std::string webp_bomb(std::uint32_t w, std::uint32_t h);

}  // namespace razad_test
