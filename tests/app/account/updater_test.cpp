// The client updater: names and checksums, the download over HTTPS into a private folder with its
// limits, and the self-replacement run on copies of real programs, which still start afterwards.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "app/account/updater.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/hash.h"
#include "shared/text.h"
#include "support/support.h"
#include "support/tls.h"

using namespace veriroz_razad;
using razad_test::Framing;
using razad_test::Reply;
namespace fs = std::filesystem;

// POSIX leaves this declaration to the program; posix_spawn below hands the environment on to the
// child.
extern char** environ;

namespace {

// The mask drops the file type bits: a regular file with st_mode 0100600 gives 0600. A path that
// cannot be read gives 0, which equals none of the expected modes, so a missing file fails the
// comparison.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the program without arguments and returns its exit status (-1 when it cannot start).
int run(const fs::path& program) {
    // argv needs writable characters, hence a named string instead of a temporary. It has to live
    // until posix_spawn has returned.
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself. When it is not 0 there is no child, so waitpid
    // must not be reached.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal also gives -1 and so cannot pass for the exit status 0 or 1 that
    // the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An unreadable file counts as empty text, which differs from the non-empty contents compared
// here, so the check fails instead of stopping the test.
std::string file_text(const fs::path& p) { return razad_platform::read_file(p).value_or(""); }

// The bytes of a real program.
std::string program_bytes(const char* path) { return razad_platform::read_file(path).value(); }

// GoogleTest builds a new fixture for each test, so the server, client and progress object are not
// shared between tests. Within one test all downloads through get() use the same progress object,
// which is why its state can be checked after several transfers.
class Download : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = http::Client::create(server.options());
        // A fatal failure in SetUp keeps the test body from running, so get() can dereference the
        // client without checking it.
        ASSERT_TRUE(c);
        client.emplace(std::move(*c));
    }
    // The framing decides how the client learns the body's length: Length announces it up front,
    // while Chunked tells only the size of each piece, so the total is known at the end.
    void serve(const std::string& path, std::string body, Framing framing = Framing::Length, int status = 200) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.content_type = "application/octet-stream";
        r.framing = framing;
        server.api.answer("GET", path, r);
    }
    // The path must start with a slash because it is joined directly to the server's base. The
    // version holds a dash and a blank on purpose: both have to vanish from the file name.
    razad_platform::Result<std::string> get(const std::string& path, const std::string& sha,
                                            std::uint64_t limit = updater::kMaxBytes) {
        return updater::download(*client, progress, server.base() + path, sha, "1.2.3-rc 1", limit);
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    razad_test::HttpsApiServer server;
    std::optional<http::Client> client;
    std::shared_ptr<transfer::TransferProgress> progress = transfer::TransferProgress::create();
};

}  // namespace

TEST(Updater, NamesChecksumsAndParameters) {
    // Slashes, dashes and blanks drop out of the version while letters, digits and dots stay:
    // "v2.0/../x" becomes "v2.0..x", which can no longer name another folder. The link only
    // selects the prefix; its own file name and ending are not taken over.
    EXPECT_EQ(updater::file_name("https://dl.example/x.exe", "1.2.3-rc 1"), "veriroz-razad-1.2.3rc1");
    EXPECT_EQ(updater::file_name("https://dl.example/VeRiroz-Razad-Setup-1.exe", "v2.0/../x"), "VeRiroz-Razad-Setup-v2.0..x");
    EXPECT_EQ(updater::file_name("https://dl.example/veriroz-razad-setup", ""), "veriroz-razad-");

    const std::string sha = razad_shared::hash::sha256_hex("abc");
    std::string upper = sha;
    for (char& c : upper) c = razad_shared::text::ascii_upper(c);
    // Case and surrounding white space do not matter, but all 64 hex digits must be there. Empty
    // or blank text never counts as a match, so a missing checksum cannot switch the check off.
    EXPECT_TRUE(updater::checksum_matches(sha, upper));
    EXPECT_TRUE(updater::checksum_matches(sha, " \t" + sha + "\n"));
    EXPECT_FALSE(updater::checksum_matches(sha, ""));
    EXPECT_FALSE(updater::checksum_matches(sha, sha.substr(1)));
    EXPECT_FALSE(updater::checksum_matches(sha, "  "));

    // The server is passed on only when it is an https address without a quotation mark, which
    // could otherwise end the argument early. In the other cases the parameters are empty.
    EXPECT_EQ(updater::installer_parameters("https://r.example"), "/SERVER=https://r.example");
    EXPECT_EQ(updater::installer_parameters("http://r.example"), "");
    EXPECT_EQ(updater::installer_parameters("https://r.example/\"x"), "");
    EXPECT_FALSE(updater::launch("/tmp/x", "https://r.example"));  // no installers on this platform

    // The mark goes before an .exe ending, so the kept file is still an .exe; without that ending
    // it is appended.
    EXPECT_EQ(updater::old_path("/opt/razad/razad"), fs::path("/opt/razad/razad.old"));
    EXPECT_EQ(updater::old_path("/opt/razad/app.exe"), fs::path("/opt/razad/app.old.exe"));
}

TEST_F(Download, GoesToAPrivateFolderAndIsChecked) {
    const std::string body(300000, 'u');
    const std::string sha = razad_shared::hash::sha256_hex(body);
    for (Framing framing : {Framing::Length, Framing::Chunked}) {
        serve("/razad", body, framing);
        auto file = get("/razad", sha);
        ASSERT_TRUE(file) << file.error();
        const fs::path path = *file;
        EXPECT_EQ(path.filename(), "veriroz-razad-1.2.3rc1");
        EXPECT_EQ(file_text(path), body);
        EXPECT_EQ(mode_of(path.parent_path()), 0700u);  // only this user may enter
        EXPECT_EQ(mode_of(path), 0600u);
        EXPECT_NE(path.parent_path(), razad_platform::temp_dir());
        EXPECT_FALSE(progress->snapshot()) << "the transfer has ended";
        // The second round expects 300000 again with the same progress object, so the count starts
        // anew for each download instead of adding up to 600000. It stays readable after the
        // transfer has ended.
        EXPECT_EQ(progress->done.load(), body.size());
        // A finished download belongs to the caller, who has to remove the folder as well as the
        // file.
        fs::remove_all(path.parent_path());
    }
    // Every download gets a new folder: nothing at a predictable place can be replaced or planted.
    serve("/razad", body);
    // Link, checksum and version are equal in both calls, so the file names are too and only the
    // folders can differ.
    auto a = get("/razad", sha), b = get("/razad", sha);
    ASSERT_TRUE(a && b);
    EXPECT_NE(fs::path(*a).parent_path(), fs::path(*b).parent_path());
    fs::remove_all(fs::path(*a).parent_path());
    fs::remove_all(fs::path(*b).parent_path());
}

TEST_F(Download, Refusals) {
    const std::string body = "programm";
    const std::string sha = razad_shared::hash::sha256_hex(body);
    serve("/razad", body);
    serve("/fehlt", body, Framing::Length, 404);
    // Chunked framing announces no total, so this body can only be refused while it is being read.
    serve("/lang", std::string(1001, 'l'), Framing::Chunked);
    Reply announced;  // announces more than allowed: refused before reading
    announced.body = "x";
    // One byte more than 300 MiB (300 * 1024 * 1024 = 314572800), with a real body of one byte.
    // The refusal can therefore come only from the header.
    announced.headers = {{"Content-Length", "314572801"}};
    announced.framing = Framing::Close;
    server.api.answer("GET", "/riesig", announced);

    // An unexpected success turns into a text of its own, so the comparison fails with a readable
    // message instead of reading an error that does not exist.
    auto failure = [&](razad_platform::Result<std::string> r) { return r ? std::string("(Erfolg)") : r.error(); };
    EXPECT_EQ(failure(updater::download(*client, progress, "http://127.0.0.1:1/razad", sha, "1")), "Unsicherer Download-Link");
    // Schemes are case-insensitive by the URL standard, yet the check here is stricter and takes
    // only the lower-case spelling.
    EXPECT_EQ(failure(updater::download(*client, progress, "HTTPS://127.0.0.1/razad", sha, "1")), "Unsicherer Download-Link");
    EXPECT_EQ(failure(get("/fehlt", sha)), "Download fehlgeschlagen (HTTP 404)");
    EXPECT_EQ(failure(get("/riesig", sha)), "Installer ist unerwartet gross");
    // The checksum is right for these 1001 bytes, so the limit of 1000 is the only possible reason
    // for the refusal. The next call raises the limit by one and passes.
    EXPECT_EQ(failure(get("/lang", razad_shared::hash::sha256_hex(std::string(1001, 'l')), 1000)),
              "Installer ist unerwartet gross");
    EXPECT_TRUE(get("/lang", razad_shared::hash::sha256_hex(std::string(1001, 'l')), 1001)) << "exactly the limit";
    EXPECT_EQ(failure(get("/razad", razad_shared::hash::sha256_hex("anders"))),
              "Prüfsumme stimmt nicht – Installer wird nicht gestartet");
    EXPECT_EQ(failure(get("/razad", "")), "Prüfsumme stimmt nicht – Installer wird nicht gestartet");
    // Only the start of the message is compared, since the rest describes the connection error and
    // may differ between systems.
    EXPECT_TRUE(failure(updater::download(*client, progress,
                                          "https://127.0.0.1:" + std::to_string(razad_test::closed_port()) + "/x", sha, "1"))
                    .starts_with("Download fehlgeschlagen: "));
    // A server the client does not trust.
    auto untrusting = http::Client::create();
    ASSERT_TRUE(untrusting);
    EXPECT_TRUE(failure(updater::download(*untrusting, progress, server.base() + "/razad", sha, "1"))
                    .starts_with("Download fehlgeschlagen: "));
    EXPECT_FALSE(progress->snapshot());
}

// A copy of a real program in a temporary folder is replaced by another real program, downloaded
// over HTTPS: the new one has the executable bit (whatever the umask), runs, and the old one
// waits beside it until the next start removes it.
TEST_F(Download, ReplacesAProgramThatStillStarts) {
    razad_test::TempDir dir;
    const fs::path program = dir / "razad";
    // /bin/false exits with 1 and /bin/true with 0, so the exit status shows which of the two
    // programs is in place.
    ASSERT_TRUE(razad_platform::write_file_atomic(program, program_bytes("/bin/false"), 0755));
    ASSERT_EQ(run(program), 1);
    // Left by an update killed two hours ago.
    const fs::path stale = dir / "razad.fedcba9876543210fedcba9876543210.tmp";
    ASSERT_TRUE(razad_platform::write_file_atomic(stale, "halb"));
    // The age matters: the file is backdated so that the replacement treats it as abandoned and
    // removes it, which the count of two files below relies on.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));

    const std::string fresh = program_bytes("/bin/true");
    const std::string sha = razad_shared::hash::sha256_hex(fresh);
    serve("/razad-neu", fresh, Framing::Chunked);
    auto file = get("/razad-neu", sha);
    ASSERT_TRUE(file) << file.error();

    // A umask of 077 would cut 0755 down to 0700, so the mode checked below shows that the
    // permissions are set explicitly. The umask belongs to the whole process and is put back
    // before the first ASSERT, which could otherwise leave the test with it still changed.
    const mode_t old_umask = ::umask(077);
    auto replaced = updater::replace_program(program, *file, sha);
    ::umask(old_umask);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(mode_of(program), 0755u);
    // EXPECT_TRUE on the comparison keeps a failure from printing two whole binaries, as EXPECT_EQ
    // would.
    EXPECT_TRUE(file_text(program) == fresh);
    EXPECT_EQ(run(program), 0) << "the new version starts";
    EXPECT_TRUE(file_text(updater::old_path(program)) == program_bytes("/bin/false"));
    // The two entries are razad and razad.old. The download lies in its own folder and does not
    // count here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << "no temporary sibling stays, nor the stale one";

    updater::cleanup_old(program);
    EXPECT_FALSE(fs::exists(updater::old_path(program)));
    updater::cleanup_old(program);  // nothing left: nothing happens
    EXPECT_EQ(run(program), 0);
}

// On every failure the program file stays as it was and nothing is left beside it.
TEST_F(Download, FailedReplacementKeepsTheProgram) {
    razad_test::TempDir dir;
    const fs::path program = dir / "razad";
    const std::string old_bytes = program_bytes("/bin/false");
    ASSERT_TRUE(razad_platform::write_file_atomic(program, old_bytes, 0755));
    const std::string fresh = program_bytes("/bin/true");
    const std::string sha = razad_shared::hash::sha256_hex(fresh);
    // This copy lies beside the program, so it is one of the three entries counted at the end.
    const fs::path downloaded = dir / "neu";
    ASSERT_TRUE(razad_platform::write_file_atomic(downloaded, fresh));

    auto r = updater::replace_program(program, dir / "fehlt", sha);
    EXPECT_TRUE(!r && r.error().starts_with("Neue Version nicht kopierbar: ")) << (r ? "" : r.error());
    // The file is readable and complete, but its checksum is compared again at replacement time,
    // so an earlier check during the download is not relied upon.
    r = updater::replace_program(program, downloaded, razad_shared::hash::sha256_hex("anders"));
    EXPECT_TRUE(!r && r.error() == "Prüfsumme stimmt nicht – Installer wird nicht gestartet");
    // The place of the old file is taken by a folder that cannot be removed.
    fs::create_directories(updater::old_path(program) / "belegt");
    r = updater::replace_program(program, downloaded, sha);
    EXPECT_TRUE(!r && r.error().starts_with("Programm kann nicht ersetzt werden (Ordner schreibgeschützt?): "))
        << (r ? "" : r.error());
    // All three attempts are behind us here: content, mode and exit status together show that the
    // original is still in place and can be run.
    EXPECT_TRUE(file_text(program) == old_bytes);
    EXPECT_EQ(mode_of(program), 0755u);
    EXPECT_EQ(run(program), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3) << "program, download, folder";
}

TEST(Updater, WriteProbe) {
    razad_test::TempDir dir;
    EXPECT_TRUE(updater::probe_folder(dir.path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 0) << "the probe file is removed";
    // A missing folder gives false; the probe does not create it.
    EXPECT_FALSE(updater::probe_folder(dir / "fehlt"));
    EXPECT_EQ(updater::can_replace_self(), updater::can_replace_self());
}
