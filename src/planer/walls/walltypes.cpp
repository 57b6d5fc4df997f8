// The wall-type catalogue of the editor: the company's own types taken from the application, and
// the window "Wandtypen" with the built-in types (their attenuation overridable with a learned
// value) and the company's own types, which administrators add, edit, delete and save.
#include "planer/walls/walltypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/editor/lib.h"
#include "platform/uuid.h"
#include "shared/walllearn.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace walltype = razad_shared::walltype;
using razad_shared::walllearn::WallLearned;
using theme::pt;
using walltype::WallType;

// The enumerator's number is the index, so the names must stay in the order of the enum. The
// modulo keeps a number outside 0 to 12 within the table: 13 would give "keine".
std::string_view walltypes::hatch_name(walltype::Hatch hatch) {
    static constexpr std::array<std::string_view, 13> names{
        "keine",  "schräg nach rechts", "schräg nach links", "schräg nach links, dicht", "schräg, sehr dicht",
        "schräg, Doppelstriche", "Kreuzschraffur", "Gitter", "quer", "längs", "Punkte und Kreise", "voll",
        "leer (Umriss)"};
    return names[static_cast<std::size_t>(hatch) % names.size()];
}

std::string_view walltypes::opening_name(walltype::Opening opening) {
    static constexpr std::array<std::string_view, 3> names{"Wand", "Tür", "Fenster"};
    return names[static_cast<std::size_t>(opening) % names.size()];
}

std::string walltypes::kind_text(const WallType& type) {
    std::string text(razad_shared::model::label(type.base));
    if (type.opening != walltype::Opening::Wall) text += ", " + std::string(opening_name(type.opening));
    return text;
}

// The 36 characters of a UUID less its four hyphens leave 32 hex digits. The random id also keeps
// the new type from matching a built-in one, which wall_types_window would treat as an override.
WallType walltypes::new_custom_type() {
    std::string hex = razad_platform::new_uuid_v4();
    std::erase(hex, '-');
    return WallType{"eigen-" + hex, "Neuer Wandtyp", {90, 90, 200}, 8.0, 7.0, walltype::Hatch::None,
                    razad_shared::model::WallMaterial::Brick, walltype::Opening::Wall, false};
}

// Joins whichever values exist: 7.3 dB from 24 samples here and 8.3 dB from 310 overall give "hier
// 7.3 dB (24) · alle 8.3 dB (310)".
walltypes::Learned walltypes::learned(const std::optional<WallLearned>& here, const std::optional<WallLearned>& all) {
    auto part = [](const char* where, const WallLearned& l) {
        char text[96];
        std::snprintf(text, sizeof text, "%s %.1f dB (%u)", where, l.db, static_cast<unsigned>(l.samples));
        return std::string(text);
    };
    Learned out;
    if (here) out.text = part("hier", *here);
    if (all) out.text += (out.text.empty() ? "" : " · ") + part("alle", *all);
    if (out.text.empty()) out.text = "–";
    // The mean over all projects takes precedence; this floor's value serves only without it.
    // Doubling, rounding and halving gives half-decibel steps: 8.3 becomes 16.6, then 17, then
    // 8.5.
    if (const std::optional<WallLearned>& from = all ? all : here) out.value = std::round(2 * from->db) / 2;
    return out;
}

std::string walltypes::attenuation_text(double value, double standard) {
    char text[64];
    if (value == standard) std::snprintf(text, sizeof text, "%.0f dB", value);
    else std::snprintf(text, sizeof text, "%.1f dB (Richtwert %.0f)", value, standard);
    return text;
}

void walltypes::colour_square(theme::Rgba colour, float side) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    ImGui::GetWindowDrawList()->AddRectFilled({at.x, at.y + (line - side) / 2}, {at.x + side, at.y + (line + side) / 2},
                                              theme::straight(colour), pt(2));
    ImGui::Dummy({side, line});
}

// ---------------------------------------------------------------------------------------------
// The editor's side

void FloorPlanEditor::set_custom_wall_types(std::vector<WallType> list) {
    // The combined list has to be built before the next line moves the argument away.
    wall_types = walltype::library(list);
    custom_wall_types = std::move(list);
    // The wall tool may still point to a type that the new list no longer has; it then falls back
    // to the default type of its material.
    if (std::none_of(wall_types.begin(), wall_types.end(), [&](const WallType& t) { return t.id == wall_tool_type; }))
        wall_tool_type = walltype::default_type_id(wall_tool_material);
    // The analysis belongs to the previous types, so it is discarded with them.
    analysis.reset();
}

// The comparison matters because setting a list discards the analysis; an unchanged list must not
// cost that. An open draft in wall_types_edit is left alone.
void FloorPlanEditor::sync_custom_wall_types(const std::vector<WallType>& list) {
    if (list != custom_wall_types) set_custom_wall_types(list);
}

namespace {

// A combo box over display names; true when the choice changed.
template <class E, std::size_t N>
bool name_combo(const char* id, E& value, std::string_view (*name)(E), float width) {
    const E before = value;
    ImGui::SetNextItemWidth(width);
    // The temporary string supplies the terminating zero that ImGui needs and a string_view does
    // not promise.
    if (ImGui::BeginCombo(id, std::string(name(value)).c_str())) {
        // Offers the enumerators 0 to N-1, so N must match both the enum and the table behind
        // `name`.
        for (std::size_t i = 0; i < N; ++i) {
            const E option = static_cast<E>(i);
            if (ImGui::Selectable(std::string(name(option)).c_str(), option == value)) value = option;
        }
        ImGui::EndCombo();
    }
    return value != before;
}

std::string_view material_name(razad_shared::model::WallMaterial m) { return razad_shared::model::label(m); }

}  // namespace

// Draws the window for one frame and returns true only in the frame in which "Speichern" is
// pressed. Edits go to the draft wall_types_edit, so the plan keeps working with wall_types until
// save_wall_types takes the draft over.
bool FloorPlanEditor::wall_types_window() {
    if (!wall_types_open) return false;
    const bool edit = can_edit_wall_types;
    const theme::Visuals& v = theme::visuals();
    bool open = true, save = false;
    ImGui::SetNextWindowSize({pt(560), 0}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Wandtypen", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        ImGui::PushTextWrapPos(0);
        widgets::small_text("Feste Typen mit Farbe und Schraffur nach SIA 400; Dämpfung als Richtwert bei 868 MHz. "
                            "Eigene Typen gelten für die ganze Firma (nur Admins ändern).",
                            v.weak_text_colour());
        widgets::small_text("„Gelernt“: aus gemessen gegen simuliert, hier = diese Etage, alle = Mittel aller Projekte "
                            "(ab 20 Messungen durch Wände des Typs). Admins übernehmen den Wert mit „übernehmen“, dann "
                            "Speichern.",
                            v.weak_text_colour());
        ImGui::PopTextWrapPos();
        // The draft is copied once and then kept from frame to frame; copying it each time would
        // undo every edit at once.
        if (!wall_types_edit) wall_types_edit = custom_wall_types;
        std::vector<WallType>& work = *wall_types_edit;
        // The reference values come from the plain catalogue, because wall_types is built together
        // with the company's list.
        const std::vector<WallType> standard = walltype::builtin_wall_types();
        auto override_of = [&](std::string_view id) {
            return std::find_if(work.begin(), work.end(), [&](const WallType& t) { return t.id == id; });
        };
        // Deletion is only noted here and carried out after the table. Erasing inside the loops
        // would shift the indices and invalidate references into the draft.
        std::optional<std::size_t> remove;
        // The learned text of a type and, for an administrator, "übernehmen": the value taken.
        auto learned_cell = [&](std::string_view id) -> std::optional<double> {
            const auto [here, all] = learned_of(id);
            const walltypes::Learned learned = walltypes::learned(here, all);
            ImGui::TextUnformatted(learned.text.c_str());
            if (!edit || !learned.value) return std::nullopt;
            ImGui::SameLine();
            return ImGui::SmallButton("übernehmen") ? learned.value : std::nullopt;
        };

        // As high as the lines need, at most 420 points. The grid scrolls sideways where the window
        // is narrower than its lines, with the colour (and a custom type's delete button) and the
        // name kept in view.
        const auto lines = static_cast<float>(1 + wall_types.size() + work.size());
        // The line count is an upper bound, as a type can be in both wall_types and the draft. At
        // scale 1, 15 lines of 24 + 4 plus 8 make 428, so 420 wins; the scrollbar's height comes
        // on top.
        const float height = std::min(pt(420), lines * (ImGui::GetFrameHeight() + pt(4)) + pt(8)) +
                             ImGui::GetStyle().ScrollbarSize;
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(4), pt(2)});
        if (ImGui::BeginTable("##wall_types_grid", 6,
                              ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX |
                                  ImGuiTableFlags_ScrollY,
                              {0, height})) {
            // Must come before the first cell, since ImGui fixes the table's layout there. The 1
            // keeps the heading line in view as well.
            ImGui::TableSetupScrollFreeze(2, 1);
            for (const char* head : {"Farbe", "Name", "Dämpfung", "Schraffur", "Grundmaterial, Art", "Gelernt"}) {
                // No row is started explicitly: TableNextColumn wraps after the sixth cell. Each
                // line below must therefore fill exactly six cells, or all later ones slip
                // sideways.
                ImGui::TableNextColumn();
                widgets::text(head, v.text_colour(), 0, true);
            }
            // Built-in types, their attenuation overridden by an own entry with their id.
            for (const WallType& t : wall_types) {
                // Other entries are drawn by the second loop, from the draft, where they can be
                // edited.
                if (!t.builtin) continue;
                ImGui::PushID(t.id.c_str());
                const auto found = override_of(t.id);
                // An index is kept rather than the iterator, because the push_back further down
                // may reallocate the draft.
                const std::optional<std::size_t> over =
                    found != work.end() ? std::optional(static_cast<std::size_t>(found - work.begin())) : std::nullopt;
                // The draft's value comes first, so a value just taken over shows before it is
                // saved.
                const double value = over ? work[*over].attenuation_db : t.attenuation_db;
                const auto fresh = std::find_if(standard.begin(), standard.end(), [&](const WallType& s) { return s.id == t.id; });
                ImGui::TableNextColumn();
                walltypes::colour_square(FloorPlanEditor::wall_color({}, &t), pt(16));
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(t.name.c_str());
                ImGui::TableNextColumn();
                // A type that the catalogue lacks is compared with itself and so gets the short
                // form.
                ImGui::TextUnformatted(walltypes::attenuation_text(value, fresh != standard.end() ? fresh->attenuation_db : value).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(std::string(walltypes::hatch_name(t.hatch)).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(walltypes::kind_text(t).c_str());
                ImGui::TableNextColumn();
                if (const std::optional<double> take = learned_cell(t.id)) {
                    if (over) {
                        work[*over].attenuation_db = *take;
                    } else {
                        // The first takeover adds a copy with the same id to the draft. From the
                        // next frame on override_of finds it, so a further takeover changes that
                        // entry instead of adding a second one.
                        WallType copy = t;
                        copy.attenuation_db = *take;
                        copy.builtin = false;
                        work.push_back(std::move(copy));
                    }
                }
                // Removing the override entry makes the line show the value in wall_types again.
                if (edit && over) {
                    ImGui::SameLine();
                    if (ImGui::SmallButton("Richtwert")) remove = over;
                    widgets::hover_text("Gelernten Wert verwerfen");
                }
                ImGui::PopID();
            }
            // The company's own types.
            for (std::size_t i = 0; i < work.size(); ++i) {
                WallType& t = work[i];
                // An entry with a built-in type's id is an override and already appeared in the
                // first loop.
                const bool is_override = std::any_of(wall_types.begin(), wall_types.end(),
                                                     [&](const WallType& b) { return b.builtin && b.id == t.id; });
                if (is_override) continue;
                const std::string n = std::to_string(i);
                ImGui::PushID(static_cast<int>(i));
                // Greys out the inputs for users without edit rights. The learned cell lies
                // outside this block, as learned_cell checks the right itself.
                ImGui::BeginDisabled(!edit);
                ImGui::TableNextColumn();
                // ImGui edits colours as 0 to 1. Rounding on the way back keeps a channel exact:
                // 90 becomes about 0.353 and then 90 again, where cutting off could give 89.
                std::array<float, 3> rgb{t.color[0] / 255.0f, t.color[1] / 255.0f, t.color[2] / 255.0f};
                if (ImGui::ColorEdit3("##colour", rgb.data(), ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel))
                    for (std::size_t c = 0; c < 3; ++c)
                        t.color[c] = static_cast<std::uint8_t>(std::clamp(std::round(rgb[c] * 255.0f), 0.0f, 255.0f));
                // At the start of the row, so that it stays in view however narrow the window is.
                if (edit) {
                    ImGui::SameLine(0, pt(4));
                    if (ImGui::SmallButton("✖")) remove = i;
                    widgets::hover_text("Typ löschen; Wände dieses Typs fallen auf ihr Grundmaterial zurück");
                }
                ImGui::TableNextColumn();
                ImGui::SetNextItemWidth(pt(170));
                ImGui::InputText("##name", &t.name);
                ImGui::TableNextColumn();
                ImGui::SetNextItemWidth(pt(90));
                // AlwaysClamp applies the range of 0 to 60 dB to typed numbers too, not just to
                // dragging.
                const double lo = 0, hi = 60;
                ImGui::DragScalar("##db", ImGuiDataType_Double, &t.attenuation_db, 0.5f, &lo, &hi, "%.1f dB",
                                  ImGuiSliderFlags_AlwaysClamp);
                ImGui::TableNextColumn();
                // The 13 has to equal the number of names in hatch_name: a larger one would list
                // wrapped names, a smaller one would hide hatches.
                name_combo<walltype::Hatch, 13>(("##hatch" + n).c_str(), t.hatch, walltypes::hatch_name, pt(150));
                ImGui::TableNextColumn();
                name_combo<razad_shared::model::WallMaterial, 6>(("##base" + n).c_str(), t.base, material_name, pt(100));
                ImGui::SameLine();
                name_combo<walltype::Opening, 3>(("##opening" + n).c_str(), t.opening, walltypes::opening_name, pt(70));
                ImGui::EndDisabled();
                ImGui::TableNextColumn();
                if (const std::optional<double> take = learned_cell(t.id)) t.attenuation_db = *take;
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        // Stands outside the table's block because the style was pushed whether or not BeginTable
        // succeeded.
        ImGui::PopStyleVar();
        // The noted index still fits, as a takeover in the same frame only appends at the end.
        if (remove && *remove < work.size()) work.erase(work.begin() + static_cast<std::ptrdiff_t>(*remove));

        if (edit) {
            // The button is drawn before the limit is tested, so it stays visible at 100 entries
            // but adds nothing. Overrides count too: five of them leave room for 95 own types.
            if (widgets::button("+ Eigener Typ") && work.size() < walltypes::kMaxCustomTypes)
                work.push_back(walltypes::new_custom_type());
            ImGui::SameLine();
            save = widgets::button("Speichern");
        } else {
            widgets::text("Eigene Typen anlegen oder ändern können nur Admins.", v.weak_text_colour());
        }
    }
    // ImGui requires End for every Begin, even one that returned false.
    ImGui::End();
    // Closing the window throws the unsaved draft away; the next opening starts from
    // custom_wall_types.
    if (!open) {
        wall_types_open = false;
        wall_types_edit.reset();
        return false;
    }
    return save;
}

void FloorPlanEditor::save_wall_types() {
    if (!wall_types_edit) return;
    const std::vector<WallType> list = *wall_types_edit;
    // Every entry is checked before anything changes. The first invalid one puts its error into
    // the message and leaves both the current types and the draft as they were.
    for (const WallType& t : list)
        if (razad_platform::Status valid = t.validate(); !valid) {
            message = valid.error();
            return;
        }
    // The list takes effect here at once; when sync_custom_wall_types later brings the same list,
    // it finds no difference.
    set_custom_wall_types(list);
    request(EditorAction::SaveWallTypes{list});
    message = "Wandtypen gespeichert";
}

}  // namespace razad_planer
