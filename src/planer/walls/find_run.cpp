// Finding walls by example in the editor: the finder's row, the example click on the read CAD
// line work of a floor or on its gray plan picture, and the look of a wall in that picture.
#include "planer/walls/find_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basis/widgets.h"
#include "planer/canvas/icons.h"
#include "planer/editor/lib.h"
#include "planer/walls/detect_run.h"
#include "planer/walls/paper.h"
#include "planer/walls/wallfind.h"
#include "planer/walls/walltypes.h"
#include "platform/dialogs.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace wallfind {

bool looks_alike(const std::optional<pixsig::PixSig>& candidate, const std::optional<pixsig::PixSig>& example) {
    // A missing look on either side cannot rule a candidate out, so it passes.
    if (!candidate || !example) return true;
    const pixsig::PixSig& c = *candidate;
    const pixsig::PixSig& e = *example;
    if (c.paired != e.paired) return false;
    // The tolerance is 30 % of the larger thickness, but at least 1 pixel: 10 and 13 agree (limit
    // 3.9), 10 and 15 do not (limit 4.5).
    const bool width = std::abs(c.thickness - e.thickness) <= std::max(0.3 * std::max(c.thickness, e.thickness), 1.0);
    if (!c.paired) return width;
    // The spacing is compared only when both are pairs, within 25 % of the larger one or 1.5
    // pixels: 20 and 25 agree (limit 6.25).
    return width && std::abs(c.spacing - e.spacing) <= std::max(0.25 * std::max(c.spacing, e.spacing), 1.5);
}

OpenFile& pdf_dialog() {
    // Created at the first call and returned by reference, so a caller can put another dialog in
    // its place for all later calls.
    static OpenFile dialog = razad_platform::open_file_dialog_in;
    return dialog;
}

void pdf_chosen(FloorPlanEditor& editor, const std::string& path) {
    // While this flag is set, `wall_find_row` keeps its read button disabled, so no second PDF can
    // be chosen there.
    editor.wall_find->pdf_reading = true;
    // The floor is stored with the path, which ties the choice to the floor shown at this moment.
    editor.wall_find->pending_pdf = {editor.current_floor, path};
    editor.say("PDF wird aufbereitet …", About::Reading);
    editor.request(EditorAction::RenderPdf{path});
}

}  // namespace wallfind

namespace {

// The look in the shown floor's picture of the wall that a candidate alone becomes.
std::optional<pixsig::PixSig> candidate_sig(const FloorPlanEditor& ed, const vecwalls::Candidate& c) {
    // The candidate goes through the same conversion as the later proposals, so the look is
    // measured on the wall the user would get.
    const std::vector<model::Wall> made = ed.vec_walls_with(ed.current_floor, {c}, std::nullopt);
    // A candidate that becomes no wall has no look, and `looks_alike` then lets it pass.
    return made.empty() ? std::nullopt : ed.pixel_sig(made.front());
}

// Whether a candidate passes the picture check: some vector example's feature matches its own and
// its look agrees with that example's.
bool looks_like_an_example(const FloorPlanEditor& ed, const vecwalls::Candidate& c,
                           const std::vector<vecwalls::Feature>& features) {
    const std::vector<std::optional<pixsig::PixSig>>& sigs = ed.wall_find->example_sigs;
    // Position k means the same example in both lists, because `vector_example` adds a signature
    // with each vector example and raster examples appear in neither list.
    const std::size_t pairs = std::min(features.size(), sigs.size());
    // The outer optional says whether the look was worked out, the inner one whether there is any.
    // This way the picture is measured at most once for each candidate, and not at all when no
    // feature matches.
    std::optional<std::optional<pixsig::PixSig>> own;  // worked out at the first matching example
    for (std::size_t k = 0; k < pairs; ++k) {
        if (!vecwalls::matches(c.feature, {features[k]})) continue;
        if (!own) own = candidate_sig(ed, c);
        // Line work and look must agree with the same example; matching the feature of one and the
        // look of another is not enough.
        if (wallfind::looks_alike(*own, sigs[k])) return true;
    }
    return false;
}

// The example click on a floor whose CAD page was read: the candidate under the click becomes an
// example, and the page's candidates like the examples, in the line work and in the picture,
// become proposals with the doors between them.
void vector_example(FloorPlanEditor& ed, double fx, double fy, const vecwalls::VecPage& page,
                    const std::vector<vecwalls::Candidate>& all) {
    wallfind::WallFind& wf = *ed.wall_find;
    // The click comes in fractions of the plan and is scaled to the page's own units, in which the
    // candidates lie.
    const vecwalls::Candidate* hit = vecwalls::candidate_at(all, {fx * page.width, fy * page.height});
    if (!hit) {
        ed.say("Hier liegt keine Wand im PDF (Linienpaar, dicke Linie oder Fläche). Etwas genauer auf die Wand "
               "klicken.");
        return;
    }
    const vecwalls::Candidate example = *hit;
    wf.examples.push_back({wallfind::Example::Vector{example.feature}});
    const std::optional<pixsig::PixSig> sig = candidate_sig(ed, example);
    // Added even when it is empty, so that the signatures stay in step with the vector examples.
    wf.example_sigs.push_back(sig);
    std::vector<vecwalls::Feature> features;
    // All vector examples clicked so far count, not just the new one, so each click can widen the
    // result. Raster examples are left out.
    for (const wallfind::Example& e : wf.examples)
        if (const auto* v = std::get_if<wallfind::Example::Vector>(&e.value)) features.push_back(v->feature);
    std::vector<vecwalls::Candidate> pool = vecwalls::similar(all, features);
    // The second sieve: of the candidates with similar line work, those that look different in the
    // picture are removed.
    std::erase_if(pool, [&](const vecwalls::Candidate& c) { return !looks_like_an_example(ed, c, features); });
    pool = vecwalls::drop_loose_strokes(pool, page);
    // Doors are sought last, between the walls that are left, so none is bridged to a wall the
    // sieves removed. The doors themselves do not pass the picture check.
    for (vecwalls::Candidate& door : vecwalls::bridge_doors(pool, page)) pool.push_back(std::move(door));
    std::vector<model::Wall> found = ed.vec_walls_with(ed.current_floor, pool, std::nullopt);
    if (!ed.wall_tool_type.empty())
        for (model::Wall& w : found)
            if (!w.wall_type) w.wall_type = ed.wall_tool_type;
    const std::size_t n = ed.set_found(std::move(found), true);

    const vecwalls::Feature& f = example.feature;
    char size[48] = "";
    // Converts page units to centimetres by the floor's width: 5 of 842 units on a floor 30 m wide
    // show as 18 cm. Without a width the text stays empty.
    if (const model::Floor* fl = ed.floor(ed.current_floor); fl && fl->width_m)
        std::snprintf(size, sizeof size, " (≈ %.0f cm)",
                      std::round(*fl->width_m * f.thickness / std::max(page.width, 1.0) * 100));
    std::string style = "ohne Schraffur";
    // A single line is named as such even when a hatch is set, because the source is tested first.
    if (f.source == 3) style = "Einzellinie";
    else if (f.hatch != razad_shared::walltype::Hatch::None)
        style = "Schraffur " + std::string(walltypes::hatch_name(f.hatch));
    char look[64] = "";
    if (sig && sig->paired)
        std::snprintf(look, sizeof look, ", im Bild Paar %.0f px (%.0f px Strich)", std::round(sig->spacing),
                      std::round(sig->thickness));
    else if (sig)
        std::snprintf(look, sizeof look, ", im Bild %.0f px breit", std::round(sig->thickness));
    char text[320];
    // `snprintf` cuts a text that is too long for the buffer instead of writing past it.
    std::snprintf(text, sizeof text, "Beispiel %zu: Strich %.2f pt, Wanddicke %.1f pt%s, %s%s → ", wf.examples.size(),
                  f.line_width, f.thickness, size, style.c_str(), look);
    ed.say(text + razad_shared::text::counted(n, "ähnliche Wand", "ähnliche Wände") + ".", About::Proposals);
}

}  // namespace

void FloorPlanEditor::wall_find_row() {
    wallfind::WallFind& wf = *wall_find;
    // The disabled state covers only this button and has to be ended before the next widget is
    // drawn.
    ImGui::BeginDisabled(wf.pdf_reading);
    const bool read = ImGui::SmallButton("Aus PDF lesen …");
    ImGui::EndDisabled();
    razad_basis::widgets::hover_text(
        "Experimentell: Linien und Flächen des CAD-PDFs auswerten (nicht für eingescannte Pläne). Das PDF muss das "
        "sein, aus dem der Plan dieser Etage stammt; danach die Seite in der Vorschau wählen.");
    if (read) {
        std::optional<std::filesystem::path> folder;
        // The dialog opens in the folder of the known plan file; without one no folder is
        // suggested.
        if (wf.plan_path) folder = std::filesystem::path(*wf.plan_path).parent_path();
        // The desktop's patterns tell letter case apart.
        if (auto chosen = wallfind::pdf_dialog()("PDF des Plans wählen", {{"PDF", {"*.pdf", "*.PDF"}}}, folder))
            wallfind::pdf_chosen(*this, chosen->string());
    }
    ImGui::SameLine();
    char label[48];
    if (wf.examples.empty()) std::snprintf(label, sizeof label, "Per Beispiel");
    else std::snprintf(label, sizeof label, "Per Beispiel (%zu)", wf.examples.size());
    if (icons::chip(label, wf.picking, true)) {
        wf.picking = !wf.picking;
        // Leaving the mode forgets the examples, so the next round starts afresh, while the
        // proposals already shown stay. Both lists are cleared together because they are matched
        // by position.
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
        // In contrast to switching the mode off, this also withdraws the proposals and their
        // message, and picking stays on.
        if (ImGui::SmallButton("Beispiele löschen")) {
            wf.examples.clear();
            wf.example_sigs.clear();
            proposals.clear();
            unsay(About::Proposals);
        }
    }
    // Leaves the line open, so that whatever is drawn next continues this row.
    ImGui::SameLine();
}

void FloorPlanEditor::example_click(double fx, double fy) {
    // A click slightly outside the plan is moved to its edge.
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    wallfind::WallFind& wf = *wall_find;
    // Line work that was read takes precedence over the picture, and this branch does not need a
    // picture at all.
    if (const auto read = wf.pdf_vectors.find(current_floor); read != wf.pdf_vectors.end()) {
        vector_example(*this, fx, fy, read->second.first, read->second.second);
        return;
    }
    const auto g = gray_pixels.find(current_floor);
    // An image without width or height is turned away here, because `w - 1` below would wrap
    // around.
    if (g == gray_pixels.end() || g->second.width == 0 || g->second.height == 0) {
        say("Kein Grundriss geladen.");
        return;
    }
    const PixelCopy& img = g->second;
    const std::size_t w = img.width, h = img.height;
    // A click at exactly 1.0 would give column `w`; the limit makes it the last one, 639 for a
    // width of 640.
    const std::size_t px = std::min(static_cast<std::size_t>(fx * static_cast<double>(w)), w - 1);
    const std::size_t py = std::min(static_cast<std::size_t>(fy * static_cast<double>(h)), h - 1);
    const std::optional<wallfind::RasterFeature> f = wallfind::raster_feature(img.pixels, w, h, px, py);
    if (!f) {
        say("Hier ist keine dunkle Wand im Bild. Genauer auf die Wand klicken.");
        return;
    }
    // Added only after a wall was found under the click, so a miss does not count as an example.
    wf.examples.push_back({wallfind::Example::Raster{f->thickness, f->gray}});
    // The detection of this floor's picture is kept for further clicks while the picture and its
    // scale stay the same: a replaced plan (other size or content) or a new width is detected again.
    const std::uint64_t digest = wallfind::digest_of(img.pixels);
    const auto width = static_cast<std::uint32_t>(w), height = static_cast<std::uint32_t>(h);
    const model::Floor* fl = floor(current_floor);
    std::optional<double> ppm;
    // Stays empty without a floor width; two empty values compare as equal, so an unscaled floor
    // can use the kept detection too.
    if (fl && fl->width_m) ppm = static_cast<double>(w) / std::max(*fl->width_m, 0.01);
    if (!wf.raster_found || wf.raster_found->floor != current_floor || wf.raster_found->width != width ||
        wf.raster_found->height != height || wf.raster_found->digest != digest || wf.raster_found->pixels_per_metre != ppm) {
        wallfind::RasterFound kept{current_floor, width, height, digest, ppm, {}};
        // The walls are detected as the recognition reads a picture: a scan's paper white, its ink
        // black; their gray is the picture's, as the example's is.
        // A clean picture is read as it is, without a copy.
        const paper::Levels levels = paper::measure(img.pixels, width, height);
        std::vector<std::uint8_t> evened;
        if (!levels.clean()) {
            evened = img.pixels;
            paper::even_out(evened, width, height, levels);
        }
        // The span only refers to its pixels; `evened` is declared outside the condition so that
        // it lives until the detection is done.
        const std::span<const std::uint8_t> picture = levels.clean() ? std::span<const std::uint8_t>(img.pixels) : evened;
        for (walldetect::Found& found :
             walldetect::detect(picture, width, height, walldetect::example_params(std::max(w, h)), ppm)) {
            const double mean = wallfind::mean_gray(img.pixels, w, h, {found.a.x, found.a.y, found.b.x, found.b.y});
            kept.walls.emplace_back(found, mean);
        }
        // Stored only when the list is complete, so an exception on the way leaves the earlier
        // detection in place.
        wf.raster_found = std::move(kept);
    }
    const wallfind::RasterFound& rf = *wf.raster_found;
    // Metres per pixel of the gray picture, when the floor has a width.
    const bool scaled = fl && fl->width_m;
    const double metres = scaled ? *fl->width_m / static_cast<double>(w) : 0.0;
    std::vector<model::Wall> found;
    // The clicked wall itself is proposed first, as measured at the click, so it does not depend
    // on the detection having found it.
    model::Wall own;
    own.id = razad_platform::new_uuid_v4();
    own.floor_id = current_floor;
    own.x1 = f->a.x / static_cast<double>(w);
    own.y1 = f->a.y / static_cast<double>(h);
    own.x2 = f->b.x / static_cast<double>(w);
    own.y2 = f->b.y / static_cast<double>(h);
    // The clicked wall takes material and type from the wall tool; the similar ones below keep the
    // detected material and get no type here.
    own.material = wall_tool_material;
    own.wall_type = wall_tool_type;
    if (scaled) own.thickness_m = f->thickness * metres;
    // A wall whose two extents add up to 0.005 of the plan or less is not proposed: 4 px along a
    // width of 1000 px give 0.004 and are dropped.
    if (std::abs(own.x2 - own.x1) + std::abs(own.y2 - own.y1) > 0.005) found.push_back(std::move(own));
    for (const auto& kept_wall : rf.walls) {
        const walldetect::Found& wall = kept_wall.first;
        const double mean = kept_wall.second;
        // One matching raster example is enough. For an example 10 px thick the limit is 0.3·10 +
        // 1 = 4, so 6 to 14 px pass when the mean gray also differs by no more than 45.
        const bool similar = std::any_of(wf.examples.begin(), wf.examples.end(), [&](const wallfind::Example& e) {
            const auto* r = std::get_if<wallfind::Example::Raster>(&e.value);
            return r && std::abs(static_cast<double>(wall.thick_px) - r->thickness) <= 0.3 * r->thickness + 1 &&
                   std::abs(mean - r->gray) <= 45;
        });
        if (!similar) continue;
        model::Wall p;
        p.id = razad_platform::new_uuid_v4();
        p.floor_id = current_floor;
        // The kept detection has the same size as the current picture, checked above, so these
        // fractions and the metres per pixel fit each other.
        p.x1 = wall.a.x / rf.width;
        p.y1 = wall.a.y / rf.height;
        p.x2 = wall.b.x / rf.width;
        p.y2 = wall.b.y / rf.height;
        p.material = static_cast<model::WallMaterial>(std::min<std::uint8_t>(wall.material, 5));
        if (scaled) p.thickness_m = wall.thickness * metres;
        found.push_back(std::move(p));
    }
    // The count in the message is what `set_found` returns, not the length of the list handed
    // over.
    const std::size_t n = set_found(std::move(found), true);
    char text[200];
    std::snprintf(text, sizeof text, "Beispiel %zu (Bild): Dicke %.0f px → ", wf.examples.size(), f->thickness);
    say(text + razad_shared::text::counted(n, "ähnliche Wand", "ähnliche Wände") +
            ". Für CAD-Pläne genauer: „Aus PDF lesen“.",
        About::Proposals);
}

std::optional<pixsig::PixSig> FloorPlanEditor::pixel_sig(const model::Wall& wall) const {
    const auto g = gray_pixels.find(current_floor);
    // No picture means no look, which `looks_alike` treats as no objection.
    if (g == gray_pixels.end()) return std::nullopt;
    const double w = static_cast<double>(g->second.width), h = static_cast<double>(g->second.height);
    // The wall's ends are fractions and are scaled back to pixels here. The picture is that of the
    // shown floor whatever `wall.floor_id` says, so pass only walls of that floor, as
    // `candidate_sig` does.
    return pixsig::signature(g->second.pixels, g->second.width, g->second.height, wall.x1 * w, wall.y1 * h, wall.x2 * w,
                             wall.y2 * h);
}

}  // namespace razad_planer
