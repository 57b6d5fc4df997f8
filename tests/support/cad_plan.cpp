#include "support/cad_plan.h"

#include <cmath>
#include <cstdio>
#include <functional>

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
    void stroke_colour(double r, double g, double b) { out += num(r) + " " + num(g) + " " + num(b) + " RG "; }
    void fill_colour(double r, double g, double b) { out += num(r) + " " + num(g) + " " + num(b) + " rg "; }
    void line(Pt a, Pt b) { out += at(a) + " m " + at(b) + " l S\n"; }
    void polygon(const std::vector<Pt>& pts, const char* op) {
        out += at(pts[0]) + " m ";
        for (std::size_t i = 1; i < pts.size(); ++i) out += at(pts[i]) + " l ";
        out += std::string("h ") + op + "\n";
    }
    void curve(Pt a, Pt c1, Pt c2, Pt b) { out += at(a) + " m " + at(c1) + " " + at(c2) + " " + at(b) + " c S\n"; }
    void text(Pt p, const std::string& s, double size) {
        const Pt u = map(p);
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

void draw_wall(Drawing& d, const CadWall& w) {
    const Frame f = frame(w.x1, w.y1, w.x2, w.y2);
    const double h = w.thickness / 2;
    const std::vector<Pt> band{f.at(0, -h), f.at(f.length, -h), f.at(f.length, h), f.at(0, h)};
    switch (w.style) {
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
    // The two faces, open at the ends as where walls join.
    d.stroke_colour(0, 0, 0);
    d.width(0.5);
    d.line(band[0], band[1]);
    d.line(band[3], band[2]);
}

void draw_opening(Drawing& d, const CadOpening& o) {
    const Frame f = frame(o.x1, o.y1, o.x2, o.y2);
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    if (o.kind == CadOpening::Kind::Window) {
        d.line(f.at(0, -0.5), f.at(f.length, -0.5));
        d.line(f.at(0, 0.5), f.at(f.length, 0.5));
        return;
    }
    // Leaf from the hinge at the gap's start, swinging to the gap's end as a quarter circle.
    const double r = f.length, face = -o.thickness / 2, k = 0.5523 * r;
    const Pt hinge = f.at(0, face), open = f.at(0, face - r), shut = f.at(r, face);
    d.line(hinge, open);
    d.curve(open, f.at(k, face - r), f.at(r, face - k), shut);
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
    for (const CadWall& w : plan.walls) draw_wall(d, w);
    for (const CadOpening& o : plan.openings) draw_opening(d, o);
    d.stroke_colour(0, 0, 0);
    d.width(0.25);
    for (const auto& l : plan.thin) d.line({l[0], l[1]}, {l[2], l[3]});
    d.fill_colour(0, 0, 0);
    for (const CadText& t : plan.texts) d.text({t.x, t.y}, t.text, t.size);
    for (const auto& c : plan.dots) {  // a closed path of 12 strokes each
        d.out += d.at({c[0] + 1.2, c[1]}) + " m ";
        for (int s = 1; s < 12; ++s)
            d.out += d.at({c[0] + 1.2 * std::cos(s * 3.14159265 / 6), c[1] + 1.2 * std::sin(s * 3.14159265 / 6)}) + " l ";
        d.out += "h S\n";
    }
    if (plan.dimension) draw_dimension(d, *plan.dimension);
    if (plan.title_scale) draw_title(d, plan, *plan.title_scale);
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
