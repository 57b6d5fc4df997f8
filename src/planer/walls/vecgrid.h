#pragma once
// The near-pair search of the vector wall recognition: items with a box each, and the items whose
// boxes may meet a query box. Through a grid of cells, or by handing out every item (the plain
// search, which shows that the grid misses nothing). Every item handed out is counted as work;
// once the recognition's work is spent, no more are: it is given up, and every stage that still
// runs comes to its end at once.
#include <cstdint>
#include <limits>
#include <vector>

namespace razad_planer::vecwalls {

// An axis-parallel box x0 <= x1, y0 <= y1 (page units).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box grown by `d` on every side.
    Box grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

// The work of one recognition: the items handed out so far and how many may be.
struct Work {
    std::uint64_t used = 0;
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    bool spent() const { return used > limit; }
};

class NearSearch {
public:
    // `plain`: every query hands out every item. `cell`: the side of a grid cell that suits the
    // queries (it grows for pages with few items).
    NearSearch(std::vector<Box> boxes, bool plain, double cell, Work& work);
    // The items whose boxes may meet `q` (a superset of those that do); ascending when `ordered`.
    // None once the work is spent.
    const std::vector<std::uint32_t>& near(const Box& q, bool ordered = false);
    std::size_t size() const { return boxes_.size(); }

private:
    std::vector<Box> boxes_;
    bool plain_;
    Work& work_;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    std::int64_t cols_ = 0, rows_ = 0;
    // Cell c holds items[starts[c] .. starts[c + 1]).
    std::vector<std::uint32_t> starts_, items_;
    // Items in no cell: too large, not finite or far beyond any page; handed out by every query.
    std::vector<std::uint32_t> everywhere_;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t round_ = 0;
    std::vector<std::uint32_t> out_;
    bool cells_of(const Box& b, std::int64_t& c0, std::int64_t& r0, std::int64_t& c1, std::int64_t& r1) const;
};

}  // namespace razad_planer::vecwalls
