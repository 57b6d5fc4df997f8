// Check-out, check-in and pushing changes; the project list with its cache; the element changes of
// one project and fresh kept copies.
#include "app/sync/api_sync.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "app/api/api_read.h"
#include "basis/settings.h"
#include "shared/model_sync.h"

namespace veriroz_razad::api {

RAZAD_SEND_JSON(std::vector<model::ProjectDeltaItem>)
RAZAD_SEND_JSON(razad_shared::delta::ProjectDelta)

using razad_platform::fail;
using http::Method;

namespace {

// A JSON call to the request path, answered by a T; a refused id in the path sends nothing.
template <class T>
Result<T> call(http::Client& c, const Session& s, Method m, const ApiPath& path) {
    return send_json<T>(c, prepare(s, m, path));
}
template <class T, class Body>
Result<T> call(http::Client& c, const Session& s, Method m, const ApiPath& path, const Body& body) {
    auto request = prepare(s, m, path);
    return send_json<T>(c, std::move(with_json(request, body)));
}

ApiPath project_path(std::string_view id) { return api_path({"/api/projects/", project_id(id)}); }
ApiPath lock_path(std::string_view id) { return api_path({"/api/projects/", project_id(id), "/lock"}); }
ApiPath floors_path(std::string_view id) { return api_path({"/api/projects/", project_id(id), "/floors"}); }

Result<model::Project> lock(http::Client& c, const Session& s, std::string_view id, Method m) {
    return call<model::Project>(c, s, m, lock_path(id));
}

// Gives the lock back when a check-out or check-in ends early; its outcome does not matter.
void unlock_quietly(http::Client& c, const Session& s, std::string_view id) { (void)lock(c, s, id, Method::Delete); }

// Uploads the plans in order; the first failure ends it. The last answer is the result.
Result<std::optional<model::Project>> upload_plans(http::Client& c, const Progress& progress, const Session& s,
                                                   std::string_view id, std::vector<FloorPlan> plans) {
    std::optional<model::Project> last;
    for (auto& [floor, bytes] : plans) {
        auto uploaded = upload_plan(c, progress, s, id, floor, std::nullopt, std::move(bytes));
        if (!uploaded) return std::move(uploaded).take_error();
        last = std::move(*uploaded);
    }
    return last;
}

// Whether a checked-out copy still holds the lock it was taken with (same holder, same time). It
// can lose it: lifted by someone else, released by an earlier check-in whose answer never arrived,
// or taken anew by a check-in that merged and then failed.
struct LockState {
    enum { Held, Lost, Done } state = Held;
    // Done: the lock is gone but the server already holds the copy's lists; the project as it is.
    std::optional<model::Project> project;
};
Result<LockState> lock_state(http::Client& c, const Session& s, const offline::OfflineProject& copy) {
    auto current = call<model::Project>(c, s, Method::Get, project_path(copy.project.id));
    if (!current) return std::move(current).take_error();
    if (current->locked_by == s.user.id && (!copy.project.locked_at || current->locked_at == copy.project.locked_at))
        return LockState{};
    const model::Project& p = copy.project;
    const model::Project& q = *current;
    if (delta::elem_hashes(p.walls, p.points, p.zones, p.floors, p.devices) ==
        delta::elem_hashes(q.walls, q.points, q.zones, q.floors, q.devices))
        return LockState{LockState::Done, std::move(*current)};
    return LockState{LockState::Lost, std::nullopt};
}

const char* const kLockLost =
    "Die Sperre des Projekts ist nicht mehr gesetzt; nichts hochgeladen, damit Änderungen anderer nicht überschrieben "
    "werden";

const char* const kNoBase =
    "Die Kopie hat keinen Abgleichstand mit dem Server; Änderungen anderer lassen sich nicht zusammenführen, nichts "
    "hochgeladen";

// Why the changes of others cannot be merged into a copy without the lock; none when they can. A
// copy without base gets one from the upload check.
std::optional<std::string> unmergeable(const offline::OfflineProject& copy, bool delta_sync) {
    const char* const no_delta_sync =
        "Änderungen anderer lassen sich nur mit dem Datenabgleich \"Delta-Liste\" zusammenführen; nichts hochgeladen";
    if (copy.cached) {
        if (!delta_sync) return no_delta_sync;
        if (!copy.base_seq) return kNoBase;
        return std::nullopt;
    }
    if (!copy.base_seq) return kLockLost;
    if (!delta_sync) return no_delta_sync;
    return std::nullopt;
}

}  // namespace

bool no_base_to_merge(std::string_view message) { return message == kLockLost || message == kNoBase; }

// ---------------------------------------------------------------------------------------------
// Check-out and check-in

Result<std::string> lock_url(const Session& session, std::string_view project) {
    ApiPath path = lock_path(project);
    if (!path.ok()) return fail(std::string(path.error()));
    return session.base + std::string(path.text());
}

Result<Response::CheckedOut::Copy> check_out(http::Client& client, const Progress& progress, const Session& session,
                                             std::string_view id) {
    auto project = lock(client, session, id, Method::Post);
    if (!project) return std::move(project).take_error();
    Response::CheckedOut::Copy out{std::move(*project), {}, std::nullopt, std::nullopt};
    // The base of the copy, should it ever lose its lock and need a merge.
    if (auto current = fetch_delta(client, session, id, kCurrentSeq)) out.base_seq = current->seq;
    for (const model::Floor& floor : out.project.floors) {
        if (!floor.has_plan) continue;
        auto plan = download_plan(client, progress, session, id, floor.id);
        if (!plan) {
            unlock_quietly(client, session, id);
            return fail("Grundriss \"" + floor.name + "\" nicht ladbar, nicht ausgecheckt: " + plan.error());
        }
        if (*plan) out.plans.emplace_back(floor.id, std::move(**plan));
    }
    if (auto map = download_map(client, session, id); map && *map) out.map = std::move(**map);
    return out;
}

std::vector<delta::Mark> merge_delta(offline::OfflineProject& copy, const delta::ProjectDelta& changes) {
    model::Project& p = copy.project;
    const std::vector<model::Floor> before = p.floors;

    // What an earlier upload of this copy left on the server is the copy's own, not a change of
    // others; a change that leaves an element as the base has it changes nothing for the copy.
    const delta::ElemHashes base = copy.merge_base(changes);
    delta::ProjectDelta news = changes;
    std::erase_if(news.changes, [&](const delta::ElemChange& c) {
        auto b = base.find({c.kind, c.id});
        return c.deleted ? b == base.end() : b != base.end() && b->second == c.hash;
    });
    delta::Lists local{std::move(p.walls), std::move(p.points), std::move(p.zones), std::move(p.floors),
                       std::move(p.devices)};
    delta::Merged merged = delta::merge(base, std::move(local), news);
    p.walls = std::move(merged.lists.walls);
    p.points = std::move(merged.lists.points);
    p.zones = std::move(merged.lists.zones);
    p.floors = std::move(merged.lists.floors);
    p.devices = std::move(merged.lists.devices);
    // A plan image stored here stays known although the server's floor list does not mention it.
    offline::keep_plan_facts(p.floors, before);
    copy.floor_changed = true;
    copy.floors_changed = true;
    return std::move(merged.marks);
}

Result<model::Project> check_in(http::Client& client, const Progress& progress, const Session& session,
                                const offline::OfflineProject& copy, std::vector<FloorPlan> plans,
                                std::optional<std::string>& created_id, std::vector<delta::Mark>& marks) {
    offline::OfflineProject w = copy;
    std::string id = w.project.id;
    if (w.is_new) {
        auto created = call<model::Project>(client, session, Method::Post, "/api/projects", w.project.to_input());
        if (!created) return std::move(created).take_error();
        id = created->id;
        created_id = id;
        auto locked = lock(client, session, id, Method::Post);
        if (!locked) return std::move(locked).take_error();
    } else {
        bool held = !w.cached;  // a checked-out copy holds the lock, unless it lost it
        if (held && (w.floors_changed || w.floor_changed || !plans.empty())) {
            auto lock_now = lock_state(client, session, w);
            if (!lock_now) return std::move(lock_now).take_error();
            if (lock_now->state == LockState::Done) return std::move(*lock_now->project);
            held = lock_now->state == LockState::Held;
        }
        if (!held) {
            // Without the lock others may have changed the project since the copy was taken: its
            // lists go up only over a merge with their changes.
            const bool lists_changed = w.floor_changed || w.floors_changed;
            const bool delta_sync = razad_basis::settings::Settings::load().delta_sync;
            if (lists_changed)
                if (std::optional<std::string> refused = unmergeable(w, delta_sync)) return fail(std::move(*refused));
            auto locked = lock(client, session, id, Method::Post);
            if (!locked) return std::move(locked).take_error();
            if (delta_sync && w.base_seq) {
                auto changes = fetch_delta(client, session, id, *w.base_seq);
                if (!changes && lists_changed) {
                    unlock_quietly(client, session, id);
                    return fail("Änderungen anderer nicht abrufbar, nichts hochgeladen: " + changes.error());
                }
                if (changes && !changes->changes.empty()) marks = merge_delta(w, *changes);
            }
        }
    }
    if (w.is_new || w.floors_changed) {
        auto floors = call<model::Project>(client, session, Method::Put, floors_path(id), w.project.floors);
        if (!floors) return std::move(floors).take_error();
    }
    if (w.is_new || w.floor_changed) {
        const model::Project& p = w.project;
        auto saved = save_floor_plan(client, session, id, std::nullopt, p.walls, p.points, p.devices, p.zones);
        if (!saved) return std::move(saved).take_error();
    }
    auto uploaded = upload_plans(client, progress, session, id, std::move(plans));
    if (!uploaded) return std::move(uploaded).take_error();
    return lock(client, session, id, Method::Delete);
}

Result<model::Project> push_changes(http::Client& client, const Progress& progress, const Session& session,
                                    const offline::OfflineProject& copy, std::vector<FloorPlan> plans) {
    const model::Project& p = copy.project;
    if (copy.floors_changed || copy.floor_changed || !plans.empty()) {
        // Only while the lock is still the copy's: without it, the changes of others would be
        // overwritten (the merge belongs to the check-in, which takes the copy off the device).
        auto lock_now = lock_state(client, session, copy);
        if (!lock_now) return std::move(lock_now).take_error();
        if (lock_now->state == LockState::Done) return std::move(*lock_now->project);
        if (lock_now->state == LockState::Lost) {
            // Checking in merges it with the changes of others, unless that cannot be done yet.
            std::optional<std::string> refused = unmergeable(copy, razad_basis::settings::Settings::load().delta_sync);
            return fail(refused.value_or(std::string(kLockLost) + ". Beim Einchecken werden die Änderungen zusammengeführt"));
        }
    }
    std::optional<model::Project> last;
    if (copy.floors_changed) {
        auto floors = call<model::Project>(client, session, Method::Put, floors_path(p.id), p.floors);
        if (!floors) return std::move(floors).take_error();
        last = std::move(*floors);
    }
    if (copy.floor_changed) {
        auto saved = save_floor_plan(client, session, p.id, std::nullopt, p.walls, p.points, p.devices, p.zones);
        if (!saved) return std::move(saved).take_error();
        last = std::move(*saved);
    }
    auto uploaded = upload_plans(client, progress, session, p.id, std::move(plans));
    if (!uploaded) return std::move(uploaded).take_error();
    if (*uploaded) last = std::move(*uploaded);
    if (last) return std::move(*last);
    return call<model::Project>(client, session, Method::Get, project_path(p.id));
}

Result<model::Project> load_project(http::Client& client, const Session& session, std::string_view project_id,
                                    std::optional<std::uint64_t>& seq) {
    seq.reset();
    if (auto current = fetch_delta(client, session, project_id, kCurrentSeq)) seq = current->seq;
    return call<model::Project>(client, session, Method::Get, project_path(project_id));
}

Result<std::vector<delta::Mark>> delta_marks(http::Client& client, const Session& session,
                                             offline::OfflineProject copy) {
    if (!copy.base_seq) return fail("Keine Basis");
    auto changes = fetch_delta(client, session, copy.project.id, *copy.base_seq);
    if (!changes) return std::move(changes).take_error();
    return merge_delta(copy, *changes);
}

// ---------------------------------------------------------------------------------------------
// Project list and kept copies

namespace {

// The projects of the last list delta per server address and user id, each with its hash.
using CachedList = std::vector<std::pair<std::string, model::Project>>;
std::mutex list_cache_mutex;
std::optional<std::map<std::string, CachedList>> list_cache;

std::map<std::string, CachedList>& cache_locked() {
    if (!list_cache) list_cache.emplace();
    return *list_cache;
}

Result<std::vector<model::Project>> whole_list(http::Client& c, const Session& s, const std::string& key) {
    {
        std::lock_guard lock(list_cache_mutex);
        cache_locked().erase(key);
    }
    return call<std::vector<model::Project>>(c, s, Method::Get, "/api/projects");
}

}  // namespace

Result<std::vector<model::Project>> list_projects(http::Client& client, const Session& session) {
    const std::string key = session.base + "|" + session.user.id;
    if (session.api_version < 22 || !razad_basis::settings::Settings::load().delta_sync)
        return whole_list(client, session, key);

    CachedList held;
    {
        std::lock_guard lock(list_cache_mutex);
        auto& cache = cache_locked();
        if (auto it = cache.find(key); it != cache.end()) held = it->second;
    }
    std::unordered_map<std::string, model::Project*> by_id;
    model::ProjectDeltaRequest known;
    for (auto& [hash, project] : held) {
        by_id[project.id] = &project;
        known.known[project.id] = hash;
    }
    auto items = call<std::vector<model::ProjectDeltaItem>>(client, session, Method::Post, "/api/projects/delta", known);
    if (!items) return std::move(items).take_error();

    CachedList fresh;
    fresh.reserve(items->size());
    for (model::ProjectDeltaItem& item : *items) {
        if (item.project) {
            fresh.emplace_back(std::move(item.hash), std::move(*item.project));
            continue;
        }
        auto it = by_id.find(item.id);
        if (it == by_id.end()) return whole_list(client, session, key);  // the cache lacks it
        fresh.emplace_back(std::move(item.hash), *it->second);
    }
    std::vector<model::Project> out;
    out.reserve(fresh.size());
    for (const auto& [hash, project] : fresh) out.push_back(project);
    {
        std::lock_guard lock(list_cache_mutex);
        cache_locked()[key] = std::move(fresh);
    }
    return out;
}

Result<delta::ProjectDelta> fetch_delta(http::Client& client, const Session& session, std::string_view project,
                                        std::uint64_t seq) {
    auto request = prepare(session, Method::Get, api_path({"/api/projects/", project_id(project), "/delta"}));
    if (request) request->query.emplace_back("since", std::to_string(seq));
    return send_json<delta::ProjectDelta>(client, std::move(request));
}

Result<Response::CopyFetched::Copy> fetch_copy(http::Client& client, const Progress& progress, const Session& session,
                                               std::string_view id, const std::vector<std::string>& keep_plans,
                                               bool keep_map) {
    std::optional<std::uint64_t> seq;
    if (auto current = fetch_delta(client, session, id, kCurrentSeq)) seq = current->seq;
    auto project = call<model::Project>(client, session, Method::Get, project_path(id));
    if (!project) return std::move(project).take_error();
    Response::CopyFetched::Copy out{std::move(*project), {}, std::nullopt, seq};
    for (const model::Floor& floor : out.project.floors) {
        if (!floor.has_plan || std::find(keep_plans.begin(), keep_plans.end(), floor.id) != keep_plans.end()) continue;
        auto plan = download_plan(client, progress, session, id, floor.id);
        if (!plan) return std::move(plan).take_error();
        if (*plan) out.plans.emplace_back(floor.id, std::move(**plan));
    }
    if (!keep_map)
        if (auto map = download_map(client, session, id); map && *map) out.map = std::move(**map);
    return out;
}

}  // namespace veriroz_razad::api
