// The two-point re-alignment of a replaced plan: collecting the pairs, the similarity, applying it
// as one undo step, and the windows "Plan abgleichen" and "Neuer Plan – abgleichen?".
#include "planer/editor/align.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace align {

// Finds the rotation, uniform scale and shift that carry the two old places onto the two new ones.
// Plan positions run from 0 to 1 on both axes, so y is first multiplied by height / width. Both
// axes then count in plan widths, and angles are true: a 2000 by 1000 plan has k = 0.5.
std::optional<Similarity> Similarity::from_pairs(const std::vector<std::array<Position, 2>>& pairs,
                                                 double plan_width, double plan_height) {
    if (pairs.size() != 2) return std::nullopt;
    const double k = plan_height / std::max(plan_width, 1.0);
    const Position &a1 = pairs[0][0], &b1 = pairs[0][1], &a2 = pairs[1][0], &b2 = pairs[1][1];
    const double dax = a2[0] - a1[0], day = (a2[1] - a1[1]) * k;
    const double dbx = b2[0] - b1[0], dby = (b2[1] - b1[1]) * k;
    const double l = dax * dax + day * day;
    // Two old places that practically coincide fix neither scale nor angle, and the divisions
    // below would blow up. The limit is a squared distance, so it means 0.00001 of the plan width.
    if (l < 1e-10) return std::nullopt;
    Similarity s;
    s.k = k;
    // The new direction divided by the old one, as complex numbers. Old (0.4, 0) and new (0.2, 0)
    // give a = 0.5 and b = 0, half the size. Old (0.4, 0) and new (0, 0.4) give a = 0 and b = 1, a
    // quarter turn.
    s.a = (dax * dbx + day * dby) / l;
    s.b = (dax * dby - day * dbx) / l;
    // The shift is chosen so that the first pair fits exactly; the second then follows from a and
    // b. ty is in the stretched y, which is why map divides by k only at the end.
    s.tx = b1[0] - (s.a * a1[0] - s.b * a1[1] * k);
    s.ty = b1[1] * k - (s.b * a1[0] + s.a * a1[1] * k);
    return s;
}

// Does not clamp, so a result may lie outside 0 to 1, and the caller decides what to do with it.
Position Similarity::map(Position p) const {
    const double y = p[1] * k;
    return {a * p[0] - b * y + tx, (b * p[0] + a * y + ty) / k};
}

double Similarity::scale() const { return std::sqrt(a * a + b * b); }
// A positive angle turns clockwise on the screen, because y runs downwards.
double Similarity::angle_deg() const { return std::atan2(b, a) * 57.29577951308232; }

}  // namespace align

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

// Starts from an empty state, so pairs already collected are discarded.
void FloorPlanEditor::start_align() {
    align = align::AlignState{};
    say("Plan abgleichen: eine Stelle der alten Lage anklicken (Punkt oder Wandende).");
}

std::array<double, 2> FloorPlanEditor::align_snap(ImVec2 canvas_min, ImVec2 screen) const {
    // Hides the member of the same name within this method and takes no canvas corner, since it
    // captures it.
    auto to_screen = [&](double x, double y) {
        return ImVec2{canvas_min.x + pan.x + static_cast<float>(x) * plan_size.x * zoom,
                      canvas_min.y + pan.y + static_cast<float>(y) * plan_size.y * zoom};
    };
    std::optional<std::array<double, 2>> best;
    float best_d = 14.0f;
    auto consider = [&](double x, double y) {
        const ImVec2 s = to_screen(x, y);
        const float d = std::hypot(s.x - screen.x, s.y - screen.y);
        // The first candidate may lie exactly at the limit of 14, later ones must be strictly
        // closer. On a tie the earlier one stays, so a measurement point wins over a wall end at
        // the same spot.
        if (d <= best_d && (!best || d < best_d)) {
            best = {x, y};
            best_d = d;
        }
    };
    for (const model::MeasurementPoint& p : points)
        if (on_current(p.floor_id)) consider(p.x, p.y);
    for (const model::Wall& w : walls)
        if (on_current(w.floor_id)) {
            consider(w.x1, w.y1);
            consider(w.x2, w.y2);
        }
    if (best) return *best;
    return {clamp01((screen.x - canvas_min.x - pan.x) / (plan_size.x * zoom)),
            clamp01((screen.y - canvas_min.y - pan.y) / (plan_size.y * zoom))};
}

// Clicks alternate between the old and the new place, and pending holds the old one in between.
// Once two pairs exist, further clicks are ignored.
void FloorPlanEditor::align_click(ImVec2 canvas_min, ImVec2 screen) {
    if (!align || align->pairs.size() >= 2) return;
    if (!align->pending) {
        align->pending = align_snap(canvas_min, screen);
        say("Jetzt dieselbe Stelle im neuen Plan anklicken.");
        return;
    }
    // Not snapped: points and walls still lie in their old position until apply_align, so they
    // would pull the new place back to the old one.
    const align::Position fresh{clamp01((screen.x - canvas_min.x - pan.x) / (plan_size.x * zoom)),
                                clamp01((screen.y - canvas_min.y - pan.y) / (plan_size.y * zoom))};
    align->pairs.push_back({*align->pending, fresh});
    align->pending.reset();
    say(align->pairs.size() == 1 ? "Zweite Stelle der alten Lage anklicken, möglichst weit von der ersten entfernt."
                                 : "Vorschau prüfen, dann „Übernehmen“.");
}

// Empty until both pairs are complete, and also when the two old places are too close together.
std::optional<align::Similarity> FloorPlanEditor::align_similarity() const {
    if (!align) return std::nullopt;
    return align::Similarity::from_pairs(align->pairs, plan_size.x, plan_size.y);
}

void FloorPlanEditor::apply_align(const align::Similarity& sim) {
    // One step for all of it: points, walls, zones and the plan width come back together, each
    // zone and the width only where nothing changed them after the alignment.
    const std::vector<model::IgnoreZone> zones_before = zones;
    const model::Floor* shown = floor(current_floor);
    // Read before the width is recalculated below, as the undo step needs the old value.
    const std::optional<double> width_before = shown ? shown->width_m : std::nullopt;
    push_undo();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!on_current(points[i].floor_id)) continue;
        model::MeasurementPoint& p = points.edit(i);
        const auto m = sim.map({p.x, p.y});
        // Points are kept on the plan, even if that shifts one that would land beyond the border.
        p.x = clamp01(m[0]);
        p.y = clamp01(m[1]);
    }
    for (std::size_t i = 0; i < walls.size(); ++i) {
        if (!on_current(walls[i].floor_id)) continue;
        model::Wall& w = walls.edit(i);
        const auto a = sim.map({w.x1, w.y1}), b = sim.map({w.x2, w.y2});
        // Wall ends are not clamped: pulling in just one end would change the wall's direction and
        // length.
        w.x1 = a[0], w.y1 = a[1], w.x2 = b[0], w.y2 = b[1];
    }
    for (model::IgnoreZone& z : zones) {
        if (!on_current(z.floor_id)) continue;
        const auto a = sim.map({z.x1, z.y1}), b = sim.map({z.x2, z.y2});
        // A rotation can swap which corner is the smaller one, so the corners are ordered again. A
        // zone stays parallel to the axes: it becomes the box around its two mapped corners, not a
        // turned rectangle.
        z.x1 = clamp01(std::min(a[0], b[0]));
        z.y1 = clamp01(std::min(a[1], b[1]));
        z.x2 = clamp01(std::max(a[0], b[0]));
        z.y2 = clamp01(std::max(a[1], b[1]));
    }
    // After an applied alignment: the waiting list, the width in metres, the message.
    std::erase(align_waiting, current_floor);
    const double s = sim.scale();
    if (model::Floor* f = floor(current_floor); f && s > 1e-6 && f->width_m) {
        // When the drawing shrinks on the new plan, that plan covers more metres. With a scale of
        // 0.5, a width of 20 m becomes 40 m. The check on s above keeps the division away from
        // zero.
        f->width_m = std::clamp(*f->width_m / s, 0.5, 100000.0);
        floors_dirty = true;
    }
    step_changed_zones(zones_before);
    step_changed_width(current_floor, width_before);
    align.reset();
    say("Abgeglichen (Strg+Z macht es rückgängig).", About::Step);
    mark_changed();
}

void FloorPlanEditor::align_window() {
    if (!align) return;
    const std::optional<align::Similarity> sim = align_similarity();
    // The buttons only set flags that are acted on after End, so the state does not change while
    // the window is still being built from it.
    bool take = false, restart = false, cancel = false;
    if (ImGui::Begin("Plan abgleichen###align", nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::window_shadow();
        const std::size_t done = align->pairs.size();
        ImGui::TextUnformatted(done >= 1 ? "✓ Stelle 1: alte Lage, dann neue Lage" : "• Stelle 1: alte Lage, dann neue Lage");
        ImGui::TextUnformatted(done >= 2 ? "✓ Stelle 2: alte Lage, dann neue Lage" : "• Stelle 2: alte Lage, dann neue Lage");
        if (sim) {
            char line[96];
            std::snprintf(line, sizeof line, "Massstab %.3f · Drehung %+.1f°", sim->scale(), sim->angle_deg());
            ImGui::TextUnformatted(line);
        }
        widgets::small_text("Alte Stellen rasten an Punkten und Wandenden ein. Gilt für Punkte, Wände und ignorierte "
                            "Bereiche dieser Etage.",
                            theme::visuals().weak_text_colour());
        // If the two old places were too close, this stays disabled even with both pairs set. As
        // align_click takes no more clicks then, starting again or cancelling is the way on.
        ImGui::BeginDisabled(!sim);
        take = widgets::button("Übernehmen");
        ImGui::EndDisabled();
        ImGui::SameLine();
        restart = widgets::button("Neu beginnen");
        ImGui::SameLine();
        cancel = widgets::button("Abbrechen");
    }
    // ImGui requires End even when Begin returned false.
    ImGui::End();
    if (take && sim) {
        apply_align(*sim);
    } else if (restart) {
        align = align::AlignState{};
    } else if (cancel) {
        // The floor stays in align_waiting if it was there, so replaced_window can offer it again.
        align.reset();
        message.reset();
    }
}

void FloorPlanEditor::replaced_window() {
    // Stays away while an alignment runs or import pages are present.
    if (align_waiting.empty() || align || import_pages) return;
    struct Row {
        std::string id, name;
        bool has_width;
    };
    std::vector<Row> rows;
    // Ids whose floor no longer exists get no row. If no row is left at all, the list is emptied
    // below. The rows hold copies, so they do not depend on the list that the buttons change.
    for (const std::string& id : align_waiting)
        if (const model::Floor* f = floor(id)) rows.push_back({id, f->name, f->width_m.has_value()});
    if (rows.empty()) {
        align_waiting.clear();
        return;
    }
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos({vp->WorkPos.x + vp->WorkSize.x / 2, vp->WorkPos.y + pt(48)}, ImGuiCond_Always, {0.5f, 0});
    bool all = false;
    std::optional<std::string> fits, start;
    if (ImGui::Begin("Neuer Plan – abgleichen?###replaced", nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
        widgets::window_shadow();
        widgets::small_text("Punkte, Wände und Bereiche liegen noch auf dem alten Plan. Mit zwei Stellen alt → neu "
                            "passt der Abgleich alles ein (auch den Massstab).",
                            theme::visuals().text_colour());
        ImGui::Dummy({0, pt(4)});
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(4), pt(2)});
        if (ImGui::BeginTable("rows", 3)) {
            for (const Row& r : rows) {
                // Every row has the same button labels, so the floor id keeps their ImGui ids
                // apart.
                ImGui::PushID(r.id.c_str());
                ImGui::TableNextColumn();
                ImGui::AlignTextToFramePadding();
                widgets::text(r.name, theme::visuals().text_colour(), 0, true);
                ImGui::TableNextColumn();
                if (widgets::button("Abgleichen")) start = r.id;
                ImGui::TableNextColumn();
                if (ImGui::SmallButton("Passt so")) fits = r.id;
                widgets::hover_text(r.has_width ? "Lage stimmt bereits; Massstab bleibt" : "Lage stimmt bereits");
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        if (rows.size() >= 2) all = ImGui::SmallButton("Alle passen so");
    }
    ImGui::End();
    // The list is changed only now, after the table has been drawn.
    if (all) align_waiting.clear();
    if (fits) std::erase(align_waiting, *fits);
    if (start) {
        // The floor must be switched first, because the clicks, the snapping and apply_align all
        // work on the shown floor. It stays on the waiting list until apply_align removes it.
        switch_floor(*start);
        start_align();
    }
}

}  // namespace razad_planer
