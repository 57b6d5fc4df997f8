// The HTTP client against the loopback server: which addresses may carry credentials, where
// redirects may lead and which headers follow them, time-outs of calls and transfers.
#include <gtest/gtest.h>

#include <future>
#include <stop_token>
#include <thread>

#include "app/api/api.h"
#include "app/api/http.h"
#include "shared/json_value.h"
#include "support/api_server.h"

namespace http = veriroz_razad::http;
namespace api = veriroz_razad::api;
using razad_test::ApiServer;
using razad_test::Reply;

namespace {

TEST(SecureAddress, PlainHttpOnlyToTheLocalMachine) {
    struct Case {
        const char* address;
        // With a colon a usable port must follow: nothing, 0, 65536 and 80x are refused. A query
        // directly after the host is refused too, while a path is fine.
        bool accepted;
    } cases[] = {
        {"https://razad.example", true},
        {"https://razad.example:8443/base", true},
        {"http://localhost", true},
        {"http://localhost:8080", true},
        {"http://localhost/razad", true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:3000/api", true},
        {"http://[::1]", true},
        {"http://[::1]:8080", true},
        // Hostile look-alikes: another host behind the local name.
        {"http://localhost.evil.example", false},
        {"http://localhost@evil.example", false},
        {"http://localhost:80@evil.example", false},
        {"http://user:pw@localhost", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://127.0.0.10", false},
        {"http://[::1]evil.example", false},
        {"http://localhost\\@evil.example", false},
        {"http://localhost?x=evil.example", false},
        {"http://localhost:", false},
        {"http://localhost:0", false},
        {"http://localhost:65536", false},
        {"http://localhost:123456", false},
        {"http://localhost:80x", false},
        // Not local, not https, not as typed.
        {"http://192.168.1.10", false},
        {"http://razad.example", false},
        {"HTTPS://razad.example", false},
        {"HTTP://localhost", false},
        {"razad.example", false},
        {"ftp://localhost", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(http::secure_address(c.address), c.accepted) << c.address;
}

// From a loopback address only to the same host; from anywhere else only to https; a redirect
// that keeps the body only to the same origin or to https on the same host.
TEST(Redirects, OnlyWhereTheCallMayGo) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;           // without a body
        bool allowed_with_body;
    } cases[] = {
        {"https://a.example/x", "https://b.example/y", true, false},
        {"https://a.example/x", "https://a.example/y", true, true},
        {"https://a.example/x", "https://a.example:8443/y", true, true},
        {"https://a.example/x", "https://A.EXAMPLE/y", true, true},
        {"https://a.example/x", "http://a.example/y", false, false},
        {"https://a.example/x", "http://localhost/y", false, false},
        {"http://127.0.0.1:1/x", "http://127.0.0.1:1/y", true, true},
        {"http://127.0.0.1:1/x", "http://127.0.0.1:2/y", true, false},
        {"http://127.0.0.1:1/x", "https://127.0.0.1:2/y", true, true},
        {"http://127.0.0.1:1/x", "http://localhost:1/y", false, false},
        {"http://[::1]:1/x", "http://127.0.0.1:1/y", false, false},
        {"http://localhost:1/x", "https://evil.example/y", false, false},
        {"http://127.0.0.1:1/x", "http://127.0.0.2:1/y", false, false},
        {"http://127.0.0.1:1/x", "http://evil.example/y", false, false},
        {"http://127.0.0.1:1/x", "http://u:p@127.0.0.1:1/y", false, false},
        {"http://127.0.0.1:1/x", "ftp://127.0.0.1/y", false, false},
        {"http://127.0.0.1:1/x", "not an address", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(http::redirect_allowed(c.from, c.to, false), c.allowed) << c.from << " → " << c.to;
        EXPECT_EQ(http::redirect_allowed(c.from, c.to, true), c.allowed_with_body) << c.from << " → " << c.to << " with body";
    }
}

// One call with credentials through a redirect of the given kind.
TEST(Redirects, CredentialsStayWithTheirOrigin) {
    ApiServer server, elsewhere;
    // Needed to write the server's address a second time under the name localhost.
    const std::string port = std::to_string(server.port());
    // The last segment of the path picks the redirect, so one handler serves each row of the
    // table. It captures by reference, which holds because the servers and the port outlive the
    // calls.
    server.on("POST", "/start/{}", [&](const razad_test::Seen&, const std::vector<std::string>& a) {
        std::string kind = a[0];
        if (kind == "same") return Reply::redirect(307, "/target");
        // Leads back to the very same server under a different host name, so the refusal shows
        // that the name counts and not the machine.
        if (kind == "other") return Reply::redirect(307, "http://localhost:" + port + "/target");
        if (kind == "other-port") return Reply::redirect(308, elsewhere.base() + "/target");
        if (kind == "other-port-get") return Reply::redirect(303, elsewhere.base() + "/target");
        if (kind == "see-other") return Reply::redirect(303, "/target");
        if (kind == "outside") return Reply::redirect(302, "http://evil.example/target");
        // Reached for "loop". The target redirects to itself without end, so only the client's own
        // limit on the number of redirects can finish the call.
        return Reply::redirect(302, "/start/loop");
    });
    server.on("GET", "/target", [](const razad_test::Seen&, const std::vector<std::string>&) { return Reply::json(200, {{"ok", true}}); });
    // Only GET is answered here, since the one row that may reach this server arrives as a GET
    // after 303.
    elsewhere.on("GET", "/target", [](const razad_test::Seen&, const std::vector<std::string>&) { return Reply::json(200, {{"ok", true}}); });
    // Returns the body it received, which lets the test see that a 307 sent it again in full.
    server.on("POST", "/target", [](const razad_test::Seen& r, const std::vector<std::string>&) { return Reply::json(200, {{"body", r.body}}); });
    server.on("GET", "/start/loop", [](const razad_test::Seen&, const std::vector<std::string>&) { return Reply::redirect(302, "/start/loop"); });

    struct Case {
        const char* kind;
        const char* result;  // the message, or "" for success
        // Null in the rows that expect a message. The loop leaves those rows before it reads this
        // field; building a std::string from null would be undefined.
        const char* second_method;
        bool credentials_on_second;
    } cases[] = {
        {"same", "", "POST", true},
        {"other", "Verbindung fehlgeschlagen: Weiterleitung auf eine unsichere Adresse abgelehnt", nullptr, false},
        {"other-port", "Verbindung fehlgeschlagen: Weiterleitung auf eine unsichere Adresse abgelehnt", nullptr, false},
        {"other-port-get", "", "GET", false},
        {"see-other", "", "GET", true},
        {"outside", "Verbindung fehlgeschlagen: Weiterleitung auf eine unsichere Adresse abgelehnt", nullptr, false},
        {"loop", "Verbindung fehlgeschlagen: zu viele Weiterleitungen", nullptr, false},
    };
    auto client = api::make_client();
    ASSERT_TRUE(client);
    for (const Case& c : cases) {
        server.clear_seen();
        elsewhere.clear_seen();
        http::Call call(http::Method::Post, server.base() + "/start/" + c.kind);
        call.bearer = "token-123";
        // Has to travel like the bearer token: it stays on for a second call to the same origin
        // and is dropped on the way to another port.
        call.headers.push_back({"x-razad-backup-password", "backup-secret", true});
        call.json(R"({"password":"backup-secret"})");
        auto answer = api::send_json<razad_shared::json::Value>(*client, std::move(call));
        auto seen = server.seen();
        const auto away = elsewhere.seen();
        // Appends what the other server got after the first server's calls, so seen[0] is the
        // original call and seen[1] the redirected one wherever it went. For "same" both come from
        // the first server, for "other-port-get" one from each.
        seen.insert(seen.end(), away.begin(), away.end());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].bearer(), "token-123") << c.kind;
        EXPECT_EQ(seen[0].header("x-razad-api"), "24");
        if (*c.result) {
            ASSERT_FALSE(answer) << c.kind;
            EXPECT_EQ(answer.error(), c.result);
            // The number of calls is not checked for refused rows, because "loop" makes several on
            // the first server. What counts is that the other one got none.
            EXPECT_TRUE(away.empty()) << c.kind;
            continue;
        }
        ASSERT_TRUE(answer) << c.kind << ": " << answer.error();
        // Guards the reads of seen[1] below.
        ASSERT_EQ(seen.size(), 2u) << c.kind;
        EXPECT_EQ(seen[1].path, "/target");
        EXPECT_EQ(seen[1].method, c.second_method) << c.kind;
        EXPECT_EQ(seen[1].header("x-razad-api"), "24");
        EXPECT_EQ(seen[1].header("authorization").has_value(), c.credentials_on_second) << c.kind;
        EXPECT_EQ(seen[1].header("x-razad-backup-password").has_value(), c.credentials_on_second) << c.kind;
        // After 303 the second call is a GET without a body, so only the row that stays a POST has
        // something to compare.
        if (std::string(c.second_method) == "POST") {
            EXPECT_EQ((*answer)["body"], R"({"password":"backup-secret"})");
        }
    }
}

TEST(Timeouts, JsonCallsEndTransfersRunWhileBytesMove) {
    ApiServer server;
    Reply late = Reply::json(200, {{"ok", true}});
    late.delay = std::chrono::milliseconds(1500);
    server.answer("GET", "/late", late);
    // 8 pieces, 150 ms apart: longer than the whole-call time-out, far above the low-speed limit.
    Reply steady = Reply::bytes(std::make_shared<const std::string>(8 * 4096, 'x'));
    steady.piece = 4096;
    // Eight pieces at 150 ms take about 1.2 s against a time-out of 500 ms, at roughly 27000 bytes
    // per second against a limit of 1000.
    steady.trickle = std::chrono::milliseconds(150);
    server.answer("GET", "/steady", steady);
    // Then the same with 100 bytes per second: below the low-speed limit for longer than its time.
    Reply stalled = Reply::bytes(std::make_shared<const std::string>(400, 'x'));
    stalled.piece = 50;
    // 400 bytes in pieces of 50 make eight pieces and about 4 s, so the rate stays too low for
    // well over the one second allowed.
    stalled.trickle = std::chrono::milliseconds(500);
    server.answer("GET", "/stalled", stalled);

    http::Options options;
    options.timeout = std::chrono::milliseconds(500);
    options.low_speed_bytes = 1000;
    options.low_speed_time = std::chrono::seconds(1);
    auto client = api::make_client(options);
    ASSERT_TRUE(client);

    // Sets no limit on the call, so the time-out of 500 ms applies and ends it long before the
    // answer is due after 1500 ms.
    auto late_answer = api::send_json<razad_shared::json::Value>(*client, http::Call(http::Method::Get, server.base() + "/late"));
    ASSERT_FALSE(late_answer);
    EXPECT_TRUE(late_answer.error().starts_with("Verbindung fehlgeschlagen: ")) << late_answer.error();

    // Sends the call and reads the whole body. A time-out may strike in either step, so both
    // errors come back through the same result.
    auto read = [&](const char* path, http::Limit limit) -> razad_platform::Result<std::string> {
        http::Call call(http::Method::Get, server.base() + path);
        call.limit = limit;
        auto answer = client->send(std::move(call));
        if (!answer) return std::move(answer).take_error();
        return answer->read_all();
    };
    // The same address read under both limits gives opposite results, so the limit alone makes the
    // difference.
    auto as_call = read("/steady", http::Limit::WholeCall);
    EXPECT_FALSE(as_call);
    auto as_transfer = read("/steady", http::Limit::Transfer);
    ASSERT_TRUE(as_transfer) << as_transfer.error();
    EXPECT_EQ(as_transfer->size(), 8u * 4096);
    EXPECT_FALSE(read("/stalled", http::Limit::Transfer));
}

// A stop requested on the client's token calls off the call in hand, whether it waits for the
// answer or for the rest of the body, and every later call before anything is sent.
TEST(Stop, CallsOffTheCallInHandAndEveryLaterOne) {
    ApiServer server;
    // Holds back the answer of /hangs, so that only a stop can end that call. It is declared after
    // the server and destroyed before it; a promise destroyed unset also wakes its waiters, so an
    // early return from a failed ASSERT does not leave the handler hanging.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Reply hangs;
    hangs.later = [released] {
        released.wait();
        return Reply::json(200, {{"ok", true}});
    };
    server.answer("GET", "/hangs", hangs);
    Reply trickles = Reply::bytes(std::make_shared<const std::string>(8 * 4096, 'x'));
    trickles.piece = 4096;
    trickles.trickle = std::chrono::milliseconds(100);
    server.answer("GET", "/trickles", trickles);

    enum class When { WaitingForTheAnswer, InTheBody, BeforeTheCall };
    struct Case {
        const char* name;
        const char* path;
        When when;
    } cases[] = {
        {"waiting for the answer", "/hangs", When::WaitingForTheAnswer},
        {"in the middle of the body", "/trickles", When::InTheBody},
        {"before the call", "/api/health", When::BeforeTheCall},
    };
    for (const Case& c : cases) {
        // The stopper thread takes the first recorded request as its signal. A leftover from the
        // previous case would make it stop the call too early.
        server.clear_seen();
        // A stop cannot be taken back once requested, so each case needs its own source and a
        // client made with its token.
        std::stop_source stop;
        http::Options options;
        options.stop = stop.get_token();
        auto client = http::Client::create(options);
        ASSERT_TRUE(client);
        if (c.when == When::BeforeTheCall) stop.request_stop();
        // Asks for the stop once the server has the call, while this thread waits for the answer.
        std::jthread stopper;
        if (c.when == When::WaitingForTheAnswer) {
            // Being a jthread declared after `stop`, it is joined at the end of each round while
            // the source it refers to still exists.
            stopper = std::jthread([&] {
                while (server.seen().empty()) std::this_thread::yield();
                stop.request_stop();
            });
        }
        http::Call call(http::Method::Get, server.base() + c.path);
        // Keeps the time-out for whole calls out of the picture, so the slow answers are ended by
        // the stop.
        call.limit = http::Limit::Transfer;
        auto answer = client->send(std::move(call));
        // Starts as an empty success when an answer came, to be replaced by the result of reading
        // below, or takes over the error of a failed send. Both ways of ending are then checked in
        // one place.
        razad_platform::Result<std::string> body = answer ? razad_platform::Result<std::string>(std::string())
                                                          : std::move(answer).take_error();
        if (answer) {
            // Only the trickling reply may get this far. Its body takes about 0.8 s, so the stop
            // falls while most of it is still to come, and read_all has to report the stop instead
            // of a shortened body.
            EXPECT_EQ(c.when, When::InTheBody) << c.name;
            stop.request_stop();
            body = answer->read_all();
        }
        ASSERT_FALSE(body) << c.name;
        EXPECT_EQ(body.error(), "Anfrage abgebrochen") << c.name;
        EXPECT_EQ(server.seen().size(), c.when == When::BeforeTheCall ? 0u : 1u) << c.name;
    }
    // Lets the waiting handler of /hangs finish before the server is destroyed at the end of the
    // test.
    release.set_value();
}

}  // namespace
