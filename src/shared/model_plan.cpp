/*
 * Turns two dragged or typed corners into a usable report crop, checks floor ids, and maps wall
 * materials to their texts through tables indexed by the enum's number. It also holds the one
 * instantiation of the JSON code for floors and walls that the header's `extern template` lines
 * rely on.
 */
#include "shared/model_plan.h"

#include <algorithm>
#include <cmath>

#include "shared/json_read.h"
#include "shared/text.h"

namespace razad_shared::model {

std::optional<Crop> normalize_crop(double x1, double y1, double x2, double y2) {
    // The finite test comes first because std::clamp hands NaN back unchanged; infinity becomes 0
    // as well, not 1.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    x1 = unit(x1), y1 = unit(y1), x2 = unit(x2), y2 = unit(y2);
    Crop crop{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // Measured after limiting, so x from 0.99 to 1.5 shrinks to a width of 0.01 and yields no
    // crop.
    if (crop[2] - crop[0] < 0.02 || crop[3] - crop[1] < 0.02) return std::nullopt;
    return crop;
}

bool valid_floor_id(std::string_view id) { return text::is_plain_id(id, 64); }

std::string_view fmt(WallMaterial material) {
    static constexpr std::array<std::string_view, 6> texts{"Drywall", "Glass", "Wood", "Brick", "Concrete", "Steel"};
    // The table follows the enum's order; the modulo keeps a number outside the enum inside the
    // table, so 6 reads "Drywall".
    return texts[static_cast<std::size_t>(material) % texts.size()];
}

std::string_view label(WallMaterial material) {
    static constexpr std::array<std::string_view, 6> labels{"Trockenbau", "Glas", "Holz", "Ziegel", "Beton", "Stahl"};
    return labels[static_cast<std::size_t>(material) % labels.size()];
}

}  // namespace razad_shared::model

namespace razad_shared::json {

template void write_value<model::Floor>(Writer&, const model::Floor&);
template void read_value<model::Floor>(Element, model::Floor&);
template void write_value<model::Wall>(Writer&, const model::Wall&);
template void read_value<model::Wall>(Element, model::Wall&);
template void write_value<std::vector<model::Floor>>(Writer&, const std::vector<model::Floor>&);
template void read_value<std::vector<model::Floor>>(Element, std::vector<model::Floor>&);
template void write_value<std::vector<model::Wall>>(Writer&, const std::vector<model::Wall>&);
template void read_value<std::vector<model::Wall>>(Element, std::vector<model::Wall>&);

}  // namespace razad_shared::json
