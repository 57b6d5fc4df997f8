/*
 * Seals data under a key kept in a file of the user's data folder and opens it again, and checks
 * that altered, shortened or foreign blobs are refused. The fixture points LOCALAPPDATA at a
 * temporary folder, so the key that the first seal creates lands there. The later tests look after
 * the key file itself: a damaged one stays as it is, and stale temporary copies are removed.
 */
#include "platform/seal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/files.h"
#include "support/support.h"

namespace fs = std::filesystem;
using razad_platform::seal;
using razad_platform::unseal;
using razad_test::ScopedEnv;

namespace {

class Seal : public ::testing::Test {
protected:
    razad_test::TempDir dir;
    // Built from dir, so it must be declared after it; it is also destroyed before it.
    ScopedEnv local{"LOCALAPPDATA", dir.path().string()};
    fs::path key_file = dir / "VeRiroz Razad" / "seal.key";
};

}  // namespace

TEST_F(Seal, RoundTripCreatesAPrivateKeyOnce) {
    EXPECT_FALSE(fs::exists(key_file));
    // The text holds a null byte and 0xff. The length comes from sizeof, less the closing null,
    // because a plain C string would end at the inner null.
    static const char raw[] = "Projekt \"Nord\"\n\0\xff binär";
    std::string plain(raw, sizeof raw - 1);
    auto sealed = seal(plain);
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    // The 28 extra bytes are 12 of nonce in front and 16 of tag behind.
    EXPECT_EQ(sealed->size(), plain.size() + 28);
    EXPECT_EQ(sealed->find("Projekt"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(key_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // Read before unseal so that the comparison below shows a second use does not replace the key.
    auto key = razad_platform::read_file(key_file);

    auto back = unseal(*sealed);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, plain);
    EXPECT_EQ(razad_platform::read_file(key_file).value(), key.value());  // the key is kept

    // Two seals of the same bytes differ (fresh nonce); the empty text seals too.
    EXPECT_NE(seal(plain).value(), *sealed);
    EXPECT_EQ(unseal(seal("").value()).value(), "");
    EXPECT_EQ(razad_platform::seal_key_path().value(), key_file);
}

TEST_F(Seal, AnotherUsersKeyDoesNotUnseal) {
    auto sealed = seal("geheim");
    ASSERT_TRUE(sealed.ok());
    razad_test::TempDir other;
    ScopedEnv switched("LOCALAPPDATA", other.path().string());
    auto back = unseal(*sealed);
    ASSERT_FALSE(back.ok());
    // A foreign key and damaged data give the same message.
    EXPECT_EQ(back.error(), "Daten passen nicht zum Schlüssel dieses Benutzers oder sind beschädigt");
}

TEST_F(Seal, AlteredOrShortenedBlobsFail) {
    std::string sealed = seal("Messpunkte und Wände").value();
    // One flipped bit in the nonce, the ciphertext and the tag.
    for (std::size_t at : {std::size_t{0}, std::size_t{12}, sealed.size() - 1}) {
        std::string bad = sealed;
        bad[at] = static_cast<char>(bad[at] ^ 1);
        EXPECT_FALSE(unseal(bad).ok()) << at;
    }
    EXPECT_FALSE(unseal(sealed.substr(0, sealed.size() - 1)).ok());
    // An empty text already makes a blob of 28 bytes, so 27 are refused by length alone.
    auto short_blob = unseal(sealed.substr(0, 27));
    ASSERT_FALSE(short_blob.ok());
    EXPECT_EQ(short_blob.error(), "Daten unvollständig");
    EXPECT_FALSE(unseal(sealed + "x").ok());
}

TEST_F(Seal, DamagedKeyFileIsReportedAndKept) {
    // 7 bytes where a key has 32. The file must survive the failure, since a new key could not
    // open anything sealed under the old one.
    razad_test::write_text(key_file, "zu kurz");
    auto sealed = seal("x");
    ASSERT_FALSE(sealed.ok());
    EXPECT_NE(sealed.error().find("Schlüsseldatei beschädigt"), std::string::npos) << sealed.error();
    EXPECT_EQ(razad_platform::read_file(key_file).value(), "zu kurz");
}

TEST(SealWithoutFolder, FailsCleanly) {
    // All three variables are unset, so no fallback is left to find a folder.
    ScopedEnv a("LOCALAPPDATA", std::nullopt), b("XDG_DATA_HOME", std::nullopt), c("HOME", std::nullopt);
    auto sealed = seal("x");
    ASSERT_FALSE(sealed.ok());
    EXPECT_NE(sealed.error().find("Kein Ordner"), std::string::npos);
}

TEST_F(Seal, UnsealInPlaceBehindAPrefix) {
    std::string sealed = seal("Grundriss EG").value();
    std::string buffer = "KOPF\n" + sealed;
    // The offset 5 is the length of "KOPF\n". On success the prefix goes too, and the buffer holds
    // just the plain text.
    ASSERT_TRUE(razad_platform::unseal_in_place(buffer, 5).ok());
    EXPECT_EQ(buffer, "Grundriss EG");

    std::string altered = "KOPF\n" + sealed;
    altered.back() = static_cast<char>(altered.back() ^ 1);
    auto failed = razad_platform::unseal_in_place(altered, 5);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Daten passen nicht zum Schlüssel dieses Benutzers oder sind beschädigt");
    EXPECT_TRUE(altered.empty()) << "nothing of an unchecked plain text stays";

    std::string short_buffer = "KOPF\n" + sealed.substr(0, 27);
    EXPECT_EQ(razad_platform::unseal_in_place(short_buffer, 5).error(), "Daten unvollständig");
    EXPECT_TRUE(short_buffer.empty()) << "cleared on every failure";
    // The offset lies past the 4 bytes of the buffer; an unsigned 4 - 9 would wrap to a huge
    // length, so this must count as too short.
    std::string beyond = "KOPF";
    EXPECT_EQ(razad_platform::unseal_in_place(beyond, 9).error(), "Daten unvollständig");
}

// A key creation killed before its temporary file was removed leaves a copy of the key behind; the
// key is never written again, so the first use removes such copies once they are an hour old.
TEST_F(Seal, FirstUseRemovesStaleCopiesOfTheKey) {
    // Creates the key and uses up this folder's first use, so the copies written next are not
    // looked at yet.
    ASSERT_TRUE(seal("x").ok());
    const fs::path old_copy = key_file.parent_path() / ("seal." + std::string(32, 'e') + ".tmp");
    const fs::path young_copy = key_file.parent_path() / ("seal." + std::string(32, 'f') + ".tmp");
    for (const fs::path& p : {old_copy, young_copy}) razad_test::write_text(p, std::string(32, 'k'));
    fs::last_write_time(old_copy, fs::file_time_type::clock::now() - std::chrono::hours(2));

    // Another user's folder, then this one again: the key of each is looked after on its first use.
    razad_test::TempDir other;
    {
        ScopedEnv elsewhere{"LOCALAPPDATA", other.path().string()};
        ASSERT_TRUE(seal("y").ok());
    }
    // Work in the other folder leaves the copies in this one alone, however old.
    EXPECT_TRUE(fs::exists(old_copy));
    ASSERT_TRUE(seal("z").ok());
    EXPECT_FALSE(fs::exists(old_copy));
    EXPECT_TRUE(fs::exists(young_copy));
}
