// The band grid: cells listing the points and segments near their centres.
#include "planer/canvas/grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "planer/canvas/geometry.h"
#include "platform/thread.h"

namespace razad_planer {

namespace {

// Items entered side by side by `add_all`: at least so many for each thread.
constexpr std::size_t kItemsPerPart = 400;

// floor(v) limited to 0 … n − 1 (NaN counts as 0).
std::size_t index(float v, std::size_t n) {
    v = std::floor(v);
    if (!(v > 0)) return 0;
    if (!(v < static_cast<float>(n - 1))) return n - 1;
    return static_cast<std::size_t>(v);
}

}  // namespace

BandGrid::BandGrid(const ImRect& area, float cell) : area_(area), cell_(cell) {
    const float w = area.GetWidth(), h = area.GetHeight();
    if (!(cell_ > 0)) cell_ = 1;
    if (std::max(w, h) / 256 > cell_) cell_ = std::max(w, h) / 256;
    cols_ = index(w / cell_, 257) + 1;
    rows_ = index(h / cell_, 257) + 1;
    cells_.resize(cols_ * rows_);
}

template <class F>
void BandGrid::cover(ImVec2 a, ImVec2 b, float reach, F f, std::size_t row, std::size_t end_row) const {
    // A cell's centre lies within half a diagonal of everything in the cell; one point more
    // absorbs rounding.
    const float slack = reach + cell_ * 0.7072f + 1;
    const ImRect span = geometry::span(a, b);
    if (!(span.Max.x + slack >= area_.Min.x && span.Min.x - slack <= area_.Max.x && span.Max.y + slack >= area_.Min.y &&
          span.Min.y - slack <= area_.Max.y))
        return;
    const std::size_t x0 = index((span.Min.x - slack - area_.Min.x) / cell_, cols_);
    const std::size_t x1 = index((span.Max.x + slack - area_.Min.x) / cell_, cols_);
    const std::size_t y0 = std::max(row, index((span.Min.y - slack - area_.Min.y) / cell_, rows_));
    const std::size_t y1 = std::min(end_row, index((span.Max.y + slack - area_.Min.y) / cell_, rows_) + 1);
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x <= x1; ++x) {
            const ImVec2 centre{area_.Min.x + (static_cast<float>(x) + 0.5f) * cell_,
                                area_.Min.y + (static_cast<float>(y) + 0.5f) * cell_};
            if (geometry::segment_distance(centre, a, b) <= slack) f(y * cols_ + x);
        }
}

void OrderedIds::take(std::vector<std::size_t>& out) {
    for (std::size_t w = lo_; w < hi_; ++w)
        for (std::uint64_t bits = std::exchange(bits_[w], 0); bits; bits &= bits - 1)
            out.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    lo_ = ~std::size_t{0};
    hi_ = 0;
}

void BandGrid::add(ImVec2 a, ImVec2 b, std::size_t id, float reach) {
    seen_.allow(id + 1);
    next_id_ = std::max(next_id_, id + 1);
    cover(a, b, reach, [&](std::size_t c) { cells_[c].push_back(id); });
}

void BandGrid::remove(ImVec2 a, ImVec2 b, std::size_t id, float reach) {
    cover(a, b, reach, [&](std::size_t c) { std::erase(cells_[c], id); });
}

void BandGrid::add_all(const std::vector<Item>& items) {
    const std::size_t first = next_id_;
    next_id_ += items.size();
    seen_.allow(next_id_);
    const std::size_t parts = std::min(rows_, razad_platform::parts_for(items.size(), kItemsPerPart));
    razad_platform::run_parts(parts, [&](std::size_t p) {
        const std::size_t row = rows_ * p / parts, end_row = rows_ * (p + 1) / parts;
        for (std::size_t k = 0; k < items.size(); ++k)
            cover(items[k].a, items[k].b, items[k].reach, [&](std::size_t c) { cells_[c].push_back(first + k); }, row, end_row);
    });
}

void BandGrid::near(ImVec2 a, ImVec2 b, float reach, std::vector<std::size_t>& out, OrderedIds& seen) const {
    out.clear();
    cover(a, b, reach, [&](std::size_t c) {
        for (std::size_t id : cells_[c]) seen.add(id);
    });
    seen.take(out);
}

}  // namespace razad_planer
