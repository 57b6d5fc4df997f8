// The dispatcher of the API worker: what each request does on the wire or on the processor, and
// the one answer it gives.
#include <chrono>
#include <exception>

#include "app/account/updater.h"
#include "app/api/api.h"
#include "app/report/pdf.h"
#include "app/report/pdf_vector.h"
#include "platform/thread.h"
#include "shared/json_value.h"

namespace veriroz_razad::api {

using razad_platform::fail;
using http::Method;
using walllearn_t = razad_shared::walllearn::WallLearned;

namespace {

// Jobs whose module is not part of this program version yet.
constexpr const char* kNotYet = "In dieser Programmversion noch nicht verfügbar";

std::string quoted(const char* before, const std::string& name, const char* after) {
    return std::string(before) + "\"" + name + "\"" + after;
}

// A call to `path` of the request's server, read as T; with a JSON body when one is given.
template <class T>
Outcome<T> call_json(http::Client& c, const Session& s, Method m, const std::string& path) {
    return send_json<T>(c, prepare(s, m, path));
}
template <class T, class Body>
Outcome<T> call_json(http::Client& c, const Session& s, Method m, const std::string& path, const Body& body,
                     std::vector<std::string> secrets = {}) {
    http::Call call = prepare(s, m, path);
    with_json(call, body);
    call.secrets = std::move(secrets);
    return send_json<T>(c, std::move(call));
}
Status call_empty(http::Client& c, const Session& s, Method m, const std::string& path) {
    return send_empty(c, prepare(s, m, path));
}
template <class Body>
Status call_empty(http::Client& c, const Session& s, Method m, const std::string& path, const Body& body,
                  std::vector<std::string> secrets = {}) {
    http::Call call = prepare(s, m, path);
    with_json(call, body);
    call.secrets = std::move(secrets);
    return send_empty(c, std::move(call));
}

// The success text `text(record)` of a call answered by a record, or its message.
template <class T, class F>
Outcome<std::string> done_with(Outcome<T> result, F text) {
    if (!result) return std::move(result).take_error();
    return text(*result);
}
Outcome<std::string> done_with(Status result, const char* text) {
    if (!result) return std::move(result).take_error();
    return std::string(text);
}
std::optional<std::string> error_of(const Status& result) {
    return result ? std::nullopt : std::optional<std::string>(result.error());
}

std::string project_path(const std::string& id) { return "/api/projects/" + id; }
std::string floor_path(const std::string& project, const std::string& floor) {
    return project_path(project) + "/floors/" + floor;
}

struct Jobs {
    http::Client& c;
    const Progress& progress;

    // --- Session, account, catalogues, learning reports, sharing and pairing ---
    Response operator()(Request::Login& r) {
        return Response::LoggedIn{login(c, r.server, r.username, r.password, std::move(r.totp_code))};
    }
    Response operator()(Request::Logout& r) {
        (void)call_empty(c, r.session, Method::Post, "/api/auth/logout");
        return Response::Done{std::string("Abgemeldet")};
    }
    Response operator()(Request::Resume& r) { return Response::LoggedIn{resume(c, std::move(r.session))}; }
    Response operator()(Request::LoadSlopeDefault& r) {
        return Response::SlopeDefault{call_json<model::SlopeDefault>(c, r.session, Method::Get, "/api/slope/default")};
    }
    Response operator()(Request::ReportSlope& r) {
        (void)call_empty(c, r.session, Method::Put, project_path(r.project_id) + "/slope", r.report);
        return Response::Reported{};
    }
    Response operator()(Request::LoadWallLearning& r) {
        return Response::WallLearning{
            call_json<std::vector<walllearn_t>>(c, r.session, Method::Get, "/api/wall-learning/default")};
    }
    Response operator()(Request::ReportWallLearning& r) {
        (void)call_empty(c, r.session, Method::Put, project_path(r.project_id) + "/wall-learning", r.report);
        return Response::Reported{};
    }
    Response operator()(Request::ReportReceiver& r) {
        (void)call_empty(c, r.session, Method::Put, project_path(r.project_id) + "/receiver", r.report);
        return Response::ReceiverReported{};
    }
    Response operator()(Request::LoadTemplates& r) {
        return Response::Templates{call_json<std::vector<model::SharedTemplate>>(c, r.session, Method::Get, "/api/templates")};
    }
    Response operator()(Request::SaveTemplates& r) {
        return Response::Templates{
            call_json<std::vector<model::SharedTemplate>>(c, r.session, Method::Put, "/api/templates", r.templates)};
    }
    Response operator()(Request::LoadWallTypes& r) {
        return Response::WallTypes{
            call_json<std::vector<razad_shared::walltype::WallType>>(c, r.session, Method::Get, "/api/wall-types")};
    }
    Response operator()(Request::SaveWallTypes& r) {
        return Response::WallTypes{
            call_json<std::vector<razad_shared::walltype::WallType>>(c, r.session, Method::Put, "/api/wall-types", r.types)};
    }
    Response operator()(Request::CreatePairing& r) {
        return Response::PairingCreated{
            r.project_id, call_json<model::PairingCreated>(c, r.session, Method::Post, project_path(r.project_id) + "/pairing")};
    }
    Response operator()(Request::DeletePairing& r) {
        return Response::PairingCleared{error_of(call_empty(c, r.session, Method::Delete, project_path(r.project_id) + "/pairing"))};
    }
    Response operator()(Request::LoadPairScans& r) {
        return Response::PairScans{
            r.project_id, call_json<std::vector<model::PairScan>>(c, r.session, Method::Get, project_path(r.project_id) + "/scans")};
    }
    Response operator()(Request::ClearPairScans& r) {
        std::string path = project_path(r.project_id) + "/scans?upto=" + std::to_string(r.upto);
        return Response::PairingCleared{error_of(call_empty(c, r.session, Method::Delete, path))};
    }
    Response operator()(Request::CapturePause& r) {
        return Response::CapturePaused{error_of(call_empty(c, r.session, Method::Post, "/api/auth/capture-pause"))};
    }
    Response operator()(Request::CreateShare& r) {
        model::CreateShareRequest body{r.ttl_hours, r.max_opens};
        return Response::ShareCreated{
            call_json<model::ShareCreated>(c, r.session, Method::Post, project_path(r.project_id) + "/shares", body)};
    }
    Response operator()(Request::ChangePassword& r) {
        model::ChangePasswordRequest body{r.current_password, r.new_password};
        return Response::PasswordChanged{call_json<model::LoginResponse>(
            c, r.session, Method::Post, "/api/auth/password", body, {r.current_password, r.new_password})};
    }
    Response operator()(Request::TotpSetup& r) {
        return Response::TotpSetup{call_json<model::TotpSetupResponse>(c, r.session, Method::Post, "/api/auth/totp/setup")};
    }
    Response operator()(Request::TotpEnable& r) {
        return Response::TotpEnabled{call_json<model::TotpEnabledResponse>(
            c, r.session, Method::Post, "/api/auth/totp/enable", model::TotpCodeRequest{r.code})};
    }
    Response operator()(Request::TotpDisable& r) {
        model::TotpDisableRequest body{r.password, r.code};
        return Response::TotpDisabled{
            call_json<model::UserPublic>(c, r.session, Method::Post, "/api/auth/totp/disable", body, {r.password})};
    }
    Response operator()(Request::DownloadInstaller& r) {
        return Response::InstallerReady{updater::download(c, progress, r.url, r.sha256, r.release)};
    }

    // --- Projects, plans and offline copies ---
    Response operator()(Request::ListProjects&) { return Response::Projects{fail(kNotYet)}; }
    Response operator()(Request::LoadProject& r) {
        return Response::Project{r.project_id, call_json<model::Project>(c, r.session, Method::Get, project_path(r.project_id))};
    }
    Response operator()(Request::SaveProject& r) {
        auto saved = call_json<model::Project>(c, r.session, Method::Put, project_path(r.project_id), r.input);
        return Response::Done{
            done_with(std::move(saved), [](const model::Project& p) { return quoted("Projekt ", p.name, " gespeichert"); })};
    }
    Response operator()(Request::CreateProject& r) {
        auto created = call_json<model::Project>(c, r.session, Method::Post, "/api/projects", r.input);
        return Response::Done{done_with(std::move(created), created_text)};
    }
    Response operator()(Request::CopyProject& r) {
        auto copy = call_json<model::Project>(c, r.session, Method::Post, project_path(r.project_id) + "/copy");
        return Response::Done{done_with(std::move(copy), created_text)};
    }
    Response operator()(Request::DeleteProject& r) {
        return Response::Done{
            done_with(call_empty(c, r.session, Method::Delete, project_path(r.project_id)), "Projekt gelöscht")};
    }
    Response operator()(Request::LoadAccess& r) {
        return Response::Access{
            r.project_id, call_json<model::ProjectAccessList>(c, r.session, Method::Get, project_path(r.project_id) + "/access")};
    }
    Response operator()(Request::SaveAccess& r) {
        return Response::Access{r.project_id, call_json<model::ProjectAccessList>(
                                                  c, r.session, Method::Put, project_path(r.project_id) + "/access", r.access)};
    }
    Response operator()(Request::LoadGroups& r) {
        return Response::Groups{call_json<std::vector<model::UserGroup>>(c, r.session, Method::Get, "/api/groups")};
    }
    Response operator()(Request::LoadUserNames& r) {
        return Response::UserNames{call_json<std::vector<model::UserName>>(c, r.session, Method::Get, "/api/users/names")};
    }
    Response operator()(Request::LoadPlanVersions& r) {
        return Response::PlanVersions{r.project_id, r.floor_id,
                                      call_json<std::vector<model::PlanVersion>>(
                                          c, r.session, Method::Get, floor_path(r.project_id, r.floor_id) + "/versions")};
    }
    Response operator()(Request::CreatePlanVersion& r) {
        return Response::PlanVersions{
            r.project_id, r.floor_id,
            call_json<std::vector<model::PlanVersion>>(c, r.session, Method::Post,
                                                       floor_path(r.project_id, r.floor_id) + "/versions",
                                                       model::CreatePlanVersion{})};
    }
    Response operator()(Request::DeletePlanVersion& r) {
        std::string path = floor_path(r.project_id, r.floor_id) + "/versions/" + std::to_string(r.version);
        return Response::PlanVersions{r.project_id, r.floor_id,
                                      call_json<std::vector<model::PlanVersion>>(c, r.session, Method::Delete, path)};
    }
    Response operator()(Request::RestorePlanVersion& r) {
        std::string path = floor_path(r.project_id, r.floor_id) + "/versions/" + std::to_string(r.version) + "/restore";
        return Response::PlanRestored{
            r.floor_id, call_json<model::Project>(c, r.session, Method::Post, path, model::RestorePlanVersion{r.plan_only})};
    }
    Response operator()(Request::LoadInspectors& r) {
        return Response::Inspectors{call_json<std::vector<model::Inspector>>(c, r.session, Method::Get, "/api/inspectors")};
    }
    Response operator()(Request::SaveInspectors& r) {
        return Response::InspectorsSaved{
            call_json<model::Project>(c, r.session, Method::Put, project_path(r.project_id) + "/inspectors", r.inspectors)};
    }
    Response operator()(Request::Unlock& r) {
        return Response::Unlocked{call_json<model::Project>(c, r.session, Method::Delete, project_path(r.project_id) + "/lock")};
    }
    // Plan transfers, offline copies and their merge belong to the offline-copy module.
    Response operator()(Request::SaveFloorPlan& r) { return Response::FloorPlanSaved{fail(kNotYet), r.revision}; }
    Response operator()(Request::UploadPlan& r) { return Response::PlanUploaded{r.floor_id, fail(kNotYet)}; }
    Response operator()(Request::LoadPlanVersion& r) { return Response::PlanVersion{r.project_id, fail(kNotYet)}; }
    Response operator()(Request::LoadPlan& r) { return Response::PlanImage{r.project_id, r.floor_id, fail(kNotYet)}; }
    Response operator()(Request::CheckOut&) { return Response::CheckedOut{fail(kNotYet)}; }
    Response operator()(Request::FetchDelta& r) { return Response::DeltaMerged{r.copy.project.id, fail(kNotYet)}; }
    Response operator()(Request::FetchCopy&) { return Response::CopyFetched{fail(kNotYet)}; }
    Response operator()(Request::CheckIn& r) {
        return Response::CheckedIn{r.copy.project.id, std::nullopt, fail(kNotYet), {}};
    }
    Response operator()(Request::PushChanges& r) {
        return Response::ChangesPushed{r.copy.project.id, r.copy.project.updated_at, fail(kNotYet)};
    }
    Response operator()(Request::LoadMap& r) { return Response::MapImage{r.project_id, fail(kNotYet)}; }

    // --- Local jobs ---
    // The plan files stored on this device, floor by floor; plan downloads join this job with the
    // plan-transfer module.
    Response operator()(Request::LoadFloorImages& r) {
        std::vector<FloorPlan> images;
        if (r.store) {
            for (const auto& floor : r.project.floors)
                if (auto bytes = r.store->load_floor_plan(r.project.id, floor.id))
                    images.emplace_back(floor.id, std::move(*bytes));
        }
        return Response::FloorImages{std::move(r.project), std::move(images)};
    }
    Response operator()(Request::DecodePlan& r) { return Response::PlanImage{r.project_id, r.floor_id, fail(kNotYet)}; }
    Response operator()(Request::DecodeMap& r) { return Response::MapImage{r.project_id, fail(kNotYet)}; }
    Response operator()(Request::RenderPdfPages& r) { return Response::PdfPages{pdf::render(r.path)}; }
    Response operator()(Request::ReadPdfVectors& r) {
        auto page = pdf_vector::read(r.path, r.page);
        if (!page) return Response::PdfVectors{r.floor_id, std::move(page).take_error()};
        // The candidates and the recognised walls join this answer with the wall recognition.
        return Response::PdfVectors{r.floor_id, Response::PdfWalls{std::move(page).value(), {}, {}}};
    }

    // --- Administration ---
    Response operator()(Request::AdminUsers& r) {
        return Response::AdminUsers{call_json<std::vector<model::UserPublic>>(c, r.session, Method::Get, "/api/admin/users")};
    }
    Response operator()(Request::AdminGroups& r) {
        return Response::AdminGroups{call_json<std::vector<model::UserGroup>>(c, r.session, Method::Get, "/api/admin/groups")};
    }
    Response operator()(Request::AdminLockedUsers& r) {
        return Response::LockedUsers{call_json<std::vector<model::LockedUser>>(c, r.session, Method::Get, "/api/admin/locked")};
    }
    Response operator()(Request::AdminLoadSettings& r) {
        return Response::AdminSettings{call_json<model::Settings>(c, r.session, Method::Get, "/api/admin/settings")};
    }
    Response operator()(Request::AdminSaveSettings& r) {
        return Response::AdminSettings{call_json<model::Settings>(c, r.session, Method::Put, "/api/admin/settings", r.settings)};
    }
    Response operator()(Request::AdminRunRetention& r) {
        return Response::RetentionDone{call_json<model::RetentionReport>(c, r.session, Method::Post, "/api/admin/retention/run")};
    }
    Response operator()(Request::AdminAudit& r) {
        return Response::Audit{call_json<std::vector<model::AuditEntry>>(c, r.session, Method::Get, "/api/admin/audit")};
    }
    Response operator()(Request::AdminAuditVerify& r) {
        return Response::AuditVerified{call_json<model::AuditVerifyResult>(c, r.session, Method::Get, "/api/admin/audit/verify")};
    }
    Response operator()(Request::AdminLearning& r) {
        return Response::LearnHistory{call_json<std::vector<razad_shared::walllearn::LearnHistory>>(
            c, r.session, Method::Get, "/api/admin/learning")};
    }
    Response operator()(Request::AdminSystem& r) {
        return Response::SystemOverview{call_json<model::SystemOverview>(c, r.session, Method::Get, "/api/admin/system")};
    }
    Response operator()(Request::AdminUpdate& r) {
        return Response::UpdateRequested{call_json<model::UpdateStatus>(c, r.session, Method::Post, "/api/admin/update")};
    }
    Response operator()(Request::AdminUpdateUser& r) {
        auto user = call_json<model::UserPublic>(c, r.session, Method::Put, "/api/admin/users/" + r.user_id, r.update);
        return Response::AdminDone{
            done_with(std::move(user), [](const model::UserPublic& u) { return u.username + " gespeichert"; })};
    }
    Response operator()(Request::AdminCreateGroup& r) {
        auto group = call_json<model::UserGroup>(c, r.session, Method::Post, "/api/admin/groups",
                                                 model::GroupInput{r.name, std::nullopt});
        return Response::AdminDone{
            done_with(std::move(group), [](const model::UserGroup& g) { return "Gruppe " + g.name + " angelegt"; })};
    }
    Response operator()(Request::AdminRenameGroup& r) {
        auto renamed = call_empty(c, r.session, Method::Put, "/api/admin/groups/" + r.group_id,
                                  model::GroupInput{r.name, r.abuse_exempt});
        return Response::AdminDone{done_with(std::move(renamed), r.abuse_exempt ? "Gruppe gespeichert" : "Gruppe umbenannt")};
    }
    Response operator()(Request::AdminUnlockUser& r) {
        return admin_done(call_empty(c, r.session, Method::Post, "/api/admin/users/" + r.user_id + "/unlock"), "Sperre aufgehoben");
    }
    Response operator()(Request::AdminDeleteGroup& r) {
        return admin_done(call_empty(c, r.session, Method::Delete, "/api/admin/groups/" + r.group_id), "Gruppe gelöscht");
    }
    Response operator()(Request::AdminCreateUser& r) {
        std::string text = "Benutzer " + r.user.username + " angelegt";
        auto created = call_json<model::UserPublic>(c, r.session, Method::Post, "/api/admin/users", r.user, {r.user.password});
        return Response::AdminDone{done_with(std::move(created), [&](const model::UserPublic&) { return text; })};
    }
    Response operator()(Request::AdminResetPassword& r) {
        auto reset = call_empty(c, r.session, Method::Post, "/api/admin/users/" + r.user_id + "/password",
                                model::ResetPasswordRequest{r.password}, {r.password});
        return admin_done(std::move(reset), "Passwort zurückgesetzt, Sitzungen beendet");
    }
    Response operator()(Request::AdminResetTotp& r) {
        return admin_done(call_empty(c, r.session, Method::Delete, "/api/admin/users/" + r.user_id + "/totp"), "2FA entfernt");
    }
    Response operator()(Request::AdminDeleteUser& r) {
        return admin_done(call_empty(c, r.session, Method::Delete, "/api/admin/users/" + r.user_id), "Benutzer gelöscht");
    }
    Response operator()(Request::AdminRestoreInspect& r) {
        auto file = http::FileBody::open(r.path);
        if (!file) return Response::RestoreInspected{fail("Datei nicht lesbar: " + file.error())};
        http::Call call = prepare(r.session, Method::Post, "/api/admin/restore/inspect");
        call.timeout = std::chrono::seconds(3600);
        call.headers.push_back({"x-razad-backup-password", r.password, true});
        call.secrets = {r.password};
        call.content_type = "application/zip";
        call.body = *file;
        return Response::RestoreInspected{send_json<razad_shared::json::Value>(c, std::move(call))};
    }
    Response operator()(Request::AdminRestoreApply& r) {
        razad_shared::json::Value body{{"token", r.token}, {"mode", r.all ? "all" : "projects"}, {"ids", r.ids},
                                       {"as_copy", r.as_copy}};
        http::Call call = prepare(r.session, Method::Post, "/api/admin/restore/apply");
        call.timeout = std::chrono::seconds(600);
        call.secrets = {r.token};
        with_json(call, body);
        auto answer = send_json<razad_shared::json::Value>(c, std::move(call));
        return Response::RestoreApplied{done_with(std::move(answer), [](const razad_shared::json::Value& v) {
            auto message = v.is_object() ? v.find("message") : v.end();
            return message != v.end() && message->is_string() ? message->get<std::string>() : std::string("Sicherung übernommen");
        })};
    }
    Response operator()(Request::AdminBackup& r) {
        http::Call call = prepare(r.session, Method::Post, "/api/admin/backup");
        call.timeout = std::chrono::seconds(3600);
        call.secrets = {r.password};
        with_json(call, razad_shared::json::Value{{"password", r.password}});
        return Response::BackupSaved{transfer::download_to(c, std::move(call), r.path)};
    }

    static std::string created_text(const model::Project& p) { return quoted("Projekt ", p.name, " angelegt"); }
    static Response admin_done(Status result, const char* text) {
        return Response::AdminDone{done_with(std::move(result), text)};
    }
};

// The answer of a request whose job failed through an internal fault: its identifiers echoed, the
// message as its failure.
template <class R>
Response internal_fault(const R& r, const std::string& message) {
    typename R::Answer a;
    if constexpr (requires { a.project_id = r.project_id; }) a.project_id = r.project_id;
    if constexpr (requires { a.floor_id = r.floor_id; }) a.floor_id = r.floor_id;
    if constexpr (requires { a.revision = r.revision; }) a.revision = r.revision;
    if constexpr (requires { a.project = r.project; }) a.project = r.project;
    if constexpr (requires { a.project_id = r.copy.project.id; }) a.project_id = r.copy.project.id;
    if constexpr (requires { a.updated_at = r.copy.project.updated_at; }) a.updated_at = r.copy.project.updated_at;
    if constexpr (std::is_same_v<typename R::Answer, Response::LoggedIn>)
        a.result = LoginFailure{message, false};
    else if constexpr (requires { a.result = fail(message); })
        a.result = fail(message);
    else if constexpr (requires { a.error = message; })
        a.error = message;
    return a;
}

}  // namespace

Response handle(http::Client& client, const Progress& progress, Request request) {
    Jobs jobs{client, progress};
    return std::visit(
        [&](auto& r) -> Response {
            try {
                return jobs(r);
            } catch (...) {
                return internal_fault(r, "Interner Fehler: " + razad_platform::exception_text(std::current_exception()));
            }
        },
        request.v);
}

}  // namespace veriroz_razad::api
