// The "Projekte" tab: the project list on the left with its rows and the create form, the detail
// pane in the middle, and the carrying out of what the list asked for.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "app/api/api_requests.h"
#include "app/api/session.h"
#include "app/projects/pane.h"
#include "app/projects/project_row.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/app_ui.h"
#include "app/sync/offline.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

// Side panel widths in points.
constexpr float kSideDefault = 300;
// Also the least width left for the detail pane when the side panel is dragged wide.
constexpr float kSideMin = 96;

// A separator with `spacing` points shared above and below it.
void spaced_separator(float spacing) {
    ui::space(spacing / 2);
    ImGui::Separator();
    ui::space(spacing / 2);
}

}  // namespace

// Working offline grants the technician's flag even without a session, while the administrator's
// flag needs a session in either mode. Offline without a session therefore gives technician true,
// administrator false and online false.
PaneFlags pane_flags(bool offline, const std::optional<api::Session>& session) {
    PaneFlags flags;
    flags.technician = offline || (session && session->user.role == model::Role::Technician);
    flags.administrator = session && is_administrator(session->user);
    flags.online = session && !offline;
    return flags;
}

// The name is the one required field, and a name of nothing but blanks counts as empty.
bool can_create(const model::ProjectInput& input) { return !razad_shared::text::trim(input.name).empty(); }

void RazadApp::projects_view() {
    const PaneFlags flags = pane_flags(offline_mode, session);
    // Collects what the user asked for while both panes are drawn. It is carried out at the end of
    // the frame.
    PaneOutput out;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float height = std::max(avail.y, 1.0f);
    // The side panel's width lives in the GUI's state storage (points), changed by dragging its
    // right edge.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID width_id = ImGui::GetID("projects_side_width");
    // Leaves the detail pane its minimum: 1000 points of room allow 904 for the side panel. The
    // outer max keeps the upper bound from falling below the lower one, which std::clamp does not
    // permit.
    const float widest = std::max(kSideMin, avail.x / theme::zoom() - kSideMin);
    float width = std::clamp(memory->GetFloat(width_id, kSideDefault), kSideMin, widest);

    const theme::Visuals& v = theme::visuals();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, v.panel_fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(8), pt(8)});
    ImGui::BeginChild("##projects_side", {pt(width), height}, false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    projects_list(flags, out);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();

    const float edge = origin.x + pt(width);
    // The grip is 6 points wide and lies centred over the edge, so it can be caught from both
    // sides of the line.
    ImGui::SetCursorScreenPos({edge - pt(3), origin.y});
    ImGui::InvisibleButton("##projects_grip", {pt(6), height});
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // The mouse moves in pixels and the width is kept in points, hence the division: at a zoom of
    // 1.5, 15 pixels are 10 points. The panel is already drawn, so the new width shows in the next
    // frame.
    if (ImGui::IsItemActive()) width = std::clamp(width + ImGui::GetIO().MouseDelta.x / theme::zoom(), kSideMin, widest);
    // Stored after clamping, so a window that became too narrow also reduces the remembered width.
    memory->SetFloat(width_id, width);
    ImGui::GetWindowDrawList()->AddLine({edge, origin.y}, {edge, origin.y + height},
                                        ImGui::GetColorU32(ImGuiCol_Separator));

    ImGui::SetCursorScreenPos({edge + pt(1), origin.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(12), pt(12)});
    // ImGui reads a child width of 0 or less as relative to the remaining space, so the width is
    // kept at 1 or more.
    ImGui::BeginChild("##project_detail", {std::max(origin.x + avail.x - edge - pt(1), 1.0f), height}, false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding);
    project_detail(flags, out);
    ImGui::EndChild();
    ImGui::PopStyleVar();

    // Runs after both panes are drawn, because refreshing, creating and selecting can change the
    // projects and the selection the drawing refers to. The list's requests go before those of the
    // detail pane.
    carry_out_list(out);
    carry_out_detail(out);
}

void RazadApp::projects_list(const PaneFlags& flags, PaneOutput& out) {
    const double t = ImGui::GetTime();
    // A sine with a period of 1.6 seconds, moved into the range 0.1 to 1.0: at 0.4 seconds it is
    // 1.0, at 1.2 seconds 0.1. All rows get the same value and so pulse in step.
    const float pulse = static_cast<float>(std::sin(2 * std::numbers::pi * t / 1.6) * 0.45 + 0.55);

    // The heading, with the two small controls centred on its line.
    const float top = ImGui::GetCursorPosY();
    ImGui::PushFont(theme::font(theme::TextStyle::Heading));
    ui::strong("Projekte");
    // Has to be read while the heading's font is still pushed; afterwards it would be the height
    // of the normal text.
    const float heading = ImGui::GetTextLineHeight();
    ImGui::PopFont();
    // Half the difference in height moves the controls down to the middle of the heading. If they
    // are taller than the heading, they start at its top instead of above it.
    const float controls = top + std::max(0.0f, (heading - ImGui::GetFrameHeight()) / 2);
    // Read before the "+" is handled, so a click opens or closes the form from the next frame on,
    // and the space reserved below matches what is drawn in this one.
    const bool form = flags.technician && show_create;
    if (flags.technician) {
        ImGui::SameLine();
        ImGui::SetCursorPosY(controls);
        const float side = ImGui::GetFrameHeight();
        ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, {0.5f, 0.5f});
        if (ImGui::Selectable("+", show_create, ImGuiSelectableFlags_NoPadWithHalfSpacing, {side, side}))
            show_create = !show_create;
        ImGui::PopStyleVar();
        widgets::hover_text("Neues Projekt anlegen");
    }
    ImGui::SameLine();
    ImGui::SetCursorPosY(controls);
    if (widgets::button("⟳")) out.refresh = true;
    widgets::hover_text("Aktualisieren");
    spaced_separator(6);

    // The form needs 230 points, or what it took in the last frame when that is more (larger fonts).
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID form_height = ImGui::GetID("create_form_height");
    const float reserve = form ? std::max(pt(230), memory->GetFloat(form_height, 0)) : 0;
    // The rows keep at least 120 points, even if the form then reaches beyond the lower edge of
    // the panel.
    const float rows_height = std::max(pt(120), ImGui::GetContentRegionAvail().y - reserve);
    ImGui::BeginChild("##project_rows", {0, rows_height});
    if (projects.empty()) {
        ui::weak("Noch keine Projekte");
    } else {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        bool pulsing = false;
        ImGuiListClipper clipper;
        // The clipper builds just the rows in view and computes the scroll range from this height.
        // It has to match what a row really takes up, spacing included, or the list would scroll
        // to wrong places.
        clipper.Begin(static_cast<int>(projects.size()), pt(44) + ImGui::GetStyle().ItemSpacing.y);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const model::Project& p = projects[static_cast<std::size_t>(i)];
                const project_row::RowInfo info = list_row(p, flags, pulse);
                ImGui::PushID(i);
                const project_row::RowAction action = project_row::project_row(painter, info);
                ImGui::PopID();
                // Noted before the `continue` below, since most frames bring no action and the
                // animation must still go on.
                pulsing = pulsing || project_row::live_available(info);
                if (action == project_row::RowAction::Nothing) continue;
                // Any action also counts as a click on the row, so opening a plan or using the
                // offline button asks for the selection as well.
                out.clicked = p.id;
                if (action == project_row::RowAction::Open) out.open_plan = true;
                if (action == project_row::RowAction::Offline) {
                    // The id is kept apart from the click, because the selection may be held back
                    // by unsaved changes while the action still has to reach this row. A row with
                    // a local copy is checked in, one without is checked out.
                    out.action_id = p.id;
                    (info.has_copy ? out.check_in : out.check_out) = true;
                }
            }
        }
        // A pulsing "Live" bar on screen keeps moving; without one nothing here asks for frames.
        if (pulsing) repaint().after(std::chrono::milliseconds(60));
    }
    ImGui::EndChild();

    if (!form) return;
    const float form_top = ImGui::GetCursorPosY();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, pt(4)});
    spaced_separator(6);
    ui::strong("Neues Projekt");
    // A tiny negative width makes the fields reach to the right edge.
    ImGui::PushItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##name", "Projektname", &project_form.name);
    ImGui::InputTextWithHint("##customer", "Kunde", &project_form.customer_name);
    ImGui::InputTextWithHint("##address", "Adresse", &project_form.address);
    ImGui::InputTextWithHint("##inspector", "Externe Prüfer (optional, Freitext)", &project_form.inspector);
    ImGui::InputTextWithHint("##order", "Auftragsnummer (optional)", &project_form.order_number);
    ImGui::InputTextWithHint("##building", "Gebäude / Objekt (optional)", &project_form.building);
    ImGui::PopItemWidth();
    // Brought to the effective value before it is shown, so the field and the created project
    // agree on the threshold.
    project_form.threshold_dbm = model::effective_threshold(project_form.threshold_dbm);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Grenzwert");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(110));
    // Four pixels of dragging change the value by 1 dBm. AlwaysClamp holds a typed number to -100
    // … -50 as well, not just a dragged one.
    ImGui::DragInt("##threshold", &project_form.threshold_dbm, 0.25f, -100, -50, "%d dBm", ImGuiSliderFlags_AlwaysClamp);
    // Asked after the input fields, so a name typed in this frame already enables the button.
    const bool allowed = can_create(project_form);
    ImGui::BeginDisabled(!allowed);
    if (widgets::button("Projekt anlegen") && allowed) out.create = true;
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    // The height the form really took, plus the lower padding, for the reserve of the next frame.
    // With larger fonts the first frame may therefore still reserve too little.
    memory->SetFloat(form_height, ImGui::GetCursorPosY() - form_top + ImGui::GetStyle().WindowPadding.y);
}

project_row::RowInfo RazadApp::list_row(const model::Project& listed, const PaneFlags& flags, float pulse) const {
    // Null without a session.
    const std::string* user = session ? &session->user.id : nullptr;
    return project_row::row_info(listed, has_copy(listed.id), user, selected == listed.id, pulse, flags.online,
                                 flags.technician, held_points(listed).size());
}

void RazadApp::carry_out_list(const PaneOutput& out) {
    if (out.refresh) refresh();
    // A click on the project already selected changes nothing, so it neither asks about unsaved
    // changes nor selects again.
    if (out.clicked && selected != *out.clicked) {
        // Unsaved changes of another project hold the switch back: the wanted id goes into the
        // prompt and the selection stays as it is.
        if (editor.dirty && editor.project_id != *out.clicked)
            unsaved_prompt = *out.clicked;
        else
            select_now(*out.clicked);
    }
    if (out.create) create_project();
    // The row whose button was pressed takes precedence over the selection, which may still be
    // another project.
    const std::optional<std::string>& target = out.action_id ? out.action_id : selected;
    if (!target || !session) return;
    // A copy, because `target` can refer to the selection itself, and that may change during the
    // calls below.
    const std::string id = *target;
    if (out.check_out) send(api::Request::CheckOut{*session, id});
    if (out.check_in) {
        // Unsaved edits of this very project are saved first, so that the check-in does not start
        // ahead of them.
        if (editor.project_id == id && editor.dirty) save_floor_plan();
        check_in_now(id);
    }
}

// Takes the form's contents over and leaves an empty, closed form behind. With the server in reach
// the project is created by a request; offline it is built here as a local copy and stored on the
// device.
void RazadApp::create_project() {
    show_create = false;
    model::ProjectInput input = std::exchange(project_form, model::ProjectInput{});
    if (!offline_mode) {
        if (session) send(api::Request::CreateProject{*session, std::move(input)});
        return;
    }
    // Taken once, so that creation, last change and checkout carry exactly the same time.
    const std::string stamp = now_utc();
    offline::OfflineProject copy;
    model::Project& p = copy.project;
    p.id = offline::new_local_id();
    p.name = std::string(razad_shared::text::trim(input.name));
    p.customer_name = std::move(input.customer_name);
    p.address = std::move(input.address);
    p.inspector = std::move(input.inspector);
    p.description = std::move(input.description);
    p.created_at = p.updated_at = stamp;
    p.threshold_dbm = model::effective_threshold(input.threshold_dbm);
    // Marks a project the server does not know yet. discard_dialog relies on it to delete the copy
    // locally instead of asking the server to release a lock.
    copy.is_new = true;
    copy.checked_out_at = stamp;
    copy.client_api = static_cast<std::uint32_t>(api::kApiLevel);
    const std::string failed = "Offline anlegen fehlgeschlagen: ";
    if (!offline_store) {
        status = failed + "Kein Offline-Speicher verfügbar";
        return;
    }
    // Stored before the lists in memory are touched: if saving fails, neither the copies nor the
    // selection show a project that would be gone after a restart.
    if (razad_platform::Status saved = offline_store->save(copy); !saved) {
        status = failed + saved.error();
        return;
    }
    offline_copies.put(copy);
    // Copied out because `p` refers into `copy`, whose project is moved away in the next step. For
    // the same reason the copy is put into offline_copies before that.
    const std::string id = p.id, name = p.name;
    replace_project(std::move(copy.project));
    // Follows replace_project, so that the project has been handed over by the time its id is
    // selected.
    select_now(id);
    status = "Projekt \"" + name + "\" offline angelegt";
}

}  // namespace veriroz_razad::app
