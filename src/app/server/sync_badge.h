#pragma once
// What the header's sync badge says: whether the local state and the server agree, and what went
// wrong when they do not.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sync/offline.h"
#include "platform/clock.h"

namespace veriroz_razad::server {

using Instant = razad_platform::Clock::time_point;

// The tone of the badge's text.
enum class Tone : std::uint8_t { Green, Amber, Red };

struct Badge {
    std::string label;
    Tone tone = Tone::Green;
    std::string hover;
};

// What the badge reads from the application.
struct BadgeInput {
    std::optional<std::pair<std::string, Instant>> last_failure;
    std::optional<std::string> last_sync;
    bool uploading = false;  // a plan save or a push is in flight
    bool pending = false;    // unsaved edits, or a checked-out copy that can be pushed
    Instant now;
};

// The seconds until the next try after a failure at `at`: 15 minus the whole seconds since, 0 once
// they have passed or when the clock ran backwards.
std::int64_t retry_countdown(Instant at, Instant now);
// Whether a sync step may run again: no failure, or 15 whole seconds since it.
bool retry_allowed(const std::optional<std::pair<std::string, Instant>>& last_failure, Instant now);

// A copy whose changes go up by themselves: not new, changed, written by this program version and
// not refused by the server.
bool can_push(const offline::CopyState& copy);
// A copy with changes that must pass the upload check first: an older program wrote it, or the
// server refused its last upload.
bool needs_integration(const offline::CopyState& copy);

// The badge by the first rule that applies: a failure, an upload in flight, pending changes, or
// everything on the server.
Badge badge(const BadgeInput& in);

}  // namespace veriroz_razad::server
