/*
 * Runs a small HTTP/1.1 server inside the test process, with its state in memory, so that client
 * code can be tested over real sockets. One thread accepts connections and each connection gets a
 * thread that parses requests, has them answered and writes the reply by hand, which allows broken
 * framing, slow bodies and dropped connections. An answer passes through hostile mode, injected
 * faults and then the route table, all under one state lock. A second lock guards the sync tag;
 * where both are needed the state lock is taken first. Long polls wait after the state lock is
 * released.
 */
#include "support/api_server.h"
#include "support/api_server_state.h"
#include "support/live_server.h"

#include "support/support.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "shared/delta.h"
#include "shared/hash.h"
#include "shared/json_read.h"
#include "shared/live.h"
#include "shared/model.h"

namespace razad_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

namespace {

// Empty segments are dropped, so leading, doubled and trailing slashes make no difference:
// "/a//b/" gives a and b. Patterns and request paths both go through here, which is what makes
// them comparable segment by segment.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        if (next > at) out.push_back(path.substr(at, next - at));
        at = next + 1;
    }
    return out;
}

// An escape that is cut short or not hexadecimal is copied as it stands, so "%4" stays "%4" and
// stoi below cannot fail. "a%20b+c" becomes "a b c"; the plus is turned into a blank in path
// segments too, not just in queries.
std::string url_decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // isxdigit needs the value of an unsigned char, as a negative char from a UTF-8 byte
            // would be undefined behaviour.
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Codes without an entry, such as 400, 403 and 422, go out with the phrase "Status"; HTTP clients
// decide by the number.
const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// A fixed time keeps answers the same from run to run. It lies a day before the earliest value of
// stamp, so anything stamped later also sorts later as text.
std::string now_text() { return "2025-01-01T00:00:00Z"; }

// A later stamp for the n-th change.
std::string stamp(std::uint64_t n) {
    // Counts n as seconds from the 2nd of January: n = 1 gives 2025-01-02T00:00:01Z and n = 90061
    // gives 2025-01-03T01:01:01Z. The day stays within 2 to 28, so the date is valid for any n,
    // but order holds just for the first 27 days' worth of seconds. The text has 20 characters and
    // fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "2025-01-%02uT%02u:%02u:%02uZ", static_cast<unsigned>(2 + n / 86400 % 27),
                  static_cast<unsigned>(n / 3600 % 24), static_cast<unsigned>(n / 60 % 60), static_cast<unsigned>(n % 60));
    return text;
}

// 409 when another user holds the project's lock.
std::optional<Reply> locked_by_other(const nlohmann::json& project, const ApiServer::User& u) {
    // A missing key and a null both mean unlocked, since lifting a lock leaves null behind. An
    // empty result lets the caller go on; otherwise the caller returns the reply it gets here.
    auto holder = project.find("locked_by");
    if (holder == project.end() || !holder->is_string() || *holder == u.id) return std::nullopt;
    return Reply::error(409, "Projekt ist von " + project.value("locked_by_name", std::string("jemand")) + " ausgecheckt");
}

}  // namespace

// Ask for names in lower case: serve stores them that way whatever the client sent.
std::optional<std::string> Seen::header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

// The 7 skips "Bearer " with its blank. Without such a header the result is empty, and since every
// token issued here starts with "tok-", an empty one matches no session.
std::string Seen::bearer() const {
    auto h = header("authorization");
    if (!h || !h->starts_with("Bearer ")) return {};
    return h->substr(7);
}

// The replace handler matters: by default dump throws on invalid UTF-8, and replies can carry raw
// request bytes, as with the echo of hostile mode. An exception there would leave the connection's
// thread and end the test program.
Reply Reply::json(int status, const nlohmann::json& value) {
    Reply r;
    r.status = status;
    r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

// The code key is left out entirely when no code is given, so a client sees an absent field and
// not an empty one.
Reply Reply::error(int status, const std::string& message, const std::string& code) {
    nlohmann::json body{{"error", message}};
    if (!code.empty()) body["code"] = code;
    return json(status, body);
}

// Clearing the content type makes serve leave out that header line as well.
Reply Reply::empty(int status) {
    Reply r;
    r.status = status;
    r.content_type.clear();
    return r;
}

Reply Reply::redirect(int status, const std::string& location) {
    Reply r = empty(status);
    r.headers.emplace_back("Location", location);
    return r;
}

// The reply shares ownership of the bytes. serve sends them after the state lock is released, so
// they must survive a plan or map being replaced or removed in the meantime.
Reply Reply::bytes(std::shared_ptr<const std::string> blob, std::string content_type) {
    Reply r;
    r.blob = std::move(blob);
    r.content_type = std::move(content_type);
    return r;
}

// The io_context has to be declared before the acceptor that is built on it, so that it is also
// destroyed after it. It is never run: the acceptor opens the listening socket, and accept_loop
// calls accept on the raw handle.
struct ApiServer::Net {
    asio::io_context io;
    tcp::acceptor acceptor{io};
};

// Once the constructor returns, the socket is listening and the built-in routes are in place, so a
// client may connect at once without waiting for the accept thread to get going.
ApiServer::ApiServer(const std::string& address) : net_(std::make_unique<Net>()), s_(std::make_unique<State>()) {
    s_->address_ = address;
    // Port 0 lets the system choose a free port, so test programs can run side by side. The number
    // is known after bind and is read back below.
    tcp::endpoint endpoint(asio::ip::make_address(address), 0);
    net_->acceptor.open(endpoint.protocol());
    net_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    net_->acceptor.bind(endpoint);
    net_->acceptor.listen();
    port_ = net_->acceptor.local_endpoint().port();
    // Must come before the thread starts, or an early request could meet an incomplete route
    // table.
    builtin_routes();
    s_->acceptor_ = std::thread([this] { accept_loop(); });
}

ApiServer::~ApiServer() {
    {
        // The flag is set under the tag lock because the long polls test it in their wait
        // condition. Set without it, the change could fall between a poll's test and its sleep,
        // and the wake-up below would be missed.
        std::lock_guard lock(s_->tag_mutex_);
        s_->stopping_ = true;
    }
    s_->tag_changed_.notify_all();
    ::shutdown(net_->acceptor.native_handle(), SHUT_RDWR);
    // Shutting down the listening socket wakes the blocked accept. The accept thread has to be
    // gone before the connection list is taken, as it could otherwise add a thread that nobody
    // joins.
    s_->acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(s_->mutex_);
        // Wakes threads blocked in a read or a send. The list holds descriptors that are still
        // open, because serve removes and closes each one under this same lock.
        for (int fd : s_->open_fds_) ::shutdown(fd, SHUT_RDWR);
        threads = std::move(s_->connections_);
    }
    // Joined without the lock, since each connection thread takes it once more at its end and
    // would wait forever if it were held here.
    for (auto& t : threads) t.join();
}

std::string ApiServer::base() const { return "http://" + s_->address_ + ":" + std::to_string(port_); }

// Later routes win, because route searches from the back; a test can therefore replace a built-in
// answer by registering the same method and pattern. Each {} stands for one path segment and is
// passed to the handler in order. This takes the state lock, so call it from test code and not
// from a handler, which already runs under it.
void ApiServer::on(const std::string& method, const std::string& pattern, Handler handler) {
    std::lock_guard lock(s_->mutex_);
    s_->routes_.push_back({method, split_path(pattern), std::move(handler)});
}

// The empty key is where the document helper in more_routes keeps a document whose path has no {}.
// The same map backs the GET and PUT routes, so the next GET answers this list.
void ApiServer::set_wall_types(nlohmann::json list) {
    std::lock_guard lock(s_->mutex_);
    (*s_->documents_.at("/api/wall-types"))[""] = std::move(list);
}

nlohmann::json ApiServer::wall_types() const {
    std::lock_guard lock(s_->mutex_);
    const auto& doc = *s_->documents_.at("/api/wall-types");
    const auto it = doc.find("");
    // With nothing stored yet this gives the same empty array that GET would answer.
    return it == doc.end() ? nlohmann::json::array() : it->second;
}

void ApiServer::answer(const std::string& method, const std::string& pattern, Reply reply) {
    on(method, pattern, [reply](const Seen&, const std::vector<std::string>&) { return reply; });
}

// From here on each request is answered with 400 and a message that repeats all of it, including
// the authorization header and the body. Requests are still recorded, but faults and routes are
// passed over until peaceful is called.
void ApiServer::hostile_echo() {
    std::lock_guard lock(s_->mutex_);
    s_->hostile_ = [](const Seen& r) {
        std::string all = r.method + " " + r.target;
        for (const auto& [name, value] : r.headers) all += " " + name + ": " + value;
        return Reply::error(400, all + " " + r.body);
    };
}

// The request's own path and query are appended to target, so target should end without a slash. A
// client that follows the redirect then asks the other place for the same resource.
void ApiServer::hostile_redirect(int status, const std::string& target) {
    std::lock_guard lock(s_->mutex_);
    s_->hostile_ = [status, target](const Seen& r) { return Reply::redirect(status, target + r.target); };
}

// An empty function counts as false in dispatch, which then goes on to faults and routes again.
void ApiServer::peaceful() {
    std::lock_guard lock(s_->mutex_);
    s_->hostile_ = nullptr;
}

std::string ApiServer::add_user(User user) {
    std::lock_guard lock(s_->mutex_);
    // One counter serves users, projects, groups, tokens and some time stamps. Generated ids are
    // therefore unique across kinds but not consecutive within one: a user u-1 may be followed by
    // a project p-2.
    if (user.id.empty()) user.id = "u-" + std::to_string(s_->next_id_++);
    if (user.display_name.empty()) user.display_name = user.username;
    s_->users_.push_back(user);
    return user.id;
}

// Signs a user in without password or second factor and without touching the count of failed
// logins. An unknown name gives an empty string. The counter in the token keeps several sessions
// of one user apart.
std::string ApiServer::token_for(const std::string& username) {
    std::lock_guard lock(s_->mutex_);
    for (const User& u : s_->users_) {
        if (u.username != username) continue;
        std::string token = "tok-" + std::to_string(s_->next_id_++) + "-" + u.id;
        s_->sessions_[token] = u.id;
        return token;
    }
    return {};
}

// Fills in what the test left out and keeps what it gave. A project with an id already in use
// replaces the stored one. Neither the sync tag nor the change list moves, so a waiting poll does
// not notice; call bump_tag for that.
std::string ApiServer::add_project(json project) {
    std::lock_guard lock(s_->mutex_);
    if (!project.contains("id")) project["id"] = "p-" + std::to_string(s_->next_id_++);
    for (const char* key : {"name", "customer_name", "address", "inspector", "description"})
        if (!project.contains(key)) project[key] = "";
    if (!project.contains("created_at")) project["created_at"] = now_text();
    if (!project.contains("updated_at")) project["updated_at"] = now_text();
    // The id is copied out first, because the project is moved away in the next step.
    std::string id = project["id"];
    s_->projects_[id] = std::move(project);
    return id;
}

std::string ApiServer::add_group(const std::string& name) {
    std::lock_guard lock(s_->mutex_);
    std::string id = "g-" + std::to_string(s_->next_id_++);
    s_->groups_.push_back({{"id", id}, {"name", name}, {"members", 0}, {"abuse_exempt", false}});
    return id;
}

// Returns a copy made under the lock, so the test can look at it while requests go on changing the
// stored project.
std::optional<json> ApiServer::project(const std::string& id) const {
    std::lock_guard lock(s_->mutex_);
    auto it = s_->projects_.find(id);
    if (it == s_->projects_.end()) return std::nullopt;
    return it->second;
}

// With no status set, "/api/status" answers 404, like a server that does not offer it.
void ApiServer::set_status(std::optional<json> status) {
    std::lock_guard lock(s_->mutex_);
    s_->status_ = std::move(status);
}

void ApiServer::set_health(bool up) {
    std::lock_guard lock(s_->mutex_);
    s_->health_ = up;
}

// These keys are laid over the login answer last, so they can add fields as well as replace the
// usual ones, such as the server version.
void ApiServer::set_login_extra(json extra) {
    std::lock_guard lock(s_->mutex_);
    s_->login_extra_ = std::move(extra);
}

std::vector<Seen> ApiServer::seen() const {
    std::lock_guard lock(s_->mutex_);
    return s_->seen_;
}

void ApiServer::clear_seen() {
    std::lock_guard lock(s_->mutex_);
    s_->seen_.clear();
}

// Takes no lock and expects the caller to hold the state lock, as handlers do. The result is a
// copy: a handler that wants to change the user has to find the stored record again, as the
// password and TOTP routes do.
std::optional<ApiServer::User> ApiServer::user_of(const Seen& request) const {
    auto it = s_->sessions_.find(request.bearer());
    if (it == s_->sessions_.end()) return std::nullopt;
    for (const User& u : s_->users_)
        if (u.id == it->second) return u;
    return std::nullopt;
}

// The second factor counts as enabled exactly when a code is stored, so there is no separate flag
// to keep in step. The code itself and the password are not put into this object.
json ApiServer::user_json(const User& user) const {
    json out{{"id", user.id},
             {"username", user.username},
             {"display_name", user.display_name},
             {"role", user.role},
             {"totp_enabled", user.totp_code.has_value()},
             {"is_admin", user.role == "admin"},
             {"group_id", nullptr},
             {"group_ids", json::array()}};
    admin_fields(user, out);
    return out;
}

// --- The real API ----------------------------------------------------------------------------
// Built-in handlers run with the state lock held.

ApiServer::Handler ApiServer::signed_in(UserHandler body, bool admin_only) {
    // Wraps a handler so that its body runs for a known session only. A missing or unknown token
    // gives 401 before the role is looked at; a valid user without the admin role gives 403 on
    // admin routes. The role is read from the stored user on each request, so a change takes
    // effect without a new login.
    return [this, body = std::move(body), admin_only](const Seen& r, const std::vector<std::string>& a) -> Reply {
        auto user = user_of(r);
        if (!user) return Reply::error(401, "Nicht angemeldet");
        if (admin_only && user->role != "admin") return Reply::error(403, "Keine Berechtigung");
        return body(*user, r, a);
    };
}

void ApiServer::builtin_routes() {
    using Args = std::vector<std::string>;
    auto authed = [this](UserHandler body) { return signed_in(std::move(body)); };
    // The pointer leads into the stored project, so changes through it are kept. It is good while
    // the handler runs under the state lock; null means there is no such project.
    auto find_project = [this](const std::string& id) -> json* {
        auto it = s_->projects_.find(id);
        return it == s_->projects_.end() ? nullptr : &it->second;
    };

    on("POST", "/api/auth/login", [this](const Seen& r, const Args&) {
        // With exceptions switched off, broken JSON gives a discarded value, which is not an
        // object. That test has to come first, because indexing a non-object by key would throw; a
        // missing key on an object yields null and fails the string test.
        json body = json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body["username"].is_string() || !body["password"].is_string())
            return Reply::error(400, "Ungültige Anfrage");
        std::string name = body["username"];
        // Failures are counted per name, for unknown names too. The test stands before the
        // password check, so once the limit is reached even the right password gets 429; in this
        // handler just a successful login sets the count back to 0.
        if (s_->failed_logins_[name] >= kLoginAttempts)
            return Reply::error(429, "Zu viele Anmeldeversuche, bitte später erneut versuchen");
        auto user = std::find_if(s_->users_.begin(), s_->users_.end(), [&](const User& u) { return u.username == name; });
        if (user == s_->users_.end() || user->password != body["password"]) {
            ++s_->failed_logins_[name];
            return Reply::error(401, "Benutzername oder Passwort falsch", "bad_credentials");
        }
        // A right password without a code is answered with totp_required and not counted as a
        // failure, so a client can try without a code first and then ask the user for it. A wrong
        // code does count towards the limit.
        if (user->totp_code) {
            if (!body["totp_code"].is_string())
                return Reply::error(401, "Bitte den Code der Zwei-Faktor-Anmeldung eingeben", "totp_required");
            if (body["totp_code"] != *user->totp_code) {
                ++s_->failed_logins_[name];
                return Reply::error(401, "Code ungültig", "totp_invalid");
            }
        }
        s_->failed_logins_[name] = 0;
        std::string token = "tok-" + std::to_string(s_->next_id_++) + "-" + user->id;
        s_->sessions_[token] = user->id;
        json answer{{"token", token}, {"user", user_json(*user)}, {"server_version", "2.4.0"}, {"api_version", 24}};
        answer.update(s_->login_extra_);
        return Reply::json(200, answer);
    });
    on("GET", "/api/auth/me", authed([this](const User& u, const Seen&, const Args&) {
           return Reply::json(200, user_json(u));
       }));
    on("POST", "/api/auth/logout", authed([this](const User&, const Seen& r, const Args&) {
           // Ends the session of this request alone; other tokens of the same user stay valid.
           s_->sessions_.erase(r.bearer());
           return Reply::empty();
       }));
    on("GET", "/api/status", [this](const Seen&, const Args&) {
        return s_->status_ ? Reply::json(200, *s_->status_) : Reply::error(404, "Nicht gefunden");
    });
    // Needs no login, and the body is "ok" even with status 503, so a client has to judge by the
    // status.
    on("GET", "/api/health", [this](const Seen&, const Args&) {
        Reply r;
        r.status = s_->health_ ? 200 : 503;
        r.body = "ok";
        r.content_type = "text/plain";
        return r;
    });

    on("GET", "/api/projects", authed([this](const User&, const Seen&, const Args&) {
           json list = json::array();
           for (const auto& [id, p] : s_->projects_) list.push_back(p);
           return Reply::json(200, list);
       }));
    // Shared by creating and copying. The input is taken by value, so the source of a copy stays
    // as it is, and id, name and both times are set anew whatever the input holds.
    auto create = [this](json input, const std::string& name) {
        input["id"] = "p-" + std::to_string(s_->next_id_++);
        input["name"] = name;
        input["created_at"] = now_text();
        input["updated_at"] = now_text();
        for (const char* key : {"customer_name", "address", "inspector", "description"})
            if (!input.contains(key)) input[key] = "";
        std::string id = input["id"];
        s_->projects_[id] = input;
        touch_locked();
        return Reply::json(200, input);
    };
    on("POST", "/api/projects", authed([create](const User&, const Seen& r, const Args&) {
           json input = json::parse(r.body, nullptr, false);
           if (!input.is_object() || !input["name"].is_string()) return Reply::error(400, "Ungültige Anfrage");
           return create(input, input["name"]);
       }));
    on("GET", "/api/projects/{}", authed([find_project](const User&, const Seen&, const Args& a) {
           json* p = find_project(a[0]);
           return p ? Reply::json(200, *p) : Reply::error(404, "Projekt nicht gefunden");
       }));
    on("PUT", "/api/projects/{}", authed([this, find_project](const User&, const Seen& r, const Args& a) {
           json* p = find_project(a[0]);
           if (!p) return Reply::error(404, "Projekt nicht gefunden");
           json input = json::parse(r.body, nullptr, false);
           if (!input.is_object()) return Reply::error(400, "Ungültige Anfrage");
           // Merges the top-level keys: a key that is absent keeps its value, and a null is stored
           // as null. Element lists sent this way bypass record_changes, so they move the sync tag
           // but add no change records and leave the sequence number alone.
           for (auto& [key, value] : input.items()) (*p)[key] = value;
           touch_locked();
           return Reply::json(200, *p);
       }));
    on("DELETE", "/api/projects/{}", authed([this](const User&, const Seen&, const Args& a) {
           if (!s_->projects_.erase(a[0])) return Reply::error(404, "Projekt nicht gefunden");
           touch_locked();
           return Reply::empty();
       }));
    on("POST", "/api/projects/{}/copy", authed([find_project, create](const User&, const Seen&, const Args& a) {
           json* p = find_project(a[0]);
           if (!p) return Reply::error(404, "Projekt nicht gefunden");
           return create(*p, (*p)["name"].get<std::string>() + " (Kopie)");
       }));
    on("POST", "/api/projects/{}/lock", authed([this, find_project](const User& u, const Seen&, const Args& a) {
           json* p = find_project(a[0]);
           if (!p) return Reply::error(404, "Projekt nicht gefunden");
           // Another user's lock is refused for administrators too; they have to lift it with
           // DELETE first.
           if ((*p).value("locked_by", json()).is_string() && (*p)["locked_by"] != u.id)
               return Reply::error(409, "Projekt ist von " + (*p)["locked_by_name"].get<std::string>() + " ausgecheckt");
           // Taking one's own lock again leaves its time and the sync tag untouched, so repeated
           // calls do not wake the long polls.
           if ((*p).value("locked_by", json()) == u.id) return Reply::json(200, *p);  // held already
           (*p)["locked_by"] = u.id;
           (*p)["locked_by_name"] = u.display_name;
           (*p)["locked_at"] = stamp(s_->next_id_++);  // each lock taken has its own time
           touch_locked();
           return Reply::json(200, *p);
       }));
    on("DELETE", "/api/projects/{}/lock", authed([this, find_project](const User& u, const Seen&, const Args& a) {
           // Unlocking a project that nobody holds succeeds as well. The three keys are set to
           // null and not removed, and the lock checks treat null like a missing key.
           json* p = find_project(a[0]);
           if (!p) return Reply::error(404, "Projekt nicht gefunden");
           // Another user's lock only an administrator lifts.
           if (u.role != "admin")
               if (auto refused = locked_by_other(*p, u)) return *refused;
           (*p)["locked_by"] = nullptr;
           (*p)["locked_by_name"] = nullptr;
           (*p)["locked_at"] = nullptr;
           touch_locked();
           return Reply::json(200, *p);
       }));
    on("PUT", "/api/projects/{}/floors/{}/plan", authed([this, find_project](const User& u, const Seen& r, const Args& a) {
           json* p = find_project(a[0]);
           if (!p) return Reply::error(404, "Projekt nicht gefunden");
           if (auto refused = locked_by_other(*p, u)) return *refused;
           // A new string is stored and the old bytes are not overwritten, so replies still being
           // sent and saved versions that share them keep the old plan. The key joins project and
           // floor id with a slash.
           s_->plans_[a[0] + "/" + a[1]] = std::make_shared<const std::string>(r.body);
           (*p)["has_plan"] = true;
           // The floor entry, if there is one, gets the hash of the uploaded bytes, from which a
           // client can tell that its cached plan is out of date. The upload is stored even when
           // no floor has this id.
           if (auto floors = p->find("floors"); floors != p->end() && floors->is_array())
               for (json& f : *floors)
                   if (f.value("id", "") == a[1]) f["has_plan"] = true, f["plan_hash"] = razad_shared::hash::fnv1a_hex(r.body);
           touch_locked();
           return Reply::json(200, *p);
       }));
    on("GET", "/api/projects/{}/floors/{}/plan", authed([this](const User&, const Seen&, const Args& a) {
           auto it = s_->plans_.find(a[0] + "/" + a[1]);
           return it == s_->plans_.end() ? Reply::error(404, "Kein Grundriss") : Reply::bytes(it->second);
       }));

    more_routes();
    sync_routes();
}

// Session, account, catalogues, learning reports, sharing, pairing, plan versions and
// administration: in-memory state where a later call reads it back, fixed well-formed answers
// elsewhere.
void ApiServer::more_routes() {
    using Args = std::vector<std::string>;
    auto authed = [this](UserHandler body) { return signed_in(std::move(body)); };
    auto admin = [this](UserHandler body) { return signed_in(std::move(body), true); };
    // This helper captures by reference and is used during this call only. The handler it
    // registers outlives the call and therefore holds its own copy of the reply.
    auto fixed = [&](const std::string& method, const std::string& path, Reply reply, bool only_admin = false) {
        auto body = [reply](const User&, const Seen&, const Args&) { return reply; };
        if (only_admin)
            on(method, path, admin(body));
        else
            on(method, path, authed(body));
    };
    // A stored JSON document, answered by GET and replaced by PUT (which answers it back).
    auto document = [&](const std::string& path, json initial) {
        // GET, PUT and documents_ share this one map, which is how set_wall_types reaches what the
        // routes answer. The key is the first {} of the path: a project id for access lists, and
        // the empty string for templates and wall types, which exist once.
        auto doc = std::make_shared<std::map<std::string, json>>();
        s_->documents_[path] = doc;
        on("GET", path, authed([doc, initial](const User&, const Seen&, const Args& a) {
               // A GET for something not stored answers the initial value without storing it.
               auto it = doc->find(a.empty() ? "" : a[0]);
               return Reply::json(200, it == doc->end() ? initial : it->second);
           }));
        on("PUT", path, authed([doc](const User&, const Seen& r, const Args& a) {
               json body = json::parse(r.body, nullptr, false);
               // Any valid JSON is accepted and sent back, whatever its shape; the client's own
               // reader decides whether the shape is right.
               if (body.is_discarded()) return Reply::error(400, "Ungültige Anfrage");
               (*doc)[a.empty() ? "" : a[0]] = body;
               return Reply::json(200, body);
           }));
    };
    // Gives the end iterator for an unknown id. The iterator points into a vector and becomes
    // invalid when a user is added, so it is for use at once, under the lock.
    auto find_user = [this](const std::string& id) {
        return std::find_if(s_->users_.begin(), s_->users_.end(), [&](const User& u) { return u.id == id; });
    };

    fixed("GET", "/api/slope/default", Reply::json(200, {{"db_per_m", 0.4}, {"floors", 0}, {"samples", 0}}));
    // These uploads are accepted and not stored; a test can look at them through seen().
    for (const char* kind : {"slope", "wall-learning", "receiver"}) fixed("PUT", std::string("/api/projects/{}/") + kind, Reply::empty());
    fixed("GET", "/api/wall-learning/default", Reply::json(200, json::array()));
    document("/api/projects/{}/access", json::object());
    document("/api/templates", json::array());
    document("/api/wall-types", json::array());
    on("GET", "/api/groups", authed([this](const User&, const Seen&, const Args&) { return Reply::json(200, s_->groups_); }));
    on("GET", "/api/users/names", authed([this](const User&, const Seen&, const Args&) {
           json list = json::array();
           for (const User& u : s_->users_) list.push_back({{"id", u.id}, {"username", u.username}, {"display_name", u.display_name}});
           return Reply::json(200, list);
       }));
    on("GET", "/api/inspectors", authed([this](const User&, const Seen&, const Args&) {
           json list = json::array();
           for (const User& u : s_->users_) list.push_back({{"user_id", u.id}, {"name", u.display_name}});
           return Reply::json(200, list);
       }));
    on("PUT", "/api/projects/{}/inspectors", authed([this, find_user](const User&, const Seen& r, const Args& a) {
           auto it = s_->projects_.find(a[0]);
           if (it == s_->projects_.end()) return Reply::error(404, "Projekt nicht gefunden");
           json ids = json::parse(r.body, nullptr, false);
           if (!ids.is_array()) return Reply::error(400, "Ungültige Anfrage");
           // The new list is built completely before the project is touched, so an unknown user id
           // answers 404 and leaves the old inspectors in place.
           json inspectors = json::array();
           for (const json& id : ids) {
               auto user = id.is_string() ? find_user(id.get<std::string>()) : s_->users_.end();
               if (user == s_->users_.end()) return Reply::error(404, "Benutzer nicht gefunden");
               inspectors.push_back({{"user_id", user->id}, {"name", user->display_name}});
           }
           it->second["inspectors"] = inspectors;
           return Reply::json(200, it->second);
       }));

    json token_answer{{"token", "t-0"}, {"expires_at", now_text()}};
    fixed("POST", "/api/projects/{}/pairing", Reply::json(200, token_answer));
    fixed("DELETE", "/api/projects/{}/pairing", Reply::empty());
    fixed("GET", "/api/projects/{}/scans", Reply::json(200, json::array()));
    fixed("DELETE", "/api/projects/{}/scans", Reply::empty());
    fixed("POST", "/api/projects/{}/shares", Reply::json(200, token_answer));
    fixed("POST", "/api/auth/capture-pause", Reply::empty());

    on("POST", "/api/auth/password", authed([this, find_user](const User& u, const Seen& r, const Args&) {
           json body = json::parse(r.body, nullptr, false);
           // No test for the end iterator is needed: signed_in has just found this user under the
           // same lock.
           auto user = find_user(u.id);
           if (!body.is_object() || body.value("current_password", "") != user->password)
               return Reply::error(403, "Aktuelles Passwort falsch");
           user->password = body.value("new_password", "");
           // Ends the user's other sessions but spares the one making the request. A further token
           // is issued below, so the caller may go on with either.
           std::erase_if(s_->sessions_, [&](const auto& s) { return s.second == u.id && s.first != r.bearer(); });
           std::string token = "tok-" + std::to_string(s_->next_id_++) + "-" + u.id;
           s_->sessions_[token] = u.id;
           return Reply::json(200, {{"token", token}, {"user", user_json(*user)}});
       }));
    on("POST", "/api/auth/totp/setup", authed([this](const User& u, const Seen&, const Args&) {
           // Just notes that a set-up has begun. Login does not ask for a code until enable stores
           // one.
           s_->totp_setups_.insert(u.id);
           return Reply::json(200, {{"secret", "JBFHX9CSUMMI2IFV"}, {"otpauth_uri", "otpauth://totp/razad"}});
       }));
    // Switching on after a set-up: the user's record says so from now on, and the code given here
    // is the one later logins must bring (this server keeps no clock for changing codes).
    on("POST", "/api/auth/totp/enable", authed([this, find_user](const User& u, const Seen& r, const Args&) {
           json body = json::parse(r.body, nullptr, false);
           if (!s_->totp_setups_.contains(u.id)) return Reply::error(400, "Keine Einrichtung begonnen");
           // The length is checked and nothing else, so any six characters will do. A refused code
           // leaves the set-up open for another try, whereas success closes it, and a second
           // enable then needs a new set-up.
           if (!body.is_object() || !body["code"].is_string() || body["code"].get<std::string>().size() != 6)
               return Reply::error(400, "Code ungültig");
           s_->totp_setups_.erase(u.id);
           find_user(u.id)->totp_code = body["code"].get<std::string>();
           return Reply::json(200, {{"recovery_codes", {"a1", "b2"}}});
       }));
    on("POST", "/api/auth/totp/disable", authed([this, find_user](const User& u, const Seen& r, const Args&) {
           json body = json::parse(r.body, nullptr, false);
           auto user = find_user(u.id);
           if (!body.is_object() || body.value("password", "") != user->password) return Reply::error(403, "Passwort falsch");
           // With the code gone, login asks for the password alone again.
           user->totp_code.reset();
           return Reply::json(200, user_json(*user));
       }));

    // Plan versions of a floor.
    auto versions = std::make_shared<std::map<std::string, json>>();
    // Returns a reference into the shared map, so handlers can change the list in place. The first
    // access turns the null of a new entry into an empty array, so a floor without versions
    // answers [] and not null.
    auto list_of = [versions](const Args& a) -> json& {
        json& list = (*versions)[a[0] + "/" + a[1]];
        if (list.is_null()) list = json::array();
        return list;
    };
    on("GET", "/api/projects/{}/floors/{}/versions", authed([list_of](const User&, const Seen&, const Args& a) {
           return Reply::json(200, list_of(a));
       }));
    // A version keeps the floor's elements and plan image as they were.
    auto snapshots = std::make_shared<std::map<std::string, std::pair<json, std::shared_ptr<const std::string>>>>();
    on("POST", "/api/projects/{}/floors/{}/versions", authed([this, list_of, snapshots](const User& u, const Seen&, const Args& a) {
           json& list = list_of(a);
           // One more than the last id in the list, starting with 1. If 3 is deleted from 1, 2, 3
           // the next version is 3 again, and its snapshot replaces the one kept under that key.
           long long id = list.empty() ? 1 : list.back()["id"].get<long long>() + 1;
           list.push_back({{"id", id}, {"floor_id", a[1]}, {"created_at", now_text()}, {"created_by", u.display_name}});
           json snapshot = json::object();
           if (auto it = s_->projects_.find(a[0]); it != s_->projects_.end()) {
               const json& p = it->second;
               for (const json& f : p.value("floors", json::array()))
                   if (f.value("id", "") == a[1]) snapshot["floor"] = f;
               for (const char* key : {"walls", "points", "zones"}) {
                   snapshot[key] = json::array();
                   // An element without a floor_id counts as belonging to the requested floor,
                   // since that id is the default here.
                   for (const json& e : p.value(key, json::array()))
                       if (e.value("floor_id", a[1]) == a[1]) snapshot[key].push_back(e);
               }
           }
           // The snapshot shares the plan's bytes without copying them. An upload later puts a new
           // string in plans_, so the version keeps the plan it was made with; a floor without a
           // plan gets null.
           auto plan = s_->plans_.find(a[0] + "/" + a[1]);
           (*snapshots)[a[0] + "/" + a[1] + "/" + std::to_string(id)] = {snapshot, plan == s_->plans_.end() ? nullptr : plan->second};
           return Reply::json(200, list_of(a));
       }));
    on("GET", "/api/projects/{}/floors/{}/versions/{}", authed([list_of, snapshots](const User&, const Seen&, const Args& a) {
           auto snap = snapshots->find(a[0] + "/" + a[1] + "/" + a[2]);
           if (snap == snapshots->end()) return Reply::error(404, "Version nicht gefunden");
           // Ids are compared as text, so a path segment that is not a number simply matches
           // nothing and needs no parsing. The version must be in the list as well as have a
           // snapshot, which makes a deleted one answer 404.
           for (const json& v : list_of(a))
               if (std::to_string(v["id"].get<long long>()) == a[2]) return Reply::json(200, {{"version", v}, {"snapshot", snap->second.first}});
           return Reply::error(404, "Version nicht gefunden");
       }));
    on("GET", "/api/projects/{}/floors/{}/versions/{}/plan", authed([snapshots](const User&, const Seen&, const Args& a) {
           auto snap = snapshots->find(a[0] + "/" + a[1] + "/" + a[2]);
           if (snap == snapshots->end() || !snap->second.second) return Reply::error(404, "Kein Grundriss");
           return Reply::bytes(snap->second.second);
       }));
    on("DELETE", "/api/projects/{}/floors/{}/versions/{}", authed([list_of](const User&, const Seen&, const Args& a) {
           json& list = list_of(a);
           for (auto it = list.begin(); it != list.end(); ++it)
               if (std::to_string((*it)["id"].get<long long>()) == a[2]) {
                   // Erasing invalidates the iterator, so the handler returns right away, with the
                   // list that remains.
                   list.erase(it);
                   return Reply::json(200, list);
               }
           return Reply::error(404, "Version nicht gefunden");
       }));
    on("POST", "/api/projects/{}/floors/{}/versions/{}/restore", authed([this](const User&, const Seen&, const Args& a) {
           auto it = s_->projects_.find(a[0]);
           return it == s_->projects_.end() ? Reply::error(404, "Projekt nicht gefunden") : Reply::json(200, it->second);
       }));

    admin_routes();
}

nlohmann::json ApiServer::system_overview() {
    json o = json::object();
    for (const char* text : {"hostname", "os", "kernel", "cpu_model", "server_version"}) o[text] = "test";
    for (const char* number : {"uptime_secs", "cpu_total", "mem_total", "mem_available", "swap_total", "swap_free",
                               "db_bytes", "plans_bytes", "plans_files", "users", "projects", "active_sessions",
                               "sample_interval_secs"})
        o[number] = 0;
    // Three plain numbers in braces become a JSON array. The library makes an object just from
    // pairs whose first part is a string.
    o["load"] = {0.0, 0.0, 0.0};
    for (const char* list : {"cpu_cores", "cpu_history", "mem_history", "disks"}) o[list] = json::array();
    return o;
}

// --- Project sync ----------------------------------------------------------------------------
// Element lists with one change record per changed element, the element changes of a project
// since a sequence number, the list delta, the long poll of "/api/sync" and address maps. Element
// hashes are those of the program's own writers, as the real server computes them.

namespace {

namespace delta = razad_shared::delta;
namespace model = razad_shared::model;

// The element hashes of one stored list, by element key (a later element wins), with the value.
template <class T>
std::optional<std::map<std::string, std::pair<std::string, json>>> element_hashes(const json& list) {
    // Anything but an array counts as an empty list. One record that does not read makes the whole
    // result empty, as opposed to a map without entries.
    auto records = razad_shared::json::from_text<std::vector<T>>(list.is_array() ? list.dump() : "[]");
    if (!records) return std::nullopt;
    std::map<std::string, std::pair<std::string, json>> out;
    for (const T& r : *records) {
        // The hash is taken over the text of the program's writer and not over the stored JSON, so
        // 7 and 7.0 or another key order in the upload give the same hash for the same record.
        std::string text = razad_shared::json::compact(r);
        out[r.id] = {razad_shared::hash::fnv1a_hex(text), json::parse(text)};
    }
    return out;
}

// The hash of a whole floor or device list, as the program computes it.
std::string list_hash(const std::string& key, const json& list) {
    std::string text = list.is_array() ? list.dump() : "[]";
    if (key == "floors") {
        auto floors = razad_shared::json::from_text<std::vector<model::Floor>>(text);
        // Floors pass through strip_plan_flags before hashing, while devices are hashed as they
        // are. A list that does not read gets the hash of the empty text. Old and new lists both
        // come through here, so they are compared on the same terms.
        return razad_shared::hash::fnv1a_hex(floors ? razad_shared::json::compact(razad_shared::live::strip_plan_flags(*floors)) : "");
    }
    auto devices = razad_shared::json::from_text<std::vector<model::FoundDevice>>(text);
    return razad_shared::hash::fnv1a_hex(devices ? razad_shared::json::compact(*devices) : "");
}

// The list as the program's writer gives it (key order of the records), or none when a record
// does not read.
std::optional<json> normalized(const std::string& key, const std::string& body) {
    // The tag carries a type into the generic lambda, so one body serves all five record types.
    // Reading and writing back leaves what the record knows in the form its writer gives.
    auto norm = [&](auto tag) -> std::optional<json> {
        using T = typename decltype(tag)::type;
        auto records = razad_shared::json::from_text<std::vector<T>>(body);
        if (!records) return std::nullopt;
        return json::parse(razad_shared::json::compact(*records));
    };
    if (key == "walls") return norm(std::type_identity<model::Wall>{});
    if (key == "points") return norm(std::type_identity<model::MeasurementPoint>{});
    if (key == "zones") return norm(std::type_identity<model::IgnoreZone>{});
    if (key == "floors") return norm(std::type_identity<model::Floor>{});
    // Every key not named above is read as devices, so callers must pass one of the five list
    // names.
    return norm(std::type_identity<model::FoundDevice>{});
}

// Single elements use the singular and whole lists the plural. The delta route depends on this: it
// adds an s to "wall", "point" or "zone" to get the key of the list.
const char* kind_of(const std::string& key) {
    if (key == "walls") return "wall";
    if (key == "points") return "point";
    if (key == "zones") return "zone";
    return key == "floors" ? "floors" : "devices";
}

}  // namespace

void ApiServer::touch_locked() {
    {
        // The caller holds the state lock and this takes the tag lock inside it. Code that holds
        // the tag lock must not ask for the state lock, or two threads could wait for each other.
        // The waiters are notified after the tag lock is free, so they can go on at once.
        std::lock_guard lock(s_->tag_mutex_);
        ++s_->tag_;
    }
    s_->tag_changed_.notify_all();
}

// Compares the stored list with the new one by hash, stores the new one and writes a numbered
// record for each difference. Floors and devices count as one unit with an empty id; walls, points
// and zones are compared element by element. The caller holds the state lock and passes a list
// that has gone through normalized.
void ApiServer::record_changes(json& project, const std::string& key, const json& list, const User& user) {
    const std::string id = project["id"];
    std::vector<json> found;  // (kind, id, hash, deleted) of every change
    auto change = [&](const std::string& elem, const std::string& hash, bool deleted) {
        found.push_back({{"kind", kind_of(key)}, {"id", elem}, {"hash", hash}, {"deleted", deleted}});
    };
    if (key == "floors" || key == "devices") {
        std::string was = list_hash(key, project.value(key, json::array())), now = list_hash(key, list);
        if (was != now) change("", now, false);
    } else {
        auto index = [&](const json& l) {
            if (key == "walls") return element_hashes<model::Wall>(l);
            if (key == "points") return element_hashes<model::MeasurementPoint>(l);
            return element_hashes<model::IgnoreZone>(l);
        };
        // Both results are used without a test, so the stored list has to read as records too;
        // that is a condition on the projects a test adds.
        auto was = index(project.value(key, json::array())), now = index(list);
        // If a and b are stored and the new list has a unchanged, b altered and c added, b and c
        // are recorded here. An element missing from the new list is recorded by the second loop
        // as deleted, with an empty hash.
        for (const auto& [elem, value] : *now)
            if (auto it = was->find(elem); it == was->end() || it->second.first != value.first) change(elem, value.first, false);
        for (const auto& [elem, value] : *was)
            if (!now->count(elem)) change(elem, "", true);
    }
    // Stored even when no hash differs, because the order of the elements may have changed.
    // Without a difference there is no new number, no new time and no wake-up.
    project[key] = list;
    if (found.empty()) return;
    // Each project counts for itself from 0, and each record gets its own number: two changes
    // after 5 become 6 and 7. The records are appended in rising order, which the delta route
    // relies on.
    std::uint64_t& seq = s_->seqs_[id];
    for (json& c : found) {
        c["seq"] = ++seq;
        c["by"] = user.display_name;
        c["at"] = stamp(seq);
        s_->changes_[id].push_back(std::move(c));
    }
    project["updated_at"] = stamp(s_->next_id_++);
    touch_locked();
}

void ApiServer::sync_routes() {
    using Args = std::vector<std::string>;
    auto authed = [this](UserHandler body) { return signed_in(std::move(body)); };

    for (std::string key : {"floors", "walls", "devices", "zones", "points"}) {
        // The checks run in the order 404, 409, 422, and the stored list is replaced only after
        // all have passed. The key is captured by value, since the loop variable is gone when the
        // handler runs.
        on("PUT", "/api/projects/{}/" + key, authed([this, key](const User& u, const Seen& r, const Args& a) {
               auto it = s_->projects_.find(a[0]);
               if (it == s_->projects_.end()) return Reply::error(404, "Projekt nicht gefunden");
               if (auto refused = locked_by_other(it->second, u)) return *refused;
               auto list = normalized(key, r.body);
               if (!list) return Reply::error(422, "Ungültige Liste");
               record_changes(it->second, key, *list, u);
               return Reply::json(200, it->second);
           }));
    }
    on("GET", "/api/projects/{}/delta", authed([this](const User&, const Seen& r, const Args& a) {
           auto it = s_->projects_.find(a[0]);
           if (it == s_->projects_.end()) return Reply::error(404, "Projekt nicht gefunden");
           std::uint64_t since = 0;
           try {
               // A missing since counts as 0 and returns the changes from the start. stoull throws
               // on text that is not a number and on one too large, and both end in 400.
               since = std::stoull(r.query.count("since") ? r.query.at("since") : "0");
           } catch (...) {
               return Reply::error(400, "Ungültige Anfrage");
           }
           // The newest change of each element after `since`, with the element's current value.
           std::map<std::pair<std::string, std::string>, json> newest;
           // The records come in rising order, so a later one overwrites an earlier one of the
           // same element. With since = 3 and changes 4 to a, 5 to b and 6 to a, the answer has a
           // with 6 and b with 5.
           for (const json& c : s_->changes_[a[0]])
               if (c["seq"].get<std::uint64_t>() > since) newest[{c["kind"], c["id"]}] = c;
           // The project's current number goes along, so the client can send it as since next time
           // and get just what came after.
           json answer{{"seq", s_->seqs_[a[0]]}, {"changes", json::array()}};
           const json& p = it->second;
           for (const auto& [key, c] : newest) {
               answer["changes"].push_back(c);
               std::string kind = c["kind"];
               if (kind == "floors" || kind == "devices") {
                   // A changed floor or device list is sent whole under its own key, as its record
                   // does not say which entry differs.
                   answer[kind] = p.value(kind, json::array());
                   continue;
               }
               // For a deleted element the record is all there is to send; it gets no entry in the
               // value lists.
               if (c["deleted"].get<bool>()) continue;
               std::string list = kind + "s";
               if (!answer.contains(list)) answer[list] = json::array();
               json value;
               for (const json& e : p.value(list, json::array()))
                   if (e.value("id", "") == key.second) value = e;  // the last one, as the hash
               answer[list].push_back(value);
           }
           if (s_->shuffle_) {
               // Seed plus a running count gives every answer a different order, while a test that
               // repeats its requests in the same order gets the same sequence again. Just the
               // change records are mixed, not the value lists, so clients must go by seq and id
               // instead of position.
               std::mt19937 mix(*s_->shuffle_ + static_cast<std::uint32_t>(s_->shuffles_++));
               std::shuffle(answer["changes"].begin(), answer["changes"].end(), mix);
           }
           return Reply::json(200, answer);
       }));
    on("POST", "/api/projects/delta", authed([this](const User&, const Seen& r, const Args&) {
           json body = json::parse(r.body, nullptr, false);
           if (!body.is_object() || !body["known"].is_object()) return Reply::error(400, "Ungültige Anfrage");
           json items = json::array();
           // Every existing project is listed, with its content added only when the client's hash
           // differs or is missing. An id the client knows but does not find here has therefore
           // been deleted. The hash covers the stored JSON as dumped here, so a client has to send
           // back the one it was given.
           for (const auto& [id, p] : s_->projects_) {
               std::string hash = razad_shared::hash::fnv1a_hex(p.dump());
               json item{{"id", id}, {"hash", hash}};
               if (body["known"].value(id, "") != hash) item["project"] = p;
               items.push_back(item);
           }
           if (s_->shuffle_) {
               std::mt19937 mix(*s_->shuffle_ + static_cast<std::uint32_t>(s_->shuffles_++));
               std::shuffle(items.begin(), items.end(), mix);
           }
           return Reply::json(200, items);
       }));
    on("GET", "/api/sync", authed([this](const User&, const Seen& r, const Args&) {
           std::string since = r.query.count("since") ? r.query.at("since") : "";
           std::chrono::milliseconds wait{0};
           try {
               // The wait is given in whole seconds. A value that does not read leaves it at 0,
               // and the answer then comes at once.
               wait = std::chrono::seconds(std::stoi(r.query.count("wait") ? r.query.at("wait") : "0"));
           } catch (...) {
           }
           Reply reply;
           // The waiting is handed to serve, which runs it after dispatch has released the state
           // lock. Waiting inside the handler would block all other requests, including the one
           // that would change the tag. The values are captured by copy, because the handler has
           // returned by then.
           reply.later = [this, since, wait] {
               std::unique_lock lock(s_->tag_mutex_);
               // Ends on a changed tag, on shutdown or after the shorter of the two times, and
               // answers the current tag in each case; the client sees from the value whether
               // anything changed. An empty since equals no tag, so a first call returns at once.
               s_->tag_changed_.wait_for(lock, std::min(wait, s_->poll_limit_),
                                     [&] { return s_->stopping_ || std::to_string(s_->tag_) != since; });
               return Reply::json(200, {{"tag", std::to_string(s_->tag_)}});
           };
           return reply;
       }));
    on("GET", "/api/projects/{}/map", authed([this](const User&, const Seen&, const Args& a) {
           auto it = s_->maps_.find(a[0]);
           return it == s_->maps_.end() ? Reply::error(404, "Keine Karte") : Reply::bytes(it->second);
       }));
}

// Passing no bytes removes the map, and the route then answers 404.
void ApiServer::set_map(const std::string& project_id, std::optional<std::string> bytes) {
    std::lock_guard lock(s_->mutex_);
    if (bytes)
        s_->maps_[project_id] = std::make_shared<const std::string>(std::move(*bytes));
    else
        s_->maps_.erase(project_id);
}

// Stores just the bytes. Unlike an upload through the API it leaves has_plan, the plan hash and
// the sync tag alone, so a test has to set those itself where it needs them.
void ApiServer::set_plan(const std::string& project_id, const std::string& floor_id, std::string bytes) {
    std::lock_guard lock(s_->mutex_);
    s_->plans_[project_id + "/" + floor_id] = std::make_shared<const std::string>(std::move(bytes));
}

std::uint64_t ApiServer::project_seq(const std::string& project_id) const {
    std::lock_guard lock(s_->mutex_);
    auto it = s_->seqs_.find(project_id);
    // 0 stands for a project without recorded changes and for an unknown one.
    return it == s_->seqs_.end() ? 0 : it->second;
}

std::string ApiServer::sync_tag() const {
    std::lock_guard lock(s_->tag_mutex_);
    return std::to_string(s_->tag_);
}

void ApiServer::bump_tag() {
    // touch_locked expects the state lock to be held, and handlers already hold it; a call from
    // outside has to take it first.
    std::lock_guard lock(s_->mutex_);
    touch_locked();
}

// Holds for polls that begin to wait afterwards; one already waiting keeps the limit it started
// with.
void ApiServer::set_poll_limit(std::chrono::milliseconds limit) {
    std::lock_guard lock(s_->tag_mutex_);
    s_->poll_limit_ = limit;
}

// The function is called for each request under the state lock, so it should decide from the
// request alone and not call back into the server's locking methods. Hostile mode takes precedence
// over it.
void ApiServer::set_faults(std::function<Fault(const Seen&)> faults) {
    std::lock_guard lock(s_->mutex_);
    s_->faults_ = std::move(faults);
}

void ApiServer::set_shuffle(std::optional<std::uint32_t> seed) {
    std::lock_guard lock(s_->mutex_);
    s_->shuffle_ = seed;
}

// --- Wire ------------------------------------------------------------------------------------

void ApiServer::accept_loop() {
    while (!s_->stopping_) {
        // Blocks on the raw handle until a client comes or the destructor shuts the socket down.
        // Other errors, such as a connection given up before it was accepted, lead to another try.
        int fd = ::accept(net_->acceptor.native_handle(), nullptr, nullptr);
        if (fd < 0) {
            if (s_->stopping_) return;
            continue;
        }
        std::lock_guard lock(s_->mutex_);
        // Looked at again because the server may have begun to stop while accept was returning;
        // such a connection is closed without getting a thread.
        if (s_->stopping_) {
            ::close(fd);
            return;
        }
        // Head and body go out in separate and often small sends. Without this option the system
        // could hold a small piece back until the one before is acknowledged, which would distort
        // the timing tests set.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Descriptor and thread are added under one lock, so the destructor finds both or neither.
        s_->open_fds_.push_back(fd);
        s_->connections_.emplace_back([this, fd] { serve(fd); });
    }
}

Reply ApiServer::dispatch(const Seen& request) {
    // Held while the handler runs, so requests change the state one at a time. Delays, long polls
    // and sending come later in serve, without the lock.
    std::lock_guard lock(s_->mutex_);
    // The program opens a project's live WebSocket beside its API calls, on a thread of its own:
    // without a relay attached it is refused and not counted among the API requests.
    if (is_live_upgrade(request)) return Reply::error(404, "Nicht gefunden");
    // Recorded before anything can refuse it, so seen() also lists requests that got a fault, a
    // hostile answer or 404.
    s_->seen_.push_back(request);
    if (s_->hostile_) return s_->hostile_(request);
    Fault fault = s_->faults_ ? s_->faults_(request) : Fault{};
    // Refuse answers before the route runs, so the state stays as it was. FailAfter and Drop let
    // the handler do its work first: the change is stored, but the client gets 500 or a closed
    // connection and cannot tell. A retry then meets the changed state.
    if (fault.kind == Fault::Refuse) return Reply::error(500, "Serverfehler");
    Reply reply = route(request);
    if (fault.kind == Fault::FailAfter) reply = Reply::error(500, "Serverfehler");
    reply.drop = reply.drop || fault.kind == Fault::Drop;
    reply.delay += fault.delay;
    return reply;
}

Reply ApiServer::route(const Seen& request) {
    std::vector<std::string> parts = split_path(request.path);
    // Searched from the newest to the oldest, which lets a test's route stand in for a built-in
    // one with the same pattern.
    for (auto route = s_->routes_.rbegin(); route != s_->routes_.rend(); ++route) {
        if (route->method != request.method || route->segments.size() != parts.size()) continue;
        // Captures are decoded after the path was split, so an encoded slash stays inside its
        // segment: "a%2Fb" is one id, a/b. Fixed segments are compared as sent, without decoding.
        std::vector<std::string> captures;
        bool match = true;
        for (std::size_t i = 0; i < parts.size() && match; ++i) {
            if (route->segments[i] == "{}")
                captures.push_back(url_decode(parts[i]));
            else
                match = route->segments[i] == parts[i];
        }
        if (!match) continue;
        Handler handler = route->handler;
        return handler(request, captures);
    }
    // A known path with another method ends here too and gets 404 instead of 405.
    return Reply::error(404, "Nicht gefunden");
}

void ApiServer::serve(int fd) {
    // Lives as long as the connection, because a read may already take in the start of the next
    // request; a new buffer per request would lose those bytes.
    beast::flat_buffer buffer;
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    // From here the socket object owns the descriptor. The io_context is just what the socket type
    // needs: reads are synchronous and nothing runs it.
    socket.assign(tcp::v4(), fd, ec);
    bool keep = !ec;
    bool handed = false;  // the live relay took the connection over
    while (keep && !s_->stopping_) {
        // A parser handles one message, so each request gets a new one. The limit of 1 << 31
        // bytes, 2 GiB, replaces the library's default for requests, which is far smaller and
        // would refuse a large plan upload.
        beast::http::request_parser<beast::http::string_body> parser;
        parser.body_limit(1ull << 31);
        beast::http::read(socket, buffer, parser, ec);
        // A client that closes the connection between requests ends up here, as does the
        // destructor's shutdown.
        if (ec) break;
        auto& req = parser.get();
        Seen seen;
        seen.method = std::string(req.method_string());
        seen.target = std::string(req.target());
        std::size_t q = seen.target.find('?');
        seen.path = seen.target.substr(0, q);
        if (q != std::string::npos) {
            std::string query = seen.target.substr(q + 1);
            std::size_t at = 0;
            // An empty query runs through once and adds nothing; the last item sets at to size +
            // 1, which ends the loop. "a=1&&b" gives a with 1 and b with an empty value. Items are
            // split at their first equals sign and decoded after that, and of repeated names the
            // last one stays.
            while (at <= query.size()) {
                std::size_t amp = query.find('&', at);
                if (amp == std::string::npos) amp = query.size();
                std::string item = query.substr(at, amp - at);
                std::size_t eq = item.find('=');
                if (!item.empty())
                    seen.query[url_decode(item.substr(0, eq))] = eq == std::string::npos ? "" : url_decode(item.substr(eq + 1));
                at = amp + 1;
            }
        }
        for (const auto& field : req) {
            std::string name(field.name_string());
            // Header names have no fixed case in HTTP, so they are stored in lower case for
            // lookups. A repeated header keeps its last value.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            seen.headers[name] = std::string(field.value());
        }
        seen.body = std::move(req.body());
        keep = req.keep_alive();
        // Asked before dispatch, so a WebSocket taken over by the relay does not appear in seen().
        if (LiveServer* live = live_for(seen)) {
            live->adopt(fd, seen);
            handed = true;
            break;
        }

        Reply reply = dispatch(seen);
        // Runs a long poll's waiting part here, where no lock is held. Its result replaces the
        // reply as a whole.
        if (reply.later) reply = reply.later();
        if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
        // Leaves before a single byte is sent, so the client sees the connection close without an
        // answer.
        if (reply.drop) break;
        const std::string& body = reply.blob ? *reply.blob : reply.body;

        // The head is put together by hand because some framings below contradict themselves on
        // purpose, with a length and chunked encoding together.
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        if (!reply.content_type.empty() && reply.status != 204) head += "Content-Type: " + reply.content_type + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        // These statuses have no body by definition. Bytes sent after them would be taken for the
        // start of the next answer on the same connection.
        bool no_body = reply.status == 204 || reply.status == 304;
        switch (reply.framing) {
            case Framing::Length:
                if (!no_body) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
                break;
            case Framing::ChunkedFalseLength:
                // Announces half the size, 5 for a body of 10 bytes, next to chunked encoding. By
                // the HTTP rules the chunks decide, so a client that trusts the length gets half
                // the body.
                head += "Content-Length: " + std::to_string(body.size() / 2) + "\r\n";
                [[fallthrough]];
            case Framing::Chunked: head += "Transfer-Encoding: chunked\r\n"; break;
            // With neither length nor chunks the end of the connection marks the end of the body,
            // so it cannot be kept open for another request.
            case Framing::Close: keep = false; break;
        }
        if (!keep) head += "Connection: close\r\n";
        head += "\r\n";
        bool ok = send_all(fd, head.data(), head.size());
        bool chunked = reply.framing == Framing::Chunked || reply.framing == Framing::ChunkedFalseLength;
        for (std::size_t at = 0; ok && !no_body && at < body.size() && !s_->stopping_;) {
            // piece has to be above 0, or the loop would make no progress. In chunked mode each
            // piece is one chunk with its size in hex before it: 300 bytes are announced as 12c.
            std::size_t n = std::min(reply.piece, body.size() - at);
            if (chunked) {
                char size[32];
                int k = std::snprintf(size, sizeof size, "%zx\r\n", n);
                ok = send_all(fd, size, static_cast<std::size_t>(k));
            }
            ok = ok && send_all(fd, body.data() + at, n);
            if (chunked) ok = ok && send_all(fd, "\r\n", 2);
            at += n;
            // Pauses between pieces but not after the last one, so a body of three pieces has two
            // pauses. Shutdown is noticed before the next piece.
            if (reply.trickle.count() > 0 && at < body.size()) std::this_thread::sleep_for(reply.trickle);
        }
        // The chunk of size 0 tells the client that the body is complete; without it the client
        // would go on waiting for more.
        if (ok && chunked) ok = send_all(fd, "0\r\n\r\n", 5);
        if (!ok) break;
    }
    // Left out when the relay had the connection, as it ends the conversation itself; the
    // descriptor is closed below in either case.
    if (!handed) ::shutdown(fd, SHUT_RDWR);
    std::lock_guard lock(s_->mutex_);
    // Removing and closing happen under the lock that the destructor holds for its shutdown calls.
    // Otherwise the system could give the number to another socket in between, and the destructor
    // would shut down the wrong one.
    s_->open_fds_.erase(std::remove(s_->open_fds_.begin(), s_->open_fds_.end(), fd), s_->open_fds_.end());
    socket.close(ec);
}

// Keeps a plain pointer without owning it, so the relay has to live on while connections may still
// reach it. Null detaches it, and upgrades are then refused with 404.
void ApiServer::attach_live(LiveServer* live) {
    std::lock_guard lock(s_->mutex_);
    s_->live_ = live;
}

bool ApiServer::is_live_upgrade(const Seen& request) {
    // Looks for "websocket" anywhere in the header's value but in lower case only; a missing
    // header counts as an empty text.
    const bool upgrade = request.header("upgrade").value_or("").find("websocket") != std::string::npos;
    return upgrade && request.path.starts_with("/api/projects/") && request.path.ends_with("/live");
}

LiveServer* ApiServer::live_for(const Seen& request) {
    std::lock_guard lock(s_->mutex_);
    // Null sends the request on to dispatch, both for ordinary requests and for upgrades without a
    // relay. The pointer is used after the lock is released.
    return is_live_upgrade(request) ? s_->live_ : nullptr;
}

unsigned short closed_port() {
    // The port stays bound, without listening, for the whole test program: connections to it are
    // refused, and no server of another test program running beside this one can take it over (a
    // port merely found free and let go could be handed to one a moment later).
    static const unsigned short port = [] {
        // Static like the acceptor and declared before it, because statics are destroyed in
        // reverse order and the acceptor needs its context until then. The enclosing initializer
        // runs once even when several threads call at the same time, so every caller gets the same
        // port.
        static asio::io_context io;
        static tcp::acceptor held(io);
        held.open(tcp::v4());
        held.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        return held.local_endpoint().port();
    }();
    return port;
}

}  // namespace razad_test
