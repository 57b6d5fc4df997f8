// The API client on loopback: the worker's round trip for a small JSON call, and a 64 MiB download
// read with and without progress counting.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/api/transfer.h"
#include "support/api_server.h"

namespace http = veriroz_razad::http;
namespace api = veriroz_razad::api;
namespace transfer = veriroz_razad::transfer;

namespace {

// One size serves as the body length, the read limit and the bytes counted per iteration: 64 ×
// 1,048,576 = 67,108,864. The served body therefore fits the limit exactly.
constexpr std::size_t kPlan = 64u << 20;

// Both statics are set up on the first call, so the two answers are registered once, before any
// caller gets the reference, and all benchmarks here share one server.
razad_test::ApiServer& server() {
    static razad_test::ApiServer s;
    static bool ready = [] {
        s.answer("GET", "/plan", razad_test::Reply::bytes(std::make_shared<const std::string>(kPlan, 'p')));
        s.answer("GET", "/api/groups", razad_test::Reply::json(200, nlohmann::json::parse(R"([{"id":"g-1","name":"Team"}])")));
        return true;
    }();
    (void)ready;
    return s;
}

// Client and progress are created once, ahead of the timing; each iteration sends a new call and
// reads the whole body. A failed send ends the run before a byte rate is set.
void download(benchmark::State& state, bool counted) {
    auto client = api::make_client();
    auto progress = transfer::TransferProgress::create();
    for (auto _ : state) {
        http::Call call(http::Method::Get, server().base() + "/plan");
        call.limit = http::Limit::Transfer;
        auto answer = client->send(std::move(call));
        if (!answer) {
            state.SkipWithError(answer.error().c_str());
            return;
        }
        if (counted) {
            // The guard stays in scope until the read is over. Without a content length the total
            // passed is 0.
            auto guard = progress->begin(transfer::TransferKind::Download, answer->content_length().value_or(0));
            auto bytes = transfer::read_with_progress(*answer, progress->done, kPlan);
            benchmark::DoNotOptimize(bytes);
        } else {
            auto bytes = answer->read_all(kPlan);
            benchmark::DoNotOptimize(bytes);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPlan));
}

// One small JSON request through the worker thread and back, as the frame loop sees it.
void BM_WorkerRoundTrip(benchmark::State& state) {
    // The thread is started outside the loop, so its start is not part of the round trip.
    api::ApiWorker worker = api::ApiWorker::spawn();
    api::Session session;
    session.base = server().base();
    session.token = "tok";
    for (auto _ : state) {
        // Only one request is under way at a time, so the next response received belongs to it.
        worker.send(api::Request::LoadGroups{session});
        auto answer = worker.responses.recv();
        if (!answer || !std::get<api::Response::Groups>(answer->v).result) {
            state.SkipWithError("keine Antwort");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// The benchmark thread mostly waits for the worker, which its own CPU time would not show; hence
// real time.
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Download64MiB_Counted(benchmark::State& state) { download(state, true); }
void BM_Download64MiB_Plain(benchmark::State& state) { download(state, false); }

BENCHMARK(BM_Download64MiB_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Download64MiB_Counted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
