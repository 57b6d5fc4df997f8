#include "app/shell/repaint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

// Input gets its frame and one more for the GUI to settle; a timer or a wake gets one frame.
TEST(Repaint, OneFramePerTimerTwoAfterInput) {
    razad_platform::ManualClock clock;
    Repaint repaint(clock);
    // Counts the frames the loop draws until it would wait again.
    auto frames = [&] {
        int n = 0;
        while (repaint.wait_time() == Repaint::duration::zero() && n < 10) {
            repaint.frame_started();
            ++n;
        }
        return n;
    };
    repaint.after(3s);
    clock.advance(3s);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(repaint.wait_time(), std::nullopt);
    repaint.wake();
    EXPECT_EQ(frames(), 1);

    repaint.input();
    EXPECT_EQ(frames(), 2);
    repaint.after(100ms);
    repaint.input();
    EXPECT_EQ(frames(), 2);
    EXPECT_EQ(repaint.wait_time(), 100ms);  // a pending request survives the settling

    // Input that arrives while the settling frame is due gets its own settling frame.
    repaint.input();
    repaint.frame_started();
    repaint.input();
    EXPECT_EQ(frames(), 2);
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
