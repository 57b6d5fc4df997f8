#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/rssi.h"

using namespace razad_shared::rssi;

TEST(Rssi, ScaleDomain) {
    using Stops = std::array<std::int32_t, 5>;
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
        EXPECT_EQ(rgb, c.rgb) << c.dbm << " " << c.t << ": " << int(rgb.r) << "," << int(rgb.g) << "," << int(rgb.b);
    }
}

TEST(Rssi, Grades) {
    using G = Grade;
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
        EXPECT_EQ(grade(c.dbm, c.t), c.grade) << c.dbm.value_or(0) << " " << c.t;
        EXPECT_EQ(label(c.grade), c.label);
    }
}
