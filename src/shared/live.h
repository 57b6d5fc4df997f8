#pragma once
// Live collaboration on one project's floor plan: the plan operations the members of a session
// exchange through the server, the messages of the live WebSocket, and the pure functions over a
// plan state (difference, application, hash).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "shared/model_measurement.h"
#include "shared/model_plan.h"

namespace razad_shared::live {

// ---------------------------------------------------------------------------------------------
// Plan operations

// One change of a plan state. Walls, points and zones are addressed by their `id`; floors and
// found devices only travel as whole lists.
struct LiveOp {
    struct Wall {
        model::Wall wall;
        bool operator==(const Wall&) const = default;
    };
    struct WallGone {
        std::string id;
        bool operator==(const WallGone&) const = default;
    };
    struct Point {
        model::MeasurementPoint point;
        bool operator==(const Point&) const = default;
    };
    struct PointGone {
        std::string id;
        bool operator==(const PointGone&) const = default;
    };
    struct Zone {
        model::IgnoreZone zone;
        bool operator==(const Zone&) const = default;
    };
    struct ZoneGone {
        std::string id;
        bool operator==(const ZoneGone&) const = default;
    };
    struct Floors {
        std::vector<model::Floor> floors;
        bool operator==(const Floors&) const = default;
    };
    struct Devices {
        std::vector<model::FoundDevice> devices;
        bool operator==(const Devices&) const = default;
    };
    using Variant = std::variant<Wall, WallGone, Point, PointGone, Zone, ZoneGone, Floors, Devices>;
    Variant v;

    bool operator==(const LiveOp&) const = default;
};

// Applies one operation to the five lists of a plan state.
void apply_op(const LiveOp& op, std::vector<model::Wall>& walls, std::vector<model::MeasurementPoint>& points,
              std::vector<model::IgnoreZone>& zones, std::vector<model::Floor>& floors,
              std::vector<model::FoundDevice>& devices);

// One element of a list as `diff_ops` compares it: its id, its compact JSON text (empty when it
// cannot be written) and the element.
template <class T>
struct DiffEntry {
    std::string id;
    std::string json;
    T element;
};

// Element id → compact JSON text as last sent or received.
using SentMap = std::map<std::string, std::string, std::less<>>;

// The operations that bring a receiver from `sent` to `entries`: upserts of new or changed
// elements in entry order, then (with `with_removals`) one removal per vanished id, sorted bytewise.
template <class T, class Upsert, class Remove>
std::vector<LiveOp> diff_ops(const SentMap& sent, const std::vector<DiffEntry<T>>& entries, bool with_removals,
                             Upsert upsert, Remove remove) {
    std::vector<LiveOp> out;
    for (const DiffEntry<T>& e : entries) {
        auto it = sent.find(e.id);
        if (sent.empty() || it == sent.end() || it->second != e.json) out.push_back(upsert(e.element));
    }
    if (with_removals) {
        std::set<std::string_view> present;
        for (const DiffEntry<T>& e : entries) present.insert(e.id);
        // A std::map keeps its keys sorted bytewise already.
        for (const auto& [id, text] : sent)
            if (!present.contains(id)) out.push_back(remove(id));
    }
    return out;
}

// The hash of a whole plan state that the server compares: 16 lower-case hexadecimal digits.
std::string state_hash(const std::vector<model::Wall>& walls, const std::vector<model::MeasurementPoint>& points,
                       const std::vector<model::IgnoreZone>& zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices);

// A copy of the floors, in order, with what describes their plan images neutralised: `has_plan`
// false and no `plan_hash`. Whether a floor has a plan image never counts as a change of the list.
std::vector<model::Floor> strip_plan_flags(const std::vector<model::Floor>& floors);

// ---------------------------------------------------------------------------------------------
// Messages

// The plan state of a session as the server holds it.
struct LiveState {
    std::vector<model::Wall> walls;
    std::vector<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::vector<model::Floor> floors;
    std::vector<model::FoundDevice> devices;
    std::string updated_at;

    bool operator==(const LiveState&) const = default;
};

// One member of a session.
struct LiveMember {
    std::string conn;
    std::string user_id;
    std::string name;
    std::array<std::uint8_t, 3> color{};
    bool can_edit = false;

    bool operator==(const LiveMember&) const = default;
};

// What the client sends.
struct LiveClientMsg {
    struct Ops {
        std::vector<LiveOp> ops;
    };
    struct Cursor {
        std::string floor;
        double x = 0;
        double y = 0;
    };
    struct CursorGone {};
    struct Check {
        std::string hash;
    };
    std::variant<Ops, Cursor, CursorGone, Check> v;
};

// What the server sends.
struct LiveServerMsg {
    struct Welcome {
        std::string you;
        bool can_edit = false;
        std::unique_ptr<LiveState> state;
        std::vector<LiveMember> members;
    };
    struct Members {
        std::vector<LiveMember> members;
    };
    struct Ops {
        std::string from;
        std::vector<LiveOp> ops;
    };
    struct Cursor {
        std::string from;
        std::string floor;
        double x = 0;
        double y = 0;
    };
    struct CursorGone {
        std::string from;
    };
    struct Error {
        std::string message;
    };
    struct Resync {
        std::unique_ptr<LiveState> state;
    };
    std::variant<Welcome, Members, Ops, Cursor, CursorGone, Error, Resync> v;
};

// The compact JSON text of a client message (one WebSocket text frame).
std::string write_client(const LiveClientMsg& msg);

// Reads the text of one text frame; none when it breaks any rule of the message form.
std::optional<LiveServerMsg> read_server(std::string_view text);

}  // namespace razad_shared::live
