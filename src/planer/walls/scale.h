#pragma once
// The plan scale: the real length typed for a distance drawn with the scale tool.
#include <optional>
#include <string_view>

namespace razad_planer::scale {

// The typed length in metres: trimmed, commas read as points; none unless it is a finite number
// strictly between 0.05 and 10000.
std::optional<double> typed_length(std::string_view text);

}  // namespace razad_planer::scale
