#include "platform/thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/result.h"

using razad_platform::Result;

TEST(Thread, JobValueOrItsErrorArrives) {
    auto ok = razad_platform::spawn_job([] { return Result<int>(42); },
                                        [](const std::string& e) { return razad_platform::fail("Interner Fehler: " + e); });
    auto thrown = razad_platform::spawn_job(
        []() -> Result<int> { throw std::runtime_error("Speicher voll"); },
        [](const std::string& e) { return Result<int>(razad_platform::fail("Interner Fehler: " + e)); });
    auto unknown = razad_platform::spawn_job([]() -> std::string { throw 7; }, [](const std::string& e) { return e; });

    auto a = ok.recv();
    ASSERT_TRUE(a && a->ok());
    EXPECT_EQ(a->value(), 42);
    auto b = thrown.recv();
    ASSERT_TRUE(b && !b->ok());
    EXPECT_EQ(b->error(), "Interner Fehler: Speicher voll");
    EXPECT_EQ(unknown.recv(), "unbekannter Fehler");
    // One value per job, then the channel is closed.
    EXPECT_FALSE(ok.recv());
}

TEST(Thread, EscapedExceptionGoesToTheHandler) {
    using OnError = std::function<void(const std::string&)>;
    // Each way to start a thread, with its body throwing and with the error handler given; the
    // thread has ended when the call returns.
    const std::function<void(std::function<void()>, OnError)> starts[] = {
        [](std::function<void()> body, OnError on_error) { razad_platform::spawn_thread(body, on_error).join(); },
        [](std::function<void()> body, OnError on_error) {
            razad_platform::spawn_owned([body](std::stop_token) { body(); }, on_error);
        },
    };
    for (const auto& start : starts) {
        std::string seen;
        start([] { throw std::logic_error("kaputt"); }, [&](const std::string& e) { seen = e; });
        EXPECT_EQ(seen, "kaputt");
        start([] { throw 1; }, {});  // no handler: still no crash
    }
}

TEST(Thread, DroppingAnOwnedThreadStopsItAndWaitsForItsEnd) {
    for (bool replaced : {false, true}) {
        std::atomic<bool> ended = false;
        std::jthread owned = razad_platform::spawn_owned([&](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::yield();
            ended = true;
        });
        if (replaced) owned = razad_platform::spawn_owned([](std::stop_token) {});
        else owned = {};
        EXPECT_TRUE(ended) << (replaced ? "replaced" : "dropped");
    }
}

TEST(Thread, PartsRunOnceEachAndPartZeroOnTheCaller) {
    for (std::size_t n : {0u, 1u, 2u, 7u}) {
        std::vector<std::atomic<int>> runs(n);
        std::vector<std::thread::id> on(n);
        razad_platform::run_parts(n, [&](std::size_t k) {
            ++runs[k];
            on[k] = std::this_thread::get_id();
        });
        for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(runs[k].load(), 1) << n << " parts, part " << k;
        if (n) {
            EXPECT_EQ(on[0], std::this_thread::get_id());
        }
        for (std::size_t k = 1; k < n; ++k) EXPECT_NE(on[k], on[0]) << k;
    }
}

TEST(Thread, TheFirstPartByNumberToThrowIsThrownAfterAllEnded) {
    std::atomic<int> ended = 0;
    try {
        razad_platform::run_parts(4, [&](std::size_t k) {
            ++ended;
            if (k == 2) throw std::runtime_error("Teil 2");
            if (k == 3) throw std::logic_error("Teil 3");
        });
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Teil 2");
    }
    EXPECT_EQ(ended.load(), 4);
}

// Runs that overlap (from several threads at once) or nest (a part that runs parts of its own)
// each run every part once and return: the threads kept for one run are not waited for by
// another.
TEST(Thread, OverlappingAndNestedRunsRunEveryPartOnce) {
    constexpr std::size_t kCallers = 4, kParts = 5, kRounds = 200;
    std::vector<std::atomic<int>> runs(kCallers * kParts * kParts);
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (std::size_t round = 0; round < kRounds; ++round)
                razad_platform::run_parts(kParts, [&](std::size_t k) {
                    const bool nest = round % 10 == 0;
                    razad_platform::run_parts(nest ? kParts : 1,
                                              [&](std::size_t j) { ++runs[(c * kParts + k) * kParts + j]; });
                });
        });
    for (std::thread& t : callers) t.join();
    for (std::size_t c = 0; c < kCallers; ++c)
        for (std::size_t k = 0; k < kParts; ++k)
            for (std::size_t j = 0; j < kParts; ++j)
                EXPECT_EQ(runs[(c * kParts + k) * kParts + j].load(), static_cast<int>(j == 0 ? kRounds : kRounds / 10))
                    << c << " " << k << " " << j;
}

// Work is split into no more parts than processors the thread may run on: a program bound to
// one processor runs its work in one part.
TEST(Thread, NoMorePartsThanProcessorsToRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const std::size_t many = 1'000'000;
    EXPECT_LE(razad_platform::parts_for(many, 1), static_cast<std::size_t>(CPU_COUNT(&all)));
    EXPECT_EQ(razad_platform::parts_for(many, many), 1u);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t bound = razad_platform::parts_for(many, 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(bound, 1u);
}

// A thread that gives way runs at a low priority (never a higher one than before); the others
// keep theirs.
TEST(Thread, AThreadThatGivesWayRunsAtALowerPriority) {
    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int before = 0, after = 0;
    std::thread([&] {
        before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        razad_platform::give_way();
        after = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }).join();
    EXPECT_EQ(after, std::max(before, 10));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mine);
}
