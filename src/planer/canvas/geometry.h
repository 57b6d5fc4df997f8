#pragma once
// Small plane geometry on screen points, shared by the canvas modules.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace razad_planer::geometry {

inline ImVec2 add(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }
inline ImVec2 sub(ImVec2 a, ImVec2 b) { return {a.x - b.x, a.y - b.y}; }
inline ImVec2 mul(ImVec2 a, float f) { return {a.x * f, a.y * f}; }
inline float dot(ImVec2 a, ImVec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(ImVec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline float dist(ImVec2 a, ImVec2 b) { return length(sub(a, b)); }
// The cross product of (b − a) and (p − a): positive when p lies left of a→b (y downwards: right).
inline float cross(ImVec2 a, ImVec2 b, ImVec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// The distance from q to the segment a–b; for a segment of squared length ≤ 2^−23 the distance to a.
inline float segment_distance(ImVec2 q, ImVec2 a, ImVec2 b) {
    const ImVec2 ab = sub(b, a);
    const float l2 = dot(ab, ab);
    if (l2 <= 1.1920929e-7f) return dist(q, a);
    const float t = std::clamp(dot(sub(q, a), ab) / l2, 0.0f, 1.0f);
    return dist(q, add(a, mul(ab, t)));
}

// The rectangle spanned by two corners, ordered.
inline ImRect span(ImVec2 a, ImVec2 b) {
    return ImRect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// The delete mark in the upper right corner of a rectangle: a square of up to 16 points, 2 points
// inside the corner.
inline ImRect delete_mark(const ImRect& r) {
    const float q = std::min({r.GetWidth(), 16.0f, r.GetHeight()});
    const ImVec2 min{r.Max.x - q - 2, r.Min.y + 2};
    return ImRect{min, {min.x + q, min.y + q}};
}

// Whether the segment a–b meets the closed rectangle: their boxes overlap and the rectangle's
// corners do not all lie strictly on one side of the segment's line.
inline bool segment_meets(const ImRect& r, ImVec2 a, ImVec2 b) {
    if (std::max(a.x, b.x) < r.Min.x || std::min(a.x, b.x) > r.Max.x || std::max(a.y, b.y) < r.Min.y ||
        std::min(a.y, b.y) > r.Max.y)
        return false;
    const float c[4] = {cross(a, b, r.Min), cross(a, b, {r.Max.x, r.Min.y}), cross(a, b, r.Max), cross(a, b, {r.Min.x, r.Max.y})};
    return !((c[0] > 0 && c[1] > 0 && c[2] > 0 && c[3] > 0) || (c[0] < 0 && c[1] < 0 && c[2] < 0 && c[3] < 0));
}

inline bool contains(const ImRect& r, ImVec2 p) { return p.x >= r.Min.x && p.x <= r.Max.x && p.y >= r.Min.y && p.y <= r.Max.y; }

// The handles of a rectangle (screen points) under `p`: 1 left, 2 top, 4 right, 8 bottom edge
// within `reach` (corners set two), else 16 inside, else 0.
inline std::uint8_t handle_bits(const ImRect& r, ImVec2 p, float reach) {
    const bool vertical = p.y >= r.Min.y - reach && p.y <= r.Max.y + reach;
    const bool horizontal = p.x >= r.Min.x - reach && p.x <= r.Max.x + reach;
    std::uint8_t bits = 0;
    if (vertical && std::fabs(p.x - r.Min.x) <= reach) bits |= 1;
    if (horizontal && std::fabs(p.y - r.Min.y) <= reach) bits |= 2;
    if (vertical && std::fabs(p.x - r.Max.x) <= reach) bits |= 4;
    if (horizontal && std::fabs(p.y - r.Max.y) <= reach) bits |= 8;
    if (bits) return bits;
    return contains(r, p) ? 16 : 0;
}

}  // namespace razad_planer::geometry
