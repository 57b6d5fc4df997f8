// The "Server" tab: the reload rule of the system overview, the overview with its meters and
// histories, the power estimate with the energy chart, the update panel, and the small drawing and
// formatting helpers of the administration screens.
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "app/admin/admin_ui.h"
#include "app/shell/app_ui.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::admin_ui {

namespace ui = app::ui;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

constexpr ImU32 kEnergyGreen = IM_COL32(16, 185, 129, 255);

std::string fmt(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The right inner edges (screen x) of the open panels: meters and charts end there.
std::vector<float>& panel_edges() {
    // One static vector used as a stack: panel pushes its edge before drawing its contents and
    // pops it afterwards, so back() belongs to the innermost open panel, and outside of panels it
    // is empty.
    static std::vector<float> edges;
    return edges;
}

// The width left in the row, up to the inner edge of the open panel.
float available_width() {
    // Takes the smaller of ImGui's remaining width and the distance to the panel's edge. With 400
    // left in the region, the edge at 900 and the cursor at 620, the result is 280. A cursor past
    // the edge gives 0 rather than a negative width.
    float avail = ImGui::GetContentRegionAvail().x;
    if (!panel_edges().empty()) avail = std::min(avail, panel_edges().back() - ImGui::GetCursorScreenPos().x);
    return std::max(avail, 0.0f);
}

void big_figure(const std::string& text, ImU32 colour) { ui::text(text, colour, 26, true); }

void small_text(const std::string& t, ImU32 colour) { widgets::small_text(t, colour); }

void mono(const std::string& t, bool strong = false) {
    ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
    if (strong)
        ui::strong(t);
    else
        ImGui::TextUnformatted(t.c_str());
    ImGui::PopFont();
}

// Paints text turned by -90° (reading upwards), centred on `centre`.
void upright_text(ImDrawList* painter, ImFont* font, float size, ImVec2 centre, ImU32 colour, const std::string& t) {
    // The text is first laid out level and centred, and then its vertices are turned. The index
    // taken before AddText marks where they begin, so shapes already in the draw list keep their
    // place.
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, t.c_str());
    const int first = painter->VtxBuffer.Size;
    painter->AddText(font, size, {centre.x - extent.x / 2, centre.y - extent.y / 2}, colour, t.c_str());
    for (int i = first; i < painter->VtxBuffer.Size; ++i) {
        ImVec2& p = painter->VtxBuffer[i].pos;
        const float dx = p.x - centre.x, dy = p.y - centre.y;
        // A quarter turn to the left with y pointing down: the offset (10, 0) becomes (0, -10), so
        // the end of the text goes up. Width and height swap, hence callers reserve the text's
        // width as height.
        p = {centre.x + dy, centre.y - dx};
    }
}

// Begins a grid whose columns fit their contents, with the gaps given in points.
bool begin_grid(const char* id, int columns, float column_gap, float row_gap) {
    // Cell padding applies on both sides of a cell, so half on each side makes the whole gap: 24
    // points become 12 plus 12. The padding is popped here if the table stays closed, so end_grid
    // may follow a true result only.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(column_gap / 2), pt(row_gap / 2)});
    bool open = ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX);
    if (!open) ImGui::PopStyleVar();
    return open;
}

void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

void grid_cell() { ImGui::TableNextColumn(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Formatting helpers

std::string format_bytes(std::uint64_t bytes) {
    // Units are powers of 1024: 1610612736 bytes give "1,5 GB". Below one MiB the count is rounded
    // up to whole KB, so 1 byte shows as "1 KB" and just 0 as "0 KB".
    constexpr double kGiB = 1073741824.0, kMiB = 1048576.0;
    const double b = static_cast<double>(bytes);
    std::string out;
    if (b >= kGiB)
        out = fmt("%.1f", b / kGiB) + " GB";
    else if (b >= kMiB)
        out = fmt("%.0f", b / kMiB) + " MB";
    else
        out = std::to_string((bytes + 1023) / 1024) + " KB";
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string short_stamp(std::string_view text) {
    std::string t(text);
    std::replace(t.begin(), t.end(), 'T', ' ');
    std::size_t cut = 0;
    // Steps by whole UTF-8 characters, so the cut doesn't fall inside one: "2026-03-09T10:15:42Z"
    // ends as "2026-03-09 10:15". A shorter text ends the loop early and is returned whole.
    for (int chars = 0; cut < t.size() && chars < 16; ++chars) cut += razad_shared::text::utf8_step(t, cut).length;
    return t.substr(0, cut);
}

// Shows the two largest units and drops the rest without rounding: 93780 s is "1 T 2 h", 7380 s is
// "2 h 3 min", and 59 s is "0 min".
std::string uptime_text(std::uint64_t s) {
    const std::uint64_t d = s / 86400, h = (s % 86400) / 3600, m = (s % 3600) / 60;
    if (s >= 86400) return std::to_string(d) + " T " + std::to_string(h) + " h";
    if (s % 86400 >= 3600) return std::to_string(h) + " h " + std::to_string(m) + " min";
    return std::to_string(m) + " min";
}

// Expects a fraction, so callers with percentages divide by 100 first. The limits belong to the
// higher level: exactly 0.7 is already Warn and 0.9 is Bad.
Tone load_tone(float fraction) {
    if (fraction < 0.7f) return Tone::Good;
    if (fraction < 0.9f) return Tone::Warn;
    return Tone::Bad;  // also not a number
}

std::string core_label(std::size_t index) {
    std::string n = std::to_string(index);
    if (n.size() < 2) n += ' ';
    return "K" + n;
}

// With 8 in total and 2 available, 6 are used and the fraction is 0.75. More available than total
// counts as nothing used, since the unsigned difference would wrap to a huge number; a total of 0
// gives 0 instead of a division by zero.
Usage usage(std::uint64_t total, std::uint64_t available) {
    Usage u;
    u.used = available > total ? 0 : total - available;
    u.fraction = total == 0 ? 0.0f : static_cast<float>(std::min(1.0, static_cast<double>(u.used) / static_cast<double>(total)));
    return u;
}

// Before the first answer the server's sampling interval is unknown, so 2 seconds serve instead.
// The floor of 1 keeps a reported 0 from making a request due in each frame.
std::uint32_t reload_interval(const std::optional<model::SystemOverview>& system) {
    if (!system) return 2;
    return std::max<std::uint32_t>(system->sample_interval_secs, 1);
}

// More than a query: returning true also marks the request as running and notes its time, so the
// caller must send it. Until set_system or system_failed clears system_loading, the answer stays
// false and requests can't overlap.
bool AdminPanel::system_due(Instant now) {
    if (system_loading) return false;
    bool due = true;
    if (system_requested_at) {
        if (now < *system_requested_at) return false;
        auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *system_requested_at).count();
        due = elapsed >= static_cast<std::int64_t>(reload_interval(system));
    }
    if (due) {
        system_loading = true;
        system_requested_at = now;
    }
    return due;
}

// A fresh overview replaces the old one and clears the last error. The request time stays, so the
// next interval counts from when the request was made, not from its answer.
void AdminPanel::set_system(model::SystemOverview overview) {
    system = std::move(overview);
    system_error.reset();
    system_loading = false;
}

// The previous overview is kept, so server_view shows the message above the last known values.
// Clearing the flag lets system_due try again after the interval.
void AdminPanel::system_failed(std::string message) {
    system_error = std::move(message);
    system_loading = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing helpers

void panel(const char* title, const std::function<void()>& contents) {
    const theme::Visuals& v = theme::visuals();
    // The 10 points equal the margin given to begin_frame below, so this is where the contents
    // have to end. Within another panel, available_width already takes the outer edge into
    // account.
    const float right = ImGui::GetCursorScreenPos().x + available_width() - pt(10);
    panel_edges().push_back(right);
    widgets::begin_frame({{10, 10}, 0, v.noninteractive.bg_stroke, v.noninteractive.rounding, {}});
    mono(title, true);
    ImGui::SameLine(0, 0);
    // An empty item reaching to the right edge stretches the title row, so the panel is as wide as
    // the space allows even with narrow contents.
    ImGui::Dummy({std::max(0.0f, right - ImGui::GetCursorScreenPos().x), 1});
    ui::space(4 - ImGui::GetStyle().ItemSpacing.y / theme::zoom());
    contents();
    widgets::end_frame();
    panel_edges().pop_back();
}

void meter(float fraction, const std::string& text) {
    const theme::Visuals& v = theme::visuals();
    const ImVec2 size{std::max(available_width(), pt(80)), pt(18)};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max{min.x + size.x, min.y + size.y};
    ImGui::Dummy(size);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, v.extreme_bg, pt(4));
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    if (f > 0)
        painter->AddRectFilled(min, {min.x + f * size.x, max.y}, theme::fade(tone_colour(load_tone(f)), 0.75f), pt(4));
    ImFont* font = theme::font(theme::Family::Monospace, 12);
    const ImVec2 extent = font->CalcTextSizeA(pt(12), FLT_MAX, 0, text.c_str());
    painter->AddText(font, pt(12), {max.x - pt(6) - extent.x, min.y + (size.y - extent.y) / 2}, ui::strong_colour(),
                     text.c_str());
}

// Takes percentages in order of time, the newest last. The guide lines stand at 50 and 90 percent
// of the height.
void sparkline(const std::vector<float>& values) {
    const theme::Visuals& v = theme::visuals();
    const ImVec2 size{std::max(available_width(), pt(80)), pt(64)};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max{min.x + size.x, min.y + size.y};
    ImGui::Dummy(size);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, v.extreme_bg, pt(4));
    const ImU32 guide = theme::fade(v.noninteractive.bg_stroke.colour, 0.5f);
    for (float level : {0.5f, 0.9f}) {
        float y = max.y - level * size.y;
        painter->AddLine({min.x, y}, {max.x, y}, guide, pt(1));
    }
    if (values.size() < 2) {
        ImFont* font = theme::font(theme::Family::Proportional, 11);
        const char* t = "Verlauf wird aufgebaut …";
        ImVec2 extent = font->CalcTextSizeA(pt(11), FLT_MAX, 0, t);
        painter->AddText(font, pt(11), {(min.x + max.x - extent.x) / 2, (min.y + max.y - extent.y) / 2},
                         v.weak_text_colour(), t);
        return;
    }
    std::vector<ImVec2> points;
    points.reserve(values.size());
    const float n = static_cast<float>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        float value = std::isnan(values[i]) ? 0.0f : std::clamp(values[i], 0.0f, 100.0f);
        // The newest value sits on the right edge and each older one width / 89 further left, so
        // 90 values fill the box and fewer leave its left part empty. One pixel stays free above
        // and below: 100 lands at min.y + 1 and 0 at max.y - 1.
        points.push_back({max.x - (n - 1 - static_cast<float>(i)) * size.x / 89, max.y - 1 - value / 100 * (size.y - 2)});
    }
    // With more than 90 values the oldest points lie left of the box and are cut off here.
    painter->PushClipRect(min, max, true);
    painter->AddPolyline(points.data(), static_cast<int>(points.size()), tone_colour(load_tone(values.back() / 100)), 0,
                         pt(1.5f));
    painter->PopClipRect();
}

void days_row(const char* label, std::uint32_t& days, const char* hint) {
    ImGui::PushID(label);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    // 0 stands for "never", so the checkbox has no state of its own: ticking sets 365 days,
    // unticking sets 0, and dragging down to 0 unticks it too.
    bool on = days != 0;
    if (ImGui::Checkbox("##on", &on)) days = on ? 365 : 0;
    ImGui::SameLine();
    // Stored counts above 3650 are cut here and written back below even if nobody touches the
    // field: 5000 becomes 3650 once the row is drawn.
    int value = static_cast<int>(std::min<std::uint32_t>(days, 3650));
    ImGui::BeginDisabled(days == 0);
    ImGui::SetNextItemWidth(pt(110));
    const std::string format(razad_shared::text::for_count(static_cast<std::size_t>(value), "%d Tag", "%d Tage"));
    ImGui::DragInt("##days", &value, 0.25f, 0, 3650, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    days = static_cast<std::uint32_t>(value);
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ui::small_weak(hint);
    ImGui::PopID();
}

// ---------------------------------------------------------------------------------------------
// Power estimate and energy chart

float power_watts(float base, float per_vcpu, std::uint32_t vcpus, float load) {
    // The load is limited to 0 to 100 percent and scales the part above the base: 10 W base, 5 W
    // per vCPU, 4 vCPUs and 50 % load make 10 + 0.5 * 20 = 20 W.
    return base + std::clamp(load, 0.0f, 100.0f) / 100.0f * (per_vcpu * static_cast<float>(vcpus));
}

// Watts become kWh per year, and the tariff in Rappen becomes francs: 20 W are 175.2 kWh, and at
// 25 Rp. that is 43.80 CHF.
double year_cost(double watts, float tariff) { return watts * 24 * 365 / 1000 * tariff / 100; }

// power holds the base watts, the watts per vCPU and the tariff in this order, as the inputs of
// power_panel label them. The yearly figures rest on the average load, the current watts on
// cpu_total.
PowerFigures power_figures(const model::SystemOverview& system, const Power& power) {
    PowerFigures f;
    f.vcpus = std::max<std::uint32_t>(static_cast<std::uint32_t>(system.cpu_cores.size()), 1);
    f.average = system.cpu_history.empty()
                    ? system.cpu_total
                    : std::accumulate(system.cpu_history.begin(), system.cpu_history.end(), 0.0f) /
                          static_cast<float>(system.cpu_history.size());
    auto p = [&](float load) { return power_watts(power[0], power[1], f.vcpus, load); };
    f.now_w = p(system.cpu_total);
    f.avg_w = p(f.average);
    f.full_w = power[1] * static_cast<float>(f.vcpus);
    f.year_kwh = static_cast<double>(f.avg_w) * 24 * 365 / 1000;
    f.year_chf = f.year_kwh * power[2] / 100;
    // The order must match kLabels in power_panel, which pairs texts and bars by index: idle,
    // average, 50 %, full load.
    f.bars = {power[0], f.avg_w, power[0] + 0.5f * f.full_w, power[0] + f.full_w};
    return f;
}

const char* unit_name(EnergyUnit unit) { return unit == EnergyUnit::kWh ? "kWh" : "Wh"; }

// Two decimals are always printed first, so stripping zeros ends at the point at the latest:
// "0.50" becomes "0.5" and "100.00" becomes "100", not "1".
std::string fmt_axis(double value) {
    std::string t = fmt("%.2f", value);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

std::string fmt_energy(double value) {
    if (value >= 100) return fmt("%.0f", value);
    if (value >= 10) return fmt("%.1f", value);
    return fmt("%.2f", value);
}

// Computes the energy of each chosen bucket in kWh first, because the unit depends on the largest.
// values keeps the order and length of buckets, which energy_chart relies on when it indexes both.
EnergyView energy_view(const model::EnergyHistory& energy, int period, const Power& power, std::uint32_t vcpus) {
    EnergyView view;
    switch (std::clamp(period, 0, 4)) {
        case 0: view.title = "letzte 24 Stunden", view.buckets = energy.hours; break;
        case 1: view.title = "letzte 14 Tage", view.buckets = energy.days; break;
        case 2: view.title = energy.week_label, view.buckets = energy.week; break;
        case 3: view.title = "Jahr " + std::to_string(energy.year), view.buckets = energy.months; break;
        default: view.title = "letzte 5 Jahre", view.buckets = energy.years; break;
    }
    std::vector<double> kwh;
    double largest = 0;
    bool nan = false;
    for (const model::EnergyBucket& b : view.buckets) {
        // Average watts times hours, divided by 1000: 20 W over 24 h are 0.48 kWh. A bucket
        // without a measurement counts as 0, base load included, rather than as idle.
        double e = b.avg_cpu ? static_cast<double>(power_watts(power[0], power[1], vcpus, *b.avg_cpu)) * b.hours / 1000 : 0;
        view.measured = view.measured || b.avg_cpu.has_value();
        if (std::isnan(e))
            nan = true;
        else
            largest = std::max(largest, e);
        kwh.push_back(e);
    }
    // Hours and days stay in Wh. Week, months and years change to kWh once one bucket reaches 1
    // kWh, so a week whose largest bucket has 0.48 kWh is still shown in Wh, as 480.
    view.unit = period >= 2 && (largest >= 1 || nan) ? EnergyUnit::kWh : EnergyUnit::Wh;
    double sum_kwh = 0;
    for (double e : kwh) {
        view.values.push_back(view.unit == EnergyUnit::Wh ? e * 1000 : e);
        view.total += view.values.back();
        sum_kwh += e;
    }
    view.cost_chf = sum_kwh * power[2] / 100;
    return view;
}

// Aims at no more than four intervals with round steps. For 7.3 the raw step is 1.825, t is 1, the
// step becomes 2, n is ceil(3.65) = 4 and the axis ends at 8.
AxisScale axis_scale(double largest) {
    // The negated comparison also catches a value that is not a number; it gets the default scale,
    // as do zero, negative and infinite values, for which the logarithm below gives no usable
    // step.
    if (!(largest > 0) || !std::isfinite(largest)) return {};
    const double raw = largest / 4;
    const double t = std::pow(10.0, std::floor(std::log10(raw)));
    // Rounds up to 1, 2, 5 or 10 times the power of ten at or below raw, so the step is not
    // smaller than a quarter of the largest value.
    const double step = raw <= t ? t : raw <= 2 * t ? 2 * t : raw <= 5 * t ? 5 * t : 10 * t;
    const int n = std::max(1, static_cast<int>(std::ceil(largest / step)));
    return {n, step, n * step};
}

// A caption gets at least 24 points: columns of 10 points give ceil(2.4) = 3, so each third one is
// labelled. A width that is 0, negative or not a number gives 1.
std::size_t caption_every(float column_width) {
    if (!(column_width > 0)) return 1;
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(24.0f / column_width)));
}

// The inputs below change power in place, and server_view compares and saves it afterwards. The
// figures are computed first, so the left column shows an edit one frame later.
void power_panel(const model::SystemOverview& system, Power& power) {
    const PowerFigures f = power_figures(system, power);
    const theme::Visuals& v = theme::visuals();
    if (!ImGui::BeginTable("##power_columns", 2, ImGuiTableFlags_SizingStretchSame, {available_width(), 0})) return;
    ImGui::TableNextColumn();

    // The estimate.
    big_figure(fmt("%.1f", f.now_w) + " W", ui::strong_colour());
    ImGui::SameLine();
    ImGui::BeginGroup();
    small_text("jetzt · Ø " + fmt("%.1f", f.avg_w) + " W über 3 Min. (CPU Ø " + fmt("%.0f", f.average) + " %)",
               v.text_colour());
    small_text("≈ " + fmt("%.0f", f.year_kwh) + " kWh/Jahr · ≈ " + fmt("%.2f", f.year_chf / 12) + " CHF/Monat · ≈ " +
                   fmt("%.0f", f.year_chf) + " CHF/Jahr",
               ui::strong_colour());
    ImGui::EndGroup();

    // Yearly cost by load.
    {
        const ImVec2 size{std::min(ImGui::GetContentRegionAvail().x, pt(520)), pt(120)};
        const ImVec2 min = ImGui::GetCursorScreenPos();
        ImGui::Dummy(size);
        ImDrawList* painter = ImGui::GetWindowDrawList();
        static constexpr const char* kLabels[] = {"Leerlauf", "Ø jetzt", "50 %", "Volllast"};
        double largest = 0.01;
        for (float w : f.bars) largest = std::max(largest, year_cost(w, power[2]));
        ImFont* font = theme::font(theme::Family::Proportional, 12);
        const float row = size.y / 4;
        for (int i = 0; i < 4; ++i) {
            const float top = min.y + row * static_cast<float>(i);
            const double cost = year_cost(f.bars[static_cast<std::size_t>(i)], power[2]);
            ImVec2 label = font->CalcTextSizeA(pt(12), FLT_MAX, 0, kLabels[i]);
            painter->AddText(font, pt(12), {min.x, top + (row - label.y) / 2}, v.text_colour(), kLabels[i]);
            // 190 points are kept free for the label to the left and the text behind the bar. Very
            // small costs, and charts narrower than that, still get a bar of 2 points.
            float length = std::max(pt(2), static_cast<float>(cost / largest) * (size.x - pt(190)));
            if (!std::isfinite(length)) length = pt(2);
            const float x0 = min.x + pt(70);
            painter->AddRectFilled({x0, top + row * 0.2f}, {x0 + length, top + row * 0.8f},
                                   i == 1 ? kEnergyGreen : theme::fade(v.weak_text_colour(), 0.6f), pt(3));
            std::string value = fmt("%.0f", cost) + " CHF/Jahr · " + fmt("%.1f", f.bars[static_cast<std::size_t>(i)]) + " W";
            ImVec2 extent = font->CalcTextSizeA(pt(12), FLT_MAX, 0, value.c_str());
            painter->AddText(font, pt(12), {x0 + length + pt(6), top + (row - extent.y) / 2}, v.text_colour(),
                             value.c_str());
        }
    }
    ui::space(4);

    // The inputs.
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    auto input = [](const char* label, const char* id, float& value, float lo, float hi, const char* format) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(label);
        ImGui::SameLine();
        // fmax and fmin ignore an operand that is not a number, so such a value becomes lo, where
        // std::clamp would pass it on. This happens before the field is drawn, thus also for
        // values not entered here.
        value = std::fmin(std::fmax(value, lo), hi);
        ImGui::SetNextItemWidth(pt(90));
        ImGui::DragFloat(id, &value, 0.1f, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
        ImGui::SameLine();
    };
    input("Grundlast", "##base", power[0], 0, 50, "%.1f W");
    input("je vCPU bei Volllast", "##per_vcpu", power[1], 0.5f, 50, "%.1f W");
    input("Tarif", "##tariff", power[2], 1, 200, "%.1f Rp./kWh");
    if (ImGui::SmallButton("Standard")) power = kPowerDefaults;
    ImGui::PopFont();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x);
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ImGui::PushStyleColor(ImGuiCol_Text, v.weak_text_colour());
    ImGui::TextWrapped("Schätzung aus der CPU-Last der VM (%u vCPU): Grundlast + Last × W je vCPU. Den genauen Tarif "
                       "der Gemeinde zeigt strompreis.elcom.admin.ch. Werte bleiben auf diesem Gerät, es wird nichts "
                       "gesendet.",
                       f.vcpus);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();

    ImGui::TableNextColumn();
    // Receives the values just edited above, so the chart follows an input in the same frame.
    energy_chart(system, power);
    ImGui::EndTable();
}

// The chosen period lives in the ImGui storage of the current window, not in AdminPanel: it starts
// with the hours and isn't written to the settings here.
void energy_chart(const model::SystemOverview& system, const Power& power) {
    const theme::Visuals& v = theme::visuals();
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("energy_period");
    int period = storage->GetInt(key, 0);
    static constexpr const char* kPeriods[] = {"Stunden", "Tage", "Woche", "Monate", "Jahre"};
    for (int i = 0; i < 5; ++i) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Selectable(kPeriods[i], period == i, 0, ImGui::CalcTextSize(kPeriods[i]))) period = i;
    }
    storage->SetInt(key, period);

    const std::uint32_t vcpus = std::max<std::uint32_t>(static_cast<std::uint32_t>(system.cpu_cores.size()), 1);
    const EnergyView view = energy_view(system.energy, period, power, vcpus);
    const char* unit = unit_name(view.unit);
    small_text(view.title + ": " + fmt_energy(view.total) + " " + unit + " · " + fmt("%.2f", view.cost_chf) + " CHF",
               ui::strong_colour());
    // energy_view sets measured as soon as one bucket has a measurement. Returning here therefore
    // also guarantees at least one bucket below, so the column width isn't divided by zero.
    if (!view.measured) {
        ui::small_weak("Noch keine Werte: Der Server sammelt die Last seit seinem Update minütlich.");
        return;
    }

    const ImVec2 size{std::max(ImGui::GetContentRegionAvail().x, pt(160)), pt(170)};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max{min.x + size.x, min.y + size.y};
    ImGui::InvisibleButton("##energy_chart", size);
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImFont* font = theme::font(theme::Family::Proportional, 10);
    const float fs = pt(10);
    auto extent = [&](const std::string& t, float s) { return font->CalcTextSizeA(s, FLT_MAX, 0, t.c_str()); };
    const ImU32 weak = v.weak_text_colour();

    painter->AddText(font, fs, min, weak, unit);
    const double largest = view.values.empty() ? 0 : *std::max_element(view.values.begin(), view.values.end());
    const AxisScale scale = axis_scale(largest);
    float widest = 0;
    for (int k = 0; k <= scale.n; ++k) widest = std::max(widest, extent(fmt_axis(k * scale.step), fs).x);
    const float left = min.x + widest + pt(6);
    const float bottom = max.y - pt(18), top = min.y + pt(14);
    // Screen y grows downwards: 0 lies on bottom and scale.top on top. With an axis up to 8, the
    // value 2 rises a quarter of the height.
    auto height_of = [&](double value) {
        return bottom - static_cast<float>(value / scale.top) * (bottom - top);
    };
    for (int k = 0; k <= scale.n; ++k) {
        const float y = height_of(k * scale.step);
        if (k == 0)
            painter->AddLine({left, y}, {max.x, y}, weak, pt(1));
        else
            painter->AddLine({left, y}, {max.x, y}, theme::fade(weak, 0.45f), pt(0.5f));
        const std::string label = fmt_axis(k * scale.step);
        const ImVec2 e = extent(label, fs);
        painter->AddText(font, fs, {left - pt(4) - e.x, y - e.y / 2}, weak, label.c_str());
    }

    const std::size_t n = view.buckets.size();
    const float cw = (max.x - left) / static_cast<float>(n);
    std::optional<std::size_t> hover;
    if (hovered) {
        const float x = ImGui::GetIO().MousePos.x;
        // Rounding just before the right edge could give n, so the index is held at the last
        // column. The test also excludes the strip of the axis labels.
        if (x >= left && x < max.x) hover = std::min(n - 1, static_cast<std::size_t>((x - left) / cw));
    }
    const std::size_t every = caption_every(cw / theme::zoom());
    for (std::size_t i = 0; i < n; ++i) {
        const model::EnergyBucket& b = view.buckets[i];
        const float x0 = left + static_cast<float>(i) * cw;
        const float bar_top = height_of(view.values[i]);
        const ImVec2 bar_min{x0 + 0.15f * cw, bar_top}, bar_max{x0 + 0.85f * cw, bottom};
        ImU32 colour = b.avg_cpu ? (hover == i ? kEnergyGreen : theme::fade(kEnergyGreen, 0.75f)) : theme::fade(weak, 0.3f);
        painter->AddRectFilled(bar_min, bar_max, colour, pt(2));
        if (b.avg_cpu) {
            const std::string value = fmt_energy(view.values[i]);
            const float vs = pt(9.5f);
            const ImVec2 e = extent(value, vs);
            const float bar_w = bar_max.x - bar_min.x, bar_h = bar_max.y - bar_min.y;
            const float cx = (bar_min.x + bar_max.x) / 2;
            // Level text wants a bar 2 points wider than itself, and goes inside in white if the
            // bar is high enough, otherwise above it. Narrower bars get upright text by the same
            // rule, with the text's width compared to the bar's height.
            if (bar_w >= e.x + pt(2)) {
                if (bar_h >= e.y + pt(6))
                    painter->AddText(font, vs, {cx - e.x / 2, bar_top + pt(2)}, IM_COL32_WHITE, value.c_str());
                else
                    painter->AddText(font, vs, {cx - e.x / 2, bar_top - pt(2) - e.y}, v.text_colour(), value.c_str());
            } else if (bar_h >= e.x + pt(6)) {
                upright_text(painter, font, vs, {cx, bar_top + pt(3) + e.x / 2}, IM_COL32_WHITE, value);
            } else {
                upright_text(painter, font, vs, {cx, bar_top - pt(3) - e.x / 2}, v.text_colour(), value);
            }
        }
        if (i % every == 0) {
            const ImVec2 e = extent(b.label, fs);
            painter->AddText(font, fs, {x0 + (cw - e.x) / 2, max.y - pt(2) - e.y}, v.text_colour(), b.label.c_str());
        }
    }
    if (hover) {
        const model::EnergyBucket& b = view.buckets[*hover];
        const double value = view.values[*hover];
        // The tariff is per kWh, so a value shown in Wh is converted back before its cost is
        // worked out.
        const double kwh = view.unit == EnergyUnit::Wh ? value / 1000 : value;
        widgets::hover_text(b.label + ": " + fmt_energy(value) + " " + unit + " · " + fmt("%.2f", kwh * power[2] / 100) +
                            " CHF\nØ CPU " + fmt("%.0f", b.avg_cpu.value_or(0)) + " % über " + fmt("%.0f", b.hours) +
                            " h");
    }
}

// ---------------------------------------------------------------------------------------------
// Server update

UpdateView update_view(const model::UpdateStatus& u) {
    // A request overrides whatever state is reported. The third field hides the button in
    // update_panel; "waiting" leaves it usable, and unknown or empty states read as ready.
    if (u.requested) return {"Angefordert, startet gleich", Tone::Warn, true};
    if (u.state == "failed") return {"Fehlgeschlagen", Tone::Bad, false};
    if (u.state == "running") return {"Update läuft", Tone::Warn, true};
    if (u.state == "updated") return {"Aktualisiert", Tone::Good, false};
    if (u.state == "current") return {"Aktuell", Tone::Good, false};
    if (u.state == "waiting") return {"Wartet auf ruhigen Moment bzw. die Nacht", Tone::Warn, false};
    return {"Bereit", Tone::Normal, false};
}

// "2026-03-09T10:15:00Z" becomes "2026-03-09 10:15:00 UTC", and an empty time shows a dash.
std::string checked_text(std::string_view checked_at) {
    if (checked_at.empty()) return "–";
    std::string out;
    for (char c : checked_at) {
        if (c == 'T')
            out += ' ';
        else if (c == 'Z')
            out += " UTC";
        else
            out += c;
    }
    return out;
}

void update_panel(const model::UpdateStatus& update, bool may_update, std::vector<AdminAction>& actions) {
    panel("Update", [&] {
        if (!update.enabled) {
            ui::weak("Automatisches Update ist auf dem Server nicht eingerichtet (install-server.sh --auto-update).");
            return;
        }
        const UpdateView view = update_view(update);
        if (begin_grid("##update", 2, 24, 4)) {
            auto row = [](const char* label, const std::string& value) {
                grid_cell();
                ImGui::TextUnformatted(label);
                grid_cell();
                mono(value.empty() ? "–" : value);
            };
            row("Installiert", update.installed);
            row("Neuestes Release", update.available);
            row("Automatisch", update.schedule);
            row("Zuletzt geprüft", checked_text(update.checked_at));
            grid_cell();
            ImGui::TextUnformatted("Status");
            grid_cell();
            ui::text(view.status, tone_colour(view.tone));
            end_grid();
        }
        if (!update.message.empty()) ui::weak(update.message);
        ui::space(6);
        // While a run is asked for or under way, this notice takes the button's place, so no
        // second one can be started from here.
        if (view.in_progress) {
            widgets::spinner();
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Der Server baut und startet neu; die Verbindung bricht dabei kurz ab.");
        } else if (may_update) {
            if (widgets::button("Jetzt prüfen und aktualisieren")) actions.emplace_back(AdminAction::RunServerUpdate{});
            widgets::hover_text(
                "Holt das neueste freigegebene Release und installiert es. Der Server ist dabei einige Minuten nicht "
                "erreichbar; bei einem Fehler läuft die alte Version weiter.");
        } else {
            ui::weak("Das Update starten können Administratoren.");
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The tab

void AdminPanel::save_power(const Power& before) {
    // Compared by value with the copy taken before the panel was drawn, so the settings file is
    // touched just in frames with a change.
    bool changed = false;
    for (std::size_t i = 0; i < power.size(); ++i) changed = changed || !(power[i] == before[i]);
    if (!changed) return;
    // Loaded afresh so that the other settings keep what is stored now; just power is replaced
    // before saving.
    auto settings_file = razad_basis::settings::Settings::load();
    settings_file.power = power;
    razad_basis::settings::Settings::save(settings_file);
}

void AdminPanel::server_view(std::vector<AdminAction>& actions) {
    // system_due has already noted the request when it returns true, so the action has to be
    // queued in the same step.
    if (system_due(clock->now())) actions.emplace_back(AdminAction::LoadSystem{});
    // Asks for another frame in half a second, so the interval is checked and new values appear
    // without any input from the user.
    widgets::request_repaint(0.5);
    if (system_error) ui::text("Messwerte nicht abrufbar: " + *system_error, tone_colour(Tone::Bad));
    if (!system) {
        widgets::spinner();
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Messwerte werden geladen …");
        return;
    }
    const model::SystemOverview o = *system;
    if (ImGui::CollapsingHeader("Sicherung herunterladen")) {
        ImGui::Indent();
        backup_ui(actions);
        ImGui::Unindent();
    }
    if (ImGui::CollapsingHeader("Sicherung wiederherstellen")) {
        ImGui::Indent();
        restore_ui(actions);
        ImGui::Unindent();
    }
    ImGui::Separator();
    ImGui::BeginChild("##server_overview");

    // Header.
    {
        ImFont* font = theme::font(theme::Family::Monospace, 16);
        const float px = pt(16);
        const ImVec2 extent = font->CalcTextSizeA(px, FLT_MAX, 0, o.hostname.c_str());
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddText(font, px, at, ui::strong_colour(), o.hostname.c_str());
        // Drawn a second time, shifted by 1/24 of the size, to look bold; the reserved width
        // includes the shift.
        painter->AddText(font, px, {at.x + px / 24, at.y}, ui::strong_colour(), o.hostname.c_str());
        ImGui::Dummy({extent.x + px / 24, extent.y});
    }
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, theme::visuals().weak_text_colour());
    ImGui::TextWrapped("%s · Kernel %s · läuft seit %s · Last %.2f / %.2f / %.2f", o.os.c_str(), o.kernel.c_str(),
                       uptime_text(o.uptime_secs).c_str(), static_cast<double>(o.load[0]),
                       static_cast<double>(o.load[1]), static_cast<double>(o.load[2]));
    ImGui::PopStyleColor();
    ui::space(6);

    if (ImGui::BeginTable("##server_columns", 2, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextColumn();
        panel("CPU", [&] {
            big_figure(fmt("%.0f", o.cpu_total) + " %", tone_colour(load_tone(o.cpu_total / 100)));
            ImGui::SameLine();
            ImGui::BeginGroup();
            ui::small_weak(o.cpu_model);
            ui::small_weak(razad_shared::text::counted(o.cpu_cores.size(), "Kern", "Kerne"));
            ImGui::EndGroup();
            sparkline(o.cpu_history);
            ui::space(4);
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(4), pt(2)});
            if (ImGui::BeginTable("##cores", 2, ImGuiTableFlags_SizingFixedFit, {available_width(), 0})) {
                ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed);
                ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthStretch);
                for (std::size_t i = 0; i < o.cpu_cores.size(); ++i) {
                    grid_cell();
                    mono(core_label(i));
                    grid_cell();
                    meter(o.cpu_cores[i] / 100, fmt("%.0f", o.cpu_cores[i]) + " %");
                }
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
        });
        ui::space(8);
        ImGui::TableNextColumn();
        panel("Arbeitsspeicher", [&] {
            const Usage mem = usage(o.mem_total, o.mem_available);
            big_figure(fmt("%.0f", 100.0 * mem.fraction) + " %", tone_colour(load_tone(mem.fraction)));
            meter(mem.fraction, "RAM " + format_bytes(mem.used) + " von " + format_bytes(o.mem_total));
            sparkline(o.mem_history);
            ui::space(4);
            if (o.swap_total != 0) {
                const Usage swap = usage(o.swap_total, o.swap_free);
                meter(swap.fraction, "Swap " + format_bytes(swap.used) + " von " + format_bytes(o.swap_total));
            } else {
                ui::small_weak("Kein Swap eingerichtet");
            }
            // Without a service figure there is no line. Without a limit there is nothing to
            // relate it to, so a text replaces the meter; a limit of 0 gives an empty meter
            // instead of a division by zero.
            if (o.service_mem) {
                if (o.service_mem_limit) {
                    const std::uint64_t limit = *o.service_mem_limit;
                    float f = limit == 0 ? 0.0f
                                         : static_cast<float>(std::min(1.0, static_cast<double>(*o.service_mem) /
                                                                                static_cast<double>(limit)));
                    meter(f, "Dienst " + format_bytes(*o.service_mem) + " von " + format_bytes(limit));
                } else {
                    small_text("Dienst: " + format_bytes(*o.service_mem) + " (ohne Grenze)", theme::visuals().text_colour());
                }
            }
        });
        ui::space(8);
        ImGui::EndTable();
    }

    panel("Datenträger", [&] {
        if (o.disks.empty()) ui::weak("Keine Angaben verfügbar");
        for (const model::DiskUsage& d : o.disks) {
            mono(d.label + "  (" + d.path + ")");
            const Usage u = usage(d.total, d.available);
            meter(u.fraction, format_bytes(u.used) + " belegt · " + format_bytes(d.available) + " frei · " +
                                  format_bytes(d.total) + " gesamt");
            ui::space(4);
        }
    });
    ui::space(8);

    panel("Anwendung", [&] {
        if (begin_grid("##application", 2, 24, 4)) {
            auto row = [](const char* label, const std::string& value) {
                grid_cell();
                ImGui::TextUnformatted(label);
                grid_cell();
                mono(value);
            };
            row("Datenbank", format_bytes(o.db_bytes));
            row("Grundrisse",
                format_bytes(o.plans_bytes) + " · " + razad_shared::text::counted(o.plans_files, "Datei", "Dateien"));
            row("Benutzer", std::to_string(o.users));
            row("Projekte", std::to_string(o.projects));
            row("Aktive Sitzungen", std::to_string(o.active_sessions));
            row("Serverversion", o.server_version);
            end_grid();
        }
    });
    ui::space(8);

    // power_panel edits the member directly, so its old state has to be taken before and handed to
    // save_power after it.
    const Power before = power;
    panel("Stromverbrauch (Schätzung)", [&] { power_panel(o, power); });
    save_power(before);
    ui::space(8);

    update_panel(o.update, true, actions);
    ui::space(8);
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ui::weak("Aktualisiert alle " + std::to_string(o.sample_interval_secs) + " s, Verlauf über die letzten 3 Minuten.");
    ImGui::PopFont();
    ImGui::EndChild();
}

}  // namespace veriroz_razad::admin_ui
