#pragma once
// Wall types: how a wall looks on the plan and how it affects radio propagation. The fixed
// catalogue of built-in types, its merge with a company's own types, the resolution of a wall to
// its type, thickness and attenuation, and the check of a user-defined type.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "shared/json.h"
#include "shared/model_plan.h"

namespace razad_shared::walltype {

using model::Wall;
using model::WallMaterial;

enum class Hatch : std::uint8_t {
    None,
    DiagonalRight,
    DiagonalLeft,
    DiagonalLeftDense,
    DiagonalDense,
    DiagonalDouble,
    Cross,
    Grid,
    Vertical,
    Horizontal,
    Dots,
    Solid,
    Empty,
};
constexpr auto json_names(Hatch) {
    return std::array<std::string_view, 13>{"none",     "diagonal_right", "diagonal_left", "diagonal_left_dense",
                                            "diagonal_dense", "diagonal_double", "cross", "grid",
                                            "vertical", "horizontal", "dots", "solid", "empty"};
}

// Whether a type is a wall, a door or a window.
enum class Opening : std::uint8_t { Wall, Door, Window };
constexpr auto json_names(Opening) { return std::array<std::string_view, 3>{"wall", "door", "window"}; }

struct WallType {
    std::string id;
    std::string name;
    std::array<std::uint8_t, 3> color{};  // red, green, blue
    double attenuation_db = 0;  // one passage at the reference thickness of the base material
    double reflection_db = 0;  // one reflection
    Hatch hatch = Hatch::None;
    WallMaterial base = WallMaterial::Drywall;
    Opening opening = Opening::Wall;
    bool builtin = false;

    // The German message of the first failing rule for a user-defined type.
    razad_platform::Status validate() const;

    bool operator==(const WallType&) const = default;
    static constexpr std::string_view json_name = "WallType";
    template <class R = WallType>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("name", &R::name, required),
                          field("color", &R::color, required),
                          field("attenuation_db", &R::attenuation_db, required),
                          field("reflection_db", &R::reflection_db, required),
                          field("hatch", &R::hatch),
                          field("base", &R::base, required),
                          field("opening", &R::opening),
                          field("builtin", &R::builtin, skip_default)};
    }
};

// The 15 built-in types in catalogue order.
std::vector<WallType> builtin_wall_types();

// The type list in use: the built-ins, where an own type with a built-in id replaces only that
// built-in's attenuation, followed by the other own types (an id already in the list is skipped).
std::vector<WallType> library(std::span<const WallType> own_types);

// The current id of a legacy type id, else the id itself.
std::string_view canonical_id(std::string_view id);

// The id of the default type of a material ("sia-beton" for concrete).
std::string_view default_type_id(WallMaterial material);

// The wall's type in the list: its own type, else the default type of its material; null when
// neither is in the list.
const WallType* type_of(const Wall& wall, std::span<const WallType> types);

// The opening kind of the wall's type; a wall without type is a wall.
Opening opening_of(const Wall& wall, std::span<const WallType> types);

// The wall's own thickness when finite and positive, else its type's default (0.15 m without type).
double thickness_of(const Wall& wall, std::span<const WallType> types);
// The same for the wall's type as `type_of` found it.
double thickness_of(const Wall& wall, const WallType* type);

// The factor by which the type's attenuation is scaled for the wall's thickness (0.5..2.5; 1 for
// openings, glass, steel and walls without a thickness).
double thickness_factor(const Wall& wall, const WallType& type);

// Attenuation and reflection in dB of one wall.
std::pair<double, double> wall_db(const Wall& wall, std::span<const WallType> types);

}  // namespace razad_shared::walltype
