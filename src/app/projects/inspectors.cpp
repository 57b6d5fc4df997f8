// The inspectors of the shown project: a field of assigned inspectors onto which the known ones are
// dragged, each assigned one with a button that removes it.
#include <algorithm>

#include "app/projects/detail.h"
#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;

namespace {

// The drag payload's type: the dragged inspector's user id.
constexpr const char* kPayload = "inspector";

// The frame's margins are in points. The 10 on the left and right are the 20 points that
// chip_width adds, so the two have to change together.
widgets::Frame chip_frame() {
    widgets::Frame f;
    f.inner_margin = {10, 3};
    f.fill = theme::visuals().inactive.bg_fill;
    f.rounding = 12;
    return f;
}

// The width of a chip with the text (and the remove button).
float chip_width(const std::string& name, bool removable) {
    // The width is worked out before the chip is drawn, because the flow row is told it
    // beforehand. It has to agree with what chip_frame and the drawing below really take up.
    float width = ImGui::CalcTextSize(name.c_str()).x + theme::pt(20);
    // The remove button sits on the same line as the name, which costs one item spacing besides
    // the button itself.
    if (removable) width += ImGui::GetStyle().ItemSpacing.x + widgets::button_width("×");
    return width;
}

}  // namespace

void RazadApp::inspectors_section(const model::Project& project, const PaneFlags& flags, PaneOutput& out) {
    const offline::CopyHeader* copy = offline_copies.find(project.id);
    const bool editable = detail::rights(project, copy, session, flags).inspectors_editable;
    // The list as it stands in this frame. Removing and dropping both build a complete new list
    // from it, not a single change.
    const std::vector<std::string> assigned = detail::assigned_ids(project);

    // The field of assigned inspectors, and the drop zone.
    ImGui::PushID("inspectors");
    widgets::Frame zone;
    zone.inner_margin = {8, 8};
    zone.stroke = theme::visuals().noninteractive.bg_stroke;
    zone.rounding = theme::visuals().noninteractive.rounding;
    // The field is at most 520 points wide, and 16 of them go to the margins of 8 on both sides.
    // With 300 points available the inside is 284; from 520 upwards it stays 504.
    const float inner = std::min(ImGui::GetContentRegionAvail().x, theme::pt(520)) - theme::pt(16);
    widgets::begin_frame(zone);
    // An item without height that holds the frame open to its full width, even with no or few
    // chips in it. A very narrow pane would make the width negative, hence the lower bound of 0.
    ImGui::Dummy({std::max(inner, 0.0f), 0});
    if (project.inspectors.empty()) {
        ui::weak(editable ? "Prüfer hierher ziehen" : "Keine Prüfer zugeordnet");
    } else {
        widgets::FlowRow row;
        for (std::size_t i = 0; i < project.inspectors.size(); ++i) {
            const model::Inspector& inspector = project.inspectors[i];
            // The position serves as the id, so the "×" buttons stay distinct even if two entries
            // share a name or a user id.
            ImGui::PushID(static_cast<int>(i));
            row.next(chip_width(inspector.name, editable));
            widgets::begin_frame(chip_frame());
            ImGui::TextUnformatted(inspector.name.c_str());
            if (editable) {
                ImGui::SameLine();
                // The click just leaves the new list in `out`. The project being looped over is
                // not changed, so the remaining chips are still drawn in this frame.
                if (widgets::small_button("×")) out.save_inspectors = detail::without_inspector(assigned, inspector.user_id);
                widgets::hover_text("Entfernen");
            }
            widgets::end_frame();
            ImGui::PopID();
        }
    }
    widgets::end_frame();
    // ImGui ties a drop target to the item before it, so this has to follow the end of the frame
    // directly, with nothing drawn in between.
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kPayload)) {
            std::string id;
            // The payload is the bare characters of the id without a terminating zero, so the
            // length must come from DataSize.
            if (payload->Data && payload->DataSize > 0)
                id.assign(static_cast<const char*>(payload->Data), static_cast<std::size_t>(payload->DataSize));
            // With a and b assigned, dropping c gives a, b, c. Dropping b again gives none, and
            // `out` stays untouched, so nothing is saved.
            if (auto ids = detail::with_inspector(assigned, id, editable)) out.save_inspectors = std::move(ids);
        }
        ImGui::EndDragDropTarget();
    }
    ImGui::PopID();

    // The inspectors that can be dragged onto the field.
    if (!editable) return;
    const std::vector<model::Inspector> available = detail::available_inspectors(inspectors, assigned);
    if (available.empty()) return;
    ui::weak("Verfügbare Prüfer (aufs Feld ziehen):");
    widgets::FlowRow row;
    // The two style variables and the colour are pushed after the early returns above and popped
    // together at the end; a return placed in between would leave ImGui's stacks unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, theme::pt(12));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, theme::pt(ImVec2{10, 3}));
    ImGui::PushStyleColor(ImGuiCol_Button, theme::visuals().inactive.bg_fill);
    for (const model::Inspector& inspector : available) {
        const std::string label = "+ " + inspector.name;
        // The outer id sets these buttons apart from other items in the window, and the inner one
        // tells inspectors with the same name apart.
        ImGui::PushID(kPayload);
        ImGui::PushID(inspector.user_id.c_str());
        row.next(ImGui::CalcTextSize(label.c_str()).x + theme::pt(20));
        ImGui::Button(label.c_str());
        // While the button is held or dragged the hint is left out, so that it does not compete
        // with the drag's own preview.
        if (!ImGui::IsItemActive()) widgets::hover_text("Auf das Prüfer-Feld ziehen");
        // Without a user id there is nothing the drop could assign, so such a button cannot be
        // dragged.
        if (!inspector.user_id.empty() && ImGui::BeginDragDropSource()) {
            // ImGui keeps its own copy of the bytes, so the payload outlives `available`, which is
            // built anew in each frame. The type must be the one the field accepts.
            ImGui::SetDragDropPayload(kPayload, inspector.user_id.data(), inspector.user_id.size());
            ImGui::TextUnformatted(label.c_str());
            ImGui::EndDragDropSource();
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

}  // namespace veriroz_razad::app
