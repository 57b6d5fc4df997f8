#pragma once
// The floors a report and its tables go through, and which floor an element lies on.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/model_project.h"

namespace veriroz_razad::report {

// (id, name) of every floor in project order; a project without floors is the one plan
// ("main", "Grundriss").
inline std::vector<std::pair<std::string_view, std::string_view>> floor_entries(
    const razad_shared::model::Project& project) {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    for (const auto& floor : project.floors) out.emplace_back(floor.id, floor.name);
    if (out.empty()) out.emplace_back("main", "Grundriss");
    return out;
}

// Whether an element with this floor id lies on `floor`; one without a floor id lies on the
// default floor and on no other.
inline bool on_floor(const std::optional<std::string>& id, std::string_view floor, std::string_view default_floor) {
    return id ? *id == floor : floor == default_floor;
}

}  // namespace veriroz_razad::report
