// The way of a change mark through the program: Anna checks a project out, edits it in the editor
// while offline, Ben changes the same project on the server meanwhile, Anna checks in, and when she
// opens the project again the merge's marks show in her editor, where she takes Ben's deletion and
// undoes it again.
#include <nlohmann/json.hpp>

#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/shell/shell.h"
#include "app/sync/api_sync.h"
#include "app/sync/sync_fixture.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/sync/marks.h"
#include "shared/json.h"
#include "support/api_server.h"

namespace razad_test {
namespace {

namespace api = veriroz_razad::api;
namespace delta = razad_shared::delta;
namespace model = razad_shared::model;
namespace marks = razad_planer::marks;
using delta::ElemKind;
using delta::Mark;

constexpr const char* kPassword = "Richtig-Passwort-1";

model::Wall wall_at(std::string id, double x1) {
    model::Wall w;
    w.id = std::move(id);
    w.x1 = x1;
    w.y1 = 0.2;
    w.x2 = 0.9;
    w.y2 = 0.2;
    return w;
}

model::IgnoreZone zone_at(std::string id, double x1) {
    model::IgnoreZone z;
    z.id = std::move(id);
    z.x1 = x1;
    z.y1 = 0.5;
    z.x2 = x1 + 0.2;
    z.y2 = 0.7;
    return z;
}

class MarksPath : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        server.add_user({"u-1", "anna", kPassword, "Anna Muster", "technician", std::nullopt});
        server.add_user({"u-2", "ben", kPassword, "Ben Keller", "technician", std::nullopt});
        server.add_user({"u-0", "chef", kPassword, "Chefin", "admin", std::nullopt});
        razad_basis::settings::Settings s;
        s.delta_sync = true;
        razad_basis::settings::Settings::save(s);
    }
    void login() {
        app->login_server = server.base();
        app->login_user = "anna";
        app->login_password = kPassword;
        app->submit_login();
        answer();
        ASSERT_TRUE(app->session) << app->login_error.value_or("");
        answers(2);
    }
    // The session of another user, as that user's own program would hold it.
    api::Session other(const std::string& user) {
        api::Session s = *app->session;
        s.token = server.token_for(user);
        return s;
    }
    // Sends a request through the application's worker and waits for its answer.
    template <class Answer>
    Answer ask(api::Request request) {
        app->send(std::move(request));
        for (int i = 0; i < 20; ++i) {  // the program's own requests answered on the way are applied
            api::Response r = next_answer();
            if (!std::holds_alternative<Answer>(r.v)) {
                app->apply_answer(std::move(r));
                continue;
            }
            Answer a = std::get<Answer>(std::move(r.v));
            app->apply_answer(api::Response{a});
            return a;
        }
        ADD_FAILURE() << "no answer of the kind asked for";
        return Answer{};
    }

    ApiServer server;
};

TEST_F(MarksPath, CheckOutEditOfflineCheckInAndTheMergesMarksInTheEditor) {
    model::Project p;
    p.id = "p-1";
    p.name = "Haus Linde";
    p.created_at = p.updated_at = "2025-01-01T00:00:00Z";
    p.walls = {wall_at("a", 0.1), wall_at("b", 0.1)};
    p.zones = {zone_at("z", 0.1)};
    server.add_project(as_json(p));
    start();
    login();

    // Check out and open the copy in the editor.
    auto out = ask<api::Response::CheckedOut>(api::Request::CheckOut{*app->session, "p-1"});
    ASSERT_TRUE(out.result) << out.result.error();
    veriroz_razad::offline::OfflineProject copy;
    copy.project = out.result->project;
    copy.set_base(out.result->base_seq);
    app->projects = {copy.project};
    app->select_now("p-1");
    ASSERT_EQ(app->editor.project_id, "p-1");
    razad_planer::FloorPlanEditor& ed = app->editor;

    // Offline, Anna moves wall b and zone z; Ben, after an administrator lifted her lock, moves
    // wall b elsewhere, deletes zone z and adds wall c.
    ed.push_undo();
    ed.walls.edit(1).x1 = 0.4;
    ed.zones[0].x1 = 0.3;
    ed.mark_changed();
    copy.project.walls = ed.walls.to_vector();
    copy.project.zones = ed.zones;
    copy.floor_changed = true;
    auto lifted = ask<api::Response::Unlocked>(api::Request::Unlock{other("chef"), "p-1"});
    ASSERT_TRUE(lifted.result) << lifted.result.error();
    auto client = api::make_client();
    ASSERT_TRUE(client);
    ASSERT_TRUE(api::save_floor_plan(*client, other("ben"), "p-1", std::nullopt,
                                     {wall_at("a", 0.1), wall_at("b", 0.7), wall_at("c", 0.5)}, {}, {}, {}));

    // Anna checks in: the worker merges Ben's changes into her copy and answers the marks.
    auto in = ask<api::Response::CheckedIn>(api::Request::CheckIn{*app->session, copy, {}});
    ASSERT_TRUE(in.result) << in.result.error();
    EXPECT_EQ(in.project_id, "p-1");
    const nlohmann::json there = *server.project("p-1");
    EXPECT_EQ(there["walls"].size(), 3u) << "Ben's new wall and Anna's walls are on the server";
    EXPECT_EQ(there["walls"][1]["x1"], 0.4) << "Anna's wall b stays hers";
    ASSERT_EQ(in.marks.size(), 3u);

    // The coordination keeps the marks for the project and hands them to the editor when the
    // checked-in project is opened again.
    EXPECT_EQ(app->status, "Zusammengeführt: 1 Änderung anderer übernommen, 2 Konflikte (farbig im Plan)");
    EXPECT_FALSE(ed.project_id) << "the checked-in copy is closed";
    app->select_now("p-1");
    ASSERT_EQ(ed.project_id, "p-1");
    EXPECT_FALSE(app->pending_marks.contains("p-1"));
    EXPECT_EQ(ed.message, "3 neue Unterschiede seit dem letzten Abgleich (farbig markiert)");
    std::map<std::pair<ElemKind, std::string>, std::uint8_t> kinds;
    for (const Mark& m : ed.marks) kinds[{m.kind, m.id}] = m.change;
    EXPECT_EQ(kinds, (std::map<std::pair<ElemKind, std::string>, std::uint8_t>{{{ElemKind::Wall, "b"}, Mark::Conflict},
                                                                                {{ElemKind::Wall, "c"}, Mark::New},
                                                                                {{ElemKind::Zone, "z"}, Mark::Conflict}}));
    for (const Mark& m : ed.marks) EXPECT_EQ(m.by, "Ben Keller");

    // The Grundriss tab shows the bar and the marks in their colours.
    app->tab = veriroz_razad::app::Tab::Grundriss;
    frame();  // the bars over the plan find their size
    ImGui::GetIO().DisplaySize = {1280, 820};
    const ImDrawData* drawn = gui->frame([&] { app->update(window); });
    EXPECT_TRUE(drawn_in(drawn, razad_basis::theme::straight(marks::colour(Mark::Conflict))));
    EXPECT_TRUE(drawn_in(drawn, razad_basis::theme::straight(marks::colour(Mark::New))));

    // "Löschen" on the zone Ben deleted, then undo: Anna's zone is back, the mark stays gone.
    std::size_t zone_mark = 0;
    while (ed.marks[zone_mark].kind != ElemKind::Zone) ++zone_mark;
    EXPECT_TRUE(marks::other_gone(ed.marks[zone_mark]));
    ed.apply_mark_choice({marks::Choice::Kind::Take, zone_mark});
    EXPECT_TRUE(ed.zones.empty());
    EXPECT_EQ(ed.marks.size(), 2u);
    EXPECT_TRUE(ed.dirty);
    ed.undo();
    ASSERT_EQ(ed.zones.size(), 1u);
    EXPECT_EQ(ed.zones[0].x1, 0.3) << "Anna's zone as the merge kept it";
    ed.apply_mark_choice({marks::Choice::Kind::HideAll, 0});
    EXPECT_TRUE(ed.marks.empty());
    EXPECT_EQ(ed.walls.size(), 3u) << "hiding the marks changes no element";
}

}  // namespace
}  // namespace razad_test
