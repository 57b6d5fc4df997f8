#pragma once
// Straight, axis-parallel walls in a gray plan image: dark bands of roughly constant width along
// image rows or columns. Pure computation on byte buffers (one gray byte per pixel, row by row,
// 0 black, 255 white); safe on any thread.
//
// Two images of a floor take part: the detection image (the plan reduced to at most 1400 pixels
// on its longer side, kept by the editor), in whose pixels every `Found` lies, and the fine image
// (`gray_fine`, at most 4000 pixels), which the thickness, hatch and opening steps read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "basis/image.h"

namespace razad_planer::walldetect {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// `Found::kind` of a wall; doors are 1, windows 2.
inline constexpr std::uint8_t kWall = 255;
inline constexpr std::uint8_t kDoor = 1;
inline constexpr std::uint8_t kWindow = 2;
// The shortest piece of wall a plan draws between a corner and an opening, in metres.
inline constexpr double kShortestPiece = 0.1;

// The widest opening (door or window) a plan draws, in metres.
inline constexpr double kWidestOpening = 3.0;

// The widest gap between wall pieces that may be an opening, in pixels: 3 m at the plan's scale,
// without one 5 % of the image's diagonal.
double widest_opening(std::optional<double> pixels_per_metre, std::uint32_t width, std::uint32_t height);

// The thinnest wall a plan draws, in metres: thinner strokes, and two lines closer together, are
// lines.
inline constexpr double kThinnestWall = 0.06;

// `Found::hatch` when the pattern was not determined.
inline constexpr std::uint8_t kNoHatch = 255;

// One detected wall, wall section or opening, in detection-image pixels. Walls from `detect` lie
// along a row (a.y = b.y) or a column (a.x = b.x), `a` being the end with the smaller coordinate.
struct Found {
    Point a;
    Point b;
    std::int64_t thick_px = 0;
    double thickness = 0;
    // The hatch code (the number of `walltype::Hatch`), `kNoHatch` when not determined.
    std::uint8_t hatch = kNoHatch;
    // The `model::WallMaterial` code: 0 drywall, 3 brick or 4 concrete from the fill.
    std::uint8_t material = 0;
    std::uint8_t kind = kWall;
    bool operator==(const Found&) const = default;
};

// The limits of one detection run, in pixels.
struct DetectParams {
    std::uint32_t min_len = 12;    // shortest dark run and shortest band
    std::uint32_t min_thick = 3;   // thinnest band, in rows
    std::uint32_t max_thick = 8;   // thickest band, in rows
    bool operator==(const DetectParams&) const = default;
};

// The limits of the recognition run and of the example click for a detection image whose longer
// side is `longer_side` pixels. With the plan's scale (detection pixels per metre) the run admits
// bands as thick as the thickest wall drawn on a plan, half a metre, plus the pixel the darkest-
// pixel shrink of the detection image adds, also where that is more than 1/40 of the image.
DetectParams run_params(std::size_t longer_side, std::optional<double> pixels_per_metre = std::nullopt);
DetectParams example_params(std::size_t longer_side);

// The shortest run or band that may be a piece of wall between a corner and an opening, in pixels:
// 10 cm at the plan's scale, without one a quarter of min_len; at least min_thick and at most
// min_len.
std::uint32_t shortest_piece(const DetectParams& params, std::optional<double> pixels_per_metre);

// A dark band of a mask (1 dark, 0 light), all bounds inclusive: positions along the row and the
// first and last row.
struct Band {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
    bool operator==(const Band&) const = default;
};

// A gray picture: width × height bytes.
struct GrayImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    // Whether `pixels` holds the whole picture.
    bool usable() const { return width > 0 && height > 0 && pixels.size() >= std::size_t{width} * height; }
    bool operator==(const GrayImage&) const = default;
};

// The walls of a gray image; empty for a zero size or a buffer that is not width × height bytes.
// With the plan's scale (pixels per metre) runs of stair treads are told apart and dropped. `drawn`
// (when width × height bytes) is the picture before thin strokes were opened away from `gray`: in it
// the marks a blurred tile grid leaves on a wall's faces are told from lettering and hatching.
std::vector<Found> detect(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                          const DetectParams& params, std::optional<double> pixels_per_metre = std::nullopt,
                          std::span<const std::uint8_t> drawn = {});

// The fine image of an RGBA plan: reduced by whole blocks to at most `max_side` pixels on its
// longer side, coloured pixels counted as white.
GrayImage gray_fine(const razad_basis::image::RgbaImage& image, std::uint32_t max_side);

// The steps of `detect`, each usable by itself.
// The mask turned so that its columns become rows: out[x · height + y] = mask[y · width + x].
std::vector<std::uint8_t> transposed(std::span<const std::uint8_t> mask, std::size_t width, std::size_t height);
std::vector<std::uint8_t> close_gaps(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows);
// A run joins a band when their common part holds 4/5 of the shorter span (as a difference of
// positions) and `longer_tenths`/10 of the longer one's pixels: a run much shorter or longer than
// the band is a wall meeting it, or the edge of furniture standing along it.
std::vector<Band> bands(std::span<const std::uint8_t> mask, std::size_t row_len, std::size_t rows,
                        const DetectParams& params, int longer_tenths = 8);
// `min_ratio`: the shortest band, in thicknesses. `drawn`: the mask of the picture before the
// opening, laid out as `mask` (empty: none); a band between two half-dark rows stays where in it a
// line runs along the band beyond the marks on one side, within two of their pitches: the marks are
// a tile grid's, a floor beside the wall.
bool wall_like(std::span<const std::uint8_t> mask, std::size_t row_len, const Band& band, std::size_t min_ratio = 4,
               std::span<const std::uint8_t> drawn = {});
// The long finds stay; a short one stays while it meets one that stays (an end of one within two
// pixels of the other's band), while it lies in line with one (about as thick) across a gap no
// wider than `opening` (a piece of wall between doors), or while an end of it lies within
// max(max_thick, 6) of a long one's centre line (a partition stopping short of a wall) and it
// stands clear in `drawn` (width × height gray bytes, the picture the finds were found in; none:
// every find stands clear): within its length around it nothing but paper, the bands of the long
// finds, and ink apart from it drawn with a pen thinner than half of it or in pieces shorter than
// half of it (a room name beside a partition). Short finds apart from the walls, alone or meeting
// only each other, and the strokes of lettering beside a wall, among the other strokes of their
// letters and row, are dropped.
void drop_isolated(std::vector<Found>& found, const DetectParams& params, double opening = 0,
                   std::span<const std::uint8_t> drawn = {}, std::uint32_t width = 0, std::uint32_t height = 0);
// A run of parallel short treads is a stair, not walls: five finds or more next to each other
// between the same ends, about as thick, at least two treads apart and less than half a tread's
// length at the closest, at a step's spacing (at most two steps of 30 cm apart at the closest, at
// this scale), no gap wider than three of the closest, are dropped, with the finds drawn like
// them along the treads' ends (the stair's edges). Without a scale nothing is a stair: a row of
// equal rooms (cellar compartments, cabins) differs from treads only by its spacing.
void drop_stairs(std::vector<Found>& found, std::optional<double> pixels_per_metre);
// A thin find (at most `thin` thick) standing among lines of its length drawn between its ends at
// the steps the stair rule asks, with lines of the run on both sides of it, is a tread of a stair
// whose other treads are too thin to be found: it is dropped. A run of more lines than a flight
// has steps is a floor's boards or tiles, its last line drawn over a wall's face: that stays.
// `drawn`: the detection image before the thin strokes were opened away.
void drop_lone_treads(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                      std::uint32_t height, std::uint32_t thin, double pixels_per_metre);
// A band lying in a hatching is no wall, also when the hatching's strokes were thinner than a wall
// and opened away before the detection: a find whose rows beside it in `drawn` (the detection image
// before the opening) show on both sides a regular run of strokes darkening 8 to 60 % of them
// is dropped, unless an end of it meets a find that lies in no hatching: a band in a hatching ends
// free in it, a wall between two hatched or lined floors is joined to the walls of its rooms. With
// a scale, strokes a step apart (20 to 30 cm) are a stair's treads, not a hatching's strokes: a
// wall with a stair beside it stays.
void drop_hatched(std::vector<Found>& found, std::span<const std::uint8_t> drawn, std::uint32_t width,
                  std::uint32_t height, std::optional<double> pixels_per_metre);
// One wall drawn is one find: a wall whose middle lies in the band of a parallel one at least as
// thick (a group of a band's rows found on its own, a copy) is dropped, but for a piece at least
// as long as it is thick that runs on beyond that band; and so is a wall lying wholly in the band
// of a wall crossing it (the end of a partition run on into the wall it meets). Doors and windows
// are left alone.
void drop_stacked(std::vector<Found>& found);
double dist_to_segment(Point p, Point p0, Point p1);

// Thickness refinement: the thickness measured along each wall, walls cut where it changes to a
// new stable level, each piece measured again in the fine image, and its hatch read there. `gray`
// is the detection image the walls were found in; `fine` is the floor's fine image or null.
std::vector<Found> refine_thickness(std::span<const std::uint8_t> gray, std::uint32_t width, std::uint32_t height,
                                    std::vector<Found> found, std::uint32_t min_len, const GrayImage* fine);

// The sub-pixel thickness (in detection pixels) of the piece a–b measured across it in the fine
// image; max(th, w0) when it cannot be measured.
double coverage_thickness(const GrayImage* fine, std::uint32_t width, Point a, Point b, double th, double w0);

// Whether the fine image draws the find `f` (in detection pixels) as two lines closer together
// than the thinnest wall, along most of it: a double line, such as a kitchen counter's front of
// worktop and cabinets, which the detection image's shrink merged into one band.
bool double_line(const GrayImage& fine, std::uint32_t width, const Found& f, double pixels_per_metre);

// A rectangle x0, y0, x1, y1 in fractions of the plan.
using Area = std::array<double, 4>;

// Everything one recognition run works on; the run owns it.
struct RunInput {
    GrayImage gray;  // the detection image (changed by the run)
    std::vector<Area> areas;
    std::shared_ptr<const GrayImage> fine;  // shared read-only with the editor; null: none
    std::optional<double> pixels_per_metre;
    std::uint32_t radius = 0;  // of the opening that removes thin strokes
};

// The opening radius that removes strokes thinner than about 6 cm at this scale (0 without one).
std::uint32_t opening_radius(std::optional<double> pixels_per_metre);

// The whole recognition: areas masked, thin strokes opened away, walls detected and refined, and,
// with a fine image, doors and windows added.
std::vector<Found> run(RunInput input);

}  // namespace razad_planer::walldetect
