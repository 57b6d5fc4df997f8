// Finding walls by example in the editor: the finder's row, the example click on the gray plan
// picture, and the look of a wall in that picture.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basis/widgets.h"
#include "planer/canvas/icons.h"
#include "planer/editor/lib.h"
#include "planer/walls/detect_run.h"
#include "platform/uuid.h"

namespace razad_planer {

void FloorPlanEditor::wall_find_row() {
    wallfind::WallFind& wf = wall_find;
    char label[48];
    if (wf.examples.empty()) std::snprintf(label, sizeof label, "Per Beispiel");
    else std::snprintf(label, sizeof label, "Per Beispiel (%zu)", wf.examples.size());
    if (icons::chip(label, wf.picking, true)) {
        wf.picking = !wf.picking;
        if (!wf.picking) {
            wf.examples.clear();
            wf.example_sigs.clear();
        }
    }
    razad_basis::widgets::hover_text(
        "Experimentell: Wand im Plan anklicken; Razad schlägt alle ähnlichen vor. Weitere Klicks fügen Beispiele hinzu. "
        "Mit gelesenem PDF genauer.");
    if (!wf.examples.empty()) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Beispiele löschen")) {
            wf.examples.clear();
            wf.example_sigs.clear();
            proposals.clear();
        }
    }
    ImGui::SameLine();
}

void FloorPlanEditor::example_click(double fx, double fy) {
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    wallfind::WallFind& wf = wall_find;
    const auto g = gray_pixels.find(current_floor);
    if (g == gray_pixels.end() || g->second.width == 0 || g->second.height == 0) {
        set_message("Kein Grundriss geladen.");
        return;
    }
    const PixelCopy& img = g->second;
    const std::size_t w = img.width, h = img.height;
    const std::size_t px = std::min(static_cast<std::size_t>(fx * static_cast<double>(w)), w - 1);
    const std::size_t py = std::min(static_cast<std::size_t>(fy * static_cast<double>(h)), h - 1);
    const std::optional<wallfind::RasterFeature> f = wallfind::raster_feature(img.pixels, w, h, px, py);
    if (!f) {
        set_message("Hier ist keine dunkle Wand im Bild. Genauer auf die Wand klicken.");
        return;
    }
    wf.examples.push_back({wallfind::Example::Raster{f->thickness, f->gray}});
    // The detection of this floor's picture is kept for further clicks while the picture stays the
    // same: a replaced plan (other size or content) is detected again.
    const std::uint64_t digest = wallfind::digest_of(img.pixels);
    const auto width = static_cast<std::uint32_t>(w), height = static_cast<std::uint32_t>(h);
    if (!wf.raster_found || wf.raster_found->floor != current_floor || wf.raster_found->width != width ||
        wf.raster_found->height != height || wf.raster_found->digest != digest) {
        wallfind::RasterFound kept{current_floor, width, height, digest, {}};
        for (walldetect::Found& found :
             walldetect::detect(img.pixels, width, height, walldetect::example_params(std::max(w, h)))) {
            const double mean = wallfind::mean_gray(img.pixels, w, h, {found.a.x, found.a.y, found.b.x, found.b.y});
            kept.walls.emplace_back(found, mean);
        }
        wf.raster_found = std::move(kept);
    }
    const wallfind::RasterFound& rf = *wf.raster_found;
    const model::Floor* fl = floor(current_floor);
    // Metres per pixel of the gray picture, when the floor has a width.
    const bool scaled = fl && fl->width_m;
    const double metres = scaled ? *fl->width_m / static_cast<double>(w) : 0.0;
    std::vector<model::Wall> found;
    model::Wall own;
    own.id = razad_platform::new_uuid_v4();
    own.floor_id = current_floor;
    own.x1 = f->a.x / static_cast<double>(w);
    own.y1 = f->a.y / static_cast<double>(h);
    own.x2 = f->b.x / static_cast<double>(w);
    own.y2 = f->b.y / static_cast<double>(h);
    own.material = wall_tool_material;
    own.wall_type = wall_tool_type;
    if (scaled) own.thickness_m = f->thickness * metres;
    if (std::abs(own.x2 - own.x1) + std::abs(own.y2 - own.y1) > 0.005) found.push_back(std::move(own));
    for (const auto& [wall, mean] : rf.walls) {
        const bool similar = std::any_of(wf.examples.begin(), wf.examples.end(), [&](const wallfind::Example& e) {
            const auto* r = std::get_if<wallfind::Example::Raster>(&e.value);
            return r && std::abs(static_cast<double>(wall.thick_px) - r->thickness) <= 0.3 * r->thickness + 1 &&
                   std::abs(mean - r->gray) <= 45;
        });
        if (!similar) continue;
        model::Wall p;
        p.id = razad_platform::new_uuid_v4();
        p.floor_id = current_floor;
        p.x1 = wall.a.x / rf.width;
        p.y1 = wall.a.y / rf.height;
        p.x2 = wall.b.x / rf.width;
        p.y2 = wall.b.y / rf.height;
        p.material = static_cast<model::WallMaterial>(std::min<std::uint8_t>(wall.material, 5));
        if (scaled) p.thickness_m = wall.thickness * metres;
        found.push_back(std::move(p));
    }
    const std::size_t n = set_found(std::move(found), true);
    char text[200];
    std::snprintf(text, sizeof text,
                  "Beispiel %zu (Bild): Dicke %.0f px → %zu ähnliche Wände. Für CAD-Pläne genauer: „Aus PDF lesen“.",
                  wf.examples.size(), f->thickness, n);
    set_message(text);
}

std::optional<pixsig::PixSig> FloorPlanEditor::pixel_sig(const model::Wall& wall) const {
    const auto g = gray_pixels.find(current_floor);
    if (g == gray_pixels.end()) return std::nullopt;
    const double w = static_cast<double>(g->second.width), h = static_cast<double>(g->second.height);
    return pixsig::signature(g->second.pixels, g->second.width, g->second.height, wall.x1 * w, wall.y1 * h, wall.x2 * w,
                             wall.y2 * h);
}

}  // namespace razad_planer
