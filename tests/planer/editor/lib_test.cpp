// The editor's state and lifecycle, undo and redo, the automatic-save rule, floors and the request
// queue: scripted sessions without a window.
#include <GLFW/glfw3.h>

#include <chrono>
#include <random>
#include <thread>

#include "basis/settings.h"
#include "editor.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "shared/esp3.h"
#include "shared/model_share.h"
#include "support/headless.h"
#include "support/stick.h"

namespace razad_test {
namespace {

using namespace std::chrono_literals;
using razad_basis::settings::Settings;
using razad_planer::EditorAction;
using razad_planer::PlanState;
using razad_planer::Tool;

// Pins the state before any project is loaded. The floor "main" matters most: other tests add
// floors and elements without loading a project and count on it being there.
TEST_F(EditorTest, FreshEditorHasOneEmptyFloorAndTheDefaults) {
    auto& e = *ed;
    ASSERT_EQ(e.floors.size(), 1u);
    EXPECT_EQ(e.floors[0].id, "main");
    EXPECT_EQ(e.floors[0].name, "Grundriss");
    EXPECT_FALSE(e.floors[0].has_plan);
    EXPECT_EQ(e.current_floor, "main");
    EXPECT_EQ(e.threshold_dbm, -85);
    EXPECT_EQ(e.tool, Tool::Select);
    EXPECT_EQ(e.zoom, 1.0f);
    EXPECT_EQ(e.plan_size.x, 1600);
    EXPECT_EQ(e.plan_size.y, 1000);
    EXPECT_EQ(e.side_width, 340);
    EXPECT_EQ(e.line_mode, 3);
    EXPECT_FALSE(e.take_request());
}

TEST_F(EditorTest, ViewOptionsComeFromTheSettings) {
    // Widths are clamped to 210..700 and sizes to 0.3..3: 100 gives 210, 5.0 gives 3.0. An absent
    // value gives 340 and 1.0. An unknown level such as "besser" gives no level, and an unknown
    // line mode such as "baum" gives 3, the same as "short".
    const struct {
        std::optional<float> side, size;
        std::optional<std::string> level, lines;
        float want_side, want_size;
        std::optional<model::RepeaterLevel> want_level;
        std::uint8_t want_mode;
    } cases[] = {
        {100.0f, 0.1f, "level1", "short", 210, 0.3f, model::RepeaterLevel::Level1, 3},
        {900.0f, 5.0f, "besser", "baum", 700, 3.0f, std::nullopt, 3},
        {std::nullopt, std::nullopt, "original", "tree", 340, 1.0f, model::RepeaterLevel::Original, 6},
        {250.0f, 1.5f, "best", "selection", 250, 1.5f, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        Settings s;
        s.plan_side_width = c.side;
        s.plan_point_size = c.size;
        s.plan_level = c.level;
        s.origin_lines = c.lines;
        // Saving has to come before fresh(): an editor that already exists would not show the new
        // values. The fixture's APPDATA keeps the file in the temporary directory.
        Settings::save(s);
        auto& e = fresh();
        EXPECT_EQ(e.side_width, c.want_side);
        EXPECT_FLOAT_EQ(e.marker_scale, c.want_size);
        EXPECT_EQ(e.shown_level, c.want_level);
        EXPECT_EQ(e.line_mode, c.want_mode);
    }
}

TEST_F(EditorTest, ThresholdOutsideTheRangeCountsAsMinus85) {
    // Both ends, -100 and -50, are valid. A value outside is not clamped to the nearer end: -101
    // gives -85, not -100.
    for (auto [in, out] : {std::pair{-100, -100}, {-50, -50}, {-101, -85}, {-49, -85}, {-70, -70}})
        EXPECT_EQ(ed->set_threshold(in), out) << in;
}

TEST_F(EditorTest, LoadingAProjectAsksForTheFirstFloorsPlan) {
    model::Project p = project();
    // Only the project says that there is a plan, the floor does not. Loading must still treat the
    // first floor as having one and report that it has to be fetched.
    p.floors[0].has_plan = false;
    p.has_plan = true;
    p.threshold_dbm = -120;
    ed->tool = Tool::Pan;
    // A step left from the previous project; loading must drop it, or an undo would bring that
    // project's lists into this one.
    ed->undo_stack.emplace_back();
    EXPECT_TRUE(ed->load_project(p));
    EXPECT_EQ(ed->current_floor, "f1");
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Loading);
    EXPECT_EQ(ed->threshold_dbm, -85);
    EXPECT_EQ(ed->tool, Tool::Pan) << "the tool stays";
    EXPECT_TRUE(ed->undo_stack.empty());

    // A project without floors gets the floor "main", as a fresh editor has it. With no plan
    // anywhere there is nothing to fetch, hence false.
    model::Project bare;
    bare.id = "p2";
    EXPECT_FALSE(ed->load_project(bare));
    ASSERT_EQ(ed->floors.size(), 1u);
    EXPECT_EQ(ed->current_floor, "main");
}

TEST_F(EditorTest, ReloadKeepsFloorViewAndTextureWhenTheHashIsUnchanged) {
    model::Project p = project();
    p.floors[1].has_plan = true;
    p.floors[1].plan_hash = "h1";
    ed->load_project(p);
    ed->switch_floor("f2");
    // Delivers the image under hash "h1", so that the reload below has a texture to keep.
    ed->set_plan("f2", {picture(40, 20)});
    // A view that differs from a fitted one; a reload that fitted the plan again would lose the
    // 2.5.
    ed->zoom = 2.5f;
    ed->fit_pending = false;
    // The result of reload is the id of the floor whose plan must be fetched, or empty.
    EXPECT_FALSE(ed->reload(p)) << "same hash: nothing to fetch";
    EXPECT_EQ(ed->current_floor, "f2");
    EXPECT_EQ(ed->zoom, 2.5f);
    EXPECT_TRUE(ed->plan_texture);
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Ready);

    p.floors[1].plan_hash = "h2";
    EXPECT_EQ(ed->reload(p), std::optional<std::string>("f2")) << "a changed hash fetches, the old image stays";
    EXPECT_TRUE(ed->plan_texture);

    // Removes "f2" while it is shown, so the current floor's id no longer names a floor.
    p.floors.pop_back();
    ed->reload(p);
    EXPECT_EQ(ed->current_floor, "f1") << "a floor that is gone gives the first one";
}

TEST_F(EditorTest, FloorsFromTheServerWaitForUnsavedFloorChanges) {
    ed->load_project(project());
    model::Project newer = project();
    newer.floors[0].name = "Erdgeschoss";
    // Local floor changes not yet saved win over the server's floors, so the new name is ignored.
    ed->floors_dirty = true;
    ed->update_floors(newer);
    EXPECT_EQ(ed->floors[0].name, "EG");
    ed->floors_dirty = false;
    // The second guard: floors of another project are ignored even when nothing is unsaved here.
    newer.id = "other";
    ed->update_floors(newer);
    EXPECT_EQ(ed->floors[0].name, "EG");
    newer.id = "p1";
    ed->update_floors(newer);
    EXPECT_EQ(ed->floors[0].name, "Erdgeschoss");
    // Floors taken over from the server must not count as local changes, or they would be sent
    // straight back.
    EXPECT_FALSE(ed->changed_floors());
}

TEST_F(EditorTest, ElementsWithoutFloorBelongToTheFirstFloor) {
    ed->load_project(project());
    // "f1" is shown after loading and is first in the list. The rule follows the list's first
    // floor, not the shown one, so the same question is answered with no once "f2" is shown.
    EXPECT_TRUE(ed->on_current(std::nullopt));
    ed->switch_floor("f2");
    EXPECT_FALSE(ed->on_current(std::nullopt));
    EXPECT_TRUE(ed->on_current("f2"));
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

// One edit: a point moved, as the canvas does it.
void move_point(razad_planer::FloorPlanEditor& e, double x) {
    // The snapshot has to be taken before the edit, or undo would restore the value just written.
    // edit(0) gives this list its own copy of the point when a snapshot shares it.
    e.push_undo();
    e.points.edit(0).x = x;
    e.mark_changed();
}

TEST_F(EditorTest, UndoKeepsAHundredStepsAndRedoEndsWithANewEdit) {
    ed->points.push_back(point_on(std::nullopt, "a", 0, 0));
    // The snapshots hold x = 0 to 100, which is 101 states. The limit of 100 drops the oldest, x =
    // 0, so a hundred undos end at x = 1.
    for (int i = 1; i <= 101; ++i) move_point(*ed, i);
    EXPECT_EQ(ed->undo_stack.size(), 100u);
    for (int i = 0; i < 100; ++i) ed->undo();
    EXPECT_EQ(ed->points[0].x, 1) << "the state after the first edit, not before it";
    ed->undo();
    EXPECT_EQ(ed->points[0].x, 1) << "an empty stack does nothing";

    const auto rev = ed->revision;
    ed->redo();
    ed->undo();
    // Redo and undo each raise the revision by one, even though together they return to the same
    // lists. Whatever compares revisions therefore sees both changes.
    EXPECT_EQ(ed->revision, rev + 2);
    // Leaves 99 steps on the redo stack, so the next check shows that a new edit drops them all.
    ed->redo();
    move_point(*ed, 500);
    EXPECT_TRUE(ed->redo_stack.empty());
}

// What the user does after an edit of walls or points stays when that edit is undone and redone:
// undo takes back the step, never a device found, a zone drawn or a floor changed later.
TEST_F(EditorTest, UndoTakesBackTheStepAndNothingDoneAfterIt) {
    using razad_planer::FloorPlanEditor;
    // later runs after the undoable step and check runs twice, after the undo and after the redo.
    // Both get the editor as an argument because each case works on a new one.
    struct Case {
        const char* name;
        std::function<void(FloorPlanEditor&)> later;
        std::function<void(const FloorPlanEditor&)> check;
    };
    const auto has_device = [](const FloorPlanEditor& e, std::string_view id) {
        return std::any_of(e.devices.begin(), e.devices.end(), [&](const model::FoundDevice& d) { return d.id == id; });
    };
    // None of these changes calls push_undo, so the single undo that follows must hit the point
    // move made before them. To cover another kind of change, add an entry with its own check.
    const std::vector<Case> cases{
        {"a device found by a phone scan",
         [](FloorPlanEditor& e) {
             model::ScannedDevice scan;
             scan.id = "0190AB12";
             scan.label = "Küche";
             ASSERT_TRUE(e.add_scanned(scan));
         },
         [&](const FloorPlanEditor& e) { EXPECT_TRUE(has_device(e, "0190AB12")); }},
        {"a device heard while measuring",
         [](FloorPlanEditor& e) {
             razad_shared::esp3::Erp1Telegram t = make_telegram(0xF6, {0x30});
             t.sender = "0581A2C3";
             t.dbm = -61;
             e.feed(t);
         },
         [&](const FloorPlanEditor& e) { EXPECT_TRUE(has_device(e, "0581A2C3")); }},
        {"an ignore zone drawn",
         [](FloorPlanEditor& e) {
             e.zones.push_back(zone_on("f1", 0.1, 0.1, 0.2, 0.2));
             e.mark_changed();
         },
         [](const FloorPlanEditor& e) { EXPECT_EQ(e.zones.size(), 2u); }},
        {"an ignore zone moved",
         [](FloorPlanEditor& e) {
             e.zones[0].x1 = 0.3;
             e.mark_changed();
         },
         [](const FloorPlanEditor& e) { EXPECT_EQ(e.zones.at(0).x1, 0.3); }},
        {"a floor renamed",
         [](FloorPlanEditor& e) {
             e.floor("f2")->name = "Dach";
             e.mark_floors_changed();
         },
         [](const FloorPlanEditor& e) { EXPECT_EQ(e.floor("f2")->name, "Dach"); }},
        {"a floor added and shown",
         [](FloorPlanEditor& e) { e.switch_floor(e.add_floor("DG").value()); },
         [](const FloorPlanEditor& e) {
             ASSERT_EQ(e.floors.size(), 3u);
             EXPECT_EQ(e.floors[2].name, "DG");
             EXPECT_EQ(e.current_floor, e.floors[2].id);
         }},
        {"a floor's width set",
         [](FloorPlanEditor& e) {
             e.floor("f1")->width_m = 12.0;
             e.mark_floors_changed();
         },
         [](const FloorPlanEditor& e) { EXPECT_EQ(e.floor("f1")->width_m, 12.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case keeps devices, zones and floors of the previous case out of
        // the checks.
        fresh().load_project(project());
        ed->points.push_back(point_on("f1", "a", 0.5, 0.5));
        ed->zones.push_back(zone_on("f1", 0.6, 0.6, 0.7, 0.7));
        // The only step on the stack: the point goes from 0.5 to 0.9.
        move_point(*ed, 0.9);
        c.later(*ed);
        ed->undo();
        EXPECT_EQ(ed->points[0].x, 0.5) << "the step is undone";
        c.check(*ed);
        ed->redo();
        EXPECT_EQ(ed->points[0].x, 0.9) << "and redone";
        c.check(*ed);
    }
}

TEST_F(EditorTest, AddingAFloorIsNoStepAndKeepsRedo) {
    ed->points.push_back(point_on(std::nullopt, "a", 0, 0));
    move_point(*ed, 0.5);
    // Puts the one step on the redo stack, where the new floor must leave it.
    ed->undo();
    ASSERT_EQ(ed->redo_stack.size(), 1u);
    const auto id = ed->add_floor("OG");
    ASSERT_TRUE(id);
    EXPECT_TRUE(ed->undo_stack.empty());
    EXPECT_EQ(ed->redo_stack.size(), 1u);
    EXPECT_TRUE(ed->floors_dirty);
    ed->redo();
    EXPECT_EQ(ed->points[0].x, 0.5);
    // The floor is on neither stack, so going forward and back over the point move keeps both
    // "main" and "OG".
    ed->undo();
    EXPECT_EQ(ed->floors.size(), 2u) << "the floor stays";
}

// Renaming a floor in its tab, as the user does it: the name stays when the edit before is undone,
// and the rename itself is no step that Ctrl+Z would spend.
TEST_F(EditorTest, RenamingAFloorInItsTabIsNoUndoStep) {
    ed->load_project(project());
    ed->points.push_back(point_on("f1", "a", 0.5, 0.5));
    move_point(*ed, 0.9);
    Headless gui;
    const auto frame = [&](HeadlessInput in) {
        gui.frame(
            [&] {
                // ImGui finds its Enter key through this map. The index has to match the one that
                // the headless input reports, or the key press below would do nothing.
                ImGui::GetIO().KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
                ed->floor_tabs(true);
            },
            std::move(in));
    };
    // Sets the state of an open name field in the tab of "f2" with the new text already in it, so
    // only the confirmation is left to the GUI.
    ed->rename = std::pair{std::string("f2"), std::string("Dach")};
    ed->rename_focus = true;
    // The text field needs frames to be drawn and to take the keyboard focus. Enter counts only
    // after that.
    frame({});
    frame({});
    HeadlessInput enter;
    enter.keys = {GLFW_KEY_ENTER};
    frame(enter);
    // A frame without the key lets the rename finish and releases Enter.
    frame({});
    ASSERT_FALSE(ed->rename);
    EXPECT_EQ(ed->floor("f2")->name, "Dach");
    // The one step is the point move. A rename that pushed its own would make this 2, and the undo
    // below would leave the point at 0.9.
    EXPECT_EQ(ed->undo_stack.size(), 1u);
    ed->undo();
    EXPECT_EQ(ed->points[0].x, 0.5);
    EXPECT_EQ(ed->floor("f2")->name, "Dach");
}

TEST_F(EditorTest, UndoStepsShareWhatDidNotChange) {
    for (int i = 0; i < 50; ++i) ed->points.push_back(point_on(std::nullopt, std::to_string(i), 0, 0));
    move_point(*ed, 0.5);
    // The addresses are taken after the edit and compared with those in the snapshot: equal
    // addresses mean one shared object, which equal values alone would not prove.
    const model::MeasurementPoint* untouched = &ed->points[7];
    const model::MeasurementPoint* moved = &ed->points[0];
    EXPECT_EQ(&ed->undo_stack.back().points[7], untouched) << "shared, not copied";
    EXPECT_NE(&ed->undo_stack.back().points[0], moved) << "the edited point was copied";
    EXPECT_EQ(ed->undo_stack.back().points[0].x, 0);
}

// Every state on the stacks against deep copies kept beside them, through a long session of
// mixed steps: no edit of the live lists, whatever came before it, reaches an older state
// through an element they share.
TEST_F(EditorTest, NoEditLeaksIntoAnOlderState) {
    // The reference model: plain vectors that share nothing, so a write through a shared element
    // of the editor cannot change them as well.
    struct Lists {
        std::vector<model::Wall> walls;
        std::vector<model::MeasurementPoint> points;
        bool operator==(const Lists&) const = default;
    };
    // Generic, because it reads both the editor's live lists and the lists inside a stack entry.
    auto lists = [](const auto& w, const auto& p) { return Lists{{w.begin(), w.end()}, {p.begin(), p.end()}}; };
    for (int i = 0; i < 4; ++i) {
        ed->points.push_back(point_on(std::nullopt, "p" + std::to_string(i), 0.1 * i, 0.5));
        ed->walls.push_back(wall_on(std::nullopt, 0, 0, 0.1 * i, 1));
    }
    Lists live = lists(ed->walls, ed->points);
    std::vector<Lists> undo, redo;
    // Does to the plain stacks what push_undo does to the editor's: the oldest state goes at the
    // limit and redo is emptied. It must run before the edit, while live still holds the old
    // state.
    auto step = [&] {
        ed->push_undo();
        if (undo.size() >= razad_planer::kUndoLimit) undo.erase(undo.begin());
        undo.push_back(live);
        redo.clear();
    };
    // A telegram deep inside a point: its measurement, statistics and timeline.
    auto record = [](model::MeasurementPoint& p, std::uint64_t t) {
        const std::size_t m = p.ensure_measurement("o1", "0581F2C0", model::CaptureMode::Continuous);
        // Values run from -60 down to -89 and depend only on t, so recording into the editor's
        // point and into the plain copy gives equal results. For n = 0 the time leaves 20 when
        // divided by 30, which gives -80.
        const std::int32_t values[] = {-60 - static_cast<std::int32_t>(t % 30)};
        p.record_telegram(m, model::RepeaterLevel::Original, values, 1, t);
    };
    // A fixed seed and plain remainders, with no standard distribution, give the same session on
    // every platform, so a failure "after step n" can be repeated.
    std::mt19937 rng(11);
    for (int n = 0; n < 600; ++n) {
        // Neither list may be empty here, as a remainder by zero is undefined. Walls are never
        // removed, and the erase case below keeps at least one point.
        const std::size_t k = rng() % live.points.size(), w = rng() % live.walls.size();
        // Of the eight outcomes four push a step, one changes a wall without a step, two undo and
        // one redoes. The stacks thus grow, shrink and lose their redo part in mixed order.
        switch (rng() % 8) {
        case 0:
            step();
            ed->points.edit(k).x += 0.01;
            live.points[k].x += 0.01;
            break;
        case 1:
            step();
            record(ed->points.edit(k), 1'700'000'000'000 + n);
            record(live.points[k], 1'700'000'000'000 + n);
            break;
        case 2:
            step();
            ed->walls.edit(w).x1 += 0.01;
            live.walls[w].x1 += 0.01;
            break;
        case 3:
            // No step of its own: changes the live wall while a stack may still share it.
            ed->set_wall_thickness(w, 0.01 * n);
            // The plain stacks stay as they are, so the editor too must keep its redo steps
            // through a change of thickness. An undo afterwards takes the thickness back with the
            // rest of the state.
            live.walls[w].thickness_m = 0.01 * n;
            break;
        case 4:
            step();
            // The last point is never erased; a new one is added instead, which keeps the draw of
            // k valid.
            if (live.points.size() > 1) {
                ed->points.erase(k);
                live.points.erase(live.points.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ed->points.push_back(point_on(std::nullopt, "q" + std::to_string(n), 0.3, 0.3));
                live.points.push_back(point_on(std::nullopt, "q" + std::to_string(n), 0.3, 0.3));
            }
            break;
        case 5:
        case 6:
            ed->undo();
            // With an empty stack the editor's undo must change nothing, and live stays as it is.
            // Otherwise the current state moves to redo, including changes made without a step.
            if (!undo.empty()) {
                redo.push_back(std::move(live));
                live = std::move(undo.back());
                undo.pop_back();
            }
            break;
        default:
            ed->redo();
            if (!redo.empty()) {
                undo.push_back(std::move(live));
                live = std::move(redo.back());
                redo.pop_back();
            }
        }
        ASSERT_EQ(lists(ed->walls, ed->points), live) << "after step " << n;
        // Equal sizes are asserted before the loops, which index the editor's stacks by the sizes
        // of the plain ones.
        ASSERT_EQ(ed->undo_stack.size(), undo.size()) << "after step " << n;
        ASSERT_EQ(ed->redo_stack.size(), redo.size()) << "after step " << n;
        // Compares every older state after every step, not just the live one. A leak shows at the
        // very step that caused it, even if no undo ever reaches that state.
        for (std::size_t i = 0; i < undo.size(); ++i)
            ASSERT_EQ(lists(ed->undo_stack[i].walls, ed->undo_stack[i].points), undo[i]) << "after step " << n;
        for (std::size_t i = 0; i < redo.size(); ++i)
            ASSERT_EQ(lists(ed->redo_stack[i].walls, ed->redo_stack[i].points), redo[i]) << "after step " << n;
    }
}

// The fingerprints of the floor tabs come from a thread that reads the lists as they were when it
// started: an edit made meanwhile reaches neither that computation nor the lists it holds.
TEST_F(EditorTest, FloorPrintsBelongToTheStateTheyWereStartedFrom) {
    ed->load_project(project());
    // 30 points with 400 telegrams each give the thread 12,000 telegrams to read, which makes it
    // likely that the edit below falls into its run. The checks hold either way.
    for (int i = 0; i < 30; ++i) {
        model::MeasurementPoint p = point_on("f1", "p" + std::to_string(i), 0.01 * i, 0.5);
        const std::size_t m = p.ensure_measurement("o1", "0581F2C0", model::CaptureMode::Continuous);
        for (std::uint64_t t = 1; t <= 400; ++t) {
            const std::int32_t values[] = {-70};
            p.record_telegram(m, model::RepeaterLevel::Original, values, 1, 1'700'000'000'000 + t * 900);
        }
        ed->points.push_back(std::move(p));
    }
    ed->mark_changed();
    // Waits for a given revision, unlike the fixture's wait_for_floor_prints, which waits for the
    // current one: here the result of a state already left behind is wanted.
    auto settle = [&](std::uint64_t rev) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (ed->floor_prints_rev != rev && std::chrono::steady_clock::now() < until) {
            ed->refresh_floor_prints();
            std::this_thread::sleep_for(1ms);
        }
        // An ASSERT in a lambda leaves only the lambda, so after a timeout the test goes on and
        // the later checks may fail as well.
        ASSERT_EQ(ed->floor_prints_rev, rev);
    };
    const model::Floor f1 = ed->floors[0], f2 = ed->floors[1];
    // Worked out directly, before the thread starts and before the edit, as the reference for what
    // the thread must deliver.
    const std::string before = ed->floor_version(f1), other = ed->floor_version(f2);
    // Has to be read before move_point, which raises the revision.
    const std::uint64_t started = ed->revision;
    ed->refresh_floor_prints();
    // Edits point 0 on "f1" while the computation may still be reading the lists it was started
    // with. The prints that arrive must still be those of the old position.
    move_point(*ed, 0.75);
    settle(started);
    EXPECT_EQ(ed->floor_prints[f1.id], before);
    EXPECT_EQ(ed->floor_prints[f2.id], other);
    EXPECT_EQ(ed->points[0].x, 0.75);
    EXPECT_EQ(ed->undo_stack.back().points[0].x, 0.0);

    // Now waits for the state after the edit. The print of "f1" must change and agree with a
    // direct computation, while that of "f2" stays.
    settle(ed->revision);
    EXPECT_EQ(ed->floor_prints[f1.id], ed->floor_version(f1));
    EXPECT_NE(ed->floor_prints[f1.id], before);
    EXPECT_EQ(ed->floor_prints[f2.id], other) << "the other floor did not change";
}

TEST_F(EditorTest, AutosaveWaitsTwoSecondsAndForUnfinishedWork) {
    EXPECT_FALSE(ed->autosave_due());
    // Set by hand, without mark_changed, so there is no time of change to wait from and the save
    // is due at once.
    ed->dirty = true;
    EXPECT_TRUE(ed->autosave_due()) << "dirty without a time of change";
    ed->mark_changed();
    // The manual clock tests the exact limit without real waiting: 1999 ms is too early, 2000 ms
    // is due.
    clock.advance(1999ms);
    EXPECT_FALSE(ed->autosave_due());
    clock.advance(1ms);
    EXPECT_TRUE(ed->autosave_due());
    // From here the time condition stays met, so each refusal comes from one piece of unfinished
    // work alone: a drag, a begun wall, an open rename or an open import.
    ed->drag.kind = razad_planer::Drag::Kind::Point;
    EXPECT_FALSE(ed->autosave_due());
    ed->drag = {};
    ed->wall_start = std::array<double, 2>{0.1, 0.1};
    EXPECT_FALSE(ed->autosave_due());
    ed->wall_start.reset();
    ed->rename = std::pair{std::string("main"), std::string("X")};
    EXPECT_FALSE(ed->autosave_due());
    ed->rename.reset();
    ed->import_pages.emplace();
    EXPECT_FALSE(ed->autosave_due());
    ed->import_pages.reset();
    // Ending the work does not restart the two seconds: the clock has not moved since, and the
    // save is due at once.
    EXPECT_TRUE(ed->autosave_due());
}

// ---------------------------------------------------------------------------------------------
// Floors

TEST_F(EditorTest, AtMostFortyFloorsWithFreshIds) {
    // Starts at 1 because "main" is already there: 39 more floors make 40.
    for (int i = 1; i < 40; ++i) ASSERT_TRUE(ed->add_floor("E" + std::to_string(i)));
    EXPECT_EQ(ed->floors.size(), 40u);
    const std::string& id = ed->floors.back().id;
    // "f-" and twelve lowercase hex digits: 2 + 12 = 14 characters.
    EXPECT_EQ(id.size(), 14u);
    EXPECT_EQ(id.substr(0, 2), "f-");
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 2), std::string::npos);
    EXPECT_EQ(ed->current_floor, "main") << "adding does not switch";
    // The refused call gives no id, leaves a message for the user and does not touch the list.
    EXPECT_FALSE(ed->add_floor("zu viel"));
    EXPECT_EQ(ed->message, std::optional<std::string>("Höchstens 40 Etagen."));
    EXPECT_EQ(ed->floors.size(), 40u);
}

TEST_F(EditorTest, SwitchingFloorsUsesCachedImagesOrAsksForThem) {
    ed->load_project(project());
    ed->floors[1].has_plan = true;
    ed->floors[1].crop = model::Crop{0.1, 0.1, 0.9, 0.9};
    // Any set selection will do: it shows whether the switch did its work, since a real change of
    // floor clears it.
    ed->selection = razad_planer::Selection{};
    ed->fit_pending = false;
    ed->switch_floor("f1");
    EXPECT_TRUE(ed->selection) << "switching to the shown floor changes nothing";
    EXPECT_FALSE(ed->fit_pending);

    // With the crop tool active, a switch loads the new floor's crop for editing; with another
    // tool, as further down, it clears the crop being edited.
    ed->tool = Tool::Crop;
    ed->switch_floor("f2");
    EXPECT_EQ(ed->crop_edit, ed->floors[1].crop);
    EXPECT_FALSE(ed->selection);
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Loading);
    // The first request is the one for "f2": load_project queues nothing itself and only reports
    // through its result that a plan is missing. Taking it here also empties the queue for the
    // check below.
    auto asked = ed->take_request();
    ASSERT_TRUE(asked);
    EXPECT_EQ(std::get<EditorAction::RequestPlan>(asked->v).floor_id, "f2");

    // Delivered while "f2" is shown, so the image is only cached. The later switch to "f1" must
    // find it and take the plan size from it.
    ed->set_plan("f1", {picture(30, 10)});
    ed->tool = Tool::Select;
    ed->switch_floor("f1");
    EXPECT_FALSE(ed->crop_edit);
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Ready);
    EXPECT_EQ(ed->plan_size.x, 30);
    EXPECT_FALSE(ed->take_request()) << "a cached image needs no request";

    // An id that no floor has gives an empty plan and no request, as there is nothing to ask for.
    ed->switch_floor("weg");
    EXPECT_EQ(ed->plan_state.kind, PlanState::Kind::Empty);
    EXPECT_FALSE(ed->take_request());
}

TEST_F(EditorTest, RemovingAFloorTakesItsContentZonesAreaAndCaches) {
    ed->load_project(project());
    ed->walls.push_back(wall_on(std::nullopt, 0, 0, 1, 1));  // the first floor's
    ed->walls.push_back(wall_on("f2", 0, 0, 1, 1));
    ed->points.push_back(point_on(std::nullopt, "a", 0.5, 0.5));
    ed->zones.push_back(zone_on(std::nullopt, 0, 0, 0.5, 0.5));
    ed->zones.push_back(zone_on("f2", 0, 0, 0.5, 0.5));
    ed->detect_areas["f1"] = model::Crop{0, 0, 1, 1};
    ed->set_plan("f1", {picture(8, 8)});
    // This step holds elements of "f1". Removal has to clear it, or an undo would bring back
    // elements of a floor that is gone.
    ed->push_undo();
    ed->remove_floor("f1");
    EXPECT_TRUE(ed->undo_stack.empty());
    // The wall without a floor belonged to "f1" and must go with it. If it stayed, it would count
    // as part of "f2", which is now the first floor.
    ASSERT_EQ(ed->walls.size(), 1u);
    EXPECT_EQ(ed->walls[0].floor_id, std::optional<std::string>("f2"));
    EXPECT_TRUE(ed->points.empty());
    ASSERT_EQ(ed->zones.size(), 1u);
    EXPECT_EQ(ed->zones[0].floor_id, std::optional<std::string>("f2"));
    EXPECT_FALSE(ed->detect_areas.count("f1"));
    EXPECT_FALSE(ed->plan_textures.count("f1"));
    EXPECT_FALSE(ed->plan_pixels.count("f1"));
    EXPECT_FALSE(ed->gray_pixels.count("f1"));
    EXPECT_EQ(ed->current_floor, "f2") << "the shown floor was removed";
    ed->remove_floor("f2");
    EXPECT_EQ(ed->floors.size(), 1u) << "the last floor stays";
}

TEST_F(EditorTest, DeletingAFloorWithContentAsksFirst) {
    ed->load_project(project());
    ed->ask_remove_floor("f2");
    EXPECT_EQ(ed->floors.size(), 1u) << "an empty floor goes at once";

    // Loading again brings "f2" back after the removal above.
    ed->load_project(project());
    ed->walls.push_back(wall_on("f2", 0, 0, 1, 1));
    ed->points.push_back(point_on("f2", "a", 0.5, 0.5));
    ed->points.push_back(point_on("f2", "b", 0.6, 0.5));
    ed->ask_remove_floor("f2");
    EXPECT_EQ(ed->floors.size(), 2u);
    ASSERT_TRUE(ed->delete_prompt);
    EXPECT_EQ(ed->delete_prompt->points, 2u);
    EXPECT_EQ(ed->delete_prompt->walls, 1u);
    EXPECT_EQ(ed->delete_prompt->zones, 0u);
    // The prompt is replaced by one for "f1", which has no elements at all; its plan alone is
    // enough to ask.
    ed->ask_remove_floor("f1");
    EXPECT_TRUE(ed->delete_prompt->has_plan) << "a floor with a plan counts as content";
}

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(EditorTest, NoRequestIsLostWhenSeveralComeInOneFrame) {
    ed->load_project(project());
    ed->floors[1].has_plan = true;
    ed->switch_floor("f2");  // asks for the plan
    ed->use_sample_plan();   // and stores one
    // Set last and by flag, not through the queue, so its place in front comes from ui() and not
    // from the order of the calls.
    ed->save_requested = true;
    Headless gui;
    std::optional<EditorAction> first;
    // ui() hands out one request per frame. The others must stay queued in the order they came, to
    // be taken one by one.
    gui.frame([&] { first = ed->ui(true); });
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<EditorAction::Save>(first->v)) << "Ctrl+S wins the frame";
    auto second = ed->take_request();
    auto third = ed->take_request();
    ASSERT_TRUE(second && third);
    EXPECT_TRUE(std::holds_alternative<EditorAction::RequestPlan>(second->v));
    EXPECT_TRUE(std::holds_alternative<EditorAction::ReplacePlan>(third->v));
}

TEST_F(EditorTest, APlanThatStaysLoadingIsAskedForAgain) {
    ed->load_project(project());
    // While the application is busy, a plan still loading counts as on its way, so no second
    // request goes out.
    ed->app_busy = true;
    ed->keep_plan_coming();
    EXPECT_FALSE(ed->take_request()) << "the application works on it";
    ed->app_busy = false;
    ed->keep_plan_coming();
    auto asked = ed->take_request();
    ASSERT_TRUE(asked);
    EXPECT_EQ(std::get<EditorAction::RequestPlan>(asked->v).floor_id, "f1");
    ed->keep_plan_coming();
    EXPECT_FALSE(ed->take_request()) << "not again at once";
    // The clock stood still for the call before, which asked for nothing. After five more seconds
    // without a plan the request is repeated.
    clock.advance(5s);
    ed->keep_plan_coming();
    EXPECT_TRUE(ed->take_request());
    // Delivery ends the loading state, so even another five seconds bring no further request.
    ed->set_plan("f1", {picture(4, 4)});
    clock.advance(5s);
    ed->keep_plan_coming();
    EXPECT_FALSE(ed->take_request()) << "delivered";
}

}  // namespace
}  // namespace razad_test
