/*
 * Checks the reader that turns one PDF page into strokes, filled shapes, text boxes and drawing
 * scales. The tests write a PDF from raw content operators, read it with vec::read and compare the
 * result in page points, with the origin at the upper left and y pointing down, whereas PDF
 * content counts y from the bottom. They cover page rotation, nested forms whose matrices add up,
 * and the limits at which reading stops or is refused. One test sends the same work through the
 * API worker and takes its answers in the order of the requests.
 */
#include "app/report/pdf_vector.h"

#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/api/api_responses.h"
#include "app/report/pdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "pdf_fixture.h"

namespace vec = veriroz_razad::pdf_vector;
using razad_planer::vecwalls::Point;
using razad_planer::vecwalls::VecPage;
using razad_test::PdfSpec;
using razad_test::pdf_page;

namespace {

// read_page hands back the result for tests that expect a refusal or check it themselves; page_of
// is for content that must be readable.
class PdfVector : public PdfTest {
protected:
    // The first page of a one-page PDF with this page.
    razad_platform::Result<VecPage> read_page(const razad_test::PdfPageSpec& page) {
        PdfSpec spec;
        spec.pages.push_back(page);
        return vec::read(pdf("page.pdf", spec), 1);
    }
    // EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in a
    // function returning VecPage. A failed read is recorded and gives an empty page.
    VecPage page_of(const std::string& content, double w = 595, double h = 842, int rotate = 0) {
        auto page = read_page(pdf_page(content, w, h, rotate));
        EXPECT_TRUE(page) << page.error();
        return page ? *page : VecPage{};
    }
};

// Coordinates pass through PDFium's float values, so they are compared with a small tolerance.
void expect_point(const Point& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-3);
    EXPECT_NEAR(p.y, y, 1e-3);
}

// Nested forms: `depth` forms, the innermost drawing one stroke.
razad_test::PdfPageSpec nested(int depth, const std::array<double, 6>& matrix) {
    // The page draws /X0, and each form draws the next one by its index: for depth 3 the chain is
    // X0, X1, X2, and X2 holds the stroke. Every form carries the same matrix, so it takes effect
    // depth times.
    razad_test::PdfPageSpec page = pdf_page("/X0 Do");
    for (int k = 0; k < depth; ++k) {
        const bool last = k + 1 == depth;
        page.forms.push_back({last ? "0.5 w 10 10 m 20 10 l S" : "/X" + std::to_string(k + 1) + " Do", matrix});
    }
    return page;
}

}  // namespace

TEST_F(PdfVector, PageNumbersOutsideTheFileAreRefused) {
    PdfSpec spec;
    spec.pages = {pdf_page("0 0 m 10 10 l S"), pdf_page("0 0 m 10 10 l S")};
    const std::string path = pdf("two.pdf", spec);
    // Pages count from 1, so 0 is refused just like 3, while 2 is the last valid number.
    EXPECT_EQ(vec::read(path, 0).error(), "Das PDF hat 2 Seiten, Seite 0 gibt es nicht.");
    EXPECT_EQ(vec::read(path, 3).error(), "Das PDF hat 2 Seiten, Seite 3 gibt es nicht.");
    EXPECT_TRUE(vec::read(path, 2));
    // The same two pages are written once more under a password, so the lock alone causes the
    // refusal.
    spec.user_password = "geheim";
    EXPECT_EQ(vec::read(pdf("locked.pdf", spec), 1).error(), "PDF nicht lesbar: Passwort erforderlich");
}

TEST_F(PdfVector, ScannedPagesHaveNoLinesButFilledShapesCount) {
    // An inline image and a text, but no path. The blank after the last byte of the image data
    // also ends the hex escape, which would otherwise swallow the E of EI.
    const std::string scan = "q 500 0 0 700 40 60 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x80\x80\x10 EI Q "
                             "BT /F1 12 Tf 50 50 Td (Scan) Tj ET";
    auto page = read_page(pdf_page(scan));
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(),
              "Die Seite enthält keine Linien – vermutlich ein eingescannter Plan. Dafür die Bild-Erkennung nutzen.");
    // One fill without a stroke is enough for the page not to be refused as a scan.
    const VecPage fills = page_of("1 g 10 10 100 50 re f");  // white, filled: still a fill
    EXPECT_TRUE(fills.segs.empty());
    ASSERT_EQ(fills.fills.size(), 1u);
    // A rectangle gives its four corners; the starting point is not repeated at the end.
    EXPECT_EQ(fills.fills[0].pts.size(), 4u);
    EXPECT_EQ(fills.fills[0].rgb, (razad_planer::vecwalls::Rgb{255, 255, 255}));
}

TEST_F(PdfVector, StrokesAndFillsFollowTheSubPaths) {
    // An open sub-path of n points gives n - 1 strokes, and closing it adds the one back to the
    // start. With two points that stroke would retrace the first, so it is left out.
    struct Case {
        const char* content;
        std::size_t segs, fills;
    } cases[] = {
        {"10 10 m 50 10 l 50 50 l 10 50 l h S", 4, 0},   // closed, four points: four strokes
        {"10 10 m 50 10 l 50 50 l 10 50 l h f", 0, 1},   // the same filled only
        {"10 10 m 50 10 l 50 50 l 10 50 l h B", 4, 1},   // both
        {"10 10 m 20 10 l 30 10 l 40 10 l 50 10 l S", 4, 0},  // open, five points
        {"10 10 m 50 10 l 30 40 l h S", 3, 0},           // closed triangle
        {"10 10 m 50 10 l h S", 1, 0},                   // closed, two points
        {"10 10 m 20 40 40 40 50 10 c S", 3, 0},         // a cubic curve: through its control points
        {"10 10 m 50 10 l 50 50 l n", 0, 0},             // neither stroked nor filled
    };
    for (const Case& c : cases) {
        // A second stroked line keeps the page from being empty; it is counted off.
        auto page = read_page(pdf_page(std::string(c.content) + " 0 0 m 1 1 l S"));
        ASSERT_TRUE(page) << c.content << ": " << page.error();
        // The extra line comes last in the content, so it adds one stroke and no fill.
        EXPECT_EQ(page->segs.size() - 1, c.segs) << c.content;
        EXPECT_EQ(page->fills.size(), c.fills) << c.content;
    }
    // The four control points give three strokes. With y turned over, 10 becomes 842 - 10 = 832
    // and 40 becomes 802; the colour parts are scaled by 255, so 0.2 gives 51.
    const VecPage curve = page_of("2 w 0.2 0.4 0.6 RG 10 10 m 20 40 40 40 50 10 c S");
    expect_point(curve.segs[0].a, 10, 832);
    expect_point(curve.segs[0].b, 20, 802);
    expect_point(curve.segs[2].b, 50, 832);
    EXPECT_DOUBLE_EQ(curve.segs[0].width, 2.0);
    EXPECT_EQ(curve.segs[0].rgb, (razad_planer::vecwalls::Rgb{51, 102, 153}));
}

TEST_F(PdfVector, PathKeysGroupTheStrokesOfOnePathObject) {
    const VecPage page = page_of("0 0 m 10 0 l 10 10 l S 0 0 m 5 5 l S 20 20 30 30 re f");
    ASSERT_EQ(page.segs.size(), 3u);
    // The key is shared by the strokes of one path object and differs between objects, but it is
    // not a running number: here 0, 2 and 3 equal the number of strokes read before each object.
    EXPECT_EQ(page.segs[0].path, 0u);
    EXPECT_EQ(page.segs[1].path, 0u);
    EXPECT_EQ(page.segs[2].path, 2u);
    ASSERT_EQ(page.fills.size(), 1u);
    EXPECT_EQ(page.fills[0].path, 3u);
}

TEST_F(PdfVector, RotatedPagesGiveTheDisplayedSizeAndPositions) {
    // A point (X, Y) of the A4 portrait paper (595 × 842), for each rotation.
    struct Case {
        int rotate;
        double width, height;
        // With X = 100, Y = 200 on paper of W = 595 and H = 842, the displayed point is (X, H - Y)
        // unturned, (Y, X) at 90°, (W - X, Y) at 180° and (H - Y, W - X) at 270°. Width and height
        // swap for the quarter turns.
        Point at;
    } cases[] = {
        {0, 595, 842, {100, 842 - 200}},
        {90, 842, 595, {200, 100}},
        {180, 595, 842, {595 - 100, 200}},
        {270, 842, 595, {842 - 200, 595 - 100}},
    };
    for (const Case& c : cases) {
        // Start and end are the same point, so one comparison is enough; a stroke of no length is
        // still kept.
        const VecPage page = page_of("100 200 m 100 200 l S", 595, 842, c.rotate);
        EXPECT_DOUBLE_EQ(page.width, c.width) << c.rotate;
        EXPECT_DOUBLE_EQ(page.height, c.height) << c.rotate;
        ASSERT_EQ(page.segs.size(), 1u);
        expect_point(page.segs[0].a, c.at.x, c.at.y);
    }
}

TEST_F(PdfVector, FormMatricesScalePositionsAndLineWidths) {
    const double r2 = std::sqrt(2.0);
    // Line widths grow with the square root of the matrix determinant: scaling by 2 and 1 turns
    // 0.5 into 0.5 * √2. In the third case the inner form moves (10, 10) to (25, 20) and the outer
    // one to (55, 40), shown at y = 802, and the width becomes 0.5 * 2 * 2 = 2.
    struct Case {
        int depth;
        std::array<double, 6> matrix;
        double width;
        Point a;
    } cases[] = {
        {1, {2, 0, 0, 2, 0, 0}, 1.0, {20, 842 - 20}},
        {1, {2, 0, 0, 1, 0, 0}, 0.5 * r2, {20, 842 - 10}},
        {2, {2, 0, 0, 2, 5, 0}, 2.0, {4 * 10 + 2 * 5 + 5, 842 - 40}},  // both forms apply
        {3, {1, 0, 0, 1, 0, 100}, 0.5, {10, 842 - 310}},
    };
    for (const Case& c : cases) {
        auto page = read_page(nested(c.depth, c.matrix));
        ASSERT_TRUE(page) << page.error();
        ASSERT_EQ(page->segs.size(), 1u) << c.depth;
        EXPECT_NEAR(page->segs[0].width, c.width, 1e-6) << c.depth;
        expect_point(page->segs[0].a, c.a.x, c.a.y);
    }
}

TEST_F(PdfVector, TextsGiveBoxesAndDrawingScales) {
    const VecPage page = page_of("0 0 m 1 1 l S BT /F1 12 Tf 100 700 Td (Grundriss M 1:100) Tj ET "
                                 "BT /F1 10 Tf 100 650 Td (Massstab 1 : 50, Plan 1:33) Tj ET BT /F1 10 Tf 0 0 Td () Tj ET");
    // Scales come in reading order, and blanks around the colon are accepted; 1:33 is expected to
    // be left out.
    EXPECT_EQ(page.scales, (std::vector<std::uint32_t>{100, 50}));
    // The third text is empty, so the test leaves open whether it gets a box.
    ASSERT_GE(page.texts.size(), 2u);
    // A box is left, top, right, bottom. With y pointing down, the bottom edge lies near the
    // baseline at 842 - 700 = 142.
    const auto& box = page.texts[0];
    EXPECT_GE(box[0], 99.0);
    EXPECT_LE(box[0], box[2]);
    EXPECT_LE(box[1], box[3]);
    EXPECT_NEAR(box[3], 842 - 700, 14.0);
}

TEST_F(PdfVector, NestingBeyondTheLimitIsRefused) {
    auto deep = read_page(nested(vec::kMaxFormDepth + 2, {1, 0, 0, 1, 0, 0}));
    if (deep) {
        // The library itself stopped reading the chain before our limit: nothing is drawn then.
        EXPECT_TRUE(deep->segs.empty());
    } else {
        // Either refusal is right: the reader meets its own limit, or the library has dropped the
        // innermost stroke and the page counts as having no lines.
        EXPECT_TRUE(deep.error() == "PDF-Seite zu komplex: Formulare mehr als 32 Ebenen tief verschachtelt" ||
                    deep.error().rfind("Die Seite enthält keine Linien", 0) == 0)
            << deep.error();
    }
    // A chain of exactly the permitted depth must still be read.
    EXPECT_TRUE(read_page(nested(vec::kMaxFormDepth, {1, 0, 0, 1, 0, 0})));
}

TEST_F(PdfVector, TheStrokeCapEndsReadingSilently) {
    // One path past the cap is finished; the path after it is not read.
    std::string content = "0 0 m";
    content.reserve(vec::kMaxStrokes * 12);
    // Alternating between two points keeps the lines from having no length.
    for (std::size_t i = 0; i < vec::kMaxStrokes + 10; ++i) content += i % 2 ? " 1 1 l" : " 2 2 l";
    content += " S 5 5 m 9 9 l S";
    auto page = read_page(pdf_page(content));
    ASSERT_TRUE(page) << page.error();
    // The long path is kept whole, 10 strokes over the cap. Had the path after it been read as
    // well, there would be one more.
    EXPECT_EQ(page->segs.size(), vec::kMaxStrokes + 10);
}

// The most line work the reader takes, each stroke a path object of its own as CAD exports write
// them, is read and rendered within the memory the PDF helper may use.
TEST_F(PdfVector, APageOfAsManyPathsAsTheReaderTakesFitsTheHelper) {
    std::string content = "0.25 w";
    content.reserve(vec::kMaxStrokes * 40);
    char stroke[80];
    for (std::size_t i = 0; i < vec::kMaxStrokes; ++i) {
        // Lays the strokes out in rows of 1000, two points apart, so they do not cover each other:
        // number 1500 starts at x = 10 + 500 * 2 = 1010 and y = 10 + 1 * 2 = 12.
        const double x = 10 + static_cast<double>(i % 1000) * 2, y = 10 + static_cast<double>(i / 1000) * 2;
        std::snprintf(stroke, sizeof stroke, " %.0f %.0f m %.0f %.0f l S", x, y, x + 1, y + 1);
        content += stroke;
    }
    PdfSpec spec;
    spec.pages.push_back(pdf_page(content, 2400, 2400));
    const std::string path = pdf("dicht.pdf", spec);
    auto page = vec::read(path, 1);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->segs.size(), vec::kMaxStrokes);
    // The same file is rendered too, since reading and drawing make separate demands on memory.
    auto pages = veriroz_razad::pdf::render(path);
    ASSERT_TRUE(pages) << pages.error();
    EXPECT_EQ(pages->pages.size(), 1u);
    EXPECT_FALSE(pages->failed);
}

// The API worker's two local jobs answer with the pages and the vector content of the file.
TEST_F(PdfVector, TheWorkerJobsAnswerWithPagesAndVectors) {
    namespace api = veriroz_razad::api;
    PdfSpec spec;
    spec.pages = {pdf_page("0 0 m 100 100 l S", 842, 595), pdf_page("10 10 m 90 10 l S")};
    const std::string path = pdf("plan.pdf", spec);
    api::ApiWorker worker = api::ApiWorker::spawn();
    // Three requests are queued before an answer is fetched. The answers are expected in the same
    // order; std::get throws if another kind of response comes first.
    worker.send(api::Request::RenderPdfPages{path});
    worker.send(api::Request::ReadPdfVectors{"f-eg", path, 2});
    worker.send(api::Request::ReadPdfVectors{"f-og", path, 0});

    // The time limit turns a worker that gives no answer into a failed test instead of a hanging
    // one.
    auto pages = worker.responses.recv_for(std::chrono::seconds(60));
    ASSERT_TRUE(pages);
    auto& rendered = std::get<api::Response::PdfPages>(pages->v).result;
    ASSERT_TRUE(rendered) << rendered.error();
    ASSERT_EQ(rendered->size(), 2u);
    EXPECT_EQ((*rendered)[0].thumb.width, 1200u);
    EXPECT_EQ((*rendered)[1].number, 2u);

    auto vectors = worker.responses.recv_for(std::chrono::seconds(60));
    ASSERT_TRUE(vectors);
    auto& read = std::get<api::Response::PdfVectors>(vectors->v);
    // The floor id comes back unchanged, so an answer can be matched to its request.
    EXPECT_EQ(read.floor_id, "f-eg");
    ASSERT_TRUE(read.result) << read.result.error();
    const VecPage& page = std::get<0>(*read.result);
    ASSERT_EQ(page.segs.size(), 1u);
    // Page 2 has the fixture's default height of 842, so the end at y = 10 appears at 832.
    expect_point(page.segs[0].b, 90, 832);

    auto refused = worker.responses.recv_for(std::chrono::seconds(60));
    ASSERT_TRUE(refused);
    auto& none = std::get<api::Response::PdfVectors>(refused->v);
    EXPECT_EQ(none.floor_id, "f-og");
    // A refused page still gets an answer, which carries the floor id and the reader's message.
    ASSERT_FALSE(none.result);
    EXPECT_EQ(none.result.error(), "Das PDF hat 2 Seiten, Seite 0 gibt es nicht.");
}

TEST_F(PdfVector, APathOfMoreThanAMillionSegmentsIsRefused) {
    std::string content = "0 0 m";
    content.reserve(vec::kMaxPathSegments * 7);
    // The opening move counts as a segment as well, so this many lines put the path just one over
    // the limit.
    for (std::size_t i = 0; i < vec::kMaxPathSegments; ++i) content += i % 2 ? " 1 1 l" : " 2 2 l";
    auto page = read_page(pdf_page(content + " S"));
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "PDF-Seite zu komplex: ein Pfad hat mehr als 1 Million Segmente");
}

// Nested forms can scale line work far beyond any page, to infinity or to values that are not
// numbers: such strokes, fills and text boxes are no line work and are left out; the page's own
// stroke stays, and a scale written far off still counts.
TEST_F(PdfVector, LineWorkBeyondAnyPageIsLeftOut) {
    // Nine factors of 1e34 make 1e306, so x = -100 becomes -1e308, still a finite double; a tenth
    // makes infinity, and 0 times infinity is not a number. In the last case x = 1e20 * 100 - 1e20
    // * 100 = 0 stays on the page, but the width grows by √1e20 = 1e10.
    struct Case {
        const char* name;
        int depth;
        std::array<double, 6> matrix;
        std::string drawing;
    } cases[] = {
        {"scaled to near the largest number", 9, {1e34, 0, 0, 1, 0, 0},
         "2 w -100 0 m -90 0 l S 0 g -40 4 m -1 4 l -1 5.5 l -40 5.5 l h f "
         "BT /F1 12 Tf -50 0 Td (M 1:100) Tj ET"},
        {"scaled past it: infinite and not numbers", 10, {1e34, 0, 0, 1, 0, 0},
         "2 w 0 10 m 0 20 l S 0 g 0 0 m 0 5 l 1 5 l h f BT /F1 12 Tf 0 0 Td (M 1:100) Tj ET"},
        {"on the page but wider than any", 1, {1e20, 0, -1e20, 1, 0, 0}, "1 w 100 100 m 200 200 l S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page's own stroke stands outside the forms, so their matrices do not touch it: y =
        // 300 on a page 595 high gives 295.
        razad_test::PdfPageSpec page = pdf_page("2 w 100 300 m 700 300 l S /X0 Do", 842, 595);
        for (int k = 0; k < c.depth; ++k) {
            const bool last = k + 1 == c.depth;
            // Links the forms into a chain as nested() does, with the case's drawing in the
            // innermost one.
            page.forms.push_back({last ? c.drawing : "/X" + std::to_string(k + 1) + " Do", c.matrix});
        }
        auto read = read_page(page);
        ASSERT_TRUE(read) << read.error();
        ASSERT_EQ(read->segs.size(), 1u);
        expect_point(read->segs[0].a, 100, 295);
        expect_point(read->segs[0].b, 700, 295);
        EXPECT_TRUE(read->fills.empty());
        EXPECT_TRUE(read->texts.empty());
        // The last case draws no text, so a scale is expected just for the first two, although
        // their text boxes are dropped.
        if (c.drawing.find("1:100") != std::string::npos) {
            EXPECT_EQ(read->scales, (std::vector<std::uint32_t>{100}));
        }
    }
}
