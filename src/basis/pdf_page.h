#pragma once
// One page of a plan file as the editor's page import takes it: the page as an encoded image and
// a thumbnail of it.
#include <cstddef>
#include <string>

#include "basis/image.h"

namespace razad_basis {

struct PdfPage {
    // The whole page as an image file (a rendered PDF page as PNG; an image file's own bytes).
    std::string png;
    // The page reduced so that its longer side is 1200 pixels.
    image::RgbaImage thumb;
    // Counted from 1.
    std::size_t number = 1;
};

}  // namespace razad_basis
