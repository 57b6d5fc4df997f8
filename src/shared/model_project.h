#pragma once
// The project record: header, threshold, server-kept stamps and lock, and the lists the floor-plan
// editor works on; the editable header input and its checks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shared/json.h"
#include "shared/model_access.h"
#include "shared/model_measurement.h"
#include "shared/model_plan.h"
#include "shared/rssi.h"

namespace razad_shared::model {

// The threshold in dBm that colours and grades use: the stored one within −100..−50, else −85.
std::int32_t effective_threshold(std::int32_t threshold_dbm);

// The colour of an origin: the k-th origin of the list (counted over origin points only) gets
// palette entry k mod 8; an id no origin carries gets entry 0.
rssi::Rgb origin_rgb(std::span<const MeasurementPoint> points, std::string_view origin_id);
// Palette entry n mod 8 of the origin colours.
rssi::Rgb origin_palette(std::size_t n);

// A user assigned to the project as an inspector.
struct Inspector {
    std::string user_id;
    std::string name;

    bool operator==(const Inspector&) const = default;
    static constexpr std::string_view json_name = "Inspector";
    template <class R = Inspector>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("user_id", &R::user_id, required), field("name", &R::name, required)};
    }
};

// A user in the project's live-collaboration session.
struct LivePresence {
    std::string user_id;
    std::string name;

    bool operator==(const LivePresence&) const = default;
    static constexpr std::string_view json_name = "LivePresence";
    template <class R = LivePresence>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("user_id", &R::user_id, required),
                          field("name", &R::name, required)};
    }
};

// The editable header of a project, sent to create a project or save its header; never read.
struct ProjectInput {
    std::string name;
    std::string customer_name;
    std::string address;
    std::string inspector;
    std::string description;
    std::int32_t threshold_dbm = 0;
    std::string order_number;
    std::string building;
    std::optional<std::string> logo;  // base64

    // The German message of the first failing rule for order number, building and logo.
    std::optional<std::string> validate_extra() const;

    bool operator==(const ProjectInput&) const = default;
    static constexpr std::string_view json_name = "ProjectInput";
    template <class R = ProjectInput>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("name", &R::name),
                          field("customer_name", &R::customer_name),
                          field("address", &R::address),
                          field("inspector", &R::inspector),
                          field("description", &R::description),
                          field("threshold_dbm", &R::threshold_dbm),
                          field("order_number", &R::order_number),
                          field("building", &R::building),
                          field("logo", &R::logo, skip_default)};
    }
};

// One customer installation.
struct Project {
    std::string id;
    std::string name;
    std::string customer_name;
    std::string address;
    std::string inspector;  // free text naming external inspectors
    std::string description;
    std::vector<MeasurementPoint> points;
    std::vector<Wall> walls;
    bool has_plan = false;
    std::string created_at;
    std::string updated_at;
    std::vector<Inspector> inspectors;
    std::vector<Floor> floors;  // empty: one implicit floor "main"
    std::optional<std::string> locked_by;
    std::optional<std::string> locked_by_name;
    std::optional<std::string> locked_at;
    std::int32_t threshold_dbm = -85;  // as stored; see threshold()
    std::string order_number;
    std::string building;
    std::optional<std::string> logo;  // base64 of an image file
    bool web_hidden = false;
    std::vector<FoundDevice> devices;
    std::vector<IgnoreZone> zones;
    std::optional<MyAccess> my_access;
    std::vector<LivePresence> live_users;

    // The floor of elements without `floor_id`: the first floor's id, or "main".
    std::string_view first_floor_id() const;
    // The effective threshold of the stored one.
    std::int32_t threshold() const { return effective_threshold(threshold_dbm); }
    // The editable header, with the effective threshold.
    ProjectInput to_input() const;

    bool operator==(const Project&) const = default;
    static constexpr std::string_view json_name = "Project";
    template <class R = Project>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required),
                          field("name", &R::name, required),
                          field("customer_name", &R::customer_name, required),
                          field("address", &R::address, required),
                          field("inspector", &R::inspector, required),
                          field("description", &R::description, required),
                          field("points", &R::points),
                          field("walls", &R::walls),
                          field("has_plan", &R::has_plan),
                          field("created_at", &R::created_at, required),
                          field("updated_at", &R::updated_at, required),
                          field("inspectors", &R::inspectors),
                          field("floors", &R::floors),
                          field("locked_by", &R::locked_by),
                          field("locked_by_name", &R::locked_by_name),
                          field("locked_at", &R::locked_at),
                          field("threshold_dbm", &R::threshold_dbm),
                          field("order_number", &R::order_number),
                          field("building", &R::building),
                          field("logo", &R::logo, skip_default),
                          field("web_hidden", &R::web_hidden),
                          field("devices", &R::devices, skip_default),
                          field("zones", &R::zones, skip_default),
                          field("my_access", &R::my_access, skip_default),
                          field("live_users", &R::live_users, skip_default)};
    }
};

}  // namespace razad_shared::model

// The writers and readers of the project are built once, in "shared/model_project.cpp".
namespace razad_shared::json {
extern template void write_value<model::Project>(Writer&, const model::Project&);
extern template void read_value<model::Project>(Element, model::Project&);
extern template void write_value<std::optional<model::Project>>(Writer&, const std::optional<model::Project>&);
extern template void read_value<std::optional<model::Project>>(Element, std::optional<model::Project>&);
extern template void write_value<std::vector<model::Project>>(Writer&, const std::vector<model::Project>&);
extern template void read_value<std::vector<model::Project>>(Element, std::vector<model::Project>&);
}  // namespace razad_shared::json
