#pragma once
// The live connection of a project whose floor plan several users edit together: one WebSocket to
// the server's "/api/projects/{id}/live", kept by a thread of its own for as long as the handle
// exists. The UI thread queues outgoing messages and takes the arrived events once per frame; it
// never waits on the network.
//
// The thread connects, sends what is queued and reads what arrives; after a failed attempt or a
// lost connection it tells the UI why (a status text), discards what was queued, waits (3 s) and
// connects again. Dropping the handle ends it: the messages still queued are sent, then a Close
// frame.
//
//   auto live = live::LiveConnection::open(repaint, session.base, session.token, project_id);
//   for (live::LiveEvent& e : live.poll()) ...;      // every frame
//   live.send({LiveClientMsg::Check{hash}});
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/api/http.h"
#include "app/shell/repaint.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "shared/live.h"

namespace veriroz_razad::live {

using razad_platform::Result;
using razad_shared::live::LiveClientMsg;
using razad_shared::live::LiveServerMsg;

// What the connection thread hands to the UI thread.
struct LiveEvent {
    // One message of the server, as read from one text frame.
    struct Server {
        LiveServerMsg msg;
    };
    // Why an attempt failed or a connection ended, for the user. A working connection sends none:
    // the server's welcome shows it.
    struct Status {
        std::string text;
    };
    std::variant<Server, Status> v;
};

// The stop channel's message; none is ever sent: dropping the sender is the signal.
struct Stop {};

struct LiveOptions {
    // The HTTP client's settings; the connection takes its trust setting (`ca_file`) from them.
    http::Options http;
    // How long the thread waits after a failed attempt or a lost connection.
    std::chrono::milliseconds retry_wait{std::chrono::seconds(3)};
};

// The largest message the connection reads: the state of a large plan fits many times over, a
// server sending without end does not exhaust the memory.
inline constexpr std::size_t kMaxMessage = std::size_t{256} << 20;
// How long one read waits for data before the thread looks at its queue and the stop signal.
inline constexpr std::chrono::milliseconds kReceiveWait{40};
// The client API level sent with the opening request.
inline constexpr const char* kApiLevel = "24";

// One open WebSocket (plain or TLS); only the connection thread uses it.
class LiveSocket {
public:
    LiveSocket(LiveSocket&&) noexcept;
    LiveSocket& operator=(LiveSocket&&) noexcept;
    ~LiveSocket();

    // The closing handshake: a Close frame without status code, only while the connection is
    // open; the outcome is ignored.
    void close();

    struct Impl;
    explicit LiveSocket(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The address of a project's live WebSocket: `base` with "https://" turned into "wss://" (or
// "http://" into "ws://"), then "/api/projects/{id}/live". The id passes the program's id check;
// a refused id gives its message ("Ungültiges Projekt: …").
Result<std::string> live_address(const std::string& base, const std::string& project_id);

// Connects and performs the opening handshake with the bearer token and the API level, following
// up to 3 redirects within the same origin; blocking. Fails with the status text for the user.
// `http` gives the trust setting (`ca_file`).
Result<LiveSocket> connect(const std::string& address, const std::string& token, const http::Options& http = {});

// Runs one connection: sends what is queued, reads one message at a time, until the server ends
// it (a status text) or the handle is dropped (none, after sending what was still queued). Every
// event handed over is followed by a repaint request.
std::optional<std::string> pump(LiveSocket& socket, razad_platform::Receiver<LiveClientMsg>& outgoing,
                                const razad_platform::Sender<LiveEvent>& events,
                                const razad_platform::Receiver<Stop>& stop, const std::shared_ptr<Repaint>& repaint);

// The UI thread's handle of one live session; dropping it ends the connection thread.
struct LiveConnection {
    // The project the connection serves.
    std::string project_id;
    razad_platform::Sender<LiveClientMsg> outgoing;
    razad_platform::Receiver<LiveEvent> events;
    razad_platform::Sender<Stop> stop;

    // Starts the connection thread and returns at once. `ctx` is woken after every event.
    static LiveConnection open(std::shared_ptr<Repaint> ctx, const std::string& base, std::string token,
                               std::string project_id, LiveOptions options = {});

    // Every event waiting, oldest first; never blocks.
    std::vector<LiveEvent> poll();
    // Queues a message for the thread; discarded when the thread has ended.
    void send(LiveClientMsg msg);
};

}  // namespace veriroz_razad::live
