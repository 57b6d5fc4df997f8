#pragma once
// What a measurement records at a point of the plan: reception statistics per repeater level,
// the timeline, manual values; the measurement point with its operations; found devices and
// ignore zones.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shared/eep.h"
#include "shared/json.h"

namespace razad_shared::model {

using eep::DeviceCategory;

// How a telegram reached the receiver; the number is the `hop` of a timeline sample.
enum class RepeaterLevel : std::uint8_t { Original, Level1, Level2, Other };
constexpr auto json_names(RepeaterLevel) {
    return std::array<std::string_view, 4>{"original", "level1", "level2", "other"};
}

// A level paired with its dBm value.
struct LevelValue {
    RepeaterLevel level = RepeaterLevel::Original;
    std::int32_t dbm = 0;
    bool operator==(const LevelValue&) const = default;
};

// Reception statistics of one repeater level. `min_dbm` is the least attenuation seen (the
// highest level), `max_dbm` the strongest attenuation (the lowest level).
struct HopStats {
    // Telegrams whose values `recent` keeps.
    static constexpr std::size_t recent_limit = 50;

    std::uint32_t count = 0;
    std::uint32_t subtel_count = 0;
    std::optional<std::int32_t> min_dbm;
    std::optional<std::int32_t> max_dbm;
    std::optional<std::int32_t> avg_dbm;
    std::optional<std::int32_t> last_dbm;
    // The values of the newest telegrams, newest first, one list per telegram.
    std::vector<std::vector<std::int32_t>> recent;

    // Records one telegram's sub-telegram values (in the order received) and the sub-telegram
    // count the receiver reported; an empty list changes nothing. Counters saturate.
    void push_telegram(std::span<const std::int32_t> values, std::uint32_t reported);

    bool operator==(const HopStats&) const = default;
    static constexpr std::string_view json_name = "HopStats";
    template <class R = HopStats>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("count", &R::count, required),
                          field("subtel_count", &R::subtel_count),
                          field("min_dbm", &R::min_dbm),
                          field("max_dbm", &R::max_dbm),
                          field("avg_dbm", &R::avg_dbm),
                          field("last_dbm", &R::last_dbm),
                          field("recent", &R::recent)};
    }
};

// One recorded telegram or manual entry of a measurement's timeline.
struct TimelineSample {
    std::uint64_t t = 0;  // milliseconds since 1970-01-01 UTC
    std::uint8_t hop = 0;  // the RepeaterLevel's number
    std::int32_t dbm = 0;
    std::uint8_t subtels = 1;
    std::vector<std::int32_t> values;  // only for telegrams with two or more values
    std::optional<std::string> text;
    std::optional<std::string> receiver;
    std::optional<std::string> by;
    bool manual = false;

    bool operator==(const TimelineSample&) const = default;
    static constexpr std::string_view json_name = "TimelineSample";
    template <class R = TimelineSample>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("t", &R::t, required),
                          field("hop", &R::hop, required),
                          field("dbm", &R::dbm, required),
                          field("subtels", &R::subtels),
                          field("values", &R::values, skip_default),
                          field("text", &R::text, skip_default),
                          field("receiver", &R::receiver, skip_default),
                          field("by", &R::by, skip_default),
                          field("manual", &R::manual, skip_default)};
    }
};

enum class CaptureMode : std::uint8_t { Continuous, Single, Window5s };
constexpr auto json_names(CaptureMode) {
    return std::array<std::string_view, 3>{"continuous", "single", "window5s"};
}

// Manual dBm value per level: original, level1, level2.
using ManualValues = std::array<std::optional<std::int32_t>, 3>;

// True when all three manual values are none.
bool no_manual(const ManualValues& manual);

// What was received at one point from one origin.
struct Measurement {
    // Timeline entries kept, the newest.
    static constexpr std::size_t timeline_limit = 1000;

    std::optional<std::string> origin_id;
    std::optional<std::string> sender_id;  // upper-case hexadecimal
    CaptureMode capture_mode = CaptureMode::Continuous;
    HopStats original;
    HopStats level1;
    HopStats level2;
    std::uint32_t ignored_other = 0;
    std::vector<TimelineSample> timeline;  // oldest first
    ManualValues manual{};
    DeviceCategory category = DeviceCategory::Unknown;
    std::optional<std::string> eep;
    std::optional<std::string> receiver;

    // The statistics of a level; none for `Other`.
    HopStats* stats(RepeaterLevel level);
    const HopStats* stats(RepeaterLevel level) const;

    // Records a telegram at a level (a time of 0 adds no timeline entry); false for `Other` or an
    // empty list, which change nothing.
    bool record_telegram(RepeaterLevel level, std::span<const std::int32_t> values, std::uint32_t reported,
                         std::uint64_t t);
    // Appends a manual timeline entry (the value stored as −|value| limited to −95..−40); a
    // measurement without sender, receiver and category becomes "hand".
    void log_manual(RepeaterLevel level, std::int32_t value, std::uint64_t t, std::optional<std::string> author);
    // Sets (normalised as in log_manual) or clears the manual value of a level.
    void set_manual(RepeaterLevel level, std::optional<std::int32_t> value);
    // Replaces text, receiver and author of the newest timeline entry.
    void annotate_last(std::optional<std::string> text, std::optional<std::string> receiver,
                       std::optional<std::string> author);
    // Empties statistics, timeline and `ignored_other`; manual values and identity stay.
    void clear();
    bool has_values() const;
    // The value of a level (telegrams before the manual value), or without a level the best of
    // the three (the lower level on equal values).
    std::optional<LevelValue> value_at(std::optional<RepeaterLevel> level) const;
    // Where the values came from: the receiver ("ZOD300" when unknown) and/or "Hand".
    std::string source() const;
    // The text shown as the sender.
    std::optional<std::string_view> sender_text() const;

    bool operator==(const Measurement&) const = default;
    static constexpr std::string_view json_name = "Measurement";
    template <class R = Measurement>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{
            field("origin_id", &R::origin_id, skip_default),
            field("sender_id", &R::sender_id, skip_default),
            field("capture_mode", &R::capture_mode, skip_default),
            field("original", &R::original, 0, +[](const Measurement& m) { return m.original.count == 0; }),
            field("level1", &R::level1, 0, +[](const Measurement& m) { return m.level1.count == 0; }),
            field("level2", &R::level2, 0, +[](const Measurement& m) { return m.level2.count == 0; }),
            field("ignored_other", &R::ignored_other, skip_default),
            field("timeline", &R::timeline, skip_default),
            field("manual", &R::manual, 0, +[](const Measurement& m) { return no_manual(m.manual); }),
            field("category", &R::category, skip_default),
            field("eep", &R::eep, skip_default),
            field("receiver", &R::receiver, skip_default)};
    }
};

// The role of a point on the plan.
enum class PointKind : std::uint8_t { Measurement, Origin, Note };
constexpr auto json_names(PointKind) { return std::array<std::string_view, 3>{"measurement", "origin", "note"}; }

// The form every point is read in: the point's own keys followed by the keys of one measurement
// given inline (the older flat form).
struct RawPoint {
    std::string id;
    std::string label;
    double x = 0;
    double y = 0;
    std::optional<std::int32_t> best_rssi_dbm;
    std::optional<RepeaterLevel> repeater_level;
    std::optional<std::string> note;
    std::optional<std::string> floor_id;
    PointKind kind = PointKind::Measurement;
    std::vector<Measurement> measurements;
    std::optional<std::string> sender_id;
    std::optional<std::string> origin_id;
    CaptureMode capture_mode = CaptureMode::Continuous;
    HopStats original;
    HopStats level1;
    HopStats level2;
    std::uint32_t ignored_other = 0;
    std::vector<TimelineSample> timeline;

    static constexpr std::string_view json_name = "RawPoint";
    template <class R = RawPoint>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("label", &R::label, required),
                          field("x", &R::x, required),
                          field("y", &R::y, required),
                          field("best_rssi_dbm", &R::best_rssi_dbm),
                          field("repeater_level", &R::repeater_level),
                          field("note", &R::note),
                          field("floor_id", &R::floor_id),
                          field("kind", &R::kind),
                          field("measurements", &R::measurements),
                          field("sender_id", &R::sender_id),
                          field("origin_id", &R::origin_id),
                          field("capture_mode", &R::capture_mode),
                          field("original", &R::original),
                          field("level1", &R::level1),
                          field("level2", &R::level2),
                          field("ignored_other", &R::ignored_other),
                          field("timeline", &R::timeline)};
    }
};

// One value of a point: the measurement's origin (none without), level and dBm.
struct PointValue {
    std::optional<std::string_view> origin_id;
    RepeaterLevel level = RepeaterLevel::Original;
    std::int32_t dbm = 0;
    bool operator==(const PointValue&) const = default;
};

// A measuring point, an origin or a note on the plan. Read through `RawPoint`; written with the
// point's own ten keys.
struct MeasurementPoint {
    std::string id;
    std::string label;
    double x = 0;  // fraction of the plan's width
    double y = 0;  // fraction of the plan's height
    std::optional<std::int32_t> best_rssi_dbm;
    std::optional<RepeaterLevel> repeater_level;
    std::optional<std::string> note;
    std::optional<std::string> floor_id;  // none: the project's first floor
    PointKind kind = PointKind::Measurement;
    std::vector<Measurement> measurements;  // one per origin

    // The point as read: takes over an inline measurement and turns a bare best value of a
    // measuring point into a manual value.
    static MeasurementPoint from(RawPoint&& raw);

    // The origins of the measurements, each once, in order of first appearance.
    std::vector<std::string_view> origin_ids() const;
    // The index of the measurement of an origin (of the first without origin when none is given).
    std::optional<std::size_t> measurement_for(std::optional<std::string_view> origin) const;
    // Finds or appends the measurement of an origin; a given sender replaces the stored one, the
    // capture mode is always set. The best value is not touched.
    std::size_t ensure_measurement(std::optional<std::string> origin, std::optional<std::string> sender,
                                   CaptureMode mode);
    // Records a telegram into the measurement at `index` and recomputes the best value; false
    // (nothing changed) for an index out of range, level `Other` or an empty list.
    bool record_telegram(std::size_t index, RepeaterLevel level, std::span<const std::int32_t> values,
                         std::uint32_t reported, std::uint64_t t);
    // Clears the measurement at `index` (manual values stay) and recomputes the best value.
    void clear_measurement(std::size_t index);
    // Recomputes `best_rssi_dbm` and `repeater_level`; a point without measurements keeps them.
    void update_best();
    // The point's own best value while no measurement has telegrams and the level matches.
    std::optional<std::int32_t> manual_value(RepeaterLevel level) const;
    // The values per measurement at a level, or each measurement's best without one.
    std::vector<PointValue> values_at(std::optional<RepeaterLevel> level) const;
    // One table row per measurement; a point without measurements has one row without (null).
    std::vector<const Measurement*> rows() const;
    std::string row_source(const Measurement* row) const;
    std::optional<LevelValue> row_best(const Measurement* row) const;

    bool operator==(const MeasurementPoint&) const = default;
    using json_read_as = RawPoint;
    template <class R = MeasurementPoint>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("label", &R::label, required),
                          field("x", &R::x, required),
                          field("y", &R::y, required),
                          field("best_rssi_dbm", &R::best_rssi_dbm),
                          field("repeater_level", &R::repeater_level),
                          field("note", &R::note),
                          field("floor_id", &R::floor_id, skip_default),
                          field("kind", &R::kind, skip_default),
                          field("measurements", &R::measurements, skip_default)};
    }
};

// A radio device met in the project.
struct FoundDevice {
    std::string id;  // sender id
    std::uint8_t rorg = 0;
    std::optional<std::string> eep;
    DeviceCategory category = DeviceCategory::Unknown;
    std::uint32_t count = 0;
    std::optional<std::int32_t> best_rssi;
    std::uint64_t first_seen = 0;  // milliseconds since 1970-01-01 UTC, 0 = none
    std::uint64_t last_seen = 0;
    std::optional<std::string> last_text;

    bool operator==(const FoundDevice&) const = default;
    static constexpr std::string_view json_name = "FoundDevice";
    template <class R = FoundDevice>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("rorg", &R::rorg),
                          field("eep", &R::eep, skip_default),
                          field("category", &R::category, skip_default),
                          field("count", &R::count),
                          field("best_rssi", &R::best_rssi, skip_default),
                          field("first_seen", &R::first_seen),
                          field("last_seen", &R::last_seen),
                          field("last_text", &R::last_text, skip_default)};
    }
};

// A rectangle of the plan left out of the coverage evaluation.
struct IgnoreZone {
    std::string id;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    std::optional<std::string> floor_id;  // none: the project's first floor

    // True when (x, y) lies in the rectangle, borders included, for either corner order.
    bool contains(double x, double y) const;

    bool operator==(const IgnoreZone&) const = default;
    static constexpr std::string_view json_name = "IgnoreZone";
    template <class R = IgnoreZone>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("x1", &R::x1, required),
                          field("y1", &R::y1, required),
                          field("x2", &R::x2, required),
                          field("y2", &R::y2, required),
                          field("floor_id", &R::floor_id, skip_default)};
    }
};

}  // namespace razad_shared::model

// The writers and readers of the measurement records are built once, in "shared/model_measurement.cpp".
namespace razad_shared::json {
extern template void write_value<model::TimelineSample>(Writer&, const model::TimelineSample&);
extern template void read_value<model::TimelineSample>(Element, model::TimelineSample&);
extern template void write_value<model::Measurement>(Writer&, const model::Measurement&);
extern template void read_value<model::Measurement>(Element, model::Measurement&);
extern template void write_value<model::RawPoint>(Writer&, const model::RawPoint&);
extern template void read_value<model::RawPoint>(Element, model::RawPoint&);
extern template void write_value<model::MeasurementPoint>(Writer&, const model::MeasurementPoint&);
extern template void read_value<model::MeasurementPoint>(Element, model::MeasurementPoint&);
extern template void write_value<model::FoundDevice>(Writer&, const model::FoundDevice&);
extern template void read_value<model::FoundDevice>(Element, model::FoundDevice&);
extern template void write_value<model::IgnoreZone>(Writer&, const model::IgnoreZone&);
extern template void read_value<model::IgnoreZone>(Element, model::IgnoreZone&);
extern template void write_value<std::vector<model::MeasurementPoint>>(Writer&, const std::vector<model::MeasurementPoint>&);
extern template void read_value<std::vector<model::MeasurementPoint>>(Element, std::vector<model::MeasurementPoint>&);
extern template void write_value<std::vector<model::FoundDevice>>(Writer&, const std::vector<model::FoundDevice>&);
extern template void read_value<std::vector<model::FoundDevice>>(Element, std::vector<model::FoundDevice>&);
extern template void write_value<std::vector<model::IgnoreZone>>(Writer&, const std::vector<model::IgnoreZone>&);
extern template void read_value<std::vector<model::IgnoreZone>>(Element, std::vector<model::IgnoreZone>&);
}  // namespace razad_shared::json
