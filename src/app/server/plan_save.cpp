// Saving the open plan (into the offline copy of a checked-out project, else to the server), asking
// for a floor's plan image, and checking copies in.
#include <algorithm>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/sync/offline.h"
#include "planer/editor/lib.h"

namespace veriroz_razad::app {

void RazadApp::save_floor_plan() {
    if (!editor.project_id) return;
    const std::string id = *editor.project_id;
    if (!has_copy(id)) {
        if (!session) return;
        // Records which revision is on its way. `dirty` stays set on this path, and finish_work
        // waits while `saving` is set.
        saving = editor.revision;
        editor.set_message("Speichern …");
        std::optional<std::vector<model::Floor>> floors;
        // Left unset when the floors were not edited, which is different from sending an empty
        // list.
        if (editor.floors_dirty) floors = editor.floors;
        send(api::Request::SaveFloorPlan{*session, id, std::move(floors), editor.walls.to_vector(),
                                         editor.points.to_vector(), editor.devices, editor.zones, editor.revision});
        return;
    }

    // A checked-out project: the copy in the offline store takes the lists at once.
    const std::uint64_t revision = editor.revision;
    std::optional<std::vector<model::Floor>> floors;
    if (editor.floors_dirty) floors = editor.floors;
    razad_platform::Result<offline::OfflineProject> saved =
        offline_copies.update(offline_store, id, [&](offline::OfflineProject& copy) {
            model::Project& p = copy.project;
            // Needs the old floor list, so it runs before `p.floors` is replaced. With old floors
            // A, B and new floors A, C, the stored image of B is removed.
            if (floors)
                for (const model::Floor& old : p.floors)
                    if (std::none_of(floors->begin(), floors->end(), [&](const model::Floor& f) { return f.id == old.id; }))
                        offline_store->remove_floor_plan(id, old.id);
            p.walls = editor.walls.to_vector();
            p.points = editor.points.to_vector();
            // Compared before the assignment on the next line, after which the two would always be
            // equal.
            if (p.devices != editor.devices) copy.devices_changed = true;
            p.devices = editor.devices;
            p.zones = editor.zones;
            copy.floor_changed = true;
            if (floors) {
                // A deleted floor has no image left to upload. `changed_plans` {A, B} with new
                // floors A, C becomes {A}. It must run before `floors` is moved from.
                std::erase_if(copy.changed_plans, [&](const std::string& key) {
                    return std::none_of(floors->begin(), floors->end(), [&](const model::Floor& f) { return f.id == key; });
                });
                p.floors = std::move(*floors);
                copy.floors_changed = true;
            }
            p.updated_at = now_utc();
            return true;
        });
    // The dirty flags stay set on failure, so the edits still count as unsaved and a later save
    // can take them.
    if (!saved) {
        editor.set_message("Lokal speichern fehlgeschlagen: " + saved.error());
        sync_fail("Lokal speichern (ausgechecktes Projekt)", id, saved.error());
        return;
    }
    // Cleared only if the editor is still at the revision whose lists were written, so newer edits
    // stay marked as unsaved.
    if (editor.revision == revision) editor.dirty = editor.floors_dirty = false;
    editor.set_message(offline_mode ? "Auf diesem Gerät gespeichert, wird beim Einchecken hochgeladen"
                                    : "Gespeichert, wird mit dem Server abgeglichen");
    replace_project(std::move(saved->project));
}

void RazadApp::request_plan(std::string project_id, std::string floor_id) {
    if (has_copy(project_id)) {
        // Read before the ids are moved into the request. A checked-out project takes its plan
        // from the store and needs no session; an unreadable or missing image is sent on as empty
        // bytes, so the request is made either way.
        std::optional<std::string> bytes =
            offline_store ? offline_store->load_floor_plan(project_id, floor_id) : std::nullopt;
        send(api::Request::DecodePlan{std::move(project_id), std::move(floor_id), bytes.value_or(std::string())});
        return;
    }
    if (!session) return;
    send(api::Request::LoadPlan{*session, std::move(project_id), std::move(floor_id)});
}

void RazadApp::check_in_now(const std::string& project_id) {
    if (!session || offline_mode) return;
    // Without this test send_with_plans would report an unknown project to the user as a failed
    // upload.
    if (!offline_copies.find(project_id)) return;
    send_with_plans(project_id, *session, Upload::CheckIn);
}

void RazadApp::check_in_leftovers() {
    auto leftover = [](const offline::CopyState& c) { return c.auto_ || c.cached; };
    if (std::none_of(offline_copies.begin(), offline_copies.end(), leftover)) return;
    std::vector<std::string> unchanged;
    // A cached copy without local changes has nothing to upload, so it is deleted instead of
    // checked in. Copies with `auto_` set but not `cached` are checked in whether changed or not.
    for (const offline::CopyHeader& c : offline_copies)
        if (c.cached && !c.has_local_changes()) unchanged.push_back(c.project.id);
    if (offline_store)
        for (const std::string& id : unchanged) offline_store->remove(id);
    // The removals went to the store directly, so the list in memory is read again before it is
    // searched for what remains.
    if (!unchanged.empty()) offline_copies = offline_store ? offline_store->headers() : std::vector<offline::CopyHeader>{};
    // Ids are gathered first because check_in_now leads to an update of `offline_copies`, which
    // must not happen while that list is being walked.
    std::vector<std::string> ids;
    for (const offline::CopyHeader& c : offline_copies)
        if (leftover(c)) ids.push_back(c.project.id);
    for (const std::string& id : ids) check_in_now(id);
}

}  // namespace veriroz_razad::app

namespace veriroz_razad::app {

void RazadApp::finish_work(std::chrono::milliseconds limit) {
    // The steady clock keeps the deadline fixed when the system time is changed. With a limit of
    // zero the save and the closing below still start, but nothing is waited for.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Edits since the last automatic save go the automatic save's way (the auto-opened project's
    // own save comes with its check-in).
    if (editor.dirty && editor.project_id && editor.project_id != auto_opened && !saving) {
        auto listed = std::find_if(projects.begin(), projects.end(),
                                   [&](const model::Project& p) { return p.id == *editor.project_id; });
        if (listed != projects.end() && can_edit(*listed)) save_floor_plan();
    }
    // Copied before the close, which may reset the member, so that the loop still knows which
    // check-in to wait for.
    const std::optional<std::string> checked = auto_opened;
    close_auto_opened();
    for (;;) {
        // Only the check-in of the automatically opened project is waited for; others in
        // `checking_in` do not prolong the loop.
        const bool check_in_waits = checked && checking_in.contains(*checked);
        if (!saving && !check_in_waits) return;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return;
        // A check-in whose plans could not be read comes back as a job result.
        poll_background();
        // Waits in slices of at most 20 ms, because a job result does not arrive on this channel
        // and poll_background must get its turn. With 50 ms left it waits up to 20, with 7 ms left
        // up to 7, so the deadline holds.
        if (auto answer = api.responses.recv_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20))))
            apply_answer(std::move(*answer));
    }
}

}  // namespace veriroz_razad::app
