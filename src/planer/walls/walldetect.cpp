// Straight walls in a gray plan image, found as dark bands: the image made a mask by its Otsu
// threshold, the runs of each row (and, transposed, of each column) joined into bands of about
// constant width, and a band kept where it looks like a wall: filled, even, not standing in loose
// lettering or hatching, not broken into strokes; short pieces stay where they lie in line with
// walls. `detect` then drops stairs, scale bars and the strokes of lettering (walldrops.cpp). The
// whole recognition, `run`, masks the areas, opens thin strokes away, drops lone treads and bands
// in a hatching, refines each wall's thickness (wallthick.cpp), drops double lines, pen's lines
// standing alone and walls found twice, and adds the doors and windows.
#include "planer/walls/walldetect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "planer/walls/morph.h"
#include "planer/walls/paper.h"
#include "planer/walls/rasterdoors.h"
#include "planer/walls/rasterhatch.h"
#include "planer/walls/walldetect_parts.h"

namespace razad_planer::walldetect {

using namespace detail;

namespace detail {

std::uint8_t threshold_of(std::span<const std::uint8_t> gray) {
    std::array<std::uint64_t, 256> hist{};
    for (std::uint8_t v : gray) ++hist[v];
    return otsu(hist);
}

std::uint8_t otsu(const std::array<std::uint64_t, 256>& hist) {
    double n = 0;
    for (const std::uint64_t c : hist) n += static_cast<double>(c);
    double total = 0;
    for (int v = 0; v < 256; ++v) total += static_cast<double>(v) * static_cast<double>(hist[v]);
    int threshold = 128;
    double best = 0;
    double w0 = 0, s0 = 0;
    for (int v = 0; v < 256; ++v) {
        w0 += static_cast<double>(hist[v]);
        s0 += static_cast<double>(v) * static_cast<double>(hist[v]);
        if (w0 == 0) continue;
        const double w1 = n - w0;
        if (w1 == 0) break;
        const double diff = s0 / w0 - (total - s0) / w1;
        const double score = diff * diff * w0 * w1;
        if (score > best) {
            best = score;
            threshold = v;
        }
    }
    return static_cast<std::uint8_t>(std::min(threshold, 160));
}

// Whether two finds lie on one line (their centre lines within half the thicker one's thickness)
// with about the same thickness.
bool in_line(const Found& s, const Found& t) {
    const bool vs = s.a.x == s.b.x, vt = t.a.x == t.b.x;
    if (vs != vt) return false;
    const double thick = static_cast<double>(std::max(s.thick_px, t.thick_px));
    const double off = vs ? std::abs(s.a.x - t.a.x) : std::abs(s.a.y - t.a.y);
    return off <= thick / 2 && static_cast<double>(std::abs(s.thick_px - t.thick_px)) <= 0.4 * thick + 1;
}

// The gap along the line between two finds lying on one line; 0 where they overlap.
double gap_between(const Found& s, const Found& t) {
    const bool v = s.a.x == s.b.x;
    const double s0 = v ? s.a.y : s.a.x, s1 = v ? s.b.y : s.b.x, t0 = v ? t.a.y : t.a.x, t1 = v ? t.b.y : t.b.x;
    return std::max({0.0, t0 - s1, s0 - t1});
}

}  // namespace detail

namespace {

std::size_t dark_in(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t row, std::size_t from,
                    std::size_t to) {
    std::size_t count = 0;
    const std::uint8_t* p = mask.data() + row * row_len;
    for (std::size_t x = from; x <= to; ++x) count += p[x] != 0;
    return count;
}

// The fewest strokes a hatching shows beside a band.
constexpr std::size_t kHatchStrokes = 5;

// A stroke of ink across a row: its first and last column.
struct Stroke {
    std::size_t first, last;
};

// Whether strokes (in order along the row) stand in a regular run, as a hatching's do: at least
// five, evenly spaced (no pitch more than half as long again as the shortest). Walls meeting a band
// stand where rooms need them.
bool regular_run(const std::vector<Stroke>& strokes) {
    if (strokes.size() < kHatchStrokes) return false;
    double least = std::numeric_limits<double>::infinity(), widest = 0;
    for (std::size_t k = 1; k < strokes.size(); ++k) {
        const double pitch = 0.5 * static_cast<double>(strokes[k].first + strokes[k].last) -
                             0.5 * static_cast<double>(strokes[k - 1].first + strokes[k - 1].last);
        least = std::min(least, pitch);
        widest = std::max(widest, pitch);
    }
    return widest <= 1.5 * least + 1;
}

// Whether the ink of row `row` over columns lo…hi goes on away from the band (in steps of `away`,
// -1 upwards, +1 downwards) for `depth` more rows, each row's ink touching the last's, however it
// bends: a stroke touching the band, such as a wall meeting it, a door's leaf or the end of its
// swing, a counter's edge. Ink that spreads wider than `along` on its way is a drawing of its own
// the stroke leads to.
bool leads_away(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows, std::size_t row, int away,
                std::size_t depth, std::size_t along, std::size_t lo, std::size_t hi) {
    if (away < 0 ? row < depth : row + depth >= rows) return false;
    for (std::size_t k = 1; k <= depth; ++k) {
        const std::uint8_t* q = mask.data() + (away < 0 ? row - k : row + k) * row_len;
        std::size_t first = lo > 0 ? lo - 1 : 0, last = std::min(hi + 1, row_len - 1);
        while (first <= last && q[first] == 0) ++first;
        while (last > first && q[last] == 0) --last;
        if (first > last) return false;
        while (first > 0 && q[first - 1] != 0) --first;
        while (last + 1 < row_len && q[last + 1] != 0) ++last;
        if (last - first + 1 > along) return true;
        lo = first, hi = last;
    }
    return true;
}

// The dark pixels of row `row` over columns from…to that lie loose beside the band, as lettering or
// hatching does (their strokes into `strokes` when given). Not counted: a run of the row at least
// `along` long, a line running along the band (the edge of furniture standing against a wall); and
// a stroke touching the band (`leads_away`, `depth` rows), unless such strokes stand in a regular
// run (a hatching's strokes).
std::size_t loose_dark_in(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows, std::size_t row,
                          int away, std::size_t depth, std::size_t along, std::size_t from, std::size_t to,
                          std::vector<Stroke>* strokes = nullptr) {
    std::size_t count = 0;
    std::vector<Stroke> meeting;
    const std::uint8_t* p = mask.data() + row * row_len;
    for (std::size_t x = from; x <= to; ++x) {
        if (p[x] == 0) continue;
        std::size_t run_start = x, run_end = x;
        while (run_start > 0 && p[run_start - 1] != 0) --run_start;
        while (run_end + 1 < row_len && p[run_end + 1] != 0) ++run_end;
        if (run_end - run_start + 1 < along) {
            const Stroke inside{x, std::min(run_end, to)};
            if (leads_away(mask, row_len, rows, row, away, depth, along, run_start, run_end)) {
                meeting.push_back(inside);
            } else {
                count += inside.last - inside.first + 1;
                if (strokes) strokes->push_back(inside);
            }
        }
        x = run_end;
    }
    if (regular_run(meeting)) {
        for (const Stroke& s : meeting) count += s.last - s.first + 1;
        if (strokes) {
            strokes->insert(strokes->end(), meeting.begin(), meeting.end());
            std::sort(strokes->begin(), strokes->end(), [](const Stroke& l, const Stroke& r) { return l.first < r.first; });
        }
    }
    return count;
}

// The pitch of the hatching that the row `row` over columns from…to shows (a regular run of strokes
// darkening 8 to 60 % of it), 0 when it shows none. Strokes cut by the ends of the stretch (the face
// of a wall the band meets there) are left out of the run.
double hatch_pitch(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t row, std::size_t from,
                   std::size_t to) {
    const std::uint8_t* p = mask.data() + row * row_len;
    std::vector<Stroke> strokes;
    std::size_t dark = 0;
    for (std::size_t x = from; x <= to; ++x) {
        if (!p[x]) continue;
        ++dark;
        if (!strokes.empty() && strokes.back().last + 1 == x) strokes.back().last = x;
        else strokes.push_back({x, x});
    }
    if (!strokes.empty() && strokes.back().last == to) strokes.pop_back();
    if (!strokes.empty() && strokes.front().first == from) strokes.erase(strokes.begin());
    const double share = static_cast<double>(dark) / static_cast<double>(to - from + 1);
    if (share < 0.08 || share > 0.6 || !regular_run(strokes)) return 0;
    return 0.5 * static_cast<double>(strokes.back().first + strokes.back().last - strokes.front().first - strokes.front().last) /
           static_cast<double>(strokes.size() - 1);
}

}  // namespace

namespace detail {

Beside beside(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t lines, long top, long bottom,
              long side, std::size_t x0, std::size_t x1, long th) {
    auto inside = [&](long r) { return r >= 0 && r < static_cast<long>(lines); };
    auto along = [&](long r) {
        const std::uint8_t* p = mask.data() + static_cast<std::size_t>(r) * row_len;
        return 10 * std::count(p + x0, p + x1 + 1, std::uint8_t{1}) > 6 * static_cast<long>(x1 - x0 + 1);
    };
    Beside out;
    long r = side < 0 ? top - 1 : bottom + 1;
    for (long k = 0; k < th && inside(r) && along(r); ++k) r += side;
    if (!inside(r)) return out;
    out.pitch = hatch_pitch(mask, row_len, static_cast<std::size_t>(r), x0, x1);
    for (long k = 1; out.pitch > 0 && k <= std::lround(2 * out.pitch) && inside(r + side * k) && !out.tiles; ++k) {
        out.tiles = along(r + side * k);
        for (long l = r + side * k; out.tiles && inside(l) && along(l); l += side) ++out.line;
    }
    return out;
}

}  // namespace detail

namespace {

// The dark share of the band's rectangle.
double fill_of(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band) {
    std::size_t dark = 0;
    for (std::size_t y = band.top; y <= band.bottom; ++y) dark += dark_in(mask, row_len, y, band.start, band.end);
    const std::size_t area = std::size_t{band.end - band.start + 1} * (band.bottom - band.top + 1);
    return static_cast<double>(dark) / static_cast<double>(std::max<std::size_t>(area, 1));
}

// Every row of the band holds at least 40 % of the mean dark share.
bool evenness(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band) {
    const double len = band.end - band.start + 1;
    double sum = 0, least = std::numeric_limits<double>::infinity();
    for (std::size_t y = band.top; y <= band.bottom; ++y) {
        const double share = static_cast<double>(dark_in(mask, row_len, y, band.start, band.end)) / len;
        sum += share;
        least = std::min(least, share);
    }
    const double mean = sum / static_cast<double>(band.bottom - band.top + 1);
    return mean > 0 && least >= 0.4 * mean;
}

std::size_t falling_edges(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t row, std::size_t xs,
                          std::size_t xe) {
    const std::uint8_t* p = mask.data() + row * row_len;
    std::size_t count = 0;
    for (std::size_t x = xs + 1; x <= xe; ++x) count += p[x - 1] != 0 && p[x] == 0;
    return count;
}

// The shortest piece of wall between openings, in thicknesses.
constexpr std::size_t kStubRatio = 1;

// The bands of one direction that pass `wall_like`, as finds; `across` makes them vertical. Bands
// that pass it as pieces shorter than four times their thickness go to `stubs`; bands shorter than
// min_len but at least `shortest` long that pass it so go to `pieces`: the wall between a corner
// and a door, or between two doors, is often shorter than the shortest band.
void pass_finds(std::span<const std::uint8_t> mask, std::span<const std::uint8_t> drawn, std::size_t row_len,
                std::size_t rows, const DetectParams& params, std::uint32_t shortest, bool across,
                std::vector<Found>& out, std::vector<Found>& stubs, std::vector<Found>& pieces) {
    const std::vector<std::uint8_t> closed = close_gaps(mask, row_len, rows);
    auto add = [&](const Band& band, std::vector<Found>& to) {
        const double fill = fill_of(mask, row_len, band);
        const std::uint32_t th = band.bottom - band.top + 1;
        const std::uint8_t material = fill >= 0.9 && 2 * th >= params.max_thick ? 4 : fill >= 0.45 ? 3 : 0;
        const double mid = (band.top + band.bottom) * 0.5;
        Found f;
        f.a = across ? Point{mid, static_cast<double>(band.start)} : Point{static_cast<double>(band.start), mid};
        f.b = across ? Point{mid, static_cast<double>(band.end)} : Point{static_cast<double>(band.end), mid};
        f.thick_px = th;
        f.thickness = th;
        f.material = material;
        to.push_back(f);
    };
    for (const Band& band : bands(closed, row_len, rows, params)) {
        if (wall_like(mask, row_len, band, 4, drawn)) add(band, out);
        else if (wall_like(mask, row_len, band, kStubRatio, drawn)) add(band, stubs);
    }
    if (shortest >= params.min_len) return;
    DetectParams shorter = params;
    shorter.min_len = shortest;
    for (const Band& band : bands(closed, row_len, rows, shorter)) {
        if (band.end - band.start + 1 < params.min_len && wall_like(mask, row_len, band, kStubRatio, drawn))
            add(band, pieces);
    }
}

// The thickest wall a plan draws, in metres.
constexpr double kThickestWall = 0.5;

}  // namespace

DetectParams run_params(std::size_t m, std::optional<double> ppm) {
    DetectParams p{static_cast<std::uint32_t>(std::max<std::size_t>(12, 3 * m / 100)),
                   static_cast<std::uint32_t>(std::max<std::size_t>(3, m / 500)),
                   static_cast<std::uint32_t>(std::max<std::size_t>(8, m / 40))};
    if (ppm) p.max_thick = std::max(p.max_thick, to_whole(std::ceil(kThickestWall * *ppm) + 1));
    return p;
}

DetectParams example_params(std::size_t m) {
    return {static_cast<std::uint32_t>(std::max<std::size_t>(10, m / 50)), 2,
            static_cast<std::uint32_t>(std::max<std::size_t>(10, m / 25))};
}

std::vector<std::uint8_t> transposed(std::span<const std::uint8_t> mask, std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> out(width * height);
    if (mask.size() < width * height) return out;
    // In tiles, so that both the reads and the writes stay in the cache.
    constexpr std::size_t kTile = 64;
    for (std::size_t y0 = 0; y0 < height; y0 += kTile) {
        for (std::size_t x0 = 0; x0 < width; x0 += kTile) {
            const std::size_t y1 = std::min<std::size_t>(y0 + kTile, height), x1 = std::min<std::size_t>(x0 + kTile, width);
            for (std::size_t y = y0; y < y1; ++y) {
                for (std::size_t x = x0; x < x1; ++x) out[x * height + y] = mask[y * width + x];
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> close_gaps(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows) {
    std::vector<std::uint8_t> out(mask.begin(), mask.end());
    if (row_len == 0 || mask.size() < row_len * rows) return out;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = mask.data() + r * row_len;
        std::uint8_t* dst = out.data() + r * row_len;
        std::ptrdiff_t prev = -1;
        for (std::size_t j = 0; j < row_len; ++j) {
            if (row[j] == 0) continue;
            const std::ptrdiff_t gap = static_cast<std::ptrdiff_t>(j) - prev;
            if (prev >= 0 && (gap == 2 || gap == 3)) std::fill(dst + prev + 1, dst + j, std::uint8_t{1});
            prev = static_cast<std::ptrdiff_t>(j);
        }
    }
    return out;
}

std::vector<Band> bands(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows,
                        const DetectParams& params, int longer_tenths) {
    struct Open {
        Band band;
        bool touched = false;
        bool crossed = false;  // a much longer run covered it in this row
        std::uint16_t passed = 0;  // the rows such runs covered it since it last took one
    };
    std::vector<Open> open, still;
    std::vector<Band> closed;
    if (row_len == 0 || mask.size() < row_len * rows) return closed;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = mask.data() + r * row_len;
        std::size_t i = 0;
        while (i < row_len) {
            if (row[i] != 1) {
                ++i;
                continue;
            }
            std::size_t k = i + 1;
            while (k < row_len && row[k] == 1) ++k;
            if (k - i >= params.min_len) {
                const auto o = static_cast<std::int64_t>(i), t = static_cast<std::int64_t>(k - 1);
                bool taken = false;
                for (Open& ob : open) {
                    if (ob.touched) continue;
                    const std::int64_t s = ob.band.start, e = ob.band.end;
                    const std::int64_t overlap = std::min(e, t) - std::max(s, o);
                    // The common part holds most of the shorter span, and a share of the longer
                    // one's pixels: a run much shorter or longer than the band is something meeting
                    // it from beside or running along it.
                    if (overlap <= 0) continue;
                    if (5 * overlap >= 4 * std::min(e - s, t - o) &&
                        10 * (overlap + 1) >= longer_tenths * (std::max(e - s, t - o) + 1)) {
                        ob.band.start = static_cast<std::uint32_t>(std::max(s, o));
                        ob.band.end = static_cast<std::uint32_t>(std::min(e, t));
                        ob.band.bottom = static_cast<std::uint32_t>(r);
                        ob.touched = true;
                        ob.passed = 0;
                        taken = true;
                        break;
                    }
                    // A run starting or ending with the band (within a gap `close_gaps` closes)
                    // and running on beyond its other end.
                    if (o <= s && t >= e && (s - o <= 2 || t - e <= 2)) ob.crossed = true;
                }
                if (!taken) {
                    const auto rr = static_cast<std::uint32_t>(r);
                    open.push_back({{static_cast<std::uint32_t>(o), static_cast<std::uint32_t>(t), rr, rr}, true});
                }
            }
            i = k;
        }
        still.clear();
        for (Open& ob : open) {
            // A line running on from the band's middle (a door's leaf in line with a partition, the
            // partition beyond the door) crosses the rows of the band's edges where they stop: the
            // band goes on through it where its own runs come back beyond it, a line's width on.
            const bool through = !ob.touched && ob.crossed && ob.passed < params.min_thick;
            if (through) ++ob.passed;
            if (ob.touched || through) {
                ob.touched = ob.crossed = false;
                still.push_back(ob);
            } else {
                closed.push_back(ob.band);
            }
        }
        open.swap(still);
    }
    for (const Open& ob : open) closed.push_back(ob.band);
    std::vector<Band> kept;
    for (const Band& b : closed) {
        const std::uint32_t th = b.bottom - b.top + 1;
        if (th >= params.min_thick && th <= params.max_thick && b.end - b.start + 1 >= params.min_len) kept.push_back(b);
    }
    return kept;
}

bool wall_like(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band, std::size_t min_ratio,
               std::span<const std::uint8_t> drawn) {
    if (row_len == 0) return false;
    const std::size_t len = band.end - band.start + 1, th = band.bottom - band.top + 1;
    const std::size_t rows = mask.size() / row_len;
    if (band.end >= row_len || band.bottom >= rows || band.end < band.start || band.bottom < band.top) return false;
    if (len < min_ratio * th) return false;
    if (fill_of(mask, row_len, band) < 0.3) return false;
    if (!evenness(mask, row_len, band)) return false;
    const std::size_t c = std::min(len / 4, 2 * th);
    const std::int64_t inner = static_cast<std::int64_t>(band.end) - band.start - 2 * static_cast<std::int64_t>(c) + 1;
    if (inner > 0 && band.top > 0 && band.bottom + 1 < rows) {
        const std::size_t from = band.start + c, to = band.end - c;
        // The loose share of row r, its strokes into `strokes` when given.
        auto loose = [&](long r, long side, std::vector<Stroke>* strokes = nullptr) {
            return static_cast<double>(loose_dark_in(mask, row_len, rows, static_cast<std::size_t>(r), static_cast<int>(side),
                                                     2 * th, 4 * th, from, to, strokes)) /
                   static_cast<double>(inner);
        };
        // The loose share beside the band. In a blurred scan the band's edge is a ramp of greys that
        // noise makes cross the threshold raggedly, a row or two deep, and strokes touching the band
        // keep their roots there, widened by the blur, when the opening takes the strokes away:
        // marks beside the band that stop within two rows, scattered (three or more, in no regular
        // run), or in a regular run and wider than the strokes that run on from them in the picture
        // before the opening, are the band's own edge, and the row beyond them is its neighbour.
        // Marks in a regular run that stop there are dots along the band; as wide as the strokes
        // running on from them, they are a hatching's. A mark or two are strokes meeting the band.
        auto width = [](const std::vector<Stroke>& strokes) {
            double sum = 0;
            for (const Stroke& s : strokes) sum += static_cast<double>(s.last - s.first + 1);
            return strokes.empty() ? 0.0 : sum / static_cast<double>(strokes.size());
        };
        auto roots = [&](const std::vector<Stroke>& marks, long r, long side) {
            if (drawn.size() != mask.size()) return false;
            std::vector<Stroke> strokes;
            const std::size_t on = loose_dark_in(drawn, row_len, rows, static_cast<std::size_t>(r), static_cast<int>(side),
                                                 2 * th, 4 * th, from, to, &strokes);
            return 100 * on >= 8 * static_cast<std::size_t>(inner) && width(marks) > width(strokes);
        };
        auto neighbour = [&](long side) {
            const long first = side < 0 ? static_cast<long>(band.top) - 1 : static_cast<long>(band.bottom) + 1;
            std::vector<Stroke> marks, next;
            const double share = loose(first, side, &marks);
            if (share < 0.08) return share;
            const bool regular = regular_run(marks);
            bool scattered = marks.size() >= 3 && !regular;
            for (long r = first + side; std::abs(r - first) <= 2 && r >= 0 && r < static_cast<long>(rows); r += side) {
                next.clear();
                const double beyond = loose(r, side, &next);
                if (beyond < 0.08) return scattered || (regular && roots(marks, r, side)) ? beyond : share;
                scattered = scattered && !regular_run(next);
            }
            return share;
        };
        auto between = [](double share) { return share >= 0.08 && share <= 0.6; };
        // Marks that are the ends of a tile grid's lines, which the opening left on the faces of a
        // wall in a blurred scan, are a floor beside it, not lettering or hatching; unless the grid's
        // line along the band is as heavy as the band: then the band is one more of its lines.
        auto tiles = [&](long side) {
            if (drawn.size() != mask.size()) return false;
            const Beside b = beside(drawn, row_len, rows, band.top, band.bottom, side, from, to, static_cast<long>(th));
            return b.tiles && b.line < static_cast<long>(th);
        };
        if (between(neighbour(-1)) && between(neighbour(1)) && !tiles(-1) && !tiles(1)) return false;
    }
    const std::size_t d = len / 10, xs = band.start + d, xe = band.end - d;
    if (xs >= xe) return true;
    const std::size_t limit = std::max<std::size_t>(3, (xe - xs) / (3 * th));
    // The rows next to the band's edges, inside the band (one row for a band one row thick).
    const std::size_t probe[4] = {band.top, std::min<std::size_t>(band.top + 1, band.bottom), band.bottom,
                                  band.bottom > band.top ? band.bottom - 1 : band.top};
    for (std::size_t row : probe) {
        if (falling_edges(mask, row_len, row, xs, xe) < limit) return true;
    }
    return false;
}

std::vector<Found> detect(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                          const DetectParams& params, std::optional<double> pixels_per_metre,
                          std::span<const std::uint8_t> drawn) {
    std::vector<Found> found;
    if (width == 0 || height == 0 || gray.size() != std::size_t{width} * height) return found;
    auto dark = [](std::span<const std::uint8_t> image) {
        const std::uint8_t threshold = threshold_of(image);
        std::vector<std::uint8_t> mask(image.size());
        for (std::size_t i = 0; i < image.size(); ++i) mask[i] = image[i] <= threshold;
        return mask;
    };
    std::vector<std::uint8_t> mask = dark(gray);
    std::vector<std::uint8_t> before = drawn.size() == gray.size() ? dark(drawn) : std::vector<std::uint8_t>{};
    std::vector<Found> stubs, pieces;
    const std::uint32_t shortest = shortest_piece(params, pixels_per_metre);
    pass_finds(mask, before, width, height, params, shortest, false, found, stubs, pieces);
    std::vector<std::uint8_t> columns = transposed(mask, width, height);
    mask = {};
    if (!before.empty()) before = transposed(before, width, height);
    pass_finds(columns, before, height, width, params, shortest, true, found, stubs, pieces);
    // A short piece in line with a wall, or with another short piece, is a piece of that wall
    // between openings (a pier between two windows, the wall from a corner to a door).
    const double anywhere = std::numeric_limits<double>::infinity();
    const Nearby near_walls(found), near_stubs(stubs);
    for (std::size_t i = 0; i < stubs.size(); ++i) {
        const Found& s = stubs[i];
        const bool piece = near_walls.any(s, anywhere, in_line_reach(s.thick_px), [&](std::size_t k) { return in_line(s, found[k]); }) ||
                           near_stubs.any(s, anywhere, in_line_reach(s.thick_px), [&](std::size_t k) { return k != i && in_line(s, stubs[k]); });
        if (piece) found.push_back(s);
    }
    // A piece shorter than the shortest band is one only in line with such a wall or piece across a
    // gap no wider than an opening: pieces alone in line with each other are lettering as often.
    const double opening = widest_opening(pixels_per_metre, width, height);
    const Nearby near_kept(found);
    for (const Found& p : pieces) {
        if (near_kept.any(p, opening + 1, in_line_reach(p.thick_px),
                          [&](std::size_t k) { return in_line(p, found[k]) && gap_between(p, found[k]) <= opening; }))
            found.push_back(p);
    }
    drop_stairs(found, pixels_per_metre);
    const std::span<const std::uint8_t> picture = drawn.size() == gray.size() ? drawn : gray;
    drop_scale_bars(found, params, opening, picture, width, height);
    drop_isolated(found, params, opening, picture, width, height);
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& l, const Found& r) { return length_of(l) > length_of(r); });
    if (found.size() > 400) found.resize(400);
    return found;
}

GrayImage gray_fine(const razad_basis::image::RgbaImage& image, std::uint32_t max_side) {
    GrayImage out;
    const std::uint64_t w = image.width, h = image.height;
    if (w == 0 || h == 0 || max_side == 0 || image.pixels.size() < w * h * 4) return out;
    const std::uint64_t f = std::max<std::uint64_t>(1, (std::max(w, h) + max_side - 1) / max_side);
    out.width = static_cast<std::uint32_t>((w + f - 1) / f);
    out.height = static_cast<std::uint32_t>((h + f - 1) / f);
    out.pixels.resize(std::size_t{out.width} * out.height);
    // The gray value of every source pixel of one row, then the block sums of the row.
    std::vector<std::uint32_t> sums(out.width);
    std::vector<std::uint32_t> counts(out.width);
    const std::uint8_t* src = image.pixels.data();
    for (std::uint64_t m = 0; m < out.height; ++m) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(counts.begin(), counts.end(), 0u);
        const std::uint64_t y_end = std::min((m + 1) * f, h);
        for (std::uint64_t y = m * f; y < y_end; ++y) {
            const std::uint8_t* p = src + y * w * 4;
            for (std::uint64_t x = 0; x < w; ++x, p += 4) {
                const std::uint8_t r = p[0], g = p[1], b = p[2];
                const int spread = std::max({r, g, b}) - std::min({r, g, b});
                std::uint32_t v = 255;
                if (spread <= 60) {
                    const float luma = (0.587f * static_cast<float>(g) + 0.299f * static_cast<float>(r)) +
                                       0.114f * static_cast<float>(b);
                    v = static_cast<std::uint32_t>(std::clamp(luma, 0.0f, 255.0f));
                }
                sums[x / f] += v;
                ++counts[x / f];
            }
        }
        std::uint8_t* dst = out.pixels.data() + m * out.width;
        for (std::size_t i = 0; i < out.width; ++i) dst[i] = static_cast<std::uint8_t>(sums[i] / counts[i]);
    }
    return out;
}

std::uint32_t shortest_piece(const DetectParams& params, std::optional<double> ppm) {
    const std::uint32_t shortest = ppm ? to_whole(std::ceil(kShortestPiece * *ppm)) : params.min_len / 4;
    return std::clamp(shortest, params.min_thick, params.min_len);
}

double widest_opening(std::optional<double> ppm, std::uint32_t width, std::uint32_t height) {
    return ppm ? kWidestOpening * *ppm : 0.05 * std::hypot(static_cast<double>(width), static_cast<double>(height));
}

std::uint32_t opening_radius(std::optional<double> ppm) {
    if (!ppm) return 0;
    return to_whole(std::floor(std::max(0.0, (*ppm * kThinnestWall - 1) * 0.5)));
}

std::vector<Found> run(RunInput input) {
    GrayImage& g = input.gray;
    if (!g.usable()) return {};
    // A scan's paper white and its ink black, before the areas are masked with white.
    const paper::Levels paper_levels = paper::measure(g.pixels, g.width, g.height);
    paper::even_out(g.pixels, g.width, g.height, paper_levels);
    if (input.fine && input.fine->usable()) {
        const paper::Levels levels = paper::measure(input.fine->pixels, input.fine->width, input.fine->height);
        if (!levels.clean()) {
            auto evened = std::make_shared<GrayImage>(*input.fine);
            paper::even_out(evened->pixels, evened->width, evened->height, levels);
            input.fine = std::move(evened);
        }
    }
    if (!input.areas.empty()) {
        for (std::uint32_t row = 0; row < g.height; ++row) {
            const double y = (row + 0.5) / g.height;
            for (std::uint32_t col = 0; col < g.width; ++col) {
                const double x = (col + 0.5) / g.width;
                for (const Area& a : input.areas) {
                    if (!(a[0] <= x && x <= a[2] && a[1] <= y && y <= a[3])) {
                        g.pixels[std::size_t{row} * g.width + col] = 255;
                        break;
                    }
                }
            }
        }
    }
    const DetectParams params = run_params(std::max(g.width, g.height), input.pixels_per_metre);
    rasterhatch::fill_outlined_walls(g.pixels, g.width, g.height, params, input.pixels_per_metre,
                                     paper_levels.clean() ? 0 : paper::evened_noise(paper_levels));
    // What the detection takes for dark, the opening takes for dark too: in a scan the soft edges
    // of a wall hold greys between the two, which would stay behind beside the wall as specks.
    const auto light = static_cast<std::uint8_t>(std::max(128, threshold_of(g.pixels) + 1));
    const std::vector<std::uint8_t> opened = morph::open(g.pixels, g.width, g.height, input.radius, light);
    std::vector<Found> found = detect(opened, g.width, g.height, params, input.pixels_per_metre,
                                      input.radius > 0 ? std::span<const std::uint8_t>(g.pixels) : std::span<const std::uint8_t>{});
    if (input.radius > 0 && input.pixels_per_metre) {
        drop_lone_treads(found, g.pixels, g.width, g.height, 2 * input.radius + 2, *input.pixels_per_metre);
    }
    if (input.radius > 0) drop_hatched(found, g.pixels, g.width, g.height, input.pixels_per_metre);
    const GrayImage* fine = input.fine && input.fine->usable() ? input.fine.get() : nullptr;
    std::vector<Found> refined = refine_thickness(opened, g.width, g.height, std::move(found), params.min_len, fine);
    if (fine && input.pixels_per_metre) {
        std::erase_if(refined, [&](const Found& f) { return double_line(*fine, g.width, f, *input.pixels_per_metre); });
    }
    if (fine && input.pixels_per_metre) drop_pen_lines(refined, g.pixels, g.width, g.height, input.radius, *input.pixels_per_metre);
    g.pixels = {};
    drop_stacked(refined);
    if (fine) {
        std::vector<Found> openings =
            rasterdoors::find_openings(refined, g.width, g.height, *fine, input.pixels_per_metre);
        // A leaf found as a wall is a pen's line barely thicker than the opening removes.
        std::optional<double> stroke;
        if (input.pixels_per_metre) stroke = kThinnestWall * *input.pixels_per_metre + 1;
        rasterdoors::drop_leaves(refined, openings, stroke);
        refined.insert(refined.end(), openings.begin(), openings.end());
    }
    return refined;
}

}  // namespace razad_planer::walldetect
