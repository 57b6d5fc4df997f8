// The measurement part of the inspector of a measurement point: one tab per measurement, its
// sender, origin, mode, distance and device, the readings per path, the reception history, the
// manual values and the capture buttons.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "basis/device_icon.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "imgui_stdlib.h"
#include "planer/analysis/legend.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "shared/eep.h"
#include "shared/rssi.h"
#include "shared/text.h"

namespace razad_planer {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
namespace eep = razad_shared::eep;
namespace text = razad_shared::text;
using theme::pt;

namespace measure {

// Takes whatever is typed into a value field and yields a level from −95 to −40 dBm. The sign does
// not matter: "64", "-64" and "+64 dBm" each give −64. Numbers beyond the range are clamped, so
// "120" gives −95, while empty or non-numeric text gives nullopt and the caller keeps the old
// value.
std::optional<std::int32_t> parse_panel_value(std::string_view raw) {
    std::string_view s = text::trim(raw);
    while (s.ends_with("dBm")) s.remove_suffix(3);
    std::string t(text::trim(s));
    // The typographic minus U+2212 takes three bytes in UTF-8, hence the length 3. from_chars
    // accepts only the ASCII minus.
    for (std::size_t at; (at = t.find("\u2212")) != std::string::npos;) t.replace(at, 3, "-");
    // from_chars refuses a leading plus, so one is removed first.
    if (t.starts_with('+')) t.erase(0, 1);
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text has to be consumed, which rejects "64x" and "64,5". from_chars also reads
    // "inf" and "nan" as doubles, so finiteness is tested separately.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return round_clamped(-std::abs(v), -95, -40);
}

// Stricter than parse_panel_value: it reads whole numbers only, returns the magnitude without its
// sign, and refuses values outside 40 to 95 instead of clamping them. "−64" and "- 64" give 64,
// while "64.5" and "30" give nullopt.
std::optional<std::int32_t> parse_entry(std::string_view raw) {
    std::string t(text::trim(raw));
    for (std::size_t at; (at = t.find("\u2212")) != std::string::npos;) t.erase(at, 3);
    std::erase_if(t, [](char c) { return c == ' ' || c == '-'; });
    // The view points into t, so t must not be changed from here on.
    std::string_view s = t;
    if (s.starts_with('+')) s.remove_prefix(1);
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An overflowing number is reported through ec and leaves v at 0, so it is refused like any
    // other bad text.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 40 || v > 95) return std::nullopt;
    return v;
}

// Fills one row of a table that the caller has already opened with four columns: the name, then
// min, average and max. A path without a value shows a dash in that cell.
void hop_row(std::string_view name, const model::HopStats& stats, std::int32_t threshold) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
    for (const auto& v : {stats.min_dbm, stats.avg_dbm, stats.max_dbm}) {
        ImGui::TableNextColumn();
        widgets::text(v ? std::to_string(*v) : "–", rssi_text_color(v, threshold));
    }
}

}  // namespace measure

namespace {

ImU32 weak_colour() { return theme::visuals().weak_text_colour(); }
ImU32 rgb(razad_shared::rssi::Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }
// Tab colour of a measurement whose origin is not set or can't be found among the points.
constexpr ImU32 kNoOrigin = IM_COL32(100, 116, 139, 255);

// Continuous leaves the switch and shares the return below it, so a value outside the enum is also
// labelled "Dauernd".
const char* mode_label(model::CaptureMode mode) {
    switch (mode) {
    case model::CaptureMode::Single: return "Ein Befehl";
    case model::CaptureMode::Window5s: return "5 Sekunden";
    case model::CaptureMode::Continuous: break;
    }
    return "Dauernd";
}

// A label of the info grid before its value: in the grid's first column, or in a panel too narrow
// for the grid on a line of its own above the value.
void grid_label(const char* label, bool stacked) {
    // No table is open in the stacked layout, so the table calls further down must not be reached.
    if (stacked) {
        ImGui::PushFont(theme::font(theme::TextStyle::Small));
        widgets::text(label, weak_colour());
        ImGui::PopFont();
        return;
    }
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Moves the label down to the text line of the framed fields beside it, such as the combo
    // boxes.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
}

// The text typed into a manual value while it is edited as text, by the field's id.
std::map<ImGuiID, std::string>& typed_values() {
    // Lives across frames. An entry exists just as long as its field is in text mode: a double
    // click adds it, leaving the field erases it.
    static std::map<ImGuiID, std::string> typed;
    return typed;
}

}  // namespace

// Draws the section anew in each frame and applies the clicks to points on the spot. Returns true
// when the measurements of the point were changed in this frame. Switching tabs, opening the
// readings, or continuing or stopping a capture does not count as a change. With editable false
// the values can be viewed but not altered, and the capture buttons are left out.
bool FloorPlanEditor::point_measurement_ui(std::size_t pi, bool editable) {
    if (pi >= points.size()) return false;
    bool changed = false;
    std::vector<std::pair<std::string, std::string>> origins;
    for (const model::MeasurementPoint& p : points)
        if (p.kind == model::PointKind::Origin) origins.emplace_back(p.id, p.label);
    // Gives nullopt both for a missing id and for an id that no origin point bears any more, so
    // both cases appear as "ohne Ursprung".
    const auto origin_label = [&](const std::optional<std::string>& id) -> std::optional<std::string> {
        if (!id) return std::nullopt;
        for (const auto& [oid, label] : origins)
            if (oid == *id) return label;
        return std::nullopt;
    };
    const std::size_t n = points[pi].measurements.size();
    // The chosen tab is kept across frames and may lie past the end after a removal or on a point
    // with fewer measurements. With index 2 and two measurements left it becomes 1.
    if (measure->shown_measurement >= n) measure->shown_measurement = n == 0 ? 0 : n - 1;

    // Tab row.
    std::optional<std::optional<std::string>> chosen;  // the candidate of "+": an origin or none
    // The clicks on "+" and "–" are only noted while the row is drawn and carried out after it, so
    // the loops never run over a list that has just changed.
    bool remove = false;
    widgets::FlowRow tabs;
    for (std::size_t i = 0; i < n; ++i) {
        const model::Measurement& m = points[pi].measurements[i];
        const auto label = origin_label(m.origin_id);
        // A label is found only for a set origin_id, which is what allows the dereference here.
        const ImU32 colour = label ? rgb(origin_colour(*m.origin_id)) : kNoOrigin;
        // ImGui hides the text after "##" but counts it in the id, so two tabs with equal labels
        // remain separate buttons.
        const std::string text = "● " + label.value_or("ohne Ursprung") + "##tab" + std::to_string(i);
        tabs.next(widgets::button_width(text));
        // Taken before the button is drawn. A click alters shown_measurement in between, and the
        // pops below must still match the pushes.
        const bool shown = i == measure->shown_measurement;
        if (shown) {
            ImGui::PushStyleColor(ImGuiCol_Button, colour);
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        } else {
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
        }
        if (ImGui::Button(text.c_str())) measure->shown_measurement = i;
        if (shown) ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    }
    if (editable) {
        // The popup offers each origin that has no measurement at this point yet, and "ohne
        // Ursprung" as long as no measurement lacks an origin. When nothing is left to offer, "+"
        // disappears.
        std::vector<std::pair<std::optional<std::string>, std::string>> candidates;
        for (const auto& [oid, label] : origins)
            if (std::none_of(points[pi].measurements.begin(), points[pi].measurements.end(),
                             [id = &oid](const model::Measurement& m) { return m.origin_id == *id; }))
                candidates.emplace_back(oid, label);
        const bool has_bare = std::any_of(points[pi].measurements.begin(), points[pi].measurements.end(),
                                          [](const model::Measurement& m) { return !m.origin_id; });
        if (!has_bare) candidates.emplace_back(std::nullopt, "ohne Ursprung");
        if (!candidates.empty()) {
            tabs.next(widgets::button_width("+"));
            if (ImGui::Button("+")) ImGui::OpenPopup("add_measurement");
            widgets::hover_text("Weitere Messung an diesem Ort: von einem anderen Ursprung");
            if (ImGui::BeginPopup("add_measurement")) {
                widgets::small_text("Messung hinzufügen", weak_colour());
                for (std::size_t c = 0; c < candidates.size(); ++c)
                    if (ImGui::Button((candidates[c].second + "##cand" + std::to_string(c)).c_str())) {
                        chosen = candidates[c].first;
                        ImGui::CloseCurrentPopup();
                    }
                ImGui::EndPopup();
            }
        }
        // With several measurements "–" is always available. With a single one it appears only if
        // that one has an origin to detach.
        if (n > 1 || (n == 1 && points[pi].measurements[measure->shown_measurement].origin_id)) {
            tabs.next(widgets::button_width("–"));
            if (ImGui::Button("–")) remove = true;
            widgets::hover_text(n > 1 ? "Gewählten Ursprung (diese Messung) vom Messpunkt lösen"
                                      : "Ursprung vom Messpunkt lösen (Werte bleiben, ohne Ursprung)");
        }
    }
    if (chosen) {
        std::optional<std::string> sender = next_sender_and_origin().first;
        // The undo step is taken before the first edit, so that it holds the state without the new
        // measurement.
        push_undo();
        const std::size_t k = points.edit(pi).ensure_measurement(*chosen, sender, measure->default_capture_mode);
        take_sender_category(pi, k);
        measure->shown_measurement = k;
        mark_changed();
        // Ends the frame here, because n was counted before the list grew. The new tab is drawn in
        // the next frame.
        return true;
    }
    if (remove) {
        // The removal may leave n and the tab index out of step with the list, so nothing below is
        // drawn in this frame.
        remove_measurement(pi, measure->shown_measurement);
        return true;
    }
    if (n == 0) {
        widgets::text("Noch keine Messung. Mit „+“ eine Messung anlegen.", weak_colour());
        return false;
    }

    const std::size_t mi = measure->shown_measurement;
    const std::string point_id = points[pi].id;
    // Both the point and the index have to match: a capture running in another tab of the same
    // point does not count for this one.
    const bool capturing = measure->capture && measure->capture->point_id == point_id && measure->capture->measurement == mi;
    // A copy to draw from; changes go to the list.
    const model::Measurement m = points[pi].measurements[mi];
    std::optional<double> distance;
    const model::Floor* fl = floor(current_floor);
    if (m.origin_id) {
        // A distance needs an origin that still exists and a shown floor with a known width in
        // metres. Otherwise it stays empty and the grid below decides whether to show a hint
        // instead.
        if (auto oi = point_by_id(*m.origin_id); oi && !floors.empty() && fl && fl->width_m) {
            const model::MeasurementPoint& o = points[*oi];
            const double dx = o.x - points[pi].x;
            // x and y are fractions of the plan's width and height, so dy is first rescaled to the
            // width. On a plan of 1000 × 500 with a width of 20 m, dx 0.3 and dy 0.8 give 0.3 and
            // 0.4, thus 0.5 of the width or 10 m. The lower limit of 1 prevents a division by
            // zero.
            const double dy = (o.y - points[pi].y) * plan_size.y / std::max(plan_size.x, 1.0f);
            distance = std::hypot(dx, dy) * *fl->width_m;
        }
    }
    std::optional<std::uint8_t> energy = m.sender_id ? sender_energy(*m.sender_id) : std::nullopt;

    // Info grid; a panel too narrow for the device row beside the labels shows each label above
    // its value.
    const float icon = ImGui::GetTextLineHeight() + pt(2), gap = ImGui::GetStyle().ItemSpacing.x;
    // The sum is the least width of the two-column grid: the label column, the padding on both
    // sides of two cells, the icon, a gap and the category box.
    const bool stacked =
        ImGui::GetContentRegionAvail().x < pt(64) + 4 * ImGui::GetStyle().CellPadding.x + icon + gap + pt(140);
    std::optional<model::DeviceCategory> new_category;
    // When stacked, the table is never begun, and the matching EndTable below is skipped under the
    // same condition. When BeginTable returns false the whole grid is left out, since EndTable may
    // only follow a successful begin.
    if (stacked || ImGui::BeginTable("##point_info", 2, ImGuiTableFlags_SizingFixedFit, {0, 0})) {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(7), pt(5)});
        if (!stacked) {
            ImGui::TableSetupColumn("a", ImGuiTableColumnFlags_WidthFixed, pt(64));
            ImGui::TableSetupColumn("b", ImGuiTableColumnFlags_WidthStretch);
        }
        grid_label("Sender", stacked);
        ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
        // A measurement with a sender shows its id. Without one, "Hand" appears if there is no
        // receiver but there are manual values, and a dash in the remaining cases.
        const std::string sender = m.sender_id                                               ? *m.sender_id
                                   : !m.receiver && !model::no_manual(m.manual) ? std::string("Hand")
                                                                                            : std::string("–");
        widgets::FlowRow sender_row;
        sender_row.next(ImGui::CalcTextSize(sender.c_str()).x);
        ImGui::TextUnformatted(sender.c_str());
        ImGui::PopFont();
        if (!m.timeline.empty()) {
            const std::string readings = "Einzelmessungen (" + std::to_string(m.timeline.size()) + ")";
            sender_row.next(widgets::button_width(readings));
            // The click only records which measurement is meant, as point id and index. Nothing of
            // the readings is drawn here.
            if (widgets::small_button(readings.c_str()))
                measure->readings_target = MeasurementRef{point_id, mi};
            widgets::hover_text("Jede Messung einzeln: wann, welcher Pfad, wie stark, Inhalt, Empfänger und Person");
        }
        grid_label("Von", stacked);
        ImGui::BeginDisabled(!editable);
        ImGui::SetNextItemWidth(-FLT_MIN);
        const auto from = origin_label(m.origin_id);
        if (ImGui::BeginCombo("##point_origin", from.value_or("ohne Ursprung").c_str())) {
            // Picking the entry that is already set changes nothing. An id whose origin is gone
            // also highlights this entry, yet a click still clears it.
            if (ImGui::Selectable("ohne Ursprung", !from) && m.origin_id) {
                points.edit(pi).measurements[mi].origin_id.reset();
                changed = true;
            }
            // The id after "##" keeps origins with the same label apart.
            for (const auto& [oid, label] : origins)
                if (ImGui::Selectable((label + "##" + oid).c_str(), m.origin_id == oid) && m.origin_id != oid) {
                    points.edit(pi).measurements[mi].origin_id = oid;
                    changed = true;
                }
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();
        grid_label("Modus", stacked);
        ImGui::TextUnformatted(mode_label(m.capture_mode));
        if (distance) {
            grid_label("Abstand", stacked);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1f m (Luftlinie zum Ursprung)", *distance);
            ImGui::PushTextWrapPos(0);
            ImGui::TextUnformatted(buf);
            ImGui::PopTextWrapPos();
        } else if (m.origin_id && !(fl && fl->width_m)) {
            // The hint stands in for the distance only when the floor's width is what is missing,
            // not when the measurement has no origin.
            grid_label("Abstand", stacked);
            ImGui::PushTextWrapPos(0);
            widgets::small_text("Massstab setzen (Werkzeug Massstab), dann Luftlinie in m", weak_colour());
            ImGui::PopTextWrapPos();
        }
        grid_label("Gerät", stacked);
        // The group makes icon, box, EEP and battery one item, so that the hover text after
        // EndGroup applies to the whole row.
        ImGui::BeginGroup();
        widgets::FlowRow device_row;
        device_row.next(icon);
        razad_basis::device_icon::widget(m.category);
        device_row.next(pt(140));
        ImGui::BeginDisabled(!editable);
        ImGui::SetNextItemWidth(pt(140));
        if (ImGui::BeginCombo("##point_category", std::string(eep::label(m.category)).c_str())) {
            // Offers the category values 0 to 9. A category numbered higher would not appear until
            // this bound is raised.
            for (std::size_t c = 0; c < 10; ++c) {
                const auto cat = static_cast<model::DeviceCategory>(c);
                if (ImGui::Selectable(std::string(eep::label(cat)).c_str(), cat == m.category) && cat != m.category)
                    new_category = cat;
            }
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();
        if (m.eep) {
            widgets::small_text("EEP " + *m.eep, weak_colour());
            widgets::hover_text("Aus dem Anlerntelegramm");
        }
        if (energy) {
            razad_basis::device_icon::battery(weak_colour());
            ImGui::SameLine(0, pt(2));
            widgets::small_text(std::to_string(*energy) + " %", theme::visuals().text_colour());
            widgets::hover_text("Energiestand (Batterie oder Goldcap) aus dem Signal-Telegramm");
        }
        ImGui::EndGroup();
        widgets::hover_text("Erkannt aus dem Anlerntelegramm (EEP) bzw. dem Telegrammtyp; von Hand änderbar");
        ImGui::PopStyleVar();
        if (!stacked) ImGui::EndTable();
    }
    // The category is held in three places: the measurement, the sender list and the found
    // devices. All are set together so that they agree on the sender. The searches stop at the
    // first match, as an id is expected once per list.
    if (new_category) {
        points.edit(pi).measurements[mi].category = *new_category;
        changed = true;
        if (m.sender_id) {
            for (SenderEntry& s : measure->senders)
                if (s.id == *m.sender_id) {
                    s.category = *new_category;
                    break;
                }
            for (model::FoundDevice& d : devices)
                if (d.id == *m.sender_id) {
                    d.category = *new_category;
                    break;
                }
        }
    }

    // Readings per path.
    ImGui::Dummy({0, pt(10)});
    // In a panel too narrow for the table it closes up: narrower cells, the paths' names wrapped.
    const bool compact = ImGui::GetContentRegionAvail().x < ImGui::CalcTextSize("Repeater L1").x + 3 * pt(44) + 8 * pt(9);
    const float name_w = std::max(ImGui::CalcTextSize("Original").x, ImGui::CalcTextSize("Repeater").x);
    // Pushed before BeginTable and popped after the if block, so the pair stays balanced even when
    // the table is not drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {compact ? pt(3) : pt(9), pt(4)});
    if (ImGui::BeginTable("##readings", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        // As wide as "Repeater L1", or as its longest word.
        ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, compact ? name_w : 0.0f);
        for (int c = 1; c < 4; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, compact ? pt(30) : pt(44));
        ImGui::TableNextRow();
        ImGui::PushFont(theme::font(theme::TextStyle::Small));
        // hop_row fills the cells in the order min, average, max, so the headings must keep that
        // order.
        const std::array<std::pair<const char*, const char*>, 4> head{
            std::pair<const char*, const char*>{"Pfad", nullptr},
            {"Min", "Geringste Dämpfung (positivster Wert)"},
            {"Ø", "Mittel über alle Subtelegramme der letzten 50 Telegramme"},
            {"Max", "Stärkste Dämpfung (negativster Wert)"}};
        for (const auto& [h, tip] : head) {
            ImGui::TableNextColumn();
            widgets::text(h, theme::visuals().text_colour(), 0, true);
            if (tip) widgets::hover_text(tip);
        }
        ImGui::PopFont();
        if (compact) ImGui::PushTextWrapPos(0);
        measure::hop_row("Original", m.original, threshold_dbm);
        measure::hop_row("Repeater L1", m.level1, threshold_dbm);
        measure::hop_row("Repeater L2", m.level2, threshold_dbm);
        if (compact) ImGui::PopTextWrapPos();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    if (!m.timeline.empty()) {
        ImGui::Dummy({0, pt(4)});
        widgets::text("RSSI-Verlauf", theme::visuals().text_colour(), 0, true);
        measure::rssi_chart(m.timeline, threshold_dbm);
    }
    if (m.ignored_other > 0)
        widgets::small_text(text::counted(m.ignored_other, "Telegramm", "Telegramme") + " anderer Sender ignoriert",
                            weak_colour());
    // Also picks the wording of the capture button further down.
    const bool counted = m.original.count || m.level1.count || m.level2.count;
    // A value entered by hand is a value too: the chart above draws it and the row below holds it.
    const bool by_hand = m.manual[0] || m.manual[1] || m.manual[2] || !m.timeline.empty();
    // While a capture runs, the message is left out, as the line beside the stop button already
    // tells that values are awaited.
    if (!counted && !by_hand && !capturing) widgets::text("Noch keine Messwerte", weak_colour());

    // Manual values.
    ImGui::Dummy({0, pt(10)});
    widgets::FlowRow manual_row;
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    manual_row.next(ImGui::CalcTextSize("Von Hand").x);
    widgets::text("Von Hand", theme::visuals().text_colour(), 0, true);
    ImGui::PopFont();
    widgets::hover_text("Eingabe immer negativ: „64“ ergibt −64 dBm (−95 bis −40)");
    ImGui::BeginDisabled(!editable);
    static constexpr std::array<const char*, 3> paths{"Original", "L1", "L2"};
    for (std::size_t k = 0; k < 3; ++k) {
        // k serves as label index, as index into manual and as RepeaterLevel, so the order of the
        // labels must follow the values of that enum.
        const auto level = static_cast<model::RepeaterLevel>(k);
        // The three rows use the same widget names, which only this id keeps apart.
        ImGui::PushID(static_cast<int>(k));
        bool on = m.manual[k].has_value();
        // A path's box and its value stay together on one line.
        const float box = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(paths[k]).x;
        // Room for the value field is reserved only when the path has a value, so that box and
        // field move to the next line together.
        manual_row.next(box + (on ? pt(2) + pt(70) : 0.0f));
        if (ImGui::Checkbox(paths[k], &on)) {
            model::MeasurementPoint& p = points.edit(pi);
            // Ticking starts with −75 dBm, unticking removes the value. No log_manual call is made
            // here; that waits until an edit of the number itself ends.
            p.measurements[mi].set_manual(level, on ? std::optional<std::int32_t>(-75) : std::nullopt);
            p.update_best();
            if (on) manual_value_entered();
            changed = true;
        }
        // m is the copy from the start of the frame and still lacks a value that was ticked just
        // now, so the field first appears in the next frame.
        if (on && m.manual[k]) {
            ImGui::SameLine(0, pt(2));
            std::int32_t v = *m.manual[k];
            std::optional<std::int32_t> set;
            bool done = false;
            // The id depends on the PushID above, so each path has its own entry in the typed
            // texts.
            const ImGuiID field = ImGui::GetID("value");
            auto& typed = typed_values();
            ImGui::SetNextItemWidth(pt(70));
            if (auto t = typed.find(field); t != typed.end()) {
                // The double click only creates the entry, so the text field has to be given the
                // focus once it is first drawn. Without focus it would never be deactivated and
                // the text mode would not end.
                if (ImGui::IsWindowAppearing() || !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
                ImGui::InputText("##typed", &t->second);
                // Any way of leaving the field ends the text mode. Text that can't be parsed
                // leaves set empty, and the value stays as it was.
                if (ImGui::IsItemDeactivated()) {
                    set = measure::parse_panel_value(t->second);
                    done = true;
                    // Invalidates the iterator t, so this must stay its last use.
                    typed.erase(t);
                }
            } else {
                // The text input built into DragInt is switched off, because the double click
                // below opens the own field, whose parser reads "64" as −64. At a speed of 0.25 it
                // takes four pixels to move by 1 dBm.
                ImGui::DragInt("##value", &v, 0.25f, -95, -40, "%d dBm",
                               ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
                // Each step of a drag is stored at once so that the rest of the display can
                // follow, but only the end of the drag sets done.
                if (v != *m.manual[k]) set = v;
                if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    typed[field] = std::to_string(v);
                if (ImGui::IsItemDeactivatedAfterEdit()) done = true;
            }
            if (set) {
                model::MeasurementPoint& p = points.edit(pi);
                p.measurements[mi].set_manual(level, *set);
                p.update_best();
                changed = true;
            }
            if (done) {
                // Read afresh from the list, since m does not contain the value set just above.
                // One finished edit gives one log entry with time and user, however many steps the
                // drag had.
                model::Measurement& mm = points.edit(pi).measurements[mi];
                if (mm.manual[k]) mm.log_manual(level, *mm.manual[k], measure::now_ms(), user_name);
                changed = true;
            }
        }
        ImGui::PopID();
    }
    ImGui::EndDisabled();

    // Capture buttons.
    if (!editable) return changed;
    ImGui::Dummy({0, pt(10)});
    widgets::FlowRow buttons;
    if (capturing) {
        const ImU32 green = theme::visuals().dark_mode ? IM_COL32(52, 211, 153, 255) : IM_COL32(4, 120, 87, 255);
        buttons.next(ImGui::CalcTextSize("● misst").x);
        ImGui::AlignTextToFramePadding();
        widgets::text("● misst", green);
        buttons.next(widgets::button_width("Stoppen"));
        if (widgets::button("Stoppen")) measure->capture.reset();
    } else if (m.sender_id) {
        // Received telegrams decide the wording; manual values alone still give "Messen".
        const char* go = counted ? "Weiter messen" : "Messen";
        buttons.next(widgets::button_width(go));
        if (widgets::button(go)) start_capture(point_id, mi);
        widgets::hover_text("Neue Telegramme zu den bisherigen Werten hinzufügen");
        buttons.next(widgets::button_width("Neu messen"));
        if (widgets::button("Neu messen")) {
            // Order matters: first the undo step with the old values, then clearing them, then the
            // capture that fills the emptied measurement. The button before this one starts a
            // capture without clearing.
            push_undo();
            points.edit(pi).clear_measurement(mi);
            start_capture(point_id, mi);
            changed = true;
        }
        widgets::hover_text("Bisherige Werte dieser Messung verwerfen und neu beginnen");
    }
    // Offered only with two or more measurements, so the last one can't be removed from here.
    if (n >= 2) {
        buttons.next(widgets::button_width("Messung entfernen"));
        if (widgets::button("Messung entfernen")) {
            // Comes last in the method, because mi and n may no longer fit the list afterwards.
            remove_measurement(pi, mi);
            changed = true;
        }
        widgets::hover_text("Nur diese Messung (diesen Ursprung) entfernen");
    }
    return changed;
}

}  // namespace razad_planer
