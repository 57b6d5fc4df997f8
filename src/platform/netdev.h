#pragma once
// Bytes received and sent over the network interfaces.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace razad_platform {

struct NetCounters {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    bool operator==(const NetCounters&) const = default;
};

// The byte counters summed over the interfaces that are up and are not loopback: counters from
// `table` (normally /proc/net/dev), the state of each interface from its folder under `interfaces`
// (normally /sys/class/net: "operstate" must read "up", "type" 772 is loopback). None when the
// table cannot be read.
std::optional<NetCounters> read_net_counters(const std::filesystem::path& table = "/proc/net/dev",
                                             const std::filesystem::path& interfaces = "/sys/class/net");

}  // namespace razad_platform
