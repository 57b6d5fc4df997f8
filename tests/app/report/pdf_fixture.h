#pragma once
// Tests that use PDFium: the carried library is written into a local data folder of the suite's
// own, and PDF files go into a fresh folder per test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/report/canvas.h"
#include "app/report/pdf.h"
#include "support/pdf_maker.h"
#include "support/support.h"

class PdfTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        local_ = std::make_unique<razad_test::TempDir>();
        env_ = std::make_unique<razad_test::ScopedEnv>("LOCALAPPDATA", local_->path().string());
    }
    static void TearDownTestSuite() {
        env_.reset();
        local_.reset();
    }
    // Writes the PDF as `name` into the test's folder.
    std::string pdf(const std::string& name, const razad_test::PdfSpec& spec) {
        return razad_test::write_pdf((dir / name).string(), spec);
    }
    razad_test::TempDir dir;

private:
    static inline std::unique_ptr<razad_test::TempDir> local_;
    static inline std::unique_ptr<razad_test::ScopedEnv> env_;
};

// A bound library with a new report document and the report font loaded into it; the font, the
// document and the binding are released again after the test, in this order.
class ReportPdfTest : public PdfTest {
protected:
    void SetUp() override {
        auto b = veriroz_razad::pdf::bind();
        ASSERT_TRUE(b) << b.error();
        bound.emplace(std::move(*b));
        doc = fn().FPDF_CreateNewDocument();
        ASSERT_NE(doc, nullptr);
        auto f = veriroz_razad::report::load_font(*bound, doc);
        ASSERT_TRUE(f) << f.error();
        font = *f;
    }
    void TearDown() override {
        if (font) fn().FPDFFont_Close(font);
        if (doc) fn().FPDF_CloseDocument(doc);
        font = nullptr, doc = nullptr;
        bound.reset();
    }
    const veriroz_razad::pdfium::Functions& fn() const { return bound->fn(); }

    std::optional<veriroz_razad::pdf::Bound> bound;
    veriroz_razad::pdfium::FPDF_DOCUMENT doc = nullptr;
    veriroz_razad::pdfium::FPDF_FONT font = nullptr;
};
