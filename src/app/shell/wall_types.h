#pragma once
// The local copy of the company's own wall types: "wall_types.json" in the configuration folder,
// so that the program starts with the last known list and works without the server.
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/result.h"
#include "shared/walltype.h"

namespace veriroz_razad::wall_types {

// The file's path; none without a configuration folder.
std::optional<std::filesystem::path> path();

// The stored list as it is; empty when there is no file or it cannot be read.
std::vector<razad_shared::walltype::WallType> load_cache();

// Stores the list (pretty JSON) by replacing the file atomically, creating the folder when needed.
razad_platform::Status save_cache(const std::vector<razad_shared::walltype::WallType>& types);

}  // namespace veriroz_razad::wall_types
