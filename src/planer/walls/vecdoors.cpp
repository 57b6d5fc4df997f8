// Doors and windows in the gaps between the walls of a CAD page, and the pieces that join the walls.
// A gap along a wall's line, up to the widest opening, between the wall's end and the next wall in
// line or across, holds a door where its swing is drawn beside the wall (leaf and arc, a leaf
// alone, its tip free or resting on furniture or a wall, an arc alone, hinged at a jamb) or two
// sliding panels, and a window where thin lines run along it; each becomes a door or window
// candidate. The same evidence tells which short pieces and thinner pairs are walls: those joined
// to the walls at both ends, directly or across a door or window at a jamb, and the partitions
// standing free in a room; not the joints of a tiled floor.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/vecwalls_parts.h"

namespace razad_planer::vecwalls::detail {

namespace {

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
// candidate, and which one stands for a piece depends on how the piece's path was drawn (an
// outline whose middle lies in a fill, light or dark, is a solid wall's).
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
        if (!same_kind) return;
        Fills fills(page, search, work);
        solid_.reserve(list.size());
        for (const Candidate& c : list)
            solid_.push_back(c.feature.solid || c.feature.source == 2 ||
                             (c.feature.source == 1 && fills.contains(mid(c.a, c.b))));
    }
    Openings of(std::size_t wi) {
        const Candidate& w = list_[wi];
        const Axis ax(w);
        const double l = ax.l, tw = w.feature.thickness, t = std::max(tw, 0.5), dir = angle(w.a, w.b);
        Openings o;
        // The walls in line at least as thick as this one, their centre lines in its band: where
        // one runs along most of a gap, there is none (the lines of a window on a wall's faces pair
        // as a thinner wall would; the lines of a floor beside the wall run outside its band).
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
                    std::max(std::abs(np), std::abs(nq)) <= std::max(tw / 2, 0.75))
                    filled.push_back({std::min(sp, sq), std::max(sp, sq)});
                if (collinear) {
                    const bool same_kind =
                        c.feature.source == w.feature.source || (same_kind_ && solid_[k] && solid_[wi]);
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
    bool within_a_wall(const VecSeg& s) { return inside_a_wall(mid(s.a, s.b)); }
    // Whether a point lies inside one of the walls.
    bool inside_a_wall(Point p) {
        for (std::uint32_t k : near_->near(point_box(p).grown(half_max_)))
            if (on_segment(p, list_[k].a, list_[k].b, list_[k].feature.thickness * 0.5 - 0.2)) return true;
        return false;
    }
    // Whether a stroke is the hatch of one of the walls: inside it, running aslant across it (a cap,
    // or the joint of a pier, runs square across it), so no longer than the thickest wall is thick
    // three times over.
    bool hatches_a_wall(const VecSeg& s) {
        if (!(length(s.a, s.b) <= 6 * half_max_)) return false;
        const Point m = mid(s.a, s.b);
        const double d = angle(s.a, s.b);
        for (std::uint32_t k : near_->near(point_box(m).grown(half_max_))) {
            const Candidate& c = list_[k];
            const double turn = folded(d, angle(c.a, c.b));
            if (turn >= 20 && turn <= 70 && on_segment(m, c.a, c.b, c.feature.thickness * 0.5 - 0.2)) return true;
        }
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
    // Whether each wall is drawn solid (asked only of walls of one kind).
    std::vector<char> solid_;
    double half_max_ = 0;
    std::optional<NearSearch> near_;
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
        // Beside the gap, out to a leaf a tenth longer than the gap and a little more from the face.
        const double out = 1.2 * k + t * 0.5;
        const Box reach = ax.region(g0 - 0.2 * k, g1 + 0.2 * k, std::max(out, t * 0.5 + 1)).grown(1e-6);
        // In page order: the sums are the same to the last bit whatever the search.
        for (std::uint32_t e : strokes_->near(reach, true)) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const Point mp = mid(s.a, s.b);
            const double sm = ax.along(mp), nm = ax.across(mp);
            if (g0 - 0.2 * k <= sm && sm <= g1 + 0.2 * k && std::abs(nm) <= out && std::abs(nm) > t * 0.5 + 0.5)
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
        const double half = w.feature.thickness / 2;
        return closed_at(ax, half, end ? ax.l : 0, std::max(0.3, 0.1 * half));
    }
    // Whether a stroke closes the band of a wall `half` thick each way at `at` along it, within
    // `along` (and a tenth of its half thickness across): from face to face and no further.
    bool closed_at(const Axis& ax, double half, double at, double along) {
        const double slack = std::max(0.3, 0.1 * half);
        for (std::uint32_t e : strokes_->near(point_box(ax.at(at, 0)).grown(along))) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const double na = ax.across(s.a), nb = ax.across(s.b);
            if (std::abs(ax.along(s.a) - at) <= along && std::abs(ax.along(s.b) - at) <= along &&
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
            std::size_t n = 0;
            for (const VecFill& f : page_.fills) n += f.pts.size() >= kManyPoints ? f.pts.size() : 1;
            std::vector<Box> boxes;
            boxes.reserve(n), fill_items_.reserve(n);
            for (std::uint32_t f = 0; f < page_.fills.size(); ++f) {
                const std::vector<Point>& pts = page_.fills[f].pts;
                if (pts.size() >= kManyPoints) {
                    for (std::uint32_t k = 0; k < pts.size(); ++k) boxes.push_back(point_box(pts[k])), fill_items_.push_back({f, k});
                    continue;
                }
                KeyBox b;
                for (const Point& p : pts) b.add(p);
                boxes.push_back({b.x0, b.y0, b.x1, b.y1});
                fill_items_.push_back({f, kWhole});
            }
            fills_.emplace(std::move(boxes), search_ == Search::Plain, 8, work_);
        }
        auto inside = [&](Point p) {
            return std::abs(ax.across(p)) <= half + slack && ax.along(p) > slack && ax.along(p) < ax.l - slack;
        };
        for (std::uint32_t k : fills_->near(band)) {
            const auto [f, at] = fill_items_[k];
            const std::vector<Point>& pts = page_.fills[f].pts;
            if (at == kWhole ? std::any_of(pts.begin(), pts.end(), inside) : inside(pts[at])) return false;
        }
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
    // box's next side at its tip and has no arc (an open leaf may rest on a box of furniture of its
    // own, on a shelf, a wall's cap or face); the extension lines of a dimension keep off the wall;
    // the arc of another door runs around its own hinge.
    bool hinged(const Candidate& w, const Axis& ax, double g0, double g1) {
        // A hinge lies on the face (a door's frame aside): the extension lines of a dimension
        // start farther off it.
        constexpr double kOnFace = 3;
        // A hinge lies at a jamb; a leaf may be a tenth longer than the gap and shut that much beyond
        // the other one.
        const double k = g1 - g0, half = w.feature.thickness / 2, reach = std::max(3.0, 0.1 * k);
        const double beyond = std::max(3.0, 0.15 * k);
        std::vector<std::array<double, 2>> spans;
        auto shuts = [&](double s, double towards, double r) {
            const double shut = s + towards * r;
            if (shut < g0 - beyond || shut > g1 + beyond) return;
            spans.push_back({std::min(s, shut), std::max(s, shut)});
            // A jamb at a hinge inside the gap ends a piece of wall too short to be found behind it.
            if (s > g0 && s < g1 && closed_at(ax, half, s, kOnFace))
                spans.push_back(towards > 0 ? std::array{g0, s} : std::array{s, g1});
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
                else if (free_end(leaf, pivot, tip, 0.1 * r)) shuts(s, g1 - s > s - g0 ? 1 : -1, r);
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
    // to end from the open leaf's tip, where no other stroke ends (but the hatch of a wall that the
    // tip rests on), standing at least r0 off the face square above a hinge from s0 to s1 along the
    // wall, down to the face where the leaf shuts, every point of them as far from the hinge within
    // a seventh (a curve drawn by its control points lies that much farther out). Lettering and
    // furniture are no such line, and another door's arc runs around a hinge of its own. From each
    // tip every joint is followed once, however many ends meet there; each end looked at is work,
    // and the walk ends once the recognition's work is spent.
    template <class Visit>
    void lone_arcs(const Axis& ax, double half, double s0, double s1, double r0, Visit&& visit) {
        constexpr double kOnFace = 3, kJoint = FaceLines::kOn;
        // The strokes' ends by columns as wide as a joint reaches, in each by y, each with the
        // stroke's place in `beside_` and which end it is. The columns are counted in whole
        // numbers, those beyond 2^62 from the origin as one, so a look-up steps through its two
        // or three of them wherever its point lies.
        auto column = [](double x) -> std::int64_t {
            constexpr double kFar = 0x1p62;
            const double c = std::floor(x / (2 * kJoint));
            return static_cast<std::int64_t>(std::clamp(c, -kFar, kFar));
        };
        ends_.clear();
        for (std::size_t i = 0; i < beside_.size(); ++i)
            for (const int e : {0, 1}) {
                const Point p = e ? page_.segs[beside_[i]].b : page_.segs[beside_[i]].a;
                if (std::isfinite(p.x) && std::isfinite(p.y)) ends_.push_back({column(p.x), p, i, e});
            }
        std::sort(ends_.begin(), ends_.end(), [](const End& p, const End& q) {
            return std::tie(p.column, p.at.y, p.stroke, p.end) < std::tie(q.column, q.at.y, q.stroke, q.end);
        });
        // Where each end of each stroke stands in `ends_` (none for an end not finite).
        place_.assign(2 * beside_.size(), kNowhere);
        for (std::size_t k = 0; k < ends_.size(); ++k) place_[2 * ends_[k].stroke + ends_[k].end] = k;
        // Visits the ends joined to a point by their places, until the visit asks to stop.
        auto joined = [&](Point at, auto&& visit_end) {
            for (std::int64_t c = column(at.x - kJoint), last = column(at.x + kJoint); c <= last; ++c) {
                auto it = std::lower_bound(ends_.begin(), ends_.end(), std::pair{c, at.y - kJoint},
                                           [](const End& e, const std::pair<std::int64_t, double>& q) {
                                               return std::pair{e.column, e.at.y} < q;
                                           });
                for (; it != ends_.end() && it->column == c && it->at.y <= at.y + kJoint; ++it) {
                    ++work_.used;
                    if (dot(it->at - at, it->at - at) <= kJoint * kJoint &&
                        visit_end(static_cast<std::size_t>(it - ends_.begin())))
                        return;
                }
            }
        };
        taken_.assign(beside_.size(), 0);
        followed_.assign(ends_.size(), 0);
        std::uint32_t tip_no = 0;
        for (std::size_t ti = 0; ti < ends_.size() && !work_.spent(); ++ti) {
            const End& t = ends_[ti];
            const Point tip = t.at;
            const double s = ax.along(tip), r = std::abs(ax.across(tip)) - half;
            if (s < s0 || s > s1 || r < r0 || r > s1 - s0) continue;
            bool alone = true;
            joined(tip, [&](std::size_t e) {
                const std::size_t k = ends_[e].stroke;
                return !(alone = k == t.stroke || hatches_a_wall(beside_[k]));
            });
            if (!alone) continue;
            const Point hinge = ax.at(s, ax.across(tip) > 0 ? half : -half);
            auto around = [&](Point p) {
                const double d2 = dot(p - hinge, p - hinge);
                return d2 >= 0.81 * r * r && d2 <= 1.3225 * r * r;
            };
            ++tip_no;
            // From the tip along the strokes joined end to end, until one ends on the face; the
            // ends met at a joint followed already lead nowhere new.
            reached_.assign(1, ti);
            for (std::size_t next = 0; next < reached_.size() && !work_.spent(); ++next) {
                const Point at = ends_[reached_[next]].at;
                if (next > 0 && std::abs(std::abs(ax.across(at)) - half) <= kOnFace) {
                    visit(s, ax.along(at) > s ? 1.0 : -1.0, r);
                    break;
                }
                if (followed_[reached_[next]] == tip_no) continue;
                joined(at, [&](std::size_t e) {
                    followed_[e] = tip_no;
                    const End& end = ends_[e];
                    const VecSeg& x = page_.segs[beside_[end.stroke]];
                    const std::size_t far = place_[2 * end.stroke + 1 - end.end];
                    if (taken_[end.stroke] != tip_no && far != kNowhere && around(x.a) && around(x.b)) {
                        taken_[end.stroke] = tip_no;
                        reached_.push_back(far);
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
        work_.used += beside_.size();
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

    // Whether the tip of a leaf drawn alone (a stroke of the page from `pivot` to `tip`) is free: no
    // stroke longer than `cap` (the short side of a leaf drawn as a panel) ends there, as the next
    // side of a box of furniture or the cap of a wall does, nor, where the line is hinged inside a
    // wall, runs across it through the tip, as the jamb a window's line ends on does; lines
    // alongside the leaf (the face it rests on, the panel's other side) and the hatch of a wall it
    // rests on aside, and so is a box of furniture that the open leaf rests on. An open leaf's tip
    // rests where it will: on the side of a cupboard or a shelf, on a wall's cap or face.
    bool free_end(std::size_t leaf, Point pivot, Point tip, double cap) {
        constexpr double kMeets = FaceLines::kOn;
        const VecSeg& l = page_.segs[leaf];
        const double dir = angle(l.a, l.b);
        std::optional<bool> in_wall;
        at_tip_ = lines().near(point_box(tip).grown(kMeets));
        for (std::uint32_t e : at_tip_) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const double turn = folded(angle(s.a, s.b), dir);
            if (length(s.a, s.b) <= cap || (turn <= 3 && segment_distance(mid(l.a, l.b), s.a, s.b) <= kMeets) ||
                hatches_a_wall(evidence_[e]))
                continue;
            const bool ends = std::min(length(tip, s.a), length(tip, s.b)) <= kMeets;
            const bool across = !ends && turn >= 30 && segment_distance(tip, s.a, s.b) <= kMeets;
            if (across && !in_wall) in_wall = openers.inside_a_wall(pivot);
            if ((ends || (across && *in_wall)) && !furniture(evidence_[e], leaf, pivot)) return false;
        }
        return true;
    }

    // Whether a stroke of the page is a side of a box of furniture that the leaf (a stroke hinged
    // at `pivot`) rests on: strokes joined end to end, eight sides at most, lead from its one end
    // round to its other without the leaf, none of them comes to the leaf's hinge, and it is no
    // face or cap of a wall. (The side of a box taken for a leaf is joined to its box at both ends,
    // through the box's other sides or its diagonals; a wall's face running on from a tip, a line
    // running on to a wall and a dimension close no box.)
    bool furniture(std::size_t side, std::size_t leaf, Point pivot) {
        constexpr double kJoint = FaceLines::kOn;
        constexpr int kSides = 8;
        const VecSeg& s = page_.segs[side];
        if (openers.along_a_wall(s) || openers.within_a_wall(s) || length(s.a, pivot) <= kJoint ||
            length(s.b, pivot) <= kJoint)
            return false;
        if (walked_.empty()) walked_.assign(page_.segs.size(), 0);
        if (++walk_ == 0) {  // the marks wrap: start them again
            std::fill(walked_.begin(), walked_.end(), 0u);
            walk_ = 1;
        }
        walked_[side] = walked_[leaf] = walk_;
        bool closed = false;
        front_.assign(1, s.b);
        for (int sides = 1; sides < kSides && !front_.empty(); ++sides) {
            next_.clear();
            for (const Point p : front_)
                for (std::uint32_t e : lines().near(point_box(p).grown(kJoint))) {
                    const std::size_t k = evidence_[e];
                    const VecSeg& x = page_.segs[k];
                    if (walked_[k] == walk_ || std::min(length(p, x.a), length(p, x.b)) > kJoint) continue;
                    walked_[k] = walk_;
                    const Point far = length(p, x.a) <= kJoint ? x.b : x.a;
                    if (length(far, pivot) <= kJoint) return false;
                    if (length(far, s.a) <= kJoint) closed = true;
                    else next_.push_back(far);
                }
            std::swap(front_, next_);
        }
        return closed;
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
    std::vector<double> crossings_;
    // Whether each stroke of the page is the hatch of one of the walls, asked once: 1 or 0, -1 not
    // asked yet.
    std::vector<std::int8_t> hatch_;
    bool hatches_a_wall(std::size_t seg) {
        if (hatch_.empty()) hatch_.assign(page_.segs.size(), -1);
        if (hatch_[seg] < 0) hatch_[seg] = openers.hatches_a_wall(page_.segs[seg]) ? 1 : 0;
        return hatch_[seg] == 1;
    }
};

}  // namespace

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

namespace {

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
        // ends and the piece running on beyond it by a wall's thickness at least (the thinnest), is
        // a wall, wherever its own ends lie. (A piece ending at the wall's face meets it at a corner:
        // the leaves of a narrow double door, each run on by the jamb it is hinged at, pair so
        // across the wall's gap.)
        constexpr double kRunsOn = 1.4;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (role[k] != Joins::Wall) continue;
            for (const Point end : {list[k].a, list[k].b})
                meeting(k, end, [&](std::size_t i, int) {
                    const Axis ax(list[i]);
                    const double s = ax.along(end), h = list[k].feature.thickness / 2;
                    if (!wall[i] && role[i] == Joins::Piece &&
                        folded(angle(list[i].a, list[i].b), angle(list[k].a, list[k].b)) >= 60 &&
                        s - h >= kRunsOn && s + h <= ax.l - kRunsOn)
                        wall[i] = 1, grown = true;
                    return false;
                });
        }
    }
    std::vector<char> out(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) out[i] = role[i] == Joins::Piece && wall[i];
    return out;
}

// The groups of the items of a list that touch one another (the joints of a tiled floor aside), and
// whether one stands enclosed: groups holding walls of the list's `role` beyond its box on all four
// sides, as a room's walls stand around what stands in it, their windows and the pieces beside
// them included (nothing stands beyond a building's outer walls, and a building beside another, or
// a garden wall, has open ground on a side).
class Groups {
public:
    Groups(const std::vector<Candidate>& list, const std::vector<Joins>& role, const VecPage& page, Search search,
           Work& work)
        : list_(list), role_(role), up_(list.size()), far_(diagonal(page)),
          touching_(list, 0.004 * diagonal(page), search, work) {
        std::iota(up_.begin(), up_.end(), std::size_t{0});
        for (std::size_t i = 0; i < list.size() && !work.spent(); ++i)
            if (role[i] != Joins::Floor)
                for (const Point end : {list[i].a, list[i].b})
                    touching_.each(i, end, [&](std::uint32_t k) {
                        if (role[k] != Joins::Floor) up_[root(i)] = root(k);
                        return false;
                    });
        extent_.resize(list.size());
        pairs_.assign(list.size(), 0);
        walls_.assign(list.size(), 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (role[i] == Joins::Floor) continue;
            const std::size_t g = root(i);
            pairs_[g] += list[i].feature.source == 1;
            walls_[g] = walls_[g] || role[i] == Joins::Wall;
            extent_[g].add(list[i].a), extent_[g].add(list[i].b);
        }
        std::vector<Box> boxes;
        for (const Candidate& c : list) boxes.push_back(candidate_box(c, 0));
        near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
        enclosed_.assign(list.size(), -1);
    }
    std::size_t root(std::size_t i) {
        while (up_[i] != i) i = up_[i] = up_[up_[i]];
        return i;
    }
    // The stroke pairs of item i's group.
    int pairs(std::size_t i) { return pairs_[root(i)]; }
    // The items whose ends touch one another, as the groups were joined.
    Touching& touching() { return touching_; }
    bool enclosed(std::size_t i) {
        const std::size_t g = root(i);
        if (enclosed_[g] < 0) {
            const KeyBox& e = extent_[g];
            const Point c{(e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2};
            enclosed_[g] = walled(g, c, {1, 0}, e.w() / 2) && walled(g, c, {-1, 0}, e.w() / 2) &&
                           walled(g, c, {0, 1}, e.h() / 2) && walled(g, c, {0, -1}, e.h() / 2);
        }
        return enclosed_[g] != 0;
    }

private:
    // Whether an item of another group holding walls crosses the ray from p along d beyond `from`.
    bool walled(std::size_t g, Point p, Point d, double from) {
        for (std::uint32_t k : near_->near(box_of(p, p + d * far_))) {
            const Candidate& c = list_[k];
            if (role_[k] == Joins::Floor || root(k) == g || !walls_[root(k)]) continue;
            // Where the ray crosses the centre line, along either.
            const Point e = c.b - c.a;
            const double det = d.x * e.y - d.y * e.x;
            if (std::abs(det) < 1e-9) continue;
            const double t = ((c.a.x - p.x) * e.y - (c.a.y - p.y) * e.x) / det;
            const double u = ((c.a.x - p.x) * d.y - (c.a.y - p.y) * d.x) / det;
            if (t > from && u >= 0 && u <= 1) return true;
        }
        return false;
    }

    const std::vector<Candidate>& list_;
    const std::vector<Joins>& role_;
    std::vector<std::size_t> up_;
    double far_;
    Touching touching_;
    std::vector<KeyBox> extent_;
    std::vector<int> pairs_;
    std::vector<char> walls_;
    std::vector<int> enclosed_;
    std::optional<NearSearch> near_;
};

}  // namespace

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
                 Fills& fills, Search search, Work& work) {
    const std::size_t whole = walls.size();
    walls.insert(walls.end(), pieces.begin(), pieces.end());
    GapEvidence gaps(walls, page, search, work, false);
    // Hatching drawn stroke by stroke pairs as the faces of thin walls do, each stroke with the next
    // (an area hatched aslant): a pair standing in a run of five lines of its pen or more at one
    // pitch, its thickness, across its middle, with nothing running along between its faces, is no
    // wall either, and tells nothing of the walls' pen.
    const std::vector<std::size_t> strokes = drawn_strokes(page);
    std::vector<Box> boxes;
    for (std::size_t k : strokes) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
    NearSearch near_strokes(std::move(boxes), search == Search::Plain, 16, work);
    auto hatched = [&](const Candidate& c) {
        const Axis ax(c);
        const double t = c.feature.thickness, dir = angle(c.a, c.b), middle = ax.l / 2, kOn = FaceLines::kOn;
        VecSeg pen;
        pen.width = c.feature.line_width, pen.rgb = c.feature.rgb;
        std::vector<double> lines;
        for (std::uint32_t k : near_strokes.near(ax.region(middle, middle, 4.5 * t + kOn))) {
            const VecSeg& x = page.segs[strokes[k]];
            const double s0 = std::min(ax.along(x.a), ax.along(x.b)), s1 = std::max(ax.along(x.a), ax.along(x.b));
            if (folded(angle(x.a, x.b), dir) > 2 || s0 > middle || s1 < middle) continue;
            // (Nothing runs along between two strokes of a hatch: a wall's faces between two lines of
            // a floor paired across it are no hatch.)
            if (std::abs(ax.across(x.a)) < t / 2 - kOn) return false;
            if (same_pen(x, pen)) lines.push_back(ax.across(x.a));
        }
        auto at = [&](double n) {
            return std::any_of(lines.begin(), lines.end(), [&](double v) { return std::abs(v - n) <= kOn + 0.05 * t; });
        };
        int run = 0;
        for (const double side : {-1.0, 1.0})
            for (int k = 0; k < 5 && at(side * (k + 0.5) * t); ++k) ++run;
        return run >= 5;
    };
    std::vector<Joins> role(walls.size(), Joins::Piece);
    for (std::size_t i = 0; i < walls.size() && !work.spent(); ++i)
        if (walls[i].feature.source == 1 && (gaps.tiled(walls[i]) || hatched(walls[i]))) role[i] = Joins::Floor;
    auto floor = [&](std::size_t i) { return role[i] == Joins::Floor; };
    const double wall_pen = walls_pen(walls, whole, floor);
    // Walls drawn solid with an outline: a pair drawn with the outline's pen that holds a fill
    // across its band from face to face and no further is a wall drawn as its outline with
    // stretches filled (a garden wall whose flush piers are filled); the frame of a scale bar
    // holding its blocks is drawn finer, line work lying on a filled floor has the fill beyond it.
    const double outline = std::isinf(wall_pen) ? outline_pen(walls, whole, floor, fills) : INFINITY;
    auto filled_stretch = [&](const Candidate& c) {
        if (!(c.feature.line_width >= 0.9 * outline - 0.01)) return false;
        const Axis ax(c);
        const double half = c.feature.thickness / 2, inner = std::max(0.0, half - FaceLines::kOn),
                     outer = half + 2 * FaceLines::kOn;
        for (int k = 1; k < 16; ++k) {
            const double s = ax.l * k / 16;
            if (fills.contains(ax.at(s, -inner)) && fills.contains(ax.at(s, 0)) && fills.contains(ax.at(s, inner)) &&
                !fills.contains(ax.at(s, -outer)) && !fills.contains(ax.at(s, outer)))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] != Joins::Floor && !(walls[i].feature.source == 1 && walls[i].feature.line_width < 0.6 * wall_pen &&
                                         !along_a_fill(walls[i], fills) && !filled_stretch(walls[i])))
            role[i] = Joins::Wall;
    // Furniture drawn with a pen as heavy as a partition's stands in a room: two stroke pairs or
    // more touching one another and nothing else (a sofa's back and arms between its outline and
    // its seat's), enclosed; it joins no wall. (A partition standing free in a room is one pair.)
    // Where the walls are drawn solid with an outline, a group of pairs of the outline's pen and
    // nothing solid, standing in the open, is a wall drawn as its outline alone (a garden wall
    // whose piers are outlined over its faces); line work in a room, or joined to the walls (the
    // treads of a stair), is none.
    Groups groups(walls, role, page, search, work);
    std::vector<char> solid(walls.size(), 0);
    for (std::size_t i = 0; i < whole; ++i)
        if (role[i] == Joins::Wall && (walls[i].feature.source != 1 || along_a_fill(walls[i], fills)))
            solid[groups.root(i)] = 1;
    for (std::size_t i = 0; i < whole && !work.spent(); ++i) {
        if (role[i] == Joins::Wall && groups.pairs(i) >= 2 && groups.enclosed(i)) role[i] = Joins::Piece;
        else if (role[i] == Joins::Piece && walls[i].feature.source == 1 &&
                 walls[i].feature.line_width >= 0.9 * outline - 0.01 && !solid[groups.root(i)] && !groups.enclosed(i))
            role[i] = Joins::Wall;
    }
    const std::vector<char> joined = joined_pieces(walls, role, whole, gaps, search, work);
    // Furniture drawn with a thinner pen joins only itself: the pieces between a bed's outline and
    // its pillow's, a group of two pairs or more touching no wall, whose joined pieces touch the
    // group at both ends, standing enclosed. (A partition's pieces between two doors end at the
    // jambs.)
    std::vector<char> with_wall(walls.size(), 0), open_end(walls.size(), 0);
    Touching& touching = groups.touching();
    for (std::size_t i = 0; i < walls.size() && !work.spent(); ++i) {
        const std::size_t g = groups.root(i);
        if (role[i] == Joins::Wall) with_wall[g] = 1;
        if (role[i] != Joins::Floor && joined[i])
            for (const Point end : {walls[i].a, walls[i].b})
                if (!touching.each(i, end,
                                   [&](std::uint32_t k) { return role[k] != Joins::Floor && groups.root(k) == g; }))
                    open_end[g] = 1;
    }
    auto furniture = [&](std::size_t i) {
        const std::size_t g = groups.root(i);
        return !with_wall[g] && !open_end[g] && groups.pairs(i) >= 2 && groups.enclosed(i);
    };
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (role[i] == Joins::Wall || (joined[i] && !furniture(i))) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
}

}  // namespace razad_planer::vecwalls::detail
