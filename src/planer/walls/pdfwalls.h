#pragma once
// The editor's state of walls read from CAD PDF pages: per floor the page's line work with its
// candidates and the recognised walls, the queue of page reads, the floors waiting for their
// reads, the drawing scale offered for a floor, and the choice of the page to read.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basis/texture.h"
#include "planer/walls/vecwalls.h"

namespace razad_planer::wallfind {

// What a read of one page brings: the page, all its candidates and the recognised walls.
using PdfRead = std::tuple<vecwalls::VecPage, std::vector<vecwalls::Candidate>, std::vector<vecwalls::Candidate>>;

// One request to read a page's line work: floor id, PDF path and page number counted from 1.
struct PdfReadRequest {
    std::string floor_id;
    std::string path;
    std::uint64_t page = 1;
    bool operator==(const PdfReadRequest&) const = default;
};

// The open choice of the page whose line work is read for a floor.
struct PagePick {
    std::string floor;
    std::string pdf_path;
    // Page number and thumbnail of each offered page, in the order the pages arrived.
    std::vector<std::pair<std::size_t, razad_basis::texture::Texture>> pages;
    std::size_t page = 1;
    // The pages of the file that could not be drawn and why, one line each.
    std::optional<std::string> failed;
};

// The drawing scale recognised for a floor without plan width: floor id, N of 1:N, width in metres.
struct ScaleOffer {
    std::string floor;
    std::uint32_t n = 0;
    double width_m = 0;
    bool operator==(const ScaleOffer&) const = default;
};

struct PdfFind {
    // Per floor: the page read and all its candidates.
    std::map<std::string, std::pair<vecwalls::VecPage, std::vector<vecwalls::Candidate>>> pdf_vectors;
    // Per floor: the candidates the recognition kept as walls.
    std::map<std::string, std::vector<vecwalls::Candidate>> pdf_walls;
    // Reads waiting to be handed to the worker, oldest first.
    std::deque<PdfReadRequest> pdf_reads;
    // Floors whose read the plan import started, and those whose walls are entered directly.
    std::vector<std::string> pdf_read_floors;
    std::vector<std::string> pdf_enter_floors;
    std::optional<ScaleOffer> scale_offer;
    // A read for the wall finder is under way.
    bool pdf_reading = false;
    // The path of the plan file the editor last opened for import.
    std::optional<std::string> plan_path;
    // The PDF whose rendered pages the wall finding waits for: floor id and path.
    std::optional<std::pair<std::string, std::string>> pending_pdf;
    std::optional<PagePick> page_pick;
    // The page last chosen for wall finding.
    std::optional<std::size_t> find_page;
    // The import dialog's switch "Wände gleich erkennen und eintragen (experimentell)".
    bool detect_walls_now = false;
};

// The wall type of a thickness in metres: none below 6 cm, drywall below 11.5 cm, masonry below
// 19 cm, concrete above (and for a thickness that is not a number).
std::optional<std::string> type_by_thickness(double metres);

// The page number in a plan name "{file}, Seite {n}": the number after the last "Seite ", 1 when
// there is none or it is no number.
std::uint64_t page_of_plan_name(const std::optional<std::string>& plan_name);

}  // namespace razad_planer::wallfind
