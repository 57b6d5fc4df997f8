// The rows of the detail pane that act on the shown project: its reception threshold, the actions
// (floor plan, guest link, copy, delete), the last guest link and the measurement report.
#include <algorithm>
#include <chrono>

#include "app/api/api_requests.h"
#include "app/projects/detail.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/app_ui.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using namespace std::chrono_literals;

namespace {

// Writes the threshold into the project's local copy; the project as it is now stored.
razad_platform::Result<model::Project> threshold_into_copy(const std::optional<offline::OfflineStore>& store,
                                                          offline::CopyHeaders& copies,
                                                          const std::string& project_id, std::int32_t threshold) {
    // Listed anew only once the store holds it.
    auto changed = copies.update(store, project_id, [&](offline::OfflineProject& copy) {
        // Only the threshold and the time of change are touched; other unsent work in the copy
        // stays as it is.
        copy.project.threshold_dbm = threshold;
        copy.project.updated_at = now_utc();
        return true;
    });
    // On failure the caller puts this error into the status line and does not replace the listed
    // project.
    if (!changed) return std::move(changed).take_error();
    return std::move(changed->project);
}

// A drag field for an unsigned number.
bool drag_u32(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max, const char* format,
              float width) {
    ImGui::SetNextItemWidth(theme::pt(width));
    // DragScalar takes its bounds as untyped pointers, so their type has to match
    // ImGuiDataType_U32. At a speed of 0.25, about four pixels of dragging change the value by
    // one.
    return ImGui::DragScalar(id, ImGuiDataType_U32, &value, 0.25f, &min, &max, format, ImGuiSliderFlags_AlwaysClamp);
}

// Text in the monospace font on the code background.
void code_text(const std::string& t) {
    ImFont* mono = theme::font(theme::TextStyle::Monospace);
    // Pushed before measuring, since CalcTextSize uses the current font; the box would otherwise
    // not fit the text.
    ImGui::PushFont(mono);
    const ImVec2 size = ImGui::CalcTextSize(t.c_str());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 pad = theme::pt(ImVec2{3, 1});
    // The box is drawn first so that the text lies on top. It is larger by the padding on both
    // sides: at a scale of 1, a text of 100 × 14 gets a box of 106 × 16.
    ImGui::GetWindowDrawList()->AddRectFilled({at.x, at.y}, {at.x + size.x + 2 * pad.x, at.y + size.y + 2 * pad.y},
                                              theme::visuals().code_bg, theme::pt(2));
    ImGui::SetCursorScreenPos({at.x + pad.x, at.y + pad.y});
    ImGui::TextUnformatted(t.c_str());
    ImGui::PopFont();
}

}  // namespace

// The button only puts the value into `out`; detail::save_threshold stores it when
// carry_out_detail handles the output.
void RazadApp::threshold_row(const model::Project& project, PaneOutput& out) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Grenzwert");
    ImGui::SameLine();
    const bool editable = can_edit(project);
    // An edit outlives the frame, so it carries the id of its project. One left over from another
    // project is ignored, and the project's own threshold is shown.
    std::int32_t value = threshold_edit && threshold_edit->first == project.id ? threshold_edit->second
                                                                                : project.threshold();
    const std::int32_t min = -100, max = -50;
    ImGui::BeginDisabled(!editable);
    ImGui::SetNextItemWidth(theme::pt(110));
    if (ImGui::DragScalar("##threshold", ImGuiDataType_S32, &value, 0.25f, &min, &max, "%d dBm",
                          ImGuiSliderFlags_AlwaysClamp))
        threshold_edit = std::pair{project.id, value};
    ImGui::EndDisabled();
    widgets::hover_text("Ab hier gilt der Empfang als ausreichend. Standard −85 dBm.");
    // Dragging back to the project's threshold hides the button again. With -85 in force, -80
    // shows it and a return to -85 removes it.
    if (value != project.threshold()) {
        ImGui::SameLine();
        ImGui::BeginDisabled(!editable);
        if (widgets::button("Speichern")) out.save_threshold = std::pair{project.id, value};
        ImGui::EndDisabled();
    }
}

// Spreads the value in a fixed order: open editor, local copy, server. Offline the work ends with
// the copy; online the server gets the value even if a copy was written too.
void detail::save_threshold(RazadApp& app, const std::string& project_id, std::int32_t threshold) {
    app.threshold_edit.reset();
    // Converted once, so that the editor, the copy and the server all get the same number.
    const std::int32_t value = model::effective_threshold(threshold);
    // The editor may have a different project open, whose threshold must not change.
    if (app.editor.project_id == project_id) app.editor.set_threshold(value);
    const bool copy = app.offline_copies.find(project_id) != nullptr;
    // A local copy takes the value too: its check-in would otherwise bring the old one back.
    if (app.offline_mode || copy) {
        auto stored = threshold_into_copy(app.offline_store, app.offline_copies, project_id, value);
        // Online, a failed write to the copy is reported but does not stop the request to the
        // server; offline there is nothing else to try and the function returns below.
        if (!stored)
            app.status = app.offline_mode ? stored.error()
                                          : "Grenzwert nicht in die lokale Kopie übernommen: " + stored.error();
        else
            app.replace_project(std::move(*stored));
        if (stored && app.offline_mode) app.status = "Grenzwert " + std::to_string(value) + " dBm gespeichert (offline)";
        if (app.offline_mode) return;
    }
    // Searched only after replace_project, so that the request is built from the entry as it
    // stands after the copy was written.
    auto listed = std::find_if(app.projects.begin(), app.projects.end(),
                               [&](const model::Project& p) { return p.id == project_id; });
    if (listed == app.projects.end() || !app.session) return;
    // The request takes the complete project input, not a single field. The change is made on a
    // copy, so the entry in the list is not altered here.
    model::Project changed = *listed;
    changed.threshold_dbm = value;
    app.send(api::Request::SaveProject{*app.session, project_id, changed.to_input()});
}

void RazadApp::actions_row(const model::Project& project, const offline::CopyState* copy, const PaneFlags& flags,
                           PaneOutput& out) {
    const detail::Rights rights = detail::rights(project, copy, session, flags);
    widgets::FlowRow row;
    row.next(widgets::button_width("Grundriss öffnen"));
    if (widgets::button("Grundriss öffnen")) out.open_plan = true;
    if (!flags.online) return;

    // A project created offline is not on the server yet, so no guest link can lead to it. A
    // checked-out project can still be shared.
    if (rights.may_share && (!copy || !copy->is_new)) {
        const detail::ShareLimits limits = detail::share_limits(project.my_access);
        // The two wishes are kept in the app across projects, so they are fitted to this project's
        // limits before drawing: 30 days become 7 where 7 is the limit.
        share_days = detail::clamp_days(share_days, limits);
        share_opens = detail::clamp_opens(share_opens, limits);
        // Rights that allow no day leave nothing to ask for.
        ImGui::BeginDisabled(limits.max_days == 0);
        row.next(widgets::button_width("Gästelink erstellen"));
        if (widgets::button("Gästelink erstellen")) out.share = true;
        row.next(theme::pt(90));
        std::uint32_t days = share_days;
        const std::string format(razad_shared::text::for_count(days, "%u Tag", "%u Tage"));
        // The lower bound is 1 day, but 0 where the rights allow no day, so that it never lies
        // above the upper bound.
        if (drag_u32("##share_days", days, std::min(1u, limits.max_days), limits.max_days, format.c_str(), 90))
            share_days = detail::clamp_days(days, limits);
        widgets::hover_text("Gültigkeit, höchstens " + razad_shared::text::counted(limits.max_days, "Tag", "Tage"));
        row.next(theme::pt(120));
        // In the field, 0 stands for an absent limit, and a change back to 0 is stored as absent
        // again.
        std::uint32_t opens = share_opens.value_or(0);
        const std::string shown = detail::opens_text(opens);
        if (drag_u32("##share_opens", opens, 0, limits.max_opens, opens == 0 ? shown.c_str() : "%u× öffnen", 120))
            share_opens = opens == 0 ? std::nullopt : std::optional(opens);
        widgets::hover_text(limits.opens_limited ? "Wie oft der Link geöffnet werden darf, höchstens " +
                                                       std::to_string(limits.max_opens)
                                                 : "Wie oft der Link geöffnet werden darf (0 = beliebig oft)");
        ImGui::EndDisabled();
    }

    if (flags.technician && !copy) {
        row.next(widgets::button_width("Projekt kopieren"));
        if (widgets::button("Projekt kopieren") && session) send(api::Request::CopyProject{*session, project.id});
        widgets::hover_text("Legt eine 1:1-Kopie an: Etagen, Grundrisse, Wände, Messpunkte, Versionen und Rechte");
    }

    if (rights.may_manage) {
        const detail::DeleteGuard guard = detail::delete_guard(delete_unlock, project.id, now());
        // Drops an unlock that has run out or belongs to another project. After a visit to another
        // project's delete lock, the box has to be ticked again.
        if (!guard.lifted) delete_unlock.reset();
        // The text changes with each second. ImGui takes the id from "###" onwards, so the
        // checkbox stays the same widget throughout the countdown.
        const std::string label =
            guard.lifted ? "Löschen freigegeben (" + std::to_string(guard.seconds_left) + " s)###delete_unlock"
                         : std::string("Löschschutz aufheben###delete_unlock");
        bool checked = guard.lifted;
        // The width of a checkbox is its square box, the gap and the visible text; `true` leaves
        // out the part after "##" when measuring.
        row.next(ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                 ImGui::CalcTextSize(label.c_str(), nullptr, true).x);
        if (ImGui::Checkbox(label.c_str(), &checked)) {
            if (checked)
                delete_unlock = std::pair{project.id, now()};
            else
                delete_unlock.reset();
        }
        widgets::hover_text("Erst danach lässt sich das Projekt löschen, nur 1 Minute lang");
        // Asks for further frames, so that the seconds count down and the lock returns even
        // without input.
        if (guard.lifted) repaint().after(500ms);
        row.next(widgets::button_width("Projekt löschen …"));
        ImGui::BeginDisabled(!guard.lifted);
        // Deletes nothing yet: carry_out_detail turns this into the prompt of the delete dialog.
        if (widgets::button("Projekt löschen …")) out.delete_ = true;
        ImGui::EndDisabled();
    }
}

void RazadApp::guest_link_block() {
    if (!share_link) return;
    widgets::Frame frame;
    frame.inner_margin = {6, 6};
    frame.stroke = theme::visuals().noninteractive.bg_stroke;
    frame.rounding = theme::visuals().noninteractive.rounding;
    widgets::begin_frame(frame);
    ImGui::TextUnformatted("Kundenlink (wird nur einmal angezeigt):");
    code_text((session ? session->base : std::string()) + "/s/" + share_link->token);
    ImGui::Text("Gültig bis %s", share_link->expires_at.c_str());
    widgets::end_frame();
}

void RazadApp::report_row(const model::Project& project, const std::vector<model::MeasurementPoint>& points,
                          PaneOutput& out) {
    ImGui::AlignTextToFramePadding();
    ui::strong(detail::report_header(points, project.threshold()));
    ImGui::SameLine();
    // A project without an access record may be exported; only a record can forbid it.
    const bool export_allowed = !project.my_access || project.my_access->export_;
    ImGui::BeginDisabled(!export_allowed);
    // The whole project is handed over, and carry_out_detail passes it through as_held before the
    // report is prepared.
    if (widgets::button("PDF-Messprotokoll speichern …")) out.report = project;
    ImGui::EndDisabled();
    widgets::hover_text(export_allowed ? "Je Etage Grundriss mit Punkten und Messpunkt-Tabelle"
                                       : "Für dieses Projekt ist der Export nicht erlaubt");
}

}  // namespace veriroz_razad::app
