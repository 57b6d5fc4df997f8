#include "app/shell/app_status.h"

#include <gtest/gtest.h>

using namespace veriroz_razad::app;
using namespace std::chrono_literals;

namespace {

struct Log {
    std::deque<LogEntry> entries;
    std::string last;
    int clock = 0;
    bool feed(const std::string& status) { return feed_log(entries, last, status, "t" + std::to_string(++clock)); }
    std::vector<std::pair<std::string, std::uint32_t>> texts() const {
        std::vector<std::pair<std::string, std::uint32_t>> out;
        for (const auto& e : entries) out.emplace_back(e.text, e.count);
        return out;
    }
};

using Texts = std::vector<std::pair<std::string, std::uint32_t>>;

}  // namespace

TEST(StatusLog, OnlyChangesAreLoggedAndRecentRepeatsCountUp) {
    Log log;
    EXPECT_TRUE(log.feed("A"));
    EXPECT_FALSE(log.feed("A"));  // unchanged: nothing, no new time
    EXPECT_FALSE(log.feed(""));
    EXPECT_TRUE(log.feed("B"));
    EXPECT_TRUE(log.feed("A"));
    EXPECT_EQ(log.texts(), (Texts{{"B", 1}, {"A", 2}}));
    EXPECT_EQ(log.entries.back().time, "t5");

    for (const char* other : {"C", "D", "E", "F", "G"}) log.feed(other);
    log.feed("A");  // five others in between: starts again at 1, the old entry stays
    EXPECT_EQ(log.texts(), (Texts{{"B", 1}, {"A", 2}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}, {"G", 1}, {"A", 1}}));
    log.feed("F");  // within the newest five
    EXPECT_EQ(log.texts().back(), (std::pair<std::string, std::uint32_t>{"F", 2}));
    EXPECT_EQ(log.entries.size(), 8u);
}

TEST(StatusLog, KeepsThreeHundredEntries) {
    Log log;
    for (int i = 0; i < 301; ++i) log.feed("Meldung " + std::to_string(i));
    ASSERT_EQ(log.entries.size(), 300u);
    EXPECT_EQ(log.entries.front().text, "Meldung 1");

    log.entries.clear();  // "Leeren": the current status is logged again
    log.last.clear();
    EXPECT_TRUE(log.feed("Meldung 300"));
}

TEST(StatusLog, ClipboardOldestFirst) {
    std::deque<LogEntry> entries{{"14:03:27.4", "Bereit", 1}, {"14:03:29.0", "Gespeichert", 3}};
    EXPECT_EQ(log_clipboard(entries), "14:03:27.4  Bereit\n14:03:29.0  Gespeichert  (×3)\n");
    EXPECT_EQ(log_cell(entries[1]), "Gespeichert  (×3)");
}

TEST(StatusLog, StatusLineShowsATextForEightSeconds) {
    Instant t0{std::chrono::seconds(100)};
    EXPECT_TRUE(status_shown("Bereit", std::nullopt, t0));
    EXPECT_TRUE(status_shown("Bereit", t0, t0 + 8s));
    EXPECT_FALSE(status_shown("Bereit", t0, t0 + 8s + 1ms));
    EXPECT_FALSE(status_shown("Angemeldet als Anna", t0, t0));
}

TEST(Notices, FetchTiming) {
    Instant t0{std::chrono::seconds(100000)};
    const struct {
        const char* what;
        std::optional<Instant> fetched, unreachable;
        Instant now;
        bool due;
    } cases[] = {
        {"never fetched", std::nullopt, std::nullopt, t0, true},
        {"fetched recently", t0, std::nullopt, t0 + 3599s, false},
        {"an hour later", t0, std::nullopt, t0 + 3600s, true},
        {"unreachable long, fetched 300 s ago", t0, t0 - 600s, t0 + 300s, true},
        {"unreachable long, fetched 299 s ago", t0, t0 - 600s, t0 + 299s, false},
        {"unreachable only 119 s", t0, t0 + 181s, t0 + 300s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(notices_due(c.fetched, c.unreachable, c.now), c.due) << c.what;
}

TEST(ServerBadge, Texts) {
    EXPECT_EQ(server_badge(ServerState::normal()), std::nullopt);
    EXPECT_EQ(server_badge(ServerState::updating("2.1.0"))->first, "⟳ Server-Update auf 2.1.0 läuft");
    EXPECT_EQ(server_badge(ServerState::updating(""))->first, "⟳ Server-Update läuft");
    EXPECT_EQ(server_badge(ServerState::restarting())->first, "⟳ Server startet neu …");
}
