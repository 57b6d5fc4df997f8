// The user manual: where it is looked for, and its download over HTTPS through a ".part" file with
// a size limit, which leaves nothing behind when it fails.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/account/manual.h"
#include "platform/files.h"
#include "support/support.h"
#include "support/tls.h"

using namespace veriroz_razad::manual;
using razad_test::Framing;
using razad_test::Reply;
namespace fs = std::filesystem;

namespace {

// Serves prepared replies from a local HTTPS server, downloads them into temporary folders and
// checks both the result and what is left on disk. The framing decides whether the body's length
// is announced, which gives the size limit two ways to be exceeded. Looking for the manual is
// tested on plain folders, and the last test runs the start-up path, where `ensure` works in the
// background and the test has to wait for the file.
Reply pdf(std::string body, Framing framing = Framing::Length, int status = 200) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = "application/pdf";
    r.framing = framing;
    return r;
}

// A folder that cannot be read gives the end iterator and so counts as 0 files instead of
// throwing.
std::size_t files_in(const fs::path& folder) {
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

}  // namespace

TEST(Manual, WhereItIsLookedFor) {
    razad_test::TempDir dir;
    const fs::path program = dir / "programm", config = dir / "konfig";
    fs::create_directories(program);
    fs::create_directories(config);
    const fs::path downloaded = config / kFileName;
    EXPECT_FALSE(find(program, downloaded));
    fs::create_directories(program / kFileName);  // a folder of that name does not count
    EXPECT_FALSE(find(program, downloaded));
    razad_test::write_text(downloaded, "%PDF-1.7");
    EXPECT_EQ(find(program, downloaded), downloaded);
    // Removes the empty folder, so that a real file can take its name.
    fs::remove(program / kFileName);
    razad_test::write_text(program / kFileName, "%PDF-1.4");
    EXPECT_EQ(find(program, downloaded), program / kFileName);  // beside the program wins
    EXPECT_EQ(find(std::nullopt, std::nullopt), std::nullopt);

    EXPECT_EQ(address_of("https://r.example.ch///"), "https://r.example.ch/handbuch.pdf");
    EXPECT_EQ(address_of("https://r.example.ch"), "https://r.example.ch/handbuch.pdf");
}

TEST(Manual, DownloadOverHttps) {
    razad_test::HttpsApiServer server;
    razad_test::TempDir dir;
    // The folder "konfig" does not exist yet; the download has to create it.
    const fs::path target = dir / "konfig" / kFileName;
    const std::string address = server.base() + "/handbuch.pdf";
    // 200009 bytes that begin with "%PDF", well above the limit of 100000 used below.
    const std::string manual = "%PDF-1.7\n" + std::string(200000, 'm');

    for (Framing framing : {Framing::Length, Framing::Chunked}) {
        server.api.answer("GET", "/handbuch.pdf", pdf(manual, framing));
        ASSERT_TRUE(download(address, target, server.options()));
        EXPECT_EQ(*razad_platform::read_file(target), manual);
        EXPECT_EQ(files_in(target.parent_path()), 1u) << "no .part file stays";
        fs::remove(target);
    }

    // Refused, and nothing written: not https, an HTML page, a 404, too large (announced or not),
    // a server the client does not trust.
    server.api.answer("GET", "/seite.html", pdf("<html>Anmelden</html>"));
    // The body begins like a PDF, so only the status 404 can cause the refusal.
    server.api.answer("GET", "/fehlt.pdf", pdf("%PDF nicht da", Framing::Length, 404));
    // Three bytes, shorter than the "%PDF" that the start is compared with.
    server.api.answer("GET", "/kurz.pdf", pdf("%PD"));
    server.api.answer("GET", "/gross.pdf", pdf(manual, Framing::Length));
    server.api.answer("GET", "/gross-chunked.pdf", pdf(manual, Framing::Chunked));
    EXPECT_FALSE(download("http://127.0.0.1:" + std::to_string(server.api.port()) + "/handbuch.pdf", target,
                          server.options()));
    EXPECT_FALSE(download(server.base() + "/seite.html", target, server.options()));
    EXPECT_FALSE(download(server.base() + "/fehlt.pdf", target, server.options()));
    EXPECT_FALSE(download(server.base() + "/kurz.pdf", target, server.options()));
    EXPECT_FALSE(download(server.base() + "/gross.pdf", target, server.options(), 100000));
    // No length is announced here, so the excess shows only while the body is being read.
    EXPECT_FALSE(download(server.base() + "/gross-chunked.pdf", target, server.options(), 100000));
    // Without the server's options the test certificate is not accepted.
    EXPECT_FALSE(download(address, target));
    EXPECT_FALSE(fs::exists(target));
    // The refused downloads leave neither a target nor a ".part" file.
    EXPECT_EQ(files_in(target.parent_path()), 0u);
    EXPECT_TRUE(download(server.base() + "/gross.pdf", target, server.options(), manual.size()));  // exactly the limit
}

// A link planted where the ".part" file goes is not followed: the file it points to stays as it was.
TEST(Manual, PartFileNeverFollowsALink) {
    razad_test::HttpsApiServer server;
    razad_test::TempDir dir;
    server.api.answer("GET", "/handbuch.pdf", pdf("%PDF-1.7 neu"));
    const fs::path target = dir / kFileName, victim = dir / "fremd.txt";
    razad_test::write_text(victim, "unberührt");
    fs::create_symlink(victim, target.string() + ".part");
    // The download fails as a whole instead of replacing the link or using another name.
    EXPECT_FALSE(download(server.base() + "/handbuch.pdf", target, server.options()));
    EXPECT_EQ(*razad_platform::read_file(victim), "unberührt");
    EXPECT_FALSE(fs::exists(target));
}

TEST(Manual, EnsureAndOpen) {
    razad_test::HttpsApiServer server;
    razad_test::TempDir dir;
    // Decides where the downloaded manual belongs, for `ensure`, `open` and `downloaded` alike.
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    const fs::path target = dir / "VeRiroz Razad" / kFileName;
    EXPECT_EQ(open().error(), "Handbuch noch nicht vorhanden (wird beim nächsten Start geladen)");

    server.api.answer("GET", "/handbuch.pdf", pdf("%PDF-1.7 Handbuch"));
    ensure("http://127.0.0.1:" + std::to_string(server.api.port()), server.options());  // plain http: never
    // An empty address means that no server is known, so nothing is requested.
    ensure("", server.options());
    ensure(server.base() + "//", server.options());
    // `ensure` returns before the file is there, so the test waits up to 2000 times 10 ms, about
    // 20 seconds. The target gets its name only when complete, so it can be read as soon as it
    // exists.
    for (int i = 0; i < 2000 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(*razad_platform::read_file(target), "%PDF-1.7 Handbuch");
    // Of the three calls only the last may have reached the server, and it asked once.
    std::size_t asked = 0;
    for (const auto& seen : server.api.seen()) asked += seen.path == "/handbuch.pdf";
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(downloaded(), target);
}
