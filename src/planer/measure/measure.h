#pragma once
// The parts of the measurement workflow that the canvas calls: the labels of new points and the
// state that placing points, origins and notes changes. The measurement workflow builds the rest
// (senders, captures, readings) on this.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/model.h"

namespace razad_planer {

// The measurement-capture state of the editor.
struct MeasureState {
    // The point whose capture is running, by id.
    std::optional<std::string> capture;
    // The origin that new measurements refer to, by id.
    std::optional<std::string> active_origin;
    // The measurement shown in the inspector of the selected point.
    std::size_t shown_measurement = 0;
};

namespace measure {

// The number of a label of a point of this kind ("M7", "MP 7", "M-7" → 7), none when it has none.
std::optional<std::uint32_t> label_number(std::string_view label, razad_shared::model::PointKind kind);
// The one-letter prefix of a kind: "M", "U" or "N".
std::string_view label_prefix(razad_shared::model::PointKind kind);

// The label for a new point of the kind: its prefix and the highest number in use plus one.
template <class Points>
std::string next_label(const Points& points, razad_shared::model::PointKind kind) {
    std::uint64_t highest = 0;
    for (const auto& p : points)
        if (p.kind == kind)
            if (auto n = label_number(p.label, kind); n && *n > highest) highest = *n;
    return std::string(label_prefix(kind)) + std::to_string(highest + 1);
}

}  // namespace measure
}  // namespace razad_planer
