// Wall recognition on a plan bitmap: the whole run (areas, opening, detection, thickness, hatch,
// doors and windows) with a 1400 × 980 detection image and a 4000 × 2800 fine image, the
// detection alone on the 4000 × 2800 image, and the fine image made from the RGBA plan. The run's
// heap peak is reported as a multiple of the fine image's size. Finding walls by example in the
// editor: a click on the plan bitmap once its detection is kept (and the first click, which
// detects, also on a speckled scan), and a click on the line work of CAD pages read from real PDF
// files, with the rendered page as the plan picture (among them a page where thousands of strokes'
// ends meet at one point). The run and the clicks on the bitmap are measured on the drawn plan and
// on three scans of it: grey paper and ink with noise, light falling unevenly on a blurred scan,
// and a JPEG file of low quality. A bitmap is to be recognised in under 200 ms and an example
// click to answer in under 100 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "../tests/planer/walls/raster_plan.h"
#include "app/report/pdf.h"
#include "app/report/pdf_vector.h"
#include "planer/editor/lib.h"
#include "planer/walls/walldetect.h"
#include "planer/walls/wallfind.h"
#include "support/cad_plan.h"
#include "support/pdf_maker.h"
#include "support/scan.h"
#include "support/support.h"

namespace {

std::atomic<std::size_t> g_live{0}, g_peak{0};

}  // namespace

// Counts the bytes in use and their peak (a size header before every block). Neither is inlined:
// where the optimiser saw this `malloc` beside a `delete` it would take the pair for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = g_live.fetch_add(n) + n;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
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

// The drawn plan, or a scan of it.
enum class Picture { Clean, GreyNoisy, LightBlurred, LowJpeg };

razad_test::scan::Look look_of(Picture picture) {
    switch (picture) {
        case Picture::Clean: break;
        case Picture::GreyNoisy: return {.paper = 205, .ink = 45, .noise = 9, .seed = 1};
        case Picture::LightBlurred: return {.paper = 240, .ink = 20, .light = 15, .light_angle = 0.6, .blur = 1.2, .seed = 2};
        case Picture::LowJpeg: return {.paper = 235, .ink = 25, .noise = 3, .jpeg = 35, .seed = 3};
    }
    return {};
}

const Plan& plan(Picture picture = Picture::Clean) {
    static const std::array<Plan, 4> plans = [] {
        std::array<Plan, 4> out;
        const razad_basis::image::RgbaImage drawn = plan_drawing::drawn_plan(1.4, 4000, 2800).rgba();
        for (std::size_t i = 0; i < out.size(); ++i) {
            Plan& q = out[i];
            q.rgba = razad_test::scan::scanned(drawn, look_of(static_cast<Picture>(i)));
            const PixelCopy g = grey_copy(q.rgba);
            q.gray = {static_cast<std::uint32_t>(g.width), static_cast<std::uint32_t>(g.height), g.pixels};
            q.fine = std::make_shared<const walldetect::GrayImage>(walldetect::gray_fine(q.rgba, 4000));
        }
        return out;
    }();
    return plans[static_cast<std::size_t>(picture)];
}

walldetect::RunInput input(Picture picture) {
    walldetect::RunInput in;
    in.gray = plan(picture).gray;
    in.fine = plan(picture).fine;
    // 28 m over 1400 detection pixels.
    in.pixels_per_metre = plan(picture).gray.width / 28.0;
    in.radius = walldetect::opening_radius(in.pixels_per_metre);
    return in;
}

void BM_RecognitionRun(benchmark::State& state, Picture picture) {
    std::size_t found = 0, peak = 0;
    // The plan is drawn (and scanned) before the timing: drawn in the first run, it made that run
    // take half a second, which the benchmark then reported alone.
    plan(picture);
    for (auto _ : state) {
        walldetect::RunInput in = input(picture);
        const std::size_t before = g_live.load();
        g_peak.store(before);
        const auto walls = walldetect::run(std::move(in));
        peak = std::max(peak, g_peak.load() - before);
        found = walls.size();
        benchmark::DoNotOptimize(walls.data());
    }
    const double fine_bytes = static_cast<double>(plan(picture).fine->pixels.size());
    state.counters["walls"] = static_cast<double>(found);
    state.counters["peak_fine_copies"] = static_cast<double>(peak) / fine_bytes;
}
BENCHMARK_CAPTURE(BM_RecognitionRun, clean, Picture::Clean)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecognitionRun, scan_grey_noisy, Picture::GreyNoisy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecognitionRun, scan_light_blurred, Picture::LightBlurred)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecognitionRun, scan_low_jpeg, Picture::LowJpeg)->Unit(benchmark::kMillisecond);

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

// An editor with one floor 28 m wide, the wall tool and the example search on; its settings in a
// folder of its own.
std::unique_ptr<FloorPlanEditor> finder() {
    static razad_test::TempDir dir;
    setenv("APPDATA", dir.path().c_str(), 1);
    setenv("LOCALAPPDATA", dir.path().c_str(), 1);
    auto ed = std::make_unique<FloorPlanEditor>();
    ed->load_project(razad_test::one_floor_project(28.0));
    ed->tool = Tool::Wall;
    ed->wall_find->picking = true;
    return ed;
}

// One example click at (fx, fy) with no examples and proposals before it.
std::size_t click(FloorPlanEditor& ed, double fx, double fy) {
    ed.wall_find->examples.clear();
    ed.wall_find->example_sigs.clear();
    ed.proposals.clear();
    ed.example_click(fx, fy);
    return ed.proposals.size();
}

// On the brick wall of the drawn plan or its scan (4000 × 2800, a 1400 × 980 detection image).
// `first`: the kept detection is dropped before every click, so each click detects again.
void raster_click(benchmark::State& state, bool first, Picture picture) {
    auto ed = finder();
    ed->set_plan("f-eg", {plan(picture).rgba});
    const double fx = 980.0 / 4000, fy = 852.6 / 2800;
    std::size_t found = click(*ed, fx, fy);  // the floor's first click detects
    for (auto _ : state) {
        if (first) ed->wall_find->raster_found.reset();
        found = click(*ed, fx, fy);
    }
    state.counters["proposals"] = static_cast<double>(found);
}
void BM_RasterExampleClick(benchmark::State& state, Picture picture) { raster_click(state, false, picture); }
BENCHMARK_CAPTURE(BM_RasterExampleClick, clean, Picture::Clean)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterExampleClick, scan_grey_noisy, Picture::GreyNoisy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterExampleClick, scan_light_blurred, Picture::LightBlurred)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterExampleClick, scan_low_jpeg, Picture::LowJpeg)->Unit(benchmark::kMillisecond);
void BM_RasterExampleFirstClick(benchmark::State& state, Picture picture) { raster_click(state, true, picture); }
BENCHMARK_CAPTURE(BM_RasterExampleFirstClick, clean, Picture::Clean)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterExampleFirstClick, scan_grey_noisy, Picture::GreyNoisy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterExampleFirstClick, scan_light_blurred, Picture::LightBlurred)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterExampleFirstClick, scan_low_jpeg, Picture::LowJpeg)->Unit(benchmark::kMillisecond);

// The first click on a speckled or dithered scan, random black and white blocks: `range(0)` 500 a
// picture of 500 × 350 pixels in blocks of 2, else one of 4000 × 2800 in blocks of 6.
void BM_RasterExampleFirstClickOnSpeckles(benchmark::State& state) {
    const bool large = state.range(0) != 500;
    plan_drawing::Sheet speckles(large ? 4000 : 500, large ? 2800 : 350);
    speckles.blocks(large ? 6 : 2, 1);
    auto ed = finder();
    ed->set_plan("f-eg", {speckles.rgba()});
    std::size_t found = 0;
    for (auto _ : state) {
        ed->wall_find->raster_found.reset();
        found = click(*ed, 0.5, 0.5);
    }
    state.counters["proposals"] = static_cast<double>(found);
}
BENCHMARK(BM_RasterExampleFirstClickOnSpeckles)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

// A CAD page written as a PDF, its line work read and recognised and its rendering set as the plan
// of the editor's floor, as "Aus PDF lesen …" leaves it.
void read_into(FloorPlanEditor& ed, const razad_test::PdfPageSpec& drawn, const std::string& name) {
    static razad_test::TempDir dir;
    razad_test::PdfSpec spec;
    spec.pages.push_back(drawn);
    const std::string path = razad_test::write_pdf((dir.path() / name).string(), spec);
    auto pages = veriroz_razad::pdf::render(path);
    auto page = veriroz_razad::pdf_vector::read(path, 1);
    if (!pages || !page) std::abort();
    auto picture = razad_basis::image::decode(pages->pages.front().png);
    auto recognised = vecwalls::recognise(*page);
    if (!picture || !recognised) std::abort();
    ed.set_plan("f-eg", {std::move(*picture)});
    ed.set_pdf_vectors("f-eg", wallfind::PdfRead{*page, recognised->candidates, recognised->walls});
}

// A click on a wall at page units (x, y): `range(0)` 0 the small house (on its brick wall), else a
// page of that many hatched rooms (on the first room's west wall).
void BM_VectorExampleClick(benchmark::State& state) {
    auto ed = finder();
    const int rooms = static_cast<int>(state.range(0));
    read_into(*ed, razad_test::cad_page(rooms ? razad_test::dense_plan(rooms) : razad_test::sample_house()),
              "plan-" + std::to_string(rooms) + ".pdf");
    const vecwalls::VecPage& page = ed->wall_find->pdf_vectors.at("f-eg").first;
    const double x = rooms ? 60 : 280, y = rooms ? 100 : 170;
    std::size_t found = 0;
    for (auto _ : state) found = click(*ed, x / page.width, y / page.height);
    state.counters["candidates"] = static_cast<double>(ed->wall_find->pdf_vectors.at("f-eg").second.size());
    state.counters["proposals"] = static_cast<double>(found);
}
BENCHMARK(BM_VectorExampleClick)->Arg(0)->Arg(96)->Arg(400)->Unit(benchmark::kMillisecond);

// A click on the wall of a page where thousands of strokes' ends meet at one point above the
// wall's door gap, among a hundred free ends there that may each be the tip of an arc drawn
// without its leaf.
void BM_VectorExampleClickLoneArcs(benchmark::State& state) {
    auto ed = finder();
    read_into(*ed, razad_test::lone_arcs_page(), "lone-arcs.pdf");
    const vecwalls::VecPage& page = ed->wall_find->pdf_vectors.at("f-eg").first;
    std::size_t found = 0;
    for (auto _ : state) found = click(*ed, 250 / page.width, 295 / page.height);
    state.counters["proposals"] = static_cast<double>(found);
}
BENCHMARK(BM_VectorExampleClickLoneArcs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
