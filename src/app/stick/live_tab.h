#pragma once
// The texts and choices of the "Live-Messung" tab that need no window: level and sub-telegram
// texts, the sender selection, what the sender detail shows of a sender, the recording panel's
// times, and the input of the radio statistics. The screens themselves are `RazadApp::live_view`
// and the panels it calls (live_view.cpp, live_sender.cpp, logger_ui.cpp, live_stats_ui.cpp,
// splitter_ui.cpp).
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/app_status.h"
#include "app/stick/live_values.h"
#include "app/stick/livestats.h"
#include "basis/chart.h"
#include "shared/esp3.h"

namespace veriroz_razad::logger {
struct Entry;
}  // namespace veriroz_razad::logger

namespace veriroz_razad::app {

using razad_shared::esp3::Erp1Telegram;

struct LiveTelegram;

// "-67 dBm", or "–" without a level.
std::string fmt_rssi(std::optional<std::int32_t> dbm);
// The telegram's best level; none for 0 (no level).
std::optional<std::int32_t> telegram_dbm(const Erp1Telegram& telegram);
// The colour of a level written as text; the weak text colour without a level.
ImU32 rssi_text_colour(std::optional<std::int32_t> dbm, std::int32_t threshold);

// The selection after a click on the sender `clicked` (upper case): set when none is selected,
// cleared when it is the selected one, else replaced.
std::optional<std::string> toggle_selection(const std::optional<std::string>& selected, const std::string& clicked);

// The user data as "08 28 0D 80".
std::string hex_spaced(const std::vector<std::uint8_t>& data);
// The telegram table's "Sub." cell: "3 (-61 -70 -74)" with a sub-telegram list, else the count
// (at least 1).
std::string table_subtels(const Erp1Telegram& telegram);
// The sender detail's "Subtelegramme" cell: "2 (-61 / -70)" from two entries on, else the count
// (at least 1).
std::string detail_subtels(const Erp1Telegram& telegram);
// The sender detail's "Wert" cell: the decoded text, the energy level of a signal telegram, or
// the user data in hex.
std::string detail_value(const Erp1Telegram& telegram, const std::optional<std::string>& profile);

// The telegrams of one sender in the live list, newest first.
std::vector<const LiveTelegram*> sender_telegrams(const std::deque<LiveTelegram>& history, const std::string& sender);
// The RORG whose profiles the detail offers: that of the newest telegram that is no teach-in or
// signal telegram (0x35, 0xD4, 0xD0), else that of the newest (0 without telegrams).
std::uint8_t profile_rorg(const std::vector<const LiveTelegram*>& telegrams);
// "{n} Telegramme · bester Wert {} · O {} · L1 {} · L2 {}".
std::string summary_line(const std::vector<const LiveTelegram*>& telegrams);
// The current values: the rows of the newest telegram that gives any, with the energy row of the
// newest signal telegram that has one at the end (in place of rows of the same name).
std::vector<live_values::DataPoint> sender_values(const std::vector<const LiveTelegram*>& telegrams,
                                                  const std::optional<std::string>& profile);
// One chart series per numeric value, with the points of the telegrams oldest first.
std::vector<razad_basis::chart::Series> sender_series(const std::vector<live_values::DataPoint>& values,
                                                      const std::vector<const LiveTelegram*>& telegrams,
                                                      const std::optional<std::string>& profile);

// The input of the radio statistics: the list's telegrams with their receive times in ms since
// the earliest one, and the time `now` on that scale.
struct StatsInput {
    std::vector<livestats::Rx> entries;
    double now_ms = 0;
};
StatsInput stats_input(const std::deque<LiveTelegram>& history, Instant now);

// Vertical scroll areas at most a given height high: as high as their content was in the last
// frame. `area_height` gives the height the area takes in this frame.
float area_height(const char* id, float max_height);
void begin_area(const char* id, float width, float max_height);
void end_area(const char* id);

// The battery glyph and "{} %" in small text, with its hover text.
void energy_label(std::uint8_t percent);

// "23 h 05 min".
std::string hours_minutes(std::chrono::seconds span);
// "17.05.2024 08:03": the local date and time of the instant, in the offset in force then.
std::string local_date_time(std::chrono::system_clock::time_point at);
// The recordings list's time of a file: its creation time, else its last change; empty without.
std::string file_time(const logger::Entry& entry);
// The recordings list's span of a file that does not run: last change minus creation, when both
// are known and the change is not before the creation.
std::string file_span(const logger::Entry& entry);

}  // namespace veriroz_razad::app
