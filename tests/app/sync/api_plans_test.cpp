// Plan and map transfers against the loopback server: the 64 MiB caps at their boundaries, the
// transfer progress, the upload's query, and the order of a floor-plan save.
#include "app/sync/api_sync.h"

#include "app/sync/sync_fixture.h"

namespace api = veriroz_razad::api;
using namespace razad_test;

namespace {

using Transfers = SyncServer;

// The body is shared and constant because the cap test hands the same 64 MiB block to several
// replies.
std::shared_ptr<const std::string> blob(std::size_t n) { return std::make_shared<const std::string>(n, 'x'); }

// Three uploads run through the fixture's one progress object: unnamed, named and refused. The
// counters are read after the call returns, so they must keep their last values even though the
// snapshot is already empty.
TEST_F(Transfers, PlanUploadCountsAndNamesTheFile) {
    add_project("p-1", model::Project{});
    auto up = api::upload_plan(*client, progress, session(), "p-1", "eg", std::nullopt, std::string(200000, 'p'));
    ASSERT_TRUE(up) << up.error();
    EXPECT_EQ(server.seen().back().target, "/api/projects/p-1/floors/eg/plan") << "no query without a name";
    EXPECT_EQ(server.seen().back().header("content-type"), "application/octet-stream");
    EXPECT_EQ(server.seen().back().body.size(), 200000u);
    EXPECT_EQ(progress->done.load(), 200000u);
    EXPECT_TRUE(progress->all_sent.load());
    EXPECT_FALSE(progress->snapshot()) << "idle afterwards";

    // The name travels percent-encoded in the query: the space in "Plan EG.png" becomes %20, while
    // the dot stays as it is.
    ASSERT_TRUE(api::upload_plan(*client, progress, session(), "p-1", "eg", "Plan EG.png", "png"));
    EXPECT_EQ(server.seen().back().target, "/api/projects/p-1/floors/eg/plan?name=Plan%20EG.png");

    server.answer("PUT", "/api/projects/{}/floors/{}/plan", Reply::error(413, "Zu gross"));
    auto refused = api::upload_plan(*client, progress, session(), "p-1", "eg", std::nullopt, "png");
    ASSERT_FALSE(refused);
    // The message is the server's own text with the HTTP status appended in parentheses. A refused
    // upload must leave the progress idle too, or the next line fails.
    EXPECT_EQ(refused.error(), "Zu gross (413)");
    EXPECT_FALSE(progress->snapshot());
}

// Plans and plan-version pictures stop at 64 MiB (maps earlier): announced larger, refused before reading;
// growing larger, refused when the limit is passed.
TEST_F(Transfers, DownloadsStopAt64MiB) {
    // 64u << 20 is 67,108,864 bytes. The two bodies differ by one byte, so an off-by-one in the
    // limit fails one of the checks.
    const std::size_t cap = 64u << 20;
    auto exactly = blob(cap), over = blob(cap + 1);
    add_project("p-1", model::Project{});
    server.answer("GET", "/api/projects/p-1/floors/eg/plan", Reply::bytes(exactly));
    auto whole = api::download_plan(*client, progress, session(), "p-1", "eg");
    ASSERT_TRUE(whole) << whole.error();
    // The result has two layers: the outer one tells whether the request worked, the inner one
    // whether a plan exists. Both need a check before the size is read.
    ASSERT_TRUE(*whole);
    EXPECT_EQ((*whole)->size(), cap);
    EXPECT_EQ(progress->done.load(), cap);
    EXPECT_FALSE(progress->snapshot());

    server.answer("GET", "/api/projects/p-1/floors/eg/plan", Reply::bytes(over));
    auto announced = api::download_plan(*client, progress, session(), "p-1", "eg");
    ASSERT_FALSE(announced);
    EXPECT_EQ(announced.error(), "Grundriss ist grösser als erlaubt");
    // This relies on the full download above having left the counter at the cap. A refusal by
    // announced size happens before the counter is reset, so the old value is still there.
    EXPECT_EQ(progress->done.load(), cap) << "the progress is not touched";

    // A chunked answer carries no length up front, so the client can notice the excess only while
    // reading. That takes the other refusal path, with its own message.
    Reply chunked = Reply::bytes(over);
    chunked.framing = Framing::Chunked;
    server.answer("GET", "/api/projects/p-1/floors/eg/plan", chunked);
    auto grown = api::download_plan(*client, progress, session(), "p-1", "eg");
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error(), "Download abgebrochen: Antwort grösser als erlaubt");
    EXPECT_FALSE(progress->snapshot());

    auto none = api::download_plan(*client, progress, session(), "p-1", "og");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none) << "404: no plan, no failure";

    // The map: a cap of its own (below this one), its own messages, no progress.
    EXPECT_FALSE(*api::download_map(*client, session(), "p-1"));
    server.answer("GET", "/api/projects/p-1/map", Reply::bytes(over));
    auto big_map = api::download_map(*client, session(), "p-1");
    ASSERT_FALSE(big_map);
    EXPECT_EQ(big_map.error(), "Karte ist grösser als erlaubt");
    server.answer("GET", "/api/projects/p-1/map", chunked);
    auto grown_map = api::download_map(*client, session(), "p-1");
    ASSERT_FALSE(grown_map);
    EXPECT_EQ(grown_map.error(), "Karte nicht ladbar: Antwort grösser als erlaubt");
    server.answer("GET", "/api/projects/p-1/map", Reply::error(403, "Keine Berechtigung"));
    EXPECT_EQ(api::download_map(*client, session(), "p-1").error(), "Keine Berechtigung (403)");
    // The same 64 MiB body that passed as a plan is refused as a map, which shows that the map
    // limit is lower.
    server.answer("GET", "/api/projects/p-1/map", Reply::bytes(exactly));
    EXPECT_EQ(api::download_map(*client, session(), "p-1").error(), "Karte ist grösser als erlaubt")
        << "a map has a cap of its own";
    // The map limit is inclusive: a body of exactly kMapCap bytes is accepted.
    server.answer("GET", "/api/projects/p-1/map", Reply::bytes(blob(api::kMapCap)));
    auto map = api::download_map(*client, session(), "p-1");
    ASSERT_TRUE(map && *map);
    EXPECT_EQ((*map)->size(), api::kMapCap);
}

TEST_F(Transfers, FloorPlanSaveSendsTheListsInOrder) {
    add_project("p-1", model::Project{});
    // Without floors no floors request goes out. The lists are passed as walls, points, devices,
    // zones but sent as walls, devices, zones, points; the empty device list is sent as well.
    auto saved = api::save_floor_plan(*client, session(), "p-1", std::nullopt, {wall("w", 0.1)}, {point("p", "M1")}, {},
                                      {zone("z")});
    ASSERT_TRUE(saved) << saved.error();
    // Walls go up first and points last, yet the returned project holds both.
    EXPECT_EQ(saved->points, (std::vector<model::MeasurementPoint>{point("p", "M1")}));
    EXPECT_EQ(saved->walls, (std::vector<model::Wall>{wall("w", 0.1)}));
    EXPECT_EQ(requests(), (std::vector<std::string>{"PUT /api/projects/p-1/walls", "PUT /api/projects/p-1/devices",
                                                    "PUT /api/projects/p-1/zones", "PUT /api/projects/p-1/points"}));
    // requests() also empties the server's log, so each later check sees only the calls made since
    // the previous one.
    EXPECT_EQ(server.seen().empty(), true);

    std::vector<model::Floor> floors{floor("eg", "EG")};
    ASSERT_TRUE(api::save_floor_plan(*client, session(), "p-1", floors, {}, {}, {}, {}));
    const auto sent = server.seen();
    // Five requests: the floors, now given, followed by the four lists.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].path, "/api/projects/p-1/floors");
    // The comparison is on the exact text, so key order and left-out fields count.
    EXPECT_EQ(sent[0].body, R"([{"id":"eg","name":"EG","has_plan":false}])");
    EXPECT_EQ(sent[1].body, "[]") << "an empty list is sent as an empty array";
    EXPECT_EQ(sent[1].header("content-type"), "application/json");
    // Called only to clear the log, so that the last check sees the failing save alone.
    requests();

    // Walls are the first list sent when no floors are given. Their refusal ends the save, so
    // devices, zones and points never go out.
    server.answer("PUT", "/api/projects/{}/walls", Reply::error(409, "Projekt ist ausgecheckt"));
    auto failed = api::save_floor_plan(*client, session(), "p-1", std::nullopt, {}, {}, {}, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Projekt ist ausgecheckt (409)");
    EXPECT_EQ(requests(), (std::vector<std::string>{"PUT /api/projects/p-1/walls"}));
}

}  // namespace
