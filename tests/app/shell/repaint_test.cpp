#include "app/shell/repaint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using veriroz_razad::Repaint;

TEST(Repaint, EarliestRequestDecidesTheWait) {
    razad_platform::ManualClock clock;
    Repaint repaint(clock);
    int wakes = 0;
    repaint.set_waker([&] { ++wakes; });

    EXPECT_EQ(repaint.wait_time(), std::nullopt);  // nothing pending: wait for events
    repaint.after(500ms);
    repaint.after(3s);  // later than pending: changes nothing, wakes nobody
    repaint.after(100ms);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(repaint.wait_time(), 100ms);

    clock.advance(40ms);
    EXPECT_EQ(repaint.wait_time(), 60ms);
    repaint.frame_started();  // a frame for another reason keeps the request
    EXPECT_EQ(repaint.wait_time(), 60ms);

    clock.advance(70ms);
    EXPECT_EQ(repaint.wait_time(), 0ms);
    repaint.frame_started();  // this frame serves it
    EXPECT_EQ(repaint.wait_time(), std::nullopt);
}

TEST(Repaint, WakeFromAnotherThread) {
    Repaint repaint;
    std::atomic<int> wakes = 0;
    repaint.set_waker([&] { ++wakes; });
    std::thread([&] { repaint.wake(); }).join();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(repaint.wait_time(), 0ms);
    repaint.set_waker({});
    repaint.frame_started();
    repaint.wake();  // without a waker: only remembered
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(repaint.wait_time(), 0ms);
}

// Counts the frames the loop draws until it would wait again; each frame ends settled with the
// same picture.
int frames_until_wait(Repaint& repaint) {
    int n = 0;
    while (repaint.wait_time() == Repaint::duration::zero() && n < 10) {
        repaint.frame_started();
        repaint.frame_ended(false, 1);
        ++n;
    }
    return n;
}

// Input gets its frame and one more for the GUI to settle, as does a wake (it brings another
// thread's result); a timer gets one frame.
TEST(Repaint, OneFramePerTimerTwoAfterInputOrWake) {
    razad_platform::ManualClock clock;
    Repaint repaint(clock);
    auto frames = [&] { return frames_until_wait(repaint); };
    repaint.input();
    frames();  // the first picture is drawn
    repaint.after(3s);
    clock.advance(3s);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(repaint.wait_time(), std::nullopt);
    repaint.wake();
    EXPECT_EQ(frames(), 2);

    repaint.input();
    EXPECT_EQ(frames(), 2);
    repaint.after(100ms);
    repaint.input();
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(repaint.wait_time(), 100ms);  // a pending request survives the settling

    // Input that arrives while the settling frame is due gets its own settling frame.
    repaint.input();
    repaint.frame_started();
    repaint.frame_ended(false, 1);
    repaint.input();
    EXPECT_EQ(frames(), 2);
}

// A frame that leaves the GUI unsettled or changes the picture is followed by another one at once,
// a bounded number in a row; a changed picture alone not while an animation's next frame is due
// within its pace anyway.
TEST(Repaint, FramesFollowUntilTheScreenSettles) {
    razad_platform::ManualClock clock;
    Repaint repaint(clock);
    repaint.input();
    frames_until_wait(repaint);  // the first picture is drawn
    // One frame for a timer, then the frames that follow from how each one ended.
    auto run = [&](std::vector<std::pair<bool, std::uint64_t>> endings) {
        repaint.after(1s);
        clock.advance(1s);
        int n = 0;
        for (std::size_t i = 0; repaint.wait_time() == Repaint::duration::zero() && n < 20; ++n) {
            repaint.frame_started();
            const auto [unsettled, picture] = endings[std::min(i++, endings.size() - 1)];
            repaint.frame_ended(unsettled, picture);
        }
        return n;
    };
    EXPECT_EQ(run({{false, 1}}), 1) << "nothing changed";
    EXPECT_EQ(run({{true, 1}, {true, 1}, {false, 1}}), 3) << "unsettled twice";
    EXPECT_EQ(run({{false, 2}, {false, 3}, {false, 3}}), 3) << "the picture changed twice";
    EXPECT_EQ(run({{true, 4}}), 1 + Repaint::kSettleFrames) << "a bounded number in a row";
    EXPECT_EQ(run({{true, 4}}), 1 + Repaint::kSettleFrames) << "and again after the next timer";

    // An animation asks for its next frame within its pace: its changed picture needs no other.
    std::uint64_t picture = 100;
    auto animated = [&](Repaint::duration next) {
        repaint.after(next);
        clock.advance(next);
        repaint.frame_started();
        repaint.after(next);
        repaint.frame_ended(false, ++picture);
        return repaint.wait_time();
    };
    EXPECT_EQ(animated(50ms), 50ms);
    EXPECT_EQ(animated(Repaint::kAnimationPace), Repaint::kAnimationPace);
    EXPECT_EQ(animated(3s), 0ms) << "a timer far off leaves the picture to settle at once";
}

// A request made during a frame needs no wake: the loop computes its wait afterwards. Once the loop
// waits, an earlier request wakes it. A wait that ends a little early still serves its request.
TEST(Repaint, WakesOnlyAWaitingLoop) {
    razad_platform::ManualClock clock;
    Repaint repaint(clock);
    int wakes = 0;
    repaint.set_waker([&] { ++wakes; });
    repaint.frame_started();
    repaint.after(3s);
    repaint.after(2s);
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(repaint.wait_time(), 2s);
    repaint.after(1s);
    EXPECT_EQ(wakes, 1);

    clock.advance(1s - 500us);
    EXPECT_EQ(repaint.wait_time(), 0ms);
    repaint.frame_started();
    EXPECT_EQ(repaint.wait_time(), std::nullopt);
}
