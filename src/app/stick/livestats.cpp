/*
 * Derives channel figures and command statistics from received telegrams, keeping no state between
 * calls. Load and command grouping both walk the entries through a sorted list of indexes, so the
 * input may arrive in any order and is not changed. The grouped commands are in turn the input for
 * the per-sender shares.
 */
#include "app/stick/livestats.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "shared/text.h"

namespace veriroz_razad::livestats {

namespace {

// The total order of 64-bit floats (negative NaN < -inf < … < -0 < +0 < … < inf < NaN).
std::int64_t total_key(double v) {
    auto bits = std::bit_cast<std::int64_t>(v);
    // For a negative number the mask is all ones except the sign bit, so the XOR reverses the
    // order of negatives; otherwise it is 0. -0.0 becomes -1, just below +0.0 at 0. A plain <
    // would break the sort's ordering rules once a NaN appears.
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// The indexes of `entries` sorted stably by time.
template <class Keep>
std::vector<std::size_t> by_time(const std::vector<Rx>& entries, Keep keep) {
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (keep(entries[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return total_key(entries[a].t_ms) < total_key(entries[b].t_ms);
    });
    return order;
}

}  // namespace

Rx rx_of(const razad_shared::esp3::Erp1Telegram& t, double t_ms) {
    std::uint32_t subtels = t.subtelegrams.empty() ? std::max<std::uint32_t>(t.subtel_count, 1)
                                                   : static_cast<std::uint32_t>(t.subtelegrams.size());
    return Rx{razad_shared::text::to_ascii_upper(t.sender), t.data, t_ms, subtels, t.level};
}

Load load(const std::vector<Rx>& entries, double now_ms, std::chrono::nanoseconds window) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(window);
    const double window_ms =
        (static_cast<double>((window - whole).count()) / 1e9 + static_cast<double>(whole.count())) * 1000;
    // Telegrams later than now_ms are left out, and so is a NaN time, since its comparisons are
    // false.
    auto order = by_time(entries, [&](const Rx& e) { return e.t_ms <= now_ms && now_ms - e.t_ms <= window_ms; });
    if (order.empty()) return {};
    double air = 0;
    std::uint64_t collisions = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Rx& e = entries[order[i]];
        // The sum is in milliseconds: 10 telegrams of 3 sub-telegrams give 36 ms, which is 0.36 %
        // of a 10 s window.
        air += std::max<std::uint32_t>(e.subtels, 1) * 1.2;
        if (i > 0) {
            const Rx& before = entries[order[i - 1]];
            // Only neighbours in time are compared, and a gap of exactly 2.4 ms no longer counts.
            if (before.sender != e.sender && e.t_ms - before.t_ms < 2.4) ++collisions;
        }
    }
    const double n = static_cast<double>(order.size());
    return Load{collisions, static_cast<float>(n / (window_ms / 1000)), static_cast<float>(air / window_ms * 100)};
}

std::vector<Command> commands(const std::vector<Rx>& entries) {
    struct Forming {
        Command command;
        const std::vector<std::uint8_t>* data;
    };
    std::vector<Forming> formed;
    for (std::size_t i : by_time(entries, [](const Rx&) { return true; })) {
        const Rx& e = entries[i];
        const std::size_t slot = e.level <= 1 ? e.level : 2;
        // Age is measured from a command's first telegram, not its latest: equal data at 0, 300
        // and 600 ms gives two commands, starting at 0 and 600.
        Forming* match = nullptr;
        // Commands start in time order, so the search back can stop at the first one too old.
        for (auto it = formed.rbegin(); it != formed.rend() && e.t_ms - it->command.t_ms <= 400; ++it)
            if (it->command.sender == e.sender && *it->data == e.data) {
                match = &*it;
                break;
            }
        if (match) {
            match->command.paths[slot] = true;
        } else {
            Command c{e.sender, e.t_ms, {}};
            c.paths[slot] = true;
            // Keeps a pointer into `entries` instead of a copy of the data, valid because
            // `entries` stays unchanged during the call.
            formed.push_back({std::move(c), &e.data});
        }
    }
    std::vector<Command> out;
    out.reserve(formed.size());
    for (Forming& f : formed) out.push_back(std::move(f.command));
    return out;
}

std::vector<SenderStats> sender_stats(const std::vector<Command>& commands) {
    std::vector<SenderStats> out;
    for (const Command& c : commands) {
        auto it = std::find_if(out.begin(), out.end(), [&](const SenderStats& s) { return s.sender == c.sender; });
        if (it == out.end()) it = out.insert(out.end(), SenderStats{c.sender});
        ++it->commands;
        // These fields hold plain counts until the loop below divides them. One command can have
        // several paths, so the shares may add up to more than 1.
        if (c.paths[0]) it->direct += 1;
        if (c.paths[1]) it->level1 += 1;
        if (c.paths[2]) it->level2 += 1;
        if (!c.paths[0]) it->only_repeated += 1;
    }
    for (SenderStats& s : out) {
        // At least 1, because an entry is created only together with its first command.
        const auto n = static_cast<float>(s.commands);
        s.direct /= n;
        s.level1 /= n;
        s.level2 /= n;
        s.only_repeated /= n;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SenderStats& a, const SenderStats& b) { return a.commands > b.commands; });
    return out;
}

}  // namespace veriroz_razad::livestats
