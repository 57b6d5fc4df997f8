#pragma once
// Morphological opening of the dark parts of a gray image: removes strokes thinner than a wall.
#include <cstdint>
#include <span>
#include <vector>

namespace razad_planer::morph {

// The image with every dark pixel (gray < `light`, 128 by default) that does not survive an opening
// with a (2r + 1)-pixel square turned white; light pixels and surviving dark pixels keep their value.
std::vector<std::uint8_t> open(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                               std::uint32_t r, std::uint8_t light = 128);

enum class Direction { Rows, Columns };
enum class Operation { Erode, Dilate };

// One sliding-window pass of width 2r + 1 over every row or column of a 0/1 mask.
std::vector<std::uint8_t> pass(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                               std::uint32_t r, Direction direction, Operation operation);

}  // namespace razad_planer::morph
