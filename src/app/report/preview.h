#pragma once
// One page of the finished report as a picture, for the report window's preview.
#include <cstddef>
#include <cstdint>

#include "app/report/document.h"
#include "basis/image.h"

namespace veriroz_razad::report {

// A rendered page and the page count of the report it belongs to.
struct PreviewPage {
    razad_basis::image::RgbaImage image;
    std::size_t pages = 0;
};

// What the preview says when an export took the library before it: nobody wants this preview.
inline constexpr std::string_view kPreviewOutdated = "Vorschau veraltet";

// Builds the report and renders page `page` (the last one when there are fewer) `width` pixels
// wide, its height in the page's proportions. Gives up as `kPreviewOutdated` when, once the
// library is bound, `number` is no longer the current preview number.
Result<PreviewPage> preview(const ReportInputs& inputs, std::size_t page, std::uint64_t number, int width);

}  // namespace veriroz_razad::report
