#pragma once
// A benchmark set of drawn apartment plans with their true walls, doors and windows, for measuring
// the wall recognisers: flats of two to five rooms, 8 to 20 m wide, with axis-parallel walls 8 to
// 36.5 cm thick meeting in T and L junctions, single, double and sliding doors, windows, room
// names, furniture, stairs, kitchen counters and dimension chains. Each layout is drawn as a CAD
// PDF page (A3 or A4, 1:50 or 1:100, with frame and title block) and as a bitmap (104 to 210
// pixels per metre, grey or coloured, some as noisy scans), and the walls a recogniser found on
// either are scored against the truth by length.
//
// Lengths of a layout are in metres, x to the right and y down from the flat's outer top left
// corner; found walls come in plan fractions and are taken back to metres with the drawing's
// placing.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "basis/image.h"
#include "support/pdf_maker.h"

namespace razad_shared::model {
struct Wall;
}

namespace razad_test::plan_bench {

// How a wall's body is drawn: filled black, dark or light grey, hatched at 45° (in the PDF with
// one path per stroke or with one path for all), or only its outline.
enum class Fill : std::uint8_t { Solid, DarkGrey, LightGrey, HatchStrokes, HatchPath, Outline };
std::string_view fill_name(Fill fill);

enum class DoorKind : std::uint8_t { Single, Double, Sliding };

struct Seg {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double length() const;
};

// A piece of wall between junctions and openings: its centre line, its thickness and whether it
// is an outer wall (each drawing fills outer and inner walls in its own way, see the looks).
struct TrueWall {
    Seg line;
    double thickness = 0;
    bool outer = false;
    bool tee_on_thick = false;  // an inner wall ending on an outer wall 30 cm thick or more
};

// A door or window: the centre line of its gap in the wall, as long as the gap.
struct TrueOpening {
    Seg line;
    double thickness = 0;
    bool window = false;
    DoorKind kind = DoorKind::Single;
    bool hinge_at_end = false;
    bool other_side = false;
};

// Something drawn that is no wall, and where: for telling what a wall found in the wrong place
// lies on ("Masskette", "Treppe", "Küchenzeile", "Plankopf" …).
struct Clutter {
    std::string what;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Room {
    std::string name;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the room's inside, between the wall faces
};

struct Item {
    enum class Kind : std::uint8_t { Stair, Counter, Bed, Table, Sofa, Bath, Toilet, Basin, Wardrobe };
    Kind kind = Kind::Table;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int wall = -1;  // the side it stands against: 0 top, 1 right, 2 bottom, 3 left; -1 free
};

// The drawn body of a wall: a rectangle of the wall between openings, corners included once.
struct Band {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool outer = false;
};

// How a layout is drawn as a CAD PDF page.
struct CadLook {
    bool a3 = true;
    bool landscape = true;
    int scale = 50;  // 1:50 when the plan fits the page at it, else 1:100
    Fill outer = Fill::Solid, inner = Fill::Solid;
    int chain_sides = 2;  // dimension chains below, left, above, right (in this order)
    int tiers = 2;        // overall, per room axis, per opening
    bool frame = true;
    bool line_names = false;    // room names drawn as line work
    bool line_figures = false;  // dimension figures drawn as line work
};

// How a layout is drawn as a bitmap.
struct RasterLook {
    double px_per_m = 150;
    Fill outer = Fill::Solid, inner = Fill::Solid;
    bool colour = false;  // wall bodies in colour (brick red, concrete green) inside black outlines
    bool noisy = false;   // a scanned copy as well: blurred, noisy, saved as a JPEG of low quality
    bool title = false;
};

struct Layout {
    std::string name;
    double width = 0, depth = 0;  // outer size
    std::vector<TrueWall> walls;
    std::vector<TrueOpening> openings;
    std::vector<Band> bands;
    std::vector<Room> rooms;
    std::vector<Item> items;
    std::vector<Clutter> clutter;
    CadLook cad;
    RasterLook raster;
    std::string apartment;  // "3.5 Zimmer"
};

// The set: at least twelve different flats, the same on every call.
std::vector<Layout> layouts();

// Where a layout lies on a drawing: plan fraction = metres × scale + offset; what the drawing
// adds around it (chains, frame, title block) in metres; how it draws outer and inner walls.
struct Placing {
    double sx = 1, sy = 1, ox = 0, oy = 0;
    std::vector<Clutter> clutter;
    std::string outer_look, inner_look;
};

struct CadSheet {
    PdfSpec pdf;  // one page
    Placing placing;
    int scale = 100;
};
CadSheet draw_cad(const Layout& layout);

struct Bitmap {
    std::string name;
    std::string file;  // PNG, or JPEG for the noisy copy
    std::string ext;   // ".png" or ".jpg"
    double width_m = 0;  // the plan's true width
    Placing placing;
};
// The layout's bitmap; `noisy`: the scanned copy.
Bitmap draw_raster(const Layout& layout, bool noisy = false);
// Its width and height in pixels.
std::array<std::uint32_t, 2> raster_size(const Layout& layout);

// A wall, door or window a recogniser entered or proposed, in plan fractions.
struct Found {
    enum class Kind : std::uint8_t { Wall, Door, Window };
    Seg line;
    Kind kind = Kind::Wall;
    std::string type;  // the wall type's name
};
// A wall of the program as found: a door or window by its wall type's kind.
Found found_of(const razad_shared::model::Wall& wall);
// The truth as a recogniser would enter it: every wall piece, door and window.
std::vector<Found> truth_as_found(const Layout& layout, const Placing& placing);

// Tolerances: a found piece lies along a true wall where it runs within 5° of it, at most
// max(thickness / 2 + 10 cm, 15 cm) from its centre line and not beyond its ends by more than that
// (walls run on into the walls they meet), and not inside a door's or window's gap. A true door
// (window) is found when a door (window) entry runs within 10° of its gap, within the same
// distance of the gap's centre line and overlaps at least a quarter of the gap's width.
struct Score {
    double found = 0, correct = 0;  // length of found walls, and of their parts along true walls
    double truth = 0, covered = 0;  // length of true walls, and of their parts along found walls
    int doors = 0, doors_found = 0, wrong_doors = 0;
    int windows = 0, windows_found = 0, wrong_windows = 0;
    // Wrong found length by what lies beneath ("Tür", "Masskette", "sonst" …) and by the found
    // wall's type; true and covered length by kind of wall ("aussen 36.5 cm Schraffur …"); wrong
    // door and window entries by what lies beneath ("Tür auf Masskette").
    std::map<std::string, double> wrong_on, wrong_type, truth_by, covered_by;
    std::map<std::string, int> wrong_entries;
    double precision() const;
    double recall() const;
    Score& operator+=(const Score& other);
};
Score score(const Layout& layout, const Placing& placing, const std::vector<Found>& found);

}  // namespace razad_test::plan_bench
