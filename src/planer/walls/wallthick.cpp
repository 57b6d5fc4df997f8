// The thickness refinement of the raster wall detection: the thickness measured along each wall in
// the detection image's distance map, the wall cut where it changes to a new stable level, each
// piece measured again across it in the fine image (sub-pixel, from the ink's coverage), and its
// hatch read there; and the double lines of the fine image (a counter's front and its cabinets),
// which the detection image's shrink merged into one band.
#include "planer/walls/walldetect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "planer/walls/dist.h"
#include "planer/walls/rasterhatch.h"
#include "planer/walls/walldetect_parts.h"

namespace razad_planer::walldetect {

using namespace detail;

namespace {

// The darkness across the piece a–b of the fine image (ends in fine pixels), 2n + 1 pixels wide, at
// points along it: `fn` gets each profile as coverage, (brightest − value) / brightest. Returns the
// number of steps along (the profiles are one fewer), 0 when the piece is too short to sample.
template <class Fn>
std::int64_t profiles_across(const GrayImage& fine, Point a, Point b, std::int64_t n, Fn&& fn) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < 2) return 0;
    const double nx = -dy / len, ny = dx / len;
    const std::int64_t k_count = std::min<std::int64_t>(std::max<std::int64_t>(to_whole(len), 3), 200);
    const std::size_t size = static_cast<std::size_t>(2 * n + 1);
    std::vector<double> v(size), cov(size);
    const std::int64_t fw = fine.width, fh = fine.height;
    for (std::int64_t j = 1; j < k_count; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(k_count);
        const double px = a.x + t * dx, py = a.y + t * dy;
        double brightest = 0;
        for (std::int64_t i = -n; i <= n; ++i) {
            const double qx = std::round(px + static_cast<double>(i) * nx), qy = std::round(py + static_cast<double>(i) * ny);
            double value = 255;
            if (qx >= 0 && qy >= 0 && qx < static_cast<double>(fw) && qy < static_cast<double>(fh)) {
                value = fine.pixels[static_cast<std::size_t>(qy) * fine.width + static_cast<std::size_t>(qx)];
            }
            v[static_cast<std::size_t>(i + n)] = value;
            brightest = std::max(brightest, value);
        }
        const double m = std::max(brightest, 1.0);
        for (std::size_t i = 0; i < size; ++i) cov[i] = std::clamp((m - v[i]) / m, 0.0, 1.0);
        fn(std::span<const double>(cov));
    }
    return k_count;
}

}  // namespace

double coverage_thickness(const GrayImage* fine, std::uint32_t width, Point a, Point b, double th, double w0) {
    const double def = std::max(th, w0);
    if (!fine || !fine->usable()) return def;
    const double s = static_cast<double>(fine->width) / std::max<std::uint32_t>(width, 1);
    const std::int64_t n =
        std::max<std::int64_t>(4, static_cast<std::int64_t>(to_whole(s)) + static_cast<std::int64_t>(to_whole(def * s)) / 2 + 3);
    std::vector<double> widths;
    const std::int64_t k_count = profiles_across(*fine, {a.x * s, a.y * s}, {b.x * s, b.y * s}, n, [&](std::span<const double> cov) {
        const std::size_t size = cov.size();
        std::ptrdiff_t lo = -1, hi = -1, cl = -1, ch = -1;
        for (std::size_t i = 0; i < size; ++i) {
            if (cov[i] > 0.08) {
                if (lo < 0) lo = static_cast<std::ptrdiff_t>(i);
                hi = static_cast<std::ptrdiff_t>(i);
            }
            if (cov[i] > 0.5) {
                if (cl < 0) cl = static_cast<std::ptrdiff_t>(i);
                ch = static_cast<std::ptrdiff_t>(i);
            }
        }
        if (lo < 0 || lo == 0 || hi == static_cast<std::ptrdiff_t>(size) - 1) return;
        if (cl < 0 || cl > n + 1 || ch + 1 < n) return;
        double w = static_cast<double>(ch - cl + 1);
        for (std::ptrdiff_t i = lo; i < cl; ++i) w += cov[static_cast<std::size_t>(i)];
        for (std::ptrdiff_t i = ch + 1; i <= hi; ++i) w += cov[static_cast<std::size_t>(i)];
        widths.push_back(w);
    });
    if (k_count == 0 || widths.size() * 3 < static_cast<std::size_t>(k_count)) return def;
    return dist::median(widths) / s;
}

bool double_line(const GrayImage& fine, std::uint32_t width, const Found& f, double pixels_per_metre) {
    if (!fine.usable() || width == 0 || !(pixels_per_metre > 0)) return false;
    const double s = static_cast<double>(fine.width) / width;
    // The thinnest wall, in fine pixels: two lines closer than that are one drawn line. A wall that
    // thin drawn as its outline has its lines' middles that far apart, less a little rounding: the
    // lines must lie closer by a sixth.
    const double thinnest = kThinnestWall * pixels_per_metre * s;
    const double closer = thinnest * 5 / 6;
    const std::int64_t n = std::max<std::int64_t>(4, static_cast<std::int64_t>(to_whole(thinnest)) + 2);
    std::size_t doubled = 0;
    const std::int64_t k_count = profiles_across(fine, {f.a.x * s, f.a.y * s}, {f.b.x * s, f.b.y * s}, n, [&](std::span<const double> cov) {
        // The ink across (coverage over a half), in runs: two runs with paper between them, free
        // of the profile's edges, their middles closer than the thinnest wall.
        std::size_t runs = 0;
        std::array<double, 2> middle{};
        std::size_t start = 0;
        const bool edge = cov.front() > 0.5 || cov.back() > 0.5;
        for (std::size_t i = 0; i < cov.size(); ++i) {
            if (cov[i] <= 0.5) continue;
            if (i == 0 || cov[i - 1] <= 0.5) start = i;
            if (i + 1 == cov.size() || cov[i + 1] <= 0.5) {
                if (runs < 2) middle[runs] = (static_cast<double>(start) + static_cast<double>(i)) / 2;
                ++runs;
            }
        }
        doubled += !edge && runs == 2 && middle[1] - middle[0] < closer;
    });
    return k_count > 0 && 5 * doubled >= 3 * static_cast<std::size_t>(k_count - 1);
}

std::vector<Found> refine_thickness(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                    std::vector<Found> found, std::uint32_t min_len, const GrayImage* fine) {
    const std::vector<std::uint16_t> d = dist::distance(gray, width, height);
    const std::size_t min_sec = std::max<std::size_t>(10, min_len / 2);
    const bool has_fine = fine && fine->usable();
    const double s = has_fine ? static_cast<double>(fine->width) / std::max<std::uint32_t>(width, 1) : 0;
    auto hatch_for = [&](Point a, Point b, double t) -> std::uint8_t {
        if (!has_fine) return kNoHatch;
        return rasterhatch::hatch_of(fine->pixels, fine->width, fine->height, {a.x * s, a.y * s}, {b.x * s, b.y * s},
                                     t * s);
    };
    std::vector<Found> out;
    out.reserve(found.size());
    for (const Found& f : found) {
        const double w0 = static_cast<double>(f.thick_px);
        const std::vector<double> samples = dist::thickness_along(d, width, height, f.a, f.b, f.thick_px / 2 + 2);
        std::vector<dist::Section> secs = dist::sections(samples, 7, min_sec);
        // The thickness ramps up over the first pixels of a free end or of a junction: a section at
        // an end that is shorter than its neighbour is thick is that ramp, part of the neighbour.
        const double wall_len = std::hypot(f.b.x - f.a.x, f.b.y - f.a.y);
        while (secs.size() >= 2 && (secs[0].end - secs[0].start) * wall_len < secs[1].thickness) {
            secs[1].start = secs[0].start;
            secs.erase(secs.begin());
        }
        while (secs.size() >= 2 && (secs.back().end - secs.back().start) * wall_len < secs[secs.size() - 2].thickness) {
            secs[secs.size() - 2].end = secs.back().end;
            secs.pop_back();
        }
        if (secs.size() >= 2) {
            for (const dist::Section& sec : secs) {
                if (!(sec.thickness > 0)) continue;
                const Point e{f.a.x + sec.start * (f.b.x - f.a.x), f.a.y + sec.start * (f.b.y - f.a.y)};
                const Point g{f.a.x + sec.end * (f.b.x - f.a.x), f.a.y + sec.end * (f.b.y - f.a.y)};
                const double t = coverage_thickness(fine, width, e, g, sec.thickness, w0);
                out.push_back({e, g, static_cast<std::int64_t>(std::round(sec.thickness)), t, hatch_for(e, g, t),
                               f.material, kWall});
            }
            continue;
        }
        const double single = secs.empty() ? 0 : secs.front().thickness;
        const double c = single > 0 ? single : w0;
        const double t = coverage_thickness(fine, width, f.a, f.b, c, w0);
        out.push_back({f.a, f.b, static_cast<std::int64_t>(std::round(c)), t, hatch_for(f.a, f.b, t), f.material, f.kind});
    }
    return out;
}

}  // namespace razad_planer::walldetect
