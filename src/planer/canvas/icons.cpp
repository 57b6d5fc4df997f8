#include "planer/canvas/icons.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string_view>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "basis/theme.h"
#include "imgui_internal.h"

namespace razad_planer::icons {

using razad_basis::theme::pt;

namespace {

// Strokes of the icons, in points.
constexpr float kThin = 1.0f;
constexpr float kLine = 1.4f;
constexpr float kThick = 2.2f;

// Drawing in icon units around the rectangle's centre.
struct Pen {
    ImDrawList* painter;
    ImVec2 c;
    float s;
    ImU32 colour;

    ImVec2 at(float x, float y) const { return {c.x + x * s, c.y + y * s}; }
    void line(float x0, float y0, float x1, float y1, float width = kLine) const {
        painter->AddLine(at(x0, y0), at(x1, y1), colour, pt(width));
    }
    void polyline(std::initializer_list<ImVec2> units, float width = kLine) const {
        ImVec2 points[8];
        int n = 0;
        for (ImVec2 u : units) points[n++] = at(u.x, u.y);
        painter->AddPolyline(points, n, colour, ImDrawFlags_None, pt(width));
    }
    // An arc around (x, y) in units, radius in units, angles in degrees; `mirror` flips x about the
    // rectangle's centre.
    void arc_line(float x, float y, float radius, float start, float end, bool mirror = false) const {
        auto points = arc(at(x, y), radius * s, start, end);
        if (mirror)
            for (ImVec2& p : points) p.x = 2 * c.x - p.x;
        painter->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None, pt(kLine));
    }
    void rect(float x0, float y0, float x1, float y1, float rounding_pt) const {
        painter->AddRect(at(x0, y0), at(x1, y1), colour, pt(rounding_pt), ImDrawFlags_None, pt(kLine));
    }
    void filled(float x0, float y0, float x1, float y1) const { painter->AddRectFilled(at(x0, y0), at(x1, y1), colour); }
    // Dashes of 3 points with gaps of 2, starting with a dash at the first point.
    void dashed(float x0, float y0, float x1, float y1) const {
        ImVec2 a = at(x0, y0), b = at(x1, y1);
        float length = std::hypot(b.x - a.x, b.y - a.y);
        if (length <= 0) return;
        ImVec2 dir{(b.x - a.x) / length, (b.y - a.y) / length};
        const float dash = pt(3), gap = pt(2);
        for (float from = 0; from < length; from += dash + gap) {
            float to = std::min(from + dash, length);
            painter->AddLine({a.x + dir.x * from, a.y + dir.y * from}, {a.x + dir.x * to, a.y + dir.y * to}, colour,
                             pt(kLine));
        }
    }
};

void draw(const Pen& p, ToolIcon icon) {
    switch (icon) {
    case ToolIcon::Select:
        p.dashed(-0.9f, -0.75f, 0.9f, -0.75f);
        p.dashed(0.9f, -0.75f, 0.9f, 0.75f);
        p.dashed(0.9f, 0.75f, -0.9f, 0.75f);
        p.dashed(-0.9f, 0.75f, -0.9f, -0.75f);
        break;
    case ToolIcon::Wall:
        for (float y : {-0.7f, -0.1f, 0.5f, 0.9f}) p.line(-0.9f, y, 0.9f, y);
        p.line(-0.3f, -0.7f, -0.3f, -0.1f);
        p.line(0.5f, -0.7f, 0.5f, -0.1f);
        p.line(0.1f, -0.1f, 0.1f, 0.5f);
        p.line(-0.6f, -0.1f, -0.6f, 0.5f);
        p.line(-0.3f, 0.5f, -0.3f, 0.9f);
        p.line(0.5f, 0.5f, 0.5f, 0.9f);
        break;
    case ToolIcon::Point:
        p.painter->AddCircleFilled(p.at(-0.6f, 0.6f), pt(2), p.colour);
        for (float r : {0.5f, 0.95f, 1.4f}) p.arc_line(-0.6f, 0.6f, r, -90, 0);
        break;
    case ToolIcon::Origin:
        p.rect(-0.45f, -0.2f, 0.45f, 0.95f, 2);
        p.rect(-0.3f, -0.85f, 0.3f, -0.2f, 0);
        p.filled(-0.18f, -0.65f, -0.06f, -0.5f);
        p.filled(0.06f, -0.65f, 0.18f, -0.5f);
        break;
    case ToolIcon::Note:
        p.polyline({{-0.7f, -0.85f}, {0.35f, -0.85f}, {0.7f, -0.5f}, {0.7f, 0.85f}, {-0.7f, 0.85f}, {-0.7f, -0.85f}});
        p.polyline({{0.35f, -0.85f}, {0.35f, -0.5f}, {0.7f, -0.5f}});
        for (float y : {-0.15f, 0.2f, 0.55f}) p.line(-0.4f, y, 0.4f, y, kThin);
        break;
    case ToolIcon::Pan:
        p.line(-0.5f, -0.35f, -0.5f, 0.15f, kThick);
        p.line(-0.17f, -0.85f, -0.17f, 0.15f, kThick);
        p.line(0.17f, -0.9f, 0.17f, 0.15f, kThick);
        p.line(0.5f, -0.6f, 0.5f, 0.15f, kThick);
        p.line(-0.85f, 0, -0.55f, 0.35f, kThick);
        p.arc_line(0, 0.3f, 0.6f, 0, 180);
        p.line(-0.6f, 0.3f, -0.6f, 0);
        p.line(0.6f, 0.3f, 0.6f, -0.1f);
        break;
    case ToolIcon::Undo:
        p.arc_line(0, 0.2f, 0.65f, -180, 0);
        p.line(-0.65f, 0.2f, -1, -0.15f);
        p.line(-0.65f, 0.2f, -0.3f, -0.1f);
        break;
    case ToolIcon::Redo:
        p.arc_line(0, 0.2f, 0.65f, -180, 0, true);
        p.line(0.65f, 0.2f, 1, -0.15f);
        p.line(0.65f, 0.2f, 0.3f, -0.1f);
        break;
    case ToolIcon::Fit:
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                p.line(sx * 0.85f, sy * 0.75f, sx * 0.4f, sy * 0.75f);
                p.line(sx * 0.85f, sy * 0.75f, sx * 0.85f, sy * 0.3f);
            }
        break;
    case ToolIcon::Crop:
        p.line(-0.5f, -1, -0.5f, 0.5f);
        p.line(-1, 0.5f, 0.6f, 0.5f);
        p.line(0.5f, 1, 0.5f, -0.5f);
        p.line(1, -0.5f, -0.6f, -0.5f);
        break;
    case ToolIcon::Ignore:
        p.rect(-0.9f, -0.7f, 0.9f, 0.7f, 1);
        p.line(-0.85f, 0.7f, -0.15f, -0.7f);
        p.line(-0.35f, 0.7f, 0.35f, -0.7f);
        p.line(0.15f, 0.7f, 0.85f, -0.7f);
        break;
    case ToolIcon::DetectArea:
        p.rect(-0.9f, -0.7f, 0.9f, 0.7f, 1);
        p.line(-0.45f, 0, -0.1f, 0.35f);
        p.line(-0.1f, 0.35f, 0.5f, -0.35f);
        break;
    case ToolIcon::Scale:
        p.line(-0.9f, 0.3f, 0.9f, 0.3f);
        p.line(-0.9f, -0.3f, -0.9f, 0.7f);
        p.line(0.9f, -0.3f, 0.9f, 0.7f);
        for (float x : {-0.45f, 0.0f, 0.45f}) p.line(x, 0.3f, x, 0);
        break;
    }
}

}  // namespace

ToolIcon from_byte(std::uint8_t kind) {
    return kind <= static_cast<std::uint8_t>(ToolIcon::Scale) ? static_cast<ToolIcon>(kind) : ToolIcon::Redo;
}

float unit(ImVec2 min, ImVec2 max) { return std::min(max.x - min.x, max.y - min.y) / 2 - pt(2); }

std::array<ImVec2, 19> arc(ImVec2 centre, float radius, float start_deg, float end_deg) {
    std::array<ImVec2, 19> points;
    for (int i = 0; i < 19; ++i) {
        float deg = start_deg + static_cast<float>(i) * (end_deg - start_deg) / 18;
        float a = deg * std::numbers::pi_v<float> / 180;
        points[static_cast<std::size_t>(i)] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
    }
    return points;
}

void paint(ImDrawList* painter, ImVec2 min, ImVec2 max, ToolIcon icon, ImU32 colour) {
    Pen pen{painter, {(min.x + max.x) / 2, (min.y + max.y) / 2}, unit(min, max), colour};
    draw(pen, icon);
}

void paint(ImDrawList* painter, ImVec2 min, ImVec2 max, std::uint8_t kind, ImU32 colour) {
    paint(painter, min, max, from_byte(kind), colour);
}

namespace {

namespace theme = razad_basis::theme;

const ImU32 kSelectedFill = theme::straight({14, 157, 110, 217});
const ImU32 kHoverFill = theme::straight({93, 93, 93, 28});
const ImU32 kChipOutline = theme::straight({110, 110, 110, 40});
const ImU32 kEnabled = IM_COL32_WHITE;
const ImU32 kDisabled = theme::straight({143, 143, 143, 70});

// An item of the given size that senses the pointer; clicks count only when enabled.
bool sensing_item(const char* id, ImVec2 size, bool enabled, bool& hovered) {
    ImGui::InvisibleButton(id, size);
    hovered = ImGui::IsItemHovered();
    return enabled && ImGui::IsItemClicked(ImGuiMouseButton_Left);
}

}  // namespace

bool button(ToolIcon icon, bool selected, bool enabled) {
    char id[24];
    std::snprintf(id, sizeof id, "##tool_icon%d", static_cast<int>(icon));
    bool hovered = false;
    const bool clicked = sensing_item(id, pt(ImVec2{28, 24}), enabled, hovered);
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (selected) painter->AddRectFilled(min, max, kSelectedFill, pt(4));
    else if (hovered && enabled) painter->AddRectFilled(min, max, kHoverFill, pt(4));
    const float inset = pt(4);
    paint(painter, {min.x + inset, min.y + inset}, {max.x - inset, max.y - inset}, icon, enabled ? kEnabled : kDisabled);
    return clicked;
}

bool chip(const char* text, bool selected, bool enabled) {
    // The body font: its glyphs cover the symbols chip texts use ("●").
    ImFont* font = theme::font(theme::TextStyle::Body);
    const float size = pt(12);
    const std::string_view label = text;
    const std::size_t visible = label.find("##");
    const char* end = text + (visible == std::string_view::npos ? label.size() : visible);
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0, text, end);
    bool hovered = false;
    ImGui::PushID(text);
    const bool clicked = sensing_item("##chip", {std::max(ts.x + pt(16), pt(40)), pt(24)}, enabled, hovered);
    ImGui::PopID();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (selected) painter->AddRectFilled(min, max, kSelectedFill, pt(6));
    else if (enabled && hovered) painter->AddRectFilled(min, max, kHoverFill, pt(6));
    else painter->AddRect(min, max, kChipOutline, pt(6), 0, pt(1));
    if (text != end) {
        const ImVec2 c{(min.x + max.x) / 2, (min.y + max.y) / 2};
        painter->AddText(font, size, {c.x - ts.x / 2, c.y - ts.y / 2}, enabled ? kEnabled : kDisabled, text, end);
    }
    if (enabled && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return clicked;
}

}  // namespace razad_planer::icons
