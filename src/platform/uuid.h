#pragma once
#include <string>

namespace razad_platform {

// A random version-4 UUID as 36 lower-case characters with hyphens.
std::string new_uuid_v4();

}  // namespace razad_platform
