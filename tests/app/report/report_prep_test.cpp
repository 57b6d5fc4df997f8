/*
 * Checks the list of report step times that each thread keeps for itself. A timed step runs a
 * callable and hands on its result or exception, add enters a duration directly, and take_times
 * returns the list as text and empties it. The list outlives a single test, so each test first
 * takes whatever an earlier one on the same thread has left.
 */
#include "app/report/report_prep.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "support/clock.h"

namespace prep = veriroz_razad::report_prep;
using namespace std::chrono_literals;

TEST(ReportPrep, RepeatedStepsAddUpAtTheirFirstPlace) {
    razad_test::StepClock clock(700ms);
    prep::set_step_clock(&clock);
    (void)prep::take_times();
    EXPECT_EQ(prep::timed("Plan dekodieren", [] { return 7; }), 7);
    prep::add("Heatmap", 260ms);
    auto failed = prep::timed("Plan dekodieren", [] { return std::string("Bild nicht lesbar: x"); });
    EXPECT_EQ(failed, "Bild nicht lesbar: x");
    // The exception reaches the caller, yet the step still gets its 0.7 s entry in the list.
    EXPECT_THROW(prep::timed("Speichern", []() -> int { throw std::runtime_error("voll"); }), std::runtime_error);
    // The clock is a local of this test, so it is unset before it goes out of scope.
    prep::set_step_clock(nullptr);
    // Each timed step read the clock twice: 0.7 s per step.
    EXPECT_EQ(prep::take_times(), "Plan dekodieren 1,4 s · Heatmap 0,3 s · Speichern 0,7 s");
    EXPECT_EQ(prep::take_times(), "");
}

TEST(ReportPrep, SecondsAreRoundedToTenthsWithADecimalComma) {
    (void)prep::take_times();
    prep::add("Dokument aufbauen", 1840ms);
    prep::add("Speichern", 0ms);
    prep::add("Datei erzeugen", 12'340ms);
    EXPECT_EQ(prep::take_times(), "Dokument aufbauen 1,8 s · Speichern 0,0 s · Datei erzeugen 12,3 s");
}

TEST(ReportPrep, EachThreadHasItsOwnList) {
    (void)prep::take_times();
    prep::add("Linien", 100ms);
    std::string other;
    std::thread([&] {
        prep::add("Symbole und Werte", 200ms);
        other = prep::take_times();
    }).join();
    EXPECT_EQ(other, "Symbole und Werte 0,2 s");
    EXPECT_EQ(prep::take_times(), "Linien 0,1 s");
}
