// Costs of the application's frame: a profiler mark switched off and on, feeding the message log,
// and whole frames of the login screen and of the main screen on an ImGui context without a
// renderer (the frame-rate cap never sleeps here).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell/perf.h"
#include "app_frames.h"

namespace {

namespace app = veriroz_razad::app;

void PerfMarkOff(benchmark::State& state) {
    if (app::perf::enabled()) app::perf::toggle();
    app::perf::Instant t0{};
    for (auto _ : state) app::perf::mark("usb", t0, t0);
}
BENCHMARK(PerfMarkOff);

void PerfMarkOn(benchmark::State& state) {
    if (!app::perf::enabled()) app::perf::toggle();
    const char* labels[] = {"capture_protection", "poll_api", "hintergrund", "usb", "window_title", "auto_notices",
                            "watch_server", "auto_sync", "  kopfzeile", "  bis Inhalt", "  inhalt (tab)", "main_screen"};
    app::perf::Instant t0{};
    for (const char* l : labels) app::perf::mark(l, t0, t0);
    for (auto _ : state) app::perf::mark("main_screen", t0, t0);
    app::perf::toggle();
}
BENCHMARK(PerfMarkOn);

void FeedMessageLog(benchmark::State& state) {
    std::deque<app::LogEntry> log;
    std::string last;
    std::uint64_t i = 0;
    for (auto _ : state) app::feed_log(log, last, (++i % 7) ? "Gespeichert" : "Bereit", "12:00:00.0");
}
BENCHMARK(FeedMessageLog);

// Frames of the whole application; `logged_in` draws the main screen, else the login screen.
void Frames(benchmark::State& state, bool logged_in) {
    razad_bench::AppFrames frames;
    if (logged_in) frames.app->offline_mode = true;
    for (auto _ : state) frames.frame();
}
BENCHMARK_CAPTURE(Frames, login_screen, false);
BENCHMARK_CAPTURE(Frames, main_screen, true);

}  // namespace

BENCHMARK_MAIN();
