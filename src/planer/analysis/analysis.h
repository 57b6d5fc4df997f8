#pragma once
// The editor's coverage analysis of the shown floor: the snapshot of its inputs, the result the
// canvas paints, the heat picture made on the analysis thread, and the learning of wall-type
// attenuation that runs with each new analysis.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basis/image.h"
#include "basis/texture.h"
#include "planer/analysis/heatmap.h"
#include "platform/channel.h"
#include "shared/model.h"
#include "shared/walllearn.h"
#include "shared/walltype.h"

namespace razad_planer::analysis {

namespace model = razad_shared::model;

// The inputs an analysis was made from; a new analysis is made when they change.
struct Key {
    std::optional<std::size_t> hint;
    std::string floor;
    std::optional<std::string> origin;
    std::optional<std::int32_t> repeater_dbm;
    std::uint64_t content = 0;
    std::uint32_t plan_w = 0;
    std::uint32_t plan_h = 0;
    std::int32_t threshold = 0;
    std::int32_t safety_db = 0;
    std::int32_t antenna_db = 0;
    bool heatmap = false;
    bool simulation = false;
    bool compare = false;
    bool repeater = false;
    bool floors3d_on = false;
    std::optional<model::RepeaterLevel> level;
    bool operator==(const Key&) const = default;
};

// Measured minus modelled level at a sample, in the colour of its origin.
struct CompareMark {
    double x = 0;
    double y = 0;
    double delta = 0;
    std::array<std::uint8_t, 4> colour{};
    bool operator==(const CompareMark&) const = default;
};

// One pass of the analysis thread: the grid after the zone mask, the heat picture (straight RGBA,
// three times finer than the grid) and the iso lines.
struct Refinement {
    heatmap::Grid grid;
    std::size_t cols = 0;
    std::size_t rows = 0;
    razad_basis::image::RgbaImage picture;
    std::vector<heatmap::IsoLine> iso_lines;
};

struct GridView {
    heatmap::Grid cells;
    std::size_t cols = 0;
    std::size_t rows = 0;
};

// The analysis of the shown floor.
struct Analysis {
    Key key;
    std::optional<double> slope;  // measured, dB per plan width
    razad_basis::texture::Texture texture;
    razad_platform::Receiver<Refinement> refine_rx;  // empty once the thread has ended
    std::vector<CompareMark> compare_marks;
    std::vector<heatmap::RepeaterHint> hints;
    std::vector<std::array<double, 2>> hint_targets;
    std::vector<razad_shared::walllearn::WallLearned> learned;
    std::vector<heatmap::IsoLine> iso_lines;
    std::optional<GridView> grid;
    std::size_t origin_samples = 0;

    // Takes over every pass the thread has sent so far; drops the receiver once the thread has ended.
    // Whether anything changed.
    bool poll_refine();
    bool refining() const { return static_cast<bool>(refine_rx); }
};

// The grid turned into a refinement: the zones cut out, smoothed twice, upsampled by 3, coloured
// and traced into iso lines. The grid holds 160 columns; a shorter grid counts as empty.
Refinement heat_image(heatmap::Grid grid, std::size_t rows, std::span<const model::IgnoreZone> zones,
                      std::int32_t threshold);

// The grid's number of rows for a plan's aspect: round(160 × aspect) within 10..400.
std::size_t grid_rows(double aspect);

// A float made an unsigned 32-bit count: truncated, NaN and negative values 0, large values the maximum.
std::uint32_t saturate_u32(double v);

// Learns the attenuation of the wall types on the floor from the origin samples (walls of the floor
// in list order, their segments, the fitted origins).
std::vector<razad_shared::walllearn::WallLearned> learn_walls(
    std::span<const model::Wall> floor_walls, std::span<const razad_shared::walltype::WallType> wall_types,
    std::span<const heatmap::Sample> samples, std::span<const heatmap::Source> origins,
    std::span<const heatmap::SourceModel> fitted, std::span<const heatmap::WallSeg> segs, double aspect);

}  // namespace razad_planer::analysis
