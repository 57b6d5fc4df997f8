#include "app/report/preview.h"

#include <algorithm>
#include <cmath>

#include "app/report/canvas.h"
#include "app/report/report_prep.h"

namespace veriroz_razad::report {

Result<PreviewPage> preview(const ReportInputs& inputs, std::size_t page, std::uint64_t number, int width) {
    auto bound = pdf::bind();
    if (!bound) return std::move(bound).take_error();
    if (report_prep::PREVIEW_GEN.load() != number) return razad_platform::fail(std::string(kPreviewOutdated));
    auto doc = build(*bound, inputs.project, inputs.images, inputs.options, inputs.head);
    if (!doc) return std::move(doc).take_error();
    const auto& fn = bound->fn();
    const int count = doc->page_count();
    const int index = count > 0 ? static_cast<int>(std::min<std::size_t>(page, static_cast<std::size_t>(count - 1))) : 0;
    pdf::Page loaded(*bound, fn.FPDF_LoadPage(doc->get(), index));
    if (!loaded) return razad_platform::fail(err(fn.FPDF_GetLastError()));
    const float w = fn.FPDF_GetPageWidthF(loaded.get()), h = fn.FPDF_GetPageHeightF(loaded.get());
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return razad_platform::fail(err(std::string_view("ungültige Seitengrösse")));
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * width / w)));
    auto image = pdf::render_rgba(*bound, loaded.get(), nullptr, width, height);
    if (!image) return razad_platform::fail(err(image.error()));
    return PreviewPage{std::move(image).value(), static_cast<std::size_t>(std::max(count, 0))};
}

}  // namespace veriroz_razad::report
