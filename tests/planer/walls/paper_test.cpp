// The paper and the ink of a plan picture, measured from the picture, and the picture evened out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "planer/walls/paper.h"
#include "support/plan_drawing.h"

using namespace razad_planer;
using plan_drawing::Sheet;

namespace {

constexpr std::uint32_t kW = 400, kH = 300;

// A small plan: walls of ink, a light gray filled wall and a room name, on white paper.
Sheet plan() {
    Sheet s(kW, kH);
    s.rect(20, 20, 380, 36);
    s.rect(20, 264, 380, 280);
    s.rect(20, 20, 36, 280);
    s.rect(364, 20, 380, 280);
    s.rect(200, 36, 212, 264, 170);
    s.text(60, 120, 5, 20, 3);
    return s;
}

// The plan as scanned: white mapped to `paper` and black to `ink`, the paper lighter by `light`
// on the left and darker by as much on the right, noise of spread `noise`.
Sheet scanned(Sheet s, double paper, double ink, double light = 0, double noise = 0) {
    std::mt19937 rng(5);
    std::normal_distribution<double> n(0, noise > 0 ? noise : 1);
    for (std::uint32_t y = 0; y < s.height; ++y)
        for (std::uint32_t x = 0; x < s.width; ++x) {
            std::uint8_t& p = s.gray[std::size_t{y} * s.width + x];
            const double lit = 1 + light * (1 - 2.0 * x / (s.width - 1)) / paper;
            const double v = (ink + (paper - ink) * p / 255.0) * lit + (noise > 0 ? n(rng) : 0);
            p = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
        }
    return s;
}

std::uint8_t at(const std::vector<std::uint8_t>& g, long x, long y) { return g[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)]; }

}  // namespace

TEST(Paper, TheLevelsAreMeasuredFromThePicture) {
    struct Case {
        std::string name;
        Sheet picture;
        double paper_left, paper_right, ink, noise;
    };
    const Case cases[] = {
        {"clean", plan(), 255, 255, 0, 0},
        {"grey paper, grey ink", scanned(plan(), 225, 25), 225, 225, 25, 0},
        {"uneven light", scanned(plan(), 230, 10, 15), 245, 215, 10, 0},
        {"noise", scanned(plan(), 215, 40, 0, 8), 215, 215, 40 - 2 * 8, 8},
    };
    for (const Case& c : cases) {
        const paper::Levels l = paper::measure(c.picture.gray, kW, kH);
        EXPECT_NEAR(l.paper_at(0, kH / 2.0), c.paper_left, 2) << c.name;
        EXPECT_NEAR(l.paper_at(kW - 1, kH / 2.0), c.paper_right, 2) << c.name;
        EXPECT_NEAR(l.ink, c.ink, 5) << c.name;
        EXPECT_NEAR(l.noise, c.noise, 1.5) << c.name;
    }
}

TEST(Paper, AScanIsEvenedOutToWhitePaperAndBlackInk) {
    for (const double light : {0.0, 15.0}) {
        Sheet s = scanned(plan(), 220, 30, light);
        paper::even_out(s.gray, kW, kH, paper::measure(s.gray, kW, kH));
        for (const long x : {5L, 100L, 300L, 395L}) EXPECT_GE(at(s.gray, x, 150), 252) << light;
        EXPECT_LE(at(s.gray, 28, 150), 8) << light;
        // The light gray wall stays gray: between the paper and the ink as it was drawn.
        EXPECT_NEAR(at(s.gray, 206, 150), 170, 4) << light;
    }
}

TEST(Paper, ADrawingAsAUserKnowsItStaysAsItIs) {
    // A clean drawing, and paper white enough with ink black enough: the rules read them as they are.
    for (const Sheet& s : {plan(), scanned(plan(), 246, 20, 0, 4)}) {
        std::vector<std::uint8_t> g = s.gray;
        const paper::Levels l = paper::measure(g, kW, kH);
        EXPECT_TRUE(l.clean());
        paper::even_out(g, kW, kH, l);
        EXPECT_EQ(g, s.gray);
    }
}

TEST(Paper, AGreyAreaIsNoPaper) {
    // A third of the sheet filled with a light gray: the paper is measured beside it.
    Sheet s = plan();
    s.rect(220, 40, 360, 260, 200);
    const paper::Levels l = paper::measure(scanned(s, 230, 20).gray, kW, kH);
    EXPECT_NEAR(l.paper_at(300, 150), 230, 2);
}

TEST(Paper, APictureWithoutPaperIsLeftAlone) {
    const std::vector<std::uint8_t> black(std::size_t{kW} * kH, 0);
    for (const auto& [gray, w, h] : {std::tuple{black, kW, kH}, std::tuple{black, 0u, 0u},
                                     std::tuple{std::vector<std::uint8_t>(10, 200), kW, kH}}) {
        const paper::Levels l = paper::measure(gray, w, h);
        std::vector<std::uint8_t> g = gray;
        paper::even_out(g, w, h, l);
        EXPECT_EQ(g, gray);
    }
}
