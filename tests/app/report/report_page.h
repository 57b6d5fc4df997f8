#pragma once
// Report pages read back through PDFium: every page object with its text, its place in canvas
// coordinates (top-left origin, y downwards) and its colours, and a fixture that holds a new report
// document with the report font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/report/canvas.h"
#include "app/report/pdf.h"
#include "pdf_fixture.h"

namespace report_test {

using veriroz_razad::report::Rgb;

// One object of a page. Positions are canvas points: y counts down from the page top (595).
struct Drawn {
    int type = 0;  // pdfium::FPDF_PAGEOBJ_TEXT, _PATH, 3 for an image
    std::string text;
    // The bounding box.
    float left = 0, top = 0, right = 0, bottom = 0;
    // Text objects: the origin of the text on its baseline.
    float x = 0, baseline = 0;
    std::optional<Rgb> fill;
    std::optional<Rgb> stroke;
    float stroke_width = 0;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

inline constexpr int kImage = 3;

// Every object of the page in drawing order.
std::vector<Drawn> read_page(const veriroz_razad::pdfium::Functions& fn, veriroz_razad::pdfium::FPDF_PAGE page);

// A text as the page reader gives it back: PDFium's text page keeps one blank of several.
std::string as_read(std::string_view text);

// The texts in drawing order.
std::vector<std::string> texts(const std::vector<Drawn>& objects);
// The text objects starting at x whose baseline lies at `baseline` (both within 0.01 points).
std::vector<const Drawn*> texts_at(const std::vector<Drawn>& objects, float x, float baseline);
// The one text with this content, or null when there is none or more than one.
const Drawn* find_text(const std::vector<Drawn>& objects, std::string_view text);

// Names parameterised tests after the `name` of their case.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return param.param.name;
    }
};

inline bool near(float a, float b, float tolerance = 0.01F) { return std::fabs(a - b) <= tolerance; }

// A new report document with the report font, whose pages the tests draw and read.
class ReportPageTest : public ReportPdfTest {
protected:
    void TearDown() override;

    int page_count() const;
    // The objects of page `index` (from 0) of the document.
    std::vector<Drawn> page(int index) const;
    // The width of the text's bounding box as the canvas draws it.
    float width_of(std::string_view text, float size);
    // Saves the document as `name` in the folder RAZAD_KEEP_PDF names, when that is set, for a
    // look at the pages.
    void keep(const std::string& name) const;

private:
    veriroz_razad::pdfium::FPDF_DOCUMENT scratch_doc = nullptr;
    veriroz_razad::pdfium::FPDF_FONT scratch_font = nullptr;
    veriroz_razad::pdfium::FPDF_PAGE scratch_page = nullptr;
};

}  // namespace report_test
