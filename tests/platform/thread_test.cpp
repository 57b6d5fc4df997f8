#include "platform/thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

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
    std::string seen;
    std::thread t = razad_platform::spawn_thread([] { throw std::logic_error("kaputt"); },
                                                 [&](const std::string& e) { seen = e; });
    t.join();
    EXPECT_EQ(seen, "kaputt");
    std::thread quiet = razad_platform::spawn_thread([] { throw 1; });  // no handler: still no crash
    quiet.join();
}
