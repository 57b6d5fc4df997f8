#pragma once
// The desktop's appearance preferences.
#include <optional>

namespace razad_platform {

// Whether the desktop asks for a dark theme: the theme named in $GTK_THEME, else the GTK 3
// settings file of the user ("gtk-application-prefer-dark-theme", a theme name ending in "-dark");
// none when neither says anything. Reads one small file; no caching.
std::optional<bool> system_prefers_dark();

}  // namespace razad_platform
