/*
 * Checks whole-file reading and writing on a real file system. A replacing write first fills a
 * temporary sibling and then renames it over the target, so a failure at any tested point must
 * leave the old content in place. The tests therefore look at the target and also at what else
 * lies in its folder. Further checks cover the sibling names, the removal of old leftovers and the
 * write that refuses to replace anything.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "support/support.h"

namespace fs = std::filesystem;
using razad_platform::read_file;
using razad_platform::write_file_atomic;

namespace {

// Names in `dir` other than `keep`.
std::vector<std::string> others(const fs::path& dir, const std::string& keep) {
    // Folders and links are listed too, so an empty result means that `keep` is alone in `dir`.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    return names;
}

// Sets the soft and the hard limit together. An ordinary process cannot raise a hard limit again,
// so this is called only in the child process of the kill test.
void limit(int resource, rlim_t value) {
    const rlimit l{value, value};
    ::setrlimit(resource, &l);
}

}  // namespace

// The first write also has to create the folder `neu`. The second one replaces an existing file
// and must give it the requested mode.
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
    // `rfind` with position 0 tests for a prefix. The system's own reason follows it and is only
    // printed, not compared.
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
    // Without write permission on the folder no sibling can be created in it. The old file itself
    // stays writable, so the test also shows that the write does not fall back to overwriting it
    // in place.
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
    // Each byte becomes two hex digits.
    EXPECT_EQ(razad_platform::random_hex(5).size(), 10u);
}

// The last extension gives way to 32 random hex digits and `.tmp`; a dot in a folder name does not
// count as one. `P1.project` and `P1.plan-f-a1` therefore share the stem `P1.`.
TEST(Files, TemporarySiblingNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/c/offline/P1.project", "/c/offline/P1."},
        {"/c/offline/P1.plan-f-a1", "/c/offline/P1."},
        {"/c/update-anmeldung.bin", "/c/update-anmeldung."},
        {"/c/a.b/ohne", "/c/a.b/ohne."},
        {"relativ.json", "relativ."},
    };
    for (auto [target, stem] : cases) {
        std::string tmp = razad_platform::temp_sibling(target).string();
        ASSERT_EQ(tmp.size(), std::strlen(stem) + 32 + 4) << tmp;
        EXPECT_EQ(tmp.substr(0, std::strlen(stem)), stem);
        // The first character after the stem that is no hex digit must be the dot of `.tmp`. For
        // `relativ.json` the stem has 8 characters, the whole name 44, and the dot sits at index
        // 40.
        EXPECT_EQ(tmp.find_first_not_of("0123456789abcdef", std::strlen(stem)), tmp.size() - 4) << tmp;
        EXPECT_EQ(tmp.substr(tmp.size() - 4), ".tmp");
    }
    // Two writers of the same target must not get the same temporary file.
    EXPECT_NE(razad_platform::temp_sibling("a.b"), razad_platform::temp_sibling("a.b"));
}

TEST(Files, ReplaceInPiecesAndWhereItStops) {
    razad_test::TempDir dir;
    // The pieces are joined without separators and an empty one adds nothing: 6 + 0 + 8 + 2 = 16
    // bytes. The last piece needs its explicit length, because it starts with a zero byte.
    const std::string_view pieces[] = {"RAZAD-", "", "OFFLINE\n", std::string_view("\0x", 2)};
    ASSERT_FALSE(razad_platform::replace_file(dir / "a" / "b" / "P1.project", pieces));
    EXPECT_EQ(read_file(dir / "a" / "b" / "P1.project").value(), std::string("RAZAD-OFFLINE\n\0x", 16));

    razad_test::write_text(dir / "datei", "x");
    auto folder = razad_platform::replace_file(dir / "datei" / "P1.project", pieces);
    ASSERT_TRUE(folder);
    // The step tells how far the write got: here the parent folder could not be made, further down
    // the file could not be put in place.
    EXPECT_EQ(folder->step, razad_platform::ReplaceFailure::Folder);
    EXPECT_EQ(folder->err, ENOTDIR);

    auto write = razad_platform::replace_file(dir / "a", pieces);  // a folder with content
    ASSERT_TRUE(write);
    EXPECT_EQ(write->step, razad_platform::ReplaceFailure::Write);
    EXPECT_EQ(write->err, EISDIR);
    EXPECT_EQ(others(dir.path(), "a"), std::vector<std::string>{"datei"}) << "no temporary file left";

    std::string large(200'001, 'x');
    // A zero byte in the middle shows that the length, not a terminator, decides how much is
    // written and read.
    large[123'456] = '\0';
    ASSERT_TRUE(write_file_atomic(dir / "gross.bin", large).ok());
    EXPECT_EQ(razad_platform::read_bytes(dir / "gross.bin").value(), large);

    auto missing = razad_platform::read_bytes(dir / "fehlt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), std::strerror(ENOENT)) << "the cause alone";
}

// The result is 0 or an errno value. Any existing entry of that name gives EEXIST, including a
// file that the same function made just before.
TEST(Files, NewFileNeverReplacesWhatIsThere) {
    razad_test::TempDir dir;
    const std::string_view pieces[] = {"neu"};
    EXPECT_EQ(razad_platform::write_new_file(dir / "seal.key", pieces, 0600), 0);
    EXPECT_EQ(read_file(dir / "seal.key").value(), "neu");

    razad_test::write_text(dir / "alt.key", "alt");
    // The link points to nothing. Opening it for creation in the ordinary way would make `fehlt`,
    // which the last check rules out.
    fs::create_symlink(dir / "fehlt", dir / "link.key");
    for (const char* name : {"alt.key", "seal.key", "link.key"})
        EXPECT_EQ(razad_platform::write_new_file(dir / name, pieces, 0600), EEXIST) << name;
    EXPECT_EQ(read_file(dir / "alt.key").value(), "alt");
    EXPECT_FALSE(fs::exists(dir / "fehlt")) << "a link is not followed";
}

// A save killed before its rename leaves a temporary sibling with the data behind. The next write
// of that file removes such leftovers once nobody has written to them for an hour, and nothing
// else.
TEST(Files, NextWriteRemovesStaleTemporarySiblings) {
    razad_test::TempDir dir;
    const fs::path target = dir / "offline" / "P1.project";
    ASSERT_TRUE(write_file_atomic(target, "alt").ok());
    // The kill: the file-size limit stops the writing process with SIGXFSZ in the middle of its write.
    EXPECT_EXIT(
        {
            limit(RLIMIT_CORE, 0);
            limit(RLIMIT_FSIZE, 64 * 1024);
            (void)write_file_atomic(target, std::string(1 << 20, 'n'));
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");
    // The death test ran in a child process, so its limits do not apply here and only its files
    // remain. One leftover is expected, since the child died before it could rename or clean up.
    const std::vector<std::string> left = others(target.parent_path(), "P1.project");
    ASSERT_EQ(left.size(), 1u);
    const fs::path killed = target.parent_path() / left[0];
    // The child had 1 MiB to write, but the limit let only the first 64 KiB reach the file.
    EXPECT_EQ(fs::file_size(killed), 64u * 1024);
    EXPECT_EQ(read_file(target).value(), "alt");

    const auto now = fs::file_time_type::clock::now();
    // The time is set after the writing, because writing makes the file new again.
    auto place = [&](const std::string& name, std::chrono::minutes age) {
        razad_test::write_text(target.parent_path() / name, "x");
        fs::last_write_time(target.parent_path() / name, now - age);
    };
    const std::string hex(32, 'a');
    // Young enough for a writer to be at work on it.
    ASSERT_TRUE(write_file_atomic(target, "neu").ok());
    EXPECT_TRUE(fs::exists(killed)) << "a leftover of a few seconds may still be written";

    fs::last_write_time(killed, now - std::chrono::minutes(61));
    // Removal needs the stem of the target, exactly 32 lowercase hex digits, `.tmp` at the very
    // end and an age above one hour. Each row that is kept breaks one of these rules, such as 59
    // minutes of age or 31 digits.
    const struct {
        std::string name;
        std::chrono::minutes age;
        bool removed;
    } cases[] = {
        {"P1." + hex + ".tmp", std::chrono::minutes(24 * 60), true},
        {"P1.0123456789abcdef0123456789abcdef.tmp", std::chrono::minutes(61), true},  // a plan of the same copy
        {"P1." + std::string(32, 'b') + ".tmp", std::chrono::minutes(59), false},
        {"P2." + hex + ".tmp", std::chrono::minutes(24 * 60), false},
        {"P1." + std::string(32, 'A') + ".tmp", std::chrono::minutes(24 * 60), false},
        {"P1." + std::string(31, 'a') + ".tmp", std::chrono::minutes(24 * 60), false},
        {"P1." + hex + ".tmp.bak", std::chrono::minutes(24 * 60), false},
        {"xP1." + hex + ".tmp", std::chrono::minutes(24 * 60), false},
    };
    // The files are placed after the previous write, so only the next one meets them.
    for (const auto& c : cases) place(c.name, c.age);
    fs::create_directory(target.parent_path() / ("P1." + std::string(32, 'c') + ".tmp"));
    // A link to an old file is not the store's own.
    fs::create_symlink(target.parent_path() / ("P2." + hex + ".tmp"), target.parent_path() / ("P1." + std::string(32, 'd') + ".tmp"));

    ASSERT_TRUE(write_file_atomic(target, "neuer").ok());
    EXPECT_FALSE(fs::exists(killed));
    for (const auto& c : cases) EXPECT_EQ(fs::exists(target.parent_path() / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(target.parent_path() / ("P1." + std::string(32, 'c') + ".tmp")));
    // The link itself is new while the file behind it is a day old, so judging the age through the
    // link would make it look stale. `is_symlink` looks at the entry itself.
    EXPECT_TRUE(fs::is_symlink(target.parent_path() / ("P1." + std::string(32, 'd') + ".tmp")));
    EXPECT_EQ(read_file(target).value(), "neuer");
}
