// The stick's byte stream through the ESP3 parser, profile lookup plus decoding per telegram, and
// the one parse of the embedded profile document.
#include <benchmark/benchmark.h>

#include <razad_embed/eep_json.h>

#include "shared/eep_db.h"
#include "shared/esp3.h"

namespace esp3 = razad_shared::esp3;
namespace eep_db = razad_shared::eep_db;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A realistic mix of whole frames: a 4BS sensor, a rocker switch, a sniffer's sub-telegram list.
Bytes stream_of(std::size_t size) {
    // Each frame is 6 header bytes, data, optional data and a closing checksum byte. The first has
    // lengths 0x000A and 0x07: 6 + 10 + 7 + 1 = 24 bytes. The others take 21 and 34, so one round
    // is 79 bytes.
    static const Bytes frames[] = {
        {0x55, 0x00, 0x0A, 0x07, 0x01, 0xEB, 0xA5, 0x00, 0x7D, 0x80, 0x08, 0x01,
         0x80, 0xA1, 0xB2, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x48, 0x00, 0x44},
        {0x55, 0x00, 0x07, 0x07, 0x01, 0x7A, 0xF6, 0x70, 0x00, 0x2A, 0x3B,
         0x4C, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x3C, 0x00, 0x2A},
        {0x55, 0x00, 0x09, 0x12, 0x03, 0x4E, 0xD2, 0x01, 0x02, 0x03, 0x01, 0x02, 0x03, 0x04, 0x30, 0x03, 0xFF,
         0xFF, 0xFF, 0xFF, 0x50, 0x00, 0x00, 0x00, 0x07, 0x3C, 0x30, 0x02, 0x50, 0x31, 0x09, 0x32, 0x30, 0xA4},
    };
    Bytes out;
    // Only whole frames are appended, so the result can pass the size asked for: for 1,048,576
    // bytes it is 13,273 rounds and one more 24-byte frame, 1,048,591 in all.
    for (std::size_t i = 0; out.size() < size; ++i) out.insert(out.end(), frames[i % 3].begin(), frames[i % 3].end());
    return out;
}

void BM_ParseStream(benchmark::State& state) {
    const Bytes stream = stream_of(1 << 20);
    std::size_t telegrams = 0;
    for (auto _ : state) {
        // A new parser for each iteration, so that no state carries over from the last pass.
        esp3::Esp3Parser parser;
        // 512 is no multiple of the 79-byte round, so frames are cut at block borders and the
        // parser must join them across calls. The last block holds the remaining 15 bytes.
        for (std::size_t at = 0; at < stream.size(); at += 512) {
            auto out = parser.feed(std::span(stream).subspan(at, std::min<std::size_t>(512, stream.size() - at)));
            telegrams += out.size();
        }
        benchmark::DoNotOptimize(telegrams);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseStream)->Unit(benchmark::kMillisecond);

void BM_LookupAndDecode(benchmark::State& state) {
    struct Telegram {
        const char* eep;
        Bytes data;
        std::uint8_t status;
    };
    const Telegram telegrams[] = {
        {"A5-02-01", {0x00, 0x00, 0x80, 0x08}, 0x00},
        {"f6-02-01", {0x30}, 0x30},
        {"A5-13-06", {0x80, 0x00, 0x00, 0x00}, 0x00},
        {"D2-14-06", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12}, 0x00},
    };
    (void)eep_db::db();
    // The argument is an index into the table above, so the range registered below must match its
    // four entries. The database is fetched before the loop to keep its first use out of the
    // timing.
    const auto& t = telegrams[state.range(0)];
    for (auto _ : state) {
        const eep_db::Profile* p = eep_db::profile(t.eep);
        // An unknown profile gives an empty list, and the iteration then measures the lookup
        // alone.
        auto points = p ? eep_db::decode_profile(*p, t.data, t.status) : std::vector<eep_db::Datapoint>{};
        benchmark::DoNotOptimize(points);
    }
    state.SetLabel(t.eep);
}
BENCHMARK(BM_LookupAndDecode)->DenseRange(0, 3);

// Calls read_db directly instead of db(), so that every iteration parses the document anew.
void BM_ParseDatabase(benchmark::State& state) {
    for (auto _ : state) {
        eep_db::Db db = eep_db::read_db(razad_embed::eep_json());
        benchmark::DoNotOptimize(db.profiles.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * razad_embed::eep_json().size()));
}
BENCHMARK(BM_ParseDatabase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
