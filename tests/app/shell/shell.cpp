/*
 * Builds the application for tests without a real window and drives it step by step. start() hands
 * it services that point back into the fixture, so a test can change ports and wall time while it
 * runs. Tests then draw single frames, run the stick section alone, or let loop_frames follow the
 * repaint timer. Input queued by give is used up one state per looped frame, and the last state
 * stays in held_ for later frames. TearDown waits for background work before it destroys the
 * application and then the GUI.
 */
#include "shell.h"

#include <chrono>
#include <thread>

#include "app/account/notice.h"
#include "app/api/api.h"
#include "app/api/api_responses.h"
#include "app/stick/usb.h"
#include "app/sync/offline.h"
#include "basis/picture_print.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "platform/capture.h"
#include "support/clock.h"

namespace razad_test {

using namespace std::chrono_literals;
using veriroz_razad::app::RazadApp;

// The request is recorded even when the platform refuses it. With `supported` set the platform is
// not called at all.
bool RecordingWindow::protect_from_capture(bool protect) {
    protections.push_back(protect);
    return supported || razad_platform::set_capture_protection(protect);
}

AppFixture::AppFixture() = default;
AppFixture::~AppFixture() = default;

void AppFixture::SetUp() {
    gui = std::make_unique<Headless>(razad_basis::theme::ThemeMode::Light, ImVec2{1280, 820}, false);
    window.view = {false, false, veriroz_razad::app::Area{10, 20, 1300, 860}, veriroz_razad::app::Area{10, 40, 1280, 820}};
}

void AppFixture::TearDown() {
    // A ping thread still running would wake the repaint of this test's clock.
    for (int i = 0; app && i < 10000; ++i) {
        {
            // The lock ends with this block, before the sleep; held across it, it would keep
            // others from the ping state during the wait.
            std::lock_guard lock(app->ping->mutex);
            if (!app->ping->state.busy) break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // The listing thread of the stick search reads this fixture's port list.
    if (app && app->port_list) (void)app->port_list->recv_for(10s);
    // The application goes first, while the GUI context it draws in still exists.
    app.reset();
    gui.reset();
}

veriroz_razad::offline::OfflineProject offline_copy(std::string id, std::vector<std::string> floors) {
    veriroz_razad::offline::OfflineProject c;
    c.project.id = std::move(id);
    c.project.name = "Projekt " + c.project.id;
    c.project.updated_at = "2024-05-17T08:03:12Z";
    for (auto& f : floors) {
        razad_shared::model::Floor floor;
        floor.id = f;
        floor.name = "Etage " + f;
        c.project.floors.push_back(floor);
    }
    c.client_api = static_cast<std::uint32_t>(veriroz_razad::api::kApiLevel);
    return c;
}

// `adjust` runs last and can therefore override what is set here. On a second call the new
// application is built before the assignment destroys the old one, so reset `app` first where the
// two must not overlap.
RazadApp& AppFixture::start() {
    veriroz_razad::app::Services services;
    services.repaint = repaint;
    services.clock = &clock;
    services.frame_cap = &cap;
    // Reads the member at each call, so a change to `ports` after start() is seen.
    services.list_ports = [this] { return ports; };
    services.stick_clock = std::make_shared<StepClock>(200ms);
    services.unix_seconds = [this] { return wall; };
    if (splitter) services.splitter = splitter;
    // No notices from the network: a fetch that ends without a list.
    services.fetch_notices = [] { return razad_platform::channel<std::vector<veriroz_razad::notice::Notice>>().second; };
    if (adjust) adjust(services);
    app = std::make_unique<RazadApp>(std::move(services));
    return *app;
}

veriroz_razad::api::Response AppFixture::next_answer() {
    auto response = app->api.responses.recv_for(20s);
    // An exception fails the test here instead of leaving it to use an empty answer.
    if (!response) throw std::runtime_error("no answer from the API worker");
    return std::move(*response);
}

void AppFixture::fixed_port(const std::string& port) {
    veriroz_razad::app::Settings::update([&](veriroz_razad::app::Settings& s) { s.usb_fixed_port = port; });
}

// Checks `done` after each section, so at least one section runs. Gives up after 5000 rounds of 2
// ms, at least 10 s.
bool AppFixture::frames_until(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
        app->stick_section();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

void AppFixture::answer() { app->apply_answer(next_answer()); }

void AppFixture::answers(int n) {
    for (int i = 0; i < n && app->requests_in_flight > 0; ++i) answer();
}

void AppFixture::log_in(const std::string& base, const std::string& user, const std::string& password) {
    app->login_server = base;
    app->login_user = user;
    app->login_password = password;
    app->submit_login();
    answer();
}

// The stamps come from the manual clock and stay fresh until a test advances it. Call this after
// opening a project, since the report takes the current project id.
void AppFixture::quiet_sync() {
    app->slope_default_requested = app->wall_learning_requested = true;
    app->list_requested_at = app->scans_requested_at = clock.now();
    // The receiver state of the open project counts as reported.
    app->receiver_report = RazadApp::ReceiverReport{app->editor.project_id, std::nullopt, false, clock.now()};
}

void AppFixture::frame(ImVec2 size) {
    ImGui::GetIO().DisplaySize = size;
    gui->frame([&] { app->update(window); });
}

void AppFixture::give(std::vector<HeadlessInput> states) {
    given_.insert(given_.end(), states.begin(), states.end());
    repaint->input();
}

int AppFixture::loop_frames(int limit) {
    int n = 0;
    // Input still queued when the loop goes idle or reaches `limit` stays for the next call.
    for (; n < limit && repaint->wait_time() == veriroz_razad::Repaint::duration::zero(); ++n) {
        (void)repaint->frame_started();
        if (!given_.empty()) {
            held_ = given_.front();
            given_.pop_front();
        }
        ImGui::GetIO().DisplaySize = {1280, 820};
        shown = razad_basis::picture_print::of(*gui->frame([&] { app->update(window); }, held_));
        veriroz_razad::end_frame(*repaint, shown);
    }
    return n;
}

int AppFixture::quick_click(ImVec2 at) {
    HeadlessInput down;
    down.mouse = at;
    down.mouse_down = true;
    HeadlessInput up;
    // The release keeps the position, so the pointer rests there in later frames too.
    up.mouse = at;
    give({down, up});
    return loop_frames();
}

// Leaves `shown` and the repaint state alone, so a test can compare the result with `shown`: equal
// prints mean that the screen was up to date.
std::uint64_t AppFixture::next_picture() {
    ImGui::GetIO().DisplaySize = {1280, 820};
    return razad_basis::picture_print::of(*gui->frame([&] { app->update(window); }, held_));
}

veriroz_razad::api::Session AppFixture::session_for(const std::string& base, razad_shared::model::Role role,
                                               bool is_admin) {
    veriroz_razad::api::Session s;
    s.base = base;
    s.token = "tok";
    s.user.id = "u1";
    s.user.username = "anna";
    s.user.display_name = "Anna Muster";
    s.user.role = role;
    s.user.is_admin = is_admin;
    s.server_version = "2.4.0";
    s.api_version = 24;
    return s;
}

}  // namespace razad_test
