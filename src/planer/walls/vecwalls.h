#pragma once
// The vector content of one CAD PDF page, as the PDF reader collects it, and the wall candidates
// found in it. Coordinates and lengths are page units: PDF points after every transform, y
// pointing down from the top edge of the displayed (rotated) page.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "shared/model_plan.h"
#include "shared/walltype.h"

namespace razad_planer::vecwalls {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

using Rgb = std::array<std::uint8_t, 3>;

// One straight stroke.
struct VecSeg {
    Point a;
    Point b;
    // Line width in page units.
    double width = 0;
    // Path key of the path object the stroke came from.
    std::uint32_t path = 0;
    Rgb rgb{};
    bool operator==(const VecSeg&) const = default;
};

// One filled sub-path of at least three points (the closing point not repeated).
struct VecFill {
    std::vector<Point> pts;
    std::uint32_t path = 0;
    Rgb rgb{};
    bool operator==(const VecFill&) const = default;
};

// One page: strokes and fills in reading order, a box (x0, y0, x1, y1) per text object, the
// denominators of the drawing scales written on the page, and the displayed page size.
struct VecPage {
    std::vector<VecSeg> segs;
    std::vector<VecFill> fills;
    std::vector<std::array<double, 4>> texts;
    std::vector<std::uint32_t> scales;
    double width = 0;
    double height = 0;
    bool operator==(const VecPage&) const = default;
};

// Why the reader gives no page: it holds no line work (no stroke and no fill), as a scanned plan.
inline constexpr std::string_view kNoLineWork =
    "Die Seite enthält keine Linien – vermutlich ein eingescannter Plan. Dafür die Bild-Erkennung nutzen.";

// The comparable part of a wall candidate.
struct Feature {
    // Line width of the stroke(s); 0 for a filled shape; the mean of both for a stroke pair.
    double line_width = 0;
    double thickness = 0;
    Rgb rgb{};
    razad_shared::walltype::Hatch hatch = razad_shared::walltype::Hatch::None;
    // 0 thick stroke, 1 stroke pair, 2 filled shape, 3 thin stroke.
    std::uint8_t source = 0;
    bool solid = false;
    bool operator==(const Feature&) const = default;
};

// One wall candidate: a centre line from `a` to `b` with its feature.
struct Candidate {
    std::optional<std::string> wall_type;
    Feature feature;
    Point a;
    Point b;
    razad_shared::model::WallMaterial material = razad_shared::model::WallMaterial::Concrete;
    bool operator==(const Candidate&) const = default;
};

// The denominators N of the scale texts "1:N" in a text, in order of appearance: a "1" not after a
// digit or full stop, blanks, ":", blanks and a run of digits that is no decimal number and one of
// 10, 20, 25, 50, 75, 100, 200, 250, 500, 1000.
std::vector<std::uint32_t> parse_scales(std::string_view text);

// --- Wall candidates of a page ---
// Every recogniser below is a pure function of its inputs. Lengths are page units; a direction is
// the angle from the x axis towards the y axis in degrees, in [0, 180).

// How the pairwise stages find the strokes and candidates near one another: through a grid of
// cells (the normal way, close to linear in the page's size), or by looking at every pair. Both
// give the same results; the plain way is there to show that.
enum class Search : std::uint8_t { Grid, Plain };

// The direction of b - a.
double angle(Point a, Point b);
// The page without the path objects that form lettering; their boxes join the text boxes.
VecPage strip_text(const VecPage& page);
// All wall candidates of a page: thick strokes, stroke pairs, filled shapes, then thin strokes,
// each with its hatch and guessed type, without those in text, duplicates, the lines along a fill
// that are its outline and those lying inside thicker ones.
std::vector<Candidate> candidates(const VecPage& page, Search search = Search::Grid);
// Whether more than 5 of 11 points along the candidate lie in a text box (enlarged by 1).
bool in_text(const std::vector<std::array<double, 4>>& texts, const Candidate& candidate);
// The list without candidates whose ends nearly equal those of an earlier kept one.
std::vector<Candidate> dedup(const std::vector<Candidate>& list);
// The candidate under a point (thin strokes only when no other is near), or null.
const Candidate* candidate_at(const std::vector<Candidate>& list, Point p);

// --- Wall recognition ---
// The walls the program proposes: the convincing candidates without short loose pieces, followed
// by the doors and windows found in the gaps between them.
std::vector<Candidate> detect(const VecPage& page, Search search = Search::Grid);
// The candidates of the list that are long, or short, straight and touching another one.
std::vector<Candidate> drop_loose_strokes(const std::vector<Candidate>& list, const VecPage& page);
// New door and window candidates for the gaps between the list's walls.
std::vector<Candidate> bridge_doors(const std::vector<Candidate>& list, const VecPage& page);

// A drawing scale 1:N written on the page and the page's real width at that scale.
struct ScaleSuggestion {
    std::uint32_t n = 0;
    double width_m = 0;
    bool operator==(const ScaleSuggestion&) const = default;
};
// The most frequent scale of the page (of equally frequent ones the larger), or none.
std::optional<ScaleSuggestion> scale_suggestion(const VecPage& page);
// Copies of the candidates whose feature matches one of the examples, in order.
std::vector<Candidate> similar(const std::vector<Candidate>& list, const std::vector<Feature>& examples);
// Whether a feature matches one of the examples.
bool matches(const Feature& feature, const std::vector<Feature>& examples);

// What the reading job hands on for one page: all its candidates and the recognised walls.
struct Recognised {
    std::vector<Candidate> candidates;
    std::vector<Candidate> walls;
};
// How many near pairs the job's recognition may look at on one page (about two seconds of work).
inline constexpr std::uint64_t kWorkLimit = 400'000'000;
// `candidates` and `detect` of one page, with the candidates worked out once. Fails with a German
// message when the page is drawn so densely that the pairs to compare pass `work_limit`, in
// whichever step they do: no step runs on past it.
razad_platform::Result<Recognised> recognise(const VecPage& page, std::uint64_t work_limit = kWorkLimit);

}  // namespace razad_planer::vecwalls
