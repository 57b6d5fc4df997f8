/*
 * Checks the string helpers, which work on UTF-8 bytes, mostly through tables of input and
 * expected output. They treat invalid bytes differently: utf8_lossy replaces them, to_lower passes
 * them through, and first_chars counts a stray one as a character. Case folding comes in two
 * kinds, one for ASCII only and one for Unicode.
 */
#include "shared/text.h"

#include <gtest/gtest.h>

namespace text = razad_shared::text;

TEST(Text, LossyUtf8ReplacesMaximalSubparts) {
    // Literals are split after a hex escape because a following b or A would be read as a further
    // hex digit. The start of a valid sequence, such as E2 82, becomes one U+FFFD (EF BF BD). In
    // E0 80 80 the second byte can never follow E0, so each byte is replaced on its own.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Zähler €", "Zähler €"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                          // cut three-byte sequence: one replacement
        {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong: each byte
        {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(text::utf8_lossy(in), out);
}

TEST(Text, TrimAndAsciiCase) {
    using namespace std::string_literals;
    EXPECT_EQ(text::trim(" \t\xC2\xA0x y\xE2\x80\x83\n"), "x y");
    // The s suffix keeps the zero bytes, at which a plain literal would end. They stop the
    // trimming unless the second argument is true; then zeros and blanks are removed together.
    EXPECT_EQ(text::trim("\0 x\0"s), "\0 x\0"s);
    EXPECT_EQ(text::trim("\0 x\0"s, true), "x");
    EXPECT_EQ(text::trim("\xE2\x80"), "\xE2\x80");  // a cut character is no white space
    EXPECT_EQ(text::trim("  "), "");
    EXPECT_TRUE(text::equals_ascii_ci("a5-02-0f", "A5-02-0F"));
    EXPECT_FALSE(text::equals_ascii_ci("ä", "Ä"));
    // The result is a byte offset: "Latitude(" takes nine bytes.
    EXPECT_EQ(text::find_ascii_ci("Latitude(msb)", "MSB"), 9u);
    EXPECT_EQ(text::find_ascii_ci("ab", "abc"), std::string_view::npos);
    EXPECT_EQ(text::to_ascii_upper("zod sniffer ä"), "ZOD SNIFFER ä");
}

TEST(Text, UnicodeLowerCase) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"HTTPS://Razad.Example.CH", "https://razad.example.ch"},
        {"ANNA MÜLLER", "anna müller"},
        {"ÅNGSTRÖM ÇÉÎ ÿŸ", "ångström çéî ÿÿ"},
        {"\u01C4 \u01C5", "\u01C6 \u01C6"},  // Ǆ and ǅ
        {"\u2126 \u212A", "\u03C9 k"},  // ohm and kelvin signs
        {"ЖУРНАЛ", "журнал"},
        {"\u0130stanbul", "i\u0307stanbul"},  // capital I with dot: two characters
        {"ΝΙΚΟΣ", "νικος"},  // final sigma at the end
        {"ΣΑΣ Α", "σας α"},  // not at the start of a word, final before a blank
        {"Σ", "σ"},
        {"ΟΔΟΣΟ", "οδοσο"},
        {"\U0001D400 \U00010400", "\U0001D400 \U00010428"},  // no case; Deseret has one
        {"A\xFF" "B\xE2\x82", "a\xFF" "b\xE2\x82"},  // invalid bytes stay
        {"ß straße", "ß straße"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(text::to_lower(in), out) << in;
}

TEST(Text, PlainIds) {
    // The limit is inclusive, so 80 characters pass and 81 fail. The ids are std::string because
    // views of the temporaries built here would dangle.
    const std::pair<std::string, bool> cases[] = {
        {"f-0a1b2c3d4e5f", true}, {"A-z-09", true}, {std::string(80, 'a'), true}, {std::string(81, 'a'), false},
        {"", false}, {"a_b", false}, {"a.b", false}, {"..", false}, {"a/b", false}, {"ä", false}, {"a b", false},
    };
    for (const auto& [id, ok] : cases) EXPECT_EQ(text::is_plain_id(id, 80), ok) << id;
    EXPECT_FALSE(text::is_plain_id(std::string(65, 'a'), 64));
}

TEST(Text, FirstCharactersCountLikeCharCount) {
    const std::tuple<std::string_view, std::size_t, std::string_view> cases[] = {
        {"Küche", 2, "Kü"}, {"Küche", 5, "Küche"}, {"Küche", 9, "Küche"}, {"€€€", 2, "€€"}, {"abc", 0, ""},
        {"a\xFF" "b", 2, "a\xFF"},  // an invalid byte counts as one character
    };
    for (auto [in, n, out] : cases) {
        EXPECT_EQ(text::first_chars(in, n), out) << in << " " << n;
        // Ties both functions together: cutting to n leaves n characters, or all of them if the
        // text is shorter.
        EXPECT_EQ(text::char_count(text::first_chars(in, n)), std::min(n, text::char_count(in)));
    }
}

TEST(Text, CountsTakeTheSingularForOne) {
    // Only exactly 1 is singular; 11 and 21 show that the last digit does not decide.
    const std::tuple<std::size_t, std::string_view> cases[] = {
        {0, "0 Projekte"}, {1, "1 Projekt"}, {2, "2 Projekte"}, {11, "11 Projekte"}, {21, "21 Projekte"}};
    for (auto [n, out] : cases) EXPECT_EQ(text::counted(n, "Projekt", "Projekte"), out) << n;
}
