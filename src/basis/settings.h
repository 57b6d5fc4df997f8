#pragma once
// The user's settings: "settings.json" in the configuration folder, merged with the site defaults
// "razad-defaults.json" beside the program, cached for two seconds and saved as a whole. The files
// and the cache themselves are in "basis/settings_store.h".
//
// Nobody keeps a long-lived copy: read with `Settings::load()` when a value is needed (cheap, may be
// called every frame), and change values with `Settings::update`, which reads the file afresh,
// applies the change and saves under one lock, so writers on different threads never undo each
// other's changes.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "shared/json.h"

namespace razad_basis::theme {
// In "basis/theme.h", which also names its values for JSON.
enum class ThemeMode;
}  // namespace razad_basis::theme

namespace razad_basis::settings {

// Experimental features; what they switch belongs to the application.
struct Experimental {
    bool visible = true;
    bool heatmap = false;
    bool simulation = false;
    bool compare = false;
    bool repeater = false;
    bool floors3d = false;
    std::optional<std::int32_t> repeater_dbm;
    std::int32_t safety_db = 6;
    std::int32_t antenna_db = 0;

    bool operator==(const Experimental&) const = default;
    static constexpr std::string_view json_name = "Experimental";
    template <class R = Experimental>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("visible", &R::visible, null_as_default),
                          field("heatmap", &R::heatmap, null_as_default),
                          field("simulation", &R::simulation, null_as_default),
                          field("compare", &R::compare, null_as_default),
                          field("repeater", &R::repeater, null_as_default),
                          field("floors3d", &R::floors3d, null_as_default),
                          field("repeater_dbm", &R::repeater_dbm, skip_default),
                          field("safety_db", &R::safety_db, null_as_default),
                          field("antenna_db", &R::antenna_db, null_as_default)};
    }
};

// Whether any element of the array is not a finite number (such an array has no JSON form that
// reads back, so the writer leaves the key out).
bool has_non_finite(const std::optional<std::array<float, 3>>& v);
bool has_non_finite(const std::optional<std::array<float, 5>>& v);

struct Settings {
    std::optional<std::string> server_url;
    std::optional<std::string> username;
    std::optional<float> ui_scale;
    std::optional<theme::ThemeMode> theme;
    std::optional<float> origin_line_width;
    std::optional<std::string> origin_lines;
    std::optional<float> report_symbol_scale;
    std::optional<std::array<bool, 4>> plan_panels;
    std::optional<std::string> plan_level;
    std::optional<std::string> usb_forward;
    std::optional<std::string> usb_fixed_port;
    std::map<std::string, std::string> sender_eeps;
    bool wipe_on_logout = false;
    bool capture_protection = false;
    bool live_off = false;
    bool delta_sync = false;
    std::optional<Experimental> experimental;
    std::optional<std::vector<std::string>> sender_favorites;
    std::optional<std::array<float, 3>> power;
    std::optional<float> plan_side_width;
    // Key bindings of the floor-plan editor: [action, key].
    std::optional<std::vector<std::array<std::string, 2>>> keys;
    std::optional<float> plan_point_size;
    std::optional<std::uint8_t> power_save;
    // x, y, width, height, 1 when maximised.
    std::optional<std::array<float, 5>> window;

    // The effective settings: the user's file merged with the site defaults, from a cache that is
    // at most two seconds old. Never fails: when nothing can be read, the default record.
    static Settings load();
    // Replaces the user's settings file with this record. Failures are not reported.
    static void save(const Settings& settings);
    // Loads the settings afresh, lets `change` change them and saves the result when it differs,
    // all under one lock: a change made meanwhile by another thread is never lost. `change` is
    // called as `change(settings)` with a `Settings&`.
    template <class Change>
    static void update(Change&& change) {
        using C = std::remove_reference_t<Change>;
        update_by([](const void* c, Settings& s) { (*static_cast<C*>(const_cast<void*>(c)))(s); },
                  static_cast<const void*>(&change));
    }
    // `update` with the change given as a function and the object it is called on.
    static void update_by(void (*apply)(const void* change, Settings& settings), const void* change);
    // The server base address to use: the stored one trimmed, else the built-in default, without
    // trailing slashes.
    static std::string server_url_or_default(const Settings& settings);

    bool operator==(const Settings&) const = default;
    static constexpr std::string_view json_name = "Settings";
    template <class R = Settings>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{
            field("server_url", &R::server_url, skip_default),
            field("username", &R::username, skip_default),
            field("ui_scale", &R::ui_scale, skip_default),
            field("theme", &R::theme, skip_default),
            field("origin_line_width", &R::origin_line_width, skip_default),
            field("origin_lines", &R::origin_lines, skip_default),
            field("report_symbol_scale", &R::report_symbol_scale, skip_default),
            field("plan_panels", &R::plan_panels, skip_default),
            field("plan_level", &R::plan_level, skip_default),
            field("usb_forward", &R::usb_forward, skip_default),
            field("usb_fixed_port", &R::usb_fixed_port, skip_default),
            field("sender_eeps", &R::sender_eeps, skip_default | null_as_default),
            field("wipe_on_logout", &R::wipe_on_logout, null_as_default),
            field("capture_protection", &R::capture_protection, null_as_default),
            field("live_off", &R::live_off, null_as_default),
            field("delta_sync", &R::delta_sync, null_as_default),
            field("experimental", &R::experimental, skip_default),
            field("sender_favorites", &R::sender_favorites, skip_default),
            field("power", &R::power, skip_default, +[](const Settings& s) { return has_non_finite(s.power); }),
            field("plan_side_width", &R::plan_side_width, skip_default),
            field("keys", &R::keys, skip_default),
            field("plan_point_size", &R::plan_point_size, skip_default),
            field("power_save", &R::power_save, skip_default),
            field("window", &R::window, skip_default, +[](const Settings& s) { return has_non_finite(s.window); })};
    }
};

// The text of a settings file: pretty-printed, keys in declaration order, no final line break.
std::string to_json(const Settings& settings);

// The text trimmed of Unicode white space; none when it was none or is empty after trimming.
std::optional<std::string> non_empty(const std::optional<std::string>& text);

// The key-by-key merge of a user record with the site record.
Settings merge(const Settings& user, const Settings& site);

// The status text left by the program's store (see `Store::take_notice`). The shell shows it once
// in its status line.
std::optional<std::string> take_notice();

}  // namespace razad_basis::settings

// The writer and reader of the settings are built once, in "basis/settings.cpp".
namespace razad_shared::json {
extern template void write_value<razad_basis::settings::Settings>(Writer&, const razad_basis::settings::Settings&);
extern template void read_value<razad_basis::settings::Settings>(Element, razad_basis::settings::Settings&);
}  // namespace razad_shared::json
