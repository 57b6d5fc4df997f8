// The crop rectangle of a floor: its handles while it is edited, confirming it and storing it.
#include <algorithm>
#include <cmath>
#include <imgui_internal.h>

#include "planer/canvas/geometry.h"
#include "planer/editor/lib.h"

namespace razad_planer {

std::optional<std::uint8_t> FloorPlanEditor::crop_handle_at(ImVec2 cmin, ImVec2 pos) const {
    if (!crop_edit) return std::nullopt;
    const model::Crop& c = *crop_edit;
    const ImRect r = geometry::span(to_screen(cmin, c[0], c[1]), to_screen(cmin, c[2], c[3]));
    const std::uint8_t bits = geometry::handle_bits(r, pos, 9);
    return bits ? std::optional(bits) : std::nullopt;
}

void FloorPlanEditor::set_crop(std::optional<model::Crop> crop) {
    model::Floor* f = floor(current_floor);
    if (!f || f->crop == crop) return;
    f->crop = crop;
    mark_floors_changed();
}

void FloorPlanEditor::confirm_crop(ImRect canvas) {
    if (!crop_edit) return;
    model::Crop c = *crop_edit;
    crop_edit.reset();
    for (double& v : c) v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    const model::Crop n{std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]), std::max(c[1], c[3])};
    if (n[2] - n[0] < 0.02 || n[3] - n[1] < 0.02) return;
    set_crop(n);
    const float w = plan_size.x, h = plan_size.y;
    const ImVec2 size = canvas.GetSize();
    zoom = std::max(std::min(size.x / std::max(static_cast<float>(n[2] - n[0]) * w, 1.0f),
                             size.y / std::max(static_cast<float>(n[3] - n[1]) * h, 1.0f)) *
                        0.92f,
                    0.01f);
    const float cx = static_cast<float>((n[0] + n[2]) / 2), cy = static_cast<float>((n[1] + n[3]) / 2);
    pan = {size.x / 2 - cx * w * zoom, size.y / 2 - cy * h * zoom};
    tool = Tool::Select;
    say("PDF-Ausschnitt übernommen.");
}

}  // namespace razad_planer
