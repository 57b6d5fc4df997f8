#include "planer/canvas/canvas.h"

#include <algorithm>

#include "basis/theme.h"
#include "planer/editor/lib.h"

namespace razad_planer::canvas {

namespace theme = razad_basis::theme;
using theme::pt;

void fit(FloorPlanEditor& ed, ImVec2 size, float top, float bottom) {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    if (const model::Floor* f = ed.floor(ed.current_floor); f && f->crop)
        x1 = (*f->crop)[0], y1 = (*f->crop)[1], x2 = (*f->crop)[2], y2 = (*f->crop)[3];
    const float margin = pt(16);
    const float w = std::max(size.x - 2 * margin, 1.0f), h = std::max(size.y - top - bottom - 2 * margin, 1.0f);
    const float pw = static_cast<float>(x2 - x1) * ed.plan_size.x, ph = static_cast<float>(y2 - y1) * ed.plan_size.y;
    ed.zoom = std::clamp(std::min(w / std::max(pw, 1.0f), h / std::max(ph, 1.0f)), 0.02f, 40.0f);
    ed.pan = {margin + (w - pw * ed.zoom) / 2 - static_cast<float>(x1) * ed.plan_size.x * ed.zoom,
              top + margin + (h - ph * ed.zoom) / 2 - static_cast<float>(y1) * ed.plan_size.y * ed.zoom};
}

void canvas(FloorPlanEditor& ed, ImVec2 min, ImVec2 max, bool /*editable*/) {
    const ImVec2 size{max.x - min.x, max.y - min.y};
    if (ed.fit_pending || !ed.last_canvas_size) {
        fit(ed, size, ed.top_inset, ed.bottom_inset);
        ed.fit_pending = false;
    } else if (ed.last_canvas_size->x != size.x || ed.last_canvas_size->y != size.y) {
        // Keep the picture steady: the centre stays where it was.
        ed.pan.x += (size.x - ed.last_canvas_size->x) / 2;
        ed.pan.y += (size.y - ed.last_canvas_size->y) / 2;
    }
    ed.last_canvas_size = size;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const bool dark = theme::visuals().dark_mode;
    painter->AddRectFilled(min, max, dark ? IM_COL32(24, 26, 30, 255) : IM_COL32(226, 230, 236, 255));
    const ImVec2 a{min.x + ed.pan.x, min.y + ed.pan.y};
    const ImVec2 b{a.x + ed.plan_size.x * ed.zoom, a.y + ed.plan_size.y * ed.zoom};
    painter->PushClipRect(min, max, true);
    if (ed.plan_texture) {
        auto mono = ed.mono_textures.find(ed.current_floor);
        ImTextureID id = ed.mono_plan && mono != ed.mono_textures.end() ? mono->second.id() : ed.plan_texture.id();
        painter->AddImage(id, a, b);
    } else {
        painter->AddRectFilled(a, b, IM_COL32_WHITE);
        painter->AddRect(a, b, IM_COL32(148, 163, 184, 255));
    }
    painter->PopClipRect();

    // The state of the plan image.
    std::string status;
    const model::Floor* f = ed.floor(ed.current_floor);
    switch (ed.plan_state.kind) {
    case PlanState::Kind::Loading:
        status = "Grundriss wird geladen …";
        break;
    case PlanState::Kind::Failed:
        status = "Grundriss nicht ladbar: " + ed.plan_state.error;
        break;
    case PlanState::Kind::Empty:
        if (f && f->plan_name)
            status = "Plan „" + *f->plan_name + "“ ist nicht mehr vorhanden. Bitte über „Plan hochladen…“ neu hochladen.";
        else if (ed.walls.empty() && ed.points.empty())
            status = "Kein Grundriss hochgeladen. Wände und Messpunkte lassen sich trotzdem setzen.";
        break;
    case PlanState::Kind::Ready:
        break;
    }
    if (!status.empty()) {
        const ImVec2 text = ImGui::CalcTextSize(status.c_str());
        const ImVec2 at{(min.x + max.x - text.x) / 2, min.y + ed.top_inset + pt(24)};
        painter->AddRectFilled({at.x - pt(10), at.y - pt(6)}, {at.x + text.x + pt(10), at.y + text.y + pt(6)},
                               IM_COL32(0, 0, 0, 170), pt(6));
        painter->AddText(at, IM_COL32_WHITE, status.c_str());
    }
}

}  // namespace razad_planer::canvas
