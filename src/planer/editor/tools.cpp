// The tool row above the canvas and the option row of the current tool.
#include <algorithm>
#include <cmath>
#include <imgui_internal.h>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/icons.h"
#include "planer/editor/lib.h"
#include "planer/walls/walltypes.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

// One row of the tool table. The name serves twice: it is the first line of the hover text and
// also the id under which the row draws the button and remembers its width, so two tools in the
// row must not share a name.
struct ToolInfo {
    icons::ToolIcon icon;
    const char* name;
    const char* description;
};

// Looked up by the numeric value of Tool, so the entries must stand in the order of that
// enumeration. A tool added in the middle of the enumeration needs its entry at the same place
// here, or every later tool shows the wrong icon and text.
constexpr std::array<ToolInfo, 10> kTools{{
    {icons::ToolIcon::Select, "Auswahl (V)",
     "Klick wählt aus, Element ziehen verschiebt es, freie Fläche ziehen zieht ein Auswahlrechteck (Strg ergänzt). "
     "Erfasst wird die Ebene aus der Zeile darunter. Entf löscht, auch Ignorier- und Erkennungsbereiche."},
    {icons::ToolIcon::Pan, "Schwenken (H)",
     "Ziehen schwenkt den Plan. Leertaste oder mittlere Maustaste schwenken in jedem Werkzeug."},
    {icons::ToolIcon::Wall, "Wand (W)", "Ziehen zeichnet eine Wand. Shift = waagrecht/senkrecht. Endpunkte rasten ein."},
    {icons::ToolIcon::Point, "Messpunkt (P)",
     "Klicken setzt einen Messpunkt für den gewählten Sender und misst sofort. Punkte lassen sich ziehen. Shift "
     "wechselt zum Empfänger."},
    {icons::ToolIcon::Origin, "Messursprung / Dongle (U)",
     "Klicken setzt den Messursprung (Standort von Dongle / Laptop), von dem aus gemessen wird. Shift wechselt zum "
     "Messpunkt."},
    {icons::ToolIcon::Note, "Notiz (N)",
     "Klicken setzt eine Notiz in den Plan; Text rechts unter „Notiz“ eingeben. Notizen lassen sich ziehen."},
    {icons::ToolIcon::Crop, "PDF-Ausschnitt (C)",
     "Rechteck aufziehen: Diesen Bereich der Etage zeigt das PDF-Messprotokoll. Neu aufziehen ersetzt ihn."},
    {icons::ToolIcon::Ignore, "Ignorierter Bereich",
     "Rechteck aufziehen: Dieser Bereich wird bei Heatmap, Simulation und Repeater-Vorschlag ignoriert (z. B. "
     "Aussenbereich, Schacht). Bestehende Bereiche an Rand oder Ecke ziehen, in der Fläche verschieben, mit dem X "
     "oben rechts löschen."},
    {icons::ToolIcon::DetectArea, "Erkennungsbereich",
     "Rechteck aufziehen: „Wände erkennen“ sucht nur in diesem Bereich (Gegenteil zum ignorierten Bereich). Neu "
     "aufziehen ersetzt ihn, das X oben rechts entfernt ihn. Gilt nur für die Erkennung und wird nicht gespeichert."},
    {icons::ToolIcon::Scale, "Massstab",
     "Eine bekannte Strecke ziehen (z. B. eine Türbreite oder Bemassung), dann die Länge in Metern eingeben. Gilt für "
     "die ganze Etage."},
}};

// The chip text is also the id of its piece in the option row, so the texts must differ from each
// other.
struct PickInfo {
    const char* chip;
    const char* hover;
};
// The position in this table is the value of PickFilter: tool_sub_row casts the index straight to
// the filter. It also tests the positions to decide which layer to show, so reordering the entries
// means changing those tests too.
constexpr std::array<PickInfo, 7> kPicks{{
    {"Alles", "Wände, Messpunkte, Ursprünge und Notizen"},
    {"Wände", "Nur Wände und Formen (Enden ziehen, Mitte verschiebt)"},
    {"Türen/Fenster", "Nur Türen und Fenster (Wandtypen der Art Tür oder Fenster)"},
    {"Messpunkte + Ursprung", "Messpunkte und Ursprünge"},
    {"Messpunkte", "Nur Messpunkte"},
    {"Ursprünge", "Nur Ursprünge (Empfänger)"},
    {"Notizen", "Nur Notizen"},
}};

// The index is not checked, so t has to be a value that has an entry in kTools.
const ToolInfo& info(Tool t) { return kTools[static_cast<std::size_t>(t)]; }

std::string hover_of(Tool t) { return std::string(info(t).name) + "\n" + info(t).description; }

// A row of controls above the canvas (the tool row, the option row of a tool): pieces laid out left
// to right that continue on the next line where the row is full. A piece's width is measured when
// it is drawn and used for the line breaks of the next frame; the row's width on one line is that
// of this frame.
class OptionRow {
public:
    // The right edge is kept in screen coordinates because separator() compares it with item
    // rectangles, which are in screen coordinates too. The row must therefore be created while the
    // cursor stands at its start: a cursor at x = 100 with a width of 600 gives an edge at 700.
    explicit OptionRow(float width) : flow_(width), right_(ImGui::GetCursorScreenPos().x + width) {}

    // A piece drawn by `draw`, its width remembered under `id`.
    template <class Draw>
    void piece(const char* id, Draw&& draw) {
        // The key depends on ImGui's current id stack. A separator finds the width of its next
        // piece only if both are called under the same stack with the same id.
        const ImGuiID key = ImGui::GetID(id);
        // The place of the piece has to be settled before it is drawn, so this uses the width from
        // its last drawing. In the first frame that is 0, and the line may break too late until
        // the next frame.
        flow_.next(remembered(key));
        // The group turns everything that `draw` emits into one item, so that the size read below
        // covers the whole piece and not just its last widget.
        ImGui::BeginGroup();
        draw();
        ImGui::EndGroup();
        const float w = ImGui::GetItemRectSize().x;
        add(w);
        ImGui::GetStateStorage()->SetFloat(key, w);
    }

    // A vertical line between the last piece and the piece `next_id`, left out where the row
    // breaks between them.
    void separator(const char* next_id) {
        // This reads the rectangle of the last item, so it has to follow directly after a piece.
        const float spacing = ImGui::GetStyle().ItemSpacing.x, line = pt(1);
        // Counted before the early return, because the width on one line includes the separator
        // even in a frame where the row breaks at this place.
        add(line);
        // Adds up what would have to fit on this line: the gap, the separator, another gap and the
        // next piece. With the last piece ending at 500, a spacing of 2, a line of 1 and a next
        // piece of 24, the sum is 529, so an edge at 528 leaves the separator out.
        if (ImGui::GetItemRectMax().x + 2 * spacing + line + remembered(ImGui::GetID(next_id)) > right_) return;
        ImGui::SameLine();
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    }

    // The row's width on one line.
    float line_width() const { return line_; }

private:
    // A piece that has not been drawn yet has no entry and counts as 0 wide.
    static float remembered(ImGuiID key) { return ImGui::GetStateStorage()->GetFloat(key, 0); }
    // The spacing goes before each addition except the first. With a spacing of 4, widths of 30, 1
    // and 50 add up to 30 + 4 + 1 + 4 + 50 = 89.
    void add(float w) { line_ += (line_ > 0 ? ImGui::GetStyle().ItemSpacing.x : 0) + w; }

    razad_basis::widgets::FlowRow flow_;
    float right_;
    float line_ = 0;
};

}  // namespace

// The view points at a string literal of the table, so it stays valid for the whole run.
std::string_view tool_name(Tool t) { return info(t).name; }
std::string_view tool_description(Tool t) { return info(t).description; }

// Draws the buttons and applies each click at once to the editor's state, so buttons further right
// already see the new tool in the same frame. The result is the width the row would need on one
// line, whatever breaks were made.
float FloorPlanEditor::tool_icons(bool editable, float width) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(2), pt(4)});
    OptionRow row(width);
    // The click is carried out of the piece in a variable, so that the caller acts on it only
    // after the group is closed and measured.
    auto button = [&](const char* id, icons::ToolIcon icon, bool selected, bool enabled, const std::string& hover) {
        bool clicked = false;
        row.piece(id, [&] {
            clicked = icons::button(icon, selected, enabled);
            widgets::hover_text(hover);
        });
        return clicked;
    };
    for (Tool t : {Tool::Select, Tool::Pan, Tool::Wall, Tool::Point, Tool::Note}) {
        // Origin has no button of its own in this row, so the Point button stands for both and is
        // lit for either. The choice between them is made in the option row.
        const bool selected = tool == t || (t == Tool::Point && tool == Tool::Origin);
        const bool enabled = t == Tool::Select || t == Tool::Pan || editable;
        if (button(info(t).name, info(t).icon, selected, enabled, hover_of(t))) {
            // With Origin active, a click on the lit Point button keeps Origin instead of
            // switching back to Point.
            if (!(t == Tool::Point && tool == Tool::Origin)) tool = t;
            // Runs on every click in this group, even on the tool that is already active, so a
            // wall or polygon that was begun does not carry over.
            wall_start.reset();
            polygon.clear();
        }
    }
    row.separator("tool_undo");
    if (button("tool_undo", icons::ToolIcon::Undo, false, editable && !undo_stack.empty(), "Zurück (Strg+Z)")) undo();
    // Evaluated after a possible undo() above, so it reads the redo stack as that call left it.
    if (button("tool_redo", icons::ToolIcon::Redo, false, editable && !redo_stack.empty(), "Vor (Strg+Y)")) redo();
    if (button("tool_fit", icons::ToolIcon::Fit, false, true, "Einpassen: ganzen Plan zeigen (F)")) fit_pending = true;
    // The id has to be exactly the one the next button uses, otherwise the remembered width is 0
    // and the line could be drawn just before a break.
    row.separator(info(Tool::Crop).name);
    if (button(info(Tool::Crop).name, icons::ToolIcon::Crop, tool == Tool::Crop, editable, hover_of(Tool::Crop))) {
        tool = Tool::Crop;
        const model::Floor* f = floor(current_floor);
        // Editing starts from the crop stored on the floor. Without a floor or a stored crop it
        // starts empty, and clicking the button again replaces an unconfirmed rectangle with the
        // stored one.
        crop_edit = f ? f->crop : std::nullopt;
    }
    for (Tool t : {Tool::Ignore, Tool::DetectArea, Tool::Scale})
        if (button(info(t).name, info(t).icon, tool == t, editable, hover_of(t))) {
            tool = t;
            wall_start.reset();
        }
    row.separator("tool_zoom");
    char zoom_text[32];
    // A zoom of 1.254 becomes 125.4 and is shown as "125 %".
    std::snprintf(zoom_text, sizeof zoom_text, "%.0f %%", std::nearbyint(static_cast<double>(zoom) * 100));
    row.piece("tool_zoom", [&] {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (pt(24) - ImGui::GetTextLineHeight()) / 2);
        widgets::text(zoom_text, IM_COL32(170, 170, 170, 255));
    });
    ImGui::PopStyleVar();
    return row.line_width();
}

// Draws the options of the active tool only. Tools without a case draw nothing and yield a width
// of 0. A tool chosen in here gets its own options in the next frame, because the switch has
// already been taken.
float FloorPlanEditor::tool_sub_row(bool editable, ImRect canvas, float width) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {pt(4), pt(4)});
    OptionRow row(width);
    auto chip = [&](const char* text, bool selected, bool enabled, std::string_view hover) {
        bool clicked = false;
        row.piece(text, [&] {
            clicked = icons::chip(text, selected, enabled);
            widgets::hover_text(hover);
        });
        return clicked;
    };
    // Takes an id apart from the text, since a text with changing numbers would otherwise lose its
    // remembered width whenever it changes.
    auto label = [&](const char* id, const std::string& text, ImU32 colour) {
        row.piece(id, [&] {
            ImGui::AlignTextToFramePadding();
            widgets::text(text, colour);
        });
    };
    auto small_button = [&](const char* text, std::string_view hover = {}) {
        bool clicked = false;
        row.piece(text, [&] {
            clicked = ImGui::SmallButton(text);
            if (!hover.empty()) widgets::hover_text(hover);
        });
        return clicked;
    };
    switch (tool) {
    case Tool::Select:
        for (std::size_t v = 0; v < kPicks.size(); ++v) {
            if (chip(kPicks[v].chip, static_cast<std::size_t>(pick_filter) == v, true, kPicks[v].hover)) {
                pick_filter = static_cast<PickFilter>(v);
                // What is selected may not belong to the new filter, so the selection is dropped
                // together with the selected zone.
                clear_selection();
                zone_sel.reset();
                // A hidden layer is switched on when the filter is aimed at it, and neither flag
                // is switched off here. Index 2 (doors and windows) shows the walls, index 6
                // (notes) shows the points, and index 0 shows both.
                if (v <= 2) show_walls = true;
                if (v == 0 || v >= 3) show_points = true;
            }
        }
        break;
    case Tool::Wall: {
        row.piece("shapes", [&] { shape_row(); });
        row.separator("wall_type");
        row.piece("wall_type", [&] {
            // The combo works on a copy, so the tool's type and its material are changed together
            // and only after a real change.
            std::string id = wall_tool_type;
            if (type_combo("wall_type_tool", id)) {
                wall_tool_type = id;
                // The material follows the base of the chosen type. If the id is not found, the
                // previous material stays.
                if (const auto* t = wall_type_by_id(id)) wall_tool_material = t->base;
            }
        });
        if (small_button("Wandtypen …", "Alle Wandtypen mit Farbe, Schraffur und Dämpfung; Admins legen eigene an"))
            wall_types_open = true;
        if (editable && analysis_on() && plan_texture) {
            row.separator("detect");
            // The click is only noted here and acted on after wall_find_row() has been drawn, so
            // detection does not start in the middle of the row.
            bool detect = false;
            row.piece("detect", [&] {
                ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(249, 80, 42, 255));
                detect = ImGui::SmallButton("Wände erkennen (experimentell)");
                // Popped before the hover text, which keeps its normal colour.
                ImGui::PopStyleColor();
                widgets::hover_text(
                    "Experimentell: Waagrechte und senkrechte Wände im Plan suchen, lokal auf diesem Gerät. Material "
                    "grob aus der Füllung; Vorschläge vor dem Übernehmen prüfen.");
            });
            row.piece("wall_find", [&] { wall_find_row(); });
            if (detect) detect_clicked();
        }
        break;
    }
    case Tool::Point:
    case Tool::Origin:
        // A click here changes `tool` before the next chip is drawn, so the two chips are not both
        // lit afterwards.
        if (chip("Messpunkt", tool == Tool::Point, editable, info(Tool::Point).description)) tool = Tool::Point;
        if (chip("Empfänger (Ursprung)", tool == Tool::Origin, editable, info(Tool::Origin).description))
            tool = Tool::Origin;
        chip("Repeater", false, false,
             "In Vorbereitung: Repeater wie ein Ursprung, leitet Signale weiter (höchstens 2 Hops, der dritte ist das "
             "Ziel)");
        break;
    case Tool::Crop:
        // Leaves only the switch, so the style variable is still popped at the end.
        if (!editable) break;
        if (crop_edit) {
            // Both buttons are drawn before either takes effect, because each outcome may change
            // the crop_edit this block depends on.
            bool take = false, cancel = false;
            row.piece("take", [&] {
                ImGui::PushFont(theme::font(theme::TextStyle::Button));
                take = widgets::button("Übernehmen");
                ImGui::PopFont();
                widgets::hover_text("Ausschnitt für das PDF speichern (Enter)");
            });
            row.piece("cancel", [&] {
                cancel = widgets::button("Abbrechen");
                widgets::hover_text("Esc");
            });
            if (take) confirm_crop(canvas);
            if (cancel) crop_edit.reset();
        }
        // Looks at the stored crop, not at the rectangle being edited. Removing it clears both, or
        // the draft would remain on the canvas and could be confirmed again.
        if (const model::Floor* f = floor(current_floor); f && f->crop) {
            if (small_button("Ausschnitt entfernen")) {
                crop_edit.reset();
                set_crop(std::nullopt);
            }
        }
        break;
    case Tool::Scale:
        if (const model::Floor* f = floor(current_floor); f && f->width_m) {
            char text[64];
            // A width of 24.36 is shown as "24.4 m"; snprintf cuts a text that would exceed the
            // buffer.
            std::snprintf(text, sizeof text, "Planbreite %.1f m", *f->width_m);
            label("width", text, ImGui::GetColorU32(ImGuiCol_Text));
            if (small_button("Massstab entfernen")) set_width_m(std::nullopt);
        } else {
            label("no_scale", "Noch kein Massstab: Strecke ziehen.", ImGui::GetColorU32(ImGuiCol_TextDisabled));
        }
        break;
    default:
        break;
    }
    ImGui::PopStyleVar();
    return row.line_width();
}

// Writes the pick into `id` and returns true only if it differs from the value passed in, so
// choosing the current entry again counts as no change.
bool FloorPlanEditor::type_combo(const char* salt, std::string& id) const {
    // Null for an id that is not in the list. The box then shows "?", and the id is kept until the
    // user picks another type.
    const auto* current = wall_type_by_id(id);
    const std::string before = id;
    // The combo's own label is the same everywhere, so the salt is what keeps several of them in
    // one window apart.
    ImGui::PushID(salt);
    ImGui::SetNextItemWidth(pt(190));
    if (ImGui::BeginCombo("##type", current ? current->name.c_str() : "?")) {
        for (const auto& t : wall_types) {
            // Types may share a name and attenuation, so the id of the type and not the label
            // identifies the entry.
            ImGui::PushID(t.id.c_str());
            walltypes::colour_square(wall_color({}, &t), pt(12));
            ImGui::SameLine();
            char label[160];
            std::snprintf(label, sizeof label, "%s (~%.0f dB)", t.name.c_str(), t.attenuation_db);
            if (ImGui::Selectable(label, t.id == id)) id = t.id;
            widgets::hover_text("Schraffur: " + std::string(walltypes::hatch_name(t.hatch)));
            ImGui::PopID();
        }
        // Belongs inside the branch: EndCombo may be called only when BeginCombo returned true,
        // while the outer PopID is always due.
        ImGui::EndCombo();
    }
    ImGui::PopID();
    return id != before;
}

}  // namespace razad_planer
