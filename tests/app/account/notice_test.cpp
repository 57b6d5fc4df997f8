// The maker's notices: version ranges, offered server addresses, the reading rules of the list,
// the selection, the seen list and the fetch over HTTPS with its limit.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/account/notice.h"
#include "platform/files.h"
#include "support/support.h"
#include "support/tls.h"

using namespace veriroz_razad::notice;
using razad_test::Framing;
using razad_test::Reply;

namespace {

// Builds notices by hand or from JSON and follows them from the text of the list to the selection
// that the user gets to see. `parse` accepts or refuses a list as a whole, `select` then drops
// what is blank, seen or meant for another version, and `mark_seen` records what later selections
// leave out. `spawn_fetch` joins these steps and delivers one list through a channel.
Notice versions(std::string min, std::string max) {
    Notice n;
    n.id = "n";
    n.min_version = std::move(min);
    n.max_version = std::move(max);
    return n;
}

Notice with_id(std::string id) {
    Notice n;
    n.id = std::move(id);
    return n;
}

}  // namespace

TEST(Notice, VersionRange) {
    // The lower bound is included and the upper one is not: for 0.8.94 a minimum of 0.8.94
    // applies, a maximum of 0.8.94 does not. An unreadable minimum sets no bound, while an
    // unreadable maximum excludes the notice. Blanks around a version are ignored.
    struct Case {
        const char* min;
        const char* max;
        bool applies;
    } cases[] = {{"", "", true},           {"0.8.94", "", true},  {"0.8.95", "", false},  {"v0.8", "", true},
                 {"keine", "", true},      {"", "0.8.94", false}, {"", "0.9", true},     {"", "keine", false},
                 {" 0.8.90 ", "0.8.95", true}, {"0.8.95", "0.9", false}, {"  ", "  ", true}};
    for (const Case& c : cases) EXPECT_EQ(versions(c.min, c.max).applies_to("0.8.94"), c.applies) << c.min << "|" << c.max;
}

TEST(Notice, OfferedServerAddress) {
    struct Case {
        const char* url;
        std::optional<std::string> offer;
    } cases[] = {{"  https://neu.example.ch///  ", "https://neu.example.ch"},
                 {"https://neu.example.ch/api", "https://neu.example.ch/api"},
                 {"https://", std::nullopt},
                 {"https:///", std::nullopt},
                 {"http://neu.example.ch", std::nullopt},
                 {"HTTPS://neu.example.ch", std::nullopt},
                 {"https://neu example.ch", std::nullopt},
                 {"https://neu\xC2\xA0" "example.ch", std::nullopt},  // no-break space
                 {"", std::nullopt}};
    for (const Case& c : cases) {
        Notice n;
        n.server_url = c.url;
        EXPECT_EQ(n.new_server(), c.offer) << c.url;
    }
    Notice n;
    // Upper and lower case do not matter, but the whole word has to match.
    for (const char* level : {"warning", "WARNING", "Warning"}) {
        n.level = level;
        EXPECT_TRUE(n.important());
    }
    n.level = "warn";
    EXPECT_FALSE(n.important());
}

TEST(Notice, ReadingRules) {
    // Leading byte order marks and blanks are skipped. An element may be an object, whose unknown
    // keys are ignored, or a list with id, title and text by position; values left out stay empty.
    auto list = parse("\xEF\xBB\xBF\xEF\xBB\xBF [{\"id\":\"a\",\"title\":\"T\",\"extra\":1},[\"b\",\"Titel\",\"Text\"]] ");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].title, "T");
    EXPECT_EQ((*list)[1].id, "b");
    EXPECT_EQ((*list)[1].text, "Text");
    EXPECT_TRUE((*list)[1].level.empty());

    // One bad element makes the whole list fail, even when the others could be read.
    for (const char* bad : {"{\"id\":\"a\"}",                                  // an object, not a list
                            "[{\"id\":\"a\"},{\"title\":\"ohne id\"}]",          // one element without id
                            "[{\"id\":\"a\",\"id\":\"b\"}]",                     // a key twice
                            "[{\"id\":\"a\",\"title\":null}]",                   // not a text
                            "[[\"a\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\"]]",  // eight values
                            "[{\"id\":\"a\"}] x", "\xFF[]"})
        EXPECT_FALSE(parse(bad)) << bad;
}

TEST(Notice, Selection) {
    std::vector<Notice> fetched;
    // Seven notices, of which the first five are kept in their order, n0 to n4.
    for (int i = 0; i < 7; ++i) fetched.push_back(with_id("n" + std::to_string(i)));
    auto kept = select(fetched, {}, "0.8.94");
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept.back().id, "n4");

    // The blank id, the seen one and the one for 0.9 drop out. Ids are compared exactly, so "Seen"
    // and " seen" count as unseen, and an id that occurs twice stays twice.
    std::vector<Notice> mixed = {with_id("   "), with_id("seen"), with_id("Seen"), with_id(" seen"), versions("0.9", ""),
                                 with_id("dup"), with_id("dup")};
    kept = select(mixed, {"seen"}, "0.8.94");
    std::vector<std::string> ids;
    for (const Notice& n : kept) ids.push_back(n.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"Seen", " seen", "dup", "dup"}));
}

// The seen list lies in the settings folder, which is moved into a temporary folder for each test.
class NoticeFiles : public ::testing::Test {
protected:
    razad_test::TempDir dir;
    razad_test::ScopedEnv appdata{"APPDATA", dir.path().string()};
    std::filesystem::path file = dir / "VeRiroz Razad" / "notices-seen.json";
};

TEST_F(NoticeFiles, SeenList) {
    EXPECT_TRUE(load_seen().empty());
    // One more than the list holds: the oldest entry, id0, makes room for id200.
    for (int i = 0; i < 201; ++i) mark_seen("id" + std::to_string(i));
    auto seen = load_seen();
    ASSERT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen.front(), "id1");
    EXPECT_EQ(seen.back(), "id200");
    mark_seen("id5");  // present: rewritten unchanged
    EXPECT_EQ(load_seen(), seen);
    // Compact, and replaced in one step: no temporary file stays beside it.
    EXPECT_TRUE(razad_platform::read_file(file)->starts_with("[\"id1\",\"id2\","));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    // A damaged list counts as empty. A byte order mark is damage here, although `parse` accepts
    // it in the fetched list.
    for (const char* damaged : {"\xEF\xBB\xBF[\"a\"]", "[1,2]", "{}", "[\"a\"", "\xFF"}) {
        razad_test::write_text(file, damaged);
        EXPECT_TRUE(load_seen().empty()) << damaged;
    }
    // The next mark replaces the damaged file with a new list.
    mark_seen("neu");
    EXPECT_EQ(load_seen(), std::vector<std::string>{"neu"});
}

TEST(NoticeNoFolder, NothingIsRecorded) {
    // All three variables have to go, because each of them could lead to a settings folder.
    // Marking then does nothing and reports nothing.
    razad_test::ScopedEnv appdata{"APPDATA", std::nullopt}, xdg{"XDG_CONFIG_HOME", std::nullopt}, home{"HOME", std::nullopt};
    mark_seen("x");
    EXPECT_TRUE(load_seen().empty());
}

// The fetch over HTTPS: the body limit at its boundary, with and without an announced length,
// failures as "no notices", and certificates verified.
TEST(NoticeFetch, OverHttps) {
    razad_test::HttpsApiServer server;
    const std::string list = R"([{"id":"a","text":"Hallo"}])";
    // Blanks after a JSON text do not change it, so the size alone decides whether the list is
    // accepted.
    auto padded = [&](std::size_t size) { return list + std::string(size - list.size(), ' '); };
    auto serve = [&](std::string body, Framing framing, int status = 200) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.framing = framing;
        server.api.answer("GET", "/raw/branch/main/notice.json", r);
    };
    const std::string address = server.base() + "/raw/branch/main/notice.json";

    for (Framing framing : {Framing::Length, Framing::Chunked}) {
        // Exactly `kBodyLimit` bytes are accepted and one byte more is refused, in both framings.
        serve(padded(kBodyLimit), framing);
        auto got = fetch(address, server.options());
        ASSERT_TRUE(got);
        EXPECT_EQ(got->front().text, "Hallo");
        serve(padded(kBodyLimit + 1), framing);
        EXPECT_FALSE(fetch(address, server.options()));
    }
    // Eight MiB without an announced length, so the size cannot be known before reading.
    serve(std::string(8 << 20, ' '), Framing::Chunked);  // reading stops at the limit
    EXPECT_FALSE(fetch(address, server.options()));
    serve(list, Framing::Length, 404);
    EXPECT_FALSE(fetch(address, server.options()));
    serve(list, Framing::Length);
    EXPECT_FALSE(fetch(address)) << "a server the client does not trust";
    // Nobody listens on this port, so the connection itself fails.
    EXPECT_FALSE(fetch("https://127.0.0.1:" + std::to_string(razad_test::closed_port()) + "/notice.json", server.options()));
}

TEST_F(NoticeFiles, SpawnedFetchSendsOneSelectedList) {
    razad_test::HttpsApiServer server;
    server.api.answer("GET", "/notice.json",
                      Reply::json(200, nlohmann::json::parse(R"([{"id":"alt"},{"id":"neu","title":"Neu"},
                                                                  {"id":"zukunft","min_version":"0.9"}])")));
    // With "alt" seen and "zukunft" meant for 0.9 and later, one of the three notices is left.
    mark_seen("alt");
    auto rx = spawn_fetch(server.base() + "/notice.json", server.options());
    auto list = rx.recv_for(std::chrono::seconds(20));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().title, "Neu");
    EXPECT_FALSE(rx.recv_for(std::chrono::seconds(5)));  // one list, then the channel closes
    EXPECT_TRUE(rx.disconnected());

    // A failed fetch still sends a list, an empty one, so the receiver is not left waiting.
    auto failed = spawn_fetch(server.base() + "/fehlt.json", server.options()).recv_for(std::chrono::seconds(20));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->empty());
}
