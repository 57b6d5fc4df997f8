// The sheet's frame among the walls: a double line along the sheet's edges is no wall, a hall of
// four walls that fills the sheet is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "planer/walls/vecwalls.h"
#include "support/plan_drawing.h"

namespace {

namespace vw = razad_planer::vecwalls;
using vw::Point;

// An A4 landscape sheet being drawn with the pen 0.5: every line and box one path object.
struct Sheet {
    vw::VecPage page;
    Sheet() { page.width = 842, page.height = 595; }
    Sheet& line(Point a, Point b, double pen = 0.5) {
        page.segs.push_back({a, b, pen, key(), {0, 0, 0}});
        return *this;
    }
    Sheet& box(double x0, double y0, double x1, double y1, double pen = 0.5) {
        const std::uint32_t k = key();
        const Point c[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 4; ++i) page.segs.push_back({c[i], c[(i + 1) % 4], pen, k, {0, 0, 0}});
        return *this;
    }
    std::uint32_t key() const { return static_cast<std::uint32_t>(page.segs.size()); }
    // A room or hall of four walls `t` thick: the outline of their outer faces and that of their
    // inner faces, each one path, as a CAD program draws a closed ring of walls.
    Sheet& hall(double x0, double y0, double x1, double y1, double t) {
        return box(x0, y0, x1, y1).box(x0 + t, y0 + t, x1 - t, y1 - t);
    }
    // A hall whose outer faces are `share` of the sheet's width and height, in its middle.
    Sheet& hall(double share, double t) {
        const double mx = page.width * (1 - share) / 2, my = page.height * (1 - share) / 2;
        return hall(mx, my, page.width - mx, page.height - my, t);
    }
    // The double line of a frame, `m` and `m` + 4 from the sheet's edges.
    Sheet& frame(double m) {
        return box(m, m, page.width - m, page.height - m).box(m + 4, m + 4, page.width - m - 4, page.height - m - 4);
    }
    // A title block against the inner line of the frame `m` from the edges, in the lower right
    // corner: `rows` rows 14 high with a label and a value each, a column line after the labels.
    Sheet& title(double m, int rows) {
        const double x1 = page.width - m - 4, y1 = page.height - m - 4, x0 = x1 - 260, y0 = y1 - 14 * rows;
        box(x0, y0, x1, y1).line({x0 + 70, y0}, {x0 + 70, y1});
        for (int r = 0; r < rows; ++r) {
            if (r > 0) line({x0, y0 + 14 * r}, {x1, y0 + 14 * r});
            page.texts.push_back({x0 + 4, y0 + 14 * r + 4, x0 + 40, y0 + 14 * r + 10});
            page.texts.push_back({x0 + 74, y0 + 14 * r + 3, x0 + 150, y0 + 14 * r + 11});
        }
        return *this;
    }
    // A sheet plotted small in the middle of the page, from (x0, y0) to (x1, y1): the double line of
    // its frame 8 apart, the outer with the 0.25 pen, the inner with the 0.7 pen, and against the
    // inner one in the lower right corner a title block 100 wide of `rows` rows 8 high with a label
    // and a value each, drawn with the 0.5 pen, its bottom and right side over the frame's line.
    Sheet& plotted(double x0, double y0, double x1, double y1, int rows) {
        box(x0, y0, x1, y1, 0.25).box(x0 + 8, y0 + 8, x1 - 8, y1 - 8, 0.7);
        const double tx1 = x1 - 8, ty1 = y1 - 8, tx0 = tx1 - 100, ty0 = ty1 - 8 * rows;
        box(tx0, ty0, tx1, ty1).line({tx0 + 30, ty0}, {tx0 + 30, ty1}, 0.25);
        for (int r = 0; r < rows; ++r) {
            if (r > 0) line({tx0, ty0 + 8 * r}, {tx1, ty0 + 8 * r}, 0.25);
            page.texts.push_back({tx0 + 2, ty0 + 8 * r + 2, tx0 + 20, ty0 + 8 * r + 6});
            page.texts.push_back({tx0 + 32, ty0 + 8 * r + 2, tx0 + 80, ty0 + 8 * r + 6});
        }
        return *this;
    }
    // Lettering drawn as line work at 1:100, one path per letter `size` m high, reading from `at`
    // along the page, or with `down` down it, the letters' feet to the left (as on a sheet turned by a
    // quarter).
    Sheet& letters(const std::string& text, Point at, double size, double pen, bool down = false) {
        const double m = 72 / 0.0254 / 100;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::uint32_t k = key();
            const double on = 0.8 * size * m * static_cast<double>(i);
            auto to = [&](const std::pair<double, double>& g) {
                const double along = on + g.first * size * m, foot = g.second * size * m;
                return down ? Point{at.x - foot, at.y + along} : Point{at.x + along, at.y + foot};
            };
            for (const plan_drawing::Polyline& line : plan_drawing::glyph(text[i]))
                for (std::size_t j = 1; j < line.size(); ++j)
                    page.segs.push_back({to(line[j - 1]), to(line[j]), pen, k, {0, 0, 0}});
        }
        return *this;
    }
    // A title block of three rows 0.36 m high and 4.1 m long at 1:100 against the inner line of the
    // frame `m` from the edges, in the lower right corner, its labels and values written as line work.
    Sheet& lettered_title(double m) {
        const double u = 72 / 0.0254 / 100, rh = 0.36 * u, x1 = page.width - m - 4, y1 = page.height - m - 4,
                     x0 = x1 - 4.1 * u, y0 = y1 - 3 * rh, split = x0 + 0.3 * 4.1 * u;
        box(x0, y0, x1, y1).line({split, y0}, {split, y1}, 0.25);
        const char* cells[3][2] = {{"PLAN", "GRUNDRISS EG"}, {"MASSSTAB", "1:100"}, {"DATUM", "12.3.2024"}};
        for (int r = 0; r < 3; ++r) {
            const double y = y0 + r * rh;
            if (r > 0) line({x0, y}, {x1, y}, 0.25);
            letters(cells[r][0], {x0 + 0.05 * u, y + 0.35 * rh}, 0.3 * 0.36, 0.25);
            letters(cells[r][1], {split + 0.08 * u, y + 0.25 * rh}, 0.45 * 0.36, 0.25);
        }
        return *this;
    }
    // The sheet of a plan at 1:100 plotted small in the page, from (x0, y0) to (x1, y1), turned by a
    // quarter: the double line of its frame 0.4 m apart (the outer with the 0.25 pen, the inner with
    // the 0.7 pen), and against the inner one in the lower left corner a title block 2.5 m long of
    // four columns 0.33 m wide, each with a label and a value written down the page as line work.
    Sheet& plotted_turned(double x0, double y0, double x1, double y1) {
        const double m = 72 / 0.0254 / 100, f = 0.4 * m, w = 0.33 * m, l = 2.5 * m;
        box(x0, y0, x1, y1, 0.25).box(x0 + f, y0 + f, x1 - f, y1 - f, 0.7);
        const double tx0 = x0 + f, ty1 = y1 - f, ty0 = ty1 - l, split = ty0 + 0.3 * l;
        box(tx0, ty0, tx0 + 4 * w, ty1).line({tx0, split}, {tx0 + 4 * w, split}, 0.25);
        const char* cells[4][2] = {
            {"NUMMER", "2.14"}, {"DATUM", "12.3.2024"}, {"MASSSTAB", "1:100"}, {"PLAN", "GRUNDRISS EG"}};
        for (int c = 0; c < 4; ++c) {
            const double right = tx0 + (c + 1) * w;
            if (c < 3) line({right, ty0}, {right, ty1}, 0.25);
            letters(cells[c][0], {right - 0.35 * w, ty0 + 0.05 * m}, 0.1, 0.25, true);
            letters(cells[c][1], {right - 0.25 * w, split + 0.08 * m}, 0.15, 0.35, true);
        }
        return *this;
    }
};

// The recognised walls as "x0,y0-x1,y1" of their centre lines, rounded, in order.
std::vector<std::string> walls(const Sheet& s) {
    std::vector<std::string> out;
    for (const vw::Candidate& c : vw::detect(s.page)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f,%.0f-%.0f,%.0f", std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y),
                      std::max(c.a.x, c.b.x), std::max(c.a.y, c.b.y));
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A frame is single lines along the sheet's edges, a wall has two faces: the inner one between the
// walls that cross its ends, shorter than its outer one. A hall whose outer faces run along 80 % of
// the sheet, with nothing drawn beyond them, keeps its four walls; a double frame around a room,
// with a title block in its corner, goes, and the room stays, also where the sheet is plotted
// smaller than the page.
TEST(VecFrame, AHallFillingTheSheetIsNoFrameButADoubleLineAroundIt) {
    // The centre lines where the faces of a wall run side by side: of the hall (8.5 thick, outer
    // faces from (84.2, 59.5) to (757.8, 535.5)) and of a room (6 thick).
    const std::vector<std::string> hall = {"754,68-754,527", "88,68-88,527", "93,531-749,531", "93,64-749,64"};
    const std::vector<std::string> room = {"303,206-303,389", "306,203-536,203", "306,392-536,392",
                                           "539,206-539,389"};
    struct Case {
        const char* name;
        std::function<void(Sheet&)> draw;
        std::vector<std::string> walls;
    } cases[] = {
        {"a hall whose outer faces run along 80 % of the sheet", [](Sheet& s) { s.hall(0.8, 8.5); }, hall},
        {"the hall inside a frame", [](Sheet& s) { s.hall(0.8, 8.5).frame(14).title(14, 2); }, hall},
        {"a room inside a frame with a title block",
         [](Sheet& s) { s.hall(300, 200, 542, 395, 6).frame(28).title(28, 4); }, room},
        {"a frame alone", [](Sheet& s) { s.frame(28); }, {}},
        {"a room inside a frame with a title block whose labels and values are written as line work: the letters "
         "left standing between the lines of a row pair with them",
         [](Sheet& s) { s.hall(300, 200, 542, 395, 6).frame(28).lettered_title(28); }, room},
        {"a room inside a frame with a title block, the sheet plotted in the middle of a page three times its "
         "size: the title block's sides drawn over the frame's inner line pair with its outer line, stretches "
         "of a double line running on beyond them",
         [](Sheet& s) { s.hall(300, 200, 542, 395, 6).plotted(270, 170, 572, 460, 4); }, room},
        {"the same sheet turned by a quarter, its title block in the lower left corner written down the page "
         "as line work: the strokes of the letters standing in a column pair with the block's lines and with "
         "one another",
         [](Sheet& s) { s.hall(300, 200, 542, 395, 6).plotted_turned(200, 150, 572, 460); }, room},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s;
        c.draw(s);
        EXPECT_EQ(walls(s), c.walls);
    }
}
