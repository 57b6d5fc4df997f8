/*
 * Draws the sample floor plan in code and hands it out as PNG bytes. sample_plan_image works in
 * metres, converts them to pixels with one scale, and paints walls, furniture, dimension lines and
 * a legend onto a Canvas. Later shapes cover earlier ones, so the order of the drawing calls
 * matters: openings are cut into walls already painted. The shapes and the text come down to
 * Canvas::fill, which sets single pixels and drops those outside the image. sample_plan_png
 * encodes the picture once and keeps the result.
 */
#include "planer/editor/sample_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace razad_planer {

namespace image = razad_basis::image;

namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb kWhite{255, 255, 255}, kWall{55, 60, 68}, kLine{70, 70, 70}, kFurniture{236, 224, 200},
    kGlass{96, 160, 224}, kDim{30, 90, 170}, kText{40, 40, 40};

// A 5 × 7 pixel font for the few characters the drawing writes; each row's five bits from the left.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
// Canvas::text draws nothing for a character not listed here but still advances, which leaves a
// gap. A new label with other characters needs its glyphs added first.
constexpr Glyph kFont[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},   {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {30, 1, 1, 14, 1, 1, 30}},     {'4', {2, 6, 10, 18, 31, 2, 2}},  {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},    {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'.', {0, 0, 0, 0, 0, 12, 12}},   {'x', {0, 0, 17, 10, 4, 10, 17}},
    {'m', {0, 0, 26, 21, 21, 21, 21}},   {' ', {0, 0, 0, 0, 0, 0, 0}},     {'A', {14, 17, 17, 31, 17, 17, 17}},
    {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'F', {31, 16, 16, 30, 16, 16, 16}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
    {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},  {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'-', {0, 0, 0, 31, 0, 0, 0}},
};

class Canvas {
public:
    // 255 in all four bytes gives an opaque white sheet.
    Canvas() : img_{kSamplePlanW, kSamplePlanH, std::vector<std::uint8_t>(std::size_t{kSamplePlanW} * kSamplePlanH * 4, 255)} {}

    void set(int x, int y, Rgb c) {
        // Clipping happens here alone, so shapes may reach over the edge without checks of their
        // own.
        if (x < 0 || y < 0 || x >= static_cast<int>(img_.width) || y >= static_cast<int>(img_.height)) return;
        std::uint8_t* px = &img_.pixels[(static_cast<std::size_t>(y) * img_.width + static_cast<std::size_t>(x)) * 4];
        px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        // Both corners are included and may come in either order. Vertical text relies on that: at
        // scale 2 and y = 100 its first column runs from 100 to 99.
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) set(x, y, c);
    }
    // An outlined box with a fill.
    void box(int x0, int y0, int x1, int y1, Rgb fill_colour, Rgb outline, int width = 2) {
        // The outline is painted as a full box and the inside is then laid over it, leaving a
        // frame of the given width.
        fill(x0, y0, x1, y1, outline);
        fill(x0 + width, y0 + width, x1 - width, y1 - width, fill_colour);
    }
    // A wider line grows downwards from y, and in vline to the right from x.
    void hline(int x0, int x1, int y, Rgb c, int width = 1) { fill(x0, y, x1, y + width - 1, c); }
    void vline(int x, int y0, int y1, Rgb c, int width = 1) { fill(x, y0, x + width - 1, y1, c); }
    // Text at scale `s`; `vertical` writes it upwards, turned by 90°.
    void text(int x, int y, std::string_view t, Rgb c, int s = 2, bool vertical = false) {
        for (char ch : t) {
            const Glyph* g = nullptr;
            for (const Glyph& candidate : kFont)
                if (candidate.c == ch) g = &candidate;
            if (g)
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col) {
                        // The highest of the five bits, 16, is the left column and the lowest, 1,
                        // the right one.
                        if (!(g->rows[static_cast<std::size_t>(row)] & (16 >> col))) continue;
                        if (vertical)
                            fill(x + row * s, y - col * s, x + row * s + s - 1, y - col * s - s + 1, c);
                        else
                            fill(x + col * s, y + row * s, x + col * s + s - 1, y + row * s + s - 1, c);
                    }
            (vertical ? y : x) += vertical ? -6 * s : 6 * s;
        }
    }
    // Each character takes five columns and one of spacing; the spacing after the last one is
    // taken off. "3.00 m" at scale 2 is 6 * 12 - 2 = 70 pixels wide. An empty text would give -s.
    static int text_width(std::string_view t, int s = 2) { return static_cast<int>(t.size()) * 6 * s - s; }

    // Moves the pixels out, so it has to be the last use of the canvas.
    image::RgbaImage take() { return std::move(img_); }

private:
    image::RgbaImage img_;
};

// A dimension line between two positions along x (or y) with end ticks and its length in metres.
void dimension(Canvas& c, int from, int to, int at, double metres, bool vertical) {
    char label[32];
    // The length is written as passed in and is not measured from the pixels, so the caller must
    // keep both in agreement.
    std::snprintf(label, sizeof label, "%.2f m", metres);
    if (!vertical) {
        c.hline(from, to, at, kDim, 2);
        c.vline(from, at - 8, at + 9, kDim, 2);
        // The tick is two pixels wide and starts at to - 1, so that it ends exactly on the end of
        // the line.
        c.vline(to - 1, at - 8, at + 9, kDim, 2);
        c.text((from + to - Canvas::text_width(label)) / 2, at + 8, label, kDim);
    } else {
        c.vline(at, from, to, kDim, 2);
        c.hline(at - 8, at + 9, from, kDim, 2);
        c.hline(at - 8, at + 9, to - 1, kDim, 2);
        // Vertical text starts at its lower end, so half the label width is added to the middle
        // here where the horizontal case subtracts it.
        c.text(at - 20, (from + to + Canvas::text_width(label)) / 2, label, kDim, 2, true);
    }
}

}  // namespace

image::RgbaImage sample_plan_image() {
    Canvas c;
    // The room is 22 m wide from outer edge to outer edge, and all metre values use this scale.
    // use_sample_plan gives the floor a fixed width and crop for this picture, so a change to the
    // room's size or position has to be matched there.
    const double px_per_m = static_cast<double>(kSampleRoomPx) / 22.0;
    auto m = [&](double metres) { return static_cast<int>(std::lround(metres * px_per_m)); };
    const int left = kSampleRoomLeft, top = kSampleRoomTop;
    const int right = left + static_cast<int>(kSampleRoomPx), bottom = top + m(12);
    const int wall = m(0.3);

    // Outer walls with three windows in the top wall and a door in the bottom wall.
    c.fill(left, top, right - 1, top + wall, kWall);
    c.fill(left, bottom - wall, right - 1, bottom, kWall);
    c.fill(left, top, left + wall, bottom, kWall);
    c.fill(right - 1 - wall, top, right - 1, bottom, kWall);
    for (double at : {3.0, 9.5, 16.0}) {
        // The gap is cleared to white first and the two glass lines are drawn into it. Positions
        // count from the outer left edge: the first window spans 3.0 to 5.5 m, as its dimension
        // line states.
        c.fill(left + m(at), top, left + m(at + 2.5), top + wall, kWhite);
        c.hline(left + m(at), left + m(at + 2.5), top + wall / 3, kGlass, 2);
        c.hline(left + m(at), left + m(at + 2.5), top + 2 * wall / 3, kGlass, 2);
    }
    const int door = left + m(17.5), door_w = m(1.0);
    c.fill(door, bottom - wall, door + door_w, bottom, kWhite);
    // 46 dots, two degrees apart, form a quarter circle around the left end of the opening. The
    // sine is subtracted because y grows downwards, so the arc lies inside the room.
    for (int a = 0; a <= 90; a += 2) {  // the door's swing
        double r = a * 3.14159265358979 / 180;
        c.set(door + static_cast<int>(door_w * std::cos(r)), bottom - wall - static_cast<int>(door_w * std::sin(r)), kLine);
    }

    // Furniture: four tables with chairs, a row of cabinets, a sofa.
    auto at = [&](double x, double y) { return std::pair{left + wall + m(x), top + wall + m(y)}; };
    for (auto [tx, ty] : {std::pair{2.0, 3.0}, std::pair{6.0, 3.0}, std::pair{2.0, 7.0}, std::pair{6.0, 7.0}}) {
        auto [x, y] = at(tx, ty);
        c.box(x, y, x + m(1.6), y + m(0.8), kFurniture, kLine);
        // Two chairs on each long side, 0.1 m clear of the table: above, 0.55 - 0.45 m, and below,
        // 0.9 - 0.8 m. Offsets 0.2 and 0.95 leave 0.2 m to both table ends, since 0.95 + 0.45 =
        // 1.4 of 1.6 m.
        for (double cx : {0.2, 0.95}) {
            auto [sx, sy] = at(tx + cx, ty - 0.55);
            c.box(sx, sy, sx + m(0.45), sy + m(0.45), kWhite, kLine);
            auto [ux, uy] = at(tx + cx, ty + 0.9);
            c.box(ux, uy, ux + m(0.45), uy + m(0.45), kWhite, kLine);
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The step equals the cabinet width of 2.0 m, so the four stand side by side from 11.5 to
        // 19.5 m.
        auto [x, y] = at(11.5 + 2.0 * i, 0.1);
        c.box(x, y, x + m(2.0), y + m(0.6), kFurniture, kLine);
    }
    {
        auto [x, y] = at(13.0, 7.5);
        c.box(x, y, x + m(2.2), y + m(0.9), kFurniture, kLine);
        // The backrest, a strip 0.25 m deep drawn over the upper edge of the sofa.
        c.box(x, y, x + m(2.2), y + m(0.25), kFurniture, kLine);
    }

    // Dimension lines in metres: the whole width and height, and the windows.
    dimension(c, left, right, bottom + 34, 22.0, false);
    dimension(c, top, bottom, left - 28, 12.0, true);
    dimension(c, left, left + m(3.0), top - 30, 3.0, false);
    dimension(c, left + m(3.0), left + m(5.5), top - 30, 2.5, false);

    // The legend of furniture sizes, above and right of the room (outside the crop).
    const int lx = 900, ly = 40;
    c.box(lx, ly, lx + 400, ly + 250, kWhite, kLine);
    c.text(lx + 16, ly + 14, "MOEBEL", kText, 3);
    struct Row {
        const char* name;
        const char* size;
        double w, h;
    };
    // The size text and the numbers behind it are separate entries and must be changed together.
    // They repeat the measurements used for the furniture above.
    const Row rows[] = {{"TISCH", "1.60 x 0.80 m", 1.6, 0.8},
                        {"STUHL", "0.45 x 0.45 m", 0.45, 0.45},
                        {"SCHRANK", "2.00 x 0.60 m", 2.0, 0.6},
                        {"SOFA", "2.20 x 0.90 m", 2.2, 0.9}};
    int y = ly + 56;
    for (const Row& r : rows) {
        // The symbols are drawn at half the plan's scale, with 4 pixels added to the height.
        c.box(lx + 16, y, lx + 16 + m(r.w) / 2, y + m(r.h) / 2 + 4, kFurniture, kLine);
        c.text(lx + 80, y + 2, r.name, kText);
        c.text(lx + 220, y + 2, r.size, kText);
        y += 46;
    }
    c.text(40, 40, "MUSTERPLAN", kText, 4);
    return c.take();
}

const std::string& sample_plan_png() {
    // Initialised on the first call and kept until the program ends, so the returned reference
    // stays valid. A failed encoding is kept too, as an empty string, and is not tried again;
    // use_sample_plan reports that case.
    static const std::string png = [] {
        auto encoded = image::encode_png(sample_plan_image());
        return encoded ? std::move(encoded).value() : std::string();
    }();
    return png;
}

}  // namespace razad_planer
