#include "planer/walls/rasterhatch.h"

#include <algorithm>
#include <cmath>

#include "shared/walltype.h"

namespace razad_planer::rasterhatch {

namespace {

std::int64_t key_of(const Sample& s, Key key) {
    switch (key) {
        case Key::Y: return s.y;
        case Key::XMinusY: return s.x - s.y;
        case Key::X: return s.x;
        case Key::XPlusY: return s.x + s.y;
    }
    return 0;
}

std::int64_t trunc_to(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

}  // namespace

double line_score(std::span<const Sample> samples, Key key) {
    const std::size_t n = samples.size();
    if (n == 0) return 0;
    double c = 0;
    for (const Sample& s : samples) c += s.dark;
    c /= static_cast<double>(n);
    double e = 0;
    for (const Sample& s : samples) e += (s.dark - c) * (s.dark - c);
    if (e <= 1e-9) return 0;
    // The keys of one wall span a few thousand values at most: a flat table instead of a map.
    std::int64_t lo = key_of(samples[0], key), hi = lo;
    for (const Sample& s : samples) {
        lo = std::min(lo, key_of(s, key));
        hi = std::max(hi, key_of(s, key));
    }
    struct Group {
        double sum = 0, sum2 = 0;
        std::size_t count = 0;
    };
    std::vector<Group> groups(static_cast<std::size_t>(hi - lo + 1));
    for (const Sample& s : samples) {
        Group& g = groups[static_cast<std::size_t>(key_of(s, key) - lo)];
        g.sum += s.dark;
        g.sum2 += s.dark * s.dark;
        ++g.count;
    }
    std::size_t used = 0;
    double within = 0;
    for (const Group& g : groups) {
        if (g.count == 0) continue;
        ++used;
        within += g.sum2 - g.sum * g.sum / static_cast<double>(g.count);
    }
    if (n < used + 1) return 0;
    const double ratio = (within / static_cast<double>(n - used)) / (e / static_cast<double>(n - 1));
    return std::max(0.0, 1 - ratio);
}

std::uint8_t hatch_of(std::span<const std::uint8_t> fine, std::uint32_t fw, std::uint32_t fh, Point a, Point b,
                      double th) {
    using walldetect::kNoHatch;
    if (fine.size() < std::size_t{fw} * fh || th < 7 || fw < 3 || fh < 3) return kNoHatch;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double r = std::hypot(dx, dy);
    if (!(3 * th <= r)) return kNoHatch;
    const double u = 0.5 * th - std::max(0.15 * th, 1.5) - 0.5;
    if (u < 1.5) return kNoHatch;
    const std::int64_t x0 = trunc_to(std::max(std::min(a.x, b.x) - th, 0.0));
    const std::int64_t x1 = std::min<std::int64_t>(trunc_to(std::max(a.x, b.x) + th), std::int64_t{fw} - 1);
    const std::int64_t y0 = trunc_to(std::max(std::min(a.y, b.y) - th, 0.0));
    const std::int64_t y1 = std::min<std::int64_t>(trunc_to(std::max(a.y, b.y) + th), std::int64_t{fh} - 1);
    if (x0 >= x1 || y0 >= y1) return kNoHatch;
    const std::size_t bw = static_cast<std::size_t>(x1 - x0 + 1);
    std::vector<std::uint8_t> seen(bw * static_cast<std::size_t>(y1 - y0 + 1), 0);
    const double nx = -dy / r, ny = dx / r;
    const std::int64_t steps = trunc_to(r), across = trunc_to(2 * u);
    std::vector<Sample> samples;
    for (std::int64_t i = 0; i <= steps; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(std::max<std::int64_t>(steps, 1));
        if (f < 0.08 || f > 0.92) continue;
        for (std::int64_t k = 0; k <= across; ++k) {
            const double off = static_cast<double>(k) - u;
            const auto qx = static_cast<std::int64_t>(std::round(a.x + f * dx + off * nx));
            const auto qy = static_cast<std::int64_t>(std::round(a.y + f * dy + off * ny));
            if (qx < x0 || qx > x1 || qy < y0 || qy > y1) continue;
            std::uint8_t& mark = seen[static_cast<std::size_t>(qy - y0) * bw + static_cast<std::size_t>(qx - x0)];
            if (mark) continue;
            mark = 1;
            const std::uint8_t g = fine[static_cast<std::size_t>(qy) * fw + static_cast<std::size_t>(qx)];
            samples.push_back({qx, qy, (255.0 - g) / 255.0});
        }
    }
    if (samples.size() < 30) return kNoHatch;
    double mean = 0;
    for (const Sample& s : samples) mean += s.dark;
    mean /= static_cast<double>(samples.size());
    if (mean > 0.7) return static_cast<std::uint8_t>(razad_shared::walltype::Hatch::Solid);
    if (mean < 0.04) return static_cast<std::uint8_t>(razad_shared::walltype::Hatch::None);
    const double sh = line_score(samples, Key::Y), sd = line_score(samples, Key::XMinusY);
    const double sv = line_score(samples, Key::X), sa = line_score(samples, Key::XPlusY);
    using H = razad_shared::walltype::Hatch;
    auto code = [](H h) { return static_cast<std::uint8_t>(h); };
    const double diag = std::max(sd, sa), axis = std::max(sh, sv);
    if (diag >= axis) {
        const double both = std::min(sd, sa);
        if (both >= 0.25 && both >= 0.5 * diag) return code(H::Cross);
        if (sa >= 0.25 && sa > 2.5 * sd) return code(mean > 0.4 ? H::DiagonalDense : H::DiagonalRight);
        if (sd >= 0.25 && sd > 2.5 * sa) return code(H::DiagonalLeft);
        return kNoHatch;
    }
    const double both = std::min(sh, sv);
    if (both >= 0.25 && both >= 0.5 * axis) return code(H::Grid);
    if ((sh >= 0.25 && sh > 2.5 * sv) || (sv >= 0.25 && sv > 2.5 * sh)) {
        const double along = sh > sv ? std::abs(dx / r) : std::abs(dy / r);
        return code(along > 0.7 ? H::Horizontal : H::Vertical);
    }
    return kNoHatch;
}

std::optional<std::string> type_for_hatch(std::uint8_t code) {
    using H = razad_shared::walltype::Hatch;
    if (code == static_cast<std::uint8_t>(H::None) || code == static_cast<std::uint8_t>(H::Horizontal) ||
        code == static_cast<std::uint8_t>(H::Solid)) {
        return std::nullopt;
    }
    static const std::vector<razad_shared::walltype::WallType> builtins = razad_shared::walltype::builtin_wall_types();
    for (const auto& t : builtins) {
        if (static_cast<std::uint8_t>(t.hatch) == code && t.opening == razad_shared::walltype::Opening::Wall) return t.id;
    }
    return std::nullopt;
}

}  // namespace razad_planer::rasterhatch
