#include "shared/text.h"

namespace razad_shared::text {

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

Utf8Step utf8_step(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return {1, true, c};
    // Lead byte: number of continuation bytes, the bits it carries and the range of the second byte.
    std::size_t more = 0;
    char32_t code = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2, code = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3, code = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return {};
    }
    for (std::size_t k = 1; k <= more; ++k) {
        if (i + k >= s.size()) return {k, false};
        unsigned char b = byte(i + k);
        if (b < lo || b > hi) return {k, false};
        code = code << 6 | (b & 0x3F);
        lo = 0x80, hi = 0xBF;
    }
    return {more + 1, true, code};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        Utf8Step step = utf8_step(bytes, i);
        if (step.valid)
            out.append(bytes.substr(i, step.length));
        else
            out += "\xEF\xBF\xBD";
        i += step.length;
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim(std::string_view s, bool nul) {
    auto strip = [&](char32_t c) { return is_white_space(c) || (nul && c == 0); };
    std::size_t begin = 0;
    while (begin < s.size()) {
        Utf8Step step = utf8_step(s, begin);
        if (!step.valid || !strip(step.code)) break;
        begin += step.length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // The last character starts at most 3 continuation bytes before the end.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        Utf8Step step = utf8_step(s, start);
        if (!step.valid || start + step.length != end || !strip(step.code)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string to_ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::size_t find_ascii_ci(std::string_view s, std::string_view needle, std::size_t from) {
    if (needle.size() > s.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
        if (equals_ascii_ci(s.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}

}  // namespace razad_shared::text
