#pragma once
// The server's audit log, the check of its hash chain and the counts of a retention run: read
// only. No key has a default, and the array form holds every value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/json.h"

namespace razad_shared::model {

// One entry of the security audit log; the log is a list of them in the server's order.
struct AuditEntry {
    std::int64_t id = 0;
    // UTC, "T" between date and time, trailing "Z".
    std::string created_at;
    std::string event;
    // "warning" and "critical" are told apart; anything else is an ordinary entry.
    std::string severity;
    std::string actor;
    std::string detail;

    bool operator==(const AuditEntry&) const = default;
    static constexpr std::string_view json_name = "AuditEntry";
    static constexpr bool json_counted_array = true;
    template <class R = AuditEntry>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("created_at", &R::created_at, required),
                          field("event", &R::event, required),
                          field("severity", &R::severity, required),
                          field("actor", &R::actor, required),
                          field("detail", &R::detail, required)};
    }
};

struct AuditVerifyResult {
    // The hash chain is intact.
    bool ok = false;
    std::uint64_t checked = 0;
    // Older entries without a hash, outside the chain.
    std::uint64_t legacy = 0;
    // The id of the entry where the chain breaks.
    std::optional<std::int64_t> broken_at;
    std::optional<std::string> head_hash;

    bool operator==(const AuditVerifyResult&) const = default;
    static constexpr std::string_view json_name = "AuditVerifyResult";
    static constexpr bool json_counted_array = true;
    template <class R = AuditVerifyResult>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("ok", &R::ok, required),
                          field("checked", &R::checked, required),
                          field("legacy", &R::legacy, required),
                          field("broken_at", &R::broken_at, in_array),
                          field("head_hash", &R::head_hash, in_array)};
    }
};

// What one run of the retention rules removed.
struct RetentionReport {
    std::uint64_t projects_anonymized = 0;
    std::uint64_t projects_deleted = 0;
    std::uint64_t audit_entries_pruned = 0;
    std::uint64_t share_links_purged = 0;
    std::uint64_t sessions_purged = 0;

    bool operator==(const RetentionReport&) const = default;
    static constexpr std::string_view json_name = "RetentionReport";
    static constexpr bool json_counted_array = true;
    template <class R = RetentionReport>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("projects_anonymized", &R::projects_anonymized, required),
                          field("projects_deleted", &R::projects_deleted, required),
                          field("audit_entries_pruned", &R::audit_entries_pruned, required),
                          field("share_links_purged", &R::share_links_purged, required),
                          field("sessions_purged", &R::sessions_purged, required)};
    }
};

}  // namespace razad_shared::model
