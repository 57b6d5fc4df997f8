/*
 * Collects signal strengths in dBm for measurement points, where the greater (less negative)
 * number is the stronger signal. A telegram enters through a point, passes to one of its
 * measurements and there to the statistics of one repeater level and, if it has a time, to a
 * bounded timeline; the point then derives its best value and level again. Manual values sit
 * beside the telegram statistics and count only at a level without telegrams. Points without
 * measurements can carry a best value of their own, which the reading methods fall back on. The
 * end of the code instantiates the JSON readers and writers of these records.
 */
#include "shared/model_measurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/json_read.h"

namespace razad_shared::model {

namespace {

constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

// Stops at the 32-bit maximum instead of wrapping to a small number. The test subtracts first
// because a + b could itself overflow.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) { return b > u32_max - a ? u32_max : a + b; }

std::uint32_t value_count(std::span<const std::int32_t> values) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(values.size(), u32_max));
}

// A manual value as stored: −|value| limited to −95..−40, computed in 64 bits so that the most
// negative 32-bit value is negated safely.
std::int32_t manual_dbm(std::int32_t value) {
    // Either sign is accepted: 70 and -70 both give -70, while 30 ends at -40 and -120 at -95.
    std::int64_t v = value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v < 0 ? v : -v, -95, -40));
}

// Index into the manual values. Callers first make sure that stats() knows the level or loop over
// measured_levels, so Other never becomes an index.
std::size_t level_index(RepeaterLevel level) { return static_cast<std::size_t>(level); }

// The order matters: value_at() keeps the earlier level when two are equally strong.
constexpr RepeaterLevel measured_levels[] = {RepeaterLevel::Original, RepeaterLevel::Level1, RepeaterLevel::Level2};

// Whether any of the three levels holds telegrams (of a measurement or of a point's inline one).
bool any_telegrams(const HopStats& original, const HopStats& level1, const HopStats& level2) {
    return original.count != 0 || level1.count != 0 || level2.count != 0;
}
bool any_telegrams(const Measurement& m) { return any_telegrams(m.original, m.level1, m.level2); }

}  // namespace

// Adds one telegram with the strength of each received part. min_dbm is the strongest value so far
// and max_dbm the weakest, so the names follow the size of the number without its sign. Example:
// {-60, -72} with 3 reported gives count 1, subtel_count 3, min_dbm -60, max_dbm -72 and avg_dbm
// -66; a following {-55} moves min_dbm to -55 and avg_dbm to -62 (-187 / 3).
void HopStats::push_telegram(std::span<const std::int32_t> values, std::uint32_t reported) {
    if (values.empty()) return;
    auto [worst, best] = std::minmax_element(values.begin(), values.end());
    count = saturating_add(count, 1);
    subtel_count = saturating_add(subtel_count, std::max(value_count(values), reported));
    min_dbm = min_dbm ? std::max(*min_dbm, *best) : *best;
    max_dbm = max_dbm ? std::min(*max_dbm, *worst) : *worst;
    last_dbm = *best;

    // The newest telegram stands first, so the resize drops the oldest ones and leaves room for
    // exactly one more.
    if (recent.size() >= recent_limit) recent.resize(recent_limit - 1);
    recent.emplace(recent.begin(), values.begin(), values.end());

    // The average covers only the telegrams kept in `recent`, weighted by value and not by
    // telegram, while the counts and extremes cover all since the last clear. n cannot be 0,
    // because the telegram just inserted has at least one value.
    std::int64_t sum = 0;
    std::size_t n = 0;
    for (const auto& entry : recent) {
        for (std::int32_t v : entry) sum += v;
        n += entry.size();
    }
    avg_dbm = static_cast<std::int32_t>(std::round(static_cast<double>(sum) / static_cast<double>(n)));
}

bool no_manual(const ManualValues& manual) {
    return std::none_of(manual.begin(), manual.end(), [](const auto& v) { return v.has_value(); });
}

HopStats* Measurement::stats(RepeaterLevel level) {
    // Casting const away is sound here because this overload is only reached through a non-const
    // measurement.
    return const_cast<HopStats*>(static_cast<const Measurement*>(this)->stats(level));
}

const HopStats* Measurement::stats(RepeaterLevel level) const {
    switch (level) {
        case RepeaterLevel::Original: return &original;
        case RepeaterLevel::Level1: return &level1;
        case RepeaterLevel::Level2: return &level2;
        case RepeaterLevel::Other: break;
    }
    // Other has no statistics. The null result is how the methods below recognize a level they
    // must ignore.
    return nullptr;
}

namespace {

// Samples are appended at the end, so the oldest are cut from the front. Erasing invalidates
// references into the vector, so callers finish filling their new sample before calling this.
void trim_timeline(std::vector<TimelineSample>& timeline) {
    if (timeline.size() > Measurement::timeline_limit)
        timeline.erase(timeline.begin(), timeline.end() - Measurement::timeline_limit);
}

}  // namespace

// Returns whether the telegram was counted; level Other or an empty value list changes nothing. A
// time of 0 updates the statistics but adds no timeline sample, and still returns true.
bool Measurement::record_telegram(RepeaterLevel level, std::span<const std::int32_t> values, std::uint32_t reported,
                                  std::uint64_t t) {
    HopStats* s = stats(level);
    if (!s || values.empty()) return false;
    s->push_telegram(values, reported);
    if (t == 0) return true;

    TimelineSample& sample = timeline.emplace_back();
    sample.t = t;
    sample.hop = static_cast<std::uint8_t>(level);
    sample.dbm = *std::max_element(values.begin(), values.end());
    // Limited before narrowing to 8 bits: 300 is stored as 255, where a plain cast would give 44.
    sample.subtels = static_cast<std::uint8_t>(std::min<std::uint32_t>(std::max(reported, value_count(values)), 255));
    // A single value is already held by dbm, so the list is filled only from two values on.
    if (values.size() > 1) sample.values.assign(values.begin(), values.end());
    trim_timeline(timeline);
    return true;
}

// Only logs the entry in the timeline; the value that counts is stored by set_manual(). The
// category becomes Hand only while it is Unknown and neither a sender nor a receiver is known, so
// a known device keeps its category.
void Measurement::log_manual(RepeaterLevel level, std::int32_t value, std::uint64_t t,
                             std::optional<std::string> author) {
    if (!stats(level)) return;
    TimelineSample& sample = timeline.emplace_back();
    sample.t = t;
    sample.hop = static_cast<std::uint8_t>(level);
    sample.dbm = manual_dbm(value);
    sample.subtels = 0;
    sample.by = std::move(author);
    sample.manual = true;
    if (!sender_id && !receiver && category == DeviceCategory::Unknown) category = DeviceCategory::Hand;
    trim_timeline(timeline);
}

// None removes the manual value of the level; level Other is ignored.
void Measurement::set_manual(RepeaterLevel level, std::optional<std::int32_t> value) {
    if (!stats(level)) return;
    manual[level_index(level)] = value ? std::optional(manual_dbm(*value)) : std::nullopt;
}

// Replaces all three fields of the newest sample, so an argument of none erases what was there,
// including an author set by log_manual(). A telegram recorded with time 0 adds no sample, and the
// newest one is then an earlier entry.
void Measurement::annotate_last(std::optional<std::string> text, std::optional<std::string> receiver_name,
                                std::optional<std::string> author) {
    if (timeline.empty()) return;
    TimelineSample& last = timeline.back();
    last.text = std::move(text);
    last.receiver = std::move(receiver_name);
    last.by = std::move(author);
}

// Removes what telegrams produced, and the timeline with its manual entries. Manual values, ids,
// category and capture mode stay, so value_at() may afterwards return a manual value that the
// telegrams had covered.
void Measurement::clear() {
    original = {};
    level1 = {};
    level2 = {};
    timeline.clear();
    ignored_other = 0;
}

bool Measurement::has_values() const {
    return any_telegrams(*this) || !no_manual(manual);
}

// At one level, telegrams win over a manual value even when that is stronger. Without a level, the
// strongest of the three counts: with telegrams at -70 and a manual -50 on Original, and -65 on
// Level1, the result is Level1 with -65.
std::optional<LevelValue> Measurement::value_at(std::optional<RepeaterLevel> level) const {
    auto at = [&](RepeaterLevel l) -> std::optional<LevelValue> {
        const HopStats* s = stats(l);
        if (!s) return std::nullopt;
        if (s->min_dbm) return LevelValue{l, *s->min_dbm};
        if (const auto& m = manual[level_index(l)]) return LevelValue{l, *m};
        return std::nullopt;
    };
    if (level) return at(*level);
    std::optional<LevelValue> best;
    for (RepeaterLevel l : measured_levels) {
        auto v = at(l);
        if (v && (!best || v->dbm > best->dbm)) best = v;
    }
    return best;
}

// Names the origin of the values that value_at() can return: the receiver or a fixed default name
// for telegrams, "Hand" for manual values, both joined by a comma, or an empty text. A manual
// value covered by telegrams at its level does not add "Hand".
std::string Measurement::source() const {
    bool telegrams = any_telegrams(*this);
    bool hand = false;
    for (RepeaterLevel l : measured_levels) hand |= manual[level_index(l)] && stats(l)->count == 0;
    std::string text;
    if (telegrams) text = receiver ? *receiver : "ZOD300";
    if (hand) text += telegrams ? ", Hand" : "Hand";
    return text;
}

// The view points into sender_id, so it holds only as long as that string is unchanged. A known
// receiver without a sender gives none, even if manual values exist.
std::optional<std::string_view> Measurement::sender_text() const {
    if (sender_id) return *sender_id;
    if (receiver) return std::nullopt;
    if (!no_manual(manual)) return "Hand";
    return std::nullopt;
}

// Consumes the raw record. Inline data is used only when the measurement list is empty, and the
// best value is converted last, so that it never competes with values already found.
MeasurementPoint MeasurementPoint::from(RawPoint&& raw) {
    MeasurementPoint p;
    p.id = std::move(raw.id);
    p.label = std::move(raw.label);
    p.x = raw.x;
    p.y = raw.y;
    p.best_rssi_dbm = raw.best_rssi_dbm;
    p.repeater_level = raw.repeater_level;
    p.note = std::move(raw.note);
    p.floor_id = std::move(raw.floor_id);
    p.kind = raw.kind;
    p.measurements = std::move(raw.measurements);

    // The older flat form: one measurement given in the point's own keys.
    bool inline_data = any_telegrams(raw.original, raw.level1, raw.level2) || raw.origin_id || raw.sender_id;
    if (p.measurements.empty() && inline_data) {
        Measurement& m = p.measurements.emplace_back();
        m.origin_id = std::move(raw.origin_id);
        m.sender_id = std::move(raw.sender_id);
        m.capture_mode = raw.capture_mode;
        m.original = std::move(raw.original);
        m.level1 = std::move(raw.level1);
        m.level2 = std::move(raw.level2);
        m.ignored_other = raw.ignored_other;
        m.timeline = std::move(raw.timeline);
    }

    // A bare best value of a measuring point becomes a manual value.
    bool any_values = std::any_of(p.measurements.begin(), p.measurements.end(),
                                  [](const Measurement& m) { return m.has_values(); });
    if (p.kind == PointKind::Measurement && !any_values && p.best_rssi_dbm) {
        if (p.measurements.empty()) p.measurements.emplace_back();
        // The manual value is limited to -95..-40, while best_rssi_dbm keeps the number as read
        // until update_best() runs.
        p.measurements.front().set_manual(p.repeater_level.value_or(RepeaterLevel::Original), p.best_rssi_dbm);
    }
    return p;
}

// Distinct ids in order of first appearance; measurements without one are skipped. The views point
// into the measurements and must not outlive a change to them.
std::vector<std::string_view> MeasurementPoint::origin_ids() const {
    std::vector<std::string_view> ids;
    for (const auto& m : measurements)
        if (m.origin_id && std::find(ids.begin(), ids.end(), *m.origin_id) == ids.end()) ids.push_back(*m.origin_id);
    return ids;
}

// Origin none is not a wildcard: it finds the first measurement that has no origin itself.
std::optional<std::size_t> MeasurementPoint::measurement_for(std::optional<std::string_view> origin) const {
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const auto& o = measurements[i].origin_id;
        if (origin ? o && *o == *origin : !o) return i;
    }
    return std::nullopt;
}

// Finds or appends the measurement of an origin. An existing sender is kept when none is given,
// but the capture mode is always overwritten. The result is an index because a growing vector
// would invalidate a reference.
std::size_t MeasurementPoint::ensure_measurement(std::optional<std::string> origin, std::optional<std::string> sender,
                                                 CaptureMode mode) {
    auto index = measurement_for(origin ? std::optional<std::string_view>(*origin) : std::nullopt);
    if (!index) {
        index = measurements.size();
        measurements.emplace_back().origin_id = std::move(origin);
    }
    Measurement& m = measurements[*index];
    if (sender) m.sender_id = std::move(sender);
    m.capture_mode = mode;
    return *index;
}

namespace {

// The strongest value over all measurements; the first measurement wins a tie.
std::optional<LevelValue> best_of(const std::vector<Measurement>& measurements) {
    std::optional<LevelValue> best;
    for (const auto& m : measurements) {
        auto v = m.value_at(std::nullopt);
        if (v && (!best || v->dbm > best->dbm)) best = v;
    }
    return best;
}

}  // namespace

void MeasurementPoint::update_best() {
    // Without measurements the best value is the point's own and must survive. With measurements
    // that hold no value, both fields become none.
    if (measurements.empty()) return;
    auto best = best_of(measurements);
    best_rssi_dbm = best ? std::optional(best->dbm) : std::nullopt;
    repeater_level = best ? std::optional(best->level) : std::nullopt;
}

bool MeasurementPoint::record_telegram(std::size_t index, RepeaterLevel level, std::span<const std::int32_t> values,
                                       std::uint32_t reported, std::uint64_t t) {
    if (index >= measurements.size()) return false;
    if (!measurements[index].record_telegram(level, values, reported, t)) return false;
    update_best();
    return true;
}

// An index beyond the list clears the point's own best value; if measurements exist, update_best()
// derives it again from them.
void MeasurementPoint::clear_measurement(std::size_t index) {
    if (index < measurements.size()) {
        measurements[index].clear();
    } else {
        best_rssi_dbm.reset();
        repeater_level.reset();
    }
    update_best();
}

// None as soon as any measurement has telegrams, since the best value may then be a received one.
// A missing repeater_level matches no level here, whereas values_at() takes it as Original.
std::optional<std::int32_t> MeasurementPoint::manual_value(RepeaterLevel level) const {
    if (std::any_of(measurements.begin(), measurements.end(), [](const Measurement& m) { return any_telegrams(m); }))
        return std::nullopt;
    if (repeater_level && *repeater_level == level) return best_rssi_dbm;
    return std::nullopt;
}

// At most one value for each measurement, in their order. The point's own best value is used only
// when there are no measurements at all. The origins are views into the measurements.
std::vector<PointValue> MeasurementPoint::values_at(std::optional<RepeaterLevel> level) const {
    std::vector<PointValue> values;
    if (!measurements.empty()) {
        for (const auto& m : measurements) {
            auto v = m.value_at(level);
            if (!v) continue;
            auto origin = m.origin_id ? std::optional<std::string_view>(*m.origin_id) : std::nullopt;
            values.push_back(PointValue{origin, v->level, v->dbm});
        }
        return values;
    }
    if (best_rssi_dbm) {
        RepeaterLevel own = repeater_level.value_or(RepeaterLevel::Original);
        if (!level || *level == own) values.push_back(PointValue{std::nullopt, own, *best_rssi_dbm});
    }
    return values;
}

// Never empty: a point without measurements gives one null row, which row_source() and row_best()
// answer from the point's own best value. The pointers become invalid when the measurement list
// changes.
std::vector<const Measurement*> MeasurementPoint::rows() const {
    if (measurements.empty()) return {nullptr};
    std::vector<const Measurement*> rows;
    rows.reserve(measurements.size());
    for (const auto& m : measurements) rows.push_back(&m);
    return rows;
}

std::string MeasurementPoint::row_source(const Measurement* row) const {
    if (row) return row->source();
    return best_rssi_dbm ? "Hand" : "";
}

std::optional<LevelValue> MeasurementPoint::row_best(const Measurement* row) const {
    if (row) return row->value_at(std::nullopt);
    if (!best_rssi_dbm) return std::nullopt;
    return LevelValue{repeater_level.value_or(RepeaterLevel::Original), *best_rssi_dbm};
}

// Corners may come in any order and the edges belong to the zone: x1 = 5 and x2 = 1 cover 1 to 5.
// If both values of an axis are NaN, nothing is inside; a NaN coordinate fails the comparisons
// too.
bool IgnoreZone::contains(double x, double y) const {
    // The bounds of one axis; when one corner value is NaN the other serves as both.
    auto bounds = [](double a, double b, double& lo, double& hi) {
        if (std::isnan(a)) a = b;
        if (std::isnan(b)) b = a;
        lo = std::min(a, b);
        hi = std::max(a, b);
        return !std::isnan(a);
    };
    double left, right, top, bottom;
    if (!bounds(x1, x2, left, right) || !bounds(y1, y2, top, bottom)) return false;
    return left <= x && x <= right && top <= y && y <= bottom;
}

}  // namespace razad_shared::model

namespace razad_shared::json {

// The template bodies are compiled here for each listed type, within the namespace that declares
// them, as an explicit instantiation requires.
template void write_value<model::TimelineSample>(Writer&, const model::TimelineSample&);
template void read_value<model::TimelineSample>(Element, model::TimelineSample&);
template void write_value<model::Measurement>(Writer&, const model::Measurement&);
template void read_value<model::Measurement>(Element, model::Measurement&);
template void write_value<model::RawPoint>(Writer&, const model::RawPoint&);
template void read_value<model::RawPoint>(Element, model::RawPoint&);
template void write_value<model::MeasurementPoint>(Writer&, const model::MeasurementPoint&);
template void read_value<model::MeasurementPoint>(Element, model::MeasurementPoint&);
template void write_value<model::FoundDevice>(Writer&, const model::FoundDevice&);
template void read_value<model::FoundDevice>(Element, model::FoundDevice&);
template void write_value<model::IgnoreZone>(Writer&, const model::IgnoreZone&);
template void read_value<model::IgnoreZone>(Element, model::IgnoreZone&);
// A list is a type of its own, so instantiating its element type does not cover it.
template void write_value<std::vector<model::MeasurementPoint>>(Writer&, const std::vector<model::MeasurementPoint>&);
template void read_value<std::vector<model::MeasurementPoint>>(Element, std::vector<model::MeasurementPoint>&);
template void write_value<std::vector<model::FoundDevice>>(Writer&, const std::vector<model::FoundDevice>&);
template void read_value<std::vector<model::FoundDevice>>(Element, std::vector<model::FoundDevice>&);
template void write_value<std::vector<model::IgnoreZone>>(Writer&, const std::vector<model::IgnoreZone>&);
template void read_value<std::vector<model::IgnoreZone>>(Element, std::vector<model::IgnoreZone>&);

}  // namespace razad_shared::json
