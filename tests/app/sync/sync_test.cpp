// The change watcher against the loopback server's long poll: signals only for a moved tag, the
// live flag, session changes, and the pauses after failures (recorded instead of slept).
#include <nlohmann/json.hpp>

#include "app/sync/sync.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/api/session.h"
#include "support/api_server.h"

namespace watch = veriroz_razad::sync;
using razad_test::ApiServer;
using razad_test::Reply;
using namespace std::chrono_literals;

namespace {

// What the watcher thread did: its pauses and repaint requests.
struct Record {
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> pauses;
    std::atomic<int> repaints{0};
};

class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        server.add_user({"u-1", "anna", "pw", "Anna", "technician", std::nullopt});
        server.set_poll_limit(30ms);
        token = server.token_for("anna");
        watch::SyncWatcher::Options options;
        options.pause = [record = record](std::chrono::milliseconds d) {
            {
                std::lock_guard lock(record->mutex);
                record->pauses.push_back(d);
            }
            std::this_thread::sleep_for(5ms);
        };
        watcher.emplace(watch::SyncWatcher::spawn([record = record] { ++record->repaints; }, options));
    }
    void TearDown() override { watcher.reset(); }

    // Waits (at most 10 s) until `done` holds.
    static bool eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    // Waits until the server has answered `n` more polls.
    void polls(std::size_t n) {
        auto count = [&] {
            std::size_t k = 0;
            for (const auto& r : server.seen()) k += r.path == "/api/sync";
            return k;
        };
        std::size_t until = count() + n;
        ASSERT_TRUE(eventually([&] { return count() >= until; }));
    }
    std::vector<std::chrono::milliseconds> pauses() {
        std::lock_guard lock(record->mutex);
        return record->pauses;
    }
    watch::WatchSession mine() const { return {server.base(), token}; }

    ApiServer server;
    std::string token;
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::optional<watch::SyncWatcher> watcher;
};

TEST_F(Watcher, SignalsOnlyWhenTheTagMovesOn) {
    EXPECT_FALSE(watcher->live());
    watcher->set_session(mine());
    ASSERT_TRUE(eventually([&] { return watcher->live(); }));
    polls(3);  // the same tag again and again: polled at once, no signal
    EXPECT_FALSE(watcher->changed());
    EXPECT_EQ(record->repaints, 0);
    EXPECT_TRUE(pauses().empty() || pauses().back() == watch::kPauseNoSession);
    const auto seen = server.seen();
    for (const auto& r : seen) {
        if (r.path != "/api/sync") continue;
        EXPECT_EQ(r.header("x-razad-api"), "24");
        EXPECT_EQ(r.bearer(), token);
        EXPECT_EQ(r.query.at("wait"), "25");
    }
    EXPECT_EQ(seen.back().query.at("since"), server.sync_tag());

    // Setting the same session every frame does not start over.
    for (int i = 0; i < 100; ++i) watcher->set_session(mine());
    server.bump_tag();
    ASSERT_TRUE(eventually([&] { return record->repaints == 1; }));
    server.bump_tag();
    ASSERT_TRUE(eventually([&] { return record->repaints == 2; }));
    polls(2);
    EXPECT_EQ(record->repaints, 2) << "one signal and one repaint per move";
    EXPECT_TRUE(watcher->changed());
    EXPECT_FALSE(watcher->changed()) << "one call takes every pending signal";
}

TEST_F(Watcher, SessionChangesStartOverWithoutASignal) {
    watcher->set_session(mine());
    ASSERT_TRUE(eventually([&] { return watcher->live(); }));
    watcher->set_session(std::nullopt);
    ASSERT_TRUE(eventually([&] { return !watcher->live(); }));
    server.bump_tag();
    watcher->set_session(mine());
    ASSERT_TRUE(eventually([&] { return watcher->live(); }));
    polls(2);
    EXPECT_FALSE(watcher->changed()) << "the first answer after logging in again only sets the tag";

    // Only the token changes (logged in again): also a new session. Each token sees its own tag.
    std::string other = server.token_for("anna");
    server.on("GET", "/api/sync", [&, old = token](const razad_test::Seen& r, const std::vector<std::string>&) {
        return Reply::json(200, {{"tag", r.bearer() == old ? "A" : "B"}});
    });
    ASSERT_TRUE(eventually([&] { return record->repaints == 1; })) << "the old session sees its tag move to A";
    EXPECT_TRUE(watcher->changed());
    watcher->set_session(watch::WatchSession{server.base(), other});
    polls(3);
    EXPECT_FALSE(watcher->changed()) << "B is the new session's first tag";
    EXPECT_EQ(server.seen().back().bearer(), other);
    EXPECT_EQ(record->repaints, 1);
}

// 404: not live, asked again after 300 s; other failures and unreadable answers after 5 s, the
// live flag kept for an unreadable 2xx body.
TEST_F(Watcher, PausesAfterFailures) {
    struct Case {
        Reply reply;
        std::chrono::seconds pause;
        bool live_after;
    };
    const Case cases[] = {
        {Reply::error(404, "Nicht gefunden"), watch::kPauseUnknown, false},
        {Reply::error(503, "Wartung"), watch::kPauseFailure, false},
        {Reply::json(200, {{"etag", "x"}}), watch::kPauseFailure, true},
        {Reply::json(200, "kein Objekt"), watch::kPauseFailure, true},
    };
    watcher->set_session(mine());
    for (const Case& c : cases) {
        server.answer("GET", "/api/sync", Reply::json(200, {{"tag", "t"}}));
        ASSERT_TRUE(eventually([&] { return watcher->live(); }));
        server.answer("GET", "/api/sync", c.reply);
        std::size_t before = pauses().size();
        ASSERT_TRUE(eventually([&] { return pauses().size() > before; })) << c.reply.status;
        EXPECT_EQ(pauses().back(), c.pause) << c.reply.body;
        EXPECT_EQ(watcher->live(), c.live_after) << c.reply.body;
    }

    // No server: the connection fails, not live, 5 s.
    watcher->set_session(watch::WatchSession{"http://127.0.0.1:" + std::to_string(razad_test::closed_port()), token});
    std::size_t before = pauses().size();
    ASSERT_TRUE(eventually([&] { return pauses().size() > before && !watcher->live(); }));
    EXPECT_EQ(pauses().back(), watch::kPauseFailure);

    // No session: a pause of one second per round.
    watcher->set_session(std::nullopt);
    before = pauses().size();
    ASSERT_TRUE(eventually([&] { return pauses().size() > before + 1; }));
    EXPECT_EQ(pauses().back(), watch::kPauseNoSession);
    EXPECT_FALSE(watcher->changed());
}

// Dropping the watcher ends its thread before the drop returns, whether it pauses without a
// session (its own pause) or waits in a long poll: a thread left running would still be inside
// the HTTP library when the process ends.
TEST_F(Watcher, DroppingTheWatcherEndsItsThread) {
    server.set_poll_limit(std::chrono::minutes(1));
    struct Case {
        const char* name;
        bool with_session;
    } cases[] = {{"pause without a session", false}, {"long poll", true}};
    for (const Case& c : cases) {
        auto held = std::make_shared<int>(0);  // held by the thread for as long as it runs
        std::weak_ptr<int> running = held;
        std::optional<watch::SyncWatcher> dropped(watch::SyncWatcher::spawn([held = std::move(held)] {}));
        if (c.with_session) {
            dropped->set_session(mine());
            polls(1);
        }
        dropped.reset();
        EXPECT_TRUE(running.expired()) << c.name;
    }
}

}  // namespace
