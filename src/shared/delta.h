#pragma once
// Element-level changes of a project's plan content: the element kinds and values, the five lists
// as one value, the content hash of every element, the server's change set, and the merge of that
// change set into local lists with change marks where both sides changed an element.
//
// Everything here is a pure function on values: no input or output, no state, no threads.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "shared/json.h"
#include "shared/model_measurement.h"
#include "shared/model_plan.h"

namespace razad_shared::delta {

// What an element is. Walls, points and zones are single elements named by their id; the floor
// list and the device list each count as one element with the empty id. The order of the values is
// the order in which kinds sort.
enum class ElemKind : std::uint8_t { Wall, Point, Zone, Floors, Devices };
constexpr auto json_names(ElemKind) {
    return std::array<std::string_view, 5>{"wall", "point", "zone", "floors", "devices"};
}

// An element's kind and id.
using ElemKey = std::pair<ElemKind, std::string>;

struct ElemKeyHash {
    std::size_t operator()(const ElemKey& k) const noexcept {
        return std::hash<std::string_view>()(k.second) * 31 + static_cast<std::size_t>(k.first);
    }
};

// Element key → hash text (16 lower-case hexadecimal digits).
using ElemHashes = std::unordered_map<ElemKey, std::string, ElemKeyHash>;

// The removal of an element.
struct Gone {
    bool operator==(const Gone&) const = default;
};

// One element's value: a wall, a point, a zone, the whole floor list, the whole device list, or
// its removal. Never written as JSON.
using ElemValue = std::variant<model::Wall, model::MeasurementPoint, model::IgnoreZone, std::vector<model::Floor>,
                               std::vector<model::FoundDevice>, Gone>;

// How `set_value` writes into a list; a list type of another library (the editor's shared lists)
// brings its own pair beside it, found by argument-dependent lookup.
template <class T>
void replace_at(std::vector<T>& list, std::size_t i, T value) {
    list[i] = std::move(value);
}
template <class T, class Pred>
void remove_where(std::vector<T>& list, Pred pred) {
    std::erase_if(list, pred);
}

// Applies one element value to five lists: a wall, point or zone replaces the first element with
// its id or is appended; a floor or device list replaces the whole list; `Gone` removes every wall,
// point or zone of `kind` named `id` (nothing for floors and devices). `kind` and `id` matter only
// for `Gone`. The wall, point and zone lists may be any lists that read by index and append with
// `push_back`.
template <class Walls, class Points, class Zones>
void set_value(ElemKind kind, std::string_view id, ElemValue value, Walls& walls, Points& points, Zones& zones,
               std::vector<model::Floor>& floors, std::vector<model::FoundDevice>& devices) {
    auto put = [](auto& list, auto&& v) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == v.id) return replace_at(list, i, std::move(v));
        list.push_back(std::move(v));
    };
    auto remove_all = [id](auto& list) { remove_where(list, [id](const auto& e) { return e.id == id; }); };
    std::visit(
        [&](auto&& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, model::Wall>) {
                put(walls, std::move(v));
            } else if constexpr (std::is_same_v<V, model::MeasurementPoint>) {
                put(points, std::move(v));
            } else if constexpr (std::is_same_v<V, model::IgnoreZone>) {
                put(zones, std::move(v));
            } else if constexpr (std::is_same_v<V, std::vector<model::Floor>>) {
                floors = std::move(v);
            } else if constexpr (std::is_same_v<V, std::vector<model::FoundDevice>>) {
                devices = std::move(v);
            } else {
                switch (kind) {
                    case ElemKind::Wall: remove_all(walls); break;
                    case ElemKind::Point: remove_all(points); break;
                    case ElemKind::Zone: remove_all(zones); break;
                    case ElemKind::Floors:
                    case ElemKind::Devices: break;
                }
            }
        },
        std::move(value));
}

// The plan content of a project as one value.
struct Lists {
    std::vector<model::Wall> walls;
    std::vector<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::vector<model::Floor> floors;
    std::vector<model::FoundDevice> devices;

    // Applies one element value (the rule of `set_value`).
    void set(ElemKind kind, std::string_view id, ElemValue value);

    bool operator==(const Lists&) const = default;
};

// The FNV-1a hash of every element's compact JSON text: one entry per wall, point and zone id (a
// later element with the same id wins), one for the whole floor list with the plan flags stripped
// and one for the whole device list (empty lists included). A text that cannot be written counts
// as the empty text.
ElemHashes elem_hashes(const std::vector<model::Wall>& walls, const std::vector<model::MeasurementPoint>& points,
                       const std::vector<model::IgnoreZone>& zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices);
inline ElemHashes elem_hashes(const Lists& l) { return elem_hashes(l.walls, l.points, l.zones, l.floors, l.devices); }

// One change on the server (read only).
struct ElemChange {
    ElemKind kind = ElemKind::Wall;
    std::string id;  // empty for floors and devices
    std::uint64_t seq = 0;  // the server's number of the change
    std::string hash;  // the element's hash after the change; not used for deletions
    bool deleted = false;
    std::string by;  // who made it
    std::string at;

    bool operator==(const ElemChange&) const = default;
    static constexpr std::string_view json_name = "ElemChange";
    template <class R = ElemChange>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("kind", &R::kind, required), field("id", &R::id, required),
                          field("seq", &R::seq, required),   field("hash", &R::hash, required),
                          field("deleted", &R::deleted, required), field("by", &R::by),
                          field("at", &R::at)};
    }
};

// The server's changes of one project since a sequence number, with the current values of the
// changed elements (read only).
struct ProjectDelta {
    std::uint64_t seq = 0;  // the project's current sequence number
    std::vector<ElemChange> changes;  // in any order
    std::vector<model::Wall> walls;
    std::vector<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::optional<std::vector<model::Floor>> floors;  // none: not sent
    std::optional<std::vector<model::FoundDevice>> devices;  // none: not sent

    bool operator==(const ProjectDelta&) const = default;
    static constexpr std::string_view json_name = "ProjectDelta";
    template <class R = ProjectDelta>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("seq", &R::seq, required),
                          field("changes", &R::changes, required),
                          field("walls", &R::walls, skip_default),
                          field("points", &R::points, skip_default),
                          field("zones", &R::zones, skip_default),
                          field("floors", &R::floors, skip_default),
                          field("devices", &R::devices, skip_default)};
    }
};

// One change mark left by the merge; kept in memory only.
struct Mark {
    enum Change : std::uint8_t { New = 0, Changed = 1, Deleted = 2, Conflict = 3 };

    ElemKind kind = ElemKind::Wall;
    std::string id;
    std::uint8_t change = New;
    std::string by;
    // Conflict: the server's value (`Gone` when the server deleted it). Deleted: the local element
    // (or whole list) as it was before the merge removed it. None for new and changed.
    std::optional<ElemValue> other;

    bool operator==(const Mark&) const = default;
};

struct Merged {
    Lists lists;
    std::vector<Mark> marks;
};

// Brings the server's changes into the local lists. Changes are taken in ascending "seq" (equal
// ones in delta order) and judged against the base hash b and the local hash h of the element
// before any change was applied: an element the user left as it was at the base takes the server's
// value (marked new, changed or deleted); one both sides changed keeps the user's value and is
// marked as a conflict carrying the server's value. A change whose value the delta lacks, a
// deletion of an element that is not here and a change to the value the element already has
// leave no trace. Pass `local` by move to merge without copying the lists.
Merged merge(const ElemHashes& base, Lists local, const ProjectDelta& delta);

}  // namespace razad_shared::delta

// The writer and reader of the server's change set are built once, in "shared/delta.cpp".
namespace razad_shared::json {
extern template void write_value<delta::ProjectDelta>(Writer&, const delta::ProjectDelta&);
extern template void read_value<delta::ProjectDelta>(Element, delta::ProjectDelta&);
}  // namespace razad_shared::json
