#pragma once
// Opening files, folders and web addresses with the user's default program.
#include <string>

#include "platform/result.h"

namespace razad_platform {

// Hands `target` (a path or an address such as "https://…") to the desktop's opener (xdg-open),
// started directly with an argument list, never through a shell. Returns once the opener has been
// started; its exit is collected in the background. Fails with "Öffnen fehlgeschlagen: …" when the
// opener cannot be started or the target is empty or starts with "-" (it would read as an option).
Status open_default(const std::string& target);

}  // namespace razad_platform
