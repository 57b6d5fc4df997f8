// The inspector of one origin: the active one says so in the accent blue of the theme, any other
// offers to become the active one.
#include "basis/theme.h"
#include "canvas.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "support/windows.h"

namespace razad_test {
namespace {

using razad_planer::Selection;
using model::PointKind;
using razad_basis::theme::ThemeMode;

class OriginInspector : public CanvasTest {};

TEST_F(OriginInspector, ActiveInBlueOthersOfferTheChoice) {
    const struct {
        ThemeMode mode;
        ImU32 blue;
    } themes[] = {{ThemeMode::Light, IM_COL32(29, 78, 216, 255)}, {ThemeMode::Dark, IM_COL32(96, 165, 250, 255)}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.mode == ThemeMode::Light ? "light" : "dark");
        e().points.clear();
        const std::size_t u1 = point(PointKind::Origin, 100, 100, "u1");
        const std::size_t u2 = point(PointKind::Origin, 300, 100, "u2");
        e().measure->active_origin = "u1";
        Headless gui{t.mode, {400, 600}};
        const auto body = [&] { e().selection_panel(editable); };
        const std::initializer_list<IdPart> choose{"Als aktiven Messursprung wählen"};

        e().selection = Selection{Selection::Kind::Point, u1};
        EXPECT_TRUE(drawn_in(gui.frame(body), t.blue)) << "the active origin's label";
        EXPECT_FALSE(locate_item(gui, body, "screen", choose)) << "no choice for the active origin";

        e().selection = Selection{Selection::Kind::Point, u2};
        EXPECT_FALSE(drawn_in(gui.frame(body), t.blue));
        const std::uint64_t revision = e().revision;
        editable = false;  // choosing the origin to measure from is no edit of the plan
        ASSERT_TRUE(press_item(gui, body, "screen", choose));
        editable = true;
        EXPECT_EQ(e().measure->active_origin, std::optional<std::string>("u2"));
        EXPECT_EQ(e().revision, revision) << "the plan is not marked changed";
        EXPECT_FALSE(e().dirty);
        EXPECT_TRUE(drawn_in(gui.frame(body), t.blue)) << "now the active one";
        EXPECT_FALSE(locate_item(gui, body, "screen", choose));
    }
}

}  // namespace
}  // namespace razad_test
