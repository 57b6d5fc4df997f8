#pragma once
// The server's administration policies, read from and saved to the server as one record. Not
// the user's own settings file: that is razad_basis's record of the same name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/json.h"

namespace razad_shared::model {

struct Settings {
    // Days after a project's last change until its customer data are emptied; 0: never.
    std::uint32_t anonymize_after_days = 0;
    // Days after a project's last change until it is deleted for good; 0: never.
    std::uint32_t delete_after_days = 0;
    std::uint32_t audit_retention_days = 365;
    std::uint32_t audit_max_entries = 20000;
    std::uint32_t session_idle_minutes = 120;
    std::uint32_t session_max_hours = 12;
    bool require_totp_for_admins = true;
    std::uint32_t min_password_length = 12;
    bool show_web_app_link = false;
    bool capture_protection_required = false;
    // 0 off, 1 warn only, 2 warn and lock the account.
    std::uint8_t abuse_mode = 1;
    // Requests per minute and account above which use counts as conspicuous.
    std::uint32_t abuse_max_per_minute = 300;
    std::uint32_t abuse_lock_minutes = 60;

    // The message of the first policy rule that fails, or none when every rule holds.
    std::optional<std::string> validate() const;

    bool operator==(const Settings&) const = default;
    static constexpr std::string_view json_name = "Settings";
    static constexpr bool json_counted_array = true;
    template <class R = Settings>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("anonymize_after_days", &R::anonymize_after_days),
                          field("delete_after_days", &R::delete_after_days),
                          field("audit_retention_days", &R::audit_retention_days),
                          field("audit_max_entries", &R::audit_max_entries),
                          field("session_idle_minutes", &R::session_idle_minutes),
                          field("session_max_hours", &R::session_max_hours),
                          field("require_totp_for_admins", &R::require_totp_for_admins),
                          field("min_password_length", &R::min_password_length),
                          field("show_web_app_link", &R::show_web_app_link),
                          field("capture_protection_required", &R::capture_protection_required),
                          field("abuse_mode", &R::abuse_mode),
                          field("abuse_max_per_minute", &R::abuse_max_per_minute),
                          field("abuse_lock_minutes", &R::abuse_lock_minutes)};
    }
};

}  // namespace razad_shared::model
