/*
 * Draws themed ImGui widgets: buttons, links, framed boxes, shadows, a spinner, wrapping rows,
 * grids and text. Sizes from the theme are points and pass through `pt` just before drawing, while
 * measured positions and widths are pixels. Two pieces of state outlive a call until someone takes
 * them: the earliest requested repaint and the crosshair wish. A third, the stack of open frames,
 * ties each `begin_frame` to its `end_frame`, which paints the box once the content's size is
 * known. Most widgets read the last ImGui item, so the order of items and drawing calls matters.
 */
#include "basis/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace razad_basis::widgets {

using theme::pt;

namespace {

ImVec2 add(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }
ImVec2 sub(ImVec2 a, ImVec2 b) { return {a.x - b.x, a.y - b.y}; }

// The one slot behind `request_repaint` and `take_repaint_deadline`; empty means nobody has asked
// for a repaint.
std::optional<razad_platform::Clock::time_point>& repaint_deadline() {
    static std::optional<razad_platform::Clock::time_point> deadline;
    return deadline;
}

// `paint_shadow` works in pixels, so its callers convert the theme's shadow here; the colour
// passes through unchanged.
theme::Shadow in_pixels(theme::Shadow s) {
    return {pt(s.offset), pt(s.blur), pt(s.spread), s.colour};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Repaint requests

void request_repaint(double seconds) {
    // Negative delays count as zero, so the deadline never lies before the present moment.
    auto at = razad_platform::steady_clock().now() +
              std::chrono::duration_cast<razad_platform::Clock::time_point::duration>(
                  std::chrono::duration<double>(std::max(seconds, 0.0)));
    auto& deadline = repaint_deadline();
    // The earliest request wins: after requests for 0.5 s and then 0.05 s at the same moment, the
    // deadline is 0.05 s away, and a later request for 2 s leaves it there.
    if (!deadline || at < *deadline) deadline = at;
}

// Reading the deadline also clears it, so a widget that keeps moving must ask again each time it
// is drawn.
std::optional<razad_platform::Clock::time_point> take_repaint_deadline() {
    return std::exchange(repaint_deadline(), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Hover texts and buttons

namespace {
bool g_crosshair = false;
}  // namespace

void want_crosshair() { g_crosshair = true; }

// Returns the wish and resets it, so one `want_crosshair` is answered by one take, however often
// it was called before.
bool take_crosshair() { return std::exchange(g_crosshair, false); }

void hover_text(std::string_view text) {
    // Disabled items are included, so a greyed-out button can still explain itself.
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::BeginTooltip();
    // Called between `BeginTooltip` and `EndTooltip`, where the current window is the tooltip
    // itself.
    window_shadow(true);
    ImGui::PushTextWrapPos(pt(360));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

bool button(const char* label, ImVec2 size) {
    const theme::Visuals& v = theme::visuals();
    // ImGui's own border is switched off because the theme's border depends on the hovered or
    // active state, which is known only after the button has been submitted.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, v.inactive.fg_stroke.colour);
    bool clicked = ImGui::Button(label, size);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // Reads the button as the last item, so no other item may be submitted between it and this
    // line.
    const theme::Stroke& border = v.state(ImGui::IsItemHovered(), ImGui::IsItemActive()).bg_stroke;
    if (border.width > 0)
        ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), border.colour,
                                            ImGui::GetStyle().FrameRounding, 0, pt(border.width));
    return clicked;
}

float button_width(std::string_view label) {
    // The `true` leaves out everything from "##" on, as ImGui does when drawing a label: "Save##2"
    // is measured as "Save".
    return ImGui::CalcTextSize(label.data(), label.data() + label.size(), true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

bool small_button(const char* label) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {ImGui::GetStyle().FramePadding.x, 0});
    bool clicked = button(label);
    ImGui::PopStyleVar();
    return clicked;
}

// Plain text has no pressed state in ImGui, so the click is taken from the mouse directly: it
// counts when the button goes down over the text, not on release.
bool link(const char* label) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme::visuals().hyperlink);
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
    bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine({min.x, max.y - 1}, {max.x, max.y - 1}, theme::visuals().hyperlink, 1);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// ---------------------------------------------------------------------------------------------
// Frames and shadows

Frame window_frame(ImVec2 inner_margin) {
    const theme::Visuals& v = theme::visuals();
    return {inner_margin, v.window_fill, v.window_stroke, v.window_rounding, v.window_shadow};
}

namespace {

// A frame between its begin and end. It is held through a pointer so that growing the stack does
// not copy the splitter, which owns its channels' buffers.
struct OpenFrame {
    Frame frame;
    ImVec2 start;
    ImDrawList* painter = nullptr;
    ImDrawListSplitter splitter;
};

// Innermost frame last, so nested frames close in reverse order.
std::vector<std::unique_ptr<OpenFrame>>& open_frames() {
    static std::vector<std::unique_ptr<OpenFrame>> frames;
    return frames;
}

}  // namespace

void begin_frame(const Frame& frame) {
    auto f = std::make_unique<OpenFrame>();
    f->frame = frame;
    f->start = ImGui::GetCursorScreenPos();
    // Each frame has its own splitter, since the draw list's built-in one cannot be nested.
    f->painter = ImGui::GetWindowDrawList();
    // The content goes to the upper channel; the frame is painted below it once its size is known.
    f->splitter.Split(f->painter, 2);
    f->splitter.SetCurrentChannel(f->painter, 1);
    ImGui::SetCursorScreenPos(add(f->start, pt(frame.inner_margin)));
    // The group gathers all content into one item, whose rectangle `end_frame` reads.
    ImGui::BeginGroup();
    open_frames().push_back(std::move(f));
}

void end_frame() {
    auto& frames = open_frames();
    IM_ASSERT(!frames.empty() && "end_frame without begin_frame");
    std::unique_ptr<OpenFrame> f = std::move(frames.back());
    frames.pop_back();
    ImGui::EndGroup();
    const Frame& frame = f->frame;
    // The content started one margin inside `start`, so one margin more gives the outer corner.
    // With start (100, 100), margin 10 and content of 200 × 50 pixels, the content ends at (310,
    // 160) and the frame at (320, 170).
    ImVec2 max = add(ImGui::GetItemRectMax(), pt(frame.inner_margin));
    float rounding = pt(frame.rounding);
    // Channel 0 lies below the content. Shadow, fill and border go there in this order, and
    // `Merge` then puts both channels back into the draw list.
    f->splitter.SetCurrentChannel(f->painter, 0);
    paint_shadow(f->painter, f->start, max, rounding, in_pixels(frame.shadow));
    f->painter->AddRectFilled(f->start, max, frame.fill, rounding);
    if (frame.stroke.width > 0)
        f->painter->AddRect(f->start, max, frame.stroke.colour, rounding, 0, pt(frame.stroke.width));
    f->splitter.Merge(f->painter);
    // The cursor returns to the frame's corner and a dummy covers the whole box, so the layout and
    // any query of the last item see the frame, margins included, and not just its content.
    ImGui::SetCursorScreenPos(f->start);
    ImGui::Dummy(sub(max, f->start));
}

void paint_shadow(ImDrawList* painter, ImVec2 min, ImVec2 max, float rounding, const theme::Shadow& shadow) {
    const float alpha = static_cast<float>((shadow.colour >> IM_COL32_A_SHIFT) & 0xFF);
    // An invisible shadow or an empty rectangle adds no vertices.
    if (alpha <= 0 || max.x <= min.x || max.y <= min.y) return;
    // A mesh from the rectangle's outline outwards. Along each outward normal the shadow is the
    // rectangle moved by the offset and grown by the spread, its edge blurred over `blur`; the
    // colour fades to nothing where that blurred edge ends. Nothing is painted inside.
    const float reach = std::max(shadow.blur / 2, 0.5f);
    // A radius above half the shorter side would make the corner arcs overlap.
    const float r = std::clamp(rounding, 0.0f, std::min(max.x - min.x, max.y - min.y) / 2);
    // More segments for larger corners: radius 12 gives 6 and radius 0 gives 2. With 6 there are
    // 28 outline points.
    const int per_corner = std::clamp(static_cast<int>(r / 3) + 2, 2, 12);
    // In the order the angle runs with y pointing down: lower right, lower left, upper left, upper
    // right.
    const ImVec2 centres[4] = {{max.x - r, max.y - r}, {min.x + r, max.y - r}, {min.x + r, min.y + r}, {max.x - r, min.y + r}};
    constexpr int rings = 4;
    const int n = 4 * (per_corner + 1);
    const ImVec2 uv = painter->_Data->TexUvWhitePixel;
    const ImU32 rgb = shadow.colour & ~IM_COL32_A_MASK;
    // The counts must match exactly what the loops below write: for 28 points, 140 vertices and
    // 672 indices.
    painter->PrimReserve(rings * n * 6, (rings + 1) * n);
    // Read after `PrimReserve`, which may restart the numbering at a new vertex offset, and before
    // the writes, which advance it.
    const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
    for (int corner = 0; corner < 4; ++corner) {
        for (int j = 0; j <= per_corner; ++j) {
            const float a = (static_cast<float>(corner) + static_cast<float>(j) / static_cast<float>(per_corner)) *
                            std::numbers::pi_v<float> / 2;
            const ImVec2 normal(std::cos(a), std::sin(a));
            const ImVec2 edge(centres[corner].x + r * normal.x, centres[corner].y + r * normal.y);
            // Signed distance of the edge point from the shadow's outline (negative: inside it).
            const float s0 = -(shadow.offset.x * normal.x + shadow.offset.y * normal.y) - shadow.spread;
            const float span = std::max(0.0f, reach - s0);
            for (int k = 0; k <= rings; ++k) {
                const float t = span * static_cast<float>(k) / rings;
                const float x = std::clamp((s0 + t + reach) / (2 * reach), 0.0f, 1.0f);
                // A smooth step from 1 down to 0: x = 0.5 gives 0.5, and both ends are flat, so no
                // visible line marks where the fade starts or stops.
                const float strength = 1 - x * x * (3 - 2 * x);
                painter->PrimWriteVtx({edge.x + normal.x * t, edge.y + normal.y * t}, uv,
                                      rgb | static_cast<ImU32>(std::lround(alpha * strength)) << IM_COL32_A_SHIFT);
            }
        }
    }
    // Vertex (i, k): point i of the outline, ring k; quads between neighbouring points and rings.
    for (int i = 0; i < n; ++i) {
        // The wrap joins the last point to the first. The straight sides come from the quads
        // between one corner's last point and the next corner's first.
        const int next = (i + 1) % n;
        for (int k = 0; k < rings; ++k) {
            const auto v = [&](int point, int ring) { return static_cast<ImDrawIdx>(base + point * (rings + 1) + ring); };
            painter->PrimWriteIdx(v(i, k));
            painter->PrimWriteIdx(v(next, k));
            painter->PrimWriteIdx(v(next, k + 1));
            painter->PrimWriteIdx(v(i, k));
            painter->PrimWriteIdx(v(next, k + 1));
            painter->PrimWriteIdx(v(i, k + 1));
        }
    }
}

void window_shadow(bool popup) {
    const theme::Visuals& v = theme::visuals();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* painter = window->DrawList;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The window's own clip rectangle would cut off everything outside it, which is where the
    // shadow lies; `false` replaces that rectangle instead of intersecting with it.
    painter->PushClipRect(viewport->Pos, add(viewport->Pos, viewport->Size), false);
    paint_shadow(painter, window->Pos, add(window->Pos, window->Size), window->WindowRounding,
                 in_pixels(popup ? v.popup_shadow : v.window_shadow));
    painter->PopClipRect();
}

// ---------------------------------------------------------------------------------------------
// Spinner and rows

void spinner(float size, bool turning) {
    const float side = size > 0 ? pt(size) : ImGui::GetFrameHeight();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy({side, side});
    // The space is reserved before this check, so the layout stays put when scrolled out of view,
    // but an unseen spinner asks for no repaints.
    if (!ImGui::IsItemVisible()) return;
    const ImVec2 centre(min.x + side / 2, min.y + side / 2);
    // The line is 3 points thick and reaches 1.5 beyond the radius, so it stays inside the square.
    const float radius = side / 2 - pt(2);
    // Standing still it shows its longest arc.
    const double t = turning ? ImGui::GetTime() : std::numbers::pi / 2;
    const double start = t * 2 * std::numbers::pi;
    // The start turns once a second while the sweep swings between 240 degrees ahead and 240
    // degrees behind it.
    const double end = start + 240.0 / 180.0 * std::numbers::pi * std::sin(t);
    constexpr int n = 20;
    ImVec2 points[n];
    for (int i = 0; i < n; ++i) {
        double a = start + (end - start) * i / n;
        points[i] = {centre.x + radius * static_cast<float>(std::cos(a)), centre.y + radius * static_cast<float>(std::sin(a))};
    }
    ImGui::GetWindowDrawList()->AddPolyline(points, n, theme::visuals().active.fg_stroke.colour, 0, pt(3));
    // 20 turns of the drawing a second are smooth enough and cost a third of the display's pace.
    if (turning) request_repaint(0.05);
}

FlowRow::FlowRow() : right_(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x) {}
FlowRow::FlowRow(float width) : right_(ImGui::GetCursorScreenPos().x + width) {}

// Call it right before each widget, with widths in pixels: it measures from the end of the last
// item. If that ends at 180 with spacing 8 and the right edge at 250, a width of 60 stays on the
// line (248) and 70 wraps (258). Wrapping needs no action, as ImGui has already moved the cursor
// to a new line.
void FlowRow::next(float width, float spacing) {
    if (std::exchange(first_, false)) return;
    if (spacing < 0) spacing = ImGui::GetStyle().ItemSpacing.x;
    if (ImGui::GetItemRectMax().x + spacing + width <= right_) ImGui::SameLine(0, spacing);
}

void align_right(float width) {
    float avail = ImGui::GetContentRegionAvail().x;
    // Content too wide for the remaining space stays at the left, so the cursor never moves
    // backwards.
    if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - width);
}

// Gaps lie only between items: widths 40, 60 and 50 with spacing 8 give 166. An empty list gives
// 0.
float row_width(std::initializer_list<float> widths) {
    float total = 0;
    for (float w : widths) total += w;
    if (widths.size() > 1) total += ImGui::GetStyle().ItemSpacing.x * static_cast<float>(widths.size() - 1);
    return total;
}

bool begin_grid(const char* id, int columns, ImVec2 gap, bool striped) {
    // Each cell is padded by half the gap on both sides, so neighbouring cells are one full gap
    // apart.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {theme::pt(gap.x / 2), theme::pt(gap.y / 2)});
    ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX;
    if (striped) flags |= ImGuiTableFlags_RowBg;
    const bool open = ImGui::BeginTable(id, columns, flags);
    // A table that did not open gives its style back here, so `end_grid` may be called only after
    // `begin_grid` returned true.
    if (!open) ImGui::PopStyleVar();
    return open;
}

void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

void text(std::string_view t, ImU32 colour, float size, bool bold) {
    if (size <= 0 && !bold) {  // a plain text item, aligned with the row like any other
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(t.data(), t.data() + t.size());
        ImGui::PopStyleColor();
        return;
    }
    ImFont* font = size > 0 ? theme::font(theme::Family::Proportional, size) : ImGui::GetFont();
    float px = size > 0 ? theme::pt(size) : ImGui::GetFontSize();
    ImVec2 extent = font->CalcTextSizeA(px, FLT_MAX, 0, t.data(), t.data() + t.size());
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddText(font, px, at, colour, t.data(), t.data() + t.size());
    // Bold is the same text drawn again 1/24 of its size to the right, one pixel at 24 pixels; the
    // dummy below is widened by the same amount.
    if (bold) painter->AddText(font, px, {at.x + px / 24, at.y}, colour, t.data(), t.data() + t.size());
    ImGui::Dummy({extent.x + (bold ? px / 24 : 0), extent.y});
}

void small_text(std::string_view t, ImU32 colour) {
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    text(t, colour);
    ImGui::PopFont();
}

// Takes `size` in points but `max_width` in pixels. If every character and the "…" are 10 pixels
// wide, "abcdef" with a limit of 45 skips the cut after five characters (50), measures "abcd…"
// (50) and returns "abc…" (40).
std::string shorten(std::string_view text, float size, float max_width) {
    ImFont* font = theme::font(theme::Family::Proportional, size);
    const float px = pt(size);
    auto width_of = [&](std::string_view t) { return font->CalcTextSizeA(px, FLT_MAX, 0, t.data(), t.data() + t.size()).x; };
    if (width_of(text) <= max_width) return std::string(text);
    // The start of every character (Unicode scalar value) and, for texts on one line, the width of
    // the text before it: a start wider than the limit cannot fit with "…" added, so the search
    // from the long end skips those without laying them out.
    const bool one_line = text.find_first_of("\r\n") == std::string_view::npos;
    const float scale = px / font->FontSize;
    std::vector<std::size_t> starts;
    std::vector<float> before;
    float width = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned int c = 0;
        int length = ImTextCharFromUtf8(&c, text.data() + i, text.data() + text.size());
        starts.push_back(i);
        before.push_back(width);
        width += font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
        // Moves on by at least one byte, so the loop ends whatever the decoder returns.
        i += static_cast<std::size_t>(std::max(length, 1));
    }
    std::string candidate;
    // `k` is unsigned: for an empty text it starts at the largest value, and the second condition
    // ends the loop at once.
    for (std::size_t k = starts.size() - 1; k >= 1 && k < starts.size(); --k) {
        // The half pixel allows for rounding differences between the summed advances and the
        // measured width. With line breaks the measured width is that of the widest line, so the
        // sum says nothing and each cut is measured.
        if (one_line && before[k] > max_width + 0.5f) continue;
        candidate.assign(text.substr(0, starts[k]));
        candidate += "…";
        if (width_of(candidate) <= max_width) return candidate;
    }
    // Reached when not even one character fits; the "…" is returned even if it is wider than the
    // limit.
    return "…";
}

}  // namespace razad_basis::widgets
