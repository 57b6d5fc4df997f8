#pragma once
// Internal to the raster wall detection, not part of its interface (that is walldetect.h): what
// its files share. walldetect.cpp finds the bands and runs the recognition, walldrops.cpp holds the
// rules that drop finds which are no walls, wallthick.cpp refines the thickness.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <span>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::walldetect::detail {

// The band detection's helpers that the drops use too (walldetect.cpp).
std::uint8_t threshold_of(std::span<const std::uint8_t> gray);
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
};

Beside beside(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t lines, long top, long bottom,
              long side, std::size_t x0, std::size_t x1, long th);

// The drop that `detect` runs besides the public ones (walldrops.cpp).
void drop_scale_bars(std::vector<Found>& found, const DetectParams& params, double opening);

inline double length_of(const Found& f) { return std::abs(f.b.x - f.a.x) + std::abs(f.b.y - f.a.y); }

// Truncates towards zero and saturates at 0 and at the largest value.
inline std::uint32_t to_whole(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

}  // namespace razad_planer::walldetect::detail
