// The "Projekte" tab's list against the loopback server: the frame's flags, the rows as the server
// lists the projects, selection and the switch question, creation on the server (answered and
// refused) and offline, the create form's rules, and check-out and check-in from the bars.
#include <gtest/gtest.h>

#include <fstream>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include "app/projects/pane.h"
#include "app/sync/api_sync.h"
#include "app/sync/integration.h"
#include "app/sync/offline.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "projects.h"
#include "shared/json_read.h"

using namespace std::chrono_literals;
using namespace veriroz_razad::app;
namespace api = veriroz_razad::api;
using razad_shared::model::Project;
using razad_shared::model::ProjectInput;
using razad_shared::model::Role;
using razad_test::Reply;
using razad_test::window_named;

namespace {

// Administrator follows from the role or from the flag, and the flag does not take the
// technician's rights away. Offline mode counts as technician without any session, whereas no
// session while not offline gives no rights at all.
TEST(ProjectsTab, FlagsOfTheFrame) {
    // Returns an optional so that rows with a session and rows with std::nullopt fit the same
    // table column.
    auto session = [](Role role, bool admin) {
        api::Session s;
        s.user.role = role;
        s.user.is_admin = admin;
        return std::optional<api::Session>(s);
    };
    const struct {
        const char* what;
        bool offline;
        std::optional<api::Session> s;
        bool technician, administrator, online;
    } cases[] = {
        {"technician", false, session(Role::Technician, false), true, false, true},
        {"viewer", false, session(Role::Viewer, false), false, false, true},
        {"admin role", false, session(Role::Admin, false), false, true, true},
        {"technician with the admin flag", false, session(Role::Technician, true), true, true, true},
        {"offline mode", true, std::nullopt, true, false, false},
        {"logged out", false, std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        PaneFlags f = pane_flags(c.offline, c.s);
        EXPECT_EQ(f.technician, c.technician) << c.what;
        EXPECT_EQ(f.administrator, c.administrator) << c.what;
        EXPECT_EQ(f.online, c.online) << c.what;
    }
}

// Tabs and line breaks count as blanks too. Blanks around a real name do not matter for the rule.
TEST(ProjectsTab, OnlyANameWithMoreThanBlanksMayBeCreated) {
    const struct {
        std::string name;
        bool allowed;
    } cases[] = {{"", false}, {"   ", false}, {"\t \n", false}, {"A", true}, {"  Werkhof  ", true}};
    for (const auto& c : cases) {
        ProjectInput input;
        input.name = c.name;
        EXPECT_EQ(can_create(input), c.allowed) << "\"" << c.name << "\"";
    }
}

class ProjectList : public razad_test::ProjectsFixture {};

// Goes through both ways a click can end: at once while the open plan is unchanged, or as a
// waiting id while it has unsaved changes.
TEST_F(ProjectList, RowsShowTheServersListAndAClickSelects) {
    auto& a = online();
    // The order in which the server lists them is not assumed; the checks below take ids from
    // a.projects by row.
    for (const char* name : {"Schulhaus", "Werkhof", "Altersheim"}) add(name);
    load_list();
    ASSERT_EQ(a.projects.size(), 3u);
    step();
    step();
    // Copied before the click, so that the comparison does not depend on what the click does to
    // the list.
    const std::string second = a.projects[1].id;
    EXPECT_TRUE(hover(row_text(1))) << "the row shows the project's name";
    click(row_text(1));
    EXPECT_EQ(a.selected, std::optional<std::string>(second));
    EXPECT_EQ(a.editor.project_id, std::optional<std::string>(second)) << "the selection opens it in the editor";
    EXPECT_EQ(a.tab, Tab::Projekte);

    // Unsaved changes of the open plan: the switch waits for the question.
    a.editor.mark_changed();
    const std::string third = a.projects[2].id;
    click(row_text(2));
    EXPECT_EQ(a.selected, std::optional<std::string>(second));
    EXPECT_EQ(a.unsaved_prompt, std::optional<std::string>(third));
    EXPECT_TRUE(window_named("Ungespeicherte Änderungen"));
    click(row_text(0));
    EXPECT_EQ(a.unsaved_prompt, std::optional<std::string>(a.projects[0].id)) << "the later click replaces the waiting id";
    // Takes the question away without answering it, so that a prompt found after the next click
    // could only come from that click.
    a.unsaved_prompt.reset();
    click(row_text(1));
    EXPECT_FALSE(a.unsaved_prompt) << "the selected project again changes nothing";
}

// The bar is a second way to select, beside the text of the row.
TEST_F(ProjectList, TheLiveBarSelectsTheProject) {
    auto& a = online();
    add("Schulhaus");
    load_list();
    step();
    click(live_bar(0));
    EXPECT_EQ(a.selected, std::optional<std::string>(a.projects[0].id));
}

TEST_F(ProjectList, RefreshAsksForTheListAgain) {
    auto& a = online();
    step();
    ImGuiWindow* side = window_named("/##projects_side_");
    ASSERT_TRUE(side);
    // Added at the server only after the frame was drawn; the app gets to know of it through the
    // refresh.
    add("Neu auf dem Server");
    auto refresh = find("/##projects_side_", "⟳", {side->Pos.x + 4, side->Pos.y + 20}, {side->Pos.x + 296, side->Pos.y + 20});
    ASSERT_TRUE(refresh);
    click(*refresh);
    settle();
    ASSERT_EQ(a.projects.size(), 1u);
    EXPECT_EQ(a.projects[0].name, "Neu auf dem Server");
}

// Online the name is sent exactly as typed, unlike offline creation, which trims it. The form is
// checked before settle(), because it closes on submitting and not on the answer.
TEST_F(ProjectList, CreatedOnTheServerWithTheNameAsTyped) {
    auto& a = online();
    step();
    ImGuiWindow* side = window_named("/##projects_side_");
    ASSERT_TRUE(side);
    auto plus = find("/##projects_side_", "+", {side->Pos.x + 4, side->Pos.y + 20}, {side->Pos.x + 296, side->Pos.y + 20});
    ASSERT_TRUE(plus) << "a technician may create projects";
    click(*plus);
    ASSERT_TRUE(a.show_create);
    // The fields are set directly in the app's form instead of being typed through the widgets.
    a.project_form.name = "  Schulhaus Bümpliz ";
    a.project_form.customer_name = "Stadt Bern";
    a.project_form.threshold_dbm = -72;
    auto button = create_button();
    ASSERT_TRUE(button);
    // Drops the requests made so far, so that the POST found below belongs to this click.
    server.clear_seen();
    click(*button);
    EXPECT_FALSE(a.show_create) << "a submitted form closes";
    EXPECT_EQ(a.project_form, ProjectInput{}) << "and is empty";
    settle();
    std::vector<razad_test::Seen> seen = server.seen();
    // Searched by method, not taken from the end: after the creation the list is fetched again, so
    // the POST need not be the last request.
    auto post = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s.method == "POST"; });
    ASSERT_NE(post, seen.end());
    auto body = nlohmann::json::parse(post->body);
    EXPECT_EQ(body["name"], "  Schulhaus Bümpliz ") << "sent untrimmed";
    EXPECT_EQ(body["threshold_dbm"], -72);
    EXPECT_EQ(a.status, "Projekt \"  Schulhaus Bümpliz \" angelegt");
    ASSERT_EQ(a.projects.size(), 1u) << "the list is loaded again";
    EXPECT_FALSE(a.selected) << "not selected by itself";
}

TEST_F(ProjectList, ARefusedCreationSaysWhyAndStillClosesTheForm) {
    auto& a = online();
    // Has to be in place before the click, since the request goes out with it.
    server.answer("POST", "/api/projects", Reply::error(403, "Keine Berechtigung zum Anlegen"));
    a.show_create = true;
    a.project_form.name = "Werkhof";
    step();
    auto button = create_button();
    ASSERT_TRUE(button);
    click(*button);
    settle();
    // Looks for the server's reason inside the status, so that words around it may change.
    EXPECT_NE(a.status.find("Keine Berechtigung zum Anlegen"), std::string::npos) << a.status;
    EXPECT_FALSE(a.show_create);
    EXPECT_TRUE(a.project_form.name.empty());
    EXPECT_TRUE(a.projects.empty());
}

// The correction of the threshold and the lock on the button are both effects of drawing the form,
// hence a frame or a click before each check.
TEST_F(ProjectList, TheFormKeepsItsThresholdInRangeAndItsButtonNeedsAName) {
    auto& a = online();
    a.show_create = true;
    a.project_form.name = "x";
    step();
    step();
    ImGuiWindow* side = window_named("/##projects_side_");
    ASSERT_TRUE(side);
    // CursorMaxPos is the lowest point the content reached; beyond the window's lower edge the
    // button would need scrolling and could not be clicked at its place.
    EXPECT_LE(side->DC.CursorMaxPos.y, side->Pos.y + side->Size.y) << "the whole form is on the screen";
    // Found while the name is "x" and the button is usable. The same point is clicked further down
    // with blank names.
    auto button = create_button();
    ASSERT_TRUE(button);
    // Both limits, -100 and -50, are allowed. A value outside is not moved to the nearer limit but
    // goes back to -85: -120 gives -85, not -100.
    const struct {
        std::int32_t typed, shown;
    } thresholds[] = {{0, -85}, {-120, -85}, {-49, -85}, {-100, -100}, {-50, -50}, {-77, -77}};
    for (const auto& c : thresholds) {
        a.project_form.threshold_dbm = c.typed;
        step();
        EXPECT_EQ(a.project_form.threshold_dbm, c.shown) << c.typed;
    }
    for (const char* blank : {"", "   ", "\t"}) {
        a.project_form.name = blank;
        click(*button);
        EXPECT_TRUE(a.show_create) << "disabled for \"" << blank << "\"";
        EXPECT_EQ(a.requests_in_flight, 0u);
    }
    // The typed text survives closing the form with "+".
    a.project_form.name = "Halb getippt";
    // Closing and opening again is done through the flag. Only submitting empties the form; hiding
    // it must not.
    a.show_create = false;
    step();
    a.show_create = true;
    step();
    EXPECT_EQ(a.project_form.name, "Halb getippt");
}

// The flag alone is not enough to show the form: with show_create set and a name filled in, a
// viewer still gets neither "+" nor the create button.
TEST_F(ProjectList, OnlyTechniciansSeeThePlusAndTheForm) {
    auto& a = online(Role::Viewer);
    a.show_create = true;  // left open by an earlier user
    a.project_form.name = "x";
    step();
    ImGuiWindow* side = window_named("/##projects_side_");
    ASSERT_TRUE(side);
    EXPECT_FALSE(find("/##projects_side_", "+", {side->Pos.x + 4, side->Pos.y + 20}, {side->Pos.x + 296, side->Pos.y + 20}));
    EXPECT_FALSE(create_button());
    EXPECT_TRUE(find("/##projects_side_", "⟳", {side->Pos.x + 4, side->Pos.y + 20}, {side->Pos.x + 296, side->Pos.y + 20}))
        << "refreshing is for everybody";
}

// Offline the app makes the project itself, so id, trimming, time stamps, selection and the stored
// copy are checked here without settle(): all of it has to be done when the click returns.
TEST_F(ProjectList, OfflineCreationMakesASelectedLocalCopy) {
    auto& a = offline();
    ASSERT_TRUE(a.offline_store);
    a.show_create = true;
    // Filled by position, so the values depend on the member order of ProjectInput. The threshold
    // of -120 is out of range on purpose, and the last three values are ones the new project must
    // not take over.
    a.project_form = {"  Werkhof Nord ", "Gemeinde", "Dorfstrasse 1", "Prüfstelle X", "", -120, "A-17", "Halle 2", "bG9nbw=="};
    step();
    auto button = create_button();
    ASSERT_TRUE(button);
    click(*button);
    EXPECT_EQ(a.requests_in_flight, 0u) << "nothing goes to a server";
    ASSERT_EQ(a.projects.size(), 1u);
    const Project& p = a.projects[0];
    // Six characters of "local-" and 36 more, the length of a UUID written with hyphens.
    EXPECT_EQ(p.id.size(), 42u);
    EXPECT_TRUE(p.id.starts_with("local-"));
    EXPECT_EQ(p.name, "Werkhof Nord") << "stored trimmed";
    EXPECT_EQ(p.customer_name, "Gemeinde");
    EXPECT_EQ(p.address, "Dorfstrasse 1");
    EXPECT_EQ(p.inspector, "Prüfstelle X");
    // From -120, by the same range rule as in the form.
    EXPECT_EQ(p.threshold_dbm, -85);
    EXPECT_TRUE(p.order_number.empty() && p.building.empty() && !p.logo) << "not taken over";
    EXPECT_FALSE(p.created_at.empty());
    EXPECT_EQ(a.selected, std::optional<std::string>(p.id));
    EXPECT_EQ(a.status, "Projekt \"Werkhof Nord\" offline angelegt");
    // Read back from the store, to show that the project was really written and is not just in the
    // app's lists.
    std::optional<veriroz_razad::offline::OfflineProject> stored = a.offline_store->load(p.id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->is_new);
    // A project born on this device counts as checked out from the moment of its creation.
    EXPECT_EQ(stored->checked_out_at, p.created_at);
    ASSERT_FALSE(a.offline_copies.empty());
    EXPECT_EQ(a.offline_copies.front().project.id, p.id);

    // A second one goes to the top.
    a.project_form.name = "Zweites";
    a.create_project();
    ASSERT_EQ(a.projects.size(), 2u);
    EXPECT_EQ(a.projects[0].name, "Zweites");
}

// Creation fails in two ways, with no store and with one that cannot write. In both the project
// must not appear in the list, as it would exist nowhere else.
TEST_F(ProjectList, OfflineCreationWithoutAStoreChangesNothing) {
    auto& a = offline();
    a.offline_store.reset();
    a.project_form.name = "Werkhof";
    a.create_project();
    EXPECT_EQ(a.status, "Offline anlegen fehlgeschlagen: Kein Offline-Speicher verfügbar");
    EXPECT_TRUE(a.projects.empty());
    EXPECT_TRUE(a.offline_copies.empty());
    EXPECT_FALSE(a.selected);
    EXPECT_FALSE(a.show_create);
    EXPECT_TRUE(a.project_form.name.empty()) << "a submitted form ends empty also when it failed";

    // A store that cannot be written tells the store's message.
    a.offline_store = veriroz_razad::offline::OfflineStore(dir.path() / "datei");
    { std::ofstream(dir.path() / "datei") << "kein Ordner"; }
    a.project_form.name = "Werkhof";
    a.create_project();
    EXPECT_TRUE(a.status.starts_with("Offline anlegen fehlgeschlagen: ")) << a.status;
    // Must differ from the message for a missing store; otherwise the store's own reason would
    // have been lost.
    EXPECT_NE(a.status, "Offline anlegen fehlgeschlagen: Kein Offline-Speicher verfügbar");
    EXPECT_TRUE(a.projects.empty());
}

// One bar does both directions: without a copy it checks out, with a copy it checks in. The store
// and the lock at the server are looked at after each.
TEST_F(ProjectList, TheOfflineBarChecksOutAndInAndMovesTheSelection) {
    auto& a = online();
    const std::string first = add("Schulhaus");
    const std::string second = add("Werkhof");
    load_list();
    step();
    // The row is looked up by id, because the server decides the order of the list.
    const std::size_t row_of_second = a.projects[0].id == second ? 0 : 1;
    // Starts on the other project, so that the bar has a selection to move.
    a.select_now(first);
    click(offline_bar(row_of_second));
    EXPECT_EQ(a.selected, std::optional<std::string>(second)) << "the selection follows the bar";
    settle();
    ASSERT_TRUE(a.offline_store->load(second)) << "checked out onto this device";
    ASSERT_TRUE(server.project(second));
    EXPECT_EQ((*server.project(second))["locked_by"], anna_id);

    // The open plan of that project has unsaved changes: they go into the copy before the check-in.
    a.editor.mark_changed();
    step();
    server.clear_seen();
    click(offline_bar(row_of_second));
    // Checked before settle(): the unsaved plan has to be in the copy before the check-in reads
    // it, or the last edits would be missing from the upload.
    EXPECT_FALSE(a.editor.dirty) << "saved into the copy first";
    settle();
    EXPECT_FALSE(a.offline_store->load(second)) << "checked in: the copy goes";
    EXPECT_TRUE((*server.project(second))["locked_by"].is_null()) << "and the lock with it";
}

TEST_F(ProjectList, ACheckOutTheServerRefusesLeavesNoCopy) {
    auto& a = online();
    const std::string id = add("Schulhaus");
    load_list();
    step();
    // The braces stand for the project's id, so the refusal applies to the lock request of
    // whichever project is checked out.
    server.answer("POST", "/api/projects/{}/lock", Reply::error(409, "Projekt ist von Beat ausgecheckt"));
    click(offline_bar(0));
    settle();
    // The copy depends on the lock. One kept after a refusal would let two people edit the same
    // project.
    EXPECT_FALSE(a.offline_store->load(id));
    EXPECT_NE(a.status.find("Projekt ist von Beat ausgecheckt"), std::string::npos) << a.status;
}

TEST_F(ProjectList, ALockedProjectsBarsDoNothing) {
    auto& a = online();
    // Locked by somebody else and without a copy on this device, so neither bar has anything to
    // offer.
    add("Schulhaus", {{"locked_by", "u-beat"}, {"locked_by_name", "Beat"}});
    load_list();
    step();
    server.clear_seen();
    click(offline_bar(0));
    click(live_bar(0));
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_EQ(a.tab, Tab::Projekte);
    EXPECT_FALSE(a.selected) << "a bar that is not available does nothing";
}

// Covers a session that ends between drawing a frame and carrying out its output: carry_out_list()
// has to check again by itself.
TEST_F(ProjectList, WithoutASessionTheBarsSendNothing) {
    auto& a = online();
    add("Schulhaus");
    load_list();
    PaneOutput out;
    // One output carries a selection and a check-out for the same project; the first has to work
    // although the second cannot.
    out.clicked = out.action_id = a.projects[0].id;
    out.check_out = true;
    a.session.reset();
    a.carry_out_list(out);
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_EQ(a.selected, out.clicked) << "selecting needs no session";
}

}  // namespace

namespace {

TEST_F(ProjectList, ACheckInWhosePlansCannotBeReadKeepsTheCopy) {
    auto& a = online();
    // Without a store the copy's replaced plan cannot be read: nothing goes up, nothing is lost.
    veriroz_razad::offline::OfflineProject c = razad_test::offline_copy("p1", {"f1"});
    // Marks the plan of "f1" as replaced on this device, so the check-in has to read its file
    // before anything may be sent.
    c.changed_plans = {"f1"};
    a.offline_store.reset();
    // With the store gone, the app's lists are filled by hand; the row and its bar are drawn from
    // them.
    a.offline_copies = {c};
    a.projects = {c.project};
    step();
    server.clear_seen();
    click(offline_bar(0));
    settle();
    EXPECT_EQ(a.status,
              "Einchecken fehlgeschlagen, Änderungen bleiben auf diesem Gerät: Grundriss „Etage f1“ auf diesem Gerät "
              "nicht lesbar");
    ASSERT_EQ(a.offline_copies.size(), 1u);
    EXPECT_EQ(a.offline_copies[0].changed_plans, std::vector<std::string>{"f1"});
    // No request of any method may touch the lock: were it lifted now, others could change the
    // project while these changes are still waiting here.
    for (const auto& seen : server.seen()) EXPECT_NE(seen.path, "/api/projects/p1/lock") << seen.method;
}

// Anna checks "Schulhaus" out while the server tells no change number, so her copy has nothing to
// merge others' changes with, and moves wall a on this device. Meanwhile the administrator lifts her
// lock and moves wall b. The program's upload of her change sends nothing over that and opens the
// upload check with the reason (a refused check-in does the same); there she takes the server's wall b, keeps her wall a and confirms, and the next check-in
// (after "Delta-Liste", which its refusal names) brings her edit in beside the other one.
TEST_F(ProjectList, AnEditStrandedByALiftedLockComesInThroughTheUploadCheck) {
    namespace settings = razad_basis::settings;
    auto& a = online();
    server.add_user({"", "chef", "Chef-Passwort-12", "Chefin", "admin", std::nullopt});
    // Walls differ only in id and x1. Later Anna sets a to 0.4 and the administrator sets b to
    // 0.9, so the final comparison shows whose edit survived.
    auto wall = [](const char* id, double x1) {
        return nlohmann::json{{"id", id}, {"x1", x1}, {"y1", 0.0}, {"x2", 1.0}, {"y2", 0.5}, {"material", "brick"}};
    };
    const std::string id = add("Schulhaus", {{"walls", {wall("a", 0), wall("b", 0)}}});
    load_list();
    step();
    // Refuses only paths ending in "/delta", so the check-out itself succeeds but the copy gets no
    // base_seq. The faults are taken away once the check-out is through, as later steps need an
    // undisturbed server.
    server.set_faults([](const razad_test::Seen& r) {
        razad_test::Fault f;
        if (r.path.ends_with("/delta")) f.kind = razad_test::Fault::Refuse;
        return f;
    });
    click(offline_bar(0));
    settle();
    server.set_faults(nullptr);
    std::optional<veriroz_razad::offline::OfflineProject> copy = a.offline_store->load(id);
    ASSERT_TRUE(copy) << a.status;
    // The precondition of everything below: with a base the changes could be merged and the upload
    // check would not be needed.
    ASSERT_FALSE(copy->base_seq);
    // Wall a. The edit goes straight into the stored copy, past the editor, so the change mark and
    // a new time have to be set here as well.
    copy->project.walls[0].x1 = 0.4;  // saved on this device
    copy->floor_changed = true;
    copy->project.updated_at = "2024-05-17T09:00:00Z";
    ASSERT_TRUE(a.offline_store->save(*copy));

    // Anna's session with another token: the connection data stays, but the server sees the
    // administrator.
    api::Session chef = *a.session;
    chef.token = server.token_for("chef");
    auto http = api::make_client();
    ASSERT_TRUE(http);
    veriroz_razad::http::Call lift(veriroz_razad::http::Method::Delete, *api::lock_url(chef, id));
    lift.bearer = chef.token;
    ASSERT_TRUE(api::send_json<Project>(*http, std::move(lift)));
    // Reads the server's present state on every call; value() throws if the project cannot be
    // parsed, which fails the test at that point.
    auto on_server = [&] { return razad_shared::json::from_text<Project>(server.project(id)->dump()).value(); };
    // Begins with the walls as they are at the server, so "theirs" holds a at 0 and b at 0.9. It
    // also serves as the expected state for as long as Anna's edit is kept out.
    std::vector<razad_shared::model::Wall> theirs = on_server().walls;
    theirs[1].x1 = 0.9;
    ASSERT_TRUE(api::save_floor_plan(*http, chef, id, std::nullopt, theirs, {}, {}, {}));

    // The program sees the saved change and uploads it by itself: refused, the lock being gone and
    // the copy without a base to merge with.
    const std::string lost = "Die Sperre des Projekts ist nicht mehr gesetzt; nichts hochgeladen, damit Änderungen "
                             "anderer nicht überschrieben werden";
    // The store was changed behind the app's back; without reading the list again the app would go
    // on with the copy as it was checked out.
    a.offline_copies = a.offline_store->list();
    step();
    settle();
    EXPECT_EQ(a.offline_store->load(id)->push_problem, lost);
    EXPECT_EQ(on_server().walls, theirs) << "nothing of the other's went";

    // The upload check opens by itself with the reason and the server's state.
    step();
    settle();
    step();
    ASSERT_TRUE(a.integration);
    EXPECT_EQ(a.integration->reason, "Der Server hat den letzten Upload abgelehnt: " + lost);
    ASSERT_TRUE(a.integration->server);
    auto body = [&] {
        ImGui::GetIO().DisplaySize = {1280, 820};
        app->update(window);
    };
    // The row number is part of the button's ImGui id and depends on the order of the rows, so it
    // is looked up by wall. A result of -1 means that there is no such row.
    auto row_of = [&](const char* wall_id) {
        for (std::size_t i = 0; i < a.integration->rows.size(); ++i)
            if (a.integration->rows[i].id == wall_id) return static_cast<int>(i);
        return -1;
    };
    const int b = row_of("b");
    ASSERT_GE(b, 0);
    // Only wall b is decided by hand. Wall a's row is left alone and keeps her value, as the final
    // state with 0.4 shows.
    ASSERT_TRUE(razad_test::press_item(*gui, body, "###integration/rows", [&] {
        return razad_test::item_id(window_named("###integration/rows"), {"grid", b, "Server"});
    })) << "wall b: the server's";
    ASSERT_TRUE(razad_test::press_item(*gui, body, "###integration", {"Übernehmen und hochladen"}));
    EXPECT_FALSE(a.integration);
    settle();

    // Under "Legacy" the check-in says what brings it in; with "Delta-Liste" it goes up merged.
    click(offline_bar(0));
    settle();
    EXPECT_NE(a.status.find("Delta-Liste"), std::string::npos) << a.status;
    EXPECT_EQ(on_server().walls, theirs);
    // Loaded, changed and saved as a whole, so that the other settings keep their values. The
    // running app has to follow the new setting at the next check-in.
    settings::Settings s = settings::Settings::load();
    s.delta_sync = true;
    settings::Settings::save(s);
    click(offline_bar(0));
    settle();
    EXPECT_FALSE(a.offline_store->load(id)) << a.status;
    // Both edits together: a at 0.4 from Anna and b at 0.9 from the administrator. Either one
    // alone would mean that the other was overwritten.
    std::vector<razad_shared::model::Wall> both = theirs;
    both[0].x1 = 0.4;
    EXPECT_EQ(on_server().walls, both);
    EXPECT_TRUE((*server.project(id))["locked_by"].is_null());
}

}  // namespace

namespace {

// The three drags build on each other: each starts at the width the one before left, so their
// order matters.
TEST_F(ProjectList, TheSidePanelIsDraggedBetweenItsLimits) {
    online();
    step();
    step();
    ImGuiWindow* side = window_named("/##projects_side_");
    ASSERT_TRUE(side);
    EXPECT_FLOAT_EQ(side->Size.x, 300) << "300 points at first";
    // Takes hold of the right edge at its present place, moves it to the wanted width and returns
    // the width after releasing. The window is looked up anew because the edge moves between
    // calls.
    auto drag = [&](float to) {
        ImGuiWindow* s = window_named("/##projects_side_");
        HeadlessInput in;
        in.mouse = {s->Pos.x + s->Size.x, s->Pos.y + 300};
        step(in);
        in.mouse_down = true;
        step(in);
        // Approaches in halves, as a hand would over several frames: from 300 to 400 it passes
        // 350, 375, 387.5 and 393.75.
        for (int i = 0; i < 4; ++i) {
            in.mouse.x += (to - in.mouse.x) / 2;
            step(in);
        }
        // Halving never quite arrives, so the last move sets the exact target; 400 could not be
        // compared otherwise.
        in.mouse.x = to;
        step(in);
        in.mouse_down = false;
        step(in);
        step(in);
        return window_named("/##projects_side_")->Size.x;
    };
    EXPECT_FLOAT_EQ(drag(400), 400);
    EXPECT_FLOAT_EQ(drag(0), 96) << "never narrower than 96 points";
    // On a screen 1280 points wide this leaves a panel of 1184 points.
    EXPECT_FLOAT_EQ(drag(1280), 1280 - 96) << "the details keep 96 points";
}

}  // namespace

// Drawing happens on demand, so a bar that moves has to ask for its next frame, and one that
// stands still must not, or an idle program would keep drawing.
TEST_F(ProjectList, OnlyAPulsingLiveBarOnScreenAsksForFrames) {
    const struct {
        const char* what;
        nlohmann::json extra;
        bool pulses;
    } cases[] = {
        {"a project open for live work", {{"id", "p-schule"}}, true},
        {"a project locked by somebody else",
         {{"id", "p-schule"}, {"locked_by", "u-beat"}, {"locked_by_name", "Beat Meier"}}, false},
    };
    // Both cases share one app. The locked one therefore also shows that the pulsing ends once the
    // reloaded list brings the lock.
    auto& a = online();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        add("Schulhaus", c.extra);  // the same id: it replaces the project on the server
        load_list();
        ASSERT_EQ(a.projects.size(), 1u);
        step();
        step();
        clock.advance(100ms);  // what the frames before asked for is due and served by the next one
        // Called by hand because the frame is run directly here. Requests already due count as
        // served, so that wait_time() afterwards reflects what the next frame asks for.
        repaint->frame_started();
        step();
        // Empty when no frame is wanted at all, so the pulsing case has to assert a value before
        // it reads one.
        const auto wait = repaint->wait_time();
        if (c.pulses) {
            ASSERT_TRUE(wait);
            EXPECT_LE(*wait, 60ms) << "the bar keeps pulsing";
        } else {
            // A distant request is allowed, since other parts may want an occasional frame; what
            // must not appear is a steady one.
            EXPECT_TRUE(!wait || *wait > 1s) << "nothing moves: no frame within the next second";
        }
    }
}
