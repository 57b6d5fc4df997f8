#include "platform/build.h"

#include "build_commit.h"

namespace razad_platform {

std::string_view build_commit() { return RAZAD_BUILD_COMMIT; }

}  // namespace razad_platform
