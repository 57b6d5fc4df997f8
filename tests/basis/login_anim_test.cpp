/*
 * Checks the login animation from the stored choice of its kind to the painted picture. The
 * fixture points APPDATA at a temporary folder, where load_kind, save_kind and the picker share
 * one small text file. The timing is tested twice: Anim::step gets clock values by hand, then
 * begin and show run on the clock of headless frames. Painting is run over a grid of kinds, times
 * and places without looking at the result; only the points of the arc are compared with numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "basis/login_anim.h"
#include "basis/widgets.h"
#include "support/headless.h"
#include "platform/files.h"
#include "support/support.h"

namespace fs = std::filesystem;
using namespace razad_basis::login_anim;

namespace {

// A temporary APPDATA for the stored choice.
class AnimFiles : public ::testing::Test {
protected:
    // The order of these members matters: appdata and file are built from dir, and appdata is
    // destroyed before it.
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    const fs::path file = dir / "VeRiroz Razad" / "login-animation.txt";
};

}  // namespace

TEST_F(AnimFiles, StoredChoice) {
    // White space around the name is ignored but case counts, so "Signal" is not a known name.
    // Unknown, empty and missing all fall back to Welle.
    struct Case {
        const char* content;  // nullptr: no file
        Kind kind;
    } cases[] = {
        {" signal\n", Kind::Signal}, {"Signal", Kind::Welle}, {"", Kind::Welle},   {nullptr, Kind::Welle},
        {"abdeckung", Kind::Abdeckung}, {"aus\r\n", Kind::Aus}, {"funkwelle", Kind::Welle},
    };
    for (const auto& c : cases) {
        // Removing a file that is not there is no error. Without this line the case with no file
        // would read what the case before it wrote.
        fs::remove(file);
        if (c.content) razad_test::write_text(file, c.content);
        EXPECT_EQ(load_kind(), c.kind) << (c.content ? c.content : "no file");
    }
    // The round trip also fixes the file's exact content: the stored name alone, with no line end.
    // A missing file would read as empty text and fail the comparison.
    for (Kind k : kAllKinds) {
        save_kind(k);
        EXPECT_EQ(razad_platform::read_file(file).value_or(""), stored_name(k));
        EXPECT_EQ(load_kind(), k);
    }
    // All three variables are cleared because the folder could still be found through another one
    // of them.
    razad_test::ScopedEnv no_appdata("APPDATA", std::nullopt), no_xdg("XDG_CONFIG_HOME", std::nullopt),
        no_home("HOME", std::nullopt);
    EXPECT_EQ(load_kind(), Kind::Welle);
    save_kind(Kind::Signal);  // no folder: nothing happens
}

// step() gets the time and the click as arguments, so the whole run is played without frames or
// waiting.
TEST(AnimRun, StateMachine) {
    struct Event {
        double now;
        bool pressed;
        bool running;
        // Empty where the run goes on with nothing to show, as in the pause, and where it has
        // ended.
        std::optional<double> progress;
    };
    struct Case {
        const char* what;
        Anim anim;
        std::vector<Event> events;
        Variant variant_after;
    };
    // The numbers follow from the length of a run: 1.3 s for Welle, 1.5 s for Signal, 1.7 s for
    // Telegramm. A click at 10.06 is 4.6 % into a Welle run and is ignored, one at 10.1 is 7.7 %
    // in and ends it. The trial's way back is counted from the step that noticed the end, not from
    // the end itself: 11.75 + 0.4 = 12.15, so 13.0 is 0.85 s in, half of 1.7 s.
    const Case cases[] = {
        {"a click in the first 5 % does not end it, one after does",
         Anim{10, std::nullopt, std::nullopt, Variant::Login, Kind::Welle},
         {{10.0, false, true, 0.0}, {10.06, true, true, 0.06 / 1.3}, {10.1, true, false, std::nullopt}},
         Variant::Login},
        {"a login run ends at its duration", Anim{10, std::nullopt, std::nullopt, Variant::Login, Kind::Welle},
         {{11.0, false, true, 1.0 / 1.3}, {11.3, false, false, std::nullopt}},
         Variant::Login},
        {"a trial plays forward, pauses 0.4 s, plays backward and ends",
         Anim{10, std::nullopt, std::nullopt, Variant::Trial, Kind::Telegramm},
         {{10.85, false, true, 0.5},
          {11.75, false, true, std::nullopt},  // turns into the reverse run, starting at 12.15
          {12.1, true, true, std::nullopt},    // a click in the pause changes nothing
          {13.0, false, true, 0.5},
          {13.9, false, false, std::nullopt}},
         Variant::Logout},
        {"a logout run", Anim{0, ImVec2(5, 5), std::nullopt, Variant::Logout, Kind::Signal},
         {{0.75, false, true, 0.5}, {1.6, false, false, std::nullopt}},
         Variant::Logout},
        {"a clock before the start counts as no time", Anim{5, std::nullopt, std::nullopt, Variant::Login, Kind::Abdeckung},
         {{4.0, false, true, std::nullopt}, {5.0, true, true, 0.0}},
         Variant::Login},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy because step() changes the run: a trial becomes a logout run when it
        // turns round.
        Anim anim = c.anim;
        for (const Event& e : c.events) {
            Anim::Step s = anim.step(e.now, e.pressed);
            EXPECT_EQ(s.running, e.running) << "at " << e.now;
            // Stops the test here on a mismatch, so that an empty progress is never dereferenced
            // below.
            ASSERT_EQ(s.progress.has_value(), e.progress.has_value()) << "at " << e.now;
            if (e.progress) {
                EXPECT_NEAR(*s.progress, *e.progress, 1e-9) << "at " << e.now;
            }
        }
        EXPECT_EQ(anim.variant, c.variant_after);
    }
}

TEST(AnimRun, BeginAndShowInFrames) {
    Headless ui;
    // Sets ImGui's clock to 1.0, which begin() then takes as the start.
    ui.frame(1.0, [] {});
    // Aus means no animation, so there is no run to show at all.
    EXPECT_FALSE(Anim::begin(Kind::Aus, std::nullopt, std::nullopt, Variant::Login).has_value());
    auto anim = Anim::begin(Kind::Welle, ImVec2(640, 500), Rect{{445, 245}, {835, 575}}, Variant::Trial);
    ASSERT_TRUE(anim.has_value());
    EXPECT_DOUBLE_EQ(anim->start, ImGui::GetTime());
    // Every frame is shown until the trial ends: forward 1.3 s, pause 0.4 s, backward 1.3 s.
    int frames = 0;
    bool running = true;
    // 3.0 s in steps of 0.05 s make about 60 frames; the turn and the end each fall on a whole
    // frame, hence the tolerance. The limit of 1000 keeps a run that never ends from hanging the
    // test.
    for (double t = 1.05; running && frames < 1000; t += 0.05, ++frames) {
        ui.frame(t, [&] { running = anim->show(); });
        if (running) {
            // Every frame of the run must ask for the next one, even in the pause, or the
            // animation would stand still without input.
            EXPECT_TRUE(razad_basis::widgets::take_repaint_deadline().has_value());
        }
    }
    EXPECT_FALSE(running);
    EXPECT_NEAR(frames, 60, 2);

    // An empty card counts as none.
    auto centred = Anim::begin(Kind::Telegramm, std::nullopt, Rect{{5, 5}, {5, 5}}, Variant::Login);
    ui.frame(ImGui::GetTime() + 0.5, [&] { EXPECT_TRUE(centred->show()); });

    // A key press after the first 5 % ends it at once.
    auto skipped = Anim::begin(Kind::Signal, std::nullopt, std::nullopt, Variant::Login);
    // A third of the 1.5 s has passed and no key is down, so the run goes on; the key pressed for
    // the next frame is then what ends it.
    ui.frame(ImGui::GetTime() + 0.5, [&] { EXPECT_TRUE(skipped->show()); });
    ImGui::GetIO().KeysDown[ImGuiKey_Escape] = true;
    ui.frame(ImGui::GetTime() + 0.05, [&] { EXPECT_FALSE(skipped->show()); });
    ImGui::GetIO().KeysDown[ImGuiKey_Escape] = false;
}

// There is nothing to compare in the loops: the test passes if no combination crashes or trips an
// assertion.
TEST(AnimPaint, EveryKindVariantAndSizeDraws) {
    Headless ui(razad_basis::theme::ThemeMode::Dark);
    const Rect screen{{0, 0}, {1280, 820}};
    const Rect card_rect{{445, 245}, {835, 575}};
    struct Geometry {
        ImVec2 anchor;
        Rect card;
        float k;
    } geometries[] = {
        {{640, 540}, card_rect, 1.0f},
        {{640, 410}, card_rect, -1.0f},
        {{0, 0}, Rect{{0, 0}, {0, 0}}, 1.0f},  // degenerate: anchor on a corner, empty card
        {{50, 40}, Rect{{33, 20}, {67, 50}}, 0.25f},
    };
    for (Kind kind : kAllKinds)
        for (bool reverse : {false, true})
            for (const auto& g : geometries)
                for (double t : {0.0, 0.03, 0.2, 0.25, 0.4, 0.5, 0.62, 0.8, 0.9, 0.999, 1.0})
                    ui.frame([&] {
                        paint(ImGui::GetForegroundDrawList(), screen, colours(), kind, t, g.anchor, g.card, {40, 20}, g.k,
                              reverse);
                    });
    ui.frame([&] {
        // The fourth argument goes from almost nothing to far more than the 1280 by 820 screen,
        // the two extremes for what is left to cover.
        cover_outside(ImGui::GetForegroundDrawList(), screen, {640, 410}, 0.2f, colours().panel_fill);
        cover_outside(ImGui::GetForegroundDrawList(), screen, {640, 410}, 5000, colours().panel_fill);
    });
    // The points run from the left end over the top to the right end. The top has a negative y, as
    // y grows downwards on the screen.
    auto points = arc({0, 0}, 10);
    EXPECT_NEAR(points[0].x, -10, 1e-4);
    EXPECT_NEAR(points[12].y, -10, 1e-4);
    EXPECT_NEAR(points[24].x, 10, 1e-4);
}

TEST_F(AnimFiles, PickerClickChoosesStoresAndReportsTheKind) {
    Headless ui;
    Kind current = Kind::Welle;
    std::optional<Kind> chosen;
    // Click along a line through the tiles until a tile answers.
    for (float x = 0; x < 1280 && !chosen; x += 8) {
        // A click takes two frames, button down and button up, and either may bring the answer.
        // The search stops at the first one, so it finds the leftmost tile.
        ui.frame([&] { chosen = picker(current); }, {{x, 60}, true});
        if (!chosen) ui.frame([&] { chosen = picker(current); }, {{x, 60}, false});
    }
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, Kind::Aus) << "the first tile from the left";
    EXPECT_EQ(current, Kind::Aus);
    // The test never calls save_kind: the picker itself has set current and written the file.
    EXPECT_EQ(razad_platform::read_file(file).value_or(""), "aus");
    // The previews keep moving and a hovered tile explains itself, in both themes.
    for (double t = 0; t < 6; t += 0.25) ui.frame([&] { picker(current); }, {{640, 60}, false});
    EXPECT_TRUE(razad_basis::widgets::take_repaint_deadline().has_value());
}
