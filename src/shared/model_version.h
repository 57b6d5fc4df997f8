#pragma once
// Stored versions of a floor's plan: the version list, a version's content, and the bodies of the
// requests that store and restore a version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shared/json.h"
#include "shared/model_measurement.h"
#include "shared/model_plan.h"

namespace razad_shared::model {

// One entry of a floor's version list (read only).
struct PlanVersion {
    std::int64_t id = 0;
    std::string floor_id;
    std::string created_at;  // UTC; year, month, day, hour and minute at fixed places
    std::string created_by;
    std::optional<std::string> plan_name;
    std::string note;
    std::uint64_t points = 0;
    std::uint64_t walls = 0;
    std::int64_t size = 0;

    bool operator==(const PlanVersion&) const = default;
    static constexpr std::string_view json_name = "PlanVersion";
    template <class R = PlanVersion>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("floor_id", &R::floor_id, required),
                          field("created_at", &R::created_at, required),
                          field("created_by", &R::created_by, required),
                          field("plan_name", &R::plan_name),
                          field("note", &R::note),
                          field("points", &R::points),
                          field("walls", &R::walls),
                          field("size", &R::size)};
    }
};

// The content of a version (read only); every key may be missing.
struct PlanSnapshot {
    std::optional<Floor> floor;
    std::vector<Wall> walls;
    std::vector<MeasurementPoint> points;
    std::vector<IgnoreZone> zones;

    bool operator==(const PlanSnapshot&) const = default;
    static constexpr std::string_view json_name = "PlanSnapshot";
    template <class R = PlanSnapshot>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("floor", &R::floor),
                          field("walls", &R::walls),
                          field("points", &R::points),
                          field("zones", &R::zones)};
    }
};

// A version with its content (read only).
struct PlanVersionDetail {
    PlanVersion version;
    PlanSnapshot snapshot;

    bool operator==(const PlanVersionDetail&) const = default;
    static constexpr std::string_view json_name = "PlanVersionDetail";
    template <class R = PlanVersionDetail>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("version", &R::version, required),
                          field("snapshot", &R::snapshot, required)};
    }
};

// Body of the request that stores the floor's current state as a version (written only).
struct CreatePlanVersion {
    std::string note;

    template <class R = CreatePlanVersion>
    static constexpr auto json_fields() { return std::tuple{json::field("note", &R::note)}; }
};

// Body of the request that restores a version, wholly or only its plan image (written only).
struct RestorePlanVersion {
    bool plan_only = false;

    template <class R = RestorePlanVersion>
    static constexpr auto json_fields() { return std::tuple{json::field("plan_only", &R::plan_only)}; }
};

}  // namespace razad_shared::model
