#pragma once
// The login handed from a program that updates itself to the program that starts after it: the
// session in a sealed file in the configuration folder that only this user can open, accepted for
// 600 seconds and removed by the first start that finds it. The file is the whole state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/api/session.h"
#include "platform/result.h"
#include "shared/json.h"

namespace veriroz_razad::handoff {

using razad_platform::Status;

inline constexpr std::string_view kFileName = "update-anmeldung.bin";
// How long after writing a hand-off is accepted, in seconds.
inline constexpr std::uint64_t kMaxAge = 600;

// The content of the hand-off file.
struct Handoff {
    // When it was written: whole seconds since 1970 (UTC).
    std::uint64_t created = 0;
    api::Session session;

    static constexpr std::string_view json_name = "Handoff";
    template <class R = Handoff>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("created", &R::created, required), field("session", &R::session, required)};
    }
};

// The system clock in whole seconds since 1970; 0 before 1970.
std::uint64_t now_seconds();

// "update-anmeldung.bin" in the configuration folder; none without one. Creates nothing.
std::optional<std::filesystem::path> path();

// Seals the session with the time `created` into the hand-off file (replacing an older one
// through a temporary file). Fails with "Kein Ordner für Einstellungen gefunden." without a
// configuration folder, else with the messages of the sealed store; nothing is written then.
Status write(const api::Session& session, std::uint64_t created);
// The same, written now.
Status write(const api::Session& session);

// The handed-over session when the file is there, sealed for this user, readable and written at
// most 600 seconds before `now` (and not after it). The file is removed whenever it was found.
std::optional<api::Session> take(std::uint64_t now);
// The same, now.
std::optional<api::Session> take();

// Removes the hand-off file; every failure is ignored.
void discard();

}  // namespace veriroz_razad::handoff
