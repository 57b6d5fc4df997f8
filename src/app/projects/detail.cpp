// The detail pane of the selected project and the tab's carrying out of what it asked for.
#include "app/projects/detail.h"

#include <algorithm>
#include <chrono>

#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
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
namespace text = razad_shared::text;

namespace detail {

namespace {

// Works out what the user may do with the selected project, draws its detail pane and acts on what
// was clicked. The functions in `detail` derive rights, limits and texts from their arguments
// alone. project_detail uses them while drawing and collects clicks in a PaneOutput;
// carry_out_detail then turns that output into requests, prompts or a change of tab. Both rely on
// the app's `selected` and `session`, and a local copy of the project changes much of what is
// shown and allowed.
bool is_technician(const std::optional<api::Session>& session) {
    return session && session->user.role == model::Role::Technician;
}

// True for a project that nobody has locked and for one locked by the signed-in user. Without a
// session, any lock counts as someone else's.
bool held_by(const model::Project& project, const std::optional<api::Session>& session) {
    return !project.locked_by || (session && *project.locked_by == session->user.id);
}

}  // namespace

// An access record on the project takes precedence over the role: with a record that denies
// sharing, even a technician may not share. Only without one do the flags for technician and
// administrator decide.
Rights rights(const model::Project& project, const offline::CopyState* copy,
              const std::optional<api::Session>& session, const PaneFlags& flags) {
    Rights r;
    const auto& access = project.my_access;
    // With a local copy the pane shows the state of that copy, so the lock is not reported as
    // someone else's.
    r.locked_elsewhere = !copy && !held_by(project, session);
    r.may_share = access ? access->share : flags.technician;
    r.may_manage = access ? access->level == model::AccessLevel::Manage : flags.administrator;
    // A missing record sets no restriction here; an existing one has to grant more than viewing.
    const bool above_view = !access || access->level != model::AccessLevel::View;
    const bool technician = flags.online && is_technician(session);
    r.data_editable = technician && !copy && above_view && held_by(project, session);
    // Unlike the data form, the inspectors stay editable while there is a local copy, and then
    // neither the access level nor the lock is asked. Without a copy the conditions are the same
    // for both.
    r.inspectors_editable = technician && (copy || (above_view && held_by(project, session)));
    return r;
}

bool has_unsent_changes(const offline::CopyState& copy) {
    // A project created offline counts as unsent even if nothing was edited since, because the
    // server does not have it yet.
    return copy.is_new || copy.floor_changed || copy.plan_changed || copy.floors_changed || !copy.changed_plans.empty();
}

std::string locked_text(const model::Project& project) {
    return "Ausgecheckt von " + project.locked_by_name.value_or("?") + " seit " +
           (project.locked_at ? short_time(*project.locked_at) : std::string()) + " – nur ansehen";
}

std::string copy_text(const offline::CopyState& copy) {
    if (copy.is_new) return "offline angelegt, noch nicht auf dem Server";
    return "ausgecheckt seit " + short_time(copy.checked_out_at) +
           (has_unsent_changes(copy) ? " · Änderungen nicht hochgeladen" : " · keine Änderungen");
}

ShareLimits share_limits(const std::optional<model::MyAccess>& access) {
    // Starts from the defaults of ShareLimits and replaces each limit only if the record sets it.
    // `opens_limited` notes that the number of opens comes from the rights, which changes the hint
    // shown beside the field.
    ShareLimits l;
    if (access && access->share_max_days) l.max_days = *access->share_max_days;
    if (access && access->share_max_opens) {
        l.max_opens = *access->share_max_opens;
        l.opens_limited = true;
    }
    return l;
}

std::uint32_t clamp_days(std::uint32_t days, const ShareLimits& limits) {
    // The upper limit is applied last and wins. With a limit of 30, 0 days become 1; with a limit
    // of 0, 5 days become 0. std::clamp would not do, as it requires the lower bound not to exceed
    // the upper.
    return std::min(std::max(days, 1u), limits.max_days);
}

std::optional<std::uint32_t> clamp_opens(std::optional<std::uint32_t> opens, const ShareLimits& limits) {
    if (!opens) return std::nullopt;
    // A limit of 0 opens leaves no number to ask for; the server decides about "any number".
    std::uint32_t clamped = std::min(*opens, limits.max_opens);
    // A wish for 50 opens becomes 10 under a limit of 10, and absent under a limit of 0.
    return clamped == 0 ? std::nullopt : std::optional(clamped);
}

std::string opens_text(std::uint32_t opens) {
    return opens == 0 ? std::string("beliebig oft") : std::to_string(opens) + "× öffnen";
}

DeleteGuard delete_guard(const std::optional<std::pair<std::string, Instant>>& unlock, const std::string& project_id,
                         Instant now) {
    // An unlock given for another project counts as none, so it cannot free this one for deletion.
    if (!unlock || unlock->first != project_id) return {};
    // If the unlock time lies after `now`, no time has passed yet; the seconds left can thus never
    // exceed the full period.
    const auto passed = now > unlock->second ? now - unlock->second : Instant::duration::zero();
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(passed).count();
    if (seconds >= kDeleteUnlockSeconds) return {};
    // Whole seconds are counted: after 12.9 seconds, 12 have passed and kDeleteUnlockSeconds - 12
    // are left. While the guard is lifted, at least 1 is left, because the full period has already
    // returned above.
    return {true, kDeleteUnlockSeconds - seconds};
}

std::string report_header(const std::vector<model::MeasurementPoint>& points, std::int32_t threshold) {
    const auto measured = static_cast<std::size_t>(
        std::count_if(points.begin(), points.end(),
                      [](const model::MeasurementPoint& p) { return p.kind == model::PointKind::Measurement; }));
    // Points of any other kind than Measurement are counted as origins: 5 points with 3
    // measurements give 3 and 2.
    return "Messprotokoll · " + text::counted(measured, "Messpunkt", "Messpunkte") + " · " +
           text::counted(points.size() - measured, "Ursprung", "Ursprünge") + " · Grenzwert " +
           std::to_string(threshold) + " dBm";
}

// The result points into `points` and becomes invalid when that vector changes.
std::vector<const model::MeasurementPoint*> measurement_points(const std::vector<model::MeasurementPoint>& points) {
    std::vector<const model::MeasurementPoint*> rows;
    for (const model::MeasurementPoint& p : points)
        if (p.kind == model::PointKind::Measurement) rows.push_back(&p);
    return rows;
}

// Gives the ids in the project's order, in the form that with_inspector and without_inspector
// take.
std::vector<std::string> assigned_ids(const model::Project& project) {
    std::vector<std::string> ids;
    ids.reserve(project.inspectors.size());
    for (const model::Inspector& i : project.inspectors) ids.push_back(i.user_id);
    return ids;
}

// Builds a new list and leaves `assigned` alone; an id that is not in it yields an equal list.
std::vector<std::string> without_inspector(const std::vector<std::string>& assigned, const std::string& user_id) {
    std::vector<std::string> ids;
    std::copy_if(assigned.begin(), assigned.end(), std::back_inserter(ids),
                 [&](const std::string& id) { return id != user_id; });
    return ids;
}

std::optional<std::vector<std::string>> with_inspector(const std::vector<std::string>& assigned,
                                                       const std::string& user_id, bool editable) {
    // No value means that there is nothing to save: no right to edit, no person chosen, or a
    // person who is already assigned, which also keeps duplicates out.
    if (!editable || user_id.empty() || std::find(assigned.begin(), assigned.end(), user_id) != assigned.end())
        return std::nullopt;
    std::vector<std::string> ids = assigned;
    ids.push_back(user_id);
    return ids;
}

std::vector<model::Inspector> available_inspectors(const std::vector<model::Inspector>& known,
                                                   const std::vector<std::string>& assigned) {
    std::vector<model::Inspector> free;
    for (const model::Inspector& i : known)
        if (std::find(assigned.begin(), assigned.end(), i.user_id) == assigned.end()) free.push_back(i);
    return free;
}

}  // namespace detail

namespace {

// A row of texts that continues on the next line when the pane is too narrow.
void text_row(std::initializer_list<std::pair<std::string_view, ImU32>> parts) {
    widgets::FlowRow row;
    for (const auto& [t, colour] : parts) {
        // A string_view need not end in a zero byte, so its end is passed along for measuring.
        row.next(ImGui::CalcTextSize(t.data(), t.data() + t.size()).x);
        ui::text(t, colour);
    }
}

void weak_wrapped(const std::string& t) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::weak_colour());
    // The text goes in as an argument, because a percent sign in it would be read as a placeholder
    // if it were the format itself.
    ImGui::TextWrapped("%s", t.c_str());
    ImGui::PopStyleColor();
}

}  // namespace

void RazadApp::project_detail(const PaneFlags& flags, PaneOutput& out) {
    ImGui::BeginChild("##project_detail", {0, 0}, false);
    auto listed = selected ? std::find_if(projects.begin(), projects.end(),
                                          [&](const model::Project& p) { return p.id == *selected; })
                           : projects.end();
    // Covers both an empty selection and a selected id that is no longer in the list. EndChild is
    // still due before leaving, as BeginChild has already been called.
    if (listed == projects.end()) {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetContentRegionAvail().y / 2 - ImGui::GetFontSize());
        ui::centred("Projekt auswählen", ui::weak_colour());
        ImGui::EndChild();
        return;
    }
    // The pane's own copy: nothing drawn below may depend on the list staying as it is. The
    // measurements of the open project are those the editor holds.
    const model::Project project = *listed;
    const std::vector<model::MeasurementPoint>& points = held_points(project);
    // Null when the project has no local copy; the state block, the actions and the access editor
    // all depend on this.
    const offline::CopyHeader* copy = offline_copies.find(project.id);
    const detail::Rights rights = detail::rights(project, copy, session, flags);

    // Header.
    ui::text(project.name, ui::strong_colour(), theme::style_size(theme::TextStyle::Heading), true);
    ImGui::TextWrapped("Kunde: %s · Adresse: %s", project.customer_name.c_str(), project.address.c_str());
    if (!project.order_number.empty() || !project.building.empty())
        ImGui::TextWrapped("Auftrag: %s · Gebäude: %s", project.order_number.c_str(), project.building.c_str());

    // Project data.
    ImGui::PushID("project_data");
    // With the project in the id, each project keeps its own open or closed header.
    ImGui::PushID(project.id.c_str());
    if (ImGui::CollapsingHeader("Projektdaten bearbeiten")) {
        std::optional<std::pair<std::string, model::ProjectInput>> handover;
        project_data_ui(project, rights.data_editable, handover);
        if (handover) {
            // The form has finished with its reference into `data_edit`, so it can be dropped now.
            // The next time the form is drawn, it starts again from the project's data.
            data_edit.reset();
            out.save_data = std::move(handover);
        }
    }
    ImGui::PopID();
    ImGui::PopID();

    threshold_row(project, out);
    if (!text::trim(project.address).empty()) map_section(project, out);

    // State block.
    widgets::Frame frame;
    frame.inner_margin = {6, 6};
    frame.fill = theme::visuals().faint_bg;
    frame.stroke = theme::visuals().noninteractive.bg_stroke;
    frame.rounding = theme::visuals().noninteractive.rounding;
    // The 12 points are the frame's inner margin of 6 on the left and on the right.
    const float inner_width = ImGui::GetContentRegionAvail().x - theme::pt(12);
    widgets::begin_frame(frame);
    // An item without height but with the full width stretches the frame across the pane, even
    // around a short text.
    ImGui::Dummy({inner_width, 0});
    // ImGui counts the wrap position from the left of the window, so the cursor's position is
    // added to the width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width);
    if (!copy && rights.locked_elsewhere) {
        // The string from locked_text is a temporary that lives until the call has ended, which is
        // as long as text_row uses its view.
        text_row({{"● Gesperrt", ui::notice_colour()}, {detail::locked_text(project), theme::visuals().text_colour()}});
        if (flags.administrator) {
            if (widgets::button("Sperre aufheben")) out.unlock = true;
            widgets::hover_text("Nur wenn das Gerät nicht mehr verfügbar ist: offline Geändertes geht verloren");
        }
    } else if (!copy) {
        weak_wrapped(flags.online && flags.technician
                         ? "Live: Änderungen gehen sofort an alle. Ohne Netz arbeiten: blauer Balken „Offline“ in der "
                           "Projektliste."
                         : "Online, nicht ausgecheckt");
    } else {
        text_row({{"● Offline", ui::notice_colour()}, {detail::copy_text(*copy), theme::visuals().text_colour()}});
        weak_wrapped("Einchecken über den blauen Balken in der Projektliste.");
        // A checked-out copy can be discarded only online. A project created offline is not on the
        // server yet, so its copy can be discarded without a connection too.
        if (flags.online || copy->is_new)
            if (widgets::button("Lokale Kopie verwerfen …")) out.discard = true;
        if (!flags.online) weak_wrapped("Zum Einchecken mit dem Server verbinden.");
    }
    ImGui::PopTextWrapPos();
    widgets::end_frame();

    actions_row(project, copy, flags, out);

    // The editor loads and saves the rights through the server, so it needs a connection; while
    // there is a local copy it stays hidden.
    if (rights.may_manage && flags.online && !copy) {
        ImGui::PushID("project_access");
        ImGui::PushID(project.id.c_str());
        if (ImGui::CollapsingHeader("Zugriff (Gruppen und Web-App)")) project_access_ui(project);
        ImGui::PopID();
        ImGui::PopID();
    }
    if (share_link) guest_link_block();

    ui::space(6);
    ui::strong("Prüfer");
    inspectors_section(project, flags, out);
    if (!text::trim(project.inspector).empty()) weak_wrapped("Weitere/externe Prüfer: " + project.inspector);

    ui::space(3);
    ImGui::Separator();
    ui::space(3);
    report_row(project, points, out);
    if (points.empty()) weak_wrapped("Messpunkte werden im Grundriss gesetzt.");
    // The summary gets the measurements on their own and all points besides; the pointers in the
    // first list lead into the second.
    measurement_summary(detail::measurement_points(points), points, project.threshold());
    ImGui::EndChild();
}

// Acts on the clicks collected in `out`, in the fixed order of the numbered steps. A step that
// needs a selection or a session is skipped when that is missing.
void RazadApp::carry_out_detail(const PaneOutput& out) {
    // 2. Unlock: the project of a check-out or check-in of this frame, else the selected one.
    if (out.unlock) {
        std::optional<std::string> target = (out.check_out || out.check_in) && out.action_id ? out.action_id : selected;
        if (target && session) send(api::Request::Unlock{*session, *target});
    }
    // 3. Discard: the discard dialog asks.
    if (out.discard && selected) discard_prompt = *selected;
    // 4. Open the floor plan.
    if (out.open_plan) {
        sync_editor();
        tab = Tab::Grundriss;
    }
    // 5. Guest link.
    if (out.share && session && selected)
        send(api::Request::CreateShare{*session, *selected, static_cast<std::int64_t>(share_days) * 24, share_opens});
    // 6. Delete: the delete dialog asks.
    if (out.delete_ && selected) delete_prompt = *selected;
    // 7. Report.
    if (out.report) {
        // The open plan as the editor holds it, so that unsaved edits appear in the report: the
        // points on its plan pages, and the walls and ignore zones in its heat images.
        model::Project project = as_held(*out.report);
        status = "Messprotokoll wird vorbereitet …";
        // Offline, no session is passed even if one still exists; the request carries the offline
        // store as well.
        std::optional<api::Session> by = offline_mode ? std::nullopt : session;
        send(api::Request::LoadFloorImages{std::move(by), std::move(project), offline_store});
    }
    // 8. Threshold.
    if (out.save_threshold) detail::save_threshold(*this, out.save_threshold->first, out.save_threshold->second);
    // 9. Project data.
    if (out.save_data && session) {
        // project_detail has already reset the form's working copy, so `out` now holds what the
        // user typed.
        status = "Projektdaten werden gespeichert …";
        send(api::Request::SaveProject{*session, out.save_data->first, out.save_data->second});
    }
    // 10. Address map.
    if (out.load_map) load_map(out.load_map->first, out.load_map->second);
    // 11. Inspectors.
    if (out.save_inspectors && selected && session)
        send(api::Request::SaveInspectors{*session, *selected, *out.save_inspectors});
}

}  // namespace veriroz_razad::app
