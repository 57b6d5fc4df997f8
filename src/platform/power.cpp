#include "platform/power.h"

#include <fstream>
#include <string>

namespace razad_platform {

namespace fs = std::filesystem;

namespace {

// The first line of a small attribute file, or empty when it cannot be read.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

bool on_battery(const fs::path& root) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return false;
    bool battery = false;
    for (const auto& entry : it) {
        const fs::path& dir = entry.path();
        std::string type = attribute(dir / "type");
        if (type == "Mains" || type == "USB") {
            if (attribute(dir / "online") == "1") return false;
        } else if (type == "Battery") {
            if (attribute(dir / "scope") == "Device") continue;  // a device's own battery
            if (attribute(dir / "present") != "0") battery = true;
        }
    }
    return battery;
}

}  // namespace razad_platform
