#pragma once
// What the build compiled into the program.
#include <string_view>

namespace razad_platform {

// The version-control commit the program was built from (normally 40 hex digits), or empty when
// the build had none.
std::string_view build_commit();

// The built-in default server address (HTTPS base address without a trailing slash), or empty
// when the build set none.
std::string_view default_server();

}  // namespace razad_platform
