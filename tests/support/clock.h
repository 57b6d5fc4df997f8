#pragma once
// A clock for code that waits on deadlines: every reading moves it on by a fixed step, so a
// deadline loop ends after a few turns without real waiting. Safe to read from several threads.
#include <atomic>
#include <chrono>

#include "platform/clock.h"

namespace razad_test {

class StepClock final : public razad_platform::Clock {
public:
    explicit StepClock(std::chrono::milliseconds step) : step_(step) {}
    time_point now() const override { return time_point(std::chrono::seconds(1000)) + step_ * ticks_.fetch_add(1); }

private:
    std::chrono::milliseconds step_;
    mutable std::atomic<long> ticks_{0};
};

}  // namespace razad_test
