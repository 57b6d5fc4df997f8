// Plan versions (time text, fingerprint, answers), the re-alignment of a replaced plan and the key
// bindings.
#include <cmath>

#include "basis/settings.h"
#include "editor.h"
#include "planer/editor/align.h"
#include "planer/editor/lib.h"
#include "planer/editor/versions.h"
#include "support/headless.h"

namespace razad_test {
namespace {

using razad_basis::settings::Settings;
using razad_planer::EditorAction;
using razad_planer::KeyAction;
namespace versions = razad_planer::versions;

// A zone with summer time: one hour ahead of UTC in winter, two hours from April to October 2025.
std::optional<std::int32_t> zurich_2025(std::int64_t unix) {
    // Both switches fall at 01:00 UTC. The start is inside summer time and the end is outside it,
    // so the instant 1761440400 itself already gets the winter offset.
    const std::int64_t summer_from = 1743296400, summer_to = 1761440400;  // 30 March, 26 October 2025
    // Seconds to add to UTC: 7200 turns 13:05 UTC into 15:05, 3600 turns it into 14:05.
    return unix >= summer_from && unix < summer_to ? 7200 : 3600;
}

// The stored text is read as UTC, with a "T" or a space before the time, and with the seconds and
// the "Z" optional. The offset is asked for that instant, not for the present one. Text that gives
// no real date and time must come back unchanged, so the user still sees what was stored.
TEST(LocalStamp, UsesTheOffsetInForceAtTheStoredInstant) {
    const struct {
        const char* text;
        // Either "day.month.year hour:minute" in local time or the input itself. The offset is
        // applied before the date is split up: 23:30 on 31 December plus one hour moves day, month
        // and year. 29 February passes in 2024 but not in 2025, which has no such day.
        const char* want;
    } cases[] = {
        {"2025-03-07T13:05:59Z", "07.03.2025 14:05"},
        {"2025-07-07T13:05:59Z", "07.07.2025 15:05"},  // summer time, whatever the zone says today
        {"2025-12-31T23:30", "01.01.2026 00:30"},
        {"2024-02-29 10:00", "29.02.2024 11:00"},
        {"2025-02-29T10:00:00Z", "2025-02-29T10:00:00Z"},
        {"2025-13-01T10:00:00Z", "2025-13-01T10:00:00Z"},
        {"keine Zeit", "keine Zeit"},
        {"2025-03-07T13:0", "2025-03-07T13:0"},
        {"2025-03-0äT13:05", "2025-03-0äT13:05"},
        {"+025-03-07T13:05", "07.03.25 14:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(versions::local_stamp(c.text, zurich_2025), c.want) << c.text;
    // A lookup that knows no offset must not lose the time: 13:05 is shown as stored.
    EXPECT_EQ(versions::local_stamp("2025-03-07T13:05:59Z", [](std::int64_t) { return std::nullopt; }),
              "07.03.2025 13:05")
        << "UTC when the offset is unknown";
}

// The fingerprint is taken from two sources: the floor passed in gives its own fields, while walls
// and zones are looked up in the editor. That is why the test can change a copy of the floor and
// the editor's lists separately.
TEST_F(EditorTest, FloorFingerprintFollowsTheFloorsOwnContentOnly) {
    ed->load_project(project());
    const model::Floor f1 = ed->floors[0];
    const std::string empty = ed->floor_version(f1);
    EXPECT_EQ(empty.size(), 6u);
    // Six characters, lower-case hexadecimal digits only.
    EXPECT_EQ(empty.find_first_not_of("0123456789abcdef"), std::string::npos);
    model::Floor flag = f1;
    // Whether the floor has a plan must not count, so flipping the flag alone leaves the
    // fingerprint as it was.
    flag.has_plan = !flag.has_plan;
    EXPECT_EQ(ed->floor_version(flag), empty);
    ed->walls.push_back(wall_on("f2", 0, 0, 1, 1));
    EXPECT_EQ(ed->floor_version(f1), empty) << "another floor's wall";
    // A wall without a floor id counts as one of f1's, unlike the wall of "f2" before it.
    ed->walls.push_back(wall_on(std::nullopt, 0, 0, 1, 1));
    const std::string with_wall = ed->floor_version(f1);
    EXPECT_NE(with_wall, empty);
    ed->zones.push_back(zone_on("f1", 0, 0, 0.5, 0.5));
    EXPECT_NE(ed->floor_version(f1), with_wall);
    model::Floor renamed = f1;
    renamed.name = "Erdgeschoss";
    EXPECT_NE(ed->floor_version(renamed), ed->floor_version(f1));
}

// Drawing the bar queues a listing request and sets the loading mark, take_request hands the
// request out, and set_versions brings the answer back and clears the mark. The test plays the
// server by calling the setters itself.
TEST_F(EditorTest, VersionAnswersFillTheBarAndThePreview) {
    ed->load_project(project());
    ed->server_backed = true;
    Headless gui;
    gui.frame([&] { ed->versions_bar(true); });
    EXPECT_TRUE(ed->versions->loading);
    auto listed = ed->take_request();
    ASSERT_TRUE(listed);
    EXPECT_EQ(std::get<EditorAction::ListVersions>(listed->v).floor_id, "f1");
    // The request has been taken but not answered, so loading is still set and a further frame
    // must not queue a second one.
    gui.frame([&] { ed->versions_bar(true); });
    EXPECT_FALSE(ed->take_request()) << "one listing at a time";

    model::PlanVersion v;
    v.id = 7;
    v.floor_id = "f1";
    v.created_at = "2025-03-07T13:05:59Z";
    ed->set_versions("f1", std::vector{v});
    EXPECT_FALSE(ed->versions->loading);
    EXPECT_EQ(ed->versions->list.size(), 1u);
    // A failed listing also drops the versions listed before, so the error never stands beside an
    // outdated list.
    ed->set_versions("f1", razad_platform::fail("Server weg"));
    EXPECT_TRUE(ed->versions->list.empty());
    EXPECT_EQ(ed->versions->error, std::optional<std::string>("Server weg"));

    // Set by hand as if version 7 were being fetched; the failed answer must clear it, or the
    // version would go on counting as loading.
    ed->versions->loading_version = 7;
    ed->set_version_preview(razad_platform::fail("kaputt"));
    EXPECT_EQ(ed->message, std::optional<std::string>("Version nicht ladbar: kaputt"));
    EXPECT_FALSE(ed->versions->loading_version);
    ed->set_version_preview(std::tuple{model::PlanSnapshot{}, v, std::optional(picture(20, 10))});
    ASSERT_TRUE(ed->versions->preview);
    EXPECT_TRUE(ed->versions->preview->texture);

    // The list belongs to one floor, so after a switch the next drawn bar has to ask again, now
    // for "f2".
    ed->switch_floor("f2");
    gui.frame([&] { ed->versions_bar(true); });
    auto relisted = ed->take_request();
    ASSERT_TRUE(relisted);
    EXPECT_EQ(std::get<EditorAction::ListVersions>(relisted->v).floor_id, "f2");
}

// ---------------------------------------------------------------------------------------------
// Re-alignment

using Position = razad_planer::align::Position;
// Arguments alternate old and new position: a1 moves to b1, a2 to b2.
std::vector<std::array<Position, 2>> pairs(Position a1, Position b1, Position a2, Position b2) {
    return {std::array<Position, 2>{a1, b1}, std::array<Position, 2>{a2, b2}};
}

TEST(Similarity, ScaleRotationAndAspect) {
    using razad_planer::align::Similarity;
    // The old positions lie 0.6 apart and the new ones 0.3, which gives the scale 0.5. The point
    // (0.8, 0.5) is 0.6 right of and 0.3 below the first old position, so it lands at 0.3 + 0.3 =
    // 0.6 and 0.3 + 0.15 = 0.45.
    auto sim = Similarity::from_pairs(pairs({0.2, 0.2}, {0.3, 0.3}, {0.8, 0.2}, {0.6, 0.3}), 1000, 1000);
    ASSERT_TRUE(sim);
    EXPECT_NEAR(sim->scale(), 0.5, 1e-12);
    EXPECT_NEAR(sim->angle_deg(), 0, 1e-12);
    auto m = sim->map({0.8, 0.5});
    EXPECT_NEAR(m[0], 0.6, 1e-12);
    EXPECT_NEAR(m[1], 0.45, 1e-12);

    // A 90° turn on a plan twice as wide as high: a horizontal wall becomes a vertical one of the
    // same length in plan widths.
    auto turn = Similarity::from_pairs(pairs({0.5, 0.5}, {0.5, 0.5}, {0.6, 0.5}, {0.5, 0.7}), 2000, 1000);
    ASSERT_TRUE(turn);
    EXPECT_NEAR(turn->angle_deg(), 90, 1e-9);
    // Each end is 0.1 plan widths from the fixed centre, 200 pixels, which is 0.2 of the height
    // once turned. The ends therefore land at y 0.3 and 0.7, and 0.4 heights times 0.5 is the old
    // length of 0.2 widths.
    const Position a = turn->map({0.4, 0.5});
    const Position b = turn->map({0.6, 0.5});
    EXPECT_NEAR(a[0], b[0], 1e-12);
    EXPECT_NEAR(std::abs(b[1] - a[1]) * 0.5, 0.2, 1e-12);

    // Two equal old positions have no distance between them, so neither scale nor angle can be
    // found and there is no result.
    EXPECT_FALSE(Similarity::from_pairs(pairs({0.2, 0.2}, {0.3, 0.3}, {0.2, 0.2}, {0.6, 0.3}), 1000, 1000));
}

// Clicks alternate: the first gives an old position, kept in pending, and the second gives its new
// position and completes the pair.
TEST_F(EditorTest, AlignmentClicksSnapOldPositionsOnly) {
    ed->load_project(project());
    // With this size, zoom 1 and no pan, 1000 screen points span the plan, so a click at 210 means
    // 0.21.
    ed->plan_size = {1000, 1000};
    ed->zoom = 1;
    ed->pan = {0, 0};
    ed->walls.push_back(wall_on(std::nullopt, 0.2, 0.2, 0.5, 0.2));
    ed->start_align();
    EXPECT_EQ(ed->message, std::optional<std::string>(
                               "Plan abgleichen: eine Stelle der alten Lage anklicken (Punkt oder Wandende)."));
    ed->align_click({0, 0}, {210, 200});  // 10 points from the wall's end
    ASSERT_TRUE(ed->align->pending);
    EXPECT_EQ(*ed->align->pending, (std::array<double, 2>{0.2, 0.2}));
    // Only 5 points from the wall's other end at 0.5, near enough for an old position to snap, yet
    // 0.505 is kept. The tolerance is wide because the click arrives in single precision.
    ed->align_click({0, 0}, {505, 200});  // the new position never snaps
    ASSERT_EQ(ed->align->pairs.size(), 1u);
    EXPECT_NEAR(ed->align->pairs[0][1][0], 0.505, 1e-6);
    ed->align_click({0, 0}, {700, 400});  // 20 points away from everything: taken as clicked
    EXPECT_NEAR((*ed->align->pending)[0], 0.7, 1e-6);
    ed->align_click({0, 0}, {800, 400});
    ed->align_click({0, 0}, {100, 100});
    EXPECT_EQ(ed->align->pairs.size(), 2u) << "clicks after two pairs are ignored";
    EXPECT_FALSE(ed->align->pending);

    ed->switch_floor("f2");
    EXPECT_FALSE(ed->align) << "an alignment belongs to its floor";
}

// Applying maps the floor's points and zones and adjusts its width in metres; a single undo has to
// take all of it back.
TEST_F(EditorTest, UndoOfAnAlignmentBringsBackZonesAndTheWidthToo) {
    model::Project p = project();
    p.floors[0].width_m = 20;
    ed->load_project(p);
    ed->plan_size = {1000, 1000};
    ed->points.push_back(point_on(std::nullopt, "a", 0.8, 0.5));
    ed->points.push_back(point_on("f2", "b", 0.8, 0.5));
    ed->zones.push_back(zone_on(std::nullopt, 0.2, 0.2, 0.8, 0.8));
    ed->align_waiting = {"f1"};
    ed->start_align();
    // The same pairs as in the Similarity test, set without clicks: scale 0.5, and (0.8, 0.5) goes
    // to (0.6, 0.45).
    ed->align->pairs = pairs({0.2, 0.2}, {0.3, 0.3}, {0.8, 0.2}, {0.6, 0.3});
    auto sim = ed->align_similarity();
    ASSERT_TRUE(sim);
    ed->apply_align(*sim);
    EXPECT_NEAR(ed->points[0].x, 0.6, 1e-12);
    EXPECT_NEAR(ed->points[0].y, 0.45, 1e-12);
    EXPECT_EQ(ed->points[1].x, 0.8) << "other floors stay";
    EXPECT_NEAR(ed->zones[0].x2, 0.6, 1e-12);
    // The drawing now fills half as much of the plan's width, so the whole plan must span twice
    // the metres: 20 / 0.5 = 40.
    EXPECT_NEAR(*ed->floors[0].width_m, 40, 1e-9);
    EXPECT_TRUE(ed->align_waiting.empty());
    EXPECT_FALSE(ed->align);
    EXPECT_EQ(ed->message, std::optional<std::string>("Abgeglichen (Strg+Z macht es rückgängig)."));

    ed->undo();
    // Compared exactly, without a tolerance: undo must give the old values themselves, not ones
    // recomputed with rounding.
    EXPECT_EQ(ed->points[0].x, 0.8);
    EXPECT_EQ(ed->zones[0].x2, 0.8);
    EXPECT_EQ(ed->floors[0].width_m, 20);
}

// What the user does after an alignment stays when it is undone: a zone drawn or moved later, a
// floor renamed, a width set anew.
TEST_F(EditorTest, UndoOfAnAlignmentKeepsWhatWasDoneAfterIt) {
    model::Project p = project();
    p.floors[0].width_m = 20;
    p.floors[1].width_m = 8;
    ed->load_project(p);
    ed->plan_size = {1000, 1000};
    ed->points.push_back(point_on(std::nullopt, "a", 0.8, 0.5));
    model::IgnoreZone kept = zone_on("f1", 0.2, 0.2, 0.8, 0.8), moved = zone_on("f1", 0.1, 0.1, 0.3, 0.3);
    kept.id = "kept", moved.id = "moved";
    ed->zones = {kept, moved};
    razad_planer::align::Similarity half;  // halves every distance from the plan's corner
    // Maps (x, y) to (0.5x, 0.5y): the second zone's x2 goes from 0.3 to 0.15 and the floor's
    // width from 20 to 40.
    half.a = 0.5, half.b = 0, half.tx = 0, half.ty = 0, half.k = 1;
    ed->apply_align(half);
    ASSERT_EQ(ed->zones[1].x2, 0.15);
    ASSERT_NEAR(*ed->floors[0].width_m, 40, 1e-9);

    ed->zones[1].x2 = 0.5;                                    // moved by the user
    ed->zones.push_back(zone_on("f1", 0.6, 0.6, 0.7, 0.7));  // drawn
    ed->floors[1].name = "Dach";
    ed->floors[1].width_m = 9;
    // The floors were edited directly, so the editor has to be told before the undo.
    ed->mark_floors_changed();
    ed->undo();
    EXPECT_EQ(ed->points[0].x, 0.8);
    EXPECT_EQ(ed->zones[0], kept) << "mapped by the step: back";
    EXPECT_EQ(ed->zones[1].x2, 0.5) << "changed later: stays";
    EXPECT_EQ(ed->zones.size(), 3u);
    EXPECT_EQ(ed->floors[0].width_m, 20);
    EXPECT_EQ(ed->floors[1].name, "Dach");
    EXPECT_EQ(ed->floors[1].width_m, 9);
    // Redo keeps to the same rule: what undo turned back is mapped again, while the zone the user
    // moved stays at 0.5.
    ed->redo();
    EXPECT_EQ(ed->points[0].x, 0.4);
    EXPECT_EQ(ed->zones[0].x2, 0.4);
    EXPECT_EQ(ed->zones[1].x2, 0.5);
    EXPECT_NEAR(*ed->floors[0].width_m, 40, 1e-9);

    // A width the user sets after the alignment is not turned back by its undo.
    ed->floors[0].width_m = 33;
    // Each value is judged by itself: the width is no longer the 40 the step left, so 33 stays,
    // while the untouched zone still goes back.
    ed->undo();
    EXPECT_EQ(ed->floors[0].width_m, 33);
    EXPECT_EQ(ed->zones[0], kept);
}

// A turn can swap a zone's corners, so they are put in order again after mapping. Points are held
// within 0 to 1, wall ends are not.
TEST_F(EditorTest, RotatedZonesAreSortedAndPointsClamped) {
    ed->load_project(project());
    ed->plan_size = {1000, 1000};
    ed->points.push_back(point_on(std::nullopt, "a", 0.05, 0.5));
    ed->walls.push_back(wall_on(std::nullopt, 0.05, 0.5, 0.9, 0.5));
    ed->zones.push_back(zone_on(std::nullopt, 0.2, 0.3, 0.4, 0.6));
    razad_planer::align::Similarity turn;  // 180° about the plan's centre
    // Maps x to 1 - x and y to 1 - y. The zone's corners (0.2, 0.3) and (0.4, 0.6) become (0.8,
    // 0.7) and (0.6, 0.4), and sorting makes the smaller values x1 and y1.
    turn.a = -1, turn.b = 0, turn.tx = 1, turn.ty = 1, turn.k = 1;
    ed->apply_align(turn);
    EXPECT_NEAR(ed->zones[0].x1, 0.6, 1e-12);
    EXPECT_NEAR(ed->zones[0].y1, 0.4, 1e-12);
    EXPECT_NEAR(ed->zones[0].x2, 0.8, 1e-12);
    // The fields left at their defaults change nothing, so this only moves by 0.2. Point and wall
    // end both stood at 0.95 after the turn and would reach 1.15.
    razad_planer::align::Similarity shift;
    shift.tx = 0.2;
    ed->apply_align(shift);
    EXPECT_EQ(ed->points[0].x, 1.0) << "a point is clamped to the plan";
    EXPECT_NEAR(ed->walls[0].x1, 1.15, 1e-12) << "a wall end may lie outside";
}

// ---------------------------------------------------------------------------------------------
// Key bindings

std::vector<std::string> key_names(const razad_planer::KeyBindings& keys) {
    // Names in the order of the bindings, so a fixed index stands for one action: 1 is the wall, 2
    // the point, 4 the note.
    std::vector<std::string> out;
    for (auto k : keys) out.emplace_back(razad_planer::key_name(k));
    return out;
}

// Stored entries are laid over the defaults one by one, and an entry that can't be used leaves its
// action's default in place.
TEST_F(EditorTest, KeyBindingsReadFromTheSettings) {
    using V = std::vector<std::string>;
    EXPECT_EQ(key_names(ed->keys), (V{"V", "W", "P", "U", "N", "H", "C", "F", "1"}));
    Settings s;
    // The first of two entries for "wall" wins, so Y and not Z. "Nope" is no key and "Fit" is no
    // action because case counts, so P and F stay.
    s.keys = std::vector<std::array<std::string, 2>>{{"wall", "Y"}, {"wall", "Z"}, {"point", "Nope"},
                                                     {"Fit", "K"}, {"zoom100", "F30"}, {"pan", "PageUp"}};
    // Saved before fresh() makes the editor that reads them.
    Settings::save(s);
    EXPECT_EQ(key_names(fresh().keys), (V{"V", "Y", "P", "U", "N", "PageUp", "C", "F", "F30"}));
}

// A key serves one action at a time: taking P for the wall hands the wall's old W to the point, so
// no action is left without a key.
TEST_F(EditorTest, RebindingSwapsKeysAndStoresAllNine) {
    ed->rebinding = KeyAction::Wall;
    ed->capture_key(*razad_planer::key_from_name("P"));
    EXPECT_EQ(key_names(ed->keys)[1], "P");
    EXPECT_EQ(key_names(ed->keys)[2], "W");
    EXPECT_FALSE(ed->rebinding);
    auto stored = Settings::load().keys;
    ASSERT_TRUE(stored);
    // All nine are written, including the unchanged ones such as "select".
    ASSERT_EQ(stored->size(), 9u);
    EXPECT_EQ((*stored)[0], (std::array<std::string, 2>{"select", "V"}));
    EXPECT_EQ((*stored)[1], (std::array<std::string, 2>{"wall", "P"}));

    ed->rebinding = KeyAction::Note;
    // Escape can't be bound here, since it ends the capture without a change.
    ed->capture_key(*razad_planer::key_from_name("Escape"));
    EXPECT_EQ(key_names(ed->keys)[4], "N") << "Escape cancels";
    ed->reset_keys();
    EXPECT_EQ(key_names(ed->keys)[1], "W");
    // The reset is stored too, not just applied to the running editor.
    EXPECT_EQ((*Settings::load().keys)[1], (std::array<std::string, 2>{"wall", "W"}));
}

}  // namespace
}  // namespace razad_test
