#pragma once
// The page import: which floor each page of a plan file becomes, the checks of those choices, and
// one page card of the dialog "Grundriss übernehmen".
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basis/pdf_page.h"
#include "basis/texture.h"

namespace razad_planer::import {

// What happens to one page: left out, a new floor, or the plan of an existing floor.
struct ImportTarget {
    enum class Kind : std::uint8_t { Skip, NewFloor, Floor };
    Kind kind = Kind::NewFloor;
    std::string floor_id;  // of `Floor`

    static ImportTarget skip() { return {Kind::Skip, {}}; }
    static ImportTarget new_floor() { return {Kind::NewFloor, {}}; }
    static ImportTarget floor(std::string id) { return {Kind::Floor, std::move(id)}; }
    bool operator==(const ImportTarget&) const = default;
};

// One floor as the dialog offers it.
struct FloorChoice {
    std::string id;
    std::string name;
    bool has_plan = false;
};

// One card of the dialog.
struct ImportPage {
    razad_basis::texture::Texture texture;  // the thumbnail
    razad_basis::PdfPage page;
    std::string name;  // for a new floor
    ImportTarget target;
};

// A single page replaces the current floor's plan; of several pages the first goes onto the
// current floor only when that floor has no plan yet, all others become new floors.
std::vector<ImportTarget> suggest_targets(std::size_t pages, const std::vector<FloorChoice>& floors,
                                          const std::string& current_floor);
// Page after page onto the floors in order (skipped pages take none), new floors when they run out.
std::vector<ImportTarget> sequential_targets(const std::vector<ImportTarget>& targets,
                                             const std::vector<std::string>& floor_ids);
// The first problem of the choices: a floor chosen twice, or more than 40 floors.
std::optional<std::string> targets_problem(const std::vector<ImportTarget>& targets, std::size_t floor_count);
// Pairs pages and targets by position (the shorter list wins), the thumbnails uploaded.
std::vector<ImportPage> import_pages(std::vector<razad_basis::PdfPage> pages, const std::vector<ImportTarget>& targets);

// The card's choice of target: "Nicht übernehmen", "Neue Etage", "Ersetzt: " and the floor's name
// for a floor with a plan, "Auf " and the name and " (noch ohne Plan)" for one without.
std::string target_text(const ImportTarget& target, const std::vector<FloorChoice>& floors,
                        const std::function<std::string(const std::string&)>& floor_name);
// The dialog's confirm button: "Übernehmen (" with the counts of new floors, of floors that get
// their first plan (only when there are such) and of replaced plans, or "Nichts gewählt".
std::string confirm_text(const std::vector<ImportTarget>& targets, const std::vector<FloorChoice>& floors);
// Draws one card; changes the page's target and name.
void import_card(ImportPage& page, float card_width, const std::vector<FloorChoice>& floors,
                 const std::function<std::string(const std::string&)>& floor_name, ImU32 accent);

}  // namespace razad_planer::import
