#pragma once
// The server API client: one worker thread runs every server call and every CPU-heavy job of the
// user interface, strictly in the order asked, and answers each request exactly once. This header
// holds the requests and answers, the worker handle, login, session restore, the status ping and
// the transport rules every server call shares; the session record is in app/api/session.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/api/http.h"
#include "app/api/paths.h"
#include "app/api/session.h"
#include "app/sync/offline.h"
#include "app/api/transfer.h"
#include "basis/image.h"
#include "basis/pdf_page.h"
#include "planer/walls/vecwalls.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "shared/json.h"
#include "shared/model.h"
#include "shared/model_audit.h"
#include "shared/model_settings.h"
#include "shared/model_share.h"
#include "shared/model_status.h"
#include "shared/model_templates.h"
#include "shared/model_users.h"
#include "shared/walllearn.h"
#include "shared/walltype.h"

namespace veriroz_razad::api {

using razad_platform::Result;
using razad_platform::Status;
namespace model = razad_shared::model;

// The client's API level, sent as "x-razad-api" with every call.
inline constexpr int kApiLevel = 24;
inline constexpr std::string_view kApiHeader = "x-razad-api";

// Why a login or a session restore failed.
struct LoginFailure {
    std::string message;
    // The server asks for the code of the second factor.
    bool totp_required = false;
    bool operator==(const LoginFailure&) const = default;
};

using LoginResult = std::variant<Session, LoginFailure>;

// A decoded picture (basis image layer).
using RgbaImage = razad_basis::image::RgbaImage;

// ---------------------------------------------------------------------------------------------
// Answers

// The outcome of a job: its record or a German message. A default answer is a failure without
// text until the worker fills it.
template <class T>
using Outcome = Result<T>;
inline razad_platform::Error no_answer() { return razad_platform::Error{}; }

struct Response {
    struct LoggedIn { LoginResult result = LoginFailure{}; };
    struct Projects { Outcome<std::vector<model::Project>> result = no_answer(); };
    struct Done { Outcome<std::string> result = no_answer(); };
    struct ShareCreated { Outcome<model::ShareCreated> result = no_answer(); };
    // `saved`: the answer to a save (else to a load).
    struct Access { std::string project_id; Outcome<model::ProjectAccessList> result = no_answer(); bool saved = false; };
    struct Groups { Outcome<std::vector<model::UserGroup>> result = no_answer(); };
    struct UserNames { Outcome<std::vector<model::UserName>> result = no_answer(); };
    struct Templates { Outcome<std::vector<model::SharedTemplate>> result = no_answer(); };
    struct WallTypes { Outcome<std::vector<razad_shared::walltype::WallType>> result = no_answer(); };
    struct SlopeDefault { Outcome<model::SlopeDefault> result = no_answer(); };
    struct Reported {};
    struct WallLearning { Outcome<std::vector<razad_shared::walllearn::WallLearned>> result = no_answer(); };
    struct ReceiverReported {};
    struct Project { std::string project_id; Outcome<model::Project> result = no_answer(); };
    // None: success.
    struct CapturePaused { std::optional<std::string> error; };
    struct PairingCreated { std::string project_id; Outcome<model::PairingCreated> result = no_answer(); };
    struct PairScans { std::string project_id; Outcome<std::vector<model::PairScan>> result = no_answer(); };
    struct PairingCleared { std::optional<std::string> error; };
    struct FloorPlanSaved { Outcome<model::Project> result = no_answer(); std::uint64_t revision = 0; };
    struct PlanUploaded { std::string floor_id; Outcome<model::Project> result = no_answer(); };
    struct PlanVersions {
        std::string project_id;
        std::string floor_id;
        Outcome<std::vector<model::PlanVersion>> result = no_answer();
    };
    struct PlanVersion {
        std::string project_id;
        Outcome<std::pair<model::PlanVersionDetail, std::optional<RgbaImage>>> result = no_answer();
    };
    struct PlanRestored { std::string floor_id; Outcome<model::Project> result = no_answer(); };
    // None: the floor has no plan on the server.
    struct PlanImage { std::string project_id; std::string floor_id; Outcome<std::optional<RgbaImage>> result = no_answer(); };
    // The rendered pages of the PDF file, in page order.
    struct PdfPages { Outcome<std::vector<razad_basis::PdfPage>> result = no_answer(); };
    // The page's vector content, all its wall candidates and the recognised walls.
    using PdfWalls = std::tuple<razad_planer::vecwalls::VecPage, std::vector<razad_planer::vecwalls::Candidate>,
                                std::vector<razad_planer::vecwalls::Candidate>>;
    struct PdfVectors { std::string floor_id; Outcome<PdfWalls> result = no_answer(); };
    struct PasswordChanged { Outcome<model::LoginResponse> result = no_answer(); };
    struct TotpSetup { Outcome<model::TotpSetupResponse> result = no_answer(); };
    struct TotpEnabled { Outcome<model::TotpEnabledResponse> result = no_answer(); };
    struct TotpDisabled { Outcome<model::UserPublic> result = no_answer(); };
    struct InstallerReady { Outcome<std::string> result = no_answer(); };
    struct AdminUsers { Outcome<std::vector<model::UserPublic>> result = no_answer(); };
    struct AdminGroups { Outcome<std::vector<model::UserGroup>> result = no_answer(); };
    struct LockedUsers { Outcome<std::vector<model::LockedUser>> result = no_answer(); };
    struct AdminDone { Outcome<std::string> result = no_answer(); };
    struct AdminSettings { Outcome<model::Settings> result = no_answer(); };
    struct RetentionDone { Outcome<model::RetentionReport> result = no_answer(); };
    // The project as it came and the plan files found: (floor id, bytes), stored ones first.
    struct FloorImages { model::Project project; std::vector<FloorPlan> images; };
    struct Audit { Outcome<std::vector<model::AuditEntry>> result = no_answer(); };
    struct LearnHistory { Outcome<std::vector<razad_shared::walllearn::LearnHistory>> result = no_answer(); };
    struct AuditVerified { Outcome<model::AuditVerifyResult> result = no_answer(); };
    struct SystemOverview { Outcome<model::SystemOverview> result = no_answer(); };
    struct UpdateRequested { Outcome<model::UpdateStatus> result = no_answer(); };
    struct BackupSaved { Outcome<std::string> result = no_answer(); };
    // The server's answer as a JSON value (razad_shared::json::Value of "shared/json_value.h"),
    // shared so that this header needs only the JSON library's declarations.
    struct RestoreInspected { Outcome<std::shared_ptr<const nlohmann::json>> result = no_answer(); };
    struct RestoreApplied { Outcome<std::string> result = no_answer(); };
    struct CheckedOut {
        // The project, its plans, the optional map bytes and the project's change sequence number
        // when the server tells it.
        struct Copy {
            model::Project project;
            std::vector<FloorPlan> plans;
            std::optional<std::string> map;
            std::optional<std::uint64_t> base_seq;
        };
        Outcome<Copy> result = no_answer();
    };
    // The copy's project id and the marks the server's changes would leave.
    struct DeltaMerged { std::string project_id; Outcome<std::vector<razad_shared::delta::Mark>> result = no_answer(); };
    struct CopyFetched {
        struct Copy {
            model::Project project;
            std::vector<FloorPlan> plans;
            std::optional<std::string> map;
            std::optional<std::uint64_t> base_seq;
        };
        Outcome<Copy> result = no_answer();
    };
    struct MapImage { std::string project_id; Outcome<std::optional<RgbaImage>> result = no_answer(); };
    // The copy's project id as sent, the server's id of a project created by the check-in, the
    // project after the release or a message, and the marks of the merge.
    struct CheckedIn {
        std::string project_id;
        std::optional<std::string> new_id;
        Outcome<model::Project> result = no_answer();
        std::vector<razad_shared::delta::Mark> marks;
    };
    // The copy's project id and its `updated_at` when the push was sent.
    struct ChangesPushed { std::string project_id; std::string updated_at; Outcome<model::Project> result = no_answer(); };
    struct Unlocked { Outcome<model::Project> result = no_answer(); };
    struct Inspectors { Outcome<std::vector<model::Inspector>> result = no_answer(); };
    struct InspectorsSaved { Outcome<model::Project> result = no_answer(); };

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

    // Built in place from one of the alternatives. Moving and destroying are compiled once, in
    // api_responses.cpp, not in every file that sends or receives a response.
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, Response>)
    Response(T&& answer) : v(std::in_place_type<std::decay_t<T>>, std::forward<T>(answer)) {}
    Response(const Response&) = default;
    Response(Response&&) noexcept;
    Response& operator=(const Response&) = default;
    Response& operator=(Response&&) noexcept = default;
    ~Response();
};

// ---------------------------------------------------------------------------------------------
// Requests

struct Request {
    struct Login {
        using Answer = Response::LoggedIn;
        std::string server;
        std::string username;
        std::string password;
        std::optional<std::string> totp_code;
    };
    struct Logout { using Answer = Response::Done; Session session; };
    struct Resume { using Answer = Response::LoggedIn; Session session; };
    struct ListProjects { using Answer = Response::Projects; Session session; };
    struct LoadSlopeDefault { using Answer = Response::SlopeDefault; Session session; };
    struct ReportSlope { using Answer = Response::Reported; Session session; std::string project_id; model::SlopeReport report; };
    struct LoadWallLearning { using Answer = Response::WallLearning; Session session; };
    struct ReportWallLearning {
        using Answer = Response::Reported;
        Session session;
        std::string project_id;
        razad_shared::walllearn::WallReport report;
    };
    struct ReportReceiver {
        using Answer = Response::ReceiverReported;
        Session session;
        std::string project_id;
        model::ReceiverReport report;
    };
    struct LoadProject { using Answer = Response::Project; Session session; std::string project_id; };
    struct SaveProject { using Answer = Response::Done; Session session; std::string project_id; model::ProjectInput input; };
    struct CreateProject { using Answer = Response::Done; Session session; model::ProjectInput input; };
    struct CopyProject { using Answer = Response::Done; Session session; std::string project_id; };
    struct DeleteProject { using Answer = Response::Done; Session session; std::string project_id; };
    struct LoadAccess { using Answer = Response::Access; Session session; std::string project_id; };
    struct SaveAccess {
        using Answer = Response::Access;
        Session session;
        std::string project_id;
        model::ProjectAccessList access;
    };
    struct LoadGroups { using Answer = Response::Groups; Session session; };
    struct LoadUserNames { using Answer = Response::UserNames; Session session; };
    struct LoadTemplates { using Answer = Response::Templates; Session session; };
    struct CreatePairing { using Answer = Response::PairingCreated; Session session; std::string project_id; };
    struct DeletePairing { using Answer = Response::PairingCleared; Session session; std::string project_id; };
    struct LoadPairScans { using Answer = Response::PairScans; Session session; std::string project_id; };
    struct ClearPairScans { using Answer = Response::PairingCleared; Session session; std::string project_id; std::int64_t upto = 0; };
    struct CapturePause { using Answer = Response::CapturePaused; Session session; };
    struct SaveTemplates { using Answer = Response::Templates; Session session; std::vector<model::SharedTemplate> templates; };
    struct LoadWallTypes { using Answer = Response::WallTypes; Session session; };
    struct SaveWallTypes {
        using Answer = Response::WallTypes;
        Session session;
        std::vector<razad_shared::walltype::WallType> types;
    };
    struct CreateShare {
        using Answer = Response::ShareCreated;
        Session session;
        std::string project_id;
        std::int64_t ttl_hours = 0;
        std::optional<std::uint32_t> max_opens;
    };
    struct SaveFloorPlan {
        using Answer = Response::FloorPlanSaved;
        Session session;
        std::string project_id;
        // None: the floors are unchanged.
        std::optional<std::vector<model::Floor>> floors;
        std::vector<model::Wall> walls;
        std::vector<model::MeasurementPoint> points;
        std::vector<model::FoundDevice> devices;
        std::vector<model::IgnoreZone> zones;
        // The editor's change counter, returned unchanged.
        std::uint64_t revision = 0;
    };
    struct UploadPlan {
        using Answer = Response::PlanUploaded;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::optional<std::string> file_name;
        std::string bytes;
    };
    struct LoadPlanVersions { using Answer = Response::PlanVersions; Session session; std::string project_id; std::string floor_id; };
    struct LoadPlanVersion {
        using Answer = Response::PlanVersion;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::int64_t version = 0;
    };
    struct CreatePlanVersion { using Answer = Response::PlanVersions; Session session; std::string project_id; std::string floor_id; };
    struct DeletePlanVersion {
        using Answer = Response::PlanVersions;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::int64_t version = 0;
    };
    struct RestorePlanVersion {
        using Answer = Response::PlanRestored;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::int64_t version = 0;
        bool plan_only = false;
    };
    // The offline store to read stored plans from joins this request with the offline copies.
    struct LoadFloorImages {
        using Answer = Response::FloorImages;
        std::optional<Session> session;
        model::Project project;
        std::optional<offline::OfflineStore> store;
    };
    struct LoadPlan { using Answer = Response::PlanImage; Session session; std::string project_id; std::string floor_id; };
    // No bytes: the answer has no picture.
    struct DecodePlan {
        using Answer = Response::PlanImage;
        std::string project_id;
        std::string floor_id;
        std::optional<std::string> bytes;
    };
    struct RenderPdfPages { using Answer = Response::PdfPages; std::string path; };
    struct ReadPdfVectors { using Answer = Response::PdfVectors; std::string floor_id; std::string path; std::uint64_t page = 1; };
    struct CheckOut { using Answer = Response::CheckedOut; Session session; std::string project_id; };
    struct FetchDelta { using Answer = Response::DeltaMerged; Session session; offline::OfflineProject copy; };
    struct FetchCopy {
        using Answer = Response::CopyFetched;
        Session session;
        std::string project_id;
        std::vector<std::string> keep_plans;
        bool keep_map = false;
    };
    // The copy and its plans replaced on this device.
    struct CheckIn { using Answer = Response::CheckedIn; Session session; offline::OfflineProject copy; std::vector<FloorPlan> plans; };
    struct PushChanges {
        using Answer = Response::ChangesPushed;
        Session session;
        offline::OfflineProject copy;
        std::vector<FloorPlan> plans;
    };
    struct LoadMap { using Answer = Response::MapImage; Session session; std::string project_id; };
    struct DecodeMap { using Answer = Response::MapImage; std::string project_id; std::optional<std::string> bytes; };
    struct LoadInspectors { using Answer = Response::Inspectors; Session session; };
    // The inspectors' user ids.
    struct SaveInspectors {
        using Answer = Response::InspectorsSaved;
        Session session;
        std::string project_id;
        std::vector<std::string> inspectors;
    };
    struct Unlock { using Answer = Response::Unlocked; Session session; std::string project_id; };
    struct ChangePassword {
        using Answer = Response::PasswordChanged;
        Session session;
        std::string current_password;
        std::string new_password;
    };
    struct TotpSetup { using Answer = Response::TotpSetup; Session session; };
    struct TotpEnable { using Answer = Response::TotpEnabled; Session session; std::string code; };
    struct TotpDisable { using Answer = Response::TotpDisabled; Session session; std::string password; std::string code; };
    struct DownloadInstaller {
        using Answer = Response::InstallerReady;
        std::string url;
        std::string sha256;
        std::string release;
    };
    struct AdminUsers { using Answer = Response::AdminUsers; Session session; };
    struct AdminGroups { using Answer = Response::AdminGroups; Session session; };
    struct AdminUpdateUser {
        using Answer = Response::AdminDone;
        Session session;
        std::string user_id;
        model::UpdateUserRequest update;
    };
    struct AdminCreateGroup { using Answer = Response::AdminDone; Session session; std::string name; };
    struct AdminRenameGroup {
        using Answer = Response::AdminDone;
        Session session;
        std::string group_id;
        std::string name;
        std::optional<bool> abuse_exempt;
    };
    struct AdminLockedUsers { using Answer = Response::LockedUsers; Session session; };
    struct AdminUnlockUser { using Answer = Response::AdminDone; Session session; std::string user_id; };
    struct AdminDeleteGroup { using Answer = Response::AdminDone; Session session; std::string group_id; };
    struct AdminCreateUser { using Answer = Response::AdminDone; Session session; model::CreateUserRequest user; };
    struct AdminResetPassword { using Answer = Response::AdminDone; Session session; std::string user_id; std::string password; };
    struct AdminResetTotp { using Answer = Response::AdminDone; Session session; std::string user_id; };
    struct AdminDeleteUser { using Answer = Response::AdminDone; Session session; std::string user_id; };
    struct AdminLoadSettings { using Answer = Response::AdminSettings; Session session; };
    struct AdminSaveSettings { using Answer = Response::AdminSettings; Session session; model::Settings settings; };
    struct AdminRunRetention { using Answer = Response::RetentionDone; Session session; };
    struct AdminAudit { using Answer = Response::Audit; Session session; };
    struct AdminAuditVerify { using Answer = Response::AuditVerified; Session session; };
    struct AdminLearning { using Answer = Response::LearnHistory; Session session; };
    struct AdminSystem { using Answer = Response::SystemOverview; Session session; };
    struct AdminUpdate { using Answer = Response::UpdateRequested; Session session; };
    struct AdminRestoreInspect { using Answer = Response::RestoreInspected; Session session; std::string password; std::string path; };
    struct AdminRestoreApply {
        using Answer = Response::RestoreApplied;
        Session session;
        std::string token;
        std::vector<std::string> ids;
        bool all = false;
        bool as_copy = false;
    };
    struct AdminBackup { using Answer = Response::BackupSaved; Session session; std::string password; std::string path; };

    using Variant = std::variant<
        Login, Logout, Resume, ListProjects, LoadSlopeDefault, ReportSlope, LoadWallLearning, ReportWallLearning,
        ReportReceiver, LoadProject, SaveProject, CreateProject, CopyProject, DeleteProject, LoadAccess, SaveAccess,
        LoadGroups, LoadUserNames, LoadTemplates, CreatePairing, DeletePairing, LoadPairScans, ClearPairScans,
        CapturePause, SaveTemplates, LoadWallTypes, SaveWallTypes, CreateShare, SaveFloorPlan, UploadPlan,
        LoadPlanVersions, LoadPlanVersion, CreatePlanVersion, DeletePlanVersion, RestorePlanVersion, LoadFloorImages,
        LoadPlan, DecodePlan, RenderPdfPages, ReadPdfVectors, CheckOut, FetchDelta, FetchCopy, CheckIn, PushChanges,
        LoadMap, DecodeMap, LoadInspectors, SaveInspectors, Unlock, ChangePassword, TotpSetup, TotpEnable, TotpDisable,
        DownloadInstaller, AdminUsers, AdminGroups, AdminUpdateUser, AdminCreateGroup, AdminRenameGroup,
        AdminLockedUsers, AdminUnlockUser, AdminDeleteGroup, AdminCreateUser, AdminResetPassword, AdminResetTotp,
        AdminDeleteUser, AdminLoadSettings, AdminSaveSettings, AdminRunRetention, AdminAudit, AdminAuditVerify,
        AdminLearning, AdminSystem, AdminUpdate, AdminRestoreInspect, AdminRestoreApply, AdminBackup>;
    Variant v;

    // Built in place from one of the alternatives. Moving and destroying are compiled once, in
    // api_requests.cpp, not in every file that sends or receives a request.
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, Request>)
    Request(T&& request) : v(std::in_place_type<std::decay_t<T>>, std::forward<T>(request)) {}
    Request(const Request&) = default;
    Request(Request&&) noexcept;
    Request& operator=(const Request&) = default;
    Request& operator=(Request&&) noexcept = default;
    ~Request();
};

// ---------------------------------------------------------------------------------------------
// The worker

using Progress = std::shared_ptr<transfer::TransferProgress>;

// Runs one request and returns its one answer. Failures, internal faults included, become the
// message of the answer; the identifiers an answer echoes are present also then.
Response handle(http::Client& client, const Progress& progress, Request request);

// The handle the application keeps for the whole run.
class ApiWorker {
public:
    // Starts the worker thread with its own HTTP client.
    static ApiWorker spawn();
    // As `spawn`, with the HTTP client's settings given (tests).
    static ApiWorker spawn(http::Options options);

    ApiWorker(ApiWorker&&) noexcept = default;
    ApiWorker& operator=(ApiWorker&&) noexcept = default;
    // Closes both channels, calls off the server call in hand and waits until the worker has ended
    // (a job in hand that is not a server call is finished first; an idle worker ends once the
    // request senders handed to other threads are gone as well).
    ~ApiWorker();

    // Queues a request; never blocks. Dropped when the worker has ended.
    void send(Request request) const;
    // A sender for other threads.
    razad_platform::Sender<Request> sender() const { return requests; }
    // Called on the worker thread after each answer it queued (the answer can be taken by then),
    // so that a frame loop waiting for events takes it at once; empty: nobody is told.
    void on_answer(std::function<void()> answered) const;

    razad_platform::Sender<Request> requests;
    razad_platform::Receiver<Response> responses;
    Progress progress;

    struct Answered;

private:
    ApiWorker() = default;
    std::shared_ptr<Answered> answered_;
    std::jthread thread_;  // last: stopped and joined after the channels are closed
};

// The fatal text of a worker whose HTTP client cannot be built.
inline constexpr std::string_view kClientFailed = "HTTP-Client konnte nicht erstellt werden";

// ---------------------------------------------------------------------------------------------
// Login, session restore and status ping

// White space at both ends removed, then every trailing "/".
std::string normalize_address(std::string_view address);

// Logs in at `server` (normalised; plain http only to the local machine).
LoginResult login(http::Client& client, std::string_view server, std::string_view username, std::string_view password,
                  std::optional<std::string> totp_code);
// Checks a saved session with the server and brings it up to date.
LoginResult resume(http::Client& client, Session session);
// The server's status without login: "/api/status", or an empty status when only "/api/health"
// answers; none when neither does. Its own client, 5 s per call.
std::optional<model::ServerStatus> ping(std::string_view server);

// ---------------------------------------------------------------------------------------------
// Transport

// The HTTP client of the API worker: the API level header on every call, 60 s per call.
Result<http::Client> make_client(http::Options options = {});

// A call to the session's server: base address followed directly by `path`, with its token; the
// message of the refused id when `path` holds one (nothing is sent then). Every request path goes
// through `api_path` (app/api/paths.h) or is a literal without ids.
Result<http::Call> prepare(const Session& session, http::Method method, const ApiPath& path);

// The message of a failed answer and its machine-readable code.
struct ErrorParts {
    std::string message;
    std::optional<std::string> code;
};

// Reads the answer's body as {"error": text, "code": text}: the message is "error" ("Unbekannter
// Fehler" when missing), followed by " (status)" except for status 429. Secrets removed.
ErrorParts error_parts(http::Response& response);

// Sends the call and reads the answer's body as JSON of T: "Verbindung fehlgeschlagen: {}" when no
// answer arrives, the message of `error_parts` for a status outside 200..299, "Ungültige
// Serverantwort: {}" for a body that is not a T. A call that could not be prepared (a refused
// id) gives its message and sends nothing. Compiled once per answer type, in the file that reads
// it (app/api/api_read.h).
template <class T>
Result<T> send_json(http::Client& client, Result<http::Call> call);

// As `send_json` for a call whose success carries no data: any 2xx status succeeds.
Status send_empty(http::Client& client, Result<http::Call> call);

// The answer of a call, or the message of a call that got no answer or a status outside 200..299.
Result<http::Response> send_checked(http::Client& client, Result<http::Call> call);

// A record as a compact JSON body.
template <class T>
http::Call& with_json(http::Call& call, const T& record) {
    call.json(razad_shared::json::compact(record));
    return call;
}
// As above for a call that may have been refused (which stays as it is).
template <class T>
Result<http::Call>& with_json(Result<http::Call>& call, const T& record) {
    if (call) with_json(*call, record);
    return call;
}

}  // namespace veriroz_razad::api
