#pragma once
// Drawing on one A4-landscape report page through PDFium's page objects: rectangles, lines,
// single-line texts and discs in a top-left, y-down system of PDF points (y turns into 595 - y),
// and the small text helpers every report page uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/report/pdf.h"
#include "platform/result.h"

namespace veriroz_razad::report {

using razad_platform::Result;
using razad_platform::Status;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// A4 landscape in points, and the height every canvas y is measured from.
inline constexpr float kPageWidth = 841.89F;
inline constexpr float kPageHeight = 595.28F;
inline constexpr float kPdfTop = 595.0F;

// One page of the report document under construction, with its document and the bound library.
// Owns nothing: the page and the font belong to the document builder.
struct Canvas {
    const pdf::Bound& bound;
    pdfium::FPDF_DOCUMENT doc;
    pdfium::FPDF_PAGE page;

    const pdfium::Functions& fn() const { return bound.fn(); }

    // Each successful call appends exactly one page object (an empty text appends none); a failure
    // gives "PDF konnte nicht erzeugt werden: …" and leaves the page as it was.
    Status rect_alpha(float x, float y, float w, float h, Rgba colour);
    Status rect(float x, float y, float w, float h, std::optional<Rgb> fill, std::optional<Rgb> outline);
    Status line(float x1, float y1, float x2, float y2, Rgb colour, float width);
    // (x, y) is the top-left corner of a line box one `size` high: the baseline lies `size` below y.
    Status text(pdfium::FPDF_FONT font, float x, float y, std::string_view text, float size, Rgb colour);
    // A filled disc with a white 1-point outline.
    Status circle(float cx, float cy, float r, Rgb colour);
};

// Loads the report's one font, Plus Jakarta Sans Regular as carried by the program, into the
// document as an embedded TrueType CID font (any Unicode text). The font belongs to the document.
Result<pdfium::FPDF_FONT> load_font(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc);

// Appends a new A4-landscape page (297 × 210 mm) at the end of the document, in manual content
// generation: the caller generates its content once after the last object.
Result<pdf::Page> new_page(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc);
// Generates a page's content stream once, after its last object.
Status finish_page(Canvas& canvas);

// The text itself when it has at most `max` characters (Unicode scalar values), else its first
// max - 1 characters and "…".
std::string cut(std::string_view text, std::size_t max);
// "-67"; "-" without a value. No unit.
std::string dbm(std::optional<std::int32_t> value);
// "PDF konnte nicht erzeugt werden: " and PDFium's error text.
std::string err(unsigned long code);
std::string err(std::string_view cause);
// Today's local date as "05.03.2026" (UTC when no usable local offset is known).
std::string today();
// Each channel c becomes c + (255 - c) · 0.35, truncated.
Rgb lighten(Rgb colour);

}  // namespace veriroz_razad::report
