/*
 * Looks for a dark theme in one environment variable and, if that is unset or empty, in the GTK 3
 * settings file. The file is read line by line: a sign of dark ends the search, while a light
 * answer is only remembered because a later line may still say dark.
 */
#include "platform/appearance.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace razad_platform {

namespace {

// The unsigned char matters: std::tolower is undefined for negative values other than EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "Adwaita:dark" and "Yaru-dark" match, "Darkly" does not.
bool dark_theme_name(const std::string& name) {
    std::string n = lower(name);
    return n.find(":dark") != std::string::npos || n.ends_with("-dark") || n.ends_with("_dark");
}

// Removing "\r" lets files with Windows line ends work.
std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::optional<std::filesystem::path> gtk_settings_file() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "gtk-3.0" / "settings.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "gtk-3.0" / "settings.ini";
    return std::nullopt;
}

}  // namespace

std::optional<bool> system_prefers_dark() {
    if (const char* theme = std::getenv("GTK_THEME"); theme && *theme) return dark_theme_name(theme);
    auto file = gtk_settings_file();
    if (!file) return std::nullopt;
    auto text = read_file(*file);
    if (!text) return std::nullopt;
    std::optional<bool> result;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, eq)), value = lower(trimmed(line.substr(eq + 1)));
        if (key == "gtk-application-prefer-dark-theme") {
            if (value == "1" || value == "true") return true;
            // Any value other than "1" or "true" counts as light.
            result = result.value_or(false);
        } else if (key == "gtk-theme-name") {
            if (dark_theme_name(value)) return true;
            result = false;
        }
    }
    return result;
}

}  // namespace razad_platform
