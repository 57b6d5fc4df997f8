/*
 * Binds the PDF library, builds the whole report and renders one of its pages; a failing step ends
 * the call with its error.
 */
#include "app/report/preview.h"

#include <algorithm>

#include "app/report/report_prep.h"

namespace veriroz_razad::report {

Result<PreviewPage> preview(const ReportInputs& inputs, std::size_t page, std::uint64_t number, int width) {
    auto bound = pdf::bind();
    if (!bound) return std::move(bound).take_error();
    if (report_prep::PREVIEW_GEN.load() != number) return razad_platform::fail(std::string(kPreviewOutdated));
    auto doc = build(*bound, inputs);
    if (!doc) return std::move(doc).take_error();
    const int count = doc->page_count();
    // With 5 pages, page 9 becomes index 4; count is tested first because count - 1 would wrap at
    // zero.
    const int index = count > 0 ? static_cast<int>(std::min<std::size_t>(page, static_cast<std::size_t>(count - 1))) : 0;
    auto image = render_page(*bound, *doc, index, width);
    if (!image) return std::move(image).take_error();
    return PreviewPage{std::move(image).value(), static_cast<std::size_t>(std::max(count, 0))};
}

}  // namespace veriroz_razad::report
