#include "app/shell/repaint.h"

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
    // The loop may be waiting for a later time or for events only: let it recompute its wait.
    if (waker_) waker_();
}

std::optional<Repaint::duration> Repaint::wait_time() const {
    std::lock_guard lock(mutex_);
    if (!due_) return std::nullopt;
    auto now = clock_.now();
    return *due_ <= now ? duration::zero() : *due_ - now;
}

void Repaint::frame_started() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    if (due_ && *due_ <= now) due_.reset();
}

}  // namespace veriroz_razad
