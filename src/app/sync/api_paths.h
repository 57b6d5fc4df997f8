#pragma once
// Server paths of a project and its floors, built only from ids that cannot change the path.
#include <string>
#include <string_view>

#include "platform/result.h"
#include "shared/text.h"

namespace veriroz_razad::api::paths {

// "/api/projects/{id}" followed by `rest`; "Ungültige Projekt-ID: {id}" for an id that is not 1 to
// 128 ASCII letters, digits and '-'.
inline razad_platform::Result<std::string> project(std::string_view id, std::string_view rest) {
    if (!razad_shared::text::is_plain_id(id, 128)) return razad_platform::fail("Ungültige Projekt-ID: " + std::string(id));
    return "/api/projects/" + std::string(id) + std::string(rest);
}

// "/api/projects/{project}/floors/{floor}" followed by `rest`; "Ungültige Etage: {id}" for a
// floor id that is not 1 to 64 ASCII letters, digits and '-'.
inline razad_platform::Result<std::string> floor(std::string_view project_id, std::string_view floor_id,
                                                 std::string_view rest) {
    if (!razad_shared::text::is_plain_id(floor_id, 64))
        return razad_platform::fail("Ungültige Etage: " + std::string(floor_id));
    return project(project_id, "/floors/" + std::string(floor_id) + std::string(rest));
}

}  // namespace veriroz_razad::api::paths
