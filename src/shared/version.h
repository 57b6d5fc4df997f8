#pragma once
// The program's version text, the short build commit, comparison of version texts and the maker
// line.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace razad_shared {

// The program version, "0.8.94".
std::string_view program_version();

// The first seven characters of `commit` after removing white space at both ends; empty when
// fewer than seven remain or any remaining character is not a hexadecimal digit.
std::string commit_short(std::string_view commit);
// `commit_short` of the commit compiled into the program.
std::string commit_short();

// "0.8.94", followed by " (" + the seven characters + ")" when `commit_short(commit)` is not empty.
std::string version_label(std::string_view commit);
// `version_label` of the commit compiled into the program: "0.8.94 (abc1234)" or "0.8.94".
std::string version_label();

// Major, minor and patch of a version text; compared field by field.
struct VersionParts {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    auto operator<=>(const VersionParts&) const = default;
};

// The parts of a version text such as "v1.2.3-beta": white space at both ends and every leading
// lower-case "v" removed, cut at the first "-" or "+", split at "."; major and minor must be
// present, a missing patch is 0, pieces after the third are ignored. Every used piece is a
// non-empty run of decimal digits fitting 64 bits; anything else gives none.
std::optional<VersionParts> is_newer_parts(std::string_view text);

// True when both texts parse and `a` is greater than `b`; false otherwise (equal, older,
// unparsable).
bool is_newer(std::string_view a, std::string_view b);

// The maker line of the application footer for `year`: "© {year} VeRiroz".
std::string maker_line(int year);

// The maker's second notice, shown beside the maker line.
inline constexpr std::string_view maker_notice = "Alle Rechte vorbehalten.";

}  // namespace razad_shared
