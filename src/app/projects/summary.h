#pragma once
// The measurement summary of a project: one row per measurement of its measurement points.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "shared/model.h"
#include "shared/rssi.h"

namespace veriroz_razad::app {

// The cells of one row of the summary.
struct SummaryRow {
    std::string point;   // "Punkt"
    std::string origin;  // "Von": the origin's label, or "–"
    std::string sender;  // "Sender"
    razad_shared::model::DeviceCategory category = razad_shared::model::DeviceCategory::Unknown;
    // The sender's energy level in percent, from the measuring work's sender list.
    std::optional<std::uint8_t> energy;
    std::string source;                // "Quelle"
    std::array<std::string, 3> levels;  // "Original", "Repeater L1", "Repeater L2"
    // The best value and its level; the cell text "-62 dBm · Original" or "– · –".
    std::optional<std::int32_t> best;
    std::string best_text;
    razad_shared::rssi::Grade grade = razad_shared::rssi::Grade::NoValues;
};

// The rows of the points (one per measurement, one for a point without), in order; `all` names
// the origins, the grades are against `threshold`, `energy` gives a sender's energy level.
std::vector<SummaryRow> summary_rows(const std::vector<const razad_shared::model::MeasurementPoint*>& points,
                                     const std::vector<razad_shared::model::MeasurementPoint>& all,
                                     std::int32_t threshold,
                                     const std::function<std::optional<std::uint8_t>(const std::string&)>& energy);

// The text colour of a grade.
ImU32 grade_colour(razad_shared::rssi::Grade grade);

}  // namespace veriroz_razad::app
