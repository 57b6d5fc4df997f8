#pragma once
// Finding walls by example: the wall feature under a clicked pixel of the gray plan picture, the
// mean gray under a segment, and the finder's state kept by the editor.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "planer/walls/pdfwalls.h"
#include "planer/walls/pixsig.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/walldetect.h"

namespace razad_planer::wallfind {

// The dark band under a click: its thickness (the shorter dark run through the seed pixel), the
// mean gray around its centre and the ends of its centre line (top/left end first).
struct RasterFeature {
    double thickness = 0;
    double gray = 0;
    walldetect::Point a;
    walldetect::Point b;
    bool operator==(const RasterFeature&) const = default;
};

// The band at pixel (x, y) (inside the image) or at the nearest dark pixel within 4 pixels in each
// axis; none when there is no dark pixel there.
std::optional<RasterFeature> raster_feature(std::span<const std::uint8_t> gray, std::size_t width,
                                            std::size_t height, std::size_t x, std::size_t y);

// The mean gray of 21 samples along the segment x1, y1, x2, y2 (pixels); 0 when none falls inside.
double mean_gray(std::span<const std::uint8_t> gray, std::size_t width, std::size_t height,
                 const std::array<double, 4>& segment);

// One clicked example: a candidate of the PDF line work, or a band of the plan picture.
struct Example {
    struct Vector {
        vecwalls::Feature feature;
    };
    struct Raster {
        double thickness = 0;
        double gray = 0;
    };
    std::variant<Vector, Raster> value;
};

// A raster detection over a floor's gray picture kept for further example clicks, with the mean
// gray under every wall. It belongs to that picture: floor, size and a digest of its bytes, and to
// the floor's scale it was detected with (pixels per metre; none without a plan width).
struct RasterFound {
    std::string floor;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t digest = 0;
    std::optional<double> pixels_per_metre;
    std::vector<std::pair<walldetect::Found, double>> walls;
};

// The finder's state in the editor: the CAD PDF side (pages read, their walls, the page choice)
// and the examples.
struct WallFind : PdfFind {
    // Example mode: clicks of the wall tool add examples.
    bool picking = false;
    std::vector<Example> examples;
    // One entry per vector example, in their order.
    std::vector<std::optional<pixsig::PixSig>> example_sigs;
    std::optional<RasterFound> raster_found;
};

// A digest of a gray picture, to tell whether a kept detection still belongs to it.
std::uint64_t digest_of(std::span<const std::uint8_t> gray);

}  // namespace razad_planer::wallfind
