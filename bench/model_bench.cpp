// Writing and reading a large project: 2,000 points with two measurements of 200 timeline entries
// each and 5,000 walls (about 65 MB of compact JSON); next to it a plain nlohmann-json parse and
// dump of the same text.
//
// What each figure includes, the same for both sides:
// - Reads: parsing the text, building the result and freeing it again, in every iteration. The
//   record layer keeps simdjson's parser buffers per thread between reads, as the program does.
// - Writes: a new string per iteration (as `json::compact` gives the program), freed in the loop.
// - The allocator keeps its defaults, as in the program: large blocks go back to the system when
//   freed and come back as fresh pages (page faults included).
// - "First": the first read of a process, which pays for all its pages and the parser's buffers
//   (what opening a project right after the start costs). Each iteration is a child process
//   forked before anything was read, with the memory freed so far handed back to the system.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// Runs `read` once per iteration in a fresh child process and takes the time it needed there.
void first_in_process(benchmark::State& state, const std::function<bool()>& read) {
    const std::string& text = project_text();
    for (auto _ : state) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return state.SkipWithError("pipe");
        pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            malloc_trim(0);
            auto start = std::chrono::steady_clock::now();
            bool ok = read();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok) seconds = -1;
            ssize_t written = ::write(pipe_fds[1], &seconds, sizeof seconds);
            ::_exit(written == sizeof seconds ? 0 : 1);
        }
        ::close(pipe_fds[1]);
        double seconds = -1;
        ssize_t got = child > 0 ? ::read(pipe_fds[0], &seconds, sizeof seconds) : -1;
        ::close(pipe_fds[0]);
        if (child > 0) ::waitpid(child, nullptr, 0);
        if (got != sizeof seconds || seconds < 0) return state.SkipWithError("the child process did not read");
        state.SetIterationTime(seconds);
    }
    report(state, text.size());
}

void BM_FirstReadProject(benchmark::State& state) {
    first_in_process(state, [] {
        auto p = json::from_text<Project>(project_text());
        benchmark::DoNotOptimize(p);
        return p.ok();
    });
}

void BM_FirstNlohmannParse(benchmark::State& state) {
    first_in_process(state, [] {
        auto value = nlohmann::json::parse(project_text());
        benchmark::DoNotOptimize(value);
        return value.is_object();
    });
}

void BM_WriteProject(benchmark::State& state) {
    const Project& p = project();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = json::compact(p);
        benchmark::DoNotOptimize(out.data());
        bytes = out.size();
    }
    report(state, bytes);
}

void BM_NlohmannDump(benchmark::State& state) {
    const nlohmann::json value = nlohmann::json::parse(project_text());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = value.dump();
        benchmark::DoNotOptimize(out.data());
        bytes = out.size();
    }
    report(state, bytes);
}

void BM_ReadProject(benchmark::State& state) {
    const std::string& text = project_text();
    for (auto _ : state) {
        auto p = json::from_text<Project>(text);
        if (!p.ok()) state.SkipWithError(p.error().c_str());
        benchmark::DoNotOptimize(p);
    }
    report(state, text.size());
}

// The parse alone, for comparison with the whole read.
void BM_ParseProjectText(benchmark::State& state) {
    const std::string& text = project_text();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    report(state, text.size());
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = project_text();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    report(state, text.size());
}

}  // namespace

// The first reads come first: the benchmark process has read nothing before they fork.
BENCHMARK(BM_FirstReadProject)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FirstNlohmannParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseProjectText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
