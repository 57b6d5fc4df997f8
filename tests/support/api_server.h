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
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace razad_test {

class LiveServer;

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

// What goes wrong with one request, on purpose.
struct Fault {
    enum Kind {
        None,
        Refuse,     // 500 without doing anything
        Drop,       // done, but the connection closes without an answer
        FailAfter,  // done, but answered 500
    };
    Kind kind = None;
    // Wait this long before answering (after the work is done).
    std::chrono::milliseconds delay{0};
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
    // Close the connection without answering.
    bool drop = false;
    // Built after the state lock is released, in place of this reply (a long poll waits there).
    std::function<Reply()> later;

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
    // The company's own wall types as the server holds them (what "PUT /api/wall-types" stores).
    void set_wall_types(nlohmann::json list);
    nlohmann::json wall_types() const;
    // Failed logins of one user name before the server answers 429.
    static constexpr int kLoginAttempts = 5;

    // --- Project sync ---
    // The project's address map image; none removes it.
    void set_map(const std::string& project_id, std::optional<std::string> bytes);
    // A floor's plan image as if uploaded.
    void set_plan(const std::string& project_id, const std::string& floor_id, std::string bytes);
    // The project's change sequence number (0 before the first change of an element list).
    std::uint64_t project_seq(const std::string& project_id) const;
    // The change tag of "/api/sync": moves on with every change of a project.
    std::string sync_tag() const;
    // Moves the change tag on as a change would.
    void bump_tag();
    // The longest a long poll of "/api/sync" is held open (the client's "wait" when shorter).
    void set_poll_limit(std::chrono::milliseconds limit);
    // Decides for every request whether and how it goes wrong; none: nothing does.
    void set_faults(std::function<Fault(const Seen&)> faults);
    // Answers the element changes of a delta and the items of the list delta in an order mixed by
    // this seed (the client must not rely on the order); none: in order.
    void set_shuffle(std::optional<std::uint32_t> seed);

    // Hands the opening requests of "/api/projects/{id}/live" with their connections to `live`
    // (none: they are answered as any other route), so that the API and the live relay share one
    // base address. `live` must outlive this server.
    void attach_live(LiveServer* live);

    // Every API request received so far, oldest first (live WebSocket upgrades are not among them).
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
    void sync_routes();
    // Records the element changes of a list replaced by `user` and moves the sequence and tag on.
    void record_changes(nlohmann::json& project, const std::string& key, const nlohmann::json& list, const User& user);
    // Moves the change tag on and wakes long polls (state lock held).
    void touch_locked();
    static nlohmann::json system_overview();
    void accept_loop();
    void serve(int fd);
    Reply dispatch(const Seen& request);
    // The live relay that takes this request over, if any.
    // A WebSocket upgrade request for a project's live path.
    static bool is_live_upgrade(const Seen& request);
    LiveServer* live_for(const Seen& request);
    Reply route(const Seen& request);
    // The user of a valid bearer token, else none.
    std::optional<User> user_of(const Seen& request) const;
    nlohmann::json user_json(const User& user) const;
    // The administration routes and their state: the users' administration rights and groups.
    struct AdminData;
    void admin_routes();
    void admin_fields(const User& user, nlohmann::json& out) const;

    struct Net;
    std::unique_ptr<Net> net_;
    unsigned short port_ = 0;
    // The threads, routes and records of the real API (support/api_server_state.h).
    struct State;
    std::unique_ptr<State> s_;
};

// A loopback port that refuses every connection (for "server down"): bound for the whole test
// program and never listening.
unsigned short closed_port();

}  // namespace razad_test
