// Costs of a live editing session on a large plan: the benchmark project of 2,000 measuring points
// (two measurements of 200 timeline entries each) and 5,000 walls.
//
// StateHash: the periodic state check, on the editor's shared lists. DiffOps: what the editor pays
// when it takes its operations after an edit: the entries of walls and points with their texts,
// compared with the texts last sent (1 % of the points and walls changed since).
// EditorTakeOps and EditorTakeCheck: the editor's own comparison after one point was moved, and the
// frame that takes its state check in a quiet moment (the hash itself is then worked out on a
// thread of its own), in a live session on that plan.
#include <benchmark/benchmark.h>

#include "large_project.h"
#include "planer/editor/cow_list.h"
#include "planer/editor/lib.h"
#include "planer/sync/live.h"
#include "shared/live.h"

namespace live = razad_shared::live;
namespace model = razad_shared::model;

namespace {

struct Plan {
    razad_planer::CowList<model::Wall> walls;
    razad_planer::CowList<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::vector<model::Floor> floors;
    std::vector<model::FoundDevice> devices;

    Plan() {
        model::Project p = razad_bench::large_project(2000, 5000);
        walls = std::move(p.walls);
        points = std::move(p.points);
        zones = std::move(p.zones);
        floors = std::move(p.floors);
        devices = std::move(p.devices);
    }
};

const Plan& plan() {
    static const Plan p;
    return p;
}

// Element id → text of every element of a list.
template <class List>
live::SentMap sent_map(const List& list) {
    live::SentMap out;
    for (const auto& e : live::diff_entries(list)) out.emplace(std::string(e.id), e.json);
    return out;
}

void StateHash(benchmark::State& state) {
    const Plan& p = plan();
    for (auto _ : state)
        benchmark::DoNotOptimize(live::state_hash(p.walls, p.points, p.zones, p.floors, p.devices));
}
BENCHMARK(StateHash)->Unit(benchmark::kMillisecond);

void DiffOps(benchmark::State& state) {
    Plan p = plan();
    const live::SentMap sent_walls = sent_map(p.walls);
    const live::SentMap sent_points = sent_map(p.points);
    for (std::size_t i = 0; i < p.walls.size(); i += 100) p.walls.edit(i).x1 = 0.5;
    for (std::size_t i = 0; i < p.points.size(); i += 100) p.points.edit(i).label += " (neu)";
    std::size_t ops = 0;
    for (auto _ : state) {
        auto walls = live::diff_ops(
            sent_walls, live::diff_entries(p.walls), true,
            [](const model::Wall& w) { return live::LiveOp{live::LiveOp::Wall{w}}; },
            [](std::string_view id) { return live::LiveOp{live::LiveOp::WallGone{std::string(id)}}; });
        auto points = live::diff_ops(
            sent_points, live::diff_entries(p.points), true,
            [](const model::MeasurementPoint& pt) { return live::LiveOp{live::LiveOp::Point{pt}}; },
            [](std::string_view id) { return live::LiveOp{live::LiveOp::PointGone{std::string(id)}}; });
        ops = walls.size() + points.size();
        benchmark::DoNotOptimize(ops);
    }
    state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(DiffOps)->Unit(benchmark::kMillisecond);

// An editor in a live session on the large plan, its state welcomed from the server.
struct LiveEditor {
    razad_planer::FloorPlanEditor editor;

    LiveEditor() {
        model::Project p = razad_bench::large_project(2000, 5000);
        editor.load_project(p);
        live::LiveState s;
        s.walls = p.walls;
        s.points = p.points;
        s.zones = p.zones;
        s.floors = p.floors;
        s.devices = p.devices;
        editor.live_welcome("me", true, std::move(s), {});
    }
};

void EditorTakeOps(benchmark::State& state) {
    LiveEditor l;
    std::size_t ops = 0;
    for (auto _ : state) {
        l.editor.points.edit(7).x += 1e-6;
        l.editor.mark_changed();
        ops = l.editor.live_take_ops(true).size();
        benchmark::DoNotOptimize(ops);
    }
    state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(EditorTakeOps)->Unit(benchmark::kMillisecond);

void EditorTakeCheck(benchmark::State& state) {
    LiveEditor l;
    l.editor.points.edit(7).x += 1e-6;
    l.editor.mark_changed();
    l.editor.live_take_ops(true);
    for (auto _ : state) {
        l.editor.live->check.reset();
        l.editor.live->ops_at.reset();
        auto started = l.editor.live_take_check();  // the frame that takes the check
        benchmark::DoNotOptimize(started);
        state.PauseTiming();  // the hash is worked out beside the frames (StateHash)
        l.editor.live->hashing.wait();
        auto check = l.editor.live_take_check();
        benchmark::DoNotOptimize(check);
        state.ResumeTiming();
    }
}
// A fixed count: the hash that each round waits for outside the timing lasts far longer than the
// frame, so a timed minimum would take thousands of rounds.
BENCHMARK(EditorTakeCheck)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
