/*
 * Turns Unix seconds into calendar fields, and those into RFC 3339 text. civil_time does the
 * arithmetic for UTC and local time alike; local_time first asks the C library for the offset at
 * that very moment, so summer time follows the date.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace razad_platform {

namespace {

timespec realtime_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

constexpr std::int64_t kMaxOffset = 26 * 3600;

}  // namespace

DateTime civil_time(std::int64_t unix_seconds, std::uint32_t nanosecond, std::int32_t utc_offset) {
    using namespace std::chrono;
    // Adding the offset first makes all fields local: second 0 with offset 3600 gives 01:00:00.
    sys_seconds t{seconds(unix_seconds + utc_offset)};
    // floor rounds downwards, so times before 1970 work: -1 gives 23:59:59 on 31 December 1969.
    sys_days day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{t - day};
    DateTime out;
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.hour = static_cast<int>(hms.hours().count());
    out.minute = static_cast<int>(hms.minutes().count());
    out.second = static_cast<int>(hms.seconds().count());
    out.nanosecond = nanosecond;
    out.utc_offset = utc_offset;
    return out;
}

std::optional<std::int32_t> local_utc_offset(std::int64_t unix_seconds) {
    time_t t = static_cast<time_t>(unix_seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    long offset = tm.tm_gmtoff;
    // Both ends are excluded: 93600 seconds is already refused.
    if (offset <= -kMaxOffset || offset >= kMaxOffset) return std::nullopt;
    return static_cast<std::int32_t>(offset);
}

DateTime utc_now() {
    timespec ts = realtime_now();
    return civil_time(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

DateTime local_time(std::int64_t unix_seconds, std::uint32_t nanosecond) {
    // Without a usable offset the result is UTC.
    return civil_time(unix_seconds, nanosecond, local_utc_offset(unix_seconds).value_or(0));
}

DateTime local_now() {
    timespec ts = realtime_now();
    return local_time(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

std::string rfc3339_utc(const DateTime& utc) {
    // The format has four-digit years; others give an empty string.
    if (utc.year < 0 || utc.year > 9999) return {};
    char buf[80];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", utc.year, utc.month, utc.day, utc.hour,
                          utc.minute, utc.second);
    // Trailing zeros are cut: 120000000 ends up as ".12". The loop stops in time because a
    // non-zero fraction has a non-zero digit.
    std::uint32_t fraction = utc.nanosecond % 1000000000u;
    if (fraction != 0) {
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%09u", fraction);
        while (buf[n - 1] == '0') --n;
    }
    buf[n++] = 'Z';
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string now_utc() { return rfc3339_utc(utc_now()); }

std::uint64_t now_unix_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

const Clock& steady_clock() {
    // Never destroyed: threads that still run while the process ends (a stick reader, a port
    // probe) read it until the very end.
    static const SteadyClock* const clock = new SteadyClock;
    return *clock;
}

}  // namespace razad_platform
