/*
 * Checks the profiler's records, the panel texts built from them and the network meter. Marks,
 * events and samples go into lists shared by the whole process, so the fixture resets them around
 * each of its tests. Time is handed in as fixed instants or through a manual clock, which makes
 * averages and rates exact. The text functions take their data as arguments and need no recording.
 */
#include "app/shell/perf.h"

#include <gtest/gtest.h>

#include <chrono>

namespace perf = veriroz_razad::app::perf;
using namespace std::chrono_literals;

namespace {

// The profiler switched on with empty lists for each test, and off again afterwards.
class Profiler : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier test may have left the profiler on; a single toggle would then switch it off.
        // Going through off also empties the lists.
        if (perf::enabled()) perf::toggle();
        perf::toggle();
    }
    void TearDown() override {
        if (perf::enabled()) perf::toggle();
    }
    void mark(const char* label, std::chrono::microseconds d) { perf::mark(label, t0, t0 + d); }
    // An arbitrary fixed start: the length of a mark is t0 + d minus t0, so no real time is
    // measured.
    perf::Instant t0{std::chrono::seconds(100)};
};

}  // namespace

TEST_F(Profiler, SectionsAverageAndKeepTheirMaximum) {
    mark("poll_api", 4ms);
    mark("poll_api", 2ms);
    mark("usb", 3ms);
    perf::mark("future start", t0 + 1s, t0);  // counts as 0
    auto parts = perf::sections();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_STREQ(parts[0].label, "poll_api");
    // The new value weighs 5 percent: 0.05 * 2 + 0.95 * 4 = 3.9 ms. The first value of a label is
    // taken whole, as the 3 ms of usb shows.
    EXPECT_FLOAT_EQ(parts[0].average_ms, 0.05f * 2 + 0.95f * 4);
    EXPECT_FLOAT_EQ(parts[0].max_ms, 4);
    EXPECT_FLOAT_EQ(parts[1].average_ms, 3);
    EXPECT_FLOAT_EQ(parts[2].max_ms, 0);

    // Events are not averaged: a repeated label keeps one entry with its count, last and longest
    // duration.
    perf::event("ereignis: neu laden", t0, t0 + 5ms);
    perf::event("ereignis: neu laden", t0, t0 + 1ms);
    auto evs = perf::events();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].count, 2u);
    EXPECT_FLOAT_EQ(evs[0].last_ms, 1);
    EXPECT_FLOAT_EQ(evs[0].max_ms, 5);
}

TEST_F(Profiler, SwitchingOffAndOnForgetsEverything) {
    mark("usb", 3ms);
    perf::add_sample({16, 5, 1});
    perf::toggle();
    EXPECT_FALSE(perf::enabled());
    mark("usb", 3ms);  // off: not recorded
    EXPECT_TRUE(perf::sections().empty());
    perf::toggle();
    EXPECT_TRUE(perf::sections().empty());
    EXPECT_TRUE(perf::samples().empty());
    // The history holds 300 samples, so of the intervals 0 to 309 the oldest ten are dropped and
    // the front is 10.
    for (int i = 0; i < 310; ++i) perf::add_sample({static_cast<float>(i), 0, 0});
    auto hist = perf::samples();
    ASSERT_EQ(hist.size(), 300u);
    EXPECT_EQ(hist.front().interval_ms, 10);
}

TEST_F(Profiler, PanelTexts) {
    EXPECT_EQ(perf::summary_text({{20, 5, 2}}, 144),
              " 50.0 Bilder/s (Mittel)   min  50.0   max  50.0\n"
              "langsamstes Bild  20.0 ms   Grenze 144 Hz\n"
              "Rechnen   5.0 ms   davon Planer   2.0 ms");
    // The mean rate comes from the mean interval: (0.1 + 40) / 2 = 20.05 ms gives 49.9 per second,
    // while averaging the two rates would give about 5012. The first 49 bytes are the first line.
    EXPECT_EQ(perf::summary_text({{0.1f, 0, 0}, {40, 10, 0}}, 60).substr(0, 49),
              " 49.9 Bilder/s (Mittel)   min  25.0   max 10000.0");

    // Rows are sorted by falling average; usb and fenster tie at 1 ms and keep their given order,
    // although fenster has the larger maximum.
    std::vector<perf::Section> parts{{"usb", 1, 2}, {"    kopf: menü, hilfe", 3, 4}, {"fenster", 1, 5}};
    EXPECT_EQ(perf::table_text({{16, 5, 0}}, parts, {}),
              "Zeichnen/Tessellieren (Rest)    5.0 ms\n"
              "    kopf: menü, hilfe    3.0 ms  max    4.0\n"
              "usb                     1.0 ms  max    2.0\n"
              "fenster                 1.0 ms  max    5.0");
    // With this section present the first row is what it leaves of the frame's work: 5 - 3.5 = 1.5
    // ms. Without it, the full 5 ms were shown.
    parts.push_back({"update gesamt", 3.5f, 3.5f});
    std::vector<perf::Event> evs{{"ereignis: live änderung", 12, 1.5f, 9}};
    EXPECT_EQ(perf::table_text({{16, 5, 0}}, parts, evs),
              "Zeichnen/Tessellieren (Rest)    1.5 ms\n"
              "update gesamt           3.5 ms  max    3.5\n"
              "    kopf: menü, hilfe    3.0 ms  max    4.0\n"
              "usb                     1.0 ms  max    2.0\n"
              "fenster                 1.0 ms  max    5.0\n"
              "Ereignisse          Anzahl  letzte    max\n"
              "ereignis: live änderung    12     1.5     9.0 ms");
}

TEST(NetMeter, AveragesOverTheLastThirtySeconds) {
    razad_platform::ManualClock clock;
    std::optional<razad_platform::NetCounters> counters;
    // The callback reads the variable by reference, so each assignment below changes what the next
    // line() may sample.
    perf::NetMeter meter(clock, [&] { return counters; });
    EXPECT_EQ(meter.line(), "Netzwerk: keine Angabe");

    counters = {1'000'000, 500};
    EXPECT_EQ(meter.line(), "Netzwerk (Mittel 30 s): wird gemessen …");
    clock.advance(400ms);
    counters = {9'000'000, 900};
    EXPECT_EQ(meter.line(), "Netzwerk (Mittel 30 s): wird gemessen …");  // younger than 1 s: not sampled
    clock.advance(600ms);
    // Now 1 s after the first sample: (9,000,000 - 1,000,000) bytes give 8.00 MB/s and 900 - 500
    // give 0.4 kB/s, in decimal units.
    EXPECT_EQ(meter.line(), "Netzwerk (Mittel 1 s)  ↓   8.00 MB/s  ↑    0.4 kB/s");
    clock.advance(2s);
    counters = {100, 100};  // counters went backwards: 0, never negative
    EXPECT_EQ(meter.line(), "Netzwerk (Mittel 3 s)  ↓    0.0 kB/s  ↑    0.0 kB/s");
    clock.advance(29s);  // the first sample is 32 s old and leaves; the second 31 s and stays
    // Samples were taken at 0, 1, 3 and 32 s. Counting from the one at 1 s gives 31 s, and 100
    // against its 9,000,000 is still a fall, hence 0.
    EXPECT_EQ(meter.line(), "Netzwerk (Mittel 31 s)  ↓    0.0 kB/s  ↑    0.0 kB/s");
}
