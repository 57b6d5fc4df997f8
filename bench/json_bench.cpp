// Reading and writing a large project-like record document through the record layer, next to a
// plain nlohmann-json parse and dump of the same text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/json.h"
#include "shared/json_read.h"

namespace {

using namespace razad_shared::json;

enum class Level { Original, Level1, Level2, Other };
// The names stand in enumerator order, so a new enumerator needs its name at the same position and
// a larger array. The parameter is unnamed because only its type counts: it picks this overload
// among the three json_names functions.
constexpr auto json_names(Level) { return std::array<std::string_view, 4>{"original", "level1", "level2", "other"}; }
enum class Material { Drywall, Glass, Wood, Brick, Concrete, Steel };
constexpr auto json_names(Material) {
    return std::array<std::string_view, 6>{"drywall", "glass", "wood", "brick", "concrete", "steel"};
}
enum class Mode { Continuous, Single, Window5s };
constexpr auto json_names(Mode) { return std::array<std::string_view, 3>{"continuous", "single", "window5s"}; }

// make_project fills this aggregate from a braced list by position, so the member order here and
// the value order there have to change together.
struct Sample {
    std::uint64_t t = 0;
    std::int32_t rssi = 0;
    Level level = Level::Original;
    std::uint8_t subtel = 1;
    bool operator==(const Sample&) const = default;
    // Ties each JSON key to a member through a member pointer, with an optional flag as third
    // argument. A member that is not listed here has no key.
    static constexpr auto json_fields() {
        return std::tuple{field("t", &Sample::t, required), field("rssi", &Sample::rssi, required),
                          field("level", &Sample::level, skip_default), field("subtel", &Sample::subtel)};
    }
};

// Also filled by position: count, min_dbm, max_dbm, avg_dbm. Swapping min_dbm and max_dbm would
// still compile and silently exchange the two values.
struct HopStats {
    std::uint32_t count = 0;
    std::int32_t min_dbm = 0;
    std::int32_t max_dbm = 0;
    double avg_dbm = 0;
    bool operator==(const HopStats&) const = default;
    static constexpr auto json_fields() {
        return std::tuple{field("count", &HopStats::count), field("min_dbm", &HopStats::min_dbm),
                          field("max_dbm", &HopStats::max_dbm), field("avg_dbm", &HopStats::avg_dbm)};
    }
};

// make_project never sets ignored, manual_dbm or mode, so these three keep their defaults
// throughout the benchmark data.
struct Measurement {
    std::string origin_id;
    HopStats direct, level1, level2;
    std::uint32_t ignored = 0;
    std::vector<Sample> timeline;
    std::optional<std::int32_t> manual_dbm;
    Mode mode = Mode::Continuous;
    std::optional<std::string> eep;
    std::optional<std::string> receiver;
    bool operator==(const Measurement&) const = default;
    static constexpr auto json_fields() {
        return std::tuple{field("origin_id", &Measurement::origin_id, required),
                          field("direct", &Measurement::direct),
                          field("level1", &Measurement::level1, skip_default),
                          field("level2", &Measurement::level2, skip_default),
                          field("ignored", &Measurement::ignored, skip_default),
                          field("timeline", &Measurement::timeline, skip_default),
                          field("manual_dbm", &Measurement::manual_dbm, skip_default),
                          field("mode", &Measurement::mode, skip_default),
                          field("eep", &Measurement::eep, skip_default),
                          field("receiver", &Measurement::receiver, skip_default)};
    }
};

struct Point {
    std::string id;
    std::string label;
    double x = 0, y = 0;
    std::optional<std::string> floor_id;
    std::optional<std::int32_t> best_rssi_dbm;
    std::optional<std::string> note;
    std::vector<Measurement> measurements;
    bool operator==(const Point&) const = default;
    // best_rssi_dbm and note are optional like floor_id but carry no skip_default flag.
    // make_project leaves note empty on four of five points.
    static constexpr auto json_fields() {
        return std::tuple{field("id", &Point::id, required),     field("label", &Point::label),
                          field("x", &Point::x, required),       field("y", &Point::y, required),
                          field("floor_id", &Point::floor_id, skip_default),
                          field("best_rssi_dbm", &Point::best_rssi_dbm),
                          field("note", &Point::note),
                          field("measurements", &Point::measurements, skip_default)};
    }
};

struct Wall {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Material material = Material::Brick;
    std::optional<std::string> floor_id;
    std::optional<std::string> group;
    bool filled = false;
    std::optional<std::string> type_id;
    std::optional<double> thickness_m;
    bool operator==(const Wall&) const = default;
    static constexpr auto json_fields() {
        return std::tuple{field("x1", &Wall::x1, required),         field("y1", &Wall::y1, required),
                          field("x2", &Wall::x2, required),         field("y2", &Wall::y2, required),
                          field("material", &Wall::material, required),
                          field("floor_id", &Wall::floor_id, skip_default),
                          field("group", &Wall::group, skip_default),
                          field("filled", &Wall::filled, skip_default),
                          field("type_id", &Wall::type_id, skip_default),
                          field("thickness_m", &Wall::thickness_m, skip_default)};
    }
};

struct Project {
    std::string id;
    std::string name;
    std::string customer;
    std::int32_t threshold_dbm = -85;
    std::vector<Point> points;
    std::vector<Wall> walls;
    bool operator==(const Project&) const = default;
    static constexpr auto json_fields() {
        return std::tuple{field("id", &Project::id, required),     field("name", &Project::name),
                          field("customer", &Project::customer),   field("threshold_dbm", &Project::threshold_dbm),
                          field("points", &Project::points),       field("walls", &Project::walls)};
    }
};

Project make_project() {
    // The fixed seed repeats the same engine sequence in every run. All random values come from
    // this one engine, so adding, removing or moving a draw changes every value drawn after it.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> frac(0.0, 1.0);
    // Both bounds are included, giving -98 to -40, while frac above excludes its upper bound 1.0.
    std::uniform_int_distribution<int> dbm(-98, -40);
    Project p;
    p.id = "3f6c1a2e-9b4d-4e1f-8a7c-2d5e6f708192";
    p.name = "Überbauung Seeblick, Haus B – Messung „Erdgeschoss“";
    p.customer = "Muster AG";
    // 3000 points with 2 measurements of 200 samples make 1,200,000 samples, the bulk of the
    // document.
    for (int i = 0; i < 3000; ++i) {
        Point pt;
        pt.id = "p-" + std::to_string(100000 + i);
        pt.label = "Messpunkt " + std::to_string(i + 1);
        pt.x = frac(rng);
        pt.y = frac(rng);
        pt.floor_id = "f-" + std::to_string(i % 4);
        pt.best_rssi_dbm = dbm(rng);
        // The line break has to be escaped in JSON and the umlaut is not ASCII, so the string
        // paths get more than plain letters to handle. Every fifth point, 600 in all, has this
        // note.
        if (i % 5 == 0) pt.note = "Hinter der Tür\nzum Keller";
        for (int m = 0; m < 2; ++m) {
            Measurement ms;
            ms.origin_id = "o-" + std::to_string(m);
            // The cast is required, because a braced list rejects the narrowing from a
            // non-constant int. For m = 1 this gives a count of 151 and an average of -68.25.
            ms.direct = {static_cast<std::uint32_t>(150 + m), -80, -55, -67.25 - m};
            // Only the second measurement has level1 values; the first keeps a default HopStats,
            // and level2 stays default in both.
            if (m == 1) ms.level1 = {12, -90, -70, -81.5};
            // Both measurements of a point start from the same time, as t is set anew for each m.
            // The next point starts 60000 later.
            std::uint64_t t = 1715933000000ull + static_cast<std::uint64_t>(i) * 60000;
            for (int s = 0; s < 200; ++s) {
                // Steps are 1000 to 1499, so times rise strictly within a timeline. A timeline
                // spans at least 200000, longer than the 60000 between points, so those of
                // neighbouring points overlap.
                t += 1000 + static_cast<std::uint64_t>(rng() % 500);
                // Braced lists are evaluated left to right, which fixes the order of the three
                // draws. The remainder by 3 yields Original, Level1 or Level2, never Other, and
                // subtel runs from 1 to 3.
                ms.timeline.push_back({t, dbm(rng), static_cast<Level>(rng() % 3), static_cast<std::uint8_t>(1 + rng() % 3)});
            }
            ms.eep = "A5-02-05";
            ms.receiver = "ZOD300 USB";
            pt.measurements.push_back(std::move(ms));
        }
        p.points.push_back(std::move(pt));
    }
    for (int i = 0; i < 8000; ++i) {
        Wall w;
        w.x1 = frac(rng);
        w.y1 = frac(rng);
        w.x2 = frac(rng);
        w.y2 = frac(rng);
        w.material = static_cast<Material>(rng() % 6);
        w.floor_id = "f-" + std::to_string(i % 4);
        // Ten consecutive grouped walls share a group: i = 0, 3, ... 27 give g-0, and i = 30
        // starts g-1.
        if (i % 3 == 0) w.group = "g-" + std::to_string(i / 30);
        w.filled = i % 7 == 0;
        if (i % 2 == 0) w.type_id = "sia-mauerwerk";
        if (i % 4 == 0) w.thickness_m = 0.125 * (1 + i % 4);
        p.walls.push_back(std::move(w));
    }
    return p;
}

// Built on the first call and then shared, because the library may call a benchmark function
// several times while it settles the iteration count.
const Project& project() {
    static const Project p = make_project();
    return p;
}

// The first call also builds the project. Both read benchmarks fetch the text before their loop,
// so neither step is timed.
const std::string& text() {
    static const std::string t = compact(project());
    return t;
}

// Call this after the timed loop, since it multiplies the final iteration count by the text size.
// The writers are also credited with the size of text(), not with the length of their own output,
// and MB means 1,000,000 bytes.
void count_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text().size()));
    state.counters["MB"] = static_cast<double>(text().size()) / 1e6;
}

void BM_RecordRead(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        auto p = from_text<Project>(t);
        if (!p.ok()) state.SkipWithError(p.error().c_str());
        // Keeps the result observable so that the read can't be optimized away. p is destroyed at
        // the end of each iteration, so freeing the records is part of the measured time.
        benchmark::DoNotOptimize(p);
    }
    count_bytes(state);
}

void BM_RecordWrite(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        std::string out = compact(p);
        benchmark::DoNotOptimize(out);
    }
    count_bytes(state);
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        // Builds a generic value tree rather than typed records. No check is needed as in
        // BM_RecordRead, because parse throws on malformed text by default.
        auto v = nlohmann::json::parse(t);
        benchmark::DoNotOptimize(v);
    }
    count_bytes(state);
}

void BM_NlohmannDump(benchmark::State& state) {
    // Parsed once before the loop, so only dump is timed.
    const nlohmann::json v = nlohmann::json::parse(text());
    for (auto _ : state) {
        std::string out = v.dump();
        benchmark::DoNotOptimize(out);
    }
    count_bytes(state);
}

// Each read or write through the record layer is followed by its nlohmann counterpart, and each
// runs for at least two seconds of measured time.
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
