// Storing and loading a large offline copy: a project of about 6.5 MB of compact JSON (200 points
// with two measurements of 200 timeline entries each, 500 walls) and a 20 MB plan image.
//
// The whole save (JSON, seal, write, flush, rename) and the whole load (read, unseal, parse) are
// set against their parts: sealing alone, and writing or reading the same bytes unsealed, so the
// numbers show whether the store adds anything beyond the disk and AES-GCM.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <random>

#include "app/sync/offline.h"
#include "large_project.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/json.h"
#include "shared/json_read.h"

namespace offline = veriroz_razad::offline;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPlanBytes = 20'000'000;

struct Fixture {
    fs::path root;
    offline::OfflineStore store{fs::path()};
    offline::OfflineProject copy;
    std::string copy_json;
    std::string plan;

    Fixture() {
        root = razad_platform::make_private_temp_dir().value();
        ::setenv("APPDATA", (root / "roaming").c_str(), 1);
        ::setenv("LOCALAPPDATA", (root / "local").c_str(), 1);
        store = offline::OfflineStore::open("https://razad.example.ch", "anna").value();
        copy.project = razad_bench::large_project(200, 500);
        copy.client_api = 24;
        copy.set_base(1234);
        copy_json = razad_shared::json::compact(copy);
        // Image bytes do not compress: random like a PNG's deflated data.
        std::mt19937_64 rng(7);
        plan.resize(kPlanBytes);
        for (std::size_t i = 0; i + 8 <= plan.size(); i += 8) {
            std::uint64_t v = rng();
            std::memcpy(plan.data() + i, &v, 8);
        }
        const std::string& id = copy.project.id;
        if (!store.save(copy).ok() || !store.save_floor_plan(id, "main", plan).ok()) std::abort();
        // One load before measuring: the first touch of the process's fresh memory is not the store's.
        if (!store.load(id) || !store.load_floor_plan(id, "main")) std::abort();
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_SaveCopyWithPlan(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!f.store.save(f.copy).ok() || !f.store.save_floor_plan(f.copy.project.id, "main", f.plan).ok())
            state.SkipWithError("Speichern fehlgeschlagen");
    }
    report(state, f.copy_json.size() + f.plan.size());
}

void BM_LoadCopyWithPlan(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto copy = f.store.load(f.copy.project.id);
        auto plan = f.store.load_floor_plan(f.copy.project.id, "main");
        if (!copy || !plan || plan->size() != f.plan.size()) state.SkipWithError("Laden fehlgeschlagen");
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(plan);
    }
    report(state, f.copy_json.size() + f.plan.size());
}

void BM_SavePlan(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        if (!f.store.save_floor_plan(f.copy.project.id, "main", f.plan).ok())
            state.SkipWithError("Speichern fehlgeschlagen");
    report(state, f.plan.size());
}

void BM_LoadPlan(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.store.load_floor_plan(f.copy.project.id, "main"));
    report(state, f.plan.size());
}

// The parts: sealing alone, the same bytes written or read without sealing, the JSON alone.
void BM_SealPlanInMemory(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(offline::protect::seal(f.plan));
    report(state, f.plan.size());
}

void BM_UnsealPlanInMemory(benchmark::State& state) {
    Fixture& f = fixture();
    std::string sealed = offline::protect::seal(f.plan)->data;
    for (auto _ : state) benchmark::DoNotOptimize(offline::protect::open(sealed));
    report(state, f.plan.size());
}

void BM_WritePlanUnsealed(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        if (!razad_platform::write_file_atomic(f.root / "plain.bin", f.plan).ok())
            state.SkipWithError("Schreiben fehlgeschlagen");
    report(state, f.plan.size());
}

void BM_ReadPlanUnsealed(benchmark::State& state) {
    Fixture& f = fixture();
    if (!razad_platform::write_file_atomic(f.root / "plain.bin", f.plan).ok())
        state.SkipWithError("Schreiben fehlgeschlagen");
    for (auto _ : state) benchmark::DoNotOptimize(razad_platform::read_bytes(f.root / "plain.bin"));
    report(state, f.plan.size());
}

// The copy's JSON alone, written and read in memory.
void BM_WriteCopyJson(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(razad_shared::json::compact(f.copy));
    report(state, f.copy_json.size());
}

void BM_ReadCopyJson(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(razad_shared::json::from_text<offline::OfflineProject>(f.copy_json));
    report(state, f.copy_json.size());
}

}  // namespace

BENCHMARK(BM_SaveCopyWithPlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCopyWithPlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavePlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPlan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SealPlanInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnsealPlanInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePlanUnsealed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPlanUnsealed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteCopyJson)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCopyJson)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
