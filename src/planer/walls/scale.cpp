// The plan scale: the window "Massstab" that asks for the real length of the distance drawn with
// the scale tool and sets the floor's plan width from it.
#include "planer/walls/scale.h"

#include <charconv>
#include <cmath>
#include <string>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/editor/lib.h"
#include "shared/text.h"

namespace razad_planer {

namespace widgets = razad_basis::widgets;
using razad_basis::theme::pt;

std::optional<double> scale::typed_length(std::string_view text) {
    std::string s(razad_shared::text::trim(text));
    for (char& c : s)
        if (c == ',') c = '.';
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0.05 || v >= 10000)
        return std::nullopt;
    return v;
}

std::optional<double> FloorPlanEditor::width_m() const {
    const model::Floor* f = floor(current_floor);
    return f ? f->width_m : std::nullopt;
}

void FloorPlanEditor::set_width_m(std::optional<double> width) {
    model::Floor* f = floor(current_floor);
    if (!f) return;
    const bool same = f->width_m.has_value() == width.has_value() && (!width || *f->width_m == *width);
    if (same) return;
    f->width_m = width;
    mark_floors_changed();
}

double FloorPlanEditor::scale_distance() const {
    const double dx = scale_line[1][0] - scale_line[0][0];
    const double dy = (scale_line[1][1] - scale_line[0][1]) * plan_size.y / std::max(plan_size.x, 1.0f);
    return std::sqrt(dx * dx + dy * dy);
}

void FloorPlanEditor::apply_scale(double length_m) {
    const double width = length_m / std::max(scale_distance(), 1e-9);
    set_width_m(width);
    char text[160];
    std::snprintf(text, sizeof text, "Massstab gesetzt: Planbreite %.1f m. Wandlängen erscheinen jetzt in Metern.", width);
    message = text;
    scale_text.reset();
    // The wall recognition that waited for the scale starts in the walls subsystem; here the hint
    // only ends.
    scale_hint = false;
}

void FloorPlanEditor::scale_window() {
    if (!scale_text) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, {0.5f, 0.5f});
    bool open = true, apply = false;
    const std::optional<double> v = scale::typed_length(*scale_text);
    if (ImGui::Begin("Massstab", &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        ImGui::TextUnformatted("Wie lang ist diese Strecke in Wirklichkeit?");
        ImGui::SetNextItemWidth(pt(120));
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextWithHint("##length", "z. B. 4.5", &*scale_text);
        const bool enter = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
        ImGui::TextUnformatted("Meter; Komma oder Punkt");
        if (v) {
            char text[96];
            std::snprintf(text, sizeof text, "Ganze Planbreite: %.1f m", *v / std::max(scale_distance(), 1e-9));
            ImGui::TextUnformatted(text);
        }
        ImGui::BeginDisabled(!v);
        apply = widgets::button("Übernehmen") || (enter && v);
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (widgets::button("Abbrechen") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) open = false;
    }
    ImGui::End();
    if (apply && v)
        apply_scale(*v);
    else if (!open)
        scale_text.reset();
}

}  // namespace razad_planer
