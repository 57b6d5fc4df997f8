// The whole "Projekte" tab as a user works with it: whole frames of the application against the
// loopback server, logged in as a technician, every button, field and bar reached with the pointer
// where the frame drew it, and the server's state checked after each step.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <imgui_internal.h>
#include <initializer_list>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/sync/offline.h"
#include "planer/editor/lib.h"
#include "projects.h"

using namespace veriroz_razad::app;
using razad_shared::model::Role;
using razad_test::window_named;

namespace {

using razad_test::IdPart;

class ProjectsTabByHand : public razad_test::ProjectsFixture {
protected:
    // Anna, a technician; "Schulhaus" with her manage rights and "Werkhof" on the server, the
    // list loaded (with it the known inspectors).
    RazadApp& start_session() {
        auto& a = online(Role::Technician);
        const nlohmann::json manage = {{"level", "manage"}, {"export", true}, {"share", true}, {"web", true}};
        school = add("Schulhaus", {{"customer_name", "Stadt Bern"}, {"my_access", manage}});
        add("Werkhof", {{"my_access", manage}});
        load_list();
        step();
        step();
        return a;
    }

    // The scrolling area of the detail pane (the inner of the two windows of that name).
    static ImGuiWindow* detail_window() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            const std::string_view name = w->Name;
            const auto first = name.find("##project_detail");
            if (w->Active && first != std::string_view::npos &&
                name.find("##project_detail", first + 1) != std::string_view::npos)
                return w;
        }
        return nullptr;
    }
    static ImGuiWindow* side_window() { return window_named("/##projects_side_"); }
    // The popup open in the last frame.
    static ImGuiWindow* popup_window() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) return w;
        return nullptr;
    }

    static ImGuiID id_of(ImGuiWindow* w, std::initializer_list<IdPart> path) { return razad_test::item_id(w, path); }

    // The screen rectangle of the item in the window `which` as the next frame draws it, none when
    // it is not drawn.
    std::optional<ImRect> locate(ImGuiWindow* (*which)(), std::initializer_list<IdPart> path) {
        ImGuiWindow* w = which();
        if (!w) return std::nullopt;
        razad_test::measure_item(w, id_of(w, path));
        step();
        w = which();
        if (!w) return std::nullopt;
        return razad_test::measured_item(w);
    }

    // Where the pointer is over the item: scrolled into view with the wheel when it lies outside
    // the window, and hovered there (checked); none when it is not drawn or cannot be hovered.
    std::optional<ImVec2> reach(ImGuiWindow* (*which)(), std::initializer_list<IdPart> path) {
        for (int turn = 0; turn < 60; ++turn) {
            std::optional<ImRect> rect = locate(which, path);
            ImGuiWindow* w = which();
            if (!rect || !w) return std::nullopt;
            const ImRect& view = w->InnerClipRect;
            if (rect->Min.y >= view.Min.y && rect->Max.y <= view.Max.y) {
                HeadlessInput in;
                in.mouse = rect->GetCenter();
                step(in);
                step(in);
                if (ImGui::GetHoveredID() != id_of(which(), path)) return std::nullopt;
                return in.mouse;
            }
            HeadlessInput in;
            in.mouse = view.GetCenter();
            in.wheel = rect->Max.y > view.Max.y ? -1.0f : 1.0f;
            step(in);
        }
        return std::nullopt;
    }

    // Clicks the item (see `reach`); false when it is not there.
    bool press(ImGuiWindow* (*which)(), std::initializer_list<IdPart> path) {
        std::optional<ImVec2> at = reach(which, path);
        if (!at) return false;
        click(*at);
        return true;
    }

    // Types `text` into the field under the pointer, after selecting what it holds.
    void type(ImVec2 field, const char* text) {
        click(field);
        ImGui::GetIO().KeyMap[ImGuiKey_A] = GLFW_KEY_A;
        HeadlessInput in;
        in.mouse = field;
        in.ctrl = true;
        in.keys = {GLFW_KEY_A};
        step(in);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        step(HeadlessInput{field});
    }

    const razad_shared::model::Project* listed(const std::string& name) const {
        auto it = std::find_if(app->projects.begin(), app->projects.end(), [&](const auto& p) { return p.name == name; });
        return it == app->projects.end() ? nullptr : &*it;
    }
    std::size_t row_of(const std::string& id) const {
        auto it = std::find_if(app->projects.begin(), app->projects.end(), [&](const auto& p) { return p.id == id; });
        return static_cast<std::size_t>(it - app->projects.begin());
    }
    bool has_copy(const std::string& id) const {
        return std::any_of(app->offline_copies.begin(), app->offline_copies.end(),
                           [&](const auto& c) { return c.project.id == id; });
    }
    void select(const std::string& id) {
        click(row_text(row_of(id)));
        step();
    }
    // Opens the access section of "Schulhaus" and waits for its lists.
    bool open_access() {
        if (!press(detail_window, {"project_access", school, "Zugriff (Gruppen und Web-App)"})) return false;
        settle();
        step();
        return true;
    }
    static ImGuiWindow* people_window() { return window_named("/people_"); }
    // Opens the menu of persons to add; true when it is offered.
    bool offer_people() {
        if (!press(detail_window, {"project_access", school, school, "Person hinzufügen …"})) return false;
        step();
        return people_window() != nullptr;
    }

    std::string school;
};

TEST_F(ProjectsTabByHand, RowClickShowsTheProjectAndTheFloorPlanOpensIt) {
    auto& a = start_session();
    ASSERT_TRUE(listed("Schulhaus") && listed("Werkhof")) << "the list shows the server's projects";
    select(school);
    EXPECT_EQ(a.selected, std::optional<std::string>(school));
    ASSERT_TRUE(reach(detail_window, {"Grundriss öffnen"})) << "the detail pane shows the project's actions";
    EXPECT_TRUE(detail_window()) << "the detail pane is drawn";

    ASSERT_TRUE(press(detail_window, {"Grundriss öffnen"}));
    EXPECT_EQ(a.tab, Tab::Grundriss);
    EXPECT_EQ(a.editor.project_id, std::optional<std::string>(school));
}

TEST_F(ProjectsTabByHand, CreateFormMakesTheProjectOnTheServer) {
    auto& a = start_session();
    ASSERT_TRUE(press(side_window, {"+"}));
    ASSERT_TRUE(a.show_create);
    step();
    auto name = reach(side_window, {"##name"});
    ASSERT_TRUE(name);
    type(*name, "Altersheim Lindenhof");
    EXPECT_EQ(a.project_form.name, "Altersheim Lindenhof");
    ASSERT_TRUE(press(side_window, {"Projekt anlegen"}));
    EXPECT_FALSE(listed("Altersheim Lindenhof")) << "only the server's answer brings it";
    settle();
    step();
    EXPECT_TRUE(listed("Altersheim Lindenhof"));
    EXPECT_EQ(a.status, "Projekt \"Altersheim Lindenhof\" angelegt");
}

// The frames the program's loop runs on its own after a quick click on "+" draw the form in its
// final layout, its button included, and the next click at the drawn name field lands there. (No
// projects: their pulsing "Live" bars would change every picture.)
TEST_F(ProjectsTabByHand, TheFormOpenedByAQuickClickIsDrawnFinishedAndTheNextClickHitsItsField) {
    auto& a = online(Role::Technician);
    load_list();
    step();
    step();
    const auto plus = reach(side_window, {"+"});
    ASSERT_TRUE(plus);
    give({HeadlessInput{*plus}});
    loop_frames();
    quick_click(*plus);
    ASSERT_TRUE(a.show_create);
    EXPECT_EQ(next_picture(), shown) << "the screen already shows what another frame would draw";
    EXPECT_TRUE(create_button()) << "\"Projekt anlegen\" is on the screen";
    const auto name = reach(side_window, {"##name"});
    ASSERT_TRUE(name);
    quick_click(*name);
    EXPECT_EQ(ImGui::GetActiveID(), id_of(side_window(), {"##name"})) << "the click lands in the name field";
}

TEST_F(ProjectsTabByHand, ProjectDataChangedReachesServerAndList) {
    auto& a = start_session();
    select(school);
    ASSERT_TRUE(press(detail_window, {"project_data", school, "Projektdaten bearbeiten"}));
    auto customer = reach(detail_window, {"project_data", school, school, "project_data_grid", "##customer"});
    ASSERT_TRUE(customer);
    type(*customer, "Gemeinde Köniz");
    ASSERT_TRUE(press(detail_window, {"project_data", school, school, "Speichern"}));
    EXPECT_EQ(a.status, "Projektdaten werden gespeichert …");
    settle();
    step();
    EXPECT_EQ(server.project(school)->value("customer_name", ""), "Gemeinde Köniz");
    ASSERT_TRUE(listed("Schulhaus"));
    EXPECT_EQ(listed("Schulhaus")->customer_name, "Gemeinde Köniz") << "the list is loaded again";
}

TEST_F(ProjectsTabByHand, CopyThenLiftProtectionAndDeleteTheCopy) {
    auto& a = start_session();
    select(school);
    ASSERT_TRUE(press(detail_window, {"Projekt kopieren"}));
    settle();
    step();
    const auto* copy = listed("Schulhaus (Kopie)");
    ASSERT_TRUE(copy) << "the copy appears";
    EXPECT_EQ(a.status, "Projekt \"Schulhaus (Kopie)\" angelegt");
    const std::string copy_id = copy->id;
    ASSERT_TRUE(server.project(copy_id));

    select(copy_id);
    ASSERT_EQ(a.selected, std::optional<std::string>(copy_id));
    ASSERT_TRUE(press(detail_window, {"Löschschutz aufheben###delete_unlock"}));
    ASSERT_TRUE(a.delete_unlock);
    ASSERT_TRUE(press(detail_window, {"Projekt löschen …"}));
    EXPECT_EQ(a.delete_prompt, std::optional<std::string>(copy_id));
    step();
    auto confirm = dialog_button("Projekt löschen", "Endgültig löschen");
    ASSERT_TRUE(confirm) << "the dialog asks";
    click(*confirm);
    EXPECT_FALSE(a.delete_prompt);
    settle();
    step();
    EXPECT_FALSE(server.project(copy_id)) << "gone from the server";
    EXPECT_FALSE(listed("Schulhaus (Kopie)")) << "and from the list";
    EXPECT_TRUE(listed("Schulhaus"));
}

TEST_F(ProjectsTabByHand, AccessGetsAGroupAndIsSaved) {
    auto& a = start_session();
    const std::string group = server.add_group("Elektro Team");
    select(school);
    ASSERT_TRUE(open_access());
    ASSERT_TRUE(a.access) << "the access list is loaded";
    ASSERT_TRUE(press(detail_window, {"project_access", school, school, "Gruppe hinzufügen …"}));
    step();
    ASSERT_TRUE(popup_window()) << "the groups are offered";
    ASSERT_TRUE(press(popup_window, {0, "Elektro Team"}));
    ASSERT_EQ(a.access->second.groups.size(), 1u);
    ASSERT_TRUE(press(detail_window, {"project_access", school, school, "Zugriff speichern"}));
    EXPECT_EQ(a.status, "Zugriff wird gespeichert …");
    settle();
    step();
    EXPECT_EQ(a.status, "Zugriff gespeichert");
    std::vector<razad_test::Seen> seen = server.seen();
    auto put = std::find_if(seen.rbegin(), seen.rend(), [&](const razad_test::Seen& s) {
        return s.method == "PUT" && s.path == "/api/projects/" + school + "/access";
    });
    ASSERT_NE(put, seen.rend());
    const auto body = nlohmann::json::parse(put->body);
    ASSERT_EQ(body["groups"].size(), 1u);
    EXPECT_EQ(body["groups"][0]["group_id"], group);
}

TEST_F(ProjectsTabByHand, InspectorDraggedOntoTheField) {
    auto& a = start_session();
    select(school);
    ASSERT_FALSE(a.inspectors.empty());
    const std::string anna = "+ Anna Muster";
    auto chip = reach(detail_window, {"inspector", anna_id, anna});
    ASSERT_TRUE(chip) << "anna is offered";
    // Pressed on the chip, then moved up with the button held until the field takes the chip.
    HeadlessInput in;
    in.mouse = *chip;
    in.mouse_down = true;
    step(in);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    bool taken = false;
    for (int i = 0; i < 60 && !taken; ++i) {
        in.mouse.y -= 3;
        step(in);
        taken = g.DragDropActive && g.DragDropAcceptIdCurr != 0;
    }
    ASSERT_TRUE(taken) << "the field lights up under the dragged chip";
    in.mouse_down = false;
    step(in);
    step();
    settle();
    step();
    const auto server_side = server.project(school)->value("inspectors", nlohmann::json::array());
    ASSERT_EQ(server_side.size(), 1u);
    EXPECT_EQ(server_side[0]["user_id"], anna_id);
    ASSERT_TRUE(listed("Schulhaus"));
    ASSERT_EQ(listed("Schulhaus")->inspectors.size(), 1u);
    EXPECT_EQ(listed("Schulhaus")->inspectors[0].user_id, anna_id);
}

// The field is drawn before the chips, so a drag shows on it only from the frame after the
// pointer, held, has moved past the drag threshold; the field takes the chip in a frame with the
// button still held over it, and the release in the next frame drops it.
TEST_F(ProjectsTabByHand, ADropNeedsAHeldFrameOverTheField) {
    const struct {
        const char* what;
        int held_over_field;  // frames with the button held over the field before the release
        bool assigned;
    } cases[] = {
        {"released where it arrives", 0, false},
        {"held one frame: the payload appears only now", 1, false},
        {"held two frames", 2, true},
    };
    auto& a = start_session();
    select(school);
    const std::string anna = "+ Anna Muster";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.add_project({{"id", school}, {"name", "Schulhaus"}, {"inspectors", nlohmann::json::array()}});
        load_list();
        step();
        auto chip = reach(detail_window, {"inspector", anna_id, anna});
        ASSERT_TRUE(chip);
        // The field is the frame right above the line "Verfügbare Prüfer …" over the chips.
        const ImVec2 field{chip->x, chip->y - 2 * ImGui::GetFrameHeightWithSpacing()};
        HeadlessInput in;
        in.mouse = *chip;
        in.mouse_down = true;
        step(in);
        in.mouse = field;
        for (int i = 0; i < c.held_over_field; ++i) step(in);
        in.mouse_down = false;
        step(in);
        step();
        settle();
        step();
        EXPECT_EQ(server.project(school)->value("inspectors", nlohmann::json::array()).size(), c.assigned ? 1u : 0u);
    }
    EXPECT_TRUE(a.selected);
}

TEST_F(ProjectsTabByHand, CheckOutAndInFromTheOfflineBar) {
    start_session();
    click(offline_bar(row_of(school)));
    settle();
    step();
    EXPECT_TRUE(has_copy(school)) << "checked out: a copy here";
    EXPECT_EQ(server.project(school)->value("locked_by", nlohmann::json()), anna_id) << "locked at the server for anna";

    click(offline_bar(row_of(school)));
    settle();
    step();
    EXPECT_FALSE(has_copy(school)) << "checked in: the copy is gone";
    EXPECT_TRUE(server.project(school)->value("locked_by", nlohmann::json()).is_null()) << "and the lock released";
}

}  // namespace

namespace {

TEST_F(ProjectsTabByHand, LiveBarOpensThePlanAndTheCopyIsDiscardedThroughTheDialog) {
    auto& a = start_session();
    click(live_bar(row_of(school)));
    EXPECT_EQ(a.tab, Tab::Grundriss) << "the live bar opens the plan";
    EXPECT_EQ(a.editor.project_id, std::optional<std::string>(school));
    a.tab = Tab::Projekte;
    step();

    click(offline_bar(row_of(school)));
    settle();
    step();
    ASSERT_TRUE(has_copy(school));
    ASSERT_TRUE(press(detail_window, {"Lokale Kopie verwerfen …"}));
    step();
    auto discard = dialog_button("Lokale Kopie verwerfen", "Verwerfen");
    ASSERT_TRUE(discard);
    click(*discard);
    settle();
    step();
    EXPECT_FALSE(has_copy(school));
    EXPECT_TRUE(server.project(school)->value("locked_by", nlohmann::json()).is_null()) << "released at the server";
    EXPECT_EQ(a.selected, std::optional<std::string>(school));

    ASSERT_TRUE(press(detail_window, {"Gästelink erstellen"}));
    settle();
    step();
    EXPECT_EQ(a.status, "Kundenlink erstellt (nur Messdaten, ohne Adresse und Prüfer)");
    EXPECT_TRUE(a.share_link) << "the link is shown once";
}


TEST_F(ProjectsTabByHand, PersonAddedAndRemovedAndThresholdSaved) {
    auto& a = start_session();
    select(school);
    ASSERT_TRUE(open_access());
    ASSERT_TRUE(offer_people()) << "the persons are offered";
    ASSERT_TRUE(press(people_window, {0, "Anna Muster (anna)"}));
    step();
    EXPECT_FALSE(popup_window()) << "a choice closes the menu";
    ASSERT_EQ(a.access->second.users.size(), 1u);
    EXPECT_EQ(a.access->second.users[0].user_id, anna_id);
    ASSERT_TRUE(press(detail_window, {"project_access", school, school, "access_users", 0, "Entfernen"}));
    EXPECT_TRUE(a.access->second.users.empty());

    // The threshold dragged 40 pixels to the right: 10 dB more, then saved.
    auto threshold = reach(detail_window, {"##threshold"});
    ASSERT_TRUE(threshold);
    HeadlessInput in;
    in.mouse = *threshold;
    in.mouse_down = true;
    step(in);
    for (int i = 0; i < 10; ++i) {
        in.mouse.x += 4;
        step(in);
    }
    in.mouse_down = false;
    step(in);
    ASSERT_TRUE(press(detail_window, {"Speichern"}));
    settle();
    step();
    EXPECT_EQ(server.project(school)->value("threshold_dbm", 0), -75);
    EXPECT_EQ(a.status, "Projekt \"Schulhaus\" gespeichert");
}

TEST_F(ProjectsTabByHand, TheNextLoginSeesNothingOfThePreviousDrafts) {
    auto& a = start_session();
    select(school);
    ASSERT_TRUE(open_access());
    ASSERT_TRUE(offer_people());
    ASSERT_TRUE(press(people_window, {0, "Anna Muster (anna)"}));
    ASSERT_EQ(a.access->second.users.size(), 1u) << "added, not saved";

    a.logout();
    settle();
    // The next user of this machine logs in and looks at the same project.
    a.session = session_for(server.base(), Role::Technician);
    a.session->token = server.token_for("anna");
    a.session->user.id = anna_id;
    load_list();
    step();
    step();
    const std::size_t asked_before = server.seen().size();
    select(school);
    ASSERT_TRUE(press(detail_window, {"project_access", school, "Zugriff (Gruppen und Web-App)"}));
    EXPECT_TRUE(!a.access || a.access->second.users.empty()) << "the unsaved person of the previous login";
    settle();
    step();
    ASSERT_TRUE(a.access) << "the access list is loaded again";
    EXPECT_TRUE(a.access->second.users.empty());
    const std::vector<razad_test::Seen> seen = server.seen();
    EXPECT_TRUE(std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(asked_before), seen.end(), [&](const auto& s) {
        return s.method == "GET" && s.path == "/api/projects/" + school + "/access";
    }));
}

}  // namespace
