// The automatic pass of every frame that keeps the open plan, the checked-out copies and the
// project list in step with the server without any user action, the sync issue log and the
// header's sync badge.
#include <algorithm>
#include <cfloat>

#include "app/account/pairing.h"
#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/transfer.h"
#include "app/server/sync_badge.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/app_ui.h"
#include "app/shell/perf.h"
#include "app/stick/usb.h"
#include "app/sync/integration.h"
#include "app/sync/live.h"
#include "app/sync/sync.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "planer/sync/live.h"
#include "shared/model_share.h"
#include "shared/walllearn.h"

namespace veriroz_razad::app {

using namespace std::chrono_literals;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

// The lowest server API level that has live collaboration and checks auto-opened projects in.
constexpr std::uint32_t kLiveApi = 18;

// True when nothing was noted yet or the limit has passed, so clearing a time makes its step due
// at once. With a limit of 5 s, a note from 4 s ago gives false and one from 5 s ago true. A time
// later than now counts as not yet due.
bool at_least(const std::optional<Instant>& since, Instant now, std::chrono::seconds limit) {
    return !since || (now >= *since && now - *since >= limit);
}

}  // namespace

// The editor keeps its live state after the connection is lost, so both have to be checked. While
// this is false, the automatic save takes care of changes.
bool RazadApp::live_connected() const { return editor.live && !editor.live->lost; }

// Runs in every frame and therefore only starts requests; their answers come back through
// apply_answer. Each step keeps a flag or time of its last request, without which it would send
// again in the next frame.
void RazadApp::auto_sync() {
    const Instant t = now();
    const bool retry = server::retry_allowed(sync.last_failure, t);
    // Nothing is being transferred: there is either no progress object or it has nothing to
    // report.
    const bool idle = !api.progress || !api.progress->snapshot();
    const std::optional<std::string> open = editor.project_id;
    const bool online = session && !offline_mode;

    // A project checked out only because it was opened goes back once the server edits live.
    if (online && open && session->api_version >= kLiveApi && auto_opened == open) close_auto_opened();

    // Called without a session too, because it also closes a connection that is no longer wanted.
    // It stands ahead of the automatic save, which depends on whether live editing works.
    live_connection_step();

    if (sync.sync_log_open) sync_log_window();

    // The receiver state of the open project: at once when it changes, else every 30 s.
    if (online && open) {
        const bool connected = usb.has_value();
        std::optional<std::string> name;
        if (connected) name = stick_name(diagnostics);
        // Same project, same connection state, same name, and less than 30 s old. Pulling the
        // receiver 3 s after a report sends a new one at once, while an unchanged state is
        // repeated after 30 s. If the clock reads earlier than the last report, a new one is sent
        // as well.
        const bool same = receiver_report && receiver_report->project_id == open &&
                          receiver_report->connected == connected && receiver_report->stick == name &&
                          t >= receiver_report->at && t - receiver_report->at < 30s;
        if (!same) {
            receiver_report = ReceiverReport{open, name, connected, t};
            send(api::Request::ReportReceiver{*session, *open, model::ReceiverReport{connected, name}});
        }
    }

    // What the server holds for all projects, once per run.
    if (online) {
        if (!slope_default_requested) {
            // Set before the answer arrives, as later frames would otherwise ask again. A failed
            // load is not repeated in this run.
            slope_default_requested = true;
            send(api::Request::LoadSlopeDefault{*session});
        }
        if (!wall_learning_requested) {
            wall_learning_requested = true;
            send(api::Request::LoadWallTypes{*session});
            send(api::Request::LoadWallLearning{*session});
        }
    }

    // The learned wall values and the measured slope of the open plan; a checked-out project keeps
    // its reports pending.
    if (online && open && !has_copy(*open)) {
        // The has_copy test comes first on purpose: taking a report hands it over for sending, so
        // it must not be taken while the project is checked out.
        if (std::optional<razad_shared::walllearn::WallReport> report = editor.take_wall_report())
            send(api::Request::ReportWallLearning{*session, *open, std::move(*report)});
        if (std::optional<model::SlopeReport> report = editor.take_slope_report())
            send(api::Request::ReportSlope{*session, *open, std::move(*report)});
    }

    // The automatic save of the open plan; a working live session carries the changes itself.
    if (editor.dirty && !live_connected()) {
        // Without input no frame might follow, so one is asked for to look again at whether the
        // save is due.
        repaint().after(500ms);
        // With no plan open the search gives end(), the same as for a project missing from the
        // list, and nothing is saved.
        auto listed = open ? std::find_if(projects.begin(), projects.end(),
                                          [&](const model::Project& p) { return p.id == *open; })
                           : projects.end();
        if (listed != projects.end() && can_edit(*listed) && editor.autosave_due() && retry && !saving)
            save_floor_plan();
    }

    // The steps below all use the session and must not be reached without one.
    if (!online) return;

    integration_step();

    // The changes of checked-out copies go up one at a time, while nothing else is transferred.
    if (idle && server::retry_allowed(sync.last_failure, now()) && !pushing && !editor.dirty) {
        // Takes the first copy that has something to push and is not being checked in. The wait
        // was checked against a fresh time above, because integration_step may have noted a new
        // failure after the frame's time was read.
        auto copy = std::find_if(offline_copies.begin(), offline_copies.end(), [&](const offline::CopyHeader& c) {
            return server::can_push(c) && !checking_in.contains(c.project.id);
        });
        if (copy != offline_copies.end()) {
            // Noted before sending. It stops a second push and is cleared by apply_changes_pushed
            // whatever the outcome.
            pushing = copy->project.id;
            send_with_plans(copy->project.id, *session, Upload::Push);
        }
    }

    // The change watcher: a change asks for the project list, at most every 5 s.
    watcher.set_session(sync::WatchSession{session->base, session->token});
    // Read once and kept, as the scans further down need it too. A change waits in watch_pending
    // until 5 s have passed since the last list request: with a request at 0 s and a change at 2
    // s, the list becomes due at 5 s.
    const bool signal = watcher.changed();
    if (signal) watch_pending = true;
    if (watch_pending) {
        if (at_least(list_requested_at, t, 5s)) {
            watch_pending = false;
            // With the time cleared, the list step below counts as due. It still waits until no
            // request is in flight, so the clearing outlasts this frame.
            list_requested_at.reset();
        } else {
            repaint().after(1s);
        }
    }
    const bool reached = watcher.live();

    // Devices a paired phone reported for the open project.
    if ((signal || (pairing && !reached && at_least(scans_requested_at, t, 5s))) &&
        session->user.role == model::Role::Technician && open && !has_copy(*open)) {
        // Without the watcher, this time spaces the questions 5 s apart while pairing is open. A
        // signal asks at once.
        scans_requested_at = t;
        send(api::Request::LoadPairScans{*session, *open});
    }

    // The project list: after a change, else every 300 s (30 s while the watcher does not reach the
    // server); never while requests are in flight.
    if (at_least(list_requested_at, t, reached ? 300s : 30s) && requests_in_flight == 0) {
        // Counted from the request, not from the answer, so a slow answer does not bring a second
        // request.
        list_requested_at = t;
        send(api::Request::ListProjects{*session});
    }
    // Keeps frames coming without user input; the time limits above are only checked when a frame
    // runs.
    repaint().after(5s);
}

// Opens, replaces or closes the live connection to match the open plan, then passes the server's
// messages to the editor and the editor's changes to the server. It must run regularly, because
// messages are only fetched here.
void RazadApp::live_connection_step() {
    const std::optional<std::string> open = editor.project_id;
    // A checked-out project is never edited live: its changes belong to the local copy until they
    // go up.
    const bool wanted = open && session && !offline_mode && session->api_version >= kLiveApi && !has_copy(*open);
    if (!wanted) {
        if (live) close_live();
        return;
    }
    // The editor drops the other project's live state before a connection for the new one exists.
    if (live && live->project_id != *open) editor.live_off();
    // A new connection is needed if there is none, if it belongs to another project, or if it was
    // welcomed but the editor has since lost its live state. In that last case only a new welcome
    // brings the full state again.
    if (!live || live->project_id != *open || (live_welcomed && !editor.live)) {
        live.reset();
        live = live::LiveConnection::open(services_.repaint, session->base, session->token, *open);
        live_welcomed = false;
    }

    namespace msg = razad_shared::live::server_msg;
    for (live::LiveEvent& event : live->poll()) {
        if (auto* status = std::get_if<live::LiveEvent::Status>(&event.v)) {
            // The connection object stays. With live_welcomed cleared, the test above does not
            // replace it, and a later welcome sets the editor up again.
            editor.live_lost(std::move(status->text));
            live_welcomed = false;
            continue;
        }
        std::visit(Overloaded{
                       [&](msg::Welcome& m) {
                           // A welcome without a state gives the editor nothing to start from, so
                           // the connection does not count as welcomed.
                           if (!m.state) return;
                           const Instant t0 = now();
                           editor.live_welcome(std::move(m.you), m.can_edit, std::move(*m.state), std::move(m.members));
                           perf::event("ereignis: live verbunden", t0, now());
                           live_welcomed = true;
                       },
                       [&](msg::Members& m) { editor.live_members(std::move(m.members)); },
                       [&](msg::Ops& m) {
                           const Instant t0 = now();
                           editor.live_apply(std::move(m.ops));
                           perf::event("ereignis: live änderung", t0, now());
                       },
                       [&](msg::Cursor& m) { editor.live_cursor(m.from, std::move(m.floor), m.x, m.y); },
                       [&](msg::CursorGone& m) { editor.live_cursor_gone(m.from); },
                       [&](msg::Error& m) { editor.set_message(std::move(m.message)); },
                       [&](msg::Resync& m) {
                           if (m.state) editor.live_resync(std::move(*m.state));
                       },
                   },
                   std::get<live::LiveEvent::Server>(event.v).msg.v);
    }

    // Own changes are collected after the received ones were applied, and an empty batch is not
    // sent.
    if (std::vector<razad_shared::live::LiveOp> ops = editor.live_take_ops(false); !ops.empty())
        live->send({razad_shared::live::LiveClientMsg::Ops{std::move(ops)}});
    if (std::optional<razad_shared::live::LiveClientMsg> cursor = editor.live_take_cursor()) live->send(std::move(*cursor));
    if (std::optional<razad_shared::live::LiveClientMsg> check = editor.live_take_check()) live->send(std::move(*check));
    // Others' messages wake the frame loop themselves; a frame is asked for only when the session has
    // something of its own to do.
    if (const std::optional<Instant> due = editor.live_due()) repaint().after(std::max(*due - now(), Repaint::duration::zero()));
}

// Sends the editor's remaining changes, then ends the connection. The changes have to be collected
// before live_off, while the editor still has its live state. Without a connection only the
// editor's side is cleared.
void RazadApp::close_live() {
    if (live) {
        if (std::vector<razad_shared::live::LiveOp> ops = editor.live_take_ops(true); !ops.empty())
            live->send({razad_shared::live::LiveClientMsg::Ops{std::move(ops)}});
        live.reset();
    }
    editor.live_off();
    live_welcomed = false;
}

// Leads the user through copies that cannot simply be pushed, one at a time. It finds such a copy,
// asks for the server's state, shows the dialog in each frame, and carries out the decision once
// it is made.
void RazadApp::integration_step() {
    if (!integration && !leftovers_done) {
        auto header = std::find_if(offline_copies.begin(), offline_copies.end(),
                                   [](const offline::CopyHeader& c) { return server::needs_integration(c); });
        // Without a candidate this is a failed result as well. The check of the header below tells
        // that apart from a copy that exists but cannot be loaded.
        razad_platform::Result<offline::OfflineProject> copy =
            header == offline_copies.end() ? razad_platform::fail("")
                                           : offline_copies.load(offline_store, header->project.id);
        if (header != offline_copies.end() && !copy) {
            // Not asked again in this run, as after "Später".
            leftovers_done = true;
            sync_fail("Ausgecheckte Änderungen hochladen", header->project.id, copy.error());
        } else if (copy) {
            std::string reason = copy->push_problem
                                     ? "Der Server hat den letzten Upload abgelehnt: " + *copy->push_problem
                                     : "Lokale Änderungen aus einer älteren Programmversion (ausgecheckt " +
                                           copy->checked_out_at + "). Vor dem Hochladen auf den neuen Stand bringen.";
            // The id and the reason are taken from the copy before its project is moved into the
            // dialog. The server's state arrives later through apply_answer, so the dialog starts
            // without it.
            send(api::Request::LoadProject{*session, copy->project.id});
            integration = integration::Integration::create(std::move(copy->project), std::move(reason));
        }
    }
    if (!integration) return;
    std::optional<integration::IntegrationAction> action = integration->ui();
    // No decision yet; the dialog is drawn again in the next frame.
    if (!action) return;
    // Taken out of the member first, so the dialog is closed on each path below and
    // integration_step can look for the next copy.
    const integration::Integration decided = std::move(*integration);
    integration.reset();
    const bool upload = std::holds_alternative<integration::IntegrationAction::Upload>(action->v);
    if (std::holds_alternative<integration::IntegrationAction::Later>(action->v)) {
        // Postponing holds for all copies until leftovers_done is cleared again, as
        // to_upload_check does when a push is refused.
        leftovers_done = true;
        status = decided.carry_out(*action, offline_store).status;
        return;
    }
    // Keeping the server's state before it has arrived decides nothing; the dialog comes again.
    if (!upload && !decided.server) return;
    integration::Integration::Outcome outcome = decided.carry_out(*action, offline_store);
    if (!outcome.saved) {
        if (upload) status = outcome.status;
        return;
    }
    offline::OfflineProject& saved = *outcome.saved;
    // The header must match what was just stored, because the push step picks its copy by the
    // headers.
    for (offline::CopyHeader& c : offline_copies)
        if (c.project.id == saved.project.id) c = saved;
    // The editor may still show the copy as it was before the decision.
    if (editor.project_id == saved.project.id) {
        const Instant t0 = now();
        std::optional<std::string> floor = editor.reload(saved.project);
        perf::event("ereignis: neu laden", t0, now());
        // A plan image replaced here may be gone with the local state: show what the copy holds.
        request_plan(saved.project.id, floor.value_or(editor.current_floor));
    }
    replace_project(saved.project);
    status = outcome.status;
    // Drops the wait after the earlier failure, so the decided copy can go up in one of the next
    // frames.
    if (upload) sync.last_failure.reset();
}

// ---------------------------------------------------------------------------------------------
// The sync issue log and the badge

void RazadApp::sync_fail(std::string part, std::optional<std::string> project_id, std::string message) {
    // Message and time are kept apart from the log, for the wait before the next attempt and for
    // the badge. The message is copied here because it is moved into the log at the end.
    sync.last_failure = std::pair{message, now()};
    std::optional<std::string> project;
    if (project_id) {
        // The id stands in until a listed project gives its name.
        project = *project_id;
        for (const model::Project& p : projects)
            if (p.id == *project_id) project = p.name;
    }
    std::vector<SyncIssue>& log = sync.sync_issues;
    // A repeat of the newest entry only renews its time, so retries of one failure do not push the
    // others out. Only the last entry is compared: A, B, A gives three entries.
    if (!log.empty() && log.back().part == part && log.back().project == project && log.back().message == message) {
        log.back().time = clock_now();
        return;
    }
    // Holds the log at ten entries. With ten present, one is removed from the front (10 - 9) and
    // the new one makes ten again.
    if (log.size() >= 10) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - 9));
    log.push_back(SyncIssue{clock_now(), std::move(message), std::move(project), std::move(part)});
}

// Shows the state of the last attempt and the issue log. Closing the window clears the flag that
// makes auto_sync draw it.
void RazadApp::sync_log_window() {
    bool open = true;
    // 520 points wide; as high as the log needs, up to three quarters of the screen.
    ImGui::SetNextWindowSize({pt(520), 0});
    ImGui::SetNextWindowSizeConstraints({0, 0}, {FLT_MAX, ImGui::GetIO().DisplaySize.y * 0.75f});
    if (ImGui::Begin("Abgleich: Einzelheiten", &open, ImGuiWindowFlags_NoCollapse)) {
        widgets::window_shadow();
        if (sync.last_failure) {
            ui::text("Der letzte Abgleich ist fehlgeschlagen.", ui::alarm_colour());
            ImGui::TextWrapped("Neuer Versuch in %lld s (Klick auf die Anzeige oben versucht es sofort).",
                               static_cast<long long>(server::retry_countdown(sync.last_failure->second, now())));
        } else {
            ui::text("Im Moment ist alles abgeglichen.", ui::done_colour());
        }
        if (live_connected())
            ui::small_weak_wrapped(
                "● Live ist aktiv: Änderungen am Grundriss (Wände, Punkte, Bereiche) gehen über die Live-Verbindung und "
                "sind gespeichert. Die Meldungen unten betreffen den normalen Weg (Projektliste, Pläne, ausgecheckte "
                "Projekte).");
        ImGui::Separator();
        const std::vector<SyncIssue>& log = sync.sync_issues;
        if (log.empty()) ImGui::TextUnformatted("Keine Fehler seit dem Programmstart.");
        // Pushed and popped outside the table's condition, so the two stay balanced when no table
        // is drawn.
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(5), pt(2)});
        if (!log.empty() &&
            ImGui::BeginTable("##issues", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("Zeit");
            ImGui::TableSetupColumn("Teil");
            ImGui::TableSetupColumn("Projekt");
            ImGui::TableSetupColumn("Meldung", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableNextRow();
            for (const char* head : {"Zeit", "Teil", "Projekt", "Meldung"}) {
                ImGui::TableNextColumn();
                ui::text(head, ui::strong_colour(), 0, true);
            }
            // Newest first; new issues are added at the end of the log.
            for (auto issue = log.rbegin(); issue != log.rend(); ++issue) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(issue->time.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(issue->part.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(issue->project ? issue->project->c_str() : "–");
                ImGui::TableNextColumn();
                // Passed as an argument and not as the format, so a percent sign in a message is
                // printed as it is.
                ImGui::TextWrapped("%s", issue->message.c_str());
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::Separator();
        // Empties only the log. A failure that still stands keeps its place in the badge and its
        // waiting time.
        if (widgets::button("Liste leeren")) sync.sync_issues.clear();
    }
    // ImGui wants End after each Begin, even when Begin returned false for a collapsed or hidden
    // window.
    ImGui::End();
    if (!open) sync.sync_log_open = false;
}

// Draws the header's items from right to left and returns the right edge left over for whatever
// comes next.
float RazadApp::sync_badge(float right, float top, float height) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Moves the edge left by the item's width, centres the item in height, then leaves a gap. With
    // the edge at 1000, a width of 80 and a spacing of 8, the item starts at 920 and the next one
    // ends at 912.
    auto place = [&](ImVec2 size) {
        right -= size.x;
        ImGui::SetCursorScreenPos({right, top + (height - size.y) / 2});
        right -= spacing;
    };
    if (experimental.visible) {
        const char* hint = "Experimentelle Funktionen aktiv";
        place(ImGui::CalcTextSize(hint));
        ui::text(hint, IM_COL32(249, 80, 42, 255));
        widgets::hover_text(
            "Heatmap, Simulation, Soll-Ist und Wanderkennung sind Schätzungen ohne Gewähr. Aus: Knopf „Experimentell“.");
    }
    if (sync.last_failure || !sync.sync_issues.empty()) {
        // A speech bubble, painted: the packaged fonts have no pictographs.
        const float side = ImGui::GetFrameHeight();
        place({side, side});
        if (ImGui::InvisibleButton("##synclog", {side, side})) sync.sync_log_open = !sync.sync_log_open;
        widgets::hover_text("Was ist nicht synchron? Teil, Projekt und Meldung zeigen");
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        const ImU32 ink = ImGui::IsItemHovered() ? ui::strong_colour() : ui::weak_colour();
        const float r = side * 0.16f;
        // All measures are shares of the button's side. At a side of 20 the bubble runs from 3 to
        // 17 across and from 4 to 13 down, which leaves room below for its tail.
        const ImVec2 box_min{a.x + side * 0.15f, a.y + side * 0.2f}, box_max{b.x - side * 0.15f, b.y - side * 0.35f};
        painter->AddRect(box_min, box_max, ink, r, 0, pt(1.3f));
        // The tail starts half a pixel above the bubble's lower edge, so no gap shows between the
        // two.
        painter->AddTriangleFilled({box_min.x + side * 0.2f, box_max.y - 0.5f}, {box_min.x + side * 0.42f, box_max.y - 0.5f},
                                   {box_min.x + side * 0.18f, b.y - side * 0.15f}, ink);
        for (int i = 0; i < 3; ++i)
            painter->AddCircleFilled({box_min.x + (box_max.x - box_min.x) * (0.28f + 0.22f * i), (box_min.y + box_max.y) / 2},
                                     side * 0.05f, ink);
    }
    // Changes still waiting on this device: unsaved edits in the open plan or a copy that can be
    // pushed.
    const bool pending = editor.dirty || std::any_of(offline_copies.begin(), offline_copies.end(), server::can_push);
    server::Badge b = server::badge({sync.last_failure, sync.last_sync, pushing || saving, pending, now()});
    const ImU32 colour = b.tone == server::Tone::Red     ? ui::alarm_colour()
                         : b.tone == server::Tone::Amber ? ui::notice_colour()
                                                         : ui::done_colour();
    place(ImGui::CalcTextSize(b.label.c_str()));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(b.label.c_str());
    ImGui::PopStyleColor();
    // Read directly after the text, because ImGui answers this for the last item drawn.
    const bool clicked = ImGui::IsItemClicked();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    widgets::hover_text(b.hover);
    if (clicked) {
        // Try again now: the next pass may save and upload, and fetches the list once nothing is in flight.
        sync.last_failure.reset();
        list_requested_at.reset();
    }
    return right;
}

}  // namespace veriroz_razad::app
