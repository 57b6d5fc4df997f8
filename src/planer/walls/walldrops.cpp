// The drops of the raster wall detection: finds that are bands of ink but no walls. The treads of a
// stair, in a run at a step's spacing (and the stair's edges with them), or alone among lines too
// thin to be found; bands lying in a hatching and ending free in it (its strokes closer than a step
// on both sides; treads beside a wall are a stair's); a graphic scale bar's row of equal blocks in
// its thin frame; short finds apart from the walls, and the strokes of lettering beside them, among
// the other ink of their row (a partition ending short of a wall stands clear of other ink and
// stays); a pen's line standing alone with paper on both sides, thinner than the opening removes
// (the sheet's frame); and a wall found twice, once more in the band of a parallel one or run on
// into the band of the wall it meets. The drops compare a find only with the finds filed near it (`Nearby`).
#include "planer/walls/walldetect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "planer/walls/walldetect_parts.h"

namespace razad_planer::walldetect {

using namespace detail;

double dist_to_segment(Point p, Point p0, Point p1) {
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0) return std::hypot(p.x - p0.x, p.y - p0.y);
    const double t = std::clamp(((p.x - p0.x) * dx + (p.y - p0.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x - (p0.x + t * dx), p.y - (p0.y + t * dy));
}

namespace {

// The fewest treads a stair has.
constexpr std::size_t kStairTreads = 5;

// The most lines a flight of stairs draws between the same ends: its treads, eighteen steps at
// most before a landing, and its two edges.
constexpr std::size_t kFlightLines = 20;

// The longest step of a usual stair, in metres: treads lie 25 to 30 cm apart.
constexpr double kLongestStep = 0.3;

// The shortest step of a stair, in metres (a steep cellar or attic stair).
constexpr double kShortestStep = 0.2;

// Whether an end of one find lies within r of the other's centre line.
bool ends_near(const Found& f, const Found& g, double r) {
    // Not where the boxes of the two lie farther apart (by a pixel more than r, for the rounding).
    auto apart = [r](double f0, double f1, double g0, double g1) {
        return std::min(g0, g1) - std::max(f0, f1) > r + 1 || std::min(f0, f1) - std::max(g0, g1) > r + 1;
    };
    if (apart(f.a.x, f.b.x, g.a.x, g.b.x) || apart(f.a.y, f.b.y, g.a.y, g.b.y)) return false;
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
        // run's edge may be a wall the stair stands on. More lines than a flight has steps are the
        // boards or tiles of a floor, the last of them drawn over a wall's face.
        th = std::max(th, others);
        const bool inside = run.front() < mid && mid < run.back();
        return run.size() <= kFlightLines && treads(run, len, th, step) &&
               (inside || static_cast<double>(f.thick_px) <= others + 1);
    });
}

void drop_hatched(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                  std::uint32_t height, std::optional<double> pixels_per_metre) {
    if (width == 0 || height == 0 || drawn.size() != std::size_t{width} * height) return;
    const std::uint8_t threshold = threshold_of(drawn);
    std::vector<std::uint8_t> rows(drawn.size()), columns;
    for (std::size_t i = 0; i < drawn.size(); ++i) rows[i] = drawn[i] <= threshold;
    // 0: the find lies in no hatching; 1: in a hatching; 2: it is one of the lines of a tile grid.
    auto in_hatching = [&](const Found& f) -> char {
        if (f.kind != kWall) return 0;
        const bool vertical = f.a.x == f.b.x;
        if (vertical && columns.empty()) columns = transposed(rows, width, height);
        const std::vector<std::uint8_t>& mask = vertical ? columns : rows;
        const std::size_t row_len = vertical ? height : width, lines = vertical ? width : height;
        const double mid = vertical ? f.a.x : f.a.y, th = static_cast<double>(std::max<std::int64_t>(f.thick_px, 1));
        const long from = std::lround(vertical ? f.a.y : f.a.x), to = std::lround(vertical ? f.b.y : f.b.x);
        const long top = std::lround(std::floor(mid - (th - 1) / 2)), bottom = std::lround(std::floor(mid + (th - 1) / 2));
        const long c = std::min<long>((to - from + 1) / 4, 2 * static_cast<long>(th));
        if (from < 0 || to >= static_cast<long>(row_len) || to - from - 2 * c < 10) return 0;
        const std::size_t x0 = static_cast<std::size_t>(from + c), x1 = static_cast<std::size_t>(to - c);
        // On either side a regular run of strokes, and no line along the band within two of their
        // pitches drawn thinner than the band: strokes crossed by lines at their pitch are a tile
        // grid, a floor beside the wall, whose lines a plan draws with a finer pen than its walls.
        // A band with lines as heavy as it along it on both sides is one more line of the grid,
        // which blur made too heavy for the opening: it goes, however it meets the walls.
        // Strokes a step apart are the treads of a stair beside the wall (a wall between two
        // flights has them on both sides); a hatching's lie closer.
        auto a_step = [&](double pitch) {
            return pixels_per_metre && pitch >= kShortestStep * *pixels_per_metre && pitch <= kLongestStep * *pixels_per_metre + 1;
        };
        bool grid = true;
        for (const long side : {-1L, 1L}) {
            const Beside b = beside(mask, row_len, lines, top, bottom, side, x0, x1, static_cast<long>(th));
            if (!(b.pitch > 0) || (b.tiles && static_cast<double>(b.line) < th) || a_step(b.pitch)) return 0;
            grid = grid && b.tiles;
        }
        return grid ? 2 : 1;
    };
    std::vector<char> hatched(found.size(), 0);
    for (std::size_t i = 0; i < found.size(); ++i) hatched[i] = in_hatching(found[i]);
    // A band in a hatching ends free in it (a terrace's curb); a wall between two hatched or lined
    // floors is joined to the walls of its rooms: where an end of one meets a wall that lies in no
    // hatching (within two pixels of its band), it stays.
    auto joined = [&](std::size_t i) {
        for (std::size_t j = 0; j < found.size(); ++j) {
            const Found& g = found[j];
            if (j != i && !hatched[j] && g.kind == kWall &&
                ends_near(found[i], g, 0.5 * static_cast<double>(found[i].thick_px + g.thick_px) + 2))
                return true;
        }
        return false;
    };
    std::vector<char> keep(found.size(), 1);
    for (std::size_t i = 0; i < found.size(); ++i) keep[i] = !hatched[i] || (hatched[i] == 1 && joined(i));
    std::size_t w = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (keep[i]) found[w++] = found[i];
    found.resize(w);
}

namespace {

// A gray picture with its threshold between ink and paper.
struct Ink {
    std::span<const std::uint8_t> gray;
    long width = 0, height = 0;
    std::uint8_t threshold = 0;
    bool dark(long x, long y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               gray[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] <= threshold;
    }
    // Whether a thin line running through (x, y) along the rows (`down`: along the columns) is
    // drawn there: the pixel and its two neighbours along the line average darker than half-way
    // between the paper and the threshold. A scan's blur spreads a stroke a pixel or two wide over
    // its neighbours and leaves it fainter than the threshold, and averaging along it the noise.
    bool faint(long x, long y, bool down) const {
        long sum = 0, n = 0;
        for (long k = -1; k <= 1; ++k) {
            const long px = down ? x : x + k, py = down ? y + k : y;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            sum += gray[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
            ++n;
        }
        return n > 0 && 2 * sum <= n * (255 + static_cast<long>(threshold));
    }
};

// The pixels of a find's band, `pad` more on every side: x0, y0, x1, y1, inclusive.
std::array<long, 4> band_of(const Found& f, long pad) {
    const bool vertical = f.a.x == f.b.x;
    const double half = 0.5 * static_cast<double>(std::max<std::int64_t>(f.thick_px, 1) - 1);
    const double at = vertical ? f.a.x : f.a.y;
    const long lo = std::lround(std::floor(at - half)) - pad, hi = std::lround(std::ceil(at + half)) + pad;
    const long from = std::lround(std::min(vertical ? f.a.y : f.a.x, vertical ? f.b.y : f.b.x)) - pad;
    const long to = std::lround(std::max(vertical ? f.a.y : f.a.x, vertical ? f.b.y : f.b.x)) + pad;
    return vertical ? std::array{lo, from, hi, to} : std::array{from, lo, to, hi};
}

bool inside(const std::array<long, 4>& r, long x, long y) { return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]; }

// Whether the short find `f` stands clear in the picture: within its length of its band (and at
// least its thickness) nothing but paper, the bands of the walls `walls` and a few specks (a
// hundredth of the window). A letter's stroke has the other strokes of its letter and the letters
// of its row, drawn with its pen, within a letter's height; a door's leaf its swing and the tiles it
// lies on, touching it. Ink apart from the find and drawn with a pen thinner than half of it, or
// heavier but in pieces shorter than half of it (a room name beside a partition), is of no count.
bool stands_clear(const Found& f, const Ink& ink, const std::vector<std::array<long, 4>>& walls) {
    const double len = length_of(f);
    const long margin = std::lround(std::max(len, static_cast<double>(f.thick_px)));
    const std::array<long, 4> own = band_of(f, 2), window = band_of(f, margin);
    const long x0 = std::max(window[0], 0L), y0 = std::max(window[1], 0L);
    const long x1 = std::min(window[2], ink.width - 1), y1 = std::min(window[3], ink.height - 1);
    if (x0 > x1 || y0 > y1) return true;
    const long specks = 2 + (x1 - x0 + 1) * (y1 - y0 + 1) / 100;
    const long w = x1 - x0 + 1;
    auto at = [&](long x, long y) { return static_cast<std::size_t>((y - y0) * w + (x - x0)); };
    // The ink that counts: dark, outside the find's band and the walls' bands, in the window.
    auto other_ink = [&](long x, long y) {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && ink.dark(x, y) && !inside(own, x, y) &&
               std::none_of(walls.begin(), walls.end(), [&](const std::array<long, 4>& b) { return inside(b, x, y); });
    };
    // Whether the stroke through a dark pixel is at least `heavy` wide both along and across.
    const long heavy = (std::max<std::int64_t>(f.thick_px, 1) + 1) / 2;
    auto drawn_heavy = [&](long x, long y) {
        auto run = [&](long dx, long dy) {
            long n = 1;
            for (long k = 1; n < heavy && ink.dark(x - k * dx, y - k * dy); ++k) ++n;
            for (long k = 1; n < heavy && ink.dark(x + k * dx, y + k * dy); ++k) ++n;
            return n;
        };
        return run(1, 0) >= heavy && run(0, 1) >= heavy;
    };
    // First the ink touching the find, followed from the pixels next to its band; then the ink
    // apart from it, where drawn heavy.
    long ink_seen = 0;
    std::vector<char> touching(static_cast<std::size_t>(w * (y1 - y0 + 1)), 0);
    std::vector<std::array<long, 2>> next;
    auto reach = [&](long x, long y) {
        if (!other_ink(x, y) || touching[at(x, y)]) return true;
        touching[at(x, y)] = 1;
        next.push_back({x, y});
        return ++ink_seen <= specks;
    };
    for (long y = own[1] - 1; y <= own[3] + 1; ++y)
        for (long x = own[0] - 1; x <= own[2] + 1; ++x)
            if (!reach(x, y)) return false;
    while (!next.empty()) {
        const auto [x, y] = next.back();
        next.pop_back();
        if (!reach(x + 1, y) || !reach(x - 1, y) || !reach(x, y + 1) || !reach(x, y - 1)) return false;
    }
    // The heavy ink apart counts in pieces at least half as long as the find, along or across: the
    // other letters of a letter's row are as tall as its strokes are long, the thick parts of a
    // room name's letters beside a partition are small beside it.
    std::vector<char> apart(touching.size(), 0);  // 1: heavy ink apart, 2: of a piece looked at
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) apart[at(x, y)] = other_ink(x, y) && !touching[at(x, y)] && drawn_heavy(x, y);
    const double piece = 0.5 * len;
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
            if (apart[at(x, y)] != 1) continue;
            std::array<long, 4> box{x, y, x, y};
            long pixels = 0;
            next.push_back({x, y});
            apart[at(x, y)] = 2;
            while (!next.empty()) {
                const auto [px, py] = next.back();
                next.pop_back();
                ++pixels;
                box = {std::min(box[0], px), std::min(box[1], py), std::max(box[2], px), std::max(box[3], py)};
                for (const auto& [qx, qy] : {std::array{px + 1, py}, std::array{px - 1, py}, std::array{px, py + 1}, std::array{px, py - 1}}) {
                    if (qx < x0 || qx > x1 || qy < y0 || qy > y1 || apart[at(qx, qy)] != 1) continue;
                    apart[at(qx, qy)] = 2;
                    next.push_back({qx, qy});
                }
            }
            if (static_cast<double>(std::max(box[2] - box[0], box[3] - box[1]) + 1) >= piece && (ink_seen += pixels) > specks)
                return false;
        }
    return true;
}

}  // namespace

void drop_isolated(std::vector<Found>& found, const DetectParams& params, double opening,
                   std::span<const std::uint8_t> drawn, std::uint32_t width, std::uint32_t height) {
    const double long_enough = static_cast<double>(5 * std::uint64_t{params.min_len} / 2);
    const double reach = std::max(static_cast<double>(params.max_thick), 6.0);
    // Two finds meet where an end of one comes within two pixels (the widest gap `close_gaps`
    // closes) of the other's band: a wall meeting a wall.
    auto meets = [](const Found& f, const Found& g) {
        return ends_near(f, g, 0.5 * static_cast<double>(f.thick_px + g.thick_px) + 2);
    };
    // An end of f within reach of g's centre line: a partition stopping short of a wall.
    auto within_reach = [reach](const Found& f, const Found& g) {
        return dist_to_segment(f.a, g.a, g.b) <= reach || dist_to_segment(f.b, g.a, g.b) <= reach;
    };
    // The long finds stay; a short one stays while it meets one that stays, lies in line with it
    // across a gap no wider than an opening, or ends within reach of a long one and stands clear.
    // Short finds apart from the walls, and letters beside them, are dropped.
    std::vector<char> keep(found.size(), 0), walls(found.size(), 0), short_ones(found.size(), 0);
    std::vector<std::size_t> reached;
    for (std::size_t i = 0; i < found.size(); ++i) {
        walls[i] = keep[i] = length_of(found[i]) >= long_enough;
        short_ones[i] = !walls[i];
        if (keep[i]) reached.push_back(i);
    }
    // Only short finds are left to keep; a kept one is put aside.
    Nearby near(found, short_ones), near_walls(found, walls);
    const bool picture = width > 0 && height > 0 && drawn.size() == std::size_t{width} * height;
    std::optional<Ink> ink;
    std::vector<signed char> clear(found.size(), -1);
    // Whether a find stands clear of other ink in the picture but for the long finds (no picture:
    // every find does): a partition ending short of a wall does, a letter beside one does not.
    auto clear_of_ink = [&](std::size_t i) {
        if (!picture) return true;
        if (clear[i] < 0) {
            if (!ink) ink = Ink{drawn, width, height, threshold_of(drawn)};
            const Found& f = found[i];
            std::vector<std::array<long, 4>> bands;
            const double margin = std::max(length_of(f), static_cast<double>(f.thick_px)) + 0.5 * near_walls.thickest() + 3;
            near_walls.any(f, margin, margin, [&](std::size_t j) {
                const std::array<long, 4> band = band_of(found[j], 2);
                if (std::find(bands.begin(), bands.end(), band) == bands.end()) bands.push_back(band);
                return false;
            });
            clear[i] = stands_clear(f, *ink, bands);
        }
        return clear[i] == 1;
    };
    while (!reached.empty()) {
        const std::size_t from = reached.back();
        reached.pop_back();
        const Found& k = found[from];
        const bool wall = walls[from];
        auto join = [&](std::size_t i) {
            const Found& f = found[i];
            if (keep[i] || !(meets(f, k) || (in_line(f, k) && gap_between(f, k) <= opening) ||
                             (wall && within_reach(f, k) && clear_of_ink(i))))
                return false;
            keep[i] = 1;
            reached.push_back(i);
            return false;
        };
        // What meets k lies within half of both thicknesses and two pixels, what ends near a long
        // one within reach; what lies in line with it within an opening along.
        const double meeting = 0.5 * (static_cast<double>(k.thick_px) + near.thickest()) + 3;
        const double near_k = wall ? std::max(meeting, reach + 1) : meeting;
        auto kept = [&](std::size_t i) { return keep[i] != 0; };
        near.any_left(k, near_k, near_k, kept, join);
        near.any_left(k, opening + 1, in_line_reach(k.thick_px), kept, join);
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (keep[i]) found[w++] = found[i];
    }
    found.resize(w);
}

namespace detail {

namespace {

// The most cells of the grid of `Nearby` along either side.
constexpr std::size_t kNearbyCells = 64;

}  // namespace

Nearby::Nearby(std::span<const Found> found, std::span<const char> filed) {
    auto files = [&](std::size_t i) { return filed.empty() || (i < filed.size() && filed[i]); };
    double x1 = x0_, y1 = y0_;
    bool first = true;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!files(i)) continue;
        const Found& f = found[i];
        const double lo_x = std::min(f.a.x, f.b.x), lo_y = std::min(f.a.y, f.b.y);
        const double hi_x = std::max(f.a.x, f.b.x), hi_y = std::max(f.a.y, f.b.y);
        x0_ = first ? lo_x : std::min(x0_, lo_x), y0_ = first ? lo_y : std::min(y0_, lo_y);
        x1 = first ? hi_x : std::max(x1, hi_x), y1 = first ? hi_y : std::max(y1, hi_y);
        thickest_ = std::max(thickest_, static_cast<double>(f.thick_px));
        first = false;
    }
    // Finds at places no grid can hold share one cell.
    const double extent = std::max(x1 - x0_, y1 - y0_);
    if (std::isfinite(x0_) && std::isfinite(y0_) && std::isfinite(extent) && extent > 0) {
        cell_ = extent / static_cast<double>(kNearbyCells);
        columns_ = cell_of((x1 - x0_) / cell_, kNearbyCells + 1) + 1;
        rows_ = cell_of((y1 - y0_) / cell_, kNearbyCells + 1) + 1;
    } else {
        x0_ = y0_ = 0;
        cell_ = std::numeric_limits<double>::infinity();
    }
    // Each find is filed in the cells its centre line's box covers.
    auto each_cell = [&](const Found& f, auto&& fn) {
        const Cells cells = cells_around(f, 0, 0);
        for (std::size_t r = cells.r0; r <= cells.r1; ++r)
            for (std::size_t c = cells.c0; c <= cells.c1; ++c) fn(r * columns_ + c);
    };
    start_.assign(columns_ * rows_ + 1, 0);
    for (std::size_t i = 0; i < found.size(); ++i)
        if (files(i)) each_cell(found[i], [&](std::size_t c) { ++start_[c + 1]; });
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    filed_.resize(start_.back());
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < found.size(); ++i)
        if (files(i)) each_cell(found[i], [&](std::size_t c) { filed_[next[c]++] = i; });
    end_.assign(start_.begin() + 1, start_.end());
}

namespace {

// Whether the blocks of a row, in order along it, stand in a thin frame with paper between them, as
// a scale bar's dark and light blocks do: in every gap between two of them a thin line (at most a
// third of their thickness, and two pixels) runs along each of their faces, within three pixels of
// it (and on its side of their middle) over four fifths of the gap, and between the two lines lies
// paper; and the frame ends with the cells: beyond the first and the last block its lines run on
// not at all or by one cell (a bar ending with a white one), a cell being `cell` pixels of paper.
// The outline of a wall holding flush piers runs on as far as the wall does.
bool framed(const std::vector<std::size_t>& row, const std::vector<Found>& found, const Ink& ink, double cell) {
    const bool vertical = found[row.front()].a.x == found[row.front()].b.x;
    auto dark = [&](long along, long across) { return vertical ? ink.dark(across, along) : ink.dark(along, across); };
    auto line = [&](long along, long across) { return vertical ? ink.faint(across, along, true) : ink.faint(along, across, false); };
    std::vector<long> first_lines, last_lines;  // the frame's lines over the first and the last gap
    for (std::size_t k = 1; k < row.size(); ++k) {
        const std::array<long, 4> before = band_of(found[row[k - 1]], 0), after = band_of(found[row[k]], 0);
        const long lo = vertical ? before[0] : before[1], hi = vertical ? before[2] : before[3];
        const long from = (vertical ? before[3] : before[2]) + 3, to = (vertical ? after[1] : after[0]) - 3;
        if (to < from) return false;
        // The share of the line `across` over the gap that is dark, or `drawn` as a thin line.
        auto share = [&](long across, auto&& drawn) {
            long n = 0;
            for (long along = from; along <= to; ++along) n += drawn(along, across);
            return static_cast<double>(n) / static_cast<double>(to - from + 1);
        };
        const long thin = std::max(2L, (hi - lo + 1) / 3), mid = (lo + hi) / 2;
        std::vector<long>& lines = k == 1 ? first_lines : last_lines;
        if (k > 1) lines.clear();
        // The lines are drawn thin, but may be fainter than the threshold: the rows of a face that
        // are dark over the gap are the frame's line at its heaviest.
        for (const auto& [first, last] : {std::pair{lo - 3, std::min(lo + 3, mid)}, std::pair{std::max(hi - 3, mid + 1), hi + 3}}) {
            long on_this_face = 0, heavy = 0;
            for (long across = first; across <= last; ++across) {
                if (share(across, line) >= 0.8) ++on_this_face, lines.push_back(across);
                heavy += share(across, dark) >= 0.8;
            }
            if (on_this_face == 0 || heavy > thin) return false;
        }
        for (long across = lo + 4; across <= hi - 4; ++across)
            if (share(across, dark) > 0.2) return false;
    }
    if (last_lines.empty()) last_lines = first_lines;
    // How far the line `across` runs on beyond the block's end `end` (`dir` -1 before the row, +1
    // after it), a pixel of paper passed over; none or a cell, within the cells' likeness.
    auto ends_with_a_cell = [&](long across, long end, long dir) {
        long at = end;
        while (line(at + dir, across) || line(at + 2 * dir, across)) at += dir;
        const double on = static_cast<double>((at - end) * dir);
        return on <= 3 || std::abs(on - cell) <= 0.25 * cell + 2;
    };
    const std::array<long, 4> head = band_of(found[row.front()], 0), tail = band_of(found[row.back()], 0);
    const long start = vertical ? head[1] : head[0], end = vertical ? tail[3] : tail[2];
    return std::all_of(first_lines.begin(), first_lines.end(), [&](long across) { return ends_with_a_cell(across, start, -1); }) &&
           std::all_of(last_lines.begin(), last_lines.end(), [&](long across) { return ends_with_a_cell(across, end, 1); });
}

// Whether nothing but paper lies beside the find `f` on either side, out to `reach` pixels from its
// band, along nine tenths of it (looked at every fourth pixel).
bool paper_beside(const Found& f, const Ink& ink, long reach) {
    const bool vertical = f.a.x == f.b.x;
    const std::array<long, 4> band = band_of(f, 0);
    const long from = vertical ? band[1] : band[0], to = vertical ? band[3] : band[2];
    for (const long side : {-1L, 1L}) {
        const long start = side < 0 ? (vertical ? band[0] : band[1]) - 1 : (vertical ? band[2] : band[3]) + 1;
        long samples = 0, clear = 0;
        for (long along = from; along <= to; along += 4) {
            bool paper = true;
            for (long k = 0; paper && k < reach; ++k) {
                const long across = start + side * k;
                paper = !(vertical ? ink.dark(across, along) : ink.dark(along, across));
            }
            ++samples;
            clear += paper;
        }
        if (10 * clear < 9 * samples) return false;
    }
    return true;
}

// Whether the blocks of a row and the gaps between them (their lengths in order along the row,
// a gap from the end of one block to the start of the next) are alike, as a scale bar's black and
// white cells are: then the paper of a cell, in pixels, else none. A bar's first metre may be
// divided in halves, a black and a white one, at either end of the row. Blocks at longer gaps are
// piers.
std::optional<double> bar_cell(std::vector<double> blocks, std::vector<double> gaps) {
    for (const int halves : {0, 1, 2}) {
        std::vector<double> b = blocks, g = gaps;
        if (halves == 1) b.front() *= 2, g.front() *= 2;
        if (halves == 2) b.back() *= 2, g.back() *= 2;
        const auto [shortest, longest] = std::minmax_element(b.begin(), b.end());
        const auto [narrowest, widest] = std::minmax_element(g.begin(), g.end());
        if (*narrowest > 0 && std::max(*longest, *widest) <= 1.25 * std::min(*shortest, *narrowest) + 2) {
            double paper = 0;
            for (const double gap : g) paper += gap - 1;
            return paper / static_cast<double>(g.size());
        }
    }
    return std::nullopt;
}

}  // namespace

// A row of equal dark blocks at gaps as long as they are (the first pair of them, or the last, may
// be halves), three or more, in line with each other and touching no other find, standing in a
// thin frame that ends with them, paper between them, is a graphic scale bar (its black metres
// between white ones, its first metre in halves or not), not a wall with openings: it is
// dropped. A façade's equal piers between equal windows reach its corners; a row of equal piers
// stands without a frame; a garden wall's flush piers stand at longer gaps, or in an outline
// running on beyond them.
void drop_scale_bars(std::vector<Found>& found, const DetectParams& params, double opening,
                     std::span<const std::uint8_t> drawn, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || drawn.size() != std::size_t{width} * height) return;
    std::optional<Ink> ink;
    const double reach = std::max(static_cast<double>(params.max_thick), 6.0);
    auto along = [](const Found& f) { return f.a.x == f.b.x ? std::pair{f.a.y, f.b.y} : std::pair{f.a.x, f.b.x}; };
    std::vector<char> bar(found.size(), 0), seen(found.size(), 0), own(found.size(), 0);
    Nearby near(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (seen[i]) continue;
        // The row: the finds in line with this one, each within an opening of the next.
        std::vector<std::size_t> row{i};
        seen[i] = 1;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const Found& f = found[row[k]];
            auto in_a_row = [&](std::size_t j) { return seen[j] != 0; };
            near.any_left(f, opening + 1, in_line_reach(f.thick_px), in_a_row, [&](std::size_t j) {
                if (seen[j] || !in_line(f, found[j]) || gap_between(f, found[j]) > opening) return false;
                seen[j] = 1;
                row.push_back(j);
                return false;
            });
        }
        if (row.size() < 3) continue;
        std::sort(row.begin(), row.end(), [&](std::size_t l, std::size_t r) { return along(found[l]).first < along(found[r]).first; });
        std::vector<double> blocks, gaps;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const auto [from, to] = along(found[row[k]]);
            blocks.push_back(to - from);
            if (k > 0) gaps.push_back(from - along(found[row[k - 1]]).second);
        }
        const std::optional<double> cell = bar_cell(std::move(blocks), std::move(gaps));
        if (!cell) continue;
        for (const std::size_t k : row) own[k] = 1;
        const bool apart = std::none_of(row.begin(), row.end(), [&](std::size_t k) {
            return near.any(found[k], reach + 1, reach + 1, [&](std::size_t g) { return !own[g] && ends_near(found[k], found[g], reach); });
        });
        for (const std::size_t k : row) own[k] = 0;
        if (!apart) continue;
        if (!ink) ink = Ink{drawn, width, height, threshold_of(drawn)};
        if (framed(row, found, *ink, *cell))
            for (const std::size_t k : row) bar[k] = 1;
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!bar[i]) found[w++] = found[i];
    found.resize(w);
}

void drop_pen_lines(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                    std::uint32_t height, std::uint32_t radius, double pixels_per_metre) {
    if (radius == 0 || width == 0 || height == 0 || drawn.size() != std::size_t{width} * height) return;
    const double square = 2.0 * radius + 1;
    const long reach = std::lround(std::ceil(kThinnestWall * pixels_per_metre));
    std::optional<Ink> ink;
    std::erase_if(found, [&](const Found& f) {
        if (f.kind != kWall || static_cast<double>(f.thick_px) > square || !(f.thickness < square)) return false;
        if (!ink) ink = Ink{drawn, width, height, threshold_of(drawn)};
        return paper_beside(f, *ink, reach);
    });
}

}  // namespace detail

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

}  // namespace razad_planer::walldetect
