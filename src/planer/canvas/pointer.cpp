// The pointer on the canvas per tool: what a press, a drag, a release and a click do; snapping of
// wall ends; merging measurement points dropped onto each other.
#include <algorithm>
#include <cmath>
#include <imgui_internal.h>

#include "planer/canvas/geometry.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "planer/walls/wallfind.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

using geometry::dist;

// Finds the wall end on the current floor that lies nearest to the pointer, at most 10 away on the
// screen, so the reach stays the same at every zoom. Of equally near ends the first one found
// stays. The wall `skip` is left out with both its ends, else a dragged end would snap back to
// itself or to its own other end.
std::optional<PlanPos> FloorPlanEditor::snap_endpoint(ImVec2 cmin, ImVec2 pointer, std::optional<std::size_t> skip) const {
    std::optional<PlanPos> best;
    float best_d = 0;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        if (skip && *skip == i) continue;
        const model::Wall& w = walls[i];
        if (!on_current(w.floor_id)) continue;
        for (const PlanPos end : {PlanPos{w.x1, w.y1}, PlanPos{w.x2, w.y2}}) {
            const float d = dist(to_screen(cmin, end[0], end[1]), pointer);
            if (d <= 10 && (!best || d < best_d)) best = end, best_d = d;
        }
    }
    return best;
}

// Where a wall end goes for this pointer: a wall end in reach wins over the axis lock, and the
// lock works only with an anchor. Each result is limited to the visible area, a snapped end too,
// so it can differ from the end it snapped to.
PlanPos FloorPlanEditor::snapped(ImVec2 cmin, ImVec2 pointer, std::optional<std::size_t> skip,
                                 std::optional<PlanPos> anchor, bool axis_lock) const {
    if (auto end = snap_endpoint(cmin, pointer, skip)) return clamp_to_visible(*end);
    ImVec2 s = pointer;
    if (axis_lock && anchor) {
        const ImVec2 a = to_screen(cmin, (*anchor)[0], (*anchor)[1]);
        // The larger offset on the screen gives the direction: a pointer 30 to the right of and 12
        // below the anchor makes a horizontal line. Equal offsets make a horizontal one as well.
        if (std::fabs(s.x - a.x) >= std::fabs(s.y - a.y)) s.y = a.y;
        else s.x = a.x;
    }
    return clamp_to_visible(to_plan(cmin, s));
}

// Measures the distance on the screen at the current zoom: the same two plan positions can be too
// short when zoomed out and long enough when zoomed in.
bool FloorPlanEditor::too_short(PlanPos a, PlanPos b) const {
    const double dx = (a[0] - b[0]) * plan_size.x * zoom, dy = (a[1] - b[1]) * plan_size.y * zoom;
    // Written as a negated comparison so that a length that is not a number counts as too short.
    return !(std::hypot(dx, dy) >= kMinWallLength);
}

namespace {

// Decides in merge_points which of two measurements from the same origin gives way: one for which
// this is false is replaced by one for which it is true.
bool holds_data(const model::Measurement& m) {
    return m.original.count || m.level1.count || m.level2.count || !model::no_manual(m.manual);
}

}  // namespace

// Takes the measurements and the note of point `from` over into point `into` and removes `from`.
// Equal or out-of-range indices change nothing. It neither pushes an undo step nor marks the
// change; the release of a dragged point, which calls it, relies on the step pushed at the press
// and marks the change itself.
void FloorPlanEditor::merge_points(std::size_t from, std::size_t into) {
    if (from == into || from >= points.size() || into >= points.size()) return;
    // A copy, because the element is erased before its measurements and its note are taken over.
    model::MeasurementPoint removed = points[from];
    points.erase(from);
    // A capture running for the removed point would refer to an id that is no longer in the list.
    if (measure->capture && measure->capture->point_id == removed.id) measure->capture.reset();
    // The erase moved all later points down by one: with `from` 2 and `into` 5 the target is now
    // at 4.
    if (from < into) --into;
    model::MeasurementPoint& target = points.edit(into);
    for (model::Measurement& m : removed.measurements) {
        // The target keeps one measurement per origin of the removed point: an unknown origin is
        // appended, and for a known one the target's own measurement stays unless it is empty and
        // the other is not.
        auto same = std::find_if(target.measurements.begin(), target.measurements.end(),
                                 [&](const model::Measurement& t) { return t.origin_id == m.origin_id; });
        if (same == target.measurements.end()) target.measurements.push_back(std::move(m));
        else if (!holds_data(*same) && holds_data(m)) *same = std::move(m);
    }
    // A note of blanks counts as none on either side, so it neither adds an empty line nor keeps
    // the other note from being taken over.
    if (removed.note && !razad_shared::text::trim(*removed.note).empty()) {
        if (target.note && !razad_shared::text::trim(*target.note).empty()) *target.note += "\n" + *removed.note;
        else target.note = removed.note;
    }
    target.update_best();
    // The indices in the multiple selection may have shifted with the erase, so it is dropped and
    // the merged point is selected by its corrected index.
    selected.clear();
    selection = Selection{Selection::Kind::Point, into};
    say(removed.label + " und " + target.label + " verschmolzen.", About::Step);
}

// Handles press, drag update, release and click in this order within one call. Between calls the
// gesture lives in `drag`, `drag_moved`, `rect_drag` and `wall_start`: the press chooses the kind
// of drag, the updates act on that kind, and the release finishes it and clears it.
void FloorPlanEditor::handle_pointer(const PointerInput& in, ImRect canvas, bool editable) {
    const ImVec2 cmin = canvas.Min;
    const float k = point_scale();
    const ImVec2 plan_px{zoom * plan_size.x, zoom * plan_size.y};

    // Middle-button pan, in every state.
    if (in.dragging && in.middle_down) pan = {pan.x + in.delta.x, pan.y + in.delta.y};

    // Press.
    if (in.drag_started && in.primary_down) {
        // What is grabbed depends on where the button went down, not on where the pointer is by
        // the time the drag is recognised.
        const ImVec2 at = in.press_origin.value_or(canvas.GetCenter());
        drag_moved = false;
        // Both corners start at the press; the updates move only the second one, and the release
        // reads the pair.
        auto rect = [&](Drag::Kind kind) {
            rect_drag = std::pair{at, at};
            drag = Drag{kind, 0, 0};
        };
        // Selects the element and makes it the drag. The undo step is pushed before anything has
        // moved, so that it holds the state to go back to; the release drops it again if nothing
        // moved. Without editing the element is still selected, but the drag pans.
        auto element = [&](const Hit& h) {
            selection = Selection{h.kind == Hit::Kind::Point ? Selection::Kind::Point : Selection::Kind::Wall, h.index};
            drag = Drag{static_cast<Drag::Kind>(h.kind), 0, h.index};
            if (editable) push_undo();
            else drag = Drag{Drag::Kind::Pan, 0, 0};
        };
        const bool zone_filter = pick_filter == PickFilter::IgnoreZones || pick_filter == PickFilter::DetectArea;
        // The order of the branches is the order of precedence: panning comes before every tool,
        // and a tool that needs editing falls through to the plain hit test and selection when
        // editing is off.
        if (in.space || tool == Tool::Pan) {
            drag = Drag{Drag::Kind::Pan, 0, 0};
        } else if (tool == Tool::Wall && editable) {
            // With the wall tool an element under the pointer is grabbed; a new wall starts only
            // on free ground.
            if (auto h = hit_test(cmin, at)) {
                element(*h);
                // Dragging one end of a grouped wall would pull the shape apart, so the whole
                // group moves instead.
                if ((drag.kind == Drag::Kind::WallStart || drag.kind == Drag::Kind::WallEnd) && drag.index < walls.size() &&
                    walls[drag.index].group)
                    drag.kind = Drag::Kind::WallMove;
            } else if (shape_kind == 3) {
                // The corners of this shape are set by clicks (see pointer_click), which leaves
                // dragging free for panning.
                drag = Drag{Drag::Kind::Pan, 0, 0};
            } else {
                // Only the start is kept here. The wall and its undo step come into being at the
                // release, so a drag given up early leaves nothing to take back.
                wall_start = snapped(cmin, at, std::nullopt, std::nullopt, false);
                drag = Drag{Drag::Kind::DrawWall, 0, 0};
            }
        } else if (tool == Tool::Select && zone_filter) {
            const auto h = zone_handle_at(cmin, at);
            // Zones can be changed with the select tool only under their own filter; under the
            // filter for detection areas the same press draws a rectangle, which rubber_band then
            // ignores.
            if (editable && h && pick_filter == PickFilter::IgnoreZones) {
                zone_sel = h->first;
                drag = Drag{Drag::Kind::ZoneHandle, h->second, h->first};
            } else {
                rect(Drag::Kind::SelectRect);
            }
        } else if (tool == Tool::Ignore && editable) {
            if (const auto h = zone_handle_at(cmin, at)) {
                zone_sel = h->first;
                drag = Drag{Drag::Kind::ZoneHandle, h->second, h->first};
            } else {
                rect(Drag::Kind::ZoneRect);
            }
        } else if (tool == Tool::DetectArea && editable) {
            rect(Drag::Kind::DetectRect);
        } else if (tool == Tool::Scale && editable) {
            rect(Drag::Kind::ScaleLine);
        } else if (tool == Tool::Crop && editable) {
            if (const auto bits = crop_handle_at(cmin, at)) drag = Drag{Drag::Kind::CropHandle, *bits, 0};
            else rect(Drag::Kind::CropRect);
        } else if (auto h = hit_test(cmin, at)) {
            element(*h);
        } else if (tool == Tool::Select) {
            rect(Drag::Kind::SelectRect);
        } else {
            drag = Drag{Drag::Kind::Pan, 0, 0};
        }
    }

    // Drag update.
    if (in.dragging && in.primary_down) {
        // Plan coordinates run from 0 to 1 over the plan, so a movement is divided by the plan's
        // size on the screen: 10 pixels on a plan 1000 wide at zoom 2 are 10 / 2000 = 0.005.
        const double dx = in.delta.x / plan_px.x, dy = in.delta.y / plan_px.y;
        const bool nonzero = dx != 0 || dy != 0;
        switch (drag.kind) {
        case Drag::Kind::Pan:
            pan = {pan.x + in.delta.x, pan.y + in.delta.y};
            break;
        case Drag::Kind::Point:
            if (in.pos && drag.index < points.size()) {
                // The point follows the pointer's position itself, not the sum of movements, so it
                // is under the pointer again as soon as that returns to the visible area.
                const PlanPos p = clamp_to_visible(to_plan(cmin, *in.pos));
                model::MeasurementPoint& pt = points.edit(drag.index);
                pt.x = p[0], pt.y = p[1];
                drag_moved = true;
            }
            break;
        case Drag::Kind::WallStart:
        case Drag::Kind::WallEnd:
            if (in.pos && drag.index < walls.size()) {
                const model::Wall& w = walls[drag.index];
                const bool start = drag.kind == Drag::Kind::WallStart;
                const PlanPos anchor = start ? PlanPos{w.x2, w.y2} : PlanPos{w.x1, w.y1};
                // The dragged wall is left out of the snapping, and its other end is the anchor
                // that the shift key aligns to.
                const PlanPos p = snapped(cmin, *in.pos, drag.index, anchor, in.shift);
                // Only a real change counts, so a press and release on an end keeps the undo stack.
                if (p[0] != (start ? w.x1 : w.x2) || p[1] != (start ? w.y1 : w.y2)) {
                    model::Wall& e = walls.edit(drag.index);
                    (start ? e.x1 : e.x2) = p[0];
                    (start ? e.y1 : e.y2) = p[1];
                    drag_moved = true;
                }
            }
            break;
        case Drag::Kind::WallMove:
            if (drag.index < walls.size()) {
                const std::vector<std::size_t> group = group_of(drag.index);
                const model::Crop v = visible_area();
                // One movement for the whole group, narrowed by each wall in turn, so that the
                // shape stays as it is. With a movement of 0.05 and a wall that has 0.03 left to
                // the edge, all walls move by 0.03.
                double mx = dx, my = dy;
                for (std::size_t i : group) {
                    const model::Wall& w = walls[i];
                    const double lo_x = v[0] - std::min(w.x1, w.x2), hi_x = v[2] - std::max(w.x1, w.x2);
                    const double lo_y = v[1] - std::min(w.y1, w.y2), hi_y = v[3] - std::max(w.y1, w.y2);
                    // A wall already outside the visible area keeps the group from moving on that axis.
                    mx = lo_x <= hi_x ? std::clamp(mx, lo_x, hi_x) : 0.0;
                    my = lo_y <= hi_y ? std::clamp(my, lo_y, hi_y) : 0.0;
                }
                if (mx != 0 || my != 0)
                    for (std::size_t i : group) {
                        model::Wall& w = walls.edit(i);
                        w.x1 += mx, w.x2 += mx, w.y1 += my, w.y2 += my;
                    }
                // The pointer's movement counts here, not the limited one: a group held at the
                // edge still counts as moved.
                if (nonzero) drag_moved = true;
            }
            break;
        case Drag::Kind::ZoneHandle:
            if (drag.index < zones.size()) {
                const model::Crop b = visible_area();
                model::IgnoreZone& z = zones[drag.index];
                if (nonzero) drag_moved = true;
                // Handle 16 moves the whole zone. Otherwise the bits 1, 2, 4 and 8 stand for x1,
                // y1, x2 and y2, so a corner is a sum: 12 moves x2 and y2 together. Each edge
                // stops 0.005 short of the one opposite, which keeps the zone from turning inside
                // out.
                if (drag.handle == 16) {
                    const double lo_x = b[0] - z.x1, hi_x = b[2] - z.x2, lo_y = b[1] - z.y1, hi_y = b[3] - z.y2;
                    const double mx = lo_x <= hi_x ? std::clamp(dx, lo_x, hi_x) : 0.0;
                    const double my = lo_y <= hi_y ? std::clamp(dy, lo_y, hi_y) : 0.0;
                    z.x1 += mx, z.x2 += mx, z.y1 += my, z.y2 += my;
                } else {
                    // Bounds the zone already exceeds count as widened to where it is.
                    if (drag.handle & 1) z.x1 = std::clamp(z.x1 + dx, std::min(b[0], z.x2 - 0.005), z.x2 - 0.005);
                    if (drag.handle & 2) z.y1 = std::clamp(z.y1 + dy, std::min(b[1], z.y2 - 0.005), z.y2 - 0.005);
                    // The upper bound is never less than the lower one, as std::clamp requires,
                    // even where the zone begins at the edge of the visible area.
                    if (drag.handle & 4) z.x2 = std::clamp(z.x2 + dx, z.x1 + 0.005, std::max(b[2], z.x1 + 0.005));
                    if (drag.handle & 8) z.y2 = std::clamp(z.y2 + dy, z.y1 + 0.005, std::max(b[3], z.y1 + 0.005));
                }
            }
            break;
        case Drag::Kind::CropHandle:
            if (crop_edit) {
                model::Crop& c = *crop_edit;
                if (drag.handle == 16) {
                    // The crop is limited by the whole plan, 0 to 1, not by the visible area: one
                    // from 0.2 to 0.7 can move by -0.2 to 0.3. The inner minimum keeps the lower
                    // bound from exceeding the upper.
                    const double mx = std::clamp(dx, std::min(-c[0], 1 - c[2]), 1 - c[2]);
                    const double my = std::clamp(dy, std::min(-c[1], 1 - c[3]), 1 - c[3]);
                    c[0] += mx, c[2] += mx, c[1] += my, c[3] += my;
                } else {
                    // At least 0.02 stays between opposite edges, the same minimum that a newly
                    // drawn crop must have at the release.
                    if (drag.handle & 1) c[0] = std::clamp(c[0] + dx, std::min(0.0, c[2] - 0.02), c[2] - 0.02);
                    if (drag.handle & 2) c[1] = std::clamp(c[1] + dy, std::min(0.0, c[3] - 0.02), c[3] - 0.02);
                    if (drag.handle & 4) c[2] = std::clamp(c[2] + dx, c[0] + 0.02, std::max(1.0, c[0] + 0.02));
                    if (drag.handle & 8) c[3] = std::clamp(c[3] + dy, c[1] + 0.02, std::max(1.0, c[1] + 0.02));
                }
            }
            break;
        case Drag::Kind::SelectRect:
        case Drag::Kind::CropRect:
        case Drag::Kind::ZoneRect:
        case Drag::Kind::ScaleLine:
        case Drag::Kind::DetectRect:
            if (in.pos && rect_drag) rect_drag->second = *in.pos;
            break;
        default:
            break;
        }
    }

    // Release.
    if (in.drag_stopped) {
        // The drag is cleared before it is evaluated, so that the early returns below cannot leave
        // it active.
        const Drag was = drag;
        drag = Drag{};
        // Takes back the undo step that the press pushed; to be called only for the kinds of drag
        // that start in `element`.
        auto drop_step = [&] {
            if (!undo_stack.empty()) undo_stack.pop_back();
        };
        switch (was.kind) {
        case Drag::Kind::WallStart:
        case Drag::Kind::WallEnd:
            if (drag_moved && was.index < walls.size() && !undo_stack.empty()) {
                // An end dropped onto the other end: the wall goes back to where it was.
                const model::Wall& w = walls[was.index];
                // The top of the undo stack is the state at the press. The id is compared as well
                // as the index, so that only the same wall is put back.
                const CowList<model::Wall>& before = undo_stack.back().walls;
                if (too_short({w.x1, w.y1}, {w.x2, w.y2}) && was.index < before.size() &&
                    before[was.index].id == w.id) {
                    walls.replace(was.index, before[was.index]);
                    drop_step();
                    say("Wand zu kurz: das Ende bleibt, wo es war.");
                    break;
                }
            }
            [[fallthrough]];
        case Drag::Kind::WallMove:
            // Without a movement the step from the press goes again, else every press on a wall
            // that moves nothing would leave an undo step without effect.
            if (drag_moved) mark_changed();
            else drop_step();
            break;
        case Drag::Kind::Point:
            if (!drag_moved) {
                drop_step();
                break;
            }
            // Only measurement points merge, and only with measurement points of the current
            // floor; an origin or a note can be dropped anywhere.
            if (was.index < points.size() && points[was.index].kind == model::PointKind::Measurement) {
                const model::MeasurementPoint& moved = points[was.index];
                const ImVec2 p = to_screen(cmin, moved.x, moved.y);
                for (std::size_t i = 0; i < points.size(); ++i) {
                    const model::MeasurementPoint& q = points[i];
                    if (i == was.index || q.kind != model::PointKind::Measurement || !on_current(q.floor_id)) continue;
                    // The reach grows with the marker scale: at scale 1 it is 11 + 6 = 17 on the
                    // screen.
                    if (dist(to_screen(cmin, q.x, q.y), p) <= 11 * k + 6) {
                        // The search must end here: the merge erased a point, so `moved` and the
                        // indices of this loop no longer hold.
                        merge_points(was.index, i);
                        break;
                    }
                }
            }
            mark_changed();
            break;
        case Drag::Kind::DrawWall: {
            const std::optional<ImVec2> end = in.pos ? in.pos : in.latest;
            const std::optional<PlanPos> start = wall_start;
            // Cleared before any of the exits below, so that no start is left over for a later
            // drag.
            wall_start.reset();
            if (!end || !start) break;
            const ImVec2 s = to_screen(cmin, (*start)[0], (*start)[1]);
            const float length = dist(s, *end);
            if (length < kMinWallLength) {
                drag_moved = false;
                return;
            }
            if (shape_kind == 1) {
                // The distance dragged is the radius around the start; the end is not snapped.
                add_shape(circle_corners(cmin, s, length));
            } else if (shape_kind == 2) {
                const PlanPos e = to_plan(cmin, *end);
                // Both sides are checked on their own, as a long but flat rectangle would contain
                // walls that are too short.
                if (!too_short(*start, {e[0], (*start)[1]}) && !too_short(*start, {(*start)[0], e[1]}))
                    add_shape({*start, {e[0], (*start)[1]}, e, {(*start)[0], e[1]}});
            } else {
                // Snapping can bring the end close to the start although the pointer was dragged
                // far enough, so the length is checked once more before the undo step is pushed.
                const PlanPos e = snapped(cmin, *end, std::nullopt, start, in.shift);
                if (!too_short(*start, e)) {
                    push_undo();
                    walls.push_back(new_wall(*start, e));
                    selection = Selection{Selection::Kind::Wall, walls.size() - 1};
                    mark_changed();
                }
            }
            drag_moved = false;
            // Leaves the whole method, not just the release: a click reported in the same call is
            // not handled, so it cannot change the selection of the new wall.
            return;
        }
        case Drag::Kind::SelectRect:
            if (rect_drag) rubber_band(geometry::span(rect_drag->first, rect_drag->second), cmin, in.ctrl);
            break;
        case Drag::Kind::CropRect:
            if (rect_drag) {
                const PlanPos a = to_plan(cmin, rect_drag->first), b = to_plan(cmin, rect_drag->second);
                // The corners are put in order, so the rectangle can be drawn in any direction.
                const model::Crop c{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
                if (c[2] - c[0] >= 0.02 && c[3] - c[1] >= 0.02) {
                    crop_edit = c;
                    say("Ausschnitt an den Ziehpunkten anpassen, dann „Übernehmen“ (Enter).");
                } else {
                    say("Ausschnitt zu klein: grösseres Rechteck aufziehen.");
                }
            }
            break;
        case Drag::Kind::ZoneRect:
        case Drag::Kind::DetectRect:
            if (rect_drag) {
                const ImVec2 a = rect_drag->first, b = rect_drag->second;
                // Checked on the screen, in each direction alone: a long strip less than 8 high is
                // refused too.
                if (std::fabs(a.x - b.x) < 8 || std::fabs(a.y - b.y) < 8) {
                    say("Bereich zu klein: grösseres Rechteck aufziehen.");
                    break;
                }
                // The limit concerns only zones, which add up; a detection area replaces the one
                // its floor had.
                if (was.kind == Drag::Kind::ZoneRect && zones.size() >= kZoneLimit) {
                    message = "Zu viele ignorierte Bereiche.";
                    break;
                }
                const PlanPos p = clamp_to_visible(to_plan(cmin, a)), q = clamp_to_visible(to_plan(cmin, b));
                const model::Crop r{std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]), std::max(p[1], q[1])};
                if (was.kind == Drag::Kind::DetectRect) {
                    detect_areas[current_floor] = r;
                    say("Erkennungsbereich gesetzt: „Wände erkennen“ sucht nur hier (ohne ignorierte Bereiche).");
                    break;
                }
                model::IgnoreZone z;
                z.id = razad_platform::new_uuid_v4();
                z.x1 = r[0], z.y1 = r[1], z.x2 = r[2], z.y2 = r[3];
                z.floor_id = current_floor;
                zones.push_back(std::move(z));
                zone_sel = zones.size() - 1;
                selected_hint.reset();
                say("Bereich wird bei Heatmap, Simulation und Repeater-Vorschlag ignoriert. Anpassen durch Ziehen, "
                    "löschen mit dem X.");
                mark_changed();
            }
            break;
        case Drag::Kind::ScaleLine:
            if (rect_drag) {
                if (dist(rect_drag->first, rect_drag->second) < 12) {
                    say("Strecke zu kurz: eine längere bekannte Strecke ziehen.");
                } else {
                    // Kept in plan coordinates, so the line stays on the same stretch of the plan
                    // when it is zoomed or panned.
                    scale_line = {to_plan(cmin, rect_drag->first), to_plan(cmin, rect_drag->second)};
                    scale_text = std::string();
                }
            }
            break;
        case Drag::Kind::ZoneHandle:
            if (drag_moved) {
                selected_hint.reset();
                mark_changed();
            }
            break;
        default:
            break;
        }
        rect_drag.reset();
        drag_moved = false;
    }

    // Click.
    if (in.clicked && in.pos) pointer_click(*in.pos, cmin, in.ctrl, editable);
}

// Selects what lies wholly within the rectangle, given in screen coordinates: a wall or a zone
// needs both its ends or corners inside. With ctrl the hits join the present selection, otherwise
// they replace it.
void FloorPlanEditor::rubber_band(ImRect r, ImVec2 cmin, bool ctrl) {
    if (pick_filter == PickFilter::DetectArea) return;
    if (pick_filter == PickFilter::IgnoreZones) {
        // Only zones of the shown floor: a zone of another floor is not drawn here and must not
        // become the target of the delete key.
        zone_sel.reset();
        for (std::size_t i = 0; i < zones.size(); ++i) {
            const model::IgnoreZone& z = zones[i];
            if (on_current(z.floor_id) && geometry::contains(r, to_screen(cmin, z.x1, z.y1)) &&
                geometry::contains(r, to_screen(cmin, z.x2, z.y2))) {
                zone_sel = i;
                break;
            }
        }
        return;
    }
    // A band under 4 in both directions counts as a press on nothing: it clears the selection,
    // unless ctrl protects it. One that is 3 wide and 40 high is still a band.
    if (r.GetWidth() < 4 && r.GetHeight() < 4) {
        if (!ctrl) {
            selected.clear();
            selection.reset();
        }
        return;
    }
    std::vector<Selection> list;
    // A single selection is held in `selection` alone while `selected` is empty, so the list
    // starts from whichever of the two applies.
    if (ctrl) {
        if (!selected.empty()) list = selected;
        else if (selection) list.push_back(*selection);
    }
    auto add = [&](Selection s) {
        if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const model::MeasurementPoint& p = points[i];
        if (on_current(p.floor_id) && pick_admits(p.kind) && geometry::contains(r, to_screen(cmin, p.x, p.y)))
            add(Selection{Selection::Kind::Point, i});
    }
    const bool wall_filter = pick_filter == PickFilter::All || pick_filter == PickFilter::Walls ||
                             pick_filter == PickFilter::Openings;
    // The wall tool takes walls in whatever the filter says here, though wall_pickable still
    // decides on each one.
    if (tool == Tool::Wall || wall_filter)
        for (std::size_t i = 0; i < walls.size(); ++i) {
            const model::Wall& w = walls[i];
            if (on_current(w.floor_id) && wall_pickable(w) && geometry::contains(r, to_screen(cmin, w.x1, w.y1)) &&
                geometry::contains(r, to_screen(cmin, w.x2, w.y2)))
                add(Selection{Selection::Kind::Wall, i});
        }
    if (list.empty()) {
        selection.reset();
        selected.clear();
        return;
    }
    // The last one added becomes the single selection; walls come after points, so a newly added
    // wall wins over them. `selected` is filled only from two elements on: three hits give a list
    // of three, one hit leaves it empty.
    selection = list.back();
    if (list.size() >= 2) selected = std::move(list);
    else selected.clear();
}

// A click goes to the first that claims it: a running alignment, the picking of an example wall, a
// coverage hint, the tool, and last the selection. The first three return, so such a click changes
// neither selection nor active origin.
void FloorPlanEditor::pointer_click(ImVec2 c, ImVec2 cmin, bool ctrl, bool editable) {
    if (align) {
        align_click(cmin, c);
        return;
    }
    if (tool == Tool::Wall && wall_find->picking) {
        const PlanPos p = to_plan(cmin, c);
        example_click(p[0], p[1]);
        return;
    }
    if (const CoverageView* cov = coverage(); cov && !cov->hints.empty()) {
        // The scale is limited so that hints stay easy to hit on small markers: the reach is 14 at
        // scale 1, never less than 9.6 and never more than 25.
        const float reach = 11 * std::clamp(point_scale(), 0.6f, 2.0f) + 3;
        for (std::size_t i = 0; i < cov->hints.size(); ++i)
            if (dist(to_screen(cmin, cov->hints[i][0], cov->hints[i][1]), c) <= reach) {
                // A second click on the same hint deselects it.
                if (selected_hint == i) selected_hint.reset();
                else selected_hint = i;
                return;
            }
    }
    const std::optional<Hit> hit = hit_test(cmin, c);
    // Runs a placing operation only if the click lies on the plan and within its visible part;
    // otherwise it just says why nothing was placed.
    auto place = [&](void (FloorPlanEditor::*op)(double, double)) {
        const ImVec2 a = to_screen(cmin, 0, 0), b = to_screen(cmin, 1, 1);
        const PlanPos p = to_plan(cmin, c);
        if (c.x >= a.x && c.x <= b.x && c.y >= a.y && c.y <= b.y && in_visible_area(p[0], p[1])) (this->*op)(p[0], p[1]);
        else say("Ausserhalb des sichtbaren Bereichs (Plan bzw. PDF-Ausschnitt) kann kein Punkt gesetzt werden.");
    };
    const bool point_hit = hit && hit->kind == Hit::Kind::Point;
    bool handled = false;
    if (editable) {
        // Taken as handled until the last branch says otherwise. The order matters: a click on an
        // existing point must be caught before the branches that place a new one there.
        handled = true;
        if (tool == Tool::Select && pick_filter == PickFilter::DetectArea) remove_detect_at(cmin, c);
        else if (tool == Tool::Select && pick_filter == PickFilter::IgnoreZones) remove_zone_at(cmin, c);
        else if (tool == Tool::Wall && shape_kind == 3) polygon_click(cmin, c);
        else if (tool == Tool::Point && point_hit) measure_existing_point(hit->index);
        else if (tool == Tool::Point) place(&FloorPlanEditor::place_measurement_point);
        else if ((tool == Tool::Origin || tool == Tool::Note) && point_hit) selection = Selection{Selection::Kind::Point, hit->index};
        else if (tool == Tool::Origin) place(&FloorPlanEditor::place_origin);
        else if (tool == Tool::Note) place(&FloorPlanEditor::place_note);
        else if (tool == Tool::Ignore) remove_zone_at(cmin, c);
        else if (tool == Tool::DetectArea) remove_detect_at(cmin, c);
        else handled = false;
    }
    // Reached by tools without a click action of their own, and by every tool when editing is off.
    if (!handled) {
        std::optional<Selection> value;
        if (hit) value = Selection{point_hit ? Selection::Kind::Point : Selection::Kind::Wall, hit->index};
        if (!ctrl) {
            selected.clear();
            selection = value;
        } else {
            // Toggles the element in the list, which first takes in the single selection. With A
            // selected, a ctrl click on B gives A and B with B as the single selection; another on
            // B leaves A alone.
            if (selected.empty() && selection) selected.push_back(*selection);
            if (value) {
                auto at = std::find(selected.begin(), selected.end(), *value);
                if (at != selected.end()) selected.erase(at);
                else selected.push_back(*value);
            }
            if (selected.empty()) selection.reset();
            else selection = selected.back();
            // Restores the rule that a lone element is held only in `selection`; the line must
            // come after `selection` was taken from the list.
            if (selected.size() == 1) selected.clear();
        }
    }
    // Runs after the tool's action as well as after a plain selection, so an origin selected
    // either way becomes the active one. Comparing the ids keeps the message from appearing again
    // for the origin that is already active.
    if (selection && selection->kind == Selection::Kind::Point && selection->index < points.size()) {
        const model::MeasurementPoint& p = points[selection->index];
        if (p.kind == model::PointKind::Origin && measure->active_origin != p.id) {
            measure->active_origin = p.id;
            message = p.label + " ist jetzt der aktive Messursprung.";
        }
    }
}

}  // namespace razad_planer
