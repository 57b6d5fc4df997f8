/*
 * Checks which folders the program picks for settings, local data and temporary work. Each lookup
 * reads environment variables, so the tests set those first and then compare the path that comes
 * back. Temporary folders are also checked on disk for their access rights.
 */
#include "platform/dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/support.h"

namespace fs = std::filesystem;
using razad_platform::config_dir;
using razad_platform::local_data_dir;
using razad_test::ScopedEnv;

// The Windows variables win over the XDG ones, and those win over HOME. An empty variable counts
// as absent, as the second and third rows show with equal results. Only the settings path gets the
// program's own subfolder; without any variable there is no path at all.
TEST(Dirs, EnvironmentPrecedence) {
    using Env = std::optional<std::string>;
    struct Case {
        Env appdata, local_appdata, xdg_config, xdg_data, home;
        std::optional<fs::path> config, local;
    } cases[] = {
        {"/w/roaming", "/w/local", "/x/config", "/x/data", "/home/u", fs::path("/w/roaming/VeRiroz Razad"), fs::path("/w/local")},
        {std::nullopt, std::nullopt, "/x/config", "/x/data", "/home/u", fs::path("/x/config/VeRiroz Razad"), fs::path("/x/data")},
        {"", "", "/x/config", "/x/data", "/home/u", fs::path("/x/config/VeRiroz Razad"), fs::path("/x/data")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/home/u", fs::path("/home/u/.config/VeRiroz Razad"),
         fs::path("/home/u/.local/share")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // These objects live until the end of the loop body, so both lookups below see the same
        // row.
        ScopedEnv a("APPDATA", c.appdata), b("LOCALAPPDATA", c.local_appdata), x("XDG_CONFIG_HOME", c.xdg_config),
            y("XDG_DATA_HOME", c.xdg_data), h("HOME", c.home);
        EXPECT_EQ(config_dir(), c.config) << c.appdata.value_or("-") << " " << c.home.value_or("-");
        EXPECT_EQ(local_data_dir(), c.local) << c.local_appdata.value_or("-") << " " << c.home.value_or("-");
    }
}

TEST(Dirs, PrivateTempFoldersAreFreshAndClosed) {
    razad_test::TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.path().string());
    EXPECT_EQ(razad_platform::temp_dir(), tmp.path());
    auto a = razad_platform::make_private_temp_dir();
    auto b = razad_platform::make_private_temp_dir();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), tmp.path());
    struct stat st {};
    ASSERT_EQ(::stat(a->c_str(), &st), 0);
    // Nobody but the owner may list, enter or write the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Dirs, ProgramDirHoldsTheRunningProgram) {
    fs::path dir = razad_platform::program_dir();
    // The name must match that of the test executable, or this check fails.
    EXPECT_TRUE(fs::exists(dir / "test_platform")) << dir;
}
