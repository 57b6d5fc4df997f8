#pragma once
// The server API client: the transport rules every server call shares.
#include <optional>
#include <string>

#include "app/http.h"
#include "app/transfer.h"
#include "platform/result.h"

namespace veriroz_razad::api {

using razad_platform::Result;
using razad_platform::Status;

// The client's API level, sent as "x-razad-api" with every call.
inline constexpr int kApiLevel = 24;
inline constexpr std::string_view kApiHeader = "x-razad-api";

// The HTTP client of the API worker: the API level header on every call, 60 s per call.
Result<http::Client> make_client(http::Options options = {});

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
// Serverantwort: {}" for a body that is not a T.
template <class T>
Result<T> send_json(http::Client& client, http::Call call);

// As `send_json` for a call whose success carries no data: any 2xx status succeeds.
Status send_empty(http::Client& client, http::Call call);

// The answer of a call, or the message of a call that got no answer or a status outside 200..299.
Result<http::Response> send_checked(http::Client& client, http::Call call);

}  // namespace veriroz_razad::api
