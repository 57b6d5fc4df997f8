#pragma once
// Time: civil dates in UTC and local time, RFC 3339 text and injectable monotonic clocks (tests
// never sleep).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace razad_platform {

// A calendar date and clock time as read in one UTC offset.
struct DateTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;
    int second = 0;
    std::uint32_t nanosecond = 0;
    // Seconds east of UTC that the fields above include (0: the fields are UTC).
    std::int32_t utc_offset = 0;

    bool operator==(const DateTime&) const = default;
};

// The date and time of `unix_seconds` (+ `nanosecond`) seen in the UTC offset `utc_offset`.
DateTime civil_time(std::int64_t unix_seconds, std::uint32_t nanosecond = 0, std::int32_t utc_offset = 0);

// The local UTC offset in force at `unix_seconds` under the system's time-zone rules (daylight
// saving included), in seconds east of UTC; none when the system cannot tell or the offset is
// 26 hours or more away from UTC.
std::optional<std::int32_t> local_utc_offset(std::int64_t unix_seconds);

// The local date and time of `unix_seconds` in the offset in force at that instant (so a time
// stamp from summer keeps its summer offset in winter); UTC when that offset is unknown.
DateTime local_time(std::int64_t unix_seconds, std::uint32_t nanosecond = 0);

// Now in UTC.
DateTime utc_now();
// Now in local time: the offset in force now, or UTC (offset 0) when it cannot be determined.
DateTime local_now();

// RFC 3339 text of a UTC date-time: "YYYY-MM-DDTHH:MM:SS", a fraction of a second only when it is
// not zero (nine digits with trailing zeros removed), then "Z"; empty for a year outside 0..9999.
std::string rfc3339_utc(const DateTime& utc);

// The current UTC time as RFC 3339 text (see `rfc3339_utc`).
std::string now_utc();

// Milliseconds since 1970-01-01 00:00 UTC.
std::uint64_t now_unix_ms();

// A monotonic clock that tests can replace.
class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;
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
    void advance(duration d) { now_ += d; }

private:
    time_point now_{std::chrono::seconds(1000)};
};

// The program's shared real clock.
const Clock& steady_clock();

}  // namespace razad_platform
