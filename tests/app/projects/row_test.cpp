// One row of the project list: which bar is available, its colour and hover text, what a click on
// the row or a bar means, and the row's inputs built from a project.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/projects/project_row.h"
#include "support/headless.h"

namespace {

namespace row = veriroz_razad::project_row;
namespace theme = razad_basis::theme;
using row::RowAction;
using row::RowInfo;
using theme::Rgba;

// The parameters are the inputs that decide availability, colour and text of the bars; name and
// subtitle are fixed filler. By default nobody holds a lock, nobody else is live and no copy is on
// this device, so info(true, true) is the free row on which both bars work.
RowInfo info(bool online, bool technician, bool has_copy = false, std::optional<std::string> holder = std::nullopt,
             std::vector<std::string> live = {}) {
    RowInfo i;
    i.name = "Schulhaus Bümpliz";
    i.subtitle = "Stadt Bern · 3 Punkte";
    // Half a pulse shows that the pulse scales the colour: the full green (16, 185, 129, 255)
    // becomes 8, 92.5, 64.5 and 127.5, rounded up to kGreenHalf.
    i.pulse = 0.5f;
    i.online = online;
    i.technician = technician;
    i.has_copy = has_copy;
    i.lock_holder = std::move(holder);
    i.live_names = std::move(live);
    return i;
}

// The colours at pulse 0.5 and at the two fixed factors.
constexpr Rgba kGreenHalf{8, 93, 65, 128};
constexpr Rgba kRoseHalf{126, 57, 67, 128};
// The colours are premultiplied, so the factor is in the colour parts as well as in alpha: 255 ×
// 0.35 = 89.25 gives 89 here, and 255 × 0.7 = 178.5 gives 179 below.
constexpr Rgba kGreyDim{39, 39, 39, 89};  // 0.35
constexpr Rgba kGreyReady{77, 77, 77, 179};  // 0.7
constexpr Rgba kBlue{59, 130, 246, 255};

// Expected also for a technician without connection: the text still explains the bar, although the
// bar is dim and can't be used.
const std::string kCheckOut = "Offline: auf dieses Gerät laden und für andere sperren";

// The cases fix which reason wins when several apply. A foreign lock comes before live users, and
// for both bars a copy on this device comes before the missing connection. With others live and no
// connection the two bars differ: "Live" names the connection, "Offline" names the session. Colour
// and availability are separate too: with a copy here the offline bar stays blue even where
// offline mode or the role makes it unavailable.
TEST(ProjectRow, BarsFollowLockCopyLiveUsersConnectionAndRole) {
    const struct {
        const char* what;
        RowInfo in;
        bool live, offline;
        Rgba live_colour, offline_colour;
        std::string live_text, offline_text;
    } cases[] = {
        {"locked elsewhere", info(true, true, false, "Beat"), false, false, kGreyDim, kGreyDim,
         "Gesperrt: offline bei Beat", "Gesperrt: offline bei Beat"},
        {"checked out here", info(true, true, true), false, true, kGreyDim, kBlue,
         "Hier offline ausgecheckt: zuerst einchecken (blauer Balken)",
         "Einchecken: Änderungen hochladen und für alle freigeben"},
        {"checked out here, offline mode", info(false, true, true), false, false, kGreyDim, kBlue,
         "Hier offline ausgecheckt: zuerst einchecken (blauer Balken)",
         "Einchecken: Änderungen hochladen und für alle freigeben"},
        {"checked out here, not a technician", info(true, false, true), false, false, kGreyDim, kBlue,
         "Hier offline ausgecheckt: zuerst einchecken (blauer Balken)",
         "Einchecken: Änderungen hochladen und für alle freigeben"},
        {"others live", info(true, true, false, std::nullopt, {"Beat", "Carla"}), true, false, kRoseHalf, kGreyDim,
         "Live-Sitzung beitreten (Beat, Carla)", "Live-Sitzung aktiv (Beat, Carla): Offline erst danach"},
        {"free", info(true, true), true, true, kGreenHalf, kGreyReady, "Live öffnen: Änderungen gehen sofort an alle",
         kCheckOut},
        {"free, viewer", info(true, false), true, false, kGreenHalf, kGreyDim,
         "Live öffnen: Änderungen gehen sofort an alle", "Offline nur für Prüfer"},
        {"offline mode, others live", info(false, true, false, std::nullopt, {"Beat"}), false, false, kGreyDim, kGreyDim,
         "Ohne Verbindung kein Live", "Live-Sitzung aktiv (Beat): Offline erst danach"},
        {"offline mode", info(false, true), false, false, kGreyDim, kGreyDim, "Ohne Verbindung kein Live", kCheckOut},
        {"no connection, viewer", info(false, false), false, false, kGreyDim, kGreyDim, "Ohne Verbindung kein Live",
         "Offline nur für Prüfer"},
        {"lock wins over live users", info(true, true, false, "?", {"Beat"}), false, false, kGreyDim, kGreyDim,
         "Gesperrt: offline bei ?", "Gesperrt: offline bei ?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(row::live_available(c.in), c.live) << c.what;
        EXPECT_EQ(row::offline_available(c.in), c.offline) << c.what;
        EXPECT_EQ(row::live_colour(c.in), c.live_colour) << c.what;
        EXPECT_EQ(row::offline_colour(c.in), c.offline_colour) << c.what;
        const row::BarTexts texts = row::bar_texts(c.in);
        EXPECT_EQ(texts.live, c.live_text) << c.what;
        EXPECT_EQ(texts.offline, c.offline_text) << c.what;
    }
    RowInfo bright = info(true, true);
    bright.pulse = 1.0f;
    EXPECT_EQ(row::live_colour(bright), (Rgba{16, 185, 129, 255})) << "the pulse is the factor";
}

// The arguments after the project are: whether a copy is on this device, the session user's id
// (null without a session), whether the row is selected, and the pulse; the connection and the
// role follow. The same project is passed again with one input changed at a time, so each
// expectation shows the effect of that input.
TEST(ProjectRow, InputsComeFromTheProjectTheSessionUserAndTheCopy) {
    razad_shared::model::Project p;
    p.id = "p1";
    p.name = "Werkhof";
    p.points.resize(4);
    // The lock carries only a user id at first. Beat is also among the live users under that id,
    // yet the holder is expected as "?": the name comes from locked_by_name alone and isn't looked
    // up in live_users.
    p.locked_by = "u2";
    p.live_users = {{"u1", "Anna"}, {"u2", "Beat"}, {"u3", "Carla"}};
    const std::string anna = "u1", beat = "u2";

    RowInfo r = row::row_info(p, false, &anna, true, 0.3f, true, true);
    EXPECT_EQ(r.name, "Werkhof");
    EXPECT_EQ(r.subtitle, "– · 4 Punkte") << "no customer: a dash";
    EXPECT_EQ(r.lock_holder, std::optional<std::string>("?")) << "locked by another without a name";
    EXPECT_EQ(r.live_names, (std::vector<std::string>{"Beat", "Carla"})) << "the session user is left out";
    EXPECT_TRUE(r.selected);
    EXPECT_FLOAT_EQ(r.pulse, 0.3f);

    p.customer_name = "Stadt Bern";
    p.locked_by_name = "Beat Meier";
    EXPECT_EQ(row::row_info(p, false, &anna, false, 1, true, true).subtitle, "Stadt Bern · 4 Punkte");
    razad_shared::model::Project one = p;
    one.points.resize(1);
    EXPECT_EQ(row::row_info(one, false, &anna, false, 1, true, true).subtitle, "Stadt Bern · 1 Punkt");
    EXPECT_EQ(row::row_info(p, false, &anna, false, 1, true, true).lock_holder, std::optional<std::string>("Beat Meier"));
    // A lock counts as foreign only if its id differs from the session user's. For Beat, who is
    // u2, the same lock gives no holder, so the row isn't shown as locked to him.
    EXPECT_FALSE(row::row_info(p, false, &beat, false, 1, true, true).lock_holder) << "locked by the session user";
    EXPECT_FALSE(row::row_info(p, true, &anna, false, 1, true, true).lock_holder) << "the copy is here";
    RowInfo logged_out = row::row_info(p, false, nullptr, false, 1, false, true);
    EXPECT_EQ(logged_out.lock_holder, std::optional<std::string>("Beat Meier")) << "no session: any lock is foreign";
    EXPECT_EQ(logged_out.live_names.size(), 3u) << "no session: everybody live is another";
}

// ---------------------------------------------------------------------------------------------
// Drawn rows

class DrawnRow : public ::testing::Test {
protected:
    // One frame with the row in a 400 × 200 list at (20, 20); the row's result.
    RowAction frame(const RowInfo& in, HeadlessInput input = {}) {
        RowAction action = RowAction::Nothing;
        gui.frame(
            [&] {
                ImGui::SetCursorScreenPos({20, 20});
                // Without padding the row begins exactly at the child's corner (20, 20), on which
                // the fixed pointer positions of these tests rely. The style has to be pushed
                // before BeginChild(), which reads it.
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
                ImGui::BeginChild("##list", {400, 200});
                action = row::project_row(ImGui::GetWindowDrawList(), in);
                ImGui::EndChild();
                ImGui::PopStyleVar();
            },
            input);
        return action;
    }
    // Points at `at`, presses and releases; the result of the release frame.
    RowAction click(const RowInfo& in, ImVec2 at) {
        // The button state changes between frames because ImGui recognises a press and a release
        // from the difference to the frame before. The first frame only lets the row become
        // hovered; the results of the first two frames are dropped.
        HeadlessInput i;
        i.mouse = at;
        frame(in, i);
        i.mouse_down = true;
        frame(in, i);
        i.mouse_down = false;
        return frame(in, i);
    }
    Headless gui;
};

// The row spans (20, 20) – (420, 64); both bars x 350 – 414, "Live" y 25 – 41, "Offline" y 43 – 59.
const ImVec2 kLive{382, 33};
const ImVec2 kOffline{382, 51};
// Well left of the bars, which begin at x 350, so that only the row itself is under the pointer.
const ImVec2 kBody{100, 40};

// Carries the availability rules through to real clicks. A click on an unavailable bar gives
// Nothing and not Select: the bar keeps the click from the row beneath it. Beside the bars the row
// can be selected even when it is locked.
TEST_F(DrawnRow, AClickMeansWhatTheBarUnderThePointerAllows) {
    const struct {
        const char* what;
        RowInfo in;
        ImVec2 at;
        RowAction result;
    } cases[] = {
        {"free: live", info(true, true), kLive, RowAction::Open},
        {"free: offline", info(true, true), kOffline, RowAction::Offline},
        {"free: the row", info(true, true), kBody, RowAction::Select},
        {"checked out here: check in", info(true, true, true), kOffline, RowAction::Offline},
        {"checked out here: live is dim", info(true, true, true), kLive, RowAction::Nothing},
        {"checked out here, offline mode: nothing", info(false, true, true), kOffline, RowAction::Nothing},
        {"locked: live", info(true, true, false, "Beat"), kLive, RowAction::Nothing},
        {"locked: offline", info(true, true, false, "Beat"), kOffline, RowAction::Nothing},
        {"locked: the row still selects", info(true, true, false, "Beat"), kBody, RowAction::Select},
        {"others live: join", info(true, true, false, std::nullopt, {"Beat"}), kLive, RowAction::Open},
        {"others live: no check-out", info(true, true, false, std::nullopt, {"Beat"}), kOffline, RowAction::Nothing},
        {"viewer: no check-out", info(true, false), kOffline, RowAction::Nothing},
        {"viewer: live", info(true, false), kLive, RowAction::Open},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(click(c.in, c.at), c.result) << c.what;
        // The cases share one ImGui context, so hovering left over from one case would otherwise
        // reach into the next.
        frame(c.in);  // the pointer leaves
    }
}

TEST_F(DrawnRow, BarsAndRowShowTheirOwnHoverTextsAndBarsAHand) {
    const RowInfo locked = info(true, true, false, "Beat");
    HeadlessInput in;
    in.mouse = kLive;
    // Several frames, since ImGui works out hovering from the layout of the frame before and needs
    // a further frame to size a new tooltip.
    for (int i = 0; i < 3; ++i) frame(locked, in);
    EXPECT_TRUE(tooltip_shown()) << "an unavailable bar tells why";
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    in.mouse = kBody;
    for (int i = 0; i < 3; ++i) frame(locked, in);
    EXPECT_TRUE(tooltip_shown()) << "the row shows the full name";
    EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    // Outside the list, which ends at (420, 220). One frame is enough here, because a tooltip
    // exists only in frames that submit it.
    in.mouse = {600, 300};
    frame(locked, in);
    EXPECT_FALSE(tooltip_shown());
}

TEST_F(DrawnRow, BarsAreDrawnInTheirColours) {
    RowInfo out_here = info(true, true, true);
    const ImDrawData* drawn = gui.frame([&] {
        ImGui::SetCursorScreenPos({20, 20});
        row::project_row(ImGui::GetWindowDrawList(), out_here);
    });
    // The constants are premultiplied while ImGui's vertices carry straight alpha, so they are
    // converted before the search. With a copy here the live bar is dim and the offline bar blue;
    // the brighter grey belongs to a row that is free to check out and must not appear.
    EXPECT_TRUE(drawn_in(drawn, theme::straight(kBlue)));
    EXPECT_TRUE(drawn_in(drawn, theme::straight(kGreyDim)));
    EXPECT_FALSE(drawn_in(drawn, theme::straight(kGreyReady)));
}

}  // namespace
