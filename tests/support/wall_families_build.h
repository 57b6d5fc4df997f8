#pragma once
// The drawing kit of the wall families: the seed's random numbers, walls as lines of a layout
// (their bodies, outlines and truth), and the ink of furniture, symbols and lettering.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/wall_families.h"

namespace razad_test::wall_families::build {

// A length rounded to 10 µm, so that faces computed in two ways meet exactly.
inline double snap(double v) { return std::round(v * 1e5) / 1e5; }
std::string num(double v, int decimals = 2);

// The seed's numbers (splitmix64): the same on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    int between(int lo, int hi);  // lo…hi, each as likely
    // One of lo, lo + step, …, hi, each as likely.
    double grid(double lo, double hi, double step);
    bool chance(double p) { return unit() < p; }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }

private:
    std::uint64_t state_;
};

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// How a group of walls is drawn: the bodies' fill or hatch, and one outline around their union
// (each straight face its own path), or only the faces along a single wall (two lines).
struct Look {
    Body body = Body::Outline;
    double pen = 0.5;
    double hatch_pitch = 0;  // metres across the strokes
    double hatch_pen = 0.18;
    bool hatch_one_path = false;
    bool faces_only = false;
};

// A straight wall of the layout, axis-parallel: its centre line at `at` across, its body from
// `from` to `to` along, `t` thick. Walls of one `group` share one outline.
struct Line {
    bool vertical = false;
    double at = 0, from = 0, to = 0, t = 0;
    int group = 0;
    std::string what;
    bool free = false;  // standing free (a pier, a stub): a post when shorter than 4 thicknesses
    Box box() const;
    Pt point(double along, double across) const;
};

struct Gap {
    std::size_t line = 0;
    double from = 0, to = 0;
};

// The flat: its outer faces, the wall thickness and its four walls (lines of group 0).
struct Flat {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, t = 0;
    std::size_t top = 0, bottom = 0, left = 0, right = 0;
    double ix0() const { return x0 + t; }
    double iy0() const { return y0 + t; }
    double ix1() const { return x1 - t; }
    double iy1() const { return y1 - t; }
};

class Builder {
public:
    Builder(Family family, std::uint64_t seed);

    Rng rng;
    Drawing d;
    std::vector<Line> lines;
    std::vector<Gap> gaps;
    Look look;  // the flat's (and the family's walls' unless they say otherwise)
    Flat flat;

    // What the seed chose, in order.
    void note(const std::string& text) { notes_.push_back(text); }
    // Paper millimetres in sheet metres at the drawing's scale.
    double mm(double paper) const { return paper * d.scale / 1000; }

    // --- Ink ---
    Path& stroke(std::vector<Pt> pts, double pen, bool closed = false, double raster = 0);
    void fill(const Box& box, std::uint8_t grey, double pen = 0);
    // Strokes at 45° (rising to the right; `falling`: at 135°) `pitch` apart across them, on lines
    // of one pattern over the sheet, clipped to the box: each its own path or all in one.
    void hatch(const Box& box, double pitch, double pen, double raster, bool one_path, bool falling = false);
    // A quarter circle (or any arc) around `c` from angle a0 to a1 (radians, y down): one Bézier
    // curve per quarter, or a polyline of `segments`.
    void arc(Pt c, double r, double a0, double a1, double pen, int segments);
    // A text object, and lettering drawn as line work (each letter its own path).
    void text(const std::string& s, Pt at, double size, double stroke);
    void lettering(const std::string& s, Pt at, double size, double pen, double raster);
    // A word as a text object (`way` 0), line work (1) or both (2), by default as the seed says.
    void word(const std::string& s, Pt at, double size, double raster, int way = -1);
    static double text_width(const std::string& s, double size) { return (0.8 * static_cast<double>(s.size()) - 0.2) * size; }

    // --- Walls ---
    std::size_t add(Line line);
    void gap(std::size_t line, double from, double to) { gaps.push_back({line, snap(from), snap(to)}); }
    // The flat of outer walls at (x0, y0), of the seed's size (at most `max_w` × `max_h`) and
    // thickness (unless given), and the look of its walls.
    void make_flat(double x0, double y0, double max_w = 11, double max_h = 9, std::optional<double> thickness = std::nullopt);
    // Perhaps a window in an outer wall, clear of every wall meeting it or stopping short of it.
    void maybe_window();
    // A window in the gap (`from`, `to`) of a line: the gap, its symbol and its truth.
    void window(std::size_t line, double from, double to);
    // The bodies of the group's walls without their gaps, with `extra` boxes; filled or hatched as
    // the look says, then outlined.
    void draw_group(int group, const Look& look, const std::vector<Box>& extra = {});
    // The stretches of a line between the walls meeting it (or ending within `reach` of it) and its
    // gaps, as (from, to) along it.
    std::vector<std::pair<double, double>> pieces(std::size_t line, double reach = 0) const;
    // A door or window drawn in a gap of a line.
    void opening(std::size_t line, double from, double to, bool window, const std::string& what);
    // The walls' truth, the sheet (the ink with `margin` right and below), the page and the notes.
    Drawing finish(double margin);

private:
    std::vector<std::string> notes_;
    std::map<int, Body> bodies_;  // per group drawn, its walls' body
};

// The box of a text's letters, and of the ink drawn from path `paths` and text `texts` on.
Box text_box(const Text& t);
Box ink_bounds(const Drawing& d, std::size_t paths = 0, std::size_t texts = 0);

// The union outline of axis-parallel boxes: its straight edges, each as long as it runs on.
std::vector<std::array<Pt, 2>> outline(const std::vector<Box>& boxes);

// The families, each drawing into a builder with its flat; each gives the sheet's margin.
double parallel_walls(Builder& b);
double doors(Builder& b);
double piers(Builder& b);
double stubs(Builder& b);
double patterns(Builder& b);
double controls(Builder& b);
// The bitmap's pixels per metre and paper for the drawing of the family's (even) seed.
void choose_bitmap(Drawing& d, Family family, std::uint64_t seed);
// In a file of their own: plans of a drawing style each, as large as such plans are scanned.
double grey_walls(Builder& b);
double hatched_walls(Builder& b);

}  // namespace razad_test::wall_families::build
