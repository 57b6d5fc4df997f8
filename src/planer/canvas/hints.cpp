// What the canvas shows over the painted plan: the pointer shape per tool, the tool hint, the
// chip while the heat image is refined, the scale hint, the short notice (toast) and the marker
// that the point and origin tools would place.
#include <algorithm>
#include <cmath>
#include <imgui_internal.h>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/input.h"
#include "planer/canvas/painting.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using namespace painting;

std::optional<CanvasCursor> FloorPlanEditor::canvas_cursor(const PointerInput& in, ImVec2 cmin) const {
    constexpr CanvasCursor kCrosshair = CanvasCursor::Crosshair;
    if (drag.kind == Drag::Kind::Pan && in.dragging) return CanvasCursor::Grabbing;
    if (!in.hovered) return std::nullopt;
    switch (tool) {
    case Tool::Wall:
    case Tool::Crop:
    case Tool::Ignore:
    case Tool::DetectArea:
    case Tool::Scale:
        return kCrosshair;
    case Tool::Pan:
        return CanvasCursor::Grab;
    default:
        break;
    }
    const std::optional<Hit> h = in.pos ? hit_test(cmin, *in.pos) : std::nullopt;
    if (h && (h->kind == Hit::Kind::WallStart || h->kind == Hit::Kind::WallEnd)) return kCrosshair;
    if (h) return CanvasCursor::Move;
    if (tool == Tool::Point || tool == Tool::Origin) return CanvasCursor::Hidden;
    if (tool == Tool::Note) return kCrosshair;
    return in.ctrl ? kCrosshair : CanvasCursor::Grab;
}

void FloorPlanEditor::paint_overlays(ImDrawList* dl, ImRect R, const PointerInput& in, double now, bool escape) {
    // Tool hint.
    if (tool != last_tool) {
        last_tool = tool;
        if (!toast || toast->since) {
            const std::string_view name = tool_name(tool);
            toast = Toast{"Werkzeug: " + std::string(name.substr(0, name.find(" ("))), std::nullopt};
        }
    }
    const float cx = (R.Min.x + R.Max.x) / 2;
    // Analysis chip.
    const CoverageView* cov = coverage();
    const bool chip = cov && cov->heat && cov->refining;
    if (chip) {
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        const std::string_view label = "Heatmap wird berechnet …";
        const float size = theme::pt(13);
        const ImVec2 ts = text_size(size, label);
        const ImVec2 box{ts.x + 12 + 26, std::max(ts.y, 12.0f) + 12};
        const ImVec2 centre{cx, R.Min.y + top_inset + 22};
        const ImRect r{{centre.x - box.x / 2, centre.y - box.y / 2}, {centre.x + box.x / 2, centre.y + box.y / 2}};
        fg->AddRectFilled(r.Min, r.Max, col(theme::from_unmultiplied(15, 23, 42, 220)), box.y / 2);
        std::array<ImVec2, 21> arc;
        for (int k = 0; k < 21; ++k) {
            const float a = static_cast<float>(6 * now) + 4.4f * static_cast<float>(k) / 20;
            arc[static_cast<std::size_t>(k)] = {r.Min.x + 16 + 6 * std::cos(a), centre.y + 6 * std::sin(a)};
        }
        fg->AddPolyline(arc.data(), 21, IM_COL32_WHITE, ImDrawFlags_None, 2);
        text(fg, {r.Min.x + 30, centre.y}, {0, 0.5f}, size, IM_COL32_WHITE, label);
        if (in.hovered && in.pos && geometry::contains(r, *in.pos))
            ImGui::SetTooltip("%s", "Die Heatmap zeigt schon die Reflexionen an den längsten Wänden; mit allen Wänden wird "
                                    "im Hintergrund weitergerechnet.");
        widgets::request_repaint(0);
    }
    // Scale hint.
    if (scale_hint) {
        if (tool != Tool::Scale || escape) {
            end_scale_wait();
        } else {
            toast.reset();
            const std::string_view label =
                "Massstab fehlt: bekannte Strecke ziehen, danach werden die Wände erkannt (Esc bricht ab)";
            const float size = theme::pt(14);
            const ImVec2 ts = text_size(size, label);
            const ImVec2 at{cx - ts.x / 2, R.Min.y + top_inset + 14};
            dl->AddRectFilled({at.x - 14, at.y - 8}, {at.x + ts.x + 14, at.y + ts.y + 8}, IM_COL32(180, 83, 9, 255), 10);
            text(dl, at, {0, 0}, size, IM_COL32_WHITE, label);
        }
    }
    // Toast.
    if (toast) {
        double elapsed = 0;
        if (!toast->since) toast->since = now;
        else elapsed = now - *toast->since;
        if (elapsed > 1.8) {
            toast.reset();
        } else {
            const float a = static_cast<float>(std::min((1.8 - elapsed) / 0.3, 1.0));
            const auto v = static_cast<std::uint8_t>(std::clamp(a * 255 + 0.5f, 0.0f, 255.0f));
            const float size = theme::pt(14);
            const ImVec2 ts = text_size(size, toast->text);
            const ImVec2 at{cx - ts.x / 2, R.Min.y + top_inset + 14 + (chip ? 26.0f : 0.0f)};
            const auto box_alpha = static_cast<std::uint8_t>(std::clamp(a * 200, 0.0f, 255.0f));
            dl->AddRectFilled({at.x - 12, at.y - 6}, {at.x + ts.x + 12, at.y + ts.y + 6}, col({0, 0, 0, box_alpha}), 8);
            text(dl, at, {0, 0}, size, col({v, v, v, v}), toast->text);
            widgets::request_repaint(0);
        }
    }
    // Placement preview.
    if ((tool == Tool::Point || tool == Tool::Origin) && in.hovered && in.pos && drag.kind == Drag::Kind::None &&
        !hit_test(R.Min, *in.pos)) {
        const ImVec2 p = *in.pos;
        const ImU32 blue = IM_COL32(37, 99, 235, 255);
        for (const auto& [colour, width] : {std::pair{IM_COL32_WHITE, 3.5f}, std::pair{blue, 1.8f}}) {
            if (tool == Tool::Point) dl->AddCircle(p, 7, colour, 0, width);
            else dl->AddRect({p.x - 6.5f, p.y - 6.5f}, {p.x + 6.5f, p.y + 6.5f}, colour, 1, 0, width);
        }
        dl->AddCircleFilled(p, 1.5f, blue);
    }
}

}  // namespace razad_planer
