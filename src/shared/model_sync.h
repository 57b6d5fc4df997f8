#pragma once
// The records of the project list and change watch: the hashes the client knows, the server's
// answer per project, and the change tag of the long poll.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shared/json.h"
#include "shared/model_project.h"

namespace razad_shared::model {

// Body of the list delta: project id → the project hash the client holds (sent only).
struct ProjectDeltaRequest {
    std::map<std::string, std::string> known;

    template <class R = ProjectDeltaRequest>
    static constexpr auto json_fields() {
        return std::tuple{json::field("known", &R::known)};
    }
};

// One project of the list delta: without `project` when the client's hash is still current.
struct ProjectDeltaItem {
    std::string id;
    std::string hash;
    std::optional<Project> project;

    bool operator==(const ProjectDeltaItem&) const = default;
    static constexpr std::string_view json_name = "ProjectDeltaItem";
    template <class R = ProjectDeltaItem>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required), field("hash", &R::hash, required),
                          field("project", &R::project, skip_default)};
    }
};

// The server's change tag, only compared for equality (read only).
struct SyncState {
    std::string tag;

    bool operator==(const SyncState&) const = default;
    static constexpr std::string_view json_name = "SyncState";
    template <class R = SyncState>
    static constexpr auto json_fields() { return std::tuple{json::field("tag", &R::tag, json::required)}; }
};

}  // namespace razad_shared::model

// The writers and readers of the list delta are built once, in "shared/model_project.cpp".
namespace razad_shared::json {
extern template void write_value<model::ProjectDeltaItem>(Writer&, const model::ProjectDeltaItem&);
extern template void read_value<model::ProjectDeltaItem>(Element, model::ProjectDeltaItem&);
extern template void write_value<std::vector<model::ProjectDeltaItem>>(Writer&, const std::vector<model::ProjectDeltaItem>&);
extern template void read_value<std::vector<model::ProjectDeltaItem>>(Element, std::vector<model::ProjectDeltaItem>&);
}  // namespace razad_shared::json
