#pragma once
// Element-level changes of a project's plan content: the element kinds, the five lists as one value
// and the content hash of every element.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The plan content of a project as one value.
struct Lists {
    std::vector<model::Wall> walls;
    std::vector<model::MeasurementPoint> points;
    std::vector<model::IgnoreZone> zones;
    std::vector<model::Floor> floors;
    std::vector<model::FoundDevice> devices;

    bool operator==(const Lists&) const = default;
};

// The FNV-1a hash of every element's compact JSON text: one entry per wall, point and zone id (a
// later element with the same id wins), one for the whole floor list with the plan flags stripped
// and one for the whole device list (empty lists included).
ElemHashes elem_hashes(const std::vector<model::Wall>& walls, const std::vector<model::MeasurementPoint>& points,
                       const std::vector<model::IgnoreZone>& zones, const std::vector<model::Floor>& floors,
                       const std::vector<model::FoundDevice>& devices);

}  // namespace razad_shared::delta
