/*
 * Finds walls in a floor's plan bitmap without blocking the editor and offers them as proposals.
 * `detect_clicked` asks for the scale when it is missing and otherwise calls `detect_now`, which
 * starts a run on its own thread and keeps a `DetectJob` with the receiver. `poll_detect` has to
 * be called again and again until the result is there; it converts the list with `proposals_of`.
 * The job remembers the floor, areas and image size of the start, so switching floors meanwhile
 * does not disturb the conversion. A floor with line work read from a PDF skips the run.
 */
#include "planer/walls/detect_run.h"

#include <algorithm>
#include <cmath>

#include "basis/widgets.h"
#include "planer/editor/lib.h"
#include "planer/walls/proposals.h"
#include "planer/walls/rasterhatch.h"
#include "planer/walls/wallfind.h"
#include "platform/thread.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace walldetect {

using razad_shared::model::Wall;
using razad_shared::model::WallMaterial;

razad_platform::Receiver<std::vector<Found>> start_run(RunInput input, std::function<void()> wake) {
    auto [tx, rx] = razad_platform::channel<std::vector<Found>>();
    try {
        // The thread owns everything it uses, since the captures are moved in, and it is detached:
        // the channel and `wake` are its only ways back. `mutable` is needed because `input` is
        // moved on into `run`.
        razad_platform::spawn_thread([input = std::move(input), tx = std::move(tx), wake = std::move(wake)]() mutable {
            // A receiver that is gone drops the list; a failed run ends without sending.
            if (tx.send(run(std::move(input))) && wake) wake();
        }).detach();
    } catch (...) {
        // Catches a thread that could not be started; `detect_now` recognises the empty receiver
        // and reports it.
        return {};
    }
    // A structured binding is not moved implicitly on return, so the move is written out.
    return std::move(rx);
}

std::vector<Wall> proposals_of(const std::vector<Found>& found, const DetectJob& job, const ProposalFloor& floor) {
    std::vector<Wall> out;
    const double w = job.width, h = job.height;
    for (const Found& f : found) {
        std::optional<std::string> type;
        std::optional<double> metres;
        // The thickness is in pixels and is scaled over the image width: 12 px of 1000 px on a
        // floor 15 m wide give 0.18 m. Without a floor width it stays empty.
        if (floor.width_m) metres = f.thickness / w * *floor.width_m;
        if (f.kind == kDoor) {
            type = "sia-tuer-holz";
        } else if (f.kind == kWindow) {
            // The order of these branches is the order of precedence: an opening keeps its type
            // whatever its hatch or thickness, and a known hatch wins over the thickness.
            type = "fenster";
        } else if (auto by_hatch = f.hatch != kNoHatch ? rasterhatch::type_for_hatch(f.hatch) : std::nullopt) {
            type = std::move(by_hatch);
        } else if (metres) {
            const double m = *metres;
            // The limits are tested from thick to thin, so 0.18 m fails the first and becomes
            // "sia-mauerwerk". Below 0.06 m the wall stays without a type.
            if (m >= 0.19) type = "sia-beton";
            else if (m >= 0.115) type = "sia-mauerwerk";
            else if (m >= 0.06) type = "leichtbau";
        }
        Wall wall;
        // The number is capped at 5 before the cast. This material only stays when no type is
        // found or the type is not in the floor's list.
        wall.material = static_cast<WallMaterial>(std::min<std::uint8_t>(f.material, 5));
        if (type) {
            for (const auto& t : floor.types)
                if (t.id == *type) {
                    wall.material = t.base;
                    break;
                }
        }
        wall.x1 = f.a.x / w;
        wall.y1 = f.a.y / h;
        wall.x2 = f.b.x / w;
        wall.y2 = f.b.y / h;
        wall.floor_id = job.floor;
        wall.wall_type = std::move(type);
        wall.thickness_m = metres;
        // With no areas at all the test holds for every wall, so an unrestricted run keeps them
        // all.
        if (!std::all_of(job.areas.begin(), job.areas.end(), [&](const Area& a) { return proposals::inside(wall, a); }))
            continue;
        if (std::any_of(floor.existing.begin(), floor.existing.end(), [&](const Wall& e) { return proposals::doubles(wall, e); }))
            continue;
        // Only a wall that passed both tests gets an id.
        wall.id = razad_platform::new_uuid_v4();
        out.push_back(std::move(wall));
    }
    return out;
}

}  // namespace walldetect

void FloorPlanEditor::detect_now() {
    const std::string id = current_floor;
    // A floor read from a CAD PDF page shows the walls of its line work instead.
    if (wall_find->pdf_vectors.contains(id)) {
        const std::uint32_t n = show_pdf_auto();
        say(razad_shared::text::counted(n, "Wand", "Wände") +
                " aus dem PDF vorgeschlagen (gestrichelt). Prüfen, dann übernehmen oder verwerfen.",
            About::Proposals);
        return;
    }
    const auto gray = gray_pixels.find(id);
    if (gray == gray_pixels.end()) {
        say("Kein Grundriss geladen.");
        return;
    }
    const model::Floor* f = floor(id);
    std::vector<walldetect::Area> areas;
    // The crop and the user's area are both added and both have to hold, so a wall must lie in
    // their overlap.
    if (f && f->crop) areas.push_back(*f->crop);
    if (auto area = detect_areas.find(id); area != detect_areas.end()) areas.push_back(area->second);
    const auto width = static_cast<std::uint32_t>(gray->second.width);
    const auto height = static_cast<std::uint32_t>(gray->second.height);
    walldetect::RunInput input;
    // The lower bound of 0.01 m prevents a division by zero. A picture 2000 px wide on a 20 m
    // floor gives 100 pixels per metre.
    if (f && f->width_m) input.pixels_per_metre = width / std::max(*f->width_m, 0.01);
    input.radius = walldetect::opening_radius(input.pixels_per_metre);
    input.gray = {width, height, gray->second.pixels};
    // The areas are copied here because the job needs the same list again when the result is
    // converted.
    input.areas = areas;
    if (auto fine = fine_pixels.find(id); fine != fine_pixels.end()) input.fine = fine->second;
    auto rx = walldetect::start_run(std::move(input), wake);
    if (!rx) {
        set_message("Wanderkennung konnte nicht gestartet werden.");
        return;
    }
    // A job that was still waiting is replaced, and with its receiver the result of the earlier
    // run is dropped.
    detect_job = walldetect::DetectJob{std::move(rx), id, std::move(areas), width, height};
    say("Wände werden erkannt …", About::Running);
}

void FloorPlanEditor::detect_clicked() {
    if (const model::Floor* f = floor(current_floor); f && f->width_m) {
        detect_now();
        return;
    }
    // Nothing is detected on this path; the editor switches to the scale tool and drops a wall
    // that was begun.
    scale_hint = true;
    tool = Tool::Scale;
    wall_start.reset();
    say("Für die Wanderkennung fehlt der Massstab: eine bekannte Strecke ziehen und ihre Länge eingeben.",
        About::Scale);
}

void FloorPlanEditor::end_scale_wait() {
    scale_hint = false;
    unsay(About::Scale);
}

void FloorPlanEditor::poll_detect() {
    if (!detect_job) return;
    std::optional<std::vector<walldetect::Found>> found = detect_job->rx.try_recv();
    if (!found) {
        // Empty and disconnected means that the run ended without sending, so the job and its
        // running message are cleared.
        if (detect_job->rx.disconnected()) {
            detect_job.reset();
            unsay(About::Running);
        } else {
            // Asks for another frame soon, so that polling goes on while the user does nothing.
            razad_basis::widgets::request_repaint(0.1);
        }
        return;
    }
    // The job is moved out before the reset, since its floor, areas and size are still needed
    // below.
    const walldetect::DetectJob job = std::move(*detect_job);
    detect_job.reset();
    // Converted with the scale of the floor the run was started for and compared with that
    // floor's walls, also when another floor is shown by now.
    const model::Floor* f = floor(job.floor);
    const std::string first = default_floor_id();
    std::vector<model::Wall> existing;
    // A wall without a floor id counts as lying on the default floor.
    for (const model::Wall& w : walls)
        if (w.floor_id.value_or(first) == job.floor) existing.push_back(w);
    // If the floor was deleted meanwhile, the width is empty and the walls get no thickness.
    // Earlier proposals are replaced even when the new list is empty.
    proposals = walldetect::proposals_of(*found, job, {f ? f->width_m : std::nullopt, wall_types, existing});
    if (proposals.empty()) {
        say("Keine Wände erkannt.", About::Floor, job.floor);
        return;
    }
    say(razad_shared::text::counted(proposals.size(), "Wand erkannt", "Wände erkannt") +
            " (gestrichelt). Prüfen, dann übernehmen oder verwerfen.",
        About::Proposals);
}

}  // namespace razad_planer
