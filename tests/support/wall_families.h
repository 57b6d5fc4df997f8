#pragma once
// Clean drawings in families for checking the wall recognisers, and the judging of their finds.
//
// Every drawing is a flat of outer walls with one family's detail inside or beside it, drawn as a
// CAD program prints it, its parameters drawn from a seed: two walls side by side, doors in all
// the ways a plan draws them, garden walls with piers, short partitions with a room name, walls
// between patterned floors, walls filled mid grey beside a corridor's doors, walls hatched between
// store rooms, and controls (scale bar, frame and title block, dimension chain,
// lettering, a hatched area, furniture, a gap with nothing in it) whose line work must give no
// wall and no door. Seeds 2k and 2k + 1 give the same drawing, the second turned by 90°.
//
// Each drawing knows what it drew: every wall (its centre line between the faces of the walls it
// meets, and its thickness) and every door and window (its gap on the host wall's centre line). It
// renders as a CAD page in memory (the `VecPage` the PDF reader would give) and as a gray bitmap,
// and the finds of either recogniser are taken back to metres and judged against the truth. The
// bitmap has a size of its own, drawn from the seed apart from the line work: 50, 100 or 150
// pixels per metre, and on some drawings paper around the sheet, as of a plan scanned from a larger
// sheet, so that the detection image's limits, which grow with its size, let thick walls through.
//
// Lengths are metres, x to the right and y down from the sheet's top left corner.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "planer/walls/vecwalls.h"
#include "planer/walls/walldetect.h"

namespace razad_test::wall_families {

enum class Family : std::uint8_t { ParallelWalls, Doors, Piers, Stubs, Patterns, Controls, GreyWalls, HatchedWalls };
// "parallel", "doors", "piers", "stubs", "patterns", "controls", "grey", "hatched".
std::string_view family_name(Family family);
inline constexpr std::array<Family, 8> kFamilies{Family::ParallelWalls, Family::Doors,    Family::Piers,
                                                 Family::Stubs,         Family::Patterns, Family::Controls,
                                                 Family::GreyWalls,     Family::HatchedWalls};

struct Pt {
    double x = 0, y = 0;
    bool operator==(const Pt&) const = default;
};

struct Seg {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double length() const;
    bool operator==(const Seg&) const = default;
};

// How a wall body is drawn inside its outline.
enum class Body : std::uint8_t { Black, DarkGrey, LightGrey, Hatched, Outline };
// "filled black", "dark grey", "light grey", "hatched 45°", "outlined".
std::string_view body_name(Body body);
inline constexpr std::array<Body, 5> kBodies{Body::Black, Body::DarkGrey, Body::LightGrey, Body::Hatched, Body::Outline};

// A wall drawn: its centre line, from the face of a wall it meets (or an opening's jamb, or its
// free end) to the next, its thickness, and how its body is drawn (as the walls it shares an
// outline with).
struct DrawnWall {
    Seg line;
    double thickness = 0;
    std::string what;
    Body body = Body::Outline;
};

// A door or window drawn: the gap on the host wall's centre line, and the host's thickness.
struct DrawnOpening {
    Seg gap;
    double thickness = 0;
    bool window = false;
    std::string what;
};

// One stretch of line work: a polyline, open or closed. With `curves`, the points after the first
// come in threes, each two control points and the end of a Bézier curve.
struct Subpath {
    std::vector<Pt> pts;
    bool closed = false;
    bool curves = false;
};

// One path object as a CAD program writes it into its PDF: its sub-paths stroked, filled (even-odd),
// or both.
struct Path {
    std::vector<Subpath> subpaths;
    double pen = 0;        // the stroke's width on the CAD page in page units (points); 0: not stroked
    double raster = 0;     // its width on the bitmap in metres where the drawing gives it in pixels
                           // (lettering, hatch, floor lines); 0: the pen printed at the drawing's scale
    std::uint8_t grey = 0; // of the stroke
    std::optional<std::uint8_t> fill;  // grey of the fill; none: not filled
};

// A text object: capitals `size` high, the top left corner of the first at `at`, reading along the
// unit vector `dir` (to the right, or down in a turned drawing). The CAD page holds its box (and
// its drawing scale, "1:50"); the bitmap draws its letters as strokes `stroke` metres wide.
struct Text {
    std::string text;
    Pt at;
    Pt dir{1, 0};
    double size = 0;
    double stroke = 0;
};

struct Drawing {
    Family family = Family::ParallelWalls;
    std::uint64_t seed = 0;
    bool turned = false;  // the whole drawing turned by 90° (clockwise on the sheet)
    std::string params;   // what the seed chose, readable
    double width = 0, height = 0;  // the sheet
    int scale = 50;  // of the CAD page: 1:50 or 1:100
    bool a3 = false; // an A3 page, else A4
    std::vector<DrawnWall> walls;          // every wall drawn, the flat's outer walls included
    std::vector<DrawnOpening> openings;    // every door and window drawn
    // Wall pieces drawn too short for their thickness (less than 4 thicknesses long, such as a
    // square pier): a recogniser need not find them, and a find along one is no false find.
    std::vector<DrawnWall> posts;
    bool control = false;  // the family's detail must give no wall and no door
    std::vector<std::array<double, 4>> control_areas;  // boxes (x0, y0, x1, y1) around the control's line work
    std::vector<Path> paths;  // the ink, in drawing order
    std::vector<Text> texts;
    // The bitmap: its pixels per metre, and the paper around the sheet on every side (metres), at
    // least. Drawn from the seed apart from the rest: the line work and the CAD page are the same
    // whatever they are.
    double bitmap_ppm = 100;
    double bitmap_paper = 0;
};

// The drawing of the family for the seed: everything follows from the seed.
Drawing generate(Family family, std::uint64_t seed);

// The drawings once found lost or found in a control, each told by what its parameters say; every
// one is drawn by some seed of its family from `from` on.
struct Named {
    Family family;
    std::string_view says;
    std::uint64_t from = 0;
};
inline constexpr std::array<Named, 21> kNamed{{
    {Family::ParallelWalls, "named: walls 0.240 + 0.120, gap 0.10, one pen 0.5"},
    {Family::ParallelWalls, "named: walls 0.175 + 0.115, gap 0.10, one pen 0.5"},
    {Family::ParallelWalls, "named: line of pen 0.50 0.10 outside the outer wall 0.240"},
    {Family::Doors, "leaf alone, leaf 1.00 of the gap, tip on a partition's face"},
    {Family::Doors, "leaf alone, leaf 0.90 of the gap, tip on a wall's cap (0.120)"},
    {Family::Doors, "leaf alone, leaf 0.90 of the gap, tip on an open shelf"},
    {Family::Doors, "tip on a cupboard against a partition"},
    {Family::Doors,
     "leaf and arc, leaf 0.85 of the gap, tip on a partition's face (0.105), arc a curve, partition outlined apart",
     83344},
    {Family::Piers, "named: garden wall 0.250 outlined, 3 flush filled piers 0.50 every 1.00"},
    {Family::Piers, "named: garden wall 0.250 outlined, 4 flush filled piers 1.00 every 2.00"},
    {Family::Piers, "outlined with pen 0.35, 3 flush filled piers"},
    {Family::Piers, "outlined with pen 0.25, 5 flush filled piers 0.50 every 1.00, wall on", 7000},
    {Family::Piers, "filled with pen 0.25, 5 flush filled piers 0.35 every 0.72"},
    {Family::Piers, "two lines with pen 0.35, 5 flush filled piers 0.60 every 1.20"},
    {Family::Piers, "two lines with pen 0.25, 3 flush outlined piers 1.20 every 4.38", 2000},
    {Family::Piers, "outlined with pen 0.25, 2 standing out 0.05 outlined piers 1.15 every 4.08"},
    {Family::Piers, "outlined with pen 0.25, 2 standing out 0.06 filled piers 1.20 every 2.52"},
    {Family::Stubs, "named: stub 0.60 x 0.1"},
    {Family::Patterns, "named: wall 0.120 with plank lines across it on both sides, pitch 0.08"},
    {Family::Patterns, "named: wall 0.300 with 45° hatching on both sides, pitch 0.10"},
    {Family::Controls,
     "control: empty gap, 1:100, flat 6.90 x 7.50 m, outer walls 0.305, walls hatched 45°, "
     "gap 0.75 in a partition 0.160 outlined apart",
     4504},
}};
// The first even seed from the drawing's `from` on that draws it, among the 2000 seeds from there;
// none when none does.
std::optional<std::uint64_t> seed_of(const Named& named);
// The drawing turned by 90° clockwise on the sheet: (x, y) → (height − y, x).
Drawing turned(const Drawing& drawing);

// --- Renderings ---
// The drawing on its CAD page, centred: page point = (x0, y0) + metres × units_per_metre.
struct CadPage {
    razad_planer::vecwalls::VecPage page;
    double units_per_metre = 0;
    double x0 = 0, y0 = 0;
};
// In memory, as the PDF reader gives the page `pdf_content` writes (Bézier curves as the polygon
// of their control points).
CadPage cad_page(const Drawing& drawing);
// The page's content stream (Helvetica as "/F1"), for `pdf_maker`.
std::string pdf_content(const Drawing& drawing, const CadPage& page);
// The drawing's bitmap: its size in pixels at the drawing's pixels per metre, the sheet in the
// middle with at least the drawing's paper around it, its top left corner at (x0, y0) metres. The
// size is a whole number of the blocks by which the detection image reduces a picture larger than
// 1400 pixels, so that a pixel of the detection image covers a block of the bitmap whole.
struct BitmapFrame {
    std::uint32_t width = 0, height = 0;
    double ppm = 100;
    double x0 = 0, y0 = 0;
    double width_m() const { return width / ppm; }
    Pt origin() const { return {x0, y0}; }
};
BitmapFrame bitmap_frame(const Drawing& drawing);
// A white sheet with the line work in gray, in its frame; strokes at least a pixel wide.
razad_planer::walldetect::GrayImage bitmap(const Drawing& drawing);
// The bitmap as the picture file a user imports gives it (RGBA).
razad_basis::image::RgbaImage picture(const Drawing& drawing);

// --- Finds taken back to metres ---
// Walls only (no door or window types).
std::vector<Seg> walls_in_metres(const std::vector<razad_planer::vecwalls::Candidate>& found, const CadPage& page);
// Doors and windows ("sia-tuer-holz", "sia-tuer-glas", "fenster").
std::vector<Seg> openings_in_metres(const std::vector<razad_planer::vecwalls::Candidate>& found, const CadPage& page);
// Finds of kind wall, and of kind door or window; pixels (taken at their centres) of an image of
// `pixels_per_metre` on which the sheet's top left corner lies at `origin` metres.
std::vector<Seg> walls_in_metres(const std::vector<razad_planer::walldetect::Found>& found, double pixels_per_metre,
                                 Pt origin = {});
std::vector<Seg> openings_in_metres(const std::vector<razad_planer::walldetect::Found>& found, double pixels_per_metre,
                                    Pt origin = {});

// --- Judging ---
// Where a find runs along a wall: within 5° of its direction and inside its band (half its
// thickness from the centre line) give or take 2 cm. A find in the 10 cm gap between two walls
// lies in neither band.
inline constexpr double kBandTolerance = 0.02;
inline constexpr double kAlongDegrees = 5;
// A find is in a gap when it runs along the gap (within 5° of it), its middle lies within 10 cm of
// the gap's rectangle and it reaches more than 2 cm into the gap: an opening found across it, of a
// wall beside the gap, or ending at its jamb, of a piece of line work beyond the jamb, is none of
// its own.
inline constexpr double kGapTolerance = 0.1;
// How far a find may run on beyond a wall's centre line into the walls it meets (the thickest
// outer wall) and still lie along it.
inline constexpr double kRunOn = 0.4;

// The share, 0…1, of the wall's centre line along which a found wall runs.
double covered(const DrawnWall& wall, const std::vector<Seg>& found);
// Whether a find runs along the opening's gap with its middle in it.
bool found_in_gap(const DrawnOpening& opening, const std::vector<Seg>& found_openings);
// The wrong finds: walls lying for less than half their length along the drawn walls, openings
// and posts, and doors and windows in no drawn gap; in a control, also every find that reaches
// more than 2 cm into a control area.
std::vector<Seg> false_finds(const Drawing& drawing, const std::vector<Seg>& found_walls,
                             const std::vector<Seg>& found_openings);

// The finds, walls and openings, that reach more than 2 cm into a control area.
std::vector<Seg> control_finds(const Drawing& drawing, const std::vector<Seg>& found_walls,
                               const std::vector<Seg>& found_openings);

// Writes the drawing for a person: `<dir>/<family>-<seed>.pdf` (the CAD page), `.png` (the bitmap)
// and `.txt` (family, seed, turned, parameters, the walls, openings and control areas).
void write(const Drawing& drawing, const std::filesystem::path& dir);

}  // namespace razad_test::wall_families
