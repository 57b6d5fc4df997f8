/*
 * Turns a dBm value into a colour or a grade relative to a reception threshold. Colours come from
 * five stops placed around the threshold: the constructor of `RgbScale` stores them as floats, and
 * both the single-value call and the batch call interpolate linearly between the two stops that
 * enclose a value. The batch path repeats the arithmetic of the single-value path four lanes at a
 * time, so a change to the colours, the rounding or the edge cases has to be made in both. Grades
 * are worked out separately with integer comparisons and have their own text colours.
 */
#include "shared/rssi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace razad_shared::rssi {

std::array<std::int32_t, 5> scale_domain(std::int32_t threshold) {
    // In 64 bits, so that a threshold near the ends of the 32-bit range cannot overflow.
    constexpr std::int64_t offsets[5] = {-15, -6, 0, 9, 20};
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::array<std::int32_t, 5> stops{};
    // A threshold of −70 gives −85, −76, −70, −61 and −50. Near the ends of the range the clamp
    // can make neighbouring stops equal.
    for (std::size_t i = 0; i < stops.size(); ++i)
        stops[i] = static_cast<std::int32_t>(std::clamp(threshold + offsets[i], lo, hi));
    return stops;
}

Rgb rssi_rgb(float dbm, std::int32_t threshold) { return RgbScale(threshold)(dbm); }

RgbScale::RgbScale(std::int32_t threshold) {
    const std::array<std::int32_t, 5> domain = scale_domain(threshold);
    // Large thresholds can round neighbouring stops to the same float. That does no harm, because
    // the interpolation divides only within a segment whose upper stop is strictly above the
    // value.
    for (std::size_t i = 0; i < 5; ++i) stops_[i] = static_cast<float>(domain[i]);
}

namespace {

// std::round (halves away from zero) of a channel value, without the library call: a float minus
// its whole part is exact.
float round_channel(float c) {
    // From 2^23 on a float has no fractional part. The negated comparison also sends NaN this way,
    // which must not reach the integer cast below.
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
    // This test has to precede the search: NaN compares false with every stop, so the loop below
    // would run past the array.
    if (!std::isfinite(dbm) || dbm <= stops[0]) return colours[0];
    if (dbm >= stops[4]) return colours[4];
    std::size_t i = 0;
    while (!(dbm < stops[i + 1])) ++i;
    // The value lies at or above stop i and below stop i + 1, so the divisor is not zero. With
    // threshold −70, −73 falls between −76 and −70, f is 0.5, and the colour becomes {250, 160,
    // 22} after rounding 249.5, 159.5 and 21.5.
    float f = (dbm - stops[i]) / (stops[i + 1] - stops[i]);
    auto channel = [f](std::uint8_t from, std::uint8_t to) {
        float c = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * f;
        return static_cast<std::uint8_t>(std::clamp(round_channel(c), 0.0f, 255.0f));
    };
    const Rgb& a = colours[i];
    const Rgb& b = colours[i + 1];
    return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

void RgbScale::colours(std::span<const float> dbm, std::span<Rgb> out) const {
    // Shared by both loops: the single-value loop at the end resumes where the blocks of four
    // stopped.
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four values at once, each with the operations of the call for one value: the segment is the
    // count of inner stops at or below the value, its ends and colours are picked by those masks.
    static constexpr Rgb colours[5] = {{220, 38, 38}, {249, 115, 22}, {250, 204, 21}, {132, 204, 22}, {22, 163, 74}};
    const std::array<float, 5>& s = stops_;
    // Selects per lane: the masks are all ones or all zeros, so the result takes its bits from
    // `yes` or from `no`.
    auto pick = [](__m128 m, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(m, yes), _mm_andnot_ps(m, no)); };
    auto channel_of = [](const Rgb& c, std::size_t ch) {
        return static_cast<float>(ch == 0 ? c.r : ch == 1 ? c.g : c.b);
    };
    for (; i + 4 <= dbm.size() && i + 4 <= out.size(); i += 4) {
        const __m128 v = _mm_loadu_ps(dbm.data() + i);
        const __m128 m1 = _mm_cmpge_ps(v, _mm_set1_ps(s[1])), m2 = _mm_cmpge_ps(v, _mm_set1_ps(s[2])),
                     m3 = _mm_cmpge_ps(v, _mm_set1_ps(s[3]));
        // The highest mask is tested first, because a value at or above s[3] also sets the two
        // lower masks.
        auto segment = [&](float a, float b, float c, float d) {
            return pick(m3, _mm_set1_ps(d), pick(m2, _mm_set1_ps(c), pick(m1, _mm_set1_ps(b), _mm_set1_ps(a))));
        };
        const __m128 lo = segment(s[0], s[1], s[2], s[3]), hi = segment(s[1], s[2], s[3], s[4]);
        // Lanes outside the scale get a meaningless f here; the `first` and `last` masks replace
        // their colours before the store.
        const __m128 f = _mm_div_ps(_mm_sub_ps(v, lo), _mm_sub_ps(hi, lo));
        // Not finite or at or below the first stop: the first colour; at or above the last: the last.
        const __m128 finite = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), _mm_set1_ps(INFINITY));
        const __m128 first = _mm_or_ps(_mm_andnot_ps(finite, _mm_castsi128_ps(_mm_set1_epi32(-1))),
                                       _mm_cmple_ps(v, _mm_set1_ps(s[0])));
        // Excluding `first` keeps positive infinity on the weakest colour, as in the single-value
        // call.
        const __m128 last = _mm_andnot_ps(first, _mm_cmpge_ps(v, _mm_set1_ps(s[4])));
        // One row per channel, one column per value; the aligned store below needs the 16-byte
        // alignment.
        alignas(16) std::int32_t lanes[3][4];
        for (std::size_t ch = 0; ch < 3; ++ch) {
            auto at = [&](std::size_t k) { return channel_of(colours[k], ch); };
            const __m128 from = segment(at(0), at(1), at(2), at(3)), to = segment(at(1), at(2), at(3), at(4));
            const __m128 c = _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), f));
            // Rounded halves away from zero: a float minus its whole part is exact.
            const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(c));
            const __m128 part = _mm_sub_ps(c, whole);
            const __m128 one = _mm_set1_ps(1.0f);
            __m128 r = _mm_add_ps(whole, _mm_and_ps(_mm_cmpge_ps(part, _mm_set1_ps(0.5f)), one));
            r = _mm_sub_ps(r, _mm_and_ps(_mm_cmple_ps(part, _mm_set1_ps(-0.5f)), one));
            r = _mm_min_ps(_mm_max_ps(r, _mm_setzero_ps()), _mm_set1_ps(255.0f));
            r = pick(first, _mm_set1_ps(at(0)), pick(last, _mm_set1_ps(at(4)), r));
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes[ch]), _mm_cvttps_epi32(r));
        }
        for (std::size_t k = 0; k < 4; ++k)
            out[i + k] = Rgb{static_cast<std::uint8_t>(lanes[0][k]), static_cast<std::uint8_t>(lanes[1][k]),
                             static_cast<std::uint8_t>(lanes[2][k])};
    }
#endif
    // Takes the up to three values left over, or all of them without SSE2. The shorter span sets
    // the end.
    for (; i < dbm.size() && i < out.size(); ++i) out[i] = (*this)(dbm[i]);
}

Grade grade(std::optional<std::int32_t> dbm, std::int32_t threshold) {
    if (!dbm) return Grade::NoValues;
    std::int64_t v = *dbm;
    std::int64_t t = threshold;  // t − 8 in 64 bits
    // Tested before the threshold: with a threshold of −60, −65 is still excellent while −66 is
    // only marginal.
    if (v >= -65) return Grade::Excellent;
    if (v >= t) return Grade::Good;
    if (v >= t - 8) return Grade::Marginal;
    return Grade::Critical;
}

std::string_view label(Grade grade) {
    // The order must match the enumerators of `Grade`, whose value is the index; the modulo keeps
    // any other value inside the table.
    static constexpr std::array<std::string_view, 5> labels{"Ausgezeichnet", "Bestanden (Gut)", "Grenzwertig",
                                                            "Kritisch", "Keine Werte"};
    return labels[static_cast<std::size_t>(grade) % labels.size()];
}

Rgb grade_rgb(Grade grade) {
    switch (grade) {
        case Grade::Excellent:
        case Grade::Good: return {4, 120, 87};
        case Grade::Marginal: return {180, 83, 9};
        case Grade::Critical: return {190, 18, 60};
        case Grade::NoValues: break;
    }
    return {100, 116, 139};
}

}  // namespace razad_shared::rssi
