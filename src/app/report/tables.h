#pragma once
// The measuring-point table pages of one floor: 20 rows a page, each page with header and footer.
#include <cstddef>
#include <span>
#include <string_view>

#include "app/report/canvas.h"
#include "app/report/options.h"
#include "shared/model_project.h"

namespace veriroz_razad::report {

// Appends the floor's table pages at the end of the document (none without measurement points),
// counting each in `page_counter` and generating each page's content once.
Status tables(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc, pdfium::FPDF_FONT font,
              const razad_shared::model::Project& project, std::string_view floor_name,
              std::span<const razad_shared::model::MeasurementPoint* const> measurement_points, const Brand& brand,
              std::string_view date, std::size_t& page_counter);

}  // namespace veriroz_razad::report
