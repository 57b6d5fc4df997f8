#include "planer/walls/rasterhatch.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "shared/walltype.h"

namespace razad_planer::rasterhatch {

namespace {

std::int64_t key_of(const Sample& s, Key key) {
    switch (key) {
        case Key::Y: return s.y;
        case Key::XMinusY: return s.x - s.y;
        case Key::X: return s.x;
        case Key::XPlusY: return s.x + s.y;
    }
    return 0;
}

std::int64_t trunc_to(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

}  // namespace

double line_score(std::span<const Sample> samples, Key key) {
    const std::size_t n = samples.size();
    if (n == 0) return 0;
    double c = 0;
    for (const Sample& s : samples) c += s.dark;
    c /= static_cast<double>(n);
    double e = 0;
    for (const Sample& s : samples) e += (s.dark - c) * (s.dark - c);
    if (e <= 1e-9) return 0;
    // The keys of one wall span a few thousand values at most: a flat table instead of a map.
    std::int64_t lo = key_of(samples[0], key), hi = lo;
    for (const Sample& s : samples) {
        lo = std::min(lo, key_of(s, key));
        hi = std::max(hi, key_of(s, key));
    }
    struct Group {
        double sum = 0, sum2 = 0;
        std::size_t count = 0;
    };
    std::vector<Group> groups(static_cast<std::size_t>(hi - lo + 1));
    for (const Sample& s : samples) {
        Group& g = groups[static_cast<std::size_t>(key_of(s, key) - lo)];
        g.sum += s.dark;
        g.sum2 += s.dark * s.dark;
        ++g.count;
    }
    std::size_t used = 0;
    double within = 0;
    for (const Group& g : groups) {
        if (g.count == 0) continue;
        ++used;
        within += g.sum2 - g.sum * g.sum / static_cast<double>(g.count);
    }
    if (n < used + 1) return 0;
    const double ratio = (within / static_cast<double>(n - used)) / (e / static_cast<double>(n - 1));
    return std::max(0.0, 1 - ratio);
}

std::uint8_t hatch_of(std::span<const std::uint8_t> fine, std::uint32_t fw, std::uint32_t fh, Point a, Point b,
                      double th) {
    using walldetect::kNoHatch;
    if (fine.size() < std::size_t{fw} * fh || th < 7 || fw < 3 || fh < 3) return kNoHatch;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double r = std::hypot(dx, dy);
    if (!(3 * th <= r)) return kNoHatch;
    const double u = 0.5 * th - std::max(0.15 * th, 1.5) - 0.5;
    if (u < 1.5) return kNoHatch;
    const std::int64_t x0 = trunc_to(std::max(std::min(a.x, b.x) - th, 0.0));
    const std::int64_t x1 = std::min<std::int64_t>(trunc_to(std::max(a.x, b.x) + th), std::int64_t{fw} - 1);
    const std::int64_t y0 = trunc_to(std::max(std::min(a.y, b.y) - th, 0.0));
    const std::int64_t y1 = std::min<std::int64_t>(trunc_to(std::max(a.y, b.y) + th), std::int64_t{fh} - 1);
    if (x0 >= x1 || y0 >= y1) return kNoHatch;
    const std::size_t bw = static_cast<std::size_t>(x1 - x0 + 1);
    std::vector<std::uint8_t> seen(bw * static_cast<std::size_t>(y1 - y0 + 1), 0);
    const double nx = -dy / r, ny = dx / r;
    const std::int64_t steps = trunc_to(r), across = trunc_to(2 * u);
    std::vector<Sample> samples;
    for (std::int64_t i = 0; i <= steps; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(std::max<std::int64_t>(steps, 1));
        if (f < 0.08 || f > 0.92) continue;
        for (std::int64_t k = 0; k <= across; ++k) {
            const double off = static_cast<double>(k) - u;
            const auto qx = static_cast<std::int64_t>(std::round(a.x + f * dx + off * nx));
            const auto qy = static_cast<std::int64_t>(std::round(a.y + f * dy + off * ny));
            if (qx < x0 || qx > x1 || qy < y0 || qy > y1) continue;
            std::uint8_t& mark = seen[static_cast<std::size_t>(qy - y0) * bw + static_cast<std::size_t>(qx - x0)];
            if (mark) continue;
            mark = 1;
            const std::uint8_t g = fine[static_cast<std::size_t>(qy) * fw + static_cast<std::size_t>(qx)];
            samples.push_back({qx, qy, (255.0 - g) / 255.0});
        }
    }
    if (samples.size() < 30) return kNoHatch;
    double mean = 0;
    for (const Sample& s : samples) mean += s.dark;
    mean /= static_cast<double>(samples.size());
    if (mean > 0.7) return static_cast<std::uint8_t>(razad_shared::walltype::Hatch::Solid);
    if (mean < 0.04) return static_cast<std::uint8_t>(razad_shared::walltype::Hatch::None);
    const double sh = line_score(samples, Key::Y), sd = line_score(samples, Key::XMinusY);
    const double sv = line_score(samples, Key::X), sa = line_score(samples, Key::XPlusY);
    using H = razad_shared::walltype::Hatch;
    auto code = [](H h) { return static_cast<std::uint8_t>(h); };
    const double diag = std::max(sd, sa), axis = std::max(sh, sv);
    if (diag >= axis) {
        const double both = std::min(sd, sa);
        if (both >= 0.25 && both >= 0.5 * diag) return code(H::Cross);
        if (sa >= 0.25 && sa > 2.5 * sd) return code(mean > 0.4 ? H::DiagonalDense : H::DiagonalRight);
        if (sd >= 0.25 && sd > 2.5 * sa) return code(H::DiagonalLeft);
        return kNoHatch;
    }
    const double both = std::min(sh, sv);
    if (both >= 0.25 && both >= 0.5 * axis) return code(H::Grid);
    if ((sh >= 0.25 && sh > 2.5 * sv) || (sv >= 0.25 && sv > 2.5 * sh)) {
        const double along = sh > sv ? std::abs(dx / r) : std::abs(dy / r);
        return code(along > 0.7 ? H::Horizontal : H::Vertical);
    }
    return kNoHatch;
}

std::optional<std::string> type_for_hatch(std::uint8_t code) {
    using H = razad_shared::walltype::Hatch;
    if (code == static_cast<std::uint8_t>(H::None) || code == static_cast<std::uint8_t>(H::Horizontal) ||
        code == static_cast<std::uint8_t>(H::Solid)) {
        return std::nullopt;
    }
    static const std::vector<razad_shared::walltype::WallType> builtins = razad_shared::walltype::builtin_wall_types();
    for (const auto& t : builtins) {
        if (static_cast<std::uint8_t>(t.hatch) == code && t.opening == razad_shared::walltype::Opening::Wall) return t.id;
    }
    return std::nullopt;
}

namespace {

// Dark as the opening sees it; the paper's gray; how far an even gray fill may vary, and how much
// darker than the paper it is at least.
constexpr std::uint8_t kDark = 128;
constexpr double kPaper = 255;
constexpr double kGreyStep = 24;
// How much darker than the paper beside it a faint stroke keeps its middle at least.
constexpr double kStroke = 16;

// The greys of an even fill as the picture shows them: how far each may stray from their mean, and
// the lightest of them. A scan's noise spreads them (and the paper) farther: there evenness is
// judged on the means of 2 × 2 pixels (their noise half as wide, a fill's structure, a hatching's
// strokes or a grid's lines a few pixels apart, kept) within two and a half times their noise of
// the mean, and the lightest grey is twice the noise below the paper (all but a fiftieth of the
// paper lies above).
struct Greys {
    double step = kGreyStep;
    double lightest = kPaper - kGreyStep;
    bool blocks = false;
    // Whether a gray lies between dark and the lightest fill.
    bool grayish(double v) const { return v >= kDark && v <= lightest; }
    // The gray at column x of row r as evenness judges it: with `blocks`, the mean of the 2 × 2
    // pixels from there on within columns … c1 and rows … r1.
    double at(std::span<const std::uint8_t> gray, std::size_t row_len, std::int64_t x, std::int64_t r, std::int64_t c1,
              std::int64_t r1) const {
        auto px = [&](std::int64_t c, std::int64_t y) { return gray[static_cast<std::size_t>(y) * row_len + static_cast<std::size_t>(c)]; };
        if (!blocks) return px(x, r);
        const std::int64_t x1 = std::min(x + 1, c1), y1 = std::min(r + 1, r1);
        return (px(x, r) + px(x1, r) + px(x, y1) + px(x1, y1)) / 4.0;
    }
};

Greys greys_of(double noise) {
    if (noise <= 0) return {};
    return {std::max(kGreyStep, 1.25 * noise), kPaper - std::max(kGreyStep, 2 * noise), true};
}

// Follows a stroke from column x of row y to row `edge` (the last row before a line), one row at a
// time in steps of `dy`, moving `side` columns per row with a pixel of play, and then into the line
// row beyond. When it stays dark all the way and moved sideways by at least half the rows it went
// (a 45° stroke, not a stroke across): its column in row `edge`, else none.
std::optional<std::int64_t> reaches(const std::uint8_t* mask, std::size_t row_len, std::int64_t x, std::int64_t y,
                                    std::int64_t edge, std::int64_t dy, std::int64_t side, std::int64_t lo,
                                    std::int64_t hi) {
    std::int64_t cx = x;
    for (std::int64_t r = y; r != edge + 2 * dy; r += dy) {
        if (r == y) continue;
        const std::uint8_t* row = mask + static_cast<std::size_t>(r) * row_len;
        std::int64_t next = -1;
        for (const std::int64_t c : {cx + side, cx, cx + 2 * side}) {
            if (c >= lo && c <= hi && row[c]) {
                next = c;
                break;
            }
        }
        if (next < 0) return std::nullopt;
        if (r != edge + dy) cx = next;
    }
    if (2 * std::abs(cx - x) < std::abs(edge - y)) return std::nullopt;
    return cx;
}

// Whether column x is dark in every row r0…r1.
bool solid_across(std::span<const std::uint8_t> mask, std::size_t row_len, std::int64_t r0, std::int64_t r1,
                  std::int64_t x) {
    for (std::int64_t r = r0; r <= r1; ++r)
        if (!mask[static_cast<std::size_t>(r) * row_len + static_cast<std::size_t>(x)]) return false;
    return true;
}

// Whether a line across the thin band `l` ends it at `at` (one of its ends): within two columns
// of it, a column dark over `reach` rows beside the band, on either side of it.
bool ends_across(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows, const walldetect::Band& l,
                 std::int64_t at, std::int64_t reach) {
    const std::int64_t top = l.top, bottom = l.bottom, last_row = static_cast<std::int64_t>(rows) - 1;
    const std::int64_t last_col = static_cast<std::int64_t>(row_len) - 1;
    for (std::int64_t x = std::max<std::int64_t>(at - 2, 0); x <= std::min(at + 2, last_col); ++x) {
        if ((top - reach >= 0 && solid_across(mask, row_len, top - reach, top - 1, x)) ||
            (bottom + reach <= last_row && solid_across(mask, row_len, bottom + 1, bottom + reach, x)))
            return true;
    }
    return false;
}

// Whether 45° strokes (the ink of `mask`, drawn from the picture `gray`) run from the line above
// (ending in row r0 − 1) to the line below (starting in row r1 + 1) through the middle row, over
// columns c0…c1, at least every `reach` columns: two at least, one on a stretch shorter than two
// such pitches. A stroke straight across, over its columns in every row between the lines give or
// take a pixel (but where a line along them crosses it), that runs on through both lines (beyond
// them from row `above` up and from row `below` down, over as many rows as lie between them) is a
// line crossing them, a tile grid's, no stroke of a hatching between them: a 45° stroke moves
// sideways from row to row. One running on through one line alone is a tile grid's at the grid's
// edge, or the 45° stroke of a wall too thin for it to move a pixel more where another hatched wall
// meets it beyond that line: it keeps the strokes' pitch, but shows no hatching. Nor is a 45°
// stroke that runs on at its lean through both lines: the lines lie in a hatching (a crossed one
// draws such lines where its strokes cross), a wall's hatching ends at its outline.
bool hatched_between(std::span<const std::uint8_t> gray, std::span<const std::uint8_t> mask, std::size_t row_len,
                     std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1, std::int64_t reach,
                     std::int64_t above, std::int64_t below) {
    const std::int64_t ym = (r0 + r1) / 2, hi_col = static_cast<std::int64_t>(row_len) - 1;
    const std::int64_t rows = static_cast<std::int64_t>(mask.size() / row_len);
    const std::uint8_t* row = mask.data() + static_cast<std::size_t>(ym) * row_len;
    std::int64_t last = c0 - 1, strokes = 0;
    for (std::int64_t x = c0; x <= c1; ++x) {
        if (!row[x] || (x > c0 && row[x - 1])) continue;
        std::int64_t e = x;
        while (e < c1 && row[e + 1]) ++e;
        const std::int64_t mid = (x + e) / 2;
        // Ink in row r over the stroke's columns; ink over just these columns.
        auto inked = [&](std::int64_t r) {
            if (r < 0 || r >= rows) return false;
            const std::uint8_t* q = mask.data() + static_cast<std::size_t>(r) * row_len;
            return std::any_of(q + x, q + e + 1, [](std::uint8_t v) { return v != 0; });
        };
        // Whether the stroke's ink in row r lies over its columns in the middle row, give or take a
        // pixel (or a line along the band crosses it there).
        auto over = [&](std::int64_t r) {
            const std::uint8_t* q = mask.data() + static_cast<std::size_t>(r) * row_len;
            std::int64_t from = std::max<std::int64_t>(x - 1, 0);
            while (from <= std::min(e + 1, hi_col) && !q[from]) ++from;
            if (from > std::min(e + 1, hi_col)) return false;
            std::int64_t to = from;
            while (from > 0 && q[from - 1]) --from;
            while (to < hi_col && q[to + 1]) ++to;
            const bool line = from < x - 2 && to > e + 2;
            return line || std::abs((from + to) - (x + e)) <= 2;
        };
        bool straight = r1 > r0, up = true, down = true;
        for (std::int64_t r = r0; r <= r1 && straight; ++r) straight = over(r);
        for (std::int64_t k = 0; k <= r1 - r0; ++k) up = up && inked(above - k), down = down && inked(below + k);
        if (straight && up && down) continue;
        const bool one_line = straight && (up || down);
        // Whether the stroke, in column `col` of row `edge`, runs on at its lean (`dir` columns a row)
        // beyond the line, from row `start` on in steps of `dy`, over as many rows as lie between
        // the lines, give or take two pixels.
        auto runs_on = [&](std::int64_t col, std::int64_t edge, std::int64_t start, std::int64_t dy, std::int64_t dir) {
            for (std::int64_t k = 0; k <= r1 - r0; ++k) {
                const std::int64_t r = start + dy * k, c = col + dir * std::abs(r - edge);
                if (r < 0 || r >= rows) return false;
                const std::uint8_t* q = mask.data() + static_cast<std::size_t>(r) * row_len;
                bool ink = false;
                for (std::int64_t cc = std::max<std::int64_t>(c - 2, 0); cc <= std::min(c + 2, hi_col) && !ink; ++cc)
                    ink = q[cc] != 0;
                if (!ink) return false;
            }
            return true;
        };
        // A stroke in a scan may be widened in the middle row by a speck of noise or a JPEG file's
        // ringing beside it, so that the run's middle is that speck, no ink as the opening sees
        // it: the stroke is then followed from each of the run's dark pixels as well (its own ink),
        // nearest the middle first, and stands where it crosses from. A run dark in its middle (a
        // stroke, a line along the band, the noise of a dark fill) is followed from there alone.
        bool crossing = false;
        std::int64_t at = mid;
        const std::uint8_t* gray_row = gray.data() + static_cast<std::size_t>(ym) * row_len;
        const std::int64_t tries = gray_row[mid] >= kDark ? 2 * (e - x) : 0;
        for (std::int64_t k = 0; !crossing && k <= tries; ++k) {
            const std::int64_t from = k % 2 ? mid + (k + 1) / 2 : mid - k / 2;
            if (from < x || from > e || (k > 0 && gray_row[from] >= kDark)) continue;
            for (const std::int64_t side : {1, -1}) {
                const auto top = reaches(mask.data(), row_len, from, ym, r0, -1, -side, 0, hi_col);
                const auto bottom = top ? reaches(mask.data(), row_len, from, ym, r1, 1, side, 0, hi_col) : std::nullopt;
                crossing = crossing ||
                           (bottom && !(runs_on(*top, r0, above, -1, -side) && runs_on(*bottom, r1, below, 1, side)));
            }
            if (crossing) at = from;
        }
        if (!crossing && !one_line) continue;
        if (at - last > reach) return false;
        last = at;
        strokes += !one_line;
    }
    // A stretch shorter than two pitches (a piece between a corner and a door) holds one stroke.
    return (strokes >= 2 || (strokes == 1 && c1 - c0 + 1 < 2 * reach)) && c1 - last <= reach;
}

// Whether the rows between an outline's lines a and b over columns c0…c1 are evenly filled with a
// gray darker than the paper but lighter than dark (a dark fill is a wall as it is), three quarters
// of the pixels gray themselves: the lines of a tile grid on paper may darken it as much on the
// mean, but are a floor. Evenly: nine in ten pixels within the greys' step of the mean. With three
// rows or more, the rows next to the lines (their soft edges) are left out.
// The fill is the wall's own: beyond each line, as far from it, the paper is lighter by the greys'
// step (between two of a floor's lines close together a blurred scan leaves a gray as even, but as
// much beyond a line, where the next tile lies or the wall the floor meets), past the ink of any
// other line running along it there.
bool grey_between(std::span<const std::uint8_t> gray, std::size_t row_len, std::size_t rows, const walldetect::Band& a,
                  const walldetect::Band& b, std::int64_t c0, std::int64_t c1, const Greys& greys) {
    std::int64_t r0 = std::int64_t{a.bottom} + 1, r1 = std::int64_t{b.top} - 1;
    if (r1 - r0 >= 2) ++r0, --r1;
    auto row_mean = [&](std::int64_t r) {
        if (r < 0 || r >= static_cast<std::int64_t>(rows)) return kPaper;
        const std::uint8_t* row = gray.data() + static_cast<std::size_t>(r) * row_len;
        return static_cast<double>(std::accumulate(row + c0, row + c1 + 1, std::uint64_t{0})) / static_cast<double>(c1 - c0 + 1);
    };
    std::uint64_t sum = 0, count = 0, grey = 0;
    for (std::int64_t r = r0; r <= r1; ++r) {
        const std::uint8_t* row = gray.data() + static_cast<std::size_t>(r) * row_len;
        for (std::int64_t x = c0; x <= c1; ++x) sum += row[x], ++count, grey += greys.grayish(row[x]);
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(std::max<std::uint64_t>(count, 1));
    if (!greys.grayish(mean) || 4 * grey < 3 * count) return false;
    const std::int64_t above = std::int64_t{a.top} - (r0 - a.bottom), below = std::int64_t{b.bottom} + (b.top - r1);
    // Rows there as dark as ink, no more of them than the outline's line is thick, are another line
    // running along the outline (a stair's second stringer beside its railing), no floor's gray: the
    // paper lies beyond them. A wall's fill there is thicker.
    auto paper_beyond = [&](std::int64_t r, std::int64_t side, std::int64_t line) {
        double m = row_mean(r);
        for (std::int64_t k = 0; k < line && m < kDark; ++k) m = row_mean(r += side);
        return m;
    };
    if (std::min(paper_beyond(above, -1, std::int64_t{a.bottom} - a.top + 1),
                 paper_beyond(below, 1, std::int64_t{b.bottom} - b.top + 1)) < mean + greys.step)
        return false;
    std::uint64_t off = 0;
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t x = c0; x <= c1; ++x) off += std::abs(greys.at(gray, row_len, x, r, c1, r1) - mean) > greys.step;
    return 10 * off <= count;
}

// Whether a band is mostly (three quarters) gray, lighter than dark and darker than the paper,
// evenly: nine in ten of its gray pixels within the greys' step of their mean, and the mean of
// every row within the gray step of every other's, a row's mean averaging the noise out (a thin
// line blurred in a scan is gray too, but darker in its middle than at its edges). Dark pixels in
// it (lettering, a line crossing it) are left out.
bool evenly_gray(std::span<const std::uint8_t> gray, std::size_t row_len, const walldetect::Band& b, const Greys& greys) {
    std::uint64_t count = 0, sum = 0;
    double lo = kPaper, hi = 0;
    for (std::size_t r = b.top; r <= b.bottom; ++r) {
        const std::uint8_t* row = gray.data() + r * row_len;
        std::uint64_t n = 0, s = 0;
        for (std::size_t x = b.start; x <= b.end; ++x) {
            if (greys.grayish(row[x])) ++n, s += row[x];
        }
        if (n == 0) return false;
        const double mean = static_cast<double>(s) / static_cast<double>(n);
        lo = std::min(lo, mean);
        hi = std::max(hi, mean);
        count += n, sum += s;
    }
    const std::uint64_t area = std::uint64_t{b.end - b.start + 1} * (b.bottom - b.top + 1);
    if (4 * count < 3 * area || hi - lo > kGreyStep) return false;
    const double mean = static_cast<double>(sum) / static_cast<double>(count);
    std::uint64_t off = 0;
    for (std::size_t r = b.top; r <= b.bottom; ++r) {
        const std::uint8_t* row = gray.data() + r * row_len;
        for (std::size_t x = b.start; x <= b.end; ++x)
            off += greys.grayish(row[x]) && std::abs(greys.at(gray, row_len, x, r, b.end, b.bottom) - mean) > greys.step;
    }
    return 10 * off <= count;
}

// The ink of the lines and strokes of outlines and hatchings, 1 where dark (as the opening sees
// it) or where a faint stroke runs: lighter than dark but darker by the stroke's contrast than the
// paper and than the pixels two beside it on both sides, across it in one of the four directions
// (along the rows, the columns or the diagonals), and not between two dark pixels next to it (a
// gap between two lines). In a blurred scan a line or hatch stroke a pixel or two wide fades to
// gray, but keeps its middle so much darker than the paper beside it, while an even gray fill, the
// soft edge of a wall and the paper dip so only by the noise, which the contrast outgrows twice.
// A faint pixel counts only where its stroke runs on through it: on both of its sides in one of the
// four directions ink, dark, faint or darker than the paper by half the contrast (the stroke's next
// pixel, which noise left lighter). One beyond a line's end, paper past it (the soft end a scan's
// blur or a JPEG file's ringing gives the line), would lengthen the line by a pixel into a door's
// gap; one alone is a speck of the noise, which joins the strokes of lettering to lines.
std::vector<std::uint8_t> inked(std::span<const std::uint8_t> gray, std::size_t w, std::size_t h, double noise) {
    std::vector<std::uint8_t> mask(w * h);
    for (std::size_t i = 0; i < w * h; ++i) mask[i] = gray[i] < kDark;
    const double contrast = std::max(kStroke, 2 * noise);
    const auto faint = static_cast<int>(std::ceil(contrast));
    const auto wide = static_cast<std::ptrdiff_t>(w);
    const std::ptrdiff_t across[4] = {1, wide, wide + 1, wide - 1};
    constexpr std::uint8_t kFaint = 2;
    for (std::size_t y = 2; y + 2 < h; ++y) {
        for (std::size_t x = 2; x + 2 < w; ++x) {
            const std::size_t i = y * w + x;
            const int v = gray[i];
            if (v < kDark || v > kPaper - faint) continue;
            for (const std::ptrdiff_t d : across) {
                if (std::max(gray[i - d], gray[i + d]) >= kDark && std::min(gray[i - 2 * d], gray[i + 2 * d]) - v >= faint) {
                    mask[i] = kFaint;
                    break;
                }
            }
        }
    }
    auto inky = [&](std::size_t j) { return mask[j] || gray[j] <= kPaper - faint / 2; };
    std::vector<std::uint8_t> out(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        out[i] = mask[i] == 1 || (mask[i] == kFaint && std::any_of(std::begin(across), std::end(across), [&](std::ptrdiff_t d) {
                                      return inky(i - d) && inky(i + d);
                                  }));
    }
    return out;
}

// The bands at least min_len long, and those shorter that lie in line with one of them (the same
// rows within two) across a gap no wider than an opening: short strokes with strokes or gray
// between them are lettering as often.
std::vector<walldetect::Band> kept_pieces(std::vector<walldetect::Band> found, const walldetect::DetectParams& params,
                                          const Pieces& pieces) {
    using walldetect::Band;
    auto same_rows = [](const Band& l, const Band& r) {
        return l.top + 2 >= r.top && l.top <= r.top + 2 && l.bottom + 2 >= r.bottom && l.bottom <= r.bottom + 2;
    };
    auto long_enough = [&](const Band& b) { return b.end - b.start + 1 >= params.min_len; };
    std::vector<Band> kept;
    for (const Band& b : found) {
        const bool piece = long_enough(b) || std::any_of(found.begin(), found.end(), [&](const Band& l) {
            const double gap = std::max({0.0, static_cast<double>(l.start) - b.end, static_cast<double>(b.start) - l.end});
            return long_enough(l) && same_rows(b, l) && gap <= pieces.opening;
        });
        if (piece) kept.push_back(b);
    }
    return kept;
}

}  // namespace

std::vector<walldetect::Band> outlined_bands(std::span<const std::uint8_t> gray, std::span<const std::uint8_t> mask,
                                             std::size_t row_len, std::size_t rows,
                                             const walldetect::DetectParams& params, const Pieces& pieces, double noise) {
    using walldetect::Band;
    const Greys greys = greys_of(noise);
    std::vector<Band> out;
    if (row_len == 0 || mask.size() < row_len * rows || gray.size() < row_len * rows) return out;
    // The outline's lines: thin bands, a quarter of the thickest wall at most, as short as a piece;
    // a band thicker than the thinnest wall is a wall of its own, not the line of an outline (in a
    // blurred scan a floor's tile line beside a partition, gray between them, is no wall's outline).
    const std::uint32_t line_max = std::max<std::uint32_t>(2, std::min(params.max_thick / 4, params.min_thick));
    const std::uint32_t shortest = std::min(pieces.shortest ? pieces.shortest : params.min_len, params.min_len);
    std::vector<Band> lines = walldetect::bands(mask, row_len, rows, {shortest, 1, line_max});
    std::sort(lines.begin(), lines.end(), [](const Band& l, const Band& r) { return l.top < r.top; });
    struct Pair {
        std::size_t a, b;
        Band band;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Band& a = lines[i];
        // The lines below it that may be its outline's other line, those sharing the longest
        // stretch with it first: a stroke of the hatching is no partner where the wall's other line
        // is one.
        struct Partner {
            std::size_t k;
            std::uint32_t c0, c1, th;
        };
        std::vector<Partner> partners;
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
            const Band& b = lines[k];
            if (b.top > a.top + params.max_thick) break;
            const std::uint32_t th = b.bottom - a.top + 1;
            if (b.top < a.bottom + 2 || th < params.min_thick || th > params.max_thick) continue;
            const std::uint32_t c0 = std::max(a.start, b.start), c1 = std::min(a.end, b.end);
            // A wall's outline runs along it at least as far as the wall is thick.
            if (c1 < c0 || c1 - c0 + 1 < std::max(shortest, th)) continue;
            partners.push_back({k, c0, c1, th});
        }
        std::stable_sort(partners.begin(), partners.end(),
                         [](const Partner& l, const Partner& r) { return l.c1 - l.c0 > r.c1 - r.c0; });
        std::vector<Band> taken;  // the parts of line a already paired
        for (const Partner& partner : partners) {
            const auto [k, c0, c1, th] = partner;
            const Band& b = lines[k];
            if (std::any_of(taken.begin(), taken.end(), [&](const Band& t) { return partner.c0 <= t.end && t.start <= partner.c1; }))
                continue;
            const std::int64_t r0 = a.bottom + 1, r1 = b.top - 1;
            // Where the lines run on into a dark wall (a junction), the inside is that wall's: the
            // fill is judged on the stretch before it.
            std::int64_t f0 = c0, f1 = c1;
            while (f0 < f1 && solid_across(mask, row_len, r0, r1, f0)) ++f0;
            while (f1 > f0 && solid_across(mask, row_len, r0, r1, f1)) --f1;
            // Between an outline's lines lies its hatching or fill, no line along them: a line between,
            // paper on both of its sides, over half that stretch is the wall's other face (or a tile
            // grid's next line), nearer than this one.
            const bool line_between = std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                  lines.begin() + static_cast<std::ptrdiff_t>(k), [&](const Band& l) {
                const std::int64_t common = std::min<std::int64_t>(l.end, f1) - std::max<std::int64_t>(l.start, f0) + 1;
                return l.top > a.bottom + 1 && l.bottom + 1 < b.top && 2 * common > f1 - f0 + 1;
            });
            if (line_between) continue;
            // An outline's line has paper beside it on one side at least (the room, or the wall's
            // hatching between its strokes): a row dark on both of its sides is where the strokes of
            // a crossed hatching meet, no line. On its outer side (away from the other line) the row
            // is dark only as the opening sees it: in a scan a line's soft outer edge is as much
            // darker than the paper as a faint stroke, but no ink.
            auto lined = [&](const Band& l, bool outer_above) {
                auto share = [&](std::int64_t r, bool outer) {
                    if (r < 0 || r >= static_cast<std::int64_t>(rows)) return 0.0;
                    const std::size_t at = static_cast<std::size_t>(r) * row_len;
                    const auto dark =
                        outer ? std::count_if(gray.begin() + at + f0, gray.begin() + at + f1 + 1, [](std::uint8_t v) { return v < kDark; })
                              : std::count(mask.begin() + at + f0, mask.begin() + at + f1 + 1, std::uint8_t{1});
                    return static_cast<double>(dark) / static_cast<double>(f1 - f0 + 1);
                };
                return share(std::int64_t{l.top} - 1, outer_above) < 0.5 || share(std::int64_t{l.bottom} + 1, !outer_above) < 0.5;
            };
            if (!lined(a, true) || !lined(b, false)) continue;
            if (!hatched_between(gray, mask, row_len, r0, r1, f0, f1, 2 * static_cast<std::int64_t>(th), std::int64_t{a.top} - 1,
                                 std::int64_t{b.bottom} + 1) &&
                !grey_between(gray, row_len, rows, a, b, f0, f1, greys))
                continue;
            // A line running on by at most a wall's thickness to a line across it turns a corner or
            // meets a wall there: the wall runs on with it. One ending free runs on alone (the
            // witness line of a dimension that a figure is written over).
            Band band{c0, c1, a.top, b.bottom};
            for (const Band* l : {&a, &b}) {
                auto cornered = [&](std::int64_t at) { return ends_across(mask, row_len, rows, *l, at, params.min_thick); };
                if (l->start < c0 && c0 - l->start <= params.max_thick && cornered(l->start)) band.start = l->start;
                if (l->end > c1 && l->end - c1 <= params.max_thick && cornered(l->end)) band.end = l->end;
            }
            taken.push_back({c0, c1, 0, 0});
            pairs.push_back({i, k, band});
        }
    }
    // Pieces of one line whose other line is broken where a wall meets them (by at most a wall's
    // thickness) are one wall through the junction.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& l, const Pair& r) { return l.band.start < r.band.start; });
    std::vector<char> joined(pairs.size(), 0);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (joined[i]) continue;
        Band band = pairs[i].band;
        std::vector<std::size_t> group_lines{pairs[i].a, pairs[i].b};
        for (std::size_t k = i + 1; k < pairs.size(); ++k) {
            const Pair& q = pairs[k];
            const bool shared = std::find(group_lines.begin(), group_lines.end(), q.a) != group_lines.end() ||
                                std::find(group_lines.begin(), group_lines.end(), q.b) != group_lines.end();
            const bool same = q.band.top + 2 >= band.top && q.band.top <= band.top + 2 && q.band.bottom + 2 >= band.bottom &&
                              q.band.bottom <= band.bottom + 2;
            if (!shared || !same || joined[k] || q.band.start > band.end + params.max_thick) continue;
            band.end = std::max(band.end, q.band.end);
            joined[k] = 1;
            group_lines.insert(group_lines.end(), {q.a, q.b});
        }
        out.push_back(band);
    }
    return kept_pieces(std::move(out), params, pieces);
}

std::vector<walldetect::Band> gray_bands(std::span<const std::uint8_t> gray, std::size_t row_len, std::size_t rows,
                                         const walldetect::DetectParams& params, const Pieces& pieces, double noise) {
    using walldetect::Band;
    const Greys greys = greys_of(noise);
    std::vector<Band> out;
    if (row_len == 0 || gray.size() < row_len * rows) return out;
    // The gray pixels, and dark runs between gray ones: along a row no longer than the shortest
    // band (lettering or a wall crossing a gray wall), across rows no longer than the thickest
    // wall (a fixture's line drawn over it); neither breaks the wall.
    std::vector<std::uint8_t> mask(row_len * rows);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = greys.grayish(gray[i]);
    // Marks the dark runs between gray ones of a line of `n` pixels `stride` apart from `first`.
    auto bridge = [&](std::size_t first, std::size_t n, std::size_t stride, std::size_t longest) {
        for (std::size_t k = 1; k < n; ++k) {
            const std::size_t at = first + k * stride;
            if (gray[at] >= kDark || !greys.grayish(gray[at - stride])) continue;
            std::size_t e = k;
            while (e + 1 < n && gray[first + (e + 1) * stride] < kDark) ++e;
            if (e + 1 < n && greys.grayish(gray[first + (e + 1) * stride]) && e - k + 1 <= longest) {
                for (std::size_t j = k; j <= e; ++j) mask[first + j * stride] = 1;
            }
            k = e;
        }
    };
    for (std::size_t r = 0; r < rows; ++r) bridge(r * row_len, row_len, 1, params.min_len);
    for (std::size_t c = 0; c < row_len; ++c) bridge(c, rows, row_len, params.max_thick);
    const std::uint32_t shortest = std::min(pieces.shortest ? pieces.shortest : params.min_len, params.min_len);
    const std::vector<std::uint8_t> closed = walldetect::close_gaps(mask, row_len, rows);
    for (const Band& b : walldetect::bands(closed, row_len, rows, {shortest, params.min_thick, params.max_thick})) {
        if (b.end - b.start >= b.bottom - b.top && evenly_gray(gray, row_len, b, greys)) out.push_back(b);
    }
    return kept_pieces(std::move(out), params, pieces);
}

void fill_outlined_walls(std::vector<std::uint8_t>& gray, std::uint32_t width, std::uint32_t height,
                         const walldetect::DetectParams& params, std::optional<double> pixels_per_metre, double noise) {
    const std::size_t w = width, h = height;
    walldetect::DetectParams outline = params;
    if (pixels_per_metre) {
        const double thinnest = std::ceil(walldetect::kThinnestWall * *pixels_per_metre);
        if (thinnest > outline.min_thick) outline.min_thick = static_cast<std::uint32_t>(std::min(thinnest, 4e9));
    }
    if (w == 0 || h == 0 || gray.size() < w * h) return;
    const std::vector<std::uint8_t> mask = inked(gray, w, h, noise);
    // Painted with the darkness of the first line (the mean of its dark pixels over the wall), or
    // with `ink`.
    auto paint = [&](const walldetect::Band& band, bool across, std::optional<std::uint8_t> ink = std::nullopt) {
        auto at = [&](std::size_t along, std::size_t row) -> std::uint8_t& {
            return across ? gray[along * w + row] : gray[row * w + along];
        };
        std::uint64_t sum = 0, count = 0;
        for (std::size_t x = band.start; x <= band.end; ++x) {
            const std::uint8_t v = at(x, band.top);
            if (v < kDark) sum += v, ++count;
        }
        const auto value = ink ? *ink : static_cast<std::uint8_t>(count ? sum / count : 0);
        for (std::size_t r = band.top; r <= band.bottom; ++r)
            for (std::size_t x = band.start; x <= band.end; ++x) at(x, r) = std::min(at(x, r), value);
    };
    const Pieces pieces{walldetect::shortest_piece(params, pixels_per_metre),
                        walldetect::widest_opening(pixels_per_metre, width, height)};
    const std::vector<std::uint8_t> columns = walldetect::transposed(gray, w, h);
    const std::vector<walldetect::Band> along_rows = outlined_bands(gray, mask, w, h, outline, pieces, noise);
    const std::vector<walldetect::Band> along_columns =
        outlined_bands(columns, walldetect::transposed(mask, w, h), h, w, outline, pieces, noise);
    // Walls drawn as an even light-gray fill alone, painted black; a band no thicker than the
    // thinnest wall is a thin line blurred to gray (a scan's window lines).
    walldetect::DetectParams filled = outline;
    filled.min_thick = outline.min_thick + 1;
    const std::vector<walldetect::Band> gray_rows = gray_bands(gray, w, h, filled, pieces, noise);
    const std::vector<walldetect::Band> gray_columns = gray_bands(columns, h, w, filled, pieces, noise);
    for (const walldetect::Band& b : along_rows) paint(b, false);
    for (const walldetect::Band& b : along_columns) paint(b, true);
    for (const walldetect::Band& b : gray_rows) paint(b, false, 0);
    for (const walldetect::Band& b : gray_columns) paint(b, true, 0);
}

}  // namespace razad_planer::rasterhatch
