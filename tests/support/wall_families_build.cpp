/*
 * Builds synthetic plan drawings from a seed, each holding both the ink and the truth about its
 * walls and openings. A family adds lines and gaps to a Builder, draws the groups, and then calls
 * finish, which measures the ink and hands the drawing over. Lines and gaps are the shared state:
 * the ink and the truth are both worked out from them, so they must be in place before a group is
 * drawn. Random numbers come from one stream, so adding, dropping or reordering a draw changes
 * whatever the same seed yields afterwards.
 */
#include "support/wall_families_build.h"

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "support/plan_drawing.h"

namespace razad_test::wall_families {

double Seg::length() const { return std::hypot(x2 - x1, y2 - y1); }

std::string_view family_name(Family family) {
    switch (family) {
        case Family::ParallelWalls: return "parallel";
        case Family::Doors: return "doors";
        case Family::Piers: return "piers";
        case Family::Stubs: return "stubs";
        case Family::Patterns: return "patterns";
        case Family::Controls: return "controls";
        case Family::GreyWalls: return "grey";
        case Family::HatchedWalls: return "hatched";
    }
    return "";
}

std::string_view body_name(Body body) {
    switch (body) {
        case Body::Black: return "filled black";
        case Body::DarkGrey: return "dark grey";
        case Body::LightGrey: return "light grey";
        case Body::Hatched: return "hatched 45°";
        case Body::Outline: return "outlined";
    }
    return "";
}

// A quarter turn, clockwise as y points down: (x, y) goes to (h - y, x), with h the height before
// the turn. On a sheet 10 wide and 8 high, the corner (0, 0) goes to (8, 0) and (10, 8) to (0,
// 10), so the result again starts at the origin with its sides swapped.
Drawing turned(const Drawing& drawing) {
    Drawing out = drawing;
    const double h = drawing.height;
    auto map = [h](Pt p) { return Pt{h - p.y, p.x}; };
    auto map_seg = [&](Seg& s) {
        const Pt a = map({s.x1, s.y1}), b = map({s.x2, s.y2});
        s = {a.x, a.y, b.x, b.y};
    };
    out.turned = !drawing.turned;
    out.width = drawing.height;
    out.height = drawing.width;
    for (DrawnWall& w : out.walls) map_seg(w.line);
    for (DrawnWall& w : out.posts) map_seg(w.line);
    for (DrawnOpening& o : out.openings) map_seg(o.gap);
    // The turn swaps which corner is the smallest, so the new lower x comes from the old upper y.
    // With h = 8, {1, 2, 3, 5} becomes {3, 1, 6, 3}, still smaller corner first.
    for (auto& a : out.control_areas) a = {h - a[3], a[0], h - a[1], a[2]};
    for (Path& p : out.paths)
        for (Subpath& part : p.subpaths)
            for (Pt& q : part.pts) q = map(q);
    for (Text& t : out.texts) {
        t.at = map(t.at);
        // A direction turns without the shift by h: (1, 0) becomes (0, 1), reading down the sheet.
        t.dir = {-t.dir.y, t.dir.x};
    }
    return out;
}

namespace build {

std::string num(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// An interval of one value, or an empty one, gives lo without using up a random number, so the
// numbers that follow depend on whether there was a choice.
int Rng::between(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

double Rng::grid(double lo, double hi, double step) {
    if (hi < lo - 1e-9) throw std::logic_error("leeres Intervall " + num(lo, 3) + " … " + num(hi, 3));
    // The number of whole steps; the slack keeps a quotient such as 2.9999999999 from losing its
    // last step. When hi is off the grid, the last value lies below it: 5 to 5.12 by 0.05 gives 5,
    // 5.05 or 5.10.
    const int n = std::max(0, static_cast<int>(std::floor((hi - lo) / step + 1e-9)));
    return snap(lo + between(0, n) * step);
}

// Only the faces across the wall are computed here and need snapping; the ends were snapped by
// add.
Box Line::box() const {
    const double h = t / 2;
    return vertical ? Box{snap(at - h), from, snap(at + h), to} : Box{from, snap(at - h), to, snap(at + h)};
}

Pt Line::point(double along, double across) const {
    return vertical ? Pt{at + across, along} : Pt{along, at + across};
}

// Multiplying by 8 leaves room for a family's number, so neighbouring seeds start from different
// states as long as those numbers stay within 0 to 7.
Builder::Builder(Family family, std::uint64_t seed) : rng(seed * 8 + static_cast<std::uint64_t>(family) + 1) {
    d.family = family;
    d.seed = seed;
    d.scale = rng.chance(0.5) ? 50 : 100;
    d.a3 = rng.chance(0.4);
}

// The reference returned is to the path just stored; finish using it before another path is added,
// as that may move the paths.
Path& Builder::stroke(std::vector<Pt> pts, double pen, bool closed, double raster) {
    Path p;
    p.subpaths.push_back({std::move(pts), closed, false});
    p.pen = pen;
    p.raster = raster;
    d.paths.push_back(std::move(p));
    return d.paths.back();
}

void Builder::fill(const Box& b, std::uint8_t grey, double pen) {
    Path& p = stroke({{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}, pen, true);
    p.fill = grey;
}

void Builder::hatch(const Box& b, double pitch, double pen, double raster, bool one_path, bool falling) {
    // Neighbouring strokes differ by step in c, and lines x + y = c lie the difference over √2
    // apart, hence the factor: a pitch of 0.1 needs a step of about 0.141.
    const double step = pitch * std::numbers::sqrt2;
    // Rising strokes lie on x + y = c, falling ones on x − y = c.
    const double lo = falling ? b.x0 - b.y1 : b.x0 + b.y0, hi = falling ? b.x1 - b.y0 : b.x1 + b.y1;
    Path path;
    path.pen = pen;
    path.raster = raster;
    // Starting at a multiple of step, not at the box's own corner, makes the strokes of adjoining
    // boxes continue each other. For the unit box and c = 1.5, the rising stroke is clipped to x
    // from 0.5 to 1 and runs from (0.5, 1) to (1, 0.5).
    for (double c = std::ceil(lo / step) * step; c <= hi; c += step) {
        const double xa = falling ? std::max(b.x0, c + b.y0) : std::max(b.x0, c - b.y1);
        const double xb = falling ? std::min(b.x1, c + b.y1) : std::min(b.x1, c - b.y0);
        // A line that merely touches a corner of the box leaves no stroke.
        if (xb - xa < 1e-6) continue;
        const double ya = falling ? xa - c : c - xa, yb = falling ? xb - c : c - xb;
        if (one_path) path.subpaths.push_back({{{xa, ya}, {xb, yb}}});
        else stroke({{xa, ya}, {xb, yb}}, pen, false, raster);
    }
    if (one_path && !path.subpaths.empty()) d.paths.push_back(std::move(path));
}

void Builder::arc(Pt c, double r, double a0, double a1, double pen, int segments) {
    auto at = [&](double a) { return Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)}; };
    Subpath part;
    part.pts.push_back(at(a0));
    if (segments <= 0) {
        part.curves = true;
        // No curve spans more than a quarter circle. The slack keeps an exact quarter at one curve
        // despite rounding; 100° gives two curves of 50°.
        const int quarters = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / (std::numbers::pi / 2) - 1e-9)));
        // The distance of the control points along the tangents, about 0.552 r for a quarter. It
        // takes the sign of step, so an arc with a1 below a0 runs backwards correctly.
        const double step = (a1 - a0) / quarters, k = 4.0 / 3.0 * std::tan(step / 4) * r;
        for (int i = 0; i < quarters; ++i) {
            const double a = a0 + step * i, e = a + step;
            const Pt p = at(a), q = at(e);
            // Each curve adds two control points and its end; its start is the last point already
            // there.
            part.pts.push_back({p.x - k * std::sin(a), p.y + k * std::cos(a)});
            part.pts.push_back({q.x + k * std::sin(e), q.y - k * std::cos(e)});
            part.pts.push_back(q);
        }
    } else {
        for (int i = 1; i <= segments; ++i) part.pts.push_back(at(a0 + (a1 - a0) * i / segments));
    }
    Path p;
    p.pen = pen;
    p.subpaths.push_back(std::move(part));
    d.paths.push_back(std::move(p));
}

void Builder::text(const std::string& s, Pt at, double size, double stroke) {
    d.texts.push_back({s, at, {1, 0}, size, stroke});
}

void Builder::lettering(const std::string& s, Pt at, double size, double pen, double raster) {
    double x = at.x;
    for (const char c : s) {
        Path p;
        p.pen = pen;
        p.raster = raster;
        for (const plan_drawing::Polyline& line : plan_drawing::glyph(c)) {
            Subpath part;
            for (const auto& [gx, gy] : line) part.pts.push_back({x + gx * size, at.y + gy * size});
            p.subpaths.push_back(std::move(part));
        }
        if (!p.subpaths.empty()) d.paths.push_back(std::move(p));
        // The pen advances even for a character without strokes. The 0.8 must agree with
        // text_width, which counts 0.8 per letter less a final 0.2.
        x += 0.8 * size;
    }
}

void Builder::word(const std::string& s, Pt at, double size, double raster, int way) {
    // A random number is used only when the caller leaves the way open, and the pen is drawn only
    // for line work.
    if (way < 0) way = rng.between(0, 2);
    if (way != 1) text(s, at, size, raster);
    if (way != 0) lettering(s, at, size, rng.pick<double>({0.25, 0.35}), raster);
}

// The index returned is how gaps and the flat refer to the line, so lines may be appended but not
// removed or reordered.
std::size_t Builder::add(Line line) {
    line.at = snap(line.at);
    line.from = snap(line.from);
    line.to = snap(line.to);
    line.t = snap(line.t);
    lines.push_back(std::move(line));
    return lines.size() - 1;
}

void Builder::make_flat(double x0, double y0, double max_w, double max_h, std::optional<double> thickness) {
    // A max_w below 6 or a max_h below 5 leaves an empty interval, and grid throws.
    const double w = rng.grid(6, std::min(11.0, max_w), 0.05), h = rng.grid(5, std::min(9.0, max_h), 0.05);
    // The argument of value_or is evaluated even when a thickness is given, so the random numbers
    // after it stay the same either way.
    const double t = thickness.value_or(rng.grid(0.24, 0.365, 0.005));
    flat = {snap(x0), snap(y0), snap(x0 + w), snap(y0 + h), t};
    // The top and bottom walls run the full width and hold the corners; the side walls fit between
    // them. With a height of 6 and walls of 0.3, the left wall runs from 0.3 to 5.7.
    flat.top = add({false, y0 + t / 2, x0, x0 + w, t, 0, "outer wall"});
    flat.bottom = add({false, y0 + h - t / 2, x0, x0 + w, t, 0, "outer wall"});
    flat.left = add({true, x0 + t / 2, y0 + t, y0 + h - t, t, 0, "outer wall"});
    flat.right = add({true, x0 + w - t / 2, y0 + t, y0 + h - t, t, 0, "outer wall"});
    const double r = rng.unit();
    // One draw is split by thresholds: 30 % black, 25 % dark grey, 10 % light grey, 15 % hatched
    // and 20 % outlined. The hatch values below are drawn for all of them, so the body does not
    // shift later numbers.
    look.body = r < 0.3 ? Body::Black : r < 0.55 ? Body::DarkGrey : r < 0.65 ? Body::LightGrey : r < 0.8 ? Body::Hatched : Body::Outline;
    look.hatch_pitch = mm(rng.grid(1.0, 2.5, 0.1));
    look.hatch_pen = rng.pick<double>({0.13, 0.18});
    look.hatch_one_path = rng.chance(0.5);
    note("1:" + std::to_string(d.scale) + ", flat " + num(w) + " x " + num(h) + " m, outer walls " + num(t, 3) +
         ", walls " + std::string(body_name(look.body)));
}

// Collects the stretches taken by crossing walls and by gaps, sorts them, and keeps what lies
// between. A wall from 0 to 6 with cuts 0 to 0.3 and 2 to 2.1 yields 0.3 to 2 and 2.1 to 6. Only
// lines and gaps added so far count.
std::vector<std::pair<double, double>> Builder::pieces(std::size_t i, double reach) const {
    const Line& l = lines[i];
    std::vector<std::pair<double, double>> cuts;
    constexpr double eps = 1e-6;
    for (const Line& k : lines) {
        if (k.vertical == l.vertical) continue;
        // A crossing wall counts when its length touches this wall's thickness, widened by reach
        // on both sides; the cut is then the crossing wall's own thickness.
        if (k.from <= l.at + l.t / 2 + reach + eps && k.to >= l.at - l.t / 2 - reach - eps)
            cuts.emplace_back(k.at - k.t / 2, k.at + k.t / 2);
    }
    for (const Gap& g : gaps)
        if (g.line == i) cuts.emplace_back(g.from, g.to);
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::pair<double, double>> out;
    double at = l.from;
    for (const auto& [c0, c1] : cuts) {
        if (c0 > at + eps) out.emplace_back(at, std::min(c0, l.to));
        // Cuts may overlap or nest, so the position never moves back.
        at = std::max(at, c1);
        if (at >= l.to) break;
    }
    if (l.to > at + eps) out.emplace_back(at, l.to);
    // Shorter stretches (between two walls side by side, say) are no pieces of wall a plan draws.
    std::erase_if(out, [](const auto& p) { return p.second - p.first < razad_planer::walldetect::kShortestPiece - 1e-6; });
    return out;
}

// Records the truth only, as the gap's centre line; cutting the gap and drawing the symbol are up
// to the caller, as in window.
void Builder::opening(std::size_t i, double from, double to, bool is_window, const std::string& what) {
    const Line& l = lines[i];
    const Pt a = l.point(from, 0), b = l.point(to, 0);
    d.openings.push_back({{a.x, a.y, b.x, b.y}, l.t, is_window, what});
}

void Builder::window(std::size_t i, double from, double to) {
    // The gap has to exist before the wall's group is drawn, or the wall's body would run through
    // the window.
    gap(i, from, to);
    const Line& l = lines[i];
    const int kind = rng.between(0, 2);  // two lines at thirds, three at thirds, three on the faces
    const double pen = rng.pick<double>({0.18, 0.25});
    std::vector<double> offsets = kind == 0 ? std::vector<double>{-l.t / 6, l.t / 6}
                                  : kind == 1 ? std::vector<double>{-l.t / 3, 0, l.t / 3}
                                              : std::vector<double>{-l.t / 2, 0, l.t / 2};
    for (const double off : offsets) stroke({l.point(from, off), l.point(to, off)}, pen);
    opening(i, from, to, true, "window");
    note("window " + num(to - from) + " m (" + std::to_string(offsets.size()) + " lines)");
}

// Tries the four outer walls from a random one on and takes the first stretch with 0.6 m to spare
// on both sides. A window of 1.5 in a stretch from 0.3 to 3.3 may start between 0.9 and 1.2. When
// nothing fits, there is no window. Call it after adding the walls that meet the outer ones.
void Builder::maybe_window() {
    if (!rng.chance(0.5)) return;
    const double w = rng.grid(1.0, 2.0, 0.05);
    const std::array<std::size_t, 4> sides{flat.top, flat.bottom, flat.left, flat.right};
    const int first = rng.between(0, 3);
    for (int k = 0; k < 4; ++k) {
        const std::size_t line = sides[static_cast<std::size_t>((first + k) % 4)];
        for (const auto& [p0, p1] : pieces(line, 0.35)) {
            if (p1 - p0 < w + 1.2) continue;
            const double from = rng.grid(p0 + 0.6, p1 - 0.6 - w, 0.05);
            window(line, from, from + w);
            return;
        }
    }
}

void Builder::draw_group(int group, const Look& lk, const std::vector<Box>& extra) {
    // Kept for finish, which names this body in the truth of the group's walls.
    bodies_[group] = lk.body;
    std::vector<Box> bodies;
    std::vector<bool> along_x;  // per body: whether its wall runs along x (for the faces alone)
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.group != group) continue;
        std::vector<std::pair<double, double>> cut;
        for (const Gap& g : gaps)
            if (g.line == i) cut.emplace_back(g.from, g.to);
        std::sort(cut.begin(), cut.end());
        // Walls are cut at their gaps alone, not where other walls cross; the union outline
        // removes the inner edges. No gap may lie inside another of the same line, since each
        // gap's end becomes the next start.
        double at = l.from;
        const Box whole = l.box();
        auto piece = [&](double a, double b) {
            // A gap at the very end of a wall leaves an empty stretch, which is dropped.
            if (b - a < 1e-6) return;
            Box p = whole;
            (l.vertical ? p.y0 : p.x0) = a;
            (l.vertical ? p.y1 : p.x1) = b;
            bodies.push_back(p);
            along_x.push_back(!l.vertical);
        };
        for (const auto& [g0, g1] : cut) {
            piece(at, g0);
            at = g1;
        }
        piece(at, l.to);
    }
    for (const Box& e : extra) {
        bodies.push_back(e);
        along_x.push_back(e.x1 - e.x0 >= e.y1 - e.y0);
    }
    switch (lk.body) {
        case Body::Black:
        case Body::DarkGrey:
        case Body::LightGrey: {
            const std::uint8_t grey = lk.body == Body::Black ? 30 : lk.body == Body::DarkGrey ? 90 : 190;
            for (const Box& b : bodies) fill(b, grey);
            break;
        }
        case Body::Hatched:
            for (const Box& b : bodies) hatch(b, lk.hatch_pitch, lk.hatch_pen, 0, lk.hatch_one_path);
            break;
        case Body::Outline: break;
    }
    // Each box gets its two long faces and no lines across its ends, so boxes that meet are not
    // merged here.
    if (lk.faces_only) {
        for (std::size_t k = 0; k < bodies.size(); ++k) {
            const Box& b = bodies[k];
            if (along_x[k]) {
                stroke({{b.x0, b.y0}, {b.x1, b.y0}}, lk.pen);
                stroke({{b.x0, b.y1}, {b.x1, b.y1}}, lk.pen);
            } else {
                stroke({{b.x0, b.y0}, {b.x0, b.y1}}, lk.pen);
                stroke({{b.x1, b.y0}, {b.x1, b.y1}}, lk.pen);
            }
        }
        return;
    }
    for (const auto& [a, b] : outline(bodies)) stroke({a, b}, lk.pen);
}

// For text reading along x the far corner is at + (width, size); for text turned to read down the
// sheet it is at + (-size, width). Taking minimum and maximum covers both.
Box text_box(const Text& t) {
    const double w = Builder::text_width(t.text, t.size);
    // The glyphs' down is the reading direction turned clockwise.
    const Pt far{t.at.x + t.dir.x * w - t.dir.y * t.size, t.at.y + t.dir.y * w + t.dir.x * t.size};
    return {std::min(t.at.x, far.x), std::min(t.at.y, far.y), std::max(t.at.x, far.x), std::max(t.at.y, far.y)};
}

Box ink_bounds(const Drawing& d, std::size_t paths, std::size_t texts) {
    // Starts inverted so that the first point sets all four sides; without any ink it is returned
    // like this. Control points of curves count as points, and pen widths do not.
    Box b{1e9, 1e9, -1e9, -1e9};
    auto take = [&](const Box& o) {
        b.x0 = std::min(b.x0, o.x0), b.y0 = std::min(b.y0, o.y0);
        b.x1 = std::max(b.x1, o.x1), b.y1 = std::max(b.y1, o.y1);
    };
    for (std::size_t i = paths; i < d.paths.size(); ++i)
        for (const Subpath& part : d.paths[i].subpaths)
            for (const Pt& q : part.pts) take({q.x, q.y, q.x, q.y});
    for (std::size_t i = texts; i < d.texts.size(); ++i) take(text_box(d.texts[i]));
    return b;
}

// Call it last and once, since it moves the drawing out of the builder. A group with pieces of
// wall that was never drawn makes the lookup of its body throw.
Drawing Builder::finish(double margin) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        for (const auto& [p0, p1] : pieces(i)) {
            const Pt a = l.point(p0, 0), b = l.point(p1, 0);
            // Every group of walls is drawn before the drawing is finished.
            const DrawnWall w{{a.x, a.y, b.x, b.y}, l.t, l.what, bodies_.at(l.group)};
            (l.free && p1 - p0 < 4 * l.t ? d.posts : d.walls).push_back(w);
        }
    }
    const Box b = ink_bounds(d);
    // A whole number of centimetres: of pixels at 100 px/m, so that the bitmap turns pixel for pixel.
    d.width = std::ceil((b.x1 + margin) * 100 - 1e-6) / 100;
    // The slack keeps a size already on a whole centimetre, such as 7.25, from being rounded up by
    // a tiny error.
    d.height = std::ceil((b.y1 + margin) * 100 - 1e-6) / 100;
    // A page fits when the sheet stays 5 mm clear of its edges.
    const double upm = 72 / 0.0254 / d.scale, edge = 2 * 5 / 25.4 * 72;
    const double longer = std::max(d.width, d.height) * upm, shorter = std::min(d.width, d.height) * upm;
    // At 1:50 an A4 page holds up to 14.35 m by 10 m. The test only ever switches to A3; a drawing
    // that fits keeps the paper the seed chose.
    if (longer > 841.89 - edge || shorter > 595.28 - edge) d.a3 = true;
    d.params.clear();
    for (const std::string& n : notes_) d.params += (d.params.empty() ? "" : ", ") + n;
    d.params += std::string(", ") + (d.a3 ? "A3" : "A4");
    return std::move(d);
}

// The distinct coordinates of all boxes form a grid whose cells are wholly inside or outside the
// union; edges lie where the two meet. Two unit boxes side by side give four edges: the top and
// bottom run from 0 to 2, and the shared side vanishes.
std::vector<std::array<Pt, 2>> outline(const std::vector<Box>& boxes) {
    std::vector<double> xs, ys;
    for (const Box& b : boxes) {
        // Snapping merges coordinates that differ by rounding alone, which would otherwise make
        // sliver cells and stray edges.
        xs.insert(xs.end(), {snap(b.x0), snap(b.x1)});
        ys.insert(ys.end(), {snap(b.y0), snap(b.y1)});
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Signed on purpose: without boxes the counts are -1 and both passes are skipped.
    const long nx = static_cast<long>(xs.size()) - 1, ny = static_cast<long>(ys.size()) - 1;
    auto inside = [&](long i, long j) {
        // Cells beyond the grid count as outside, which gives the outermost faces their edges.
        if (i < 0 || j < 0 || i >= nx || j >= ny) return false;
        const double cx = (xs[static_cast<std::size_t>(i)] + xs[static_cast<std::size_t>(i) + 1]) / 2;
        const double cy = (ys[static_cast<std::size_t>(j)] + ys[static_cast<std::size_t>(j) + 1]) / 2;
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const Box& b) { return cx > b.x0 && cx < b.x1 && cy > b.y0 && cy < b.y1; });
    };
    std::vector<std::array<Pt, 2>> out;
    // Horizontal edges at ys[j], then vertical ones at xs[i]; a run ends where the edge stops or
    // its inside changes side.
    for (long j = 0; j <= ny; ++j) {
        int run_side = 0;
        long start = 0;
        for (long i = 0; i <= nx; ++i) {
            // 1 when only the cell below the line is inside, -1 when only the one above is, and 0
            // when both agree. The extra step at i = nx yields 0 and so closes a run reaching the
            // last coordinate.
            const int side = i < nx ? static_cast<int>(inside(i, j)) - static_cast<int>(inside(i, j - 1)) : 0;
            if (side == run_side) continue;
            const double y = ys[static_cast<std::size_t>(j)];
            if (run_side != 0) out.push_back({Pt{xs[static_cast<std::size_t>(start)], y}, Pt{xs[static_cast<std::size_t>(i)], y}});
            run_side = side;
            start = i;
        }
    }
    for (long i = 0; i <= nx; ++i) {
        int run_side = 0;
        long start = 0;
        for (long j = 0; j <= ny; ++j) {
            // The same for vertical edges, comparing the cells right and left of the line.
            const int side = j < ny ? static_cast<int>(inside(i, j)) - static_cast<int>(inside(i - 1, j)) : 0;
            if (side == run_side) continue;
            const double x = xs[static_cast<std::size_t>(i)];
            if (run_side != 0) out.push_back({Pt{x, ys[static_cast<std::size_t>(start)]}, Pt{x, ys[static_cast<std::size_t>(j)]}});
            run_side = side;
            start = j;
        }
    }
    return out;
}

}  // namespace build

}  // namespace razad_test::wall_families
