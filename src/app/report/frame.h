#pragma once
// The header band and footer line of every report page, and the closing page's content.
#include <string>
#include <string_view>

#include "app/report/canvas.h"
#include "app/report/options.h"
#include "shared/model_project.h"

namespace veriroz_razad::report {

Status header(Canvas& canvas, pdfium::FPDF_FONT font, const razad_shared::model::Project& project,
              std::string_view title, std::string_view date, const Brand& brand);
Status footer(Canvas& canvas, pdfium::FPDF_FONT font, std::size_t page_number, const branding::ReportHead& head);
Status closing(Canvas& canvas, pdfium::FPDF_FONT font, std::string_view inspector, const Brand& brand,
               std::string_view date);

}  // namespace veriroz_razad::report
