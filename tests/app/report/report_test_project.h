#pragma once
// Points of a report test project: origins, and measured points with one manual value at the
// original level per origin.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/model_project.h"

namespace report_test {

inline razad_shared::model::Floor floor(std::string id, std::string name) {
    razad_shared::model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    return f;
}

inline razad_shared::model::MeasurementPoint point(std::string id, double x, double y,
                                                   razad_shared::model::PointKind kind) {
    razad_shared::model::MeasurementPoint p;
    p.label = id;
    p.id = std::move(id);
    p.x = x;
    p.y = y;
    p.kind = kind;
    return p;
}

inline razad_shared::model::MeasurementPoint origin(std::string id, double x, double y) {
    return point(std::move(id), x, y, razad_shared::model::PointKind::Origin);
}

// A measured point with one measurement per (origin id, dBm); an empty origin id: a measurement
// without origin.
inline razad_shared::model::MeasurementPoint measured(std::string id, double x, double y,
                                                      const std::vector<std::pair<std::string, std::int32_t>>& values) {
    razad_shared::model::MeasurementPoint p = point(std::move(id), x, y, razad_shared::model::PointKind::Measurement);
    for (const auto& [from, dbm] : values) {
        razad_shared::model::Measurement m;
        if (!from.empty()) m.origin_id = from;
        m.manual[0] = dbm;
        p.measurements.push_back(std::move(m));
    }
    return p;
}

}  // namespace report_test
