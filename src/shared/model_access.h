#pragma once
// Project rights: the caller's own rights on a project (sent with every project record), a
// project's access list and the user groups such a list can name.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "shared/json.h"

namespace razad_shared::model {

enum class AccessLevel { View, Edit, Manage };
constexpr auto json_names(AccessLevel) { return std::array<std::string_view, 3>{"view", "edit", "manage"}; }

namespace detail {

// The six rights keys, in the same order in every rights record.
template <class T>
constexpr auto rights_fields(unsigned flag_flags, unsigned limit_flags) {
    using namespace razad_shared::json;
    return std::tuple{field("level", &T::level, required),
                      field("export", &T::export_, flag_flags),
                      field("share", &T::share, flag_flags),
                      field("web", &T::web, flag_flags),
                      field("share_max_days", &T::share_max_days, limit_flags),
                      field("share_max_opens", &T::share_max_opens, limit_flags)};
}

}  // namespace detail

// The caller's rights on one project, computed by the server. Every key but the two limits is
// required, and the array form holds all six values.
struct MyAccess {
    AccessLevel level = AccessLevel::View;
    bool export_ = false;
    bool share = false;
    bool web = false;
    // Longest guest-link validity in whole days; none: 7 days.
    std::optional<std::uint32_t> share_max_days;
    // Most openings of a guest link; none: no limit.
    std::optional<std::uint32_t> share_max_opens;

    bool operator==(const MyAccess&) const = default;
    static constexpr std::string_view json_name = "MyAccess";
    static constexpr bool json_counted_array = true;
    template <class R = MyAccess>
    static constexpr auto json_fields() {
        return detail::rights_fields<R>(json::required, json::in_array);
    }
};

// An entry of a project's access list for one user. A missing `export` or `web` reads as true.
struct UserAccess {
    std::string user_id;
    AccessLevel level = AccessLevel::View;
    bool export_ = true;
    bool share = false;
    bool web = true;
    std::optional<std::uint32_t> share_max_days;
    std::optional<std::uint32_t> share_max_opens;

    bool operator==(const UserAccess&) const = default;
    static constexpr std::string_view json_name = "UserAccess";
    static constexpr bool json_counted_array = true;
    template <class R = UserAccess>
    static constexpr auto json_fields() {
        return std::tuple_cat(std::tuple{json::field("user_id", &R::user_id, json::required)},
                              detail::rights_fields<R>(0, 0));
    }
};

// An entry of a project's access list for a group; the rest as in `UserAccess`.
struct ProjectAccess {
    std::string group_id;
    AccessLevel level = AccessLevel::View;
    bool export_ = true;
    bool share = false;
    bool web = true;
    std::optional<std::uint32_t> share_max_days;
    std::optional<std::uint32_t> share_max_opens;

    bool operator==(const ProjectAccess&) const = default;
    static constexpr std::string_view json_name = "ProjectAccess";
    static constexpr bool json_counted_array = true;
    template <class R = ProjectAccess>
    static constexpr auto json_fields() {
        return std::tuple_cat(std::tuple{json::field("group_id", &R::group_id, json::required)},
                              detail::rights_fields<R>(0, 0));
    }
};

// The whole access list of one project; `{}` hides nothing and grants nothing.
struct ProjectAccessList {
    // Hidden in the web app for everybody; the program still shows it.
    bool web_hidden = false;
    std::vector<ProjectAccess> groups;
    std::vector<UserAccess> users;

    bool operator==(const ProjectAccessList&) const = default;
    static constexpr std::string_view json_name = "ProjectAccessList";
    static constexpr bool json_counted_array = true;
    template <class R = ProjectAccessList>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("web_hidden", &R::web_hidden),
                          field("groups", &R::groups),
                          field("users", &R::users)};
    }
};

// A group of user accounts as the server shows it.
struct UserGroup {
    std::string id;
    std::string name;
    // Number of accounts in the group.
    std::uint32_t members = 0;
    // Accounts of the group are never reported or locked for conspicuous use.
    bool abuse_exempt = false;

    bool operator==(const UserGroup&) const = default;
    static constexpr std::string_view json_name = "UserGroup";
    static constexpr bool json_counted_array = true;
    template <class R = UserGroup>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("id", &R::id, required), field("name", &R::name, required),
                          field("members", &R::members),
                          field("abuse_exempt", &R::abuse_exempt)};
    }
};

// Creates or changes a group (named by the request address). `abuse_exempt` is left out while
// none: creating never sends it, a renaming alone neither.
struct GroupInput {
    std::string name;
    std::optional<bool> abuse_exempt;

    bool operator==(const GroupInput&) const = default;
    template <class R = GroupInput>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("name", &R::name), field("abuse_exempt", &R::abuse_exempt, skip_default)};
    }
};

}  // namespace razad_shared::model
