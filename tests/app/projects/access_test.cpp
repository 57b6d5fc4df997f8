// The project access editor against the loopback server: its three loads once per project, the
// entries the menus add and what they offer, removal, the save's request body, and the status
// texts of saving and of the server's refusal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/projects/access.h"
#include "forms_fixture.h"

using namespace veriroz_razad::app;
using razad_test::Reply;

namespace {

// An entry as the menus add it.
model::ProjectAccess group(std::string id) {
    model::ProjectAccess e;
    // Only the id is set. The other fields keep the defaults of the model, which the entry tests
    // check one by one and the menu test compares against.
    e.group_id = std::move(id);
    return e;
}
model::UserAccess user(std::string id) {
    model::UserAccess e;
    e.user_id = std::move(id);
    return e;
}

// Checks the helpers behind the menus without drawing: labels for known and deleted ids, the
// entries still on offer and the conversion of limits.
TEST(AccessEntries, NamesAndWhatTheMenusOffer) {
    // The id "g1" occurs twice to show the difference between the helpers: the label takes the
    // first match, while the offer treats both groups alike.
    const std::vector<model::UserGroup> groups{{"g1", "Elektro", 3, false}, {"g2", "Planung", 1, false},
                                               {"g1", "Doppelt", 0, false}};
    const std::vector<model::UserName> users{{"u1", "anna", "Anna Muster"}, {"u2", "ben", "Ben Keller"}};
    EXPECT_EQ(group_label(groups, "g1"), "Elektro") << "the first match wins";
    EXPECT_EQ(group_label(groups, "weg"), "(gelöschte Gruppe)");
    EXPECT_EQ(user_label(users, "u2"), "Ben Keller (ben)");
    EXPECT_EQ(user_label(users, "weg"), "(gelöschtes Konto)");

    model::ProjectAccessList list;
    // Nothing is assigned yet, so all three are offered, the repeated id included.
    EXPECT_EQ(offered_groups(groups, list).size(), 3u);
    const model::ProjectAccess added = group("g2");
    EXPECT_EQ(added.level, model::AccessLevel::View);
    EXPECT_TRUE(added.export_);
    EXPECT_FALSE(added.share);
    EXPECT_TRUE(added.web);
    EXPECT_FALSE(added.share_max_days);
    EXPECT_FALSE(added.share_max_opens);
    list.groups.push_back(added);
    auto offered = offered_groups(groups, list);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0]->name, "Elektro");
    EXPECT_EQ(offered[1]->name, "Doppelt");
    // One entry for "g1" takes both groups of that id off the menu, and "g2" is already assigned,
    // so nothing is left.
    list.groups.push_back(group("g1"));
    EXPECT_TRUE(offered_groups(groups, list).empty()) << "every group assigned";
    // Erases the first entry, "g2", which must then return to the menu.
    list.groups.erase(list.groups.begin());
    ASSERT_EQ(offered_groups(groups, list).size(), 1u) << "removed: offered again";
    EXPECT_EQ(offered_groups(groups, list)[0]->id, "g2");

    list.users.push_back(user("u1"));
    ASSERT_EQ(offered_users(users, list).size(), 1u);
    EXPECT_EQ(person_label(*offered_users(users, list)[0]), "Ben Keller (ben)");

    EXPECT_EQ(limit_of(0), std::nullopt) << "0 is stored as absent";
    EXPECT_EQ(limit_of(-3), std::nullopt);
    // Only a positive number is a limit; the two cases above become an absent value.
    EXPECT_EQ(limit_of(30), std::optional<std::uint32_t>(30));
}

// Adds to the forms fixture a way to draw the editor for a project and a readable list of the
// requests the server has received.
class AccessEditor : public razad_test::FormsFixture {
protected:
    void show(const model::Project& p) {
        draw([&] { app->project_access_ui(p); });
    }
    // Method and path of each request in the order of arrival, for example "GET /api/groups".
    std::vector<std::string> paths_seen() {
        std::vector<std::string> out;
        for (const auto& s : server.seen()) out.push_back(s.method + " " + s.path);
        return out;
    }
};

TEST_F(AccessEditor, LoadsOncePerProjectShownAndShowsASpinnerUntilItsList) {
    auto& a = online();
    server.add_group("Elektro");
    a.status = "Bereit";
    const model::Project p1 = project("p1"), p2 = project("p2");
    show(p1);
    // Drawn again before any answer has arrived: access_for already names the project, so the
    // three requests are not sent a second time.
    show(p1);
    EXPECT_EQ(a.requests_in_flight, 3u) << "access list, groups, user names: once";
    EXPECT_EQ(a.access_for, std::optional<std::string>("p1"));
    answers(3);
    EXPECT_EQ(paths_seen(), (std::vector<std::string>{"GET /api/projects/p1/access", "GET /api/groups",
                                                      "GET /api/users/names"}));
    ASSERT_TRUE(a.access);
    EXPECT_EQ(a.access->first, "p1");
    ASSERT_EQ(a.groups.size(), 1u);
    ASSERT_EQ(a.user_names.size(), 1u);
    EXPECT_EQ(a.status, "Bereit") << "a load claims nothing about saving";

    show(p1);
    EXPECT_EQ(a.requests_in_flight, 0u) << "the same project again: nothing sent";
    show(p2);
    EXPECT_EQ(a.requests_in_flight, 3u);
    answers(3);
    EXPECT_EQ(a.access->first, "p2");
    // Only one project's list is kept at a time, so p1 has to be loaded anew after p2 replaced it.
    show(p1);
    EXPECT_EQ(a.requests_in_flight, 3u) << "back to the first project: loaded again";
    answers(3);
    // Three rounds of loading, p1, p2 and p1 again, with three requests each.
    EXPECT_EQ(server.seen().size(), 9u);

    a.session.reset();
    show(project("p3"));
    // The project is noted as shown even without a session, although no request follows.
    EXPECT_EQ(a.access_for, std::optional<std::string>("p3"));
    EXPECT_EQ(a.requests_in_flight, 0u) << "no session: nothing sent";
}

TEST_F(AccessEditor, SaveSendsTheWholeListAndTellsOnlyTheServersAnswer) {
    auto& a = online();
    const std::string g1 = server.add_group("Elektro");
    const model::Project p1 = project("p1");
    show(p1);
    answers(3);
    model::ProjectAccessList& list = a.access->second;
    list.web_hidden = true;
    list.groups.push_back(group(g1));
    // An id that the server does not know as a group, as when a group is deleted while a project
    // still refers to it.
    list.groups.push_back(group("gelöscht"));
    model::UserAccess person = user("u-1");
    person.level = model::AccessLevel::Manage;
    person.share = false;  // the limits stay and are saved although the fields are disabled
    person.share_max_days = 30;
    person.share_max_opens = 5;
    list.users.push_back(person);
    show(p1);  // the rows, a deleted group among them, draw
    // A copy, because the list itself is emptied during the save and then replaced by the answer.
    const model::ProjectAccessList sent = list;

    a.save_access("p1");
    EXPECT_EQ(a.status, "Zugriff wird gespeichert …") << "not stored before the server says so";
    EXPECT_EQ(a.requests_in_flight, 1u);
    // The request already carries the full list, so this edit is lost once the answer arrives:
    // both groups are back afterwards.
    a.access->second.groups.clear();  // an edit while the save is on its way
    answer();
    EXPECT_EQ(a.status, "Zugriff gespeichert");
    ASSERT_TRUE(a.access);
    EXPECT_EQ(a.access->second, sent) << "the server's answer replaces the list shown";

    // The save is the last request, after the three loads.
    const razad_test::Seen put = server.seen().back();
    EXPECT_EQ(put.method + " " + put.path, "PUT /api/projects/p1/access");
    const nlohmann::json body = nlohmann::json::parse(put.body);
    EXPECT_EQ(body["web_hidden"], true);
    ASSERT_EQ(body["groups"].size(), 2u);
    // From here on this name hides the helper group() for the rest of the test.
    const nlohmann::json& group = body["groups"][0];
    EXPECT_EQ(group["group_id"], g1);
    EXPECT_EQ(group["level"], "view");
    EXPECT_EQ(group["export"], true);
    EXPECT_EQ(group["share"], false);
    EXPECT_EQ(group["web"], true);
    // An absent limit may be left out of the body or sent as null; both are accepted.
    EXPECT_TRUE(!group.contains("share_max_days") || group["share_max_days"].is_null());
    EXPECT_TRUE(!group.contains("share_max_opens") || group["share_max_opens"].is_null());
    EXPECT_EQ(body["groups"][1]["group_id"], "gelöscht") << "a deleted group can still be saved";
    ASSERT_EQ(body["users"].size(), 1u);
    EXPECT_EQ(body["users"][0]["level"], "manage");
    EXPECT_EQ(body["users"][0]["share_max_days"], 30);
    EXPECT_EQ(body["users"][0]["share_max_opens"], 5);
}

TEST_F(AccessEditor, RefusalsReplaceTheSavingText) {
    auto& a = online();
    const model::Project p1 = project("p1");
    show(p1);
    answers(3);
    a.access->second.web_hidden = true;
    // Replaces the normal answer to the save. The status text is then built from "Rechte: ", the
    // server's message and the code in brackets.
    server.answer("PUT", "/api/projects/{}/access", Reply::error(403, "Nur Verwalter dürfen Rechte ändern"));
    a.save_access("p1");
    EXPECT_EQ(a.status, "Zugriff wird gespeichert …");
    answer();
    EXPECT_EQ(a.status, "Rechte: Nur Verwalter dürfen Rechte ändern (403)");
    EXPECT_TRUE(a.access->second.web_hidden) << "the edits stay after a refusal";

    // Only the access list is refused; the groups and user names of the same round are still
    // answered, and the error text must remain in the status.
    server.answer("GET", "/api/projects/{}/access", Reply::error(500, "Datenbank nicht erreichbar"));
    show(project("p2"));
    answers(3);
    EXPECT_EQ(a.status, "Rechte: Datenbank nicht erreichbar (500)");
    EXPECT_EQ(a.access->first, "p1") << "p2 shows the spinner until the loads are sent again";

    // The list held is still that of p1. Saving compares its project with the one asked for, so
    // the rights of p1 are not sent to p2.
    a.save_access("p2");
    EXPECT_EQ(a.requests_in_flight, 0u) << "no list of p2 to save";
    a.session.reset();
    a.status = "Bereit";
    // The list of p1 is present this time, so it is the missing session alone that stops the save,
    // and the status stays untouched.
    a.save_access("p1");
    EXPECT_EQ(a.requests_in_flight, 0u) << "no session: nothing sent";
    EXPECT_EQ(a.status, "Bereit");
}

// Goes through the editor with clicks, from the menus over removal to the save button, and checks
// the list after each step.
TEST_F(AccessEditor, MenusAddAndRemoveEntriesAndTheButtonSaves) {
    auto& a = online();
    server.add_group("Elektro");
    server.add_group("Planung");
    const model::Project p1 = project("p1");
    show(p1);
    answers(3);
    const auto editor = [&] { a.project_access_ui(p1); };
    // Opens the group menu and clicks its first entry.
    const auto add_first_group = [&] {
        ASSERT_TRUE(click(editor, {"p1"}, "Gruppe hinzufügen …"));
        // The menu is drawn only in the frame after the click, so its position can be asked for
        // after this draw. An offset of 6 pixels from the corner lands on the first entry.
        draw(editor);
        auto at = popup_content();
        ASSERT_TRUE(at);
        click(editor, {at->x + 6, at->y + 6});
        draw(editor);
    };
    add_first_group();
    ASSERT_EQ(a.access->second.groups.size(), 1u);
    EXPECT_EQ(a.access->second.groups[0], group(a.groups[0].id)) << "Ansehen, Export, Web-App, no limits";
    EXPECT_FALSE(popup_content()) << "the menu closed";
    add_first_group();
    ASSERT_EQ(a.access->second.groups.size(), 2u);
    EXPECT_EQ(a.access->second.groups[1].group_id, a.groups[1].id) << "the group taken is not offered again";
    // Both groups are assigned by now, so the click meets no entry and the list keeps its two.
    add_first_group();
    EXPECT_EQ(a.access->second.groups.size(), 2u) << "no group left to offer";
    EXPECT_TRUE(popup_content()) << "the menu with its notice stays open";
    click(editor, {1200, 800});  // a click beside the menu closes it
    EXPECT_FALSE(popup_content());

    // Removes row 0, so the group added second must be the one that remains.
    ASSERT_TRUE(click(editor, {"p1", "access_grid", 0}, "Entfernen"));
    ASSERT_EQ(a.access->second.groups.size(), 1u);
    EXPECT_EQ(a.access->second.groups[0].group_id, a.groups[1].id);

    ASSERT_TRUE(click(editor, {"p1"}, "Person hinzufügen …"));
    draw(editor);
    auto at = popup_content();
    ASSERT_TRUE(at);
    click(editor, {at->x + 6, at->y + 6});
    ASSERT_EQ(a.access->second.users.size(), 1u);
    EXPECT_EQ(a.access->second.users[0], user("u-1")) << "Anna, with the defaults";

    ASSERT_TRUE(click(editor, {"p1"}, "Zugriff speichern"));
    EXPECT_EQ(a.status, "Zugriff wird gespeichert …");
    answer();
    EXPECT_EQ(a.status, "Zugriff gespeichert");
    // The list now comes from the server's answer, which must hold what the clicks built: one
    // group and one person.
    EXPECT_EQ(a.access->second.groups.size(), 1u);
    EXPECT_EQ(a.access->second.users.size(), 1u);
}

TEST_F(AccessEditor, DrawsInBothThemes) {
    auto& a = online();
    // Fills the state by hand. With access_for already naming the project, drawing starts no load,
    // as the count at the end confirms.
    a.access_for = "p1";
    a.groups = {{"g1", "Elektro", 3, false}};
    a.user_names = {{"u-1", "anna", "Anna Muster"}};
    model::ProjectAccessList list;
    list.groups.push_back(group("g1"));
    // An id missing from a.groups, so the row of a deleted group is drawn as well.
    list.groups.push_back(group("weg"));
    model::UserAccess person = user("u-1");
    person.share = true;
    person.share_max_opens = 100000;
    list.users.push_back(person);
    a.access = std::pair{std::string("p1"), list};
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        razad_basis::theme::set_mode(mode);
        show(project("p1"));
        show(project("p1"));
    }
    // The theme is shared by the whole program, so it is set back to light for the tests that
    // follow.
    razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Light);
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_EQ(a.access->second, list) << "drawing changes nothing";
}

}  // namespace
