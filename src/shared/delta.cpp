#include "shared/delta.h"

#include "shared/hash.h"
#include "shared/json.h"
#include "shared/live.h"

namespace razad_shared::delta {

ElemHashes elem_hashes(const std::vector<model::Wall>& walls, const std::vector<model::MeasurementPoint>& points,
                       const std::vector<model::IgnoreZone>& zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices) {
    ElemHashes out;
    out.reserve(walls.size() + points.size() + zones.size() + 2);
    std::string text;  // one buffer for every element's text
    auto hash_of = [&text](const auto& value) {
        text.clear();
        json::append_compact(text, value);
        return hash::fnv1a_hex(text);
    };
    auto each = [&](ElemKind kind, const auto& list) {
        for (const auto& e : list) out.insert_or_assign(ElemKey{kind, e.id}, hash_of(e));
    };
    each(ElemKind::Wall, walls);
    each(ElemKind::Point, points);
    each(ElemKind::Zone, zones);
    out.insert_or_assign(ElemKey{ElemKind::Floors, ""}, hash_of(live::strip_plan_flags(floors)));
    out.insert_or_assign(ElemKey{ElemKind::Devices, ""}, hash_of(devices));
    return out;
}

}  // namespace razad_shared::delta
