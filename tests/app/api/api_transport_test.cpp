// The transport rules of server calls against the loopback server: error answers become the
// German messages, and secrets never appear in them.
#include <gtest/gtest.h>

#include "app/api/api.h"
#include "shared/json_value.h"
#include "support/api_server.h"

namespace http = veriroz_razad::http;
namespace api = veriroz_razad::api;
using razad_test::ApiServer;
using razad_test::Reply;

namespace {

// Builds an answer whose body and content type go out exactly as given, so a case can hold broken
// JSON, plain text or no body at all. The table test below sends each one through send_json,
// send_empty and error_parts and compares the three results. The last test covers error texts that
// repeat the token and password of the request.
Reply raw(int status, std::string body, std::string type = "application/json") {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(type);
    return r;
}

TEST(Transport, AnswersBecomeRecordsOrGermanMessages) {
    // The same error text stays bare with 429 but gains " (409)" with 409. A body without a string
    // under "error" gives "Unbekannter Fehler" plus the status. The two success rows without JSON
    // split the functions: send_json needs a readable body, send_empty does not look at it.
    struct Case {
        Reply reply;
        const char* json_result;   // message of send_json, "" = success
        const char* empty_result;  // message of send_empty, "" = success
        // Compared only for error answers. A code that is not a string, such as 7, counts as none.
        std::optional<std::string> code;
    } cases[] = {
        {raw(429, R"({"error":"Zu viele Anfragen","code":"rate"})"), "Zu viele Anfragen", "Zu viele Anfragen", "rate"},
        {raw(409, R"({"error":"Zu viele Anfragen"})"), "Zu viele Anfragen (409)", "Zu viele Anfragen (409)", {}},
        {raw(401, R"({"error":"Nicht angemeldet","code":"totp_required"})"), "Nicht angemeldet (401)",
         "Nicht angemeldet (401)", "totp_required"},
        {raw(500, "Internal Server Error", "text/plain"), "Unbekannter Fehler (500)", "Unbekannter Fehler (500)", {}},
        {raw(500, R"({"message":"kaputt"})"), "Unbekannter Fehler (500)", "Unbekannter Fehler (500)", {}},
        {raw(500, R"({"error":42,"code":7})"), "Unbekannter Fehler (500)", "Unbekannter Fehler (500)", {}},
        {raw(404, ""), "Unbekannter Fehler (404)", "Unbekannter Fehler (404)", {}},
        {raw(200, R"({"ok":true})"), "", "", {}},
        {raw(204, ""), "Ungültige Serverantwort: ", "", {}},
        {raw(200, "kein JSON"), "Ungültige Serverantwort: ", "", {}},
    };
    ApiServer server;
    auto client = api::make_client();
    ASSERT_TRUE(client);
    for (const Case& c : cases) {
        server.answer("GET", "/x", c.reply);
        // One call object serves all three requests of a row, so sending must not use it up.
        http::Call call(http::Method::Get, server.base() + "/x");
        auto value = api::send_json<razad_shared::json::Value>(*client, call);
        auto empty = api::send_empty(*client, call);
        const std::string label = std::to_string(c.reply.status) + " " + c.reply.body;
        if (*c.json_result) {
            ASSERT_FALSE(value) << label;
            // Only the start is compared, because the text after "Ungültige Serverantwort: " may
            // hold details of the parse error. send_empty is compared in full below.
            EXPECT_TRUE(value.error().starts_with(c.json_result)) << label << ": " << value.error();
        } else {
            EXPECT_TRUE(value) << label;
        }
        if (*c.empty_result) {
            ASSERT_FALSE(empty) << label;
            EXPECT_EQ(empty.error(), c.empty_result) << label;
        } else {
            EXPECT_TRUE(empty) << label;
        }
        // At this level an error status is still an answer; the result is empty only when the
        // exchange itself fails.
        auto answer = client->send(call);
        ASSERT_TRUE(answer);
        if (!answer->success()) {
            EXPECT_EQ(api::error_parts(*answer).code, c.code) << label;
        }
    }

    auto down = api::send_empty(*client, http::Call(http::Method::Get, "http://127.0.0.1:" + std::to_string(razad_test::closed_port()) + "/x"));
    ASSERT_FALSE(down);
    EXPECT_TRUE(down.error().starts_with("Verbindung fehlgeschlagen: ")) << down.error();
    // Something must follow the prefix, so the user also sees the reason.
    EXPECT_GT(down.error().size(), std::string("Verbindung fehlgeschlagen: ").size());
}

// A server that echoes what it got into its error texts still never puts the token or a password
// into a message.
TEST(Transport, SecretsNeverReachAMessage) {
    ApiServer server;
    server.on("POST", "/echo", [](const razad_test::Seen& r, const std::vector<std::string>&) {
        return Reply::error(403, "Token " + r.bearer() + ", Anfrage " + r.body);
    });
    auto client = api::make_client();
    ASSERT_TRUE(client);
    http::Call call(http::Method::Post, server.base() + "/echo");
    // The token is masked without being listed in secrets, whereas the password has to be added by
    // hand below.
    call.bearer = "geheimes-token";
    call.json(R"({"password":"Passwort-1234"})");
    call.secrets.push_back("Passwort-1234");
    auto answer = api::send_json<razad_shared::json::Value>(*client, call);
    ASSERT_FALSE(answer);
    // Both secrets turn into *** while the text around them and the status stay readable.
    EXPECT_EQ(answer.error(), R"(Token ***, Anfrage {"password":"***"} (403))");
    EXPECT_EQ(http::redact("a geheim b geheim", {"geheim", ""}), "a *** b ***");
}

}  // namespace
