/*
 * Turns a tab drop into a new order of floors: insertion_index counts the place with the dragged
 * tab still in the row, and move_floor corrects for that tab and carries the move over to the
 * floor list by id.
 */
#include "planer/editor/floor_order.h"

#include <algorithm>

namespace razad_planer::floor_order {

std::size_t insertion_index(const std::vector<float>& tab_centres, float x) {
    for (std::size_t i = 0; i < tab_centres.size(); ++i)
        if (tab_centres[i] > x) return i;
    return tab_centres.size();
}

bool move_floor(std::vector<razad_shared::model::Floor>& floors, const std::vector<std::string>& drawn,
                const std::string& dragged, std::size_t insertion) {
    auto at = std::find(drawn.begin(), drawn.end(), dragged);
    if (at == drawn.end()) return false;
    const auto from = static_cast<std::size_t>(at - drawn.begin());
    // Taking the tab out shifts later places down by one: tab 0 dropped at insertion 2 gets target
    // 1, while insertion 0 or 1 leaves it where it is.
    const std::size_t target = insertion > from ? insertion - 1 : insertion;
    if (target == from) return false;
    auto pos = std::find_if(floors.begin(), floors.end(), [&](const auto& f) { return f.id == dragged; });
    if (pos == floors.end()) return false;
    razad_shared::model::Floor moved = std::move(*pos);
    floors.erase(pos);
    // The floor goes before the tab that will follow it, by id (a tab may be missing while renamed).
    std::vector<std::string> rest(drawn);
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(from));
    auto before = floors.end();
    if (target < rest.size())
        before = std::find_if(floors.begin(), floors.end(), [&](const auto& f) { return f.id == rest[target]; });
    floors.insert(before, std::move(moved));
    return true;
}

}  // namespace razad_planer::floor_order
