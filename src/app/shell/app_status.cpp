/*
 * Decides what the bottom bar's status line shows, how its messages are logged, when notices are
 * fetched and which badge the server state gets. The functions keep no state: the caller owns the
 * log, the last logged text and the times, and passes them in. A frame first feeds its status to
 * the log, notes the time if it was accepted, and then asks whether the text is still shown.
 */
#include "app/shell/app_status.h"

#include <algorithm>

namespace veriroz_razad::app {

bool feed_log(std::deque<LogEntry>& log, std::string& last_logged, const std::string& status, std::string time) {
    // The same status arrives frame after frame; comparing it with the last one keeps it from
    // being counted again.
    if (status.empty() || status == last_logged) return false;
    last_logged = status;
    std::uint32_t count = 1;
    // For "A", "B", "A" the log ends as "B", "A" with count 2 and the newer time.
    std::size_t searched = std::min<std::size_t>(log.size(), 5);
    for (std::size_t i = 0; i < searched; ++i) {
        auto it = log.end() - 1 - static_cast<std::ptrdiff_t>(i);
        if (it->text == status) {
            count = it->count + 1;
            // The count is read before the erase, which invalidates `it`; hence the break.
            log.erase(it);
            break;
        }
    }
    log.push_back({std::move(time), status, count});
    while (log.size() > kLogEntries) log.pop_front();
    return true;
}

std::string log_cell(const LogEntry& e) {
    if (e.count < 2) return e.text;
    return e.text + "  (\u00d7" + std::to_string(e.count) + ")";
}

std::string log_clipboard(const std::deque<LogEntry>& log) {
    std::string out;
    for (const LogEntry& e : log) out += e.time + "  " + log_cell(e) + "\n";
    return out;
}

bool status_shown(std::string_view status, const std::optional<Instant>& changed_at, Instant now) {
    if (status.starts_with("Angemeldet als")) return false;
    return !changed_at || now - *changed_at <= std::chrono::seconds(8);
}

bool notices_due(const std::optional<Instant>& fetched_at, const std::optional<Instant>& unreachable_since,
                 Instant now) {
    using std::chrono::seconds;
    // Covers the missing fetch time too, so the next line may dereference it.
    if (!fetched_at || now - *fetched_at >= seconds(3600)) return true;
    return unreachable_since && now - *unreachable_since >= seconds(120) && now - *fetched_at >= seconds(300);
}

std::optional<std::pair<std::string, std::string>> server_badge(const ServerState& state) {
    switch (state.kind) {
    case ServerState::Kind::Normal:
        return std::nullopt;
    case ServerState::Kind::Updating:
        return std::pair{state.version.empty() ? std::string("⟳ Server-Update läuft")
                                               : "⟳ Server-Update auf " + state.version + " läuft",
                         std::string("Der Server baut die neue Version und startet danach kurz neu. Ungespeicherte "
                                     "Änderungen jetzt speichern.")};
    case ServerState::Kind::Restarting:
        return std::pair{std::string("⟳ Server startet neu …"),
                         std::string("Gleich wieder erreichbar. Änderungen erst danach speichern.")};
    }
    return std::nullopt;
}

}  // namespace veriroz_razad::app
