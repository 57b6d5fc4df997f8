#include "app/report/pdf_vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "app/report/pdf.h"
#include "app/report/pdf_helper.h"
#include "platform/failed_alloc.h"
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

// What lies off the page is not drawn on it: line work is cut at the page's edges.

// The part of the stroke a–b on a page of width w and height h, or none; a stroke wholly on the
// page keeps its ends as they are.
std::optional<std::pair<Point, Point>> on_page(Point a, Point b, double w, double h) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    // Narrows t0..t1 to the stroke's parameters t with p t <= q, within one side of the page.
    auto within = [&](double p, double q) {
        if (p == 0) return q >= 0;
        if (p < 0) t0 = std::max(t0, q / p);
        else t1 = std::min(t1, q / p);
        return t0 <= t1;
    };
    if (!within(-dx, a.x) || !within(dx, w - a.x) || !within(-dy, a.y) || !within(dy, h - a.y)) return std::nullopt;
    auto at = [&](double t) { return Point{a.x + t * dx, a.y + t * dy}; };
    return std::pair{t0 > 0 ? at(t0) : a, t1 < 1 ? at(t1) : b};
}

// The part of a filled sub-path on a page of width w and height h: the polygon clipped to each side
// of the page in turn (fewer than three points when too little of it lies on the page). A shape
// wholly on the page keeps its points as they are.
std::vector<Point> on_page(std::vector<Point> pts, double w, double h) {
    // A side of the page: x or y at a bound, keeping what lies above it (+1) or below it (-1).
    struct Side {
        bool along_y;
        double bound, keep;
    };
    for (const Side side : {Side{false, 0, 1}, Side{false, w, -1}, Side{true, 0, 1}, Side{true, h, -1}}) {
        const double bound = side.bound;
        auto at = [&](Point p) { return side.along_y ? p.y : p.x; };
        auto inside = [&](Point p) { return (at(p) - bound) * side.keep >= 0; };
        if (std::all_of(pts.begin(), pts.end(), inside)) continue;
        std::vector<Point> cut;
        auto add = [&](Point p) {
            if (cut.empty() || !(cut.back() == p)) cut.push_back(p);
        };
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Point p = pts[(i + pts.size() - 1) % pts.size()], q = pts[i];
            if (inside(p) != inside(q)) {
                const double t = (bound - at(p)) / (at(q) - at(p));
                const Point x{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
                add(side.along_y ? Point{x.x, bound} : Point{bound, x.y});
            }
            if (inside(q)) add(q);
        }
        if (cut.size() >= 2 && cut.back() == cut.front()) cut.pop_back();
        pts = std::move(cut);
    }
    return pts;
}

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
        // Only what lies on a page is line work: a stroke with an end beyond any page, a fill with
        // a point beyond, is none; of the others what lies on this page.
        auto stroke = [&](Point a, Point b) {
            if (!on_a_page(a) || !on_a_page(b)) return;
            if (const auto part = on_page(a, b, page.width, page.height))
                page.segs.push_back({part->first, part->second, width, key, stroke_rgb});
        };
        if (stroked) {
            for (std::size_t k = 1; k < pts.size(); ++k) stroke(pts[k - 1], pts[k]);
            if (line.closed && pts.size() >= 3) stroke(pts.back(), pts.front());
        }
        if (filled && pts.size() >= 3 && std::all_of(pts.begin(), pts.end(), on_a_page))
            if (std::vector<Point> part = on_page(pts, page.width, page.height); part.size() >= 3)
                page.fills.push_back({std::move(part), key, fill_rgb});
    }
}

// The object's text with every character outside ASCII as a control byte, which no scale text
// contains (enough for `parse_scales`).
std::string text_of(Walk& w, pdfium::FPDF_PAGEOBJECT object) {
    auto it = w.texts.find(object);
    if (it == w.texts.end()) return {};
    std::string out;
    out.reserve(it->second.size());
    for (char16_t u : it->second) out.push_back(u < 0x80 ? static_cast<char>(u) : '\x01');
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

ObjectTexts object_texts(const pdfium::Functions& fn, pdfium::FPDF_TEXTPAGE text_page) {
    if (!text_page) return {};
    const int n = std::max(fn.FPDFText_CountChars(text_page), 0);
    // Per character: its code, its object (none for the blanks and line breaks the library puts
    // between objects), and how many characters before it are not blanks.
    std::vector<unsigned int> code(static_cast<std::size_t>(n));
    std::vector<pdfium::FPDF_PAGEOBJECT> owner(code.size());
    std::vector<std::size_t> non_blank(code.size() + 1, 0);
    for (std::size_t i = 0; i < code.size(); ++i) {
        code[i] = fn.FPDFText_GetUnicode(text_page, static_cast<int>(i));
        owner[i] = fn.FPDFText_GetTextObject(text_page, static_cast<int>(i));
        non_blank[i + 1] = non_blank[i] + (code[i] != u' ');
    }
    // An object's text as the library puts it together: its characters, and where other
    // characters come between two of them, the blank that follows the first run, and a line break
    // when the run after them (past something other than blanks) starts on another line.
    struct Text {
        std::u16string text;
        double line = 0;  // the height of the line last broken to
        std::size_t end = 0;  // one past its last character so far, 0 before the first
    };
    std::unordered_map<pdfium::FPDF_PAGEOBJECT, Text> texts;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (!owner[i]) continue;
        Text& t = texts[owner[i]];
        if (t.end < i) {  // other characters since its last one (or before its first)
            if (t.end > 0 && code[t.end] == u' ') t.text += u' ';
            double x = 0, y = 0;
            if (non_blank[i] > non_blank[t.end] && fn.FPDFText_GetCharOrigin(text_page, static_cast<int>(i), &x, &y) &&
                std::abs(t.line - y) > 0) {
                t.line = y;
                if (!t.text.empty()) t.text += u"\r\n";
            }
        }
        if (const unsigned int c = code[i]; c > 0xFFFF) {
            t.text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            t.text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else if (c) {
            t.text += static_cast<char16_t>(c);
        }
        t.end = i + 1;
    }
    ObjectTexts out;
    for (auto& [object, t] : texts) {
        if (t.end < code.size() && code[t.end] == u' ') t.text += u' ';
        out.emplace(object, std::move(t.text));
    }
    return out;
}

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

namespace {

// The page's vector content, read in this process: the PDF helper.
Result<VecPage> read_here(const pdf::Bound& bound, const pdf::Document& doc, std::uint64_t number) {
    const auto& fn = bound.fn();
    const int count = doc.page_count();
    if (number == 0 || number - 1 >= static_cast<std::uint64_t>(std::max(count, 0)))
        return fail("Das PDF hat " +
                    razad_shared::text::counted(static_cast<std::size_t>(std::max(count, 0)), "Seite", "Seiten") +
                    ", Seite " + std::to_string(number) + " gibt es nicht.");
    pdf::Page page(bound, fn.FPDF_LoadPage(doc.get(), static_cast<int>(number - 1)));
    if (!page) return fail("Seite " + std::to_string(number) + ": " + pdf::error_text(fn.FPDF_GetLastError()));

    const double w = fn.FPDF_GetPageWidthF(page.get()), h = fn.FPDF_GetPageHeightF(page.get());
    int r = fn.FPDFPage_GetRotation(page.get());
    if (r < 0 || r > 3) r = 0;
    VecPage out;
    // The library reports the displayed (rotated) size; the objects live in the unrotated page.
    out.width = w;
    out.height = h;
    const Frame frame = (r % 2 == 1) ? Frame{w, h, r} : Frame{h, w, r};
    // The shown page (its crop box) need not start at the origin of the objects' space: its lower
    // left corner is where the page units start, as the page's picture does.
    pdfium::FS_RECTF shown{};
    Transform origin;
    if (fn.FPDF_GetPageBoundingBox(page.get(), &shown)) origin.e = -shown.left, origin.f = -shown.bottom;

    ObjectTexts texts;
    if (pdfium::FPDF_TEXTPAGE text_page = fn.FPDFText_LoadPage(page.get())) {
        texts = object_texts(fn, text_page);
        fn.FPDFText_ClosePage(text_page);
    }
    Walk walker{fn, texts, frame, out, 0, std::nullopt};
    const int objects = fn.FPDFPage_CountObjects(page.get());
    for (int i = 0; i < objects && !walker.error; ++i) {
        pdfium::FPDF_PAGEOBJECT object = fn.FPDFPage_GetObject(page.get(), i);
        if (!object) break;
        walk(walker, object, origin);
    }
    if (walker.error) return fail(*walker.error);
    if (out.segs.empty() && out.fills.empty())
        return fail(std::string(razad_planer::vecwalls::kNoLineWork));
    return out;
}

void put_page(razad_platform::MessageWriter& m, const VecPage& page) {
    m.put(page.segs);
    m.put(page.fills.size());
    for (const razad_planer::vecwalls::VecFill& fill : page.fills) {
        m.put(fill.pts);
        m.put(fill.path);
        m.put(fill.rgb);
    }
    m.put(page.texts);
    m.put(page.scales);
    m.put(page.width);
    m.put(page.height);
}

bool take_page(razad_platform::MessageReader& m, VecPage& page) {
    std::size_t fills = 0;
    if (!m.get(page.segs) || !m.get(fills)) return false;
    for (std::size_t i = 0; i < fills; ++i) {
        razad_planer::vecwalls::VecFill& fill = page.fills.emplace_back();
        if (!m.get(fill.pts) || !m.get(fill.path) || !m.get(fill.rgb)) return false;
    }
    return m.get(page.texts) && m.get(page.scales) && m.get(page.width) && m.get(page.height);
}

}  // namespace

razad_platform::Status send_page(const pdf::Bound& bound, const fs::path& path, std::uint64_t number,
                                 razad_platform::HelperOut& out) {
    auto doc = pdf::Document::open(bound, path);
    if (!doc) return std::move(doc).take_error();
    pdf::send_opened(out, number);
    const std::uint64_t failed = razad_platform::failed_allocations();
    auto read = read_here(bound, *doc, number);
    if (auto whole = pdf::done_whole(failed); !whole) return whole;
    if (!read) return std::move(read).take_error();
    razad_platform::MessageWriter m = pdf::page_message(number);
    put_page(m, *read);
    out.send(m.bytes());
    return {};
}

Result<VecPage> read(const fs::path& path, std::uint64_t number) {
    auto bound = pdf::bind();
    if (!bound) return std::move(bound).take_error();
    std::optional<VecPage> page;
    const std::vector<std::string> failed = pdf::run_pages(
        *bound, pdf::PageWork::Vectors, path, number, [&](std::uint64_t at, razad_platform::MessageReader& m) {
            return !page && at == number && take_page(m, page.emplace());
        });
    if (!failed.empty()) return fail(failed.front());
    if (!page) return fail("Seite " + std::to_string(number) + ": " + pdf::error_text(0));
    return std::move(*page);
}

}  // namespace veriroz_razad::pdf_vector
