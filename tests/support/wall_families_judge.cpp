// The finds of both recognisers in metres, and their judging against what a drawing drew.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <numbers>
#include <optional>
#include <utility>

#include "support/wall_families.h"

namespace razad_test::wall_families {

namespace vw = razad_planer::vecwalls;
namespace wd = razad_planer::walldetect;

namespace {

// A candidate with no wall type fails the first test and so counts as a wall.
bool is_opening(const vw::Candidate& c) {
    return c.wall_type && (*c.wall_type == "sia-tuer-holz" || *c.wall_type == "sia-tuer-glas" || *c.wall_type == "fenster");
}

// Undoes the placement of `cad_page`: the page's margin is taken off in page units before dividing
// by the units per metre. At 1:100 a metre is about 28.35 units, so a point 283.5 units right of
// `x0` lies at 10 m.
std::vector<Seg> cad_finds(const std::vector<vw::Candidate>& found, const CadPage& page, bool openings) {
    std::vector<Seg> out;
    const double k = page.units_per_metre;
    for (const vw::Candidate& c : found)
        if (is_opening(c) == openings)
            out.push_back({(c.a.x - page.x0) / k, (c.a.y - page.y0) / k, (c.b.x - page.x0) / k, (c.b.y - page.y0) / k});
    return out;
}

// Pixel indices become pixel centres by the added 0.5. The origin `o` is in metres here, so it
// comes off after the division: pixel 99 at 100 pixels per metre with `o.x` 0.5 gives 0.495 m.
// Every kind but `kWall` counts as an opening.
std::vector<Seg> raster_finds(const std::vector<wd::Found>& found, double ppm, Pt o, bool openings) {
    std::vector<Seg> out;
    for (const wd::Found& f : found)
        if ((f.kind != wd::kWall) == openings)
            out.push_back({(f.a.x + 0.5) / ppm - o.x, (f.a.y + 0.5) / ppm - o.y, (f.b.x + 0.5) / ppm - o.x, (f.b.y + 0.5) / ppm - o.y});
    return out;
}

// A segment's start, unit direction and length.
struct Frame {
    double x = 0, y = 0, ux = 1, uy = 0, len = 0;
};
Frame frame_of(const Seg& s) {
    const double len = s.length();
    // A point has no direction; it gets the x axis and length 0, which avoids a division by zero
    // and which callers test for.
    if (len < 1e-12) return {s.x1, s.y1, 1, 0, 0};
    return {s.x1, s.y1, (s.x2 - s.x1) / len, (s.y2 - s.y1) / len, len};
}

// Whether a find (frame b) runs along a line (frame a): within 5° of its direction (a point does).
bool runs_along(const Frame& a, const Frame& b) {
    // The cross product of two unit vectors is the sine of the angle between them; its absolute
    // value lets a find run either way along the line.
    return b.len <= 1e-12 || std::abs(a.ux * b.uy - a.uy * b.ux) <= std::sin(kAlongDegrees * std::numbers::pi / 180);
}

// The parameters s in 0…1 for which every v0 + s · dv lies in its min…max, as (v0, dv, min, max).
std::optional<std::pair<double, double>> clip(std::initializer_list<std::array<double, 4>> limits) {
    double s0 = 0, s1 = 1;
    for (const auto& [v0, dv, min, max] : limits) {
        // With hardly any change along the segment the limit holds for all of it or for none, and
        // dividing by `dv` would blow up.
        if (std::abs(dv) < 1e-12) {
            if (v0 < min || v0 > max) return std::nullopt;
            continue;
        }
        const double t0 = (min - v0) / dv, t1 = (max - v0) / dv;
        // A negative `dv` swaps the two crossings, hence min and max. With v0 = 3, dv = -4 and
        // limits 0…1 they are 0.75 and 0.5, leaving 0.5…0.75.
        s0 = std::max(s0, std::min(t0, t1)), s1 = std::min(s1, std::max(t0, t1));
    }
    // Equal ends pass, so a segment that only touches the limits still yields a stretch of length
    // 0.
    if (s1 < s0) return std::nullopt;
    return std::pair{s0, s1};
}

// The stretch (parameters 0…1) of the find inside the band of the drawn line `w`: within `half`
// of its centre line, from `lo` to `hi` along it (metres from its start); none when the find runs
// at an angle to it or misses the band.
std::optional<std::pair<double, double>> in_band(const Seg& w, double lo, double hi, double half, const Seg& f) {
    const Frame a = frame_of(w);
    if (!runs_along(a, frame_of(f))) return std::nullopt;
    const double dx = f.x1 - a.x, dy = f.y1 - a.y, ex = f.x2 - f.x1, ey = f.y2 - f.y1;
    // The dot product with the line's direction measures along it, the cross product across it.
    // The parameters returned belong to the find, not to `w`; a point inside the band yields the
    // full 0…1.
    return clip({{dx * a.ux + dy * a.uy, ex * a.ux + ey * a.uy, lo, hi}, {-dx * a.uy + dy * a.ux, -ex * a.uy + ey * a.ux, -half, half}});
}

// The length of the union of intervals.
double union_length(std::vector<std::pair<double, double>> spans) {
    // Sorted by start, the spans need only the furthest end so far: 0…2, 1…3 and 5…6 add 2, 1 and
    // 1, so 4.
    std::sort(spans.begin(), spans.end());
    double sum = 0, end = -1e18;
    for (const auto& [a, b] : spans) {
        if (b <= end) continue;
        sum += b - std::max(a, end);
        end = b;
    }
    return sum;
}

// Whether a find reaches more than 2 cm into the box (into the middle of a box narrower than 4 cm).
bool reaches_into(const std::array<double, 4>& box, const Seg& f) {
    constexpr double in = 0.02;
    auto shrunk = [](double a, double b) { return b - a > 2 * in ? std::pair{a + in, b - in} : std::pair{(a + b) / 2, (a + b) / 2}; };
    const auto [x0, x1] = shrunk(box[0], box[2]);
    const auto [y0, y1] = shrunk(box[1], box[3]);
    // Both limits must hold at the same parameter, so a find passing the box diagonally outside a
    // corner does not count.
    return clip({{f.x1, f.x2 - f.x1, x0, x1}, {f.y1, f.y2 - f.y1, y0, y1}}).has_value();
}

bool in_control(const Drawing& d, const Seg& f) {
    return std::any_of(d.control_areas.begin(), d.control_areas.end(), [&](const auto& box) { return reaches_into(box, f); });
}

bool in_gap(const DrawnOpening& o, const Seg& f) {
    const Frame a = frame_of(o.gap);
    if (!runs_along(a, frame_of(f))) return false;
    const double mx = (f.x1 + f.x2) / 2 - a.x, my = (f.y1 + f.y2) / 2 - a.y;
    const double along = mx * a.ux + my * a.uy, across = -mx * a.uy + my * a.ux;
    const double s1 = (f.x1 - a.x) * a.ux + (f.y1 - a.y) * a.uy, s2 = (f.x2 - a.x) * a.ux + (f.y2 - a.y) * a.uy;
    // The overlap of the find with the gap along the line, negative when they are apart. A find
    // from 0.7 to 1.5 on a gap of 0.9 overlaps by 0.2, though its middle, 1.1, lies past the end.
    const double into = std::min(std::max(s1, s2), a.len) - std::max(std::min(s1, s2), 0.0);
    return along >= -kGapTolerance && along <= a.len + kGapTolerance && std::abs(across) <= o.thickness / 2 + kGapTolerance &&
           into > kBandTolerance;
}

}  // namespace

std::vector<Seg> walls_in_metres(const std::vector<vw::Candidate>& found, const CadPage& page) {
    return cad_finds(found, page, false);
}
std::vector<Seg> openings_in_metres(const std::vector<vw::Candidate>& found, const CadPage& page) {
    return cad_finds(found, page, true);
}
std::vector<Seg> walls_in_metres(const std::vector<wd::Found>& found, double ppm, Pt origin) {
    return raster_finds(found, ppm, origin, false);
}
std::vector<Seg> openings_in_metres(const std::vector<wd::Found>& found, double ppm, Pt origin) {
    return raster_finds(found, ppm, origin, true);
}

// The share of the wall's length that the finds cover together, overlaps counted once: finds over
// 0…1.5 and 1…3 of a 4 m wall give 0.75.
double covered(const DrawnWall& wall, const std::vector<Seg>& found) {
    const Frame a = frame_of(wall.line);
    if (a.len < 1e-12) return 0;
    std::vector<std::pair<double, double>> spans;
    for (const Seg& f : found) {
        const auto s = in_band(wall.line, 0, a.len, wall.thickness / 2 + kBandTolerance, f);
        if (!s) continue;
        // The stretch's ends taken along the wall.
        auto along = [&](double t) {
            return (f.x1 + t * (f.x2 - f.x1) - a.x) * a.ux + (f.y1 + t * (f.y2 - f.y1) - a.y) * a.uy;
        };
        // A find may run against the wall's direction, so its ends are ordered first; the clamp
        // takes off rounding beyond the wall's ends.
        const double u0 = along(s->first), u1 = along(s->second);
        spans.emplace_back(std::clamp(std::min(u0, u1), 0.0, a.len), std::clamp(std::max(u0, u1), 0.0, a.len));
    }
    return union_length(std::move(spans)) / a.len;
}

bool found_in_gap(const DrawnOpening& opening, const std::vector<Seg>& found_openings) {
    return std::any_of(found_openings.begin(), found_openings.end(), [&](const Seg& f) { return in_gap(opening, f); });
}

std::vector<Seg> false_finds(const Drawing& d, const std::vector<Seg>& found_walls, const std::vector<Seg>& found_openings) {
    std::vector<Seg> out;
    for (const Seg& f : found_walls) {
        std::vector<std::pair<double, double>> spans;
        // Spans are in the find's own parameters, so their union is the share of the find that is
        // explained, pooled over walls, posts and gaps. A wall find running on across a door's gap
        // is therefore not held against it.
        auto along = [&](const Seg& line, double thickness) {
            if (const auto s = in_band(line, -kRunOn, line.length() + kRunOn, thickness / 2 + kBandTolerance, f)) spans.push_back(*s);
        };
        for (const DrawnWall& w : d.walls) along(w.line, w.thickness);
        for (const DrawnWall& w : d.posts) along(w.line, w.thickness);
        for (const DrawnOpening& o : d.openings) along(o.gap, o.thickness);
        // A control area outweighs everything else: a find reaching into one is false even if it
        // lies wholly along a drawn wall.
        if (in_control(d, f) || union_length(std::move(spans)) < 0.5) out.push_back(f);
    }
    for (const Seg& f : found_openings) {
        const bool in_a_gap = std::any_of(d.openings.begin(), d.openings.end(), [&](const DrawnOpening& o) { return in_gap(o, f); });
        if (in_control(d, f) || !in_a_gap) out.push_back(f);
    }
    return out;
}

// With the same arguments these are a subset of what `false_finds` returns, wall finds first, then
// openings.
std::vector<Seg> control_finds(const Drawing& d, const std::vector<Seg>& found_walls, const std::vector<Seg>& found_openings) {
    std::vector<Seg> out;
    for (const auto* list : {&found_walls, &found_openings})
        std::copy_if(list->begin(), list->end(), std::back_inserter(out), [&](const Seg& f) { return in_control(d, f); });
    return out;
}

}  // namespace razad_test::wall_families
