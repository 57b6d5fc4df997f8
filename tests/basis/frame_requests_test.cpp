// What the moving parts of the basis ask of the frame loop: the login backdrop and the animation
// previews move at 20 frames a second, still when the user chose no animation (the previews then
// play only under the pointer); a spinner turns at the same pace while it is in sight and work is
// under way, and asks for nothing otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "basis/login_anim.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "support/headless.h"
#include "support/support.h"

using namespace std::chrono_literals;
namespace widgets = razad_basis::widgets;
using razad_basis::login_anim::Kind;

namespace {

// The delay of the repaint one frame of `body` asks for, none when it asks for none (measured on
// the clock the requests use, so the frame's own time is allowed for).
struct Asked {
    std::optional<std::chrono::nanoseconds> at_least, at_most;
};

Asked asked_by(Headless& ui, const std::function<void()>& body, HeadlessInput input = {}) {
    (void)widgets::take_repaint_deadline();
    const auto before = razad_platform::steady_clock().now();
    ui.frame(body, input);
    const auto after = razad_platform::steady_clock().now();
    const auto deadline = widgets::take_repaint_deadline();
    if (!deadline) return {};
    return {*deadline - after, *deadline - before};
}

}  // namespace

TEST(FrameRequests, MovingPartsAskForTwentyFramesASecondOnlyWhileTheyMove) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    Headless ui;
    const ImVec2 away(1200, 800);
    const struct Case {
        const char* what;
        std::function<void()> body;
        ImVec2 pointer;
        bool moves;
    } cases[] = {
        {"drifting backdrop", [] { razad_basis::theme::dbm_background(ImGui::GetWindowDrawList(), {0, 0}, {1280, 820}); },
         away, true},
        {"still backdrop",
         [] { razad_basis::theme::dbm_background(ImGui::GetWindowDrawList(), {0, 0}, {1280, 820}, false); }, away, false},
        {"previews with an animation chosen",
         [] {
             Kind kind = Kind::Signal;
             razad_basis::login_anim::picker(kind);
         },
         away, true},
        {"previews with no animation chosen",
         [] {
             Kind kind = Kind::Aus;
             razad_basis::login_anim::picker(kind);
         },
         away, false},
        {"previews with no animation chosen under the pointer",
         [] {
             Kind kind = Kind::Aus;
             razad_basis::login_anim::picker(kind);
         },
         ImVec2(640, 60), true},
        {"spinner at work", [] { widgets::spinner(); }, away, true},
        {"spinner waiting", [] { widgets::spinner(0, false); }, away, false},
        {"spinner out of sight",
         [] {
             ImGui::SetCursorPosY(5000);
             widgets::spinner();
         },
         away, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)asked_by(ui, c.body, {c.pointer, false});  // the pointer's place is known from here on
        const Asked asked = asked_by(ui, c.body, {c.pointer, false});
        if (!c.moves) {
            EXPECT_FALSE(asked.at_most) << "nothing moves: no frame asked for";
            continue;
        }
        ASSERT_TRUE(asked.at_most) << "the next step is asked for";
        EXPECT_LE(*asked.at_least, 50ms);
        EXPECT_GE(*asked.at_most, 50ms) << "20 frames a second, not the display's pace";
    }
}

TEST(FrameRequests, AStillPreviewShowsItsKindHalfwayAndStaysPut) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    Headless ui;
    Kind kind = Kind::Aus;
    auto vertices = [&](double time) {
        ImDrawData* data = ui.frame(time, [&] { razad_basis::login_anim::picker(kind); }, {{1200, 800}, false});
        std::vector<ImVec2> out;
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) out.push_back(v.pos);
        return out;
    };
    const auto first = vertices(1.0);
    const auto later = vertices(1.9);
    ASSERT_EQ(first.size(), later.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, later[i].x);
        EXPECT_EQ(first[i].y, later[i].y);
    }
}
