// Jobs whose result is a status text: each runs on a thread of its own, and the frame loop takes
// the texts that have arrived, in the order the jobs were started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/server/jobs.h"
#include "../shell/shell.h"

using namespace std::chrono_literals;
namespace server = veriroz_razad::server;

namespace {

class TextJobs : public razad_test::AppFixture {
protected:
    // Starts the job and waits until its text (or its end) is there to be taken.
    void started(std::function<std::string()> job) {
        app->report_jobs.push_back(server::background(std::move(job), repaint));
        auto& rx = app->report_jobs.back();
        for (int i = 0; i < 20000 && rx.status() == razad_platform::RecvStatus::Empty; ++i) std::this_thread::sleep_for(1ms);
    }
};

TEST_F(TextJobs, ATextReplacesTheStatusLineUnlessItIsEmpty) {
    start();
    const struct {
        const char* what;
        std::function<std::string()> job;
        const char* status;
    } cases[] = {
        {"a text", [] { return std::string("Messwerte exportiert: a.csv"); }, "Messwerte exportiert: a.csv"},
        {"an empty text", [] { return std::string(); }, "vorher"},
        {"a fault with a message", []() -> std::string { throw std::runtime_error("Platte voll"); },
         "Fehler im Hintergrund: Platte voll"},
        {"a fault without a message", []() -> std::string { throw 7; }, "Fehler im Hintergrund: unbekannt"},
    };
    for (const auto& c : cases) {
        app->status = "vorher";
        started(c.job);
        frame();
        EXPECT_EQ(app->status, c.status) << c.what;
        EXPECT_TRUE(app->report_jobs.empty()) << c.what;
    }
}

TEST_F(TextJobs, TheLastOfSeveralFinishedJobsStaysAndRunningOnesWait) {
    start();
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    app->report_jobs.push_back(server::background(
        [gate] {
            gate.wait();
            return std::string("zuletzt");
        },
        repaint));
    started([] { return std::string("erster"); });
    started([] { return std::string("zweiter"); });
    frame();
    EXPECT_EQ(app->status, "zweiter");
    ASSERT_EQ(app->report_jobs.size(), 1u) << "the waiting job stays";
    release.set_value();
    for (int i = 0; i < 20000 && app->report_jobs.front().status() == razad_platform::RecvStatus::Empty; ++i)
        std::this_thread::sleep_for(1ms);
    frame();
    EXPECT_EQ(app->status, "zuletzt");
    EXPECT_TRUE(app->report_jobs.empty());
}

// The program's end waits for a job that is still running (a preview or export inside the PDF
// library), and what the job held is gone before the wait ends.
TEST_F(TextJobs, TheEndOfTheProgramWaitsForRunningJobs) {
    auto& a = start();
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> finished{false};
    a.report_jobs.push_back(server::background(
        [gate, held = std::move(held), &finished] {
            gate.wait();
            std::this_thread::sleep_for(50ms);
            finished = true;
            return std::string("exportiert");
        },
        repaint));
    EXPECT_FALSE(razad_platform::wait_for_jobs(20ms)) << "the job waits for its gate";
    release.set_value();
    a.on_exit();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(watch.expired()) << "the job's captures are released before the wait ends";
    EXPECT_TRUE(razad_platform::wait_for_jobs(0ms));
}

}  // namespace
