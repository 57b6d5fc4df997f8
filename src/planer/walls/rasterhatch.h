#pragma once
// The hatch pattern inside a wall of the fine plan image, and the built-in wall type it stands for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::rasterhatch {

using walldetect::Point;

// One sampled pixel of the inside of a wall: its position and darkness (255 − gray) / 255.
struct Sample {
    std::int64_t x = 0;
    std::int64_t y = 0;
    double dark = 0;
};

// Which lines `line_score` groups the samples by.
enum class Key { Y, XMinusY, X, XPlusY };

// The hatch code of the wall a–b of thickness `th` (all in fine pixels); `walldetect::kNoHatch`
// when it cannot be decided.
std::uint8_t hatch_of(std::span<const std::uint8_t> fine, std::uint32_t fw, std::uint32_t fh, Point a, Point b,
                      double th);

// 0…1: how well the darkness is constant along the lines of equal key and differs between them.
double line_score(std::span<const Sample> samples, Key key);

// The built-in wall type drawn with this hatch; none for no hatch, lengthwise stripes, solid and
// undetermined codes.
std::optional<std::string> type_for_hatch(std::uint8_t code);

}  // namespace razad_planer::rasterhatch
