// Two families of a drawing style each, as such plans come scanned: large pictures, reduced for the
// recognition. Walls filled mid grey without an outline, their faces a pixel of lighter grey as a
// picture's smoothing leaves them, a long partition with a corridor's doors and their swings along
// one side and rooms on the other; and walls outlined with thin lines and hatched at 45°, the outer
// walls solid black, partitions between store rooms beside a corridor meeting the walls in T and L
// joints.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/wall_families_build.h"

namespace razad_test::wall_families::build {

namespace {

constexpr double kPi = std::numbers::pi;

// The flat of outer walls `t` thick, `w` × `h` m at (m, m), larger than `make_flat` draws one.
void big_flat(Builder& b, double m, double w, double h, double t) {
    b.flat = {snap(m), snap(m), snap(m + w), snap(m + h), t};
    b.flat.top = b.add({false, m + t / 2, m, m + w, t, 0, "outer wall"});
    b.flat.bottom = b.add({false, m + h - t / 2, m, m + w, t, 0, "outer wall"});
    b.flat.left = b.add({true, m + t / 2, m + t, m + h - t, t, 0, "outer wall"});
    b.flat.right = b.add({true, m + w - t / 2, m + t, m + h - t, t, 0, "outer wall"});
}

// The flat's width for a picture `pixels` wide at the drawing's pixels per metre, with margins of
// m around it.
double flat_width(const Builder& b, int pixels, double m) {
    return snap(std::floor((pixels / b.d.bitmap_ppm - 2 * m) / 0.05 + 1e-9) * 0.05);
}

// A door in the gap from `g0` to `g1` of a line, hinged at g0 (or g1), its leaf open square to the
// wall on `side` (+1: towards larger coordinates across it) and its swing a quarter circle to the
// other jamb.
void swing(Builder& b, std::size_t line, double g0, double g1, bool at_start, int side, double leaf_pen, double arc_pen) {
    const Line& l = b.lines[line];
    const double face = side * l.t / 2, leaf = g1 - g0, hinge = at_start ? g0 : g1;
    const Pt h = l.point(hinge, face), open = l.point(hinge, face + side * leaf);
    b.gap(line, g0, g1);
    b.stroke({h, open}, leaf_pen);
    auto angle = [](Pt from, Pt to) { return std::atan2(to.y - from.y, to.x - from.x); };
    const double a0 = angle(h, open);
    double delta = angle(h, l.point(at_start ? g1 : g0, face)) - a0;
    while (delta > kPi) delta -= 2 * kPi;
    while (delta < -kPi) delta += 2 * kPi;
    b.arc(h, leaf, a0, a0 + delta, arc_pen, 0);
    b.opening(line, g0, g1, false, "door");
}

// Doors `width` wide in a line, one in each stretch between the cuts (along it) long enough, at
// least 0.3 m from either cut, hinged at either jamb as the seed says, swinging to `side`.
void doors_between(Builder& b, std::size_t line, std::vector<double> cuts, double width, int side, double leaf_pen,
                   double arc_pen) {
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double lo = cuts[k] + 0.3, hi = cuts[k + 1] - 0.3 - width;
        if (hi < lo) continue;
        const double g0 = b.rng.grid(lo, hi, 0.05);
        swing(b, line, g0, snap(g0 + width), b.rng.chance(0.5), side, leaf_pen, arc_pen);
    }
}

// A room's name in the middle of a box, as the seed writes it.
void name_room(Builder& b, const std::string& name, const Box& room) {
    const double size = b.rng.grid(0.2, 0.3, 0.01);
    const double tw = Builder::text_width(name, size);
    if (tw + 0.4 > room.x1 - room.x0 || size + 0.4 > room.y1 - room.y0) return;
    b.word(name, {snap((room.x0 + room.x1 - tw) / 2), snap((room.y0 + room.y1 - size) / 2)}, size, 0.02);
}

// The group's walls filled with `grey`, their union's faces drawn a pixel wide in `face`.
void grey_group(Builder& b, int group, std::uint8_t grey, std::uint8_t face) {
    const std::size_t from = b.d.paths.size();
    Look look;
    look.body = Body::DarkGrey;
    look.pen = 0.1;
    b.draw_group(group, look);
    for (auto p = b.d.paths.begin() + static_cast<std::ptrdiff_t>(from); p != b.d.paths.end(); ++p) {
        if (p->fill) p->fill = grey;
        else p->grey = face, p->raster = 1 / b.d.bitmap_ppm;
    }
}

// With `apart`, every inner wall (of group 1) a group of its own: outlined alone, its faces run
// through the joints where other walls meet it.
void separate(Builder& b, bool apart) {
    if (!apart) return;
    for (std::size_t i = 0; i < b.lines.size(); ++i)
        if (b.lines[i].group == 1) b.lines[i].group = 2 + static_cast<int>(i);
}

// The groups of the walls, in order.
std::vector<int> groups(const Builder& b) {
    std::vector<int> out;
    for (const Line& l : b.lines) out.push_back(l.group);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

double grey_walls(Builder& b) {
    // Plans 2,700 to 3,000 pixels wide at 170 to 190 pixels per metre; the outer and bearing walls
    // filled with a grey of a third of white's, the partitions mid grey (0.45 of it).
    Rng& r = b.rng;
    const bool is_named = r.chance(0.25);
    b.d.scale = 100;
    b.d.bitmap_ppm = is_named ? 180 : r.grid(170, 190, 5);
    const int pixels = is_named ? 2800 : r.between(2700, 3000);
    const double m = r.grid(0.5, 0.8, 0.1);
    const double w = flat_width(b, pixels, m), h = r.grid(8, std::min(12.0, w - 2), 0.2);
    const double t = r.grid(0.25, 0.36, 0.01), tb = r.grid(0.18, 0.30, 0.01);
    const double tp = is_named ? 0.12 : r.grid(0.10, 0.15, 0.005);
    const auto dark = static_cast<std::uint8_t>(is_named ? 84 : r.between(75, 95));
    const auto mid = static_cast<std::uint8_t>(is_named ? 115 : r.between(105, 125));
    const auto face = static_cast<std::uint8_t>(is_named ? 190 : r.between(180, 200));
    big_flat(b, m, w, h, t);
    const Flat f = b.flat;
    // The long partition from the left outer wall to a bearing wall, the rooms above it, the
    // corridor below, closed by a bearing wall along the flat with rooms beyond it.
    const double len = is_named ? 10.0 : r.grid(9.0, std::min(12.0, f.ix1() - f.ix0() - 2.5), 0.1);
    const double cw = is_named ? 1.4 : r.grid(1.2, 1.6, 0.1);
    const double depth = r.grid(3.0, std::min(4.5, f.iy1() - f.iy0() - tp - cw - tb - 2), 0.1);
    const double yp = f.iy0() + depth + tp / 2, yc = yp + tp / 2 + cw + tb / 2;
    const double xb = f.ix0() + len + tb / 2;
    const std::size_t partition = b.add({false, yp, f.ix0(), xb - tb / 2, tp, 1, "partition"});
    b.add({false, yc, f.ix0(), f.ix1(), tb, 0, "bearing wall"});
    b.add({true, xb, f.iy0(), yc - tb / 2, tb, 0, "bearing wall"});
    // The rooms' partitions meeting it from above in T joints, and a wall across the corridor.
    std::vector<double> rooms{f.ix0()};
    for (double x = snap(f.ix0() + r.grid(2.5, 4.0, 0.1)); x < xb - tb / 2 - 2.3; x = snap(x + r.grid(2.5, 4.5, 0.1))) {
        b.add({true, x, f.iy0(), yp - tp / 2, tp, 1, "partition"});
        rooms.push_back(x);
    }
    rooms.push_back(xb - tb / 2);
    const double xa = snap(f.ix0() + r.grid(0.6, 1.8, 0.1) + tp / 2);
    b.add({true, xa, yp + tp / 2, yc - tb / 2, tp, 1, "wall across the corridor"});
    // The doors from the corridor, their leaves and swings in it.
    std::vector<double> cuts = rooms;
    cuts.push_back(xa);
    const double width = r.grid(0.8, 1.0, 0.05);
    const double leaf_pen = r.pick<double>({0.25, 0.35}), arc_pen = r.pick<double>({0.13, 0.18});
    doors_between(b, partition, cuts, width, 1, leaf_pen, arc_pen);
    b.note(std::string(is_named ? "named: " : "") + "bitmap " + num(b.d.bitmap_ppm, 0) + " px/m, " +
           std::to_string(pixels) + " px wide, walls dark grey, outer walls " + num(t, 3) + " grey " + std::to_string(dark) + ", partition " +
           num(tp, 3) + " grey " + std::to_string(mid) + " " + num(len, 1) + " m long, faces " + std::to_string(face) +
           ", corridor " + num(cw, 1) + " with " + std::to_string(b.d.openings.size()) + " doors");
    // Each wall's faces drawn alone, as some programs export them, or those of the walls' union.
    const bool apart = r.chance(0.5);
    b.note(apart ? "each wall its own faces" : "the faces of their union");
    b.maybe_window();
    separate(b, apart);
    for (const int group : groups(b)) grey_group(b, group, group == 0 ? dark : mid, face);
    static const std::vector<std::string> kNames{"ZIMMER", "BUERO", "WOHNEN", "KIND", "BAD"};
    for (std::size_t k = 0; k + 1 < rooms.size(); ++k)
        name_room(b, r.pick(kNames), {rooms[k] + tp / 2, f.iy0(), rooms[k + 1] - tp / 2, yp - tp / 2});
    return m;
}

double hatched_walls(Builder& b) {
    // Plans 2,000 to 2,100 pixels wide at 100 to 135 pixels per metre.
    Rng& r = b.rng;
    const bool is_named = r.chance(0.25);
    b.d.scale = 100;
    b.d.bitmap_ppm = is_named ? 100 : r.grid(100, 135, 5);
    const int pixels = is_named ? 2000 : r.between(2000, 2100);
    const double m = r.grid(0.5, 0.8, 0.1);
    const double w = flat_width(b, pixels, m), h = r.grid(8, std::min(12.0, w - 2), 0.2);
    const double t = r.grid(0.25, 0.365, 0.005), tc = is_named ? 0.10 : r.grid(0.10, 0.25, 0.005);
    const double tp = is_named ? 0.08 : r.grid(0.08, 0.15, 0.005);
    big_flat(b, m, w, h, t);
    const Flat f = b.flat;
    // Store rooms 3 to 5 m deep along the top outer wall, their partitions meeting the corridor's
    // wall below them in T joints but the last, which ends it in an L joint; the corridor closed by
    // a wall along the flat.
    const double cw = r.grid(1.2, 1.8, 0.1);
    const double depth = is_named ? 4.0 : r.grid(3.0, std::min(5.0, f.iy1() - f.iy0() - 2 * tc - cw - 1.5), 0.1);
    const double yw = f.iy0() + depth + tc / 2, yc = yw + tc / 2 + cw + tc / 2;
    std::vector<double> cuts{f.ix0()};
    const int stores = is_named ? 4 : r.between(3, 6);
    for (int k = 0; k < stores; ++k) {
        const double x = snap(cuts.back() + (k ? tp / 2 : 0) + r.grid(1.4, 3.0, 0.1) + tp / 2);
        if (x + tp / 2 > f.ix1() - 1.5) break;
        cuts.push_back(x);
    }
    for (std::size_t k = 1; k < cuts.size(); ++k) {
        const bool last = k + 1 == cuts.size();
        b.add({true, cuts[k], f.iy0(), last ? yw + tc / 2 : yw - tc / 2, tp, 1, "partition"});
    }
    const std::size_t wall = b.add({false, yw, f.ix0(), cuts.back() - tp / 2, tc, 1, "corridor wall"});
    b.add({false, yc, f.ix0(), f.ix1(), tc, 1, "corridor wall"});
    // The stores' doors, swinging into them.
    const double width = r.grid(0.7, 0.9, 0.05);
    const double leaf_pen = r.pick<double>({0.25, 0.35}), arc_pen = r.pick<double>({0.13, 0.18});
    doors_between(b, wall, cuts, width, -1, leaf_pen, arc_pen);
    Look hatched;
    hatched.body = Body::Hatched;
    hatched.pen = r.pick<double>({0.18, 0.25, 0.35});
    hatched.hatch_pitch = is_named ? 0.05 : r.grid(0.04, 0.08, 0.01);
    hatched.hatch_pen = r.pick<double>({0.13, 0.18});
    hatched.hatch_one_path = r.chance(0.5);
    Look black;
    black.body = Body::Black;
    b.note(std::string(is_named ? "named: " : "") + "bitmap " + num(b.d.bitmap_ppm, 0) + " px/m, " +
           std::to_string(pixels) + " px wide, walls filled black, outer walls " + num(t, 3) + ", inner walls hatched, " + std::to_string(cuts.size() - 1) +
           " stores " + num(depth, 1) + " deep, partitions " + num(tp, 3) + ", corridor walls " + num(tc, 3) + ", faces " +
           num(hatched.pen) + ", hatch pitch " + num(hatched.hatch_pitch));
    b.maybe_window();
    // Each wall outlined and hatched alone, as the programs export them: the faces run through the
    // joints.
    separate(b, true);
    for (const int group : groups(b)) b.draw_group(group, group == 0 ? black : hatched);
    static const std::vector<std::string> kNames{"KELLER", "ABSTELL", "REDUIT", "LAGER"};
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        name_room(b, r.pick(kNames), {cuts[k] + tp / 2, f.iy0(), cuts[k + 1] - tp / 2, yw - tc / 2});
    return m;
}

}  // namespace razad_test::wall_families::build
