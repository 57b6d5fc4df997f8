#pragma once
// What the layers of the plan painting share within one frame, and the drawing helpers they use.
// Internal to the canvas modules.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basis/theme.h"
#include "planer/canvas/bubbles.h"
#include "planer/canvas/grid.h"
#include "planer/canvas/kept_layer.h"
#include "planer/canvas/lines.h"
#include "planer/canvas/pick.h"
#include "shared/model.h"
#include "shared/walltype.h"

namespace razad_planer {

class FloorPlanEditor;

namespace painting {

using razad_basis::theme::Rgba;

// The named colours of the canvas (premultiplied RGBA).
inline constexpr Rgba kBlue500{59, 130, 246, 255};
inline constexpr Rgba kBlue600{37, 99, 235, 255};
inline constexpr Rgba kEmerald{16, 185, 129, 255};
inline constexpr Rgba kAmber600{217, 119, 6, 255};
inline constexpr Rgba kRed600{220, 38, 38, 255};
inline constexpr Rgba kInk{15, 23, 42, 255};
inline constexpr Rgba kPanel{0, 0, 0, 185};
inline constexpr Rgba kWhite{255, 255, 255, 255};

inline ImU32 col(Rgba c) { return razad_basis::theme::straight(c); }

// One frame of the painting.
struct Frame {
    ImDrawList* dl = nullptr;
    ImRect canvas;
    std::optional<ImVec2> hover;
    double time = 0;
    bool shift = false;
    bool dark = false;
    float k = 1;  // marker scale
    float c = 1;  // clamp(k, 0.5, 2.5)
    float r = 13;  // bubble radius 11 k + 2
    float s = 11;  // 11 k
    // The walls, lines and points are drawn in layer coordinates, which a pan by whole points
    // leaves as they are: `layer_origin` is the screen point (whole points) where their (0, 0)
    // shows, `to_screen(layer_min, …)` gives a plan position in them, and `layer_view` is the
    // canvas in them.
    ImVec2 layer_origin{0, 0};
    ImVec2 layer_min{0, 0};
    ImRect layer_view;
    // The point under the pointer, when the hover position is known and a point is hit.
    std::optional<std::size_t> hovered_point;
    // Connection-line segments drawn in this frame, for the label placement.
    std::vector<std::pair<ImVec2, ImVec2>> segments;
    // Where each drawn line's segments end in `segments`, line by line, and the serial of each
    // line's route (0 for a line drawn without one).
    std::vector<std::size_t> segment_ends;
    std::vector<std::uint64_t> line_serials;
    bool record_segments = false;
    // Rectangles the labels of measurement points avoid.
    std::vector<ImRect> obstacles;
};

// What one frame's painting of the points leaves for the next. Every part is used only while the
// inputs it was worked out from are equal to the new frame's, so a change of the points, the view,
// the pointer or the theme is drawn at once.
struct FrameCache {
    // The routes of the connection lines, in the order the frame asked for them, and the
    // obstacles they were found around. A route's serial names its path: a path worked out anew
    // gets a new one unless it came out as it was; 0 is no path yet.
    struct Route {
        ImVec2 from, to;
        std::vector<ImVec2> path;
        std::uint64_t serial = 0;
    };
    std::vector<Obstacle> route_obstacles;
    std::optional<BandGrid> route_grid;  // those obstacles, found by the places they reach
    ImRect route_grid_area;              // the area of that grid
    std::vector<Route> routes;
    std::uint64_t last_serial = 0;
    // The connection-line segments recorded by the last frame that recorded any, and the serial
    // of each line's route in their order (0 for a line drawn without a route): a line whose
    // route and all lines before it are the same finds its segments in place. The frame borrows
    // them while it paints the lines and the points.
    std::vector<std::pair<ImVec2, ImVec2>> line_segments;
    std::vector<std::uint64_t> line_serials;
    bool segments_lent = false;
    // The places of the labels of measurement points, in the order they were placed: the box
    // they went around, their size and distance, and where they went; the rectangles and line
    // segments they avoided, and the area their search grids covered. A place serves again when
    // nothing that changed since could have changed the search's outcome, or whole when all it
    // was worked out from is the same as in the state it came from.
    struct Label {
        ImRect around;
        float w = 0, h = 0, gap = 0;
        std::size_t before = 0;  // rectangles placed before it
        ImRect at;
        int tried = 8;   // the spots the search looked at before it stopped at a free one
        int chosen = 0;  // the spot it went to, one of them
        // Each tried spot's overlap with the rectangles before it, where it was worked out whole
        // and nothing new or gone met the spot since: a search that follows a change takes it
        // over.
        std::array<float, 8> overlap{};
        std::uint8_t overlap_known = 0;  // a bit for each spot
        // Each tried spot's count of the segments touching it grown by 2, but for those of the
        // lines named by `moving` (the lines changing in the frames it was counted and kept in),
        // where it was counted whole. While only these lines change from frame to frame (a drag),
        // only their segments are counted again.
        std::array<std::uint32_t, 8> apart{};
        std::uint8_t apart_known = 0;  // a bit for each spot
        std::uint64_t moving = 0;
    };
    struct Labels {
        ImRect area;
        std::vector<ImRect> obstacles;
        std::vector<std::pair<ImVec2, ImVec2>> segments;
        std::vector<std::size_t> segment_ends;
        std::vector<std::uint64_t> line_serials;
        std::vector<Label> places;
        // The lines that changed from frame to frame since the labels were last placed without
        // taking anything over, in ascending order, and their number (none: 0).
        std::vector<std::size_t> moving_lines;
        std::uint64_t moving = 0;
    };
    // The last frame's, and those of the last state before it that differed from it (what the
    // pointer leaving a point returns to).
    Labels labels, earlier_labels;
    std::uint64_t movings = 0;  // the number of the last set of changing lines, never given twice
    // The segments of the lines that stay while those of set `staying_moving` change, found by
    // place (a grid of the points' painting's own): made by the first frame of a drag that needs
    // them, and kept while the same lines change.
    std::shared_ptr<void> staying;
    std::uint64_t staying_moving = 0;
    // The chains of the connection lines of the last frame in line mode "chain", one per origin
    // in painting order: the origin and the targets each was grown from, and its links (from,
    // to) in the order they joined.
    struct Chain {
        ImVec2 origin{};
        std::vector<ImVec2> targets;
        std::vector<std::pair<ImVec2, ImVec2>> links;
    };
    std::vector<Chain> chains;
    // The walls, the connection lines and the points as drawn, item by item.
    KeptLayer walls, lines, points;
};
// The editor's frame cache, made on first use.
FrameCache& frame_cache(const FloorPlanEditor& ed);

// Text in the canvas's proportional font at `size` pixels; `anchor` (0..1, 0..1) picks the point
// of the text box that lies at `pos`.
ImVec2 text_size(float size, std::string_view text, float wrap = 0);
void text(ImDrawList* dl, ImVec2 pos, ImVec2 anchor, float size, ImU32 colour, std::string_view text, float wrap = 0);
// A polyline split into dashes and gaps along its length, starting with a dash.
void dashed(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 colour, float width, float dash, float gap);
// The closed outline of a rectangle, dashed.
void dashed_rect(ImDrawList* dl, const ImRect& r, ImU32 colour, float width, float dash, float gap);
// Two colours count as close when √(2 Δr² + 4 Δg² + 3 Δb²) < 260.
bool close_colours(Rgba a, std::array<std::uint8_t, 4> b);
// 0.299 r + 0.587 g + 0.114 b.
float luma(std::array<std::uint8_t, 4> c);
// A number with no decimals, ties to even.
std::string whole(double v);

// The bottom-left corner of the zoom label: 12 points in from the canvas's left edge and 10 above
// its bottom (less the version bar); right of the "Tastenkürzel" box when the label would lie under it.
ImVec2 zoom_label_corner(const ImRect& canvas, float bottom_inset, ImVec2 text, std::optional<ImRect> box);

// The stroke width of a wall: its thickness at the floor's scale, else by material and zoom.
float wall_stroke(const FloorPlanEditor& ed, const razad_shared::model::Wall& wall);
// The same for the wall's type as `walltype::type_of` found it and the floor shown.
float wall_stroke(const FloorPlanEditor& ed, const razad_shared::model::Wall& wall, const razad_shared::walltype::WallType* type,
                  const razad_shared::model::Floor* floor);
// The text of the status box over the canvas, empty when there is none.
std::string status_text(const FloorPlanEditor& ed);

// The layers, in the files that draw them.
void paint_walls(const FloorPlanEditor& ed, Frame& f);
void paint_wall_feedback(const FloorPlanEditor& ed, Frame& f);
void paint_lines(const FloorPlanEditor& ed, Frame& f);
// Hands the segments that `paint_lines` recorded back to the frame cache, after their last use.
void keep_line_segments(const FloorPlanEditor& ed, Frame& f);
void paint_points(const FloorPlanEditor& ed, Frame& f);
void paint_detect_area(const FloorPlanEditor& ed, Frame& f);
void paint_zones(const FloorPlanEditor& ed, Frame& f);
void paint_proposals(const FloorPlanEditor& ed, Frame& f);
void paint_alignment(const FloorPlanEditor& ed, Frame& f);
void paint_heat(const FloorPlanEditor& ed, Frame& f);
void paint_distances(const FloorPlanEditor& ed, Frame& f);
void paint_readout(const FloorPlanEditor& ed, Frame& f);
void paint_marks(const FloorPlanEditor& ed, Frame& f);
void paint_cursors(const FloorPlanEditor& ed, Frame& f);
void paint_analysis(const FloorPlanEditor& ed, Frame& f);
void paint_crop(const FloorPlanEditor& ed, Frame& f);
void paint_rect_drag(const FloorPlanEditor& ed, Frame& f);

}  // namespace painting
}  // namespace razad_planer
