#pragma once
// CAD-style floor plans drawn into PDF pages, the way drawing programs export them: walls as
// outline pairs (empty, with a dark fill or with a coloured hatch), as filled shapes or as one
// thick stroke; doors as a gap with leaf and swing arc, windows as a gap with two thin lines; room
// names, dimension lines, a title block with the drawing scale and lettering drawn as line work.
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
    enum class Style { Outline, Solid, Hatched, Filled, Stroke };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // centre line
    double thickness = 5.67;
    Style style = Style::Outline;
};

// A door or window in the gap between two wall pieces: the centre line of the gap.
struct CadOpening {
    enum class Kind { Door, Window };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double thickness = 5.67;
    Kind kind = Kind::Door;
};

struct CadText {
    double x = 0, y = 0;
    std::string text;
    double size = 10;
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

// A project "p1" with one floor "f-eg" named "EG", of the given plan width, to put a plan on.
razad_shared::model::Project one_floor_project(std::optional<double> width_m = std::nullopt);

}  // namespace razad_test
