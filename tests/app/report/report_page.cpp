/*
 * Pages of a finished report are read back through PDFium into plain records, so that tests can
 * compare texts, positions and colours without touching PDFium handles. Heights are turned round
 * on the way, from PDF's upward axis to distances from the top as the report code counts them. The
 * search functions then work on those records alone. Beside the report under test, the fixture can
 * hold a scratch document used for measuring text, which is created on first use and closed in
 * TearDown.
 */
#include "report_page.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/report/document.h"
#include "page_text.h"

namespace report_test {

namespace pdf = veriroz_razad::pdf;
namespace pdfium = veriroz_razad::pdfium;
namespace report = veriroz_razad::report;

namespace {

// The first call has no buffer and only asks for the size in bytes. The text comes in two-byte
// units, so "EG" with its closing zero is 6 bytes, or 3 units. The extra unit keeps the buffer
// from being empty when the size is 0.
std::string text_of(const pdfium::Functions& fn, pdfium::FPDF_PAGEOBJECT object, pdfium::FPDF_TEXTPAGE text_page) {
    const unsigned long bytes = fn.FPDFTextObj_GetText(object, text_page, nullptr, 0);
    std::vector<pdfium::FPDF_WCHAR> units(bytes / 2 + 1);
    fn.FPDFTextObj_GetText(object, text_page, units.data(), static_cast<unsigned long>(units.size() * 2));
    return razad_test::utf8_of(units);
}

Rgb rgb(unsigned r, unsigned g, unsigned b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

}  // namespace

// The page stays the caller's to close. The records are copies and outlive it, in the order in
// which the page holds its objects. Without a text page, text objects are still listed, but with
// empty texts.
std::vector<Drawn> read_page(const pdfium::Functions& fn, pdfium::FPDF_PAGE page) {
    std::vector<Drawn> objects;
    pdfium::FPDF_TEXTPAGE text_page = fn.FPDFText_LoadPage(page);
    const int count = fn.FPDFPage_CountObjects(page);
    for (int i = 0; i < count; ++i) {
        pdfium::FPDF_PAGEOBJECT object = fn.FPDFPage_GetObject(page, i);
        Drawn d;
        d.type = fn.FPDFPageObj_GetType(object);
        float left = 0, bottom = 0, right = 0, top = 0;
        fn.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top);
        d.left = left;
        d.right = right;
        d.top = report::kPdfTop - top;
        d.bottom = report::kPdfTop - bottom;
        unsigned r = 0, g = 0, b = 0, a = 0;
        if (d.type == pdfium::FPDF_PAGEOBJ_TEXT) {
            d.text = text_page ? text_of(fn, object, text_page) : std::string();
            // The text page ends an object with a generated blank.
            while (d.text.ends_with(' ')) d.text.pop_back();
            // The matrix gives the point where the text starts on its baseline. The bounds would
            // not do, since they follow the shapes of the letters.
            pdfium::FS_MATRIX m{};
            fn.FPDFPageObj_GetMatrix(object, &m);
            d.x = m.e;
            d.baseline = report::kPdfTop - m.f;
            if (fn.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)) d.fill = rgb(r, g, b);
        } else if (d.type == pdfium::FPDF_PAGEOBJ_PATH) {
            int mode = 0;
            pdfium::FPDF_BOOL stroked = 0;
            fn.FPDFPath_GetDrawMode(object, &mode, &stroked);
            // A colour can be set on a path that is not painted with it, so the draw mode decides
            // whether fill and stroke are recorded.
            if (mode != pdfium::FPDF_FILLMODE_NONE && fn.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a))
                d.fill = rgb(r, g, b);
            if (stroked && fn.FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a)) {
                d.stroke = rgb(r, g, b);
                fn.FPDFPageObj_GetStrokeWidth(object, &d.stroke_width);
            }
        }
        objects.push_back(std::move(d));
    }
    if (text_page) fn.FPDFText_ClosePage(text_page);
    return objects;
}

std::vector<std::string> texts(const std::vector<Drawn>& objects) {
    std::vector<std::string> out;
    for (const auto& o : objects)
        if (o.type == pdfium::FPDF_PAGEOBJ_TEXT) out.push_back(o.text);
    return out;
}

// The pointers lead into the vector passed in, so it has to outlive the result; a temporary from
// page() must be stored first.
std::vector<const Drawn*> texts_at(const std::vector<Drawn>& objects, float x, float baseline) {
    std::vector<const Drawn*> out;
    for (const auto& o : objects)
        if (o.type == pdfium::FPDF_PAGEOBJ_TEXT && near(o.x, x) && near(o.baseline, baseline)) out.push_back(&o);
    return out;
}

const Drawn* find_text(const std::vector<Drawn>& objects, std::string_view text) {
    const Drawn* found = nullptr;
    for (const auto& o : objects) {
        if (o.type != pdfium::FPDF_PAGEOBJ_TEXT || o.text != text) continue;
        // A second match gives null just like no match, so a pointer returned here stands for the
        // one object with that text.
        if (found) return nullptr;
        found = &o;
    }
    return found;
}

// These handles are closed through the bound library, so this comes before the base class's
// TearDown, with the document last because page and font belong to it.
void ReportPageTest::TearDown() {
    if (scratch_page) fn().FPDF_ClosePage(scratch_page);
    if (scratch_font) fn().FPDFFont_Close(scratch_font);
    if (scratch_doc) fn().FPDF_CloseDocument(scratch_doc);
    ReportPdfTest::TearDown();
}

int ReportPageTest::page_count() const { return fn().FPDF_GetPageCount(doc); }

std::vector<Drawn> ReportPageTest::page(int index) const {
    pdf::Page p(*bound, fn().FPDF_LoadPage(doc, index));
    if (!p) {
        ADD_FAILURE() << "no page " << index;
        return {};
    }
    return read_page(fn(), p.get());
}

// Brings an expected text into the form read_page yields: runs of blanks shrink to one and blanks
// at the end go. "  A  B " becomes " A B", so one leading blank stays.
std::string as_read(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
    while (out.ends_with(' ')) out.pop_back();
    return out;
}

float ReportPageTest::width_of(std::string_view text, float size) {
    if (!scratch_doc) {
        scratch_doc = fn().FPDF_CreateNewDocument();
        auto f = report::load_font(*bound, scratch_doc);
        EXPECT_TRUE(f) << f.error();
        scratch_font = f ? *f : nullptr;
        scratch_page = fn().FPDFPage_New(scratch_doc, 0, report::kPageWidth, report::kPageHeight);
    }
    report::Canvas canvas{*bound, scratch_doc, scratch_page};
    auto drawn = canvas.text(scratch_font, 0, 100, text, size, Rgb{});
    EXPECT_TRUE(drawn) << drawn.error();
    // Every call adds its text to the same scratch page, so the newest is the last object. The
    // result is the width of its bounds.
    auto object = fn().FPDFPage_GetObject(scratch_page, fn().FPDFPage_CountObjects(scratch_page) - 1);
    float left = 0, bottom = 0, right = 0, top = 0;
    fn().FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top);
    return right - left;
}

void ReportPageTest::keep(const std::string& name) const {
    // Without this variable, or with an empty one, nothing is written. The folder must already
    // exist, since opening the stream does not create it.
    const char* folder = std::getenv("RAZAD_KEEP_PDF");
    if (!folder || !*folder) return;
    const auto bytes = report::saved_bytes(*bound, doc);
    ASSERT_TRUE(bytes) << bytes.error();
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << *bytes;
}

}  // namespace report_test
