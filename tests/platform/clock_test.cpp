/*
 * Checks the calendar conversion, the RFC 3339 text, the local offset and a clock moved by hand.
 * The conversions run on fixed tables, so their results do not depend on when the tests run. The
 * checks on the current time can pin only its form or its possible offsets.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <regex>

#include "support/support.h"

using razad_platform::civil_time;
using razad_platform::DateTime;
using razad_platform::rfc3339_utc;

// The offset counts seconds east of UTC and shifts the date as well as the hour: 1704067199 is
// 2023-12-31 23:59:59 in UTC, and 7200 seconds more give 2024-01-01 01:59:59. The row with -1
// needs rounding down to the earlier day, not towards zero.
TEST(Clock, CivilTimeInUtcAndOffsets) {
    struct Case {
        std::int64_t unix_seconds;
        std::int32_t offset;
        DateTime expected;
    } cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0, 0, 0}},
        {0, 3600, {1970, 1, 1, 1, 0, 0, 0, 3600}},
        {-1, 0, {1969, 12, 31, 23, 59, 59, 0, 0}},
        {951782400, 0, {2000, 2, 29, 0, 0, 0, 0, 0}},           // leap day
        {1715933000, -4 * 3600, {2024, 5, 17, 4, 3, 20, 0, -14400}},
        {1704067199, 7200, {2024, 1, 1, 1, 59, 59, 0, 7200}},  // year changes with the offset
        {253402300799, 0, {9999, 12, 31, 23, 59, 59, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(civil_time(c.unix_seconds, 0, c.offset), c.expected) << c.unix_seconds;
}

// Trailing zeros of the fraction are dropped but leading ones stay, so 1 ns needs all nine digits.
// A year that does not fit four digits gives empty text.
TEST(Clock, Rfc3339Text) {
    struct Case {
        DateTime utc;
        const char* text;
    } cases[] = {
        {{2024, 5, 17, 8, 3, 12, 0, 0}, "2024-05-17T08:03:12Z"},
        {{2024, 5, 17, 8, 3, 12, 123456700, 0}, "2024-05-17T08:03:12.1234567Z"},
        {{2024, 5, 17, 8, 3, 12, 500000000, 0}, "2024-05-17T08:03:12.5Z"},
        {{2024, 5, 17, 8, 3, 12, 1, 0}, "2024-05-17T08:03:12.000000001Z"},
        {{0, 1, 1, 0, 0, 0, 0, 0}, "0000-01-01T00:00:00Z"},
        {{10000, 1, 1, 0, 0, 0, 0, 0}, ""},
        {{-1, 12, 31, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rfc3339_utc(c.utc), c.text);

    std::string now = razad_platform::now_utc();
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{0,8}[1-9])?Z)"))) << now;
}

TEST(Clock, LocalOffsetFollowsTheTimeZoneRules) {
    // Central European time without a zone database: +1 h in winter, +2 h in summer.
    razad_test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    // POSIX TZ strings count hours west of Greenwich, so CET-1 lies one hour ahead of UTC.
    EXPECT_EQ(razad_platform::local_utc_offset(1704067200), 3600);  // 2024-01-01
    EXPECT_EQ(razad_platform::local_utc_offset(1719792000), 7200);  // 2024-07-01

    DateTime local = razad_platform::local_now();
    DateTime utc = razad_platform::utc_now();
    // Both offsets are right, depending on the season in which the test runs.
    EXPECT_TRUE(local.utc_offset == 3600 || local.utc_offset == 7200);
    EXPECT_EQ(utc.utc_offset, 0);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    razad_platform::ManualClock clock;
    auto start = clock.now();
    EXPECT_EQ(clock.now(), start);
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(250));
}
