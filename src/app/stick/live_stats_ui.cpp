// The statistics panel of the live tab: the load of the radio channel over the last 10 s and the
// reception per sender over the whole live list.
#include <cstdio>

#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/stick/live_tab.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "shared/text.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;
namespace widgets = razad_basis::widgets;
using namespace std::chrono_literals;
using theme::pt;

// Needs the whole list twice: once to find the earliest receive time, once to convert each entry
// to milliseconds since it. An empty list gives no entries and a `now_ms` of 0.
StatsInput stats_input(const std::deque<LiveTelegram>& history, Instant now) {
    StatsInput in;
    if (history.empty()) return in;
    Instant base = history.front().at;
    // The front entry is just a starting candidate; the scan makes the result independent of the
    // order in the list.
    for (const LiveTelegram& e : history) base = std::min(base, e.at);
    // Entries can't fall below `base`, so the clamp matters for `now`, which would turn negative
    // if it lay before the earliest entry. With `base` at 5.000 s, an entry at 5.250 s becomes
    // 250.0.
    auto ms = [&](Instant at) { return std::max(std::chrono::duration<double, std::milli>(at - base).count(), 0.0); };
    in.entries.reserve(history.size());
    for (const LiveTelegram& e : history) in.entries.push_back(livestats::rx_of(e.telegram, ms(e.at)));
    in.now_ms = ms(now);
    return in;
}

void RazadApp::live_stats_ui() {
    if (live_telegrams.empty()) return;
    // One conversion per frame serves both the load line and the sender table, so the two describe
    // the same set of telegrams.
    const StatsInput in = stats_input(live_telegrams, now());
    const livestats::Load load = livestats::load(in.entries, in.now_ms, 10s);
    char text[96];
    {
        widgets::FlowRow row;
        auto item = [&](const char* t, ImU32 colour, const char* hover) {
            // The row gets the width of the text before the text is drawn, so it can settle the
            // position first.
            row.next(ImGui::CalcTextSize(t).x);
            ui::text(t, colour);
            if (hover) widgets::hover_text(hover);
        };
        item("Funklast (10 s)", ui::strong_colour(), nullptr);
        std::snprintf(text, sizeof text, "%.1f Telegramme/s", static_cast<double>(load.per_second));
        item(text, theme::visuals().text_colour(), nullptr);
        std::snprintf(text, sizeof text, "Kanal belegt ~%.1f %%", static_cast<double>(load.air_percent));
        // The comparison uses the unrounded value: 10.04 reads "~10.0 %" but already has the
        // notice colour, while exactly 10 keeps the normal one.
        item(text, load.air_percent > 10.0f ? ui::notice_colour() : theme::visuals().text_colour(),
             "Geschätzte Sendezeit aller Subtelegramme (je ~1.2 ms) im Verhältnis zum Zeitfenster");
        const std::string collisions =
            razad_shared::text::counted(load.collisions, "mögliche Kollision", "mögliche Kollisionen");
        item(collisions.c_str(), load.collisions > 0 ? ui::notice_colour() : theme::visuals().text_colour(),
             "Telegramme verschiedener Sender, die weniger als zwei Subtelegramm-Dauern auseinander lagen");
    }
    // The 10-s window moves on while no telegram arrives.
    repaint().after(1s);

    const std::vector<livestats::SenderStats> stats = livestats::sender_stats(livestats::commands(in.entries));
    // ImGui builds the ID from the part starting at "###", so the header stays open or closed when
    // the sender count in the title changes.
    const std::string title = "Empfangsstatistik je Sender (" + std::to_string(stats.size()) + ")###live_stats";
    // Leaving here is balanced, since no font, style or area is open yet. The repaint was
    // requested before, so the load line also moves on while the header is closed.
    if (!ImGui::CollapsingHeader(title.c_str())) return;
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::weak_colour());
    ImGui::TextWrapped("Gleiche Befehle (gleicher Sender, gleiche Nutzdaten, innerhalb 400 ms) zusammengefasst: auf "
                       "welchem Pfad kam wie viel an.");
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Anzeigen:");
    const char* filters[] = {"Alle", "★ Favoriten", "Angeklickter Sender"};
    for (std::uint8_t i = 0; i < 3; ++i) {
        ImGui::SameLine();
        // The explicit size keeps each choice as wide as its text; without it the first one would
        // take the rest of the line.
        if (ImGui::Selectable(filters[i], stats_filter == i, ImGuiSelectableFlags_None, ImGui::CalcTextSize(filters[i])))
            stats_filter = i;
    }

    // A click is kept until the table is finished, so all rows of this frame are compared with the
    // same selection.
    std::optional<std::string> clicked;
    begin_area("##live_stats_area", 0, pt(240));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(8), pt(2)});
    if (ImGui::BeginTable("##live_stats_table", 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        for (const char* head : {"Sender", "Befehle", "Original", "Repeater L1", "Repeater L2", "Nur über Repeater"}) {
            ImGui::TableNextColumn();
            ui::strong(head);
        }
        ImFont* mono = theme::font(theme::TextStyle::Monospace);
        int row = 0;
        for (const livestats::SenderStats& s : stats) {
            const bool selected =
                selected_sender && razad_shared::text::equals_ascii_ci(*selected_sender, s.sender);
            // The numbers are positions in `filters`. Both skips come before `PushID`, so a hidden
            // row leaves nothing on the ID stack.
            if (stats_filter == 1 && !is_favorite(s.sender)) continue;
            if (stats_filter == 2 && !selected) continue;
            ImGui::PushID(row++);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::PushFont(mono);
            if (ImGui::Selectable(s.sender.c_str(), selected, ImGuiSelectableFlags_None,
                                  ImGui::CalcTextSize(s.sender.c_str())))
                clicked = razad_shared::text::to_ascii_upper(s.sender);
            ImGui::PopFont();
            widgets::hover_text("Werte dieses Senders anzeigen");
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(s.commands));
            for (float fraction : {s.direct, s.level1, s.level2, s.only_repeated}) {
                ImGui::TableNextColumn();
                // The values are fractions of one: 0.25 is shown as "25 %".
                ImGui::Text("%.0f %%", static_cast<double>(fraction) * 100);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    end_area("##live_stats_area");
    // `live_view` draws the telegram table after this panel, so the new selection is marked there
    // in the same frame.
    if (clicked) selected_sender = toggle_selection(selected_sender, *clicked);
}

}  // namespace veriroz_razad::app
