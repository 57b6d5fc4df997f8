#pragma once
// Fixed knowledge about VeRiroz devices that needs no profile database: device categories,
// curated device names, sender labels and a quick one-line decoder of the most common telegrams.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/esp3.h"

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


// The curated German device name of a profile code ("F6-02-01") or of its family ("F6-02").
std::optional<std::string_view> eep_name(std::string_view code);

// The label of a sender: its profile code with the curated name, the code alone, or by RORG.
std::string eep_label(std::uint8_t rorg, std::optional<std::string_view> eep);

// "A5-02-05".
std::string eep_text(std::uint8_t rorg, std::uint8_t func, std::uint8_t type);

// The path of a telegram by its repeater level: "Original", "Level 1", "Level 2", "Andere".
std::string_view path_label(std::uint8_t level);

// One German line on what the telegram says ("21.3 °C · 44 % rF", "Taste B0 gedrückt"), or none.
std::optional<std::string> decode_text(const esp3::Erp1Telegram& telegram, std::optional<std::string_view> eep);

}  // namespace razad_shared::eep
