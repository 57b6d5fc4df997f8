#pragma once
// Opening files, folders and web addresses with the user's default program.
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace razad_platform {

// Hands `target` (a path or an address such as "https://…") to the desktop's opener (xdg-open),
// started directly with an argument list, never through a shell. Returns once the opener has been
// started; its exit is collected in the background. Fails with "Öffnen fehlgeschlagen: …" when the
// opener cannot be started or the target is empty or starts with "-" (it would read as an option).
Status open_default(const std::string& target);

// Starts the program file `program` (an absolute path) without arguments, in the environment of
// this process, and returns without waiting for it; its exit is collected in the background.
// Fails with the system's cause when it cannot be started.
Status start_program(const std::filesystem::path& program);

}  // namespace razad_platform
