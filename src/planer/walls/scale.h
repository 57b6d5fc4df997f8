#pragma once
// The plan scale: the real length typed for a distance drawn with the scale tool.
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace razad_planer::scale {

// Whether a length in metres may be a plan's width or a typed length: a finite number strictly
// between 0.05 and 10000. The one rule for the scale window and the scale offer.
bool possible_width(double metres);

// The typed length in metres: trimmed, commas read as points; none unless it is a possible width.
std::optional<double> typed_length(std::string_view text);

// The plan width in metres from the real length of a drawn distance `d` (in plan widths) on a plan
// `plan_pixels` wide. Refused with a German message when the distance covers less than a pixel
// of the plan, or when the width would lie outside the bounds of a typed length (0.05 to 10000).
razad_platform::Result<double> plan_width(double length_m, double d, double plan_pixels);

}  // namespace razad_planer::scale
