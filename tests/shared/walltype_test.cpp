/*
 * Checks the catalogue of wall types and everything derived from it: the JSON form, finding the
 * type of a wall, its thickness and attenuation, merging a user's own types into the catalogue,
 * and validation. A wall names its type by id; the lookup goes through old ids and falls back to
 * the material, and the result then decides thickness, opening and the factor on the attenuation.
 * The two helpers build a wall and a user's type with just the fields a case varies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_cases.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/walltype.h"

namespace json = razad_shared::json;
using namespace razad_shared::walltype;
using razad_shared::model::Wall;
using razad_shared::model::WallMaterial;
using razad_test::JsonCase;

namespace {

// With no type given the lookup has to go by the material alone, and with no thickness the type's
// own default applies; both stay empty optionals here, not zero.
Wall wall(WallMaterial material, std::optional<std::string> type = std::nullopt,
          std::optional<double> thickness = std::nullopt) {
    Wall w;
    w.id = "w";
    w.material = material;
    w.wall_type = std::move(type);
    w.thickness_m = thickness;
    return w;
}

// The name and the reflection of 5 dB differ from those of the catalogue entries overridden below,
// so an override that copied more than the attenuation would be noticed.
WallType own(std::string id, double attenuation, std::string name = "Eigen") {
    WallType t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.attenuation_db = attenuation;
    t.reflection_db = 5;
    return t;
}

}  // namespace

TEST(WallType, Catalogue) {
    auto types = builtin_wall_types();
    // The entries are indexed up to 14 below, so a shorter catalogue must stop the test here.
    ASSERT_EQ(types.size(), 15u);
    EXPECT_TRUE(std::all_of(types.begin(), types.end(), [](const WallType& t) { return t.builtin; }));
    EXPECT_EQ(json::compact(types[0]),
              R"({"id":"sia-daemmung","name":"Dämmstoff","color":[235,130,180],"attenuation_db":1.0,"reflection_db":12.0,"hatch":"vertical","base":"drywall","opening":"wall","builtin":true})");
    // The raw string needs the delimiter j because the name ends in a closing bracket followed by
    // a quote, which would end a plain raw string in the middle of the JSON.
    EXPECT_EQ(json::compact(types[14]),
              R"j({"id":"sia-glas-beschichtet","name":"Glas beschichtet (Wärmeschutz)","color":[0,70,110],"attenuation_db":25.0,"reflection_db":2.0,"hatch":"diagonal_left_dense","base":"glass","opening":"wall","builtin":true})j");
    std::string ids;
    for (const auto& t : types) ids += t.id + " ";
    // The order is part of the check, not just the set of ids: the library test compares merged
    // lists with the catalogue position by position.
    EXPECT_EQ(ids,
              "sia-daemmung sia-glas leichtbau sia-tuer-glas sia-tuer-holz sia-holz sia-glas-dick sia-tuer-massiv "
              "sia-mauerwerk sia-beton sia-metall sia-tuer-stahl sia-stahl fenster sia-glas-beschichtet ");
    for (const auto& t : types) EXPECT_TRUE(t.validate().ok()) << t.id;

    struct Legacy {
        // Old ids map to their present ones. The match is case-sensitive, so SIA-MOERTEL comes
        // back unchanged, as does an id that is not in the catalogue.
        std::string_view id, canonical;
    } legacy[] = {{"sia-moertel", "leichtbau"},        {"sia-zementstein", "sia-mauerwerk"},
                  {"sia-kalksandstein", "sia-mauerwerk"}, {"sia-holzwerkstoff", "sia-holz"},
                  {"sia-betonwerkstein", "sia-beton"},   {"SIA-MOERTEL", "SIA-MOERTEL"},
                  {"eigen", "eigen"}};
    for (const auto& c : legacy) EXPECT_EQ(canonical_id(c.id), c.canonical);
}

TEST(WallType, JsonForm) {
    // Hatch and opening may be absent and are then written out as none and wall; builtin appears
    // in the output just when it is true. Base has no default. A colour needs exactly three parts,
    // each within a byte, so 256 is refused, as is a list of two.
    const JsonCase cases[] = {
        {R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7,"reflection_db":4.5,"base":"brick"})",
         R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7.0,"reflection_db":4.5,"hatch":"none","base":"brick","opening":"wall"})"},
        {R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7,"reflection_db":4.5,"base":"brick","builtin":true,"opening":"door","hatch":"dots"})",
         R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7.0,"reflection_db":4.5,"hatch":"dots","base":"brick","opening":"door","builtin":true})"},
        {R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7,"reflection_db":4.5})", "!missing field `base`"},
        {R"({"id":"x","name":"X","color":[1,2,256],"attenuation_db":7,"reflection_db":4,"base":"brick"})", "!"},
        {R"({"id":"x","name":"X","color":[1,2],"attenuation_db":7,"reflection_db":4,"base":"brick"})", "!"},
        {R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7,"reflection_db":4,"base":"brick","hatch":"zigzag"})",
         "!unknown variant `zigzag`, expected one of `none`, `diagonal_right`, `diagonal_left`, `diagonal_left_dense`, "
         "`diagonal_dense`, `diagonal_double`, `cross`, `grid`, `vertical`, `horizontal`, `dots`, `solid`, `empty`"},
        {R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7,"reflection_db":4,"base":"brick","opening":"gate"})",
         "!unknown variant `gate`, expected one of `wall`, `door`, `window`"},
        {R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":7,"reflection_db":4,"base":"brick","id":"y"})",
         "!duplicate field `id`"},
        {R"(5)", "!invalid type: integer `5`, expected struct WallType"},
    };
    razad_test::expect_json_cases<WallType>(cases);

    // The pretty form indents by two spaces and puts every colour part on its own line. The
    // untouched fields of the helper's type show the defaults: black, no hatch, drywall, wall.
    EXPECT_EQ(json::pretty(std::vector<WallType>{own("x", 7)}),
              "[\n  {\n    \"id\": \"x\",\n    \"name\": \"Eigen\",\n    \"color\": [\n      0,\n      0,\n      0\n    ],\n"
              "    \"attenuation_db\": 7.0,\n    \"reflection_db\": 5.0,\n    \"hatch\": \"none\",\n"
              "    \"base\": \"drywall\",\n    \"opening\": \"wall\"\n  }\n]");
}

TEST(WallType, ResolutionThicknessAndAttenuation) {
    const auto lib = builtin_wall_types();
    const std::vector<WallType> none;
    // The catalogue value holds for the type's default thickness and is scaled by thickness /
    // default, kept within 0.5 and 2.5. For concrete with 12 dB at 0.20 m: 0.40 m gives 24, 0.05 m
    // gives 6 instead of 3, and 1.0 m gives 30 instead of 60. Doors, windows, glass and steel keep
    // their value at any thickness. Zero, negative and non-finite thicknesses count as not given.
    struct Case {
        Wall w;
        const std::vector<WallType>* types;
        std::string_view type;  // empty: none
        double thickness;
        double attenuation, reflection;
    } cases[] = {
        {wall(WallMaterial::Brick, "sia-kalksandstein"), &lib, "sia-mauerwerk", 0.15, 9, 7},
        {wall(WallMaterial::Concrete, "gibt-es-nicht"), &lib, "sia-beton", 0.20, 12, 5},
        {wall(WallMaterial::Concrete, "sia-beton"), &none, "", 0.15, 12, 5},
        {wall(WallMaterial::Concrete, "sia-beton", 0.40), &lib, "sia-beton", 0.40, 24, 5},
        {wall(WallMaterial::Concrete, "sia-beton", 0.05), &lib, "sia-beton", 0.05, 6, 5},
        {wall(WallMaterial::Concrete, "sia-beton", 1.0), &lib, "sia-beton", 1.0, 30, 5},
        {wall(WallMaterial::Concrete, "sia-beton", 0.0), &lib, "sia-beton", 0.20, 12, 5},
        {wall(WallMaterial::Concrete, "sia-beton", -0.3), &lib, "sia-beton", 0.20, 12, 5},
        {wall(WallMaterial::Concrete, "sia-beton", std::nan("")), &lib, "sia-beton", 0.20, 12, 5},
        {wall(WallMaterial::Concrete, "sia-beton", std::numeric_limits<double>::infinity()), &lib, "sia-beton", 0.20, 12, 5},
        {wall(WallMaterial::Wood, "sia-tuer-massiv", 0.2), &lib, "sia-tuer-massiv", 0.2, 7, 9},
        {wall(WallMaterial::Wood, "sia-tuer-holz"), &lib, "sia-tuer-holz", 0.06, 3, 10},
        {wall(WallMaterial::Glass, "fenster"), &lib, "fenster", 0.10, 20, 3},
        {wall(WallMaterial::Glass, "sia-glas-dick", 0.5), &lib, "sia-glas-dick", 0.5, 4, 6},
        {wall(WallMaterial::Steel, std::nullopt, 0.5), &lib, "sia-stahl", 0.5, 20, 2},
        {wall(WallMaterial::Drywall), &lib, "leichtbau", 0.10, 3, 10},
        {wall(WallMaterial::Wood, std::nullopt, 0.15), &lib, "sia-holz", 0.15, 6, 10},
        {wall(WallMaterial::Brick, std::nullopt, 0.30), &lib, "sia-mauerwerk", 0.30, 18, 7},
        {wall(WallMaterial::Glass), &none, "", 0.15, 2, 6},
        {wall(WallMaterial::Wood), &none, "", 0.15, 4, 10},
        {wall(WallMaterial::Brick), &none, "", 0.15, 8, 7},
        {wall(WallMaterial::Steel), &none, "", 0.15, 20, 2},
        {wall(WallMaterial::Drywall), &none, "", 0.15, 3, 10},
    };
    for (const auto& c : cases) {
        // No type is found in an empty library; the wall then takes 0.15 m and fixed values of its
        // material. These can differ from the catalogue: brick has 8 dB there but 9 dB as
        // sia-mauerwerk.
        const WallType* t = type_of(c.w, *c.types);
        EXPECT_EQ(t ? std::string_view(t->id) : std::string_view(), c.type) << c.w.wall_type.value_or("-");
        EXPECT_DOUBLE_EQ(thickness_of(c.w, *c.types), c.thickness) << c.type;
        auto [attenuation, reflection] = wall_db(c.w, *c.types);
        EXPECT_DOUBLE_EQ(attenuation, c.attenuation) << c.type << " " << c.w.thickness_m.value_or(0);
        EXPECT_DOUBLE_EQ(reflection, c.reflection) << c.type;
    }
    // Without the library the opening is Wall even for glass, because being a window comes from
    // the type and not from the material.
    EXPECT_EQ(opening_of(wall(WallMaterial::Glass, "fenster"), lib), Opening::Window);
    EXPECT_EQ(opening_of(wall(WallMaterial::Glass, "fenster"), none), Opening::Wall);

    // The factor follows the type's base, not the wall's material.
    struct Factor {
        std::string_view type;
        double thickness, factor;
    } factors[] = {{"sia-mauerwerk", 0.3, 2.0}, {"sia-mauerwerk", 0.45, 2.5}, {"sia-mauerwerk", 0.06, 0.5},
                   {"sia-holz", 0.15, 1.5},     {"sia-tuer-stahl", 0.3, 1.0},  {"sia-metall", 0.3, 1.0}};
    for (const auto& f : factors) {
        const WallType* t = type_of(wall(WallMaterial::Concrete, std::string(f.type)), lib);
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(thickness_factor(wall(WallMaterial::Concrete, std::nullopt, f.thickness), *t), f.factor) << f.type;
    }
}

TEST(WallType, Library) {
    const auto builtins = builtin_wall_types();
    // An own type with a catalogue id, present or old, overrides that entry in place, and of
    // several the last one wins. Own types with new ids are appended after the catalogue, and
    // there the first of equal ids wins: eigen with 8 and then 9 gives one extra entry with 8.
    struct Case {
        std::vector<WallType> own;
        std::size_t size;
        std::string_view probe_id;
        double probe_attenuation;
    } cases[] = {
        {{}, 15, "sia-beton", 12},
        {{own("sia-beton", 14)}, 15, "sia-beton", 14},
        {{own("sia-betonwerkstein", 13)}, 15, "sia-beton", 13},
        {{own("sia-beton", 14), own("sia-beton", 16)}, 15, "sia-beton", 16},
        {{own("fenster", 22)}, 15, "fenster", 22},
        {{own("eigen", 8), own("eigen", 9)}, 16, "eigen", 8},
        {{own("eigen", 8), own("zwei", 9)}, 17, "zwei", 9},
    };
    for (const auto& c : cases) {
        auto lib = library(c.own);
        ASSERT_EQ(lib.size(), c.size);
        auto it = std::find_if(lib.begin(), lib.end(), [&](const WallType& t) { return t.id == c.probe_id; });
        ASSERT_NE(it, lib.end());
        EXPECT_DOUBLE_EQ(it->attenuation_db, c.probe_attenuation) << c.probe_id;
        // The attenuation is copied from the result first, so the comparison covers all the other
        // fields: name, colour and reflection must still be those of the catalogue.
        for (std::size_t i = 0; i < 15; ++i) {
            WallType expected = builtins[i];
            expected.attenuation_db = lib[i].attenuation_db;
            EXPECT_EQ(lib[i], expected) << "an override changes only the attenuation";
        }
    }
    // A type of the user cannot pass itself off as built in: the flag is cleared while merging,
    // though the entry itself is kept.
    WallType flagged = own("eigen", 8);
    flagged.builtin = true;
    auto lib = library(std::vector<WallType>{flagged});
    EXPECT_FALSE(lib.back().builtin);
    EXPECT_EQ(lib.back().id, "eigen");
}

TEST(WallType, Validate) {
    const std::string name_message = "Name des Wandtyps fehlt oder ist zu lang (höchstens 60 Zeichen)";
    // Repeats whole strings and not single chars, because ü takes two bytes in UTF-8. Sixty of
    // them are 120 bytes and still pass, so the limit counts characters.
    auto repeat = [](std::string_view s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // The name is checked before the id: a blank name with a bad id reports the name. Blanks
    // around the name are trimmed, the no-break space included, and messages quote the trimmed
    // form. An id has 1 to 64 ASCII letters, digits, underscores or hyphens. The lower-case prefix
    // sia- is reserved for catalogue ids and their old forms. Both dB values must lie in 0 to 60,
    // ends included, which NaN and infinity fail.
    struct Case {
        std::string id, name;
        double attenuation, reflection;
        std::string message;  // empty: passes
    } cases[] = {
        {"eigen", repeat("ü", 60), 5, 5, ""},
        {"eigen", repeat("ü", 61), 5, 5, name_message},
        {"bad id", "   ", 5, 5, name_message},
        {"eigen", " \t\u00a0", 5, 5, name_message},
        {"eigen", "  Mauer  ", 60, 0, ""},
        {"mit blank", " Mauer ", 5, 5, "Ungültige ID beim Wandtyp „Mauer“"},
        {"", "Mauer", 5, 5, "Ungültige ID beim Wandtyp „Mauer“"},
        {std::string(65, 'a'), "Mauer", 5, 5, "Ungültige ID beim Wandtyp „Mauer“"},
        {std::string(64, 'a'), "Mauer", 5, 5, ""},
        {"ä", "Mauer", 5, 5, "Ungültige ID beim Wandtyp „Mauer“"},
        {"a_b-C9", "Mauer", 5, 5, ""},
        {"sia-fantasie", "Mauer", 5, 5, "„Mauer“: unbekannter fester Typ"},
        {"Sia-fantasie", "Mauer", 5, 5, ""},
        {"sia-holzwerkstoff", "Mauer", 5, 5, ""},
        {"sia-beton", "Mauer", 5, 5, ""},
        {"leichtbau", "Mauer", 5, 5, ""},
        {"fenster", "Mauer", 5, 5, ""},
        {"eigen", "Mauer", 60.5, 5, "„Mauer“: Dämpfung muss zwischen 0 und 60 dB liegen"},
        {"eigen", "Mauer", 5, -0.1, "„Mauer“: Dämpfung muss zwischen 0 und 60 dB liegen"},
        {"eigen", "Mauer", std::nan(""), 5, "„Mauer“: Dämpfung muss zwischen 0 und 60 dB liegen"},
        {"eigen", "Mauer", 5, std::numeric_limits<double>::infinity(), "„Mauer“: Dämpfung muss zwischen 0 und 60 dB liegen"},
    };
    for (const auto& c : cases) {
        WallType t = own(c.id, c.attenuation, c.name);
        // The helper sets a fixed reflection, so it is replaced here; both values go through the
        // same range check and share one message.
        t.reflection_db = c.reflection;
        auto r = t.validate();
        EXPECT_EQ(r.ok() ? std::string() : r.error(), c.message) << c.id << " / " << c.name;
    }
}
