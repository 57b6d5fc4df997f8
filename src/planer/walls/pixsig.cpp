/*
 * Measures how a wall looks across its line in a gray picture. `signature` samples nine
 * cross-sections between the ends of the segment, `runs` splits each into dark stretches, and a
 * stretch on the line counts as the wall, or failing that the nearest ones on both sides count as
 * its two edges. The medians over the usable sections then give thickness and spacing, so a few
 * disturbed sections don't tip the result.
 */
#include "planer/walls/pixsig.h"

#include <algorithm>
#include <cmath>

namespace razad_planer::pixsig {

std::vector<Run> runs(const Profile& profile) {
    std::vector<Run> out;
    if (profile.empty()) return out;
    int lightest = 0;
    for (const auto& [k, v] : profile) lightest = std::max<int>(lightest, v);
    // The margin is at least 25 gray levels: a lightest value of 240 gives the limit 204, one of
    // 100 gives 75. At 25 or below the limit is not above 0, so no run is found.
    const double limit = lightest - std::max(0.15 * lightest, 25.0);
    bool open = false;
    for (const auto& [k, v] : profile) {
        if (!(v < limit)) {
            open = false;
            continue;
        }
        // `open` also guards `out.back()` while the list is empty. A jump in the offsets starts a
        // new run even between dark pixels.
        if (open && k == out.back().second + 1) out.back().second = k;
        else out.push_back({k, k});
        open = true;
    }
    return out;
}

// Takes a copy because `nth_element` reorders it; the list must not be empty, since `*mid` is read
// unconditionally.
double median(std::vector<double> values) {
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

std::optional<PixSig> signature(std::span<const std::uint8_t> gray, std::size_t width, std::size_t height, double x1,
                                double y1, double x2, double y2) {
    if (gray.size() < width * height) return std::nullopt;
    const double len = std::hypot(x2 - x1, y2 - y1);
    // Written as a negation so that a length that is not a number is turned away too.
    if (!(len >= 4)) return std::nullopt;
    const double nx = -(y2 - y1) / len, ny = (x2 - x1) / len;
    std::vector<double> thick, spacing;
    int usable = 0;
    auto middle = [](const Run& r) { return (r.first + r.second) / 2.0; };
    auto width_of = [](const Run& r) { return static_cast<double>(r.second - r.first + 1); };
    for (int i = 1; i <= 9; ++i) {
        const double cx = x1 + (x2 - x1) * i / 10, cy = y1 + (y2 - y1) * i / 10;
        Profile profile;
        for (int k = -30; k <= 30; ++k) {
            const double px = std::round(cx + k * nx), py = std::round(cy + k * ny);
            // A position that is not a number (a segment far off the picture) is outside too.
            if (!(px >= 0 && py >= 0 && px < static_cast<double>(width) && py < static_cast<double>(height))) continue;
            profile.push_back({k, gray[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)]});
        }
        const std::vector<Run> rs = runs(profile);
        // The line may lie up to two pixels beside the run and still belong to it.
        const auto centre = std::find_if(rs.begin(), rs.end(), [](const Run& r) { return r.first <= 2 && r.second >= -2; });
        if (centre != rs.end()) {
            thick.push_back(width_of(*centre));
            ++usable;
            const Run* near = nullptr;
            for (const Run& r : rs) {
                if (&r == &*centre) continue;
                if (!near || std::abs(middle(r) - middle(*centre)) < std::abs(middle(*near) - middle(*centre))) near = &r;
            }
            if (near) spacing.push_back(std::abs(middle(*near) - middle(*centre)));
            continue;
        }
        const Run* left = nullptr;
        const Run* right = nullptr;
        for (const Run& r : rs) {
            if (r.second < 0 && (!left || r.second > left->second)) left = &r;
            if (r.first > 0 && (!right || r.first < right->first)) right = &r;
        }
        // With no ink on the line, one side alone says nothing, and the section stays unusable.
        if (left && right) {
            thick.push_back((width_of(*left) + width_of(*right)) / 2);
            spacing.push_back(middle(*right) - middle(*left));
            ++usable;
        }
    }
    if (2 * usable < 9) return std::nullopt;
    PixSig sig;
    if (!spacing.empty()) {
        sig.spacing = median(spacing);
        const auto agree = std::count_if(spacing.begin(), spacing.end(),
                                         [&](double s) { return std::abs(s - sig.spacing) <= 1.5; });
        // Sections without a second run count against the pair: of 9 usable ones, 7 must agree.
        sig.paired = 10 * agree >= 7 * usable;
    }
    sig.thickness = median(thick);
    return sig;
}

}  // namespace razad_planer::pixsig
