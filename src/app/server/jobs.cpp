/*
 * Moves slow work off the calling thread and brings the outcome back as a text or as a function to
 * be applied to the app. An upload first records in the offline copy what is about to be sent,
 * then reads the changed plan images in a background job and sends a check-in or a push. Failures
 * before and inside that job return through the same job queue with the same clean-up step, so the
 * request count and the upload marks are taken back in one place.
 */
#include "app/server/jobs.h"

#include <algorithm>
#include <utility>

#include "app/api/api.h"
#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "platform/thread.h"

namespace veriroz_razad::server {

razad_platform::Receiver<std::string> background(std::function<std::string()> job, std::shared_ptr<Repaint> repaint) {
    return send_then_wake<std::string>(
        std::move(job), [](const std::string& fault) { return "Fehler im Hintergrund: " + fault; }, std::move(repaint));
}

razad_platform::Result<std::vector<api::FloorPlan>> load_local_plans(const offline::OfflineStore* store,
                                                                    const offline::CopyHeader& copy) {
    const offline::ProjectHeader& p = copy.project;
    std::vector<std::string> keys = copy.changed_plans;
    if (copy.plan_changed) {
        std::string first = p.floors.empty() ? std::string("main") : p.floors.front().id;
        // Added only when missing, so that no image goes up twice. With floors A and B,
        // `changed_plans` {B} and `plan_changed` set, the keys become B, A.
        if (std::find(keys.begin(), keys.end(), first) == keys.end()) keys.push_back(std::move(first));
    }
    // Drops keys of deleted floors, whose missing image would otherwise fail the whole list.
    // Skipped for a project without floors, where it would drop "main" as well.
    if (!p.floors.empty())
        std::erase_if(keys, [&](const std::string& key) {
            return std::none_of(p.floors.begin(), p.floors.end(), [&](const auto& f) { return f.id == key; });
        });
    std::vector<api::FloorPlan> plans;
    for (const std::string& key : keys) {
        // A null store reads as a missing image: it fails as soon as one plan is due, but gives an
        // empty, successful list when none is.
        std::optional<std::string> bytes = store ? store->load_floor_plan(p.id, key) : std::nullopt;
        if (!bytes) {
            auto floor = std::find_if(p.floors.begin(), p.floors.end(), [&](const auto& f) { return f.id == key; });
            std::string name = floor != p.floors.end() && !floor->name.empty() ? floor->name : key;
            return razad_platform::fail("Grundriss „" + name + "“ auf diesem Gerät nicht lesbar");
        }
        plans.emplace_back(key, std::move(*bytes));
    }
    return plans;
}

}  // namespace veriroz_razad::server

namespace veriroz_razad::app {

// An empty function is also a normal result, as from an upload that was sent, so whoever takes
// results from `jobs` must test before calling.
void RazadApp::in_background(std::function<std::function<void(RazadApp&)>()> job) {
    // A job that fails with an internal fault delivers nothing to apply.
    jobs.push_back(razad_platform::spawn_job(std::move(job),
                                             [](const std::string&) { return std::function<void(RazadApp&)>(); }));
}

void RazadApp::send_with_plans(const std::string& project_id, api::Session session, Upload kind) {
    // Raised before any check, because not_sent takes one off again on each failing path below.
    ++requests_in_flight;
    const std::string id = project_id;
    const offline::CopyHeader* header = offline_copies.find(id);
    // Reading the plans or keeping the note of what is sent failed: nothing goes up, the copy stays
    // as it is and the user is told.
    auto not_sent = [id, kind](std::string message) {
        return [id, kind, message = std::move(message)](RazadApp& app) {
            if (app.requests_in_flight > 0) --app.requests_in_flight;
            if (kind == Upload::Push) {
                // Cleared only if it still names this project, so the mark of another project's
                // push survives.
                if (app.pushing == id) app.pushing.reset();
            } else {
                app.checking_in.erase(id);
                app.status = "Einchecken fehlgeschlagen, Änderungen bleiben auf diesem Gerät: " + message;
            }
            app.sync_fail("Ausgecheckte Änderungen hochladen", id, message);
        };
    };
    auto build = [kind](api::Session s, offline::OfflineProject c, std::vector<api::FloorPlan> plans) -> api::Request {
        if (kind == Upload::CheckIn) return api::Request::CheckIn{std::move(s), std::move(c), std::move(plans)};
        return api::Request::PushChanges{std::move(s), std::move(c), std::move(plans)};
    };
    // Delivers the failure as a finished job instead of running it here, so the app sees it at the
    // same point as a failure from the background job.
    auto refuse = [&](std::string message) {
        jobs.push_back([&] {
            auto [tx, rx] = razad_platform::channel<std::function<void(RazadApp&)>>();
            tx.send(not_sent(std::move(message)));
            return std::move(rx);
        }());
    };
    if (!header) return refuse("Projekt ist nicht offline vorhanden");
    if (!offline_store) {
        // Without a store neither the plans nor the copy itself can be read.
        auto plans = server::load_local_plans(nullptr, *header);
        // Called without a store just for its message: if a plan is due the error names that
        // floor, otherwise the general text is used.
        return refuse(plans ? "Kein Offline-Speicher verfügbar" : plans.error());
    }
    // What goes up can reach the server although no answer tells so: the copy keeps a note of it
    // before it is sent, also over a restart, so that a later merge knows its own values there.
    razad_platform::Result<offline::OfflineProject> copy =
        offline_copies.update(offline_store, id, [](offline::OfflineProject& c) { return c.note_sent(); });
    if (!copy) return refuse(copy.error());
    // Set only once the note is stored, and before the copy is moved into the job below.
    if (kind == Upload::CheckIn) checking_in[id] = copy->project.updated_at;
    in_background([store = *offline_store, sender = api.sender(), copy = std::move(copy).value(), session = std::move(session),
                   build, not_sent]() mutable -> std::function<void(RazadApp&)> {
        // Faults must be caught here: the handler in in_background would turn them into an empty
        // function, leaving the request counted and the check-in marked as running.
        try {
            auto plans = server::load_local_plans(&store, copy);
            if (!plans) return not_sent(plans.error());
            sender.send(build(std::move(session), std::move(copy), std::move(plans).value()));
            return {};
        } catch (...) {
            return not_sent("Interner Fehler: " + razad_platform::exception_text(std::current_exception()));
        }
    });
}

}  // namespace veriroz_razad::app
