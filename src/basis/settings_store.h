#pragma once
// The files behind the user's settings ("basis/settings.h"): where they are, how one is read, and
// the store that keeps the user's file, the site defaults and the cache in front of them.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "basis/settings.h"

namespace razad_platform {
class Clock;
}  // namespace razad_platform

namespace razad_basis::settings {

// "settings.json" in the configuration folder; none without a configuration folder.
std::optional<std::filesystem::path> settings_path();

// "razad-defaults.json" in the program's folder.
std::filesystem::path site_defaults_path();

// The content of one settings file, or none when it is missing, unreadable, not UTF-8 or not a
// valid settings record as a whole. Leading byte-order marks are skipped.
std::optional<Settings> read_json(const std::filesystem::path& path);

// The user's settings file, the site defaults and the cache in front of them. `Settings::load` and
// `Settings::save` use the program's store; tests make their own with another site file and a
// manual clock. Thread-safe: the lock guards only the cache and the notice, never file work.
class Store {
public:
    // `site_file`: the site defaults (none: there are none). `clock` must outlive the store.
    Store(std::optional<std::filesystem::path> site_file, const razad_platform::Clock& clock);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Settings load();
    // Before the first write over a settings file that cannot be read, that file is kept as
    // "settings.json.bad" and a notice is left for the status line.
    void save(const Settings& settings);
    // The locked read-modify-write: reads both files (not the cache), applies `change` and saves
    // the result when it differs from what was read. Saves and updates run one at a time.
    void update(const std::function<void(Settings&)>& change);

    // The notice about a kept damaged settings file, handed out once; none when there is none.
    std::optional<std::string> take_notice();

    // The store behind `Settings::load` and `Settings::save`.
    static Store& program();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace razad_basis::settings
