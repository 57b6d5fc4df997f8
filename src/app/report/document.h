#pragma once
// The measurement report ("Messprotokoll") of one project as an A4-landscape PDF document: per
// floor a plan page and its table pages, then an optional closing page; saved as a file or cut
// into one picture per floor.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/report/branding.h"
#include "app/report/images.h"
#include "app/report/options.h"
#include "app/report/pdf.h"
#include "basis/image.h"
#include "shared/model_project.h"
#include "shared/walltype.h"

namespace veriroz_razad::report {

// A report document still open in the library, with its font; closes itself. Needs the `Bound` it
// was built with to outlive it.
class ReportDocument {
public:
    ReportDocument(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc);
    ReportDocument(ReportDocument&& o) noexcept;
    ReportDocument& operator=(ReportDocument&&) = delete;
    ~ReportDocument();

    pdfium::FPDF_DOCUMENT get() const { return doc_; }
    pdfium::FPDF_FONT font() const { return font_; }
    void set_font(pdfium::FPDF_FONT font) { font_ = font; }
    int page_count() const;

private:
    const pdf::Bound* bound_;
    pdfium::FPDF_DOCUMENT doc_ = nullptr;
    pdfium::FPDF_FONT font_ = nullptr;
};

// What every report job takes, as owned copies.
struct ReportInputs {
    razad_shared::model::Project project;
    std::vector<FloorImage> images;
    ReportOptions options;
    branding::ReportHead head;
    // The wall-type library the heat images weaken the walls with.
    std::vector<razad_shared::walltype::WallType> wall_types = razad_shared::walltype::builtin_wall_types();
};

// Builds the whole report. With `floor_names` only plan pages are made and the name of every
// floor that got one is appended in page order. The caller holds `bound` throughout.
Result<ReportDocument> build(const pdf::Bound& bound, const ReportInputs& inputs,
                             std::vector<std::string>* floor_names = nullptr);

// The whole document as the bytes of a PDF file (a complete save, not an incremental one), or
// "PDF konnte nicht erzeugt werden: …".
Result<std::string> saved_bytes(const pdf::Bound& bound, pdfium::FPDF_DOCUMENT doc);

// Page `index` of the document rendered `width` pixels wide, its height in the page's proportions
// (rounded to the nearest pixel); "PDF konnte nicht erzeugt werden: …" when the page cannot be
// loaded, has no usable size or cannot be rendered.
Result<razad_basis::image::RgbaImage> render_page(const pdf::Bound& bound, const ReportDocument& doc, int index,
                                                  int width);

// Builds the report and saves it as a PDF file (steps "Dokument aufbauen" and "Speichern").
Status write_pdf(const ReportInputs& inputs, const std::filesystem::path& path);

// One floor's plan page as a picture, cut between header band and footer line.
struct FloorPicture {
    std::string name;
    std::string png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One picture per plan page, in page order, rendered `width` pixels wide.
Result<std::vector<FloorPicture>> floor_overviews(const ReportInputs& inputs, std::uint32_t width);

}  // namespace veriroz_razad::report
