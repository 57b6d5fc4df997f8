/*
 * Turns the strokes and fills of a drawn page into wall candidates and from these picks walls,
 * doors and windows. vec_candidates strips lettering first, then lets four finders append to one
 * shared list in a fixed order: thin strokes come last because they are tested against what the
 * others found. The list is then classified by hatch and colour and thinned out; where two
 * candidates coincide the earlier one stays, so the order of the finders also ranks them.
 * vec_detect builds on that result, drops thin strokes and loose pieces, and looks for openings in
 * the gaps between the walls that remain.
 */
#include "support/reference_vecwalls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "shared/walltype.h"

namespace razad_test::reference {

namespace {

namespace vw = razad_planer::vecwalls;
using razad_shared::model::WallMaterial;
using razad_shared::walltype::Hatch;
using razad_shared::walltype::WallType;
using vw::Candidate;
using vw::Point;
using vw::Rgb;
using vw::VecFill;
using vw::VecPage;
using vw::VecSeg;

constexpr double kPi = 3.14159265358979323846;

// The tag travels in feature.source and steers later stages: thin strokes skip classification and
// are left out by vec_detect, and two walls in line can enclose an opening only when their tags
// agree.
enum Source : std::uint8_t { ThickStroke = 0, StrokePair = 1, FilledShape = 2, ThinStroke = 3 };

double distance(Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); }
double length(const VecSeg& s) { return distance(s.a, s.b); }
double length(const Candidate& c) { return distance(c.a, c.b); }
Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
Point along(Point a, Point b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

double direction(Point a, Point b) { return vw::angle(a, b); }

// min(d, 180 - d) with d the difference reduced modulo 180 into [0, 180).
double folded(double alpha, double beta) {
    // fmod keeps the sign of its first operand, so a negative remainder is lifted by 180. For 2
    // and 179 degrees the remainder -177 becomes 3, and the result is 3: lines on either side of
    // the wrap count as nearly parallel.
    double d = std::fmod(alpha - beta, 180.0);
    if (d < 0) d += 180.0;
    return std::min(d, 180.0 - d);
}

double diagonal(const VecPage& page) { return std::sqrt(page.width * page.width + page.height * page.height); }

// At least one colour component below 240: not near-white.
bool drawn(const Rgb& c) { return c[0] < 240 || c[1] < 240 || c[2] < 240; }

double colour_distance(const Rgb& p, const Rgb& q) {
    const double r = double(p[0]) - q[0], g = double(p[1]) - q[1], b = double(p[2]) - q[2];
    return std::sqrt(r * r + g * g + b * b);
}

double luma(const Rgb& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// The mean of the points.
Point centroid(const std::vector<Point>& pts) {
    Point sum;
    for (const Point& p : pts) sum.x += p.x, sum.y += p.y;
    // An empty list would divide by zero here; both callers skip fills without points first.
    const double n = static_cast<double>(pts.size());
    return {sum.x / n, sum.y / n};
}

// The distance of p from the line through a and b when p's foot lies on the segment (parameter
// 0..1); none otherwise, and none when a = b.
std::optional<double> distance_within(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    if (len2 == 0) return std::nullopt;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (t < 0 || t > 1) return std::nullopt;
    return distance(p, along(a, b, t));
}

// The distance of p from the segment a..b, the foot's parameter clamped to 0..1.
double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The floor of 1e-9 keeps a segment with a = b from dividing by zero: its numerator is 0 as
    // well, so t is 0 and the result is the distance to a.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-9), 0.0, 1.0);
    return distance(p, along(a, b, t));
}

// ---- Lettering drawn as line work ----

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    double cy() const { return (y0 + y1) / 2; }
    void extend(Point p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
};

// A level stroke has height 0 and so cannot pass as a glyph, whereas an upright one of length 10
// and width 0 does.
bool glyph_sized(const Box& r) { return r.height() >= 2 && std::max(r.width(), r.height()) <= 28; }

// Tolerances scale with the taller box: at a height of 10 the heights may differ by 6, the centre
// lines by 5 and the gap between the boxes may reach 12. Overlapping boxes have a negative gap and
// pass that test.
bool neighbours(const Box& r, const Box& q) {
    const double h = std::max(r.height(), q.height());
    return std::abs(r.height() - q.height()) <= 0.6 * h && std::abs(r.cy() - q.cy()) <= 0.5 * h &&
           std::max(q.x0 - r.x1, r.x0 - q.x1) <= 1.2 * h;
}

// Segments and fills are grouped by their path number, one box per path, and a path is kept or
// removed as a whole. Neighbours are counted among all glyph-sized boxes, marked or not, so the
// outcome doesn't depend on the order in which paths are visited.
VecPage strip_lettering(const VecPage& page) {
    std::map<std::uint32_t, Box> boxes;
    auto add = [&](std::uint32_t key, Point p) {
        // The first point of a path becomes the box itself. Starting from a default box would
        // stretch it to the origin and make it too large for a glyph.
        auto [it, added] = boxes.try_emplace(key, Box{p.x, p.y, p.x, p.y});
        if (!added) it->second.extend(p);
    };
    for (const VecSeg& s : page.segs) add(s.path, s.a), add(s.path, s.b);
    for (const VecFill& f : page.fills)
        for (const Point& p : f.pts) add(f.path, p);

    std::vector<std::pair<std::uint32_t, Box>> sized;
    for (const auto& kb : boxes)
        if (glyph_sized(kb.second)) sized.push_back(kb);
    std::set<std::uint32_t> glyphs;
    VecPage out;
    out.texts = page.texts;
    for (const auto& [key, r] : sized) {
        int near = 0;
        for (const auto& [other, q] : sized)
            if (other != key && neighbours(r, q)) ++near;
        // Two neighbours are required, so an isolated pair of small shapes stays on the page as
        // line work.
        if (near >= 2) {
            glyphs.insert(key);
            // The box of a removed glyph joins the page's own text boxes, so that lies_in_text can
            // later drop candidates running through it.
            out.texts.push_back({r.x0, r.y0, r.x1, r.y1});
        }
    }
    for (const VecSeg& s : page.segs)
        if (!glyphs.count(s.path)) out.segs.push_back(s);
    for (const VecFill& f : page.fills)
        if (!glyphs.count(f.path)) out.fills.push_back(f);
    out.scales = page.scales;
    out.width = page.width;
    out.height = page.height;
    return out;
}

// ---- The four ways a wall is drawn ----

Candidate make(const Rgb& rgb, double line_width, double thickness, Source source, bool solid, Point a, Point b,
               WallMaterial material) {
    // Hatch and wall type keep their defaults here; classify_candidate sets them later for the
    // kinds it is called on. The material passed in is what remains when no wall type matches.
    Candidate c;
    c.feature.line_width = line_width;
    c.feature.thickness = thickness;
    c.feature.rgb = rgb;
    c.feature.source = source;
    c.feature.solid = solid;
    c.a = a;
    c.b = b;
    c.material = material;
    return c;
}

// The stroke itself is the wall, so its width serves as the thickness. Being four times as long as
// wide keeps blots out: a stroke 3 wide has to be at least 12 long, and at least m.
void thick_strokes(const std::vector<VecSeg>& strokes, double m, std::vector<Candidate>& out) {
    for (const VecSeg& s : strokes)
        if (s.width >= 1.4 && length(s) >= m && length(s) >= 4 * s.width)
            out.push_back(make(s.rgb, s.width, s.width, ThickStroke, true, s.a, s.b, WallMaterial::Concrete));
}

// A stroke in the frame of its own direction: o is the signed distance of its line from the
// origin, t0 to t1 its extent along the direction. Parallel strokes can then be compared by
// subtracting offsets and intersecting intervals.
struct Line {
    const VecSeg* seg = nullptr;
    double theta = 0;  // degrees
    double c = 0, s = 0;
    double o = 0, t0 = 0, t1 = 0;
    double len() const { return t1 - t0; }
    // The point at offset o and parameter t in this line's frame.
    Point at(double t, double off) const { return {t * c - off * s, t * s + off * c}; }
};

// Even-odd rule.
bool inside(const std::vector<Point>& poly, Point p) {
    bool in = false;
    // j starts at the last point, so the closing edge is included without repeating the first
    // point. For an empty polygon j wraps around, but the loop body doesn't run.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& u = poly[i];
        const Point& v = poly[j];
        // A level edge fails the first comparison, so the division by v.y - u.y is not reached
        // with zero. Counting one end as strictly above and the other as not above makes a corner
        // shared by two edges count correctly.
        if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) in = !in;
    }
    return in;
}

bool in_dark_fill(const std::vector<VecFill>& fills, Point p) {
    for (const VecFill& f : fills)
        if (f.pts.size() >= 3 && luma(f.rgb) < 110 && inside(f.pts, p)) return true;
    return false;
}

// Pairs are formed greedily in order of offset: a free line takes its nearest free parallel that
// overlaps it enough. Line width, colour and fills are checked afterwards, and when the chosen
// partner fails there, no second-nearest one is tried.
void stroke_pairs(const VecPage& page, const std::vector<VecSeg>& strokes, double m, std::vector<Candidate>& out) {
    std::vector<Line> lines;
    for (const VecSeg& s : strokes) {
        if (length(s) < m) continue;
        Line l;
        l.seg = &s;
        l.theta = direction(s.a, s.b);
        l.c = std::cos(l.theta * kPi / 180);
        l.s = std::sin(l.theta * kPi / 180);
        l.o = s.a.y * l.c - s.a.x * l.s;
        const double ta = s.a.x * l.c + s.a.y * l.s, tb = s.b.x * l.c + s.b.y * l.s;
        l.t0 = std::min(ta, tb);
        l.t1 = std::max(ta, tb);
        lines.push_back(l);
    }
    // With ascending offsets the distance w is not negative and the search for a partner can stop
    // at the first line more than 25 away.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& p, const Line& q) { return p.o < q.o; });

    std::vector<bool> free(lines.size(), true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!free[i]) continue;
        const Line& li = lines[i];
        std::optional<std::size_t> best;
        for (std::size_t j = i + 1; j < lines.size() && lines[j].o - li.o <= 25; ++j) {
            const Line& lj = lines[j];
            const double w = lj.o - li.o;
            if (w < 1.4 || !free[j] || folded(li.theta, lj.theta) > 1) continue;
            const double ov = std::min(li.t1, lj.t1) - std::max(li.t0, lj.t0);
            if (ov < 0.6 * std::min(li.len(), lj.len()) || ov < 2 * m || ov < 4 * w) continue;
            if (!best || w < lines[*best].o - li.o) best = j;
        }
        if (!best) continue;
        const Line& lj = lines[*best];
        const double wi = li.seg->width, wj = lj.seg->width;
        // Widths 1.0 and 0.5 differ by 0.5 and pass the limit of 0.55, while 1.0 and 0.4 fail. The
        // constant 0.05 leaves some room for hairlines, where half the width is next to nothing.
        if (std::abs(wi - wj) > std::max(wi, wj) * 0.5 + 0.05) continue;
        if (colour_distance(li.seg->rgb, lj.seg->rgb) > 60) continue;
        const double oc = (li.o + lj.o) / 2;
        const double from = std::max(li.t0, lj.t0), to = std::min(li.t1, lj.t1), tc = (from + to) / 2;
        bool middle = false, outside_i = false, outside_j = false;
        if (!page.fills.empty()) {
            // Three probes at mid-overlap look at the space between the lines and 1.5 beyond each
            // of them. When it is dark outside but not between, the lines are edges of the
            // neighbouring fills and don't enclose a wall.
            middle = in_dark_fill(page.fills, li.at(tc, oc));
            outside_i = in_dark_fill(page.fills, li.at(tc, li.o - 1.5));
            outside_j = in_dark_fill(page.fills, li.at(tc, lj.o + 1.5));
            if (!middle && (outside_i || outside_j)) continue;
        }
        // Both lines are used up, so a stroke belongs to at most one pair.
        free[i] = free[*best] = false;
        out.push_back(make(li.seg->rgb, (wi + wj) / 2, lj.o - li.o, StrokePair, middle && !(outside_i && outside_j),
                           li.at(from, oc), li.at(to, oc), WallMaterial::Brick));
    }
}

void filled_shapes(const std::vector<VecFill>& fills, double m, std::vector<Candidate>& out) {
    for (const VecFill& f : fills) {
        if (!drawn(f.rgb) || f.pts.size() < 3) continue;
        const Point c = centroid(f.pts);
        double sxx = 0, syy = 0, sxy = 0;
        for (const Point& p : f.pts) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
        }
        // The angle of greatest spread of the corner points, from their second moments. A long
        // level rectangle has sxy = 0 and sxx > syy, giving 0; an upright one has sxx < syy,
        // giving atan2(0, negative) / 2, a quarter turn.
        const double phi = std::atan2(2 * sxy, sxx - syy) / 2, ux = std::cos(phi), uy = std::sin(phi);
        double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
        for (const Point& p : f.pts) {
            const double dx = p.x - c.x, dy = p.y - c.y, u = dx * ux + dy * uy, v = -dx * uy + dy * ux;
            umin = std::min(umin, u), umax = std::max(umax, u), vmin = std::min(vmin, v), vmax = std::max(vmax, v);
        }
        const double t = vmax - vmin;
        // A shape 5 thick needs a length of 20. The upper and lower limits on t match the spacing
        // allowed for stroke pairs.
        if (t <= 0 || 4 * t > umax - umin || t < 1.4 || t > 25) continue;
        if (umax - umin < m) continue;
        // The mean of the corners can lie off the centre line, for instance when one long side has
        // extra points. Shifting by vc puts the axis midway between the two sides.
        const double vc = (vmin + vmax) / 2;
        auto point = [&](double u) { return Point{c.x + u * ux - vc * uy, c.y + u * uy + vc * ux}; };
        out.push_back(make(f.rgb, 0, t, FilledShape, true, point(umin), point(umax), WallMaterial::Concrete));
    }
}

void thin_strokes(const std::vector<VecSeg>& strokes, double m, std::vector<Candidate>& out) {
    // The count is taken before the loop, so thin strokes are compared with the candidates of the
    // other finders and not with one another.
    const std::size_t walls = out.size();
    for (const VecSeg& s : strokes) {
        if (s.width >= 1.4 || length(s) < m) continue;
        const double dir = direction(s.a, s.b);
        const Point mid = midpoint(s.a, s.b);
        bool covered = false;
        for (std::size_t k = 0; k < walls && !covered; ++k) {
            const Candidate& c = out[k];
            const std::optional<double> d = distance_within(mid, c.a, c.b);
            // Covered means nearly parallel to a candidate and with the midpoint within half its
            // thickness plus 1: for a wall 10 thick, up to 6 from its axis. This removes the
            // outlines and edge lines of walls already found.
            covered = folded(dir, direction(c.a, c.b)) <= 3 && d && *d <= c.feature.thickness * 0.5 + 1;
        }
        if (!covered)
            out.push_back(
                make(s.rgb, s.width, std::max(s.width, 0.1), ThinStroke, false, s.a, s.b, WallMaterial::Glass));
    }
}

// ---- Hatch and wall type ----

void classify_candidate(Candidate& cand, const VecPage& p, const std::vector<WallType>& types) {
    const double t = cand.feature.thickness;
    std::array<int, 4> buckets{};  // 0, 45, 90, 135
    std::vector<Rgb> colours;
    const VecFill* centre_fill = nullptr;
    if (!(cand.a == cand.b)) {
        for (const VecSeg& s : p.segs) {
            const double len = length(s);
            // Hatch lines are short compared with the wall: at a thickness of 10, strokes up to 30
            // long are considered, while a 45 degree line across it measures about 14.
            if (len <= 0 || len > 3 * std::max(t, 1.0)) continue;
            const std::optional<double> d = distance_within(midpoint(s.a, s.b), cand.a, cand.b);
            // The margin of 0.2 keeps the wall's own outlines out of the count. At thickness 10
            // they run 5 from the axis, and the limit is 4.8.
            if (!d || *d > t * 0.5 - 0.2) continue;
            const double dir = direction(s.a, s.b);
            constexpr std::array<std::pair<double, int>, 5> refs{{{0, 0}, {45, 1}, {90, 2}, {135, 3}, {180, 0}}};
            // The ranges of 12 degrees around the reference directions don't overlap, so the first
            // match is the right one. A stroke at 20 degrees falls in no bucket and doesn't lend
            // its colour either.
            for (const auto& [ref, bucket] : refs)
                if (folded(dir, ref) <= 12) {
                    ++buckets[bucket];
                    colours.push_back(s.rgb);
                    break;
                }
        }
        for (const VecFill& f : p.fills) {
            if (!drawn(f.rgb) || f.pts.empty()) continue;
            const std::optional<double> d = distance_within(centroid(f.pts), cand.a, cand.b);
            if (d && *d <= t * 0.5 + 0.5) {
                centre_fill = &f;
                break;
            }
        }
    }

    const int n = buckets[0] + buckets[1] + buckets[2] + buckets[3];
    // Divides by n, so it may be called only once n is known to be above zero; the branch below
    // requires 3.
    auto share = [&](int bucket) { return double(buckets[bucket]) / n; };
    Hatch code = Hatch::None;
    if (n >= 3) {
        // The two-way patterns are tested before the one-way ones, since shares of 0.65 and 0.35
        // would satisfy both. Such a mix becomes Cross or Grid.
        if (share(3) > 0.3 && share(1) > 0.3) code = Hatch::Cross;
        else if (share(0) > 0.3 && share(2) > 0.3) code = Hatch::Grid;
        else if (share(3) > 0.6) code = Hatch::DiagonalRight;
        else if (share(1) > 0.6) code = Hatch::DiagonalLeft;
        else if (share(2) > 0.6 || share(0) > 0.6) {
            const double dominant = share(0) > 0.6 ? 0 : 90;
            // Horizontal and Vertical are meant relative to the wall, not the page: upright lines
            // in an upright wall differ by 0 degrees and give Horizontal, in a level wall by 90
            // and give Vertical.
            code = folded(direction(cand.a, cand.b), dominant) < 30 ? Hatch::Horizontal : Hatch::Vertical;
        }
    } else if (cand.feature.source == FilledShape || centre_fill) {
        const Rgb& c = centre_fill ? centre_fill->rgb : cand.feature.rgb;
        if (c[0] < 60 && c[1] < 60 && c[2] < 60) code = Hatch::Solid;
    }

    std::optional<Rgb> colour;
    if (!colours.empty()) colour = colours.front();
    else if (centre_fill) colour = centre_fill->rgb;
    const WallType* type = nullptr;
    // Greyish colours say nothing about the type: the largest and smallest component must be at
    // least 41 apart. The first hatch line's colour takes precedence over that of a fill.
    if (colour && *std::max_element(colour->begin(), colour->end()) - *std::min_element(colour->begin(), colour->end()) >= 41) {
        double nearest = 110;
        for (const WallType& wt : types) {
            // A recognised hatch restricts the colour search to types with the same hatch; without
            // one, colour alone decides, up to a distance below 110.
            if (code != Hatch::None && wt.hatch != code) continue;
            const double d = colour_distance(*colour, wt.color);
            if (d < nearest) nearest = d, type = &wt;
        }
    }
    // When colour settles nothing, the first type in the list with this hatch is taken, so the
    // order of the types matters. None and Solid are too common to choose by.
    if (!type && code != Hatch::None && code != Hatch::Solid)
        for (const WallType& wt : types)
            if (wt.hatch == code) {
                type = &wt;
                break;
            }
    if (type) {
        cand.wall_type = type->id;
        cand.material = type->base;
    }
    cand.feature.hatch = code;
}

// ---- In text, duplicates, inside thicker ones ----

bool lies_in_text(const std::vector<std::array<double, 4>>& texts, const Candidate& c) {
    if (texts.empty()) return false;
    int in = 0;
    // Eleven points from end to end are tested, and six of them have to lie in text boxes widened
    // by 1. The break counts a point once even where boxes overlap.
    for (int k = 0; k <= 10; ++k) {
        const Point p = along(c.a, c.b, k / 10.0);
        for (const auto& box : texts)
            if (p.x >= box[0] - 1 && p.x <= box[2] + 1 && p.y >= box[1] - 1 && p.y <= box[3] + 1) {
                ++in;
                break;
            }
    }
    return in > 5;
}

std::vector<Candidate> without_twins(const std::vector<Candidate>& list) {
    std::vector<Candidate> kept;
    for (const Candidate& c : list) {
        const bool twin = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
            // Two candidates may run in opposite directions, so the ends are matched both ways and
            // the smaller sum counts. At thickness 3 that sum must stay below 6.
            const double ends = std::min(distance(c.a, k.a) + distance(c.b, k.b), distance(c.a, k.b) + distance(c.b, k.a));
            return ends < 2 * std::max(c.feature.thickness, 2.0);
        });
        if (!twin) kept.push_back(c);
    }
    return kept;
}

std::vector<Candidate> without_inside(const std::vector<Candidate>& list) {
    std::vector<std::size_t> order(list.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // The thickest candidates go first, and a candidate already dropped doesn't drop others. Only
    // strictly thinner ones can be removed, so equally thick walls leave each other alone.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t p, std::size_t q) { return list[p].feature.thickness > list[q].feature.thickness; });
    std::vector<bool> kept(list.size(), true);
    for (std::size_t x = 0; x < order.size(); ++x) {
        const Candidate& i = list[order[x]];
        if (!kept[order[x]] || i.a == i.b) continue;
        const double ti = i.feature.thickness;
        for (std::size_t y = x + 1; y < order.size(); ++y) {
            const Candidate& j = list[order[y]];
            if (!kept[order[y]] || !(j.feature.thickness < ti)) continue;
            if (folded(direction(i.a, i.b), direction(j.a, j.b)) > 3) continue;
            int near = 0;
            for (int k = 0; k <= 8; ++k) {
                const std::optional<double> d = distance_within(along(j.a, j.b, k / 8.0), i.a, i.b);
                if (d && *d <= ti * 0.5 + 0.5) ++near;
            }
            // Five of the nine sample points inside the thicker wall are enough, so a thin piece
            // that sticks out by less than half is still dropped.
            if (near > 4) kept[order[y]] = false;
        }
    }
    std::vector<Candidate> out;
    for (std::size_t k = 0; k < list.size(); ++k)
        if (kept[k]) out.push_back(list[k]);
    return out;
}

// ---- The recognition: loose pieces, doors and windows ----

std::vector<Candidate> without_loose(const std::vector<Candidate>& list, const VecPage& page) {
    const double d = diagonal(page);
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Candidate& c = list[i];
        // On a page with a diagonal of 1000, a length of 40 survives unconditionally. A shorter
        // piece has to be nearly level or upright and have an end within 4 plus the thickness of
        // another candidate, which may itself be short.
        bool survives = length(c) >= 0.04 * d;
        const double dir = direction(c.a, c.b);
        if (!survives && (folded(dir, 0) <= 10 || folded(dir, 90) <= 10))
            for (const Point& end : {c.a, c.b})
                for (std::size_t j = 0; j < list.size() && !survives; ++j)
                    survives = j != i &&
                               distance_to_segment(end, list[j].a, list[j].b) <= 0.004 * d + list[j].feature.thickness;
        if (survives) out.push_back(c);
    }
    return out;
}

std::vector<Candidate> openings_in_gaps(const std::vector<Candidate>& list, const VecPage& page) {
    std::vector<const VecSeg*> evidence;
    for (const VecSeg& s : page.segs)
        if (drawn(s.rgb) && length(s) > 0) evidence.push_back(&s);
    const std::vector<WallType> types = razad_shared::walltype::builtin_wall_types();
    const double big = std::max(diagonal(page), 1.0) * 0.05;

    std::vector<Candidate> made;
    for (std::size_t wi = 0; wi < list.size(); ++wi) {
        const Candidate& w = list[wi];
        const double len = length(w);
        if (len <= 0) continue;
        const Point a = w.a;
        const Point u{(w.b.x - a.x) / len, (w.b.y - a.y) / len};
        // Positions are measured from the wall's start: s_of runs from 0 at a to len at b, and
        // n_of is the signed distance from the axis.
        auto s_of = [&](Point p) { return (p.x - a.x) * u.x + (p.y - a.y) * u.y; };
        auto n_of = [&](Point p) { return u.x * (p.y - a.y) - u.y * (p.x - a.x); };
        const double thick = w.feature.thickness, t = std::max(thick, 0.5);
        const double dir = direction(w.a, w.b);

        std::optional<double> forward, backward;
        auto offer = [&](double front, double back) {
            // Keeps the nearest neighbour on each side. With len = 100 and t = 4, a front edge at
            // 130 leaves a gap of 30, accepted if big is at least 30; gaps under 6 are ignored.
            if (1.5 * t <= front - len && front - len <= big && (!forward || front < *forward)) forward = front;
            if (1.5 * t <= -back && -back <= big && (!backward || back > *backward)) backward = back;
        };
        for (std::size_t qi = 0; qi < list.size(); ++qi) {
            if (qi == wi) continue;
            const Candidate& q = list[qi];
            const double diff = folded(dir, direction(q.a, q.b));
            const double np = n_of(q.a), nq = n_of(q.b), sp = s_of(q.a), sq = s_of(q.b);
            if (diff <= 2) {
                if (q.feature.source == w.feature.source && std::abs(q.feature.thickness - thick) <= 0.3 * t + 0.3 &&
                    std::max(std::abs(np), std::abs(nq)) <= std::max(thick, 1.5))
                    offer(std::min(sp, sq), std::max(sp, sq));
            } else if (diff >= 60) {
                if (q.feature.source != ThinStroke && !(np * nq > 0) && std::abs(np - nq) >= 1e-9) {
                    // Where the crossing wall meets this axis, by linear interpolation: np = -5 at
                    // sp = 120 and nq = 15 at sq = 140 give 125. Half its thickness to either side
                    // are the faces that bound a gap.
                    const double c = sp + np * (sq - sp) / (np - nq), h = q.feature.thickness / 2;
                    offer(c - h, c + h);
                }
            }
        }

        std::vector<std::array<double, 2>> gaps;
        if (forward) gaps.push_back({len, *forward});
        if (backward) gaps.push_back({*backward, 0});
        for (const auto& [g0, g1] : gaps) {
            const double k = g1 - g0;
            double door = 0, window = 0;
            for (const VecSeg* e : evidence) {
                const Point m = midpoint(e->a, e->b);
                const double sm = s_of(m), nm = n_of(m), diff = folded(direction(e->a, e->b), dir);
                // Door evidence is line work at an angle to the wall, and it may lie up to 1.1 gap
                // widths off the axis because a leaf and its swing reach into the room. Window
                // evidence below has to run along the wall and within its thickness.
                if (diff > 10 && g0 - 0.2 * k <= sm && sm <= g1 + 0.2 * k && std::abs(nm) <= 1.1 * k)
                    door += std::min(length(*e), k);
                if (e->width < 1.4 && diff <= 3 && g0 < sm && sm < g1 && std::abs(nm) <= t * 0.5 + 1)
                    window += std::min(length(*e), k);
            }
            std::string id;
            // Doors take precedence over windows. A gap of 30 needs 18 of slanted line work for a
            // door or 24 of parallel thin lines for a window.
            if (door >= 0.6 * k)
                id = w.material == WallMaterial::Glass || w.feature.source == ThinStroke ? "sia-tuer-glas" : "sia-tuer-holz";
            else if (window >= 0.8 * k && w.feature.source != ThinStroke)
                id = "fenster";
            if (id.empty()) continue;
            const auto type = std::find_if(types.begin(), types.end(), [&](const WallType& wt) { return wt.id == id; });
            if (type == types.end()) continue;
            Candidate opening;
            opening.wall_type = id;
            opening.feature = w.feature;
            opening.a = {a.x + g0 * u.x, a.y + g0 * u.y};
            opening.b = {a.x + g1 * u.x, a.y + g1 * u.y};
            opening.material = type->base;
            made.push_back(opening);
        }
    }
    // A gap between two walls in line is found from both of them, with its ends swapped; the twin
    // test reduces this to one opening.
    return without_twins(made);
}

}  // namespace

std::vector<Candidate> vec_candidates(const VecPage& page) {
    const VecPage p = strip_lettering(page);
    // The basic length all finders share, one percent of the diagonal: 10 on a page of 800 by 600.
    // The floor of 1 on the diagonal keeps it above zero on a page without size.
    const double m = std::max(diagonal(p), 1.0) * 0.01;
    std::vector<VecSeg> strokes;
    for (const VecSeg& s : p.segs)
        if (drawn(s.rgb) && length(s) > 0) strokes.push_back(s);

    std::vector<Candidate> list;
    thick_strokes(strokes, m, list);
    stroke_pairs(p, strokes, m, list);
    filled_shapes(p.fills, m, list);
    thin_strokes(strokes, m, list);

    const std::vector<WallType> types = razad_shared::walltype::builtin_wall_types();
    for (Candidate& c : list)
        if (c.feature.source != ThinStroke) classify_candidate(c, p, types);
    std::vector<Candidate> outside_text;
    for (const Candidate& c : list)
        if (!lies_in_text(p.texts, c)) outside_text.push_back(c);
    // Twins go first, while the list is still in finder order, so a thick stroke outlasts a later
    // candidate on the same ends.
    return without_inside(without_twins(outside_text));
}

double vec_median_line_width(const VecPage& page) {
    std::vector<double> widths;
    for (const VecSeg& s : page.segs)
        if (s.width > 0) widths.push_back(s.width);
    if (widths.empty()) return 0.5;
    std::sort(widths.begin(), widths.end());
    return widths[widths.size() / 2];
}

std::vector<Candidate> vec_detect(const VecPage& page) {
    const double median = vec_median_line_width(page);
    std::vector<Candidate> kept;
    for (const Candidate& c : vec_candidates(page)) {
        const std::uint8_t source = c.feature.source;
        // A median of 0.5 asks for a width of 1.4, a median of 1 for a width of 2. Thin strokes
        // match none of the cases and drop out here.
        if (source == StrokePair || source == FilledShape ||
            (source == ThickStroke && c.feature.line_width >= std::max(2 * median, 1.4)))
            kept.push_back(c);
    }
    std::vector<Candidate> walls = without_loose(kept, page);
    // Evidence for openings is read from the page as given, not from the copy stripped of
    // lettering.
    const std::vector<Candidate> openings = openings_in_gaps(walls, page);
    walls.insert(walls.end(), openings.begin(), openings.end());
    return walls;
}

}  // namespace razad_test::reference
