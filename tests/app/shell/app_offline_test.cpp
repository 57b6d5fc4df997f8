// The application with the offline copies of this device: offline work from the login screen,
// copies at login and logout, plan replacement in a copy, and leftovers of older versions.
#include <gtest/gtest.h>

#include "app/sync/offline.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "shell.h"
#include "support/api_server.h"
#include "support/windows.h"

using namespace veriroz_razad::app;
using razad_shared::model::Floor;
using razad_shared::model::Project;
using veriroz_razad::offline::OfflineProject;
using veriroz_razad::offline::OfflineStore;

namespace {

class AppOffline : public razad_test::AppFixture {
protected:
    static OfflineProject copy(std::string id, std::vector<std::string> floors = {}) {
        return razad_test::offline_copy(std::move(id), std::move(floors));
    }
    OfflineStore store(const std::string& server, const std::string& user = "anna") {
        return *OfflineStore::open(server, user);
    }
    razad_test::ApiServer server;
};

}  // namespace

TEST_F(AppOffline, OfflineWorkTakesTheKeptCopiesAlong) {
    OfflineStore mine = store("https://server.example.ch");
    OfflineStore kept = mine.cache_store();
    OfflineProject with_plan = copy("p1", {"f1", "f2"});
    with_plan.project.floors[0].has_plan = true;
    ASSERT_TRUE(kept.save(with_plan));
    ASSERT_TRUE(kept.save_floor_plan("p1", "f1", "png-bytes"));
    OfflineProject locked = copy("p2");
    locked.project.locked_by = "u7";
    ASSERT_TRUE(kept.save(locked));
    OfflineProject older = copy("p3");
    older.project.name = "im Speicher";
    ASSERT_TRUE(mine.save(older));
    older.project.name = "im Zwischenspeicher";
    ASSERT_TRUE(kept.save(older));

    auto& a = start();
    a.login_server = " HTTPS://Server.example.ch/ ";
    a.login_user = "Anna";
    // The projects offline work lists, for the server and user as typed: p3 once, though it has a
    // copy and a kept copy, and not p2, which someone holds locked.
    EXPECT_EQ(a.offline_count(), 2u);
    a.login_user = "bert";
    EXPECT_EQ(a.offline_count(), 0u);
    a.login_user = "anna";
    a.start_offline();

    EXPECT_TRUE(a.offline_mode);
    ASSERT_EQ(a.offline_copies.size(), 2u);
    ASSERT_EQ(a.projects.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(a.projects[i].id, a.offline_copies[i].project.id);
    EXPECT_EQ(mine.load_floor_plan("p1", "f1"), "png-bytes");
    EXPECT_FALSE(mine.load("p2"));  // locked by someone: stays in the cache
    EXPECT_EQ(mine.load("p3")->project.name, "im Speicher");  // the store's own copy wins
    EXPECT_TRUE(kept.load("p1"));  // the cache keeps its copy
    EXPECT_TRUE(a.can_edit(a.projects[0]));  // offline, a copy may be edited
}

// The login card's offline button counts the projects that offline work lists, and follows the
// copy files while the card is shown.
TEST_F(AppOffline, TheOfflineButtonCountsTheProjectsOfflineWorkLists) {
    OfflineStore mine = store(server.base());
    ASSERT_TRUE(mine.save(copy("p1")));
    ASSERT_TRUE(mine.cache_store().save(copy("p1")));  // checked out, and kept from before
    OfflineProject locked = copy("p2");
    locked.project.locked_by = "u7";
    ASSERT_TRUE(mine.cache_store().save(locked));
    auto& a = start();
    a.login_server = server.base();
    a.login_user = "anna";
    const auto button_shown = [&](const char* label) {
        return razad_test::locate_item(*gui, [&] { a.update(window); }, "##login", {label}).has_value();
    };
    EXPECT_TRUE(button_shown("Offline arbeiten (1 Projekt verfügbar)"));

    ASSERT_TRUE(mine.cache_store().save(copy("p4")));
    EXPECT_TRUE(button_shown("Offline arbeiten (1 Projekt verfügbar)")) << "the files are looked at every 2 s";
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(button_shown("Offline arbeiten (2 Projekte verfügbar)"));

    a.start_offline();
    EXPECT_EQ(a.offline_copies.size(), 2u);
}

// A copy file renamed or copied over by hand holds another project than the one it is stored for:
// it is neither listed nor opened, neither as the project of its name nor as the one it holds.
TEST_F(AppOffline, ACopyFileHoldingAnotherProjectIsNotOffered) {
    OfflineStore mine = store(server.base());
    const auto holding = [](const char* id) {
        return std::string(R"({"project":{"id":")") + id +
               R"(","name":"N","customer_name":"C","address":"A","inspector":"I","description":"D",)"
               R"("created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}})";
    };
    ASSERT_TRUE(veriroz_razad::offline::write_sealed(mine.dir() / "p1.project", holding("p2")));
    ASSERT_TRUE(veriroz_razad::offline::write_sealed(mine.dir() / "p2.project", holding("p3")));
    ASSERT_TRUE(mine.save_floor_plan("p2", "main", "plan of the file named p2"));
    ASSERT_TRUE(mine.save(copy("p9")));

    auto& a = start();
    a.login_server = server.base();
    a.login_user = "anna";
    EXPECT_EQ(a.offline_count(), 1u);
    a.start_offline();
    ASSERT_EQ(a.projects.size(), 1u);
    EXPECT_EQ(a.projects[0].id, "p9");
    for (const char* id : {"p1", "p2", "p3"}) {
        a.select_now(id);
        EXPECT_FALSE(a.editor.project_id) << id;
        EXPECT_EQ(a.offline_copies.load(a.offline_store, id).error(), "Projekt ist nicht offline vorhanden") << id;
    }
    EXPECT_EQ(mine.count(), 3u) << "the files stay as they are";
}

TEST_F(AppOffline, WithoutConfigurationFolderOfflineWorkIsEmpty) {
    razad_test::ScopedEnv no_appdata{"APPDATA", std::nullopt};
    razad_test::ScopedEnv no_xdg{"XDG_CONFIG_HOME", std::nullopt};
    razad_test::ScopedEnv no_home{"HOME", std::nullopt};
    auto& a = start();
    a.login_server = "https://server.example.ch";
    EXPECT_EQ(a.offline_count(), 0u);
    a.start_offline();
    EXPECT_TRUE(a.offline_mode);
    EXPECT_TRUE(a.projects.empty());
    EXPECT_FALSE(a.offline_store);
}

TEST_F(AppOffline, LoginListsTheCopiesAndLogoutWipesUnchangedOnes) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    OfflineStore mine = store(server.base());
    OfflineProject changed = copy("p3");
    changed.floor_changed = true;
    for (const OfflineProject& c : {copy("p1"), copy("p2"), changed}) ASSERT_TRUE(mine.save(c));
    auto settings = Settings::load();
    settings.wipe_on_logout = true;
    Settings::save(settings);

    auto& a = start();
    a.login_server = server.base();
    a.login_user = "anna";
    a.login_password = "geheim123";
    a.submit_login();
    answer();
    ASSERT_TRUE(a.session);
    EXPECT_EQ(a.offline_copies.size(), 3u);
    answers(2);

    server.clear_seen();
    a.logout();
    EXPECT_EQ(a.status,
              "Abgemeldet. 2 Projekte vom Gerät entfernt, 1 mit Änderungen bleibt verschlüsselt bis zum Einchecken.");
    EXPECT_EQ(a.requests_in_flight, 3u);  // unlocks and logout are counted like every request
    for (int i = 0; i < 3; ++i) answer();
    EXPECT_EQ(a.requests_in_flight, 0u);
    std::vector<std::string> seen;
    for (const auto& s : server.seen()) seen.push_back(s.method + " " + s.path);
    std::sort(seen.begin(), seen.end() - 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"DELETE /api/projects/p1/lock", "DELETE /api/projects/p2/lock",
                                              "POST /api/auth/logout"}));
    ASSERT_EQ(mine.list().size(), 1u);
    EXPECT_EQ(mine.list().front().project.id, "p3");
}

TEST_F(AppOffline, ReplacedPlansAreStoredInTheCopy) {
    OfflineStore mine = store("https://server.example.ch");
    ASSERT_TRUE(mine.save(copy("p1", {"f1", "f2"})));
    auto& a = start();
    a.login_server = "https://server.example.ch";
    a.login_user = "anna";
    a.start_offline();
    a.select_now("p1");  // opens the copy in the editor
    ASSERT_EQ(a.editor.project_id, std::optional<std::string>("p1"));
    using Edit = razad_planer::EditorAction;

    a.editor_dispatch(Edit::ReplacePlan{{{"f2", "zwei"}}});
    EXPECT_EQ(a.editor.message, "Grundriss auf diesem Gerät übernommen");
    EXPECT_TRUE(a.editor.floors[1].has_plan);  // the editor knows that floor's plan was replaced
    EXPECT_FALSE(a.projects[0].has_plan);  // not the first floor: only that floor
    EXPECT_TRUE(a.projects[0].floors[1].has_plan);
    EXPECT_EQ(a.requests_in_flight, 1u);  // the new image is decoded for the editor
    answers(1);

    a.editor_dispatch(Edit::ReplacePlan{{{"bad/id", "x"}, {"f1", "eins"}}});
    EXPECT_TRUE(a.editor.floors[0].has_plan);  // the second is stored all the same
    EXPECT_EQ(a.editor.plan_state.kind, razad_planer::PlanState::Kind::Loading);
    EXPECT_EQ(a.editor.message, "Grundriss auf diesem Gerät übernommen");
    EXPECT_TRUE(a.projects[0].has_plan);  // the first floor: the project's plan too
    OfflineProject stored = *mine.load("p1");
    EXPECT_EQ(stored.changed_plans, (std::vector<std::string>{"f2", "f1"}));
    EXPECT_EQ(mine.load_floor_plan("p1", "f1"), "eins");
    EXPECT_NE(stored.project.updated_at, "2024-05-17T08:03:12Z");
    answers(1);

    a.editor_dispatch(Edit::ReplacePlan{{{"bad/id", "x"}}});
    EXPECT_EQ(a.editor.message, "Grundriss nicht übernommen: Ungültige Etage: bad/id");
    EXPECT_EQ(a.requests_in_flight, 0u);
}

TEST_F(AppOffline, Leftovers) {
    OfflineProject c = copy("p1");
    EXPECT_FALSE(is_leftover(c));  // no changes
    c.floor_changed = true;
    EXPECT_FALSE(is_leftover(c));  // written by this version, upload fine
    c.push_problem = "Konflikt";
    EXPECT_TRUE(is_leftover(c));
    c.push_problem.reset();
    c.client_api = 23;
    EXPECT_TRUE(is_leftover(c));
    c.is_new = true;
    EXPECT_FALSE(is_leftover(c));  // new on this device: checked in, not taken over
}
