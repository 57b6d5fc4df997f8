#pragma once
// The canvas's own clipboard: copied walls and points, pasted at the same plan positions on the
// floor that is current when pasting.
#include <vector>

#include "shared/model.h"

namespace razad_planer {

struct Clip {
    std::vector<razad_shared::model::Wall> walls;
    std::vector<razad_shared::model::MeasurementPoint> points;
    bool empty() const { return walls.empty() && points.empty(); }
};

}  // namespace razad_planer
