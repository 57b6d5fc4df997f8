#include "shared/text.h"

#include <gtest/gtest.h>

namespace text = razad_shared::text;

TEST(Text, LossyUtf8ReplacesMaximalSubparts) {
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
    EXPECT_EQ(text::trim("\0 x\0"s), "\0 x\0"s);
    EXPECT_EQ(text::trim("\0 x\0"s, true), "x");
    EXPECT_EQ(text::trim("\xE2\x80"), "\xE2\x80");  // a cut character is no white space
    EXPECT_EQ(text::trim("  "), "");
    EXPECT_TRUE(text::equals_ascii_ci("a5-02-0f", "A5-02-0F"));
    EXPECT_FALSE(text::equals_ascii_ci("ä", "Ä"));
    EXPECT_EQ(text::find_ascii_ci("Latitude(msb)", "MSB"), 9u);
    EXPECT_EQ(text::find_ascii_ci("ab", "abc"), std::string_view::npos);
    EXPECT_EQ(text::to_ascii_upper("zod sniffer ä"), "ZOD SNIFFER ä");
}
