#pragma once
// When the frame loop draws the next frame. The program draws only when something happens: an
// input event, a requested repaint time, or a wake from another thread, and then the frames that
// follow until the screen shows what the program holds.
#include <chrono>
#include <cstdint>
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
    // followed by at least one more, as is a frame woken by another thread (it applies a result).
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
    // Frame loop, when a frame has ended and handed on its repaint requests: whether the GUI left
    // it unsettled (it saw input, or a window appeared, disappeared or changes its layout in the
    // next frame) and the print of its picture. A frame that served input or a wake, or that left
    // the GUI unsettled, is followed by another one at once, and so is a frame whose picture
    // differs from the one before unless another frame is due within `kAnimationPace` anyway (an
    // animation paces its own frames, and the next of them shows the settled picture);
    // `kSettleFrames` in a row at most. A still screen settles and then draws nothing.
    void frame_ended(bool unsettled, std::uint64_t picture);

    static constexpr int kSettleFrames = 6;
    static constexpr duration kAnimationPace = std::chrono::milliseconds(100);

private:
    static constexpr duration kSlack = std::chrono::milliseconds(1);

    const razad_platform::Clock& clock_;
    mutable std::mutex mutex_;
    std::optional<razad_platform::Clock::time_point> due_;
    bool waiting_ = true;  // the loop waits (or has not drawn its first frame yet)
    bool input_ = false;   // input since the last frame started
    bool woken_ = false;   // a wake since the last frame started
    bool served_ = false;  // the frame running serves input or a wake
    bool settle_ = false;  // a frame follows at once
    int settled_ = 0;      // frames that followed at once since a frame for another reason
    std::optional<std::uint64_t> picture_;  // the print of the last frame's picture
    std::function<void()> waker_;
};

// Frame loop, after the GUI rendered a frame: hands the repaint requests of the frame's widgets on
// to `repaint` and tells it how the frame ended (`Repaint::frame_ended`); `picture` is the print of
// the frame's picture.
void end_frame(Repaint& repaint, std::uint64_t picture);

}  // namespace veriroz_razad
