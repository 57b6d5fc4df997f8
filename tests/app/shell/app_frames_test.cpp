// Whole frames of the application on a GUI context without a window: every screen draws, and the
// login card's buttons work with the pointer.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/shell/perf.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/walls/raster_plan.h"
#include "shared/version.h"
#include "shell.h"
#include "support/api_server.h"
#include "support/windows.h"

using namespace veriroz_razad::app;
using namespace std::chrono_literals;
using razad_shared::model::Role;

namespace {

class AppFrames : public razad_test::AppFixture {
protected:
    // A server address where nobody answers, so that pings fail at once.
    std::string nowhere = "http://127.0.0.1:" + std::to_string(razad_test::closed_port());

    void click(ImVec2 at) {
        gui->frame([&] { app->update(window); }, {at, false});
        gui->frame([&] { app->update(window); }, {at, true});
        gui->frame([&] { app->update(window); }, {at, false});
    }
};

}  // namespace

TEST_F(AppFrames, LoginScreenInBothThemes) {
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        Settings settings = Settings::load();
        settings.theme = mode;
        settings.server_url = nowhere;
        Settings::save(settings);
        auto& a = start();
        frame();
        EXPECT_EQ(window.titles, std::vector<std::string>{"VeRiroz Razad " + razad_shared::version_label()});
        a.totp_required = true;
        a.login_error = "Code ungültig";
        a.requests_in_flight = 1;  // spinner, disabled button
        frame();
        frame({700, 500});  // smaller than the content: it scrolls
        ASSERT_TRUE(a.login_card);
        EXPECT_GT(a.login_button.y, a.login_card->min.y);
        window.titles.clear();
    }
}

TEST_F(AppFrames, LoginScreenFitsTheDefaultWindow) {
    auto& a = start();
    a.login_server = nowhere;
    frame();
    frame();  // the scroll range follows the content of the frame before
    const ImGuiWindow* login = ImGui::FindWindowByName("##login");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->ScrollMax.y, 0.0f) << "content taller than 820 by " << login->ScrollMax.y;
}

TEST_F(AppFrames, OfflineWorkFromTheLoginCard) {
    auto& a = start();
    a.login_server = nowhere;
    frame();
    ASSERT_TRUE(a.login_card);
    // The offline button is the last row of the card, under the login button.
    const float offline_y = a.login_card->max.y - razad_basis::theme::pt(24 + 16);
    click({a.login_button.x, offline_y});
    EXPECT_TRUE(a.offline_mode);
    EXPECT_EQ(a.tab, Tab::Projekte);
    EXPECT_TRUE(a.projects.empty());
    EXPECT_EQ(a.status,
              "Offline: Änderungen werden verschlüsselt auf diesem Gerät gespeichert und beim Einchecken hochgeladen");
    frame();  // the main screen in offline mode, with the animation starting
    EXPECT_EQ(window.titles.back(), "VeRiroz Razad " + razad_shared::version_label() + " · Offline");
    EXPECT_EQ(a.anim_request, std::nullopt);

    a.leave_offline();  // "Verbinden …"
    frame();
    EXPECT_FALSE(a.offline_mode);
    EXPECT_EQ(a.status, "Zum Hochladen anmelden und die Projekte einchecken");
}

TEST_F(AppFrames, LoginButtonSendsTheLogin) {
    auto& a = start();
    a.login_server = "";
    a.login_user = "anna";
    frame();
    click(a.login_button);
    EXPECT_TRUE(a.login_pending);
    EXPECT_EQ(a.requests_in_flight, 1u);
    answer();
    EXPECT_EQ(a.login_error, "Bitte eine https://-Adresse verwenden (unverschlüsselt nur für localhost erlaubt)");
    EXPECT_FALSE(a.login_pending);
}

// No timed poll takes the server's answers: a frame loop that waits with nothing due is woken by
// the API worker once the answer can be taken, and its next frame takes it.
TEST_F(AppFrames, AnAnswerWakesTheWaitingFrameLoop) {
    razad_test::ApiServer server;
    razad_test::Reply slow = razad_test::Reply::json(200, {{"db_per_m", 0.5}});
    slow.delay = 200ms;
    server.answer("GET", "/api/slope/default", slow);
    auto& a = start();
    a.session = session_for(server.base(), Role::Technician);
    std::promise<bool> woken;  // whether the answer was there to take when the loop was woken
    std::atomic<bool> once = false;
    repaint->set_waker([&] {
        if (!once.exchange(true)) woken.set_value(a.api.responses.status() == razad_platform::RecvStatus::Value);
    });
    (void)repaint->frame_started();
    (void)repaint->wait_time();  // the loop waits
    a.send(veriroz_razad::api::Request::LoadSlopeDefault{*a.session});
    std::future<bool> answered = woken.get_future();
    ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(repaint->wait_time(), veriroz_razad::Repaint::duration::zero());  // a frame at once
    a.poll_api();
    EXPECT_EQ(a.requests_in_flight, 0u);
    EXPECT_EQ(a.editor.slope_default, 0.5);
    repaint->set_waker({});
}

TEST_F(AppFrames, MainScreenForEachRoleAndWidth) {
    const struct {
        Role role;
        bool is_admin;
        Tab tab;
    } cases[] = {{Role::Technician, false, Tab::Grundriss},
                 {Role::Admin, false, Tab::Verwaltung},
                 {Role::Viewer, false, Tab::Verwaltung},
                 {Role::Technician, true, Tab::LiveMessung}};
    auto& a = start();
    for (const auto& c : cases) {
        a.session = session_for(nowhere, c.role, c.is_admin);
        a.session->client_release = "0.9.0";
        a.session->server_update_available = "2.5.0";
        a.session->download_url = "https://example.ch/razad";
        a.tab = c.tab;
        a.server_state = ServerState::updating("2.5.0");
        for (ImVec2 size : {ImVec2{1280, 820}, ImVec2{919, 700}, ImVec2{920, 700}}) frame(size);
    }
    EXPECT_EQ(window.titles.back(),
              "VeRiroz Razad " + razad_shared::version_label() + " · Server 2.4.0 (" + nowhere.substr(7) + ")");

    // The failures of the requests sent to the unreachable server so far arrive first, so that none
    // of them lands in the status line after the text below.
    quiet_sync();
    answers(20);
    a.status = "Gespeichert";
    a.messages_open = true;
    a.unsaved_prompt = "p2";
    a.requests_in_flight = 3;
    frame();
    clock.advance(1s);
    frame();  // the request spinner after half a second
    EXPECT_EQ(a.messages.back().text, "Gespeichert");
    EXPECT_TRUE(a.requests_since);
    quiet_sync();
    a.requests_in_flight = 0;
    frame();
    EXPECT_FALSE(a.requests_since);
}

TEST_F(AppFrames, UserMenuOpensFromTheRightEndOfTheHeader) {
    auto& a = start();
    a.session = session_for(nowhere, Role::Technician, true);
    a.session->capture_protection_required = true;  // the disabled checkbox and the pause controls
    frame();
    click({1250, 22});
    EXPECT_FALSE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
    frame();
    a.offline_mode = true;  // "Verbinden …" instead of the account and update entries
    a.session.reset();
    frame();
    EXPECT_FALSE(ImGui::GetCurrentContext()->OpenPopupStack.empty());
}

TEST_F(AppFrames, StatusLineFeedsTheLogOnlyWhenDrawn) {
    auto& a = start();
    a.auto_connect = false;  // no stick timers in the way
    a.status = "Eins";
    frame();  // login screen: no status bar
    EXPECT_TRUE(a.messages.empty());
    a.offline_mode = true;
    a.tab = Tab::Grundriss;  // the project list's pulsing bars would ask for frames of their own
    frame();
    ASSERT_EQ(a.messages.size(), 1u);
    EXPECT_EQ(a.messages.back().text, "Eins");
    EXPECT_EQ(a.status_changed_at, clock.now());
    clock.advance(3s);
    frame();
    EXPECT_EQ(a.status_changed_at, clock.now() - 3s);  // unchanged text: no new time
    repaint->frame_started();
    frame();
    EXPECT_EQ(repaint->wait_time(), 5s + 50ms);  // the line disappears on time
}

TEST_F(AppFrames, DamagedSettingsFileIsReportedOnceTheStatusLineShows) {
    const std::filesystem::path settings_file = dir / "VeRiroz Razad" / "settings.json";
    razad_test::write_text(settings_file, "{\"theme\": ");
    auto& a = start();
    a.auto_connect = false;
    frame();
    EXPECT_EQ(a.status, "Bereit");  // nothing written over the file yet
    // The login stores address and user name: the damaged file is kept aside first.
    a.apply_answer(veriroz_razad::api::Response::LoggedIn{session_for(nowhere, Role::Technician)});
    ASSERT_TRUE(std::filesystem::exists(settings_file.string() + ".bad"));
    answers(4);  // the project list and the inspectors the login asks for
    quiet_sync();
    frame();
    const std::string notice = "Einstellungen waren nicht lesbar: die alte Datei ist als settings.json.bad aufbewahrt";
    EXPECT_EQ(a.status, notice);
    ASSERT_FALSE(a.messages.empty());
    EXPECT_EQ(a.messages.back().text, notice);
    a.status = "Gespeichert";
    frame();
    EXPECT_EQ(a.status, "Gespeichert");  // said once
}

TEST_F(AppFrames, ProfilerPanel) {
    auto& a = start();
    a.offline_mode = true;
    ImGui::GetIO().KeysDown[GLFW_KEY_F12] = true;
    frame();
    ImGui::GetIO().KeysDown[GLFW_KEY_F12] = false;
    EXPECT_TRUE(perf::enabled());
    frame();
    frame();
    auto sections = perf::sections();
    std::vector<std::string> labels;
    for (const auto& s : sections) labels.push_back(s.label);
    for (const char* label : {"capture_protection", "poll_api", "usb", "  kopfzeile", "main_screen", "update gesamt",
                              "warten (Grenze Hz)"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    EXPECT_EQ(perf::samples().size(), 3u);  // from the frame that switched it on
    perf::toggle();
}

TEST_F(AppFrames, WindowGeometryIsStoredAtExit) {
    auto& a = start();
    frame();
    a.on_exit();
    EXPECT_EQ(Settings::load().window, (Geometry{10, 20, 1280, 820, 0}));
    window.view.maximised = true;
    frame();
    a.on_exit();
    EXPECT_EQ(Settings::load().window, (Geometry{10, 20, 1280, 820, 1}));
}

TEST_F(AppFrames, ALongStatusTextEndsBeforeTheRightEndOfTheStatusBar) {
    auto& a = start();
    a.auto_connect = false;
    a.offline_mode = true;
    a.tab = Tab::Grundriss;
    a.status = "Bericht gespeichert: /home/installateur/Dokumente/Berichte/" + std::string(400, 'x') + ".pdf";
    frame({920, 700});
    frame({920, 700});  // the content size follows the frame before
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->WasActive || w->ParentWindow) continue;
        EXPECT_LE(w->ContentSize.x, w->Size.x) << w->Name;
    }
}

// The loop runs the frames a change needs on its own: after input, a result of another thread or a
// window that appears, the screen shows what the program holds without further input; one more
// frame would draw the same picture.
namespace {

class LoopFrames : public AppFrames {
protected:
    // The application offline with the project "p1" open in "Grundriss": one floor of 28 m with a
    // wall across its middle; the pointer rests away from everything.
    RazadApp& open_plan() {
        auto& a = start();
        a.auto_connect = false;
        a.offline_mode = true;
        razad_shared::model::Project p;
        p.id = "p1";
        p.name = "Schulhaus";
        razad_shared::model::Floor floor;
        floor.id = "f1";
        floor.name = "EG";
        floor.width_m = 28.0;
        p.floors.push_back(floor);
        razad_shared::model::Wall wall;
        wall.id = "w1";
        wall.floor_id = "f1";
        wall.x1 = 0.2, wall.y1 = 0.5, wall.x2 = 0.8, wall.y2 = 0.5;
        p.walls.push_back(wall);
        a.editor.load_project(p);
        a.tab = Tab::Grundriss;
        give({HeadlessInput{{1270, 810}}});
        loop_frames();
        return a;
    }
    // Where the plan canvas lies on the screen (found in one extra frame).
    std::optional<ImRect> canvas_rect() {
        ImGuiWindow* central = razad_test::window_named("##central");
        if (!central) return std::nullopt;
        razad_test::measure_item(central, razad_test::item_id(central, {"##plan_canvas"}));
        frame();
        central = razad_test::window_named("##central");
        return central ? razad_test::measured_item(central) : std::nullopt;
    }
};

}  // namespace

TEST_F(LoopFrames, AClickOnAWallShowsItInTheInspectorWithoutFurtherInput) {
    auto& a = open_plan();
    a.editor.pick_filter = razad_planer::PickFilter::Walls;
    const std::optional<ImRect> canvas = canvas_rect();
    ASSERT_TRUE(canvas);
    const ImVec2 on_wall = a.editor.to_screen(canvas->Min, 0.5, 0.5);
    give({HeadlessInput{on_wall}});
    loop_frames();
    quick_click(on_wall);
    ASSERT_EQ(a.editor.selection, (razad_planer::Selection{razad_planer::Selection::Kind::Wall, 0}));
    EXPECT_EQ(next_picture(), shown) << "the inspector shows the wall the click selected";
}

TEST_F(LoopFrames, TheProposalsWindowAppearsFinishedOnceTheRecognitionWakesTheLoop) {
    auto& a = open_plan();
    a.editor.set_plan("f1", {plan_drawing::drawn_plan().rgba()});
    loop_frames();
    a.editor.detect_now();
    ASSERT_TRUE(a.editor.detect_job);
    // Only the recognition's wake makes the loop draw: the clock stands still.
    for (int i = 0; i < 6000 && a.editor.detect_job; ++i) {
        if (repaint->wait_time() == veriroz_razad::Repaint::duration::zero()) loop_frames();
        else std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(a.editor.detect_job) << "the result was taken in a frame";
    ASSERT_FALSE(a.editor.proposals.empty());
    const ImGuiWindow* proposals = razad_test::window_named("Erkannte Wände (experimentell)");
    ASSERT_TRUE(proposals);
    EXPECT_FALSE(proposals->Hidden);
    EXPECT_EQ(next_picture(), shown) << "the window is drawn in its final size";
}

TEST_F(LoopFrames, TheSearchSpinnerTurnsAtItsOwnPaceWhileItIsShown) {
    auto& a = start();
    a.offline_mode = true;
    a.tab = Tab::LiveMessung;
    give({HeadlessInput{{1270, 810}}});
    loop_frames();
    for (int step = 0; step < 3; ++step) {
        const auto wait = repaint->wait_time();
        ASSERT_TRUE(wait);
        EXPECT_LE(*wait, 50ms);
        const std::uint64_t before = shown;
        clock.advance(*wait);
        EXPECT_EQ(loop_frames(), 1) << "one frame a step";
        EXPECT_NE(shown, before) << "the spinner turned";
    }
    a.tab = Tab::Projekte;
    repaint->wake();
    loop_frames();
    const auto wait = repaint->wait_time();
    EXPECT_TRUE(!wait || *wait > 50ms) << "out of sight it asks for no frames";
}
