#pragma once
// Points and segments found again by the places they pass: a grid of square cells, each listing
// the items that come within half a cell diagonal of its centre. Used where many lines meet many
// obstacles (bubble layout, connection lines), so that each looks only at what lies near it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace razad_planer {

// Ids gathered in any order and read back ascending, each once: marked in a bit set instead of
// sorted.
class OrderedIds {
public:
    // Ids from 0 to `count` − 1 can be added.
    void allow(std::size_t count) {
        if (bits_.size() * 64 < count) bits_.resize((count + 63) / 64, 0);
    }
    void add(std::size_t id) {
        bits_[id / 64] |= std::uint64_t{1} << (id % 64);
        lo_ = std::min(lo_, id / 64);
        hi_ = std::max(hi_, id / 64 + 1);
    }
    // Appends the ids added since the last call to `out`, ascending, and forgets them.
    void take(std::vector<std::size_t>& out);

private:
    std::vector<std::uint64_t> bits_;
    std::size_t lo_ = ~std::size_t{0}, hi_ = 0;
};

class BandGrid {
public:
    // A grid over `area` (the items added must lie in it) with cells of at least `cell` points,
    // at most 256 along a side.
    BandGrid(const ImRect& area, float cell);
    // The segment a–b (a point when a equals b) as item `id`, with all that lies within `reach` of
    // it: a segment asked about finds the item when it comes within reach of it inside the area.
    void add(ImVec2 a, ImVec2 b, std::size_t id, float reach = 0);
    // Items with ids from the next after those added so far, entered as `add` enters them one by
    // one: many on several threads, each entering them into a band of rows of cells.
    struct Item {
        ImVec2 a, b;
        float reach = 0;
    };
    void add_all(const std::vector<Item>& items);
    // Takes item `id`, added as the segment a–b with `reach`, out again.
    void remove(ImVec2 a, ImVec2 b, std::size_t id, float reach = 0);
    // The ids of the items that may come within `reach` of the segment a–b (every item that does
    // is among them), ascending, each once.
    void near(ImVec2 a, ImVec2 b, float reach, std::vector<std::size_t>& out) { near(a, b, reach, out, seen_); }
    // The same, gathered in `seen` (which allows every id added): queries with sets of their own
    // can run side by side.
    void near(ImVec2 a, ImVec2 b, float reach, std::vector<std::size_t>& out, OrderedIds& seen) const;

private:
    // Calls `f(cell)` with the index of each cell within `reach` of the segment a–b, in the rows
    // from `row` up to `end_row`.
    template <class F>
    void cover(ImVec2 a, ImVec2 b, float reach, F f, std::size_t row = 0, std::size_t end_row = ~std::size_t{0}) const;

    ImRect area_;
    float cell_;
    std::size_t cols_ = 1, rows_ = 1;
    std::vector<std::vector<std::size_t>> cells_;
    OrderedIds seen_;  // ids met by the running query
    std::size_t next_id_ = 0;  // after the largest id added
};

}  // namespace razad_planer
