#pragma once
// Large PDF files as users bring them, written at test or benchmark time and never kept: scanned
// plans, each page one or more pictures of rooms with door gaps, hatched outer walls with windows,
// lettering, dimension lines and scanner noise (grey or colour, JPEG or Flate); and CAD sheets
// whose walls are separate two-point paths among short hatching strokes, with many labels in an
// embedded font.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basis/image.h"
#include "support/pdf_maker.h"

namespace razad_test {

struct ScanPdf {
    // Each picture's size in pixels.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool colour = false;  // RGB, else grey
    bool jpeg = true;     // DCT at `quality`, else Flate
    int quality = 85;
    int pages = 1;
    int pictures = 1;  // per page, side by side in a grid of equal cells
    double page_width_mm = 594;
    double page_height_mm = 841;
};

// Writes the file at `path` picture row by picture row (no picture is held whole): the pages of
// each part in turn. Returns the path.
std::string write_scan_pdf(const std::string& path, const std::vector<ScanPdf>& parts);
inline std::string write_scan_pdf(const std::string& path, const ScanPdf& spec) {
    return write_scan_pdf(path, std::vector<ScanPdf>{spec});
}

// How many quarters of a drawn page (its thumbnail) hold ink, more than 1 % of their pixels not near
// white: 4 for a scanned plan drawn whole, fewer where the PDF library left out a picture.
int inked_quarters(const razad_basis::image::RgbaImage& page);

// An A1 landscape CAD sheet: walls of a grid of rooms as pairs of two-point paths and short
// hatching strokes, `strokes` in all, and `labels` text objects (room names, sizes, heights) at
// several sizes, one in five turned, in DejaVu Sans embedded in the file.
PdfSpec cad_labels_pdf(std::size_t labels, std::size_t strokes);

}  // namespace razad_test
