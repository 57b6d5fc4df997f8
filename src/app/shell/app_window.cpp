/*
 * Checks a remembered window geometry against the monitors at the start and updates it from each
 * viewport passed in afterwards.
 */
#include "app/shell/app_window.h"

#include <algorithm>
#include <cmath>

namespace veriroz_razad::app {

StartGeometry start_geometry(const std::optional<Geometry>& stored, const std::vector<Area>& work_areas) {
    StartGeometry g;
    if (!stored) return g;
    auto [x, y, w, h, m] = *stored;
    g.maximised = m > 0.5f;

    const Area* area = nullptr;
    // The bounds also reject NaN and infinity, so the casts to int are defined.
    if (x > -200 && x < 7000 && y > -50 && y < 4000)
        for (const Area& a : work_areas)
            if (a.contains(x, y)) {
                area = &a;
                g.position = std::array{static_cast<int>(x), static_cast<int>(y)};
                break;
            }
    if (!area && !work_areas.empty()) area = &work_areas.front();

    if (area && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
        // The inner max keeps clamp's upper limit from falling below its lower one: an area 800
        // wide gives the limits 960 and 960, so the width is 960.
        g.width = static_cast<int>(std::clamp(w, static_cast<float>(kMinWidth), std::max(area->w, float{kMinWidth})));
        g.height =
            static_cast<int>(std::clamp(h, static_cast<float>(kMinHeight), std::max(area->h, float{kMinHeight})));
    }
    return g;
}

void track_window(std::optional<Geometry>& window, const Viewport& v) {
    if (v.minimised) return;
    if (v.maximised) {
        // Without an earlier normal geometry there is nothing to mark, and window stays empty.
        if (window) (*window)[4] = 1.0f;
        return;
    }
    if (v.outer && v.inner) window = Geometry{v.outer->x, v.outer->y, v.inner->w, v.inner->h, 0.0f};
}

}  // namespace veriroz_razad::app
