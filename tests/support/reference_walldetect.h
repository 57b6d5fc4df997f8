#pragma once
// The recognition of walls, doors and windows in a plan bitmap as its stages read, plainly and
// nothing more: the threshold, the dark mask, the bands of the rows and of the columns, the test
// of a band that looks like a wall, the drop of short finds standing alone, the thickness and
// hatch refinement, the opening of thin strokes and the search for doors and windows in the gaps
// between wall pieces. It keeps none of the rules the program grew beyond them (stairs, scale bars,
// lettering, hatchings beside walls, double lines, leaves, walls found twice), so that the program
// can be held to give at least what these stages give. Slow where the plain way is slow.
//
// Everything is in pixels of the detection image; the fine image is the floor's finer copy (at
// most 4000 pixels on its longer side) that the refinement and the opening search read.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_test::reference {

// The run on a detection image (gray bytes, width × height) with its fine image and the plan's
// pixels per metre (none: no scale), as the detection thread does it: the areas masked (fractions
// of the plan; none: the whole plan), thin strokes opened away, walls detected and refined, then
// doors and windows.
std::vector<razad_planer::walldetect::Found> raster_run(const razad_planer::walldetect::GrayImage& gray,
                                                        const razad_planer::walldetect::GrayImage* fine,
                                                        std::optional<double> pixels_per_metre,
                                                        std::span<const razad_planer::walldetect::Area> areas = {});

// The steps, for tests.
std::vector<razad_planer::walldetect::Found> raster_detect(std::span<const std::uint8_t> gray, std::uint32_t width,
                                                           std::uint32_t height,
                                                           const razad_planer::walldetect::DetectParams& params);
std::vector<std::uint8_t> raster_open(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t r);
std::vector<razad_planer::walldetect::Found> raster_openings(const std::vector<razad_planer::walldetect::Found>& walls,
                                                             std::uint32_t width, std::uint32_t height,
                                                             const razad_planer::walldetect::GrayImage& fine,
                                                             std::optional<double> pixels_per_metre);

// The parts of `raster_detect`: Otsu's threshold from 128, capped at 160; the bands of a 0/1 mask
// (gaps already closed); whether a band looks like a wall; the short finds standing alone dropped,
// pass after pass.
std::uint8_t raster_threshold(std::span<const std::uint8_t> gray);
std::vector<razad_planer::walldetect::Band> raster_bands(std::span<const std::uint8_t> mask, std::size_t row_len,
                                                         std::size_t rows,
                                                         const razad_planer::walldetect::DetectParams& params);
bool raster_wall_like(std::span<const std::uint8_t> mask, std::size_t row_len,
                      const razad_planer::walldetect::Band& band);
void raster_drop_isolated(std::vector<razad_planer::walldetect::Found>& found,
                          const razad_planer::walldetect::DetectParams& params);

// Each wall measured along its length, cut where its thickness steps to a new stable level, each
// piece measured again across it in the fine image (none: no fine image) and its hatch read there.
std::vector<razad_planer::walldetect::Found> raster_refine(std::span<const std::uint8_t> gray, std::uint32_t width,
                                                           std::uint32_t height,
                                                           const std::vector<razad_planer::walldetect::Found>& found,
                                                           std::uint32_t min_len,
                                                           const razad_planer::walldetect::GrayImage* fine);

// The run's limits for a detection image of width × height, and its opening radius at the plan's
// scale (0 without one).
razad_planer::walldetect::DetectParams raster_params(std::uint32_t width, std::uint32_t height);
std::uint32_t raster_radius(std::optional<double> pixels_per_metre);

}  // namespace razad_test::reference
