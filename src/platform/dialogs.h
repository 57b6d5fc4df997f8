#pragma once
// The desktop's own file dialogs. Each runs modally on the calling thread, which must be the UI
// thread, and returns the chosen path, or none when the user cancels (or no dialog can be shown).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace razad_platform {

// One entry of a dialog's type list: a label ("PDF-Dateien") and its patterns ("*.pdf").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

// Chooses an existing file; the first filter is selected at the start.
std::optional<std::filesystem::path> open_file_dialog(const std::string& title, const std::vector<FileFilter>& filters);

// As `open_file_dialog`, starting in `folder` when that is an existing folder, else in the home
// folder.
std::optional<std::filesystem::path> open_file_dialog_in(const std::string& title, const std::vector<FileFilter>& filters,
                                                         const std::optional<std::filesystem::path>& folder);

// Chooses where to save, starting with `suggested_name`; asks before replacing an existing file.
std::optional<std::filesystem::path> save_file_dialog(const std::string& title, const std::string& suggested_name,
                                                      const std::vector<FileFilter>& filters);

// Chooses a folder.
std::optional<std::filesystem::path> choose_folder_dialog(const std::string& title);

}  // namespace razad_platform
