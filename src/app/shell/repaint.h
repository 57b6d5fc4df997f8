#pragma once
// When the frame loop draws the next frame. The program draws only when something happens: an
// input event, a requested repaint time, or a wake from another thread.
#include <functional>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace veriroz_razad {

class Repaint {
public:
    using duration = razad_platform::Clock::duration;

    explicit Repaint(const razad_platform::Clock& clock = razad_platform::steady_clock()) : clock_(clock) {}

    // The function that interrupts the frame loop's wait for events (glfwPostEmptyEvent); any
    // thread may end up calling it. Empty: nothing is woken.
    void set_waker(std::function<void()> waker);

    // Any thread: draw again no later than `delay` from now.
    void after(duration delay);
    // Any thread: draw again at once.
    void wake() { after(duration::zero()); }

    // Frame loop: how long to wait for events before drawing; zero when a repaint is due, none
    // when nothing is pending (wait for the next event).
    std::optional<duration> wait_time() const;
    // Frame loop, when a frame starts: requests that this frame serves are done.
    void frame_started();

private:
    const razad_platform::Clock& clock_;
    mutable std::mutex mutex_;
    std::optional<razad_platform::Clock::time_point> due_;
    std::function<void()> waker_;
};

}  // namespace veriroz_razad
