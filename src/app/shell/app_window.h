#pragma once
// The window's geometry: where and how large the window opens, from the stored geometry and the
// monitors' work areas, and the geometry remembered in every frame for the next start.
#include <array>
#include <optional>
#include <vector>

namespace veriroz_razad::app {

// The stored geometry: outer x, outer y, inner width, inner height, maximised (1.0 or 0.0).
using Geometry = std::array<float, 5>;

inline constexpr int kDefaultWidth = 1280, kDefaultHeight = 820;
inline constexpr int kMinWidth = 960, kMinHeight = 600;

// A rectangle in screen pixels.
struct Area {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct StartGeometry {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    std::optional<std::array<int, 2>> position;  // outer position; none: the system places the window
    bool maximised = false;
};

// How the window opens. Without a stored geometry: 1280 × 820 where the system places it. With
// one: maximised when its fifth number is above 0.5; the position only when it lies inside
// -200 < x < 7000 and -50 < y < 4000 and inside the work area of a monitor; the size limited to
// the work area of that monitor (or of the first monitor, normally the primary one) and at least
// 960 × 600. A size that is not a finite positive number, or no known monitor, gives the default
// size: a damaged or foreign value never keeps the window from opening usably.
StartGeometry start_geometry(const std::optional<Geometry>& stored, const std::vector<Area>& work_areas);

// What the framework tells about the window in a frame.
struct Viewport {
    bool minimised = false;
    bool maximised = false;
    std::optional<Area> outer;  // with the frame
    std::optional<Area> inner;  // the drawing area
};

// Remembers the geometry of this frame in `window`: nothing while minimised; while maximised only
// the maximised mark (the last normal geometry stays); otherwise the outer position and the inner
// size, not maximised.
void track_window(std::optional<Geometry>& window, const Viewport& viewport);

}  // namespace veriroz_razad::app
