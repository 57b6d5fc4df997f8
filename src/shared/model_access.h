#pragma once
// The caller's rights on a project, as the server sends them with every project record.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "shared/json.h"

namespace razad_shared::model {

enum class AccessLevel { View, Edit, Manage };
constexpr auto json_names(AccessLevel) { return std::array<std::string_view, 3>{"view", "edit", "manage"}; }

struct MyAccess {
    AccessLevel level = AccessLevel::View;
    bool export_ = false;
    bool share = false;
    bool web = false;
    std::optional<std::uint32_t> share_max_days;
    std::optional<std::uint32_t> share_max_opens;

    bool operator==(const MyAccess&) const = default;
    static constexpr std::string_view json_name = "MyAccess";
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("level", &MyAccess::level, required),
                          field("export", &MyAccess::export_, required),
                          field("share", &MyAccess::share, required),
                          field("web", &MyAccess::web, required),
                          field("share_max_days", &MyAccess::share_max_days),
                          field("share_max_opens", &MyAccess::share_max_opens)};
    }
};

}  // namespace razad_shared::model
