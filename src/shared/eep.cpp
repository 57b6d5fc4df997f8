#include "shared/eep.h"

namespace razad_shared::eep {

std::string_view label(DeviceCategory category) {
    static constexpr std::array<std::string_view, 10> labels{
        "Taster",      "Fenster / Tür",     "Raumklima",         "Präsenz / Licht", "Schaltaktor",
        "Dimmaktor",   "Storen / Jalousie", "Zähler / Sonstige", "Von Hand",        "Unbekannt"};
    auto i = static_cast<std::size_t>(category);
    return i < labels.size() ? labels[i] : labels.back();
}

DeviceCategory category_from_eep(std::uint8_t rorg, std::uint8_t func) {
    using C = DeviceCategory;
    switch (rorg) {
        case 0xA5:  // 4BS
            switch (func) {
                case 0x02: case 0x04: case 0x09: case 0x10: case 0x13: case 0x20: return C::Climate;
                case 0x06: case 0x07: case 0x08: return C::Presence;
                case 0x12: return C::Meter;
                case 0x38: return C::Dimmer;
                default: return C::Unknown;
            }
        case 0xD2:  // VLD
            switch (func) {
                case 0x00: case 0x10: case 0x11: case 0x14: case 0x20: case 0x30: case 0x34: case 0x50: case 0xA0:
                    return C::Climate;
                case 0x01: return C::Switch;
                case 0x02: case 0x15: return C::Presence;
                case 0x03: return C::Button;
                case 0x05: return C::Shading;
                case 0x06: return C::WindowDoor;
                case 0x31: case 0x32: case 0xB0: return C::Meter;
                case 0x40: return C::Dimmer;
                default: return C::Unknown;
            }
        case 0xD5: return C::WindowDoor;  // 1BS
        case 0xF6: return func == 0x10 ? C::WindowDoor : C::Button;  // RPS
        default: return C::Unknown;
    }
}

}  // namespace razad_shared::eep
