// The help window: F1, the chapters with their pictures, the tool table and the release notes.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/account/help.h"
#include "shared/version.h"
#include "support/headless.h"

using namespace veriroz_razad::help;

namespace {

// Draws the help window in a headless ImGui context and checks its state and its output, and reads
// the tool table and release notes as plain data. One `Help` object lives through all frames of a
// test, so the open flag and chapter carry over from frame to frame. F1 acts on the change from
// released to held, so a second press needs a released frame between.
class HelpWindow : public ::testing::Test {
protected:
    // One frame with F1 held down (or released).
    void frame(bool f1 = false) {
        // Set before the frame begins, because ImGui works out key presses from this state at the
        // start of a frame.
        ImGui::GetIO().KeysDown[GLFW_KEY_F1] = f1;
        gui.frame([&] { help.show(); });
    }
    bool drawn() const {
        ImGuiWindow* w = ImGui::FindWindowByName("Hilfe");
        return w && w->Active;
    }

    Headless gui{razad_basis::theme::ThemeMode::Dark, {1280, 820}, false};
    Help help;
};

}  // namespace

TEST_F(HelpWindow, F1OpensAndClosesOnTheLastChapter) {
    frame();
    EXPECT_FALSE(help.open);
    frame(true);
    EXPECT_TRUE(help.open);
    EXPECT_EQ(help.chapter, 0u);
    EXPECT_TRUE(drawn());
    frame(true);  // held: still one press
    EXPECT_TRUE(help.open);
    help.chapter = 7;
    frame();
    frame(true);
    EXPECT_FALSE(help.open);
    frame();
    EXPECT_FALSE(drawn());
    help.open = true;  // the header's button opens, it never closes
    frame();
    EXPECT_TRUE(drawn());
    EXPECT_EQ(help.chapter, 7u);
}

// Every chapter draws, the pictures in their fixed light colours also in the dark theme.
TEST_F(HelpWindow, EveryChapterDraws) {
    help.open = true;
    for (std::size_t i = 0; i < kChapters.size(); ++i) {
        help.chapter = i;
        ImDrawData* data = nullptr;
        ImGui::GetIO().KeysDown[GLFW_KEY_F1] = false;
        data = gui.frame([&] { help.show(); });
        EXPECT_TRUE(drawn()) << i;
        // A picture is expected in chapters 0 to 9; chapter 10, "Versionen", is only required to
        // draw.
        if (i < 10) {
            EXPECT_TRUE(drawn_in(data, IM_COL32(248, 250, 252, 255))) << "tile fill in chapter " << i;
        }
    }
}

TEST(Help, ToolTable) {
    auto tools = veriroz_razad::help::tools();
    ASSERT_EQ(tools.size(), 16u);
    auto icon_of = [&](std::string_view title) {
        for (const ToolEntry& t : tools)
            if (title == t.title) return static_cast<int>(t.icon);
        // No icon has this value, so a renamed or missing tool fails the comparison.
        return -1;
    };
    EXPECT_EQ(icon_of("Auswahl"), 0);
    EXPECT_EQ(icon_of("Kopieren / Einfügen"), 6);
    for (const char* fit : {"Etagenleiste", "Statuszeile", "Einpassen", "Plan abgleichen …"}) EXPECT_EQ(icon_of(fit), 8) << fit;
    EXPECT_EQ(icon_of("Wände erkennen"), 1);
    EXPECT_EQ(icon_of("Massstab"), 12);
    EXPECT_STREQ(kChapters[10], "Versionen");
}

TEST(Help, ReleaseNotes) {
    auto notes = release_notes();
    ASSERT_EQ(notes.size(), 6u);
    const std::pair<const char*, std::size_t> expected[] = {{"0.8", 36}, {"0.7", 33}, {"0.6", 27},
                                                             {"0.5", 9},  {"0.4", 3},  {"0.3", 3}};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_STREQ(notes[i].version, expected[i].first);
        std::string_view text = notes[i].notes;
        EXPECT_TRUE(text.ends_with('\n'));
        EXPECT_EQ(note_lines(text).size(), expected[i].second) << notes[i].version;
        std::size_t lines = 0;
        // Steps from line start to line start. The closing line break checked above ends the loop:
        // without it `find` returns npos, npos + 1 is 0, and the loop would begin again.
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines)
            EXPECT_EQ(text.substr(at, 2), "- ") << notes[i].version << " line " << lines;
    }
    // Blank lines are dropped and every leading "- " is removed, so "- - b" gives "b". The last
    // entry loses its outer blanks and one "- ", which leaves the second blank: " c".
    EXPECT_EQ(note_lines("- a\r\n   \n- - b\n\n  -  c \n"), (std::vector<std::string>{"a", "b", " c"}));
    EXPECT_EQ(installed_version(), razad_shared::version_label());
}
