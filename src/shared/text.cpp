#include "shared/text.h"

namespace razad_shared::text {

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

// The code point of the well-formed sequence of `len` bytes at `p` (lead byte included), or 0
// when the bytes are not one.
char32_t decode(const unsigned char* p, std::size_t len) {
    char32_t c = len == 2 ? p[0] & 0x1F : len == 3 ? p[0] & 0x0F : p[0] & 0x07;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    return c;
}

std::size_t sequence_length(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        std::size_t len = sequence_length(b[begin]);
        if (len == 0 || begin + len > end) break;
        char32_t c = len == 1 ? b[begin] : decode(b + begin, len);
        if (!is_space(c)) break;
        begin += len;
    }
    while (end > begin) {
        // Step back over continuation bytes to the lead byte of the last character.
        std::size_t lead = end - 1;
        while (lead > begin && (b[lead] & 0xC0) == 0x80 && end - lead < 4) --lead;
        std::size_t len = sequence_length(b[lead]);
        if (len != end - lead) break;
        char32_t c = len == 1 ? b[lead] : decode(b + lead, len);
        if (!is_space(c)) break;
        end = lead;
    }
    return s.substr(begin, end - begin);
}

}  // namespace razad_shared::text
