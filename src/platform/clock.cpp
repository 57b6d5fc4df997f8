#include "platform/clock.h"

#include <ctime>

namespace razad_platform {

std::uint64_t now_unix_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string now_utc() {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return {};
    std::tm tm{};
    if (!gmtime_r(&ts.tv_sec, &tm)) return {};
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    if (n == 0) return {};
    std::string out(buf, n);
    if (ts.tv_nsec > 0) {
        char frac[32];
        std::snprintf(frac, sizeof frac, ".%09ld", ts.tv_nsec);
        std::string f(frac);
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out + "Z";
}

const Clock& steady_clock() {
    static const SteadyClock clock;
    return clock;
}

}  // namespace razad_platform
