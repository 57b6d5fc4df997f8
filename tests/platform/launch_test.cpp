#include "platform/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/support.h"

namespace fs = std::filesystem;
using razad_test::ScopedEnv;

// A stand-in opener on PATH writes its arguments, one per line, into a FIFO that the test reads:
// the read waits exactly until the opener has run, without sleeping.
TEST(Launch, TargetReachesTheOpenerAsOneArgumentWithoutAShell) {
    razad_test::TempDir dir;
    fs::path fifo = dir / "args";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    razad_test::write_text(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > '" + fifo.string() + "'\n");
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");

    std::string target = "/tmp/Bericht $(touch " + (dir / "pwned").string() + "); rm -rf x.pdf";
    ASSERT_TRUE(razad_platform::open_default(target).ok());
    std::ifstream in(fifo);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "[" + target + "]\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(Launch, RefusedTargetsAndMissingOpener) {
    EXPECT_EQ(razad_platform::open_default("").error(), "Öffnen fehlgeschlagen: kein Ziel angegeben");
    EXPECT_EQ(razad_platform::open_default("--help").error(), "Öffnen fehlgeschlagen: ungültiges Ziel: --help");
    razad_test::TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    EXPECT_EQ(razad_platform::open_default("https://example.invalid/").error(),
              "Öffnen fehlgeschlagen: xdg-open ist nicht installiert");
}
