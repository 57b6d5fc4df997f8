/*
 * Finds the program's folders from environment variables and its own file from the kernel's link
 * to the running executable. Nothing is cached, so a changed variable takes effect at the next
 * call. Only `make_private_temp_dir` creates anything.
 */
#include "platform/dirs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace razad_platform {

namespace fs = std::filesystem;

namespace {

// A variable set to nothing counts as unset; otherwise an empty HOME would yield a relative
// folder.
std::optional<fs::path> env_path(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return fs::path(v);
}

// The first two variables name the base folder itself; only HOME gets the suffix: with just
// HOME=/home/u, ".config" gives /home/u/.config.
std::optional<fs::path> base_dir(const char* windows_name, const char* xdg_name, const char* home_suffix) {
    if (auto p = env_path(windows_name)) return p;
    if (auto p = env_path(xdg_name)) return p;
    if (auto home = env_path("HOME")) return *home / home_suffix;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> config_dir() {
    auto base = base_dir("APPDATA", "XDG_CONFIG_HOME", ".config");
    if (!base) return std::nullopt;
    return *base / "VeRiroz Razad";
}

std::optional<fs::path> local_data_dir() { return base_dir("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share"); }

fs::path temp_dir() {
    if (auto p = env_path("TMPDIR")) return *p;
    return "/tmp";
}

Result<fs::path> make_private_temp_dir() {
    // mkdtemp writes the chosen name over the six X in place, so it needs a writable string, which
    // afterwards holds the real path.
    std::string templ = (temp_dir() / "razad-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        return fail("Temporärer Ordner nicht anlegbar: " + errno_text(errno));
    return fs::path(templ);
}

fs::path program_dir() {
    auto exe = program_file();
    std::error_code ec;
    // Falls back to the working directory, or to an empty path when that cannot be read either.
    if (!exe) return fs::current_path(ec);
    return exe->parent_path();
}

Result<fs::path> program_file() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(ec.message());
    return exe;
}

}  // namespace razad_platform
