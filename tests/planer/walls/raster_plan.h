#pragma once
// One drawn floor plan at 1 cm per pixel (28 × 20 m, 100 pixels per metre): solid outer walls
// 30 cm thick with a window, an inner wall of 12 cm with a door and its swing, a brick wall of
// 18 cm, a hatched wall of 24 cm, room names, a dimension line, furniture and specks.
#include "support/plan_drawing.h"

namespace plan_drawing {

// `k` scales the drawing (k = 1: 1 cm per pixel on a 2800 × 2000 sheet); the sheet may be larger.
inline Sheet drawn_plan(double k = 1, std::uint32_t width = 0, std::uint32_t height = 0) {
    Sheet s(width ? width : static_cast<std::uint32_t>(2800 * k), height ? height : static_cast<std::uint32_t>(2000 * k));
    auto c = [k](double v) { return v * k; };
    auto r = [&](double x0, double y0, double x1, double y1) { s.rect_in(k, x0, y0, x1, y1); };
    // Outer walls, the top one broken by a window from x 700 to 900.
    r(200, 200, 700, 230);
    r(900, 200, 2600, 230);
    r(200, 1770, 2600, 1800);
    r(200, 200, 230, 1800);
    r(2570, 200, 2600, 1800);
    // The window's three lines stop short of the jambs.
    for (double y : {203.0, 215.0, 227.0}) s.line(c(712), c(y), c(888), c(y), c(2));
    // Inner wall of 12 cm with a door from y 800 to 890, hinged at its top right corner: the open
    // leaf and its swing to the far jamb.
    r(1200, 230, 1212, 800);
    r(1200, 890, 1212, 1770);
    s.line(c(1212), c(800), c(1302), c(800), c(2));
    s.arc(c(1212), c(800), c(90), 0, std::numbers::pi / 2, c(2));
    // A brick wall of 18 cm on the left.
    r(230, 600, 1200, 618);
    // A hatched wall of 24 cm on the right: a heavy outline and bold stripes rising to the right.
    s.outline(c(1212), c(1100), c(2570), c(1124), c(6));
    s.stripes(std::lround(c(1212)), std::lround(c(1100)), std::lround(c(2570)), std::lround(c(1124)), 1, -1, c(12), c(8.5));
    // Room names, a dimension line with ticks below the plan, furniture and specks.
    s.text(c(400), c(350), 6, c(40), 30);
    s.text(c(1500), c(400), 5, c(40), 30);
    s.text(c(1500), c(1300), 7, c(30), 30);
    s.line(c(200), c(1880), c(2600), c(1880), c(1.5));
    for (double x : {200.0, 1200.0, 2600.0}) s.line(c(x - 10), c(1890), c(x + 10), c(1870), c(1.5));
    s.outline(c(1500), c(1400), c(1800), c(1600), c(2));
    s.outline(c(300), c(900), c(500), c(1300), c(2));
    s.arc(c(900), c(1300), c(80), 0, 2 * std::numbers::pi, c(2));
    s.speckle(static_cast<std::size_t>(4000 * k * k), 7);
    return s;
}

}  // namespace plan_drawing
