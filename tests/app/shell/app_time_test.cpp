/*
 * Checks the exact texts made from a timestamp string, from the fields of a DateTime and from a
 * caught exception, along with the fallback that stands in when the input has nothing usable: a
 * dash, an empty text or the word unbekannt.
 */
#include "app/shell/app_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace veriroz_razad::app;
using razad_platform::DateTime;

// Bytes 0-3, 5-6, 8-9 and 11-15 are picked out and reordered: abcd, ef, gh and ij:kl become
// gh.ef.abcd ij:kl. A cut that would split a UTF-8 character gives the dash instead.
TEST(TimeTexts, ShortTimeCutsAtFixedPositions) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2024-05-17T08:03:12.345Z", "17.05.2024 08:03"},
        {"2024-05-17T08:03", "17.05.2024 08:03"},      // exactly 16 bytes
        {"abcd-ef-ghTij:kl", "gh.ef.abcd ij:kl"},      // positions decide, not digits
        {"2024-05-17", "\u2013"},                     // too short
        {"", "\u2013"},
        {"2024\u00e9-17T08:03:1", "\u2013"},          // a two-byte character across byte 5
        {"2024-05-17T08:0\u00e9", "\u2013"},          // byte 16 inside a character
        {"2024-05-17T08:03\u00e9", "17.05.2024 08:03"},  // a character starting at byte 16
    };
    for (const auto& c : cases) EXPECT_EQ(short_time(c.text), c.expected) << c.text;
}

TEST(TimeTexts, ClockTexts) {
    DateTime t;
    t.hour = 7;
    t.minute = 4;
    t.second = 9;
    t.nanosecond = 499'999'999;
    EXPECT_EQ(clock_text(t, ClockDigits::Minutes), "07:04");
    EXPECT_EQ(clock_text(t, ClockDigits::Seconds), "07:04:09");
    EXPECT_EQ(clock_text(t, ClockDigits::Tenths), "07:04:09.4");  // cut, not rounded
    // One past the last hour of a day: the result is empty, not a wrapped 00:04.
    t.hour = 24;
    EXPECT_EQ(clock_text(t, ClockDigits::Minutes), "");
    // The current time varies, so the test can fix no more than the length of HH:MM.
    EXPECT_EQ(clock_now().size(), 5u);
}

TEST(TimeTexts, PanicTextTakesTheMessageOfTextPayloads) {
    auto caught = [](auto&& thrower) {
        try {
            thrower();
        } catch (...) {
            // Has to run inside the handler, since std::current_exception() returns null once no
            // exception is being handled.
            return panic_text(std::current_exception());
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(caught([] { throw "Datei fehlt"; }), "Datei fehlt");
    EXPECT_EQ(caught([] { throw std::string("Speicher voll"); }), "Speicher voll");
    EXPECT_EQ(caught([] { throw std::runtime_error("Seite 3 kaputt"); }), "Seite 3 kaputt");
    EXPECT_EQ(caught([] { throw 42; }), "unbekannt");
    EXPECT_EQ(panic_text(nullptr), "unbekannt");
}
