#pragma once
// Whether the program's wall recognition gives at least what the plain reference gives on one
// drawing of the wall families, on its CAD page or on its bitmap: every drawn wall the reference
// keeps, the program keeps; every drawn door and window the reference finds in its gap, the
// program finds there; and in a control the program finds nothing in the control's line work.
// The program's false finds are counted beside it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/wall_families.h"

namespace razad_test::wall_property {

enum class Medium : std::uint8_t { Cad, Raster };
// "cad", "raster".
std::string_view medium_name(Medium medium);

// A drawn wall the reference keeps and the program does not: how much of it each covers, 0…1.
struct LostWall {
    wall_families::DrawnWall wall;
    double by_reference = 0, by_program = 0;
};

struct Outcome {
    int walls_asked = 0;     // the drawn walls the reference keeps (covers along 90 % of them)
    int openings_asked = 0;  // the drawn doors and windows the reference finds in their gaps
    std::vector<LostWall> lost_walls;
    std::vector<wall_families::DrawnOpening> lost_openings;
    std::vector<wall_families::Seg> false_finds;    // all the program's, walls and openings
    std::vector<wall_families::Seg> control_finds;  // the program's reaching into a control area
    std::string refused;  // why the program gave no page (it then counts as finding nothing)
    double reference_seconds = 0, program_seconds = 0;

    bool holds() const { return lost_walls.empty() && lost_openings.empty() && control_finds.empty(); }
};

// Runs the reference and the program on the drawing in the medium and judges both.
Outcome check(const wall_families::Drawing& drawing, Medium medium);

// "doors-1234 cad (turned): <params>", the drawing named so that it can be found again.
std::string title(const wall_families::Drawing& drawing, Medium medium);
// One line per failure of the property: the lost walls and openings and the finds in control areas.
std::vector<std::string> failures(const Outcome& outcome);

}  // namespace razad_test::wall_property
