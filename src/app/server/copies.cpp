/*
 * Keeps the stored project copies in step with the project list. The periodic check compares
 * stamps first and content second in a background job, then hands the ids that really differ back
 * to the app, which asks the store what can be kept and sends one fetch for each. A fetched
 * project comes in through the storing step, which queues a write of the copy with its plans and
 * map. The freshness job and the writers run on different threads, so removals and saves here hold
 * one shared lock.
 */
#include "app/server/copies.h"

#include <algorithm>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/session.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "planer/editor/lib.h"
#include "platform/thread.h"
#include "shared/hash.h"
#include "shared/json_value.h"

namespace veriroz_razad::server {

namespace model = razad_shared::model;

// The static is built on the first call, which the language makes safe across threads. The mutex
// is not recursive, so a thread that holds it must not call write_kept_copy.
std::mutex& copy_lock() {
    static std::mutex lock;
    return lock;
}

std::optional<std::string> fingerprint(const model::Project& project) {
    try {
        razad_shared::json::Value value = razad_shared::json::to_value(project);
        if (value.is_object())
            for (const char* key : {"updated_at", "locked_by", "locked_by_name", "locked_at", "my_access"})
                value.erase(key);
        return razad_shared::hash::sha256_hex(razad_shared::json::compact(value));
    } catch (...) {
        // A failure becomes "no fingerprint", which same_content treats as different content, so
        // the copy is fetched again rather than restamped.
        return std::nullopt;
    }
}

bool same_content(const model::Project& a, const model::Project& b) {
    std::optional<std::string> fa = fingerprint(a);
    // Two empty optionals compare equal, so without the test of `fa` two projects that both failed
    // to serialise would pass as the same content.
    return fa && fa == fingerprint(b);
}

std::pair<std::vector<std::string>, bool> copy_keeps(const offline::OfflineStore& cache, const std::string& project_id,
                                                     const model::Project* listed) {
    std::optional<offline::OfflineProject> stored = cache.load(project_id);
    // With no listed project or no stored copy there is nothing to compare, so the answer is to
    // keep nothing and fetch it all.
    if (!listed || !stored) return {{}, false};
    std::vector<std::string> keep;
    for (const model::Floor& floor : listed->floors) {
        // Without a listed hash nothing shows that the stored image is current, and two unset
        // hashes would compare equal below.
        if (!floor.has_plan || !floor.plan_hash) continue;
        const auto& old = stored->project.floors;
        auto same = std::find_if(old.begin(), old.end(), [&](const model::Floor& f) { return f.id == floor.id; });
        // A matching hash is not enough, the image itself must be stored too. With listed hashes
        // A=x, B=y and stored A=x, B=z, only A is kept.
        if (same != old.end() && same->plan_hash == floor.plan_hash && cache.has_floor_plan(project_id, floor.id))
            keep.push_back(floor.id);
    }
    bool keep_map = stored->project.address == listed->address && cache.has_map(project_id);
    return {std::move(keep), keep_map};
}

std::vector<std::string> check_freshness(const offline::OfflineStore& cache, const std::vector<model::Project>& projects,
                                         const std::optional<std::string>& open_id, const std::set<std::string>& recent) {
    std::vector<std::string> refetch;
    // One whole copy in memory at a time, and only where the stamps differ.
    for (const offline::CopyHeader& header : cache.headers()) {
        const std::string id = header.project.id;
        auto listed = std::find_if(projects.begin(), projects.end(), [&](const model::Project& p) { return p.id == id; });
        // This test comes before the skips below, so a copy whose project left the list is removed
        // even when it is open or recent.
        if (listed == projects.end()) {
            std::lock_guard lock(copy_lock());
            cache.remove(id);
            continue;
        }
        // Equal stamps settle the matter from the header alone, without loading the copy.
        if (listed->updated_at == header.project.updated_at) continue;
        // Skipping leaves the stored stamp as it is, so a later check still sees the difference.
        if (open_id == id || recent.contains(id)) continue;
        std::optional<offline::OfflineProject> stored = cache.load(id);
        if (!stored) continue;
        offline::OfflineProject& kept = *stored;
        if (same_content(*listed, kept.project)) {
            // Taking over the listed stamp lets the next check stop at the stamp comparison
            // instead of loading and hashing this copy again.
            kept.project.updated_at = listed->updated_at;
            std::lock_guard lock(copy_lock());
            (void)cache.save(kept);
            continue;
        }
        refetch.push_back(id);
    }
    return refetch;
}

std::string write_kept_copy(const offline::OfflineStore& cache, const offline::OfflineProject& copy,
                            const std::vector<api::FloorPlan>& plans, const std::optional<std::string>& map) {
    // Held for the whole write, so the freshness job cannot remove or restamp the copy between its
    // project data and its plans.
    std::lock_guard lock(copy_lock());
    const std::string& id = copy.project.id;
    razad_platform::Status saved = cache.save(copy);
    // `saved` is part of the loop condition: if the second of three plans fails, the third is not
    // tried and the error below is the second's.
    for (auto plan = plans.begin(); saved && plan != plans.end(); ++plan)
        saved = cache.save_floor_plan(id, plan->first, plan->second);
    if (!saved) {
        cache.remove(id);
        return "Offline-Kopie nicht gespeichert: " + saved.error();
    }
    for (const model::Floor& floor : copy.project.floors)
        if (!floor.has_plan) cache.remove_floor_plan(id, floor.id);
    // A map that cannot be stored does not fail the copy. copy_keeps asks for the map separately,
    // so a missing one is not reported as kept.
    if (map) (void)cache.save_map(id, *map);
    return {};
}

}  // namespace veriroz_razad::server

namespace veriroz_razad::app {

using namespace std::chrono_literals;

void RazadApp::keep_copies_fresh() {
    if (!offline_store) return;
    const Instant t = now();
    // A call 29 s after the last check returns, one at 30 s runs. A time before the last check
    // also counts as too soon.
    if (last_freshness_check && (t < *last_freshness_check || t - *last_freshness_check < 30s)) return;
    last_freshness_check = t;
    std::set<std::string> recent;
    // Exactly 60 s ago is still recent, and so is a stamp that lies in the future.
    for (const auto& [id, at] : copy_refreshed)
        if (at > t || t - at <= 60s) recent.insert(id);
    // The job works on its own copies of the list and the open id and never touches the app. Only
    // the function it returns does, once it is handed the app.
    in_background([cache = offline_store->cache_store(), list = projects, open = editor.project_id,
                   recent = std::move(recent)]() -> std::function<void(RazadApp&)> {
        std::vector<std::string> refetch = server::check_freshness(cache, list, open, recent);
        return [refetch = std::move(refetch)](RazadApp& app) {
            for (const std::string& id : refetch) app.refresh_copy(id);
        };
    });
}

void RazadApp::refresh_copy(const std::string& project_id) {
    // One fetch per project at a time, and none for a checked-out copy, whose local edits take
    // precedence.
    if (offline_mode || has_copy(project_id) || offline::is_local_id(project_id) || refreshing.contains(project_id) ||
        !session)
        return;
    std::optional<offline::OfflineStore> cache;
    if (offline_store) cache = offline_store->cache_store();
    std::optional<model::Project> listed;
    for (const model::Project& p : projects)
        if (p.id == project_id) listed = p;
    // Marked before the thread starts, so a second call for the same project returns at the test
    // above while this one is under way.
    refreshing.insert(project_id);
    ++requests_in_flight;
    // copy_keeps reads the store, hence the thread. It is detached and uses only captured values,
    // so it does not depend on this call's locals or on the app object.
    razad_platform::spawn_thread([cache = std::move(cache), listed = std::move(listed), id = project_id,
                                  sender = api.sender(), session = *session]() mutable {
        auto [keep_plans, keep_map] = cache ? server::copy_keeps(*cache, id, listed ? &*listed : nullptr)
                                            : std::pair<std::vector<std::string>, bool>{};
        sender.send(api::Request::FetchCopy{std::move(session), id, std::move(keep_plans), keep_map});
    }).detach();
}

void RazadApp::store_copy(model::Project project, std::vector<api::FloorPlan> plans, std::optional<std::string> map,
                          std::optional<std::uint64_t> base_seq) {
    if (!offline_store || has_copy(project.id)) return;  // a checked-out copy takes precedence
    // The stored stamp must be the one from the list, because check_freshness compares it with the
    // list's.
    for (const model::Project& p : projects)
        if (p.id == project.id) project.updated_at = p.updated_at;
    // Has to come before `project` is moved away. Set ahead of the write, it also makes
    // keep_copies_fresh treat the copy as recent while the writer may still be running.
    copy_refreshed[project.id] = now();
    offline::OfflineProject copy;
    copy.project = std::move(project);
    copy.cached = true;
    copy.checked_out_at = now_utc();
    copy.client_api = static_cast<std::uint32_t>(api::kApiLevel);
    copy.set_base(base_seq);
    copy_jobs.push_back(razad_platform::spawn_job(
        [cache = offline_store->cache_store(), copy = std::move(copy), plans = std::move(plans), map = std::move(map),
         repaint = services_.repaint] {
            std::string text = server::write_kept_copy(cache, copy, plans, map);
            if (repaint) repaint->wake();
            return text;
        },
        [](const std::string&) { return std::string(); }));
}

}  // namespace veriroz_razad::app
