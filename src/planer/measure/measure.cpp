// Placing measurement points, origins and notes, and the labels of new points.
#include "planer/measure/measure.h"

#include <charconv>

#include "planer/editor/lib.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace measure {

// Each prefix must stay one character long, as label_number removes exactly one. Measurement
// leaves the switch so that the final return covers it.
std::string_view label_prefix(model::PointKind kind) {
    switch (kind) {
    case model::PointKind::Origin:
        return "U";
    case model::PointKind::Note:
        return "N";
    case model::PointKind::Measurement:
        break;
    }
    return "M";
}

// Prefixes are case-sensitive. After the prefix, spaces, dashes and one plus sign may stand before
// the digits: "MP - 7" becomes "- 7", then "7".
std::optional<std::uint32_t> label_number(std::string_view label, model::PointKind kind) {
    const std::string_view long_prefix = kind == model::PointKind::Measurement ? "MP"
                                         : kind == model::PointKind::Origin    ? "MU"
                                                                               : "N";
    std::string_view s = razad_shared::text::trim(label);
    // The long prefix is tried first. Otherwise "MP 7" would match "M" and leave "P 7", which is
    // no number.
    if (s.starts_with(long_prefix)) s.remove_prefix(long_prefix.size());
    else if (s.starts_with(label_prefix(kind))) s.remove_prefix(1);
    else return std::nullopt;
    s = razad_shared::text::trim(s);
    while (s.starts_with('-')) s.remove_prefix(1);
    s = razad_shared::text::trim(s);
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Digits must fill the rest, so "M7b" has no number. One too large for 32 bits gives none as
    // well, and next_label then passes over it.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace measure

namespace {

// Builds the point without adding it; the caller does that. The label follows the highest number
// of the same kind, so gaps are not refilled: after M1 and M5 comes M6.
model::MeasurementPoint new_point(const FloorPlanEditor& ed, model::PointKind kind, double x, double y) {
    model::MeasurementPoint p;
    p.id = razad_platform::new_uuid_v4();
    p.label = measure::next_label(ed.points, kind);
    p.x = x;
    p.y = y;
    p.floor_id = ed.current_floor;
    p.kind = kind;
    return p;
}

}  // namespace

bool FloorPlanEditor::origin_exists(std::string_view id) const {
    const auto i = point_by_id(id);
    if (i && points[*i].kind == model::PointKind::Origin) return true;
    // A later point with the same id may be the origin.
    return std::any_of(points.begin(), points.end(), [&](const model::MeasurementPoint& p) {
        return p.kind == model::PointKind::Origin && p.id == id;
    });
}

// An explicit choice comes first, then the values of the last measurement in the newest
// measurement point. Either result can be none.
std::pair<std::optional<std::string>, std::optional<std::string>> FloorPlanEditor::next_sender_and_origin() const {
    const model::Measurement* last = nullptr;
    for (std::size_t i = points.size(); i-- > 0;) {
        if (points[i].kind != model::PointKind::Measurement) continue;
        if (!points[i].measurements.empty()) last = &points[i].measurements.back();
        // Stops at the newest measurement point even if it holds no measurement; older points are
        // not searched.
        break;
    }
    std::optional<std::string> sender = measure->selected ? measure->selected : last ? last->sender_id : std::nullopt;
    std::optional<std::string> origin = measure->active_origin ? measure->active_origin
                                        : last                ? last->origin_id
                                                              : std::nullopt;
    // The remembered origin may have been deleted or its id may belong to another kind of point,
    // so it is dropped unless an origin with that id exists.
    if (origin && !origin_exists(*origin)) origin.reset();
    return {std::move(sender), std::move(origin)};
}

// Checks everything on the read-only points and calls points.edit only when there is a sender to
// look up. An unlisted sender yields Unknown and none, which changes nothing.
void FloorPlanEditor::take_sender_category(std::size_t point, std::size_t index) {
    if (point >= points.size() || index >= points[point].measurements.size()) return;
    const std::optional<std::string>& sender = points[point].measurements[index].sender_id;
    if (!sender) return;
    auto [category, eep] = measure::sender_category(measure->senders, *sender);
    model::Measurement& m = points.edit(point).measurements[index];
    measure::fill_category(m, category, std::move(eep));
}

namespace {

constexpr std::string_view kEnterByHand = "Ohne Sender: Werte rechts im Reiter unter „Von Hand“ eintragen.";

}  // namespace

void FloorPlanEditor::manual_value_entered() {
    // Compares the whole text, so only this hint is cleared and other messages stay. It must be
    // shown from the same constant for this to work.
    if (message == kEnterByHand) message.reset();
}

void FloorPlanEditor::place_measurement_point(double x, double y) {
    // Asked before the new point is added, because that point would otherwise be the newest one
    // the values are taken from.
    auto [sender, origin] = next_sender_and_origin();
    if (sender) message.reset();
    else say(std::string(kEnterByHand));
    // The undo step comes before the first change to the points, so that it covers the new point.
    push_undo();
    model::MeasurementPoint p = new_point(*this, model::PointKind::Measurement, x, y);
    p.ensure_measurement(origin, sender, measure->default_capture_mode);
    // Copied now, since p is moved from in the next line and the capture and manual entry still
    // need the id.
    const std::string id = p.id;
    points.push_back(std::move(p));
    take_sender_category(points.size() - 1, 0);
    selection = Selection{Selection::Kind::Point, points.size() - 1};
    selected.clear();
    measure->shown_measurement = 0;
    show_points = true;
    // Without a sender there is nothing to listen for, and a capture still running for an earlier
    // point ends here.
    if (sender) start_capture(id, 0);
    else measure->capture.reset();
    if (!receiver_connected) manual_entry = ManualEntry{id, {}, 0};
    mark_changed();
}

void FloorPlanEditor::place_origin(double x, double y) {
    push_undo();
    model::MeasurementPoint p = new_point(*this, model::PointKind::Origin, x, y);
    // Determined before the new origin is added, which would otherwise count as an earlier one.
    // Only the first origin gets the preset note.
    const bool first = std::none_of(points.begin(), points.end(),
                                    [](const model::MeasurementPoint& q) { return q.kind == model::PointKind::Origin; });
    if (first) p.note = "Dongle / Laptop";
    toast = Toast{p.label + " ist der aktive Messursprung. Werkzeug: Messpunkt", std::nullopt};
    tool = Tool::Point;
    last_tool = Tool::Point;
    // The new origin becomes active at once, so the measurement points placed next refer to it.
    // Like the toast text, the id must be read before p is moved into the list.
    measure->active_origin = p.id;
    points.push_back(std::move(p));
    selection = Selection{Selection::Kind::Point, points.size() - 1};
    selected.clear();
    show_points = true;
    mark_changed();
}

void FloorPlanEditor::place_note(double x, double y) {
    push_undo();
    model::MeasurementPoint p = new_point(*this, model::PointKind::Note, x, y);
    p.note = "Notiz";
    points.push_back(std::move(p));
    selection = Selection{Selection::Kind::Point, points.size() - 1};
    selected.clear();
    show_points = true;
    say("Notiz gesetzt: Text rechts unter „Notiz“ eingeben.", About::Step);
    mark_changed();
}

// Selects the point in any case. It goes further only for a measurement point and an active origin
// that still exists.
void FloorPlanEditor::measure_existing_point(std::size_t index) {
    if (index >= points.size()) return;
    selection = Selection{Selection::Kind::Point, index};
    selected.clear();
    if (points[index].kind != model::PointKind::Measurement || !measure->active_origin) return;
    const std::string origin = *measure->active_origin;
    if (!origin_exists(origin)) return;
    // There is at most one new measurement per origin from here: an existing one is just shown,
    // with no undo step and no new capture.
    if (auto m = points[index].measurement_for(origin)) {
        measure->shown_measurement = *m;
        return;
    }
    std::optional<std::string> sender = next_sender_and_origin().first;
    push_undo();
    model::MeasurementPoint& q = points.edit(index);
    const std::size_t k = q.ensure_measurement(origin, sender, measure->default_capture_mode);
    measure->shown_measurement = k;
    const std::string id = q.id;
    if (sender) start_capture(id, k);
    say(q.label + ": zusätzliche Messung vom aktiven Messursprung.", About::Step);
    if (!receiver_connected) manual_entry = ManualEntry{id, {}, k};
    mark_changed();
}

// A point keeps its last measurement: with two or more the chosen one is erased, with a single one
// only its origin is cleared and its readings stay.
void FloorPlanEditor::remove_measurement(std::size_t point, std::size_t index) {
    if (point >= points.size() || index >= points[point].measurements.size()) return;
    push_undo();
    model::MeasurementPoint& p = points.edit(point);
    if (p.measurements.size() >= 2) {
        // The capture refers to the measurement by index, which after the erase would name the
        // following one or none, so it ends first.
        if (measure->capture && measure->capture->point_id == p.id && measure->capture->measurement == index)
            measure->capture.reset();
        p.measurements.erase(p.measurements.begin() + static_cast<std::ptrdiff_t>(index));
        // The point's best value may have come from the erased measurement, so it is updated after
        // the erase. Index 0 is then valid, as at least one measurement remains.
        p.update_best();
        measure->shown_measurement = 0;
    } else {
        p.measurements[index].origin_id.reset();
    }
    mark_changed();
}

}  // namespace razad_planer
