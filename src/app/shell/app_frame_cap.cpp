/*
 * Paces the frame loop: the power-saving mode, the display's rate and the power supply give the
 * allowed frames per second, and a wait stretches short frames to that period. The caller passes
 * the answer of on_battery through frame_rate and hands the result to wait once per frame. The
 * last battery answer and the end of the last wait are kept between calls, each under its own
 * mutex.
 */
#include "app/shell/app_frame_cap.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <thread>

#include "platform/power.h"

namespace veriroz_razad::app {

std::uint32_t refresh_rate(int reported_hz) {
    if (reported_hz < 2) return 60;
    return static_cast<std::uint32_t>(std::clamp(reported_hz, 60, 240));
}

std::uint32_t monitor_hz() {
    static const std::uint32_t hz = [] {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        return refresh_rate(mode ? mode->refreshRate : 0);
    }();
    return hz;
}

std::uint32_t frame_rate(std::optional<std::uint8_t> power_save, std::uint32_t hz, bool on_battery) {
    switch (power_save.value_or(1)) {
    case 0:
        return hz;
    case 2:
        return std::min(hz, 30u);
    default:
        return on_battery ? std::min(hz, 30u) : hz;
    }
}

FrameCap::FrameCap(const razad_platform::Clock& clock, std::function<bool()> battery,
                   std::function<void(duration)> sleep)
    : clock_(clock), battery_(std::move(battery)), sleep_(std::move(sleep)) {}

bool FrameCap::on_battery() {
    std::lock_guard lock(battery_mutex_);
    auto now = clock_.now();
    if (!battery_checked_ || now - *battery_checked_ >= std::chrono::seconds(5)) {
        on_battery_ = battery_();
        battery_checked_ = now;
    }
    return on_battery_;
}

FrameCap::time_point FrameCap::wait(std::uint32_t rate) {
    std::lock_guard lock(pacing_mutex_);
    auto start = clock_.now();
    // A rate of 0 is raised to 1 to avoid a division by zero; 60 gives about 16.7 ms.
    auto period = std::chrono::duration_cast<duration>(std::chrono::duration<double>(1.0 / std::max(rate, 1u)));
    if (last_wait_end_) {
        auto elapsed = start > *last_wait_end_ ? start - *last_wait_end_ : duration::zero();
        if (elapsed < period) sleep_(period - elapsed);
    }
    // Read after the sleep, so a sleep that took too long is not made up for by a shorter next
    // frame.
    last_wait_end_ = clock_.now();
    return start;
}

FrameCap& FrameCap::program() {
    static FrameCap cap(
        razad_platform::steady_clock(), [] { return razad_platform::on_battery(); },
        [](duration d) { std::this_thread::sleep_for(d); });
    return cap;
}

}  // namespace veriroz_razad::app
