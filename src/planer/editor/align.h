#pragma once
// The two-point re-alignment of a replaced plan: the pairs collected so far and the similarity
// (shift, uniform scale, rotation) they define.
#include <array>
#include <optional>
#include <vector>

namespace razad_planer::align {

using Position = std::array<double, 2>;

// An alignment in progress: the old position waiting for its new one, and the finished pairs.
struct AlignState {
    std::optional<Position> pending;
    std::vector<std::array<Position, 2>> pairs;  // (old, new), at most two
};

// Shift, scale and rotation in coordinates where y is multiplied by the plan's aspect ratio k.
struct Similarity {
    double a = 1, b = 0, tx = 0, ty = 0, k = 1;

    // From two pairs (old, new) on a plan of the given size; none when the old positions coincide.
    static std::optional<Similarity> from_pairs(const std::vector<std::array<Position, 2>>& pairs, double plan_width,
                                                double plan_height);
    Position map(Position p) const;
    double scale() const;
    double angle_deg() const;
};

}  // namespace razad_planer::align
