// The jobs of the administration, with the answer records they read.
#include <chrono>

#include "app/api/api_jobs.h"
#include "app/api/api_read.h"
#include "app/api/transfer.h"
#include "shared/json_value.h"

namespace veriroz_razad::api {

using namespace jobs;

// Runs the administration calls, which fall into three groups. Reads and the settings hand the
// typed outcome on to an answer of their own. Changes to users and groups are reduced to
// AdminDone, which holds a German sentence for the user or the error, so the receiver has to load
// the list again to see the new state. Backup and restore build their http::Call by hand, because
// they need long timeouts, a list of secrets and, for the inspection, a file as body. The user
// group list and the single user record are read here too, but instantiated with the other areas.
RAZAD_SEND_JSON(std::vector<model::AuditEntry>)
RAZAD_SEND_JSON(std::vector<model::LockedUser>)
RAZAD_SEND_JSON(std::vector<model::UserPublic>)
RAZAD_SEND_JSON(std::vector<razad_shared::walllearn::LearnHistory>)
RAZAD_SEND_JSON(model::UpdateStatus)
RAZAD_SEND_JSON(model::SystemOverview)
RAZAD_SEND_JSON(model::RetentionReport)
RAZAD_SEND_JSON(model::AuditVerifyResult)
RAZAD_SEND_JSON(model::Settings)
RAZAD_SEND_JSON(model::UserGroup)
RAZAD_SEND_JSON(razad_shared::json::Value)

namespace {
// For calls whose answer has no body worth reading: the fixed text is used on success, the error
// otherwise.
Response admin_done(Status result, const char* text) { return Response::AdminDone{done_with(std::move(result), text)}; }
}  // namespace

Response Jobs::operator()(Request::AdminUsers& r) {
    return Response::AdminUsers{call_json<std::vector<model::UserPublic>>(c, r.session, Method::Get, "/api/admin/users")};
}

Response Jobs::operator()(Request::AdminGroups& r) {
    return Response::AdminGroups{call_json<std::vector<model::UserGroup>>(c, r.session, Method::Get, "/api/admin/groups")};
}

Response Jobs::operator()(Request::AdminLockedUsers& r) {
    return Response::LockedUsers{call_json<std::vector<model::LockedUser>>(c, r.session, Method::Get, "/api/admin/locked")};
}

Response Jobs::operator()(Request::AdminLoadSettings& r) {
    return Response::AdminSettings{call_json<model::Settings>(c, r.session, Method::Get, "/api/admin/settings")};
}

Response Jobs::operator()(Request::AdminSaveSettings& r) {
    // The settings in the answer are those the server returns after saving, so both settings jobs
    // can be handled alike by the receiver.
    return Response::AdminSettings{call_json<model::Settings>(c, r.session, Method::Put, "/api/admin/settings", r.settings)};
}

Response Jobs::operator()(Request::AdminRunRetention& r) {
    return Response::RetentionDone{call_json<model::RetentionReport>(c, r.session, Method::Post, "/api/admin/retention/run")};
}

Response Jobs::operator()(Request::AdminAudit& r) {
    return Response::Audit{call_json<std::vector<model::AuditEntry>>(c, r.session, Method::Get, "/api/admin/audit")};
}

Response Jobs::operator()(Request::AdminAuditVerify& r) {
    return Response::AuditVerified{call_json<model::AuditVerifyResult>(c, r.session, Method::Get, "/api/admin/audit/verify")};
}

Response Jobs::operator()(Request::AdminLearning& r) {
    return Response::LearnHistory{call_json<std::vector<razad_shared::walllearn::LearnHistory>>(
        c, r.session, Method::Get, "/api/admin/learning")};
}

Response Jobs::operator()(Request::AdminSystem& r) {
    return Response::SystemOverview{call_json<model::SystemOverview>(c, r.session, Method::Get, "/api/admin/system")};
}

Response Jobs::operator()(Request::AdminUpdate& r) {
    return Response::UpdateRequested{call_json<model::UpdateStatus>(c, r.session, Method::Post, "/api/admin/update")};
}

Response Jobs::operator()(Request::AdminUpdateUser& r) {
    auto user = call_json<model::UserPublic>(c, r.session, Method::Put, api_path({"/api/admin/users/", user_id(r.user_id)}), r.update);
    // The name in the text comes from the server's record, because the request has only the id and
    // the changes.
    return Response::AdminDone{
        done_with(std::move(user), [](const model::UserPublic& u) { return u.username + " gespeichert"; })};
}

Response Jobs::operator()(Request::AdminCreateGroup& r) {
    // Without a value for the exemption the new group is created by name alone; only
    // AdminRenameGroup can pass one.
    auto group = call_json<model::UserGroup>(c, r.session, Method::Post, "/api/admin/groups",
                                             model::GroupInput{r.name, std::nullopt});
    return Response::AdminDone{
        done_with(std::move(group), [](const model::UserGroup& g) { return "Gruppe " + g.name + " angelegt"; })};
}

Response Jobs::operator()(Request::AdminRenameGroup& r) {
    auto renamed = call_empty(c, r.session, Method::Put, api_path({"/api/admin/groups/", group_id(r.group_id)}),
                              model::GroupInput{r.name, r.abuse_exempt});
    // Tests whether the exemption was given, not whether it is true: both true and false yield
    // "Gruppe gespeichert", and only an unset value yields "Gruppe umbenannt".
    return Response::AdminDone{done_with(std::move(renamed), r.abuse_exempt ? "Gruppe gespeichert" : "Gruppe umbenannt")};
}

Response Jobs::operator()(Request::AdminUnlockUser& r) {
    return admin_done(call_empty(c, r.session, Method::Post, api_path({"/api/admin/users/", user_id(r.user_id), "/unlock"})), "Sperre aufgehoben");
}

Response Jobs::operator()(Request::AdminDeleteGroup& r) {
    return admin_done(call_empty(c, r.session, Method::Delete, api_path({"/api/admin/groups/", group_id(r.group_id)})), "Gruppe gelöscht");
}

Response Jobs::operator()(Request::AdminCreateUser& r) {
    // Built from the request before the call. The lambda below refers to this local string and
    // ignores the server's record, so the text must live until done_with has returned.
    std::string text = "Benutzer " + r.user.username + " angelegt";
    auto created = call_json<model::UserPublic>(c, r.session, Method::Post, "/api/admin/users", r.user, {r.user.password});
    return Response::AdminDone{done_with(std::move(created), [&](const model::UserPublic&) { return text; })};
}

Response Jobs::operator()(Request::AdminResetPassword& r) {
    // The new password is in the body and again in the separate list, as in AdminCreateUser; keep
    // both when changing the call.
    auto reset = call_empty(c, r.session, Method::Post, api_path({"/api/admin/users/", user_id(r.user_id), "/password"}),
                            model::ResetPasswordRequest{r.password}, {r.password});
    return admin_done(std::move(reset), "Passwort zurückgesetzt, Sitzungen beendet");
}

Response Jobs::operator()(Request::AdminResetTotp& r) {
    return admin_done(call_empty(c, r.session, Method::Delete, api_path({"/api/admin/users/", user_id(r.user_id), "/totp"})), "2FA entfernt");
}

Response Jobs::operator()(Request::AdminDeleteUser& r) {
    return admin_done(call_empty(c, r.session, Method::Delete, api_path({"/api/admin/users/", user_id(r.user_id)})), "Benutzer gelöscht");
}

Response Jobs::operator()(Request::AdminRestoreInspect& r) {
    // Opened before the call is built, so an unreadable path ends the job with a message and
    // nothing is sent.
    auto file = http::FileBody::open(r.path);
    if (!file) return Response::RestoreInspected{fail("Datei nicht lesbar: " + file.error())};
    http::Call call = prepare(r.session, Method::Post, "/api/admin/restore/inspect").value();
    // One hour, since the whole backup is uploaded and inspected within this one call.
    call.timeout = std::chrono::seconds(3600);
    // The body is the backup file itself, which leaves the header as the place for the password.
    call.headers.push_back({"x-razad-backup-password", r.password, true});
    // Texts listed as secrets are blanked by send_json when it reports an unreadable answer, so
    // the password does not show up in an error message.
    call.secrets = {r.password};
    call.content_type = "application/zip";
    call.body = *file;
    auto answer = send_json<razad_shared::json::Value>(c, std::move(call));
    if (!answer) return Response::RestoreInspected{std::move(answer).take_error()};
    // Held by a shared pointer to const, so copies of the answer share one JSON tree, which nobody
    // may change through it.
    return Response::RestoreInspected{std::make_shared<const razad_shared::json::Value>(std::move(answer).value())};
}

Response Jobs::operator()(Request::AdminRestoreApply& r) {
    // The ids are sent in both modes. With all = true the mode is "all" and the list goes along as
    // it stands; with all = false the mode is "projects".
    razad_shared::json::Value body{{"token", r.token}, {"mode", r.all ? "all" : "projects"}, {"ids", r.ids},
                                   {"as_copy", r.as_copy}};
    http::Call call = prepare(r.session, Method::Post, "/api/admin/restore/apply").value();
    call.timeout = std::chrono::seconds(600);
    // The token counts as a secret here, just like the password in the two other hand-built calls.
    call.secrets = {r.token};
    with_json(call, body);
    auto answer = send_json<razad_shared::json::Value>(c, std::move(call));
    return Response::RestoreApplied{done_with(std::move(answer), [](const razad_shared::json::Value& v) {
        // An answer that is no object leaves the iterator at the end, so the test below stops
        // before reading it. {"message": "Fertig"} shows "Fertig"; {"message": 5}, an object
        // without that key or a plain list shows "Sicherung übernommen".
        auto message = v.is_object() ? v.find("message") : v.end();
        return message != v.end() && message->is_string() ? message->get<std::string>() : std::string("Sicherung übernommen");
    })};
}

Response Jobs::operator()(Request::AdminBackup& r) {
    http::Call call = prepare(r.session, Method::Post, "/api/admin/backup").value();
    call.timeout = std::chrono::seconds(3600);
    call.secrets = {r.password};
    with_json(call, razad_shared::json::Value{{"password", r.password}});
    // The answer is written to the path in the request instead of being parsed, which is why this
    // job does not go through send_json.
    return Response::BackupSaved{transfer::download_to(c, std::move(call), r.path)};
}

}  // namespace veriroz_razad::api
