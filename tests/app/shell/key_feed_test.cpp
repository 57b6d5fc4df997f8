// Keys and typed characters reach the GUI in their order, one change of a key per frame, also when
// the window system reports them together between two frames (a quick tap, or keys typed by
// another program).
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/shell/key_feed.h"
#include "shell.h"
#include "support/api_server.h"
#include "support/support.h"
#include "support/windows.h"

using veriroz_razad::app::KeyFeed;

namespace {

// What one frame is shown: the keys down and the characters typed.
struct Shown {
    std::vector<int> keys;
    std::vector<unsigned> chars;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    out << "{keys";
    for (int k : s.keys) out << ' ' << k;
    out << ", chars ";
    for (unsigned c : s.chars) out << static_cast<char>(c);
    return out << '}';
}

// The frames until nothing waits.
std::vector<Shown> frames_of(KeyFeed& feed) {
    std::vector<Shown> frames;
    bool waiting = true;
    while (waiting) {
        waiting = feed.next_frame();
        frames.push_back({feed.keys_down(), feed.chars()});
    }
    return frames;
}

// A window system event: a key down or up, or a typed character.
struct Event {
    int key;
    bool down;
    char typed = 0;
};
Event typed(char c) { return {-1, false, c}; }

void note(KeyFeed& feed, const std::vector<Event>& events) {
    for (const Event& e : events)
        if (e.typed)
            feed.note_char(static_cast<unsigned>(e.typed));
        else
            feed.note(e.key, e.down);
}

constexpr int kEnter = GLFW_KEY_ENTER, kBack = GLFW_KEY_BACKSPACE, kCtrl = GLFW_KEY_LEFT_CONTROL,
              kZ = GLFW_KEY_Z, kA = GLFW_KEY_A, kB = GLFW_KEY_B;

}  // namespace

TEST(KeyFeed, EachChangeOfAKeyGetsAFrameOfItsOwnInOrder) {
    struct Case {
        const char* name;
        std::vector<Event> events;  // between two frames
        std::vector<Shown> frames;
    } cases[] = {
        {"a tap", {{kEnter, true}, {kEnter, false}}, {{{kEnter}, {}}, {{}, {}}}},
        {"a key held", {{kEnter, true}}, {{{kEnter}, {}}}},
        {"repeats of a held key", {{kEnter, true}, {kEnter, true}, {kEnter, false}}, {{{kEnter}, {}}, {{}, {}}}},
        {"two taps", {{kEnter, true}, {kEnter, false}, {kEnter, true}, {kEnter, false}},
         {{{kEnter}, {}}, {{}, {}}, {{kEnter}, {}}, {{}, {}}}},
        {"a shortcut tapped", {{kCtrl, true}, {kZ, true}, {kZ, false}, {kCtrl, false}}, {{{kZ, kCtrl}, {}}, {{}, {}}}},
        {"a tap, then another key pressed", {{kZ, true}, {kZ, false}, {kCtrl, true}}, {{{kZ}, {}}, {{kCtrl}, {}}}},
        // A letter's character follows its key's press; a correction deletes what was typed before it.
        {"a letter typed", {{kA, true}, typed('a'), {kA, false}}, {{{kA}, {}}, {{}, {'a'}}}},
        {"characters, a correction, a character",
         {typed('a'), typed('b'), {kBack, true}, {kBack, false}, typed('c')},
         {{{kBack}, {'a', 'b'}}, {{}, {}}, {{}, {'c'}}}},
        {"characters of two letters", {{kA, true}, typed('a'), {kA, false}, {kB, true}, typed('b'), {kB, false}},
         {{{kA}, {}}, {{kB}, {'a'}}, {{}, {'b'}}}},
        {"a release never pressed", {{kEnter, false}}, {{{}, {}}}},
        {"keys beyond the table", {{-1, true}, {KeyFeed::kKeys, true}}, {{{}, {}}}},
    };
    for (const Case& c : cases) {
        KeyFeed feed;
        note(feed, c.events);
        EXPECT_EQ(frames_of(feed), c.frames) << c.name;
    }
}

namespace {

class KeyTaps : public razad_test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        auto& a = start();
        a.login_server = "http://127.0.0.1:" + std::to_string(razad_test::closed_port());
        a.login_user = "anna";
        // As the window binding maps them.
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        ImGui::GetIO().KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    }
    // Clicks into the login card's field.
    void click_field(const char* field) {
        at = razad_test::locate_item(*gui, [&] { app->update(window); }, "##login", {field});
        ASSERT_TRUE(at) << field;
        quick_click(*at);
    }
    // The frames of what the window system reported together, as the feed hands it on.
    void type(const std::vector<Event>& events) {
        KeyFeed feed;
        note(feed, events);
        for (const Shown& shown : frames_of(feed)) {
            for (unsigned c : shown.chars) ImGui::GetIO().AddInputCharacter(c);
            HeadlessInput state;
            state.mouse = *at;
            state.keys = shown.keys;
            gui->frame([&] { app->update(window); }, state);
        }
        gui->frame([&] { app->update(window); }, {*at});
    }

    std::optional<ImVec2> at;
};

}  // namespace

// After a restart the user name is filled in: the user clicks into the password field, types and
// taps Return once, and the login goes out.
TEST_F(KeyTaps, ReturnTappedInThePasswordFieldLogsInAtOnce) {
    click_field("##password");
    type({{GLFW_KEY_G, true}, typed('g'), {GLFW_KEY_G, false}, {kEnter, true}, {kEnter, false}});
    EXPECT_EQ(app->login_password, "g");
    // The login went out; its answer may have come back in the frames already.
    if (app->requests_in_flight > 0) answer();
    ASSERT_TRUE(app->login_error) << "no login was sent";
    EXPECT_EQ(app->login_error->rfind("Verbindung fehlgeschlagen: ", 0), 0u) << *app->login_error;
}

// Corrections typed quickly take effect where they were typed.
TEST_F(KeyTaps, QuickCorrectionsInATextField) {
    click_field("##user");
    type({{kBack, true}, {kBack, false}, {kBack, true}, {kBack, false}, typed('j'), typed('x'), {kBack, true},
          {kBack, false}, typed('a')});
    EXPECT_EQ(app->login_user, "anja");
}
