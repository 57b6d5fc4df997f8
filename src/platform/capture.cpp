#include "platform/capture.h"

namespace razad_platform {

bool set_capture_protection(bool protect) { return !protect; }

}  // namespace razad_platform
