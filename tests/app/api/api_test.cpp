// The API worker against the loopback server: every request answered exactly once and in order,
// login with and without the second factor, the session record, session restore, the status
// ping, and the answers of the endpoint branches.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/api/api.h"
#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/api/requests.h"
#include "app/api/transfer.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/json_value.h"
#include "support/api_server.h"
#include "support/pdf_maker.h"
#include "support/support.h"

namespace http = veriroz_razad::http;
namespace api = veriroz_razad::api;
namespace model = razad_shared::model;
using api::Request;
using api::Response;
using razad_test::ApiServer;
using razad_test::Reply;
using razad_test::Job;
using razad_test::kLater;
using razad_test::kPassword;
using razad_test::failure_of;
using razad_test::every_request;

namespace {

// Fixture for tests that run the real client code against a server living in the same process.
// Each test gets a fresh server with two technicians, one of whom needs a second factor, plus a
// status record, an HTTP client and a temporary directory. A test scripts answers with answer() or
// on(), then calls the api functions directly, through handle(), or through an ApiWorker. It
// checks both the returned variant and the requests the server recorded in seen(). Because that
// record grows, tests call clear_seen() before asserting that a call sent nothing.
class Api : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests may dereference client_
    // without checking it.
    void SetUp() override {
        auto dir = razad_platform::make_private_temp_dir();
        ASSERT_TRUE(dir);
        dir_ = *dir;
        server_.add_user({"u-1", "anna", kPassword, "Anna Muster", "technician", std::nullopt});
        server_.add_user({"u-2", "ben", kPassword, "Ben", "technician", "654321"});
        // The version differs on purpose from the 2.4.0 that a login answer carries, so a test can
        // tell which of the two sources filled server_version.
        server_.set_status(nlohmann::json{{"version", "2.5.0"}, {"api_version", 24}, {"client_release", "0.9.0"}});
        auto client = api::make_client();
        ASSERT_TRUE(client);
        client_.emplace(std::move(*client));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Builds a session without logging in. The user stays u-1/anna even when the token was issued
    // for somebody else, as with the chef token in the request table.
    api::Session session_for(const std::string& base, const std::string& token) {
        api::Session s;
        s.base = base;
        s.token = token;
        s.user.id = "u-1";
        s.user.username = "anna";
        return s;
    }
    api::LoginResult login(std::string address, const char* user, const char* password,
                           std::optional<std::string> code = std::nullopt) {
        return api::login(*client_, address, user, password, std::move(code));
    }

    // Members are destroyed in reverse order, so the client is gone before the server it talks to.
    ApiServer server_;
    std::optional<http::Client> client_;
    std::filesystem::path dir_;
};

// Every kind of request gets exactly one answer of its kind, in the order sent, whether the server
// is down or up; a slow first request does not let later ones overtake it. With the server up,
// every request succeeds but those whose module is not part of this version yet; with it down,
// every server call reports the failed connection.
TEST_F(Api, EveryRequestIsAnsweredExactlyOnceInOrder) {
    // The archive and the plan below must lie in dir_ before the request table is sent, since
    // every_request is given that directory.
    ASSERT_TRUE(razad_platform::write_file_atomic(dir_ / "backup.zip", server_.add_backup("Sicherungs-Passwort")));
    razad_test::PdfSpec plan;
    plan.pages.push_back(razad_test::pdf_page("0 0 m 100 100 l S"));
    razad_test::write_pdf((dir_ / "plan.pdf").string(), plan);
    // Points the local data directory into dir_, so whatever the requests store there is removed
    // by TearDown.
    razad_test::ScopedEnv local("LOCALAPPDATA", dir_.string());
    // The fixture's own users are technicians; the table also covers the admin endpoints and so
    // needs an admin token.
    server_.add_user({"u-0", "chef", kPassword, "Chefin", "admin", std::nullopt});
    server_.add_project({{"id", "p-1"}, {"name", "Haus"}});
    server_.add_project({{"id", "p-gone"}, {"name", "Weg"}});
    const std::string group = server_.add_group("Team");
    // These posts go straight through client_ and have finished before a worker exists, so they
    // cannot mix with the answers counted below.
    for (int version = 1; version <= 3; ++version)  // the version the table loads
        ASSERT_TRUE(api::send_json<std::vector<model::PlanVersion>>(
            *client_, api::prepare(session_for(server_.base(), server_.token_for("chef")), http::Method::Post,
                                   "/api/projects/p-1/floors/main/versions")));
    Reply slow = Reply::json(200, {{"db_per_m", 0.5}});
    // If the worker ran requests side by side, later answers would arrive during these 300 ms and
    // the index comparison below would fail.
    slow.delay = std::chrono::milliseconds(300);
    server_.answer("GET", "/api/slope/default", slow);

    const std::string down = "http://127.0.0.1:" + std::to_string(razad_test::closed_port());
    // The pass against the closed port reaches no server, so the data set up above is still
    // untouched when the second pass runs the table for real.
    for (const std::string& base : {down, server_.base()}) {
        const bool up = base != down;
        // A new worker for each pass, so an answer left over from the first cannot be counted in
        // the second.
        api::ApiWorker worker = api::ApiWorker::spawn();
        std::vector<Job> jobs = every_request(session_for(base, server_.token_for("chef")),
                                              session_for(base, server_.token_for("chef")), group, dir_);
        // Fails as soon as the table grows or shrinks. Whoever adds a request to the table has to
        // raise this number as well.
        ASSERT_EQ(jobs.size(), 78u);
        std::vector<std::pair<const char*, bool>> sent;
        // Only the request is moved out of the job; its name and expected answer are still read in
        // the loop below.
        for (Job& j : jobs) worker.send(std::move(j.request));
        // Logout answers with the same Done in both passes. A surplus answer from the table would
        // show up in its place, and a missing one would let it arrive too early.
        worker.send(Request::Logout{session_for(base, "x")});  // a marker after the table
        for (const Job& j : jobs) {
            // The time limit turns a lost answer into a failure that names the request, instead of
            // a test that hangs.
            auto answer = worker.responses.recv_for(std::chrono::seconds(60));
            ASSERT_TRUE(answer) << base << ": no answer to " << j.name;
            // Compares which alternative of the variant came back, so an answer of the wrong kind
            // fails even if it reports success.
            ASSERT_EQ(answer->v.index(), j.answer) << base << ": " << j.name;
            auto failure = failure_of(*answer);
            // The order of the branches matters: a refused or not yet available request must give
            // its own message whether the server is up or down, so both are tested before the
            // connection is considered.
            if (j.refused) {
                EXPECT_EQ(failure, j.refused) << j.name;
            } else if (j.later) {
                EXPECT_EQ(failure, kLater) << j.name;
            } else if (up) {
                EXPECT_FALSE(failure) << j.name << ": " << *failure;
            } else if (failure) {
                // With the server down a request may still succeed, for instance one that ignores
                // the outcome of its call. Only an actual failure is therefore held to the
                // connection message.
                EXPECT_TRUE(failure->starts_with("Verbindung fehlgeschlagen: ")) << j.name << ": " << *failure;
            }
        }
        auto marker = worker.responses.recv_for(std::chrono::seconds(60));
        ASSERT_TRUE(marker);
        auto* done = std::get_if<Response::Done>(&marker->v);
        ASSERT_TRUE(done) << base;
        EXPECT_EQ(done->result.value_or(""), "Abgemeldet");
        // Nothing may follow the marker, which rules out a second answer to the last request.
        EXPECT_FALSE(worker.responses.try_recv());
    }
}

// Dropping the handle while a request waits for the server: that call is called off, its answer
// is dropped, and the worker has ended by the time the drop returns (a remaining sender finds no
// receiver, and the thread holds nothing any more): a worker left running would still be inside
// the HTTP library when the process ends.
TEST_F(Api, DroppedHandleCallsOffTheRequestInHandAndEndsTheWorker) {
    std::promise<void> release;
    // A shared_future can be copied into the callback below, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    Reply hangs;
    // Keeps the server from answering until release is set, so the request is certainly still open
    // when the worker handle is dropped.
    hangs.later = [released] {
        released.wait();
        return Reply::json(200, nlohmann::json::array());
    };
    server_.answer("GET", "/api/groups", hangs);
    // Declared outside the block so that it outlives the worker and can report whether the
    // receiving end still exists.
    razad_platform::Sender<Request> other;
    // A weak_ptr adds no owner of its own, so expired() becomes true only when the handle and its
    // thread have both let go.
    std::weak_ptr<veriroz_razad::transfer::TransferProgress> progress;
    {
        api::ApiWorker worker = api::ApiWorker::spawn();
        other = worker.sender();
        progress = worker.progress;
        // The loop after this waits until the server has seen the request. Without it the handle
        // could be dropped while the request is still queued, and the call in progress would never
        // be tested.
        worker.send(Request::LoadGroups{session_for(server_.base(), server_.token_for("anna"))});
        while (server_.seen().empty()) std::this_thread::yield();
    }
    // Reaching this line already shows that the drop did not wait for the server, because the
    // answer is still held back here.
    EXPECT_FALSE(other.receiver_alive());
    EXPECT_TRUE(progress.expired());
    // The held answer is let go only after the checks, so it cannot have helped the worker to end.
    release.set_value();
    // One recorded request means the call that was broken off was not sent a second time.
    EXPECT_EQ(server_.seen().size(), 1u);
}

TEST_F(Api, LoginWithAndWithoutSecondFactor) {
    const std::string base = server_.base();
    // The first row shows the clean-up of a typed address: surrounding blanks and both trailing
    // slashes go, leaving exactly base. The refused rows include a host that merely begins with
    // "localhost" and a private network address; neither counts as local, so plain http is not
    // accepted for them.
    struct Case {
        std::string address;
        const char* user;
        const char* password;
        std::optional<std::string> code;
        const char* failure;  // "" for success
        // True only when the code is missing: ben without a code gets true, ben with the wrong
        // code 111111 gets false and just the message.
        bool totp_required;
    } cases[] = {
        {"  " + base + "//\t", "anna", kPassword, std::nullopt, "", false},
        {base, "anna", "Vertippt-123", std::nullopt, "Benutzername oder Passwort falsch (401)", false},
        {base, "ben", kPassword, std::nullopt, "Bitte den Code der Zwei-Faktor-Anmeldung eingeben (401)", true},
        {base, "ben", kPassword, "111111", "Code ungültig (401)", false},
        {base, "ben", kPassword, "654321", "", false},
        {"http://localhost.evil.example", "anna", kPassword, std::nullopt,
         "Bitte eine https://-Adresse verwenden (unverschlüsselt nur für localhost erlaubt)", false},
        {"http://192.168.1.10:8080", "anna", kPassword, std::nullopt,
         "Bitte eine https://-Adresse verwenden (unverschlüsselt nur für localhost erlaubt)", false},
        {"", "anna", kPassword, std::nullopt,
         "Bitte eine https://-Adresse verwenden (unverschlüsselt nur für localhost erlaubt)", false},
    };
    for (const Case& c : cases) {
        // Empties the record so that the check for "no request sent" below speaks about this row
        // alone.
        server_.clear_seen();
        auto result = login(c.address, c.user, c.password, c.code);
        if (!*c.failure) {
            auto* s = std::get_if<api::Session>(&result);
            // The std::get in the message is evaluated only if the assertion fails, which is when
            // the variant holds a LoginFailure.
            ASSERT_TRUE(s) << c.address << " " << c.user << ": " << std::get<api::LoginFailure>(result).message;
            EXPECT_EQ(s->base, base);
            EXPECT_EQ(s->user.username, c.user);
            EXPECT_FALSE(s->token.empty());
            // This version comes from the login answer. Login makes a single request, as checked
            // below, and does not ask for the status that would say 2.5.0.
            EXPECT_EQ(s->server_version, "2.4.0");
            EXPECT_EQ(s->api_version, 24u);
            EXPECT_EQ(s->password_min_length, 12u);
            continue;
        }
        auto* f = std::get_if<api::LoginFailure>(&result);
        ASSERT_TRUE(f) << c.address << " " << c.user;
        EXPECT_EQ(f->message, c.failure);
        EXPECT_EQ(f->totp_required, c.totp_required) << f->message;
        // Rows that reach the server start with base. For the others the address check has to
        // refuse before any request carries the password.
        if (!c.address.starts_with(base)) {
            EXPECT_TRUE(server_.seen().empty()) << c.address;
        }
    }
    // The login body and the API level header as the server sees them.
    server_.clear_seen();
    ASSERT_TRUE(std::holds_alternative<api::Session>(login(base, "anna", kPassword)));
    auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The whole text is compared, so the order of the keys counts, and a missing code must be sent
    // as null rather than left out.
    EXPECT_EQ(seen[0].body, std::string(R"({"username":"anna","password":")") + kPassword + R"(","totp_code":null})");
    EXPECT_EQ(seen[0].header("x-razad-api"), "24");
    // No token exists before the login, so no authorization header may be sent.
    EXPECT_FALSE(seen[0].header("authorization"));
}

TEST_F(Api, LoginFailuresNeverShowThePassword) {
    // Five failures, then the server refuses with 429, whose message comes unchanged.
    for (int i = 0; i < ApiServer::kLoginAttempts; ++i) (void)login(server_.base(), "anna", "Vertippt-123");
    // One attempt beyond kLoginAttempts. The message has no status in brackets, unlike the 401
    // messages above, which end in "(401)".
    auto refused = std::get<api::LoginFailure>(login(server_.base(), "anna", "Vertippt-123"));
    EXPECT_EQ(refused.message, "Zu viele Anmeldeversuche, bitte später erneut versuchen");

    // Replaces the login endpoint, and with it the limit just reached, by one that repeats the
    // request body in its error. Password and code are both in that body and must be removed by
    // the client.
    server_.on("POST", "/api/auth/login", [](const razad_test::Seen& r, const std::vector<std::string>&) {
        return Reply::error(400, "Ungültige Anfrage: " + r.body);
    });
    auto echoed = std::get<api::LoginFailure>(login(server_.base(), "anna", "Geheim-Echo-99", "777888"));
    EXPECT_EQ(echoed.message.find("Geheim-Echo-99"), std::string::npos) << echoed.message;
    EXPECT_EQ(echoed.message.find("777888"), std::string::npos) << echoed.message;

    // std::get throws if the login unexpectedly succeeds, so the wrong alternative also fails the
    // test.
    auto down = std::get<api::LoginFailure>(login("http://127.0.0.1:" + std::to_string(razad_test::closed_port()), "anna", kPassword));
    EXPECT_TRUE(down.message.starts_with("Verbindung fehlgeschlagen: ")) << down.message;
}

// An address that is not https is dropped without failing the login. "https:/" lacks the second
// slash and is dropped too, and null reads as no address.
TEST_F(Api, DownloadAddressOnlyOverHttps) {
    struct Case {
        nlohmann::json url;
        std::optional<std::string> kept;
    } cases[] = {
        {"https://download.example/razad", "https://download.example/razad"},
        {"http://download.example/razad", std::nullopt},
        {"https:/", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        server_.set_login_extra({{"client_download_url", c.url}, {"capture_protection_required", true}});
        auto s = std::get<api::Session>(login(server_.base(), "anna", kPassword));
        EXPECT_EQ(s.download_url, c.kept) << c.url.dump();
        // Dropping the address must leave the other fields of the same answer intact.
        EXPECT_TRUE(s.capture_protection_required);
    }
}

TEST_F(Api, SessionRecordRoundTrip) {
    auto s = std::get<api::Session>(login(server_.base(), "anna", kPassword));
    const std::string text = s.serialize();
    // Unset fields are written out instead of being skipped. The reader insists on some of them,
    // such as client_portable_sha256, so a record that left them out could not be read back.
    for (const char* key : {R"("client_setup_url":"")", R"("client_setup_sha256":"")", R"("client_portable_url":"")",
                            R"("client_portable_sha256":"")", R"("server_update_available":"")", R"("download_url":null)",
                            R"("capture_protection_required":false)"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
    EXPECT_TRUE(text.starts_with(R"({"base":")")) << text;
    auto back = api::Session::deserialize(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);

    // nlohmann::json sorts its keys, so the text dumped here has another order than serialize()
    // gives. The rows that still read show that the order does not matter for reading.
    auto without = [&](const std::string& key) {
        nlohmann::json j = nlohmann::json::parse(text);
        j.erase(key);
        return j.dump();
    };
    nlohmann::json extra = nlohmann::json::parse(text);
    // A key the reader does not know must not stop it from reading the record.
    extra["kuenftig"] = 1;
    extra["download_url"] = "http://plain.example";
    // Only capture_protection_required and download_url may be absent. The last row lacks every
    // field, and the error names base.
    struct Case {
        std::string json;
        const char* error;  // "" = reads
    } cases[] = {
        {without("capture_protection_required"), ""},
        {without("download_url"), ""},
        {extra.dump(), ""},
        {without("client_portable_sha256"), "missing field `client_portable_sha256`"},
        {without("token"), "missing field `token`"},
        {R"({"session":1})", "missing field `base`"},
    };
    for (const Case& c : cases) {
        auto read = api::Session::deserialize(c.json);
        if (*c.error) {
            ASSERT_FALSE(read) << c.json;
            EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
        } else {
            EXPECT_TRUE(read) << c.json << ": " << read.error();
        }
    }
    // Reading keeps a plain http address as it stands; it is resume() that drops it, as the next
    // test shows.
    EXPECT_EQ(api::Session::deserialize(extra.dump())->download_url, "http://plain.example");
}

// resume() confirms the token with /api/auth/me, then refreshes the user and the versions while
// keeping the token and the setup address from the record.
TEST_F(Api, ResumeChecksTheSavedSession) {
    const std::string token = server_.token_for("anna");
    api::Session saved = session_for(server_.base(), token);
    // Each old value differs from what the server holds, so every check below tells a refreshed
    // field from a kept one.
    saved.user.display_name = "alt";
    saved.server_version = "1.0.0";
    saved.client_release = "0.1.0";
    saved.api_version = 7;
    saved.download_url = "http://plain.example/razad";
    saved.client_setup_url = "https://dl.example/setup.exe";

    auto fresh = std::get<api::Session>(api::resume(*client_, saved));
    EXPECT_EQ(fresh.user.display_name, "Anna Muster");
    EXPECT_EQ(fresh.server_version, "2.5.0");
    EXPECT_EQ(fresh.client_release, "0.9.0");
    EXPECT_EQ(fresh.api_version, 24u);
    // The saved address is plain http and is removed here, while the https setup address next to
    // it survives.
    EXPECT_EQ(fresh.download_url, std::nullopt);
    EXPECT_EQ(fresh.client_setup_url, "https://dl.example/setup.exe");
    EXPECT_EQ(fresh.token, token);

    // Without a status the saved versions stay.
    server_.set_status(std::nullopt);
    // With status and health both gone the resume still succeeds, because the token itself is
    // still accepted.
    server_.set_health(false);
    auto kept = std::get<api::Session>(api::resume(*client_, saved));
    EXPECT_EQ(kept.server_version, "1.0.0");
    EXPECT_EQ(kept.api_version, 7u);

    const char* expired = "Die Anmeldung vor dem Update ist abgelaufen. Bitte neu anmelden.";
    // An address with a leading blank is refused here although login() would trim it: a saved base
    // must already be in its cleaned form. Both refused addresses are turned away before the token
    // is sent.
    struct Case {
        std::string base;
        std::string token;
        const char* message;
        bool reaches_server;
    } cases[] = {
        {server_.base(), "abgelaufen", expired, true},
        {"http://localhost.evil.example", token, "Unsichere Serveradresse, bitte neu anmelden.", false},
        {" " + server_.base(), token, "Unsichere Serveradresse, bitte neu anmelden.", false},
    };
    for (const Case& c : cases) {
        server_.clear_seen();
        auto failure = std::get<api::LoginFailure>(api::resume(*client_, session_for(c.base, c.token)));
        EXPECT_EQ(failure.message, c.message);
        EXPECT_FALSE(failure.totp_required);
        // Emptiness and reaches_server are opposites, so this one line checks both directions.
        EXPECT_EQ(server_.seen().empty(), !c.reaches_server) << c.base;
    }
    // A server error while checking the token gives the same message as a token that has run out.
    server_.answer("GET", "/api/auth/me", Reply::error(500, "kaputt"));
    EXPECT_EQ(std::get<api::LoginFailure>(api::resume(*client_, saved)).message, expired);
}

TEST_F(Api, PingAsksStatusThenHealth) {
    // ping() cleans the address as login does: the blanks and the trailing slash go before the
    // path is added.
    auto status = api::ping(" " + server_.base() + "/ ");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->version, "2.5.0");
    EXPECT_EQ(status->api_version, 24u);
    auto seen = server_.seen();
    // A readable status settles the matter, so health is not asked as well.
    ASSERT_EQ(seen.size(), 1u);
    // Unlike login, a ping sends neither the API level nor a token.
    EXPECT_FALSE(seen[0].header("x-razad-api"));
    EXPECT_FALSE(seen[0].header("authorization"));

    server_.set_status(std::nullopt);
    auto empty = api::ping(server_.base());
    ASSERT_TRUE(empty);
    // The server has no status to give but is healthy, so it counts as reachable with all status
    // fields at their defaults.
    EXPECT_EQ(*empty, model::ServerStatus{});

    server_.set_health(false);
    EXPECT_FALSE(api::ping(server_.base()));
    server_.answer("GET", "/api/status", Reply::json(200, {{"updating", true}}));  // no version: unreadable
    EXPECT_FALSE(api::ping(server_.base()));
    EXPECT_FALSE(api::ping("http://127.0.0.1:" + std::to_string(razad_test::closed_port())));
    EXPECT_FALSE(api::ping("  "));
}

// What the endpoint branches answer: success texts built from the right source, outcomes dropped
// where the server's word does not matter, and the backup password kept to its own header.
TEST_F(Api, EndpointAnswers) {
    const std::string token = server_.token_for("anna");
    const api::Session s = session_for(server_.base(), token);
    // Same token, but nothing listens at the address. It serves the requests that must give their
    // answer even when the call fails.
    const api::Session down = session_for("http://127.0.0.1:" + std::to_string(razad_test::closed_port()), token);
    const std::string p = server_.add_project({{"name", "Alt"}});
    // Answers with a name other than the "Gesendet" in the request, so the success text shows
    // which of the two it was built from. a[0] is the project id matched by {} in the path.
    server_.on("PUT", "/api/projects/{}", [](const razad_test::Seen&, const std::vector<std::string>& a) {
        return Reply::json(200, {{"id", a[0]}, {"name", "Vom Server"}, {"customer_name", ""}, {"address", ""}, {"inspector", ""},
                                 {"description", ""}, {"created_at", ""}, {"updated_at", ""}});
    });
    // An unusual success status with an unrelated body: deleting must look at the status only.
    Reply deleted = Reply::json(202, {{"irgendwas", 1}});
    server_.answer("DELETE", "/api/projects/{}", deleted);
    server_.answer("DELETE", "/api/projects/{}/pairing", Reply::empty(204));
    // The name differs from the one in the create request. Updating reports the server's
    // "vom-server", while creating reports "neu" from the request.
    nlohmann::json user{{"id", "u-9"}, {"username", "vom-server"}, {"display_name", "X"}, {"role", "viewer"}};
    server_.answer("PUT", "/api/admin/users/{}", Reply::json(200, user));
    server_.answer("POST", "/api/admin/users", Reply::json(200, user));
    server_.answer("PUT", "/api/admin/groups/{}", Reply::empty(204));
    server_.answer("POST", "/api/admin/restore/apply", Reply::json(200, {{"message", ""}}));
    // Returns the received password header, content type and body size as JSON, so the test can
    // read them from the result.
    server_.on("POST", "/api/admin/restore/inspect", [](const razad_test::Seen& r, const std::vector<std::string>&) {
        return Reply::json(200, {{"password", r.header("x-razad-backup-password").value_or("")},
                                 {"type", r.header("content-type").value_or("")}, {"size", r.body.size()}});
    });

    auto progress = veriroz_razad::transfer::TransferProgress::create();
    // Handles the request on the test's own thread, without a worker or queue, so the answer is
    // there when the call returns.
    auto run = [&](Request r) { return api::handle(*client_, progress, std::move(r)); };
    auto text = [&](Request r) -> std::string {
        Response a = run(std::move(r));
        return razad_test::answer_text(a);
    };
    model::UpdateUserRequest update;
    model::ProjectInput sent, fresh;
    sent.name = "Gesendet";
    fresh.name = "Neu";
    model::CreateUserRequest create;
    create.username = "neu";
    create.password = "Start-Passwort-1";

    EXPECT_EQ(text(Request::SaveProject{s, p, sent}), "Projekt \"Vom Server\" gespeichert");
    EXPECT_EQ(text(Request::CreateProject{s, fresh}), "Projekt \"Neu\" angelegt");
    EXPECT_EQ(text(Request::CopyProject{s, p}), "Projekt \"Alt (Kopie)\" angelegt");
    EXPECT_EQ(text(Request::DeleteProject{s, p}), "Projekt gelöscht");
    EXPECT_EQ(text(Request::LoadProject{s, "fehlt"}), "Fehler: Projekt nicht gefunden (404)");
    EXPECT_EQ(text(Request::DeletePairing{s, p}), "ok");
    EXPECT_EQ(text(Request::AdminUpdateUser{s, "u-9", update}), "vom-server gespeichert");
    EXPECT_EQ(text(Request::AdminCreateUser{s, create}), "Benutzer neu angelegt");
    // The wording depends on whether the optional flag is present, not on its value: absent means
    // a mere rename, while false and true both give "Gruppe gespeichert".
    EXPECT_EQ(text(Request::AdminRenameGroup{s, "g", "Team", std::nullopt}), "Gruppe umbenannt");
    EXPECT_EQ(text(Request::AdminRenameGroup{s, "g", "Team", false}), "Gruppe gespeichert");
    EXPECT_EQ(text(Request::AdminRenameGroup{s, "g", "Team", true}), "Gruppe gespeichert");
    EXPECT_EQ(text(Request::AdminRestoreApply{s, "t", {}, true, false}), "");
    // A message that is not a string cannot be shown, so the client falls back to its own text.
    server_.answer("POST", "/api/admin/restore/apply", Reply::json(200, {{"message", 5}}));
    EXPECT_EQ(text(Request::AdminRestoreApply{s, "t", {}, true, false}), "Sicherung übernommen");
    EXPECT_EQ(text(Request::Logout{down}), "Abgemeldet");
    EXPECT_TRUE(std::holds_alternative<Response::Reported>(run(Request::ReportSlope{down, p, {}}).v));

    // The restore archive goes with its password in its own header, and a missing one makes no call.
    ASSERT_TRUE(razad_platform::write_file_atomic(dir_ / "backup.zip", std::string(100000, 'z')));
    auto inspected = std::get<Response::RestoreInspected>(
        run(Request::AdminRestoreInspect{s, "Sicherungs-Passwort", (dir_ / "backup.zip").string()}).v);
    ASSERT_TRUE(inspected.result) << inspected.result.error();
    const razad_shared::json::Value& value = *inspected.result.value();
    EXPECT_EQ(value["password"], "Sicherungs-Passwort");
    EXPECT_EQ(value["type"], "application/zip");
    EXPECT_EQ(value["size"], 100000);
    server_.clear_seen();
    EXPECT_TRUE(text(Request::AdminRestoreInspect{s, "x", (dir_ / "fehlt.zip").string()}).starts_with("Fehler: Datei nicht lesbar: "));
    EXPECT_TRUE(server_.seen().empty());

    // The saving request keeps its change counter whatever happens.
    auto saved = std::get<Response::FloorPlanSaved>(run(Request::SaveFloorPlan{down, p, std::nullopt, {}, {}, {}, {}, 42}).v);
    EXPECT_EQ(saved.revision, 42u);
    EXPECT_FALSE(saved.result);
}

}  // namespace

// The plan files of a report come from the copy on this device, floor by floor in the project's
// order; a floor without a stored file is passed over, whatever its plan flag says.
TEST_F(Api, FloorImagesComeFromTheStoredCopy) {
    // Both data directories point into tmp before the store is opened, so the test does not touch
    // the real data of the user running it.
    razad_test::TempDir tmp;
    razad_test::ScopedEnv appdata{"APPDATA", (tmp / "roaming").string()};
    razad_test::ScopedEnv local{"LOCALAPPDATA", (tmp / "local").string()};
    auto store = veriroz_razad::offline::OfflineStore::open("https://server.example", "anna");
    ASSERT_TRUE(store);
    // Saved in the opposite order to the project's floors. The expected f-1 before f-2 can then
    // only come from the project.
    ASSERT_TRUE(store->save_floor_plan("P1", "f-2", "plan two").ok());
    ASSERT_TRUE(store->save_floor_plan("P1", "f-1", "plan one").ok());

    model::Project project;
    project.id = "P1";
    // All three floors claim to have a plan, but nothing was stored for f-3, so it has to be
    // missing from the answer without causing an error.
    for (const char* id : {"f-1", "f-2", "f-3"}) {
        model::Floor floor;
        floor.id = id;
        floor.has_plan = true;
        project.floors.push_back(floor);
    }
    api::ApiWorker worker = api::ApiWorker::spawn();
    // No session is given, so the images have to come from the store alone. The second request has
    // no store either and must still be answered, with an empty list.
    worker.send(Request::LoadFloorImages{std::nullopt, project, store});
    worker.send(Request::LoadFloorImages{std::nullopt, project, std::nullopt});
    // The expected lists stand in the order of the two requests, relying on the worker answering
    // in the order sent.
    for (auto expected : {std::vector<api::FloorPlan>{{"f-1", "plan one"}, {"f-2", "plan two"}}, std::vector<api::FloorPlan>{}}) {
        auto answer = worker.responses.recv_for(std::chrono::seconds(60));
        ASSERT_TRUE(answer);
        auto* images = std::get_if<Response::FloorImages>(&answer->v);
        ASSERT_TRUE(images);
        EXPECT_EQ(images->project.id, "P1");
        EXPECT_EQ(images->images, expected);
    }
}
