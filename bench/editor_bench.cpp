// The editor's undo steps on a large project: 2,000 points with two measurements of 1,000 samples
// each and 5,000 walls. One step (snapshot, one point edited) against a plain copy of the lists.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "large_project.h"
#include "planer/editor/lib.h"

namespace {

using razad_shared::model::Project;

const Project& project() {
    static const Project p = [] {
        Project q = razad_bench::large_project(2000, 5000);
        for (auto& pt : q.points)
            for (auto& m : pt.measurements)
                while (m.timeline.size() < 1000) m.timeline.push_back(m.timeline[m.timeline.size() % 200]);
        return q;
    }();
    return p;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// 100 edits of one point, each after its undo step, as the canvas does them.
void BM_UndoStepsShared(benchmark::State& state) {
    razad_planer::FloorPlanEditor editor;
    editor.load_project(project());
    double bytes_per_step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.undo_stack.clear();
        editor.redo_stack.clear();
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            editor.push_undo();
            editor.points.edit(7).x += 1e-6;
            editor.mark_changed();
        }
        state.PauseTiming();
        bytes_per_step = static_cast<double>(heap_in_use() - before) / 100;
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = bytes_per_step;
    // Seconds per step.
    state.counters["s_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoStepsShared)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same steps with what the next frame does after each: the floor tabs bring their
// fingerprints up to date. CPU time of this (the UI) thread; the fingerprints run on another.
void BM_UndoStepsWithTabs(benchmark::State& state) {
    razad_planer::FloorPlanEditor editor;
    editor.load_project(project());
    for (auto _ : state) {
        state.PauseTiming();
        editor.undo_stack.clear();
        editor.redo_stack.clear();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            editor.push_undo();
            editor.points.edit(7).x += 1e-6;
            editor.mark_changed();
            editor.refresh_floor_prints();
        }
    }
    state.counters["s_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoStepsWithTabs)->Unit(benchmark::kMillisecond);

// The part of a step that cannot be shared: a copy of the edited point, 100 times.
void BM_CopyEditedPoint(benchmark::State& state) {
    const razad_shared::model::MeasurementPoint& point = project().points[7];
    std::vector<razad_shared::model::MeasurementPoint> copies;
    copies.reserve(100);
    for (auto _ : state) {
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) copies.push_back(point);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CopyEditedPoint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The fingerprints of all floors, as the floor tabs rebuild them after a change (on a thread).
void BM_FloorPrints(benchmark::State& state) {
    razad_planer::FloorPlanEditor editor;
    editor.load_project(project());
    for (auto _ : state)
        for (const auto& f : editor.floors) benchmark::DoNotOptimize(editor.floor_version(f));
}
BENCHMARK(BM_FloorPrints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same step with plain copies of the two lists (what a snapshot of whole lists costs).
void BM_UndoStepPlainCopy(benchmark::State& state) {
    std::vector<razad_shared::model::Wall> walls = project().walls;
    std::vector<razad_shared::model::MeasurementPoint> points = project().points;
    double bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        auto w = walls;
        auto p = points;
        p[7].x += 1e-6;
        benchmark::DoNotOptimize(w.data());
        state.PauseTiming();
        bytes = static_cast<double>(heap_in_use() - before);
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = bytes;
}
BENCHMARK(BM_UndoStepPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
