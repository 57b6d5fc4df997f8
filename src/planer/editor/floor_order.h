#pragma once
// Reordering the floors by dragging a floor tab.
#include <string>
#include <vector>

#include "shared/model_plan.h"

namespace razad_planer::floor_order {

// The place a tab dropped at pointer x takes among the drawn tabs: the first tab whose centre lies
// right of x, else the end.
std::size_t insertion_index(const std::vector<float>& tab_centres, float x);

// Moves the dragged floor to the insertion place among the drawn tabs (ids in drawing order; a
// floor being renamed has no tab). True when the order changed.
bool move_floor(std::vector<razad_shared::model::Floor>& floors, const std::vector<std::string>& drawn,
                const std::string& dragged, std::size_t insertion);

}  // namespace razad_planer::floor_order
