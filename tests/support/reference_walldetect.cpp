// Where a function of the program is a stage exactly as the stage reads, it is called rather than
// written again: `close_gaps`, `transposed` and `dist_to_segment` of the detection, `morph::open`,
// and `dist::distance`, `dist::thickness_along`, `dist::sections`, `coverage_thickness` and
// `rasterhatch::hatch_of` of the refinement. The tests of the reference hold them to their stages
// with it; the rest is written here, plainly.
#include "support/reference_walldetect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "planer/walls/dist.h"
#include "planer/walls/morph.h"
#include "planer/walls/rasterhatch.h"

namespace razad_test::reference {

namespace wd = razad_planer::walldetect;
using wd::Band;
using wd::DetectParams;
using wd::Found;
using wd::GrayImage;
using wd::Point;

namespace {

// The dark pixels of one row of a mask over the positions from…to (inclusive).
std::size_t dark_in_row(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t row, std::size_t from,
                        std::size_t to) {
    std::size_t count = 0;
    for (std::size_t x = from; x <= to; ++x) count += mask[row * row_len + x] != 0;
    return count;
}

// The dark share of the band's rectangle.
double fill_of(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band) {
    // The band must lie within the mask. raster_wall_like checks this before it gets here, and
    // pass_finds calls it only for bands that passed.
    std::size_t dark = 0;
    for (std::size_t y = band.top; y <= band.bottom; ++y) dark += dark_in_row(mask, row_len, y, band.start, band.end);
    const std::size_t area = std::size_t{band.end - band.start + 1} * (band.bottom - band.top + 1);
    return static_cast<double>(dark) / static_cast<double>(std::max<std::size_t>(area, 1));
}

// Whether every row of the band holds at least 0.4 of the band's mean dark share.
bool evenness(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band) {
    const double len = band.end - band.start + 1;
    double sum = 0, least = 1;
    for (std::size_t y = band.top; y <= band.bottom; ++y) {
        const double share = static_cast<double>(dark_in_row(mask, row_len, y, band.start, band.end)) / len;
        sum += share;
        least = std::min(least, share);
    }
    const double mean = sum / (band.bottom - band.top + 1);
    // Shares of 0.9, 0.9 and 0.3 have a mean of 0.7 and a limit of 0.28, so they pass; with 0.2 in
    // the last row the limit is about 0.27 and the band fails. An entirely light band is rejected
    // by the first condition.
    return mean > 0 && least >= 0.4 * mean;
}

// The length of a find along its row or column.
double along_length(const Found& f) { return std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y); }

// The bands of one direction of the mask that look like walls, as finds; `columns`: the mask is
// the transposed image, its rows the image's columns.
void pass_finds(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows, const DetectParams& params,
                bool columns, std::vector<Found>& out) {
    // Bands are searched in the mask with its gaps closed but judged and measured on the original
    // one, so that bridged pixels don't count as dark.
    const std::vector<std::uint8_t> closed = wd::close_gaps(mask, row_len, rows);
    for (const Band& band : raster_bands(closed, row_len, rows, params)) {
        if (!raster_wall_like(mask, row_len, band)) continue;
        const double fill = fill_of(mask, row_len, band);
        const std::uint32_t th = band.bottom - band.top + 1;
        // A nearly full band at least half as thick as the maximum gets 4: with max_thick = 30
        // that starts at 15 rows. Other bands are divided by their dark share at 0.45.
        const std::uint8_t material = fill >= 0.9 && 2 * th >= params.max_thick ? 4 : fill >= 0.45 ? 3 : 0;
        // The axis lies midway between the first and last row, so rows 10 to 13 give 11.5. In the
        // transposed pass the row is an x coordinate, hence the swapped points below.
        const double mid = (band.top + band.bottom) * 0.5;
        const auto start = static_cast<double>(band.start), end = static_cast<double>(band.end);
        Found f;
        f.a = columns ? Point{mid, start} : Point{start, mid};
        f.b = columns ? Point{mid, end} : Point{end, mid};
        f.thick_px = th;
        f.thickness = th;
        f.hatch = wd::kNoHatch;
        f.material = material;
        f.kind = wd::kWall;
        out.push_back(f);
    }
}

}  // namespace

// Otsu's method: tries each grey value as the split and takes the one that separates the mean
// greys of the two sides most, weighted by their pixel counts. Values up to and including the
// threshold belong to the dark side.
std::uint8_t raster_threshold(std::span<const std::uint8_t> gray) {
    std::array<std::uint64_t, 256> count{};
    for (const std::uint8_t v : gray) ++count[v];
    const auto n = static_cast<double>(gray.size());
    double sum = 0;
    for (int v = 0; v < 256; ++v) sum += v * static_cast<double>(count[v]);
    // Stays at 128 when no split scores, as for an empty image or one of a single grey.
    int threshold = 128;
    double best = 0, w0 = 0, s0 = 0;
    for (int v = 0; v < 256; ++v) {
        w0 += static_cast<double>(count[v]);
        s0 += v * static_cast<double>(count[v]);
        if (w0 == 0) continue;
        const double w1 = n - w0;
        // Once no pixel is left on the bright side, later splits have none either, and the mean
        // below would divide by zero.
        if (w1 == 0) break;
        const double between = s0 / w0 - (sum - s0) / w1;
        const double score = between * between * w0 * w1;
        // Ties go to the lowest value: with nothing but 0 and 255 in the image the threshold is 0,
        // and the black pixels still count as dark.
        if (score > best) threshold = v, best = score;
    }
    // The cap keeps pale images from yielding walls: for greys of 180 and 250 the split at 180 is
    // lowered to 160, and neither becomes dark.
    return static_cast<std::uint8_t>(std::min(threshold, 160));
}

// Sweeps the mask row by row and joins runs that lie above one another into bands. A band grows by
// one row at a time and ends at the first row that doesn't continue it, so it has no missing rows.
std::vector<Band> raster_bands(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows,
                               const DetectParams& params) {
    struct OpenBand {
        Band band;
        // Set once a band has received a run in the current row, so that a second run of that row
        // cannot extend it too.
        bool touched = false;
    };
    std::vector<OpenBand> open;
    std::vector<Band> closed;
    // A last row that the mask doesn't fill completely is ignored.
    for (std::size_t r = 0; r < rows && (r + 1) * row_len <= mask.size(); ++r) {
        std::size_t i = 0;
        while (i < row_len) {
            if (mask[r * row_len + i] != 1) {
                ++i;
                continue;
            }
            std::size_t k = i;
            while (k < row_len && mask[r * row_len + k] == 1) ++k;
            if (k - i >= params.min_len) {
                // Signed values, because the overlap of a run with a band beside it comes out
                // negative.
                const auto o = static_cast<std::int64_t>(i), t = static_cast<std::int64_t>(k - 1);
                bool taken = false;
                for (OpenBand& ob : open) {
                    if (ob.touched) continue;
                    const std::int64_t start = ob.band.start, end = ob.band.end;
                    const std::int64_t overlap = std::min(end, t) - std::max(start, o);
                    // The overlap must reach four fifths of the shorter one. A band 10 to 110 and
                    // a run 20 to 130 share 90 against a shorter length of 100: 450 is at least
                    // 400, so the run is taken.
                    if (overlap > 0 && 5 * overlap >= 4 * std::min(end - start, t - o)) {
                        // The band shrinks to the common part, 20 to 110 in that case, so it spans
                        // only columns that its rows share. Over many rows it can fall below
                        // min_len, which is why the length is tested again at the end.
                        ob.band.start = static_cast<std::uint32_t>(std::max(start, o));
                        ob.band.end = static_cast<std::uint32_t>(std::min(end, t));
                        ob.band.bottom = static_cast<std::uint32_t>(r);
                        ob.touched = true;
                        taken = true;
                        break;
                    }
                }
                if (!taken) {
                    const auto row = static_cast<std::uint32_t>(r);
                    open.push_back({{static_cast<std::uint32_t>(o), static_cast<std::uint32_t>(t), row, row}, true});
                }
            }
            i = k;
        }
        std::vector<OpenBand> still;
        for (OpenBand& ob : open) {
            if (!ob.touched) {
                closed.push_back(ob.band);
                continue;
            }
            ob.touched = false;
            still.push_back(ob);
        }
        open = std::move(still);
    }
    // Bands that reach the last row were not closed in the loop and are added here.
    for (const OpenBand& ob : open) closed.push_back(ob.band);
    std::vector<Band> kept;
    for (const Band& b : closed) {
        const std::uint32_t th = b.bottom - b.top + 1;
        if (params.min_thick <= th && th <= params.max_thick && b.end - b.start + 1 >= params.min_len) kept.push_back(b);
    }
    return kept;
}

// Tests 1 to 4 can only reject. The fifth accepts as soon as one probed row is calm enough and
// rejects when none is.
bool raster_wall_like(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band) {
    if (row_len == 0) return false;
    const std::size_t rows = mask.size() / row_len;
    if (band.start > band.end || band.end >= row_len || band.top > band.bottom || band.bottom >= rows) return false;
    const std::size_t len = band.end - band.start + 1, th = band.bottom - band.top + 1;
    // 1. Long for its thickness.
    if (len < 4 * th) return false;
    // 2. Filled.
    if (fill_of(mask, row_len, band) < 0.3) return false;
    // 3. Even.
    if (!evenness(mask, row_len, band)) return false;
    // 4. Not between two half-dark rows.
    const std::size_t c = std::min(len / 4, 2 * th);
    // c cuts off both ends, where crossing walls would darken the neighbouring rows. For a length
    // of 100 and a thickness of 5 it is 10, which leaves 80 pixels.
    const auto inner = static_cast<std::int64_t>(band.end) - band.start - 2 * static_cast<std::int64_t>(c) + 1;
    if (band.top > 0 && band.bottom + 1 < rows && inner > 0) {
        const auto share = [&](std::size_t row) {
            return static_cast<double>(dark_in_row(mask, row_len, row, band.start + c, band.end - c)) /
                   static_cast<double>(inner);
        };
        const double f = share(band.top - 1), g = share(band.bottom + 1);
        // Both neighbouring rows have to be partly dark for a rejection; one clear or almost solid
        // side is enough to pass. A band at the edge of the image lacks a neighbour and skips the
        // test.
        if (0.08 <= f && f <= 0.6 && 0.08 <= g && g <= 0.6) return false;
    }
    // 5. Not broken into strokes along its whole length.
    const std::size_t d = len / 10, xs = band.start + d, xe = band.end - d;
    if (xs >= xe) return true;
    // The allowed number of strokes grows with the length in relation to the thickness: 80 pixels
    // at thickness 5 give 80 / 15 = 5, and 3 is the least.
    const std::size_t limit = std::max<std::size_t>(3, (xe - xs) / (3 * th));
    // The two outermost rows on each side. In a band one or two rows thick some of them coincide,
    // which merely repeats a probe.
    const std::array<std::size_t, 4> probes{band.top, std::min<std::size_t>(band.top + 1, band.bottom), band.bottom,
                                            band.bottom > band.top ? band.bottom - 1 : band.top};
    for (const std::size_t row : probes) {
        std::size_t falling = 0;
        for (std::size_t x = xs + 1; x <= xe; ++x) {
            // Counts the changes from dark to light, that is, the ends of strokes within the row.
            falling += mask[row * row_len + x - 1] != 0 && mask[row * row_len + x] == 0;
        }
        if (falling < limit) return true;
    }
    return false;
}

void raster_drop_isolated(std::vector<Found>& found, const DetectParams& params) {
    // Two and a half times min_len, rounded down: 12 gives 30 and 13 gives 32. The product is
    // formed in 64 bits so that it cannot overflow.
    const auto long_enough = static_cast<double>(5 * std::uint64_t{params.min_len} / 2);
    const double r = std::max(static_cast<double>(params.max_thick), 6.0);
    // Repeats until a round drops nothing, because a removed piece may have been the sole support
    // of another. Within a round the finds are compared with the set it started from, so their
    // order has no effect. Two short pieces close together support each other and stay.
    for (;;) {
        std::vector<Found> kept;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const Found& f = found[i];
            bool keep = along_length(f) >= long_enough;
            for (std::size_t k = 0; k < found.size() && !keep; ++k) {
                if (k == i) continue;
                keep = wd::dist_to_segment(f.a, found[k].a, found[k].b) <= r ||
                       wd::dist_to_segment(f.b, found[k].a, found[k].b) <= r;
            }
            if (keep) kept.push_back(f);
        }
        if (kept.size() == found.size()) return;
        found = std::move(kept);
    }
}

std::vector<Found> raster_detect(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                 const DetectParams& params) {
    std::vector<Found> found;
    // An image whose pixel count doesn't match its size gives no finds, which keeps the indexing
    // below within the data.
    if (width == 0 || height == 0 || gray.size() != std::size_t{width} * height) return found;
    const std::uint8_t threshold = raster_threshold(gray);
    std::vector<std::uint8_t> mask(gray.size());
    // Dark pixels must become exactly 1, since raster_bands looks for that value.
    for (std::size_t i = 0; i < gray.size(); ++i) mask[i] = gray[i] <= threshold;
    pass_finds(mask, width, height, params, false, found);
    // The same pass finds the upright walls in the transposed mask; width and height change
    // places, and the flag turns the coordinates back.
    pass_finds(wd::transposed(mask, width, height), height, width, params, true, found);
    // Runs after both passes, so that a short level piece can be held by an upright wall and the
    // other way round.
    raster_drop_isolated(found, params);
    // Longest first, so that the cut to 400 loses the shortest finds. At equal length, those of
    // the row pass stay ahead of those of the column pass.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& l, const Found& r) { return along_length(l) > along_length(r); });
    if (found.size() > 400) found.resize(400);
    return found;
}

std::vector<std::uint8_t> raster_open(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t r) {
    return razad_planer::morph::open(gray, width, height, r);
}

std::vector<Found> raster_refine(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                 const std::vector<Found>& found, std::uint32_t min_len, const GrayImage* fine) {
    namespace dist = razad_planer::dist;
    const std::vector<std::uint16_t> d = dist::distance(gray, width, height);
    // A section has to be half of min_len long and at least 10, so min_len = 30 asks for 15.
    const std::size_t min_sec = std::max<std::size_t>(10, min_len / 2);
    // Scale from the detection image to the fine one. It is 0 without a fine image, where hatch
    // returns before using it.
    const double s = fine ? static_cast<double>(fine->width) / std::max<std::uint32_t>(width, 1) : 0;
    auto hatch = [&](Point a, Point b, double t) {
        if (!fine) return wd::kNoHatch;
        return razad_planer::rasterhatch::hatch_of(fine->pixels, fine->width, fine->height, {a.x * s, a.y * s},
                                                   {b.x * s, b.y * s}, t * s);
    };
    std::vector<Found> out;
    for (const Found& f : found) {
        const auto w0 = static_cast<double>(f.thick_px);
        // Half the thickness plus 2 pixels of slack: a find 7 thick gives 3 + 2 = 5.
        const auto reach = static_cast<std::int64_t>(std::floor(static_cast<double>(f.thick_px) / 2)) + 2;
        const std::vector<double> samples = dist::thickness_along(d, width, height, f.a, f.b, reach);
        const std::vector<dist::Section> secs = dist::sections(samples, 7, min_sec);
        // A wall whose thickness changes along its length is replaced by one piece per section,
        // each measured and hatched by itself.
        if (secs.size() >= 2) {
            for (const dist::Section& sec : secs) {
                if (!(sec.thickness > 0)) continue;
                // Section bounds are fractions of the find's length, so a start of 0.25 lies a
                // quarter of the way from a to b.
                const Point e{f.a.x + sec.start * (f.b.x - f.a.x), f.a.y + sec.start * (f.b.y - f.a.y)};
                const Point g{f.a.x + sec.end * (f.b.x - f.a.x), f.a.y + sec.end * (f.b.y - f.a.y)};
                const double t = wd::coverage_thickness(fine, width, e, g, sec.thickness, w0);
                out.push_back({e, g, std::llround(sec.thickness), t, hatch(e, g, t), f.material, wd::kWall});
            }
            continue;
        }
        // Without a usable section the thickness from the detection stands in, so an unsplit find
        // is kept even when nothing could be measured.
        const double single = secs.empty() ? 0 : secs.front().thickness;
        const double c = single > 0 ? single : w0;
        const double t = wd::coverage_thickness(fine, width, f.a, f.b, c, w0);
        out.push_back({f.a, f.b, std::llround(c), t, hatch(f.a, f.b, t), f.material, f.kind});
    }
    return out;
}

std::vector<Found> raster_openings(const std::vector<Found>& walls, std::uint32_t width, std::uint32_t height,
                                   const GrayImage& fine, std::optional<double> pixels_per_metre) {
    std::vector<Found> found;
    if (width == 0 || fine.pixels.size() < std::size_t{fine.width} * fine.height) return found;
    const double s = static_cast<double>(fine.width) / width;
    // With a known scale a gap may be half a metre to three metres wide, 50 to 300 pixels at 100
    // pixels per metre. Without one the upper limit is a twentieth of the image diagonal, and the
    // lower one follows from the wall thickness alone.
    const double min_gap = pixels_per_metre ? 0.5 * *pixels_per_metre : 0.0;
    const double max_gap = pixels_per_metre ? 3.0 * *pixels_per_metre
                                            : 0.05 * std::sqrt(static_cast<double>(width) * width +
                                                               static_cast<double>(height) * height);
    // Half the side of the square searched in the fine image: at a scale of 4 it is 2, so 5 by 5
    // pixels. It is at least 1, which tolerates an arc slightly off the expected radius.
    const long kr = std::max(1L, std::lround(0.6 * s));
    // Whether the fine pixel at (fx, fy) lies in the image and is darker than 210.
    auto dark_pixel = [&](double fx, double fy) {
        return fx >= 0 && fy >= 0 && fx < fine.width && fy < fine.height &&
               fine.pixels[static_cast<std::size_t>(fy) * fine.width + static_cast<std::size_t>(fx)] < 210;
    };
    // A point of the detection image counts as dark when a fine pixel of the square around it is.
    auto dark_square = [&](Point q) {
        const double cx = std::round(q.x * s), cy = std::round(q.y * s);
        for (long dy = -kr; dy <= kr; ++dy)
            for (long dx = -kr; dx <= kr; ++dx)
                if (dark_pixel(cx + static_cast<double>(dx), cy + static_cast<double>(dy))) return true;
        return false;
    };
    for (std::size_t wi = 0; wi < walls.size(); ++wi) {
        const Found& w = walls[wi];
        const double len = std::hypot(w.b.x - w.a.x, w.b.y - w.a.y);
        if (!(len > 0)) continue;
        const Point p0 = w.a;
        const Point u{(w.b.x - w.a.x) / len, (w.b.y - w.a.y) / len};
        const Point v{-u.y, u.x};
        const double th = w.thickness, tw = std::max(th, 1.0), tol = std::max(th, 2.0);
        // The gap has to exceed the wall's own proportions as well: a wall 4 thick needs 6 pixels,
        // or 50 where the scale of 100 pixels per metre asks for more.
        const double min_g = std::max({min_gap, 1.5 * tw, 3.0});
        auto point = [&](double along, double across) {
            return Point{p0.x + along * u.x + across * v.x, p0.y + along * u.y + across * v.y};
        };
        // 1. The nearest neighbour after the wall's end and before its start.
        std::optional<double> after, before;
        auto offer_after = [&](double pos) {
            if (min_g <= pos - len && pos - len <= max_gap && (!after || pos < *after)) after = pos;
        };
        auto offer_before = [&](double pos) {
            if (min_g <= -pos && -pos <= max_gap && (!before || pos > *before)) before = pos;
        };
        for (std::size_t oi = 0; oi < walls.size(); ++oi) {
            const Found& o = walls[oi];
            const double olen = std::hypot(o.b.x - o.a.x, o.b.y - o.a.y);
            if (oi == wi || !(olen > 0)) continue;
            const double t0 = (o.a.x - p0.x) * u.x + (o.a.y - p0.y) * u.y, t1 = (o.b.x - p0.x) * u.x + (o.b.y - p0.y) * u.y;
            const double off0 = u.x * (o.a.y - p0.y) - u.y * (o.a.x - p0.x);
            const double off1 = u.x * (o.b.y - p0.y) - u.y * (o.b.x - p0.x);
            // The absolute value makes the direction of the other wall irrelevant. Above 0.999,
            // within about 2.6 degrees, it counts as parallel, and below 0.5, more than 60 degrees
            // apart, as crossing; angles in between bound no gap.
            const double cos = std::abs((o.b.x - o.a.x) * u.x + (o.b.y - o.a.y) * u.y) / olen;
            if (cos > 0.999) {
                if (std::max(std::abs(off0), std::abs(off1)) > tol || std::abs(o.thickness - tw) > 0.4 * tw + 1) continue;
                offer_after(std::min(t0, t1));
                offer_before(std::max(t0, t1));
            } else if (cos < 0.5) {
                // Both ends on the same side mean that the other wall doesn't reach this axis. An
                // end exactly on the axis gives a product of 0 and counts as meeting it. The
                // second test protects the division below.
                if (off0 * off1 > 0 || std::abs(off0 - off1) < 1e-9) continue;
                const double tc = t0 + off0 * (t1 - t0) / (off0 - off1);
                offer_after(tc - 0.5 * o.thickness);
                offer_before(tc + 0.5 * o.thickness);
            }
        }
        // 2. What the gap g0…g1 holds.
        auto examine = [&](double g0, double g1) {
            const double gl = g1 - g0;
            // The number of steps across the wall, about one per fine pixel: a scale of 4 and a
            // thickness of 5 give 20 steps and so 21 parallel test lines.
            long m = std::lround(s * tw);
            if (m < 4) m = 3;
            long starts = 0;
            bool previous = false;
            for (long i = 0; i <= m; ++i) {
                const double o = static_cast<double>(i) * tw / static_cast<double>(m) - tw / 2;
                int dark = 0;
                for (int j = 1; j <= 23; ++j) {
                    // The 23 samples span about 0.13 to 0.87 of the gap, which keeps the faces of
                    // the adjoining walls from being read as lines in it.
                    const Point q = point(g0 + (0.1 + 0.8 * j / 24) * gl, o);
                    dark += dark_pixel(std::round(q.x * s), std::round(q.y * s));
                }
                const bool line = dark > 18;
                // Neighbouring dark test lines belong to one drawn line, so only the change from
                // light to dark is counted.
                starts += line && !previous;
                previous = line;
            }
            // With m = 20 this takes eleven separate lines on 21 positions, so every second one is
            // dark: a dense pattern and not an opening.
            if (2 * starts > m) return;
            std::uint8_t kind = 0;
            if (starts >= 2) {
                kind = wd::kWindow;
            } else {
                double best = 0;
                // A door is sought as a quarter arc about either end of the gap, on either side of
                // the wall, with radii of 0.8, 0.9 and 1.0 of the gap. The best of these twelve
                // arcs counts.
                for (const auto& [hinge, toward] : {std::pair{g0, 1.0}, std::pair{g1, -1.0}})
                    for (const double side : {1.0, -1.0})
                        for (const double radius : {0.8 * gl, 0.9 * gl, 1.0 * gl}) {
                            int dark = 0;
                            for (int k = 1; k <= 15; ++k) {
                                const double alpha = k * std::numbers::pi / 32;
                                // The arc starts from the wall's face, half a thickness off the
                                // axis. Its 15 angles run from about 6 to 84 degrees, leaving out
                                // the points next to the wall and the leaf.
                                dark += dark_square(point(hinge + toward * radius * std::cos(alpha),
                                                          side * (radius * std::sin(alpha) + tw / 2)));
                            }
                            best = std::max(best, dark / 15.0);
                        }
                // Eleven of the 15 points have to be dark, as ten give only 0.67.
                if (best >= 0.7) kind = wd::kDoor;
            }
            if (kind != 0) found.push_back({point(g0, 0), point(g1, 0), w.thick_px, w.thickness, wd::kNoHatch, w.material, kind});
        };
        if (after) examine(len, *after);
        if (before) examine(*before, 0);
    }
    // 3. One opening per gap: it is found from both of its walls.
    std::vector<Found> kept;
    for (const Found& f : found) {
        const Point mid{(f.a.x + f.b.x) / 2, (f.a.y + f.b.y) / 2};
        // The two finds of one gap have their ends swapped, so midpoints are compared, which are
        // the same either way round.
        const bool twin = std::any_of(kept.begin(), kept.end(), [&](const Found& k) {
            return std::hypot((k.a.x + k.b.x) / 2 - mid.x, (k.a.y + k.b.y) / 2 - mid.y) < std::max(f.thickness, 2.0);
        });
        if (!twin) kept.push_back(f);
    }
    return kept;
}

DetectParams raster_params(std::uint32_t width, std::uint32_t height) {
    // In 64 bits, so that three times the longer side cannot overflow. A side of 2000 gives 60, 4
    // and 50; the floors 12, 3 and 8 apply to small images. The values are assigned by position,
    // so they must follow the field order of DetectParams.
    const std::uint64_t m = std::max(width, height);
    return {static_cast<std::uint32_t>(std::max<std::uint64_t>(12, 3 * m / 100)),
            static_cast<std::uint32_t>(std::max<std::uint64_t>(3, m / 500)),
            static_cast<std::uint32_t>(std::max<std::uint64_t>(8, m / 40))};
}

std::uint32_t raster_radius(std::optional<double> pixels_per_metre) {
    if (!pixels_per_metre) return 0;
    // 100 pixels per metre give (6 - 1) / 2 = 2.5 and so a radius of 2; below 50 the result is 0.
    const double r = std::floor(std::max(0.0, (*pixels_per_metre * 0.06 - 1) * 0.5));
    // Converting a double beyond the range of the integer type is undefined, so large values are
    // capped first.
    return r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
}

std::vector<Found> raster_run(const GrayImage& gray, const GrayImage* fine, std::optional<double> pixels_per_metre,
                              std::span<const wd::Area> areas) {
    const std::uint32_t w = gray.width, h = gray.height;
    std::vector<std::uint8_t> pixels = gray.pixels;
    // 1. Every pixel whose centre lies outside one of the areas is made white.
    if (w > 0 && h > 0 && pixels.size() >= std::size_t{w} * h) {
        for (std::uint32_t row = 0; row < h; ++row)
            for (std::uint32_t col = 0; col < w; ++col) {
                const double x = (col + 0.5) / w, y = (row + 0.5) / h;
                // A pixel has to lie in every area to keep its grey, so several areas act through
                // their intersection, and an empty list leaves the image as it is. Areas are given
                // as fractions of the image: in a width of 10 the first column's centre is at
                // 0.05.
                const bool outside = std::any_of(areas.begin(), areas.end(), [&](const wd::Area& a) {
                    return !(a[0] <= x && x <= a[2] && a[1] <= y && y <= a[3]);
                });
                if (outside) pixels[std::size_t{row} * w + col] = 255;
            }
    }
    // 2.–6. Opened, detected, refined, and the openings added.
    const std::vector<std::uint8_t> opened = raster_open(pixels, w, h, raster_radius(pixels_per_metre));
    const DetectParams params = raster_params(w, h);
    std::vector<Found> refined =
        raster_refine(opened, w, h, raster_detect(opened, w, h, params), params.min_len, fine);
    // Openings need the fine image and are skipped without it. They are searched among the refined
    // walls, whose measured thickness sets the tolerances, and appended after them.
    if (fine) {
        const std::vector<Found> openings = raster_openings(refined, w, h, *fine, pixels_per_metre);
        refined.insert(refined.end(), openings.begin(), openings.end());
    }
    return refined;
}

}  // namespace razad_test::reference
