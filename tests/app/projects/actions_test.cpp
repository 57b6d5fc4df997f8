// The project actions of the detail pane: the threshold and its save offline and online (into a
// local copy too), guest links within the user's limits, copying, the delete protection counting
// down on the application's clock, and the report with the open plan's points.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/api_responses.h"
#include "app/projects/detail.h"
#include "detail_frames.h"
#include "planer/editor/lib.h"

using namespace veriroz_razad::app;
using namespace std::chrono_literals;
namespace api = veriroz_razad::api;
namespace model = razad_shared::model;
using model::Role;
using razad_test::Reply;
using veriroz_razad::offline::OfflineProject;

namespace {

// The threshold keeps the model's default, which the save tests expect as -85 dBm. The fixed,
// equal timestamps give every project the same known starting point.
model::Project project(const std::string& id = "p1") {
    model::Project p;
    p.id = id;
    p.name = "Schulhaus Au";
    p.created_at = p.updated_at = "2024-05-17T08:03:12Z";
    return p;
}

TEST(ActionRules, GuestLinkLimits) {
    // Without access data of their own, users get the general limits: 7 days and 100000 opens.
    EXPECT_EQ(detail::share_limits(std::nullopt).max_days, 7u);
    EXPECT_EQ(detail::share_limits(std::nullopt).max_opens, 100000u);
    model::MyAccess a;
    a.share_max_days = 3;
    a.share_max_opens = 5;
    const detail::ShareLimits l = detail::share_limits(a);
    EXPECT_TRUE(l.opens_limited);
    // The lifetime is held between one day and the user's maximum: 0 is raised to 1, and 7 is cut
    // to 3.
    const struct {
        std::uint32_t days, clamped;
    } days[] = {{0, 1}, {1, 1}, {3, 3}, {7, 3}};
    for (const auto& c : days) EXPECT_EQ(detail::clamp_days(c.days, l), c.clamped) << c.days;
    // An absent number means any number of opens and stays absent, even though this user has a
    // maximum of 5. Only a given number is cut down.
    EXPECT_EQ(detail::clamp_opens(std::nullopt, l), std::nullopt);
    EXPECT_EQ(detail::clamp_opens(9u, l), std::optional<std::uint32_t>(5));
    EXPECT_EQ(detail::clamp_opens(2u, l), std::optional<std::uint32_t>(2));
    // For the text, 0 stands for no maximum and not for a link that cannot be opened.
    EXPECT_EQ(detail::opens_text(0), "beliebig oft");
    EXPECT_EQ(detail::opens_text(5), "5× öffnen");
}

TEST(ActionRules, DeleteProtectionCountsDownSixtySeconds) {
    const detail::Instant t{std::chrono::seconds(1000)};
    const auto unlock = std::optional(std::pair{std::string("p1"), t});
    // Only whole elapsed seconds are taken off the 60: after 999 ms none has passed, so 60 are
    // left, and after 59999 ms it is 60 - 59 = 1. At exactly 60 s the protection is back. A time
    // before the unlocking counts as nothing elapsed, so the count never exceeds 60.
    const struct {
        detail::Instant now;
        bool lifted;
        std::int64_t left;
    } cases[] = {{t, true, 60}, {t + 999ms, true, 60}, {t + 1s, true, 59}, {t + 59999ms, true, 1}, {t + 60s, false, 0},
                 {t - 5s, true, 60}};
    for (const auto& c : cases) {
        const detail::DeleteGuard g = detail::delete_guard(unlock, "p1", c.now);
        EXPECT_EQ(g.lifted, c.lifted);
        EXPECT_EQ(g.seconds_left, c.left);
    }
    // The unlocking carries the id of its project, so at the very same instant it lifts nothing
    // for another one.
    EXPECT_FALSE(detail::delete_guard(unlock, "p2", t).lifted) << "another project's";
    EXPECT_FALSE(detail::delete_guard(std::nullopt, "p1", t).lifted);
}

TEST(ActionRules, ReportHeaderCountsPointsByKind) {
    model::Project p = project();
    // A stored -101 is not pulled to the nearest allowed value; threshold() answers with -85, as
    // the expected header shows.
    p.threshold_dbm = -101;
    // New points are measurement points by default, so points 0 and 3 are the two that get
    // counted. The origin and the note together make up the header's "2 Ursprünge".
    p.points.resize(4);
    p.points[1].kind = model::PointKind::Origin;
    p.points[2].kind = model::PointKind::Note;
    EXPECT_EQ(detail::report_header(p.points, p.threshold()),
              "Messprotokoll · 2 Messpunkte · 2 Ursprünge · Grenzwert -85 dBm");
    EXPECT_EQ(detail::measurement_points(p.points).size(), 2u);
    p.points.resize(2);  // one of each: the singular
    EXPECT_EQ(detail::report_header(p.points, p.threshold()),
              "Messprotokoll · 1 Messpunkt · 1 Ursprung · Grenzwert -85 dBm");
}

class Actions : public razad_test::DetailPane {};

TEST_F(Actions, ThresholdRowShowsTheEffectiveValueAndSavesAChange) {
    logged_in();
    model::Project p = project();
    // The value -40 is as unusable as one that is too low, so the row has to show the effective
    // -85 instead of the stored number.
    p.threshold_dbm = -40;
    show(p);
    draw();
    EXPECT_TRUE(shown("-85 dBm")) << texts;
    EXPECT_FALSE(locate({"Speichern"})) << "nothing changed yet";
    // The pending edit is a pair of project id and value. With a foreign id the pane must treat it
    // as no edit at all, or p1 would be offered the value typed for p2.
    app->threshold_edit = std::pair{std::string("p2"), -70};
    EXPECT_FALSE(locate({"Speichern"})) << "an edit of another project";
    app->threshold_edit = std::pair{std::string("p1"), -70};
    // The click only reports the wish in the returned output. Nothing is saved until that output
    // goes to carry_out_detail, which the next tests call directly.
    PaneOutput out = click({"Speichern"});
    ASSERT_TRUE(out.save_threshold);
    EXPECT_EQ(*out.save_threshold, (std::pair{std::string("p1"), -70}));

    // Not editable for a viewer: the button is there but does nothing.
    app->session->user.role = Role::Viewer;
    EXPECT_TRUE(locate({"Speichern"}));
    EXPECT_FALSE(click({"Speichern"}).save_threshold);
}

TEST_F(Actions, ThresholdSavedOffline) {
    const struct {
        const char* what;
        bool store, copy;
        std::string status;
    } cases[] = {{"stored", true, true, "Grenzwert -70 dBm gespeichert (offline)"},
                 {"no store", false, true, "Kein Offline-Speicher verfügbar"},
                 {"no copy", true, false, "Projekt ist nicht offline vorhanden"}};
    offline();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The "no store" case drops the store, so each turn opens it anew. The removal matters
        // because an earlier turn leaves p1 in the same user's store, which would spoil the "no
        // copy" case.
        app->offline_store = veriroz_razad::offline::OfflineStore::open(server.base(), "anna");
        app->offline_store->remove("p1");
        app->offline_copies.clear();
        app->projects.clear();
        show(project(), false);
        if (c.copy) keep_copy(razad_test::offline_copy("p1"));
        // The store goes away after the copy was kept, so this case fails for lack of a store and
        // not for lack of a copy.
        if (!c.store) app->offline_store.reset();
        app->threshold_edit = std::pair{std::string("p1"), -70};
        PaneOutput out;
        out.save_threshold = std::pair{std::string("p1"), -70};
        app->carry_out_detail(out);
        EXPECT_EQ(app->status, c.status);
        // The edit is dropped in all three cases, also when nothing could be saved; the status
        // line is what tells the user.
        EXPECT_FALSE(app->threshold_edit);
        EXPECT_EQ(app->requests_in_flight, 0u);
        const bool stored = c.store && c.copy;
        // The project in the list follows the store: it takes -70 only if the copy was written and
        // otherwise stays at -85, so the pane never shows a value that was not kept.
        EXPECT_EQ(app->projects.front().threshold_dbm, stored ? -70 : -85);
        if (stored) {
            EXPECT_EQ(app->offline_store->load("p1")->project.threshold_dbm, -70);
            EXPECT_NE(app->offline_copies.front().project.updated_at, "2024-05-17T08:03:12Z");
        }
    }
}

TEST_F(Actions, ThresholdSavedOnlineGoesIntoTheLocalCopyToo) {
    logged_in();
    show(project());
    // The project shown last stands first in app->projects, so front() below is p2.
    show(project("p2"));
    OfflineProject copy = razad_test::offline_copy("p2");
    keep_copy(copy);
    app->editor.load_project(app->projects.front());  // p2, open in the editor

    for (const char* id : {"p1", "p2"}) {
        PaneOutput out;
        out.save_threshold = std::pair{std::string(id), -120};  // clamped to the effective value
        // Forgetting the earlier requests makes front() the PUT of this turn, even if the
        // application sends more while the answers come in.
        server.clear_seen();
        app->carry_out_detail(out);
        answers(10);
        ASSERT_FALSE(server.seen().empty());
        EXPECT_EQ(server.seen().front().method, "PUT");
        EXPECT_EQ(server.seen().front().path, std::string("/api/projects/") + id);
        EXPECT_EQ(nlohmann::json::parse(server.seen().front().body).at("threshold_dbm"), -85);
    }
    PaneOutput out;
    // Unlike -120, which went out as -85, -72 is usable and has to arrive unchanged on the server,
    // in the editor and in the copy.
    out.save_threshold = std::pair{std::string("p2"), -72};
    app->carry_out_detail(out);
    answers(10);
    EXPECT_EQ(server.project("p2")->at("threshold_dbm"), -72);
    EXPECT_EQ(app->editor.threshold_dbm, -72) << "the open plan takes it at once";
    // Loading from the store proves what was written, while offline_copies is the list held in
    // memory. Both must change, or they would disagree about the same project.
    std::optional<OfflineProject> stored = app->offline_store->load("p2");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->project.threshold_dbm, -72) << "a check-in must not bring the old value back";
    EXPECT_NE(stored->project.updated_at, copy.project.updated_at);
    EXPECT_EQ(app->offline_copies.front().project.threshold_dbm, -72);
    EXPECT_FALSE(app->offline_store->load("p1")) << "no copy made for a project without one";
}

TEST_F(Actions, GuestLinkWithinTheUsersLimits) {
    logged_in();
    model::Project p = project();
    p.my_access = model::MyAccess{};
    p.my_access->level = model::AccessLevel::Edit;
    p.my_access->share = true;
    p.my_access->share_max_days = 3;
    p.my_access->share_max_opens = 5;
    show(p);
    // Both wishes lie above the user's maximum. Drawing the pane writes the limited values back
    // into the application, so 7 days become 3 and 9 opens become 5 before the request is built.
    app->share_days = 7;
    app->share_opens = 9;
    PaneOutput out = click({"Gästelink erstellen"});
    EXPECT_TRUE(out.share);
    EXPECT_EQ(app->share_days, 3u);
    EXPECT_EQ(app->share_opens, std::optional<std::uint32_t>(5));
    EXPECT_TRUE(shown("3 Tage"));
    EXPECT_TRUE(shown("5× öffnen"));
    app->carry_out_detail(out);
    answers(1);
    razad_test::Seen sent = server.seen().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/projects/p1/shares");
    // The request counts in hours: 3 days × 24 = 72.
    EXPECT_EQ(nlohmann::json::parse(sent.body), (nlohmann::json{{"ttl_hours", 72}, {"max_opens", 5}}));
    ASSERT_TRUE(app->share_link);
    draw();
    EXPECT_TRUE(shown("Kundenlink (wird nur einmal angezeigt):"));
    EXPECT_TRUE(shown(server.base() + "/s/t-0"));

    // Any number of opens: no maximum in the request.
    app->share_opens.reset();
    draw();
    EXPECT_TRUE(shown("beliebig oft"));
    // The same output is carried out again, yet the request differs: the number of opens is read
    // from the application at this moment and not from the output.
    app->carry_out_detail(out);
    answers(1);
    nlohmann::json body = nlohmann::json::parse(server.seen().back().body);
    // A missing field and an explicit null both mean no maximum, so either form is accepted.
    EXPECT_TRUE(!body.contains("max_opens") || body["max_opens"].is_null()) << body;

    // The server refuses: its message, the last link stays.
    server.answer("POST", "/api/projects/{}/shares", Reply::error(403, "Gästelinks sind gesperrt"));
    app->carry_out_detail(out);
    answers(1);
    EXPECT_NE(app->status.find("Gästelinks sind gesperrt"), std::string::npos) << app->status;
    EXPECT_TRUE(app->share_link);

    // Without the right, or for a copy made offline, there is no guest link.
    p.my_access->share = false;
    app->replace_project(p);
    EXPECT_FALSE(locate({"Gästelink erstellen"}));
}

TEST_F(Actions, CopyingSendsAtOnce) {
    logged_in();
    show(project());
    click({"Projekt kopieren"});
    // Copying does not go through carry_out_detail like the other actions; the click itself has
    // already started the request.
    EXPECT_EQ(app->requests_in_flight, 1u) << "sent while drawn";
    answers(10);
    const auto seen = server.seen();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const razad_test::Seen& s) {
        return s.method == "POST" && s.path == "/api/projects/p1/copy";
    }));
    bool copied = false;
    // The server chooses the id of the copy, so the first nine possible ids are searched for the
    // name with the suffix.
    for (int n = 1; n < 10; ++n)
        if (auto c = server.project("p-" + std::to_string(n))) copied = copied || c->at("name") == "Schulhaus Au (Kopie)";
    EXPECT_TRUE(copied);

    keep_copy(razad_test::offline_copy("p1"));
    EXPECT_FALSE(locate({"Projekt kopieren"})) << "not for a local copy";
    // The local copy is cleared first, so that the role is the only reason left for the button to
    // be gone.
    app->offline_copies.clear();
    app->session->user.role = Role::Viewer;
    EXPECT_FALSE(locate({"Projekt kopieren"})) << "only for technicians";
}

TEST_F(Actions, DeleteProtectionOnTheApplicationsClock) {
    logged_in(Role::Admin, true);
    show(project());
    show(project("p2"));
    app->selected = "p1";
    EXPECT_FALSE(click({"Projekt löschen …"}).delete_) << "protected";
    // The checkbox is addressed by its part after ###, because Dear ImGui takes the id from there.
    // The visible label changes every second with the countdown, and the id must not.
    click({"###delete_unlock"});
    ASSERT_TRUE(app->delete_unlock);
    EXPECT_EQ(app->delete_unlock->first, "p1");
    draw();
    EXPECT_TRUE(shown("Löschen freigegeben (60 s)"));
    clock.advance(1s);
    draw();
    EXPECT_TRUE(shown("Löschen freigegeben (59 s)"));
    PaneOutput out = click({"Projekt löschen …"});
    EXPECT_TRUE(out.delete_);
    app->carry_out_detail(out);
    // Even with the protection lifted, the click deletes nothing yet; it only asks for
    // confirmation by naming the project in the prompt.
    EXPECT_EQ(app->delete_prompt, std::optional<std::string>("p1"));

    // One second has already passed, so this reaches exactly 60 s, the first instant at which the
    // protection is back. The draw afterwards is needed, since the pane clears the expired
    // unlocking while drawing.
    clock.advance(59s);
    draw();
    EXPECT_TRUE(shown("Löschschutz aufheben"));
    EXPECT_FALSE(app->delete_unlock) << "forgotten after a minute";
    EXPECT_FALSE(click({"Projekt löschen …"}).delete_);

    // Unchecking protects again; another project's pane forgets the lifting.
    click({"###delete_unlock"});
    ASSERT_TRUE(app->delete_unlock);
    click({"###delete_unlock"});
    EXPECT_FALSE(app->delete_unlock);
    click({"###delete_unlock"});
    // A single frame of p2 is enough to drop the unlocking, so returning to p1 within the minute
    // finds it protected again.
    app->selected = "p2";
    draw();
    EXPECT_FALSE(app->delete_unlock);
}

TEST_F(Actions, OfflineOnlyOpensThePlan) {
    offline();
    show(project(), false);
    keep_copy(razad_test::offline_copy("p1"));
    EXPECT_TRUE(click({"Grundriss öffnen"}).open_plan);
    // These actions are left out entirely when offline, not merely disabled, even though a local
    // copy exists.
    for (const char* label : {"Gästelink erstellen", "Projekt kopieren", "Projekt löschen …", "###delete_unlock"})
        EXPECT_FALSE(locate({label})) << label;
}

TEST_F(Actions, ReportTakesTheOpenPlansPoints) {
    logged_in();
    model::Project p = project();
    p.points.resize(1);
    p.points[0].id = "m1";
    show(p);
    draw();
    EXPECT_TRUE(shown("Messprotokoll · 1 Messpunkt · 0 Ursprünge · Grenzwert -85 dBm"));
    PaneOutput out = click({"PDF-Messprotokoll speichern …"});
    ASSERT_TRUE(out.report);
    app->editor.load_project(p);
    model::Project edited = p;
    edited.points.resize(2);
    edited.points[1].id = "m2";  // not saved yet
    // The editor now holds two points while the saved project has one, so the count below tells
    // which of the two the report used.
    app->editor.points = edited.points;
    // The output was made before the second point existed. The points are therefore collected when
    // the output is carried out and not when the button is clicked.
    app->carry_out_detail(out);
    EXPECT_EQ(app->status, "Messprotokoll wird vorbereitet …");
    api::Response answer = next_answer();
    auto* images = std::get_if<api::Response::FloorImages>(&answer.v);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->project.points.size(), 2u);

    p.my_access = model::MyAccess{};
    p.my_access->level = model::AccessLevel::Edit;
    // Exporting is a right of its own: edit access does not include it. The button stays visible
    // but asks for no report.
    p.my_access->export_ = false;
    app->replace_project(p);
    EXPECT_TRUE(locate({"PDF-Messprotokoll speichern …"}));
    EXPECT_FALSE(click({"PDF-Messprotokoll speichern …"}).report) << "export not allowed";
}

}  // namespace
