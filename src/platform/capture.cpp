/*
 * Reports capture protection as unavailable; only releasing it succeeds.
 */
#include "platform/capture.h"

namespace razad_platform {

bool set_capture_protection(bool protect) { return !protect; }

bool capture_protection_available() { return false; }

}  // namespace razad_platform
