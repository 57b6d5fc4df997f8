// Placing measurement points, origins and notes, and the labels of new points.
#include "planer/measure/measure.h"

#include <charconv>

#include "planer/editor/lib.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace measure {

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

std::optional<std::uint32_t> label_number(std::string_view label, model::PointKind kind) {
    const std::string_view long_prefix = kind == model::PointKind::Measurement ? "MP"
                                         : kind == model::PointKind::Origin    ? "MU"
                                                                               : "N";
    std::string_view s = razad_shared::text::trim(label);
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
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace measure

namespace {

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

void FloorPlanEditor::place_measurement_point(double x, double y) {
    // Without the sender list of a receiver there is no sender: the values are entered by hand.
    std::optional<std::string> origin;
    if (measure.active_origin) {
        for (const model::MeasurementPoint& p : points)
            if (p.kind == model::PointKind::Origin && p.id == *measure.active_origin) origin = p.id;
    }
    message = "Ohne Sender: Werte rechts im Reiter unter „Von Hand“ eintragen.";
    push_undo();
    model::MeasurementPoint p = new_point(*this, model::PointKind::Measurement, x, y);
    p.ensure_measurement(origin, std::nullopt, model::CaptureMode::Continuous);
    points.push_back(std::move(p));
    selection = Selection{Selection::Kind::Point, points.size() - 1};
    selected.clear();
    measure.shown_measurement = 0;
    measure.capture.reset();
    show_points = true;
    mark_changed();
}

void FloorPlanEditor::place_origin(double x, double y) {
    push_undo();
    model::MeasurementPoint p = new_point(*this, model::PointKind::Origin, x, y);
    const bool first = std::none_of(points.begin(), points.end(),
                                    [](const model::MeasurementPoint& q) { return q.kind == model::PointKind::Origin; });
    if (first) p.note = "Dongle / Laptop";
    toast = Toast{p.label + " ist der aktive Messursprung. Werkzeug: Messpunkt", std::nullopt};
    tool = Tool::Point;
    last_tool = Tool::Point;
    measure.active_origin = p.id;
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
    message = "Notiz gesetzt: Text rechts unter „Notiz“ eingeben.";
    mark_changed();
}

void FloorPlanEditor::measure_existing_point(std::size_t index) {
    if (index >= points.size()) return;
    selection = Selection{Selection::Kind::Point, index};
    const model::MeasurementPoint& p = points[index];
    if (p.kind != model::PointKind::Measurement || !measure.active_origin) return;
    const std::string origin = *measure.active_origin;
    const bool exists = std::any_of(points.begin(), points.end(), [&](const model::MeasurementPoint& q) {
        return q.kind == model::PointKind::Origin && q.id == origin;
    });
    if (!exists) return;
    if (auto m = p.measurement_for(origin)) {
        measure.shown_measurement = *m;
        return;
    }
    push_undo();
    model::MeasurementPoint& q = points.edit(index);
    measure.shown_measurement = q.ensure_measurement(origin, std::nullopt, model::CaptureMode::Continuous);
    message = q.label + ": zusätzliche Messung vom aktiven Messursprung.";
    mark_changed();
}

}  // namespace razad_planer
