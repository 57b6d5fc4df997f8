/*
 * Scans the supply folders once to tell battery from mains power.
 */
#include "platform/power.h"

#include <string>

#include "platform/files.h"

namespace razad_platform {

namespace fs = std::filesystem;

bool on_battery(const fs::path& root) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return false;
    bool battery = false;
    for (const auto& entry : it) {
        const fs::path& dir = entry.path();
        std::string type = first_line(dir / "type");
        if (type == "Mains" || type == "USB") {
            // Returns at once because folder order is unspecified: a battery seen earlier must not
            // win.
            if (first_line(dir / "online") == "1") return false;
        } else if (type == "Battery") {
            if (first_line(dir / "scope") == "Device") continue;  // a device's own battery
            // Only a literal "0" rules the battery out.
            if (first_line(dir / "present") != "0") battery = true;
        }
    }
    return battery;
}

}  // namespace razad_platform
