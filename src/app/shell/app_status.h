#pragma once
// The rules of the status line and its message log "Meldungen", of the notices fetch timing and of
// the server state badge. The drawing lives with the screens; these are the decisions.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"

namespace veriroz_razad::app {

using Instant = razad_platform::Clock::time_point;

// One line of the message log: local time with tenths, the message, how often it came in a row.
struct LogEntry {
    std::string time;
    std::string text;
    std::uint32_t count = 1;
    bool operator==(const LogEntry&) const = default;
};

inline constexpr std::size_t kLogEntries = 300;

// Enters the status text into the log (oldest first) when it is not empty and differs from the text
// logged last. The same text among the newest five entries moves up to the end with its count
// raised by one. Returns whether it was logged (the status line then shows it for 8 s).
bool feed_log(std::deque<LogEntry>& log, std::string& last_logged, const std::string& status, std::string time);

// The log for the clipboard, oldest first, one line each: "{time}  {text}", and "  (×{count})"
// after a repeated message.
std::string log_clipboard(const std::deque<LogEntry>& log);
// The message cell of the log window: the text, and "  (×{count})" for a repeated message.
std::string log_cell(const LogEntry& entry);

// Whether the status line shows its text: at most 8 s after it changed (or before anything was
// logged), and never a text that starts with "Angemeldet als".
bool status_shown(std::string_view status, const std::optional<Instant>& changed_at, Instant now);

// Whether the notices are due: never fetched, the last fetch 3600 s ago or more, or the server
// unreachable for 120 s or more and the last fetch 300 s ago or more.
bool notices_due(const std::optional<Instant>& fetched_at, const std::optional<Instant>& unreachable_since,
                 Instant now);

// What the server is doing, as the frame loop reads it from the reachability ping.
struct ServerState {
    enum class Kind { Normal, Restarting, Updating };
    Kind kind = Kind::Normal;
    std::string version;  // `Updating`: the version being installed (may be empty)

    static ServerState normal() { return {}; }
    static ServerState restarting() { return {Kind::Restarting, {}}; }
    static ServerState updating(std::string to) { return {Kind::Updating, std::move(to)}; }
    bool operator==(const ServerState&) const = default;
};

// The badge of the server state: its label and hover text; none while the server runs normally.
std::optional<std::pair<std::string, std::string>> server_badge(const ServerState& state);

}  // namespace veriroz_razad::app
