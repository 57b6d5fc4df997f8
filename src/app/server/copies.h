#pragma once
// Kept copies: snapshots of projects the user opened while online, in the cache of the offline
// store, kept close to the server's state so that offline work starts from the newest plans. The
// pieces that run off the UI thread and the content fingerprint that decides what is fetched again.
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/api/session.h"
#include "app/sync/offline.h"
#include "shared/model_project.h"

namespace veriroz_razad::server {

// The one lock of the threads that write kept copies (the freshness job and the copy writers).
std::mutex& copy_lock();

// The SHA-256 (64 lower-case hex digits) of the project's JSON with sorted keys, without the
// top-level keys that change without a change of content (`updated_at`, the lock fields,
// `my_access`); none when the project cannot be written.
std::optional<std::string> fingerprint(const razad_shared::model::Project& project);
// Whether both fingerprints exist and are equal.
bool same_content(const razad_shared::model::Project& a, const razad_shared::model::Project& b);

// What of the stored kept copy stays valid for a refetch: the floors whose stored plan has the
// listed `plan_hash`, and whether the map of the same address is stored.
std::pair<std::vector<std::string>, bool> copy_keeps(const offline::OfflineStore& cache, const std::string& project_id,
                                                     const razad_shared::model::Project* listed);

// The freshness check of the kept copies against a new project list, run off the UI thread:
// removes copies of projects no longer listed, restamps those whose content did not change and
// returns the ids to fetch again (not the open project nor `recent` ones).
std::vector<std::string> check_freshness(const offline::OfflineStore& cache,
                                         const std::vector<razad_shared::model::Project>& projects,
                                         const std::optional<std::string>& open_id, const std::set<std::string>& recent);

// Writes a fetched kept copy with its plans (and deletes the plans of floors that no longer have
// one, then stores the map); the copy goes whole or not at all. Empty text on success, else
// "Offline-Kopie nicht gespeichert: {}".
std::string write_kept_copy(const offline::OfflineStore& cache, const offline::OfflineProject& copy,
                            const std::vector<api::FloorPlan>& plans, const std::optional<std::string>& map);

}  // namespace veriroz_razad::server
