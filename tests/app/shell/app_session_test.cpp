// The application against the loopback API server: login answers, the reachability ping, the
// server watch, the dispatch of administration and editor requests, capture protection and logout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "app/admin/admin_ui.h"
#include "app/api/api_responses.h"
#include "app/shell/answer_kind.h"
#include "app/shell/wall_types.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "planer/sync/live.h"
#include "platform/capture.h"
#include "shell.h"
#include "support/api_server.h"

using namespace veriroz_razad::app;
using namespace std::chrono_literals;
using razad_shared::model::Role;
using razad_test::ApiServer;
using Action = veriroz_razad::admin_ui::AdminAction;
using Edit = razad_planer::EditorAction;

namespace {

class AppServer : public razad_test::AppFixture {
protected:
    // Logs in through the worker as the user given; the follow-up requests are answered as well.
    void login(const std::string& user, const std::string& password) {
        app->login_server = server.base();
        app->login_user = user;
        app->login_password = password;
        app->submit_login();
        answer();
        ASSERT_TRUE(app->session) << app->login_error.value_or("");
        answers(2);
        server.clear_seen();
    }
    // "METHOD path" of every request the server saw, in order.
    std::vector<std::string> seen() const {
        std::vector<std::string> out;
        for (const auto& s : server.seen()) out.push_back(s.method + " " + s.path);
        return out;
    }
    // Waits until the ping thread has stored an answer for the current address.
    bool pinged() {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(app->ping->mutex);
                if (!app->ping->state.busy && app->ping->state.outcome) return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    PingState ping_state() {
        std::lock_guard lock(app->ping->mutex);
        return app->ping->state;
    }

    ApiServer server;
};

using AppLogin = AppServer;
using AppPing = AppServer;
using AppDispatch = AppServer;
using AppCapture = AppServer;

}  // namespace

TEST_F(AppLogin, SuccessStoresTheSessionAndTheAddress) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    auto& a = start();
    a.login_server = " " + server.base() + "// ";
    a.login_user = "anna";
    a.login_password = "geheim123";
    a.totp_code = "alt";
    a.submit_login();
    EXPECT_TRUE(a.login_pending);
    EXPECT_EQ(a.requests_in_flight, 1u);
    a.submit_login();  // while a request is in flight: nothing
    EXPECT_EQ(a.requests_in_flight, 1u);
    answer();

    ASSERT_TRUE(a.session);
    EXPECT_EQ(a.session->base, server.base());
    EXPECT_EQ(a.login_server, server.base());
    EXPECT_EQ(a.login_user, "anna");
    EXPECT_EQ(a.login_password, "");
    EXPECT_EQ(a.totp_code, "");
    EXPECT_FALSE(a.login_pending);
    EXPECT_EQ(a.login_error, std::nullopt);
    EXPECT_EQ(a.status, "Angemeldet als Anna Muster");
    EXPECT_EQ(a.anim_request, (std::pair{true, 0}));
    auto settings = Settings::load();
    EXPECT_EQ(settings.server_url, server.base());
    EXPECT_EQ(settings.username, "anna");
    // The project list and the inspectors follow, counted.
    EXPECT_EQ(a.requests_in_flight, 2u);
    using R = veriroz_razad::api::Response;
    for (std::size_t kind : {razad_test::answer_kind<R::Projects>(), razad_test::answer_kind<R::Inspectors>()}) {
        R next = next_answer();
        EXPECT_EQ(next.v.index(), kind);
        a.apply_answer(std::move(next));
    }
    EXPECT_EQ(a.requests_in_flight, 0u);
}

TEST_F(AppLogin, SecondFactorAndFailures) {
    server.add_user({"", "tom", "geheim123", "Tom Admin", "admin", std::string("123456")});
    auto& a = start();
    a.login_server = server.base();
    a.login_user = "tom";
    a.login_password = "xyz789";
    a.totp_code = "99";
    a.submit_login();
    answer();
    EXPECT_EQ(a.login_error, "Benutzername oder Passwort falsch (401)");
    EXPECT_EQ(a.totp_code, "");  // a plain failure empties the code
    EXPECT_FALSE(a.totp_required);
    EXPECT_FALSE(a.login_pending);

    a.login_password = "geheim123";
    a.submit_login();
    answer();
    EXPECT_TRUE(a.totp_required);  // first demand: the code field, no message
    EXPECT_EQ(a.login_error, std::nullopt);
    EXPECT_FALSE(a.session);

    a.totp_code = "000000";
    a.submit_login();
    answer();
    EXPECT_EQ(a.login_error, "Code ungültig (401)");
    EXPECT_TRUE(a.totp_required);  // kept
    EXPECT_EQ(a.totp_code, "");

    a.totp_code = " 123456 ";
    a.submit_login();
    answer();
    ASSERT_TRUE(a.session);
    EXPECT_FALSE(a.totp_required);
    EXPECT_EQ(a.login_error, std::nullopt);
    // After the login the program goes on asking (groups, projects), so look for the last login call.
    const auto seen = server.seen();
    const auto login = std::find_if(seen.rbegin(), seen.rend(), [](const razad_test::Seen& s) {
        return s.path == "/api/auth/login";
    });
    ASSERT_NE(login, seen.rend());
    EXPECT_EQ(nlohmann::json::parse(login->body)["totp_code"], "123456");  // trimmed
}

TEST_F(AppLogin, RepeatedSecondFactorDemandShowsTheServersMessage) {
    server.answer("POST", "/api/auth/login", razad_test::Reply::error(401, "Code abgelaufen", "totp_required"));
    auto& a = start();
    a.login_server = server.base();
    a.login_user = "tom";
    for (int i = 0; i < 2; ++i) {
        a.totp_code = "123456";
        a.submit_login();
        answer();
    }
    EXPECT_TRUE(a.totp_required);
    EXPECT_EQ(a.login_error, "Code abgelaufen (401)");
    EXPECT_EQ(a.totp_code, "123456");  // the code field keeps what was typed
}

TEST_F(AppLogin, InsecureAddressIsRefusedWithoutRequest) {
    auto& a = start();
    a.login_server = "http://server.example.ch";
    a.login_user = "anna";
    a.submit_login();
    answer();
    EXPECT_EQ(a.login_error, "Bitte eine https://-Adresse verwenden (unverschlüsselt nur für localhost erlaubt)");
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(AppPing, OutcomePerAddress) {
    server.set_status(nlohmann::json{{"version", "2.4.0"}, {"api_version", 24}});
    auto& a = start();
    a.login_server = "";
    repaint->frame_started();
    EXPECT_EQ(a.ping_server(), std::nullopt);  // no address: no ping
    EXPECT_FALSE(ping_state().busy);
    EXPECT_EQ(repaint->wait_time(), std::nullopt);  // and no wake for one

    a.login_server = server.base() + "/ ";
    EXPECT_EQ(a.ping_server(), std::nullopt);  // not answered yet
    auto wait = repaint->wait_time();
    ASSERT_TRUE(wait);
    EXPECT_LE(*wait, 2s);
    ASSERT_TRUE(pinged());
    auto outcome = a.ping_server();
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->version, "2.4.0");
    EXPECT_EQ(ping_state().address, server.base());
    EXPECT_EQ(server.seen().size(), 1u);  // the same address within 10 s: no new ping
    clock.advance(9s);
    a.ping_server();
    EXPECT_FALSE(ping_state().busy);

    server.set_status(nlohmann::json{{"version", "2.4.0"}, {"updating", true}, {"update_to", "2.5.0"}});
    clock.advance(1s);
    a.ping_server();
    ASSERT_TRUE(pinged());
    EXPECT_TRUE(ping_state().was_updating);
    server.set_status(nlohmann::json{{"version", "2.5.0"}});
    clock.advance(10s);
    a.ping_server();
    ASSERT_TRUE(pinged());
    EXPECT_TRUE(ping_state().was_updating);  // stays until the address changes
    EXPECT_EQ((*a.ping_server())->version, "2.5.0");

    a.login_server = "http://127.0.0.1:" + std::to_string(razad_test::closed_port());
    EXPECT_EQ(a.ping_server(), std::nullopt);  // new address: nothing known, flag cleared
    EXPECT_FALSE(ping_state().was_updating);
    ASSERT_TRUE(pinged());
    outcome = a.ping_server();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);  // unreachable
}

TEST_F(AppPing, ServerWatchFollowsAnUpdate) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    server.set_status(nlohmann::json{{"version", "2.4.0"}, {"updating", true}, {"update_to", "2.5.0"}});
    auto& a = start();
    login("anna", "geheim123");
    a.watch_server();
    EXPECT_EQ(a.server_state, ServerState::normal());  // nothing known yet: unchanged
    ASSERT_TRUE(pinged());
    a.watch_server();
    EXPECT_EQ(a.server_state, ServerState::updating("2.5.0"));

    server.set_status(nlohmann::json{{"version", "2.5.0"},
                                     {"api_version", 25},
                                     {"client_release", "0.9.0"},
                                     {"client_portable_url", "https://dl.example.ch/razad"},
                                     {"server_update_available", ""}});
    clock.advance(10s);
    a.watch_server();
    ASSERT_TRUE(pinged());
    a.watch_server();
    EXPECT_EQ(a.server_state, ServerState::normal());
    EXPECT_EQ(a.status, "Server aktualisiert auf Version 2.5.0");
    EXPECT_EQ(a.session->server_version, "2.5.0");
    EXPECT_EQ(a.session->api_version, 25u);
    EXPECT_EQ(a.session->client_release, "0.9.0");
    EXPECT_EQ(a.session->client_portable_url, "https://dl.example.ch/razad");
    a.status = "Bereit";
    a.watch_server();
    EXPECT_EQ(a.status, "Bereit");  // the end of the update is told once

    a.offline_mode = true;
    a.server_state = ServerState::restarting();
    a.watch_server();
    EXPECT_EQ(a.server_state, ServerState::normal());
}

TEST_F(AppDispatch, AdministrationActionsBecomeRequests) {
    std::string anna = server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    server.add_user({"", "tom", "geheim123", "Tom Admin", "admin", std::nullopt});
    auto& a = start();
    a.admin_dispatch(Action::LoadUsers{});  // without a session: nothing
    EXPECT_EQ(a.requests_in_flight, 0u);
    login("tom", "geheim123");
    std::string group = server.add_group("Team");
    const std::vector<std::string> reload{"GET /api/admin/users", "GET /api/admin/locked", "GET /api/admin/groups"};

    const struct {
        const char* what;
        Action action;
        std::vector<std::string> requests;
        std::uint64_t counted;
        // What the answer asks for next: both lists after a user or group action, the project list
        // and the inspectors after a retention run.
        std::vector<std::string> follow = {};
    } cases[] = {
        {"users", Action::LoadUsers{}, {"GET /api/admin/users"}, 1},
        {"groups after the locked users", Action::LoadGroups{}, {"GET /api/admin/locked", "GET /api/admin/groups"}, 2},
        {"settings", Action::LoadSettings{}, {"GET /api/admin/settings"}, 1},
        {"audit", Action::LoadAudit{}, {"GET /api/admin/audit"}, 1},
        {"system overview, not counted", Action::LoadSystem{}, {"GET /api/admin/system"}, 0},
        {"server update", Action::RunServerUpdate{}, {"POST /api/admin/update"}, 1},
        {"new group", Action::CreateGroup{"Aussendienst"}, {"POST /api/admin/groups"}, 1, reload},
        {"rename group", Action::UpdateGroup{group, "Innendienst", true}, {"PUT /api/admin/groups/" + group}, 1, reload},
        {"unlock", Action::UnlockUser{anna}, {"POST /api/admin/users/" + anna + "/unlock"}, 1, reload},
        {"second factor off", Action::RemoveTotp{anna}, {"DELETE /api/admin/users/" + anna + "/totp"}, 1, reload},
        {"retention", Action::RunRetention{}, {"POST /api/admin/retention/run"}, 1, {"GET /api/projects", "GET /api/inspectors"}},
        {"learned values", Action::LoadLearning{}, {"GET /api/admin/learning"}, 1},
        {"audit chain", Action::VerifyAudit{}, {"GET /api/admin/audit/verify"}, 1},
    };
    for (const auto& c : cases) {
        server.clear_seen();
        a.admin_dispatch(c.action);
        EXPECT_EQ(a.requests_in_flight, c.counted) << c.what;
        std::vector<veriroz_razad::api::Response> got;
        for (std::size_t i = 0; i < c.requests.size(); ++i) got.push_back(next_answer());
        EXPECT_EQ(seen(), c.requests) << c.what;
        // An answer of an uncounted request never makes the counter wrap, nor lowers another's.
        a.requests_in_flight += 1;
        for (auto& answer : got) a.apply_answer(std::move(answer));
        // The reloads that follow a change are counted and answered as well.
        EXPECT_EQ(a.requests_in_flight, 1u + c.follow.size()) << c.what;
        for (std::size_t i = 0; i < c.follow.size(); ++i) answer();
        EXPECT_EQ(a.requests_in_flight, 1u) << c.what;
        a.requests_in_flight = 0;
        std::vector<std::string> requests = c.requests;
        requests.insert(requests.end(), c.follow.begin(), c.follow.end());
        EXPECT_EQ(seen(), requests) << c.what;
    }
}

TEST_F(AppDispatch, EditorRequestsBecomeRequests) {
    using R = veriroz_razad::api::Response;
    using razad_test::answer_kind;
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    auto& a = start();
    login("anna", "geheim123");
    std::string p = server.add_project(nlohmann::json{{"name", "Schulhaus"}});
    // The editor with the project open; its first floor's plan came from "plan.png".
    model::Project open;
    open.id = p;
    open.floors = {model::Floor{"f1", "EG", true, "plan.png", {}, {}, {}}, model::Floor{"f2", "OG", false, {}, {}, {}, {}}};
    a.editor.load_project(open);

    enum class Live { None, Working, Lost };
    const struct {
        const char* what;
        Edit action;
        bool project;
        std::optional<std::string> message;  // right after the request
        std::optional<std::string> settled;  // once every answer has come
        std::vector<std::size_t> answers;  // one per request sent, in order
        std::vector<std::size_t> follow = {};  // the requests their answers send
        Live live = Live::None;
    } cases[] = {
        {"save", Edit::Save{}, true, "Speichern …", "Gespeichert", {answer_kind<R::FloorPlanSaved>()}},
        {"save in a working live session", Edit::Save{}, true, "Live: Änderungen sind bereits gespeichert",
         "Live: Änderungen sind bereits gespeichert", {}, {}, Live::Working},
        {"save after the live connection was lost", Edit::Save{}, true, "Speichern …", "Gespeichert",
         {answer_kind<R::FloorPlanSaved>()}, {}, Live::Lost},
        {"versions", Edit::ListVersions{"f1"}, true, std::nullopt, std::nullopt, {answer_kind<R::PlanVersions>()}},
        {"one version", Edit::LoadVersion{"f1", 3}, true, std::nullopt, "Version nicht ladbar: Version nicht gefunden (404)",
         {answer_kind<R::PlanVersion>()}},
        // The bar lists the saved version: the note that it is being saved goes.
        {"save a version", Edit::SaveVersion{"f1"}, true, "Version wird gesichert …", std::nullopt,
         {answer_kind<R::PlanVersions>()}},
        {"delete a version", Edit::DeleteVersion{"f1", 3}, true, "Version wird gelöscht …", std::nullopt,
         {answer_kind<R::PlanVersions>()}},
        {"restore a version", Edit::RestoreVersion{"f1", 3, true}, true, "Version wird wiederhergestellt …",
         "Version wiederhergestellt", {answer_kind<R::PlanRestored>()}, {answer_kind<R::PlanImage>()}},
        {"versions without a project", Edit::ListVersions{"f1"}, false, std::nullopt, std::nullopt, {}},
        {"replace plans, saving first", Edit::ReplacePlan{{{"f1", "png-1"}, {"f2", "png-2"}}}, true, "Speichern …",
         "Grundriss hochgeladen",
         {answer_kind<R::FloorPlanSaved>(), answer_kind<R::PlanUploaded>(), answer_kind<R::PlanUploaded>()},
         {answer_kind<R::PlanImage>(), answer_kind<R::PlanImage>()}},
        {"render a PDF on the worker", Edit::RenderPdf{"/nicht/da.pdf"}, false, std::nullopt,
         "PDF nicht lesbar: No such file or directory",
         {answer_kind<R::PdfPages>()}},
        {"read PDF vectors on the worker", Edit::ReadPdfVectors{"f1", "/nicht/da.pdf", 2}, false, std::nullopt,
         "PDF nicht lesbar: No such file or directory",
         {answer_kind<R::PdfVectors>()}},
    };
    for (const auto& c : cases) {
        a.editor.project_id = c.project ? std::optional(p) : std::nullopt;
        a.editor.message.reset();
        a.editor.live.reset();
        if (c.live != Live::None) a.editor.live.emplace();
        if (c.live == Live::Lost) a.editor.live->lost = "Verbindung unterbrochen";
        a.editor_dispatch(c.action);
        EXPECT_EQ(a.editor.message, c.message) << c.what;
        EXPECT_EQ(a.requests_in_flight, c.answers.size()) << c.what;
        std::vector<std::size_t> kinds;
        std::vector<std::string> floors;
        std::vector<std::size_t> want = c.answers;
        want.insert(want.end(), c.follow.begin(), c.follow.end());
        for (std::size_t i = 0; i < want.size(); ++i) {
            R next = next_answer();
            kinds.push_back(next.v.index());
            if (auto* up = std::get_if<R::PlanUploaded>(&next.v)) floors.push_back(up->floor_id);
            a.apply_answer(std::move(next));
        }
        EXPECT_EQ(kinds, want) << c.what;
        EXPECT_EQ(a.editor.message, c.settled) << c.what;
        if (!floors.empty()) {
            EXPECT_EQ(floors, (std::vector<std::string>{"f1", "f2"}));  // in list order
        }
    }
    a.editor.live.reset();
    EXPECT_EQ(a.requests_in_flight, 0u);
}

// An answer that tells of one floor's plan is said of that floor: "Grundriss hochgeladen" goes once
// the user shows another floor, while "Gespeichert", which tells of the whole plan, stays.
TEST_F(AppDispatch, AnAnswerAboutAFloorsPlanGoesWithThatFloor) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    auto& a = start();
    login("anna", "geheim123");
    model::Project open;
    open.id = server.add_project(nlohmann::json{{"name", "Schulhaus"}});
    open.floors = {model::Floor{"f1", "EG", false, {}, {}, {}, {}}, model::Floor{"f2", "OG", false, {}, {}, {}, {}}};
    a.editor.load_project(open);

    a.editor_dispatch(Edit::ReplacePlan{{{"f1", "png-1"}}});
    answers(3);  // saved, uploaded, and the new plan image
    EXPECT_EQ(a.editor.message, "Grundriss hochgeladen");
    a.editor.switch_floor("f2");
    EXPECT_FALSE(a.editor.message);

    a.editor_dispatch(Edit::Save{});
    answers(1);
    EXPECT_EQ(a.editor.message, "Gespeichert");
    a.editor.switch_floor("f1");
    EXPECT_EQ(a.editor.message, "Gespeichert");
}

TEST_F(AppDispatch, WallTypesAreKeptLocallyAndUploadedWithASession) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    auto& a = start();
    razad_shared::walltype::WallType own;
    own.id = "firma-beton";
    own.name = "Beton 30";
    a.editor_dispatch(Edit::SaveWallTypes{{own}});
    EXPECT_EQ(a.requests_in_flight, 0u);  // without a session: only here
    EXPECT_EQ(veriroz_razad::wall_types::load_cache().size(), 1u);

    login("anna", "geheim123");
    own.name = "Beton 35";
    a.editor_dispatch(Edit::SaveWallTypes{{own}});
    EXPECT_EQ(a.wall_types.front().name, "Beton 35");
    answers(1);
    EXPECT_EQ(seen(), std::vector<std::string>{"PUT /api/wall-types"});
}

TEST_F(AppCapture, ProtectionIsNeverClaimedAndAPauseEndsOnError) {
    server.add_user({"", "tom", "geheim123", "Tom Admin", "technician", std::nullopt});
    auto settings = Settings::load();
    settings.capture_protection = true;
    Settings::save(settings);
    auto& a = start();

    a.apply_capture_protection(window);
    EXPECT_EQ(window.protections, std::vector<bool>{true});
    // This window system cannot keep the window out of captures: it says so.
    EXPECT_FALSE(razad_platform::capture_protection_available());
    EXPECT_EQ(a.status, "Bildschirmschutz ist auf diesem System nicht möglich: das Fenster bleibt in Bildschirmaufnahmen sichtbar");
    a.status = "Bereit";
    a.apply_capture_protection(window);
    EXPECT_EQ(window.protections.size(), 1u);  // not repeated while the wish is the same

    login("tom", "geheim123");
    a.session->user.is_admin = true;
    // The server does not record it. Its answer is set before the request goes out: the worker
    // may send it at once.
    server.answer("POST", "/api/auth/capture-pause", razad_test::Reply::error(500, "Audit-Log voll"));
    a.start_capture_pause();
    clock.advance(1s);
    a.apply_capture_protection(window);
    EXPECT_EQ(window.protections, (std::vector<bool>{true, false}));
    answer();
    EXPECT_EQ(a.status, "Audit-Eintrag zur Pause fehlt: Audit-Log voll (500)");
    EXPECT_EQ(a.capture_pause_until, std::nullopt);
    a.apply_capture_protection(window);
    EXPECT_EQ(window.protections, (std::vector<bool>{true, false, true}));  // protected again at once

    server.answer("POST", "/api/auth/capture-pause", razad_test::Reply::empty());
    // A pause ends after 15 minutes. Where the window system cannot protect, nothing claims that
    // the protection came back; where it can, the status line says so.
    for (bool supported : {false, true}) {
        window.supported = supported;
        a.start_capture_pause();
        answer();
        a.apply_capture_protection(window);
        EXPECT_EQ(window.protections.back(), false);
        a.status = "Bereit";
        clock.advance(899s);
        a.apply_capture_protection(window);
        EXPECT_EQ(a.status, "Bereit");
        clock.advance(1s);
        a.apply_capture_protection(window);
        EXPECT_EQ(a.status, supported ? "Schutz vor Bildschirmaufnahmen wieder aktiv"
                                      : "Bildschirmschutz ist auf diesem System nicht möglich: das Fenster bleibt in Bildschirmaufnahmen sichtbar");
        EXPECT_EQ(window.protections.back(), true);
    }

    a.session->user.is_admin = false;  // no pause for other users
    a.start_capture_pause();
    a.apply_capture_protection(window);
    EXPECT_EQ(a.capture_pause_until, std::nullopt);
}

TEST_F(AppServer, LogoutClearsTheLogin) {
    server.add_user({"", "anna", "geheim123", "Anna Muster", "technician", std::nullopt});
    auto& a = start();
    login("anna", "geheim123");
    a.projects.push_back({});
    a.selected = "p1";
    a.tab = Tab::LiveMessung;
    a.totp_code = "1";
    a.logout();
    EXPECT_FALSE(a.session);
    EXPECT_TRUE(a.projects.empty());
    EXPECT_EQ(a.selected, std::nullopt);
    EXPECT_EQ(a.tab, Tab::Projekte);
    EXPECT_EQ(a.anim_request, (std::pair{false, 1}));
    EXPECT_EQ(a.status, "Abgemeldet. Ausgecheckte Projekte bleiben verschlüsselt auf diesem Gerät.");
    EXPECT_EQ(a.requests_in_flight, 1u);  // the logout request is counted like every request
    answer();
    EXPECT_EQ(seen(), std::vector<std::string>{"POST /api/auth/logout"});
    EXPECT_EQ(a.requests_in_flight, 0u);
}

TEST_F(AppServer, EditRightsAndProjectList) {
    auto& a = start();
    razad_shared::model::Project free_project, locked;
    free_project.id = "p1";
    locked.id = "p2";
    locked.locked_by = "someone";
    EXPECT_FALSE(a.can_edit(free_project));  // no session
    a.session = session_for(server.base(), Role::Technician);
    EXPECT_TRUE(a.can_edit(free_project));
    EXPECT_FALSE(a.can_edit(locked));
    locked.locked_by = "u1";
    EXPECT_TRUE(a.can_edit(locked));
    free_project.my_access = razad_shared::model::MyAccess{};
    EXPECT_FALSE(a.can_edit(free_project));  // view access
    a.session = session_for(server.base(), Role::Admin, true);
    free_project.my_access->level = razad_shared::model::AccessLevel::Manage;
    EXPECT_FALSE(a.can_edit(free_project));  // administrators do not edit plans

    a.replace_project(free_project);
    razad_shared::model::Project renamed = free_project;
    renamed.name = "Neu";
    a.replace_project(locked);
    a.replace_project(renamed);
    ASSERT_EQ(a.projects.size(), 2u);
    EXPECT_EQ(a.projects[0].id, "p2");  // new ones go first, known ones stay in place
    EXPECT_EQ(a.projects[1].name, "Neu");
}
