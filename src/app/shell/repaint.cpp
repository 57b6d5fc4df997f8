#include "app/shell/repaint.h"

#include <utility>

namespace veriroz_razad {

void Repaint::set_waker(std::function<void()> waker) {
    std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
}

void Repaint::after(duration delay) {
    auto at = clock_.now() + delay;
    std::lock_guard lock(mutex_);
    if (due_ && *due_ <= at) return;
    due_ = at;
    // A loop that waits for a later time or for events only recomputes its wait.
    if (waiting_ && waker_) waker_();
}

void Repaint::wake() {
    constexpr auto kAtOnce = razad_platform::Clock::time_point::min();
    std::lock_guard lock(mutex_);
    if (due_ == kAtOnce) return;
    due_ = kAtOnce;
    if (waiting_ && waker_) waker_();
}

void Repaint::input() {
    std::lock_guard lock(mutex_);
    input_ = true;
}

std::optional<Repaint::duration> Repaint::wait_time() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    waiting_ = true;
    if (input_ || settle_) return duration::zero();
    if (!due_) return std::nullopt;
    return *due_ <= now + kSlack ? duration::zero() : *due_ - now;
}

bool Repaint::frame_started() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    waiting_ = false;
    if (due_ && *due_ <= now + kSlack) due_.reset();
    settle_ = std::exchange(input_, false);
    return settle_;
}

}  // namespace veriroz_razad
