#pragma once
// The frame-rate cap: at most the display's refresh rate (60 to 240 Hz), at most 30 frames per
// second while saving power. It comes on top of the event-driven redraw: a frame that follows the
// previous one too closely waits for the rest of the frame period.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace veriroz_razad::app {

// The refresh rate to use for a rate the display reports: below 2 Hz counts as unknown (60 Hz),
// anything else is limited to 60..240 Hz.
std::uint32_t refresh_rate(int reported_hz);

// The refresh rate of the primary display, read once per process (60 Hz when it cannot be read).
std::uint32_t monitor_hz();

// Frames per second for the power-saving mode (`power_save`: 0 off, 2 always, anything else or
// absent: on battery only), the display's rate and whether the machine runs on battery.
std::uint32_t frame_rate(std::optional<std::uint8_t> power_save, std::uint32_t hz, bool on_battery);

class FrameCap {
public:
    using duration = razad_platform::Clock::duration;
    using time_point = razad_platform::Clock::time_point;

    // `battery` reports whether the machine runs on battery; `sleep` waits for the given time.
    FrameCap(const razad_platform::Clock& clock, std::function<bool()> battery,
             std::function<void(duration)> sleep);

    // Whether the machine runs on battery, asked again when the last answer is 5 s old or older.
    bool on_battery();

    // Waits for the rest of the frame period of `rate` measured from the end of the previous wait
    // (no wait when the period has passed or for the first frame). Returns when the wait began.
    time_point wait(std::uint32_t rate);

    // The cap of the program: the real clock, the power supply and a real sleep.
    static FrameCap& program();

private:
    const razad_platform::Clock& clock_;
    std::function<bool()> battery_;
    std::function<void(duration)> sleep_;
    std::mutex battery_mutex_;
    std::optional<time_point> battery_checked_;
    bool on_battery_ = false;
    std::mutex pacing_mutex_;
    std::optional<time_point> last_wait_end_;
};

}  // namespace veriroz_razad::app
