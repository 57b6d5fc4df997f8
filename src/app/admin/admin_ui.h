#pragma once
// What the administration screen asks the application to do. The screen never talks to the server:
// each server operation leaves it as an `AdminAction`, which the application turns into one or two
// requests to the API worker.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "shared/model_settings.h"
#include "shared/model_users.h"

namespace veriroz_razad::admin_ui {

struct AdminAction {
    struct LoadUsers {};
    struct CreateUser {
        razad_shared::model::CreateUserRequest user;
    };
    struct ResetPassword {
        std::string user_id;
        std::string password;
    };
    struct RemoveTotp {
        std::string user_id;
    };
    struct DeleteUser {
        std::string user_id;
    };
    struct UpdateUser {
        std::string user_id;
        razad_shared::model::UpdateUserRequest update;
    };
    // The locked accounts first, then the groups.
    struct LoadGroups {};
    struct CreateGroup {
        std::string name;
    };
    // Rename a group; the flag is present when the group's exemption from locking is set or cleared.
    struct UpdateGroup {
        std::string group_id;
        std::string name;
        std::optional<bool> abuse_exempt;
    };
    struct DeleteGroup {
        std::string group_id;
    };
    struct UnlockUser {
        std::string user_id;
    };
    struct LoadSettings {};
    struct SaveSettings {
        razad_shared::model::Settings settings;
    };
    struct RunRetention {};
    struct LoadAudit {};
    struct LoadLearning {};
    struct VerifyAudit {};
    struct LoadSystem {};
    // Ask the server to install its available update.
    struct RunServerUpdate {};
    struct DownloadBackup {
        std::string password;
        std::string path;
    };
    struct InspectRestore {
        std::string path;
        std::string password;
    };
    // Restore from the inspected backup: the chosen projects or the whole database, as copies or
    // in place.
    struct ApplyRestore {
        std::string token;
        std::vector<std::string> ids;
        bool all = false;
        bool as_copy = false;
    };

    using Variant =
        std::variant<LoadUsers, CreateUser, ResetPassword, RemoveTotp, DeleteUser, UpdateUser, LoadGroups, CreateGroup,
                     UpdateGroup, DeleteGroup, UnlockUser, LoadSettings, SaveSettings, RunRetention, LoadAudit,
                     LoadLearning, VerifyAudit, LoadSystem, RunServerUpdate, DownloadBackup, InspectRestore,
                     ApplyRestore>;
    Variant v;

    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, AdminAction>)
    AdminAction(T&& action) : v(std::forward<T>(action)) {}
};

}  // namespace veriroz_razad::admin_ui
