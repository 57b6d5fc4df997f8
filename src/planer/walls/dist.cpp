/*
 * Measures how thick a dark wall is along its length and splits it where the thickness changes for
 * good. The results feed one another: `distance` gives each dark pixel its depth,
 * `thickness_along` turns the depths met across a wall into thickness samples, and `sections` cuts
 * those samples into stretches with the help of `median`. The functions share no state, so the
 * caller must pass the width and height that belong to the image.
 */
#include "planer/walls/dist.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

namespace razad_planer::dist {

std::vector<std::uint16_t> distance(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height) {
    const std::size_t w = width, h = height;
    std::vector<std::uint16_t> d(w * h, 0);
    // A buffer that is too short is treated as an image without dark pixels.
    if (gray.size() < w * h) return d;
    // Dark pixels start at the largest value, which stands for "not reached yet"; the two passes
    // can only lower it.
    for (std::size_t i = 0; i < w * h; ++i) d[i] = gray[i] < 128 ? 65535 : 0;
    auto at = [&](std::ptrdiff_t x, std::ptrdiff_t y) -> std::uint32_t {
        // Everything outside reads as light, so a dark pixel on the image's edge gets distance 1.
        if (x < 0 || y < 0 || x >= static_cast<std::ptrdiff_t>(w) || y >= static_cast<std::ptrdiff_t>(h)) return 0;
        return d[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    };
    auto settle = [&](std::size_t x, std::size_t y, std::uint32_t nearest) {
        std::uint16_t& v = d[y * w + x];
        // The sum is capped before it is narrowed; otherwise 65535 + 1 would wrap to 0 and turn a
        // dark pixel light.
        v = static_cast<std::uint16_t>(std::min<std::uint32_t>(v, std::min<std::uint32_t>(nearest + 1, 65535)));
    };
    // The first pass reads only neighbours it has already settled: the left one and the three
    // above. Far from the ends of a horizontal bar 5 pixels high it leaves 1, 2, 3, 4, 5 from top
    // to bottom.
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            if (d[y * w + x] == 0) continue;
            const auto px = static_cast<std::ptrdiff_t>(x), py = static_cast<std::ptrdiff_t>(y);
            settle(x, y, std::min({at(px - 1, py), at(px - 1, py - 1), at(px, py - 1), at(px + 1, py - 1)}));
        }
    }
    // The second pass runs backwards with the other four neighbours and brings that bar to 1, 2,
    // 3, 2, 1. The test `y-- > 0` lets an unsigned counter reach row 0 and stop.
    for (std::size_t y = h; y-- > 0;) {
        for (std::size_t x = w; x-- > 0;) {
            if (d[y * w + x] == 0) continue;
            const auto px = static_cast<std::ptrdiff_t>(x), py = static_cast<std::ptrdiff_t>(y);
            settle(x, y, std::min({at(px + 1, py), at(px + 1, py + 1), at(px, py + 1), at(px - 1, py + 1)}));
        }
    }
    return d;
}

std::vector<double> thickness_along(std::span<const std::uint16_t> distances, std::uint32_t width,
                                    std::uint32_t height, Point a, Point b, std::int64_t radius) {
    std::vector<double> out;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // Written as a negation so that a length that is not a number is turned away too.
    if (!(len >= 1) || distances.size() < std::size_t{width} * height) return out;
    // The unit normal of the wall, so that each step of `i` below moves one pixel across it.
    const double nx = -dy / len, ny = dx / len;
    const auto steps = static_cast<std::int64_t>(std::round(len));
    out.reserve(static_cast<std::size_t>(steps + 1));
    for (std::int64_t k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(std::max<std::int64_t>(steps, 1));
        const double px = a.x + t * dx, py = a.y + t * dy;
        std::uint32_t deepest = 0;
        // Searching to both sides finds the deepest pixel even when a–b does not run along the
        // middle of the wall.
        for (std::int64_t i = -radius; i <= radius; ++i) {
            const double qx = std::round(px + static_cast<double>(i) * nx), qy = std::round(py + static_cast<double>(i) * ny);
            if (qx < 0 || qy < 0 || qx >= width || qy >= height) continue;
            deepest = std::max<std::uint32_t>(
                deepest, distances[static_cast<std::size_t>(qy) * width + static_cast<std::size_t>(qx)]);
        }
        // A wall 5 pixels thick has depth 3 in its middle and gives 2·3 − 1 = 5; one of 6 pixels
        // also has depth 3 and gives 5.
        out.push_back(deepest > 0 ? 2.0 * deepest - 1 : 0.0);
    }
    return out;
}

double median(std::span<const double> values) {
    if (values.empty()) return 0;
    // Works on a copy because `nth_element` reorders its input. For 4, 1, 3, 2 the result is 3.
    std::vector<double> v(values.begin(), values.end());
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

std::vector<Section> sections(std::span<const double> samples, std::size_t window, std::size_t min_sec) {
    const std::size_t n = samples.size();
    // A single sample makes no stretch, and the fractions below divide by n − 1.
    if (n <= 1) return {};
    const std::size_t h = window / 2;
    std::vector<double> m(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The window is cut off at both ends. Comparing `i` with `h` first keeps the unsigned
        // subtraction from wrapping.
        const std::size_t lo = i >= h ? i - h : 0, hi = std::min(i + h, n - 1);
        m[i] = median(samples.subspan(lo, hi - lo + 1));
    }
    // Two levels count as equal within 35 % of the larger one, but at least 2 pixels: 10 and 14
    // are close (limit 4.9), 10 and 16 are not (limit 5.6).
    auto close = [](double x, double y) { return std::abs(x - y) <= std::max(0.35 * std::max(x, y), 2.0); };
    std::vector<std::size_t> cuts{0};
    std::size_t s = 0, i = 0;
    // The median of m[s … i], kept as the window grows: `low` holds the smaller half (⌊k/2⌋
    // values), `high` the rest, so the median is the smallest of `high`.
    std::priority_queue<double> low;
    std::priority_queue<double, std::vector<double>, std::greater<>> high;
    std::size_t from = 0, taken = 0;  // m[from … taken − 1] are in the heaps
    auto add = [&](double v) {
        if (!high.empty() && v >= high.top()) high.push(v);
        else low.push(v);
        // Moves values between the heaps until `low` holds half, rounded down, so `high` is never
        // empty after an add. Adding 5, 1, 3 leaves 1 in `low` and 3 on top of `high`.
        const std::size_t k = low.size() + high.size();
        while (low.size() > k / 2) {
            high.push(low.top());
            low.pop();
        }
        while (low.size() < k / 2) {
            low.push(high.top());
            high.pop();
        }
    };
    while (i < n) {
        // After a cut the median must forget the previous stretch, so the heaps are emptied and
        // refilled from the new start.
        if (from != s) {
            low = {};
            high = {};
            from = taken = s;
        }
        while (taken <= i) add(m[taken++]);
        const double med = high.top();
        const double tol = std::max(0.35 * std::max(m[i], med), 2.0);
        // A jump counts only when at least `min_sec` samples are left, so a short rest at the end
        // stays with the stretch before it.
        if (std::abs(m[i] - med) > tol && i + min_sec <= n) {
            bool stable = true;
            // The new level is compared with its own first value, not with the old median; a short
            // spike fails here and causes no cut.
            for (std::size_t k = i; k < i + min_sec && stable; ++k) stable = close(m[k], m[i]);
            if (stable) {
                cuts.push_back(i);
                s = i;
                i += min_sec;
                continue;
            }
        }
        ++i;
    }
    cuts.push_back(n);
    std::vector<Section> out;
    const double last = static_cast<double>(n - 1);
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        const std::size_t p = cuts[c], q = cuts[c + 1];
        std::vector<double> values;
        for (std::size_t k = p; k < q; ++k) {
            // The thickness is taken from the raw samples, not the smoothed ones, and gaps of 0
            // are left out. A stretch made only of gaps gets thickness 0.
            if (samples[k] > 0) values.push_back(samples[k]);
        }
        // The end is the last sample inside the stretch: 101 samples cut at 40 give 0 to 0.39 and
        // 0.4 to 1.
        out.push_back({static_cast<double>(p) / last, static_cast<double>(q - 1) / last, median(values)});
    }
    return out;
}

}  // namespace razad_planer::dist
