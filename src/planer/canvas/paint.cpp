// The plan painting: the layers in their order, the plan sheet or image, the walls, the wall
// tool's line and snap ring, the status box and the zoom label; the drawing helpers of all layers.
#include <imgui_internal.h>

#include "basis/theme.h"
#include "planer/canvas/painting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "planer/canvas/geometry.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace walltype = razad_shared::walltype;
using namespace painting;
using geometry::dist;

// ---------------------------------------------------------------------------------------------
// Helpers

namespace painting {

namespace {

ImFont* font_for(float size) { return theme::font(theme::Family::Proportional, size); }

}  // namespace

// Fills the cache through a const editor, so the cache must hold only what can be worked out
// again. The reference stays good while the editor keeps this object.
FrameCache& frame_cache(const FloorPlanEditor& ed) {
    if (!ed.paint_cache_) ed.paint_cache_ = std::make_shared<FrameCache>();
    return *ed.paint_cache_;
}

// FLT_MAX sets no limit on the width, and a wrap of 0 means no wrapping, so by default only line
// breaks in the text start new lines.
ImVec2 text_size(float size, std::string_view t, float wrap) {
    return font_for(size)->CalcTextSizeA(size, FLT_MAX, wrap, t.data(), t.data() + t.size());
}

void text(ImDrawList* dl, ImVec2 pos, ImVec2 anchor, float size, ImU32 colour, std::string_view t, float wrap) {
    if (t.empty()) return;
    const ImVec2 ts = text_size(size, t, wrap);
    // The anchor is the share of the text's size taken off the position: a text of 40 × 12
    // anchored {0.5, 0.5} at (100, 50) starts at (80, 44).
    const ImVec2 at{pos.x - ts.x * anchor.x, pos.y - ts.y * anchor.y};
    dl->AddText(font_for(size), size, at, colour, t.data(), t.data() + t.size(), wrap);
}

// Walks the path segment by segment and carries the unused rest of a dash or gap over each corner,
// so the pattern does not start afresh there. With dash 6 and gap 4, a first segment of 8 ends 2
// into the gap, and the next one begins with the remaining 2 of it.
void dashed(ImDrawList* dl, const std::vector<ImVec2>& path, ImU32 colour, float width, float dash, float gap) {
    if (path.size() < 2 || dash <= 0) return;
    bool on = true;
    float left = dash;  // of the current dash or gap
    for (std::size_t i = 1; i < path.size(); ++i) {
        const ImVec2 a = path[i - 1], b = path[i];
        const float seg = dist(a, b);
        // Repeated points would divide by zero below; written as a negation, the test also skips a
        // length that is not a number.
        if (!(seg > 0)) continue;
        const ImVec2 dir{(b.x - a.x) / seg, (b.y - a.y) / seg};
        float done = 0;
        while (done < seg) {
            const float step = std::min(left, seg - done);
            if (on)
                dl->AddLine({a.x + dir.x * done, a.y + dir.y * done}, {a.x + dir.x * (done + step), a.y + dir.y * (done + step)},
                            colour, width);
            done += step;
            left -= step;
            // Rounding can leave a tiny rest instead of zero; it counts as used up, so that no
            // sliver of a dash or gap follows.
            if (left <= 1e-4f) {
                // Without a gap the pattern stays on and the line comes out solid. A gap of zero
                // or less thus never becomes the length left, which a negative value would turn
                // into a step backwards.
                on = !on || gap <= 0;
                left = on ? dash : gap;
            }
        }
    }
}

void dashed_rect(ImDrawList* dl, const ImRect& r, ImU32 colour, float width, float dash, float gap) {
    // The first corner is named again at the end to close the outline, as dashed() itself draws
    // open paths.
    dashed(dl, {r.Min, {r.Max.x, r.Min.y}, r.Max, {r.Min.x, r.Max.y}, r.Min}, colour, width, dash, gap);
}

// Alpha plays no part. For two greys the root is three times their difference: 86 steps apart
// gives 258 and counts as close, 87 gives 261 and does not.
bool close_colours(Rgba a, std::array<std::uint8_t, 4> b) {
    const float dr = static_cast<float>(a.r) - b[0], dg = static_cast<float>(a.g) - b[1], db = static_cast<float>(a.b) - b[2];
    return std::sqrt(2 * dr * dr + 4 * dg * dg + 3 * db * db) < 260;
}

float luma(std::array<std::uint8_t, 4> c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

std::string whole(double v) {
    char text[48];
    // The value is rounded before printing, under the current rounding mode; with the default one
    // 2.5 becomes "2" and 3.5 becomes "4".
    std::snprintf(text, sizeof text, "%.0f", std::nearbyint(v));
    return text;
}

ImVec2 zoom_label_corner(const ImRect& canvas, float bottom_inset, ImVec2 text, std::optional<ImRect> box) {
    ImVec2 at{canvas.Min.x + 12, canvas.Max.y - 10 - bottom_inset};
    // The position is the label's lower edge, so its box reaches upwards from there. In a canvas
    // from (0, 0) to (800, 600) with no inset, a label of 40 × 12 covers (12, 578) to (52, 590); a
    // box ending at x = 200 that overlaps it moves the label to x = 212.
    if (box && box->Overlaps(ImRect{{at.x, at.y - text.y}, {at.x + text.x, at.y}})) at.x = box->Max.x + 12;
    return at;
}

// ---------------------------------------------------------------------------------------------
// Walls

namespace {
// Stroke widths at zoom 1, indexed by the wall's material. Both readers take the index modulo 6,
// so a change of the table's length has to be made there too.
constexpr std::array<float, 6> kMaterialWidth{3.0f, 2.0f, 3.0f, 4.5f, 6.0f, 6.0f};
}  // namespace

// Looks up the type and the shown floor for callers that have neither; paint_walls passes its own,
// which spares finding the floor again for each wall.
float wall_stroke(const FloorPlanEditor& ed, const model::Wall& w) {
    return wall_stroke(ed, w, walltype::type_of(w, ed.wall_types), ed.floor(ed.current_floor));
}

float wall_stroke(const FloorPlanEditor& ed, const model::Wall& w, const walltype::WallType* type, const model::Floor* floor) {
    if (floor && floor->width_m) {
        // The plan's width on screen divided by its width in metres. At zoom 1 a plan 1000 wide
        // standing for 10 m gives 100 per metre, so a wall of 0.2 m is drawn 20 wide. The lower
        // limit of 0.01 keeps a width of zero from dividing by zero.
        const float per_metre = ed.zoom * ed.plan_size.x / static_cast<float>(std::max(*floor->width_m, 0.01));
        return std::max(static_cast<float>(walltype::thickness_of(w, type)) * per_metre, 1.5f);
    }
    // Without a scale the stroke grows with the root of the zoom, within limits. At zoom 4 the
    // root is 2 and a material width of 4.5 becomes 9; at zoom 16 the root is held at 2.5, and 6 ×
    // 2.5 = 15 is cut to 12.
    const float root = std::clamp(std::sqrt(ed.zoom), 0.5f, 2.5f);
    const float width = std::clamp(kMaterialWidth[static_cast<std::size_t>(w.material) % 6] * root, 1.5f, 12.0f);
    // Openings are drawn at 60 % of the wall's width here, but no thinner than 1.5; the branch by
    // scale above makes no such difference.
    return type && type->opening != walltype::Opening::Wall ? std::max(width * 0.6f, 1.5f) : width;
}

std::string status_text(const FloorPlanEditor& ed) {
    const model::Floor* shown = ed.floor(ed.current_floor);
    switch (ed.plan_state.kind) {
    case PlanState::Kind::Loading:
        return "Grundriss wird geladen …";
    case PlanState::Kind::Failed:
        return "Grundriss nicht ladbar: " + ed.plan_state.error;
    case PlanState::Kind::Empty:
        // A floor that still names a plan gets this message before the general hint, whether or
        // not it has walls or points.
        if (shown && shown->plan_name)
            return "Plan „" + *shown->plan_name + "“ ist nicht mehr vorhanden. Bitte über „Plan hochladen…“ neu hochladen.";
        // These lists are not limited to the shown floor, so a wall or point on another floor is
        // enough to leave the hint out.
        if (ed.walls.empty() && ed.points.empty())
            return "Kein Grundriss hochgeladen. Wände und Messpunkte lassen sich trotzdem setzen.";
        return {};
    case PlanState::Kind::Ready:
        break;
    }
    return {};
}

void paint_walls(const FloorPlanEditor& ed, Frame& f) {
    // With the select tool, the filters from PointsAndOrigins on hide the walls. The comparison
    // relies on the order in which PickFilter declares its values, so a new filter must be put on
    // the right side.
    if (!ed.show_walls || (ed.tool == Tool::Select && ed.pick_filter >= PickFilter::PointsAndOrigins)) return;
    ed.paint_shape_fills(f.dl, f.canvas.Min);
    // One flag per wall, set from the single selection and from the selected set. The index checks
    // keep an index beyond the list from writing outside the flags.
    std::vector<bool> highlighted(ed.walls.size(), false);
    if (ed.selection && ed.selection->kind == Selection::Kind::Wall && ed.selection->index < ed.walls.size())
        highlighted[ed.selection->index] = true;
    for (const Selection& s : ed.selected)
        if (s.kind == Selection::Kind::Wall && s.index < ed.walls.size()) highlighted[s.index] = true;
    // The highlight is kBlue500 at alpha 115 with the alpha already multiplied in: 59 × 115 / 255
    // gives 27, 130 gives 59 and 246 gives 111.
    const ImU32 highlight = col({27, 59, 111, 115}), ring = col(kBlue500);
    const ImVec2 cmin = f.layer_min;
    const ImRect& view = f.layer_view;
    const model::Floor* shown = ed.floor(ed.current_floor);
    KeptLayer& kept = frame_cache(ed).walls;
    ItemKey key;
    // The theme's zoom goes into the key of the whole layer, since the keys of the single walls do
    // not carry it.
    kept.begin(f.dl, key.add(theme::zoom()), f.layer_origin);
    for (std::size_t i = 0; i < ed.walls.size(); ++i) {
        const model::Wall& w = ed.walls[i];
        // Walls left out by floor or by filter take no item at all, unlike those outside the view,
        // which leave a blank.
        if (!ed.on_current(w.floor_id)) continue;
        const walltype::WallType* type = walltype::type_of(w, ed.wall_types);
        const bool opening = type && type->opening != walltype::Opening::Wall;
        if (ed.tool == Tool::Select && ed.pick_filter == PickFilter::Walls && opening) continue;
        if (ed.tool == Tool::Select && ed.pick_filter == PickFilter::Openings && !opening) continue;
        const ImVec2 a = ed.to_screen(cmin, w.x1, w.y1), b = ed.to_screen(cmin, w.x2, w.y2);
        // Nothing of a wall far outside the canvas can show: it stays an item that draws nothing,
        // so that the walls after it keep their places while the plan is panned.
        if (std::max(a.x, b.x) < view.Min.x - 40 || std::min(a.x, b.x) > view.Max.x + 40 ||
            std::max(a.y, b.y) < view.Min.y - 40 || std::min(a.y, b.y) > view.Max.y + 40) {
            kept.blank();
            continue;
        }
        const float width = wall_stroke(ed, w, type, shown);
        const ImU32 colour = col(FloorPlanEditor::wall_color(w, type));
        const char letter = !opening ? 0 : type->opening == walltype::Opening::Window ? 'F' : 'T';
        const bool lit = highlighted[i];
        key.clear();
        // The key has to name every varying value the drawing below reads. One left out would let
        // an old drawing stand after that value changed. The ends are in layer coordinates, so a
        // pan by whole points leaves them equal.
        key.add(a).add(b).add(width).add(colour).add(letter).add(lit);
        kept.item(key, [&] {
            if (letter) {
                const float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
                // The unit normal puts the letter beside the wall. From (0, 0) to (100, 0) it is
                // (0, -1), so the letter stands above the middle; drawn the other way round, the
                // same wall has it below. A wall without length gets a zero normal, and the letter
                // sits on the point.
                const ImVec2 n = l > 0 ? ImVec2{dy / l, -dx / l} : ImVec2{dy, -dx};
                const float off = width * 0.5f + 7;
                text(f.dl, {(a.x + b.x) / 2 + n.x * off, (a.y + b.y) / 2 + n.y * off}, {0.5f, 0.5f}, 11, colour,
                     std::string_view(&letter, 1));
            }
            // Drawn before the wall, so that 3 of the highlight show on either side of it; the end
            // circles come last and lie on top.
            if (lit) f.dl->AddLine(a, b, highlight, width + 6);
            f.dl->AddLine(a, b, colour, width);
            if (lit)
                for (const ImVec2 end : {a, b}) {
                    f.dl->AddCircleFilled(end, 5.5f, IM_COL32_WHITE);
                    f.dl->AddCircle(end, 5.5f, ring, 0, 2.0f);
                }
        });
    }
    kept.end();
}

void paint_wall_feedback(const FloorPlanEditor& ed, Frame& f) {
    // Without a pointer position there is no end to preview and nothing to snap.
    if (ed.tool != Tool::Wall || !f.hover) return;
    const ImVec2 cmin = f.canvas.Min;
    if (ed.shape_kind == 0 && ed.wall_start) {
        const PlanPos end = ed.snapped(cmin, *f.hover, std::nullopt, ed.wall_start, f.shift);
        // The same root and limits as the width by material in wall_stroke, here for the tool's
        // material; the two should change together.
        const float width = std::min(
            std::max(std::clamp(std::sqrt(ed.zoom), 0.5f, 2.5f) *
                         kMaterialWidth[static_cast<std::size_t>(ed.wall_tool_material) % 6],
                     1.5f),
            12.0f);
        Rgba line = theme::scaled(ed.tool_color(), 0.6f);
        // 153 is 0.6 × 255, the alpha that belongs to colour parts scaled by 0.6.
        line.a = 153;
        const ImVec2 s = ed.to_screen(cmin, (*ed.wall_start)[0], (*ed.wall_start)[1]);
        f.dl->AddLine(s, ed.to_screen(cmin, end[0], end[1]), col(line), width);
        f.dl->AddCircleFilled(s, 4, col(kBlue500));
    }
    // The ring does not depend on a started wall or on the shape kind, so it also shows where a
    // first end would snap.
    if (auto end = ed.snap_endpoint(cmin, *f.hover, std::nullopt))
        f.dl->AddCircle(ed.to_screen(cmin, (*end)[0], (*end)[1]), 10, col(kBlue500), 0, 1.5f);
}

}  // namespace painting

// ---------------------------------------------------------------------------------------------
// The layers

void FloorPlanEditor::paint(ImDrawList* dl, ImRect R, std::optional<ImVec2> hover, double time, bool shift) {
    Frame f;
    f.dl = dl;
    f.canvas = R;
    f.hover = hover;
    f.time = time;
    f.shift = shift;
    f.dark = theme::visuals().dark_mode;
    f.k = point_scale();
    f.c = std::clamp(f.k, 0.5f, 2.5f);
    // hit_test_all works out the bubble radius from the point scale on its own; a new size here
    // has to be repeated there, or clicks miss what is drawn.
    f.r = 11 * f.k + 2;
    f.s = 11 * f.k;
    f.layer_origin = layer_origin(R.Min);
    f.layer_min = {R.Min.x - f.layer_origin.x, R.Min.y - f.layer_origin.y};
    f.layer_view = {{R.Min.x - f.layer_origin.x, R.Min.y - f.layer_origin.y}, {R.Max.x - f.layer_origin.x, R.Max.y - f.layer_origin.y}};
    const ImVec2 cmin = R.Min;
    dl->PushClipRect(R.Min, R.Max, true);

    // 1. Background, 2. plan sheet or image, 3. sheet border.
    dl->AddRectFilled(R.Min, R.Max, f.dark ? IM_COL32(2, 6, 23, 255) : IM_COL32(226, 232, 240, 255));
    // Plan positions run from 0 to 1 in both directions, so these are the sheet's opposite corners
    // on screen.
    const ImVec2 p0 = to_screen(cmin, 0, 0), p1 = to_screen(cmin, 1, 1);
    const CoverageView* cov = coverage();
    if (!plan_texture) {
        dl->AddRectFilled(p0, p1, f.dark ? IM_COL32(15, 23, 42, 255) : IM_COL32_WHITE, 2);
        const float step = 50 * zoom;
        // Below zoom 0.16 the lines would stand closer than 8 and the grid is left out.
        if (step >= 8) {
            const ImU32 grid = f.dark ? IM_COL32(30, 41, 59, 255) : IM_COL32(241, 245, 249, 255);
            const int nx = static_cast<int>(std::floor(plan_size.x / 50)), ny = static_cast<int>(std::floor(plan_size.y / 50));
            for (int i = 1; i < nx; ++i) {
                const float x = p0.x + static_cast<float>(i) * step;
                if (x >= R.Min.x && x <= R.Max.x) dl->AddLine({x, p0.y}, {x, p1.y}, grid, 1.0f);
            }
            for (int j = 1; j < ny; ++j) {
                const float y = p0.y + static_cast<float>(j) * step;
                if (y >= R.Min.y && y <= R.Max.y) dl->AddLine({p0.x, y}, {p1.x, y}, grid, 1.0f);
            }
        }
    } else {
        ImTextureID id = plan_texture.id();
        // The mono image stands in while a heat image is shown or mono_plan is set. A floor
        // without one keeps its normal image.
        if (auto mono = mono_textures.find(current_floor);
            mono != mono_textures.end() && mono->second && ((cov && cov->heat) || mono_plan))
            id = mono->second.id();
        dl->AddImage(id, p0, p1, {0, 0}, {1, 1}, IM_COL32_WHITE);
    }
    dl->AddRect(p0, p1, f.dark ? IM_COL32(51, 65, 85, 255) : IM_COL32(203, 213, 225, 255), 2, 0, 1.0f);

    // 4. Heat image, 5. walls, 6. wall-tool preview and feedback.
    paint_heat(*this, f);
    paint_walls(*this, f);
    paint_shape_preview(dl, cmin, hover);
    paint_wall_feedback(*this, f);

    // 7. Connection lines, then points, origins, notes, bubbles and labels.
    note_boxes.clear();
    if (show_points) {
        // The bubble layouts of the floor's measurement points, all worked out at once after a
        // zoom.
        lay_out_floor(f.layer_min);
        // Has to be settled before the lines and points are painted, since both receive it through
        // the frame.
        if (hover)
            if (auto h = hit_test(cmin, *hover); h && h->kind == Hit::Kind::Point && h->index < points.size())
                f.hovered_point = h->index;
        // The order matters: paint_lines records its segments, the labels of the points keep clear
        // of them, and only then do they go back to the cache.
        paint_lines(*this, f);
        paint_points(*this, f);
        keep_line_segments(*this, f);
    }

    // 8.–18. Editing and data overlays.
    paint_detect_area(*this, f);
    paint_zones(*this, f);
    paint_proposals(*this, f);
    paint_alignment(*this, f);
    paint_distances(*this, f);
    paint_readout(*this, f);
    paint_marks(*this, f);
    paint_cursors(*this, f);
    paint_analysis(*this, f);
    paint_crop(*this, f);
    paint_rect_drag(*this, f);

    // 19. Status box.
    const std::string status = status_text(*this);
    if (!status.empty()) {
        const float size = theme::pt(12);
        const ImVec2 ts = text_size(size, status);
        // Centred, with the text's lower edge 36 below the top inset, so a taller text grows
        // upwards.
        const ImVec2 at{(R.Min.x + R.Max.x) / 2 - ts.x / 2, R.Min.y + top_inset + 36 - ts.y};
        dl->AddRectFilled({at.x - 5, at.y - 2}, {at.x + ts.x + 5, at.y + ts.y + 2}, col(kPanel), 4);
        text(dl, at, {0, 0}, size, IM_COL32_WHITE, status);
    }

    // 20. Zoom label, clear of the "Tastenkürzel" box (where it stood in the last frame).
    const std::string zoom_text = whole(static_cast<double>(zoom) * 100) + " %";
    std::optional<ImRect> keys_box;
    // WasActive tells whether the window was shown in the last frame; a box since closed can still
    // be found by name but must not push the label aside.
    if (const ImGuiWindow* box = ImGui::FindWindowByName(corner_box_name(3).c_str()); box && box->WasActive)
        keys_box = box->Rect();
    text(dl, zoom_label_corner(R, bottom_inset, text_size(theme::pt(12), zoom_text), keys_box), {0, 1}, theme::pt(12),
         IM_COL32(150, 150, 150, 255), zoom_text);
    dl->PopClipRect();
}

}  // namespace razad_planer
