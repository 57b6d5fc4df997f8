// The detail pane of the selected project: who may do what, the state block for each kind of lock
// and copy, the header lines, and the pane's requests carried out against the loopback server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/projects/detail.h"
#include "app/projects/project_row.h"
#include "detail_frames.h"
#include "planer/editor/lib.h"

using namespace veriroz_razad::app;
namespace api = veriroz_razad::api;
namespace model = razad_shared::model;
using model::Role;
using veriroz_razad::offline::OfflineProject;

namespace {

// Has no lock, no access record, no points and no order number; tests add just what they examine.
model::Project project(const std::string& id = "p1") {
    model::Project p;
    p.id = id;
    p.name = "Schulhaus Au";
    p.customer_name = "Gemeinde Au";
    p.address = "Dorfstrasse 3, 8804 Au";
    p.created_at = p.updated_at = "2024-05-17T08:03:12Z";
    return p;
}

// Sharing is separate from the level: `access(AccessLevel::Manage)` still leaves `share` false.
model::MyAccess access(model::AccessLevel level, bool share = false) {
    model::MyAccess a;
    a.level = level;
    a.share = share;
    return a;
}

// ---------------------------------------------------------------------------------------------
// Rights

TEST(DetailRules, RightsByRoleAccessLockAndCopy) {
    api::Session tech;
    // The lock owner in the table is compared with this id: "u1" is the user's own lock, "u2"
    // somebody else's.
    tech.user.id = "u1";
    tech.user.role = Role::Technician;
    // Copied from the technician, so it has the same id and differs only in the role.
    api::Session viewer = tech;
    viewer.user.role = Role::Viewer;
    // Left at its defaults, because in these cases only the presence of a copy matters: it is
    // passed as a pointer or as null.
    OfflineProject copy;
    // The order is technician, administrator, online.
    const PaneFlags online_tech{true, false, true}, online_admin{false, true, true}, offline{true, false, false};
    // The five booleans after `has_copy` are the expected rights, in the order of the fields. For
    // example, a lock by "u2" makes the project locked elsewhere, but with a copy here that turns
    // false and the inspectors become editable while the project data stay closed. Without a
    // session there is no id to compare, so even the lock of "u1" counts as another's. Without an
    // access record the technician may share; with one, its `share` value decides, so Manage alone
    // gives no sharing.
    const struct {
        const char* what;
        std::optional<api::Session> session;
        PaneFlags flags;
        std::optional<model::MyAccess> my_access;
        std::optional<std::string> locked_by;
        bool has_copy;
        bool locked_elsewhere, may_share, may_manage, data_editable, inspectors_editable;
    } cases[] = {
        {"technician, no access record", tech, online_tech, std::nullopt, std::nullopt, false, false, true, false, true, true},
        {"own lock", tech, online_tech, std::nullopt, "u1", false, false, true, false, true, true},
        {"locked by another", tech, online_tech, std::nullopt, "u2", false, true, true, false, false, false},
        {"locked by another, copy here", tech, online_tech, std::nullopt, "u2", true, false, true, false, false, true},
        {"copy here", tech, online_tech, access(model::AccessLevel::View), std::nullopt, true, false, false, false, false, true},
        {"view access", tech, online_tech, access(model::AccessLevel::View, true), std::nullopt, false, false, true, false, false, false},
        {"manage access", tech, online_tech, access(model::AccessLevel::Manage), std::nullopt, false, false, false, true, true, true},
        {"administrator without record", viewer, online_admin, std::nullopt, std::nullopt, false, false, false, true, false, false},
        {"viewer", viewer, PaneFlags{false, false, true}, std::nullopt, std::nullopt, false, false, false, false, false, false},
        {"offline with copy", std::nullopt, offline, std::nullopt, std::nullopt, true, false, true, false, false, false},
        {"lock without session", std::nullopt, offline, std::nullopt, "u1", false, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        // A fresh project per row, so that no lock or access record carries over into the next
        // one.
        model::Project p = project();
        p.my_access = c.my_access;
        p.locked_by = c.locked_by;
        const detail::Rights r = detail::rights(p, c.has_copy ? &copy : nullptr, c.session, c.flags);
        EXPECT_EQ(r.locked_elsewhere, c.locked_elsewhere) << c.what;
        EXPECT_EQ(r.may_share, c.may_share) << c.what;
        EXPECT_EQ(r.may_manage, c.may_manage) << c.what;
        EXPECT_EQ(r.data_editable, c.data_editable) << c.what;
        EXPECT_EQ(r.inspectors_editable, c.inspectors_editable) << c.what;
    }
}

TEST(DetailRules, StateTexts) {
    model::Project p = project();
    p.locked_by = "u2";
    // A name that was never set is shown as "?", while a missing time leaves nothing, hence the
    // two spaces before the dash. The next case sets an empty name, which is kept as it is.
    EXPECT_EQ(detail::locked_text(p), "Ausgecheckt von ? seit  – nur ansehen");
    p.locked_by_name = "";
    p.locked_at = "2024-05-17T08:03:12Z";
    EXPECT_EQ(detail::locked_text(p), "Ausgecheckt von  seit 17.05.2024 08:03 – nur ansehen") << "an empty name stays empty";
    OfflineProject c;
    c.checked_out_at = "2024-05-18T09:15:00Z";
    EXPECT_EQ(detail::copy_text(c), "ausgecheckt seit 18.05.2024 09:15 · keine Änderungen");
    // Pointers to members switch on one flag at a time in a fresh copy of `c`, so each flag must
    // be enough on its own to report unsent changes.
    for (auto change : {&OfflineProject::floor_changed, &OfflineProject::plan_changed, &OfflineProject::floors_changed}) {
        OfflineProject changed = c;
        changed.*change = true;
        EXPECT_EQ(detail::copy_text(changed), "ausgecheckt seit 18.05.2024 09:15 · Änderungen nicht hochgeladen");
    }
    // None of the three flags is set in `c`, so a listed plan alone also counts as a change.
    c.changed_plans = {"f1"};
    EXPECT_TRUE(detail::has_unsent_changes(c));
    // `c` still has its check-out time and its changed plan, yet the text for a new copy takes
    // precedence over both.
    c.is_new = true;
    EXPECT_EQ(detail::copy_text(c), "offline angelegt, noch nicht auf dem Server");
}

// ---------------------------------------------------------------------------------------------
// The pane drawn

class Detail : public razad_test::DetailPane {};

TEST_F(Detail, NothingSelectedAsksForAProject) {
    logged_in();
    draw();
    EXPECT_TRUE(shown("Projekt auswählen"));
    show(project());
    // Set directly, while "p1" remains in the list: an id that matches no entry is treated like no
    // selection.
    app->selected = "weg";
    draw();
    EXPECT_TRUE(shown("Projekt auswählen")) << "a selection no longer listed";
    app->selected = "p1";
    draw();
    EXPECT_FALSE(shown("Projekt auswählen"));
}

TEST_F(Detail, HeaderLinesAndHints) {
    logged_in();
    model::Project p = project();
    show(p);
    draw();
    EXPECT_TRUE(shown("Kunde: Gemeinde Au · Adresse: Dorfstrasse 3, 8804 Au"));
    // Neither an order number nor a building is set, so the whole line is left out.
    EXPECT_FALSE(shown("Auftrag:"));
    EXPECT_FALSE(shown("Weitere/externe Prüfer"));
    EXPECT_TRUE(shown("Messpunkte werden im Grundriss gesetzt."));
    EXPECT_TRUE(shown("Projektdaten bearbeiten"));
    EXPECT_FALSE(shown("Zugriff (Gruppen und Web-App)")) << "managing needs the right";

    p.order_number = "A-17";
    p.inspector = "  Hans Weber  ";
    // One default point is enough to make the hint about setting points disappear.
    p.points.resize(1);
    // Changes to the local `p` reach the pane only through `replace_project`, so each round puts
    // it into the list again before drawing.
    app->replace_project(p);
    draw();
    // The order number alone brings up the line; the building is then printed with an empty value.
    EXPECT_TRUE(shown("Auftrag: A-17 · Gebäude: "));
    EXPECT_TRUE(shown("Weitere/externe Prüfer:   Hans Weber  ")) << "shown untrimmed";
    EXPECT_FALSE(shown("Messpunkte werden im Grundriss gesetzt."));
    // Blanks and tabs alone count as no inspector, although a real name above keeps its
    // surrounding blanks.
    p.inspector = " \t";
    p.my_access = access(model::AccessLevel::Manage);
    app->replace_project(p);
    draw();
    EXPECT_FALSE(shown("Weitere/externe Prüfer"));
    EXPECT_TRUE(shown("Zugriff (Gruppen und Web-App)"));
}

TEST_F(Detail, StateBlockForEachLockAndCopy) {
    // OwnLock is a lock by `anna` without a local copy; CheckedOut and ChangedCopy have the same
    // lock together with a copy. LockedElsewhere is locked by "u-bruno", and Server and NewCopy
    // have no lock.
    enum class Kind { Server, OwnLock, LockedElsewhere, NewCopy, CheckedOut, ChangedCopy };
    // Each entry of `texts` must be drawn and none of `absent`. The last two booleans say whether
    // the buttons for lifting the lock and for discarding the copy are there: discarding is
    // offered for a new or changed copy, but not for a checked-out copy without changes.
    const struct {
        const char* what;
        Kind kind;
        bool offline;
        Role role;
        bool admin;
        std::vector<std::string> texts;
        std::vector<std::string> absent;
        bool unlock_button, discard_button;
    } cases[] = {
        {"server project", Kind::Server, false, Role::Technician, false,
         {"Live: Änderungen gehen sofort an alle. Ohne Netz arbeiten: blauer Balken „Offline“ in der Projektliste."},
         {"● Gesperrt", "● Offline"}, false, false},
        {"server project, viewer", Kind::Server, false, Role::Viewer, false, {"Online, nicht ausgecheckt"}, {}, false, false},
        {"own lock", Kind::OwnLock, false, Role::Technician, false, {"Live: Änderungen"}, {"● Gesperrt"}, false, false},
        {"locked elsewhere", Kind::LockedElsewhere, false, Role::Technician, false,
         {"● Gesperrt", "Ausgecheckt von Bruno Keller seit 17.05.2024 08:03 – nur ansehen"}, {"Live:"}, false, false},
        {"locked elsewhere, administrator", Kind::LockedElsewhere, false, Role::Admin, true, {"● Gesperrt"}, {}, true, false},
        {"new copy offline", Kind::NewCopy, true, Role::Technician, false,
         {"● Offline", "offline angelegt, noch nicht auf dem Server", "Einchecken über den blauen Balken in der Projektliste.",
          "Zum Einchecken mit dem Server verbinden."},
         {"● Gesperrt"}, false, true},
        {"new copy online", Kind::NewCopy, false, Role::Technician, false, {"offline angelegt"},
         {"Zum Einchecken mit dem Server verbinden."}, false, true},
        {"checked-out copy offline", Kind::CheckedOut, true, Role::Technician, false,
         {"ausgecheckt seit 17.05.2024 09:00 · keine Änderungen", "Zum Einchecken mit dem Server verbinden."}, {}, false, false},
        {"changed copy online", Kind::ChangedCopy, false, Role::Technician, false,
         {"ausgecheckt seit 17.05.2024 09:00 · Änderungen nicht hochgeladen"}, {"● Gesperrt"}, false, true},
    };
    logged_in();
    // Kept because the offline rows drop the session; each row starts again from this one and
    // changes role and administrator right only in the application, not at the server.
    const api::Session session = *app->session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app->session = session;
        app->session->user.role = c.role;
        app->session->user.is_admin = c.admin;
        app->offline_mode = false;
        // Store, list of copies and project list are emptied together, since all rows use "p1" and
        // a leftover copy would change the next row's state block.
        app->offline_store->remove("p1");
        app->offline_copies.clear();
        app->projects.clear();
        model::Project p = project();
        if (c.kind == Kind::OwnLock) p.locked_by = anna;
        if (c.kind == Kind::LockedElsewhere || c.kind == Kind::CheckedOut || c.kind == Kind::ChangedCopy) {
            // The id decides whose lock it is, not the name: the copies carry Bruno Keller's name
            // with anna's id, and the changed copy must still not be shown as locked.
            p.locked_by = c.kind == Kind::LockedElsewhere ? "u-bruno" : anna;
            p.locked_by_name = "Bruno Keller";
            p.locked_at = "2024-05-17T08:03:12Z";
        }
        show(p);
        if (c.kind == Kind::NewCopy || c.kind == Kind::CheckedOut || c.kind == Kind::ChangedCopy) {
            OfflineProject copy = razad_test::offline_copy("p1");
            copy.project = p;
            copy.is_new = c.kind == Kind::NewCopy;
            copy.floor_changed = c.kind == Kind::ChangedCopy;
            // Differs from the lock time 08:03, so "09:00" in the expected text can only come from
            // the copy.
            copy.checked_out_at = "2024-05-17T09:00:00Z";
            keep_copy(copy);
        }
        // Switched last, after the project and the copy are in place. Without a session the flags
        // then come from offline mode alone: technician, but not online.
        if (c.offline) {
            app->offline_mode = true;
            app->session.reset();
        }
        draw();
        // The texts are examined before the buttons, because `locate` draws another frame and
        // overwrites them.
        for (const std::string& t : c.texts) EXPECT_TRUE(shown(t)) << t << "\n" << texts;
        for (const std::string& t : c.absent) EXPECT_FALSE(shown(t)) << t;
        EXPECT_EQ(locate({"Sperre aufheben"}).has_value(), c.unlock_button);
        EXPECT_EQ(locate({"Lokale Kopie verwerfen …"}).has_value(), c.discard_button);
        // `click` only returns what the pane asked for. Nothing is carried out, so lock and copy
        // stay as the row set them up.
        if (c.unlock_button) {
            EXPECT_TRUE(click({"Sperre aufheben"}).unlock);
        }
        if (c.discard_button) {
            EXPECT_TRUE(click({"Lokale Kopie verwerfen …"}).discard);
        }
    }
}

// The project open in the editor is shown as the editor holds it: values entered by hand there are
// counted on its page and in its row as soon as the user comes back, before a save or the server
// has brought them into the list, which keeps what the server sent. Another project shows as listed.
TEST_F(Detail, TheOpenProjectIsCountedAsTheEditorHoldsIt) {
    logged_in();
    // Serves as the comparison: it is never opened in the editor, so its three listed points must
    // still be counted later.
    model::Project other = project("p2");
    other.points.resize(3);
    show(other);
    // Shown second, which leaves "p1" selected; opening the plan below acts on the selection.
    show(project());
    PaneOutput open;
    open.open_plan = true;
    app->carry_out_detail(open);
    ASSERT_EQ(app->editor.project_id, std::optional<std::string>("p1"));

    razad_planer::FloorPlanEditor& ed = app->editor;
    ed.place_origin(0.1, 0.1);
    ed.place_origin(0.9, 0.1);
    // Each placed point opens a manual entry that is filled before the next one is placed. The
    // values run 61, 62, 63, 64 and are shown as negative levels, so the last one appears as -64.
    for (int k = 0; k < 4; ++k) {
        ed.place_measurement_point(0.2 + 0.15 * k, 0.5);
        ASSERT_TRUE(ed.manual_entry);
        ed.apply_manual_entry(*ed.manual_entry, 0, 61 + k);
    }
    // Opening the plan switched to the floor plan's tab; this is the user coming back.
    app->tab = Tab::Projekte;
    draw();
    EXPECT_TRUE(shown("Messprotokoll · 4 Messpunkte · 2 Ursprünge · Grenzwert -85 dBm")) << texts;
    EXPECT_FALSE(shown("Messpunkte werden im Grundriss gesetzt."));
    EXPECT_TRUE(shown("-64")) << "the last value entered by hand, in the measurements";

    const auto subtitle = [&](const std::string& id) {
        auto listed = std::find_if(app->projects.begin(), app->projects.end(),
                                   [&](const model::Project& p) { return p.id == id; });
        // An unlisted id gives an empty subtitle, so the comparison fails instead of dereferencing
        // the end of the list.
        return listed == app->projects.end() ? std::string() : app->list_row(*listed, flags(), 1).subtitle;
    };
    // The row counts measurement points and origins together: 4 + 2 = 6, whereas the pane's
    // heading names them separately.
    EXPECT_EQ(subtitle("p1"), "Gemeinde Au · 6 Punkte");
    EXPECT_EQ(subtitle("p2"), "Gemeinde Au · 3 Punkte");
    // The other project has three listed points, so an empty front entry must be the open project,
    // with its editor points not written back.
    EXPECT_TRUE(app->projects.front().points.empty()) << "the list keeps the project as the server sent it";

    // The next visit shows what was done in the editor since.
    ed.place_measurement_point(0.5, 0.8);
    draw();
    // The fifth point has been given no value yet but is counted already: 5 + 2 = 7 in the row.
    EXPECT_TRUE(shown("Messprotokoll · 5 Messpunkte · 2 Ursprünge")) << texts;
    EXPECT_EQ(subtitle("p1"), "Gemeinde Au · 7 Punkte");
}

TEST_F(Detail, CarriedOutRequestsReachTheServer) {
    logged_in(Role::Admin, true);
    model::Project p = project();
    p.locked_by = "u-bruno";
    p.locked_by_name = "Bruno Keller";
    show(p);
    show(project("p2"));
    // Showing "p2" selected it, so the selection is put back for the first unlock, which names no
    // project of its own.
    app->selected = "p1";

    // Unlock: the project of a check-out or check-in of the same frame, else the selected one.
    PaneOutput out;
    out.unlock = true;
    // Emptied before each request, so that the first entry seen belongs to the call that follows.
    server.clear_seen();
    app->carry_out_detail(out);
    answers(10);
    ASSERT_FALSE(server.seen().empty());
    EXPECT_EQ(server.seen().front().method, "DELETE");
    EXPECT_EQ(server.seen().front().path, "/api/projects/p1/lock");
    // The default covers a missing field; a missing and a null `locked_by` both mean unlocked.
    EXPECT_FALSE(server.project("p1")->value("locked_by", nlohmann::json()).is_string()) << "the administrator lifted it";
    // `unlock` is still set from above and "p1" is still selected, so the path with "p2" shows
    // that the action's id wins over the selection.
    out.action_id = "p2";
    out.check_out = true;
    server.clear_seen();
    app->carry_out_detail(out);
    answers(10);
    ASSERT_FALSE(server.seen().empty());
    EXPECT_EQ(server.seen().front().path, "/api/projects/p2/lock");

    // Project data.
    PaneOutput data;
    // Starts from the project's present data, so that only the name differs. The target id travels
    // in the pair with the input.
    model::ProjectInput input = p.to_input();
    input.name = "Schulhaus Au (neu)";
    data.save_data = std::pair{std::string("p1"), input};
    app->carry_out_detail(data);
    // This status is set at once by the call, before the server has answered.
    EXPECT_EQ(app->status, "Projektdaten werden gespeichert …");
    answers(10);
    EXPECT_EQ(server.project("p1")->at("name"), "Schulhaus Au (neu)");

    // The two dialogs and the floor plan.
    PaneOutput asks;
    // Discarding and deleting only set their prompts here, since a dialog has to confirm them;
    // opening the plan takes effect directly.
    asks.discard = asks.delete_ = asks.open_plan = true;
    app->carry_out_detail(asks);
    EXPECT_EQ(app->discard_prompt, std::optional<std::string>("p1"));
    EXPECT_EQ(app->delete_prompt, std::optional<std::string>("p1"));
    EXPECT_EQ(app->tab, Tab::Grundriss);
    EXPECT_EQ(app->editor.project_id, std::optional<std::string>("p1"));

    // Without a session nothing is sent.
    app->session.reset();
    const std::size_t seen = server.seen().size();
    // Set to zero by hand, as earlier steps may have left requests counted. Together with the
    // number of requests seen so far, this shows that the call below neither starts nor delivers
    // one.
    app->requests_in_flight = 0;
    PaneOutput all;
    all.unlock = all.share = true;
    all.save_data = data.save_data;
    all.save_inspectors = std::vector<std::string>{anna};
    app->carry_out_detail(all);
    EXPECT_EQ(app->requests_in_flight, 0u);
    EXPECT_EQ(server.seen().size(), seen);
}

}  // namespace
