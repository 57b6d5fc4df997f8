#pragma once
// Plan states shared in a live session.
#include <vector>

#include "shared/model_plan.h"

namespace razad_shared::live {

// A copy of the floors, in order, with what describes their plan images neutralised: `has_plan`
// false and no `plan_hash`. Whether a floor has a plan image never counts as a change of the list.
std::vector<model::Floor> strip_plan_flags(const std::vector<model::Floor>& floors);

}  // namespace razad_shared::live
