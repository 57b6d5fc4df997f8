#include "shared/version.h"

#include <charconv>

#include "platform/build.h"

namespace razad_shared {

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

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint64_t> number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t v = 0;
    auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (r.ec != std::errc() || r.ptr != piece.data() + piece.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string_view program_version() { return RAZAD_VERSION; }

std::string commit_short(std::string_view commit) {
    std::string_view c = trim(commit);
    if (c.size() < 7) return {};
    for (char ch : c)
        if (!is_hex(ch)) return {};
    return std::string(c.substr(0, 7));
}

std::string commit_short() { return commit_short(razad_platform::build_commit()); }

std::string version_label(std::string_view commit) {
    std::string label(program_version());
    std::string short_commit = commit_short(commit);
    if (!short_commit.empty()) label += " (" + short_commit + ")";
    return label;
}

std::string version_label() { return version_label(razad_platform::build_commit()); }

std::optional<VersionParts> is_newer_parts(std::string_view text) {
    std::string_view s = trim(text);
    while (!s.empty() && s.front() == 'v') s.remove_prefix(1);
    s = s.substr(0, s.find_first_of("-+"));

    std::string_view pieces[3];
    std::size_t n = 0;
    for (;;) {
        std::size_t dot = s.find('.');
        pieces[n++] = s.substr(0, dot);
        if (dot == std::string_view::npos || n == 3) break;
        s.remove_prefix(dot + 1);
    }
    if (n < 2) return std::nullopt;
    auto major = number(pieces[0]);
    auto minor = number(pieces[1]);
    auto patch = n == 3 ? number(pieces[2]) : std::optional<std::uint64_t>(0);
    if (!major || !minor || !patch) return std::nullopt;
    return VersionParts{*major, *minor, *patch};
}

bool is_newer(std::string_view a, std::string_view b) {
    auto pa = is_newer_parts(a);
    auto pb = is_newer_parts(b);
    return pa && pb && *pa > *pb;
}

std::string maker_line(int year) { return "© " + std::to_string(year) + " VeRiroz"; }

}  // namespace razad_shared
