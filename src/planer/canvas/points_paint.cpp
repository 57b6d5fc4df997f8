// Painting of the point list: the connection lines from origins to the bubbles measured from them,
// the bubbles themselves, origins, notes, selection rings, the capture pulse and the labels of
// measurement points placed where they cover least.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <imgui_internal.h>
#include <iterator>
#include <memory>
#include <numeric>
#include <span>
#include <thread>
#include <tuple>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/bubbles.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/grid.h"
#include "planer/canvas/lines.h"
#include "planer/canvas/painting.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "platform/memory.h"
#include "platform/thread.h"
#include "shared/rssi.h"
#include "shared/text.h"

namespace razad_planer::painting {

namespace theme = razad_basis::theme;
using geometry::add;
using geometry::dist;
using geometry::mul;
using geometry::sub;

namespace {

ImRect square(ImVec2 c, float half) { return ImRect{{c.x - half, c.y - half}, {c.x + half, c.y + half}}; }

ImRect grown(ImRect r, float by) {
    r.Expand(by);
    return r;
}

// The sum of the magnitudes of two points' coordinates: how far from the origin they reach, on
// which the rounding of what is worked out from them depends.
float extent(ImVec2 a, ImVec2 b) { return std::abs(a.x) + std::abs(a.y) + std::abs(b.x) + std::abs(b.y); }

// Whether the segment touches the rectangle: an end inside it, or a proper crossing of an edge.
bool touches(const ImRect& r, ImVec2 a, ImVec2 b) {
    if (geometry::contains(r, a) || geometry::contains(r, b)) return true;
    const ImVec2 c[4] = {r.Min, {r.Max.x, r.Min.y}, r.Max, {r.Min.x, r.Max.y}};
    auto opposite = [](float u, float v) { return (u > 0 && v < 0) || (u < 0 && v > 0); };
    // The side of the segment's line that each corner lies on: only an edge between corners on
    // opposite sides can be crossed.
    float side[4];
    for (int i = 0; i < 4; ++i) side[i] = geometry::cross(a, b, c[i]);
    for (int i = 0; i < 4; ++i) {
        if (!opposite(side[i], side[(i + 1) % 4])) continue;
        const ImVec2 p = c[i], q = c[(i + 1) % 4];
        if (opposite(geometry::cross(p, q, a), geometry::cross(p, q, b))) return true;
    }
    return false;
}

// A grid of square cells over the canvas, and the items in them (items beyond it land in the
// border cells), found again by the boxes they meet.
class Cells {
public:
    // The side of a cell is a power of two, so that multiplying by its inverse, which is cheaper
    // than dividing, finds the same cell.
    Cells(const ImRect& area, float cell) : area_(area), cell_(cell), per_cell_(1 / cell) {
        cols_ = std::max(1, static_cast<int>(std::ceil(area.GetWidth() / cell)));
        rows_ = std::max(1, static_cast<int>(std::ceil(area.GetHeight() / cell)));
    }

protected:
    // The whole part of a number of cells, limited to 0 … n − 1: limited first, so that cutting off
    // the fraction gives its floor (and a number beyond any int cannot overflow).
    template <class T>
    static int whole(T cells, int n) {
        return static_cast<int>(std::clamp(cells, T{0}, static_cast<T>(n - 1)));
    }
    // The cells a box meets: columns x0..x1, rows y0..y1.
    struct Range {
        int x0, y0, x1, y1;
    };
    std::size_t count() const { return static_cast<std::size_t>(cols_ * rows_); }
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y * cols_ + x); }
    // None for a box without extent (or with a coordinate that is not a number).
    std::optional<Range> range(const ImRect& box) const {
        auto col = [&](float x) { return whole((x - area_.Min.x) * per_cell_, cols_); };
        auto row = [&](float y) { return whole((y - area_.Min.y) * per_cell_, rows_); };
        if (!(box.Min.x <= box.Max.x) || !(box.Min.y <= box.Max.y)) return std::nullopt;
        return Range{col(box.Min.x), row(box.Min.y), col(box.Max.x), row(box.Max.y)};
    }
    // Calls `f(cell, x, y)` for the cells the box meets, row by row.
    template <class F>
    void cover(const ImRect& box, F f) const {
        if (const auto r = range(box))
            for (int y = r->y0; y <= r->y1; ++y)
                for (int x = r->x0; x <= r->x1; ++x) f(at(x, y), x, y);
    }
    // Calls `f(cell, x, y)` for the cells of the segment's box that it passes through or comes
    // within a margin of (one point, and more as far from the origin as rounding grows), and for
    // the border cells of its box, which hold what lies beyond the grid; row by row. In each row
    // the stretch of the segment within the row's height (grown by the margin) gives the columns,
    // found in doubles and grown by half a point more, so that no cell within the margin is left
    // out however the arithmetic rounds. A segment whose box meets at most two columns and two rows
    // (most of them) gets all cells of its box: a cell more costs less than working out the rows.
    template <class F>
    void passed(ImVec2 a, ImVec2 b, F f) const {
        const auto r = range(geometry::span(a, b));
        if (!r) return;
        if (r->x1 - r->x0 <= 1 && r->y1 - r->y0 <= 1) {
            for (int y = r->y0; y <= r->y1; ++y)
                for (int x = r->x0; x <= r->x1; ++x) f(at(x, y), x, y);
            return;
        }
        const double margin = 1 + 1e-5f * (extent(a, b) + std::abs(area_.Min.x) + std::abs(area_.Min.y) + std::abs(area_.Max.x) +
                                           std::abs(area_.Max.y) + 2 * cell_);
        const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cell = cell_, per_cell = per_cell_, per_dy = 1 / (by - ay);
        auto col = [&](double x) { return whole((x - area_.Min.x) * per_cell, cols_); };
        for (int y = r->y0; y <= r->y1; ++y) {
            int x0 = r->x0, x1 = r->x1;  // the columns passed
            if (y > 0 && y < rows_ - 1) {
                const double low = area_.Min.y + y * cell - margin, high = area_.Min.y + (y + 1) * cell + margin;
                double from = 0, to = 1;  // of the segment, within the row
                if (ay != by) {
                    from = (low - ay) * per_dy, to = (high - ay) * per_dy;
                    if (from > to) std::swap(from, to);
                    from = std::max(from, 0.0), to = std::min(to, 1.0);
                } else if (ay < low || ay > high) {
                    from = 1, to = 0;
                }
                if (from > to) {
                    x0 = 1, x1 = 0;  // none but the border columns
                } else {
                    const double xa = ax + from * (bx - ax), xb = ax + to * (bx - ax);
                    x0 = std::max(x0, col(std::min(xa, xb) - margin - 0.5)), x1 = std::min(x1, col(std::max(xa, xb) + margin + 0.5));
                }
                if (r->x0 == 0 && x0 > 0) f(at(0, y), 0, y);
            }
            for (int x = x0; x <= x1; ++x) f(at(x, y), x, y);
            if (y > 0 && y < rows_ - 1 && r->x1 == cols_ - 1 && x1 < cols_ - 1) f(at(cols_ - 1, y), cols_ - 1, y);
        }
    }
    ImRect area_;
    float cell_, per_cell_;
    int cols_ = 1, rows_ = 1;
};

// Items with a box, kept in the cells with their boxes: the first ones entered at once (the
// cells' lists one after another), the later ones added one by one (each cell's chained after).
class BoxGrid : Cells {
public:
    // The boxes as items 0, 1, …
    BoxGrid(const ImRect& area, float cell, std::span<const ImRect> boxes) : Cells(area, cell) {
        start_.assign(count() + 1, 0);
        for (const ImRect& box : boxes) cover(box, [&](std::size_t c, int, int) { ++start_[c + 1]; });
        std::partial_sum(start_.begin(), start_.end(), start_.begin());
        entries_.resize(start_.back());
        std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
        for (std::size_t id = 0; id < boxes.size(); ++id)
            if (const auto r = range(boxes[id])) {
                const Entry e{boxes[id], static_cast<std::uint32_t>(id), r->x0, r->y0};
                for (int y = r->y0; y <= r->y1; ++y)
                    for (int x = r->x0; x <= r->x1; ++x) entries_[next[at(x, y)]++] = e;
            }
        first_.assign(count(), kNone);
        last_.assign(count(), kNone);
    }
    // An item after all entered so far.
    void add(const ImRect& box, std::size_t id) {
        const auto r = range(box);
        if (!r) return;
        const Entry e{box, static_cast<std::uint32_t>(id), r->x0, r->y0};
        for (int y = r->y0; y <= r->y1; ++y)
            for (int x = r->x0; x <= r->x1; ++x) {
                const std::size_t c = at(x, y);
                const auto link = static_cast<std::uint32_t>(added_.size());
                added_.push_back({e, kNone});
                (last_[c] == kNone ? first_[c] : added_[last_[c]].next) = link;
                last_[c] = link;
            }
    }
    // Calls `visit(id, box)` once for every item whose cells meet the box, until a visit returns
    // false: row by row through the cells, in the order the items were entered into each, an item
    // in the first of its cells that the box meets.
    template <class F>
    void query(const ImRect& box, F visit) const {
        const auto r = range(box);
        if (!r) return;
        auto first_met = [&](const Entry& e, int x, int y) { return x == std::max(e.x0, r->x0) && y == std::max(e.y0, r->y0); };
        for (int y = r->y0; y <= r->y1; ++y)
            for (int x = r->x0; x <= r->x1; ++x) {
                const std::size_t c = at(x, y);
                for (std::uint32_t i = start_[c]; i < start_[c + 1]; ++i)
                    if (first_met(entries_[i], x, y) && !visit(entries_[i].id, entries_[i].box)) return;
                for (std::uint32_t i = first_[c]; i != kNone; i = added_[i].next)
                    if (first_met(added_[i].entry, x, y) && !visit(added_[i].entry.id, added_[i].entry.box)) return;
            }
    }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    struct Entry {
        ImRect box;
        std::uint32_t id;
        int x0, y0;  // the item's first cell
    };
    struct Link {
        Entry entry;
        std::uint32_t next;  // the cell's next added item
    };
    std::vector<std::uint32_t> start_;
    std::vector<Entry> entries_;
    std::vector<Link> added_;
    std::vector<std::uint32_t> first_, last_;  // each cell's first and last added item
};

// Line segments, all entered at once, each only into the cells of its box that it passes through
// or comes within a margin of (one point, and more as far from the origin as rounding grows); the
// border cells, which hold what lies beyond the grid, take it whenever its box meets them.
class SegmentGrid : Cells {
public:
    SegmentGrid(const ImRect& area, float cell, const std::vector<std::pair<ImVec2, ImVec2>>& segments) : Cells(area, cell) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> in;  // cell, segment
        for (std::size_t id = 0; id < segments.size(); ++id) {
            const auto [a, b] = segments[id];
            passed(a, b, [&](std::size_t c, int, int) { in.emplace_back(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(id)); });
        }
        // The cells' lists one after another, each in the order of the segments.
        start_.assign(count() + 1, 0);
        for (const auto& [c, id] : in) ++start_[c + 1];
        std::partial_sum(start_.begin(), start_.end(), start_.begin());
        entries_.resize(in.size());
        std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
        for (const auto& [c, id] : in) {
            const auto [a, b] = segments[id];
            entries_[next[c]++] = {a, b, extent(a, b), id};
        }
        segments_ = segments.size();
    }
    // By segment, the last look that met it, so that a segment in several cells is counted once:
    // one for each thread that looks.
    struct Seen {
        std::vector<std::uint32_t> by_segment;
        std::uint32_t look = 0;
    };
    // Counts the segments that touch the rectangle (an end inside it or a proper crossing of an
    // edge), until `go_on(count)` returns false. Safe on several threads at once, each with a
    // `seen` of its own.
    template <class F>
    std::size_t touching(const ImRect& r, F go_on, Seen& seen) const {
        const auto cells = range(r);
        if (!cells) return 0;
        const float around = around_of(r);
        const std::uint32_t look = next_look(seen);
        std::size_t n = 0;
        for (int y = cells->y0; y <= cells->y1; ++y)
            for (int x = cells->x0; x <= cells->x1; ++x) {
                const std::size_t c = at(x, y);
                for (std::uint32_t i = start_[c]; i < start_[c + 1]; ++i) {
                    const Entry& e = entries_[i];
                    if (!near(e, r, around) || seen.by_segment[e.id] == look) continue;
                    seen.by_segment[e.id] = look;
                    n += touches(r, e.a, e.b);
                    if (!go_on(n)) return n;
                }
            }
        return n;
    }
    template <class F>
    std::size_t touching(const ImRect& r, F go_on) {
        return touching(r, go_on, seen_);
    }

private:
    struct Entry {
        ImVec2 a, b;
        float extent;
        std::uint32_t id;
    };
    static float around_of(const ImRect& r) { return std::abs(r.Min.x) + std::abs(r.Min.y) + std::abs(r.Max.x) + std::abs(r.Max.y); }
    // Whether the segment may touch the rectangle: a segment whose box lies farther from it than
    // a point (and more as far from the origin as rounding grows) cannot: its ends lie outside,
    // and the sides it lies on, of the edges and of its own line, come out alike however the
    // products round.
    static bool near(const Entry& e, const ImRect& r, float around) {
        const float m = 1 + 1e-5f * (e.extent + around);
        return !(std::max(e.a.x, e.b.x) < r.Min.x - m || std::min(e.a.x, e.b.x) > r.Max.x + m ||
                 std::max(e.a.y, e.b.y) < r.Min.y - m || std::min(e.a.y, e.b.y) > r.Max.y + m);
    }
    // A look that no segment's mark holds yet: the marks start again when the number would wrap
    // (a grid kept from frame to frame is looked at without end).
    std::uint32_t next_look(Seen& seen) const {
        if (seen.by_segment.size() != segments_ || seen.look == ~std::uint32_t{0}) seen.by_segment.assign(segments_, 0), seen.look = 0;
        return ++seen.look;
    }
    std::size_t segments_ = 0;
    std::vector<std::uint32_t> start_;
    std::vector<Entry> entries_;
    Seen seen_;
};

// How many line segments touch each of a set of rectangles (an end inside it or a proper
// crossing of an edge), counted for all of them in one pass over the segments. The rectangles are
// kept in the cells they meet; a segment looks at those in the cells of its box that it passes
// through or comes within a margin of (one point, and more as far from the origin as rounding
// grows); the border cells, which hold what lies beyond the grid, whenever its box meets them. A
// segment whose box lies farther from a rectangle than a point (and more as far from the origin as
// rounding grows) cannot touch it: its ends lie outside, and the sides it lies on, of the edges
// and of its own line, come out alike however the products round. Each rectangle is kept grown by
// that distance for the farthest segment from the origin, so that it serves every segment. Many
// segments are counted in stretches on several threads, whose counts are added up.
class SegmentCounts : Cells {
public:
    SegmentCounts(const ImRect& area, float cell, std::span<const ImRect> rects, const std::vector<std::pair<ImVec2, ImVec2>>& segments)
        : Cells(area, cell), counts_(rects.size(), 0) {
        float farthest = 0;
        for (const auto& [a, b] : segments) farthest = std::max(farthest, extent(a, b));
        struct Entry {
            ImRect near;  // the rectangle grown
            std::uint32_t id;
        };
        auto entry = [&](std::size_t id) {
            const ImRect& r = rects[id];
            const float m = 1 + 1e-5f * (farthest + std::abs(r.Min.x) + std::abs(r.Min.y) + std::abs(r.Max.x) + std::abs(r.Max.y));
            return Entry{grown(r, m), static_cast<std::uint32_t>(id)};
        };
        auto meets = [](const ImRect& box, const ImRect& near) {
            return !(box.Max.x < near.Min.x || box.Min.x > near.Max.x || box.Max.y < near.Min.y || box.Min.y > near.Max.y);
        };
        // What all of them cover grown (nothing when there are none): a segment beyond it meets none.
        ImRect bounds{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
        if (rects.size() <= kFew) {  // each segment against each rectangle
            std::vector<Entry> few;
            for (std::size_t id = 0; id < rects.size(); ++id) few.push_back(entry(id)), bounds.Add(few.back().near);
            in_parts(segments, [&](std::size_t from, std::size_t to, Tally& tally) {
                std::vector<std::size_t>& counts = tally.counts;
                for (std::size_t s = from; s < to; ++s) {
                    const auto [a, b] = segments[s];
                    const ImRect box = geometry::span(a, b);
                    if (!meets(box, bounds)) continue;
                    for (const Entry& e : few)
                        if (meets(box, e.near)) counts[e.id] += touches(rects[e.id], a, b);
                }
            });
            return;
        }
        // The cells' rectangles one after another.
        std::vector<std::uint32_t> start(count() + 1, 0);
        for (const ImRect& r : rects) cover(r, [&](std::size_t c, int, int) { ++start[c + 1]; });
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<Entry> in(start.back());
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t id = 0; id < rects.size(); ++id) {
            const Entry e = entry(id);
            cover(rects[id], [&](std::size_t c, int, int) { in[next[c]++] = e; });
        }
        for (const Entry& e : in) bounds.Add(e.near);
        in_parts(segments, [&](std::size_t from, std::size_t to, Tally& tally) {
            std::vector<std::size_t>& counts = tally.counts;
            std::vector<std::uint32_t>& seen = tally.seen;  // the last segment (counted from 1) that met each
            if (seen.empty()) seen.assign(rects.size(), 0);
            for (std::size_t s = from; s < to; ++s) {
                const auto number = static_cast<std::uint32_t>(s + 1);
                const ImVec2 a = segments[s].first, b = segments[s].second;  // named apart: the lambda below takes them
                const ImRect box = geometry::span(a, b);
                if (!meets(box, bounds)) continue;
                passed(a, b, [&](std::size_t c, int, int) {
                    for (std::uint32_t i = start[c]; i < start[c + 1]; ++i) {
                        const Entry& e = in[i];
                        if (!meets(box, e.near) || seen[e.id] == number) continue;
                        seen[e.id] = number;
                        counts[e.id] += touches(rects[e.id], a, b);
                    }
                });
            }
        });
    }
    // The segments that touch rectangle `id`.
    std::size_t of(std::size_t id) const { return counts_[id]; }
    // As many rectangles as one label has spots: counted without cells.
    static constexpr std::size_t kFew = 8;

private:
    // What one thread counted, and by which segment (counted from 1) it last met each rectangle.
    struct Tally {
        std::vector<std::size_t> counts;
        std::vector<std::uint32_t> seen;
    };
    // Calls `count(from, to, tally)` for stretches of the segments that together cover them all,
    // on several threads when there are many (each thread takes the next stretch not taken yet
    // and counts into a tally of its own), and adds up what they counted.
    template <class F>
    void in_parts(const std::vector<std::pair<ImVec2, ImVec2>>& segments, F count) {
        const std::size_t n = razad_platform::parts_for(segments.size(), kPerPart);
        std::vector<Tally> tallies(n);
        tallies[0].counts.swap(counts_);
        for (std::size_t k = 1; k < n; ++k) tallies[k].counts.assign(tallies[0].counts.size(), 0);
        razad_platform::Stretches stretches(segments.size(), kStretch);
        razad_platform::run_parts(n, [&](std::size_t k) {
            for (std::size_t from, to; stretches.take(from, to);) count(from, to, tallies[k]);
        });
        counts_.swap(tallies[0].counts);
        for (std::size_t k = 1; k < n; ++k)
            for (std::size_t id = 0; id < counts_.size(); ++id) counts_[id] += tallies[k].counts[id];
    }
    static constexpr std::size_t kStretch = 8192;
    static constexpr std::size_t kPerPart = 500'000;
    std::vector<std::size_t> counts_;
};

float overlap(const ImRect& a, const ImRect& b) {
    const float w = std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x);
    const float h = std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Bit for bit equal: what is worked out from equal inputs comes out equal.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same(ImVec2 a, ImVec2 b) { return same(a.x, b.x) && same(a.y, b.y); }
bool same(const ImRect& a, const ImRect& b) { return same(a.Min, b.Min) && same(a.Max, b.Max); }
bool same(const Obstacle& a, const Obstacle& b) { return same(a.centre, b.centre) && same(a.radius, b.radius); }
bool same(const std::pair<ImVec2, ImVec2>& a, const std::pair<ImVec2, ImVec2>& b) {
    return same(a.first, b.first) && same(a.second, b.second);
}
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

// Whether line `k` of two painted states (a frame, the state its labels were placed in) has the
// same segments: those of lines with the same route are (a route's serial names its path), the
// others are compared.
template <class A, class B>
bool same_line(const A& a, const B& b, std::size_t k) {
    const std::size_t a0 = k ? a.segment_ends[k - 1] : 0, a1 = a.segment_ends[k];
    const std::size_t b0 = k ? b.segment_ends[k - 1] : 0, b1 = b.segment_ends[k];
    if (a1 - a0 != b1 - b0) return false;
    if (a.line_serials[k] && a.line_serials[k] == b.line_serials[k]) return true;
    for (std::size_t i = 0; i < a1 - a0; ++i)
        if (!same(a.segments[a0 + i], b.segments[b0 + i])) return false;
    return true;
}
template <class A, class B>
bool same_lines(const A& a, const B& b) {
    if (a.segment_ends.size() != b.segment_ends.size()) return false;
    for (std::size_t k = 0; k < a.segment_ends.size(); ++k)
        if (!same_line(a, b, k)) return false;
    return true;
}

// The bubble layouts of the points, kept by the editor from frame to frame.
struct Layouts {
    const FloorPlanEditor& ed;
    ImVec2 cmin;
    const BubbleSet& of(std::size_t i) const { return ed.layout_of(cmin, i); }
    float bound(std::size_t i) const { return ed.bound_of(i); }
};

bool has_value(const model::MeasurementPoint& p) { return !p.values_at(std::nullopt).empty(); }

// Where the label of a measurement point at `c` may go: its font size, width and height, the box
// around the point's bubbles, the gap to it, and the eight spots in the order they are tried.
struct LabelSpots {
    float size = 0, w = 0, h = 0, gap = 0;
    ImRect around;
    std::array<ImRect, 8> spots;
};

LabelSpots label_spots(const Frame& f, ImVec2 c, const BubbleSet& set, std::string_view label) {
    LabelSpots out;
    out.size = std::clamp(12 * f.k, 6.0f, 48.0f);
    const ImVec2 ts = text_size(out.size, label);
    const float W = ts.x + 10, H = ts.y + 4;
    const float h = 4.5f * f.c + f.s + 2, a = 3 * f.c;
    ImRect g = square(c, h);
    if (!set.bubbles.empty()) {
        g = square(set.bubbles[0].pos, h);
        for (const Bubble& b : set.bubbles) g.Add(square(b.pos, h));
    }
    const float gx = (g.Min.x + g.Max.x) / 2, gy = (g.Min.y + g.Max.y) / 2;
    const ImVec2 corners[8] = {{gx - W / 2, g.Min.y - a - H}, {gx - W / 2, g.Max.y + a},
                               {g.Max.x + a, gy - H / 2},     {g.Min.x - a - W, gy - H / 2},
                               {g.Max.x, g.Min.y - a - H},    {g.Min.x - W, g.Min.y - a - H},
                               {g.Max.x, g.Max.y + a},        {g.Min.x - W, g.Max.y + a}};
    for (int k = 0; k < 8; ++k) out.spots[static_cast<std::size_t>(k)] = ImRect{corners[k], {corners[k].x + W, corners[k].y + H}};
    out.w = W, out.h = H, out.gap = a, out.around = g;
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bubbles

namespace {

// What one bubble draws: its place, the colours of halo, origin ring, disc and number, the number
// and its size. A bubble far outside the canvas draws nothing.
struct BubbleLook {
    bool shown = false;
    ImVec2 at{0, 0};
    std::optional<ImU32> halo, ring;
    ImU32 fill = 0, ink = 0;
    std::string number;
    float size = 0;

    void add_to(ItemKey& key) const {
        key.add(shown);
        if (!shown) return;
        key.add(at).add(halo.has_value()).add(halo.value_or(0)).add(ring.has_value()).add(ring.value_or(0));
        key.add(fill).add(ink).add(std::string_view(number)).add(size);
    }
    // Drawn with bubble radius `r` and the marker scale clamped, `c`.
    void draw(ImDrawList* dl, float r, float c) const {
        if (!shown) return;
        if (halo) dl->AddCircle(at, r + 4.5f * c, *halo, 0, 2 * c);
        if (ring) dl->AddCircle(at, r + 2.5f * c, *ring, 0, 3.5f * c);
        dl->AddCircleFilled(at, r, fill);
        dl->AddCircle(at, r, IM_COL32_WHITE, 0, 1.5f * c);
        text(dl, at, {0.5f, 0.5f}, size, ink, number);
    }
};

// The colours of the origins met so far while one frame is drawn (the point list stays as it is
// meanwhile), by id: the few origins of a plan are each looked up once.
class OriginColours {
public:
    explicit OriginColours(const FloorPlanEditor& ed) : ed_(ed) {}
    razad_shared::rssi::Rgb of(const std::string& id) {
        for (const auto& [known, colour] : known_)
            if (known == id) return colour;
        const razad_shared::rssi::Rgb colour = ed_.origin_colour(id);
        if (known_.size() < 16) known_.emplace_back(id, colour);
        return colour;
    }

private:
    const FloorPlanEditor& ed_;
    std::vector<std::pair<std::string, razad_shared::rssi::Rgb>> known_;
};

BubbleLook look_of(const FloorPlanEditor& ed, const Frame& f, const Bubble& b, OriginColours& origins) {
    BubbleLook look;
    const ImVec2 q = b.pos;
    const ImRect& view = f.layer_view;
    if (q.x < view.Min.x - f.r * 3 || q.x > view.Max.x + f.r * 3 || q.y < view.Min.y - f.r * 3 || q.y > view.Max.y + f.r * 3)
        return look;
    look.shown = true;
    look.at = q;
    Rgba fill{148, 163, 184, 255};
    if (b.value) {
        const razad_shared::rssi::Rgb c = razad_shared::rssi::rssi_rgb(static_cast<float>(*b.value), ed.threshold_dbm);
        fill = {c.r, c.g, c.b, 255};
    }
    std::optional<Rgba> ring;
    if (b.origin_id) {
        const razad_shared::rssi::Rgb c = origins.of(*b.origin_id);
        ring = Rgba{c.r, c.g, c.b, 255};
        look.ring = col(*ring);
    }
    if (const auto under = ed.bg_at(f.layer_min, q);
        under && (close_colours(fill, *under) || (ring && close_colours(*ring, *under))))
        look.halo = luma(*under) > 140 ? col(kInk) : IM_COL32_WHITE;
    look.fill = col(fill);
    look.number = b.value ? std::to_string(*b.value) : std::string("–");
    const std::array<std::uint8_t, 4> fc{fill.r, fill.g, fill.b, 255};
    look.ink = luma(fc) > 150 ? col(kInk) : IM_COL32_WHITE;
    look.size = (look.number.size() < 4 ? 10.5f : 9.0f) * f.k;
    return look;
}

// ---------------------------------------------------------------------------------------------
// Items of the points layer

// What all items of the points layer draw with in one frame: the marker sizes and colours.
struct PointsStyle {
    float s = 11, r = 13, c = 1;  // as in the frame
    ImU32 blue = 0, dark_line = 0, panel = 0, amber = 0, ink = 0;
};

PointsStyle points_style(const Frame& f) {
    return {f.s, f.r, f.c, col(kBlue500), IM_COL32(40, 40, 40, 255), col(kPanel), col(kAmber600), col(kInk)};
}

// What one item of the points layer draws, taken down before the item is drawn, so that it can
// be drawn once all items of the frame are known, on any thread: an origin, a measurement point
// with its bubbles (its `looks` from `first_look` on), a measurement point's label, or a note.
// The texts stay in the point list, which does not change while the frame is drawn.
struct PointItem {
    enum class Kind : std::uint8_t { Origin, Measurement, Label, Note };
    Kind kind = Kind::Origin;
    ImVec2 c{0, 0};        // the point
    bool ring = false;     // the selection ring around it
    ImU32 fill = 0;        // an origin's diamond
    float size = 0;        // the text's
    std::string_view text;  // an origin's label (none while labels are hidden), a label, a note
    ImRect box;            // of a label or a note
    std::optional<ImU32> pulse;  // the capture pulse around a measurement point
    float pulse_radius = 0;
    std::size_t first_look = 0, looks = 0;
    bool beside = false, dot = false;  // a single bubble on a leader line; the dot on the point
    ImVec2 leader_end{0, 0};
};

// The most vertices and indices a drawing of `it` makes: a stroked path at most 4 vertices and
// 18 indices per point, a filled convex one 2 and 9, a glyph (at most one per byte of text) 4 and
// 6; a circle's path has at most one point per sample of the draw list's arc table and one more,
// a rounded rectangle's four quarters of it.
KeptLayer::Room room_of(const PointItem& it, std::span<const BubbleLook> looks) {
    constexpr std::size_t kCircle = IM_DRAWLIST_ARCFAST_SAMPLE_MAX + 1, kRounded = 4 * (IM_DRAWLIST_ARCFAST_SAMPLE_MAX / 4 + 1);
    KeptLayer::Room room;
    auto stroke = [&](std::size_t points) { room.vertices += 4 * points, room.indices += 18 * points; };
    auto filled = [&](std::size_t points) { room.vertices += 2 * points, room.indices += 9 * points; };
    auto text = [&](std::string_view t) { room.vertices += 4 * t.size(), room.indices += 6 * t.size(); };
    if (it.ring) stroke(kCircle);
    switch (it.kind) {
    case PointItem::Kind::Origin:
        filled(4), stroke(4), text(it.text);
        break;
    case PointItem::Kind::Measurement:
        if (it.pulse) stroke(kCircle);
        for (const BubbleLook& look : looks.subspan(it.first_look, it.looks)) {
            if (!look.shown) continue;
            if (look.halo) stroke(kCircle);
            if (look.ring) stroke(kCircle);
            filled(kCircle), stroke(kCircle), text(look.number);
        }
        if (it.beside) stroke(2);
        if (it.dot) filled(kCircle), stroke(kCircle);
        break;
    case PointItem::Kind::Label:
        filled(kRounded), text(it.text);
        break;
    case PointItem::Kind::Note:
        filled(kRounded), stroke(kRounded), text(it.text), filled(kCircle);
        break;
    }
    return room;
}

// Draws `it` into `dl`: reads nothing but its arguments and the fonts.
void draw_item(ImDrawList* dl, const PointItem& it, std::span<const BubbleLook> looks, const PointsStyle& st) {
    const ImVec2 c = it.c;
    if (it.ring) dl->AddCircle(c, st.s + 4, st.blue, 0, 2.5f);
    switch (it.kind) {
    case PointItem::Kind::Origin: {
        const float d = st.s + 3;
        const ImVec2 diamond[4] = {{c.x, c.y - d}, {c.x + d, c.y}, {c.x, c.y + d}, {c.x - d, c.y}};
        dl->AddConvexPolyFilled(diamond, 4, it.fill);
        dl->AddPolyline(diamond, 4, IM_COL32_WHITE, ImDrawFlags_Closed, 1.5f);
        text(dl, c, {0.5f, 0.5f}, it.size, IM_COL32_WHITE, it.text);
        break;
    }
    case PointItem::Kind::Measurement:
        if (it.pulse) dl->AddCircle(c, it.pulse_radius, *it.pulse, 0, 2.0f);
        for (const BubbleLook& look : looks.subspan(it.first_look, it.looks)) look.draw(dl, st.r, st.c);
        if (it.beside) dl->AddLine(c, it.leader_end, st.dark_line, 1.5f * st.c);
        if (it.dot) {
            dl->AddCircleFilled(c, 2.5f * st.c, IM_COL32_WHITE);
            dl->AddCircle(c, 2.5f * st.c, st.dark_line, 0, 1.0f);
        }
        break;
    case PointItem::Kind::Label:
        dl->AddRectFilled(it.box.Min, it.box.Max, st.panel, 4);
        text(dl, {it.box.Min.x + 5, it.box.Min.y + 2}, {0, 0}, it.size, IM_COL32_WHITE, it.text);
        break;
    case PointItem::Kind::Note:
        dl->AddRectFilled(it.box.Min, it.box.Max, IM_COL32(254, 243, 199, 255), 4);
        dl->AddRect(it.box.Min, it.box.Max, st.amber, 4, 0, 1.0f);
        text(dl, {it.box.Min.x + 5, it.box.Min.y + 5}, {0, 0}, it.size, st.ink, it.text, 220);
        dl->AddCircleFilled(c, 3.0f, st.amber);
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connection lines

namespace {

struct LineContext {
    const FloorPlanEditor& ed;
    Frame& f;
    FrameCache& cache;
    std::vector<Obstacle> obstacles{};
    ImRect area{};
    float widest = 0;
    bool keep = false;      // the obstacles are those of the kept routes, but for `moved`
    // Obstacles that changed in their place in the order since the kept routes were worked out,
    // as they were and as they are: a kept route that passes none of them within its reach
    // would come out as it is.
    std::vector<Obstacle> moved{};
    // The area the obstacles reach: their centres' grown by the widest reach.
    ImRect reach() const {
        ImRect r = area;
        r.Expand(widest + 4);
        return r;
    }
    bool near_moved(ImVec2 a, ImVec2 b) const {
        for (const Obstacle& o : moved) {
            const float rounding = 1 + 1e-5f * (extent(a, b) + std::abs(o.centre.x) + std::abs(o.centre.y));
            if (geometry::segment_distance(o.centre, a, b) <= o.radius + 4 + rounding) return true;
        }
        return false;
    }
    std::size_t asked = 0;  // routes asked for in this frame
    std::vector<std::size_t> anew{};  // of those, the ones not kept
    ItemKey key{};
    // The recorded segments are still the last frame's from the first line not drawn yet on.
    bool in_place = true;
    // The lines of the frame in drawing order, drawn when all are known: a route (its place in
    // the order routes were asked for) or a curve of `curves`.
    struct Line {
        std::size_t route;
        std::optional<std::size_t> curve;
        Rgba colour;
        float width, opacity;
    };
    std::vector<Line> lines{};
    std::vector<std::vector<ImVec2>> curves{};
    std::size_t ahead = 0;  // points of the lines not drawn yet
    bool room = false;      // room for their triangles was made
    // A frame with lines of this many points draws those that are not kept once all are known,
    // on several threads when they are many.
    static constexpr std::size_t kManyPoints = 100'000;
    bool many = false;
    struct Waiting {
        const std::vector<ImVec2>* path;
        ImU32 under, over;
        float width;
    };
    std::vector<Waiting> waiting{};

    // The route from a to b around the obstacles that can lie in its way: those whose centre
    // comes within their radius + 4 of the line. The last frame's route in the same place of the
    // order serves again when its ends and all obstacles are the same; any other is worked out
    // with the others before the lines are drawn.
    std::size_t route(ImVec2 a, ImVec2 b) {
        const std::size_t n = asked++;
        if (n == cache.routes.size()) cache.routes.emplace_back();
        FrameCache::Route& r = cache.routes[n];
        if (keep && r.serial && same(r.from, a) && same(r.to, b) && !near_moved(a, b)) return n;
        r.from = a;
        r.to = b;
        anew.push_back(n);
        return n;
    }
    // Works out the routes asked for anew, on several threads when they are many: each thread
    // takes the next stretch not taken yet. A route keeps its serial when it came out as it was,
    // else it gets the next one, in the order the routes were asked for.
    void work_out_routes() {
        if (anew.empty()) return;
        std::vector<std::vector<ImVec2>> paths(anew.size());
        if (obstacles.empty()) {
            for (std::size_t j = 0; j < anew.size(); ++j) paths[j] = {cache.routes[anew[j]].from, cache.routes[anew[j]].to};
        } else {
            // Each obstacle with the reach in which it makes a detour: a line asks only about
            // those, each found where the line passes within that reach, which lies within the
            // area of the obstacles' centres grown by the widest reach. Kept while the obstacles
            // stay the same.
            std::optional<BandGrid>& grid = cache.route_grid;
            if (!grid) {
                cache.route_grid_area = reach();
                grid.emplace(cache.route_grid_area, 48.0f);
                std::vector<BandGrid::Item> items;
                items.reserve(obstacles.size());
                for (const Obstacle& o : obstacles) items.push_back({o.centre, o.centre, o.radius + 4});
                grid->add_all(items);
            }
            const BandGrid& found = *grid;
            razad_platform::Stretches stretches(anew.size(), kRouteStretch);
            razad_platform::run_parts(razad_platform::parts_for(anew.size(), kRoutesPerPart), [&](std::size_t) {
                OrderedIds seen;
                seen.allow(obstacles.size());
                std::vector<std::size_t> ids;
                std::vector<Obstacle> near;
                for (std::size_t from, to; stretches.take(from, to);)
                    for (std::size_t j = from; j < to; ++j) {
                        const FrameCache::Route& r = cache.routes[anew[j]];
                        found.near(r.from, r.to, 0, ids, seen);
                        near.clear();
                        for (std::size_t id : ids) near.push_back(obstacles[id]);
                        paths[j] = route_around(r.from, r.to, near);
                    }
            });
        }
        for (std::size_t j = 0; j < anew.size(); ++j) {
            FrameCache::Route& r = cache.routes[anew[j]];
            if (!r.serial || !same(paths[j], r.path)) {
                r.path = std::move(paths[j]);
                r.serial = ++cache.last_serial;
            }
        }
        anew.clear();
    }
    static constexpr std::size_t kRoutesPerPart = 64, kRouteStretch = 16;

    // Route `n` or a curve as the next line.
    void draw(std::size_t n, Rgba colour, float width, float opacity) { lines.push_back({n, std::nullopt, colour, width, opacity}); }
    void draw(std::vector<ImVec2> curve, Rgba colour, float width, float opacity) {
        lines.push_back({0, curves.size(), colour, width, opacity});
        curves.push_back(std::move(curve));
    }

    // Draws the lines in their order. Room for all their segments, and for the triangles of the
    // lines after the first one drawn anew, is made at once, so that a frame that draws many anew
    // does not move them again and again as they grow.
    void draw_all() {
        work_out_routes();
        for (const Line& l : lines) ahead += l.curve ? curves[*l.curve].size() : cache.routes[l.route].path.size();
        if (f.record_segments) razad_platform::reserve_mapped(f.segments, ahead);  // fewer segments than points
        many = ahead >= kManyPoints;
        for (const Line& l : lines) {
            if (l.curve) {
                draw(curves[*l.curve], 0, l.colour, l.width, l.opacity);
            } else {
                const FrameCache::Route& r = cache.routes[l.route];
                draw(r.path, r.serial, l.colour, l.width, l.opacity);
            }
        }
        if (!many) return;
        // A polyline of n points makes at most 4 vertices and 18 indices per point.
        cache.lines.draw_waiting(
            f.dl, [&](std::size_t k) { return KeptLayer::Room{8 * waiting[k].path->size(), 36 * waiting[k].path->size()}; },
            [&](std::size_t k, ImDrawList* dl) {
                const Waiting& w = waiting[k];
                polyline(dl, *w.path, w.under, w.over, w.width);
            });
    }
    // A line's halo and the line itself.
    static void polyline(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 under, ImU32 over, float width) {
        dl->AddPolyline(path.data(), static_cast<int>(path.size()), under, ImDrawFlags_None, width + 3);
        dl->AddPolyline(path.data(), static_cast<int>(path.size()), over, ImDrawFlags_None, width);
    }
    // A polyline; `serial` names it when it is a route's path, else it is 0.
    void draw(const std::vector<ImVec2>& path, std::uint64_t serial, Rgba colour, float width, float opacity) {
        const std::size_t left = ahead;
        ahead -= std::min(ahead, path.size());
        if (path.size() < 2) return;
        if (f.record_segments) {
            const std::size_t line = f.segment_ends.size(), start = line ? f.segment_ends.back() : 0;
            const std::vector<std::uint64_t>& was = cache.line_serials;
            if (!in_place || !serial || line >= was.size() || was[line] != serial) {
                if (in_place) f.segments.resize(start);
                in_place = false;
                for (std::size_t i = 1; i < path.size(); ++i) f.segments.emplace_back(path[i - 1], path[i]);
            }
            f.segment_ends.push_back(start + path.size() - 1);
            f.line_serials.push_back(serial);
        }
        Rgba halo{239, 239, 239, 220};
        if (const auto under = ed.bg_at(f.layer_min, path[path.size() / 2]); under && close_colours(colour, *under))
            halo = luma(*under) > 140 ? kInk : kWhite;
        const float pct = opacity * 100;
        const ImU32 under = col(theme::opacity(halo, pct)), over = col(theme::opacity(colour, pct));
        // A route's serial stands for its points; a key with the points themselves is longer.
        key.clear();
        key.add(under).add(over).add(width);
        if (serial) key.add(serial);
        else key.add(std::string_view(reinterpret_cast<const char*>(path.data()), path.size() * sizeof(ImVec2)));
        if (many) {  // drawn by draw_all with the others
            if (!cache.lines.later(key)) waiting.push_back({&path, under, over, width});
            return;
        }
        cache.lines.item(key, [&] {
            const auto vertices = static_cast<std::size_t>(f.dl->VtxBuffer.Size), indices = static_cast<std::size_t>(f.dl->IdxBuffer.Size);
            polyline(f.dl, path, under, over, width);
            if (room) return;
            // The first line drawn anew: room for the lines after it, as many triangles for each
            // of their points as this one made for each of its own.
            room = true;
            const std::size_t later = left > path.size() ? left - path.size() : 0;
            cache.lines.reserve((static_cast<std::size_t>(f.dl->VtxBuffer.Size) - vertices) * later / path.size(),
                                (static_cast<std::size_t>(f.dl->IdxBuffer.Size) - indices) * later / path.size());
        });
    }
    // Ends the frame's lines: the recorded segments end with its last line, and the routes with
    // the last one asked for.
    void finish() {
        draw_all();
        cache.routes.resize(asked);
        if (!f.record_segments) return;
        if (in_place) f.segments.resize(f.segment_ends.empty() ? 0 : f.segment_ends.back());
        cache.line_serials = f.line_serials;
    }
};

}  // namespace

// Obstacles that may move from one frame to the next while the routes that do not pass them
// are kept.
constexpr std::size_t kFewMoved = 16;

void paint_lines(const FloorPlanEditor& ed, Frame& f) {
    const PickFilter pf = ed.pick_filter;
    f.record_segments = ed.tool != Tool::Wall &&
                        (ed.tool != Tool::Select || pf == PickFilter::All || pf == PickFilter::PointsAndOrigins ||
                         pf == PickFilter::Points || pf == PickFilter::Origins);
    if (ed.line_mode == 2) return;
    const ImVec2 cmin = f.layer_min;
    Layouts layouts{ed, cmin};
    FrameCache& cache = frame_cache(ed);
    if (f.record_segments) {
        f.segments.swap(cache.line_segments);
        cache.segments_lent = true;
    }
    LineContext lc{ed, f, cache};
    const std::optional<std::size_t> sel =
        ed.selection && ed.selection->kind == Selection::Kind::Point && ed.selection->index < ed.points.size()
            ? std::optional(ed.selection->index)
            : std::nullopt;
    // The selected and the hovered point, of either kind.
    const model::MeasurementPoint* picked_points[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k)
        if (const std::optional<std::size_t> who = k == 0 ? sel : f.hovered_point) picked_points[k] = &ed.points[*who];
    auto picked = [&](model::PointKind kind, const std::string& id) {
        for (const model::MeasurementPoint* p : picked_points)
            if (p && p->kind == kind && p->id == id) return true;
        return false;
    };
    // One pass over the points finds the obstacles, the origins and the measurement points of
    // the current floor; a second one over these the targets of all origins.
    struct Target {
        ImVec2 at;       // its bubble for the origin
        bool picked;     // the selected or the hovered point is a measurement point with its id
    };
    struct LineOrigin {
        const model::MeasurementPoint* point;
        ImVec2 at;
        std::vector<Target> targets;
    };
    std::vector<LineOrigin> origins;
    std::vector<std::size_t> measured;
    lc.obstacles.reserve(cache.route_obstacles.size());
    for (std::size_t i = 0; i < ed.points.size(); ++i) {
        const model::MeasurementPoint& p = ed.points[i];
        if (p.kind == model::PointKind::Note || !ed.on_current(p.floor_id)) continue;
        const ImVec2 c = ed.to_screen(cmin, p.x, p.y);
        float radius = f.s + 6;
        if (p.kind == model::PointKind::Origin) {
            origins.push_back({&p, c, {}});
        } else {
            radius = layouts.of(i).reach;
            measured.push_back(i);
        }
        if (lc.obstacles.empty()) lc.area = ImRect{c, c};
        lc.area.Add(c);
        lc.obstacles.push_back({c, radius});
        lc.widest = std::max(lc.widest, radius);
    }
    // Targets: the measurement points measured from the origin, at their first bubble for it.
    for (std::size_t i : origins.empty() ? std::span<const std::size_t>() : std::span<const std::size_t>(measured)) {
        const model::MeasurementPoint& p = ed.points[i];
        if (ed.unmeasured_only && has_value(p)) continue;
        const std::vector<Bubble>& bubbles = layouts.of(i).bubbles;
        std::optional<bool> is_picked;
        for (LineOrigin& origin : origins) {
            const std::string& id = origin.point->id;
            const auto b = std::find_if(bubbles.begin(), bubbles.end(), [&](const Bubble& x) { return x.origin_id == id; });
            if (b == bubbles.end() ||
                std::none_of(p.measurements.begin(), p.measurements.end(), [&](const model::Measurement& m) { return m.origin_id == id; }))
                continue;
            if (!is_picked) is_picked = picked(model::PointKind::Measurement, p.id);
            origin.targets.push_back({b->pos, *is_picked});
        }
    }
    // A few obstacles that moved (a point dragged) leave the routes that do not pass them, and
    // are moved in the route grid; more start the routes and the grid anew.
    std::vector<std::size_t> moved_ids;
    lc.keep = lc.obstacles.size() == cache.route_obstacles.size();
    for (std::size_t id = 0; lc.keep && id < lc.obstacles.size(); ++id)
        if (!same(lc.obstacles[id], cache.route_obstacles[id])) {
            lc.keep = moved_ids.size() < kFewMoved;
            moved_ids.push_back(id);
        }
    if (!lc.keep) moved_ids.clear();
    for (std::size_t id : moved_ids) {
        const Obstacle &was = cache.route_obstacles[id], &now = lc.obstacles[id];
        lc.moved.push_back(was);
        lc.moved.push_back(now);
        if (cache.route_grid) {
            cache.route_grid->remove(was.centre, was.centre, id, was.radius + 4);
            cache.route_grid->add(now.centre, now.centre, id, now.radius + 4);
        }
    }
    // The grid serves while the obstacles reach no farther than it covers.
    if (!lc.keep || (cache.route_grid && !cache.route_grid_area.Contains(lc.reach()))) cache.route_grid.reset();
    if (!lc.keep || !moved_ids.empty()) cache.route_obstacles = lc.obstacles;
    ItemKey state;
    cache.lines.begin(f.dl, state.add(theme::zoom()), f.layer_origin);
    struct Done {
        LineContext& lc;
        ~Done() {
            lc.finish();
            lc.cache.lines.end();
        }
    } done{lc};
    const float w = ed.line_width;
    std::size_t chains = 0;  // chains grown or kept in this frame
    for (const LineOrigin& line_origin : origins) {
        const model::MeasurementPoint& origin = *line_origin.point;
        const std::vector<Target>& targets = line_origin.targets;
        const ImVec2 o = line_origin.at;
        // Whether a target and this origin are related: the selected or the hovered point is the
        // target or the origin; else, when the active origin counts, whether it is this origin.
        const bool origin_picked = picked(model::PointKind::Origin, origin.id);
        const bool active = ed.measure->active_origin == origin.id;
        auto related = [&](const Target& t, bool with_active) { return t.picked || origin_picked || (with_active && active); };
        const razad_shared::rssi::Rgb oc = ed.origin_colour(origin.id);
        const Rgba colour{oc.r, oc.g, oc.b, 255};
        if (targets.empty()) continue;
        switch (ed.line_mode) {
        case 4: {  // chain
            // The tree grows from the origin: the remaining target nearest to the connected ones
            // joins next (the first target, then the first connected one, on equal distances).
            // Each remaining target keeps its nearest connected one, so a step costs one pass.
            // The last frame's chain of this origin serves while the origin and its targets
            // stay where they were.
            if (cache.chains.size() <= chains) cache.chains.emplace_back();
            FrameCache::Chain& chain = cache.chains[chains++];
            bool kept = same(chain.origin, o) && chain.targets.size() == targets.size();
            for (std::size_t i = 0; kept && i < targets.size(); ++i) kept = same(chain.targets[i], targets[i].at);
            if (!kept) {
                chain.origin = o;
                chain.targets.clear();
                for (const Target& t : targets) chain.targets.push_back(t.at);
                chain.links.clear();
                std::vector<ImVec2> connected{o};
                struct Remaining {
                    ImVec2 at;
                    float best;        // distance to its nearest connected point
                    std::size_t from;  // that point, the first of equals
                };
                std::vector<Remaining> remaining;
                for (const Target& t : targets) remaining.push_back({t.at, dist(t.at, o), 0});
                while (!remaining.empty()) {
                    std::size_t bi = 0;
                    for (std::size_t i = 1; i < remaining.size(); ++i)
                        if (remaining[i].best < remaining[bi].best) bi = i;
                    const Remaining next = remaining[bi];
                    chain.links.emplace_back(connected[next.from], next.at);
                    connected.push_back(next.at);
                    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(bi));
                    for (Remaining& r : remaining)
                        if (const float d = dist(r.at, next.at); d < r.best) r.best = d, r.from = connected.size() - 1;
                }
            }
            for (const auto& [from, to] : chain.links) lc.draw(lc.route(from, to), colour, w, 1);
            break;
        }
        case 5: {  // bundle
            ImVec2 mean{0, 0};
            for (const Target& t : targets) mean = add(mean, t.at);
            mean = mul(mean, 1.0f / static_cast<float>(targets.size()));
            const ImVec2 junction = add(o, mul(sub(mean, o), 0.65f));
            ImVec2 start = o;
            if (targets.size() > 1) {
                lc.draw(lc.route(o, junction), colour, 1.7f * w, 1);
                start = junction;
            }
            const ImVec2 jv = sub(junction, o);
            const float jl = geometry::length(jv);
            const ImVec2 v = jl > 0 ? mul(jv, 1 / jl) : jv;
            for (const Target& target : targets) {
                const ImVec2 t = target.at;
                const ImVec2 ctrl = add(start, mul(v, dist(start, t) * 0.35f));
                std::vector<ImVec2> curve;
                curve.reserve(17);
                for (int i = 0; i <= 16; ++i) {
                    const float u = static_cast<float>(i) / 16, a = (1 - u) * (1 - u), b = 2 * (1 - u) * u, c = u * u;
                    curve.push_back({a * start.x + b * ctrl.x + c * t.x, a * start.y + b * ctrl.y + c * t.y});
                }
                lc.draw(std::move(curve), colour, w, 1);
            }
            break;
        }
        case 6: {  // tree
            std::vector<ImVec2> pts;
            for (const Target& t : targets) pts.push_back(t.at);
            std::vector<TreeSegment> segs;
            tree_split(o, std::move(pts), segs, 0);
            for (const TreeSegment& s : segs)
                lc.draw(lc.route(s.from, s.to), colour, w * ((std::sqrt(static_cast<float>(s.count)) - 1) * 0.3f + 1), 1);
            break;
        }
        default:  // selection, all, short
            for (const Target& target : targets) {
                const ImVec2 t = target.at;
                if (ed.line_mode == 0) {
                    if (related(target, true)) lc.draw(lc.route(o, t), colour, w, 1);
                } else if (ed.line_mode == 1) {
                    const float opacity = !sel || related(target, false) ? 1.0f : 0.25f;
                    lc.draw(lc.route(o, t), colour, w, opacity);
                } else {
                    ImVec2 start = o;
                    const float d = dist(o, t);
                    if (!related(target, true) && d > 33 * f.k) start = add(t, mul(sub(o, t), 33 * f.k / d));
                    lc.draw(lc.route(start, t), colour, w, 1);
                }
            }
            break;
        }
    }
}

void keep_line_segments(const FloorPlanEditor& ed, Frame& f) {
    FrameCache& cache = frame_cache(ed);
    if (!cache.segments_lent) return;
    cache.line_segments.swap(f.segments);
    cache.segments_lent = false;
}

// ---------------------------------------------------------------------------------------------
// Points, origins, notes and labels

void paint_points(const FloorPlanEditor& ed, Frame& f) {
    const ImVec2 cmin = f.layer_min;
    Layouts layouts{ed, cmin};
    // Points far outside the canvas are neither drawn nor in the way of a label drawn here: those
    // more than 200 points outside it, counted in whole cells of the layer coordinates, so that a
    // pan changes which points these are only when it crosses a cell. The label search's grids
    // cover the same area.
    constexpr float kCell = 256;
    const ImRect& view = f.layer_view;
    const ImRect near{{std::floor((view.Min.x - 200) / kCell) * kCell, std::floor((view.Min.y - 200) / kCell) * kCell},
                      {std::ceil((view.Max.x + 200) / kCell) * kCell, std::ceil((view.Max.y + 200) / kCell) * kCell}};
    const ImRect& area = near;
    auto obstacle = [&](const ImRect& r) { f.obstacles.push_back(r); };
    for (std::size_t i = 0; i < ed.points.size(); ++i) {
        const model::MeasurementPoint& p = ed.points[i];
        if (!ed.on_current(p.floor_id)) continue;
        const ImVec2 c = ed.to_screen(cmin, p.x, p.y);
        if (p.kind != model::PointKind::Measurement) {
            if (geometry::contains(near, c)) obstacle(square(c, f.s + 4));
            continue;
        }
        if (!geometry::contains(grown(near, layouts.bound(i)), c)) continue;
        for (const Bubble& b : layouts.of(i).bubbles) obstacle(square(b.pos, f.s + 6 * f.c));
    }
    // The label places of the last frame serve again where nothing that changed could move them.
    // A spot's cost is a sum of terms that are never negative (the overlap with each rectangle
    // placed before, W·H for each line segment meeting the spot grown by 2), and the search takes
    // the first spot of lowest cost, stopping at the first free one. So a rectangle or segment
    // that is new can move a label only when it meets the spot the label went to (the costs of
    // the others can only grow), and one that is gone only when it meets another spot the search
    // looked at (a lower cost there could win). A rectangle that changed in its place in the
    // order is one gone and one new; a line that changed, its old segments gone and its new ones
    // new, but for those at its start and its end that it kept. A place is kept when its own box
    // is the same, as many rectangles lie before it, and that holds. The places of the state
    // before the last serve whole as long as all the frame's inputs so far are the same as that
    // state's (the pointer going off a point). The grids that the search for a new place needs
    // are made when the first label needs one.
    FrameCache& cache = frame_cache(ed);
    const FrameCache::Labels& last = cache.labels;
    const FrameCache::Labels& earlier = cache.earlier_labels;
    std::vector<FrameCache::Label> places;
    places.reserve(last.places.size());
    using Segment = std::pair<ImVec2, ImVec2>;
    // The segments of the lines that differ from the last frame, found by place once a label
    // asks: the last frame's that are gone, and the new frame's (each made into a grid of its
    // own, so that two threads make them).
    std::array<std::vector<const Segment*>, 2> changed_segments;  // gone, added
    std::array<std::optional<BoxGrid>, 2> changed_grid;
    std::vector<std::size_t> changed;  // the lines
    bool keep = same(area, last.area) && f.segment_ends.size() == last.segment_ends.size();
    for (std::size_t k = 0; keep && k < f.segment_ends.size(); ++k) {
        if (same_line(f, last, k)) continue;
        changed.push_back(k);
        std::size_t nb = k ? f.segment_ends[k - 1] : 0, ne = f.segment_ends[k];
        std::size_t ob = k ? last.segment_ends[k - 1] : 0, oe = last.segment_ends[k];
        // The segments at its start and at its end that it still has (a route that changed
        // around one obstacle keeps those around the others) are neither gone nor new.
        while (nb < ne && ob < oe && same(f.segments[nb], last.segments[ob])) ++nb, ++ob;
        while (nb < ne && ob < oe && same(f.segments[ne - 1], last.segments[oe - 1])) --ne, --oe;
        for (std::size_t i = nb; i < ne; ++i) changed_segments[1].push_back(&f.segments[i]);
        for (std::size_t i = ob; i < oe; ++i) changed_segments[0].push_back(&last.segments[i]);
        if (changed.size() > 8) keep = false;
    }
    // The lines changing from frame to frame: those of the last frame and those that changed
    // since, up to some (then those that changed since), none in a frame that takes nothing over.
    // Their segments, found by place once a label asks, are counted apart. Each new set gets a
    // new number, so that counts made apart from another set, or from the same lines before
    // others changed, are never taken for counts apart from these.
    constexpr std::size_t kMostMoving = 16;
    std::vector<std::size_t> moving_lines;
    if (keep) {
        std::set_union(last.moving_lines.begin(), last.moving_lines.end(), changed.begin(), changed.end(), std::back_inserter(moving_lines));
        if (moving_lines.size() > kMostMoving) moving_lines = changed;
    }
    std::uint64_t moving = 0;
    if (!moving_lines.empty()) moving = moving_lines == last.moving_lines && last.moving ? last.moving : ++cache.movings;
    // The segments of the lines given, of this frame's lines or the last frame's.
    auto segments_of = [](const auto& lines, const std::vector<std::size_t>& which) {
        std::vector<Segment> out;
        for (std::size_t k : which)
            out.insert(out.end(), lines.segments.begin() + static_cast<std::ptrdiff_t>(k ? lines.segment_ends[k - 1] : 0),
                       lines.segments.begin() + static_cast<std::ptrdiff_t>(lines.segment_ends[k]));
        return out;
    };
    // In larger cells than the other grids: the changing lines are few, and their segments long.
    std::optional<SegmentGrid> moving_grid;
    auto make_moving_grid = [&] { moving_grid.emplace(area, 32, segments_of(f, moving_lines)); };
    bool as_earlier = same(area, earlier.area) && same_lines(f, earlier);
    std::size_t compared_earlier = 0;  // of f.obstacles, found equal to the earlier state's
    // Closed rectangles that share a point; what does not meet a spot cannot count for it.
    auto meets = [](const ImRect& a, const ImRect& b) {
        return a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y;
    };
    // The rectangles of f.obstacles that differ from the last frame's, new and gone, found by place.
    struct Moved {
        ImRect box;
        bool added;
    };
    std::vector<Moved> moved;
    std::optional<BoxGrid> moved_grid;
    std::size_t compared = 0;  // of f.obstacles, compared with the last frame's
    auto track_moved = [&] {
        for (; compared < f.obstacles.size(); ++compared) {
            const bool had = compared < last.obstacles.size();
            if (had && same(f.obstacles[compared], last.obstacles[compared])) continue;
            if (!moved_grid) moved_grid.emplace(area, 64, std::span<const ImRect>{});
            moved_grid->add(f.obstacles[compared], moved.size());
            moved.push_back({f.obstacles[compared], true});
            if (!had) continue;
            moved_grid->add(last.obstacles[compared], moved.size());
            moved.push_back({last.obstacles[compared], false});
        }
    };
    // Whether a rectangle new or gone among those placed so far meets the spot.
    auto moved_meets = [&](const ImRect& spot) {
        track_moved();
        bool met = false;
        if (moved_grid) moved_grid->query(spot, [&](std::size_t, const ImRect& r) { return !(met = meets(r, spot)); });
        return met;
    };
    // The segments of the changed lines, gone or added, found by place.
    auto make_changed_grid = [&](bool added) {
        std::vector<ImRect> boxes;
        boxes.reserve(changed_segments[added].size());
        for (const Segment* s : changed_segments[added]) boxes.push_back(geometry::span(s->first, s->second));
        changed_grid[added].emplace(area, 64, boxes);
    };
    // The box of the spots that the last search tried, grown by 3: segments are tested against
    // the spots grown by 3, as they are counted for the spots grown by 2 and one more point leaves
    // room for rounding.
    auto tried_box = [](const ImRect* spots, const FrameCache::Label& was) {
        ImRect box = spots[0];
        for (int k = 1; k < was.tried; ++k) box.Add(spots[k]);
        box.Expand(3);
        return box;
    };
    // Whether a rectangle or segment that is new meets the spot chosen, or one that is gone
    // another spot tried.
    auto moves = [](const ImRect* spots, const FrameCache::Label& was, auto meets_spot, bool added) {
        if (added) return meets_spot(spots[was.chosen]);
        for (int k = 0; k < was.tried; ++k)
            if (k != was.chosen && meets_spot(spots[k])) return true;
        return false;
    };
    // The part of `unchanged_near` that the segments decide: once the grids of the changed ones
    // are made, on several threads at once. The gone ones first: where a change moves a label, it
    // is mostly a line gone from a spot that the label's search tried, and the first that moves
    // it ends the look.
    auto segments_unchanged_near = [&](const ImRect* spots, const FrameCache::Label& was) {
        const ImRect box = tried_box(spots, was);
        bool near_changed = false;
        for (const bool added : {false, true}) {
            changed_grid[added]->query(box, [&](std::size_t id, const ImRect& span) {
                if (!meets(span, box)) return true;  // nor any spot grown by 3
                const ImVec2 a = changed_segments[added][id]->first, b = changed_segments[added][id]->second;
                return !(near_changed = moves(
                             spots, was, [&](const ImRect& spot) { return geometry::segment_meets(grown(spot, 3), a, b); }, added));
            });
            if (near_changed) return false;
        }
        return true;
    };
    // Whether nothing new meets the chosen spot and nothing gone meets another of the first
    // `tried` spots, given what the segments decided. Where it holds, `stale` gets the spots that
    // a rectangle new or gone meets.
    auto unchanged_near = [&](const ImRect* spots, const FrameCache::Label& was, std::uint8_t& stale, bool segments_unchanged) {
        if (!keep) return false;
        const ImRect box = tried_box(spots, was);
        track_moved();
        if (moved_grid) {
            bool near_moved = false;
            moved_grid->query(box, [&](std::size_t id, const ImRect& r) {
                for (int k = 0; k < 8; ++k)
                    if (meets(r, spots[k])) stale |= static_cast<std::uint8_t>(1u << k);
                return !(near_moved = moves(spots, was, [&](const ImRect& spot) { return meets(r, spot); }, moved[id].added));
            });
            if (near_moved) return false;
        }
        return segments_unchanged;
    };
    // Labels around the same box, of the same size and distance, after as many rectangles.
    auto same_box = [](const FrameCache::Label& x, const FrameCache::Label& y) {
        return same(x.around, y.around) && same(x.w, y.w) && same(x.h, y.h) && same(x.gap, y.gap) && x.before == y.before;
    };
    // The earlier state's place of label `number`, when all it was worked out from is the same.
    auto earlier_place = [&](std::size_t number, const FrameCache::Label& now) -> const FrameCache::Label* {
        if (!as_earlier || number >= earlier.places.size()) return nullptr;
        const FrameCache::Label& was = earlier.places[number];
        if (!same_box(was, now)) return nullptr;
        for (; compared_earlier < f.obstacles.size(); ++compared_earlier)
            if (compared_earlier >= earlier.obstacles.size() || !same(f.obstacles[compared_earlier], earlier.obstacles[compared_earlier]))
                return as_earlier = false, nullptr;
        return &was;
    };
    std::size_t placed = 0;  // labels placed in this frame
    std::optional<BoxGrid> obstacles;
    std::size_t in_grid = 0;  // of f.obstacles, entered into `obstacles`
    // Whether point `i` is shown, and where it is drawn, when it is not far outside the canvas.
    auto shown = [&](std::size_t i) {
        const model::MeasurementPoint& p = ed.points[i];
        return ed.on_current(p.floor_id) && ed.point_visible(p.kind) &&
               !(p.kind == model::PointKind::Measurement && ed.unmeasured_only && (has_value(p) || p.best_rssi_dbm));
    };
    auto drawn_at = [&](std::size_t i) -> std::optional<ImVec2> {
        const model::MeasurementPoint& p = ed.points[i];
        if (!shown(i)) return std::nullopt;
        const ImVec2 c = ed.to_screen(cmin, p.x, p.y);
        if (p.kind == model::PointKind::Measurement) {
            if (!geometry::contains(grown(near, layouts.bound(i)), c)) return std::nullopt;
        } else if (p.kind == model::PointKind::Origin && !geometry::contains(near, c)) {
            return std::nullopt;
        }
        return c;
    };
    // Each label's spots, and what the segments of the changed and the changing lines tell of
    // it, worked out before the labels are placed (by label, in the order they are placed). A
    // label placed before another changes neither, so that they are worked out on several threads:
    // whether the changed segments leave the label where it was; else, when the last frame counted
    // its spots apart from the changing lines, the search for its place as it goes when the spots'
    // overlaps with the rectangles placed before are the last frame's (they mostly are), with the
    // changing lines' segments that touch each spot it looks at, counted as far as the search
    // counts them. The search proper takes over a count that went to the end, or one that makes
    // the spot lose there as well (as it mostly does where the search goes the same way). In a
    // frame that keeps nothing, the segments of all lines that touch its spots.
    struct Ahead {
        LabelSpots spots;
        bool segments_unchanged = true;
        std::uint8_t counted = 0;  // a bit for each spot whose segments of the changing lines are counted
        std::uint8_t whole = 0;    // and of those, each counted to the end
        std::array<std::uint32_t, 8> moving_counts{};
        // The last frame's counts apart from its changing lines, made counts apart from this
        // frame's, where lines joined them.
        bool joined = false;
        std::uint8_t apart_known = 0;
        std::array<std::uint32_t, 8> apart{};
        // In a frame that keeps nothing, the segments touching each spot, all counted (a bit for
        // each spot counted so).
        std::uint8_t touching_known = 0;
        std::array<std::uint32_t, 8> touching{};
    };
    std::vector<std::optional<ImVec2>> drawn(ed.points.size());  // by point, where it is drawn
    std::vector<std::pair<std::size_t, ImVec2>> labelled;        // by label, its point and where it is drawn
    for (std::size_t i = 0; i < ed.points.size(); ++i)
        if ((drawn[i] = drawn_at(i)) && ed.show_labels && ed.points[i].kind == model::PointKind::Measurement)
            labelled.emplace_back(i, *drawn[i]);
    std::vector<Ahead> ahead(labelled.size());
    auto make_spots = [&] {
        for (std::size_t number = 0; number < labelled.size(); ++number) {
            const auto [i, at] = labelled[number];
            ahead[number].spots = label_spots(f, at, layouts.of(i), ed.points[i].label);
        }
    };
    std::size_t ahead_n = 0;  // labels 0 … ahead_n − 1 are worked out by `work_out`, with the grids
    bool count_ahead = false;  // the grid of the changing lines too
    // Lines that joined the changing ones since the last frame, where the set only grew. A label's
    // counts apart from the last set become counts apart from this one when the joined lines'
    // segments of the last frame are taken away: they did not change while the label's counts
    // were carried from frame to frame, else they would have joined before.
    std::vector<std::size_t> joined;
    if (keep && moving && last.moving && moving != last.moving &&
        std::includes(moving_lines.begin(), moving_lines.end(), last.moving_lines.begin(), last.moving_lines.end()))
        std::set_difference(moving_lines.begin(), moving_lines.end(), last.moving_lines.begin(), last.moving_lines.end(),
                            std::back_inserter(joined));
    std::optional<SegmentGrid> joined_grid;
    auto make_joined_grid = [&] { joined_grid.emplace(area, 16, segments_of(last, joined)); };
    // The line segments do not change while the labels are placed. Up to some hundred thousand,
    // they are entered into a grid in which each spot searched finds those near it. More are
    // not: after a small change the first few labels searched for count the segments touching
    // their own spots (each grown by 2, as they are counted) in a pass over all segments; after
    // them, and from the first in a frame that keeps no label place (all are searched), the
    // segments touching every spot of the label and of the labels after it are counted at once,
    // in one more pass.
    constexpr std::size_t kInGrid = 200'000;
    std::optional<SegmentGrid> segments;
    // The grids (the changed segments' gone and added, the changing lines', the joined lines',
    // all segments'), each made by the first thread that needs it while the others that need it
    // wait: 0 not made, 1 being made, 2 made.
    enum Grid : std::size_t { kGone, kAdded, kMoving, kJoined, kAll, kGrids };
    std::array<std::atomic<std::uint8_t>, kGrids> grid_state{};
    auto need_grid = [&](std::size_t g) {
        for (std::uint8_t state; (state = grid_state[g].load(std::memory_order_acquire)) != 2;) {
            if (state == 0 && grid_state[g].compare_exchange_strong(state, 1, std::memory_order_acq_rel)) {
                try {
                    switch (g) {
                    case kGone: make_changed_grid(false); break;
                    case kAdded: make_changed_grid(true); break;
                    case kMoving: make_moving_grid(); break;
                    case kJoined: make_joined_grid(); break;
                    default: segments.emplace(area, 16, f.segments); break;
                    }
                } catch (...) {
                    grid_state[g].store(0, std::memory_order_release);  // for the next that needs it to try
                    throw;
                }
                grid_state[g].store(2, std::memory_order_release);
            } else {
                std::this_thread::yield();
            }
        }
    };
    // In a frame of a drag (some lines change from frame to frame, the others stay), a spot's
    // segments are those of the staying lines and those of the changing ones, each found by place.
    // The staying lines' grid is made in place of the grid of all segments, and kept from frame to
    // frame while the set of changing lines keeps its number: until then no other line changes,
    // as a line that changes joins the set, which then gets a new number.
    std::shared_ptr<SegmentGrid> staying;
    if (moving && cache.staying_moving == moving) staying = std::static_pointer_cast<SegmentGrid>(cache.staying);
    else cache.staying.reset();
    auto make_staying = [&] {
        std::vector<std::size_t> lines;
        for (std::size_t k = 0, m = 0; k < f.segment_ends.size(); ++k) {
            if (m < moving_lines.size() && moving_lines[m] == k) ++m;
            else lines.push_back(k);
        }
        staying = std::make_shared<SegmentGrid>(area, 16, segments_of(f, lines));
        cache.staying = staying;
        cache.staying_moving = moving;
    };
    constexpr std::size_t kAlone = 4;
    std::size_t searched = 0;
    std::optional<SegmentCounts> alone, all_spots;
    std::vector<std::size_t> first_spot;  // by label, the first of its spots in `all_spots`
    const SegmentCounts* counts = nullptr;  // those of the label searched for
    std::size_t first = 0;                  // its first spot in them
    auto wide_spots = [](const LabelSpots& spots, std::vector<ImRect>& out) {
        for (const ImRect& spot : spots.spots) out.push_back(grown(spot, 2));
    };
    // Makes the rectangles placed so far ready to be found by place.
    auto need_obstacles = [&] {
        if (!obstacles) {
            obstacles.emplace(area, 32, f.obstacles);
            in_grid = f.obstacles.size();
        }
        for (; in_grid < f.obstacles.size(); ++in_grid) obstacles->add(f.obstacles[in_grid], in_grid);
    };
    // Makes ready to count the segments touching the spots of label `number`.
    // In a frame that follows a small change (a drag step) the first few labels that need it are
    // counted in passes of their own at any number of segments, as they are often the only ones
    // and making the grid (in a drag, the staying lines', then kept) costs many such passes.
    auto need_counts = [&](std::size_t number, const LabelSpots& spots) {
        if (staying || grid_state[kAll].load(std::memory_order_acquire) == 2) return;
        if (f.segments.size() <= kInGrid && (!keep || searched >= kAlone)) {
            if (moving) make_staying();
            else need_grid(kAll);
            return;
        }
        if (!all_spots && (!keep || ++searched > kAlone)) {
            std::vector<ImRect> wide;
            first_spot.assign(ahead.size(), 0);
            for (std::size_t later = number; later < ahead.size(); ++later) {
                first_spot[later] = wide.size();
                wide_spots(ahead[later].spots, wide);
            }
            all_spots.emplace(area, 16, wide, f.segments);
        }
        if (all_spots) {
            counts = &*all_spots, first = first_spot[number];
            return;
        }
        std::vector<ImRect> wide;
        wide_spots(spots, wide);
        counts = &alone.emplace(area, 16, wide, f.segments), first = 0;
    };

    // What one thread looks at the segments of the changing lines, the joined lines and all lines with.
    struct Looks {
        SegmentGrid::Seen moving, joined, all;
    };
    std::function<void(std::size_t, Looks&)> work_out;
    // A frame that keeps nothing (a zoom step, a pan, many lines changed) searches for every label
    // anew. The segments touching its spots do not depend on the labels placed before: the other
    // threads count them ahead, to the end, spot by spot up to the first that no segment touches
    // (the search mostly ends there). A label that no thread has taken when the search comes to
    // it is counted by the search itself, as far as it needs.
    const bool count_all_ahead = !keep && !f.segments.empty() && f.segments.size() <= kInGrid;
    if (count_all_ahead) {
        ahead_n = ahead.size();
        work_out = [&](std::size_t number, Looks& looks) {
            Ahead& a = ahead[number];
            for (std::size_t k = 0; k < 8; ++k) {
                a.touching[k] = static_cast<std::uint32_t>(
                    segments->touching(grown(a.spots.spots[k], 2), [](std::size_t) { return true; }, looks.all));
                a.touching_known |= static_cast<std::uint8_t>(1u << k);
                if (a.touching[k] == 0) break;
            }
        };
    } else if (keep) {
        // The labels that could be left where they were: of the same box and size as the last frame's.
        const std::size_t n = std::min(ahead.size(), last.places.size());
        auto same_spots = [&](std::size_t number) {
            const FrameCache::Label& l = last.places[number];
            const LabelSpots& a = ahead[number].spots;
            return same(l.around, a.around) && same(l.w, a.w) && same(l.h, a.h) && same(l.gap, a.gap);
        };
        // Without a changed segment only a rectangle can move a label, which none of this tells.
        if (!changed_segments[0].empty() || !changed_segments[1].empty()) {
            auto apart_from = [&](const FrameCache::Label& l) {
                return l.apart_known && (l.moving == moving || (!joined.empty() && l.moving == last.moving));
            };
            for (std::size_t number = 0; number < n && moving && !count_ahead; ++number) count_ahead = apart_from(last.places[number]);
            ahead_n = n;
            work_out = [&, same_spots, apart_from](std::size_t number, Looks& looks) {
                if (!same_spots(number)) return;
                Ahead& a = ahead[number];
                const FrameCache::Label& l = last.places[number];
                a.segments_unchanged = segments_unchanged_near(a.spots.spots.data(), l);
                if (a.segments_unchanged || !count_ahead || !apart_from(l)) return;
                std::uint8_t apart_known = l.apart_known;
                std::array<std::uint32_t, 8> apart = l.apart;
                if (l.moving != moving) {
                    for (std::size_t k = 0; k < 8; ++k) {
                        const auto bit = static_cast<std::uint8_t>(1u << k);
                        if (!(apart_known & bit)) continue;
                        const std::size_t of_joined =
                            joined_grid->touching(grown(a.spots.spots[k], 2), [](std::size_t) { return true; }, looks.joined);
                        if (of_joined <= apart[k]) apart[k] -= static_cast<std::uint32_t>(of_joined);
                        else apart_known &= static_cast<std::uint8_t>(~bit);  // cannot be: counted again
                    }
                    a.joined = true, a.apart_known = apart_known, a.apart = apart;
                }
                SegmentGrid::Seen& seen = looks.moving;
                const float W = a.spots.w, H = a.spots.h;
                float best_cost = 0;
                for (std::size_t k = 0; k < 8; ++k) {
                    const auto bit = static_cast<std::uint8_t>(1u << k);
                    if (!(l.overlap_known & bit) || !(apart_known & bit)) break;
                    auto open = [&](float partial) { return k == 0 || partial < best_cost; };
                    float cost = l.overlap[k];
                    if (!open(cost)) continue;
                    const std::uint32_t others = apart[k];
                    bool whole = true;
                    const std::size_t touch = moving_grid->touching(
                        grown(a.spots.spots[k], 2),
                        [&](std::size_t count) { return whole = open(cost + static_cast<float>(others + count) * W * H); }, seen);
                    a.moving_counts[k] = static_cast<std::uint32_t>(touch), a.counted |= bit;
                    if (whole) a.whole |= bit;
                    cost += static_cast<float>(others + touch) * W * H;
                    if (k == 0 || cost < best_cost) best_cost = cost;
                    if (cost == 0) break;
                }
            };
        }
    }
    // Labels are worked out ahead by the other threads, each taking the next not yet taken, while
    // this one places them, working out itself those not yet taken when it comes to them (in a
    // frame that keeps nothing, the search counts their spots) and waiting for those taken but not
    // yet done. One that cannot be worked out ahead is searched as if the changed segments moved
    // it. Where the state before the last is likely to serve (the pointer went off a point),
    // nothing is searched: each label is worked out here, and only when asked for.
    const bool go_ahead = ahead_n && !as_earlier;
    auto need_grids = [&](std::size_t start) {
        auto needed = [&](std::size_t g) {
            switch (g) {
            case kGone:
            case kAdded: return !count_all_ahead;
            case kMoving: return count_ahead;
            case kJoined: return count_ahead && !joined.empty();
            default: return count_all_ahead;
            }
        };
        for (std::size_t k = 0; k < grid_state.size(); ++k)
            if (const std::size_t g = (start + k) % grid_state.size(); needed(g)) need_grid(g);
    };
    // The changing lines' segments, for this thread.
    auto moving_near = [&]() -> SegmentGrid& {
        need_grid(kMoving);
        return *moving_grid;
    };
    std::unique_ptr<std::atomic<std::uint8_t>[]> ahead_state(new std::atomic<std::uint8_t>[ahead_n]{});  // 1 taken, 2 done
    std::atomic<std::size_t> next_ahead = 0;
    auto take = [&](std::size_t number) {
        std::uint8_t none = 0;
        return ahead_state[number].compare_exchange_strong(none, 1, std::memory_order_acq_rel);
    };
    std::atomic<bool> spots_made = false;
    auto help_ahead = [&](std::size_t part) {
        try {
            need_grids(part % grid_state.size());
        } catch (...) {
            return;  // to be made by another
        }
        while (!spots_made.load(std::memory_order_acquire)) std::this_thread::yield();
        Looks looks;
        for (std::size_t number; (number = next_ahead.fetch_add(1, std::memory_order_relaxed)) < ahead_n;) {
            if (!take(number)) continue;
            try {
                work_out(number, looks);
            } catch (...) {
                Ahead& a = ahead[number];
                a = Ahead{.spots = std::move(a.spots), .segments_unchanged = false};
            }
            ahead_state[number].store(2, std::memory_order_release);
        }
    };
    Looks looks_here;
    auto ahead_for = [&](std::size_t number) -> const Ahead& {
        if (number < ahead_n) {
            need_grids(0);
            if (take(number)) {
                if (!count_all_ahead) work_out(number, looks_here);
                ahead_state[number].store(2, std::memory_order_release);
            }
            while (ahead_state[number].load(std::memory_order_acquire) != 2) std::this_thread::yield();
        }
        return ahead[number];
    };

    std::vector<bool> chosen(ed.points.size(), false);
    if (ed.selection && ed.selection->kind == Selection::Kind::Point && ed.selection->index < ed.points.size())
        chosen[ed.selection->index] = true;
    for (const Selection& s : ed.selected)
        if (s.kind == Selection::Kind::Point && s.index < ed.points.size()) chosen[s.index] = true;
    KeptLayer& kept = cache.points;
    ItemKey key, label_key;
    kept.begin(f.dl, key.add(theme::zoom()).add(f.k), f.layer_origin);
    // The items not kept wait, with what they draw, until all are known; the bubbles of the
    // waiting measurement points are in `looks`.
    std::vector<PointItem> waiting;
    std::vector<BubbleLook> looks;
    auto later = [&](const ItemKey& k, const PointItem& it) {
        if (kept.later(k)) return false;
        waiting.push_back(it);
        return true;
    };
    OriginColours origins(ed);
    auto place_all = [&] {
        for (std::size_t i = 0; i < ed.points.size(); ++i) {
            const model::MeasurementPoint& p = ed.points[i];
            const std::optional<ImVec2>& at = drawn[i];
            if (!at) {
                // A shown point far outside stays as items that draw nothing, so that the items after
                // it keep their places while the plan is panned.
                if (!shown(i)) continue;
                kept.blank();
                if (p.kind == model::PointKind::Measurement && ed.show_labels) kept.blank();
                continue;
            }
            const ImVec2 c = *at;
            // Each point is one item: the key holds everything its drawing takes.
            key.clear();
            key.add(p.kind).add(c).add(static_cast<bool>(chosen[i]));
            PointItem item;
            item.c = c;
            item.ring = chosen[i];
            switch (p.kind) {
            case model::PointKind::Origin: {
                const razad_shared::rssi::Rgb oc = origins.of(p.id);
                const ImU32 fill = IM_COL32(oc.r, oc.g, oc.b, 255);
                float size = 10.5f * f.k;
                if (ed.show_labels) {
                    const float limit = 22 * f.k - 3, wide = text_size(size, p.label).x;
                    if (wide > limit) size = std::max(size * limit / wide, 6.0f);
                }
                key.add(fill).add(ed.show_labels).add(size).add(std::string_view(p.label));
                item.kind = PointItem::Kind::Origin;
                item.fill = fill;
                item.size = size;
                if (ed.show_labels) item.text = p.label;
                later(key, item);
                break;
            }
            case model::PointKind::Measurement: {
                std::optional<ImU32> pulse;
                float pulse_radius = 0;
                if (ed.measure->capture && ed.measure->capture->point_id == p.id) {
                    const float u = 0.5f * static_cast<float>(std::sin(4 * f.time)) + 0.5f, a = 0.6f * u + 0.4f;
                    pulse = col(theme::opacity(kEmerald, a * 100));
                    pulse_radius = f.s + 6 + 4 * u;
                    razad_basis::widgets::request_repaint(0.05);
                }
                key.add(pulse.has_value()).add(pulse.value_or(0)).add(pulse_radius);
                const BubbleSet& set = layouts.of(i);
                item.first_look = looks.size();
                item.looks = set.bubbles.size();
                for (const Bubble& b : set.bubbles) {
                    looks.push_back(look_of(ed, f, b, origins));
                    looks.back().add_to(key);
                }
                // A single bubble beside its point hangs on a leader line; a single bubble on its
                // point marks the point itself, where the dot would cover its number.
                const bool single = set.bubbles.size() == 1;
                const bool beside = single && dist(set.bubbles[0].pos, c) > 0.5f;
                ImVec2 leader_end{0, 0};
                if (beside) {
                    const ImVec2 q = set.bubbles[0].pos, u = mul(sub(q, c), 1 / dist(q, c));
                    leader_end = sub(q, mul(u, f.r + 2.5f * f.c));
                }
                const bool dot = !single || beside;
                key.add(beside).add(leader_end).add(dot).add(ed.show_labels);
                float size = 0;
                ImRect best;
                if (ed.show_labels) {
                    const std::size_t number = placed++;
                    const LabelSpots& spots = ahead[number].spots;
                    size = spots.size;
                    const float W = spots.w, H = spots.h;
                    FrameCache::Label& label = places.emplace_back();
                    label.around = spots.around, label.w = W, label.h = H, label.gap = spots.gap, label.before = f.obstacles.size();
                    const ImRect* cands = spots.spots.data();
                    const FrameCache::Label* was = earlier_place(number, label);
                    const FrameCache::Label* prior = nullptr;  // the last frame's search, when its overlaps may serve
                    const Ahead* ahead_of = nullptr;            // with what was worked out ahead of it
                    std::uint8_t stale = 0;
                    if (!was && number < last.places.size()) {
                        const FrameCache::Label& l = last.places[number];
                        if (same_box(l, label)) {
                            ahead_of = &ahead_for(number);
                            if (unchanged_near(cands, l, stale, ahead_of->segments_unchanged)) was = &l;
                            else if (keep) prior = &l;
                        }
                    }
                    if (!was && !ahead_of && count_all_ahead) ahead_of = &ahead_for(number);
                    if (was) {
                        label = *was;
                        label.overlap_known &= static_cast<std::uint8_t>(~stale);
                    } else {
                        // The sums only grow: a candidate whose partial cost reaches the best one
                        // cannot replace it and is left unfinished. The last frame's overlap of a
                        // spot serves where it was whole and no rectangle new or gone meets the spot;
                        // where it does, the new overlaps are worked out whole, for the next frame to
                        // take over in turn (a label near a point dragged is searched again in every
                        // frame of the drag).
                        float best_cost = 0;
                        bool counting = false;
                        label.moving = moving;
                        // The counts apart from the same changing lines hold for every spot, looked at or not.
                        const bool apart = prior && moving && (prior->moving == moving || ahead_of->joined);
                        if (apart && prior->moving == moving) label.apart = prior->apart, label.apart_known = prior->apart_known;
                        else if (apart) label.apart = ahead_of->apart, label.apart_known = ahead_of->apart_known;
                        for (int k = 0; k < 8; ++k) {
                            label.tried = k + 1;
                            const ImRect& cand = cands[k];
                            const auto bit = static_cast<std::uint8_t>(1u << k);
                            auto open = [&](float partial) { return k == 0 || partial < best_cost; };
                            auto go_on = [&](float partial) { return prior || open(partial); };
                            // The segments touching the spot, when counted ahead: a spot whose
                            // segments cost as much as the best one loses whatever it overlaps.
                            const std::optional<std::uint32_t> touching =
                                ahead_of && (ahead_of->touching_known & bit)
                                    ? std::optional(ahead_of->touching[static_cast<std::size_t>(k)])
                                    : std::nullopt;
                            if (k > 0 && touching && !open(static_cast<float>(*touching) * W * H)) continue;
                            float cost = 0;
                            bool whole = true;
                            if (prior && (prior->overlap_known & bit) && !moved_meets(cand)) {
                                cost = prior->overlap[k];
                            } else {
                                need_obstacles();
                                obstacles->query(cand, [&](std::size_t, const ImRect& r) {
                                    cost += overlap(r, cand);
                                    return whole = go_on(cost);
                                });
                            }
                            if (whole) label.overlap[k] = cost, label.overlap_known |= bit;
                            if (!open(cost)) continue;
                            const ImRect wide = grown(cand, 2);
                            std::size_t n = 0;
                            if (apart && (label.apart_known & bit)) {
                                const std::uint32_t others = label.apart[k];
                                // Counted ahead, or here until the cost reaches the best one. A count ahead
                                // serves when it was counted to the end, or when it reaches the best one as
                                // well: the spot then loses whatever the count, as where the count here stops.
                                const std::uint32_t ahead_count = ahead_of->moving_counts[static_cast<std::size_t>(k)];
                                const bool counted = (ahead_of->counted & bit) &&
                                                     ((ahead_of->whole & bit) || !open(cost + static_cast<float>(others + ahead_count) * W * H));
                                n = others + (counted ? ahead_count
                                                               : moving_near().touching(wide, [&](std::size_t count) {
                                                                     return open(cost + static_cast<float>(others + count) * W * H);
                                                                 }));
                            } else if (touching) {
                                n = *touching;
                            } else {
                                if (!counting) need_counts(number, spots), counting = true;
                                whole = true;
                                // Counts on after `before` segments, until the cost reaches the best one.
                                auto after = [&](std::size_t before) {
                                    return [&, before](std::size_t count) { return whole = go_on(cost + static_cast<float>(before + count) * W * H); };
                                };
                                if (staying) {
                                    const std::size_t others = staying->touching(wide, after(0));
                                    n = others + (whole ? moving_near().touching(wide, after(others)) : 0);
                                    if (whole && prior) label.apart[k] = static_cast<std::uint32_t>(others), label.apart_known |= bit;
                                } else {
                                    n = segments ? segments->touching(wide, after(0)) : counts->of(first + static_cast<std::size_t>(k));
                                    if (whole && moving && prior)
                                        label.apart[k] = static_cast<std::uint32_t>(n - moving_near().touching(wide, [](std::size_t) { return true; })),
                                        label.apart_known |= bit;
                                }
                            }
                            cost += static_cast<float>(n) * W * H;
                            if (k == 0 || cost < best_cost) label.at = cand, label.chosen = k, best_cost = cost;
                            if (cost == 0) break;
                        }
                    }
                    best = label.at;
                    obstacle(best);
                    label_key.clear();
                    label_key.add(size).add(best.Min).add(best.Max).add(std::string_view(p.label));
                }
                // The label is an item of its own, drawn right after its point: a label that gives
                // way to a line is drawn anew without its point.
                item.kind = PointItem::Kind::Measurement;
                item.pulse = pulse;
                item.pulse_radius = pulse_radius;
                item.beside = beside;
                item.leader_end = leader_end;
                item.dot = dot;
                if (!later(key, item)) looks.resize(item.first_look);  // kept: its bubbles are not drawn again
                if (ed.show_labels) {
                    PointItem label;
                    label.kind = PointItem::Kind::Label;
                    label.c = c;
                    label.box = best;
                    label.size = size;
                    label.text = p.label;
                    later(label_key, label);
                }
                break;
            }
            case model::PointKind::Note: {
                const bool has_note = p.note && !razad_shared::text::trim(*p.note).empty();
                const std::string& t = has_note ? *p.note : p.label;
                const float size = theme::pt(12);
                const ImVec2 ts = text_size(size, t, 220);
                const ImVec2 m{c.x - 4, c.y - 4};
                const ImRect box{m, {m.x + ts.x + 10, m.y + ts.y + 10}};
                obstacle(box);
                ed.note_boxes.emplace_back(p.id, ImRect{add(box.Min, f.layer_origin), add(box.Max, f.layer_origin)});
                key.add(size).add(box.Min).add(box.Max).add(std::string_view(t));
                item.kind = PointItem::Kind::Note;
                item.box = box;
                item.size = size;
                item.text = t;
                later(key, item);
                break;
            }
            }
        }
    };
    // The labels are placed on this thread, the others work ahead of it; meanwhile this one works
    // out the spots and makes the grid of the rectangles placed so far.
    if (const std::size_t parts = go_ahead ? razad_platform::parts_for(ahead_n, 128) : 1; parts > 1) {
        razad_platform::run_parts(parts, [&](std::size_t part) {
            if (part != 0) return help_ahead(part);
            try {
                make_spots();
            } catch (...) {
                spots_made.store(true, std::memory_order_release);  // so that no thread waits for them
                throw;
            }
            spots_made.store(true, std::memory_order_release);
            need_obstacles();
            place_all();
        });
    } else {
        make_spots();
        place_all();
    }
    // Drawn in their order: on several threads straight into the kept mesh when many wait (a
    // frame after a zoom), else one after another.
    const PointsStyle style = points_style(f);
    kept.draw_waiting(
        f.dl, [&](std::size_t k) { return room_of(waiting[k], looks); },
        [&](std::size_t k, ImDrawList* dl) { draw_item(dl, waiting[k], looks, style); });
    kept.end();
    // A frame whose labels were worked out from the same as the last one's leaves both states as
    // they were; any other becomes the last, and the last the earlier.
    bool unchanged = same(area, last.area) && same_lines(f, last) && same(f.obstacles, last.obstacles) &&
                     places.size() == last.places.size() && moving == last.moving;
    for (std::size_t i = 0; unchanged && i < places.size(); ++i) unchanged = same_box(places[i], last.places[i]);
    if (!unchanged) {
        std::swap(cache.labels, cache.earlier_labels);
        FrameCache::Labels& now = cache.labels;
        now.area = area;
        now.obstacles = f.obstacles;
        razad_platform::reserve_mapped(now.segments, f.segments.size());
        now.segments = f.segments;
        now.segment_ends = f.segment_ends;
        now.line_serials = f.line_serials;
        now.moving_lines = std::move(moving_lines);
        now.moving = moving;
        now.places = std::move(places);
    }
}

}  // namespace razad_planer::painting
