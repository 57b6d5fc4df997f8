/*
 * Turns drawing calls given in top-left, y-down points into PDFium page objects, and supplies the
 * page, font and text helpers around them. Each drawing call creates one object, sets it up while
 * a guard owns it and inserts it into the page as its last step, so a failure on the way destroys
 * the object and leaves the page unchanged. A page comes from new_page, takes its objects in
 * painting order and needs finish_page after the last one, because only then do they enter the
 * page's content stream.
 */
#include "app/report/canvas.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "razad_embed/font_jakarta.h"
#include "shared/text.h"

namespace veriroz_razad::report {

using razad_platform::fail;

namespace {

// A4 landscape, 297 × 210 mm.
constexpr double kA4Wide = 841.89;
// The page is 595.28 points high but canvas y counts from 595, so y = 0 lies 0.28 points below the
// paper's upper edge.
constexpr double kA4High = 595.28;

// Control-point factor of a quarter circle drawn as one cubic Bézier arc.
constexpr float kArc = 0.551915F;

// Canvas y = 100 becomes 495. A larger canvas y gives a smaller PDF y, so a box's upper edge has
// the larger PDF value.
float pdf_y(float y) { return kPdfTop - y; }

// UTF-8 as the NUL-terminated UTF-16 that PDFium's wide strings are; invalid bytes become U+FFFD.
std::vector<pdfium::FPDF_WCHAR> utf16(std::string_view text) {
    std::vector<pdfium::FPDF_WCHAR> out;
    // UTF-8 never needs more UTF-16 units than it has bytes, so this room, with one unit for the
    // terminator, is enough.
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
        const auto step = razad_shared::text::utf8_step(text, i);
        i += step.length;
        const char32_t c = step.code;
        if (c >= 0x10000) {
            // Above U+FFFF a character takes a surrogate pair: U+1F600 gives v = 0xF600, a high
            // half of 0xD83D and a low half of 0xDE00.
            const char32_t v = c - 0x10000;
            out.push_back(static_cast<pdfium::FPDF_WCHAR>(0xD800 + (v >> 10)));
            out.push_back(static_cast<pdfium::FPDF_WCHAR>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<pdfium::FPDF_WCHAR>(c));
        }
    }
    // FPDFText_SetText gets no length and reads up to this zero.
    out.push_back(0);
    return out;
}

// A page object under construction: destroyed unless it was handed to the page.
class Pending {
public:
    Pending(const pdfium::Functions& fn, pdfium::FPDF_PAGEOBJECT object) : fn_(fn), object_(object) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (object_) fn_.FPDFPageObj_Destroy(object_);
    }
    pdfium::FPDF_PAGEOBJECT get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // The page owns the object from here on. Clearing the pointer keeps the destructor from
    // destroying an object that the page still uses.
    void insert_into(pdfium::FPDF_PAGE page) {
        fn_.FPDFPage_InsertObject(page, object_);
        object_ = nullptr;
    }

private:
    const pdfium::Functions& fn_;
    pdfium::FPDF_PAGEOBJECT object_;
};

// Callers return this while their guard is still alive, so the error code is read before the
// guard's destructor calls into PDFium again.
Status failed(const pdfium::Functions& fn) { return fail(err(fn.FPDF_GetLastError())); }

// Every call of a PDFium setter in one operation: the first one that fails ends it.
bool all(std::initializer_list<pdfium::FPDF_BOOL> results) {
    // The braced list has already run its setters from left to right when this is reached; a
    // single zero among the results makes the whole operation fail.
    return std::all_of(results.begin(), results.end(), [](pdfium::FPDF_BOOL r) { return r != 0; });
}

// The closed outline of the canvas rectangle (x, y, w, h), any sign of w and h.
Status rectangle(Canvas& canvas, float x, float y, float w, float h, std::optional<Rgba> fill, std::optional<Rgb> outline) {
    const auto& fn = canvas.fn();
    // With x = 100 and w = -20 the edges are 80 and 100, the same as for x = 80 and w = 20.
    const float left = std::min(x, x + w), right = std::max(x, x + w);
    // With y = 50 and h = 20 the box runs from 525 to 545 in PDF coordinates.
    const float bottom = std::min(pdf_y(y), pdf_y(y) - h), top = std::max(pdf_y(y), pdf_y(y) - h);
    Pending path(fn, fn.FPDFPageObj_CreateNewPath(left, bottom));
    if (!path) return failed(fn);
    const auto p = path.get();
    // From the lower left corner the path goes up, right and down; closing it draws the lower
    // side.
    if (!all({fn.FPDFPath_LineTo(p, left, top), fn.FPDFPath_LineTo(p, right, top), fn.FPDFPath_LineTo(p, right, bottom),
              fn.FPDFPath_Close(p)}))
        return failed(fn);
    if (fill && !fn.FPDFPageObj_SetFillColor(p, fill->r, fill->g, fill->b, fill->a)) return failed(fn);
    if (outline && !all({fn.FPDFPageObj_SetStrokeColor(p, outline->r, outline->g, outline->b, 255),
                         fn.FPDFPageObj_SetStrokeWidth(p, 0.6F)}))
        return failed(fn);
    // The draw mode decides what is painted, whatever colours were set. With neither fill nor
    // outline the object is still inserted but stays invisible.
    if (!fn.FPDFPath_SetDrawMode(p, fill ? pdfium::FPDF_FILLMODE_WINDING : pdfium::FPDF_FILLMODE_NONE, outline ? 1 : 0))
        return failed(fn);
    path.insert_into(canvas.page);
    return {};
}

}  // namespace

Status Canvas::rect_alpha(float x, float y, float w, float h, Rgba colour) {
    return rectangle(*this, x, y, w, h, colour, std::nullopt);
}

Status Canvas::rect(float x, float y, float w, float h, std::optional<Rgb> fill, std::optional<Rgb> outline) {
    std::optional<Rgba> opaque;
    // A missing fill stays missing instead of becoming black, so that a rectangle with only an
    // outline lets the content below show through.
    if (fill) opaque = Rgba{fill->r, fill->g, fill->b, 255};
    return rectangle(*this, x, y, w, h, opaque, outline);
}

Status Canvas::line(float x1, float y1, float x2, float y2, Rgb colour, float width) {
    const auto& f = fn();
    Pending path(f, f.FPDFPageObj_CreateNewPath(x1, pdf_y(y1)));
    if (!path) return failed(f);
    const auto p = path.get();
    // The path stays open and is only stroked; its start point was set when it was created.
    if (!all({f.FPDFPageObj_SetStrokeColor(p, colour.r, colour.g, colour.b, 255), f.FPDFPageObj_SetStrokeWidth(p, width),
              f.FPDFPath_SetDrawMode(p, pdfium::FPDF_FILLMODE_NONE, 1), f.FPDFPath_LineTo(p, x2, pdf_y(y2))}))
        return failed(f);
    path.insert_into(page);
    return {};
}

Status Canvas::text(pdfium::FPDF_FONT font, float x, float y, std::string_view text, float size, Rgb colour) {
    if (text.empty()) return {};
    const auto& f = fn();
    Pending object(f, f.FPDFPageObj_CreateTextObj(doc, font, size));
    if (!object) return failed(f);
    const auto wide = utf16(text);
    if (!f.FPDFText_SetText(object.get(), wide.data())) return failed(f);
    // A text object is placed by its baseline. Text of size 7 at y = 565 therefore goes to PDF y =
    // 595 - 565 - 7 = 23.
    f.FPDFPageObj_Transform(object.get(), 1, 0, 0, 1, x, static_cast<double>(pdf_y(y) - size));
    if (!f.FPDFPageObj_SetFillColor(object.get(), colour.r, colour.g, colour.b, 255)) return failed(f);
    object.insert_into(page);
    return {};
}

Status Canvas::circle(float cx, float cy, float r, Rgb colour) {
    const auto& f = fn();
    // Taking minimum and maximum makes a negative radius draw the same disc as a positive one.
    const float left = std::min(cx - r, cx + r), right = std::max(cx - r, cx + r);
    const float bottom = std::min(pdf_y(cy) - r, pdf_y(cy) + r), top = std::max(pdf_y(cy) - r, pdf_y(cy) + r);
    const float radius = (right - left) / 2;
    const float mx = (left + right) / 2, my = (bottom + top) / 2;
    const float k = kArc * radius;
    Pending path(f, f.FPDFPageObj_CreateNewPath(mx - radius, my));
    if (!path) return failed(f);
    const auto p = path.get();
    // Four quarter arcs run from the leftmost point over the top, the right and the bottom back to
    // the start. For a radius of 10 each control point lies about 5.52 points from its arc's end.
    if (!all({f.FPDFPageObj_SetFillColor(p, colour.r, colour.g, colour.b, 255),
              f.FPDFPageObj_SetStrokeColor(p, 255, 255, 255, 255), f.FPDFPageObj_SetStrokeWidth(p, 1.0F),
              f.FPDFPath_SetDrawMode(p, pdfium::FPDF_FILLMODE_WINDING, 1),
              f.FPDFPath_BezierTo(p, mx - radius, my + k, mx - k, my + radius, mx, my + radius),
              f.FPDFPath_BezierTo(p, mx + k, my + radius, mx + radius, my + k, mx + radius, my),
              f.FPDFPath_BezierTo(p, mx + radius, my - k, mx + k, my - radius, mx, my - radius),
              f.FPDFPath_BezierTo(p, mx - k, my - radius, mx - radius, my - k, mx - radius, my), f.FPDFPath_Close(p)}))
        return failed(f);
    path.insert_into(page);
    return {};
}

Result<pdfium::FPDF_FONT> load_font(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc) {
    const auto& fn = bound.fn();
    const std::string_view data = razad_embed::font_jakarta();
    // The last argument asks for a CID font, whose character codes are not limited to 256 as in a
    // simple font.
    pdfium::FPDF_FONT font = fn.FPDFText_LoadFont(doc, reinterpret_cast<const std::uint8_t*>(data.data()),
                                                  static_cast<std::uint32_t>(data.size()), pdfium::FPDF_FONT_TRUETYPE, 1);
    if (!font) return fail(err(fn.FPDF_GetLastError()));
    return font;
}

Result<pdf::Page> new_page(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc) {
    const auto& fn = bound.fn();
    // Page indexes start at zero, so the present count is the index just after the last page.
    const int at = fn.FPDF_GetPageCount(doc);
    pdfium::FPDF_PAGE page = fn.FPDFPage_New(doc, at, kA4Wide, kA4High);
    if (!page) return fail(err(fn.FPDF_GetLastError()));
    return pdf::Page(bound, page);
}

Status finish_page(Canvas& canvas) {
    if (!canvas.fn().FPDFPage_GenerateContent(canvas.page)) return failed(canvas.fn());
    return {};
}

std::string cut(std::string_view text, std::size_t max) {
    // A limit of 0 would make max - 1 wrap around. It counts as 1, which leaves just "…" of a
    // longer text. With a limit of 6, "Erdgeschoss" becomes "Erdge…".
    max = std::max<std::size_t>(max, 1);
    if (razad_shared::text::char_count(text) <= max) return std::string(text);
    return std::string(razad_shared::text::first_chars(text, max - 1)) + "…";
}

std::string dbm(std::optional<std::int32_t> value) { return value ? std::to_string(*value) : "-"; }

std::string err(unsigned long code) { return err(pdf::error_text(code)); }

std::string err(std::string_view cause) { return "PDF konnte nicht erzeugt werden: " + std::string(cause); }

std::string today() {
    const auto now = razad_platform::local_now();
    char out[32];
    std::snprintf(out, sizeof out, "%02d.%02d.%04d", now.day, now.month, now.year);
    return out;
}

Rgb lighten(Rgb colour) {
    const auto pale = [](std::uint8_t c) {
        // The channel moves 35 % of the way to white: 23 gives 104.2 and is stored as 104, while
        // 255 stays 255.
        const float v = static_cast<float>(c) + static_cast<float>(255 - c) * 0.35F;
        return static_cast<std::uint8_t>(std::clamp(v, 0.0F, 255.0F));
    };
    return {pale(colour.r), pale(colour.g), pale(colour.b)};
}

}  // namespace veriroz_razad::report
