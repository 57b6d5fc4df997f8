/*
 * Defines the JSON bodies exchanged over accounts and logins as plain structs, each listing its
 * keys in `json_fields`. The records the server answers with carry `json_name` and
 * `json_counted_array` and mark the keys they cannot do without as `required`; the request bodies
 * carry none of these. A login may need two rounds, the second with a code, and ends in a
 * `LoginResponse` that embeds the `UserPublic` of the account. Setting up the second factor goes
 * from `TotpSetupResponse` through `TotpCodeRequest` to `TotpEnabledResponse`.
 */
#pragma once
// Server bodies about logging in, the logged-in user, user accounts and two-factor login.
// Written with json::append_compact, read with json::from_text (a list as a std::vector).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shared/json.h"

namespace razad_shared::model {

// A user's role; reading compares the spelling exactly.
enum class Role { Admin, Technician, Viewer };
// The spellings stand in enumerator order: `Admin` is 0 and comes first, `Viewer` is 2 and comes
// last. A new role needs its spelling at the same position and a larger array size. The unnamed
// parameter only selects the overload for this enum.
constexpr auto json_names(Role) { return std::array<std::string_view, 3>{"admin", "technician", "viewer"}; }

// One user account as the server shows it to clients.
struct UserPublic {
    std::string id;
    std::string username;
    std::string display_name;
    // Starts as the viewer on purpose of the initializer: a bare `Role{}` would be value 0, which
    // is `Admin`.
    Role role = Role::Viewer;
    bool totp_enabled = false;
    // Held apart from `role`; setting one leaves the other as it was, so code that changes either
    // has to consider both.
    bool is_admin = false;
    // The one-group form; where `group_ids` is empty it is the user's only group.
    std::optional<std::string> group_id;
    std::vector<std::string> group_ids;

    // Compares every member, so a newly added one takes part by itself. `json_fields` does not
    // follow along: there a new member must be entered by hand.
    bool operator==(const UserPublic&) const = default;
    static constexpr std::string_view json_name = "UserPublic";
    static constexpr bool json_counted_array = true;
    // `&R::id` depends on the template parameter, so the members are looked up only when the
    // function is instantiated.
    template <class R = UserPublic>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        // The key text, not the member name, is what travels. The two flags and both group forms
        // are not `required`, so code using a received account must cope with false, none and an
        // empty list.
        return std::tuple{field("id", &R::id, required),
                          field("username", &R::username, required),
                          field("display_name", &R::display_name, required),
                          field("role", &R::role, required),
                          field("totp_enabled", &R::totp_enabled),
                          field("is_admin", &R::is_admin),
                          field("group_id", &R::group_id),
                          field("group_ids", &R::group_ids)};
    }
};

// The short form of an account, listed for choosing users.
struct UserName {
    std::string id;
    std::string username;
    std::string display_name;

    bool operator==(const UserName&) const = default;
    static constexpr std::string_view json_name = "UserName";
    static constexpr bool json_counted_array = true;
    template <class R = UserName>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required), field("username", &R::username, required),
                          field("display_name", &R::display_name, required)};
    }
};

// An account the server locked for conspicuous use.
struct LockedUser {
    // The key is `user_id` here but `id` in `UserPublic` and `UserName`, which matters when
    // matching a lock to its account.
    std::string user_id;
    std::string username;
    // UTC date and time at which the lock ends.
    std::string until;

    bool operator==(const LockedUser&) const = default;
    static constexpr std::string_view json_name = "LockedUser";
    static constexpr bool json_counted_array = true;
    template <class R = LockedUser>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("user_id", &R::user_id, required),
                          field("username", &R::username, required),
                          field("until", &R::until, required)};
    }
};

struct LoginRequest {
    std::string username;
    std::string password;
    // Null until the server asked for the second factor.
    std::optional<std::string> totp_code;

    bool operator==(const LoginRequest&) const = default;
    template <class R = LoginRequest>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        // `totp_code` has no `skip_default`, unlike optional keys elsewhere that are left out
        // while empty.
        return std::tuple{field("username", &R::username), field("password", &R::password),
                          field("totp_code", &R::totp_code)};
    }
};

// The answer to a login and to a password change.
struct LoginResponse {
    std::string token;
    UserPublic user;
    std::string server_version;
    std::optional<std::string> client_download_url;
    // Starts at the same 12 as `Settings::min_password_length`, but the two are separate
    // initializers and the words of the key are in a different order. Changing one does not change
    // the other.
    std::uint32_t password_min_length = 12;
    // 0: not stated.
    std::uint32_t api_version = 0;
    std::string client_release;
    bool capture_protection_required = false;

    bool operator==(const LoginResponse&) const = default;
    static constexpr std::string_view json_name = "LoginResponse";
    static constexpr bool json_counted_array = true;
    template <class R = LoginResponse>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        // Only the token and the account are `required`. The rest may be missing from an answer,
        // so their initial values must stay meaningful as "not stated".
        return std::tuple{field("token", &R::token, required),
                          field("user", &R::user, required),
                          field("server_version", &R::server_version),
                          field("client_download_url", &R::client_download_url),
                          field("password_min_length", &R::password_min_length),
                          field("api_version", &R::api_version),
                          field("client_release", &R::client_release),
                          field("capture_protection_required", &R::capture_protection_required)};
    }
};

struct CreateUserRequest {
    std::string username;
    std::string password;
    std::string display_name;
    Role role = Role::Viewer;
    bool is_admin = false;
    // Nothing in this record derives one group form from the other; whoever fills it sets both as
    // needed.
    std::optional<std::string> group_id;
    std::vector<std::string> group_ids;

    bool operator==(const CreateUserRequest&) const = default;
    template <class R = CreateUserRequest>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("username", &R::username),
                          field("password", &R::password),
                          field("display_name", &R::display_name),
                          field("role", &R::role),
                          field("is_admin", &R::is_admin),
                          field("group_id", &R::group_id),
                          field("group_ids", &R::group_ids)};
    }
};

// Changes an account named by the request address; login name and password stay.
struct UpdateUserRequest {
    // A full set of values rather than a patch: no field can say "unchanged". Fill it from the
    // current account first, since an untouched record stands for an empty name, the viewer role,
    // no administrator flag and no groups.
    std::string display_name;
    Role role = Role::Viewer;
    bool is_admin = false;
    std::optional<std::string> group_id;
    std::vector<std::string> group_ids;

    bool operator==(const UpdateUserRequest&) const = default;
    template <class R = UpdateUserRequest>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("display_name", &R::display_name),
                          field("role", &R::role),
                          field("is_admin", &R::is_admin),
                          field("group_id", &R::group_id),
                          field("group_ids", &R::group_ids)};
    }
};

// A successful change is answered with a `LoginResponse`, whose token is `required`, so the caller
// gets a token again just as after a login.
struct ChangePasswordRequest {
    std::string current_password;
    std::string new_password;

    bool operator==(const ChangePasswordRequest&) const = default;
    template <class R = ChangePasswordRequest>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("current_password", &R::current_password),
                          field("new_password", &R::new_password)};
    }
};

// An administrator sets another user's password.
struct ResetPasswordRequest {
    // The body names no account and has no field for the old password, in contrast to
    // `ChangePasswordRequest`.
    std::string new_password;

    bool operator==(const ResetPasswordRequest&) const = default;
    template <class R = ResetPasswordRequest>
    static constexpr auto json_fields() {
        return std::tuple{json::field("new_password", &R::new_password)};
    }
};

// ---------------------------------------------------------------------------------------------
// Two-factor login

// A new shared key, in force once a first code confirmed it.
struct TotpSetupResponse {
    std::string secret;
    // By the usual `otpauth` scheme this text contains the shared key as well, so it needs the
    // same confidentiality as `secret`.
    std::string otpauth_uri;

    bool operator==(const TotpSetupResponse&) const = default;
    static constexpr std::string_view json_name = "TotpSetupResponse";
    static constexpr bool json_counted_array = true;
    template <class R = TotpSetupResponse>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("secret", &R::secret, required),
                          field("otpauth_uri", &R::otpauth_uri, required)};
    }
};

// Switches the second factor on with the code the app shows now.
struct TotpCodeRequest {
    // Kept as text because a code may begin with zeros: "012345" read as a number would become
    // 12345.
    std::string code;

    bool operator==(const TotpCodeRequest&) const = default;
    template <class R = TotpCodeRequest>
    static constexpr auto json_fields() { return std::tuple{json::field("code", &R::code)}; }
};

// Brings the recovery codes once the second factor is on. The key is `required`, so an answer
// lacking the list is not taken for one with an empty list.
struct TotpEnabledResponse {
    // Each valid once, in the server's order.
    std::vector<std::string> recovery_codes;

    bool operator==(const TotpEnabledResponse&) const = default;
    static constexpr std::string_view json_name = "TotpEnabledResponse";
    static constexpr bool json_counted_array = true;
    template <class R = TotpEnabledResponse>
    static constexpr auto json_fields() {
        return std::tuple{json::field("recovery_codes", &R::recovery_codes, json::required)};
    }
};

// Switching off carries the password along with a code, while switching on with `TotpCodeRequest`
// carries the code alone.
struct TotpDisableRequest {
    std::string password;
    std::string code;

    bool operator==(const TotpDisableRequest&) const = default;
    template <class R = TotpDisableRequest>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("password", &R::password), field("code", &R::code)};
    }
};

}  // namespace razad_shared::model
