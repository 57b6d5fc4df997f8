#pragma once
// Offline copies of projects on this device: sealed files that only the current user can open,
// the store of one user's copies on one server with their plan and map images, and the copy
// record itself.
//
// Everything here is free of shared state and may run on any thread. The store takes no locks: a
// reader sees each file either before or after a write, never in between, and callers that must
// not lose an update serialise their own writers.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/result.h"
#include "shared/delta.h"
#include "shared/json.h"
#include "shared/model_project.h"

namespace veriroz_razad::offline {

using razad_platform::Result;
using razad_platform::Status;

// ---------------------------------------------------------------------------------------------
// Sealed files: a 22-byte header line, then the protected content (nothing else).

// Header of a file whose content is protected for the current user.
inline constexpr std::string_view kSealedHeader = "RAZAD-OFFLINE-1-DPAPI\n";
// Header of a file whose content follows unprotected; read by `read_sealed` only, never written.
inline constexpr std::string_view kPlainHeader = "RAZAD-OFFLINE-1-PLAIN\n";

namespace protect {

enum class Direction { Protect, Unprotect };

// Protects or unprotects bytes for the current user. Fails with "Datei zu gross" from 4 GiB on,
// "Verschlüsseln fehlgeschlagen" or "Entschlüsseln fehlgeschlagen (anderer Windows-Benutzer?)"
// (another user, another key, altered or cut bytes).
Result<std::string> call(std::string_view data, Direction direction);

// Protected bytes with the header that goes in front of them.
struct Sealed {
    std::string_view header;
    std::string data;
};
Result<Sealed> seal(std::string_view data);

// The unprotected bytes.
Result<std::string> open(std::string_view data);

}  // namespace protect

// Replaces `target` with the sealed `content` (a new file only the user can read): creates the
// missing parent folders, then writes a temporary sibling ("P1.project" → "P1.<32 hex>.tmp") and
// renames it over the target, so a reader sees the old or the new file, never a part. Fails with
// "Ungültiger Pfad" (no parent folder), "Offline-Ordner nicht anlegbar: <cause>", the messages of
// `protect::call`, or "Offline speichern fehlgeschlagen: <cause>"; the old file then stays.
Status write_sealed(const std::filesystem::path& target, std::string_view content);
inline Status write_sealed_file(const std::filesystem::path& target, std::string_view content) {
    return write_sealed(target, content);
}

// The content of a sealed file. Fails with the system's cause when the file cannot be read,
// "Unbekanntes Dateiformat" without a known header, or the messages of `protect::call`. A file
// with the unprotected header gives its content as it is.
Result<std::string> read_sealed(const std::filesystem::path& path);

// As `read_sealed`, but every file without the protected header fails with
// "Datei nicht mit dem Windows-Konto verschlüsselt".
Result<std::string> read_sealed_strict(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------------
// Ids and file names

// A new id for a project created on this device: "local-" and a random version-4 UUID.
std::string new_local_id();

// Whether the project was created on this device and is not on the server yet.
bool is_local_id(std::string_view id);

// The file extension of a floor's plan image: "plan" for the floor "main", else "plan-" and the
// floor id (1 to 64 ASCII letters, digits and '-'); other ids fail with "Ungültige Etage: <id>".
Result<std::string> plan_ext(std::string_view floor_id);

// ---------------------------------------------------------------------------------------------
// The copy record

// One base entry: element kind, element id, element hash.
using BaseHash = std::tuple<razad_shared::delta::ElemKind, std::string, std::string>;

// The base "hash" of an element the server lacked when the user compared the copy with it and kept
// the copy's element: no value on the server has it, so whatever others do with the element later
// meets the copy's as a conflict.
inline constexpr std::string_view kKeptHere = "hier behalten";

// What a copy records about itself beside its project: where it came from and what was changed on
// this device.
struct CopyState {
    bool is_new = false;  // created on this device, not on the server yet
    bool floor_changed = false;  // walls, points, devices or zones changed here
    bool plan_changed = false;  // the first floor's plan image replaced (older form of changed_plans)
    bool floors_changed = false;  // the floor list replaced here
    std::vector<std::string> changed_plans;  // floors whose plan image was replaced, in order, each once
    std::string checked_out_at;  // RFC 3339 UTC; empty when unknown
    bool auto_ = false;  // checked out because the project was opened; checked in again by itself
    std::uint32_t client_api = 0;  // API level of the program that took or last reworked the copy
    bool cached = false;  // a kept copy without the server's lock (in the store's "cache")
    std::optional<std::string> push_problem;  // what went wrong uploading its changes
    bool devices_changed = false;  // the found devices changed here (floor_changed is set with it)

    // Whether anything was changed on this device since the copy was taken or last uploaded.
    bool has_local_changes() const;

    bool operator==(const CopyState&) const = default;
    // The keys of these values in a copy's file, for the record `T` that holds them.
    template <class T>
    static constexpr auto json_state_fields() {
        using namespace razad_shared::json;
        return std::tuple{field<T, bool>("is_new", &T::is_new),
                          field<T, bool>("floor_changed", &T::floor_changed),
                          field<T, bool>("plan_changed", &T::plan_changed),
                          field<T, bool>("floors_changed", &T::floors_changed),
                          field<T, std::vector<std::string>>("changed_plans", &T::changed_plans),
                          field<T, std::string>("checked_out_at", &T::checked_out_at),
                          field<T, bool>("auto", &T::auto_),
                          field<T, std::uint32_t>("client_api", &T::client_api),
                          field<T, bool>("cached", &T::cached),
                          field<T, std::optional<std::string>>("push_problem", &T::push_problem, skip_default),
                          field<T, bool>("devices_changed", &T::devices_changed, skip_default)};
    }
};

// One project as kept on this device, with what was changed here and the base it was taken from.
struct OfflineProject : CopyState {
    razad_shared::model::Project project;  // updated_at is set whenever a local edit is saved
    std::optional<std::uint64_t> base_seq;  // the server's change number of the base; none: no base
    std::vector<BaseHash> base_hashes;  // sorted, each (kind, id) once; empty without base_seq
    // The values the copy's own changes had whenever they were sent to the server (hash "" for an
    // element sent as removed): the server may hold them although no answer said so. Sorted, each
    // triple once; an element sent several times has several. Empty without base_seq.
    std::vector<BaseHash> sent_hashes;

    // Copies of the project's walls, points, zones, floors and devices.
    razad_shared::delta::Lists lists() const;
    // The base as a map from element key to hash.
    razad_shared::delta::ElemHashes base_map() const;
    // Records the base: `seq` and the hashes of the project's elements now, sorted by kind, id and
    // hash; without `seq` there is no base and no hash. Nothing counts as sent any more.
    void set_base(std::optional<std::uint64_t> seq);
    // Notes the copy's own changes (every element whose value differs from the base) as sent; the
    // caller saves the copy before its lists go up, so that the note survives whatever follows.
    // False when there was nothing new to note.
    bool note_sent();
    // The base to merge the server's `changes` against. Where the server's value of an element is
    // one that this copy sent itself, the server holds the copy's own change and that value is the
    // base. Where someone changed or removed an element after it went up from here and the base
    // lacks it, the value sent from here is the base (the copy's current one when that was sent).
    razad_shared::delta::ElemHashes merge_base(const razad_shared::delta::ProjectDelta& changes) const;
    // The copy's changes are on the server as the copy holds them now (an acknowledged upload under
    // the copy's lock, or the server had them already): nothing counts as changed here any more, and
    // those lists are the base a later merge compares with. The base's number stays: whatever the
    // server changed up to the upload is the copy's own.
    void uploaded();
    // After the user has compared the copy element by element with the server's state `server`,
    // which holds every change up to `seq`, and decided its walls, points and zones: that state is
    // the copy's base now, so that a later merge takes only what others change after it (an element
    // kept here that the server lacked has the base `kKeptHere`). The floor list and the device
    // list, which the comparison does not show, become the server's where they were not changed
    // here (neither the copy's flags nor its earlier base say so); where they were, the copy's own
    // go up. Nothing counts as sent any more.
    void reconcile_base(const razad_shared::model::Project& server, std::uint64_t seq);

    bool operator==(const OfflineProject&) const = default;
    static constexpr std::string_view json_name = "OfflineProject";
    template <class R = OfflineProject>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple_cat(std::tuple{field("project", &R::project, required)},
                              json_state_fields<R>(),
                              std::tuple{field("base_seq", &R::base_seq, skip_default),
                                         field("base_hashes", &R::base_hashes, skip_default),
                                         field("sent_hashes", &R::sent_hashes, skip_default)});
    }
};

// Gives the floors `after` what `before` knew of their plan images: a floor that had a plan keeps
// it, and keeps its plan hash where the floor in `after` names none.
void keep_plan_facts(std::vector<razad_shared::model::Floor>& after,
                     const std::vector<razad_shared::model::Floor>& before);

// A value that is read as a `T` would be and refused where a `T` is, but not kept: a list is
// read one item at a time, each dropped again. Lets a header read a copy's file by the whole
// copy's own declaration, so that the two accept the same files.
template <class T>
struct Checked {
    bool operator==(const Checked&) const = default;
};

// What the project list and the sync steps read of a copy's project: no plan element.
struct ProjectHeader {
    using Project = razad_shared::model::Project;
    std::string id;
    std::string name;
    std::string updated_at;
    std::int32_t threshold_dbm = -85;
    std::vector<razad_shared::model::Floor> floors;  // empty: one implicit floor "main"
    std::optional<std::string> locked_by;  // who holds the project locked, as the copy was taken
    // The project's other values, read as in a whole copy and not kept.
    Checked<decltype(Project::customer_name)> customer_name;
    Checked<decltype(Project::address)> address;
    Checked<decltype(Project::inspector)> inspector;
    Checked<decltype(Project::description)> description;
    Checked<decltype(Project::points)> points;
    Checked<decltype(Project::walls)> walls;
    Checked<decltype(Project::has_plan)> has_plan;
    Checked<decltype(Project::created_at)> created_at;
    Checked<decltype(Project::inspectors)> inspectors;
    Checked<decltype(Project::locked_by_name)> locked_by_name;
    Checked<decltype(Project::locked_at)> locked_at;
    Checked<decltype(Project::order_number)> order_number;
    Checked<decltype(Project::building)> building;
    Checked<decltype(Project::logo)> logo;
    Checked<decltype(Project::web_hidden)> web_hidden;
    Checked<decltype(Project::devices)> devices;
    Checked<decltype(Project::zones)> zones;
    Checked<decltype(Project::my_access)> my_access;
    Checked<decltype(Project::live_users)> live_users;

    bool operator==(const ProjectHeader&) const = default;
    static constexpr std::string_view json_name = Project::json_name;
    // The project's own keys, flags and order.
    template <class R = ProjectHeader>
    static constexpr auto json_fields() {
        return Project::json_fields<R>();
    }
};

// What the project list holds of a copy: its state and its project's header, read from the copy's
// file without the plan's elements. It is no copy: the store saves whole copies only, and whatever
// changes a copy reads the whole one first.
struct CopyHeader : CopyState {
    ProjectHeader project;
    // The base, read as in a whole copy and not kept.
    Checked<decltype(OfflineProject::base_seq)> base_seq;
    Checked<decltype(OfflineProject::base_hashes)> base_hashes;
    Checked<decltype(OfflineProject::sent_hashes)> sent_hashes;

    CopyHeader() = default;
    // The header of a whole copy.
    CopyHeader(const OfflineProject& copy);

    bool operator==(const CopyHeader&) const = default;
    static constexpr std::string_view json_name = OfflineProject::json_name;
    // The whole copy's own keys, flags and order: a header reads where the whole copy does.
    template <class R = CopyHeader>
    static constexpr auto json_fields() {
        return OfflineProject::json_fields<R>();
    }
};

// ---------------------------------------------------------------------------------------------
// The store

// The offline copies of one user on one server: the folder "offline/<16 hex>" in the
// configuration folder, one sealed file per copy ("<id>.project"), per plan image ("<id>.plan",
// "<id>.plan-<floor id>") and map image ("<id>.map"), and the sub-store "cache" of kept copies.
// A plain value; every operation goes to the disk.
class OfflineStore {
public:
    explicit OfflineStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The store of the server address and user name, both trimmed and lower-cased (trailing '/'
    // removed from the address); none when the configuration folder is unknown. Creates nothing.
    static std::optional<OfflineStore> open(std::string_view server, std::string_view user);

    const std::filesystem::path& dir() const { return dir_; }
    // The sub-store of kept copies.
    OfflineStore cache_store() const { return OfflineStore(dir_ / "cache"); }

    // The path of the project's file with `ext`; a project id that is not 1 to 80 ASCII letters,
    // digits and '-' fails with "Ungültige Projekt-ID: <id>".
    Result<std::filesystem::path> file(std::string_view id, std::string_view ext) const;

    // Every readable copy, newest `updated_at` first (equal stamps in folder order); unreadable and
    // foreign files are left out.
    std::vector<OfflineProject> list() const;
    // The header of every readable copy, in the order of `list`: it reads where the whole copy
    // reads, but keeps no plan element (each is read and dropped again).
    std::vector<CopyHeader> headers() const;
    // The number of copy files, readable or not, without reading any (0 without a folder).
    std::size_t count() const;
    // The names, sizes and times of writing of the copy files, without reading any: changes
    // whenever a copy is written, removed or renamed.
    std::string stamp() const;
    // The copy of the project; none when it is missing or unreadable.
    std::optional<OfflineProject> load(std::string_view id) const;
    // Writes the copy under its project's id.
    Status save(const OfflineProject& copy) const;
    // Deletes the copy with its plan and map images; failures are ignored.
    void remove(std::string_view id) const;

    bool has_floor_plan(std::string_view id, std::string_view floor_id) const;
    std::optional<std::string> load_floor_plan(std::string_view id, std::string_view floor_id) const;
    Status save_floor_plan(std::string_view id, std::string_view floor_id, std::string_view image) const;
    void remove_floor_plan(std::string_view id, std::string_view floor_id) const;

    bool has_map(std::string_view id) const;
    std::optional<std::string> load_map(std::string_view id) const;
    Status save_map(std::string_view id, std::string_view image) const;

private:
    Result<std::filesystem::path> plan_file(std::string_view id, std::string_view floor_id) const;
    // The entries named "<something>.project", in folder order.
    std::vector<std::filesystem::path> copy_files() const;

    std::filesystem::path dir_;
};

// The kept copies that offline work brings into a store beside the store's own copies `own`, in
// the order of `kept`: those of projects the store holds no copy of and nobody holds locked.
std::vector<std::string> kept_for_offline(const std::vector<CopyHeader>& own, const std::vector<CopyHeader>& kept);

// The number of projects offline work lists for `store`: its own copies and the kept copies of its
// cache that it brings along.
std::size_t offline_projects(const OfflineStore& store);

// The headers of one user's copies, newest first: what the program keeps of its copies while it
// runs. A change to a copy goes through `update`, which reads the whole copy from the store.
class CopyHeaders : public std::vector<CopyHeader> {
public:
    using std::vector<CopyHeader>::vector;
    using std::vector<CopyHeader>::operator=;
    CopyHeaders(std::vector<CopyHeader> headers) : std::vector<CopyHeader>(std::move(headers)) {}
    // The headers of whole copies, in their order.
    CopyHeaders& operator=(const std::vector<OfflineProject>& copies);

    // The header of the project's copy; none when it has none.
    const CopyHeader* find(std::string_view id) const;

    // The whole copy of a listed project from `store`. Fails with "Kein Offline-Speicher
    // verfügbar", "Projekt ist nicht offline vorhanden" or "Lokale Kopie nicht lesbar".
    Result<OfflineProject> load(const std::optional<OfflineStore>& store, std::string_view id) const;

    // Changes the whole copy of a listed project: reads it from `store`, lets `change` work on it
    // and, when `change` gives true, saves it and lists its new header. The copy as it now is;
    // fails with the messages of `load` or of the store's `save`, and the copy on disk and its
    // header then stay as they were.
    template <class Change>
    Result<OfflineProject> update(const std::optional<OfflineStore>& store, std::string_view id, Change&& change) {
        Result<OfflineProject> copy = load(store, id);
        if (!copy || !change(*copy)) return copy;
        if (Status saved = store->save(*copy); !saved) return std::move(saved).take_error();
        put(*copy);
        return copy;
    }

    // Lists the header of a copy that was just saved: in place of the project's header, or first.
    void put(const OfflineProject& copy);
};

}  // namespace veriroz_razad::offline

// The writer and reader of a copy and the reader of a copy's header are built once, in
// "app/sync/offline.cpp".
namespace razad_shared::json {
template <class T>
struct Codec<veriroz_razad::offline::Checked<T>> {
    static void read(Element e, veriroz_razad::offline::Checked<T>&);
};
extern template void write_value<veriroz_razad::offline::OfflineProject>(Writer&,
                                                                         const veriroz_razad::offline::OfflineProject&);
extern template void read_value<veriroz_razad::offline::OfflineProject>(Element,
                                                                       veriroz_razad::offline::OfflineProject&);
extern template void read_value<veriroz_razad::offline::CopyHeader>(Element, veriroz_razad::offline::CopyHeader&);
}  // namespace razad_shared::json
