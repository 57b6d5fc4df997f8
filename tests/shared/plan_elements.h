#pragma once
// Small plan elements for the tests of plan-state functions: only the fields a case varies are
// arguments, the rest keeps the record's defaults.
#include <cstdint>
#include <optional>
#include <string>

#include "shared/model_measurement.h"
#include "shared/model_plan.h"

namespace razad_test {

// A wall from (x1, 0) to (1, 0).
inline razad_shared::model::Wall wall(std::string id, double x1, std::optional<std::string> floor = std::nullopt) {
    razad_shared::model::Wall w;
    w.id = std::move(id);
    w.x1 = x1;
    w.x2 = 1;
    w.floor_id = std::move(floor);
    return w;
}
// A point without measurements at (x, 0).
inline razad_shared::model::MeasurementPoint point(std::string id, std::string label, double x = 0.5) {
    razad_shared::model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.x = x;
    return p;
}
// A zone from (0, 0) to (x2, 1).
inline razad_shared::model::IgnoreZone zone(std::string id, double x2 = 1) {
    razad_shared::model::IgnoreZone z;
    z.id = std::move(id);
    z.x2 = x2;
    z.y2 = 1;
    return z;
}
inline razad_shared::model::Floor floor(std::string id, std::string name, bool has_plan = false) {
    razad_shared::model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    f.has_plan = has_plan;
    return f;
}
// A rocker switch device seen `count` times.
inline razad_shared::model::FoundDevice device(std::string id, std::uint32_t count) {
    razad_shared::model::FoundDevice d;
    d.id = std::move(id);
    d.rorg = 0xF6;
    d.count = count;
    return d;
}

}  // namespace razad_test
