// The inspectors of a project: dragging known inspectors onto the field, removing assigned ones,
// who may change them, and the complete list of ids reaching the loopback server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/projects/detail.h"
#include "detail_frames.h"

using namespace veriroz_razad::app;
namespace model = razad_shared::model;
using model::Role;

namespace {

// The pure list rules behind the field, checked without a window or a server. An answer of nullopt
// means that there is nothing to save, which callers must keep apart from an empty list.
TEST(InspectorRules, AddingAndRemovingIds) {
    // "u2" stands in it twice on purpose: removing has to take out both, while adding has to leave
    // both where they are.
    const std::vector<std::string> assigned{"u2", "u3", "u2"};
    EXPECT_EQ(detail::without_inspector(assigned, "u2"), std::vector<std::string>{"u3"}) << "every occurrence";
    // The new id goes to the end and the rest keeps its order, duplicates included: u2, u3, u2
    // becomes u2, u3, u2, u4.
    EXPECT_EQ(detail::with_inspector(assigned, "u4", true), (std::vector<std::string>{"u2", "u3", "u2", "u4"}));
    EXPECT_EQ(detail::with_inspector(assigned, "u3", true), std::nullopt) << "already assigned";
    EXPECT_EQ(detail::with_inspector(assigned, "u4", false), std::nullopt) << "not editable";
    EXPECT_EQ(detail::with_inspector(assigned, "", true), std::nullopt);
    // "u3" is assigned but not known, and "u2" is both. The offer is the known list in its own
    // order without the assigned ids, so "u2" drops out and "u3" has no effect.
    const std::vector<model::Inspector> known{{"u1", "Anna"}, {"u2", "Bruno"}, {"u4", "Dora"}};
    EXPECT_EQ(detail::available_inspectors(known, assigned), (std::vector<model::Inspector>{{"u1", "Anna"}, {"u4", "Dora"}}));
}

// Users are created at the loopback server first, because their ids come from there and are needed
// for the project. A test calls setup() before it uses bruno, carla or shown_project().
class Inspectors : public razad_test::DetailPane {
protected:
    // Bruno and Carla are inspectors at the server besides anna; Bruno is assigned to "p1".
    void setup(Role role = Role::Technician) {
        logged_in(role);
        bruno = add("bruno", "Bruno Keller");
        carla = add("carla", "Carla Roth");
        // The known inspectors are put into the app directly instead of being loaded, so that
        // drawing can offer chips without a request.
        app->inspectors = {{anna, "Anna Muster"}, {bruno, "Bruno Keller"}, {carla, "Carla Roth"}};
        model::Project p;
        p.id = "p1";
        p.name = "Schulhaus Au";
        p.created_at = p.updated_at = "2024-05-17T08:03:12Z";
        p.inspectors = {{bruno, "Bruno Keller"}};
        show(p);
    }
    // Returns the id under which the server knows the user; the tests compare against it instead
    // of a fixed text.
    std::string add(const std::string& name, const std::string& display) {
        razad_test::ApiServer::User u;
        u.username = name;
        u.password = "geheim-geheim";
        u.display_name = display;
        return server.add_user(u);
    }
    // Refers into the app's list, so it needs a project shown by setup(). Fetch it again after a
    // call that changes the list rather than keeping the reference.
    model::Project& shown_project() { return app->projects.front(); }
    std::string bruno, carla;
};

// Each row starts from the same project and session, puts one situation on top, makes one change
// and compares the list the pane asks to save. Whether a change may be made is thus seen only in
// save_inspectors.
TEST_F(Inspectors, ChangesByDragAndRemoveButtonPerSituation) {
    enum class Change { DropCarla, RemoveBruno };
    enum class Situation { Editable, Viewer, LockedElsewhere, CopyHere, Offline, DuplicateAssigned };
    const struct {
        const char* what;
        Situation situation;
        Change change;
        // nullopt expects no save at all; an empty list expects a save that leaves nobody
        // assigned, as when Bruno, the only one, is removed.
        std::optional<std::vector<std::string>> ids;  // of bruno (b), carla (c)
    } cases[] = {
        {"add", Situation::Editable, Change::DropCarla, std::vector<std::string>{"b", "c"}},
        {"remove", Situation::Editable, Change::RemoveBruno, std::vector<std::string>{}},
        {"remove a duplicate", Situation::DuplicateAssigned, Change::RemoveBruno, std::vector<std::string>{"c"}},
        {"viewer cannot remove", Situation::Viewer, Change::RemoveBruno, std::nullopt},
        {"locked by another", Situation::LockedElsewhere, Change::RemoveBruno, std::nullopt},
        {"local copy here", Situation::CopyHere, Change::DropCarla, std::vector<std::string>{"b", "c"}},
        {"offline", Situation::Offline, Change::RemoveBruno, std::nullopt},
    };
    setup();
    // A copy, not a reference: replace_project() below changes the shown project in every round.
    const model::Project base = shown_project();
    const veriroz_razad::api::Session session = *app->session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::Project p = base;
        // Undoes what an earlier row left behind. Without this the copy of "local copy here" would
        // still be there in the "offline" row after it.
        app->session = session;
        app->offline_mode = false;
        app->offline_store->remove("p1");
        app->offline_copies.clear();
        // The session stays a technician's; here it is the access to this one project that forbids
        // the change.
        if (c.situation == Situation::Viewer) {
            p.my_access = model::MyAccess{};
            p.my_access->level = model::AccessLevel::View;
        }
        // Both situations get the same foreign lock and access. They differ only in the copy kept
        // further down, so the differing results come from that copy.
        if (c.situation == Situation::LockedElsewhere || c.situation == Situation::CopyHere) {
            p.locked_by = "u-other";
            p.my_access = model::MyAccess{};  // view only, but the copy here decides
        }
        // Bruno stands before and after Carla. The button of the first entry has to remove both of
        // his, which leaves just her.
        if (c.situation == Situation::DuplicateAssigned)
            p.inspectors = {{bruno, "Bruno Keller"}, {carla, "Carla Roth"}, {bruno, "Bruno Keller"}};
        app->replace_project(p);
        if (c.situation == Situation::CopyHere) {
            veriroz_razad::offline::OfflineProject copy = razad_test::offline_copy("p1");
            // The copy takes over the prepared project, so lock, access and inspectors are the
            // same in the copy and in the list.
            copy.project = p;
            keep_copy(copy);
        }
        if (c.situation == Situation::Offline) {
            app->offline_mode = true;
            app->session.reset();
        }
        PaneOutput out;
        // Entry 0 is Bruno in every situation. Where the change is not allowed, the click has to
        // leave save_inspectors unset.
        if (c.change == Change::RemoveBruno) out = click({"inspectors", 0, "×"}, true);
        if (c.change == Change::DropCarla) {
            // A drop: what the field does with Carla's id released over it.
            const veriroz_razad::offline::CopyHeader* copy =
                app->offline_copies.empty() ? nullptr : &app->offline_copies.front();
            out.save_inspectors = detail::with_inspector(
                detail::assigned_ids(p), carla, detail::rights(p, copy, app->session, flags()).inspectors_editable);
            draw_inspectors();
            EXPECT_EQ(shown("+ Carla Roth"), out.save_inspectors.has_value()) << "her chip is offered exactly then";
        }
        // Stays unset for rows without ids. The letters are turned into ids only here, since the
        // server hands those out at run time.
        std::optional<std::vector<std::string>> expected;
        if (c.ids) {
            expected.emplace();
            for (const std::string& who : *c.ids) expected->push_back(who == "b" ? bruno : carla);
        }
        EXPECT_EQ(out.save_inspectors, expected);
    }
}

// One project is drawn three times: with Bruno assigned, with nobody assigned, and with nobody
// assigned for a viewer.
TEST_F(Inspectors, TextsAndChipsByEditability) {
    setup();
    draw_inspectors();
    EXPECT_TRUE(shown("Bruno Keller"));
    EXPECT_TRUE(shown("Verfügbare Prüfer (aufs Feld ziehen):"));
    EXPECT_TRUE(shown("+ Anna Muster"));
    EXPECT_TRUE(shown("+ Carla Roth"));
    EXPECT_FALSE(shown("+ Bruno Keller")) << "assigned already";
    EXPECT_TRUE(locate({"inspectors", 0, "×"}, true));

    shown_project().inspectors.clear();
    draw_inspectors();
    EXPECT_TRUE(shown("Prüfer hierher ziehen"));
    // The list is still empty, so the change of text from the invitation to drag to the plain
    // statement comes from the role alone.
    app->session->user.role = Role::Viewer;
    draw_inspectors();
    EXPECT_TRUE(shown("Keine Prüfer zugeordnet"));
    EXPECT_FALSE(shown("Verfügbare Prüfer"));
}

TEST_F(Inspectors, TheCompleteListReachesTheServer) {
    setup();
    PaneOutput out;
    // The pane's output is filled by hand, so this covers the way from a finished list to the
    // server without drawing or dragging.
    out.save_inspectors = std::vector<std::string>{bruno, carla};
    app->carry_out_detail(out);
    answers(1);
    razad_test::Seen sent = server.seen().back();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path, "/api/projects/p1/inspectors");
    // The body is a bare array of ids, the whole new assignment and not just the added one.
    // Sending Carla alone would drop Bruno.
    EXPECT_EQ(nlohmann::json::parse(sent.body), (nlohmann::json{bruno, carla}));
    EXPECT_EQ(shown_project().inspectors, (std::vector<model::Inspector>{{bruno, "Bruno Keller"}, {carla, "Carla Roth"}}))
        << "the answer updates the project";

    // A user the server does not know: its refusal, the old assignment stays.
    PaneOutput unknown;
    // This id was never added to the server.
    unknown.save_inspectors = std::vector<std::string>{"u-weg"};
    app->carry_out_detail(unknown);
    answers(1);
    EXPECT_EQ(app->status, "Benutzer nicht gefunden (404)");
    // Still Bruno and Carla from the first save: the app must not take over the wished list before
    // the server has accepted it.
    EXPECT_EQ(shown_project().inspectors.size(), 2u);
}

}  // namespace
