// The two confirmations of the projects screen against the loopback server: throwing away a copy
// created offline or a checked-out copy, and deleting a project with and without a session, with
// the server's refusal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/api_requests.h"
#include "app/sync/offline.h"
#include "planer/editor/lib.h"
#include "projects.h"

using namespace veriroz_razad::app;
using razad_shared::model::Role;
using razad_test::Reply;
using razad_test::window_named;
using veriroz_razad::offline::OfflineProject;

namespace {

// Runs the dialogs by setting their prompt fields directly, without the buttons of the pane.
// `press` then confirms or cancels, and `settle` separates what happens at once from what waits
// for the server's answer. An ASSERT failing inside a helper ends only that helper.
class Dialogs : public razad_test::ProjectsFixture {
protected:
    // Puts the copy into the store, the copies and the list, selected and open in the editor.
    void keep(RazadApp& a, const OfflineProject& copy) {
        // The store is written first and the list of copies read back from it. Selecting comes
        // last, because it opens the project in the editor from what is already in place.
        ASSERT_TRUE(a.offline_store->save(copy));
        a.offline_copies = a.offline_store->list();
        a.replace_project(copy.project);
        a.select_now(copy.project.id);
        ASSERT_EQ(a.editor.project_id, std::optional<std::string>(copy.project.id));
        settle();
    }
    // Shows the dialog and presses its button.
    void press(const char* title, const char* button) {
        // The prompt has only just been set, so the dialog must be drawn before its button has a
        // position to click.
        step();
        step();
        auto at = dialog_button(title, button);
        ASSERT_TRUE(at) << title << ": " << button;
        click(*at);
    }
    // Looks through everything recorded since the last clearing, so other requests, such as
    // loading the list, do not matter.
    static bool any_delete(const std::vector<razad_test::Seen>& seen) {
        return std::any_of(seen.begin(), seen.end(), [](const auto& s) { return s.method == "DELETE"; });
    }
};

TEST_F(Dialogs, ACopyCreatedOfflineIsGoneAtOnce) {
    auto& a = offline();
    OfflineProject fresh = razad_test::offline_copy("local-0b6a4c1e-2f3d-4e5f-8a9b-0c1d2e3f4a5b");
    // Marks the copy as unknown to the server, which is why discarding it needs no request.
    fresh.is_new = true;
    keep(a, fresh);
    const std::string id = fresh.project.id;
    a.discard_prompt = id;
    press("Lokale Kopie verwerfen", "Verwerfen");
    // There is no `settle` before these checks: copy, list entry, selection and editor must be
    // cleared by the click itself.
    EXPECT_FALSE(a.discard_prompt);
    EXPECT_FALSE(a.offline_store->load(id));
    EXPECT_TRUE(a.offline_copies.empty());
    EXPECT_TRUE(a.projects.empty());
    EXPECT_FALSE(a.selected);
    EXPECT_FALSE(a.editor.project_id) << "the editor is empty again";
    EXPECT_EQ(a.status, "Offline angelegtes Projekt gelöscht");
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_TRUE(server.seen().empty()) << "nothing was sent";
}

TEST_F(Dialogs, ACheckedOutCopyIsGivenBackByTheServersAnswer) {
    auto& a = online();
    const std::string id = add("Schulhaus");
    load_list();
    // Checked out by Anna on this device.
    a.send(veriroz_razad::api::Request::CheckOut{*a.session, id});
    // The copy gets into the store with the answer to the check-out, so the test has to wait for
    // it here.
    settle();
    ASSERT_TRUE(a.offline_store->load(id));
    a.select_now(id);
    settle();
    a.discard_prompt = id;
    // Forgets the requests of the setup, so that a DELETE found later comes from the discard.
    server.clear_seen();
    press("Lokale Kopie verwerfen", "Verwerfen");
    EXPECT_FALSE(a.discard_prompt);
    // Between click and answer the copy and the selection are untouched; only after `settle` is
    // the copy gone and the lock at the server null.
    EXPECT_TRUE(a.offline_store->load(id)) << "the copy stays until the answer";
    EXPECT_EQ(a.selected, std::optional<std::string>(id));
    settle();
    EXPECT_TRUE(any_delete(server.seen()));
    EXPECT_FALSE(a.offline_store->load(id));
    EXPECT_TRUE((*server.project(id))["locked_by"].is_null());
}

TEST_F(Dialogs, CancelOrAVanishedCopyCloseTheDiscardDialog) {
    auto& a = online();
    OfflineProject out = razad_test::offline_copy("p1");
    keep(a, out);
    a.discard_prompt = "p1";
    press("Lokale Kopie verwerfen", "Abbrechen");
    EXPECT_FALSE(a.discard_prompt);
    EXPECT_TRUE(a.offline_store->load("p1"));

    // No copy has this id, so a single frame clears the prompt without any button being pressed.
    a.discard_prompt = "p-ohne-kopie";
    step();
    EXPECT_FALSE(a.discard_prompt) << "nothing to discard: closed";
    EXPECT_FALSE(window_named("Lokale Kopie verwerfen"));

    // Without a session (offline) confirming the discard of a checked-out copy does nothing at all.
    a.session.reset();
    a.offline_mode = true;
    a.discard_prompt = "p1";
    press("Lokale Kopie verwerfen", "Verwerfen");
    EXPECT_TRUE(a.offline_store->load("p1"));
    EXPECT_EQ(a.selected, std::optional<std::string>("p1"));
    settle();
    // The record was not cleared during this test, so this covers the cancelled dialog as well.
    EXPECT_FALSE(any_delete(server.seen())) << "nothing was sent";
}

TEST_F(Dialogs, DeletingOnTheServerEndsTheLiftedProtection) {
    auto& a = online(Role::Admin);
    const std::string id = add("Schulhaus");
    load_list();
    a.select_now(id);
    settle();
    // A protection lifted for this project at the present time. The confirmed deletion has to
    // clear it along with the prompt.
    a.delete_unlock = std::pair{id, clock.now()};
    a.delete_prompt = id;
    press("Projekt löschen", "Endgültig löschen");
    EXPECT_FALSE(a.delete_prompt);
    EXPECT_FALSE(a.delete_unlock);
    EXPECT_FALSE(a.selected);
    EXPECT_FALSE(a.editor.project_id);
    // Selection and editor let go at once, but the entry leaves the list only when the list is
    // loaded again after the answer.
    ASSERT_EQ(a.projects.size(), 1u) << "listed until the answer";
    settle();
    EXPECT_FALSE(server.project(id));
    EXPECT_EQ(a.status, "Projekt gelöscht");
    EXPECT_TRUE(a.projects.empty()) << "the list is loaded again";
}

TEST_F(Dialogs, TheServersRefusalIsShown) {
    auto& a = online(Role::Admin);
    const std::string id = add("Schulhaus");
    load_list();
    // Replaces the server's normal handling of the deletion with a refusal, so the project has to
    // remain both there and in the list.
    server.answer("DELETE", "/api/projects/{}", Reply::error(403, "Nur Administratoren dürfen löschen"));
    a.delete_prompt = id;
    press("Projekt löschen", "Endgültig löschen");
    settle();
    // Searches for the server's message within the status, so any text around it does not matter.
    EXPECT_NE(a.status.find("Nur Administratoren dürfen löschen"), std::string::npos) << a.status;
    EXPECT_TRUE(server.project(id));
    EXPECT_EQ(a.projects.size(), 1u);
}

TEST_F(Dialogs, WithoutASessionDeletingOnlyLetsGoOfTheProject) {
    auto& a = online();
    const std::string id = add("Schulhaus");
    load_list();
    a.select_now(id);
    settle();
    // The session is dropped only after the project has been loaded and opened, so there is
    // something to let go of.
    a.session.reset();
    a.offline_mode = true;
    a.delete_unlock = std::pair{id, clock.now()};
    a.delete_prompt = id;
    server.clear_seen();
    press("Projekt löschen", "Endgültig löschen");
    EXPECT_FALSE(a.selected);
    EXPECT_FALSE(a.editor.project_id);
    // Differs from a deletion with a session, which clears this field: here only the selection and
    // the editor are released.
    EXPECT_TRUE(a.delete_unlock) << "nothing was deleted";
    settle();
    EXPECT_TRUE(server.project(id));
    EXPECT_FALSE(any_delete(server.seen()));
}

TEST_F(Dialogs, AnUnlistedTargetIsAskedAboutAndTheDialogOutlivesATabChange) {
    auto& a = online();
    // No project with this id is listed, so the dialog has no name to show but must still open and
    // be cancellable.
    a.delete_prompt = "p-weg";
    a.tab = Tab::Grundriss;
    step();
    step();
    EXPECT_TRUE(window_named("Projekt löschen")) << "shown with an empty name, on another tab too";
    press("Projekt löschen", "Abbrechen");
    EXPECT_FALSE(a.delete_prompt);
    // The cancel clears the prompt; one more frame is drawn before the window is expected to be
    // gone.
    step();
    EXPECT_FALSE(window_named("Projekt löschen"));
}

}  // namespace
