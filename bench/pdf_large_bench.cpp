// The large files users bring as plans, rendered for the plan import and read for their walls
// through the PDF helper at the program's own memory bound: scanned plans up to A0 at 300 dpi and
// A1 at 600 dpi in colour, an A1 sheet of four large pictures, forty scanned pages in one file, CAD
// sheets at the reader's label cap, and one kept helper taking a CAD sheet, a large scan and small
// scans in turn. The files are written at the start into a private temporary folder (some seconds
// each, about 600 MB in all); a run takes some minutes, so these stand apart from pdf_bench:
//
//   ninja -C build/release bench_pdf_large_bench && build/release/bench_pdf_large_bench
//
// Counters: the pages drawn, those of them drawn whole (every picture on them drawn), the seconds
// per page, and the helper's peak memory while the job ran, resident and mapped (what its bound
// counts), sampled every 5 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "app/report/pdf.h"
#include "app/report/pdf_helper.h"
#include "app/report/pdf_vector.h"
#include "support/large_pdf.h"
#include "support/support.h"

namespace {

namespace pdf = veriroz_razad::pdf;
using razad_test::ScanPdf;

razad_test::TempDir& folder() {
    static razad_test::TempDir dir;
    return dir;
}

// The files by name, each written when first asked for.
const std::string& file(const std::string& name) {
    static std::map<std::string, std::string> paths;
    if (auto it = paths.find(name); it != paths.end()) return it->second;
    const std::string path = (folder() / (name + ".pdf")).string();
    static const std::map<std::string, std::function<void(const std::string&)>> writers = {
        {"a1-600-rgb-dct", [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{14032, 19866, true, true}); }},
        {"a0-300-rgb-dct",
         [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{9933, 14043, true, true, 85, 1, 1, 841, 1189}); }},
        {"a1-300-rgb-dct-10p",
         [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{7016, 9933, true, true, 85, 10}); }},
        {"a1-4img-rgb-dct",
         [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{5000, 3500, true, true, 85, 1, 4, 841, 594}); }},
        {"a3-300-grey-dct-40p",
         [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{4961, 3508, false, true, 85, 40, 1, 420, 297}); }},
        {"a1-300-rgb-flate",
         [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{7016, 9933, true, false}); }},
        {"small-grey-flate",
         [](const std::string& p) { razad_test::write_scan_pdf(p, ScanPdf{1400, 1000, false, false, 85, 1, 1, 594, 420}); }},
        {"cad-200k", [](const std::string& p) { razad_test::write_pdf(p, razad_test::cad_labels_pdf(200'000, 30'000)); }},
        {"cad-150k", [](const std::string& p) { razad_test::write_pdf(p, razad_test::cad_labels_pdf(150'000, 30'000)); }},
    };
    writers.at(name)(path);
    return paths.emplace(name, path).first->second;
}

long status_kb(int pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (in >> word)
        if (word == key) {
            long kb = 0;
            in >> kb;
            return kb;
        }
    return 0;
}

// The helper's largest resident and mapped memory while one lives, sampled every 5 ms.
class PeakMemory {
public:
    PeakMemory() : sampler_([this] {
        while (!done_) {
            for (const int pid : razad_test::child_processes()) {
                resident_ = std::max(resident_.load(), status_kb(pid, "VmRSS:"));
                mapped_ = std::max(mapped_.load(), status_kb(pid, "VmData:"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }) {}
    ~PeakMemory() { stop(); }
    void stop() {
        done_ = true;
        if (sampler_.joinable()) sampler_.join();
    }
    void count(benchmark::State& state) {
        stop();
        state.counters["helper_peak_rss_mb"] = static_cast<double>(resident_) / 1024;
        state.counters["helper_peak_data_mb"] = static_cast<double>(mapped_) / 1024;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> resident_{0}, mapped_{0};
    std::thread sampler_;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void render_file(benchmark::State& state, const std::string& name) {
    const std::string& path = file(name);
    for (auto _ : state) {
        PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        auto pages = pdf::render(path);
        const double seconds = seconds_since(start);
        peak.count(state);
        if (!pages) {
            state.SkipWithError(pages.error().c_str());
            break;
        }
        if (pages->failed) state.SetLabel(*pages->failed);
        int whole = 0;
        for (const razad_basis::PdfPage& page : pages->pages) whole += razad_test::inked_quarters(page.thumb) == 4;
        state.counters["pages"] = static_cast<double>(pages->pages.size());
        state.counters["pages_whole"] = whole;
        state.counters["s_per_page"] = seconds / static_cast<double>(pages->pages.size());
    }
}

void read_file(benchmark::State& state, const std::string& name) {
    const std::string& path = file(name);
    for (auto _ : state) {
        PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        auto page = veriroz_razad::pdf_vector::read(path, 1);
        const double seconds = seconds_since(start);
        peak.count(state);
        if (!page) {
            state.SkipWithError(page.error().c_str());
            break;
        }
        state.counters["texts"] = static_cast<double>(page->texts.size());
        state.counters["s_per_page"] = seconds;
    }
}

// One kept helper: the line work of a CAD sheet of 150,000 labels, an A1 colour scan, a small
// scan three times; every page drawn whole.
void BM_KeptHelper(benchmark::State& state) {
    const std::string& cad = file("cad-150k");
    const std::vector<std::string> scans = {file("a1-300-rgb-flate"), file("small-grey-flate"), file("small-grey-flate"),
                                            file("small-grey-flate")};
    for (auto _ : state) {
        PeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        int whole = 0;
        if (!veriroz_razad::pdf_vector::read(cad, 1)) state.SkipWithError("CAD-Seite nicht gelesen");
        for (const std::string& scan : scans) {
            auto pages = pdf::render(scan);
            whole += pages && razad_test::inked_quarters(pages->pages.front().thumb) == 4;
        }
        state.counters["s_per_page"] = seconds_since(start) / 5;
        state.counters["pages_whole"] = whole;
        peak.count(state);
    }
}

}  // namespace

int main(int argc, char** argv) {
    razad_test::ScopedEnv local("LOCALAPPDATA", folder().path().string());
    for (const char* name : {"a1-600-rgb-dct", "a0-300-rgb-dct", "a1-300-rgb-dct-10p", "a1-4img-rgb-dct",
                             "a3-300-grey-dct-40p", "a1-300-rgb-flate", "cad-200k"})
        benchmark::RegisterBenchmark(("BM_Render/" + std::string(name)).c_str(), render_file, std::string(name))
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ReadVectors/cad-200k", read_file, std::string("cad-200k"))
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_KeptHelper", BM_KeptHelper)->Unit(benchmark::kSecond)->Iterations(1);
    std::printf("PDF helper memory bound: %zu MB\n", pdf::page_memory() >> 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
