#pragma once
// The geometry of connection lines between an origin and the points measured from it: a straight
// link bent around circular obstacles, and the links of one origin to many points as a branching
// tree. Pure functions of points; the canvas and the PDF report call them.
#include <imgui.h>

#include <cstddef>
#include <vector>

namespace razad_planer {

struct Obstacle {
    ImVec2 centre;
    float radius = 0;
};

struct TreeSegment {
    ImVec2 from;
    ImVec2 to;
    std::size_t count = 0;  // the target points reached through this segment
    bool operator==(const TreeSegment& o) const {
        return from.x == o.from.x && from.y == o.from.y && to.x == o.to.x && to.y == o.to.y && count == o.count;
    }
};

// The polyline from `from` to `to` with a smooth detour around every obstacle in the way; an
// obstacle that covers an end never deflects the line.
std::vector<ImVec2> route_around(ImVec2 from, ImVec2 to, const std::vector<Obstacle>& obstacles);

// The links of `origin` to `points` as a tree of segments, in pre-order.
std::vector<TreeSegment> tree_segments(ImVec2 origin, const std::vector<ImVec2>& points);
// The recursive worker: takes `points` over (and reorders them) and appends to `out`.
void tree_split(ImVec2 from, std::vector<ImVec2> points, std::vector<TreeSegment>& out, std::size_t depth);

}  // namespace razad_planer
