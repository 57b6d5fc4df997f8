#pragma once
// The vector content of one CAD PDF page, as the PDF reader collects it, and the wall candidates
// found in it. Coordinates and lengths are page units: PDF points after every transform, y
// pointing down from the top edge of the displayed (rotated) page.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/model_plan.h"
#include "shared/walltype.h"

namespace razad_planer::vecwalls {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

using Rgb = std::array<std::uint8_t, 3>;

// One straight stroke.
struct VecSeg {
    Point a;
    Point b;
    // Line width in page units.
    double width = 0;
    // Path key of the path object the stroke came from.
    std::uint32_t path = 0;
    Rgb rgb{};
    bool operator==(const VecSeg&) const = default;
};

// One filled sub-path of at least three points (the closing point not repeated).
struct VecFill {
    std::vector<Point> pts;
    std::uint32_t path = 0;
    Rgb rgb{};
    bool operator==(const VecFill&) const = default;
};

// One page: strokes and fills in reading order, a box (x0, y0, x1, y1) per text object, the
// denominators of the drawing scales written on the page, and the displayed page size.
struct VecPage {
    std::vector<VecSeg> segs;
    std::vector<VecFill> fills;
    std::vector<std::array<double, 4>> texts;
    std::vector<std::uint32_t> scales;
    double width = 0;
    double height = 0;
    bool operator==(const VecPage&) const = default;
};

// The comparable part of a wall candidate.
struct Feature {
    // Line width of the stroke(s); 0 for a filled shape; the mean of both for a stroke pair.
    double line_width = 0;
    double thickness = 0;
    Rgb rgb{};
    razad_shared::walltype::Hatch hatch = razad_shared::walltype::Hatch::None;
    // 0 thick stroke, 1 stroke pair, 2 filled shape, 3 thin stroke.
    std::uint8_t source = 0;
    bool solid = false;
    bool operator==(const Feature&) const = default;
};

// One wall candidate: a centre line from `a` to `b` with its feature.
struct Candidate {
    std::optional<std::string> wall_type;
    Feature feature;
    Point a;
    Point b;
    razad_shared::model::WallMaterial material = razad_shared::model::WallMaterial::Concrete;
    bool operator==(const Candidate&) const = default;
};

// The denominators N of the scale texts "1:N" in a text, in order of appearance: a "1" not after a
// digit or full stop, blanks, ":", blanks and a run of digits that is no decimal number and one of
// 10, 20, 25, 50, 75, 100, 200, 250, 500, 1000.
std::vector<std::uint32_t> parse_scales(std::string_view text);

}  // namespace razad_planer::vecwalls
