// The measurement table of the exports, its per-floor summaries and the origin list.
#include "app/export_/rows.h"

#include <algorithm>
#include <utility>

#include "app/report/floors.h"
#include "shared/eep.h"

namespace veriroz_razad::export_ {

namespace model = razad_shared::model;
namespace rssi = razad_shared::rssi;
using model::RepeaterLevel;

namespace {

// The order fixes the slot numbers everywhere: index 1 is level 1 in Row::levels, in a
// measurement's manual values and in own_slot(). Reordering it alone would put values under the
// wrong level.
constexpr std::array<RepeaterLevel, 3> kLevels{RepeaterLevel::Original, RepeaterLevel::Level1, RepeaterLevel::Level2};

// The short label of the level that gave a row's best value.
std::string_view path_label(RepeaterLevel level) {
    switch (level) {
        case RepeaterLevel::Original: return "O";
        case RepeaterLevel::Level1: return "L1";
        case RepeaterLevel::Level2: return "L2";
        case RepeaterLevel::Other: break;
    }
    return "?";
}

// A level of a measurement: its statistics while it has telegrams, else its manual value alone.
RowLevel level_of(const model::Measurement& m, std::size_t index) {
    // Relies on stats() having an entry for each level in kLevels, as the result is dereferenced
    // directly.
    const model::HopStats& s = *m.stats(kLevels[index]);
    if (s.count > 0) return RowLevel{s.avg_dbm, s.min_dbm, s.max_dbm, s.count, s.subtel_count};
    RowLevel level;
    level.avg_dbm = m.manual[index];
    return level;
}

// The level slot of a point's own best value: level 1 and level 2 their own, all else the original.
std::size_t own_slot(std::optional<RepeaterLevel> level) {
    if (level == RepeaterLevel::Level1) return 1;
    if (level == RepeaterLevel::Level2) return 2;
    return 0;
}

// Builds the row of one measurement, or of the point alone when `m` is null. In that case origin,
// sender, device and EEP stay empty, and the point's own best value is the only level filled.
Row make_row(const model::MeasurementPoint& p, const model::Measurement* m, std::string_view floor,
             const PointLabels& labels, std::int32_t threshold) {
    Row row;
    row.floor = floor;
    row.point = p.label;
    row.note = p.note.value_or("");
    row.x = p.x;
    row.y = p.y;
    row.source = p.row_source(m);
    if (m) {
        row.origin = labels(m->origin_id);
        row.sender = m->sender_text().value_or("");
        row.device = device_label(m->category);
        row.eep = m->eep.value_or("");
        for (std::size_t i = 0; i < kLevels.size(); ++i) row.levels[i] = level_of(*m, i);
    } else if (p.best_rssi_dbm) {
        // A point with -70 at level 2 gets -70 as the average of slot 2, while the other two slots
        // stay empty.
        row.levels[own_slot(p.repeater_level)].avg_dbm = p.best_rssi_dbm;
    }
    // The point decides which level is best; without one, both the value and the path remain
    // unset.
    if (const auto best = p.row_best(m)) {
        row.best_dbm = best->dbm;
        row.path = path_label(best->level);
    }
    // Has to follow the block above, since the grade is judged from the best value just stored.
    row.grade = rssi::grade(row.best_dbm, threshold);
    row.grade_text = rssi::label(row.grade);
    return row;
}

}  // namespace

PointLabels::PointLabels(const model::Project& project) {
    labels_.reserve(project.points.size());
    // emplace leaves an existing entry alone, which is what lets the first point of a repeated id
    // win; assigning through the index operator would favour the last.
    for (const model::MeasurementPoint& p : project.points) labels_.emplace(p.id, p.label);
}

std::string_view PointLabels::operator()(const std::optional<std::string>& id) const {
    if (!id) return {};
    const auto it = labels_.find(*id);
    return it == labels_.end() ? std::string_view{} : it->second;
}

std::string_view floor_name(const model::Project& project, const std::optional<std::string>& floor_id) {
    // An absent id means the first floor, the same default that rows() uses for its points. With
    // no floors in the project the search finds nothing and the name is empty, whereas rows()
    // still names a floor.
    const std::string_view id = floor_id ? std::string_view(*floor_id) : project.first_floor_id();
    const auto floor =
        std::find_if(project.floors.begin(), project.floors.end(), [&](const model::Floor& f) { return f.id == id; });
    return floor == project.floors.end() ? std::string_view{} : std::string_view(floor->name);
}

std::string_view device_label(model::DeviceCategory category) {
    return category == model::DeviceCategory::Unknown ? std::string_view{} : razad_shared::eep::label(category);
}

std::string num(std::optional<std::int32_t> value) { return value ? std::to_string(*value) : std::string(); }

// Works in two passes: the points are grouped by floor id, then the floor list is walked to emit
// them. The hash map has no dependable order, so the output order must come from the floor list.
std::vector<Row> rows(const model::Project& project) {
    // The measuring points by floor id, each list in project order.
    const std::string_view default_floor = project.first_floor_id();
    // Keys and pointers refer into the project, so grouping copies no point.
    std::unordered_map<std::string_view, std::vector<const model::MeasurementPoint*>> by_floor;
    for (const model::MeasurementPoint& p : project.points) {
        if (p.kind != model::PointKind::Measurement) continue;
        by_floor[p.floor_id ? std::string_view(*p.floor_id) : default_floor].push_back(&p);
    }

    const PointLabels labels(project);
    const std::int32_t threshold = project.threshold();
    std::vector<Row> out;
    for (const auto& [id, name] : report::floor_entries(project)) {
        const auto points = by_floor.find(id);
        // A floor without measuring points adds no row. Groups whose id is not in the floor list
        // are never looked up and so drop out.
        if (points == by_floor.end()) continue;
        for (const model::MeasurementPoint* p : points->second)
            for (const model::Measurement* m : p->rows()) out.push_back(make_row(*p, m, name, labels, threshold));
    }
    return out;
}

std::vector<FloorSummary> summary(std::span<const Row> rows) {
    std::vector<FloorSummary> out;
    for (const Row& row : rows) {
        // Only the previous entry is compared, so the rows must already be grouped by floor: A, A,
        // B gives two summaries, but A, B, A gives three.
        if (out.empty() || out.back().floor != row.floor) out.emplace_back().floor = row.floor;
        // Taken after the possible append, which may move the entries and invalidate an earlier
        // reference.
        FloorSummary& s = out.back();
        ++s.count;
        // The remainder keeps the index inside the five slots whatever number the grade has.
        ++s.grades[static_cast<std::size_t>(row.grade) % s.grades.size()];
        if (row.best_dbm) {
            // The row's own value seeds an empty extreme. After -70 and then -55 the best is -55
            // and the worst -70; rows without a value count above but leave both untouched.
            s.best_dbm = std::max(s.best_dbm.value_or(*row.best_dbm), *row.best_dbm);
            s.worst_dbm = std::min(s.worst_dbm.value_or(*row.best_dbm), *row.best_dbm);
        }
    }
    return out;
}

std::vector<OriginEntry> origins(const model::Project& project) {
    // Counts the references first, over the measurements of all points whatever their kind, so the
    // second pass needs just one lookup per origin.
    std::unordered_map<std::string_view, std::uint64_t> uses;
    for (const model::MeasurementPoint& p : project.points)
        for (const model::Measurement& m : p.measurements)
            if (m.origin_id) ++uses[*m.origin_id];

    std::vector<OriginEntry> out;
    for (const model::MeasurementPoint& p : project.points) {
        if (p.kind != model::PointKind::Origin) continue;
        // An origin that no measurement refers to is still listed, with a count of 0.
        const auto used = uses.find(p.id);
        out.push_back(OriginEntry{std::string(floor_name(project, p.floor_id)), p.label, p.note.value_or(""), p.x, p.y,
                                  used == uses.end() ? 0 : used->second});
    }
    return out;
}

}  // namespace veriroz_razad::export_
