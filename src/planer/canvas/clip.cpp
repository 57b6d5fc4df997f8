// Copy, paste and delete of the selected walls and points; paste puts copies at the same plan
// positions on the floor shown when pasting.
#include "planer/canvas/clip.h"

#include <algorithm>
#include <map>

#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace {

// The entries copy and delete act on: the several selected, else the single selection.
std::vector<Selection> acted_on(const FloorPlanEditor& ed) {
    if (!ed.selected.empty()) return ed.selected;
    if (ed.selection) return {*ed.selection};
    return {};
}

}  // namespace

// Works on positions first and copies elements only at the end: each marked wall brings in the
// indices group_of returns for it, and positions past the end of a list are skipped.
void FloorPlanEditor::copy_selection() {
    std::vector<std::size_t> wall_ix;
    std::vector<model::MeasurementPoint> copied_points;
    for (const Selection& s : acted_on(*this)) {
        if (s.kind == Selection::Kind::Wall && s.index < walls.size()) {
            for (std::size_t i : group_of(s.index)) wall_ix.push_back(i);
        } else if (s.kind == Selection::Kind::Point && s.index < points.size()) {
            copied_points.push_back(points[s.index]);
        }
    }
    // Two marked walls of one group each add that group, so 4, 5, 4, 5 must shrink to 4, 5 or the
    // clip would hold walls twice. Sorting comes first because unique drops only neighbouring
    // equals.
    std::sort(wall_ix.begin(), wall_ix.end());
    wall_ix.erase(std::unique(wall_ix.begin(), wall_ix.end()), wall_ix.end());
    if (wall_ix.empty() && copied_points.empty()) {
        say("Nichts markiert zum Kopieren.");
        // Returning here leaves the clip from an earlier copy untouched.
        return;
    }
    Clip c;
    for (std::size_t i : wall_ix) c.walls.push_back(walls[i]);
    c.points = std::move(copied_points);
    message = "Kopiert: " + razad_shared::text::counted(c.walls.size(), "Wandstück", "Wandstücke") + ", " +
              razad_shared::text::counted(c.points.size(), "Punkt", "Punkte") + ". Etage wählen und Strg+V.";
    *clip = std::move(c);
}

// The clip is only read, so it can be pasted repeatedly; each paste gives the copies new ids and
// puts them on current_floor.
void FloorPlanEditor::paste() {
    push_undo();
    std::map<std::string, std::string> groups;
    std::vector<Selection> pasted;
    for (const model::Wall& w : clip->walls) {
        // At the limit the remaining walls are dropped, but the points below are still pasted.
        if (walls.size() >= kWallLimit) break;
        model::Wall copy = w;
        copy.id = razad_platform::new_uuid_v4();
        copy.floor_id = current_floor;
        if (w.group) {
            // Maps each old group id to one new id per paste: the first wall of a group creates it
            // and later ones reuse it, so the copies stay grouped together but apart from their
            // originals.
            auto [it, fresh] = groups.try_emplace(*w.group);
            if (fresh) it->second = razad_platform::new_uuid_v4();
            copy.group = it->second;
        }
        walls.push_back(std::move(copy));
        pasted.push_back(Selection{Selection::Kind::Wall, walls.size() - 1});
    }
    for (const model::MeasurementPoint& p : clip->points) {
        model::MeasurementPoint copy = p;
        copy.id = razad_platform::new_uuid_v4();
        // Asked against the list as it grows, so the label for the second pasted point already
        // takes the first into account.
        copy.label = measure::next_label(points, p.kind);
        copy.floor_id = current_floor;
        copy.measurements.clear();
        copy.best_rssi_dbm.reset();
        copy.repeater_level.reset();
        points.push_back(std::move(copy));
        pasted.push_back(Selection{Selection::Kind::Point, points.size() - 1});
    }
    say(razad_shared::text::counted(pasted.size(), "Element eingefügt", "Elemente eingefügt") +
        " (Messpunkte ohne Messwerte).",
        About::Step);
    // The last pasted element becomes the single selection; the multiple selection is filled only
    // from two elements up.
    selection = pasted.empty() ? std::nullopt : std::optional(pasted.back());
    if (pasted.size() >= 2) selected = std::move(pasted);
    else selected.clear();
    mark_changed();
}

void FloorPlanEditor::delete_selection() {
    // Taken as a copy before the selections are cleared, since acted_on reads both.
    const std::vector<Selection> chosen = acted_on(*this);
    selection.reset();
    if (chosen.empty()) return;
    selected.clear();
    push_undo();
    std::vector<std::size_t> wall_ix, point_ix;
    for (const Selection& s : chosen) {
        if (s.kind == Selection::Kind::Wall && s.index < walls.size())
            for (std::size_t i : group_of(s.index)) wall_ix.push_back(i);
        if (s.kind == Selection::Kind::Point && s.index < points.size()) point_ix.push_back(s.index);
    }
    auto descending = [](std::vector<std::size_t>& v) {
        // Highest index first, because an erase shifts everything behind it: with 2 and 5, erasing
        // 2 first would move element 5 to 4.
        std::sort(v.rbegin(), v.rend());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    descending(wall_ix);
    descending(point_ix);
    for (std::size_t i : wall_ix) walls.erase(i);
    for (std::size_t i : point_ix) {
        // Copied before the erase, as its id and kind are still needed to clear references.
        const model::MeasurementPoint removed = points[i];
        points.erase(i);
        if (measure->capture && measure->capture->point_id == removed.id) measure->capture.reset();
        if (removed.kind != model::PointKind::Origin) continue;
        // Measurements that name the removed origin stay but lose the reference. The check before
        // edit leaves points without such a measurement untouched, so their shared elements need
        // no separate copy.
        for (std::size_t j = 0; j < points.size(); ++j) {
            const auto& ms = points[j].measurements;
            if (std::none_of(ms.begin(), ms.end(), [&](const model::Measurement& m) { return m.origin_id == removed.id; }))
                continue;
            for (model::Measurement& m : points.edit(j).measurements)
                if (m.origin_id == removed.id) m.origin_id.reset();
        }
        if (measure->active_origin == removed.id) measure->active_origin.reset();
    }
    mark_changed();
}

}  // namespace razad_planer
