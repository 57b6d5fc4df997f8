#pragma once
// Doors and windows in the gaps between refined raster walls.
#include <optional>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::rasterdoors {

// The openings between collinear wall pieces (or a wall and a crossing wall): a window where
// parallel lines cross the gap, a door where a quarter-circle swing arc is drawn beside it. `walls`
// and the result are in detection pixels (width × height); `pixels_per_metre` limits the gap
// lengths to 0.5…3 m when present.
std::vector<walldetect::Found> find_openings(const std::vector<walldetect::Found>& walls, std::uint32_t width,
                                             std::uint32_t height, const walldetect::GrayImage& fine,
                                             std::optional<double> pixels_per_metre);

// A door's open leaf, drawn as a line across the wall at its hinge, is no wall: thin walls (at most
// half the door's wall thick, and no thicker than `stroke` pixels when given: a pen's line that
// survived the opening) across a door on the line of one of its jambs, that run from the wall's
// face without a break as far as the door is wide (or half of it, a double door's leaf), are
// dropped, and so are those within the wall's thickness there (the line closing the wall at its
// jamb). Other walls in the square a leaf sweeps (a partition forming a jamb, on which the open
// leaf comes to rest, a railing) stay.
void drop_leaves(std::vector<walldetect::Found>& walls, const std::vector<walldetect::Found>& openings,
                 std::optional<double> stroke = std::nullopt);

}  // namespace razad_planer::rasterdoors
