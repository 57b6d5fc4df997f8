// The first six families: what each draws beside its flat, from the seed.
#include <algorithm>
#include <numbers>

#include "support/wall_families_build.h"

namespace razad_test::wall_families {

namespace build {

namespace {

// Makes synthetic floor plans that depend only on a family and a seed. generate() sets up a
// Builder and hands it to one family function, which chooses sizes, lays out the flat, adds walls
// to numbered groups, draws those groups and strokes the rest, then returns the margin that
// finish() needs. The family functions take their numbers from the Builder's single generator, so
// adding, dropping or reordering a draw changes the rest of the drawing for the same seed. Walls
// have to be added before their group is drawn. The controls also record the areas their own ink
// covers.
constexpr double kPi = std::numbers::pi;

// The named drawings, those the recognisers were once found to lose, are drawn at 1:50 with the
// walls' pen 0.5; about one drawing in eight of a family is one of them, the rest drawn from the
// seed as usual.
bool named(Builder& b) {
    if (!b.rng.chance(0.125)) return false;
    // The scale is touched only when the draw succeeds, otherwise the drawing keeps the one it
    // has. The families that call this do so before any other draw of their own, so the answer can
    // steer the choices that follow.
    b.d.scale = 50;
    return true;
}

// A closed rectangle of strokes.
void rectangle(Builder& b, const Box& r, double pen) {
    b.stroke({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, pen, true);
}

// Three sides of a box as one polyline or as three strokes.
void three_sides(Builder& b, const std::array<Pt, 4>& p, double pen, bool one_path) {
    // As one path the corners are true joints of a polyline; as three strokes the ends merely meet
    // at the same points. Either way the side from p[3] back to p[0] stays open, so the order of
    // the points decides which side is missing.
    if (one_path) {
        b.stroke({p[0], p[1], p[2], p[3]}, pen);
        return;
    }
    for (std::size_t k = 0; k < 3; ++k) b.stroke({p[k], p[k + 1]}, pen);
}

// The box around the ink drawn since `paths` paths and `texts` texts, 5 cm wider on every side.
std::array<double, 4> ink_area(const Builder& b, std::size_t paths, std::size_t texts) {
    // The caller has to save the sizes of d.paths and d.texts before it draws, since those counts
    // are what separates its own ink from the flat's.
    const Box box = ink_bounds(b.d, paths, texts);
    return {box.x0 - 0.05, box.y0 - 0.05, box.x1 + 0.05, box.y1 + 0.05};
}

// A random place for a box of w × h inside `room` clear of `taken` by `clear`; none after 30 tries.
std::optional<Box> place(Builder& b, const Box& room, double w, double h, const std::vector<Box>& taken, double clear) {
    // A room that is too small gives up before any number is drawn. This also catches a room
    // turned inside out by a large `clear` in inside(), whose width or height is then negative.
    if (room.x1 - room.x0 < w || room.y1 - room.y0 < h) return std::nullopt;
    for (int k = 0; k < 30; ++k) {
        // Two declarators are evaluated in order, so x is drawn before y on every compiler. As two
        // arguments of one call their order would be unspecified and the same seed could give
        // different drawings.
        const double x = b.rng.grid(room.x0, room.x1 - w, 0.05), y = b.rng.grid(room.y0, room.y1 - h, 0.05);
        const Box r{x, y, x + w, y + h};
        // Two boxes clash only if they come closer than `clear` in both x and y. The comparisons
        // are strict, so exactly `clear` apart is allowed: with 0.3 and a taken box ending at x =
        // 2.0, a box may start at 2.3.
        if (std::none_of(taken.begin(), taken.end(), [&](const Box& o) {
                return r.x0 < o.x1 + clear && o.x0 < r.x1 + clear && r.y0 < o.y1 + clear && o.y0 < r.y1 + clear;
            }))
            return r;
    }
    return std::nullopt;
}

// The flat's inside, `clear` away from its inner faces.
Box inside(const Flat& f, double clear) { return {f.ix0() + clear, f.iy0() + clear, f.ix1() - clear, f.iy1() - clear}; }

}  // namespace

// Draws a line parallel to a wall in one of three ways: two inner walls, a layer at an outer wall,
// or a single line outside the flat. The groups let the second wall or the layer have its own pen
// and its own place in the drawing order.
double parallel_walls(Builder& b) {
    const bool is_named = named(b);
    const double m = b.rng.grid(0.6, 1.0, 0.05);
    const double r = b.rng.unit();
    // Unnamed drawings split 45 % to the two walls, 30 % to the layer and 25 % to the outside
    // line. Named ones are the two walls or the outside line, half each, and never the layer.
    const int variant = is_named ? (b.rng.chance(0.5) ? 0 : 2) : r < 0.45 ? 0 : r < 0.75 ? 1 : 2;
    b.make_flat(m, m, 11, 9, variant == 2 && is_named ? std::optional<double>(0.24) : std::nullopt);
    const Flat f = b.flat;
    Look second = b.look;
    // The test for a named drawing comes first, so a named one takes no number here and keeps the
    // same pen for both walls.
    const bool two_pens = !is_named && b.rng.chance(0.5);
    if (two_pens) second.pen = b.rng.pick<double>({0.25, 0.35});
    const std::string pens = two_pens ? "two pens 0.5 + " + num(second.pen) : "one pen 0.5";
    if (variant == 0) {
        // Two walls side by side between the outer walls: a double wall, an installation wall.
        double t1 = b.rng.grid(0.10, 0.365, 0.005), g = b.rng.grid(0, 0.30, 0.01), t2 = b.rng.grid(0.10, 0.365, 0.005);
        if (is_named) {
            const bool first = b.rng.chance(0.5);
            // The named pairs are 0.24 with 0.12 and 0.175 with 0.115, both 0.10 apart. They
            // replace sizes already drawn above, and the swap lets the thinner wall stand on
            // either side.
            t1 = first ? 0.24 : 0.175, g = 0.10, t2 = first ? 0.12 : 0.115;
            if (b.rng.chance(0.5)) std::swap(t1, t2);
        }
        // x is the left face of the first wall, and the upper limit takes off both thicknesses and
        // the gap, so at least 1 m of room stays on either side of the pair.
        const double x = b.rng.grid(f.ix0() + 1.0, f.ix1() - 1.0 - t1 - g - t2, 0.05);
        const bool joined = b.rng.chance(0.5);
        b.add({true, x + t1 / 2, f.iy0(), f.iy1(), t1, joined ? 0 : 1, "wall " + num(t1, 3)});
        // Walls are given by their axis. With t1 0.24, g 0.10 and t2 0.12 the axes lie at x + 0.12
        // and x + 0.40, which leaves x + 0.24 to x + 0.34 free between the faces. Group 2 keeps
        // this wall apart from the flat even when the first wall is joined to it.
        b.add({true, x + t1 + g + t2 / 2, f.iy0(), f.iy1(), t2, 2, "wall " + num(t2, 3)});
        b.note(std::string(is_named ? "named: " : "") + "walls " + num(t1, 3) + " + " + num(t2, 3) + ", gap " + num(g) +
               ", " + pens + (joined ? ", the first joined to the flat" : ""));
        b.maybe_window();
        b.draw_group(0, b.look);
        // The flat is drawn first in either case; this only settles whether the second wall comes
        // before or after the first. With the first wall joined to the flat there is no group 1
        // and the choice makes no difference.
        const bool second_first = b.rng.chance(0.5);
        if (second_first) b.draw_group(2, second);
        if (!joined) b.draw_group(1, b.look);
        if (!second_first) b.draw_group(2, second);
    } else if (variant == 1) {
        // A layer against an outer wall, or a wall in front of it.
        const bool left = b.rng.chance(0.5);
        const double tl = b.rng.grid(0.10, 0.365, 0.005), g = b.rng.grid(0, 0.30, 0.01);
        // The gap is measured from the outer wall's inner face to the layer's near face, so half
        // the layer's thickness is added to reach its axis. With g = 0 the two faces coincide.
        const double at = left ? f.ix0() + g + tl / 2 : f.ix1() - g - tl / 2;
        b.add({true, at, f.iy0(), f.iy1(), tl, 1, g == 0 ? "layer against the outer wall" : "wall in front of the outer wall"});
        b.note("layer " + num(tl, 3) + " at " + num(g) + " from the outer wall " + num(f.t, 3) + ", " + pens);
        b.maybe_window();
        const bool layer_first = b.rng.chance(0.5);
        if (layer_first) b.draw_group(1, second);
        b.draw_group(0, b.look);
        if (!layer_first) b.draw_group(1, second);
    } else {
        // A line outside an outer wall: an insulation layer's face.
        const bool left = b.rng.chance(0.5);
        const double e = is_named ? 0.10 : b.rng.grid(0.05, 0.15, 0.01);
        const double pen = is_named || b.rng.chance(0.5) ? 0.5 : b.rng.pick<double>({0.25, 0.35});
        // When it runs round the corners the line goes on by e past both ends, to where a line at
        // the same distance outside the adjoining walls would meet it. With e = 0.10 it is 0.20
        // longer than the flat's side.
        const double run = b.rng.chance(0.5) ? e : 0;
        const bool line_first = b.rng.chance(0.5);
        b.note(std::string(is_named ? "named: " : "") + "line of pen " + num(pen) + " " + num(e) + " outside the outer wall " +
               num(f.t, 3) + (run > 0 ? " round the corners" : "") + (line_first ? ", drawn first" : ", drawn last"));
        b.maybe_window();
        const double x = left ? f.x0 - e : f.x1 + e;
        // The line is only stroked and never passed to add(), so unlike the layer or the inner
        // walls it is not entered as a wall.
        if (line_first) b.stroke({{x, f.y0 - run}, {x, f.y1 + run}}, pen);
        b.draw_group(0, b.look);
        if (!line_first) b.stroke({{x, f.y0 - run}, {x, f.y1 + run}}, pen);
    }
    return m;
}

// Draws a partition with a gap and a door in it, and for single doors something that the open
// leaf's tip touches. All sizes are settled first, because the space needed beyond the tip limits
// where the partition may stand; then come the walls, the door's strokes and last the thing at the
// tip.
double doors(Builder& b) {
    enum class Kind { Single, Double, Sliding };
    enum class Style { LeafAndArc, ArcAlone, LeafAlone };
    // The order of the enumerators counts: Style and Tip are cast from random integers, and kTip,
    // kStyle and kKind are indexed by their values. A new entry has to go into the matching table
    // at the same position and widen the range drawn.
    enum class Tip { Free, Box, CupboardOuter, CupboardPartition, Shelf, Cap, Face };
    static constexpr const char* kTip[] = {"free",          "on a closed box", "on a cupboard against the outer wall",
                                           "on a cupboard against a partition", "on an open shelf",
                                           "on a wall's cap", "on a partition's face"};
    static constexpr const char* kStyle[] = {"leaf and arc", "arc alone", "leaf alone"};
    const bool is_named = named(b);
    const double m = b.rng.grid(0.6, 1.0, 0.05);
    b.make_flat(m, m);
    const Flat f = b.flat;
    // A reference, not a copy: draws through r and draws the Builder makes for itself advance the
    // same sequence.
    Rng& r = b.rng;
    double tp = r.grid(0.10, 0.175, 0.005), gw = r.grid(0.7, 1.2, 0.05), k = r.grid(0.7, 1.1, 0.05);
    const double ku = r.unit();
    Kind kind = ku < 0.7 ? Kind::Single : ku < 0.85 ? Kind::Double : Kind::Sliding;
    auto style = static_cast<Style>(r.between(0, 2));
    // Only a single door has something at its tip. Double and sliding doors take no number here,
    // so their later draws sit one place earlier in the sequence.
    auto tip = kind == Kind::Single ? static_cast<Tip>(r.between(0, 6)) : Tip::Free;
    double tq = r.grid(0.10, 0.175, 0.005);  // the other partition's, or the wall's at the tip
    if (is_named) {
        kind = Kind::Single, style = Style::LeafAlone;
        tip = r.pick<Tip>({Tip::CupboardPartition, Tip::Shelf, Tip::Cap, Tip::Face});
        // With a gap of 0.9 and a ratio of 1.0 the leaf is exactly as long as the gap is wide, and
        // the parallel partition stands 0.9 from the face.
        if (tip == Tip::Face) gw = 0.9, k = 1.0;
        if (tip == Tip::Cap) tq = 0.12;
    }
    const int side = r.chance(0.5) ? 1 : -1;  // the leaf opens towards +x or −x
    const int dir = r.chance(0.5) ? 1 : -1;   // from the hinge's jamb into the gap: +y or −y
    // The ratio k is the leaf's length against the gap, and a double door shares it between two
    // leaves: with gw 1.0 and k 0.9 each is 0.45 long. Above 1 the leaf is longer than the gap,
    // which does no harm as it is drawn open.
    const double lf = snap(kind == Kind::Double ? k * gw / 2 : k * gw);
    const double cw = r.grid(0.6, 1.2, 0.05), sd = r.grid(0.4, 0.65, 0.05), c = r.grid(0.1, 0.3, 0.01);
    const double leaf_pen = is_named ? 0.5 : r.pick<double>({0.25, 0.35, 0.5});
    const double arc_pen = r.pick<double>({0.13, 0.18, 0.25});
    const double thing_pen = is_named ? 0.5 : r.pick<double>({0.25, 0.35});
    // Zero asks for the arc as a true curve; otherwise it is this many straight strokes.
    const int segments = r.chance(0.5) ? 0 : r.between(6, 20);
    const bool one_path = r.chance(0.5);
    const bool joined = r.chance(0.6);
    // In group 0 the partition is outlined together with the flat, in group 1 by itself. Further
    // partitions at the tip share this group, so they join the door's partition either way.
    const int group = joined ? 0 : 1;

    // The space is counted from the partition's face. A cupboard needs the leaf, its own width cw
    // and 0.4 m behind it, while a wall that starts at the tip needs at least 0.6 m to run on.
    double need = lf + 0.3;  // across from the partition's face on the leaf's side
    if (tip == Tip::Box || tip == Tip::Shelf || tip == Tip::CupboardOuter || tip == Tip::CupboardPartition) need = lf + cw + 0.4;
    if (tip == Tip::Face) need = lf + tq + 0.4;
    if (tip == Tip::Cap) need = lf + 0.6;
    // The side the leaf opens to keeps `need` and the other keeps 1 m. With side > 0 and the
    // highest xp, the face lies at ix1 - need, so a cupboard ending at lf + cw stops 0.4 m short
    // of the outer wall.
    const double xp = side > 0 ? r.grid(f.ix0() + 1.0 + tp / 2, f.ix1() - tp / 2 - need, 0.05)
                               : r.grid(f.ix0() + need + tp / 2, f.ix1() - 1.0 - tp / 2, 0.05);
    // The hinge's jamb.
    double yh = 0;
    // The hinge sits c away from the outer wall's inner face, so that the cupboard, whose back is
    // put at c behind the hinge, ends on that face.
    if (tip == Tip::CupboardOuter) yh = dir > 0 ? f.iy0() + c : f.iy1() - c;
    else if (tip == Tip::CupboardPartition)
        yh = dir > 0 ? r.grid(f.iy0() + 1.0 + tq + c, f.iy1() - gw - 0.6, 0.05) : r.grid(f.iy0() + gw + 0.6, f.iy1() - 1.0 - tq - c, 0.05);
    else yh = dir > 0 ? r.grid(f.iy0() + 0.6, f.iy1() - 0.6 - gw, 0.05) : r.grid(f.iy0() + 0.6 + gw, f.iy1() - 0.6, 0.05);
    yh = snap(yh);
    // The gap runs from the hinge in the direction dir, but the ends are kept sorted so that g0 <
    // g1 whichever way the door is hung.
    const double g0 = dir > 0 ? yh : yh - gw, g1 = dir > 0 ? yh + gw : yh;
    const std::size_t p = b.add({true, xp, f.iy0(), f.iy1(), tp, group, "partition with door"});
    b.gap(p, g0, g1);
    // face is the partition's surface on the side the leaf opens to, and tip_x is where the open
    // leaf ends. The things at the tip are placed from tip_x so that they touch it.
    const double face = xp + side * tp / 2, tip_x = face + side * lf;
    if (tip == Tip::CupboardPartition) {
        // With dir = 1, c = 0.2 and tq = 0.10 the axis lies 0.25 before the hinge and the near
        // face 0.2 before it, which is the very line where the cupboard's back is drawn later.
        const double yq = yh - dir * (c + tq / 2);
        b.add({false, yq, side > 0 ? face : f.ix0(), side > 0 ? f.ix1() : face, tq, group, "partition"});
    }
    // Half of tq is added so that the near face, not the axis, lies at the leaf's tip.
    if (tip == Tip::Face) b.add({true, face + side * (lf + tq / 2), f.iy0(), f.iy1(), tq, group, "partition"});
    // The wall's axis is the leaf's own line, so the tip meets the middle of its end. From there
    // it runs to the outer wall on that side.
    if (tip == Tip::Cap) b.add({false, yh, side > 0 ? tip_x : f.ix0(), side > 0 ? f.ix1() : tip_x, tq, group, "wall from the leaf's tip"});

    static constexpr const char* kKind[] = {"single door", "double door", "sliding door"};
    std::string what = kKind[static_cast<int>(kind)];
    std::string said = std::string(is_named ? "named: " : "") + "partition " + num(tp, 3) + ", " + what + " " + num(gw);
    if (kind != Kind::Sliding) said += std::string(", ") + kStyle[static_cast<int>(style)] + ", leaf " + num(k) + " of the gap";
    if (kind == Kind::Single) said += std::string(", tip ") + kTip[static_cast<int>(tip)];
    if (tip == Tip::Cap || tip == Tip::Face || tip == Tip::CupboardPartition) said += " (" + num(tq, 3) + ")";
    if (kind != Kind::Sliding && style != Style::LeafAlone) said += segments ? ", arc of " + std::to_string(segments) + " strokes" : ", arc a curve";
    b.note(said + (joined ? "" : ", partition outlined apart"));
    b.maybe_window();
    b.draw_group(0, b.look);
    if (!joined) b.draw_group(1, b.look);

    // Draws one open leaf square to the partition, hinged at y on its face. `into` points from the
    // hinge into the gap and so tells the arc where the closed leaf's end would be.
    auto leaf = [&](double y, int into, double len) {
        const Pt hinge{face, y}, open{face + side * len, y};
        if (style != Style::ArcAlone) b.stroke({hinge, open}, leaf_pen);
        if (style == Style::LeafAlone) return;
        // a0 is the direction of the open leaf and a1 that of the closed one. Their plain
        // difference may go the long way round: with side and into both -1 it is -π/2 - π = -3π/2,
        // which the loops below turn into π/2, a quarter turn.
        const double a0 = side > 0 ? 0 : kPi, a1 = into > 0 ? kPi / 2 : -kPi / 2;
        double delta = a1 - a0;
        while (delta > kPi) delta -= 2 * kPi;
        while (delta < -kPi) delta += 2 * kPi;
        b.arc(hinge, len, a0, a0 + delta, arc_pen, segments);
    };
    switch (kind) {
        case Kind::Single: leaf(yh, dir, lf); break;
        case Kind::Double:
            // The leaves hang at opposite ends of the gap and close towards each other, hence the
            // opposite signs; both open to the same side.
            leaf(g0, 1, lf);
            leaf(g1, -1, lf);
            break;
        case Kind::Sliding: {
            // Each panel covers 0.55 of the gap from its own end, so they overlap by about a
            // tenth: 0.10 m in a gap of 1 m. Being a third of the partition thick and on opposite
            // sides of its axis, both stay within the wall's faces.
            const double pl = snap(0.55 * gw), th = tp / 3;
            rectangle(b, {xp - th, g0, xp, g0 + pl}, 0.25);
            rectangle(b, {xp, g1 - pl, xp + th, g1}, 0.25);
            break;
        }
    }
    b.opening(p, g0, g1, false, what);
    const double a0 = tip_x, a1 = tip_x + side * cw;
    const Box across{std::min(a0, a1), yh - sd / 2, std::max(a0, a1), yh + sd / 2};
    switch (tip) {
        case Tip::Box: rectangle(b, across, thing_pen); break;
        case Tip::Shelf: {
            // The open side faces the way the gap lies and the back is behind the hinge's line.
            // The leaf's tip meets the middle of the side at a0.
            const double back = yh - dir * sd / 2, open = yh + dir * sd / 2;
            three_sides(b, {Pt{a0, open}, Pt{a0, back}, Pt{a1, back}, Pt{a1, open}}, thing_pen, one_path);
            break;
        }
        case Tip::CupboardOuter:
        case Tip::CupboardPartition: {
            // The back is left undrawn because the wall behind closes it. The depth sd is at least
            // 0.4 and c at most 0.3, so the front always passes the leaf's line and the tip lands
            // on the cupboard's side.
            const double back = yh - dir * c, front = back + dir * sd;
            three_sides(b, {Pt{a0, back}, Pt{a0, front}, Pt{a1, front}, Pt{a1, back}}, thing_pen, one_path);
            break;
        }
        // Nothing is left to draw here: a free tip touches nothing, and the walls of the other two
        // were added and drawn with the partitions.
        case Tip::Free:
        case Tip::Cap:
        case Tip::Face: break;
    }
    return m;
}

// Draws the finished flat first, then below it either a row of free-standing piers or a garden
// wall with piers in it. Lengths are cut to what the sheet can take by dropping piers, not by
// shrinking them.
double piers(Builder& b) {
    const bool is_named = named(b);
    const double m = b.rng.grid(0.6, 1.0, 0.05);
    b.make_flat(m, m);
    const Flat f = b.flat;
    Rng& r = b.rng;
    b.maybe_window();
    b.draw_group(0, b.look);
    const double y_gap = r.grid(1.0, 2.0, 0.05);
    const bool row = !is_named && r.chance(0.3);
    int n = r.between(2, 6);
    double p = r.grid(0.3, 1.2, 0.05), ratio = r.grid(1.0, 3.0, 0.05);
    if (is_named) {
        const bool short_piers = r.chance(0.5);
        // Named piers are 0.5 or 1.0 long with gaps of the same length, three or four of them.
        p = short_piers ? 0.5 : 1.0, ratio = 1.0, n = r.chance(0.5) ? 3 : 4;
    }
    const double g = snap(ratio * p);
    Look lk = b.look;
    lk.faces_only = false;
    // Standing apart from the building, its walls and piers may be drawn with a finer pen than the
    // flat's walls, whichever way they are drawn. (Chosen last from the seed: the drawing is
    // otherwise the one the seed drew before.)
    auto finer_pen = [&] {
        if (r.chance(0.5)) lk.pen = r.pick<double>({0.25, 0.35});
    };
    // Reads lk when it is called, so the note has to be put together after finer_pen() has had its
    // chance to change the pen.
    auto pen_note = [&] { return lk.pen != b.look.pen ? " with pen " + num(lk.pen) : std::string(); };
    if (row) {
        const double tp = r.grid(0.15, 0.365, 0.005);
        lk.body = r.pick<Body>({Body::Black, Body::DarkGrey, Body::Hatched, Body::Outline});
        while (n > 2 && n * p + (n - 1) * g > 13.8 - 2 * m) --n;
        // Measured after the loop has dropped the piers that do not fit. With p 1.2, gaps of 3.6
        // and m = 1.0 there are 11.8 m to fill: four piers need 15.6, three need 10.8, so three
        // remain. Two need at most 6.0 and always fit.
        const double len = n * p + (n - 1) * g;
        // The row starts up to 1 m right of the flat's edge, or less if its end would otherwise
        // pass 13.8 - m. The outer max keeps the upper limit from falling below m.
        const double x0 = r.grid(m, std::max(m, std::min(f.x0 + 1.0, 13.8 - m - len)), 0.05);
        const double y = f.y1 + y_gap + tp / 2;
        finer_pen();
        for (int i = 0; i < n; ++i) {
            const double x = x0 + i * (p + g);
            // A group for each pier makes each one a closed shape of its own.
            b.add({false, y, x, x + p, tp, 2 + i, "pier", true});
            b.draw_group(2 + i, lk);
        }
        b.note("row of " + std::to_string(n) + " piers " + num(p) + " x " + num(tp, 3) + ", " + num(g) + " apart (" +
               num(ratio) + " piers), " + std::string(body_name(lk.body)) + pen_note());
        return m;
    }
    // A garden wall with piers in it.
    const double tg = is_named ? 0.25 : r.grid(0.15, 0.30, 0.005);
    int way = is_named ? 0 : r.between(0, 2);  // outlined, filled, two lines
    const bool flush = is_named || r.chance(0.5);
    const bool pier_filled = is_named || r.chance(0.6);
    const double out = flush ? 0 : r.grid(0.05, 0.15, 0.01);
    const double ends = is_named || r.chance(0.5) ? 0 : r.grid(0.2, 1.0, 0.05);
    // Two bare lines are kept for flush piers; with piers standing out the wall is outlined
    // instead.
    if (!flush && way == 2) way = 0;
    while (n > 2 && 2 * ends + n * p + (n - 1) * g > 13.8 - 2 * m) --n;
    const double len = snap(2 * ends + n * p + (n - 1) * g);
    const double x0 = r.grid(m, std::max(m, std::min(f.x0 + 1.0, 13.8 - m - len)), 0.05);
    // y is the wall's axis. Adding `out` puts the near side of piers that stand out, not the
    // wall's face, at y_gap from the flat.
    const double y = f.y1 + y_gap + tg / 2 + out;
    b.add({false, y, x0, x0 + len, tg, 1, "garden wall"});
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        const double x = snap(x0 + ends + i * (p + g));
        // The piers are kept as boxes and not added as walls; the garden wall is a single wall
        // along its whole length. Flush piers have out = 0 and so end on the wall's faces.
        boxes.push_back({x, snap(y - tg / 2 - out), snap(x + p), snap(y + tg / 2 + out)});
    }
    lk.body = way == 1 ? r.pick<Body>({Body::Black, Body::DarkGrey}) : Body::Outline;
    lk.faces_only = way == 2;
    const bool piers_first = r.chance(0.5);
    // (Save where it is drawn as a scale bar without its figures: outlined around three flush
    // filled piers or more at one pitch with them from end to end, a wall in a finer pen is the
    // bar's frame around its blocks.)
    const bool bar_pitch = way == 0 && flush && pier_filled && n >= 3 && g <= 1.1 * p && ends <= 1.1 * p;
    if (!is_named && !bar_pitch) finer_pen();
    static constexpr const char* kWay[] = {"outlined", "filled", "two lines"};
    b.note(std::string(is_named ? "named: " : "") + "garden wall " + num(tg, 3) + " " + kWay[way] + pen_note() + ", " +
           std::to_string(n) + (flush ? " flush " : " standing out " + num(out) + " ") +
           std::string(pier_filled ? "filled" : "outlined") + " piers " + num(p) + " every " + num(p + g) +
           (ends > 0 ? ", wall on " + num(ends) + " beyond them" : ""));
    auto draw_piers = [&] {
        for (const Box& q : boxes) {
            if (pier_filled) b.fill(q, 30);
            else if (flush) rectangle(b, q, lk.pen);
        }
    };
    // The random order counts only for flush piers. Those standing out are drawn before the wall
    // in every case.
    if (piers_first || !flush) draw_piers();
    b.draw_group(1, lk, flush ? std::vector<Box>{} : boxes);
    if (!piers_first && flush) draw_piers();
    return m;
}

// Draws a short piece of wall that ends a little short of one of the outer walls, or touches it
// when e is 0, often with a room's name beside it. The name's size is worked out before the stub
// is placed, so that both fit in the flat.
double stubs(Builder& b) {
    static const std::vector<std::string> kNames{"BAD", "WC", "GANG", "REDUIT", "ESSEN", "WOHNEN", "ZIMMER", "KUECHE"};
    const bool is_named = named(b);
    const double m = b.rng.grid(0.6, 1.0, 0.05);
    b.make_flat(m, m);
    const Flat f = b.flat;
    Rng& r = b.rng;
    double ts = r.grid(0.10, 0.175, 0.005);
    double ls = r.grid(0.3, 1.0, 0.05), e = r.grid(0, 0.30, 0.01);
    const int wall = r.between(0, 3);  // the wall it stops short of: top, bottom, left, right
    bool has_name = r.chance(0.75);
    // The name and its sizes are drawn even if has_name is false, so the draws after them do not
    // depend on it.
    std::string name = r.pick(kNames);
    double size = r.grid(0.2, 0.4, 0.01), dn = r.grid(0.1, 0.5, 0.01), px = r.between(2, 4);
    const int text_side = r.chance(0.5) ? 1 : -1;  // right of (below) the stub, or left of (above) it
    const double shift = r.grid(-0.15, 0.15, 0.01);
    if (is_named) {
        // A stub of a partition thin enough to be a wall (4 thicknesses long).
        ts = r.grid(0.10, 0.15, 0.005), ls = 0.6, e = 0.10, has_name = true, name = "BAD", size = 0.30, px = 3;
        dn = r.grid(0.2, 0.4, 0.01);
    }
    const double tw = has_name ? Builder::text_width(name, size) : 0;
    const bool vertical = wall < 2;
    // The distance from the stub's axis to the name's far edge. Beside a vertical stub the name's
    // width counts, above or below a horizontal one its height, since the letters run along x in
    // both cases.
    const double room = has_name ? ts / 2 + dn + (vertical ? tw : size) : ts / 2;
    // Only the side with the name needs the larger space. With ts 0.10, dn 0.30 and a name 1.0
    // wide, room is 1.35, so a name on the left keeps the axis 1.95 from the inner face and itself
    // 0.6 from it.
    const double lo = (vertical ? f.ix0() : f.iy0()) + 0.6 + (text_side < 0 ? room : ts / 2);
    const double hi = (vertical ? f.ix1() : f.iy1()) - 0.6 - (text_side > 0 ? room : ts / 2);
    const double at = r.grid(lo, hi, 0.05);
    // At the top and left the stub starts e from the wall; at the bottom and right it has to end
    // there, so its length comes off too. With e 0.10 and ls 0.6 it runs from iy1 - 0.7 to iy1 -
    // 0.1.
    const double from = wall == 0 ? f.iy0() + e : wall == 1 ? f.iy1() - e - ls : wall == 2 ? f.ix0() + e : f.ix1() - e - ls;
    b.add({vertical, at, from, from + ls, ts, 1, "stub", true});
    b.note(std::string(is_named ? "named: " : "") + "stub " + num(ls) + " x " + num(ts, 3) + " ending " + num(e) +
           " short of a wall" +
           (has_name ? ", \"" + name + "\" " + num(size) + " high in " + num(px, 0) + " px strokes " + num(dn) + " beside it"
                     : ", no name"));
    b.maybe_window();
    b.draw_group(0, b.look);
    b.draw_group(1, b.look);
    if (!has_name) return m;
    const double mid = from + ls / 2;
    Pt tl;
    if (vertical) {
        tl.x = text_side > 0 ? at + ts / 2 + dn : at - ts / 2 - dn - tw;
        // The name is centred along the stub and then shifted a little. As the stub lies close to
        // a wall, the clamp is what keeps the letters 0.1 m clear of the inner faces.
        tl.y = std::clamp(mid - size / 2 + shift, f.iy0() + 0.1, f.iy1() - 0.1 - size);
    } else {
        tl.x = std::clamp(mid - tw / 2 + shift, f.ix0() + 0.1, f.ix1() - 0.1 - tw);
        tl.y = text_side > 0 ? at + ts / 2 + dn : at - ts / 2 - dn - size;
    }
    // px is a double although it comes from an integer draw, so 3 px becomes 0.03 here; with an
    // int the division would give 0.
    b.word(name, tl, size, px / 100);
    return m;
}

// Divides the flat with one wall and covers the floor beside it with planks, tiles, hatching or a
// stair. The wall is drawn before the pattern, and the pattern's lines run up to its faces.
double patterns(Builder& b) {
    enum class Kind { Planks, Tiles, Hatch, Stairs };
    static constexpr const char* kKind[] = {"plank lines across it", "tiles", "45° hatching", "a stair"};
    const bool is_named = named(b);
    const double m = b.rng.grid(0.6, 1.0, 0.05);
    b.make_flat(m, m);
    const Flat f = b.flat;
    Rng& r = b.rng;
    auto kind = static_cast<Kind>(r.between(0, 3));
    double tw = r.grid(0.10, 0.30, 0.005), pitch = r.grid(0.06, 0.30, 0.01);
    bool both = r.chance(0.7);
    const double px = r.between(1, 3), pen = r.pick<double>({0.13, 0.18});
    const bool one_path = r.chance(0.5), falling = r.chance(0.5);
    if (is_named) {
        kind = r.chance(0.5) ? Kind::Planks : Kind::Hatch;
        // The pitch depends on the kind chosen on the line before, so the two have to stay in this
        // order. Named drawings are never tiles or stairs and have the pattern on both sides.
        tw = r.chance(0.5) ? 0.12 : 0.30, pitch = kind == Kind::Planks ? r.grid(0.08, 0.16, 0.01) : 0.10, both = true;
    }
    const double xw = r.grid(f.ix0() + 1.5 + tw / 2, f.ix1() - 1.5 - tw / 2, 0.05);
    const bool joined = r.chance(0.5);
    b.add({true, xw, f.iy0(), f.iy1(), tw, joined ? 0 : 1, "wall between floors"});
    b.maybe_window();
    b.draw_group(0, b.look);
    if (!joined) b.draw_group(1, b.look);
    // Room 0 lies left of the wall and room 1 right of it. Both end on the wall's snapped faces,
    // so that lines drawn to a room's edge stop at the wall.
    const std::array<Box, 2> rooms{Box{f.ix0(), f.iy0(), snap(xw - tw / 2), f.iy1()}, Box{snap(xw + tw / 2), f.iy0(), f.ix1(), f.iy1()}};
    const int only = r.between(0, 1);
    std::string said = std::string(is_named ? "named: " : "") + "wall " + num(tw, 3) + " with " + kKind[static_cast<int>(kind)];
    if (kind == Kind::Stairs) {
        const double sw = r.grid(0.9, 1.2, 0.05), td = r.grid(0.25, 0.30, 0.01);
        const double di = f.iy1() - f.iy0();
        // Leaves 0.3 m free at either end of the stair. With 3.5 m inside and treads of 0.30, 2.9
        // / 0.30 is cut down to 9, so even a draw of 16 gives nine treads, 2.7 m long.
        const int n = std::min(r.between(8, 16), static_cast<int>((di - 0.6) / td));
        const double off = r.chance(0.5) ? 0 : r.grid(0.02, 0.1, 0.01);
        const Box& rm = rooms[static_cast<std::size_t>(only)];
        const int away = only == 0 ? -1 : 1;  // from the wall into the room
        // A second flight is only considered where both fit with 0.5 m to spare; in a narrower
        // room no number is drawn for it.
        const bool two = rm.x1 - rm.x0 >= 2 * sw + off + 0.5 && r.chance(0.4);
        const double y0 = r.grid(rm.y0 + 0.3, rm.y1 - 0.3 - n * td, 0.05);
        const bool up = r.chance(0.5);
        const double tread_pen = r.pick<double>({0.18, 0.25});
        for (int flight = 0; flight < (two ? 2 : 1); ++flight) {
            // The edge nearest the wall. With off 0.05 and sw 1.0 the flights begin 0.05 and 1.05
            // from the wall, so they share a side. On the left of the wall `away` is negative,
            // hence the min and max below.
            const double near = (only == 0 ? rm.x1 : rm.x0) + away * (off + flight * sw);
            const double x0 = std::min(near, near + away * sw), x1 = std::max(near, near + away * sw);
            const double y1 = y0 + n * td;
            rectangle(b, {x0, y0, x1, y1}, 0.25);
            // Starts at 1 and stops before n because the rectangle has already drawn the first and
            // last edges.
            for (int i = 1; i < n; ++i) b.stroke({{x0, y0 + i * td}, {x1, y0 + i * td}}, tread_pen);
            // The second flight runs opposite to the first: if `up` is true, flight 0 points
            // towards larger y and flight 1 towards smaller.
            const bool goes_down = up != (flight == 1);
            const double cx = (x0 + x1) / 2, ya = goes_down ? y0 + td / 2 : y1 - td / 2, yb = goes_down ? y1 - td / 2 : y0 + td / 2;
            // The sign follows the arrow's direction, so that yb - head always lies behind the tip
            // and the barbs point back along the shaft.
            const double head = 0.15 * (goes_down ? 1 : -1);
            b.stroke({{cx, ya}, {cx, yb}}, 0.18);
            b.stroke({{cx - 0.1, yb - head}, {cx, yb}, {cx + 0.1, yb - head}}, 0.18);
        }
        b.note(said + " beside it: " + (two ? "two flights " : "one flight ") + std::to_string(n) + " x " + num(td) + ", " +
               num(sw) + " wide, " + num(off) + " off the wall");
        return m;
    }
    for (int k = 0; k < 2; ++k) {
        if (!both && k != only) continue;
        const Box& rm = rooms[static_cast<std::size_t>(k)];
        const double phase = r.grid(0, pitch, 0.01);
        const double raster = px / 100;
        // Draws one set of parallel lines over the room. With one_path they become subpaths of a
        // single path, otherwise a path for each line; the places are the same.
        auto lines = [&](bool across) {  // across: lines of constant y, running across the wall
            Path path;
            path.pen = pen;
            path.raster = raster;
            const double a0 = across ? rm.y0 : rm.x0, a1 = across ? rm.y1 : rm.x1;
            // The small tolerance here and in the skip below keeps lines off the room's edges,
            // where they would fall on a wall's face. With a phase of 0 the first line drawn is
            // thus one pitch in.
            for (double v = a0 + phase; v < a1 - 1e-6; v += pitch) {
                if (v <= a0 + 1e-6) continue;
                const std::vector<Pt> pts = across ? std::vector<Pt>{{rm.x0, v}, {rm.x1, v}} : std::vector<Pt>{{v, rm.y0}, {v, rm.y1}};
                if (one_path) path.subpaths.push_back({pts});
                else b.stroke(pts, pen, false, raster);
            }
            // A room that took no line adds no empty path.
            if (one_path && !path.subpaths.empty()) b.d.paths.push_back(std::move(path));
        };
        if (kind == Kind::Hatch) b.hatch(rm, pitch, pen, raster, one_path, falling);
        else {
            lines(true);
            if (kind == Kind::Tiles) lines(false);
        }
    }
    b.note(said + (both ? " on both sides" : " on one side") + ", pitch " + num(pitch) + ", strokes " + num(px, 0) + " px" +
           (kind == Kind::Hatch && falling ? ", falling" : ""));
    return m;
}

// Draws things that may resemble walls or openings but are none, and records where they lie in
// control_areas. The frame and the empty gap are handled before the shared drawing of the flat,
// since one decides the flat's size and the other adds a wall to it; the remaining kinds are drawn
// beside or inside the finished flat.
double controls(Builder& b) {
    enum class Kind { ScaleBar, FrameAndTitle, Chain, Lettering, HatchedArea, Furniture, EmptyGap };
    static constexpr const char* kKind[] = {"scale bar", "frame and title block", "dimension chain", "lettering",
                                            "hatched area", "furniture", "empty gap"};
    static const std::vector<std::string> kNames{"WOHNEN", "ZIMMER", "KUECHE", "BAD", "GANG", "REDUIT", "ESSEN", "WC"};
    b.d.control = true;
    Rng& r = b.rng;
    const auto kind = static_cast<Kind>(r.between(0, 6));
    const int way = r.between(0, 2);  // the texts: objects, line work, both
    auto words = [&](const std::string& s, Pt at, double size, double raster) { b.word(s, at, size, raster, way); };
    b.note(std::string("control: ") + kKind[static_cast<int>(kind)]);
    if (kind == Kind::FrameAndTitle) {
        const double fm = r.grid(0.2, 0.4, 0.05), fi = b.mm(r.grid(3, 6, 1)), in = r.grid(0.5, 1.0, 0.05);
        const int rows = r.between(3, 5);
        const double rh = r.grid(0.25, 0.40, 0.01), tbw = r.grid(2.5, 4.5, 0.1);
        // The flat stands inside both frames: first the outer frame's distance from the edge, then
        // the band between the frames, then the free space `in`.
        const double edge = fm + fi, m = edge + in;
        b.make_flat(m, m, 13.8 - 2 * m, 13.8 - 2 * m - rows * rh - 0.5);
        const Flat& f = b.flat;
        b.maybe_window();
        b.draw_group(0, b.look);
        // The inner frame has to hold the wider of the flat and the title block with 0.5 m to
        // spare, and below the flat another 0.5 m and the block's rows.
        const double ix1 = std::max(f.x1 + in, edge + tbw + 0.5), iy1 = f.y1 + 0.5 + rows * rh;
        const double w = ix1 + edge, h = iy1 + edge;
        // w and h carry the same edge on the far sides, so the band between the two frames is fi
        // wide all round: its right side runs from ix1 to w - fm, which is ix1 + fi.
        rectangle(b, {fm, fm, w - fm, h - fm}, 0.25);
        rectangle(b, {edge, edge, ix1, iy1}, 0.7);
        // Four strips, one for each side of the band, rather than one box around the frame, which
        // would take in the flat as well.
        for (const auto& a : std::vector<std::array<double, 4>>{{fm, fm, w - fm, edge}, {fm, iy1, w - fm, h - fm},
                                                                {fm, fm, edge, h - fm}, {ix1, fm, w - fm, h - fm}})
            b.d.control_areas.push_back({a[0] - 0.05, a[1] - 0.05, a[2] + 0.05, a[3] + 0.05});
        // Counted after the frame is drawn, so that the block's area does not grow to the whole
        // sheet.
        const std::size_t title_paths = b.d.paths.size(), title_texts = b.d.texts.size();
        const Box tb{ix1 - tbw, iy1 - rows * rh, ix1, iy1};
        rectangle(b, tb, 0.5);
        for (int i = 1; i < rows; ++i) b.stroke({{tb.x0, tb.y0 + i * rh}, {tb.x1, tb.y0 + i * rh}}, 0.25);
        const double split = tb.x0 + 0.3 * tbw;
        b.stroke({{split, tb.y0}, {split, tb.y1}}, 0.25);
        const std::vector<std::array<std::string, 2>> cells{{"PLAN", "GRUNDRISS EG"},
                                                            {"MASSSTAB", "1:" + std::to_string(b.d.scale)},
                                                            {"DATUM", "12.3.2024"},
                                                            {"NUMMER", "2.14"},
                                                            {"ZEICHNER", "BS"}};
        // At most five rows are drawn, and there have to be at least that many cells.
        for (int i = 0; i < rows; ++i) {
            const double y = tb.y0 + i * rh;
            const auto& [label, value] = cells[static_cast<std::size_t>(i)];
            // The label takes the smaller of a size fit for the row's height and one fit for its
            // column. In a block 2.5 wide, MASSSTAB may be 0.65 / 6.4, about 0.10 high, even where
            // a row of 0.40 would allow 0.12.
            words(label, {tb.x0 + 0.05, y + 0.35 * rh}, std::min(0.3 * rh, (0.3 * tbw - 0.1) / (0.8 * label.size())), 0.01);
            words(value, {split + 0.08, y + 0.25 * rh}, 0.45 * rh, 0.02);
        }
        b.d.control_areas.push_back(ink_area(b, title_paths, title_texts));
        b.note("frame " + num(fm) + " from the edge, title block of " + std::to_string(rows) + " rows " + num(tbw) + " x " +
               num(rows * rh));
        // Returns fm and not m, because here the outer frame and not the flat is what lies nearest
        // the sheet's edge.
        return fm;
    }
    const double m = r.grid(0.6, 1.0, 0.05);
    b.make_flat(m, m);
    const Flat& f = b.flat;
    if (kind == Kind::EmptyGap) {
        const double tp = r.grid(0.10, 0.24, 0.005), gw = r.grid(0.6, 1.5, 0.05);
        const double xp = r.grid(f.ix0() + 1.0, f.ix1() - 1.0, 0.05);
        const double g0 = r.grid(f.iy0() + 0.6, f.iy1() - 0.6 - gw, 0.05);
        const bool joined = r.chance(0.5);
        const std::size_t p = b.add({true, xp, f.iy0(), f.iy1(), tp, joined ? 0 : 1, "partition"});
        // The wall is opened just as for a door, but no opening is entered and no leaf is drawn.
        b.gap(p, g0, g0 + gw);
        b.maybe_window();
        b.draw_group(0, b.look);
        if (!joined) b.draw_group(1, b.look);
        // An empty gap has no ink to measure, so its area is the missing piece of wall itself.
        b.d.control_areas.push_back({xp - tp / 2, g0, xp + tp / 2, g0 + gw});
        b.note("gap " + num(gw) + " in a partition " + num(tp, 3) + (joined ? "" : " outlined apart"));
        return m;
    }
    b.maybe_window();
    b.draw_group(0, b.look);
    // Saved once the flat is drawn, so that the areas measured below hold only the control's ink.
    const std::size_t paths = b.d.paths.size(), texts = b.d.texts.size();
    switch (kind) {
        case Kind::ScaleBar: {
            const double block = b.d.scale == 100 && r.chance(0.5) ? 2.0 : 1.0;
            // A bar of 2 m blocks is 10 m long and so starts no further right than 2.4, unless the
            // flat itself does. The max keeps the range from turning round.
            const double xs = r.grid(f.x0, std::max(f.x0, std::min(f.x0 + 1.0, 12.4 - 5 * block)), 0.05);
            const double y0 = f.y1 + r.grid(0.8, 1.5, 0.05);
            const double bh = b.mm(r.grid(2, 4, 0.5)), ts = b.mm(r.grid(2.0, 3.5, 0.5));
            const bool halves = r.chance(0.5), framed = r.chance(0.4);
            std::vector<double> stops{0};
            if (halves) stops.push_back(block / 2);
            for (int i = 1; i <= 5; ++i) stops.push_back(i * block);
            // Every other interval is filled. Whole blocks fill 0 to 1, 2 to 3 and 4 to 5; with
            // the first block halved, and blocks of 1 m, it is 0 to 0.5, 1 to 2 and 3 to 4.
            for (std::size_t i = 0; i + 1 < stops.size(); i += 2) b.fill({xs + stops[i], y0, xs + stops[i + 1], y0 + bh}, 30);
            rectangle(b, {xs, y0, xs + 5 * block, y0 + bh}, 0.25);
            for (int i = 0; i <= 5; ++i) {
                const std::string figure = std::to_string(static_cast<int>(i * block)) + (i == 5 ? " M" : "");
                // Shifted by half a zero's width, not half the whole text, so that the \" M\"
                // after the last figure does not pull it off its mark.
                words(figure, {xs + i * block - Builder::text_width("0", ts) / 2, y0 + bh + b.mm(1.5)}, ts, 0.02);
            }
            if (framed) {
                // Measured after the figures so that the frame goes round them too. The area
                // recorded at the end is measured anew and takes in the frame.
                const auto a = ink_area(b, paths, texts);
                const double pad = b.mm(2);
                rectangle(b, {a[0] - pad, a[1] - pad, a[2] + pad, a[3] + pad}, 0.25);
            }
            b.note("scale bar of 5 blocks of " + num(block, 0) + " m" + (halves ? " (the first in halves)" : "") + ", " +
                   num(bh) + " high" + (framed ? ", framed" : ""));
            break;
        }
        case Kind::Chain: {
            const double dc = r.grid(0.6, 1.2, 0.05), fe = r.grid(0.1, 0.3, 0.01), size = b.mm(r.grid(2.0, 3.0, 0.5));
            const double pen = r.pick<double>({0.13, 0.18, 0.25}), tick = r.pick<double>({0.35, 0.5});
            const bool tier = r.chance(0.5);
            std::vector<double> stops{f.x0, f.ix0(), f.ix1(), f.x1};
            // Inserted between the two inner faces, which keeps the stops in rising order; chain()
            // relies on that for its ends and its figures.
            if (r.chance(0.5)) stops.insert(stops.begin() + 2, r.grid(f.ix0() + 1.0, f.ix1() - 1.0, 0.05));
            // Draws the dimension line, then at each stop a line from near the flat to just past
            // it and a slanting tick, and last the distance between neighbours, centred above the
            // line. n stops give n - 1 figures.
            auto chain = [&](const std::vector<double>& at, double y) {
                const double over = b.mm(2);
                b.stroke({{at.front() - over, y}, {at.back() + over, y}}, pen);
                for (const double x : at) {
                    b.stroke({{x, f.y1 + fe}, {x, y + over}}, pen);
                    b.stroke({{x - b.mm(1.2), y + b.mm(1.2)}, {x + b.mm(1.2), y - b.mm(1.2)}}, tick);
                }
                for (std::size_t i = 0; i + 1 < at.size(); ++i) {
                    const std::string figure = num(at[i + 1] - at[i]);
                    words(figure, {(at[i] + at[i + 1]) / 2 - Builder::text_width(figure, size) / 2, y - b.mm(1) - size}, size, 0.02);
                }
            };
            chain(stops, f.y1 + dc);
            if (tier) chain({f.x0, f.x1}, f.y1 + dc + r.grid(0.4, 0.6, 0.05));
            b.note("chain " + num(dc) + " below the flat, " + std::to_string(stops.size() - 1) + " figures" +
                   (tier ? ", and the overall length" : ""));
            break;
        }
        case Kind::Lettering: {
            const int count = r.between(2, 4);
            std::vector<Box> taken;
            for (int i = 0; i < count; ++i) {
                const std::string s = r.chance(0.7) ? r.pick(kNames) : num(r.grid(4, 40, 0.5), 1) + " M2";
                const double size = r.grid(0.2, 0.5, 0.01), px = r.between(2, 4);
                const auto at = place(b, inside(f, 0.3), Builder::text_width(s, size), size, taken, 0.2);
                // A word that finds no place is left out, so there may be fewer than `count`.
                if (!at) continue;
                taken.push_back(*at);
                const std::size_t p0 = b.d.paths.size(), t0 = b.d.texts.size();
                b.word(s, {at->x0, at->y0}, size, px / 100);
                // Each word has its own area, which leaves the floor between them out. That is why
                // this case returns without reaching the common area at the end.
                b.d.control_areas.push_back(ink_area(b, p0, t0));
                b.note("\"" + s + "\" " + num(size) + " high");
            }
            return m;
        }
        case Kind::HatchedArea: {
            const double w = r.grid(1.0, 4.0, 0.05), h = r.grid(1.0, 3.0, 0.05);
            // An area that would reach below 13.9 with its margin goes inside whatever the draw
            // says.
            const bool in = r.chance(0.6) || f.y1 + 1.0 + h + m > 13.9;
            const double pitch = r.grid(0.06, 0.30, 0.01), px = r.between(1, 3), pen = r.pick<double>({0.13, 0.18});
            const bool falling = r.chance(0.5), cross = r.chance(0.2), outlined = r.chance(0.5), one_path = r.chance(0.5);
            Box area;
            // If no place is found the whole inside, 0.3 m from the faces, is hatched instead.
            if (in) area = place(b, inside(f, 0.3), w, h, {}, 0).value_or(inside(f, 0.3));
            else {
                const double x = r.grid(f.x0, f.x1 - w, 0.05), y = f.y1 + r.grid(0.3, 1.0, 0.05);
                area = {x, y, x + w, y + h};
            }
            b.hatch(area, pitch, pen, px / 100, one_path, falling);
            if (cross) b.hatch(area, pitch, pen, px / 100, one_path, !falling);
            if (outlined) rectangle(b, area, 0.25);
            b.note(std::string(in ? "inside" : "outside") + " the flat, " + num(w) + " x " + num(h) + ", pitch " + num(pitch) +
                   ", strokes " + num(px, 0) + " px" + (cross ? ", crossed" : "") + (outlined ? ", outlined" : ""));
            break;
        }
        case Kind::Furniture: {
            const int count = r.between(1, 3);
            const double pen = r.pick<double>({0.25, 0.35});
            std::vector<Box> taken;
            for (int i = 0; i < count; ++i) {
                const int item = r.between(0, 4);  // table, bed, sofa, wardrobe, round table
                const bool turn = r.chance(0.5);
                double w = item == 0 ? r.grid(1.2, 2.0, 0.05) : item == 1 ? 2.0 : item == 2 ? r.grid(1.8, 2.6, 0.1)
                           : item == 3 ? r.grid(1.0, 2.0, 0.1) : 2 * r.grid(0.4, 0.6, 0.05);
                // A round table takes its width as its height, so its box is square and w is the
                // diameter.
                double h = item == 0 ? r.grid(0.8, 1.0, 0.05) : item == 1 ? r.grid(0.9, 1.8, 0.1) : item == 2 ? 0.9
                           : item == 3 ? 0.6 : w;
                const bool chairs = item == 0 && r.chance(0.5);
                // A chair is 0.4 square with its centre 0.3 from the table's edge, so it reaches
                // out 0.5. Reserving 0.55 on every side keeps it within the place found.
                const double grow = chairs ? 0.55 : 0;
                if (turn) std::swap(w, h);
                const auto spot = place(b, inside(f, 0.3), w + 2 * grow, h + 2 * grow, taken, 0.3);
                if (!spot) continue;
                taken.push_back(*spot);
                const std::size_t p0 = b.d.paths.size();
                // Takes the chairs' space off again, leaving the piece of furniture itself.
                const Box o{spot->x0 + grow, spot->y0 + grow, spot->x1 - grow, spot->y1 - grow};
                const double cx = (o.x0 + o.x1) / 2, cy = (o.y0 + o.y1) / 2;
                static constexpr const char* kItem[] = {"table", "bed", "sofa", "wardrobe", "round table"};
                if (item == 4) b.arc({cx, cy}, w / 2, 0, 2 * kPi, pen, 0);
                else rectangle(b, o, pen);
                if (chairs)
                    for (const Pt c : {Pt{cx, o.y0 - 0.3}, Pt{cx, o.y1 + 0.3}, Pt{o.x0 - 0.3, cy}, Pt{o.x1 + 0.3, cy}})
                        rectangle(b, {c.x - 0.2, c.y - 0.2, c.x + 0.2, c.y + 0.2}, pen);
                if (item == 1) {  // a pillow at the head, the blanket's fold
                    // Read from the placed box, so it follows the turn. A bed is 2.0 long and at
                    // most 1.8 wide, so the longer side is never in doubt.
                    const bool along_x = o.x1 - o.x0 > o.y1 - o.y0;
                    if (along_x) {
                        rectangle(b, {o.x0 + 0.1, cy - 0.25, o.x0 + 0.45, cy + 0.25}, pen);
                        b.stroke({{o.x0 + 0.6, o.y0}, {o.x0 + 0.6, o.y1}}, pen);
                    } else {
                        rectangle(b, {cx - 0.25, o.y0 + 0.1, cx + 0.25, o.y0 + 0.45}, pen);
                        b.stroke({{o.x0, o.y0 + 0.6}, {o.x1, o.y0 + 0.6}}, pen);
                    }
                }
                if (item == 2) rectangle(b, {o.x0 + 0.2, o.y0 + 0.2, o.x1 - 0.2, o.y1 - 0.05}, pen);
                if (item == 3) {
                    b.stroke({{o.x0, o.y0}, {o.x1, o.y1}}, pen);
                    b.stroke({{o.x0, o.y1}, {o.x1, o.y0}}, pen);
                }
                b.d.control_areas.push_back(ink_area(b, p0, b.d.texts.size()));
                b.note(std::string(kItem[item]) + " " + num(w) + " x " + num(h) + (chairs ? " with chairs" : ""));
            }
            return m;
        }
        // Both have returned above; they are listed so that the switch names every kind.
        case Kind::FrameAndTitle:
        case Kind::EmptyGap: break;
    }
    // Reached by the scale bar, the chain and the hatched area, each of which is recorded as one
    // area.
    b.d.control_areas.push_back(ink_area(b, paths, texts));
    return m;
}

// The bitmap's size, from numbers of its own so that the line work is the same whatever it is: 50
// pixels per metre on a quarter of the drawings, 100 on half of them and 150 on the rest, and on
// three in five paper around the sheet that makes its longer side 18 to 22 m. The detection
// image's thickest band is a fortieth of its longer side, whatever the pixels per metre: on the
// sheet alone, 7 to 14 m long, it is 18 to 35 cm, thinner than most outer walls (24 to 36.5 cm
// and their outline); with the paper it is 44 to 54 cm, while its shortest band, 3 % of the
// longer side, stays shorter than every wall a family draws but its stubs and short pieces.
void choose_bitmap(Drawing& d, Family family, std::uint64_t seed) {
    Rng r(seed * 0xD1B54A32D192ED03ull + static_cast<std::uint64_t>(family) * 0x9E3779B97F4A7C15ull + 0xB17);
    d.bitmap_ppm = r.pick<double>({50, 100, 100, 150});
    const double longer = std::max(d.width, d.height);
    // The paper on each side is rounded up to whole centimetres so that the target is reached: a
    // sheet of 11.37 m meant to be 20 m needs 4.315 and gets 4.32.
    d.bitmap_paper = r.chance(0.4) ? 0 : std::ceil((r.grid(18, 22, 0.5) - longer) / 2 * 100) / 100;
    d.params += ", bitmap " + num(d.bitmap_ppm, 0) + " px/m" + (d.bitmap_paper > 0 ? " with " + num(d.bitmap_paper) + " m of paper around" : "");
}

}  // namespace build

Drawing generate(Family family, std::uint64_t seed) {
    // Seeds come in pairs: 10 and 11 both draw from 5, and the odd one is then turned. The
    // bitmap's choice below uses the same halved seed, so the pair shares it too.
    build::Builder b(family, seed >> 1);
    double margin = 0;
    switch (family) {
        case Family::ParallelWalls: margin = build::parallel_walls(b); break;
        case Family::Doors: margin = build::doors(b); break;
        case Family::Piers: margin = build::piers(b); break;
        case Family::Stubs: margin = build::stubs(b); break;
        case Family::Patterns: margin = build::patterns(b); break;
        case Family::Controls: margin = build::controls(b); break;
        case Family::GreyWalls: margin = build::grey_walls(b); break;
        case Family::HatchedWalls: margin = build::hatched_walls(b); break;
    }
    Drawing d = b.finish(margin);
    // A drawing style's plans are drawn at the size such pictures have.
    if (family != Family::GreyWalls && family != Family::HatchedWalls) build::choose_bitmap(d, family, seed >> 1);
    // The full seed is stored, not the halved one, so that calling generate() with it gives this
    // drawing again. It is set once more after turning, which replaces the whole drawing.
    d.seed = seed;
    if (seed & 1) {
        d = turned(d);
        d.seed = seed;
    }
    return d;
}

// Searches for the first drawing whose parameters contain the wanted words, making each candidate
// in full. Only even, unturned seeds are tried: from 7 it starts at 8 and goes on to 2006, a
// thousand in all, and returns nothing if none matches.
std::optional<std::uint64_t> seed_of(const Named& named) {
    for (std::uint64_t seed = named.from + (named.from & 1); seed < named.from + 2000; seed += 2)
        if (generate(named.family, seed).params.find(named.says) != std::string::npos) return seed;
    return std::nullopt;
}

}  // namespace razad_test::wall_families
