/*
 * Decides how long the frame loop may sleep and which frames are followed by another. Requests
 * lower one shared deadline under the mutex, and the waker is called only while the loop waits.
 * Each turn of the loop runs `wait_time`, `frame_started` and `end_frame` in that order: the first
 * opens the waiting phase, the second closes it and takes over the pending flags, the last books a
 * follow-up frame.
 */
#include "app/shell/repaint.h"

#include <utility>

#include "basis/frame_settle.h"
#include "basis/widgets.h"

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
    woken_ = true;
    // The flag above is set first, so a repeated wake still marks the coming frame as served.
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
    // Due in 0.6 ms gives zero, due in 5 ms gives 5 ms.
    return *due_ <= now + kSlack ? duration::zero() : *due_ - now;
}

bool Repaint::frame_started() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    waiting_ = false;
    if (due_ && *due_ <= now + kSlack) due_.reset();
    const bool follows = std::exchange(settle_, false);
    const bool for_input = std::exchange(input_, false);
    served_ = for_input || std::exchange(woken_, false);
    if (served_ || !follows) settled_ = 0;  // a new run of frames
    return for_input;
}

void Repaint::frame_ended(bool unsettled, std::uint64_t picture) {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    const bool changed = picture_ != picture;
    picture_ = picture;
    // A changed picture leaves the next one to the frame due soon anyway.
    const bool paced = due_ && *due_ <= now + kAnimationPace;
    // With a repaint due in 16 ms a changed picture alone books nothing; due in 500 ms it does.
    if (!(served_ || unsettled || (changed && !paced))) return;
    if (settled_ >= kSettleFrames) return;
    ++settled_;
    settle_ = true;
}

void end_frame(Repaint& repaint, std::uint64_t picture) {
    if (auto deadline = razad_basis::widgets::take_repaint_deadline()) {
        auto now = razad_platform::steady_clock().now();
        repaint.after(*deadline > now ? *deadline - now : Repaint::duration::zero());
    }
    repaint.frame_ended(razad_basis::frame_settle::unsettled(), picture);
}

}  // namespace veriroz_razad
