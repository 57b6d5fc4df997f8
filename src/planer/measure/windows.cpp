// The floating parts of the measuring work: the capture-mode box over the canvas, the readings
// window of one measurement, the manual entry window, and the reception history chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <imgui_internal.h>

#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/analysis/legend.h"
#include "planer/canvas/painting.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using theme::pt;

namespace {

// Reads the visuals on each call instead of keeping a copy, so the grey follows a change of theme.
ImU32 weak_colour() { return theme::visuals().weak_text_colour(); }

// Indexed by hop: original, first repeater, second repeater. The chart's lines and dots and its
// legend share these entries, so their order must match the legend's.
constexpr std::array<ImU32, 3> kSeries{IM_COL32(59, 130, 246, 255), IM_COL32(168, 85, 247, 255),
                                       IM_COL32(245, 158, 11, 255)};

// A faint tint of the background: the colour at opacity `f`. (The premultiplied form, all four
// channels scaled, blends the same under premultiplied alpha; the GUI blends straight alpha.)
ImU32 tint(std::uint8_t r, std::uint8_t g, std::uint8_t b, float f) {
    // The factor becomes an 8-bit alpha by rounding: 0.22 gives 56.1 and so 56, 0.16 gives 40.8
    // and so 41. It has to stay within 0 to 1 to fit the channel.
    return IM_COL32(r, g, b, static_cast<int>(std::lround(255 * f)));
}

}  // namespace

namespace measure {

std::string_view chart_path_label(std::uint8_t hop) {
    // Every hop above 1 is named L2 here, whereas the readings table shows a dash for hops above
    // 2.
    return hop == 0 ? "Original" : hop == 1 ? "Repeater L1" : "Repeater L2";
}

// Takes the time axis from the first and last sample, so the timeline has to be in time order.
// Times are milliseconds, the span is seconds: samples at 5000 and 12500 give 7.5.
ChartMap chart_map(const std::vector<model::TimelineSample>& timeline) {
    ChartMap map;
    if (timeline.empty()) return map;
    map.t0 = timeline.front().t;
    const std::uint64_t last = timeline.back().t;
    // Equal or reversed end times count as 0 before the unsigned subtraction could wrap. The floor
    // of 1 s keeps ChartMap::at from dividing by zero, for example with a single sample.
    map.span = std::max((last > map.t0 ? static_cast<double>(last - map.t0) : 0.0) / 1000, 1.0);
    return map;
}

double ChartMap::offset(const model::TimelineSample& s) const {
    // The times are unsigned, so a sample earlier than t0 is put at 0 instead of wrapping to a
    // huge offset.
    return s.t > t0 ? static_cast<double>(s.t - t0) / 1000 : 0.0;
}

// Maps a sample into the plot rectangle: seconds over the span give x, the level on a scale from
// -40 at the top to -95 at the bottom gives y. At -64 dBm the point lies 24/55, about 44 %, of the
// way down.
ImVec2 ChartMap::at(const ImRect& p, const model::TimelineSample& s) const {
    // Readings outside the scale sit on the plot's edge; the hover text still gives the real
    // level.
    const double dbm = std::clamp(s.dbm, -95, -40);
    return {p.Min.x + static_cast<float>(offset(s) / span) * p.GetWidth(),
            p.Min.y + static_cast<float>((-40 - dbm) / 55) * p.GetHeight()};
}

std::string chart_hover_text(const model::TimelineSample& s, double offset) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " · %u Sub. · %.1f s", static_cast<unsigned>(s.subtels), offset);
    return std::to_string(s.dbm) + " dBm · " + std::string(chart_path_label(s.hop)) + buf;
}

// Finds the sample drawn closest to the pointer, by the sum of horizontal and vertical distance in
// screen units. There is no distance limit, so a timeline with samples yields a result wherever
// the pointer is; an empty one yields none.
std::optional<std::size_t> nearest_sample(const std::vector<model::TimelineSample>& timeline, const ImRect& plot,
                                          ImVec2 pointer) {
    const ChartMap map = chart_map(timeline);
    std::optional<std::size_t> best;
    float best_d = 0;
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        const ImVec2 q = map.at(plot, timeline[i]);
        const float d = std::abs(q.x - pointer.x) + std::abs(q.y - pointer.y);
        // The strict comparison lets the earlier sample win when two are equally close.
        if (!best || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Draws in layers, later ones over earlier ones: level bands, frame, axis labels, threshold, then
// the samples of each hop. The hover text and the legend follow as ordinary widgets.
void rssi_chart(const std::vector<model::TimelineSample>& timeline, std::int32_t threshold) {
    const ImVec2 size{std::max(ImGui::GetContentRegionAvail().x, pt(180)), pt(150)};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The chart is painted by hand, so this empty item reserves its space in the layout. The hover
    // query must come directly after it, because it refers to the last item submitted.
    ImGui::Dummy(size);
    const bool hovered = ImGui::IsItemHovered();
    const ImRect chart{min, {min.x + size.x, min.y + size.y}};
    // The plot is inset within the chart: the left margin holds the dBm labels and the bottom one
    // the time labels.
    const ImRect p{{chart.Min.x + pt(30), chart.Min.y + pt(6)}, {chart.Max.x - pt(4), chart.Max.y - pt(16)}};
    const ChartMap map = chart_map(timeline);
    const theme::Visuals& v = theme::visuals();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(chart.Min, chart.Max, true);
    // Must use the same scale as ChartMap::at, or samples would no longer line up with the bands
    // and the threshold. For example, -70 lies 30/55 of the way down.
    const auto y_of = [&](double dbm) {
        return p.Min.y + static_cast<float>((-40 - std::clamp(dbm, -95.0, -40.0)) / 55) * p.GetHeight();
    };
    const float f = v.dark_mode ? 0.22f : 0.16f;
    dl->AddRectFilled({p.Min.x, y_of(-40)}, {p.Max.x, y_of(-70)}, tint(16, 185, 129, f));
    dl->AddRectFilled({p.Min.x, y_of(-70)}, {p.Max.x, y_of(-85)}, tint(250, 204, 21, f));
    dl->AddRectFilled({p.Min.x, y_of(-85)}, {p.Max.x, y_of(-95)}, tint(220, 38, 38, f));
    dl->AddRect(p.Min, p.Max, v.noninteractive.bg_stroke.colour, 0, 0, 1);
    ImFont* font = theme::font(theme::Family::Proportional, 10);
    const float fs = pt(10);
    // `align` is the share of the text's size by which it is shifted back from `at`: {1, 0.5} ends
    // the text at the point and centres it vertically, {0, 0} starts it there.
    const auto label = [&](ImVec2 at, ImVec2 align, const std::string& s) {
        const ImVec2 ts = font->CalcTextSizeA(fs, FLT_MAX, 0, s.c_str());
        dl->AddText(font, fs, {at.x - ts.x * align.x, at.y - ts.y * align.y}, weak_colour(), s.c_str());
    };
    for (int level : {-40, -70, -85, -95}) label({p.Min.x - pt(4), y_of(level)}, {1, 0.5f}, std::to_string(level));
    label({p.Min.x, p.Max.y + pt(3)}, {0, 0}, "0 s");
    char span[32];
    std::snprintf(span, sizeof span, "%.0f s", map.span);
    label({p.Max.x, p.Max.y + pt(3)}, {1, 0}, span);
    // A threshold outside -95 to -40 is clamped like the samples, so its line runs along the
    // plot's edge; the legend names the real value.
    const float ty = y_of(threshold);
    painting::dashed(dl, {{p.Min.x, ty}, {p.Max.x, ty}}, v.text_colour(), 1, pt(4), pt(3));
    // Each hop gets a line of its own, so readings over different paths are not joined to each
    // other.
    for (std::uint8_t hop = 0; hop < 3; ++hop) {
        std::vector<ImVec2> pts;
        for (const model::TimelineSample& s : timeline)
            if (s.hop == hop) pts.push_back(map.at(p, s));
        // A line needs two points; a single reading of a hop still shows as its dot.
        if (pts.size() >= 2) dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), kSeries[hop], 0, 1.5f);
        for (const ImVec2& q : pts) dl->AddCircleFilled(q, 2.5f, kSeries[hop]);
    }
    dl->PopClipRect();
    // The whole chart area reacts, margins included, and the nearest sample is then described.
    if (hovered && ImGui::IsMousePosValid() && !timeline.empty())
        if (auto i = nearest_sample(timeline, p, ImGui::GetIO().MousePos))
            widgets::hover_text(chart_hover_text(timeline[*i], map.offset(timeline[*i])));
    // Legend row.
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    // Kept in a named string because the legend array holds a pointer into it until the loop below
    // is done.
    const std::string limit = "– – Grenzwert " + std::to_string(threshold) + " dBm";
    const std::pair<const char*, ImU32> legend[] = {
        {"● Original", kSeries[0]}, {"● L1", kSeries[1]}, {"● L2", kSeries[2]}, {limit.c_str(), weak_colour()}};
    widgets::FlowRow row;
    for (const auto& [text, colour] : legend) {
        row.next(ImGui::CalcTextSize(text).x);
        widgets::text(text, colour);
    }
    ImGui::PopFont();
}

}  // namespace measure

// Draws nothing unless the point tool is active and a point is selected. With a receiver connected
// the box offers the capture modes, otherwise a note on manual entry.
void FloorPlanEditor::capture_box(ImRect canvas) {
    if (tool != Tool::Point || !selection || selection->kind != Selection::Kind::Point) return;
    // Near the canvas's top right corner, clamped so that a very small canvas does not push the
    // anchor past its left or bottom edge. The pivot {1, 0} makes this the window's top right
    // corner, so it grows leftwards and down.
    const ImVec2 corner{std::max(canvas.Max.x - pt(10), canvas.Min.x), std::min(canvas.Min.y + pt(60), canvas.Max.y)};
    ImGui::SetNextWindowPos(corner, ImGuiCond_Always, {1, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(10), pt(6)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, pt(8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // Lifts ImGui's default minimum size, so the box can shrink to its content.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 185));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("##plan_box_capture", nullptr, flags)) {
        theme::DarkPalette dark(IM_COL32(16, 185, 129, 255));
        if (receiver_connected) {
            widgets::text("Messmodus", IM_COL32(200, 200, 200, 255));
            using Mode = model::CaptureMode;
            const std::array<std::tuple<const char*, const char*, Mode>, 3> modes{
                std::tuple{"Dauernd", "Sammelt, bis gestoppt oder der nächste Punkt gesetzt wird", Mode::Continuous},
                std::tuple{"Ein Befehl", "Erster Tastendruck plus 800 ms für die Repeater", Mode::Single},
                std::tuple{"5 Sekunden", "Sammelt 5 Sekunden ab dem Setzen", Mode::Window5s}};
            for (const auto& [label, tip, mode] : modes) {
                ImGui::SameLine();
                // The explicit size keeps the entry as wide as its text; with width 0 a Selectable
                // would fill the rest of the row and leave no room for the next mode.
                const ImVec2 ts = ImGui::CalcTextSize(label);
                if (ImGui::Selectable(label, measure->default_capture_mode == mode, 0, ts))
                    measure->default_capture_mode = mode;
                widgets::hover_text(tip);
            }
        } else {
            widgets::text("Handnachtrags-Modus", IM_COL32(255, 255, 255, 255), 0, true);
            widgets::hover_text("Kein Empfänger (ZOD300, Sniffer, …) angeschlossen: Messwerte von Hand nachtragen. Mit "
                                "Empfänger erscheinen hier Dauernd, Ein Befehl und 5 Sekunden.");
        }
    }
    // End is due whatever Begin returned. The pops after it must match the one colour and four
    // style variables pushed above.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
}

void FloorPlanEditor::readings_window() {
    if (!measure->readings_target) return;
    // A copy, since the target itself may be reset further down.
    const MeasurementRef target = *measure->readings_target;
    // The point is looked up by id in every frame and the measurement index is checked against its
    // list, so the window closes itself once either is gone.
    const auto pi = point_by_id(target.point_id);
    if (!pi || target.measurement >= points[*pi].measurements.size()) {
        measure->readings_target.reset();
        return;
    }
    const model::MeasurementPoint& p = points[*pi];
    const model::Measurement& m = p.measurements[target.measurement];
    std::string origin = "ohne Ursprung";
    if (m.origin_id)
        if (auto oi = point_by_id(*m.origin_id)) origin = points[*oi].label;
    // ImGui takes the window's identity from the part after ###, so position and size survive when
    // the label or origin in the title changes.
    const std::string title = "Einzelmessungen " + p.label + " · " + origin + "###readings_window";
    ImGui::SetNextWindowSize({pt(720), pt(380)}, ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin(title.c_str(), &open)) {
        // The sender id comes first; "Hand" appears when there is neither an id nor a receiver but
        // a manual value exists, and a dash in the remaining cases.
        const std::string sender = m.sender_id                                       ? *m.sender_id
                                   : !m.receiver && !model::no_manual(m.manual) ? std::string("Hand")
                                                                                    : std::string("–");
        widgets::text("Sender " + sender + " · " +
                          razad_shared::text::counted(m.timeline.size(), "Eintrag", "Einträge") + ", neueste zuerst",
                      weak_colour());
        // The rows scroll in a child window, so the sender line above stays in view.
        ImGui::BeginChild("##readings_scroll", {0, 0}, false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(5), pt(2)});
        if (ImGui::BeginTable("##readings_grid", 8, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableNextRow();
            for (const char* h : {"Zeit", "Pfad", "RSSI", "Subtelegramme", "Inhalt", "Quelle", "Person", "Art"}) {
                ImGui::TableNextColumn();
                widgets::text(h, theme::visuals().text_colour(), 0, true);
            }
            ImFont* mono = theme::font(theme::TextStyle::Monospace);
            // Walks backwards to put the last entry on top. The test runs before the decrement, so
            // the unsigned index ends cleanly at 0 and an empty timeline gives no rows.
            for (std::size_t i = m.timeline.size(); i-- > 0;) {
                const model::TimelineSample& s = m.timeline[i];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::PushFont(mono);
                ImGui::TextUnformatted(measure::local_time_ms(s.t).c_str());
                ImGui::PopFont();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(s.hop == 0 ? "Original" : s.hop == 1 ? "L1" : s.hop == 2 ? "L2" : "–");
                ImGui::TableNextColumn();
                widgets::text(std::to_string(s.dbm) + " dBm", rssi_text_color(s.dbm, threshold_dbm));
                ImGui::TableNextColumn();
                std::string subs;
                // Manual entries leave the cell empty. Otherwise the count is shown, followed by
                // the single levels when there are at least two, as in "2 (-64 / -67)".
                if (!s.manual) {
                    subs = std::to_string(s.subtels);
                    if (s.values.size() >= 2) {
                        subs += " (";
                        for (std::size_t k = 0; k < s.values.size(); ++k)
                            subs += (k ? " / " : "") + std::to_string(s.values[k]);
                        subs += ")";
                    }
                }
                ImGui::TextUnformatted(subs.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(s.text.value_or("").c_str());
                ImGui::TableNextColumn();
                // The temporary string behind c_str() lives until the end of this statement, which
                // is long enough for the call.
                ImGui::TextUnformatted(s.manual ? "Hand" : s.receiver.value_or("–").c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(s.by.value_or("–").c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(s.manual ? "von Hand" : "Telegramm");
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::EndChild();
    }
    ImGui::End();
    // Reset only after End, when nothing of the measurement is drawn any more.
    if (!open) measure->readings_target.reset();
}

// `value` is the level without its sign, as typed: 64 is stored as -64. `path` is 0 for the
// original and 1 or 2 for the repeater levels.
void FloorPlanEditor::apply_manual_entry(const ManualEntry& entry, std::uint8_t path, std::int32_t value) {
    const auto pi = point_by_id(entry.point_id);
    // Checked before the undo step is taken, so a rejected entry leaves no empty step behind.
    if (!pi || path > 2) return;
    push_undo();
    model::MeasurementPoint& p = points.edit(*pi);
    // Guarantees at least one measurement, without which size() - 1 below would wrap around.
    if (p.measurements.empty()) p.measurements.emplace_back();
    // The measurement the window was opened for, not the one another point's panel shows now.
    const std::size_t k = std::min(entry.measurement.value_or(0), p.measurements.size() - 1);
    const auto level = static_cast<model::RepeaterLevel>(path);
    // The value is set for its level and also logged with time and user name; the best value is
    // updated after both.
    p.measurements[k].set_manual(level, -value);
    p.measurements[k].log_manual(level, -value, measure::now_ms(), user_name);
    p.update_best();
    manual_value_entered();
    mark_changed();
}

void FloorPlanEditor::manual_entry_window() {
    if (!manual_entry) return;
    const auto pi = point_by_id(manual_entry->point_id);
    if (!pi) {
        manual_entry.reset();
        return;
    }
    // Centred by assuming a size of about 240 by 120, and only when the window appears, so it can
    // be moved afterwards.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos({vp->Pos.x + vp->Size.x / 2 - pt(120), vp->Pos.y + vp->Size.y / 2 - pt(60)},
                            ImGuiCond_Appearing);
    // The buttons merely set these flags. The entry is reset after End, because the widgets still
    // use its text and point id until then.
    bool apply = false, close = false;
    std::optional<std::int32_t> value;
    const std::string title = "Messwert " + points[*pi].label + "###manual_entry";
    if (ImGui::Begin(title.c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoSavedSettings)) {
        widgets::small_text("Funk-Level", weak_colour());
        static constexpr std::array<const char*, 3> paths{"Original (O)", "Level 1", "Level 2"};
        for (std::uint8_t k = 0; k < 3; ++k) {
            if (k) ImGui::SameLine();
            if (ImGui::RadioButton(paths[k], manual_path == k)) manual_path = k;
        }
        widgets::small_text("RSSI in dBm (z. B. 64 ergibt −64)", weak_colour());
        // A manual_path above 2 stands for no choice yet; the field then gets no focus and the
        // value cannot be applied.
        const bool chosen = manual_path <= 2;
        // Puts the keyboard into the value field whenever no other item is in use, so typing works
        // without a click.
        if (chosen && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(pt(120));
        // One field per point: a field still active for the previous point never lends it its text.
        ImGui::PushID(manual_entry->point_id.c_str());
        ImGui::InputTextWithHint("##manual_value", "−64", &manual_entry->text);
        ImGui::PopID();
        // Parsed after the field, so the button and the hints below go by this frame's text.
        value = measure::parse_entry(manual_entry->text);
        const bool enabled = chosen && value;
        ImGui::BeginDisabled(!enabled);
        // The key is queried apart from the button, so it needs its own check of `enabled`; being
        // disabled stops just the click.
        if (widgets::button("Übernehmen") || (enabled && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))))
            apply = enabled;
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (widgets::button("Ohne Wert") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) close = true;
        // The missing level is mentioned first. An empty field gets no hint, since nothing wrong
        // has been typed yet.
        if (!chosen)
            widgets::small_text("Zuerst das Funk-Level wählen.", weak_colour());
        else if (!razad_shared::text::trim(manual_entry->text).empty() && !value)
            widgets::small_text("Wert zwischen 40 und 95 eingeben.", weak_colour());
    }
    ImGui::End();
    // The entry is passed by reference, so it is applied before the reset.
    if (apply && value) apply_manual_entry(*manual_entry, manual_path, *value);
    if (apply || close) manual_entry.reset();
}

}  // namespace razad_planer
