#include "planer/walls/paper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "planer/walls/walldetect_parts.h"

namespace razad_planer::paper {

namespace {

using Histogram = std::array<std::uint64_t, 256>;

// The value below which `share` of the histogram's count lies (the first value reaching it).
int quantile(const Histogram& hist, std::uint64_t count, double share) {
    const auto want = static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(count)));
    std::uint64_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += hist[static_cast<std::size_t>(v)];
        if (seen >= std::max<std::uint64_t>(want, 1)) return v;
    }
    return 255;
}

double median_of(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// The paper's grey at one place: a block of the picture and the median of its paper.
struct Patch {
    double x, y, paper;
};

// The plane a + b·(x − cx) + c·(y − cy) nearest the patches (least squares); flat at their median
// when they do not span a plane.
void fit_plane(const std::vector<Patch>& patches, Levels& l) {
    double s[3][3] = {}, r[3] = {};
    for (const Patch& p : patches) {
        const double v[3] = {1, p.x - l.cx, p.y - l.cy};
        for (int i = 0; i < 3; ++i) {
            r[i] += v[i] * p.paper;
            for (int k = 0; k < 3; ++k) s[i][k] += v[i] * v[k];
        }
    }
    // Cramer's rule on the 3 × 3 normal equations.
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(s);
    if (patches.size() < 3 || std::abs(d) < 1e-9 * std::max(1.0, std::abs(s[1][1] * s[2][2]))) {
        std::vector<double> values;
        for (const Patch& p : patches) values.push_back(p.paper);
        l.paper = median_of(values), l.dx = l.dy = 0;
        return;
    }
    double out[3];
    for (int k = 0; k < 3; ++k) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = j == k ? r[i] : s[i][j];
        out[k] = det(m) / d;
    }
    l.paper = out[0], l.dx = out[1], l.dy = out[2];
}

// Blocks along the longer side of the picture whose paper is measured.
constexpr std::uint32_t kBlocks = 16;
// The most pixels looked at for the histograms: a large picture is sampled every few pixels.
constexpr double kSamples = 5e5;

}  // namespace

bool Levels::clean() const {
    const double corners[4] = {paper_at(0, 0), paper_at(2 * cx, 0), paper_at(0, 2 * cy), paper_at(2 * cx, 2 * cy)};
    return ink <= kBlackEnough &&
           std::all_of(std::begin(corners), std::end(corners), [](double p) { return p >= kWhiteEnough; });
}

Levels measure(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height) {
    Levels l;
    const std::size_t n = std::size_t{width} * height;
    if (n == 0 || gray.size() < n) return l;
    l.cx = (width - 1) / 2.0, l.cy = (height - 1) / 2.0;
    const std::uint32_t step =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n) / kSamples)));
    // One pass over the samples fills the picture's histogram and each block's.
    const std::uint32_t side = std::max<std::uint32_t>(8, (std::max(width, height) + kBlocks - 1) / kBlocks);
    const std::uint32_t across = (width + side - 1) / side, down = (height + side - 1) / side;
    std::vector<Histogram> blocks(std::size_t{across} * down, Histogram{});
    for (std::uint32_t y = 0; y < height; y += step) {
        const std::uint8_t* row = gray.data() + std::size_t{y} * width;
        Histogram* block_row = blocks.data() + std::size_t{y / side} * across;
        std::uint32_t x = 0;
        for (std::uint32_t bx = 0; bx < across; ++bx) {
            Histogram& hist = block_row[bx];
            for (const std::uint32_t end = std::min(width, (bx + 1) * side); x < end; x += step) ++hist[row[x]];
        }
    }
    Histogram all{};
    for (const Histogram& h : blocks)
        for (std::size_t v = 0; v < 256; ++v) all[v] += h[v];
    // Paper and ink are parted as the detection parts them.
    const int threshold = walldetect::detail::otsu(all);
    std::uint64_t dark = 0;
    for (int v = 0; v <= threshold; ++v) dark += all[static_cast<std::size_t>(v)];
    // The ink: the darkest greys the picture holds in quantity (all but the darkest 2 % of its
    // dark pixels, which are noise).
    Histogram inked{};
    std::copy(all.begin(), all.begin() + threshold + 1, inked.begin());
    l.ink = dark > 0 ? quantile(inked, dark, 0.02) : 0;

    // The paper of each block that is mostly paper: the median of its light pixels.
    std::vector<Patch> patches;
    for (std::uint32_t by = 0; by < down; ++by)
        for (std::uint32_t bx = 0; bx < across; ++bx) {
            Histogram hist = blocks[std::size_t{by} * across + bx];
            std::uint64_t light = 0, looked = 0;
            for (std::size_t v = 0; v < 256; ++v) {
                looked += hist[v];
                if (static_cast<int>(v) <= threshold) hist[v] = 0;
                light += hist[v];
            }
            if (light == 0 || 2 * light < looked) continue;
            const std::uint32_t x0 = bx * side, y0 = by * side;
            const std::uint32_t y1 = std::min(y0 + side, height), x1 = std::min(x0 + side, width);
            patches.push_back({(x0 + x1 - 1) / 2.0, (y0 + y1 - 1) / 2.0, static_cast<double>(quantile(hist, light, 0.5))});
        }
    if (patches.empty()) return Levels{255, 0, 0, l.cx, l.cy, 0, 0};
    // The light falls off evenly across the sheet: the plane through the patches, those apart from
    // it (a block inside a gray filled wall or a shaded area, lettering) left out in turn.
    std::vector<double> values;
    for (const Patch& p : patches) values.push_back(p.paper);
    const double middle = median_of(values);
    std::vector<Patch> kept;
    for (const Patch& p : patches)
        if (std::abs(p.paper - middle) <= 25) kept.push_back(p);
    for (int round = 0; round < 3; ++round) {
        fit_plane(kept, l);
        std::vector<double> off;
        for (const Patch& p : kept) off.push_back(std::abs(p.paper - l.paper_at(p.x, p.y)));
        const double reach = std::max(4.0, 3 * 1.4826 * median_of(off));
        std::erase_if(kept, [&](const Patch& p) { return std::abs(p.paper - l.paper_at(p.x, p.y)) > reach; });
        if (kept.size() < 3) break;
    }
    if (kept.empty()) l.paper = middle, l.dx = l.dy = 0;
    // A paper brighter than white is white: the light's plane is cut at 255 by the paper's own
    // clipping, so no part of it may lie above.
    l.paper = std::min(l.paper, 255.0);
    // The noise: the spread of the light pixels about the paper (the median deviation of a normal
    // spread).
    std::vector<double> off;
    for (std::uint32_t y = 0; y < height; y += 2 * step)
        for (std::uint32_t x = 0; x < width; x += 2 * step) {
            const std::uint8_t v = gray[std::size_t{y} * width + x];
            if (v > threshold) off.push_back(std::abs(v - l.paper_at(x, y)));
        }
    l.noise = 1.4826 * median_of(std::move(off));
    return l;
}

void even_out(std::span<std::uint8_t> gray, std::uint32_t width, std::uint32_t height, const Levels& l) {
    if (l.clean() || gray.size() < std::size_t{width} * height) return;
    // The paper changes slowly over the sheet: every grey is looked up in the table of the paper's
    // grey at its place, to a quarter of a level. A paper at most as light as the ink (a picture of
    // nothing but ink) is left alone.
    const double corners[4] = {l.paper_at(0, 0), l.paper_at(width - 1, 0), l.paper_at(0, height - 1),
                               l.paper_at(width - 1, height - 1)};
    const double lightest = *std::max_element(std::begin(corners), std::end(corners));
    const double darkest = *std::min_element(std::begin(corners), std::end(corners));
    constexpr double kSteps = 4;  // tables a level
    const auto tables = static_cast<std::size_t>(std::ceil((lightest - darkest) * kSteps)) + 1;
    std::vector<std::array<std::uint8_t, 256>> table(tables);
    for (std::size_t k = 0; k < tables; ++k) {
        const double range = darkest + static_cast<double>(k) / kSteps - l.ink;
        for (int g = 0; g < 256; ++g)
            table[k][static_cast<std::size_t>(g)] =
                range >= 16 ? static_cast<std::uint8_t>(std::clamp(std::round(255 * (g - l.ink) / range), 0.0, 255.0))
                            : static_cast<std::uint8_t>(g);
    }
    const double last = static_cast<double>(tables - 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = gray.data() + std::size_t{y} * width;
        const double first = (l.paper_at(0, y) - darkest) * kSteps, step = l.dx * kSteps;
        for (std::uint32_t x = 0; x < width; ++x) {
            const double at = std::clamp(first + step * x, 0.0, last);
            row[x] = table[static_cast<std::size_t>(at + 0.5)][row[x]];
        }
    }
}

double evened_noise(const Levels& l) { return l.paper - l.ink >= 16 ? l.noise * 255 / (l.paper - l.ink) : l.noise; }

}  // namespace razad_planer::paper
