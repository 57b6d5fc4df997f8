// The address map of the detail pane: the search link's encoding, what each state shows, the
// requests for a copy, without session and at the server, answers for another project, and the
// map's size caps and credentials against the loopback server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/projects/map.h"
#include "app/projects/pane.h"
#include "app/sync/api_sync.h"
#include "basis/texture.h"
#include "forms_fixture.h"
#include "support/images.h"

namespace api = veriroz_razad::api;
namespace tex = razad_basis::texture;
using namespace veriroz_razad::app;
using razad_test::Reply;

namespace {

TEST(MapLink, AddressIsFormEncodedByteByByte) {
    const struct {
        std::string address;
        std::string query;
    } cases[] = {
        {"Bahnhofstrasse 1, 8001 Zürich", "Bahnhofstrasse+1%2C+8001+Z%C3%BCrich"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"  Weg 3  ", "++Weg+3++"},
        {"a&b=c?d/e#f+g%", "a%26b%3Dc%3Fd%2Fe%23f%2Bg%25"},
        {"Genève\t\n", "Gen%C3%A8ve%09%0A"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(form_encode(c.address), c.query) << c.address;
    EXPECT_EQ(map_search_url("Bahnhofstrasse 1, 8001 Zürich"),
              "https://www.openstreetmap.org/search?query=Bahnhofstrasse+1%2C+8001+Z%C3%BCrich");
}

class AddressMap : public razad_test::FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        tex::install(fake);
    }
    void TearDown() override {
        FormsFixture::TearDown();
        tex::install(nullptr);
    }
    // The pane's map section for the project in one frame; what it asked for.
    PaneOutput section(const model::Project& p) {
        PaneOutput out;
        draw([&] { app->map_section(p, out); });
        return out;
    }
    // The map of the section's request, carried out as the tab does, and its answer applied.
    void load_and_answer(const model::Project& p) {
        PaneOutput out = section(p);
        ASSERT_TRUE(out.load_map);
        app->load_map(out.load_map->first, out.load_map->second);
        answer();
    }

    std::shared_ptr<tex::FakeUploader> fake = std::make_shared<tex::FakeUploader>();
};

TEST_F(AddressMap, BlankAddressShowsNothingAndAsksForNothing) {
    online();
    for (const char* address : {"", "   ", "\t \n"}) {
        EXPECT_FALSE(section(project("p1", address)).load_map) << "'" << address << "'";
    }
    EXPECT_EQ(app->requests_in_flight, 0u);
    EXPECT_FALSE(app->map);
}

TEST_F(AddressMap, ServerMapIsLoadedShownAndAskedForAgainWhenTheAddressChanges) {
    auto& a = online();
    server.add_project({{"id", "p1"}, {"name", "Schulhaus"}});
    server.set_map("p1", razad_test::png_file(razad_test::gradient(600, 300)));
    model::Project p = project("p1", "Bahnhofstrasse 1, 8001 Zürich");

    PaneOutput out = section(p);
    ASSERT_TRUE(out.load_map);
    EXPECT_EQ(*out.load_map, (std::pair<std::string, std::string>{"p1", "Bahnhofstrasse 1, 8001 Zürich"}));
    a.load_map("p1", p.address);
    ASSERT_TRUE(a.map);
    EXPECT_EQ(a.map->state, MapState::State::Loading);
    EXPECT_EQ(a.requests_in_flight, 1u);
    EXPECT_FALSE(section(p).load_map) << "loading: the spinner, no second request";
    answer();
    ASSERT_EQ(a.map->state, MapState::State::Ready);
    EXPECT_EQ(a.map->texture.width(), 600u);
    EXPECT_EQ(a.map->project_id, "p1");
    EXPECT_EQ(a.map->address, p.address) << "kept as it was asked for";
    EXPECT_EQ(server.seen().back().path, "/api/projects/p1/map");
    EXPECT_FALSE(section(p).load_map) << "ready: shown";

    p.address = "Bahnhofstrasse 2, 8001 Zürich";
    EXPECT_TRUE(section(p).load_map) << "another address asks again";
    model::Project other = project("p2", "Seestrasse 5, 8002 Zürich");
    EXPECT_TRUE(section(other).load_map) << "another project asks again";
}

TEST_F(AddressMap, CopiesAndOfflineWorkDecodeTheStoredMap) {
    auto& a = online();
    veriroz_razad::offline::OfflineProject copy = razad_test::offline_copy("p1");
    ASSERT_TRUE(a.offline_store->save(copy));
    ASSERT_TRUE(a.offline_store->save(razad_test::offline_copy("p2")));
    ASSERT_TRUE(a.offline_store->save_map("p1", razad_test::jpeg_file(razad_test::gradient(320, 200))));
    a.offline_copies = a.offline_store->list();

    load_and_answer(project("p1", "Seeweg 1"));
    ASSERT_EQ(a.map->state, MapState::State::Ready);
    EXPECT_EQ(a.map->texture.height(), 200u);

    // A copy without a stored map: the worker answers without a picture.
    load_and_answer(project("p2", "Seeweg 2"));
    EXPECT_EQ(a.map->state, MapState::State::NotFound);
    // No session: the store alone, and nothing in it for this project.
    a.session.reset();
    a.offline_store.reset();
    load_and_answer(project("p3", "Seeweg 3"));
    EXPECT_EQ(a.map->state, MapState::State::NotFound);
    EXPECT_TRUE(server.seen().empty()) << "copies and offline work never ask the server";
}

TEST_F(AddressMap, AnswersForAnotherProjectAreDroppedAndFailuresShown) {
    auto& a = online();
    server.set_map("p1", razad_test::png_file(razad_test::gradient(40, 40)));
    server.answer("GET", "/api/projects/p2/map", Reply::error(502, "Kartendienst nicht erreichbar"));
    a.load_map("p1", "Weg 1");
    a.load_map("p2", "Weg 2");
    answer();
    EXPECT_EQ(a.map->state, MapState::State::Loading) << "the map of p1 came too late";
    EXPECT_EQ(fake->uploads, 0);
    answer();
    ASSERT_EQ(a.map->state, MapState::State::Failed);
    EXPECT_EQ(a.map->message, "Kartendienst nicht erreichbar (502)");
    EXPECT_FALSE(section(project("p2", "Weg 2")).load_map) << "no automatic retry";

    // A → B → A: each switch asks again.
    a.map.reset();
    int asked = 0;
    for (const char* id : {"p1", "p2", "p1"}) {
        model::Project p = project(id, std::string("Weg ") + id);
        PaneOutput out = section(p);
        if (!out.load_map) continue;
        ++asked;
        a.load_map(out.load_map->first, out.load_map->second);
        answer();
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(a.map->state, MapState::State::Ready);
    a.load_map("p1", "Weg 1");
    a.map.reset();
    answer();
    EXPECT_FALSE(a.map) << "an answer without a map waiting for it is dropped";
}

// The address of the shown project changed while its map was on the way: the map of the earlier
// address never shows, also when the project is shown again before the answers arrive.
TEST_F(AddressMap, MapOfAnEarlierAddressNeverShows) {
    auto& a = online();
    server.set_map("p1", razad_test::png_file(razad_test::gradient(40, 40)));
    a.load_map("p1", "Weg 1");
    a.load_map("p1", "Weg 2");
    answer();
    EXPECT_EQ(a.map->state, MapState::State::Loading) << "the answer for Weg 1 is dropped";
    server.set_map("p1", razad_test::png_file(razad_test::gradient(50, 50)));
    answer();
    ASSERT_EQ(a.map->state, MapState::State::Ready);
    EXPECT_EQ(a.map->address, "Weg 2");

    a.load_map("p1", "Weg 2");
    a.load_map("p2", "Weg 3");
    a.load_map("p1", "Weg 2");
    answer();
    answer();
    EXPECT_EQ(a.map->state, MapState::State::Loading) << "A → B → A: only the last request counts";
    answer();
    EXPECT_EQ(a.map->state, MapState::State::Ready);
    EXPECT_EQ(a.map->texture.width(), 50u);
    EXPECT_EQ(fake->uploads, 2);
}

TEST_F(AddressMap, EveryStateDrawsInBothThemes) {
    auto& a = online();
    model::Project p = project("p1", "Weg 1");
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        razad_basis::theme::set_mode(mode);
        for (auto state : {MapState::State::Loading, MapState::State::Ready, MapState::State::NotFound,
                           MapState::State::Failed}) {
            a.map = MapState{state, {}, "Zeitüberschreitung", "p1", "Weg 1", 0};
            if (state == MapState::State::Ready) a.map->texture = tex::upload(razad_test::gradient(800, 400));
            EXPECT_FALSE(section(p).load_map);
        }
    }
    razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Light);
}

// The map comes from an outside service by way of the server: a redirect to another origin
// receives none of the session's credentials.
TEST_F(AddressMap, RedirectToAnotherOriginCarriesNoCredentials) {
    auto& a = online();
    razad_test::ApiServer tiles;  // another origin on this machine (another port)
    tiles.answer("GET", "/karte/{}", Reply::bytes(std::make_shared<const std::string>(
                                         razad_test::png_file(razad_test::gradient(256, 128))), "image/png"));
    server.answer("GET", "/api/projects/p1/map", Reply::redirect(302, tiles.base() + "/karte/p1.png"));
    a.load_map("p1", "Weg 1");
    answer();
    ASSERT_EQ(a.map->state, MapState::State::Ready) << a.map->message;
    EXPECT_EQ(a.map->texture.width(), 256u);
    ASSERT_FALSE(server.seen().empty());
    EXPECT_EQ(server.seen().back().bearer(), a.session->token) << "the server itself gets the token";
    ASSERT_EQ(tiles.seen().size(), 1u);
    EXPECT_FALSE(tiles.seen()[0].header("authorization")) << "no token for the map service";
    EXPECT_FALSE(tiles.seen()[0].header("cookie"));

    // A redirect from this machine to another machine is not followed at all; the pane still works.
    server.answer("GET", "/api/projects/p2/map", Reply::redirect(302, "http://127.0.0.2:9/karte.png"));
    a.load_map("p2", "Weg 2");
    answer();
    ASSERT_EQ(a.map->state, MapState::State::Failed);
    EXPECT_NE(a.map->message.find("Weiterleitung"), std::string::npos) << a.map->message;
    EXPECT_FALSE(section(project("p2", "Weg 2")).load_map);
}

// The map has caps of its own: 8 MiB of file, 16 million pixels declared, 2048 pixels a side.
TEST_F(AddressMap, MapIsCappedInBytesAndPixels) {
    online();
    auto client = api::make_client();
    ASSERT_TRUE(client);
    const api::Session& s = *app->session;
    const std::size_t cap = 8u << 20;
    server.answer("GET", "/api/projects/p1/map", Reply::bytes(std::make_shared<const std::string>(cap, 'x')));
    auto whole = api::download_map(*client, s, "p1");
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ((*whole)->size(), cap);
    server.answer("GET", "/api/projects/p1/map", Reply::bytes(std::make_shared<const std::string>(cap + 1, 'x')));
    EXPECT_EQ(api::download_map(*client, s, "p1").error(), "Karte ist grösser als erlaubt");
    Reply grown = Reply::bytes(std::make_shared<const std::string>(cap + 1, 'x'));
    grown.framing = razad_test::Framing::Chunked;
    server.answer("GET", "/api/projects/p1/map", grown);
    EXPECT_EQ(api::download_map(*client, s, "p1").error(), "Karte nicht ladbar: Antwort grösser als erlaubt");

    // A file that declares more pixels than a map may have is refused before it is decoded.
    server.set_map("p2", razad_test::png_bomb(5000, 4000, 4096));
    auto bomb = api::load_map(*client, s, "p2");
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().rfind("Bild nicht lesbar: ", 0), 0u) << bomb.error();
    // A large map is brought down to 2048 pixels a side.
    const std::string large = razad_test::png_file(razad_test::gradient(3000, 1000));
    ASSERT_LT(large.size(), cap);
    server.set_map("p3", large);
    auto big = api::load_map(*client, s, "p3");
    ASSERT_TRUE(big) << big.error();
    ASSERT_TRUE(*big);
    EXPECT_EQ((*big)->width, 2048u);
    EXPECT_EQ((*big)->height, 683u);
    // Stored maps go through the same decoding.
    EXPECT_FALSE(api::decode_map(razad_test::png_bomb(5000, 4000, 4096)));
    EXPECT_FALSE(api::decode_map(std::string(cap + 1, 'x')));
}

}  // namespace
