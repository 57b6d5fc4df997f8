// The memory a large offline copy costs the running program: the benchmark project of 2,000
// measuring points (two measurements of 200 timeline entries each) and 5,000 walls, checked out
// into the offline store of a temporary APPDATA.
//
// Each case runs in a process of its own, started afresh from this program with the heap set up as
// the program sets it up, so that one case's freed memory never counts for the next:
// - Idle: the application with its GUI, nothing listed (what every case costs anyway);
// - ListCopies: the offline copies listed as offline work lists them for the projects tab;
// - OpenInEditor: the copy then opened in the floor-plan editor, with frames drawn on its tab.
// Counters: the process's peak resident memory ("peak_MB") and what stays resident at the end
// ("rss_MB"), both in MB; "json_MB" is the size of the copy's JSON.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/sync/offline.h"
#include "app_frames.h"
#include "large_project.h"
#include "planer/editor/lib.h"
#include "platform/memory.h"
#include "shared/json.h"

extern char** environ;

namespace offline = veriroz_razad::offline;
namespace fs = std::filesystem;

namespace {

constexpr const char* kServer = "https://razad.example.ch";
constexpr const char* kUser = "anna";
constexpr const char* kCaseFlag = "--memory-case=";

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when missing.
long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The case process

int run_case(const std::string& name, const fs::path& root) {
    razad_bench::AppFrames frames;
    veriroz_razad::app::RazadApp& app = *frames.app;
    // The store the measuring process filled, under the same key.
    ::setenv("APPDATA", (root / "roaming").c_str(), 1);
    frames.frame();
    if (name != "Idle") {
        app.login_server = kServer;
        app.login_user = kUser;
        app.start_offline();
        if (app.offline_copies.size() != 1) return 3;
        for (int i = 0; i < 3; ++i) frames.frame();
    }
    if (name == "OpenInEditor") {
        app.select_now(app.projects.front().id);
        app.tab = veriroz_razad::app::Tab::Grundriss;
        // The worker's answers (the plan) come back over a few frames.
        for (int i = 0; i < 60; ++i) {
            frames.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (app.editor.project_id != app.projects.front().id || app.editor.walls.size() == 0) return 4;
    }
    std::ofstream(root / ("rss-" + name)) << status_kb("VmHWM") << ' ' << status_kb("VmRSS") << '\n';
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The measuring process

struct Store {
    razad_test::TempDir dir;
    std::size_t json_bytes = 0;

    Store() {
        ::setenv("APPDATA", (dir / "roaming").c_str(), 1);
        ::setenv("LOCALAPPDATA", (dir / "local").c_str(), 1);
        offline::OfflineProject copy;
        copy.project = razad_bench::large_project(2000, 5000);
        copy.client_api = 24;
        copy.checked_out_at = "2024-03-02T18:00:00Z";
        copy.set_base(1234);
        json_bytes = razad_shared::json::compact(copy).size();
        if (!offline::OfflineStore::open(kServer, kUser)->save(copy).ok()) std::abort();
    }
};

Store& store() {
    static Store s;
    return s;
}

void Case(benchmark::State& state, const std::string& name) {
    Store& s = store();
    const std::string flag = kCaseFlag + name;
    const std::string root = s.dir.path().string();
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(flag.c_str()), const_cast<char*>(root.c_str()),
                    nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("Start fehlgeschlagen");
            return;
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("Fall fehlgeschlagen: " + std::to_string(WEXITSTATUS(status))).c_str());
            return;
        }
    }
    // The process's own figures: the peak the system counts for a started process also holds what
    // the starting one had resident.
    long peak_kb = 0, rss_kb = 0;
    std::ifstream(s.dir / ("rss-" + name)) >> peak_kb >> rss_kb;
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
    state.counters["rss_MB"] = static_cast<double>(rss_kb) / 1024.0;
    state.counters["json_MB"] = static_cast<double>(s.json_bytes) / 1e6;
}

}  // namespace

BENCHMARK_CAPTURE(Case, Idle, std::string("Idle"))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Case, ListCopies, std::string("ListCopies"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Case, OpenInEditor, std::string("OpenInEditor"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], kCaseFlag, std::strlen(kCaseFlag)) == 0) {
        razad_platform::keep_freed_memory();
        return run_case(argv[1] + std::strlen(kCaseFlag), argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
