/*
 * Adds up step durations in a list of the calling thread and turns that list into one line of
 * text. The clock is shared by all threads but the list is not, so take_times must run on the
 * thread that ran the steps.
 */
#include "app/report/report_prep.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace veriroz_razad::report_prep {

namespace {

thread_local std::vector<std::pair<std::string, Duration>> TIMES;
std::atomic<const razad_platform::Clock*> g_clock{nullptr};

}  // namespace

const razad_platform::Clock& step_clock() {
    const razad_platform::Clock* clock = g_clock.load();
    return clock ? *clock : razad_platform::steady_clock();
}
// Only the pointer is kept, so the clock must outlive its use here; null brings back the steady
// clock.
void set_step_clock(const razad_platform::Clock* clock) { g_clock = clock; }

void add(std::string_view name, Duration d) {
    auto it = std::find_if(TIMES.begin(), TIMES.end(), [&](const auto& e) { return e.first == name; });
    if (it != TIMES.end())
        it->second += d;
    else
        TIMES.emplace_back(std::string(name), d);
}

std::string take_times() {
    auto list = std::exchange(TIMES, {});
    std::string out;
    for (const auto& [name, d] : list) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(d).count());
        std::string entry = name + " " + seconds + " s";
        std::replace(entry.begin(), entry.end(), '.', ',');
        if (!out.empty()) out += " · ";
        out += entry;
    }
    return out;
}

}  // namespace veriroz_razad::report_prep
