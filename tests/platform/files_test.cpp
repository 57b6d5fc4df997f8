#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/support.h"

namespace fs = std::filesystem;
using razad_platform::read_file;
using razad_platform::write_file_atomic;

namespace {

// Names in `dir` other than `keep`.
std::vector<std::string> others(const fs::path& dir, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

TEST(Files, AtomicReplaceWritesAndReplaces) {
    razad_test::TempDir dir;
    fs::path target = dir / "neu" / "settings.json";
    ASSERT_TRUE(write_file_atomic(target, "{\"a\":1}").ok());
    ASSERT_TRUE(write_file_atomic(target, "{\"a\":2}", 0600).ok());
    EXPECT_EQ(read_file(target).value(), "{\"a\":2}");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(others(target.parent_path(), "settings.json").empty());
}

TEST(Files, FailedReplaceKeepsTheOldStateAndLeavesNoTemporaryFile) {
    razad_test::TempDir dir;
    // The target is a folder with content: the rename must fail and the folder stay as it was.
    fs::path target = dir / "offline";
    razad_test::write_text(target / "kopie.bin", "alt");
    auto st = write_file_atomic(target, "neu");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().rfind("Datei nicht schreibbar: " + target.string() + ": ", 0), 0u) << st.error();
    EXPECT_EQ(read_file(target / "kopie.bin").value(), "alt");
    EXPECT_TRUE(others(dir.path(), "offline").empty());

    // A parent that is a file: nothing can be created.
    razad_test::write_text(dir / "datei", "x");
    EXPECT_FALSE(write_file_atomic(dir / "datei" / "kind.json", "neu").ok());
    EXPECT_EQ(read_file(dir / "datei").value(), "x");
}

TEST(Files, ReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write into read-only folders";
    razad_test::TempDir dir;
    fs::path target = dir / "ro" / "wall_types.json";
    razad_test::write_text(target, "alt");
    fs::permissions(target.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(write_file_atomic(target, "neu").ok());
    EXPECT_EQ(read_file(target).value(), "alt");
    EXPECT_TRUE(others(target.parent_path(), "wall_types.json").empty());
}

TEST(Files, ReadFailureNamesTheFile) {
    razad_test::TempDir dir;
    auto r = read_file(dir / "fehlt.json");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Datei nicht lesbar: " + (dir / "fehlt.json").string() + ": ", 0), 0u) << r.error();
    EXPECT_EQ(razad_platform::random_hex(5).size(), 10u);
}
