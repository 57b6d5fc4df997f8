#pragma once
// Time: wall-clock texts and injectable clocks (tests never sleep).
#include <chrono>
#include <cstdint>
#include <string>

namespace razad_platform {

// The current UTC time as RFC 3339 text: "YYYY-MM-DDTHH:MM:SS", a fraction of a second only when
// it is not zero (without trailing zeros), then "Z".
std::string now_utc();

// Milliseconds since 1970-01-01 00:00 UTC.
std::uint64_t now_unix_ms();

// A monotonic clock that tests can replace.
class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() const = 0;
};

// The real monotonic clock.
class SteadyClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    time_point now() const override { return now_; }
    void advance(std::chrono::steady_clock::duration d) { now_ += d; }

private:
    time_point now_{std::chrono::seconds(1000)};
};

// The program's shared real clock.
const Clock& steady_clock();

}  // namespace razad_platform
