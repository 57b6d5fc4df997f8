#include "basis/settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>

#include "basis/settings_store.h"
#include "basis/theme.h"
#include "platform/build.h"
#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/json_read.h"
#include "shared/text.h"

namespace razad_basis::settings {

namespace fs = std::filesystem;

namespace {

template <std::size_t N>
bool any_non_finite(const std::optional<std::array<float, N>>& v) {
    if (v)
        for (float f : *v)
            if (!std::isfinite(f)) return true;
    return false;
}

}  // namespace

bool has_non_finite(const std::optional<std::array<float, 3>>& v) { return any_non_finite(v); }
bool has_non_finite(const std::optional<std::array<float, 5>>& v) { return any_non_finite(v); }

std::optional<fs::path> settings_path() {
    auto dir = razad_platform::config_dir();
    if (!dir) return std::nullopt;
    return *dir / "settings.json";
}

fs::path site_defaults_path() { return razad_platform::program_dir() / "razad-defaults.json"; }

std::optional<Settings> read_json(const fs::path& path) {
    auto text = razad_platform::read_file(path);
    if (!text) return std::nullopt;
    std::string_view body = *text;
    while (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    auto record = razad_shared::json::from_text<Settings>(body);
    if (!record) return std::nullopt;
    return std::move(record).value();
}

std::string to_json(const Settings& settings) { return razad_shared::json::pretty(settings); }

std::optional<std::string> non_empty(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view t = razad_shared::text::trim(*text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

namespace {

template <class T>
const std::optional<T>& first(const std::optional<T>& user, const std::optional<T>& site) {
    return user ? user : site;
}

// The first present value; absent when it is not finite, else limited to lo..hi.
std::optional<float> first_finite(const std::optional<float>& user, const std::optional<float>& site,
                                  float lo = -std::numeric_limits<float>::infinity(),
                                  float hi = std::numeric_limits<float>::infinity()) {
    const auto& v = first(user, site);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return std::clamp(*v, lo, hi);
}

bool valid_window(const std::array<float, 5>& w) {
    return std::all_of(w.begin(), w.end(), [](float f) { return std::isfinite(f); }) && w[2] >= 400 && w[3] >= 300;
}

}  // namespace

Settings merge(const Settings& user, const Settings& site) {
    Settings r;
    r.server_url = non_empty(user.server_url);
    if (!r.server_url) r.server_url = non_empty(site.server_url);
    r.username = non_empty(user.username);
    if (!r.username) r.username = non_empty(site.username);
    r.ui_scale = first_finite(user.ui_scale, site.ui_scale, 0.75f, 2.0f);
    r.theme = first(user.theme, site.theme);
    r.origin_line_width = first_finite(user.origin_line_width, site.origin_line_width, 1.0f, 10.0f);
    r.origin_lines = first(user.origin_lines, site.origin_lines);
    r.report_symbol_scale = first_finite(user.report_symbol_scale, site.report_symbol_scale, 0.3f, 1.5f);
    r.plan_panels = first(user.plan_panels, site.plan_panels);
    r.plan_level = first(user.plan_level, site.plan_level);
    r.usb_forward = first(user.usb_forward, site.usb_forward);
    r.usb_fixed_port = first(user.usb_fixed_port, site.usb_fixed_port);
    r.sender_eeps = user.sender_eeps.empty() ? site.sender_eeps : user.sender_eeps;
    r.wipe_on_logout = user.wipe_on_logout || site.wipe_on_logout;
    r.capture_protection = user.capture_protection || site.capture_protection;
    r.live_off = user.live_off;
    r.delta_sync = user.delta_sync;
    r.experimental = first(user.experimental, site.experimental);
    r.sender_favorites = first(user.sender_favorites, site.sender_favorites);
    r.power = first(user.power, site.power);
    r.plan_side_width = first_finite(user.plan_side_width, site.plan_side_width);
    r.keys = first(user.keys, site.keys);
    r.plan_point_size = first_finite(user.plan_point_size, site.plan_point_size);
    r.power_save = first(user.power_save, site.power_save);
    if (user.window && valid_window(*user.window)) r.window = user.window;
    return r;
}

std::string Settings::server_url_or_default(const Settings& settings) {
    std::string url = non_empty(settings.server_url).value_or(std::string(razad_platform::default_server()));
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// ---------------------------------------------------------------------------------------------
// Store

struct Store::State {
    std::optional<fs::path> site_file;
    const razad_platform::Clock& clock;

    std::mutex mutex;
    // Serialises saves and updates; taken before `mutex`, held while the file is read and written.
    std::mutex write_mutex;
    // The one cache entry: the path it was read for, when it was stored, the merged record.
    struct Entry {
        std::optional<fs::path> path;
        razad_platform::Clock::time_point stored;
        Settings settings;
    };
    std::optional<Entry> cache;
    // Counts the emptyings of the cache: a load stores what it read only when no save emptied the
    // cache meanwhile, so a file read before a save never outlives it in the cache.
    std::uint64_t generation = 0;
    std::optional<std::string> notice;

    // The user's file merged with the site file, read now.
    Settings read(const std::optional<fs::path>& path) const {
        Settings user = path ? read_json(*path).value_or(Settings{}) : Settings{};
        Settings site = site_file ? read_json(*site_file).value_or(Settings{}) : Settings{};
        return merge(user, site);
    }

    // Writes the settings file (the cache emptied before and after); call with `write_mutex` held.
    void write(const fs::path& path, const Settings& settings);

    void clear_cache() {
        std::lock_guard lock(mutex);
        cache.reset();
        ++generation;
    }
};

Store::Store(std::optional<fs::path> site_file, const razad_platform::Clock& clock)
    : state_(new State{std::move(site_file), clock, {}, {}, {}, 0, {}}) {}

Store::~Store() = default;

Settings Store::load() {
    State& st = *state_;
    std::optional<fs::path> path = settings_path();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(st.mutex);
        if (st.cache && st.cache->path == path) {
            auto age = st.clock.now() - st.cache->stored;
            if (age < age.zero()) age = age.zero();
            if (std::chrono::duration_cast<std::chrono::seconds>(age).count() < 2) return st.cache->settings;
        }
        generation = st.generation;
    }
    Settings result = st.read(path);
    auto stored = st.clock.now();
    std::lock_guard lock(st.mutex);
    if (st.generation == generation) st.cache = State::Entry{path, stored, result};
    return result;
}

namespace {

// Keeps a settings file that exists but cannot be read as "<name>.bad", so that the next write
// does not destroy what the user had. False when such a file could not be kept.
bool keep_damaged(const fs::path& path, std::optional<std::string>& notice, std::mutex& mutex) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)) || read_json(path)) return true;
    fs::path bad = path;
    bad += ".bad";
    fs::rename(path, bad, ec);
    if (ec) return false;
    std::lock_guard lock(mutex);
    notice = "Einstellungen waren nicht lesbar: die alte Datei ist als " + bad.filename().string() + " aufbewahrt";
    return true;
}

}  // namespace

void Store::State::write(const fs::path& path, const Settings& settings) {
    clear_cache();
    if (keep_damaged(path, notice, mutex)) (void)razad_platform::write_file_atomic(path, to_json(settings));
    clear_cache();
}

void Store::save(const Settings& settings) {
    std::optional<fs::path> path = settings_path();
    if (!path) return;
    std::lock_guard lock(state_->write_mutex);
    state_->write(*path, settings);
}

void Store::update(const std::function<void(Settings&)>& change) {
    State& st = *state_;
    std::optional<fs::path> path = settings_path();
    std::lock_guard lock(st.write_mutex);
    const Settings before = st.read(path);
    Settings after = before;
    change(after);
    if (path && after != before) st.write(*path, after);
}

std::optional<std::string> Store::take_notice() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->notice, std::nullopt);
}

Store& Store::program() {
    static Store store(site_defaults_path(), razad_platform::steady_clock());
    return store;
}

Settings Settings::load() { return Store::program().load(); }

void Settings::save(const Settings& settings) { Store::program().save(settings); }

void Settings::update_by(void (*apply)(const void* change, Settings& settings), const void* change) {
    Store::program().update([&](Settings& settings) { apply(change, settings); });
}

std::optional<std::string> take_notice() { return Store::program().take_notice(); }

}  // namespace razad_basis::settings

namespace razad_shared::json {

template void write_value<razad_basis::settings::Settings>(Writer&, const razad_basis::settings::Settings&);
template void read_value<razad_basis::settings::Settings>(Element, razad_basis::settings::Settings&);

}  // namespace razad_shared::json
