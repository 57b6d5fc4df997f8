#include "planer/walls/vecgrid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace razad_planer::vecwalls {

namespace {

// A box that covers more cells than this is handed out by every query instead.
constexpr std::int64_t kMaxCellsPerItem = 256;
constexpr std::int64_t kMaxSide = 2048;

// Items farther out than this are handed out by every query: the grid's extent and cell size stay
// finite then (their product too), whatever the boxes hold.
constexpr double kReach = 1e150;

bool finite(const Box& b) {
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// A box that the grid places in its cells: finite and within reach.
bool placeable(const Box& b) {
    return finite(b) && std::max({std::abs(b.x0), std::abs(b.y0), std::abs(b.x1), std::abs(b.y1)}) <= kReach;
}

// The number of cells of side `cell` along an extent, 1 to kMaxSide.
std::int64_t cells_along(double extent, double cell) {
    const double k = extent / cell;
    return k < static_cast<double>(kMaxSide - 1) ? static_cast<std::int64_t>(k) + 1 : kMaxSide;
}

}  // namespace

NearSearch::NearSearch(std::vector<Box> boxes, bool plain, double cell, Work& work)
    : boxes_(std::move(boxes)), plain_(plain), work_(work) {
    if (plain_) return;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Box& b : boxes_) {
        if (!placeable(b)) continue;
        x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
    const std::size_t n = boxes_.size();
    if (x0 > x1) {  // nothing placeable
        everywhere_.resize(n);
        std::iota(everywhere_.begin(), everywhere_.end(), 0u);
        return;
    }
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    // Cells of the given side, but not many more cells than items.
    cell_ = std::max({cell, 1e-6, std::sqrt(w * h / static_cast<double>(4 * n + 16))});
    cell_ = std::max({cell_, w / kMaxSide, h / kMaxSide});
    x0_ = x0, y0_ = y0;
    cols_ = cells_along(w, cell_);
    rows_ = cells_along(h, cell_);
    std::vector<std::uint32_t> count(static_cast<std::size_t>(cols_ * rows_) + 1, 0);
    auto each_cell = [&](auto&& visit) {
        for (std::uint32_t i = 0; i < n; ++i) {
            std::int64_t c0, r0, c1, r1;
            if (!placeable(boxes_[i]) || !cells_of(boxes_[i], c0, r0, c1, r1) ||
                (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerItem) {
                visit(i, -1);
                continue;
            }
            for (std::int64_t r = r0; r <= r1; ++r)
                for (std::int64_t c = c0; c <= c1; ++c) visit(i, r * cols_ + c);
        }
    };
    each_cell([&](std::uint32_t, std::int64_t c) {
        if (c >= 0) ++count[static_cast<std::size_t>(c)];
    });
    starts_.assign(count.size(), 0);
    for (std::size_t c = 1; c < count.size(); ++c) starts_[c] = starts_[c - 1] + count[c - 1];
    items_.resize(starts_.back());
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    each_cell([&](std::uint32_t i, std::int64_t c) {
        if (c < 0)
            everywhere_.push_back(i);
        else
            items_[fill[static_cast<std::size_t>(c)]++] = i;
    });
    stamp_.assign(n, 0);
}

bool NearSearch::cells_of(const Box& b, std::int64_t& c0, std::int64_t& r0, std::int64_t& c1,
                          std::int64_t& r1) const {
    auto at = [&](double v, double origin, std::int64_t count) {
        const double k = std::floor((v - origin) / cell_);
        return k > 0 ? static_cast<std::int64_t>(std::min(k, static_cast<double>(count - 1))) : 0;
    };
    if (!finite(b) || cols_ == 0) return false;  // no grid: every item is handed out
    c0 = at(std::min(b.x0, b.x1), x0_, cols_), c1 = at(std::max(b.x0, b.x1), x0_, cols_);
    r0 = at(std::min(b.y0, b.y1), y0_, rows_), r1 = at(std::max(b.y0, b.y1), y0_, rows_);
    return true;
}

const std::vector<std::uint32_t>& NearSearch::near(const Box& q, bool ordered) {
    out_.clear();
    if (work_.spent()) return out_;
    std::int64_t c0, r0, c1, r1;
    if (plain_ || !cells_of(q, c0, r0, c1, r1)) {
        out_.resize(boxes_.size());
        std::iota(out_.begin(), out_.end(), 0u);
    } else {
        if (++round_ == 0) {  // the marks wrap: start them again
            std::fill(stamp_.begin(), stamp_.end(), 0u);
            round_ = 1;
        }
        work_.used += static_cast<std::uint64_t>((r1 - r0 + 1) * (c1 - c0 + 1));
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c) {
                const std::size_t cell = static_cast<std::size_t>(r * cols_ + c);
                for (std::uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) {
                    const std::uint32_t i = items_[k];
                    if (stamp_[i] == round_) continue;
                    stamp_[i] = round_;
                    out_.push_back(i);
                }
            }
        out_.insert(out_.end(), everywhere_.begin(), everywhere_.end());
        if (ordered) std::sort(out_.begin(), out_.end());
    }
    work_.used += out_.size() + 1;
    return out_;
}

}  // namespace razad_planer::vecwalls
