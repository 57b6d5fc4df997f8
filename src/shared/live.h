#pragma once
// Live collaboration on one project's floor plan: the plan operations the members of a session
// exchange through the server, the messages of the live WebSocket, and the pure functions over a
// plan state (difference, application, hash).
//
// The functions over a plan state take the wall, point and zone lists as any list type that
// follows this protocol (std::vector does; another library's list brings what it lacks beside its
// type, found by argument-dependent lookup):
// - reading: `list.size()` and `list[i]` giving `const T&`;
// - `apply_op` also writes: `list.push_back(T)` appends, `replace_at(list, i, T)` puts an element
//   in place of element i and `remove_where(list, pred)` removes every element for which
//   `pred(const T&)` holds (the pair that `delta::set_value` uses; "shared/delta.h" gives it for
//   std::vector).
// Floors and found devices are always std::vector: they travel as whole lists.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "shared/delta.h"
#include "shared/json.h"
#include "shared/model_measurement.h"
#include "shared/model_plan.h"

namespace razad_shared::live {

// ---------------------------------------------------------------------------------------------
// Plan operations

// One change of a plan state. Walls, points and zones are addressed by their `id`; floors and
// found devices only travel as whole lists. Each alternative names itself on the wire (`name`,
// the value of "op") and declares its one payload key.
struct LiveOp {
    struct Wall {
        model::Wall wall;
        bool operator==(const Wall&) const = default;
        static constexpr std::string_view name = "wall";
        template <class R = Wall>
        static constexpr auto json_fields() { return std::tuple{json::field("wall", &R::wall, json::required)}; }
    };
    struct WallGone {
        std::string id;
        bool operator==(const WallGone&) const = default;
        static constexpr std::string_view name = "wall_gone";
        template <class R = WallGone>
        static constexpr auto json_fields() { return std::tuple{json::field("id", &R::id, json::required)}; }
    };
    struct Point {
        model::MeasurementPoint point;
        bool operator==(const Point&) const = default;
        static constexpr std::string_view name = "point";
        template <class R = Point>
        static constexpr auto json_fields() {
            return std::tuple{json::field("point", &R::point, json::required)};
        }
    };
    struct PointGone {
        std::string id;
        bool operator==(const PointGone&) const = default;
        static constexpr std::string_view name = "point_gone";
        template <class R = PointGone>
        static constexpr auto json_fields() { return std::tuple{json::field("id", &R::id, json::required)}; }
    };
    struct Zone {
        model::IgnoreZone zone;
        bool operator==(const Zone&) const = default;
        static constexpr std::string_view name = "zone";
        template <class R = Zone>
        static constexpr auto json_fields() { return std::tuple{json::field("zone", &R::zone, json::required)}; }
    };
    struct ZoneGone {
        std::string id;
        bool operator==(const ZoneGone&) const = default;
        static constexpr std::string_view name = "zone_gone";
        template <class R = ZoneGone>
        static constexpr auto json_fields() { return std::tuple{json::field("id", &R::id, json::required)}; }
    };
    struct Floors {
        std::vector<model::Floor> floors;
        bool operator==(const Floors&) const = default;
        static constexpr std::string_view name = "floors";
        template <class R = Floors>
        static constexpr auto json_fields() {
            return std::tuple{json::field("floors", &R::floors, json::required)};
        }
    };
    struct Devices {
        std::vector<model::FoundDevice> devices;
        bool operator==(const Devices&) const = default;
        static constexpr std::string_view name = "devices";
        template <class R = Devices>
        static constexpr auto json_fields() {
            return std::tuple{json::field("devices", &R::devices, json::required)};
        }
    };
    using Variant = std::variant<Wall, WallGone, Point, PointGone, Zone, ZoneGone, Floors, Devices>;
    Variant v;

    bool operator==(const LiveOp&) const = default;
};

}  // namespace razad_shared::live

namespace razad_shared::json {

// An operation is {"op": name, payload key: payload}; read also with "op" as the position 0–7 of
// the name, or as the array [name, payload].
template <>
struct Codec<live::LiveOp> {
    static void write(Writer& w, const live::LiveOp& op);
    static void read(Element e, live::LiveOp& op);
};

}  // namespace razad_shared::json

namespace razad_shared::live {

// The compact JSON text of a wall, point or zone as its record's writer produces it: the element's
// content fingerprint in diff entries, sent maps and the state hash.
std::string element_text(const model::Wall& wall);
std::string element_text(const model::MeasurementPoint& point);
std::string element_text(const model::IgnoreZone& zone);

namespace detail {

// The element type of a list of the protocol above.
template <class List>
using element_t = std::remove_cvref_t<decltype(std::declval<const List&>()[0])>;

// The elements of a list by address, in list order: the list is read, never copied.
template <class List>
std::vector<const element_t<List>*> refs(const List& list) {
    std::vector<const element_t<List>*> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(&list[i]);
    return out;
}

// `apply_op` as a change of one element value (delta::set_value); `id` refers into the operation.
struct OpValue {
    delta::ElemKind kind = delta::ElemKind::Wall;
    std::string_view id;
    delta::ElemValue value;
};
OpValue op_value(const LiveOp& op);

std::vector<std::string> sorted(std::vector<const model::Wall*> walls);
std::vector<std::string> sorted(std::vector<const model::MeasurementPoint*> points);
std::vector<std::string> sorted(std::vector<const model::IgnoreZone*> zones);

std::string state_hash(std::vector<const model::Wall*> walls, std::vector<const model::MeasurementPoint*> points,
                       std::vector<const model::IgnoreZone*> zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices);

}  // namespace detail

// Applies one operation to the five lists of a plan state: an upsert replaces the first element
// with its id in place or appends it; a removal removes every element with the id; a floor or
// device list replaces the whole list. Never fails.
template <class Walls, class Points, class Zones>
void apply_op(const LiveOp& op, Walls& walls, Points& points, Zones& zones, std::vector<model::Floor>& floors,
              std::vector<model::FoundDevice>& devices) {
    detail::OpValue change = detail::op_value(op);
    delta::set_value(change.kind, change.id, std::move(change.value), walls, points, zones, floors, devices);
}

// One element of a list as `diff_ops` compares it: its id, its compact JSON text (`element_text`)
// and the element itself, which the entry refers to (the list must outlive the entries).
template <class T>
struct DiffEntry {
    std::string_view id;
    std::string json;
    const T& element;
};

// The entries of a wall, point or zone list, in list order.
template <class List>
std::vector<DiffEntry<detail::element_t<List>>> diff_entries(const List& list) {
    std::vector<DiffEntry<detail::element_t<List>>> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back({list[i].id, element_text(list[i]), list[i]});
    return out;
}

// Element id → compact JSON text as last sent or received.
using SentMap = std::map<std::string, std::string, std::less<>>;

// The operations that bring a receiver from `sent` to `entries`: upserts of new or changed
// elements in entry order (`upsert(element)` builds one), then (with `with_removals`) one removal
// per vanished id, sorted bytewise (`remove(id)` builds one).
template <class T, class Upsert, class Remove>
std::vector<LiveOp> diff_ops(const SentMap& sent, const std::vector<DiffEntry<T>>& entries, bool with_removals,
                             Upsert upsert, Remove remove) {
    std::vector<LiveOp> out;
    for (const DiffEntry<T>& e : entries) {
        auto it = sent.find(e.id);
        if (it == sent.end() || it->second != e.json) out.push_back(upsert(e.element));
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

// The JSON texts of a wall, point or zone list in the order the state hash takes them: ascending
// by id, equal ids by their text, both bytewise.
template <class List>
std::vector<std::string> sorted(const List& list) {
    return detail::sorted(detail::refs(list));
}

// The hash of a whole plan state that the server compares: 16 lower-case hexadecimal digits.
// Independent of the order of walls, points and zones; floors count without their plan flags.
template <class Walls, class Points, class Zones>
std::string state_hash(const Walls& walls, const Points& points, const Zones& zones,
                       const std::vector<model::Floor>& floors, const std::vector<model::FoundDevice>& devices) {
    return detail::state_hash(detail::refs(walls), detail::refs(points), detail::refs(zones), floors, devices);
}

// A copy of the floors, in order, with what describes their plan images neutralised: `has_plan`
// false and no `plan_hash`. Whether a floor has a plan image never counts as a change of the list.
std::vector<model::Floor> strip_plan_flags(const std::vector<model::Floor>& floors);

// ---------------------------------------------------------------------------------------------
// Messages. Each alternative names itself on the wire (`tag`, the value of "t") and declares its
// keys; in reading every key is required.

// The plan state of a session as the server holds it.
struct LiveState {
    std::vector<model::Wall> walls;
    std::vector<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::vector<model::Floor> floors;
    std::vector<model::FoundDevice> devices;
    std::string updated_at;

    bool operator==(const LiveState&) const = default;
    static constexpr std::string_view json_name = "LiveState";
    static constexpr bool json_counted_array = true;
    template <class R = LiveState>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("walls", &R::walls, required),   field("points", &R::points, required),
                          field("zones", &R::zones, required),   field("floors", &R::floors, required),
                          field("devices", &R::devices, required),
                          field("updated_at", &R::updated_at, required)};
    }
};

}  // namespace razad_shared::live

namespace razad_shared::json {

// The state of a welcome or resync message, held in its own allocation.
template <>
struct Codec<std::unique_ptr<live::LiveState>> {
    static void write(Writer& w, const std::unique_ptr<live::LiveState>& state);
    static void read(Element e, std::unique_ptr<live::LiveState>& state);
};

}  // namespace razad_shared::json

namespace razad_shared::live {

// One member of a session.
struct LiveMember {
    std::string conn;
    std::string user_id;
    std::string name;
    std::array<std::uint8_t, 3> color{};  // red, green, blue
    bool can_edit = false;

    bool operator==(const LiveMember&) const = default;
    static constexpr std::string_view json_name = "LiveMember";
    static constexpr bool json_counted_array = true;
    template <class R = LiveMember>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("conn", &R::conn, required), field("user_id", &R::user_id, required),
                          field("name", &R::name, required), field("color", &R::color, required),
                          field("can_edit", &R::can_edit, required)};
    }
};

// The alternatives of the client messages (defined apart so that their default values can be
// used inside the message type).
namespace client_msg {

struct Ops {
    std::vector<LiveOp> ops;
    static constexpr std::string_view tag = "ops";
    template <class R = Ops>
    static constexpr auto json_fields() { return std::tuple{json::field("ops", &R::ops)}; }
};
struct Cursor {
    std::string floor;
    double x = 0;
    double y = 0;
    static constexpr std::string_view tag = "cursor";
    template <class R = Cursor>
    static constexpr auto json_fields() {
        return std::tuple{json::field("floor", &R::floor), json::field("x", &R::x),
                          json::field("y", &R::y)};
    }
};
struct CursorGone {
    static constexpr std::string_view tag = "cursor_gone";
    template <class R = CursorGone>
    static constexpr auto json_fields() { return std::tuple{}; }
};
struct Check {
    std::string hash;
    static constexpr std::string_view tag = "check";
    template <class R = Check>
    static constexpr auto json_fields() { return std::tuple{json::field("hash", &R::hash)}; }
};

}  // namespace client_msg

// What the client sends.
struct LiveClientMsg {
    using Ops = client_msg::Ops;
    using Cursor = client_msg::Cursor;
    using CursorGone = client_msg::CursorGone;
    using Check = client_msg::Check;
    std::variant<Ops, Cursor, CursorGone, Check> v;
};

// The alternatives of the server messages.
namespace server_msg {

struct Welcome {
    std::string you;
    bool can_edit = false;
    std::unique_ptr<LiveState> state;
    std::vector<LiveMember> members;
    static constexpr std::string_view tag = "welcome";
    template <class R = Welcome>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("you", &R::you, required), field("can_edit", &R::can_edit, required),
                          field("state", &R::state, required),
                          field("members", &R::members, required)};
    }
};
struct Members {
    std::vector<LiveMember> members;
    static constexpr std::string_view tag = "members";
    template <class R = Members>
    static constexpr auto json_fields() {
        return std::tuple{json::field("members", &R::members, json::required)};
    }
};
struct Ops {
    std::string from;
    std::vector<LiveOp> ops;
    static constexpr std::string_view tag = "ops";
    template <class R = Ops>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("from", &R::from, required), field("ops", &R::ops, required)};
    }
};
struct Cursor {
    std::string from;
    std::string floor;
    double x = 0;
    double y = 0;
    static constexpr std::string_view tag = "cursor";
    template <class R = Cursor>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("from", &R::from, required), field("floor", &R::floor, required),
                          field("x", &R::x, required), field("y", &R::y, required)};
    }
};
struct CursorGone {
    std::string from;
    static constexpr std::string_view tag = "cursor_gone";
    template <class R = CursorGone>
    static constexpr auto json_fields() {
        return std::tuple{json::field("from", &R::from, json::required)};
    }
};
struct Error {
    std::string message;
    static constexpr std::string_view tag = "error";
    template <class R = Error>
    static constexpr auto json_fields() {
        return std::tuple{json::field("message", &R::message, json::required)};
    }
};
struct Resync {
    std::unique_ptr<LiveState> state;
    static constexpr std::string_view tag = "resync";
    template <class R = Resync>
    static constexpr auto json_fields() {
        return std::tuple{json::field("state", &R::state, json::required)};
    }
};

}  // namespace server_msg

// What the server sends.
struct LiveServerMsg {
    using Welcome = server_msg::Welcome;
    using Members = server_msg::Members;
    using Ops = server_msg::Ops;
    using Cursor = server_msg::Cursor;
    using CursorGone = server_msg::CursorGone;
    using Error = server_msg::Error;
    using Resync = server_msg::Resync;
    std::variant<Welcome, Members, Ops, Cursor, CursorGone, Error, Resync> v;
};

// The compact JSON text of a client message (one WebSocket text frame). Never fails; a coordinate
// that is not finite is written null.
std::string write_client(const LiveClientMsg& msg);

// Reads the text of one text frame; none when it breaks any rule of the message form.
std::optional<LiveServerMsg> read_server(std::string_view text);

}  // namespace razad_shared::live
