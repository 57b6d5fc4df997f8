#include "planer/walls/rasterdoors.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <numbers>
#include <tuple>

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

    // Whether the fine pixel at column fx, row fy lies in the image and is dark.
    bool dark_pixel(double fx, double fy) const {
        return fx >= 0 && fy >= 0 && fx < image.width && fy < image.height &&
               image.pixels[static_cast<std::size_t>(fy) * image.width + static_cast<std::size_t>(fx)] < 210;
    }
    // Whether the fine pixel under a detection-pixel point is dark.
    bool dark_at(double x, double y) const { return dark_pixel(std::round(x * s), std::round(y * s)); }
    // Whether the fine pixel is dark and part of a line: a line, however thin, runs on through a
    // pixel beside it (corner to corner at least), while a speck of a scan's noise or of a JPEG
    // file's ringing beside a line stands alone.
    bool line_pixel(double fx, double fy) const {
        if (!dark_pixel(fx, fy)) return false;
        for (const double dy : {-1.0, 0.0, 1.0}) {
            for (const double dx : {-1.0, 0.0, 1.0}) {
                if ((dx != 0 || dy != 0) && dark_pixel(fx + dx, fy + dy)) return true;
            }
        }
        return false;
    }
    // The part of the gap g0…g1 along the wall at p0 (direction u, across v, faces tw/2 either side
    // of the centre line) that a door's leaf swings through, or none: a quarter arc around a hinge
    // on a face, from the open leaf's tip to the far jamb. One leaf is hinged at an end of the gap,
    // or closes onto an end of it (the hinge at a jamb too short to be found as a wall), with a
    // radius of 0.6 to 1.25 times the gap; two leaves are hinged at both ends with half of it each.
    // The radius is searched pixel by pixel, so that an arc a little off the measured gap counts;
    // it holds where at least 11 of 15 rays meet the arc within a pixel of that radius.
    std::optional<std::pair<double, double>> swing(Point p0, Point u, Point v, double g0, double g1, double tw) const {
        const double gl = g1 - g0, step = 1 / s;
        // Rays at k·π/32 (k = 1…15) from the centre `end − dir·shift·r` (shift 0: hinged at `end`,
        // 1: closing onto it), swinging towards `dir`: the radius (in steps from lo·gl) most rays
        // meet, with the number of rays.
        auto arc = [&](double end, double dir, double side, double shift, double lo, double hi) {
            const int n = static_cast<int>((hi - lo) * gl / step) + 1;
            std::vector<std::uint16_t> hits(static_cast<std::size_t>(n), 0);
            for (int k = 1; k <= 15; ++k) {
                const double alpha = k * std::numbers::pi / 32, c = std::cos(alpha), sn = std::sin(alpha);
                std::uint16_t bit = static_cast<std::uint16_t>(1u << k);
                double px = -1, py = -1;  // the fine pixel of the sample before
                for (int i = 0; i < n; ++i) {
                    const double r = lo * gl + i * step;
                    const double along = end - dir * shift * r + dir * r * c, across = side * (r * sn + tw / 2);
                    const double fx = std::round((p0.x + along * u.x + across * v.x) * s);
                    const double fy = std::round((p0.y + along * u.y + across * v.y) * s);
                    // The samples lie a fine pixel apart: where one steps aslant from the last, the
                    // ray passes one of the two pixels beside the step, between which a line one
                    // pixel thick drawn corner to corner runs.
                    const bool aslant = i > 0 && fx != px && fy != py;
                    if (line_pixel(fx, fy) || (aslant && (line_pixel(px, fy) || line_pixel(fx, py)))) {
                        hits[static_cast<std::size_t>(i)] |= bit;
                    }
                    px = fx, py = fy;
                }
            }
            // The middle of the radii that most rays meet.
            int best = 0, first = 0, last = 0;
            for (int i = 0; i < n; ++i) {
                std::uint16_t near = hits[static_cast<std::size_t>(i)];
                if (i > 0) near |= hits[static_cast<std::size_t>(i - 1)];
                if (i + 1 < n) near |= hits[static_cast<std::size_t>(i + 1)];
                const int count = std::popcount(near);
                if (count > best) best = count, first = last = i;
                else if (count == best) last = i;
            }
            return std::pair{best, lo * gl + (first + last) / 2.0 * step};
        };
        // Ink at a point along the wall from p0 and across it from its centre line.
        auto ink_at = [&](double along, double across) {
            return dark_near(p0.x + along * u.x + across * v.x, p0.y + along * u.y + across * v.y);
        };
        // A leaf nearly as wide as the gap fills it; a narrower one leaves the rest to a jamb, where
        // the wall goes on: ink across it (its faces, or its middle) at 12 of 15 points along it.
        // Else the rest is open: a leaf at least 0.8 as wide as the gap (give or take the square a
        // point is looked at in and the pen) is this gap's, narrower than its opening; a narrower
        // one swings beside open floor, no door of this gap.
        auto from_end = [&](double end, double dir, double r) -> std::optional<std::pair<double, double>> {
            if (r >= 0.9 * gl) return std::pair{g0, g1};
            const std::pair<double, double> door = dir > 0 ? std::pair{end, end + r} : std::pair{end - r, end};
            const double j0 = dir > 0 ? door.second : g0, j1 = dir > 0 ? g1 : door.first;
            int dark = 0;
            for (int k = 1; k <= 15; ++k) {
                const double along = j0 + (j1 - j0) * k / 16.0;
                dark += ink_at(along, -0.4 * tw) || ink_at(along, 0) || ink_at(along, 0.4 * tw);
            }
            if (dark >= 12) return door;
            if (r + static_cast<double>(kr + 1) * step >= 0.8 * gl) return std::pair{g0, g1};
            return std::nullopt;
        };
        // An open leaf drawn at the hinge: a line from the hinge on the wall's face as long as the
        // swing's radius, met at 11 of 15 points within a twentieth of the radius of where the rays
        // put it; straight away from the wall (this door's leaf), or `along_wall` across the gap
        // towards `dir` (the leaf of a door in the crossing wall, open along this wall).
        auto leaf = [&](double hinge, double dir, double side, double r, bool along_wall) {
            for (double off = 0; off <= 0.05 * r + step; off += step) {
                for (const double o : {-off, off}) {
                    int dark = 0;
                    for (int k = 1; k <= 15; ++k) {
                        const double t = r * k / 16.0;
                        dark += along_wall ? ink_at(hinge + dir * t, side * (tw / 2 + o)) : ink_at(hinge + o, side * (tw / 2 + t));
                    }
                    if (dark >= 11) return true;
                }
            }
            return false;
        };
        // The swing drawn as one thin curve: ink near the radius with paper inside or outside it, a
        // tenth of the radius away (and clear of the square a point is looked at in), at four in
        // five points along the quarter arc, one every other fine pixel, not only where the rays
        // meet it. A grid of lines (a stair) or lettering meets the rays at its crossings only;
        // the edge of a filled wall or shaft has ink on both sides.
        auto curve = [&](double hinge, double dir, double side, double r) {
            const int n = std::max(30, static_cast<int>(r * s * std::numbers::pi / 4));
            const double beside = std::max(0.1 * r, static_cast<double>(kr + 3) * step);
            int drawn = 0;
            for (int k = 0; k < n; ++k) {
                const double alpha = (0.05 + 0.9 * (k + 0.5) / n) * std::numbers::pi / 2;
                const double c = std::cos(alpha), sn = std::sin(alpha);
                auto ink = [&](double rr) { return ink_at(hinge + dir * rr * c, side * (rr * sn + tw / 2)); };
                drawn += (ink(r - step) || ink(r) || ink(r + step)) && !(ink(r - beside) && ink(r + beside));
            }
            return 5 * drawn >= 4 * n;
        };
        // This gap's door, hinged at `end - dir·shift·r` and swinging towards `dir`: its swing is a
        // thin curve, and no door's in the crossing wall, whose leaf lies along this wall across
        // the gap, unless this door's own leaf is drawn at the hinge.
        auto door_at = [&](double end, double dir, double side, double shift, double r) {
            const double hinge = end - dir * shift * r;
            if (!curve(hinge, dir, side, r)) return false;
            return !leaf(hinge, dir, side, r, true) || leaf(hinge, dir, side, r, false);
        };
        // The leaf most rays agree on.
        int best = 10;
        std::optional<std::pair<double, double>> door;
        for (const double side : {1.0, -1.0}) {
            const auto [c0, r0] = arc(g0, 1, side, 0, 0.35, 0.65);
            const auto [c1, r1] = arc(g1, -1, side, 0, 0.35, 0.65);
            if (std::min(c0, c1) > best && door_at(g0, 1, side, 0, r0) && door_at(g1, -1, side, 0, r1)) {
                best = std::min(c0, c1), door = std::pair{g0, g1};
            }
            for (const double shift : {0.0, 1.0}) {
                for (const auto& [end, toward] : {std::pair{g0, 1.0}, std::pair{g1, -1.0}}) {
                    // Hinged at the end, swinging towards the gap, or closing onto the end.
                    const double dir = shift ? -toward : toward;
                    const auto [count, r] = arc(end, dir, side, shift, 0.6, 1.25);
                    if (count <= best || !door_at(end, dir, side, shift, r)) continue;
                    if (const auto d = from_end(end, toward, r)) best = count, door = d;
                }
            }
        }
        return door;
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

// A sliding door: two panels in the gap, drawn at different offsets across the wall, one running
// from the start of the gap and one from its end, each over more than a third of it and together
// over all of it (`from_start`, `from_end`: per offset, the dark samples in a row from either end).
bool sliding_panels(const std::vector<int>& from_start, const std::vector<int>& from_end) {
    for (std::size_t i = 0; i < from_start.size(); ++i) {
        if (from_start[i] < 9 || from_start[i] > 18) continue;
        for (std::size_t k = 0; k < from_end.size(); ++k) {
            if (k == i || from_end[k] < 9 || from_end[k] > 18) continue;
            if (from_start[i] + from_end[k] >= 23) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<Found> find_openings(const std::vector<Found>& walls, std::uint32_t width, std::uint32_t height,
                                 const walldetect::GrayImage& fine, std::optional<double> ppm) {
    std::vector<Found> found;
    if (width == 0 || fine.pixels.size() < std::size_t{fine.width} * fine.height) return found;
    const double s = static_cast<double>(fine.width) / width;
    const double min_gap = ppm ? 0.5 * *ppm : 0.0;
    const double max_gap = walldetect::widest_opening(ppm, width, height);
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
        // A piece of this wall going on from an end, nearer than a gap (a wall the scan broke, or
        // pieces found overlapping): the wall has no gap there, the piece looks for its own. How far
        // one going on from the end itself, nearer than the wall is thick, reaches.
        bool goes_on_after = false, goes_on_before = false;
        std::optional<double> joins_after, joins_before;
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
                const double near = std::min(t0, t1), far = std::max(t0, t1);
                if (near - len < min_g && far > len) {
                    goes_on_after = true;
                    if (near - len < tw) joins_after = std::max(joins_after.value_or(far), far);
                }
                if (-far < min_g && near < 0) {
                    goes_on_before = true;
                    if (-far < tw) joins_before = std::min(joins_before.value_or(near), near);
                }
                offer_after(near);
                offer_before(far);
            } else if (cos < 0.5) {
                if (off0 * off1 > 0 || std::abs(off0 - off1) < 1e-9) continue;
                const double tc = t0 + off0 * (t1 - t0) / (off0 - off1);
                offer_after(tc - 0.5 * o.thickness);
                offer_before(tc + 0.5 * o.thickness);
            }
        }
        const Point u{ux, uy}, v{vx, vy};
        auto point = [&](double along, double across) {
            return Point{p0.x + along * ux + across * vx, p0.y + along * uy + across * vy};
        };
        // The offsets across the wall (i = 0…m) at which ink runs along the stretch h0…h1 of it.
        auto lines_along = [&](double h0, double h1, long m) {
            std::vector<char> out(static_cast<std::size_t>(m + 1), 0);
            for (long i = 0; i <= m; ++i) {
                const double o = static_cast<double>(i) * tw / static_cast<double>(m) - tw / 2;
                int dark = 0;
                for (int j = 1; j <= 23; ++j) {
                    const Point q = point(h0 + (0.1 + 0.8 * j / 24.0) * (h1 - h0), o);
                    dark += img.dark_at(q.x, q.y);
                }
                out[static_cast<std::size_t>(i)] = dark > 18;
            }
            return out;
        };
        // Whether two sets of line offsets match, each line within one offset of one of the other.
        auto same_lines = [](const std::vector<char>& l, const std::vector<char>& r) {
            auto covered = [](const std::vector<char>& x, const std::vector<char>& y) {
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (!x[i]) continue;
                    const bool near = y[i] || (i > 0 && y[i - 1]) || (i + 1 < y.size() && y[i + 1]);
                    if (!near) return false;
                }
                return true;
            };
            return covered(l, r) && covered(r, l);
        };
        // `h0`…`h1`: the stretch of the wall next to the gap, as long as the gap at most.
        auto examine = [&](double g0, double g1, double h0, double h1) {
            const double gl = g1 - g0;
            long m = std::lround(s * tw);
            if (m < 4) m = 3;
            long starts = 0, lined = 0;
            bool before_line = false;
            // Per offset across the wall: how far ink runs into the gap from either end (in samples).
            std::vector<int> from_start, from_end;
            std::vector<char> gap_lines;
            for (long i = 0; i <= m; ++i) {
                const double o = static_cast<double>(i) * tw / static_cast<double>(m) - tw / 2;
                int dark = 0, head = 0, tail = 0;
                bool open_head = true;
                for (int j = 1; j <= 23; ++j) {
                    const Point q = point(g0 + (0.1 + 0.8 * j / 24.0) * gl, o);
                    const bool d = img.dark_at(q.x, q.y);
                    dark += d;
                    open_head = open_head && d;
                    head += open_head;
                    tail = d ? tail + 1 : 0;
                }
                from_start.push_back(head);
                from_end.push_back(tail);
                const bool line = dark > 18;
                lined += line;
                gap_lines.push_back(line);
                if (line && !before_line) ++starts;
                before_line = line;
            }
            if (2 * starts > m) return;
            std::uint8_t kind = 0;
            double d0 = g0, d1 = g1;
            if (starts >= 2) {
                // Lines running on from the wall at the same offsets are the wall's own drawing
                // (the double front of a kitchen counter), not a window's.
                if (!same_lines(gap_lines, lines_along(h0, h1, m))) kind = walldetect::kWindow;
            } else if (2 * lined > m + 1) {
                // Ink along the whole gap across most of the wall's thickness is the wall going on,
                // filled, where a scan broke it into pieces: a door's gap is open floor but for its
                // leaf, its panels or a line along it.
            } else if (sliding_panels(from_start, from_end)) {
                kind = walldetect::kDoor;
            } else if (const auto leaf = img.swing(p0, u, v, g0, g1, tw)) {
                kind = walldetect::kDoor;
                std::tie(d0, d1) = *leaf;
            }
            if (kind == 0) return;
            found.push_back({point(d0, 0), point(d1, 0), w.thick_px, w.thickness, walldetect::kNoHatch, w.material, kind});
        };
        // A piece that joins the end to the next piece, nearer to both than the wall is thick, is
        // what the wall's gap holds (a sliding door's panels, found as a wall): the gap is the
        // wall's to look into.
        const bool filled_after = after && joins_after && *after - *joins_after < tw;
        const bool filled_before = before && joins_before && *joins_before - *before < tw;
        if (after && (!goes_on_after || filled_after)) examine(len, *after, std::max(0.0, len - (*after - len)), len);
        if (before && (!goes_on_before || filled_before)) examine(*before, 0, 0, std::min(len, -*before));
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

void drop_leaves(std::vector<Found>& walls, const std::vector<Found>& openings, std::optional<double> stroke) {
    std::vector<char> leaf(walls.size(), 0);
    for (const Found& door : openings) {
        const double len = length_of(door);
        if (door.kind != walldetect::kDoor || !(len > 0)) continue;
        const double ux = (door.b.x - door.a.x) / len, uy = (door.b.y - door.a.y) / len;
        const double tol = std::max(3.0, door.thickness / 2), face = door.thickness / 2;
        auto along = [&](Point e) { return (e.x - door.a.x) * ux + (e.y - door.a.y) * uy; };
        auto across = [&](Point e) { return ux * (e.y - door.a.y) - uy * (e.x - door.a.x); };
        for (const double jamb : {0.0, len}) {
            for (const double side : {1.0, -1.0}) {
                // The thin finds across the door on the jamb's line, on this side, from inside the
                // wall to as far as a leaf reaches: spans of distance from the door's line.
                std::vector<std::pair<double, double>> spans;
                std::vector<std::size_t> members;
                for (std::size_t i = 0; i < walls.size(); ++i) {
                    const Found& f = walls[i];
                    const double fl = length_of(f);
                    if (f.kind != walldetect::kWall || !(fl > 0) || f.thickness > 0.5 * door.thickness + 1 ||
                        (stroke && f.thickness > *stroke)) {
                        continue;
                    }
                    if (std::abs((f.b.x - f.a.x) * ux + (f.b.y - f.a.y) * uy) / fl > 0.5) continue;
                    if (std::abs(along(f.a) - jamb) > tol || std::abs(along(f.b) - jamb) > tol) continue;
                    const double c0 = side * across(f.a), c1 = side * across(f.b);
                    const double near = std::min(c0, c1), far = std::max(c0, c1);
                    if (near < -face - tol || far > face + len + tol) continue;
                    // The line closing the wall at the jamb lies within the wall's thickness.
                    if (far <= face + tol) leaf[i] = 1;
                    spans.emplace_back(near, far);
                    members.push_back(i);
                }
                // A leaf runs from the wall's face without a break (but a pixel or two between the
                // pieces it was found in), as long as the door is wide or half of it (a double
                // door's leaf).
                std::vector<std::size_t> order(spans.size());
                for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
                std::sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return spans[l] < spans[r]; });
                double reach = face + tol;
                std::vector<std::size_t> chain;
                for (const std::size_t k : order) {
                    if (spans[k].first > reach + 2) break;
                    reach = std::max(reach, spans[k].second);
                    chain.push_back(members[k]);
                }
                const double leaf_len = reach - face;
                auto as_long = [&](double w) { return std::abs(leaf_len - w) <= std::max(tol, 0.2 * w); };
                if (as_long(len) || as_long(len / 2)) {
                    for (const std::size_t i : chain) leaf[i] = 1;
                }
            }
        }
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        if (!leaf[i]) walls[w++] = walls[i];
    }
    walls.resize(w);
}

}  // namespace razad_planer::rasterdoors
