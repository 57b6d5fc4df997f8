#include "support/cad_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

namespace razad_test {

namespace {

constexpr double kFormScale = 0.8;
constexpr double kFormShiftX = 10, kFormShiftY = 20;

struct Pt {
    double x = 0, y = 0;
};

// Writes drawing operators in display coordinates into the space where they are drawn.
class Drawing {
public:
    Drawing(const CadPlan& plan, const CadPlacement& placement) : plan_(plan), placement_(placement) {
        for (int k = 0; k < placement.forms; ++k) width_scale_ /= kFormScale;
    }

    // A display point in the drawing space: to the page's user space, then back through the forms.
    Pt map(Pt p) const {
        Pt u = placement_.rotate == 90 ? Pt{p.y, p.x} : Pt{p.x, plan_.height - p.y};
        for (int k = 0; k < placement_.forms; ++k) u = {(u.x - kFormShiftX) / kFormScale, (u.y - kFormShiftY) / kFormScale};
        return u;
    }
    std::string num(double v) const {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return buf;
    }
    std::string at(Pt p) const {
        const Pt u = map(p);
        return num(u.x) + " " + num(u.y);
    }
    void width(double w) { out += num(w * width_scale_) + " w "; }
    // A dash pattern of dash and gap lengths; none for solid lines.
    void dash(const std::vector<double>& pattern) {
        out += "[";
        for (const double v : pattern) out += num(v * width_scale_) + " ";
        out += "] 0 d ";
    }
    void stroke_colour(double r, double g, double b) { out += num(r) + " " + num(g) + " " + num(b) + " RG "; }
    void fill_colour(double r, double g, double b) { out += num(r) + " " + num(g) + " " + num(b) + " rg "; }
    void line(Pt a, Pt b) { out += at(a) + " m " + at(b) + " l S\n"; }
    void polygon(const std::vector<Pt>& pts, const char* op) {
        out += at(pts[0]) + " m ";
        for (std::size_t i = 1; i < pts.size(); ++i) out += at(pts[i]) + " l ";
        out += std::string("h ") + op + "\n";
    }
    void curve(Pt a, Pt c1, Pt c2, Pt b) { out += at(a) + " m " + at(c1) + " " + at(c2) + " " + at(b) + " c S\n"; }
    void text(Pt p, const std::string& s, double size, bool vertical = false) {
        const Pt u = map(p);
        if (vertical) {
            out += "BT /F1 " + num(size * width_scale_) + " Tf 0 1 -1 0 " + num(u.x) + " " + num(u.y) + " Tm (" + s +
                   ") Tj ET\n";
            return;
        }
        out += "BT /F1 " + num(size * width_scale_) + " Tf " + num(u.x) + " " + num(u.y) + " Td (" + s + ") Tj ET\n";
    }

    std::string out;

private:
    const CadPlan& plan_;
    const CadPlacement& placement_;
    double width_scale_ = 1;
};

// A wall's frame: start, unit direction, unit normal and length.
struct Frame {
    Pt a;
    Pt u, n;
    double length = 0;
    Pt at(double s, double off) const { return {a.x + s * u.x + off * n.x, a.y + s * u.y + off * n.y}; }
};

Frame frame(double x1, double y1, double x2, double y2) {
    const double l = std::hypot(x2 - x1, y2 - y1);
    const Pt u{(x2 - x1) / l, (y2 - y1) / l};
    return {{x1, y1}, u, {-u.y, u.x}, l};
}

// The part of the line through `p` along `dir` that lies inside the convex polygon; none when it
// misses it.
std::optional<std::array<Pt, 2>> clip(Pt p, Pt dir, const std::vector<Pt>& poly) {
    double t0 = -1e9, t1 = 1e9;
    // Orientation of the polygon, so that "inside" is the same side of every edge.
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const double sign = area > 0 ? 1 : -1;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
        // Inside: sign * cross(b - a, q - a) >= 0 for q = p + t dir.
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double c0 = sign * (ex * (p.y - a.y) - ey * (p.x - a.x));
        const double c1 = sign * (ex * dir.y - ey * dir.x);
        if (std::abs(c1) < 1e-12) {
            if (c0 < 0) return std::nullopt;
            continue;
        }
        const double t = -c0 / c1;
        if (c1 > 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t1 - t0 < 1e-6) return std::nullopt;
    return std::array<Pt, 2>{Pt{p.x + t0 * dir.x, p.y + t0 * dir.y}, Pt{p.x + t1 * dir.x, p.y + t1 * dir.y}};
}

// Black strokes at 45° (rising to the right on the page; falling: at 135°) `gap` apart inside the
// polygon, on lines x ± y = k · gap · √2 of the page, so that neighbouring walls continue one
// pattern.
void hatch45(Drawing& d, const std::vector<Pt>& poly, double gap, bool one_path, bool falling = false) {
    const double sy = falling ? -1 : 1;
    double lo = 1e18, hi = -1e18;
    for (const Pt& p : poly) lo = std::min(lo, p.x + sy * p.y), hi = std::max(hi, p.x + sy * p.y);
    const double step = gap * std::sqrt(2.0);
    d.stroke_colour(0, 0, 0);
    d.width(0.18);
    bool any = false;
    for (double k = std::ceil(lo / step) * step; k <= hi; k += step) {
        const auto seg = clip({k, 0}, {1, -sy}, poly);
        if (!seg) continue;
        d.out += d.at((*seg)[0]) + " m " + d.at((*seg)[1]) + " l ";
        if (!one_path) d.out += "S\n";
        any = true;
    }
    if (one_path && any) d.out += "S\n";
}

void draw_wall(Drawing& d, const CadWall& w) {
    const Frame f = frame(w.x1, w.y1, w.x2, w.y2);
    const double h = w.thickness / 2;
    const std::vector<Pt> band{f.at(0, -h), f.at(f.length, -h), f.at(f.length, h), f.at(0, h)};
    switch (w.style) {
        case CadWall::Style::DarkGrey:
            d.fill_colour(0.35, 0.35, 0.35);
            d.polygon(band, "f");
            break;
        case CadWall::Style::LightGrey:
            d.fill_colour(0.78, 0.78, 0.78);
            d.polygon(band, "f");
            break;
        case CadWall::Style::HatchStrokes:
        case CadWall::Style::HatchPath: hatch45(d, band, w.hatch_gap, w.style == CadWall::Style::HatchPath); break;
        case CadWall::Style::Filled:
            d.fill_colour(0, 150 / 255.0, 70 / 255.0);
            d.polygon(band, "f");
            return;
        case CadWall::Style::Stroke:
            d.stroke_colour(0, 0, 0);
            d.width(w.thickness);
            d.line(f.at(0, 0), f.at(f.length, 0));
            return;
        case CadWall::Style::Solid:
            d.fill_colour(0.15, 0.15, 0.15);
            d.polygon(band, "f");
            break;
        case CadWall::Style::Hatched:
            // Hatch at 135 degrees in red, one stroke every 3 points, inside the band.
            d.stroke_colour(222 / 255.0, 64 / 255.0, 40 / 255.0);
            d.width(0.25);
            // One path object of many sub-paths, as drawing programs write a hatch.
            if (1 + w.thickness > f.length - 1) break;
            for (double s = 1; s + w.thickness <= f.length - 1; s += 3) {
                // Of the two diagonals across the band, the one running to the upper right.
                Pt p = f.at(s, h), q = f.at(s + w.thickness, -h);
                if ((q.x - p.x) * (q.y - p.y) > 0) p = f.at(s, -h), q = f.at(s + w.thickness, h);
                d.out += d.at(p) + " m " + d.at(q) + " l ";
            }
            d.out += "S\n";
            break;
        case CadWall::Style::Outline: break;
    }
    if (!w.faces) return;
    // The two faces, open at the ends as where walls join.
    d.stroke_colour(0, 0, 0);
    d.width(0.5);
    d.line(band[0], band[1]);
    d.line(band[3], band[2]);
}

void draw_piece(Drawing& d, const CadPiece& p) {
    if (p.points.size() < 3) return;
    std::vector<Pt> poly;
    for (const auto& q : p.points) poly.push_back({q[0], q[1]});
    const bool filled = p.fill != CadPiece::Fill::None, outlined = p.pen > 0;
    if (filled) {
        const double g = p.fill == CadPiece::Fill::Black ? 0.15 : p.fill == CadPiece::Fill::DarkGrey ? 0.35 : 0.78;
        d.fill_colour(g, g, g);
    }
    if (outlined) {
        d.stroke_colour(0, 0, 0);
        d.width(p.pen);
    }
    // Fill and outline in one path, as exports write a filled wall.
    if (filled || outlined) d.polygon(poly, filled && outlined ? "B" : filled ? "f" : "S");
    if (p.hatch_gap <= 0) return;
    if (p.hatch_rising) hatch45(d, poly, p.hatch_gap, p.hatch_one_path);
    if (p.hatch_falling) hatch45(d, poly, p.hatch_gap, p.hatch_one_path, true);
}

void draw_opening(Drawing& d, const CadOpening& o) {
    const Frame f = frame(o.x1, o.y1, o.x2, o.y2);
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    switch (o.kind) {
        case CadOpening::Kind::Window:
            d.line(f.at(0, -0.5), f.at(f.length, -0.5));
            d.line(f.at(0, 0.5), f.at(f.length, 0.5));
            return;
        case CadOpening::Kind::WindowThree:
        case CadOpening::Kind::WindowFaces: {
            const double out = o.kind == CadOpening::Kind::WindowFaces ? o.thickness / 2 : o.thickness / 3;
            for (const double off : {-out, 0.0, out}) d.line(f.at(0, off), f.at(f.length, off));
            if (o.jambs)
                for (const double s : {0.0, f.length}) d.line(f.at(s, -o.thickness / 2), f.at(s, o.thickness / 2));
            return;
        }
        case CadOpening::Kind::SlidingDoor: {
            // Two panels of 55 % of the gap and a third of the wall's thickness, one on each side of
            // the centre line, overlapping in the middle.
            const double p = o.thickness / 3, l = f.length * 0.55;
            d.polygon({f.at(0, -p), f.at(l, -p), f.at(l, 0), f.at(0, 0)}, "S");
            d.polygon({f.at(f.length - l, 0), f.at(f.length, 0), f.at(f.length, p), f.at(f.length - l, p)}, "S");
            return;
        }
        case CadOpening::Kind::Door:
        case CadOpening::Kind::DoubleDoor: break;
    }
    // A leaf from the hinge at one jamb, swinging as a quarter circle to the face at the far end
    // (the leaf or the arc may be left out).
    const double side = o.other_side ? 1 : -1, face = side * o.thickness / 2;
    auto leaf = [&](double hinge_s, double dir, double r) {
        const double k = 0.5523 * r;
        const Pt hinge = f.at(hinge_s, face), open = f.at(hinge_s, face + side * r), shut = f.at(hinge_s + dir * r, face);
        if (o.leaf) d.line(hinge, open);
        if (!o.arc) return;
        if (o.arc_segments <= 0) {
            d.curve(open, f.at(hinge_s + dir * k, face + side * r), f.at(hinge_s + dir * r, face + side * k), shut);
            return;
        }
        // The quarter arc as a polyline, as some programs export arcs.
        std::string path = d.at(open) + " m ";
        for (int i = 1; i <= o.arc_segments; ++i) {
            const double a = 1.5707963267948966 * i / o.arc_segments;
            path += d.at(f.at(hinge_s + dir * r * std::sin(a), face + side * r * std::cos(a))) + " l ";
        }
        d.out += path + "S\n";
    };
    if (o.kind == CadOpening::Kind::DoubleDoor) {
        leaf(0, 1, f.length / 2);
        leaf(f.length, -1, f.length / 2);
        return;
    }
    if (o.hinge_at_end) leaf(f.length, -1, f.length);
    else leaf(0, 1, f.length);
}

void draw_chain(Drawing& d, const CadDimension& c) {
    if (c.stops.size() < 2) return;
    // (along, across) to the page.
    auto pt = [&](double along, double across) { return c.horizontal ? Pt{along, across} : Pt{across, along}; };
    const double dir = c.at >= c.from ? 1 : -1, over = 2;
    const double first = c.stops.front(), last = c.stops.back();
    d.stroke_colour(0, 0, 0);
    d.width(0.18);
    d.line(pt(first - over, c.at), pt(last + over, c.at));
    for (const double s : c.stops) d.line(pt(s, c.from), pt(s, c.at + dir * over));
    d.width(0.5);
    for (const double s : c.stops) {
        const Pt a = pt(s - 1.5, c.at + 1.5), b = pt(s + 1.5, c.at - 1.5);
        // Ticks slant the same way on the page whichever way the chain runs.
        if (c.horizontal) d.line(a, b);
        else d.line({a.x, b.y}, {b.x, a.y});
    }
    d.fill_colour(0, 0, 0);
    for (std::size_t i = 0; i + 1 < c.stops.size() && i < c.figures.size(); ++i) {
        const double mid = (c.stops[i] + c.stops[i + 1]) / 2, w = c.figures[i].size() * c.size * 0.5;
        if (c.horizontal) d.text({mid - w / 2, c.at - 1.5}, c.figures[i], c.size);
        else d.text({c.at - 1.5, mid + w / 2}, c.figures[i], c.size, true);
    }
}

void draw_frame(Drawing& d, const CadPlan& plan, double m) {
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    d.polygon({{m, m}, {plan.width - m, m}, {plan.width - m, plan.height - m}, {m, plan.height - m}}, "S");
    const double n = m + 4;
    d.width(0.7);
    d.polygon({{n, n}, {plan.width - n, n}, {plan.width - n, plan.height - n}, {n, plan.height - n}}, "S");
}

// The title block of cells: a label column and a value column, one row per entry.
void draw_title_rows(Drawing& d, const CadPlan& plan) {
    std::vector<std::array<std::string, 2>> rows = plan.title_rows;
    if (plan.title_scale) rows.push_back({"Massstab", *plan.title_scale});
    const double inset = plan.frame ? *plan.frame + 4 : 20, row = 14, w = 260, split = 70;
    const double x1 = plan.width - inset, x0 = x1 - w, y1 = plan.height - inset, y0 = y1 - row * rows.size();
    d.stroke_colour(0, 0, 0);
    d.width(0.5);
    d.polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, "S");
    d.width(0.25);
    for (std::size_t i = 1; i < rows.size(); ++i) d.line({x0, y0 + row * i}, {x1, y0 + row * i});
    d.line({x0 + split, y0}, {x0 + split, y1});
    d.fill_colour(0, 0, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        d.text({x0 + 4, y0 + row * (i + 1) - 4}, rows[i][0], 6);
        d.text({x0 + split + 4, y0 + row * (i + 1) - 3.5}, rows[i][1], 8);
    }
}

void draw_stair(Drawing& d, const CadStair& s) {
    const bool along_x = std::abs(s.x1 - s.x0) >= std::abs(s.y1 - s.y0);
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    d.polygon({{s.x0, s.y0}, {s.x1, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}}, "S");
    for (int i = 1; i < s.treads; ++i) {
        const double t = static_cast<double>(i) / s.treads;
        if (along_x) d.line({s.x0 + (s.x1 - s.x0) * t, s.y0}, {s.x0 + (s.x1 - s.x0) * t, s.y1});
        else d.line({s.x0, s.y0 + (s.y1 - s.y0) * t}, {s.x1, s.y0 + (s.y1 - s.y0) * t});
    }
    // The walking line up the middle with its arrow at the top.
    const double cx = (s.x0 + s.x1) / 2, cy = (s.y0 + s.y1) / 2;
    const Pt a = along_x ? Pt{s.x0, cy} : Pt{cx, s.y0}, b = along_x ? Pt{s.x1, cy} : Pt{cx, s.y1};
    d.line(a, b);
    const double h = std::min(std::abs(s.x1 - s.x0), std::abs(s.y1 - s.y0)) * 0.2;
    const double ux = along_x ? (s.x1 > s.x0 ? 1 : -1) : 0, uy = along_x ? 0 : (s.y1 > s.y0 ? 1 : -1);
    d.line(b, {b.x - ux * h - uy * h * 0.6, b.y - uy * h - ux * h * 0.6});
    d.line(b, {b.x - ux * h + uy * h * 0.6, b.y - uy * h + ux * h * 0.6});
}

void draw_circle(Drawing& d, const std::array<double, 3>& c) {
    const double x = c[0], y = c[1], r = c[2], k = 0.5523 * r;
    d.out += d.at({x + r, y}) + " m " + d.at({x + r, y + k}) + " " + d.at({x + k, y + r}) + " " + d.at({x, y + r}) + " c " +
             d.at({x - k, y + r}) + " " + d.at({x - r, y + k}) + " " + d.at({x - r, y}) + " c " + d.at({x - r, y - k}) +
             " " + d.at({x - k, y - r}) + " " + d.at({x, y - r}) + " c " + d.at({x + k, y - r}) + " " +
             d.at({x + r, y - k}) + " " + d.at({x + r, y}) + " c S\n";
}

// The axis from circle to circle: dash-dot with a pattern, or with each dash and dot a stroke of
// its own (in one path); the label centred in each circle.
void draw_axis(Drawing& d, const CadAxis& a) {
    const Frame f = frame(a.x1, a.y1, a.x2, a.y2);
    d.stroke_colour(0, 0, 0);
    d.width(0.18);
    const double dash = 12, gap = 2.5, dot = 0.8;
    if (a.dashed) {
        d.dash({dash, gap, dot, gap});
        d.line(f.at(0, 0), f.at(f.length, 0));
        d.dash({});
    } else {
        std::string path;
        for (double s = 0; s < f.length; s += dash + dot + 2 * gap) {
            path += d.at(f.at(s, 0)) + " m " + d.at(f.at(std::min(s + dash, f.length), 0)) + " l ";
            const double t = s + dash + gap;
            if (t + dot < f.length) path += d.at(f.at(t, 0)) + " m " + d.at(f.at(t + dot, 0)) + " l ";
        }
        d.out += path + "S\n";
    }
    const double size = a.radius * 1.1;
    for (const double s : {-a.radius, f.length + a.radius}) {
        const Pt c = f.at(s, 0);
        d.stroke_colour(0, 0, 0);
        d.width(0.25);
        draw_circle(d, {c.x, c.y, a.radius});
        d.fill_colour(0, 0, 0);
        d.text({c.x - a.label.size() * size * 0.28, c.y + size * 0.36}, a.label, size);
    }
}


// Letters as polylines on a grid 4 wide and 6 high (y down), "|" between polylines.
std::string_view glyph(char c) {
    switch (c) {
        case 'A': return "0,6 0,2 2,0 4,2 4,6|0,3 4,3";
        case 'B': return "0,6 0,0 3,0 4,1 4,2 3,3 0,3|3,3 4,4 4,5 3,6 0,6";
        case 'C': return "4,0 0,0 0,6 4,6";
        case 'D': return "0,0 3,0 4,1 4,5 3,6 0,6 0,0";
        case 'E': return "4,0 0,0 0,6 4,6|0,3 3,3";
        case 'F': return "4,0 0,0 0,6|0,3 3,3";
        case 'G': return "4,1 4,0 0,0 0,6 4,6 4,3 2,3";
        case 'H': return "0,0 0,6|4,0 4,6|0,3 4,3";
        case 'I': return "2,0 2,6|1,0 3,0|1,6 3,6";
        case 'J': return "4,0 4,6 0,6 0,4";
        case 'K': return "0,0 0,6|4,0 0,3 4,6";
        case 'L': return "0,0 0,6 4,6";
        case 'M': return "0,6 0,0 2,3 4,0 4,6";
        case 'N': return "0,6 0,0 4,6 4,0";
        case 'O': case 'Q': return "0,0 4,0 4,6 0,6 0,0";
        case 'P': return "0,6 0,0 4,0 4,3 0,3";
        case 'R': return "0,6 0,0 4,0 4,3 0,3 4,6";
        case 'S': case '5': return "4,0 0,0 0,3 4,3 4,6 0,6";
        case 'T': return "0,0 4,0|2,0 2,6";
        case 'U': return "0,0 0,6 4,6 4,0";
        case 'V': return "0,0 2,6 4,0";
        case 'W': return "0,0 1,6 2,3 3,6 4,0";
        case 'X': return "0,0 4,6|4,0 0,6";
        case 'Y': return "0,0 2,3 4,0|2,3 2,6";
        case 'Z': return "0,0 4,0 0,6 4,6";
        case '0': return "0,0 4,0 4,6 0,6 0,0|0,6 4,0";
        case '1': return "1,1 2,0 2,6";
        case '2': return "0,0 4,0 4,3 0,3 0,6 4,6";
        case '3': return "0,0 4,0 4,6 0,6|1,3 4,3";
        case '4': return "0,0 0,3 4,3|4,0 4,6";
        case '6': return "4,0 0,0 0,6 4,6 4,3 0,3";
        case '7': return "0,0 4,0 1,6";
        case '8': return "0,0 4,0 4,6 0,6 0,0|0,3 4,3";
        case '9': return "4,3 0,3 0,0 4,0 4,6 0,6";
        case '.': return "2,5.5 2,6";
        case ':': return "2,1.5 2,2|2,4.5 2,5";
        case '-': return "1,3 3,3";
        case '/': return "0,6 4,0";
        default: return "";
    }
}

// A line of lettering in line work: each letter one path, letters `size` high, 0.75 `size` apart.
void draw_line_text(Drawing& d, const CadText& t) {
    d.stroke_colour(0, 0, 0);
    d.width(std::max(0.2, t.size * 0.07));
    const double k = t.size / 6;
    double x = t.vertical ? t.y : t.x;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
        auto ch = static_cast<unsigned char>(t.text[i]);
        char c = static_cast<char>(std::toupper(ch));
        if (ch == 0xC3 && i + 1 < t.text.size()) {  // ü, é and the like in UTF-8: the bare letter
            const auto next = static_cast<unsigned char>(t.text[++i]);
            c = next == 0xBC || next == 0x9C ? 'U' : next == 0xA4 || next == 0x84 ? 'A' : next == 0xB6 ? 'O' : 'E';
        } else if (ch == 0xC2 && i + 1 < t.text.size()) {  // ²
            ++i;
            c = '2';
        }
        std::string path;
        std::string_view g = glyph(c);
        bool open = false;
        while (!g.empty()) {
            const std::size_t end = g.find_first_of(" |");
            const std::string_view pair = g.substr(0, end);
            const std::size_t comma = pair.find(',');
            const double gx = std::stod(std::string(pair.substr(0, comma))), gy = std::stod(std::string(pair.substr(comma + 1)));
            const Pt p = t.vertical ? Pt{t.x - t.size + gy * k, x - gx * k} : Pt{x + gx * k, t.y - t.size + gy * k};
            path += d.at(p) + (open ? " l " : " m ");
            open = true;
            if (end == std::string_view::npos) break;
            if (g[end] == '|') open = false;
            g = g.substr(end + 1);
        }
        if (!path.empty()) d.out += path + "S\n";
        x += t.vertical ? -t.size * 0.75 : t.size * 0.75;
    }
}

void draw_dimension(Drawing& d, const std::array<double, 3>& dim) {
    const double x0 = dim[0], x1 = dim[1], y = dim[2];
    d.stroke_colour(0, 0, 0);
    d.width(0.18);
    d.line({x0, y}, {x1, y});
    for (const double x : {x0, (x0 + x1) / 2, x1}) {
        d.line({x, y - 30}, {x, y + 3});  // extension line
        d.line({x - 2, y + 2}, {x + 2, y - 2});  // tick
    }
    d.text({(x0 * 3 + x1) / 4, y - 3}, "6.00", 7);
    d.text({(x0 + x1 * 3) / 4, y - 3}, "6.00", 7);
}

void draw_title(Drawing& d, const CadPlan& plan, const std::string& scale) {
    const double x0 = plan.width - 240, y0 = plan.height - 80, x1 = plan.width - 20, y1 = plan.height - 20;
    d.stroke_colour(0, 0, 0);
    d.width(0.35);
    d.polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, "S");
    d.line({x0, y0 + 30}, {x1, y0 + 30});
    d.text({x0 + 8, y0 + 20}, "Grundriss EG", 11);
    d.text({x0 + 8, y0 + 50}, scale, 11);
}

void draw_letters(Drawing& d, const std::array<double, 2>& at) {
    // "E", "G" and "1", 12 high and 7 wide, 3 apart, each its own path.
    const double x = at[0], y = at[1];
    d.stroke_colour(0, 0, 0);
    d.width(0.6);
    d.out += d.at({x + 7, y}) + " m " + d.at({x, y}) + " l " + d.at({x, y + 12}) + " l " + d.at({x + 7, y + 12}) +
             " l " + d.at({x, y + 6}) + " m " + d.at({x + 5, y + 6}) + " l S\n";
    const double g = x + 10;
    d.out += d.at({g + 7, y}) + " m " + d.at({g, y}) + " l " + d.at({g, y + 12}) + " l " + d.at({g + 7, y + 12}) +
             " l " + d.at({g + 7, y + 6}) + " l " + d.at({g + 4, y + 6}) + " l S\n";
    const double o = x + 20;
    d.out += d.at({o + 1, y + 3}) + " m " + d.at({o + 4, y}) + " l " + d.at({o + 4, y + 12}) + " l S\n";
}

}  // namespace

CadPlan sample_house() {
    using S = CadWall::Style;
    CadPlan p;
    // The outline: 400 × 260 points from (100, 100), exterior walls 30 cm (8.5 pt) with a dark
    // fill; the south wall has two windows, the north wall is drawn as one thick stroke.
    const double t = 8.5, x0 = 100, y0 = 100, x1 = 500, y1 = 360;
    p.walls = {
        {x0, y0, x1, y0, t, S::Stroke},          // north
        {x0, y0, x0, y1, t, S::Solid},           // west
        {x1, y0, x1, y1, t, S::Solid},           // east
        {x0, y1, 180, y1, t, S::Solid},          // south, to the first window
        {214, y1, 330, y1, t, S::Solid},         // between the windows
        {364, y1, x1, y1, t, S::Solid},          // after the second window
        // Inside: a hatched brick wall from north to south at x 280 with a door gap, a drywall
        // (10 cm, 2.83 pt) at y 230 west of it, a concrete wall as a filled shape east of it.
        {280, 104.25, 280, 240, 5.67, S::Hatched},
        {280, 268.3, 280, 355.75, 5.67, S::Hatched},
        {104.25, 230, 276, 230, 2.83, S::Outline},
        {284, 200, 420, 200, 7, S::Filled},
    };
    p.openings = {
        {180, y1, 214, y1, t, CadOpening::Kind::Window},
        {330, y1, 364, y1, t, CadOpening::Kind::Window},
        {280, 240, 280, 268.3, 5.67, CadOpening::Kind::Door},
    };
    p.texts = {{150, 170, "Wohnen"}, {150, 300, "Zimmer"}, {380, 150, "Kueche"}, {380, 300, "Bad"}};
    // A table and a bed as thin furniture lines.
    p.thin = {{130, 260, 200, 260}, {130, 290, 200, 290}, {310, 290, 380, 290}, {310, 330, 380, 330}};
    p.dimension = std::array<double, 3>{x0, x1, 420};
    p.title_scale = "M 1:100";
    p.stroked_letters = std::array<double, 2>{60, 40};
    return p;
}

CadPlan dense_plan(int rooms, int dots) {
    using S = CadWall::Style;
    CadPlan p;
    const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(rooms * 1.4))));
    const int rows = (rooms + cols - 1) / cols;
    const double room = 80, margin = 60;
    p.width = cols * room + 2 * margin;
    p.height = rows * room + 2 * margin;
    for (int k = 0; k < rooms; ++k) {
        const double x = margin + (k % cols) * room, y = margin + (k / cols) * room;
        // North wall with a door gap, west wall whole; hatched, 4 pt thick.
        p.walls.push_back({x, y, x + 30, y, 4, S::Hatched});
        p.walls.push_back({x + 50, y, x + room, y, 4, S::Hatched});
        p.walls.push_back({x, y, x, y + room, 4, S::Hatched});
        p.openings.push_back({x + 30, y, x + 50, y, 4, CadOpening::Kind::Door});
        // The last room of a row closes it to the east.
        if (k % cols == cols - 1 || k + 1 == rooms) p.walls.push_back({x + room, y, x + room, y + room, 4, S::Hatched});
        p.thin.push_back({x + 10, y + 50, x + 60, y + 50});
        p.thin.push_back({x + 10, y + 65, x + 60, y + 65});
        for (int d = 0; d < dots; ++d) p.dots.push_back({x + 8 + (d % 17) * 4, y + 8 + (d / 17) * 3.3});
    }
    p.title_scale = "M 1:50";
    return p;
}

PdfPageSpec cad_page(const CadPlan& plan, const CadPlacement& placement) {
    Drawing d(plan, placement);
    for (const CadPiece& p : plan.pieces) draw_piece(d, p);
    for (const CadWall& w : plan.walls) draw_wall(d, w);
    if (!plan.outline.empty()) {
        d.stroke_colour(0, 0, 0);
        d.width(0.5);
        for (const auto& l : plan.outline) d.line({l[0], l[1]}, {l[2], l[3]});
    }
    for (const CadOpening& o : plan.openings) draw_opening(d, o);
    for (const CadStair& s : plan.stairs) draw_stair(d, s);
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    for (const auto& c : plan.circles) draw_circle(d, c);
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    for (const auto& l : plan.thin) d.line({l[0], l[1]}, {l[2], l[3]});
    if (!plan.fine.empty()) {
        d.width(0.18);
        for (const auto& l : plan.fine) d.line({l[0], l[1]}, {l[2], l[3]});
    }
    if (!plan.tiles.empty()) {
        d.width(plan.tile_pen);
        for (const auto& l : plan.tiles) d.line({l[0], l[1]}, {l[2], l[3]});
    }
    for (const CadAxis& a : plan.axes) draw_axis(d, a);
    d.fill_colour(0, 0, 0);
    for (const CadText& t : plan.texts) d.text({t.x, t.y}, t.text, t.size, t.vertical);
    for (const CadText& t : plan.line_texts) draw_line_text(d, t);
    for (const CadDimension& c : plan.dimensions) draw_chain(d, c);
    if (plan.frame) draw_frame(d, plan, *plan.frame);
    for (const auto& c : plan.dots) {  // a closed path of 12 strokes each
        d.out += d.at({c[0] + 1.2, c[1]}) + " m ";
        for (int s = 1; s < 12; ++s)
            d.out += d.at({c[0] + 1.2 * std::cos(s * 3.14159265 / 6), c[1] + 1.2 * std::sin(s * 3.14159265 / 6)}) + " l ";
        d.out += "h S\n";
    }
    if (plan.dimension) draw_dimension(d, *plan.dimension);
    if (!plan.title_rows.empty()) draw_title_rows(d, plan);
    else if (plan.title_scale) draw_title(d, plan, *plan.title_scale);
    if (plan.stroked_letters) draw_letters(d, *plan.stroked_letters);
    const bool turned = placement.rotate == 90;
    PdfPageSpec page = pdf_page("", turned ? plan.height : plan.width, turned ? plan.width : plan.height,
                                placement.rotate);
    if (placement.forms == 0) {
        page.content = d.out;
        return page;
    }
    page.content = "/X0 Do";
    for (int k = 0; k < placement.forms; ++k) {
        const bool last = k + 1 == placement.forms;
        page.forms.push_back({last ? d.out : "/X" + std::to_string(k + 1) + " Do",
                              {kFormScale, 0, 0, kFormScale, kFormShiftX, kFormShiftY}});
    }
    return page;
}

PdfPageSpec lone_arcs_page(int fan, int back_and_forth) {
    // In the page's own coordinates (y up): the wall's faces at y = 294 and 306, each piece closed
    // at its ends.
    std::string out = "0.5 w 100 294 m 400 294 l S 100 306 m 400 306 l S 100 294 m 100 306 l S "
                      "400 294 m 400 306 l S 460 294 m 800 294 l S 460 306 m 800 306 l S "
                      "460 294 m 460 306 l S 800 294 m 800 306 l S\n0.25 w 399.7 239 m";
    for (int k = 0; k < back_and_forth; ++k) out += k % 2 ? " 399.7 239 l" : " 400.3 239 l";
    out += " S\n";
    // The free ends in rows 0.55 apart, as many in each as lie about the hinge below them.
    constexpr int kRow[] = {21, 29, 34, 16};
    for (int k = 0, row = 0, in_row = 0; k < fan; ++k, ++in_row) {
        if (row < 3 && in_row == kRow[row]) ++row, in_row = 0;
        char stroke[64];
        std::snprintf(stroke, sizeof stroke, "%.2f %.4f m 399.7 239 l S\n", 394.5 + 0.55 * in_row,
                      245.8739 - 0.55 * row);
        out += stroke;
    }
    out += "BT /F1 10 Tf 700 40 Td (M 1:50) Tj ET";
    return pdf_page(out, 842, 595);
}

razad_shared::model::Project one_floor_project(std::optional<double> width_m) {
    razad_shared::model::Project project;
    project.id = "p1";
    project.floors.resize(1);
    project.floors[0].id = "f-eg";
    project.floors[0].name = "EG";
    project.floors[0].width_m = width_m;
    return project;
}

}  // namespace razad_test
