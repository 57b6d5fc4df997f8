/*
 * Pins the device category's JSON spelling, its German label and the rule that derives it from the
 * first two bytes of a profile. Names are checked in both directions, so a category written as
 * JSON must read back as the same value.
 */
#include <gtest/gtest.h>

#include "shared/eep.h"
#include "shared/json.h"
#include "shared/json_read.h"

TEST(DeviceCategory, NamesLabelsAndDerivation) {
    using razad_shared::eep::DeviceCategory;
    using C = DeviceCategory;
    namespace json = razad_shared::json;
    struct Name {
        C category;
        std::string_view json, label;
    } names[] = {{C::Button, "button", "Taster"},
                 {C::WindowDoor, "window_door", "Fenster / Tür"},
                 {C::Climate, "climate", "Raumklima"},
                 {C::Presence, "presence", "Präsenz / Licht"},
                 {C::Switch, "switch", "Schaltaktor"},
                 {C::Dimmer, "dimmer", "Dimmaktor"},
                 {C::Shading, "shading", "Storen / Jalousie"},
                 {C::Meter, "meter", "Zähler / Sonstige"},
                 {C::Hand, "hand", "Von Hand"},
                 {C::Unknown, "unknown", "Unbekannt"}};
    for (const auto& n : names) {
        std::string quoted = std::string(1, '"').append(n.json).append(1, '"');
        EXPECT_EQ(json::compact(n.category), quoted);
        EXPECT_EQ(json::from_text<C>(quoted).value(), n.category);
        EXPECT_EQ(label(n.category), n.label);
    }
    // Reading is case-sensitive and accepts strings only: "Button" fails although "button" is
    // valid, and null is an error, not Unknown.
    for (std::string_view bad : {R"("Button")", R"("lamp")", "null", "3"})
        EXPECT_FALSE(json::from_text<C>(bad).ok()) << bad;

    // Both bytes matter: 0x02 is a button under 0xF6 but climate under 0xA5. Under 0xD5 the second
    // byte makes no difference between 0x00 and 0x7F, and a pair without a rule gives Unknown.
    struct Eep {
        std::uint8_t rorg, func;
        C category;
    } eeps[] = {{0xF6, 0x10, C::WindowDoor}, {0xF6, 0x02, C::Button},  {0xF6, 0x00, C::Button},
                {0xD5, 0x00, C::WindowDoor}, {0xD5, 0x7F, C::WindowDoor}, {0xA5, 0x05, C::Unknown},
                {0xA5, 0x02, C::Climate},    {0xA5, 0x20, C::Climate}, {0xA5, 0x07, C::Presence},
                {0xA5, 0x12, C::Meter},      {0xA5, 0x38, C::Dimmer},  {0xD2, 0x04, C::Unknown},
                {0xD2, 0xB0, C::Meter},      {0xD2, 0x01, C::Switch},  {0xD2, 0x15, C::Presence},
                {0xD2, 0x03, C::Button},     {0xD2, 0x05, C::Shading}, {0xD2, 0x06, C::WindowDoor},
                {0xD2, 0x40, C::Dimmer},     {0xD2, 0xA0, C::Climate}, {0xD1, 0x01, C::Unknown},
                {0x30, 0x10, C::Unknown}};
    // The casts print numbers, as a uint8_t would be streamed as a character; 0xF6 shows up as
    // 246.
    for (const auto& e : eeps)
        EXPECT_EQ(razad_shared::eep::category_from_eep(e.rorg, e.func), e.category) << int(e.rorg) << " " << int(e.func);
}
