#pragma once
// The editor's side of a live session: what it last sent or received of the plan (the baseline),
// the members and their pointers, its own pointer, the operations held back during a drag, and the
// moments of its last comparison, pointer report and state check. The editor's methods
// (`FloorPlanEditor::live_welcome`, `live_apply`, `live_take_ops`, …) are in live.cpp beside these.
// UI thread only; nothing here talks to the network.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "shared/json.h"
#include "shared/live.h"

namespace razad_planer::live {

using razad_shared::live::LiveClientMsg;
using razad_shared::live::LiveMember;
using razad_shared::live::LiveOp;
using razad_shared::live::LiveState;
using razad_shared::live::SentMap;

// A pointer on the plan: floor id, x and y as fractions of the plan's width and height.
using Pointer = std::tuple<std::string, double, double>;

struct LiveSync {
    // Own connection id.
    std::string you;
    // All members, oneself included, in the server's order.
    std::vector<LiveMember> members;
    // The other members' last pointers by connection id.
    std::map<std::string, Pointer, std::less<>> cursors;
    // The baseline: each element's compact JSON as last sent or received.
    SentMap walls_sent;
    SentMap points_sent;
    SentMap zones_sent;
    // The floor list (without its plan flags) and the device list as last sent or received.
    std::string floors_sent;
    std::string devices_sent;
    // The own pointer, kept up to date by the canvas; absent while the pointer is off the plan.
    std::optional<Pointer> cursor;
    // Why the connection was lost; present from a loss until the next welcome.
    std::optional<std::string> lost;
    // Other members' operations received during a drag or while a wall is being drawn.
    std::vector<LiveOp> pending;
    // The editor's revision that the baseline reflects.
    std::uint64_t sent_rev = 0;
    bool can_edit = false;
    std::optional<razad_platform::Clock::time_point> cursor_at;
    std::optional<razad_platform::Clock::time_point> ops_at;
    // When the last state check was made, and the revision then.
    std::optional<std::pair<razad_platform::Clock::time_point, std::uint64_t>> check;

    // The own pointer as last reported.
    std::optional<Pointer> sent_cursor() const { return sent_cursor_; }
    void set_sent_cursor(std::optional<Pointer> pointer) { sent_cursor_ = std::move(pointer); }

private:
    std::optional<Pointer> sent_cursor_;
};

// The compact JSON text of a record or list, as its writer produces it.
template <class T>
std::string json(const T& value) {
    return razad_shared::json::compact(value);
}

// Id → `json` of each element of a list (a later element with the same id wins).
template <class List, class Id>
SentMap map_of(const List& list, Id id) {
    SentMap out;
    for (const auto& e : list) out.insert_or_assign(std::string(id(e)), json(e));
    return out;
}

}  // namespace razad_planer::live
