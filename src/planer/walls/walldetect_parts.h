#pragma once
// Internal to the raster wall detection, not part of its interface (that is walldetect.h): what
// its files share. walldetect.cpp finds the bands and runs the recognition, walldrops.cpp holds the
// rules that drop finds which are no walls, wallthick.cpp refines the thickness.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::walldetect::detail {

// The band detection's helpers that the drops use too (walldetect.cpp).
// Otsu's threshold of the gray values (of their histogram), starting at 128 and capped at 160.
std::uint8_t threshold_of(std::span<const std::uint8_t> gray);
std::uint8_t otsu(const std::array<std::uint64_t, 256>& histogram);
bool in_line(const Found& s, const Found& t);
double gap_between(const Found& s, const Found& t);

// What one side of a band shows in a mask (1 dark) over columns x0…x1: the pitch of the regular run
// of strokes in the first row beyond the band's ink (rows darker than 60 %, within the band's
// thickness `th`, are its ink), 0 when that row shows none; and whether beyond it, within two such
// pitches, a line runs along the band, crossing the strokes: then they are a tile grid's, a floor
// beside the band, not a hatching it lies in.
struct Beside {
    double pitch = 0;
    bool tiles = false;
    long line = 0;  // with `tiles`, the rows that line takes across
};

Beside beside(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t lines, long top, long bottom,
              long side, std::size_t x0, std::size_t x1, long th);

// The finds of a list by where they lie (walldrops.cpp): each is filed in the cells of a grid that
// the box of its centre line covers, so that a question about the finds near one looks only at the
// finds filed around it, not at the whole list; a picture of speckles gives thousands of finds.
class Nearby {
public:
    // Files the finds of `found` for which `filed` is set, every find when it is empty.
    explicit Nearby(std::span<const Found> found, std::span<const char> filed = {});
    // Whether `fn` (the place of a find in the list) holds for a find whose centre line's box comes
    // within `along` along `f`'s line and `across` across it of the box of `f`'s centre line; it
    // is asked of those and a few more beside them, of some more than once, until it holds.
    template <class Fn>
    bool any(const Found& f, double along, double across, Fn&& fn) const {
        const Cells cells = cells_around(f, along, across);
        for (std::size_t r = cells.r0; r <= cells.r1; ++r)
            for (std::size_t c = r * columns_ + cells.c0; c <= r * columns_ + cells.c1; ++c)
                for (std::size_t k = start_[c]; k < start_[c + 1]; ++k)
                    if (fn(filed_[k])) return true;
        return false;
    }
    // As `any`, but for the finds for which `gone` held at an earlier question of this kind: they
    // are put aside for good, so that later ones pass them by (`any` still sees them).
    template <class Gone, class Fn>
    bool any_left(const Found& f, double along, double across, Gone&& gone, Fn&& fn) {
        const Cells cells = cells_around(f, along, across);
        for (std::size_t r = cells.r0; r <= cells.r1; ++r)
            for (std::size_t c = r * columns_ + cells.c0; c <= r * columns_ + cells.c1; ++c) {
                std::size_t& end = end_[c];
                for (std::size_t k = start_[c]; k < end;) {
                    if (gone(filed_[k])) {
                        std::swap(filed_[k], filed_[--end]);
                        continue;
                    }
                    if (fn(filed_[k++])) return true;
                }
            }
        return false;
    }
    // The thickest find filed, in whole pixels (0 for none).
    double thickest() const { return thickest_; }

private:
    // The rows r0 … r1 and columns c0 … c1 of the cells that the box of `f`'s centre line, grown by
    // `along` along its line and `across` across it, covers.
    struct Cells {
        std::size_t r0, r1, c0, c1;
    };
    Cells cells_around(const Found& f, double along, double across) const {
        const bool vertical = f.a.x == f.b.x;
        const double dx = vertical ? across : along, dy = vertical ? along : across;
        return {row(std::min(f.a.y, f.b.y) - dy), row(std::max(f.a.y, f.b.y) + dy),
                column(std::min(f.a.x, f.b.x) - dx), column(std::max(f.a.x, f.b.x) + dx)};
    }
    std::size_t column(double x) const { return cell_of((x - x0_) / cell_, columns_); }
    std::size_t row(double y) const { return cell_of((y - y0_) / cell_, rows_); }
    static std::size_t cell_of(double at, std::size_t cells) {
        const double c = std::floor(at);
        return c >= 0 ? static_cast<std::size_t>(std::min(c, static_cast<double>(cells - 1))) : 0;
    }
    double x0_ = 0, y0_ = 0, cell_ = 1, thickest_ = 0;
    std::size_t columns_ = 1, rows_ = 1;
    // The finds filed in cell c: filed_[start_[c]] … filed_[start_[c + 1] − 1], those put aside by
    // `any_left` from filed_[end_[c]] on.
    std::vector<std::size_t> start_, end_, filed_;
};

// How far across its line a find `th` thick lies from one it lies in line with (`in_line`): half
// the thicker one, which is about as thick, and a pixel.
inline double in_line_reach(std::int64_t th) {
    return std::max(0.0, (static_cast<double>(th) + 1) / 1.2) + 1;
}

// The drop that `detect` runs besides the public ones (walldrops.cpp); `drawn` (width × height
// gray bytes) is the picture the finds were found in, where a scale bar shows its frame.
void drop_scale_bars(std::vector<Found>& found, const DetectParams& params, double opening,
                     std::span<const std::uint8_t> drawn, std::uint32_t width, std::uint32_t height);

// A pen's line standing alone is no wall (walldrops.cpp): a find no thicker than the opening's
// square (its radius `radius`), and thinner than it across as the fine image measures its ink
// (`thickness`), with paper on both sides of it out to the thinnest wall along nine tenths of it in
// `drawn` (the detection image before the opening), is dropped. It is a line the opening is there
// to remove (the sheet's frame, a table's edge), which the detection image's reduction, taking the
// darkest pixel of a block, or a scan's blur widened past the opening at the threshold. A wall's
// face drawn heavy, a floor's tiles meeting it, stays.
void drop_pen_lines(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                    std::uint32_t height, std::uint32_t radius, double pixels_per_metre);

inline double length_of(const Found& f) { return std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y); }

// Truncates towards zero and saturates at 0 and at the largest value.
inline std::uint32_t to_whole(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

}  // namespace razad_planer::walldetect::detail
