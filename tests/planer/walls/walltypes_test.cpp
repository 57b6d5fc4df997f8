// The wall-type catalogue of the editor: the company's types taken over from the application, the
// learned values offered per type, and the window "Wandtypen" worked through real frames as an
// administrator and as another user.
#include <imgui_internal.h>

#include "basis/theme.h"
#include "planer/analysis/analysis.h"
#include "planer/editor/lib.h"
#include "planer/walls/walltypes.h"

#include <gtest/gtest.h>

#include <regex>

#include "../editor/editor.h"
#include "shared/walllearn.h"
#include "support/headless.h"
#include "support/windows.h"

namespace razad_test {
namespace {

namespace walltype = razad_shared::walltype;
namespace walltypes = razad_planer::walltypes;
using razad_shared::walllearn::WallLearned;
using walltype::WallType;

// An unknown id is recorded as a test failure without stopping the test, and the caller goes on
// with a default type.
WallType builtin(std::string_view id) {
    for (const WallType& t : walltype::builtin_wall_types())
        if (t.id == id) return t;
    ADD_FAILURE() << id;
    return {};
}

// A company type of the given id and attenuation.
WallType own(std::string id, double db, model::WallMaterial base = model::WallMaterial::Brick) {
    // Starting from a fresh type fills in the name, colour and remaining fields. Only its
    // generated id is swapped for a fixed one, so that a test can look the type up again.
    WallType t = walltypes::new_custom_type();
    t.id = std::move(id);
    t.attenuation_db = db;
    t.base = base;
    return t;
}

// The same type with the attenuation of a company's override.
WallType overridden(std::string_view id, double db) {
    WallType t = builtin(id);
    t.attenuation_db = db;
    // A company's entry keeps the built-in id, which ties it to the type it overrides, and is told
    // apart by this flag being off.
    t.builtin = false;
    return t;
}

TEST(WallTypeCells, LearnedValuesAreOfferedRoundedToHalfDecibels) {
    // The text shows one decimal, the value the nearest half decibel: 12.26 doubled is 24.52,
    // rounds to 25 and gives 12.5, while 9.74 doubled is 19.48, rounds to 19 and gives 9.5. The
    // tie 10.25 shows the two roundings apart: the text prints 10.2, but doubled it is 20.5, which
    // rounds up to 21 and gives 10.5.
    struct Case {
        const char* name;
        std::optional<WallLearned> here, all;
        std::string text;
        std::optional<double> value;
    } cases[] = {
        {"both: the value of all projects", WallLearned{"t", 9.0, 30}, WallLearned{"t", 12.26, 140},
         "hier 9.0 dB (30) · alle 12.3 dB (140)", 12.5},
        {"only here", WallLearned{"t", 9.74, 21}, std::nullopt, "hier 9.7 dB (21)", 9.5},
        {"a half rounds away from zero", std::nullopt, WallLearned{"t", 10.25, 20}, "alle 10.2 dB (20)", 10.5},
        {"none", std::nullopt, std::nullopt, "–", std::nullopt},
    };
    for (const Case& c : cases) {
        const walltypes::Learned l = walltypes::learned(c.here, c.all);
        EXPECT_EQ(l.text, c.text) << c.name;
        EXPECT_EQ(l.value, c.value) << c.name;
    }
    // The guide value is added only where the attenuation differs from it; an equal one is shown
    // alone and without a decimal.
    EXPECT_EQ(walltypes::attenuation_text(25, 12), "25.0 dB (Richtwert 12)");
    EXPECT_EQ(walltypes::attenuation_text(12, 12), "12 dB");
    EXPECT_EQ(walltypes::kind_text(builtin("sia-tuer-holz")), "Holz, Tür");
    EXPECT_EQ(walltypes::kind_text(builtin("sia-beton")), "Beton");
    EXPECT_TRUE(std::regex_match(walltypes::new_custom_type().id, std::regex("eigen-[0-9a-f]{32}")));
    // A new type passes validation as it is, so it can be saved before the user has edited
    // anything.
    EXPECT_TRUE(walltypes::new_custom_type().validate().ok());
}

class CustomTypes : public EditorTest {};

TEST_F(CustomTypes, TheLibraryTakesOverridesAndOwnTypesAndTheToolStaysOnAKnownType) {
    const WallType fire = own("eigen-f90", 18, model::WallMaterial::Concrete);
    ed->set_custom_wall_types({overridden("sia-beton", 25), fire});
    EXPECT_EQ(ed->custom_wall_types.size(), 2u);
    const WallType* concrete = ed->wall_type_by_id("sia-beton");
    ASSERT_TRUE(concrete);
    EXPECT_EQ(concrete->attenuation_db, 25);
    // The override changes the attenuation of the library's entry, which still counts as built in,
    // although the company's copy has that flag off.
    EXPECT_TRUE(concrete->builtin);
    // The override takes the place of the built-in entry. A second entry with the same id would
    // leave it open which attenuation a lookup finds.
    EXPECT_EQ(std::count_if(ed->wall_types.begin(), ed->wall_types.end(), [](const WallType& t) { return t.id == "sia-beton"; }), 1);
    ASSERT_TRUE(ed->wall_type_by_id("eigen-f90"));
    EXPECT_EQ(ed->wall_types.back().id, "eigen-f90");

    // A wall of the company's type takes its colour; the canvas and the analysis read the library.
    model::Wall w = wall_on("f1", 0, 0, 1, 0);
    w.wall_type = "eigen-f90";
    // The material matters only once the type is gone: it then decides which type the wall falls
    // back to.
    w.material = model::WallMaterial::Concrete;
    EXPECT_EQ(ed->wall_color(w), razad_planer::FloorPlanEditor::wall_color(w, &fire));
    EXPECT_EQ(walltype::wall_db(w, ed->wall_types).first, 18);

    ed->wall_tool_type = "eigen-f90";
    ed->wall_tool_material = model::WallMaterial::Concrete;
    // The new list replaces the old one as a whole, so leaving out eigen-f90 removes it while the
    // tool and the wall still name it.
    ed->set_custom_wall_types({overridden("sia-beton", 25)});
    EXPECT_EQ(ed->wall_tool_type, "sia-beton") << "the type is gone: the default of the tool's material";
    // The fallback goes through the library too: concrete leads to sia-beton, whose override gives
    // 25 and not the guide value 12.
    EXPECT_EQ(walltype::wall_db(w, ed->wall_types).first, 25) << "the wall falls back to its material";
}

TEST_F(CustomTypes, TheSameListAgainKeepsTheAnalysisAnotherDropsIt) {
    const std::vector<WallType> list{own("eigen-a", 8)};
    ed->sync_custom_wall_types(list);
    // An empty analysis is enough here, since only its presence is checked: a list that differs
    // from the kept one drops it, an equal one leaves it.
    ed->analysis.emplace();
    ed->sync_custom_wall_types(list);
    EXPECT_TRUE(ed->analysis.has_value());
    std::vector<WallType> recoloured = list;
    // One step in one colour channel already makes the list a different one, although no
    // attenuation has changed.
    recoloured[0].color[1] += 1;
    ed->sync_custom_wall_types(recoloured);
    EXPECT_FALSE(ed->analysis.has_value());
    EXPECT_EQ(ed->custom_wall_types, recoloured);
    EXPECT_EQ(ed->wall_type_by_id("eigen-a")->color, recoloured[0].color);

    ed->analysis.emplace();
    std::vector<WallType> not_a_number = recoloured;
    not_a_number[0].attenuation_db = NAN;
    ed->sync_custom_wall_types(not_a_number);
    // The first sync with the NaN has dropped the analysis because the list changed. A new one is
    // set so that the next sync, with the very same list, is tested by itself.
    ed->analysis.emplace();
    ed->sync_custom_wall_types(not_a_number);
    EXPECT_FALSE(ed->analysis.has_value()) << "a NaN never compares equal";
}

TEST_F(CustomTypes, LoadingAProjectKeepsTheCompanysTypes) {
    ed->set_custom_wall_types({own("eigen-a", 8)});
    ed->load_project(project());
    EXPECT_TRUE(ed->wall_type_by_id("eigen-a"));
    EXPECT_EQ(ed->custom_wall_types.size(), 1u);
}

// The window in real frames. Built-in lines and own lines sit in the grid of the scroll area.
class WallTypesWindow : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ed->wall_types_open = true;
        ed->can_edit_wall_types = true;
    }
    // The window reports by its return value that saving was asked for, and the save then runs
    // within the same frame. Every frame of these tests goes through this function, so a press on
    // the save button has its full effect.
    std::function<void()> body() {
        return [this] {
            if (ed->wall_types_window()) ed->save_wall_types();
        };
    }
    // The result is false where the item cannot be pressed, which the tests also use to show that
    // a button is not offered.
    bool press(std::string_view window, std::initializer_list<IdPart> path) {
        return press_item(gui, body(), window, path);
    }
    // An item of the grid, which scrolls in a window of its own; its items carry the grid's id.
    std::function<ImGuiID()> in_grid(IdPart line, std::string_view item) const {
        // The id is worked out anew at each call, because the window must exist by then. The
        // function keeps only a view of the item's name, so the name must outlive it, as the
        // literals used here do.
        return [=] { return item_id(window_named("Wandtypen"), {"##wall_types_grid", line, item}); };
    }
    // A button of a built-in type's line, or of the own type at `line` of the working copy.
    bool press_builtin(std::string_view id, std::string_view button) {
        return press_item(gui, body(), "##wall_types_grid", in_grid(id, button));
    }
    // The line counts overrides as well: with an override at 0, the first own type is at 1.
    bool press_own(int line, std::string_view button) {
        return press_item(gui, body(), "##wall_types_grid", in_grid(line, button));
    }
    // The first frames of the window, widened as a user does so that every column shows.
    void open() {
        // The first frame creates the window, as a size can only be set by name on one that
        // exists. The second lays it out at the new width; a height of 0 lets ImGui fit it to the
        // content.
        gui.frame(body());
        ImGui::SetWindowSize("Wandtypen", {1180, 0});
        gui.frame(body());
    }
    // The working copy exists only after a frame has been drawn with the window open, and is gone
    // once the window closes. Call this only in between.
    std::vector<WallType>& work() { return *ed->wall_types_edit; }
    std::size_t saves() {
        std::size_t n = 0;
        // Taking the requests empties the queue, so each call counts only the saves since the last
        // one. Requests of other kinds are dropped uncounted.
        while (auto action = ed->take_request())
            if (auto* save = std::get_if<razad_planer::EditorAction::SaveWallTypes>(&action->v)) {
                ++n;
                EXPECT_EQ(save->types, ed->custom_wall_types);
            }
        return n;
    }

    // One ImGui context serves the whole test, so window sizes, scroll positions and the pointer
    // state carry over from one press to the next.
    Headless gui;
};

TEST_F(WallTypesWindow, LearnedValuesBecomeOverridesAndRichtwertDropsThem) {
    // Concrete has a value from all projects only, wood one from this floor's analysis only, and
    // masonry none, so each source is tested by itself.
    ed->set_wall_learned_all({{"sia-beton", 12.26, 140}});
    ed->analysis.emplace();
    ed->analysis->learned = {{"sia-holz", 9.74, 25}};
    open();
    ASSERT_TRUE(ed->wall_types_edit);
    EXPECT_FALSE(press_builtin("sia-mauerwerk", "übernehmen")) << "nothing learned, nothing offered";

    ASSERT_TRUE(press_builtin("sia-beton", "übernehmen"));
    ASSERT_EQ(work().size(), 1u);
    EXPECT_EQ(work()[0].id, "sia-beton");
    EXPECT_EQ(work()[0].attenuation_db, 12.5);
    EXPECT_FALSE(work()[0].builtin);
    EXPECT_EQ(work()[0].name, builtin("sia-beton").name);
    ASSERT_TRUE(press_builtin("sia-holz", "übernehmen"));
    EXPECT_EQ(work().back().attenuation_db, 9.5) << "only the value of this floor";
    EXPECT_EQ(ed->wall_type_by_id("sia-beton")->attenuation_db, 12) << "nothing is used before saving";

    // The override now differs from the learned value. Taking the value again must change this
    // entry and not append a second one for the same type.
    work()[0].attenuation_db = 25;
    ASSERT_TRUE(press_builtin("sia-beton", "übernehmen"));
    EXPECT_EQ(work()[0].attenuation_db, 12.5) << "the override takes the value";
    ASSERT_TRUE(press_builtin("sia-beton", "Richtwert"));
    // Removing the override for concrete moves the one for wood to the front.
    ASSERT_EQ(work().size(), 1u);
    EXPECT_EQ(work()[0].id, "sia-holz");
    EXPECT_FALSE(press_builtin("sia-beton", "Richtwert")) << "offered only for an override";
}

TEST_F(WallTypesWindow, OwnTypesAreAddedDeletedAndSaved) {
    // The override sits at 0 and the own type at 1 of the working copy, so the added type lands at
    // 2 and moves up to 1 when eigen-a is deleted.
    ed->set_custom_wall_types({overridden("sia-beton", 25), own("eigen-a", 8)});
    open();
    ASSERT_TRUE(press("Wandtypen", {"+ Eigener Typ"}));
    ASSERT_EQ(work().size(), 3u);
    EXPECT_EQ(work()[2].name, "Neuer Wandtyp");
    EXPECT_EQ(work()[2].color, (std::array<std::uint8_t, 3>{90, 90, 200}));
    ASSERT_TRUE(press_own(1, "✖"));
    ASSERT_EQ(work().size(), 2u);
    EXPECT_EQ(work()[1].name, "Neuer Wandtyp");
    EXPECT_FALSE(press_own(0, "✖")) << "an override has no line of its own";

    ASSERT_TRUE(press("Wandtypen", {"Speichern"}));
    EXPECT_EQ(ed->message, "Wandtypen gespeichert");
    EXPECT_EQ(ed->custom_wall_types, work());
    EXPECT_TRUE(ed->wall_type_by_id(work()[1].id));
    EXPECT_FALSE(ed->wall_type_by_id("eigen-a"));
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(ed->wall_types_open) << "the window and its working copy stay";

    // Without the reset, the message of the first save would still be there and the check below
    // would prove nothing.
    ed->message.reset();
    ASSERT_TRUE(press("Wandtypen", {"Speichern"}));
    EXPECT_EQ(saves(), 1u) << "an unchanged list is saved as well";
    EXPECT_EQ(ed->message, "Wandtypen gespeichert");

    // The filled-up entries all share one id, which does not matter here because this list is only
    // counted and not saved. At the limit the button can still be pressed but adds nothing.
    work().resize(walltypes::kMaxCustomTypes, own("eigen-b", 8));
    ASSERT_TRUE(press("Wandtypen", {"+ Eigener Typ"}));
    EXPECT_EQ(work().size(), walltypes::kMaxCustomTypes);
}

// A new own type's delete button lies within the window and within what the grid shows, at the
// window's first width and narrower, with the grid scrolled to either end: the pointer finds it
// at its corners.
TEST_F(WallTypesWindow, AnOwnTypesDeleteButtonStaysInView) {
    // A single frame instead of open() keeps the window at its first width, which is the first
    // case of the loop.
    gui.frame(body());
    ASSERT_TRUE(press("Wandtypen", {"+ Eigener Typ"}));
    ASSERT_EQ(work().size(), 1u);
    const auto remove = in_grid(0, "✖");
    // Width 0 stands for leaving the window as it is.
    for (float width : {0.0f, 420.0f, 300.0f}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        if (width > 0) ImGui::SetWindowSize("Wandtypen", {width, 0});
        ASSERT_TRUE(locate_item(gui, body(), "##wall_types_grid", remove));
        ImGuiWindow* grid = window_named("##wall_types_grid");
        const std::optional<ImRect> button = measured_item(grid);
        ASSERT_TRUE(button);
        EXPECT_TRUE(window_named("Wandtypen")->Rect().Contains(*button));
        EXPECT_TRUE(grid->InnerClipRect.Contains(*button));
        // If the grid had nothing to scroll, both scroll positions below would be the same and the
        // checks would show nothing.
        EXPECT_GT(grid->ScrollMax.x, 0) << "the lines are wider than the window";
        // The rectangle measured before scrolling is used for both ends, so the button has to stay
        // in the same place while the line moves under it. Scrolling back last leaves the grid at
        // 0 for the next width.
        for (bool scrolled : {true, false}) {
            ImGui::SetScrollX(window_named("##wall_types_grid"), scrolled ? grid->ScrollMax.x : 0);
            // A scroll position set from outside takes effect in the next frame, so one is drawn
            // before the pointer moves.
            gui.frame(body());
            // The points lie one pixel inside the corners, as the far edges no longer belong to
            // the rectangle.
            for (ImVec2 corner :
                 {ImVec2{button->Min.x + 1, button->Min.y + 1}, ImVec2{button->Max.x - 1, button->Max.y - 1}}) {
                HeadlessInput in;
                in.mouse = corner;
                gui.frame(body(), in);
                gui.frame(body(), in);
                EXPECT_EQ(ImGui::GetHoveredID(), remove()) << (scrolled ? "scrolled right" : "scrolled back");
            }
            // The scroll position must have held while the pointer was tested, or the hover checks
            // would belong to another position.
            EXPECT_EQ(window_named("##wall_types_grid")->Scroll.x, scrolled ? grid->ScrollMax.x : 0);
        }
    }
    ASSERT_TRUE(press_own(0, "✖"));
    EXPECT_TRUE(work().empty());
}

TEST_F(WallTypesWindow, AnInvalidTypeStopsTheSaveWithItsMessage) {
    ed->set_custom_wall_types({own("eigen-a", 8)});
    gui.frame(body());
    // A name of blanks only counts as missing. The message is about this first entry, whatever the
    // one added behind it holds.
    work()[0].name = "  ";
    work().push_back(own("eigen-b", 70));
    ASSERT_TRUE(press("Wandtypen", {"Speichern"}));
    EXPECT_EQ(ed->message, "Name des Wandtyps fehlt oder ist zu lang (höchstens 60 Zeichen)");
    EXPECT_EQ(saves(), 0u);
    // The refused save has left the company's list untouched, so it still has the name a new type
    // starts with.
    EXPECT_EQ(ed->custom_wall_types[0].name, "Neuer Wandtyp");
    EXPECT_EQ(work()[0].name, "  ") << "the working copy stays for correcting";
}

TEST_F(WallTypesWindow, DeletingTheToolsTypeAndSavingSwitchesTheTool) {
    ed->set_custom_wall_types({own("eigen-a", 8, model::WallMaterial::Wood)});
    ed->wall_tool_type = "eigen-a";
    // The tool's material decides the replacement: for wood it is sia-holz.
    ed->wall_tool_material = model::WallMaterial::Wood;
    open();
    ASSERT_TRUE(press_own(0, "✖"));
    ASSERT_TRUE(press("Wandtypen", {"Speichern"}));
    EXPECT_EQ(ed->wall_tool_type, "sia-holz");
}

TEST_F(WallTypesWindow, ClosingDropsTheWorkingCopyAndNewListsLeaveItAlone) {
    ed->set_custom_wall_types({own("eigen-a", 8)});
    gui.frame(body());
    work()[0].name = "Geändert";
    // The list differs from the kept one and is taken over at once, while the open window goes on
    // with its own copy.
    ed->sync_custom_wall_types({own("eigen-a", 8), own("eigen-b", 9)});
    gui.frame(body());
    EXPECT_EQ(work().size(), 1u) << "a list from the application leaves the working copy";
    EXPECT_EQ(ed->custom_wall_types.size(), 2u);

    // The close button at the right end of the title bar.
    const ImGuiWindow* window = window_named("Wandtypen");
    ASSERT_TRUE(window);
    const ImGuiStyle& style = ImGui::GetStyle();
    HeadlessInput in;
    // The button is a square as wide as the font size, set in from the right edge by the frame
    // padding, so its centre lies half a font size further in.
    in.mouse = {window->Pos.x + window->Size.x - style.FramePadding.x - ImGui::GetFontSize() / 2,
                window->Pos.y + window->TitleBarHeight() / 2};
    gui.frame(body(), in);
    EXPECT_EQ(ImGui::GetHoveredID(), window_named("Wandtypen")->GetID("#CLOSE"));
    // An ImGui button acts when the pointer is released over it, so pressing and releasing each
    // need a frame.
    in.mouse_down = true;
    gui.frame(body(), in);
    in.mouse_down = false;
    gui.frame(body(), in);
    EXPECT_FALSE(ed->wall_types_open);
    EXPECT_FALSE(ed->wall_types_edit);
    ed->wall_types_open = true;
    // Reopening makes a new working copy from the current list of two types; the edited name of
    // the old copy is lost.
    gui.frame(body());
    EXPECT_EQ(work().size(), 2u) << "opened again from the company's list";
}

TEST_F(WallTypesWindow, WithoutAdministratorRightsNothingCanBeChanged) {
    ed->can_edit_wall_types = false;
    // A learned value and an override are both there, so an administrator would be offered each of
    // these buttons. That they cannot be pressed is therefore due to the missing right and not to
    // missing data.
    ed->set_wall_learned_all({{"sia-beton", 12.26, 140}});
    ed->set_custom_wall_types({overridden("sia-beton", 25), own("eigen-a", 8)});
    open();
    EXPECT_FALSE(press("Wandtypen", {"Speichern"}));
    EXPECT_FALSE(press("Wandtypen", {"+ Eigener Typ"}));
    EXPECT_FALSE(press_builtin("sia-beton", "übernehmen"));
    EXPECT_FALSE(press_builtin("sia-beton", "Richtwert"));
    EXPECT_FALSE(press_own(1, "✖"));
    EXPECT_EQ(work(), ed->custom_wall_types);
}

}  // namespace
}  // namespace razad_test
