// The session and the server: applying the API worker's answers of the session group, the
// reachability ping, logout and the project selection helpers.
#include <algorithm>
#include <variant>

#include "app/account/account.h"
#include "app/account/pairing.h"
#include "app/api/api.h"
#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/shell/app.h"
#include "app/shell/wall_types.h"
#include "app/sync/sync.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "platform/thread.h"
#include "shared/text.h"
#include "shared/walllearn.h"

namespace veriroz_razad::app {

// ---------------------------------------------------------------------------------------------
// Answers

void RazadApp::apply_logged_in(api::Response& response) {
    // This refers into the response, and so does the session reference below, so it holds only
    // until the session is moved out further down.
    auto& answer = std::get<api::Response::LoggedIn>(response.v);
    if (auto* failure = std::get_if<api::LoginFailure>(&answer.result)) {
        login_pending = false;
        if (failure->totp_required) {
            // The server's first demand for a second factor only switches the form to ask for the
            // code and shows no error. If the flag is already set, a code was being asked for, so
            // the message is shown.
            if (!totp_required) {
                totp_required = true;
                login_error.reset();
            } else {
                login_error = failure->message;
            }
        } else {
            login_error = failure->message;
            // Any other failure drops the typed code but leaves `totp_required` as it is, so a
            // form that already asks for a code goes on asking.
            totp_code.clear();
        }
        return;
    }
    api::Session& s = std::get<api::Session>(answer.result);
    // `s` is read up to its move into `session`; what is needed later is put into `login_server`
    // and `login_user` first.
    offline_store = offline::OfflineStore::open(s.base, s.user.username);
    offline_mode = false;
    offline_copies = offline_store ? offline_store->headers() : std::vector<offline::CopyHeader>{};
    status = "Angemeldet als " + s.user.display_name;
    login_server = s.base;
    login_user = s.user.username;
    session = std::move(s);
    login_error.reset();
    // Takes `login_pending` before it is cleared two lines below; swapped, the pair would always
    // start with false.
    anim_request = std::pair{login_pending, 0};
    totp_required = false;
    login_pending = false;
    totp_code.clear();
    login_password.clear();

    Settings::update([&](Settings& settings) {
        settings.server_url = api::normalize_address(login_server);
        settings.username = std::string(razad_shared::text::trim(login_user));
    });
    // Both run last because `session` and `offline_store` must be in place; `refresh` sends
    // nothing without a session.
    check_in_leftovers();
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Reachability ping

std::optional<std::optional<model::ServerStatus>> RazadApp::ping_server() {
    std::string address = session ? session->base : api::normalize_address(login_server);
    Instant at = now();
    // Held until the function returns, also while the thread starts, so a fast worker cannot store
    // its outcome before this frame has read the state.
    std::lock_guard lock(ping->mutex);
    PingState& p = ping->state;
    bool due;
    // A new address forgets the old server's outcome at once. `busy` is left alone: a ping still
    // running for the old address delays the new one until it ends, so there is one worker at a
    // time.
    if (address != p.address) {
        p.address = address;
        p.outcome.reset();
        p.started_at.reset();
        p.was_updating = false;
        due = true;
    } else {
        // Whole seconds count: 9.9 s after the start gives 9 and is not due, 10.0 s is. A clock
        // reading before the last start is not due either.
        due = !p.started_at ||
              (at >= *p.started_at && std::chrono::duration_cast<std::chrono::seconds>(at - *p.started_at).count() >= 10);
    }
    if (due && !p.busy && !address.empty()) {
        p.busy = true;
        p.started_at = at;
        // The thread can outlive this call, so it captures neither `this` nor local references,
        // only its own captures.
        auto body = [address, shared = ping, repaint = services_.repaint, pinger = services_.ping] {
            std::optional<model::ServerStatus> answer;
            // A throwing ping leaves `answer` empty. It is still stored below, so an empty outer
            // optional means no outcome yet and an empty inner one a ping without an answer.
            try {
                answer = pinger(address);
            } catch (...) {
            }
            {
                std::lock_guard done(shared->mutex);
                // The address may have changed while the ping ran; the answer of the former server
                // is then dropped.
                if (shared->state.address == address) {
                    // Must be read before `answer` is moved away. Later answers do not clear the
                    // flag here; a change of address does.
                    if (answer && answer->updating) shared->state.was_updating = true;
                    shared->state.outcome = std::move(answer);
                }
            }
            repaint->wake();
            // Busy until here: once it is cleared the thread touches nothing but its own state.
            std::lock_guard done(shared->mutex);
            shared->state.busy = false;
        };
        try {
            razad_platform::spawn_thread(std::move(body)).detach();
        } catch (...) {
            p.busy = false;  // no thread: the next frame tries again
        }
    }
    // Keeps the 10-second interval while nothing else happens: a frame when the next ping is due,
    // and while one runs every 2 s besides its own wake; without an address nothing is due.
    if (!address.empty()) {
        using namespace std::chrono_literals;
        // Started 3 s ago and finished: the next frame comes in 7 s.
        const auto next = p.busy || !p.started_at ? razad_platform::Clock::duration(2s) : *p.started_at + 10s - at;
        services_.repaint->after(std::max(next, razad_platform::Clock::duration::zero()));
    }
    return p.outcome;
}

// ---------------------------------------------------------------------------------------------
// Logout and project selection

void RazadApp::logout() {
    anim_request = std::pair{false, 1};
    // The last live changes go out while the session still stands.
    close_live();
    // Saves and checks in from the editor's contents, so it has to run before the session and the
    // editor are reset below.
    close_auto_opened();
    std::optional<std::pair<std::size_t, std::size_t>> wiped;  // removed, kept with changes
    // `wiped` stays empty if the wipe does not apply, which selects the closing message. With the
    // wipe on and no copies it holds 0 and 0 and still counts as a wipe.
    if (Settings::load().wipe_on_logout && !offline_mode && session && offline_store) {
        wiped.emplace(0, 0);
        for (const offline::CopyHeader& copy : offline_store->headers()) {
            // New projects and copies with local changes stay on the device, since they may hold
            // work that is not on the server.
            if (copy.is_new || copy.has_local_changes()) {
                ++wiped->second;
                continue;
            }
            offline_store->remove(copy.project.id);
            ++wiped->first;
            // The server releases its lock. Counted like every request: its answer lowers the count.
            send(api::Request::Unlock{*session, copy.project.id});
        }
    }
    // A pairing link left on the screen would let anyone report devices into the project.
    if (pairing && session) send(api::Request::DeletePairing{*session, pairing->project_id});
    pairing.reset();
    // Like the requests above, this one is built from the session and has to come before the
    // reset.
    if (session) send(api::Request::Logout{*session});
    session.reset();
    watcher.set_session(std::nullopt);
    projects.clear();
    selected.reset();
    unsaved_prompt.reset();
    share_link.reset();
    reset_editor();
    saving.reset();
    totp_required = false;
    totp_code.clear();
    login_password.clear();
    delete_prompt.reset();
    discard_prompt.reset();
    // What the projects tab loaded or had typed for this login is not the next user's.
    show_create = false;
    project_form = {};
    data_edit.reset();
    threshold_edit.reset();
    delete_unlock.reset();
    access.reset();
    access_for.reset();
    user_names.clear();
    groups.clear();
    inspectors.clear();
    forget_map();
    reset_admin();
    account.reset();
    close_stick();
    live_telegrams.clear();
    tab = Tab::Projekte;
    if (!wiped) {
        status = "Abgemeldet. Ausgecheckte Projekte bleiben verschlüsselt auf diesem Gerät.";
        return;
    }
    status = "Abgemeldet. " + razad_shared::text::counted(wiped->first, "Projekt", "Projekte") + " vom Gerät entfernt";
    // The part about kept copies appears only if there are some; the full stop is added
    // afterwards, so it ends both forms.
    if (wiped->second > 0)
        status += ", " + razad_shared::text::counted(wiped->second, "mit Änderungen bleibt", "mit Änderungen bleiben") +
                  " verschlüsselt bis zum Einchecken";
    status += ".";
}

void RazadApp::select_now(std::string project_id) {
    if (selected != project_id) auto_checkout_failed.reset();
    // Has to come before `sync_editor`: closing saves unsaved changes out of the editor, which
    // loading the next project would replace.
    if (auto_opened && *auto_opened != project_id) close_auto_opened();
    selected = std::move(project_id);
    share_link.reset();
    sync_editor();
}

void RazadApp::sync_editor() {
    // Can be called repeatedly: a project already in the editor is not loaded again, so edits in
    // progress survive.
    if (!selected || editor.project_id == selected) return;
    auto listed = std::find_if(projects.begin(), projects.end(), [&](const model::Project& p) { return p.id == *selected; });
    // The selection may name a project the list does not hold. It stays selected, and a later call
    // can load it.
    if (listed == projects.end()) return;
    const std::string id = listed->id;
    if (editor.load_project(*listed)) request_plan(id, editor.current_floor);
    // `extract` takes the marks out of the map, so they are applied once. They replace the delta
    // request below.
    if (auto marks = pending_marks.extract(id)) {
        editor.set_marks(std::move(marks.mapped()));
        return;
    }
    // Element sync: the changes of others since the kept copy was fetched are marked in the plan.
    if (!Settings::load().delta_sync || offline_mode || has_copy(id) || !session || !offline_store) return;
    std::optional<offline::OfflineProject> kept = offline_store->cache_store().load(id);
    if (kept && kept->base_seq) send(api::Request::FetchDelta{*session, std::move(*kept)});
}

void RazadApp::reset_editor() {
    // The clock is set again because a newly built editor does not have the one from the services.
    razad_planer::FloorPlanEditor fresh;
    fresh.set_clock(*services_.clock);
    // What the server sent once per run stays.
    fresh.slope_default = editor.slope_default;
    fresh.wall_learned_all = std::move(editor.wall_learned_all);
    editor = std::move(fresh);
    // The cache is keyed by the generation alone, and the fresh editor could reach a number
    // already cached; old points would then pass for current ones.
    held_points_.reset();
}

bool RazadApp::can_edit(const model::Project& project) const {
    if (!offline_mode && !(session && session->user.role == model::Role::Technician)) return false;
    // A local copy decides before access level and lock are looked at. Without one, offline
    // editing is refused.
    if (has_copy(project.id)) return true;
    if (offline_mode) return false;
    if (project.my_access && project.my_access->level == model::AccessLevel::View) return false;
    // `session` is set here: offline mode has returned above, and online the first check demands a
    // technician's session.
    return !project.locked_by || *project.locked_by == session->user.id;
}

void RazadApp::refresh() {
    if (!session) return;
    send(api::Request::ListProjects{*session});
    send(api::Request::LoadInspectors{*session});
}

void RazadApp::close_auto_opened() {
    // Cleared before the work starts, so a nested call finds nothing left to close.
    std::optional<std::string> id = std::exchange(auto_opened, std::nullopt);
    if (!id) return;
    // The save comes first so that the check-in follows the latest edits.
    if (editor.project_id == id && editor.dirty) save_floor_plan();
    check_in_now(*id);
}

void RazadApp::replace_project(model::Project project) {
    for (model::Project& p : projects)
        if (p.id == project.id) {
            p = std::move(project);
            return;
        }
    // An id not yet in the list is new and goes to the front.
    projects.insert(projects.begin(), std::move(project));
}

const std::vector<model::MeasurementPoint>& RazadApp::held_points(const model::Project& listed) const {
    // The result refers either into `listed` or into the cache, so it must not be kept beyond the
    // life of `listed` or the next rebuild or reset of the cache.
    if (editor.project_id != listed.id) return listed.points;
    const std::uint64_t generation = editor.points.generation();
    if (!held_points_ || held_points_->first != generation) held_points_.emplace(generation, editor.points.to_vector());
    return held_points_->second;
}

model::Project RazadApp::as_held(model::Project project) const {
    if (editor.project_id != project.id) return project;
    // Points, walls and zones come from the editor, including unsaved edits; the other fields stay
    // as passed in.
    project.points = held_points(project);
    project.walls = editor.walls.to_vector();
    project.zones = editor.zones;
    return project;
}

}  // namespace veriroz_razad::app
