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
