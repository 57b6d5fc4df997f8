// The upload check: rows, checks, repairs, the choices and the project to upload, what the dialog
// offers, the dialog drawn in real frames, and carrying out the user's decision on the copy.
#include "app/sync/integration.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "app/sync/sync_fixture.h"
#include "support/headless.h"

namespace integration = veriroz_razad::integration;
namespace offline = veriroz_razad::offline;
using namespace integration;
using razad_test::floor;
using razad_test::point;
using razad_test::wall;
using razad_test::zone;

namespace {

// Two floors, "eg" and "og", are fixed here, so tests use the floor id "weg" for one that is gone.
// The id "p-1" also matters: the store test saves and loads its copy under it.
model::Project project_with(std::vector<model::MeasurementPoint> points, std::vector<model::Wall> walls = {},
                            std::vector<model::IgnoreZone> zones = {}) {
    model::Project p;
    p.id = "p-1";
    p.name = "Haus";
    p.floors = {floor("eg", "EG"), floor("og", "OG")};
    p.points = std::move(points);
    p.walls = std::move(walls);
    p.zones = std::move(zones);
    return p;
}

// Keeps row order and length, so one comparison with an expected list also catches missing, extra
// or moved rows.
std::vector<Status::Tag> tags(const std::vector<Row>& rows) {
    std::vector<Status::Tag> out;
    for (const Row& r : rows) out.push_back(r.status.tag);
    return out;
}

// Ids are looked up within a kind, and the first match wins. Of the two server rows "p9" below,
// only the earlier one can be reached this way.
const Row& row(const Integration& in, Kind kind, const std::string& id) {
    for (const Row& r : in.rows)
        if (r.kind == kind && r.id == id) return r;
    // A reference can't express "not found". The exception makes gtest fail the test at this
    // lookup instead of reading a wrong row.
    throw std::runtime_error("no row " + id);
}
// Reuses the const lookup. Casting the const away is valid because the Integration passed in is
// itself not const. Use the reference at once: set_server can change the number of rows.
Row& row(Integration& in, Kind kind, const std::string& id) {
    return const_cast<Row&>(row(static_cast<const Integration&>(in), kind, id));
}

model::Measurement measurement(std::optional<std::string> sender) {
    model::Measurement m;
    m.sender_id = std::move(sender);
    return m;
}

}  // namespace

// Rows are grouped as points, walls, zones, and the server's extra rows follow the local ones of
// their own kind. The positional checks on labels and tags rest on that order.
TEST(UploadCheckRows, ComparedWithTheServerKindByKind) {
    model::Wall w = wall("w1", 0.1);
    w.material = model::WallMaterial::Concrete;
    // One point for each label rule: a normal label, a blank one that gets the placeholder, and 70
    // characters that are cut to 60.
    model::Project local = project_with({point("p1", "Küche"), point("p2", "  "), point(std::string("p3"), std::string(70, 'x'))},
                                        {w}, {zone("z1")});
    Integration in = Integration::create(local, "Grund");
    EXPECT_EQ(in.project_id, "p-1");
    EXPECT_TRUE(in.loading);
    EXPECT_TRUE(in.only_differences);
    EXPECT_EQ(tags(in.rows), std::vector<Status::Tag>(5, Status::New)) << "without the server's state all is new";
    EXPECT_EQ(in.rows[0].label, "Küche");
    EXPECT_EQ(in.rows[1].label, "(ohne Bezeichnung)");
    EXPECT_EQ(in.rows[2].label, std::string(60, 'x'));
    EXPECT_EQ(in.rows[3].label, "Wand Concrete");
    EXPECT_EQ(in.rows[4].label, "Ignorierter Bereich");

    // Starting from a copy of the local project makes each untouched element Same, so each edit
    // below accounts for one other status.
    model::Project server = local;
    server.points[1].x = 0.9;                       // differs
    server.points.push_back(point("p9", "Server"));  // only there
    server.points.push_back(point("p9", "Zweite"));
    server.zones.clear();
    in.set_server(server);
    EXPECT_FALSE(in.loading);
    // Read by kind: p1 Same, p2 Differs (x is now 0.9), p3 Same, twice p9 ServerOnly; then the
    // wall Same; then the zone New, because the server's zones were cleared.
    EXPECT_EQ(tags(in.rows), (std::vector<Status::Tag>{Status::Same, Status::Differs, Status::Same, Status::ServerOnly,
                                                       Status::ServerOnly, Status::Same, Status::New}));
    EXPECT_EQ(row(in, Kind::Point, "p9").choice, Choice::Server);

    // A failed fetch keeps the rows and the server state; the error shows.
    in.set_server(razad_platform::fail("Verbindung fehlgeschlagen: weg"));
    EXPECT_EQ(in.error, "Verbindung fehlgeschlagen: weg");
    EXPECT_TRUE(in.server);
}

// The issue texts are compared as ordered lists. A point with several faults must report them in a
// fixed sequence, and the same text must not appear twice.
TEST(UploadCheckRows, ChecksInTheirOrder) {
    // The point is checked against a list that holds only "eg", so "weg" counts as a missing
    // floor.
    auto issues = [](model::MeasurementPoint p) { return point_issues(p, {floor("eg", "EG")}); };
    const std::vector<std::string> none;
    const std::vector<std::string> outside{"liegt ausserhalb des Plans"};
    struct Case {
        const char* name;
        std::function<void(model::MeasurementPoint&)> edit;
        std::vector<std::string> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Coordinates may run from -0.1 to 1.1, both ends included. NaN is false in every ordered
    // comparison, so a plain "below or above" test would let it pass. Labels are counted in
    // characters, not bytes: 100 "ä" take 200 bytes and still pass, while 101 "a" fail. The last
    // bad sender id is the reverse trap: eight bytes long, but its final two are not hex digits.
    const Case cases[] = {
        {"x 1.1 passes", [](auto& p) { p.x = 1.1; }, none},
        {"x -0.1 passes", [](auto& p) { p.x = -0.1; }, none},
        {"x 1.1000001", [](auto& p) { p.x = 1.1000001; }, outside},
        {"y NaN", [](auto& p) { p.y = std::nan(""); }, outside},
        {"x infinite, y too: one text", [&](auto& p) { p.x = inf, p.y = -inf; }, outside},
        {"100 two-byte characters", [](auto& p) { p.label.clear(); for (int i = 0; i < 100; ++i) p.label += "ä"; }, none},
        {"101 characters", [](auto& p) { p.label = std::string(101, 'a'); }, {"Bezeichnung länger als 100 Zeichen"}},
        {"note of 4001", [](auto& p) { p.note = std::string(4001, 'n'); }, {"Notiz länger als 4000 Zeichen"}},
        {"sender ids of any case", [](auto& p) { p.measurements = {measurement("0581f2c0"), measurement("ABCDEF12"), measurement("aBc0123F")}; }, none},
        {"two bad sender ids: one text",
         [](auto& p) { p.measurements = {measurement("0581F2C"), measurement("0581F2CG"), measurement("0581F2\xC3\xA4")}; },
         {"Sender-ID nicht 8 Hex-Zeichen"}},
        {"65 measurements, the last with a long EEP",
         [](auto& p) {
             // 65 is one above the limit of 64, and only the last entry has the long EEP. Both
             // texts are expected, so the length check must go on past the 64th measurement.
             p.measurements.resize(65);
             p.measurements.back().eep = std::string(17, 'e');
         },
         {"mehr als 64 Messungen", "Messdaten zu lang (EEP, Empfänger oder Einzelmessungen)"}},
        {"a sample of 17 values",
         [](auto& p) {
             // Here the measurement count is fine, and the fault sits two levels down: one sample
             // in one timeline with 17 values. It shares its text with the EEP case.
             p.measurements.resize(1);
             p.measurements[0].timeline.resize(1);
             p.measurements[0].timeline[0].values.resize(17);
         },
         {"Messdaten zu lang (EEP, Empfänger oder Einzelmessungen)"}},
        {"outside on a floor that is gone", [](auto& p) { p.x = 2, p.floor_id = "weg"; },
         {"liegt ausserhalb des Plans", "Etage gibt es nicht mehr"}},
    };
    for (const Case& c : cases) {
        // A fresh point for each case keeps one edit from leaking into the next. The unedited
        // point has no issues, so the expected texts come from the edit alone.
        model::MeasurementPoint p = point("p", "M1");
        c.edit(p);
        EXPECT_EQ(issues(p), c.expected) << c.name;
    }
    // Walls follow the same limits and text order as points: -0.2 lies below -0.1, and the floor
    // id is unknown.
    model::Wall w = wall("w", -0.2);
    w.floor_id = "weg";
    EXPECT_EQ(wall_issues(w, {floor("eg", "EG")}), (std::vector<std::string>{"liegt ausserhalb des Plans", "Etage gibt es nicht mehr"}));
    // 1.1 is still inside the limit for a zone, and the empty floor list adds no issue for this
    // one.
    EXPECT_TRUE(zone_issues(zone("z", 1.1), {}).empty());
}

TEST(UploadCheckRows, RepairsAndChoices) {
    // The point breaks several rules at once so that one fix_all call has to repair them together:
    // label 120 to 100, note 5000 to 4000, timeline 1200 to 1000, and both coordinates. The short
    // sender id is the one fault that must remain.
    model::MeasurementPoint bad = point("p1", std::string(120, 'a'));
    bad.x = std::nan("");
    bad.y = -0.05;
    bad.note = std::string(5000, 'n');
    bad.floor_id = "weg";
    bad.measurements = {measurement("0581f2c"), measurement(std::nullopt)};
    bad.measurements[1].timeline.resize(1200);
    // -0.05 is within the tolerance of the check but outside the plan's 0 to 1, which separates
    // what the check accepts from what the repair moves.
    model::Wall edge = wall("w1", -0.05);
    Integration in = Integration::create(project_with({bad, point("p2", "M2")}, {edge}), "Grund");
    model::Project server = in.local;
    server.points = {point("p1", "Server"), point("p2", "M2")};
    server.walls.clear();
    in.set_server(server);
    EXPECT_EQ(row(in, Kind::Point, "p1").status.tag, Status::Invalid);

    // These two choices are set only to be lost: the next set_server builds the defaults anew,
    // even though the server state is the same.
    row(in, Kind::Point, "p2").choice = Choice::Discard;
    row(in, Kind::Point, "p1").choice = Choice::Server;
    in.set_server(server);
    EXPECT_EQ(row(in, Kind::Point, "p2").choice, Choice::Local) << "a new server state sets the defaults again";
    // The choices are set again after the last set_server call, since fix_all is the step that has
    // to preserve them.
    row(in, Kind::Point, "p2").choice = Choice::Discard;
    row(in, Kind::Point, "p1").choice = Choice::Server;
    row(in, Kind::Wall, "w1").choice = Choice::Server;  // the server lacks it: not kept

    in.fix_all(in.local.floors);
    const model::MeasurementPoint& fixed = in.local.points[0];
    // NaN has no nearest edge to move to, so it becomes the middle, 0.5. The finite y of -0.05
    // goes to the nearest edge, 0.0.
    EXPECT_EQ(fixed.x, 0.5);
    EXPECT_EQ(fixed.y, 0.0);
    EXPECT_EQ(fixed.label.size(), 100u);
    EXPECT_EQ(fixed.note->size(), 4000u);
    EXPECT_EQ(fixed.floor_id, "eg");
    EXPECT_EQ(fixed.measurements[1].timeline.size(), 1000u);
    EXPECT_EQ(fixed.measurements[0].sender_id, "0581f2c") << "sender ids stay for the user";
    EXPECT_EQ(in.local.walls[0].x1, 0.0) << "-0.05 passes the check and is moved into the plan";
    EXPECT_EQ(row(in, Kind::Point, "p1").status.issues, std::vector<std::string>{"Sender-ID nicht 8 Hex-Zeichen"});
    EXPECT_EQ(row(in, Kind::Point, "p1").choice, Choice::Server) << "repaired rows keep their choice";
    EXPECT_EQ(row(in, Kind::Point, "p2").choice, Choice::Discard);
    // The wall was set to Server, but the server has no such wall. The repair therefore puts the
    // choice back to Local instead of keeping one that can't be met.
    EXPECT_EQ(row(in, Kind::Wall, "w1").choice, Choice::Local);

    // The number is the index of the measurement within the point. The text is trimmed and put in
    // upper case before it is stored.
    in.apply_fix("p1", PointFix{PointFix::SetSender{"  0581f2c0 ", 0}});
    EXPECT_EQ(in.local.points[0].measurements[0].sender_id, "0581F2C0");
    // With the last issue gone, the row is compared with the server again. It leaves Invalid for
    // Differs because the server's p1 is another point.
    EXPECT_EQ(row(in, Kind::Point, "p1").status.tag, Status::Differs);
    in.apply_fix("p1", PointFix{PointFix::ClearSender{7}});  // beyond the list: nothing
    // An unknown point id must likewise do nothing, not throw.
    in.apply_fix("nobody", PointFix{PointFix::SetLabel{"x"}});
    in.apply_fix("p1", PointFix{PointFix::ClearSender{0}});
    // Clearing leaves the optional without a value, not with an empty string, which would not have
    // eight hex characters.
    EXPECT_FALSE(in.local.points[0].measurements[0].sender_id);
    in.apply_fix("p1", PointFix{PointFix::SetFloor{"og"}});
    EXPECT_EQ(in.local.points[0].floor_id, "og");

    model::Project up = in.merge_for_upload();
    EXPECT_EQ(up.points, (std::vector<model::MeasurementPoint>{point("p1", "Server")})) << "p1 from the server, p2 discarded";
    EXPECT_EQ(up.walls, in.local.walls);
    EXPECT_EQ(up.floors, in.local.floors);

    // A floor that is gone in a project without floors is removed.
    model::MeasurementPoint lost = point("p", "M");
    lost.floor_id = "weg";
    auto_fix_point(lost, {});
    EXPECT_FALSE(lost.floor_id);
}

// Repeated server ids: compared with the later, taken from the earlier. Server-only rows go up only
// when chosen; a choice of the server where it has nothing keeps the local element.
TEST(UploadCheckRows, ProjectToUpload) {
    Integration in = Integration::create(project_with({point("a", "A"), point("b", "B"), point("c", "C")}), "");
    model::Project server;
    server.points = {point("a", "erste"), point("a", "A"), point("s", "S"), point("t", "T")};
    in.set_server(server);
    // The server has "a" twice. The later one, labelled "A", equals the local point, so the row is
    // Same; choosing Server below still uploads the earlier one, "erste".
    EXPECT_EQ(row(in, Kind::Point, "a").status.tag, Status::Same);
    row(in, Kind::Point, "a").choice = Choice::Server;
    row(in, Kind::Point, "b").choice = Choice::Discard;
    row(in, Kind::Point, "c").choice = Choice::Server;  // as an older state could hold it
    row(in, Kind::Point, "t").choice = Choice::Discard;
    model::Project up = in.merge_for_upload();
    // Local rows come first in their order, then the server's own. "b" and "t" are discarded, "c"
    // stays local, and "s" goes up through its default choice, which is Server.
    EXPECT_EQ(up.points, (std::vector<model::MeasurementPoint>{point("a", "erste"), point("c", "C"), point("s", "S")}));
}

// What the dialog offers: the main button, the repair button, the rows shown and their choices.
TEST(UploadCheckDialog, WhatIsOffered) {
    model::MeasurementPoint bad1 = point("p1", "M1", 3), bad2 = point("p2", "M2", 3);
    Integration in = Integration::create(project_with({bad1, bad2, point("p3", "M3")}, {wall("w", 0.1)}), "Grund");
    // The view is a snapshot held by value, so it has to be fetched again after each change to the
    // choices, the server state or the filter.
    IntegrationView v = in.view();
    EXPECT_FALSE(v.main_enabled) << "still loading";
    EXPECT_FALSE(v.keep_server);
    EXPECT_EQ(v.main_label, "Noch 2 ungültig");

    model::Project server = in.local;
    server.points = {point("p1", "Server"), point("p3", "M3"), point("s", "S")};
    in.set_server(server);
    in.rows[0].choice = Choice::Discard;
    v = in.view();
    // The number counts invalid rows that are not yet discarded: 2 at first, 1 after p1, and none
    // after p2, when the button changes to the upload text and is enabled.
    EXPECT_EQ(v.main_label, "Noch 1 ungültig");
    EXPECT_FALSE(v.main_enabled);
    in.rows[1].choice = Choice::Discard;
    v = in.view();
    EXPECT_EQ(v.main_label, "Übernehmen und hochladen");
    EXPECT_TRUE(v.main_enabled);
    EXPECT_TRUE(v.fix_all) << "shown while any row is invalid";
    EXPECT_TRUE(v.keep_server);
    // p3 and the wall. The server project began as a copy of the local one and kept its wall.
    EXPECT_EQ(v.counts[Status::Same], 2u);
    ASSERT_EQ(v.rows.size(), 3u) << "the two same rows are hidden";

    // Captures the view by reference, so calls after a later v = in.view() see the new rows. A
    // row's index points into in.rows, and a hidden row yields three times false.
    auto offered = [&](const std::string& id) {
        for (const auto& r : v.rows)
            if (in.rows[r.index].id == id) return std::tuple{r.local, r.server, r.discard};
        return std::tuple{false, false, false};
    };
    EXPECT_EQ(offered("p1"), std::tuple(true, true, true)) << "invalid, and the server has it";
    EXPECT_EQ(offered("p2"), std::tuple(true, false, true)) << "invalid, the server lacks it: no \"Server\"";
    // This row exists only on the server, so there is no local version to offer.
    EXPECT_EQ(offered("s"), std::tuple(false, true, true));
    in.only_differences = false;
    v = in.view();
    EXPECT_EQ(v.rows.size(), 5u);
    EXPECT_EQ(offered("w"), std::tuple(true, true, true));
    EXPECT_EQ(offered("p3"), std::tuple(true, true, true));
}

// Real frames: the dialog draws in both themes with a point editor, and closing it means "Später".
TEST(UploadCheckDialog, DrawsAndClosesAsLater) {
    // Three faults at once, in label, floor and sender id, give the point editor something to draw
    // for each.
    model::MeasurementPoint bad = point("p1", std::string(101, 'a'));
    bad.floor_id = "weg";
    bad.measurements = {measurement("0581f2c")};
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        // Each theme gets its own GUI and its own Integration, so no window state carries over
        // from the first pass.
        Headless gui(mode, {1280, 820}, false);
        Integration in = Integration::create(project_with({bad, point("p2", "M2")}, {wall("w", 0.2)}), "Lokale Änderungen");
        std::optional<IntegrationAction> got;
        // The first frame draws the dialog while it is still loading. ui() returns no value until
        // the user has decided.
        gui.frame([&] { got = in.ui(); });
        EXPECT_FALSE(got);
        in.set_server(in.local);
        // Set directly, because a failed fetch is not needed here: the frame must draw the rows,
        // the server state and an error text together.
        in.error = "Zeitüberschreitung";
        gui.frame([&] { got = in.ui(); });
        EXPECT_FALSE(got);
        // ImGui derives a window's id from the part after "###" alone, so the lookup works
        // whatever title is shown in front of it.
        ImGuiWindow* w = ImGui::FindWindowByName("###integration");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Size.x, 960.0f) << "three quarters of the screen";
        // The height takes four fifths of the screen: 820 * 0.8 = 656.
        EXPECT_EQ(w->Size.y, 656.0f);

        const ImRect bar = w->TitleBarRect();
        const ImGuiStyle& style = ImGui::GetStyle();
        const float size = ImGui::GetFontSize();
        // The centre of ImGui's close button: in from the right end of the title bar by the frame
        // padding and half the font size, and down from the top by the same two amounts.
        ImVec2 close{bar.Max.x - style.FramePadding.x - size / 2, bar.Min.y + style.FramePadding.y + size / 2};
        // Hover, press, release, one frame each, because ImGui reports a click on release over the
        // button that was pressed. Each frame overwrites got, so the action has to come from the
        // last one.
        gui.frame([&] { got = in.ui(); }, {close, false});
        gui.frame([&] { got = in.ui(); }, {close, true});
        gui.frame([&] { got = in.ui(); }, {close, false});
        ASSERT_TRUE(got);
        EXPECT_TRUE(std::holds_alternative<IntegrationAction::Later>(got->v));
    }
}

// The user's decision carried out on the copy in the store.
TEST(UploadCheckDialog, DecisionsOnTheCopy) {
    // Declared before the store so that it is destroyed after it; the directory must outlive its
    // user.
    razad_test::TempDir dir;
    offline::OfflineStore store(dir.path());
    offline::OfflineProject copy;
    copy.project = project_with({point("p1", "lokal")}, {wall("w", 0.1)});
    // The server project below has no devices, so this one shows whose list a decision keeps: the
    // local list on upload, the server's on KeepServer.
    copy.project.devices.resize(1);
    copy.project.devices[0].id = "0581F2C0";
    copy.client_api = 20;
    copy.push_problem = "abgelehnt (409)";
    copy.plan_changed = true;
    // Only "og" is listed as changed, yet both floors get a saved plan below. KeepServer has to
    // remove both.
    copy.changed_plans = {"og"};
    ASSERT_TRUE(store.save(copy));
    ASSERT_TRUE(store.save_floor_plan("p-1", "eg", "lokaler Plan EG"));
    ASSERT_TRUE(store.save_floor_plan("p-1", "og", "lokaler Plan OG"));

    Integration in = Integration::create(copy.project, "");
    model::Project server = copy.project;
    server.points = {point("p1", "Server")};
    // Renames "eg" and drops "og", so the floors read back at the end can only match if the
    // server's were stored.
    server.floors = {floor("eg", "Erdgeschoss", true)};
    server.devices.clear();
    in.set_server(server);

    EXPECT_EQ(in.carry_out({IntegrationAction::Later{}}, store).status,
              "Lokale Daten bleiben bis zum Übernehmen auf diesem Gerät (Benutzermenü → Daten übernehmen …)");
    // KeepServer without a store reports a failure in the status text instead of throwing.
    EXPECT_EQ(in.carry_out({IntegrationAction::KeepServer{}}, std::nullopt).status,
              "Übernehmen fehlgeschlagen: Kein Offline-Speicher verfügbar");
    Integration other = Integration::create(project_with({}), "");
    // No copy was saved under "p-2", so the upload must fail and not create one.
    other.project_id = "p-2";
    EXPECT_EQ(other.carry_out({IntegrationAction::Upload{}}, store).status,
              "Übernehmen fehlgeschlagen: Projekt ist nicht offline vorhanden");

    model::Project up = in.merge_for_upload();
    // Changed after the merge, so the label read back proves that the project inside the action is
    // stored, not one merged again.
    up.points[0].label = "gewählt";
    auto uploaded = in.carry_out({IntegrationAction::Upload{up}}, store);
    EXPECT_EQ(uploaded.status, "Daten übernommen, werden hochgeladen");
    auto read = store.load("p-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->project.points[0].label, "gewählt");
    EXPECT_TRUE(read->floor_changed);
    // The upload replaces the 20 saved above and, in the next check, clears the earlier rejection.
    EXPECT_EQ(read->client_api, 24u);
    EXPECT_FALSE(read->push_problem);
    EXPECT_EQ(read->project.devices.size(), 1u);

    // Runs on the copy the upload has just written, so the chosen label and the change marks must
    // give way to the state passed to set_server.
    auto kept = in.carry_out({IntegrationAction::KeepServer{}}, store);
    EXPECT_EQ(kept.status, "Server-Stand übernommen");
    read = store.load("p-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->project.points, server.points);
    EXPECT_EQ(read->project.floors, server.floors);
    EXPECT_TRUE(read->project.devices.empty()) << "the server's devices";
    EXPECT_FALSE(read->has_local_changes());
    EXPECT_FALSE(store.has_floor_plan("p-1", "eg")) << "the plans replaced here are discarded";
    EXPECT_FALSE(store.has_floor_plan("p-1", "og"));
    // The result hands back the same copy that a fresh load from the store yields.
    EXPECT_EQ(kept.saved, read);
}
