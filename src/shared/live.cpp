#include "shared/live.h"

namespace razad_shared::live {

std::vector<model::Floor> strip_plan_flags(const std::vector<model::Floor>& floors) {
    std::vector<model::Floor> out = floors;
    for (model::Floor& f : out) {
        f.has_plan = false;
        f.plan_hash.reset();
    }
    return out;
}

}  // namespace razad_shared::live
