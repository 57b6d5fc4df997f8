/*
 * Checks how signal strengths in dBm become colours and grades relative to a threshold t.
 * scale_domain turns t into five ascending integer stops, and both rssi_rgb and RgbScale blend
 * colours between those stops. The long comparison test builds its expected colours on
 * scale_domain itself, so it cannot notice wrong stops; only the literal tables of the first two
 * tests pin them down. Grades are tested apart from the colours, since their bounds are not the
 * colour stops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "shared/rssi.h"

using namespace razad_shared::rssi;

TEST(Rssi, ScaleDomain) {
    using Stops = std::array<std::int32_t, 5>;
    // The stops lie at t − 15, t − 6, t, t + 9 and t + 20, so −85 gives −100, −91, −85, −76 and
    // −65. A stop that would leave the 32-bit range stays at its end, which makes neighbouring
    // stops equal.
    struct Case {
        std::int32_t t;
        Stops stops;
    } cases[] = {
        {-85, {-100, -91, -85, -76, -65}},
        {-50, {-65, -56, -50, -41, -30}},
        // Thresholds near the ends of the range never overflow.
        {std::numeric_limits<std::int32_t>::min(),
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min() + 9,
          std::numeric_limits<std::int32_t>::min() + 20}},
        {std::numeric_limits<std::int32_t>::max(),
         {std::numeric_limits<std::int32_t>::max() - 15, std::numeric_limits<std::int32_t>::max() - 6,
          std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
          std::numeric_limits<std::int32_t>::max()}},
    };
    for (const auto& c : cases) EXPECT_EQ(scale_domain(c.t), c.stops) << c.t;
}

TEST(Rssi, Colours) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // Values at or beyond an outer stop take that stop's colour. NaN and both infinities take the
    // lowest colour, so +inf is red and not green. −80.5 lies halfway between the stops −85 and
    // −76: red is (250 + 132) / 2 = 191 and blue is 21.5, rounded up to 22.
    struct Case {
        float dbm;
        std::int32_t t;
        Rgb rgb;
    } cases[] = {
        {-100, -85, {220, 38, 38}}, {-130, -85, {220, 38, 38}}, {-65, -85, {22, 163, 74}},  {-10, -85, {22, 163, 74}},
        {-85, -85, {250, 204, 21}}, {-91, -85, {249, 115, 22}}, {-76, -85, {132, 204, 22}}, {-80.5f, -85, {191, 204, 22}},
        {nan, -85, {220, 38, 38}},  {inf, -85, {220, 38, 38}},  {-inf, -85, {220, 38, 38}},
        {-50, -50, {250, 204, 21}},
        {0, std::numeric_limits<std::int32_t>::max(), {220, 38, 38}},
        {0, std::numeric_limits<std::int32_t>::min(), {22, 163, 74}},
    };
    for (const auto& c : cases) {
        Rgb rgb = rssi_rgb(c.dbm, c.t);
        // int() makes the channels print as numbers, where a byte-sized channel would be written
        // as a character.
        EXPECT_EQ(rgb, c.rgb) << c.dbm << " " << c.t << ": " << int(rgb.r) << "," << int(rgb.g) << "," << int(rgb.b);
    }
}

// The scale set up once gives the colours channel by channel as the interpolation between the
// stops rounded half away from zero, also where a channel lands on a half; for every threshold.
TEST(Rssi, ScaleObjectMatchesTheInterpolation) {
    // Entry i is the colour at stop i of scale_domain, so order and length must match the stops.
    static constexpr Rgb colours[5] = {{220, 38, 38}, {249, 115, 22}, {250, 204, 21}, {132, 204, 22}, {22, 163, 74}};
    auto reference = [](float dbm, std::int32_t t) {
        const std::array<std::int32_t, 5> d = scale_domain(t);
        float stops[5];
        for (std::size_t i = 0; i < 5; ++i) stops[i] = static_cast<float>(d[i]);
        // The test for finite values has to come first, otherwise +inf would reach the next line
        // and turn green. Together the two returns leave only values strictly between the outer
        // stops, which is what ends the search loop below.
        if (!std::isfinite(dbm) || dbm <= stops[0]) return colours[0];
        if (dbm >= stops[4]) return colours[4];
        // Finds the first stop above dbm. Equal stops are stepped over, so the chosen pair always
        // differs and the division by its distance is never by zero.
        std::size_t i = 0;
        while (!(dbm < stops[i + 1])) ++i;
        const float f = (dbm - stops[i]) / (stops[i + 1] - stops[i]);
        auto ch = [f](std::uint8_t a, std::uint8_t b) {
            const float c = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * f;
            // std::round takes halves away from zero, so 21.5 becomes 22. The conversion to a byte
            // comes last, because converting directly would cut the fraction off.
            return static_cast<std::uint8_t>(std::clamp(std::round(c), 0.0f, 255.0f));
        };
        return Rgb{ch(colours[i].r, colours[i + 1].r), ch(colours[i].g, colours[i + 1].g), ch(colours[i].b, colours[i + 1].b)};
    };
    struct Case {
        std::int32_t t;
        // Both ends are included, and in the ordinary cases the steps 1/64, 1/4096 and 0.25 are
        // exact in binary, so the loop lands exactly on stops. The step 0.013 is not and gives
        // uneven fractions instead.
        float from, to, step;
    } cases[] = {
        {-85, -105.0f, -60.0f, 1.0f / 64},   // fine steps: channels on and next to halves
        {-85, -100.5f, -99.5f, 1.0f / 4096},
        {-70, -90.0f, -45.0f, 0.013f},
        {-50, -70.0f, -25.0f, 0.25f},
        {std::numeric_limits<std::int32_t>::min(), -10.0f, 10.0f, 0.5f},
        {std::numeric_limits<std::int32_t>::max(), 2.147482e9f, 2.147485e9f, 512.0f},  // stops rounded together
    };
    for (const Case& c : cases) {
        const RgbScale scale(c.t);
        std::vector<float> values;
        for (float v = c.from; v <= c.to; v += c.step) {
            ASSERT_EQ(scale(v), reference(v, c.t)) << v << " " << c.t;
            ASSERT_EQ(rssi_rgb(v, c.t), reference(v, c.t)) << v << " " << c.t;
            values.push_back(v);
        }
        for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
            EXPECT_EQ(scale(v), reference(v, c.t)) << v << " " << c.t;
            // Puts the non-finite values a third of the way in, so the bulk call meets them
            // between ordinary ones.
            values.insert(values.begin() + static_cast<std::ptrdiff_t>(values.size() / 3), v);
        }
        // Many values at once give the same colours, whatever their position in the list.
        for (std::size_t skip : {0, 1, 2, 3}) {
            // subspan needs a skip no larger than the list; even the shortest range leaves more
            // than three values.
            const std::span<const float> part = std::span<const float>(values).subspan(skip);
            std::vector<Rgb> got(part.size());
            scale.colours(part, got);
            for (std::size_t i = 0; i < part.size(); ++i)
                ASSERT_EQ(got[i], reference(part[i], c.t)) << part[i] << " " << c.t;
        }
    }
}

TEST(Rssi, Grades) {
    using G = Grade;
    // Excellent is tied to a fixed level and not to t: −60 is Excellent at t = −50 although it
    // misses the threshold, while −70 is only Good at the lowest t. Below that level, Good reaches
    // down to t and Marginal to t − 8, both included, so −93 is Marginal at −85 and −94 is
    // Critical.
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::optional<std::int32_t> dbm;
        std::int32_t t;
        Grade grade;
        std::string_view label;
    } cases[] = {
        {-65, -85, G::Excellent, "Ausgezeichnet"}, {-66, -85, G::Good, "Bestanden (Gut)"},
        {-85, -85, G::Good, "Bestanden (Gut)"},    {-86, -85, G::Marginal, "Grenzwertig"},
        {-93, -85, G::Marginal, "Grenzwertig"},    {-94, -85, G::Critical, "Kritisch"},
        {std::nullopt, -85, G::NoValues, "Keine Werte"},
        {-60, -50, G::Excellent, "Ausgezeichnet"}, {-52, -50, G::Excellent, "Ausgezeichnet"},
        {-50, -50, G::Excellent, "Ausgezeichnet"}, {-66, -50, G::Critical, "Kritisch"},
        {-100, -100, G::Good, "Bestanden (Gut)"},  {-108, -100, G::Marginal, "Grenzwertig"},
        {-109, -100, G::Critical, "Kritisch"},
        // t − 8 below the 32-bit range does not overflow.
        {lowest, lowest, G::Good, "Bestanden (Gut)"}, {-70, lowest, G::Good, "Bestanden (Gut)"},
    };
    for (const auto& c : cases) {
        // value_or(0) serves the failure message only; a missing reading is printed as 0 there.
        EXPECT_EQ(grade(c.dbm, c.t), c.grade) << c.dbm.value_or(0) << " " << c.t;
        // Uses the expected grade, so a wrong grade does not also show up as a wrong label.
        EXPECT_EQ(label(c.grade), c.label);
    }
}
