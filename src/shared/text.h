#pragma once
// Small text helpers: UTF-8 checking and lossy decoding, Unicode white space, letter case, ids.
#include <cstddef>
#include <string>
#include <string_view>

namespace razad_shared::text {

// Number of characters (Unicode scalar values) of UTF-8 text: every byte that does not continue
// a sequence starts one.
std::size_t char_count(std::string_view s);
// The first `n` characters of UTF-8 text (counted as `char_count` counts them).
std::string_view first_chars(std::string_view s, std::size_t n);

// One step through UTF-8 text at s[i]: a valid sequence of `length` bytes, or an invalid one whose
// `length` is its maximal subpart (the longest start of a well-formed sequence, at least 1 byte).
struct Utf8Step {
    std::size_t length = 1;
    bool valid = false;
    char32_t code = 0xFFFD;  // the code point, U+FFFD when invalid
};
Utf8Step utf8_step(std::string_view s, std::size_t i);

// Bytes read as UTF-8 with every invalid sequence (maximal subpart) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// `s` without Unicode white space at both ends; with `nul` also without NUL characters there.
std::string_view trim(std::string_view s, bool nul = false);

// The text with every letter in lower case after Unicode's full mapping ("ÄRGER" → "ärger",
// "İ" → "i̇"); a capital sigma that ends a word becomes the final sigma ("ΟΔΟΣ" → "οδος").
// Invalid UTF-8 bytes are kept as they are.
std::string to_lower(std::string_view s);

// True for 1 to `max_length` ASCII letters, digits and '-': an id that may become part of a file
// name.
bool is_plain_id(std::string_view id, std::size_t max_length);

// True for a name from outside that may be joined to a folder and stays inside it: not empty, not
// ".", no "/", backslash or NUL, and no ".." anywhere.
bool is_bare_file_name(std::string_view name);

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
std::string to_ascii_upper(std::string_view s);

// Same length and bytes, ASCII letters compared without case.
bool equals_ascii_ci(std::string_view a, std::string_view b);
// First position of `needle` in `s` at or after `from`, ASCII letters without case; npos when none.
std::size_t find_ascii_ci(std::string_view s, std::string_view needle, std::size_t from = 0);

// The form that goes with a count: `one` for 1, `many` for every other count ("Ihr" / "Ihre").
std::string_view for_count(std::size_t n, std::string_view one, std::string_view many);
// A count with its noun, and what follows it when it changes with the count too: "1 Projekt",
// "0 Projekte", "3 Projekte", "1 Wand übernommen", "2 Wände übernommen".
std::string counted(std::size_t n, std::string_view one, std::string_view many);

}  // namespace razad_shared::text
