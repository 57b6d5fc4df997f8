// The open plan's live session as the automatic pass drives it, against the loopback API server
// with its live relay: the welcome, own edits going out as operations instead of being saved,
// others' operations coming in, a lost connection handing the changes back to the automatic save,
// own changes that a lost connection took with it going out again on the next one, and the last
// changes going out when live ends (logout, end of the program).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "../shell/shell.h"
#include "app/sync/live.h"
#include "app/sync/offline.h"
#include "planer/editor/lib.h"
#include "planer/sync/live.h"
#include "support/api_server.h"
#include "support/live_server.h"

using namespace std::chrono_literals;
using namespace veriroz_razad::app;
using razad_shared::live::LiveMember;
using razad_shared::live::LiveState;
using razad_shared::model::Project;
using razad_shared::model::Role;
using razad_shared::model::Wall;

namespace {

// The wall is vertical, with x1 and x2 both at x, so x alone tells where it stands. It lies on
// "f1", the one floor the welcome state in SetUp carries.
Wall wall_at(std::string id, double x) {
    Wall w;
    w.id = std::move(id);
    w.floor_id = "f1";
    w.x1 = w.x2 = x;
    w.y1 = 0.1;
    w.y2 = 0.9;
    return w;
}

class LiveSession : public razad_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        server.attach_live(&relay);
        LiveState state;
        state.walls = {wall_at("w1", 0.2)};
        razad_shared::model::Floor floor;
        floor.id = "f1";
        floor.name = "EG";
        state.floors = {floor};
        state.updated_at = "2024-05-17T09:00:00Z";
        relay.set_welcome(state, {LiveMember{"c1", "u1", "Anna Muster", {52, 211, 153}, true},
                                  LiveMember{"c9", "u2", "Beat Keller", {251, 191, 36}, true}});
    }

    // Builds the state a login would leave, by hand and with auto_connect off, then opens "p1".
    // The project is loaded without walls, so a "w1" seen later in the editor came from the
    // relay's welcome. The tests start the connection themselves by running auto_sync afterwards.
    RazadApp& online(std::uint32_t api_version = 24) {
        auto& a = start();
        a.auto_connect = false;
        a.session = session_for(server.base(), Role::Technician);
        a.session->api_version = api_version;
        a.offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
        a.offline_copies = a.offline_store->list();
        Project p;
        p.id = "p1";
        p.name = "Schulhaus";
        p.updated_at = "2024-05-17T08:03:12Z";
        a.projects.push_back(p);
        a.editor.load_project(p);
        quiet_sync();
        return a;
    }

    // Runs the automatic pass until `done` holds; the connection thread delivers in its own time.
    bool passes_until(RazadApp& a, const std::function<bool()>& done) {
        // At least one pass runs, since `done` is asked after it. 2000 rounds of 5 ms give the
        // connection thread about ten seconds of real time before the wait counts as failed. The
        // fixture's `clock` is not moved here; a test that needs time to pass advances it itself.
        for (int i = 0; i < 2000; ++i) {
            a.auto_sync();
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // The relay's newest connection.
    razad_test::LiveConn newest() const {
        // With no connection yet the result is an empty LiveConn, so callers find no frames in it
        // and need no check of their own.
        std::vector<razad_test::LiveConn> all = relay.connections();
        return all.empty() ? razad_test::LiveConn{} : all.back();
    }
    // Whether the newest connection sent a text frame holding `part`.
    bool sent(const std::string& part) const {
        // The loop runs over a data member of a temporary, which keeps the whole LiveConn alive
        // until the loop ends. A function call returning a reference in its place would not.
        for (const std::string& text : newest().received)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    // Adds a wall as an edit on the canvas does.
    static void draw_wall(RazadApp& a, std::string id) {
        a.editor.push_undo();
        a.editor.walls.push_back(wall_at(std::move(id), 0.6));
        a.editor.mark_changed();
    }

    // Moves the wall "w1" as a drag on the canvas does.
    static void move_wall(RazadApp& a, double x) {
        a.editor.push_undo();
        // Index 0 holds "w1" only once the welcome has filled the list, so wait for live_welcomed
        // before calling this. The id stays the same, which makes it a move and not a new wall.
        a.editor.walls.edit(0) = wall_at("w1", x);
        a.editor.mark_changed();
    }
    // The x of the wall "w1" in the relay's state.
    double server_x() const {
        for (const Wall& w : relay.state().walls)
            if (w.id == "w1") return w.x1;
        // -1 is no position used here, so a missing wall cannot pass for one at 0.2 or 0.3.
        return -1;
    }
    // Counts frames, not the operations inside them, and matches the exact JSON spelling without
    // spaces.
    static std::size_t ops_frames(const std::vector<std::string>& frames) {
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
            return f.find(R"("t":"ops")") != std::string::npos;
        }));
    }

    // Declared before `server`, which is given a pointer to it in SetUp: members are destroyed in
    // reverse order, so the relay outlives the server.
    razad_test::LiveServer relay;
    razad_test::ApiServer server;
};

TEST_F(LiveSession, TheWelcomeStartsTheSessionAndOwnEditsGoOutInsteadOfBeingSaved) {
    auto& a = online();
    ASSERT_TRUE(passes_until(a, [&] { return a.live_welcomed; }));
    ASSERT_TRUE(a.editor.live);
    EXPECT_EQ(a.live->project_id, "p1");
    ASSERT_EQ(a.editor.walls.size(), 1u);
    EXPECT_EQ(a.editor.walls[0].id, "w1") << "the server's state replaces the lists";
    EXPECT_EQ(a.editor.message, std::optional<std::string>("Live verbunden"));
    EXPECT_EQ(newest().request.path, "/api/projects/p1/live");

    draw_wall(a, "w2");
    clock.advance(600ms);
    ASSERT_TRUE(passes_until(a, [&] { return sent(R"("op":"wall")") && sent(R"("id":"w2")"); }));
    EXPECT_FALSE(a.editor.dirty) << "the server keeps the plan of a live session";
    // Longer than the 2 s after which the next test sees the automatic save start, so a save that
    // was still active would show here.
    clock.advance(3s);
    a.auto_sync();
    EXPECT_FALSE(a.saving) << "nothing is saved the ordinary way";
    EXPECT_FALSE(sent(R"("id":"w1")")) << "what the server sent is not sent back";
}

TEST_F(LiveSession, OthersChangesArriveAndALostConnectionHandsBackToTheAutomaticSave) {
    auto& a = online();
    ASSERT_TRUE(passes_until(a, [&] { return a.live_welcomed; }));
    // "c9" is the other member from the welcome, so this arrives as somebody else's change.
    relay.send_text(newest().id, R"({"t":"ops","from":"c9","ops":[{"op":"wall_gone","id":"w1"}]})");
    ASSERT_TRUE(passes_until(a, [&] { return a.editor.walls.empty(); }));
    EXPECT_FALSE(a.editor.dirty) << "another member's change is no unsaved change";

    relay.send_error(newest().id, "Projekt ist gesperrt");
    ASSERT_TRUE(passes_until(a, [&] { return a.editor.message == std::optional<std::string>("Projekt ist gesperrt"); }));

    relay.close(newest().id);
    // The loss is recorded in the editor's live state, which stays in place with `lost` set
    // instead of being cleared.
    ASSERT_TRUE(passes_until(a, [&] { return a.editor.live && a.editor.live->lost; }));
    EXPECT_EQ(*a.editor.live->lost, "Live vom Server beendet");
    EXPECT_FALSE(a.live_welcomed);
    draw_wall(a, "w3");
    clock.advance(2s);
    a.auto_sync();
    EXPECT_TRUE(a.saving) << "with the connection lost the automatic save takes over";
}

TEST_F(LiveSession, AMoveTheConnectionTookWithItGoesOverTheNextWelcomeAndOutAgainUntilTheServerHasIt) {
    // Makes the relay apply operations to its own state; server_x() below depends on that.
    relay.keep_ops();
    auto& a = online();
    ASSERT_TRUE(passes_until(a, [&] { return a.live_welcomed; }));
    ASSERT_EQ(server_x(), 0.2);

    // Taken and written, but the connection goes before the server has it; so does the next one.
    relay.cut_at_ops(2);
    move_wall(a, 0.3);
    ASSERT_TRUE(passes_until(a, [&] { return server_x() == 0.3; })) << "the move reaches the server";
    const std::vector<razad_test::LiveConn> conns = relay.connections();
    // Two connections cut at their operations plus the one that lasts: 2 + 1 = 3.
    ASSERT_EQ(conns.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(conns[i].lost.size(), 1u) << conns[i].id;
        EXPECT_EQ(ops_frames(conns[i].received), 0u) << conns[i].id;
    }
    EXPECT_EQ(ops_frames(conns[2].received), 1u) << "sent once on the connection that lasts";
    ASSERT_EQ(a.editor.walls.size(), 1u);
    EXPECT_EQ(a.editor.walls[0].x1, 0.3) << "the welcomes' older state did not take the move back";

    // Sent and kept by the server, then the connection ends: the next welcome shows the move, and
    // nothing goes again.
    relay.close(conns[2].id);
    // Both conditions are needed: live_welcomed may still be true from the connection just closed,
    // and the fourth connection may exist before its welcome is handled.
    ASSERT_TRUE(passes_until(a, [&] { return relay.connections().size() == 4 && a.live_welcomed; }));
    // Waiting for this frame gives the zero below its meaning; counted earlier, it could just mean
    // that nothing had been sent yet.
    ASSERT_TRUE(passes_until(a, [&] { return sent(R"("t":"check")"); })) << "the first quiet moment's check";
    EXPECT_EQ(ops_frames(newest().received), 0u);
    EXPECT_EQ(a.editor.walls[0].x1, 0.3);
    EXPECT_FALSE(a.editor.dirty);
}

TEST_F(LiveSession, AMoveTheConnectionTookWithItIsSavedWhenTheProgramEndsBeforeTheNextConnection) {
    auto& a = online();
    ASSERT_TRUE(passes_until(a, [&] { return a.live_welcomed; }));
    relay.cut_at_ops();
    move_wall(a, 0.3);
    // The wait ends on the very pass that shows the loss, and no further pass runs before on_exit,
    // so no new connection can carry the move.
    ASSERT_TRUE(passes_until(a, [&] { return a.editor.live && a.editor.live->lost; }));
    a.on_exit();
    const std::vector<razad_test::Seen> seen = server.seen();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const razad_test::Seen& r) {
        return r.method == "PUT" && r.path == "/api/projects/p1/walls" &&
               r.body.find(R"("x1":0.3)") != std::string::npos;
    })) << "the automatic save's way takes it";
}

TEST_F(LiveSession, TheLastChangesGoOutWhenLiveEnds) {
    const struct {
        const char* what;
        std::function<void(LiveSession&, RazadApp&)> end;
    } cases[] = {
        {"offline mode", [](LiveSession&, RazadApp& a) {
             a.offline_mode = true;
             // Offline mode is just a flag, so a pass has to act on it; the other two cases call
             // the ending function directly.
             a.auto_sync();
         }},
        {"logout", [](LiveSession&, RazadApp& a) { a.logout(); }},
        {"end of the program", [](LiveSession&, RazadApp& a) { a.on_exit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework sets the fixture up once per test, so each round renews it by hand.
        // `relay` and `server` are members and live on through the rounds, which is why the checks
        // look at the newest connection.
        TearDown();
        SetUp();
        auto& a = online();
        ASSERT_TRUE(passes_until(a, [&] { return a.live_welcomed; }));
        // The clock is not advanced after this, so the change is still waiting when live ends.
        draw_wall(a, "w2");
        c.end(*this, a);
        EXPECT_FALSE(a.live);
        EXPECT_FALSE(a.editor.live);
        // Once the client's close has been seen, the frames sent before it are in, and the next
        // check cannot run too early.
        EXPECT_TRUE(relay.wait([&] { return newest().client_closed; }));
        EXPECT_TRUE(sent(R"("id":"w2")")) << "the change of less than 500 ms ago went out before the Close frame";
    }
}

TEST_F(LiveSession, OnlyAServerProjectOpenOnAServerThatHasLiveGetsAConnection) {
    // 18 and 17 sit on either side of the limit. The last row differs from the first only in the
    // checked-out copy, so the copy alone must prevent the connection.
    const struct {
        const char* what;
        std::uint32_t api_version;
        bool copy;
        bool wanted;
    } cases[] = {
        {"server with live", 24, false, true},
        {"lowest level with live", 18, false, true},
        {"server without live", 17, false, false},
        {"checked-out copy", 24, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto& a = online(c.api_version);
        if (c.copy) {
            ASSERT_TRUE(a.offline_store->save(razad_test::offline_copy("p1", {"f1"})));
            // online() read the list before this copy was saved, so it is read again.
            a.offline_copies = a.offline_store->list();
        }
        a.auto_sync();
        EXPECT_EQ(a.live.has_value(), c.wanted);
        // online() lists the same store again after the loop, and a copy left there would keep
        // "p1" from going live.
        if (c.copy) a.offline_store->remove("p1");
    }

    // Another project in the editor replaces the connection.
    auto& a = online();
    // The welcome has to be in first, otherwise the false live_welcomed at the end would not show
    // that switching projects reset it.
    ASSERT_TRUE(passes_until(a, [&] { return a.live_welcomed; }));
    Project other;
    other.id = "p2";
    a.editor.load_project(other);
    a.auto_sync();
    ASSERT_TRUE(a.live);
    EXPECT_EQ(a.live->project_id, "p2");
    EXPECT_FALSE(a.live_welcomed);
}

}  // namespace
