// The line work a CAD sheet adds around the plan, which pairs and fills as walls do but is none:
// the tiers and extension lines of dimension chains, the rows of a title block, the frame drawn as
// a double line around the page, and the graphic scale bars. The recognition drops it from the
// walls and the pieces.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "planer/walls/vecgrid.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/vecwalls_parts.h"

namespace razad_planer::vecwalls::detail {

namespace {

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

// How far a text box reaches across a wall's axis, from the one side to the other.
std::array<double, 2> across_of(const Axis& ax, const std::array<double, 4>& box) {
    double n0 = INFINITY, n1 = -INFINITY;
    for (const Point p : {Point{box[0], box[1]}, Point{box[2], box[1]}, Point{box[0], box[3]}, Point{box[2], box[3]}})
        n0 = std::min(n0, ax.across(p)), n1 = std::max(n1, ax.across(p));
    return {n0, n1};
}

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

// The lines along a sheet, straight along it and at least 80 % of its width (or height) long,
// and of them those along its edges, as of its frame: with nothing drawn between them and the
// sheet's edge but other such lines of their direction and marks shorter than the least wall.
struct SheetLines {
    std::vector<std::size_t> along, edge;
};
SheetLines sheet_lines(const VecPage& page, const Box& sheet) {
    const std::vector<std::size_t> strokes = drawn_strokes(page);
    const double m = minimum_length(page), width = sheet.x1 - sheet.x0, height = sheet.y1 - sheet.y0;
    auto along_x = [&](const VecSeg& s) { return folded(angle(s.a, s.b), 0) <= 1; };
    SheetLines out;
    for (std::size_t k : strokes) {
        const VecSeg& s = page.segs[k];
        const double len = length(s.a, s.b);
        if ((along_x(s) && len >= 0.8 * width) || (folded(angle(s.a, s.b), 90) <= 1 && len >= 0.8 * height))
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
        // Beyond the line: towards the nearer edge of the sheet.
        const double at = across_x ? (l.a.x + l.b.x) / 2 : (l.a.y + l.b.y) / 2;
        const double middle = across_x ? (sheet.x0 + sheet.x1) / 2 : (sheet.y0 + sheet.y1) / 2;
        const bool clear = at < middle ? low[across_x] >= at - FaceLines::kOn : high[across_x] <= at + FaceLines::kOn;
        if (clear) out.edge.push_back(k);
    }
    return out;
}

// The box of the line work a page draws, strokes and fills.
Box drawn_box(const VecPage& page) {
    KeyBox b;
    for (std::size_t k : drawn_strokes(page)) b.add(page.segs[k].a), b.add(page.segs[k].b);
    for (const VecFill& f : page.fills)
        if (dark_enough(f.rgb))
            for (const Point& p : f.pts) b.add(p);
    return {b.x0, b.y0, b.x1, b.y1};
}

// Whether both faces of the stroke pair lie on lines of `strokes` that run on beyond the same end
// of it, each by more than its thickness: a stretch of a longer double line, paired where other
// line work is drawn over one of its lines (the side of a title block over the frame's inner line).
bool stretch_of(const Candidate& c, const VecPage& page, const std::vector<std::size_t>& strokes, NearSearch& near) {
    const Axis ax(c);
    const double t = c.feature.thickness;
    if (c.feature.source != 1 || !(ax.l > 0)) return false;
    // Per face, how far the lines holding it run on before its start and beyond its end.
    std::array<std::array<double, 2>, 2> beyond{};
    for (const int f : {0, 1}) {
        const Point face = ax.at(ax.l / 2, (f ? 0.5 : -0.5) * t);
        for (std::uint32_t k : near.near(point_box(face).grown(FaceLines::kOn))) {
            const VecSeg& s = page.segs[strokes[k]];
            if (folded(angle(s.a, s.b), angle(c.a, c.b)) > 2 || segment_distance(face, s.a, s.b) > FaceLines::kOn) continue;
            beyond[f][0] = std::max(beyond[f][0], -std::min(ax.along(s.a), ax.along(s.b)));
            beyond[f][1] = std::max(beyond[f][1], std::max(ax.along(s.a), ax.along(s.b)) - ax.l);
        }
    }
    return std::min(beyond[0][0], beyond[1][0]) > t || std::min(beyond[0][1], beyond[1][1]) > t;
}

}  // namespace

Tables::Tables(const VecPage& page, const Texts& texts, Search search, Work& work)
    : page_(page), texts_(texts), strokes_(drawn_strokes(page)) {
    std::vector<Box> boxes;
    for (std::size_t k : strokes_) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
    strokes_near_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    // The texts, and the path objects of glyph size, upright or standing in a column as letters
    // do: lettering drawn as line work that stands in no row the lettering stage reads (its
    // letters upright in a turned sheet, or written down the page).
    std::vector<Box> text_boxes;
    for (const auto& t : texts_) text_boxes.push_back({t[0], t[1], t[2], t[3]});
    std::map<std::uint32_t, KeyBox> paths;
    for (const VecSeg& s : page.segs) {
        KeyBox& b = paths[s.path];
        b.add(s.a), b.add(s.b);
    }
    // The letters standing in columns, and those standing in rows that the lettering stage left
    // because they stand between two lines (a title block's row). (A straight line is no letter,
    // though it stands in a row: a window's lines stand so.)
    for (const bool turned : {true, false})
        for (const std::uint32_t key : letter_keys(paths, turned, true, search, work))
            if (const KeyBox& b = paths.at(key); std::min(b.w(), b.h()) > 2 * FaceLines::kOn) letters_.emplace(key, b);
    for (const auto& [key, b] : paths)
        if (b.glyph_sized() || letters_.count(key))
            glyphs_.push_back({b.x0, b.y0, b.x1, b.y1}), text_boxes.push_back({b.x0, b.y0, b.x1, b.y1});
    texts_near_.emplace(std::move(text_boxes), search == Search::Plain, 16, work);
}

bool Tables::row(const Candidate& c) {
    const Axis ax(c);
    const double half = c.feature.thickness / 2;
    if (c.feature.source != 1 || !(ax.l > 0)) return false;
    const Box band = ax.region(0, ax.l, half);
    const auto& texts = texts_near_->near(band);
    const bool text = std::any_of(texts.begin(), texts.end(), [&](std::uint32_t k) {
        // (A glyph keeps clear of the row's lines: the strokes of a hatch run from face to face.)
        const bool glyph = k >= texts_.size();
        const auto& t = glyph ? glyphs_[k - texts_.size()] : texts_[k];
        const auto [n0, n1] = across_of(ax, t);
        const double s = ax.along({(t[0] + t[2]) / 2, (t[1] + t[3]) / 2}), clear = glyph ? -FaceLines::kOn : 0.5;
        return n0 >= -half - clear && n1 <= half + clear && s > 0 && s < ax.l;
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

// Letters drawn as line work in a column (a turned sheet's) put their strokes in lines, as the
// faces of a wall are: a face drawn by two letters or more, each reaching along it less than half
// its length, and by nothing else is lettering's. (A window and a door leaf beside one another stand
// so in a column, but each draws a face of a wall on its own.) So is a face drawn by letters alone
// whose other face lies beyond their boxes: a letter's stroke paired with the line work beside the
// letter (the arc of a door beside a room's name), where a wall drawn so would lie inside its box.
bool Tables::lettered(const Candidate& c) {
    const Axis ax(c);
    if (c.feature.source != 1 || !(ax.l > 0) || letters_.empty()) return false;
    const double dir = angle(c.a, c.b), half = c.feature.thickness / 2, kOn = FaceLines::kOn;
    for (const double side : {-half, half}) {
        const auto& strokes = strokes_near_->near(box_of(ax.at(0, side), ax.at(ax.l, side)).grown(kOn));
        std::vector<std::uint32_t> keys;
        bool letters = true, reaches_out = true;
        for (std::uint32_t k : strokes) {
            const VecSeg& x = page_.segs[strokes_[k]];
            const double s0 = std::min(ax.along(x.a), ax.along(x.b)), s1 = std::max(ax.along(x.a), ax.along(x.b));
            if (folded(angle(x.a, x.b), dir) > 2 || std::abs(ax.across(x.a) - side) > kOn ||
                std::abs(ax.across(x.b) - side) > kOn || s1 <= kOn || s0 >= ax.l - kOn)
                continue;
            const auto it = letters_.find(x.path);
            if (it == letters_.end()) {
                letters = reaches_out = false;
                break;
            }
            const KeyBox& b = it->second;
            double b0 = INFINITY, b1 = -INFINITY;
            for (const Point p : {Point{b.x0, b.y0}, Point{b.x1, b.y0}, Point{b.x0, b.y1}, Point{b.x1, b.y1}})
                b0 = std::min(b0, ax.along(p)), b1 = std::max(b1, ax.along(p));
            const auto [n0, n1] = across_of(ax, {b.x0, b.y0, b.x1, b.y1});
            reaches_out = reaches_out && (side > 0 ? n0 > kOn - side : n1 < -side - kOn);
            letters = letters && b1 - b0 < ax.l / 2;
            keys.push_back(x.path);
        }
        if (keys.empty()) continue;
        std::sort(keys.begin(), keys.end());
        if (reaches_out || (letters && std::unique(keys.begin(), keys.end()) - keys.begin() >= 2)) return true;
    }
    return false;
}

namespace {

// The sheet's frame, its lines looked up once for the walls and the pieces. `mark` marks the frame
// among the candidates of a list not yet marked: a double line around the page,
// stroke pairs whose faces are both lines along the sheet, one of them along its edge, that join no
// wall but such pairs. A frame is single lines along the sheet; a wall has two faces, the inner one
// between the walls that cross its ends and so shorter than the outer one (a hall whose outer faces
// just run along the sheet is no frame), and the outer walls of a building that fills the sheet
// have walls joining them. A sheet plotted smaller than the page has its frame around its line
// work: there the pairs are stretches of the frame's lines, paired where a title block's side is
// drawn over the inner one, both lines running on beyond them (a hall's inner face ends with it).
class Frame {
public:
    Frame(const VecPage& page, Search search, Work& work)
        : Frame(page, sheet_lines(page, {0, 0, page.width, page.height}), sheet_lines(page, drawn_box(page)), search,
                work) {}
    void mark(const std::vector<Candidate>& list, std::vector<char>& part);

private:
    Frame(const VecPage& page, const SheetLines& lines, const SheetLines& plotted, Search search, Work& work)
        : page_(page), search_(search), work_(work), plotted_(plotted), along_(page, lines.along, search, work),
          edges_(page, lines.edge, search, work), plotted_along_(page, plotted.along, search, work),
          plotted_edges_(page, plotted.edge, search, work) {
        std::vector<Box> boxes;
        for (std::size_t k : plotted.along) boxes.push_back(box_of(page.segs[k].a, page.segs[k].b));
        near_along_.emplace(std::move(boxes), search == Search::Plain, 16, work);
    }

    const VecPage& page_;
    Search search_;
    Work& work_;
    SheetLines plotted_;
    FaceLines along_, edges_, plotted_along_, plotted_edges_;
    std::optional<NearSearch> near_along_;
};

void Frame::mark(const std::vector<Candidate>& list, std::vector<char>& part) {
    const VecPage& page = page_;
    Work& work = work_;
    std::vector<char> edge(list.size(), 0);
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i)
        edge[i] = !part[i] && ((along_.holds_face_of(list[i], 2) && edges_.holds_face_of(list[i])) ||
                               (plotted_along_.holds_face_of(list[i], 2) && plotted_edges_.holds_face_of(list[i]) &&
                                stretch_of(list[i], page, plotted_.along, *near_along_)));
    if (std::find(edge.begin(), edge.end(), 1) == edge.end()) return;
    Groups groups(list.size());
    Touching touching(list, 0.004 * diagonal(page), search_, work);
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

// Whether figures stand beside the frame at two or more of the ends of its cells, as a scale bar's
// do: texts wholly on one side of it, within its height off its face, centred within a quarter of
// the shortest cell of the end of a cell.
bool figured(const Candidate& frame, const std::vector<std::array<double, 2>>& blocks, const Texts& texts) {
    const Axis ax(frame);
    const double t = frame.feature.thickness, half = t / 2;
    std::vector<double> ends{0, ax.l};
    double shortest = ax.l;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        ends.insert(ends.end(), {blocks[k][0], blocks[k][1]});
        shortest = std::min(shortest, blocks[k][1] - blocks[k][0]);
        if (k > 0) shortest = std::min(shortest, blocks[k][0] - blocks[k - 1][1]);
    }
    std::vector<char> marked(ends.size(), 0);
    for (const auto& box : texts) {
        const auto [n0, n1] = across_of(ax, box);
        if (!((n0 >= half && n0 <= half + t) || (n1 <= -half && n1 >= -half - t))) continue;
        const double s = ax.along({(box[0] + box[2]) / 2, (box[1] + box[3]) / 2});
        for (std::size_t k = 0; k < ends.size(); ++k)
            if (std::abs(s - ends[k]) <= 0.25 * shortest) marked[k] = 1;
    }
    // (Ends nearer than a quarter cell are one: a block's end at the frame's end.)
    std::vector<double> hit;
    for (std::size_t k = 0; k < ends.size(); ++k)
        if (marked[k]) hit.push_back(ends[k]);
    std::sort(hit.begin(), hit.end());
    hit.erase(std::unique(hit.begin(), hit.end(), [&](double a, double b) { return b - a <= 0.25 * shortest; }), hit.end());
    return hit.size() >= 2;
}

// Marks the graphic scale bars among the items of the list not yet marked: a frame, a stroke pair
// closed at both ends by a line across it, around a row of dark blocks as high as it and not
// standing out of it, filled shapes in turn with empty cells between them (`scale_bar_cells`, no
// fill in the cells), with nothing outside the frame joined to it or to what lies in it; the
// frame drawn with a pen finer than the walls' `wall_pen`, as the sheet's other line work is, or
// its figures beside it. The piers of a façade between its windows are no such row: they stand in
// the walls of the building; nor are the piers of a garden wall standing free: they stand out of
// it, or the wall runs on between or beyond them longer than they are, or it is drawn as two lines
// open at its ends, or its body is filled around them, or it is drawn with the walls' pen and no
// figures. Where the bar is drawn in a box of its own, the frame's lines may pair outwards with the
// box's: then the frame is the two lines along the blocks' faces, and the pairs with a face on them
// are the bar's too.
void mark_scale_bars(const std::vector<Candidate>& list, std::vector<char>& part, const VecPage& page,
                     const Texts& texts, Fills& fills, Search search, Work& work, double wall_pen) {
    // (The widest glyph, as the lettering stage takes it.)
    constexpr double kSlack = 0.5, kOn = FaceLines::kOn, kGlyph = 28;
    std::vector<Box> boxes;
    for (const Candidate& c : list) boxes.push_back(candidate_box(c, c.feature.thickness * 0.5));
    NearSearch near(std::move(boxes), search == Search::Plain, 16, work);
    const double reach = 0.004 * diagonal(page);
    Touching touching(list, reach, search, work);
    // The strokes by their box, looked up once when asked.
    std::vector<std::size_t> strokes;
    std::optional<NearSearch> near_lines;
    auto lines = [&]() -> NearSearch& {
        if (!near_lines) {
            strokes = drawn_strokes(page);
            std::vector<Box> spans;
            for (std::size_t k : strokes) spans.push_back(box_of(page.segs[k].a, page.segs[k].b));
            near_lines.emplace(std::move(spans), search == Search::Plain, 16, work);
        }
        return *near_lines;
    };
    std::vector<std::size_t> bar;
    std::vector<std::array<double, 2>> blocks;
    // Marks the bar of the frame (the list's item `f`, or none) where it is one.
    auto try_frame = [&](const Candidate& frame, std::size_t f) {
        const Axis ax(frame);
        const double t = frame.feature.thickness, half = t / 2, dir = angle(frame.a, frame.b);
        bar.clear();
        if (f < list.size()) bar.push_back(f);
        blocks.clear();
        auto within = [&](Point p, double across) {
            return std::abs(ax.across(p)) <= across && ax.along(p) >= -kSlack && ax.along(p) <= ax.l + kSlack;
        };
        // Whether a face of the item lies on one of the frame's lines, or on one of its ends.
        auto on_a_line = [&](const Candidate& c) {
            const Axis cx(c);
            const double turn = folded(angle(c.a, c.b), dir);
            if (c.feature.source != 1 || !(cx.l > 0) || (turn > 2 && turn < 88)) return false;
            for (const double side : {-0.5, 0.5}) {
                const Point face = cx.at(cx.l / 2, side * c.feature.thickness);
                const double s = ax.along(face), n = std::abs(ax.across(face));
                if (turn <= 2 ? std::abs(n - half) <= kOn && within(face, half + kSlack)
                              : (std::abs(s) <= kOn || std::abs(s - ax.l) <= kOn) && n <= half + kSlack)
                    return true;
            }
            return false;
        };
        // Whether the item is of a figure's size and stands beside the frame, within its height and
        // half a glyph off a face, as its figures do (drawn as line work, their strokes pair; the
        // last figure's unit runs on beyond the frame's end).
        auto figure = [&](const Candidate& c) {
            auto by = [&](Point p) {
                return std::abs(ax.across(p)) <= half + t + kGlyph / 2 && ax.along(p) >= -kGlyph &&
                       ax.along(p) <= ax.l + kGlyph;
            };
            return candidate_length(c) <= kGlyph && c.feature.thickness <= kGlyph && by(c.a) && by(c.b);
        };
        for (std::uint32_t k : near.near(ax.region(-kSlack, ax.l + kSlack, half + kSlack))) {
            const Candidate& c = list[k];
            if (k == f || part[k] || !within(c.a, half + kSlack) || !within(c.b, half + kSlack)) continue;
            bar.push_back(k);
            if (c.feature.source == 2 && c.feature.thickness >= 0.9 * t - kSlack && c.feature.thickness <= t + kSlack &&
                within(c.a, half) && within(c.b, half))
                blocks.push_back({std::min(ax.along(c.a), ax.along(c.b)), std::max(ax.along(c.a), ax.along(c.b))});
        }
        std::sort(blocks.begin(), blocks.end());
        if (!scale_bar_cells(blocks, ax.l)) return;
        // Its frame is closed at both ends, and the cells between its blocks are empty: two lines
        // open at their ends, or a body filled around the blocks, are a garden wall's.
        const double along = std::max(0.3, 0.1 * half);
        auto closed = [&](double at) {
            for (std::uint32_t k : lines().near(point_box(ax.at(at, 0)).grown(along)))
                if (closes(page.segs[strokes[k]], ax, half, at, along)) return true;
            return false;
        };
        if (!closed(0) || !closed(ax.l)) return;
        for (std::size_t k = 1; k < blocks.size(); ++k)
            if (fills.contains(ax.at((blocks[k - 1][1] + blocks[k][0]) / 2, 0))) return;
        // (Finer: not the walls' pen, as `same_pen` tells pens apart; any pen is finer than none.)
        const bool finer = frame.feature.line_width < 0.9 * wall_pen - 0.01;
        if (!finer && !figured(frame, blocks, texts)) return;
        // The pairs on the frame's lines and the figures beside it are the bar's too.
        const double beside = half + (f < list.size() ? kSlack : 2 * t);
        for (std::uint32_t k : near.near(ax.region(-kGlyph, ax.l + kGlyph, beside + kGlyph / 2))) {
            const Candidate& c = list[k];
            if (k == f || part[k] || (within(c.a, half + kSlack) && within(c.b, half + kSlack))) continue;
            if (on_a_line(c) || figure(c)) bar.push_back(k);
        }
        // Nothing else touches the bar, nor does the bar touch anything else, the sheet's other
        // line work aside.
        std::sort(bar.begin(), bar.end());
        enum class Side { Sheet, Bar, Else };
        auto side = [&](std::size_t k) {
            return std::binary_search(bar.begin(), bar.end(), k) ? Side::Bar : part[k] ? Side::Sheet : Side::Else;
        };
        const double around = reach + 2 * t + kSlack;
        bool apart = true;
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
    };
    for (std::size_t f = 0; f < list.size() && !work.spent(); ++f)
        if (!part[f] && list[f].feature.source == 1) try_frame(list[f], f);
    // The frames of two lines: along both faces of a filled block, the longest line of each face.
    std::set<std::array<std::size_t, 2>> tried;
    for (std::size_t i = 0; i < list.size() && !work.spent(); ++i) {
        const Candidate& c = list[i];
        const Axis ax(c);
        if (part[i] || c.feature.source != 2 || !(ax.l > 0)) continue;
        std::array<std::size_t, 2> along{SIZE_MAX, SIZE_MAX};
        std::array<double, 2> longest{0, 0};
        for (const int side : {0, 1}) {
            const Point face = ax.at(ax.l / 2, (side ? 0.5 : -0.5) * c.feature.thickness);
            for (std::uint32_t k : lines().near(point_box(face).grown(kOn))) {
                const VecSeg& s = page.segs[strokes[k]];
                const double len = length(s.a, s.b);
                if (folded(angle(s.a, s.b), angle(c.a, c.b)) <= 2 && segment_distance(face, s.a, s.b) <= kOn &&
                    len > longest[side])
                    along[side] = strokes[k], longest[side] = len;
            }
        }
        if (along[0] == SIZE_MAX || along[1] == SIZE_MAX) continue;
        const std::array<std::size_t, 2> key{std::min(along[0], along[1]), std::max(along[0], along[1])};
        if (!tried.insert(key).second) continue;
        const VecSeg &p = page.segs[along[0]], &q = page.segs[along[1]];
        const double s0 = std::max(std::min(ax.along(p.a), ax.along(p.b)), std::min(ax.along(q.a), ax.along(q.b)));
        const double s1 = std::min(std::max(ax.along(p.a), ax.along(p.b)), std::max(ax.along(q.a), ax.along(q.b)));
        const double n0 = ax.across(mid(p.a, p.b)), n1 = ax.across(mid(q.a, q.b));
        if (!(s1 > s0)) continue;
        Candidate frame;
        frame.a = ax.at(s0, (n0 + n1) / 2);
        frame.b = ax.at(s1, (n0 + n1) / 2);
        frame.feature.thickness = std::abs(n1 - n0);
        frame.feature.line_width = (p.width + q.width) / 2;
        frame.feature.source = 1;
        try_frame(frame, SIZE_MAX);
    }
}

}  // namespace

bool along_a_fill(const Candidate& c, Fills& fills) {
    static constexpr double kQuarters[] = {0.25, 0.5, 0.75};
    return std::all_of(std::begin(kQuarters), std::end(kQuarters),
                       [&](double f) { return fills.contains(c.a + (c.b - c.a) * f); });
}

bool scale_bar_cells(const std::vector<std::array<double, 2>>& blocks, double length) {
    if (blocks.size() < 3) return false;
    double longest = 0;
    for (const auto& [s0, s1] : blocks) longest = std::max(longest, s1 - s0);
    const auto equal =
        std::count_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b[1] - b[0] >= 0.9 * longest; });
    if (equal < 2 || blocks.front()[0] > 1.1 * longest || length - blocks.back()[1] > 1.1 * longest) return false;
    for (std::size_t k = 1; k < blocks.size(); ++k) {
        const double gap = blocks[k][0] - blocks[k - 1][1];
        if (gap < 0.1 * longest || gap > 1.1 * longest) return false;
    }
    return true;
}

SheetParts::SheetParts(const VecPage& page, const Texts& texts, Search search, Work& work)
    : page_(page), texts_(texts), search_(search), work_(work),
      chains_(page, dimension_lines(page, search, work), search, work), tables_(page, texts, search, work) {}

void SheetParts::drop_from(std::vector<Candidate>& walls, std::vector<Candidate>& pieces, Fills& fills) {
    std::vector<Candidate> all;
    std::vector<char> part;
    Frame frame(page_, search_, work_);
    for (std::vector<Candidate>* list : {&walls, &pieces}) {
        std::vector<char> own(list->size(), 0);
        for (std::size_t i = 0; i < list->size() && !work_.spent(); ++i)
            own[i] = chains_.holds_face_of((*list)[i]) || tables_.row((*list)[i]) || tables_.lettered((*list)[i]);
        frame.mark(*list, own);
        all.insert(all.end(), list->begin(), list->end());
        part.insert(part.end(), own.begin(), own.end());
    }
    // (Walls drawn solid with an outline: its pen.)
    auto sheet = [&](std::size_t i) { return part[i] != 0; };
    double wall_pen = walls_pen(all, walls.size(), sheet, true);
    if (std::isinf(wall_pen)) wall_pen = outline_pen(all, walls.size(), sheet, fills);
    mark_scale_bars(all, part, page_, texts_, fills, search_, work_, wall_pen);
    std::size_t at = 0;
    for (std::vector<Candidate>* list : {&walls, &pieces}) {
        std::vector<Candidate> kept;
        for (Candidate& c : *list)
            if (!part[at++]) kept.push_back(std::move(c));
        *list = std::move(kept);
    }
}

}  // namespace razad_planer::vecwalls::detail
