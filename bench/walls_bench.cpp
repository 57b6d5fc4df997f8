// Wall recognition on a plan bitmap: the whole run (areas, opening, detection, thickness, hatch,
// doors and windows) with a 1400 × 980 detection image and a 4000 × 2800 fine image, the
// detection alone on the 4000 × 2800 image, and the fine image made from the RGBA plan. The run's
// heap peak is reported as a multiple of the fine image's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../tests/planer/walls/raster_plan.h"
#include "planer/editor/lib.h"
#include "planer/walls/walldetect.h"

namespace {

std::atomic<std::size_t> g_live{0}, g_peak{0};

}  // namespace

// Counts the bytes in use and their peak (a size header before every block).
void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = g_live.fetch_add(n) + n;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_live.fetch_sub(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace razad_planer;

struct Plan {
    razad_basis::image::RgbaImage rgba;
    walldetect::GrayImage gray;
    std::shared_ptr<const walldetect::GrayImage> fine;
};

const Plan& plan() {
    static const Plan p = [] {
        Plan q;
        q.rgba = plan_drawing::drawn_plan(1.4, 4000, 2800).rgba();
        const PixelCopy g = grey_copy(q.rgba);
        q.gray = {static_cast<std::uint32_t>(g.width), static_cast<std::uint32_t>(g.height), g.pixels};
        q.fine = std::make_shared<const walldetect::GrayImage>(walldetect::gray_fine(q.rgba, 4000));
        return q;
    }();
    return p;
}

walldetect::RunInput input() {
    walldetect::RunInput in;
    in.gray = plan().gray;
    in.fine = plan().fine;
    // 28 m over 1400 detection pixels.
    in.pixels_per_metre = plan().gray.width / 28.0;
    in.radius = walldetect::opening_radius(in.pixels_per_metre);
    return in;
}

void BM_RecognitionRun(benchmark::State& state) {
    std::size_t found = 0, peak = 0;
    for (auto _ : state) {
        walldetect::RunInput in = input();
        const std::size_t before = g_live.load();
        g_peak.store(before);
        const auto walls = walldetect::run(std::move(in));
        peak = std::max(peak, g_peak.load() - before);
        found = walls.size();
        benchmark::DoNotOptimize(walls.data());
    }
    const double fine_bytes = static_cast<double>(plan().fine->pixels.size());
    state.counters["walls"] = static_cast<double>(found);
    state.counters["peak_fine_copies"] = static_cast<double>(peak) / fine_bytes;
}
BENCHMARK(BM_RecognitionRun)->Unit(benchmark::kMillisecond);

void BM_DetectOnTheFineImage(benchmark::State& state) {
    const walldetect::GrayImage& fine = *plan().fine;
    const auto params = walldetect::run_params(std::max(fine.width, fine.height));
    std::size_t found = 0, peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        g_peak.store(before);
        const auto walls = walldetect::detect(fine.pixels, fine.width, fine.height, params);
        peak = std::max(peak, g_peak.load() - before);
        found = walls.size();
        benchmark::DoNotOptimize(walls.data());
    }
    state.counters["walls"] = static_cast<double>(found);
    state.counters["peak_fine_copies"] = static_cast<double>(peak) / static_cast<double>(fine.pixels.size());
}
BENCHMARK(BM_DetectOnTheFineImage)->Unit(benchmark::kMillisecond);

void BM_GrayFine(benchmark::State& state) {
    for (auto _ : state) {
        const auto g = walldetect::gray_fine(plan().rgba, 4000);
        benchmark::DoNotOptimize(g.pixels.data());
    }
}
BENCHMARK(BM_GrayFine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
