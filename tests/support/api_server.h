#pragma once
// A loopback HTTP server speaking the program's server API, for tests and benchmarks: plain http on
// 127.0.0.1, a free port chosen when it starts, one thread per connection (keep-alive).
//
// It keeps users, sessions, groups, projects, locks, plan files and plan versions in memory and
// answers the routes of the real API with the statuses the server gives (200, 204, 401, 403, 404,
// 409, 429); administration routes need a user of the role "admin". Tests add or replace
// routes with `on` (the newest registration wins) to answer 500, delay, redirect (also to http),
// send bodies larger than announced or trickle a body slowly. Every request is logged.
//
// A hostile mode answers every request alike, whatever its method and path: it echoes all it
// received in an error message, or redirects it to another server that records what arrives.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace razad_test {

// A request as the server received it.
struct Seen {
    std::string method;  // "GET", "POST", …
    std::string target;  // path and query
    std::string path;    // without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::optional<std::string> header(const std::string& name) const;
    // The bearer token of the "Authorization" header, empty when none.
    std::string bearer() const;
};

// How an answer's body is framed on the wire.
enum class Framing {
    Length,              // Content-Length
    Chunked,             // chunked, no length
    ChunkedFalseLength,  // chunked, with a Content-Length smaller than the body (to be ignored)
    Close,               // neither: the body ends when the connection closes
};

struct Reply {
    int status = 200;
    std::string body;
    // A large body shared between answers (instead of `body`).
    std::shared_ptr<const std::string> blob;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    Framing framing = Framing::Length;
    // Wait before answering.
    std::chrono::milliseconds delay{0};
    // Send the body in pieces of `piece` bytes with this pause between them.
    std::chrono::milliseconds trickle{0};
    std::size_t piece = 64 * 1024;

    static Reply json(int status, const nlohmann::json& value);
    static Reply error(int status, const std::string& message, const std::string& code = {});
    static Reply empty(int status = 204);
    static Reply redirect(int status, const std::string& location);
    static Reply bytes(std::shared_ptr<const std::string> blob, std::string content_type = "application/octet-stream");
};

class ApiServer {
public:
    // Route captures: the texts standing for "{}" in the pattern, in order.
    using Handler = std::function<Reply(const Seen&, const std::vector<std::string>&)>;

    // Listens on `address` (another loopback address such as 127.0.0.2 plays another machine).
    explicit ApiServer(const std::string& address = "127.0.0.1");
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    unsigned short port() const { return port_; }
    // "http://<address>:<port>".
    std::string base() const;

    // Adds a route; `pattern` is a path whose "{}" segments match any one segment. Registered
    // later wins over earlier and over the built-in routes.
    void on(const std::string& method, const std::string& pattern, Handler handler);
    // Answers every request of that method and path pattern with `reply`.
    void answer(const std::string& method, const std::string& pattern, Reply reply);

    // Hostile modes, for every request of any method and path (none: the routes answer again).
    // `hostile_echo`: status 400 with the error message "<method> <target> <headers> <body>".
    void hostile_echo();
    // `hostile_redirect`: `status` with the location `target` followed by the request's own target.
    void hostile_redirect(int status, const std::string& target);
    void peaceful();

    // --- State of the real API ---
    struct User {
        std::string id;
        std::string username;
        std::string password;
        std::string display_name;
        std::string role = "technician";
        // A second factor: the code it accepts.
        std::optional<std::string> totp_code;
    };
    // Adds a user; returns its id.
    std::string add_user(User user);
    // A session token for the user (as a login would give).
    std::string token_for(const std::string& username);
    // Adds a project (a JSON object of the project record; "id" given or assigned); returns its id.
    std::string add_project(nlohmann::json project);
    std::optional<nlohmann::json> project(const std::string& id) const;
    // Adds a user group; returns its id.
    std::string add_group(const std::string& name);

    // --- Administration (routes in api_server_admin.cpp) ---
    // The audit answer holds the newest entries, newest first, at most this many.
    static constexpr std::size_t kAuditPage = 500;
    // Locks a user's account for suspicious use until `until` (UTC text).
    void lock_user(const std::string& user_id, const std::string& until);
    // Appends an entry to the audit log, chained to the one before; returns its id. Every
    // administration change appends its own.
    std::int64_t add_audit(const std::string& event, const std::string& severity, const std::string& actor,
                           const std::string& detail);
    // Changes an entry after the fact: the hash chain breaks there.
    void tamper_audit(std::int64_t id);
    // The answers of the learning history and of the system overview.
    void set_learning(nlohmann::json history);
    void set_system(nlohmann::json overview);
    // The bodies of the backups made so far, each with the password it was made with.
    std::vector<std::pair<std::string, std::string>> backups() const;
    // Keeps a backup made with `password` and returns its archive; its inspection's token is
    // "restore-" and its number, counted from 1.
    std::string add_backup(const std::string& password);
    // The last restore the server carried out (its request body), none before.
    std::optional<nlohmann::json> last_restore() const;
    // The answer of "/api/status"; none answers 404 (then "/api/health" decides).
    void set_status(std::optional<nlohmann::json> status);
    void set_health(bool up);
    // Extra members of the login answer (client_download_url, api_version, …).
    void set_login_extra(nlohmann::json extra);
    // Failed logins of one user name before the server answers 429.
    static constexpr int kLoginAttempts = 5;

    // Every request received so far, oldest first.
    std::vector<Seen> seen() const;
    void clear_seen();

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
    };
    // A handler for signed-in users (with `admin_only`: administrators): 401 without a valid
    // bearer token, 403 for another role.
    using UserHandler = std::function<Reply(const User&, const Seen&, const std::vector<std::string>&)>;
    Handler signed_in(UserHandler body, bool admin_only = false);
    void builtin_routes();
    void more_routes();
    static nlohmann::json system_overview();
    void accept_loop();
    void serve(int fd);
    Reply dispatch(const Seen& request);
    // The user of a valid bearer token, else none.
    std::optional<User> user_of(const Seen& request) const;
    nlohmann::json user_json(const User& user) const;
    // The administration routes and their state: the users' administration rights and groups.
    struct AdminData;
    void admin_routes();
    void admin_fields(const User& user, nlohmann::json& out) const;

    struct Net;
    std::unique_ptr<Net> net_;
    std::string address_;
    unsigned short port_ = 0;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};

    // Handlers run with this lock held; they may call the server's own functions.
    mutable std::recursive_mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> open_fds_;
    std::vector<Route> routes_;
    // The hostile mode's answer to every request; empty when peaceful.
    std::function<Reply(const Seen&)> hostile_;
    std::vector<Seen> seen_;
    std::vector<User> users_;
    std::map<std::string, std::string> sessions_;  // token → user id
    std::map<std::string, int> failed_logins_;     // user name → count
    std::map<std::string, nlohmann::json> projects_;
    nlohmann::json groups_ = nlohmann::json::array();
    std::shared_ptr<AdminData> admin_;
    std::map<std::string, std::shared_ptr<const std::string>> plans_;  // "project/floor" → bytes
    std::optional<nlohmann::json> status_;
    bool health_ = true;
    nlohmann::json login_extra_ = nlohmann::json::object();
    int next_id_ = 1;
};

// A free loopback port with nothing listening on it (for "server down").
unsigned short closed_port();

}  // namespace razad_test
