#pragma once
// Whether the machine runs on battery power.
#include <filesystem>

namespace razad_platform {

// True when a system battery is present and no mains or USB supply is online, read from the
// power-supply folder of the kernel (`root`, normally /sys/class/power_supply). Batteries of
// attached devices (mouse, keyboard) do not count. Anything unreadable counts as mains power.
bool on_battery(const std::filesystem::path& root = "/sys/class/power_supply");

}  // namespace razad_platform
