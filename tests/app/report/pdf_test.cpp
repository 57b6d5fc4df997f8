/*
 * Checks how the PDFium library is found and loaded and how PDF pages become images. The binding
 * tests build a private folder tree, put a library in one of the searched places and see which one
 * pdf::bind takes: the file beside the program, then a copy written from the carried bytes, then
 * the system folders. A live binding holds PDFIUM_LOCK, so it has to be destroyed before another
 * bind can return. The rendering tests write small PDFs through the fixture, call pdf::render and
 * compare sizes, decoded pixels and error texts.
 */
#include "app/report/pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <razad_embed/pdfium_lib.h>
#include <thread>

#include "app/report/report_prep.h"
#include "basis/image.h"
#include "platform/files.h"
#include "support/images.h"
#include "pdf_fixture.h"

namespace pdf = veriroz_razad::pdf;
namespace img = razad_basis::image;
namespace fs = std::filesystem;
using razad_test::PdfSpec;
using razad_test::pdf_page;

namespace {

// The real library, which tests place where the search is meant to find it.
const fs::path kPinned = fs::path(RAZAD_TEST_DEPS) / "libpdfium.so";

// A library that loads but has none of PDFium's functions.
fs::path foreign_library() {
    // The first path that exists is taken; an empty result tells the test to skip itself.
    for (const char* p : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1"})
        if (fs::exists(p)) return p;
    return {};
}

// Pixels lie row by row with four bytes each: (5, 5) in an image 2120 wide starts at byte (5 *
// 2120 + 5) * 4 = 42420. y is widened first so the product is not cut to 32 bits. x and y must lie
// inside the image.
std::array<int, 4> px(const img::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The three colour channels may add up to 199, so nearly black passes too; alpha is not looked at.
bool dark(const std::array<int, 4>& p) { return p[0] + p[1] + p[2] < 200; }
bool white(const std::array<int, 4>& p) { return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255; }

// A filled black square at user space (0, 0)–(100, 100): the unrotated page's lower left corner.
const std::string kCornerSquare = "0 g 0 0 100 100 re f";

// Keeps the searched places inside a temporary folder that starts without a library. A test
// decides the outcome by what it places there; the carried bytes are present in every sources()
// result.
class PdfBind : public ::testing::Test {
protected:
    razad_test::TempDir dir;
    pdf::Sources sources() const {
        pdf::Sources s;
        s.beside = dir / "program" / "libpdfium.so";
        s.copy_folder = dir / "local" / "VeRiroz Razad";
        s.carried = razad_embed::pdfium_lib();
        // Pointing into the temporary tree keeps a PDFium installed on the machine from deciding
        // the result.
        s.system_folders = {dir / "system"};
        return s;
    }
    // Creates the missing parent folders first, because copy_file does not.
    void place(const fs::path& from, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // The file name is derived from the carried bytes, and the folder must stay the same as
    // copy_folder in sources(), or the tests would look for the copy in the wrong place.
    fs::path copy_path() const { return dir / "local" / "VeRiroz Razad" / pdf::copy_name(razad_embed::pdfium_lib()); }
};

}  // namespace

TEST_F(PdfBind, TheLibraryBesideTheProgramWinsAndNothingIsWritten) {
    place(kPinned, dir / "program" / "libpdfium.so");
    auto bound = pdf::bind(sources());
    ASSERT_TRUE(bound) << bound.error();
    EXPECT_NE(bound->fn().FPDF_CreateNewDocument, nullptr);
    // The copy folder lies under "local", so its absence shows that the carried bytes were not
    // unpacked.
    EXPECT_FALSE(fs::exists(dir / "local"));
}

TEST_F(PdfBind, AForeignFileBesideIsSkippedForTheCarriedCopy) {
    const fs::path foreign = foreign_library();
    if (foreign.empty()) GTEST_SKIP() << "no libz to play a foreign library";
    place(foreign, dir / "program" / "libpdfium.so");
    auto bound = pdf::bind(sources());
    ASSERT_TRUE(bound) << bound.error();
    const std::string name = copy_path().filename().string();
    // The name holds 16 characters that depend on the carried bytes, so just the length is
    // compared: 10 + 16 + 3 = 29.
    EXPECT_EQ(name.size(), std::string("libpdfium-0123456789abcdef.so").size());
    auto written = razad_platform::read_bytes(copy_path());
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written == razad_embed::pdfium_lib());
    struct stat st {};
    ASSERT_EQ(::stat(copy_path().parent_path().c_str(), &st), 0);
    // Group and others must have no permission at all on the folder: 0700 gives 0 here, while 0755
    // would give 055.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(PdfBind, TheCarriedCopyIsCheckedByItsDigestNotItsSize) {
    // The binding is a temporary that dies with this statement, which frees the lock for the bind
    // calls further down.
    ASSERT_TRUE(pdf::bind(sources()));
    // The same size with other content (a planted or damaged file) is replaced before loading.
    std::string other(razad_embed::pdfium_lib());
    // XOR with a value other than zero is sure to change the byte while the size stays the same.
    other[other.size() / 2] ^= 0x55;
    ASSERT_TRUE(razad_platform::write_file_atomic(copy_path(), other));
    ASSERT_TRUE(pdf::bind(sources()));
    auto written = razad_platform::read_bytes(copy_path());
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written == razad_embed::pdfium_lib());
    // A good copy is kept as it is.
    struct stat before {}, after {};
    // The inode number tells a kept file from one that was replaced by renaming a new file over
    // it, which equal content could not show.
    ASSERT_EQ(::stat(copy_path().c_str(), &before), 0);
    ASSERT_TRUE(pdf::bind(sources()));
    ASSERT_EQ(::stat(copy_path().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(fs::directory_iterator(copy_path().parent_path())->path(), copy_path());
}

TEST_F(PdfBind, WithoutAUsableCopyFolderTheSystemFoldersAreSearched) {
    // The copy folder cannot be created: a file stands where its parent should be.
    razad_test::write_text(dir / "local", "kein Ordner");
    place(kPinned, dir / "system" / "libpdfium.so");
    {
        // The inner block ends this binding and frees the lock; without it the next bind would
        // wait for its own thread.
        auto bound = pdf::bind(sources());
        ASSERT_TRUE(bound) << bound.error();
    }
    // Empty sources offer no file, no carried bytes and no folders, so the error comes from the
    // last step, the search of the system folders.
    auto bound = pdf::bind(pdf::Sources{});
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.error(), "PDF-Bibliothek (libpdfium.so) nicht gefunden: libpdfium.so in den Systemordnern nicht vorhanden");
}

TEST_F(PdfBind, AFolderOthersMayWriteIsNotUsedForTheCopy) {
    // This also creates "local", which the link further down needs as its parent.
    fs::create_directories(dir / "local" / "VeRiroz Razad");
    // Another user's folder cannot be made private; play it with a symbolic link to such a one.
    fs::create_directories(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0777);
    // The empty folder has to go first, since a link cannot be created under a name that is taken.
    fs::remove(dir / "local" / "VeRiroz Razad");
    fs::create_directory_symlink(dir / "shared", dir / "local" / "VeRiroz Razad");
    // Neither the program folder nor the system folder holds a library here, so refusing the copy
    // folder makes the whole binding fail.
    auto bound = pdf::bind(sources());
    ASSERT_FALSE(bound);
    EXPECT_TRUE(fs::is_empty(dir / "shared"));
}

TEST_F(PdfBind, AFailedBindingLeavesTheLockFree) {
    ASSERT_FALSE(pdf::bind(pdf::Sources{}));
    ASSERT_TRUE(pdf::PDFIUM_LOCK.try_lock());
    // The successful try_lock took the lock, so it must be given back or later tests in this
    // process would block.
    pdf::PDFIUM_LOCK.unlock();
}

TEST_F(PdfBind, ASecondThreadWaitsForTheFirstAndRecordsTheWait) {
    place(kPinned, dir / "program" / "libpdfium.so");
    // The optional lets the test end the binding at a chosen moment with reset().
    auto first = std::make_optional(pdf::bind(sources()));
    ASSERT_TRUE(*first);
    std::atomic<bool> released{false}, waited_for_release{false};
    std::string times;
    // Times recorded earlier are dropped first, so that the text fetched after the bind begins
    // with this wait.
    std::thread second([&] {
        (void)veriroz_razad::report_prep::take_times();
        auto bound = pdf::bind(sources());
        // The flag is read after bind has returned; it would still be false if the second thread
        // had got in while the first binding was alive.
        waited_for_release = released.load() && bound.ok();
        times = veriroz_razad::report_prep::take_times();
    });
    // Gives the second thread time to reach bind while the lock is held; if it came later, there
    // would be no wait to record.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Must be set before reset(), because the second thread may go on as soon as the lock is free.
    released = true;
    first.reset();
    // times is a plain string, so it may be read here only after the join.
    second.join();
    EXPECT_TRUE(waited_for_release);
    // rfind from position 0 tests for a prefix; the measured time that follows may vary.
    EXPECT_EQ(times.rfind("Warten auf PDFium ", 0), 0u) << times;
}

// --- Rendering ------------------------------------------------------------------------------

TEST_F(PdfTest, PagesAreRenderedAtThreeThousandPixelsWithThumbnails) {
    // The longer side becomes 3000 pixels, or 1200 in the thumbnail, and the other follows in
    // proportion and is rounded: 595 * 3000 / 842 = 2119.95 gives 2120, and 595 * 1200 / 842 =
    // 847.98 gives 848.
    struct Case {
        double w, h;
        int rotate;
        img::Size page, thumb;
    } cases[] = {
        {595, 842, 0, {2120, 3000}, {848, 1200}},    // A4 portrait
        {842, 595, 0, {3000, 2120}, {1200, 848}},    // A4 landscape
        {500, 500, 0, {3000, 3000}, {1200, 1200}},   // square
        {595, 842, 90, {3000, 2120}, {1200, 848}},   // portrait paper turned to landscape
        {595, 842, 270, {3000, 2120}, {1200, 848}},
        {595, 842, 180, {2120, 3000}, {848, 1200}},
    };
    PdfSpec spec;
    for (const Case& c : cases) spec.pages.push_back(pdf_page(kCornerSquare, c.w, c.h, c.rotate));
    // Before "::" the name pdf means the namespace; the inner pdf(...) is the fixture's function,
    // which writes the file and returns its path.
    auto pages = pdf::render(pdf("sizes.pdf", spec));
    ASSERT_TRUE(pages) << pages.error();
    EXPECT_FALSE(pages->failed);
    ASSERT_EQ(pages->pages.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& page = pages->pages[i];
        EXPECT_EQ(page.number, i + 1);
        auto image = img::decode(page.png);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ((img::Size{image->width, image->height}), cases[i].page) << i;
        EXPECT_EQ((img::Size{page.thumb.width, page.thumb.height}), cases[i].thumb) << i;
        EXPECT_EQ(page.thumb.pixels.size(), std::size_t{page.thumb.width} * page.thumb.height * 4);
    }
    // The square sits where the page's rotation puts the lower left corner of the paper.
    auto at = [&](std::size_t i, double fx, double fy) {
        // fx and fy are fractions from the upper left corner: 0.01 of 2119 is column 21 and 0.99
        // of 2999 is row 2969. The square is about 356 pixels wide, so these points lie well
        // inside it.
        auto image = img::decode(pages->pages[i].png).value();
        return px(image, static_cast<std::uint32_t>(fx * (image.width - 1)), static_cast<std::uint32_t>(fy * (image.height - 1)));
    };
    EXPECT_TRUE(dark(at(0, 0.01, 0.99)));  // not turned: lower left
    EXPECT_TRUE(dark(at(3, 0.01, 0.01)));  // 90°: upper left
    EXPECT_TRUE(dark(at(4, 0.99, 0.99)));  // 270°: lower right
    EXPECT_TRUE(dark(at(5, 0.99, 0.01)));  // 180°: upper right
    // The opposite corner must stay white, or a page that is black throughout would pass the
    // checks above.
    EXPECT_TRUE(white(at(3, 0.99, 0.99)));
}

// The page's PNG holds exactly the pixels PDFium renders for it, read through our decoder and
// through libpng's row reader.
TEST_F(PdfTest, ThePagePngHoldsExactlyWhatPdfiumRendered) {
    // Thin slanted lines, coloured areas and text give many intermediate tones, so a small loss in
    // the PNG path would show.
    std::string content = "0.3 w 0 G ";
    for (int i = 0; i < 60; ++i)
        content += std::to_string(20 + i * 9) + " 40 m " + std::to_string(300 + i * 4) + " 800 l S ";
    content += "0.6 0.6 0.6 rg 100 100 240 60 re f 0.1 0.3 0.8 rg 400 500 90 200 re f ";
    content += "BT /F1 14 Tf 60 420 Td (Grundriss EG  Raum 12  M 1:100) Tj ET";
    PdfSpec spec;
    spec.pages.push_back(pdf_page(content));
    const std::string path = pdf("plan.pdf", spec);
    auto pages = pdf::render(path);
    ASSERT_TRUE(pages) << pages.error();

    img::RgbaImage rendered;
    rendered.width = 2120;
    rendered.height = 3000;
    rendered.pixels.resize(std::size_t{rendered.width} * rendered.height * 4);
    {
        // Rendering again by direct calls needs a binding of its own. Page, document and binding
        // are destroyed in reverse order of declaration, so the page closes before its document
        // and the lock is freed last.
        auto bound = pdf::bind();
        ASSERT_TRUE(bound) << bound.error();
        auto doc = pdf::Document::open(*bound, path);
        ASSERT_TRUE(doc) << doc.error();
        const auto& fn = bound->fn();
        pdf::Page page(*bound, fn.FPDF_LoadPage(doc->get(), 0));
        const int w = static_cast<int>(rendered.width), h = static_cast<int>(rendered.height);
        // PDFium draws straight into rendered.pixels with rows of w * 4 bytes; the vector keeps
        // the memory and must not be resized while the bitmap exists.
        auto bitmap = fn.FPDFBitmap_CreateEx(w, h, veriroz_razad::pdfium::FPDFBitmap_BGRA, rendered.pixels.data(), w * 4);
        // The buffer starts as zeros, which is transparent black, so the white ground has to be
        // laid before the page is drawn.
        fn.FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFFul);
        fn.FPDF_RenderPageBitmap(bitmap, page.get(), 0, 0, w, h, 0, 0x11);
        fn.FPDFBitmap_Destroy(bitmap);
    }
    auto decoded = img::decode(pages->pages.front().png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(*decoded == rendered);
    EXPECT_TRUE(razad_test::png_rows(pages->pages.front().png) == rendered);
}

TEST_F(PdfTest, AtMostFortyPagesAreRendered) {
    PdfSpec spec;
    for (int i = 0; i < 41; ++i) spec.pages.push_back(pdf_page("0 g 10 10 50 50 re f", 200, 100));
    auto pages = pdf::render(pdf("41.pdf", spec));
    ASSERT_TRUE(pages) << pages.error();
    // Reaching the cap is not reported as a failure; page 41 is simply missing.
    EXPECT_FALSE(pages->failed);
    ASSERT_EQ(pages->pages.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(pages->pages[i].number, i + 1);
}

TEST_F(PdfTest, FormFieldsAndWhiteBackgroundAreInBothImages) {
    PdfSpec spec;
    auto page = pdf_page("");  // nothing drawn but the field
    page.text_field = true;
    spec.pages.push_back(page);
    auto pages = pdf::render(pdf("form.pdf", spec));
    ASSERT_TRUE(pages) << pages.error();
    auto image = img::decode(pages->pages[0].png).value();
    // Pixels per point on an A4 portrait page: the point (120, 605) lands at column 427 and row
    // (842 - 605) * 3.563 = 844, just inside the lower left of the field.
    const double s = 3000.0 / 842;
    // The field's box (100, 600)–(300, 640) in page points, y from the bottom.
    const auto inside = px(image, static_cast<std::uint32_t>(120 * s), static_cast<std::uint32_t>((842 - 605) * s));
    // Little red and clearly more blue is the field's own colour; a page drawn without its form
    // would be white here.
    EXPECT_LT(inside[0], 80);
    EXPECT_GT(inside[2], 100);
    EXPECT_TRUE(white(px(image, 5, 5)));
    const auto& thumb = pages->pages[0].thumb;
    const double t = 1200.0 / 842;
    EXPECT_LT(px(thumb, static_cast<std::uint32_t>(120 * t), static_cast<std::uint32_t>((842 - 605) * t))[0], 80);
    // Starting at 3 in steps of 4 visits the alpha bytes: the thumbnail must be opaque throughout.
    for (std::size_t i = 3; i < thumb.pixels.size(); i += 4) ASSERT_EQ(thumb.pixels[i], 255);
}

TEST_F(PdfTest, UnreadableFilesGiveTheirMessage) {
    PdfSpec locked;
    locked.pages.push_back(pdf_page(kCornerSquare));
    locked.user_password = "geheim";
    razad_test::write_text(dir / "kaputt.pdf", "%PDF-1.7\nnichts als Text\n");
    razad_test::write_text(dir / "leer.pdf", "");
    // The messages are compared in full. The text for the missing file comes from errno_text, so
    // it follows the platform's wording, and a PDF that opens but has no pages gets a message
    // without the common prefix.
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {pdf("passwort.pdf", locked), "PDF nicht lesbar: Passwort erforderlich"},
        {(dir / "kaputt.pdf").string(), "PDF nicht lesbar: kein gültiges PDF oder beschädigt"},
        {(dir / "leer.pdf").string(), "PDF nicht lesbar: kein gültiges PDF oder beschädigt"},
        {(dir / "fehlt.pdf").string(), "PDF nicht lesbar: " + razad_platform::errno_text(ENOENT)},
        {dir.path().string(), "PDF nicht lesbar: keine Datei"},
        {pdf("ohne-seiten.pdf", PdfSpec{}), "Das PDF enthält keine Seiten."},
    };
    for (const Case& c : cases) {
        auto pages = pdf::render(c.path);
        ASSERT_FALSE(pages) << c.path;
        EXPECT_EQ(pages.error(), c.message) << c.path;
    }
}
