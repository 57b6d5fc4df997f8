// The API worker thread, the session record, login, session restore and the status ping.
#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"

#include <cstdio>
#include <mutex>

#include "app/api/transfer.h"
#include "platform/thread.h"
#include "shared/json_read.h"
#include "shared/text.h"

namespace veriroz_razad::api {

using razad_platform::fail;

// --- Session ---------------------------------------------------------------------------------

std::string Session::serialize() const { return razad_shared::json::compact(*this); }

// Text that does not parse as a session comes back as the failed result of `from_text`, so callers
// check it before use.
Result<Session> Session::deserialize(std::string_view text) { return razad_shared::json::from_text<Session>(text); }

// --- Worker ----------------------------------------------------------------------------------

struct ApiWorker::Answered {
    // Guards `call`, which the worker thread runs while another thread may be replacing it through
    // `on_answer`.
    std::mutex mutex;
    std::function<void()> call;

    // The callback runs with the mutex held, so once `on_answer` returns, the earlier callback is
    // neither running nor called again. The callback itself must not call `on_answer`, which would
    // lock the same mutex twice.
    void operator()() {
        std::lock_guard lock(mutex);
        if (call) call();
    }
};

void ApiWorker::on_answer(std::function<void()> answered) const {
    // A handle that was moved from has given up its shared record, so there is nothing to set.
    if (!answered_) return;
    std::lock_guard lock(answered_->mutex);
    answered_->call = std::move(answered);
}

namespace {

// The worker's side of both channels, plus the callback record it shares with the handle.
struct WorkerEnds {
    razad_platform::Receiver<Request> requests;
    razad_platform::Sender<Response> responses;
    std::shared_ptr<ApiWorker::Answered> answered;
};

void run_worker(WorkerEnds& ends, const Progress& progress, http::Options options, std::stop_token stop) {
    // Replaces any stop token the caller put in the options, so that stopping the thread also
    // reaches the client's calls.
    options.stop = stop;
    auto client = make_client(std::move(options));
    if (!client) {
        // The text is a string view, so its length is passed along instead of relying on a
        // terminating zero.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(kClientFailed.size()), kClientFailed.data());
        return;
    }
    // The loop ends when `recv` yields nothing, or when the answer can no longer be delivered. The
    // answer is queued before the callback runs; a loop woken earlier could find the channel still
    // empty.
    while (auto request = ends.requests.recv()) {
        if (!ends.responses.send(handle(*client, progress, std::move(*request)))) return;
        (*ends.answered)();
    }
}

}  // namespace

ApiWorker ApiWorker::spawn() { return spawn(http::Options{}); }

ApiWorker ApiWorker::spawn(http::Options options) {
    auto [request_tx, request_rx] = razad_platform::channel<Request>();
    auto [response_tx, response_rx] = razad_platform::channel<Response>();
    ApiWorker worker;
    worker.requests = std::move(request_tx);
    worker.responses = std::move(response_rx);
    worker.progress = transfer::TransferProgress::create();
    worker.answered_ = std::make_shared<Answered>();
    // `answered_` is shared, not moved, so `on_answer` can still change the callback while the
    // thread is running.
    auto ends = std::make_shared<WorkerEnds>(WorkerEnds{std::move(request_rx), std::move(response_tx), worker.answered_});
    // The thread owns what it uses; it ends after the request in hand once either channel closes
    // or the handle is dropped.
    worker.thread_ = razad_platform::spawn_owned(
        [ends, progress = worker.progress, options = std::move(options)](std::stop_token stop) {
            // `options` is constant inside this lambda, so `run_worker` receives its own copy, on
            // which it sets the stop token.
            run_worker(*ends, progress, options, std::move(stop));
        });
    return worker;
}

ApiWorker::ApiWorker(ApiWorker&&) noexcept = default;
ApiWorker& ApiWorker::operator=(ApiWorker&&) noexcept = default;

razad_platform::Sender<Request> ApiWorker::sender() const { return requests; }

ApiWorker::~ApiWorker() {
    // Must happen before the thread member is destroyed, because that joins: an idle worker waits
    // in `recv`, which takes no stop token and returns only when the channel closes.
    requests.reset();
    responses.reset();
}

// --- Login, session restore, ping -------------------------------------------------------------

std::string normalize_address(std::string_view address) {
    std::string_view s = razad_shared::text::trim(address);
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

namespace {

std::optional<std::string> https_only(std::optional<std::string> url) {
    if (url && !url->starts_with("https://")) return std::nullopt;
    return url;
}

}  // namespace

LoginResult login(http::Client& client, std::string_view server, std::string_view username, std::string_view password,
                  std::optional<std::string> totp_code) {
    std::string base = normalize_address(server);
    // Checked on the normalised address, before the password is placed in any call.
    if (!http::secure_address(base))
        return LoginFailure{"Bitte eine https://-Adresse verwenden (unverschlüsselt nur für localhost erlaubt)", false};

    model::LoginRequest body{std::string(username), std::string(password), std::move(totp_code)};
    http::Call call(http::Method::Post, base + "/api/auth/login");
    with_json(call, body);
    // `body` was only read by `with_json`, so its password and code are still there to be copied
    // into the list of secrets.
    call.secrets = {body.password};
    if (body.totp_code) call.secrets.push_back(*body.totp_code);

    auto sent = client.send(std::move(call));
    if (!sent) return LoginFailure{"Verbindung fehlgeschlagen: " + sent.error(), false};
    if (!sent->success()) {
        ErrorParts parts = error_parts(*sent);
        // The one failure of `login` whose flag can be true; an answer without a code compares
        // unequal and gives false.
        return LoginFailure{std::move(parts.message), parts.code == "totp_required"};
    }
    auto text = sent->read_all();
    if (!text) return LoginFailure{"Verbindung fehlgeschlagen: " + text.error(), false};
    auto answer = razad_shared::json::from_text<model::LoginResponse>(*text);
    // The message contains the parser's text, so it goes through `redact` before it is returned.
    if (!answer) return LoginFailure{http::redact("Ungültige Serverantwort: " + answer.error(), sent->secrets()), false};

    model::LoginResponse& r = *answer;
    Session session;
    // The normalised base is stored because `prepare` appends paths such as "/api/auth/me"
    // directly; a trailing slash would be doubled.
    session.base = std::move(base);
    session.token = std::move(r.token);
    session.user = std::move(r.user);
    session.server_version = std::move(r.server_version);
    session.download_url = https_only(std::move(r.client_download_url));
    session.password_min_length = r.password_min_length;
    session.api_version = r.api_version;
    session.client_release = std::move(r.client_release);
    session.capture_protection_required = r.capture_protection_required;
    return session;
}

LoginResult resume(http::Client& client, Session session) {
    if (!http::secure_address(session.base)) return LoginFailure{"Unsichere Serveradresse, bitte neu anmelden.", false};
    // `value()` needs no check here: the path is a literal without ids, and `prepare` refuses only
    // ids.
    auto sent = client.send(prepare(session, http::Method::Get, "/api/auth/me").value());
    if (!sent) return LoginFailure{"Verbindung fehlgeschlagen: " + sent.error(), false};
    if (!sent->success())
        return LoginFailure{"Die Anmeldung vor dem Update ist abgelaufen. Bitte neu anmelden.", false};
    auto text = sent->read_all();
    if (!text) return LoginFailure{"Verbindung fehlgeschlagen: " + text.error(), false};
    auto user = razad_shared::json::from_text<model::UserPublic>(*text);
    if (!user) return LoginFailure{http::redact("Ungültige Serverantwort: " + user.error(), sent->secrets()), false};
    session.user = std::move(*user);
    // A failed ping does not fail the restore; the saved version, release and API level then stay.
    // An empty status from the health fallback counts as an answer and replaces all three.
    if (auto status = ping(session.base)) {
        session.server_version = std::move(status->version);
        session.client_release = std::move(status->client_release);
        session.api_version = status->api_version;
    }
    // The URL comes from the saved record, so it is filtered again as in `login`.
    session.download_url = https_only(std::move(session.download_url));
    return session;
}

std::optional<model::ServerStatus> ping(std::string_view server) {
    std::string base = normalize_address(server);
    // Blank input or "///" normalises to nothing, and no call is made.
    if (base.empty()) return std::nullopt;
    http::Options options;
    options.timeout = std::chrono::seconds(5);
    auto client = http::Client::create(options);
    if (!client) return std::nullopt;
    auto status = client->send(http::Call(http::Method::Get, base + "/api/status"));
    // No answer at all ends the ping here. Only a status outside 2xx, such as 404, leads on to the
    // health call, so a ping can take two timeouts, about 10 s.
    if (!status) return std::nullopt;
    if (status->success()) {
        auto text = status->read_all();
        if (!text) return std::nullopt;
        auto parsed = razad_shared::json::from_text<model::ServerStatus>(*text);
        // A successful answer that does not parse also gives none, without trying the health call.
        if (!parsed) return std::nullopt;
        return std::move(*parsed);
    }
    auto health = client->send(http::Call(http::Method::Get, base + "/api/health"));
    if (!health || !health->success()) return std::nullopt;
    return model::ServerStatus{};
}

}  // namespace veriroz_razad::api
