/*
 * Keeps project copies as sealed files, in one folder per server and user, and tracks for a copy
 * which element values the server is known to hold. OfflineStore builds a file name from a checked
 * id, turns the copy into JSON and writes it through write_sealed; reading goes the same way back
 * and also checks that name and content belong together. For merging, set_base or reconcile_base
 * records the server's element hashes, note_sent adds the values sent since, and merge_base
 * derives from both the base for incoming changes. CopyHeaders holds short headers in memory and
 * loads the full copy on demand.
 */
#include "app/sync/offline.h"

#include <algorithm>
#include <system_error>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/seal.h"
#include "platform/uuid.h"
#include "shared/hash.h"
#include "shared/json_read.h"
#include "shared/text.h"

namespace veriroz_razad::offline {

namespace fs = std::filesystem;
namespace text = razad_shared::text;
using razad_platform::fail;
using razad_shared::delta::ElemHashes;
using razad_shared::delta::ElemKey;
using razad_shared::model::Floor;

// ---------------------------------------------------------------------------------------------
// Sealed files

namespace {

// The protection takes at most a 32-bit count of bytes.
bool too_large(std::size_t size) { return size >= (std::uint64_t{1} << 32); }

razad_platform::Error unprotect_failure() { return fail("Entschlüsseln fehlgeschlagen (anderer Windows-Benutzer?)"); }

}  // namespace

namespace protect {

// Both directions pass the same size check before the platform is called, and a failure of the
// platform comes back as a message for the user instead of its own error.
Result<std::string> call(std::string_view data, Direction direction) {
    if (too_large(data.size())) return fail("Datei zu gross");
    if (direction == Direction::Unprotect) {
        auto out = razad_platform::unseal(data);
        return out ? std::move(out) : unprotect_failure();
    }
    auto out = razad_platform::seal(data);
    return out ? std::move(out) : fail("Verschlüsseln fehlgeschlagen");
}

// Header and protected data stay two separate strings, so write_sealed can hand them over as two
// pieces without joining them into a second large buffer.
Result<Sealed> seal(std::string_view data) {
    auto sealed = call(data, Direction::Protect);
    if (!sealed) return std::move(sealed).take_error();
    return Sealed{kSealedHeader, std::move(*sealed)};
}

Result<std::string> open(std::string_view data) { return call(data, Direction::Unprotect); }

}  // namespace protect

namespace {

// Tells a folder that could not be created from a file that could not be written; write_sealed
// also builds a Folder failure by hand so that both ways give the same text.
razad_platform::Error write_failure(razad_platform::ReplaceFailure failure) {
    return fail((failure.step == razad_platform::ReplaceFailure::Folder ? "Offline-Ordner nicht anlegbar: "
                                                                         : "Offline speichern fehlgeschlagen: ") +
                razad_platform::errno_text(failure.err));
}

// The header at the start of the file decides how it is read: a sealed file is unprotected, a
// plain one only loses its header. With `strict` a plain file is refused before its header is even
// looked at.
Result<std::string> read_sealed_as(const fs::path& path, bool strict) {
    auto bytes = razad_platform::read_bytes(path);
    if (!bytes) return bytes;
    std::string_view all = *bytes;
    if (all.starts_with(kSealedHeader)) {
        // Unprotected where it was read: no second buffer of the file's size.
        if (too_large(all.size() - kSealedHeader.size())) return fail("Datei zu gross");
        // Works on the buffer that `all` looks into, starting behind the header; `all` must not be
        // used after this call.
        if (!razad_platform::unseal_in_place(*bytes, kSealedHeader.size())) return unprotect_failure();
        return bytes;
    }
    if (strict) return fail("Datei nicht mit dem Windows-Konto verschlüsselt");
    if (!all.starts_with(kPlainHeader)) return fail("Unbekanntes Dateiformat");
    // From here on `all` is stale too: the erase shifts the content to the front of the buffer.
    bytes->erase(0, kPlainHeader.size());
    return bytes;
}

}  // namespace

// The content is sealed before the target is touched, so a failed sealing leaves an earlier file
// as it was. A bare file name without a folder is refused, since there would be no folder to
// create.
Status write_sealed(const fs::path& target, std::string_view content) {
    if (!target.has_parent_path()) return fail("Ungültiger Pfad");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return write_failure({razad_platform::ReplaceFailure::Folder, ec.value()});
    auto sealed = protect::seal(content);
    if (!sealed) return std::move(sealed).take_error();
    // Views into `sealed`, which therefore has to live until replace_file has returned.
    const std::string_view pieces[] = {sealed->header, sealed->data};
    // Only this user may read the file, as in a private profile folder.
    if (auto failed = razad_platform::replace_file(target, pieces, 0600)) return write_failure(*failed);
    return {};
}

Result<std::string> read_sealed(const fs::path& path) { return read_sealed_as(path, false); }

Result<std::string> read_sealed_strict(const fs::path& path) { return read_sealed_as(path, true); }

// ---------------------------------------------------------------------------------------------
// Ids and file names

std::string new_local_id() { return "local-" + razad_platform::new_uuid_v4(); }

bool is_local_id(std::string_view id) { return id.starts_with("local-"); }

// Gives the file extension for a floor's plan: "main" becomes "plan", another valid id such as
// "f2" becomes "plan-f2". OfflineStore::remove relies on this form to find the plans of all
// floors.
Result<std::string> plan_ext(std::string_view floor_id) {
    if (floor_id == "main") return std::string("plan");
    if (!razad_shared::model::valid_floor_id(floor_id)) return fail("Ungültige Etage: " + std::string(floor_id));
    return "plan-" + std::string(floor_id);
}

// ---------------------------------------------------------------------------------------------
// The copy record

bool CopyState::has_local_changes() const {
    return floor_changed || plan_changed || floors_changed || !changed_plans.empty();
}

razad_shared::delta::Lists OfflineProject::lists() const {
    return {project.walls, project.points, project.zones, project.floors, project.devices};
}

// Turns the stored list into a map for lookups; should an element be listed twice, the later entry
// counts.
ElemHashes OfflineProject::base_map() const {
    ElemHashes map;
    map.reserve(base_hashes.size());
    for (const auto& [kind, id, hash] : base_hashes) map.insert_or_assign(ElemKey{kind, id}, hash);
    return map;
}

// Takes the project as it stands now for the state the server has at `seq`, so it must be called
// only when the two agree. Values noted as sent belong to the earlier base and go with it. Without
// a sequence number the copy is left with no base at all.
void OfflineProject::set_base(std::optional<std::uint64_t> seq) {
    base_seq = seq;
    base_hashes.clear();
    sent_hashes.clear();
    if (!seq) return;
    auto hashes = razad_shared::delta::elem_hashes(project.walls, project.points, project.zones, project.floors,
                                                   project.devices);
    base_hashes.reserve(hashes.size());
    for (auto& [key, hash] : hashes) base_hashes.emplace_back(key.first, key.second, std::move(hash));
    // The hash map gives its entries in no particular order; sorting by kind, id and hash makes
    // the stored list independent of that.
    std::stable_sort(base_hashes.begin(), base_hashes.end());
}

// Notes every element that differs from the base as sent, a deleted one with an empty hash; true
// only when something new was noted. Example: the base has a=h1 and b=h1, the copy now a=h2 and no
// b: (a, h2) and (b, "") are noted. A second call without further edits returns false; after an
// edit to a=h3, (a, h3) is added beside (a, h2).
bool OfflineProject::note_sent() {
    if (!base_seq) return false;
    const ElemHashes base = base_map();
    const ElemHashes now = razad_shared::delta::elem_hashes(project.walls, project.points, project.zones,
                                                            project.floors, project.devices);
    std::vector<BaseHash> noted;
    for (const auto& [key, hash] : now)
        if (auto was = base.find(key); was == base.end() || was->second != hash)
            noted.emplace_back(key.first, key.second, hash);
    for (const auto& [key, hash] : base)
        if (!now.contains(key)) noted.emplace_back(key.first, key.second, std::string());
    // The binary search needs `sent_hashes` sorted, so the new entries are appended only after
    // this step.
    std::erase_if(noted,
                  [&](const BaseHash& t) { return std::binary_search(sent_hashes.begin(), sent_hashes.end(), t); });
    if (noted.empty()) return false;
    for (BaseHash& t : noted) sent_hashes.push_back(std::move(t));
    // Restores the order that the search above needs at the next call, and the lower_bound in
    // merge_base as well.
    std::sort(sent_hashes.begin(), sent_hashes.end());
    return true;
}

// The current content becomes the base under the unchanged sequence number, which also empties the
// list of sent values. A copy without a base only has its flags cleared.
void OfflineProject::uploaded() {
    floor_changed = plan_changed = floors_changed = devices_changed = false;
    changed_plans.clear();
    if (!base_seq) return;
    const std::optional<std::uint64_t> seq = base_seq;
    set_base(seq);
}

// Makes the server's state the new base while keeping the copy's own elements. Only the floor list
// and the device list are taken over as a whole, and only where they differ and were not changed
// here.
void OfflineProject::reconcile_base(const razad_shared::model::Project& server, std::uint64_t seq) {
    using razad_shared::delta::ElemKind;
    // Has to be read before `base_hashes` is cleared below: changed_here compares against this
    // earlier base.
    const ElemHashes was = base_map();
    const ElemHashes there =
        razad_shared::delta::elem_hashes(server.walls, server.points, server.zones, server.floors, server.devices);
    const ElemHashes here = razad_shared::delta::elem_hashes(project.walls, project.points, project.zones,
                                                             project.floors, project.devices);
    // Changed here as the flag says, or as the earlier base tells (a copy's flag for its devices may
    // be missing).
    auto changed_here = [&](ElemKind whole, bool flag) {
        // Example: the earlier base has d1 for the devices, the copy now d2 and no flag set:
        // changed here, so the copy's list stays. If the earlier base has no entry, the flag alone
        // decides. The at() calls need elem_hashes to give an entry for the whole list in any
        // case, since a missing key throws.
        auto known = was.find(ElemKey{whole, ""});
        return flag || (known != was.end() && here.at(ElemKey{whole, ""}) != known->second);
    };
    const ElemKey floors{ElemKind::Floors, ""}, devices{ElemKind::Devices, ""};
    if (here.at(floors) != there.at(floors) && !changed_here(ElemKind::Floors, floors_changed)) {
        // The old floors are set aside first, because what they know of their plans is carried
        // over into the server's list.
        std::vector<Floor> mine = std::move(project.floors);
        project.floors = server.floors;
        keep_plan_facts(project.floors, mine);
    }
    if (here.at(devices) != there.at(devices) && !changed_here(ElemKind::Devices, devices_changed)) {
        project.devices = server.devices;
        devices_changed = false;
    }
    base_seq = seq;
    base_hashes.clear();
    base_hashes.reserve(there.size());
    for (const auto& [key, hash] : there) base_hashes.emplace_back(key.first, key.second, hash);
    // An element the server lacks gets kKeptHere in place of a hash, so the base still has an
    // entry for it and does not treat it as unknown.
    for (const auto& [key, hash] : here)
        if (!there.contains(key)) base_hashes.emplace_back(key.first, key.second, std::string(kKeptHere));
    std::stable_sort(base_hashes.begin(), base_hashes.end());
    sent_hashes.clear();
}

// Matches floors by id and only adds knowledge. A floor without plan or hash takes both from its
// earlier self, while a hash already set in `after` stays. Floors found only in `before` are not
// brought back.
void keep_plan_facts(std::vector<Floor>& after, const std::vector<Floor>& before) {
    for (Floor& f : after) {
        auto was = std::find_if(before.begin(), before.end(), [&](const Floor& b) { return b.id == f.id; });
        if (was == before.end()) continue;
        f.has_plan = f.has_plan || was->has_plan;
        if (!f.plan_hash) f.plan_hash = was->plan_hash;
    }
}

// Gives the base against which `changes` are to be merged: the stored one, corrected by what this
// copy has sent since. Example: base a=h1, sent a=h2. If the server reports a=h2, the base becomes
// h2, so the copy's own edit does not come back as a foreign one. If it reports h3 alone, the base
// stays h1.
ElemHashes OfflineProject::merge_base(const razad_shared::delta::ProjectDelta& changes) const {
    ElemHashes base = base_map();
    if (sent_hashes.empty()) return base;
    const ElemHashes local = razad_shared::delta::elem_hashes(project.walls, project.points, project.zones,
                                                              project.floors, project.devices);
    std::vector<const razad_shared::delta::ElemChange*> order;
    order.reserve(changes.changes.size());
    for (const auto& c : changes.changes) order.push_back(&c);
    // In server order, so that with several own values reported for one element the latest one
    // ends up in the base. The sort moves pointers, not the changes.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->seq < b->seq; });
    for (const auto* c : order) {
        const ElemKey key{c->kind, c->id};
        // An empty hash sorts before any other, so this finds the element's first entry, a noted
        // deletion included; the loop below extends the range to its last.
        auto first = std::lower_bound(sent_hashes.begin(), sent_hashes.end(), BaseHash{c->kind, c->id, std::string()});
        auto last = first;
        while (last != sent_hashes.end() && std::get<0>(*last) == c->kind && std::get<1>(*last) == c->id) ++last;
        if (first == last) continue;  // never sent from here
        // A deletion is compared as an empty string, the form in which note_sent stores it.
        const std::string value = c->deleted ? std::string() : c->hash;
        auto own = std::find_if(first, last, [&](const BaseHash& t) { return std::get<2>(t) == value; });
        if (own != last) {
            // The server holds what this copy sent.
            if (value.empty())
                base.erase(key);
            else
                base.insert_or_assign(key, value);
            continue;
        }
        // Someone changed it after it went up from here. An element the base lacks came onto the
        // server only from here, so one of the values sent from here is its base; which one the
        // server had is not known, so the copy's own value is that base only when it is the only
        // one sent: otherwise the copy's value stays as a conflict, never replaced unseen.
        if (base.contains(key)) continue;
        auto mine = local.find(key);
        // Prefers a sent value that differs from the copy's present one. Example: b was sent as
        // h1, then h2, the copy has h2 and the server reports h3: the base becomes h1, so both
        // sides count as changed. Had only h2 been sent, the fallback below would take h2, and the
        // copy would count as unchanged.
        auto sent = std::find_if(first, last, [&](const BaseHash& t) {
            return !std::get<2>(t).empty() && (mine == local.end() || std::get<2>(t) != mine->second);
        });
        if (sent == last) sent = std::find_if(first, last, [](const BaseHash& t) { return !std::get<2>(t).empty(); });
        // If only a deletion was noted, there is no value to use and the base goes on without the
        // element.
        if (sent != last) base.insert_or_assign(key, std::get<2>(*sent));
    }
    return base;
}

// ---------------------------------------------------------------------------------------------
// The store

namespace {

// The store's id rule: a project id that names files.
bool valid_project_id(std::string_view id) { return text::is_plain_id(id, 80); }

// Trimmed, without trailing '/', lower-cased: one folder however the address was typed.
std::string store_key(std::string_view server, std::string_view user) {
    // Trimming comes first, as a blank behind the last '/' would keep the loop from removing it.
    // Example: " HOST// " and "User" give "host|user".
    std::string_view s = text::trim(server);
    while (s.ends_with('/')) s.remove_suffix(1);
    return text::to_lower(s) + "|" + text::to_lower(text::trim(user));
}

// The copy in a sealed file of `store` (whole or its header); none when it cannot be read, or when
// the file is not the one the store keeps that copy's project in: a copy file renamed or copied
// over by hand holds another project than its name says, and is neither listed nor opened as the
// project it is named for.
template <class Copy = OfflineProject>
std::optional<Copy> read_copy(const OfflineStore& store, const fs::path& path) {
    auto content = read_sealed(path);
    if (!content) return std::nullopt;
    auto copy = razad_shared::json::from_owned_text<Copy>(std::move(*content));
    if (!copy) return std::nullopt;
    // An unusable id inside the file makes this fail, which counts as unreadable too. The paths
    // from copy_files and from file() are both the store's folder joined with a name, so comparing
    // them directly is enough.
    const Result<fs::path> own = store.file(copy->project.id, "project");
    if (!own || *own != path) return std::nullopt;
    return std::move(*copy);
}

// Every readable copy (whole or its header) in the files of `store`, newest `updated_at` first.
template <class Copy>
std::vector<Copy> read_copies(const OfflineStore& store, const std::vector<fs::path>& files) {
    // A file that cannot be read is left out without a message, so the result may be shorter than
    // the list of files.
    std::vector<Copy> copies;
    for (const fs::path& path : files)
        if (auto copy = read_copy<Copy>(store, path)) copies.push_back(std::move(*copy));
    std::stable_sort(copies.begin(), copies.end(),
                     [](const Copy& a, const Copy& b) { return a.project.updated_at > b.project.updated_at; });
    return copies;
}

// "x.project" and "a.b.project", not ".project" or "x.projects".
bool names_a_copy(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && std::string_view(name).substr(dot + 1) == "project";
}

}  // namespace

// Only works out the folder and creates nothing; write_sealed makes it at the first save. Hashing
// the key gives a name free of the characters an address contains. None when there is no
// configuration folder.
std::optional<OfflineStore> OfflineStore::open(std::string_view server, std::string_view user) {
    std::string key = store_key(server, user);
    auto config = razad_platform::config_dir();
    if (!config) return std::nullopt;
    return OfflineStore(*config / "offline" / razad_shared::hash::fnv1a_hex(key));
}

// Checks the id before it becomes part of a path, but not `ext`: the callers here pass a fixed
// word or the result of plan_ext. Example: "p1" and "project" give "p1.project".
Result<fs::path> OfflineStore::file(std::string_view id, std::string_view ext) const {
    if (!valid_project_id(id)) return fail("Ungültige Projekt-ID: " + std::string(id));
    std::string name(id);
    name += '.';
    name += ext;
    return dir_ / name;
}

Result<fs::path> OfflineStore::plan_file(std::string_view id, std::string_view floor_id) const {
    auto ext = plan_ext(floor_id);
    if (!ext) return std::move(ext).take_error();
    return file(id, *ext);
}

// Uses the error code forms throughout, since a plain ++ on the iterator could throw. A missing
// folder gives an empty list; an error on the way ends the search with what was found so far.
std::vector<fs::path> OfflineStore::copy_files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
        if (names_a_copy(it->path().filename().native())) out.push_back(it->path());
    return out;
}

std::vector<OfflineProject> OfflineStore::list() const { return read_copies<OfflineProject>(*this, copy_files()); }

std::vector<CopyHeader> OfflineStore::headers() const { return read_copies<CopyHeader>(*this, copy_files()); }

// Goes by file names alone and opens nothing, so it also counts copies that list() and headers()
// leave out as unreadable.
std::size_t OfflineStore::count() const { return copy_files().size(); }

// A text to compare with an earlier one: it changes when a copy is added, removed or written with
// another size or time, without any file being opened. A file that vanishes meanwhile gives the
// library's error values instead of an exception.
std::string OfflineStore::stamp() const {
    std::string stamp;
    for (const fs::path& path : copy_files()) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        const auto written = fs::last_write_time(path, ec).time_since_epoch().count();
        stamp += path.filename().native() + ' ' + std::to_string(size) + ' ' + std::to_string(written) + '\n';
    }
    return stamp;
}

std::optional<OfflineProject> OfflineStore::load(std::string_view id) const {
    auto path = file(id, "project");
    if (!path) return std::nullopt;
    return read_copy(*this, *path);
}

// The name comes from the id inside the copy, which is what read_copy later demands.
Status OfflineStore::save(const OfflineProject& copy) const {
    auto path = file(copy.project.id, "project");
    if (!path) return std::move(path).take_error();
    return write_sealed(*path, razad_shared::json::compact(copy));
}

// The id is checked first, so the file() results below can be dereferenced without a test.
// Failures to delete are ignored, and a file that does not exist is none.
void OfflineStore::remove(std::string_view id) const {
    if (!valid_project_id(id)) return;
    std::error_code ec;
    // The "project" file goes first: without it the remaining files no longer show up as a copy.
    for (std::string_view ext : {"project", "plan", "map"}) fs::remove(*file(id, ext), ec);
    // Temporary files ("<id>.<hex>.tmp") of a write still at work stay; those a killed save left
    // behind go, since the copy is not written again.
    razad_platform::remove_stale_siblings(*file(id, "project"));
    // The plans of the other floors.
    std::string prefix = std::string(id) + ".plan-";
    // Collected before deleting, because it is unspecified whether a running directory iterator
    // notices files removed meanwhile.
    std::vector<fs::path> plans;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().native().starts_with(prefix)) plans.push_back(it->path());
    for (const fs::path& plan : plans) fs::remove(plan, ec);
}

namespace {

// Takes the Result as it comes from file() or plan_file(), so a refused id simply reads as "not
// there".
bool is_file(const Result<fs::path>& path) {
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

std::optional<std::string> load_file(const Result<fs::path>& path) {
    if (!path) return std::nullopt;
    auto content = read_sealed(*path);
    if (!content) return std::nullopt;
    return std::move(*content);
}

// Unlike the two helpers above, passes on the error of a refused id, so the caller learns why
// nothing was saved.
Status save_file(Result<fs::path> path, std::string_view content) {
    if (!path) return std::move(path).take_error();
    return write_sealed(*path, content);
}

}  // namespace

bool OfflineStore::has_floor_plan(std::string_view id, std::string_view floor_id) const {
    return is_file(plan_file(id, floor_id));
}

std::optional<std::string> OfflineStore::load_floor_plan(std::string_view id, std::string_view floor_id) const {
    return load_file(plan_file(id, floor_id));
}

Status OfflineStore::save_floor_plan(std::string_view id, std::string_view floor_id, std::string_view image) const {
    return save_file(plan_file(id, floor_id), image);
}

void OfflineStore::remove_floor_plan(std::string_view id, std::string_view floor_id) const {
    auto path = plan_file(id, floor_id);
    std::error_code ec;
    if (path) fs::remove(*path, ec);
}

bool OfflineStore::has_map(std::string_view id) const { return is_file(file(id, "map")); }

std::optional<std::string> OfflineStore::load_map(std::string_view id) const { return load_file(file(id, "map")); }

Status OfflineStore::save_map(std::string_view id, std::string_view image) const {
    return save_file(file(id, "map"), image);
}

// ---------------------------------------------------------------------------------------------
// The headers the program holds

CopyHeader::CopyHeader(const OfflineProject& copy) : CopyState(copy) {
    // The base class takes over the change state; of the project only these fields are copied, and
    // its other lists stay empty. A field the header is to show must be added here as well, or
    // headers made from a copy in memory will lack it.
    project.id = copy.project.id;
    project.name = copy.project.name;
    project.updated_at = copy.project.updated_at;
    project.threshold_dbm = copy.project.threshold_dbm;
    project.floors = copy.project.floors;
    project.locked_by = copy.project.locked_by;
}

// Gives the ids of kept copies that are not locked and have no copy in `own`, in the order of
// `kept`. Example: own has a, kept has a, b and a locked c: the result is b.
std::vector<std::string> kept_for_offline(const std::vector<CopyHeader>& own, const std::vector<CopyHeader>& kept) {
    std::vector<std::string> ids;
    for (const CopyHeader& copy : kept) {
        const std::string& id = copy.project.id;
        const auto same = [&](const CopyHeader& c) { return c.project.id == id; };
        if (!copy.project.locked_by && std::none_of(own.begin(), own.end(), same)) ids.push_back(id);
    }
    return ids;
}

// A project present in both stores counts once, since kept_for_offline leaves out those already in
// `own`.
std::size_t offline_projects(const OfflineStore& store) {
    const std::vector<CopyHeader> own = store.headers();
    return own.size() + kept_for_offline(own, store.cache_store().headers()).size();
}

CopyHeaders& CopyHeaders::operator=(const std::vector<OfflineProject>& copies) {
    assign(copies.begin(), copies.end());
    return *this;
}

// The pointer leads into the list itself and is valid only until the next put() or assignment,
// which may move the elements.
const CopyHeader* CopyHeaders::find(std::string_view id) const {
    for (const CopyHeader& header : *this)
        if (header.project.id == id) return &header;
    return nullptr;
}

// The header list decides first: a copy that lies in the store but has no header here is not
// loaded. The file may have gone or become unreadable since the header was made, hence the
// separate message after loading.
Result<OfflineProject> CopyHeaders::load(const std::optional<OfflineStore>& store, std::string_view id) const {
    if (!store) return fail("Kein Offline-Speicher verfügbar");
    if (!find(id)) return fail("Projekt ist nicht offline vorhanden");
    std::optional<OfflineProject> copy = store->load(id);
    if (!copy) return fail("Lokale Kopie nicht lesbar");
    return std::move(*copy);
}

// A known project keeps its place, a new one goes to the front: with a, b in the list, putting b
// leaves the order, putting c gives c, a, b. Changes only the list in memory; saving is up to the
// caller.
void CopyHeaders::put(const OfflineProject& copy) {
    for (CopyHeader& header : *this)
        if (header.project.id == copy.project.id) {
            header = copy;
            return;
        }
    insert(begin(), copy);
}

}  // namespace veriroz_razad::offline

namespace razad_shared::json {
// Reads the value only to have it checked and then drops it; the target stays untouched. The items
// of a list are read one at a time into a temporary, so a long list is checked without being held
// as a whole.
template <class T>
void Codec<veriroz_razad::offline::Checked<T>>::read(Element e, veriroz_razad::offline::Checked<T>&) {
    if constexpr (detail::is_vector<T>::value) {
        if (e.type() != ElementType::ARRAY) invalid_type(e, "a sequence");
        for (Element item : as_array(e)) {
            typename T::value_type one{};
            read_value(item, one);
        }
    } else {
        T value{};
        read_value(e, value);
    }
}

// CopyHeader further down gets only a reader: save() writes whole copies, and headers are read
// from those same files.
template void write_value<veriroz_razad::offline::OfflineProject>(Writer&, const veriroz_razad::offline::OfflineProject&);
template void read_value<veriroz_razad::offline::OfflineProject>(Element,
                                                                veriroz_razad::offline::OfflineProject&);
template void read_value<veriroz_razad::offline::CopyHeader>(Element, veriroz_razad::offline::CopyHeader&);
}  // namespace razad_shared::json
