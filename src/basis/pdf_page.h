#pragma once
// One rendered page of a PDF plan file, handed from the PDF renderer to the editor.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "basis/image.h"

namespace razad_basis {

struct PdfPage {
    // The whole page as a PNG file (8-bit RGBA), its longer side 3000 pixels.
    std::string png;
    // The page reduced so that its longer side is 1200 pixels.
    image::RgbaImage thumb;
    // Counted from 1.
    std::size_t number = 0;
    bool operator==(const PdfPage&) const = default;
};

// The pages of a PDF plan file that were drawn, in page order, and, where pages could not be
// drawn, what failed, naming each such page and why (one line each); the pages around them are
// drawn all the same.
struct RenderedPages {
    std::vector<PdfPage> pages;
    std::optional<std::string> failed;
};

}  // namespace razad_basis
