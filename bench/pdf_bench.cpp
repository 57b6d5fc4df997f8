// PDF and image budgets: rendering a dense A4 plan page at 3000 px (ours against PDFium's bare
// render and against poppler's pdftoppm at the same size), reading a page of 20,000 strokes and
// pages of 2,000 to 16,000 labels, refusing a page whose form draws itself, and decoding a
// 6000 × 4000 JPEG into 4096² (against a plain turbojpeg decode).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <utility>

#include "app/report/pdf.h"
#include "app/report/pdf_vector.h"
#include "basis/image.h"
#include "support/images.h"
#include "support/pdf_maker.h"
#include "support/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace pdf = veriroz_razad::pdf;
namespace img = razad_basis::image;

// A dense plan: walls as stroke pairs, hatched wall bodies, room labels and a dimension grid;
// 20,000 straight strokes in all, each its own path object as CAD exports write them.
std::string dense_plan_content() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(20, 575), y(20, 822), len(5, 60);
    std::string c = "0.2 w 0 G ";
    char buf[160];
    for (int i = 0; i < 20000; ++i) {
        const double x0 = x(rng), y0 = y(rng), l = len(rng);
        const bool horizontal = i % 2 == 0;
        std::snprintf(buf, sizeof buf, "%s%.2f %.2f m %.2f %.2f l S\n", i % 7 == 0 ? "0.8 w " : "", x0, y0,
                      horizontal ? x0 + l : x0, horizontal ? y0 : y0 + l);
        c += buf;
        if (i % 7 == 0) c += "0.2 w ";
    }
    for (int i = 0; i < 400; ++i) {
        std::snprintf(buf, sizeof buf, "0.6 0.6 0.6 rg %.2f %.2f %.2f 4 re f\n", x(rng), y(rng), len(rng));
        c += buf;
    }
    for (int i = 0; i < 300; ++i) {
        std::snprintf(buf, sizeof buf, "BT /F1 6 Tf %.2f %.2f Td (Raum %d  12.4 m2) Tj ET\n", x(rng), y(rng), i);
        c += buf;
    }
    c += "BT /F1 9 Tf 40 30 Td (Grundriss EG  M 1:100) Tj ET\n";
    return c;
}

struct Fixture {
    razad_test::TempDir dir;
    std::string plan;
    std::string jpeg;
    Fixture() {
        setenv("LOCALAPPDATA", dir.path().c_str(), 1);
        razad_test::PdfSpec spec;
        spec.pages.push_back(razad_test::pdf_page(dense_plan_content()));
        plan = razad_test::write_pdf((dir / "plan.pdf").string(), spec);
        // A photo-like picture: a gradient with noise, so that the JPEG is not trivially small.
        img::RgbaImage photo = razad_test::gradient(6000, 4000);
        std::mt19937 rng(3);
        for (std::size_t i = 0; i < photo.pixels.size(); ++i)
            if (i % 4 != 3) photo.pixels[i] = static_cast<std::uint8_t>(photo.pixels[i] ^ (rng() & 15));
        jpeg = razad_test::jpeg_file(photo, 88);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// With RAZAD_BENCH_SAVE=<folder>: the plan page as rendered (page and thumbnail) for looking at.
void save_pages() {
    const char* folder = std::getenv("RAZAD_BENCH_SAVE");
    if (!folder) return;
    auto pages = pdf::render(fixture().plan);
    if (!pages) return;
    razad_test::write_text(fs::path(folder) / "plan-page.png", pages->pages[0].png);
    razad_test::write_text(fs::path(folder) / "plan-thumb.png", img::encode_png(pages->pages[0].thumb).value_or(""));
}

// PDFium's own work for the page: bind, open, load and render into a bitmap at 3000 px.
void render_bare(const std::string& path) {
    auto bound = pdf::bind();
    auto doc = pdf::Document::open(*bound, path);
    const auto& fn = bound->fn();
    pdf::Page page(*bound, fn.FPDF_LoadPage(doc->get(), 0));
    const int w = 2120, h = 3000;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
    auto bitmap = fn.FPDFBitmap_CreateEx(w, h, veriroz_razad::pdfium::FPDFBitmap_BGRA, pixels.data(), w * 4);
    fn.FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFFul);
    fn.FPDF_RenderPageBitmap(bitmap, page.get(), 0, 0, w, h, 0, 0x11);
    fn.FPDFBitmap_Destroy(bitmap);
    benchmark::DoNotOptimize(pixels.data());
}

void BM_RenderBare(benchmark::State& state) {
    for (auto _ : state) render_bare(fixture().plan);
}
BENCHMARK(BM_RenderBare)->Unit(benchmark::kMillisecond)->MinTime(3)->MeasureProcessCPUTime();

// The whole job: the same, plus PNG encoding and the thumbnail.
void BM_RenderPages(benchmark::State& state) {
    const std::string& path = fixture().plan;
    for (auto _ : state) {
        auto pages = pdf::render(path);
        if (!pages) state.SkipWithError(pages.error().c_str());
        else state.counters["png_bytes"] = static_cast<double>(pages->pages.front().png.size());
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_RenderPages)->Unit(benchmark::kMillisecond)->MinTime(3)->MeasureProcessCPUTime();

// The CPU time (ms) and the page faults of the helper programs this process runs (the PDF helper).
std::pair<double, double> helpers_cpu_and_faults() {
    double cpu = 0, faults = 0;
    for (const int pid : razad_test::child_processes()) {
        const std::vector<std::string> f = razad_test::process_stat(pid);
        if (f.size() <= 12) continue;
        cpu += (std::stod(f[11]) + std::stod(f[12])) * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
        faults += std::stod(f[7]) + std::stod(f[9]);
    }
    return {cpu, faults};
}

// Both in turn within every iteration, so that a change in the machine's load hits both alike:
// the counters give what the job adds to the bare render, in CPU time (of this process and of the
// PDF helper that does the job), in wall time and in page faults (each first touch of fresh memory
// costs the kernel's time too).
void BM_RenderOverhead(benchmark::State& state) {
    const std::string& path = fixture().plan;
    struct Sample {
        double cpu, wall, faults;
    };
    auto now = [] {
        timespec cpu{}, wall{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        clock_gettime(CLOCK_MONOTONIC, &wall);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto [helper_cpu, helper_faults] = helpers_cpu_and_faults();
        auto ms = [](const timespec& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6; };
        return Sample{ms(cpu) + helper_cpu, ms(wall),
                      static_cast<double>(usage.ru_minflt + usage.ru_majflt) + helper_faults};
    };
    Sample bare{0, 0, 0}, job{0, 0, 0};
    auto add = [](Sample& sum, const Sample& from, const Sample& to) {
        sum.cpu += to.cpu - from.cpu;
        sum.wall += to.wall - from.wall;
        sum.faults += to.faults - from.faults;
    };
    for (auto _ : state) {
        const Sample t0 = now();
        render_bare(path);
        const Sample t1 = now();
        auto pages = pdf::render(path);
        add(bare, t0, t1);
        add(job, t1, now());
        if (!pages) state.SkipWithError(pages.error().c_str());
        benchmark::DoNotOptimize(pages);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_cpu_ms"] = bare.cpu / n;
    state.counters["job_cpu_ms"] = job.cpu / n;
    state.counters["added_cpu_%"] = (job.cpu / bare.cpu - 1) * 100;
    state.counters["bare_wall_ms"] = bare.wall / n;
    state.counters["job_wall_ms"] = job.wall / n;
    state.counters["added_wall_%"] = (job.wall / bare.wall - 1) * 100;
    state.counters["bare_faults"] = bare.faults / n;
    state.counters["job_faults"] = job.faults / n;
}
BENCHMARK(BM_RenderOverhead)->Unit(benchmark::kMillisecond)->MinTime(5)->MeasureProcessCPUTime();

// The parts of what we add, on the rendered page: the PNG and the thumbnail.
const img::RgbaImage& page_image() {
    static const img::RgbaImage image = [] {
        auto pages = pdf::render(fixture().plan);
        return pages ? img::decode(pages->pages.front().png).value_or(img::RgbaImage{}) : img::RgbaImage{};
    }();
    return image;
}

void BM_PagePng(benchmark::State& state) {
    const img::RgbaImage& page = page_image();  // made once, outside the measured loop
    for (auto _ : state) {
        auto png = img::encode_png(page);
        if (!png) state.SkipWithError(png.error().c_str());
        else state.counters["png_bytes"] = static_cast<double>(png->size());
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_PagePng)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();

void BM_PageThumbnail(benchmark::State& state) {
    const img::RgbaImage& page = page_image();
    for (auto _ : state) benchmark::DoNotOptimize(img::resize(page, page.width * pdf::kThumbSide / page.height, pdf::kThumbSide));
}
BENCHMARK(BM_PageThumbnail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// poppler's pdftoppm writing a PNG with the same longer side (3000 px on 842 pt).
void BM_Pdftoppm(benchmark::State& state) {
    const std::string out = (fixture().dir / "poppler").string();
    char dpi[16];
    std::snprintf(dpi, sizeof dpi, "%.4f", 3000.0 / 842 * 72);
    const char* argv[] = {"pdftoppm", "-r", dpi, "-png", "-singlefile", fixture().plan.c_str(), out.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("pdftoppm nicht vorhanden");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ReadVectors(benchmark::State& state) {
    for (auto _ : state) {
        auto page = veriroz_razad::pdf_vector::read(fixture().plan, 1);
        if (!page) state.SkipWithError(page.error().c_str());
        state.counters["strokes"] = static_cast<double>(page ? page->segs.size() : 0);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ReadVectors)->Unit(benchmark::kMillisecond)->MinTime(3);

// A page of short labels, each its own text object as CAD exports write them (room names with the
// drawing scale), and one line: reading it takes every label's text and box.
const std::string& labels_page(std::int64_t labels) {
    static std::map<std::int64_t, std::string> paths;
    auto it = paths.find(labels);
    if (it != paths.end()) return it->second;
    std::string c = "0.5 w 20 20 m 2000 20 l S\n";
    char buf[96];
    for (std::int64_t i = 0; i < labels; ++i) {
        std::snprintf(buf, sizeof buf, "BT /F1 4 Tf %.1f %.1f Td (Raum %lld 1:50) Tj ET\n", 20.0 + 15.0 * static_cast<double>(i % 130),
                      40.0 + 15.0 * static_cast<double>(i / 130), static_cast<long long>(i));
        c += buf;
    }
    razad_test::PdfSpec spec;
    spec.pages.push_back(razad_test::pdf_page(c, 2020, 2020));
    const std::string name = "labels-" + std::to_string(labels) + ".pdf";
    return paths.emplace(labels, razad_test::write_pdf((fixture().dir / name).string(), spec)).first->second;
}

void BM_ReadLabels(benchmark::State& state) {
    const std::string& path = labels_page(state.range(0));
    for (auto _ : state) {
        auto page = veriroz_razad::pdf_vector::read(path, 1);
        if (!page) state.SkipWithError(page.error().c_str());
        state.counters["texts"] = static_cast<double>(page ? page->texts.size() : 0);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ReadLabels)->Arg(2'000)->Arg(8'000)->Arg(16'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page whose form draws itself twice, the name looked up in the page's resources: the PDF
// library would parse it ever deeper. Reading its line work and rendering it are refused; the
// counters give the peak memory of this process and of the helpers that did the work.
const std::string& self_drawing() {
    static const std::string path = [] {
        razad_test::PdfPageSpec page = razad_test::pdf_page("/X0 Do", 842, 595);
        page.forms.push_back({"q /X0 Do Q q /X0 Do Q 0 0 m 10 10 l S", {1, 0, 0, 1, 0, 0}, false});
        razad_test::PdfSpec spec;
        spec.pages.push_back(page);
        return razad_test::write_pdf((fixture().dir / "self-drawing.pdf").string(), spec);
    }();
    return path;
}

void peak_memory(benchmark::State& state) {
    rusage self{}, helpers{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &helpers);
    state.counters["peak_mb"] = static_cast<double>(self.ru_maxrss) / 1024;
    state.counters["helper_peak_mb"] = static_cast<double>(helpers.ru_maxrss) / 1024;
}

template <class Job>
void refused(benchmark::State& state, Job job) {
    for (auto _ : state) {
        auto result = job(self_drawing());
        if (result) state.SkipWithError("die Seite wurde gelesen");
        benchmark::DoNotOptimize(result);
    }
    peak_memory(state);
}

void BM_ReadSelfDrawingForm(benchmark::State& state) {
    refused(state, [](const std::string& path) { return veriroz_razad::pdf_vector::read(path, 1); });
}
BENCHMARK(BM_ReadSelfDrawingForm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderSelfDrawingForm(benchmark::State& state) {
    refused(state, [](const std::string& path) { return pdf::render(path); });
}
BENCHMARK(BM_RenderSelfDrawingForm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeJpegInto4096(benchmark::State& state) {
    for (auto _ : state) {
        auto image = img::decode_into(fixture().jpeg, 4096, 4096);
        if (!image) state.SkipWithError(image.error().c_str());
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeJpegInto4096)->Unit(benchmark::kMillisecond)->MinTime(3);

// Decoding at full size, then fitting: what `decode_into` saves.
void BM_DecodeJpegThenFit(benchmark::State& state) {
    for (auto _ : state) {
        auto image = img::decode(fixture().jpeg);
        auto fitted = img::fit_into(std::move(image).value(), 4096, 4096);
        benchmark::DoNotOptimize(fitted);
    }
}
BENCHMARK(BM_DecodeJpegThenFit)->Unit(benchmark::kMillisecond)->MinTime(3);

// A plain turbojpeg decode of the whole picture to RGBA, into a new buffer as every decode needs.
void BM_TurboJpegPlain(benchmark::State& state) {
    const std::string& jpeg = fixture().jpeg;
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        std::vector<std::uint8_t> pixels(std::size_t{6000} * 4000 * 4);
        tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), pixels.data(), 6000, 0, 4000,
                      TJPF_RGBA, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(tj);
}
BENCHMARK(BM_TurboJpegPlain)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    save_pages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
