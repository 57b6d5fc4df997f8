// A floor's plan page drawn into a real PDF page and read back through PDFium: the plan picture,
// its frame and the placeholder, the heat image over it, the connection lines and the symbols with
// their values and labels.
#include "app/report/plan_page.h"
#include "app/report/images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/report/pdf.h"
#include "app/report/report_prep.h"
#include "app/report/report_test_project.h"
#include "page_text.h"
#include "pdf_fixture.h"

namespace report = veriroz_razad::report;
namespace pdf = veriroz_razad::pdf;
namespace pdfium = veriroz_razad::pdfium;
namespace model = razad_shared::model;
namespace img = razad_basis::image;
using report::ReportLines;
using report::Rgb;
using report_test::measured;
using report_test::origin;

namespace {

// The number PDFium's FPDFPageObj_GetType returns for an image object; of_type compares against
// it.
constexpr int kImageObject = 3;

// One page object as read back: kind, colours where painted, stroke width and bounds in PDF space
// (y upwards).
struct Obj {
    int type = 0;
    // Both stay empty for anything that is not a path, and for a path the side that is not painted
    // stays empty too. The checks on fill and stroke rely on that.
    std::optional<Rgb> fill, stroke;
    float width = 0;
    float left = 0, bottom = 0, right = 0, top = 0;
};

// Gives each test an empty page in the document, draws the project onto it with draw() and reads
// the page objects back through objects() and its filters. The readers query PDFium anew on each
// call, so a list taken before a further drawing does not contain what came later. A test that
// needs a second page calls TearDown() and then SetUp() itself.
class PlanPage : public ReportPdfTest {
protected:
    std::optional<pdf::Page> sheet;
    // Borrowed from sheet, which owns the page; it must not be used once sheet is reset.
    pdfium::FPDF_PAGE page = nullptr;
    model::Project project;
    report::ReportOptions options;

    void SetUp() override {
        ReportPdfTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // code would go on to use bound and doc.
        if (HasFatalFailure()) return;
        auto p = report::new_page(*bound, doc);
        ASSERT_TRUE(p) << p.error();
        sheet.emplace(std::move(*p));
        page = sheet->get();
        // Set on every SetUp, while project, options.lines and options.scale keep their values. A
        // test that restarts the page must therefore switch bubbles on after SetUp(), but need not
        // add its points again.
        options.bubbles = false;
        (void)veriroz_razad::report_prep::take_times();
    }
    void TearDown() override {
        // The page goes before the base class takes down its own part, and the raw handle is
        // cleared with it so that nothing points to a closed page.
        sheet.reset();
        page = nullptr;
        ReportPdfTest::TearDown();
    }

    // Draws the project's points of the first floor.
    void draw(const img::RgbaImage* plan = nullptr, const std::optional<model::Crop>& crop = std::nullopt,
              const report::HeatImage& heat = nullptr, pdfium::FPDF_PAGEOBJECT object = nullptr) {
        // These pointers lead into project.points, so the vector must not grow or shrink until
        // plan_page has returned.
        std::vector<const model::MeasurementPoint*> points;
        for (const model::MeasurementPoint& p : project.points) points.push_back(&p);
        report::Canvas canvas{*bound, doc, page};
        const auto drawn = report::plan_page(canvas, font, project, points, plan, object, options, crop, heat);
        // An ASSERT here ends only draw(); the calling test goes on and its own checks then run on
        // the unfinished page.
        ASSERT_TRUE(drawn) << drawn.error();
        ASSERT_TRUE(report::finish_page(canvas));
    }

    std::vector<Obj> objects() const {
        std::vector<Obj> out;
        // The index follows the painting order, so a lower position in the result means further
        // down in the picture. The tests on order depend on this.
        for (int i = 0; i < fn().FPDFPage_CountObjects(page); ++i) {
            pdfium::FPDF_PAGEOBJECT o = fn().FPDFPage_GetObject(page, i);
            Obj obj;
            obj.type = fn().FPDFPageObj_GetType(o);
            fn().FPDFPageObj_GetBounds(o, &obj.left, &obj.bottom, &obj.right, &obj.top);
            if (obj.type == pdfium::FPDF_PAGEOBJ_PATH) {
                int mode = 0;
                pdfium::FPDF_BOOL stroked = 0;
                fn().FPDFPath_GetDrawMode(o, &mode, &stroked);
                unsigned r, g, b, a;
                // PDFium writes r, g, b and a only when the call succeeds, so the colour is stored
                // only then. The opacity is dropped: two fills that differ only in alpha compare
                // equal.
                if (mode != pdfium::FPDF_FILLMODE_NONE && fn().FPDFPageObj_GetFillColor(o, &r, &g, &b, &a))
                    obj.fill = Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                if (stroked && fn().FPDFPageObj_GetStrokeColor(o, &r, &g, &b, &a))
                    obj.stroke = Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                // Read for every path, stroked or not, so the width means something only together
                // with a stroke colour.
                fn().FPDFPageObj_GetStrokeWidth(o, &obj.width);
            }
            out.push_back(obj);
        }
        return out;
    }

    std::vector<Obj> of_type(int type) const {
        std::vector<Obj> out;
        for (const Obj& o : objects())
            if (o.type == type) out.push_back(o);
        return out;
    }
    // The strings come without trailing blanks, so they can be compared whole. For a text of
    // blanks alone the search gives npos, and npos + 1 wraps to 0, which leaves an empty string.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // The text page marks a word followed by another on the same line with a trailing blank.
        for (const razad_test::PageText& t : razad_test::page_texts(*bound, page))
            out.push_back(t.text.substr(0, t.text.find_last_not_of(' ') + 1));
        return out;
    }
    // The stroked path objects in this colour.
    std::vector<Obj> lines(Rgb colour) const {
        std::vector<Obj> out;
        // Shapes that are also filled are left out: the placeholder has an outline in kFrame but
        // is no line, so lines(kFrame) stays empty on a page without a plan.
        for (const Obj& o : of_type(pdfium::FPDF_PAGEOBJ_PATH))
            if (o.stroke == colour && !o.fill) out.push_back(o);
        return out;
    }
    std::vector<Obj> filled(Rgb colour) const {
        std::vector<Obj> out;
        // The outline plays no part here, so a filled shape counts whatever its stroke.
        for (const Obj& o : of_type(pdfium::FPDF_PAGEOBJ_PATH))
            if (o.fill == colour) out.push_back(o);
        return out;
    }
    // A picture object of 10 × 10 pixels not yet on the page, as the document makes from a JPEG.
    pdfium::FPDF_PAGEOBJECT picture_object() const {
        // With no buffer and a stride of 0, PDFium allocates the pixels itself, so the bitmap has
        // to be destroyed below.
        pdfium::FPDF_BITMAP bitmap = fn().FPDFBitmap_CreateEx(10, 10, pdfium::FPDFBitmap_BGRA, nullptr, 0);
        fn().FPDFBitmap_FillRect(bitmap, 0, 0, 10, 10, 0xFF808080);
        pdfium::FPDF_PAGEOBJECT object = fn().FPDFPageObj_NewImageObj(doc);
        // FPDFImageObj_SetBitmap wants a pointer to a list of pages it may write to, and in this
        // const method the member is const; a local copy serves as a list of one.
        pdfium::FPDF_PAGE p = page;
        EXPECT_TRUE(fn().FPDFImageObj_SetBitmap(&p, 1, object, bitmap));
        fn().FPDFBitmap_Destroy(bitmap);
        // Until it is inserted into a page the object belongs to the caller; a page frees the
        // objects it holds.
        return object;
    }
};

img::RgbaImage plain(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> colour) {
    img::RgbaImage image;
    image.width = w;
    image.height = h;
    // Widening w first keeps the product out of 32-bit overflow. A size of 0 × 0 gives an image
    // without pixels, which the last case of the placing test uses.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

// The frame, the outline of the placeholder and the fill of the empty bubble share this colour, so
// a search for it has to say whether it means stroke or fill.
constexpr Rgb kFrame{226, 232, 240};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kFirstOrigin{37, 99, 235};

// The default slack suits pictures, whose bounds are exact. Stroked paths need 0.65, because their
// bounds include the part of the outline that lies outside the shape.
void expect_box(const Obj& o, float left, float bottom, float right, float top, float slack = 0.01F) {
    EXPECT_NEAR(o.left, left, slack);
    EXPECT_NEAR(o.bottom, bottom, slack);
    EXPECT_NEAR(o.right, right, slack);
    EXPECT_NEAR(o.top, top, slack);
}

}  // namespace

TEST_F(PlanPage, WithoutPlanAPlaceholderAndNoFrame) {
    draw();
    const auto placeholder = filled(Rgb{248, 250, 252});
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_EQ(placeholder[0].stroke, kFrame);
    // 786 × 491.25 from (28, 68.875): PDF y from 595 − 68.875 − 491.25 = 34.875; the outline adds 0.6.
    expect_box(placeholder[0], 28, 34.875F, 814, 526.125F, 0.65F);
    EXPECT_EQ(texts(), std::vector<std::string>{"Kein Grundriss für diese Etage"});
    EXPECT_TRUE(lines(kFrame).empty());
    EXPECT_TRUE(of_type(kImageObject).empty());
}

// The plan box is 786 × 501, from 28 to 814 and from 30 to 531 in PDF space. A 2000 × 1000 plan is
// scaled by min(786 / 2000, 501 / 1000) = 0.393 to 786 × 393, and the spare 108 is split into 54
// below and above: 84 to 477. A 500 × 1000 plan becomes 250.5 × 501 and starts at 28 + 267.75 =
// 295.75.
TEST_F(PlanPage, ThePlanFillsThePlanBoxCentredWithItsFrameAndTheHeatOverIt) {
    struct Case {
        const char* what;
        std::uint32_t w, h;
        std::optional<model::Crop> crop;
        bool embedded;
        float left, bottom, right, top;  // the visible area in PDF space
    } cases[] = {
        {"wide plan", 2000, 1000, std::nullopt, false, 28, 84, 814, 477},
        {"tall plan", 500, 1000, std::nullopt, false, 295.75F, 30, 546.25F, 531},
        {"cropped", 1000, 1000, model::Crop{0.25, 0.25, 0.75, 0.75}, false, 170.5F, 30, 671.5F, 531},
        {"embedded", 2000, 1000, std::nullopt, true, 28, 84, 814, 477},
        {"tiny crop counts as 0.02", 1000, 1000, model::Crop{0.5, 0.5, 0.51, 0.51}, true, 170.5F, 30, 671.5F, 531},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest has already run SetUp once and will run TearDown once more at the end, so the
        // calls stay paired when each case closes the old page before opening a new one.
        TearDown();
        SetUp();
        const img::RgbaImage plan = plain(c.w, c.h, {200, 200, 200, 255});
        const auto heat = std::make_shared<const img::RgbaImage>(plain(160, 100, {0, 0, 255, 120}));
        // The embedded picture has only 10 × 10 pixels, yet the expected area is that of the
        // plan's 2000 × 1000: the proportions come from the plan image, not from the picture
        // object.
        draw(&plan, c.crop, heat, c.embedded ? picture_object() : nullptr);
        const auto pictures = of_type(kImageObject);
        ASSERT_EQ(pictures.size(), 2u);  // the plan, then the heat image
        for (const Obj& p : pictures) expect_box(p, c.left, c.bottom, c.right, c.top);
        const auto frame = lines(kFrame);
        ASSERT_EQ(frame.size(), 1u);
        expect_box(frame[0], c.left, c.bottom, c.right, c.top, 0.65F);
        // Plan, frame, heat image in this order.
        const auto all = objects();
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(all[0].type, kImageObject);
        EXPECT_EQ(all[1].stroke, kFrame);
        EXPECT_EQ(all[2].type, kImageObject);
        EXPECT_TRUE(texts().empty());
    }
    EXPECT_NE(veriroz_razad::report_prep::take_times().find("Heatmap einpassen"), std::string::npos);
}

TEST_F(PlanPage, OnlyPointsInsideTheCropAreDrawnAndConnected) {
    // "in" lies exactly on the far corner of the crop, so the upper limits count as inside just as
    // the lower ones do; "out" misses by 0.01 in y alone.
    project.points = {origin("o1", 0.25, 0.5), origin("o2", 0.2, 0.5), measured("in", 0.75, 0.75, {{"o1", -60}, {"o2", -70}}),
                      measured("out", 0.5, 0.76, {{"o1", -60}})};
    const img::RgbaImage plan = plain(1000, 1000, {255, 255, 255, 255});
    draw(&plan, model::Crop{0.25, 0.25, 0.75, 0.75});
    // The origin on the border is drawn, the one just outside is not.
    ASSERT_EQ(filled(kFirstOrigin).size(), 2u);  // its square and the ring of the measured point
    EXPECT_TRUE(filled(Rgb{147, 51, 234}).size() == 1u);  // only the ring of "in" for the second origin
    // One line from the first origin to "in": white, then in its colour.
    EXPECT_EQ(lines(kFirstOrigin).size(), 1u);
    // "in" has a value from the second origin, but that origin lies outside the crop: the ring
    // stays, the line goes.
    EXPECT_EQ(lines(Rgb{147, 51, 234}).size(), 0u);
    const auto t = texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "in"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "out"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "o2"), t.end());
}

TEST_F(PlanPage, LinesPerStyleWhiteFirstThenInTheOriginsColour) {
    project.points = {origin("o1", 0.1, 0.1), measured("a", 0.6, 0.2, {{"o1", -60}}), measured("b", 0.6, 0.8, {{"o1", -75}}),
                      measured("c", 0.9, 0.9, {})};
    // Each segment is a path object of its own. The origin serves "a" and "b", while "c" has no
    // value and gets no line. That makes two straight segments for the simple styles, and for the
    // bundle one trunk plus two curves of 17 samples, 1 + 2 · 16 = 33.
    struct Case {
        ReportLines lines;
        std::size_t count;  // coloured segments
        float widest;       // the widest coloured segment (s = 1: 1.8 points per width factor)
    } cases[] = {{ReportLines::All, 2, 1.8F},    {ReportLines::Short, 2, 1.8F}, {ReportLines::Chain, 2, 1.8F},
                 {ReportLines::Bundle, 33, 1.8F * 1.7F}, {ReportLines::None, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lines));
        TearDown();
        SetUp();
        options.lines = c.lines;
        draw();
        const auto coloured = lines(kFirstOrigin);
        ASSERT_EQ(coloured.size(), c.count);
        float widest = 0;
        for (const Obj& o : coloured) widest = std::max(widest, o.width);
        EXPECT_NEAR(widest, c.widest, 1e-4);
        // Each line's white pass (twice as wide) precedes its coloured pass.
        const auto all = objects();
        // For example, the trunk of the bundle is 1.8 · 1.7 = 3.06 wide and needs an earlier white
        // stroke of 6.12. Without lines the loop finds nothing to check.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].stroke == kFirstOrigin && !all[i].fill) {
                bool white_before = false;
                for (std::size_t k = 0; k < i; ++k)
                    white_before |= all[k].stroke == kWhite && !all[k].fill && std::abs(all[k].width - 2 * all[i].width) < 1e-3;
                EXPECT_TRUE(white_before);
            }
    }
}

TEST_F(PlanPage, ValuesInABoxOrAsBubbles) {
    project.points = {origin("o1", 0.1, 0.1), measured("m1", 0.5, 0.5, {{"o1", -72}}), measured("leer", 0.8, 0.3, {}),
                      measured("zwei", 0.3, 0.7, {{"o1", -61}, {"", -90}})};
    project.points.push_back(report_test::point("n1", 0.2, 0.9, model::PointKind::Note));
    // The blanks around the note must not reach the page: both modes look for the bare word.
    project.points.back().note = "  Technikraum  ";
    draw();
    auto t = texts();
    for (const char* expected : {"o1", "m1", "-72 (O)", "leer", "zwei", "-61 (O)", "-90 (O)", "Technikraum"})
        EXPECT_NE(std::find(t.begin(), t.end(), expected), t.end()) << expected << " in " << ::testing::PrintToString(t);
    EXPECT_EQ(filled(Rgb{100, 116, 139}).size(), 1u);  // the point without values
    EXPECT_EQ(filled(Rgb{254, 243, 199}).size(), 1u);  // the note box

    TearDown();
    SetUp();
    // The same points are drawn again. The bubbles show the bare number without the level in
    // brackets, and a point without values gets an en dash instead.
    options.bubbles = true;
    draw();
    t = texts();
    for (const char* expected : {"o1", "m1", "-72", "leer", "\u2013", "zwei", "-61", "-90", "Technikraum"})
        EXPECT_NE(std::find(t.begin(), t.end(), expected), t.end()) << expected << " in " << ::testing::PrintToString(t);
    EXPECT_EQ(std::find(t.begin(), t.end(), "-72 (O)"), t.end());
    // The empty bubble is grey.
    EXPECT_EQ(filled(kFrame).size(), 1u);
    const auto steps = veriroz_razad::report_prep::take_times();
    EXPECT_NE(steps.find("Linien"), std::string::npos);
    EXPECT_NE(steps.find("Symbole und Werte"), std::string::npos);
}

// The side is 14 at factor 1. A factor of 0.1 would give 1.4 but yields 4.2 = 0.3 · 14, and 2
// yields 21 = 1.5 · 14, so the factor is held between 0.3 and 1.5.
TEST_F(PlanPage, TheSymbolFactorIsClamped) {
    project.points = {origin("o1", 0.5, 0.5)};
    struct Case {
        float scale, side;
    } cases[] = {{0.1F, 4.2F}, {1.0F, 14}, {2.0F, 21}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        options.scale = c.scale;
        draw();
        const auto square = filled(kFirstOrigin);
        // A lone origin without measured points leaves no rings in its colour, so the only match
        // is its square.
        ASSERT_EQ(square.size(), 1u);
        EXPECT_NEAR(square[0].right - square[0].left, c.side + 1.2F, 0.01F) << c.scale;  // the outline adds 0.6 a side
    }
}

TEST_F(PlanPage, TheHeatImageLetsThePlanShowThrough) {
    const img::RgbaImage plan = plain(400, 200, {220, 30, 30, 255});
    // Left half clear, right half blue at opacity 120.
    img::RgbaImage heat = plain(160, 100, {0, 0, 255, 120});
    // Clearing all four bytes sets the opacity to 0 as well. Column 80 of 160 falls on the middle
    // of the plan, x = 28 + 393 = 421, so the samples at 200 and 650 lie well to either side.
    for (std::uint32_t y = 0; y < 100; ++y)
        for (std::uint32_t x = 0; x < 80; ++x) std::fill_n(heat.pixels.begin() + (std::size_t{y} * 160 + x) * 4, 4, 0);
    draw(&plan, std::nullopt, std::make_shared<const img::RgbaImage>(heat));
    // One pixel per point, and the bitmap counts y downwards as the canvas does, so canvas
    // coordinates serve directly as pixel positions.
    const int w = 842, h = 595;
    pdfium::FPDF_BITMAP bitmap = fn().FPDFBitmap_CreateEx(w, h, pdfium::FPDFBitmap_BGRA, nullptr, 0);
    // Opaque white stands for the paper; the page paints only its own objects over it.
    fn().FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFF);
    fn().FPDF_RenderPageBitmap(bitmap, page, 0, 0, w, h, 0, 0);
    const auto* buffer = static_cast<const std::uint8_t*>(fn().FPDFBitmap_GetBuffer(bitmap));
    const int stride = fn().FPDFBitmap_GetStride(bitmap);
    // The bitmap stores blue, green, red, alpha, so the offsets 2, 1, 0 return red, green, blue.
    // Rows are stepped by the stride, which may be larger than 4 · w.
    auto at = [&](int x, int y) { return std::array<int, 3>{buffer[y * stride + x * 4 + 2], buffer[y * stride + x * 4 + 1], buffer[y * stride + x * 4]}; };
    // The plan lies at 28..814 × 117.5..510.5 (canvas): the left quarter shows the plan, the right a mix.
    const auto left = at(200, 300), right = at(650, 300);
    // The buffer belongs to the bitmap, so both samples must be taken before this.
    fn().FPDFBitmap_Destroy(bitmap);
    EXPECT_NEAR(left[0], 220, 3);
    EXPECT_NEAR(left[2], 30, 3);
    // Plain blending at 120 / 255 = 0.47 gives about 220 · 0.53 = 116 red and 30 · 0.53 + 120 =
    // 136 blue; the limits leave room around that.
    EXPECT_LT(right[0], 180);
    EXPECT_GT(right[2], 100);
}

TEST_F(PlanPage, APlacedPictureFillsItsBoxInWidthOrHeight) {
    // The smaller of the two ratios decides: 400 × 100 in 122 × 40 gives min(0.305, 0.4), so 122 ×
    // 30.5. Small pictures are enlarged, 10 × 20 by 5 to 50 × 100, and one without size is placed
    // as a square, 20 × 20 in 30 × 20.
    struct Case {
        std::uint32_t w, h;
        float max_w, max_h;
        float width, height;
    } cases[] = {{400, 100, 122, 40, 122, 30.5F}, {100, 100, 122, 40, 40, 40}, {10, 20, 200, 100, 50, 100},
                 {0, 0, 30, 20, 20, 20}};
    report::Canvas canvas{*bound, doc, page};
    float y = 20;
    for (const Case& c : cases) {
        const auto placed = report::place_image(canvas, plain(c.w, c.h, {10, 20, 30, 255}), 50, y, c.max_w, c.max_h);
        ASSERT_TRUE(placed) << placed.error();
        // The call returns the width really used, not the width allowed.
        EXPECT_FLOAT_EQ(*placed, c.width);
        const auto pictures = of_type(kImageObject);
        ASSERT_FALSE(pictures.empty());
        // Top-left corner at canvas (50, y): PDF y from 595 − y − height up to 595 − y.
        expect_box(pictures.back(), 50, 595 - y - c.height, 50 + c.width, 595 - y);
        // All cases share one page; the step exceeds the tallest picture, 100, so they do not
        // overlap, and the last picture object is the one just placed.
        y += 120;
    }
}
