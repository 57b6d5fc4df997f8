// The wall recognition on the benchmark set of drawn apartment plans, as the user waits for it: a
// CAD PDF page read and recognised by the worker and entered by the editor, per page; and a plan
// bitmap made into the editor's detection and fine images and recognised, per plan.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/pdf_maker.h"
#include "support/plan_bench.h"
#include "support/plan_bench_run.h"
#include "support/support.h"

namespace {

namespace pb = razad_test::plan_bench;

struct Set {
    razad_test::TempDir dir;
    std::vector<pb::Layout> layouts = pb::layouts();
    std::vector<std::string> pdfs;
    std::vector<pb::Bitmap> bitmaps;
    pb::Recogniser recogniser;
    Set() {
        for (const pb::Layout& l : layouts) {
            pdfs.push_back(razad_test::write_pdf((dir / (l.name + ".pdf")).string(), pb::draw_cad(l).pdf));
            bitmaps.push_back(pb::draw_raster(l));
        }
    }
};

Set& set() {
    static Set s;
    return s;
}

// Runs one plan's recognition per iteration and labels the result with the plan and its walls.
template <class Run>
void measure(benchmark::State& state, Run run) {
    Set& s = set();
    const auto i = static_cast<std::size_t>(state.range(0));
    std::size_t walls = 0;
    for (auto _ : state) walls = run(s, i).found.size();
    state.SetLabel(s.layouts[i].name);
    state.counters["walls"] = static_cast<double>(walls);
}

void BM_CadPage(benchmark::State& state) {
    measure(state, [](Set& s, std::size_t i) { return s.recogniser.cad(s.pdfs[i]); });
}

void BM_RasterPlan(benchmark::State& state) {
    measure(state, [](Set& s, std::size_t i) { return s.recogniser.raster(s.bitmaps[i]); });
}

void every_plan(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < pb::layouts().size(); ++i) b->Arg(static_cast<std::int64_t>(i));
}

BENCHMARK(BM_CadPage)->Apply(every_plan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterPlan)->Apply(every_plan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
