/*
 * Builds the display strings for program version, build commit and maker, and decides whether one
 * version text is newer than another. For a comparison both texts are trimmed, cut and split into
 * pieces, each piece becomes a number, and one bad piece makes the answer false.
 */
#include "shared/version.h"

#include <charconv>

#include "platform/build.h"
#include "shared/text.h"

namespace razad_shared {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint64_t> number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t v = 0;
    auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // Only digits get this far, so what fails here is overflow: 18446744073709551615 still fits,
    // one more gives none.
    if (r.ec != std::errc() || r.ptr != piece.data() + piece.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string_view program_version() { return RAZAD_VERSION; }

std::string commit_short(std::string_view commit) {
    std::string_view c = text::trim(commit);
    if (c.size() < 7) return {};
    // Every character is checked, not just the seven kept, so "abc1234-x" gives an empty text.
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
    std::string_view s = text::trim(text);
    while (!s.empty() && s.front() == 'v') s.remove_prefix(1);
    // The suffix takes no part in comparison: "1.2.3-beta" and "1.2.3" count as equal.
    s = s.substr(0, s.find_first_of("-+"));

    std::string_view pieces[3];
    std::size_t n = 0;
    for (;;) {
        std::size_t dot = s.find('.');
        pieces[n++] = s.substr(0, dot);
        // Stopping at three keeps the write above inside `pieces`. A trailing dot leaves an empty
        // piece, so "1.2." is refused.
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
