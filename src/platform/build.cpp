/*
 * Returns two texts that macros fixed at build time.
 */
#include "platform/build.h"

#include "build_commit.h"

namespace razad_platform {

std::string_view build_commit() { return RAZAD_BUILD_COMMIT; }

std::string_view default_server() { return RAZAD_DEFAULT_SERVER; }

}  // namespace razad_platform
