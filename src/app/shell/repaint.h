#pragma once
// When the frame loop draws the next frame. The program draws only when something happens: an
// input event, a requested repaint time, or a wake from another thread.
#include <chrono>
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
    // Any thread: draw again at once. Reads no clock, so a job thread that ends after the frame
    // loop (and its clock) is gone still wakes safely.
    void wake();

    // Frame loop: the user gave input (pointer, keys, window changes). The frame that serves it is
    // followed by one more, so that hover and click states settle; a timer or a wake from another
    // thread gets one frame.
    void input();

    // Frame loop, before it waits for events: how long to wait before drawing; zero when a
    // repaint is due (or due within a millisecond, finer than the wait can tell), none when
    // nothing is pending (wait for the next event). Until the next frame starts, a request for
    // an earlier repaint wakes the loop; requests made during a frame need no wake.
    std::optional<duration> wait_time();
    // Frame loop, when a frame starts: requests that this frame serves are done. True when the
    // frame serves input: the window must be drawn even if its picture did not change (an exposed
    // window has lost it).
    bool frame_started();

private:
    static constexpr duration kSlack = std::chrono::milliseconds(1);

    const razad_platform::Clock& clock_;
    mutable std::mutex mutex_;
    std::optional<razad_platform::Clock::time_point> due_;
    bool waiting_ = true;  // the loop waits (or has not drawn its first frame yet)
    bool input_ = false;   // input since the last frame started
    bool settle_ = false;  // the frame after an input's frame is still to come
    std::function<void()> waker_;
};

}  // namespace veriroz_razad
