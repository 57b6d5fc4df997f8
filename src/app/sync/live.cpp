#include "app/sync/live.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <exception>
#include <thread>
#include <utility>

#include "app/api/paths.h"
#include "platform/thread.h"

namespace veriroz_razad::live {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using beast::error_code;

namespace {

using Plain = websocket::stream<beast::tcp_stream>;
using Tls = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

constexpr int kMaxRedirects = 3;
// How long the closing handshake may wait for the server's answer.
constexpr std::chrono::seconds kCloseWait{1};

std::string not_connected(std::string_view why) { return "Live nicht verbunden: " + std::string(why); }
std::string interrupted(std::string_view why) { return "Live unterbrochen: " + std::string(why); }

// The parts of a ws or wss address.
struct WsAddress {
    bool tls = false;
    std::string host;    // lower case; IPv6 without brackets
    std::string header;  // the Host header: host, and the port when it is not the scheme's
    int port = 0;
    std::string target;  // path and query, at least "/"
};

// The address with its WebSocket scheme given as the HTTP one, for the HTTP client's address rules.
std::string as_http(std::string_view address) {
    if (address.starts_with("wss://")) return "https://" + std::string(address.substr(6));
    if (address.starts_with("ws://")) return "http://" + std::string(address.substr(5));
    return std::string(address);
}

enum class Parsed { Ok, Invalid, OtherScheme };

Parsed parse_ws(std::string_view address, WsAddress& out) {
    const std::size_t sep = address.find("://");
    if (sep == std::string_view::npos || sep == 0) return Parsed::Invalid;
    const std::string_view scheme = address.substr(0, sep);
    // Another scheme still has to be an address; it fails only when connecting.
    std::string probe = (scheme == "ws" || scheme == "wss") ? as_http(address)
                                                            : "http://" + std::string(address.substr(sep + 3));
    auto url = http::parse_url(probe);
    if (!url || url->host.empty()) return Parsed::Invalid;
    if (scheme != "ws" && scheme != "wss") return Parsed::OtherScheme;
    out.tls = scheme == "wss";
    out.port = url->port;
    out.host = url->host;
    if (out.host.size() > 2 && out.host.front() == '[') out.host = out.host.substr(1, out.host.size() - 2);
    out.header = url->host;
    if (out.port != (out.tls ? 443 : 80)) out.header += ":" + std::to_string(out.port);
    std::string_view rest = address.substr(sep + 3);
    const std::size_t path = rest.find_first_of("/?#");
    rest = path == std::string_view::npos ? std::string_view() : rest.substr(path);
    rest = rest.substr(0, rest.find('#'));
    out.target = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
    return Parsed::Ok;
}

// A valid header value: tabs and bytes from 0x20 up, except 0x7F.
bool valid_header_value(std::string_view value) {
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

// A redirect's "Location": visible ASCII characters and tabs only.
bool readable_location(std::string_view value) {
    if (value.empty()) return false;
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    return true;
}

bool is_ip_literal(const std::string& host) {
    error_code ec;
    net::ip::make_address(host, ec);
    return !ec;
}

void wake(const std::shared_ptr<Repaint>& repaint) {
    if (repaint) repaint->wake();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The socket

struct LiveSocket::Impl {
    net::io_context io;
    std::optional<ssl::context> tls_context;
    std::unique_ptr<Plain> plain;
    std::unique_ptr<Tls> tls;
    beast::flat_buffer buffer;
    // A read is under way; its result once it completed and is not handled yet.
    bool reading = false;
    std::optional<error_code> read_result;
    bool closing = false;

    template <class F>
    decltype(auto) with_stream(F&& f) {
        if (tls) return f(*tls);
        return f(*plain);
    }

    // Runs the event loop while `busy` holds (and something is left to do).
    void run_while(const bool& busy) {
        if (io.stopped()) io.restart();
        while (busy && io.run_one() > 0) {
        }
    }
    // Runs the event loop while `busy` holds, for `limit` at the most.
    template <class Duration>
    void run_while(const bool& busy, Duration limit) {
        if (io.stopped()) io.restart();
        const auto end = std::chrono::steady_clock::now() + limit;
        for (auto now = std::chrono::steady_clock::now(); busy && now < end; now = std::chrono::steady_clock::now())
            if (io.run_one_for(end - now) == 0 && io.stopped()) break;
    }

    error_code write_text(std::string_view text) {
        bool busy = true;
        error_code result;
        with_stream([&](auto& ws) {
            ws.text(true);
            ws.async_write(net::buffer(text.data(), text.size()), [&](error_code ec, std::size_t) {
                result = ec;
                busy = false;
            });
        });
        run_while(busy);
        return result;
    }

    // Waits up to `wait` for the next message; none when nothing arrived in that time.
    std::optional<error_code> read_for(std::chrono::milliseconds wait) {
        if (!reading && !read_result) {
            reading = true;
            with_stream([&](auto& ws) {
                ws.async_read(buffer, [this](error_code ec, std::size_t) {
                    reading = false;
                    read_result = ec;
                });
            });
        }
        run_while(reading, wait);
        std::optional<error_code> out = std::exchange(read_result, std::nullopt);
        return out;
    }

    bool got_text() {
        return with_stream([](auto& ws) { return ws.got_text(); });
    }

    void close() {
        const bool open = with_stream([](auto& ws) { return ws.is_open(); });
        if (!open) return;
        closing = true;
        with_stream([&](auto& ws) { ws.async_close(websocket::close_reason{}, [this](error_code) { closing = false; }); });
        run_while(closing, kCloseWait);
    }
};

LiveSocket::LiveSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LiveSocket::LiveSocket(LiveSocket&&) noexcept = default;
LiveSocket& LiveSocket::operator=(LiveSocket&&) noexcept = default;
LiveSocket::~LiveSocket() = default;

void LiveSocket::close() {
    if (impl_) impl_->close();
}

// ---------------------------------------------------------------------------------------------
// Address and connecting

Result<std::string> live_address(const std::string& base, const std::string& project_id) {
    api::ApiPath path = api::api_path({"/api/projects/", api::project_id(project_id), "/live"});
    if (!path.ok()) return razad_platform::fail(std::string(path.error()));
    std::string address = base;
    if (std::size_t at = address.find("https://"); at != std::string::npos) address.replace(at, 8, "wss://");
    if (std::size_t at = address.find("http://"); at != std::string::npos) address.replace(at, 7, "ws://");
    return address + std::string(path.text());
}

namespace {

// The opening handshake on a connected stream. Run through the event loop: only that way the
// server's answer is kept when it declines (its status and a redirect's "Location").
template <class Ws>
error_code upgrade(LiveSocket::Impl& s, Ws& ws, const WsAddress& to, websocket::response_type& response) {
    bool busy = true;
    error_code result;
    ws.async_handshake(response, to.header, to.target, [&](error_code ec) {
        result = ec;
        busy = false;
    });
    s.run_while(busy);
    return result;
}

// One attempt of the opening handshake at `to`; the server's answer lands in `response`.
error_code handshake_at(LiveSocket::Impl& s, const WsAddress& to, const std::string& authorization,
                        websocket::response_type& response) {
    error_code ec;
    s.plain.reset();
    s.tls.reset();
    s.buffer.clear();
    tcp::resolver resolver(s.io);
    auto found = resolver.resolve(to.host, std::to_string(to.port), ec);
    if (ec) return ec;

    auto set_up = [&](auto& ws) -> error_code {
        error_code e;
        beast::get_lowest_layer(ws).connect(found, e);
        if (e) return e;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), e);
        if (e) return e;
        ws.read_message_max(kMaxMessage);
        ws.auto_fragment(false);
        ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
            req.set(beast::http::field::authorization, authorization);
            req.set("x-razad-api", kApiLevel);
        }));
        return e;
    };

    if (to.tls) {
        s.tls = std::make_unique<Tls>(s.io, *s.tls_context);
        if ((ec = set_up(*s.tls))) return ec;
        auto& stream = s.tls->next_layer();
        if (!is_ip_literal(to.host) && !SSL_set_tlsext_host_name(stream.native_handle(), to.host.c_str()))
            return error_code(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category());
        stream.set_verify_mode(ssl::verify_peer);
        stream.set_verify_callback(ssl::host_name_verification(to.host));
        stream.handshake(ssl::stream_base::client, ec);
        if (ec) return ec;
        ec = upgrade(s, *s.tls, to, response);
    } else {
        s.plain = std::make_unique<Plain>(s.io);
        if ((ec = set_up(*s.plain))) return ec;
        ec = upgrade(s, *s.plain, to, response);
    }
    return ec;
}

}  // namespace

Result<LiveSocket> connect(const std::string& address, const std::string& token, const http::Options& http_options) {
    using razad_platform::fail;
    WsAddress to;
    const Parsed parsed = parse_ws(address, to);
    if (parsed == Parsed::Invalid) return fail("Live-Adresse ungültig: keine gültige Adresse „" + address + "“");
    const std::string authorization = "Bearer " + token;
    if (!valid_header_value(authorization)) return fail("Token ungültig");
    if (parsed == Parsed::OtherScheme) return fail(not_connected("nur ws:// und wss:// möglich"));
    // The token goes only where the HTTP client would send it.
    if (!http::secure_address(as_http(address)))
        return fail(not_connected("unverschlüsselt nur zu diesem Rechner erlaubt"));

    auto impl = std::make_unique<LiveSocket::Impl>();
    if (to.tls) {
        impl->tls_context.emplace(ssl::context::tls_client);
        error_code ec;
        if (http_options.ca_file)
            impl->tls_context->load_verify_file(*http_options.ca_file, ec);
        else
            impl->tls_context->set_default_verify_paths(ec);
        if (ec) return fail(not_connected(ec.message()));
    }

    std::string current = address;
    for (int attempt = 0;; ++attempt) {
        websocket::response_type response;
        error_code ec = handshake_at(*impl, to, authorization, response);
        if (!ec) break;
        const int status = response.result_int();
        if (ec != websocket::error::upgrade_declined) return fail(not_connected(ec.message()));
        if (status < 300 || status > 399) return fail(not_connected("der Server antwortet mit HTTP " + std::to_string(status)));
        if (attempt == kMaxRedirects) return fail(not_connected("zu viele Weiterleitungen"));
        auto location = response.find(beast::http::field::location);
        if (location == response.end()) return fail(not_connected("Weiterleitung ohne Ziel"));
        const std::string next(location->value());
        WsAddress hop;
        if (!readable_location(next) || parse_ws(next, hop) != Parsed::Ok)
            return fail(not_connected("Weiterleitung zu einer ungültigen Adresse"));
        // The token stays with the server it was meant for: scheme, host and port alike.
        if (!http::same_origin(as_http(current), as_http(next)))
            return fail(not_connected("Weiterleitung zu einem anderen Server abgelehnt"));
        current = next;
        to = std::move(hop);
    }
    return LiveSocket(std::move(impl));
}

// ---------------------------------------------------------------------------------------------
// Running a connection

namespace {

// Sends every message waiting; a failure text when writing failed. `drained` tells whether the
// channel was found disconnected (the handle is gone).
std::optional<std::string> send_waiting(LiveSocket::Impl& s, razad_platform::Receiver<LiveClientMsg>& outgoing,
                                        bool& drained) {
    drained = false;
    for (;;) {
        std::optional<LiveClientMsg> msg = outgoing.try_recv();
        if (!msg) {
            drained = outgoing.disconnected();
            return std::nullopt;
        }
        std::string text;
        try {
            text = razad_shared::live::write_client(*msg);
        } catch (...) {
            continue;  // a message that cannot be written is skipped
        }
        if (error_code ec = s.write_text(text)) return interrupted(ec.message());
    }
}

}  // namespace

std::optional<std::string> pump(LiveSocket& socket, razad_platform::Receiver<LiveClientMsg>& outgoing,
                                const razad_platform::Sender<LiveEvent>& events,
                                const razad_platform::Receiver<Stop>& stop, const std::shared_ptr<Repaint>& repaint) {
    LiveSocket::Impl& s = socket.impl();
    bool drained = false;
    while (!stop.disconnected()) {
        if (auto failed = send_waiting(s, outgoing, drained)) return failed;
        if (drained) return std::nullopt;

        std::optional<error_code> read = s.read_for(kReceiveWait);
        if (read) {
            const error_code ec = *read;
            if (ec == websocket::error::closed) return std::string("Live vom Server beendet");
            if (ec) return interrupted(ec.message());
            if (!ec && s.got_text()) {
                std::optional<LiveServerMsg> msg = razad_shared::live::read_server(beast::buffers_to_string(s.buffer.data()));
                s.buffer.consume(s.buffer.size());
                if (msg) {
                    if (!events.send(LiveEvent{LiveEvent::Server{std::move(*msg)}})) return std::nullopt;
                    wake(repaint);
                }
            } else {
                s.buffer.consume(s.buffer.size());
            }
        }
    }
    // Stopped: what the caller queued last goes out before the Close frame.
    (void)send_waiting(s, outgoing, drained);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The handle and its thread

namespace {

struct Thread {
    razad_platform::Receiver<Stop> stop;
    razad_platform::Receiver<LiveClientMsg> outgoing;
    razad_platform::Sender<LiveEvent> events;
    Result<std::string> address;
    std::string token;
    std::shared_ptr<Repaint> repaint;
    LiveOptions options;

    // One attempt: connect, run, close. None: the thread is to end.
    std::optional<std::string> attempt() {
        if (!address) return address.error();
        // While connected the program's end waits for the thread (until the socket is gone): the
        // last changes queued before the handle was dropped go out, then the Close frame.
        std::optional<razad_platform::RunningJob> connected;
        Result<LiveSocket> socket = connect(*address, token, options.http);
        if (!socket) return socket.error();
        connected.emplace();
        std::optional<std::string> ended = pump(*socket, outgoing, events, stop, repaint);
        socket->close();
        return ended;
    }

    void run() {
        for (;;) {
            (void)stop.try_recv();
            if (stop.disconnected()) return;
            std::optional<std::string> status;
            try {
                status = attempt();
            } catch (...) {
                status = interrupted(razad_platform::exception_text(std::current_exception()));
            }
            if (!status) return;
            if (!events.send(LiveEvent{LiveEvent::Status{std::move(*status)}})) return;
            wake(repaint);
            while (outgoing.try_recv()) {
            }
            std::this_thread::sleep_for(options.retry_wait);
        }
    }
};

}  // namespace

LiveConnection LiveConnection::open(std::shared_ptr<Repaint> ctx, const std::string& base, std::string token,
                                    std::string project_id, LiveOptions options) {
    auto [out_tx, out_rx] = razad_platform::channel<LiveClientMsg>();
    auto [event_tx, event_rx] = razad_platform::channel<LiveEvent>();
    auto [stop_tx, stop_rx] = razad_platform::channel<Stop>();
    auto body = std::make_shared<Thread>(Thread{std::move(stop_rx), std::move(out_rx), std::move(event_tx),
                                                live_address(base, project_id), std::move(token), std::move(ctx),
                                                std::move(options)});
    std::thread([body] { body->run(); }).detach();
    return LiveConnection{std::move(project_id), std::move(out_tx), std::move(event_rx), std::move(stop_tx)};
}

std::vector<LiveEvent> LiveConnection::poll() {
    std::vector<LiveEvent> out;
    while (std::optional<LiveEvent> e = events.try_recv()) out.push_back(std::move(*e));
    return out;
}

void LiveConnection::send(LiveClientMsg msg) { outgoing.send(std::move(msg)); }

}  // namespace veriroz_razad::live
