// The transport rules of the server calls: the API worker's client, error texts, JSON answers.
#include <string>

#include "app/api/api.h"
#include "shared/delta.h"
#include "shared/json_read.h"
#include "shared/json_value.h"

namespace veriroz_razad::api {

using razad_platform::fail;

namespace {
// Error bodies are short texts; anything longer is not read as one.
constexpr std::uint64_t kErrorBodyLimit = 1 << 20;
}  // namespace

http::Call prepare(const Session& session, http::Method method, std::string_view path) {
    http::Call call(method, session.base + std::string(path));
    call.bearer = session.token;
    return call;
}

Result<http::Client> make_client(http::Options options) {
    options.default_headers.push_back({std::string(kApiHeader), std::to_string(kApiLevel), false});
    return http::Client::create(std::move(options));
}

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
    parts.message = http::redact(std::move(parts.message), response.secrets());
    return parts;
}

Result<http::Response> send_checked(http::Client& client, http::Call call) {
    auto sent = client.send(std::move(call));
    if (!sent) return fail("Verbindung fehlgeschlagen: " + sent.error());
    if (!sent->success()) return fail(error_parts(*sent).message);
    return sent;
}

template <class T>
Result<T> send_json(http::Client& client, http::Call call) {
    auto sent = send_checked(client, std::move(call));
    if (!sent) return std::move(sent).take_error();
    auto body = sent->read_all();
    if (!body) return fail("Verbindung fehlgeschlagen: " + body.error());
    auto value = razad_shared::json::from_text<T>(*body);
    if (!value) return fail(http::redact("Ungültige Serverantwort: " + value.error(), sent->secrets()));
    return value;
}

Status send_empty(http::Client& client, http::Call call) {
    auto sent = send_checked(client, std::move(call));
    if (!sent) return std::move(sent).take_error();
    return {};
}

// The answer types of the server calls.
#define RAZAD_SEND_JSON(...) template Result<__VA_ARGS__> send_json(http::Client&, http::Call);
RAZAD_SEND_JSON(std::vector<model::AuditEntry>)
RAZAD_SEND_JSON(std::vector<model::LockedUser>)
RAZAD_SEND_JSON(std::vector<model::UserPublic>)
RAZAD_SEND_JSON(std::vector<model::PlanVersion>)
RAZAD_SEND_JSON(std::vector<model::SharedTemplate>)
RAZAD_SEND_JSON(std::vector<model::Project>)
RAZAD_SEND_JSON(std::vector<model::PairScan>)
RAZAD_SEND_JSON(std::vector<model::UserName>)
RAZAD_SEND_JSON(std::vector<model::Inspector>)
RAZAD_SEND_JSON(std::vector<model::UserGroup>)
RAZAD_SEND_JSON(std::vector<razad_shared::walltype::WallType>)
RAZAD_SEND_JSON(std::vector<razad_shared::walllearn::WallLearned>)
RAZAD_SEND_JSON(std::vector<razad_shared::walllearn::LearnHistory>)
RAZAD_SEND_JSON(model::UserPublic)
RAZAD_SEND_JSON(model::ShareCreated)
RAZAD_SEND_JSON(model::SlopeDefault)
RAZAD_SEND_JSON(model::UpdateStatus)
RAZAD_SEND_JSON(model::LoginResponse)
RAZAD_SEND_JSON(model::PairingCreated)
RAZAD_SEND_JSON(model::SystemOverview)
RAZAD_SEND_JSON(model::RetentionReport)
RAZAD_SEND_JSON(model::AuditVerifyResult)
RAZAD_SEND_JSON(model::ProjectAccessList)
RAZAD_SEND_JSON(model::TotpSetupResponse)
RAZAD_SEND_JSON(model::TotpEnabledResponse)
RAZAD_SEND_JSON(model::Project)
RAZAD_SEND_JSON(std::vector<model::ProjectDeltaItem>)
RAZAD_SEND_JSON(model::PlanVersionDetail)
RAZAD_SEND_JSON(razad_shared::delta::ProjectDelta)
RAZAD_SEND_JSON(model::Settings)
RAZAD_SEND_JSON(model::UserGroup)
RAZAD_SEND_JSON(razad_shared::json::Value)
#undef RAZAD_SEND_JSON

}  // namespace veriroz_razad::api
