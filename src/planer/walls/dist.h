#pragma once
// Distances inside the dark parts of a gray image, and the thickness of a wall measured with them.
#include <cstdint>
#include <span>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::dist {

using walldetect::Point;

// Chessboard distance of every dark pixel (gray < 128) to the nearest light pixel or to the
// outside of the image; 0 for light pixels.
std::vector<std::uint16_t> distance(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height);

// Thickness samples along a–b, one per pixel of length: across the wall within `radius` pixels,
// 2·c − 1 for the deepest distance c met, 0 where nothing dark was met. Empty for a wall shorter
// than one pixel or a distance image that is too small.
std::vector<double> thickness_along(std::span<const std::uint16_t> distances, std::uint32_t width,
                                    std::uint32_t height, Point a, Point b, std::int64_t radius);

// A stretch of a wall: start and end as fractions of its length, its thickness in pixels.
struct Section {
    double start = 0;
    double end = 0;
    double thickness = 0;
    bool operator==(const Section&) const = default;
};

// The stretches of steady thickness: cut where the smoothed samples jump to a new level that holds
// for at least `min_sec` samples.
std::vector<Section> sections(std::span<const double> samples, std::size_t window, std::size_t min_sec);

// The element at index n / 2 of the sorted values (the upper middle for an even count); 0 when empty.
double median(std::span<const double> values);

}  // namespace razad_planer::dist
