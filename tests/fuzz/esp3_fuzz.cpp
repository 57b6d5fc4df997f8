// Fuzz target: any byte sequence into the ESP3 parser, whole and split into pieces, must give the
// same telegrams and counters without crashing; the telegrams then go through profile decoding.
// Built only with -DRAZAD_FUZZ=ON and clang (libFuzzer); run: build/fuzz/esp3_fuzz -max_total_time=600
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shared/eep_db.h"
#include "shared/esp3.h"

namespace esp3 = razad_shared::esp3;
namespace eep_db = razad_shared::eep_db;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::span<const std::uint8_t> input(bytes, size);
    esp3::Esp3Parser whole;
    auto telegrams = whole.feed(input);

    // Piece sizes taken from the input itself, so the fuzzer also explores the splits.
    esp3::Esp3Parser split;
    std::vector<esp3::Erp1Telegram> pieces;
    for (std::size_t at = 0, i = 0; at < size; ++i) {
        std::size_t n = std::min<std::size_t>(size - at, 1 + bytes[i % size] % 37);
        for (auto& t : split.feed(input.subspan(at, n))) pieces.push_back(std::move(t));
        at += n;
    }
    check(pieces == telegrams);
    check(split.diagnostics() == whole.diagnostics());
    check(whole.bytes() == size);
    check(whole.radio() <= whole.packets() && whole.radio() <= telegrams.size());
    check(whole.subtel_packets() <= whole.packets());

    for (const auto& t : telegrams) {
        check(t.sender.size() == 8 && (t.destination.empty() || t.destination.size() == 8));
        check(t.dbm <= 0 && t.level == (t.status & 0x0F));
        check(t.subtelegrams.empty() || t.subtelegrams.size() == t.subtel_count);
        for (const auto& p : eep_db::profiles(t.rorg)) (void)eep_db::decode_profile(p, t.data, t.status);
    }
    return 0;
}
