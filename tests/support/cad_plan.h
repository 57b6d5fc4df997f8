#pragma once
// CAD-style floor plans drawn into PDF pages, the way drawing programs export them: walls as
// outline pairs (empty, with a dark or grey fill, with a coloured hatch or a 45° hatch written as
// one path or as one path per stroke), as filled shapes or as one thick stroke, as fills and
// hatches inside a separately drawn outline, or as one closed polygon per piece (filled and
// outlined in one path, only filled, or outlined and hatched at 45°, 135° or both); doors as a
// gap with leaf and swing arc or either alone (the arc a curve or a polyline; single or double) or
// with two sliding panels, windows as a gap with two or three thin lines (at thirds or on the
// faces, with or without jamb lines); room names, dimension chains with extension lines, ticks
// and figures, a structural axis grid labelled in circles, a page frame, a title block with the
// drawing scale, stairs, furniture, tile grids and lettering drawn as line work.
// Everything is given in display coordinates (points, y down from the top of the shown page), so
// the expected walls are known in plan fractions whatever the page's rotation or form nesting.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "shared/model.h"
#include "support/pdf_maker.h"

namespace razad_test {

struct CadWall {
    // Hatched: a red hatch at 135° as one path. DarkGrey, LightGrey: grey fills. HatchStrokes,
    // HatchPath: a black hatch at 45° (rising to the right), one path per stroke or all in one.
    enum class Style { Outline, Solid, Hatched, Filled, Stroke, DarkGrey, LightGrey, HatchStrokes, HatchPath };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // centre line
    double thickness = 5.67;
    Style style = Style::Outline;
    // The two faces are drawn with the wall; off where the plan's `outline` draws them.
    bool faces = true;
    // Distance of the 45° hatch strokes, measured across them.
    double hatch_gap = 3;
};

// A door or window in the gap between two wall pieces: the centre line of the gap.
struct CadOpening {
    // Door: one leaf and its quarter arc. DoubleDoor: two leaves from both jambs. SlidingDoor: two
    // thin panels overlapping in the gap. Window: two thin lines; WindowThree: three, at thirds of
    // the thickness; WindowFaces: three, on both faces and the centre line.
    enum class Kind { Door, Window, DoubleDoor, SlidingDoor, WindowThree, WindowFaces };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double thickness = 5.67;
    Kind kind = Kind::Door;
    // A single door hinged at the gap's end instead of its start; a door swinging to the side of
    // the gap's left-hand normal (y down) instead of the right-hand one.
    bool hinge_at_end = false;
    bool other_side = false;
    bool jambs = false;    // a window's line across each end of the gap, from face to face
    int arc_segments = 0;  // a door's arc as this many straight segments; 0: one curve
    // A door's leaf and its swing arc; many plans draw only one of them.
    bool leaf = true, arc = true;
};

// A wall piece as one closed convex polygon, the way CAD programs export a wall between openings:
// filled and outlined in one path, only filled (no pen), or outlined with thin hatch strokes
// clipped to it (each stroke its own path, or all in one).
struct CadPiece {
    enum class Fill { None, Black, DarkGrey, LightGrey };
    std::vector<std::array<double, 2>> points;
    Fill fill = Fill::Black;
    double pen = 0.5;           // the outline's width; 0: no outline
    double hatch_gap = 0;       // distance of the hatch strokes across them; 0: no hatch
    bool hatch_rising = true;   // strokes at 45° (rising to the right)
    bool hatch_falling = false; // strokes at 135° (falling to the right); both: a cross hatch
    bool hatch_one_path = false;
};

// A structural axis: a thin dash-dot line, labelled in a circle beyond each end.
struct CadAxis {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the line, from circle to circle
    std::string label;
    double radius = 8;
    bool dashed = true;  // one line with a dash pattern; else each dash and dot a stroke of its own
};

struct CadText {
    double x = 0, y = 0;  // start of the base line
    std::string text;
    double size = 10;
    bool vertical = false;  // running upwards
};

// A dimension chain: the dimension line through its stops, an extension line from `from` to a
// little beyond the dimension line at every stop, a tick at every stop and a figure over every
// interval.
struct CadDimension {
    bool horizontal = true;
    double at = 0;    // y of a horizontal chain, x of a vertical one
    double from = 0;  // where the extension lines start, in the same coordinate as `at`
    std::vector<double> stops;
    std::vector<std::string> figures;  // one per interval, or none
    double size = 6;
};

// A stair: the outline of its run from (x0, y0) to (x1, y1), `treads` treads across its length
// and the walking line with its arrow.
struct CadStair {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int treads = 10;
};

struct CadPlan {
    double width = 842, height = 595;  // the shown page
    std::vector<CadWall> walls;
    std::vector<CadOpening> openings;
    std::vector<CadText> texts;
    // Thin furniture and dimension line work that is no wall: (x1, y1, x2, y2) each.
    std::vector<std::array<double, 4>> thin;
    // A dimension chain below the building from x0 to x1 at height y, with ticks and labels.
    std::optional<std::array<double, 3>> dimension;
    // A title block in the lower right corner with "Grundriss EG" and this scale text.
    std::optional<std::string> title_scale;
    // Small circles of radius 1.2 around these centres, each its own path.
    std::vector<std::array<double, 2>> dots;
    // Lettering drawn as strokes, three letters from this corner.
    std::optional<std::array<double, 2>> stroked_letters;

    // Wall faces and jambs drawn as line work apart from the walls, each line its own path.
    std::vector<std::array<double, 4>> outline;
    std::vector<CadDimension> dimensions;
    // A double line around the page this far from its edges.
    std::optional<double> frame;
    // Rows of (label, value) in a title block of cells in the lower right corner, inside the
    // frame; the last row is the scale "Massstab" with `title_scale` when that is set.
    std::vector<std::array<std::string, 2>> title_rows;
    std::vector<CadStair> stairs;
    // Thin circles (x, y, radius): sinks, hobs, a toilet bowl.
    std::vector<std::array<double, 3>> circles;
    // Lettering drawn as line work, one path per letter.
    std::vector<CadText> line_texts;
    // Walls as one polygon per piece, drawn before everything else.
    std::vector<CadPiece> pieces;
    // Fine line work (fixtures) with the 0.18 pen: (x1, y1, x2, y2) each.
    std::vector<std::array<double, 4>> fine;
    std::vector<CadAxis> axes;
    // A tile grid on floors: (x1, y1, x2, y2) each, drawn with `tile_pen`.
    std::vector<std::array<double, 4>> tiles;
    double tile_pen = 0.13;
};

// How the plan is put on the page: rotated by the page entry (0 or 90), and drawn inside a chain
// of nested form objects whose matrices scale it by 0.5 and shift it.
struct CadPlacement {
    int rotate = 0;
    int forms = 0;
};

// A small house: exterior walls with a dark fill, hatched brick walls inside, a drywall, a
// concrete wall drawn as a filled shape, a thick-stroke wall, two doors and two windows, rooms,
// dimensions, the title block "M 1:100" and stroked lettering.
CadPlan sample_house();

// The plan as a PDF page.
PdfPageSpec cad_page(const CadPlan& plan, const CadPlacement& placement = {});

// A dense page of `rooms` rooms of 80 × 80 points in rows, each with hatched walls (4 points) to
// the north and west, a door in the north wall, two furniture lines and `dots` small circles of
// 12 strokes in rows (like lettering or symbols): about 40 + 12 × `dots` strokes a room.
CadPlan dense_plan(int rooms, int dots = 0);

// A wall 12 thick along y = 295 with a door gap from x = 400 to 460, on an A4 landscape page at
// 1:50, and above its jamb `fan` short strokes from free ends to the point (399.7, 356), in rows
// 0.55 apart, and one path of `back_and_forth` strokes running back and forth between that point
// and one 0.6 to its right: every free end may be the tip of an arc drawn without its leaf, and
// thousands of ends meet at one point. (With 100 and 4,000 the page of a fuzzed file.)
PdfPageSpec lone_arcs_page(int fan = 100, int back_and_forth = 4000);

// A project "p1" with one floor "f-eg" named "EG", of the given plan width, to put a plan on.
razad_shared::model::Project one_floor_project(std::optional<double> width_m = std::nullopt);

}  // namespace razad_test
