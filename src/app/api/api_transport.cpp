// The transport rules of the server calls: the API worker's client, addresses, error texts.
#include <string>

#include "app/api/api.h"
#include "app/api/api_responses.h"
#include "shared/json_read.h"

namespace veriroz_razad::api {

using razad_platform::fail;

namespace {
// Error bodies are short texts; anything longer is not read as one.
constexpr std::uint64_t kErrorBodyLimit = 1 << 20;
}  // namespace

// A path that failed its own check comes back as an error instead of a call, and `send_checked`
// takes that result as it is, so a caller can pass it on untested. The address is `session.base`
// and the path joined without a separator.
Result<http::Call> prepare(const Session& session, http::Method method, const ApiPath& path) {
    if (!path.ok()) return fail(std::string(path.error()));
    http::Call call(method, session.base + std::string(path.text()));
    call.bearer = session.token;
    return call;
}

Result<http::Client> make_client(http::Options options) {
    options.default_headers.push_back({std::string(kApiHeader), std::to_string(kApiLevel), false});
    return http::Client::create(std::move(options));
}

// Reading uses up the body. One that is too long, breaks off or is no JSON object leaves the
// fallback text; a 404 with {"error":"Fehlt","code":"x"} gives "Fehlt (404)" and the code "x".
ErrorParts error_parts(http::Response& response) {
    ErrorParts parts{"Unbekannter Fehler", std::nullopt};
    if (auto body = response.read_all(kErrorBodyLimit)) {
        try {
            razad_shared::json::Element e = razad_shared::json::parse(*body);
            simdjson::dom::object object;
            if (!e.get(object)) {
                std::string_view text;
                if (!object["error"].get(text)) parts.message.assign(text);
                if (!object["code"].get(text)) parts.code.emplace(text);
            }
        } catch (const razad_shared::json::ReadError&) {
        }
    }
    if (response.status() != 429) parts.message += " (" + std::to_string(response.status()) + ")";
    // The server's text may echo the token or another secret of the call.
    parts.message = http::redact(std::move(parts.message), response.secrets());
    return parts;
}

Result<http::Response> send_checked(http::Client& client, Result<http::Call> call) {
    if (!call) return std::move(call).take_error();
    auto sent = client.send(std::move(*call));
    if (!sent) return fail("Verbindung fehlgeschlagen: " + sent.error());
    if (!sent->success()) return fail(error_parts(*sent).message);
    return sent;
}

// The body of a successful answer is left unread: destroying `sent` on return ends its transfer.
Status send_empty(http::Client& client, Result<http::Call> call) {
    auto sent = send_checked(client, std::move(call));
    if (!sent) return std::move(sent).take_error();
    return {};
}


}  // namespace veriroz_razad::api
