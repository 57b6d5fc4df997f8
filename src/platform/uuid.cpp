#include "platform/uuid.h"

#include "platform/files.h"

namespace razad_platform {

std::string new_uuid_v4() {
    std::string hex = random_hex(16);
    hex[12] = '4';  // version 4
    // Variant 10xx: keep the two low bits of the random nibble.
    char c = hex[16];
    int nibble = c <= '9' ? c - '0' : c - 'a' + 10;
    hex[16] = "89ab"[nibble & 3];
    std::string out;
    out.reserve(36);
    out.append(hex, 0, 8).append(1, '-').append(hex, 8, 4).append(1, '-').append(hex, 12, 4).append(1, '-');
    out.append(hex, 16, 4).append(1, '-').append(hex, 20, 12);
    return out;
}

}  // namespace razad_platform
