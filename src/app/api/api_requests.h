/*
 * Holds everything a job needs by value, so a request can wait for the worker without pointing
 * back into the sender's data. A kind given to the Request constructor is passed on as its index
 * in Variant and an untyped pointer; the private constructor uses the index to pick the matching
 * builder and moves the kind into a variant on the heap. Login has index 0, Logout 1 and Resume 2,
 * so a Resume is built by entry 2. Both the index and the table of builders come from Variant, so
 * its order may change, but a kind missing there cannot be sent.
 */
#pragma once
// The requests of the API worker: one record per kind of request, each naming the kind of its
// answer, and `Request`, what is sent to the worker. A file that builds and sends requests
// includes this header; the four requests that carry offline copies or the offline store are
// made in app/api/api_copy_requests.h, the answers are in app/api/api_responses.h, the worker in
// app/api/api.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/api/kind.h"
#include "app/api/session.h"
#include "shared/model_access.h"
#include "shared/model_measurement.h"
#include "shared/model_plan.h"
#include "shared/model_project.h"
#include "shared/model_settings.h"
#include "shared/model_share.h"
#include "shared/model_templates.h"
#include "shared/model_users.h"
#include "shared/walllearn.h"
#include "shared/walltype.h"

namespace veriroz_razad::api {

// The kinds of answers (app/api/api_responses.h), named here as the answers of the requests.
namespace answers {
// Declared without a body, like the rest of this list: an Answer alias needs the name alone, so
// senders do not compile the answer records. Login and Resume share this one.
struct LoggedIn;
struct Projects;
// A sentence for the user or an error, used by logout and by saving, creating, copying and
// deleting a project.
struct Done;
struct ShareCreated;
struct Access;
struct Groups;
struct UserNames;
struct Templates;
struct WallTypes;
struct SlopeDefault;
// Answers the slope and the wall learning report; the receiver report has a kind of its own.
struct Reported;
struct WallLearning;
struct ReceiverReported;
struct Project;
struct CapturePaused;
struct PairingCreated;
struct PairScans;
// Answers both DeletePairing and ClearPairScans.
struct PairingCleared;
struct FloorPlanSaved;
struct PlanUploaded;
// The list of a floor's versions, the answer to loading, creating and deleting them; the similarly
// named PlanVersion below belongs to loading a single one.
struct PlanVersions;
struct PlanVersion;
struct PlanRestored;
// Comes from LoadPlan, which asks the server, and from DecodePlan, which has the bytes at hand, so
// the receiver needs one path for both.
struct PlanImage;
struct PdfPages;
struct PdfVectors;
struct PasswordChanged;
struct TotpSetup;
struct TotpEnabled;
struct TotpDisabled;
struct InstallerReady;
struct AdminUsers;
struct AdminGroups;
struct LockedUsers;
// The common answer of the changes to users and groups: text or error, without the changed record.
struct AdminDone;
struct AdminSettings;
struct RetentionDone;
struct FloorImages;
struct Audit;
struct LearnHistory;
struct AuditVerified;
struct SystemOverview;
struct UpdateRequested;
struct BackupSaved;
struct RestoreInspected;
struct RestoreApplied;
struct CheckedOut;
struct DeltaMerged;
struct CopyFetched;
struct MapImage;
struct CheckedIn;
struct ChangesPushed;
struct Unlocked;
struct Inspectors;
struct InspectorsSaved;
}  // namespace answers

// The kinds are plain aggregates without constructors. Where one is filled with braces, the values
// follow the order of the fields, so a new field belongs at the end, or each place that builds the
// kind has to be checked.
struct Request {
    // Has no session, since it is sent to obtain one.
    struct Login {
        using Answer = answers::LoggedIn;
        std::string server;
        std::string username;
        std::string password;
        // None: the login is tried without a second factor code.
        std::optional<std::string> totp_code;
    };
    // Answered with Done even when the server call fails, so the sender must not take the answer
    // as proof that the server ended the session.
    struct Logout { using Answer = answers::Done; Session session; };
    // The job moves the session out of the request, so a request that is to be sent again has to
    // be copied first.
    struct Resume { using Answer = answers::LoggedIn; Session session; };
    struct ListProjects { using Answer = answers::Projects; Session session; };
    struct LoadSlopeDefault { using Answer = answers::SlopeDefault; Session session; };
    struct ReportSlope { using Answer = answers::Reported; Session session; std::string project_id; model::SlopeReport report; };
    struct LoadWallLearning { using Answer = answers::WallLearning; Session session; };
    struct ReportWallLearning {
        using Answer = answers::Reported;
        Session session;
        std::string project_id;
        razad_shared::walllearn::WallReport report;
    };
    struct ReportReceiver {
        using Answer = answers::ReceiverReported;
        Session session;
        std::string project_id;
        model::ReceiverReport report;
    };
    struct LoadProject { using Answer = answers::Project; Session session; std::string project_id; };
    // The answer is a sentence with the project's name. A sender that needs the saved record has
    // to load the project.
    struct SaveProject { using Answer = answers::Done; Session session; std::string project_id; model::ProjectInput input; };
    struct CreateProject { using Answer = answers::Done; Session session; model::ProjectInput input; };
    struct CopyProject { using Answer = answers::Done; Session session; std::string project_id; };
    struct DeleteProject { using Answer = answers::Done; Session session; std::string project_id; };
    struct LoadAccess { using Answer = answers::Access; Session session; std::string project_id; };
    // Carries the complete access list, which the server answers with its own version of the list.
    struct SaveAccess {
        using Answer = answers::Access;
        Session session;
        std::string project_id;
        model::ProjectAccessList access;
    };
    struct LoadGroups { using Answer = answers::Groups; Session session; };
    struct LoadUserNames { using Answer = answers::UserNames; Session session; };
    struct LoadTemplates { using Answer = answers::Templates; Session session; };
    struct CreatePairing { using Answer = answers::PairingCreated; Session session; std::string project_id; };
    struct DeletePairing { using Answer = answers::PairingCleared; Session session; std::string project_id; };
    struct LoadPairScans { using Answer = answers::PairScans; Session session; std::string project_id; };
    // The bound is sent as a query parameter even when it is left at 0, so the sender has to set
    // it.
    struct ClearPairScans { using Answer = answers::PairingCleared; Session session; std::string project_id; std::int64_t upto = 0; };
    struct CapturePause { using Answer = answers::CapturePaused; Session session; };
    // Replaces the catalogue as a whole: the full list is sent, not a single changed template.
    struct SaveTemplates { using Answer = answers::Templates; Session session; std::vector<model::SharedTemplate> templates; };
    struct LoadWallTypes { using Answer = answers::WallTypes; Session session; };
    struct SaveWallTypes {
        using Answer = answers::WallTypes;
        Session session;
        std::vector<razad_shared::walltype::WallType> types;
    };
    struct CreateShare {
        using Answer = answers::ShareCreated;
        Session session;
        std::string project_id;
        // In hours, so three days are 72. The default 0 is sent as it stands and is no request for
        // a standard lifetime.
        std::int64_t ttl_hours = 0;
        // None is passed on as an absent value, which is different from a limit of 0.
        std::optional<std::uint32_t> max_opens;
    };
    // A snapshot of the editor's plan. Apart from the floors, its lists have no way to say
    // "unchanged", so the sender must fill in all four on each save.
    struct SaveFloorPlan {
        using Answer = answers::FloorPlanSaved;
        Session session;
        std::string project_id;
        // None: the floors are unchanged.
        std::optional<std::vector<model::Floor>> floors;
        // An empty list here means that there are no walls, not that the walls are left alone; the
        // same goes for the three lists below.
        std::vector<model::Wall> walls;
        std::vector<model::MeasurementPoint> points;
        std::vector<model::FoundDevice> devices;
        std::vector<model::IgnoreZone> zones;
        // The editor's change counter, returned unchanged.
        std::uint64_t revision = 0;
    };
    struct UploadPlan {
        using Answer = answers::PlanUploaded;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::optional<std::string> file_name;
        // The whole file in memory. Copying the request copies these bytes too, so pass it on by
        // moving.
        std::string bytes;
    };
    struct LoadPlanVersions { using Answer = answers::PlanVersions; Session session; std::string project_id; std::string floor_id; };
    // Loads the contents of one version, while LoadPlanVersions above lists what there is.
    struct LoadPlanVersion {
        using Answer = answers::PlanVersion;
        Session session;
        std::string project_id;
        std::string floor_id;
        // The default 0 only keeps the field defined; the sender sets the number taken from the
        // list of versions.
        std::int64_t version = 0;
    };
    struct CreatePlanVersion { using Answer = answers::PlanVersions; Session session; std::string project_id; std::string floor_id; };
    struct DeletePlanVersion {
        using Answer = answers::PlanVersions;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::int64_t version = 0;
    };
    struct RestorePlanVersion {
        using Answer = answers::PlanRestored;
        Session session;
        std::string project_id;
        std::string floor_id;
        std::int64_t version = 0;
        // Sent to the server as the only body field of the restore; false is the default, so
        // restoring the plan alone has to be asked for.
        bool plan_only = false;
    };
    // Declared only, since its fields need headers this file avoids. Naming the kind works with
    // this header alone, building one does not.
    struct LoadFloorImages;  // app/api/api_copy_requests.h
    struct LoadPlan { using Answer = answers::PlanImage; Session session; std::string project_id; std::string floor_id; };
    // No bytes: the answer has no picture.
    struct DecodePlan {
        using Answer = answers::PlanImage;
        // Used just to label the answer: without a session, this kind reads nothing from the
        // server.
        std::string project_id;
        std::string floor_id;
        std::optional<std::string> bytes;
    };
    // Works on a file by its path and needs neither session nor project.
    struct RenderPdfPages { using Answer = answers::PdfPages; std::string path; };
    // Pages count from 1, so the default is the first page, not the second.
    struct ReadPdfVectors { using Answer = answers::PdfVectors; std::string floor_id; std::string path; std::uint64_t page = 1; };
    struct CheckOut { using Answer = answers::CheckedOut; Session session; std::string project_id; };
    struct FetchDelta;  // app/api/api_copy_requests.h
    // Lists what may stay as it is by plan and, with a separate flag, for the map; by default
    // nothing is marked to be kept.
    struct FetchCopy {
        using Answer = answers::CopyFetched;
        Session session;
        std::string project_id;
        std::vector<std::string> keep_plans;
        bool keep_map = false;
    };
    struct CheckIn;  // app/api/api_copy_requests.h
    struct PushChanges;  // app/api/api_copy_requests.h
    struct LoadMap { using Answer = answers::MapImage; Session session; std::string project_id; };
    // The counterpart of DecodePlan for the map, with the same answer as LoadMap. Bytes without a
    // value are allowed here as well and differ from an empty string.
    struct DecodeMap { using Answer = answers::MapImage; std::string project_id; std::optional<std::string> bytes; };
    struct LoadInspectors { using Answer = answers::Inspectors; Session session; };
    // The inspectors' user ids.
    struct SaveInspectors {
        using Answer = answers::InspectorsSaved;
        Session session;
        std::string project_id;
        std::vector<std::string> inspectors;
    };
    struct Unlock { using Answer = answers::Unlocked; Session session; std::string project_id; };
    // The answer is read as a login response, so the sender should take over what it brings
    // instead of going on with the old session.
    struct ChangePassword {
        using Answer = answers::PasswordChanged;
        Session session;
        std::string current_password;
        std::string new_password;
    };
    struct TotpSetup { using Answer = answers::TotpSetup; Session session; };
    struct TotpEnable { using Answer = answers::TotpEnabled; Session session; std::string code; };
    // Needs both password and code, whereas TotpEnable gets by with the code.
    struct TotpDisable { using Answer = answers::TotpDisabled; Session session; std::string password; std::string code; };
    struct DownloadInstaller {
        using Answer = answers::InstallerReady;
        std::string url;
        // Given to the download together with the address, so both have to come from the same
        // release entry.
        std::string sha256;
        std::string release;
    };
    struct AdminUsers { using Answer = answers::AdminUsers; Session session; };
    struct AdminGroups { using Answer = answers::AdminGroups; Session session; };
    // Names the user by id and holds the changes apart from it; the id goes into the path, the
    // changes into the body.
    struct AdminUpdateUser {
        using Answer = answers::AdminDone;
        Session session;
        std::string user_id;
        model::UpdateUserRequest update;
    };
    struct AdminCreateGroup { using Answer = answers::AdminDone; Session session; std::string name; };
    struct AdminRenameGroup {
        using Answer = answers::AdminDone;
        Session session;
        std::string group_id;
        std::string name;
        // None: the group is only renamed. A given value, false included, is sent along and
        // changes the success text. To switch the exemption off, pass false rather than leaving it
        // unset.
        std::optional<bool> abuse_exempt;
    };
    struct AdminLockedUsers { using Answer = answers::LockedUsers; Session session; };
    struct AdminUnlockUser { using Answer = answers::AdminDone; Session session; std::string user_id; };
    struct AdminDeleteGroup { using Answer = answers::AdminDone; Session session; std::string group_id; };
    struct AdminCreateUser { using Answer = answers::AdminDone; Session session; model::CreateUserRequest user; };
    // On success the text shown also says that the user's sessions were ended, so this is more
    // than a silent change.
    struct AdminResetPassword { using Answer = answers::AdminDone; Session session; std::string user_id; std::string password; };
    struct AdminResetTotp { using Answer = answers::AdminDone; Session session; std::string user_id; };
    struct AdminDeleteUser { using Answer = answers::AdminDone; Session session; std::string user_id; };
    struct AdminLoadSettings { using Answer = answers::AdminSettings; Session session; };
    // Sends the complete settings record. Start from loaded settings, or fields left at their
    // defaults are sent as if they had been chosen.
    struct AdminSaveSettings { using Answer = answers::AdminSettings; Session session; model::Settings settings; };
    struct AdminRunRetention { using Answer = answers::RetentionDone; Session session; };
    struct AdminAudit { using Answer = answers::Audit; Session session; };
    struct AdminAuditVerify { using Answer = answers::AuditVerified; Session session; };
    struct AdminLearning { using Answer = answers::LearnHistory; Session session; };
    struct AdminSystem { using Answer = answers::SystemOverview; Session session; };
    struct AdminUpdate { using Answer = answers::UpdateRequested; Session session; };
    // Here the path names the backup to read, which the job opens itself; in AdminBackup the same
    // field names the file to write.
    struct AdminRestoreInspect { using Answer = answers::RestoreInspected; Session session; std::string password; std::string path; };
    struct AdminRestoreApply {
        using Answer = answers::RestoreApplied;
        Session session;
        std::string token;
        std::vector<std::string> ids;
        // Chooses between the modes "all" and "projects". The ids are sent either way, so they
        // matter when this is false and should still be sensible when it is true.
        bool all = false;
        bool as_copy = false;
    };
    struct AdminBackup { using Answer = answers::BackupSaved; Session session; std::string password; std::string path; };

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
    // On the heap, so that a file that builds and sends requests does not compile the variant of
    // this many kinds; the worker reads it (empty only in a request moved from).
    std::unique_ptr<Variant> v;

    // Built from one of the kinds. Building, copying, moving and destroying are compiled once, in
    // api_requests.cpp, not in every file that sends or receives a request.
    template <class T>
        requires KindOf<T, Variant>
    Request(T request) : Request(kind_index<T, Variant>, &request) {}
    // Copies the variant, not the pointer, so both requests own their data. Copying a request that
    // was moved from gives another empty one instead of failing.
    Request(const Request&);
    // Takes over the pointer alone, however large the request is, and leaves the source with an
    // empty v that must not be sent.
    Request(Request&&) noexcept;
    // Assigning a request to itself does nothing. Otherwise the copy is complete before the old
    // variant is freed, so the target keeps its content if copying throws.
    Request& operator=(const Request&);
    // Frees the target's old variant and therefore needs its full type, the four kinds declared
    // without fields included.
    Request& operator=(Request&&) noexcept;
    // Only declared here: deleting the variant needs the full type of each kind, which a file
    // including just this header does not have. Defaulting it in place would break such files.
    ~Request();

private:
    // Moves the request of the kind at index `kind` out of `request`.
    Request(std::size_t kind, void* request);
};

}  // namespace veriroz_razad::api
