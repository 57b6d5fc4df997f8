/*
 * Keeps the list of wall types as JSON in the configuration folder; loading turns each failure
 * into an empty list, while saving reports it.
 */
#include "app/shell/wall_types.h"

#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/json_read.h"

namespace veriroz_razad::wall_types {

using razad_shared::walltype::WallType;

std::optional<std::filesystem::path> path() {
    auto dir = razad_platform::config_dir();
    if (!dir) return std::nullopt;
    return *dir / "wall_types.json";
}

std::vector<WallType> load_cache() {
    auto file = path();
    if (!file) return {};
    auto bytes = razad_platform::read_file(*file);
    if (!bytes) return {};
    auto list = razad_shared::json::from_text<std::vector<WallType>>(*bytes);
    // Text that does not parse gives an empty list too, so a caller cannot tell a damaged file
    // from a missing one.
    return list ? std::move(*list) : std::vector<WallType>{};
}

razad_platform::Status save_cache(const std::vector<WallType>& types) {
    auto file = path();
    if (!file) return razad_platform::fail("Wandtypen nicht gespeichert: kein Konfigurationsordner bekannt");
    return razad_platform::write_file_atomic(*file, razad_shared::json::pretty(types));
}

}  // namespace veriroz_razad::wall_types
