// Stage B of the CAD wall candidates: stroke pairs, the two faces of a wall drawn as parallel
// lines. A face broken apart where another wall joins it is one line again. Each line pairs with a
// free line beside it, 1.4 to 25 away: one drawn with its own pen before one drawn with another
// (the other face of its wall before the edge of the furniture standing against it), then the
// nearest; not where a line between the two runs along most of the pair, where the partner would
// rather pair with another line (unless the two are a layer drawn against a wall or the joint of a
// double wall), or where a dark fill lies outside a face but not between them. Pairs too short to
// be candidates are pieces, handed out only when asked.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/vecwalls_parts.h"

namespace razad_planer::vecwalls::detail {

namespace {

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

// Whether the edge from a to b crosses the ray from p along x, as the even-odd rule counts it.
bool crosses(Point p, Point a, Point b) {
    return (a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x;
}

// Whether a point lies inside a polygon by the even-odd rule, asking every edge. A polygon with a
// point that is not finite has no inside (nor has its box, which leaves such points out).
bool inside(Point p, const std::vector<Point>& poly) {
    if (!std::all_of(poly.begin(), poly.end(), [](Point q) { return std::isfinite(q.x) && std::isfinite(q.y); }))
        return false;
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if (crosses(p, poly[i], poly[j])) in = !in;
    return in;
}

bool pair_refused(const VecSeg& si, const VecSeg& sj) {
    return std::abs(si.width - sj.width) > std::max(si.width, sj.width) * 0.5 + 0.05 || colour_distance(si.rgb, sj.rgb) > 60;
}

}  // namespace

Fills::Fills(const VecPage& page, Search search, Work& work, double below_luma) : page_(page) {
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
    bands_.resize(kept_.size());
    near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
}

// Of the bands from y0 down, the one that holds height y; the first and last hold all above and
// below. It grows with y, so an edge spanning a height lies in that height's band.
std::size_t Fills::Bands::band(double y) const {
    const double k = std::floor((y - y0) * per_unit);
    const std::size_t last = starts.size() - 2;
    return !(k > 0) ? 0 : k >= static_cast<double>(last) ? last : static_cast<std::size_t>(k);
}

Fills::Bands Fills::bands_of(const std::vector<Point>& pts) {
    Bands b;
    double lo = INFINITY, hi = -INFINITY;
    for (const Point& q : pts) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return b;
        lo = std::min(lo, q.y), hi = std::max(hi, q.y);
    }
    const std::size_t n = pts.size();
    b.y0 = lo;
    // Edge k runs from point k to the point before it. A level edge crosses no ray along x. The
    // first and last band of each edge.
    std::vector<std::array<std::uint32_t, 2>> spans(n);
    // About two edges to a band; fewer bands where the edges are so steep that they would be held
    // more than four times over.
    for (std::size_t bands = std::clamp<std::size_t>(n / 2, 1, std::size_t{1} << 20);; bands = (bands + 1) / 2) {
        b.per_unit = hi > lo ? static_cast<double>(bands) / (hi - lo) : 0;
        b.starts.assign(bands + 1, 0);
        std::size_t held = 0;
        for (std::size_t k = 0, j = n - 1; k < n; j = k++) {
            const double y0 = pts[k].y, y1 = pts[j].y;
            spans[k] = y0 == y1 ? std::array<std::uint32_t, 2>{1, 0}
                                : std::array{static_cast<std::uint32_t>(b.band(std::min(y0, y1))),
                                             static_cast<std::uint32_t>(b.band(std::max(y0, y1)))};
            held += spans[k][1] + 1 - spans[k][0];
        }
        if (held <= 4 * n || bands == 1) break;
    }
    for (const auto& [b0, b1] : spans)
        for (std::uint32_t k = b0; k <= b1; ++k) ++b.starts[k + 1];
    for (std::size_t k = 1; k < b.starts.size(); ++k) b.starts[k] += b.starts[k - 1];
    b.edges.resize(b.starts.back());
    std::vector<std::uint32_t> next(b.starts.begin(), b.starts.end() - 1);
    for (std::uint32_t edge = 0; edge < n; ++edge)
        for (std::uint32_t k = spans[edge][0]; k <= spans[edge][1]; ++k) b.edges[next[k]++] = edge;
    return b;
}

bool Fills::in(std::size_t fill, Point p) {
    const std::vector<Point>& pts = page_.fills[kept_[fill]].pts;
    if (pts.size() < kManyPoints || pts.size() > (std::size_t{1} << 30)) return inside(p, pts);
    if (!bands_[fill]) bands_[fill] = bands_of(pts);
    const Bands& b = *bands_[fill];
    // (A height that is not a number crosses no edge.)
    if (b.starts.empty() || std::isnan(p.y)) return false;
    const std::size_t at = b.band(p.y);
    bool in = false;
    for (std::uint32_t e = b.starts[at]; e < b.starts[at + 1]; ++e) {
        const std::size_t k = b.edges[e];
        if (crosses(p, pts[k], pts[k == 0 ? pts.size() - 1 : k - 1])) in = !in;
    }
    return in;
}

bool Fills::contains(Point p) {
    for (std::uint32_t k : near_->near(point_box(p)))
        if (in(k, p)) return true;
    return false;
}

// Strokes drawn with the same pen: alike in width and colour.
bool same_pen(const VecSeg& a, const VecSeg& b) {
    return std::abs(a.width - b.width) <= 0.1 * std::max(a.width, b.width) + 0.01 && colour_distance(a.rgb, b.rgb) <= 60;
}

namespace {

// The lines of the strokes, with the pieces of a wall's face that another wall's joining broke
// apart made one line again. Collinear pieces (the same direction within one degree and the same
// offset within 0.1, drawn with the same pen) are one face across a gap of at most 25 when a
// parallel line of that pen 1.4 to 25 away and at least `m` long, the wall's other face, runs on
// unbroken across the gap and 1.4 beyond it on both sides. Across an opening both faces break, so
// it stays open: where a line of the pen nearer than every line running across is broken at the
// same place (a piece of it ends where the gap begins and another begins where it ends, within the
// thinnest wall's thickness) and a jamb runs across to it at either end, that line is the wall's
// other face, and the line running across is the face of another wall beside it (a partition that
// an open leaf's tip rests on), where a piece on either side is long enough to pair. (The treads of
// a stair's flights, broken alike by the wall between them, have no jambs.)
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
    // All lines by where they end and where they begin along, at their offset.
    std::vector<Box> ends, begins;
    for (const Line& l : all) ends.push_back({l.t1, l.o, l.t1, l.o}), begins.push_back({l.t0, l.o, l.t0, l.o});
    NearSearch ending(std::move(ends), search == Search::Plain, 16, work);
    NearSearch beginning(std::move(begins), search == Search::Plain, 16, work);
    auto parallel = [&](const Line& x, const Line& row) {
        return folded(x.theta, row.theta) <= 1 && same_pen(page.segs[x.stroke], page.segs[row.stroke]);
    };
    // A point along a line's direction, at an offset.
    auto at = [](const Line& l, double t, double o) { return Point{t * l.c - o * l.s, t * l.s + o * l.c}; };
    // Whether a stroke runs from p to q, as a jamb runs from face to face.
    std::optional<NearSearch> strokes_near;
    auto jamb = [&](Point p, Point q) {
        constexpr double kOn = FaceLines::kOn;
        if (!strokes_near) {
            std::vector<Box> boxes;
            for (std::size_t k : strokes) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
            strokes_near.emplace(std::move(boxes), search == Search::Plain, 16, work);
        }
        for (std::uint32_t k : strokes_near->near(point_box(p).grown(kOn))) {
            const VecSeg& s = page.segs[strokes[k]];
            if ((length(s.a, p) <= kOn && length(s.b, q) <= kOn) || (length(s.b, p) <= kOn && length(s.a, q) <= kOn))
                return true;
        }
        return false;
    };
    // (`face`: whether a piece on either side is long enough to pair, a face rather than a stroke
    // of lettering.)
    auto other_face_across = [&](const Line& row, double g0, double g1, bool face) {
        // The other face runs across the middle of the gap: the nearest such line.
        const double middle = (g0 + g1) / 2;
        double across = INFINITY;
        for (std::uint32_t k : faces.near({middle, row.o - 25, middle, row.o + 25})) {
            const Line& x = all[long_lines[k]];
            if (x.t0 <= g0 - 1.4 && x.t1 >= g1 + 1.4 && x.o >= row.o - 25 && x.o <= row.o + 25 &&
                std::abs(x.o - row.o) >= 1.4 && parallel(x, row))
                across = std::min(across, std::abs(x.o - row.o));
        }
        if (!std::isfinite(across)) return false;
        if (!face) return true;
        // No nearer line broken at the same place, a jamb closing the gap from the row to it.
        constexpr double kSlack = 1.4;
        const Point g0_at = at(row, g0, row.o), g1_at = at(row, g1, row.o);
        for (std::uint32_t k : ending.near({g0 - kSlack, row.o - across, g0 + kSlack, row.o + across})) {
            const Line& x = all[k];
            const double off = std::abs(x.o - row.o);
            if (off < 1.4 || off >= across || std::abs(x.t1 - g0) > kSlack || !parallel(x, row)) continue;
            for (std::uint32_t j : beginning.near({g1 - kSlack, x.o - 0.1, g1 + kSlack, x.o + 0.1})) {
                const Line& y = all[j];
                if (std::abs(y.o - x.o) <= 0.1 && std::abs(y.t0 - g1) <= kSlack && parallel(y, x) &&
                    (jamb(g0_at, at(x, x.t1, x.o)) || jamb(g1_at, at(y, y.t0, y.o))))
                    return false;
            }
        }
        return true;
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
                const Line& p = all[row[j - 1]];
                if (g1 - g0 > 1e-6 && !other_face_across(face, g0, g1, std::max(p.t1 - p.t0, q.t1 - q.t0) >= m))
                    break;
                face.t1 = std::max(face.t1, q.t1);
                face.joined = true;
            }
            out.push_back(face);
            i = j;
        }
    }
    return out;
}

}  // namespace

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
    // Distances that differ by no more than the rounding of a turned page's offsets are equal.
    constexpr double kEqual = 1e-6;
    // The partner of line i among the free lines after it: a face pairs with a line drawn with its
    // own pen before one drawn with another (the other face of its wall before the edge of the
    // furniture standing against it), and then with the nearest; of two at one place, with the one
    // running along more of it (the face before the cap of a wall ending on it, drawn over it). Its
    // distance, whether the pens are the same, and how far the two run along each other.
    struct Partner {
        std::size_t line = 0;
        double w = 0;
        bool same = false;
        double along = 0;
        bool before(const Partner& o) const {
            if (same != o.same) return same;
            if (std::abs(w - o.w) > kEqual) return w < o.w;
            return std::abs(along - o.along) > kEqual ? along > o.along : line < o.line;
        }
    };
    // (`before`: among the free lines before it instead, with the distance counted the other way.)
    // A pair holds no line between its two that runs along most of it (a line of furniture does
    // not pair across a wall with another one), unless neither of the two would pair with that line
    // for its pen and it is drawn thinner (the edge of a fixture drawn much thinner, reaching into a
    // wall; the joints of a floor on both sides of a wall do not pair across its heavier faces).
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
                const Partner p{j, w, same_pen(si, sj), ov};
                if (best && !p.before(*best)) continue;
                work.used += around.size();
                if (std::any_of(around.begin(), around.end(), [&](const auto& k) {
                        const Line& lk = lines[k.first];
                        const VecSeg& sk = page.segs[lk.stroke];
                        return k.second >= 0.1 && k.second < w - 0.1 &&
                               std::min(t1, lk.t1) - std::max(t0, lk.t0) >= 0.5 * ov &&
                               (!pair_refused(sk, si) || !pair_refused(sk, sj) ||
                                sk.width > std::max(si.width, sj.width));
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
    // Distances that differ by no more than the drawing's rounding: lines at one pitch.
    constexpr double kPitch = 0.01;
    // The candidates first, then (when asked) the pieces among the lines left free.
    for (const bool pass : {false, true}) {
        if (pass && !out.pieces) break;
        pieces = pass;
        for (std::size_t i = 0; i < lines.size() && !work.spent(); ++i) {
            if (!free[i] || !(pieces || full[i])) continue;
            const Line& li = lines[i];
            std::optional<Partner> partner = partner_of(i);
            if (!partner) continue;
            // The first free line of the partner's pen drawn at its place (within 0.1 of its offset),
            // other than this one, that fits.
            auto at_partners_place = [&](std::size_t p, auto&& fits) -> std::optional<std::size_t> {
                const VecSeg& sp = page.segs[lines[p].stroke];
                const auto n = static_cast<std::ptrdiff_t>(lines.size());
                for (const std::ptrdiff_t step : {-1, 1})
                    for (auto k = static_cast<std::ptrdiff_t>(p) + step;
                         k >= 0 && k < n && std::abs(lines[k].o - lines[p].o) <= 0.1; k += step) {
                        const auto at = static_cast<std::size_t>(k);
                        if (at != i && free[at] && same_pen(page.segs[lines[at].stroke], sp) && fits(at)) return at;
                    }
                return std::nullopt;
            };
            // Of the lines drawn at the partner's place, one beginning and ending where this line does
            // (within the pair's width, a mitred corner, and the thinnest wall) is the partner before
            // one that does not: the inner face of a wall broken at a window before the face of a
            // layer drawn against it, running on across the window.
            auto matches_this = [&, slack = partner->w + 1.4](std::size_t k) {
                return std::abs(lines[k].t0 - li.t0) <= slack && std::abs(lines[k].t1 - li.t1) <= slack;
            };
            if (!pieces && !matches_this(partner->line))
                if (const std::optional<std::size_t> k = at_partners_place(partner->line, matches_this))
                    *partner = {*k, lines[*k].o - li.o, same_pen(page.segs[li.stroke], page.segs[lines[*k].stroke]),
                                std::min(lines[*k].t1, li.t1) - std::max(lines[*k].t0, li.t0)};
            // A partner that would rather pair with another line, beyond it or between the two, is
            // left to that line (the other face of its wall before the edge of a door leaf or of
            // furniture); not where the two are a layer drawn against a wall or the joint of a double
            // wall, all lines drawn with one pen and the layer or joint narrower than the wall asked
            // for: the line beyond is the layer's outer line, the last one, or the face of a wall of
            // its own, whose other face lies farther beyond and is no joint of a tiled floor, one of
            // a row of lines at one pitch. A joint as wide as the wall is one where a wall of another
            // thickness lies beyond it (three lines at one pitch alone are rather a window's).
            // The shells of a double wall are walls, long for their thickness: boxes standing side by
            // side (cupboards along a wall) pair only into pieces and are none. Of two lines beside
            // the partner, whichever is nearer, one running along it for twice as much as the other,
            // which runs along less than half of it, comes first (a wall's face pairs with its other
            // face, not with a door leaf drawn against it), and so does one beginning and ending
            // where the partner does where the other does not (the wall's other face before the line
            // of an insulation running on past a window's jamb); each where its pen is as good, and
            // then no joint of one width with the wall is asked for, nor is the line running along
            // less than half of the partner (a leaf farther off the face than the wall is thick) the
            // face of a wall whose layer the partner's wall would be.
            const Partner asked{i, partner->w, partner->same, partner->along};
            const VecSeg& sp = page.segs[lines[partner->line].stroke];
            const Line& lp = lines[partner->line];
            auto along_partner = [&](std::size_t k) {
                return std::min(lines[k].t1, lp.t1) - std::max(lines[k].t0, lp.t0);
            };
            const double asked_along = along_partner(i), half_partner = 0.5 * (lp.t1 - lp.t0);
            // The partner drawn twice, a free copy of its pen along all of it (the shared face of two
            // walls drawn against each other, of one thickness or not): one copy pairs on each side.
            auto drawn_twice = [&]() {
                return at_partners_place(partner->line, [&](std::size_t k) {
                           return along_partner(k) >= 0.9 * (lp.t1 - lp.t0);
                       }).has_value();
            };
            bool left = false;
            for (const bool towards : {false, true}) {
                free[i] = 0;  // the line asking is no choice of the partner's
                const std::optional<Partner> other = partner_of(partner->line, towards);
                bool rather = other && other->before(asked), decided = false, along_less = false;
                if (other && !pieces && !towards && drawn_twice()) rather = false;
                else if (other && !pieces) {
                    const double other_along = along_partner(other->line);
                    // Whether a line begins and ends where the partner does, within the thicker
                    // pair's width (a mitred corner) and the thinnest wall.
                    auto matches = [&](std::size_t k) {
                        const double slack = std::max(asked.w, other->w) + 1.4;
                        return std::abs(lines[k].t0 - lp.t0) <= slack && std::abs(lines[k].t1 - lp.t1) <= slack;
                    };
                    if ((other->same || !asked.same) && asked_along < half_partner && other_along >= 2 * asked_along)
                        rather = decided = along_less = true;
                    else if ((other->same || !asked.same) && matches(other->line) && !matches(i))
                        rather = decided = true;
                    else if ((asked.same || !other->same) && other_along < half_partner &&
                             asked_along >= 2 * other_along)
                        rather = false, decided = true;
                }
                if (rather && !pair_refused(sp, page.segs[lines[other->line].stroke])) {
                    bool joint = false;
                    if (!pieces && !towards && asked.same && other->same && asked.w > other->w - kPitch) {
                        free[partner->line] = 0;
                        const std::optional<Partner> beyond = partner_of(other->line);
                        const bool tie = asked.w <= other->w + kPitch;
                        joint = !beyond && !tie && !along_less;
                        // In a tie the line beyond is the face of a wall of its own where that wall is
                        // of another thickness, or where the four lines are the only ones at the
                        // pitch, whatever the pen of the others, paired or not (the rows of a title
                        // block, the joints of a floor run on at it), and run along ten times the
                        // pitch at least, long for their thickness as walls are (the treads of a short
                        // flight of stairs are not).
                        const bool alike = beyond && std::abs(beyond->w - other->w) <= 0.1 * other->w;
                        auto at_pitch = [&](const std::optional<Partner>& x, double w) {
                            return x && (x->same || (tie && alike)) && std::abs(x->w - w) <= 0.1 * w;
                        };
                        auto pitch_before = [&]() {
                            for (std::size_t k = i; k-- > 0 && lines[k].o >= li.o - 1.1 * asked.w;)
                                if (lines[k].o <= li.o - 0.9 * asked.w && folded(lines[k].theta, li.theta) <= 1 &&
                                    std::min(lines[k].t1, li.t1) - std::max(lines[k].t0, li.t0) >= 0.5 * (li.t1 - li.t0))
                                    return true;
                            return false;
                        };
                        if (beyond && beyond->same && (!tie || (!decided && (!alike || (asked_along >= 10 * asked.w && !pitch_before()))))) {
                            free[other->line] = 0;
                            const std::optional<Partner> next = partner_of(beyond->line);
                            free[other->line] = 1;
                            joint = !at_pitch(next, beyond->w);
                        }
                        free[partner->line] = 1;
                    }
                    left = !joint;
                }
                free[i] = 1;
                if (left) break;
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

}  // namespace razad_planer::vecwalls::detail
