/*
 * Checks how version texts are read, compared and shown. is_newer_parts reduces a text to three
 * numbers or to nothing, and is_newer is expected to rank two texts by such numbers. The label
 * tests pass only a commit, so the 0.8.94 they expect comes from the library and has to change
 * along with its version.
 */
#include "shared/version.h"

#include <gtest/gtest.h>

using razad_shared::is_newer;
using razad_shared::is_newer_parts;
using razad_shared::VersionParts;

TEST(Version, PartsOfVersionTexts) {
    // Two numbers are required and a missing third is 0. What follows the third is ignored after a
    // dot, so 1.2.3.x passes while 1.2.x fails. The largest 64-bit number is accepted; one more
    // gives nullopt instead of wrapping round.
    struct Case {
        const char* text;
        std::optional<VersionParts> parts;
    } cases[] = {
        {"v1.2", VersionParts{1, 2, 0}},
        {"vv1.2.3", VersionParts{1, 2, 3}},
        {"  0.8.94\t", VersionParts{0, 8, 94}},
        {"\u00a00.8.94\u3000", VersionParts{0, 8, 94}},  // Unicode white space
        {"1.2.3-beta.1", VersionParts{1, 2, 3}},
        {"1.2.3+build.7", VersionParts{1, 2, 3}},
        {"1.2-rc", VersionParts{1, 2, 0}},
        {"1.2.3.4", VersionParts{1, 2, 3}},
        {"1.2.3.x", VersionParts{1, 2, 3}},
        {"007.08.0009", VersionParts{7, 8, 9}},
        {"18446744073709551615.0", VersionParts{18446744073709551615ull, 0, 0}},
        {"1.2.x", std::nullopt},
        {"1", std::nullopt},
        {"1.", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"V1.2", std::nullopt},
        {"-1.2", std::nullopt},
        {"v 1.2", std::nullopt},
        {"1.2.3 -beta", std::nullopt},
        {"18446744073709551616.0", std::nullopt},
        {"1.+2", std::nullopt},
        {"", std::nullopt},
        {"\x85" "1.2", std::nullopt},  // a stray byte is not white space
    };
    for (const Case& c : cases) EXPECT_EQ(is_newer_parts(c.text), c.parts) << '"' << c.text << '"';
}

TEST(Version, NewerComparesNumbers) {
    // Parts compare as numbers, so 0.10.0 beats 0.9.9, which a text comparison would reverse. An
    // unreadable text on either side gives false.
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        {"0.10.0", "0.9.9", true}, {"1.2", "1.2.0", false},   {"0.8.95", "0.8.94", true},
        {"0.8.94", "0.8.95", false}, {"v2.0", "1.99.99", true}, {"1.0.0-beta", "0.9", true},
        {"x", "0.8.94", false},     {"0.8.95", "x", false},    {"1.3", "1.2.9999", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(Version, ShortCommitAndLabel) {
    // The trimmed commit must be all hex digits and at least seven long, otherwise the label is
    // the bare version. The digits keep their case.
    struct Case {
        const char* commit;
        const char* label;
    } cases[] = {
        {"f29c50b1e2a7c3d4e5f60718293a4b5c6d7e8f90", "0.8.94 (f29c50b)"},
        {"  ABCDEF0123\n", "0.8.94 (ABCDEF0)"},
        {"abcdef0", "0.8.94 (abcdef0)"},
        {"abcdef", "0.8.94"},
        {"abcdef0123g", "0.8.94"},  // a non-hex character after the first seven
        {"abc def0123", "0.8.94"},
        {"", "0.8.94"},
    };
    for (const Case& c : cases) EXPECT_EQ(razad_shared::version_label(c.commit), c.label) << c.commit;
    EXPECT_EQ(razad_shared::commit_short(" 0123456789 "), "0123456");
}

TEST(Version, MakerLine) {
    EXPECT_EQ(razad_shared::maker_line(2025), "© 2025 VeRiroz");
    EXPECT_EQ(razad_shared::maker_notice, "Alle Rechte vorbehalten.");
}
