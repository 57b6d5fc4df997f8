#pragma once
// A loopback WebSocket server playing the server's live relay "/api/projects/{id}/live", speaking
// real frames: every new connection gets a welcome with the state and members set here, "ops"
// (and pointer messages) are passed on to the other connections of the same project with the
// sender's connection id as "from", "check" is answered with nothing. Tests send resync, error,
// pings, raw frames or a Close frame to one connection on request, and read what each connection
// sent. On request the relay also keeps the operations it receives in the state that later
// welcomes carry, as the server stores them, and loses "ops" frames together with their
// connection.
//
// The opening request is checked like the real server does it: a wrong bearer token is refused
// with 401; paths may be set to answer with a redirect. It listens on a port of its own (`base`),
// or takes over the live requests that an ApiServer receives (`ApiServer::attach_live`), so that
// the program reaches the API and the relay at one base address.
//
// One thread runs all connections; the functions here may be called from any thread.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "shared/live.h"
#include "support/api_server.h"

namespace razad_test {

// One live connection as the server saw it.
struct LiveConn {
    std::string id;       // "c1", "c2", … in the order of opening
    std::string project;  // the project id of the path
    Seen request;         // the opening request
    // The text frames it sent, in order.
    std::vector<std::string> received;
    // The "ops" frames it sent that were lost with the connection (`cut_at_ops`).
    std::vector<std::string> lost;
    // Binary frames it sent.
    int binary = 0;
    // Pongs it sent (answers to `ping`).
    int pongs = 0;
    // It sent a Close frame (after everything in `received`).
    bool client_closed = false;
    // The connection is still open.
    bool open = true;
};

class LiveServer {
public:
    LiveServer();
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    unsigned short port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string base() const;

    // The bearer token the server accepts (empty: any); another is refused with 401.
    void set_token(std::string token);
    // Requests of this path (no query) are answered with `status` and "Location: `location`".
    void redirect(const std::string& path, const std::string& location, int status = 307);
    // What the welcome of every new connection carries.
    void set_welcome(razad_shared::live::LiveState state, std::vector<razad_shared::live::LiveMember> members,
                     bool can_edit = true);

    // From now on the operations received are applied to the state that later welcomes carry.
    void keep_ops();
    // The next `count` "ops" frames, from any connection, are lost together with their connection:
    // neither kept nor passed on, and the connection is cut at once, without a Close frame.
    void cut_at_ops(int count = 1);
    // The state that the next welcome carries.
    razad_shared::live::LiveState state() const;

    // Takes over a connection whose opening request was read already (`fd` is the server's to close).
    void adopt(int fd, const Seen& request);

    // --- To one connection (by id); nothing happens when it is closed ---
    void send_text(const std::string& conn, std::string text);
    void send_binary(const std::string& conn, std::string bytes);
    void send_resync(const std::string& conn, const razad_shared::live::LiveState& state);
    void send_error(const std::string& conn, const std::string& message);
    void send_members(const std::string& conn, const std::vector<razad_shared::live::LiveMember>& members);
    // Bytes written to the connection as they are, past the WebSocket framing (a forged frame).
    void send_raw(const std::string& conn, std::string bytes);
    void ping(const std::string& conn);
    // A Close frame (normal closure); the connection ends when the client answers.
    void close(const std::string& conn);

    // --- What happened ---
    std::vector<LiveConn> connections() const;
    // The connection of that id (empty record when unknown).
    LiveConn connection(const std::string& conn) const;
    // Every opening request, also refused and redirected ones, oldest first.
    std::vector<Seen> requests() const;
    // Waits until `ready()` holds (checked after every change), at most `limit`; whether it holds.
    bool wait(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // The JSON texts of the server's messages.
    static std::string state_json(const razad_shared::live::LiveState& state);
    static std::string members_json(const std::vector<razad_shared::live::LiveMember>& members);

    struct Net;
    struct Session;

private:
    friend struct Session;
    void start_accept();
    void handle(std::shared_ptr<Session> session);
    void opened(const std::shared_ptr<Session>& session);
    void received(const std::shared_ptr<Session>& session, const std::string& text);
    void changed() const;
    void update(const std::string& conn, const std::function<void(LiveConn&)>& change);
    void to(const std::string& conn, int kind, std::string data);

    std::unique_ptr<Net> net_;
    unsigned short port_ = 0;
    std::thread runner_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string token_;
    std::map<std::string, std::pair<int, std::string>> redirects_;
    razad_shared::live::LiveState state_;
    bool keep_ops_ = false;
    int cut_ops_ = 0;
    std::string welcome_state_;
    std::string welcome_members_ = "[]";
    bool welcome_can_edit_ = true;
    std::vector<LiveConn> conns_;
    std::vector<Seen> requests_;
    int next_conn_ = 1;
};

}  // namespace razad_test
