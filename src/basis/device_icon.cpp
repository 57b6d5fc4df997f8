/*
 * Draws device icons and a battery symbol as vector shapes straight into ImGui draw lists. paint
 * turns a category into strokes and fills through Pen, which scales normalised coordinates to
 * pixels, so one set of numbers serves every size. widget and battery first reserve their space in
 * the layout with a Dummy item and then draw over it, which is why they read the cursor position
 * beforehand.
 */
#include "basis/device_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "basis/theme.h"
#include "basis/widgets.h"

namespace razad_basis::device_icon {

// At 36 pixels the ninth gives a stroke of 4; small icons fall back to the minimum so that their
// lines do not fade.
float stroke_width(float size) { return std::max(size / 9, theme::pt(1.2f)); }

namespace {

// Drawing in units of r = half the icon size around the centre; y grows downwards.
struct Pen {
    ImDrawList* painter;
    ImVec2 c;
    // Both in pixels: half the icon size and the basic stroke width.
    float r, w;
    ImU32 colour;

    // With c = (100, 100) and r = 20, the point (-0.8, 0.4) lands on (84, 108).
    ImVec2 at(float x, float y) const { return {c.x + x * r, c.y + y * r}; }
    void line(float x0, float y0, float x1, float y1, float width_factor = 1) const {
        painter->AddLine(at(x0, y0), at(x1, y1), colour, w * width_factor);
    }
    // Only the position is normalised; the radius is in pixels, so callers multiply it by r or by
    // the stroke width. The same holds for the arcs and for the rounding of rect.
    void dot(float x, float y, float radius) const { painter->AddCircleFilled(at(x, y), radius, colour); }
    // A rectangle from two corners (normalised), outlined with the stroke or filled.
    void rect(float x0, float y0, float x1, float y1, float rounding, bool filled) const {
        ImVec2 a = at(std::min(x0, x1), std::min(y0, y1)), b = at(std::max(x0, x1), std::max(y0, y1));
        if (filled)
            painter->AddRectFilled(a, b, colour, rounding);
        else
            painter->AddRect(a, b, colour, rounding, 0, w);
    }
    // 17 points of the circle around (x, y) from `start` to `end` degrees (0° right, 90° down).
    void arc_points(float x, float y, float radius, float start, float end, ImVec2 (&out)[17]) const {
        // 17 points make 16 equal steps with both ends included: from 90 to 270 degrees each step
        // is 11.25, and i = 8 gives 180.
        for (int i = 0; i < 17; ++i) {
            float a = (start + (end - start) * static_cast<float>(i) / 16) * std::numbers::pi_v<float> / 180;
            ImVec2 centre = at(x, y);
            out[i] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
        }
    }
    void arc(float x, float y, float radius, float start, float end) const {
        ImVec2 points[17];
        arc_points(x, y, radius, start, end, points);
        // Flags of 0 leave the polyline open, so no chord joins the two ends.
        painter->AddPolyline(points, 17, colour, 0, w);
    }
};

}  // namespace

void paint(ImDrawList* painter, ImVec2 centre, float size, DeviceCategory category, ImU32 colour) {
    const float r = size / 2;
    const Pen pen{painter, centre, r, stroke_width(size), colour};
    const float w = pen.w;
    switch (category) {
        case DeviceCategory::Button:
            pen.rect(-0.8f, -0.8f, 0.8f, 0.8f, 0.2f * r, false);
            pen.line(-0.8f, 0, 0.8f, 0);
            pen.dot(0, -0.4f, 0.8f * w);
            break;
        case DeviceCategory::WindowDoor:
            pen.rect(-0.7f, -0.85f, 0.7f, 0.85f, 0, false);
            pen.line(0, -0.85f, 0, 0.85f);
            pen.line(-0.7f, 0, 0.7f, 0);
            break;
        case DeviceCategory::Climate:
            pen.line(0, -0.85f, 0, 0.35f, 1.8f);
            // The bulb reaches up to 0.55 - 0.32 = 0.23, above the stem's end at 0.35, so the two
            // overlap without a gap.
            pen.dot(0, 0.55f, 0.32f * r);
            for (float y : {-0.6f, -0.3f, 0.0f}) pen.line(0.2f, y, 0.45f, y, 0.7f);
            break;
        case DeviceCategory::Presence:
            pen.dot(-0.55f, 0, 0.22f * r);
            pen.arc(-0.55f, 0, 0.6f * r, -45, 45);
            pen.arc(-0.55f, 0, 1.1f * r, -40, 40);
            break;
        case DeviceCategory::Switch:
            // Sweeps 300 degrees through the bottom and leaves a gap of 60 degrees around the top,
            // where the vertical line passes.
            pen.arc(0, 0.1f, 0.7f * r, -60, 240);
            pen.line(0, -0.85f, 0, 0.05f);
            break;
        case DeviceCategory::Dimmer: {
            painter->AddCircle(pen.at(0, -0.2f), 0.6f * r, colour, 0, w);
            ImVec2 half[17];
            // From the bottom over the left side to the top; the fill closes the shape along the
            // vertical diameter, so the left half is solid.
            pen.arc_points(0, -0.2f, 0.6f * r, 90, 270, half);
            painter->AddConvexPolyFilled(half, 17, colour);
            pen.line(-0.3f, 0.6f, 0.3f, 0.6f);
            pen.line(-0.2f, 0.85f, 0.2f, 0.85f);
            break;
        }
        case DeviceCategory::Shading:
            pen.rect(-0.85f, -0.9f, 0.85f, -0.6f, 0, true);
            for (float y : {-0.3f, 0.05f, 0.4f, 0.75f}) pen.line(-0.7f, y, 0.7f, y);
            break;
        case DeviceCategory::Meter:
            // The upper half circle, as 270 degrees points up; its ends meet the base line at x =
            // -0.85 and 0.85.
            pen.arc(0, 0.4f, 0.85f * r, 180, 360);
            pen.line(-0.85f, 0.4f, 0.85f, 0.4f);
            pen.line(0, 0.4f, 0.45f, -0.2f);
            pen.dot(0, 0.4f, w);
            break;
        case DeviceCategory::Hand: {
            pen.rect(-0.55f, -0.05f, 0.45f, 0.85f, 0.25f * r, true);
            const float fingers[4][2] = {{-0.45f, -0.55f}, {-0.15f, -0.85f}, {0.15f, -0.8f}, {0.4f, -0.5f}};
            // Each entry holds a finger's x and the y of its tip. The fingers start at 0.1, inside
            // the palm whose top is at -0.05, so they join it.
            for (const auto& f : fingers) pen.line(f[0], 0.1f, f[0], f[1], 1.9f);
            pen.line(-0.5f, 0.45f, -0.9f, 0.05f, 1.9f);
            break;
        }
        case DeviceCategory::Unknown: {
            ImFont* font = theme::font(theme::Family::Proportional, 0.9f * size / theme::zoom());
            const ImVec2 ts = font->CalcTextSizeA(0.9f * size, FLT_MAX, 0, "?");
            // Measuring and drawing must use the same font and size, or the mark would sit off
            // centre.
            painter->AddText(font, 0.9f * size, {centre.x - ts.x / 2, centre.y - ts.y / 2}, colour, "?");
            break;
        }
    }
}

void battery(ImU32 colour) {
    const float h = ImGui::GetTextLineHeight();
    const float w = 1.5f * h;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy({w, h});
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float stroke = std::max(1.0f, h / 12);
    // For h = 20 the body runs from 5 to 16 below the line's top and ends 26.4 from the left; the
    // remaining 3.6 hold the terminal.
    const float top = min.y + 0.25f * h, bottom = min.y + 0.8f * h, right = min.x + w - 0.18f * h;
    painter->AddRect({min.x + stroke / 2, top}, {right, bottom}, colour, 0.12f * h, 0, stroke);
    painter->AddRectFilled({right, top + 0.15f * h}, {min.x + w - stroke / 2, bottom - 0.15f * h}, colour);
    // The outline's left edge is centred half a stroke in, so 2.5 strokes here give the same gap
    // as the 2 on the other sides. The bar has a fixed length and shows no charge level.
    painter->AddRectFilled({min.x + 2.5f * stroke, top + 2 * stroke}, {right - 2 * stroke, bottom - 2 * stroke}, colour);
}

bool widget(DeviceCategory category) {
    const float side = ImGui::GetTextLineHeight() + theme::pt(2);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy({side, side});
    const theme::Visuals& v = theme::visuals();
    const ImU32 colour = category == DeviceCategory::Unknown ? v.weak_text_colour() : v.text_colour();
    paint(ImGui::GetWindowDrawList(), {min.x + side / 2, min.y + side / 2}, 0.85f * side, category, colour);
    widgets::hover_text(razad_shared::eep::label(category));
    // Refers to the last submitted item, so a further item placed after the Dummy would change the
    // answer.
    return ImGui::IsItemHovered();
}

}  // namespace razad_basis::device_icon
