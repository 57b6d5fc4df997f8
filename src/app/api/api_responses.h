#pragma once
// The answers of the API worker: one record per kind of answer (its outcome and the identifiers it
// echoes) and `Response`, the one answer queued per request. A file that reads or builds answers
// includes this header; the requests are in app/api/api_requests.h, the worker in app/api/api.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/api/kind.h"
#include "app/api/session.h"
#include "basis/image.h"
#include "planer/walls/vecwalls.h"
#include "platform/result.h"
#include "shared/model_access.h"
#include "shared/model_audit.h"
#include "shared/model_project.h"
#include "shared/model_settings.h"
#include "shared/model_share.h"
#include "shared/model_status.h"
#include "shared/model_templates.h"
#include "shared/model_users.h"
#include "shared/model_version.h"
#include "shared/walltype.h"

// Records that answers hold only in lists, declared ahead: a file that reads or builds such an
// answer includes the record's own header.
namespace razad_basis {
struct PdfPage;
}
namespace razad_shared::delta {
struct Mark;
}
namespace razad_shared::walllearn {
struct LearnHistory;
struct WallLearned;
}

namespace veriroz_razad::api {

// A decoded picture (basis image layer).
using RgbaImage = razad_basis::image::RgbaImage;

// The outcome of a job: its record or a German message.
template <class T>
using Outcome = Result<T>;

// The outcome an answer holds: a failure without text until the worker fills it. Its default is
// made by a constructor rather than a member initializer of every answer, so that a file that
// only passes answers on does not compile their destruction (and the records an answer holds in
// a list may be declared ahead).
template <class T>
class AnswerOutcome : public Result<T> {
public:
    using Result<T>::Result;
    AnswerOutcome() : Result<T>(razad_platform::Error{}) {}
    AnswerOutcome(Result<T> result) : Result<T>(std::move(result)) {}
};

// The kinds of answers, each also named as a member of `Response` (`Response::Projects`).
namespace answers {

struct LoggedIn { LoginResult result = LoginFailure{}; };
struct Projects { AnswerOutcome<std::vector<model::Project>> result; };
struct Done { AnswerOutcome<std::string> result; };
struct ShareCreated { AnswerOutcome<model::ShareCreated> result; };
// `saved`: the answer to a save (else to a load).
struct Access { std::string project_id; AnswerOutcome<model::ProjectAccessList> result; bool saved = false; };
struct Groups { AnswerOutcome<std::vector<model::UserGroup>> result; };
struct UserNames { AnswerOutcome<std::vector<model::UserName>> result; };
struct Templates { AnswerOutcome<std::vector<model::SharedTemplate>> result; };
struct WallTypes { AnswerOutcome<std::vector<razad_shared::walltype::WallType>> result; };
struct SlopeDefault { AnswerOutcome<model::SlopeDefault> result; };
struct Reported {};
struct WallLearning { AnswerOutcome<std::vector<razad_shared::walllearn::WallLearned>> result; };
struct ReceiverReported {};
// `seq`: the server's change sequence number taken just before the project, when it told one.
struct Project { std::string project_id; AnswerOutcome<model::Project> result; std::optional<std::uint64_t> seq; };
// None: success.
struct CapturePaused { std::optional<std::string> error; };
struct PairingCreated { std::string project_id; AnswerOutcome<model::PairingCreated> result; };
struct PairScans { std::string project_id; AnswerOutcome<std::vector<model::PairScan>> result; };
struct PairingCleared { std::optional<std::string> error; };
struct FloorPlanSaved { AnswerOutcome<model::Project> result; std::uint64_t revision = 0; };
struct PlanUploaded { std::string floor_id; AnswerOutcome<model::Project> result; };
struct PlanVersions {
    std::string project_id;
    std::string floor_id;
    AnswerOutcome<std::vector<model::PlanVersion>> result;
};
struct PlanVersion {
    std::string project_id;
    AnswerOutcome<std::pair<model::PlanVersionDetail, std::optional<RgbaImage>>> result;
};
struct PlanRestored { std::string floor_id; AnswerOutcome<model::Project> result; };
// None: the floor has no plan on the server.
struct PlanImage { std::string project_id; std::string floor_id; AnswerOutcome<std::optional<RgbaImage>> result; };
// The rendered pages of the PDF file, in page order, and what failed of the pages not drawn.
struct PdfPages {
    AnswerOutcome<std::vector<razad_basis::PdfPage>> result;
    std::optional<std::string> failed;
};
// The page's vector content, all its wall candidates and the recognised walls.
using PdfWalls = std::tuple<razad_planer::vecwalls::VecPage, std::vector<razad_planer::vecwalls::Candidate>,
                            std::vector<razad_planer::vecwalls::Candidate>>;
struct PdfVectors { std::string floor_id; AnswerOutcome<PdfWalls> result; };
struct PasswordChanged { AnswerOutcome<model::LoginResponse> result; };
struct TotpSetup { AnswerOutcome<model::TotpSetupResponse> result; };
struct TotpEnabled { AnswerOutcome<model::TotpEnabledResponse> result; };
struct TotpDisabled { AnswerOutcome<model::UserPublic> result; };
struct InstallerReady { AnswerOutcome<std::string> result; };
struct AdminUsers { AnswerOutcome<std::vector<model::UserPublic>> result; };
struct AdminGroups { AnswerOutcome<std::vector<model::UserGroup>> result; };
struct LockedUsers { AnswerOutcome<std::vector<model::LockedUser>> result; };
struct AdminDone { AnswerOutcome<std::string> result; };
struct AdminSettings { AnswerOutcome<model::Settings> result; };
struct RetentionDone { AnswerOutcome<model::RetentionReport> result; };
// The project as it came and the plan files found: (floor id, bytes), stored ones first.
struct FloorImages { model::Project project; std::vector<FloorPlan> images; };
struct Audit { AnswerOutcome<std::vector<model::AuditEntry>> result; };
struct LearnHistory { AnswerOutcome<std::vector<razad_shared::walllearn::LearnHistory>> result; };
struct AuditVerified { AnswerOutcome<model::AuditVerifyResult> result; };
struct SystemOverview { AnswerOutcome<model::SystemOverview> result; };
struct UpdateRequested { AnswerOutcome<model::UpdateStatus> result; };
struct BackupSaved { AnswerOutcome<std::string> result; };
// The server's answer as a JSON value (razad_shared::json::Value of "shared/json_value.h"),
// shared so that this header needs only the JSON library's declarations.
struct RestoreInspected { AnswerOutcome<std::shared_ptr<const nlohmann::json>> result; };
struct RestoreApplied { AnswerOutcome<std::string> result; };
struct CheckedOut {
    // The project, its plans, the optional map bytes and the project's change sequence number
    // when the server tells it.
    struct Copy {
        model::Project project;
        std::vector<FloorPlan> plans;
        std::optional<std::string> map;
        std::optional<std::uint64_t> base_seq;
    };
    AnswerOutcome<Copy> result;
};
// The copy's project id and the marks the server's changes would leave.
struct DeltaMerged { std::string project_id; AnswerOutcome<std::vector<razad_shared::delta::Mark>> result; };
// The copy as `CheckedOut` gives it.
struct CopyFetched {
    using Copy = CheckedOut::Copy;
    AnswerOutcome<Copy> result;
};
struct MapImage { std::string project_id; AnswerOutcome<std::optional<RgbaImage>> result; };
// The copy's project id as sent, the server's id of a project created by the check-in, the
// project after the release or a message, and the marks of the merge.
struct CheckedIn {
    std::string project_id;
    std::optional<std::string> new_id;
    AnswerOutcome<model::Project> result;
    std::vector<razad_shared::delta::Mark> marks;
};
// The copy's project id and its `updated_at` when the push was sent.
struct ChangesPushed { std::string project_id; std::string updated_at; AnswerOutcome<model::Project> result; };
struct Unlocked { AnswerOutcome<model::Project> result; };
struct Inspectors { AnswerOutcome<std::vector<model::Inspector>> result; };
struct InspectorsSaved { AnswerOutcome<model::Project> result; };

}  // namespace answers

struct Response {
    using LoggedIn = answers::LoggedIn;
    using Projects = answers::Projects;
    using Done = answers::Done;
    using ShareCreated = answers::ShareCreated;
    using Access = answers::Access;
    using Groups = answers::Groups;
    using UserNames = answers::UserNames;
    using Templates = answers::Templates;
    using WallTypes = answers::WallTypes;
    using SlopeDefault = answers::SlopeDefault;
    using Reported = answers::Reported;
    using WallLearning = answers::WallLearning;
    using ReceiverReported = answers::ReceiverReported;
    using Project = answers::Project;
    using CapturePaused = answers::CapturePaused;
    using PairingCreated = answers::PairingCreated;
    using PairScans = answers::PairScans;
    using PairingCleared = answers::PairingCleared;
    using FloorPlanSaved = answers::FloorPlanSaved;
    using PlanUploaded = answers::PlanUploaded;
    using PlanVersions = answers::PlanVersions;
    using PlanVersion = answers::PlanVersion;
    using PlanRestored = answers::PlanRestored;
    using PlanImage = answers::PlanImage;
    using PdfPages = answers::PdfPages;
    using PdfVectors = answers::PdfVectors;
    using PasswordChanged = answers::PasswordChanged;
    using TotpSetup = answers::TotpSetup;
    using TotpEnabled = answers::TotpEnabled;
    using TotpDisabled = answers::TotpDisabled;
    using InstallerReady = answers::InstallerReady;
    using AdminUsers = answers::AdminUsers;
    using AdminGroups = answers::AdminGroups;
    using LockedUsers = answers::LockedUsers;
    using AdminDone = answers::AdminDone;
    using AdminSettings = answers::AdminSettings;
    using RetentionDone = answers::RetentionDone;
    using FloorImages = answers::FloorImages;
    using Audit = answers::Audit;
    using LearnHistory = answers::LearnHistory;
    using AuditVerified = answers::AuditVerified;
    using SystemOverview = answers::SystemOverview;
    using UpdateRequested = answers::UpdateRequested;
    using BackupSaved = answers::BackupSaved;
    using RestoreInspected = answers::RestoreInspected;
    using RestoreApplied = answers::RestoreApplied;
    using CheckedOut = answers::CheckedOut;
    using DeltaMerged = answers::DeltaMerged;
    using CopyFetched = answers::CopyFetched;
    using MapImage = answers::MapImage;
    using CheckedIn = answers::CheckedIn;
    using ChangesPushed = answers::ChangesPushed;
    using Unlocked = answers::Unlocked;
    using Inspectors = answers::Inspectors;
    using InspectorsSaved = answers::InspectorsSaved;
    using PdfWalls = answers::PdfWalls;

    using Variant = std::variant<LoggedIn, Projects, Done, ShareCreated, Access, Groups, UserNames, Templates,
                                 WallTypes, SlopeDefault, Reported, WallLearning, ReceiverReported, Project,
                                 CapturePaused, PairingCreated, PairScans, PairingCleared, FloorPlanSaved,
                                 PlanUploaded, PlanVersions, PlanVersion, PlanRestored, PlanImage, PdfPages,
                                 PdfVectors, PasswordChanged, TotpSetup, TotpEnabled, TotpDisabled, InstallerReady,
                                 AdminUsers, AdminGroups, LockedUsers, AdminDone, AdminSettings, RetentionDone,
                                 FloorImages, Audit, LearnHistory, AuditVerified, SystemOverview, UpdateRequested,
                                 BackupSaved, RestoreInspected, RestoreApplied, CheckedOut, DeltaMerged, CopyFetched,
                                 MapImage, CheckedIn, ChangesPushed, Unlocked, Inspectors, InspectorsSaved>;
    Variant v;

    // Built from one of the kinds. Building, copying, moving and destroying are compiled once, in
    // api_responses.cpp, not in every file that builds or receives an answer.
    template <class T>
        requires KindOf<T, Variant>
    Response(T answer) : Response(kind_index<T, Variant>, &answer) {}
    Response(const Response&);
    Response(Response&&) noexcept;
    Response& operator=(const Response&);
    Response& operator=(Response&&) noexcept;
    ~Response();

private:
    // Moves the answer of the kind at index `kind` out of `answer`.
    Response(std::size_t kind, void* answer);
};

}  // namespace veriroz_razad::api
