// Counted transfers against the loopback server: size limits at their boundaries, the progress
// counters of uploads and downloads, byte-count texts and downloads through a ".part" file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/api/api.h"
#include "app/api/transfer.h"
#include "shared/json_value.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "support/api_server.h"

namespace http = veriroz_razad::http;
namespace api = veriroz_razad::api;
namespace transfer = veriroz_razad::transfer;
using razad_test::ApiServer;
using razad_test::Framing;
using razad_test::Reply;

namespace {

// Reads 100 bytes through a 64-byte buffer: the first read gives 64, the second the remaining 36,
// the third 0.
TEST(ProgressReader, CountsWhatTheClientTakes) {
    auto progress = transfer::TransferProgress::create();
    // Without a running transfer there is no snapshot at all, which differs from a snapshot with
    // zero bytes.
    EXPECT_FALSE(progress->snapshot());
    {
        // The guard marks the transfer as running for as long as it lives. It needs a name: an
        // unnamed temporary would end the transfer on the same line.
        auto guard = progress->begin(transfer::TransferKind::Upload, 100);
        transfer::ProgressReader reader(std::string(100, 'p'), progress);
        char buf[64];
        ASSERT_EQ(*reader.read(buf, 64), 64u);
        EXPECT_EQ(progress->snapshot()->done, 64u);
        // 64 of 100 bytes are out, so the flag must still be off; it may turn on only once the
        // last byte is taken.
        EXPECT_FALSE(progress->snapshot()->all_sent);
        ASSERT_EQ(*reader.read(buf, 64), 36u);
        auto s = progress->snapshot();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->done, 100u);
        EXPECT_EQ(s->total, 100u);
        EXPECT_EQ(s->kind, transfer::TransferKind::Upload);
        EXPECT_TRUE(s->all_sent);
        // Reading past the end gives zero bytes, not an error, and this is how a client sees the
        // end of the body.
        EXPECT_EQ(*reader.read(buf, 64), 0u);
    }
    // The guard is gone, so the snapshot is empty again, but the bare counter keeps its last value
    // until another transfer begins.
    EXPECT_FALSE(progress->snapshot());
    EXPECT_EQ(progress->done.load(), 100u);
}

// Checks the count on both sides of a real connection: what the reader handed out and what the
// server received must both equal the size.
TEST(ProgressReader, CountsARealUpload) {
    ApiServer server;
    std::size_t received = 0;
    server.on("PUT", "/upload", [&](const razad_test::Seen& r, const std::vector<std::string>&) {
        received = r.body.size();
        return Reply::json(200, {{"ok", true}});
    });
    auto client = api::make_client();
    ASSERT_TRUE(client);
    auto progress = transfer::TransferProgress::create();
    // 3145745 bytes; the odd 17 keep the size from being a multiple of a usual buffer, so the last
    // read is a partial one.
    const std::size_t size = 3 * 1024 * 1024 + 17;
    {
        // The size is given twice, here as the announced total and below as the length of the
        // body, and the two must agree.
        auto guard = progress->begin(transfer::TransferKind::Upload, size);
        http::Call call(http::Method::Put, server.base() + "/upload");
        call.limit = http::Limit::Transfer;
        call.content_type = "application/octet-stream";
        call.body = std::make_shared<transfer::ProgressReader>(std::string(size, 'u'), progress);
        auto sent = api::send_json<razad_shared::json::Value>(*client, std::move(call));
        ASSERT_TRUE(sent) << sent.error();
        // Taken while the guard still lives; after the block there is no snapshot left to check.
        auto s = progress->snapshot();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->done, size);
        EXPECT_TRUE(s->all_sent);
    }
    EXPECT_EQ(received, size);
    EXPECT_FALSE(progress->snapshot());
}

// A body of exactly the limit passes, one byte more fails, however the server frames it.
TEST(ReadWithProgress, LimitAtItsBoundary) {
    const std::uint64_t limit = 200'000;
    struct Case {
        std::size_t size;
        Framing framing;
        bool passes;
        std::optional<std::uint64_t> announced;
    } cases[] = {
        {limit, Framing::Length, true, limit},
        {limit + 1, Framing::Length, false, limit + 1},
        {limit, Framing::Chunked, true, std::nullopt},
        {limit + 1, Framing::Chunked, false, std::nullopt},
        // A length that is smaller than the chunked body is no announcement.
        {limit + 1, Framing::ChunkedFalseLength, false, std::nullopt},
        {limit + 1, Framing::Close, false, std::nullopt},
        {limit, Framing::Close, true, std::nullopt},
        {0, Framing::Length, true, 0},
    };
    ApiServer server;
    auto client = api::make_client();
    ASSERT_TRUE(client);
    auto progress = transfer::TransferProgress::create();
    for (const Case& c : cases) {
        // Each round sets the answer for the same path again with its own size and framing before
        // the request goes out.
        Reply reply = Reply::bytes(std::make_shared<const std::string>(c.size, 'd'));
        reply.framing = c.framing;
        server.answer("GET", "/blob", reply);
        http::Call call(http::Method::Get, server.base() + "/blob");
        call.limit = http::Limit::Transfer;
        auto answer = client->send(std::move(call));
        ASSERT_TRUE(answer) << answer.error();
        // Checks what the client believes was announced. Chunked and close-delimited answers
        // announce nothing, and neither does the false length.
        EXPECT_EQ(answer->content_length(), c.announced) << c.size;
        // An unannounced length becomes a total of 0. All rounds share one progress object, so
        // `begin` has to restart the counter: the first round ends at 200000 and the last one
        // expects 0.
        auto guard = progress->begin(transfer::TransferKind::Download, answer->content_length().value_or(0));
        auto bytes = transfer::read_with_progress(*answer, progress->done, limit);
        if (c.passes) {
            ASSERT_TRUE(bytes) << bytes.error();
            EXPECT_EQ(bytes->size(), c.size);
            EXPECT_EQ(progress->snapshot()->done, c.size);
        } else {
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.error(), "Antwort grösser als erlaubt");
            // An upper bound, not an exact count, because the test leaves open how much is read
            // before the refusal. Even for a body of 200001 bytes the counter may not pass 200000.
            EXPECT_LE(progress->snapshot()->done, limit);
        }
    }
}

// Below 1048576 bytes the size is rounded up to whole KB, so 1 byte gives 1 KB and 1025 bytes give
// 2 KB; 1048575 therefore reads 1024 KB and not 1,0 MB. From there on it is MB with one decimal
// and a comma. The exact halves 1.25 and 1.75 go to the even digit, giving 1,2 and 1,8.
TEST(FormatSize, UnitsAndRounding) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},           {1, "1 KB"},           {1024, "1 KB"},        {1025, "2 KB"},
        {1048575, "1024 KB"},  {1048576, "1,0 MB"},   {1572864, "1,5 MB"},   {1310720, "1,2 MB"},
        {1835008, "1,8 MB"},   {67108864, "64,0 MB"}, {314572800, "300,0 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(transfer::format_size(c.bytes), c.text) << c.bytes;
}

// Gives each test its own private folder and removes it with all its contents afterwards, so a
// leftover part file cannot reach another test.
class DownloadTo : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = razad_platform::make_private_temp_dir();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an unset
        // folder.
        ASSERT_TRUE(dir);
        dir_ = *dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Binary mode keeps line ends untouched. A file that cannot be opened reads as an empty
    // string, so an existence check has to be made separately.
    static std::string contents(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir_;
};

// Runs the failing downloads before the good one, all on the same target, so that the old content
// is first seen to survive and then to be replaced.
TEST_F(DownloadTo, ReplacesTheTargetOnlyWhenComplete) {
    ApiServer server;
    const std::string data(3 * 1024 * 1024, 'b');
    server.answer("POST", "/backup", Reply::bytes(std::make_shared<const std::string>(data)));
    // Announces 1000 bytes, sends 10, closes.
    Reply broken = Reply::bytes(std::make_shared<const std::string>(10, 'x'));
    // Close framing lets the test add its own length header, which promises more than the body
    // holds.
    broken.framing = Framing::Close;
    broken.headers.emplace_back("Content-Length", "1000");
    server.answer("POST", "/broken", broken);
    server.answer("POST", "/refused", Reply::error(409, "Sicherung läuft bereits"));

    auto client = api::make_client();
    ASSERT_TRUE(client);
    const auto target = dir_ / "razad-sicherung.zip";
    // The part file takes the place of the extension, and a name without an extension just gets
    // ".part" added. Both lie in the target's own folder.
    EXPECT_EQ(transfer::part_path(target), dir_ / "razad-sicherung.part");
    EXPECT_EQ(transfer::part_path(dir_ / "sicherung"), dir_ / "sicherung.part");
    ASSERT_TRUE(razad_platform::write_file_atomic(target, "old"));

    // Builds a new call each time, because a call is used up by the download it is given to.
    auto post = [&](const char* path) { return http::Call(http::Method::Post, server.base() + path); };
    auto broken_result = transfer::download_to(*client, post("/broken"), target);
    ASSERT_FALSE(broken_result);
    // Only the prefix is compared, as the rest is the detail of the failure.
    EXPECT_TRUE(broken_result.error().starts_with("Download abgebrochen: ")) << broken_result.error();
    EXPECT_EQ(contents(target), "old");
    EXPECT_FALSE(std::filesystem::exists(transfer::part_path(target)));

    auto refused = transfer::download_to(*client, post("/refused"), target);
    ASSERT_FALSE(refused);
    // A refusal by the server shows the server's own message with the status code behind it.
    EXPECT_EQ(refused.error(), "Sicherung läuft bereits (409)");

    auto done = transfer::download_to(*client, post("/backup"), target);
    ASSERT_TRUE(done) << done.error();
    // 3 * 1024 * 1024 bytes are 3.0 MB. This message has a decimal point where `format_size`
    // writes a comma.
    EXPECT_EQ(*done, "Sicherung gespeichert: " + target.string() + " (3.0 MB)");
    EXPECT_EQ(contents(target), data);
    EXPECT_FALSE(std::filesystem::exists(transfer::part_path(target)));

    // The folder "fehlt" is never created, so the download must fail on opening its file and must
    // not create the parent folder.
    auto missing_dir = transfer::download_to(*client, post("/backup"), dir_ / "fehlt" / "x.zip");
    ASSERT_FALSE(missing_dir);
    EXPECT_TRUE(missing_dir.error().starts_with("Datei nicht schreibbar: ")) << missing_dir.error();
}

}  // namespace
