/*
 * Clears thin dark strokes from a gray picture and keeps dark areas that a square of 2r + 1 pixels
 * fits into. The dark pixels become a 0/1 mask, which goes through two erosions and then two
 * dilations, one along the rows and one along the columns each time. Erosion must come first: it
 * deletes what is too thin, and dilation grows the rest back. The final mask decides which dark
 * pixels turn white.
 */
#include "planer/walls/morph.h"

#include <cstddef>

namespace razad_planer::morph {

std::vector<std::uint8_t> pass(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                               std::uint32_t r, Direction direction, Operation operation) {
    const std::size_t w = width, h = height;
    std::vector<std::uint8_t> out(w * h, 0);
    if (mask.size() < w * h) return out;
    const bool rows = direction == Direction::Rows;
    const std::size_t lines = rows ? h : w, len = rows ? w : h;
    const std::size_t step = rows ? 1 : w;
    const std::size_t full = 2 * std::size_t{r} + 1;
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t base = rows ? line * w : line;
        // The running count of ones in positions j − r … j + r, clipped to the line.
        std::size_t sum = 0;
        // Starts the count for position 0, where the window holds positions 0 to r.
        for (std::size_t k = 0; k < len && k <= r; ++k) sum += mask[base + k * step];
        for (std::size_t j = 0; j < len; ++j) {
            std::uint8_t v;
            // Erosion needs the whole window inside the line, so the outer r positions become 0.
            // With r = 1, 0 1 1 1 0 leaves its middle pixel, while 0 1 1 0 leaves none.
            if (operation == Operation::Erode) v = j >= r && j + r <= len - 1 && sum == full;
            else v = sum > 0;
            out[base + j * step] = v;
            if (j + r + 1 < len) sum += mask[base + (j + r + 1) * step];
            if (j >= r) sum -= mask[base + (j - r) * step];
        }
    }
    return out;
}

std::vector<std::uint8_t> open(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                               std::uint32_t r, std::uint8_t light) {
    std::vector<std::uint8_t> out(gray.begin(), gray.end());
    const std::size_t n = std::size_t{width} * height;
    if (r == 0 || width == 0 || height == 0 || gray.size() < n) return out;
    std::vector<std::uint8_t> mask(n);
    for (std::size_t i = 0; i < n; ++i) mask[i] = gray[i] < light;
    mask = pass(mask, width, height, r, Direction::Rows, Operation::Erode);
    mask = pass(mask, width, height, r, Direction::Columns, Operation::Erode);
    mask = pass(mask, width, height, r, Direction::Rows, Operation::Dilate);
    mask = pass(mask, width, height, r, Direction::Columns, Operation::Dilate);
    for (std::size_t i = 0; i < n; ++i) {
        if (gray[i] < light && !mask[i]) out[i] = 255;
    }
    return out;
}

}  // namespace razad_planer::morph
