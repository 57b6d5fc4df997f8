/*
 * Checks the report's drawing layer by drawing through a Canvas and reading the resulting page
 * objects back with PDFium's own functions. The fixture puts one page into a document, the tests
 * draw on it, and small helpers turn the newest object into points, bounds, colours and a draw
 * mode to compare. Drawing calls measure y downwards from the top, while the values read back are
 * in PDF space with y upwards, so expected heights follow from 595 minus y. One test also saves
 * the finished page and reads it again from the file. The last tests cover the helpers for texts,
 * the date and colours, which need no page.
 */
#include "app/report/canvas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <vector>

#include "app/report/document.h"
#include "app/report/pdf.h"
#include "platform/clock.h"
#include "page_text.h"
#include "pdf_fixture.h"

namespace pdf = veriroz_razad::pdf;
namespace pdfium = veriroz_razad::pdfium;
namespace report = veriroz_razad::report;
using report::Rgb;
using report::Rgba;

namespace {

// One path segment as read back, in PDF space. A Bézier curve arrives as three of these, its two
// control points and then its end point.
struct Point {
    float x = 0, y = 0;
    int type = 0;
    bool close = false;
};

// Edges in PDF space, where y grows upwards, so top is the larger y value.
struct Box {
    float left = 0, bottom = 0, right = 0, top = 0;
};

// A new report document with the report font and one page, drawn on through a canvas.
class CanvasTest : public ReportPdfTest {
protected:
    void SetUp() override {
        ReportPdfTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // code below would go on without a usable document.
        if (HasFatalFailure()) return;
        auto p = report::new_page(*bound, doc);
        ASSERT_TRUE(p) << p.error();
        page.emplace(std::move(*p));
    }
    void TearDown() override {
        // PDFium wants a page closed before its document, so the page goes first and the base
        // class cleans up afterwards.
        page.reset();
        ReportPdfTest::TearDown();
    }

    // The canvas is given the raw page handle, so it must not be used once page has been reset.
    report::Canvas canvas() { return report::Canvas{*bound, doc, page->get()}; }
    int count() const { return fn().FPDFPage_CountObjects(page->get()); }
    // New objects go to the end of the page's list, so the highest index is the one drawn last. On
    // an empty page the index would be -1, which is why tests check count() first.
    pdfium::FPDF_PAGEOBJECT last() const { return fn().FPDFPage_GetObject(page->get(), count() - 1); }

    std::vector<Point> points(pdfium::FPDF_PAGEOBJECT object) const {
        std::vector<Point> out;
        // There is no separate count: PDFium returns null for the first index past the end, and
        // that ends the loop.
        for (int i = 0;; ++i) {
            auto segment = fn().FPDFPath_GetPathSegment(object, i);
            if (!segment) break;
            Point p;
            fn().FPDFPathSegment_GetPoint(segment, &p.x, &p.y);
            p.type = fn().FPDFPathSegment_GetType(segment);
            p.close = fn().FPDFPathSegment_GetClose(segment) != 0;
            out.push_back(p);
        }
        return out;
    }
    Box bounds(pdfium::FPDF_PAGEOBJECT object) const {
        Box b;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. A failed read is recorded and the test carries on.
        EXPECT_TRUE(fn().FPDFPageObj_GetBounds(object, &b.left, &b.bottom, &b.right, &b.top));
        return b;
    }
    // Colour and alpha in 0 to 255, or nullopt if PDFium can't give a fill colour. Comparing
    // nullopt with an expected Rgba fails, so a missing colour is noticed.
    std::optional<Rgba> fill(pdfium::FPDF_PAGEOBJECT object) const {
        unsigned r = 0, g = 0, b = 0, a = 0;
        if (!fn().FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)) return std::nullopt;
        return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                    static_cast<std::uint8_t>(a)};
    }
    std::optional<Rgba> stroke(pdfium::FPDF_PAGEOBJECT object) const {
        unsigned r = 0, g = 0, b = 0, a = 0;
        if (!fn().FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a)) return std::nullopt;
        return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                    static_cast<std::uint8_t>(a)};
    }
    std::pair<int, bool> draw_mode(pdfium::FPDF_PAGEOBJECT object) const {
        // Starts at -1, which is no fill mode, so a failed read can't pass for FPDF_FILLMODE_NONE.
        int mode = -1;
        pdfium::FPDF_BOOL stroked = 0;
        EXPECT_TRUE(fn().FPDFPath_GetDrawMode(object, &mode, &stroked));
        return {mode, stroked != 0};
    }

    // The document as saved, written to a file of the test's folder.
    std::filesystem::path save() {
        const auto bytes = report::saved_bytes(*bound, doc);
        EXPECT_TRUE(bytes) << bytes.error();
        const auto path = dir / "saved.pdf";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. If saving failed, an empty file is written and the EXPECT
        // above has already recorded the error.
        std::ofstream(path, std::ios::binary) << bytes.value_or("");
        return path;
    }

    std::optional<pdf::Page> page;
};

constexpr Rgb kBlue{37, 99, 235};
constexpr Rgb kGrey{71, 85, 105};

}  // namespace

TEST_F(CanvasTest, ANewPageIsA4LandscapeAppendedAtTheEnd) {
    auto second = report::new_page(*bound, doc);
    ASSERT_TRUE(second) << second.error();
    // Two pages, because SetUp has already added the first one.
    EXPECT_EQ(fn().FPDF_GetPageCount(doc), 2);
    EXPECT_NEAR(fn().FPDF_GetPageWidthF(second->get()), 841.89F, 0.01F);
    EXPECT_NEAR(fn().FPDF_GetPageHeightF(second->get()), 595.28F, 0.01F);
    EXPECT_EQ(fn().FPDFPage_CountObjects(second->get()), 0);
}

struct RectCase {
    const char* name;
    float x, y, w, h;
    Box expected;
};

TEST_F(CanvasTest, RectanglesCoverTheirAreaWhateverTheSignOfTheirSize) {
    // The first four cases describe the same area from different corners. With x 40 and width -30
    // it spans 10 to 40; with y 20 and height 40 it spans 595 - 60 = 535 to 595 - 20 = 575. The
    // flip uses 595 and not the page height of 595.28, so a rectangle over the whole page ends at
    // -0.28.
    const RectCase cases[] = {
        {"positive size", 10, 20, 30, 40, {10, 535, 40, 575}},
        {"both sizes negative", 40, 60, -30, -40, {10, 535, 40, 575}},
        {"negative width", 40, 20, -30, 40, {10, 535, 40, 575}},
        {"negative height", 10, 60, 30, -40, {10, 535, 40, 575}},
        {"whole page", 0, 0, 841.89F, 595.28F, {0, -0.28F, 841.89F, 595}},
    };
    auto c = canvas();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // The opaque and the transparent call must give the same geometry and differ only in the
        // alpha of the fill.
        for (bool transparent : {false, true}) {
            const int before = count();
            const auto status = transparent ? c.rect_alpha(t.x, t.y, t.w, t.h, Rgba{1, 2, 3, 128})
                                            : c.rect(t.x, t.y, t.w, t.h, kBlue, std::nullopt);
            ASSERT_TRUE(status) << status.error();
            ASSERT_EQ(count(), before + 1);
            const Box b = bounds(last());
            EXPECT_NEAR(b.left, t.expected.left, 0.01F);
            EXPECT_NEAR(b.bottom, t.expected.bottom, 0.01F);
            EXPECT_NEAR(b.right, t.expected.right, 0.01F);
            EXPECT_NEAR(b.top, t.expected.top, 0.01F);
            const auto path = points(last());
            // Four segments are enough: a move to the lower left corner and three lines. The
            // fourth side comes from the close flag on the last segment, not from a fifth point.
            ASSERT_EQ(path.size(), 4U);
            EXPECT_EQ(path[0].type, pdfium::FPDF_SEGMENT_MOVETO);
            EXPECT_NEAR(path[0].x, t.expected.left, 0.01F);
            EXPECT_NEAR(path[0].y, t.expected.bottom, 0.01F);
            EXPECT_TRUE(path[3].close);
            EXPECT_EQ(draw_mode(last()), std::make_pair(int{pdfium::FPDF_FILLMODE_WINDING}, false));
            EXPECT_EQ(fill(last()), (transparent ? Rgba{1, 2, 3, 128} : Rgba{37, 99, 235, 255}));
        }
    }
}

// Expected draw mode for a combination of optional fill and outline; the colours themselves are
// compared only where one is given.
struct PaintCase {
    const char* name;
    std::optional<Rgb> fill;
    std::optional<Rgb> outline;
    int mode;
    bool stroked;
};

TEST_F(CanvasTest, ARectangleIsFilledAndOutlinedAsAsked) {
    const PaintCase cases[] = {
        {"fill only", kBlue, std::nullopt, pdfium::FPDF_FILLMODE_WINDING, false},
        {"outline only", std::nullopt, kGrey, pdfium::FPDF_FILLMODE_NONE, true},
        {"both", kBlue, kGrey, pdfium::FPDF_FILLMODE_WINDING, true},
        {"neither: still one invisible object", std::nullopt, std::nullopt, pdfium::FPDF_FILLMODE_NONE, false},
    };
    auto c = canvas();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // The cases share one page, so the count is compared with its value before the call
        // instead of with a fixed number.
        const int before = count();
        ASSERT_TRUE(c.rect(5, 5, 10, 10, t.fill, t.outline));
        ASSERT_EQ(count(), before + 1);
        EXPECT_EQ(draw_mode(last()), std::make_pair(t.mode, t.stroked));
        if (t.fill) {
            EXPECT_EQ(fill(last()), (Rgba{t.fill->r, t.fill->g, t.fill->b, 255}));
        }
        if (t.outline) {
            EXPECT_EQ(stroke(last()), (Rgba{t.outline->r, t.outline->g, t.outline->b, 255}));
            float width = 0;
            ASSERT_TRUE(fn().FPDFPageObj_GetStrokeWidth(last(), &width));
            // rect takes no line width, so its outline has this fixed one.
            EXPECT_FLOAT_EQ(width, 0.6F);
        }
    }
}

TEST_F(CanvasTest, ALineIsOneStrokedSegmentInPdfSpace) {
    auto c = canvas();
    ASSERT_TRUE(c.line(10, 20, 110, 70, kGrey, 1.5F));
    ASSERT_EQ(count(), 1);
    const auto path = points(last());
    ASSERT_EQ(path.size(), 2U);
    EXPECT_FLOAT_EQ(path[0].x, 10);
    // 595 - 20 = 575 for the start and 595 - 70 = 525 for the end; x is passed on unchanged.
    EXPECT_FLOAT_EQ(path[0].y, 575);
    EXPECT_EQ(path[1].type, pdfium::FPDF_SEGMENT_LINETO);
    EXPECT_FLOAT_EQ(path[1].x, 110);
    EXPECT_FLOAT_EQ(path[1].y, 525);
    EXPECT_FALSE(path[1].close);
    EXPECT_EQ(draw_mode(last()), std::make_pair(int{pdfium::FPDF_FILLMODE_NONE}, true));
    EXPECT_EQ(stroke(last()), (Rgba{71, 85, 105, 255}));
    float width = 0;
    ASSERT_TRUE(fn().FPDFPageObj_GetStrokeWidth(last(), &width));
    EXPECT_FLOAT_EQ(width, 1.5F);
}

// baseline is the expected y in PDF space, 595 - y - size: the title at y 200 with size 20 sits at
// 375.
struct TextCase {
    const char* name;
    float x, y, size;
    float baseline;
};

TEST_F(CanvasTest, ATextHangsItsLineBoxFromTheGivenTopLeftCorner) {
    const TextCase cases[] = {
        {"small print", 28, 10, 7, 578},
        {"title", 100, 200, 20, 375},
        {"at the top edge", 0, 0, 9, 586},
    };
    auto c = canvas();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const int before = count();
        ASSERT_TRUE(c.text(font, t.x, t.y, "Erdgeschoss", t.size, kBlue));
        ASSERT_EQ(count(), before + 1);
        EXPECT_EQ(fn().FPDFPageObj_GetType(last()), pdfium::FPDF_PAGEOBJ_TEXT);
        // The e and f entries of the matrix are its translation, here the point where the baseline
        // starts.
        pdfium::FS_MATRIX m{};
        ASSERT_TRUE(fn().FPDFPageObj_GetMatrix(last(), &m));
        EXPECT_FLOAT_EQ(m.e, t.x);
        EXPECT_FLOAT_EQ(m.f, t.baseline);
        EXPECT_EQ(fill(last()), (Rgba{37, 99, 235, 255}));
    }
}

// Callers may pass an empty text without checking: it counts as success and leaves the page
// unchanged.
TEST_F(CanvasTest, AnEmptyTextSucceedsWithoutAnObject) {
    auto c = canvas();
    EXPECT_TRUE(c.text(font, 28, 10, "", 7, kBlue));
    EXPECT_EQ(count(), 0);
}

TEST_F(CanvasTest, ACircleIsFourArcsFromItsLeftmostPointWithAWhiteOutline) {
    auto c = canvas();
    ASSERT_TRUE(c.circle(100, 200, 5, kBlue));
    // A negative radius must give the same points in the same order as the positive one, not a
    // path that runs the other way round.
    ASSERT_TRUE(c.circle(100, 200, -5, kBlue));
    ASSERT_EQ(count(), 2);
    const auto positive = points(fn().FPDFPage_GetObject(page->get(), 0));
    const auto negative = points(fn().FPDFPage_GetObject(page->get(), 1));
    // One move and four arcs of three Bézier points each make 13.
    ASSERT_EQ(positive.size(), 13U);
    ASSERT_EQ(negative.size(), positive.size());
    for (std::size_t i = 0; i < positive.size(); ++i) {
        EXPECT_FLOAT_EQ(negative[i].x, positive[i].x) << i;
        EXPECT_FLOAT_EQ(negative[i].y, positive[i].y) << i;
    }
    EXPECT_EQ(positive[0].type, pdfium::FPDF_SEGMENT_MOVETO);
    EXPECT_FLOAT_EQ(positive[0].x, 95);
    EXPECT_FLOAT_EQ(positive[0].y, 395);
    // Upwards first: the first arc ends at the top of the disc.
    EXPECT_FLOAT_EQ(positive[3].x, 100);
    EXPECT_FLOAT_EQ(positive[3].y, 400);
    // The first control point lies straight above the start, 0.551915 of the radius away: 395 +
    // 2.76 = 397.76.
    EXPECT_FLOAT_EQ(positive[1].y, 395 + 5 * 0.551915F);
    for (std::size_t i = 1; i < positive.size(); ++i) EXPECT_EQ(positive[i].type, pdfium::FPDF_SEGMENT_BEZIERTO) << i;
    EXPECT_TRUE(positive.back().close);
    const auto disc = last();
    EXPECT_EQ(draw_mode(disc), std::make_pair(int{pdfium::FPDF_FILLMODE_WINDING}, true));
    EXPECT_EQ(fill(disc), (Rgba{37, 99, 235, 255}));
    EXPECT_EQ(stroke(disc), (Rgba{255, 255, 255, 255}));
    float width = 0;
    ASSERT_TRUE(fn().FPDFPageObj_GetStrokeWidth(disc, &width));
    EXPECT_FLOAT_EQ(width, 1.0F);
}

TEST_F(CanvasTest, ASavedPageKeepsItsObjectsAndAnyUnicodeText) {
    // Umlauts, a dash, an ellipsis and a sharp s must come back as the same characters, not merely
    // as glyphs that look right.
    const std::string texts[] = {"Grundriss Erdgeschoss", "Lüftung · Ø 12 – Süd…", "Straße 5"};
    {
        auto c = canvas();
        ASSERT_TRUE(c.rect(0, 0, 841.89F, 40, kBlue, std::nullopt));
        for (std::size_t i = 0; i < std::size(texts); ++i)
            ASSERT_TRUE(c.text(font, 28, 60 + 20 * static_cast<float>(i), texts[i], 10, kGrey));
        ASSERT_TRUE(c.circle(400, 300, 6, kBlue));
        // Runs after the last drawing call and before save(), so that what is saved is the
        // finished page.
        ASSERT_TRUE(report::finish_page(c));
    }
    const auto path = save();
    page.reset();

    auto saved = pdf::Document::open(*bound, path);
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_EQ(saved->page_count(), 1);
    pdf::Page reopened(*bound, fn().FPDF_LoadPage(saved->get(), 0));
    ASSERT_TRUE(reopened);
    // One rectangle, three texts and one circle.
    ASSERT_EQ(fn().FPDFPage_CountObjects(reopened.get()), 5);
    const auto shown = razad_test::page_texts(*bound, reopened.get());
    // ASSERT, because the loop below uses the index for both lists.
    ASSERT_EQ(shown.size(), std::size(texts));
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].text, texts[i]);
}

// max is the length of the result including the ellipsis, counted in characters.
struct CutCase {
    const char* text;
    std::size_t max;
    const char* expected;
};

// "Erdgeschoss" cut to 8 keeps 7 characters and adds the ellipsis. "Küche" is 6 bytes in UTF-8 but
// 5 characters, so it fits a limit of 5 uncut. With a limit of 1 only the ellipsis is left.
TEST(ReportText, CutCountsCharactersNotBytes) {
    const CutCase cases[] = {
        {"Erdgeschoss", 8, "Erdgesc…"},
        {"Keller", 8, "Keller"},
        {"Dachgeschoss", 12, "Dachgeschoss"},
        {"Küche", 5, "Küche"},
        {"Küchenzeile", 5, "Küch…"},
        {"Lüftung", 1, "…"},
        {"", 3, ""},
    };
    for (const auto& t : cases) EXPECT_EQ(report::cut(t.text, t.max), t.expected) << t.text << " to " << t.max;
}

// Only a missing value gives the dash; 0 is a reading and is printed as a number.
TEST(ReportText, DbmIsTheBareNumberOrADash) {
    const std::pair<std::optional<std::int32_t>, const char*> cases[] = {
        {std::nullopt, "-"}, {-100, "-100"}, {-67, "-67"}, {0, "0"}, {5, "5"}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(report::dbm(value), expected);
}

// err takes either a text or a PDFium error code, and both forms get the same opening words.
TEST(ReportText, ErrorsNameTheFailedPdf) {
    EXPECT_EQ(report::err("Seite fehlt"), "PDF konnte nicht erzeugt werden: Seite fehlt");
    EXPECT_EQ(report::err(pdfium::FPDF_ERR_FILE),
              "PDF konnte nicht erzeugt werden: " + pdf::error_text(pdfium::FPDF_ERR_FILE));
}

TEST(ReportText, TodayIsTheLocalDateWithDayFirst) {
    const std::string text = report::today();
    ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{2}\.\d{2}\.\d{4})"))) << text;
    const auto now = razad_platform::local_now();
    // The pattern has already been checked, so day and month sit at positions 0 and 3 with two
    // digits each.
    const int day = std::stoi(text.substr(0, 2)), month = std::stoi(text.substr(3, 2));
    // The date may have turned between the two readings.
    EXPECT_TRUE((day == now.day && month == now.month) || now.hour == 0) << text;
}

// The step is 35 percent of the distance to 255, with the fraction dropped: 99 gives 99 + 54.6 =
// 153.6, so 153. White stays white, and 254 is too close to move.
TEST(ReportColour, LightenMovesEachChannelPartOfTheWayToWhite) {
    const std::pair<Rgb, Rgb> cases[] = {
        {{37, 99, 235}, {113, 153, 242}},
        {{0, 0, 0}, {89, 89, 89}},
        {{255, 255, 255}, {255, 255, 255}},
        {{200, 10, 254}, {219, 95, 254}},
    };
    for (const auto& [colour, expected] : cases) EXPECT_EQ(report::lighten(colour), expected);
}
