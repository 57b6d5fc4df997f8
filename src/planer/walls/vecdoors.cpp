// Doors and windows in the gaps between the walls of a CAD page. A gap along a wall's line, up to
// the widest opening, between the wall's end and the next wall in line or across, holds a door
// where its swing is drawn beside the wall (leaf and arc, a leaf alone, its tip free or resting on
// furniture or a wall, an arc alone, hinged at a jamb) or two sliding panels, and a window where
// thin lines run along it; each becomes a door or window candidate. The joining of the walls
// (vecjoin.cpp) asks the same evidence which short pieces reach the next wall across an opening.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

}  // namespace

Openers::Openers(const std::vector<Candidate>& list, const VecPage& page, Search search, Work& work,
                 bool same_kind)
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

Openings Openers::of(std::size_t wi) {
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

bool Openers::inside_a_wall(Point p) {
    for (std::uint32_t k : near_->near(point_box(p).grown(half_max_)))
        if (on_segment(p, list_[k].a, list_[k].b, list_[k].feature.thickness * 0.5 - 0.2)) return true;
    return false;
}

bool Openers::hatches_a_wall(const VecSeg& s) {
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

bool Openers::along_a_wall(const VecSeg& s, std::optional<std::size_t> beside) {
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

GapEvidence::GapEvidence(const std::vector<Candidate>& list, const VecPage& page, Search search, Work& work,
                         bool same_kind)
    : openers(list, page, search, work, same_kind), page_(page), search_(search), work_(work),
      evidence_(drawn_strokes(page)) {
    std::vector<Box> mids;
    for (std::size_t k : evidence_) mids.push_back(point_box(mid(page.segs[k].a, page.segs[k].b)));
    strokes_.emplace(std::move(mids), search == Search::Plain, 8, work);
}

std::string_view GapEvidence::kind(std::size_t wi, double g0, double g1) {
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

bool GapEvidence::capped(const Candidate& w, int end) {
    const Axis ax(w);
    const double half = w.feature.thickness / 2;
    return closed_at(ax, half, end ? ax.l : 0, std::max(0.3, 0.1 * half));
}

bool GapEvidence::closed_at(const Axis& ax, double half, double at, double along) {
    for (std::uint32_t e : strokes_->near(point_box(ax.at(at, 0)).grown(along)))
        if (closes(page_.segs[evidence_[e]], ax, half, at, along)) return true;
    return false;
}

int GapEvidence::closed_between(const Axis& ax, double half, double s0, double s1) {
    const double slack = std::max(0.3, 0.1 * half);
    places_.clear();
    for (std::uint32_t e : strokes_->near(ax.region(s0, s1, slack))) {
        const VecSeg& s = page_.segs[evidence_[e]];
        const double at = ax.along(mid(s.a, s.b));
        if (at > s0 && at < s1 && closes(s, ax, half, at, slack)) places_.push_back(at);
    }
    std::sort(places_.begin(), places_.end());
    int n = 0;
    for (std::size_t k = 0; k < places_.size(); ++k) n += k == 0 || places_[k] - places_[k - 1] > slack;
    return n;
}

bool GapEvidence::steps_out(const Axis& ax, double inner, double outer, double at) {
    const double slack = std::max(0.3, 0.1 * inner);
    if (!(outer - inner > slack)) return false;
    auto step = [&](double side) {
        const Box around = point_box(ax.at(at, side * (inner + outer) / 2)).grown(outer - inner + slack);
        for (std::uint32_t e : strokes_->near(around)) {
            const VecSeg& s = page_.segs[evidence_[e]];
            const double na = side * ax.across(s.a), nb = side * ax.across(s.b);
            if (std::abs(ax.along(s.a) - at) <= slack && std::abs(ax.along(s.b) - at) <= slack &&
                std::abs(std::min(na, nb) - inner) <= slack && std::abs(std::max(na, nb) - outer) <= slack)
                return true;
        }
        return false;
    };
    return step(-1) && step(1);
}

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
bool GapEvidence::hinged(const Candidate& w, const Axis& ax, double g0, double g1) {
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
void GapEvidence::lone_arcs(const Axis& ax, double half, double s0, double s1, double r0, Visit&& visit) {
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
std::optional<double> GapEvidence::arc_around(const Axis& ax, Point pivot, Point tip, double r, std::size_t leaf) {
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
bool GapEvidence::free_end(std::size_t leaf, Point pivot, Point tip, double cap) {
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
bool GapEvidence::furniture(std::size_t side, std::size_t leaf, Point pivot) {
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
NearSearch& GapEvidence::lines() {
    if (!lines_) {
        std::vector<Box> boxes;
        for (std::size_t k : evidence_) boxes.push_back(box_of(page_.segs[k].a, page_.segs[k].b));
        lines_.emplace(std::move(boxes), search_ == Search::Plain, 16, work_);
    }
    return *lines_;
}

bool GapEvidence::hatches_a_wall(std::size_t seg) {
    if (hatch_.empty()) hatch_.assign(page_.segs.size(), -1);
    if (hatch_[seg] < 0) hatch_[seg] = openers.hatches_a_wall(page_.segs[seg]) ? 1 : 0;
    return hatch_[seg] == 1;
}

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

}  // namespace razad_planer::vecwalls::detail
