#include "planer/walls/walldetect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "planer/walls/dist.h"
#include "planer/walls/morph.h"
#include "planer/walls/rasterdoors.h"
#include "planer/walls/rasterhatch.h"

namespace razad_planer::walldetect {

namespace {

// Otsu's threshold of the gray values, starting at 128 and capped at 160.
std::uint8_t threshold_of(std::span<const std::uint8_t> gray) {
    std::array<std::uint64_t, 256> hist{};
    for (std::uint8_t v : gray) ++hist[v];
    const double n = static_cast<double>(gray.size());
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
// hatching does. Not counted: a run of the row at least `along` long, a line running along the band
// (the edge of furniture standing against a wall); and a stroke touching the band (`leads_away`,
// `depth` rows), unless such strokes stand in a regular run (a hatching's strokes).
std::size_t loose_dark_in(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows, std::size_t row,
                          int away, std::size_t depth, std::size_t along, std::size_t from, std::size_t to) {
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
            if (leads_away(mask, row_len, rows, row, away, depth, along, run_start, run_end)) meeting.push_back(inside);
            else count += inside.last - inside.first + 1;
        }
        x = run_end;
    }
    if (regular_run(meeting)) {
        for (const Stroke& s : meeting) count += s.last - s.first + 1;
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

// What one side of a band shows in a mask (1 dark) over columns x0…x1: the pitch of the regular run
// of strokes in the first row beyond the band's ink (rows darker than 60 %, within the band's
// thickness `th`, are its ink), 0 when that row shows none; and whether beyond it, within two such
// pitches, a line runs along the band, crossing the strokes: then they are a tile grid's, a floor
// beside the band, not a hatching it lies in.
struct Beside {
    double pitch = 0;
    bool tiles = false;
};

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
    for (long k = 1; out.pitch > 0 && k <= std::lround(2 * out.pitch) && inside(r + side * k) && !out.tiles; ++k)
        out.tiles = along(r + side * k);
    return out;
}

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

// The fewest treads a stair has.
constexpr std::size_t kStairTreads = 5;

// The longest step of a usual stair, in metres: treads lie 25 to 30 cm apart.
constexpr double kLongestStep = 0.3;

// The shortest piece of wall between openings, in thicknesses.
constexpr std::size_t kStubRatio = 1;

double length_of(const Found& f) { return std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y); }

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

// The thickest wall a plan draws, in metres.
constexpr double kThickestWall = 0.5;

// Truncates towards zero and saturates at 0 and at the largest value.
std::uint32_t to_whole(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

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
                    if (overlap > 0 && 5 * overlap >= 4 * std::min(e - s, t - o) &&
                        10 * (overlap + 1) >= longer_tenths * (std::max(e - s, t - o) + 1)) {
                        ob.band.start = static_cast<std::uint32_t>(std::max(s, o));
                        ob.band.end = static_cast<std::uint32_t>(std::min(e, t));
                        ob.band.bottom = static_cast<std::uint32_t>(r);
                        ob.touched = true;
                        taken = true;
                        break;
                    }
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
            if (ob.touched) {
                ob.touched = false;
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
        const double f = static_cast<double>(loose_dark_in(mask, row_len, rows, band.top - 1, -1, 2 * th, 4 * th, from, to)) /
                         static_cast<double>(inner);
        const double g =
            static_cast<double>(loose_dark_in(mask, row_len, rows, band.bottom + 1, 1, 2 * th, 4 * th, from, to)) /
            static_cast<double>(inner);
        // Marks that are the ends of a tile grid's lines, which the opening left on the faces of a
        // wall in a blurred scan, are a floor beside it, not lettering or hatching.
        auto tiles = [&](long side) {
            return drawn.size() == mask.size() &&
                   beside(drawn, row_len, rows, band.top, band.bottom, side, from, to, static_cast<long>(th)).tiles;
        };
        if (f >= 0.08 && f <= 0.6 && g >= 0.08 && g <= 0.6 && !tiles(-1) && !tiles(1)) return false;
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

double dist_to_segment(Point p, Point p0, Point p1) {
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0) return std::hypot(p.x - p0.x, p.y - p0.y);
    const double t = std::clamp(((p.x - p0.x) * dx + (p.y - p0.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x - (p0.x + t * dx), p.y - (p0.y + t * dy));
}

namespace {

// Whether an end of one find lies within r of the other's centre line.
bool ends_near(const Found& f, const Found& g, double r) {
    return dist_to_segment(f.a, g.a, g.b) <= r || dist_to_segment(f.b, g.a, g.b) <= r ||
           dist_to_segment(g.a, f.a, f.b) <= r || dist_to_segment(g.b, f.a, f.b) <= r;
}

// Whether parallel lines `th` thick and `len` long at the sorted positions `at` are the treads of a
// stair: at least five, at least two treads apart and less than half a tread's length at the
// closest, at the closest no farther apart than `step` (two steps: a tread between them may be too
// thin to be found), and no gap wider than three of the closest (a few such treads between).
bool treads(const std::vector<double>& at, double len, double th, double step) {
    double least = len, widest = 0;
    for (std::size_t k = 1; k < at.size(); ++k) {
        least = std::min(least, at[k] - at[k - 1]);
        widest = std::max(widest, at[k] - at[k - 1]);
    }
    return at.size() >= kStairTreads && least > 2 * th + 1 && 2 * least < len && least <= step &&
           widest <= 3 * least + 2;
}

// The farthest the closest found treads of a stair lie apart at this scale, in pixels: two steps.
double step_spacing(double pixels_per_metre) { return 2 * kLongestStep * pixels_per_metre; }

}  // namespace

void drop_stairs(std::vector<Found>& found, std::optional<double> pixels_per_metre) {
    if (!pixels_per_metre) return;
    const double step = step_spacing(*pixels_per_metre);
    struct Line {
        std::size_t index;
        double at, from, to, th;
    };
    std::vector<char> stair(found.size(), 0);
    for (const bool vertical : {false, true}) {
        std::vector<Line> lines;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const Found& f = found[i];
            if ((f.a.x == f.b.x) != vertical) continue;
            lines.push_back(vertical ? Line{i, f.a.x, f.a.y, f.b.y, f.thickness} : Line{i, f.a.y, f.a.x, f.b.x, f.thickness});
        }
        std::sort(lines.begin(), lines.end(), [](const Line& l, const Line& r) { return l.at < r.at; });
        // Runs of treads: next to each other, between the same ends, about as thick, at least two
        // treads apart and less than half a tread's length at the closest, and no gap wider than
        // three of the closest (a few treads too thin to be found in between).
        auto same = [](const Line& p, const Line& q) {
            const double tol = std::max(3.0, 0.1 * (p.to - p.from));
            return std::abs(q.from - p.from) <= tol && std::abs(q.to - p.to) <= tol &&
                   std::abs(q.th - p.th) <= 0.4 * std::max(p.th, q.th) + 1;
        };
        std::size_t i = 0;
        while (i < lines.size()) {
            std::vector<std::size_t> run{i};
            const double len = lines[i].to - lines[i].from;
            for (std::size_t k = i + 1; k < lines.size() && lines[k].at - lines[run.back()].at <= len; ++k) {
                const bool across = std::min(lines[k].to, lines[i].to) - std::max(lines[k].from, lines[i].from) > len / 2;
                if (same(lines[i], lines[k])) run.push_back(k);
                else if (across) break;
            }
            std::vector<double> positions;
            for (const std::size_t k : run) positions.push_back(lines[k].at);
            if (!treads(positions, len, lines[i].th, step)) {
                ++i;
                continue;
            }
            double th = 0, from = 0, to = 0;
            for (const std::size_t k : run) {
                stair[lines[k].index] = 1;
                th = std::max(th, lines[k].th);
                from += lines[k].from / static_cast<double>(run.size());
                to += lines[k].to / static_cast<double>(run.size());
            }
            // The stair's edges: finds across the treads at their ends, along the run, drawn with
            // the treads' pen; a wall the stair stands against is thicker.
            const double first = lines[run.front()].at, last = lines[run.back()].at;
            for (std::size_t e = 0; e < found.size(); ++e) {
                const Found& f = found[e];
                if ((f.a.x == f.b.x) == vertical || f.thickness > 1.4 * th + 1) continue;
                const double at = vertical ? f.a.y : f.a.x;
                const double lo = vertical ? f.a.x : f.a.y, hi = vertical ? f.b.x : f.b.y;
                const double covered = std::min(hi, last) - std::max(lo, first);
                const bool at_end = std::abs(at - from) <= 2 * th + 2 || std::abs(at - to) <= 2 * th + 2;
                if (at_end && covered >= 0.5 * (last - first)) stair[e] = 1;
            }
            i = run.back() + 1;
        }
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!stair[i]) found[w++] = found[i];
    }
    found.resize(w);
}

void drop_lone_treads(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                      std::uint32_t height, std::uint32_t thin, double pixels_per_metre) {
    if (drawn.size() != std::size_t{width} * height) return;
    const double step = step_spacing(pixels_per_metre);
    std::optional<std::uint8_t> threshold;
    std::erase_if(found, [&](const Found& f) {
        if (f.thick_px > thin) return false;
        const bool vertical = f.a.x == f.b.x;
        const long from = std::lround(vertical ? f.a.y : f.a.x), to = std::lround(vertical ? f.b.y : f.b.x);
        const double at = vertical ? f.a.x : f.a.y, len = static_cast<double>(to - from);
        const long positions = vertical ? width : height, alongs = vertical ? height : width;
        if (len < 10 || from < 0 || to >= alongs) return false;
        if (!threshold) threshold = threshold_of(drawn);
        auto dark = [&](long pos, long along) {
            const std::size_t i = vertical ? std::size_t(along) * width + std::size_t(pos) : std::size_t(pos) * width + std::size_t(along);
            return drawn[i] <= *threshold;
        };
        // The lines across positions within two lengths of the find that run along its middle.
        struct Line {
            long first, last;
        };
        std::vector<Line> lines;
        const long m0 = from + std::lround(0.2 * len), m1 = to - std::lround(0.2 * len);
        const long p0 = std::max(0L, std::lround(at - 2 * len)), p1 = std::min(positions - 1, std::lround(at + 2 * len));
        // A fifth of the middle may be paper; the count stops at the first pixel beyond that.
        const long spare = (m1 - m0 + 1) / 5;
        for (long p = p0; p <= p1; ++p) {
            long paper = 0;
            for (long q = m0; q <= m1 && paper <= spare; ++q) paper += !dark(p, q);
            if (paper > spare) continue;
            if (!lines.empty() && lines.back().last == p - 1) lines.back().last = p;
            else lines.push_back({p, p});
        }
        // A line ends where its ink stops, a pixel of paper passed over, looked for up to two
        // tolerances beyond the find's ends.
        const double tol = std::max(3.0, 0.1 * len);
        auto same_ends = [&](const Line& l) {
            auto end = [&](long dir, long bound) {
                long e = (from + to) / 2;
                auto ink = [&](long q) {
                    if (q < 0 || q >= alongs || (dir < 0 ? q < bound : q > bound)) return false;
                    for (long p = l.first; p <= l.last; ++p)
                        if (dark(p, q)) return true;
                    return false;
                };
                for (;;) {
                    if (ink(e + dir)) e += dir;
                    else if (ink(e + 2 * dir)) e += 2 * dir;
                    else return e;
                }
            };
            const long b = std::lround(2 * tol);
            return std::abs(end(-1, from - b) - from) <= tol && std::abs(end(1, to + b) - to) <= tol;
        };
        // The run of such lines with the find among them, broken by a line that does not end there.
        const long own = std::lround(at);
        std::size_t self = lines.size();
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].first - 1 <= own && own <= lines[k].last + 1) self = k;
        if (self == lines.size()) return false;
        double th = static_cast<double>(f.thick_px), others = 0;
        std::vector<double> run{(lines[self].first + lines[self].last) / 2.0};
        const double mid = run.front();
        for (const long dir : {-1L, 1L}) {
            for (long k = static_cast<long>(self) + dir; k >= 0 && k < static_cast<long>(lines.size()); k += dir) {
                const Line& l = lines[static_cast<std::size_t>(k)];
                const double at_l = (l.first + l.last) / 2.0;
                if (std::abs(at_l - (dir < 0 ? run.front() : run.back())) > len || !same_ends(l)) break;
                others = std::max(others, static_cast<double>(l.last - l.first + 1));
                if (dir < 0) run.insert(run.begin(), at_l);
                else run.push_back(at_l);
            }
        }
        // Among the treads, or the first or last drawn as thin as they are: a thicker line at the
        // run's edge may be a wall the stair stands on.
        th = std::max(th, others);
        const bool inside = run.front() < mid && mid < run.back();
        return treads(run, len, th, step) && (inside || static_cast<double>(f.thick_px) <= others + 1);
    });
}

void drop_hatched(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                  std::uint32_t height) {
    if (width == 0 || height == 0 || drawn.size() != std::size_t{width} * height) return;
    const std::uint8_t threshold = threshold_of(drawn);
    std::vector<std::uint8_t> rows(drawn.size()), columns;
    for (std::size_t i = 0; i < drawn.size(); ++i) rows[i] = drawn[i] <= threshold;
    std::erase_if(found, [&](const Found& f) {
        if (f.kind != kWall) return false;
        const bool vertical = f.a.x == f.b.x;
        if (vertical && columns.empty()) columns = transposed(rows, width, height);
        const std::vector<std::uint8_t>& mask = vertical ? columns : rows;
        const std::size_t row_len = vertical ? height : width, lines = vertical ? width : height;
        const double mid = vertical ? f.a.x : f.a.y, th = static_cast<double>(std::max<std::int64_t>(f.thick_px, 1));
        const long from = std::lround(vertical ? f.a.y : f.a.x), to = std::lround(vertical ? f.b.y : f.b.x);
        const long top = std::lround(std::floor(mid - (th - 1) / 2)), bottom = std::lround(std::floor(mid + (th - 1) / 2));
        const long c = std::min<long>((to - from + 1) / 4, 2 * static_cast<long>(th));
        if (from < 0 || to >= static_cast<long>(row_len) || to - from - 2 * c < 10) return false;
        const std::size_t x0 = static_cast<std::size_t>(from + c), x1 = static_cast<std::size_t>(to - c);
        // On either side a regular run of strokes, and no line along the band within two of their
        // pitches: strokes crossed by lines at their pitch are a tile grid, a floor beside the wall.
        for (const long side : {-1L, 1L}) {
            const Beside b = beside(mask, row_len, lines, top, bottom, side, x0, x1, static_cast<long>(th));
            if (!(b.pitch > 0) || b.tiles) return false;
        }
        return true;
    });
}

void drop_isolated(std::vector<Found>& found, const DetectParams& params, double opening) {
    const double long_enough = static_cast<double>(5 * std::uint64_t{params.min_len} / 2);
    // Two finds meet where an end of one comes within two pixels (the widest gap `close_gaps`
    // closes) of the other's band: a wall meeting a wall. A letter a little beside a wall, or beside
    // the next letter, does not.
    auto meets = [](const Found& f, const Found& g) {
        return ends_near(f, g, 0.5 * static_cast<double>(f.thick_px + g.thick_px) + 2);
    };
    // The long finds stay; a short one stays while it meets one that stays, or lies in line with
    // it across a gap no wider than an opening. Short finds that meet only each other, apart from
    // the walls, are the strokes of lettering.
    std::vector<char> keep(found.size(), 0);
    std::vector<std::size_t> reached;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (length_of(found[i]) >= long_enough) keep[i] = 1, reached.push_back(i);
    }
    while (!reached.empty()) {
        const Found& k = found[reached.back()];
        reached.pop_back();
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (keep[i] || !(meets(found[i], k) || (in_line(found[i], k) && gap_between(found[i], k) <= opening))) continue;
            keep[i] = 1;
            reached.push_back(i);
        }
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (keep[i]) found[w++] = found[i];
    }
    found.resize(w);
}

namespace {

// A row of equal dark blocks at equal gaps, three or more, in line with each other and touching no
// other find, is a graphic scale bar (its black metres between white ones), not a wall with
// openings: it is dropped. A façade's equal piers between equal windows reach its corners.
void drop_scale_bars(std::vector<Found>& found, const DetectParams& params, double opening) {
    const double reach = std::max(static_cast<double>(params.max_thick), 6.0);
    auto along = [](const Found& f) { return f.a.x == f.b.x ? std::pair{f.a.y, f.b.y} : std::pair{f.a.x, f.b.x}; };
    std::vector<char> bar(found.size(), 0), seen(found.size(), 0);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (seen[i]) continue;
        // The row: the finds in line with this one, each within an opening of the next.
        std::vector<std::size_t> row{i};
        seen[i] = 1;
        for (std::size_t k = 0; k < row.size(); ++k) {
            for (std::size_t j = 0; j < found.size(); ++j) {
                if (seen[j] || !in_line(found[row[k]], found[j]) || gap_between(found[row[k]], found[j]) > opening) continue;
                seen[j] = 1;
                row.push_back(j);
            }
        }
        if (row.size() < 3) continue;
        std::sort(row.begin(), row.end(), [&](std::size_t l, std::size_t r) { return along(found[l]).first < along(found[r]).first; });
        double shortest = std::numeric_limits<double>::infinity(), longest = 0;
        double narrowest = std::numeric_limits<double>::infinity(), widest = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const auto [from, to] = along(found[row[k]]);
            shortest = std::min(shortest, to - from), longest = std::max(longest, to - from);
            if (k == 0) continue;
            const double gap = from - along(found[row[k - 1]]).second;
            narrowest = std::min(narrowest, gap), widest = std::max(widest, gap);
        }
        const bool equal = longest <= 1.25 * shortest + 2 && narrowest > 0 && widest <= 1.25 * narrowest + 2;
        if (!equal) continue;
        const bool apart = std::none_of(found.begin(), found.end(), [&](const Found& g) {
            const bool own = std::any_of(row.begin(), row.end(), [&](std::size_t k) { return &found[k] == &g; });
            return !own && std::any_of(row.begin(), row.end(), [&](std::size_t k) { return ends_near(found[k], g, reach); });
        });
        if (apart)
            for (const std::size_t k : row) bar[k] = 1;
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!bar[i]) found[w++] = found[i];
    found.resize(w);
}

}  // namespace

void drop_stacked(std::vector<Found>& found) {
    // A wall's line: its position across, its extent along, its half thickness.
    struct Line {
        bool vertical;
        double at, from, to, half;
    };
    auto line_of = [](const Found& f) {
        const bool v = f.a.x == f.b.x && f.a.y != f.b.y;
        return Line{v, v ? f.a.x : f.a.y, v ? std::min(f.a.y, f.b.y) : std::min(f.a.x, f.b.x),
                    v ? std::max(f.a.y, f.b.y) : std::max(f.a.x, f.b.x), 0.5 * std::max(f.thickness, 1.0)};
    };
    auto found_at = [](const Found& f, const Line& l, double from, double to) {
        Found g = f;
        g.a = l.vertical ? Point{l.at, from} : Point{from, l.at};
        g.b = l.vertical ? Point{l.at, to} : Point{to, l.at};
        return g;
    };
    std::vector<Found> walls, rest;
    for (const Found& f : found) (f.kind == kWall ? walls : rest).push_back(f);
    std::vector<Line> lines;
    for (const Found& f : walls) lines.push_back(line_of(f));
    // Inside i's band: a parallel line within half its thickness (and half a pixel) of its middle.
    auto within = [](const Line& i, const Line& j) {
        return i.vertical == j.vertical && std::abs(j.at - i.at) <= i.half + 0.5 && j.from < i.to && i.from < j.to;
    };
    // The thickest first; of about equal ones the one lying in the band of most others and they
    // in its, the middle of a wall found as groups of its rows.
    std::vector<std::size_t> holds(walls.size(), 0), order(walls.size());
    for (std::size_t i = 0; i < walls.size(); ++i) {
        order[i] = i;
        for (std::size_t j = 0; j < walls.size(); ++j)
            holds[i] += j != i && within(lines[i], lines[j]) && within(lines[j], lines[i]);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
        const double tl = std::round(2 * lines[l].half), tr = std::round(2 * lines[r].half);
        return tl != tr ? tl > tr : holds[l] > holds[r];
    });
    std::vector<char> gone(walls.size(), 0);
    std::vector<Found> pieces;  // parts of a stacked find running on beyond the band it lies in
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        const std::size_t i = order[oi];
        if (gone[i]) continue;
        const Line& li = lines[i];
        for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
            const std::size_t j = order[oj];
            if (gone[j]) continue;
            const Line& lj = lines[j];
            if (within(li, lj)) {
                // A piece at least as long as it is thick running on beyond the band stays.
                gone[j] = 1;
                if (li.from - lj.from >= 2 * lj.half) pieces.push_back(found_at(walls[j], lj, lj.from, li.from));
                if (lj.to - li.to >= 2 * lj.half) pieces.push_back(found_at(walls[j], lj, li.to, lj.to));
                continue;
            }
            // Wholly inside a crossing wall's band: the end of a wall run on into the wall it meets.
            auto inside = [&](double along, double across) {
                return std::abs(across - li.at) <= li.half + 0.5 && along >= li.from - 0.5 && along <= li.to + 0.5;
            };
            if (li.vertical != lj.vertical && inside(lj.at, lj.from) && inside(lj.at, lj.to)) gone[j] = 1;
        }
    }
    found.clear();
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (!gone[i]) found.push_back(walls[i]);
    found.insert(found.end(), pieces.begin(), pieces.end());
    found.insert(found.end(), rest.begin(), rest.end());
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
    const std::size_t walls = found.size();
    for (std::size_t i = 0; i < stubs.size(); ++i) {
        const bool wall = std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(walls),
                                      [&](const Found& f) { return in_line(stubs[i], f); });
        bool piece = wall;
        for (std::size_t k = 0; k < stubs.size() && !piece; ++k) piece = k != i && in_line(stubs[i], stubs[k]);
        if (piece) found.push_back(stubs[i]);
    }
    // A piece shorter than the shortest band is one only in line with such a wall or piece across a
    // gap no wider than an opening: pieces alone in line with each other are lettering as often.
    const double opening = widest_opening(pixels_per_metre, width, height);
    const std::size_t kept = found.size();
    for (const Found& p : pieces) {
        if (std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept),
                        [&](const Found& f) { return in_line(p, f) && gap_between(p, f) <= opening; })) {
            found.push_back(p);
        }
    }
    drop_stairs(found, pixels_per_metre);
    drop_scale_bars(found, params, opening);
    drop_isolated(found, params, opening);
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
    rasterhatch::fill_outlined_walls(g.pixels, g.width, g.height, params, input.pixels_per_metre);
    const std::vector<std::uint8_t> opened = morph::open(g.pixels, g.width, g.height, input.radius);
    std::vector<Found> found = detect(opened, g.width, g.height, params, input.pixels_per_metre,
                                      input.radius > 0 ? std::span<const std::uint8_t>(g.pixels) : std::span<const std::uint8_t>{});
    if (input.radius > 0 && input.pixels_per_metre) {
        drop_lone_treads(found, g.pixels, g.width, g.height, 2 * input.radius + 2, *input.pixels_per_metre);
    }
    if (input.radius > 0) drop_hatched(found, g.pixels, g.width, g.height);
    g.pixels = {};
    const GrayImage* fine = input.fine && input.fine->usable() ? input.fine.get() : nullptr;
    std::vector<Found> refined = refine_thickness(opened, g.width, g.height, std::move(found), params.min_len, fine);
    if (fine && input.pixels_per_metre) {
        std::erase_if(refined, [&](const Found& f) { return double_line(*fine, g.width, f, *input.pixels_per_metre); });
    }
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

// --- Thickness refinement ---

namespace {

// The darkness across the piece a–b of the fine image (ends in fine pixels), 2n + 1 pixels wide, at
// points along it: `fn` gets each profile as coverage, (brightest − value) / brightest. Returns the
// number of steps along (the profiles are one fewer), 0 when the piece is too short to sample.
template <class Fn>
std::int64_t profiles_across(const GrayImage& fine, Point a, Point b, std::int64_t n, Fn&& fn) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < 2) return 0;
    const double nx = -dy / len, ny = dx / len;
    const std::int64_t k_count = std::min<std::int64_t>(std::max<std::int64_t>(to_whole(len), 3), 200);
    const std::size_t size = static_cast<std::size_t>(2 * n + 1);
    std::vector<double> v(size), cov(size);
    const std::int64_t fw = fine.width, fh = fine.height;
    for (std::int64_t j = 1; j < k_count; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(k_count);
        const double px = a.x + t * dx, py = a.y + t * dy;
        double brightest = 0;
        for (std::int64_t i = -n; i <= n; ++i) {
            const double qx = std::round(px + static_cast<double>(i) * nx), qy = std::round(py + static_cast<double>(i) * ny);
            double value = 255;
            if (qx >= 0 && qy >= 0 && qx < static_cast<double>(fw) && qy < static_cast<double>(fh)) {
                value = fine.pixels[static_cast<std::size_t>(qy) * fine.width + static_cast<std::size_t>(qx)];
            }
            v[static_cast<std::size_t>(i + n)] = value;
            brightest = std::max(brightest, value);
        }
        const double m = std::max(brightest, 1.0);
        for (std::size_t i = 0; i < size; ++i) cov[i] = std::clamp((m - v[i]) / m, 0.0, 1.0);
        fn(std::span<const double>(cov));
    }
    return k_count;
}

}  // namespace

double coverage_thickness(const GrayImage* fine, std::uint32_t width, Point a, Point b, double th, double w0) {
    const double def = std::max(th, w0);
    if (!fine || !fine->usable()) return def;
    const double s = static_cast<double>(fine->width) / std::max<std::uint32_t>(width, 1);
    const std::int64_t n =
        std::max<std::int64_t>(4, static_cast<std::int64_t>(to_whole(s)) + static_cast<std::int64_t>(to_whole(def * s)) / 2 + 3);
    std::vector<double> widths;
    const std::int64_t k_count = profiles_across(*fine, {a.x * s, a.y * s}, {b.x * s, b.y * s}, n, [&](std::span<const double> cov) {
        const std::size_t size = cov.size();
        std::ptrdiff_t lo = -1, hi = -1, cl = -1, ch = -1;
        for (std::size_t i = 0; i < size; ++i) {
            if (cov[i] > 0.08) {
                if (lo < 0) lo = static_cast<std::ptrdiff_t>(i);
                hi = static_cast<std::ptrdiff_t>(i);
            }
            if (cov[i] > 0.5) {
                if (cl < 0) cl = static_cast<std::ptrdiff_t>(i);
                ch = static_cast<std::ptrdiff_t>(i);
            }
        }
        if (lo < 0 || lo == 0 || hi == static_cast<std::ptrdiff_t>(size) - 1) return;
        if (cl < 0 || cl > n + 1 || ch + 1 < n) return;
        double w = static_cast<double>(ch - cl + 1);
        for (std::ptrdiff_t i = lo; i < cl; ++i) w += cov[static_cast<std::size_t>(i)];
        for (std::ptrdiff_t i = ch + 1; i <= hi; ++i) w += cov[static_cast<std::size_t>(i)];
        widths.push_back(w);
    });
    if (k_count == 0 || widths.size() * 3 < static_cast<std::size_t>(k_count)) return def;
    return dist::median(widths) / s;
}

bool double_line(const GrayImage& fine, std::uint32_t width, const Found& f, double pixels_per_metre) {
    if (!fine.usable() || width == 0 || !(pixels_per_metre > 0)) return false;
    const double s = static_cast<double>(fine.width) / width;
    // The thinnest wall, in fine pixels: two lines closer than that are one drawn line. A wall that
    // thin drawn as its outline has its lines' middles that far apart, less a little rounding: the
    // lines must lie closer by a sixth.
    const double thinnest = kThinnestWall * pixels_per_metre * s;
    const double closer = thinnest * 5 / 6;
    const std::int64_t n = std::max<std::int64_t>(4, static_cast<std::int64_t>(to_whole(thinnest)) + 2);
    std::size_t doubled = 0;
    const std::int64_t k_count = profiles_across(fine, {f.a.x * s, f.a.y * s}, {f.b.x * s, f.b.y * s}, n, [&](std::span<const double> cov) {
        // The ink across (coverage over a half), in runs: two runs with paper between them, free
        // of the profile's edges, their middles closer than the thinnest wall.
        std::size_t runs = 0;
        std::array<double, 2> middle{};
        std::size_t start = 0;
        const bool edge = cov.front() > 0.5 || cov.back() > 0.5;
        for (std::size_t i = 0; i < cov.size(); ++i) {
            if (cov[i] <= 0.5) continue;
            if (i == 0 || cov[i - 1] <= 0.5) start = i;
            if (i + 1 == cov.size() || cov[i + 1] <= 0.5) {
                if (runs < 2) middle[runs] = (static_cast<double>(start) + static_cast<double>(i)) / 2;
                ++runs;
            }
        }
        doubled += !edge && runs == 2 && middle[1] - middle[0] < closer;
    });
    return k_count > 0 && 5 * doubled >= 3 * static_cast<std::size_t>(k_count - 1);
}

std::vector<Found> refine_thickness(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                    std::vector<Found> found, std::uint32_t min_len, const GrayImage* fine) {
    const std::vector<std::uint16_t> d = dist::distance(gray, width, height);
    const std::size_t min_sec = std::max<std::size_t>(10, min_len / 2);
    const bool has_fine = fine && fine->usable();
    const double s = has_fine ? static_cast<double>(fine->width) / std::max<std::uint32_t>(width, 1) : 0;
    auto hatch_for = [&](Point a, Point b, double t) -> std::uint8_t {
        if (!has_fine) return kNoHatch;
        return rasterhatch::hatch_of(fine->pixels, fine->width, fine->height, {a.x * s, a.y * s}, {b.x * s, b.y * s},
                                     t * s);
    };
    std::vector<Found> out;
    out.reserve(found.size());
    for (const Found& f : found) {
        const double w0 = static_cast<double>(f.thick_px);
        const std::vector<double> samples = dist::thickness_along(d, width, height, f.a, f.b, f.thick_px / 2 + 2);
        std::vector<dist::Section> secs = dist::sections(samples, 7, min_sec);
        // The thickness ramps up over the first pixels of a free end or of a junction: a section at
        // an end that is shorter than its neighbour is thick is that ramp, part of the neighbour.
        const double wall_len = std::hypot(f.b.x - f.a.x, f.b.y - f.a.y);
        while (secs.size() >= 2 && (secs[0].end - secs[0].start) * wall_len < secs[1].thickness) {
            secs[1].start = secs[0].start;
            secs.erase(secs.begin());
        }
        while (secs.size() >= 2 && (secs.back().end - secs.back().start) * wall_len < secs[secs.size() - 2].thickness) {
            secs[secs.size() - 2].end = secs.back().end;
            secs.pop_back();
        }
        if (secs.size() >= 2) {
            for (const dist::Section& sec : secs) {
                if (!(sec.thickness > 0)) continue;
                const Point e{f.a.x + sec.start * (f.b.x - f.a.x), f.a.y + sec.start * (f.b.y - f.a.y)};
                const Point g{f.a.x + sec.end * (f.b.x - f.a.x), f.a.y + sec.end * (f.b.y - f.a.y)};
                const double t = coverage_thickness(fine, width, e, g, sec.thickness, w0);
                out.push_back({e, g, static_cast<std::int64_t>(std::round(sec.thickness)), t, hatch_for(e, g, t),
                               f.material, kWall});
            }
            continue;
        }
        const double single = secs.empty() ? 0 : secs.front().thickness;
        const double c = single > 0 ? single : w0;
        const double t = coverage_thickness(fine, width, f.a, f.b, c, w0);
        out.push_back({f.a, f.b, static_cast<std::int64_t>(std::round(c)), t, hatch_for(f.a, f.b, t), f.material, f.kind});
    }
    return out;
}

}  // namespace razad_planer::walldetect
