// Live editing in the editor: a session's start with the server's state, own changes going out as
// operations at most every 500 ms, others' changes coming in (held back during a drag), pointers
// both ways, the state check with its resync, the loss of the connection and the status row.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <imgui_internal.h>
#include <span>

#include "../canvas/canvas.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/sync/live.h"
#include "shared/live.h"
#include "support/headless.h"

namespace razad_test {
namespace {

namespace shared_live = razad_shared::live;
namespace live = razad_planer::live;
namespace theme = razad_basis::theme;
using razad_planer::Drag;
using razad_planer::Selection;
using razad_planer::Tool;
using shared_live::LiveClientMsg;
using shared_live::LiveMember;
using shared_live::LiveOp;
using shared_live::LiveState;
using namespace std::chrono_literals;

// Both ends share `y`, so the wall is horizontal and one number tells two versions of it apart.
// Walls made with the same arguments compare equal, which the expected operations below rely on.
model::Wall wall(std::string id, double y, std::optional<std::string> floor = "f1") {
    model::Wall w = wall_on(std::move(floor), 0.1, y, 0.6, y);
    w.id = std::move(id);
    return w;
}

model::MeasurementPoint point(std::string id, double x) { return point_on("f1", std::move(id), x, 0.5); }

model::IgnoreZone zone(std::string id, double x) {
    model::IgnoreZone z = zone_on("f1", x, 0.1, x + 0.1, 0.2);
    z.id = std::move(id);
    return z;
}

// The user id is derived from the connection id ("c2" gives "u-c2"), so `conn` is used twice and
// copied rather than moved.
LiveMember member(std::string conn, std::string name, bool can_edit = true, std::array<std::uint8_t, 3> color = {37, 99, 235}) {
    return LiveMember{conn, "u-" + conn, std::move(name), color, can_edit};
}

// The default floors carry the ids and names of the local project but no plan flag, so a plan seen
// after a welcome comes from what the editor knew before. The fixed `updated_at` is what the
// welcome test expects as `server_stamp`.
LiveState state(std::vector<model::Wall> walls, std::vector<model::MeasurementPoint> points = {},
                std::vector<model::Floor> floors = {floor_of("f1", "EG"), floor_of("f2", "OG")}) {
    LiveState s;
    s.walls = std::move(walls);
    s.points = std::move(points);
    s.floors = std::move(floors);
    s.updated_at = "2026-12-15T09:00:00Z";
    return s;
}

LiveOp wall_op(model::Wall w) { return LiveOp{LiveOp::Wall{std::move(w)}}; }
LiveOp wall_gone(std::string id) { return LiveOp{LiveOp::WallGone{std::move(id)}}; }

// Works on the editor `ed` and the settable `clock`, so waits are made by advancing the clock
// instead of sleeping. Tests that loop over cases call `fresh()` and load the project again,
// because `SetUp` runs once per test and not once per case.
class LiveTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ed->load_project(project());
    }
    // A session with two editing members, "me" being this editor.
    void welcome(LiveState s = state({wall("w1", 0.2), wall("w2", 0.4)}, {point("p1", 0.3)}), bool can_edit = true) {
        // The edit right is the separate argument: with `can_edit` false the list still names "me"
        // as an editing member, and yet nothing is sent.
        ed->live_welcome("me", can_edit, std::move(s), {member("me", "Anna"), member("c2", "Ben")});
    }
    // The state check as the program takes it frame by frame: once a check is due its state is
    // hashed beside the UI thread, and the message comes once the hash is ready.
    std::optional<LiveClientMsg> take_check() {
        // The first call either gives a message at once, when the last hash still fits, or starts
        // the hashing and gives nothing.
        if (std::optional<LiveClientMsg> msg = ed->live_take_check()) return msg;
        // Without a session, or when no check is due, there is no future to wait for, and waiting
        // on an invalid one is undefined.
        if (!ed->live || !ed->live->hashing.valid()) return std::nullopt;
        ed->live->hashing.wait();
        // The second call picks up the finished hash. It can still come back empty when the state
        // changed while it was being hashed.
        return ed->live_take_check();
    }
    // A local edit as the canvas makes one: the wall at `index` moved down.
    void move_wall(std::size_t index, double dy = 0.05) {
        // Moves both ends by the same amount, so the wall stays horizontal, and then marks the
        // change as an edit on the canvas would.
        model::Wall& w = ed->walls.edit(index);
        w.y1 += dy;
        w.y2 += dy;
        ed->mark_changed();
    }
};

// ---------------------------------------------------------------------------------------------
// Start of a session

TEST_F(LiveTest, WelcomeTakesTheServersListsAndStartsWithoutUnsavedChanges) {
    // A wall and a floor change from before the session. The welcome must drop the wall and clear
    // both unsaved flags, since the server's lists replace the local ones.
    ed->walls.push_back(wall("local", 0.9));
    ed->mark_floors_changed();
    // Taken before the welcome to show that taking over the server's state does not raise the
    // revision, unlike received operations, which raise it by one.
    const std::uint64_t revision = ed->revision;
    LiveState s = state({wall("w1", 0.2)}, {point("p1", 0.3)});
    s.zones = {zone("z1", 0.1)};
    s.devices = {device_of("0x01")};
    ed->live_welcome("me", true, s, {member("me", "Anna")});
    ASSERT_TRUE(ed->live);
    EXPECT_EQ(ed->walls.to_vector(), s.walls);
    EXPECT_EQ(ed->points.to_vector(), s.points);
    EXPECT_EQ(ed->zones, s.zones);
    EXPECT_EQ(ed->devices, s.devices);
    EXPECT_EQ(ed->server_stamp, "2026-12-15T09:00:00Z");
    EXPECT_FALSE(ed->dirty);
    EXPECT_FALSE(ed->floors_dirty);
    EXPECT_EQ(ed->revision, revision);
    EXPECT_EQ(ed->message, "Live verbunden");
    // Nothing of the server's state goes back.
    EXPECT_TRUE(ed->live_take_ops(true).empty());

    // A welcome on top of a running session is allowed and starts it anew, here without the edit
    // right.
    ed->live_welcome("me", false, s, {member("me", "Anna")});
    EXPECT_EQ(ed->message, "Live verbunden (nur ansehen)");
}

// The floor list is merged and not just replaced. An empty server list leaves the local floors
// standing and they go out as an own change. Otherwise the server's names and order count, while a
// plan known here stays known: "f1" arrives as "Erdgeschoss" without a plan and ends as
// "Erdgeschoss" with one. The plan flag of "f3", unknown here, is taken from the welcome.
TEST_F(LiveTest, WelcomeKeepsKnownPlansTheShownFloorAndLocalFloorsWhenTheServerHasNone) {
    struct Case {
        const char* name;
        std::vector<model::Floor> server;
        std::vector<model::Floor> floors;        // after the welcome
        bool floors_sent;                         // a `Floors` operation at the next comparison
    };
    // Locally: "f1" with a plan, "f2" without; "f2" shown.
    const std::vector<Case> cases{
        {"no floors on the server", {}, {floor_of("f1", "EG", true), floor_of("f2", "OG")}, true},
        {"server's floors, known plan kept", {floor_of("f1", "Erdgeschoss"), floor_of("f3", "DG", true)},
         {floor_of("f1", "Erdgeschoss", true), floor_of("f3", "DG", true)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        ed->switch_floor("f2");
        ed->live_welcome("me", true, state({}, {}, c.server), {member("me", "Anna")});
        EXPECT_EQ(ed->floors, c.floors);
        EXPECT_EQ(ed->current_floor, "f2");  // also when the server's list lacks it
        // The new wall gives both cases something to send, so `front()` and `back()` are valid.
        // Walls come before floors, so a `Floors` operation can only be the last one here.
        ed->walls.push_back(wall("new", 0.5));
        ed->mark_changed();
        const std::vector<LiveOp> ops = ed->live_take_ops(false);
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.front(), wall_op(wall("new", 0.5)));
        const bool floors_op = std::holds_alternative<LiveOp::Floors>(ops.back().v);
        EXPECT_EQ(floors_op, c.floors_sent);
        if (floors_op) {
            EXPECT_EQ(std::get<LiveOp::Floors>(ops.back().v).floors, c.floors);
        }
    }
}

TEST_F(LiveTest, WelcomeKeepsTheSelectionByKey) {
    ed->points.push_back(point("p1", 0.3));
    ed->points.push_back(point("p2", 0.6));
    // Index 1 is "p2". The server lists the two points the other way round, so the selection has
    // to follow the id to index 0; keeping the index would select "p1".
    ed->selection = Selection{Selection::Kind::Point, 1};
    welcome(state({}, {point("p2", 0.6), point("p1", 0.3)}));
    EXPECT_EQ(ed->selection, (Selection{Selection::Kind::Point, 0}));
}

// ---------------------------------------------------------------------------------------------
// Own changes going out

TEST_F(LiveTest, TakeOpsSendsChangesAtMostEvery500MsAndOnlyWhenAllowed) {
    // The defaults describe an allowed but too early attempt, so a case names just what differs
    // from that. `force` lifts the time limit and nothing else: a viewer, a lost connection and a
    // drag still hold the change back.
    struct Case {
        const char* name;
        bool can_edit = true;
        std::chrono::milliseconds after{0};  // since the first comparison
        bool force = false;
        bool lost = false;
        bool dragging = false;
        bool change = true;  // a local change after the first comparison
        bool sent = false;
    };
    const std::vector<Case> cases{
        {.name = "499 ms later", .after = 499ms, .sent = false},
        {.name = "500 ms later", .after = 500ms, .sent = true},
        {.name = "forced at once", .force = true, .sent = true},
        {.name = "forced without a change", .force = true, .change = false, .sent = false},
        {.name = "no change", .after = 2s, .change = false, .sent = false},
        {.name = "viewer", .can_edit = false, .after = 2s, .force = true, .sent = false},
        {.name = "connection lost", .after = 2s, .force = true, .lost = true, .sent = false},
        {.name = "during a drag", .after = 2s, .force = true, .dragging = true, .sent = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome(state({wall("w1", 0.2), wall("w2", 0.4)}), c.can_edit);
        move_wall(0);
        // This comparison starts the 500 ms window that `after` is measured from.
        EXPECT_EQ(ed->live_take_ops(false).size(), c.can_edit ? 1u : 0u);  // the first one goes at once
        // A different wall than the first time, so an operation sent below can only come from this
        // change and not from a repeat of the first one.
        if (c.change) move_wall(1);
        clock.advance(c.after);
        if (c.lost) ed->live_lost("Live unterbrochen: x");
        if (c.dragging) ed->drag.kind = Drag::Kind::WallMove;
        const std::vector<LiveOp> ops = ed->live_take_ops(c.force);
        // One operation for "w2" alone: "w1" went out in the first comparison and must not be sent
        // twice.
        EXPECT_EQ(ops, c.sent ? std::vector<LiveOp>{wall_op(ed->walls[1])} : std::vector<LiveOp>{});
    }
}

// Fixes the order of the operations. Within a kind the upserts come in list order and then the
// removals sorted by id; the kinds follow each other as walls, points, zones, floors, devices.
// Floors and devices go out as whole lists, not entry by entry.
TEST_F(LiveTest, TakeOpsSendsUpsertsInListOrderThenSortedRemovalsThenFloorsAndDevices) {
    LiveState s = state({wall("w1", 0.2), wall("w2", 0.4), wall("w3", 0.6)}, {point("p1", 0.3), point("p2", 0.5)});
    s.zones = {zone("z1", 0.1)};
    welcome(s);
    ed->floors[1].has_plan = true;  // a plan flag alone is no change of the floor list
    ed->mark_changed();
    EXPECT_TRUE(ed->live_take_ops(true).empty());

    // After these steps the walls are "w2" at 0.45 and then "w0". "w0" would sort first but goes
    // out second, because upserts keep the list's order.
    ed->walls.push_back(wall("w0", 0.8));
    move_wall(1);
    ed->walls.erase_if([](const model::Wall& w) { return w.id == "w3" || w.id == "w1"; });
    ed->points.erase(1);
    ed->zones.push_back(zone("z2", 0.5));
    // A new floor makes the list differ, so the whole list goes out, and with it the plan flag set
    // above that was not enough to send it.
    ed->add_floor("DG");
    ed->devices.push_back(device_of("0xAB"));
    // Set by hand, so that the flag being clear afterwards shows that taking the operations clears
    // it.
    ed->dirty = true;
    const std::vector<LiveOp> ops = ed->live_take_ops(true);
    const std::vector<LiveOp> expected{wall_op(ed->walls[0]),
                                       wall_op(wall("w0", 0.8)),
                                       wall_gone("w1"),
                                       wall_gone("w3"),
                                       LiveOp{LiveOp::PointGone{"p2"}},
                                       LiveOp{LiveOp::Zone{zone("z2", 0.5)}},
                                       LiveOp{LiveOp::Floors{ed->floors}},
                                       LiveOp{LiveOp::Devices{{device_of("0xAB")}}}};
    EXPECT_EQ(ops, expected);
    // Index 6 follows from the order: two walls, two removed walls, one removed point and one zone
    // come before the floors.
    EXPECT_TRUE(std::get<LiveOp::Floors>(ops[6].v).floors[1].has_plan);  // sent as it is
    EXPECT_FALSE(ed->dirty);
    EXPECT_FALSE(ed->floors_dirty);
    // Everything went out: a change that is undone again sends nothing.
    move_wall(0);
    // Back to the position last sent before any comparison ran, so the two moves cancel out.
    move_wall(0, -0.05);
    EXPECT_TRUE(ed->live_take_ops(true).empty());
}

// The session keeps the text last sent or received for an element and compares the lists with it.
// Each case changes a list in another way and then checks four things: the operations, the kept
// texts, a second comparison and the hash of the next check. A new way of changing walls or points
// needs a case here, because a change the comparison misses leaves the other members with an old
// plan.
TEST_F(LiveTest, EveryWayAnElementChangesReachesTheComparisonAndTheCheck) {
    // A wall or point set to a position as the canvas writes it.
    const auto set_wall = [&](std::size_t index, double y) {
        model::Wall& w = ed->walls.edit(index);
        w.y1 = y;
        w.y2 = y;
        ed->mark_changed();
    };
    struct Case {
        const char* name;
        // Made after a first comparison and check, which sent "w1" at 0.25 with an undo step before it.
        std::function<void()> change;
        // A function and not a list, because some expectations read the editor and must do so
        // after `change` has run.
        std::function<std::vector<LiveOp>()> sent;
        // What a further comparison sends without any change.
        std::vector<LiveOp> again = {};
    };
    const auto walls_sent = [](std::vector<model::Wall> walls) {
        // Captures a copy of the walls, since the parameter is gone by the time the returned
        // function is called.
        return [walls] {
            std::vector<LiveOp> ops;
            for (const model::Wall& w : walls) ops.push_back(wall_op(w));
            return ops;
        };
    };
    // The lambdas read `ed` when they run, so they act on the editor of their own case although
    // the table is built before. What counts is the text last sent, not the one at the welcome:
    // "w1" came in at 0.2 and went out at 0.25, so going back to 0.2 must be sent, while "w2"
    // moved to 0.7 and back to 0.4 between two comparisons sends nothing.
    const std::vector<Case> cases{
        {"edited", [&] { set_wall(1, 0.7); }, walls_sent({wall("w2", 0.7)})},
        {"edited back to its text at the welcome", [&] { set_wall(0, 0.2); }, walls_sent({wall("w1", 0.2)})},
        {"edited twice, the second time back", [&] { set_wall(1, 0.7); set_wall(1, 0.4); }, walls_sent({})},
        {"point edited in place", [&] { ed->points.edit(0).label = "Neu"; ed->mark_changed(); },
         [&] { return std::vector<LiveOp>{LiveOp{LiveOp::Point{ed->points[0]}}}; }},
        {"replaced", [&] { ed->walls.replace(1, wall("w2", 0.8)); ed->mark_changed(); }, walls_sent({wall("w2", 0.8)})},
        {"assigned", [&] { ed->points.assign({point("p1", 0.9)}); ed->mark_changed(); },
         [] { return std::vector<LiveOp>{LiveOp{LiveOp::Point{point("p1", 0.9)}}}; }},
        {"assigned the same texts anew",
         [&] { ed->walls.assign({wall("w1", 0.25), wall("w2", 0.4)}); ed->mark_changed(); }, walls_sent({})},
        {"removed", [&] { ed->walls.erase_if([](const model::Wall& w) { return w.id == "w2"; }); ed->mark_changed(); },
         [] { return std::vector<LiveOp>{wall_gone("w2")}; }},
        {"a second wall with the same id", [&] { ed->walls.push_back(wall("w1", 0.9)); ed->mark_changed(); },
         walls_sent({wall("w1", 0.9)}), {wall_op(wall("w1", 0.25))}},
        {"undone", [&] { ed->undo(); }, walls_sent({wall("w1", 0.2)})},
        {"undone and redone",
         [&] {
             ed->undo();
             // The comparison in between sends "w1" at 0.2, so the redo to 0.25 is a difference
             // again. Without it, undo and redo would cancel out and nothing would go out.
             ed->live_take_ops(true);
             ed->redo();
         },
         walls_sent({wall("w1", 0.25)})},
        {"received, then the own version restored",
         [&] {
             // Keeps "w1" at 0.25 as an undo step. The received 0.6 then becomes the version known
             // to be on the server, so the undo back to 0.25 has to go out even though that same
             // text was sent before.
             ed->push_undo();
             ed->live_apply({wall_op(wall("w1", 0.6))});
             ed->undo();
         },
         walls_sent({wall("w1", 0.25)})},
        {"removed by another, then restored",
         [&] {
             // The removal also has to take "w1" out of the kept texts. If its old text stayed
             // there, the restored wall would look already sent and would never return to the
             // others.
             ed->push_undo();
             ed->live_apply({wall_gone("w1")});
             ed->undo();
         },
         walls_sent({wall("w1", 0.25)})},
        {"received and sent back unchanged", [&] { ed->live_apply({wall_op(wall("w1", 0.6))}); ed->mark_changed(); },
         walls_sent({})},
        {"welcomed anew, then the own version restored",
         [&] {
             // As above, but the other version comes with a whole new state: the welcome has to
             // replace the kept texts as well as the lists.
             ed->push_undo();
             welcome(state({wall("w1", 0.6), wall("w2", 0.4)}, {point("p1", 0.3)}));
             ed->undo();
         },
         walls_sent({wall("w1", 0.25)})},
        {"resynced, then the own version restored",
         [&] {
             ed->push_undo();
             // A resync is taken only while the state of a check still holds, so a check has to
             // come first. The one before this case was just made, and 6 s is past the 5 s between
             // checks.
             clock.advance(6s);
             ASSERT_TRUE(take_check());
             ed->live_resync(state({wall("w1", 0.6), wall("w2", 0.4)}, {point("p1", 0.3)}));
             ed->undo();
         },
         walls_sent({wall("w1", 0.25)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome();
        // The order matters: the undo step holds "w1" at 0.2, the edit to 0.25 is then sent, and 2
        // s later the editor is quiet long enough for a check. The cases thus start with a sent
        // change, an undo step and a known hash.
        ed->push_undo();
        set_wall(0, 0.25);
        ASSERT_EQ(ed->live_take_ops(true), walls_sent({wall("w1", 0.25)})());
        clock.advance(2s);
        ASSERT_TRUE(take_check());

        c.change();
        EXPECT_EQ(ed->live_take_ops(true), c.sent());
        // The kept texts are updated piece by piece as changes are found. Here they are compared
        // with a map built anew from the whole list, which would show an entry left behind or
        // missed.
        EXPECT_EQ(ed->live->walls_sent.texts(), live::map_of(ed->walls, [](const model::Wall& w) { return w.id; }));
        EXPECT_EQ(ed->live->points_sent.texts(),
                  live::map_of(ed->points, [](const model::MeasurementPoint& p) { return p.id; }));
        // Marks a change without making one, so the comparison has a reason to run again. Only the
        // two walls with the id "w1" give something: 0.9 was sent last, so the one at 0.25 now
        // differs from it.
        ed->mark_changed();
        EXPECT_EQ(ed->live_take_ops(true), c.again);
        // The check hashes the lists as they are.
        clock.advance(6s);
        const std::optional<LiveClientMsg> check = take_check();
        ASSERT_TRUE(check);
        EXPECT_EQ(std::get<LiveClientMsg::Check>(check->v).hash,
                  shared_live::state_hash(ed->walls.to_vector(), ed->points.to_vector(), ed->zones, ed->floors,
                                          ed->devices));
    }
}

// ---------------------------------------------------------------------------------------------
// Others' changes coming in

TEST_F(LiveTest, ReceivedOperationsApplyInPlaceAndAreNeverSentBack) {
    // Received operations change the lists and nothing that marks an own edit: no unsaved flag, no
    // time of change and no undo step. A known id replaces the element where it stands, an unknown
    // one is added at the end.
    welcome();
    ed->dirty = false;
    const std::uint64_t revision = ed->revision;
    const std::optional<razad_planer::Instant> changed = ed->changed_at;
    model::Wall moved = wall("w1", 0.7);
    ed->live_apply({wall_op(moved), wall_op(wall("w9", 0.9)), LiveOp{LiveOp::Devices{{device_of("0x02")}}}});
    ASSERT_EQ(ed->walls.size(), 3u);
    EXPECT_EQ(ed->walls[0], moved);  // kept its place
    EXPECT_EQ(ed->walls[2].id, "w9");
    EXPECT_EQ(ed->devices, std::vector<model::FoundDevice>{device_of("0x02")});
    // One step for the three operations together, not one for each.
    EXPECT_EQ(ed->revision, revision + 1);
    EXPECT_FALSE(ed->dirty);
    EXPECT_EQ(ed->changed_at, changed);
    EXPECT_TRUE(ed->undo_stack.empty());
    // Applying also updates the texts kept as sent. Without that the next comparison would send
    // the others' changes back as own ones.
    EXPECT_TRUE(ed->live_take_ops(true).empty());
}

// Unlike a welcome, a `Floors` operation comes from another member, whose plan flags say nothing
// about the plans here. "f1" keeps its flag although it arrives without one, and "f2" and "f3" do
// not gain one. When the shown floor is gone, the first floor of the new list is shown, or "main"
// when the list is empty.
TEST_F(LiveTest, ReceivedFloorsKeepThePlansKnownHereAndMoveOffAVanishedFloor) {
    struct Case {
        const char* name;
        std::vector<model::Floor> received;
        std::vector<model::Floor> floors;
        std::string shown;
    };
    // Locally "f1" has a plan and "f2" is shown.
    const std::vector<Case> cases{
        {"plan flags are not taken from the sender", {floor_of("f1", "EG"), floor_of("f2", "OG", true)},
         {floor_of("f1", "EG", true), floor_of("f2", "OG")}, "f2"},
        {"shown floor gone", {floor_of("f3", "DG", true), floor_of("f1", "EG")},
         {floor_of("f3", "DG"), floor_of("f1", "EG", true)}, "f3"},
        {"no floors left", {}, {}, "main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome();
        ed->switch_floor("f2");
        ed->live_apply({LiveOp{LiveOp::Floors{c.received}}});
        EXPECT_EQ(ed->floors, c.floors);
        EXPECT_EQ(ed->current_floor, c.shown);
        // The received list and the one kept here differ in their plan flags, and that difference
        // must not count as an own change.
        EXPECT_TRUE(ed->live_take_ops(true).empty());
    }
}

TEST_F(LiveTest, ARemovedPointLeavesTheSelectionOfTheOthers) {
    // Selections hold indices, so a removal has to do more than drop the removed element. With
    // "p2" gone from index 1, "p3" moves from 2 to 1 and its selection with it; "p1" and the wall
    // stay as they were.
    welcome(state({wall("w1", 0.2)}, {point("p1", 0.1), point("p2", 0.2), point("p3", 0.3)}));
    ed->zones.push_back(zone("z1", 0.1));
    ed->zone_sel = 0;
    ed->selection = Selection{Selection::Kind::Point, 1};
    ed->selected = {Selection{Selection::Kind::Point, 0}, Selection{Selection::Kind::Point, 1},
                    Selection{Selection::Kind::Point, 2}, Selection{Selection::Kind::Wall, 0}};
    ed->live_apply({LiveOp{LiveOp::PointGone{"p2"}}});
    EXPECT_FALSE(ed->selection);
    EXPECT_EQ(ed->selected, (std::vector<Selection>{{Selection::Kind::Point, 0}, {Selection::Kind::Point, 1},
                                                    {Selection::Kind::Wall, 0}}));
    EXPECT_EQ(ed->points[1].id, "p3");
    // The zone selection is dropped too, although the operation concerned a point.
    EXPECT_FALSE(ed->zone_sel);
}

// A drag holds an index into the lists, so received operations wait until it is over. An own
// change that is not sent yet then wins over a received version of the same wall, but not over its
// removal.
TEST_F(LiveTest, OperationsWaitDuringADragOrAWallStartAndTheOwnUnsentVersionWins) {
    struct Case {
        const char* name;
        bool wall_start;       // drawing a wall instead of dragging
        bool changed_here;     // w1 was changed by the drag
        LiveOp received;
        std::optional<double> w1_y;  // w1 after the flush (none: removed)
        bool own_sent;         // the next comparison sends the own w1
    };
    const std::vector<Case> cases{
        {"untouched wall takes the received one", false, false, wall_op(wall("w1", 0.7)), 0.7, false},
        {"dragged wall keeps its own version", false, true, wall_op(wall("w1", 0.7)), 0.25, true},
        {"a removal of the dragged wall applies", false, true, wall_gone("w1"), std::nullopt, false},
        {"during a wall start", true, false, wall_op(wall("w1", 0.7)), 0.7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome();
        if (c.wall_start) ed->wall_start = std::array<double, 2>{0.5, 0.5};
        else ed->drag = Drag{Drag::Kind::WallMove, 0, 0};
        // Done during the drag and before the operation arrives: "w1" goes from 0.2 to 0.25 and is
        // not sent yet.
        if (c.changed_here) move_wall(0);
        // "w5" comes along in each case to show that the whole batch waits and not just the
        // operation on the dragged wall.
        ed->live_apply({c.received, wall_op(wall("w5", 0.9))});
        EXPECT_EQ(ed->walls.size(), 2u);  // nothing applied yet
        EXPECT_TRUE(ed->live_waiting());
        ed->live_flush();  // still busy: nothing happens
        EXPECT_TRUE(ed->live_waiting());

        // Both reasons for waiting are cleared, whichever the case used; the flush then applies
        // what has gathered.
        ed->drag = {};
        ed->wall_start.reset();
        ed->live_flush();
        EXPECT_FALSE(ed->live_waiting());
        EXPECT_EQ(ed->walls.back().id, "w5");
        // Looked up by id, and null when the removal was applied.
        const model::Wall* w1 = nullptr;
        for (const model::Wall& w : ed->walls)
            if (w.id == "w1") w1 = &w;
        ASSERT_EQ(w1 != nullptr, c.w1_y.has_value());
        if (w1) {
            EXPECT_DOUBLE_EQ(w1->y1, *c.w1_y);
        }
        const std::vector<LiveOp> next = ed->live_take_ops(true);
        // `w1` is dereferenced only when `own_sent` is set, and that is never so in the case that
        // removes the wall. With "w1" dragged to 0.25 and 0.7 received, 0.25 stays and goes out
        // now.
        EXPECT_EQ(next, c.own_sent ? std::vector<LiveOp>{wall_op(*w1)} : std::vector<LiveOp>{});
    }
}

TEST_F(LiveTest, UndoAfterReceivedOperationsSendsTheDifference) {
    welcome(state({wall("w1", 0.2)}));
    // The undo step holds the whole plan of this moment, from before the own "w2" and the other
    // member's move of "w1". Undoing therefore reverts both, and the difference to what the server
    // has goes out: "w1" back at 0.2 and the removal of "w2".
    ed->push_undo();
    ed->walls.push_back(wall("w2", 0.4));
    ed->mark_changed();
    EXPECT_EQ(ed->live_take_ops(false), std::vector<LiveOp>{wall_op(wall("w2", 0.4))});
    ed->live_apply({wall_op(wall("w1", 0.6))});
    ed->undo();  // back to w1 at 0.2, without w2
    // Exactly the time limit since the last comparison, which is enough for an unforced one.
    clock.advance(500ms);
    EXPECT_EQ(ed->live_take_ops(false), (std::vector<LiveOp>{wall_op(wall("w1", 0.2)), wall_gone("w2")}));
}

// ---------------------------------------------------------------------------------------------
// Reconnection

TEST_F(LiveTest, AfterAReconnectionOwnChangesTheServerLacksGoOverItsStateAndOutAgain) {
    const model::Wall w1 = wall("w1", 0.2), w2 = wall("w2", 0.4), w9 = wall("w9", 0.9);
    const model::Wall moved = wall("w1", 0.25);  // the own move
    const model::Wall theirs = wall("w1", 0.7);  // another member's version
    const auto take = [&] { ed->live_take_ops(true); };  // taken for sending; the frame never got out
    const auto move_w1 = [&] {
        // Assigns the whole wall instead of adding to its position, so it equals `moved` exactly.
        ed->walls.edit(0) = moved;
        ed->mark_changed();
    };
    struct Case {
        const char* name;
        std::function<void()> own;        // here, before the connection goes
        std::vector<model::Wall> server;  // the walls of the new connection's welcome
        std::vector<model::Wall> walls;   // afterwards
        std::vector<LiveOp> sent;         // at the next comparison
    };
    const std::vector<Case> cases{
        {"moved and taken, the welcome shows the old state", [&] { move_w1(), take(); }, {w1, w2}, {moved, w2},
         {wall_op(moved)}},
        {"moved, not yet taken", move_w1, {w1, w2}, {moved, w2}, {wall_op(moved)}},
        {"moved and taken, the welcome shows the move", [&] { move_w1(), take(); }, {moved, w2}, {moved, w2}, {}},
        {"nothing changed here", [] {}, {w2, w9}, {w2, w9}, {}},
        {"moved here, changed by another member meanwhile", [&] { move_w1(), take(); }, {theirs, w2}, {moved, w2},
         {wall_op(moved)}},
        {"moved here, removed by another member", [&] { move_w1(), take(); }, {w2}, {w2}, {}},
        {"removed here, the server still has it",
         [&] {
             // Index 0 is "w1". In this case the server still shows it as it was, so the removal
             // goes out again. In the next one it shows 0.7, and another member's newer version is
             // not deleted.
             ed->walls.erase(0);
             ed->mark_changed();
             take();
         },
         {w1, w2}, {w2}, {wall_gone("w1")}},
        {"removed here, changed by another member",
         [&] {
             ed->walls.erase(0);
             ed->mark_changed();
             take();
         },
         {theirs, w2}, {theirs, w2}, {}},
        {"added here",
         [&] {
             ed->walls.push_back(w9);
             ed->mark_changed();
             take();
         },
         {w1, w2}, {w1, w2, w9}, {wall_op(w9)}},
        {"moved twice, the server has the first move only",
         [&] {
             // The server shows the first move, 0.25, and the newest own version is 0.3. A welcome
             // that shows an earlier own state must not count as having received the latest one.
             move_w1(), take();
             ed->walls.edit(0) = wall("w1", 0.3);
             ed->mark_changed();
             take();
         },
         {moved, w2}, {wall("w1", 0.3), w2}, {wall_op(wall("w1", 0.3))}},
        {"added and removed again here, the server has the addition only",
         [&] {
             ed->walls.push_back(w9);
             ed->mark_changed();
             take();
             // Index 2 is the "w9" just added. The server only knows the addition, so the removal
             // has to be sent, although the wall was not there at the last welcome.
             ed->walls.erase(2);
             ed->mark_changed();
             take();
         },
         {w1, w2, w9}, {w1, w2}, {wall_gone("w9")}},
        {"moved here, then changed by another member before and after the loss",
         [&] {
             move_w1(), take();
             // The other member's version replaces the own move before the loss, so there is no
             // own change left to bring back and the server's 0.8 stands.
             ed->live_apply({wall_op(theirs)});
         },
         {wall("w1", 0.8), w2}, {wall("w1", 0.8), w2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome(state({w1, w2}));
        c.own();
        ed->live_lost("Live unterbrochen: Verbindung zurückgesetzt");
        // Taken after the loss, so a difference below comes from the welcome. A plain welcome
        // leaves the revision alone; putting own changes over the server's state raises it.
        const std::uint64_t revision = ed->revision;
        welcome(state(c.server));
        EXPECT_EQ(ed->walls.to_vector(), c.walls);
        // Not forced: the first comparison of a new connection does not wait for the 500 ms.
        EXPECT_EQ(ed->live_take_ops(false), c.sent);
        EXPECT_EQ(ed->revision != revision, !c.sent.empty()) << "a change of the lists only when own ones stay";
        EXPECT_FALSE(ed->dirty);
        EXPECT_TRUE(ed->live_take_ops(true).empty()) << "once";
    }
}

// Points and zones are brought back one by one, so they return in both runs. Floors and devices
// are whole lists: if another member changed one meanwhile, that list stands and the own rename or
// device is given up, since there is no merging by entry.
TEST_F(LiveTest, AfterAReconnectionEveryKindComesBackAndWholeListsChangedByAnotherMemberStand) {
    const LiveState base = state({wall("w1", 0.2)}, {point("p1", 0.3)});
    const model::MeasurementPoint p1 = point("p1", 0.35);
    const model::IgnoreZone z1 = zone("z1", 0.1);
    for (const bool others_lists : {false, true}) {
        SCOPED_TRACE(others_lists ? "floors and devices changed by another member" : "only own changes");
        fresh().load_project(project());
        welcome(base);
        ed->points.edit(0) = p1;
        ed->zones.push_back(z1);
        ed->floors[1].name = "Obergeschoss";
        ed->devices.push_back(device_of("0x01"));
        ed->mark_floors_changed();
        ed->live_take_ops(true);
        ed->live_lost("Live vom Server beendet");
        EXPECT_TRUE(ed->dirty) << "while the connection is down the automatic save takes the taken changes";
        EXPECT_TRUE(ed->floors_dirty);
        // Copied before the welcome, which replaces the lists.
        const std::vector<model::Floor> own_floors = ed->floors;
        const std::vector<model::FoundDevice> own_devices = ed->devices;

        LiveState server = base;
        // Both lists differ from `base`, and that is how the welcome can tell that someone else
        // changed them.
        if (others_lists) {
            server.floors = {floor_of("f1", "EG"), floor_of("f2", "OG"), floor_of("f3", "DG")};
            server.devices = {device_of("0x02")};
        }
        welcome(server);
        EXPECT_EQ(ed->points.to_vector(), std::vector<model::MeasurementPoint>{p1});
        EXPECT_EQ(ed->zones, std::vector<model::IgnoreZone>{z1});
        // The expected operations follow the usual order of the kinds, and the two whole lists are
        // added only when the own ones stay.
        std::vector<LiveOp> sent{LiveOp{LiveOp::Point{p1}}, LiveOp{LiveOp::Zone{z1}}};
        if (others_lists) {
            EXPECT_EQ(ed->floors.size(), 3u);
            EXPECT_EQ(ed->devices, server.devices);
        } else {
            EXPECT_EQ(ed->floors, own_floors) << "with the plan known here";
            EXPECT_EQ(ed->devices, own_devices);
            sent.push_back(LiveOp{LiveOp::Floors{own_floors}});
            sent.push_back(LiveOp{LiveOp::Devices{own_devices}});
        }
        EXPECT_EQ(ed->live_take_ops(false), sent);
    }
}

// Follows one own move through several losses. It is kept until a welcome shows it, however often
// it was taken for sending, and after that it must be forgotten, or it would later overwrite
// another member's change.
TEST_F(LiveTest, OwnChangesOutliveSeveralReconnectionsUntilAWelcomeShowsThem) {
    const model::Wall w1 = wall("w1", 0.2), moved = wall("w1", 0.25);
    welcome(state({w1}));
    ed->walls.edit(0) = moved;
    ed->mark_changed();
    ed->live_take_ops(false);
    ed->live_lost("Live unterbrochen: x");
    // Attempts fail a few times, then one connection lasts only until its first frames are taken.
    ed->live_lost("Live nicht verbunden: x");
    welcome(state({w1}));
    EXPECT_EQ(ed->live_take_ops(false), std::vector<LiveOp>{wall_op(moved)});
    ed->live_lost("Live unterbrochen: x");
    // The move was taken again just before, but no welcome has confirmed it, so it still counts as
    // unsaved.
    EXPECT_TRUE(ed->dirty);
    welcome(state({w1}));
    EXPECT_EQ(ed->walls.to_vector(), std::vector<model::Wall>{moved});
    EXPECT_EQ(ed->live_take_ops(false), std::vector<LiveOp>{wall_op(moved)});
    // That time it arrived: the next welcome shows it, and nothing is left to send or to save.
    ed->live_lost("Live vom Server beendet");
    welcome(state({moved}));
    EXPECT_TRUE(ed->live_take_ops(true).empty());
    ed->live_lost("Live vom Server beendet");
    // The last welcome showed the move, so this loss leaves nothing to save.
    EXPECT_FALSE(ed->dirty);
    welcome(state({wall("w1", 0.6)}));
    // Had the confirmed move been kept, it would now replace 0.6 with 0.25.
    EXPECT_EQ(ed->walls.to_vector(), std::vector<model::Wall>{wall("w1", 0.6)}) << "another member's later change";
    EXPECT_TRUE(ed->live_take_ops(true).empty());

    // Without the edit right the server's state stands.
    ed->walls.edit(0) = moved;
    ed->mark_changed();
    ed->live_take_ops(true);
    ed->live_lost("Live vom Server beendet");
    welcome(state({w1}), false);
    EXPECT_EQ(ed->walls.to_vector(), std::vector<model::Wall>{w1});
}

// ---------------------------------------------------------------------------------------------
// Pointers

TEST_F(LiveTest, OwnPointerIsReportedAtMostEvery80MsWhenItMovedAndOthersAreThere) {
    using Expect = std::optional<std::size_t>;  // index of the message kind; none: no message
    // Positions of the alternatives in the message variant; they have to follow its order.
    constexpr std::size_t kCursor = 1, kGone = 2;
    // The steps build on each other: what is expected depends on the report sent last and when.
    // Their order cannot be changed freely.
    struct Step {
        const char* name;
        std::chrono::milliseconds after;
        std::optional<razad_planer::live::Pointer> cursor;
        std::size_t members;
        Expect expected;
    };
    const razad_planer::live::Pointer at{"f1", 0.5, 0.5};
    // After the first report, 79 ms is too early and one more millisecond makes 80. The move by
    // 0.00009 on both axes is too small and sends nothing, so it does not restart the wait: the
    // next step follows after 0 ms and still goes out. Another floor counts as a move even at the
    // same place, and leaving the canvas is reported once.
    const std::vector<Step> steps{
        {"alone", 0ms, at, 1, std::nullopt},
        {"alone, pointer gone", 100ms, std::nullopt, 1, std::nullopt},
        {"nothing sent yet, no pointer", 100ms, std::nullopt, 2, std::nullopt},
        {"first report", 0ms, at, 2, kCursor},
        {"79 ms later", 79ms, razad_planer::live::Pointer{"f1", 0.6, 0.5}, 2, std::nullopt},
        {"80 ms later", 1ms, razad_planer::live::Pointer{"f1", 0.6, 0.5}, 2, kCursor},
        {"moved less than 1e-4", 100ms, razad_planer::live::Pointer{"f1", 0.60009, 0.50009}, 2, std::nullopt},
        {"moved 2e-4 on one axis", 0ms, razad_planer::live::Pointer{"f1", 0.6, 0.5002}, 2, kCursor},
        {"other floor, same place", 100ms, razad_planer::live::Pointer{"f2", 0.6, 0.5002}, 2, kCursor},
        {"left the canvas", 100ms, std::nullopt, 2, kGone},
        {"still away", 100ms, std::nullopt, 2, std::nullopt},
    };
    welcome();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::vector<LiveMember> members{member("me", "Anna"), member("c2", "Ben")};
        // Shortens the list to the first members, so 1 leaves "me" alone and 2 keeps the other one
        // as a receiver.
        members.resize(s.members);
        ed->live_members(members);
        clock.advance(s.after);
        ed->set_own_cursor(s.cursor);
        const std::optional<LiveClientMsg> msg = ed->live_take_cursor();
        ASSERT_EQ(msg.has_value(), s.expected.has_value());
        if (!msg) continue;
        EXPECT_EQ(msg->v.index(), *s.expected);
        if (const auto* c = std::get_if<LiveClientMsg::Cursor>(&msg->v)) {
            EXPECT_EQ((razad_planer::live::Pointer{c->floor, c->x, c->y}), s.cursor);
        }
    }
    // A report would be due by position, time and members, so the loss alone is what keeps it
    // back.
    ed->set_own_cursor(at);
    clock.advance(1s);
    ed->live_lost("Live vom Server beendet");
    EXPECT_FALSE(ed->live_take_cursor());
}

TEST_F(LiveTest, OthersPointersFollowTheMemberListAndVanishWithTheConnection) {
    welcome();
    ed->live_members({member("me", "Anna"), member("c2", "Ben", true, {220, 38, 38}), member("c3", "Cleo")});
    ed->live_cursor("c2", "f1", 0.2, 0.3);
    ed->live_cursor("c3", "f2", 0.4, 0.5);
    ed->live_cursor("c2", "f1", 0.25, 0.3);  // replaces the earlier one
    // The entry waits without a name or colour, which come from the member list.
    ed->live_cursor("x9", "f1", 0.1, 0.1);   // not a member: kept but not drawn
    // Asks the editor anew at each call, so it shows the effect of the step just before it.
    auto names = [&] {
        std::vector<std::string> out;
        for (const razad_planer::RemoteCursor& c : ed->remote_cursors()) out.push_back(c.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Ben", "Cleo"}));
    EXPECT_DOUBLE_EQ(ed->remote_cursors()[0].x, 0.25);
    EXPECT_EQ(ed->remote_cursors()[0].colour, (std::array<std::uint8_t, 3>{220, 38, 38}));
    ed->live_cursor_gone("c3");
    EXPECT_EQ(names(), std::vector<std::string>{"Ben"});
    // Members who left lose their pointers, and so does "x9", which never was one: the list is
    // empty afterwards.
    ed->live_members({member("me", "Anna")});
    EXPECT_TRUE(ed->live->cursors.empty());
    ed->live_members({member("me", "Anna"), member("c2", "Ben")});
    ed->live_cursor("c2", "f1", 0.2, 0.3);
    ed->live_lost("Live unterbrochen: Zeitüberschreitung");
    EXPECT_TRUE(ed->remote_cursors().empty());
    // A lost session stays in place with its reason, unlike after `live_off()`, which removes it.
    EXPECT_EQ(ed->live->lost, "Live unterbrochen: Zeitüberschreitung");
}

// ---------------------------------------------------------------------------------------------
// State check and resync

TEST_F(LiveTest, ACheckComesInAQuietMomentAndAResyncOnlyWhileItsStateHolds) {
    welcome();
    // The first check: nothing compared yet.
    std::optional<LiveClientMsg> check = take_check();
    ASSERT_TRUE(check);
    // A reference into `check`, so `check` must not be assigned again while `hash` is in use.
    const auto& hash = std::get<LiveClientMsg::Check>(check->v).hash;
    EXPECT_EQ(hash, shared_live::state_hash(ed->walls.to_vector(), ed->points.to_vector(), ed->zones, ed->floors,
                                            ed->devices));
    clock.advance(4999ms);
    EXPECT_FALSE(take_check());  // 5 s since the last check
    // Makes the 5 s full. The move right after it is then the one thing that holds the check back.
    clock.advance(1ms);
    move_wall(0);
    EXPECT_FALSE(take_check());  // a change waits
    ed->live_take_ops(false);
    clock.advance(999ms);
    EXPECT_FALSE(take_check());  // 1 s since the comparison
    clock.advance(1ms);
    ASSERT_TRUE(take_check());

    // A resync while that state holds: the server's lists replace the own ones.
    ed->live_cursor("c2", "f1", 0.2, 0.2);
    // Added without `mark_changed()`, so it does not count as a change since the check and the
    // resync still applies.
    ed->zones.push_back(zone("z", 0.1));
    ed->zone_sel = 0;
    const std::uint64_t revision = ed->revision;
    ed->live_resync(state({wall("w7", 0.3)}));
    ASSERT_EQ(ed->walls.size(), 1u);
    EXPECT_EQ(ed->walls[0].id, "w7");
    EXPECT_EQ(ed->revision, revision + 1);
    EXPECT_EQ(ed->message, "Live: Stand mit dem Server abgeglichen");
    EXPECT_EQ(ed->remote_cursors().size(), 1u);
    EXPECT_FALSE(ed->zone_sel);
    EXPECT_TRUE(ed->live_take_ops(true).empty());
    clock.advance(4s);
    EXPECT_FALSE(take_check());  // the resync counts as a check

    // A resync after a local change that came after the check is dropped, and the check forgotten.
    clock.advance(1s);
    ASSERT_TRUE(take_check());
    move_wall(0);
    ed->live_resync(state({wall("w8", 0.3)}));
    EXPECT_EQ(ed->walls[0].id, "w7");
    EXPECT_FALSE(ed->live->check);
    // And one during a drag.
    ed->live_take_ops(true);
    // Only 1 s after the last check. That one was forgotten with the dropped resync, so the 5 s do
    // not apply and the quiet second after the comparison is enough.
    clock.advance(1s);
    ASSERT_TRUE(take_check());
    ed->drag.kind = Drag::Kind::Point;
    ed->live_resync(state({wall("w8", 0.3)}));
    EXPECT_EQ(ed->walls[0].id, "w7");
    EXPECT_FALSE(ed->live->check);
}

// The hash is worked out on another thread while editing goes on. When it is ready it is sent only
// if the state is still the hashed one; otherwise the server would compare an old state with its
// own.
TEST_F(LiveTest, ACheckIsHashedBesideTheFrameAndDroppedWhenItsStateChangedMeanwhile) {
    const auto plan_hash = [&] {
        return shared_live::state_hash(ed->walls.to_vector(), ed->points.to_vector(), ed->zones, ed->floors,
                                       ed->devices);
    };
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // while the state is being hashed
        bool sent;
        bool checked_anew;  // a check of the new state after the next comparison and 1 s
    };
    const std::vector<Case> cases{
        {"nothing", [] {}, true, false},
        {"a local change", [&] { move_wall(0); }, false, true},
        {"a received operation", [&] { ed->live_apply({wall_op(wall("w1", 0.6))}); }, false, true},
        {"the connection lost", [&] { ed->live_lost("Live unterbrochen: x"); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome();
        const std::string hash_before = plan_hash();
        // Calls the editor directly instead of `take_check()`, which would wait for the hash and
        // leave no room for `meanwhile`.
        ASSERT_FALSE(ed->live_take_check());  // the check is due: its state is being hashed
        ASSERT_TRUE(ed->live->hashing.valid());
        c.meanwhile();
        ed->live->hashing.wait();
        const std::optional<LiveClientMsg> check = ed->live_take_check();
        ASSERT_EQ(check.has_value(), c.sent);
        if (check) {
            EXPECT_EQ(std::get<LiveClientMsg::Check>(check->v).hash, hash_before);
            EXPECT_FALSE(ed->live_take_check());  // taken once
        } else {
            // Forgetting the dropped check lets the next one come after the quiet second instead
            // of after 5 s.
            EXPECT_FALSE(ed->live->check);  // forgotten
        }
        if (!c.checked_anew) continue;
        // The new state has to be compared first, since a change still waiting holds the check
        // back.
        ed->live_take_ops(true);
        clock.advance(1s);
        const std::optional<LiveClientMsg> next = take_check();
        ASSERT_TRUE(next);
        EXPECT_EQ(std::get<LiveClientMsg::Check>(next->v).hash, plan_hash());
        EXPECT_NE(plan_hash(), hash_before);
    }
}

// Hashing the whole plan is the costly part of a check, so an unchanged plan reuses its last hash.
// The risk is a kind of change that does not discard that hash, which is why walls, points, zones,
// floors, devices and received operations each have a case.
TEST_F(LiveTest, AnUnchangedPlanIsCheckedWithItsLastHashAndEveryChangeIsHashedAnew) {
    const auto plan_hash = [&] {
        return shared_live::state_hash(ed->walls.to_vector(), ed->points.to_vector(), ed->zones, ed->floors,
                                       ed->devices);
    };
    const auto hash_of = [](const LiveClientMsg& msg) { return std::get<LiveClientMsg::Check>(msg.v).hash; };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool changes_the_state;
    };
    const std::vector<Case> cases{
        {"a wall moved", [&] { move_wall(0); }, true},
        {"a point renamed", [&] { ed->points.edit(0).label = "Neu"; ed->mark_changed(); }, true},
        {"a zone added", [&] { ed->zones.push_back(zone("z1", 0.3)); ed->mark_changed(); }, true},
        {"a floor renamed", [&] { ed->floors[0].name = "UG"; ed->mark_changed(); }, true},
        {"a device found", [&] { ed->devices.push_back(device_of("0193C4D1")); ed->mark_changed(); }, true},
        {"another member's wall", [&] { ed->live_apply({wall_op(wall("w1", 0.6))}); }, true},
        {"marked changed without a change", [&] { ed->mark_changed(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh().load_project(project());
        welcome();
        const std::optional<LiveClientMsg> first = take_check();
        ASSERT_TRUE(first);
        const std::string before = hash_of(*first);
        ASSERT_EQ(before, plan_hash());

        // Nothing changed: the check goes out at once with the hash it had, and nothing is hashed.
        clock.advance(5s);
        // Not `take_check()`, which would wait for a hash and hide that one was started.
        const std::optional<LiveClientMsg> again = ed->live_take_check();
        ASSERT_TRUE(again);
        EXPECT_FALSE(ed->live->hashing.valid());
        EXPECT_EQ(hash_of(*again), before);

        c.change();
        ed->live_take_ops(true);
        clock.advance(5s);
        const std::optional<LiveClientMsg> after = ed->live_take_check();
        // With a real change the first call only starts the hashing. A mere mark leaves the
        // comparison without a difference, so the old hash is sent at once.
        EXPECT_EQ(ed->live->hashing.valid(), c.changes_the_state);
        // A message already given is used as it is: it is handed out once, and asking again would
        // yield nothing.
        const std::optional<LiveClientMsg> checked = after ? after : take_check();
        ASSERT_TRUE(checked);
        // Holds for both kinds of case: whether reused or new, the hash must be that of the
        // present lists.
        EXPECT_EQ(hash_of(*checked), plan_hash());
        EXPECT_EQ(hash_of(*checked) != before, c.changes_the_state);
    }
}

// The program may sleep until `live_due()` instead of drawing all the time. The same events run
// twice, with a frame every 10 ms and with frames only at events and due times, and both runs must
// send the same messages at nearly the same times. A due time named too late or not at all shows
// up as a late or missing message.
TEST_F(LiveTest, FramesOnlyWhenTheSessionSaysSomethingIsDueSendWhatAFrameEvery10MsSends) {
    // Edits, pointer moves and others' operations at fixed times; what goes out is recorded with
    // the time it went out.
    struct Event {
        std::chrono::milliseconds at;
        std::function<void()> happen;
    };
    const std::vector<Event> events{
        {300ms, [&] { move_wall(0); }},
        {350ms, [&] { ed->set_own_cursor(razad_planer::live::Pointer{"f1", 0.5, 0.5}); }},
        {360ms, [&] { ed->set_own_cursor(razad_planer::live::Pointer{"f1", 0.6, 0.5}); }},
        {2000ms, [&] { move_wall(1); }},
        {2100ms, [&] { ed->set_own_cursor(std::nullopt); }},
        {9000ms, [&] { ed->live_apply({wall_op(wall("w1", 0.6))}); }},
        {14500ms, [&] { ed->points.edit(0).label = "Neu"; ed->mark_changed(); }},
    };
    constexpr std::chrono::milliseconds kEnd = 20s;
    using Sent = std::vector<std::pair<std::string, std::chrono::milliseconds>>;
    // One frame's live step, as the automatic pass takes it (a hash being worked out is waited for).
    const auto frame = [&](Sent& sent, std::chrono::milliseconds t) {
        // Messages are kept as written text, so the two runs can be compared without regard to
        // their kinds.
        const auto note = [&](const LiveClientMsg& msg) { sent.emplace_back(shared_live::write_client(msg), t); };
        if (std::vector<LiveOp> ops = ed->live_take_ops(false); !ops.empty()) note(LiveClientMsg{LiveClientMsg::Ops{ops}});
        if (std::optional<LiveClientMsg> cursor = ed->live_take_cursor()) note(*cursor);
        // `take_check()` waits for the hash, so the real time the hashing takes cannot shift the
        // times on the test's clock.
        if (std::optional<LiveClientMsg> check = take_check()) note(*check);
    };
    // Runs the events with a frame at each event and, when `every` is given, every `every`; else
    // at each time the session names. Returns what went out and how many frames it took.
    const auto run = [&](std::optional<std::chrono::milliseconds> every) {
        fresh().load_project(project());
        const auto start = clock.now();
        const auto elapsed = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start); };
        welcome();
        Sent sent;
        int frames = 0;
        std::size_t next = 0;
        while (elapsed() < kEnd) {
            // The next frame: an event, the next tick, or when the session says something is due.
            std::chrono::milliseconds at = kEnd;
            if (next < events.size()) at = std::min(at, events[next].at);
            if (every) {
                // The next full multiple after now: at 350 ms the whole-number division gives 35,
                // plus one is 36, times 10 ms is 360 ms. An event between two ticks does not shift
                // the ticks.
                at = std::min(at, (elapsed() / *every + 1) * *every);
            } else if (const std::optional<razad_planer::Instant> due = ed->live_due()) {
                // The cast cuts off fractions of a millisecond, so a wait can come out as 0. The
                // minimum of 1 ms below keeps the clock moving and the loop from running forever.
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - clock.now());
                at = std::min(at, elapsed() + std::max(wait, 1ms));
            }
            clock.advance(at - elapsed());
            while (next < events.size() && events[next].at <= elapsed()) events[next++].happen();
            frame(sent, elapsed());
            ++frames;
            // What was due is done: the session names a later time, or none.
            if (const std::optional<razad_planer::Instant> due = ed->live_due(); !every && due) {
                // A time that is not in the future would make the program draw frame after frame
                // without anything to do.
                EXPECT_GT(*due, clock.now()) << "the frame at " << elapsed().count() << " ms left its step due";
            }
        }
        return std::pair{sent, frames};
    };
    const auto [ticked, tick_frames] = run(10ms);
    const auto [due, due_frames] = run(std::nullopt);
    ASSERT_EQ(due.size(), ticked.size());
    for (std::size_t i = 0; i < due.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(due[i].first, ticked[i].first);
        // Never later than the frame every 10 ms, and never sooner than 10 ms before it.
        EXPECT_LE(due[i].second, ticked[i].second);
        // A frame at the due time can be ahead of the next tick by less than one tick, never by
        // more.
        EXPECT_LT(ticked[i].second - due[i].second, 10ms);
    }
    // Checks every 5 s, the changes and the pointer: a handful of frames, not 2,000.
    EXPECT_GE(due.size(), 8u);
    // About one frame for each message and each event, with two to spare. A session that woke the
    // loop for nothing would go over this.
    EXPECT_LE(due_frames, static_cast<int>(due.size() + events.size()) + 2);
    // Lost, nothing is due: the news of the next connection wakes the loop.
    ed->live_lost("Live unterbrochen: Zeitüberschreitung");
    EXPECT_FALSE(ed->live_due());
}

// The calls that bring news must do nothing without a session instead of creating one or failing,
// since the network may still deliver something after the end.
TEST_F(LiveTest, WithoutASessionNothingHappensAndAfterTheEndNothingIsSent) {
    ed->mark_changed();
    const std::uint64_t revision = ed->revision;
    ed->live_apply({wall_op(wall("w1", 0.2))});
    ed->live_resync(state({wall("w1", 0.2)}));
    ed->live_members({member("me", "Anna")});
    ed->live_cursor("c2", "f1", 0.1, 0.1);
    ed->live_lost("x");
    EXPECT_FALSE(ed->live);
    EXPECT_TRUE(ed->walls.empty());
    EXPECT_EQ(ed->revision, revision);
    EXPECT_TRUE(ed->live_take_ops(true).empty());
    EXPECT_FALSE(ed->live_take_cursor());
    EXPECT_FALSE(take_check());
    welcome();
    ed->live_off();
    EXPECT_FALSE(ed->live);
    // A real change with a forced comparison, so the missing session is the one reason that
    // nothing goes out.
    move_wall(0);
    EXPECT_TRUE(ed->live_take_ops(true).empty());
}

// ---------------------------------------------------------------------------------------------
// On the screen

TEST_F(LiveTest, TheBarShowsTheSessionAndTheLossAndALostSessionMakesThePlanReadOnly) {
    Headless gui{theme::ThemeMode::Light};
    // The two colours differ from each other, so finding them in the drawn vertices shows that
    // both members are in the bar.
    ed->live_welcome("me", false, state({}), {member("me", "Anna", false, {5, 150, 105}), member("c2", "Ben", true, {220, 38, 38})});
    gui.frame([&] { ed->ui(true); });
    const ImDrawData* drawn = gui.frame([&] { ed->ui(true); });
    EXPECT_TRUE(drawn_in(drawn, IM_COL32(5, 150, 105, 255)));  // the members' buttons
    EXPECT_TRUE(drawn_in(drawn, IM_COL32(220, 38, 38, 255)));

    // The delete key removes a selected wall while connected, not after the loss.
    HeadlessInput del;
    del.mouse = {400, 400};
    del.keys = {GLFW_KEY_DELETE};
    ed->walls.push_back(wall("w1", 0.2));
    ed->selection = Selection{Selection::Kind::Wall, 0};
    gui.frame([&] { ed->ui(true); }, del);
    EXPECT_TRUE(ed->walls.empty());
    // A frame without the key lets it go, so that the delete further down counts as a new press.
    gui.frame([&] { ed->ui(true); });

    // A drawing tool is in hand when the connection goes, so the change to `Select` below is an
    // effect of the loss.
    ed->tool = Tool::Wall;
    ed->live_lost("Live vom Server beendet");
    drawn = gui.frame([&] { ed->ui(true); });
    EXPECT_FALSE(drawn_in(drawn, IM_COL32(220, 38, 38, 255)));
    EXPECT_EQ(ed->tool, Tool::Select);  // read-only: the drawing tools are put away
    // "● Live getrennt" tells the reason under the pointer.
    ImRect label{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
    for (const ImDrawList* dl : std::span(drawn->CmdLists, static_cast<std::size_t>(drawn->CmdListsCount)))
        for (const ImDrawVert& v : dl->VtxBuffer)
            if (v.col == theme::notice_colour()) label.Add(v.pos);
    ASSERT_LT(label.Min.x, label.Max.x);
    HeadlessInput over;
    over.mouse = label.GetCenter();
    // The pointer rests on the label for two frames before the tooltip is looked for.
    for (int i = 0; i < 2; ++i) gui.frame([&] { ed->ui(true); }, over);
    EXPECT_TRUE(tooltip_shown());
    // The same wall, selection and key as before the loss; this time the wall has to stay.
    ed->walls.push_back(wall("w1", 0.2));
    ed->selection = Selection{Selection::Kind::Wall, 0};
    gui.frame([&] { ed->ui(true); }, del);
    EXPECT_EQ(ed->walls.size(), 1u);
}

using LiveCanvasTest = FrameTest;

TEST_F(LiveCanvasTest, TheOwnPointerIsAPlanFractionOverTheCanvasAndAbsentOffIt) {
    ed->load_project(project());
    ed->live_welcome("me", true, state({}), {member("me", "Anna"), member("c2", "Ben")});
    run();
    // With these values the fraction is (mouse - pan) / size: (600 - 100) / 1000 = 0.5 and (350 -
    // 100) / 500 = 0.5. For the mouse at 50, 700 it would be -0.05 and 1.2, which are clamped to 0
    // and 1.
    ed->plan_size = {1000, 500};
    ed->zoom = 1;
    ed->pan = {100, 100};
    struct Case {
        ImVec2 mouse;
        std::optional<razad_planer::live::Pointer> cursor;
    };
    const std::vector<Case> cases{
        {{600, 350}, razad_planer::live::Pointer{"f1", 0.5, 0.5}},
        {{50, 700}, razad_planer::live::Pointer{"f1", 0.0, 1.0}},  // beside the plan: clamped
        {{-FLT_MAX, -FLT_MAX}, std::nullopt},
    };
    // The last case uses the position by which ImGui marks a missing mouse. It must clear the
    // pointer set by the case before it instead of being clamped to a corner.
    for (const Case& c : cases) {
        run(at(c.mouse));
        EXPECT_EQ(ed->live->cursor, c.cursor);
    }
}

TEST_F(LiveCanvasTest, OthersPointersAreDrawnOnTheirFloorInTheirColour) {
    ed->load_project(project());
    ed->live_welcome("me", true, state({}), {member("me", "Anna"), member("c2", "Ben", true, {220, 38, 38}),
                                             member("c3", "Cleo", true, {124, 58, 237})});
    // Both pointers are at the same place and both belong to members, so the floor alone decides
    // which one is drawn: "f1" is shown and "f2" is not.
    ed->live_cursor("c2", "f1", 0.2, 0.3);
    ed->live_cursor("c3", "f2", 0.2, 0.3);
    const ImDrawData* drawn = run();
    EXPECT_TRUE(drawn_in(drawn, IM_COL32(220, 38, 38, 255)));
    EXPECT_FALSE(drawn_in(drawn, IM_COL32(124, 58, 237, 255)));
}

}  // namespace
}  // namespace razad_test
