#pragma once
// Geometry shared by the benchmark set's drawing and scoring.
#include "support/plan_bench.h"

namespace razad_test::plan_bench {

// A segment's unit direction and length.
struct Dir {
    double ux = 1, uy = 0, len = 0;
};
inline Dir dir_of(const Seg& s) {
    const double l = s.length();
    if (l < 1e-12) return {1, 0, 0};
    return {(s.x2 - s.x1) / l, (s.y2 - s.y1) / l, l};
}

}  // namespace razad_test::plan_bench
