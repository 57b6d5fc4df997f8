/*
 * Checks the frame limiter against a clock moved by hand; sleeping and the battery query are
 * callbacks, so no test waits or depends on the machine's power state.
 */
#include "app/shell/app_frame_cap.h"

#include <gtest/gtest.h>

#include <vector>

using namespace veriroz_razad::app;
using namespace std::chrono_literals;

// Reported rates end up within 60 to 240: 50 gives 60, 300 gives 240. Mode 0 keeps that rate even
// on battery, mode 2 means 30 on mains too, and 1 or no mode drops to 30 only on battery.
TEST(FrameCap, RateByPowerModeAndDisplay) {
    const struct {
        std::optional<std::uint8_t> power_save;
        int reported_hz;
        bool battery;
        std::uint32_t fps;
    } cases[] = {
        {0, 144, true, 144},          {2, 144, false, 30},         {1, 144, true, 30},
        {1, 144, false, 144},         {std::nullopt, 144, true, 30}, {std::nullopt, 144, false, 144},
        {7, 144, true, 30},           {0, 50, false, 60},          {0, 0, false, 60},  // Xvfb reports 0
        {0, 1, false, 60},            {0, 300, false, 240},        {2, 0, false, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_rate(c.power_save, refresh_rate(c.reported_hz), c.battery), c.fps)
            << int(c.power_save.value_or(255)) << " " << c.reported_hz << " " << c.battery;
}

TEST(FrameCap, SleepsForTheRestOfThePeriod) {
    razad_platform::ManualClock clock;
    std::vector<FrameCap::duration> sleeps;
    // Moves the clock as a real sleep would, so the next wait sees the slept time as passed.
    FrameCap cap(clock, [] { return false; }, [&](FrameCap::duration d) {
        sleeps.push_back(d);
        clock.advance(d);
    });
    cap.wait(100);  // first frame: nothing to measure against
    clock.advance(4ms);
    const FrameCap::time_point began = clock.now();
    EXPECT_EQ(cap.wait(100), began);  // the time the wait began, before its 6 ms sleep
    clock.advance(25ms);  // a frame longer than the period
    cap.wait(100);
    // At 100 fps nothing is left to sleep, and not even a 0 ms sleep may be recorded.
    clock.advance(10ms);  // exactly one period
    cap.wait(100);
    EXPECT_EQ(sleeps, std::vector<FrameCap::duration>{6ms});
}

TEST(FrameCap, BatteryStateIsAskedAtMostEveryFiveSeconds) {
    razad_platform::ManualClock clock;
    int asked = 0;
    bool battery = true;
    FrameCap cap(clock, [&] { ++asked; return battery; }, [](FrameCap::duration) {});
    EXPECT_TRUE(cap.on_battery());
    // The kept answer hides this change at 4999 ms; at 5000 ms the query runs again, so three
    // calls ask twice.
    battery = false;
    clock.advance(4999ms);
    EXPECT_TRUE(cap.on_battery());
    clock.advance(1ms);
    EXPECT_FALSE(cap.on_battery());
    EXPECT_EQ(asked, 2);
}
