// Writing and reading a large project: 2,000 points with two measurements of 200 timeline entries
// each and 5,000 walls (about 65 MB of compact JSON).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/model.h"

namespace json = razad_shared::json;
using namespace razad_shared::model;

namespace {

Project large_project() {
    Project p;
    p.id = "7f0c2a4e-5b1d-4c3e-9a8f-0123456789ab";
    p.name = "Überbauung Sonnenhalde";
    p.customer_name = "Muster Immobilien AG";
    p.address = "Bahnhofstrasse 12, 8001 Zürich";
    p.inspector = "R. Keller";
    p.description = "Funkausleuchtung aller Geschosse";
    p.created_at = "2024-03-01T08:00:00Z";
    p.updated_at = "2024-03-02T17:45:12.5Z";
    p.floors = {Floor{"f-0a1b2c3d4e5f", "EG", true, "eg.png", Crop{0.05, 0.1, 0.95, 0.9}, 42.5, "ab12cd34"},
                Floor{"f-1a2b3c4d5e6f", "OG", true, "og.png", std::nullopt, 42.5, "ef56ab78"}};
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    auto next = [&] { return seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17; };
    std::uint64_t t = 1'709'280'000'000;
    for (int i = 0; i < 2000; ++i) {
        MeasurementPoint& pt = p.points.emplace_back();
        pt.id = "3f2504e0-4f89-41d3-9a0c-0305e82c" + std::to_string(1000 + i);
        pt.label = "M" + std::to_string(i + 1);
        pt.x = static_cast<double>(next() % 1000000) / 1e6;
        pt.y = static_cast<double>(next() % 1000000) / 1e6;
        pt.floor_id = p.floors[i % 2].id;
        for (int o = 0; o < 2; ++o) {
            std::size_t m = pt.ensure_measurement("origin-" + std::to_string(o), "0581F2C" + std::to_string(o),
                                                  CaptureMode::Continuous);
            pt.measurements[m].receiver = "ZOD300";
            for (int k = 0; k < 200; ++k) {
                auto level = static_cast<RepeaterLevel>(next() % 3);
                std::vector<std::int32_t> values(next() % 4 == 0 ? 2 : 1);
                for (auto& v : values) v = -55 - static_cast<std::int32_t>(next() % 40);
                t += 700 + next() % 900;
                if (pt.record_telegram(m, level, values, static_cast<std::uint32_t>(values.size()), t))
                    pt.measurements[m].annotate_last(k % 10 == 0 ? std::optional<std::string>("21.3 °C · 44 % rF") : std::nullopt,
                                                     "ZOD300", std::nullopt);
            }
        }
    }
    for (int i = 0; i < 5000; ++i) {
        Wall& w = p.walls.emplace_back();
        w.id = "9b2e6c1a-8d4f-4e7b-b3a2-5c6d7e8f" + std::to_string(1000 + i);
        w.x1 = static_cast<double>(next() % 1000000) / 1e6;
        w.y1 = static_cast<double>(next() % 1000000) / 1e6;
        w.x2 = static_cast<double>(next() % 1000000) / 1e6;
        w.y2 = static_cast<double>(next() % 1000000) / 1e6;
        w.material = static_cast<WallMaterial>(next() % 6);
        w.floor_id = p.floors[i % 2].id;
        if (i % 3 == 0) w.wall_type = "sia-mauerwerk";
        if (i % 5 == 0) w.thickness_m = 0.25;
    }
    return p;
}

const Project& project() {
    static const Project p = large_project();
    return p;
}

const std::string& project_text() {
    static const std::string text = json::compact(project());
    return text;
}

void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_WriteProject(benchmark::State& state) {
    const Project& p = project();
    std::string out;
    for (auto _ : state) {
        out.clear();
        json::append_compact(out, p);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, out.size());
}

void BM_ReadProject(benchmark::State& state) {
    const std::string& text = project_text();
    for (auto _ : state) {
        auto p = json::from_text<Project>(text);
        if (!p.ok()) state.SkipWithError(p.error().c_str());
        benchmark::DoNotOptimize(p);
        state.PauseTiming();  // freeing the project is not part of reading it
        p = razad_platform::fail("");
        state.ResumeTiming();
    }
    report(state, text.size());
}

// The parse alone, for comparison with the whole read.
void BM_ParseProjectText(benchmark::State& state) {
    const std::string& text = project_text();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    report(state, text.size());
}

}  // namespace

BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseProjectText)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Freed memory stays with the process, as in a program that has been running for a while: the
    // numbers then show the record layer, not the first touch of fresh pages (which costs about
    // 6 ms per MB on the virtual machines this is built on).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // One write and one read before measuring, so the first measured run is not the first touch.
    benchmark::DoNotOptimize(json::from_text<Project>(project_text()).ok());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
