// The floor tabs with renaming, adding, deleting and reordering, and the plan buttons at their end.
#include <algorithm>
#include <imgui_internal.h>
#include <utility>
#include <vector>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/editor/floor_order.h"
#include "planer/editor/lib.h"
#include "platform/dialogs.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

// Moves the characters typed in this frame, which no field has taken, to the end of `held`.
void hold_typed(std::vector<ImWchar>& held) {
    ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    held.insert(held.end(), queue.begin(), queue.end());
    queue.resize(0);
}

}  // namespace

void FloorPlanEditor::floor_tabs(bool editable) {
    refresh_floor_prints();
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID overflow_id = ImGui::GetID("tabs_overflow"), buttons_id = ImGui::GetID("plan_buttons_w"),
                  after_id = ImGui::GetID("tabs_after_w");
    const bool overflow = memory->GetBool(overflow_id);
    const float buttons_w = memory->GetFloat(buttons_id, -1);
    const float row_end = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float gap = ImGui::GetStyle().ItemSpacing.x, arrow_w = gap + widgets::button_width(">");
    // What follows the strip and its ">" before the plan buttons ("+ Etage", a name being edited), as
    // the last frame laid it out, with the space before it.
    const float after_w = memory->GetFloat(after_id, gap + widgets::button_width("+ Etage"));

    ImGui::AlignTextToFramePadding();
    widgets::text("Etage:", ImGui::GetColorU32(ImGuiCol_TextDisabled));
    ImGui::SameLine();
    std::optional<std::size_t> cur;
    for (std::size_t i = 0; i < floors.size(); ++i)
        if (floors[i].id == current_floor) cur = i;
    std::optional<std::string> target, to_delete, rename_start;
    if (overflow) {
        ImGui::BeginDisabled(!cur || *cur == 0);
        if (ImGui::SmallButton("<")) target = floors[*cur - 1].id;
        ImGui::EndDisabled();
        widgets::hover_text("Vorherige Etage (tiefer)");
        ImGui::SameLine();
    }

    // The strip takes the room left; the room for ">" is kept while it is not shown, so that it can
    // appear without pushing the row past the edge. What follows the strip goes to the next line
    // when it would leave the strip less than 120 points, and so do the plan buttons.
    const float room = row_end - ImGui::GetCursorScreenPos().x - arrow_w;
    const bool after_beside = room - after_w >= pt(120);
    const float left = after_beside ? room - after_w : room;
    const float buttons_room = gap + std::max(buttons_w, 0.0f) + pt(4);
    const bool buttons_beside = after_beside && left - buttons_room >= pt(120);
    const float strip_w = std::max(pt(120), buttons_beside ? left - buttons_room : left);
    struct Drawn {
        std::string id;
        ImRect rect;
    };
    std::vector<Drawn> drawn;
    std::optional<std::string> drag_start;
    ImGui::BeginChild("##tab_strip", {strip_w, ImGui::GetFrameHeight()}, false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_HorizontalScrollbar |
                          ImGuiWindowFlags_NoBackground);
    for (const model::Floor& f : floors) {
        if (rename && rename->first == f.id) continue;
        ImGui::PushID(f.id.c_str());
        if (!drawn.empty()) ImGui::SameLine();
        auto print = floor_prints.find(f.id);
        std::string text = f.name + (f.has_plan ? "" : " (ohne Plan)") + " · " +
                           (print != floor_prints.end() ? print->second : std::string());
        // The shown floor's tab, wider than the strip, ends with "…" where the strip ends.
        const float shown_w = ImGui::GetWindowWidth();
        if (f.id == current_floor) text = widgets::shorten(text, theme::style_size(theme::TextStyle::Body), shown_w);
        const ImVec2 size = ImGui::CalcTextSize(text.c_str());
        ImGui::AlignTextToFramePadding();
        // A tab the strip would show in part leaves its place empty: no name is cut at the strip's
        // ends.
        const float x = ImGui::GetCursorScreenPos().x, strip_x = ImGui::GetWindowPos().x;
        const bool whole = x >= strip_x - 0.5f && x + size.x <= strip_x + shown_w + 0.5f;
        bool clicked = false;
        if (whole)
            clicked = ImGui::Selectable((text + "###tab").c_str(), f.id == current_floor,
                                        ImGuiSelectableFlags_AllowDoubleClick, {size.x, 0});
        else
            ImGui::Dummy({size.x, ImGui::GetFrameHeight()});
        // The shown floor's tab is kept in view: whenever it is not (after an arrow, in a narrower row),
        // the strip scrolls just far enough to show it whole.
        if (f.id == current_floor && !whole)
            ImGui::SetScrollX(ImGui::GetScrollX() + (x < strip_x ? x - strip_x : x + size.x - strip_x - shown_w));
        if (editable && floors.size() >= 2 && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            drag_start = f.id;
        drawn.push_back({f.id, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}});
        if (clicked) target = f.id;
        if (editable && whole) {
            if (clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) rename_start = f.id;
            widgets::hover_text("Doppelklick: umbenennen · Ziehen: Reihenfolge (links tiefstes, rechts höchstes) · "
                                "Rechtsklick: weitere Aktionen");
            if (ImGui::BeginPopupContextItem("##floor_menu")) {
                if (ImGui::MenuItem("Umbenennen")) rename_start = f.id;
                if (ImGui::MenuItem("Etage löschen", nullptr, false, floors.size() >= 2)) to_delete = f.id;
                widgets::hover_text("Entfernt auch Wände, Messpunkte und Plan dieser Etage");
                ImGui::EndPopup();
            }
        }
        ImGui::PopID();
    }
    const float content = ImGui::GetCursorPosX() + ImGui::GetScrollX();
    memory->SetBool(overflow_id, ImGui::GetScrollMaxX() > 1.0f || content > ImGui::GetWindowWidth() + 1.0f);
    ImGui::EndChild();
    if (drag_start && !tab_pending) tab_pending = drag_start;

    if (overflow) {
        ImGui::SameLine();
        ImGui::BeginDisabled(!cur || *cur + 1 >= floors.size());
        if (ImGui::SmallButton(">")) target = floors[*cur + 1].id;
        ImGui::EndDisabled();
        widgets::hover_text("Nächste Etage (höher)");
    }
    // What follows the strip (a name being edited, "+ Etage") stands beside it or begins the next
    // line; `after_from` is where it begins, less the space before it.
    const float after_from = after_beside ? ImGui::GetItemRectMax().x : ImGui::GetCursorScreenPos().x - gap;
    bool any_after = false;
    const auto after_item = [&] {
        if (after_beside || std::exchange(any_after, true)) ImGui::SameLine();
    };

    // Reordering by dragging a tab.
    if (tab_pending && ImGui::IsMousePosValid()) {
        const ImVec2 mouse = ImGui::GetMousePos();
        std::vector<float> centres;
        std::vector<std::string> ids;
        for (const Drawn& d : drawn) centres.push_back((d.rect.Min.x + d.rect.Max.x) / 2), ids.push_back(d.id);
        const std::size_t insert = floor_order::insertion_index(centres, mouse.x);
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (!drawn.empty()) {
                const float lx = insert < drawn.size() ? drawn[insert].rect.Min.x - 2 : drawn.back().rect.Max.x + 2;
                ImGui::GetForegroundDrawList()->AddLine({lx, drawn.front().rect.Min.y},
                                                        {lx, drawn.front().rect.Max.y}, IM_COL32(59, 130, 246, 255),
                                                        3);
            }
        } else {
            const std::string dragged = *tab_pending;
            tab_pending.reset();
            std::vector<model::Floor> moved = floors;
            if (floor_order::move_floor(moved, ids, dragged, insert)) {
                floors = std::move(moved);
                mark_floors_changed();
                message = "Reihenfolge der Etagen geändert (links tiefstes, rechts höchstes)";
            }
        }
    }

    if (rename_start)
        if (const model::Floor* f = floor(*rename_start)) {
            rename = std::pair{f->id, f->name};
            rename_focus = true;
            rename_typed.reset();
        }
    if (rename) {
        auto [id, text] = std::move(*rename);
        rename.reset();
        after_item();
        ImGui::SetNextItemWidth(pt(140));
        // A new floor's field takes typed text from the third frame after "+ Etage" on: it is drawn
        // in the next frame, the keyboard focus asked for there lands in the frame after, and the
        // toolkit drops what is typed in that one. What is typed meanwhile is held and given to the
        // field in the frame it first takes text. Until then the field selects its whole text when
        // it gets the focus, by the request or by a click on it as it opens under the pointer, so
        // that the first key replaces "Etage N": otherwise the focus would keep the cursor of the
        // name edited last (every rename uses this one field) and a click would place it.
        const ImGuiID field = ImGui::GetID("##rename");
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_None;
        if (rename_typed) {
            if (ImGui::GetActiveID() == field) {
                std::vector<ImWchar> typed = *std::exchange(rename_typed, std::nullopt);
                hold_typed(typed);
                for (const ImWchar c : typed) ImGui::GetIO().InputQueueCharacters.push_back(c);
            } else {
                flags = ImGuiInputTextFlags_AutoSelectAll;
                // Text typed while another field has the keyboard is that field's.
                if (ImGui::GetActiveID() == 0) hold_typed(*rename_typed);
            }
        }
        const bool focus_asked = std::exchange(rename_focus, false);
        if (focus_asked) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextWithHint("##rename", "Name der Etage", &text, flags);
        // The focus went elsewhere before the field had it: nothing more is held for it.
        if (rename_typed && !focus_asked && !ImGui::IsItemActive()) rename_typed.reset();
        const bool enter = ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                                                          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
        ImGui::SameLine();
        const bool ok = ImGui::SmallButton("✔");
        widgets::hover_text("Übernehmen (Enter)");
        ImGui::SameLine();
        const bool cancel = ImGui::SmallButton("✖") || escape;
        widgets::hover_text("Abbrechen (Esc)");
        if (cancel || ok || enter) rename_typed.reset();
        if (!cancel && (ok || enter)) {
            std::string name(razad_shared::text::trim(text));
            model::Floor* f = floor(id);
            if (!name.empty() && f && f->name != name) {
                f->name = std::move(name);
                mark_floors_changed();
            }
        } else if (!cancel) {
            rename = std::pair{std::move(id), std::move(text)};
        }
    }

    if (editable) {
        after_item();
        if (ImGui::SmallButton("+ Etage")) {
            std::string name = "Etage " + std::to_string(floors.size() + 1);
            if (auto id = add_floor(name)) {
                switch_floor(*id);
                rename = std::pair{*id, name};
                rename_focus = true;
                // What is typed in this frame is already for the name.
                hold_typed(rename_typed.emplace());
            }
        }
        widgets::hover_text("Weitere Etage oder Seite anlegen (Rechtsklick auf eine Etage: umbenennen/löschen)");
    }
    if (to_delete && floors.size() > 1) ask_remove_floor(*to_delete);
    if (target) switch_floor(*target);

    // The plan buttons, right-aligned, beside what comes before them when they fit there.
    const float after_end = any_after || after_beside ? ImGui::GetItemRectMax().x : after_from;
    memory->SetFloat(after_id, after_end - after_from);
    const bool buttons_here = after_beside ? buttons_beside : any_after && row_end - after_end >= buttons_room;
    if (buttons_here) ImGui::SameLine();
    else ImGui::AlignTextToFramePadding();  // small buttons with their text on the line of the others
    const float free = ImGui::GetContentRegionAvail().x - std::max(buttons_w, 0.0f) - pt(4);
    if (free > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free);
    const float start = ImGui::GetCursorScreenPos().x;
    ImGui::BeginGroup();
    plan_buttons(editable);
    ImGui::EndGroup();
    memory->SetFloat(buttons_id, ImGui::GetItemRectMax().x - start);
}

void FloorPlanEditor::plan_buttons(bool editable) {
    if (!editable) {
        ImGui::Dummy({0, 0});
        return;
    }
    bool any_here = false;
    for (const model::MeasurementPoint& p : points) any_here = any_here || on_current(p.floor_id);
    for (const model::Wall& w : walls) any_here = any_here || on_current(w.floor_id);
    if (plan_texture && !align && any_here) {
        if (ImGui::SmallButton("Plan abgleichen …")) start_align();
        widgets::hover_text("Nach einem neuen Plan: Punkte, Wände und Bereiche mit zwei Stellen auf den neuen Plan "
                            "schieben (Verschiebung, Massstab, Drehung)");
        ImGui::SameLine();
    }
    ImGui::BeginDisabled(pdf_pending);
    if (ImGui::Button("Plan hochladen …")) {
        auto picked = razad_platform::open_file_dialog(
            "Grundriss wählen", {{"Grundriss (PNG, JPEG, WebP, PDF)",
              {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.pdf", "*.PNG", "*.JPG", "*.JPEG", "*.WEBP", "*.PDF"}}});
        if (picked)
            if (auto action = open_plan_path(picked->string())) request(std::move(*action));
    }
    ImGui::EndDisabled();
    widgets::hover_text("Bild (PNG, JPEG, WebP) oder PDF; bei PDFs wird jede Seite eine Etage");
    const model::Floor* f = floor(current_floor);
    if (!pdf_pending && !(f && f->has_plan)) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Musterplan")) use_sample_plan();
        widgets::hover_text("Beispiel-Grundriss (ein Raum, 22 m breit, bemasst) für diese Etage verwenden, zum "
                            "Ausprobieren und Schulen. Der Massstab ist schon gesetzt.");
    }
}

}  // namespace razad_planer
