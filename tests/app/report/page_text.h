#pragma once
// Reading back what a report page shows: its text objects with their text (as UTF-8) and the
// position of their baseline in PDF space.
#include <string>
#include <vector>

#include "app/report/pdf.h"

namespace razad_test {

struct PageText {
    std::string text;
    float x = 0;
    float baseline = 0;
};

// UTF-16 code units up to the first NUL as UTF-8.
inline std::string utf8_of(const std::vector<veriroz_razad::pdfium::FPDF_WCHAR>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        const auto put = [&out](char32_t v) { out += static_cast<char>(v); };
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Every text object of the page, in page order.
inline std::vector<PageText> page_texts(const veriroz_razad::pdf::Bound& bound, veriroz_razad::pdfium::FPDF_PAGE page) {
    namespace pdfium = veriroz_razad::pdfium;
    const auto& fn = bound.fn();
    std::vector<PageText> out;
    pdfium::FPDF_TEXTPAGE text_page = fn.FPDFText_LoadPage(page);
    if (!text_page) return out;
    const int count = fn.FPDFPage_CountObjects(page);
    for (int i = 0; i < count; ++i) {
        pdfium::FPDF_PAGEOBJECT object = fn.FPDFPage_GetObject(page, i);
        if (fn.FPDFPageObj_GetType(object) != pdfium::FPDF_PAGEOBJ_TEXT) continue;
        const unsigned long bytes = fn.FPDFTextObj_GetText(object, text_page, nullptr, 0);
        std::vector<pdfium::FPDF_WCHAR> units(bytes / 2 + 1);
        fn.FPDFTextObj_GetText(object, text_page, units.data(), static_cast<unsigned long>(units.size() * 2));
        pdfium::FS_MATRIX m{};
        fn.FPDFPageObj_GetMatrix(object, &m);
        out.push_back({utf8_of(units), m.e, m.f});
    }
    fn.FPDFText_ClosePage(text_page);
    return out;
}

}  // namespace razad_test
