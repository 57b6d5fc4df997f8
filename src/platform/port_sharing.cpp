/*
 * Answers with a constant: nothing on the system is probed.
 */
#include "platform/port_sharing.h"

namespace razad_platform {

bool port_sharing_available() { return false; }

}  // namespace razad_platform
