#pragma once
// The radio model of one floor: the received level in dBm at any point of the plan from the
// origins, the walls the path crosses and at most one reflection on a wall; its fitting to the
// measured samples; and what the user sees of a coverage grid (the coloured picture, the iso-dBm
// lines and the repeater proposals). Plain functions without state, callable from any thread.
//
// Positions are plan fractions (x across the width, y down the height). Distances are in plan
// widths: the y difference is multiplied by `aspect` = plan height / plan width.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "shared/model_measurement.h"

namespace razad_planer::heatmap {

// One wall as the model sees it.
struct WallSeg {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double loss_db = 0;     // added to every path that crosses the segment
    double reflect_db = 0;  // extra loss of a reflection on the segment
    bool operator==(const WallSeg&) const = default;
};

// Where an origin stands.
struct Source {
    double x = 0;
    double y = 0;
    bool operator==(const Source&) const = default;
};

// The path-loss model of one origin: level at distance 0 (dBm) and loss per plan width (dB).
struct PathModel {
    double l0 = 0;
    double slope = 0;
    bool operator==(const PathModel&) const = default;
};

using SourceModel = std::pair<Source, PathModel>;

// Asked now and then during a long grid computation; true ends it early with an empty grid (the
// result is no longer wanted).
using Stop = std::function<bool()>;

// cols × rows cells, row-major; cell (c, r) stands for ((c + 0.5) / cols, (r + 0.5) / rows).
using Grid = std::vector<std::optional<float>>;

// The maximum reflector count that means "every wall that can reflect".
inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// One measured value at a point.
struct Sample {
    std::optional<std::size_t> origin;  // index into the sources passed alongside; none: no listed origin
    double x = 0;
    double y = 0;
    std::int32_t dbm = 0;
    bool operator==(const Sample&) const = default;
};

// One origin ready for the grid: its samples (pointing into the caller's list), position and model.
struct OriginData {
    std::vector<const Sample*> samples;
    Source source;
    PathModel model;
};

// A proposed repeater position and the index of the weak sample it was made for.
struct RepeaterHint {
    double x = 0;
    double y = 0;
    std::size_t sample = 0;
    bool operator==(const RepeaterHint&) const = default;
};

// One iso level and its line segments ((x, y), (x, y)) in plan fractions.
struct IsoLine {
    float level = 0;
    std::vector<std::array<std::array<float, 2>, 2>> segments;
    bool operator==(const IsoLine&) const = default;
};

// The iso levels in the order of `contour_lines`.
inline constexpr std::array<float, 6> kIsoLevels{-50, -60, -70, -80, -90, -95};

// --- Propagation model ---

// Whether the path A–B strictly crosses the segment P1–P2 (touching an end or running along the
// segment's line does not count).
bool crosses(double ax, double ay, double bx, double by, const WallSeg& w);
// Sum of `loss_db` of the walls strictly crossed by A–B.
double wall_loss(double ax, double ay, double bx, double by, std::span<const WallSeg> walls);
// The level of the direct path alone: l0 − slope × d − wall loss.
double simulate(const Source& source, double l0, double slope, double x, double y, std::span<const WallSeg> walls,
                double aspect);
// Indices of the segments longer than 0.02 plan widths, longest first (ties in list order), at most `max`.
std::vector<std::size_t> reflectors(std::span<const WallSeg> walls, double aspect, std::size_t max);
// The best level over the single reflections on the listed walls, or none. Indices beyond the wall
// list are skipped.
std::optional<double> reflected(const Source& source, double l0, double slope, double x, double y,
                                std::span<const WallSeg> walls, std::span<const std::size_t> reflector_list,
                                double aspect);
// The modelled level: the direct path, power-summed with the best reflection when there is one.
double level(const Source& source, const PathModel& model, double x, double y, std::span<const WallSeg> walls,
             std::span<const std::size_t> reflector_list, double aspect);
// The coverage grid of the sources: per cell the best level, limited to −100..−45 dBm. Empty cells
// without sources; an empty grid for 0 columns or rows.
Grid sim_grid(std::span<const SourceModel> sources, std::span<const WallSeg> walls, std::size_t cols,
              std::size_t rows, double aspect, std::size_t max_reflectors, const Stop& stop = {});

// --- Fitting to measurements ---

// The floor's path-loss slope in dB per plan width from the samples, within 1..2000; none when the
// samples tell nothing.
std::optional<double> mean_slope(std::span<const Source> sources, std::span<const Sample> samples,
                                 std::span<const WallSeg> walls, double aspect);
// The origin's model with the given slope and the mean wall-corrected level; none without samples.
std::optional<PathModel> fit(const Source& source, std::span<const Sample* const> samples,
                             std::span<const WallSeg> walls, double aspect, double slope);
// Every origin with samples, fitted (only the origin `only` when given).
std::vector<OriginData> origin_data(std::span<const Source> sources, std::span<const Sample> samples,
                                    std::span<const WallSeg> walls, double aspect, std::optional<std::size_t> only);
// The model corrected near the samples by their residuals, weighted by inverse squared distance.
Grid measured_grid(std::span<const OriginData> origins, std::span<const WallSeg> walls, std::size_t cols,
                   std::size_t rows, double aspect, double radius, std::size_t max_reflectors, const Stop& stop = {});
using ModelFn = std::function<double(const Source&, const PathModel&, double x, double y)>;
Grid measured_grid_by(std::span<const OriginData> origins, std::size_t cols, std::size_t rows, double aspect,
                      double radius, const ModelFn& model);
// Empties the cells whose centre lies in one of the zones (`IgnoreZone::contains`, the test every
// user of a zone applies). A grid with fewer than cols × rows cells is left as it is.
void mask_zones(Grid& grid, std::size_t cols, std::size_t rows, std::span<const razad_shared::model::IgnoreZone> zones);

// --- Colouring, iso lines and repeater hints ---

// The picture of a grid: RGBA bytes per cell on the signal scale of the threshold, with the given
// alpha; with `lines` the iso levels are shaded in. A grid shorter than cols × rows gives a
// transparent picture.
std::vector<std::uint8_t> contour_rgba(const Grid& grid, std::size_t cols, std::size_t rows, std::int32_t threshold,
                                       std::uint8_t alpha, bool lines);
// The iso lines of the six levels by marching squares over the cell centres.
std::vector<IsoLine> contour_lines(const Grid& grid, std::size_t cols, std::size_t rows);
// The same two on plain values, NaN standing for a cell without value.
std::vector<std::uint8_t> contour_rgba(std::span<const float> grid, std::size_t cols, std::size_t rows,
                                       std::int32_t threshold, std::uint8_t alpha, bool lines);
std::vector<IsoLine> contour_lines(std::span<const float> grid, std::size_t cols, std::size_t rows);
// Proposed repeater positions: 40 % of the way from the nearest good sample towards each weak one,
// at most one within `radius`.
std::vector<RepeaterHint> repeater_hints(std::span<const Sample> samples, std::int32_t threshold, double aspect,
                                         double radius);

// --- Helpers shared with the analysis run ---

// Distance in plan widths.
double distance(double x1, double y1, double x2, double y2, double aspect);
// 10 log10(10^(a/10) + 10^(b/10)).
double power_sum(double a, double b);

}  // namespace razad_planer::heatmap
