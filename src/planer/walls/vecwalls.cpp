// Reading walls from the line work of a CAD PDF page: the recognition and the public calls. The
// candidates (veccandidates.cpp and the stages it runs) are narrowed to the convincing ones: thick
// strokes, stroke pairs and filled shapes, without short loose pieces and the sheet's own line work
// (vecsheet.cpp), the thinner pairs and pieces kept only where they join the walls and not where
// they lie along one, a stretch of it drawn once more; then the doors and windows are bridged into
// the gaps (vecdoors.cpp), what lies in an opening is dropped, and a pier read across gives way to
// the wall read along. The stages that compare pairs find their partners through `NearSearch`;
// the helpers they share are in vecwalls_parts.h.
#include "planer/walls/vecwalls.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls_parts.h"
#include "shared/text.h"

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

using namespace detail;

namespace {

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

// Visits the walls of the list that lie in an opening, parallel to it, thinner than the wall it was
// found in and within that wall's band, with whether each is a wall of its own: drawn with the pen
// of the wall the opening was found in and running from jamb to jamb, a thinner wall between two
// piers standing out of it (the lines of a window and the panels of a sliding door are drawn
// finer, or leave the opening open in part).
template <class Visit>
void in_opening(const Candidate& o, const std::vector<Candidate>& walls, NearSearch& near, Visit&& visit) {
    const Axis ax(o);
    const double t = o.feature.thickness, reach = t * 0.5 + 1, dir = angle(o.a, o.b);
    if (!(ax.l > 0)) return;
    for (std::uint32_t k : near.near(ax.region(-1, ax.l + 1, reach))) {
        const Candidate& c = walls[k];
        if (!(c.feature.thickness < t) || folded(dir, angle(c.a, c.b)) > 3) continue;
        auto within = [&](Point p) {
            const double s = ax.along(p);
            return s >= -1 && s <= ax.l + 1 && std::abs(ax.across(p)) <= reach;
        };
        const double lw = c.feature.line_width, pen = o.feature.line_width;
        const bool own = c.feature.source == 1 && std::abs(lw - pen) <= 0.1 * std::max(lw, pen) + 0.01 &&
                         std::abs(ax.along(c.b) - ax.along(c.a)) >= 0.9 * ax.l;
        if (within(c.a) && within(c.b)) visit(k, own);
    }
}

NearSearch wall_search(const std::vector<Candidate>& walls, Search search, Work& work) {
    std::vector<Box> boxes;
    for (const Candidate& c : walls) boxes.push_back(candidate_box(c, 0));
    return NearSearch(std::move(boxes), search == Search::Plain, 16, work);
}

// Drops the walls of the list that lie in one of the openings and are none of their own: part of
// it; whether any was dropped.
bool drop_opening_parts(std::vector<Candidate>& walls, const std::vector<Candidate>& openings, Search search,
                        Work& work) {
    NearSearch near = wall_search(walls, search, work);
    std::vector<char> part(walls.size(), 0);
    bool any = false;
    for (const Candidate& o : openings)
        in_opening(o, walls, near, [&](std::uint32_t k, bool own) {
            if (!own && !part[k]) part[k] = 1, any = true;
        });
    if (!any) return false;
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (!part[i]) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
    return true;
}

// Drops the openings that a wall of its own fills from jamb to jamb: no opening.
void drop_walled_openings(std::vector<Candidate>& openings, const std::vector<Candidate>& walls, Search search,
                          Work& work) {
    NearSearch near = wall_search(walls, search, work);
    std::erase_if(openings, [&](const Candidate& o) {
        bool walled = false;
        in_opening(o, walls, near, [&](std::uint32_t, bool own) { walled = walled || own; });
        return walled;
    });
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

// Drops the walls and pieces that lie wholly along a longer one of the walls, in its band between
// its ends (within the slack of a face), at most a quarter thicker than it: a stretch of the wall
// drawn once more, as a pier filled over the outline of a garden wall, at its end or between.
void drop_along_walls(std::vector<Candidate>& walls, std::vector<Candidate>& pieces, Search search, Work& work) {
    constexpr double kSlack = FaceLines::kOn;
    std::vector<Box> boxes;
    for (const Candidate& c : walls) boxes.push_back(candidate_box(c, c.feature.thickness * 0.5 + kSlack));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    auto along = [&](const Candidate& c) {
        for (std::uint32_t k : near.near(box_of(c.a, c.b))) {
            const Candidate& w = walls[k];
            const Axis ax(w);
            auto in_band = [&](Point p) {
                return std::abs(ax.across(p)) <= w.feature.thickness * 0.5 + kSlack && ax.along(p) >= -kSlack &&
                       ax.along(p) <= ax.l + kSlack;
            };
            if (ax.l > candidate_length(c) && c.feature.thickness <= 1.25 * w.feature.thickness &&
                folded(angle(c.a, c.b), angle(w.a, w.b)) <= 3 && in_band(c.a) && in_band(c.b))
                return true;
        }
        return false;
    };
    std::erase_if(pieces, along);
    std::vector<char> drop(walls.size(), 0);
    for (std::size_t i = 0; i < walls.size(); ++i) drop[i] = along(walls[i]);
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(walls[i]));
    walls = std::move(kept);
}

// (`texts`: the page's text boxes with those of its lettering drawn as line work.)
std::vector<Candidate> detect_from(const VecPage& page, const std::vector<Candidate>& all,
                                   const std::vector<Candidate>& pieces, const Texts& texts, Search search, Work& work) {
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
    SheetParts sheet(page, texts, search, work);
    Fills fills(page, search, work);
    sheet.drop_from(walls, joining, fills);
    drop_along_walls(walls, joining, search, work);
    keep_joined(walls, joining, page, fills, search, work);
    std::vector<Candidate> doors = bridge_doors_with(walls, page, search, work);
    // What lies in the opening of a thicker wall is part of it (the lines of a window, the panels
    // of a sliding door), no wall; the openings are looked for again without it.
    if (drop_opening_parts(walls, doors, search, work)) doors = bridge_doors_with(walls, page, search, work);
    drop_walled_openings(doors, walls, search, work);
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
    Texts texts;
    const std::vector<Candidate> all = candidates_with(page, search, work, &pieces, &texts);
    return detect_from(page, all, pieces, texts, search, work);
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
    Texts texts;
    r.candidates = candidates_with(page, Search::Grid, work, &pieces, &texts);
    if (!work.spent()) r.walls = detect_from(page, r.candidates, pieces, texts, Search::Grid, work);
    if (work.spent()) {
        using razad_shared::text::counted;
        return razad_platform::fail("Die Seite ist zu dicht gezeichnet für die Wanderkennung (" +
                                    counted(page.segs.size(), "Linie", "Linien") + ", " +
                                    counted(page.fills.size(), "Fläche", "Flächen") +
                                    "). Dafür die Bild-Erkennung nutzen.");
    }
    return r;
}

}  // namespace razad_planer::vecwalls
