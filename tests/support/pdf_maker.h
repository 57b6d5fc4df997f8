#pragma once
// PDF files written by the tests: pages of any size and rotation with their own content streams,
// chains of nested form objects, a filled-in form field, the standard password protection, and an
// embedded font.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace razad_test {

struct PdfForm {
    // Content stream of the form object; it may draw the next form of the chain with "/X{n} Do".
    std::string content;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    // False: the form has no resources of its own, so the names it draws are looked up in the
    // page's, which name every form of the page ("/X{k} Do" draws form k, the form itself too).
    bool own_resources = true;
};

struct PdfPageSpec {
    double width = 595;
    double height = 842;
    int rotate = 0;
    // The part of the page shown, x0, y0, x1, y1 (its crop box); none: all of it.
    std::optional<std::array<double, 4>> crop;
    // Content stream; "/X0 Do" draws the first form, "/F1 12 Tf" selects Helvetica (in the Windows
    // character set: "\262" is the superscript two).
    std::string content;
    // Form objects: form k may draw form k + 1 as "/X{k+1}"; the page's resources name form k
    // "/X{k}".
    std::vector<PdfForm> forms;
    // A text field with the value "Muster AG" and a dark blue box at (100, 600)–(300, 640).
    bool text_field = false;
};

struct PdfSpec {
    std::vector<PdfPageSpec> pages;
    // Standard security handler (RC4, 40 bits) with this user password.
    std::optional<std::string> user_password;
    // A TrueType font program: "/F1" is this font, embedded in the file, instead of Helvetica.
    std::string font_program;
};

std::string pdf_bytes(const PdfSpec& spec);

// The start of a PDF file, object `id` with its `body`, and the end of a file whose objects 1 … n
// start at `offsets`, its cross-reference table at `xref`: for writers of files too large to
// hold.
inline constexpr std::string_view kPdfHead = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
std::string pdf_object(int id, const std::string& body);
std::string pdf_tail(const std::vector<std::size_t>& offsets, std::size_t xref, int root,
                     const std::string& trailer_extra = "");

// A page whose content is given, of A4 portrait size.
PdfPageSpec pdf_page(std::string content, double width = 595, double height = 842, int rotate = 0);

// Writes the PDF to `path`; returns the path as text.
std::string write_pdf(const std::string& path, const PdfSpec& spec);

}  // namespace razad_test
