#include "shared/text.h"

namespace razad_shared::text {

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

namespace {

// The code point of the UTF-8 character that starts at s[i] and its length in bytes; a byte that
// starts no valid character gives U+FFFD with length 1.
struct Char {
    char32_t code;
    std::size_t length;
};

Char char_at(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return {c, 1};
    constexpr Char invalid{0xFFFD, 1};
    std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return invalid;
    char32_t code = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return invalid;
        code = (code << 6) | (b(i + k) & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[n]) return invalid;  // overlong form
    return {code, n};
}

// Unicode's White_Space characters.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        Char c = char_at(s, 0);
        if (!is_space(c.code)) break;
        s.remove_prefix(c.length);
    }
    while (!s.empty()) {
        // Step back to the first byte of the last character.
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        Char c = char_at(s, start);
        if (start + c.length != s.size() || !is_space(c.code)) break;
        s.remove_suffix(c.length);
    }
    return s;
}

}  // namespace razad_shared::text
