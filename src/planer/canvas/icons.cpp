#include "planer/canvas/icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "basis/theme.h"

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

}  // namespace razad_planer::icons
