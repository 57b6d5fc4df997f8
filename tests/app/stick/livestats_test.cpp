// The radio statistics on scripted telegram streams with known air time, collisions and paths.
#include "app/stick/livestats.h"

#include <gtest/gtest.h>

#include "support/stick.h"

using namespace veriroz_razad::livestats;
using namespace std::chrono_literals;

namespace {

Rx rx(std::string sender, double t_ms, std::uint32_t subtels = 1, std::uint8_t level = 0,
      std::vector<std::uint8_t> data = {0x30}) {
    return Rx{std::move(sender), std::move(data), t_ms, subtels, level};
}

}  // namespace

TEST(LiveStats, InputOfATelegram) {
    auto t = razad_test::make_telegram(0xF6, {0x30}, 0x32);
    t.sender = "0180a1b2";
    Rx r = rx_of(t, 12.5);
    EXPECT_EQ(r.sender, "0180A1B2");
    EXPECT_EQ(r.subtels, 1u) << "no list and a count of 0 count as one sub-telegram";
    EXPECT_EQ(r.level, 2);
    t.subtel_count = 3;
    EXPECT_EQ(rx_of(t, 0).subtels, 3u);
    t.subtelegrams.assign(2, razad_shared::esp3::SubTelegram{});
    EXPECT_EQ(rx_of(t, 0).subtels, 2u);
}

TEST(LiveStats, EmptyList) {
    EXPECT_EQ(load({}, 0, 10s), Load{});
    EXPECT_TRUE(commands({}).empty());
    EXPECT_TRUE(sender_stats({}).empty());
}

TEST(LiveStats, LoadOfAScriptedStream) {
    // Telegrams of the last 10 s, unsorted as the history keeps them (newest first): A at 0 ms (3
    // sub-telegrams) and B at 1 ms collide, B and A at 3.5 ms do not (2.5 ms apart); C and D at
    // 5000 ms (one batch) collide; C at 4000 ms is far from both; E at 20000 ms lies in the future.
    const std::vector<Rx> stream = {rx("E", 20000),  rx("C", 5000), rx("D", 5000, 2), rx("C", 4000),
                                    rx("A", 3.5, 0), rx("B", 1.0),  rx("A", 0, 3)};
    Load l = load(stream, 10000, 10s);
    EXPECT_EQ(l.collisions, 2u);
    EXPECT_FLOAT_EQ(l.per_second, 0.6f);  // 6 telegrams in 10 s
    // (3 + 1 + 1 + 1 + 1 + 2) sub-telegrams of 1.2 ms in 10 000 ms.
    EXPECT_FLOAT_EQ(l.air_percent, static_cast<float>(9 * 1.2 / 10000 * 100));
}

TEST(LiveStats, LoadWindow) {
    std::vector<Rx> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(rx("A", 500.0 * i));
    Load l = load(twenty, 9600, 10s);
    EXPECT_FLOAT_EQ(l.per_second, 2.0f);
    EXPECT_FLOAT_EQ(l.air_percent, 0.24f);
    EXPECT_EQ(l.collisions, 0u) << "one sender never collides with itself";

    EXPECT_EQ(load({rx("A", 0)}, 10000, 10s).per_second, 0.1f) << "exactly 10 000 ms before is inside";
    EXPECT_EQ(load({rx("A", 0)}, 10000.5, 10s), Load{}) << "10 000.5 ms before is outside";
    EXPECT_EQ(load({rx("A", 0), rx("B", 0)}, 20000, 10s), Load{}) << "only old telegrams";
    EXPECT_EQ(load({rx("A", 0), rx("B", 2.4)}, 10, 10s).collisions, 0u);
    EXPECT_EQ(load({rx("A", 0), rx("B", 2.39)}, 10, 10s).collisions, 1u);
    // 300 telegrams, the most the list keeps, cannot exceed 30 per second.
    EXPECT_FLOAT_EQ(load(std::vector<Rx>(300, rx("A", 0)), 0, 10s).per_second, 30.0f);
}

TEST(LiveStats, CommandsJoinRepeatsWithin400MsOfTheFirst) {
    const std::vector<Rx> repeats = {rx("A", 900), rx("A", 600), rx("A", 300), rx("A", 0)};
    EXPECT_EQ(commands(repeats), (std::vector<Command>{{"A", 0, {true, false, false}}, {"A", 600, {true, false, false}}}));

    const std::vector<Rx> paths = {rx("A", 0, 1, 0), rx("A", 400, 1, 1), rx("A", 401, 1, 1), rx("A", 402, 1, 4),
                                   rx("A", 100, 1, 0, {0x10}), rx("B", 100, 1, 2)};
    EXPECT_EQ(commands(paths), (std::vector<Command>{{"A", 0, {true, true, false}},
                                                     {"A", 100, {true, false, false}},
                                                     {"B", 100, {false, false, true}},
                                                     {"A", 401, {false, true, true}}}));
}

TEST(LiveStats, SenderStatistics) {
    const std::vector<Command> cmds = {{"R", 0, {false, true, false}},  {"M", 1, {true, false, false}},
                                       {"R", 2, {false, false, true}},  {"M", 3, {false, true, true}},
                                       {"X", 4, {true, true, false}},   {"X", 5, {true, false, false}},
                                       {"X", 6, {false, false, true}},  {"R", 7, {false, true, true}},
                                       {"Y", 8, {true, false, false}}};
    auto stats = sender_stats(cmds);
    ASSERT_EQ(stats.size(), 4u);
    // R and X have 3 commands each and keep the order of their first commands; then M, then Y.
    EXPECT_EQ(stats[0], (SenderStats{"R", 3, 0, 2.0f / 3, 2.0f / 3, 1}));
    EXPECT_EQ(stats[1], (SenderStats{"X", 3, 2.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3}));
    EXPECT_EQ(stats[2], (SenderStats{"M", 2, 0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(stats[3], (SenderStats{"Y", 1, 1, 0, 0, 0}));
}
