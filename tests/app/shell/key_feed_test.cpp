// Keys reach the GUI one change of a key per frame, also when the window system reports a press
// and its release together between two frames (a quick tap, or keys typed by another program).
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/shell/key_feed.h"
#include "shell.h"
#include "support/api_server.h"
#include "support/support.h"
#include "support/windows.h"

using veriroz_razad::app::KeyFeed;

namespace {

// The keys down in each frame until nothing waits.
std::vector<std::vector<int>> frames_of(KeyFeed& feed) {
    std::vector<std::vector<int>> frames;
    bool waiting = true;
    while (waiting) {
        waiting = feed.next_frame();
        frames.push_back(feed.keys_down());
    }
    return frames;
}

}  // namespace

TEST(KeyFeed, EachChangeOfAKeyGetsAFrameOfItsOwn) {
    constexpr int kEnter = GLFW_KEY_ENTER, kCtrl = GLFW_KEY_LEFT_CONTROL, kZ = GLFW_KEY_Z;
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> events;  // between two frames
        std::vector<std::vector<int>> frames;
    } cases[] = {
        {"a tap", {{kEnter, true}, {kEnter, false}}, {{kEnter}, {}}},
        {"a key held", {{kEnter, true}}, {{kEnter}}},
        {"repeats of a held key", {{kEnter, true}, {kEnter, true}, {kEnter, true}, {kEnter, false}}, {{kEnter}, {}}},
        {"two taps", {{kEnter, true}, {kEnter, false}, {kEnter, true}, {kEnter, false}}, {{kEnter}, {}, {kEnter}, {}}},
        {"a shortcut tapped", {{kCtrl, true}, {kZ, true}, {kZ, false}, {kCtrl, false}}, {{kZ, kCtrl}, {}}},
        {"a press after a tap of another key", {{kZ, true}, {kZ, false}, {kCtrl, true}}, {{kZ}, {kCtrl}}},
        {"a release never pressed", {{kEnter, false}}, {{}}},
        {"keys beyond the table", {{-1, true}, {KeyFeed::kKeys, true}}, {{}}},
    };
    for (const Case& c : cases) {
        KeyFeed feed;
        for (const auto& [key, down] : c.events) feed.note(key, down);
        EXPECT_EQ(frames_of(feed), c.frames) << c.name;
    }
}

namespace {

class KeyTaps : public razad_test::AppFixture {};

}  // namespace

// After a restart the user name is filled in: the user clicks into the password field, types and
// taps Return once, and the login goes out.
TEST_F(KeyTaps, ReturnTappedInThePasswordFieldLogsInAtOnce) {
    auto& a = start();
    a.login_server = "http://127.0.0.1:" + std::to_string(razad_test::closed_port());
    a.login_user = "anna";
    a.login_password = "geheim123";
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;  // as the window binding maps it
    const auto field = razad_test::locate_item(*gui, [&] { a.update(window); }, "##login", {"##password"});
    ASSERT_TRUE(field);
    quick_click(*field);
    ASSERT_FALSE(a.login_pending);

    // The window system reports the press and the release together, before the next frame.
    KeyFeed keys;
    keys.note(GLFW_KEY_ENTER, true);
    keys.note(GLFW_KEY_ENTER, false);
    std::vector<HeadlessInput> states;
    for (std::vector<int>& down : frames_of(keys)) {
        HeadlessInput state;
        state.mouse = *field;
        state.keys = std::move(down);
        states.push_back(std::move(state));
    }
    give(std::move(states));
    loop_frames();
    // The login went out; its answer may have come back in the frames already.
    if (a.requests_in_flight > 0) answer();
    ASSERT_TRUE(a.login_error) << "no login was sent";
    EXPECT_EQ(a.login_error->rfind("Verbindung fehlgeschlagen: ", 0), 0u) << *a.login_error;
}
