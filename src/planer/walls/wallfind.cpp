/*
 * Measures the dark band under a clicked pixel and the mean gray along a segment, and hashes the
 * pixels of a picture, which is row-major with one byte per pixel. The band search moves a light
 * click to the nearest dark pixel, counts dark runs along the row and the column, takes the
 * shorter as the thickness and follows the longer one from the band's centre to both ends. Nothing
 * is kept between calls.
 */
#include "planer/walls/wallfind.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/hash.h"

namespace razad_planer::wallfind {

namespace {

bool dark(std::uint8_t v) { return v < 128; }

}  // namespace

std::optional<RasterFeature> raster_feature(std::span<const std::uint8_t> gray, std::size_t width,
                                            std::size_t height, std::size_t x, std::size_t y) {
    if (width == 0 || height == 0 || gray.size() < width * height || x >= width || y >= height) return std::nullopt;
    auto at = [&](std::ptrdiff_t px, std::ptrdiff_t py) {
        return gray[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)];
    };
    const auto w = static_cast<std::ptrdiff_t>(width), h = static_cast<std::ptrdiff_t>(height);
    // A dark run from (px, py) stepping by (dx, dy), the start included.
    auto run = [&](std::ptrdiff_t px, std::ptrdiff_t py, int dx, int dy) {
        std::ptrdiff_t n = 0;
        // The bounds are tested before the read, so a run stops at the picture's edge. A light
        // start gives 0.
        while (px >= 0 && py >= 0 && px < w && py < h && dark(at(px, py))) {
            ++n;
            px += dx;
            py += dy;
        }
        return n;
    };
    auto x0 = static_cast<std::ptrdiff_t>(x), y0 = static_cast<std::ptrdiff_t>(y);
    if (!dark(at(x0, y0))) {
        std::optional<std::pair<std::ptrdiff_t, std::ptrdiff_t>> best;
        int best_d = std::numeric_limits<int>::max();
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const std::ptrdiff_t px = x0 + dx, py = y0 + dy;
                if (px < 0 || py < 0 || px >= w || py >= h || !dark(at(px, py))) continue;
                // Strictly less, so of equally near pixels the first scanned wins: the topmost,
                // then the leftmost.
                if (dx * dx + dy * dy < best_d) {
                    best_d = dx * dx + dy * dy;
                    best = {px, py};
                }
            }
        if (!best) return std::nullopt;
        x0 = best->first;
        y0 = best->second;
    }
    const std::ptrdiff_t left = run(x0, y0, -1, 0), right = run(x0, y0, 1, 0);
    const std::ptrdiff_t up = run(x0, y0, 0, -1), down = run(x0, y0, 0, 1);
    // Both runs count the seed, hence the minus 1.
    const std::ptrdiff_t across_row = left + right - 1, across_column = up + down - 1;
    const std::ptrdiff_t m = std::min(across_row, across_column);
    if (m <= 0) return std::nullopt;
    // A tie, such as a square blob, counts as horizontal.
    const bool vertical = across_column > across_row;
    // Recentres across the band only. With x0 = 10, left = 3 and right = 5 the dark columns are 8
    // to 14, across_row is 7 and xc is 11.
    const std::ptrdiff_t xc = vertical ? x0 - left + 1 + across_row / 2 : x0;
    const std::ptrdiff_t yc = vertical ? y0 : y0 - up + 1 + across_column / 2;
    // A quarter of the thickness keeps the averaging square off the band's edges: 7 gives r = 1, a
    // 3 by 3 square, and below 4 only the centre pixel is read.
    const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(std::floor(static_cast<double>(m) * 0.25));
    double sum = 0;
    std::size_t count = 0;
    for (std::ptrdiff_t py = yc - r; py <= yc + r; ++py)
        for (std::ptrdiff_t px = xc - r; px <= xc + r; ++px) {
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            sum += at(px, py);
            ++count;
        }
    RasterFeature f;
    f.thickness = static_cast<double>(m);
    f.gray = sum / static_cast<double>(std::max<std::size_t>(count, 1));
    const auto fx = static_cast<double>(xc), fy = static_cast<double>(yc);
    if (vertical) {
        // The centre lies within the seed's dark run, so each run is at least 1 and the end is the
        // last dark pixel.
        f.a = {fx, fy - static_cast<double>(run(xc, yc, 0, -1) - 1)};
        f.b = {fx, fy + static_cast<double>(run(xc, yc, 0, 1) - 1)};
    } else {
        f.a = {fx - static_cast<double>(run(xc, yc, -1, 0) - 1), fy};
        f.b = {fx + static_cast<double>(run(xc, yc, 1, 0) - 1), fy};
    }
    return f;
}

double mean_gray(std::span<const std::uint8_t> gray, std::size_t width, std::size_t height,
                 const std::array<double, 4>& s) {
    // Casting a double outside the integer's range is undefined, so negatives and NaN become 0 and
    // huge values saturate, which the bounds test then rejects.
    auto index = [](double v) -> std::uint64_t {
        if (!(v > 0)) return 0;
        if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(v);
    };
    double sum = 0;
    std::size_t count = 0;
    // Both ends are sampled. On a short segment several samples hit the same pixel, and each
    // counts.
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        const std::uint64_t col = index(s[0] + (s[2] - s[0]) * t), row = index(s[1] + (s[3] - s[1]) * t);
        if (col >= width || row >= height || row * width + col >= gray.size()) continue;
        sum += gray[row * width + col];
        ++count;
    }
    return sum / static_cast<double>(std::max<std::size_t>(count, 1));
}

// Only the bytes are hashed, not the shape: a 2 by 3 and a 3 by 2 picture with equal bytes match,
// so width and height must be compared as well.
std::uint64_t digest_of(std::span<const std::uint8_t> gray) {
    return razad_shared::hash::Fnv1a{}
        .add({reinterpret_cast<const char*>(gray.data()), gray.size()})
        .value();
}

}  // namespace razad_planer::wallfind
