// Writing and reading a large project: 2,000 points with two measurements of 200 timeline entries
// each and 5,000 walls (about 65 MB of compact JSON); next to it a plain nlohmann-json parse and
// dump of the same text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <nlohmann/json.hpp>

#include "large_project.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "shared/model.h"

namespace json = razad_shared::json;
using namespace razad_shared::model;

namespace {

const Project& project() {
    static const Project p = razad_bench::large_project(2000, 5000);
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

// The same text through nlohmann-json, the in-memory value, for comparison.
void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = project_text();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    report(state, text.size());
}

void BM_NlohmannDump(benchmark::State& state) {
    const nlohmann::json value = nlohmann::json::parse(project_text());
    std::string out;
    for (auto _ : state) {
        out = value.dump();
        benchmark::DoNotOptimize(out.data());
    }
    report(state, out.size());
}

}  // namespace

BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseProjectText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond)->UseRealTime();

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
