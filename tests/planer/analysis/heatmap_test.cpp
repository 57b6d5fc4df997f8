// The radio model of a floor: wall losses, reflections, the coverage grid, the fitting to samples,
// the colouring, iso lines and repeater hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "planer/analysis/heatmap.h"

namespace {

using namespace razad_planer::heatmap;
using razad_shared::model::IgnoreZone;

WallSeg seg(double x1, double y1, double x2, double y2, double loss = 8, double refl = 7) {
    return {x1, y1, x2, y2, loss, refl};
}

// --- Propagation model ---

TEST(HeatmapModel, WallLossCountsStrictCrossingsOnly) {
    const std::vector<WallSeg> walls{seg(0.5, 0.2, 0.5, 0.8, 8), seg(0.7, 0.2, 0.7, 0.8, 12)};
    struct Case {
        const char* what;
        double ax, ay, bx, by, loss;
    };
    const Case cases[] = {
        {"crosses both", 0.1, 0.5, 0.9, 0.5, 20},
        {"crosses the first", 0.1, 0.5, 0.6, 0.5, 8},
        {"ends on the wall", 0.1, 0.5, 0.5, 0.5, 0},
        {"through the end point", 0.4, 0.1, 0.6, 0.3, 0},
        {"along the wall's line", 0.5, 0.0, 0.5, 1.0, 0},
        {"misses", 0.1, 0.1, 0.9, 0.1, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(wall_loss(c.ax, c.ay, c.bx, c.by, walls), c.loss) << c.what;
}

TEST(HeatmapModel, DirectLevelAtKnownDistances) {
    const std::vector<WallSeg> walls{seg(0.5, 0, 0.5, 1, 8)};
    const Source s{0.2, 0.5};
    // 0.2 plan widths away, no wall: −40 − 50 × 0.2.
    EXPECT_DOUBLE_EQ(simulate(s, -40, 50, 0.4, 0.5, walls, 1), -50);
    // 0.6 plan widths away through the wall.
    EXPECT_NEAR(simulate(s, -40, 50, 0.8, 0.5, walls, 1), -40 - 30 - 8, 1e-12);
    // The y difference counts with the aspect: 0.4 plan heights at aspect 0.5 are 0.2 widths.
    EXPECT_NEAR(simulate(s, -40, 50, 0.2, 0.9, walls, 0.5), -50, 1e-12);
}

TEST(HeatmapModel, ReflectorsLongestFirstAboveTheLimit) {
    const std::vector<WallSeg> walls{seg(0, 0, 0.02, 0), seg(0, 0, 0.0201, 0), seg(0, 0, 0.5, 0),
                                     seg(0, 0, 0.1, 0), seg(0, 0.5, 0.1, 0.5)};
    EXPECT_EQ(reflectors(walls, 1, kNoLimit), (std::vector<std::size_t>{2, 3, 4, 1}));
    EXPECT_EQ(reflectors(walls, 1, 2), (std::vector<std::size_t>{2, 3}));
    EXPECT_TRUE(reflectors(walls, 1, 0).empty());
    // A vertical segment counts with the aspect: 0.04 plan heights at aspect 0.5 are exactly 0.02.
    EXPECT_TRUE(reflectors(std::vector{seg(0, 0, 0, 0.04)}, 0.5, kNoLimit).empty());
}

TEST(HeatmapModel, SingleReflection) {
    // A mirror wall along y = 0.2; source and point at y = 0.4, 0.4 apart.
    const std::vector<WallSeg> walls{seg(0, 0.2, 1, 0.2, 10, 7)};
    const std::vector<std::size_t> refl{0};
    const Source s{0.3, 0.4};
    const std::optional<double> r = reflected(s, -40, 50, 0.7, 0.4, walls, refl, 1);
    ASSERT_TRUE(r);
    // Path via the mirror source (0.3, 0.0): sqrt(0.4² + 0.4²); the reflection costs 7 dB.
    EXPECT_NEAR(*r, -40 - 50 * std::sqrt(0.32) - 7, 1e-9);
    // With no reflectors the level is the direct level.
    EXPECT_DOUBLE_EQ(level(s, {-40, 50}, 0.7, 0.4, walls, {}, 1), simulate(s, -40, 50, 0.7, 0.4, walls, 1));
    // Source and point on opposite sides of the wall's line: no reflection.
    EXPECT_FALSE(reflected(s, -40, 50, 0.7, 0.1, walls, refl, 1));
    // An index beyond the wall list is skipped.
    EXPECT_FALSE(reflected(s, -40, 50, 0.7, 0.4, walls, std::vector<std::size_t>{5}, 1));
}

TEST(HeatmapModel, ReflectionPointMustLieOnTheWall) {
    // The reflection point of source (0.25, 0.5) → point (0.75, 0.5) on y = 0.25 is x = 0.5.
    const Source s{0.25, 0.5};
    const std::vector<std::size_t> refl{0};
    auto on = [&](double x1, double x2) {
        return reflected(s, -40, 50, 0.75, 0.5, std::vector{seg(x1, 0.25, x2, 0.25)}, refl, 1).has_value();
    };
    EXPECT_TRUE(on(0.5, 0.875));   // exactly at the end (s = 0)
    EXPECT_TRUE(on(0.125, 0.5));   // exactly at the other end (s = 1)
    EXPECT_FALSE(on(0.51, 0.875));
}

TEST(HeatmapModel, EqualDirectAndReflectedAddThreeDecibels) {
    EXPECT_NEAR(power_sum(-70, -70), -70 + 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(power_sum(-70, -70) + 70, 3.0103, 1e-4);
}

TEST(HeatmapModel, ReflectionLegsCountTheirOwnWalls) {
    // A mirror along y = 0.2 and a wall crossing only the second leg of the reflection.
    const std::vector<WallSeg> walls{seg(0, 0.2, 1, 0.2, 10, 7), seg(0.6, 0.25, 0.6, 0.35, 5)};
    const Source s{0.3, 0.4};
    const std::optional<double> r = reflected(s, -40, 50, 0.7, 0.4, walls, std::vector<std::size_t>{0}, 1);
    ASSERT_TRUE(r);
    EXPECT_NEAR(*r, -40 - 50 * std::sqrt(0.32) - 7 - 5, 1e-9);
}

TEST(HeatmapModel, SimGridLimitsAndEmptiness) {
    EXPECT_EQ(sim_grid({}, {}, 4, 3, 1, kNoLimit), Grid(12));
    EXPECT_TRUE(sim_grid(std::vector<SourceModel>{{{0.5, 0.5}, {-40, 50}}}, {}, 0, 3, 1, kNoLimit).empty());
    const Grid strong = sim_grid(std::vector<SourceModel>{{{0.5, 0.5}, {0, 1}}}, {}, 4, 3, 1, kNoLimit);
    for (const auto& v : strong) EXPECT_EQ(v, -45.0f);
    const Grid weak = sim_grid(std::vector<SourceModel>{{{0.5, 0.5}, {-200, 1}}}, {}, 4, 3, 1, kNoLimit);
    for (const auto& v : weak) EXPECT_EQ(v, -100.0f);
}

// The grid equals the model evaluated cell by cell, on random floors with many walls; in the last
// rounds the levels rise with distance, where no reflection can be ruled out by its length.
TEST(HeatmapModel, SimGridEqualsThePointModel) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 8; ++round) {
        const bool rising = round >= 6;
        std::vector<WallSeg> walls;
        for (int i = 0; i < 40; ++i) {
            const double x = u(rng), y = u(rng);
            const bool across = u(rng) < 0.5;
            const double len = 0.05 + 0.4 * u(rng);
            walls.push_back(seg(x, y, across ? x + len : x, across ? y : y + len, 2 + 10 * u(rng), 3 + 8 * u(rng)));
        }
        std::vector<SourceModel> sources;
        for (int i = 0; i < 3; ++i)
            if (rising) sources.push_back({{u(rng), u(rng)}, {-95 - 5 * u(rng), -10 - 30 * u(rng)}});
            else sources.push_back({{u(rng), u(rng)}, {-35 - 10 * u(rng), 30 + 40 * u(rng)}});
        const std::size_t cols = 40, rows = 26;
        const double aspect = 0.65;
        for (std::size_t n : {std::size_t{0}, std::size_t{6}, kNoLimit}) {
            const Grid g = sim_grid(sources, walls, cols, rows, aspect, n);
            const std::vector<std::size_t> refl = reflectors(walls, aspect, n);
            ASSERT_EQ(g.size(), cols * rows);
            for (std::size_t r = 0; r < rows; ++r)
                for (std::size_t c = 0; c < cols; ++c) {
                    const double x = (c + 0.5) / cols, y = (r + 0.5) / rows;
                    double best = std::numeric_limits<double>::lowest();
                    for (const auto& [s, m] : sources) best = std::max(best, level(s, m, x, y, walls, refl, aspect));
                    best = std::min(std::max(best, -100.0), -45.0);
                    ASSERT_TRUE(g[r * cols + c]);
                    ASSERT_NEAR(*g[r * cols + c], best, 1e-3) << "round " << round << " cell " << c << "," << r;
                }
        }
    }
}

// Floors where a shortcut of the grid could miss or double a wall: rooms whose walls lie on cell
// borders and are split into overlapping collinear pieces, walls through cell centres, sources on
// a wall's end, on a wall's line and inside a wall, and a floor where most cells are far below
// −100 dBm. The simulated and the measured grid both equal the model evaluated cell by cell.
TEST(HeatmapModel, GridsEqualThePointModelOnAlignedFloors) {
    constexpr std::size_t cols = 48, rows = 30;
    constexpr double aspect = 0.625;
    struct Case {
        const char* what;
        std::vector<WallSeg> walls;
        std::vector<Source> sources;
    };
    // Rooms of 1/8 × 1/6 with borders on cell borders (6 columns, 5 rows), each side in two
    // overlapping pieces, some with a door gap.
    std::vector<WallSeg> rooms;
    for (int k = 0; k <= 8; ++k)
        for (int j = 0; j < 6; ++j) {
            const double x = k / 8.0, y = j / 6.0;
            rooms.push_back(seg(x, y, x, y + 0.1, 6, 4));
            if ((k + j) % 3 != 0) rooms.push_back(seg(x, y + 0.05, x, y + 1 / 6.0, 9, 5));
        }
    for (int j = 0; j <= 6; ++j)
        for (int k = 0; k < 8; ++k) {
            const double x = k / 8.0, y = j / 6.0;
            rooms.push_back(seg(x, y, x + 0.0625, y, 7, 6));
            rooms.push_back(seg(x + 0.0625, y, x + 0.125, y, 7, 6));
            if ((k * j) % 4 != 1) rooms.push_back(seg(x + 0.03, y, x + 0.1, y, 4, 3));
        }
    // Walls through cell centres and along one line, end to end and overlapping.
    std::vector<WallSeg> centres;
    for (int c : {5, 17, 30, 41}) {
        const double x = (c + 0.5) / cols;
        centres.push_back(seg(x, 0.1, x, 0.45, 8, 5));
        centres.push_back(seg(x, 0.45, x, 0.9, 10, 6));
        centres.push_back(seg(x, 0.3, x, 0.6, 3, 2));
    }
    for (int r : {3, 14, 22}) {
        const double y = (r + 0.5) / rows;
        centres.push_back(seg(0.05, y, 0.5, y, 9, 7));
        centres.push_back(seg(0.5, y, 0.95, y, 9, 7));
    }
    // A source on a wall's end, one on a wall's line beyond it, one inside a wall, one on a corner.
    const std::vector<Source> touching{{0.25, 1 / 6.0}, {0.25, 0.4}, {0.3125, 0.5}, {0.625, 2 / 3.0}};
    const std::vector<Source> on_centres{{(5 + 0.5) / cols, 0.1}, {(17 + 0.5) / cols, 0.7}, {0.5, (14 + 0.5) / rows}};
    const Case cases[] = {
        {"rooms on cell borders", rooms, touching},
        {"walls through cell centres", centres, on_centres},
        {"both", [&] {
             std::vector<WallSeg> all = rooms;
             all.insert(all.end(), centres.begin(), centres.end());
             return all;
         }(),
         {touching[0], on_centres[1], {0.9, 0.1}}},
    };
    for (const Case& k : cases)
        for (const double l0 : {-40.0, 10.0}) {  // the second: most cells above −45 dBm, far walls matter
            std::vector<SourceModel> sources;
            std::vector<Sample> samples;
            for (std::size_t i = 0; i < k.sources.size(); ++i) {
                sources.push_back({k.sources[i], {l0 - 3.0 * static_cast<double>(i), 45}});
                // Samples on walls, on the source and at cell centres.
                samples.push_back({i, k.sources[i].x, k.sources[i].y, -42});
                samples.push_back({i, 0.125, 0.5, -80});
                samples.push_back({i, (10 + 0.5) / cols, (7 + 0.5) / rows, -71});
            }
            std::vector<OriginData> data;
            for (std::size_t i = 0; i < sources.size(); ++i)
                data.push_back({{&samples[3 * i], &samples[3 * i + 1], &samples[3 * i + 2]}, sources[i].first,
                                sources[i].second});
            for (const std::size_t n : {std::size_t{5}, kNoLimit}) {
                const std::vector<std::size_t> refl = reflectors(k.walls, aspect, n);
                auto model = [&](const Source& s, const PathModel& m, double x, double y) {
                    return level(s, m, x, y, k.walls, refl, aspect);
                };
                const Grid sim = sim_grid(sources, k.walls, cols, rows, aspect, n);
                const Grid measured = measured_grid(data, k.walls, cols, rows, aspect, 0.08, n);
                const Grid measured_point = measured_grid_by(data, cols, rows, aspect, 0.08, model);
                ASSERT_EQ(sim.size(), cols * rows);
                ASSERT_EQ(measured.size(), cols * rows);
                for (std::size_t r = 0; r < rows; ++r)
                    for (std::size_t c = 0; c < cols; ++c) {
                        const double x = (c + 0.5) / cols, y = (r + 0.5) / rows;
                        double best = std::numeric_limits<double>::lowest();
                        for (const auto& [s, m] : sources) best = std::max(best, model(s, m, x, y));
                        const std::size_t i = r * cols + c;
                        ASSERT_TRUE(sim[i] && measured[i]);
                        ASSERT_NEAR(*sim[i], std::clamp(best, -100.0, -45.0), 1e-3)
                            << k.what << ", l0 " << l0 << ", n " << n << ", cell " << c << "," << r;
                        ASSERT_NEAR(*measured[i], *measured_point[i], 1e-3)
                            << k.what << ", l0 " << l0 << ", n " << n << ", cell " << c << "," << r;
                    }
            }
        }
}

// Fixed random floors (rooms of short walls, some slanted, and a floor whose levels rise with
// distance), hashed bit for bit: the simulated and the measured grid with the quick and the full
// reflector count, and the model at scattered points. The grid engine takes many shortcuts; none of
// them may change a single bit of what it gives.
TEST(HeatmapModel, FixedFloorsKeepTheirGridsBitForBit) {
    auto fnv = [](std::uint64_t h, const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return h;
    };
    auto grid_hash = [&](const Grid& g) {
        std::uint64_t h = 14695981039346656037ull;
        for (const std::optional<float>& v : g) {
            const float f = v.value_or(std::numeric_limits<float>::quiet_NaN());
            const unsigned char present = v.has_value();
            h = fnv(fnv(h, &present, 1), &f, sizeof f);
        }
        return h;
    };
    struct Case {
        unsigned seed;
        int walls;
        bool slanted, rising;
        std::array<std::uint64_t, 5> hashes;  // sim quick, sim full, measured quick, measured full, points
    };
    const Case cases[] = {
        {1, 60, false, false, {0x5d0122896a1c43aaull, 0x6268448c0accb175ull, 0xb98c06e7d798a11dull,
           0x321e7f74c4e88388ull, 0x895d210370076446ull}},
        {2, 150, true, false, {0x241d9542555eb9bcull, 0x86de15e2aa250690ull, 0x280126a7f7f22abull,
           0xd6050ea2825c3501ull, 0xad62f39c4fd78a1full}},
        {3, 400, false, false, {0x58f27c622938f149ull, 0x1d5ae7ce1bd7552eull, 0x542380c82da0c765ull,
           0x384c65e4bc159d43ull, 0x3a2d0dc38e1ddce9ull}},
        {4, 250, true, false, {0x23012655c17cd34bull, 0x2b89d273ce65dc22ull, 0xac5ab297e06f77beull,
           0x2eacae0653d3f6c0ull, 0x9691814445938aeaull}},
        {5, 120, true, true, {0xa693d580e7473fa9ull, 0x33fb567462b2d2d8ull, 0xe5882b0475e9de88ull,
           0xe69bfcd536d79b99ull, 0xabc45623b21173daull}},
    };
    constexpr std::size_t cols = 160, rows = 96;
    constexpr double aspect = 0.6;
    for (const Case& k : cases) {
        std::mt19937 rng(k.seed);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<WallSeg> walls;
        while (walls.size() < static_cast<std::size_t>(k.walls)) {
            const double x = std::round(u(rng) * 16) / 16, y = std::round(u(rng) * 10) / 10;
            const double len = 0.02 + 0.1 * u(rng), pick = u(rng);
            if (k.slanted && pick < 0.2) {
                // One draw per statement, so that every compiler draws the same floor (the order
                // of a call's arguments is not fixed).
                const double thick = 3 + 9 * u(rng);
                const double y2 = y + len * u(rng);
                const double x2 = x + len * u(rng);
                walls.push_back(seg(x, y, x2, y2, thick, 4));
            } else if (pick < 0.6) {
                walls.push_back(seg(x, y, std::min(x + len, 1.0), y, 8, 7));
            } else {
                walls.push_back(seg(x, y, x, std::min(y + len / aspect, 1.0), 12, 5));
            }
        }
        std::vector<Source> origins;
        for (int i = 0; i < 8; ++i) origins.push_back({0.05 + 0.9 * u(rng), 0.05 + 0.9 * u(rng)});
        std::vector<Sample> samples;
        for (std::size_t i = 0; i < 64; ++i) {
            const Source& o = origins[i % origins.size()];
            const double x = std::clamp(o.x + 0.3 * (u(rng) - 0.5), 0.0, 1.0), y = std::clamp(o.y + 0.3 * (u(rng) - 0.5), 0.0, 1.0);
            const double v = -40 - 45 * distance(o.x, o.y, x, y, aspect) - wall_loss(o.x, o.y, x, y, walls) + 6 * (u(rng) - 0.5);
            samples.push_back({i % origins.size(), x, y, static_cast<std::int32_t>(std::round(std::max(v, -100.0)))});
        }
        std::vector<OriginData> data = origin_data(origins, samples, walls, aspect, std::nullopt);
        if (k.rising)
            for (OriginData& d : data) d.model = {-95 - 5 * u(rng), -10 - 30 * u(rng)};
        std::vector<SourceModel> sources;
        for (const OriginData& d : data) sources.push_back({d.source, d.model});
        std::array<std::uint64_t, 5> got{};
        got[0] = grid_hash(sim_grid(sources, walls, cols, rows, aspect, 24));
        got[1] = grid_hash(sim_grid(sources, walls, cols, rows, aspect, kNoLimit));
        got[2] = grid_hash(measured_grid(data, walls, cols, rows, aspect, 0.08, 24));
        got[3] = grid_hash(measured_grid(data, walls, cols, rows, aspect, 0.08, kNoLimit));
        const std::vector<std::size_t> refl = reflectors(walls, aspect, 24);
        got[4] = 14695981039346656037ull;
        for (int i = 0; i < 500; ++i) {
            const double x = u(rng), y = u(rng);
            const double v = level(data[static_cast<std::size_t>(i) % data.size()].source,
                                   data[static_cast<std::size_t>(i) % data.size()].model, x, y, walls, refl, aspect);
            got[4] = fnv(got[4], &v, sizeof v);
        }
        for (std::size_t h = 0; h < got.size(); ++h)
            EXPECT_EQ(got[h], k.hashes[h]) << "seed " << k.seed << ", hash " << h << ": 0x" << std::hex << got[h];
    }
}

// --- Fitting ---

TEST(HeatmapFit, PooledSlopeIgnoresOffsetsBetweenOrigins) {
    const std::vector<Source> sources{{0.0, 0.0}, {1.0, 0.0}};
    // Origin 0: −50 at 0.2, −60 at 0.4 (50 dB per width); origin 1 the same 20 dB weaker.
    const std::vector<Sample> samples{{0, 0.2, 0, -50}, {0, 0.4, 0, -60}, {1, 0.8, 0, -70}, {1, 0.6, 0, -80}};
    const std::optional<double> s = mean_slope(sources, samples, {}, 1);
    ASSERT_TRUE(s);
    EXPECT_NEAR(*s, 50, 1e-9);
}

TEST(HeatmapFit, SlopeFallbackAndLimits) {
    const std::vector<Source> one{{0, 0}};
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::optional<double> slope;
    };
    const Case cases[] = {
        // One sample per origin: the reference −40 dBm at distance 0: (−40 + 60) / 0.5.
        {"single sample", {{0, 0.5, 0, -60}}, 40.0},
        {"too near", {{0, 0.01, 0, -60}}, std::nullopt},
        {"as strong as the reference", {{0, 0.5, 0, -40}}, std::nullopt},
        {"rising level falls back", {{0, 0.2, 0, -70}, {0, 0.4, 0, -60}}, (30.0 / 0.2 + 20.0 / 0.4) / 2},
        {"0.4 reads 1", {{0, 0.2, 0, -50}, {0, 5.2, 0, -52}}, 1.0},
        {"2500 reads 2000", {{0, 0.1, 0, -50}, {0, 0.11, 0, -75}}, 2000.0},
        {"no origin", {{std::nullopt, 0.5, 0, -60}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> s = mean_slope(one, c.samples, {}, 1);
        ASSERT_EQ(s.has_value(), c.slope.has_value()) << c.what;
        if (s) {
            EXPECT_NEAR(*s, *c.slope, 1e-6) << c.what;
        }
    }
}

TEST(HeatmapFit, FitAndOriginData) {
    const std::vector<WallSeg> walls{seg(0.3, -1, 0.3, 1, 8)};
    const std::vector<Source> sources{{0, 0}, {1, 0}};
    const std::vector<Sample> samples{{0, 0.2, 0, -50}, {0, 0.4, 0, -68}};
    const std::vector<const Sample*> own{&samples[0], &samples[1]};
    const std::optional<PathModel> m = fit(sources[0], own, walls, 1, 50);
    ASSERT_TRUE(m);
    // (−50 + 0 + 10 + −68 + 8 + 20) / 2.
    EXPECT_NEAR(m->l0, -40, 1e-9);
    EXPECT_FALSE(fit(sources[0], {}, walls, 1, 50));
    const std::vector<OriginData> all = origin_data(sources, samples, walls, 1, std::nullopt);
    ASSERT_EQ(all.size(), 1u);  // origin 1 has no samples
    EXPECT_EQ(all[0].samples.size(), 2u);
    EXPECT_TRUE(origin_data(sources, samples, walls, 1, 1).empty());
}

TEST(HeatmapFit, MeasuredGridFollowsTheSamples) {
    const std::vector<Sample> samples{{0, (2 + 0.5) / 10, (3 + 0.5) / 10, -70}};
    const std::vector<Source> sources{{0.5, 0.5}};
    std::vector<OriginData> data = origin_data(sources, samples, {}, 1, std::nullopt);
    // A model 10 dB too strong everywhere, so that the residual is −10.
    data[0].model.l0 += 10;
    const Grid g = measured_grid(data, {}, 10, 10, 1, 0.08, kNoLimit);
    ASSERT_EQ(g.size(), 100u);
    const double model_at_sample = level(sources[0], data[0].model, samples[0].x, samples[0].y, {}, {}, 1);
    EXPECT_NEAR(*g[3 * 10 + 2], model_at_sample - 10, 0.01);  // on the sample: its residual
    const double far = level(sources[0], data[0].model, 0.95, 0.95, {}, {}, 1);
    EXPECT_NEAR(*g[9 * 10 + 9], far, 0.6);  // far away: near the model
    EXPECT_EQ(measured_grid({}, {}, 3, 2, 1, 0.08, 0), Grid(6));
    // The same with the generic model function.
    const Grid by = measured_grid_by(data, 10, 10, 1, 0.08, [](const Source& s, const PathModel& m, double x, double y) {
        return level(s, m, x, y, {}, {}, 1);
    });
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(*g[i], *by[i], 1e-4);
}

// The measured grid equals the model corrected cell by cell on lattices of odd and even widths,
// with samples on cell centres (the distance floor of the weights) and between them.
TEST(HeatmapFit, MeasuredGridEqualsThePointModelOnAnyLattice) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<WallSeg> walls;
    for (int i = 0; i < 30; ++i) {
        const double x = u(rng), y = u(rng);
        walls.push_back(u(rng) < 0.5 ? seg(x, y, x + 0.2 * u(rng), y, 6, 5) : seg(x, y, x, y + 0.2 * u(rng), 9, 4));
    }
    const std::vector<Source> sources{{0.2, 0.3}, {0.7, 0.6}};
    struct Case {
        std::size_t cols, rows;
        double aspect;
    } cases[] = {{1, 1, 1}, {2, 3, 0.8}, {7, 5, 0.6}, {37, 23, 0.62}, {48, 30, 0.625}};
    for (const Case& k : cases) {
        std::vector<Sample> samples;
        for (std::size_t i = 0; i < 12; ++i) {
            const std::size_t c = i % k.cols, r = (i * 5) % k.rows;
            const bool centre = i % 2 == 0;
            const double x = centre ? (c + 0.5) / static_cast<double>(k.cols) : u(rng);
            const double y = centre ? (r + 0.5) / static_cast<double>(k.rows) : u(rng);
            samples.push_back({i % 2, x, y, static_cast<std::int32_t>(-50 - 3 * static_cast<int>(i))});
        }
        const std::vector<OriginData> data = origin_data(sources, samples, walls, k.aspect, std::nullopt);
        for (const std::size_t n : {std::size_t{4}, kNoLimit}) {
            const std::vector<std::size_t> refl = reflectors(walls, k.aspect, n);
            const Grid g = measured_grid(data, walls, k.cols, k.rows, k.aspect, 0.08, n);
            const Grid by = measured_grid_by(data, k.cols, k.rows, k.aspect, 0.08,
                                             [&](const Source& s, const PathModel& m, double x, double y) {
                                                 return level(s, m, x, y, walls, refl, k.aspect);
                                             });
            ASSERT_EQ(g.size(), k.cols * k.rows);
            ASSERT_EQ(by.size(), g.size());
            for (std::size_t i = 0; i < g.size(); ++i) {
                ASSERT_TRUE(g[i] && by[i]);
                ASSERT_NEAR(*g[i], *by[i], 1e-3) << k.cols << "x" << k.rows << ", n " << n << ", cell " << i;
            }
        }
    }
}

TEST(HeatmapFit, MaskZones) {
    Grid a(16, -60.0f), b(16, -60.0f);
    // Cell centres 0.125, 0.375, …; the zone's edge lies exactly on the centres 0.375.
    const std::vector<IgnoreZone> z1{{"z", 0.375, 0.0, 0.1, 0.375, std::nullopt}};
    const std::vector<IgnoreZone> z2{{"z", 0.1, 0.375, 0.375, 0.0, std::nullopt}};
    mask_zones(a, 4, 4, z1);
    mask_zones(b, 4, 4, z2);
    EXPECT_EQ(a, b);
    for (std::size_t i : {0u, 1u, 4u, 5u}) EXPECT_FALSE(a[i]) << i;
    EXPECT_EQ(std::count_if(a.begin(), a.end(), [](auto& v) { return !v; }), 4);
    Grid short_grid(3, -60.0f);
    mask_zones(short_grid, 4, 4, z1);  // shorter than cols × rows: left alone
    EXPECT_EQ(short_grid, Grid(3, -60.0f));
}

// A zone with an open corner (a NaN coordinate): the remaining value bounds its axis on both sides,
// and the heat image leaves out exactly the cells whose centre the zone's point test holds.
TEST(HeatmapFit, MaskedCellsAreThoseThePointTestHolds) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        IgnoreZone zone;
        std::vector<std::size_t> masked;
    };
    // A 4 × 4 grid: cell centres at 0.125, 0.375, 0.625 and 0.875.
    const std::vector<Case> cases{
        {"closed", {"z", 0.375, 0.0, 0.1, 0.375, std::nullopt}, {0, 1, 4, 5}},
        {"left open: the right edge alone", {"z", nan, 0.0, 0.375, 1.0, std::nullopt}, {1, 5, 9, 13}},
        {"right open: the left edge alone", {"z", 0.625, 0.0, nan, 1.0, std::nullopt}, {2, 6, 10, 14}},
        {"top open: the bottom edge alone", {"z", 0.0, nan, 1.0, 0.125, std::nullopt}, {0, 1, 2, 3}},
        {"both x open: nothing", {"z", nan, 0.0, nan, 1.0, std::nullopt}, {}},
        {"all open: nothing", {"z", nan, nan, nan, nan, std::nullopt}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(16, -60.0f);
        mask_zones(g, 4, 4, std::vector<IgnoreZone>{c.zone});
        std::vector<std::size_t> masked;
        for (std::size_t i = 0; i < g.size(); ++i) {
            if (!g[i]) masked.push_back(i);
            EXPECT_EQ(!g[i], c.zone.contains((i % 4 + 0.5) / 4, (i / 4 + 0.5) / 4)) << "cell " << i;
        }
        EXPECT_EQ(masked, c.masked);
    }
}

// --- Colouring, iso lines, hints ---

TEST(HeatmapColour, BaseColoursAndAlpha) {
    const Grid g{-95.0f, -95.01f, -60.0f, -80.0f, -100.0f, std::nullopt};
    const std::vector<std::uint8_t> px = contour_rgba(g, 6, 1, -80, 120, false);
    auto at = [&](std::size_t i) { return std::array{px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]}; };
    EXPECT_EQ(at(0), (std::array<std::uint8_t, 4>{220, 38, 38, 120}));
    EXPECT_EQ(at(1), (std::array<std::uint8_t, 4>{216, 220, 225, 120}));
    EXPECT_EQ(at(2), (std::array<std::uint8_t, 4>{22, 163, 74, 120}));
    EXPECT_EQ(at(3), (std::array<std::uint8_t, 4>{250, 204, 21, 120}));
    EXPECT_EQ(at(4), (std::array<std::uint8_t, 4>{216, 220, 225, 120}));
    EXPECT_EQ(at(5), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(contour_rgba(Grid(2), 4, 4, -80, 120, true), std::vector<std::uint8_t>(64, 0));
}

TEST(HeatmapColour, LineShading) {
    // A ramp of 1 dB per cell with −70 in the middle: that cell gets the line colour, alpha + 60.
    const Grid ramp{-72.0f, -71.0f, -70.0f, -69.0f, -68.0f};
    const std::vector<std::uint8_t> px = contour_rgba(ramp, 5, 1, -80, 120, true);
    EXPECT_EQ((std::array{px[8], px[9], px[10], px[11]}), (std::array<std::uint8_t, 4>{51, 58, 69, 180}));
    // A flat region gets no shading, even on an iso level.
    const std::vector<std::uint8_t> flat = contour_rgba(Grid(9, -70.0f), 3, 3, -80, 250, true);
    EXPECT_EQ(flat[4 * 4 + 3], 250);
    EXPECT_NE(flat[4 * 4], 51);
}

TEST(HeatmapIso, MarchingSquares) {
    const Grid g{-92.0f, -88.0f, -92.0f, -88.0f};  // TL, TR / BL, BR
    // Row-major: TL −92, TR −88, BL −92, BR −88 gives the line x = 0.5 between the columns.
    const std::vector<IsoLine> lines = contour_lines(g, 2, 2);
    ASSERT_EQ(lines.size(), 6u);
    for (const IsoLine& l : lines) {
        if (l.level != -90) {
            EXPECT_TRUE(l.segments.empty()) << l.level;
            continue;
        }
        ASSERT_EQ(l.segments.size(), 1u);
        EXPECT_FLOAT_EQ(l.segments[0][0][0], 0.5f);
        EXPECT_FLOAT_EQ(l.segments[0][0][1], 0.25f);
        EXPECT_FLOAT_EQ(l.segments[0][1][0], 0.5f);
        EXPECT_FLOAT_EQ(l.segments[0][1][1], 0.75f);
    }
    // One empty corner: no segment. A saddle: two segments, top–right and bottom–left.
    const std::vector<IsoLine> gap = contour_lines(Grid{-92.0f, -88.0f, std::nullopt, -88.0f}, 2, 2);
    for (const IsoLine& l : gap) EXPECT_TRUE(l.segments.empty());
    const std::vector<IsoLine> saddle = contour_lines(Grid{-92.0f, -88.0f, -88.0f, -92.0f}, 2, 2);
    EXPECT_EQ(saddle[4].segments.size(), 2u);
    EXPECT_EQ(contour_lines(Grid(3, -70.0f), 3, 1)[2].segments.size(), 0u);
}

TEST(HeatmapHints, Placement) {
    const std::int32_t t = -80;
    // Good at (0, 0) and (1, 0); weak samples near the second.
    const std::vector<Sample> samples{{std::nullopt, 0, 0, -74},   {std::nullopt, 1, 0, -60},
                                      {std::nullopt, 1, 0.5, -85}, {std::nullopt, 1, 0.625, -90},
                                      {std::nullopt, 0.5, 0, -80}, {std::nullopt, 0.2, 0, -81}};
    const std::vector<RepeaterHint> hints = repeater_hints(samples, t, 1, 0.05);
    // Sample 2 → 40 % from (1, 0): (1, 0.2). Sample 3 → (1, 0.25), within 0.05 of the first: none.
    // Sample 4 is at the threshold: neither weak nor good. Sample 5 → from (0, 0): (0.08, 0).
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0], (RepeaterHint{1, 0.2, 2}));
    EXPECT_NEAR(hints[1].x, 0.08, 1e-12);
    EXPECT_EQ(hints[1].sample, 5u);
    // Only weak samples: nothing.
    EXPECT_TRUE(repeater_hints(std::vector<Sample>{{std::nullopt, 0, 0, -90}}, t, 1, 0.05).empty());
    // A sample at threshold + 6 is good.
    EXPECT_EQ(repeater_hints(std::vector<Sample>{{std::nullopt, 0, 0, -74}, {std::nullopt, 1, 0, -81}}, t, 1, 0.05).size(), 1u);
}

}  // namespace
