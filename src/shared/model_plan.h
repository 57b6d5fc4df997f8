#pragma once
// Floors and walls of a floor plan. Plan positions are fractions of the plan image: x from 0 at
// the left edge to 1 at the right edge, y from 0 at the top edge to 1 at the bottom edge.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/json.h"

namespace razad_shared::model {

// A report crop rectangle: left, top, right, bottom.
using Crop = std::array<double, 4>;

// One floor of a project with what is known about its plan image.
struct Floor {
    std::string id;
    std::string name;
    bool has_plan = false;
    std::optional<std::string> plan_name;
    std::optional<Crop> crop;  // none: the whole plan
    std::optional<double> width_m;  // real width of the whole plan in metres
    std::optional<std::string> plan_hash;

    bool operator==(const Floor&) const = default;
    static constexpr std::string_view json_name = "Floor";
    template <class R = Floor>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("name", &R::name, required),
                          field("has_plan", &R::has_plan),
                          field("plan_name", &R::plan_name, skip_default),
                          field("crop", &R::crop, skip_default),
                          field("width_m", &R::width_m, skip_default),
                          field("plan_hash", &R::plan_hash, skip_default)};
    }
};

// The crop of a rectangle given by two opposite corners: each value limited to 0..1 (a value
// that is not finite counts as 0), ordered; none when it spans less than 0.02 either way.
std::optional<Crop> normalize_crop(double x1, double y1, double x2, double y2);

// True for 1 to 64 ASCII letters, digits and '-': a floor id that may become part of a file name.
bool valid_floor_id(std::string_view id);

// The base material of a wall or wall type; the position indexes per-material tables.
enum class WallMaterial : std::uint8_t { Drywall, Glass, Wood, Brick, Concrete, Steel };
constexpr auto json_names(WallMaterial) {
    return std::array<std::string_view, 6>{"drywall", "glass", "wood", "brick", "concrete", "steel"};
}

// The debug text ("Concrete"), used where a wall is named in the upload check ("Wand Concrete").
std::string_view fmt(WallMaterial material);
// The German label of the wall windows ("Beton").
std::string_view label(WallMaterial material);

// One straight wall segment on a floor plan.
struct Wall {
    std::string id;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    WallMaterial material = WallMaterial::Drywall;
    std::optional<std::string> floor_id;  // none: the project's first floor
    std::optional<std::string> group;  // the shape the wall belongs to
    bool filled = false;
    std::optional<std::string> wall_type;
    std::optional<double> thickness_m;

    bool operator==(const Wall&) const = default;
    static constexpr std::string_view json_name = "Wall";
    template <class R = Wall>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("x1", &R::x1, required),
                          field("y1", &R::y1, required),
                          field("x2", &R::x2, required),
                          field("y2", &R::y2, required),
                          field("material", &R::material, required),
                          field("floor_id", &R::floor_id, skip_default),
                          field("group", &R::group, skip_default),
                          field("filled", &R::filled, skip_default),
                          field("wall_type", &R::wall_type, skip_default),
                          field("thickness_m", &R::thickness_m, skip_default)};
    }
};

}  // namespace razad_shared::model

// The writers and readers of the plan records are built once, in "shared/model_plan.cpp".
namespace razad_shared::json {
extern template void write_value<model::Floor>(Writer&, const model::Floor&);
extern template void read_value<model::Floor>(Element, model::Floor&);
extern template void write_value<model::Wall>(Writer&, const model::Wall&);
extern template void read_value<model::Wall>(Element, model::Wall&);
extern template void write_value<std::vector<model::Floor>>(Writer&, const std::vector<model::Floor>&);
extern template void read_value<std::vector<model::Floor>>(Element, std::vector<model::Floor>&);
extern template void write_value<std::vector<model::Wall>>(Writer&, const std::vector<model::Wall>&);
extern template void read_value<std::vector<model::Wall>>(Element, std::vector<model::Wall>&);
}  // namespace razad_shared::json
