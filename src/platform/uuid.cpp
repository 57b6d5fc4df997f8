#include "platform/uuid.h"

#include "platform/files.h"

namespace razad_platform {

std::string new_uuid_v4() {
    std::string hex = random_hex(16);
    hex[12] = '4';                                     // version 4
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];  // RFC 4122 variant
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

}  // namespace razad_platform
