// Reading walls from the line work of a CAD PDF page: the wall candidates (thick strokes, stroke
// pairs, filled shapes, thin strokes; hatch and type; without lettering, duplicates and pieces
// inside thicker ones) and the recognition that keeps the convincing ones and adds doors and
// windows. The stages that compare pairs find their partners through `NearSearch`.
#include "planer/walls/vecwalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>

#include "planer/walls/vecgrid.h"

namespace razad_planer::vecwalls {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::uint32_t> parse_scales(std::string_view t) {
    static constexpr std::uint32_t kScales[] = {10, 20, 25, 50, 75, 100, 200, 250, 500, 1000};
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '1' || (i > 0 && (is_digit(t[i - 1]) || t[i - 1] == '.'))) continue;
        std::size_t k = i + 1;
        while (k < t.size() && t[k] == ' ') ++k;
        if (k >= t.size() || t[k] != ':') continue;
        ++k;
        while (k < t.size() && t[k] == ' ') ++k;
        const std::size_t start = k;
        std::uint64_t n = 0;
        bool overflow = false;
        for (; k < t.size() && is_digit(t[k]); ++k) {
            n = n * 10 + static_cast<std::uint64_t>(t[k] - '0');
            overflow = overflow || n > UINT32_MAX;
        }
        if (k == start || overflow) continue;
        if (k + 1 < t.size() && (t[k] == '.' || t[k] == ',') && is_digit(t[k + 1])) continue;
        if (std::find(std::begin(kScales), std::end(kScales), n) != std::end(kScales))
            found.push_back(static_cast<std::uint32_t>(n));
    }
    return found;
}

}  // namespace razad_planer::vecwalls

namespace razad_planer::vecwalls {

namespace {

using razad_shared::walltype::Hatch;
using razad_shared::walltype::WallType;
using Material = razad_shared::model::WallMaterial;
using Texts = std::vector<std::array<double, 4>>;

constexpr double kPi = 3.14159265358979323846;

Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The folded difference of two directions.
double folded(double alpha, double beta) {
    double d = alpha - beta;
    // Of two directions in [0, 180) it lies within half a turn either way already.
    if (!(std::abs(d) < 180.0)) d = std::fmod(d, 180.0);
    if (d < 0) d += 180.0;
    return std::min(d, 180.0 - d);
}

double diagonal(const VecPage& page) { return std::sqrt(page.width * page.width + page.height * page.height); }

bool dark_enough(const Rgb& rgb) { return rgb[0] < 240 || rgb[1] < 240 || rgb[2] < 240; }

double colour_distance(const Rgb& a, const Rgb& b) {
    const double r = a[0] - b[0], g = a[1] - b[1], bl = a[2] - b[2];
    return std::sqrt(r * r + g * g + bl * bl);
}

Box box_of(Point a, Point b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }
Box point_box(Point p) { return {p.x, p.y, p.x, p.y}; }

// The perpendicular foot of p on the segment a-b: its parameter (not clamped) and the distance
// of p from the foot. None for a segment of length zero.
struct Foot {
    double t = 0;
    double distance = 0;
};
std::optional<Foot> foot(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = dot(d, d);
    if (l2 <= 0) return std::nullopt;
    const double t = dot(p - a, d) / l2;
    const Point f = a + d * t;
    return Foot{t, std::hypot(p.x - f.x, p.y - f.y)};
}
// Whether the foot of p lies on the segment within `reach` of p.
bool on_segment(Point p, Point a, Point b, double reach) {
    const auto f = foot(p, a, b);
    return f && f->t >= 0 && f->t <= 1 && f->distance <= reach;
}
// The distance of p from the segment (the foot clamped to its ends).
double segment_distance(Point p, Point a, Point b) {
    const Point d = b - a;
    const double t = std::clamp(dot(p - a, d) / std::max(dot(d, d), 1e-9), 0.0, 1.0);
    const Point f = a + d * t;
    return std::hypot(p.x - f.x, p.y - f.y);
}

double candidate_length(const Candidate& c) { return length(c.a, c.b); }

// The box of a candidate's centre line grown by `d`.
Box candidate_box(const Candidate& c, double d) { return box_of(c.a, c.b).grown(d); }

// A wall's own frame: along its centre line from `a` and across it.
struct Axis {
    explicit Axis(const Candidate& w) : a(w.a), l(candidate_length(w)) { u = l > 0 ? (w.b - w.a) * (1 / l) : Point{1, 0}; }
    Point a, u;
    double l = 0;
    double along(Point p) const { return dot(p - a, u); }
    double across(Point p) const { return u.x * (p.y - a.y) - u.y * (p.x - a.x); }
    Point at(double s, double n) const { return {a.x + s * u.x - n * u.y, a.y + s * u.y + n * u.x}; }
    // The box of the band from s0 to s1 along the wall, n to each side.
    Box region(double s0, double s1, double n) const {
        const Box b = box_of(at(s0, -n), at(s1, n)), c = box_of(at(s0, n), at(s1, -n));
        return {std::min(b.x0, c.x0), std::min(b.y0, c.y0), std::max(b.x1, c.x1), std::max(b.y1, c.y1)};
    }
};

// --- Stage 0: lettering drawn as line work ---

struct KeyBox {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(Point p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
    bool glyph_sized() const { return h() >= 2 && std::max(w(), h()) <= 28; }
};

// Letters stand beside one another, not inside: a box that holds the centre of the other (the hatch
// inside a piece of wall drawn on its own, the jamb at its end) is no neighbour.
bool neighbours(const KeyBox& r, const KeyBox& q) {
    auto holds_centre = [](const KeyBox& a, const KeyBox& b) {
        const double x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
        return x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1;
    };
    if (holds_centre(r, q) || holds_centre(q, r)) return false;
    const double h = std::max(r.h(), q.h());
    const double vertical = std::abs((r.y0 + r.y1) / 2 - (q.y0 + q.y1) / 2);
    const double gap = std::max(q.x0 - r.x1, r.x0 - q.x1);
    return std::abs(r.h() - q.h()) <= 0.6 * h && vertical <= 0.5 * h && gap <= 1.2 * h;
}

// The path keys that a candidate was drawn with: of both strokes of a pair, of a filled shape.
using Keys = std::array<std::uint32_t, 2>;
// Each stage that finds wall outlines hands out its candidates, and when asked the pieces too short
// to be candidates, with the path keys each was drawn with when asked.
struct Outlines {
    std::vector<Candidate>& walls;
    std::vector<Keys>* keys = nullptr;
    std::vector<Candidate>* pieces = nullptr;
    std::vector<Keys>* piece_keys = nullptr;
    void add(Candidate c, Keys drawn_by, bool piece) {
        (piece ? *pieces : walls).push_back(std::move(c));
        if (auto* k = piece ? piece_keys : keys) k->push_back(drawn_by);
    }
};
void stroke_pairs(const VecPage& page, const std::vector<std::size_t>& strokes, double m, Search search, Work& work,
                  Outlines out);
void filled_shapes(const VecPage& page, double m, Outlines out);
double minimum_length(const VecPage& page) { return std::max(diagonal(page), 1.0) * 0.01; }
// The strokes of a page that may make walls: not near-white, of a finite length above zero.
std::vector<std::size_t> usable_strokes(const VecPage& page) {
    std::vector<std::size_t> strokes;
    for (std::size_t k = 0; k < page.segs.size(); ++k) {
        const double len = length(page.segs[k].a, page.segs[k].b);
        if (dark_enough(page.segs[k].rgb) && len > 0 && std::isfinite(len)) strokes.push_back(k);
    }
    return strokes;
}

// Of the keys taken for lettering, those whose line work lies inside a wall's outline: between the
// two faces of a stroke pair, or inside an elongated filled shape, drawn by other paths. A hatch
// drawn stroke by stroke looks like a row of letters, but line work inside a wall is not lettering.
std::vector<std::uint32_t> inside_outlines(const VecPage& page, const std::vector<std::uint32_t>& glyph_keys,
                                           Search search, Work& work) {
    const double m = minimum_length(page);
    std::vector<Candidate> outlines, pieces;
    std::vector<Keys> drawn_by, piece_keys;
    // Pieces too short to be candidates hold their hatch as well.
    const Outlines found{outlines, &drawn_by, &pieces, &piece_keys};
    stroke_pairs(page, usable_strokes(page), m, search, work, found);
    filled_shapes(page, m, found);
    const std::size_t candidates = outlines.size();
    outlines.insert(outlines.end(), pieces.begin(), pieces.end());
    drawn_by.insert(drawn_by.end(), piece_keys.begin(), piece_keys.end());
    if (outlines.empty()) return {};
    // The faces lie on the band's edges: a hatch stroke ends on them. A candidate's band runs on
    // by its thickness beyond the faces' overlap, into the corner where two walls meet (mitred,
    // where neither face pairs).
    constexpr double kSlack = 0.5;
    std::vector<Box> boxes;
    for (const Candidate& c : outlines) boxes.push_back(candidate_box(c, c.feature.thickness * 1.5 + kSlack));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    auto inside = [&](Point p, std::uint32_t key) {
        for (std::uint32_t k : near.near(point_box(p))) {
            const Candidate& c = outlines[k];
            if (drawn_by[k][0] == key || drawn_by[k][1] == key) continue;
            const Axis ax(c);
            const double t = c.feature.thickness, s = ax.along(p), on = k < candidates ? t : 0;
            if (ax.l > 0 && std::abs(ax.across(p)) <= t * 0.5 + kSlack && s >= -on - kSlack && s <= ax.l + on + kSlack)
                return true;
        }
        return false;
    };
    // Keys with a point outside every outline are lettering still.
    std::vector<char> out(glyph_keys.size(), 0);
    auto at = [&](std::uint32_t key) -> char* {
        auto it = std::lower_bound(glyph_keys.begin(), glyph_keys.end(), key);
        return it != glyph_keys.end() && *it == key ? &out[static_cast<std::size_t>(it - glyph_keys.begin())] : nullptr;
    };
    for (const VecSeg& s : page.segs)
        if (char* o = at(s.path); o && !*o && !(inside(s.a, s.path) && inside(s.b, s.path))) *o = 1;
    for (const VecFill& f : page.fills)
        if (char* o = at(f.path);
            o && !*o && !std::all_of(f.pts.begin(), f.pts.end(), [&](Point p) { return inside(p, f.path); }))
            *o = 1;
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < glyph_keys.size(); ++i)
        if (!out[i]) kept.push_back(glyph_keys[i]);
    return kept;
}

VecPage strip_text_with(const VecPage& page, Search search, Work& work) {
    std::map<std::uint32_t, KeyBox> boxes;
    for (const VecSeg& s : page.segs) {
        boxes[s.path].add(s.a);
        boxes[s.path].add(s.b);
    }
    for (const VecFill& f : page.fills)
        for (const Point& p : f.pts) boxes[f.path].add(p);
    std::vector<std::uint32_t> keys;
    std::vector<KeyBox> sized;
    for (const auto& [key, b] : boxes)
        if (b.glyph_sized()) keys.push_back(key), sized.push_back(b);
    std::vector<Box> centres;
    for (const KeyBox& b : sized) centres.push_back(point_box({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}));
    NearSearch near(centres, search == Search::Plain, 8, work);
    std::vector<std::uint32_t> glyph_keys;
    VecPage out;
    for (std::size_t i = 0; i < sized.size() && !work.spent(); ++i) {
        // A neighbour is at most 2.5 times as high (its height differs by at most 0.6 of the
        // larger one) and at most 28 wide: its centre lies within these reaches.
        const KeyBox& r = sized[i];
        const double h = std::min(2.5 * r.h(), 28.0);
        const double across = 1.2 * h + r.w() / 2 + 14 + 1e-6, along = 0.5 * h + 1e-6;
        const Box q{centres[i].x0 - across, centres[i].y0 - along, centres[i].x1 + across, centres[i].y1 + along};
        int count = 0;
        for (std::uint32_t j : near.near(q))
            if (j != i && neighbours(sized[i], sized[j]) && ++count >= 2) break;
        if (count >= 2) glyph_keys.push_back(keys[i]);
    }
    if (!glyph_keys.empty()) {
        const std::vector<std::uint32_t> walled = inside_outlines(page, glyph_keys, search, work);
        std::vector<std::uint32_t> letters;
        std::set_difference(glyph_keys.begin(), glyph_keys.end(), walled.begin(), walled.end(), std::back_inserter(letters));
        glyph_keys = std::move(letters);
    }
    for (std::uint32_t key : glyph_keys) {
        const KeyBox& b = boxes.at(key);
        out.texts.push_back({b.x0, b.y0, b.x1, b.y1});
    }
    auto glyph = [&](std::uint32_t key) { return std::binary_search(glyph_keys.begin(), glyph_keys.end(), key); };
    for (const VecSeg& s : page.segs)
        if (!glyph(s.path)) out.segs.push_back(s);
    for (const VecFill& f : page.fills)
        if (!glyph(f.path)) out.fills.push_back(f);
    out.texts.insert(out.texts.begin(), page.texts.begin(), page.texts.end());
    out.scales = page.scales;
    out.width = page.width;
    out.height = page.height;
    return out;
}

// --- Stage B: stroke pairs ---

struct Line {
    std::size_t stroke = 0;
    double theta = 0;  // degrees
    double o = 0, t0 = 0, t1 = 0;
    double c = 1, s = 0;
    // Pieces of a broken face made one.
    bool joined = false;
};

Line line_of(const VecSeg& seg, std::size_t index) {
    Line l;
    l.stroke = index;
    l.theta = angle(seg.a, seg.b);
    l.c = std::cos(l.theta * kPi / 180), l.s = std::sin(l.theta * kPi / 180);
    l.o = seg.a.y * l.c - seg.a.x * l.s;
    const double ta = seg.a.x * l.c + seg.a.y * l.s, tb = seg.b.x * l.c + seg.b.y * l.s;
    l.t0 = std::min(ta, tb), l.t1 = std::max(ta, tb);
    return l;
}

// Whether a point lies inside a polygon by the even-odd rule. A polygon with a point that is not
// finite has no inside (nor has its box, which leaves such points out).
bool inside(Point p, const std::vector<Point>& poly) {
    if (!std::all_of(poly.begin(), poly.end(), [](Point q) { return std::isfinite(q.x) && std::isfinite(q.y); }))
        return false;
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The fills of a page darker than a luma bound (all that are not near-white by default) and the test
// whether a point lies in any of them.
class Fills {
public:
    Fills(const VecPage& page, Search search, Work& work, double below_luma = 256) : page_(page) {
        std::vector<Box> boxes;
        for (std::size_t i = 0; i < page.fills.size(); ++i) {
            const VecFill& f = page.fills[i];
            const double luma = 0.299 * f.rgb[0] + 0.587 * f.rgb[1] + 0.114 * f.rgb[2];
            if (f.pts.size() < 3 || !dark_enough(f.rgb) || luma >= below_luma) continue;
            KeyBox b;
            for (const Point& p : f.pts) b.add(p);
            kept_.push_back(i);
            boxes.push_back({b.x0, b.y0, b.x1, b.y1});
        }
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    }
    bool contains(Point p) {
        for (std::uint32_t k : near_->near(point_box(p)))
            if (inside(p, page_.fills[kept_[k]].pts)) return true;
        return false;
    }

private:
    const VecPage& page_;
    std::vector<std::size_t> kept_;
    std::optional<NearSearch> near_;
};

bool pair_refused(const VecSeg& si, const VecSeg& sj) {
    return std::abs(si.width - sj.width) > std::max(si.width, sj.width) * 0.5 + 0.05 || colour_distance(si.rgb, sj.rgb) > 60;
}

// Strokes drawn with the same pen: alike in width and colour.
bool same_pen(const VecSeg& a, const VecSeg& b) {
    return std::abs(a.width - b.width) <= 0.1 * std::max(a.width, b.width) + 0.01 && colour_distance(a.rgb, b.rgb) <= 60;
}

// The lines of the strokes, with the pieces of a wall's face that another wall's joining broke
// apart made one line again. Collinear pieces (the same direction within one degree and the same
// offset within 0.1, drawn with the same pen) are one face across a gap of at most 25 when a
// parallel line of that pen 1.4 to 25 away and at least `m` long, the wall's other face, runs on
// unbroken across the gap and 1.4 beyond it on both sides. Across an opening both faces break, so
// it stays open.
std::vector<Line> face_lines(const VecPage& page, const std::vector<std::size_t>& strokes, double m, Search search,
                             Work& work) {
    // Strokes shorter than the thinnest wall (the dots and ticks of symbols and lettering) are no
    // pieces of a face; they stay lines of their own.
    std::vector<Line> all, out;
    all.reserve(strokes.size());
    out.reserve(strokes.size());
    for (std::size_t k : strokes) {
        Line l = line_of(page.segs[k], k);
        (l.t1 - l.t0 >= 1.4 ? all : out).push_back(l);
    }
    auto degree = [](const Line& l) { return static_cast<int>(std::clamp(l.theta, 0.0, 179.999)); };
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int da = degree(all[a]), db = degree(all[b]);
        return da != db ? da < db : all[a].o < all[b].o;
    });
    // The lines long enough to pair, by their extent along and their offset, for finding the other
    // face.
    std::vector<std::size_t> long_lines;
    std::vector<Box> extents;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].t1 - all[i].t0 >= m) long_lines.push_back(i), extents.push_back({all[i].t0, all[i].o, all[i].t1, all[i].o});
    NearSearch faces(std::move(extents), search == Search::Plain, 16, work);
    auto other_face_across = [&](const Line& row, double g0, double g1) {
        // The other face runs across the middle of the gap.
        const double middle = (g0 + g1) / 2;
        for (std::uint32_t k : faces.near({middle, row.o - 25, middle, row.o + 25})) {
            const Line& x = all[long_lines[k]];
            if (x.t0 <= g0 - 1.4 && x.t1 >= g1 + 1.4 && x.o >= row.o - 25 && x.o <= row.o + 25 &&
                std::abs(x.o - row.o) >= 1.4 && folded(x.theta, row.theta) <= 1 &&
                same_pen(page.segs[x.stroke], page.segs[row.stroke]))
                return true;
        }
        return false;
    };
    std::vector<std::size_t> row;
    for (std::size_t r = 0; r < order.size() && !work.spent();) {
        // A row: lines of one degree whose offsets lie within 0.1 of its first, in order along it.
        row.clear();
        const Line& first = all[order[r]];
        std::size_t e = r;
        while (e < order.size() && degree(all[order[e]]) == degree(first) && all[order[e]].o - first.o <= 0.1 &&
               folded(all[order[e]].theta, first.theta) <= 1)
            row.push_back(order[e++]);
        r = std::max(e, r + 1);
        std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) { return all[a].t0 < all[b].t0; });
        for (std::size_t i = 0; i < row.size() && !work.spent();) {
            Line face = all[row[i]];
            std::size_t j = i + 1;
            for (; j < row.size() && !work.spent(); ++j) {
                const Line& q = all[row[j]];
                const double g0 = face.t1, g1 = q.t0;
                // Pieces that overlap are drawn twice, not broken.
                if (g1 - g0 < -1e-6 || g1 - g0 > 25 || !same_pen(page.segs[face.stroke], page.segs[q.stroke])) break;
                if (g1 - g0 > 1e-6 && !other_face_across(face, g0, g1)) break;
                face.t1 = std::max(face.t1, q.t1);
                face.joined = true;
            }
            out.push_back(face);
            i = j;
        }
    }
    return out;
}

void stroke_pairs(const VecPage& page, const std::vector<std::size_t>& strokes, double m, Search search, Work& work,
                  Outlines out) {
    std::vector<Line> lines = face_lines(page, strokes, m, search, work);
    // Lines at least `m` long pair into candidates; the shorter ones (as long as the thinnest wall
    // is thick, at least) only into pieces, once the candidates are paired.
    auto drawn = [&](const Line& l) { return l.joined ? l.t1 - l.t0 : length(page.segs[l.stroke].a, page.segs[l.stroke].b); };
    std::erase_if(lines, [&](const Line& l) { return drawn(l) < (out.pieces ? 1.4 : m); });
    // By offset, lines of equal offset in the order of their strokes.
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.o != b.o ? a.o < b.o : a.stroke < b.stroke; });
    std::vector<char> full(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) full[i] = drawn(lines[i]) >= m;
    bool pieces = false;
    // Partners lie beside a line, within 25 of its offset and overlapping it along: each runs across
    // a place along it or starts beyond that place. The lines by their extent along and by their
    // start, at their offset, each in the frame of its own direction (the frames of partners,
    // within one degree, differ little).
    std::vector<Box> extents, starts;
    for (const Line& l : lines) extents.push_back({l.t0, l.o, l.t1, l.o}), starts.push_back({l.t0, l.o, l.t0, l.o});
    NearSearch spanning(std::move(extents), search == Search::Plain, 16, work);
    NearSearch starting(std::move(starts), search == Search::Plain, 16, work);
    std::vector<char> free(lines.size(), 1);
    // The dark fills (luma below 110).
    std::optional<Fills> dark;
    if (!page.fills.empty()) dark.emplace(page, search, work, 110);
    // The partner of line i among the free lines after it: a face pairs with a line drawn with its
    // own pen before one drawn with another (the other face of its wall before the edge of the
    // furniture standing against it), and then with the nearest. Its distance and whether the pens
    // are the same.
    struct Partner {
        std::size_t line = 0;
        double w = 0;
        bool same = false;
        bool before(const Partner& o) const { return same != o.same ? same : w < o.w || (w == o.w && line < o.line); }
    };
    // (`before`: among the free lines before it instead, with the distance counted the other way.)
    // A pair holds no line between its two that runs along most of it (a line of furniture does
    // not pair across a wall with another one), unless neither of the two would pair with that line
    // for its pen (the edge of a fixture drawn much thinner, reaching into a wall).
    std::vector<std::pair<std::size_t, double>> around;
    auto partner_of = [&](std::size_t i, bool before = false) -> std::optional<Partner> {
        const Line& li = lines[i];
        const VecSeg& si = page.segs[li.stroke];
        // A partner lies at least 1.4 away; the lines nearer than that are only ever between.
        constexpr double kNearer = 1.25;
        // Gathers into `around` the lines beside this one (as partners or between) that reach along
        // past lo and start before hi: those nearer than kNearer, or the others.
        auto gather = [&](double lo, double hi, bool nearer) {
            const double o0 = nearer ? 0 : kNearer, o1 = nearer ? kNearer : 25;
            const Box band = before ? Box{lo, li.o - o1, lo, li.o - o0} : Box{lo, li.o + o0, lo, li.o + o1};
            auto take = [&](std::uint32_t j) {
                const Line& lj = lines[j];
                const double w = before ? li.o - lj.o : lj.o - li.o;
                if ((before ? j < i : j > i) && (nearer ? w < kNearer : w >= kNearer && w <= 25) &&
                    (pieces || full[j]) && std::min(li.t1, lj.t1) > std::max(li.t0, lj.t0) &&
                    folded(li.theta, lj.theta) <= 1)
                    around.emplace_back(j, w);
            };
            for (std::uint32_t j : spanning.near(band))
                if (!(lines[j].t0 > lo) && lines[j].t1 > lo && lines[j].t0 < hi) take(j);
            if (lo < hi)
                for (std::uint32_t j : starting.near({lo, band.y0, hi, band.y1}))
                    if (lines[j].t0 > lo && lines[j].t0 < hi) take(j);
        };
        // The best partner among those gathered that no line gathered bars.
        auto best_gathered = [&]() -> std::optional<Partner> {
            std::optional<Partner> best;
            work.used += around.size();
            for (const auto& near : around) {
                const std::size_t j = near.first;
                const double w = near.second;
                const Line& lj = lines[j];
                if (w < 1.4 || !free[j]) continue;
                const double t0 = std::max(li.t0, lj.t0), t1 = std::min(li.t1, lj.t1), ov = t1 - t0;
                const double shorter = std::min(li.t1 - li.t0, lj.t1 - lj.t0);
                // A piece is no candidate: shorter than four thicknesses or than the page's least
                // wall twice, or on a line shorter than that.
                const bool piece = ov < 2 * m || ov < 4 * w || !full[i] || !full[j];
                if (ov < 0.6 * shorter || ov < 1.4 || piece != pieces) continue;
                const VecSeg& sj = page.segs[lj.stroke];
                const Partner p{j, w, same_pen(si, sj)};
                if (best && !p.before(*best)) continue;
                work.used += around.size();
                if (std::any_of(around.begin(), around.end(), [&](const auto& k) {
                        const Line& lk = lines[k.first];
                        const VecSeg& sk = page.segs[lk.stroke];
                        return k.second >= 0.1 && k.second < w - 0.1 &&
                               std::min(t1, lk.t1) - std::max(t0, lk.t0) >= 0.5 * ov &&
                               (!pair_refused(sk, si) || !pair_refused(sk, sj));
                    }))
                    continue;
                best = p;
            }
            return best;
        };
        // A line nearer than any partner that would pair with this one bars every partner whose
        // overlap with this line lies within its own: so do the one covering its start farthest
        // along (to lo) and the one covering its end from farthest back (from hi). Only the
        // partners reaching past both need looking at; in a block of hatch the next lines cover
        // all of it.
        around.clear();
        gather(li.t0, li.t1, true);
        double lo = li.t0, hi = li.t1;
        work.used += around.size();
        for (const auto& [k, w] : around) {
            const Line& lk = lines[k];
            if (w < 0.1 || pair_refused(page.segs[lk.stroke], si)) continue;
            if (lk.t0 <= li.t0) lo = std::max(lo, lk.t1);
            if (lk.t1 >= li.t1) hi = std::min(hi, lk.t0);
        }
        if (lo >= li.t1 || hi <= li.t0) return std::nullopt;
        gather(lo, hi, false);
        std::optional<Partner> best = best_gathered();
        if (best && (lo > li.t0 || hi < li.t1)) {
            // A partner reaching past them may still be barred by a line not gathered.
            around.clear();
            gather(li.t0, li.t1, true);
            gather(li.t0, li.t1, false);
            best = best_gathered();
        }
        return best;
    };
    // The candidates first, then (when asked) the pieces among the lines left free.
    for (const bool pass : {false, true}) {
        if (pass && !out.pieces) break;
        pieces = pass;
        for (std::size_t i = 0; i < lines.size() && !work.spent(); ++i) {
            if (!free[i] || !(pieces || full[i])) continue;
            const Line& li = lines[i];
            const std::optional<Partner> partner = partner_of(i);
            if (!partner) continue;
            // A partner that would rather pair with another line, beyond it or between the two, is
            // left to that line.
            const Partner asked{i, partner->w, partner->same};
            bool left = false;
            for (const bool towards : {false, true}) {
                free[i] = 0;  // the line asking is no choice of the partner's
                const std::optional<Partner> other = partner_of(partner->line, towards);
                free[i] = 1;
                left = left || (other && other->before(asked) &&
                                !pair_refused(page.segs[lines[partner->line].stroke], page.segs[lines[other->line].stroke]));
            }
            if (left) continue;
            const std::size_t best = partner->line;
            const double best_w = partner->w;
            const Line& lj = lines[best];
            const VecSeg& si = page.segs[li.stroke];
            const VecSeg& sj = page.segs[lj.stroke];
            if (pair_refused(si, sj)) continue;
            const double oc = (li.o + lj.o) / 2;
            const double ta = std::max(li.t0, lj.t0), tb = std::min(li.t1, lj.t1);
            const double tc = (ta + tb) / 2;
            auto at = [&](double o, double t) { return Point{t * li.c - o * li.s, t * li.s + o * li.c}; };
            bool middle = false, outside_i = false, outside_j = false;
            if (dark) {
                middle = dark->contains(at(oc, tc));
                outside_i = dark->contains(at(li.o - 1.5, tc));
                outside_j = dark->contains(at(lj.o + 1.5, tc));
                if (!middle && (outside_i || outside_j)) continue;
            }
            free[i] = free[best] = 0;
            Candidate c;
            c.feature.line_width = (si.width + sj.width) / 2;
            c.feature.thickness = best_w;
            c.feature.rgb = si.rgb;
            c.feature.source = 1;
            c.feature.solid = middle && !(outside_i && outside_j);
            c.a = at(oc, ta);
            c.b = at(oc, tb);
            c.material = Material::Brick;
            out.add(std::move(c), {si.path, sj.path}, pieces);
        }
    }
}

// --- Stage C: filled shapes ---

// The direction (radians) of a filled shape's axis: that of its sides, weighted by their length,
// about the whole degree that holds the most side length. A short mitred piece's corner points
// lean its spread aside; its faces do not.
double fill_axis(const std::vector<Point>& pts) {
    std::array<double, 180> drawn{}, cx{}, cy{};
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point a = pts[i], b = pts[(i + 1) % pts.size()];
        const double len = length(a, b);
        if (!(len > 0) || !std::isfinite(len)) continue;
        const double d = angle(a, b);
        const auto bin = static_cast<std::size_t>(std::clamp(d, 0.0, 179.999));
        drawn[bin] += len;
        cx[bin] += len * std::cos(d * kPi / 90), cy[bin] += len * std::sin(d * kPi / 90);
    }
    std::size_t best = 0;
    double most = -1;
    for (std::size_t b = 0; b < 180; ++b) {
        const double near = drawn[(b + 179) % 180] + drawn[b] + drawn[(b + 1) % 180];
        if (near > most) best = b, most = near;
    }
    double x = 0, y = 0;
    for (const std::size_t b : {(best + 179) % 180, best, (best + 1) % 180}) x += cx[b], y += cy[b];
    return std::atan2(y, x) / 2;
}

void filled_shapes(const VecPage& page, double m, Outlines out) {
    for (const VecFill& f : page.fills) {
        if (!dark_enough(f.rgb) || f.pts.size() < 3) continue;
        Point c{0, 0};
        for (const Point& p : f.pts) c = c + p;
        c = c * (1.0 / static_cast<double>(f.pts.size()));
        const double phi = fill_axis(f.pts);
        const double cp = std::cos(phi), sp = std::sin(phi);
        double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
        for (const Point& p : f.pts) {
            const Point d = p - c;
            const double u = d.x * cp + d.y * sp, v = -d.x * sp + d.y * cp;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        const double t = v1 - v0;
        // A shape shorter than four thicknesses or than the page's least wall is a piece.
        if (!(t >= 1.4) || t > 25 || (4 * t > u1 - u0 && !out.pieces)) continue;
        const double vc = (v0 + v1) / 2;
        auto at = [&](double u) { return Point{c.x + u * cp - vc * sp, c.y + u * sp + vc * cp}; };
        Candidate cand;
        cand.a = at(u0);
        cand.b = at(u1);
        const bool piece = 4 * t > u1 - u0 || candidate_length(cand) < m;
        if (piece && !out.pieces) continue;
        cand.feature.thickness = t;
        cand.feature.rgb = f.rgb;
        cand.feature.source = 2;
        cand.feature.solid = true;
        cand.material = Material::Concrete;
        out.add(std::move(cand), {f.path, f.path}, piece);
    }
}

// --- Stage E: hatch and type ---

// The strokes of a page by midpoint, the fills by centroid, for the hatch and fill look-ups.
struct PageIndex {
    PageIndex(const VecPage& page, Search search, Work& work) {
        std::vector<Box> mids, centroids;
        for (const VecSeg& s : page.segs) mids.push_back(point_box(mid(s.a, s.b)));
        for (const VecFill& f : page.fills) {
            Point c{0, 0};
            for (const Point& p : f.pts) c = c + p;
            if (!f.pts.empty()) c = c * (1.0 / static_cast<double>(f.pts.size()));
            centroid.push_back(c);
            centroids.push_back(point_box(c));
        }
        strokes.emplace(std::move(mids), search == Search::Plain, 8, work);
        fills.emplace(std::move(centroids), search == Search::Plain, 16, work);
    }
    std::optional<NearSearch> strokes, fills;
    std::vector<Point> centroid;
};

Hatch hatch_code(const std::array<int, 4>& buckets, int n, double direction) {
    auto share = [&](int k) { return static_cast<double>(buckets[static_cast<std::size_t>(k)]) / n; };
    const double s0 = share(0), s45 = share(1), s90 = share(2), s135 = share(3);
    if (s135 > 0.3 && s45 > 0.3) return Hatch::Cross;
    if (s0 > 0.3 && s90 > 0.3) return Hatch::Grid;
    if (s135 > 0.6) return Hatch::DiagonalRight;
    if (s45 > 0.6) return Hatch::DiagonalLeft;
    if (s90 > 0.6 || s0 > 0.6) {
        const double dominant = s0 > 0.6 ? 0 : 90;
        return folded(direction, dominant) < 30 ? Hatch::Horizontal : Hatch::Vertical;
    }
    return Hatch::None;
}

// (A wall is never given the type of a door or window.)
void classify(std::vector<Candidate>& list, const VecPage& page, PageIndex& index,
              std::vector<WallType> types, Work& work) {
    std::erase_if(types, [](const WallType& w) { return w.opening != razad_shared::walltype::Opening::Wall; });
    for (Candidate& c : list) {
        if (work.spent()) return;
        if (c.feature.source == 3) continue;
        const double t = c.feature.thickness;
        std::array<int, 4> buckets{};
        int n = 0;
        // The first hatch stroke and the first fill at the centre, in page order.
        std::optional<std::uint32_t> first_hatch, first_fill;
        const double direction = angle(c.a, c.b);
        if (!(c.a == c.b)) {
            for (std::uint32_t k : index.strokes->near(candidate_box(c, t * 0.5))) {
                const VecSeg& s = page.segs[k];
                const double len = length(s.a, s.b);
                if (!(len > 0) || len > 3 * std::max(t, 1.0)) continue;
                if (!on_segment(mid(s.a, s.b), c.a, c.b, t * 0.5 - 0.2)) continue;
                const double d = angle(s.a, s.b);
                constexpr double refs[] = {0, 45, 90, 135, 180};
                for (std::size_t r = 0; r < std::size(refs); ++r) {
                    if (folded(d, refs[r]) > 12) continue;
                    ++buckets[r % 4];
                    ++n;
                    if (!first_hatch || k < *first_hatch) first_hatch = k;
                    break;
                }
            }
            for (std::uint32_t k : index.fills->near(candidate_box(c, t * 0.5 + 0.5))) {
                const VecFill& f = page.fills[k];
                if (!dark_enough(f.rgb) || f.pts.empty() || (first_fill && k > *first_fill)) continue;
                if (on_segment(index.centroid[k], c.a, c.b, t * 0.5 + 0.5)) first_fill = k;
            }
        }
        const std::optional<Rgb> fill_colour = first_fill ? std::optional(page.fills[*first_fill].rgb) : std::nullopt;
        Hatch code = Hatch::None;
        if (n >= 3) {
            code = hatch_code(buckets, n, direction);
        } else if (c.feature.source == 2 || fill_colour) {
            const Rgb rgb = fill_colour.value_or(c.feature.rgb);
            if (rgb[0] < 60 && rgb[1] < 60 && rgb[2] < 60) code = Hatch::Solid;
        }
        const std::optional<Rgb> colour = first_hatch ? std::optional(page.segs[*first_hatch].rgb) : fill_colour;
        const WallType* type = nullptr;
        if (colour && *std::max_element(colour->begin(), colour->end()) -
                              *std::min_element(colour->begin(), colour->end()) >= 41) {
            double best = 110;
            for (const WallType& w : types) {
                if (code != Hatch::None && w.hatch != code) continue;
                const double d = colour_distance(*colour, w.color);
                if (d < best) best = d, type = &w;
            }
        }
        if (!type && code != Hatch::None && code != Hatch::Solid)
            for (const WallType& w : types)
                if (w.hatch == code) {
                    type = &w;
                    break;
                }
        if (type) {
            c.wall_type = type->id;
            c.material = type->base;
        }
        c.feature.hatch = code;
    }
}

// --- Stages F to H ---

// Whether a point lies in a text box enlarged by 1.
bool point_in_text(NearSearch& near, const Texts& texts, Point p) {
    for (std::uint32_t i : near.near(point_box(p))) {
        const auto& t = texts[i];
        if (p.x >= t[0] - 1 && p.x <= t[2] + 1 && p.y >= t[1] - 1 && p.y <= t[3] + 1) return true;
    }
    return false;
}

bool in_text_with(NearSearch& near, const Texts& texts, const Candidate& c) {
    if (texts.empty()) return false;
    int in = 0;
    for (int k = 0; k <= 10; ++k) in += point_in_text(near, texts, c.a + (c.b - c.a) * (k / 10.0));
    return in > 5;
}

// Stage F: whether a candidate lies in text. Line work made of lettering lies wholly inside the
// text, so a candidate in text that runs out of it at both ends is none: a wall that a room's name,
// wider than the room, straddles.
bool lies_in_text(NearSearch& near, const Texts& texts, const Candidate& c) {
    return in_text_with(near, texts, c) && (point_in_text(near, texts, c.a) || point_in_text(near, texts, c.b));
}

NearSearch text_search(const Texts& texts, Search search, Work& work) {
    std::vector<Box> boxes;
    for (const auto& t : texts) boxes.push_back(Box{t[0], t[1], t[2], t[3]}.grown(1));
    return NearSearch(std::move(boxes), search == Search::Plain, 16, work);
}

// Whether two candidates have nearly the same ends: the distances of their ends, taken in one order
// or the other, sum to less than `reach`.
bool twins(const Candidate& c, const Candidate& k, double reach) {
    auto near = [&](Point p, Point q, Point r, Point s) {
        const double d = length(p, q);
        return d < reach && d + length(r, s) < reach;
    };
    return near(c.a, k.a, c.b, k.b) || near(c.a, k.b, c.b, k.a);
}

// (The first `kept_first` items of the list, a list without duplicates, are kept unseen. Once the
// work is spent, the items not yet seen are kept, as in `drop_inside`: the steps after it get the
// whole list.)
std::vector<Candidate> dedup_with(const std::vector<Candidate>& list, Search search, Work& work,
                                  std::size_t kept_first = 0) {
    // Ends of the candidates; a duplicate has an end within its reach of one end of a kept one.
    std::vector<Box> ends;
    for (const Candidate& c : list) {
        ends.push_back(point_box(c.a));
        ends.push_back(point_box(c.b));
    }
    NearSearch near(std::move(ends), search == Search::Plain, 8, work);
    std::vector<char> kept(list.size(), 0);
    auto twin = [&](std::size_t i) {
        const Candidate& c = list[i];
        const double reach = 2 * std::max(c.feature.thickness, 2.0);
        for (std::uint32_t e : near.near(point_box(c.a).grown(reach)))
            if (const std::size_t k = e / 2; k < i && kept[k] && twins(c, list[k], reach)) return true;
        return false;
    };
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i >= kept_first && !work.spent() && twin(i)) continue;
        kept[i] = 1;
        out.push_back(list[i]);
    }
    return out;
}

// A filled shape drawn between two lines is one wall drawn once: a stroke pair whose centre line
// lies wholly along a filled shape, at most half as thick again as the fill (its outline, mitred
// ends and all, or the sides of what stands against its faces), is dropped first, whichever is
// thicker. (The first `kept_first` items of the list are never dropped; once the work is spent,
// nothing more is.)
void drop_inside(std::vector<Candidate>& list, Search search, Work& work, std::size_t kept_first = 0) {
    std::vector<std::size_t> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return list[a].feature.thickness > list[b].feature.thickness;
    });
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, 0));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<char> kept(list.size(), 1);
    // Drops the candidates j that `may` be inside i, parallel to it, with more than `least` of 9
    // points along them in its band.
    auto drop_in = [&](std::size_t i, int least, auto&& may) {
        const Candidate& ci = list[i];
        const double reach = ci.feature.thickness * 0.5 + 0.5, di = angle(ci.a, ci.b);
        for (std::uint32_t j : near.near(candidate_box(ci, reach))) {
            const Candidate& cj = list[j];
            if (j == i || !kept[j] || j < kept_first || !may(cj.feature) || folded(di, angle(cj.a, cj.b)) > 3) continue;
            int on = 0;
            for (int k = 0; k <= 8; ++k)
                if (on_segment(cj.a + (cj.b - cj.a) * (k / 8.0), ci.a, ci.b, reach)) ++on;
            if (on > least) kept[j] = 0;
        }
    };
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i)
        if (const Candidate& ci = list[i]; ci.feature.source == 2 && !(ci.a == ci.b))
            drop_in(i, 8, [&](const Feature& f) { return f.source == 1 && f.thickness <= 1.5 * ci.feature.thickness; });
    for (std::size_t r = 0; r < order.size() && !work.spent(); ++r) {
        const std::size_t i = order[r];
        const Candidate& ci = list[i];
        if (!kept[i] || ci.a == ci.b) continue;
        drop_in(i, 4, [&](const Feature& f) { return f.thickness < ci.feature.thickness; });
    }
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (kept[i]) out.push_back(std::move(list[i]));
    list = std::move(out);
}

// Whether two candidates are one box read both ways, each as long as the other is thick: a box's
// caps pair across its faces.
bool turned(const Candidate& x, const Candidate& y) {
    const double slack = 0.1 * std::max(x.feature.thickness, y.feature.thickness) + 0.5;
    return std::abs(candidate_length(x) - y.feature.thickness) <= slack &&
           std::abs(candidate_length(y) - x.feature.thickness) <= slack;
}

// The pieces too short to be candidates that stages E to H leave, with their hatch and type: not in
// text; none across the band of a thicker candidate or piece (as the pairs of a hatch's strokes
// lie) other than its own caps' pair; taken in the order of the stages, the most elongated first
// (a box's faces before its caps), no copy of a candidate (other than a thin stroke: a piece's own
// face is one) or of a piece taken before, and not inside a thicker candidate or piece.
std::vector<Candidate> pieces_with(std::vector<Candidate> pieces, std::vector<Candidate> list, const VecPage& p,
                                   PageIndex& index, Search search, Work& work) {
    std::erase_if(list, [](const Candidate& c) { return c.feature.source == 3; });
    classify(pieces, p, index, razad_shared::walltype::builtin_wall_types(), work);
    NearSearch texts = text_search(p.texts, search, work);
    std::erase_if(pieces, [&](const Candidate& c) { return lies_in_text(texts, p.texts, c); });
    std::stable_sort(pieces.begin(), pieces.end(), [](const Candidate& a, const Candidate& b) {
        if (a.feature.source != b.feature.source) return a.feature.source < b.feature.source;
        return candidate_length(a) - a.feature.thickness > candidate_length(b) - b.feature.thickness;
    });
    std::vector<Candidate> all = std::move(list);
    const std::size_t candidates = all.size();
    all.insert(all.end(), pieces.begin(), pieces.end());
    std::vector<Box> boxes;
    for (const Candidate& c : all) boxes.push_back(candidate_box(c, c.feature.thickness * 0.5));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<char> taken(all.size(), 1);
    for (std::size_t i = candidates; i < all.size() && !work.spent(); ++i) {
        const Point m = mid(all[i].a, all[i].b);
        for (std::uint32_t k : near.near(point_box(m)))
            if (all[k].feature.thickness > all[i].feature.thickness && !turned(all[i], all[k]) &&
                on_segment(m, all[k].a, all[k].b, all[k].feature.thickness * 0.5 - 0.2)) {
                taken[i] = 0;
                break;
            }
    }
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (taken[i]) kept.push_back(std::move(all[i]));
    // The candidates stay at the front, whatever the work: the pieces follow them.
    kept = dedup_with(kept, search, work, candidates);
    drop_inside(kept, search, work, candidates);
    return {kept.begin() + static_cast<std::ptrdiff_t>(candidates), kept.end()};
}

// The candidates of a page and, when asked, the pieces too short to be candidates.
std::vector<Candidate> candidates_with(const VecPage& page, Search search, Work& work,
                                       std::vector<Candidate>* short_pieces = nullptr) {
    const VecPage p = strip_text_with(page, search, work);
    const double m = minimum_length(p);
    const std::vector<std::size_t> strokes = usable_strokes(p);
    std::vector<Candidate> list;
    // A: thick strokes.
    for (std::size_t k : strokes) {
        const VecSeg& s = p.segs[k];
        const double len = length(s.a, s.b);
        if (s.width < 1.4 || len < m || len < 4 * s.width) continue;
        Candidate c;
        c.feature.line_width = c.feature.thickness = s.width;
        c.feature.rgb = s.rgb;
        c.feature.source = 0;
        c.feature.solid = true;
        c.a = s.a, c.b = s.b;
        c.material = Material::Concrete;
        list.push_back(std::move(c));
    }
    std::vector<Candidate> pieces;
    const Outlines outlines{list, nullptr, short_pieces ? &pieces : nullptr};
    stroke_pairs(p, strokes, m, search, work, outlines);  // B
    filled_shapes(p, m, outlines);                        // C
    // D: thin strokes that run along none of the candidates so far.
    {
        std::vector<Box> boxes;
        for (const Candidate& c : list) boxes.push_back(candidate_box(c, c.feature.thickness * 0.5 + 1));
        NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
        for (std::size_t k : strokes) {
            if (work.spent()) break;
            const VecSeg& s = p.segs[k];
            if (s.width >= 1.4 || length(s.a, s.b) < m) continue;
            const double d = angle(s.a, s.b);
            const Point mp = mid(s.a, s.b);
            bool covered = false;
            for (std::uint32_t i : near.near(point_box(mp))) {
                const Candidate& c = list[i];
                if (folded(d, angle(c.a, c.b)) <= 3 && on_segment(mp, c.a, c.b, c.feature.thickness * 0.5 + 1)) {
                    covered = true;
                    break;
                }
            }
            if (covered) continue;
            Candidate c;
            c.feature.line_width = s.width;
            c.feature.thickness = std::max(s.width, 0.1);
            c.feature.rgb = s.rgb;
            c.feature.source = 3;
            c.feature.solid = false;
            c.a = s.a, c.b = s.b;
            c.material = Material::Glass;
            list.push_back(std::move(c));
        }
    }
    // E: hatch and type, with the built-in types only.
    PageIndex index(p, search, work);
    classify(list, p, index, razad_shared::walltype::builtin_wall_types(), work);
    // F: not in text.
    {
        NearSearch near = text_search(p.texts, search, work);
        std::erase_if(list, [&](const Candidate& c) { return lies_in_text(near, p.texts, c); });
    }
    list = dedup_with(list, search, work);  // G
    drop_inside(list, search, work);        // H
    if (short_pieces) *short_pieces = pieces_with(std::move(pieces), list, p, index, search, work);
    return list;
}

// --- Recognition ---

double median_width(const VecPage& page) {
    std::vector<double> widths;
    for (const VecSeg& s : page.segs)
        if (s.width > 0) widths.push_back(s.width);
    if (widths.empty()) return 0.5;
    const std::size_t n = widths.size() / 2;
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(n), widths.end());
    return widths[n];
}

// The walls of a list that an end of wall `i` touches: the end lies within the reach plus the other
// wall's thickness of its centre line.
class Touching {
public:
    Touching(const std::vector<Candidate>& list, double reach, Search search, Work& work) : list_(list), reach_(reach) {
        std::vector<Box> boxes;
        for (const Candidate& c : list) boxes.push_back(candidate_box(c, reach + c.feature.thickness));
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    }
    template <class Visit>
    bool each(std::size_t i, Point end, Visit&& visit) {
        for (std::uint32_t k : near_->near(point_box(end))) {
            if (k == i) continue;
            const Candidate& o = list_[k];
            if (segment_distance(end, o.a, o.b) <= reach_ + o.feature.thickness && visit(k)) return true;
        }
        return false;
    }
    bool any(std::size_t i, Point end) {
        return each(i, end, [](std::uint32_t) { return true; });
    }

private:
    const std::vector<Candidate>& list_;
    double reach_;
    std::optional<NearSearch> near_;
};

std::vector<Candidate> drop_loose_with(const std::vector<Candidate>& list, const VecPage& page, Search search,
                                       Work& work) {
    const double d = diagonal(page);
    Touching touching(list, 0.004 * d, search, work);
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i) {
        const Candidate& c = list[i];
        bool keep = candidate_length(c) >= 0.04 * d;
        if (!keep) {
            const double dir = angle(c.a, c.b);
            keep = (folded(dir, 0) <= 10 || folded(dir, 90) <= 10) && (touching.any(i, c.a) || touching.any(i, c.b));
        }
        if (keep) out.push_back(c);
    }
    return out;
}

// The strokes of the page (not stripped of lettering) that are not near-white and have a length.
std::vector<std::size_t> drawn_strokes(const VecPage& page) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < page.segs.size(); ++k)
        if (dark_enough(page.segs[k].rgb) && length(page.segs[k].a, page.segs[k].b) > 0) out.push_back(k);
    return out;
}

// The widest gap an opening leaves between two walls: 5 % of the page diagonal, and at least 2.5 m
// in reality when the page gives its drawing scale (a door or window drawn at 1:50 on a small
// sheet is wider than that share of it).
double widest_opening(const VecPage& page) {
    const double share = std::max(diagonal(page), 1.0) * 0.05;
    const std::optional<ScaleSuggestion> scale = scale_suggestion(page);
    return scale ? std::max(share, 2.5 / (scale->n * 0.0254 / 72)) : share;
}

// An opening along a wall's line: where the next wall begins ahead of the wall's end (or where the
// previous one ends behind its start) and which wall that is.
struct Opening {
    double at = 0;
    std::uint32_t by = 0;
};
struct Openings {
    std::optional<Opening> front, back;
};

// The openings of the walls of a list: at each end the nearest wall at least 1.5 thicknesses and at
// most the widest opening away along the wall's line, a collinear piece of the same thickness and
// kind (of any kind when `same_kind` is off) or a crossing wall. Walls drawn solid are of one kind,
// whether found by their fill or by their outline: a wall's fill and its own outline are one
// candidate, and which one stands for a piece depends on how the piece's path was drawn.
class Openers {
public:
    Openers(const std::vector<Candidate>& list, const VecPage& page, Search search, Work& work, bool same_kind = true)
        : list_(list), g_(widest_opening(page)), same_kind_(same_kind) {
        std::vector<Box> boxes;
        for (const Candidate& c : list) {
            boxes.push_back(candidate_box(c, 0));
            if (std::isfinite(c.feature.thickness)) half_max_ = std::max(half_max_, c.feature.thickness / 2);
        }
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    }
    Openings of(std::size_t wi) {
        const Candidate& w = list_[wi];
        const Axis ax(w);
        const double l = ax.l, tw = w.feature.thickness, t = std::max(tw, 0.5), dir = angle(w.a, w.b);
        Openings o;
        // The walls in line at least as thick as this one: where one runs along most of a gap,
        // there is none (the lines of a window on a wall's faces pair as a thinner wall would).
        std::vector<std::array<double, 2>> filled;
        auto look = [&](const Box& q) {
            for (std::uint32_t k : near_->near(q)) {
                if (k == wi) continue;
                const Candidate& c = list_[k];
                const double dd = folded(dir, angle(c.a, c.b));
                const double np = ax.across(c.a), nq = ax.across(c.b);
                const double sp = ax.along(c.a), sq = ax.along(c.b);
                double f, b;
                const bool collinear = dd <= 2;
                if (collinear && c.feature.thickness >= tw - 0.3 * t - 0.3 &&
                    std::max(std::abs(np), std::abs(nq)) <= std::max(tw, 1.5))
                    filled.push_back({std::min(sp, sq), std::max(sp, sq)});
                if (collinear) {
                    const bool same_kind = c.feature.source == w.feature.source || (c.feature.solid && w.feature.solid);
                    if ((same_kind_ && !same_kind) || std::abs(c.feature.thickness - tw) > 0.3 * t + 0.3 ||
                        std::max(std::abs(np), std::abs(nq)) > std::max(tw, 1.5))
                        continue;
                    f = std::min(sp, sq), b = std::max(sp, sq);
                } else if (dd >= 60) {
                    if (c.feature.source == 3 || np * nq > 0 || !(std::abs(np - nq) >= 1e-9)) continue;
                    const double cross = sp + np * (sq - sp) / (np - nq);
                    const double h = c.feature.thickness / 2;
                    f = cross - h, b = cross + h;
                } else {
                    continue;
                }
                if (1.5 * t <= f - l && f - l <= g_ && (!o.front || f < o.front->at)) o.front = Opening{f, k};
                if (1.5 * t <= -b && -b <= g_ && (!o.back || b > o.back->at)) o.back = Opening{b, k};
            }
        };
        if (!(l > 0)) return o;
        const double side = std::max(tw, 1.5) + 1;
        look(ax.region(l, l + g_ + half_max_ + 1, side));
        look(ax.region(-g_ - half_max_ - 1, 0, side));
        auto walled = [&](double g0, double g1) {
            return std::any_of(filled.begin(), filled.end(), [&](const auto& f) {
                return std::min(f[1], g1) - std::max(f[0], g0) >= 0.5 * (g1 - g0);
            });
        };
        if (o.front && walled(l, o.front->at)) o.front.reset();
        if (o.back && walled(o.back->at, 0)) o.back.reset();
        return o;
    }
    const Candidate& wall(std::size_t i) const { return list_[i]; }
    // Whether a stroke lies inside one of the walls, as its hatch does.
    bool within_a_wall(const VecSeg& s) {
        const Point m = mid(s.a, s.b);
        for (std::uint32_t k : near_->near(point_box(m).grown(half_max_)))
            if (on_segment(m, list_[k].a, list_[k].b, list_[k].feature.thickness * 0.5 - 0.2)) return true;
        return false;
    }
    // Whether a stroke runs along one of the walls, as one of its faces does.
    // (`beside`: only along a wall whose centre line lies off the band of the list's wall `beside`,
    // running beside it rather than in its line.)
    bool along_a_wall(const VecSeg& s, std::optional<std::size_t> beside = std::nullopt) {
        const Point m = mid(s.a, s.b);
        const double d = angle(s.a, s.b);
        for (std::uint32_t k : near_->near(point_box(m).grown(half_max_ + 1))) {
            const Candidate& c = list_[k];
            if (folded(d, angle(c.a, c.b)) > 3 || !on_segment(m, c.a, c.b, c.feature.thickness * 0.5 + 1)) continue;
            if (!beside) return true;
            const Axis ax(list_[*beside]);
            if (std::abs(ax.across(mid(c.a, c.b))) > list_[*beside].feature.thickness / 2) return true;
        }
        return false;
    }

private:
    const std::vector<Candidate>& list_;
    double g_;
    bool same_kind_;
    double half_max_ = 0;
    std::optional<NearSearch> near_;
};

// --- What the sheet adds around the plan ---

// Groups of joined items.
class Groups {
public:
    explicit Groups(std::size_t n) : up_(n) { std::iota(up_.begin(), up_.end(), std::size_t{0}); }
    std::size_t root(std::size_t i) {
        while (up_[i] != i) i = up_[i] = up_[up_[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) { up_[root(a)] = root(b); }

private:
    std::vector<std::size_t> up_;
};

// Strokes of a page, and whether a face of a stroke pair (or each of its faces) lies on one of them.
class FaceLines {
public:
    FaceLines(const VecPage& page, std::vector<std::size_t> strokes, Search search, Work& work)
        : page_(page), strokes_(std::move(strokes)) {
        std::vector<Box> boxes;
        for (std::size_t k : strokes_) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    }
    // (`faces`: of how many of its faces, one or both.)
    bool holds_face_of(const Candidate& c, int faces = 1) {
        const Axis ax(c);
        if (c.feature.source != 1 || !(ax.l > 0)) return false;
        auto on = [&](Point face) {
            for (std::uint32_t k : near_->near(point_box(face).grown(kOn))) {
                const VecSeg& s = page_.segs[strokes_[k]];
                if (folded(angle(s.a, s.b), angle(c.a, c.b)) <= 2 && segment_distance(face, s.a, s.b) <= kOn) return true;
            }
            return false;
        };
        int held = 0;
        for (const double side : {-0.5, 0.5})
            if (on(ax.at(ax.l / 2, side * c.feature.thickness)) && ++held >= faces) return true;
        return false;
    }
    // How near a face, a mark or a stop lies to its line.
    static constexpr double kOn = 0.5;

private:
    const VecPage& page_;
    std::vector<std::size_t> strokes_;
    std::optional<NearSearch> near_;
};

// The dimension line work of a page: the dimension lines, which carry a mark at two stops or more
// (a tick crossing them aslant, or a dot or arrowhead on them) and end there, and with them the
// extension lines, which run across a dimension line through one of its stops. The tiers of a
// chain and the extension lines of neighbouring stops pair as the faces of a wall do.
std::vector<std::size_t> dimension_lines(const VecPage& page, Search search, Work& work) {
    // The longest tick (about 4 mm) and the widest dot or arrowhead.
    constexpr double kMark = 12, kDot = 4, kOn = FaceLines::kOn;
    const std::vector<std::size_t> strokes = drawn_strokes(page);
    // The marks: ticks by their middle, dots and arrowheads by their centre.
    std::vector<Box> marks;
    std::vector<std::size_t> ticks;
    for (std::size_t k : strokes)
        if (const double len = length(page.segs[k].a, page.segs[k].b); len <= kMark && len >= 2 * kOn) {
            ticks.push_back(k);
            marks.push_back(point_box(mid(page.segs[k].a, page.segs[k].b)));
        }
    std::vector<Point> dots;
    for (const VecFill& f : page.fills) {
        if (!dark_enough(f.rgb) || f.pts.empty()) continue;
        KeyBox b;
        for (const Point& p : f.pts) b.add(p);
        if (!(std::max(b.w(), b.h()) <= kDot)) continue;
        dots.push_back({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2});
        marks.push_back(point_box(dots.back()));
    }
    NearSearch near_marks(std::move(marks), search == Search::Plain, 8, work);
    std::vector<Box> boxes;
    for (std::size_t k : strokes) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
    NearSearch near_strokes(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<std::size_t> chain;
    std::vector<double> stops;
    for (std::size_t k : strokes) {
        if (work.spent()) break;
        const VecSeg& l = page.segs[k];
        const double len = length(l.a, l.b);
        if (!(len > kMark)) continue;
        const double dir = angle(l.a, l.b);
        const Point u = (l.b - l.a) * (1 / len);
        auto across = [&](Point p) { return u.x * (p.y - l.a.y) - u.y * (p.x - l.a.x); };
        stops.clear();
        for (std::uint32_t m : near_marks.near(box_of(l.a, l.b).grown(kOn))) {
            Point at;
            if (m < ticks.size()) {
                // A tick crosses the line aslant, about its middle.
                const VecSeg& t = page.segs[ticks[m]];
                const double na = across(t.a), nb = across(t.b);
                if (na * nb >= 0 || std::min(std::abs(na), std::abs(nb)) < kOn) continue;
                if (const double d = folded(angle(t.a, t.b), dir); d < 30 || d > 60) continue;
                at = mid(t.a, t.b);
            } else {
                at = dots[m - ticks.size()];
            }
            if (on_segment(at, l.a, l.b, kOn)) stops.push_back(dot(at - l.a, u));
        }
        std::sort(stops.begin(), stops.end());
        stops.erase(std::unique(stops.begin(), stops.end(), [](double a, double b) { return b - a <= 1; }), stops.end());
        // A dimension line ends a little beyond its first and last stop; a line running on beyond
        // them (an axis through the stops of the chains on both sides of a building) is none.
        if (stops.size() < 2 || stops.front() > kMark || stops.back() < len - kMark) continue;
        chain.push_back(k);
        for (const double s : stops) {
            const Point p = l.a + u * s;
            for (std::uint32_t e : near_strokes.near(point_box(p).grown(kOn))) {
                const VecSeg& x = page.segs[strokes[e]];
                // An extension line ends a little beyond the dimension line; a line running on
                // through the stop (an axis) is none.
                if (length(x.a, x.b) > kMark && folded(angle(x.a, x.b), dir) >= 75 && segment_distance(p, x.a, x.b) <= kOn &&
                    std::min(length(p, x.a), length(p, x.b)) <= kMark)
                    chain.push_back(strokes[e]);
            }
        }
    }
    std::sort(chain.begin(), chain.end());
    chain.erase(std::unique(chain.begin(), chain.end()), chain.end());
    return chain;
}

// The lines along the page, straight along it and at least 80 % of its width (or height) long,
// and of them those along the sheet's edges, as of its frame: with nothing drawn between them and
// the page's edge but other such lines of their direction and marks shorter than the least wall.
struct SheetLines {
    std::vector<std::size_t> along, edge;
};
SheetLines sheet_lines(const VecPage& page) {
    const std::vector<std::size_t> strokes = drawn_strokes(page);
    const double m = minimum_length(page);
    auto along_x = [&](const VecSeg& s) { return folded(angle(s.a, s.b), 0) <= 1; };
    SheetLines out;
    for (std::size_t k : strokes) {
        const VecSeg& s = page.segs[k];
        const double len = length(s.a, s.b);
        if ((along_x(s) && len >= 0.8 * page.width) || (folded(angle(s.a, s.b), 90) <= 1 && len >= 0.8 * page.height))
            out.along.push_back(k);
    }
    // How far the other line work reaches across the lines of each direction: in y across those
    // along x (0), in x across those along y (1). Nothing lies beyond a line at which it ends.
    std::array<double, 2> low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    for (std::size_t k : strokes) {
        const VecSeg& s = page.segs[k];
        if (length(s.a, s.b) < m) continue;
        const bool along = std::binary_search(out.along.begin(), out.along.end(), k);
        for (const int across_x : {0, 1}) {
            if (along && along_x(s) == (across_x == 0)) continue;
            for (const Point p : {s.a, s.b}) {
                const double v = across_x ? p.x : p.y;
                if (v < low[across_x]) low[across_x] = v;
                if (v > high[across_x]) high[across_x] = v;
            }
        }
    }
    for (std::size_t k : out.along) {
        const VecSeg& l = page.segs[k];
        const int across_x = along_x(l) ? 0 : 1;
        // Beyond the line: towards the nearer page edge.
        const double at = across_x ? (l.a.x + l.b.x) / 2 : (l.a.y + l.b.y) / 2;
        const bool clear = at < (across_x ? page.width : page.height) / 2 ? low[across_x] >= at - FaceLines::kOn
                                                                          : high[across_x] <= at + FaceLines::kOn;
        if (clear) out.edge.push_back(k);
    }
    return out;
}

// Whether a stroke pair is a row of a table, as of a title block: text stands between its two
// lines, and a line across divides it into cells.
class Tables {
public:
    Tables(const VecPage& page, Search search, Work& work) : page_(page), strokes_(drawn_strokes(page)) {
        std::vector<Box> boxes;
        for (std::size_t k : strokes_) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
        strokes_near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
        std::vector<Box> texts;
        for (const auto& t : page.texts) texts.push_back({t[0], t[1], t[2], t[3]});
        texts_near_.emplace(std::move(texts), search == Search::Plain, 16, work);
    }
    bool row(const Candidate& c) {
        const Axis ax(c);
        const double half = c.feature.thickness / 2;
        if (c.feature.source != 1 || !(ax.l > 0)) return false;
        const Box band = ax.region(0, ax.l, half);
        const auto& texts = texts_near_->near(band);
        const bool text = std::any_of(texts.begin(), texts.end(), [&](std::uint32_t k) {
            const auto& t = page_.texts[k];
            double n0 = INFINITY, n1 = -INFINITY;
            for (const Point p : {Point{t[0], t[1]}, Point{t[2], t[1]}, Point{t[0], t[3]}, Point{t[2], t[3]}})
                n0 = std::min(n0, ax.across(p)), n1 = std::max(n1, ax.across(p));
            const double s = ax.along({(t[0] + t[2]) / 2, (t[1] + t[3]) / 2});
            return n0 >= -half - 0.5 && n1 <= half + 0.5 && s > 0 && s < ax.l;
        });
        if (!text) return false;
        const double dir = angle(c.a, c.b);
        const auto& strokes = strokes_near_->near(band);
        return std::any_of(strokes.begin(), strokes.end(), [&](std::uint32_t k) {
            const VecSeg& x = page_.segs[strokes_[k]];
            const double np = ax.across(x.a), nq = ax.across(x.b);
            const double s = ax.along(mid(x.a, x.b));
            return folded(angle(x.a, x.b), dir) >= 80 && std::min(np, nq) <= -half + 0.5 &&
                   std::max(np, nq) >= half - 0.5 && s > 1 && s < ax.l - 1;
        });
    }

private:
    const VecPage& page_;
    std::vector<std::size_t> strokes_;
    std::optional<NearSearch> strokes_near_, texts_near_;
};

// Marks the frame among the candidates of the list not yet marked: a double line around the page,
// stroke pairs whose faces are both lines along the sheet, one of them along its edge, that join no
// wall but such pairs. A frame is single lines along the sheet; a wall has two faces, the inner one
// between the walls that cross its ends and so shorter than the outer one (a hall whose outer faces
// just run along the sheet is no frame), and the outer walls of a building that fills the sheet
// have walls joining them.
void mark_frame(const std::vector<Candidate>& list, std::vector<char>& part, const VecPage& page, Search search,
                Work& work) {
    const SheetLines lines = sheet_lines(page);
    FaceLines along(page, lines.along, search, work), edges(page, lines.edge, search, work);
    std::vector<char> edge(list.size(), 0);
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i)
        edge[i] = !part[i] && along.holds_face_of(list[i], 2) && edges.holds_face_of(list[i]);
    if (std::find(edge.begin(), edge.end(), 1) == edge.end()) return;
    Groups groups(list.size());
    Touching touching(list, 0.004 * diagonal(page), search, work);
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i)
        for (const Point end : {list[i].a, list[i].b})
            touching.each(i, end, [&](std::uint32_t k) {
                if (!part[i] && !part[k]) groups.join(i, k);
                return false;
            });
    std::map<std::size_t, bool> all_edge;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!part[i]) all_edge.emplace(groups.root(i), true).first->second &= edge[i] != 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!part[i] && all_edge.at(groups.root(i))) part[i] = 1;
}

// Marks the graphic scale bars among the items of the list not yet marked: a frame, a stroke pair,
// around a row of three or more dark blocks as high as it, filled shapes apart from one another,
// at least two of them as long as the longest (its first metre may be divided into shorter ones),
// with nothing outside the frame joined to it or to what lies in it. The piers of a façade between
// its windows are no such row: they stand in the walls of the building.
void mark_scale_bars(const std::vector<Candidate>& list, std::vector<char>& part, const VecPage& page, Search search,
                     Work& work) {
    constexpr double kSlack = 0.5;
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, c.feature.thickness * 0.5));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    const double reach = 0.004 * diagonal(page);
    Touching touching(list, reach, search, work);
    std::vector<std::size_t> bar;
    std::vector<std::array<double, 2>> blocks;
    for (std::size_t f = 0; f < list.size() && !work.spent(); ++f) {
        const Candidate& frame = list[f];
        const Axis ax(frame);
        const double t = frame.feature.thickness, half = t / 2;
        if (part[f] || frame.feature.source != 1 || !(ax.l > 0)) continue;
        bar.assign(1, f);
        blocks.clear();
        auto within = [&](Point p, double across) {
            return std::abs(ax.across(p)) <= across && ax.along(p) >= -kSlack && ax.along(p) <= ax.l + kSlack;
        };
        for (std::uint32_t k : near.near(ax.region(-kSlack, ax.l + kSlack, half + kSlack))) {
            const Candidate& c = list[k];
            if (k == f || part[k] || !within(c.a, half + kSlack) || !within(c.b, half + kSlack)) continue;
            bar.push_back(k);
            if (c.feature.source == 2 && std::abs(c.feature.thickness - t) <= 0.1 * t + kSlack && within(c.a, half) &&
                within(c.b, half))
                blocks.push_back({std::min(ax.along(c.a), ax.along(c.b)), std::max(ax.along(c.a), ax.along(c.b))});
        }
        if (blocks.size() < 3) continue;
        std::sort(blocks.begin(), blocks.end());
        double longest = 0;
        for (const auto& [s0, s1] : blocks) longest = std::max(longest, s1 - s0);
        const auto equal = std::count_if(blocks.begin(), blocks.end(),
                                         [&](const auto& b) { return b[1] - b[0] >= 0.9 * longest; });
        bool apart = equal >= 2;
        for (std::size_t k = 1; k < blocks.size() && apart; ++k) apart = blocks[k][0] - blocks[k - 1][1] >= 0.1 * longest;
        if (!apart) continue;
        // Nothing else touches the bar, nor does the bar touch anything else, the sheet's other
        // line work aside.
        std::sort(bar.begin(), bar.end());
        enum class Side { Sheet, Bar, Else };
        auto side = [&](std::size_t k) {
            return std::binary_search(bar.begin(), bar.end(), k) ? Side::Bar : part[k] ? Side::Sheet : Side::Else;
        };
        const double around = reach + 2 * t + kSlack;
        for (std::uint32_t k : near.near(ax.region(-around, ax.l + around, half + around))) {
            const Side own = side(k);
            if (own == Side::Sheet) continue;
            for (const Point end : {list[k].a, list[k].b})
                apart = apart && !touching.each(k, end, [&](std::uint32_t o) {
                    const Side other = side(o);
                    return other != Side::Sheet && other != own;
                });
            if (!apart) break;
        }
        if (apart)
            for (const std::size_t k : bar) part[k] = 1;
    }
}

// The line work of the sheet: the tiers and extension lines of dimension chains, the rows of a
// title block, the frame and the scale bars.
class SheetParts {
public:
    SheetParts(const VecPage& page, Search search, Work& work)
        : page_(page), search_(search), work_(work), chains_(page, dimension_lines(page, search, work), search, work),
          tables_(page, search, work) {}
    // Drops the sheet's line work from the walls and the pieces. A scale bar's blocks and frame may
    // be found as either.
    void drop_from(std::vector<Candidate>& walls, std::vector<Candidate>& pieces) {
        std::vector<Candidate> all;
        std::vector<char> part;
        for (std::vector<Candidate>* list : {&walls, &pieces}) {
            std::vector<char> own(list->size(), 0);
            for (std::size_t i = 0; i < list->size() && !work_.spent(); ++i)
                own[i] = chains_.holds_face_of((*list)[i]) || tables_.row((*list)[i]);
            mark_frame(*list, own, page_, search_, work_);
            all.insert(all.end(), list->begin(), list->end());
            part.insert(part.end(), own.begin(), own.end());
        }
        mark_scale_bars(all, part, page_, search_, work_);
        std::size_t at = 0;
        for (std::vector<Candidate>* list : {&walls, &pieces}) {
            std::vector<Candidate> kept;
            for (Candidate& c : *list)
                if (!part[at++]) kept.push_back(std::move(c));
            *list = std::move(kept);
        }
    }

private:
    const VecPage& page_;
    Search search_;
    Work& work_;
    FaceLines chains_;
    Tables tables_;
};

// What fills the gap in a wall: a door (its swing beside the wall, hinged at a jamb, or two sliding
// panels), a window (thin lines along the gap), or nothing.
class GapEvidence {
public:
    GapEvidence(const std::vector<Candidate>& list, const VecPage& page, Search search, Work& work,
                bool same_kind = true)
        : openers(list, page, search, work, same_kind), page_(page), search_(search), work_(work),
          evidence_(drawn_strokes(page)) {
        std::vector<Box> mids;
        for (std::size_t k : evidence_) mids.push_back(point_box(mid(page.segs[k].a, page.segs[k].b)));
        strokes_.emplace(std::move(mids), search == Search::Plain, 8, work);
    }
    // The built-in type id of the opening from g0 to g1 along the list's wall wi, or empty.
    std::string_view kind(std::size_t wi, double g0, double g1) {
        const Candidate& w = openers.wall(wi);
        const Axis ax(w);
        const double t = std::max(w.feature.thickness, 0.5);
        const double dir = angle(w.a, w.b);
        const double k = g1 - g0;
        double window = 0;
        // The strokes beside the wall that may be a swing's: not the jambs inside the wall's band.
        beside_.clear();
        // Thin strokes along the gap of a third to three quarters of it: the sides of the panels
        // of a sliding door (along, across), unless a line spans the gap as a window's lines do.
        std::vector<std::array<double, 3>> panels;
        bool spanned = false;
        const Box reach = ax.region(g0 - 0.2 * k, g1 + 0.2 * k, std::max(1.2 * k, t * 0.5 + 1)).grown(1e-6);
        // In page order: the sums are the same to the last bit whatever the search.
        for (std::uint32_t e : strokes_->near(reach, true)) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const Point mp = mid(s.a, s.b);
            const double sm = ax.along(mp), nm = ax.across(mp);
            if (g0 - 0.2 * k <= sm && sm <= g1 + 0.2 * k && std::abs(nm) <= 1.2 * k && std::abs(nm) > t * 0.5 + 0.5)
                beside_.push_back(evidence_[e]);
            // A window's lines run in its gap, not along a wall beside it (that wall's face).
            if (s.width < 1.4 && g0 < sm && sm < g1 && std::abs(nm) <= t * 0.5 + 1 && folded(angle(s.a, s.b), dir) <= 3 &&
                !openers.along_a_wall(s, wi)) {
                window += std::min(length(s.a, s.b), k);
                const double s0 = std::min(ax.along(s.a), ax.along(s.b)), s1 = std::max(ax.along(s.a), ax.along(s.b));
                if (s1 - s0 >= 0.9 * k) spanned = true;
                if (s1 - s0 >= 0.3 * k && s1 - s0 <= 0.75 * k) panels.push_back({s0, s1, nm});
            }
        }
        // Two panels side by side across the wall that overlap along it and together cover most
        // of the gap.
        bool sliding = false;
        for (std::size_t p = 0; p < panels.size() && !spanned && !sliding; ++p)
            for (std::size_t q = p + 1; q < panels.size() && !sliding; ++q) {
                const auto& a = panels[p];
                const auto& b = panels[q];
                sliding = std::abs(a[2] - b[2]) >= 0.5 && std::min(a[1], b[1]) > std::max(a[0], b[0]) &&
                          std::max(a[1], b[1]) - std::min(a[0], b[0]) >= 0.7 * k && std::abs(a[0] - b[0]) > 0.1 * k;
            }
        if (sliding || hinged(w, ax, g0, g1))
            return w.material == Material::Glass || w.feature.source == 3 ? "sia-tuer-glas" : "sia-tuer-holz";
        if (window >= 0.8 * k && w.feature.source != 3) return "fenster";
        return {};
    }
    // Whether a stroke closes wall w's band at an end (0: a, 1: b): across it from face to face and
    // no further, as the end of a wall standing free in a room is drawn (the side of a box of
    // furniture runs on beyond the pairs of its lines).
    bool capped(const Candidate& w, int end) {
        const Axis ax(w);
        const double half = w.feature.thickness / 2, at = end ? ax.l : 0, slack = std::max(0.3, 0.1 * half);
        for (std::uint32_t e : strokes_->near(point_box(ax.at(at, 0)).grown(slack))) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const double na = ax.across(s.a), nb = ax.across(s.b);
            if (std::abs(ax.along(s.a) - at) <= slack && std::abs(ax.along(s.b) - at) <= slack &&
                std::abs(std::abs(na) - half) <= slack && std::abs(std::abs(nb) - half) <= slack && na * nb < 0)
                return true;
        }
        return false;
    }
    // Whether wall w stands free in a room: closed at both ends by a line across its band, nothing
    // drawn reaching its ends from outside (the panel of a sliding door meets its wall's jamb) and
    // nothing inside but its hatch or a fill along all of it: no stroke ending inside off its
    // outline, none running along it, no fill's corner between its ends (a hatch runs aslant from
    // face to face; a box of furniture holds its pillows, a sink, hobs, a middle line or its
    // diagonals, a scale bar its blocks).
    bool stands_free(const Candidate& w) {
        if (!capped(w, 0) || !capped(w, 1)) return false;
        const Axis ax(w);
        const double half = w.feature.thickness / 2, slack = std::max(0.3, 0.1 * half), dir = angle(w.a, w.b);
        auto in_band = [&](Point p, double off) {
            return std::abs(ax.across(p)) <= half + off && ax.along(p) >= -off && ax.along(p) <= ax.l + off;
        };
        const Box band = ax.region(-half - slack, ax.l + half + slack, half + slack);
        if (!fills_) {
            std::vector<Box> boxes;
            for (const VecFill& f : page_.fills) {
                KeyBox b;
                for (const Point& p : f.pts) b.add(p);
                boxes.push_back({b.x0, b.y0, b.x1, b.y1});
            }
            fills_.emplace(std::move(boxes), search_ == Search::Plain, 16, work_);
        }
        for (std::uint32_t f : fills_->near(band))
            for (const Point& p : page_.fills[f].pts)
                if (std::abs(ax.across(p)) <= half + slack && ax.along(p) > slack && ax.along(p) < ax.l - slack)
                    return false;
        for (std::uint32_t e : lines().near(band)) {
            const VecSeg& s = page_.segs[evidence_[e]];
            if (in_band(s.a, -slack) || in_band(s.b, -slack) ||
                (folded(angle(s.a, s.b), dir) < 20 && in_band(mid(s.a, s.b), -slack)))
                return false;
            if (in_band(s.a, slack) && in_band(s.b, slack)) continue;
            for (const double at : {0.0, ax.l})
                if (segment_distance(ax.at(at, 0), s.a, s.b) <= half + slack) return false;
        }
        return true;
    }
    // Whether lines of its own pen cross the stroke pair w's band about its middle, from beyond one
    // face to beyond the other, five or more in a row at one pitch of half to twice its thickness:
    // the joints of a tiled floor, crossed all along, which pair as a thin wall's faces do (the axes
    // of a structural grid cross a wall metres apart, the faces of a wall crossing it run through it
    // once, and a stair's treads drawn across the wall between its flights have a finer pen).
    bool tiled(const Candidate& w) {
        const Axis ax(w);
        const double t = w.feature.thickness, dir = angle(w.a, w.b);
        if (!(ax.l > 0)) return false;
        VecSeg pen;
        pen.width = w.feature.line_width, pen.rgb = w.feature.rgb;
        crossings_.clear();
        const double s0 = std::max(0.0, ax.l / 2 - 5 * t), s1 = std::min(ax.l, ax.l / 2 + 5 * t);
        for (std::uint32_t e : lines().near(ax.region(s0, s1, t / 2))) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const double na = ax.across(s.a), nb = ax.across(s.b);
            if (na * nb >= 0 || std::min(std::abs(na), std::abs(nb)) <= t / 2 || folded(angle(s.a, s.b), dir) < 60 ||
                !same_pen(s, pen))
                continue;
            const double at = ax.along(s.a) + (ax.along(s.b) - ax.along(s.a)) * na / (na - nb);
            if (at >= s0 && at <= s1) crossings_.push_back(at);
        }
        std::sort(crossings_.begin(), crossings_.end());
        double pitch = 0;
        for (std::size_t i = 1, run = 1; i < crossings_.size(); ++i) {
            const double next = crossings_[i] - crossings_[i - 1];
            if (run > 1 && std::abs(next - pitch) <= 0.1 * pitch) ++run;
            else run = next >= 0.5 * t && next <= 2 * t ? 2 : 1, pitch = next;
            if (run >= 5) return true;
        }
        return false;
    }
    // The openings of the list's walls, and which strokes lie along or inside its walls.
    Openers openers;

private:
    // Whether the strokes beside the gap show a hinged door in it, drawn as its leaf and arc, as its
    // leaf alone or as its arc alone. A leaf stands out from a hinge on a face of the wall. With its
    // arc, strokes around the hinge at the leaf's length for at least half of it, it shuts the way
    // the arc runs; drawn alone, its tip is free and it shuts towards the farther jamb. An arc drawn
    // alone runs from the open leaf's tip down to the face around a hinge of its own. The leaves
    // (from the hinge to where they shut on the face) cover most of the gap and none runs beyond
    // it: one leaf as wide as the gap, or one of a double door at each jamb, or a leaf beside a
    // piece of wall too short to be found. The side of a box of furniture beside a gap meets the
    // box's next side at its tip and has no arc; the extension lines of a dimension keep off the
    // wall; the arc of another door runs around its own hinge.
    bool hinged(const Candidate& w, const Axis& ax, double g0, double g1) {
        // A hinge lies on the face (a door's frame aside): the extension lines of a dimension
        // start farther off it.
        constexpr double kOnFace = 3;
        const double k = g1 - g0, half = w.feature.thickness / 2, reach = std::max(3.0, 0.1 * k);
        std::vector<std::array<double, 2>> spans;
        auto shuts = [&](double s, double towards, double r) {
            const double shut = s + towards * r;
            if (shut >= g0 - reach && shut <= g1 + reach) spans.push_back({std::min(s, shut), std::max(s, shut)});
        };
        for (std::size_t leaf : beside_) {
            const VecSeg& l = page_.segs[leaf];
            if (folded(angle(l.a, l.b), angle(w.a, w.b)) < 20) continue;
            for (const bool from_a : {true, false}) {
                const Point pivot = from_a ? l.a : l.b, tip = from_a ? l.b : l.a;
                const double s = ax.along(pivot), n = ax.across(pivot), r = length(pivot, tip);
                if (std::abs(std::abs(n) - half) > kOnFace || s < g0 - reach || s > g1 + reach || r < 0.3 * k ||
                    ax.across(tip) * n <= 0 || std::abs(ax.across(tip)) <= half)
                    continue;
                if (const std::optional<double> towards = arc_around(ax, pivot, tip, r, leaf)) shuts(s, *towards, r);
                else if (free_end(l, tip, 0.1 * r)) shuts(s, g1 - s > s - g0 ? 1 : -1, r);
            }
        }
        // How much of the gap the leaves cover.
        auto covered = [&]() {
            std::sort(spans.begin(), spans.end());
            double sum = 0, end = g0;
            for (const auto& [s0, s1] : spans) {
                sum += std::max(0.0, std::min(s1, g1) - std::max(s0, end));
                end = std::max(end, s1);
            }
            return sum;
        };
        if (covered() >= 0.6 * k) return true;
        lone_arcs(ax, half, g0 - reach, g1 + reach, 0.3 * k, shuts);
        return covered() >= 0.6 * k;
    }
    // The arcs drawn without their leaves among the strokes beside the gap, each handed on as its
    // hinge's place along the wall, the way it shuts (+1 or -1) and its radius: strokes joined end
    // to end from the open leaf's tip, where no other stroke ends, standing at least r0 off the
    // face square above a hinge from s0 to s1 along the wall, down to the face where the leaf
    // shuts, every point of them as far from the hinge within a seventh (a curve drawn by its
    // control points lies that much farther out). Lettering and furniture are no such line, and
    // another door's arc runs around a hinge of its own.
    template <class Visit>
    void lone_arcs(const Axis& ax, double half, double s0, double s1, double r0, Visit&& visit) {
        constexpr double kOnFace = 3, kJoint = FaceLines::kOn;
        // The strokes' ends by columns as wide as a joint reaches, in each by y, each with the
        // stroke's place in `beside_` and which end it is.
        auto column = [&](double x) { return std::floor(x / (2 * kJoint)); };
        ends_.clear();
        for (std::size_t i = 0; i < beside_.size(); ++i)
            for (const int e : {0, 1}) {
                const Point p = e ? page_.segs[beside_[i]].b : page_.segs[beside_[i]].a;
                ends_.push_back({column(p.x), p, i, e});
            }
        std::sort(ends_.begin(), ends_.end(), [](const End& p, const End& q) {
            return std::tie(p.column, p.at.y, p.stroke, p.end) < std::tie(q.column, q.at.y, q.stroke, q.end);
        });
        // Visits the ends joined to a point, until the visit asks to stop.
        auto joined = [&](Point at, auto&& visit_end) {
            for (double c = column(at.x - kJoint); c <= column(at.x + kJoint); ++c) {
                auto it = std::lower_bound(ends_.begin(), ends_.end(), std::pair{c, at.y - kJoint},
                                           [](const End& e, const std::pair<double, double>& q) {
                                               return std::pair{e.column, e.at.y} < q;
                                           });
                for (; it != ends_.end() && it->column == c && it->at.y <= at.y + kJoint; ++it)
                    if (dot(it->at - at, it->at - at) <= kJoint * kJoint && visit_end(*it)) return;
            }
        };
        taken_.assign(beside_.size(), 0);
        std::uint32_t tip_no = 0;
        for (const End& t : ends_) {
            const Point tip = t.at;
            const double s = ax.along(tip), r = std::abs(ax.across(tip)) - half;
            if (s < s0 || s > s1 || r < r0 || r > s1 - s0) continue;
            bool alone = true;
            joined(tip, [&](const End& e) { return !(alone = e.stroke == t.stroke); });
            if (!alone) continue;
            const Point hinge = ax.at(s, ax.across(tip) > 0 ? half : -half);
            auto around = [&](Point p) {
                const double d2 = dot(p - hinge, p - hinge);
                return d2 >= 0.81 * r * r && d2 <= 1.3225 * r * r;
            };
            ++tip_no;
            // From the tip along the strokes joined end to end, until one ends on the face.
            reached_.assign(1, tip);
            for (std::size_t next = 0; next < reached_.size(); ++next) {
                const Point at = reached_[next];
                if (next > 0 && std::abs(std::abs(ax.across(at)) - half) <= kOnFace) {
                    visit(s, ax.along(at) > s ? 1.0 : -1.0, r);
                    break;
                }
                joined(at, [&](const End& e) {
                    const VecSeg& x = page_.segs[beside_[e.stroke]];
                    if (taken_[e.stroke] != tip_no && around(x.a) && around(x.b)) {
                        taken_[e.stroke] = tip_no;
                        reached_.push_back(e.end ? x.a : x.b);
                    }
                    return false;
                });
            }
        }
    }
    // Which way along the wall (+1 or -1) the arc's strokes (other than the leaf) run around the
    // pivot at radius r between the leaf and the wall, when they do for at least half of r and sweep
    // an eighth of a turn or more; none when they do not. (A quarter circle is 1.6 r long; a curve
    // drawn by its control points lies a seventh farther out. The far side of a box of furniture
    // lies at the length of its near side from the corner, but sweeps less.)
    std::optional<double> arc_around(const Axis& ax, Point pivot, Point tip, double r, std::size_t leaf) {
        double along = 0, side = 0, lo = INFINITY, hi = -INFINITY;
        const double out = std::atan2(ax.across(tip) - ax.across(pivot), ax.along(tip) - ax.along(pivot));
        auto turn = [&](Point p) {
            double d = std::atan2(ax.across(p) - ax.across(pivot), ax.along(p) - ax.along(pivot)) - out;
            if (d > kPi) d -= 2 * kPi;
            if (d < -kPi) d += 2 * kPi;
            return std::abs(d);
        };
        for (std::size_t k : beside_) {
            const VecSeg& s = page_.segs[k];
            const double da = length(s.a, pivot), db = length(s.b, pivot);
            if (k == leaf || da < 0.85 * r || da > 1.2 * r || db < 0.85 * r || db > 1.2 * r) continue;
            // Between the leaf and the wall, and none of the faces and hatch of the walls around the
            // gap (a leaf may stand along the face of a wall next to the jamb).
            if (std::max(turn(s.a), turn(s.b)) > kPi * 0.55 || openers.along_a_wall(s) || openers.within_a_wall(s))
                continue;
            along += length(s.a, s.b);
            side += (ax.along(mid(s.a, s.b)) - ax.along(pivot)) * length(s.a, s.b);
            for (const Point p : {s.a, s.b}) lo = std::min(lo, turn(p)), hi = std::max(hi, turn(p));
        }
        if (along < 0.5 * r || side == 0 || hi - lo < kPi / 4) return std::nullopt;
        return side > 0 ? 1.0 : -1.0;
    }

    // Whether the tip of a leaf drawn alone is free: no stroke longer than `cap` (the short side of
    // a leaf drawn as a panel) ends there or runs across the leaf through it, as the next side of a
    // box of furniture, the cap of a wall or the line a window's line ends on do; lines alongside
    // the leaf (the face it rests on, the panel's other side) aside.
    bool free_end(const VecSeg& leaf, Point tip, double cap) {
        constexpr double kMeets = FaceLines::kOn;
        const double dir = angle(leaf.a, leaf.b);
        for (std::uint32_t e : lines().near(point_box(tip).grown(kMeets))) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const double turn = folded(angle(s.a, s.b), dir);
            if (length(s.a, s.b) <= cap || (turn <= 3 && segment_distance(mid(leaf.a, leaf.b), s.a, s.b) <= kMeets))
                continue;
            if (std::min(length(tip, s.a), length(tip, s.b)) <= kMeets ||
                (turn >= 30 && segment_distance(tip, s.a, s.b) <= kMeets))
                return false;
        }
        return true;
    }

    // The strokes by their box, looked up once when asked.
    NearSearch& lines() {
        if (!lines_) {
            std::vector<Box> boxes;
            for (std::size_t k : evidence_) boxes.push_back(box_of(page_.segs[k].a, page_.segs[k].b));
            lines_.emplace(std::move(boxes), search_ == Search::Plain, 16, work_);
        }
        return *lines_;
    }

    const VecPage& page_;
    Search search_;
    Work& work_;
    std::vector<std::size_t> evidence_;
    // The strokes by midpoint and by their box, and the fills by their box, the latter looked up
    // once when asked.
    std::optional<NearSearch> strokes_, lines_, fills_;
    std::vector<std::size_t> beside_;
    // What `lone_arcs` works with.
    struct End {
        double column = 0;
        Point at;
        std::size_t stroke = 0;
        int end = 0;
    };
    std::vector<End> ends_;
    std::vector<std::uint32_t> taken_;
    std::vector<Point> reached_;
    std::vector<double> crossings_;
};

std::vector<Candidate> bridge_doors_with(const std::vector<Candidate>& list, const VecPage& page, Search search,
                                         Work& work) {
    GapEvidence evidence(list, page, search, work);
    const std::vector<WallType> types = razad_shared::walltype::builtin_wall_types();
    std::vector<Candidate> made;
    for (std::size_t wi = 0; wi < list.size() && !work.spent(); ++wi) {
        const Candidate& w = list[wi];
        const Axis ax(w);
        if (!(ax.l > 0)) continue;
        auto fill_gap = [&](double g0, double g1) {
            const std::string_view id = evidence.kind(wi, g0, g1);
            auto type = std::find_if(types.begin(), types.end(), [&](const WallType& x) { return x.id == id; });
            if (id.empty() || type == types.end()) return;
            Candidate c;
            c.wall_type = type->id;
            c.feature = w.feature;
            c.a = ax.at(g0, 0);
            c.b = ax.at(g1, 0);
            c.material = type->base;
            made.push_back(std::move(c));
        };
        const Openings openings = evidence.openers.of(wi);
        if (openings.front) fill_gap(ax.l, openings.front->at);
        if (openings.back) fill_gap(openings.back->at, 0);
    }
    return dedup_with(made, search, work);
}

// --- Pieces that must join the walls ---

// What an item of the list is to the joining: a wall, a piece that is a wall where it joins the
// walls, or a joint of a tiled floor, which never is.
enum class Joins : std::uint8_t { Wall, Piece, Floor };

// Which of the pieces of the list join the walls. A piece joins where both its ends are joined, or
// one of them is and the other is closed by a line across its band (a wall ending free in a room),
// or where one of the walls ends on it (a T junction). An end is joined where it meets a wall
// running across, lying in the wall's band or beyond the wall's end by no more than its thickness
// (a T or L junction), or a wall in line of its own thickness at its end; or where it is a jamb, a
// door or window filling the gap between it and the next wall along its line. A piece met so (at a
// corner, or beyond an opening) counts as a wall when its far end is joined: pieces join in chains
// from the walls, and a piece that joins becomes one. A piece among the first `whole` items, long
// enough to stand alone, is also a wall where it stands free in a room, as a partition may. (The
// lines of a window meet the walls beside them in line, but they are thinner; the pieces of a box
// of furniture meet only one another.) `gaps` holds the evidence of the list's gaps.
std::vector<char> joined_pieces(const std::vector<Candidate>& list, const std::vector<Joins>& role, std::size_t whole,
                                GapEvidence& gaps, Search search, Work& work) {
    // How far an end may miss a wall's band: less than furniture stands off a wall.
    constexpr double kMiss = 0.3;
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, c.feature.thickness * 1.5 + kMiss));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<char> wall(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) wall[i] = role[i] == Joins::Wall;
    // Whether an end of item i meets item k.
    auto meets = [&](std::size_t i, Point end, std::size_t k) {
        const double d = folded(angle(list[i].a, list[i].b), angle(list[k].a, list[k].b));
        const double t = list[k].feature.thickness, ti = list[i].feature.thickness;
        if (k == i || (d < 60 && !(d <= 2 && std::abs(t - ti) <= 0.3 * std::max(t, 0.5) + 0.3))) return false;
        const Axis ax(list[k]);
        const double s = ax.along(end);
        return std::abs(ax.across(end)) <= t / 2 + kMiss && s >= -t / 2 - kMiss && s <= ax.l + t / 2 + kMiss;
    };
    // The end of item k nearer to a point.
    auto end_near = [&](std::size_t k, Point p) { return length(list[k].b, p) < length(list[k].a, p) ? 1 : 0; };
    // Visits the items of the list that an end of item i meets, with the end of each nearer to it.
    auto meeting = [&](std::size_t i, Point end, auto&& visit) {
        for (std::uint32_t k : near.near(point_box(end)))
            if (meets(i, end, k) && visit(k, end_near(k, end))) return true;
        return false;
    };
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] == Joins::Piece && gaps.stands_free(list[i])) wall[i] = 1;
    // At each end of a piece the wall beyond a door or window there, looked up once when asked:
    // the item's index, or -1 for none (-2 before).
    std::vector<std::array<std::int64_t, 2>> beyond(list.size(), {-2, -2});
    auto beyond_jamb = [&](std::size_t i, int end) {
        if (beyond[i][end] == -2) {
            const Openings o = gaps.openers.of(i);
            const std::optional<Opening>& at = end ? o.front : o.back;
            const double l = candidate_length(list[i]);
            const bool opening = at && !(end ? gaps.kind(i, l, at->at) : gaps.kind(i, at->at, 0)).empty();
            beyond[i][end] = opening ? static_cast<std::int64_t>(at->by) : -1;
        }
        return beyond[i][end];
    };
    // Whether item k, met at its end `near_end`, stands: a wall, or a piece whose other end is
    // joined.
    std::vector<std::array<char, 2>> joined(list.size(), {0, 0});
    auto stands = [&](std::size_t k, int near_end) {
        return wall[k] || (role[k] == Joins::Piece && joined[k][1 - near_end]);
    };
    for (bool grown = true; grown && !work.spent();) {
        grown = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (wall[i] || role[i] == Joins::Floor) continue;
            for (int e : {0, 1}) {
                if (joined[i][e]) continue;
                const Point end = e ? list[i].b : list[i].a;
                joined[i][e] = meeting(i, end, [&](std::size_t k, int near_end) { return stands(k, near_end); });
                if (const std::int64_t by = joined[i][e] ? -1 : beyond_jamb(i, e); by >= 0)
                    joined[i][e] = stands(static_cast<std::size_t>(by), end_near(static_cast<std::size_t>(by), end));
                grown = grown || joined[i][e];
            }
            // A wall joined at one end may stand free in the room at the other, closed there by a
            // line across its band.
            for (int e : {0, 1})
                if (joined[i][1 - e] && !joined[i][e] && gaps.capped(list[i], e)) joined[i][e] = 1;
            if (joined[i][0] && joined[i][1]) wall[i] = 1;
        }
        // A piece that one of the walls ends on in a T junction, the wall's band wholly beside its
        // ends, is a wall, wherever its own ends lie.
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (role[k] != Joins::Wall) continue;
            for (const Point end : {list[k].a, list[k].b})
                meeting(k, end, [&](std::size_t i, int) {
                    const Axis ax(list[i]);
                    const double s = ax.along(end), h = list[k].feature.thickness / 2;
                    if (!wall[i] && role[i] == Joins::Piece &&
                        folded(angle(list[i].a, list[i].b), angle(list[k].a, list[k].b)) >= 60 &&
                        s - h > 0 && s + h < ax.l)
                        wall[i] = 1, grown = true;
                    return false;
                });
        }
    }
    std::vector<char> out(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) out[i] = role[i] == Joins::Piece && wall[i];
    return out;
}

// Drops the walls of the list that lie in one of the openings, parallel to it, thinner than the
// wall it was found in and within that wall's band; whether any was dropped.
bool drop_opening_parts(std::vector<Candidate>& walls, const std::vector<Candidate>& openings, Search search,
                        Work& work) {
    std::vector<Box> boxes;
    for (const Candidate& c : walls) boxes.push_back(candidate_box(c, 0));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<char> part(walls.size(), 0);
    bool any = false;
    for (const Candidate& o : openings) {
        const Axis ax(o);
        const double t = o.feature.thickness, reach = t * 0.5 + 1, dir = angle(o.a, o.b);
        if (!(ax.l > 0)) continue;
        for (std::uint32_t k : near.near(ax.region(-1, ax.l + 1, reach))) {
            const Candidate& c = walls[k];
            if (part[k] || !(c.feature.thickness < t) || folded(dir, angle(c.a, c.b)) > 3) continue;
            auto within = [&](Point p) {
                const double s = ax.along(p);
                return s >= -1 && s <= ax.l + 1 && std::abs(ax.across(p)) <= reach;
            };
            if (within(c.a) && within(c.b)) part[k] = 1, any = true;
        }
    }
    if (!any) return false;
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (!part[i]) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
    return true;
}

// Drops the walls of the list that read a pier across: shorter than they are thick (the jambs of
// the openings on both sides of a pier pair across it, as the faces of a wall as thick as the pier
// is long), lying across a wall that is the same box read along it.
void drop_read_across(std::vector<Candidate>& walls, Search search, Work& work) {
    std::vector<Box> boxes;
    for (const Candidate& c : walls) boxes.push_back(candidate_box(c, c.feature.thickness * 0.5));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    auto across = [](const Candidate& c) { return candidate_length(c) < c.feature.thickness; };
    // Whether the middle of x lies in y's band.
    auto centred = [](const Candidate& x, const Candidate& y) {
        return on_segment(mid(x.a, x.b), y.a, y.b, y.feature.thickness * 0.5);
    };
    std::vector<char> dropped(walls.size(), 0);
    for (std::size_t j = 0; j < walls.size() && !work.spent(); ++j) {
        const Candidate& cj = walls[j];
        if (!across(cj)) continue;
        for (std::uint32_t i : near.near(point_box(mid(cj.a, cj.b))))
            if (const Candidate& ci = walls[i]; !across(ci) && folded(angle(ci.a, ci.b), angle(cj.a, cj.b)) >= 60 &&
                                                turned(ci, cj) && centred(ci, cj) && centred(cj, ci)) {
                dropped[j] = 1;
                break;
            }
    }
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (!dropped[i]) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
}

// Keeps of the walls and pieces those that need not join the walls or do so at both ends. Cut walls
// are drawn with the plan's heaviest pen or filled, partitions, windows, furniture and fittings
// with thinner pens: the heaviest pen that draws a fifth of the stroke pairs' length at least is
// the walls' (where filled shapes draw more than the pairs, the walls are fills, and the pairs'
// pens tell nothing). A pair drawn much thinner, and not along a fill (a filled wall's outline),
// is a wall only where it joins the walls at both ends, as a partition drawn with a thinner pen
// does, or where it stands free in a room closed at both ends with nothing inside but its hatch;
// furniture holds its inner detail. A piece too short to be a candidate is a wall only where it
// joins the walls: a short piece of an outer wall between a corner and a window, or between two
// openings, or a short partition between two walls. The joints of a tiled floor pair as the faces
// of a thin wall do and meet the walls at both ends, but the floor's other joints cross them: they
// are no walls and tell nothing of the walls' pen.
void keep_joined(std::vector<Candidate>& walls, const std::vector<Candidate>& pieces, const VecPage& page,
                 Search search, Work& work) {
    static constexpr double kQuarters[] = {0.25, 0.5, 0.75};
    const std::size_t whole = walls.size();
    walls.insert(walls.end(), pieces.begin(), pieces.end());
    GapEvidence gaps(walls, page, search, work, false);
    std::vector<Joins> role(walls.size(), Joins::Piece);
    for (std::size_t i = 0; i < walls.size() && !work.spent(); ++i)
        if (walls[i].feature.source == 1 && gaps.tiled(walls[i])) role[i] = Joins::Floor;
    std::map<double, double, std::greater<>> pens;
    double paired = 0, filled = 0;
    for (std::size_t i = 0; i < whole; ++i) {
        const Candidate& c = walls[i];
        if (c.feature.source == 2) filled += candidate_length(c);
        if (c.feature.source != 1 || role[i] == Joins::Floor || !std::isfinite(c.feature.line_width)) continue;
        pens[std::round(c.feature.line_width * 100) / 100] += candidate_length(c);
        paired += candidate_length(c);
    }
    double wall_pen = filled > paired ? INFINITY : 0;
    for (const auto& [pen, length] : pens)
        if (wall_pen == 0 && length >= 0.2 * paired) wall_pen = pen;
    // A filled wall's outline runs along its fill, at its middle and its quarters (the frame of a
    // scale bar holds its blocks only here and there).
    Fills fills(page, search, work);
    auto along_a_fill = [&](const Candidate& c) {
        return std::all_of(std::begin(kQuarters), std::end(kQuarters),
                           [&](double f) { return fills.contains(c.a + (c.b - c.a) * f); });
    };
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] != Joins::Floor && !(walls[i].feature.source == 1 &&
                                         walls[i].feature.line_width < 0.6 * wall_pen && !along_a_fill(walls[i])))
            role[i] = Joins::Wall;
    const std::vector<char> joined = joined_pieces(walls, role, whole, gaps, search, work);
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (role[i] == Joins::Wall || joined[i]) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
}

std::vector<Candidate> detect_from(const VecPage& page, const std::vector<Candidate>& all,
                                   const std::vector<Candidate>& pieces, Search search, Work& work) {
    const double bound = std::max(2 * median_width(page), 1.4);
    std::vector<Candidate> kept;
    for (const Candidate& c : all) {
        const std::uint8_t s = c.feature.source;
        if (s == 1 || s == 2 || (s == 0 && c.feature.line_width >= bound)) kept.push_back(c);
    }
    std::vector<Candidate> walls = drop_loose_with(kept, page, search, work);
    // The loose pieces dropped are pieces as those too short to be candidates are: walls where
    // they join the walls.
    std::vector<Candidate> joining;
    for (std::size_t i = 0, w = 0; i < kept.size(); ++i)
        if (w < walls.size() && walls[w] == kept[i]) ++w;
        else joining.push_back(kept[i]);
    joining.insert(joining.end(), pieces.begin(), pieces.end());
    SheetParts sheet(page, search, work);
    sheet.drop_from(walls, joining);
    keep_joined(walls, joining, page, search, work);
    std::vector<Candidate> doors = bridge_doors_with(walls, page, search, work);
    // What lies in the opening of a thicker wall is part of it (the lines of a window, the panels
    // of a sliding door), no wall; the openings are looked for again without it.
    if (drop_opening_parts(walls, doors, search, work)) doors = bridge_doors_with(walls, page, search, work);
    // A pier read across ends the gaps beside it as a wall crossing them does; once the openings
    // are found, it is the one wall read along.
    drop_read_across(walls, search, work);
    walls.insert(walls.end(), std::make_move_iterator(doors.begin()), std::make_move_iterator(doors.end()));
    return walls;
}

}  // namespace

double angle(Point a, Point b) {
    double d = std::atan2(b.y - a.y, b.x - a.x) * 180 / kPi;
    d = std::fmod(d, 180.0);
    if (d < 0) d += 180.0;
    return d >= 180.0 ? 0.0 : d;
}

VecPage strip_text(const VecPage& page) {
    Work work;
    return strip_text_with(page, Search::Grid, work);
}

std::vector<Candidate> candidates(const VecPage& page, Search search) {
    Work work;
    return candidates_with(page, search, work);
}

bool in_text(const Texts& texts, const Candidate& candidate) {
    Work work;
    NearSearch near = text_search(texts, Search::Grid, work);
    return in_text_with(near, texts, candidate);
}

std::vector<Candidate> dedup(const std::vector<Candidate>& list) {
    Work work;
    return dedup_with(list, Search::Grid, work);
}

const Candidate* candidate_at(const std::vector<Candidate>& list, Point p) {
    for (const bool thin : {false, true}) {
        const Candidate* best = nullptr;
        double best_d = 0;
        for (const Candidate& c : list) {
            if ((c.feature.source == 3) != thin) continue;
            const auto f = foot(p, c.a, c.b);
            if (!f || f->t < 0 || f->t > 1 || f->distance > c.feature.thickness * 0.5 + 3) continue;
            if (!best || f->distance < best_d) best = &c, best_d = f->distance;
        }
        if (best) return best;
    }
    return nullptr;
}

std::vector<Candidate> detect(const VecPage& page, Search search) {
    Work work;
    std::vector<Candidate> pieces;
    const std::vector<Candidate> all = candidates_with(page, search, work, &pieces);
    return detect_from(page, all, pieces, search, work);
}

std::vector<Candidate> drop_loose_strokes(const std::vector<Candidate>& list, const VecPage& page) {
    Work work;
    return drop_loose_with(list, page, Search::Grid, work);
}

std::vector<Candidate> bridge_doors(const std::vector<Candidate>& list, const VecPage& page) {
    Work work;
    return bridge_doors_with(list, page, Search::Grid, work);
}

std::optional<ScaleSuggestion> scale_suggestion(const VecPage& page) {
    if (page.scales.empty()) return std::nullopt;
    std::map<std::uint32_t, std::size_t> count;
    for (std::uint32_t n : page.scales) ++count[n];
    std::uint32_t best = 0;
    std::size_t most = 0;
    for (const auto& [n, k] : count)
        if (k >= most) best = n, most = k;  // ascending: the larger of equals wins
    return ScaleSuggestion{best, best * page.width / 72 * 0.0254};
}

bool matches(const Feature& f, const std::vector<Feature>& examples) {
    for (const Feature& e : examples) {
        if (e.solid != f.solid) continue;
        if (std::abs(f.thickness - e.thickness) > std::max(e.thickness, 0.1) * 0.15 + 0.04) continue;
        if (f.hatch != e.hatch) continue;
        if (!f.solid && (f.source != e.source ||
                         std::abs(f.line_width - e.line_width) > std::max(e.line_width, 0.1) * 0.2 + 0.04))
            continue;
        if (colour_distance(f.rgb, e.rgb) < 60) return true;
    }
    return false;
}

std::vector<Candidate> similar(const std::vector<Candidate>& list, const std::vector<Feature>& examples) {
    std::vector<Candidate> out;
    for (const Candidate& c : list)
        if (matches(c.feature, examples)) out.push_back(c);
    return out;
}

razad_platform::Result<Recognised> recognise(const VecPage& page, std::uint64_t work_limit) {
    Work work;
    work.limit = work_limit;
    Recognised r;
    std::vector<Candidate> pieces;
    r.candidates = candidates_with(page, Search::Grid, work, &pieces);
    if (!work.spent()) r.walls = detect_from(page, r.candidates, pieces, Search::Grid, work);
    if (work.spent()) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Die Seite ist zu dicht gezeichnet für die Wanderkennung (%zu Linien, %zu Flächen). "
                      "Dafür die Bild-Erkennung nutzen.",
                      page.segs.size(), page.fills.size());
        return razad_platform::fail(text);
    }
    return r;
}

}  // namespace razad_planer::vecwalls
