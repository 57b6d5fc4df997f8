#pragma once
// A benchmark set of drawn plans with their true walls, doors and windows, for measuring the wall
// recognisers: flats of two to five rooms and a cellar of equal compartments, 8 to 20 m wide, with
// axis-parallel walls 6 to 36.5 cm thick meeting in T, L and X junctions, single, double and
// sliding doors (some at a wall's end, some filling their whole wall line, some side by side),
// windows (on some façades on every free stretch, so that the outer walls fall into short
// pieces), short partitions, railings, partitions ending in open floor and freestanding room
// dividers, built-in boxes reaching into the walls, room names, furniture, stairs, kitchen
// counters, tiled floors and dimension chains, some with a detached second building. Each layout
// is drawn as a CAD PDF page (A3 or A4, 1:50 or 1:100, with frame and title block; walls as bands
// with one outline or, as CAD programs export them, as one closed polygon per piece, with an axis
// grid, tile grids or a graphic scale bar on some) and as a bitmap (104 to 210 pixels per metre,
// grey or coloured, some as noisy scans, some with tile grids or a scale bar), either of them also
// clean (walls, doors and windows only) and with doors drawn as leaf and arc or either alone; the
// walls a recogniser found on either are scored against the truth by length, by kind of wall and
// by cause.
//
// The set has tuning layouts ("A…"), on which the recognisers are tuned, and held-out layouts
// ("H…"), made the same way with other seeds and looks, which are scored only to check that the
// tuning holds beyond the tuning layouts.
//
// Lengths of a layout are in metres, x to the right and y down from the house's outer top left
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

// A whole drawing, or a clean one: only walls, doors and windows (no chains, lettering,
// furniture, stairs, axis grid, frame or title block).
enum class Drawing : std::uint8_t { Full, Clean };

// How the drawing draws a hinged door: its leaf and swing arc, the arc alone or the leaf alone (a
// double door its two arcs or its two leaves). A sliding door is its two panels in every style.
enum class DoorStyle : std::uint8_t { LeafAndArc, ArcAlone, LeafAlone };
std::string_view door_style_name(DoorStyle style);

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
    bool annex = false;         // a wall of the second building on the sheet
    bool railing = false;       // a railing at a stair or gallery: a thin wall
    bool compartment = false;   // a partition in a row of equal compartments
    bool open_end = false;      // ends in open floor, short of any crossing wall
    bool freestanding = false;  // a room divider about 2.5 m long in open floor, touching no wall
    // A partition: an inner wall up to 12.5 cm thick (drawn with the partitions' pen).
    bool partition() const;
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
// lies on ("Masskette", "Treppe", "Küchenzeile", "Plankopf", "Achsraster", "Einbaukasten",
// "Massstabsbalken", "Fliesenraster" …).
struct Clutter {
    std::string what;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Room {
    std::string name;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the room's inside, between the wall faces
    double label_x = 0, label_y = 0;        // the middle of its name and area
    bool tiled = false;                     // a bathroom, WC, kitchen or laundry: a tile grid where the look draws one
};

struct Item {
    enum class Kind : std::uint8_t {
        Stair, Counter, Bed, Table, Sofa, Bath, Toilet, Basin, Wardrobe,
        Fixture,  // a built-in box (shaft, cupboard) whose back reaches into the wall behind it
        Landing,  // a stair's landing between two flights
    };
    Kind kind = Kind::Table;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int wall = -1;         // the side it stands against: 0 top, 1 right, 2 bottom, 3 left; -1 free
    bool reverse = false;  // a stair going up towards x0 (or y0)
};

// The drawn body of a wall: a rectangle of the wall between openings, corners included once.
struct Band {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool outer = false;
    bool partition = false;
    bool freestanding = false;
};

// The drawn body of a wall as CAD programs export it: one closed polygon per piece between
// openings, mitred at L corners, ending on the passing wall's face at T junctions, running through
// crossings.
struct Piece {
    std::vector<std::array<double, 2>> corners;
    bool outer = false;
    bool partition = false;
    bool freestanding = false;
};

// A graphic scale bar under the plan, apart from the building: 5 m of alternating black and white
// blocks of a metre in a thin frame, figured 0 1 2 … 5 m; with halves, its first metre in two
// half-metre blocks.
enum class ScaleBar : std::uint8_t { None, Metres, Halves };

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
    // Walls as one closed polygon per piece (fill and outline in one path), else as bands inside
    // one outline of all walls.
    bool pieces = false;
    bool fill_outline = true;      // the pieces' fills outlined in the same path; off: fill only
    double hatch_mm = 1.3;         // distance of the hatch strokes
    bool hatch_falling = false;    // hatch at 135° (falling to the right) instead of 45°
    bool cross_outer = false;      // outer walls cross-hatched (both diagonals)
    double partition_pen = 0.5;    // outline pen of the partitions (the walls' pen is 0.5)
    bool window_faces = false;     // the window's outer lines on the wall faces, not at thirds
    bool window_jambs = false;     // a line across each end of a window
    bool arc_polylines = false;    // door arcs as 20 straight segments, not as curves
    // Chains 9 and 16 mm off the building measuring its faces and its outer walls' axes, instead of
    // the chains 8 mm off and 6 mm apart measuring faces only.
    bool axis_chains = false;
    bool axis_grid = false;        // the structural axes through the plan, labelled in circles
    bool dashed_axes = true;       // axes as one dash-dot line each, else as their dashes
    double label_mm = 3;           // height of the room names (areas at 3/4 of it)
    ScaleBar scale_bar = ScaleBar::None;
    double tile_pen = 0;           // tile grids of 20 cm on tiled floors with this pen (0.13-0.18); 0: none
    bool free_outline = false;     // the freestanding wall as its outline alone, whatever the others' fill
};

// How a layout is drawn as a bitmap.
struct RasterLook {
    double px_per_m = 150;
    Fill outer = Fill::Solid, inner = Fill::Solid;
    bool colour = false;  // wall bodies in colour (brick red, concrete green) inside black outlines
    bool noisy = false;   // a scanned copy as well: blurred, noisy, saved as a JPEG of low quality
    bool title = false;
    bool hatch_falling = false;    // 45° hatch falling to the right ("\") instead of rising
    bool grey_partitions = false;  // partitions evenly filled light grey, without outline
    bool terrace = false;          // a terrace of vertical hatch strokes around a dark band
    ScaleBar scale_bar = ScaleBar::None;
    // Tile grids of 20 cm on tiled floors: black lines this wide in metres, rounded to whole
    // pixels (0.02: 2 px every 20 px at 100 px/m; 0.01 at 195 px/m: 2 px every 39 px, 10 % ink);
    // 0: none.
    double tile_line = 0;
};

struct Layout {
    std::string name;
    double width = 0, depth = 0;            // the house's outer size
    double site_width = 0, site_depth = 0;  // with the second building, if any
    bool tuning = true;                     // a tuning layout; else held out
    std::vector<TrueWall> walls;
    std::vector<TrueOpening> openings;
    std::vector<Band> bands;
    std::vector<Piece> pieces;
    std::vector<Room> rooms;
    std::vector<Item> items;
    std::vector<Clutter> clutter;
    // The structural axes: x of the vertical ones, y of the horizontal ones (drawn on CAD pages
    // whose look has the grid).
    std::vector<double> axes_x, axes_y;
    CadLook cad;
    RasterLook raster;
    std::string apartment;  // "3.5 Zimmer", "Kellerabteile"
};

// The set: tuning layouts first, then the held-out ones; the same on every call.
std::vector<Layout> layouts();

// Where a layout lies on a drawing: plan fraction = metres × scale + offset; what the drawing
// adds around it (chains, frame, title block, lettering) in metres; how it draws outer and inner
// walls, whether its partitions have a thinner pen (CAD) or are light grey without outline
// (bitmap), which axis lines cross it, how it draws its doors and whether it draws tile grids on
// tiled floors.
struct Placing {
    double sx = 1, sy = 1, ox = 0, oy = 0;
    std::vector<Clutter> clutter;
    std::string outer_look, inner_look;
    bool thin_pen = false;
    std::vector<Seg> axes;
    bool grey_partitions = false;
    DoorStyle doors = DoorStyle::LeafAndArc;
    bool tiles = false;
};

struct CadSheet {
    PdfSpec pdf;  // one page
    Placing placing;
    int scale = 100;
};
CadSheet draw_cad(const Layout& layout, Drawing drawing = Drawing::Full, DoorStyle doors = DoorStyle::LeafAndArc);

struct Bitmap {
    std::string name;
    std::string file;  // PNG, or JPEG for the noisy copy
    std::string ext;   // ".png" or ".jpg"
    double width_m = 0;  // the plan's true width
    Placing placing;
};
// The layout's bitmap; `noisy`: the scanned copy.
Bitmap draw_raster(const Layout& layout, bool noisy = false, Drawing drawing = Drawing::Full,
                   DoorStyle doors = DoorStyle::LeafAndArc);
// Its width and height in pixels.
std::array<std::uint32_t, 2> raster_size(const Layout& layout);
// The longer side of the image the bitmap's walls are detected on.
inline constexpr double kDetectionSide = 1400;

// A wall, door or window a recogniser entered or proposed, in plan fractions.
struct Found {
    enum class Kind : std::uint8_t { Wall, Door, Window };
    Seg line;
    Kind kind = Kind::Wall;
    std::string type;       // the wall type's name
    double thickness = 0;   // in metres
};
// A wall of the program as found: a door or window by its wall type's kind; as thick as the
// program takes it (its own thickness, else its type's).
Found found_of(const razad_shared::model::Wall& wall);
// The truth as a recogniser would enter it: every wall piece, door and window.
std::vector<Found> truth_as_found(const Layout& layout, const Placing& placing);

// The causes a true wall of the layout counts under in the recall by cause ("aussen kurz < 4
// Dicken", "kurz an Öffnung < 0.6 m", "Trennwand Stift 0.25", "Trennwand hellgrau", "Zweitbau",
// "vom Achsraster gekreuzt", "zwischen Fliesenböden", "Trennwand freistehend" …); a wall may count
// under several.
std::vector<std::string> causes_of(const Layout& layout, const TrueWall& wall, const Placing& placing);

// Tolerances: a found piece lies along a true wall where it runs within 5° of it, at most
// max(thickness / 2 + 10 cm, 15 cm) from its centre line and not beyond its ends by more than that
// (walls run on into the walls they meet), and not inside a door's or window's gap. A true door
// (window) is found when a door (window) entry runs within 10° of its gap, within the same
// distance of the gap's centre line and overlaps at least a quarter of the gap's width.
struct Score {
    double found = 0, correct = 0;  // length of found walls, and of their parts along true walls
    double truth = 0, covered = 0;  // length of true walls, and of their parts along found walls
    // True doors, those found, door entries made and those matching no true door; the same for
    // windows.
    int doors = 0, doors_found = 0, door_entries = 0, wrong_doors = 0;
    int windows = 0, windows_found = 0, window_entries = 0, wrong_windows = 0;
    // Wrong found length by what lies beneath ("Tür", "Masskette", "sonst" …) and by the found
    // wall's type; true and covered length by kind of wall ("aussen 36.5 cm Schraffur …") and by
    // cause (see `causes_of`); wrong door and window entries by what lies beneath ("Tür auf
    // Masskette").
    std::map<std::string, double> wrong_on, wrong_type, truth_by, covered_by, truth_cause, covered_cause;
    std::map<std::string, int> wrong_entries;
    // Length of door and window entries along true walls outside every opening ("Wand als Tür",
    // "Wand als Fenster") and where neither a wall nor an opening is ("Tür über freiem Boden").
    std::map<std::string, double> entered_as;
    // Found wall length found twice ("doppelt gefunden"): the found walls are taken thickest
    // first (then longest first); a part of one is found twice where its centre line lies inside
    // the band of a wall taken before it that runs within 5° of it (within half that wall's
    // thickness of its centre line, between its ends), and the whole of one is found twice where
    // its centre line lies wholly inside the band of a crossing wall taken before it (a
    // partition's end poking through an outer wall, a pier found both along and across). A wall
    // found twice counts one find, found three times two; a wall found once and walls meeting in
    // a junction count nothing.
    double doubled = 0;
    // Found wall length outside the buildings ("ausserhalb des Gebäudes"): more than 10 cm beyond
    // the outer faces of the house and of the second building (where a found wall no longer lies
    // along any wall), as on a scale bar, the title block, the frame or the chains.
    double outside = 0;
    double precision() const;
    double recall() const;
    Score& operator+=(const Score& other);
};
Score score(const Layout& layout, const Placing& placing, const std::vector<Found>& found);

}  // namespace razad_test::plan_bench
