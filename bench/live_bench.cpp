// Costs of the live tab: one whole frame of the application on the "Live-Messung" tab with a full
// telegram list (300 rows from 300 senders) and the statistics table open, and the telegram
// logger's write path (rows formatted, buffered and written to a real file).
#include <benchmark/benchmark.h>
#include <imgui_internal.h>

#include <cstdio>
#include <memory>

#include "app/stick/logger.h"
#include "app_frames.h"
#include "support/stick.h"

namespace {

namespace app = veriroz_razad::app;
using razad_shared::esp3::Erp1Telegram;

// Telegrams of the kinds a building sends: temperature, humidity, rocker, contact, energy.
Erp1Telegram telegram(std::uint32_t i) {
    static const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> kinds = {
        {0xA5, {0x00, 0x00, 0x64, 0x08}}, {0xA5, {0x00, 0x6E, 0x85, 0x08}}, {0xF6, {0x30}},
        {0xD5, {0x09}},                   {0xD0, {0x06, 0x50}}};
    const auto& [rorg, data] = kinds[i % kinds.size()];
    Erp1Telegram t = razad_test::make_telegram(rorg, data, rorg == 0xF6 ? 0x30 : 0x00);
    char sender[16];
    std::snprintf(sender, sizeof sender, "%08X", 0x01800000u + i);
    t.sender = sender;
    t.dbm = -50 - static_cast<std::int32_t>(i % 45);
    t.level = static_cast<std::uint8_t>(i % 3);
    if (i % 4 == 0)
        for (int s = 0; s < 3; ++s) t.subtelegrams.push_back({t.dbm - 3 * s, 0, 0, 0, 0});
    return t;
}

void LiveTabFrame(benchmark::State& state) {
    razad_bench::AppFrames frames;
    app::RazadApp& razad = *frames.app;
    razad.offline_mode = true;
    razad.tab = app::Tab::LiveMessung;
    for (std::uint32_t i = 0; i < 300; ++i)
        razad.live_telegrams.push_front({"12:00:00", telegram(i), frames.clock.now() + std::chrono::milliseconds(30 * i)});
    razad.selected_sender = razad.live_telegrams.front().telegram.sender;
    frames.clock.advance(std::chrono::seconds(9));
    frames.frame();
    // The statistics table open, as the user leaves it.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find("##live_left") != std::string_view::npos)
            w->StateStorage.SetInt(w->GetID("Empfangsstatistik je Sender (300)###live_stats"), 1);
    for (auto _ : state) frames.frame();
}
BENCHMARK(LiveTabFrame)->Unit(benchmark::kMillisecond);

void LoggerWrite(benchmark::State& state) {
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    std::vector<Erp1Telegram> telegrams;
    for (std::uint32_t i = 0; i < 64; ++i) telegrams.push_back(telegram(i));
    auto logger = veriroz_razad::logger::Logger::start(168);
    if (!logger) {
        state.SkipWithError(logger.error().c_str());
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const Erp1Telegram& t = telegrams[i++ % telegrams.size()];
        benchmark::DoNotOptimize(logger->write("12:00:00", t, t.rorg == 0xA5 ? std::optional<std::string_view>("A5-02-05")
                                                                               : std::nullopt));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    (void)std::move(*logger).finish();
}
BENCHMARK(LoggerWrite);

}  // namespace

BENCHMARK_MAIN();
