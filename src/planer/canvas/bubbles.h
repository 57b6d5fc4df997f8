#pragma once
// Value bubbles: the coloured discs with a measured level in dBm that a measurement point shows,
// one per measurement, laid out around the point and kept clear of each other.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "planer/editor/cow_list.h"
#include "shared/model.h"

namespace razad_planer {

struct Bubble {
    std::optional<std::string> origin_id;
    std::optional<std::int32_t> value;  // dBm
    ImVec2 pos;
    bool operator==(const Bubble& o) const {
        return origin_id == o.origin_id && value == o.value && pos.x == o.pos.x && pos.y == o.pos.y;
    }
};

// The bubbles of a point and a radius around the point that encloses them.
struct BubbleSet {
    std::vector<Bubble> bubbles;
    float reach = 0;
};

// What the last layout was computed for.
struct BubbleKey {
    std::uint64_t hash = 0;
    ImVec2 canvas_min{0, 0};
    float canvas_width = 0;
    ImVec2 pan{0, 0};
    float zoom = 0;
    bool operator==(const BubbleKey& o) const {
        return hash == o.hash && canvas_min.x == o.canvas_min.x && canvas_min.y == o.canvas_min.y &&
               canvas_width == o.canvas_width && pan.x == o.pan.x && pan.y == o.pan.y && zoom == o.zoom;
    }
    // Whether a layout worked out for one key serves the other: the layout lies relative to the
    // plan's corner on the screen, so where the canvas sits and how far the plan is panned do not
    // change it.
    bool same_layout(const BubbleKey& o) const {
        return hash == o.hash && canvas_width == o.canvas_width && zoom == o.zoom;
    }
};

// A worked-out layout: the extra turn of each ring, the order of its slots and the shift of each
// bubble (screen points), by point id.
struct BubbleMaps {
    std::unordered_map<std::string, float> turns;
    std::unordered_map<std::string, std::vector<std::size_t>> slots;
    std::unordered_map<std::string, std::vector<ImVec2>> shifts;
};

// Everything the layout of a floor's bubbles is worked out from, taken from the editor at one
// moment. The point list is a copy that shares its elements, so that the layout can run on any
// thread while the editor goes on.
struct BubbleInput {
    CowList<razad_shared::model::MeasurementPoint> points;
    std::string current_floor;
    // Points without a floor id belong to the shown floor.
    bool first_floor_shown = false;
    bool unmeasured_only = false;
    std::optional<razad_shared::model::RepeaterLevel> level;
    ImVec2 pan{0, 0};
    ImVec2 plan_size{0, 0};
    float zoom = 1;
    float scale = 1;  // the marker scale at this zoom
};

// The layout of the bubbles of `in`: the turn and slot search, then the separation. Reads nothing
// but `in`.
BubbleMaps lay_out_bubbles(const BubbleInput& in);

// The value a bubble shows for a measurement: the level shown (none: the best of the three, the
// lower level on equal values; `Other`: no value).
std::optional<std::int32_t> bubble_value(const razad_shared::model::Measurement& m,
                                         std::optional<razad_shared::model::RepeaterLevel> shown);

namespace permutations {
// Appends to `out` every ordering of `rest`, each after `prefix`, in the order of the recursion
// (for a, b, c: abc, acb, bac, bca, cab, cba).
void go(std::vector<std::size_t>& rest, std::vector<std::size_t>& prefix, std::vector<std::vector<std::size_t>>& out);
}  // namespace permutations

// Whether the segments a–b and c–d cross: no two of their ends closer than 1, and each pair of
// ends strictly on both sides of the other's line.
bool segments_cross(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d);

// Whether the segment c–d crosses (`segments_cross`, as computed in floats) every segment that
// runs from a point within `rho` of p to q (1), none of them (0), or can cross some and not
// others, or lies too near to tell (−1). Each side test there is linear in the moving end, so it
// holds for every end within `rho` when it holds for p with room `rho` to spare; the room also
// covers the rounding of the float computation, which errs by far less than 10⁻⁵ of the squared
// coordinate size.
int crosses_fan(ImVec2 p, float rho, ImVec2 q, ImVec2 c, ImVec2 d);

}  // namespace razad_planer
