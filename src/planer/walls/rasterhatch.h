#pragma once
// The hatch pattern inside a wall of the fine plan image, and the built-in wall type it stands for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "planer/walls/walldetect.h"

namespace razad_planer::rasterhatch {

using walldetect::Point;

// One sampled pixel of the inside of a wall: its position and darkness (255 − gray) / 255.
struct Sample {
    std::int64_t x = 0;
    std::int64_t y = 0;
    double dark = 0;
};

// Which lines `line_score` groups the samples by.
enum class Key { Y, XMinusY, X, XPlusY };

// The hatch code of the wall a–b of thickness `th` (all in fine pixels); `walldetect::kNoHatch`
// when it cannot be decided.
std::uint8_t hatch_of(std::span<const std::uint8_t> fine, std::uint32_t fw, std::uint32_t fh, Point a, Point b,
                      double th);

// 0…1: how well the darkness is constant along the lines of equal key and differs between them.
double line_score(std::span<const Sample> samples, Key key);

// Walls drawn as an outline with a 45° hatch or an even gray fill inside, or as an even light-gray
// fill alone, in the detection image (`gray`, width × height, changed in place): the outline and the
// strokes are thinner than a wall and a light fill is no darker than the paper's threshold, so the
// opening would remove them and no band would be found. Every such wall is made solid (with the
// outline's darkness, or black), so that it is detected as the one wall it is; its hatch is still
// read in the fine image. With the plan's scale (pixels per metre) two lines closer together than
// the thinnest wall are no outline (the double front of a kitchen counter, blurred gray between
// its lines in a scan), and a gray band that thin no wall. On a scan (evened out to white paper and
// black ink) `noise` is the spread of its noise: the faint lines and strokes a blur leaves are
// told from it, and a gray fill's greys may stray as far as it spreads them.
void fill_outlined_walls(std::vector<std::uint8_t>& gray, std::uint32_t width, std::uint32_t height,
                         const walldetect::DetectParams& params, std::optional<double> pixels_per_metre = std::nullopt,
                         double noise = 0);

// Outlined pieces of wall shorter than min_len: at least `shortest` long (0: none) and in line with
// a longer outlined wall across a gap no wider than `opening` (a piece between a corner and a door,
// or between two doors).
struct Pieces {
    std::uint32_t shortest = 0;
    double opening = 0;
};

// The outlined walls along the rows of a gray image and its mask (1 dark): two thin lines (no
// thicker than min_thick, the thinnest wall, nor a quarter of max_thick) at most max_thick apart
// (outer edges) along at least min_len and their thickness, with 45° strokes
// running from one to the other at least every two wall thicknesses, or an even gray fill between
// them, judged where the lines do not run through a dark wall (a junction). Each is the rectangle
// from the first line's top row to the second line's bottom row over their common part, run on
// where a line goes on by at most max_thick (a corner, or a wall meeting it), and joined through a
// junction with the next piece along the same line. The mask may hold faint strokes besides the
// dark ones; an even gray fill is judged as `noise` (a scan's, 0 on a clean drawing) spreads it,
// and lighter paper beyond both lines.
std::vector<walldetect::Band> outlined_bands(std::span<const std::uint8_t> gray, std::span<const std::uint8_t> mask,
                                             std::size_t row_len, std::size_t rows,
                                             const walldetect::DetectParams& params, const Pieces& pieces = {},
                                             double noise = 0);

// The walls drawn as an even light-gray fill alone, along the rows of a gray image: bands of ink
// darker than the paper (as `bands` finds them, gaps of a pixel or two closed) at least as long as
// they are thick, three quarters of them gray between the paper and dark, evenly (lettering or a
// line crossing the wall left out), its greys judged as `noise` (a scan's) spreads them; shorter
// than min_len only as `pieces` allows.
std::vector<walldetect::Band> gray_bands(std::span<const std::uint8_t> gray, std::size_t row_len, std::size_t rows,
                                         const walldetect::DetectParams& params, const Pieces& pieces = {},
                                         double noise = 0);

// The built-in wall type drawn with this hatch; none for no hatch, lengthwise stripes, solid and
// undetermined codes.
std::optional<std::string> type_for_hatch(std::uint8_t code);

}  // namespace razad_planer::rasterhatch
