/*
 * Pins down the rules behind the shell's status texts: which status is logged, how long one stays
 * visible, when notices are due again and what the server line and badge say. The log tests feed
 * one helper that keeps entries, last status and a counting clock, so each call builds on the ones
 * before it and their order matters. The other tests hand in their values and times directly,
 * which lets them hit a limit exactly without waiting.
 */
#include "app/shell/app_status.h"

#include <gtest/gtest.h>

#include "app/shell/login_line.h"

using namespace veriroz_razad::app;
using namespace std::chrono_literals;

namespace {

struct Log {
    std::deque<LogEntry> entries;
    std::string last;
    int clock = 0;
    // The clock moves on with each call, even one that logs nothing, so a time names its call: the
    // fifth feed carries "t5" whatever the first four returned.
    bool feed(const std::string& status) { return feed_log(entries, last, status, "t" + std::to_string(++clock)); }
    // Leaves the time out, so expected lists compare text, count and order alone.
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
    // A, logged by the first call, was found again behind B: its entry moved to the back with
    // count 2 and the new time instead of a second A being added.
    EXPECT_EQ(log.texts(), (Texts{{"B", 1}, {"A", 2}}));
    EXPECT_EQ(log.entries.back().time, "t5");

    for (const char* other : {"C", "D", "E", "F", "G"}) log.feed(other);
    log.feed("A");  // five others in between: starts again at 1, the old entry stays
    EXPECT_EQ(log.texts(), (Texts{{"B", 1}, {"A", 2}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}, {"G", 1}, {"A", 1}}));
    // The newest five are now D, E, F, G, A, so F is found, counted to 2 and moved to the back;
    // the size stays at 8.
    log.feed("F");  // within the newest five
    EXPECT_EQ(log.texts().back(), (std::pair<std::string, std::uint32_t>{"F", 2}));
    EXPECT_EQ(log.entries.size(), 8u);
}

TEST(StatusLog, KeepsThreeHundredEntries) {
    Log log;
    // All 301 texts differ, so none merge; the last one pushes out "Meldung 0" at the front.
    for (int i = 0; i < 301; ++i) log.feed("Meldung " + std::to_string(i));
    ASSERT_EQ(log.entries.size(), 300u);
    EXPECT_EQ(log.entries.front().text, "Meldung 1");

    log.entries.clear();  // "Leeren": the current status is logged again
    // Clearing the entries is not enough: with "Meldung 300" still remembered as the last status,
    // feeding it again would count as unchanged.
    log.last.clear();
    EXPECT_TRUE(log.feed("Meldung 300"));
}

TEST(StatusLog, ClipboardOldestFirst) {
    std::deque<LogEntry> entries{{"14:03:27.4", "Bereit", 1}, {"14:03:29.0", "Gespeichert", 3}};
    // A count of 1 gets no suffix, and each entry ends with a line break, the last one too. The
    // cell text below is the same without the time.
    EXPECT_EQ(log_clipboard(entries), "14:03:27.4  Bereit\n14:03:29.0  Gespeichert  (×3)\n");
    EXPECT_EQ(log_cell(entries[1]), "Gespeichert  (×3)");
}

TEST(StatusLog, StatusLineShowsATextForEightSeconds) {
    Instant t0{std::chrono::seconds(100)};
    // Without a start time the text is shown. With one, the limit is inclusive: exactly 8 s still
    // shows, 1 ms more does not.
    EXPECT_TRUE(status_shown("Bereit", std::nullopt, t0));
    EXPECT_TRUE(status_shown("Bereit", t0, t0 + 8s));
    EXPECT_FALSE(status_shown("Bereit", t0, t0 + 8s + 1ms));
    // Hidden even at age zero, so here the text decides and not the time.
    EXPECT_FALSE(status_shown("Angemeldet als Anna", t0, t0));
}

TEST(Notices, FetchTiming) {
    Instant t0{std::chrono::seconds(100000)};
    // Normally a fetch is due 3600 s after the last. Once the server has been unreachable long
    // enough, 300 s are enough: in the fourth row it has been gone for 900 s. In the last row it
    // has been gone for 300 - 181 = 119 s, so the hour still applies.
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

// The server state on the login card, from what the ping knows; an empty address is never pinged
// and says so instead of waiting for an answer that cannot come.
TEST(LoginServerLine, Texts) {
    using Tone = ServerLine::Tone;
    const std::string offline_hover = "Server nicht erreichbar. Ausgecheckte Projekte lassen sich offline bearbeiten.";
    // The address is checked first: without one, neither Online nor the restart flag changes the
    // line. For an unreachable server the flag picks the text, restart instead of offline mode,
    // and drops the hover text.
    const struct {
        const char* name;
        bool has_address;
        Reach reach;
        bool restarting;
        ServerLine line;
    } cases[] = {
        {"no address", false, Reach::Unknown, false,
         {"● keine Serveradresse", "Die Adresse des Servers eintragen; sie wird dann geprüft.", Tone::Weak}},
        {"no address, whatever an earlier address said", false, Reach::Online, true,
         {"● keine Serveradresse", "Die Adresse des Servers eintragen; sie wird dann geprüft.", Tone::Weak}},
        {"not answered yet", true, Reach::Unknown, false, {"● prüfe …", "", Tone::Weak}},
        {"unreachable", true, Reach::Unreachable, false, {"● Offline-Modus", offline_hover, Tone::Offline}},
        {"unreachable after an update was seen", true, Reach::Unreachable, true, {"● Server startet neu …", "", Tone::Offline}},
        {"updating", true, Reach::Updating, false,
         {"● Update läuft", "Der Server wird gerade aktualisiert und startet gleich neu. Anmelden geht danach wieder.",
          Tone::Offline}},
        {"online", true, Reach::Online, false, {"● Online", "", Tone::Online}},
    };
    for (const auto& c : cases) EXPECT_EQ(login_server_line(c.has_address, c.reach, c.restarting), c.line) << c.name;
}

TEST(ServerBadge, Texts) {
    // Normal operation has no badge at all, not an empty one. An update without a known version
    // drops the "auf ..." part.
    EXPECT_EQ(server_badge(ServerState::normal()), std::nullopt);
    EXPECT_EQ(server_badge(ServerState::updating("2.1.0"))->first, "⟳ Server-Update auf 2.1.0 läuft");
    EXPECT_EQ(server_badge(ServerState::updating(""))->first, "⟳ Server-Update läuft");
    EXPECT_EQ(server_badge(ServerState::restarting())->first, "⟳ Server startet neu …");
}
