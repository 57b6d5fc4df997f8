#include "app/report/pdf_vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "app/report/pdf.h"
#include "shared/text.h"

namespace veriroz_razad::pdf_vector {

using razad_planer::vecwalls::Point;
using razad_planer::vecwalls::Rgb;
using razad_platform::fail;
namespace fs = std::filesystem;

Transform compose(const Transform& m, const Transform& t) {
    return {m.a * t.a + m.b * t.c,       m.a * t.b + m.b * t.d,       m.c * t.a + m.d * t.c,
            m.c * t.b + m.d * t.d,       m.e * t.a + m.f * t.c + t.e, m.e * t.b + m.f * t.d + t.f};
}

Point to_page(double x, double y, const Frame& f) {
    switch (f.rotation) {
        case 1: return {y, x};
        case 2: return {f.width - x, y};
        case 3: return {f.height - y, f.width - x};
        default: return {x, f.height - y};
    }
}

namespace {

Point apply(const Transform& m, double x, double y) { return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f}; }

// Whether a length or coordinate lies within any page (false for one that is not a number).
bool within_a_page(double v) { return std::abs(v) <= kFarthest; }
bool on_a_page(Point p) { return within_a_page(p.x) && within_a_page(p.y); }

Transform matrix_of(const pdfium::Functions& fn, pdfium::FPDF_PAGEOBJECT object) {
    pdfium::FS_MATRIX m{};
    if (!fn.FPDFPageObj_GetMatrix(object, &m)) return {};
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

using ColourGetter = pdfium::FPDF_BOOL (*)(pdfium::FPDF_PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*,
                                           unsigned int*);

Rgb colour_of(ColourGetter get, pdfium::FPDF_PAGEOBJECT object) {
    unsigned int r = 0, g = 0, b = 0, a = 0;
    if (!get(object, &r, &g, &b, &a) || r > 255 || g > 255 || b > 255 || a > 255) return {0, 0, 0};
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

void path_object(Walk& w, pdfium::FPDF_PAGEOBJECT object, const Transform& t) {
    const auto& fn = w.fn;
    VecPage& page = w.page;
    const auto key = static_cast<std::uint32_t>(page.segs.size() + page.fills.size());
    int fill_mode = 0;
    pdfium::FPDF_BOOL stroke_flag = 0;
    if (!fn.FPDFPath_GetDrawMode(object, &fill_mode, &stroke_flag)) fill_mode = 0, stroke_flag = 0;
    const bool filled = fill_mode == pdfium::FPDF_FILLMODE_ALTERNATE || fill_mode == pdfium::FPDF_FILLMODE_WINDING;
    if (stroke_flag == 0 && !filled) return;
    const Transform m = compose(matrix_of(fn, object), t);
    float stroke_width = 1.0f;
    if (!fn.FPDFPageObj_GetStrokeWidth(object, &stroke_width)) stroke_width = 1.0f;
    const double width = stroke_width * std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    const bool stroked = stroke_flag != 0 && within_a_page(width);
    const Rgb stroke_rgb = colour_of(fn.FPDFPageObj_GetStrokeColor, object);
    const Rgb fill_rgb = colour_of(fn.FPDFPageObj_GetFillColor, object);

    struct Polyline {
        std::vector<Point> pts;
        bool closed = false;
    };
    std::vector<Polyline> lines;
    for (int i = 0;; ++i) {
        pdfium::FPDF_PATHSEGMENT seg = fn.FPDFPath_GetPathSegment(object, i);
        if (!seg) break;
        if (static_cast<std::size_t>(i) >= kMaxPathSegments) {
            w.error = "PDF-Seite zu komplex: ein Pfad hat mehr als 1 Million Segmente";
            return;
        }
        float x = 0, y = 0;
        if (!fn.FPDFPathSegment_GetPoint(seg, &x, &y)) x = 0, y = 0;
        const Point user = apply(m, x, y);
        const Point p = to_page(user.x, user.y, w.frame);
        switch (fn.FPDFPathSegment_GetType(seg)) {
            case pdfium::FPDF_SEGMENT_MOVETO: lines.push_back({{p}, false}); break;
            case pdfium::FPDF_SEGMENT_LINETO:
            case pdfium::FPDF_SEGMENT_BEZIERTO:
                if (lines.empty()) lines.emplace_back();
                lines.back().pts.push_back(p);
                break;
            default: break;
        }
        if (fn.FPDFPathSegment_GetClose(seg) && !lines.empty()) lines.back().closed = true;
    }
    for (Polyline& line : lines) {
        auto& pts = line.pts;
        // The library closes a sub-path with a segment back to its start point; the closed
        // polyline keeps each of its points once.
        if (line.closed && pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
        // Only what lies on a page is line work: a stroke with an end beyond, a fill with a point
        // beyond.
        auto stroke = [&](Point a, Point b) {
            if (on_a_page(a) && on_a_page(b)) page.segs.push_back({a, b, width, key, stroke_rgb});
        };
        if (stroked) {
            for (std::size_t k = 1; k < pts.size(); ++k) stroke(pts[k - 1], pts[k]);
            if (line.closed && pts.size() >= 3) stroke(pts.back(), pts.front());
        }
        if (filled && pts.size() >= 3 && std::all_of(pts.begin(), pts.end(), on_a_page))
            page.fills.push_back({pts, key, fill_rgb});
    }
}

// The object's text with every character outside ASCII as a control byte, which no scale text
// contains (enough for `parse_scales`).
std::string text_of(Walk& w, pdfium::FPDF_PAGEOBJECT object) {
    if (!w.text_page) return {};
    const unsigned long bytes = w.fn.FPDFTextObj_GetText(object, w.text_page, nullptr, 0);
    if (bytes < 2 || bytes > (1ul << 22)) return {};
    std::vector<pdfium::FPDF_WCHAR> units(bytes / 2);
    w.fn.FPDFTextObj_GetText(object, w.text_page, units.data(), static_cast<unsigned long>(units.size() * 2));
    std::string out;
    out.reserve(units.size());
    for (pdfium::FPDF_WCHAR u : units) {
        if (u == 0) break;
        out.push_back(u < 0x80 ? static_cast<char>(u) : '\x01');
    }
    return out;
}

void text_object(Walk& w, pdfium::FPDF_PAGEOBJECT object, const Transform& t) {
    VecPage& page = w.page;
    if (page.texts.size() >= kMaxTexts) {
        w.error = "PDF-Seite zu komplex: mehr als 200 000 Textobjekte";
        return;
    }
    for (std::uint32_t n : razad_planer::vecwalls::parse_scales(text_of(w, object))) page.scales.push_back(n);
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!w.fn.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) return;
    const Point c1 = [&] { const Point u = apply(t, left, bottom); return to_page(u.x, u.y, w.frame); }();
    const Point c2 = [&] { const Point u = apply(t, right, top); return to_page(u.x, u.y, w.frame); }();
    auto lo = [](double a, double b) { return std::isnan(a) ? (std::isnan(b) ? 0.0 : b) : std::isnan(b) ? a : std::min(a, b); };
    auto hi = [](double a, double b) { return std::isnan(a) ? (std::isnan(b) ? 0.0 : b) : std::isnan(b) ? a : std::max(a, b); };
    const std::array<double, 4> box{lo(c1.x, c2.x), lo(c1.y, c2.y), hi(c1.x, c2.x), hi(c1.y, c2.y)};
    if (std::all_of(box.begin(), box.end(), within_a_page)) page.texts.push_back(box);
}

}  // namespace

void walk(Walk& w, pdfium::FPDF_PAGEOBJECT object, const Transform& t, int depth) {
    if (w.error || w.page.segs.size() >= kMaxStrokes) return;
    if (++w.objects > kMaxObjects) {
        w.error = "PDF-Seite zu komplex: mehr als 2 Millionen Objekte";
        return;
    }
    switch (w.fn.FPDFPageObj_GetType(object)) {
        case pdfium::FPDF_PAGEOBJ_PATH: path_object(w, object, t); break;
        case pdfium::FPDF_PAGEOBJ_TEXT: text_object(w, object, t); break;
        case pdfium::FPDF_PAGEOBJ_FORM: {
            if (depth >= kMaxFormDepth) {
                w.error = "PDF-Seite zu komplex: Formulare mehr als 32 Ebenen tief verschachtelt";
                return;
            }
            const Transform inner = compose(matrix_of(w.fn, object), t);
            const int count = w.fn.FPDFFormObj_CountObjects(object);
            for (int i = 0; i < count && !w.error; ++i) {
                pdfium::FPDF_PAGEOBJECT child = w.fn.FPDFFormObj_GetObject(object, static_cast<unsigned long>(i));
                if (!child) break;
                walk(w, child, inner, depth + 1);
            }
            break;
        }
        default: break;
    }
}

Result<VecPage> read(const fs::path& path, std::uint64_t number) {
    auto bound = pdf::bind();
    if (!bound) return std::move(bound).take_error();
    auto doc = pdf::Document::open(*bound, path);
    if (!doc) return std::move(doc).take_error();
    const auto& fn = bound->fn();
    const int count = doc->page_count();
    if (number == 0 || number - 1 >= static_cast<std::uint64_t>(std::max(count, 0)))
        return fail("Das PDF hat " +
                    razad_shared::text::counted(static_cast<std::size_t>(std::max(count, 0)), "Seite", "Seiten") +
                    ", Seite " + std::to_string(number) + " gibt es nicht.");
    pdf::Page page(*bound, fn.FPDF_LoadPage(doc->get(), static_cast<int>(number - 1)));
    if (!page) return fail("Seite " + std::to_string(number) + ": " + pdf::error_text(fn.FPDF_GetLastError()));

    const double w = fn.FPDF_GetPageWidthF(page.get()), h = fn.FPDF_GetPageHeightF(page.get());
    int r = fn.FPDFPage_GetRotation(page.get());
    if (r < 0 || r > 3) r = 0;
    VecPage out;
    // The library reports the displayed (rotated) size; the objects live in the unrotated page.
    out.width = w;
    out.height = h;
    const Frame frame = (r % 2 == 1) ? Frame{w, h, r} : Frame{h, w, r};

    pdfium::FPDF_TEXTPAGE text_page = fn.FPDFText_LoadPage(page.get());
    Walk walker{fn, text_page, frame, out, 0, std::nullopt};
    const int objects = fn.FPDFPage_CountObjects(page.get());
    for (int i = 0; i < objects && !walker.error; ++i) {
        pdfium::FPDF_PAGEOBJECT object = fn.FPDFPage_GetObject(page.get(), i);
        if (!object) break;
        walk(walker, object, Transform{});
    }
    if (text_page) fn.FPDFText_ClosePage(text_page);
    if (walker.error) return fail(*walker.error);
    if (out.segs.empty() && out.fills.empty())
        return fail("Die Seite enthält keine Linien – vermutlich ein eingescannter Plan. Dafür die Bild-Erkennung nutzen.");
    return out;
}

}  // namespace veriroz_razad::pdf_vector
