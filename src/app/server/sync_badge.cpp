/*
 * Works out which local copies may upload and what the badge says, from its label and tone to the
 * hover text. The functions keep no state and take the time as an argument. The retry gate and the
 * countdown in the red badge share one calculation.
 */
#include "app/server/sync_badge.h"

#include <chrono>

#include "app/api/session.h"

namespace veriroz_razad::server {

std::int64_t retry_countdown(Instant at, Instant now) {
    if (now < at) return 15;
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - at).count();
    // Fractions of a second are cut off, not rounded: 14.9 s after the failure counts as 14 and
    // still leaves 1.
    return elapsed >= 15 ? 0 : 15 - elapsed;
}

bool retry_allowed(const std::optional<std::pair<std::string, Instant>>& last_failure, Instant now) {
    return !last_failure || retry_countdown(last_failure->second, now) == 0;
}

bool can_push(const offline::CopyState& copy) {
    return !copy.is_new && copy.has_local_changes() && copy.client_api >= static_cast<std::uint32_t>(api::kApiLevel) &&
           !copy.push_problem;
}

// For a changed copy that is not new this is the exact opposite of `can_push`; new or unchanged
// copies get false from both.
bool needs_integration(const offline::CopyState& copy) {
    return !copy.is_new && copy.has_local_changes() &&
           (copy.client_api < static_cast<std::uint32_t>(api::kApiLevel) || copy.push_problem);
}

Badge badge(const BadgeInput& in) {
    const std::string last = in.last_sync.value_or("–");
    if (in.last_failure) {
        std::string countdown = std::to_string(retry_countdown(in.last_failure->second, in.now));
        return {"⚠ Nicht synchronisiert", Tone::Red,
                in.last_failure->first + "\nNeuer Versuch in " + countdown + " s · zuletzt synchronisiert " + last +
                    "\nKlick: jetzt versuchen"};
    }
    if (in.uploading) return {"⟳ Synchronisiere …", Tone::Amber, "Zuletzt synchronisiert " + last};
    if (in.pending)
        return {"● Änderungen ausstehend", Tone::Amber, "Wird in wenigen Sekunden automatisch gespeichert und hochgeladen"};
    return {"✔ Synchronisiert " + last, Tone::Green,
            "Alles auf dem Server. Änderungen anderer kommen sofort (Änderungsabfrage).\nKlick: jetzt abgleichen"};
}

}  // namespace veriroz_razad::server
