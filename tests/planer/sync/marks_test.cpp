// Change marks in the editor: the bar's labels and conflict rows, the status line, keeping, taking
// and hiding marks with their undo steps, and the marks painted on the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <imgui_internal.h>

#include "../canvas/canvas.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/sync/marks.h"
#include "support/headless.h"

namespace razad_test {
namespace {

namespace delta = razad_shared::delta;
namespace marks = razad_planer::marks;
namespace theme = razad_basis::theme;
using delta::ElemKind;
using delta::Mark;
using Style = marks::Label::Style;

// Without the last argument the mark holds no value of the other side at all. That differs from
// passing `delta::Gone{}`, which says the other side deleted the element: a conflict with `Gone`
// can be taken, one without a value cannot.
Mark mark(ElemKind kind, std::string id, std::uint8_t change, std::string by = {},
          std::optional<delta::ElemValue> other = std::nullopt) {
    return Mark{kind, std::move(id), change, std::move(by), std::move(other)};
}

// The zone is 0.1 wide and starts at x, so x = 0.4 spans 0.4 to 0.5. The id is overwritten after
// building because the tests need fixed ids, also the same id twice.
model::IgnoreZone zone_named(std::string id, std::optional<std::string> floor, double x) {
    model::IgnoreZone z = zone_on(std::move(floor), x, 0.1, x + 0.1, 0.2);
    z.id = std::move(id);
    return z;
}

// ---------------------------------------------------------------------------------------------
// The bar's texts

TEST(MarkTexts, SummaryCountsKindsOfChangeAndNamesEachAuthorOnce) {
    model::Wall server;
    server.id = "w9";
    const std::vector<Mark> list{mark(ElemKind::Wall, "w1", Mark::New), mark(ElemKind::Wall, "w2", Mark::New),
                                 mark(ElemKind::Wall, "w3", Mark::New),
                                 mark(ElemKind::Wall, "w9", Mark::Conflict, "Zora Abt", server)};
    // The whole vector is compared, so the order counts: title, counts, authors. Kinds without a
    // mark get no label, hence no "0 geändert" here. The third field is the mark's change for a
    // count and 0 for the title and the authors.
    EXPECT_EQ(marks::summary(list), (std::vector<marks::Label>{{Style::Title, "Neu seit dem letzten Abgleich:", 0},
                                                                {Style::Count, "● 3 neu", Mark::New},
                                                                {Style::Count, "● 1 Konflikt", Mark::Conflict},
                                                                {Style::Authors, "von Zora Abt", 0}}));

    // Every kind present, authors sorted by their bytes and named once, an empty author left out.
    const std::vector<Mark> all{mark(ElemKind::Point, "a", Mark::Deleted, "beat"),
                                mark(ElemKind::Zone, "b", Mark::Changed, "Anna"),
                                mark(ElemKind::Wall, "c", Mark::New, "beat"), mark(ElemKind::Floors, "", Mark::Conflict)};
    // The list starts with a deletion, yet the counts come out as new, changed, deleted, conflict:
    // their order is fixed and does not follow the marks. "Anna" precedes "beat" because the
    // capital A has the smaller byte.
    EXPECT_EQ(marks::summary(all), (std::vector<marks::Label>{{Style::Title, "Neu seit dem letzten Abgleich:", 0},
                                                               {Style::Count, "● 1 neu", Mark::New},
                                                               {Style::Count, "● 1 geändert", Mark::Changed},
                                                               {Style::Count, "● 1 gelöscht", Mark::Deleted},
                                                               {Style::Count, "● 1 Konflikt", Mark::Conflict},
                                                               {Style::Authors, "von Anna, beat", 0}}));
    EXPECT_EQ(marks::summary({mark(ElemKind::Wall, "w", Mark::New)}).size(), 2u);  // no "von" without authors
    // Index 1 is the first count, since the title takes index 0. Two conflicts switch the word to
    // its plural.
    EXPECT_EQ(marks::summary({mark(ElemKind::Wall, "w1", Mark::Conflict), mark(ElemKind::Wall, "w2", Mark::Conflict)})[1],
              (marks::Label{Style::Count, "● 2 Konflikte", Mark::Conflict}));
}

TEST(MarkTexts, ConflictRows) {
    const std::string label = "P 3";
    // `point_label` is a pointer so that a case can have no label: with nullptr the row names only
    // the kind of element and leaves out the gap for the label.
    struct Case {
        Mark mark;
        const std::string* point_label;
        std::string text;
    };
    // The verb depends on the other value: `Gone` gives "hat gelöscht", anything else "hat anders
    // geändert", including the device list whose mark holds no value. An empty author becomes
    // "jemand".
    const std::vector<Case> cases{
        {mark(ElemKind::Wall, "w", Mark::Conflict, "Zora", model::Wall{}), nullptr, "Konflikt Wand: Zora hat anders geändert"},
        {mark(ElemKind::Wall, "w", Mark::Conflict, "", model::Wall{}), nullptr, "Konflikt Wand: jemand hat anders geändert"},
        {mark(ElemKind::Point, "p", Mark::Conflict, "Zora", model::MeasurementPoint{}), &label,
         "Konflikt Messpunkt P 3: Zora hat anders geändert"},
        {mark(ElemKind::Point, "p", Mark::Conflict, "Zora", model::MeasurementPoint{}), nullptr,
         "Konflikt Messpunkt: Zora hat anders geändert"},
        {mark(ElemKind::Zone, "z", Mark::Conflict, "Zora", delta::Gone{}), nullptr, "Konflikt Bereich: Zora hat gelöscht"},
        {mark(ElemKind::Floors, "", Mark::Conflict, "Zora", std::vector<model::Floor>{}), nullptr,
         "Konflikt Etagenliste: Zora hat anders geändert"},
        {mark(ElemKind::Devices, "", Mark::Conflict, "Zora"), nullptr, "Konflikt Geräteliste: Zora hat anders geändert"},
    };
    for (const Case& c : cases) EXPECT_EQ(marks::conflict_text(c.mark, c.point_label), c.text);
}

TEST(MarkTexts, ViewsNameWallsPointsAndZonesWithTheirStoredForm) {
    model::MeasurementPoint former = point_on(std::nullopt, "p", 0.5, 0.5);
    // The two list marks stand at indices 0 and 3, around the plan elements. Leaving them out
    // shifts the rest: views 0, 1 and 2 come from marks 1, 2 and 4, in unchanged order.
    const std::vector<Mark> list{mark(ElemKind::Floors, "", Mark::Changed), mark(ElemKind::Point, "p", Mark::Deleted, "", former),
                                 mark(ElemKind::Zone, "z", Mark::Conflict, "", delta::Gone{}),
                                 mark(ElemKind::Devices, "", Mark::Conflict, "", std::vector<model::FoundDevice>{}),
                                 mark(ElemKind::Wall, "w", Mark::New)};
    const std::vector<razad_planer::MarkView> views = marks::views(list);
    ASSERT_EQ(views.size(), 3u);  // floor and device lists are not on the plan
    EXPECT_EQ(views[0].element, razad_planer::MarkView::Element::Point);
    EXPECT_EQ(views[0].change, razad_planer::MarkView::Change::Deleted);
    // `stored_as` answers with nullptr when the view holds no value of the asked type, so this
    // must stop the test before the next line dereferences it.
    ASSERT_NE(views[0].stored_as<model::MeasurementPoint>(), nullptr);
    EXPECT_EQ(views[0].stored_as<model::MeasurementPoint>()->x, 0.5);
    EXPECT_EQ(views[1].id, "z");
    EXPECT_EQ(views[1].stored_as<model::IgnoreZone>(), nullptr);  // the other side deleted it
    EXPECT_EQ(views[2].element, razad_planer::MarkView::Element::Wall);
    EXPECT_EQ(views[2].change, razad_planer::MarkView::Change::New);
}

// ---------------------------------------------------------------------------------------------
// The editor's side

class MarksTest : public EditorTest {
protected:
    // Loads the project first and then writes the elements straight into the editor, so they leave
    // no undo step behind. Tests rely on the indices: wall 0, point 0, and the zones in the order
    // below.
    void SetUp() override {
        EditorTest::SetUp();
        ed->load_project(project());
        ed->walls.push_back(wall_on("f1", 0.1, 0.1, 0.5, 0.1));
        ed->points.push_back(point_on("f1", "p1", 0.3, 0.3));
        // "z" exists twice, on f1 and on f2, with "y" between them. So removing an id must reach
        // indices 0 and 2 and an undo must put both back around "y".
        ed->zones = {zone_named("z", "f1", 0.1), zone_named("y", "f1", 0.4), zone_named("z", "f2", 0.6)};
        ed->devices = {device_of("d1")};
        // Cleared last, after the setup's own changes, so that a set flag in a test comes from the
        // mark operation under test.
        ed->dirty = false;
        ed->floors_dirty = false;
    }
};

TEST_F(MarksTest, SetMarksNamesTheirNumberInTheStatusLine) {
    ed->message = "vorher";
    // An empty list clears the marks but must not overwrite the message already shown.
    ed->set_marks({});
    EXPECT_EQ(ed->message, "vorher");
    EXPECT_TRUE(ed->marks.empty());
    // Five copies of the same mark count as five: the number is that of the marks, not of distinct
    // elements.
    ed->set_marks(std::vector<Mark>(5, mark(ElemKind::Wall, "w", Mark::New)));
    EXPECT_EQ(ed->message, "5 neue Unterschiede seit dem letzten Abgleich (farbig markiert)");
    ed->set_marks({});
    EXPECT_TRUE(ed->marks.empty());
    EXPECT_EQ(ed->message, "5 neue Unterschiede seit dem letzten Abgleich (farbig markiert)");
    EXPECT_FALSE(ed->dirty);
}

TEST_F(MarksTest, KeepRemovesOneMarkAndHideRemovesAllWhileThePlanStays) {
    const std::vector<model::IgnoreZone> zones = ed->zones;
    ed->set_marks({mark(ElemKind::Zone, "z", Mark::Conflict, "Zora", delta::Gone{}), mark(ElemKind::Wall, "w", Mark::New),
                   mark(ElemKind::Zone, "y", Mark::Conflict, "Zora", zone_named("y", "f1", 0.8))});
    const std::uint64_t revision = ed->revision;
    // Index 2 is the conflict on "y". Only that entry goes, so "w" is still found at index 1
    // afterwards.
    ed->apply_mark_choice({marks::Choice::Kind::Keep, 2});
    ASSERT_EQ(ed->marks.size(), 2u);
    EXPECT_EQ(ed->marks[1].id, "w");
    // Both marks left go, not just the one at index 0.
    ed->apply_mark_choice({marks::Choice::Kind::HideAll, 0});
    EXPECT_TRUE(ed->marks.empty());
    EXPECT_EQ(ed->zones, zones);
    // Marks are no part of the plan's content: dropping them raises no revision, sets no dirty
    // flag and leaves nothing to undo.
    EXPECT_EQ(ed->revision, revision);
    EXPECT_FALSE(ed->dirty);
    EXPECT_TRUE(ed->undo_stack.empty());
}

TEST_F(MarksTest, DeletingAZoneTheOtherSideDeletedRemovesEveryZoneOfThatIdAsOneUndoStep) {
    ed->set_marks({mark(ElemKind::Zone, "z", Mark::Conflict, "Zora", delta::Gone{})});
    // Both selections are set so that the test can see them cleared. The zones shrink from z, y, z
    // to y, so a kept index 0 would suddenly mean "y".
    ed->zone_sel = 0;
    ed->selection = razad_planer::Selection{razad_planer::Selection::Kind::Wall, 0};
    const std::vector<model::IgnoreZone> before = ed->zones;
    const std::uint64_t revision = ed->revision;
    // Moves the clock away from the setup's time; otherwise `changed_at` could equal now without
    // the step having written it.
    clock.advance(std::chrono::seconds(7));
    ed->apply_mark_choice({marks::Choice::Kind::Take, 0});
    ASSERT_EQ(ed->zones.size(), 1u);
    EXPECT_EQ(ed->zones[0].id, "y");
    EXPECT_TRUE(ed->marks.empty());
    EXPECT_FALSE(ed->zone_sel);
    EXPECT_FALSE(ed->selection);
    EXPECT_TRUE(ed->selected.empty());
    EXPECT_TRUE(ed->dirty);
    // Two zones disappear, but it is a single change: one revision and one undo step.
    EXPECT_EQ(ed->revision, revision + 1);
    EXPECT_EQ(ed->changed_at, clock.now());
    EXPECT_EQ(ed->undo_stack.size(), 1u);
    ed->undo();
    // Comparing the whole list also checks the positions: both "z" must return to indices 0 and 2,
    // not to the end.
    EXPECT_EQ(ed->zones, before);
    ed->redo();
    EXPECT_EQ(ed->zones.size(), 1u);
}

TEST_F(MarksTest, TakingTheOtherWallOrPointReplacesItInPlaceAndUndoBringsMineBack) {
    model::Wall theirs = ed->walls[0];
    theirs.x2 = 0.9;
    model::MeasurementPoint their_point = point_on("f1", "p1", 0.7, 0.7);
    // A second wall behind the first makes the position matter: removing the old wall and
    // appending the new one would change the order and fail the checks.
    ed->walls.push_back(wall_on("f1", 0.2, 0.2, 0.3, 0.3));
    const std::vector<model::Wall> walls = ed->walls.to_vector();
    const std::vector<model::MeasurementPoint> points = ed->points.to_vector();
    ed->set_marks({mark(ElemKind::Wall, theirs.id, Mark::Conflict, "Zora", theirs),
                   mark(ElemKind::Point, "p1", Mark::Conflict, "", their_point)});
    // A taken mark leaves the list, so the point's conflict moves from index 1 to 0. That is why
    // the same index is taken twice.
    ed->take_other(0);
    ASSERT_EQ(ed->walls.size(), 2u);
    EXPECT_EQ(ed->walls[0], theirs);
    ed->take_other(0);
    EXPECT_EQ(ed->points[0].x, 0.7);
    EXPECT_TRUE(ed->marks.empty());
    // The steps come back in reverse order: first the point, while the wall stays theirs, then the
    // wall.
    ed->undo();
    EXPECT_EQ(ed->points.to_vector(), points);
    EXPECT_EQ(ed->walls[0], theirs);
    ed->undo();
    EXPECT_EQ(ed->walls.to_vector(), walls);
}

TEST_F(MarksTest, TakingTheOtherFloorListKeepsKnownPlansAndIsNoUndoStep) {
    ed->floors_dirty = false;
    // The other side renamed "EG", dropped "f2" and added "f3"; it does not know of the plan of f1.
    const std::vector<model::Floor> theirs{floor_of("f1", "Erdgeschoss"), floor_of("f3", "UG")};
    ed->set_marks({mark(ElemKind::Floors, "", Mark::Conflict, "Zora", theirs)});
    ed->take_other(0);
    ASSERT_EQ(ed->floors.size(), 2u);
    EXPECT_EQ(ed->floors[0].name, "Erdgeschoss");
    // The plan flag is carried over from the editor's own entry with the same id. "f3" has no such
    // entry and stays without a plan.
    EXPECT_TRUE(ed->floors[0].has_plan);
    EXPECT_FALSE(ed->floors[1].has_plan);
    EXPECT_TRUE(ed->floors_dirty);
    EXPECT_TRUE(ed->dirty);
    EXPECT_TRUE(ed->undo_stack.empty()) << "a floor list is never undone";
}

TEST_F(MarksTest, TakingAFloorListWithoutTheShownFloorShowsOneOfTheNewFloors) {
    ed->switch_floor("f2");
    // "f2" is shown, and neither list contains it. The first leaves f1 as the only choice; the
    // second, empty one moves to index 0 once the first is taken.
    ed->set_marks({mark(ElemKind::Floors, "", Mark::Conflict, "", std::vector<model::Floor>{floor_of("f1", "EG")}),
                   mark(ElemKind::Floors, "", Mark::Conflict, "", std::vector<model::Floor>{})});
    ed->take_other(0);
    EXPECT_EQ(ed->current_floor, "f1");
    ed->take_other(0);  // an empty list: the editor keeps one floor to show
    // The size is asserted before the first floor is read. The id of the kept floor is left open;
    // what counts is that `current_floor` names a floor that exists.
    ASSERT_EQ(ed->floors.size(), 1u);
    EXPECT_EQ(ed->current_floor, ed->floors[0].id);
}

TEST_F(MarksTest, TakingTheOtherDeviceListIsNoUndoStep) {
    ed->points.push_back(point_on("f1", "p2", 0.5, 0.5));
    // Must come before the edit, so that the step holds x = 0.5. Index 1 is "p2", as the setup's
    // "p1" is at 0.
    ed->push_undo();
    ed->points.edit(1).x = 0.6;
    ed->set_marks({mark(ElemKind::Devices, "", Mark::Conflict, "Zora", std::vector<model::FoundDevice>{device_of("a"), device_of("b")})});
    ed->take_other(0);
    ASSERT_EQ(ed->devices.size(), 2u);
    EXPECT_EQ(ed->devices[1].id, "b");
    // Still the one step from the point edit; taking the devices added none.
    EXPECT_EQ(ed->undo_stack.size(), 1u);
    ed->undo();
    EXPECT_EQ(ed->points[1].x, 0.5) << "the edit before it is undone";
    // The undo goes back to before the devices were taken, yet their list stays as taken: an undo
    // step does not bring back the old devices.
    EXPECT_EQ(ed->devices, (std::vector<model::FoundDevice>{device_of("a"), device_of("b")}));
}

// Undoing a taken zone puts back that zone; what the user did with the zones afterwards stays.
TEST_F(MarksTest, UndoOfATakenZoneKeepsLaterZoneEdits) {
    // "y" comes first and is taken first; the deletion of "z" waits for the second half of the
    // test.
    ed->set_marks({mark(ElemKind::Zone, "y", Mark::Conflict, "Zora", zone_named("y", "f1", 0.7)),
                   mark(ElemKind::Zone, "z", Mark::Conflict, "Zora", delta::Gone{})});
    const std::vector<model::IgnoreZone> mine = ed->zones;
    ed->take_other(0);
    EXPECT_EQ(ed->zones[1].x1, 0.7);
    // Later: a zone drawn and the first "z" moved.
    ed->zones.push_back(zone_named("n", "f1", 0.2));
    // These edits push no undo step of their own, so the next undo meets the taken zone and has to
    // leave them alone. Restoring a full copy of the zones would lose both.
    ed->zones[0].x1 = 0.15;
    ed->undo();
    // The order is now z, y, z, n: the setup's three zones and the one drawn later.
    ASSERT_EQ(ed->zones.size(), 4u);
    EXPECT_EQ(ed->zones[1], mine[1]) << "the taken zone is mine again";
    EXPECT_EQ(ed->zones[0].x1, 0.15);
    EXPECT_EQ(ed->zones[3].id, "n");
    ed->redo();
    EXPECT_EQ(ed->zones[1].x1, 0.7);
    EXPECT_EQ(ed->zones[0].x1, 0.15);
    EXPECT_EQ(ed->zones.size(), 4u);

    // A zone the user changed after the step is not turned back by its undo.
    ed->take_other(0);  // the other side deleted "z": both go
    // Without the two "z" the list is y, n. "y" thus has index 0 here and index 1 again once they
    // are back.
    ASSERT_EQ(ed->zones.size(), 2u);
    ed->undo();
    EXPECT_EQ(ed->zones.size(), 4u);
    ed->redo();
    // Edited to 0.9 while the step that took "y" expects 0.7. Because the zone no longer matches
    // what that step left, its undo keeps 0.9 and does not return to 0.4.
    ed->zones[0].x1 = 0.9;  // "y", changed after the step before
    // Two undos are needed: the deletion of "z" is the later step and lies above the one for "y".
    ed->undo();             // "z" back
    ed->undo();             // "y" stays as the user left it
    ASSERT_EQ(ed->zones.size(), 4u);
    EXPECT_EQ(ed->zones[1].id, "y");
    EXPECT_EQ(ed->zones[1].x1, 0.9);
    // Both "z" must still be there after the second undo, which concerns only "y".
    EXPECT_EQ(std::count_if(ed->zones.begin(), ed->zones.end(), [](const model::IgnoreZone& z) { return z.id == "z"; }), 2);
}

TEST_F(MarksTest, AConflictWithoutTheOtherValueChangesNothing) {
    ed->set_marks({mark(ElemKind::Wall, "w", Mark::Conflict, "Zora")});
    // The mark holds no other value, so there is nothing to take, and the mark stays for the user
    // to decide.
    ed->take_other(0);
    // Index 5 is past the single mark and must be ignored.
    ed->take_other(5);
    EXPECT_EQ(ed->marks.size(), 1u);
    EXPECT_TRUE(ed->undo_stack.empty());
    EXPECT_FALSE(ed->dirty);
}

TEST_F(MarksTest, TheBarIsDrawnAboveThePlanInTheColoursOfItsMarks) {
    Headless gui{theme::ThemeMode::Light};
    ed->set_marks({mark(ElemKind::Wall, "w1", Mark::New, "Zora"), mark(ElemKind::Point, "p1", Mark::Conflict, "", delta::Gone{})});
    gui.frame([&] { ed->ui(true); });  // the bars find their size
    const ImDrawData* drawn = gui.frame([&] { ed->ui(true); });
    EXPECT_TRUE(drawn_in(drawn, theme::straight(marks::colour(Mark::New))));
    EXPECT_TRUE(drawn_in(drawn, theme::straight(marks::colour(Mark::Conflict))));
    // No mark has this change, so its colour must be absent. This shows that the two colours above
    // come from the marks and not from the rest of the window.
    EXPECT_FALSE(drawn_in(drawn, theme::straight(marks::colour(Mark::Changed))));
    ed->apply_mark_choice({marks::Choice::Kind::HideAll, 0});
    // Draw data of ImGui holds only until the next frame starts, so the pointer is fetched anew.
    drawn = gui.frame([&] { ed->ui(true); });
    EXPECT_FALSE(drawn_in(drawn, theme::straight(marks::colour(Mark::Conflict))));
}

// ---------------------------------------------------------------------------------------------
// On the plan

class MarksPaintTest : public CanvasTest {
protected:
    // Paints the plan in one frame and keeps only the vertices added after `before`, so that
    // earlier content of the window's draw list does not count. Each call replaces `drawn`;
    // `count` and `box` read the last paint.
    void paint() {
        gui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const DrawMark before = mark(dl);
            e().paint(dl, canvas, std::nullopt, 1.0, false);
            drawn = painted_since(dl, before).vertices;
        });
    }
    // The vertices of this colour and their bounding box.
    std::size_t count(ImU32 colour) const {
        return static_cast<std::size_t>(
            std::count_if(drawn.begin(), drawn.end(), [&](const ImDrawVert& v) { return v.col == colour; }));
    }
    // Starts inverted so that the first vertex sets all four sides. If no vertex has the colour,
    // it stays inverted with Max at -FLT_MAX, and a lower bound on Max fails.
    ImRect box(ImU32 colour) const {
        ImRect r{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
        for (const ImDrawVert& v : drawn)
            if (v.col == colour) r.Add(v.pos);
        return r;
    }
    // Builds the colour the same way for each check: the mark's colour, faded to `percent`. The
    // tests use 45 for the own wall's highlight, 55 for the other version and 100 for full
    // strength.
    static ImU32 at(std::uint8_t change, float percent = 100) {
        return theme::straight(theme::opacity(marks::colour(change), percent));
    }
    Headless gui{theme::ThemeMode::Dark, {1200, 1000}};
    std::vector<ImDrawVert> drawn;
};

TEST_F(MarksPaintTest, DeletedPointAndWallAreDrawnDashedInFullRedWhereTheyWere) {
    // Neither element is added to the editor, so what appears can only come from the former values
    // stored in the marks.
    model::MeasurementPoint former = point_on(e().current_floor, "gone", 0.4, 0.4);
    model::Wall former_wall = wall_on(e().current_floor, 0.1, 0.8, 0.6, 0.8);
    e().set_marks({mark(ElemKind::Point, "gone", Mark::Deleted, "", former),
                   mark(ElemKind::Wall, former_wall.id, Mark::Deleted, "", former_wall)});
    paint();
    const ImU32 red = at(Mark::Deleted);
    ASSERT_GT(count(red), 0u);
    // The ring of radius R − 3 and the cross stay around (400, 400); the wall runs along y = 800.
    const float r = 7 + 11 * e().point_scale() - 3;
    std::size_t around = 0, along = 0;
    for (const ImDrawVert& v : drawn) {
        if (v.col != red) continue;
        around += std::hypot(v.pos.x - 400, v.pos.y - 400) <= r + 3;
        // The wall from 0.1 to 0.6 spans 100 to 600 px; 2 px on each side allow for the thickness
        // of the line.
        along += std::abs(v.pos.y - 800) <= 2 && v.pos.x >= 98 && v.pos.x <= 602;
    }
    // The two areas lie apart, so no vertex counts twice. An equal sum therefore means that no red
    // vertex lies anywhere else.
    EXPECT_EQ(around + along, count(red));
    EXPECT_GT(around, 0u);
    EXPECT_GT(along, 0u);
    EXPECT_EQ(count(at(Mark::Deleted, 55)), 0u);  // a deletion is never drawn faded
    // "Ausblenden": the marks vanish from the plan.
    e().apply_mark_choice({marks::Choice::Kind::HideAll, 0});
    paint();
    EXPECT_EQ(count(red), 0u);
}

TEST_F(MarksPaintTest, AConflictDrawsTheOwnElementAndTheOtherVersion) {
    const std::size_t w = wall(100, 100, 500, 100);
    model::Wall theirs = e().walls[w];
    // The other wall is moved down from 100 to 300 px, so the two versions can be told apart by y
    // alone.
    theirs.y1 = theirs.y2 = 0.3;
    const std::size_t p = point(model::PointKind::Measurement, 700, 700, "p");
    model::MeasurementPoint their_point = e().points[p];
    // Puts the other point at 900 px, against 700 for the own one. Both walls end at 500, so the
    // largest x belongs to a point.
    their_point.x = 0.9;
    e().zones.push_back(zone_named("z", e().current_floor, 0.1));
    e().set_marks({mark(ElemKind::Wall, theirs.id, Mark::Conflict, "", theirs),
                   mark(ElemKind::Point, "p", Mark::Conflict, "", their_point), mark(ElemKind::Zone, "z", Mark::Changed)});
    paint();
    EXPECT_LE(box(at(Mark::Conflict, 45)).Max.y, 100 + 6);  // the own wall, wide and faint
    EXPECT_GE(box(at(Mark::Conflict, 55)).Max.y, 300 - 2);  // the other wall, dashed
    EXPECT_GT(box(at(Mark::Conflict, 55)).Max.x, 900 - 1);  // the other point's ring
    EXPECT_GT(box(at(Mark::Conflict)).Max.x, 700);          // the own point's circle
    // Full strength is for the own point only; the other one at 900 would push the box past 800.
    EXPECT_LT(box(at(Mark::Conflict)).Max.x, 800);
    const ImRect zone = box(at(Mark::Changed));             // the zone's outline, 3 px wide
    // The zone runs from 100 to 200 px. Half of the outline's 3 px lies outside, which gives 98.5
    // and 201.5.
    EXPECT_NEAR(zone.Min.x, 100 - 1.5, 1.0);
    EXPECT_NEAR(zone.Max.x, 200 + 1.5, 1.0);
}

TEST_F(MarksPaintTest, MarksOfOtherFloorsAndOfListsAreNotDrawn) {
    e().floors = {floor_of("f1", "EG"), floor_of("f2", "OG")};
    e().current_floor = "f1";
    model::Wall loose = wall_on(std::nullopt, 0.1, 0.1, 0.5, 0.1);  // no floor: the first floor's
    loose.id = "loose";
    e().walls.push_back(loose);
    e().set_marks({mark(ElemKind::Wall, "loose", Mark::Changed), mark(ElemKind::Floors, "", Mark::New),
                   mark(ElemKind::Devices, "", Mark::Deleted, "", std::vector<model::FoundDevice>{})});
    paint();
    // The wall without a floor is drawn while f1, the first in the list, is shown. It proves that
    // the paint works, so the zero counts for the list marks mean something.
    EXPECT_GT(count(at(Mark::Changed, 45)), 0u);
    EXPECT_EQ(count(at(Mark::New)), 0u);
    EXPECT_EQ(count(at(Mark::Deleted)), 0u);
    e().switch_floor("f2");
    e().plan_size = {1000, 1000};
    paint();
    // The mark is still set, but its wall belongs to f1 and must not show up on f2.
    EXPECT_EQ(count(at(Mark::Changed, 45)), 0u);
}

}  // namespace
}  // namespace razad_test
