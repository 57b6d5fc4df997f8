// The session hand-off across an update restart: sealed for this user only, accepted for 600
// seconds, removed by the first start that finds it, never written in the clear.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/account/handoff.h"
#include "app/sync/offline.h"
#include "platform/files.h"
#include "support/support.h"

using namespace veriroz_razad;
namespace fs = std::filesystem;

namespace {

api::Session session() {
    api::Session s;
    s.base = "https://razad.example.ch";
    s.token = "geheimes-token-123";
    s.user.id = "u1";
    s.user.username = "anna";
    s.user.display_name = "Anna Muster";
    s.server_version = "2.4.0";
    s.api_version = 24;
    s.client_release = "0.8.95";
    return s;
}

class Handoff : public ::testing::Test {
protected:
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", (dir / "appdata").string()};
    razad_test::ScopedEnv local{"LOCALAPPDATA", (dir / "local").string()};
    const fs::path file = dir / "appdata" / "VeRiroz Razad" / "update-anmeldung.bin";
    const std::uint64_t now = 1'750'000'000;
};

}  // namespace

TEST_F(Handoff, AcceptedForTenMinutes) {
    EXPECT_EQ(handoff::path(), file);
    ASSERT_TRUE(handoff::write(session(), now - 600));
    const std::string bytes = *razad_platform::read_file(file);
    EXPECT_TRUE(bytes.starts_with(offline::kSealedHeader));
    EXPECT_EQ(bytes.find("geheimes-token-123"), std::string::npos) << "the token never stands on disk in plain";
    EXPECT_EQ(handoff::take(now), session());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(handoff::take(now)) << "a second start finds nothing";

    // Too old, or written "after" now (the clock was set back): refused, and the file is gone.
    for (std::uint64_t created : {now - 601, now + 1}) {
        ASSERT_TRUE(handoff::write(session(), created));
        EXPECT_FALSE(handoff::take(now)) << created;
        EXPECT_FALSE(fs::exists(file));
    }
    // Written now by the clock.
    ASSERT_TRUE(handoff::write(session()));
    EXPECT_EQ(handoff::take(), session());
}

TEST_F(Handoff, UnreadableFilesAreRemoved) {
    const std::string json = R"({"created":1750000000,"session":{"base":"b","token":"t"}})";
    for (std::string content : {std::string(offline::kPlainHeader) + json, std::string("irgendwas"), std::string()}) {
        razad_test::write_text(file, content);
        EXPECT_FALSE(handoff::take(now));
        EXPECT_FALSE(fs::exists(file));
    }
    // Sealed, but not a hand-off.
    for (const char* content : {"{\"created\":1750000000}", "[]", "{\"created\":1,\"session\":{}}"}) {
        ASSERT_TRUE(offline::write_sealed(file, content));
        EXPECT_FALSE(handoff::take(now)) << content;
        EXPECT_FALSE(fs::exists(file));
    }
    // Sealed with another user's key.
    ASSERT_TRUE(handoff::write(session(), now));
    {
        razad_test::ScopedEnv other{"LOCALAPPDATA", (dir / "anderer").string()};
        EXPECT_FALSE(handoff::take(now));
    }
    EXPECT_FALSE(fs::exists(file));
    handoff::discard();  // nothing there: nothing happens
}

TEST_F(Handoff, NeverWrittenInTheClear) {
    // The key cannot be created: the local data folder is a file.
    razad_test::write_text(dir / "kein-ordner", "");
    razad_test::ScopedEnv broken{"LOCALAPPDATA", (dir / "kein-ordner").string()};
    auto written = handoff::write(session(), now);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Verschlüsseln fehlgeschlagen");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 0) << "no temporary file either";
}

TEST(HandoffNoFolder, WithoutConfigurationFolder) {
    razad_test::ScopedEnv appdata{"APPDATA", std::nullopt}, xdg{"XDG_CONFIG_HOME", std::nullopt}, home{"HOME", std::nullopt};
    EXPECT_FALSE(handoff::path());
    EXPECT_EQ(handoff::write(session()).error(), "Kein Ordner für Einstellungen gefunden.");
    EXPECT_FALSE(handoff::take());
    handoff::discard();
}
