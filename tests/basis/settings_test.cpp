/*
 * Fixes how the settings are read, merged, cached and written. A Store gets the path of the site
 * defaults and a clock moved by hand, and finds the user file through APPDATA, so the fixture's
 * tests work with two JSON files in a temporary folder. load() merges both files and serves the
 * result again for two seconds of that clock; save() writes a whole record and empties the cache;
 * update() changes a freshly read record in one step. Further tests let these calls overlap on
 * several threads and follow a damaged user file through the next save.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "basis/settings.h"
#include "basis/settings_store.h"
#include "basis/theme.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shared/json.h"
#include "support/support.h"

namespace fs = std::filesystem;
using razad_basis::settings::Experimental;
using razad_basis::settings::Settings;
using razad_basis::settings::Store;
using namespace std::chrono_literals;

namespace {

// A temporary APPDATA with a program folder in it, and a store reading the site defaults from
// there with a manual clock.
class SettingsFiles : public ::testing::Test {
protected:
    // Built only here, when the environment already points to the temporary folder.
    void SetUp() override { store = std::make_unique<Store>(site_file, clock); }

    void write(const fs::path& path, std::string_view text) { razad_test::write_text(path, std::string(text)); }
    // The marker tells a missing file from an empty one in a failed comparison.
    std::string read(const fs::path& path) { return razad_platform::read_file(path).value_or("<missing>"); }

    // The members below are built from dir in this order, so it has to stay first.
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    const fs::path config = dir / "VeRiroz Razad";
    const fs::path user_file = config / "settings.json";
    const fs::path site_file = dir / "program" / "razad-defaults.json";
    razad_platform::ManualClock clock;
    // Declared after the clock and so destroyed before it: the store goes on reading the clock
    // that the tests move.
    std::unique_ptr<Store> store;
};

// Comparing the text checks the values, the order of the keys and which keys are left out, all at
// once.
std::string compact(const Settings& s) { return razad_shared::json::compact(s); }

// The four flags every written record ends with (compact form), for expectations.
constexpr std::string_view kFlags =
    R"("wipe_on_logout":false,"capture_protection":false,"live_off":false,"delta_sync":false)";

// Puts the keys around the flags in the order of the record: with_flags("\"ui_scale\":2.0") starts
// with ui_scale and ends with delta_sync. Empty parts add no comma, so with_flags("") is the
// record with nothing set.
std::string with_flags(std::string_view before, std::string_view after = "") {
    std::string s = "{";
    s += before;
    if (!before.empty()) s += ",";
    s += kFlags;
    if (!after.empty()) s += "," + std::string(after);
    return s + "}";
}

}  // namespace

// The rule for most keys is that the user's value wins and the site fills what is absent. The two
// flags wipe_on_logout and capture_protection are joined instead: a true in the site file cannot
// be turned off by the user's false. delta_sync, live_off and window come from the user file
// alone.
TEST_F(SettingsFiles, MergesUserFileWithSiteDefaults) {
    struct Case {
        const char* what;
        const char* user;  // nullptr: no file
        const char* site;
        // The keys stand in the record's order, whatever their order in the files.
        std::string merged;  // compact form of the effective record
    };
    // Bad input is treated in two ways. A number of the right type that cannot be used costs its
    // own key at most: ui_scale 5 becomes 2.0, while 1e39, too large for a float, is dropped and
    // the site's 1.5 is not taken either. A wrong type, an unknown theme, a repeated key or broken
    // JSON costs the whole file, and the site values apply as if the user had none: after the
    // trailing comma, username is gone and power_save is the site's 0.
    const Case cases[] = {
        {"nothing at all", nullptr, nullptr, with_flags("")},
        {"ui_scale above range", R"({"ui_scale": 5})", nullptr, with_flags(R"("ui_scale":2.0)")},
        {"ui_scale below range", R"({"ui_scale": 0.5})", nullptr, with_flags(R"("ui_scale":0.75)")},
        {"ui_scale too large for a float drops the key, site not consulted", R"({"ui_scale": 1e39})",
         R"({"ui_scale": 1.5})", with_flags("")},
        {"origin_line_width and report_symbol_scale clamped", R"({"origin_line_width": 0, "report_symbol_scale": 2})",
         nullptr, with_flags(R"("origin_line_width":1.0,"report_symbol_scale":1.5)")},
        {"blank user address gives the site address", R"({"server_url": "   ", "username": " anna "})",
         R"({"server_url": " https://site.example "})",
         with_flags(R"("server_url":"https://site.example","username":"anna")")},
        {"either flag set in the site file stays on", R"({"capture_protection": false})",
         R"({"capture_protection": true, "wipe_on_logout": true})",
         R"({"wipe_on_logout":true,"capture_protection":true,"live_off":false,"delta_sync":false})"},
        {"site delta_sync, live_off and window ignored", R"({})",
         R"({"delta_sync": true, "live_off": true, "window": [0, 0, 800, 600, 0]})", with_flags("")},
        {"window too narrow", R"({"window": [0, 0, 399, 600, 0]})", nullptr, with_flags("")},
        {"window too low", R"({"window": [0, 0, 800, 299, 1]})", nullptr, with_flags("")},
        {"window not finite", R"({"window": [1e39, 0, 800, 600, 1]})", nullptr, with_flags("")},
        {"window at its minimum", R"({"window": [10, 20, 400, 300, 1]})", nullptr,
         with_flags("", R"("window":[10.0,20.0,400.0,300.0,1.0])")},
        {"empty user map gives the site map, empty user list wins", R"({"sender_eeps": {}, "sender_favorites": []})",
         R"({"sender_eeps": {"0102ABCD": "A5-02-05"}, "sender_favorites": ["0102ABCD"]})",
         with_flags(R"("sender_eeps":{"0102ABCD":"A5-02-05"})", R"("sender_favorites":[])")},
        {"first present: empty user text wins, experimental taken whole",
         R"({"origin_lines": "", "experimental": {"heatmap": true}})",
         R"({"origin_lines": "all", "plan_level": "level1", "experimental": {"visible": false, "safety_db": 3}})",
         with_flags(R"("origin_lines":"","plan_level":"level1")",
                    R"("experimental":{"visible":true,"heatmap":true,"simulation":false,"compare":false,)"
                    R"("repeater":false,"floors3d":false,"safety_db":6,"antenna_db":0})")},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"theme\": \"dark\"}", nullptr,
         with_flags(R"("theme":"dark")")},
        {"null counts as absent, unknown keys skipped", R"({"theme": null, "live_off": null, "future_key": [1, {"a": 2}]})",
         R"({"theme": "light"})", with_flags(R"("theme":"light")")},
        {"trailing comma: whole file missing", R"({"username": "anna", "power_save": 2,})", R"({"power_save": 0})",
         with_flags("", R"("power_save":0)")},
        {"key given twice: whole file missing", R"({"username": "anna", "username": "bert"})", nullptr, with_flags("")},
        {"power_save out of range: whole file missing", R"({"username": "anna", "power_save": 300})", nullptr,
         with_flags("")},
        {"unknown theme: whole file missing", R"({"username": "anna", "theme": "blue"})", nullptr, with_flags("")},
        {"array of the wrong length: whole file missing", R"({"username": "anna", "power": [1, 2]})", nullptr,
         with_flags("")},
        {"fraction for an experimental integer: whole file missing",
         R"({"username": "anna", "experimental": {"safety_db": 1.5}})", nullptr, with_flags("")},
        {"text after the object: whole file missing", R"({"username": "anna"} x)", nullptr, with_flags("")},
        {"white space after the object", "{\"username\": \"anna\"}\n\n", nullptr, with_flags(R"("username":"anna")")},
        {"not UTF-8: whole file missing", "{\"username\": \"\xC3\x28\"}", nullptr, with_flags("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files go, as many cases have only one of them and would otherwise merge with the
        // leftovers of an earlier case.
        fs::remove(user_file);
        fs::remove(site_file);
        if (c.user) write(user_file, c.user);
        if (c.site) write(site_file, c.site);
        // The files change behind the store's back, so its cached record has to grow older than
        // two seconds; otherwise each case would get the result of the one before.
        clock.advance(10s);
        EXPECT_EQ(compact(store->load()), c.merged);
    }
}

TEST(SettingsAddress, TrimsAndDropsTrailingSlashes) {
    // White space goes first, then every slash at the end: in the first case the slashes only
    // become the last characters after trimming. An address of nothing but slashes ends up empty
    // and does not turn into the default.
    struct Case {
        std::optional<std::string> stored;
        std::string used;
    } cases[] = {
        {" https://razad.example// ", "https://razad.example"},
        {"https://razad.example/a/", "https://razad.example/a"},
        {"///", ""},
    };
    for (const auto& c : cases) {
        Settings s;
        s.server_url = c.stored;
        EXPECT_EQ(Settings::server_url_or_default(s), c.used) << *c.stored;
    }
    // A blank address must count as absent. The two results are compared with each other, so the
    // test does not depend on what the default is.
    Settings blank;
    blank.server_url = "  \t";
    Settings none;
    EXPECT_EQ(Settings::server_url_or_default(blank), Settings::server_url_or_default(none));
}

TEST(SettingsText, TrimsUnicodeWhiteSpace) {
    using razad_basis::settings::non_empty;
    // Absent and blank text give the same empty result, so a caller has one case to check.
    EXPECT_EQ(non_empty(std::nullopt), std::nullopt);
    EXPECT_EQ(non_empty(std::string(" \t\n")), std::nullopt);
    // These spaces take two and three bytes in UTF-8, so a trim that looks at single bytes for
    // ASCII white space would leave them.
    EXPECT_EQ(non_empty(std::string("\xC2\xA0 anna\xE3\x80\x80")), "anna");  // no-break and ideographic space
    EXPECT_EQ(non_empty(std::string("Zoë Müller")), "Zoë Müller");
}

TEST_F(SettingsFiles, CacheServesForTwoSecondsAndEmptiesOnSave) {
    write(user_file, R"({"username": "anna"})");
    EXPECT_EQ(store->load().username, "anna");

    // Written past the store, which therefore cannot know of it before its record has expired.
    write(user_file, R"({"username": "bert"})");
    // The limit lies exactly at two seconds: at 1999 ms the record is still served, at 2000 ms the
    // files are read again.
    clock.advance(1999ms);
    EXPECT_EQ(store->load().username, "anna") << "a hit within two seconds";
    clock.advance(1ms);
    EXPECT_EQ(store->load().username, "bert") << "two whole seconds after the store";

    Settings changed = store->load();
    changed.username = "carla";
    // The clock stays where it is from here on, so the next load shows carla only because the save
    // emptied the cache.
    store->save(changed);
    EXPECT_EQ(store->load().username, "carla") << "a load right after a save reads the files again";

    // Another configuration folder is another cache key.
    razad_test::ScopedEnv other_folder("APPDATA", (dir / "other").string());
    // carla is still fresh in the cache, but for the first folder. The new folder holds no file,
    // so no name may appear.
    EXPECT_EQ(store->load().username, std::nullopt);
}

// A save that lands while a load on another thread has read the user file and still reads the site
// file (a named pipe here, so the test decides when that read ends).
TEST_F(SettingsFiles, ALoadThatOverlapsASaveDoesNotCacheTheOldFile) {
    write(user_file, R"({"username": "anna"})");
    // mkfifo does not create missing folders, and nothing has been written next to the site file
    // yet.
    fs::create_directories(site_file.parent_path());
    ASSERT_EQ(::mkfifo(site_file.c_str(), 0600), 0);
    std::optional<std::string> overlapping;
    // This thread reads "anna" from the user file and then waits in the pipe, as opening a pipe
    // for reading blocks until a writer opens it.
    std::thread loading([&] { overlapping = store->load().username; });
    // Opening the pipe returns once the load has opened it, after it read the user file.
    int pipe = ::open(site_file.c_str(), O_WRONLY | O_CLOEXEC);
    if (pipe >= 0) {
        Settings changed;
        changed.username = "bert";
        // The save has to get through while the load is still waiting. A lock held by the load
        // over its whole reading would block here for good, since the pipe is closed only
        // afterwards.
        store->save(changed);
        ::close(pipe);  // the load reads an empty site file and ends
    }
    loading.join();
    // Checked only after the join: leaving the test with a thread still joinable would end the
    // whole program through std::terminate.
    ASSERT_GE(pipe, 0);
    // The pipe has to go before the next load, which would wait for a writer that never comes.
    fs::remove(site_file);
    EXPECT_EQ(overlapping, "anna") << "what the overlapping load read";
    // The clock has not moved, so a cached "anna" would still be served here. The overlapping load
    // may return the old name but must not keep it.
    EXPECT_EQ(store->load().username, "bert") << "the next load sees the save at once";
}

// Compares the file byte for byte, so a change in indentation, key order or number format shows
// up.
TEST_F(SettingsFiles, WritesTheExactPrettyForm) {
    struct Case {
        const char* what;
        Settings settings;
        std::string text;
    };
    // Holds at least one value of each written form: text, floats, integers, flags, a map, lists
    // and the nested record.
    Settings full;
    full.server_url = "https://razad.example";
    full.ui_scale = 1.0f;
    full.theme = razad_basis::theme::ThemeMode::Dark;
    // Has to appear as 0.3, the short form, and not with the extra digits that the float gains as
    // a double.
    full.report_symbol_scale = 0.3f;
    full.plan_panels = std::array<bool, 4>{false, false, false, true};
    // Given in the opposite order on purpose; the file lists the keys sorted, 0A01 before FFB2.
    full.sender_eeps = {{"FFB2", "F6-02-01"}, {"0A01", "A5-02-05"}};
    full.delta_sync = true;
    full.experimental = Experimental{};
    // Only written when set: the merge test shows an experimental record without this key, between
    // floors3d and safety_db.
    full.experimental->repeater_dbm = -70;
    // A list that is present but empty is written as [], because on reading it wins over the
    // site's list while an absent one does not.
    full.sender_favorites = std::vector<std::string>{};
    full.keys = std::vector<std::array<std::string, 2>>{{"undo", "Ctrl+Z"}};
    full.power_save = 2;

    // JSON has no text for NaN or infinity. One such number drops its whole array, since a shorter
    // one would make the file unreadable; a single float becomes null, which reads back as absent.
    Settings no_finite;
    no_finite.power = std::array<float, 3>{1.5f, std::numeric_limits<float>::quiet_NaN(), 3};
    no_finite.window = std::array<float, 5>{0, 0, std::numeric_limits<float>::infinity(), 600, 0};
    no_finite.plan_point_size = std::numeric_limits<float>::infinity();

    Settings no_experimental;
    no_experimental.power = std::array<float, 3>{120, 0.5f, 2};

    const Case cases[] = {
        {"default record", Settings{},
         "{\n  \"wipe_on_logout\": false,\n  \"capture_protection\": false,\n  \"live_off\": false,\n"
         "  \"delta_sync\": false\n}"},
        {"every form", full,
         "{\n"
         "  \"server_url\": \"https://razad.example\",\n"
         "  \"ui_scale\": 1.0,\n"
         "  \"theme\": \"dark\",\n"
         "  \"report_symbol_scale\": 0.3,\n"
         "  \"plan_panels\": [\n    false,\n    false,\n    false,\n    true\n  ],\n"
         "  \"sender_eeps\": {\n    \"0A01\": \"A5-02-05\",\n    \"FFB2\": \"F6-02-01\"\n  },\n"
         "  \"wipe_on_logout\": false,\n"
         "  \"capture_protection\": false,\n"
         "  \"live_off\": false,\n"
         "  \"delta_sync\": true,\n"
         "  \"experimental\": {\n    \"visible\": true,\n    \"heatmap\": false,\n    \"simulation\": false,\n"
         "    \"compare\": false,\n    \"repeater\": false,\n    \"floors3d\": false,\n    \"repeater_dbm\": -70,\n"
         "    \"safety_db\": 6,\n    \"antenna_db\": 0\n  },\n"
         "  \"sender_favorites\": [],\n"
         "  \"keys\": [\n    [\n      \"undo\",\n      \"Ctrl+Z\"\n    ]\n  ],\n"
         "  \"power_save\": 2\n"
         "}"},
        {"arrays with a non-finite number are left out, a non-finite float is null", no_finite,
         "{\n  \"wipe_on_logout\": false,\n  \"capture_protection\": false,\n  \"live_off\": false,\n"
         "  \"delta_sync\": false,\n  \"plan_point_size\": null\n}"},
        {"no experimental key when absent", no_experimental,
         "{\n  \"wipe_on_logout\": false,\n  \"capture_protection\": false,\n  \"live_off\": false,\n"
         "  \"delta_sync\": false,\n  \"power\": [\n    120.0,\n    0.5,\n    2.0\n  ]\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is saved over the file of the one before, so no text of a longer record may
        // remain behind a shorter one.
        store->save(c.settings);
        EXPECT_EQ(read(user_file), c.text);
        // What was written reads back.
        EXPECT_TRUE(razad_basis::settings::read_json(user_file).has_value());
    }
    // Every file that was overwritten could be read, so none of these saves had a reason to keep a
    // copy.
    EXPECT_FALSE(fs::exists(config / "settings.json.bad"));
}

TEST_F(SettingsFiles, FirstSaveTakesOverSiteValuesAndDropsUnknownKeys) {
    write(site_file, R"({"server_url": "https://site.example", "capture_protection": true, "ui_scale": 1.25})");
    write(user_file, R"({"username": "anna", "from_a_newer_version": 1})");
    // The loaded record is already merged, so saving it writes the site's address, scale and
    // capture flag into the user file. They then hold as the user's own values, even if the site
    // file changes later.
    Settings s = store->load();
    s.usb_forward = "/dev/ttyUSB1";
    store->save(s);
    // from_a_newer_version is gone because the record has no field for it: a save writes the known
    // keys and does not patch the old text.
    EXPECT_EQ(read(user_file),
              "{\n  \"server_url\": \"https://site.example\",\n  \"username\": \"anna\",\n  \"ui_scale\": 1.25,\n"
              "  \"usb_forward\": \"/dev/ttyUSB1\",\n  \"wipe_on_logout\": false,\n  \"capture_protection\": true,\n"
              "  \"live_off\": false,\n  \"delta_sync\": false\n}");
}

TEST_F(SettingsFiles, DamagedFileIsKeptBeforeTheFirstSaveOverIt) {
    const fs::path bad = user_file.parent_path() / "settings.json.bad";
    // Breaks off after a comma with the object still open, so the whole file counts as missing,
    // including the name and the map that could be made out.
    const std::string damaged = R"({"username": "anna", "sender_eeps": {"0A01": "A5-02-05"},)";
    write(user_file, damaged);
    write(site_file, R"({"username": "site"})");

    Settings s = store->load();
    EXPECT_EQ(s.username, "site") << "a damaged user file counts as empty";
    EXPECT_EQ(store->take_notice(), std::nullopt) << "nothing is said before anything is overwritten";

    s.theme = razad_basis::theme::ThemeMode::Light;
    // The save finds a user file that it cannot read and keeps its bytes as settings.json.bad
    // before writing the new record.
    store->save(s);
    EXPECT_EQ(read(bad), damaged);
    EXPECT_EQ(store->load().theme, razad_basis::theme::ThemeMode::Light);
    auto notice = store->take_notice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->find("settings.json.bad"), std::string::npos) << *notice;
    // Taking the notice also clears it, so a caller that asks every frame shows it once.
    EXPECT_EQ(store->take_notice(), std::nullopt) << "said once";

    // Later saves over the now valid file leave the kept copy alone.
    s.theme = razad_basis::theme::ThemeMode::Dark;
    store->save(s);
    EXPECT_EQ(read(bad), damaged);
    EXPECT_EQ(store->take_notice(), std::nullopt);
}

TEST_F(SettingsFiles, ConcurrentSavesAlwaysLeaveAWholeFile) {
    // A second store on the same files: a lock inside one Store object would not keep these two
    // apart, so the way the file is replaced has to.
    Store other(site_file, clock);
    Settings a, b;
    a.username = "anna";
    // Long lists make the writes longer, and the two records fill different fields, so a mixture
    // of both would equal neither.
    a.sender_favorites = std::vector<std::string>(200, "0102ABCD");
    b.username = "bert";
    b.keys = std::vector<std::array<std::string, 2>>(200, {"undo", "Ctrl+Z"});
    std::thread t1([&] {
        for (int i = 0; i < 50; ++i) store->save(a);
    });
    std::thread t2([&] {
        for (int i = 0; i < 50; ++i) other.save(b);
    });
    t1.join();
    t2.join();
    auto written = razad_basis::settings::read_json(user_file);
    ASSERT_TRUE(written.has_value());
    // Either save may be the last one; what counts is that the file is one of the two records as a
    // whole.
    EXPECT_TRUE(*written == a || *written == b);
    // A settings.json.bad in the folder would also show that some save had met a half-written
    // file.
    for (const auto& entry : fs::directory_iterator(user_file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "settings.json") << "no stray temporary or kept file";
}

TEST_F(SettingsFiles, WithoutConfigurationFolderOnlyTheSiteFileApplies) {
    // Clears the fixture's own APPDATA as well, for as long as this test runs.
    razad_test::ScopedEnv no_appdata("APPDATA", std::nullopt), no_xdg("XDG_CONFIG_HOME", std::nullopt),
        no_home("HOME", std::nullopt);
    // Without this the test could pass by working on some real configuration folder.
    ASSERT_FALSE(razad_basis::settings::settings_path().has_value());
    write(site_file, R"({"username": "site"})");
    EXPECT_EQ(store->load().username, "site");
    // With no place to write to, the save has to return quietly and create nothing.
    store->save(Settings{});
    EXPECT_FALSE(fs::exists(config));
}

// If each update were a load followed by a separate save, both threads could read the same record
// and the later save would drop the other's entry. Reading, changing and writing must therefore be
// one step.
TEST_F(SettingsFiles, UpdatesFromTwoThreadsKeepEveryChange) {
    write(user_file, R"({"username": "anna"})");
    store->load();  // a cached record that every update must not build on
    constexpr int kEach = 40;
    std::thread favourites([&] {
        for (int i = 0; i < kEach; ++i)
            store->update([&](Settings& s) {
                // The list is optional and absent at first, so it has to be created before the
                // first entry is added.
                if (!s.sender_favorites) s.sender_favorites.emplace();
                s.sender_favorites->push_back("F" + std::to_string(i));
            });
    });
    std::thread profiles([&] {
        for (int i = 0; i < kEach; ++i)
            store->update([&](Settings& s) { s.sender_eeps["S" + std::to_string(i)] = "A5-02-05"; });
    });
    favourites.join();
    profiles.join();
    Settings s = store->load();
    EXPECT_EQ(s.username, "anna");
    ASSERT_TRUE(s.sender_favorites);
    // The threads add 40 distinct entries each to fields of their own, so a single lost update
    // leaves one of the two counts short.
    EXPECT_EQ(s.sender_favorites->size(), static_cast<std::size_t>(kEach));
    EXPECT_EQ(s.sender_eeps.size(), static_cast<std::size_t>(kEach));
}

TEST_F(SettingsFiles, UpdateWithoutChangeWritesNothing) {
    // The record is the same before and after the change, so not even a file with the defaults may
    // be created.
    store->update([](Settings&) {});
    EXPECT_FALSE(fs::exists(user_file));
    // The clock stands still, so the record from the first update, without a port, must not be
    // served by the load below.
    store->update([](Settings& s) { s.usb_fixed_port = "/dev/ttyUSB0"; });
    EXPECT_EQ(store->load().usb_fixed_port, "/dev/ttyUSB0") << "the cache shows the update at once";
}
