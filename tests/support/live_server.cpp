/*
 * Runs a small HTTP and WebSocket relay on one background thread. A connection comes in through
 * `start_accept` or `adopt`, is judged in `handle`, gets its record and welcome in `opened`, and
 * then loops through `Session::read` and `received`, which pushes relayed frames to the other
 * sessions of the project. Sessions and their write queues belong to the io thread, so the public
 * send functions post to it. Records, requests and settings are shared with the calling threads
 * under `mutex_`, and `changed` wakes whoever is in `wait`.
 */
#include "support/live_server.h"

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>

#include "shared/json.h"
#include "shared/json_read.h"

namespace razad_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;
using razad_shared::live::LiveMember;
using razad_shared::live::LiveState;

namespace {

// Unscoped, so that the values pass as the plain `int` that `to` and `push` take.
enum Kind { Text, Binary, Ping, Close, Raw };

// Callers splice the result in right after a colon, so it has to be a complete JSON string, quotes
// included.
std::string json_text(std::string_view text) {
    std::string out;
    razad_shared::json::append_string(out, text);
    return out;
}

// "/api/projects/{id}/live" → the id; empty when the path is another.
std::string live_project(const std::string& path) {
    const std::string head = "/api/projects/", tail = "/live";
    // The length test keeps the two parts from sharing a slash: "/api/projects/live" has 18
    // characters, head and tail need 19, and the subtraction below would wrap round and yield
    // "live" as an id.
    if (!path.starts_with(head) || !path.ends_with(tail) || path.size() <= head.size() + tail.size()) return {};
    std::string id = path.substr(head.size(), path.size() - head.size() - tail.size());
    // An id is one path segment: "/api/projects/7/x/live" would give "7/x" and is refused.
    return id.find('/') == std::string::npos ? id : std::string();
}

// Header names are stored in lower case, so lookups need not care how the client wrote them; of a
// repeated header the last value stays.
Seen seen_of(const bhttp::request<bhttp::string_body>& req) {
    Seen seen;
    seen.method = std::string(req.method_string());
    seen.target = std::string(req.target());
    seen.path = seen.target.substr(0, seen.target.find('?'));
    for (const auto& field : req) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        seen.headers[name] = std::string(field.value());
    }
    return seen;
}

}  // namespace

// Members are destroyed in reverse order, so the map and the acceptor let go of their sockets
// while `io` still exists.
struct LiveServer::Net {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Open connections by id; used on the server's thread only.
    std::map<std::string, std::shared_ptr<Session>> sessions;
};

// One connection, used on the io thread. Each pending operation holds a shared pointer to it, so
// it outlives its removal from the map until the last handler has run.
struct LiveServer::Session : std::enable_shared_from_this<Session> {
    Session(LiveServer& s, tcp::socket socket) : server(s), ws(std::move(socket)) {}

    LiveServer& server;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    bhttp::request<bhttp::string_body> request;
    std::string id;
    std::string project;
    std::deque<std::pair<int, std::string>> queue;
    // The frame being written. Asio does not copy the bytes, so they must stay here untouched
    // until the write completes.
    std::pair<int, std::string> current;
    // The stream allows one write at a time; while this is set, further frames wait in `queue`.
    bool writing = false;
    bool open = false;

    // Frames pushed before the handshake is done or after the end are dropped.
    void push(int kind, std::string data) {
        if (!open) return;
        queue.emplace_back(kind, std::move(data));
        next();
    }

    // Starts at most one write, and its completion calls this again. Of three frames pushed in a
    // row the first goes out at once, and the other two follow one by one in order.
    void next() {
        if (writing || queue.empty() || !open) return;
        writing = true;
        current = std::move(queue.front());
        queue.pop_front();
        // The default size lets one callback serve writes, which report a byte count, and pings
        // and closes, which report an error code alone.
        auto done = [self = shared_from_this()](error_code ec, std::size_t = 0) {
            self->writing = false;
            if (!ec) self->next();
        };
        switch (current.first) {
            case Text:
            case Binary:
                // The stream takes the frame type from this setting when the write starts, so it
                // has to come first.
                ws.text(current.first == Text);
                ws.async_write(asio::buffer(current.second), done);
                break;
            case Ping: ws.async_ping({}, [done](error_code ec) { done(ec); }); break;
            case Close: ws.async_close(websocket::close_code::normal, [done](error_code ec) { done(ec); }); break;
            // Writes below the WebSocket layer, so no frame header is added; going through the
            // queue keeps the bytes from landing inside another queued frame.
            case Raw: asio::async_write(ws.next_layer(), asio::buffer(current.second), done); break;
        }
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) {
                // `closed` means that a Close frame arrived; any other error counts as a
                // connection that broke off.
                self->ended(ec == websocket::error::closed);
                return;
            }
            std::string text = beast::buffers_to_string(self->buffer.data());
            // Reads append to the buffer, so without this the next message would begin with the
            // text of this one.
            self->buffer.consume(self->buffer.size());
            if (self->ws.got_text())
                self->server.received(self, text);
            else
                self->server.update(self->id, [](LiveConn& c) { ++c.binary; });
            self->read();
        });
    }

    // Drops the session from the map but keeps its record in `conns_`, so what it sent can still
    // be read afterwards.
    void ended(bool client_closed) {
        open = false;
        server.net_->sessions.erase(id);
        server.update(id, [&](LiveConn& c) {
            c.open = false;
            c.client_closed = client_closed;
        });
    }
};

LiveServer::LiveServer() : net_(std::make_unique<Net>()) {
    // Port 0 lets the system pick a free port, which is read back after binding.
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    net_->acceptor.open(endpoint.protocol());
    net_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    net_->acceptor.bind(endpoint);
    net_->acceptor.listen();
    port_ = net_->acceptor.local_endpoint().port();
    // The welcome splices this text in as it is, so it must be valid JSON even when `set_welcome`
    // is never called.
    welcome_state_ = state_json({});
    start_accept();
    runner_ = std::thread([this] {
        // Keeps `run` from returning when no operation is pending; it ends through `stop`.
        auto guard = asio::make_work_guard(net_->io);
        net_->io.run();
    });
}

LiveServer::~LiveServer() {
    // Pending handlers are abandoned, not finished. The join must come before the members go,
    // because a running handler uses them.
    net_->io.stop();
    runner_.join();
}

std::string LiveServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LiveServer::set_token(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

void LiveServer::redirect(const std::string& path, const std::string& location, int status) {
    std::lock_guard lock(mutex_);
    redirects_[path] = {status, location};
}

void LiveServer::set_welcome(LiveState state, std::vector<LiveMember> members, bool can_edit) {
    // Serialised before taking the lock, and before `state` is moved from. `state_` and
    // `welcome_state_` must describe the same state, since `received` updates the first and
    // rewrites the second from it.
    std::string s = state_json(state), m = members_json(members);
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
    welcome_state_ = std::move(s);
    welcome_members_ = std::move(m);
    welcome_can_edit_ = can_edit;
}

void LiveServer::keep_ops() {
    std::lock_guard lock(mutex_);
    keep_ops_ = true;
}

void LiveServer::cut_at_ops(int count) {
    std::lock_guard lock(mutex_);
    // Replaces what is left of an earlier count instead of adding to it.
    cut_ops_ = count;
}

LiveState LiveServer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string LiveServer::state_json(const LiveState& state) { return razad_shared::json::compact(state); }

std::string LiveServer::members_json(const std::vector<LiveMember>& members) {
    return razad_shared::json::compact(members);
}

// Keeps one accept pending and renews it after each connection, so a client slow to send its
// request does not hold up others. An accept error ends the loop.
void LiveServer::start_accept() {
    net_->acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (ec) return;
        auto session = std::make_shared<Session>(*this, std::move(socket));
        bhttp::async_read(session->ws.next_layer(), session->buffer, session->request,
                          [this, session](error_code e, std::size_t) {
                              if (!e) handle(session);
                          });
        start_accept();
    });
}

void LiveServer::adopt(int fd, const Seen& request) {
    // Duplicated before returning, so the caller may close its own descriptor while the posted
    // handler still has the connection.
    const int own = ::dup(fd);
    asio::post(net_->io, [this, own, request] {
        tcp::socket socket(net_->io);
        error_code ec;
        socket.assign(tcp::v4(), own, ec);
        // The socket did not take the descriptor, so it has to be closed by hand.
        if (ec) {
            ::close(own);
            return;
        }
        auto session = std::make_shared<Session>(*this, std::move(socket));
        session->request.method_string(request.method);
        session->request.target(request.target);
        // HTTP/1.1; `is_upgrade` turns down lower versions.
        session->request.version(11);
        for (const auto& [name, value] : request.headers) session->request.set(name, value);
        handle(session);
    });
}

// Status 0 means accept. A redirect is looked up first, then the token, then path and upgrade: a
// redirected path answers 307 even with a wrong token, and an unknown path with a wrong token
// gives 401, not 404.
void LiveServer::handle(std::shared_ptr<Session> session) {
    Seen seen = seen_of(session->request);
    int status = 0;
    std::string location;
    const std::string project = live_project(seen.path);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(seen);
        if (auto r = redirects_.find(seen.path); r != redirects_.end()) {
            status = r->second.first;
            location = r->second.second;
        } else if (!token_.empty() && seen.bearer() != token_) {
            status = 401;
        } else if (project.empty() || !websocket::is_upgrade(session->request)) {
            status = 404;
        }
    }
    changed();
    if (status != 0) {
        // Shared with the completion handler, because the write refers to the response until it is
        // done.
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(status), 11);
        if (!location.empty()) res->set(bhttp::field::location, location);
        res->set(bhttp::field::content_type, "application/json");
        res->body() = status == 401 ? R"({"error":"Nicht angemeldet"})" : "";
        res->keep_alive(false);
        // Sets the content length from the body, so it must follow the body.
        res->prepare_payload();
        bhttp::async_write(session->ws.next_layer(), *res, [session, res](error_code, std::size_t) {
            error_code ignored;
            session->ws.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
        return;
    }
    session->project = project;
    // 512 << 20 is 536,870,912 bytes (512 MiB); a longer message makes the read fail.
    session->ws.read_message_max(std::size_t{512} << 20);
    // The callback is stored in the session's own stream, so a shared pointer here would keep the
    // session alive for ever.
    session->ws.control_callback([this, weak = std::weak_ptr<Session>(session)](websocket::frame_type kind, beast::string_view) {
        auto self = weak.lock();
        if (self && kind == websocket::frame_type::pong) update(self->id, [](LiveConn& c) { ++c.pongs; });
    });
    session->ws.async_accept(session->request, [this, session](error_code ec) {
        if (!ec) opened(session);
    });
}

// Ids are handed out after the handshake, so refused requests use up no number.
void LiveServer::opened(const std::shared_ptr<Session>& session) {
    std::string welcome;
    {
        std::lock_guard lock(mutex_);
        session->id = "c" + std::to_string(next_conn_++);
        LiveConn conn;
        conn.id = session->id;
        conn.project = session->project;
        conn.request = seen_of(session->request);
        conns_.push_back(std::move(conn));
        welcome = "{\"t\":\"welcome\",\"you\":" + json_text(session->id) + ",\"can_edit\":" +
                  (welcome_can_edit_ ? "true" : "false") + ",\"state\":" + welcome_state_ +
                  ",\"members\":" + welcome_members_ + "}";
    }
    // Must precede `push`, which drops frames of a session that is not open. As all this runs in
    // one handler, no relayed or posted frame can get ahead of the welcome.
    session->open = true;
    net_->sessions[session->id] = session;
    session->push(Text, std::move(welcome));
    session->read();
    changed();
}

void LiveServer::received(const std::shared_ptr<Session>& session, const std::string& text) {
    // Parsing without exceptions: malformed text gives a value that is not an object and fails the
    // checks below.
    auto msg = nlohmann::json::parse(text, nullptr, false);
    const bool ops = msg.is_object() && msg.contains("t") && msg["t"] == "ops" && msg.contains("ops");
    bool cut = false;
    if (ops) {
        std::lock_guard lock(mutex_);
        // Losing a frame takes precedence over keeping it. After `cut_at_ops(2)` the count goes 2,
        // 1, 0, and the third "ops" frame passes.
        if (cut_ops_ > 0) {
            --cut_ops_;
            cut = true;
        } else if (keep_ops_) {
            // Operations that cannot be read leave the state alone, but the frame is still
            // recorded and relayed.
            auto read = razad_shared::json::from_text<std::vector<razad_shared::live::LiveOp>>(msg["ops"].dump());
            if (read) {
                for (const razad_shared::live::LiveOp& op : *read)
                    razad_shared::live::apply_op(op, state_.walls, state_.points, state_.zones, state_.floors,
                                                 state_.devices);
                welcome_state_ = state_json(state_);
            }
        }
    }
    if (cut) {
        update(session->id, [&](LiveConn& c) { c.lost.push_back(text); });
        // No Close frame is sent. The read that `Session::read` starts next fails on the closed
        // socket, and that marks the connection as ended.
        error_code ignored;
        session->ws.next_layer().socket().close(ignored);
        return;
    }
    // Recorded before its shape is checked, so malformed messages show up too.
    update(session->id, [&](LiveConn& c) { c.received.push_back(text); });
    if (!msg.is_object() || !msg.contains("t") || !msg["t"].is_string()) return;
    const std::string t = msg["t"];
    // Built anew from the named fields: other keys are dropped, and "from" is the server's id for
    // the sender, whatever the message claims.
    std::string relay;
    const std::string from = json_text(session->id);
    if (t == "ops" && msg.contains("ops"))
        relay = "{\"t\":\"ops\",\"from\":" + from + ",\"ops\":" + msg["ops"].dump() + "}";
    else if (t == "cursor" && msg.contains("floor") && msg.contains("x") && msg.contains("y"))
        relay = "{\"t\":\"cursor\",\"from\":" + from + ",\"floor\":" + msg["floor"].dump() + ",\"x\":" + msg["x"].dump() +
                ",\"y\":" + msg["y"].dump() + "}";
    else if (t == "cursor_gone")
        relay = "{\"t\":\"cursor_gone\",\"from\":" + from + "}";
    if (relay.empty()) return;  // "check" and anything else: no answer
    // `push` only starts writes, whose handlers run later, so the map does not change during this
    // loop.
    for (auto& [id, other] : net_->sessions)
        if (other != session && other->project == session->project) other->push(Text, relay);
}

// `change` runs with `mutex_` held and must not call a function that locks it.
void LiveServer::update(const std::string& conn, const std::function<void(LiveConn&)>& change) {
    {
        std::lock_guard lock(mutex_);
        for (LiveConn& c : conns_)
            if (c.id == conn) change(c);
    }
    changed();
}

void LiveServer::changed() const { changed_.notify_all(); }

// The lookup happens on the io thread when the posted handler runs, so a connection that has ended
// by then is skipped.
void LiveServer::to(const std::string& conn, int kind, std::string data) {
    asio::post(net_->io, [this, conn, kind, data = std::move(data)]() mutable {
        if (auto s = net_->sessions.find(conn); s != net_->sessions.end()) s->second->push(kind, std::move(data));
    });
}

void LiveServer::send_text(const std::string& conn, std::string text) { to(conn, Text, std::move(text)); }
void LiveServer::send_binary(const std::string& conn, std::string bytes) { to(conn, Binary, std::move(bytes)); }
// The state goes to this connection alone; later welcomes keep theirs.
void LiveServer::send_resync(const std::string& conn, const LiveState& state) {
    to(conn, Text, "{\"t\":\"resync\",\"state\":" + state_json(state) + "}");
}
void LiveServer::send_error(const std::string& conn, const std::string& message) {
    to(conn, Text, "{\"t\":\"error\",\"message\":" + json_text(message) + "}");
}
void LiveServer::send_members(const std::string& conn, const std::vector<LiveMember>& members) {
    to(conn, Text, "{\"t\":\"members\",\"members\":" + members_json(members) + "}");
}
void LiveServer::send_raw(const std::string& conn, std::string bytes) { to(conn, Raw, std::move(bytes)); }
void LiveServer::ping(const std::string& conn) { to(conn, Ping, {}); }
// Queued like any frame, so texts sent earlier go out first.
void LiveServer::close(const std::string& conn) { to(conn, Close, {}); }

std::vector<LiveConn> LiveServer::connections() const {
    std::lock_guard lock(mutex_);
    return conns_;
}

LiveConn LiveServer::connection(const std::string& conn) const {
    std::lock_guard lock(mutex_);
    for (const LiveConn& c : conns_)
        if (c.id == conn) return c;
    // This default record has `open` set to true; an unknown connection is told by its empty `id`.
    return {};
}

std::vector<Seen> LiveServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// `ready` is called without the lock, since it usually calls functions such as `connections` that
// take it.
bool LiveServer::wait(const std::function<bool()>& ready, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        if (ready()) return true;
        lock.lock();
        // A change between `ready` and the lock can go unnoticed, so each sleep lasts at most 50
        // ms. With a limit of 120 ms and no changes it wakes at about 50, 100 and 120.
        if (changed_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= end)
            break;
    }
    lock.unlock();
    // A last look, for a change that came during the final sleep.
    return ready();
}

}  // namespace razad_test
