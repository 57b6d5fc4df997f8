// The drawings rendered: the CAD page in memory and as a PDF content stream, the gray bitmap, and
// the files for a person.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basis/image.h"
#include "support/pdf_maker.h"
#include "support/plan_drawing.h"
#include "support/support.h"
#include "support/wall_families_build.h"

namespace razad_test::wall_families {

namespace vw = razad_planer::vecwalls;

namespace {

// Helvetica's capitals are 0.718 of its size high.
constexpr double kCapHeight = 0.718;

// Helvetica's advance widths, in thousandths of its size, of the characters the drawings write.
double helvetica_width(char c) {
    switch (c) {
        case 'I': case '.': case ':': case ' ': return 278;
        case 'L': return 556;
        case 'T': case 'Z': return 611;
        case 'A': case 'B': case 'E': case 'K': case 'P': case 'S': return 667;
        case 'C': case 'D': case 'H': case 'N': case 'R': case 'U': return 722;
        case 'G': case 'O': return 778;
        case 'M': return 833;
        case 'W': return 944;
        default: return 556;  // the digits
    }
}

std::array<double, 2> page_size(const Drawing& d) {
    const double a = d.a3 ? 1190.55 : 841.89, b = d.a3 ? 841.89 : 595.28;
    return d.width >= d.height ? std::array<double, 2>{a, b} : std::array<double, 2>{b, a};
}

vw::Rgb grey(std::uint8_t g) { return {g, g, g}; }

// The direction from the top of a text's letters to their foot.
Pt down_of(const Text& t) { return {-t.dir.y, t.dir.x}; }

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// A part's points as drawn: Bézier curves flattened.
std::vector<Pt> flattened(const Subpath& part) {
    if (!part.curves) return part.pts;
    std::vector<Pt> out{part.pts.front()};
    for (std::size_t i = 1; i + 2 < part.pts.size(); i += 3) {
        const Pt p0 = out.back(), c1 = part.pts[i], c2 = part.pts[i + 1], p1 = part.pts[i + 2];
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0, u = 1 - t;
            out.push_back({u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p1.x,
                           u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p1.y});
        }
    }
    return out;
}

bool axis_box(const Subpath& part) {
    const auto& p = part.pts;
    return !part.curves && p.size() == 4 &&
           ((p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
            (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y));
}

// A stroke `w` pixels wide between two points in pixels (round caps): every pixel whose centre lies
// within w / 2 of the segment, so that a line a pixel wide on the border between two pixel rows
// inks both, as a printer smears it.
void stroke(plan_drawing::Sheet& s, Pt a, Pt b, double w, std::uint8_t grey) {
    const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey, r = w / 2 + 1e-6, r2 = r * r;
    // Samples a pixel apart: every pixel within r of the segment lies within r + 1 of one.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(len2))));
    for (int i = 0; i <= steps; ++i) {
        const double cx = a.x + ex * i / steps, cy = a.y + ey * i / steps;
        for (long y = std::lround(std::floor(cy - r - 1)); y <= std::lround(std::ceil(cy + r + 1)); ++y) {
            const long x0 = std::lround(std::floor(cx - r - 1)), x1 = std::lround(std::ceil(cx + r + 1));
            for (long x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
                const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0;
                const double dx = px - t * ex, dy = py - t * ey;
                if (dx * dx + dy * dy <= r2) s.put(x, y, grey);
            }
        }
    }
}

}  // namespace

CadPage cad_page(const Drawing& d) {
    CadPage out;
    const auto [pw, ph] = page_size(d);
    out.units_per_metre = 72 / 0.0254 / d.scale;
    out.x0 = (pw - d.width * out.units_per_metre) / 2;
    out.y0 = (ph - d.height * out.units_per_metre) / 2;
    out.page.width = pw;
    out.page.height = ph;
    auto at = [&](Pt p) { return vw::Point{out.x0 + p.x * out.units_per_metre, out.y0 + p.y * out.units_per_metre}; };
    for (const Path& path : d.paths) {
        const auto key = static_cast<std::uint32_t>(out.page.segs.size() + out.page.fills.size());
        for (const Subpath& part : path.subpaths) {
            // As the reader takes a path: a curve's control points are points of the polyline.
            const std::size_t n = part.pts.size();
            if (path.pen > 0) {
                for (std::size_t i = 1; i < n; ++i)
                    out.page.segs.push_back({at(part.pts[i - 1]), at(part.pts[i]), path.pen, key, grey(path.grey)});
                if (part.closed && n >= 3)
                    out.page.segs.push_back({at(part.pts[n - 1]), at(part.pts[0]), path.pen, key, grey(path.grey)});
            }
            if (path.fill && n >= 3) {
                vw::VecFill f{{}, key, grey(*path.fill)};
                for (const Pt& p : part.pts) f.pts.push_back(at(p));
                out.page.fills.push_back(std::move(f));
            }
        }
    }
    for (const Text& t : d.texts) {
        const build::Box b = build::text_box(t);
        const vw::Point a = at({b.x0, b.y0}), c = at({b.x1, b.y1});
        out.page.texts.push_back({a.x, a.y, c.x, c.y});
        for (const std::uint32_t n : vw::parse_scales(t.text)) out.page.scales.push_back(n);
    }
    return out;
}

std::string pdf_content(const Drawing& d, const CadPage& page) {
    const double h = page.page.height, k = page.units_per_metre;
    auto at = [&](Pt p) { return num(page.x0 + p.x * k) + " " + num(h - (page.y0 + p.y * k)) + " "; };
    std::string out = "1 J 1 j\n";
    for (const Path& path : d.paths) {
        if (path.pen > 0) out += num(path.grey / 255.0) + " G " + num(path.pen) + " w ";
        if (path.fill) out += num(*path.fill / 255.0) + " g ";
        for (const Subpath& part : path.subpaths) {
            out += at(part.pts.front()) + "m ";
            if (part.curves) {
                for (std::size_t i = 1; i + 2 < part.pts.size(); i += 3)
                    out += at(part.pts[i]) + at(part.pts[i + 1]) + at(part.pts[i + 2]) + "c ";
            } else {
                for (std::size_t i = 1; i < part.pts.size(); ++i) out += at(part.pts[i]) + "l ";
            }
            if (part.closed) out += "h ";
        }
        out += path.fill ? (path.pen > 0 ? "B*\n" : "f*\n") : "S\n";
    }
    out += "0 g\n";
    for (const Text& t : d.texts) {
        const Pt dn = down_of(t);
        // The base line starts a letter's height below the top left corner; the text matrix turns
        // with the text (PDF space has y up).
        const Pt base{t.at.x + dn.x * t.size, t.at.y + dn.y * t.size};
        std::string text;
        for (const char c : t.text) {
            if (c == '(' || c == ')' || c == '\\') text += '\\';
            text += c;
        }
        // Squeezed or stretched (Tz) to the width of the bitmap's letters, so that the reader's box of
        // it is the box the CAD page in memory holds.
        const double font = t.size * k / kCapHeight;
        double advance = 0;
        for (const char c : t.text) advance += helvetica_width(c) / 1000 * font;
        const double squeeze = 100 * build::Builder::text_width(t.text, t.size) * k / std::max(advance, 1e-9);
        out += "BT /F1 " + num(font) + " Tf " + num(squeeze) + " Tz " + num(t.dir.x) + " " + num(-t.dir.y) + " " + num(-dn.x) +
               " " + num(dn.y) + " " + at(base) + "Tm (" + text + ") Tj ET\n";
    }
    return out;
}

BitmapFrame bitmap_frame(const Drawing& d) {
    // The editor reduces a picture whose longer side is larger than this by blocks of whole pixels
    // (as many to a side as it takes to fit) for the detection image.
    constexpr double kDetectionSide = 1400;
    const double ppm = d.bitmap_ppm;
    const double w = std::ceil((d.width + 2 * d.bitmap_paper) * ppm - 1e-6), h = std::ceil((d.height + 2 * d.bitmap_paper) * ppm - 1e-6);
    const double block = std::max(1.0, std::ceil(std::max(w, h) / kDetectionSide));
    BitmapFrame f;
    f.width = static_cast<std::uint32_t>(std::ceil(w / block) * block);
    f.height = static_cast<std::uint32_t>(std::ceil(h / block) * block);
    f.ppm = ppm;
    f.x0 = (f.width / ppm - d.width) / 2;
    f.y0 = (f.height / ppm - d.height) / 2;
    return f;
}

razad_planer::walldetect::GrayImage bitmap(const Drawing& d) {
    const BitmapFrame frame = bitmap_frame(d);
    const double ppm = frame.ppm;
    plan_drawing::Sheet s(frame.width, frame.height);
    // Sheet metres to pixels of the bitmap.
    auto px = [&](Pt p) { return Pt{(p.x + frame.x0) * ppm, (p.y + frame.y0) * ppm}; };
    for (const Path& path : d.paths) {
        if (!path.fill) continue;
        // A rectangle along the axes (a wall's body, a pier, a block of a scale bar): every pixel
        // whose centre lies in it, its edges included, so that it turns pixel for pixel.
        if (std::all_of(path.subpaths.begin(), path.subpaths.end(), axis_box)) {
            for (const Subpath& part : path.subpaths) {
                const Pt a = px(part.pts[0]), b = px(part.pts[2]);
                const auto [x0, x1] = std::minmax({a.x, b.x});
                const auto [y0, y1] = std::minmax({a.y, b.y});
                for (long j = std::lround(std::ceil(y0 - 0.5 - 1e-7)); j <= std::lround(std::floor(y1 - 0.5 + 1e-7)); ++j)
                    for (long i = std::lround(std::ceil(x0 - 0.5 - 1e-7)); i <= std::lround(std::floor(x1 - 0.5 + 1e-7)); ++i)
                        s.put(i, j, *path.fill);
            }
            continue;
        }
        // Else even-odd over all sub-paths of the path, pixel by pixel at their centres.
        std::vector<std::array<Pt, 2>> edges;
        for (const Subpath& part : path.subpaths) {
            const std::vector<Pt> pts = flattened(part);
            for (std::size_t i = 0; i < pts.size(); ++i) edges.push_back({px(pts[i]), px(pts[(i + 1) % pts.size()])});
        }
        for (std::uint32_t j = 0; j < s.height; ++j) {
            const double y = j + 0.5;
            std::vector<double> xs;
            for (const auto& [a, b] : edges)
                if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                const long i0 = std::lround(xs[k]), i1 = std::lround(xs[k + 1]);
                for (long i = i0; i < i1; ++i) s.put(i, j, *path.fill);
            }
        }
    }
    auto line = [&](Pt a, Pt b, double w, std::uint8_t g) { stroke(s, px(a), px(b), w, g); };
    for (const Path& path : d.paths) {
        if (path.pen <= 0) continue;
        // A pen of the page printed at the drawing's scale: points to paper metres to sheet metres.
        const double w = std::max(1.0, (path.raster > 0 ? path.raster : path.pen * 0.0254 / 72 * d.scale) * ppm);
        for (const Subpath& part : path.subpaths) {
            const std::vector<Pt> pts = flattened(part);
            for (std::size_t i = 1; i < pts.size(); ++i) line(pts[i - 1], pts[i], w, path.grey);
            if (part.closed && pts.size() >= 3) line(pts.back(), pts.front(), w, path.grey);
        }
    }
    for (const Text& t : d.texts) {
        const Pt dn = down_of(t);
        const double w = std::max(1.0, t.stroke * ppm);
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            const Pt o{t.at.x + t.dir.x * 0.8 * t.size * static_cast<double>(i), t.at.y + t.dir.y * 0.8 * t.size * static_cast<double>(i)};
            auto map = [&](const std::pair<double, double>& g) {
                return Pt{o.x + (t.dir.x * g.first + dn.x * g.second) * t.size, o.y + (t.dir.y * g.first + dn.y * g.second) * t.size};
            };
            for (const plan_drawing::Polyline& pl : plan_drawing::glyph(t.text[i]))
                for (std::size_t k = 1; k < pl.size(); ++k) line(map(pl[k - 1]), map(pl[k]), w, 0);
        }
    }
    return s.image();
}

razad_basis::image::RgbaImage picture(const Drawing& d) {
    const razad_planer::walldetect::GrayImage g = bitmap(d);
    plan_drawing::Sheet sheet(0, 0);
    sheet.width = g.width, sheet.height = g.height, sheet.gray = g.pixels;
    return sheet.rgba();
}

void write(const Drawing& d, const std::filesystem::path& dir) {
    const std::string stem = std::string(family_name(d.family)) + "-" + std::to_string(d.seed);
    const CadPage page = cad_page(d);
    PdfSpec pdf;
    pdf.pages.push_back(pdf_page(pdf_content(d, page), page.page.width, page.page.height));
    write_pdf((dir / (stem + ".pdf")).string(), pdf);
    const auto png = razad_basis::image::encode_png(picture(d));
    if (png) write_text(dir / (stem + ".png"), *png);
    char line[256];
    std::string txt = std::string(family_name(d.family)) + " " + std::to_string(d.seed) + (d.turned ? ", turned" : "") + "\n" +
                      d.params + "\n";
    std::snprintf(line, sizeof line, "sheet %.2f x %.2f m, CAD page 1:%d %s\n", d.width, d.height, d.scale, d.a3 ? "A3" : "A4");
    txt += line;
    auto seg = [&](const char* kind, const Seg& s, double t, const std::string& what) {
        std::snprintf(line, sizeof line, "%s (%.3f, %.3f) - (%.3f, %.3f), %.3f thick: %s\n", kind, s.x1, s.y1, s.x2, s.y2, t,
                      what.c_str());
        txt += line;
    };
    for (const DrawnWall& w : d.walls) seg("wall", w.line, w.thickness, w.what + ", " + std::string(body_name(w.body)));
    for (const DrawnWall& w : d.posts) seg("post", w.line, w.thickness, w.what + ", " + std::string(body_name(w.body)));
    for (const DrawnOpening& o : d.openings) seg(o.window ? "window" : "door", o.gap, o.thickness, o.what);
    for (const auto& a : d.control_areas) {
        std::snprintf(line, sizeof line, "control area (%.3f, %.3f) - (%.3f, %.3f)\n", a[0], a[1], a[2], a[3]);
        txt += line;
    }
    write_text(dir / (stem + ".txt"), txt);
}

}  // namespace razad_test::wall_families
