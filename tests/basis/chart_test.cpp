/*
 * Checks the chart code from the inside out: axis ranges and ticks first, then the texts made from
 * numbers, clock strings and units, and last whole frames drawn without a window. Two helpers turn
 * short lists of time and value pairs into a series and tick values into text, so a table row can
 * hold both input and expected result. The tests share no mutable state, and only the drawing test
 * needs the headless UI.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "basis/chart.h"
#include "support/headless.h"

using namespace razad_basis::chart;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Points keep the order given and may hold NaN or infinity, since several cases depend on unsorted
// or unusable points reaching the chart code unchanged.
Series series(std::initializer_list<std::pair<double, double>> xy) {
    Series s{"Temperatur", "°C", {}};
    for (auto [x, y] : xy) {
        char label[16];
        std::snprintf(label, sizeof label, "%.0f", x);
        s.points.push_back({label, x, y});
    }
    return s;
}

// Ticks are compared as rounded text, so a tick that is off by a floating-point error still
// matches.
std::vector<std::string> labels(const std::vector<double>& ticks) {
    std::vector<std::string> out;
    for (double t : ticks) out.push_back(fmt_value(t));
    return out;
}

}  // namespace

TEST(ChartAxes, RangesTicksAndLabels) {
    struct Case {
        const char* what;
        Series s;
        double ylo, yhi, xlo, xhi;
        std::vector<std::string> tick_labels;
        std::size_t first, last;
    };
    // The value range is padded by a tenth of its span on both sides: 10 to 90 spans 80, giving 2
    // to 98. The indices first and last refer to the series as passed in, so points left out still
    // count: in the last row the final usable point is number 3.
    const Case cases[] = {
        {"all values equal", series({{0, 20}, {10, 20}, {20, 20}}), 18.8, 21.2, 0, 20,
         {"19.0", "19.5", "20.0", "20.5", "21.0"}, 0, 2},
        {"values from 10 to 90", series({{0, 10}, {60, 90}}), 2, 98, 0, 60, {"20.0", "40.0", "60.0", "80.0"}, 0, 1},
        {"one point: value ± 1.2, time ± 30 s", series({{100, 5}}), 3.8, 6.2, 70, 130,
         {"4.00", "4.50", "5.00", "5.50", "6.00"}, 0, 0},
        {"out of time order, equal times: first of equals first, last of equals last",
         series({{30, 1}, {10, 2}, {10, 3}, {30, 4}, {20, 5}}), 0.6, 5.4, 10, 30,
         {"1.00", "2.00", "3.00", "4.00", "5.00"}, 1, 3},
        {"points that are not finite are left out", series({{0, 10}, {kNaN, 50}, {5, kInf}, {10, 90}, {20, kNaN}}), 2, 98,
         0, 10, {"20.0", "40.0", "60.0", "80.0"}, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ax = axes(c.s);
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(ax.has_value());
        EXPECT_NEAR(ax->ylo, c.ylo, 1e-9);
        EXPECT_NEAR(ax->yhi, c.yhi, 1e-9);
        EXPECT_DOUBLE_EQ(ax->xlo, c.xlo);
        EXPECT_DOUBLE_EQ(ax->xhi, c.xhi);
        EXPECT_EQ(labels(ax->ticks), c.tick_labels);
        EXPECT_EQ(ax->first, c.first);
        EXPECT_EQ(ax->last, c.last);
    }
    EXPECT_FALSE(axes(Series{}).has_value());
    // One point lacks a finite time, the other a finite value, so no usable point remains.
    EXPECT_FALSE(axes(series({{kNaN, 1}, {2, kInf}})).has_value());
}

TEST(ChartAxes, TickCountStaysBoundedOnExtremeRanges) {
    struct Case {
        double lo, hi;
        std::size_t at_most;
    } cases[] = {
        {1e15, 1e15 + 0.6, 50},      // steps far below the spacing of the numbers
        {-1e300, 1e300, 50},          // a range too wide for ten to a power
        {1e-300, 1.0000001e-300, 50},  // a range below the least step
        {-kInf, 5, 0},
        {0, kNaN, 0},
        {-1.7e308, 1.7e308, 0},  // the range itself overflows
    };
    for (const auto& c : cases) {
        // Only an upper bound is checked; a bound of 0 demands that no ticks come back.
        auto ticks = value_ticks(c.lo, c.hi);
        EXPECT_LE(ticks.size(), c.at_most) << c.lo << " .. " << c.hi;
        for (double t : ticks) EXPECT_TRUE(std::isfinite(t));
    }
}

TEST(ChartText, NumberClockAndUnitTexts) {
    struct Number {
        // Decimals shrink as the magnitude grows, whatever the sign: two below 10, one below 100,
        // none from 100 on.
        double v;
        const char* text;
    } numbers[] = {{123.4, "123"}, {12.34, "12.3"}, {1.234, "1.23"}, {-7, "-7.00"}, {-150.5, "-150"}, {0, "0.00"}};
    for (const auto& n : numbers) EXPECT_EQ(fmt_value(n.v), n.text) << n.v;

    // Minutes may exceed 59, so 1:75 is 3600 + 4500 = 8100. Unreadable seconds count as zero and a
    // fourth field is ignored, but unreadable or negative minutes or hours reject the text. Hours
    // go up to 4294967295, the largest 32-bit value.
    struct Clock {
        const char* text;
        std::optional<double> seconds;
    } clocks[] = {
        {"12:34:56", 45296}, {"12:34", 45240}, {"12:34:xx", 45240}, {"12", std::nullopt}, {"", std::nullopt},
        {"1:45", 6300},      {"1:75", 8100},   {" +1:+2:3 ", 3723},  {"x:10", std::nullopt}, {"1:-2", std::nullopt},
        {"4294967295:0", 4294967295.0 * 3600}, {"4294967296:0", std::nullopt}, {"1:2:3:4", 3723},
    };
    for (const auto& c : clocks) EXPECT_EQ(parse_clock(c.text), c.seconds) << c.text;

    EXPECT_EQ(unit_name(" kWh "), "Kilowattstunde");
    // Surrounding spaces are ignored but case is not; an unknown unit gives an empty text.
    EXPECT_EQ(unit_name("KWH"), "");
    EXPECT_EQ(unit_name("\u00B5g/m\u00B3"), "Mikrogramm pro Kubikmeter");
    EXPECT_EQ(unit_name("% rF"), "Prozent");
    EXPECT_EQ(unit_name("\u00B0"), "Grad (Winkel)");
}

TEST(ChartDrawing, FramesWithHoverAndOddSeries) {
    Headless ui;
    const Series cases[] = {
        Series{"Leer", "", {}},
        series({{100, 5}}),
        series({{30, 1}, {10, 2}, {10, 3}, {30, 4}, {20, 5}}),
        series({{kNaN, kNaN}, {kInf, -kInf}}),
        series({{0, 1e15}, {1, 1e15 + 0.5}}),
        series({{0, -1.7e308}, {1, 1.7e308}}),
    };
    for (const Series& s : cases) {
        // The pointer over the chart's left part, its right edge, and away.
        for (float x : {60.0f, 1270.0f, -1.0f}) {
            bool hovered = false;
            // Each pointer position is drawn twice, and only the second frame's answer is checked.
            for (int i = 0; i < 2; ++i)
                ui.frame([&] { hovered = line_chart(s, IM_COL32(37, 99, 235, 255), 120); }, {{x, 60}, false});
            EXPECT_EQ(hovered, x > 0) << s.name << " at " << x;
        }
    }
}
