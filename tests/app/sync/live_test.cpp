// The live connection against a loopback WebSocket relay speaking real frames: what arrives as
// events, what goes out in which order, how failures read and how the thread starts over.
#include "app/sync/live.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "support/api_server.h"
#include "support/live_server.h"
#include "support/tls.h"
#include "sync_fixture.h"

namespace {

namespace live = veriroz_razad::live;
using live::LiveClientMsg;
using live::LiveEvent;
using live::LiveServerMsg;
using razad_shared::live::LiveMember;
using razad_shared::live::LiveOp;
using razad_shared::live::LiveState;
using razad_test::LiveServer;

// A deadline, not a delay: the polling loops return as soon as their condition holds, so a passing
// test doesn't spend this time.
constexpr auto kLimit = std::chrono::seconds(20);

// A short wait between attempts, so that tests that reconnect stay quick.
live::LiveOptions quick(std::optional<std::string> ca_file = std::nullopt) {
    live::LiveOptions o;
    o.retry_wait = std::chrono::milliseconds(50);
    // Left unset for plain connections; the TLS test passes the file of its own authority here.
    o.http.ca_file = std::move(ca_file);
    return o;
}

// The handle, the repaint it wakes (counted) and the events taken so far.
struct Client {
    // Shared with the connection. Its reference count later tells drop() whether somebody besides
    // this struct still holds it.
    std::shared_ptr<veriroz_razad::Repaint> repaint = std::make_shared<veriroz_razad::Repaint>();
    // Atomic and shared because the waker may run on another thread; the waker keeps its own
    // reference to the counter.
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
    std::optional<live::LiveConnection> conn;
    std::vector<LiveEvent> events;

    Client(const std::string& base, const std::string& token, const std::string& project,
           live::LiveOptions options = quick()) {
        // Set before the connection opens, so that the first wake is counted too. The lambda
        // captures the counter and not the repaint: a repaint holding a reference to itself would
        // keep its count above one, and drop() would run into its limit.
        repaint->set_waker([w = wakes] { ++*w; });
        conn.emplace(live::LiveConnection::open(repaint, base, token, project, std::move(options)));
    }

    // Polls until `ready` holds over the events taken so far; whether it does within the limit.
    bool until(const std::function<bool(const Client&)>& ready) {
        // The condition is checked before the first poll, so events taken by an earlier call count
        // as well. Needs an open handle, so it must not be called after drop() unless the
        // condition already holds.
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (!ready(*this)) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Polled events are moved to the end of the list and stay there, which is why
            // conditions count from the start of the client and not from this call.
            for (LiveEvent& e : conn->poll()) events.push_back(std::move(e));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Copies of the status texts in order of arrival; server messages are skipped.
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const LiveEvent& e : events)
            if (auto* s = std::get_if<LiveEvent::Status>(&e.v)) out.push_back(s->text);
        return out;
    }
    // Picks the server messages of one kind, in order of arrival. The pointers lead into `events`,
    // so a later until() that appends may reallocate the vector and leave them dangling; use them
    // before polling this client again.
    template <class Kind>
    std::vector<const Kind*> server() const {
        std::vector<const Kind*> out;
        for (const LiveEvent& e : events)
            if (auto* s = std::get_if<LiveEvent::Server>(&e.v))
                if (auto* k = std::get_if<Kind>(&s->msg.v)) out.push_back(k);
        return out;
    }
    std::size_t welcomes() const { return server<LiveServerMsg::Welcome>().size(); }

    // Drops the handle and waits until the thread let go of the repaint (it has ended).
    bool drop() {
        // Destroying the handle is what asks the thread to end; the loop below then watches the
        // count of the repaint fall to one, the reference held by this struct.
        conn.reset();
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (repaint.use_count() > 1)
            if (std::chrono::steady_clock::now() > end) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
};

// At least n rather than exactly n, because a single poll may bring several events at once and
// step over the number.
auto has_welcomes(std::size_t n) {
    return [n](const Client& c) { return c.welcomes() >= n; };
}
auto has_statuses(std::size_t n) {
    return [n](const Client& c) { return c.statuses().size() >= n; };
}

// One batch holding a single wall operation. Building it twice from the same id gives equal
// messages, which lets tests compare the written text.
LiveClientMsg ops_msg(const std::string& wall_id) {
    return {LiveClientMsg::Ops{{LiveOp{LiveOp::Wall{razad_test::wall(wall_id, 0.25)}}}}};
}

// Fills each list of the state with at least one entry, one wall with a floor and one without, and
// a name with an umlaut, so that comparing the whole state after the trip also covers optional and
// non-ASCII values.
LiveState sample_state() {
    LiveState s;
    s.walls = {razad_test::wall("w-1", 0.1), razad_test::wall("w-2", 0.2, "f-1")};
    s.points = {razad_test::point("p-1", "Küche")};
    s.zones = {razad_test::zone("z-1")};
    s.floors = {razad_test::floor("f-1", "EG", true)};
    s.updated_at = "2026-12-15T10:00:00Z";
    return s;
}

// Two members with different colours and opposite flags, so that swapped or defaulted fields would
// show in the comparison.
std::vector<LiveMember> sample_members() {
    return {{"c0", "u-1", "Anna Muster", {200, 30, 10}, true}, {"c9", "u-2", "Beat Käser", {0, 120, 255}, false}};
}

// ---------------------------------------------------------------------------------------------

// The relay on a port of its own, or behind the API server's base address.
class LiveWelcome : public testing::TestWithParam<bool> {};

// Runs once against the relay's own port and once through the API server; the expectations are the
// same for both, so the route must not change the headers or the path.
TEST_P(LiveWelcome, ArrivesAsEventWithTheOpeningRequestsHeadersAndAWake) {
    LiveServer relay;
    razad_test::ApiServer api;
    const bool through_api = GetParam();
    if (through_api) api.attach_live(&relay);
    // Must come before the client opens, since the welcome is sent on connecting. The final false
    // is what the client later reads as can_edit.
    relay.set_welcome(sample_state(), sample_members(), false);

    Client c(through_api ? api.base() : relay.base(), "tok-1", "p-1");
    ASSERT_TRUE(c.until(has_welcomes(1)));

    const auto* w = c.server<LiveServerMsg::Welcome>().front();
    // The relay numbers its connections from c1, and this is its first.
    EXPECT_EQ(w->you, "c1");
    EXPECT_FALSE(w->can_edit);
    ASSERT_NE(w->state, nullptr);
    EXPECT_EQ(*w->state, sample_state());
    EXPECT_EQ(w->members, sample_members());
    // A successful attempt leaves no status text; statuses come from failures and endings.
    EXPECT_TRUE(c.statuses().empty());
    EXPECT_GE(c.wakes->load(), 1);

    const razad_test::Seen request = relay.connection("c1").request;
    EXPECT_EQ(request.path, "/api/projects/p-1/live");
    EXPECT_EQ(request.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(request.header("x-razad-api"), "24");
    EXPECT_TRUE(c.drop());
}

INSTANTIATE_TEST_SUITE_P(Live, LiveWelcome, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "ThroughTheApiServer" : "OwnPort"; });

TEST(LiveConnection, WritesQueuedMessagesAsTextFramesInOrderAndTheRelayPassesOpsOn) {
    LiveServer relay;
    Client a(relay.base(), "t", "p-1"), b(relay.base(), "t", "p-1"), other(relay.base(), "t", "p-2");
    ASSERT_TRUE(a.until(has_welcomes(1)) && b.until(has_welcomes(1)) && other.until(has_welcomes(1)));
    // Three clients connect at the same time, so which of them gets c1 is not fixed. The ids are
    // therefore read from the welcomes.
    const std::string a_id = a.server<LiveServerMsg::Welcome>().front()->you;
    const std::string b_id = b.server<LiveServerMsg::Welcome>().front()->you;

    const std::vector<LiveClientMsg> sent = {ops_msg("w-1"), {LiveClientMsg::Cursor{"f-1", 0.5, 0.25}},
                                             {LiveClientMsg::Check{"0123456789abcdef"}}, ops_msg("w-2")};
    for (const LiveClientMsg& m : sent) a.conn->send(m);

    // Waits for the count first and compares the whole list afterwards, so wrong order or altered
    // text shows as a difference and not as a timeout.
    ASSERT_TRUE(relay.wait([&] { return relay.connection(a_id).received.size() >= sent.size(); }));
    std::vector<std::string> expected;
    for (const LiveClientMsg& m : sent) expected.push_back(razad_shared::live::write_client(m));
    EXPECT_EQ(relay.connection(a_id).received, expected);

    // The other member of the project gets both ops messages from the sender, and its pointer.
    ASSERT_TRUE(b.until([](const Client& c) { return c.server<LiveServerMsg::Ops>().size() >= 2; }));
    // Both batches have arrived here, and b is not polled again while these pointers are in use.
    const auto ops = b.server<LiveServerMsg::Ops>();
    EXPECT_EQ(ops[0]->from, a_id);
    ASSERT_EQ(ops[0]->ops.size(), 1u);
    EXPECT_EQ(std::get<LiveOp::Wall>(ops[0]->ops[0].v).wall, razad_test::wall("w-1", 0.25));
    EXPECT_EQ(std::get<LiveOp::Wall>(ops[1]->ops[0].v).wall.id, "w-2");
    // The pointer message was sent between the two batches, so on an ordered connection it has
    // arrived once the second batch has. No further wait is needed.
    ASSERT_EQ(b.server<LiveServerMsg::Cursor>().size(), 1u);
    EXPECT_EQ(b.server<LiveServerMsg::Cursor>().front()->from, a_id);

    // The sender hears nothing of its own; another project nothing at all.
    b.conn->send({LiveClientMsg::CursorGone{}});
    // The message from b serves as a marker: an echo of a's own batches, sent when they were
    // passed on, would have come ahead of it on the same connection.
    ASSERT_TRUE(a.until([](const Client& c) { return !c.server<LiveServerMsg::CursorGone>().empty(); }));
    EXPECT_EQ(a.server<LiveServerMsg::CursorGone>().front()->from, b_id);
    EXPECT_TRUE(a.server<LiveServerMsg::Ops>().empty());
    // The welcome was already taken by until() above, so anything this poll returned would have
    // come from the other project.
    EXPECT_TRUE(other.conn->poll().empty());
    for (Client* c : {&a, &b, &other}) EXPECT_TRUE(c->drop());
}

TEST(LiveConnection, FramesThatAreNoServerMessageAreIgnoredAndTheConnectionStays) {
    LiveServer relay;
    Client c(relay.base(), "t", "p-1");
    ASSERT_TRUE(c.until(has_welcomes(1)));

    // In turn: no JSON, an unknown type, a known type lacking its message, a batch lacking its
    // operations, JSON that is no object, and an empty frame. They go out ahead of the good
    // messages, so they have been handled by the time those arrive.
    for (const std::string text : {"kein JSON", R"({"t":"gibts_nicht"})", R"({"t":"error"})",
                                   R"({"t":"ops","from":"c2"})", R"([1,2,3])", ""})
        relay.send_text("c1", text);
    // Has the shape of an error message but travels as a binary frame, so the count of one error
    // below shows that binary frames are not read as messages.
    relay.send_binary("c1", R"({"t":"error","message":"binär"})");
    relay.ping("c1");
    relay.send_error("c1", "Projekt gesperrt");
    relay.send_resync("c1", sample_state());
    relay.send_members("c1", sample_members());

    // Four events are the welcome, the error, the resync and the members. The exact count is
    // checked further down, so that an extra event from a bad frame in between is noticed.
    ASSERT_TRUE(c.until([](const Client& x) { return x.events.size() >= 4; }));
    // The pong goes to the relay and produces no event, so it has to be awaited on the relay's
    // side.
    ASSERT_TRUE(relay.wait([&] { return relay.connection("c1").pongs >= 1; }));
    ASSERT_EQ(c.server<LiveServerMsg::Error>().size(), 1u);
    EXPECT_EQ(c.server<LiveServerMsg::Error>().front()->message, "Projekt gesperrt");
    ASSERT_EQ(c.server<LiveServerMsg::Resync>().size(), 1u);
    EXPECT_EQ(*c.server<LiveServerMsg::Resync>().front()->state, sample_state());
    ASSERT_EQ(c.server<LiveServerMsg::Members>().size(), 1u);
    EXPECT_EQ(c.server<LiveServerMsg::Members>().front()->members, sample_members());
    EXPECT_EQ(c.events.size(), 4u);
    EXPECT_TRUE(relay.connection("c1").open);
    EXPECT_TRUE(c.drop());
}

TEST(LiveConnection, ServerCloseIsReportedAndTheNextAttemptBringsANewWelcome) {
    LiveServer relay;
    Client c(relay.base(), "t", "p-1");
    ASSERT_TRUE(c.until(has_welcomes(1)));
    relay.close("c1");
    ASSERT_TRUE(c.until(has_welcomes(2)));
    // Exactly one status for one close: the reconnect itself adds none. The list still holds the
    // first welcome, which is why the new one is at index 1.
    EXPECT_EQ(c.statuses(), std::vector<std::string>{"Live vom Server beendet"});
    EXPECT_EQ(c.server<LiveServerMsg::Welcome>()[1]->you, "c2");
    EXPECT_FALSE(relay.connection("c1").open);
    EXPECT_TRUE(c.drop());
}

TEST(LiveConnection, ALargePlanStateFitsInOneMessage) {
    LiveServer relay;
    LiveState big;
    // Larger than the 16 MiB that WebSocket libraries commonly allow for one message.
    for (int i = 0; big.walls.size() < 250000; ++i) big.walls.push_back(razad_test::wall("w-" + std::to_string(i), i * 1e-6));
    // Guards the premise of the test: 16 << 20 is 16,777,216 bytes, so 250,000 walls must average
    // a little over 67 bytes of JSON. If the format became shorter than that, this fails instead
    // of the test silently checking less.
    ASSERT_GT(LiveServer::state_json(big).size(), std::size_t{16} << 20);
    relay.set_welcome(big, {});
    Client c(relay.base(), "t", "p-1");
    ASSERT_TRUE(c.until(has_welcomes(1)));
    EXPECT_EQ(c.server<LiveServerMsg::Welcome>().front()->state->walls, big.walls);
    EXPECT_TRUE(c.drop());
}

TEST(LiveConnection, AFrameAnnouncedLargerThanAnyPlanEndsTheConnectionBeforeItIsRead) {
    LiveServer relay;
    Client c(relay.base(), "t", "p-1");
    ASSERT_TRUE(c.until(has_welcomes(1)));
    // A final text frame that claims 1 GiB (64-bit length) and never delivers it.
    std::string header = {'\x81', '\x7f'};
    // Writes the length in network byte order, highest byte first. For 1 << 30 the shift by 24
    // gives 64, or 0x40, and the other shifts leave a zero low byte: 00 00 00 00 40 00 00 00. The
    // two bytes before it mean a final text frame and a 64-bit length.
    for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<char>((std::uint64_t{1} << 30) >> shift));
    relay.send_raw("c1", header + "{\"t\":");
    // The rest of the payload does not come, so a client waiting for it would stay on the first
    // connection until the limit. A second welcome shows that it gave up on the announced length.
    ASSERT_TRUE(c.until(has_welcomes(2)));
    ASSERT_EQ(c.statuses().size(), 1u);
    // The reason after the prefix is left open; the text is printed if the prefix does not match.
    EXPECT_TRUE(c.statuses().front().starts_with("Live unterbrochen: ")) << c.statuses().front();
    EXPECT_TRUE(c.drop());
}

// ---------------------------------------------------------------------------------------------
// Failed attempts

struct Refusal {
    std::string name;
    // May be empty; the test calls it only if it is set, before the client connects.
    std::function<void(LiveServer&)> prepare;
    // A function because the parameters are built before a relay exists, so its port is not known
    // yet.
    std::function<std::string(const LiveServer&)> base;
    std::string token;
    std::string project;
    std::string expected;  // the status text, or its beginning followed by "…"
    // Whether the relay saw any request at all. False means that the attempt failed before one was
    // sent to it.
    bool reaches_server;
};

class LiveRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(LiveRefusal, EveryAttemptReportsWhyAndTriesAgain) {
    const Refusal& r = GetParam();
    LiveServer relay;
    // Cases that use this same token must therefore fail for their own reason and not for a
    // rejected token.
    relay.set_token("richtig");
    if (r.prepare) r.prepare(relay);
    Client c(r.base(relay), r.token, r.project);
    // Two statuses, not one, since the second shows that the client tried again after the first
    // failure.
    ASSERT_TRUE(c.until(has_statuses(2)));
    for (const std::string& s : c.statuses()) {
        // The ellipsis takes three bytes in UTF-8, hence the 3 cut off below. For "Live nicht
        // verbunden: …" the prefix is 22 bytes and the whole 25, so the status needs at least 26
        // bytes: an actual reason has to follow the prefix.
        if (r.expected.ends_with("…"))
            EXPECT_TRUE(s.starts_with(r.expected.substr(0, r.expected.size() - 3)) && s.size() > r.expected.size()) << s;
        else
            EXPECT_EQ(s, r.expected);
    }
    EXPECT_EQ(c.welcomes(), 0u);
    EXPECT_EQ(!relay.requests().empty(), r.reaches_server);
    EXPECT_TRUE(c.drop());
}

// Base address for the cases that talk to the relay directly.
std::string own(const LiveServer& s) { return s.base(); }

INSTANTIATE_TEST_SUITE_P(
    Live, LiveRefusal,
    testing::Values(
        Refusal{"RejectedToken", {}, own, "falsch", "p-1", "Live nicht verbunden: der Server antwortet mit HTTP 401", true},
        Refusal{"TokenWithLineFeed", {}, own, "richtig\nX-Evil: 1", "p-1", "Token ungültig", false},
        Refusal{"TokenWithDelete", {}, own, "richtig\x7f", "p-1", "Token ungültig", false},
        Refusal{"ProjectIdLeavingItsSegment", {}, own, "richtig", "../../admin/users?", "Ungültiges Projekt: ../../admin/users?", false},
        Refusal{"EmptyProjectId", {}, own, "richtig", "", "Ungültiges Projekt: (leer)", false},
        Refusal{"NothingListens", {}, [](const LiveServer&) { return "http://127.0.0.1:" + std::to_string(razad_test::closed_port()); },
                "richtig", "p-1", "Live nicht verbunden: …", false},
        Refusal{"PlainToAnotherMachine", {}, [](const LiveServer& s) { return "http://127.0.0.2:" + std::to_string(s.port()); },
                "richtig", "p-1", "Live nicht verbunden: unverschlüsselt nur zu diesem Rechner erlaubt", false},
        Refusal{"NoAddress", {}, [](const LiveServer&) { return std::string("Server ohne Schema"); }, "richtig", "p-1",
                "Live-Adresse ungültig: …", false},
        Refusal{"NotAWebSocket", [](LiveServer& s) { s.redirect("/api/projects/p-1/live", "ws://127.0.0.1/x", 200); }, own,
                "richtig", "p-1", "Live nicht verbunden: der Server antwortet mit HTTP 200", true}),
    [](const testing::TestParamInfo<Refusal>& p) { return p.param.name; });

// ---------------------------------------------------------------------------------------------
// Redirects

TEST(LiveRedirect, ThreeHopsWithinTheOriginAreFollowedWithTheTokenAFourthIsNot) {
    struct Case {
        int hops;
        bool connects;
    };
    // One hop, the highest number that still connects, and the first that does not.
    for (const Case k : {Case{1, true}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(k.hops);
        LiveServer relay;
        const std::string ws = "ws://127.0.0.1:" + std::to_string(relay.port());
        // One redirect status per hop, indexed by the hop, so a case may have at most four hops.
        const int codes[] = {301, 302, 307, 308};
        // Builds a chain from hop0 to the project numbered k.hops, which has no redirect and so
        // accepts the connection. With three hops: hop0 to hop1, hop1 to hop2, hop2 to hop3, and
        // the client ends up in hop3.
        for (int i = 0; i < k.hops; ++i)
            relay.redirect("/api/projects/hop" + std::to_string(i) + "/live",
                           ws + "/api/projects/hop" + std::to_string(i + 1) + "/live", codes[i]);
        Client c(relay.base(), "tok", "hop0");
        if (k.connects) {
            ASSERT_TRUE(c.until(has_welcomes(1)));
            EXPECT_EQ(relay.connection("c1").project, "hop" + std::to_string(k.hops));
            EXPECT_TRUE(c.statuses().empty());
        } else {
            ASSERT_TRUE(c.until(has_statuses(1)));
            EXPECT_EQ(c.statuses().front(), "Live nicht verbunden: zu viele Weiterleitungen");
        }
        const auto requests = relay.requests();
        // One request for the start and one per followed hop: 2 for one hop, 4 for three, and
        // again 4 for four, because the redirect answered by hop3 is no longer followed. A lower
        // bound, since the refused client retries after 50 ms and may add requests.
        ASSERT_GE(requests.size(), std::size_t(std::min(k.hops, 3) + 1));
        for (std::size_t i = 0; i < std::size_t(std::min(k.hops, 3) + 1); ++i) {
            EXPECT_EQ(requests[i].path, "/api/projects/hop" + std::to_string(i) + "/live");
            EXPECT_EQ(requests[i].header("authorization"), "Bearer tok");
        }
        EXPECT_TRUE(c.drop());
    }
}

TEST(LiveRedirect, AnotherOriginOrAnUnreadableTargetEndsTheAttemptAndGetsNoToken) {
    // The second relay takes no part in the connection; it is there to record whether a request
    // strays to it.
    LiveServer relay, elsewhere;
    const std::string there = std::to_string(elsewhere.port());
    const std::string here = std::to_string(relay.port());
    struct Case {
        std::string location;
        std::string expected;
    };
    // The first three differ from the starting address in one part each: port, host name, scheme.
    // So localhost does not count as the same origin as 127.0.0.1. The next two are not ws or wss
    // addresses, a relative path included, and the last has no target.
    const std::vector<Case> cases = {
        {"ws://127.0.0.1:" + there + "/api/projects/p/live", "Live nicht verbunden: Weiterleitung zu einem anderen Server abgelehnt"},
        {"ws://localhost:" + here + "/api/projects/p/live", "Live nicht verbunden: Weiterleitung zu einem anderen Server abgelehnt"},
        {"wss://127.0.0.1:" + here + "/api/projects/p/live", "Live nicht verbunden: Weiterleitung zu einem anderen Server abgelehnt"},
        {"http://127.0.0.1:" + here + "/api/projects/p/live", "Live nicht verbunden: Weiterleitung zu einer ungültigen Adresse"},
        {"/api/projects/p/live", "Live nicht verbunden: Weiterleitung zu einer ungültigen Adresse"},
        {"", "Live nicht verbunden: Weiterleitung ohne Ziel"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.location);
        if (k.location.empty())
            relay.redirect("/api/projects/start/live", "", 302);
        else
            relay.redirect("/api/projects/start/live", k.location, 302);
        Client c(relay.base(), "tok", "start");
        ASSERT_TRUE(c.until(has_statuses(1)));
        EXPECT_EQ(c.statuses().front(), k.expected);
        // Ends the client before the loop sets the next target on the same path, so no retry of
        // this one can pick it up.
        EXPECT_TRUE(c.drop());
    }
    // Checked after the whole loop: no request means that the token was not sent there either.
    EXPECT_TRUE(elsewhere.requests().empty());
}

// ---------------------------------------------------------------------------------------------
// TLS

TEST(LiveTls, WssIsVerifiedAgainstTheTrustedAuthority) {
    razad_test::TestCa ca;
    LiveServer relay;
    // Accepts TLS and passes the traffic on to the relay's plain port, so the relay itself needs
    // no certificate.
    razad_test::TlsFront tls(ca, relay.port());
    ASSERT_TRUE(tls.base().starts_with("https://"));

    // The authority's file is the one setting in which this client differs from the untrusted one
    // below.
    Client trusted(tls.base(), "tok", "p-1", quick(ca.ca_file().string()));
    ASSERT_TRUE(trusted.until(has_welcomes(1)));
    EXPECT_EQ(relay.connection("c1").request.header("authorization"), "Bearer tok");
    trusted.conn->send(ops_msg("w-9"));
    ASSERT_TRUE(relay.wait([&] { return relay.connection("c1").received.size() == 1; }));
    EXPECT_TRUE(trusted.drop());

    // Without the authority the certificate is not trusted, and nothing reaches the relay.
    Client untrusted(tls.base(), "tok", "p-1");
    ASSERT_TRUE(untrusted.until(has_statuses(1)));
    EXPECT_TRUE(untrusted.statuses().front().starts_with("Live nicht verbunden: ")) << untrusted.statuses().front();
    // Still the one connection of the trusted client; the failed handshake added none.
    EXPECT_EQ(relay.connections().size(), 1u);
    EXPECT_TRUE(untrusted.drop());
}

// ---------------------------------------------------------------------------------------------
// Ending and starting over

TEST(LiveConnection, DroppingTheHandleSendsTheQueuedBatchThenACloseFrame) {
    LiveServer relay;
    Client c(relay.base(), "t", "p-1");
    ASSERT_TRUE(c.until(has_welcomes(1)));
    std::vector<std::string> expected;
    for (const std::string id : {"w-1", "w-2", "w-3"}) {
        c.conn->send(ops_msg(id));
        expected.push_back(razad_shared::live::write_client(ops_msg(id)));
    }
    // Dropped right after queueing, without waiting for delivery, so the frames found below were
    // written while the connection was shutting down.
    EXPECT_TRUE(c.drop());
    // The thread has ended by now, but the relay reads at its own pace. Once it sees the end of
    // the connection, the frames sent before that are in its list.
    ASSERT_TRUE(relay.wait([&] { return !relay.connection("c1").open; }));
    EXPECT_EQ(relay.connection("c1").received, expected);
    // Tells a proper close frame from a socket that was merely cut off.
    EXPECT_TRUE(relay.connection("c1").client_closed);
    EXPECT_EQ(relay.connections().size(), 1u);
}

TEST(LiveConnection, DroppingTheHandleDuringTheWaitEndsTheThreadWithoutAnotherAttempt) {
    LiveServer relay;
    relay.set_token("richtig");
    live::LiveOptions options = quick();
    // Long enough that the handle is dropped well inside the wait. With the usual 50 ms a second
    // attempt could start first and make the request count below unreliable.
    options.retry_wait = std::chrono::seconds(2);
    Client c(relay.base(), "falsch", "p-1", options);
    ASSERT_TRUE(c.until(has_statuses(1)));
    EXPECT_TRUE(c.drop());
    // One request, the refused one. The limit in drop() is longer than the wait, so this checks
    // that no attempt follows and not how quickly the thread ends.
    EXPECT_EQ(relay.requests().size(), 1u);
}

TEST(LiveConnection, MessagesQueuedDuringTheWaitAreTheFirstFramesOfTheNextConnection) {
    LiveServer relay;
    live::LiveOptions options = quick();
    // Has to be clearly longer than the 300 ms pause below, or the next connection could be up
    // before the messages are queued.
    options.retry_wait = std::chrono::milliseconds(1500);
    Client c(relay.base(), "t", "p-1", options);
    ASSERT_TRUE(c.until(has_welcomes(1)));
    relay.close("c1");
    ASSERT_TRUE(c.until(has_statuses(1)));
    // The status comes before the queue is emptied; what is queued after that waits for the next
    // connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.conn->send(ops_msg("w-1"));
    c.conn->send({LiveClientMsg::Check{"00000000000000ff"}});
    ASSERT_TRUE(c.until(has_welcomes(2)));
    ASSERT_TRUE(relay.wait([&] { return relay.connection("c2").received.size() >= 2; }));
    // Same order as queued, and nothing ahead of them.
    EXPECT_EQ(relay.connection("c2").received,
              (std::vector<std::string>{razad_shared::live::write_client(ops_msg("w-1")),
                                        razad_shared::live::write_client({LiveClientMsg::Check{"00000000000000ff"}})}));
    // The closed connection must not have received them either, which would mean they were sent
    // twice or too early.
    EXPECT_TRUE(relay.connection("c1").received.empty());
    EXPECT_TRUE(c.drop());
}

TEST(LiveAddress, SchemeTurnsIntoTheWebSocketOneAndTheIdIsChecked) {
    struct Case {
        std::string base, project, expected;
        bool ok;
    };
    // https becomes wss and http becomes ws, with the port kept. A slash in the id is refused both
    // plain and percent-encoded, and the error repeats the id as given.
    for (const Case& k : {Case{"https://razad.example", "p-1", "wss://razad.example/api/projects/p-1/live", true},
                          Case{"http://localhost:8080", "AB-12", "ws://localhost:8080/api/projects/AB-12/live", true},
                          Case{"https://h", "p/1", "Ungültiges Projekt: p/1", false},
                          Case{"https://h", "p%2F1", "Ungültiges Projekt: p%2F1", false}}) {
        SCOPED_TRACE(k.base + " " + k.project);
        auto address = live::live_address(k.base, k.project);
        ASSERT_EQ(address.ok(), k.ok);
        // The result holds either the address or an error text, so the expected string is compared
        // with whichever applies.
        EXPECT_EQ(k.ok ? *address : address.error(), k.expected);
    }
}

}  // namespace
