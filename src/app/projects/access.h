#pragma once
// The project access editor: names of the entries and what its menus offer.
#include <optional>
#include <string>
#include <vector>

#include "shared/model.h"
#include "shared/model_users.h"

namespace veriroz_razad::app {

// "{display name} ({user name})".
std::string person_label(const razad_shared::model::UserName& user);
// The group's name, or "(gelöschte Gruppe)" when no group has the id; the first match wins.
std::string group_label(const std::vector<razad_shared::model::UserGroup>& groups, const std::string& id);
// `person_label` of the user, or "(gelöschtes Konto)" when no user has the id; the first match wins.
std::string user_label(const std::vector<razad_shared::model::UserName>& users, const std::string& id);

// The groups (users) not yet in the access list, in their own order.
std::vector<const razad_shared::model::UserGroup*> offered_groups(const std::vector<razad_shared::model::UserGroup>& groups,
                                                                  const razad_shared::model::ProjectAccessList& list);
std::vector<const razad_shared::model::UserName*> offered_users(const std::vector<razad_shared::model::UserName>& users,
                                                                const razad_shared::model::ProjectAccessList& list);

// A limit for guest links as the user set it: 0 means none.
std::optional<std::uint32_t> limit_of(int value);

}  // namespace veriroz_razad::app
