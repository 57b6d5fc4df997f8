/*
 * Turns a clean drawing into an imitation of a scan, repeatable from a seed. A seed is first drawn
 * into a look, which can be printed as a short text, and the look is then applied to a picture.
 * The colours are worked on as float planes, so light and blur add no rounding of their own before
 * the noise is added and the bytes are written. JPEG comes last because it works on the finished
 * bytes.
 */
#include "support/scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "support/images.h"
#include "support/wall_families_build.h"

namespace razad_test::scan {

namespace img = razad_basis::image;
using razad_test::wall_families::build::Rng;

// The light's angle and the noise seed are not printed, so the text alone does not give the same
// scan again.
std::string Look::text() const {
    char buf[160];
    int n = std::snprintf(buf, sizeof buf, "paper %.0f, ink %.0f", paper, ink);
    auto more = [&](const char* format, double v) {
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), format, v);
    };
    if (light > 0) more(", light ±%.0f", light);
    if (blur > 0) more(", blur %.1f", blur);
    if (noise > 0) more(", noise %.1f", noise);
    // The quality is an int, but it passes through the double parameter of the lambda, which is
    // what %.0f needs.
    if (jpeg > 0) more(", JPEG %.0f", jpeg);
    return buf;
}

// The order of the draws is part of what a seed means: a property left out draws no value, so
// moving or adding a draw changes the looks that existing seeds give.
Look look_of(std::uint64_t seed) {
    Rng rng(seed * 0x9E3779B97F4A7C15ull + 0x5CA9);
    Look l;
    l.paper = std::round(195 + 55 * rng.unit());
    l.ink = std::round(70 * rng.unit());
    // Each of the rest is left out of one scan in four.
    if (!rng.chance(0.25)) l.noise = std::round(120 * rng.unit()) / 10;
    if (!rng.chance(0.25)) l.blur = std::round(15 * rng.unit()) / 10;
    if (!rng.chance(0.25)) l.jpeg = rng.between(40, 95);
    if (!rng.chance(0.25)) {
        l.light = std::round(15 * rng.unit());
        l.light_angle = 2 * std::numbers::pi * rng.unit();
    }
    l.seed = rng.next();
    return l;
}

namespace {

// One channel of the picture as floats, row by row.
using Plane = std::vector<float>;

// A separable Gaussian blur of spread `sigma`, the edges repeated.
void blur(Plane& p, std::uint32_t w, std::uint32_t h, double sigma) {
    // Sigma must be above 0, as the weights divide by it. A sigma of 0.8 gives r = 3, so seven
    // weights.
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * r + 1));
    float sum = 0;
    for (int k = -r; k <= r; ++k) sum += kernel[static_cast<std::size_t>(k + r)] = static_cast<float>(std::exp(-k * k / (2 * sigma * sigma)));
    // With weights that sum to 1, an even area keeps its level.
    for (float& k : kernel) k /= sum;
    Plane tmp(p.size());
    for (int pass = 0; pass < 2; ++pass) {
        const bool rows = pass == 0;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                float v = 0;
                for (int k = -r; k <= r; ++k) {
                    const long px = rows ? std::clamp<long>(static_cast<long>(x) + k, 0, static_cast<long>(w) - 1) : x;
                    const long py = rows ? y : std::clamp<long>(static_cast<long>(y) + k, 0, static_cast<long>(h) - 1);
                    v += kernel[static_cast<std::size_t>(k + r)] * p[static_cast<std::size_t>(py) * w + static_cast<std::size_t>(px)];
                }
                tmp[std::size_t{y} * w + x] = v;
            }
        // The second pass must read the first one's result; after two swaps the blurred plane is
        // back in p.
        p.swap(tmp);
    }
}

}  // namespace

img::RgbaImage scanned(const img::RgbaImage& picture, const Look& look) {
    const std::uint32_t w = picture.width, h = picture.height;
    img::RgbaImage out = picture;
    if (picture.empty() || look.clean()) return out;
    const double cx = std::cos(look.light_angle), cy = std::sin(look.light_angle);
    // The light's offset at a pixel: +light at the lit edge of the sheet, −light at the other.
    const double lo = std::min(0.0, cx * (w - 1)) + std::min(0.0, cy * (h - 1));
    const double hi = std::max(0.0, cx * (w - 1)) + std::max(0.0, cy * (h - 1));
    auto light_at = [&](std::uint32_t x, std::uint32_t y) {
        // A single pixel has no extent to spread the light over (hi equals lo), and the division
        // below would fail.
        if (look.light <= 0 || hi <= lo) return 0.0;
        // At angle 0 and width 101, lo is 0 and hi 100: x = 0 gets +light, x = 50 nothing, x = 100
        // −light.
        return look.light * (1 - 2 * ((cx * x + cy * y - lo) / (hi - lo)));
    };
    Rng rng(look.seed);
    // Gaussian numbers from pairs of uniform ones.
    auto gauss = [&] {
        // The floor keeps the logarithm finite when the draw is 0.
        const double u = std::max(rng.unit(), 1e-12), v = rng.unit();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
    };
    std::vector<Plane> planes(3, Plane(std::size_t{w} * h));
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = std::size_t{y} * w + x;
            // The light scales the paper and the ink alike.
            const double lit = 1 + light_at(x, y) / look.paper;
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = picture.pixels[i * 4 + c] / 255.0;
                planes[c][i] = static_cast<float>((look.ink + (look.paper - look.ink) * v) * lit);
            }
        }
    for (Plane& p : planes) {
        if (look.blur > 0) blur(p, w, h, look.blur);
    }
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        // The sensor's noise on grey paper is one for all three colours.
        const double n = look.noise > 0 ? look.noise * gauss() : 0;
        // Clamped before the cast, since noise can push light paper past 255.
        for (std::size_t c = 0; c < 3; ++c)
            out.pixels[i * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::round(planes[c][i] + n), 0.0, 255.0));
    }
    if (look.jpeg > 0) {
        auto read = img::decode(jpeg_file(out, look.jpeg));
        // If the file can't be read back, the picture stays as it was before JPEG.
        if (read) out = std::move(*read);
    }
    return out;
}

}  // namespace razad_test::scan
