// Walls from CAD PDF pages in the editor: the queue of page reads, the worker's answer kept per
// floor, the candidates turned into walls in plan fractions (typed by their thickness where the
// line work gives no type), and the walls proposed, entered directly or reported as ready.
#include "planer/walls/pdfwalls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "basis/pdf_page.h"
#include "planer/editor/lib.h"
#include "planer/walls/proposals.h"
#include "planer/walls/scale.h"
#include "planer/walls/wallfind.h"
#include "platform/uuid.h"
#include "shared/text.h"

namespace razad_planer {

namespace wallfind {

// Each limit belongs to the thicker type: 0.115 m is already "sia-mauerwerk" and 0.19 m
// "sia-beton". Below 6 cm the type stays open.
std::optional<std::string> type_by_thickness(double metres) {
    if (metres < 0.06) return std::nullopt;
    if (metres < 0.115) return "leichtbau";
    if (metres < 0.19) return "sia-mauerwerk";
    return "sia-beton";
}

// Reads the number after the last "Seite ", or the whole name when that word is missing. Nothing
// but the number may remain after trimming: a name ending in "Seite 3" gives 3, one ending in
// "Seite 3 alt" falls back to 1.
std::uint64_t page_of_plan_name(const std::optional<std::string>& plan_name) {
    if (!plan_name) return 1;
    std::string_view text = *plan_name;
    const std::size_t at = text.rfind("Seite ");
    if (at != std::string_view::npos) text.remove_prefix(at + 6);
    text = razad_shared::text::trim(text);
    // from_chars accepts no leading plus sign, so one is dropped here.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 1;
    return n;
}

}  // namespace wallfind

namespace {

using vecwalls::Candidate;

// The page width of a floor's read page, at least 1; 1 without one.
double page_width(const wallfind::PdfFind& find, const std::string& floor_id) {
    // Callers divide a width in metres by this value, so the lower bound of 1 keeps the scale
    // finite for a missing or degenerate page.
    auto it = find.pdf_vectors.find(floor_id);
    return it == find.pdf_vectors.end() ? 1.0 : std::max(it->second.first.width, 1.0);
}

// Candidates without a type get the type of their thickness at `metres_per_unit`.
std::vector<Candidate> typed_by_thickness(std::vector<Candidate> list, double metres_per_unit) {
    for (Candidate& c : list)
        if (!c.wall_type) c.wall_type = wallfind::type_by_thickness(c.feature.thickness * metres_per_unit);
    return list;
}

}  // namespace

// Dividing by the page's width and height turns page units into plan fractions, so a floor without
// a read page gives no walls. The floor's own width goes before `width_m`; with neither, the walls
// get their place but no thickness in metres. Every call hands out new ids.
std::vector<model::Wall> FloorPlanEditor::vec_walls_with(const std::string& floor_id,
                                                         const std::vector<vecwalls::Candidate>& list,
                                                         std::optional<double> width_m) const {
    auto it = wall_find->pdf_vectors.find(floor_id);
    if (it == wall_find->pdf_vectors.end()) return {};
    const double pw = std::max(it->second.first.width, 1.0), ph = std::max(it->second.first.height, 1.0);
    std::optional<double> m;
    // Metres per page unit: a floor 20 m wide on a page of 800 units gives 0.025, so a candidate 6
    // units thick becomes a wall of 0.15 m.
    if (const model::Floor* f = floor(floor_id); f && f->width_m)
        m = *f->width_m / pw;
    else if (width_m)
        m = *width_m / pw;
    std::vector<model::Wall> out;
    out.reserve(list.size());
    for (const Candidate& c : list) {
        model::Wall w;
        w.id = razad_platform::new_uuid_v4();
        w.x1 = c.a.x / pw, w.y1 = c.a.y / ph, w.x2 = c.b.x / pw, w.y2 = c.b.y / ph;
        w.material = c.material;
        w.floor_id = floor_id;
        w.wall_type = c.wall_type;
        // A thickness never falls below 5 mm, however thin the candidate is on the page.
        if (m) w.thickness_m = std::max(*m * c.feature.thickness, 0.005);
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<model::Wall> FloorPlanEditor::vec_walls(const std::string& floor_id,
                                                    const std::vector<vecwalls::Candidate>& list) const {
    return vec_walls_with(floor_id, list, std::nullopt);
}

// Hands out the oldest request and removes it from the queue. The floor's marks for importing and
// entering stay until set_pdf_vectors takes them with the answer.
std::optional<EditorAction> FloorPlanEditor::take_pdf_read() {
    if (wall_find->pdf_reads.empty()) return std::nullopt;
    wallfind::PdfReadRequest r = std::move(wall_find->pdf_reads.front());
    wall_find->pdf_reads.pop_front();
    return EditorAction::ReadPdfVectors{std::move(r.floor_id), std::move(r.path), r.page};
}

std::uint64_t FloorPlanEditor::plan_page() const {
    const model::Floor* f = floor(current_floor);
    return wallfind::page_of_plan_name(f ? f->plan_name : std::nullopt);
}

// Types are filled in on a copy, so the stored candidates stay as they were read and a later call
// can type them by another width. No width is passed on to vec_walls_with, so the thickness in
// metres comes from the floor's own width alone.
std::uint32_t FloorPlanEditor::show_pdf_auto() {
    auto it = wall_find->pdf_walls.find(current_floor);
    if (it == wall_find->pdf_walls.end()) return 0;
    std::vector<Candidate> list = it->second;
    const double g = page_width(*wall_find, current_floor);
    if (const auto width = width_m(); width && !list.empty()) list = typed_by_thickness(std::move(list), *width / g);
    return static_cast<std::uint32_t>(set_found(vec_walls_with(current_floor, list, std::nullopt), false));
}

// Enters the stored candidates of a floor as walls and returns how many were new. The suggested
// width counts only when the floor has none of its own, and it then sets both the types and the
// thicknesses.
std::size_t FloorPlanEditor::enter_pdf_walls(const std::string& floor_id, std::optional<double> suggested_width) {
    auto it = wall_find->pdf_walls.find(floor_id);
    if (it == wall_find->pdf_walls.end()) return 0;
    std::vector<Candidate> list = it->second;
    const double g = page_width(*wall_find, floor_id);
    std::optional<double> width = suggested_width;
    if (const model::Floor* f = floor(floor_id); f && f->width_m) width = f->width_m;
    if (width) list = typed_by_thickness(std::move(list), *width / g);
    std::vector<model::Wall> found = vec_walls_with(floor_id, list, width);
    // Pointers into `walls` hold here because the list grows only after the filtering is done.
    // Found walls are compared with the floor's existing ones, not with each other.
    std::vector<const model::Wall*> existing;
    for (const model::Wall& w : walls)
        if (belongs_to(w.floor_id, floor_id)) existing.push_back(&w);
    std::erase_if(found, [&](const model::Wall& w) {
        return std::any_of(existing.begin(), existing.end(), [&](const model::Wall* e) { return proposals::doubles(w, *e); });
    });
    // Leaving before push_undo keeps a run without new walls from adding an undo step or marking a
    // change.
    if (found.empty()) return 0;
    push_undo();
    for (model::Wall& w : found) walls.push_back(std::move(w));
    mark_changed();
    // The walls were moved out one by one, but `found` itself keeps its length, so the count is
    // still right.
    return found.size();
}

// Takes the answer for one floor's page. The floor's marks decide what follows: walls entered
// directly, walls reported as ready, or, with neither mark, proposals when the floor is the one
// shown. The entering mark is tested first because queue_pdf_reads gives such floors the import
// mark as well.
void FloorPlanEditor::set_pdf_vectors(const std::string& floor_id, razad_platform::Result<wallfind::PdfRead> result) {
    wall_find->pdf_reading = false;
    auto take = [&](std::vector<std::string>& list) {
        const bool had = std::find(list.begin(), list.end(), floor_id) != list.end();
        std::erase(list, floor_id);
        return had;
    };
    // A note that this floor's page is being read holds no longer, whatever follows.
    unsay(About::Reading, floor_id);
    // Both marks are taken before the result is looked at, so a failed read clears them too.
    const bool imported = take(wall_find->pdf_read_floors);
    const bool enter = take(wall_find->pdf_enter_floors);
    const model::Floor* f = floor(floor_id);
    const std::string name = f ? f->name : std::string("Etage");
    // After a failure the stored page and candidates stay untouched. An imported floor that was
    // not to be entered gets no note.
    if (!result) {
        // A page without line work is a scanned plan; any other failure, as a page drawn too
        // densely for the recognition, says itself what it is.
        if (!imported)
            message = result.error();
        else if (enter && result.error() == vecwalls::kNoLineWork)
            say(name + ": keine Linien im PDF (eingescannt?) – Wände dort mit „Wände erkennen“ prüfen.", About::Floor,
                floor_id);
        else if (enter)
            say(name + ": " + result.error(), About::Floor, floor_id);
        return;
    }
    auto [page, all, found] = std::move(result).value();
    std::optional<vecwalls::ScaleSuggestion> scale = vecwalls::scale_suggestion(page);
    // A drawing scale that gives the page no possible width is none: no offer, no wall thickness.
    if (scale && !scale::possible_width(scale->width_m)) scale.reset();
    // Counted now because the page is moved into the map on the next line.
    const std::size_t strokes = page.segs.size();
    // Both maps must be filled before the branches below, since enter_pdf_walls and show_pdf_auto
    // read the page size and the candidates from them.
    wall_find->pdf_vectors[floor_id] = {std::move(page), std::move(all)};
    wall_find->pdf_walls[floor_id] = std::move(found);
    // A floor that already has a width gets no scale offer.
    if (scale && (!f || !f->width_m)) wall_find->scale_offer = wallfind::ScaleOffer{floor_id, scale->n, scale->width_m};
    const std::string scale_text = scale ? ", Massstab 1:" + std::to_string(scale->n) + " erkannt" : std::string();
    if (enter) {
        const std::size_t n = enter_pdf_walls(floor_id, scale ? std::optional(scale->width_m) : std::nullopt);
        say(name + ": " + razad_shared::text::counted(n, "Wand", "Wände") + " aus dem PDF eingetragen" + scale_text +
                " (Strg+Z macht es rückgängig).",
            n ? About::Step : About::Floor, floor_id);
    } else if (imported) {
        say("PDF ausgelesen: " +
                razad_shared::text::counted(wall_find->pdf_walls[floor_id].size(), "Wand bereit", "Wände bereit") +
                scale_text + ". „Wände erkennen“ zeigt sie.",
            About::Floor, floor_id);
    } else if (floor_id == current_floor) {
        const std::uint32_t n = show_pdf_auto();
        say("PDF gelesen: " + razad_shared::text::counted(strokes, "Linie", "Linien") + ", " +
                razad_shared::text::counted(n, "Wand vorgeschlagen", "Wände vorgeschlagen") + " (gestrichelt).",
            About::Proposals);
    }
}

// Queues one read per floor and page of the current plan; without a plan path nothing happens.
// Each floor is marked as imported, so that set_pdf_vectors reports its walls instead of proposing
// them.
void FloorPlanEditor::queue_pdf_reads(const std::vector<std::pair<std::string, std::size_t>>& pages) {
    if (!wall_find->plan_path) return;
    for (const auto& [floor_id, number] : pages) {
        // The earlier page's results go at once, so show_pdf_auto finds nothing for this floor
        // until the new answer arrives.
        wall_find->pdf_vectors.erase(floor_id);
        wall_find->pdf_walls.erase(floor_id);
        wall_find->pdf_reads.push_back({floor_id, *wall_find->plan_path, number});
        wall_find->pdf_read_floors.push_back(floor_id);
    }
    if (!wall_find->detect_walls_now) return;
    for (const auto& page : pages) {
        const std::string& floor_id = page.first;
        const bool has_wall =
            std::any_of(walls.begin(), walls.end(), [&](const model::Wall& w) { return belongs_to(w.floor_id, floor_id); });
        // Floors that already have walls are left out, so theirs are reported as ready rather than
        // entered. This is decided when queueing; walls drawn before the answer comes are met by
        // the check for doubles in enter_pdf_walls.
        if (!has_wall) wall_find->pdf_enter_floors.push_back(floor_id);
    }
}

// Needs `pending_pdf` to be set, as it is read without a test. It is cleared before the pages are
// looked at, so no outcome leaves the request pending.
void FloorPlanEditor::pdf_pages_for_find(razad_platform::Result<std::vector<razad_basis::PdfPage>> pages,
                                         std::optional<std::string> failed) {
    auto [floor_id, path] = std::move(*wall_find->pending_pdf);
    wall_find->pending_pdf.reset();
    if (!pages) {
        wall_find->pdf_reading = false;
        message = pages.error();
        return;
    }
    std::vector<razad_basis::PdfPage>& list = pages.value();
    if (list.empty()) {
        wall_find->pdf_reading = false;
        message = "Das PDF hat keine Seiten.";
        return;
    }
    // A page drawn alone is read at once; where others could not be drawn, the choice says so.
    if (list.size() == 1 && !failed) {
        say("PDF wird gelesen …", About::Reading, floor_id);
        // The floor gets no import mark here, so the answer leads to proposals if the floor is
        // still shown. `pdf_reading` stays as it is until set_pdf_vectors resets it.
        wall_find->pdf_reads.push_back({floor_id, path, list.front().number});
        return;
    }
    wall_find->pdf_reading = false;
    const std::uint64_t preferred = plan_page();
    // The first page is the choice to begin with. The loop replaces it when the page named in the
    // floor's plan name is in the list: with pages 1, 3 and 5, "Seite 3" selects 3, while "Seite
    // 4" leaves 1.
    wallfind::PagePick pick{floor_id, path, {}, list.front().number, std::move(failed)};
    for (const razad_basis::PdfPage& p : list) {
        if (p.number == preferred) pick.page = p.number;
        pick.pages.emplace_back(p.number, razad_basis::texture::upload(p.thumb));
    }
    wall_find->page_pick = std::move(pick);
    message = "Seite für die Wanderkennung wählen.";
}

}  // namespace razad_planer
