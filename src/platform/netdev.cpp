#include "platform/netdev.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace razad_platform {

namespace fs = std::filesystem;

namespace {

bool counts(const fs::path& interfaces, std::string_view name) {
    if (name == "lo") return false;
    fs::path dir = interfaces / std::string(name);
    return first_line(dir / "operstate") == "up" && first_line(dir / "type") != "772";
}

// Reads the next unsigned number of `s` after blanks; false when there is none.
bool next_number(std::string_view& s, std::uint64_t& out) {
    std::size_t i = s.find_first_not_of(" \t");
    if (i == std::string_view::npos) return false;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), out);
    if (r.ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
    return true;
}

}  // namespace

std::optional<NetCounters> read_net_counters(const fs::path& table, const fs::path& interfaces) {
    std::ifstream in(table);
    if (!in) return std::nullopt;
    NetCounters sum;
    std::string line;
    // "  eth0: rx_bytes packets errs drop fifo frame compressed multicast tx_bytes …"; the two
    // heading lines have no number after their colon.
    while (std::getline(in, line)) {
        std::string_view s = line;
        std::size_t colon = s.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = s.substr(0, colon);
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        std::string_view rest = s.substr(colon + 1);
        std::uint64_t values[9];
        bool ok = true;
        for (auto& v : values) ok = ok && next_number(rest, v);
        if (!ok || !counts(interfaces, name)) continue;
        sum.received += values[0];
        sum.sent += values[8];
    }
    return sum;
}

}  // namespace razad_platform
