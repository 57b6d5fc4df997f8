// The selection inspector in the side panel: one point, one wall, several elements, or nothing.
#include <algorithm>
#include <cmath>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "planer/walls/walltypes.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace walltype = razad_shared::walltype;
namespace text = razad_shared::text;
using theme::pt;

namespace {

// Draws the side panel for the current selection and applies what the user changes there. The
// panel takes the first case that fits: two or more entries in selected, then a single point, then
// a single wall, and otherwise a line saying that nothing is selected. Selections are held as
// indices into the lists, so a branch that has deleted something must not use its index again in
// that frame. Point texts are written here and marked as changed here, while wall types and
// thickness go through set_walls_type and set_wall_thickness, which mark the change themselves.
void weak(std::string_view text) { widgets::text(text, theme::visuals().weak_text_colour()); }
void strong(std::string_view text) { widgets::text(text, theme::visuals().text_colour(), 0, true); }

}  // namespace

// With editable false the fields drawn here are disabled and the delete buttons are left out, but
// copying and choosing the active origin still work.
void FloorPlanEditor::selection_panel(bool editable) {
    ImGui::Separator();
    if (selected.size() >= 2) {
        const std::size_t n = selected.size();
        // Only the points are counted; the rest of the selection is taken as walls, so 5 entries
        // with 2 points read as 2 and 3.
        const auto point_entries = static_cast<std::size_t>(std::count_if(
            selected.begin(), selected.end(), [](const Selection& s) { return s.kind == Selection::Kind::Point; }));
        strong(std::to_string(n) + " markiert");
        ImGui::PushTextWrapPos(0);
        weak(text::counted(point_entries, "Punkt / Ursprung / Notiz", "Punkte / Ursprünge / Notizen") + " · " +
             text::counted(n - point_entries, "Wand", "Wände") +
             ". Strg+Klick ändert die Auswahl, Strg+C kopiert, Entf löscht.");
        ImGui::PopTextWrapPos();
        widgets::FlowRow buttons;
        buttons.next(widgets::button_width("Kopieren"));
        if (widgets::button("Kopieren")) copy_selection();
        widgets::hover_text("Strg+C, dann Etage wählen und Strg+V (gleiche Stelle)");
        if (editable) {
            buttons.next(widgets::button_width("Alle löschen"));
            if (widgets::button("Alle löschen")) {
                // The indices in the selection no longer hold after the deletion, so the panel
                // ends here for this frame and only draws its closing separator.
                delete_selection();
                ImGui::Separator();
                return;
            }
        }
        std::vector<std::size_t> wall_ix;
        // An index beyond the wall list is dropped here, because the loop below reads walls
        // without another check.
        for (const Selection& s : selected)
            if (s.kind == Selection::Kind::Wall && s.index < walls.size()) wall_ix.push_back(s.index);
        std::sort(wall_ix.begin(), wall_ix.end());
        if (!wall_ix.empty()) {
            ImGui::Separator();
            ImGui::TextUnformatted(("Wandtyp für " + text::counted(wall_ix.size(), "Wand", "Wände")).c_str());
            // Ends as the type id that all chosen walls share, or empty when they differ. Once
            // cleared it stays empty: with the ids a, b, b the second wall clears it, and the
            // third differs from the empty text and clears it again.
            std::string common;
            for (std::size_t i = 0; i < wall_ix.size(); ++i) {
                const walltype::WallType* t = walltype::type_of(walls[wall_ix[i]], wall_types);
                const std::string id = t ? t->id : std::string();
                if (i == 0) common = id;
                else if (common != id) common.clear();
            }
            ImGui::BeginDisabled(!editable);
            // set_walls_type makes its own undo step and widens the choice to whole wall groups,
            // so neither is done here. An empty id means that no common type was chosen and
            // changes nothing.
            if (type_combo("wall_type_multi", common) && !common.empty()) set_walls_type(wall_ix, common);
            ImGui::EndDisabled();
        }
        ImGui::Separator();
        return;
    }
    if (selection && selection->kind == Selection::Kind::Point && selection->index < points.size()) {
        const std::size_t i = selection->index;
        const model::PointKind kind = points[i].kind;
        strong(kind == model::PointKind::Note     ? "Notiz"
               : kind == model::PointKind::Origin ? "Messursprung"
                                                  : "Messpunkt");
        // Collects the edits of label and note, so that mark_changed runs once after the fields,
        // or just before a deletion.
        bool texts_changed = false;
        ImGui::BeginDisabled(!editable);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Bezeichnung");
        ImGui::SameLine(0, pt(8));
        std::string label = points[i].label;
        ImGui::SetNextItemWidth(-1);
        if (ImGui::InputText("##label", &label)) {
            points.edit(i).label = label;
            texts_changed = true;
        }
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(kind == model::PointKind::Note ? "Text (im Plan und im PDF, nicht im Kundenlink)"
                                                              : "Interne Notiz (nicht im Kundenlink)");
        ImGui::PopTextWrapPos();
        std::string note = points[i].note.value_or("");
        if (ImGui::InputTextMultiline("##note", &note, {-1, ImGui::GetTextLineHeight() * 2 + pt(8)})) {
            // A note of nothing but white space is stored as no note. Any other text is kept
            // untrimmed, because trimming it here would eat the space typed between two words.
            points.edit(i).note = text::trim(note).empty() ? std::nullopt : std::optional(note);
            texts_changed = true;
        }
        ImGui::EndDisabled();
        char pos[64];
        // x and y are fractions of the plan's width and height, so 0.25 is shown as 25.0 %.
        std::snprintf(pos, sizeof pos, "Position %.1f %% / %.1f %%", 100 * points[i].x, 100 * points[i].y);
        weak(pos);
        ImGui::Separator();
        if (kind == model::PointKind::Measurement && point_measurement_ui(i, editable)) mark_changed();
        if (kind == model::PointKind::Origin) {
            const std::string id = points[i].id;
            if (measure->active_origin == id)
                widgets::text("Aktiver Messursprung",
                              theme::visuals().dark_mode ? IM_COL32(96, 165, 250, 255) : IM_COL32(29, 78, 216, 255));
            else if (widgets::button("Als aktiven Messursprung wählen"))
                measure->active_origin = id;  // a choice of the measuring, not an edit of the plan
            // Counts points and not measurements: a point measured twice from this origin counts
            // once.
            const auto from_here = std::count_if(points.begin(), points.end(), [&](const model::MeasurementPoint& p) {
                return std::any_of(p.measurements.begin(), p.measurements.end(),
                                   [&](const model::Measurement& m) { return m.origin_id == id; });
            });
            weak(text::counted(static_cast<std::size_t>(from_here), "Messpunkt", "Messpunkte") +
                 " von hier gemessen");
        }
        ImGui::Separator();
        if (editable) {
            const char* remove = kind == model::PointKind::Note     ? "Notiz löschen"
                                 : kind == model::PointKind::Origin ? "Messursprung löschen"
                                                                    : "Messpunkt löschen";
            if (widgets::button(remove)) {
                if (texts_changed) mark_changed();
                // Index i may now lie past the end or name another point, so nothing below may run
                // after this.
                delete_selection();
                return;
            }
        }
        if (texts_changed) mark_changed();
        return;
    }
    if (selection && selection->kind == Selection::Kind::Wall && selection->index < walls.size()) {
        const std::size_t w = selection->index;
        strong("Wand");
        ImGui::BeginDisabled(!editable);
        const walltype::WallType* type = walltype::type_of(walls[w], wall_types);
        std::string id = type ? type->id : std::string();
        if (type_combo("wall_type_sel", id))
            if (wall_type_by_id(id)) set_walls_type({w}, id);
        widgets::FlowRow thickness_row;
        thickness_row.next(ImGui::CalcTextSize("Dicke").x);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Dicke");
        thickness_row.next(pt(110));
        // The stored thickness is in metres and the field works in centimetres: 0.115 m is shown
        // as 11.5 cm.
        float cm = static_cast<float>(100 * walltype::thickness_of(walls[w], wall_types));
        ImGui::SetNextItemWidth(pt(110));
        const bool changed = ImGui::DragFloat("##thickness", &cm, 0.5f, 1, 150, "%.1f cm", ImGuiSliderFlags_AlwaysClamp);
        // One undo step per drag, or per typed value.
        if (ImGui::IsItemActivated() || (changed && !ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
                                         !ImGui::IsItemActive()))
            push_undo();
        // Must follow the push_undo above, so that the snapshot still holds the old thickness. The
        // value is rounded to a tenth of a centimetre and turned into metres in one go: 12.34 cm
        // gives 123.4, rounded 123, divided by 1000 is 0.123 m.
        if (changed) set_wall_thickness(w, std::round(cm * 10) / 1000.0);
        ImGui::EndDisabled();
        if (!walls[w].thickness_m) {
            ImGui::PushFont(theme::font(theme::TextStyle::Small));
            thickness_row.next(ImGui::CalcTextSize("Vorgabe des Typs").x);
            ImGui::PopFont();
            widgets::small_text("Vorgabe des Typs", theme::visuals().weak_text_colour());
        } else if (editable) {
            thickness_row.next(widgets::button_width("Vorgabe"));
            if (ImGui::SmallButton("Vorgabe")) {
                // set_wall_thickness makes no undo step of its own, so the old thickness has to be
                // saved first.
                push_undo();
                set_wall_thickness(w, std::nullopt);
            }
            widgets::hover_text("Eigene Dicke verwerfen, Vorgabe des Typs nehmen");
        }
        const auto [db, reflection] = walltype::wall_db(walls[w], wall_types);
        (void)reflection;
        char line[160];
        std::snprintf(line, sizeof line, "Dämpfung ca. %.0f dB (Richtwert 868 MHz)", db);
        std::string text = line;
        if (const walltype::WallType* t = walltype::type_of(walls[w], wall_types))
            text += ", Schraffur " + std::string(walltypes::hatch_name(t->hatch));
        ImGui::PushTextWrapPos(0);
        weak(text);
        ImGui::PopTextWrapPos();
        // A length in metres needs the real width of the floor; while that is unknown the line is
        // left out.
        if (const model::Floor* f = floor(current_floor); f && f->width_m) {
            const model::Wall& wl = walls[w];
            // x counts in plan widths and y in plan heights, so the y distance is first scaled by
            // height over width. On a plan of 2000 x 1000 pixels that is 20 m wide, a wall from
            // (0.1, 0.1) to (0.4, 0.9) spans 0.3 and 0.8 * 0.5 = 0.4, which makes 0.5 plan widths
            // or 10 m. The lower bound of 1 keeps a plan of width 0 from dividing by zero.
            const double len = std::hypot(wl.x1 - wl.x2, (wl.y1 - wl.y2) * plan_size.y / std::max(plan_size.x, 1.0f)) *
                               *f->width_m;
            ImGui::Text("Länge %.2f m", len);
        }
        // Comes last in this branch, because w and the references taken from it do not hold after
        // the deletion.
        if (editable && widgets::button("Wand löschen")) delete_selection();
        ImGui::Separator();
        return;
    }
    weak("Keine Auswahl");
    ImGui::Separator();
}

}  // namespace razad_planer
