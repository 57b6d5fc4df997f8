// Wall proposals: which found walls are admitted, how the window sums them up, and taking them all
// over (one undo step) or dropping them, also through real frames of the window.
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/walls/proposals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../editor/editor.h"
#include "support/headless.h"
#include "support/windows.h"

namespace razad_test {
namespace {

using razad_planer::proposals::Choice;
using razad_planer::proposals::Row;
namespace proposals = razad_planer::proposals;

// Builds a candidate on floor "f1" and names it by id, so a test can tell which walls came through
// a filter or a take-over and in what order.
model::Wall found(double x1, double y1, double x2, double y2, std::string id = "found") {
    model::Wall w = wall_on("f1", x1, y1, x2, y2);
    w.id = std::move(id);
    return w;
}

class Proposals : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        model::Project p = project();
        // The three walls share their x extent and differ in y and floor, so a candidate placed at
        // y 0.2, 0.5 or 0.8 meets exactly one case: the shown floor, no floor, another floor.
        p.walls = {wall_on("f1", 0.2, 0.2, 0.6, 0.2), wall_on(std::nullopt, 0.2, 0.5, 0.6, 0.5),
                   wall_on("f2", 0.2, 0.8, 0.6, 0.8)};
        ed->load_project(p);
    }
};

// One candidate and whether it may enter the list; the name is printed on failure, since the cases
// run in one loop.
struct Admission {
    const char* name;
    model::Wall wall;
    bool admitted;
};

// The shown floor "f1" has a crop (0.1, 0.1)–(0.9, 0.9), a wall from (0.2, 0.2) to (0.6, 0.2), a
// wall without floor (the first floor's) from (0.2, 0.5) to (0.6, 0.5); floor "f2" has a wall at
// y = 0.8.
TEST_F(Proposals, AdmitsFoundWallsInsideTheCropThatDoubleNoWallOfTheFloor) {
    ed->floor("f1")->crop = model::Crop{0.1, 0.1, 0.9, 0.9};
    // The cases bracket two limits. An end may lie 0.002 outside the crop (0.1 - 0.098) but not
    // 0.004, at either side. A double is judged by the distances of both ends added up: 0.009 +
    // 0.009 = 0.018 still counts as one, 0.011 + 0.011 = 0.022 does not, and the direction of
    // drawing is irrelevant. NaN needs a case because ordered comparisons with it are false, so a
    // check that only asks whether an end is outside would let it in.
    const Admission cases[] = {
        {"end 0.002 beyond the crop", found(0.098, 0.3, 0.5, 0.3), true},
        {"end 0.004 beyond the crop", found(0.096, 0.3, 0.5, 0.3), false},
        {"end beyond the far side", found(0.5, 0.3, 0.904, 0.3), false},
        {"same ends reversed", found(0.6, 0.2, 0.2, 0.2), false},
        {"ends 0.009 away each (sum 0.018)", found(0.2, 0.209, 0.6, 0.209), false},
        {"ends 0.011 away each (sum 0.022)", found(0.2, 0.211, 0.6, 0.211), true},
        {"doubles the wall without floor", found(0.2, 0.5, 0.6, 0.5), false},
        {"doubles only a wall of another floor", found(0.2, 0.8, 0.6, 0.8), true},
        {"ends not a number", found(NAN, 0.3, 0.5, 0.3), false},
    };
    for (const Admission& c : cases) {
        // Starting from an empty list makes the returned size speak for this candidate alone.
        ed->proposals.clear();
        EXPECT_EQ(ed->set_found({c.wall}, false), c.admitted ? 1u : 0u) << c.name;
    }
}

TEST_F(Proposals, TheDetectionAreaLimitsAsWellAndNoLimitLeavesOnlyTheWalls) {
    // Only "near" lies wholly within the area set below, 0.2 to 0.5 both ways; "far" runs to x
    // 0.95 at y 0.7, and "twin" repeats the fixture's wall on "f1".
    const model::Wall far = found(0.7, 0.7, 0.95, 0.7), near = found(0.3, 0.3, 0.4, 0.3, "near");
    const model::Wall twin = found(0.2, 0.2, 0.6, 0.2, "twin");
    EXPECT_EQ(ed->set_found({far, near, twin}, false), 2u) << "without crop and area only the wall twin goes";

    ed->detect_areas["f1"] = model::Crop{0.2, 0.2, 0.5, 0.5};
    EXPECT_EQ(ed->set_found({far, near, twin}, false), 1u);
    EXPECT_EQ(ed->proposals.front().id, "near");
    ed->detect_areas["f2"] = model::Crop{0.8, 0.8, 0.9, 0.9};  // another floor's area does not count
    ed->detect_areas.erase("f1");
    EXPECT_EQ(ed->set_found({far, near}, false), 2u);
}

TEST_F(Proposals, AppendingLeavesOutDoublesAndReplacingTakesTheListAsItIs) {
    const std::vector<model::Wall> list{found(0.1, 0.3, 0.4, 0.3, "a"), found(0.1, 0.4, 0.4, 0.4, "b"),
                                        found(0.4, 0.4, 0.1, 0.4, "b reversed")};
    // The return value is the length of the list after the call, not the number added: the second
    // append adds nothing and still gives 2, and "c" then makes 3.
    EXPECT_EQ(ed->set_found(list, true), 2u) << "a wall appended earlier in the same call counts";
    EXPECT_EQ(ed->set_found(list, true), 2u);
    EXPECT_EQ(ed->set_found({found(0.1, 0.6, 0.4, 0.6, "c")}, true), 3u);
    EXPECT_EQ(ed->proposals.back().id, "c");

    EXPECT_EQ(ed->set_found(list, false), 3u) << "replacing compares nothing among the found walls";
    EXPECT_EQ(ed->set_found(list, false), 3u);
    EXPECT_EQ(ed->proposals[2].id, "b reversed");
}

TEST(ProposalRows, GroupByTypeOrMaterialLargestFirstWithTheirThicknesses) {
    // A library of two types: walls of other materials have no type and are named by material.
    std::vector<razad_shared::walltype::WallType> types;
    // The built-in order is kept, so either type may end up as types[0]; the checks below look the
    // type up instead of relying on its index.
    for (const auto& t : razad_shared::walltype::builtin_wall_types())
        if (t.id == "sia-beton" || t.id == "sia-holz") types.push_back(t);
    ASSERT_EQ(types.size(), 2u);
    auto wall = [](std::optional<std::string> type, model::WallMaterial material, std::optional<double> thickness) {
        model::Wall w;
        w.wall_type = std::move(type);
        w.material = material;
        w.thickness_m = thickness;
        return w;
    };
    using M = model::WallMaterial;
    // The single steel wall comes first in the list yet is expected in the third row, which shows
    // that the count outranks the order of appearance.
    std::vector<model::Wall> list{wall(std::nullopt, M::Steel, 0.3)};
    // Only the first two concrete walls carry a thickness; the other eight must count towards the
    // row without affecting its thickness text.
    for (int i = 0; i < 10; ++i)
        list.push_back(wall("sia-beton", M::Concrete, i == 0 ? 0.115 : i == 1 ? 0.124 : std::optional<double>()));
    for (int i = 0; i < 10; ++i) list.push_back(wall("sia-holz", M::Wood, i % 2 ? 0.10 : 0.2));
    // A type id that the library lacks falls back to the material's name, just like a wall with no
    // type. This row ties with steel at one wall and follows it because it was seen later.
    list.push_back(wall("unknown", M::Drywall, std::nullopt));

    const std::vector<Row> rows = proposals::rows(list, types);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, types[0].id == "sia-beton" ? types[0].name : types[1].name)
        << "ten each: the first seen comes first";
    EXPECT_EQ(rows[0].count, 10u);
    EXPECT_EQ(proposals::thickness_text(rows[0]), "12 cm") << "11.5 and 12.4 both become 12";
    EXPECT_EQ(rows[1].count, 10u);
    EXPECT_EQ(proposals::thickness_text(rows[1]), "10–20 cm");
    // Index 11 is the first wooden wall, after one of steel and ten of concrete. The type passed
    // along is the one whose name the row bears.
    EXPECT_EQ(rows[1].colour, razad_planer::FloorPlanEditor::wall_color(list[11], &types[rows[1].name == types[0].name ? 0 : 1]));
    EXPECT_EQ(rows[2].name, "Stahl");
    EXPECT_EQ(rows[2].count, 1u);
    EXPECT_EQ(proposals::thickness_text(rows[2]), "30 cm");
    EXPECT_EQ(rows[2].colour, (razad_basis::theme::Rgba{196, 181, 253, 255}));
    EXPECT_EQ(rows[3].name, "Trockenbau");
    EXPECT_EQ(proposals::thickness_text(rows[3]), "") << "no thickness at all";
    // NaN in the row stands for no known thickness, so code that reads this field has to test for
    // it before calculating.
    EXPECT_TRUE(std::isnan(rows[3].thinnest));
}

TEST(ProposalRows, DarkTypeColoursAreLifted) {
    using razad_basis::theme::Rgba;
    struct Case {
        std::array<std::uint8_t, 3> type;
        Rgba shown;
    };
    // Black is raised to 110 in each channel, but the lift is no minimum per channel: the 40 in
    // the third colour stays as it is.
    for (const Case& c : {Case{{0, 0, 0}, {110, 110, 110, 255}}, Case{{255, 255, 255}, {255, 255, 255, 255}},
                          Case{{200, 120, 40}, {200, 120, 40, 255}}}) {
        razad_shared::walltype::WallType t;
        t.color = c.type;
        EXPECT_EQ(razad_planer::FloorPlanEditor::wall_color(model::Wall{}, &t), c.shown);
    }
    model::Wall glass;
    glass.material = model::WallMaterial::Glass;
    // Without a type the colour comes from the wall's material.
    EXPECT_EQ(razad_planer::FloorPlanEditor::wall_color(glass, nullptr), (Rgba{103, 232, 249, 255}));
}

TEST_F(Proposals, TakingAllOverIsOneUndoStepAndDiscardingChangesNothing) {
    ed->set_found({found(0.1, 0.3, 0.4, 0.3, "a"), found(0.1, 0.4, 0.4, 0.4, "b")}, false);
    // Switching after the walls were found separates the floor they belong to from the floor
    // shown, which the floor id and the message below depend on.
    ed->switch_floor("f2");
    // The counters are read after finding and switching, so the differences below belong to the
    // take-over alone.
    const std::size_t before = ed->walls.size(), undo = ed->undo_stack.size();
    const std::uint64_t revision = ed->revision;

    ed->apply_proposal_choice(Choice::TakeAll);
    ASSERT_EQ(ed->walls.size(), before + 2);
    EXPECT_EQ(ed->walls[before].id, "a");
    EXPECT_EQ(ed->walls[before + 1].floor_id, "f1") << "a proposal stays on the floor it was found on";
    EXPECT_TRUE(ed->proposals.empty());
    EXPECT_EQ(ed->message, "EG: 2 Wände übernommen (Strg+Z macht es rückgängig).") << "named: not the floor shown";
    EXPECT_EQ(ed->undo_stack.size(), undo + 1);
    EXPECT_TRUE(ed->dirty);
    EXPECT_EQ(ed->revision, revision + 1);

    // Undo removes the walls but does not bring the proposals back, and it clears the message,
    // which would otherwise still report them as taken over.
    ed->undo();
    EXPECT_EQ(ed->walls.size(), before);
    EXPECT_TRUE(ed->proposals.empty());
    EXPECT_FALSE(ed->message.has_value()) << "what was taken is back out";

    ed->set_found({found(0.1, 0.3, 0.4, 0.3, "a")}, false);
    // The flag and the message are reset first, so that finding them unset afterwards proves that
    // discarding did not touch them.
    ed->dirty = false;
    ed->message.reset();
    ed->apply_proposal_choice(Choice::Discard);
    EXPECT_TRUE(ed->proposals.empty());
    EXPECT_EQ(ed->walls.size(), before);
    EXPECT_FALSE(ed->dirty);
    EXPECT_FALSE(ed->message.has_value());
    // Back at the starting depth: the undo used up the one step of the take-over, and discarding
    // added none.
    EXPECT_EQ(ed->undo_stack.size(), undo);
}

TEST_F(Proposals, LoadingAProjectDropsTheProposals) {
    ed->set_found({found(0.1, 0.3, 0.4, 0.3)}, false);
    ed->load_project(project());
    EXPECT_TRUE(ed->proposals.empty());
}

class ProposalWindow : public Proposals {
protected:
    std::function<void()> body() {
        // Draws the window and applies the button's choice within the same frame. The closure
        // holds the fixture's pointer, so it must not outlive the test.
        return [this] { ed->apply_proposal_choice(ed->wall_proposal_window({{0, 100}, {1280, 820}})); };
    }
    Headless gui;
};

TEST_F(ProposalWindow, ShownWhileThereAreProposalsAndItsButtonsAct) {
    gui.frame(body());
    EXPECT_EQ(window_named("Erkannte Wände"), nullptr);

    ed->set_found({found(0.1, 0.3, 0.4, 0.3, "a"), found(0.1, 0.4, 0.4, 0.4, "b")}, false);
    const std::size_t before = ed->walls.size();
    ASSERT_TRUE(press_item(gui, body(), "Erkannte Wände (experimentell)", {"Alle übernehmen"}));
    EXPECT_EQ(ed->walls.size(), before + 2);
    EXPECT_TRUE(ed->proposals.empty());
    // The choice is applied after the window was drawn, so one more frame has to run before its
    // absence can be checked.
    gui.frame(body());
    EXPECT_EQ(window_named("Erkannte Wände"), nullptr);

    // This wall at y 0.6 keeps clear of the two just taken over at 0.3 and 0.4, which now count as
    // walls of the floor and would bar a double.
    ed->set_found({found(0.1, 0.6, 0.4, 0.6, "c")}, false);
    ASSERT_TRUE(press_item(gui, body(), "Erkannte Wände (experimentell)", {"Verwerfen"}));
    EXPECT_TRUE(ed->proposals.empty());
    EXPECT_EQ(ed->walls.size(), before + 2);
}

}  // namespace
}  // namespace razad_test
