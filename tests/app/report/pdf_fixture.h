#pragma once
// Tests that use PDFium: the carried library is written into a local data folder of the suite's
// own, and PDF files go into a fresh folder per test.
#include <gtest/gtest.h>

#include <memory>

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
