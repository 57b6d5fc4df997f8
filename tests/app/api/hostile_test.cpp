// The API client against hostile input: ids from plan data or server answers that try to leave
// their path segment, servers that echo everything they received in their error messages, and
// servers that redirect calls with their bodies to another machine or port.
#include <gtest/gtest.h>

#include <functional>

#include "app/api/api.h"
#include "app/api/api_copy_requests.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/api/paths.h"
#include "app/api/requests.h"
#include "app/api/transfer.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "support/api_server.h"

namespace api = veriroz_razad::api;
using api::PathPart;
using api::Request;
using api::Response;
using razad_test::ApiServer;
using razad_test::kPassword;
using Kind = PathPart::Kind;

namespace {

// Sets only the address and the token; whatever else a session holds keeps its default, so the
// requests in these tests differ only in the id or the server they meet.
api::Session session_at(const std::string& base, const std::string& token) {
    api::Session s;
    s.base = base;
    s.token = token;
    return s;
}

// --- The id helper -----------------------------------------------------------------------------

TEST(ApiPath, ChecksOrEncodesEveryId) {
    // The paths are built while the table is initialised, so the loop only inspects finished
    // results. An empty `error` marks a path that must be accepted. An accepted row with an empty
    // `text` is tested for ok() alone inside the loop, which lets the 80-character row through
    // until its own check further down.
    struct Case {
        api::ApiPath path;
        // User and group ids are percent-encoded instead of being held to the stricter rule for
        // projects and floors. The percent sign is encoded too, so %2F in an id becomes %252F and
        // decodes back to the same three characters, and é becomes its two UTF-8 bytes %C3%A9. A
        // dot segment has no such way out: dots are legal unencoded and URL handling resolves "."
        // and ".." away, so these two are refused.
        const char* text;   // the path when accepted
        const char* error;  // the message when refused
    } cases[] = {
        {"/api/templates", "/api/templates", ""},
        {api::api_path({"/api/projects/", api::project_id("local-0f3a"), "/floors/", api::floor_id("main"), "/versions/",
                        api::number(-12)}),
         "/api/projects/local-0f3a/floors/main/versions/-12", ""},
        {api::api_path({"/api/projects/", api::project_id(std::string(80, 'p'))}),
         "", ""},  // filled below: 80 characters pass
        {api::api_path({"/api/projects/", api::project_id(std::string(81, 'p'))}), "",
         "Ungültiges Projekt: pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp…"},
        {api::api_path({"/api/projects/", api::project_id("p-1"), "/floors/", api::floor_id(std::string(65, 'f'))}), "",
         "Ungültige Etage: ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff…"},
        {api::api_path({"/api/projects/", api::project_id("p-1"), "/floors/", api::floor_id("../../../admin/users/u-2?")}),
         "", "Ungültige Etage: ../../../admin/users/u-2?"},
        {api::api_path({"/api/projects/", api::project_id(""), "/lock"}), "", "Ungültiges Projekt: (leer)"},
        {api::api_path({"/api/projects/", api::project_id("Büro\r\nX")}), "", "Ungültiges Projekt: Büro??X"},
        {api::api_path({"/api/admin/users/", api::user_id("a/b?c#d%2F é")}), "/api/admin/users/a%2Fb%3Fc%23d%252F%20%C3%A9",
         ""},
        {api::api_path({"/api/admin/users/", api::user_id("u-1.x_y~z")}), "/api/admin/users/u-1.x_y~z", ""},
        {api::api_path({"/api/admin/users/", api::user_id(".."), "/password"}), "", "Ungültiger Benutzer: .."},
        {api::api_path({"/api/admin/groups/", api::group_id(".")}), "", "Ungültige Gruppe: ."},
        {api::api_path({"/api/admin/groups/", api::group_id("")}), "", "Ungültige Gruppe: (leer)"},
        {api::api_path({"/api/x/", api::other_id(std::string("a\0b", 3))}), "/api/x/a%00b", ""},
    };
    for (const Case& c : cases) {
        if (*c.error) {
            EXPECT_FALSE(c.path.ok()) << c.error;
            EXPECT_EQ(c.path.error(), c.error);
        } else {
            EXPECT_TRUE(c.path.ok()) << c.path.error();
            if (*c.text) {
                EXPECT_EQ(c.path.text(), c.text);
            }
        }
    }
    // The expected text is assembled at run time and so has no literal in the table. The row is
    // picked by position: a row inserted before it shifts the index, and this check would then
    // compare the wrong path.
    EXPECT_EQ(cases[2].path.text(), "/api/projects/" + std::string(80, 'p'));
}

// --- Hostile ids against every request that builds a path ----------------------------------------

// A request whose path holds an id of `kind`, built around the id under test.
struct PathJob {
    const char* name;
    // Selects the rule that api::valid_id applies to the id under test and the refusal message to
    // expect. A floor job uses a fixed project id, so a refusal there can only come from the floor
    // id.
    Kind kind;
    // Called anew for each id, because api::handle takes the request over and a request cannot be
    // sent twice.
    std::function<Request(const std::string&)> make;
};

// The returned functions outlive this call. They capture with [=], which copies the session behind
// the reference, the fixed ids and the `copy` helper, so nothing in them points back into this
// frame. The helpers that capture by reference run only while the list is being built.
std::vector<PathJob> path_jobs(const api::Session& s) {
    using R = Request;
    // Valid ids for the position that is not under test. Neither contains "x-1", because
    // NoRequestLeavesItsRoute looks for the first "x-1" in a target to find the place of the
    // tested id.
    const std::string p = "p-1", f = "main";
    auto project = [&](const char* name, std::function<Request(const std::string&)> make) {
        return PathJob{name, Kind::Project, std::move(make)};
    };
    auto floor = [&](const char* name, std::function<Request(const std::string&)> make) {
        return PathJob{name, Kind::Floor, std::move(make)};
    };
    // A checked-out copy of the project without changes, with its base.
    auto copy = [](const std::string& id) {
        // FetchDelta, CheckIn and PushChanges get no separate id, so the project inside the copy
        // is the one place from which they can take it.
        veriroz_razad::offline::OfflineProject c;
        c.project.id = id;
        c.set_base(0);
        return c;
    };
    auto user = [&](const char* name, std::function<Request(const std::string&)> make) {
        return PathJob{name, Kind::User, std::move(make)};
    };
    auto group = [&](const char* name, std::function<Request(const std::string&)> make) {
        return PathJob{name, Kind::Group, std::move(make)};
    };
    // Requests such as LoadPlan that take a project and a floor stand here twice: once with the
    // tested id as the project beside "main", once as the floor beside "p-1". Only requests listed
    // here are tried, so a new one whose path holds an id needs a row for each id it takes.
    return {
        project("ReportSlope", [=](const std::string& id) { return R::ReportSlope{s, id, {}}; }),
        project("ReportWallLearning", [=](const std::string& id) { return R::ReportWallLearning{s, id, {}}; }),
        project("ReportReceiver", [=](const std::string& id) { return R::ReportReceiver{s, id, {}}; }),
        project("LoadProject", [=](const std::string& id) { return R::LoadProject{s, id}; }),
        project("SaveProject", [=](const std::string& id) { return R::SaveProject{s, id, {}}; }),
        project("CopyProject", [=](const std::string& id) { return R::CopyProject{s, id}; }),
        project("DeleteProject", [=](const std::string& id) { return R::DeleteProject{s, id}; }),
        project("LoadAccess", [=](const std::string& id) { return R::LoadAccess{s, id}; }),
        project("SaveAccess", [=](const std::string& id) { return R::SaveAccess{s, id, {}}; }),
        project("CreatePairing", [=](const std::string& id) { return R::CreatePairing{s, id}; }),
        project("DeletePairing", [=](const std::string& id) { return R::DeletePairing{s, id}; }),
        project("LoadPairScans", [=](const std::string& id) { return R::LoadPairScans{s, id}; }),
        project("ClearPairScans", [=](const std::string& id) { return R::ClearPairScans{s, id, 7}; }),
        project("CreateShare", [=](const std::string& id) { return R::CreateShare{s, id, 24, std::nullopt}; }),
        project("SaveInspectors", [=](const std::string& id) { return R::SaveInspectors{s, id, {"u-1"}}; }),
        project("Unlock", [=](const std::string& id) { return R::Unlock{s, id}; }),
        project("LoadPlanVersions", [=](const std::string& id) { return R::LoadPlanVersions{s, id, f}; }),
        project("CreatePlanVersion", [=](const std::string& id) { return R::CreatePlanVersion{s, id, f}; }),
        project("DeletePlanVersion", [=](const std::string& id) { return R::DeletePlanVersion{s, id, f, 1}; }),
        project("RestorePlanVersion", [=](const std::string& id) { return R::RestorePlanVersion{s, id, f, 1, false}; }),
        project("SaveFloorPlan", [=](const std::string& id) { return R::SaveFloorPlan{s, id, std::nullopt, {}, {}, {}, {}, 1}; }),
        project("UploadPlan", [=](const std::string& id) { return R::UploadPlan{s, id, f, std::nullopt, "png"}; }),
        project("LoadPlanVersion", [=](const std::string& id) { return R::LoadPlanVersion{s, id, f, 1}; }),
        project("LoadPlan", [=](const std::string& id) { return R::LoadPlan{s, id, f}; }),
        project("CheckOut", [=](const std::string& id) { return R::CheckOut{s, id}; }),
        project("FetchDelta", [=](const std::string& id) { return R::FetchDelta{s, copy(id)}; }),
        project("FetchCopy", [=](const std::string& id) { return R::FetchCopy{s, id, {}, false}; }),
        project("CheckIn", [=](const std::string& id) { return R::CheckIn{s, copy(id), {}}; }),
        project("PushChanges", [=](const std::string& id) { return R::PushChanges{s, copy(id), {}}; }),
        project("LoadMap", [=](const std::string& id) { return R::LoadMap{s, id}; }),
        floor("LoadPlanVersions", [=](const std::string& id) { return R::LoadPlanVersions{s, p, id}; }),
        floor("CreatePlanVersion", [=](const std::string& id) { return R::CreatePlanVersion{s, p, id}; }),
        floor("DeletePlanVersion", [=](const std::string& id) { return R::DeletePlanVersion{s, p, id, 1}; }),
        floor("RestorePlanVersion", [=](const std::string& id) { return R::RestorePlanVersion{s, p, id, 1, true}; }),
        floor("UploadPlan", [=](const std::string& id) { return R::UploadPlan{s, p, id, std::nullopt, "png"}; }),
        floor("LoadPlanVersion", [=](const std::string& id) { return R::LoadPlanVersion{s, p, id, 1}; }),
        floor("LoadPlan", [=](const std::string& id) { return R::LoadPlan{s, p, id}; }),
        user("AdminUpdateUser", [=](const std::string& id) { return R::AdminUpdateUser{s, id, {}}; }),
        user("AdminUnlockUser", [=](const std::string& id) { return R::AdminUnlockUser{s, id}; }),
        user("AdminResetPassword", [=](const std::string& id) { return R::AdminResetPassword{s, id, "Neu-Passwort-9"}; }),
        user("AdminResetTotp", [=](const std::string& id) { return R::AdminResetTotp{s, id}; }),
        user("AdminDeleteUser", [=](const std::string& id) { return R::AdminDeleteUser{s, id}; }),
        group("AdminRenameGroup", [=](const std::string& id) { return R::AdminRenameGroup{s, id, "Team", std::nullopt}; }),
        group("AdminDeleteGroup", [=](const std::string& id) { return R::AdminDeleteGroup{s, id}; }),
    };
}

// Ids of projects and floors pass their rule or reach nobody; user and group ids reach the
// server only at their own route, as one segment that reads back as the id. A refused id
// answers its message and sends nothing.
TEST(HostileIds, NoRequestLeavesItsRoute) {
    ApiServer server;
    // The account has the admin role because the list also holds the admin requests for users and
    // groups.
    server.add_user({"u-0", "chef", kPassword, "Chefin", "admin", std::nullopt});
    const api::Session s = session_at(server.base(), server.token_for("chef"));
    auto client = api::make_client();
    ASSERT_TRUE(client);
    auto progress = veriroz_razad::transfer::TransferProgress::create();

    // One list serves the four kinds, and the same id may be refused for one and accepted for
    // another. As a project, "p-1/../../admin" must not be sent; as a user it is a single segment,
    // p-1%2F..%2F..%2Fadmin. The explicit length 5 keeps the NUL inside its string, which a plain
    // literal would end after "p-". The plain id at the end makes the accepting branch run for
    // each job.
    const std::string hostile[] = {
        "../../../admin/users/u-2?",
        "..",
        ".",
        "p-1?upto=999",
        "p-1#frag",
        "p-1%2F..%2Fadmin",
        "p-1/../../admin",
        "",
        std::string(200, 'a'),
        "Büro-3",
        "p 1",
        "p-1\r\nX-Evil: 1",
        std::string("p-\0-1", 5),
        "%",
        "x-1",  // a plain id, for comparison
    };
    // Indexed by the numeric value of Kind, so the order must follow the enum: Project is 1, Floor
    // 2, User 3 and Group 4. No job uses entry 0; its empty text would match whatever message
    // came.
    const char* refusals[] = {"", "Ungültiges Projekt: ", "Ungültige Etage: ", "Ungültiger Benutzer: ", "Ungültige Gruppe: "};
    for (const PathJob& job : path_jobs(s)) {
        // The call with "x-1" records which methods and targets this request produces for a
        // harmless id. That record is the yardstick for the accepted ids below; the answer itself
        // does not matter.
        server.clear_seen();
        (void)api::handle(*client, progress, job.make("x-1"));
        const auto plain = server.seen();
        for (const std::string& id : hostile) {
            // Without this, requests left over from the plain call or the previous id would look
            // like a refused id that was sent after all.
            server.clear_seen();
            Response answer = api::handle(*client, progress, job.make(id));
            const auto failure = razad_test::failure_of(answer);
            const auto seen = server.seen();
            const std::string label = std::string(job.name) + " with \"" + id + "\"";
            // The client's own rule decides which branch applies, so this test proves that the
            // requests obey the rule, not that the rule is right. The latter is pinned by the
            // table in ChecksOrEncodesEveryId.
            if (!api::valid_id(job.kind, id)) {
                // `seen.front()` is evaluated only when the expectation fails, and it fails
                // exactly when the list has an entry, so the message never reads from an empty
                // list.
                EXPECT_TRUE(seen.empty()) << label << " reached " << seen.front().target;
                if (failure) {
                    EXPECT_TRUE(failure->starts_with(refusals[static_cast<int>(job.kind)])) << label << ": " << *failure;
                }
                // The two kinds of report answer may come back without a failure text; for them
                // the proof is that nothing was sent. Any other answer has to state the refusal.
                if (!std::holds_alternative<Response::Reported>(answer.v) &&
                    !std::holds_alternative<Response::ReceiverReported>(answer.v)) {
                    EXPECT_TRUE(failure) << label;
                }
                continue;
            }
            // An accepted id reaches exactly the routes of the plain id, in its place.
            ASSERT_FALSE(plain.empty()) << job.name;
            // Has to end the test on a mismatch, since the loop below uses the same index for both
            // lists.
            ASSERT_EQ(seen.size(), plain.size()) << label;
            // Project and floor ids that pass their rule stand in the path unchanged, while user
            // and group ids appear encoded.
            const std::string encoded = job.kind == Kind::User || job.kind == Kind::Group ? api::encode_segment(id) : id;
            for (std::size_t i = 0; i < seen.size(); ++i) {
                std::string expected = plain[i].target;
                // Swaps the three characters of "x-1" for the tested id and leaves the rest of the
                // target as it was, so a changed route or an added query shows up as a difference.
                // For a user "p 1", a target ending in /x-1 becomes one ending in /p%201. If "x-1"
                // were not in the target, replace would throw, so each call a job makes must carry
                // the id.
                expected.replace(expected.find("x-1"), 3, encoded);
                EXPECT_EQ(seen[i].method, plain[i].method) << label;
                EXPECT_EQ(seen[i].target, expected) << label;
            }
        }
    }
}

// --- Servers that echo what they received ---------------------------------------------------------

// Whatever a server puts into its error messages, no password, second-factor code, backup
// password, restore token or bearer token of the call shows in the answer.
TEST(HostileServer, EchoedSecretsNeverShow) {
    auto dir = razad_platform::make_private_temp_dir();
    ASSERT_TRUE(dir);
    ASSERT_TRUE(razad_platform::write_file_atomic(*dir / "backup.zip", "PK zip"));
    ApiServer server;
    server.hostile_echo();
    // Made up rather than issued by the server: the calls need not succeed, because the error
    // messages are what is searched. The unusual wording means a match can only stem from an echo.
    const std::string token = "Geheimes-Token-77";
    const api::Session s = session_at(server.base(), token);
    auto client = api::make_client();
    ASSERT_TRUE(client);
    auto progress = veriroz_razad::transfer::TransferProgress::create();

    // Has to name each secret the jobs send, since a value missing here would go unnoticed. The
    // password and the code stand in the login added below, the token in the session.
    const std::vector<std::string> secrets = {kPassword, "Neues-Passwort-2", "Neues-Passwort-3", "123456",
                                              "Sicherungs-Passwort", "restore-token", token};
    std::vector<razad_test::Job> jobs = razad_test::every_request(s, s, "g-1", *dir);
    jobs.push_back(razad_test::job<Response::LoggedIn>(Request::Login{s.base, "anna", kPassword, "123456"}, "Login with code"));
    for (razad_test::Job& job : jobs) {
        // Only the request is moved out of the job; its name is still needed for the messages
        // below.
        Response answer = api::handle(*client, progress, std::move(job.request));
        auto failure = razad_test::failure_of(answer);
        // Without a failure there is no text to search, and the fixed text kLater is passed over
        // as well.
        if (!failure || *failure == razad_test::kLater) continue;
        for (const std::string& secret : secrets)
            EXPECT_EQ(failure->find(secret), std::string::npos) << job.name << ": " << *failure;
        // Every call carried a token or a password, and the server's message echoed it.
        if (failure->ends_with("(400)")) {
            // The search above would also succeed if the client threw the server's text away. The
            // stars show that the text did get through, with the secrets in it replaced.
            EXPECT_NE(failure->find("***"), std::string::npos) << job.name << ": " << *failure;
        }
    }
    std::filesystem::remove_all(*dir);
}

// --- Servers that redirect calls elsewhere -------------------------------------------------------

// A server on this machine redirects every call, with each kind of redirect, to a server that
// keeps what arrives: on another machine (another loopback address) nothing arrives at all; on
// another port of the same machine only calls without a body arrive, and without credentials.
TEST(HostileServer, RedirectedCallsCarryNoBodyOrCredentialsAway) {
    auto dir = razad_platform::make_private_temp_dir();
    ASSERT_TRUE(dir);
    ASSERT_TRUE(razad_platform::write_file_atomic(*dir / "backup.zip", "PK zip"));
    ApiServer origin, other_port, other_host("127.0.0.2");
    origin.add_user({"u-0", "chef", kPassword, "Chefin", "admin", std::nullopt});
    const api::Session s = session_at(origin.base(), origin.token_for("chef"));
    auto client = api::make_client();
    ASSERT_TRUE(client);
    auto progress = veriroz_razad::transfer::TransferProgress::create();

    // The statuses differ in what they do to a call with a body: after 303 the client goes on with
    // a GET without one, while 307 and 308 demand the same method and body again. A POST may
    // therefore reach the other port after 303, but has to be refused after 308.
    for (int status : {301, 302, 303, 307, 308}) {
        for (ApiServer* thief : {&other_host, &other_port}) {
            // The servers live through all ten rounds, five statuses times two destinations, so
            // the destination is set and its record emptied before each.
            origin.hostile_redirect(status, thief->base());
            thief->clear_seen();
            // Built afresh for each round, because sending moves the requests out of the jobs.
            std::vector<razad_test::Job> jobs = razad_test::every_request(s, s, "g-1", *dir);
            jobs.push_back(razad_test::job<Response::LoggedIn>(Request::Login{s.base, "anna", kPassword, "123456"}, "Login with code"));
            for (razad_test::Job& job : jobs) {
                Response answer = api::handle(*client, progress, std::move(job.request));
                auto failure = razad_test::failure_of(answer);
                // The exact message is required only for the other host, where no redirect may be
                // followed; on the other port some calls get through and end differently. Jobs
                // flagged local or refused are excused from the message, but not from the check
                // below that nothing arrives.
                if (thief == &other_host && failure && *failure != razad_test::kLater && !job.local && !job.refused) {
                    EXPECT_EQ(*failure, "Verbindung fehlgeschlagen: Weiterleitung auf eine unsichere Adresse abgelehnt")
                        << status << " " << job.name;
                }
            }
            const std::string label = std::to_string(status) + " to " + thief->base();
            if (thief == &other_host) {
                EXPECT_TRUE(thief->seen().empty()) << label;
            }
            // For the other host this list is empty once the check above holds, so the loop really
            // examines what reached the other port.
            for (const razad_test::Seen& r : thief->seen()) {
                EXPECT_TRUE(r.body.empty()) << label << ": " << r.method << " " << r.target << " " << r.body;
                EXPECT_FALSE(r.header("authorization")) << label << ": " << r.target;
                EXPECT_FALSE(r.header("x-razad-backup-password")) << label << ": " << r.target;
            }
        }
    }
    std::filesystem::remove_all(*dir);
}

}  // namespace
