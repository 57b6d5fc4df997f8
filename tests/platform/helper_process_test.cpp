#include "platform/helper_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dirs.h"
#include "support/support.h"

namespace {

using namespace std::chrono_literals;
using razad_platform::HelperEnd;
using razad_platform::HelperLimits;
using razad_platform::HelperProcess;

// The test helper program beside the tests (tests/programs).
std::filesystem::path test_helper() { return razad_platform::program_dir() / "test_helper_program"; }

// The messages of one answer, and how it ended.
struct Answer {
    HelperEnd end = HelperEnd::Refused;
    std::string how;
    std::vector<std::string> messages;
};

Answer ask(HelperProcess& helper, std::string_view request) {
    Answer a;
    auto end = helper.ask(request, [&](std::string&& m) {
        a.messages.push_back(std::move(m));
        return true;
    });
    EXPECT_TRUE(end) << end.error();
    if (end) a.end = end->end, a.how = end->how;
    return a;
}

// The process id of the helper that answers.
std::string helper_pid(HelperProcess& helper) {
    const Answer a = ask(helper, "pid");
    EXPECT_EQ(a.end, HelperEnd::Finished);
    return a.messages.size() == 1 ? a.messages[0] : "";
}

}  // namespace

// Messages of any size arrive whole and in order, and one helper answers request after request.
TEST(HelperProcess, AnswersArriveWholeAndInOrderFromOneKeptHelper) {
    HelperProcess helper(test_helper(), {}, {64 << 20, 10s});
    const std::string pid = helper_pid(helper);
    const std::vector<std::size_t> sizes{0, 1, 70'000, 3 << 20, 5};
    const Answer a = ask(helper, "echo 0 1 70000 3145728 5");
    EXPECT_EQ(a.end, HelperEnd::Finished);
    ASSERT_EQ(a.messages.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string want(sizes[i], '\0');
        for (std::size_t k = 0; k < sizes[i]; ++k) want[k] = static_cast<char>((7 * k + i) & 255);
        EXPECT_TRUE(a.messages[i] == want) << i;
    }
    EXPECT_EQ(helper_pid(helper), pid);
}

// A helper that takes more memory than it may, takes longer than it may for a message, crashes,
// ends without answering or sends what is refused is stopped, and the answer says which; the next
// request gets a new helper. Within its limits it is kept.
TEST(HelperProcess, AHelperThatRunsOutIsStoppedAndReplaced) {
    struct Case {
        const char* request;
        HelperLimits limits;
        HelperEnd end;
        std::string how;
        bool refuse = false;
    };
    const std::vector<Case> cases = {
        {"hold 32", {128 << 20, 10s}, HelperEnd::Finished, ""},
        {"wait 300 5", {128 << 20, 1s}, HelperEnd::Finished, ""},  // the time runs from message to message
        {"hold 256", {128 << 20, 10s}, HelperEnd::OutOfMemory, ""},
        {"forever", {128 << 20, 300ms}, HelperEnd::OutOfTime, ""},
        {"wait 600 2", {128 << 20, 300ms}, HelperEnd::OutOfTime, ""},
        {"abort", {128 << 20, 10s}, HelperEnd::Ended, "ist abgestürzt (Signal 6)"},
        {"exit", {128 << 20, 10s}, HelperEnd::Ended, "hat sich unerwartet beendet (Code 3)"},
        {"echo 3 4", {128 << 20, 10s}, HelperEnd::Refused, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        HelperProcess helper(test_helper(), {}, c.limits);
        const std::string pid = helper_pid(helper);
        const auto start = std::chrono::steady_clock::now();
        auto end = helper.ask(c.request, [&](std::string&&) { return !c.refuse; });
        ASSERT_TRUE(end) << end.error();
        EXPECT_EQ(end->end, c.end);
        EXPECT_EQ(end->how, c.how);
        if (c.end == HelperEnd::OutOfTime) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, c.limits.time + 5s);
        }
        const std::string next = helper_pid(helper);
        EXPECT_FALSE(next.empty());
        EXPECT_EQ(next == pid, c.end == HelperEnd::Finished);
    }
}

// A helper killed from outside while it answers reads as that; one killed while it waits for the
// next request is reaped at once (no process is left over), and the next request gets a new one.
TEST(HelperProcess, AHelperEndedFromOutsideIsSaidSoAndReapedAtOnce) {
    HelperProcess helper(test_helper(), {}, {64 << 20, 10s});
    const int busy = std::stoi(helper_pid(helper));
    std::thread killer([&] {
        std::this_thread::sleep_for(200ms);
        ::kill(busy, SIGKILL);
    });
    const Answer killed = ask(helper, "wait 100 20");
    killer.join();
    EXPECT_EQ(killed.end, HelperEnd::Ended);
    EXPECT_EQ(killed.how, "wurde von aussen beendet (Signal 9)");

    const int idle = std::stoi(helper_pid(helper));
    EXPECT_NE(idle, busy);
    ASSERT_EQ(::kill(idle, SIGKILL), 0);
    const auto gone = [&] { return !std::filesystem::exists("/proc/" + std::to_string(idle)); };
    for (int i = 0; i < 500 && !gone(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone()) << "an idle helper that ended is reaped without a request";
    EXPECT_TRUE(razad_test::child_processes().empty());
    EXPECT_NE(std::stoi(helper_pid(helper)), idle);
}

// Each request may take all the memory the helper may map: a helper gives back what a request
// took and is kept, and one that cannot (its heap keeps pieces mapped) ends after the answer, so
// that the next request starts on a new one.
TEST(HelperProcess, EachRequestStartsWithWhatTheLastTookGivenBack) {
    HelperProcess helper(test_helper(), {}, {64 << 20, 10s});
    const std::string pid = helper_pid(helper);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ask(helper, "hold 48").end, HelperEnd::Finished) << i;
    EXPECT_EQ(helper_pid(helper), pid) << "given back: kept";
    EXPECT_EQ(ask(helper, "scatter 48").end, HelperEnd::Finished);
    const std::string next = helper_pid(helper);
    EXPECT_NE(next, pid) << "kept mapped: replaced";
    EXPECT_EQ(ask(helper, "hold 48").end, HelperEnd::Finished);
    EXPECT_EQ(helper_pid(helper), next);
}

// A helper program started otherwise than by its program (by hand: without its limit, or without
// the connection) says so and ends at once.
TEST(HelperProcess, AHelperStartedByHandRefuses) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"viel"}, {"67108864"}, {"67108864", "mehr"}}) {
        auto ran = razad_test::run_program(test_helper(), arguments, 10s);
        ASSERT_TRUE(ran) << "it ends";
        EXPECT_TRUE(WIFEXITED(ran->status) && WEXITSTATUS(ran->status) == 2) << ran->status;
        EXPECT_NE(ran->error_output.find("ist ein Hilfsprozess und wird nur vom Programm selbst gestartet"),
                  std::string::npos)
            << ran->error_output;
    }
}

TEST(HelperProcess, AMissingProgramIsNoHelper) {
    HelperProcess helper(razad_platform::program_dir() / "fehlt", {}, {64 << 20, 10s});
    auto end = helper.ask("pid", [](std::string&&) { return true; });
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().rfind("Hilfsprozess nicht gestartet: ", 0), 0u) << end.error();
}

// Values come back as they were put; a message that ends early gives none.
TEST(HelperProcess, MessagesGiveBackTheirValues) {
    razad_platform::MessageWriter w;
    w.put(std::uint32_t{7});
    w.put(std::string_view("Plan EG"));
    w.put(std::vector<double>{1.5, -2, 1e300});
    w.put(std::vector<int>{});
    razad_platform::MessageReader r(w.bytes());
    std::uint32_t n = 0;
    std::string text;
    std::vector<double> values;
    std::vector<int> none{1};
    ASSERT_TRUE(r.get(n) && r.get(text) && r.get(values) && r.get(none));
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(text, "Plan EG");
    EXPECT_EQ(values, (std::vector<double>{1.5, -2, 1e300}));
    EXPECT_TRUE(none.empty());
    for (std::size_t cut = 0; cut < w.bytes().size(); ++cut) {
        razad_platform::MessageReader part(std::string_view(w.bytes()).substr(0, cut));
        EXPECT_FALSE(part.get(n) && part.get(text) && part.get(values) && part.get(none)) << cut;
    }
}
