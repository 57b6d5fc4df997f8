// Costs of what runs every frame: a settings read from the cache, the login backdrop and a line
// chart with many points, drawn on an ImGui context without a renderer.
#include <benchmark/benchmark.h>
#include <imgui.h>


#include "basis/chart.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "support/support.h"

namespace {

void SettingsLoadFromCache(benchmark::State& state) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_basis::settings::Settings s;
    s.sender_favorites = std::vector<std::string>(50, "0102ABCD");
    s.sender_eeps = {{"0102ABCD", "A5-02-05"}, {"FFB20001", "F6-02-01"}};
    razad_basis::settings::Settings::save(s);
    for (auto _ : state) benchmark::DoNotOptimize(razad_basis::settings::Settings::load());
}
BENCHMARK(SettingsLoadFromCache);

// One frame on a fresh headless context with the theme installed.
class Frame {
public:
    Frame() : context_(ImGui::CreateContext()) {
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().DisplaySize = {1280, 820};
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        razad_basis::theme::install(razad_basis::theme::ThemeMode::Dark);
    }
    ~Frame() { ImGui::DestroyContext(context_); }
    template <class F>
    void run(F&& body) {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::GetIO().MousePos = {640, 300};
        ImGui::NewFrame();
        ImGui::Begin("screen");
        body();
        ImGui::End();
        ImGui::Render();
    }

private:
    ImGuiContext* context_;
};

void LoginBackdropFrame(benchmark::State& state) {
    Frame frame;
    for (auto _ : state)
        frame.run([] { razad_basis::theme::dbm_background(ImGui::GetBackgroundDrawList(), {0, 0}, {1280, 820}); });
}
BENCHMARK(LoginBackdropFrame);

void LineChartFrame(benchmark::State& state) {
    razad_basis::chart::Series series{"Temperatur", "°C", {}};
    for (int i = 0; i < state.range(0); ++i)
        series.points.push_back({"12:00:00", static_cast<double>(i), 20 + (i % 17) * 0.1});
    Frame frame;
    for (auto _ : state) frame.run([&] { razad_basis::chart::line_chart(series, IM_COL32(37, 99, 235, 255), 120); });
}
BENCHMARK(LineChartFrame)->Arg(100)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
