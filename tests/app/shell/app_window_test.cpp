/*
 * Checks how a window's geometry is remembered and used again: track_window updates it from what a
 * frame reports, and start_geometry turns a stored one and the monitors' areas into a usable
 * start. Position, size and the maximised flag are judged separately, so a position off the
 * monitors does not cost the stored size. An optional without a value means that nothing is stored
 * or remembered yet.
 */
#include "app/shell/app_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace veriroz_razad::app;

namespace {

// NaN compares false with every number, so a check that rejects values below or above a bound
// would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity is not treated as a very large size: it leads to the default 1280 x 820, whereas a
// finite 1e9 is reduced to the monitor.
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(WindowGeometry, StartFromTheStoredGeometry) {
    const std::vector<Area> one{{0, 0, 1600, 1000}};
    // Areas are x, y, width and height, so the second monitor spans x 1600 to 4160 and y -200 to
    // 1200. That makes the stored y of -40 a valid position there.
    const std::vector<Area> two{{0, 0, 1600, 1000}, {1600, -200, 2560, 1400}};
    using Pos = std::optional<std::array<int, 2>>;
    const struct {
        const char* what;
        std::optional<Geometry> stored;
        std::vector<Area> areas;
        // At least 960 x 600 and at most the area of the monitor that holds the position; 1280 x
        // 820 if the stored size is unusable or no monitor is known.
        int w, h;
        Pos pos;
        bool maximised;
    } cases[] = {
        {"nothing stored", std::nullopt, one, 1280, 820, {}, false},
        {"stored and inside", Geometry{100, 50, 1400, 900, 0}, one, 1400, 900, Pos{{100, 50}}, false},
        {"left of the bounds", Geometry{-250, 50, 1400, 900, 0}, one, 1400, 900, {}, false},
        {"below the bounds", Geometry{100, 4000, 1400, 900, 0}, one, 1400, 900, {}, false},
        {"position not a number", Geometry{kNaN, 50, 1400, 900, 0}, one, 1400, 900, {}, false},
        {"maximised above one half", Geometry{100, 50, 1400, 900, 0.6f}, one, 1400, 900, Pos{{100, 50}}, true},
        {"one half is not maximised", Geometry{100, 50, 1400, 900, 0.5f}, one, 1400, 900, Pos{{100, 50}}, false},
        {"on the second monitor", Geometry{2000, -40, 2400, 1300, 0}, two, 2400, 1300, Pos{{2000, -40}}, false},
        {"inside the bounds but on no monitor", Geometry{5000, 3000, 1400, 900, 0}, one, 1400, 900, {}, false},
        {"huge size fits the work area", Geometry{10, 10, 1e9f, 3e8f, 0}, one, 1600, 1000, Pos{{10, 10}}, false},
        {"huge size on the second monitor", Geometry{1700, 0, 1e9f, 1e9f, 0}, two, 2560, 1400, Pos{{1700, 0}},
         false},
        {"infinite size", Geometry{10, 10, kInf, 900, 0}, one, 1280, 820, Pos{{10, 10}}, false},
        {"negative size", Geometry{10, 10, -5, 900, 0}, one, 1280, 820, Pos{{10, 10}}, false},
        {"tiny size gets the minimum", Geometry{10, 10, 20, 30, 0}, one, 960, 600, Pos{{10, 10}}, false},
        {"no monitor known", Geometry{100, 50, 1400, 900, 0}, {}, 1280, 820, {}, false},
    };
    for (const auto& c : cases) {
        StartGeometry g = start_geometry(c.stored, c.areas);
        EXPECT_EQ(g.width, c.w) << c.what;
        EXPECT_EQ(g.height, c.h) << c.what;
        EXPECT_EQ(g.position, c.pos) << c.what;
        EXPECT_EQ(g.maximised, c.maximised) << c.what;
    }
}

TEST(WindowGeometry, RememberedEveryFrame) {
    std::optional<Geometry> window;
    Viewport maximised{false, true, Area{0, 0, 1600, 1000}, Area{0, 0, 1600, 1000}};
    track_window(window, maximised);
    EXPECT_EQ(window, std::nullopt);  // started maximised: nothing to remember yet

    // The position comes from the outer rectangle (90, 40) but the size from the inner one (1400 x
    // 900); the outer 1420 x 940 is not stored.
    track_window(window, {false, false, Area{90, 40, 1420, 940}, Area{100, 70, 1400, 900}});
    EXPECT_EQ(window, (Geometry{90, 40, 1400, 900, 0}));
    track_window(window, maximised);
    EXPECT_EQ(window, (Geometry{90, 40, 1400, 900, 1}));  // the normal geometry stays
    track_window(window, {true, false, Area{0, 0, 1, 1}, Area{0, 0, 1, 1}});
    EXPECT_EQ(window, (Geometry{90, 40, 1400, 900, 1}));  // minimised: unchanged
    // Without the outer rectangle even the flag stays 1, although this viewport is not maximised.
    track_window(window, {false, false, std::nullopt, Area{0, 0, 1, 1}});
    EXPECT_EQ(window, (Geometry{90, 40, 1400, 900, 1}));  // outer rectangle unknown
}
