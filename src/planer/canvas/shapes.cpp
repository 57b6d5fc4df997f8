// Shapes made of walls: circles, rectangles and polygons stored as walls of one group, their
// creation, the shape chips of the wall tool, the preview while drawing and the filled shapes.
#include "planer/canvas/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/icons.h"
#include "planer/editor/lib.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using geometry::dist;

// Cutting an ear drops one corner and adds one triangle, and the closing fan adds two fewer
// triangles than the corners left to it. So n points give n - 2 triangles however early the
// clipping ends, and fewer than three points give none.
std::vector<std::array<int, 3>> shapes::triangulate(const std::vector<ImVec2>& pts) {
    std::vector<std::array<int, 3>> out;
    const int n = static_cast<int>(pts.size());
    if (n < 3) return out;
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const ImVec2 a = pts[static_cast<std::size_t>(i)], b = pts[static_cast<std::size_t>((i + 1) % n)];
        // The sum is twice the signed area, and only its sign is used, as the winding direction.
        // For (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1 and 0, so the sign is +1. The same
        // points in reverse order give -1.
        area += a.x * b.y - a.y * b.x;
    }
    auto sign = [](float v) { return (v > 0) - (v < 0); };
    const int orientation = sign(area);
    std::vector<int> work(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) work[static_cast<std::size_t>(i)] = i;
    auto at = [&](int i) { return pts[static_cast<std::size_t>(i)]; };
    std::size_t cuts = 0;
    const std::size_t max_cuts = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // Each pass cuts exactly one corner or leaves the loop, so at most n - 3 cuts happen.
    while (work.size() > 3 && cuts < max_cuts) {
        const std::size_t m_count = work.size();
        bool cut = false;
        for (std::size_t m = 0; m < m_count; ++m) {
            const int prev = work[(m + m_count - 1) % m_count], cur = work[m], next = work[(m + 1) % m_count];
            // Only a corner that turns the same way as the whole outline can be an ear. Straight
            // corners give 0 and are passed over. With a total area of 0 no corner qualifies, and
            // all of the points go to the fan.
            if (orientation == 0 || sign(geometry::cross(at(prev), at(cur), at(next))) != orientation) continue;
            bool ear = true;
            for (int v : work) {
                if (v == prev || v == cur || v == next) continue;
                const int e1 = sign(geometry::cross(at(prev), at(cur), at(v)));
                const int e2 = sign(geometry::cross(at(cur), at(next), at(v)));
                const int e3 = sign(geometry::cross(at(next), at(prev), at(v)));
                // Both sign patterns are accepted, so the test holds for either winding. A zero
                // fits both, so a point exactly on an edge counts as inside and blocks the ear.
                const bool inside = (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
                if (inside) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.push_back({prev, cur, next});
            // The erase shifts the positions behind m and makes m_count stale, so the scan must
            // stop here and start again with the shorter list.
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(m));
            ++cuts;
            cut = true;
            break;
        }
        if (!cut) break;
    }
    // Three remaining corners give one triangle. Five, left over because no ear was found, give
    // (0,1,2), (0,2,3) and (0,3,4), counted in positions of the work list.
    for (std::size_t k = 1; k + 1 < work.size(); ++k) out.push_back({work[0], work[k], work[k + 1]});
    return out;
}

void shapes::fill_polygon(ImDrawList* painter, const std::vector<ImVec2>& pts, theme::Rgba colour) {
    if ((colour.r | colour.g | colour.b | colour.a) == 0 || pts.size() < 3) return;
    const std::vector<std::array<int, 3>> tris = triangulate(pts);
    if (tris.empty()) return;
    const ImU32 col = theme::straight(colour);
    const ImVec2 uv = painter->_Data->TexUvWhitePixel;
    // The reserved counts must match the writes below exactly: three indices per triangle, but one
    // vertex per point, since triangles share their corners.
    painter->PrimReserve(static_cast<int>(tris.size() * 3), static_cast<int>(pts.size()));
    // Read after PrimReserve, which may begin a new vertex range and restart the index at 0, and
    // before PrimWriteVtx, which advances it.
    const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
    for (const ImVec2& p : pts) painter->PrimWriteVtx(p, uv, col);
    for (const auto& t : tris)
        for (int i : t) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

// Works in screen distances, so the shape is round on the screen whatever the plan's proportions.
// The 24 corners lie 15 degrees apart and end at 345, so the first is not repeated. Corners beyond
// the plan are pressed onto its border by to_plan.
std::vector<PlanPos> FloorPlanEditor::circle_corners(ImVec2 cmin, ImVec2 centre, float radius) const {
    std::vector<PlanPos> out;
    out.reserve(24);
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) / 24.0f * 6.2831855f;
        out.push_back(to_plan(cmin, {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}));
    }
    return out;
}

// Only builds the wall; the caller adds it to the list and, for a shape, sets the group and the
// fill. The positions are taken as they come, so any clamping has to happen before.
model::Wall FloorPlanEditor::new_wall(PlanPos a, PlanPos b) const {
    model::Wall w;
    w.id = razad_platform::new_uuid_v4();
    w.x1 = a[0], w.y1 = a[1], w.x2 = b[0], w.y2 = b[1];
    w.material = wall_tool_material;
    w.floor_id = current_floor;
    w.wall_type = wall_tool_type;
    return w;
}

void FloorPlanEditor::add_shape(std::vector<PlanPos> corners) {
    for (PlanPos& c : corners) c = clamp_to_visible(c);
    // Corners that the visible area's border pressed onto their neighbour make no wall of length 0.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
    // Leaves before push_undo, so a shape that shrank to a single spot leaves no empty undo step.
    if (corners.size() < 2) return;
    const std::string group = razad_platform::new_uuid_v4();
    const bool filled = fill_shapes && corners.size() > 2;
    // Pushed once, before the first wall is added, so that the whole shape is one step.
    push_undo();
    // The modulo makes the last wall lead back to the first corner: four corners give 0-1, 1-2,
    // 2-3 and 3-0. paint_shape_fills rebuilds the outline from the walls' start points in list
    // order, so both this order and each wall's direction matter.
    for (std::size_t o = 1; o <= corners.size(); ++o) {
        const PlanPos& a = corners[o - 1];
        const PlanPos& b = corners[o % corners.size()];
        model::Wall w = new_wall(a, b);
        w.group = group;
        w.filled = filled;
        walls.push_back(std::move(w));
    }
    selection = Selection{Selection::Kind::Wall, walls.size() - 1};
    mark_changed();
}

void FloorPlanEditor::polygon_click(ImVec2 cmin, ImVec2 click) {
    // Checked before snapping and measured in screen units, so the target stays equally large at
    // every zoom. With fewer than three corners a click near the start is handled like any other
    // corner.
    if (polygon.size() >= 3 && dist(click, to_screen(cmin, polygon[0][0], polygon[0][1])) <= 15) {
        close_polygon();
        return;
    }
    const PlanPos corner = clamp_to_visible(snap_endpoint(cmin, click, std::nullopt).value_or(to_plan(cmin, click)));
    // A corner on the one before (a double click) would make a wall too short to see.
    if (!polygon.empty() && too_short(polygon.back(), corner)) return;
    polygon.push_back(corner);
    message = "Vieleck: " + razad_shared::text::counted(polygon.size(), "Ecke", "Ecken") +
              ". Klick auf den Anfang oder Rechtsklick schliesst, Esc bricht ab.";
}

void FloorPlanEditor::close_polygon() {
    // A moved-from vector has no guaranteed content, so the clear below is what makes the polygon
    // reliably empty for the next drawing.
    std::vector<PlanPos> corners = std::move(polygon);
    polygon.clear();
    // A last corner back on the first would close the shape with a wall too short to see.
    if (corners.size() > 1 && too_short(corners.back(), corners.front())) corners.pop_back();
    // With two corners or fewer left, the drawing is dropped without an undo step or a message.
    if (corners.size() <= 2) return;
    add_shape(std::move(corners));
    say("Vieleck angelegt", About::Step);
}

void FloorPlanEditor::shape_row() {
    static constexpr std::array<const char*, 4> labels{"Wand", "Rund", "Viereck", "Vieleck"};
    static constexpr std::array<const char*, 4> hints{
        "Gerade Wand: ziehen", "Runde Säule: von der Mitte aus aufziehen",
        "Viereck (z. B. Säule): von Ecke zu Ecke aufziehen",
        "Vieleck: Ecke für Ecke klicken; Klick auf den Anfang oder Rechtsklick schliesst, Esc bricht ab"};
    ImGui::PushID("shape_row");
    // The position in the labels is the value stored in shape_kind: 0 straight wall, 1 circle, 2
    // rectangle, 3 polygon. The preview tests these numbers, so reordering the chips means
    // changing it too.
    for (std::size_t kind = 0; kind < labels.size(); ++kind) {
        if (kind > 0) ImGui::SameLine();
        std::string label = labels[kind];
        // There is one fill setting for all shapes, so the dot appears on the three shape chips
        // together.
        if (kind > 0 && fill_shapes) label += " ●";
        // Each chip its own id scope, so that each has its own menu.
        ImGui::PushID(static_cast<int>(kind));
        if (icons::chip(label.c_str(), shape_kind == kind, true)) {
            shape_kind = static_cast<std::uint8_t>(kind);
            // Drops what was half drawn, so that the start of one shape is not taken up by
            // another. Clicking the chip that is already active does this too.
            wall_start.reset();
            polygon.clear();
        }
        widgets::hover_text(std::string(hints[kind]) + "\nRechtsklick: ausgefüllt oder nur Umriss");
        // The popup belongs to the last item submitted, so no other item may come between the chip
        // and this call.
        if (ImGui::BeginPopupContextItem("shape_fill")) {
            if (ImGui::RadioButton("Ausgefüllt (Säule)", fill_shapes)) {
                fill_shapes = true;
                // A radio button does not close its popup by itself, unlike a menu item.
                ImGui::CloseCurrentPopup();
            }
            if (ImGui::RadioButton("Nur Umriss", !fill_shapes)) {
                fill_shapes = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

namespace {

// Each channel × f, 0.5 added, cut and clamped; alpha as given.
theme::Rgba tinted(theme::Rgba c, float f, std::uint8_t alpha) {
    theme::Rgba out = theme::scaled(c, f);
    out.a = alpha;
    return out;
}

}  // namespace

void FloorPlanEditor::paint_shape_preview(ImDrawList* painter, ImVec2 cmin, std::optional<ImVec2> hover) const {
    if (tool != Tool::Wall) return;
    const theme::Rgba c = tool_color();
    const ImU32 outline = theme::straight(tinted(c, 0.7f, 179));
    const std::optional<theme::Rgba> fill = fill_shapes ? std::optional(tinted(c, 0.35f, 63)) : std::nullopt;
    std::vector<PlanPos> corners;
    bool closed = true;
    // The start point is the centre, and the radius is the distance on the screen from there to
    // the pointer.
    if (shape_kind == 1 && wall_start && hover) {
        const ImVec2 s = to_screen(cmin, (*wall_start)[0], (*wall_start)[1]);
        corners = circle_corners(cmin, s, dist(s, *hover));
    } else if (shape_kind == 2 && wall_start && hover) {
        const PlanPos e = to_plan(cmin, *hover), s = *wall_start;
        // The corners run round the outline: from (0.1, 0.2) to (0.4, 0.6) they are (0.1, 0.2),
        // (0.4, 0.2), (0.4, 0.6), (0.1, 0.6). Any other order would cross the sides.
        corners = {s, {e[0], s[1]}, e, {s[0], e[1]}};
    } else if (shape_kind == 3 && !polygon.empty()) {
        corners = polygon;
        // The pointer serves as a provisional last corner, and the line stays open until the
        // polygon is closed.
        if (hover) corners.push_back(to_plan(cmin, *hover));
        closed = false;
    }
    if (corners.empty()) return;
    std::vector<ImVec2> pts;
    pts.reserve(corners.size() + 1);
    for (const PlanPos& p : corners) pts.push_back(to_screen(cmin, p[0], p[1]));
    if (closed && fill && pts.size() >= 3) shapes::fill_polygon(painter, pts, *fill);
    // The first point is repeated only after the fill, which expects each corner once.
    if (closed) pts.push_back(pts.front());
    painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), outline, ImDrawFlags_None, 2.0f);
    // The polygon cannot be empty here, since for this kind the corners come from it and an empty
    // list has already returned. The ring has radius 10, while polygon_click accepts clicks up to
    // 15 away.
    if (shape_kind == 3)
        painter->AddCircle(to_screen(cmin, polygon[0][0], polygon[0][1]), 10, IM_COL32(59, 130, 246, 255), 0, 1.5f);
}

void FloorPlanEditor::paint_shape_fills(ImDrawList* painter, ImVec2 cmin) const {
    struct Group {
        const std::string* id;
        theme::Rgba colour;
        std::vector<ImVec2> pts;
    };
    std::vector<Group> groups;
    // The keys view the group strings inside the walls, so the wall list must not change while
    // this map lives. The separate vector keeps the groups in the order of their first wall, which
    // makes the painting order steady from frame to frame.
    std::unordered_map<std::string_view, std::size_t> by_id;
    for (const model::Wall& w : walls) {
        if (!w.filled || !w.group || !on_current(w.floor_id)) continue;
        auto [it, fresh] = by_id.try_emplace(*w.group, groups.size());
        // The first wall of a group sets the colour for the whole fill.
        if (fresh) groups.push_back({&*w.group, wall_color(w), {}});
        // Each wall adds only its start, because its end is the start of the next one. A
        // rectangle's four walls thus give its four corners.
        groups[it->second].pts.push_back(to_screen(cmin, w.x1, w.y1));
    }
    for (const Group& g : groups)
        if (g.pts.size() >= 3) shapes::fill_polygon(painter, g.pts, theme::scaled(g.colour, 0.55f));
}

}  // namespace razad_planer
