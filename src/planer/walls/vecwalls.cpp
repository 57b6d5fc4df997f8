#include "planer/walls/vecwalls.h"

#include <algorithm>

namespace razad_planer::vecwalls {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::uint32_t> parse_scales(std::string_view t) {
    static constexpr std::uint32_t kScales[] = {10, 20, 25, 50, 75, 100, 200, 250, 500, 1000};
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '1' || (i > 0 && (is_digit(t[i - 1]) || t[i - 1] == '.'))) continue;
        std::size_t k = i + 1;
        while (k < t.size() && t[k] == ' ') ++k;
        if (k >= t.size() || t[k] != ':') continue;
        ++k;
        while (k < t.size() && t[k] == ' ') ++k;
        const std::size_t start = k;
        std::uint64_t n = 0;
        bool overflow = false;
        for (; k < t.size() && is_digit(t[k]); ++k) {
            n = n * 10 + static_cast<std::uint64_t>(t[k] - '0');
            overflow = overflow || n > UINT32_MAX;
        }
        if (k == start || overflow) continue;
        if (k + 1 < t.size() && (t[k] == '.' || t[k] == ',') && is_digit(t[k + 1])) continue;
        if (std::find(std::begin(kScales), std::end(kScales), n) != std::end(kScales))
            found.push_back(static_cast<std::uint32_t>(n));
    }
    return found;
}

}  // namespace razad_planer::vecwalls
