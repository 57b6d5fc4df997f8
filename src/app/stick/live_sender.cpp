// The sender detail of the live tab: everything the live list holds about the selected sender,
// with the choice of its profile by hand, its current values, a chart per numeric value and its
// newest telegrams.
#include <algorithm>
#include <cstdio>

#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/stick/live_tab.h"
#include "basis/device_icon.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/eep.h"
#include "shared/eep_db.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace chart = razad_basis::chart;
namespace eep = razad_shared::eep;
namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using live_values::DataPoint;
using theme::pt;

// Keeps the order of `history`; the functions below take the front entry as the newest. The
// pointers refer to the entries themselves, so they are valid only as long as those entries stay
// in the list.
std::vector<const LiveTelegram*> sender_telegrams(const std::deque<LiveTelegram>& history, const std::string& sender) {
    std::vector<const LiveTelegram*> out;
    for (const LiveTelegram& entry : history)
        if (entry.telegram.sender == sender) out.push_back(&entry);
    return out;
}

// The telegram type by which profiles are offered: that of the newest telegram outside the three
// types skipped here. Those count only when the sender has sent nothing else. Types D0, A5 give
// A5; D0, D4 give D0; no telegrams give 0.
std::uint8_t profile_rorg(const std::vector<const LiveTelegram*>& telegrams) {
    for (const LiveTelegram* e : telegrams) {
        std::uint8_t rorg = e->telegram.rorg;
        if (rorg != 0x35 && rorg != 0xD4 && rorg != 0xD0) return rorg;
    }
    return telegrams.empty() ? 0 : telegrams.front()->telegram.rorg;
}

std::string summary_line(const std::vector<const LiveTelegram*>& telegrams) {
    std::optional<std::int32_t> best;
    std::size_t paths[3] = {0, 0, 0};
    for (const LiveTelegram* e : telegrams) {
        // The largest dBm wins, so -60 replaces -75. Telegrams without a reading do not compete,
        // and `best` stays empty when none has one.
        if (auto dbm = telegram_dbm(e->telegram); dbm && (!best || *dbm > *best)) best = dbm;
        // Capped at the last index of `paths`: a level of 3 is counted under L2 instead of writing
        // past the array.
        ++paths[std::min<std::uint8_t>(e->telegram.level, 2)];
    }
    return razad_shared::text::counted(telegrams.size(), "Telegramm", "Telegramme") + " · bester Wert " +
           fmt_rssi(best) + " · O " + std::to_string(paths[0]) + " · L1 " + std::to_string(paths[1]) + " · L2 " +
           std::to_string(paths[2]);
}

// The values come whole from the newest telegram that decodes to anything; values of older
// telegrams are not mixed in. The battery value is looked up separately, because the newest
// telegram that carries it may be a different one.
std::vector<DataPoint> sender_values(const std::vector<const LiveTelegram*>& telegrams,
                                     const std::optional<std::string>& profile) {
    std::vector<DataPoint> values;
    for (const LiveTelegram* e : telegrams)
        if (!(values = live_values::datapoints(e->telegram, profile)).empty()) break;
    for (const LiveTelegram* e : telegrams)
        if (auto energy = live_values::battery(e->telegram)) {
            // Drops a decoded value of the same name first, so the energy level is listed once.
            // This must come before the move below, which empties `energy`.
            std::erase_if(values, [&](const DataPoint& v) { return v.name == energy->name; });
            values.push_back(std::move(*energy));
            break;
        }
    return values;
}

// Builds one series per numeric entry of `values`, then decodes every telegram again to fill them.
// Name is the only link between a decoded row and its series, so a row whose name is not in
// `values` is left out of the charts.
std::vector<chart::Series> sender_series(const std::vector<DataPoint>& values,
                                         const std::vector<const LiveTelegram*>& telegrams,
                                         const std::optional<std::string>& profile) {
    std::vector<chart::Series> series;
    for (const DataPoint& v : values)
        if (std::holds_alternative<double>(v.value)) series.push_back({v.name, v.unit, {}});
    if (series.empty()) return series;
    // Backwards through a list that has the newest first, so that the points of each series run
    // from old to new.
    for (auto it = telegrams.rbegin(); it != telegrams.rend(); ++it) {
        const LiveTelegram& e = **it;
        auto x = chart::parse_clock(e.time);
        // Without a readable time there is no x position, so the telegram adds no point.
        if (!x) continue;
        std::vector<DataPoint> rows = live_values::datapoints(e.telegram, profile);
        // Added here as in `sender_values`; otherwise the battery series would stay without points
        // when the profile does not decode that value.
        if (auto energy = live_values::battery(e.telegram)) rows.push_back(std::move(*energy));
        for (const DataPoint& row : rows) {
            const double* y = std::get_if<double>(&row.value);
            if (!y) continue;
            auto s = std::find_if(series.begin(), series.end(), [&](const chart::Series& c) { return c.name == row.name; });
            if (s != series.end()) s->points.push_back({e.time, *x, *y});
        }
    }
    return series;
}

// Tries the profile's decoding first, then the energy level, and falls back to the raw bytes in
// hex, so a row always has something to show.
std::string detail_value(const Erp1Telegram& t, const std::optional<std::string>& profile) {
    if (auto decoded = eep::decode_text(t, profile)) return *decoded;
    // The size is checked before the bytes are read. Data 06 55 gives "Energiestand 85 %"; 06 C8
    // would be 200 and is shown as hex.
    if (t.rorg == 0xD0 && t.data.size() >= 2 && t.data[0] == 0x06 && t.data[1] <= 100)
        return "Energiestand " + std::to_string(t.data[1]) + " %";
    return hex_spaced(t.data);
}

namespace {

// "{EEP} {title}" of a profile code; the title empty when the database does not know it.
std::string profile_entry(const std::string& code) {
    const razad_shared::eep_db::Profile* p = razad_shared::eep_db::profile(code);
    return code + " " + (p ? p->title : std::string());
}

// The colours repeat after four charts: the fifth has that of the first.
ImU32 chart_colour(std::size_t i) {
    switch (i % 4) {
        case 0: return theme::visuals().hyperlink;
        case 1: return ui::done_colour();
        case 2: return ui::notice_colour();
        default: return ui::alarm_colour();
    }
}

}  // namespace

// Draws the panel from top to bottom out of data gathered at the start. Clicks are only noted
// while their widgets are drawn: a chosen profile is applied after the profile row, closing at the
// very end.
void RazadApp::live_sender_ui() {
    if (!selected_sender) {
        ui::weak("Sender in der Tabelle anklicken, um seine Werte zu sehen.");
        return;
    }
    const std::string id = *selected_sender;
    // These point into `live_telegrams`, so no entry may be removed from it until the list at the
    // bottom is drawn.
    const auto telegrams = sender_telegrams(live_telegrams, id);
    const auto chosen = Settings::load().sender_eeps;
    // The lookup uses the id in upper case, so "01ab" finds the entry stored as "01AB".
    const auto by_hand = chosen.find(razad_shared::text::to_ascii_upper(id));
    const std::optional<std::string> hand =
        by_hand == chosen.end() ? std::nullopt : std::optional<std::string>(by_hand->second);
    // `hand` is only the choice made by the user and drives the combo box; `profile` is the one in
    // effect and drives all decoding below.
    const std::optional<std::string> profile = live_profile(id, chosen);
    const std::uint8_t newest_rorg = telegrams.empty() ? 0 : telegrams.front()->telegram.rorg;
    bool close = false;

    // Header row.
    {
        widgets::FlowRow row;
        const auto category = sender_category(id).value_or(eep::DeviceCategory::Unknown);
        row.next(ImGui::GetTextLineHeight() + pt(2));
        razad_basis::device_icon::widget(category);
        const std::string title = "Sender " + id;
        // Pushed before the width is measured, since `CalcTextSize` uses the current font and
        // would otherwise measure a different text than the one drawn.
        ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
        row.next(ImGui::CalcTextSize(title.c_str()).x);
        ui::text(title, ui::strong_colour(), 0, true);
        ImGui::PopFont();
        if (category != eep::DeviceCategory::Unknown) {
            std::string_view name = eep::label(category);
            row.next(ImGui::CalcTextSize(name.data(), name.data() + name.size()).x);
            // Passes the end as well, because a string view need not end in a null character.
            ImGui::TextUnformatted(name.data(), name.data() + name.size());
        }
        if (auto energy = sender_energy(id)) {
            row.next(pt(50));
            energy_label(*energy);
        }
        row.next(widgets::button_width("Schliessen"));
        close = widgets::small_button("Schliessen");
    }
    ImGui::TextUnformatted(eep::eep_label(newest_rorg, profile).c_str());

    // Profile row.
    std::optional<std::optional<std::string>> choice;
    const char* automatic = "automatisch (Anlerntelegramm)";
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Profil");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(pt(260));
    const std::string closed = hand ? profile_entry(*hand) : automatic;
    // `EndCombo` may be called only when this returns true, that is while the list is open.
    if (ImGui::BeginCombo("##live_sender_profile", closed.c_str())) {
        // The outer optional says that something was clicked, the inner one what: an empty inner
        // value means back to automatic, which differs from no click at all.
        if (ImGui::Selectable(automatic, !hand)) choice = std::optional<std::string>();
        for (const auto& p : razad_shared::eep_db::profiles(profile_rorg(telegrams))) {
            std::string entry = p.eep + " " + p.title;
            if (ImGui::Selectable(entry.c_str(), hand && *hand == p.eep)) choice = p.eep;
        }
        ImGui::EndCombo();
    }
    if (hand) {
        ImGui::SameLine();
        ui::weak("von Hand");
    }
    // Picking the entry already in force changes nothing. `profile` was read before this, so the
    // rest of this frame still decodes with the previous one.
    if (choice && *choice != hand) choose_profile(id, *choice);
    // Also reached without any telegrams, when `newest_rorg` is 0. The two excluded types get no
    // hint even if no profile is known.
    if (!profile && newest_rorg != 0xD5 && newest_rorg != 0xF6) {
        ImGui::PushFont(theme::font(theme::TextStyle::Small));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::weak_colour());
        ImGui::TextWrapped("Profil unbekannt: Anlerntaste am Gerät drücken oder oben das Profil wählen.");
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }

    if (telegrams.empty()) {
        ui::weak("Keine Telegramme in der Liste.");
    } else {
        ImGui::PushFont(theme::font(theme::TextStyle::Small));
        ImGui::TextUnformatted(summary_line(telegrams).c_str());
        ImGui::PopFont();

        const std::vector<DataPoint> values = sender_values(telegrams, profile);
        if (!values.empty()) {
            // Pushed before `BeginTable`, which takes the padding for the whole table. The pop
            // stands outside the branch so that the style stack balances even when the table is
            // clipped and returns false.
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(6), pt(1.5f)});
            if (ImGui::BeginTable("##live_sender_values", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
                ImGui::TableNextRow();
                for (const char* head : {"Datenpunkt", "Wert", "Einheit", "Name der Einheit"}) {
                    ImGui::TableNextColumn();
                    ui::strong(head);
                }
                for (const DataPoint& v : values) {
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(v.name.c_str());
                    ImGui::TableNextColumn();
                    // A value is either a number or a text; only numbers have a chart below.
                    if (const double* number = std::get_if<double>(&v.value)) {
                        ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
                        ImGui::TextUnformatted(chart::fmt_value(*number).c_str());
                        ImGui::PopFont();
                    } else {
                        ImGui::TextUnformatted(std::get<std::string>(v.value).c_str());
                    }
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(v.unit.c_str());
                    ImGui::TableNextColumn();
                    ui::weak(chart::unit_name(v.unit));
                }
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
            // Decodes every telegram of the sender in each frame the panel is drawn, so the cost
            // grows with the length of the live list.
            const auto series = sender_series(values, telegrams, profile);
            for (std::size_t i = 0; i < series.size(); ++i) {
                ui::space(4);
                // The index keeps the widget ids of the charts apart, even for two series of the
                // same name.
                ImGui::PushID(static_cast<int>(i));
                chart::line_chart(series[i], chart_colour(i), 110);
                ImGui::PopID();
            }
            if (!series.empty()) ui::space(4);
        }

        // The newest telegrams of the sender.
        const std::int32_t limit = threshold();
        // Limits the rows only: with 45 telegrams the table lists the newest 30, while the summary
        // line and the charts cover all 45.
        const std::size_t shown = std::min<std::size_t>(telegrams.size(), 30);
        begin_area("##live_sender_list", 0, pt(160));
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(6), pt(1.5f)});
        if (ImGui::BeginTable("##live_sender_telegrams", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableNextRow();
            for (const char* head : {"Zeit", "Wert", "RSSI", "Pfad", "Subtelegramme"}) {
                ImGui::TableNextColumn();
                ui::strong(head);
            }
            for (std::size_t i = 0; i < shown; ++i) {
                const LiveTelegram& e = *telegrams[i];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(e.time.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(detail_value(e.telegram, profile).c_str());
                ImGui::TableNextColumn();
                const auto dbm = telegram_dbm(e.telegram);
                ui::text(fmt_rssi(dbm), rssi_text_colour(dbm, limit));
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(eep::path_label(e.telegram.level).data());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(detail_subtels(e.telegram).c_str());
                if (e.telegram.subtelegrams.size() >= 2)
                    widgets::hover_text("Anzahl Subtelegramme und RSSI je Subtelegramm in dBm");
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        // Closes the area whether or not the table was drawn, matching the unconditional
        // `begin_area`.
        end_area("##live_sender_list");
    }
    // Deferred to the end so that the frame in which the button is pressed is still drawn in full;
    // the next one shows the hint to pick a sender.
    if (close) selected_sender.reset();
}

}  // namespace veriroz_razad::app
