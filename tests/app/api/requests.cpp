/*
 * Turns the worker's answers into short texts and builds the list of requests that the tests run.
 * Both text functions go through one visit, which sorts the answer kinds by the members they have,
 * so the two agree on what counts as a failure. The list pairs each request with the index of the
 * answer kind expected for it and marks the ones that are refused before sending or stay on the
 * device. The jobs share one project id, one group id and one user id, so their order matters: the
 * group and the user are deleted only after the jobs that change them.
 */
#include "app/api/requests.h"

#include "app/api/api_copy_requests.h"
#include "support/images.h"

namespace razad_test {

using api::Request;
using api::Response;

namespace {

// What an answer carries: its failure message, or its success text ("ok" when it has none). The
// one visit of the answers in the tests.
struct Described {
    // Presence decides, not content: an empty message that is set still counts as a failure.
    std::optional<std::string> failure;
    std::string text = "ok";
};

// The branches are tried from top to bottom and the first that fits the type wins, so a kind with
// both a `result` and an `error` member is read through `result`. The answer is taken by non-const
// reference because the string test below asks for exactly `std::string&`; through a const answer
// a `const std::string&` would not match and the text would fall back to "ok".
Described describe(Response& answer) {
    return std::visit(
        [](auto& x) -> Described {
            // The login answer needs its own branch, because its `result` is a variant of outcomes
            // and not a value-or-error type with `ok()`.
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Response::LoggedIn>) {
                auto* f = std::get_if<api::LoginFailure>(&x.result);
                // Any outcome other than LoginFailure gives the default text "ok", including one
                // that asks for a further step.
                return f ? Described{f->message} : Described{};
            } else if constexpr (requires { x.result.ok(); }) {
                if (!x.result) return Described{x.result.error()};
                // Checked at compile time, since `value()` differs in type between answer kinds:
                // only a string becomes the text, any other payload is reported as "ok".
                if constexpr (requires { { x.result.value() } -> std::same_as<std::string&>; })
                    return Described{std::nullopt, x.result.value()};
                else
                    return Described{};
            } else if constexpr (requires { x.error; }) {
                // Whatever `error` holds goes straight into `failure`, and the text keeps its
                // default.
                return Described{x.error};
            } else {
                // A kind with neither member cannot report a failure here, so it always reads as
                // "ok".
                return Described{};
            }
        },
        answer.v);
}

}  // namespace

std::optional<std::string> failure_of(Response& answer) { return describe(answer).failure; }

std::string answer_text(Response& answer) {
    Described d = describe(answer);
    // With the message "x" this gives "Fehler: x". The test is for a set failure, so `text` is
    // used only when there is none.
    return d.failure ? "Fehler: " + *d.failure : d.text;
}

// The template argument of `job` is the expected answer kind and is stored as its index in the
// response variant. Request fields are filled by position, so a field added in the middle of a
// request struct shifts the values after it, and two neighbouring strings can swap without a
// compile error. No call passes the third argument of `job`, so `later` stays false throughout.
std::vector<Job> every_request(const api::Session& s, const api::Session& other, const std::string& group,
                               const std::filesystem::path& dir) {
    using R = Request;
    using A = Response;
    // The same project id is used by the offline copy below, so the copy requests and the plain
    // requests speak of one project.
    const std::string p = "p-1", f = "main";
    // One small image serves the plan upload and both decode jobs.
    const std::string png = png_file(gradient(4, 3));
    // A checked-out copy of p-1 without changes, with its base.
    veriroz_razad::offline::OfflineProject copy;
    copy.project.id = p;
    copy.project.name = "Haus";
    copy.set_base(0);
    std::vector<Job> jobs;
    jobs.push_back(job<A::LoggedIn>(R::Login{s.base, "anna", kPassword, std::nullopt}, "Login"));
    // Logs out `other`, because the jobs after this one go on using `s`.
    jobs.push_back(job<A::Done>(R::Logout{other}, "Logout"));
    jobs.push_back(job<A::LoggedIn>(R::Resume{s}, "Resume"));
    jobs.push_back(job<A::Projects>(R::ListProjects{s}, "ListProjects"));
    jobs.push_back(job<A::SlopeDefault>(R::LoadSlopeDefault{s}, "LoadSlopeDefault"));
    jobs.push_back(job<A::Reported>(R::ReportSlope{s, p, {}}, "ReportSlope"));
    jobs.push_back(job<A::WallLearning>(R::LoadWallLearning{s}, "LoadWallLearning"));
    jobs.push_back(job<A::Reported>(R::ReportWallLearning{s, p, {}}, "ReportWallLearning"));
    jobs.push_back(job<A::ReceiverReported>(R::ReportReceiver{s, p, {}}, "ReportReceiver"));
    jobs.push_back(job<A::Project>(R::LoadProject{s, p}, "LoadProject"));
    jobs.push_back(job<A::Done>(R::SaveProject{s, p, {}}, "SaveProject"));
    jobs.push_back(job<A::Done>(R::CreateProject{s, {}}, "CreateProject"));
    jobs.push_back(job<A::Done>(R::CopyProject{s, p}, "CopyProject"));
    // Names a different project, since the jobs that follow still need p-1.
    jobs.push_back(job<A::Done>(R::DeleteProject{s, "p-gone"}, "DeleteProject"));
    jobs.push_back(job<A::Access>(R::LoadAccess{s, p}, "LoadAccess"));
    jobs.push_back(job<A::Access>(R::SaveAccess{s, p, {}}, "SaveAccess"));
    jobs.push_back(job<A::Groups>(R::LoadGroups{s}, "LoadGroups"));
    jobs.push_back(job<A::UserNames>(R::LoadUserNames{s}, "LoadUserNames"));
    jobs.push_back(job<A::Templates>(R::LoadTemplates{s}, "LoadTemplates"));
    jobs.push_back(job<A::PairingCreated>(R::CreatePairing{s, p}, "CreatePairing"));
    jobs.push_back(job<A::PairingCleared>(R::DeletePairing{s, p}, "DeletePairing"));
    jobs.push_back(job<A::PairScans>(R::LoadPairScans{s, p}, "LoadPairScans"));
    jobs.push_back(job<A::PairingCleared>(R::ClearPairScans{s, p, 7}, "ClearPairScans"));
    jobs.push_back(job<A::CapturePaused>(R::CapturePause{s}, "CapturePause"));
    jobs.push_back(job<A::Templates>(R::SaveTemplates{s, {}}, "SaveTemplates"));
    jobs.push_back(job<A::WallTypes>(R::LoadWallTypes{s}, "LoadWallTypes"));
    jobs.push_back(job<A::WallTypes>(R::SaveWallTypes{s, {}}, "SaveWallTypes"));
    jobs.push_back(job<A::ShareCreated>(R::CreateShare{s, p, 168, std::nullopt}, "CreateShare"));
    jobs.push_back(job<A::FloorPlanSaved>(R::SaveFloorPlan{s, p, std::nullopt, {}, {}, {}, {}, 42}, "SaveFloorPlan"));
    jobs.push_back(job<A::PlanUploaded>(R::UploadPlan{s, p, f, std::nullopt, png}, "UploadPlan"));
    jobs.push_back(job<A::PlanVersions>(R::LoadPlanVersions{s, p, f}, "LoadPlanVersions"));
    jobs.push_back(job<A::PlanVersion>(R::LoadPlanVersion{s, p, f, 3}, "LoadPlanVersion"));
    jobs.push_back(job<A::PlanVersions>(R::CreatePlanVersion{s, p, f}, "CreatePlanVersion"));
    // Removes version 1 and not version 3, which the restore in the next job asks for.
    jobs.push_back(job<A::PlanVersions>(R::DeletePlanVersion{s, p, f, 1}, "DeletePlanVersion"));
    jobs.push_back(job<A::PlanRestored>(R::RestorePlanVersion{s, p, f, 3, true}, "RestorePlanVersion"));
    jobs.push_back(job<A::FloorImages>(R::LoadFloorImages{s, {}, std::nullopt}, "LoadFloorImages"));
    // `back()` is the job pushed just before, so a flag line must stay directly below its job; a
    // push in between would move the flag to the wrong request. This request carries the session
    // and still counts as local, so the flag and not the session tells whether a server is called.
    jobs.back().local = true;
    jobs.push_back(job<A::PlanImage>(R::LoadPlan{s, p, f}, "LoadPlan"));
    jobs.push_back(job<A::PlanImage>(R::DecodePlan{p, f, png}, "DecodePlan"));
    jobs.back().local = true;
    // Only the path is built here. This function puts no file into `dir`.
    jobs.push_back(job<A::PdfPages>(R::RenderPdfPages{(dir / "plan.pdf").string()}, "RenderPdfPages"));
    jobs.back().local = true;
    jobs.push_back(job<A::PdfVectors>(R::ReadPdfVectors{f, (dir / "plan.pdf").string(), 1}, "ReadPdfVectors"));
    jobs.back().local = true;
    jobs.push_back(job<A::CheckedOut>(R::CheckOut{s, p}, "CheckOut"));
    jobs.push_back(job<A::DeltaMerged>(R::FetchDelta{s, copy}, "FetchDelta"));
    jobs.push_back(job<A::CopyFetched>(R::FetchCopy{s, p, {}, false}, "FetchCopy"));
    jobs.push_back(job<A::CheckedIn>(R::CheckIn{s, copy, {}}, "CheckIn"));
    jobs.push_back(job<A::ChangesPushed>(R::PushChanges{s, copy, {}}, "PushChanges"));
    jobs.push_back(job<A::MapImage>(R::LoadMap{s, p}, "LoadMap"));
    jobs.push_back(job<A::MapImage>(R::DecodeMap{p, png}, "DecodeMap"));
    jobs.back().local = true;
    jobs.push_back(job<A::Inspectors>(R::LoadInspectors{s}, "LoadInspectors"));
    jobs.push_back(job<A::InspectorsSaved>(R::SaveInspectors{s, p, {"u-1"}}, "SaveInspectors"));
    jobs.push_back(job<A::Unlocked>(R::Unlock{s, p}, "Unlock"));
    jobs.push_back(job<A::PasswordChanged>(R::ChangePassword{s, kPassword, "Neues-Passwort-2"}, "ChangePassword"));
    jobs.push_back(job<A::TotpSetup>(R::TotpSetup{s}, "TotpSetup"));
    jobs.push_back(job<A::TotpEnabled>(R::TotpEnable{s, "123456"}, "TotpEnable"));
    // Uses the new password that the ChangePassword job sets, not `kPassword`, so it has to come
    // after that job.
    jobs.push_back(job<A::TotpDisabled>(R::TotpDisable{s, "Neues-Passwort-2", "123456"}, "TotpDisable"));
    // The address is built from `s.base`, so the refusal expected below holds as long as that base
    // is a plain http address.
    jobs.push_back(job<A::InstallerReady>(R::DownloadInstaller{s.base + "/setup.exe", "00", "1.0.0"}, "DownloadInstaller"));
    jobs.back().refused = "Unsicherer Download-Link";  // a plain http address
    jobs.push_back(job<A::AdminUsers>(R::AdminUsers{s}, "AdminUsers"));
    jobs.push_back(job<A::AdminGroups>(R::AdminGroups{s}, "AdminGroups"));
    jobs.push_back(job<A::AdminDone>(R::AdminUpdateUser{s, "u-1", {}}, "AdminUpdateUser"));
    jobs.push_back(job<A::AdminDone>(R::AdminCreateGroup{s, "Team"}, "AdminCreateGroup"));
    jobs.push_back(job<A::AdminDone>(R::AdminRenameGroup{s, group, "Team", std::nullopt}, "AdminRenameGroup"));
    jobs.push_back(job<A::LockedUsers>(R::AdminLockedUsers{s}, "AdminLockedUsers"));
    jobs.push_back(job<A::AdminDone>(R::AdminUnlockUser{s, "u-1"}, "AdminUnlockUser"));
    // Comes after the rename, which needs the group to exist.
    jobs.push_back(job<A::AdminDone>(R::AdminDeleteGroup{s, group}, "AdminDeleteGroup"));
    jobs.push_back(job<A::AdminDone>(R::AdminCreateUser{s, {"neu", kPassword, "Neu", razad_shared::model::Role::Viewer, false, std::nullopt, {}}}, "AdminCreateUser"));
    jobs.push_back(job<A::AdminDone>(R::AdminResetPassword{s, "u-1", "Neues-Passwort-3"}, "AdminResetPassword"));
    jobs.push_back(job<A::AdminDone>(R::AdminResetTotp{s, "u-1"}, "AdminResetTotp"));
    // Last of the jobs on this user: the update, the unlock and both resets come before it.
    jobs.push_back(job<A::AdminDone>(R::AdminDeleteUser{s, "u-1"}, "AdminDeleteUser"));
    jobs.push_back(job<A::AdminSettings>(R::AdminLoadSettings{s}, "AdminLoadSettings"));
    jobs.push_back(job<A::AdminSettings>(R::AdminSaveSettings{s, {}}, "AdminSaveSettings"));
    jobs.push_back(job<A::RetentionDone>(R::AdminRunRetention{s}, "AdminRunRetention"));
    jobs.push_back(job<A::Audit>(R::AdminAudit{s}, "AdminAudit"));
    jobs.push_back(job<A::AuditVerified>(R::AdminAuditVerify{s}, "AdminAuditVerify"));
    jobs.push_back(job<A::LearnHistory>(R::AdminLearning{s}, "AdminLearning"));
    jobs.push_back(job<A::SystemOverview>(R::AdminSystem{s}, "AdminSystem"));
    jobs.push_back(job<A::UpdateRequested>(R::AdminUpdate{s}, "AdminUpdate"));
    jobs.push_back(job<A::RestoreInspected>(R::AdminRestoreInspect{s, "Sicherungs-Passwort", (dir / "backup.zip").string()},
                                            "AdminRestoreInspect"));
    jobs.push_back(job<A::RestoreApplied>(R::AdminRestoreApply{s, "restore-1", {p}, false, true}, "AdminRestoreApply"));
    // Writes to another name than the archive the inspect job reads, so the input of that job
    // stays as it was.
    jobs.push_back(job<A::BackupSaved>(R::AdminBackup{s, "Sicherungs-Passwort", (dir / "neu.zip").string()}, "AdminBackup"));
    return jobs;
}

}  // namespace razad_test
