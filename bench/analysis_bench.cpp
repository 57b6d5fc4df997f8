// The coverage analysis of one floor as the editor's background run computes it: a 5000 × 3000 px
// plan (160 × 96 cells), 20 origins, 200 samples and 100, 500 or 2,000 walls laid out as rooms.
// The quick pass reflects on the 24 longest walls, the full pass on every wall; each pass is the
// grid plus the heat picture. Counters give the time per grid cell and per wall.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "planer/analysis/analysis.h"
#include "planer/analysis/heatmap.h"
#include "program_main.h"

namespace {

namespace hm = razad_planer::heatmap;
namespace an = razad_planer::analysis;

constexpr double kAspect = 3000.0 / 5000.0;

struct Floor {
    std::vector<hm::WallSeg> walls;
    std::vector<hm::Source> origins;
    std::vector<hm::Sample> samples;
};

// Rooms: walls along a jittered lattice, some with door gaps, split into pieces until `count` walls.
Floor make_floor(std::size_t count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0, 1);
    Floor f;
    while (f.walls.size() < count) {
        const bool across = u(rng) < 0.5;
        const double x = std::round(u(rng) * 16) / 16, y = std::round(u(rng) * 10) / 10;
        const double len = 0.02 + 0.1 * u(rng);
        const double loss = across ? 8 : 12;
        if (across) f.walls.push_back({x, y, std::min(x + len, 1.0), y, loss, 7});
        else f.walls.push_back({x, y, x, std::min(y + len / kAspect, 1.0), loss, 5});
    }
    for (int i = 0; i < 20; ++i) f.origins.push_back({0.05 + 0.9 * u(rng), 0.05 + 0.9 * u(rng)});
    for (int i = 0; i < 200; ++i) {
        const std::size_t o = static_cast<std::size_t>(i % 20);
        const double x = std::clamp(f.origins[o].x + 0.3 * (u(rng) - 0.5), 0.0, 1.0);
        const double y = std::clamp(f.origins[o].y + 0.3 * (u(rng) - 0.5), 0.0, 1.0);
        const double d = hm::distance(f.origins[o].x, f.origins[o].y, x, y, kAspect);
        const double v = -40 - 45 * d - hm::wall_loss(f.origins[o].x, f.origins[o].y, x, y, f.walls) + 6 * (u(rng) - 0.5);
        f.samples.push_back({o, x, y, static_cast<std::int32_t>(std::round(std::max(v, -100.0)))});
    }
    return f;
}

const Floor& floor_of(std::size_t walls) {
    static std::map<std::size_t, Floor> floors;
    auto it = floors.find(walls);
    if (it == floors.end()) it = floors.emplace(walls, make_floor(walls)).first;
    return it->second;
}

void report(benchmark::State& state, std::size_t walls) {
    const std::size_t rows = an::grid_rows(kAspect);
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(160 * rows), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
    state.counters["per_wall"] = benchmark::Counter(static_cast<double>(walls), benchmark::Counter::kIsIterationInvariantRate |
                                                                                    benchmark::Counter::kInvert);
}

// The wall simulation ("Wände"): every origin fitted, the grid of the model.
void BM_Simulation(benchmark::State& state) {
    const std::size_t walls = static_cast<std::size_t>(state.range(0));
    const std::size_t n = state.range(1) ? hm::kNoLimit : 24;
    const Floor& f = floor_of(walls);
    const std::size_t rows = an::grid_rows(kAspect);
    std::vector<hm::SourceModel> sources;
    for (const hm::OriginData& d : hm::origin_data(f.origins, f.samples, f.walls, kAspect, std::nullopt))
        sources.push_back({d.source, d.model});
    for (auto _ : state) {
        hm::Grid g = hm::sim_grid(sources, f.walls, 160, rows, kAspect, n);
        benchmark::DoNotOptimize(an::heat_image(std::move(g), rows, {}, -85));
    }
    report(state, walls);
}
BENCHMARK(BM_Simulation)
    ->ArgNames({"walls", "all_reflectors"})
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The measured map ("Grundriss"): the fit and the model corrected near the samples.
void BM_Measured(benchmark::State& state) {
    const std::size_t walls = static_cast<std::size_t>(state.range(0));
    const std::size_t n = state.range(1) ? hm::kNoLimit : 24;
    const Floor& f = floor_of(walls);
    const std::size_t rows = an::grid_rows(kAspect);
    for (auto _ : state) {
        const std::vector<hm::OriginData> d = hm::origin_data(f.origins, f.samples, f.walls, kAspect, std::nullopt);
        hm::Grid g = hm::measured_grid(d, f.walls, 160, rows, kAspect, 0.08, n);
        benchmark::DoNotOptimize(an::heat_image(std::move(g), rows, {}, -85));
    }
    report(state, walls);
}
BENCHMARK(BM_Measured)
    ->ArgNames({"walls", "all_reflectors"})
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The heat picture alone (zone mask, smoothing, upsampling, colour, iso lines) of a 160 × 96 grid.
void BM_HeatImage(benchmark::State& state) {
    const Floor& f = floor_of(500);
    const std::size_t rows = an::grid_rows(kAspect);
    std::vector<hm::SourceModel> sources;
    for (const hm::OriginData& d : hm::origin_data(f.origins, f.samples, f.walls, kAspect, std::nullopt))
        sources.push_back({d.source, d.model});
    const hm::Grid g = hm::sim_grid(sources, f.walls, 160, rows, kAspect, 0);
    for (auto _ : state) benchmark::DoNotOptimize(an::heat_image(g, rows, {}, -85));
}
BENCHMARK(BM_HeatImage)->Unit(benchmark::kMillisecond);

// The point-by-point model over the same grid, quick pass, for comparison (same result).
void BM_PointByPoint(benchmark::State& state) {
    const Floor& f = floor_of(500);
    const std::size_t rows = an::grid_rows(kAspect);
    std::vector<hm::SourceModel> sources;
    for (const hm::OriginData& d : hm::origin_data(f.origins, f.samples, f.walls, kAspect, std::nullopt))
        sources.push_back({d.source, d.model});
    const std::vector<std::size_t> refl = hm::reflectors(f.walls, kAspect, 24);
    for (auto _ : state) {
        hm::Grid g(160 * rows);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < 160; ++c) {
                double best = std::numeric_limits<double>::lowest();
                for (const auto& [s, m] : sources)
                    best = std::max(best, hm::level(s, m, (c + 0.5) / 160, (r + 0.5) / rows, f.walls, refl, kAspect));
                g[r * 160 + c] = static_cast<float>(std::clamp(best, -100.0, -45.0));
            }
        benchmark::DoNotOptimize(an::heat_image(std::move(g), rows, {}, -85));
    }
}
BENCHMARK(BM_PointByPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

RAZAD_PROGRAM_BENCHMARK_MAIN()
