#pragma once
// Clean floor plans drawn as a CAD program prints them, with nothing but walls, doors and windows:
// wall bodies filled black, dark or light gray, hatched at 45° either way or left empty, inside a
// black outline of the walls' union, or light gray alone; doors as an open leaf and its swing,
// windows as three lines.
// Each plan knows its true walls, so a test can ask whether the recognition finds every one.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "planer/editor/lib.h"
#include "planer/walls/walldetect.h"
#include "support/plan_drawing.h"

namespace clean_plan {

// LightGrayAlone: evenly light gray without an outline.
enum class Fill { Solid, DarkGray, LightGray, HatchRising, HatchFalling, Outline, LightGrayAlone };

// A rectangle in metres, x to the right and y down; for a wall, whether it is an outer wall.
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool outer = false;
    bool vertical() const { return y1 - y0 > x1 - x0; }
};

// A door in the gap `gap` of a wall: the leaf hinged at the gap's first end (left or top) or at
// its last, swinging to the side of smaller (`side` -1) or larger coordinates (+1).
struct Door {
    Rect gap;
    bool hinge_at_end = false;
    int side = 1;
};

struct Plan {
    std::string name;
    double width = 0, height = 0;  // the sheet, in metres
    std::vector<Rect> walls;       // the wall bodies between junctions and openings
    std::vector<Door> doors;
    std::vector<Rect> windows;     // gaps with a window's three lines
    Fill outer = Fill::Solid, inner = Fill::Solid;
};

// The plan drawn at `ppm` pixels per metre.
inline plan_drawing::Sheet draw(const Plan& p, double ppm) {
    const auto w = static_cast<std::uint32_t>(std::lround(p.width * ppm));
    const auto h = static_cast<std::uint32_t>(std::lround(p.height * ppm));
    plan_drawing::Sheet s(w, h);
    auto px = [&](double m) { return std::lround(m * ppm); };
    std::vector<std::uint8_t> body(std::size_t{w} * h, 0);
    for (const Rect& r : p.walls)
        for (long y = std::max(0L, px(r.y0)); y < std::min<long>(h, px(r.y1)); ++y)
            for (long x = std::max(0L, px(r.x0)); x < std::min<long>(w, px(r.x1)); ++x)
                body[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = r.outer ? 2 : 1;
    // The outline: body pixels within the pen's width of paper.
    const long pen = std::max(2L, std::lround(0.025 * ppm));
    auto inside = [&](long x, long y) {
        return x >= 0 && y >= 0 && x < static_cast<long>(w) && y < static_cast<long>(h) &&
               body[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    };
    const double gap = 0.12 * ppm, stroke = std::max(1.5, 0.018 * ppm);
    for (long y = 0; y < static_cast<long>(h); ++y)
        for (long x = 0; x < static_cast<long>(w); ++x) {
            if (!inside(x, y)) continue;
            bool edge = false;
            for (long k = 1; k <= pen && !edge; ++k)
                edge = !inside(x - k, y) || !inside(x + k, y) || !inside(x, y - k) || !inside(x, y + k);
            const Fill fill = body[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] == 2 ? p.outer : p.inner;
            std::uint8_t v = 255;
            if (fill == Fill::LightGrayAlone) v = 190;
            else if (edge || fill == Fill::Solid) v = 0;
            else if (fill == Fill::DarkGray) v = 90;
            else if (fill == Fill::LightGray) v = 175;
            else if (fill == Fill::HatchRising || fill == Fill::HatchFalling) {
                const double d = (fill == Fill::HatchRising ? x + y : x - y) / std::numbers::sqrt2;
                if (d - gap * std::floor(d / gap) < stroke) v = 0;
            }
            s.put(x, y, v);
        }
    const double leaf_pen = std::max(2.0, 0.025 * ppm), arc_pen = std::max(1.5, 0.015 * ppm);
    for (const Door& d : p.doors) {
        const bool v = d.gap.vertical();
        const double g0 = v ? d.gap.y0 : d.gap.x0, g1 = v ? d.gap.y1 : d.gap.x1;
        const double face = d.side > 0 ? (v ? d.gap.x1 : d.gap.y1) : (v ? d.gap.x0 : d.gap.y0);
        const double hinge = d.hinge_at_end ? g1 : g0, r = g1 - g0;
        auto at = [&](double along, double across) {
            return v ? std::array<double, 2>{across * ppm, along * ppm} : std::array<double, 2>{along * ppm, across * ppm};
        };
        const auto hp = at(hinge, face), tip = at(hinge, face + d.side * r), shut = at(d.hinge_at_end ? g0 : g1, face);
        s.line(hp[0], hp[1], tip[0], tip[1], leaf_pen);
        const double a0 = std::atan2(tip[1] - hp[1], tip[0] - hp[0]), a1 = std::atan2(shut[1] - hp[1], shut[0] - hp[0]);
        double delta = a1 - a0;
        while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
        while (delta < -std::numbers::pi) delta += 2 * std::numbers::pi;
        s.arc(hp[0], hp[1], r * ppm, a0, a0 + delta, arc_pen);
    }
    for (const Rect& g : p.windows) {
        const bool v = g.vertical();
        for (int k = 1; k <= 3; ++k) {
            if (v) {
                const double x = (g.x0 + (g.x1 - g.x0) * k / 4) * ppm;
                s.line(x, g.y0 * ppm, x, g.y1 * ppm, arc_pen);
            } else {
                const double y = (g.y0 + (g.y1 - g.y0) * k / 4) * ppm;
                s.line(g.x0 * ppm, y, g.x1 * ppm, y, arc_pen);
            }
        }
    }
    return s;
}

// What the recognition found, in detection pixels, and that image's pixels per metre.
struct Recognised {
    std::vector<razad_planer::walldetect::Found> found;
    double ppm = 0;
};

// The recognition as the editor runs it on a drawn plan `width_m` wide: the detection copy of at
// most 1400 pixels, the fine image, the plan's width as scale.
inline Recognised recognise(const plan_drawing::Sheet& sheet, double width_m) {
    namespace wd = razad_planer::walldetect;
    const razad_basis::image::RgbaImage rgba = sheet.rgba();
    const razad_planer::PixelCopy gray = razad_planer::grey_copy(rgba);
    wd::RunInput in;
    in.gray = {static_cast<std::uint32_t>(gray.width), static_cast<std::uint32_t>(gray.height), gray.pixels};
    in.fine = std::make_shared<const wd::GrayImage>(wd::gray_fine(rgba, 4000));
    in.pixels_per_metre = static_cast<double>(gray.width) / width_m;
    in.radius = wd::opening_radius(in.pixels_per_metre);
    const double ppm = *in.pixels_per_metre;
    return {wd::run(std::move(in)), ppm};
}

// How much of the true wall `r` (its centre line, in metres) the found walls cover, 0…1: the parts
// of it that a find of kind wall runs along, within half its thickness plus 5 cm.
inline double covered(const Rect& r, const Recognised& rec) {
    const bool v = r.vertical();
    const double at = v ? (r.x0 + r.x1) / 2 : (r.y0 + r.y1) / 2, from = v ? r.y0 : r.x0, to = v ? r.y1 : r.x1;
    const double tol = (v ? r.x1 - r.x0 : r.y1 - r.y0) / 2 + 0.05;
    std::vector<std::pair<double, double>> spans;
    for (const razad_planer::walldetect::Found& f : rec.found) {
        if (f.kind != razad_planer::walldetect::kWall || (f.a.x == f.b.x) != v) continue;
        const double f_at = (v ? f.a.x : f.a.y) / rec.ppm, lo = (v ? f.a.y : f.a.x) / rec.ppm, hi = (v ? f.b.y : f.b.x) / rec.ppm;
        if (std::abs(f_at - at) > tol) continue;
        const double s0 = std::max(lo, from), s1 = std::min(hi, to);
        if (s1 > s0) spans.emplace_back(s0, s1);
    }
    std::sort(spans.begin(), spans.end());
    double sum = 0, end = from;
    for (const auto& [s0, s1] : spans) {
        if (s1 <= end) continue;
        sum += s1 - std::max(s0, end);
        end = s1;
    }
    return sum / std::max(to - from, 1e-9);
}

// Whether a find of the given kind lies in the gap `g` (its middle within 20 cm of the gap).
inline bool found_in(const Rect& g, const Recognised& rec, std::uint8_t kind) {
    return std::any_of(rec.found.begin(), rec.found.end(), [&](const razad_planer::walldetect::Found& f) {
        const double mx = (f.a.x + f.b.x) / 2 / rec.ppm, my = (f.a.y + f.b.y) / 2 / rec.ppm;
        return f.kind == kind && mx >= g.x0 - 0.2 && mx <= g.x1 + 0.2 && my >= g.y0 - 0.2 && my <= g.y1 + 0.2;
    });
}

}  // namespace clean_plan
