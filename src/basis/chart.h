#pragma once
// A small line chart of one value over time, with its value axis, time labels and hover read-out,
// and the number, clock and unit texts that go with it. Recomputed every frame; no state.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace razad_basis::chart {

struct ChartPoint {
    std::string label;  // the clock time as shown
    double x = 0;       // seconds on the time axis (`parse_clock` of the label)
    double y = 0;       // the value
};

struct Series {
    std::string name;
    std::string unit;  // may be empty
    std::vector<ChartPoint> points;  // any order
};

// The axes of a series. Only points whose time and value are finite numbers take part.
struct Axes {
    double ylo = 0, yhi = 0;  // the value axis, padded by a tenth of the range on both sides
    double xlo = 0, xhi = 0;  // the time axis
    std::vector<double> ticks;  // the values of the horizontal grid lines, ascending
    std::size_t first = 0;      // index of the point with the earliest time (the first of equals)
    std::size_t last = 0;       // index of the point with the latest time (the last of equals)
};

// None when no point can be placed.
std::optional<Axes> axes(const Series& series);

// The grid values from ylo to yhi in steps of 1, 2 or 5 times a power of ten (about four steps
// over the range); at most 50, none when the range is not finite.
std::vector<double> value_ticks(double ylo, double yhi);

// Draws the chart (width: the space available, at least 120; height in points) and returns
// whether the pointer hovers it.
bool line_chart(const Series& series, ImU32 colour, float height);

// "12:34:56" → 45296 seconds; seconds optional; none when hours or minutes are not numbers.
std::optional<double> parse_clock(std::string_view text);

// 123.4 → "123", 12.34 → "12.3", 1.234 → "1.23".
std::string fmt_value(double v);

// The German name of a unit symbol ("kWh" → "Kilowattstunde"); empty when unknown.
std::string_view unit_name(std::string_view symbol);

}  // namespace razad_basis::chart
