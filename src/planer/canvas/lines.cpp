// Connection-line geometry: detours around obstacles and the branching tree of one origin's links.
#include "planer/canvas/lines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "planer/canvas/geometry.h"

namespace razad_planer {

using geometry::add;
using geometry::dist;
using geometry::dot;
using geometry::mul;
using geometry::sub;

namespace {

// Floats in their total order (NaN after everything).
bool float_less(float a, float b) {
    // std::stable_sort needs a strict weak ordering, which a plain < does not give once a NaN is
    // among the values.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// The height of a detour's bump at its 33 points, 0 at both ends and 1 in the middle.
const std::array<float, 33> kBump = [] {
    std::array<float, 33> bump{};
    for (std::size_t i = 0; i < bump.size(); ++i) {
        // Steps of 1/32: i = 8 gives 0.5, i = 16 gives 1 and i = 32 is back at 0. The cosine is
        // flat at both ends, so a detour leaves and rejoins the line without a kink.
        const float f = static_cast<float>(i) * 0.03125f;
        bump[i] = 0.5f - 0.5f * std::cos(2 * 3.14159265358979f * f);
    }
    return bump;
}();

}  // namespace

std::vector<ImVec2> route_around(ImVec2 from, ImVec2 to, const std::vector<Obstacle>& obstacles) {
    const ImVec2 dv = sub(to, from);
    const float d = geometry::length(dv);
    // Written as a negation so that a NaN length also ends here; it keeps the division below away
    // from zero.
    if (!(d >= 1.0f)) return {from, to};
    const ImVec2 u = mul(dv, 1 / d), n{-u.y, u.x};
    struct Detour {
        float along, across, radius;
    };
    std::vector<Detour> detours;
    for (const Obstacle& o : obstacles) {
        // Beside the line or beyond its ends, else covering an end: no detour (the cheaper test first).
        const ImVec2 rel = sub(o.centre, from);
        // The obstacle's centre in the line's own frame: along is the distance travelled from the
        // start, across the signed distance to the side n points to.
        const float along = dot(u, rel), across = dot(n, rel);
        if (!(along > 0 && along < d && std::fabs(across) < o.radius + 4)) continue;
        if (!(dist(o.centre, from) > o.radius + 2) || !(dist(o.centre, to) > o.radius + 2)) continue;
        detours.push_back({along, across, o.radius});
    }
    if (detours.empty()) return {from, to};
    std::stable_sort(detours.begin(), detours.end(), [](const Detour& a, const Detour& b) { return float_less(a.along, b.along); });
    std::vector<ImVec2> out;
    out.reserve(2 + 33 * detours.size());
    out.push_back(from);
    for (const Detour& det : detours) {
        // The detour passes on the side away from the obstacle's centre, which is the shorter way
        // round. A centre exactly on the line counts as positive.
        const float side = det.across >= 0 ? -1.0f : 1.0f;
        // With radius 10 and across 4 the obstacle reaches 6 beyond the line on the detour's side.
        // The bump is 10 + 6 + 4 = 20 high there, and its half length h is 2.8 * 20 = 56.
        const float s = det.radius + 6 + std::min(std::fabs(det.across), det.radius);
        const ImVec2 shift = mul(n, side * s);
        const float h = std::max(2.8f * s, det.radius + 8);
        for (int i = 0; i <= 32; ++i) {
            const float f = static_cast<float>(i) * 0.03125f;
            const float t = std::clamp(det.along - h + 2 * h * f, 0.0f, d);
            out.push_back(add(add(from, mul(u, t)), mul(shift, kBump[static_cast<std::size_t>(i)])));
        }
    }
    out.push_back(to);
    return out;
}

// Sorts the points by direction, cuts them into two groups at the widest gaps between directions
// and runs a shared branch towards each group of two or more, from whose end the group is split
// again.
void tree_split(ImVec2 from, std::vector<ImVec2> pts, std::vector<TreeSegment>& out, std::size_t depth) {
    if (pts.empty()) return;
    float nearest = dist(from, pts[0]);
    for (const ImVec2& p : pts) nearest = std::min(nearest, dist(from, p));
    // The depth limit bounds the recursion; points closer than 24 leave no useful room for a
    // shared branch. In these cases the points get direct segments.
    if (depth > 12 || pts.size() == 1 || nearest < 24) {
        for (const ImVec2& p : pts) out.push_back({from, p, 1});
        return;
    }
    auto angle = [&](ImVec2 p) { return std::atan2(p.y - from.y, p.x - from.x); };
    std::vector<std::pair<float, ImVec2>> by_angle;
    by_angle.reserve(pts.size());
    for (const ImVec2& p : pts) by_angle.emplace_back(angle(p), p);
    std::stable_sort(by_angle.begin(), by_angle.end(),
                     [](const auto& a, const auto& b) { return float_less(a.first, b.first); });
    const std::size_t n = by_angle.size();
    constexpr float kTwoPi = 6.2831855f;
    std::size_t widest = 0;
    float widest_gap = -1;
    for (std::size_t i = 0; i < n; ++i) {
        float gap = by_angle[(i + 1) % n].first - by_angle[i].first;
        // The step from the last angle back to the first is negative and needs a full turn added:
        // from 3 to -3 is -6 + 6.283 = 0.283.
        if (gap <= 0) gap += kTwoPi;
        if (gap >= widest_gap) widest_gap = gap, widest = i;
    }
    // The list now starts behind the widest gap. Angles -3, -2.8 and 3 have their widest gap after
    // -2.8, so the order becomes 3, -3, -2.8; the next widest gap, 0.283, then separates 3 from
    // the other two.
    std::rotate(by_angle.begin(), by_angle.begin() + static_cast<std::ptrdiff_t>((widest + 1) % n), by_angle.end());
    std::size_t split = 0;
    float split_gap = -1;
    // Stops one short of the end, so cut lies between 1 and n - 1 and neither group is empty.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        float gap = by_angle[k + 1].first - by_angle[k].first;
        if (gap < 0) gap += kTwoPi;
        if (gap >= split_gap) split_gap = gap, split = k;
    }
    const std::size_t cut = split + 1;
    for (int g = 0; g < 2; ++g) {
        std::vector<ImVec2> group;
        for (std::size_t i = g == 0 ? 0 : cut; i < (g == 0 ? cut : n); ++i) group.push_back(by_angle[i].second);
        if (group.size() == 1) {
            out.push_back({from, group[0], 1});
            continue;
        }
        ImVec2 sum{0, 0};
        float closest = dist(from, group[0]);
        for (const ImVec2& p : group) {
            const float l = dist(from, p);
            // Unit vectors make each point count by its direction alone; a distant point does not
            // pull the branch towards itself.
            if (l > 0) sum = add(sum, mul(sub(p, from), 1 / l));
            closest = std::min(closest, l);
        }
        const float sl = geometry::length(sum);
        const ImVec2 v = sl > 0 ? mul(sum, 1 / sl) : sum;
        // Half way to the nearest point of the group: with that point 80 away the branch is 40
        // long. If the directions cancel out, v is zero and the branch ends where it starts.
        const ImVec2 branch = add(from, mul(v, closest * 0.5f));
        // Appended before the recursion, which is what puts the segments in pre-order.
        out.push_back({from, branch, group.size()});
        tree_split(branch, std::move(group), out, depth + 1);
    }
}

std::vector<TreeSegment> tree_segments(ImVec2 origin, const std::vector<ImVec2>& points) {
    std::vector<TreeSegment> out;
    tree_split(origin, points, out, 0);
    return out;
}

}  // namespace razad_planer
