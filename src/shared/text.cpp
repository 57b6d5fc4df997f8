/*
 * Works on UTF-8 text held as bytes: decoding, repairing, trimming, lower-casing and counting,
 * plus some ASCII-only helpers for names, identifiers and searches. `utf8_step` is the decoder
 * beneath `utf8_lossy`, `trim` and `to_lower`, which advance by the length it reports for valid
 * and invalid input alike. Lower-casing looks characters up in one sorted table of runs, which
 * also tells whether a character has a case at all. Counting and cutting by characters skip the
 * decoder and look only at which bytes are continuation bytes. Functions that return a
 * `string_view` return a part of, or one of, their arguments, so the caller's text must outlive
 * the result.
 */
#include "shared/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace razad_shared::text {

namespace {

// Unicode's lower-case mappings of one code point to one other, as runs: every `step`-th code point
// from `first` to `last` maps to itself plus `delta`. U+0130, the one capital with a longer
// lower-case form, is handled by `to_lower` itself. (Unicode 14.)
struct CaseRun {
    char32_t first;
    char32_t last;
    // With a step of 2, upper and lower case alternate: in the run from U+0100, U+0100 maps to
    // U+0101, while U+0101 lies at an odd offset and is not mapped.
    std::int32_t step;
    // Signed, since some lower-case forms lie below their capital: U+0178 minus 121 is U+00FF.
    std::int32_t delta;
};
// Must stay sorted by `first` and free of overlaps, because `lower_run` does a binary search and
// then examines a single run.
constexpr CaseRun kLowerRuns[] = {
    {0x41, 0x5A, 1, 32}, {0xC0, 0xD6, 1, 32}, {0xD8, 0xDE, 1, 32}, {0x100, 0x12E, 2, 1}, {0x132, 0x136, 2, 1},
    {0x139, 0x147, 2, 1}, {0x14A, 0x176, 2, 1}, {0x178, 0x178, 1, -121}, {0x179, 0x17D, 2, 1},
    {0x181, 0x181, 1, 210}, {0x182, 0x184, 2, 1}, {0x186, 0x186, 1, 206}, {0x187, 0x187, 1, 1},
    {0x189, 0x18A, 1, 205}, {0x18B, 0x18B, 1, 1}, {0x18E, 0x18E, 1, 79}, {0x18F, 0x18F, 1, 202},
    {0x190, 0x190, 1, 203}, {0x191, 0x191, 1, 1}, {0x193, 0x193, 1, 205}, {0x194, 0x194, 1, 207},
    {0x196, 0x196, 1, 211}, {0x197, 0x197, 1, 209}, {0x198, 0x198, 1, 1}, {0x19C, 0x19C, 1, 211},
    {0x19D, 0x19D, 1, 213}, {0x19F, 0x19F, 1, 214}, {0x1A0, 0x1A4, 2, 1}, {0x1A6, 0x1A6, 1, 218},
    {0x1A7, 0x1A7, 1, 1}, {0x1A9, 0x1A9, 1, 218}, {0x1AC, 0x1AC, 1, 1}, {0x1AE, 0x1AE, 1, 218},
    {0x1AF, 0x1AF, 1, 1}, {0x1B1, 0x1B2, 1, 217}, {0x1B3, 0x1B5, 2, 1}, {0x1B7, 0x1B7, 1, 219},
    {0x1B8, 0x1B8, 1, 1}, {0x1BC, 0x1BC, 1, 1}, {0x1C4, 0x1C4, 1, 2}, {0x1C5, 0x1C5, 1, 1},
    {0x1C7, 0x1C7, 1, 2}, {0x1C8, 0x1C8, 1, 1}, {0x1CA, 0x1CA, 1, 2}, {0x1CB, 0x1DB, 2, 1},
    {0x1DE, 0x1EE, 2, 1}, {0x1F1, 0x1F1, 1, 2}, {0x1F2, 0x1F4, 2, 1}, {0x1F6, 0x1F6, 1, -97},
    {0x1F7, 0x1F7, 1, -56}, {0x1F8, 0x21E, 2, 1}, {0x220, 0x220, 1, -130}, {0x222, 0x232, 2, 1},
    {0x23A, 0x23A, 1, 10795}, {0x23B, 0x23B, 1, 1}, {0x23D, 0x23D, 1, -163}, {0x23E, 0x23E, 1, 10792},
    {0x241, 0x241, 1, 1}, {0x243, 0x243, 1, -195}, {0x244, 0x244, 1, 69}, {0x245, 0x245, 1, 71},
    {0x246, 0x24E, 2, 1}, {0x370, 0x372, 2, 1}, {0x376, 0x376, 1, 1}, {0x37F, 0x37F, 1, 116},
    {0x386, 0x386, 1, 38}, {0x388, 0x38A, 1, 37}, {0x38C, 0x38C, 1, 64}, {0x38E, 0x38F, 1, 63},
    {0x391, 0x3A1, 1, 32}, {0x3A3, 0x3AB, 1, 32}, {0x3CF, 0x3CF, 1, 8}, {0x3D8, 0x3EE, 2, 1},
    {0x3F4, 0x3F4, 1, -60}, {0x3F7, 0x3F7, 1, 1}, {0x3F9, 0x3F9, 1, -7}, {0x3FA, 0x3FA, 1, 1},
    {0x3FD, 0x3FF, 1, -130}, {0x400, 0x40F, 1, 80}, {0x410, 0x42F, 1, 32}, {0x460, 0x480, 2, 1},
    {0x48A, 0x4BE, 2, 1}, {0x4C0, 0x4C0, 1, 15}, {0x4C1, 0x4CD, 2, 1}, {0x4D0, 0x52E, 2, 1},
    {0x531, 0x556, 1, 48}, {0x10A0, 0x10C5, 1, 7264}, {0x10C7, 0x10C7, 1, 7264}, {0x10CD, 0x10CD, 1, 7264},
    {0x13A0, 0x13EF, 1, 38864}, {0x13F0, 0x13F5, 1, 8}, {0x1C90, 0x1CBA, 1, -3008}, {0x1CBD, 0x1CBF, 1, -3008},
    {0x1E00, 0x1E94, 2, 1}, {0x1E9E, 0x1E9E, 1, -7615}, {0x1EA0, 0x1EFE, 2, 1}, {0x1F08, 0x1F0F, 1, -8},
    {0x1F18, 0x1F1D, 1, -8}, {0x1F28, 0x1F2F, 1, -8}, {0x1F38, 0x1F3F, 1, -8}, {0x1F48, 0x1F4D, 1, -8},
    {0x1F59, 0x1F5F, 2, -8}, {0x1F68, 0x1F6F, 1, -8}, {0x1F88, 0x1F8F, 1, -8}, {0x1F98, 0x1F9F, 1, -8},
    {0x1FA8, 0x1FAF, 1, -8}, {0x1FB8, 0x1FB9, 1, -8}, {0x1FBA, 0x1FBB, 1, -74}, {0x1FBC, 0x1FBC, 1, -9},
    {0x1FC8, 0x1FCB, 1, -86}, {0x1FCC, 0x1FCC, 1, -9}, {0x1FD8, 0x1FD9, 1, -8}, {0x1FDA, 0x1FDB, 1, -100},
    {0x1FE8, 0x1FE9, 1, -8}, {0x1FEA, 0x1FEB, 1, -112}, {0x1FEC, 0x1FEC, 1, -7}, {0x1FF8, 0x1FF9, 1, -128},
    {0x1FFA, 0x1FFB, 1, -126}, {0x1FFC, 0x1FFC, 1, -9}, {0x2126, 0x2126, 1, -7517}, {0x212A, 0x212A, 1, -8383},
    {0x212B, 0x212B, 1, -8262}, {0x2132, 0x2132, 1, 28}, {0x2160, 0x216F, 1, 16}, {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 1, 26}, {0x2C00, 0x2C2F, 1, 48}, {0x2C60, 0x2C60, 1, 1}, {0x2C62, 0x2C62, 1, -10743},
    {0x2C63, 0x2C63, 1, -3814}, {0x2C64, 0x2C64, 1, -10727}, {0x2C67, 0x2C6B, 2, 1},
    {0x2C6D, 0x2C6D, 1, -10780}, {0x2C6E, 0x2C6E, 1, -10749}, {0x2C6F, 0x2C6F, 1, -10783},
    {0x2C70, 0x2C70, 1, -10782}, {0x2C72, 0x2C72, 1, 1}, {0x2C75, 0x2C75, 1, 1}, {0x2C7E, 0x2C7F, 1, -10815},
    {0x2C80, 0x2CE2, 2, 1}, {0x2CEB, 0x2CED, 2, 1}, {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 2, 1},
    {0xA680, 0xA69A, 2, 1}, {0xA722, 0xA72E, 2, 1}, {0xA732, 0xA76E, 2, 1}, {0xA779, 0xA77B, 2, 1},
    {0xA77D, 0xA77D, 1, -35332}, {0xA77E, 0xA786, 2, 1}, {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, 1, -42280},
    {0xA790, 0xA792, 2, 1}, {0xA796, 0xA7A8, 2, 1}, {0xA7AA, 0xA7AA, 1, -42308}, {0xA7AB, 0xA7AB, 1, -42319},
    {0xA7AC, 0xA7AC, 1, -42315}, {0xA7AD, 0xA7AD, 1, -42305}, {0xA7AE, 0xA7AE, 1, -42308},
    {0xA7B0, 0xA7B0, 1, -42258}, {0xA7B1, 0xA7B1, 1, -42282}, {0xA7B2, 0xA7B2, 1, -42261},
    {0xA7B3, 0xA7B3, 1, 928}, {0xA7B4, 0xA7C2, 2, 1}, {0xA7C4, 0xA7C4, 1, -48}, {0xA7C5, 0xA7C5, 1, -42307},
    {0xA7C6, 0xA7C6, 1, -35384}, {0xA7C7, 0xA7C9, 2, 1}, {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 2, 1},
    {0xA7F5, 0xA7F5, 1, 1}, {0xFF21, 0xFF3A, 1, 32}, {0x10400, 0x10427, 1, 40}, {0x104B0, 0x104D3, 1, 40},
    {0x10570, 0x1057A, 1, 39}, {0x1057C, 0x1058A, 1, 39}, {0x1058C, 0x10592, 1, 39}, {0x10594, 0x10595, 1, 39},
    {0x10C80, 0x10CB2, 1, 64}, {0x118A0, 0x118BF, 1, 32}, {0x16E40, 0x16E5F, 1, 32}, {0x1E900, 0x1E921, 1, 34},

};

// The run that maps `c`, if any.
const CaseRun* lower_run(char32_t c) {
    // Finds the first run that starts after `c`; the run just before it is the only one that can
    // contain `c`.
    auto after = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                                  [](char32_t v, const CaseRun& r) { return v < r.first; });
    if (after == std::begin(kLowerRuns)) return nullptr;
    const CaseRun* run = std::prev(after);
    // `c` is not below `first` here, so the unsigned subtraction cannot wrap. The remainder
    // rejects code points that a stepped run skips.
    return c <= run->last && (c - run->first) % static_cast<char32_t>(run->step) == 0 ? run : nullptr;
}

char32_t lower(char32_t c) {
    // ASCII needs no table search.
    if (c < 0x80) return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    const CaseRun* run = lower_run(c);
    return run ? static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta) : c;
}

// A letter with a case partner: it has a lower-case form or is the lower-case form of another.
bool is_cased(char32_t c) {
    // U+0130 is not in the table, so it has to be named here.
    if (c == 0x130 || lower_run(c)) return true;
    // The table is sorted by capitals, not by their lower-case forms, so this direction scans all
    // runs with both ends shifted by `delta`. For example, U+03C3 is found in the run U+03A3 to
    // U+03AB shifted by 32.
    return std::any_of(std::begin(kLowerRuns), std::end(kLowerRuns), [c](const CaseRun& r) {
        auto first = static_cast<char32_t>(static_cast<std::int32_t>(r.first) + r.delta);
        auto last = static_cast<char32_t>(static_cast<std::int32_t>(r.last) + r.delta);
        return c >= first && c <= last && (c - first) % static_cast<char32_t>(r.step) == 0;
    });
}

// Encodes one code point without checking it; `to_lower` passes only decoded code points or their
// mappings. U+00E4 takes the two-byte branch and becomes C3 A4.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx; each other byte starts a character and adds one.
    // Malformed text is not detected, so stray continuation bytes count as nothing.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string_view first_chars(std::string_view s, std::size_t n) {
    // Cuts in front of the start byte that follows n characters, so no character is split. `n` is
    // decremented only at start bytes, thanks to the short circuit: for "äb" and n = 1, the cut
    // falls at byte 2, where `n` has reached 0.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n-- == 0) return s.substr(0, i);
    return s;
}

// Decodes the character at `i`, which must be below `s.size()`. On invalid input the length covers
// only the bytes that belonged to a possible character, so the byte that broke the sequence is
// read afresh by the next step.
Utf8Step utf8_step(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return {1, true, c};
    // Lead byte: number of continuation bytes, the bits it carries and the range of the second byte.
    std::size_t more = 0;
    char32_t code = 0;
    // Some lead bytes narrow the range of the second byte, which rules out overlong forms,
    // surrogates and values above U+10FFFF before the code is assembled.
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
        // Continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up cannot start a character.
        // Callers advance by the length of this default result, so that default must be at least 1
        // for their loops to end.
        return {};
    }
    for (std::size_t k = 1; k <= more; ++k) {
        // Text that ends inside a character: E2 82 at the end gives length 2, invalid.
        if (i + k >= s.size()) return {k, false};
        unsigned char b = byte(i + k);
        if (b < lo || b > hi) return {k, false};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        code = code << 6 | (b & 0x3F);
        // The narrowed range holds for the second byte only.
        lo = 0x80, hi = 0xBF;
    }
    return {more + 1, true, code};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a first estimate: a single invalid byte grows to the three bytes of U+FFFD.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        Utf8Step step = utf8_step(bytes, i);
        // Each invalid step yields one replacement character, however many bytes it covers: E2 82
        // 41 becomes U+FFFD followed by "A".
        if (step.valid)
            out.append(bytes.substr(i, step.length));
        else
            out += "\xEF\xBF\xBD";
        i += step.length;
    }
    return out;
}

// The set of Unicode's White_Space property. U+200B and U+FEFF are not in it, so `trim` leaves
// them in place.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Strips white space from both ends, and U+0000 too if `nul` is set. Text made up only of such
// characters gives an empty view.
std::string_view trim(std::string_view s, bool nul) {
    auto strip = [&](char32_t c) { return is_white_space(c) || (nul && c == 0); };
    std::size_t begin = 0;
    while (begin < s.size()) {
        Utf8Step step = utf8_step(s, begin);
        // Invalid bytes end the trimming and stay in the result.
        if (!step.valid || !strip(step.code)) break;
        begin += step.length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // The last character starts at most 3 continuation bytes before the end.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        Utf8Step step = utf8_step(s, start);
        // The decoded character must end exactly at `end`. For a space followed by a stray 0x80,
        // the walk back lands on the space, whose length of 1 does not reach the end, so nothing
        // is cut.
        if (!step.valid || start + step.length != end || !strip(step.code)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string to_lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char32_t before = 0;  // the previous character, 0 at the start and after invalid bytes
    for (std::size_t i = 0; i < s.size();) {
        Utf8Step step = utf8_step(s, i);
        if (!step.valid) {
            // Invalid bytes are copied unchanged, unlike in `utf8_lossy`.
            out.append(s.substr(i, step.length));
            before = 0;
        } else if (step.code == 0x130) {
            // "i" followed by the combining dot above, U+0307.
            out += "i\xCC\x87";
        } else if (step.code == 0x3A3) {
            // Final sigma: after a cased letter and not before one.
            bool ends_word = i + step.length >= s.size() || [&] {
                // Looks at just the one following character; invalid bytes there count as the end
                // of the word.
                Utf8Step next = utf8_step(s, i + step.length);
                return !next.valid || !is_cased(next.code);
            }();
            // "ΟΣ" ends in U+03C2 (CF 82), while a lone "Σ" has no cased letter before it and
            // becomes U+03C3 (CF 83).
            out += before != 0 && is_cased(before) && ends_word ? "\xCF\x82" : "\xCF\x83";
        } else {
            // The lower-case form can need more bytes than the capital: U+023A takes two, its form
            // U+2C65 three.
            append_utf8(out, lower(step.code));
        }
        // Keeps the character as read, not its lower-case form; `is_cased` accepts both.
        if (step.valid) before = step.code;
        i += step.length;
    }
    return out;
}

// Accepts ASCII letters, digits and hyphens, independent of the locale. An empty id fails, and one
// of exactly `max_length` bytes passes.
bool is_plain_id(std::string_view id, std::size_t max_length) {
    auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    return !id.empty() && id.size() <= max_length && std::all_of(id.begin(), id.end(), allowed);
}

bool is_bare_file_name(std::string_view name) {
    // The explicit length 3 keeps the NUL in the search set, where a plain literal would end
    // before it. Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
    return !name.empty() && name != "." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::string to_ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// Only exactly 1 takes the singular, so `counted(0, "wall", "walls")` gives "0 walls".
std::string_view for_count(std::size_t n, std::string_view one, std::string_view many) { return n == 1 ? one : many; }

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(for_count(n, one, many));
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    // Compares lengths in bytes first, which also keeps `b[i]` in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::size_t find_ascii_ci(std::string_view s, std::string_view needle, std::size_t from) {
    if (needle.size() > s.size()) return std::string_view::npos;
    // Tries each position from `from` at which the needle still fits. An empty needle matches at
    // `from` itself if that is not past the end.
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
        if (equals_ascii_ci(s.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}

}  // namespace razad_shared::text
