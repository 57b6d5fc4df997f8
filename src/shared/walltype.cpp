/*
 * Resolves a wall to its type and from there to thickness, attenuation and reflection. Built-in
 * types come from a constant table; `library` turns them into a list and merges the company's own
 * types into it, and the lookups then work on whatever list the caller passes. Old ids are mapped
 * to current ones before a lookup, and a wall whose type is not found falls back to its material,
 * first to that material's default type and then to fixed numbers. `validate` stands apart and
 * checks a single type by itself.
 */
#include "shared/walltype.h"

#include <algorithm>
#include <cmath>

#include "shared/text.h"

namespace razad_shared::walltype {

namespace {

struct Builtin {
    std::string_view id;
    std::string_view name;
    std::array<std::uint8_t, 3> color;
    double attenuation_db;
    double reflection_db;
    Hatch hatch;
    WallMaterial base;
    Opening opening;
};

using M = WallMaterial;
using H = Hatch;
using O = Opening;

constexpr Builtin catalogue[] = {
    {"sia-daemmung", "Dämmstoff", {235, 130, 180}, 1, 12, H::Vertical, M::Drywall, O::Wall},
    {"sia-glas", "Glas dünn (Einfachglas)", {0, 110, 70}, 2, 6, H::Horizontal, M::Glass, O::Wall},
    {"leichtbau", "Leichtbau / Gips", {150, 150, 150}, 3, 10, H::None, M::Drywall, O::Wall},
    {"sia-tuer-glas", "Tür Glas", {40, 150, 110}, 3, 6, H::Horizontal, M::Glass, O::Door},
    {"sia-tuer-holz", "Tür Holz (Innentür)", {215, 175, 120}, 3, 10, H::Empty, M::Wood, O::Door},
    {"sia-holz", "Holz", {170, 110, 30}, 4, 10, H::DiagonalDense, M::Wood, O::Wall},
    {"sia-glas-dick", "Glas dick (Isolierglas)", {60, 150, 120}, 4, 6, H::Horizontal, M::Glass, O::Wall},
    {"sia-tuer-massiv", "Tür massiv / Brandschutz Holz", {150, 95, 40}, 7, 9, H::DiagonalDouble, M::Wood, O::Door},
    {"sia-mauerwerk", "Mauerwerk", {222, 64, 40}, 9, 7, H::DiagonalRight, M::Brick, O::Wall},
    {"sia-beton", "Beton", {0, 150, 70}, 12, 5, H::Cross, M::Concrete, O::Wall},
    {"sia-metall", "Metall (dünn)", {120, 180, 225}, 15, 3, H::Empty, M::Steel, O::Wall},
    {"sia-tuer-stahl", "Brandschutztür Stahl", {140, 140, 160}, 18, 2, H::Grid, M::Steel, O::Door},
    {"sia-stahl", "Stahl", {95, 120, 160}, 20, 2, H::Solid, M::Steel, O::Wall},
    {"fenster", "Fenster (Wärmeschutzglas)", {90, 175, 230}, 20, 3, H::Horizontal, M::Glass, O::Window},
    {"sia-glas-beschichtet", "Glas beschichtet (Wärmeschutz)", {0, 70, 110}, 25, 2, H::DiagonalLeftDense, M::Glass,
     O::Wall},
};

// Mapped in a single step, so each right-hand id must be a current one from the catalogue; a chain
// of legacy ids would not be followed.
constexpr std::pair<std::string_view, std::string_view> legacy_ids[] = {
    {"sia-moertel", "leichtbau"},
    {"sia-zementstein", "sia-mauerwerk"},
    {"sia-kalksandstein", "sia-mauerwerk"},
    {"sia-holzwerkstoff", "sia-holz"},
    {"sia-betonwerkstein", "sia-beton"},
};

// Per material, in the order of WallMaterial.
struct MaterialRules {
    // Must be an id of the catalogue, or walls without a type of their own would find none even in
    // the full list.
    std::string_view default_type;
    // This and the reflection below serve `wall_db` only when the list holds neither the wall's
    // type nor the material's default.
    double fallback_attenuation_db;
    double fallback_reflection_db;
    double wall_thickness_m;  // default thickness of a wall (not an opening) of this base
    double reference_m;  // reference thickness for scaling; 0: never scaled
};
// Indexed by the numeric value of WallMaterial, so reordering either side alone gives walls the
// wrong numbers.
constexpr MaterialRules material_rules[] = {
    {"leichtbau", 3, 10, 0.10, 0.10},     // drywall
    {"sia-glas", 2, 6, 0.02, 0},          // glass
    {"sia-holz", 4, 10, 0.10, 0.10},      // wood
    {"sia-mauerwerk", 8, 7, 0.15, 0.15},  // brick
    {"sia-beton", 12, 5, 0.20, 0.20},     // concrete
    {"sia-stahl", 20, 2, 0.02, 0},        // steel
};

// The modulo keeps the index inside the six rows even for a value outside the enum: 6 lands on
// drywall again.
const MaterialRules& rules(WallMaterial material) {
    return material_rules[static_cast<std::size_t>(material) % std::size(material_rules)];
}

// The result points into the caller's list and is valid only as long as that list stays alive and
// unchanged.
const WallType* find_id(std::span<const WallType> types, std::string_view id) {
    auto it = std::find_if(types.begin(), types.end(), [&](const WallType& t) { return t.id == id; });
    return it == types.end() ? nullptr : &*it;
}

bool is_builtin_id(std::string_view id) {
    return std::any_of(std::begin(catalogue), std::end(catalogue), [&](const Builtin& b) { return b.id == id; });
}

// A missing, zero, negative, infinite or NaN thickness counts as not given.
bool positive_finite(const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0; }

}  // namespace

std::vector<WallType> builtin_wall_types() {
    std::vector<WallType> types;
    types.reserve(std::size(catalogue));
    for (const Builtin& b : catalogue)
        types.push_back(WallType{std::string(b.id), std::string(b.name), b.color, b.attenuation_db, b.reflection_db,
                                 b.hatch, b.base, b.opening, true});
    return types;
}

std::vector<WallType> library(std::span<const WallType> own_types) {
    std::vector<WallType> list = builtin_wall_types();
    for (const WallType& own : own_types) {
        std::string_view id = canonical_id(own.id);
        // Looks at built-ins only, by current id: an own type "sia-moertel" therefore changes the
        // attenuation of "leichtbau". If several own types map to the same built-in, the last one
        // wins.
        auto builtin = std::find_if(list.begin(), list.end(), [&](const WallType& t) { return t.builtin && t.id == id; });
        if (builtin != list.end()) {
            builtin->attenuation_db = own.attenuation_db;
            continue;
        }
        // Among the other own types the first with an id wins, the reverse of the rule for
        // built-ins.
        if (find_id(list, own.id)) continue;
        list.push_back(own);
        // Clears a flag that came with the input; left set, a later own type with the same id
        // would match the search above and overwrite this one's attenuation.
        list.back().builtin = false;
    }
    return list;
}

// The view returned points either into the constant table or at the caller's own text, which must
// then outlive it.
std::string_view canonical_id(std::string_view id) {
    for (const auto& [legacy, current] : legacy_ids)
        if (id == legacy) return current;
    return id;
}

std::string_view default_type_id(WallMaterial material) { return rules(material).default_type; }

const WallType* type_of(const Wall& wall, std::span<const WallType> types) {
    if (types.empty()) return nullptr;
    if (wall.wall_type)
        if (const WallType* t = find_id(types, canonical_id(*wall.wall_type))) return t;
    // Also reached when the wall names a type that is not in the list, for example one removed
    // since: a concrete wall then counts as "sia-beton".
    return find_id(types, default_type_id(wall.material));
}

Opening opening_of(const Wall& wall, std::span<const WallType> types) {
    const WallType* t = type_of(wall, types);
    return t ? t->opening : Opening::Wall;
}

double thickness_of(const Wall& wall, std::span<const WallType> types) {
    if (positive_finite(wall.thickness_m)) return *wall.thickness_m;
    return thickness_of(wall, type_of(wall, types));
}

double thickness_of(const Wall& wall, const WallType* t) {
    if (positive_finite(wall.thickness_m)) return *wall.thickness_m;
    if (!t) return 0.15;
    // Doors and windows have one thickness whatever their base; only real walls take it from the
    // material.
    switch (t->opening) {
        case Opening::Door: return 0.06;
        case Opening::Window: return 0.10;
        case Opening::Wall: break;
    }
    return rules(t->base).wall_thickness_m;
}

double thickness_factor(const Wall& wall, const WallType& type) {
    double reference = rules(type.base).reference_m;
    // The test for 0 also guards the division below. A wall without its own thickness gets 1, as
    // the catalogue value already holds for the reference thickness.
    if (type.opening != Opening::Wall || reference == 0 || !positive_finite(wall.thickness_m)) return 1.0;
    // For concrete (reference 0.20 m, 12 dB), 0.30 m gives 1.5 and so 18 dB; 0.05 m would give
    // 0.25 but is held at 0.5, so 6 dB.
    return std::clamp(*wall.thickness_m / reference, 0.5, 2.5);
}

std::pair<double, double> wall_db(const Wall& wall, std::span<const WallType> types) {
    // Thickness scales the attenuation only; the reflection is taken over unchanged.
    if (const WallType* t = type_of(wall, types))
        return {t->attenuation_db * thickness_factor(wall, *t), t->reflection_db};
    const MaterialRules& r = rules(wall.material);
    return {r.fallback_attenuation_db, r.fallback_reflection_db};
}

razad_platform::Status WallType::validate() const {
    std::string_view trimmed = text::trim(name);
    // Counts characters, not bytes, so 60 umlauts (120 bytes) are still accepted.
    std::size_t chars = text::char_count(trimmed);
    if (chars == 0 || chars > 60) return razad_platform::fail("Name des Wandtyps fehlt oder ist zu lang (höchstens 60 Zeichen)");
    std::string quoted = "„" + std::string(trimmed) + "“";

    auto id_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    if (id.empty() || id.size() > 64 || !std::all_of(id.begin(), id.end(), id_char))
        return razad_platform::fail("Ungültige ID beim Wandtyp " + quoted);

    bool fixed = std::string_view(id).starts_with("sia-") || id == "leichtbau";
    // Ids starting with "sia-" are reserved for the catalogue. Legacy ones such as "sia-moertel"
    // pass because they are mapped first; an invented "sia-xyz" is refused.
    if (fixed && !is_builtin_id(canonical_id(id))) return razad_platform::fail(quoted + ": unbekannter fester Typ");

    // A NaN fails both comparisons and is refused like a value out of range.
    auto in_range = [](double v) { return v >= 0 && v <= 60; };
    if (!in_range(attenuation_db) || !in_range(reflection_db))
        return razad_platform::fail(quoted + ": Dämpfung muss zwischen 0 und 60 dB liegen");
    return {};
}

}  // namespace razad_shared::walltype
