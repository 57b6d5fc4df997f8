// The wall candidates of a CAD page, stage by stage: the lettering taken out (stage 0), then thick
// strokes (A), stroke pairs (B), filled shapes (C) and thin strokes along none of them (D); each
// given its hatch and a guessed type (E); then those lying in text (F), the duplicates (G) and
// those inside thicker ones (H) dropped. When asked, the pieces too short to be candidates are
// handed out too, cleaned up the same way, for the recognition to keep where they join the walls.
// Stages 0 and B have files of their own (vecletters.cpp, vecpairs.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/vecwalls_parts.h"

namespace razad_planer::vecwalls::detail {

namespace {

using razad_shared::walltype::Hatch;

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

}  // namespace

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

namespace {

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

}  // namespace

bool in_text_with(NearSearch& near, const Texts& texts, const Candidate& c) {
    if (texts.empty()) return false;
    int in = 0;
    for (int k = 0; k <= 10; ++k) in += point_in_text(near, texts, c.a + (c.b - c.a) * (k / 10.0));
    return in > 5;
}

NearSearch text_search(const Texts& texts, Search search, Work& work) {
    std::vector<Box> boxes;
    for (const auto& t : texts) boxes.push_back(Box{t[0], t[1], t[2], t[3]}.grown(1));
    return NearSearch(std::move(boxes), search == Search::Plain, 16, work);
}

namespace {

// Stage F: whether a candidate lies in text. Line work made of lettering lies wholly inside the
// text, so a candidate in text that runs out of it at both ends is none: a wall that a room's name,
// wider than the room, straddles.
bool lies_in_text(NearSearch& near, const Texts& texts, const Candidate& c) {
    return in_text_with(near, texts, c) && (point_in_text(near, texts, c.a) || point_in_text(near, texts, c.b));
}

// Whether two candidates have nearly the same ends: the distances of their ends, taken in one order
// or the other, sum to less than `reach`.
bool twins(const Candidate& c, const Candidate& k, double reach) {
    auto near = [&](Point p, Point q, Point r, Point s) {
        const double d = length(p, q);
        return d < reach && d + length(r, s) < reach;
    };
    // A wall is no copy of a candidate running beside it outside its band, both ends on one side
    // (a tiled floor's joints paired beside a wall): a wall long for its thickness, not a thin
    // stroke, and a parallel candidate.
    if (c.feature.source != 3 && candidate_length(c) >= 4 * c.feature.thickness &&
        folded(angle(c.a, c.b), angle(k.a, k.b)) <= 3) {
        const Axis ax(c);
        const double na = ax.across(k.a), nb = ax.across(k.b), half = c.feature.thickness / 2;
        if (na * nb > 0 && std::min(std::abs(na), std::abs(nb)) > half) return false;
    }
    return near(c.a, k.a, c.b, k.b) || near(c.a, k.b, c.b, k.a);
}

}  // namespace

// (The first `kept_first` items of the list, a list without duplicates, are kept unseen. Once the
// work is spent, the items not yet seen are kept, as in `drop_inside`: the steps after it get the
// whole list.)
std::vector<Candidate> dedup_with(const std::vector<Candidate>& list, Search search, Work& work,
                                  std::size_t kept_first) {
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

// Whether two candidates are one box read both ways, each as long as the other is thick: a box's
// caps pair across its faces.
bool turned(const Candidate& x, const Candidate& y) {
    const double slack = 0.1 * std::max(x.feature.thickness, y.feature.thickness) + 0.5;
    return std::abs(candidate_length(x) - y.feature.thickness) <= slack &&
           std::abs(candidate_length(y) - x.feature.thickness) <= slack;
}

namespace {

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

// The pieces too short to be candidates that stages E to H leave, with their hatch and type: not in
// text; none across the band of a thicker candidate or piece (as the pairs of a hatch's strokes
// lie) other than its own caps' pair, nor across one drawn with a finer pen than the piece and
// shorter than it is thick (a wall's hatch is drawn finer than its faces: the strokes of two walls'
// hatch pair across the room between them where they just overlap, and a piece of one of the walls
// lies in that band; the tiers of a dimension chain run along its figures); taken in the order of
// the stages, the most elongated first (a box's faces before its caps), no copy of a candidate
// (other than a thin stroke: a piece's own face is one) or of a piece taken before, and not inside
// a thicker candidate or piece.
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
    // Whether pair x, shorter than it is thick, is drawn with a finer pen than pair y (not y's pen,
    // as `same_pen` tells pens apart).
    auto across_finer = [](const Candidate& x, const Candidate& y) {
        return x.feature.source == 1 && y.feature.source == 1 &&
               x.feature.line_width < 0.9 * y.feature.line_width - 0.01 && candidate_length(x) < x.feature.thickness;
    };
    std::vector<char> taken(all.size(), 1);
    for (std::size_t i = candidates; i < all.size() && !work.spent(); ++i) {
        const Point m = mid(all[i].a, all[i].b);
        for (std::uint32_t k : near.near(point_box(m)))
            if (all[k].feature.thickness > all[i].feature.thickness && !turned(all[i], all[k]) &&
                !across_finer(all[k], all[i]) &&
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

}  // namespace

// The candidates of a page and, when asked, the pieces too short to be candidates.
std::vector<Candidate> candidates_with(const VecPage& page, Search search, Work& work,
                                       std::vector<Candidate>* short_pieces, Texts* texts) {
    const VecPage p = strip_text_with(page, search, work);
    if (texts) *texts = p.texts;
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

}  // namespace razad_planer::vecwalls::detail
