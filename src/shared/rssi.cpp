#include "shared/rssi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace razad_shared::rssi {

std::array<std::int32_t, 5> scale_domain(std::int32_t threshold) {
    // In 64 bits, so that a threshold near the ends of the 32-bit range cannot overflow.
    constexpr std::int64_t offsets[5] = {-15, -6, 0, 9, 20};
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::array<std::int32_t, 5> stops{};
    for (std::size_t i = 0; i < stops.size(); ++i)
        stops[i] = static_cast<std::int32_t>(std::clamp(threshold + offsets[i], lo, hi));
    return stops;
}

Rgb rssi_rgb(float dbm, std::int32_t threshold) { return RgbScale(threshold)(dbm); }

RgbScale::RgbScale(std::int32_t threshold) {
    const std::array<std::int32_t, 5> domain = scale_domain(threshold);
    for (std::size_t i = 0; i < 5; ++i) stops_[i] = static_cast<float>(domain[i]);
}

namespace {

// std::round (halves away from zero) of a channel value, without the library call: a float minus
// its whole part is exact.
float round_channel(float c) {
    if (!(std::fabs(c) < 8388608.0f)) return std::round(c);
    const float whole = static_cast<float>(static_cast<std::int32_t>(c));
    const float part = c - whole;
    if (part >= 0.5f) return whole + 1;
    if (part <= -0.5f) return whole - 1;
    return whole;
}

}  // namespace

Rgb RgbScale::operator()(float dbm) const {
    static constexpr Rgb colours[5] = {{220, 38, 38}, {249, 115, 22}, {250, 204, 21}, {132, 204, 22}, {22, 163, 74}};
    const std::array<float, 5>& stops = stops_;
    if (!std::isfinite(dbm) || dbm <= stops[0]) return colours[0];
    if (dbm >= stops[4]) return colours[4];
    std::size_t i = 0;
    while (!(dbm < stops[i + 1])) ++i;
    float f = (dbm - stops[i]) / (stops[i + 1] - stops[i]);
    auto channel = [f](std::uint8_t from, std::uint8_t to) {
        float c = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * f;
        return static_cast<std::uint8_t>(std::clamp(round_channel(c), 0.0f, 255.0f));
    };
    const Rgb& a = colours[i];
    const Rgb& b = colours[i + 1];
    return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Grade grade(std::optional<std::int32_t> dbm, std::int32_t threshold) {
    if (!dbm) return Grade::NoValues;
    std::int64_t v = *dbm;
    std::int64_t t = threshold;  // t − 8 in 64 bits
    if (v >= -65) return Grade::Excellent;
    if (v >= t) return Grade::Good;
    if (v >= t - 8) return Grade::Marginal;
    return Grade::Critical;
}

std::string_view label(Grade grade) {
    static constexpr std::array<std::string_view, 5> labels{"Ausgezeichnet", "Bestanden (Gut)", "Grenzwertig",
                                                            "Kritisch", "Keine Werte"};
    return labels[static_cast<std::size_t>(grade) % labels.size()];
}

}  // namespace razad_shared::rssi
