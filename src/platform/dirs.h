#pragma once
// Where the program keeps its files.
#include <filesystem>
#include <optional>

#include "platform/result.h"

namespace razad_platform {

// The per-user configuration folder "VeRiroz Razad": inside $APPDATA when set (tests set it),
// else $XDG_CONFIG_HOME, else ~/.config; none when none of them is known. Not created or checked.
std::optional<std::filesystem::path> config_dir();

// The per-user local data folder ($LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share),
// without the program's folder name; none when none of them is known.
std::optional<std::filesystem::path> local_data_dir();

// The system temporary folder ($TMPDIR or /tmp).
std::filesystem::path temp_dir();

// A new folder only the current user can enter (mode 0700, unpredictable name) inside the
// temporary folder, for anything that holds secrets or will be executed.
Result<std::filesystem::path> make_private_temp_dir();

// The folder holding the program's own file.
std::filesystem::path program_dir();

// The program's own file; fails with the system's cause when it cannot be found.
Result<std::filesystem::path> program_file();

}  // namespace razad_platform
