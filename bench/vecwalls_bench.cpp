// Wall recognition from CAD line work: candidates and recognition of dense pages of hatched rooms
// with doors and furniture (read from real PDF files), from 5,000 strokes up to the reader's cap of
// 400,000, with the grid search, of pages of long lines only, of blocks of hairlines and of a page
// where thousands of strokes' ends meet at one point; and the same work by comparing every pair,
// on the smaller pages, to show how the plain search grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/report/pdf_vector.h"
#include "planer/walls/vecwalls.h"
#include "support/cad_plan.h"
#include "support/pdf_maker.h"
#include "support/support.h"

namespace {

namespace vw = razad_planer::vecwalls;

// 96 rooms with as many circles each as make up the strokes asked for.
constexpr int kRooms = 96;
int dots_for(std::int64_t strokes) { return std::max(0, static_cast<int>((strokes / kRooms - 40) / 12)); }

// A page written as a PDF file and read as the reading job reads it.
vw::VecPage read_page(const razad_test::PdfPageSpec& drawn, const std::string& name) {
    static razad_test::TempDir dir;
    setenv("LOCALAPPDATA", dir.path().c_str(), 1);
    razad_test::PdfSpec spec;
    spec.pages.push_back(drawn);
    auto page = veriroz_razad::pdf_vector::read(razad_test::write_pdf((dir.path() / name).string(), spec), 1);
    if (!page) std::abort();
    return std::move(*page);
}

const vw::VecPage& page_of(std::int64_t strokes) {
    static std::map<std::int64_t, vw::VecPage> pages;
    auto it = pages.find(strokes);
    if (it != pages.end()) return it->second;
    return pages
        .emplace(strokes, read_page(razad_test::cad_page(razad_test::dense_plan(kRooms, dots_for(strokes))),
                                    "dense-" + std::to_string(strokes) + ".pdf"))
        .first->second;
}

void run(benchmark::State& state, vw::Search search) {
    const vw::VecPage& page = page_of(state.range(0));
    std::size_t walls = 0;
    for (auto _ : state) {
        auto all = vw::candidates(page, search);
        auto found = vw::detect(page, search);
        walls = found.size();
        benchmark::DoNotOptimize(all);
    }
    state.counters["strokes"] = static_cast<double>(page.segs.size());
    state.counters["walls"] = static_cast<double>(walls);
}

// The job's own path: `recognise` (candidates once, then the recognition on them).
void BM_Recognise(benchmark::State& state) {
    const vw::VecPage& page = page_of(state.range(0));
    std::size_t walls = 0;
    for (auto _ : state) {
        auto r = vw::recognise(page);
        if (!r) std::abort();
        walls = r->walls.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["strokes"] = static_cast<double>(page.segs.size());
    state.counters["walls"] = static_cast<double>(walls);
    state.counters["per_stroke_us"] =
        benchmark::Counter(static_cast<double>(page.segs.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_Recognise)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Recognise)->Arg(400'000)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

// `recognise` of a page of long lines only, each longer than 80 % of the page's width, so that each
// may be a line along the sheet's edge: columns of 100 lines 30 apart, one column 3,000 below the
// other (as a fuzzed page drew them, far below the page).
void BM_RecogniseLongLines(benchmark::State& state) {
    vw::VecPage page;
    page.width = 842, page.height = 595;
    for (std::int64_t k = 0; k < state.range(0); ++k) {
        const double y = 3000.0 * static_cast<double>(k / 100) + 30.0 * static_cast<double>(k % 100);
        page.segs.push_back({{40, y}, {800, y}, 0.5, static_cast<std::uint32_t>(k), {0, 0, 0}});
    }
    for (auto _ : state) {
        auto r = vw::recognise(page);
        if (!r) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.counters["strokes"] = static_cast<double>(page.segs.size());
}
BENCHMARK(BM_RecogniseLongLines)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();

// `recognise` of a page, with its strokes and walls.
void recognise_each(benchmark::State& state, const vw::VecPage& page) {
    std::size_t walls = 0;
    for (auto _ : state) {
        auto r = vw::recognise(page);
        if (!r) state.SkipWithError(r.error().c_str());
        else walls = r->walls.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["strokes"] = static_cast<double>(page.segs.size());
    state.counters["walls"] = static_cast<double>(walls);
}

// `recognise` of a page of blocks of short hairlines 0.1 wide and 0.2 apart, a fill pattern drawn
// stroke by stroke, each line its own path: blocks of 100 lines 30 long in rows across an A3
// sheet, 10 apart, their ends in line or, with `stagger`, set along by 0 to 6 times that in turn.
void stacked_hairlines(benchmark::State& state, double stagger) {
    vw::VecPage page;
    page.width = 1191, page.height = 842;
    for (std::int64_t k = 0; k < state.range(0); ++k) {
        const std::int64_t block = k / 100;
        const double x = 40 + 50.0 * static_cast<double>(block % 22) + stagger * static_cast<double>(k % 7);
        const double y = 40 + 0.2 * static_cast<double>(k % 100) + 30.0 * static_cast<double>(block / 22);
        page.segs.push_back({{x, y}, {x + 30, y}, 0.1, static_cast<std::uint32_t>(k), {0, 0, 0}});
    }
    recognise_each(state, page);
}
void BM_RecogniseStackedHairlines(benchmark::State& state) { stacked_hairlines(state, 0); }
void BM_RecogniseStackedHairlinesStaggered(benchmark::State& state) { stacked_hairlines(state, 2); }
BENCHMARK(BM_RecogniseStackedHairlines)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RecogniseStackedHairlinesStaggered)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// `recognise` of a page where thousands of strokes' ends meet at one point above a door's jamb,
// among a hundred free ends there that may each be the tip of an arc drawn without its leaf.
void BM_RecogniseLoneArcs(benchmark::State& state) {
    static const vw::VecPage page = read_page(razad_test::lone_arcs_page(), "lone-arcs.pdf");
    recognise_each(state, page);
}
BENCHMARK(BM_RecogniseLoneArcs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// `recognise` of an A4 page whose one fill of 1,000,000 points (the outline of a site plan or of a
// hatch region, drawn point by point) lies around 24 walls, closed outlines 8 thick drawn with the
// 0.5 pen, and 360 thin boxes, 4 by 30 with the 0.18 pen: 1,536 strokes. The fill is grey (each
// pair asks whether points beside it lie in the fill) or near-white (each thin box closed at both
// ends asks whether a corner of the fill lies in it).
void BM_RecogniseAroundOneLargeFill(benchmark::State& state) {
    vw::VecPage page;
    page.width = 842, page.height = 595;
    std::uint32_t path = 0;
    auto line = [&](double x1, double y1, double x2, double y2, double width) {
        page.segs.push_back({{x1, y1}, {x2, y2}, width, path++, {0, 0, 0}});
    };
    auto box = [&](double x0, double y0, double x1, double y1, double width) {
        line(x0, y0, x1, y0, width), line(x1, y0, x1, y1, width), line(x1, y1, x0, y1, width), line(x0, y1, x0, y0, width);
    };
    for (int k = 0; k < 24; ++k) {  // 6 columns of 4 walls
        const double x = 40 + 130.0 * (k % 6), y = 50 + 130.0 * (k / 6);
        box(x, y, x + 120, y + 8, 0.5);
    }
    for (int k = 0; k < 360; ++k) {  // 24 columns of 15 boxes
        const double x = 40 + 32.0 * (k % 24), y = 64 + 34.0 * (k / 24);
        box(x, y, x + 4, y + 30, 0.18);
    }
    // The fill's outline runs around the page 20 in from its edges, jagged by a hundredth.
    const std::int64_t points = state.range(0);
    vw::VecFill fill;
    const auto grey = static_cast<std::uint8_t>(state.range(1));
    fill.path = path++, fill.rgb = {grey, grey, grey};
    const double x0 = 20, y0 = 20, w = 802, h = 555, around = 2 * (w + h);
    for (std::int64_t k = 0; k < points; ++k) {
        const double d = around * static_cast<double>(k) / static_cast<double>(points), jag = (k % 2) * 0.01;
        if (d < w) fill.pts.push_back({x0 + d, y0 + jag});
        else if (d < w + h) fill.pts.push_back({x0 + w - jag, y0 + d - w});
        else if (d < 2 * w + h) fill.pts.push_back({x0 + w - (d - w - h), y0 + h - jag});
        else fill.pts.push_back({x0 + jag, y0 + h - (d - 2 * w - h)});
    }
    page.fills.push_back(std::move(fill));
    recognise_each(state, page);
}
BENCHMARK(BM_RecogniseAroundOneLargeFill)
    ->Args({1'000'000, 100})
    ->Args({1'000'000, 250})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// `candidates` and `detect` each once, with the grid and by comparing every pair: the same work.
void BM_CandidatesAndDetectGrid(benchmark::State& state) { run(state, vw::Search::Grid); }
void BM_CandidatesAndDetectPlain(benchmark::State& state) { run(state, vw::Search::Plain); }
BENCHMARK(BM_CandidatesAndDetectGrid)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CandidatesAndDetectPlain)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
