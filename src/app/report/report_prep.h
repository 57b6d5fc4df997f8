#pragma once
// Step timing of report work: the time spent in each named step, added up per thread, and the
// short summary a finished job shows in the status line ("Dokument aufbauen 1,9 s · Speichern 0,3 s").
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"

namespace veriroz_razad::report_prep {

using Duration = std::chrono::steady_clock::duration;

// Adds `d` to the step `name` of the calling thread's list (a new step goes to the end).
void add(std::string_view name, Duration d);

// The clock the steps are measured with (the real monotonic clock unless a test replaces it).
const razad_platform::Clock& step_clock();
void set_step_clock(const razad_platform::Clock* clock);

// Runs `work` on the calling thread, adds its duration to the step `name` (zero when the clock
// went backwards) and returns its result unchanged, also when it throws.
template <class F>
decltype(auto) timed(std::string_view name, F&& work) {
    struct Stop {
        std::string_view name;
        razad_platform::Clock::time_point start;
        ~Stop() {
            const auto end = step_clock().now();
            add(name, end > start ? end - start : Duration::zero());
        }
    } stop{name, step_clock().now()};
    return std::forward<F>(work)();
}

// The calling thread's summary: "{name} {seconds with one decimal, decimal comma} s" per step,
// joined with " · "; empty without steps. Empties the list.
std::string take_times();

}  // namespace veriroz_razad::report_prep
