#include "planer/walls/rasterdoors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace razad_planer::rasterdoors {

using walldetect::Found;
using walldetect::Point;

namespace {

double length_of(const Found& f) { return std::hypot(f.b.x - f.a.x, f.b.y - f.a.y); }

// The fine image seen from detection pixels.
struct Fine {
    const walldetect::GrayImage& image;
    double s;    // fine pixels per detection pixel
    long kr;     // half side of the square of `dark_near`

    // The fine pixel under a detection-pixel point, or none outside the image.
    std::optional<std::uint8_t> at(double x, double y) const {
        const double fx = std::round(x * s), fy = std::round(y * s);
        if (!(fx >= 0 && fy >= 0 && fx < image.width && fy < image.height)) return std::nullopt;
        return image.pixels[static_cast<std::size_t>(fy) * image.width + static_cast<std::size_t>(fx)];
    }
    bool dark_at(double x, double y) const {
        const auto v = at(x, y);
        return v && *v < 210;
    }
    // Any fine pixel of the square around the point is dark.
    bool dark_near(double x, double y) const {
        const double cx = std::round(x * s), cy = std::round(y * s);
        if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
        for (long dy = -kr; dy <= kr; ++dy) {
            const double py = cy + static_cast<double>(dy);
            if (py < 0 || py >= image.height) continue;
            for (long dx = -kr; dx <= kr; ++dx) {
                const double px = cx + static_cast<double>(dx);
                if (px < 0 || px >= image.width) continue;
                if (image.pixels[static_cast<std::size_t>(py) * image.width + static_cast<std::size_t>(px)] < 210) {
                    return true;
                }
            }
        }
        return false;
    }
};

}  // namespace

std::vector<Found> find_openings(const std::vector<Found>& walls, std::uint32_t width, std::uint32_t height,
                                 const walldetect::GrayImage& fine, std::optional<double> ppm) {
    std::vector<Found> found;
    if (width == 0 || fine.pixels.size() < std::size_t{fine.width} * fine.height) return found;
    const double s = static_cast<double>(fine.width) / width;
    const double min_gap = ppm ? 0.5 * *ppm : 0.0;
    const double max_gap = ppm ? 3.0 * *ppm : 0.05 * std::hypot(static_cast<double>(width), static_cast<double>(height));
    const Fine img{fine, s, std::max(1L, std::lround(0.6 * s))};
    for (std::size_t wi = 0; wi < walls.size(); ++wi) {
        const Found& w = walls[wi];
        const double len = length_of(w);
        if (!(len > 0)) continue;
        const Point p0 = w.a;
        const double ux = (w.b.x - w.a.x) / len, uy = (w.b.y - w.a.y) / len;
        const double vx = -uy, vy = ux;
        const double tw = std::max(w.thickness, 1.0), tol = std::max(w.thickness, 2.0);
        const double min_g = std::max({min_gap, 1.5 * tw, 3.0});
        const double max_g = max_gap;
        std::optional<double> after, before;
        auto in_range = [&](double g) { return min_g <= g && g <= max_g; };
        auto offer_after = [&](double pos) {
            if (in_range(pos - len) && (!after || pos < *after)) after = pos;
        };
        auto offer_before = [&](double pos) {
            if (in_range(-pos) && (!before || pos > *before)) before = pos;
        };
        for (std::size_t oi = 0; oi < walls.size(); ++oi) {
            const Found& o = walls[oi];
            const double olen = length_of(o);
            if (oi == wi || !(olen > 0)) continue;
            auto along = [&](Point e) { return (e.x - p0.x) * ux + (e.y - p0.y) * uy; };
            auto offset = [&](Point e) { return ux * (e.y - p0.y) - uy * (e.x - p0.x); };
            const double t0 = along(o.a), t1 = along(o.b), off0 = offset(o.a), off1 = offset(o.b);
            const double cos = std::abs((o.b.x - o.a.x) * ux + (o.b.y - o.a.y) * uy) / olen;
            if (cos > 0.999) {
                if (std::max(std::abs(off0), std::abs(off1)) > tol || std::abs(o.thickness - tw) > 0.4 * tw + 1) continue;
                offer_after(std::min(t0, t1));
                offer_before(std::max(t0, t1));
            } else if (cos < 0.5) {
                if (off0 * off1 > 0 || std::abs(off0 - off1) < 1e-9) continue;
                const double tc = t0 + off0 * (t1 - t0) / (off0 - off1);
                offer_after(tc - 0.5 * o.thickness);
                offer_before(tc + 0.5 * o.thickness);
            }
        }
        auto point = [&](double along, double across) {
            return Point{p0.x + along * ux + across * vx, p0.y + along * uy + across * vy};
        };
        auto examine = [&](double g0, double g1) {
            const double gl = g1 - g0;
            long m = std::lround(s * tw);
            if (m < 4) m = 3;
            long starts = 0;
            bool before_line = false;
            for (long i = 0; i <= m; ++i) {
                const double o = static_cast<double>(i) * tw / static_cast<double>(m) - tw / 2;
                int dark = 0;
                for (int j = 1; j <= 23; ++j) {
                    const Point q = point(g0 + (0.1 + 0.8 * j / 24.0) * gl, o);
                    dark += img.dark_at(q.x, q.y);
                }
                const bool line = dark > 18;
                if (line && !before_line) ++starts;
                before_line = line;
            }
            if (2 * starts > m) return;
            std::uint8_t kind = 0;
            if (starts >= 2) {
                kind = walldetect::kWindow;
            } else {
                double best = 0;
                for (int hinge = 0; hinge < 2; ++hinge) {
                    const double h = hinge == 0 ? g0 : g1, dir = hinge == 0 ? 1.0 : -1.0;
                    for (double side : {1.0, -1.0}) {
                        for (double factor : {0.8, 0.9, 1.0}) {
                            const double radius = factor * gl;
                            int dark = 0;
                            for (int k = 1; k <= 15; ++k) {
                                const double alpha = k * std::numbers::pi / 32;
                                const Point q = point(h + dir * radius * std::cos(alpha),
                                                      side * (radius * std::sin(alpha) + tw / 2));
                                dark += img.dark_near(q.x, q.y);
                            }
                            best = std::max(best, dark / 15.0);
                        }
                    }
                }
                if (best >= 0.7) kind = walldetect::kDoor;
            }
            if (kind == 0) return;
            found.push_back({point(g0, 0), point(g1, 0), w.thick_px, w.thickness, walldetect::kNoHatch, w.material, kind});
        };
        if (after) examine(len, *after);
        if (before) examine(*before, 0);
    }
    std::vector<Found> kept;
    for (const Found& f : found) {
        const Point mid{(f.a.x + f.b.x) / 2, (f.a.y + f.b.y) / 2};
        bool twin = false;
        for (const Found& k : kept) {
            twin = twin || std::hypot((k.a.x + k.b.x) / 2 - mid.x, (k.a.y + k.b.y) / 2 - mid.y) < std::max(f.thickness, 2.0);
        }
        if (!twin) kept.push_back(f);
    }
    return kept;
}

}  // namespace razad_planer::rasterdoors
