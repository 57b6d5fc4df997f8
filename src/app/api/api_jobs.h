#pragma once
// The jobs of the API worker, one per request kind: what each request does on the wire or on the
// processor, and the one answer it gives. `handle` (api_handle.cpp) dispatches to them; their
// bodies live in one file per area so that each file compiles only the records of its area.
// Private to the api area.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/api.h"
#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"

namespace veriroz_razad::api {

struct Jobs {
    http::Client& c;
    const Progress& progress;

    // --- Session, account, catalogues, learning reports, sharing and pairing (api_jobs_account.cpp) ---
    Response operator()(Request::Login& r);
    Response operator()(Request::Logout& r);
    Response operator()(Request::Resume& r);
    Response operator()(Request::LoadSlopeDefault& r);
    Response operator()(Request::ReportSlope& r);
    Response operator()(Request::LoadWallLearning& r);
    Response operator()(Request::ReportWallLearning& r);
    Response operator()(Request::ReportReceiver& r);
    Response operator()(Request::LoadTemplates& r);
    Response operator()(Request::SaveTemplates& r);
    Response operator()(Request::LoadWallTypes& r);
    Response operator()(Request::SaveWallTypes& r);
    Response operator()(Request::CreatePairing& r);
    Response operator()(Request::DeletePairing& r);
    Response operator()(Request::LoadPairScans& r);
    Response operator()(Request::ClearPairScans& r);
    Response operator()(Request::CapturePause& r);
    Response operator()(Request::CreateShare& r);
    Response operator()(Request::ChangePassword& r);
    Response operator()(Request::TotpSetup& r);
    Response operator()(Request::TotpEnable& r);
    Response operator()(Request::TotpDisable& r);
    Response operator()(Request::DownloadInstaller& r);

    // --- Projects, plans and offline copies (api_jobs_projects.cpp) ---
    Response operator()(Request::ListProjects& r);
    Response operator()(Request::LoadProject& r);
    Response operator()(Request::SaveProject& r);
    Response operator()(Request::CreateProject& r);
    Response operator()(Request::CopyProject& r);
    Response operator()(Request::DeleteProject& r);
    Response operator()(Request::LoadAccess& r);
    Response operator()(Request::SaveAccess& r);
    Response operator()(Request::LoadGroups& r);
    Response operator()(Request::LoadUserNames& r);
    Response operator()(Request::LoadPlanVersions& r);
    Response operator()(Request::CreatePlanVersion& r);
    Response operator()(Request::DeletePlanVersion& r);
    Response operator()(Request::RestorePlanVersion& r);
    Response operator()(Request::LoadInspectors& r);
    Response operator()(Request::SaveInspectors& r);
    Response operator()(Request::Unlock& r);
    Response operator()(Request::SaveFloorPlan& r);
    Response operator()(Request::UploadPlan& r);
    Response operator()(Request::LoadPlanVersion& r);
    Response operator()(Request::LoadPlan& r);
    Response operator()(Request::CheckOut& r);
    Response operator()(Request::FetchDelta& r);
    Response operator()(Request::FetchCopy& r);
    Response operator()(Request::CheckIn& r);
    Response operator()(Request::PushChanges& r);
    Response operator()(Request::LoadMap& r);

    // --- Local jobs (api_handle.cpp) ---
    Response operator()(Request::LoadFloorImages& r);
    Response operator()(Request::DecodePlan& r);
    Response operator()(Request::DecodeMap& r);
    Response operator()(Request::RenderPdfPages& r);
    Response operator()(Request::ReadPdfVectors& r);

    // --- Administration (api_jobs_admin.cpp) ---
    Response operator()(Request::AdminUsers& r);
    Response operator()(Request::AdminGroups& r);
    Response operator()(Request::AdminLockedUsers& r);
    Response operator()(Request::AdminLoadSettings& r);
    Response operator()(Request::AdminSaveSettings& r);
    Response operator()(Request::AdminRunRetention& r);
    Response operator()(Request::AdminAudit& r);
    Response operator()(Request::AdminAuditVerify& r);
    Response operator()(Request::AdminLearning& r);
    Response operator()(Request::AdminSystem& r);
    Response operator()(Request::AdminUpdate& r);
    Response operator()(Request::AdminUpdateUser& r);
    Response operator()(Request::AdminCreateGroup& r);
    Response operator()(Request::AdminRenameGroup& r);
    Response operator()(Request::AdminUnlockUser& r);
    Response operator()(Request::AdminDeleteGroup& r);
    Response operator()(Request::AdminCreateUser& r);
    Response operator()(Request::AdminResetPassword& r);
    Response operator()(Request::AdminResetTotp& r);
    Response operator()(Request::AdminDeleteUser& r);
    Response operator()(Request::AdminRestoreInspect& r);
    Response operator()(Request::AdminRestoreApply& r);
    Response operator()(Request::AdminBackup& r);
};

namespace jobs {

using http::Method;
using razad_platform::fail;

// A call to `path` of the request's server, read as T; with a JSON body when one is given.
// A refused id in `path` answers its message and sends nothing.
template <class T>
Outcome<T> call_json(http::Client& c, const Session& s, Method m, const ApiPath& path) {
    return send_json<T>(c, prepare(s, m, path));
}
template <class Body>
Result<http::Call> with_body(Result<http::Call> call, const Body& body, std::vector<std::string> secrets) {
    if (call) {
        with_json(*call, body);
        call->secrets = std::move(secrets);
    }
    return call;
}
template <class T, class Body>
Outcome<T> call_json(http::Client& c, const Session& s, Method m, const ApiPath& path, const Body& body,
                     std::vector<std::string> secrets = {}) {
    return send_json<T>(c, with_body(prepare(s, m, path), body, std::move(secrets)));
}
inline Status call_empty(http::Client& c, const Session& s, Method m, const ApiPath& path) {
    return send_empty(c, prepare(s, m, path));
}
template <class Body>
Status call_empty(http::Client& c, const Session& s, Method m, const ApiPath& path, const Body& body,
                  std::vector<std::string> secrets = {}) {
    return send_empty(c, with_body(prepare(s, m, path), body, std::move(secrets)));
}

// The success text `text(record)` of a call answered by a record, or its message.
template <class T, class F>
Outcome<std::string> done_with(Outcome<T> result, F text) {
    if (!result) return std::move(result).take_error();
    return text(*result);
}
inline Outcome<std::string> done_with(Status result, const char* text) {
    if (!result) return std::move(result).take_error();
    return std::string(text);
}
inline std::optional<std::string> error_of(const Status& result) {
    return result ? std::nullopt : std::optional<std::string>(result.error());
}
inline std::string quoted(const char* before, const std::string& name, const char* after) {
    return std::string(before) + "\"" + name + "\"" + after;
}

}  // namespace jobs

}  // namespace veriroz_razad::api
