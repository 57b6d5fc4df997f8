/*
 * Draws the panel in which the user edits report templates and the texts of a single report,
 * rebuilt on each frame. The fields write straight into the caller's templates and strings and
 * report whether something changed. The main function carries the selected position through
 * choosing, copying, deleting and taking over, then hands that template to the field grid. Only
 * afterwards does it save the templates, pass on an error and mark the report as dirty. The
 * company list is never altered in place: sharing or withdrawing puts a complete new list into
 * `pending_shared` for the caller.
 */
#include "app/report/head_ui.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/dialogs.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace widgets = razad_basis::widgets;
namespace theme = razad_basis::theme;
using razad_basis::theme::pt;
using razad_shared::model::SharedTemplate;

namespace {

constexpr std::array<std::uint8_t, 3> kDefaultAccent{15, 23, 42};
const ImVec2 kGridGap{8, 4};
constexpr float kFieldWidth = 340;

// The label cell of a grid row, then the control cell.
void row(const char* label) {
    // Moving to the next column also starts a new table row after the last one, so each call must
    // be followed by exactly one control cell.
    ImGui::TableNextColumn();
    // Lowers the label to the text height of the framed control beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
}

// Edits go directly into `value`; the result is true on a frame in which the text was edited. An
// id beginning with "##" shows no label of its own.
bool line_field(const char* id, std::string& value, const char* hint = nullptr) {
    ImGui::SetNextItemWidth(pt(kFieldWidth));
    return hint ? ImGui::InputTextWithHint(id, hint, &value) : ImGui::InputText(id, &value);
}

// A text field of three lines; the hint stands in it while it is empty.
bool block_field(const char* id, std::string& value, const char* hint) {
    // Three text lines plus the frame's padding above and below; without the padding the third
    // line would be cut.
    const ImVec2 size{pt(kFieldWidth), ImGui::GetTextLineHeight() * 3 + ImGui::GetStyle().FramePadding.y * 2};
    const bool changed = ImGui::InputTextMultiline(id, &value, size);
    // The item queries refer to the widget drawn last, so nothing may be drawn between the input
    // field and this check. The hint also disappears once the field is being edited.
    if (value.empty() && !ImGui::IsItemActive()) {
        const ImVec2 at{ImGui::GetItemRectMin().x + ImGui::GetStyle().FramePadding.x,
                        ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y};
        ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), hint);
    }
    return changed;
}

// Lets the user choose a picture and stores it in the templates folder under `kind`; true when
// `name` changed. An import error goes to `error`.
bool pick_picture(std::string_view kind, std::optional<std::string>& name, std::optional<std::string>& error,
                  const PickPicture& pick) {
    // The desktop's patterns tell letter case apart; the picture's format is read from its content.
    const razad_platform::FileFilter pictures{
        "Bild", {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.PNG", "*.JPG", "*.JPEG", "*.WEBP"}};
    // A `pick` function given by the caller takes the place of the system dialog.
    auto file = pick ? pick() : razad_platform::open_file_dialog("Bild wählen", {pictures});
    // Without a chosen file both `name` and `error` stay as they were.
    if (!file) return false;
    // `name` is assigned only after a successful import, so a failed one keeps the picture set
    // before.
    auto stored = branding::import_image(*file, kind);
    if (!stored) {
        error = stored.error();
        return false;
    }
    name = std::move(stored).value();
    return true;
}

// The picture row's controls: choose, and remove while one is set.
bool picture_panel(const char* choose, std::string_view kind, std::optional<std::string>& name,
                   std::optional<std::string>& error, const PickPicture& pick) {
    // Both picture rows have a button "Entfernen"; the row's own label as id scope keeps the two
    // from sharing one id.
    ImGui::PushID(choose);
    // The short circuit opens the picture choice only on the frame in which the button was
    // pressed.
    bool changed = widgets::button(choose) && pick_picture(kind, name, error, pick);
    if (name) {
        ImGui::SameLine();
        if (widgets::button("Entfernen")) {
            name.reset();  // the file stays in the folder
            changed = true;
        }
    }
    ImGui::PopID();
    return changed;
}

bool accent_panel(std::array<std::uint8_t, 3>& accent) {
    bool changed = false;
    // The colour control works with floats from 0 to 1, so the bytes are scaled here and scaled
    // back after an edit.
    float rgb[3] = {accent[0] / 255.0f, accent[1] / 255.0f, accent[2] / 255.0f};
    if (ImGui::ColorEdit3("##accent", rgb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha)) {
        // Rounding instead of truncating matters: 23 / 255 * 255 may come out just under 23 and
        // would otherwise drop to 22. The clamp keeps the result within a byte.
        for (int i = 0; i < 3; ++i)
            accent[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255));
        changed = true;
    }
    // Tested after the edit above, so the reset button appears or vanishes in the same frame as
    // the colour changes.
    if (accent != kDefaultAccent) {
        ImGui::SameLine();
        // A button without vertical padding, centred on the colour button.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetStyle().FramePadding.y);
        if (widgets::small_button("Standard")) {
            accent = kDefaultAccent;
            changed = true;
        }
    }
    return changed;
}

// The selected template's fields; true when one changed.
bool template_grid(branding::Template& t, std::optional<std::string>& error, const PickPicture& pick) {
    // When the grid does not open, no cell may be drawn and `end_grid` must not be called.
    if (!widgets::begin_grid("##report_template_fields", 2, kGridGap)) return false;
    bool changed = false;
    row("Name der Vorlage");
    // Remembered because the selection is stored by name: a name edited down to nothing or to
    // blanks is put back to this one.
    const std::string before = t.name;
    if (line_field("##name", t.name)) {
        if (razad_shared::text::trim(t.name).empty()) t.name = before;
        changed = true;
    }
    row("Firma");
    // `|=` evaluates its right side regardless; a short-circuiting `||` would leave out the
    // remaining fields on the frame in which one changed.
    changed |= line_field("##company", t.company);
    row("Kontakt");
    changed |= block_field("##contact", t.contact, "Adresse, Telefon, E-Mail");
    row("Farbe Kopfband");
    changed |= accent_panel(t.accent);
    row("Logo");
    changed |= picture_panel("Logo wählen …", "logo", t.logo, error, pick);
    row("Fusszeile");
    changed |= line_field("##footer", t.footer, "z. B. Telefon, Web-Adresse");
    row("Abschluss");
    changed |= ImGui::Checkbox("Seite mit Unterschrift anhängen", &t.signature);
    // Unticking hides these rows but leaves their values in the template, so they return when it
    // is ticked again.
    if (t.signature) {
        row("Unterzeichner");
        changed |= line_field("##signer", t.signer, "leer = Prüfer des Projekts");
        row("Ort");
        changed |= line_field("##place", t.place);
        row("Unterschrift (Bild)");
        changed |= picture_panel("Bild wählen …", "unterschrift", t.signature_image, error, pick);
    }
    widgets::end_grid();
    return changed;
}

// The texts of this report alone; true when one changed.
bool report_grid(std::string& order_number, std::string& remark) {
    if (!widgets::begin_grid("##report_texts", 2, kGridGap)) return false;
    bool changed = false;
    row("Auftrag / Referenz");
    changed |= line_field("##order", order_number);
    row("Bemerkung");
    changed |= block_field("##remark", remark, "Fazit; erscheint auf der Abschluss-Seite");
    widgets::end_grid();
    return changed;
}

// A local template taken over from the company list: it replaces the first of its exact name, or
// is appended. Its position.
std::size_t take_over(branding::Templates& templates, const SharedTemplate& shared) {
    // Converted before the search, because the lookup goes by the name the local template will
    // have.
    branding::Template t = branding::Template::from_shared(shared);
    auto& list = templates.list;
    auto same = std::find_if(list.begin(), list.end(), [&](const branding::Template& o) { return o.name == t.name; });
    if (same != list.end()) {
        *same = std::move(t);
        return static_cast<std::size_t>(same - list.begin());
    }
    list.push_back(std::move(t));
    return list.size() - 1;
}

// Exact comparison, used alike for replacing, removing and deciding whether removal is offered.
bool same_name(const SharedTemplate& s, std::string_view name) { return s.name == name; }

// The company list with `s` in place of the first entry of its name, or appended.
std::vector<SharedTemplate> with_shared(const std::vector<SharedTemplate>& shared, SharedTemplate s) {
    std::vector<SharedTemplate> out = shared;
    // The search needs `s.name`, so it has to finish before `s` is moved into the list.
    auto it = std::find_if(out.begin(), out.end(), [&](const SharedTemplate& o) { return same_name(o, s.name); });
    if (it != out.end())
        *it = std::move(s);
    else
        out.push_back(std::move(s));
    return out;
}

// The company list without every entry of the name.
std::vector<SharedTemplate> without_shared(const std::vector<SharedTemplate>& shared, std::string_view name) {
    std::vector<SharedTemplate> out;
    std::copy_if(shared.begin(), shared.end(), std::back_inserter(out),
                 [&](const SharedTemplate& s) { return !same_name(s, name); });
    return out;
}

}  // namespace

// Runs once per frame. The list of templates must not be empty, since the selected entry is
// accessed without a check.
void report_head_ui(bool& dirty, branding::Templates& templates, std::string& order_number, std::string& remark,
                    std::optional<std::string>& status, const std::vector<SharedTemplate>& shared, bool may_share,
                    std::optional<std::vector<SharedTemplate>>& pending_shared, const PickPicture& pick) {
    // While collapsed, nothing below runs, and an existing status is not shown either. The part
    // after "###" alone forms the id, so the visible title can change without losing the open
    // state.
    if (!ImGui::CollapsingHeader("Berichtskopf, Vorlage und Unterschrift###report_head")) return;
    ImGui::Indent();
    bool template_changed = false;
    bool report_changed = false;
    // Collects errors of this frame only; an older `status` stays in place until a new error
    // replaces it.
    std::optional<std::string> error;
    auto& list = templates.list;
    std::size_t idx = templates.active_index();

    // Choosing, copying and deleting.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Vorlage");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(240));
    if (ImGui::BeginCombo("##report_template", list[idx].name.c_str())) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The position serves as id because two templates may bear the same name.
            ImGui::PushID(static_cast<int>(i));
            // Choosing the entry that is already selected does not count as a change and so
            // triggers no save.
            if (ImGui::Selectable(list[i].name.c_str(), i == idx) && i != idx) {
                idx = i;
                template_changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // The result is kept for later so that the hover text directly follows the button it belongs
    // to.
    const bool copy = widgets::button("Neu");
    widgets::hover_text("Kopie der gewählten Vorlage anlegen");
    if (copy) {
        branding::Template t = list[idx];
        // A name not yet in use, because the active template is remembered by name and a copy with
        // the old name could not be told apart.
        t.name = templates.free_name();
        list.push_back(std::move(t));
        idx = list.size() - 1;
        template_changed = true;
    }
    // The last template cannot be deleted, which keeps the list filled for the accesses below.
    if (list.size() > 1) {
        ImGui::SameLine();
        if (widgets::button("Löschen")) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(idx));  // its pictures stay on disk
            // The old position may now lie past the end, as after deleting the last of three
            // entries (position 2 of 2 left).
            idx = 0;
            template_changed = true;
        }
    }

    // Company templates.
    if (!shared.empty() || may_share) {
        widgets::FlowRow flow;
        if (!shared.empty()) {
            flow.next(pt(260));
            ImGui::SetNextItemWidth(pt(260));
            if (ImGui::BeginCombo("##report_shared_template", "Firmenvorlage übernehmen …")) {
                for (std::size_t i = 0; i < shared.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    // No entry is ever marked as selected: this list triggers an action and holds
                    // no choice.
                    if (ImGui::Selectable(shared[i].name.c_str(), false)) {
                        // The returned position makes the adopted template the selected one,
                        // whether it replaced an entry or was appended.
                        idx = take_over(templates, shared[i]);
                        template_changed = true;
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        }
        if (may_share) {
            // Determined after the company list above, so it belongs to the template that may just
            // have been taken over.
            const std::string name(branding::shared_name(list[idx].name));
            flow.next(widgets::button_width("Für alle freigeben"));
            const bool share = widgets::button("Für alle freigeben");
            widgets::hover_text("Diese Vorlage als Firmenvorlage auf dem Server ablegen (ohne Unterschriftsbild)");
            // Holds the full list as it should become, not merely the changed entry.
            if (share) pending_shared = with_shared(shared, list[idx].to_shared());
            if (std::any_of(shared.begin(), shared.end(), [&](const SharedTemplate& s) { return same_name(s, name); })) {
                flow.next(widgets::button_width("Freigabe entfernen"));
                if (widgets::button("Freigabe entfernen")) pending_shared = without_shared(shared, name);
            }
        }
    }

    // Set before the fields are drawn so that the selection is stored even when no field changes.
    templates.active = list[idx].name;
    template_changed |= template_grid(list[idx], error, pick);
    ui::space(4);
    ui::strong("Nur für diesen Bericht");
    report_changed |= report_grid(order_number, remark);

    if (template_changed) {
        // Repeated because the grid may have renamed the template: after "A" becomes "B", the
        // assignment above still holds "A", which is no longer the selected entry's name.
        templates.active = list[idx].name;
        // Happens on the frame of the change, so typing in a template field saves with each edit.
        // A save error takes precedence over a picture error of the same frame.
        if (auto saved = templates.save(); !saved) error = saved.error();
    }
    if (error) status = std::move(error);
    if (status) {
        ImGui::PushStyleColor(ImGuiCol_Text, theme::visuals().error);
        // Passed as an argument and not as the format, since a path or system message may contain
        // percent signs.
        ImGui::TextWrapped("%s", status->c_str());
        ImGui::PopStyleColor();
    }
    // The order number and remark mark the report as dirty too, but they are not part of a
    // template and cause no save above.
    if (template_changed || report_changed) dirty = true;
    ImGui::Unindent();
}

}  // namespace veriroz_razad::app
