// GCC 12 takes the optional text of a copy made in a test for uninitialised where it is assigned
// through the copy's state; it is initialised.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "app/sync/offline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "shared/hash.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "support/support.h"

namespace fs = std::filesystem;
namespace offline = veriroz_razad::offline;
using namespace std::string_literals;
using namespace razad_shared::model;
using offline::OfflineProject;
using offline::OfflineStore;
using razad_shared::delta::ElemKind;
using razad_test::ScopedEnv;

namespace {

// Only three fields are set and the rest keep the model's defaults, so two floors made with the
// same arguments compare equal. The reconcile test compares whole floor lists on that ground.
Floor floor(std::string id, std::string name, bool has_plan = false) {
    Floor f;
    f.id = std::move(id), f.name = std::move(name), f.has_plan = has_plan;
    return f;
}

// The two numbers are x1 and y2, not a start point: wall("w1", 0.1, 0.2) has x1 = 0.1 and y2 =
// 0.2, while y1 and x2 keep the model's defaults. Without the last argument the wall names no
// floor.
Wall wall(std::string id, double x1, double y2, std::optional<std::string> floor_id = std::nullopt) {
    Wall w;
    w.id = std::move(id), w.x1 = x1, w.y2 = y2, w.floor_id = std::move(floor_id);
    return w;
}

// Position and note are fixed, with a non-empty note so that the round trips carry that field too.
MeasurementPoint point(std::string id, std::string label) {
    MeasurementPoint p;
    p.id = std::move(id), p.label = std::move(label), p.x = 0.3, p.y = 0.4, p.note = "Treppenhaus";
    return p;
}

// The one answer for every file that has the sealed header but does not open: cut short,
// lengthened, altered, or sealed under another user's key. The tests compare the whole text, so
// the wording is part of what they hold fast.
constexpr const char* kForeign = "Entschlüsseln fehlgeschlagen (anderer Windows-Benutzer?)";

// A temporary APPDATA and LOCALAPPDATA (the user's key lives there) and the store of one user.
class Offline : public ::testing::Test {
protected:
    // The order of these members matters, since they are initialised from top to bottom: the
    // folder must exist before the variables point into it, and both variables must be set before
    // the store is opened. They go in reverse, so the environment is restored before the folder is
    // deleted.
    razad_test::TempDir tmp;
    ScopedEnv appdata{"APPDATA", (tmp / "roaming").string()};
    ScopedEnv local{"LOCALAPPDATA", (tmp / "local").string()};
    // The folder is worked out here from APPDATA, once. A test that changes the environment later
    // still works on this folder through the store, while the key follows the environment of the
    // moment.
    OfflineStore store = OfflineStore::open("https://razad.example.ch", "anna").value();

    // A copy with two floors, a wall on each kind of floor reference (none and "f-1"), a point and
    // a changed plan. The stamp is a parameter because lists are sorted by it; the thread test
    // also uses it to carry a version.
    static OfflineProject copy_of(std::string id, std::string updated_at = "2024-05-01T10:00:00Z") {
        OfflineProject c;
        c.project.id = std::move(id);
        c.project.name = "Überbauung „Sonnenhalde“";
        c.project.updated_at = std::move(updated_at);
        c.project.floors = {floor("main", "EG", true), floor("f-1", "OG", true)};
        c.project.walls = {wall("w1", 0.1, 0.2), wall("w2", 0.5, 1, "f-1")};
        c.project.points = {point("p1", "M1")};
        c.checked_out_at = "2024-05-01T09:00:00Z";
        c.client_api = 24;
        c.changed_plans = {"f-1"};
        return c;
    }

    // Names in a folder, in the folder's own order.
    static std::vector<std::string> names(const fs::path& dir) {
        // The order of a directory_iterator is unspecified, so a test that expects several names
        // sorts them first. The list test takes the raw order on purpose, to compare it with the
        // order of equal stamps.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }

    // Reduces copies to their ids in the order given, so that one comparison checks both which
    // copies were listed and how they were sorted.
    static std::vector<std::string> ids(const std::vector<OfflineProject>& copies) {
        std::vector<std::string> out;
        for (const auto& c : copies) out.push_back(c.project.id);
        return out;
    }
};

}  // namespace

// Fixes the bytes of a sealed file: a 22-byte header line, 28 bytes of nonce and tag, then as many
// bytes as the content has. An empty content gives a file of 50 bytes, the second one with its 14
// bytes gives 64.
TEST_F(Offline, SealedFileLayoutAndRoundTrip) {
    // Neither of the two folders exists yet, so the write has to create the whole path.
    fs::path target = tmp / "neu" / "tief" / "update-anmeldung.bin";
    // The s suffix keeps the zero byte inside the second content; a plain literal would end there.
    // The second round writes over the file of the first, so replacing is covered as well.
    for (std::string content : {""s, "Sitzung \"A\"\n\0\xff"s}) {
        ASSERT_TRUE(offline::write_sealed(target, content).ok());
        std::string file = razad_platform::read_file(target).value();
        EXPECT_EQ(file.substr(0, 22), "RAZAD-OFFLINE-1-DPAPI\n");
        EXPECT_EQ(file.size(), 22 + 28 + content.size()) << "nonce and tag follow the header, also for no content";
        // The plain text must not be found in the file. For the empty content this says little,
        // for the second it shows that the body is not stored as it was given.
        EXPECT_EQ(file.find("Sitzung"), std::string::npos);
        EXPECT_EQ(offline::read_sealed(target).value(), content);
        EXPECT_EQ(offline::read_sealed_strict(target).value(), content);
    }
    EXPECT_EQ(names(target.parent_path()), std::vector<std::string>{"update-anmeldung.bin"})
        << "no temporary file left";
    struct stat st {};
    // The mask drops the bits for the file type, which stat reports in the same field. What
    // remains must be 0600: the owner reads and writes, group and others get nothing.
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Sealing and opening also work on bytes alone, without a file and its header line.
    EXPECT_EQ(offline::protect::open(offline::protect::seal("x")->data).value(), "x");
}

// Runs damaged, foreign and unprotected files through both readers. read_sealed accepts the sealed
// and the plain header and tells an unknown format from a body that does not open;
// read_sealed_strict accepts the sealed header alone and gives one refusal for everything else.
// Headers are compared byte by byte: other case, a CRLF ending, a byte order mark in front or a
// missing line end make the format unknown.
TEST_F(Offline, UnreadableSealedFiles) {
    ASSERT_TRUE(offline::write_sealed(tmp / "ok.bin", "Wände").ok());
    std::string sealed = razad_platform::read_file(tmp / "ok.bin").value();
    std::string flipped_tag = sealed;
    // Changes a single bit of the last byte. The length stays right, so it is the check of the
    // content that has to refuse the file.
    flipped_tag.back() = static_cast<char>(flipped_tag.back() ^ 0x01);
    std::string flipped_body = sealed;
    // Changes one bit twelve bytes behind the header. The file is 22 + 28 + 6 = 56 bytes long, as
    // the ä takes two bytes, so this lies well inside what follows the header.
    flipped_body[22 + 12] = static_cast<char>(flipped_body[22 + 12] ^ 0x80);
    const std::string strict_refusal = "Datei nicht mit dem Windows-Konto verschlüsselt";
    struct Case {
        std::string bytes;
        std::string error;  // empty: reads as "Wände" (or nothing for the bare plain header)
        std::string strict_error;
    } cases[] = {
        {sealed, "", ""},
        {"RAZAD-OFFLINE-1-PLAIN\nWände", "", strict_refusal},
        {"RAZAD-OFFLINE-1-PLAIN\n", "", strict_refusal},
        {"RAZAD-OFFLINE-1-DPAPI", "Unbekanntes Dateiformat", strict_refusal},  // 21 bytes
        {"RAZAD-OFFLINE-1-PLAI", "Unbekanntes Dateiformat", strict_refusal},
        {"", "Unbekanntes Dateiformat", strict_refusal},
        {"RAZAD-OFFLINE-1-DPAPI\r\n" + sealed.substr(22), "Unbekanntes Dateiformat", strict_refusal},
        {"razad-offline-1-dpapi\n" + sealed.substr(22), "Unbekanntes Dateiformat", strict_refusal},
        {"\xEF\xBB\xBF" + sealed, "Unbekanntes Dateiformat", strict_refusal},
        {"RAZAD-OFFLINE-1-DPAPI\n", kForeign, kForeign},
        {sealed.substr(0, sealed.size() - 1), kForeign, kForeign},
        {sealed + "x", kForeign, kForeign},
        {flipped_tag, kForeign, kForeign},
        {flipped_body, kForeign, kForeign},
    };
    // Each round writes the same file anew and reads it both ways, so the two answers belong to
    // the same bytes.
    for (const auto& c : cases) {
        razad_test::write_text(tmp / "case.bin", c.bytes);
        auto read = offline::read_sealed(tmp / "case.bin");
        auto strict = offline::read_sealed_strict(tmp / "case.bin");
        if (c.error.empty()) {
            ASSERT_TRUE(read.ok()) << c.bytes << ": " << read.error();
            // The two plain cases are told apart by length: the bare header is exactly 22 bytes
            // and reads as empty content, anything longer that reads holds "Wände".
            EXPECT_EQ(*read, c.bytes.size() > 22 ? "Wände" : "") << c.bytes;
        } else {
            EXPECT_EQ(read.ok() ? "(gelesen)" : read.error(), c.error) << c.bytes;
        }
        EXPECT_EQ(strict.ok() ? "" : strict.error(), c.strict_error) << c.bytes;
    }
    // A file that is not there gives the system's own text, not the one for an unknown format, so
    // a caller can tell absent from unreadable.
    EXPECT_EQ(offline::read_sealed(tmp / "fehlt.bin").error(), std::strerror(ENOENT));
}

// The copies stay in place and only the key changes. Whatever needs the content then answers with
// nothing, whatever goes by file names still answers, and nothing is deleted: once the key is
// back, the copy reads as before.
TEST_F(Offline, AnotherUsersKeyCannotOpenTheCopies) {
    OfflineProject copy = copy_of("P1");
    ASSERT_TRUE(store.save(copy).ok());
    ASSERT_TRUE(store.save_floor_plan("P1", "main", "PNG").ok());
    ASSERT_TRUE(store.save_map("P1", "JPEG").ok());
    {
        razad_test::TempDir other;
        // Points the key's place at an empty folder. This is declared after the other folder, so
        // at the end of the block the variable is restored first and the folder deleted
        // afterwards.
        ScopedEnv switched("LOCALAPPDATA", other.path().string());
        EXPECT_EQ(offline::read_sealed(*store.file("P1", "project")).error(), kForeign);
        EXPECT_EQ(store.count(), 1u) << "counted without reading";
        EXPECT_TRUE(store.list().empty());
        EXPECT_FALSE(store.load("P1"));
        EXPECT_FALSE(store.load_floor_plan("P1", "main"));
        EXPECT_FALSE(store.load_map("P1"));
        // Asks whether the file is there, not whether it opens. A true answer here therefore does
        // not promise that load_floor_plan returns a plan.
        EXPECT_TRUE(store.has_floor_plan("P1", "main"));
    }
    EXPECT_EQ(store.load("P1"), copy) << "the owner still reads it";
}

TEST_F(Offline, FailedWritesKeepTheOldFile) {
    // A bare file name has no parent folder to create or to write a temporary file in, so it is
    // refused before anything is written.
    EXPECT_EQ(offline::write_sealed("P1.project", "x").error(), "Ungültiger Pfad");

    // A regular file stands where the folder should be, so creating the folder fails with ENOTDIR,
    // and its text is appended to the message.
    razad_test::write_text(tmp / "datei", "x");
    auto no_folder = offline::write_sealed(tmp / "datei" / "P1.project", "x");
    EXPECT_EQ(no_folder.error(), "Offline-Ordner nicht anlegbar: "s + std::strerror(ENOTDIR));

    // The target is a folder with content: the rename fails, the folder stays, no temporary file.
    razad_test::write_text(tmp / "ziel" / "P1.project" / "alt", "alt");
    auto no_rename = offline::write_sealed(tmp / "ziel" / "P1.project", "x");
    ASSERT_FALSE(no_rename.ok());
    // rfind with position 0 tests for a prefix. The rest of the message is left open and only
    // printed if the check fails.
    EXPECT_EQ(no_rename.error().rfind("Offline speichern fehlgeschlagen: ", 0), 0u) << no_rename.error();
    EXPECT_EQ(names(tmp / "ziel"), std::vector<std::string>{"P1.project"});
    EXPECT_EQ(razad_platform::read_file(tmp / "ziel" / "P1.project" / "alt").value(), "alt");
}

TEST_F(Offline, LocalIdsAndPlanFileNames) {
    std::string a = offline::new_local_id(), b = offline::new_local_id();
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b}) {
        // The prefix has 6 characters and the UUID 36, which makes 42. The version digit stands
        // behind "xxxxxxxx-xxxx-", 14 characters into the UUID, hence index 6 + 14 below.
        EXPECT_EQ(id.size(), 42u);
        EXPECT_EQ(id.substr(0, 6), "local-");
        EXPECT_EQ(id[6 + 14], '4') << "version 4";
        EXPECT_TRUE(offline::is_local_id(id));
        // The id must pass the store's rule for project ids, otherwise a project created offline
        // could not be saved.
        EXPECT_TRUE(store.file(id, "project").ok()) << "a local id names files";
    }
    const std::pair<const char*, bool> local_cases[] = {
        {"local-", true}, {"local", false}, {"Local-1", false}, {"local-x", true}, {"xlocal-", false}, {"", false}};
    // Only the prefix decides, with its hyphen and in lower case: the bare "local-" counts,
    // "Local-1" and "xlocal-" do not. Nothing checks that a UUID follows.
    for (auto [id, local] : local_cases) EXPECT_EQ(offline::is_local_id(id), local) << id;

    // The floor "main" has the short ending "plan", others get "plan-" and their id. An id may
    // have 1 to 64 characters; underscore, dot, slash and umlaut are refused, which keeps a floor
    // id from leading out of the folder. An empty second value means refused. "Main" is a floor of
    // its own, since case counts.
    const std::pair<std::string, std::string> ext_cases[] = {
        {"main", "plan"},
        {"f-0a1b2c3d4e5f", "plan-f-0a1b2c3d4e5f"},
        {"Main", "plan-Main"},
        {std::string(64, 'a'), "plan-" + std::string(64, 'a')},
        {std::string(65, 'a'), ""},
        {"", ""},
        {"f_1", ""},
        {"f.1", ""},
        {"..", ""},
        {"f/1", ""},
        {"Küche", ""},
    };
    for (const auto& [floor, ext] : ext_cases) {
        auto got = offline::plan_ext(floor);
        EXPECT_EQ(got.ok() ? *got : got.error(), ext.empty() ? "Ungültige Etage: " + floor : ext) << floor;
    }
}

// The folder's name is a hash of server and user, joined by a bar after both were trimmed and
// lower-cased. Two spellings of one login must lead to the same folder, or the user would not find
// the copies made under the other spelling; another server, path, scheme or user must lead to a
// different one.
TEST_F(Offline, StoreFolderPerServerAndUser) {
    fs::path base = tmp / "roaming" / "VeRiroz Razad" / "offline";
    EXPECT_EQ(store.dir(), base / razad_shared::hash::fnv1a_hex("https://razad.example.ch|anna"));
    // The expected name is written out and not computed, so a change to the hash or to the
    // normalising shows up here. Such a change would leave existing copies behind in folders
    // nobody opens.
    EXPECT_EQ(OfflineStore::open("https://razad.example.ch", "anna m\xC3\xBCller")->dir(), base / "6bfee6691297ae2c");
    EXPECT_FALSE(fs::exists(tmp / "roaming")) << "opening creates nothing";

    // Trimming covers the no-break space and the em space, given here as their UTF-8 bytes,
    // besides tab and line feed. More than one slash at the server's end is dropped as well.
    const std::pair<const char*, const char*> same[] = {
        {"  HTTPS://Razad.Example.CH/ ", "\tANNA "},
        {"https://razad.example.ch//", "Anna"},
        {"\xC2\xA0https://razad.example.ch\n", " anna\xE2\x80\x83"},
    };
    for (auto [server, user] : same) EXPECT_EQ(OfflineStore::open(server, user)->dir(), store.dir()) << server << user;
    // What must stay apart: the scheme and a path behind the host belong to the server's identity,
    // and only slashes at the very end are ignored.
    const std::pair<const char*, const char*> other[] = {
        {"https://razad2.example.ch", "anna"},
        {"https://razad.example.ch", "beat"},
        {"https://razad.example.ch/api", "anna"},
        {"http://razad.example.ch", "anna"},
    };
    for (auto [server, user] : other) EXPECT_NE(OfflineStore::open(server, user)->dir(), store.dir()) << server << user;
    // Lower-casing has to work beyond ASCII: Ü and ü give the same folder.
    EXPECT_EQ(OfflineStore::open("https://RAZAD.example.ch", "ANNA MÜLLER")->dir(),
              OfflineStore::open("https://razad.example.ch", "anna müller")->dir());

    EXPECT_EQ(store.cache_store().dir(), store.dir() / "cache");

    // With none of the three variables set there is no place for a store, and open reports that
    // instead of falling back to some folder. The fixture's own value for APPDATA comes back when
    // these go out of scope.
    ScopedEnv a("APPDATA", std::nullopt), b("XDG_CONFIG_HOME", std::nullopt), c("HOME", std::nullopt);
    EXPECT_FALSE(OfflineStore::open("https://razad.example.ch", "anna"));
}

TEST_F(Offline, ProjectIdsThatCannotNameFilesAreRefused) {
    // 80 characters is the longest project id that is taken; the loop below starts with 81.
    const std::string ok80(80, 'a');
    ASSERT_TRUE(store.save(copy_of(ok80)).ok());
    EXPECT_EQ(store.load(ok80)->project.id, ok80);

    // An id becomes part of a file name, so every operation has to check it. The writing ones
    // answer the refusal with the id in it, the reading ones false or nothing, and the removing
    // ones return without a word. An id such as "../P1" would otherwise reach files beside the
    // store's folder.
    for (std::string id : {std::string(81, 'a'), ""s, "a_b"s, "a.b"s, ".."s, "../P1"s, "a/b"s, "Küche"s, "a b"s}) {
        std::string refusal = "Ungültige Projekt-ID: " + id;
        EXPECT_EQ(store.save(copy_of(id)).error(), refusal);
        EXPECT_EQ(store.save_floor_plan(id, "main", "PNG").error(), refusal);
        EXPECT_EQ(store.save_map(id, "PNG").error(), refusal);
        EXPECT_EQ(store.file(id, "project").error(), refusal);
        EXPECT_FALSE(store.load(id));
        EXPECT_FALSE(store.load_floor_plan(id, "main"));
        EXPECT_FALSE(store.load_map(id));
        EXPECT_FALSE(store.has_floor_plan(id, "main"));
        EXPECT_FALSE(store.has_map(id));
        store.remove(id);
        store.remove_floor_plan(id, "main");
    }
    // A refused floor id comes first; the reading side only answers false or none.
    EXPECT_EQ(store.save_floor_plan(ok80, "../x", "PNG").error(), "Ungültige Etage: ../x");
    // Both ids are bad here, and the answer names the floor: its check comes before the one of the
    // project id.
    EXPECT_EQ(store.save_floor_plan("a.b", "a_b", "PNG").error(), "Ungültige Etage: a_b");
    EXPECT_FALSE(store.has_floor_plan(ok80, "a_b"));
    EXPECT_FALSE(store.load_floor_plan(ok80, "a_b"));
    // After all the refusals the folder holds the one good copy, and the folder above holds
    // nothing but this store. So no refused id left a file in either place.
    EXPECT_EQ(names(store.dir()), std::vector<std::string>{ok80 + ".project"});
    EXPECT_EQ(names(store.dir().parent_path()), std::vector<std::string>{store.dir().filename().string()});
}

// One project is up to four kinds of file side by side, told apart by the ending: the copy, the
// main plan, a plan for each further floor and the map. Each is written, read, replaced and
// removed by itself.
TEST_F(Offline, CopyWithPlansAndMapRoundTrips) {
    EXPECT_TRUE(store.list().empty());
    EXPECT_EQ(store.count(), 0u);
    EXPECT_FALSE(store.load("P1"));

    OfflineProject copy = copy_of("P1");
    // Takes the hashes of the present lists along with the number, so the round trip covers a
    // filled base.
    copy.set_base(41);
    copy.push_problem = "Verbindung fehlgeschlagen: Zeitüberschreitung";
    // The plans are opaque bytes to the store. Zero bytes, a run of a thousand of them here, and
    // bytes that are no UTF-8 must come back unchanged.
    std::string plan_main = "\x89PNG\r\n\x1a\n"s + std::string(1000, '\0');
    std::string plan_f1 = "RIFF....WEBPVP8 "s + "\xff\x00\x01"s;
    ASSERT_TRUE(store.save(copy).ok());
    ASSERT_TRUE(store.save_floor_plan("P1", "main", plan_main).ok());
    ASSERT_TRUE(store.save_floor_plan("P1", "f-1", plan_f1).ok());
    ASSERT_TRUE(store.save_map("P1", "\xff\xd8\xff").ok());

    std::vector<std::string> files = names(store.dir());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"P1.map", "P1.plan", "P1.plan-f-1", "P1.project"}));
    EXPECT_EQ(store.load("P1"), copy);
    EXPECT_EQ(store.list(), std::vector<OfflineProject>{copy});
    EXPECT_EQ(store.count(), 1u);
    EXPECT_EQ(store.load_floor_plan("P1", "main"), plan_main);
    EXPECT_EQ(store.load_floor_plan("P1", "f-1"), plan_f1);
    EXPECT_EQ(store.load_map("P1"), "\xff\xd8\xff");
    EXPECT_TRUE(store.has_floor_plan("P1", "f-1"));
    EXPECT_FALSE(store.has_floor_plan("P1", "f-2"));
    EXPECT_TRUE(store.has_map("P1"));

    // Saving again replaces; removing one plan leaves the rest.
    copy.floor_changed = true;
    ASSERT_TRUE(store.save(copy).ok());
    EXPECT_TRUE(store.load("P1")->floor_changed);
    store.remove_floor_plan("P1", "f-1");
    EXPECT_FALSE(store.has_floor_plan("P1", "f-1"));
    EXPECT_TRUE(store.has_floor_plan("P1", "main"));

    // A plan "file" that is a folder is no plan.
    fs::create_directories(store.dir() / "P2.map");
    EXPECT_FALSE(store.has_map("P2"));
    EXPECT_FALSE(store.load_map("P2"));
}

// A copy of tens of megabytes is parsed where it was read and unsealed, apart from the small
// texts: it reads back whole, sealed or in the unprotected form, and a damaged one is left out.
TEST_F(Offline, LargeCopiesReadBackWhole) {
    // Every round uses the file of this one project, so each case replaces the one before, and the
    // damaged one comes last.
    OfflineProject big = copy_of("GROSS");
    for (int i = 0; i < 20000; ++i) {
        big.project.walls.push_back(wall("w-" + std::to_string(i), i * 1e-4, 0.5));
        big.project.walls.back().wall_type = "typ-" + std::string(900, 'm');
    }
    big.set_base(7);
    const std::string text = razad_shared::json::compact(big);
    // Makes sure the copy is as large as the test needs: each of the 20000 walls carries a
    // wall_type of 904 bytes, about 18.1 million bytes in all, against a limit of 16 x 1048576 =
    // 16777216.
    ASSERT_GT(text.size(), std::size_t{16} << 20);
    struct Case {
        const char* name;
        std::string file;  // empty: as the store saves it
        bool reads;
    } cases[] = {{"sealed", "", true},
                 {"unprotected", "RAZAD-OFFLINE-1-PLAIN\n" + text, true},
                 {"unprotected, cut short", "RAZAD-OFFLINE-1-PLAIN\n" + text.substr(0, text.size() / 2), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty())
            ASSERT_TRUE(store.save(big).ok());
        else
            razad_test::write_text(*store.file("GROSS", "project"), c.file);
        std::optional<OfflineProject> loaded = store.load("GROSS");
        ASSERT_EQ(loaded.has_value(), c.reads);
        if (loaded) {
            // Compares inside EXPECT_TRUE, since EXPECT_EQ would print both copies on a mismatch,
            // which means tens of megabytes.
            EXPECT_TRUE(*loaded == big);
        }
        std::vector<OfflineProject> listed = store.list();
        // The folder holds one file in each round, so a damaged copy shows as an empty list, not
        // as an error for the whole listing.
        ASSERT_EQ(listed.size(), c.reads ? 1u : 0u);
        if (c.reads) {
            EXPECT_TRUE(listed.front() == big);
        }
    }
}

TEST_F(Offline, ListSkipsWhatIsNoReadableCopyAndSortsNewestFirst) {
    // Stamps are compared as text, newest first. B leads; A, D and F are equal; E lacks the Z and,
    // being a prefix of theirs, sorts behind them; L, written further down, is from April; C with
    // its empty stamp comes last.
    const char* stamps[][2] = {{"A", "2024-05-01T10:00:00Z"}, {"B", "2024-05-03T08:00:00Z"},
                               {"C", ""},
                               {"D", "2024-05-01T10:00:00Z"}, {"E", "2024-05-01T10:00:00"},
                               {"F", "2024-05-01T10:00:00Z"}};
    for (auto [id, at] : stamps) ASSERT_TRUE(store.save(copy_of(id, at)).ok());
    // Entries that are no readable copy.
    fs::path dir = store.dir();
    razad_test::write_text(dir / "bad.project", "RAZAD-OFFLINE-1-DPAPI\n" + std::string(40, 'x'));
    razad_test::write_text(dir / "strange.project", "kein Format");
    // This one opens and is valid JSON, but has no project in it, so it fails only when the copy
    // is parsed.
    ASSERT_TRUE(offline::write_sealed(dir / "json.project", R"({"is_new":true})").ok());
    fs::create_directories(dir / "folder.project");
    razad_test::write_text(dir / ".project", "RAZAD-OFFLINE-1-PLAIN\n{}");
    razad_test::write_text(dir / "G.projects", "");
    razad_test::write_text(dir / "A.0123456789abcdef0123456789abcdef.tmp", "halb");
    ASSERT_TRUE(store.save_floor_plan("H", "main", "PNG").ok());  // a plan without a copy
    // The cache is a folder inside the store's own. Its copy K must not turn up in the outer list.
    ASSERT_TRUE(store.cache_store().save(copy_of("K")).ok());
    // An unprotected copy is read too.
    razad_test::write_text(dir / "L.project",
                           "RAZAD-OFFLINE-1-PLAIN\n" + razad_shared::json::compact(copy_of("L", "2024-04-01")));

    // The count goes by names and opens nothing, so it may be higher than the number of copies
    // listed: 11 here against 7.
    EXPECT_EQ(store.count(), 11u) << "A to F, L and the four unreadable copy names";
    // Equal stamps keep the folder's order.
    std::vector<std::string> same;
    // Takes the order of the three equal copies from the folder itself, as it differs between file
    // systems. The expectation holds only if the sorting is stable.
    for (const std::string& name : names(dir))
        if (name == "A.project" || name == "D.project" || name == "F.project") same.push_back(name.substr(0, 1));
    std::vector<std::string> expected{"B"};
    expected.insert(expected.end(), same.begin(), same.end());
    expected.insert(expected.end(), {"E", "L", "C"});
    EXPECT_EQ(ids(store.list()), expected);

    // The cache sub-store has the same layout and operations.
    EXPECT_EQ(ids(store.cache_store().list()), std::vector<std::string>{"K"});
    EXPECT_EQ(store.cache_store().count(), 1u);
}

// "P10" begins with "P1", so removing by a bare prefix would take the other project's files along.
// The name has to match up to the dot.
TEST_F(Offline, RemoveDeletesOnlyThatProjectsFiles) {
    for (const char* id : {"P1", "P10"}) {
        ASSERT_TRUE(store.save(copy_of(id)).ok());
        for (const char* floor : {"main", "f-1", "f-2"}) ASSERT_TRUE(store.save_floor_plan(id, floor, "PNG").ok());
        ASSERT_TRUE(store.save_map(id, "JPEG").ok());
    }
    ASSERT_TRUE(store.cache_store().save(copy_of("P1")).ok());
    // A temporary file just written may belong to a save still running in another thread or
    // program, so remove leaves it. The one two hours old is nobody's any more and goes with the
    // project.
    razad_test::write_text(store.dir() / "P1.0123456789abcdef0123456789abcdef.tmp", "halb");
    // Left by a save killed two hours ago.
    const fs::path stale = store.dir() / "P1.fedcba9876543210fedcba9876543210.tmp";
    razad_test::write_text(stale, "halb");
    // The time is set after the content, because writing would set it to the present again.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
    ASSERT_TRUE(store.save_floor_plan("P2", "main", "PNG").ok());

    store.remove("P1");
    store.remove("P2");  // only a plan, no copy
    store.remove("P3");  // nothing at all
    std::vector<std::string> left = names(store.dir());
    std::sort(left.begin(), left.end());
    // Of P1 only the fresh temporary file is left, P2's lone plan is gone too, and P10 and the
    // cache folder are untouched.
    EXPECT_EQ(left, (std::vector<std::string>{"P1.0123456789abcdef0123456789abcdef.tmp", "P10.map", "P10.plan",
                                              "P10.plan-f-1", "P10.plan-f-2", "P10.project", "cache"}));
    EXPECT_TRUE(store.cache_store().load("P1")) << "the kept copy stays";
}

// The headers must agree with what list gives: same copies, same order, same state, and the same
// ones left out. The expectation is built from list itself, so the two ways of reading cannot
// drift apart unnoticed.
TEST_F(Offline, HeadersAreTheListedCopiesWithoutTheirPlan) {
    OfflineProject rich = copy_of("A", "2024-05-03T08:00:00Z");
    // Values that differ from the defaults, so that a field the header fails to read shows up in
    // the comparison below.
    rich.floor_changed = rich.auto_ = rich.cached = true;
    rich.push_problem = "Ungültig (422)";
    rich.project.threshold_dbm = -72;
    rich.set_base(7);
    ASSERT_TRUE(store.save(rich).ok());
    ASSERT_TRUE(store.save(copy_of("B")).ok());
    // As an earlier program version wrote it, unprotected; and one that is no copy.
    razad_test::write_text(store.dir() / "C.project",
                           "RAZAD-OFFLINE-1-PLAIN\n" + razad_shared::json::compact(copy_of("C", "2024-04-01")));
    ASSERT_TRUE(offline::write_sealed(store.dir() / "json.project", R"({"is_new":true})").ok());

    std::vector<offline::CopyHeader> whole;
    for (const OfflineProject& c : store.list()) whole.emplace_back(c);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(store.headers(), whole) << "the same copies in the same order, each with its state";
    const offline::CopyHeader header = store.headers().front();
    EXPECT_EQ(header, offline::CopyHeader(rich));
    EXPECT_EQ(header.project.floors, rich.project.floors) << "what the plans that go up are looked up by";
    EXPECT_EQ(header.push_problem, rich.push_problem);
}

// A copy's header reads exactly where the whole copy reads: a copy that lacks what only the whole
// project holds is not listed (opening it would fail, and its changes would be pushed in vain);
// one given in the array form is listed, and opens.
TEST_F(Offline, HeadersAreReadWhereTheWholeCopyIsRead) {
    // The closing brace is missing on purpose: each case either closes the project or first
    // appends walls or other keys to it.
    const std::string project = R"({"id":"ID","name":"N","customer_name":"C","address":"A","inspector":"I",)"
                                R"("description":"D","created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-0ZZ")";
    struct Case {
        const char* name;
        std::string copy;  // ID and ZZ: the copy's id and its day
        bool reads;
    } cases[] = {
        {"a project with only the values of its header",
         R"({"project":{"id":"ID","name":"N","updated_at":"2024-01-0ZZ"},"floor_changed":true,"client_api":99})",
         false},
        {"a project in the array form",
         R"({"project":["ID","N","C","A","I","D",[],[],false,"2024-01-01T00:00:00Z","2024-01-0ZZ"]})", true},
        {"a copy in the array form", "[" + project + "},false,true]", true},
        {"a wall that is no wall", R"({"project":)" + project + R"(,"walls":[{"id":"w1"}]}})", false},
        {"a base entry of two values", R"({"project":)" + project + R"(},"base_seq":3,"base_hashes":[["wall","w1"]]})",
         false},
        {"a key given twice", R"({"project":)" + project + R"(},"cached":false,"cached":true})", false},
        {"a key of a newer version", R"({"project":)" + project + R"(,"rooms":[1]},"future":{}})", true},
    };
    // Collects the ids that are expected to be listed, in the order of the list; with the cases
    // above it ends as P7, P3, P2.
    std::vector<std::string> readable;
    int day = 1;
    for (const Case& c : cases) {
        const std::string id = "P" + std::to_string(day);
        std::string text = c.copy;
        // Each placeholder is replaced once, at its first place. For the first case ZZ becomes
        // "1T00:00:00Z", which completes the stamp to 2024-01-01T00:00:00Z. The stamp has room for
        // one digit, so the table can hold at most nine cases.
        text.replace(text.find("ID"), 2, id);
        text.replace(text.find("ZZ"), 2, std::to_string(day++) + "T00:00:00Z");
        ASSERT_TRUE(offline::write_sealed(store.dir() / (id + ".project"), text).ok()) << c.name;
        // Later cases have later days and the list is newest first, so each readable one goes to
        // the front.
        if (c.reads) readable.insert(readable.begin(), id);  // newest first
        EXPECT_EQ(store.load(id).has_value(), c.reads) << c.name;
    }
    const offline::CopyHeaders headers = store.headers();
    std::vector<offline::CopyHeader> whole;
    for (const OfflineProject& c : store.list()) whole.emplace_back(c);
    EXPECT_EQ(std::vector<offline::CopyHeader>(headers), whole);
    std::vector<std::string> listed;
    for (const offline::CopyHeader& h : headers) {
        listed.push_back(h.project.id);
        // What is listed must also open: the whole copy is loaded through the headers by the id
        // that the header shows.
        EXPECT_TRUE(headers.load(store, h.project.id)) << h.project.id;
    }
    EXPECT_EQ(listed, readable);
}

// The store finds a copy by its project's id in the file's name: a file is read as a copy only
// where the store keeps the copy it holds, so a file renamed or copied over by hand is neither
// listed nor loaded as the project of its name.
TEST_F(Offline, ACopyIsReadOnlyFromTheFileOfItsProject) {
    struct Case {
        const char* file;  // the name before ".project"
        const char* holds;  // the project id inside
        bool reads;
    } cases[] = {
        {"p1", "p1", true},
        {"p2", "p3", false},  // copied over by hand
        {"P4", "p4", false},  // names differ in case
        {"p.5", "p.5", false},  // an id that names no copy file
    };
    for (const Case& c : cases) {
        OfflineProject copy = copy_of(c.holds);
        // Written past the store, because save takes the file's name from the project's id and
        // could not produce a mismatch.
        ASSERT_TRUE(offline::write_sealed(store.dir() / (std::string(c.file) + ".project"),
                                          razad_shared::json::compact(copy)));
    }
    EXPECT_EQ(ids(store.list()), std::vector<std::string>{"p1"});
    ASSERT_EQ(store.headers().size(), 1u);
    EXPECT_EQ(store.headers()[0].project.id, "p1");
    for (const Case& c : cases) {
        EXPECT_EQ(store.load(c.file).has_value(), c.reads) << c.file;
        // The id inside does not lead to the file either: nothing is stored under "p3", and "p.5"
        // is refused as an id although name and content agree.
        EXPECT_EQ(store.load(c.holds).has_value(), c.reads) << c.holds;
    }
    EXPECT_EQ(store.count(), 4u) << "the files are counted, and stay";
}

// The stamp of the copy files changes with every write, removal and rename, and not by reading.
TEST_F(Offline, TheStampFollowsTheCopyFiles) {
    // Without copy files the stamp is empty, also while the folder does not exist yet.
    EXPECT_EQ(store.stamp(), "");
    ASSERT_TRUE(store.save(copy_of("A")));
    const std::string one = store.stamp();
    EXPECT_NE(one, "");
    ASSERT_TRUE(store.load("A"));
    ASSERT_TRUE(store.save_floor_plan("A", "main", "PNG"));
    // A plan lies in the same folder but is no copy file, so it leaves the stamp alone. If the
    // stamp covered the whole folder, each plan stored would look like a changed copy.
    EXPECT_EQ(store.stamp(), one) << "read, and a plan written beside it";
    OfflineProject changed = copy_of("A");
    changed.project.name += " (neu)";
    ASSERT_TRUE(store.save(changed));
    const std::string two = store.stamp();
    EXPECT_NE(two, one);
    // A rename leaves the content as it was, so the file's name has to be part of the stamp.
    fs::rename(store.dir() / "A.project", store.dir() / "B.project");
    EXPECT_NE(store.stamp(), two);
    // Removal goes by the file's name: B.project is deleted although the project inside it is A.
    store.remove("B");
    EXPECT_EQ(store.stamp(), "");
}

TEST(OfflineCopy, JsonForm) {
    OfflineProject bare;
    bare.project.id = "P1";
    bare.project.updated_at = "2024-05-01T10:00:00Z";
    std::string project = razad_shared::json::compact(bare.project);
    std::string text = razad_shared::json::compact(bare);
    // The exact text of a copy with nothing set. The push problem, the base and the hashes of what
    // was sent are left out while they are empty, and auto_ is written as "auto", which C++ does
    // not allow as a field's name.
    EXPECT_EQ(text, R"({"project":)" + project +
                        R"(,"is_new":false,"floor_changed":false,"plan_changed":false,"floors_changed":false,)"
                        R"("changed_plans":[],"checked_out_at":"","auto":false,"client_api":0,"cached":false})");
    EXPECT_EQ(razad_shared::json::from_text<OfflineProject>(text).value(), bare);

    OfflineProject full = bare;
    full.auto_ = full.cached = full.is_new = true;
    full.push_problem = "Konflikt";
    // The largest 64-bit number. Passed through a double on the way it would lose its last digits,
    // so it has to be written and read as an integer.
    full.base_seq = 18446744073709551615ull;
    full.base_hashes = {{ElemKind::Wall, "w1", "00d7afb73812c718"}, {ElemKind::Floors, "", "cbf29ce484222325"}};
    // The same wall twice, once with an empty hash, which stands for a removal. The list has to
    // keep both entries and their order and must not be reduced to one per element.
    full.sent_hashes = {{ElemKind::Wall, "w1", ""}, {ElemKind::Wall, "w1", "0123456789abcdef"}};
    std::string full_text = razad_shared::json::compact(full);
    EXPECT_NE(full_text.find(R"("auto":true,"client_api":0,"cached":true,"push_problem":"Konflikt",)"
                             R"("base_seq":18446744073709551615,)"
                             R"("base_hashes":[["wall","w1","00d7afb73812c718"],["floors","","cbf29ce484222325"]],)"
                             R"("sent_hashes":[["wall","w1",""],["wall","w1","0123456789abcdef"]]})"),
              std::string::npos)
        << full_text;
    EXPECT_EQ(razad_shared::json::from_text<OfflineProject>(full_text).value(), full);

    // What a reader has to put up with and what not. Missing keys take their defaults, unknown
    // keys are skipped, and the array form may end early. Null passes for the two optional values
    // but not for a flag. A key given twice, a hash entry without exactly three values, an unknown
    // kind and a negative number are refused, and with them the whole copy.
    struct Case {
        std::string text;
        bool reads;
    } cases[] = {
        {R"({"project":)" + project + "}", true},
        {R"({"project":)" + project + R"(,"future_key":{"x":[1]},"client_api":24})", true},
        {R"({"project":)" + project + R"(,"push_problem":null,"base_seq":null})", true},
        {"[" + project + ",true,false,false,false,[\"f-1\"],\"\",true,24]", true},
        {R"({"is_new":true})", false},
        {R"({"project":)" + project + R"(,"is_new":true,"is_new":false})", false},
        {R"({"project":)" + project + R"(,"base_hashes":[["wall","w1"]]})", false},
        {R"({"project":)" + project + R"(,"base_hashes":[["wall","w1","h","x"]]})", false},
        {R"({"project":)" + project + R"(,"base_hashes":[["room","w1","h"]]})", false},
        {R"({"project":)" + project + R"(,"client_api":-1})", false},
        {R"({"project":)" + project + R"(,"cached":null})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(razad_shared::json::from_text<OfflineProject>(c.text).ok(), c.reads) << c.text;
    EXPECT_EQ(razad_shared::json::from_text<OfflineProject>(cases[0].text).value(), bare) << "missing keys: defaults";
}

TEST(OfflineCopy, BaseAndLists) {
    OfflineProject copy;
    // The walls are given out of order, so that the sorted order of the base is seen to come from
    // set_base.
    copy.project.walls = {wall("w2", 1, 0), wall("w1", 0, 1)};
    copy.project.points = {point("p1", "M1")};
    copy.project.floors = {floor("main", "EG", true), floor("f-1", "OG")};
    copy.project.floors[0].plan_hash = "h";

    copy.set_base(7);
    EXPECT_EQ(copy.base_seq, 7u);
    std::vector<std::pair<ElemKind, std::string>> keys;
    for (const auto& [kind, id, hash] : copy.base_hashes) {
        keys.emplace_back(kind, id);
        EXPECT_EQ(hash.size(), 16u);
    }
    // Walls and points have an entry each, sorted by kind and then id. Floors and devices are
    // hashed as one list each under an empty id, and that entry exists even for an empty list.
    // Zones have none here, since there is no zone.
    EXPECT_EQ(keys, (std::vector<std::pair<ElemKind, std::string>>{
                        {ElemKind::Wall, "w1"}, {ElemKind::Wall, "w2"}, {ElemKind::Point, "p1"}, {ElemKind::Floors, ""},
                        {ElemKind::Devices, ""}}));
    auto map = copy.base_map();
    EXPECT_EQ(map.size(), 5u);
    // The empty device list counts as the text "[]", so the first device added later changes this
    // hash.
    EXPECT_EQ(map.at({ElemKind::Devices, ""}), razad_shared::hash::fnv1a_hex("[]"));
    EXPECT_EQ(map, razad_shared::delta::elem_hashes(copy.project.walls, copy.project.points, copy.project.zones,
                                                    copy.project.floors, copy.project.devices));

    auto lists = copy.lists();
    EXPECT_EQ(lists.walls, copy.project.walls);
    EXPECT_EQ(lists.floors, copy.project.floors);
    EXPECT_TRUE(lists.zones.empty());

    // Giving up the base clears number and hashes together. Hashes left behind would let a later
    // merge compare against a state nobody knows any more.
    copy.set_base(std::nullopt);
    EXPECT_FALSE(copy.base_seq);
    EXPECT_TRUE(copy.base_hashes.empty());
    EXPECT_TRUE(copy.base_map().empty());

    // A later triple with the same key wins in the map.
    copy.base_hashes = {{ElemKind::Wall, "w1", "a"}, {ElemKind::Wall, "w1", "b"}};
    EXPECT_EQ(copy.base_map().at({ElemKind::Wall, "w1"}), "b");
}

// What the copy sent of its own changes, and the base a merge takes from it: the server's value of
// an element is the copy's own where it is one the copy sent.
TEST(OfflineCopy, SentValuesAndTheMergeBase) {
    OfflineProject copy;
    copy.project.walls = {wall("w1", 0, 0), wall("w2", 0, 0)};
    copy.set_base(3);
    // Kept from before the changes, to look up what w1 was worth in the base.
    const auto base = copy.base_map();
    // The same value the copy notes for an element: the hash of its compact JSON text. A change in
    // how walls are written therefore changes every hash.
    auto hash_of = [](const razad_shared::model::Wall& w) {
        return razad_shared::hash::fnv1a_hex(razad_shared::json::compact(w));
    };
    const razad_shared::model::Wall w1 = wall("w1", 0.5, 0), w3 = wall("w3", 0.1, 0), w3_later = wall("w3", 0.2, 0);
    copy.project.walls = {w1, w3};  // w1 changed, w2 removed, w3 added
    // Compares the lists with the base and notes each difference: the new hash for a changed or
    // added wall, an empty one for a removed wall. The answer tells whether anything was added to
    // the notes.
    EXPECT_TRUE(copy.note_sent());
    EXPECT_EQ(copy.sent_hashes, (std::vector<offline::BaseHash>{{ElemKind::Wall, "w1", hash_of(w1)},
                                                                {ElemKind::Wall, "w2", ""},
                                                                {ElemKind::Wall, "w3", hash_of(w3)}}));
    EXPECT_FALSE(copy.note_sent()) << "nothing new to note";
    copy.project.walls = {w1, w3_later};
    EXPECT_TRUE(copy.note_sent());
    EXPECT_EQ(copy.sent_hashes.size(), 4u) << "w3 went up with two values";

    auto change = [](const char* id, std::string hash, bool deleted = false) {
        razad_shared::delta::ElemChange c;
        c.kind = ElemKind::Wall;
        c.id = id;
        c.hash = std::move(hash);
        c.deleted = deleted;
        return c;
    };
    // One wall changed on the server per case, and the base a merge should take for it. If the
    // server holds a value sent from here, that value is the base, so one's own change does not
    // look like someone else's. For w3, changed by someone, the base is the value first sent; as
    // the copy now holds w3_later and the server a third value, both sides differ from it.
    const struct {
        const char* name;
        razad_shared::delta::ElemChange change;
        std::optional<std::string> base;  // of the changed wall; none: absent
    } cases[] = {
        {"own change on the server", change("w1", hash_of(w1)), hash_of(w1)},
        {"own removal on the server", change("w2", "", true), std::nullopt},
        {"own new wall on the server", change("w3", hash_of(w3)), hash_of(w3)},
        {"own wall changed by someone: sent, not the copy's now", change("w3", "ffffffffffffffff"), hash_of(w3)},
        {"own wall removed by someone", change("w3", "", true), hash_of(w3)},
        {"someone's change of a wall in the base", change("w1", "ffffffffffffffff"), base.at({ElemKind::Wall, "w1"})},
        {"never sent from here", change("w9", "ffffffffffffffff"), std::nullopt},
    };
    for (const auto& c : cases) {
        razad_shared::delta::ProjectDelta delta;
        delta.changes = {c.change};
        auto merged = copy.merge_base(delta);
        auto it = merged.find({ElemKind::Wall, c.change.id});
        // Turns a missing entry into nullopt, so that "not in the base" can be compared like a
        // hash.
        EXPECT_EQ(it == merged.end() ? std::nullopt : std::optional<std::string>(it->second), c.base) << c.name;
    }
    // w3 was sent and then removed here, while someone changed it. With the sent value as base,
    // both the removal and the change are visible; without it the wall would pass for a new one of
    // someone else's.
    copy.project.walls = {w1};
    copy.sent_hashes = {{ElemKind::Wall, "w3", hash_of(w3)}};
    razad_shared::delta::ProjectDelta only;
    only.changes = {change("w3", "ffffffffffffffff")};
    EXPECT_EQ(copy.merge_base(only).at({ElemKind::Wall, "w3"}), hash_of(w3)) << "removed here since: a conflict";

    copy.set_base(4);
    EXPECT_TRUE(copy.sent_hashes.empty()) << "a new base: nothing counts as sent";
    copy.set_base(std::nullopt);
    // The lists differ from the earlier base now, yet nothing is noted, because that base was
    // given up the line before.
    copy.project.walls.clear();
    EXPECT_FALSE(copy.note_sent()) << "without a base there is nothing to merge later";
}

// An acknowledged upload under the lock leaves the server with the copy's lists: they are the base
// now, so that a later change of others to an element sent is theirs, not a conflict.
TEST(OfflineCopy, AnAcknowledgedUploadIsTheNewBase) {
    OfflineProject copy;
    copy.project.walls = {wall("w1", 0, 0), wall("w2", 0, 0)};
    copy.set_base(3);
    copy.project.walls = {wall("w1", 0.5, 0)};
    copy.floor_changed = copy.floors_changed = copy.devices_changed = copy.plan_changed = true;
    copy.changed_plans = {"main"};
    ASSERT_TRUE(copy.note_sent());
    // Taken after the changes and their notes, so that it differs from the other copy in the
    // missing base alone.
    OfflineProject without_base = copy;
    without_base.set_base(std::nullopt);

    copy.uploaded();
    EXPECT_FALSE(copy.has_local_changes());
    // Asked for separately: a flag left standing would make a later reconcile_base keep the copy's
    // own device list instead of the server's.
    EXPECT_FALSE(copy.devices_changed);
    // Only the hashes move on to the uploaded lists. The number stays at 3, as the acknowledgement
    // brings no new one here.
    EXPECT_EQ(copy.base_seq, std::optional<std::uint64_t>(3));
    // Builds the expectation through set_base with the same number: the hashes of the lists as
    // they are now, with w1 moved and w2 gone.
    OfflineProject fresh = copy;
    fresh.set_base(3);
    EXPECT_EQ(copy.base_hashes, fresh.base_hashes);
    EXPECT_TRUE(copy.sent_hashes.empty());

    without_base.uploaded();
    EXPECT_FALSE(without_base.has_local_changes());
    EXPECT_FALSE(without_base.base_seq) << "no base comes of it";
}

// The server's state the user compared the copy with becomes its base; the floor and device
// lists, which the comparison does not show, become the server's unless they were changed here.
TEST(OfflineCopy, ReconciledWithTheServersState) {
    FoundDevice mine_device, their_device;
    mine_device.id = "0581F2C0";
    their_device.id = "01A2B3C4";
    Project server;
    server.walls = {wall("w1", 0.2, 0)};
    server.floors = {floor("main", "Erdgeschoss")};
    server.devices = {their_device};
    // Decides who wins for floors and devices. A flag that says changed keeps the copy's own
    // lists. Without a flag, an earlier base that no longer matches does the same. With neither
    // flag nor base a difference cannot be recognised, and the server's lists are taken, as in the
    // first case, where "EG neu" gives way to "Erdgeschoss".
    const struct {
        const char* name;
        std::optional<std::uint64_t> earlier_base;  // taken before the lists changed
        bool changed, flags;                        // lists changed here; the copy's flags say so
        bool own;                                   // the copy keeps its own floor and device lists
    } cases[] = {
        {"no base, the flags say unchanged", std::nullopt, true, false, false},
        {"no base, the flags say changed", std::nullopt, true, true, true},
        {"a base the lists still match", 5, false, false, false},
        {"a base the lists still match, the flags say changed", 5, false, true, true},
        {"a base the lists no longer match, without flags", 5, true, false, true},
    };
    for (const auto& c : cases) {
        OfflineProject copy;
        copy.project.walls = {wall("w1", 0.1, 0), wall("w-neu", 0.3, 0)};
        copy.project.floors = {floor("main", "EG", true)};
        if (c.earlier_base) {
            // The base has to be taken here, before the lists change below; only then can the last
            // case differ from it.
            copy.set_base(c.earlier_base);
            copy.note_sent();
        }
        if (c.changed) {
            copy.project.floors[0].name = "EG neu";
            copy.project.devices = {mine_device};
        }
        copy.floors_changed = copy.devices_changed = c.flags;
        // The state before the call, as reconcile_base changes the project in place.
        const Project before = copy.project;
        copy.reconcile_base(server, 9);

        EXPECT_EQ(copy.base_seq, std::optional<std::uint64_t>(9)) << c.name;
        EXPECT_TRUE(copy.sent_hashes.empty()) << c.name;
        EXPECT_EQ(copy.project.walls, before.walls) << c.name << ": the walls as decided";
        // Where the server's list is taken, has_plan stays true although the server's floor has
        // none, or the plan file stored here would no longer be known.
        EXPECT_EQ(copy.project.floors, c.own ? before.floors : std::vector<Floor>{floor("main", "Erdgeschoss", true)})
            << c.name << ": a plan stored here stays known";
        EXPECT_EQ(copy.project.devices, c.own ? before.devices : server.devices) << c.name;
        auto base = copy.base_map();
        auto server_hashes = razad_shared::delta::elem_hashes(server.walls, server.points, server.zones, server.floors,
                                                              server.devices);
        for (const auto& [key, hash] : server_hashes) EXPECT_EQ(base.at(key), hash) << c.name;
        // The wall is in the base under a marker instead of a hash, so a later merge can tell that
        // its absence on the server was already seen and decided.
        EXPECT_EQ(base.at({ElemKind::Wall, "w-neu"}), offline::kKeptHere) << c.name << ": kept, the server lacks it";
        // The server gives three entries, wall w1, the floors and the devices, and the kept wall
        // makes four. Nothing else may slip into the base.
        EXPECT_EQ(base.size(), server_hashes.size() + 1) << c.name;
    }
}

TEST(OfflineCopy, LocalChanges) {
    auto with = [](auto change) {
        OfflineProject c;
        change(c);
        return c.has_local_changes();
    };
    // None of these four means there is something to send: a new, automatic or cached copy, even
    // one whose last push failed, has no local changes by that alone.
    EXPECT_FALSE(with([](OfflineProject& c) { c.is_new = c.auto_ = c.cached = true, c.push_problem = "x"; }));
    EXPECT_TRUE(with([](OfflineProject& c) { c.floor_changed = true; }));
    EXPECT_TRUE(with([](OfflineProject& c) { c.plan_changed = true; }));
    EXPECT_TRUE(with([](OfflineProject& c) { c.floors_changed = true; }));
    EXPECT_TRUE(with([](OfflineProject& c) { c.changed_plans = {"main"}; }));
}

// Holds only if a file is replaced in one step. A write in place would let the reader catch a half
// copy, and deleting first would let it catch none.
TEST_F(Offline, SaveAndListFromSeveralThreads) {
    // Two writers replace the same copy and plan over and over while a third thread lists: every
    // list holds exactly one whole copy, never a half-written or missing one.
    ASSERT_TRUE(store.save(copy_of("P1", "v-0")).ok());
    constexpr int kWrites = 60;
    // Counted by both writers at once, hence atomic. It is read for the verdict after both have
    // ended.
    std::atomic<int> failures{0};
    auto writer = [&](char tag) {
        for (int i = 1; i <= kWrites; ++i) {
            // The version goes into the stamp and the wall count follows from its number: for i =
            // 7 writer a saves "v-a7" with 57 walls. A reader can thus check each copy against
            // itself, whichever writer it came from.
            OfflineProject c = copy_of("P1", "v-"s + tag + std::to_string(i));
            Wall wall = c.project.walls[0];
            c.project.walls.resize(50 + i, wall);
            // A plan consists of one letter repeated, so bytes from two different writers in one
            // file would show.
            if (!store.save(c).ok() || !store.save_floor_plan("P1", "main", std::string(1000 * i, tag)).ok()) ++failures;
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    for (int round = 0; round < 200; ++round) {
        auto copies = store.list();
        if (copies.size() != 1) {
            ADD_FAILURE() << copies.size() << " copies in round " << round;
            // Leaves the loop but not the test, since the threads must still be joined. Destroying
            // a thread that is still joinable ends the whole program.
            break;
        }
        // The copy is one that a writer saved, whole: its wall count matches its version.
        const std::string& version = copies[0].project.updated_at;
        // The first three characters are "v-" and the writer's letter, the rest is the number:
        // "v-b12" means 62 walls. The copy saved before the threads started has the two walls of
        // copy_of.
        std::size_t walls = version == "v-0" ? 2 : 50 + std::stoul(version.substr(3));
        EXPECT_EQ(copies[0].project.walls.size(), walls) << version;
        EXPECT_EQ(store.count(), 1u);
        auto plan = store.load_floor_plan("P1", "main");
        // The plan may still be missing in the first rounds, as each writer saves its copy before
        // its plan. Once there, it must hold nothing but its first letter.
        if (plan) {
            EXPECT_EQ(plan->find_first_not_of((*plan)[0]), std::string::npos);
        }
    }
    a.join();
    b.join();
    // Checked after the joins, when no writer can add to it any more.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(store.count(), 1u);
    EXPECT_EQ(names(store.dir()).size(), 2u) << "no temporary file left";
    std::string last = store.load("P1")->project.updated_at;
    // Which writer finishes last is open, but each ends with number 60, so the file must hold one
    // of these two versions and no earlier one.
    EXPECT_TRUE(last == "v-a" + std::to_string(kWrites) || last == "v-b" + std::to_string(kWrites)) << last;
}
