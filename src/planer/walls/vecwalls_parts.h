#pragma once
// Internal to the CAD wall recognition, not part of its interface (that is vecwalls.h): the
// geometry, page helpers and types that its files share, and the steps one file hands another.
// vecletters.cpp finds the lettering drawn as line work, vecpairs.cpp the stroke pairs,
// veccandidates.cpp the other candidates and their hatch, type and clean-up, vecsheet.cpp the
// sheet's own line work, vecdoors.cpp the doors and windows in the gaps, vecjoin.cpp the pieces that
// join the walls; vecwalls.cpp runs the recognition.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "shared/model_plan.h"
#include "shared/walltype.h"

namespace razad_planer::vecwalls::detail {

using razad_shared::walltype::WallType;
using Material = razad_shared::model::WallMaterial;
using Texts = std::vector<std::array<double, 4>>;

inline constexpr double kPi = 3.14159265358979323846;

// --- Geometry ---

inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
inline Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The folded difference of two directions.
inline double folded(double alpha, double beta) {
    double d = alpha - beta;
    // Of two directions in [0, 180) it lies within half a turn either way already.
    if (!(std::abs(d) < 180.0)) d = std::fmod(d, 180.0);
    if (d < 0) d += 180.0;
    return std::min(d, 180.0 - d);
}

inline double diagonal(const VecPage& page) { return std::sqrt(page.width * page.width + page.height * page.height); }

inline bool dark_enough(const Rgb& rgb) { return rgb[0] < 240 || rgb[1] < 240 || rgb[2] < 240; }

inline double colour_distance(const Rgb& a, const Rgb& b) {
    const double r = a[0] - b[0], g = a[1] - b[1], bl = a[2] - b[2];
    return std::sqrt(r * r + g * g + bl * bl);
}

inline Box box_of(Point a, Point b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }
inline Box point_box(Point p) { return {p.x, p.y, p.x, p.y}; }

// The perpendicular foot of p on the segment a-b: its parameter (not clamped) and the distance
// of p from the foot. None for a segment of length zero.
struct Foot {
    double t = 0;
    double distance = 0;
};
inline std::optional<Foot> foot(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = dot(d, d);
    if (l2 <= 0) return std::nullopt;
    const double t = dot(p - a, d) / l2;
    const Point f = a + d * t;
    return Foot{t, std::hypot(p.x - f.x, p.y - f.y)};
}
// Whether the foot of p lies on the segment within `reach` of p.
inline bool on_segment(Point p, Point a, Point b, double reach) {
    const auto f = foot(p, a, b);
    return f && f->t >= 0 && f->t <= 1 && f->distance <= reach;
}
// The distance of p from the segment (the foot clamped to its ends).
inline double segment_distance(Point p, Point a, Point b) {
    const Point d = b - a;
    const double t = std::clamp(dot(p - a, d) / std::max(dot(d, d), 1e-9), 0.0, 1.0);
    const Point f = a + d * t;
    return std::hypot(p.x - f.x, p.y - f.y);
}

inline double candidate_length(const Candidate& c) { return length(c.a, c.b); }

// The box of a candidate's centre line grown by `d`.
inline Box candidate_box(const Candidate& c, double d) { return box_of(c.a, c.b).grown(d); }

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

// Whether stroke s closes a band `half` thick each way of the axis at `at` along it, within `along`
// (and a tenth of the half thickness across, 0.3 at least): across it from face to face and no
// further.
inline bool closes(const VecSeg& s, const Axis& ax, double half, double at, double along) {
    const double slack = std::max(0.3, 0.1 * half), na = ax.across(s.a), nb = ax.across(s.b);
    return std::abs(ax.along(s.a) - at) <= along && std::abs(ax.along(s.b) - at) <= along &&
           std::abs(std::abs(na) - half) <= slack && std::abs(std::abs(nb) - half) <= slack && na * nb < 0;
}

// --- The page ---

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

// The least length of a wall on a page.
inline double minimum_length(const VecPage& page) { return std::max(diagonal(page), 1.0) * 0.01; }
// The strokes of a page that may make walls: not near-white, of a finite length above zero.
inline std::vector<std::size_t> usable_strokes(const VecPage& page) {
    std::vector<std::size_t> strokes;
    for (std::size_t k = 0; k < page.segs.size(); ++k) {
        const double len = length(page.segs[k].a, page.segs[k].b);
        if (dark_enough(page.segs[k].rgb) && len > 0 && std::isfinite(len)) strokes.push_back(k);
    }
    return strokes;
}

// The strokes of the page (not stripped of lettering) that are not near-white and have a length.
inline std::vector<std::size_t> drawn_strokes(const VecPage& page) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < page.segs.size(); ++k)
        if (dark_enough(page.segs[k].rgb) && length(page.segs[k].a, page.segs[k].b) > 0) out.push_back(k);
    return out;
}

// --- Candidates ---

// Stage 0, lettering drawn as line work (vecletters.cpp): the page without it.
VecPage strip_text_with(const VecPage& page, Search search, Work& work);
// Of the path boxes (by key), the keys of those of glyph size standing in a row beside at least two
// others of about their height, as letters do; `turned`: in a column, as on a sheet turned by a
// quarter (the boxes read with x and y swapped); with `ends`, and those beside one such letter (the
// last letter of a word after a blank).
std::vector<std::uint32_t> letter_keys(const std::map<std::uint32_t, KeyBox>& boxes, bool turned, bool ends,
                                       Search search, Work& work);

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
// Stage B, stroke pairs (vecpairs.cpp), and stage C, filled shapes (veccandidates.cpp).
void stroke_pairs(const VecPage& page, const std::vector<std::size_t>& strokes, double m, Search search, Work& work,
                  Outlines out);
void filled_shapes(const VecPage& page, double m, Outlines out);

// What the stroke pairs lend the recognition (vecpairs.cpp).
bool same_pen(const VecSeg& a, const VecSeg& b);

// A fill of fewer points is asked about every point or edge; one of this many by an index of them.
inline constexpr std::size_t kManyPoints = 64;

// The fills of a page darker than a luma bound (all that are not near-white by default) and the test
// whether a point lies in any of them, by the even-odd rule. A fill of many points is asked about
// the edges near the point's height only: its edges are sorted into bands of height, each edge into
// the bands it spans, once it is first asked.
class Fills {
public:
    Fills(const VecPage& page, Search search, Work& work, double below_luma = 256);
    bool contains(Point p);

private:
    // The edges of one fill by band: band b holds the edges starts[b] .. starts[b + 1]; an edge k
    // runs from point k to the point before it. No bands: the fill has a point that is not finite,
    // and so no inside.
    struct Bands {
        double y0 = 0, per_unit = 0;
        std::vector<std::uint32_t> starts, edges;
        std::size_t band(double y) const;
    };
    static Bands bands_of(const std::vector<Point>& pts);
    bool in(std::size_t fill, Point p);

    const VecPage& page_;
    std::vector<std::size_t> kept_;
    std::vector<std::optional<Bands>> bands_;
    std::optional<NearSearch> near_;
};

// The candidates, stages A to H, and what they lend the recognition (veccandidates.cpp). (`texts`:
// the page's text boxes with those of its lettering drawn as line work, when asked.)
std::vector<Candidate> candidates_with(const VecPage& page, Search search, Work& work,
                                       std::vector<Candidate>* short_pieces = nullptr, Texts* texts = nullptr);
bool in_text_with(NearSearch& near, const Texts& texts, const Candidate& c);
NearSearch text_search(const Texts& texts, Search search, Work& work);
std::vector<Candidate> dedup_with(const std::vector<Candidate>& list, Search search, Work& work,
                                  std::size_t kept_first = 0);
bool turned(const Candidate& x, const Candidate& y);

// --- Recognition ---

// The pen the walls are drawn with, of the first `count` items of a list: the heaviest pen that
// draws a fifth of the stroke pairs' length at least, the pairs `left_out` aside; infinite where
// filled shapes (or, with `strokes_solid`, thick strokes too) draw more than the pairs (the walls
// are drawn solid, and the pairs' pens tell nothing), 0 where there is no pair.
template <class LeftOut>
double walls_pen(const std::vector<Candidate>& list, std::size_t count, LeftOut&& left_out, bool strokes_solid = false) {
    std::map<double, double, std::greater<>> pens;  // the length each pen draws
    double paired = 0, solid = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Candidate& c = list[i];
        if (c.feature.source == 2 || (strokes_solid && c.feature.source == 0)) solid += candidate_length(c);
        if (c.feature.source != 1 || left_out(i) || !std::isfinite(c.feature.line_width)) continue;
        pens[std::round(c.feature.line_width * 100) / 100] += candidate_length(c);
        paired += candidate_length(c);
    }
    if (solid > paired) return INFINITY;
    for (const auto& [pen, drawn] : pens)
        if (drawn >= 0.2 * paired) return pen;
    return 0;
}

// Whether a stroke pair runs along a fill, at its middle and its quarters: a filled wall's outline
// (the frame of a scale bar holds its blocks only here and there). (vecsheet.cpp)
bool along_a_fill(const Candidate& c, Fills& fills);
// Whether the dark blocks along a frame `length` long (from and to along it, in order) are a
// graphic scale bar's cells: three or more, at least two of them as long as the longest (its first
// metre may be divided into shorter ones), empty cells between them, none shorter than a tenth of
// that nor longer than it, between them or at the frame's ends. (vecsheet.cpp)
bool scale_bar_cells(const std::vector<std::array<double, 2>>& blocks, double length);

// The pen of the outline of walls drawn solid, of the first `count` items of a list: the heaviest
// pen that draws a fifth of the length of the stroke pairs along a fill at least, the pairs
// `left_out` aside; infinite where none runs along one.
template <class LeftOut>
double outline_pen(const std::vector<Candidate>& list, std::size_t count, LeftOut&& left_out, Fills& fills) {
    std::vector<Candidate> outlines;
    for (std::size_t i = 0; i < count; ++i)
        if (list[i].feature.source == 1 && !left_out(i) && along_a_fill(list[i], fills)) outlines.push_back(list[i]);
    return outlines.empty() ? INFINITY : walls_pen(outlines, outlines.size(), [](std::size_t) { return false; });
}

// (vecwalls.cpp, vecsheet.cpp)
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

// --- The sheet's own line work (vecsheet.cpp) ---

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

// Whether a stroke pair is a row of a table, as of a title block: text stands between its two
// lines, and a line across divides it into cells; or whether a face of it is lettering's.
class Tables {
public:
    Tables(const VecPage& page, const Texts& texts, Search search, Work& work);
    bool row(const Candidate& c);
    bool lettered(const Candidate& c);

private:
    const VecPage& page_;
    const Texts& texts_;
    Texts glyphs_;
    // The letters drawn as line work still on the page, by key.
    std::map<std::uint32_t, KeyBox> letters_;
    std::vector<std::size_t> strokes_;
    std::optional<NearSearch> strokes_near_, texts_near_;
};

// The line work of the sheet: the tiers and extension lines of dimension chains, the rows of a
// title block, the frame and the scale bars. (`texts`: the page's text boxes with those of its
// lettering drawn as line work.)
class SheetParts {
public:
    SheetParts(const VecPage& page, const Texts& texts, Search search, Work& work);
    // Drops the sheet's line work from the walls and the pieces. A scale bar's blocks and frame may
    // be found as either. (`fills`: the page's fills.)
    void drop_from(std::vector<Candidate>& walls, std::vector<Candidate>& pieces, Fills& fills);

private:
    const VecPage& page_;
    const Texts& texts_;
    Search search_;
    Work& work_;
    FaceLines chains_;
    Tables tables_;
};

// --- The gaps between the walls and what fills them (vecdoors.cpp) ---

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
// candidate, and which one stands for a piece depends on how the piece's path was drawn (an
// outline whose middle lies in a fill, light or dark, is a solid wall's).
class Openers {
public:
    Openers(const std::vector<Candidate>& list, const VecPage& page, Search search, Work& work, bool same_kind = true);
    Openings of(std::size_t wi);
    const Candidate& wall(std::size_t i) const { return list_[i]; }
    // Whether a stroke lies inside one of the walls, as its hatch does.
    bool within_a_wall(const VecSeg& s) { return inside_a_wall(mid(s.a, s.b)); }
    // Whether a point lies inside one of the walls.
    bool inside_a_wall(Point p);
    // Whether a stroke is the hatch of one of the walls: inside it, running aslant across it (a cap,
    // or the joint of a pier, runs square across it), so no longer than the thickest wall is thick
    // three times over.
    bool hatches_a_wall(const VecSeg& s);
    // Whether a stroke runs along one of the walls, as one of its faces does.
    // (`beside`: only along a wall whose centre line lies off the band of the list's wall `beside`,
    // running beside it rather than in its line.)
    bool along_a_wall(const VecSeg& s, std::optional<std::size_t> beside = std::nullopt);

private:
    const std::vector<Candidate>& list_;
    double g_;
    bool same_kind_;
    // Whether each wall is drawn solid (asked only of walls of one kind).
    std::vector<char> solid_;
    double half_max_ = 0;
    std::optional<NearSearch> near_;
};

// What fills the gap in a wall: a door (its swing beside the wall, hinged at a jamb, or two sliding
// panels), a window (thin lines along the gap), or nothing; and what the joining of the walls
// (vecjoin.cpp) asks of the strokes about a wall.
class GapEvidence {
public:
    GapEvidence(const std::vector<Candidate>& list, const VecPage& page, Search search, Work& work,
                bool same_kind = true);
    // The built-in type id of the opening from g0 to g1 along the list's wall wi, or empty.
    std::string_view kind(std::size_t wi, double g0, double g1);
    // Whether a stroke closes wall w's band at an end (0: a, 1: b): across it from face to face and
    // no further, as the end of a wall standing free in a room is drawn (the side of a box of
    // furniture runs on beyond the pairs of its lines).
    bool capped(const Candidate& w, int end);
    // Whether a stroke closes the band of a wall `half` thick each way at `at` along it, within
    // `along` (and a tenth of its half thickness across): from face to face and no further.
    bool closed_at(const Axis& ax, double half, double at, double along);
    // At how many places between s0 and s1 along it strokes close such a band so (strokes nearer one
    // another along it than the slack across are at one place).
    int closed_between(const Axis& ax, double half, double s0, double s1);
    // Whether strokes step out from a band `inner` thick each way to one `outer` thick each way at
    // `at` along it, on both sides, from face to face: the outline of a wall running into a pier
    // that stands out of it.
    bool steps_out(const Axis& ax, double inner, double outer, double at);
    // Whether wall w stands free in a room: closed at both ends by a line across its band, nothing
    // drawn reaching its ends from outside (the panel of a sliding door meets its wall's jamb) and
    // nothing inside but its hatch or a fill along all of it: no stroke ending inside off its
    // outline, none running along it, no fill's corner between its ends (a hatch runs aslant from
    // face to face; a box of furniture holds its pillows, a sink, hobs, a middle line or its
    // diagonals, a scale bar its blocks). (vecjoin.cpp)
    bool stands_free(const Candidate& w);
    // Whether lines of its own pen cross the stroke pair w's band about its middle, from beyond one
    // face to beyond the other, five or more in a row at one pitch of half to twice its thickness:
    // the joints of a tiled floor, crossed all along, which pair as a thin wall's faces do (the axes
    // of a structural grid cross a wall metres apart, the faces of a wall crossing it run through it
    // once, and a stair's treads drawn across the wall between its flights have a finer pen).
    // (vecjoin.cpp)
    bool tiled(const Candidate& w);
    // The openings of the list's walls, and which strokes lie along or inside its walls.
    Openers openers;

private:
    bool hinged(const Candidate& w, const Axis& ax, double g0, double g1);
    template <class Visit>
    void lone_arcs(const Axis& ax, double half, double s0, double s1, double r0, Visit&& visit);
    std::optional<double> arc_around(const Axis& ax, Point pivot, Point tip, double r, std::size_t leaf);
    bool free_end(std::size_t leaf, Point pivot, Point tip, double cap);
    bool furniture(std::size_t side, std::size_t leaf, Point pivot);
    NearSearch& lines();
    bool hatches_a_wall(std::size_t seg);

    const VecPage& page_;
    Search search_;
    Work& work_;
    std::vector<std::size_t> evidence_;
    // The strokes by midpoint and by their box, and the fills, the latter looked up once when asked:
    // each fill by its box, or each of its points when it has many (of the fill, and its point or
    // the whole fill).
    std::optional<NearSearch> strokes_, lines_, fills_;
    static constexpr std::uint32_t kWhole = UINT32_MAX;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fill_items_;
    std::vector<std::size_t> beside_;
    // What `free_end` and `furniture` work with: the strokes at a leaf's tip, the strokes walked
    // round a box by the walk's mark, and the ends reached.
    std::vector<std::uint32_t> at_tip_;
    std::vector<std::uint32_t> walked_;
    std::uint32_t walk_ = 0;
    std::vector<Point> front_, next_;
    // What `lone_arcs` works with.
    struct End {
        std::int64_t column = 0;
        Point at;
        std::size_t stroke = 0;
        int end = 0;
    };
    static constexpr std::size_t kNowhere = SIZE_MAX;
    std::vector<End> ends_;
    std::vector<std::size_t> place_, reached_;
    std::vector<std::uint32_t> taken_, followed_;
    std::vector<double> crossings_, places_;
    // Whether each stroke of the page is the hatch of one of the walls, asked once: 1 or 0, -1 not
    // asked yet.
    std::vector<std::int8_t> hatch_;
};

std::vector<Candidate> bridge_doors_with(const std::vector<Candidate>& list, const VecPage& page, Search search,
                                         Work& work);

// --- The pieces that join the walls (vecjoin.cpp) ---

void keep_joined(std::vector<Candidate>& walls, const std::vector<Candidate>& pieces, const VecPage& page,
                 Fills& fills, Search search, Work& work);

}  // namespace razad_planer::vecwalls::detail
