#pragma once
// The program's HTTP client (libcurl with OpenSSL, certificates verified): one call at a time,
// the answer's body read piece by piece as the caller asks for it, redirects followed by the
// program's own rule, and secrets (bearer token, passwords) kept out of every message.
//
// A client is used by one thread only. At most one answer is open per client: sending the next
// call ends the previous answer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace veriroz_razad::http {

using razad_platform::Result;
using razad_platform::Status;

enum class Method { Get, Post, Put, Delete };

struct Header {
    std::string name;
    std::string value;
    // Sent only to the origin of the call, never to another origin after a redirect.
    bool sensitive = false;
};

// Where a streamed request body comes from. `read` fills up to `n` bytes and returns how many (0 at
// the end); `rewind` starts again from the first byte (a redirect or a retry on a new
// connection); false when that is not possible.
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual Result<std::size_t> read(char* out, std::size_t n) = 0;
    virtual bool rewind() = 0;
    // The body's length when known; none sends the body chunked.
    virtual std::optional<std::uint64_t> length() const = 0;
};

// The bytes of a body held in memory.
class MemoryBody final : public BodySource {
public:
    explicit MemoryBody(std::string bytes) : bytes_(std::move(bytes)) {}
    Result<std::size_t> read(char* out, std::size_t n) override;
    bool rewind() override { pos_ = 0; return true; }
    std::optional<std::uint64_t> length() const override { return bytes_.size(); }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// The bytes of a file, read as the client sends them.
class FileBody final : public BodySource {
public:
    // Fails with the system's error text when the file cannot be opened.
    static Result<std::shared_ptr<FileBody>> open(const std::string& path);
    ~FileBody() override;
    Result<std::size_t> read(char* out, std::size_t n) override;
    bool rewind() override;
    std::optional<std::uint64_t> length() const override { return length_; }

private:
    FileBody() = default;
    std::FILE* file_ = nullptr;
    std::optional<std::uint64_t> length_;
};

// How long a call may take.
enum class Limit {
    // The whole call (connection, request, answer) within the call's or the client's time-out.
    WholeCall,
    // A large upload or download: no limit on the whole call, but a connect time-out and an abort
    // when fewer than the client's low-speed bytes per second move for its low-speed time.
    Transfer,
};

// One prepared call.
struct Call {
    Call() = default;
    Call(Method m, std::string address) : method(m), url(std::move(address)) {}

    Method method = Method::Get;
    std::string url;
    // Sent as "Authorization: Bearer …" to the call's origin only; never appears in a message.
    std::string bearer;
    std::vector<Header> headers;
    // Query members appended to the address, each value escaped.
    std::vector<std::pair<std::string, std::string>> query;
    std::optional<std::string> content_type;
    std::shared_ptr<BodySource> body;
    Limit limit = Limit::WholeCall;
    // Own whole-call time-out instead of the client's (for Limit::WholeCall).
    std::optional<std::chrono::milliseconds> timeout;
    // Texts that must never appear in a message (passwords of the body); the bearer token is
    // always among them.
    std::vector<std::string> secrets;

    // Sets a JSON body (compact text) with its content type.
    Call& json(std::string text);
};

// Replaces every occurrence of each non-empty secret in `text` by "***".
std::string redact(std::string text, const std::vector<std::string>& secrets);

struct Options {
    // Sent with every call (the API level header of the program's server client).
    std::vector<Header> default_headers;
    // Whole-call time-out of Limit::WholeCall calls without their own.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // Limit::Transfer calls: connecting must finish within this time …
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    // … and the call is aborted when fewer than `low_speed_bytes` per second move for
    // `low_speed_time`.
    std::uint32_t low_speed_bytes = 1024;
    std::chrono::seconds low_speed_time{60};
    // Redirects followed in a row at the most.
    int max_redirects = 10;
    // A PEM file of certificate authorities that servers are verified against in place of the
    // system's bundle; none: the system's. Certificates are always verified.
    std::optional<std::string> ca_file;
    // Once a stop is requested here, a call in progress ends at once ("Anfrage abgebrochen"), and
    // so does every later one: for a client on a thread that ends with its owner.
    std::stop_token stop;
};

class Client;

// The answer to a call: status and headers at once, the body read piece by piece. Must not outlive
// its client; a new call on the client ends it.
class Response {
public:
    Response(Response&& other) noexcept;
    Response& operator=(Response&& other) noexcept;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    ~Response();

    int status() const { return status_; }
    bool success() const { return status_ >= 200 && status_ <= 299; }
    // The body length the server announced; none when it announced none (or a chunked body).
    std::optional<std::uint64_t> content_length() const { return content_length_; }
    // A header of the answer by its name in any case; none when absent.
    std::optional<std::string> header(std::string_view name) const;

    // Up to `n` bytes of the body; 0 once the body is complete. A failure carries the client's
    // error text (secrets removed); reading after the client sent the next call fails.
    Result<std::size_t> read(char* out, std::size_t n);
    // The rest of the body; fails when it would pass `limit` bytes ("Antwort grösser als erlaubt")
    // or with the client's error text.
    Result<std::string> read_all(std::uint64_t limit = UINT64_MAX);

    // The call's secrets, for messages built from this answer.
    const std::vector<std::string>& secrets() const { return secrets_; }

private:
    friend class Client;
    Response() = default;
    void release();

    struct Impl;
    Impl* impl_ = nullptr;
    std::uint64_t generation_ = 0;
    int status_ = 0;
    std::optional<std::uint64_t> content_length_;
    std::vector<Header> headers_;
    std::vector<std::string> secrets_;
};

class Client {
public:
    // Fails when the HTTP library cannot be set up.
    static Result<Client> create(Options options = {});
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;
    ~Client();

    const Options& options() const;

    // Sends the call and waits for the answer's status and headers, following redirects by
    // `redirect_allowed`; the bearer token and sensitive headers only go to the call's own
    // origin. A failure before an answer arrives gives the client's error text (secrets removed).
    Result<Response> send(Call call);

private:
    Client() = default;
    friend class Response;
    std::unique_ptr<Response::Impl> impl_;
};

// --- Addresses -------------------------------------------------------------------------------

// The parts of an absolute http or https address.
struct Url {
    std::string scheme;  // lower case
    std::string host;    // lower case; IPv6 in brackets
    int port = 0;        // the default port of the scheme when none is given
    bool userinfo = false;
};
std::optional<Url> parse_url(std::string_view address);

// Whether `address` may carry credentials: "https://…", or plain "http://" without user-info to
// exactly localhost, 127.0.0.1 or [::1], followed by the end, a port or a path. Compared
// case-sensitively, as typed.
bool secure_address(std::string_view address);

// Whether a redirect from the call's address `from` may be followed to `to`. From a loopback
// address only to the same host; from any other address only to https. A redirect that keeps the
// request body (307, 308; 301 and 302 of a PUT) goes only to the same origin or to https on the
// same host, so that passwords and archives in a body never reach another server.
bool redirect_allowed(std::string_view from, std::string_view to, bool keeps_body);

// Whether two addresses share scheme, host and port.
bool same_origin(std::string_view a, std::string_view b);

}  // namespace veriroz_razad::http
