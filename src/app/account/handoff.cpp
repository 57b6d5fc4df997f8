/*
 * Stores a session with its time in one sealed file and gives it back at most once. `write` fills
 * the file. `take` reads it and deletes it before judging the content, so a broken or outdated
 * hand-off is gone as well. `discard` deletes it unread.
 */
#include "app/account/handoff.h"

#include <chrono>
#include <system_error>

#include "app/sync/offline.h"
#include "platform/dirs.h"
#include "shared/json_read.h"

namespace veriroz_razad::handoff {

namespace fs = std::filesystem;
using razad_platform::fail;

std::uint64_t now_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::optional<fs::path> path() {
    auto dir = razad_platform::config_dir();
    if (!dir) return std::nullopt;
    return *dir / kFileName;
}

Status write(const api::Session& session, std::uint64_t created) {
    auto file = path();
    if (!file) return fail("Kein Ordner für Einstellungen gefunden.");
    // Sealed or not at all: the token never stands on disk in plain.
    return offline::write_sealed(*file, razad_shared::json::compact(Handoff{created, session}));
}

Status write(const api::Session& session) { return write(session, now_seconds()); }

std::optional<api::Session> take(std::uint64_t now) {
    auto file = path();
    if (!file) return std::nullopt;
    std::error_code ec;
    // Does not follow a link, so even a link that leads nowhere counts as found and is removed
    // below.
    if (auto status = fs::symlink_status(*file, ec); ec || !fs::exists(status)) return std::nullopt;
    auto content = offline::read_sealed_strict(*file);
    fs::remove(*file, ec);
    if (!content) return std::nullopt;
    auto handoff = razad_shared::json::from_text<Handoff>(*content);
    // The first comparison must precede the subtraction, which would wrap for a time after `now`.
    // An age of 600 passes, 601 does not.
    if (!handoff || handoff->created > now || now - handoff->created > kMaxAge) return std::nullopt;
    return std::move(handoff->session);
}

std::optional<api::Session> take() { return take(now_seconds()); }

void discard() {
    if (auto file = path()) {
        std::error_code ec;
        fs::remove(*file, ec);
    }
}

}  // namespace veriroz_razad::handoff
