#pragma once
// The PDF library binding and the rendering of PDF pages for the plan import.
//
// PDFium is loaded at run time. Every use in the process goes through `bind`, which waits for the
// process-wide `PDFIUM_LOCK`, loads the library file, looks up every function once and initialises
// the library; dropping the `Bound` shuts the library down, unloads it and frees the lock, in
// that order. A thread holding a `Bound` never binds again before dropping it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/report/pdfium.h"
#include "basis/pdf_page.h"
#include "platform/helper_process.h"
#include "platform/library.h"
#include "platform/result.h"

namespace veriroz_razad::pdf {

using razad_platform::Result;

// Held by the one thread that uses PDFium; guards no data.
extern std::mutex PDFIUM_LOCK;

// A loaded and initialised library.
struct Pdfium {
    razad_platform::Library library;
    // The library file.
    std::filesystem::path file;
    pdfium::Functions fn;

    Pdfium() = default;
    Pdfium(const Pdfium&) = delete;
    Pdfium& operator=(const Pdfium&) = delete;
    // FPDF_DestroyLibrary, then the file is unloaded.
    ~Pdfium();
};

// A successful binding: the library and the hold on the lock, released in this order.
struct Bound {
    std::unique_ptr<Pdfium> pdfium;
    std::unique_lock<std::mutex> guard;

    Bound(std::unique_ptr<Pdfium> p, std::unique_lock<std::mutex> g) : pdfium(std::move(p)), guard(std::move(g)) {}
    Bound(Bound&&) noexcept = default;
    Bound& operator=(Bound&&) = delete;
    ~Bound() { pdfium.reset(); }

    const pdfium::Functions& fn() const { return pdfium->fn; }
};

// Where the library file is looked for.
struct Sources {
    // First: the file beside the program.
    std::filesystem::path beside;
    // Second: the carried copy, written into this folder (none: skipped) from these bytes.
    std::optional<std::filesystem::path> copy_folder;
    std::string_view carried;
    // Third: the system's library folders, searched in order for the bare file name.
    std::vector<std::filesystem::path> system_folders;
};

// The library file's name.
inline constexpr std::string_view kLibraryFile = "libpdfium.so";

// The program's own sources: beside the program; the carried copy in "VeRiroz Razad" of the local
// data folder (or of the temporary folder); the system's library folders.
Sources default_sources();

// The carried copy's file name: "libpdfium-" and the first 16 hex digits of its SHA-256, ".so".
std::string copy_name(std::string_view carried);

// Binds the library from the program's sources, or fails with "PDF-Bibliothek (libpdfium.so)
// nicht gefunden: …" naming the last attempt's cause (the system's folders when they were
// searched); the lock is free again then.
Result<Bound> bind();
Result<Bound> bind(const Sources& sources);

// PDFium's last error as German text ("Passwort erforderlich", …).
std::string error_text(unsigned long code);

// An open document read from a file through PDFium; closes itself. Needs the `Bound` it was
// opened with to outlive it.
class Document {
public:
    // Opens the file at `path` without a password: "PDF nicht lesbar: …" with the system's cause
    // when the file cannot be opened, or PDFium's error when it cannot be read as a PDF.
    static Result<Document> open(const Bound& bound, const std::filesystem::path& path);

    Document(Document&& o) noexcept;
    Document& operator=(Document&&) = delete;
    ~Document();

    pdfium::FPDF_DOCUMENT get() const { return doc_; }
    // The form-fill environment when the document has a form, else null.
    pdfium::FPDF_FORMHANDLE form() const;
    int page_count() const;

private:
    struct File;
    Document(const Bound& bound, std::unique_ptr<File> file);
    const pdfium::Functions* fn_;
    std::unique_ptr<File> file_;
    pdfium::FPDF_DOCUMENT doc_ = nullptr;
};

// A loaded page; closes itself.
class Page {
public:
    Page(const Bound& bound, pdfium::FPDF_PAGE page) : fn_(&bound.fn()), page_(page) {}
    Page(Page&& o) noexcept : fn_(o.fn_), page_(std::exchange(o.page_, nullptr)) {}
    Page& operator=(Page&&) = delete;
    ~Page() {
        if (page_) fn_->FPDF_ClosePage(page_);
    }
    pdfium::FPDF_PAGE get() const { return page_; }
    explicit operator bool() const { return page_ != nullptr; }

private:
    const pdfium::Functions* fn_;
    pdfium::FPDF_PAGE page_;
};

// Renders a page into a fresh `width` × `height` RGBA picture on white, with its annotations and,
// when `form` is given, its form fields. Fails with PDFium's error text when no bitmap can be made,
// or with `kInvalidBitmap` when the library gives back another bitmap than the one asked for.
inline constexpr std::string_view kInvalidBitmap = "ungültiges Bild";
Result<razad_basis::image::RgbaImage> render_rgba(const Bound& bound, pdfium::FPDF_PAGE page,
                                                  pdfium::FPDF_FORMHANDLE form, int width, int height);

// The most pages `render` returns, and the longer sides of a page and of its thumbnail.
inline constexpr int kMaxPages = 40;
inline constexpr float kPageSide = 3000;
inline constexpr std::uint32_t kThumbSide = 1200;

// Renders every page of the PDF file (at most 40) with its longer side 3000 pixels, as PNG with a
// thumbnail of 1200 pixels, in the PDF helper (pdf_helper.h). A page that cannot be drawn is left
// out and named, with why, in `failed`; the other pages are drawn. Fails when no page is drawn:
// with what failed, or "Das PDF enthält keine Seiten.".
Result<razad_basis::RenderedPages> render(const std::filesystem::path& path);
// The helper's side of `render`: opens the file, then sends every page from page `first` on as a
// page message; fails with what ends the job: the first page that cannot be drawn, or that was
// drawn while an allocation failed ("zu wenig Speicher").
razad_platform::Status render_pages(const Bound& bound, const std::filesystem::path& path, std::uint64_t first,
                                    razad_platform::HelperOut& out);

}  // namespace veriroz_razad::pdf
