// Reading walls from the line work of a CAD PDF page: the wall candidates (thick strokes, stroke
// pairs, filled shapes, thin strokes; hatch and type; without lettering, duplicates and pieces
// inside thicker ones) and the recognition that keeps the convincing ones and adds doors and
// windows. The stages that compare pairs find their partners through `NearSearch`.
#include "planer/walls/vecwalls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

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
    double d = std::fmod(alpha - beta, 180.0);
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

bool neighbours(const KeyBox& r, const KeyBox& q) {
    const double h = std::max(r.h(), q.h());
    const double vertical = std::abs((r.y0 + r.y1) / 2 - (q.y0 + q.y1) / 2);
    const double gap = std::max(q.x0 - r.x1, r.x0 - q.x1);
    return std::abs(r.h() - q.h()) <= 0.6 * h && vertical <= 0.5 * h && gap <= 1.2 * h;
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
        if (count >= 2) {
            glyph_keys.push_back(keys[i]);
            out.texts.push_back({sized[i].x0, sized[i].y0, sized[i].x1, sized[i].y1});
        }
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

// The dark fills of a page and the test whether a point lies in any of them.
class DarkFills {
public:
    DarkFills(const VecPage& page, Search search, Work& work) : page_(page) {
        std::vector<Box> boxes;
        for (std::size_t i = 0; i < page.fills.size(); ++i) {
            const VecFill& f = page.fills[i];
            const double luma = 0.299 * f.rgb[0] + 0.587 * f.rgb[1] + 0.114 * f.rgb[2];
            if (f.pts.size() < 3 || luma >= 110) continue;
            KeyBox b;
            for (const Point& p : f.pts) b.add(p);
            dark_.push_back(i);
            boxes.push_back({b.x0, b.y0, b.x1, b.y1});
        }
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    }
    bool contains(Point p) {
        for (std::uint32_t k : near_->near(point_box(p)))
            if (inside(p, page_.fills[dark_[k]].pts)) return true;
        return false;
    }

private:
    const VecPage& page_;
    std::vector<std::size_t> dark_;
    std::optional<NearSearch> near_;
};

void stroke_pairs(const VecPage& page, const std::vector<std::size_t>& strokes, double m, Search search, Work& work,
                  std::vector<Candidate>& out) {
    std::vector<Line> lines;
    for (std::size_t k : strokes)
        if (length(page.segs[k].a, page.segs[k].b) >= m) lines.push_back(line_of(page.segs[k], k));
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.o < b.o; });
    // Partners lie within one degree: the lines by whole degree of direction, each in offset
    // order (the plain search keeps all lines in one group).
    const bool plain = search == Search::Plain;
    std::vector<std::vector<std::size_t>> by_degree(plain ? 1 : 180);
    for (std::size_t i = 0; i < lines.size(); ++i)
        by_degree[plain ? 0 : static_cast<std::size_t>(std::clamp(lines[i].theta, 0.0, 179.999))].push_back(i);
    std::vector<char> free(lines.size(), 1);
    std::optional<DarkFills> dark;
    if (!page.fills.empty()) dark.emplace(page, search, work);
    for (std::size_t i = 0; i < lines.size() && !work.spent(); ++i) {
        if (!free[i]) continue;
        const Line& li = lines[i];
        std::optional<std::size_t> best;
        double best_w = 0;
        auto consider = [&](std::size_t j) {
            const Line& lj = lines[j];
            const double w = lj.o - li.o;
            if (w < 1.4 || !free[j] || folded(li.theta, lj.theta) > 1) return;
            const double ov = std::min(li.t1, lj.t1) - std::max(li.t0, lj.t0);
            const double shorter = std::min(li.t1 - li.t0, lj.t1 - lj.t0);
            if (ov < 0.6 * shorter || ov < 2 * m || ov < 4 * w) return;
            if (!best || w < best_w || (w == best_w && j < *best)) best = j, best_w = w;
        };
        const int degree = static_cast<int>(std::clamp(li.theta, 0.0, 179.999));
        for (int d = plain ? 0 : -2; d <= (plain ? 0 : 2); ++d) {
            const auto& group = by_degree[plain ? 0 : static_cast<std::size_t>((degree + d + 180) % 180)];
            auto from = std::upper_bound(group.begin(), group.end(), i);
            std::size_t looked = 0;
            for (auto it = from; it != group.end() && lines[*it].o - li.o <= 25; ++it, ++looked) consider(*it);
            work.used += looked + 1;
        }
        if (!best) continue;
        const Line& lj = lines[*best];
        const VecSeg& si = page.segs[li.stroke];
        const VecSeg& sj = page.segs[lj.stroke];
        if (std::abs(si.width - sj.width) > std::max(si.width, sj.width) * 0.5 + 0.05) continue;
        if (colour_distance(si.rgb, sj.rgb) > 60) continue;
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
        free[i] = free[*best] = 0;
        Candidate c;
        c.feature.line_width = (si.width + sj.width) / 2;
        c.feature.thickness = best_w;
        c.feature.rgb = si.rgb;
        c.feature.source = 1;
        c.feature.solid = middle && !(outside_i && outside_j);
        c.a = at(oc, ta);
        c.b = at(oc, tb);
        c.material = Material::Brick;
        out.push_back(std::move(c));
    }
}

// --- Stage C: filled shapes ---

void filled_shapes(const VecPage& page, double m, std::vector<Candidate>& out) {
    for (const VecFill& f : page.fills) {
        if (!dark_enough(f.rgb) || f.pts.size() < 3) continue;
        Point c{0, 0};
        for (const Point& p : f.pts) c = c + p;
        c = c * (1.0 / static_cast<double>(f.pts.size()));
        double sxx = 0, syy = 0, sxy = 0;
        for (const Point& p : f.pts) {
            const Point d = p - c;
            sxx += d.x * d.x, syy += d.y * d.y, sxy += d.x * d.y;
        }
        const double phi = std::atan2(2 * sxy, sxx - syy) / 2;
        const double cp = std::cos(phi), sp = std::sin(phi);
        double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
        for (const Point& p : f.pts) {
            const Point d = p - c;
            const double u = d.x * cp + d.y * sp, v = -d.x * sp + d.y * cp;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        const double t = v1 - v0;
        if (!(t > 0) || 4 * t > u1 - u0 || t < 1.4 || t > 25) continue;
        const double vc = (v0 + v1) / 2;
        auto at = [&](double u) { return Point{c.x + u * cp - vc * sp, c.y + u * sp + vc * cp}; };
        Candidate cand;
        cand.a = at(u0);
        cand.b = at(u1);
        if (candidate_length(cand) < m) continue;
        cand.feature.thickness = t;
        cand.feature.rgb = f.rgb;
        cand.feature.source = 2;
        cand.feature.solid = true;
        cand.material = Material::Concrete;
        out.push_back(std::move(cand));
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

void classify(std::vector<Candidate>& list, const VecPage& page, PageIndex& index,
              const std::vector<WallType>& types, Work& work) {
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

bool in_text_with(NearSearch& near, const Texts& texts, const Candidate& c) {
    if (texts.empty()) return false;
    int in = 0;
    for (int k = 0; k <= 10; ++k) {
        const Point p = c.a + (c.b - c.a) * (k / 10.0);
        for (std::uint32_t i : near.near(point_box(p))) {
            const auto& t = texts[i];
            if (p.x >= t[0] - 1 && p.x <= t[2] + 1 && p.y >= t[1] - 1 && p.y <= t[3] + 1) {
                ++in;
                break;
            }
        }
    }
    return in > 5;
}

NearSearch text_search(const Texts& texts, Search search, Work& work) {
    std::vector<Box> boxes;
    for (const auto& t : texts) boxes.push_back(Box{t[0], t[1], t[2], t[3]}.grown(1));
    return NearSearch(std::move(boxes), search == Search::Plain, 16, work);
}

double end_distance(const Candidate& c, const Candidate& k) {
    auto d = [](Point p, Point q) { return length(p, q); };
    return std::min(d(c.a, k.a) + d(c.b, k.b), d(c.a, k.b) + d(c.b, k.a));
}

std::vector<Candidate> dedup_with(const std::vector<Candidate>& list, Search search, Work& work) {
    // Ends of the candidates; a duplicate has an end within its reach of one end of a kept one.
    std::vector<Box> ends;
    for (const Candidate& c : list) {
        ends.push_back(point_box(c.a));
        ends.push_back(point_box(c.b));
    }
    NearSearch near(std::move(ends), search == Search::Plain, 8, work);
    std::vector<char> kept(list.size(), 0);
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i) {
        const Candidate& c = list[i];
        const double reach = 2 * std::max(c.feature.thickness, 2.0);
        bool twin = false;
        for (std::uint32_t e : near.near(point_box(c.a).grown(reach))) {
            const std::size_t k = e / 2;
            if (k >= i || !kept[k]) continue;
            if (end_distance(c, list[k]) < reach) {
                twin = true;
                break;
            }
        }
        if (twin) continue;
        kept[i] = 1;
        out.push_back(c);
    }
    return out;
}

void drop_inside(std::vector<Candidate>& list, Search search, Work& work) {
    std::vector<std::size_t> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return list[a].feature.thickness > list[b].feature.thickness;
    });
    std::vector<std::size_t> rank(list.size());
    for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, 0));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    std::vector<char> kept(list.size(), 1);
    for (std::size_t r = 0; r < order.size() && !work.spent(); ++r) {
        const std::size_t i = order[r];
        const Candidate& ci = list[i];
        if (!kept[i] || ci.a == ci.b) continue;
        const double ti = ci.feature.thickness;
        const double reach = ti * 0.5 + 0.5;
        const double di = angle(ci.a, ci.b);
        for (std::uint32_t j : near.near(candidate_box(ci, reach))) {
            const Candidate& cj = list[j];
            if (rank[j] <= r || !kept[j] || !(cj.feature.thickness < ti)) continue;
            if (folded(di, angle(cj.a, cj.b)) > 3) continue;
            int on = 0;
            for (int k = 0; k <= 8; ++k)
                if (on_segment(cj.a + (cj.b - cj.a) * (k / 8.0), ci.a, ci.b, reach)) ++on;
            if (on > 4) kept[j] = 0;
        }
    }
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (kept[i]) out.push_back(std::move(list[i]));
    list = std::move(out);
}

std::vector<Candidate> candidates_with(const VecPage& page, Search search, Work& work) {
    const VecPage p = strip_text_with(page, search, work);
    const double m = std::max(diagonal(p), 1.0) * 0.01;
    std::vector<std::size_t> strokes;
    for (std::size_t k = 0; k < p.segs.size(); ++k)
        if (dark_enough(p.segs[k].rgb) && length(p.segs[k].a, p.segs[k].b) > 0 &&
            std::isfinite(length(p.segs[k].a, p.segs[k].b)))
            strokes.push_back(k);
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
    stroke_pairs(p, strokes, m, search, work, list);  // B
    filled_shapes(p, m, list);                        // C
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
    {
        PageIndex index(p, search, work);
        classify(list, p, index, razad_shared::walltype::builtin_wall_types(), work);
    }
    // F: not in text.
    {
        NearSearch near = text_search(p.texts, search, work);
        std::erase_if(list, [&](const Candidate& c) { return in_text_with(near, p.texts, c); });
    }
    list = dedup_with(list, search, work);  // G
    drop_inside(list, search, work);        // H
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

std::vector<Candidate> drop_loose_with(const std::vector<Candidate>& list, const VecPage& page, Search search,
                                       Work& work) {
    const double d = diagonal(page);
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, 0.004 * d + c.feature.thickness));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    auto touches = [&](std::size_t i, Point end) {
        for (std::uint32_t k : near.near(point_box(end))) {
            if (k == i) continue;
            const Candidate& o = list[k];
            if (segment_distance(end, o.a, o.b) <= 0.004 * d + o.feature.thickness) return true;
        }
        return false;
    };
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i) {
        const Candidate& c = list[i];
        bool keep = candidate_length(c) >= 0.04 * d;
        if (!keep) {
            const double dir = angle(c.a, c.b);
            keep = (folded(dir, 0) <= 10 || folded(dir, 90) <= 10) && (touches(i, c.a) || touches(i, c.b));
        }
        if (keep) out.push_back(c);
    }
    return out;
}

std::vector<Candidate> bridge_doors_with(const std::vector<Candidate>& list, const VecPage& page, Search search,
                                         Work& work) {
    std::vector<std::size_t> evidence;
    std::vector<Box> mids;
    for (std::size_t k = 0; k < page.segs.size(); ++k) {
        const VecSeg& s = page.segs[k];
        if (!dark_enough(s.rgb) || !(length(s.a, s.b) > 0)) continue;
        evidence.push_back(k);
        mids.push_back(point_box(mid(s.a, s.b)));
    }
    NearSearch strokes(std::move(mids), search == Search::Plain, 8, work);
    std::vector<Box> boxes;
    double half_max = 0;
    for (const Candidate& c : list) {
        boxes.push_back(candidate_box(c, 0));
        if (std::isfinite(c.feature.thickness)) half_max = std::max(half_max, c.feature.thickness / 2);
    }
    NearSearch walls(std::move(boxes), search == Search::Plain, 16, work);
    const std::vector<WallType> types = razad_shared::walltype::builtin_wall_types();
    const double g = std::max(diagonal(page), 1.0) * 0.05;
    std::vector<Candidate> made;
    for (std::size_t wi = 0; wi < list.size() && !work.spent(); ++wi) {
        const Candidate& w = list[wi];
        const double l = candidate_length(w);
        if (!(l > 0)) continue;
        const Point a = w.a;
        const Point u = (w.b - w.a) * (1 / l);
        auto along = [&](Point p) { return dot(p - a, u); };
        auto across = [&](Point p) { return u.x * (p.y - a.y) - u.y * (p.x - a.x); };
        auto at = [&](double s, double n) { return Point{a.x + s * u.x - n * u.y, a.y + s * u.y + n * u.x}; };
        auto region = [&](double s0, double s1, double n) {
            Box b = box_of(at(s0, -n), at(s1, n));
            const Box c = box_of(at(s0, n), at(s1, -n));
            return Box{std::min(b.x0, c.x0), std::min(b.y0, c.y0), std::max(b.x1, c.x1), std::max(b.y1, c.y1)};
        };
        const double tw = w.feature.thickness;
        const double t = std::max(tw, 0.5);
        const double dir = angle(w.a, w.b);
        std::optional<double> front, back;
        auto look = [&](const Box& q) {
            for (std::uint32_t k : walls.near(q)) {
                if (k == wi) continue;
                const Candidate& o = list[k];
                const double dd = folded(dir, angle(o.a, o.b));
                const double np = across(o.a), nq = across(o.b);
                const double sp = along(o.a), sq = along(o.b);
                double f, b;
                if (dd <= 2) {
                    if (o.feature.source != w.feature.source || std::abs(o.feature.thickness - tw) > 0.3 * t + 0.3 ||
                        std::max(std::abs(np), std::abs(nq)) > std::max(tw, 1.5))
                        continue;
                    f = std::min(sp, sq), b = std::max(sp, sq);
                } else if (dd >= 60) {
                    if (o.feature.source == 3 || np * nq > 0 || !(std::abs(np - nq) >= 1e-9)) continue;
                    const double c = sp + np * (sq - sp) / (np - nq);
                    const double h = o.feature.thickness / 2;
                    f = c - h, b = c + h;
                } else {
                    continue;
                }
                if (1.5 * t <= f - l && f - l <= g && (!front || f < *front)) front = f;
                if (1.5 * t <= -b && -b <= g && (!back || b > *back)) back = b;
            }
        };
        const double side = std::max(tw, 1.5) + 1;
        look(region(l, l + g + half_max + 1, side));
        look(region(-g - half_max - 1, 0, side));
        auto fill_gap = [&](double g0, double g1) {
            const double k = g1 - g0;
            double door = 0, window = 0;
            const Box reach = region(g0 - 0.2 * k, g1 + 0.2 * k, std::max(1.1 * k, t * 0.5 + 1)).grown(1e-6);
            // In page order: the sums are the same to the last bit whatever the search.
            for (std::uint32_t e : strokes.near(reach, true)) {
                const VecSeg& s = page.segs[evidence[e]];
                const Point mp = mid(s.a, s.b);
                const double sm = along(mp), nm = across(mp);
                const double ds = folded(angle(s.a, s.b), dir);
                const double piece = std::min(length(s.a, s.b), k);
                if (ds > 10 && g0 - 0.2 * k <= sm && sm <= g1 + 0.2 * k && std::abs(nm) <= 1.1 * k) door += piece;
                if (s.width < 1.4 && ds <= 3 && g0 < sm && sm < g1 && std::abs(nm) <= t * 0.5 + 1) window += piece;
            }
            std::string_view id;
            if (door >= 0.6 * k)
                id = w.material == Material::Glass || w.feature.source == 3 ? "sia-tuer-glas" : "sia-tuer-holz";
            else if (window >= 0.8 * k && w.feature.source != 3)
                id = "fenster";
            else
                return;
            auto type = std::find_if(types.begin(), types.end(), [&](const WallType& x) { return x.id == id; });
            if (type == types.end()) return;
            Candidate c;
            c.wall_type = type->id;
            c.feature = w.feature;
            c.a = a + u * g0;
            c.b = a + u * g1;
            c.material = type->base;
            made.push_back(std::move(c));
        };
        if (front) fill_gap(l, *front);
        if (back) fill_gap(*back, 0);
    }
    return dedup_with(made, search, work);
}

std::vector<Candidate> detect_from(const VecPage& page, const std::vector<Candidate>& all, Search search,
                                   Work& work) {
    const double bound = std::max(2 * median_width(page), 1.4);
    std::vector<Candidate> kept;
    for (const Candidate& c : all) {
        const std::uint8_t s = c.feature.source;
        if (s == 1 || s == 2 || (s == 0 && c.feature.line_width >= bound)) kept.push_back(c);
    }
    std::vector<Candidate> walls = drop_loose_with(kept, page, search, work);
    std::vector<Candidate> doors = bridge_doors_with(walls, page, search, work);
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
    return detect_from(page, candidates_with(page, search, work), search, work);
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
    r.candidates = candidates_with(page, Search::Grid, work);
    if (!work.spent()) r.walls = detect_from(page, r.candidates, Search::Grid, work);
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
