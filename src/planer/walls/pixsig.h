#pragma once
// The look of a wall in the gray plan picture: the width of its dark band, or the spacing of a
// pair of parallel lines, measured on nine cross-sections.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace razad_planer::pixsig {

struct PixSig {
    // Two parallel runs at a steady spacing.
    bool paired = false;
    // Pixels between the middles of the two runs; read only when `paired`.
    double spacing = 0;
    // Width of the dark run at the wall, or the mean width of the pair's runs.
    double thickness = 0;
    bool operator==(const PixSig&) const = default;
};

// One cross-section: (offset across the wall, gray value), offsets ascending, positions outside
// the image left out.
using Profile = std::vector<std::pair<int, std::uint8_t>>;
// A dark run of a profile: first and last offset, both included.
using Run = std::pair<int, int>;

// The dark runs of a profile (darker than its lightest value less max(15 %, 25)).
std::vector<Run> runs(const Profile& profile);

// The element at index n / 2 of the sorted list (the upper middle for an even length).
double median(std::vector<double> values);

// The signature of the segment (x1, y1)–(x2, y2) in pixels of the gray image; none for a segment
// shorter than 4 pixels, a short buffer, or fewer than 5 usable cross-sections.
std::optional<PixSig> signature(std::span<const std::uint8_t> gray, std::size_t width, std::size_t height, double x1,
                                double y1, double x2, double y2);

}  // namespace razad_planer::pixsig
