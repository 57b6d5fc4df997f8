#pragma once
// What the canvas finds under the pointer, and the keys by which a selection survives the
// replacement of the element lists (a reload of the project, changes of other participants).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace razad_planer {

// An element under the pointer. The kinds have the values of the first four drag kinds, so that a
// press on an element stores the hit itself as the drag.
struct Hit {
    enum class Kind : std::uint8_t {
        Point,      // a measurement point, origin or note
        WallStart,  // the first end (x1, y1) of a wall
        WallEnd,    // the second end (x2, y2)
        WallMove,   // the wall itself, or an end of a wall of a shape group
    };
    Kind kind = Kind::Point;
    std::size_t index = 0;
    bool operator==(const Hit&) const = default;
};

// A wall by its floor and its exact ends; a point by its id.
struct WallKey {
    std::optional<std::string> floor_id;
    std::array<double, 4> ends{};
    bool operator==(const WallKey&) const = default;
};
struct PointKey {
    std::string id;
    bool operator==(const PointKey&) const = default;
};
using SelKey = std::variant<WallKey, PointKey>;
// (is the single selection, its key): the single selection first, then the several selected.
using SelectionKeys = std::vector<std::pair<bool, std::optional<SelKey>>>;

}  // namespace razad_planer
