// The canvas view: the mapping between plan positions and the screen, the visible area of the
// shown floor, fitting, keeping the picture steady on a resize, zooming about a point, the marker
// scale, the plan's colour under a position, and the lookup of points by id and of colours.
#include <algorithm>
#include <cmath>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "shared/rssi.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;

namespace {

// How many frames a fit keeps following the bars over the canvas after their heights last changed.
constexpr int kFitFollowFrames = 10;

// Whether the view is still the one the fit gave.
bool shows(const FloorPlanEditor::FitFollow& f, float zoom, ImVec2 pan) {
    return zoom == f.zoom && pan.x == f.pan.x && pan.y == f.pan.y;
}

}  // namespace

ImVec2 FloorPlanEditor::to_screen(ImVec2 canvas_min, double x, double y) const {
    return {canvas_min.x + pan.x + zoom * (static_cast<float>(x) * plan_size.x),
            canvas_min.y + pan.y + zoom * (static_cast<float>(y) * plan_size.y)};
}

ImVec2 FloorPlanEditor::layer_origin(ImVec2 canvas_min) const {
    // Up and left of the plan's corner by a margin: what lies within it keeps positive
    // coordinates, in which text goes to whole points the same way as on the screen.
    constexpr float kMargin = 1024;
    return {std::floor(canvas_min.x + pan.x) - kMargin, std::floor(canvas_min.y + pan.y) - kMargin};
}

PlanPos FloorPlanEditor::to_plan(ImVec2 canvas_min, ImVec2 s) const {
    const double x = (static_cast<double>(s.x) - canvas_min.x - pan.x) / zoom / plan_size.x;
    const double y = (static_cast<double>(s.y) - canvas_min.y - pan.y) / zoom / plan_size.y;
    return {std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0, std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0.0};
}

model::Crop FloorPlanEditor::visible_area() const {
    const model::Floor* f = floor(current_floor);
    if (!f || !f->crop) return {0, 0, 1, 1};
    const model::Crop& c = *f->crop;
    // A crop stored with its corners the wrong way round counts with them ordered.
    return {std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
}

bool FloorPlanEditor::in_visible_area(double x, double y) const {
    const model::Crop v = visible_area();
    return x >= v[0] && x <= v[2] && y >= v[1] && y <= v[3];
}

PlanPos FloorPlanEditor::clamp_to_visible(PlanPos p) const {
    const model::Crop v = visible_area();
    return {std::clamp(p[0], v[0], v[2]), std::clamp(p[1], v[1], v[3])};
}

void FloorPlanEditor::fit_view(ImVec2 canvas_size) {
    // Into the part of the canvas that the bars above and below leave free (the whole canvas where
    // they would leave too little of it).
    float top = std::max(top_inset, 0.0f), bottom = std::max(bottom_inset, 0.0f);
    if (canvas_size.y - top - bottom <= 20) top = bottom = 0;
    const ImVec2 size{canvas_size.x, canvas_size.y - top - bottom};
    const model::Floor* f = floor(current_floor);
    if (f && f->crop) {
        const model::Crop& c = *f->crop;
        const float ex = std::max(static_cast<float>(c[2] - c[0]) * plan_size.x, 1.0f);
        const float ey = std::max(static_cast<float>(c[3] - c[1]) * plan_size.y, 1.0f);
        zoom = std::max(std::min(size.x / ex, size.y / ey) * 0.92f, 0.01f);
        const float cx = static_cast<float>((c[0] + c[2]) / 2) * plan_size.x;
        const float cy = static_cast<float>((c[1] + c[3]) / 2) * plan_size.y;
        pan = {size.x / 2 - zoom * cx, top + size.y / 2 - zoom * cy};
    } else {
        zoom = std::max(std::min(size.x / plan_size.x, size.y / plan_size.y) * 0.92f, 0.01f);
        pan = {(size.x - zoom * plan_size.x) / 2, top + (size.y - zoom * plan_size.y) / 2};
    }
    fit_pending = false;
    fit_follow = FitFollow{top_inset, bottom_inset, zoom, pan, kFitFollowFrames};
}

void FloorPlanEditor::follow_insets() {
    if (!fit_follow || fit_pending) return;
    FitFollow& f = *fit_follow;
    if (!shows(f, zoom, pan) || f.frames <= 0) {
        fit_follow.reset();
        return;
    }
    if (std::abs(top_inset - f.top) > 0.5f || std::abs(bottom_inset - f.bottom) > 0.5f) fit_pending = true;
    else --f.frames;
    // The bars settle over frames of their own: draw them without waiting for input.
    widgets::request_repaint();
}

void FloorPlanEditor::rescale_view(ImVec2 size) {
    // A resize keeps a fitted view fitted: it is not the user moving the plan.
    const bool fitted = fit_follow && shows(*fit_follow, zoom, pan);
    if (last_canvas_size) {
        const ImVec2 l = *last_canvas_size;
        const float moved = std::hypot(size.x - l.x, size.y - l.y);
        if (moved > 0.5f && size.x > 20 && size.y > 20 && l.x > 20 && l.y > 20) {
            const float f = std::min(size.x / l.x, size.y / l.y);
            const float z = std::clamp(f * zoom, 0.02f, 40.0f);
            const float r = z / zoom;
            pan = {size.x / 2 - r * (l.x / 2 - pan.x), size.y / 2 - r * (l.y / 2 - pan.y)};
            zoom = z;
        }
    }
    last_canvas_size = size;
    if (fitted) fit_follow->zoom = zoom, fit_follow->pan = pan;
}

void FloorPlanEditor::zoom_about(float factor, ImVec2 q) {
    const float z = std::clamp(factor * zoom, 0.02f, 40.0f);
    const float r = z / zoom;
    pan = {q.x - r * (q.x - pan.x), q.y - r * (q.y - pan.y)};
    zoom = z;
}

float FloorPlanEditor::point_scale() const {
    const float h = std::isnan(plan_size.y) ? plan_size.x : plan_size.y;
    const float k = std::max(plan_size.x, h) * zoom / 1000.0f * marker_scale;
    return std::isnan(k) ? 0.1f : std::clamp(k, 0.1f, 12.0f);
}

std::optional<std::array<std::uint8_t, 4>> FloorPlanEditor::bg_at(ImVec2 canvas_min, ImVec2 screen) const {
    auto it = plan_pixels.find(current_floor);
    if (it == plan_pixels.end() || it->second.width == 0 || it->second.height == 0) return std::nullopt;
    const PixelCopy& img = it->second;
    const PlanPos f = to_plan(canvas_min, screen);
    const std::size_t col = std::min(static_cast<std::size_t>(f[0] * static_cast<double>(img.width)), img.width - 1);
    const std::size_t row = std::min(static_cast<std::size_t>(f[1] * static_cast<double>(img.height)), img.height - 1);
    const std::size_t at = (col + img.width * row) * 4;
    if (at + 3 >= img.pixels.size()) return std::nullopt;
    return std::array<std::uint8_t, 4>{img.pixels[at], img.pixels[at + 1], img.pixels[at + 2], img.pixels[at + 3]};
}

const PointIndex& FloorPlanEditor::point_index() const {
    PointIndex& ix = point_index_;
    if (ix.revision == revision && ix.size == points.size()) return ix;
    ix.by_id.clear();
    ix.origin_number.clear();
    std::size_t origins = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const model::MeasurementPoint& p = points[i];
        ix.by_id.try_emplace(p.id, i);
        if (p.kind == model::PointKind::Origin) ix.origin_number.try_emplace(p.id, origins++);
    }
    ix.revision = revision;
    ix.size = points.size();
    return ix;
}

std::optional<std::size_t> FloorPlanEditor::point_by_id(std::string_view id) const {
    bool stale = false;
    const std::optional<std::size_t> at = find_point(point_index(), id, stale);
    if (stale) point_index_.revision = ~std::uint64_t{0};
    return at;
}

std::optional<std::size_t> FloorPlanEditor::find_point(const PointIndex& ix, std::string_view id, bool& stale) const {
    if (auto it = ix.by_id.find(std::string(id)); it != ix.by_id.end() && it->second < points.size() &&
                                                  points[it->second].id == id)
        return it->second;
    // The list changed without a new revision (a loaded project starts again at 0): search.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].id == id) {
            stale = true;
            return i;
        }
    return std::nullopt;
}

razad_shared::rssi::Rgb FloorPlanEditor::origin_colour(std::string_view origin_id) const {
    const PointIndex& ix = point_index();
    if (auto it = ix.origin_number.find(std::string(origin_id)); it != ix.origin_number.end()) {
        // The index is known; check it against the list before trusting it.
        if (auto at = point_by_id(origin_id); at && points[*at].kind == model::PointKind::Origin)
            return model::origin_palette(it->second);
    }
    std::size_t n = 0;
    for (const model::MeasurementPoint& p : points) {
        if (p.kind != model::PointKind::Origin) continue;
        if (p.id == origin_id) return model::origin_palette(n);
        ++n;
    }
    return model::origin_palette(0);
}

namespace {

theme::Rgba lifted(std::array<std::uint8_t, 3> c) {
    const float l = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    if (l >= 110) return {c[0], c[1], c[2], 255};
    const float k = (110 - l) / std::max(255 - l, 1.0f);
    auto up = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::round(v + (255 - v) * k), 0.0f, 255.0f));
    };
    return {up(c[0]), up(c[1]), up(c[2]), 255};
}

theme::Rgba material_colour(model::WallMaterial m) {
    static constexpr std::array<theme::Rgba, 6> colours{{{203, 213, 225, 255},
                                                         {103, 232, 249, 255},
                                                         {217, 151, 87, 255},
                                                         {234, 108, 76, 255},
                                                         {148, 163, 184, 255},
                                                         {196, 181, 253, 255}}};
    return colours[static_cast<std::size_t>(m) % colours.size()];
}

}  // namespace

theme::Rgba FloorPlanEditor::wall_color(const model::Wall& wall) const {
    return wall_color(wall, razad_shared::walltype::type_of(wall, wall_types));
}

theme::Rgba FloorPlanEditor::wall_color(const model::Wall& wall, const razad_shared::walltype::WallType* type) {
    if (type) return lifted(type->color);
    return material_colour(wall.material);
}

theme::Rgba FloorPlanEditor::tool_color() const {
    if (const auto* t = wall_type_by_id(wall_tool_type)) return lifted(t->color);
    return material_colour(wall_tool_material);
}

}  // namespace razad_planer
