#pragma once
// What the server tells about itself: its status answer, and for administrators the system
// overview with disks and load history, and the state of its self-update. Read only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shared/json.h"

namespace razad_shared::model {

// The server's status answer: its version, a running self-update, its API level and the client
// release it offers with download addresses and SHA-256 digests.
struct ServerStatus {
    std::string version;
    bool updating = false;
    // The version the running update installs.
    std::string update_to;
    // 0: not reported.
    std::uint32_t api_version = 0;
    std::string client_release;
    std::string client_setup_url;
    std::string client_setup_sha256;
    std::string client_portable_url;
    std::string client_portable_sha256;
    // Version of an available update of the server itself; empty when none.
    std::string server_update_available;

    bool operator==(const ServerStatus&) const = default;
    static constexpr std::string_view json_name = "ServerStatus";
    static constexpr bool json_counted_array = true;
    template <class R = ServerStatus>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("version", &R::version, required),
                          field("updating", &R::updating),
                          field("update_to", &R::update_to),
                          field("api_version", &R::api_version),
                          field("client_release", &R::client_release),
                          field("client_setup_url", &R::client_setup_url),
                          field("client_setup_sha256", &R::client_setup_sha256),
                          field("client_portable_url", &R::client_portable_url),
                          field("client_portable_sha256", &R::client_portable_sha256),
                          field("server_update_available", &R::server_update_available)};
    }
};

// The server's self-update; every key may be left out.
struct UpdateStatus {
    // Automatic updating is set up.
    bool enabled = false;
    // An update was asked for and starts shortly.
    bool requested = false;
    std::string schedule;
    // "running", "updated", "current", "waiting" and "failed" are told apart; any other text
    // means ready with nothing pending.
    std::string state;
    std::string installed;
    std::string available;
    // ISO 8601 date-time in UTC.
    std::string checked_at;
    std::string message;

    bool operator==(const UpdateStatus&) const = default;
    static constexpr std::string_view json_name = "UpdateStatus";
    static constexpr bool json_counted_array = true;
    template <class R = UpdateStatus>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("enabled", &R::enabled),       field("requested", &R::requested),
                          field("schedule", &R::schedule),     field("state", &R::state),
                          field("installed", &R::installed),   field("available", &R::available),
                          field("checked_at", &R::checked_at), field("message", &R::message)};
    }
};

// One disk (file system) of the server; sizes in bytes.
struct DiskUsage {
    std::string label;
    // Where the disk is mounted.
    std::string path;
    std::uint64_t total = 0;
    std::uint64_t available = 0;

    bool operator==(const DiskUsage&) const = default;
    static constexpr std::string_view json_name = "DiskUsage";
    static constexpr bool json_counted_array = true;
    template <class R = DiskUsage>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("label", &R::label, required), field("path", &R::path, required),
                          field("total", &R::total, required),
                          field("available", &R::available, required)};
    }
};

// One bar of the load history.
struct EnergyBucket {
    std::string label;
    // Mean total processor load in percent; none when the bucket holds no samples.
    std::optional<float> avg_cpu;
    // Hours of samples the bucket covers.
    float hours = 0;

    bool operator==(const EnergyBucket&) const = default;
    static constexpr std::string_view json_name = "EnergyBucket";
    static constexpr bool json_counted_array = true;
    template <class R = EnergyBucket>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("label", &R::label, required),
                          field("avg_cpu", &R::avg_cpu, in_array),
                          field("hours", &R::hours, required)};
    }
};

// The long-term load history behind the power estimate; every key required when present.
struct EnergyHistory {
    // The last 24 hours.
    std::vector<EnergyBucket> hours;
    // The last 14 days.
    std::vector<EnergyBucket> days;
    std::vector<EnergyBucket> week;
    std::string week_label;
    // The months of `year`.
    std::vector<EnergyBucket> months;
    std::int32_t year = 0;
    // The last five years.
    std::vector<EnergyBucket> years;

    bool operator==(const EnergyHistory&) const = default;
    static constexpr std::string_view json_name = "EnergyHistory";
    static constexpr bool json_counted_array = true;
    template <class R = EnergyHistory>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("hours", &R::hours, required),
                          field("days", &R::days, required),
                          field("week", &R::week, required),
                          field("week_label", &R::week_label, required),
                          field("months", &R::months, required),
                          field("year", &R::year, required),
                          field("years", &R::years, required)};
    }
};

// The server's system overview. Sizes in bytes, durations in seconds, loads in percent.
struct SystemOverview {
    std::string hostname;
    std::string os;
    std::string kernel;
    std::string cpu_model;
    std::uint64_t uptime_secs = 0;
    // The three load averages, in the order given.
    std::array<float, 3> load{};
    float cpu_total = 0;
    // One entry per virtual CPU.
    std::vector<float> cpu_cores;
    // Oldest first.
    std::vector<float> cpu_history;
    std::uint64_t mem_total = 0;
    std::uint64_t mem_available = 0;
    // 0: no swap set up.
    std::uint64_t swap_total = 0;
    std::uint64_t swap_free = 0;
    // Memory in use in percent, oldest first.
    std::vector<float> mem_history;
    // Memory of the server's service; none when not reported.
    std::optional<std::uint64_t> service_mem;
    // The service's memory limit; none when it has none.
    std::optional<std::uint64_t> service_mem_limit;
    std::vector<DiskUsage> disks;
    std::uint64_t db_bytes = 0;
    std::uint64_t plans_bytes = 0;
    std::uint64_t plans_files = 0;
    std::uint64_t users = 0;
    std::uint64_t projects = 0;
    std::uint64_t active_sessions = 0;
    std::string server_version;
    // The period at which the next overview is asked for.
    std::uint32_t sample_interval_secs = 0;
    UpdateStatus update;
    EnergyHistory energy;

    bool operator==(const SystemOverview&) const = default;
    static constexpr std::string_view json_name = "SystemOverview";
    static constexpr bool json_counted_array = true;
    template <class R = SystemOverview>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        using S = SystemOverview;
        return std::tuple{field("hostname", &S::hostname, required),
                          field("os", &S::os, required),
                          field("kernel", &S::kernel, required),
                          field("cpu_model", &S::cpu_model, required),
                          field("uptime_secs", &S::uptime_secs, required),
                          field("load", &S::load, required),
                          field("cpu_total", &S::cpu_total, required),
                          field("cpu_cores", &S::cpu_cores, required),
                          field("cpu_history", &S::cpu_history, required),
                          field("mem_total", &S::mem_total, required),
                          field("mem_available", &S::mem_available, required),
                          field("swap_total", &S::swap_total, required),
                          field("swap_free", &S::swap_free, required),
                          field("mem_history", &S::mem_history, required),
                          field("service_mem", &S::service_mem, in_array),
                          field("service_mem_limit", &S::service_mem_limit, in_array),
                          field("disks", &S::disks, required),
                          field("db_bytes", &S::db_bytes, required),
                          field("plans_bytes", &S::plans_bytes, required),
                          field("plans_files", &S::plans_files, required),
                          field("users", &S::users, required),
                          field("projects", &S::projects, required),
                          field("active_sessions", &S::active_sessions, required),
                          field("server_version", &S::server_version, required),
                          field("sample_interval_secs", &S::sample_interval_secs, required),
                          field("update", &S::update),
                          field("energy", &S::energy)};
    }
};

}  // namespace razad_shared::model
