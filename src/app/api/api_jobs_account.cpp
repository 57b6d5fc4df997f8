// The jobs of the session, the account, the shared catalogues, the learning reports, guest links
// and phone pairing, with the answer records they read.
#include "app/account/updater.h"
#include "app/api/api_jobs.h"
#include "app/api/api_read.h"

namespace veriroz_razad::api {

using namespace jobs;
using walllearn_t = razad_shared::walllearn::WallLearned;

// Turns requests of the signed-in user into calls to the server and wraps each outcome in the
// answer record of its kind. A job fills in method, path and body, sends them with the session
// carried by the request, and hands a value or an error on inside the answer. Logout and the three
// reports are the exception: they drop the outcome. Login, resume and the installer download pass
// their fields to helpers instead. An answer type may have one RAZAD_SEND_JSON line in the whole
// program, so model::UserPublic, which the administration jobs read too, is listed here and not
// there.
RAZAD_SEND_JSON(std::vector<model::SharedTemplate>)
RAZAD_SEND_JSON(std::vector<razad_shared::walltype::WallType>)
RAZAD_SEND_JSON(std::vector<walllearn_t>)
RAZAD_SEND_JSON(std::vector<model::PairScan>)
RAZAD_SEND_JSON(model::UserPublic)
RAZAD_SEND_JSON(model::ShareCreated)
RAZAD_SEND_JSON(model::SlopeDefault)
RAZAD_SEND_JSON(model::LoginResponse)
RAZAD_SEND_JSON(model::PairingCreated)
RAZAD_SEND_JSON(model::TotpSetupResponse)
RAZAD_SEND_JSON(model::TotpEnabledResponse)

Response Jobs::operator()(Request::Login& r) {
    // The code is moved out, so the request no longer holds it once the job has run.
    return Response::LoggedIn{login(c, r.server, r.username, r.password, std::move(r.totp_code))};
}

Response Jobs::operator()(Request::Logout& r) {
    (void)call_empty(c, r.session, Method::Post, "/api/auth/logout");
    // The outcome of the call is dropped on purpose: the user gets the same text when the server
    // cannot be reached or refuses the session.
    return Response::Done{std::string("Abgemeldet")};
}

Response Jobs::operator()(Request::Resume& r) { return Response::LoggedIn{resume(c, std::move(r.session))}; }

Response Jobs::operator()(Request::LoadSlopeDefault& r) {
    return Response::SlopeDefault{call_json<model::SlopeDefault>(c, r.session, Method::Get, "/api/slope/default")};
}

Response Jobs::operator()(Request::ReportSlope& r) {
    (void)call_empty(c, r.session, Method::Put, api_path({"/api/projects/", project_id(r.project_id), "/slope"}), r.report);
    // The answer carries neither value nor error, so a failed report goes unnoticed by the sender.
    return Response::Reported{};
}

Response Jobs::operator()(Request::LoadWallLearning& r) {
    return Response::WallLearning{
        call_json<std::vector<walllearn_t>>(c, r.session, Method::Get, "/api/wall-learning/default")};
}

Response Jobs::operator()(Request::ReportWallLearning& r) {
    (void)call_empty(c, r.session, Method::Put, api_path({"/api/projects/", project_id(r.project_id), "/wall-learning"}), r.report);
    return Response::Reported{};
}

Response Jobs::operator()(Request::ReportReceiver& r) {
    (void)call_empty(c, r.session, Method::Put, api_path({"/api/projects/", project_id(r.project_id), "/receiver"}), r.report);
    return Response::ReceiverReported{};
}

Response Jobs::operator()(Request::LoadTemplates& r) {
    return Response::Templates{call_json<std::vector<model::SharedTemplate>>(c, r.session, Method::Get, "/api/templates")};
}

Response Jobs::operator()(Request::SaveTemplates& r) {
    // The answer holds the list the server sends back, not the one in the request, so after
    // saving, the receiver takes over the server's state just as it does after loading.
    return Response::Templates{
        call_json<std::vector<model::SharedTemplate>>(c, r.session, Method::Put, "/api/templates", r.templates)};
}

Response Jobs::operator()(Request::LoadWallTypes& r) {
    return Response::WallTypes{
        call_json<std::vector<razad_shared::walltype::WallType>>(c, r.session, Method::Get, "/api/wall-types")};
}

Response Jobs::operator()(Request::SaveWallTypes& r) {
    return Response::WallTypes{
        call_json<std::vector<razad_shared::walltype::WallType>>(c, r.session, Method::Put, "/api/wall-types", r.types)};
}

Response Jobs::operator()(Request::CreatePairing& r) {
    // The project id goes back with the result, so the receiver can match the answer to its
    // project even if another one has been opened meanwhile.
    return Response::PairingCreated{
        r.project_id, call_json<model::PairingCreated>(c, r.session, Method::Post, api_path({"/api/projects/", project_id(r.project_id), "/pairing"}))};
}

Response Jobs::operator()(Request::DeletePairing& r) {
    // The answer has only the error of the call, and ClearPairScans uses the same kind, so the
    // receiver cannot tell the two jobs apart by it.
    return Response::PairingCleared{error_of(call_empty(c, r.session, Method::Delete, api_path({"/api/projects/", project_id(r.project_id), "/pairing"})))};
}

Response Jobs::operator()(Request::LoadPairScans& r) {
    return Response::PairScans{
        r.project_id, call_json<std::vector<model::PairScan>>(c, r.session, Method::Get, api_path({"/api/projects/", project_id(r.project_id), "/scans"}))};
}

Response Jobs::operator()(Request::ClearPairScans& r) {
    auto call = prepare(r.session, Method::Delete, api_path({"/api/projects/", project_id(r.project_id), "/scans"}));
    // The query is set only on a call that was prepared; a failed one goes on unchanged and its
    // error ends up in the answer. With upto = 42 the request gets the parameter upto=42.
    if (call) call->query = {{"upto", std::to_string(r.upto)}};
    return Response::PairingCleared{error_of(send_empty(c, std::move(call)))};
}

Response Jobs::operator()(Request::CapturePause& r) {
    return Response::CapturePaused{error_of(call_empty(c, r.session, Method::Post, "/api/auth/capture-pause"))};
}

Response Jobs::operator()(Request::CreateShare& r) {
    model::CreateShareRequest body{r.ttl_hours, r.max_opens};
    return Response::ShareCreated{
        call_json<model::ShareCreated>(c, r.session, Method::Post, api_path({"/api/projects/", project_id(r.project_id), "/shares"}), body)};
}

Response Jobs::operator()(Request::ChangePassword& r) {
    model::ChangePasswordRequest body{r.current_password, r.new_password};
    // Both passwords are passed a second time in a list of their own, beside the body. A secret
    // field added to the body belongs in that list too, as in TotpEnable and TotpDisable.
    return Response::PasswordChanged{call_json<model::LoginResponse>(
        c, r.session, Method::Post, "/api/auth/password", body, {r.current_password, r.new_password})};
}

Response Jobs::operator()(Request::TotpSetup& r) {
    return Response::TotpSetup{call_json<model::TotpSetupResponse>(c, r.session, Method::Post, "/api/auth/totp/setup")};
}

Response Jobs::operator()(Request::TotpEnable& r) {
    return Response::TotpEnabled{call_json<model::TotpEnabledResponse>(
        c, r.session, Method::Post, "/api/auth/totp/enable", model::TotpCodeRequest{r.code}, {r.code})};
}

Response Jobs::operator()(Request::TotpDisable& r) {
    model::TotpDisableRequest body{r.password, r.code};
    return Response::TotpDisabled{
        call_json<model::UserPublic>(c, r.session, Method::Post, "/api/auth/totp/disable", body, {r.password, r.code})};
}

Response Jobs::operator()(Request::DownloadInstaller& r) {
    // Takes no session: address, checksum and release come from the request alone, and the
    // download reports through the progress shared with the plan transfers.
    return Response::InstallerReady{updater::download(c, progress, r.url, r.sha256, r.release)};
}

}  // namespace veriroz_razad::api
