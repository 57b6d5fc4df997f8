#pragma once
// Whether the program's wall recognition gives at least what the plain reference gives on one
// drawing of the wall families, on its CAD page or on its bitmap: every drawn wall the reference
// keeps, the program keeps; every drawn door and window the reference finds in its gap, the
// program finds there; and in a control the program finds nothing in the control's line work.
// The program's false finds are counted beside it.
//
// On a scan of the drawing (its bitmap as a scanner gives it back) two things hold besides: what
// the reference keeps on the clean bitmap, the program keeps on the scan; and what the program
// itself keeps and finds right on the clean bitmap (drawn walls, doors and windows) it keeps on the
// scan, with no more false finds than on the clean bitmap and `kScanMargin` more.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scan.h"
#include "support/wall_families.h"

namespace razad_test::wall_property {

// The false finds a scan may give beyond those of the clean bitmap.
inline constexpr int kScanMargin = 1;

enum class Medium : std::uint8_t { Cad, Raster };
// "cad", "raster".
std::string_view medium_name(Medium medium);

// A drawn wall the reference keeps and the program does not: how much of it each covers, 0…1.
struct LostWall {
    wall_families::DrawnWall wall;
    double by_reference = 0, by_program = 0;
};

// How much of a drawn wall each covers, 0…1: the reference and the program on the picture (the
// clean bitmap, or the CAD page), and the program on the scan (bitmaps scanned only).
struct Cover {
    wall_families::DrawnWall wall;
    double by_reference = 0, by_program = 0;
    std::optional<double> on_scan;
};

// A drawn wall counts as kept where a recogniser covers it along 90 % of its length.
inline constexpr double kKept = 0.9;

struct Outcome {
    std::vector<Cover> covers;  // every drawn wall
    int walls_asked = 0;     // the drawn walls the reference keeps (covers along 90 % of them)
    int openings_asked = 0;  // the drawn doors and windows the reference finds in their gaps
    std::vector<LostWall> lost_walls;
    std::vector<wall_families::DrawnOpening> lost_openings;
    std::vector<wall_families::Seg> found_walls, found_openings;  // the program's on the picture judged
    std::vector<wall_families::Seg> false_finds;    // all the program's, walls and openings
    std::vector<wall_families::Seg> control_finds;  // the program's reaching into a control area
    std::string refused;  // why the program gave no page (it then counts as finding nothing)
    double reference_seconds = 0, program_seconds = 0;

    // On a scan: the reference and `lost_walls`, `lost_openings` above judge the reference on the
    // clean bitmap against the program on the scan; `false_finds` and `control_finds` are the
    // program's on the scan.
    std::optional<scan::Look> scan;
    int own_walls = 0, own_openings = 0;  // what the program keeps and finds right on the clean bitmap
    std::vector<LostWall> own_lost_walls;  // of them, lost on the scan (`by_reference`: on the clean)
    std::vector<wall_families::DrawnOpening> own_lost_openings;
    int clean_false = 0;  // the program's false finds on the clean bitmap
    double scan_seconds = 0;  // the program on the scan

    bool too_many_false() const { return scan && static_cast<int>(false_finds.size()) > clean_false + kScanMargin; }
    bool holds() const {
        return lost_walls.empty() && lost_openings.empty() && control_finds.empty() && own_lost_walls.empty() &&
               own_lost_openings.empty() && !too_many_false();
    }
};

// Runs the reference and the program on the drawing in the medium and judges both; with a scan
// (bitmaps only), also the program on the drawing's scan.
Outcome check(const wall_families::Drawing& drawing, Medium medium, const std::optional<scan::Look>& scan = std::nullopt);

// "doors-1234 cad (turned): <params>", the drawing named so that it can be found again; with a scan,
// "doors-1234 raster scan (turned): <params>; <the scan's look>".
std::string title(const wall_families::Drawing& drawing, Medium medium, const std::optional<scan::Look>& scan = std::nullopt);
// One line per failure of the property: the lost walls and openings and the finds in control areas.
std::vector<std::string> failures(const Outcome& outcome);

}  // namespace razad_test::wall_property
