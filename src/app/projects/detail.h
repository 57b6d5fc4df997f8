#pragma once
// The rules of the detail pane of the projects screen: who may do what with the shown project,
// the texts of its state block, the limits of a guest link, the delete protection and the
// inspector lists. The pane draws from these; none of them needs a window.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api/session.h"
#include "app/projects/pane.h"
#include "app/sync/offline.h"
#include "platform/clock.h"
#include "shared/model.h"

namespace veriroz_razad::app {
class RazadApp;
}

namespace veriroz_razad::app::detail {

using Instant = razad_platform::Clock::time_point;

// What the session's user may do with the shown project in this frame.
struct Rights {
    // Checked out by someone else, and this device holds no copy of it.
    bool locked_elsewhere = false;
    bool may_share = false;
    bool may_manage = false;
    // The project data may be changed on the server.
    bool data_editable = false;
    // The inspectors may be assigned and removed.
    bool inspectors_editable = false;
};
Rights rights(const model::Project& project, const offline::CopyState* copy,
              const std::optional<api::Session>& session, const PaneFlags& flags);

// Something of the copy has not gone to the server yet.
bool has_unsent_changes(const offline::CopyState& copy);

// The state block's text after "● Gesperrt" (locked elsewhere) or after "● Offline" (a copy).
std::string locked_text(const model::Project& project);
std::string copy_text(const offline::CopyState& copy);

// The limits of a guest link by the user's rights to the project.
struct ShareLimits {
    std::uint32_t max_days = 7;
    std::uint32_t max_opens = 100000;
    // The maximum of opens comes from the access record.
    bool opens_limited = false;
};
ShareLimits share_limits(const std::optional<model::MyAccess>& access);
// The validity in days brought into 1 … the maximum (0 when the rights allow no day at all).
std::uint32_t clamp_days(std::uint32_t days, const ShareLimits& limits);
// The opens brought to the maximum; none (any number) stays none.
std::optional<std::uint32_t> clamp_opens(std::optional<std::uint32_t> opens, const ShareLimits& limits);
// "beliebig oft" for 0, else "{}× öffnen".
std::string opens_text(std::uint32_t opens);

// The delete protection of a project at `now`: lifted for fewer than 60 whole seconds, and the
// whole seconds left (a clock that went backwards counts as no time passed).
struct DeleteGuard {
    bool lifted = false;
    std::int64_t seconds_left = 0;
};
DeleteGuard delete_guard(const std::optional<std::pair<std::string, Instant>>& unlock, const std::string& project_id,
                         Instant now);
inline constexpr std::int64_t kDeleteUnlockSeconds = 60;

// The report row's header over a project's points and threshold: "Messprotokoll · {} Messpunkte ·
// {} Ursprünge · Grenzwert {} dBm".
std::string report_header(const std::vector<model::MeasurementPoint>& points, std::int32_t threshold);
// The points of kind measurement, in order.
std::vector<const model::MeasurementPoint*> measurement_points(const std::vector<model::MeasurementPoint>& points);

// The assigned inspectors' user ids, in order.
std::vector<std::string> assigned_ids(const model::Project& project);
// The assigned ids without any occurrence of `user_id`.
std::vector<std::string> without_inspector(const std::vector<std::string>& assigned, const std::string& user_id);
// The assigned ids followed by the dropped one; none when the drop changes nothing or is not allowed.
std::optional<std::vector<std::string>> with_inspector(const std::vector<std::string>& assigned,
                                                       const std::string& user_id, bool editable);
// The known inspectors not assigned yet, in the order of `known`.
std::vector<model::Inspector> available_inspectors(const std::vector<model::Inspector>& known,
                                                   const std::vector<std::string>& assigned);

// Stores a project's reception threshold (clamped to the effective one): in the open plan, in the
// project's local copy, and on the server when online.
void save_threshold(RazadApp& app, const std::string& project_id, std::int32_t threshold);

}  // namespace veriroz_razad::app::detail
