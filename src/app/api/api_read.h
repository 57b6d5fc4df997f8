#pragma once
// The body of `send_json<T>` (declared in app/api/api.h). Reading an answer record compiles its
// whole reader, so each answer type is instantiated once, in the one .cpp file of the area that
// reads it, with RAZAD_SEND_JSON(T); every other caller links to it. Include this in .cpp files
// only: it brings in the JSON parser.
#include "app/api/api.h"
#include "shared/json_read.h"

namespace veriroz_razad::api {

template <class T>
Result<T> send_json(http::Client& client, Result<http::Call> call) {
    auto sent = send_checked(client, std::move(call));
    if (!sent) return std::move(sent).take_error();
    auto body = sent->read_all();
    if (!body) return razad_platform::fail("Verbindung fehlgeschlagen: " + body.error());
    auto value = razad_shared::json::from_owned_text<T>(std::move(*body));
    if (!value) return razad_platform::fail(http::redact("Ungültige Serverantwort: " + value.error(), sent->secrets()));
    return value;
}

}  // namespace veriroz_razad::api

// Compiles `send_json<T>` for the answer type T here (at namespace veriroz_razad::api).
#define RAZAD_SEND_JSON(...) \
    template razad_platform::Result<__VA_ARGS__> send_json(http::Client&, razad_platform::Result<http::Call>);
