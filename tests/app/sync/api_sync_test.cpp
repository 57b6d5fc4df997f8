// Check-out, check-in, pushing changes, the project list with its cache, element changes and fresh
// copies against the loopback server.
#include "app/sync/api_sync.h"

#include "app/sync/integration.h"
#include "app/sync/sync_fixture.h"

namespace api = veriroz_razad::api;
namespace delta = razad_shared::delta;
namespace offline = veriroz_razad::offline;
using namespace razad_test;
using delta::ElemKind;
using delta::Mark;

namespace {

using SyncApi = SyncServer;

std::string plan_bytes(char c, std::size_t n = 1000) { return std::string(n, c); }

// A kept copy of the project as the server has it now, with its base.
offline::OfflineProject kept_copy(const model::Project& p, std::uint64_t seq) {
    offline::OfflineProject copy;
    copy.project = p;
    copy.cached = true;
    copy.client_api = 24;
    copy.set_base(seq);
    return copy;
}

TEST_F(SyncApi, CheckOutTakesTheLockPlansAndMap) {
    model::Project p;
    p.floors = {floor("eg", "Erdgeschoss", true), floor("og", "Obergeschoss"), floor("dg", "Dach", true)};
    add_project("p-1", p);
    server.set_plan("p-1", "eg", plan_bytes('e'));  // "dg" has no plan file: 404
    server.set_map("p-1", "MAP");
    auto out = api::check_out(*client, progress, session(), "p-1");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->project.locked_by, "u-1");
    ASSERT_EQ(out->plans.size(), 1u);
    EXPECT_EQ(out->plans[0], (api::FloorPlan{"eg", plan_bytes('e')}));
    EXPECT_EQ(out->map, "MAP");
    EXPECT_EQ(out->base_seq, 0u);
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects/p-1/lock", "GET /api/projects/p-1/delta",
                                                    "GET /api/projects/p-1/floors/eg/plan",
                                                    "GET /api/projects/p-1/floors/dg/plan", "GET /api/projects/p-1/map"}));
    EXPECT_FALSE(progress->snapshot()) << "idle after the transfers";

    // A failing plan gives the lock back, whatever that answers, and names the floor.
    server.answer("GET", "/api/projects/{}/floors/{}/plan", Reply::error(500, "Speicher voll"));
    server.answer("DELETE", "/api/projects/{}/lock", Reply::error(500, "weg"));
    auto failed = api::check_out(*client, progress, session(), "p-1");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Grundriss \"Erdgeschoss\" nicht ladbar, nicht ausgecheckt: Speicher voll (500)");
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects/p-1/lock", "GET /api/projects/p-1/delta",
                                                    "GET /api/projects/p-1/floors/eg/plan", "DELETE /api/projects/p-1/lock"}));

    // Locked by someone else: the server's message, nothing else asked.
    auto refused = api::check_out(*client, progress, session("ben"), "p-1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Projekt ist von Anna Muster ausgecheckt (409)");
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects/p-1/lock"}));
}

// The order of a check-in by kind of copy, and what it leaves on the server.
TEST_F(SyncApi, CheckInSendsWhatTheCopyNeeds) {
    model::Project p;
    p.floors = {floor("eg", "EG")};
    add_project("p-1", p);
    ASSERT_TRUE(api::check_out(*client, progress, session(), "p-1"));
    requests();

    // A checked-out copy without changes: only the release.
    offline::OfflineProject out;
    out.project = on_server("p-1");
    std::optional<std::string> created;
    std::vector<Mark> marks;
    auto done = api::check_in(*client, progress, session(), out, {}, created, marks);
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(done->locked_by);
    EXPECT_EQ(requests(), (std::vector<std::string>{"DELETE /api/projects/p-1/lock"}));

    // A project made on this device: created, locked, everything uploaded under the server's id.
    offline::OfflineProject fresh;
    fresh.project.id = "local-1b2c";
    fresh.project.name = "Neubau";
    fresh.project.floors = {floor("main", "EG", true)};
    fresh.project.walls = {wall("w1", 0.1)};
    fresh.is_new = true;
    done = api::check_in(*client, progress, session(), fresh, {{"main", plan_bytes('n')}}, created, marks);
    ASSERT_TRUE(done) << done.error();
    ASSERT_TRUE(created);
    EXPECT_EQ(done->id, *created);
    const std::string at = "/api/projects/" + *created;
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects", "POST " + at + "/lock", "PUT " + at + "/floors",
                                                    "PUT " + at + "/walls", "PUT " + at + "/devices", "PUT " + at + "/zones",
                                                    "PUT " + at + "/points", "PUT " + at + "/floors/main/plan",
                                                    "DELETE " + at + "/lock"}));
    EXPECT_EQ(on_server(*created).walls, fresh.project.walls);
    EXPECT_EQ(on_server(*created).name, "Neubau");
    EXPECT_TRUE(marks.empty());

    // The lock refused after the create: the new id is known all the same.
    server.answer("POST", "/api/projects/{}/lock", Reply::error(409, "gesperrt"));
    created.reset();
    auto refused = api::check_in(*client, progress, session(), fresh, {}, created, marks);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "gesperrt (409)");
    EXPECT_TRUE(created);
}

// A kept copy merges the changes others made since its base: theirs are taken where the user did
// not change the element, the user's stay where both did (a conflict mark), and nothing of theirs
// is overwritten.
TEST_F(SyncApi, CheckInOfAKeptCopyMergesTheChangesOfOthers) {
    model::Project p;
    p.floors = {floor("eg", "EG")};
    p.walls = {wall("a", 0), wall("b", 0), wall("c", 0)};
    p.points = {point("p1", "M1")};
    add_project("p-1", p);
    auto fetched = api::fetch_copy(*client, progress, session(), "p-1", {}, false);
    ASSERT_TRUE(fetched) << fetched.error();
    ASSERT_TRUE(fetched->base_seq);
    offline::OfflineProject copy = kept_copy(fetched->project, *fetched->base_seq);
    copy.project.floors[0].has_plan = true;  // a plan image replaced here
    copy.project.floors[0].plan_hash = "lokal";

    // Ben changes walls b and c, renames the floor; Anna changes a and c offline.
    model::Project theirs = on_server("p-1");
    theirs.walls = {wall("a", 0), wall("b", 0.2), wall("c", 0.3)};
    theirs.floors[0].name = "Erdgeschoss";
    ASSERT_TRUE(api::save_floor_plan(*client, session("ben"), "p-1", theirs.floors, theirs.walls, theirs.points,
                                     theirs.devices, theirs.zones));
    copy.project.walls = {wall("a", 0.5), wall("b", 0), wall("c", 0.6)};
    copy.floor_changed = true;
    requests();

    std::optional<std::string> created;
    std::vector<Mark> marks;
    auto done = api::check_in(*client, progress, session(), copy, {}, created, marks);
    ASSERT_TRUE(done) << done.error();
    std::vector<std::string> sent = requests();
    EXPECT_EQ(sent.at(0), "POST /api/projects/p-1/lock");
    EXPECT_EQ(sent.at(1), "GET /api/projects/p-1/delta");
    EXPECT_EQ(sent.back(), "DELETE /api/projects/p-1/lock");
    EXPECT_EQ(on_server("p-1").walls, (std::vector<model::Wall>{wall("a", 0.5), wall("b", 0.2), wall("c", 0.6)}));
    ASSERT_EQ(on_server("p-1").floors.size(), 1u);
    EXPECT_EQ(on_server("p-1").floors[0].name, "Erdgeschoss");
    EXPECT_TRUE(on_server("p-1").floors[0].has_plan) << "the local plan stays known";
    EXPECT_EQ(on_server("p-1").floors[0].plan_hash, "lokal");
    ASSERT_EQ(marks.size(), 3u);
    auto mark_of = [&](ElemKind kind, const std::string& id) {
        for (const Mark& m : marks)
            if (m.kind == kind && m.id == id) return m;
        return Mark{};
    };
    EXPECT_EQ(mark_of(ElemKind::Wall, "b").change, Mark::Changed);
    EXPECT_EQ(mark_of(ElemKind::Wall, "b").by, "Ben Keller");
    EXPECT_EQ(mark_of(ElemKind::Wall, "c").change, Mark::Conflict);
    EXPECT_EQ(mark_of(ElemKind::Wall, "c").other, delta::ElemValue(wall("c", 0.3)));
    EXPECT_EQ(mark_of(ElemKind::Floors, "").change, Mark::Changed);
    EXPECT_FALSE(on_server("p-1").locked_by);
}

// A kept copy's lists never go up over the server's without a merge: without element sync,
// without a base or when the changes cannot be fetched, nothing is uploaded and a taken lock is
// given back. Without list changes, the copy is checked in as it is.
TEST_F(SyncApi, CheckInOfAKeptCopyWithoutMergeUploadsNoLists) {
    model::Project p;
    p.walls = {wall("a", 0)};
    add_project("p-1", p);
    offline::OfflineProject copy = kept_copy(on_server("p-1"), 0);
    copy.project.walls = {wall("a", 0.9)};
    copy.floor_changed = true;
    std::optional<std::string> created;
    std::vector<Mark> marks;
    const std::vector<model::Wall> before = on_server("p-1").walls;
    requests();

    set_delta_sync(false);
    auto off = api::check_in(*client, progress, session(), copy, {}, created, marks);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error(), "Änderungen anderer lassen sich nur mit dem Datenabgleich \"Delta-Liste\" zusammenführen; "
                           "nichts hochgeladen");
    EXPECT_TRUE(requests().empty());

    set_delta_sync(true);
    offline::OfflineProject no_base = copy;
    no_base.set_base(std::nullopt);
    auto without = api::check_in(*client, progress, session(), no_base, {}, created, marks);
    ASSERT_FALSE(without);
    EXPECT_TRUE(without.error().starts_with("Die Kopie hat keinen Abgleichstand mit dem Server"));
    EXPECT_TRUE(requests().empty());

    server.answer("GET", "/api/projects/{}/delta", Reply::error(503, "Wartung"));
    auto failed = api::check_in(*client, progress, session(), copy, {{"main", plan_bytes('x')}}, created, marks);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Änderungen anderer nicht abrufbar, nichts hochgeladen: Wartung (503)");
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects/p-1/lock", "GET /api/projects/p-1/delta",
                                                    "DELETE /api/projects/p-1/lock"}));
    EXPECT_EQ(on_server("p-1").walls, before);
    EXPECT_FALSE(on_server("p-1").locked_by);

    // Only a plan replaced, no list changed: checked in as the copy says, without the merge.
    set_delta_sync(false);
    offline::OfflineProject plan_only = kept_copy(on_server("p-1"), 0);
    auto done = api::check_in(*client, progress, session(), plan_only, {{"main", plan_bytes('x')}}, created, marks);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects/p-1/lock", "PUT /api/projects/p-1/floors/main/plan",
                                                    "DELETE /api/projects/p-1/lock"}));
}

// A plan that fails in the middle: the later ones stay unsent, the lock stays held, the marks of the
// merge come back with the message.
TEST_F(SyncApi, CheckInStopsAtTheFirstFailingStep) {
    model::Project p;
    p.walls = {wall("a", 0)};
    add_project("p-1", p);
    offline::OfflineProject copy = kept_copy(on_server("p-1"), server.project_seq("p-1"));
    model::Project theirs = on_server("p-1");
    theirs.walls.push_back(wall("n", 0.4));
    ASSERT_TRUE(api::save_floor_plan(*client, session("ben"), "p-1", std::nullopt, theirs.walls, {}, {}, {}));
    server.answer("PUT", "/api/projects/{}/floors/og/plan", Reply::error(413, "Zu gross"));
    requests();

    std::optional<std::string> created;
    std::vector<Mark> marks;
    auto failed = api::check_in(*client, progress, session(), copy,
                                {{"eg", plan_bytes('e')}, {"og", plan_bytes('o')}, {"dg", plan_bytes('d')}}, created, marks);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Zu gross (413)");
    std::vector<std::string> sent = requests();
    EXPECT_EQ(sent.back(), "PUT /api/projects/p-1/floors/og/plan");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PUT /api/projects/p-1/floors/dg/plan"), 0);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].change, Mark::New);
    EXPECT_EQ(on_server("p-1").locked_by, "u-1");
}

// A check-in that fails at one of its requests, before the server did anything or after (answered
// 500, or no answer at all). The user then deletes the wall the copy had added and changes its own
// changed wall again; the next check-in leaves exactly that on the server, with Ben's change, and
// marks only Ben's change: nothing the copy itself sent counts as a change of others.
TEST_F(SyncApi, ACheckInThatFailedAtAnyStepKnowsWhatItLeftOnTheServer) {
    const struct {
        const char* name;
        std::string request;  // "METHOD path" with "{}" for the project id
        Fault::Kind kind;
    } cases[] = {
        {"lock refused", "POST /api/projects/{}/lock", Fault::Refuse},
        {"lock taken, answered 500", "POST /api/projects/{}/lock", Fault::FailAfter},
        {"delta lost", "GET /api/projects/{}/delta", Fault::Drop},
        {"walls refused", "PUT /api/projects/{}/walls", Fault::Refuse},
        {"walls stored, answered 500", "PUT /api/projects/{}/walls", Fault::FailAfter},
        {"walls stored, answer lost", "PUT /api/projects/{}/walls", Fault::Drop},
        {"points stored, answer lost", "PUT /api/projects/{}/points", Fault::Drop},
        {"unlock refused", "DELETE /api/projects/{}/lock", Fault::Refuse},
        {"unlocked, answered 500", "DELETE /api/projects/{}/lock", Fault::FailAfter},
        {"unlocked, answer lost", "DELETE /api/projects/{}/lock", Fault::Drop},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "p-" + std::to_string(++n);
        model::Project p;
        p.walls = {wall("a", 0), wall("b", 0)};
        add_project(id, p);
        offline::OfflineProject copy = kept_copy(on_server(id), server.project_seq(id));
        copy.project.walls = {wall("a", 0.5), wall("b", 0), wall("x", 0.1)};
        copy.floor_changed = true;
        ASSERT_TRUE(api::save_floor_plan(*client, session("ben"), id, std::nullopt, {wall("a", 0), wall("b", 0.2)}, {},
                                         {}, {}));

        std::string failing = c.request;
        failing.replace(failing.find("{}"), 2, id);
        server.set_faults([&](const Seen& r) {
            Fault f;
            if (r.method + " " + r.path == failing) f.kind = c.kind;
            return f;
        });
        std::optional<std::string> created;
        std::vector<Mark> marks;
        copy.note_sent();
        auto failed = api::check_in(*client, progress, session(), copy, {}, created, marks);
        server.set_faults(nullptr);
        EXPECT_FALSE(failed);

        copy.project.walls = {wall("a", 0.7), wall("b", 0)};
        copy.note_sent();
        marks.clear();
        auto done = api::check_in(*client, progress, session(), copy, {}, created, marks);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(on_server(id).walls, (std::vector<model::Wall>{wall("a", 0.7), wall("b", 0.2)}));
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].id, "b");
        EXPECT_EQ(marks[0].change, Mark::Changed);
    }
}

TEST_F(SyncApi, PushKeepsTheLockAndAnswersTheNewestProject) {
    model::Project p;
    p.floors = {floor("eg", "EG")};
    add_project("p-1", p);
    ASSERT_TRUE(api::check_out(*client, progress, session(), "p-1"));
    offline::OfflineProject copy;
    copy.project = on_server("p-1");
    requests();

    auto nothing = api::push_changes(*client, progress, session(), copy, {});
    ASSERT_TRUE(nothing) << nothing.error();
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects/p-1"}));

    copy.project.points = {point("p1", "M1")};
    copy.floor_changed = true;
    copy.floors_changed = true;
    auto pushed = api::push_changes(*client, progress, session(), copy, {{"eg", plan_bytes('e')}});
    ASSERT_TRUE(pushed) << pushed.error();
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects/p-1", "PUT /api/projects/p-1/floors",
                                                    "PUT /api/projects/p-1/walls", "PUT /api/projects/p-1/devices",
                                                    "PUT /api/projects/p-1/zones", "PUT /api/projects/p-1/points",
                                                    "PUT /api/projects/p-1/floors/eg/plan"}));
    EXPECT_EQ(pushed->points, copy.project.points);
    EXPECT_EQ(pushed->locked_by, "u-1");

    server.answer("PUT", "/api/projects/{}/walls", Reply::error(422, "Ungültige Wand"));
    auto refused = api::push_changes(*client, progress, session(), copy, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Ungültige Wand (422)");
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects/p-1", "PUT /api/projects/p-1/floors",
                                                    "PUT /api/projects/p-1/walls"}));
}

// A checked-out copy whose lock is gone never goes up over the changes others made meanwhile: with
// a base it is merged like a kept copy when checked in; without one, or when pushed, nothing goes
// up. When the server already holds its lists (a check-in whose answer was lost), it is done.
TEST_F(SyncApi, CheckedOutCopyWithoutItsLockUploadsNothing) {
    server.add_user({"u-0", "chef", kPassword, "Chefin", "admin", std::nullopt});
    model::Project p;
    p.walls = {wall("a", 0), wall("b", 0)};
    add_project("p-1", p);
    auto out = api::check_out(*client, progress, session(), "p-1");
    ASSERT_TRUE(out);
    offline::OfflineProject copy;
    copy.project = out->project;
    copy.set_base(out->base_seq);
    copy.project.walls = {wall("a", 0.4), wall("b", 0)};
    copy.floor_changed = true;
    std::optional<std::string> created;
    std::vector<Mark> marks;

    // Lifted by an administrator; Ben changes the project.
    ASSERT_TRUE(api::send_json<model::Project>(*client, api::prepare(session("chef"), veriroz_razad::http::Method::Delete,
                                                                      "/api/projects/p-1/lock")));
    ASSERT_TRUE(api::save_floor_plan(*client, session("ben"), "p-1", std::nullopt, {wall("a", 0), wall("b", 0.9)}, {}, {}, {}));
    requests();
    offline::OfflineProject with_base = copy;
    copy.set_base(std::nullopt);
    const char* lost = "Die Sperre des Projekts ist nicht mehr gesetzt; nichts hochgeladen, damit Änderungen anderer "
                       "nicht überschrieben werden";
    auto in = api::check_in(*client, progress, session(), copy, {}, created, marks);
    ASSERT_FALSE(in);
    EXPECT_EQ(in.error(), lost);
    auto pushed = api::push_changes(*client, progress, session(), copy, {});
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error(), lost);
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects/p-1", "GET /api/projects/p-1"}));
    EXPECT_EQ(on_server("p-1").walls, (std::vector<model::Wall>{wall("a", 0), wall("b", 0.9)}));

    auto merged = api::check_in(*client, progress, session(), with_base, {}, created, marks);
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(on_server("p-1").walls, (std::vector<model::Wall>{wall("a", 0.4), wall("b", 0.9)}));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].id, "b");
    std::vector<std::string> sent = requests();
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string>{"GET /api/projects/p-1", "POST /api/projects/p-1/lock", "GET /api/projects/p-1/delta"}));

    // The server holds the copy's lists already: nothing more to do.
    copy.project.walls = {wall("a", 0.4), wall("b", 0.9)};
    auto done = api::check_in(*client, progress, session(), copy, {}, created, marks);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects/p-1"}));
}

// Anna works offline on a checked-out copy that has no base (the server did not tell its change
// number at check-out); the other member lifts the lock, changes a wall and removes a point. Neither
// push nor check-in uploads the copy over that; the upload check compares it with the server's
// state, Anna keeps her wall and takes the rest, and the check-in then brings her edit in and
// merges what the other changed after the check.
TEST_F(SyncApi, ACopyThatLostItsLockAndHasNoBaseComesInThroughTheUploadCheck) {
    namespace integration = veriroz_razad::integration;
    server.add_user({"u-0", "chef", kPassword, "Chefin", "admin", std::nullopt});
    model::Project p;
    p.walls = {wall("a", 0), wall("b", 0)};
    p.points = {point("m", "M1")};
    add_project("p-1", p);
    server.set_faults([](const Seen& r) {
        Fault f;
        if (r.path == "/api/projects/p-1/delta") f.kind = Fault::Refuse;
        return f;
    });
    auto out = api::check_out(*client, progress, session(), "p-1");
    ASSERT_TRUE(out) << out.error();
    ASSERT_FALSE(out->base_seq);
    server.set_faults(nullptr);
    TempDir stores;
    offline::OfflineStore store(stores.path());
    offline::OfflineProject copy;
    copy.project = out->project;
    copy.client_api = 24;
    copy.project.walls[0].x1 = 0.4;
    copy.floor_changed = true;
    ASSERT_TRUE(store.save(copy));

    const api::Session chef = session("chef");
    auto other_saves = [&](std::vector<model::Wall> walls) {
        ASSERT_TRUE(api::save_floor_plan(*client, chef, "p-1", std::nullopt, walls, {}, {}, {}));
    };
    ASSERT_TRUE(api::send_json<model::Project>(
        *client, api::prepare(chef, veriroz_razad::http::Method::Delete, "/api/projects/p-1/lock")));
    other_saves({wall("a", 0), wall("b", 0.9)});
    const model::Project theirs = on_server("p-1");

    std::optional<std::string> created;
    std::vector<Mark> marks;
    auto pushed = api::push_changes(*client, progress, session(), copy, {});
    ASSERT_FALSE(pushed);
    EXPECT_TRUE(api::no_base_to_merge(pushed.error())) << pushed.error();
    auto in = api::check_in(*client, progress, session(), copy, {}, created, marks);
    ASSERT_FALSE(in);
    EXPECT_TRUE(api::no_base_to_merge(in.error())) << in.error();
    EXPECT_EQ(on_server("p-1").walls, theirs.walls);

    // The upload check, with the server's state and the change number it holds.
    std::optional<std::uint64_t> seq;
    auto state = api::load_project(*client, session(), "p-1", seq);
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(seq, server.project_seq("p-1"));
    integration::Integration check = integration::Integration::create(copy.project, in.error());
    check.set_server(*state, seq);
    for (integration::Row& row : check.rows) {
        if (row.id == "a") {
            EXPECT_EQ(row.choice, integration::Choice::Local);
        }
        if (row.id == "b") row.choice = integration::Choice::Server;
        if (row.id == "m") {
            EXPECT_EQ(row.status.tag, integration::Status::New) << "removed by the other";
            row.choice = integration::Choice::Discard;
        }
    }
    auto decided = check.carry_out({integration::IntegrationAction::Upload{check.merge_for_upload()}}, store);
    ASSERT_TRUE(decided.saved) << decided.status;
    EXPECT_EQ(decided.saved->base_seq, seq);

    // The other member changes wall b again. The push says to check in; the check-in merges.
    other_saves({wall("a", 0), wall("b", 0.7)});
    pushed = api::push_changes(*client, progress, session(), *decided.saved, {});
    ASSERT_FALSE(pushed);
    EXPECT_NE(pushed.error().find("Beim Einchecken werden die Änderungen zusammengeführt"), std::string::npos)
        << pushed.error();
    in = api::check_in(*client, progress, session(), *decided.saved, {}, created, marks);
    ASSERT_TRUE(in) << in.error();
    model::Wall mine = wall("a", 0.4);
    EXPECT_EQ(on_server("p-1").walls, (std::vector<model::Wall>{mine, wall("b", 0.7)}));
    EXPECT_TRUE(on_server("p-1").points.empty());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].id, "b");
    EXPECT_EQ(marks[0].change, Mark::Changed);
    EXPECT_FALSE(on_server("p-1").locked_by);
}

// The list delta: hashes sent, unchanged projects from the cache, fallbacks to the whole list.
TEST_F(SyncApi, ProjectListFromTheCacheAndTheServersDelta) {
    add_project("p-1", model::Project{});
    add_project("p-2", model::Project{});
    api::Session s = session();
    auto known_of = [&]() {
        for (const Seen& r : server.seen())
            if (r.path == "/api/projects/delta") return nlohmann::json::parse(r.body)["known"];
        return nlohmann::json();
    };

    auto first = api::list_projects(*client, s);
    ASSERT_TRUE(first) << first.error();
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ(known_of(), nlohmann::json::object());
    requests();

    auto second = api::list_projects(*client, s);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(known_of().size(), 2u);
    requests();

    // An answer without body for a cached project takes the cached record under the new hash.
    server.answer("POST", "/api/projects/delta", Reply::json(200, {{{"id", "p-2"}, {"hash", "neu"}}}));
    auto cached = api::list_projects(*client, s);
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->size(), 1u) << "p-1 is no longer listed";
    EXPECT_EQ((*cached)[0], (*first)[1]);
    requests();
    auto again = api::list_projects(*client, s);
    ASSERT_TRUE(again);
    EXPECT_EQ(known_of(), (nlohmann::json{{"p-2", "neu"}}));
    requests();

    // A failing delta keeps the cache for the next call.
    server.answer("POST", "/api/projects/delta", Reply::error(500, "kaputt"));
    auto failed = api::list_projects(*client, s);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "kaputt (500)");
    server.answer("POST", "/api/projects/delta", Reply::json(200, {{{"id", "p-2"}, {"hash", "neu"}}}));
    requests();
    ASSERT_TRUE(api::list_projects(*client, s));
    EXPECT_EQ(known_of(), (nlohmann::json{{"p-2", "neu"}}));
    requests();

    // A body-less item for a project the cache lacks: the whole list, and the cache is forgotten.
    server.answer("POST", "/api/projects/delta", Reply::json(200, {{{"id", "p-9"}, {"hash", "x"}}}));
    auto fallback = api::list_projects(*client, s);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->size(), 2u);
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /api/projects/delta", "GET /api/projects"}));
    ASSERT_TRUE(api::list_projects(*client, s));
    EXPECT_EQ(known_of(), nlohmann::json::object());
    requests();

    // An older server, or element sync switched off: the whole list.
    s.api_version = 21;
    ASSERT_TRUE(api::list_projects(*client, s));
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects"}));
    s.api_version = 24;
    set_delta_sync(false);
    ASSERT_TRUE(api::list_projects(*client, s));
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects"}));
}

TEST_F(SyncApi, DeltaAndFreshCopy) {
    model::Project p;
    p.floors = {floor("main", "EG", true), floor("og", "OG", true), floor("dg", "DG")};
    add_project("p-1", p);
    server.set_plan("p-1", "main", plan_bytes('m'));
    server.set_plan("p-1", "og", plan_bytes('o'));
    server.set_map("p-1", "MAP");

    auto since = api::fetch_delta(*client, session(), "p-1", 7);
    ASSERT_TRUE(since) << since.error();
    EXPECT_EQ(server.seen().back().target, "/api/projects/p-1/delta?since=7");
    auto missing = api::fetch_delta(*client, session(), "p-9", 0);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Projekt nicht gefunden (404)");
    requests();

    auto copy = api::fetch_copy(*client, progress, session(), "p-1", {"main"}, false);
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy->base_seq, 0u);
    EXPECT_EQ(copy->plans, (std::vector<api::FloorPlan>{{"og", plan_bytes('o')}}));
    EXPECT_EQ(copy->map, "MAP");
    EXPECT_EQ(server.seen().front().target, "/api/projects/p-1/delta?since=9223372036854775807");
    requests();

    server.answer("GET", "/api/projects/{}/delta", Reply::error(404, "Nicht gefunden"));
    copy = api::fetch_copy(*client, progress, session(), "p-1", {"main", "og"}, true);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->base_seq);
    EXPECT_TRUE(copy->plans.empty());
    EXPECT_FALSE(copy->map);
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/projects/p-1/delta", "GET /api/projects/p-1"}));

    server.answer("GET", "/api/projects/{}/floors/{}/plan", Reply::error(500, "defekt"));
    auto broken = api::fetch_copy(*client, progress, session(), "p-1", {}, true);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "defekt (500)");

    // The marks of the delta job: none without a base; the merge of a copy otherwise.
    offline::OfflineProject no_base;
    no_base.project = on_server("p-1");
    requests();
    auto keine = api::delta_marks(*client, session(), no_base);
    ASSERT_FALSE(keine);
    EXPECT_EQ(keine.error(), "Keine Basis");
    EXPECT_TRUE(requests().empty());
}

// Ids from outside never change a server path: no request is sent for them.
TEST_F(SyncApi, HostileIdsSendNothing) {
    const std::string ids[] = {"../admin", "p-1/lock", "p-1?x=1", "p 1", "", "p%2F1", std::string(200, 'a')};
    for (const std::string& id : ids) {
        EXPECT_FALSE(api::check_out(*client, progress, session(), id)) << id;
        EXPECT_FALSE(api::fetch_delta(*client, session(), id, 0)) << id;
        EXPECT_FALSE(api::download_map(*client, session(), id)) << id;
        EXPECT_FALSE(api::lock_url(session(), id)) << id;
        auto plan = api::download_plan(*client, progress, session(), "p-1", id);
        ASSERT_FALSE(plan) << id;
        EXPECT_EQ(plan.error(), api::api_path({"/api/", api::floor_id(id)}).error());
        EXPECT_TRUE(plan.error().starts_with("Ungültige Etage: ")) << plan.error();
    }
    EXPECT_TRUE(server.seen().empty());
    EXPECT_EQ(*api::lock_url(session(), "p-1"), server.base() + "/api/projects/p-1/lock");
}

}  // namespace
