// The merge of the server's changes into a large kept copy, and the refresh of a long project list.
//
// Merge: the benchmark project of 2,000 measuring points (two measurements of 200 timeline entries
// each) and 5,000 walls; 1 % of its points and walls changed here, another 1 % changed on the server
// (a tenth of them on both sides, which become conflicts). The merge hashes only the local elements
// the changes name; `elem_hashes` of the same lists shows what hashing every element would cost
// (the copy record pays it once when it records its base).
//
// List refresh: 500 projects on the loopback server. The list through the cache (the server sends
// only ids and hashes, the projects come from the cache) is set against the whole list, which the
// same server sends with every project.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "app/sync/api_sync.h"
#include "basis/settings.h"
#include "large_project.h"
#include "platform/dirs.h"
#include "shared/delta.h"
#include "shared/hash.h"
#include "shared/json.h"
#include "support/api_server.h"

namespace api = veriroz_razad::api;
namespace delta = razad_shared::delta;
namespace model = razad_shared::model;

namespace {

struct MergeCase {
    delta::ElemHashes base;
    delta::Lists local;
    delta::ProjectDelta changes;

    MergeCase() {
        model::Project p = razad_bench::large_project(2000, 5000);
        delta::Lists original{p.walls, p.points, p.zones, p.floors, p.devices};
        base = delta::elem_hashes(original);
        local = original;
        // Here: every 100th point and wall from the first; on the server: every 100th from the 10th,
        // and every 1000th element changed on both sides.
        for (std::size_t i = 0; i < local.points.size(); i += 100) local.points[i].label += " (hier)";
        for (std::size_t i = 0; i < local.walls.size(); i += 100) local.walls[i].x1 = 0.5;
        std::uint64_t seq = 1;
        auto server_change = [&](delta::ElemKind kind, const std::string& id, const std::string& text) {
            changes.changes.push_back({kind, id, seq++, razad_shared::hash::fnv1a_hex(text), false, "ben", ""});
        };
        for (std::size_t i = 10; i < original.points.size(); i += 100) {
            model::MeasurementPoint pt = original.points[i];
            pt.note = "Server";
            server_change(delta::ElemKind::Point, pt.id, razad_shared::json::compact(pt));
            changes.points.push_back(std::move(pt));
        }
        for (std::size_t i = 10; i < original.walls.size(); i += 100) {
            model::Wall w = original.walls[i];
            w.y2 = 0.25;
            server_change(delta::ElemKind::Wall, w.id, razad_shared::json::compact(w));
            changes.walls.push_back(std::move(w));
        }
        for (std::size_t i = 0; i < original.walls.size(); i += 1000) {
            model::Wall w = original.walls[i];
            w.material = model::WallMaterial::Steel;
            server_change(delta::ElemKind::Wall, w.id, razad_shared::json::compact(w));
            changes.walls.push_back(std::move(w));
        }
        changes.seq = seq;
    }
};

MergeCase& merge_case() {
    static MergeCase c;
    return c;
}

void BM_Merge(benchmark::State& state) {
    MergeCase& c = merge_case();
    std::size_t marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        delta::Lists local = c.local;
        state.ResumeTiming();
        delta::Merged merged = delta::merge(c.base, std::move(local), c.changes);
        marks = merged.marks.size();
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        merged = {};  // freed outside the timing, as the copy was made outside it
        state.ResumeTiming();
    }
    state.counters["marks"] = static_cast<double>(marks);
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

void BM_ElemHashesOfTheSameLists(benchmark::State& state) {
    MergeCase& c = merge_case();
    for (auto _ : state) benchmark::DoNotOptimize(delta::elem_hashes(c.local));
}
BENCHMARK(BM_ElemHashesOfTheSameLists)->Unit(benchmark::kMillisecond);

struct ListCase {
    std::filesystem::path root = razad_platform::make_private_temp_dir().value();
    razad_test::ApiServer server;
    api::Session session;
    std::optional<veriroz_razad::http::Client> client;

    ListCase() {
        ::setenv("APPDATA", root.c_str(), 1);
        server.add_user({"u-1", "anna", "Richtig-Passwort-1", "Anna Muster", "technician", std::nullopt});
        for (int i = 0; i < 500; ++i) {
            model::Project p;
            p.id = "p-" + std::to_string(i);
            p.name = "Überbauung Sonnenhalde, Haus " + std::to_string(i);
            p.customer_name = "Muster Immobilien AG";
            p.address = "Bahnhofstrasse " + std::to_string(i) + ", 8001 Zürich";
            p.created_at = p.updated_at = "2025-01-01T00:00:00Z";
            p.floors = {model::Floor{"main", "EG", true, "eg.png", std::nullopt, 42.5, "ab12cd34"}};
            server.add_project(nlohmann::json::parse(razad_shared::json::compact(p)));
        }
        session.base = server.base();
        session.token = server.token_for("anna");
        session.user.id = "u-1";
        session.api_version = 24;
        client.emplace(api::make_client().value());
    }
    void delta_sync(bool on) {
        razad_basis::settings::Settings s;
        s.delta_sync = on;
        razad_basis::settings::Settings::save(s);
    }
};

ListCase& list_case() {
    static ListCase c;
    return c;
}

void list_refresh(benchmark::State& state, bool cached) {
    ListCase& c = list_case();
    c.delta_sync(cached);
    auto first = api::list_projects(*c.client, c.session);  // fills the cache
    if (!first || first->size() != 500) state.SkipWithError("Projektliste nicht geladen");
    for (auto _ : state) {
        auto list = api::list_projects(*c.client, c.session);
        if (!list) state.SkipWithError(list.error().c_str());
        benchmark::DoNotOptimize(list);
    }
}
void BM_ListRefreshFromCache(benchmark::State& state) { list_refresh(state, true); }
void BM_ListRefreshWhole(benchmark::State& state) { list_refresh(state, false); }
BENCHMARK(BM_ListRefreshFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRefreshWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
