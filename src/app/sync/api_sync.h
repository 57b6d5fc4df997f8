#pragma once
// The server calls of project sync, run as jobs of the API worker: check-out and check-in under
// the server's lock, uploading a checked-out copy's changes, the project list with its cache and
// the server's list delta, the element changes of one project, a fresh kept copy, and the transfer
// of plan images, address maps and element lists. None of them touches the offline store or the
// user interface; every server path is built from checked ids.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/api/api.h"
#include "app/api/api_responses.h"
#include "app/sync/offline.h"
#include "shared/delta.h"

namespace veriroz_razad::api {

namespace delta = razad_shared::delta;

// The largest plan, map or plan-version picture that is downloaded.
inline constexpr std::uint64_t kPlanCap = 64ull << 20;

// The outcome of a download: the bytes, none (the server has none: 404) or a message.
using Download = Result<std::optional<std::string>>;

// The sequence number that asks the server only for a project's current one.
inline constexpr std::uint64_t kCurrentSeq = 9223372036854775807ull;

// --- Check-out and check-in ---

// The full address of the project's lock; a project id that could change the path fails.
Result<std::string> lock_url(const Session& session, std::string_view project_id);

// Takes the lock and everything to work offline: the project as locked, its current sequence
// number (the copy's base, when the server tells it), the plans of its floors with a plan (a floor
// whose plan the server lacks gets none) and the map when there is one. A failing plan gives the
// lock back (best effort) and fails with "Grundriss "{name}" nicht ladbar, nicht ausgecheckt: {message}".
Result<Response::CheckedOut::Copy> check_out(http::Client& client, const Progress& progress, const Session& session,
                                             std::string_view project_id);

// Brings a copy back: creates a new project first (its server id goes into `created_id` at once),
// locks a kept copy and merges the server's changes into it (the marks go into `marks`), uploads
// floors, element lists and the given plans as the copy's flags ask, and releases the lock. The
// answer of the release is the result. A copy without the lock (a kept copy, or a checked-out copy
// that lost its lock) whose element lists changed is never uploaded over the server's lists without
// a merge: when the changes of others cannot be fetched and merged (element sync off, no base, the
// delta request fails), nothing is uploaded, a taken lock is given back and the copy stays as it
// is. A checked-out copy whose lists the server already holds is done without uploading again.
Result<model::Project> check_in(http::Client& client, const Progress& progress, const Session& session,
                                const offline::OfflineProject& copy, std::vector<FloorPlan> plans,
                                std::optional<std::string>& created_id, std::vector<delta::Mark>& marks);

// Uploads a checked-out copy's changes and keeps the lock: floors, element lists and plans as its
// flags ask; the last answer is the result, or the project as the server has it when nothing had
// to be sent. Changes go up only while the lock is still the copy's; without it the refusal says
// how they can still go up: by checking in, which merges them with the changes of others, or for
// a copy without base first by the upload check (`no_base_to_merge`).
Result<model::Project> push_changes(http::Client& client, const Progress& progress, const Session& session,
                                    const offline::OfflineProject& copy, std::vector<FloorPlan> plans);

// The project as the server has it now, for the upload check; `seq` becomes the server's change
// sequence number taken just before it (none when the server tells none), so that the project
// holds every change up to that number.
Result<model::Project> load_project(http::Client& client, const Session& session, std::string_view project_id,
                                    std::optional<std::uint64_t>& seq);

// Whether a check-in or push was refused because the copy goes up without the lock (a kept copy, or
// a checked-out copy that lost it) and has no base to merge the changes of others with. The user
// then compares the copy with the server's state element by element (the upload check), which
// gives it that base.
bool no_base_to_merge(std::string_view message);

// Merges the server's changes into the copy (its lists are replaced by the merged ones, floors that
// had a plan keep it, both change flags are set) and returns the marks. Values the copy itself sent
// in an earlier upload (its note of what was sent) are its own on the server, not changes of others.
std::vector<delta::Mark> merge_delta(offline::OfflineProject& copy, const delta::ProjectDelta& changes);

// The marks the server's changes since the copy's base would leave, without changing anything:
// "Keine Basis" for a copy without base sequence number.
Result<std::vector<delta::Mark>> delta_marks(http::Client& client, const Session& session,
                                             offline::OfflineProject copy);

// --- Project list and kept copies ---

// The project list. With the setting for element sync on and a server of API level 22 or higher
// it sends the project hashes it holds and takes unchanged projects from its process-wide cache
// (per server address and user id); otherwise, and when the server names a project the cache
// lacks, it loads the whole list.
Result<std::vector<model::Project>> list_projects(http::Client& client, const Session& session);

// The server's changes of one project since `seq`.
Result<delta::ProjectDelta> fetch_delta(http::Client& client, const Session& session, std::string_view project_id,
                                        std::uint64_t seq);

// A fresh copy of the project: its record, the plans of its floors that are not in `keep_plans`,
// its map unless `keep_map`, and its current sequence number when the server tells it.
Result<Response::CopyFetched::Copy> fetch_copy(http::Client& client, const Progress& progress, const Session& session,
                                               std::string_view project_id, const std::vector<std::string>& keep_plans,
                                               bool keep_map);

// --- Plans, maps and element lists ---

// Uploads a floor's plan image (counted in `progress`); the server's project is the result.
Result<model::Project> upload_plan(http::Client& client, const Progress& progress, const Session& session,
                                   std::string_view project_id, std::string_view floor_id,
                                   const std::optional<std::string>& file_name, std::string bytes);

// A floor's plan image (counted in `progress`), none when the server has none; at most 64 MiB
// ("Grundriss ist grösser als erlaubt" when announced larger, "Download abgebrochen: …").
Download download_plan(http::Client& client, const Progress& progress, const Session& session,
                       std::string_view project_id, std::string_view floor_id);

// The largest address map that is downloaded or decoded: the map comes from an outside map
// service by way of the server.
inline constexpr std::uint64_t kMapCap = 8ull << 20;

// The project's address map image, none when the server has none; at most 8 MiB ("Karte ist
// grösser als erlaubt" when announced larger, "Karte nicht ladbar: …"). A redirect to another
// origin carries none of the session's credentials.
Download download_map(http::Client& client, const Session& session, std::string_view project_id);

// The longer side of a picture for the screen.
inline constexpr std::uint32_t kPictureSide = 4096;

// The longer side of an address map, and the most pixels its file may declare (64 MiB of RGBA).
inline constexpr std::uint32_t kMapSide = 2048;
inline constexpr std::uint64_t kMapPixels = 16ull << 20;

// Map bytes as a picture: PNG, JPEG or WebP recognised by content, at most 8 MiB and 16 million
// pixels (checked from the file's header before decoding), scaled down to fit 2048 × 2048
// ("Bild nicht lesbar: …").
Result<RgbaImage> decode_map(std::string_view bytes);

// Plan or map bytes as a picture for the screen: PNG, JPEG or WebP recognised by content, at most
// 512 MiB of pixels, scaled down to fit 4096 × 4096 ("Bild nicht lesbar: …").
Result<RgbaImage> decode_plan(std::string_view bytes);

// Downloaded or stored bytes decoded: none stays none, a failure passes on.
Result<std::optional<RgbaImage>> decoded(Download bytes, Result<RgbaImage> (*decode)(std::string_view));

// A floor's plan downloaded and decoded; none when the server has none.
Result<std::optional<RgbaImage>> load_plan(http::Client& client, const Progress& progress, const Session& session,
                                           std::string_view project_id, std::string_view floor_id);

// The project's map downloaded and decoded (`decode_map`); none when the server has none.
Result<std::optional<RgbaImage>> load_map(http::Client& client, const Session& session, std::string_view project_id);

// A stored version of a floor's plan with its picture; without picture when the server has none
// or it cannot be decoded. The picture is capped at 64 MiB ("Planbild nicht lesbar: …").
Result<std::pair<model::PlanVersionDetail, std::optional<RgbaImage>>> load_plan_version(
    http::Client& client, const Session& session, std::string_view project_id, std::string_view floor_id,
    std::int64_t version);

// Saves a floor plan's lists: the floors (when given), walls, devices, zones and points, in this
// order, one request each; the first failure ends it. The last answer is the result.
Result<model::Project> save_floor_plan(http::Client& client, const Session& session, std::string_view project_id,
                                       const std::optional<std::vector<model::Floor>>& floors,
                                       const std::vector<model::Wall>& walls,
                                       const std::vector<model::MeasurementPoint>& points,
                                       const std::vector<model::FoundDevice>& devices,
                                       const std::vector<model::IgnoreZone>& zones);

}  // namespace veriroz_razad::api
