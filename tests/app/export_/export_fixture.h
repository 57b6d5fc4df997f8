/*
 * Builds model values for export tests from a few arguments, so that a test names just what
 * matters to it. The functions share no state and return fresh objects; they are inline so that
 * several test sources can include the header.
 */
#pragma once
// Points and measurements for the export tests.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "shared/model_project.h"

namespace export_test {

namespace model = razad_shared::model;

// Statistics of a level that received telegrams.
inline model::HopStats received(std::int32_t avg, std::int32_t min, std::int32_t max, std::uint32_t count,
                                std::uint32_t subtels) {
    // The average is taken as given, not worked out from min and max. Mind the order of the
    // arguments: average first, counts last.
    model::HopStats s;
    s.count = count;
    s.subtel_count = subtels;
    s.avg_dbm = avg;
    s.min_dbm = min;
    s.max_dbm = max;
    return s;
}

inline model::MeasurementPoint point(std::string id, std::string label, std::optional<std::string> floor = std::nullopt,
                                     model::PointKind kind = model::PointKind::Measurement) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.floor_id = std::move(floor);
    p.kind = kind;
    return p;
}

// A measurement of one device for an origin.
inline model::Measurement of_device(std::optional<std::string> origin, std::string sender,
                                    model::DeviceCategory category, std::string eep) {
    // Only these four fields are set; statistics must be added by the caller.
    model::Measurement m;
    m.origin_id = std::move(origin);
    m.sender_id = std::move(sender);
    m.category = category;
    m.eep = std::move(eep);
    return m;
}

}  // namespace export_test
