#pragma once
// The rules of the application that need none of its state: the tabs a user gets, the flags of the
// "Projekte" tab, the window title, the stick's name, the header's row about the program version
// and what the transfer bar shows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/api/session.h"
#include "shared/model_users.h"

namespace razad_shared::esp3 {
struct Diagnostics;
}  // namespace razad_shared::esp3
namespace razad_shared::model {
struct ProjectInput;
}  // namespace razad_shared::model
namespace veriroz_razad::offline {
struct CopyState;
}  // namespace veriroz_razad::offline
namespace veriroz_razad::transfer {
struct TransferSnapshot;
}  // namespace veriroz_razad::transfer

namespace veriroz_razad::app {

namespace model = razad_shared::model;

struct PaneFlags;

// The main tabs, in the order of the tab bar.
enum class Tab : std::uint8_t { Projekte, Grundriss, LiveMessung, Verwaltung };

// "Projekte", "Grundriss", "Live-Messung", "Verwaltung".
const char* tab_label(Tab tab);

// An administrator: the user's `is_admin` flag or the role admin.
bool is_administrator(const model::UserPublic& user);

// The flags of a frame of the "Projekte" tab.
PaneFlags pane_flags(bool offline, const std::optional<api::Session>& session);
// The create form may be sent: its name is not blank.
bool can_create(const model::ProjectInput& input);

// The tabs a user gets: "Projekte" and "Grundriss" always; "Live-Messung" without login, for a
// technician, and for a viewer without administrator rights; "Verwaltung" for an administrator.
std::vector<Tab> tabs_for(const model::UserPublic* user);

// "VeRiroz Razad {version}", with " · Offline" in offline mode, or with the server of the session
// (" · Server {version} ({host})", or " · {host}" while the server's version is unknown).
std::string window_title(bool offline, const std::optional<api::Session>& session);

// "ZODSniffer" or "ZOD300" for the stick's last state.
std::string stick_name(const std::optional<razad_shared::esp3::Diagnostics>& diagnostics);

// A copy with changes left by an older program version, or whose last upload failed.
bool is_leftover(const offline::CopyState& copy);

// The header's row about the program version: its text, whether it is an alarm, and the label of
// its update control (none: no control).
struct VersionRow {
    std::string text;
    bool alarm = false;
    std::optional<std::string> control;
};
// The row by the server's API level: a newer client release (level 0 or this program's), an older
// server, or a newer server; none when there is nothing to say.
std::optional<VersionRow> program_row(const api::Session& session);

// Why the program cannot update itself to the release the session offers, in German; none when it
// can: the session names the program file with its checksum and the program's folder is writable.
// This platform runs no installers.
std::optional<std::string> self_update_obstacle(const api::Session& session, bool folder_writable);

// What the transfer bar shows of a running plan transfer.
struct TransferView {
    std::string text;
    float fill = 0;
    bool animated = false;
    std::array<std::string, 3> steps;
    int current = 0;  // the step in progress; earlier ones are done
};
TransferView transfer_view(const transfer::TransferSnapshot& snapshot);

}  // namespace veriroz_razad::app
