#pragma once
// The server API client: one worker thread runs every server call and every CPU-heavy job of the
// user interface, strictly in the order asked, and answers each request exactly once. This header
// holds the worker handle, login, session restore, the status ping and the transport rules every
// server call shares; the requests are in app/api/api_requests.h, the answers in app/api/api_responses.h
// and the session record in app/api/session.h.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/api/http.h"
#include "app/api/paths.h"
#include "app/api/session.h"
#include "platform/channel.h"
#include "platform/result.h"
#include "shared/json.h"
#include "shared/model_status.h"

namespace veriroz_razad::transfer {
class TransferProgress;  // app/api/transfer.h
}

namespace veriroz_razad::api {

using razad_platform::Result;
using razad_platform::Status;
namespace model = razad_shared::model;

// ---------------------------------------------------------------------------------------------
// The worker

using Progress = std::shared_ptr<transfer::TransferProgress>;

// Runs one request and returns its one answer. Failures, internal faults included, become the
// message of the answer; the identifiers an answer echoes are present also then.
Response handle(http::Client& client, const Progress& progress, Request request);

// The handle the application keeps for the whole run.
class ApiWorker {
public:
    // Starts the worker thread with its own HTTP client.
    static ApiWorker spawn();
    // As `spawn`, with the HTTP client's settings given (tests).
    static ApiWorker spawn(http::Options options);

    // Made in api.cpp, where the requests and answers are complete.
    ApiWorker(ApiWorker&&) noexcept;
    ApiWorker& operator=(ApiWorker&&) noexcept;
    // Closes both channels, calls off the server call in hand and waits until the worker has ended
    // (a job in hand that is not a server call is finished first; an idle worker ends once the
    // request senders handed to other threads are gone as well).
    ~ApiWorker();

    // Queues a request; never blocks. Dropped when the worker has ended.
    void send(Request request) const;
    // A sender for other threads.
    razad_platform::Sender<Request> sender() const;
    // Called on the worker thread after each answer it queued (the answer can be taken by then),
    // so that a frame loop waiting for events takes it at once; empty: nobody is told.
    void on_answer(std::function<void()> answered) const;

    razad_platform::Sender<Request> requests;
    razad_platform::Receiver<Response> responses;
    Progress progress;

    struct Answered;

private:
    ApiWorker() = default;
    std::shared_ptr<Answered> answered_;
    std::jthread thread_;  // last: stopped and joined after the channels are closed
};

// The fatal text of a worker whose HTTP client cannot be built.
inline constexpr std::string_view kClientFailed = "HTTP-Client konnte nicht erstellt werden";

// ---------------------------------------------------------------------------------------------
// Login, session restore and status ping

// White space at both ends removed, then every trailing "/".
std::string normalize_address(std::string_view address);

// Logs in at `server` (normalised; plain http only to the local machine).
LoginResult login(http::Client& client, std::string_view server, std::string_view username, std::string_view password,
                  std::optional<std::string> totp_code);
// Checks a saved session with the server and brings it up to date.
LoginResult resume(http::Client& client, Session session);
// The server's status without login: "/api/status", or an empty status when only "/api/health"
// answers; none when neither does. Its own client, 5 s per call.
std::optional<model::ServerStatus> ping(std::string_view server);

// ---------------------------------------------------------------------------------------------
// Transport

// The HTTP client of the API worker: the API level header on every call, 60 s per call.
Result<http::Client> make_client(http::Options options = {});

// A call to the session's server: base address followed directly by `path`, with its token; the
// message of the refused id when `path` holds one (nothing is sent then). Every request path goes
// through `api_path` (app/api/paths.h) or is a literal without ids.
Result<http::Call> prepare(const Session& session, http::Method method, const ApiPath& path);

// The message of a failed answer and its machine-readable code.
struct ErrorParts {
    std::string message;
    std::optional<std::string> code;
};

// Reads the answer's body as {"error": text, "code": text}: the message is "error" ("Unbekannter
// Fehler" when missing), followed by " (status)" except for status 429. Secrets removed.
ErrorParts error_parts(http::Response& response);

// Sends the call and reads the answer's body as JSON of T: "Verbindung fehlgeschlagen: {}" when no
// answer arrives, the message of `error_parts` for a status outside 200..299, "Ungültige
// Serverantwort: {}" for a body that is not a T. A call that could not be prepared (a refused
// id) gives its message and sends nothing. Compiled once per answer type, in the file that reads
// it (app/api/api_read.h).
template <class T>
Result<T> send_json(http::Client& client, Result<http::Call> call);

// As `send_json` for a call whose success carries no data: any 2xx status succeeds.
Status send_empty(http::Client& client, Result<http::Call> call);

// The answer of a call, or the message of a call that got no answer or a status outside 200..299.
Result<http::Response> send_checked(http::Client& client, Result<http::Call> call);

// A record as a compact JSON body.
template <class T>
http::Call& with_json(http::Call& call, const T& record) {
    call.json(razad_shared::json::compact(record));
    return call;
}
// As above for a call that may have been refused (which stays as it is).
template <class T>
Result<http::Call>& with_json(Result<http::Call>& call, const T& record) {
    if (call) with_json(*call, record);
    return call;
}

}  // namespace veriroz_razad::api
