#pragma once
// Reading the vector content of one PDF page (strokes, fills, text boxes and drawing scales) for
// the wall recognition. Runs on the API worker; holds the PDF library for the whole read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/report/pdf.h"
#include "app/report/pdfium.h"
#include "planer/walls/vecwalls.h"
#include "platform/result.h"

namespace veriroz_razad::pdf_vector {

using razad_planer::vecwalls::VecPage;
using razad_platform::Result;

// A PDF transform: (x, y) maps to (a x + c y + e, b x + d y + f).
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// `inner` followed by `outer`.
Transform compose(const Transform& inner, const Transform& outer);

// The page as the objects' coordinates see it: the height and width of the unrotated page (the
// library reports them after rotation; they are turned back) and the rotation in quarter turns.
struct Frame {
    double height = 0;
    double width = 0;
    int rotation = 0;
};

// A point of the page's user space in page units: y down from the top of the displayed page.
razad_planer::vecwalls::Point to_page(double x, double y, const Frame& frame);

// Page units farther than this from the page's origin lie beyond any page (the largest PDF page
// is 14,400 units a side): a point there, or one that is not a number, is no line work, and
// nothing is that wide. Nested forms may scale a drawing that far.
inline constexpr double kFarthest = 1'000'000;

// Limits of one page. Strokes beyond the first cap end the reading silently; the others fail.
inline constexpr std::size_t kMaxStrokes = 400'000;
inline constexpr int kMaxFormDepth = 32;
inline constexpr std::size_t kMaxObjects = 2'000'000;
inline constexpr std::size_t kMaxPathSegments = 1'000'000;
inline constexpr std::size_t kMaxTexts = 200'000;

// The text of every text object of a page that has text, as the library gives it for the object
// (FPDFTextObj_GetText): its characters in the order of the page's text, a blank where a blank
// follows a run of them, a line break between runs on different lines. Taken in one pass over
// the page's characters; asking the library object by object scans them all for each.
using ObjectTexts = std::unordered_map<pdfium::FPDF_PAGEOBJECT, std::u16string>;
ObjectTexts object_texts(const pdfium::Functions& fn, pdfium::FPDF_TEXTPAGE text_page);

// What `walk` works with: the library, the texts of the page's text objects, the frame, the page
// being filled (its size set: line work off it is cut away), and the counts of the limits. `error`
// is set when a limit is passed; walking stops then.
struct Walk {
    const pdfium::Functions& fn;
    const ObjectTexts& texts;
    Frame frame;
    VecPage& page;
    std::size_t objects = 0;
    std::optional<std::string> error;
};

// Adds what one page object contributes; `transform` is that of the enclosing form objects (for
// the page's own objects the shift that puts the shown page's lower left corner at the origin),
// `depth` the number of enclosing forms.
void walk(Walk& w, pdfium::FPDF_PAGEOBJECT object, const Transform& transform, int depth = 0);

// The vector content of page `page` (counted from 1) of the PDF file, read by the PDF helper
// (pdf_helper.h).
Result<VecPage> read(const std::filesystem::path& path, std::uint64_t page);
// The helper's side of `read`: the page's content as a page message, or why there is none.
razad_platform::Status send_page(const pdf::Bound& bound, const std::filesystem::path& path, std::uint64_t page,
                                 razad_platform::HelperOut& out);

}  // namespace veriroz_razad::pdf_vector
