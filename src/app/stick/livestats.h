#pragma once
// Radio statistics over the recent telegrams: how busy the channel was in the last seconds, which
// telegrams form one command sent several times over repeaters, and on which paths each sender's
// commands arrived. Pure functions, no state; times are receive times in milliseconds.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/esp3.h"

namespace veriroz_razad::livestats {

// One received telegram.
struct Rx {
    std::string sender;  // upper case
    std::vector<std::uint8_t> data;
    double t_ms = 0;            // receive time
    std::uint32_t subtels = 1;  // sub-telegrams, at least 1
    std::uint8_t level = 0;     // repeater level
};

// The input of one telegram received at `t_ms`.
Rx rx_of(const razad_shared::esp3::Erp1Telegram& telegram, double t_ms);

// One command: telegrams of one sender with the same data within 400 ms of the first.
struct Command {
    std::string sender;
    double t_ms = 0;
    // Arrived directly, with level 1, with level 2 or higher.
    std::array<bool, 3> paths{};
    bool operator==(const Command&) const = default;
};

struct SenderStats {
    std::string sender;
    std::uint64_t commands = 0;
    // Fractions 0..1 of the sender's commands.
    float direct = 0, level1 = 0, level2 = 0, only_repeated = 0;
    bool operator==(const SenderStats&) const = default;
};

struct Load {
    std::uint64_t collisions = 0;
    float per_second = 0;
    float air_percent = 0;
    bool operator==(const Load&) const = default;
};

// The channel load of the telegrams received in the `window` up to `now_ms` (both ends included).
Load load(const std::vector<Rx>& entries, double now_ms, std::chrono::nanoseconds window);

// The commands, in the order of their first telegram.
std::vector<Command> commands(const std::vector<Rx>& entries);

// The statistics per sender, most commands first.
std::vector<SenderStats> sender_stats(const std::vector<Command>& commands);

}  // namespace veriroz_razad::livestats
