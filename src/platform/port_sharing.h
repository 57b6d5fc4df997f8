#pragma once
// Whether this system can have the outside tool that shares a serial port with other programs.

namespace razad_platform {

// The port-sharing tool exists only for Windows: on this system there is nothing to install,
// share or remove.
bool port_sharing_available();

}  // namespace razad_platform
