// The secondary click on the canvas: closing the wall tool's polygon, or selecting the element
// under the pointer and the context menu with deleting and splitting off a measurement.
#include <cstdio>
#include <imgui_internal.h>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/bubbles.h"
#include "planer/canvas/input.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "platform/uuid.h"
#include "shared/rssi.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;

// Moves one measurement out of a point into a new point beside it. A point with fewer than two
// measurements is left alone, so the split cannot leave an empty one behind.
void FloorPlanEditor::split_measurement(std::size_t point, std::size_t measurement) {
    if (point >= points.size() || points[point].measurements.size() < 2 ||
        measurement >= points[point].measurements.size())
        return;
    // Comes after the checks and before the first change, so a rejected call leaves no undo step
    // and an accepted one can be taken back whole.
    push_undo();
    // Reading through this reference ends before the push_back below, because growing a container
    // can move its elements.
    model::MeasurementPoint& source = points.edit(point);
    model::Measurement taken = std::move(source.measurements[measurement]);
    source.measurements.erase(source.measurements.begin() + static_cast<std::ptrdiff_t>(measurement));
    // The best value may have belonged to the measurement just taken out, so it is worked out
    // again here and for the new point.
    source.update_best();
    model::MeasurementPoint fresh;
    fresh.id = razad_platform::new_uuid_v4();
    fresh.label = measure::next_label(points, model::PointKind::Measurement);
    fresh.floor_id = source.floor_id;
    fresh.kind = model::PointKind::Measurement;
    fresh.measurements.push_back(std::move(taken));
    fresh.update_best();
    // Turns a distance on the screen into a fraction of the plan's width: with a point scale of 1,
    // a plan 1000 wide and zoom 0.5 the shift is 33 / 500 = 0.066.
    const PlanPos at = clamp_to_visible({source.x + 33 * point_scale() / (plan_size.x * zoom), source.y});
    fresh.x = at[0];
    fresh.y = at[1];
    points.push_back(std::move(fresh));
    selection = Selection{Selection::Kind::Point, points.size() - 1};
    measure->shown_measurement = 0;
    mark_changed();
}

// Runs on frames without a click too, because an open popup has to be submitted again each frame.
// The click part sets the selection, and the menu part works on that selection.
void FloorPlanEditor::secondary_click(const PointerInput& in, ImRect canvas, bool editable) {
    if (!in.secondary_clicked) {
        // The menu stays open between frames as the toolkit's popup.
    } else if (tool == Tool::Wall && !polygon.empty()) {
        close_polygon();
        return;
    } else if (in.latest) {
        const std::optional<Hit> h = hit_test(canvas.Min, *in.latest);
        if (!h) selection.reset();
        else selection = Selection{h->kind == Hit::Kind::Point ? Selection::Kind::Point : Selection::Kind::Wall, h->index};
        if (editable && selection) ImGui::OpenPopup("##canvas_menu");
    }
    // EndPopup may be called only after BeginPopup returned true, hence the early return.
    if (!ImGui::BeginPopup("##canvas_menu")) return;
    std::optional<std::pair<std::size_t, std::size_t>> split;
    bool remove = false;
    const bool is_point = selection && selection->kind == Selection::Kind::Point;
    // Closing takes effect on the popup, not on this function: the rest is still drawn in this
    // frame, so the code below tests the selection again.
    if (!editable || !selection) ImGui::CloseCurrentPopup();
    if (is_point && selection->index < points.size() && points[selection->index].measurements.size() >= 2) {
        const model::MeasurementPoint& p = points[selection->index];
        ImGui::TextUnformatted("Messung lösen");
        for (std::size_t m = 0; m < p.measurements.size(); ++m) {
            const model::Measurement& meas = p.measurements[m];
            std::string name = "ohne Ursprung";
            ImU32 colour = theme::visuals().text_colour();
            if (meas.origin_id)
                if (auto at = point_by_id(*meas.origin_id)) {
                    name = points[*at].label;
                    const razad_shared::rssi::Rgb c = origin_colour(*meas.origin_id);
                    colour = IM_COL32(c.r, c.g, c.b, 255);
                }
            const std::optional<std::int32_t> v = bubble_value(meas, shown_level);
            // ImGui does not show the text from ## on but uses it for the button's identity, so
            // two measurements with the same name and value remain separate buttons.
            const std::string label = name + "  " + (v ? std::to_string(*v) + " dBm" : std::string("–")) + "##split" +
                                      std::to_string(m);
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            const bool chosen = ImGui::Button(label.c_str());
            ImGui::PopStyleColor();
            widgets::hover_text("Als eigenen Messpunkt daneben setzen");
            if (chosen) {
                // Noted only, since p and the loop still refer to the list that the split changes.
                // It is carried out after EndPopup, as is the deletion.
                split = std::pair{selection->index, m};
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
    }
    if (ImGui::Button(is_point ? "Messpunkt löschen" : "Wand löschen")) {
        remove = true;
        ImGui::CloseCurrentPopup();
    }
    widgets::small_text("oder Taste Entf", theme::visuals().weak_text_colour());
    ImGui::EndPopup();
    if (split) split_measurement(split->first, split->second);
    if (remove) delete_selection();
}

}  // namespace razad_planer
