// Overlays over the plan: what the editing tools work on (detection area, ignore zones, proposed
// walls, re-alignment pairs, crop rectangle, the rectangle or scale line being dragged) and the
// data of other subsystems (heat image, distances, the level under the pointer, change marks,
// cursors of other participants, comparisons and repeater proposals).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <imgui_internal.h>

#include "basis/theme.h"
#include "planer/canvas/geometry.h"
#include "planer/canvas/painting.h"
#include "planer/editor/align.h"
#include "planer/editor/lib.h"
#include "planer/sync/marks.h"
#include "shared/rssi.h"

namespace razad_planer::painting {

namespace theme = razad_basis::theme;
namespace walltype = razad_shared::walltype;
using geometry::dist;

namespace {

constexpr float kPi = 3.14159265358979f;

// Plan coordinates are fractions of the plan's width and height: (0, 0) and (1, 1) are the corners
// between which paint_heat stretches its image.
ImRect plan_rect(const FloorPlanEditor& ed, ImVec2 cmin, double x1, double y1, double x2, double y2) {
    return geometry::span(ed.to_screen(cmin, x1, y1), ed.to_screen(cmin, x2, y2));
}

void delete_badge(ImDrawList* dl, const ImRect& r) {
    // The place comes from geometry::delete_mark. The cross takes the mark's width for both
    // directions, so the mark is expected to be square.
    const ImRect b = geometry::delete_mark(r);
    const float q = b.GetWidth(), x = b.Min.x, y = b.Min.y;
    dl->AddRectFilled(b.Min, b.Max, col(kRed600), 3);
    dl->AddLine({x + 4, y + 4}, {x + q - 4, y + q - 4}, IM_COL32_WHITE, 1.8f);
    dl->AddLine({x + q - 4, y + 4}, {x + 4, y + q - 4}, IM_COL32_WHITE, 1.8f);
}

// The letter of a door ("T") or window ("F") beside the middle of a wall.
void opening_letter(ImDrawList* dl, ImVec2 a, ImVec2 b, float off, float size, ImU32 colour, walltype::Opening kind) {
    const float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
    // The normal of the line from a to b. For a wall running left to right it is (0, -1), which is
    // upwards on the screen; swapping the ends puts the letter on the other side. Without a length
    // the offset is zero and nothing is divided by it.
    const ImVec2 n = l > 0 ? ImVec2{dy / l, -dx / l} : ImVec2{dy, -dx};
    text(dl, {(a.x + b.x) / 2 + n.x * off, (a.y + b.y) / 2 + n.y * off}, {0.5f, 0.5f}, size, colour,
         kind == walltype::Opening::Window ? "F" : "T");
}

// The closed path through n + 1 points on a circle.
std::vector<ImVec2> ring(ImVec2 c, float radius, int n) {
    std::vector<ImVec2> pts;
    // The end is included so that the first point is repeated and a dashed polyline closes: n = 24
    // gives 25 points, 15 degrees apart.
    for (int i = 0; i <= n; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / static_cast<float>(n);
        pts.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return pts;
}

// The condition shared by the distance lines and the comparison labels. With the Select tool the
// filter must let points or origins through; the other tools, apart from Wall, do not look at the
// filter.
bool distances_allowed(const FloorPlanEditor& ed) {
    const PickFilter pf = ed.pick_filter;
    return ed.show_points && ed.tool != Tool::Wall &&
           (ed.tool != Tool::Select || pf == PickFilter::All || pf == PickFilter::PointsAndOrigins ||
            pf == PickFilter::Points || pf == PickFilter::Origins);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Editing overlays

void paint_detect_area(const FloorPlanEditor& ed, Frame& f) {
    if (!(ed.tool == Tool::DetectArea || (ed.tool == Tool::Select && ed.pick_filter == PickFilter::DetectArea))) return;
    const std::optional<ImRect> d = ed.detect_rect(f.canvas.Min);
    if (!d) return;
    f.dl->AddRectFilled(d->Min, d->Max, col({1, 15, 10, 20}));
    dashed_rect(f.dl, *d, col(kEmerald), 1.5f, 6, 4);
    // The caption is left out where the box is too small to hold it; the delete mark is drawn at
    // every size.
    if (d->GetWidth() > 110 && d->GetHeight() > 18)
        text(f.dl, {d->Min.x + 4, d->Min.y + 3}, {0, 0}, theme::pt(10), col(kEmerald), "Erkennungsbereich");
    delete_badge(f.dl, *d);
}

void paint_zones(const FloorPlanEditor& ed, Frame& f) {
    if (!(ed.tool == Tool::Ignore || (ed.tool == Tool::Select && ed.pick_filter == PickFilter::IgnoreZones))) return;
    const ImU32 fill = col(theme::from_unmultiplied(51, 58, 69, 90)), outline = col({70, 81, 97, 179});
    const ImU32 blue = col(kBlue600);
    // zone_order yields indices into ed.zones, so i can be compared with zone_sel directly. Zones
    // that come later are painted over earlier ones.
    for (std::size_t i : ed.zone_order()) {
        const model::IgnoreZone& z = ed.zones[i];
        const ImRect r = plan_rect(ed, f.canvas.Min, z.x1, z.y1, z.x2, z.y2);
        f.dl->AddRectFilled(r.Min, r.Max, fill);
        f.dl->AddRect(r.Min, r.Max, outline, 0, 0, 1.0f);
        if (r.GetWidth() > 60 && r.GetHeight() > 18)
            text(f.dl, {r.Min.x + 4, r.Min.y + 3}, {0, 0}, theme::pt(10), IM_COL32(100, 116, 139, 255), "ignoriert");
        // An empty zone_sel equals no index, so without a selection the handles and the delete
        // mark are skipped for every zone.
        if (ed.zone_sel != i) continue;
        f.dl->AddRect(r.Min, r.Max, blue, 0, 0, 1.5f);
        const ImVec2 c = r.GetCenter();
        // Eight handles, clockwise from the top left corner: corners and edge middles in turn.
        // They are 7 pixels wide at every zoom.
        for (const ImVec2 h : {r.Min, ImVec2{c.x, r.Min.y}, ImVec2{r.Max.x, r.Min.y}, ImVec2{r.Max.x, c.y}, r.Max,
                               ImVec2{c.x, r.Max.y}, ImVec2{r.Min.x, r.Max.y}, ImVec2{r.Min.x, c.y}}) {
            f.dl->AddRectFilled({h.x - 3.5f, h.y - 3.5f}, {h.x + 3.5f, h.y + 3.5f}, IM_COL32_WHITE, 1);
            f.dl->AddRect({h.x - 3.5f, h.y - 3.5f}, {h.x + 3.5f, h.y + 3.5f}, blue, 1, 0, 1.5f);
        }
        delete_badge(f.dl, r);
    }
}

void paint_proposals(const FloorPlanEditor& ed, Frame& f) {
    for (const model::Wall& w : ed.proposals) {
        const ImVec2 a = ed.to_screen(f.canvas.Min, w.x1, w.y1), b = ed.to_screen(f.canvas.Min, w.x2, w.y2);
        const ImU32 colour = col(ed.wall_color(w));
        dashed(f.dl, {a, b}, colour, 3.0f, 8, 5);
        // A type that is not found, or one that is a plain wall, gets no letter. opening_letter
        // relies on this, as it writes T for whatever is not a window.
        if (const auto* t = walltype::type_of(w, ed.wall_types); t && t->opening != walltype::Opening::Wall)
            opening_letter(f.dl, a, b, 10, theme::pt(12), colour, t->opening);
    }
}

void paint_alignment(const FloorPlanEditor& ed, Frame& f) {
    if (!ed.align) return;
    const ImVec2 cmin = f.canvas.Min;
    const ImU32 red = col(kRed600), blue = col(kBlue600);
    // The first position of a pair is ringed in red, the second is a blue dot, and the arrow runs
    // from the first to the second.
    for (std::size_t k = 0; k < ed.align->pairs.size(); ++k) {
        const ImVec2 a = ed.to_screen(cmin, ed.align->pairs[k][0][0], ed.align->pairs[k][0][1]);
        const ImVec2 b = ed.to_screen(cmin, ed.align->pairs[k][1][0], ed.align->pairs[k][1][1]);
        f.dl->AddCircle(a, 7, red, 0, 2.0f);
        f.dl->AddCircleFilled(b, 5, blue);
        f.dl->AddLine(a, b, blue, 1.5f);
        const float l = dist(a, b);
        if (l > 0) {
            const ImVec2 back{(a.x - b.x) / l, (a.y - b.y) / l};
            // The arrowhead: the direction back to the start is turned by 36 degrees to either
            // side (cosine 0.809, sine 0.588). The barbs are a quarter of the arrow's length, so
            // 20 pixels for an arrow of 80. With both ends in one place there is no direction,
            // hence the test above.
            for (const float s : {0.587785f, -0.587785f}) {
                const ImVec2 d{back.x * 0.809017f - back.y * s, back.x * s + back.y * 0.809017f};
                f.dl->AddLine(b, {b.x + d.x * 0.25f * l, b.y + d.y * 0.25f * l}, blue, 1.5f);
            }
        }
        text(f.dl, {b.x + 8, b.y - 8}, {0, 1}, theme::pt(13), blue, std::to_string(k + 1));
    }
    // A pair of which only the first position has been set gets the same red ring, still without
    // number and arrow.
    if (ed.align->pending) f.dl->AddCircle(ed.to_screen(cmin, (*ed.align->pending)[0], (*ed.align->pending)[1]), 7, red, 0, 2.0f);
    // The preview below needs the mapping; without one, the pairs drawn so far are the whole
    // overlay.
    const std::optional<align::Similarity> sim = ed.align_similarity();
    if (!sim) return;
    // The walls and points of this floor are shown where the mapping would put them. Only the
    // drawn positions are mapped; the elements themselves stay as they are.
    for (const model::Wall& w : ed.walls) {
        if (!ed.on_current(w.floor_id)) continue;
        const align::Position a = sim->map({w.x1, w.y1}), b = sim->map({w.x2, w.y2});
        dashed(f.dl, {ed.to_screen(cmin, a[0], a[1]), ed.to_screen(cmin, b[0], b[1])}, blue, 2.0f, 6, 4);
    }
    for (const model::MeasurementPoint& p : ed.points) {
        if (!ed.on_current(p.floor_id)) continue;
        const align::Position m = sim->map({p.x, p.y});
        f.dl->AddCircle(ed.to_screen(cmin, m[0], m[1]), 6, blue, 0, 1.5f);
    }
}

// Covers the canvas outside the crop with four rectangles. With the Crop tool the cover is
// translucent and the frame gets handles; otherwise the floor's stored crop is covered in the
// background colour.
void paint_crop(const FloorPlanEditor& ed, Frame& f) {
    std::optional<model::Crop> crop;
    ImU32 cover;
    float bleed = 0;
    const bool editing = ed.tool == Tool::Crop;
    if (editing) {
        // While the tool is active the rectangle being edited is the one that counts; the floor's
        // stored crop is not used in its place.
        if (!ed.crop_edit) return;
        crop = ed.crop_edit;
        cover = col({0, 0, 0, 178});
    } else {
        const model::Floor* fl = ed.floor(ed.current_floor);
        if (!fl || !fl->crop) return;
        crop = fl->crop;
        cover = theme::visuals().extreme_bg;
        // The side strips reach one pixel into the top and bottom ones so that no seam shows
        // between them. The translucent cover of the editing mode has no overlap, as it would show
        // up as a darker line.
        bleed = 1;
    }
    const ImRect C = plan_rect(ed, f.canvas.Min, (*crop)[0], (*crop)[1], (*crop)[2], (*crop)[3]);
    const ImRect& R = f.canvas;
    // Whole pixels let neighbouring cover rectangles meet exactly, without half-covered edge
    // pixels between them.
    const float x0 = std::round(C.Min.x), x1 = std::round(C.Max.x), y0 = std::round(C.Min.y), y1 = std::round(C.Max.y);
    auto cover_rect = [&](ImVec2 a, ImVec2 b) {
        // When an edge of the crop lies beyond the canvas, the strip on that side comes out empty
        // or reversed and is skipped.
        if (b.x > a.x && b.y > a.y) f.dl->AddRectFilled(a, b, cover);
    };
    cover_rect(R.Min, {R.Max.x, y0});
    cover_rect({R.Min.x, y1}, R.Max);
    cover_rect({R.Min.x, y0 - bleed}, {x0, y1 + bleed});
    cover_rect({x1, y0 - bleed}, {R.Max.x, y1 + bleed});
    if (!editing) return;
    const ImU32 blue = col(kBlue500);
    dashed_rect(f.dl, C, blue, 1.5f, 6, 4);
    text(f.dl, {C.Min.x + 4, C.Min.y + 3}, {0, 0}, theme::pt(11), blue, "PDF-Ausschnitt");
    // The handles are 30 percent of the shorter side, within 10 to 22: a side of 50 gives 15, one
    // of 200 gives 22. t is half a bar's thickness.
    const float h = std::clamp(std::min(C.GetWidth(), C.GetHeight()) * 0.3f, 10.0f, 22.0f), t = 2.5f;
    const ImU32 edge = col({229, 229, 229, 200});
    auto bar = [&](ImVec2 a, ImVec2 b) {
        // span puts the corners in order, which the corner handles below depend on: for sx = 1
        // their first x is the larger one.
        const ImRect r = geometry::span(a, b);
        f.dl->AddRectFilled(r.Min, r.Max, IM_COL32_BLACK);
        f.dl->AddRect(r.Min, r.Max, edge, 0, 0, 1.0f);
    };
    for (const float sx : {-1.0f, 1.0f})
        for (const float sy : {-1.0f, 1.0f}) {
            const ImVec2 c{sx < 0 ? C.Min.x : C.Max.x, sy < 0 ? C.Min.y : C.Max.y};
            // From the corner the bar runs h inwards and t outwards. The outward part makes it
            // overlap with the vertical bar, so the corner is filled.
            bar({c.x + sx * t, c.y - t}, {c.x - sx * h, c.y + t});  // along the horizontal edge
            bar({c.x - t, c.y + sy * t}, {c.x + t, c.y - sy * h});  // along the vertical edge
        }
    const ImVec2 m = C.GetCenter();
    // The edge middles in the order top, bottom, left, right, each bar 2 * h long and centred on
    // its edge.
    bar({m.x - h, C.Min.y - t}, {m.x + h, C.Min.y + t});
    bar({m.x - h, C.Max.y - t}, {m.x + h, C.Max.y + t});
    bar({C.Min.x - t, m.y - h}, {C.Min.x + t, m.y + h});
    bar({C.Max.x - t, m.y - h}, {C.Max.x + t, m.y + h});
}

void paint_rect_drag(const FloorPlanEditor& ed, Frame& f) {
    if (!ed.rect_drag) return;
    // Both ends are already screen positions and are drawn without to_screen.
    const auto [s, e] = *ed.rect_drag;
    const ImU32 blue = col(kBlue500);
    if (ed.drag.kind == Drag::Kind::ScaleLine) {
        f.dl->AddLine(s, e, blue, 2.0f);
        f.dl->AddCircleFilled(s, 3.5f, blue);
        f.dl->AddCircleFilled(e, 3.5f, blue);
    } else if (ed.drag.kind == Drag::Kind::CropRect) {
        // The crop gets the same dashed frame that paint_crop draws; other rectangle drags fall
        // through to the filled box below.
        dashed_rect(f.dl, geometry::span(s, e), blue, 1.5f, 6, 4);
    } else {
        const ImRect r = geometry::span(s, e);
        f.dl->AddRectFilled(r.Min, r.Max, col({7, 16, 30, 31}));
        f.dl->AddRect(r.Min, r.Max, blue, 0, 0, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Data overlays

void paint_heat(const FloorPlanEditor& ed, Frame& f) {
    const CoverageView* cov = ed.coverage();
    // Without a heat image the level lines and their labels are left out as well.
    if (!cov || !cov->heat) return;
    const ImVec2 cmin = f.canvas.Min;
    // The white tint leaves the image's colours unchanged.
    f.dl->AddImage(cov->heat, ed.to_screen(cmin, 0, 0), ed.to_screen(cmin, 1, 1), {0, 0}, {1, 1}, IM_COL32_WHITE);
    const ImU32 line = col(theme::from_unmultiplied(51, 58, 69, 200));
    for (const auto& iso : cov->iso)
        for (const auto& s : iso.segments)
            f.dl->AddLine(ed.to_screen(cmin, s[0][0], s[0][1]), ed.to_screen(cmin, s[1][0], s[1][1]), line, 1.0f);
    // One list for the labels of all levels, so labels of different levels keep apart as well. The
    // distance is measured on the screen, which lets more labels appear as the plan is zoomed in.
    std::vector<ImVec2> placed;
    const float size = theme::pt(10);
    for (const auto& iso : cov->iso)
        for (std::size_t i = 0; i < iso.segments.size(); i += 7) {
            const auto& s = iso.segments[i];
            const ImVec2 q = ed.to_screen(cmin, (s[0][0] + s[1][0]) / 2, (s[0][1] + s[1][1]) / 2);
            if (std::any_of(placed.begin(), placed.end(), [&](ImVec2 p) { return dist(p, q) < 140; })) continue;
            placed.push_back(q);
            const float neg = -iso.level;
            // The level is negated and gets its minus sign back as text: -67.5 becomes 67.5, is
            // cut to 67 and shown as −67. Clamping comes before the cast because converting a NaN
            // or a value outside the integer's range is undefined.
            const double cut = std::isnan(neg) ? 0.0 : std::clamp<double>(std::trunc(neg), INT32_MIN, INT32_MAX);
            const std::string label = "−" + std::to_string(static_cast<std::int32_t>(cut));
            const ImVec2 ts = text_size(size, label);
            const ImVec2 m{q.x - (ts.x + 4) / 2, q.y - ts.y / 2};
            f.dl->AddRectFilled(m, {m.x + ts.x + 4, m.y + ts.y}, col({234, 234, 234, 210}), 2);
            text(f.dl, {m.x + 2, m.y}, {0, 0}, size, IM_COL32(51, 58, 69, 255), label);
        }
}

void paint_distances(const FloorPlanEditor& ed, Frame& f) {
    const model::Floor* fl = ed.floor(ed.current_floor);
    // Without the floor's width in metres there is no scale to turn plan fractions into a
    // distance.
    if (!fl || !fl->width_m || !distances_allowed(ed)) return;
    const ImVec2 cmin = f.canvas.Min;
    std::optional<std::size_t> subject;
    // A selected, visible point takes precedence over the pointer. If it is on another floor
    // nothing is drawn, even with the pointer over a point; a selected point of a hidden kind
    // leaves the choice to the pointer.
    if (ed.selection && ed.selection->kind == Selection::Kind::Point && ed.selection->index < ed.points.size() &&
        ed.point_visible(ed.points[ed.selection->index].kind)) {
        if (!ed.on_current(ed.points[ed.selection->index].floor_id)) return;
        subject = ed.selection->index;
    } else if (f.hover) {
        if (auto h = ed.hit_test_all(cmin, *f.hover); h && h->kind == Hit::Kind::Point &&
                                                      ed.point_visible(ed.points[h->index].kind) &&
                                                      ed.on_current(ed.points[h->index].floor_id))
            subject = h->index;
    }
    if (!subject) return;
    const model::MeasurementPoint& sp = ed.points[*subject];
    std::vector<std::pair<const model::MeasurementPoint*, const model::MeasurementPoint*>> pairs;
    if (sp.kind == model::PointKind::Origin) {
        for (const model::MeasurementPoint& q : ed.points) {
            if (q.kind != model::PointKind::Measurement || !ed.on_current(q.floor_id)) continue;
            // Kept in a local so that begin and end below belong to the same container.
            const auto ids = q.origin_ids();
            if (std::find(ids.begin(), ids.end(), sp.id) != ids.end()) pairs.emplace_back(&sp, &q);
        }
    } else if (sp.kind == model::PointKind::Measurement) {
        // The pairs hold the origin first in both branches, because the colour below is taken from
        // the first element. Origins that cannot be found or are on another floor are passed over.
        for (std::string_view id : sp.origin_ids())
            if (auto o = ed.point_by_id(id); o && ed.on_current(ed.points[*o].floor_id)) pairs.emplace_back(&ed.points[*o], &sp);
    }
    // x and y are fractions of different lengths, so y is converted into units of the width. On a
    // plan of 1000 by 500 the aspect is 0.5; dx = 0.3 and a y difference of 0.8 give sqrt(0.09 +
    // 0.16) = 0.5, which is 10 m at a width of 20 m.
    const double aspect = ed.plan_size.y / std::max(ed.plan_size.x, 1.0f);
    const float size = theme::pt(12);
    for (const auto& [o, q] : pairs) {
        const double dx = o->x - q->x, dy = (o->y - q->y) * aspect;
        const double d = std::sqrt(dx * dx + dy * dy) * *fl->width_m;
        const razad_shared::rssi::Rgb oc = ed.origin_colour(o->id);
        const Rgba x{oc.r, oc.g, oc.b, 255};
        const ImVec2 a = ed.to_screen(cmin, o->x, o->y), b = ed.to_screen(cmin, q->x, q->y);
        dashed(f.dl, {a, b}, col(theme::opacity(x, 80)), 1.5f, 6, 4);
        char label[48];
        // The choice is made on the unrounded distance, so 9.97 still appears with a decimal, as
        // 10.0 m.
        if (d < 10) std::snprintf(label, sizeof label, "%.1f m", d);
        else std::snprintf(label, sizeof label, "%s m", whole(d).c_str());
        const ImVec2 ts = text_size(size, label);
        const ImVec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const ImVec2 m{mid.x - (ts.x + 8) / 2, mid.y - (ts.y + 4) / 2};
        f.dl->AddRectFilled(m, {m.x + ts.x + 8, m.y + ts.y + 4}, col(theme::opacity(x, 90)), 4);
        text(f.dl, {m.x + 4, m.y + 2}, {0, 0}, size, IM_COL32_WHITE, label);
    }
}

void paint_readout(const FloorPlanEditor& ed, Frame& f) {
    const CoverageView* cov = ed.coverage();
    if (!f.hover || !cov || !cov->grid || !geometry::contains(f.canvas, *f.hover)) return;
    const CoverageView::Grid& g = *cov->grid;
    // With no columns or rows, the subtraction of 1 below would wrap around to a huge unsigned
    // number.
    if (g.columns == 0 || g.rows == 0) return;
    // From the screen back to a plan fraction: 400 pixels from the canvas edge with pan 100, zoom
    // 2 and a plan width of 600 is (400 - 100) / 2 / 600 = 0.25.
    const float fx = std::clamp((f.hover->x - f.canvas.Min.x - ed.pan.x) / ed.zoom / ed.plan_size.x, 0.0f, 1.0f);
    const float fy = std::clamp((f.hover->y - f.canvas.Min.y - ed.pan.y) / ed.zoom / ed.plan_size.y, 0.0f, 1.0f);
    if (fx >= 1 || fy >= 1) return;
    // The cells are stored row by row: with 40 columns and 20 rows, fx = 0.25 and fy = 0.5 give
    // column 10 in row 10, index 410. The minimum catches a product that rounds up to the full
    // count.
    const std::size_t i = std::min(static_cast<std::size_t>(static_cast<float>(g.columns) * fx), g.columns - 1) +
                          g.columns * std::min(static_cast<std::size_t>(static_cast<float>(g.rows) * fy), g.rows - 1);
    // A cell may hold no value, in which case there is no readout.
    if (i >= g.values.size() || !g.values[i]) return;
    const float v = *g.values[i];
    const std::string label = "Hier: " + whole(v) + " dBm";
    const float size = theme::pt(13);
    const ImVec2 ts = text_size(size, label);
    const float cx = (f.canvas.Min.x + f.canvas.Max.x) / 2, cy = f.canvas.Max.y - ed.bottom_inset - 14 - ts.y / 2;
    const float w = ts.x + 16, h = ts.y + 6;
    f.dl->AddRectFilled({cx - w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}, col(kPanel), 6);
    const razad_shared::rssi::Rgb rc = razad_shared::rssi::rssi_rgb(v, ed.threshold_dbm);
    text(f.dl, {cx, cy}, {0.5f, 0.5f}, size, IM_COL32(rc.r, rc.g, rc.b, 255), label);
}

// A mark can be drawn twice: the element as it stands in the editor in solid lines, and the
// version stored with the mark dashed. Either is left out when it does not exist or is on another
// floor.
void paint_marks(const FloorPlanEditor& ed, Frame& f) {
    const std::vector<MarkView> marks = ed.mark_views();
    if (marks.empty()) return;
    const ImVec2 cmin = f.canvas.Min;
    const float rho = 11 * f.k + 7;
    for (const MarkView& m : marks) {
        const Rgba full = marks::colour(static_cast<std::uint8_t>(m.change));
        const bool deleted = m.change == MarkView::Change::Deleted;
        // The stored version of a deleted element is drawn at full strength; for other changes it
        // is fainter.
        const ImU32 mc = col(full), stored = col(deleted ? full : theme::opacity(full, 55)), wide = col(theme::opacity(full, 45));
        switch (m.element) {
        case MarkView::Element::Wall:
            for (const model::Wall& w : ed.walls)
                if (w.id == m.id && ed.on_current(w.floor_id)) {
                    f.dl->AddLine(ed.to_screen(cmin, w.x1, w.y1), ed.to_screen(cmin, w.x2, w.y2), wide, 7);
                    break;
                }
            if (const model::Wall* w = m.stored_as<model::Wall>(); w && ed.on_current(w->floor_id))
                dashed(f.dl, {ed.to_screen(cmin, w->x1, w->y1), ed.to_screen(cmin, w->x2, w->y2)}, stored, 2.5f, 6, 4);
            break;
        case MarkView::Element::Point:
            if (auto i = ed.point_by_id(m.id); i && ed.on_current(ed.points[*i].floor_id))
                f.dl->AddCircle(ed.to_screen(cmin, ed.points[*i].x, ed.points[*i].y), rho, mc, 0, 3.0f);
            if (const model::MeasurementPoint* p = m.stored_as<model::MeasurementPoint>(); p && ed.on_current(p->floor_id)) {
                const ImVec2 c = ed.to_screen(cmin, p->x, p->y);
                // The radius is 3 less than that of the solid ring, so both can be seen when the
                // point has not moved.
                dashed(f.dl, ring(c, rho - 3, 24), stored, 2.0f, 5, 4);
                if (deleted) {
                    // The cross stays inside the dashed ring: with f.k = 1 the ring's radius is
                    // 15, h is 9 and the arms reach 9 * 1.414 = 12.7.
                    const float h = (rho - 3) * 0.6f;
                    f.dl->AddLine({c.x - h, c.y - h}, {c.x + h, c.y + h}, mc, 2.0f);
                    f.dl->AddLine({c.x - h, c.y + h}, {c.x + h, c.y - h}, mc, 2.0f);
                }
            }
            break;
        case MarkView::Element::Zone:
            for (const model::IgnoreZone& z : ed.zones)
                if (z.id == m.id && ed.on_current(z.floor_id)) {
                    const ImRect r = plan_rect(ed, cmin, z.x1, z.y1, z.x2, z.y2);
                    f.dl->AddRect(r.Min, r.Max, mc, 0, 0, 3.0f);
                    break;
                }
            if (const model::IgnoreZone* z = m.stored_as<model::IgnoreZone>(); z && ed.on_current(z->floor_id))
                dashed_rect(f.dl, plan_rect(ed, cmin, z->x1, z->y1, z->x2, z->y2), stored, 2.0f, 6, 4);
            break;
        }
    }
}

void paint_cursors(const FloorPlanEditor& ed, Frame& f) {
    if (!ed.live_active()) return;
    const float size = theme::pt(11);
    for (const RemoteCursor& c : ed.remote_cursors()) {
        // The position is in plan coordinates, so it says nothing unless the same floor is shown.
        if (c.floor_id != ed.current_floor) continue;
        const ImVec2 p = ed.to_screen(f.canvas.Min, c.x, c.y);
        const ImU32 y = IM_COL32(c.colour[0], c.colour[1], c.colour[2], 255);
        // The tip of the arrow is the exact position; the arrow keeps its size at every zoom.
        f.dl->AddTriangleFilled(p, {p.x, p.y + 16}, {p.x + 11, p.y + 11}, y);
        f.dl->AddTriangle(p, {p.x, p.y + 16}, {p.x + 11, p.y + 11}, IM_COL32_WHITE, 1.0f);
        const ImVec2 n{p.x + 12, p.y + 14};
        const ImVec2 ts = text_size(size, c.name);
        f.dl->AddRectFilled({n.x - 5, n.y - 2}, {n.x + ts.x + 5, n.y + ts.y + 2}, y, 4);
        text(f.dl, n, {0, 0}, size, IM_COL32_WHITE, c.name);
    }
}

void paint_analysis(const FloorPlanEditor& ed, Frame& f) {
    const CoverageView* cov = ed.coverage();
    if (!cov) return;
    const ImVec2 cmin = f.canvas.Min;
    // Both limits together keep u between 0.6 and 2, so marks and labels stop growing long before
    // f.k reaches 12.
    const float u = std::min(std::clamp(f.k, 0.6f, 12.0f), 2.0f);
    if (ed.show_labels && distances_allowed(ed)) {
        std::vector<std::pair<PlanPos, int>> seen;
        ImFont* body = theme::font(theme::TextStyle::Body);
        const float size = 10 * u;
        for (const CoverageView::Comparison& c : cov->comparisons) {
            int n = 0;
            // Counts the labels already placed at exactly this position. The first finds no entry
            // and adds one with count 1, the second gets n = 1 and raises the count to 2, so the
            // offsets are 28, 41, 54 and the labels stack downwards.
            for (auto& [pos, count] : seen)
                if (pos[0] == c.x && pos[1] == c.y) n = count++;
            if (n == 0) seen.push_back({{c.x, c.y}, 1});
            const float o = 28 + 13.0f * static_cast<float>(n);
            char label[48];
            // The sign is printed for increases too: 4.6 becomes +5.
            std::snprintf(label, sizeof label, "Δ %+.0f dB", std::nearbyint(c.delta));
            const ImVec2 ts = body->CalcTextSizeA(size, FLT_MAX, 0, label);
            const ImVec2 at = ed.to_screen(cmin, c.x, c.y);
            const ImVec2 m{at.x - (ts.x + 8) / 2, at.y + o * u - (ts.y + 4) / 2};
            // Up to 6 dB either way counts as agreement and is green; above that the label is
            // blue, below -6 it is red.
            const Rgba fill = std::fabs(c.delta) <= 6 ? Rgba{20, 147, 67, 230}
                              : c.delta > 6          ? Rgba{33, 89, 212, 230}
                                                     : Rgba{198, 34, 34, 230};
            f.dl->AddRectFilled(m, {m.x + ts.x + 8, m.y + ts.y + 4}, col(fill), 3);
            f.dl->AddText(body, size, {m.x + 4, m.y + 2}, IM_COL32_WHITE, label);
            f.dl->AddRectFilled({m.x - 5 * u, m.y}, {m.x - 2 * u, m.y + ts.y + 4}, c.strip, 1);
        }
    }
    const ImU32 amber = col(kAmber600);
    // hints and served belong together by index; the shorter list sets the end, so neither is read
    // past its last entry.
    for (std::size_t i = 0; i < std::min(cov->hints.size(), cov->served.size()); ++i) {
        const ImVec2 a = ed.to_screen(cmin, cov->hints[i][0], cov->hints[i][1]);
        const ImVec2 b = ed.to_screen(cmin, cov->served[i][0], cov->served[i][1]);
        const float l = dist(a, b);
        const ImVec2 v = l > 0 ? ImVec2{(b.x - a.x) / l, (b.y - a.y) / l} : ImVec2{b.x - a.x, b.y - a.y};
        // The line starts on the ring's edge, 11 * u from its centre, and so does not run through
        // the R? inside.
        dashed(f.dl, {{a.x + v.x * 11 * u, a.y + v.y * 11 * u}, b}, amber, 1.5f, 6, 4);
        dashed(f.dl, ring(a, 11 * u, 32), amber, 2.0f, 4, 3);
        // The index is compared with selected_hint, so the chosen proposal stands out by its white
        // letters.
        text(f.dl, a, {0.5f, 0.5f}, 10 * u, ed.selected_hint == i ? IM_COL32_WHITE : amber, "R?");
    }
}

}  // namespace razad_planer::painting
