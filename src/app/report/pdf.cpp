/*
 * Finds and loads PDFium, opens PDF files through it and turns their pages into pictures. Binding
 * takes the process-wide lock first, then tries the library's sources in order and initialises the
 * first one that loads completely. For the plan import, render holds a binding and hands the work
 * to run_pages, while render_pages is the other half: it opens the document, draws each page and
 * sends PNG and thumbnail in the order take_page reads them. Pages and documents must be dropped
 * before the Bound they came from, because closing them calls into the loaded library.
 */
#include "app/report/pdf.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <razad_embed/pdfium_lib.h>

#include "app/report/pdf_helper.h"
#include "app/report/report_prep.h"
#include "platform/dirs.h"
#include "platform/failed_alloc.h"
#include "platform/files.h"

namespace veriroz_razad::pdf {

using razad_platform::fail;
namespace fs = std::filesystem;

// Not recursive: binding again on a thread that still holds a Bound would typically wait for
// itself forever.
std::mutex PDFIUM_LOCK;

Pdfium::~Pdfium() {
    // The body runs before the members are destroyed, so the library is still loaded for this
    // call. The pointer is null when the lookup ended before reaching this function.
    if (fn.FPDF_DestroyLibrary) fn.FPDF_DestroyLibrary();
}

namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: the byte 0x4f becomes "4f".
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr)) return {};
    return hex(digest, n);
}

// Loads one library file and looks up every function; the file is unloaded again on failure.
Result<std::unique_ptr<Pdfium>> load(const fs::path& path) {
    auto library = razad_platform::Library::open(path);
    if (!library) return std::move(library).take_error();
    auto pdfium = std::make_unique<Pdfium>();
    pdfium->library = std::move(library).value();
    pdfium->file = path;
    using namespace veriroz_razad::pdfium;
// Expanded once for each entry of the function list; the name serves both as the symbol to look up
// and as the field to fill. The first missing symbol returns its error, and dropping `pdfium` then
// unloads the file.
#define RAZAD_PDFIUM_LOOKUP(name, result, params)                                              \
    if (auto f = pdfium->library.function<result(*) params>(#name))                            \
        pdfium->fn.name = *f;                                                                  \
    else                                                                                       \
        return std::move(f).take_error();
    RAZAD_PDFIUM_FUNCTIONS(RAZAD_PDFIUM_LOOKUP)
#undef RAZAD_PDFIUM_LOOKUP
    return pdfium;
}

// A folder of ours: owned by this user and writable by nobody else (so nobody can swap the
// library file between the check and the load).
bool private_folder(const fs::path& folder) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder is refused as well.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Mode 0755 passes, 0775 does not.
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The carried copy: reused when its content has the carried bytes' digest, else written anew.
Result<fs::path> carried_copy(const fs::path& folder, std::string_view carried) {
    if (carried.empty()) return fail("keine mitgelieferte Bibliothek");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("Ordner nicht anlegbar: " + ec.message());
    // create_directories leaves the mode of an existing folder alone, so a folder of this user is
    // narrowed to 0700 first. The result of chmod is not needed, since the check that follows
    // looks at the real state.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(folder.c_str(), 0700);
    if (!private_folder(folder)) return fail("Ordner " + folder.string() + " ist nicht privat");
    // The name contains part of the digest, so copies of different library builds lie side by side
    // instead of replacing each other.
    const fs::path path = folder / copy_name(carried);
    const std::string want = sha256_hex(carried);
    auto present = razad_platform::read_bytes(path);
    // The full digest is compared, not just the part in the name; a missing, unreadable or damaged
    // copy is written again.
    if (present && sha256_hex(*present) == want) return path;
    if (auto failed = razad_platform::write_file_atomic(path, carried, 0755); !failed) return fail(failed.error());
    return path;
}

// The first system library folder holding the file.
Result<fs::path> system_library(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        const fs::path path = folder / kLibraryFile;
        std::error_code ec;
        // Relative folders are skipped, so the choice does not depend on the working directory.
        // With the error code, an unreadable folder counts as not found instead of throwing.
        if (folder.is_absolute() && fs::is_regular_file(path, ec)) return path;
    }
    return fail(std::string(kLibraryFile) + " in den Systemordnern nicht vorhanden");
}

}  // namespace

std::string copy_name(std::string_view carried) { return "libpdfium-" + sha256_hex(carried).substr(0, 16) + ".so"; }

Sources default_sources() {
    Sources s;
    s.beside = razad_platform::program_dir() / kLibraryFile;
    const auto local = razad_platform::local_data_dir();
    s.copy_folder = (local ? *local : razad_platform::temp_dir()) / "VeRiroz Razad";
    s.carried = razad_embed::pdfium_lib();
    s.system_folders = {"/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib", "/lib/x86_64-linux-gnu", "/lib"};
    return s;
}

Result<Bound> bind() { return bind(default_sources()); }

Result<Bound> bind(const Sources& sources) {
    // Taken before any file is touched. If every source fails, the guard is still here and frees
    // the lock on return.
    std::unique_lock<std::mutex> guard =
        report_prep::timed("Warten auf PDFium", [] { return std::unique_lock<std::mutex>(PDFIUM_LOCK); });
    // Moves the guard into the result, so it can run just once; each call is followed directly by
    // a return. The library is initialised after all functions were found, because a partly filled
    // table never gets here.
    auto finish = [&](std::unique_ptr<Pdfium> pdfium) {
        pdfium->fn.FPDF_InitLibrary();
        return Bound(std::move(pdfium), std::move(guard));
    };
    std::optional<std::string> last;  // the cause of the last file that could not be loaded
    if (!sources.beside.empty()) {
        auto beside = load(sources.beside);
        if (beside) return finish(std::move(beside).value());
        last = beside.error();
    }
    if (sources.copy_folder) {
        // When the copy cannot be written, `last` keeps its earlier value and the search goes on
        // with the system's folders.
        if (auto path = carried_copy(*sources.copy_folder, sources.carried)) {
            auto copy = load(*path);
            if (copy) return finish(std::move(copy).value());
            last = copy.error();
        }
    }
    // The system's folders, where there are any to search or nothing else was tried.
    if (!sources.system_folders.empty() || !last) {
        // Also runs with an empty folder list when no cause is known yet; the search then fails
        // and supplies one.
        auto system = system_library(sources.system_folders);
        auto found = system ? load(*system) : Result<std::unique_ptr<Pdfium>>(fail(system.error()));
        if (found) return finish(std::move(found).value());
        last = found.error();
    }
    // `last` has a value here: either an earlier load failed, or the system search ran and stored
    // its cause.
    return fail("PDF-Bibliothek (" + std::string(kLibraryFile) + ") nicht gefunden: " + *last);
}

std::string error_text(unsigned long code) {
    switch (code) {
        case pdfium::FPDF_ERR_FILE: return "Datei nicht gefunden oder nicht lesbar";
        case pdfium::FPDF_ERR_FORMAT: return "kein gültiges PDF oder beschädigt";
        case pdfium::FPDF_ERR_PASSWORD: return "Passwort erforderlich";
        case pdfium::FPDF_ERR_SECURITY: return "Sicherheitseinstellung nicht unterstützt";
        case pdfium::FPDF_ERR_PAGE: return "Seite nicht gefunden oder beschädigt";
        default: return "unbekannter Fehler";
    }
}

// --- Documents ------------------------------------------------------------------------------

struct Document::File {
    // PDFium keeps pointers to `access`, to `form_info` and, as the read parameter, to this object
    // while the document is open. It therefore lives on the heap, where its address stays the same
    // when the Document is moved.
    int fd = -1;
    pdfium::FPDF_FILEACCESS access{};
    pdfium::FPDF_FORMFILLINFO form_info{};
    pdfium::FPDF_FORMHANDLE form = nullptr;
    ~File() {
        if (fd >= 0) ::close(fd);
    }

    // PDFium's read callback: 1 means the whole block was delivered, 0 means failure.
    static int read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
        auto* file = static_cast<File*>(param);
        unsigned long done = 0;
        while (done < size) {
            // A read may return less than asked: if 1000 of 4096 bytes arrive, the next round asks
            // for 3096 at position + 1000. pread takes the position itself, so no file offset has
            // to be kept.
            const ssize_t n = ::pread(file->fd, buffer + done, size - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) continue;
            // The end of the file before the block is full counts as a failure, just like a read
            // error.
            if (n <= 0) return 0;
            done += static_cast<unsigned long>(n);
        }
        return 1;
    }
};

Document::Document(const Bound& bound, std::unique_ptr<File> file) : fn_(&bound.fn()), file_(std::move(file)) {}

// The source is left without file and document, so its destructor closes nothing.
Document::Document(Document&& o) noexcept
    : fn_(o.fn_), file_(std::move(o.file_)), doc_(std::exchange(o.doc_, nullptr)) {}

Document::~Document() {
    // The form environment refers to the document and must go first. The file descriptor is closed
    // last, when file_ is destroyed after this body, since PDFium may read until the document is
    // closed.
    if (file_ && file_->form) fn_->FPDFDOC_ExitFormFillEnvironment(file_->form);
    if (doc_) fn_->FPDF_CloseDocument(doc_);
}

Result<Document> Document::open(const Bound& bound, const fs::path& path) {
    auto file = std::make_unique<File>();
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0)
        return fail("PDF nicht lesbar: " + razad_platform::errno_text(errno));
    // A folder can also be opened for reading, so the type is checked separately.
    if (!S_ISREG(st.st_mode)) return fail("PDF nicht lesbar: keine Datei");
    file->access.m_FileLen = static_cast<unsigned long>(st.st_size);
    file->access.m_GetBlock = &File::read_block;
    file->access.m_Param = file.get();
    // From here on the Document owns the file, and each later return cleans up through its
    // destructor.
    Document doc(bound, std::move(file));
    const auto& fn = bound.fn();
    doc.doc_ = fn.FPDF_LoadCustomDocument(&doc.file_->access, nullptr);
    if (!doc.doc_) return fail("PDF nicht lesbar: " + error_text(fn.FPDF_GetLastError()));
    // Without a form the handle stays null and render_rgba skips drawing form fields. The rest of
    // form_info stays zero, so no callbacks are set.
    if (fn.FPDF_GetFormType(doc.doc_) != pdfium::FORMTYPE_NONE) {
        doc.file_->form_info.version = 1;
        doc.file_->form = fn.FPDFDOC_InitFormFillEnvironment(doc.doc_, &doc.file_->form_info);
    }
    return doc;
}

int Document::page_count() const { return fn_->FPDF_GetPageCount(doc_); }
pdfium::FPDF_FORMHANDLE Document::form() const { return file_ ? file_->form : nullptr; }

// --- Rendering ------------------------------------------------------------------------------

namespace {

// One page as RGBA, its longer side 3000 pixels.
Result<razad_basis::image::RgbaImage> render_page(const Bound& bound, const Page& page, pdfium::FPDF_FORMHANDLE form,
                                                  int number) {
    const auto& fn = bound.fn();
    const float w = fn.FPDF_GetPageWidthF(page.get()), h = fn.FPDF_GetPageHeightF(page.get());
    const std::string where = "Seite " + std::to_string(number);
    // The negated comparisons also reject a size that is not a number, before it is used as a
    // divisor.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return fail(where + " nicht darstellbar: ungültige Seitengrösse");
    // Fits the width first, then corrects if the height is too large. A page of 595 × 842 points
    // would become 4245 high, so s = 3000 / 842 and the picture is 2120 × 3000. On very narrow
    // pages the shorter side is kept at 1 pixel.
    float s = kPageSide / w;
    if (h * s > kPageSide) s = kPageSide / h;
    const int bw = std::max(1, static_cast<int>(std::round(w * s))), bh = std::max(1, static_cast<int>(std::round(h * s)));
    auto image = render_rgba(bound, page.get(), form, bw, bh);
    if (!image) {
        if (image.error() == kInvalidBitmap) return fail(where + ": " + std::string(kInvalidBitmap));
        return fail(where + " nicht darstellbar: " + image.error());
    }
    return image;
}

razad_basis::image::Size thumb_size(std::uint32_t w, std::uint32_t h) {
    // Integer arithmetic, rounded down: 2120 × 3000 gives 2120 * 1200 / 3000 = 848, so 848 × 1200.
    // With sides of at most 3000 the product stays far below the 32-bit limit.
    if (w < h) return {std::max<std::uint32_t>(1, w * kThumbSide / std::max<std::uint32_t>(h, 1)), kThumbSide};
    return {kThumbSide, std::max<std::uint32_t>(1, h * kThumbSide / std::max<std::uint32_t>(w, 1))};
}

}  // namespace

Result<razad_basis::image::RgbaImage> render_rgba(const Bound& bound, pdfium::FPDF_PAGE page,
                                                  pdfium::FPDF_FORMHANDLE form, int width, int height) {
    const auto& fn = bound.fn();
    // Checked before the sizes are converted to unsigned and multiplied, where a negative one
    // would turn into a huge number.
    if (width <= 0 || height <= 0) return fail(std::string(kInvalidBitmap));
    razad_basis::image::RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    // Rendered straight into the picture's buffer.
    pdfium::FPDF_BITMAP bitmap =
        fn.FPDFBitmap_CreateEx(width, height, pdfium::FPDFBitmap_BGRA, image.pixels.data(), width * 4);
    if (!bitmap) return fail(error_text(fn.FPDF_GetLastError()));
    // The new buffer is all zero, which is transparent black; the page is drawn over opaque white
    // instead.
    fn.FPDFBitmap_FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFFul);
    // The reversed byte order makes PDFium write RGBA into the BGRA bitmap, so no swap is needed
    // afterwards. White is the same in both orders.
    const int flags = pdfium::FPDF_ANNOT | pdfium::FPDF_REVERSE_BYTE_ORDER;
    fn.FPDF_RenderPageBitmap(bitmap, page, 0, 0, width, height, 0, flags);
    // Form fields are not part of the page drawing and are laid over it in a second pass, with the
    // same size and flags.
    if (form) fn.FPDF_FFLDraw(form, bitmap, page, 0, 0, width, height, 0, flags);
    const int gw = fn.FPDFBitmap_GetWidth(bitmap), gh = fn.FPDFBitmap_GetHeight(bitmap);
    const int stride = fn.FPDFBitmap_GetStride(bitmap);
    // Asked before the bitmap is destroyed, as the handle is invalid afterwards. The pixels
    // themselves belong to `image` and survive.
    const bool own_buffer = fn.FPDFBitmap_GetBuffer(bitmap) == image.pixels.data();
    fn.FPDFBitmap_Destroy(bitmap);
    // The picture is valid just when PDFium drew into this buffer with rows of exactly width * 4
    // bytes.
    if (!own_buffer || gw != width || gh != height || stride != width * 4) return fail(std::string(kInvalidBitmap));
    return image;
}

// --- Pages in the PDF helper ----------------------------------------------------------------

razad_platform::Status render_pages(const Bound& bound, const fs::path& path, std::uint64_t first,
                                    razad_platform::HelperOut& out) {
    auto doc = Document::open(bound, path);
    if (!doc) return std::move(doc).take_error();
    const auto& fn = bound.fn();
    // A negative count becomes 0, and a document of 60 pages is reported and drawn as 40.
    const auto count = static_cast<std::uint64_t>(std::clamp(doc->page_count(), 0, kMaxPages));
    send_opened(out, count);
    // Page numbers start at 1 and PDFium's index at 0. A `first` of 0 is treated as 1; one beyond
    // the count sends no page and succeeds.
    for (std::uint64_t number = std::max<std::uint64_t>(first, 1); number <= count; ++number) {
        const int i = static_cast<int>(number - 1);
        // Taken before the page is loaded, so that done_whole can compare against it and notice an
        // allocation that failed anywhere in loading, drawing or encoding.
        const std::uint64_t failed = razad_platform::failed_allocations();
        Page page(bound, fn.FPDF_LoadPage(doc->get(), i));
        if (!page) return done_whole(failed);  // no more pages
        auto image = render_page(bound, page, doc->form(), i + 1);
        // A drawing error is carried over into `png`, so one check below covers both steps.
        auto png = image ? razad_basis::image::encode_png(*image) : Result<std::string>(fail(image.error()));
        // Asked before the page's own error, so that a lack of memory is reported as the cause and
        // not as whatever failed because of it.
        if (auto whole = done_whole(failed); !whole) return whole;
        if (!png) return std::move(png).take_error();
        const auto t = thumb_size(image->width, image->height);
        const razad_basis::image::RgbaImage thumb = razad_basis::image::resize(*image, t.width, t.height);
        // The order of the fields is a contract with take_page: PNG, width, height, pixels.
        razad_platform::MessageWriter m = page_message(number);
        m.put(*png);
        m.put(thumb.width);
        m.put(thumb.height);
        m.put(thumb.pixels);
        if (!out.send(m.bytes())) break;
    }
    return {};
}

namespace {

// A page of `render_pages`; false when the message holds none.
bool take_page(razad_platform::MessageReader& m, razad_basis::PdfPage& page) {
    razad_basis::image::RgbaImage& thumb = page.thumb;
    // Reads in the order of sending and stops at the first missing field. The pixel count must
    // match the stated size, multiplied in 64 bits so that it cannot wrap: 848 × 1200 needs
    // 4,070,400 bytes.
    return m.get(page.png) && m.get(thumb.width) && m.get(thumb.height) && m.get(thumb.pixels) &&
           thumb.pixels.size() % 4 == 0 && thumb.pixels.size() / 4 == std::uint64_t{thumb.width} * thumb.height;
}

}  // namespace

Result<razad_basis::RenderedPages> render(const fs::path& path) {
    auto bound = bind();
    if (!bound) return std::move(bound).take_error();
    razad_basis::RenderedPages rendered;
    const std::vector<std::string> failed =
        run_pages(*bound, PageWork::Render, path, 1, [&](std::uint64_t number, razad_platform::MessageReader& m) {
            // Filled on its own and appended after all checks, so a rejected message leaves no
            // half-read page in the result.
            razad_basis::PdfPage page;
            page.number = static_cast<std::size_t>(number);
            if (number > static_cast<std::uint64_t>(kMaxPages) || !take_page(m, page)) return false;
            rendered.pages.push_back(std::move(page));
            return true;
        });
    std::string lines;
    for (const std::string& line : failed) lines += (lines.empty() ? "" : "\n") + line;
    // Without any page the collected reasons become the error; no reasons either means the
    // document was empty.
    if (rendered.pages.empty()) return fail(failed.empty() ? "Das PDF enthält keine Seiten." : lines);
    // Partial success: with one of five pages undrawable, four pages are returned together with
    // the line about the fifth.
    if (!failed.empty()) rendered.failed = std::move(lines);
    return rendered;
}

}  // namespace veriroz_razad::pdf
