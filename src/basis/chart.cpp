/*
 * Draws a series of points as a line chart with Dear ImGui, and reads and formats the values and
 * units around it. `line_chart` reserves its space, gets ranges, ticks and the outermost points
 * from `axes`, maps values to the screen as fractions of those ranges, and adds a read-out for the
 * point nearest to the mouse. Points with a coordinate that is not finite are left out by the same
 * test in `axes` and in the drawing, so whenever there are axes there is at least one point to
 * draw. The functions keep no state between calls.
 */
#include "basis/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "basis/theme.h"
#include "shared/text.h"

namespace razad_basis::chart {

using theme::Family;
using theme::pt;

namespace {

// The total order of floating-point numbers for finite values: -0 before +0.
bool total_less(double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); }

bool placeable(const ChartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Picks a step of 1, 2, 5 or 10 times a power of ten near a quarter of the range and lists its
// multiples from `ylo` to `yhi`. For 0 to 10: raw 2.5, m 1, r 2.5, so the step is 2 and the ticks
// are 0, 2, 4, 6, 8, 10.
std::vector<double> value_ticks(double ylo, double yhi) {
    std::vector<double> ticks;
    const double range = yhi - ylo;
    // The range is tested too, since two finite ends can lie so far apart that their difference
    // overflows to infinity.
    if (!std::isfinite(ylo) || !std::isfinite(yhi) || !std::isfinite(range)) return ticks;
    // The lower bound keeps an empty range away from log10(0), which would make the step useless.
    const double raw = std::max(range * 0.25, 1e-9);
    const double m = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / m;
    const double step = (r < 1.5 ? 1 : r < 3.5 ? 2 : r < 7.5 ? 5 : 10) * m;
    const double first = std::ceil(ylo / step) * step;
    // Counted by index: adding a step that is small against the value would never move on.
    for (int i = 0; i < 50; ++i) {
        double tick = first + i * step;
        if (!(tick <= yhi)) break;
        ticks.push_back(tick);
    }
    return ticks;
}

// Gives the padded ranges and the indices of the earliest and latest placeable points; none when
// no point is placeable. The indices count in `series.points`, skipped points included.
std::optional<Axes> axes(const Series& series) {
    std::optional<Axes> result;
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        const ChartPoint& p = series.points[i];
        if (!placeable(p)) continue;
        if (!result) {
            result = Axes{};
            lo = hi = p.y;
            result->xlo = result->xhi = p.x;
            result->first = result->last = i;
            continue;
        }
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        result->xlo = std::min(result->xlo, p.x);
        result->xhi = std::max(result->xhi, p.x);
        // Among points with equal x the front one becomes `first` and the rear one `last`, which
        // matches the ends of the stable sort in `line_chart`.
        if (total_less(p.x, series.points[result->first].x)) result->first = i;
        if (!total_less(p.x, series.points[result->last].x)) result->last = i;
    }
    if (!result) return result;
    // A flat series gets a range of its own: with all values at 5 it becomes 4 to 6, and 3.8 to
    // 6.2 after the padding.
    if (hi - lo < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    const double pad = 0.1 * (hi - lo);
    result->ylo = lo - pad;
    result->yhi = hi + pad;
    // Likewise for x: a single point at 100 gets 70 to 130 and so stands in the middle.
    if (result->xhi - result->xlo < 1e-9) {
        result->xlo -= 30;
        result->xhi += 30;
    }
    result->ticks = value_ticks(result->ylo, result->yhi);
    return result;
}

namespace {

enum class Anchor { TopLeft, TopRight, RightCentre, Centre };

// Measures with no width limit and no wrapping, in the font and size that the drawing uses, so
// that anchored text and the read-out box fit.
ImVec2 text_size(Family family, float size, std::string_view text) {
    return theme::font(family, size)->CalcTextSizeA(pt(size), FLT_MAX, 0, text.data(), text.data() + text.size());
}

// ImGui places text by its top left corner, so `at` is moved from the anchor to that corner first.
void text(ImDrawList* painter, float size, ImVec2 at, Anchor anchor, ImU32 colour, std::string_view s) {
    ImVec2 ts = text_size(Family::Proportional, size, s);
    switch (anchor) {
        case Anchor::TopLeft: break;
        case Anchor::TopRight: at.x -= ts.x; break;
        case Anchor::RightCentre: at = {at.x - ts.x, at.y - ts.y / 2}; break;
        case Anchor::Centre: at = {at.x - ts.x / 2, at.y - ts.y / 2}; break;
    }
    painter->AddText(theme::font(Family::Proportional, size), pt(size), at, colour, s.data(), s.data() + s.size());
}

// The position of `v` between lo and hi as a fraction; the middle when that cannot be computed.
double fraction(double v, double lo, double hi) {
    // 0/0 arises when the values are so large that widening the range by 1 is lost in rounding;
    // infinity/infinity when the range overflows.
    double f = (v - lo) / (hi - lo);
    return std::isfinite(f) ? f : 0.5;
}

}  // namespace

// Returns whether the mouse is over the chart, also when nothing is drawn.
bool line_chart(const Series& series, ImU32 colour, float height) {
    const theme::Visuals& vis = theme::visuals();
    const ImVec2 a0 = ImGui::GetCursorScreenPos();
    const ImVec2 a1(a0.x + std::max(ImGui::GetContentRegionAvail().x, pt(120)), a0.y + pt(height));
    // Reserved before the visibility test, so that the layout is the same whether or not the chart
    // is scrolled into view.
    ImGui::Dummy({a1.x - a0.x, a1.y - a0.y});
    const bool hovered = ImGui::IsItemHovered();
    if (!ImGui::IsItemVisible()) return hovered;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Each return below this line has to pop the clip rectangle again.
    painter->PushClipRect(a0, a1, true);
    painter->AddRectFilled(a0, a1, vis.extreme_bg, pt(4));
    const std::string title = series.unit.empty() ? series.name : series.name + " (" + series.unit + ")";
    text(painter, 11, {a0.x + pt(6), a0.y + pt(3)}, Anchor::TopLeft, vis.text_colour(), title);

    const std::optional<Axes> ax = axes(series);
    if (!ax) {
        text(painter, 10, {(a0.x + a1.x) / 2, (a0.y + a1.y) / 2}, Anchor::Centre, vis.weak_text_colour(), "keine Werte");
        painter->PopClipRect();
        return hovered;
    }

    const ImVec2 p0(a0.x + pt(40), a0.y + pt(18)), p1(a1.x - pt(8), a1.y - pt(16));
    // Screen y grows downwards, so the fraction is taken off the bottom edge `p1.y`.
    auto screen_y = [&](double v) { return p1.y - (p1.y - p0.y) * static_cast<float>(fraction(v, ax->ylo, ax->yhi)); };
    auto screen_x = [&](double x) { return p0.x + (p1.x - p0.x) * static_cast<float>(fraction(x, ax->xlo, ax->xhi)); };

    for (double tick : ax->ticks) {
        float y = screen_y(tick);
        painter->AddLine({p0.x, y}, {p1.x, y}, vis.noninteractive.bg_stroke.colour, pt(0.5f));
        text(painter, 10, {p0.x - pt(4), y}, Anchor::RightCentre, vis.weak_text_colour(), fmt_value(tick));
    }

    const ChartPoint& first = series.points[ax->first];
    const ChartPoint& last = series.points[ax->last];
    text(painter, 10, {p0.x, p1.y + pt(2)}, Anchor::TopLeft, vis.weak_text_colour(), first.label);
    // Left out when all points share one x, where both labels would name the same moment.
    if (last.x > first.x) text(painter, 10, {p1.x, p1.y + pt(2)}, Anchor::TopRight, vis.weak_text_colour(), last.label);

    // The points in time order (stable), placed on the screen.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < series.points.size(); ++i)
        if (placeable(series.points[i])) order.push_back(i);
    // `order` holds indices into `series.points`; `at` below runs parallel to it, so `at[k]` is
    // the place of `series.points[order[k]]`.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(series.points[a].x, series.points[b].x); });
    std::vector<ImVec2> at;
    at.reserve(order.size());
    for (std::size_t i : order) at.push_back({screen_x(series.points[i].x), screen_y(series.points[i].y)});
    if (at.size() >= 2) painter->AddPolyline(at.data(), static_cast<int>(at.size()), colour, 0, pt(1.5f));
    for (ImVec2 p : at) painter->AddCircleFilled(p, pt(2.5f), colour);

    if (hovered) {
        const float mx = ImGui::GetIO().MousePos.x;
        // `at` is not empty here, because axes exist only with a placeable point. Only the
        // horizontal distance counts, and on a tie the earlier point stays.
        std::size_t nearest = 0;
        for (std::size_t k = 1; k < at.size(); ++k)
            if (std::fabs(at[k].x - mx) < std::fabs(at[nearest].x - mx)) nearest = k;
        const ImVec2 p = at[nearest];
        const ChartPoint& point = series.points[order[nearest]];
        painter->AddLine({p.x, p0.y}, {p.x, p1.y}, vis.weak_text_colour(), pt(0.5f));
        painter->AddCircle(p, pt(5), colour, 0, pt(1.5f));
        const std::string read_out = point.label + " · " + fmt_value(point.y) + " " + series.unit;
        const ImVec2 ts = text_size(Family::Proportional, 12, read_out);
        const ImVec2 box(ts.x + pt(10), ts.y + pt(6));
        float left = p.x + pt(8);
        // The box moves to the left of the point when it would cross the right edge; its top is
        // held at the chart's upper edge.
        if (left + box.x > a1.x) left = p.x - pt(8) - box.x;
        const float top = std::max(p.y - pt(4) - box.y, a0.y);
        painter->AddRectFilled({left, top}, {left + box.x, top + box.y}, vis.window_fill, pt(4));
        painter->AddRect({left, top}, {left + box.x, top + box.y}, colour, pt(4), 0, pt(1));
        painter->AddText(theme::font(Family::Proportional, 12), pt(12), {left + pt(5), top + pt(3)}, vis.text_colour(),
                         read_out.data(), read_out.data() + read_out.size());
    }
    painter->PopClipRect();
    return hovered;
}

namespace {

// An unsigned decimal integer of at most 4294967295, with an optional leading '+'.
std::optional<std::uint32_t> parse_unsigned(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so `v` stays far below the 64-bit limit however long the text
        // is.
        if (v > 4294967295u) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

}  // namespace

// Turns "h:mm" or "h:mm:ss" into seconds: "1:02:03" gives 3600 + 120 + 3 = 3723. Hours and minutes
// must be integers but have no upper limit of a clock, so "0:90" gives 5400. A third part that is
// no integer counts as 0, and anything after a third colon is ignored.
std::optional<double> parse_clock(std::string_view text) {
    std::string_view rest = razad_shared::text::trim(text);
    std::string_view parts[3];
    std::size_t n = 0;
    for (; n < 3; ++n) {
        std::size_t colon = rest.find(':');
        parts[n] = rest.substr(0, colon);
        if (colon == std::string_view::npos) {
            // Counts the last part, since `break` skips the loop's own increment; `n` is then the
            // number of parts found.
            ++n;
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    if (n < 2) return std::nullopt;
    auto hours = parse_unsigned(parts[0]), minutes = parse_unsigned(parts[1]);
    if (!hours || !minutes) return std::nullopt;
    double seconds = n > 2 ? parse_unsigned(parts[2]).value_or(0) : 0;
    return *hours * 3600.0 + *minutes * 60.0 + seconds;
}

// Fewer decimals for larger values: 123.4 gives "123", 12.34 "12.3" and 1.234 "1.23". The size is
// judged before rounding, so 9.999 gives "10.00".
std::string fmt_value(double v) {
    if (std::isnan(v)) return "NaN";
    const double a = std::fabs(v);
    // Room for the longest result: the largest double has 309 digits before the point.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", a >= 100 ? 0 : a >= 10 ? 1 : 2, v);
    return buf;
}

// The German name of a unit symbol, compared exactly, case included, after trimming; empty for an
// unknown symbol. The result points to a string literal and stays valid.
std::string_view unit_name(std::string_view symbol) {
    struct Unit {
        std::string_view symbol, name;
    };
    static constexpr Unit kUnits[] = {
        {"%", "Prozent"},
        {"% rF", "Prozent"},
        {"A", "Ampere"},
        {"mA", "Milliampere"},
        {"V", "Volt"},
        {"mV", "Millivolt"},
        {"W", "Watt"},
        {"kW", "Kilowatt"},
        {"Wh", "Wattstunde"},
        {"kWh", "Kilowattstunde"},
        {"K", "Kelvin"},
        {"\u00B0C", "Grad Celsius"},
        {"\u00B0", "Grad (Winkel)"},
        {"lx", "Lux"},
        {"Hz", "Hertz"},
        {"Pa", "Pascal"},
        {"hPa", "Hektopascal"},
        {"m/s", "Meter pro Sekunde"},
        {"g", "Erdbeschleunigung"},
        {"l", "Liter"},
        {"m\u00B3", "Kubikmeter"},
        {"m\u00B3/h", "Kubikmeter pro Stunde"},
        {"ppm", "Teile pro Million"},
        {"ppb", "Teile pro Milliarde"},
        {"\u00B5g/m\u00B3", "Mikrogramm pro Kubikmeter"},
        {"dBm", "Dezibel Milliwatt"},
        {"s", "Sekunde"},
        {"min", "Minute"},
        {"h", "Stunde"},
    };
    std::string_view s = razad_shared::text::trim(symbol);
    for (const Unit& u : kUnits)
        if (u.symbol == s) return u.name;
    return {};
}

}  // namespace razad_basis::chart
