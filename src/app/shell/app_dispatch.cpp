// Turning the requests of the administration screen and of the floor-plan editor into requests to
// the API worker.
#include <algorithm>
#include <variant>

#include "app/admin/admin_ui.h"
#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/wall_types.h"
#include "app/sync/offline.h"
#include "planer/editor/lib.h"

namespace veriroz_razad::app {

// Compares with a null pointer because find answers with one for a project without an entry.
// editor_dispatch uses this to decide whether a replaced plan is stored on this device or
// uploaded.
bool RazadApp::has_copy(const std::string& project_id) const { return offline_copies.find(project_id) != nullptr; }

// Stores the plan of one floor in the device's copy of a project. The steps run in a lambda, so
// that each failure leaves with its own error and a single place reports it. After a failure the
// editor is not told of a new plan and nothing is sent for decoding.
void RazadApp::replace_offline_plan(const std::string& project, const std::string& floor, const std::string& bytes) {
    auto stored = [&]() -> razad_platform::Status {
        if (!offline_store) return razad_platform::fail("Kein Offline-Speicher");
        // The image is saved before the project's record is touched, so a failed save cannot leave
        // a floor marked as having a plan that was not stored.
        if (auto saved = offline_store->save_floor_plan(project, floor, bytes); !saved) return saved;
        // Changes the record of the copy in one step: the floor is noted as changed, the plan
        // flags are set and the time is renewed. A floor whose plan is replaced twice still stands
        // only once in changed_plans.
        auto copy = offline_copies.update(offline_store, project, [&](offline::OfflineProject& c) {
            if (std::find(c.changed_plans.begin(), c.changed_plans.end(), floor) == c.changed_plans.end())
                c.changed_plans.push_back(floor);
            model::Project& p = c.project;
            for (model::Floor& f : p.floors)
                if (f.id == floor) f.has_plan = true;
            // The flag of the project follows its first floor. With the floors "eg" and "og", a
            // plan for "og" marks only that floor, while one for "eg" marks the project too. A
            // project without floors goes by the id "main".
            if (floor == (p.floors.empty() ? std::string("main") : p.floors.front().id)) p.has_plan = true;
            p.updated_at = now_utc();
            return true;
        });
        if (!copy) return std::move(copy).take_error();
        replace_project(std::move(copy->project));
        return {};
    }();
    if (!stored) {
        editor.set_message("Grundriss nicht übernommen: " + stored.error());
        return;
    }
    editor.say("Grundriss auf diesem Gerät übernommen", razad_planer::About::Floor, floor);
    editor.plan_replaced(floor);
    // Decoding gets the same bytes that were just stored, and it is asked for only after the
    // editor has been told of the replacement.
    send(api::Request::DecodePlan{project, floor, bytes});
}

// Turns one action of the administration screen into requests. The action is taken by value, so
// the handlers may move strings out of it instead of copying them. Without a login there is no
// session to send along, and the action is dropped.
void RazadApp::admin_dispatch(admin_ui::AdminAction action) {
    if (!session) return;
    using A = admin_ui::AdminAction;
    using R = api::Request;
    const api::Session& s = *session;
    // The visit needs a handler for each alternative of the action, so a new kind of action does
    // not compile until it is handled here.
    std::visit(Overloaded{
                   [&](A::LoadUsers) { send(R::AdminUsers{s}); },
                   [&](A::CreateUser& a) { send(R::AdminCreateUser{s, std::move(a.user)}); },
                   [&](A::ResetPassword& a) {
                       send(R::AdminResetPassword{s, std::move(a.user_id), std::move(a.password)});
                   },
                   [&](A::RemoveTotp& a) { send(R::AdminResetTotp{s, std::move(a.user_id)}); },
                   [&](A::DeleteUser& a) { send(R::AdminDeleteUser{s, std::move(a.user_id)}); },
                   [&](A::UpdateUser& a) { send(R::AdminUpdateUser{s, std::move(a.user_id), std::move(a.update)}); },
                   // Both counted, so that the screen stays busy until the group list has come.
                   [&](A::LoadGroups) {
                       send(R::AdminLockedUsers{s});
                       send(R::AdminGroups{s});
                   },
                   [&](A::CreateGroup& a) { send(R::AdminCreateGroup{s, std::move(a.name)}); },
                   [&](A::UpdateGroup& a) {
                       // The exemption flag travels with the name, so a change to either of them
                       // goes out in the same request.
                       send(R::AdminRenameGroup{s, std::move(a.group_id), std::move(a.name), a.abuse_exempt});
                   },
                   [&](A::DeleteGroup& a) { send(R::AdminDeleteGroup{s, std::move(a.group_id)}); },
                   [&](A::UnlockUser& a) { send(R::AdminUnlockUser{s, std::move(a.user_id)}); },
                   [&](A::LoadSettings) { send(R::AdminLoadSettings{s}); },
                   [&](A::SaveSettings& a) { send(R::AdminSaveSettings{s, std::move(a.settings)}); },
                   [&](A::RunRetention) { send(R::AdminRunRetention{s}); },
                   [&](A::LoadAudit) { send(R::AdminAudit{s}); },
                   [&](A::LoadLearning) { send(R::AdminLearning{s}); },
                   [&](A::VerifyAudit) { send(R::AdminAuditVerify{s}); },
                   // The periodic system overview is not counted, and neither is its answer.
                   [&](A::LoadSystem) { api.send(R::AdminSystem{s}); },
                   [&](A::RunServerUpdate) { send(R::AdminUpdate{s}); },
                   [&](A::DownloadBackup& a) { send(R::AdminBackup{s, std::move(a.password), std::move(a.path)}); },
                   [&](A::InspectRestore& a) {
                       send(R::AdminRestoreInspect{s, std::move(a.password), std::move(a.path)});
                   },
                   [&](A::ApplyRestore& a) {
                       send(R::AdminRestoreApply{s, std::move(a.token), std::move(a.ids), a.all, a.as_copy});
                   },
               },
               action.v);
    // What the move left of a password in the action.
    admin_ui::forget(action);
}

// Carries out one action of the editor. Reading a PDF file needs neither login nor project, the
// versions of a plan need both, and a replaced plan goes to the device's copy if there is one and
// otherwise to the server.
void RazadApp::editor_dispatch(razad_planer::EditorAction action) {
    using E = razad_planer::EditorAction;
    using R = api::Request;
    // A copy, so that all steps of the action work on the project that was open when it arrived,
    // even if a step changes the editor.
    const std::optional<std::string> project = editor.project_id;
    // The server requests that need a login and an open project; the message tells what becomes of
    // a version of the floor's plan, until the answer about the floor's versions comes.
    auto with_project = [&](auto&& make, const char* message = nullptr, const std::string& floor = {}) {
        // Leaves before the message, so that the editor does not announce work for which no
        // request is sent.
        if (!session || !project) return;
        if (message) editor.say(message, razad_planer::About::Versions, floor);
        // The request is built only here, after the check, so `make` can rely on a session and a
        // project being there.
        send(make(*session, *project));
    };
    std::visit(Overloaded{
                   [&](E::Save) {
                       // A working live session has saved every change as it was made.
                       if (live_connected()) {
                           editor.set_message("Live: Änderungen sind bereits gespeichert");
                           return;
                       }
                       // A save already under way is left to finish; this request is dropped, not
                       // queued.
                       if (saving) return;
                       save_floor_plan();
                   },
                   [&](E::RequestPlan& a) {
                       if (project) request_plan(*project, std::move(a.floor_id));
                   },
                   [&](E::RenderPdf& a) { send(R::RenderPdfPages{std::move(a.path)}); },
                   [&](E::ReplacePlan& a) {
                       // What was edited goes first, so that the new plan lands on the saved state.
                       save_floor_plan();
                       // Checked only after the save, which therefore runs even when no project is
                       // open.
                       if (!project) return;
                       // The copy on the device goes first, even with a login: its plans are
                       // stored locally and the upload below is not reached.
                       if (has_copy(*project)) {
                           // Each floor is stored and reported separately, so a failure on one
                           // does not keep the others from being replaced.
                           for (auto& [floor, bytes] : a.plans) replace_offline_plan(*project, floor, bytes);
                           return;
                       }
                       if (!session) return;
                       // One request per floor: a replacement for two floors sends two uploads.
                       // The image is moved out of the action, while the id is still needed to
                       // look up the plan's name.
                       for (auto& [floor, bytes] : a.plans)
                           send(R::UploadPlan{*session, *project, floor, editor.plan_name(floor), std::move(bytes)});
                   },
                   [&](E::ListVersions& a) {
                       with_project([&](const api::Session& s, const std::string& p) {
                           return R::LoadPlanVersions{s, p, a.floor_id};
                       });
                   },
                   [&](E::LoadVersion& a) {
                       with_project([&](const api::Session& s, const std::string& p) {
                           return R::LoadPlanVersion{s, p, a.floor_id, a.version};
                       });
                   },
                   [&](E::SaveVersion& a) {
                       with_project(
                           [&](const api::Session& s, const std::string& p) {
                               return R::CreatePlanVersion{s, p, a.floor_id};
                           },
                           "Version wird gesichert …", a.floor_id);
                   },
                   [&](E::DeleteVersion& a) {
                       with_project(
                           [&](const api::Session& s, const std::string& p) {
                               return R::DeletePlanVersion{s, p, a.floor_id, a.version};
                           },
                           "Version wird gelöscht …", a.floor_id);
                   },
                   [&](E::RestoreVersion& a) {
                       with_project(
                           [&](const api::Session& s, const std::string& p) {
                               return R::RestorePlanVersion{s, p, a.floor_id, a.version, a.plan_only};
                           },
                           "Version wird wiederhergestellt …", a.floor_id);
                   },
                   [&](E::ReadPdfVectors& a) {
                       send(R::ReadPdfVectors{std::move(a.floor_id), std::move(a.path), a.page});
                   },
                   [&](E::SaveWallTypes& a) {
                       // Copied here because the list is moved into the request below. The program
                       // and its cache take the new wall types in any case; only the transfer to
                       // the server depends on a login and on not working offline.
                       wall_types = a.types;
                       (void)wall_types::save_cache(wall_types);
                       if (session && !offline_mode) send(R::SaveWallTypes{*session, std::move(a.types)});
                   },
               },
               action.v);
}

}  // namespace veriroz_razad::app
