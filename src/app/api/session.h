#pragma once
// The session record and the few names of the API that the application state holds or passes
// along without looking into them. The requests live in app/api/api_requests.h, the answers in
// app/api/api_responses.h and the worker in app/api/api.h; a file that builds, reads or sends them
// includes the header it uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "platform/result.h"
#include "shared/json.h"
#include "shared/model_users.h"

namespace veriroz_razad::api {

using razad_platform::Result;
namespace model = razad_shared::model;

// The client's API level, sent as "x-razad-api" with every call.
inline constexpr int kApiLevel = 24;
inline constexpr std::string_view kApiHeader = "x-razad-api";

// One logged-in server session. Every server request carries its own copy.
struct Session {
    // Server base address without surrounding white space and trailing "/"; paths are appended.
    std::string base;
    // Bearer token: a credential, never shown or written anywhere but the sealed hand-off file.
    std::string token;
    model::UserPublic user;
    std::string server_version;
    // Where the newest client can be downloaded by hand; only an https address.
    std::optional<std::string> download_url;
    std::uint32_t password_min_length = 12;
    std::uint32_t api_version = 0;
    std::string client_release;
    bool capture_protection_required = false;
    std::string client_setup_url;
    std::string client_setup_sha256;
    std::string client_portable_url;
    std::string client_portable_sha256;
    std::string server_update_available;

    Session clone() const { return *this; }
    // Compact JSON with all 14 keys, always.
    std::string serialize() const;
    // Reads the JSON form; the first error ("missing field `token`", …) and no session otherwise.
    static Result<Session> deserialize(std::string_view text);

    bool operator==(const Session&) const = default;
    static constexpr std::string_view json_name = "Session";
    template <class R = Session>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("base", &R::base, required),
                          field("token", &R::token, required),
                          field("user", &R::user, required),
                          field("server_version", &R::server_version, required),
                          field("download_url", &R::download_url),
                          field("password_min_length", &R::password_min_length, required),
                          field("api_version", &R::api_version, required),
                          field("client_release", &R::client_release, required),
                          field("capture_protection_required", &R::capture_protection_required),
                          field("client_setup_url", &R::client_setup_url, required),
                          field("client_setup_sha256", &R::client_setup_sha256, required),
                          field("client_portable_url", &R::client_portable_url, required),
                          field("client_portable_sha256", &R::client_portable_sha256, required),
                          field("server_update_available", &R::server_update_available, required)};
    }
};

// Why a login or a session restore failed.
struct LoginFailure {
    std::string message;
    // The server asks for the code of the second factor.
    bool totp_required = false;
    bool operator==(const LoginFailure&) const = default;
};

using LoginResult = std::variant<Session, LoginFailure>;

// Plan bytes of one floor: (floor id, file bytes).
using FloorPlan = std::pair<std::string, std::string>;

// Declared here, defined in app/api/api_requests.h, app/api/api_responses.h and app/api/api.h.
struct Request;
struct Response;
class ApiWorker;

}  // namespace veriroz_razad::api
