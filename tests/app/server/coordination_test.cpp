// Server coordination: the sync badge, the plans that go up with a copy, the automatic save and its
// pause after a failure, saving into a checked-out copy, check-out, check-in and push answers and
// what each failure leaves behind, and the exit path.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/pairing.h"
#include "app/api/api_responses.h"
#include "app/projects/detail.h"
#include "app/server/jobs.h"
#include "app/server/sync_badge.h"
#include "app/sync/integration.h"
#include "basis/settings.h"
#include "planer/analysis/analysis.h"
#include "shared/json_read.h"
#include "../shell/shell.h"
#include "planer/editor/lib.h"
#include "support/api_server.h"

using namespace std::chrono_literals;
using namespace veriroz_razad::app;
namespace api = veriroz_razad::api;
namespace server = veriroz_razad::server;
using razad_shared::model::Project;
using razad_shared::model::Role;
using razad_test::Reply;
using veriroz_razad::offline::OfflineProject;
using veriroz_razad::offline::OfflineStore;

namespace {

using razad_test::offline_copy;

// ---------------------------------------------------------------------------------------------
// Badge and retry pause

TEST(SyncBadge, FirstRuleThatAppliesDecides) {
    // The failure lies 4 s back, so the first case expects a new attempt in 15 - 4 = 11 s. The
    // cases go down the order of precedence: each clears the condition that decided the one
    // before, while weaker conditions may stay set.
    const server::Instant t{std::chrono::seconds(1000)};
    const std::optional<std::pair<std::string, server::Instant>> failed = std::pair{std::string("Zeitüberschreitung"), t - 4s};
    const struct {
        const char* what;
        server::BadgeInput in;
        std::string label;
        server::Tone tone;
        std::string hover_start;
    } cases[] = {
        {"failure before all", {failed, "10:15", true, true, t}, "⚠ Nicht synchronisiert", server::Tone::Red,
         "Zeitüberschreitung\nNeuer Versuch in 11 s · zuletzt synchronisiert 10:15"},
        {"upload in flight", {std::nullopt, "10:15", true, true, t}, "⟳ Synchronisiere …", server::Tone::Amber,
         "Zuletzt synchronisiert 10:15"},
        {"pending changes", {std::nullopt, std::nullopt, false, true, t}, "● Änderungen ausstehend", server::Tone::Amber,
         "Wird in wenigen Sekunden"},
        {"all on the server", {std::nullopt, "10:15", false, false, t}, "✔ Synchronisiert 10:15", server::Tone::Green,
         "Alles auf dem Server."},
        {"never synchronised", {std::nullopt, std::nullopt, false, false, t}, "✔ Synchronisiert –", server::Tone::Green,
         "Alles auf dem Server."},
    };
    for (const auto& c : cases) {
        server::Badge b = server::badge(c.in);
        EXPECT_EQ(b.label, c.label) << c.what;
        EXPECT_EQ(b.tone, c.tone) << c.what;
        // A search from the end that may start no later than position 0 can match only there, so
        // this tests for a prefix and leaves the rest of the hover text open.
        EXPECT_EQ(b.hover.rfind(c.hover_start, 0), 0u) << c.what << ": " << b.hover;
    }
}

TEST(SyncBadge, RetryWaitsFifteenWholeSeconds) {
    const server::Instant at{std::chrono::seconds(1000)};
    EXPECT_EQ(server::retry_countdown(at, at), 15);
    // Elapsed time is cut to whole seconds: 14999 ms count as 14, which leaves 1. The countdown
    // therefore reaches 0 at the same moment as retry_allowed turns true, at 15 s.
    EXPECT_EQ(server::retry_countdown(at, at + 14999ms), 1);
    EXPECT_EQ(server::retry_countdown(at, at + 15s), 0);
    EXPECT_EQ(server::retry_countdown(at, at - 3s), 15) << "a clock running backwards has not elapsed";
    EXPECT_TRUE(server::retry_allowed(std::nullopt, at));
    EXPECT_FALSE(server::retry_allowed(std::pair{std::string("x"), at}, at + 14s));
    EXPECT_TRUE(server::retry_allowed(std::pair{std::string("x"), at}, at + 15s));
}

// ---------------------------------------------------------------------------------------------
// The plans that go up with a copy

class LocalPlans : public ::testing::Test {
protected:
    // The order of these members matters, since they are initialised from top to bottom: the
    // folder must exist before the two variables point to it, and both must be set before the
    // store is opened.
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    razad_test::ScopedEnv local{"LOCALAPPDATA", dir.path().string()};
    OfflineStore store = *OfflineStore::open("https://server.example.ch", "anna");
};

TEST_F(LocalPlans, ChangedPlansOfExistingFloorsGoUpOnceInOrder) {
    OfflineProject c = offline_copy("p1", {"f1", "f2"});
    // The list names a floor that no longer exists, which is left out, and the older plan_changed
    // flag stands for the first floor, f1, which is listed already and must not go up twice. The
    // result keeps the list's order, so f2 comes before f1.
    c.changed_plans = {"f2", "weg", "f1"};
    c.plan_changed = true;  // the first floor's plan, already in the list
    ASSERT_TRUE(store.save(c));
    ASSERT_TRUE(store.save_floor_plan("p1", "f1", "png-1"));
    ASSERT_TRUE(store.save_floor_plan("p1", "f2", "png-2"));
    auto plans = server::load_local_plans(&store, c);
    ASSERT_TRUE(plans) << plans.error();
    EXPECT_EQ(*plans, (std::vector<api::FloorPlan>{{"f2", "png-2"}, {"f1", "png-1"}}));

    OfflineProject flat = offline_copy("p2");
    flat.plan_changed = true;
    ASSERT_TRUE(store.save(flat));
    ASSERT_TRUE(store.save_floor_plan("p2", "main", "png-main"));
    plans = server::load_local_plans(&store, flat);
    ASSERT_TRUE(plans);
    EXPECT_EQ(*plans, (std::vector<api::FloorPlan>{{"main", "png-main"}})) << "no floors: the key \"main\"";
}

TEST_F(LocalPlans, AnUnreadablePlanStopsTheWholeUpload) {
    OfflineProject c = offline_copy("p1", {"f1", "f2"});
    // Both plans are due but just f1 has a file. The readable plan must not be returned alone,
    // because a partial upload would look complete to the caller; the error names the floor
    // instead.
    c.changed_plans = {"f1", "f2"};
    ASSERT_TRUE(store.save(c));
    ASSERT_TRUE(store.save_floor_plan("p1", "f1", "png-1"));
    auto plans = server::load_local_plans(&store, c);
    ASSERT_FALSE(plans);
    EXPECT_EQ(plans.error(), "Grundriss „Etage f2“ auf diesem Gerät nicht lesbar");
    EXPECT_FALSE(server::load_local_plans(nullptr, c)) << "no store: nothing can be read";
    OfflineProject unchanged = offline_copy("p3", {"f1"});
    EXPECT_TRUE(server::load_local_plans(nullptr, unchanged)) << "nothing due, nothing to read";
}

// ---------------------------------------------------------------------------------------------
// The application

class Coordination : public razad_test::AppFixture {
protected:
    RazadApp& online() {
        auto& a = start();
        a.auto_connect = false;
        // The session and the store use the same server address, so copies belong to the server
        // the requests go to. Tests that need the server to know the user add that user and
        // replace the token afterwards.
        a.session = session_for(server.base(), Role::Technician);
        a.offline_store = OfflineStore::open(server.base(), "anna");
        a.offline_copies = a.offline_store->list();
        quiet_sync();
        return a;
    }
    // A server project open in the editor, with an unsaved change.
    void open_edited(RazadApp& a, const std::string& id) {
        // The project is put into the application's list and the editor but not onto the test
        // server. A save sent for it therefore fails, which the tests on failure and exit rely on.
        Project p;
        p.id = id;
        p.name = "Schulhaus";
        p.updated_at = "2024-05-17T08:03:12Z";
        a.projects.push_back(p);
        a.editor.load_project(p);
        a.editor.mark_changed();
        quiet_sync();
    }
    // Puts a checked-out copy into the store and the application's list.
    void check_out(RazadApp& a, const OfflineProject& c) {
        // A failed assertion in this helper leaves just the helper; the calling test runs on. The
        // list is read again from the store, so it shows what was really written.
        ASSERT_TRUE(a.offline_store->save(c));
        a.offline_copies = a.offline_store->list();
        a.projects.push_back(c.project);
    }
    // Applies the finished background jobs, waiting for them up to a generous bound.
    void jobs_done(RazadApp& a) {
        // Waits for background work on this device, such as reading plans, and lets
        // poll_background apply each result. A server request that such a job starts is not
        // awaited here; it stays in requests_in_flight until the test takes its answer. After 500
        // rounds of 2 ms the helper returns without a message, and the checks that follow fail.
        for (int i = 0; i < 500 && !a.jobs.empty(); ++i) {
            std::this_thread::sleep_for(2ms);
            a.poll_background();
        }
    }

    // Inside the fixture this member hides the namespace alias of the same name in expressions
    // such as server.base(), while a name followed by two colons still finds the namespace.
    razad_test::ApiServer server;
};

TEST_F(Coordination, AutomaticSaveWaitsForQuietAndPausesAfterAFailure) {
    auto& a = online();
    open_edited(a, "p1");
    a.auto_sync();
    EXPECT_FALSE(a.saving) << "the last change is not 2 s old";
    // The test clock moves by hand, so the quiet period of 2 s passes without real waiting.
    clock.advance(2s);
    a.auto_sync();
    ASSERT_TRUE(a.saving);
    EXPECT_EQ(a.editor.message, std::optional<std::string>("Speichern …"));
    EXPECT_EQ(a.requests_in_flight, 1u);
    a.auto_sync();
    EXPECT_EQ(a.requests_in_flight, 1u) << "one save at a time";

    // This server cannot save: the failure is logged, the plan stays unsaved and the badge tells.
    answer();
    EXPECT_FALSE(a.saving);
    EXPECT_TRUE(a.editor.dirty);
    ASSERT_TRUE(a.sync.last_failure);
    ASSERT_EQ(a.sync.sync_issues.size(), 1u);
    EXPECT_EQ(a.sync.sync_issues[0].part, "Grundriss speichern");
    EXPECT_EQ(a.sync.sync_issues[0].project, std::optional<std::string>("Schulhaus"));
    // The pause counts from the failed answer: at 14 s nothing is sent, and one more second makes
    // the full 15 s and allows the retry.
    clock.advance(14s);
    a.auto_sync();
    EXPECT_FALSE(a.saving) << "no retry within 15 s";
    clock.advance(1s);
    a.auto_sync();
    EXPECT_TRUE(a.saving);
    answer();
    EXPECT_EQ(a.sync.sync_issues.size(), 1u) << "the same failure again only refreshes its time";
}

TEST_F(Coordination, ACheckedOutProjectIsSavedIntoItsCopy) {
    auto& a = online();
    OfflineProject c = offline_copy("p1", {"f1", "f2"});
    c.changed_plans = {"f2"};
    check_out(a, c);
    // The plan file is written so that there is something to remove. When floor f2 goes, the save
    // must drop its entry from changed_plans and delete its file, leaving one floor in the copy.
    ASSERT_TRUE(a.offline_store->save_floor_plan("p1", "f2", "png-2"));
    a.editor.load_project(c.project);
    a.editor.floors.pop_back();  // the floor with the replaced plan goes
    a.editor.mark_floors_changed();
    a.save_floor_plan();
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_FALSE(a.editor.dirty);
    EXPECT_EQ(a.editor.message, std::optional<std::string>("Gespeichert, wird mit dem Server abgeglichen"));
    std::optional<OfflineProject> saved = a.offline_store->load("p1");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->floor_changed);
    EXPECT_TRUE(saved->floors_changed);
    EXPECT_TRUE(saved->changed_plans.empty());
    EXPECT_EQ(saved->project.floors.size(), 1u);
    EXPECT_FALSE(a.offline_store->load_floor_plan("p1", "f2")) << "the removed floor's plan file goes";

    // The same save in offline mode writes to the copy too; what differs is the message, since the
    // upload now waits for the check-in.
    a.offline_mode = true;
    a.editor.mark_changed();
    a.save_floor_plan();
    EXPECT_EQ(a.editor.message, std::optional<std::string>("Auf diesem Gerät gespeichert, wird beim Einchecken hochgeladen"));
}

TEST_F(Coordination, PlansOfACheckedOutProjectComeFromTheCopy) {
    auto& a = online();
    check_out(a, offline_copy("p1", {"f1"}));
    // Without a session a server request is impossible, so an answer that still arrives must have
    // come from the copy.
    a.session.reset();
    a.request_plan("p1", "f1");
    EXPECT_EQ(a.requests_in_flight, 1u) << "decoded from the copy, also while logged out";
    EXPECT_TRUE(std::holds_alternative<api::Response::PlanImage>(next_answer().v));
    // The count is put back by hand, so that the check below sees just what the second request
    // adds.
    a.requests_in_flight = 0;
    a.request_plan("p2", "f1");
    EXPECT_EQ(a.requests_in_flight, 0u) << "a server plan needs a session";
}

TEST_F(Coordination, AFailedCheckOutLeavesNoHalfCopyAndGivesTheLockBack) {
    auto& a = online();
    api::Response::CheckedOut::Copy taken;
    taken.project = offline_copy("p1", {"f1"}).project;
    // One plan is acceptable and one is refused, so the check-out fails although part of it could
    // be stored. The checks below demand that the copy and the plan of f1 are both gone again.
    taken.plans = {{"f1", "png-1"}, {"../fremd", "png-2"}};  // a floor id no file may carry
    // Emptied first, so that the last request seen at the end can only come from undoing this
    // check-out.
    server.clear_seen();
    a.apply_answer(api::Response::CheckedOut{std::move(taken)});
    EXPECT_FALSE(a.offline_store->load("p1")) << "no copy without its plans";
    EXPECT_FALSE(a.offline_store->load_floor_plan("p1", "f1"));
    EXPECT_TRUE(a.offline_copies.empty());
    EXPECT_EQ(a.status.rfind("Auschecken fehlgeschlagen: ", 0), 0u) << a.status;
    // The one request in flight is the release of the lock. Without it the project would stay
    // locked on the server with no copy on this device that could be checked in.
    ASSERT_EQ(a.requests_in_flight, 1u);
    answer();
    ASSERT_FALSE(server.seen().empty());
    EXPECT_EQ(server.seen().back().method, "DELETE");
    EXPECT_EQ(server.seen().back().path, "/api/projects/p1/lock");
}

TEST_F(Coordination, ACopyWhosePlanCannotBeReadIsNotUploaded) {
    auto& a = online();
    OfflineProject c = offline_copy("p1", {"f1"});
    c.changed_plans = {"f1"};  // its file is missing
    check_out(a, c);
    // The request count rises at once, before anything reaches the server, and must fall again
    // when reading the plan fails; otherwise the program would go on waiting for an answer that
    // cannot come.
    a.check_in_now("p1");
    EXPECT_EQ(a.requests_in_flight, 1u) << "counted while the plans are read";
    jobs_done(a);
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_TRUE(a.checking_in.empty());
    EXPECT_EQ(a.status,
              "Einchecken fehlgeschlagen, Änderungen bleiben auf diesem Gerät: Grundriss „Etage f1“ auf diesem Gerät nicht lesbar");
    ASSERT_EQ(a.sync.sync_issues.size(), 1u);
    EXPECT_EQ(a.sync.sync_issues[0].part, "Ausgecheckte Änderungen hochladen");
    ASSERT_TRUE(a.offline_store->load("p1"));
    EXPECT_EQ(a.offline_store->load("p1")->changed_plans, std::vector<std::string>{"f1"}) << "the copy is intact";
}

TEST_F(Coordination, ACheckInKeepsWhatWasEditedWhileItWasUnderWay) {
    auto& a = online();
    for (const char* id : {"p1", "p2"}) {
        OfflineProject c = offline_copy(id);
        c.floor_changed = true;
        check_out(a, c);
        a.check_in_now(id);
    }
    jobs_done(a);
    // The upload requests are out, but their answers are not taken. The test hands in its own
    // answers below, which lets it place the edit of p2 exactly between sending and answering.
    ASSERT_EQ(a.checking_in.size(), 2u);
    // p2 is saved again while its check-in travels.
    OfflineProject edited = *a.offline_store->load("p2");
    edited.project.updated_at = "2024-05-17T09:00:00Z";
    ASSERT_TRUE(a.offline_store->save(edited));

    // Both projects get the same successful answer. They differ in the copy's updated_at: p1 is
    // still as it was sent, whereas p2 now says 09:00, and deleting it would lose an edit the
    // server has not seen.
    for (const char* id : {"p1", "p2"}) {
        Project released = offline_copy(id).project;
        a.apply_answer(api::Response::CheckedIn{id, std::nullopt, released, {}});
    }
    EXPECT_FALSE(a.offline_store->load("p1")) << "checked in: the copy goes";
    ASSERT_TRUE(a.offline_store->load("p2")) << "edited meanwhile: the copy stays";
    EXPECT_EQ(a.offline_store->load("p2")->project.updated_at, "2024-05-17T09:00:00Z");
    EXPECT_NE(a.status.find("bleibt auf diesem Gerät"), std::string::npos) << a.status;
    EXPECT_TRUE(a.checking_in.empty());

    // A refused check-in keeps the copy and says so.
    a.apply_answer(api::Response::CheckedIn{"p2", std::nullopt, razad_platform::fail("Gesperrt (409)"), {}});
    EXPECT_TRUE(a.offline_store->load("p2"));
    EXPECT_EQ(a.status, "Einchecken fehlgeschlagen, Änderungen bleiben auf diesem Gerät: Gesperrt (409)");
    EXPECT_FALSE(a.pending_marks.contains("p2"));

    // One that failed after its merge keeps the conflicts marked: a step that went through may have
    // settled them on the server already.
    using razad_shared::delta::ElemKind;
    using razad_shared::delta::Mark;
    // The merge reports one plain change and one conflict. After the failed upload w2 stays marked
    // because the user still has to look at it, and w1 is dropped.
    std::vector<Mark> merged{Mark{ElemKind::Wall, "w1", Mark::Changed, "Ben", std::nullopt},
                             Mark{ElemKind::Wall, "w2", Mark::Conflict, "Ben", razad_shared::delta::Gone{}}};
    a.apply_answer(api::Response::CheckedIn{"p2", std::nullopt, razad_platform::fail("Serverfehler (500)"), merged});
    ASSERT_TRUE(a.pending_marks.contains("p2"));
    ASSERT_EQ(a.pending_marks["p2"].size(), 1u);
    EXPECT_EQ(a.pending_marks["p2"][0].id, "w2");
}

// A kept copy whose check-in uploaded everything but could not give the lock back: the wall it
// added is on the server. The user then deletes that wall; the next check-in merges the server's
// changes since the copy's base again, and the wall must not come back as one someone else added.
TEST_F(Coordination, ACheckInThatFailedHalfwayIsNotTakenForChangesOfOthers) {
    // Stored before online() starts the application, so that the program finds the setting when it
    // starts.
    auto settings = razad_basis::settings::Settings::load();
    settings.delta_sync = true;
    razad_basis::settings::Settings::save(settings);
    auto& a = online();
    server.add_user({"u1", "anna", "pw", "Anna Muster", "technician", std::nullopt});
    a.session->token = server.token_for("anna");
    const nlohmann::json a_wall{{"id", "a"}, {"x1", 0.0}, {"y1", 0.0}, {"x2", 1.0}, {"y2", 0.5}, {"material", "brick"}};
    server.add_project({{"id", "p1"}, {"name", "Schulhaus"}, {"walls", {a_wall}}});
    // The copy is built from the server's own text, so it begins with the same content as the
    // server's project.
    auto from_server = razad_shared::json::from_text<Project>(server.project("p1")->dump());
    ASSERT_TRUE(from_server) << from_server.error();
    OfflineProject kept;
    kept.project = *from_server;
    kept.cached = true;
    kept.client_api = 24;
    // The base is taken before the new wall is added, so it describes the server's state with wall
    // a alone. Setting it later would make the wall neu part of the base, and it would no longer
    // count as a change of this copy.
    kept.set_base(server.project_seq("p1"));
    razad_shared::model::Wall added = kept.project.walls.front();
    added.id = "neu";
    added.x1 = 0.25;
    kept.project.walls.push_back(added);
    kept.floor_changed = true;
    check_out(a, kept);

    // Every list goes up, only the release of the lock answers 500.
    server.set_faults([](const razad_test::Seen& r) {
        // A fault object without a kind lets the request through; the lock's release is the one
        // refused. The check-in is thus reported as failed although the server already holds two
        // walls.
        razad_test::Fault f;
        if (r.method == "DELETE" && r.path == "/api/projects/p1/lock") f.kind = razad_test::Fault::Refuse;
        return f;
    });
    a.check_in_now("p1");
    jobs_done(a);
    answer();
    EXPECT_EQ(a.status.rfind("Einchecken fehlgeschlagen", 0), 0u) << a.status;
    ASSERT_EQ(server.project("p1")->at("walls").size(), 2u) << "the added wall reached the server";

    // The program starts again; the user deletes the added wall.
    OfflineProject edited = *a.offline_store->load("p1");
    // The wall is removed from the copy as the failed check-in left it, not from the older object
    // above, so whatever that attempt recorded in the copy stays. The new updated_at marks the
    // copy as edited since.
    std::erase_if(edited.project.walls, [](const razad_shared::model::Wall& w) { return w.id == "neu"; });
    edited.project.updated_at = "2024-05-17T09:00:00Z";
    ASSERT_TRUE(a.offline_store->save(edited));
    a.offline_copies = a.offline_store->list();

    server.set_faults(nullptr);
    a.check_in_now("p1");
    jobs_done(a);
    answer();
    EXPECT_EQ(a.status.find("Einchecken fehlgeschlagen"), std::string::npos) << a.status;
    // The server goes from one wall to two and back to one. Two walls here would mean that the
    // merge had taken neu for somebody else's addition and kept it.
    ASSERT_EQ(server.project("p1")->at("walls").size(), 1u) << server.project("p1")->at("walls").dump();
    EXPECT_EQ(server.project("p1")->at("walls")[0]["id"], "a");
    EXPECT_FALSE(a.pending_marks.contains("p1")) << "nothing of others to mark";
}

TEST_F(Coordination, APushOnlyClearsTheMarksOfTheStateItSent) {
    auto& a = online();
    OfflineProject c = offline_copy("p1");
    c.floor_changed = true;
    check_out(a, c);
    // The push is registered before its background job is done and stays registered afterwards,
    // because the server's answer is not taken. That is why a second auto_sync finds p1 still
    // under way and sends nothing.
    a.auto_sync();
    ASSERT_EQ(a.pushing, std::optional<std::string>("p1"));
    jobs_done(a);
    a.auto_sync();
    EXPECT_EQ(a.requests_in_flight, 1u) << "one push at a time";

    // Sent with an older state: the marks stay for the next push.
    a.apply_answer(api::Response::ChangesPushed{"p1", "2024-01-01T00:00:00Z", c.project});
    // The push is over, but the server received an earlier state than the copy holds. Clearing
    // floor_changed now would keep the later edits from being uploaded.
    EXPECT_FALSE(a.pushing);
    EXPECT_TRUE(a.offline_copies[0].floor_changed);
    a.apply_answer(api::Response::ChangesPushed{"p1", c.project.updated_at, c.project});
    EXPECT_FALSE(a.offline_copies[0].floor_changed);
    EXPECT_FALSE(a.offline_store->load("p1")->floor_changed);
    EXPECT_TRUE(a.sync.last_sync);

    // A refused push hands the copy to the upload check.
    a.offline_copies[0].floor_changed = true;
    // Set by hand so that the effect is visible: the refusal must turn it back to false, which
    // makes the program look through the left-over copies again.
    a.leftovers_done = true;
    a.apply_answer(api::Response::ChangesPushed{"p1", c.project.updated_at, razad_platform::fail("Ungültig (422)")});
    EXPECT_EQ(a.offline_store->load("p1")->push_problem, std::optional<std::string>("Ungültig (422)"));
    EXPECT_FALSE(a.leftovers_done);
    EXPECT_TRUE(a.sync.last_failure);
}

// A checked-out copy that lost its lock: when it has a base, the refused push says to check in,
// which merges; when it has none, the refused check-in hands it to the upload check, which opens
// in the next frame with the reason and the server's state with the change number it holds.
TEST_F(Coordination, ACopyThatLostItsLockWithoutBaseGoesToTheUploadCheck) {
    auto& a = online();
    server.add_user({"u1", "anna", "pw", "Anna Muster", "technician", std::nullopt});
    a.session->token = server.token_for("anna");
    server.add_project({{"id", "p1"}, {"name", "Schulhaus"}});
    OfflineProject c = offline_copy("p1");
    c.floor_changed = true;
    check_out(a, c);
    const std::string lost =
        "Die Sperre des Projekts ist nicht mehr gesetzt; nichts hochgeladen, damit Änderungen anderer nicht "
        "überschrieben werden";

    a.leftovers_done = true;
    // This text announces a merge at check-in, so the refusal is logged as a sync issue but leaves
    // no push_problem, and the upload check is not asked for. The refused check-in further down
    // has no such way out and does both.
    const std::string merge_at_check_in = lost + ". Beim Einchecken werden die Änderungen zusammengeführt";
    a.apply_answer(api::Response::ChangesPushed{"p1", c.project.updated_at, razad_platform::fail(merge_at_check_in)});
    EXPECT_FALSE(a.offline_store->load("p1")->push_problem);
    EXPECT_TRUE(a.leftovers_done);
    ASSERT_EQ(a.sync.sync_issues.size(), 1u);
    EXPECT_EQ(a.sync.sync_issues[0].part, "Ausgecheckte Änderungen hochladen");

    a.apply_answer(api::Response::CheckedIn{"p1", std::nullopt, razad_platform::fail(lost), {}});
    EXPECT_EQ(a.status, "Einchecken fehlgeschlagen, Änderungen bleiben auf diesem Gerät: " + lost);
    EXPECT_EQ(a.offline_store->load("p1")->push_problem, lost);
    EXPECT_FALSE(a.leftovers_done);

    // The frame opens the upload check with the reason alone; the server's project is requested at
    // the same time and arrives with the answer taken next.
    frame();
    ASSERT_TRUE(a.integration);
    EXPECT_EQ(a.integration->reason, "Der Server hat den letzten Upload abgelehnt: " + lost);
    answer();
    ASSERT_TRUE(a.integration);
    EXPECT_TRUE(a.integration->server);
    EXPECT_EQ(a.integration->server_seq, std::optional<std::uint64_t>(0));
}

// The program lists only each copy's header; whatever changes a copy reads the whole one first, so
// that a threshold, a plan save, a push and a check-in leave every timeline entry, wall, device and
// zone in the copy and bring them to the server.
TEST_F(Coordination, CopiesListedByTheirHeadersKeepTheirWholePlanThroughEveryChange) {
    auto& a = online();
    server.add_user({"u1", "anna", "pw", "Anna Muster", "technician", std::nullopt});
    a.session->token = server.token_for("anna");
    // The project is locked by the user who is logged in, as it would be after a real check-out,
    // so that the pushes are accepted.
    server.add_project({{"id", "p1"}, {"name", "Schulhaus"}, {"locked_by", "u1"}, {"locked_by_name", "Anna Muster"}});
    auto from_server = razad_shared::json::from_text<Project>(server.project("p1")->dump());
    ASSERT_TRUE(from_server) << from_server.error();
    OfflineProject c;
    c.project = *from_server;
    c.client_api = static_cast<std::uint32_t>(api::kApiLevel);
    // Set while the project still equals the server's. The points, walls, devices and zones added
    // below therefore all count as changes that have to go up.
    c.set_base(server.project_seq("p1"));
    razad_shared::model::MeasurementPoint point;
    point.id = "m1";
    point.label = "Büro";
    point.x = point.y = 0.5;
    point.measurements.emplace_back();
    // Three entries with times one millisecond apart and values from -61 to -63, so that a lost,
    // repeated or reordered entry makes the comparison fail.
    for (std::uint64_t t = 1; t <= 3; ++t) {
        razad_shared::model::TimelineSample& s = point.measurements[0].timeline.emplace_back();
        s.t = 1715932992000 + t;
        s.dbm = -60 - static_cast<std::int32_t>(t);
        s.text = "Temperatur 21.5 °C";
        s.receiver = "ZOD300 an COM3";
        s.by = "Anna Muster";
    }
    c.project.points = {point};
    const auto wall = [](std::string id, double y) {
        razad_shared::model::Wall w;
        w.id = std::move(id);
        w.x2 = 1;
        w.y1 = w.y2 = y;
        w.material = razad_shared::model::WallMaterial::Concrete;
        return w;
    };
    c.project.walls = {wall("w1", 0.5)};
    razad_shared::model::FoundDevice device;
    device.id = "0181A2B3";
    device.rorg = 0xA5;
    device.count = 3;
    c.project.devices = {device};
    c.project.zones = {{"z1", 0.1, 0.1, 0.2, 0.2, std::nullopt}};
    c.floor_changed = true;
    ASSERT_TRUE(a.offline_store->save(c));
    // As after the login: the headers are listed, the project is shown.
    a.offline_copies = a.offline_store->headers();
    a.projects.push_back(c.project);

    // Compares the stored copy with c, which the test keeps up to date as the expected state. Base
    // hashes are included, since a change that rebuilt the copy from its header would upset them
    // as well. The last check ties the header in the list to the full copy in the store.
    const auto whole = [&](const char* after) {
        std::optional<OfflineProject> kept = a.offline_store->load("p1");
        ASSERT_TRUE(kept) << after;
        EXPECT_EQ(kept->project.points, c.project.points) << after;
        EXPECT_EQ(kept->project.walls, c.project.walls) << after;
        EXPECT_EQ(kept->project.devices, c.project.devices) << after;
        EXPECT_EQ(kept->project.zones, c.project.zones) << after;
        EXPECT_EQ(kept->base_hashes, c.base_hashes) << after;
        ASSERT_EQ(a.offline_copies.size(), 1u) << after;
        EXPECT_EQ(a.offline_copies[0].project.updated_at, kept->project.updated_at) << after << ": the header follows";
    };
    detail::save_threshold(a, "p1", -72);
    answers(5);  // the server takes the threshold too; the list that follows shows the copy
    whole("threshold");
    EXPECT_EQ(a.offline_copies[0].project.threshold_dbm, -72);
    EXPECT_EQ(a.projects.front().points, c.project.points) << "the list shows the whole copy";

    // The editor is filled from the application's list, not from c. If the list held a bare
    // header, the save below would write an empty plan over the copy.
    a.editor.load_project(a.projects.front());
    a.editor.mark_changed();
    a.save_floor_plan();
    whole("plan save");

    a.auto_sync();
    ASSERT_EQ(a.pushing, std::optional<std::string>("p1"));
    jobs_done(a);
    answers(5);
    // Computes the expected hashes anew from the lists as pushed while keeping the change number.
    // Without this step the comparison would still expect the hashes of the empty project.
    c.set_base(c.base_seq);  // acknowledged: the pushed lists are the base now
    whole("push");
    EXPECT_FALSE(a.offline_copies[0].floor_changed)
        << "the pushed state is on the server: " << (a.sync.last_failure ? a.sync.last_failure->first : a.status);
    EXPECT_EQ(server.project("p1")->at("points")[0]["measurements"][0]["timeline"].size(), 3u);

    c.project.walls.push_back(wall("w2", 0.75));
    // The second wall goes in through the editor and is checked in straight after the save, with
    // no push in between.
    a.editor.load_project(c.project);
    a.editor.mark_changed();
    a.save_floor_plan();
    a.check_in_now("p1");
    jobs_done(a);
    answers(5);
    EXPECT_FALSE(a.offline_store->load("p1")) << a.status;
    const nlohmann::json on_server = *server.project("p1");
    EXPECT_EQ(on_server.at("walls").size(), 2u);
    EXPECT_EQ(on_server.at("devices").size(), 1u);
    EXPECT_EQ(on_server.at("zones").size(), 1u);
    EXPECT_EQ(on_server.at("points")[0]["measurements"][0]["timeline"][2]["by"], "Anna Muster");
    // The project loaded into the editor last came from c, which was not given the new threshold.
    // The value on the server thus shows that saving a plan leaves the copy's threshold alone.
    EXPECT_EQ(on_server.at("threshold_dbm"), -72);
}

TEST_F(Coordination, LeftoversAfterLoginAreDroppedOrCheckedIn) {
    auto& a = online();
    // Three copies cover the cases: cached and unchanged is deleted, cached and edited is checked
    // in, and one the user checked out stays although it has changes. That takes the list from
    // three copies to two, with one check-in under way.
    OfflineProject kept = offline_copy("p1");
    kept.cached = true;
    OfflineProject kept_edited = offline_copy("p2");
    kept_edited.cached = true;
    kept_edited.floor_changed = true;
    OfflineProject mine = offline_copy("p3");  // checked out by the user: stays as it is
    mine.floor_changed = true;
    for (const auto& c : {kept, kept_edited, mine}) check_out(a, c);
    a.check_in_leftovers();
    EXPECT_FALSE(a.offline_store->load("p1"));
    EXPECT_EQ(a.offline_copies.size(), 2u);
    jobs_done(a);
    EXPECT_EQ(a.checking_in.size(), 1u);
    EXPECT_TRUE(a.checking_in.contains("p2"));
}

// A point "id" on floor "f1" at (x, 0.5): an origin without a value, else measured at `dbm` from "o1".
razad_shared::model::MeasurementPoint on_f1(std::string id, double x, std::optional<std::int32_t> dbm) {
    razad_shared::model::MeasurementPoint p;
    p.id = std::move(id);
    p.floor_id = "f1";
    p.x = x, p.y = 0.5;
    if (!dbm) {
        p.kind = razad_shared::model::PointKind::Origin;
        return p;
    }
    razad_shared::model::Measurement m;
    m.origin_id = "o1";
    m.set_manual(razad_shared::model::RepeaterLevel::Original, *dbm);
    p.measurements.push_back(std::move(m));
    // The best value is derived from the measurements, so it has to be updated after the
    // measurement has been added.
    p.update_best();
    return p;
}

TEST_F(Coordination, TheMeasuredSlopeGoesUpOnceButNotForACheckedOutProject) {
    auto& a = online();
    // 12 dB per fifth of a 30 m floor from three samples: 2 dB per metre.
    OfflineProject c = offline_copy("p1", {"f1"});
    c.project.floors[0].width_m = 30;
    // On 30 m the samples lie 6, 12 and 18 m from the origin at -52, -64 and -76 dBm. Each step
    // loses 12 dB over 6 m, which gives the 2.0 dB per metre expected below; the origin itself is
    // not a sample.
    c.project.points = {on_f1("o1", 0.0, std::nullopt), on_f1("m1", 0.2, -52), on_f1("m2", 0.4, -64),
                        on_f1("m3", 0.6, -76)};
    // Loads the project and computes the analysis at once, so the slope is ready before auto_sync
    // runs. The requests seen so far are cleared last, which leaves just those caused by the
    // report.
    const auto open_measured = [&] {
        a.editor.load_project(c.project);
        a.editor.experimental->compare = true;
        a.editor.update_analysis();
        quiet_sync();
        server.clear_seen();
    };

    // Checked out: the report waits.
    check_out(a, c);
    open_measured();
    a.auto_sync();
    EXPECT_EQ(a.requests_in_flight, 0u);

    // On the server: sent once with the open project's id.
    a.offline_store->remove("p1");
    // Both the store and the list must forget the copy; with either left, the project could still
    // pass as checked out.
    a.offline_copies.clear();
    open_measured();
    a.auto_sync();
    ASSERT_EQ(a.requests_in_flight, 1u);
    answer();
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].method, "PUT");
    EXPECT_EQ(server.seen()[0].path, "/api/projects/p1/slope");
    const nlohmann::json body = nlohmann::json::parse(server.seen()[0].body);
    EXPECT_EQ(body.at("floor_id"), "f1");
    EXPECT_NEAR(body.at("db_per_m").get<double>(), 2.0, 1e-9);
    EXPECT_EQ(body.at("samples"), 3);
    a.auto_sync();
    EXPECT_EQ(a.requests_in_flight, 0u) << "an unchanged slope is reported once";

    // Offline nothing goes up.
    a.offline_mode = true;
    // Index 3 is m3, after the origin, m1 and m2. Going from -76 to -88 doubles the last step to
    // 24 dB, so there is a new slope to report and offline mode is what holds it back.
    a.editor.points.edit(3).measurements[0].set_manual(razad_shared::model::RepeaterLevel::Original, -88);
    a.editor.points.edit(3).update_best();
    a.editor.update_analysis();
    a.auto_sync();
    EXPECT_EQ(a.requests_in_flight, 0u);
}

TEST_F(Coordination, TheLearnedWallValuesGoUpOnceButNotForACheckedOutProject) {
    auto& a = online();
    // A wooden wall between the origin and the 24 points behind it (learning needs 20 samples).
    OfflineProject c = offline_copy("p1", {"f1"});
    c.project.floors[0].width_m = 30;
    // The point m0 at 6 m lies in front of the wall at 9 m and gives a value without it. The 24
    // others run from 0.35 to 0.925 of the width, all behind the wall, so each line from the
    // origin at height 0.5 crosses it between 0.2 and 0.8.
    c.project.points = {on_f1("o1", 0.0, std::nullopt), on_f1("m0", 0.2, -52)};
    for (int i = 0; i < 24; ++i)
        c.project.points.push_back(on_f1("m" + std::to_string(i + 1), 0.35 + 0.025 * i, -70 - i));
    razad_shared::model::Wall wall;
    wall.id = "w1";
    wall.floor_id = "f1";
    wall.x1 = wall.x2 = 0.3;
    wall.y1 = 0.2, wall.y2 = 0.8;
    wall.wall_type = "sia-holz";
    c.project.walls = {wall};
    const auto open_measured = [&] {
        a.editor.load_project(c.project);
        a.editor.experimental->compare = true;
        a.editor.update_analysis();
        ASSERT_TRUE(a.editor.analysis);
        ASSERT_FALSE(a.editor.analysis->learned.empty());
        quiet_sync();
        server.clear_seen();
    };

    check_out(a, c);
    open_measured();
    a.auto_sync();
    EXPECT_TRUE(std::ranges::none_of(server.seen(), [](const auto& r) { return r.path.ends_with("/wall-learning"); }));
    // Other requests may be under way by now, so the later check compares with this number instead
    // of a fixed count.
    const std::size_t waiting = a.requests_in_flight;

    a.offline_store->remove("p1");
    a.offline_copies.clear();
    open_measured();
    a.auto_sync();
    EXPECT_GT(a.requests_in_flight, waiting);
    answers(8);
    // Kept in one variable, so that the search result and the end it is compared with belong to
    // the same container.
    const auto seen = server.seen();
    auto sent = std::ranges::find_if(seen, [](const auto& r) { return r.path == "/api/projects/p1/wall-learning"; });
    ASSERT_NE(sent, seen.end());
    EXPECT_EQ(sent->method, "PUT");
    const nlohmann::json body = nlohmann::json::parse(sent->body);
    EXPECT_EQ(body.at("floor_id"), "f1");
    EXPECT_EQ(body.at("list").at(0).at("type_id"), "sia-holz");
    server.clear_seen();
    a.auto_sync();
    answers(8);
    EXPECT_TRUE(std::ranges::none_of(server.seen(), [](const auto& r) { return r.path.ends_with("/wall-learning"); }))
        << "unchanged values are reported once";
}

TEST_F(Coordination, TheServersSlopeDefaultReachesTheAnalysisOncePerRun) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    auto& a = online();
    a.session->token = server.token_for("anna");
    // Cleared so that the question is due; the first auto_sync asks it and the second must notice
    // that it has been asked.
    a.slope_default_requested = false;
    a.auto_sync();
    a.auto_sync();
    ASSERT_EQ(a.requests_in_flight, 1u) << "asked once";
    answer();
    ASSERT_TRUE(a.editor.slope_default);
    EXPECT_DOUBLE_EQ(*a.editor.slope_default, 0.4);
    // It stays with the editor when another project is opened.
    a.editor.load_project(offline_copy("p9").project);
    EXPECT_EQ(a.editor.slope_default, std::optional<double>(0.4));
}

TEST_F(Coordination, ThePhonesReportsArePolledWhileTheChangePollCannotSignal) {
    // The change poll never reaches this server, so nothing signals new reports.
    server.answer("GET", "/api/sync", Reply::error(503, "Wartung"));
    auto& a = online();
    Project p = offline_copy("p1").project;
    a.projects.push_back(p);
    a.editor.load_project(p);
    quiet_sync();
    // Runs one synchronisation, takes answers until none is outstanding and returns how many
    // requests it sent and how many of those seen asked for scans. The record is cleared at the
    // end, so each call counts for itself.
    const auto polls = [&] {
        a.auto_sync();
        const std::uint64_t sent = a.requests_in_flight;
        while (a.requests_in_flight > 0) answer();
        std::size_t n = 0;
        for (const auto& seen : server.seen()) n += seen.method == "GET" && seen.path == "/api/projects/p1/scans";
        server.clear_seen();
        return std::pair{sent, n};
    };

    clock.advance(5s);
    EXPECT_EQ(polls(), (std::pair<std::uint64_t, std::size_t>{0, 0})) << "no pairing window: nothing to ask";
    // The window is created with the current test time and the first question goes out at once.
    // After 4 s nothing is asked; the fifth second makes the interval full.
    a.pairing = veriroz_razad::pairing::Pairing::create("p1", "Projekt p1", server.base(), "tok", clock.now());
    EXPECT_EQ(polls().second, 1u);
    clock.advance(4s);
    EXPECT_EQ(polls().second, 0u) << "every 5 s";
    clock.advance(1s);
    EXPECT_EQ(polls().second, 1u);

    // Only a technician's open server project is asked for.
    a.session->user.role = Role::Viewer;
    // The interval has to pass here too, otherwise the missing request could be due to the waiting
    // time and not to the role.
    clock.advance(5s);
    EXPECT_EQ(polls().second, 0u);
    a.session->user.role = Role::Technician;
    check_out(a, offline_copy("p1"));
    clock.advance(5s);
    EXPECT_EQ(polls().second, 0u) << "a checked-out project";
}

TEST_F(Coordination, ExitSavesUnsavedEditsAndChecksTheAutoOpenedProjectIn) {
    auto& a = online();
    open_edited(a, "p1");
    a.finish_work(2s);
    // The server does not know this project, so the save is refused. What counts is that the
    // answer has been taken: the flag and the request count are back at rest before the program
    // ends.
    EXPECT_FALSE(a.saving) << "the save's answer was awaited";
    EXPECT_EQ(a.requests_in_flight, 0u);

    // An auto-opened, checked-out project: its edits go into the copy, then it is checked in.
    OfflineProject c = offline_copy("p2");
    check_out(a, c);
    a.editor.load_project(c.project);
    a.editor.mark_changed();
    // Marks p2 as opened by the program itself, which is why the exit checks it in. The edits must
    // reach the copy first, since the check-in uploads the copy and not the editor's content.
    a.auto_opened = "p2";
    a.finish_work(2s);
    EXPECT_FALSE(a.auto_opened);
    EXPECT_FALSE(a.editor.dirty);
    EXPECT_TRUE(a.checking_in.empty()) << "the check-in's answer was awaited";
    EXPECT_TRUE(a.offline_store->load("p2")) << "a refused check-in keeps the copy";
    // The flag must outlive the refusal, so that the edit is offered for upload again at a later
    // start.
    EXPECT_TRUE(a.offline_store->load("p2")->floor_changed);
}

}  // namespace
