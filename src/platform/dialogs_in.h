#pragma once
// The desktop's dialog for choosing an existing file, opened in a given folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace razad_platform {

// As `open_file_dialog`, starting in `folder` when that is an existing folder, else in the home
// folder.
std::optional<std::filesystem::path> open_file_dialog_in(const std::string& title, const std::vector<FileFilter>& filters,
                                                         const std::optional<std::filesystem::path>& folder);

}  // namespace razad_platform
