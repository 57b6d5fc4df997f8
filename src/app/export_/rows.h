#pragma once
// The measurement table that every export renders: one row per measurement of each measuring
// point, floor by floor, with its per-floor grade counts and the list of origins. Pure functions
// over a project value; they cannot fail.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/model_measurement.h"
#include "shared/model_project.h"
#include "shared/rssi.h"

namespace veriroz_razad::export_ {

// The reception statistics of one repeater level in a row. `min_dbm` is the strongest value
// received (the one nearest zero), `max_dbm` the weakest. A level without telegrams carries its
// manual value as `avg_dbm` and nothing else.
struct RowLevel {
    std::optional<std::int32_t> avg_dbm;
    std::optional<std::int32_t> min_dbm;
    std::optional<std::int32_t> max_dbm;
    std::uint32_t count = 0;         // telegrams
    std::uint32_t subtel_count = 0;  // sub-telegrams

    bool operator==(const RowLevel&) const = default;
};

// One line of the measurement table.
struct Row {
    std::string floor;  // "Grundriss" when the project has no floors
    std::string point;
    std::string note;
    std::string origin;  // the origin's label
    std::string sender;
    std::string device;  // the device category's label; empty for "unknown"
    std::string eep;
    std::string source;
    std::array<RowLevel, 3> levels;  // original, level 1, level 2
    std::string path;                // "O", "L1", "L2", "?" for the level of `best_dbm`
    std::optional<std::int32_t> best_dbm;
    razad_shared::rssi::Grade grade = razad_shared::rssi::Grade::NoValues;
    std::string grade_text;
    double x = 0;  // fractions of the plan
    double y = 0;

    bool operator==(const Row&) const = default;
};

// The counts over one run of consecutive rows of the same floor.
struct FloorSummary {
    std::string floor;
    std::optional<std::int32_t> best_dbm;   // the highest best value of the run
    std::optional<std::int32_t> worst_dbm;  // the lowest
    std::uint64_t count = 0;
    std::array<std::uint64_t, 5> grades{};  // rows per grade, in the grades' order

    bool operator==(const FloorSummary&) const = default;
};

// One origin point of the project.
struct OriginEntry {
    std::string floor;  // empty when no floor of the project matches
    std::string label;
    std::string note;
    double x = 0;
    double y = 0;
    std::uint64_t measurements = 0;  // measurements of the project that refer to this origin

    bool operator==(const OriginEntry&) const = default;
};

// The rows of the project's measuring points: floor by floor in floor order ("Grundriss" with the
// id "main" when there are none), the points of each floor in project order, one row per
// measurement and one for a point without. Points on a floor the project lacks make no row.
std::vector<Row> rows(const razad_shared::model::Project& project);

// One summary per run of rows of the same floor, in order.
std::vector<FloorSummary> summary(std::span<const Row> rows);

// The project's origin points in project order.
std::vector<OriginEntry> origins(const razad_shared::model::Project& project);

// A dBm value as decimal text; empty for none.
std::string num(std::optional<std::int32_t> value);

// The label of a device category in the table: the category's label, empty for "unknown".
std::string_view device_label(razad_shared::model::DeviceCategory category);

// The labels of a project's points by id, the first point of an id winning. Refers into the
// project, which must outlive it.
class PointLabels {
public:
    explicit PointLabels(const razad_shared::model::Project& project);
    // The label of the point that `id` names; empty for none and for an id no point has.
    std::string_view operator()(const std::optional<std::string>& id) const;

private:
    std::unordered_map<std::string_view, std::string_view> labels_;
};

// The name of the floor that a point's or origin's floor id names ("main" or the first floor's id
// when the id is none); empty when no floor of the project has that id.
std::string_view floor_name(const razad_shared::model::Project& project, const std::optional<std::string>& floor_id);

}  // namespace veriroz_razad::export_
