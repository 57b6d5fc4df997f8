#pragma once
// Fixed knowledge about VeRiroz devices that needs no profile database.
#include <array>
#include <cstdint>
#include <string_view>

namespace razad_shared::eep {

// The kind of a radio device. The order is that of a category picker; `Unknown` is the default.
enum class DeviceCategory : std::uint8_t {
    Button,
    WindowDoor,
    Climate,
    Presence,
    Switch,
    Dimmer,
    Shading,
    Meter,
    Hand,
    Unknown,
};

constexpr auto json_names(DeviceCategory) {
    return std::array<std::string_view, 10>{"button", "window_door", "climate", "presence", "switch",
                                            "dimmer", "shading", "meter",   "hand",     "unknown"};
}

// The German label ("Taster", "Fenster / Tür", …).
std::string_view label(DeviceCategory category);

// The category of a device from its telegram type (RORG) and profile family (FUNC); `Hand` is
// never derived.
DeviceCategory category_from_eep(std::uint8_t rorg, std::uint8_t func);

}  // namespace razad_shared::eep
