// The one place where the API worker's answers reach the application state: every answer kind has
// its handler here (the account and administration groups have theirs beside their windows), so a
// new kind of answer cannot be dropped unnoticed.
#include <algorithm>
#include <type_traits>
#include <variant>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/projects/pane.h"
#include "app/report/window.h"
#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/shell/perf.h"
#include "app/shell/wall_types.h"
#include "app/sync/api_sync.h"
#include "app/sync/integration.h"
#include "planer/editor/lib.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace {

using A = api::Response;

// True when T is exactly one of the listed types, with no conversions considered. The visitor's
// lambdas take their argument as auto&, so T is the plain alternative type and a group matches
// only the types it names.
template <class T, class... U>
concept OneOf = (std::is_same_v<T, U> || ...);

// Answers of the account window, the phone pairing and the client update.
template <class T>
concept AccountAnswer = OneOf<T, A::PasswordChanged, A::TotpSetup, A::TotpEnabled, A::TotpDisabled, A::InstallerReady,
                              A::PairingCreated, A::PairScans, A::PairingCleared>;

// Answers of the administration screen.
template <class T>
concept AdminAnswer = OneOf<T, A::AdminUsers, A::AdminGroups, A::LockedUsers, A::AdminDone, A::AdminSettings,
                            A::RetentionDone, A::Audit, A::LearnHistory, A::AuditVerified, A::SystemOverview,
                            A::UpdateRequested, A::BackupSaved, A::RestoreInspected, A::RestoreApplied>;

// Answers that only end a request: their failures are dropped by the worker already.
template <class T>
concept PlainAnswer = OneOf<T, A::Reported, A::ReceiverReported>;

}  // namespace

// Drains the queue once per call and applies the answers in the order received. Each one is fully
// applied before the next is taken, so a later answer sees the state the earlier one left.
void RazadApp::poll_api() {
    while (auto answer = api.responses.try_recv()) apply_answer(std::move(*answer));
}

// Takes the response by value, so handlers can move large results out of it. The visitor has no
// catch-all: an alternative without a handler does not compile. Short answers are applied in the
// lambda itself; longer ones hand the whole response to a method that picks its alternative out
// again with std::get.
void RazadApp::apply_answer(api::Response response) {
    // An overview answer does not lower the count, and the test for zero keeps the count from
    // going below it. auto_sync asks for the project list only at zero, so a request counted
    // without an answer applied here would hold the list back.
    if (!std::holds_alternative<A::SystemOverview>(response.v) && requests_in_flight > 0) --requests_in_flight;
    // Answers come some time after their request. This tells whether the plan they belong to is
    // still the open one; it is false when no plan is open.
    const auto open = [&](const std::string& id) { return editor.project_id && *editor.project_id == id; };
    std::visit(
        Overloaded{
            // --- Session, reference data ---
            [&](A::LoggedIn&) { apply_logged_in(response); },
            [&](A::Done& a) {
                bool ok = a.result.ok();
                // The result holds the text to show in both cases, the server's message or the
                // error. Only a success changes data worth fetching again.
                status = ok ? a.result.value() : a.result.error();
                if (ok) refresh();
            },
            [&](A::CapturePaused& a) {
                // Without an error the pause was recorded, and it runs on to its set end.
                if (!a.error) return;
                // The server has not recorded the pause: the protection comes back at once.
                status = "Audit-Eintrag zur Pause fehlt: " + *a.error;
                capture_pause_until.reset();
            },
            [&](A::SlopeDefault& a) {
                // A failure keeps the value the editor has. The flag below is set either way, so
                // auto_sync does not ask again in this run.
                if (a.result) editor.slope_default = a.result->db_per_m;
                slope_default_requested = true;
            },
            [&](A::WallLearning& a) {
                if (a.result) editor.set_wall_learned_all(std::move(a.result).value());
            },
            [&](A::WallTypes& a) {
                if (!a.result) {
                    // A failed load leaves the wall types in use as they are.
                    status = "Wandtypen: " + a.result.error();
                    return;
                }
                (void)wall_types::save_cache(a.result.value());
                // The cache is written before this line because the value is moved out here. Its
                // result is dropped: without a cache file the types still serve this run.
                wall_types = std::move(a.result).value();
            },
            [&](PlainAnswer auto&) {},

            // --- Project list and the projects screen ---
            [&](A::Projects&) { apply_projects(response); },
            [&](A::Project& a) {
                // The server's state matters only to the upload check that asked for it. If that
                // was closed, or is now about another project, the answer is dropped. Errors go in
                // too, with the sequence number of the state.
                if (integration && integration->project_id == a.project_id)
                    integration->set_server(std::move(a.result), a.seq);
            },
            [&](A::ShareCreated& a) {
                if (!a.result) {
                    status = a.result.error();
                    return;
                }
                status = "Kundenlink erstellt (nur Messdaten, ohne Adresse und Prüfer)";
                share_link = std::move(a.result).value();
            },
            [&](A::Access& a) {
                if (!a.result) {
                    status = "Rechte: " + a.result.error();
                    return;
                }
                // Only the server's answer to a save tells that the access list is stored.
                if (a.saved) status = "Zugriff gespeichert";
                // The list is kept together with its project id, so that it can be told which
                // project the rights belong to.
                access = std::pair{a.project_id, std::move(a.result).value()};
            },
            [&](A::Groups& a) {
                if (a.result) groups = std::move(a.result).value();
            },
            [&](A::UserNames& a) {
                if (a.result) user_names = std::move(a.result).value();
            },
            [&](A::Inspectors& a) {
                if (!a.result) {
                    status = "Prüferliste nicht ladbar: " + a.result.error();
                    return;
                }
                inspectors = std::move(a.result).value();
            },
            [&](A::InspectorsSaved&) { apply_inspectors_saved(response); },
            // The address map of the detail pane: an answer for another project or to an earlier
            // request is dropped; the map's project id and address stay as they were asked for.
            [&](A::MapImage& a) {
                // The map may have been closed while the request was under way.
                if (!map) return;
                // Counts the answers still to come for requests that a newer one replaced. With
                // outdated at 2, the next two answers are dropped and only the third is used. This
                // stands before the project check, so that an outdated answer for another project
                // is counted off as well.
                if (map->outdated > 0) {
                    --map->outdated;
                    return;
                }
                if (map->project_id != a.project_id) return;
                // The old picture goes first, so a failed or empty answer cannot leave the
                // previous map on screen.
                map->texture = {};
                if (!a.result) {
                    map->state = MapState::State::Failed;
                    map->message = a.result.error();
                } else if (!a.result.value()) {
                    // The request succeeded but carries no image, which is shown differently from
                    // an error.
                    map->state = MapState::State::NotFound;
                } else {
                    map->texture = razad_basis::texture::upload(*a.result.value());
                    map->state = MapState::State::Ready;
                }
            },

            // --- The open floor plan, versions, PDF files and the report ---
            [&](A::FloorPlanSaved&) { apply_plan_saved(response); },
            [&](A::PlanUploaded&) { apply_plan_uploaded(response); },
            [&](A::PlanVersions& a) {
                if (open(a.project_id)) editor.set_versions(a.floor_id, std::move(a.result));
            },
            [&](A::PlanVersion& a) {
                // A preview fetched for a plan that is no longer open is dropped, errors included.
                if (!open(a.project_id)) return;
                if (!a.result) {
                    editor.set_version_preview(std::move(a.result).take_error());
                    return;
                }
                // The parts are moved on separately: the editor takes snapshot, version and image
                // as one tuple, while the answer nests the first two in the detail.
                auto [detail, image] = std::move(a.result).value();
                editor.set_version_preview(
                    std::tuple{std::move(detail.snapshot), std::move(detail.version), std::move(image)});
            },
            [&](A::PlanRestored&) { apply_plan_restored(response); },
            [&](A::PlanImage& a) {
                if (!open(a.project_id)) return;
                // Three outcomes are kept apart: the error text, a floor that has no plan, and the
                // image itself. The editor gets a delivery in each case, so it is also told when
                // no image will come.
                razad_planer::PlanDelivery delivery;
                if (!a.result)
                    delivery.outcome = a.result.error();
                else if (!a.result.value())
                    delivery.outcome = razad_planer::PlanDelivery::NoPlan{};
                else
                    delivery.outcome = std::move(*a.result.value());
                editor.set_plan(a.floor_id, std::move(delivery));
            },
            [&](A::PdfPages& a) { editor.set_pdf_pages(std::move(a.result), std::move(a.failed)); },
            [&](A::PdfVectors& a) { editor.set_pdf_vectors(a.floor_id, std::move(a.result)); },
            [&](A::FloorImages& a) { open_report(std::move(a.project), std::move(a.images)); },
            [&](A::Templates& a) {
                // The report preview may have been closed before the templates arrived.
                if (!preview) return;
                if (a.result)
                    preview->shared = std::move(a.result).value();
                else
                    preview->status = "Firmenvorlagen: " + a.result.error();
            },

            // --- Check-out, check-in and offline copies ---
            [&](A::CheckedOut&) { apply_checked_out(response); },
            [&](A::CopyFetched& a) {
                if (!a.result) {
                    // The project id is read from the copy, and a failed answer has none. So all
                    // running refreshes are taken as ended, and any of them can be asked for
                    // again.
                    refreshing.clear();
                    sync_fail("Offline-Kopie holen", std::nullopt, a.result.error());
                    return;
                }
                auto copy = std::move(a.result).value();
                // The id has to be used before the next line moves the project away.
                refreshing.erase(copy.project.id);
                store_copy(std::move(copy.project), std::move(copy.plans), std::move(copy.map), copy.base_seq);
            },
            [&](A::DeltaMerged& a) {
                // Marks only add colour to the plan, so a failed merge is passed over without a
                // message.
                if (!a.result) return;
                std::vector<razad_shared::delta::Mark> marks = std::move(a.result).value();
                // Own changes are not marked.
                if (session)
                    std::erase_if(marks, [&](const razad_shared::delta::Mark& m) {
                        return m.by == session->user.display_name;
                    });
                // The marks are handed over only while their project is open; otherwise they are
                // dropped.
                if (open(a.project_id)) editor.set_marks(std::move(marks));
            },
            [&](A::CheckedIn&) { apply_checked_in(response); },
            [&](A::ChangesPushed&) { apply_changes_pushed(response); },
            [&](A::Unlocked&) { apply_unlocked(response); },

            // --- Account, pairing and update; administration ---
            [&](AccountAnswer auto&) { apply_account_answer(response); },
            [&](AdminAnswer auto&) { apply_admin_answer(response); },
        },
        response.v);
}

// ---------------------------------------------------------------------------------------------
// Project list

void RazadApp::apply_projects(api::Response& response) {
    // Merges the server's list with the checked-out copies, publishes it, and then brings the open
    // plan, the selection and the editor in line with it. The order matters: the later steps look
    // projects up in the merged list.
    auto& a = std::get<A::Projects>(response.v);
    // After a failure the list on screen stays as it was. sync_fail records the time, from which
    // the wait before the next attempt is reckoned.
    if (!a.result) {
        sync_fail("Projektliste holen", std::nullopt, a.result.error());
        status = a.result.error();
        return;
    }
    std::vector<model::Project> list = std::move(a.result).value();
    // The checked-out copies stand for their projects, with the server's lock holder. The list holds
    // a copy's project already when it shows the copy as last saved; else it is read from the store.
    for (const offline::CopyHeader& copy : offline_copies) {
        const std::string& id = copy.project.id;
        auto shown = std::find_if(projects.begin(), projects.end(), [&](const model::Project& p) {
            // The id alone is not enough: the entry may be older than the stored copy. If the list
            // shows the project as of 10:00 and the copy was saved at 10:05, the copy is loaded
            // from the store.
            return p.id == id && p.updated_at == copy.project.updated_at;
        });
        model::Project merged;
        if (shown != projects.end()) {
            // The entry is moved rather than copied, and its emptied shell is erased so that no
            // later search finds it. The old list is replaced as a whole below.
            merged = std::move(*shown);
            projects.erase(shown);
        } else if (auto whole = offline_copies.load(offline_store, id)) {
            merged = std::move(whole->project);
        } else {
            // The copy can neither be found in the list nor be read. The project then keeps the
            // server's entry, if there is one.
            continue;
        }
        auto listed = std::find_if(list.begin(), list.end(), [&](const model::Project& p) { return p.id == id; });
        // The server does not list this project, but the copy is still on the device. It goes to
        // the front, so it stays reachable.
        if (listed == list.end()) {
            list.insert(list.begin(), std::move(merged));
            continue;
        }
        // The lock fields must be taken over before the server's entry is overwritten by the
        // merged one. Everything else in the entry comes from the copy.
        merged.locked_by = std::move(listed->locked_by);
        merged.locked_by_name = std::move(listed->locked_by_name);
        merged.locked_at = std::move(listed->locked_at);
        *listed = std::move(merged);
    }
    projects = std::move(list);
    keep_copies_fresh();
    sync.last_sync = clock_now();

    // The open plan follows the server while nothing of it waits to be saved and no working live
    // session carries the server's state already.
    if (editor.project_id && !editor.dirty && !has_copy(*editor.project_id) && !saving && !live_connected()) {
        auto listed = std::find_if(projects.begin(), projects.end(),
                                   [&](const model::Project& p) { return p.id == *editor.project_id; });
        // Only a strictly newer state is loaded. After an own save the editor's stamp is set from
        // the saved project, so the list that follows does not reload the plan for nothing.
        if (listed != projects.end() && listed->updated_at > editor.server_stamp) {
            const Instant t0 = now();
            std::optional<std::string> floor = editor.reload(*listed);
            perf::event("ereignis: neu laden", t0, now());
            // reload returns a floor when its plan image has to be fetched, and nothing otherwise.
            if (floor) request_plan(*editor.project_id, *floor);
            editor.set_message("Vom Server aktualisiert");
        }
    }
    // Searches the merged list, so a checked-out project counts as present even if the server no
    // longer names it.
    const auto listed = [&](const std::string& id) {
        return std::any_of(projects.begin(), projects.end(), [&](const model::Project& p) { return p.id == id; });
    };
    if (selected && !listed(*selected)) selected.reset();
    // The open project is gone from the list, so the editor lets go of it before sync_editor
    // brings it in line with what is selected.
    if (editor.project_id && !listed(*editor.project_id)) reset_editor();
    sync_editor();
}

// Stores the project returned after its inspectors were saved. With a local copy only the
// inspectors are taken over, first into the store and then into the list, since the rest of the
// copy may hold changes the server has not got.
void RazadApp::apply_inspectors_saved(api::Response& response) {
    auto& a = std::get<A::InspectorsSaved>(response.v);
    if (!a.result) {
        status = a.result.error();
        return;
    }
    model::Project project = std::move(a.result).value();
    status = "Prüfer von \"" + project.name + "\" gespeichert";
    if (has_copy(project.id)) {
        // The list keeps showing the copy, whose plan may differ from the server's.
        auto saved = offline_copies.update(offline_store, project.id, [&](offline::OfflineProject& c) {
            c.project.inspectors = project.inspectors;
            // A new stamp marks the copy as changed. If a push with the stamp 10:00 is under way
            // and this sets 10:01, apply_changes_pushed sees the difference and leaves the copy
            // marked for the next push.
            c.project.updated_at = now_utc();
            return true;
        });
        if (saved) {
            replace_project(std::move(saved->project));
            return;
        }
        // The copy could not be written, so only the inspectors of the shown entry are changed.
        // Replacing the whole entry would put the server's plan in place of the copy's.
        status = "Prüfer nicht in die lokale Kopie übernommen: " + saved.error();
        for (model::Project& p : projects)
            if (p.id == project.id) p.inspectors = project.inspectors;
        return;
    }
    // Without a copy the server's project is the whole truth and replaces the entry.
    replace_project(std::move(project));
}

// ---------------------------------------------------------------------------------------------
// The open floor plan

void RazadApp::apply_plan_saved(api::Response& response) {
    auto& a = std::get<A::FloorPlanSaved>(response.v);
    // Cleared for both outcomes. auto_sync starts no save while this is set, so leaving it after a
    // failure would stop automatic saving.
    saving.reset();
    if (!a.result) {
        const std::string& m = a.result.error();
        editor.set_message("Speichern fehlgeschlagen: " + m);
        // The plan stays dirty here, so auto_sync saves it again once the wait that starts with
        // this failure has passed.
        sync_fail("Grundriss speichern", editor.project_id, m);
        status = m;
        return;
    }
    model::Project project = std::move(a.result).value();
    // A success ends the waiting time, so the next save or push need not hold back.
    sync.last_failure.reset();
    sync.last_sync = clock_now();
    if (editor.project_id && *editor.project_id == project.id) {
        // A change made while the save was under way keeps the plan unsaved for the next save.
        if (editor.revision == a.revision) editor.dirty = editor.floors_dirty = false;
        // Floors and stamp are taken over even when newer edits keep the plan unsaved. If revision
        // 7 was sent and the editor is at 9, the plan stays dirty, yet the stamp already names the
        // state just stored, and the next list does not count it as someone else's.
        editor.update_floors(project);
        editor.set_server_stamp(project);
        editor.set_message("Gespeichert");
    }
    status = "Grundriss von \"" + project.name + "\" gespeichert";
    // Comes last because it moves the project, whose name and floors are read above.
    replace_project(std::move(project));
}

// Takes over the floors after an upload of a plan image. Only if the project is still open are the
// versions and the image fetched anew; otherwise the list entry is all that changes.
void RazadApp::apply_plan_uploaded(api::Response& response) {
    auto& a = std::get<A::PlanUploaded>(response.v);
    if (!a.result) {
        editor.set_message("Upload fehlgeschlagen: " + a.result.error());
        status = a.result.error();
        return;
    }
    model::Project project = std::move(a.result).value();
    sync.last_sync = clock_now();
    editor.update_floors(project);
    editor.set_server_stamp(project);
    // Both are worked out before the project is moved into the list, because they are needed after
    // it.
    const bool open = editor.project_id && *editor.project_id == project.id;
    const std::string id = project.id;
    replace_project(std::move(project));
    if (!open) return;
    editor.say("Grundriss hochgeladen", razad_planer::About::Floor, a.floor_id);
    // The versions loaded so far do not include this upload. The editor is then told that the
    // floor's plan was replaced, and only after that is the new image requested.
    editor.invalidate_versions();
    editor.plan_replaced(a.floor_id);
    request_plan(id, a.floor_id);
}

// Unlike an upload, a restored version can change the drawn content too, so the whole project is
// reloaded into the editor and not just its floors.
void RazadApp::apply_plan_restored(api::Response& response) {
    auto& a = std::get<A::PlanRestored>(response.v);
    if (!a.result) {
        editor.set_message("Wiederherstellen fehlgeschlagen: " + a.result.error());
        status = a.result.error();
        return;
    }
    model::Project project = std::move(a.result).value();
    sync.last_sync = clock_now();
    if (editor.project_id && *editor.project_id == project.id) {
        const Instant t0 = now();
        (void)editor.reload(project);
        perf::event("ereignis: neu laden", t0, now());
        editor.plan_replaced(a.floor_id);
        editor.invalidate_versions();
        editor.say("Version wiederhergestellt", razad_planer::About::Floor, a.floor_id);
        // The id is read here, ahead of the move into the list at the end.
        request_plan(project.id, a.floor_id);
    }
    replace_project(std::move(project));
}

// ---------------------------------------------------------------------------------------------
// Check-out, check-in and offline copies

void RazadApp::apply_checked_out(api::Response& response) {
    // Turns a granted lock into a full offline copy. The lock is kept only if the project and its
    // plan images could all be written; on other ways out it is given back, provided there is a
    // session.
    auto& a = std::get<A::CheckedOut>(response.v);
    if (!a.result) {
        // A refusal carries no project id, so a pending automatic check-out is taken to be the one
        // refused. The exchange clears it in the same step, so it cannot be matched with a later
        // answer.
        if (auto id = std::exchange(auto_checkout, std::nullopt)) {
            // The automatic check-out on opening the plan was refused: the plan is shown read-only.
            auto_checkout_failed = *id;
            status = "Nur ansehen: " + a.result.error();
            refresh();
        } else {
            status = "Auschecken fehlgeschlagen: " + a.result.error();
        }
        return;
    }
    api::Response::CheckedOut::Copy taken = std::move(a.result).value();
    // Copied, because the project is moved away near the end while the id is still needed.
    const std::string id = taken.project.id;
    bool automatic = false;
    // A check-out the user asked for passes by here and leaves an automatic one for another
    // project pending.
    if (auto_checkout && *auto_checkout == id) {
        auto_checkout.reset();
        if (!editor.project_id || *editor.project_id != id) {
            // The user went elsewhere meanwhile: the lock is given back.
            if (session) send(api::Request::Unlock{*session, id});
            return;
        }
        // Remembers that no one asked for this lock. auto_sync uses it to close the project's
        // check-out once the server offers live editing.
        auto_opened = id;
        automatic = true;
    }
    offline::OfflineProject copy;
    copy.project = taken.project;
    copy.checked_out_at = now_utc();
    copy.client_api = static_cast<std::uint32_t>(api::kApiLevel);
    copy.auto_ = automatic;
    copy.set_base(taken.base_seq);
    // Stops at the first thing that cannot be written. With three plan images and the second
    // failing, the project, the map and the first image are already stored, which is why the
    // caller removes the whole copy. A map that cannot be saved does not count as a failure.
    razad_platform::Status written = [&]() -> razad_platform::Status {
        if (!offline_store) return razad_platform::fail("Kein Offline-Speicher");
        if (auto saved = offline_store->save(copy); !saved) return saved;
        if (taken.map) (void)offline_store->save_map(id, *taken.map);
        for (const auto& [floor, bytes] : taken.plans)
            if (auto saved = offline_store->save_floor_plan(id, floor, bytes); !saved) return saved;
        return {};
    }();
    if (!written) {
        // No lock without a whole local copy: what was written goes first, then the lock.
        if (offline_store) offline_store->remove(id);
        if (automatic) auto_opened.reset();
        status = "Auschecken fehlgeschlagen: " + written.error();
        if (session) send(api::Request::Unlock{*session, id});
        return;
    }
    status = "\"" + taken.project.name + "\" ist ausgecheckt und offline verfügbar";
    // The store exists here, since the writing above fails without one. The headers are read again
    // before the editor is set up, so that the new copy is known by then.
    offline_copies = offline_store->headers();
    replace_project(std::move(taken.project));
    // With unsaved edits the editor is left as it is, because a reset would throw them away.
    if (editor.project_id && *editor.project_id == id && !editor.dirty) {
        // The plan now comes from the local copy.
        reset_editor();
        sync_editor();
    }
}

void RazadApp::apply_checked_in(api::Response& response) {
    auto& a = std::get<A::CheckedIn>(response.v);
    // Takes the stamp the copy had when it was sent. The entry is removed for success and failure
    // alike, since auto_sync pushes no copy that is still listed as being checked in.
    const std::optional<std::string> sent_stamp = [&]() -> std::optional<std::string> {
        auto it = checking_in.find(a.project_id);
        if (it == checking_in.end()) return std::nullopt;
        std::string stamp = std::move(it->second);
        checking_in.erase(it);
        return stamp;
    }();
    if (!a.result) {
        // The server created the project already: the copy moves to its id, so that the next
        // attempt does not create it a second time.
        if (a.new_id) move_copy(a.project_id, *a.new_id);
        // A step that went through may have settled a conflict on the server with the copy's
        // value; the next merge sees the copy's own value there, so the conflict stays marked.
        std::erase_if(a.marks, [](const razad_shared::delta::Mark& m) {
            return m.change != razad_shared::delta::Mark::Conflict;
        });
        if (!a.marks.empty()) pending_marks[a.project_id] = std::move(a.marks);
        if (api::no_base_to_merge(a.result.error())) to_upload_check(a.project_id, a.result.error());
        status = "Einchecken fehlgeschlagen, Änderungen bleiben auf diesem Gerät: " + a.result.error();
        return;
    }
    model::Project project = std::move(a.result).value();
    // A copy edited while its check-in was under way keeps what the server has not got.
    std::optional<offline::OfflineProject> stored = offline_store ? offline_store->load(a.project_id) : std::nullopt;
    // If the copy was sent with the stamp 10:00 and the store now holds 10:02, it was edited in
    // between and must not be removed. Without a stored copy or a sent stamp this is false.
    const bool edited_meanwhile = stored && sent_stamp && stored->project.updated_at != *sent_stamp;
    if (offline_store && !edited_meanwhile) offline_store->remove(a.project_id);
    if (!a.marks.empty()) {
        // The rest of the marks are changes taken over from others: 5 marks with 2 conflicts are
        // reported as 3 changes and 2 conflicts.
        std::size_t conflicts = std::count_if(a.marks.begin(), a.marks.end(), [](const razad_shared::delta::Mark& m) {
            return m.change == razad_shared::delta::Mark::Conflict;
        });
        status = "Zusammengeführt: " +
                 razad_shared::text::counted(a.marks.size() - conflicts, "Änderung anderer übernommen",
                                             "Änderungen anderer übernommen") +
                 ", " + razad_shared::text::counted(conflicts, "Konflikt", "Konflikte") + " (farbig im Plan)";
        // Filed under the id the server returned, which differs from the copy's if the project was
        // new there.
        pending_marks[project.id] = std::move(a.marks);
    }
    offline_copies = offline_store ? offline_store->headers() : std::vector<offline::CopyHeader>{};
    if (project.id != a.project_id) {
        // The project now has another id. The old row goes, and the selection moves along so that
        // it does not point at nothing.
        std::erase_if(projects, [&](const model::Project& p) { return p.id == a.project_id; });
        if (selected == a.project_id) selected = project.id;
    }
    if (edited_meanwhile) {
        if (project.id != a.project_id) move_copy(a.project_id, project.id);
        status = "\"" + project.name +
                 "\" eingecheckt; was während des Eincheckens geändert wurde, bleibt auf diesem Gerät und wird beim "
                 "nächsten Einchecken zusammengeführt";
        // The list shows the edited copy, not the server's project. With a new id, move_copy has
        // already put the moved copy into the list.
        if (project.id == a.project_id) replace_project(stored->project);
        refresh();
        return;
    }
    if (editor.project_id == a.project_id) reset_editor();
    // With marks waiting, the summary of the merge set above stays on the status line.
    if (!pending_marks.contains(project.id)) status = "\"" + project.name + "\" eingecheckt und für alle freigegeben";
    replace_project(std::move(project));
    refresh();
}

// Rewrites a local copy under another project id and returns false if there is nothing to move or
// the new copy cannot be saved. The old copy is removed only after the new one is stored, so a
// failed save leaves the old one in place.
bool RazadApp::move_copy(const std::string& from, const std::string& to) {
    if (!offline_store || !has_copy(from)) return false;
    std::optional<offline::OfflineProject> stored = offline_store->load(from);
    if (!stored) return false;
    offline::OfflineProject moved = std::move(*stored);
    std::vector<api::FloorPlan> plans;
    // The images are read before anything is removed. A floor without a stored image is simply
    // left out.
    for (const model::Floor& f : moved.project.floors)
        if (auto bytes = offline_store->load_floor_plan(from, f.id)) plans.emplace_back(f.id, std::move(*bytes));
    moved.project.id = to;
    // The project exists on the server now, so it must not be created again. The floors and each
    // image found are marked as changed, so the next upload carries them whatever the marks said
    // before.
    moved.is_new = false;
    moved.floor_changed = true;
    moved.plan_changed = false;
    moved.floors_changed = true;
    moved.changed_plans.clear();
    for (const auto& plan : plans) moved.changed_plans.push_back(plan.first);
    if (!offline_store->save(moved)) return false;
    for (const auto& [floor, bytes] : plans) (void)offline_store->save_floor_plan(to, floor, bytes);
    offline_store->remove(from);
    offline_copies = offline_store->headers();
    std::erase_if(projects, [&](const model::Project& p) { return p.id == from; });
    // Selection, editor and list all move to the new id; the old one no longer has a copy behind
    // it.
    selected = to;
    reset_editor();
    replace_project(moved.project);
    return true;
}

// Notes on the copy why the server refused it and opens the way for the upload check.
// integration_step looks for such copies again once leftovers_done is false, and shows the noted
// problem as its reason.
void RazadApp::to_upload_check(const std::string& project_id, const std::string& problem) {
    if (has_copy(project_id))
        (void)offline_copies.update(offline_store, project_id, [&](offline::OfflineProject& c) {
            c.push_problem = problem;
            return true;
        });
    leftovers_done = false;
}

void RazadApp::apply_changes_pushed(api::Response& response) {
    auto& a = std::get<A::ChangesPushed>(response.v);
    // Cleared first, for both outcomes; auto_sync sends no further copy while a push is noted
    // here.
    pushing.reset();
    const offline::CopyHeader* copy = offline_copies.find(a.project_id);
    if (!a.result) {
        const std::string& m = a.result.error();
        // The kind of failure is read from the status code in the message. A text with "(409)"
        // goes to the upload check, while one with "(503)" is only logged and the push is tried
        // again after the wait.
        if (m.find("(400)") != std::string::npos || m.find("(409)") != std::string::npos ||
            m.find("(422)") != std::string::npos || api::no_base_to_merge(m))
            // The server refused the content, or the copy cannot go up over others' changes
            // unseen: the upload check decides what goes up.
            to_upload_check(a.project_id, m);
        sync_fail("Ausgecheckte Änderungen hochladen", a.project_id, m);
        return;
    }
    sync.last_failure.reset();
    sync.last_sync = clock_now();
    // What was saved after the pushed state stays marked for the next push.
    if (copy && copy->project.updated_at == a.updated_at)
        (void)offline_copies.update(offline_store, a.project_id, [&](offline::OfflineProject& c) {
            // Checked again on the stored copy itself, since the test above saw only its header.
            // If the two differ, the copy keeps its marks.
            if (c.project.updated_at != a.updated_at) return false;
            c.client_api = static_cast<std::uint32_t>(api::kApiLevel);
            c.push_problem.reset();
            c.uploaded();
            return true;
        });
    editor.set_server_stamp(a.result.value());
}

// With the lock gone, the local copy has no further claim. It is removed together with whatever in
// it was not uploaded, and the list shows the server's project.
void RazadApp::apply_unlocked(api::Response& response) {
    auto& a = std::get<A::Unlocked>(response.v);
    if (!a.result) {
        status = a.result.error();
        return;
    }
    model::Project project = std::move(a.result).value();
    if (has_copy(project.id)) {
        if (offline_store) offline_store->remove(project.id);
        offline_copies = offline_store ? offline_store->headers() : std::vector<offline::CopyHeader>{};
        // The editor may still show the removed copy, so it is emptied before the server's project
        // takes its place.
        if (editor.project_id == project.id) reset_editor();
    }
    status = "Sperre von \"" + project.name + "\" aufgehoben";
    replace_project(std::move(project));
    refresh();
}

}  // namespace veriroz_razad::app
