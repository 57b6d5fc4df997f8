// The account window, the phone pairing, the notices, the hand-off and the client update as the
// application drives them, against the loopback server (over HTTPS where files are downloaded).
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "../shell/shell.h"
#include "app/account/account.h"
#include "app/account/handoff.h"
#include "app/account/notice.h"
#include "app/account/pairing.h"
#include "app/account/updater.h"
#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "platform/files.h"
#include "shared/hash.h"
#include "support/api_server.h"
#include "support/tls.h"
#include "support/windows.h"

using namespace veriroz_razad;
using namespace std::chrono_literals;
using razad_shared::model::Role;
using razad_test::Reply;
namespace fs = std::filesystem;
namespace model = razad_shared::model;
using razad_basis::settings::Settings;

namespace {

// Each test runs a complete application object through frames and server answers and checks the
// state it leaves: status line, session, pairing, notices and open requests. What the application
// reads while starting, such as a hand-off file, saved settings or the `adjust` hook, has to be in
// place before `start()`. A request goes out through `send` or a user action and its response
// takes effect once `answer()` has run, while `apply_answer` feeds a response in without the
// server. The update tests build on the same fixture and add a download server and a program file
// that may be replaced.
class AppAccount : public razad_test::AppFixture {
protected:
    // The session of a user of the loopback server.
    api::Session signed_in(razad_test::ApiServer& on, const std::string& base, Role role = Role::Technician) {
        // The id is left empty here; the one `add_user` returns goes into the session, so that
        // both sides name the same user.
        const std::string id =
            on.add_user({"", "anna", "Altes-Passwort-1", "Anna Muster", role == Role::Admin ? "admin" : "technician", std::nullopt});
        api::Session s = session_for(base, role);
        // The token has to be one issued by this server, because the tests send real requests with
        // the session.
        s.token = on.token_for("anna");
        s.user.id = id;
        return s;
    }
    // ImGui keeps a window's record after it was last drawn, so finding it by name is not enough:
    // `Active` tells whether it was submitted in the latest frame. A window that was never drawn
    // gives null and counts as not drawn.
    bool window_drawn(const char* name) const {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->Active;
    }

    // The key that seals the hand-off file depends on the local data folder. Pointing it into the
    // test's own `dir` keeps the user's real key out of the tests.
    razad_test::ScopedEnv local{"LOCALAPPDATA", (dir / "local").string()};
};

// The report and the device have separate ids, so one device can be reported several times under
// different report ids.
model::PairScan scan(std::int64_t id, std::string device) {
    model::PairScan s;
    s.id = id;
    s.device.id = std::move(device);
    s.device.source = "nfc";
    return s;
}

}  // namespace

// A login handed over by the previous program is resumed at once; the hand-off file is gone.
TEST_F(AppAccount, HandedOverLoginIsResumed) {
    razad_test::ApiServer server;
    const api::Session s = signed_in(server, server.base());
    // Written before `start()`, because the application looks for the file while it starts.
    ASSERT_TRUE(handoff::write(s));
    auto& a = start();
    EXPECT_EQ(a.status, "Anmeldung nach dem Update wird übernommen …");
    EXPECT_EQ(a.requests_in_flight, 1u);
    EXPECT_EQ(a.login_server, server.base());
    EXPECT_EQ(a.login_user, "anna");
    // Already gone while the request is still open: reading the file uses it up, not the success
    // of the login.
    EXPECT_FALSE(fs::exists(*handoff::path()));
    answer();
    ASSERT_TRUE(a.session);
    EXPECT_EQ(a.session->token, s.token);
    EXPECT_EQ(a.session->user.display_name, "Anna Muster");
}

TEST_F(AppAccount, WithoutHandOffNothingIsSent) {
    auto& a = start();
    EXPECT_EQ(a.status, "Bereit");
    EXPECT_EQ(a.requests_in_flight, 0u);
}

// Password change and second factor through the real requests; the answers reach the window and
// the session; failures reach only the window.
TEST_F(AppAccount, AccountAnswers) {
    razad_test::ApiServer server;
    auto& a = start();
    a.session = signed_in(server, server.base());
    quiet_sync();
    a.account.open = true;
    frame();
    EXPECT_TRUE(window_drawn("Konto"));
    // The window takes the minimum length from the session, so the rule it shows is the one the
    // server reported.
    EXPECT_EQ(a.account.min_password_len, a.session->password_min_length);

    const std::string old_token = a.session->token;
    // The request below carries both passwords itself. The fields are filled only to show that a
    // successful answer empties them.
    a.account.current_password = "Altes-Passwort-1";
    a.account.new_password = a.account.repeat_password = "Neues-Passwort-2";
    a.send(api::Request::ChangePassword{*a.session, "Altes-Passwort-1", "Neues-Passwort-2"});
    answer();
    EXPECT_NE(a.session->token, old_token) << "the next request uses the new token";
    EXPECT_TRUE(a.account.new_password.empty());
    EXPECT_EQ(a.account.result, std::pair(true, std::string("Passwort geändert. Andere Geräte wurden abgemeldet.")));

    const std::string status = a.status;
    // The session holds the new token by now, so this request gets past the login and fails on the
    // password alone.
    a.send(api::Request::ChangePassword{*a.session, "Nicht-das-Passwort", "Noch-ein-Passwort-3"});
    answer();
    ASSERT_TRUE(a.account.result);
    EXPECT_FALSE(a.account.result->first);
    EXPECT_EQ(a.account.result->second, "Aktuelles Passwort falsch (403)");
    EXPECT_EQ(a.status, status) << "account failures stay in the window";

    a.send(api::Request::TotpSetup{*a.session});
    answer();
    ASSERT_TRUE(a.account.setup);
    // The QR code is there as soon as the answer is applied, before a frame has drawn it.
    EXPECT_TRUE(a.account.qr);
    frame();  // the set-up with its QR code

    a.account.open = false;  // closed before the answer arrives
    a.send(api::Request::TotpEnable{*a.session, "123456"});
    answer();
    // The answer updates the user record in the session although the window is closed.
    EXPECT_TRUE(a.session->user.totp_enabled);
    frame();
    EXPECT_TRUE(a.account.open) << "the recovery codes open the window";
    EXPECT_EQ(a.account.recovery_codes, (std::vector<std::string>{"a1", "b2"}));

    a.send(api::Request::TotpDisable{*a.session, "Neues-Passwort-2", "123456"});
    answer();
    EXPECT_EQ(a.account.result->second, "Zwei-Faktor-Anmeldung entfernt.");
    EXPECT_FALSE(a.session->user.totp_enabled);

    // Logged out meanwhile: the answer still shows, and no user record appears.
    a.logout();
    EXPECT_FALSE(a.account.open);
    // Fed in directly, because without a session there is nothing to build a request from.
    a.apply_answer(api::Response::TotpDisabled{model::UserPublic{}});
    EXPECT_FALSE(a.session);
    EXPECT_EQ(a.account.result->second, "Zwei-Faktor-Anmeldung entfernt.");
}

// Takes a pairing through its whole life: created, fed with reports, renewed, replaced by one for
// another project, ended by the user and finally closed by logging out.
TEST_F(AppAccount, PhonePairing) {
    razad_test::ApiServer server;
    auto& a = start();
    a.session = signed_in(server, server.base());
    model::Project p1, p2;
    p1.id = "p-1";
    p1.name = "Haus";
    p2.id = "p-2";
    a.projects = {p1, p2};
    // The same project as the first pairing, whose reported devices are expected in the editor's
    // list further down.
    a.editor.project_id = "p-1";  // the project open in the editor

    a.send(api::Request::CreatePairing{*a.session, "p-1"});
    answer();
    ASSERT_TRUE(a.pairing);
    // A browser keeps the part after "#" to itself and does not send it when it requests the page.
    EXPECT_EQ(a.pairing->link, server.base() + "/app/pair#t-0");
    EXPECT_EQ(a.pairing->project_name, "Haus");
    quiet_sync();
    frame();
    EXPECT_TRUE(window_drawn("Handy koppeln##pairing"));

    // Reports 4 and 7 both name device A and report 9 names B, so three reports make two items.
    a.apply_answer(api::Response::PairScans{"p-1", std::vector<model::PairScan>{scan(4, "A"), scan(7, "A"), scan(9, "B")}});
    ASSERT_EQ(a.pairing->items.size(), 2u);
    // The editor takes the devices over; then the server may forget the reports up to the last.
    ASSERT_EQ(a.editor.devices.size(), 2u);
    // The first number counts reports, the second the devices that were new to the editor.
    EXPECT_EQ(a.editor.message, "3 Geräte vom Handy gemeldet, 2 neu");
    answer();  // the reports cleared
    a.apply_answer(api::Response::PairScans{"p-2", std::vector<model::PairScan>{scan(10, "C")}});
    EXPECT_EQ(a.pairing->items.size(), 2u) << "reports of another project";

    // A new key keeps the reported devices; a pairing of another project starts empty.
    a.pairing_decision(true);
    answer();
    EXPECT_EQ(a.pairing->items.size(), 2u);
    a.send(api::Request::CreatePairing{*a.session, "p-2"});
    answer();
    EXPECT_EQ(a.pairing->project_id, "p-2");
    EXPECT_TRUE(a.pairing->items.empty());

    // Failures reach the status line; the pairing stays.
    a.apply_answer(api::Response::PairingCreated{"p-1", razad_platform::fail("Keine Berechtigung (403)")});
    EXPECT_EQ(a.status, "Handy koppeln fehlgeschlagen: Keine Berechtigung (403)");
    EXPECT_EQ(a.pairing->project_id, "p-2");
    // Reports of another project are dropped when they arrive, but a failure to fetch them is
    // still shown.
    a.apply_answer(api::Response::PairScans{"p-1", razad_platform::fail("Zeitüberschreitung")});
    EXPECT_EQ(a.status, "Gemeldete Geräte nicht abrufbar: Zeitüberschreitung");
    // This response carries just the error text, which goes to the status line without a prefix.
    a.apply_answer(api::Response::PairingCleared{"Nicht gefunden (404)"});
    EXPECT_EQ(a.status, "Nicht gefunden (404)");

    // Ending the pairing removes it at once and deletes it on the server.
    server.clear_seen();
    a.pairing_decision(false);
    EXPECT_FALSE(a.pairing);
    answer();
    // The record was emptied just before the decision, so an earlier DELETE cannot satisfy this
    // search.
    auto seen = server.seen();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const razad_test::Seen& r) {
        return r.method == "DELETE" && r.path == "/api/projects/p-2/pairing";
    }));

    // Logging out takes an open pairing off the screen and off the server.
    a.send(api::Request::CreatePairing{*a.session, "p-1"});
    answer();
    ASSERT_TRUE(a.pairing);
    a.logout();
    EXPECT_FALSE(a.pairing);
}

// The notices of the maker: fetched in the first frame and then hourly, shown one by one, and
// acknowledged, postponed or followed to a new server address.
TEST_F(AppAccount, Notices) {
    razad_test::HttpsApiServer server;
    // n1 has a title and no address; n2 has an address and no title, so its window falls back to
    // "Mitteilung".
    server.api.answer("GET", "/notice.json", Reply::json(200, nlohmann::json::parse(R"([
        {"id":"n1","title":"Wartung","text":"Heute Abend kurz nicht erreichbar.","level":"warning"},
        {"id":"n2","text":"Neue Adresse","server_url":"https://neu.example.ch/"}])")));
    int fetches = 0;
    adjust = [&](app::Services& s) {
        s.ping = [](std::string_view) { return model::ServerStatus{}; };  // the server answers
        // Counts the calls and sends them to the loopback server. The list comes back later
        // through a channel, which the frames have to collect.
        s.fetch_notices = [&] {
            ++fetches;
            return notice::spawn_fetch(server.base() + "/notice.json", server.options());
        };
    };
    Settings settings;
    // The top-level domain "invalid" is reserved and never resolves, which is why `ping` is
    // replaced above.
    settings.server_url = "https://alt.example.invalid";
    Settings::save(settings);
    auto& a = start();
    // The fetch runs in real time beside the frames, so the loop draws and sleeps until the list
    // is in. It gives up after 4000 rounds, at least four seconds, and the assertion below then
    // reports it.
    for (int i = 0; i < 4000 && a.notices.size() < 2; ++i) {
        frame();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(a.notices.size(), 2u);
    // The channel is dropped once its list has been taken over, which leaves room for the next
    // hourly fetch.
    EXPECT_FALSE(a.notice_fetch);
    EXPECT_EQ(fetches, 1);
    frame();
    // ImGui takes a window's identity from "###" on, so the title can change from notice to notice
    // while it stays the same window.
    EXPECT_TRUE(window_drawn("Wartung###notice"));

    a.notice_choice(app::RazadApp::NoticeChoice::Ok);
    EXPECT_EQ(notice::load_seen(), std::vector<std::string>{"n1"});
    ASSERT_EQ(a.notices.size(), 1u);
    frame();
    EXPECT_TRUE(window_drawn("Mitteilung###notice"));

    a.notice_choice(app::RazadApp::NoticeChoice::Later);
    EXPECT_TRUE(a.notices.empty());
    EXPECT_EQ(notice::load_seen(), std::vector<std::string>{"n1"}) << "postponed, not acknowledged";

    // Both sides of the hour: 3599 seconds after the first fetch nothing is sent, at 3600 the
    // second one starts. The clock is the test's own, so the sleeping above does not count.
    clock.advance(3599s);
    frame();
    EXPECT_EQ(fetches, 1);
    clock.advance(1s);
    frame();
    EXPECT_EQ(fetches, 2);
    for (int i = 0; i < 4000 && a.notices.empty(); ++i) {
        frame();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(a.notices.size(), 1u) << "the postponed notice comes back, the acknowledged one not";

    // A session is needed here to show that changing the server address ends it.
    a.session = session_for(a.login_server, Role::Technician);
    a.notice_choice(app::RazadApp::NoticeChoice::Adopt);
    EXPECT_FALSE(a.session) << "logged out";
    EXPECT_EQ(a.login_server, "https://neu.example.ch");
    // The new address is also saved, so it outlasts this run of the program.
    EXPECT_EQ(Settings::load().server_url, "https://neu.example.ch");
    EXPECT_EQ(a.status, "Serveradresse geändert auf https://neu.example.ch. Bitte neu anmelden.");
    // Adopting the address acknowledges the notice too, otherwise n2 would come back with the next
    // fetch.
    EXPECT_EQ(notice::load_seen(), (std::vector<std::string>{"n1", "n2"}));
}

// `program` plays the installed program: it holds the bytes of /bin/false until an update puts
// `fresh`, the bytes of /bin/true served for download, in its place. Both commands end at once, so
// starting the "new version" leaves no process running.
class AppUpdate : public AppAccount {
protected:
    void SetUp() override {
        AppAccount::SetUp();
        ASSERT_TRUE(razad_platform::write_file_atomic(program, *razad_platform::read_file("/bin/false"), 0755));
        fresh = *razad_platform::read_file("/bin/true");
        razad_test::Reply file;
        file.body = fresh;
        file.content_type = "application/octet-stream";
        // Chunked framing announces no total length, so the download has to find the end of the
        // file by itself.
        file.framing = razad_test::Framing::Chunked;
        server.api.answer("GET", "/download/razad", file);
        // The worker gets the server's options so that it accepts the test certificate. The
        // replacement is bound to `program`; otherwise it would be aimed at the running test
        // executable.
        adjust = [this](app::Services& s) {
            s.ping = [](std::string_view) { return model::ServerStatus{}; };
            s.spawn_worker = [o = server.options()] { return api::ApiWorker::spawn(o); };
            s.can_replace_self = [] { return true; };
            s.replace_self = [p = program](const std::string& f, const std::string& sha) {
                return updater::replace_and_restart(f, sha, p);
            };
        };
    }
    // A session whose server offers release 0.9.0 as a program file and no installer. The caller
    // chooses the checksum and with it whether the downloaded file is accepted.
    api::Session offering(std::string sha) {
        api::Session s = session_for(server.base(), Role::Technician);
        s.client_release = "0.9.0";
        s.client_portable_url = server.base() + "/download/razad";
        s.client_portable_sha256 = std::move(sha);
        return s;
    }

    razad_test::HttpsApiServer server;
    razad_test::TempDir program_dir;
    // Built from `program_dir`, which therefore has to be declared before it.
    fs::path program = program_dir / "razad";
    std::string fresh;
};

// The program updates itself from a local HTTPS server: download, hand-off, replacement, start of
// the new version and the window closes.
TEST_F(AppUpdate, ReplacesItselfAndHandsTheLoginOver) {
    auto& a = start();
    a.session = offering(razad_shared::hash::sha256_hex(fresh));
    quiet_sync();
    frame();  // the header offers the update
    a.start_client_update();
    EXPECT_EQ(a.status, "Neue Programmversion wird geladen …");
    EXPECT_TRUE(a.client_update_running);
    EXPECT_EQ(a.requests_in_flight, 1u);
    a.start_client_update();  // running: no second download
    EXPECT_EQ(a.requests_in_flight, 1u);

    answer();
    // Copied now, to be compared with what the hand-off file contains after the window has closed.
    const api::Session handed = *a.session;
    EXPECT_FALSE(a.client_update_running);
    EXPECT_EQ(a.status, "Neue Version gestartet, dieses Fenster wird geschlossen …");
    EXPECT_TRUE(*razad_platform::read_file(program) == fresh);
    // The previous program is moved aside rather than deleted and stays under the path that
    // `old_path` gives.
    EXPECT_TRUE(fs::exists(updater::old_path(program)));
    // The answer only asks for the closing; the next frame carries it out.
    frame();
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(handoff::take(), handed) << "the next start takes the login over";
}

// The user menu's update entry can be clicked only where the program can replace itself, which a
// click then does; elsewhere it says why and nothing is sent.
TEST_F(AppUpdate, TheMenuOffersOnlyAnUpdateThatCanWork) {
    const std::string sha = razad_shared::hash::sha256_hex(fresh);
    // `portable` and `setup` say what the server offers, `writable` what `can_replace_self`
    // returns. `why` is the expected obstacle, empty where the update can run.
    const struct {
        const char* name;
        bool portable, setup, writable;
        std::optional<std::string> why;
    } cases[] = {
        {"program file, folder not writable", true, true, false,
         "Der Programmordner ist nicht beschreibbar: das Programm kann sich hier nicht selbst ersetzen."},
        {"only an installer", false, true, true,
         "Der Server bietet nur einen Installer an; dieses System kann ihn nicht ausführen."},
        {"nothing for this system", false, false, true, "Der Server bietet keine Programmdatei für dieses System an."},
        {"program file, writable folder", true, false, true, std::nullopt},
    };
    // A copy of the fixture's hook: `adjust` is overwritten for each case, and a hook that called
    // `adjust` itself would never return.
    const auto services = adjust;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api::Session s = offering(sha);
        // Only the address is cleared. The checksum stays, and the program file still counts as
        // not offered.
        if (!c.portable) s.client_portable_url.clear();
        if (c.setup) {
            s.client_setup_url = server.base() + "/download/VeRiroz-Razad-Setup.exe";
            s.client_setup_sha256 = sha;
        }
        // The server's status, asked for while the menu is open, offers the same.
        model::ServerStatus offer;
        offer.client_release = s.client_release;
        offer.client_setup_url = s.client_setup_url;
        offer.client_setup_sha256 = s.client_setup_sha256;
        offer.client_portable_url = s.client_portable_url;
        offer.client_portable_sha256 = s.client_portable_sha256;
        adjust = [&](app::Services& services_of_case) {
            // The fixture's services go in first, because they would overwrite the two that this
            // case sets.
            services(services_of_case);
            services_of_case.can_replace_self = [writable = c.writable] { return writable; };
            services_of_case.ping = [offer](std::string_view) { return offer; };
        };
        auto& a = start();
        a.session = s;
        quiet_sync();
        EXPECT_EQ(app::self_update_obstacle(s, c.writable), c.why);
        // The user menu, opened from the header's right end.
        const auto body = [&] { app->update(window); };
        ImGui::ClosePopupsOverWindow(nullptr, false);  // the menu of the case before
        frame();
        // ImGui needs the pointer over the button first, then a press, and counts the click when
        // the button is released, hence three frames.
        for (bool down : {false, true, false}) gui->frame(body, {{1250, 22}, down});
        ASSERT_FALSE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
        const std::initializer_list<razad_test::IdPart> entry{"Programm aktualisieren auf 0.9.0"};
        ASSERT_TRUE(razad_test::locate_item(*gui, body, "##Popup_", entry));
        EXPECT_EQ(ImGui::GetCurrentContext()->HoveredIdDisabled, c.why.has_value()) << "clickable only where it works";
        // The entry is pressed in the blocked cases too, where the press must neither send a
        // request nor change the status.
        ASSERT_TRUE(razad_test::press_item(*gui, body, "##Popup_", entry));
        if (c.why) {
            EXPECT_EQ(a.requests_in_flight, 0u);
            EXPECT_EQ(a.status, "Bereit");
            continue;
        }
        EXPECT_EQ(a.status, "Neue Programmversion wird geladen …");
        EXPECT_TRUE(a.client_update_running);
        // Only the last row gets this far. It replaces the program file, which the rows before it
        // leave as it was.
        answer();
        EXPECT_EQ(a.status, "Neue Version gestartet, dieses Fenster wird geschlossen …");
        EXPECT_TRUE(*razad_platform::read_file(program) == fresh);
    }
}

TEST_F(AppUpdate, FailureKeepsTheProgramAndNoHandOff) {
    auto& a = start();
    // The checksum belongs to other content, so the download itself succeeds and the comparison
    // before the replacement fails.
    a.session = offering(razad_shared::hash::sha256_hex("eine andere Datei"));
    a.start_client_update();
    answer();
    EXPECT_EQ(a.status, "Update fehlgeschlagen: Prüfsumme stimmt nicht – Installer wird nicht gestartet");
    EXPECT_FALSE(a.client_update_running);
    EXPECT_FALSE(a.close_requested);
    EXPECT_FALSE(fs::exists(*handoff::path()));
    EXPECT_TRUE(*razad_platform::read_file(program) == *razad_platform::read_file("/bin/false"));
    frame();
    EXPECT_FALSE(window.closed);
}

// Where the program cannot be replaced or nobody is logged in, `start_client_update` returns
// without sending a request.
TEST_F(AppUpdate, NothingToFetch) {
    // `inner` is copied before the assignment, so the new hook can run the fixture's and then
    // override one service.
    adjust = [inner = adjust](app::Services& s) {
        inner(s);
        s.can_replace_self = [] { return false; };  // the program's folder is not writable
    };
    auto& a = start();
    a.session = offering("abc");
    a.start_client_update();
    EXPECT_FALSE(a.client_update_running);
    a.session->client_portable_sha256.clear();
    a.start_client_update();
    EXPECT_EQ(a.requests_in_flight, 0u);
    a.session.reset();
    a.start_client_update();
    EXPECT_EQ(a.requests_in_flight, 0u);
}
