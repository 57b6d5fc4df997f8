#pragma once
// The application in tests: a temporary APPDATA, a manual clock, a frame-rate cap that never
// sleeps, a GUI context without a window, and helpers to wait for the API worker's answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "support/headless.h"
#include "support/support.h"

namespace veriroz_razad::offline {
struct OfflineProject;
}  // namespace veriroz_razad::offline

namespace razad_test {

// A window that records what the frame loop tells it; capture protection as the platform gives it.
class RecordingWindow final : public veriroz_razad::app::AppWindow {
public:
    veriroz_razad::app::Viewport viewport() const override { return view; }
    void set_title(const std::string& title) override { titles.push_back(title); }
    // As the platform answers; `supported` plays a window system that can keep windows out of captures.
    bool protect_from_capture(bool protect) override;
    std::optional<float> cpu_ms() const override { return 2.0f; }
    void close() override { closed = true; }

    veriroz_razad::app::Viewport view;
    std::vector<std::string> titles;
    std::vector<bool> protections;
    bool supported = false;
    bool closed = false;
};

// An offline copy of the project `id` written by this program version, with the named floors
// ("Etage {id}").
veriroz_razad::offline::OfflineProject offline_copy(std::string id, std::vector<std::string> floors = {});

class AppFixture : public ::testing::Test {
protected:
    // Made in shell.cpp, where the stick's port list is a complete type.
    AppFixture();
    ~AppFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Builds the application (after the test has written its settings); `adjust`, when set, may
    // change the services first.
    veriroz_razad::app::RazadApp& start();
    std::function<void(veriroz_razad::app::Services&)> adjust;
    // The next answer of the API worker, not yet applied (waits for it up to a generous bound).
    veriroz_razad::api::Response next_answer();
    // Applies the next answer of the API worker.
    void answer();
    // Applies answers until no request is in flight, `n` at most.
    void answers(int n);
    // Marks the once-per-run loads as sent and the project list as just fetched, so that the next
    // frames send nothing of their own (for tests about other requests).
    void quiet_sync();
    // One frame of the whole application.
    void frame(ImVec2 size = {1280, 820});
    // The program's frame loop with scripted input. `give` hands it what the window system reports
    // at once: each state reaches the GUI in a frame of its own, as the press and the release of a
    // quick click do, and the last one stays. `loop_frames` runs the frames the loop runs until it
    // would wait (`limit` at most) and returns how many; `shown` is the print of the picture of the
    // last one, the picture on the screen.
    void give(std::vector<HeadlessInput> states);
    int loop_frames(int limit = 40);
    // A quick click at `at` through the loop: the pointer moves there, the button goes down and up
    // at once; the frames that follow, as `loop_frames`.
    int quick_click(ImVec2 at);
    // The print of the picture that one more frame without input would draw.
    std::uint64_t next_picture();
    std::uint64_t shown = 0;
    // Logs in at `base` through the worker and applies the login answer (not its follow-ups).
    void log_in(const std::string& base, const std::string& user, const std::string& password);
    // Stores `port` as the fixed receiver port.
    static void fixed_port(const std::string& port);
    // Runs the stick section frame after frame until `done` holds; the reader thread delivers in
    // its own time.
    bool frames_until(const std::function<bool()>& done);
    // A session of a user logged in at `base` (not checked by any server).
    static veriroz_razad::api::Session session_for(const std::string& base, razad_shared::model::Role role,
                                                   bool is_admin = false);

    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string()};
    razad_platform::ManualClock clock;
    veriroz_razad::app::FrameCap cap{clock, [] { return false; }, [](veriroz_razad::app::FrameCap::duration) {}};
    std::shared_ptr<veriroz_razad::Repaint> repaint = std::make_shared<veriroz_razad::Repaint>(clock);
    std::vector<veriroz_razad::usb::PortInfo> ports;
    // The wall clock of the telegram recording (2024-05-17 08:03:12 UTC at the start).
    std::int64_t wall = 1715932992;
    // The port sharing (none: the program's, which finds no tool on this system).
    veriroz_razad::splitter::Splitter* splitter = nullptr;
    std::unique_ptr<Headless> gui;
    std::unique_ptr<veriroz_razad::app::RazadApp> app;
    RecordingWindow window;

private:
    std::deque<HeadlessInput> given_;
    HeadlessInput held_;
};

}  // namespace razad_test
