// Pages as a user brings them: drawn so densely that the recognition gives up, with line work off
// the page, with thousands of labels. Read as the worker reads them and handed to the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/report/pdf.h"
#include "app/report/pdf_helper.h"
#include "app/report/pdf_vector.h"
#include "editor_reads.h"
#include "page_text.h"
#include "pdf_fixture.h"
#include "planer/editor/import.h"
#include "planer/editor/lib.h"
#include "planer/walls/find_run.h"
#include "planer/walls/vecwalls.h"
#include "planer/walls/wallfind.h"
#include "support/cad_plan.h"

namespace {

namespace vw = razad_planer::vecwalls;
namespace pdfium = veriroz_razad::pdfium;

class PdfPages : public PdfTest {
protected:
    // The first page of a one-page PDF with this page, as the reader gives it.
    razad_platform::Result<vw::VecPage> read(const razad_test::PdfPageSpec& page) {
        razad_test::PdfSpec spec;
        spec.pages.push_back(page);
        return veriroz_razad::pdf_vector::read(pdf("page.pdf", spec), 1);
    }
};

std::string too_dense(const vw::VecPage& page) {
    return "Die Seite ist zu dicht gezeichnet für die Wanderkennung (" + std::to_string(page.segs.size()) +
           " Linien, " + std::to_string(page.fills.size()) + " Flächen). Dafür die Bild-Erkennung nutzen.";
}

// The small house with a field of hairlines beside it, each its own path, `apart` from one
// another.
razad_test::PdfPageSpec hairlines_page(int count, double apart) {
    razad_test::PdfPageSpec page = razad_test::cad_page(razad_test::sample_house());
    page.content += " q 0.1 w";
    for (int k = 0; k < count; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, " 560 %.1f m 800 %.1f l S", 50 + apart * k, 50 + apart * k);
        page.content += line;
    }
    page.content += " Q";
    return page;
}

// An editor with one floor whose plan is the first page of the PDF at `path`, its line work read
// with "Aus PDF lesen …" as the application reads it; the messages of the reads.
void read_for_examples(razad_planer::FloorPlanEditor& ed, const std::string& path, std::vector<std::string>& read) {
    ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));
    razad_planer::wallfind::pdf_chosen(ed, path);
    ASSERT_NO_FATAL_FAILURE(render_asked(ed));
    read = hand_reads(ed);
}

// The first example click at (x, y) of an A4 landscape page, with no proposals before it.
void example_click(razad_planer::FloorPlanEditor& ed, double x, double y) {
    ed.proposals.clear();
    ed.tool = razad_planer::Tool::Wall;
    ed.wall_find->picking = true;
    ed.example_click(x / 842, y / 595);
}

// The field drawn on top of itself: every line lies on every other, more than the recognition's
// work allows.
razad_test::PdfPageSpec dense_page() { return hairlines_page(12000, 0); }

}  // namespace

// However much work a recognition may do, it gives the page's walls or says that the page is drawn
// too densely: wherever the work runs out, the step it runs out in leaves the steps after it whole
// lists, and no step runs on.
TEST_F(PdfPages, WhereverTheWorkRunsOutThePageIsTooDenseNeverAnInternalError) {
    auto page = read(razad_test::cad_page(razad_test::sample_house()));
    ASSERT_TRUE(page) << page.error();
    // The least work that recognises the page: the work done is the same up to any limit.
    std::uint64_t low = 0, high = 1;
    while (!vw::recognise(*page, high)) low = high, high *= 2;
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (vw::recognise(*page, mid))
            high = mid;
        else
            low = mid;
    }
    auto whole = vw::recognise(*page, high);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->walls, vw::detect(*page));
    for (std::uint64_t k = 0; k < 400; ++k) {
        const std::uint64_t limit = high * k / 400;
        auto cut = vw::recognise(*page, limit);
        ASSERT_FALSE(cut) << limit;
        EXPECT_EQ(cut.error(), too_dense(*page)) << limit;
    }
}

// A field of hairlines a tenth of a point apart beside the plan, a fill pattern drawn stroke by
// stroke, is no wall: the page gives the house's walls.
TEST_F(PdfPages, AFieldOfHairlinesBesideThePlanAddsNoWall) {
    auto house = read(razad_test::cad_page(razad_test::sample_house()));
    auto field = read(hairlines_page(5000, 0.1));
    ASSERT_TRUE(house) << house.error();
    ASSERT_TRUE(field) << field.error();
    const auto walls = vw::recognise(*house);
    ASSERT_TRUE(walls);
    EXPECT_FALSE(walls->walls.empty());
    const auto beside = vw::recognise(*field);
    ASSERT_TRUE(beside) << beside.error();
    EXPECT_EQ(beside->walls, walls->walls);
}

// A page drawn too densely for the recognition says so after "Aus PDF lesen …" and after an import
// that enters the walls at once; a plain import says nothing and leaves the floor to "Wände
// erkennen" on its picture.
TEST_F(PdfPages, ADensePageSaysSoWhereverItIsRead) {
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    spec.pages.push_back(dense_page());
    const std::string path = pdf("Dicht.pdf", spec);
    auto page = veriroz_razad::pdf_vector::read(path, 1);
    ASSERT_TRUE(page) << page.error();
    const std::string dense = too_dense(*page);

    {
        SCOPED_TRACE("Aus PDF lesen");
        razad_planer::FloorPlanEditor ed;
        ASSERT_NO_FATAL_FAILURE(plan_from(ed, path));
        razad_planer::wallfind::pdf_chosen(ed, path);
        ASSERT_NO_FATAL_FAILURE(render_asked(ed));
        EXPECT_EQ(hand_reads(ed), std::vector<std::string>{dense});
        EXPECT_FALSE(ed.wall_find->pdf_reading);
    }
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "import, walls entered" : "import");
        razad_planer::FloorPlanEditor ed;
        ed.load_project(razad_test::one_floor_project());
        ASSERT_TRUE(ed.open_plan_path(path));
        hand_pages(ed, veriroz_razad::pdf::render(path));
        ed.wall_find->detect_walls_now = enter;
        ed.confirm_import();
        const std::optional<std::string> before = ed.message;
        EXPECT_EQ(hand_reads(ed), std::vector<std::string>{enter ? "EG: " + dense : before.value_or("")});
        EXPECT_TRUE(ed.walls.empty());
        EXPECT_FALSE(ed.wall_find->pdf_walls.contains("f-eg"));
        EXPECT_TRUE(ed.wall_find->pdf_enter_floors.empty());
    }
}

// What lies off the page is not drawn on it: strokes and fills are cut at the page's edges, on a
// turned page at those of the page as shown, on a cropped one at those of its shown part (where
// the page units start), and what lies wholly beyond them is left out.
TEST_F(PdfPages, LineWorkIsCutAtThePagesEdges) {
    using Box = std::array<double, 4>;
    struct Case {
        const char* name;
        std::string drawing;
        int rotate;
        std::optional<Box> crop;
        std::vector<Box> segs;   // x0, y0, x1, y1 of each stroke after the page's first
        std::vector<Box> fills;  // the box of each fill
    } cases[] = {
        {"on the page", "100 100 m 200 100 l S", 0, {}, {{100, 495, 200, 495}}, {}},
        {"across the right edge", "800 100 m 900 100 l S", 0, {}, {{800, 495, 842, 495}}, {}},
        {"across the lower left corner", "-50 -50 m 100 100 l S", 0, {}, {{0, 595, 100, 495}}, {}},
        {"along the left edge, beyond both ends", "0 -10 m 0 605 l S", 0, {}, {{0, 595, 0, 0}}, {}},
        {"beyond each edge", "-60 100 m -10 100 l S 900 100 m 950 100 l S 100 -60 m 100 -10 l S 100 650 m 100 700 l S",
         0, {}, {}, {}},
        {"a filled square across the top edge", "0 g 100 550 100 100 re f", 0, {}, {}, {{100, 0, 200, 45}}},
        {"a filled square off the page", "0 g 900 100 50 50 re f", 0, {}, {}, {}},
        {"across the right edge of a turned page", "100 800 m 100 900 l S", 90, {}, {{800, 100, 842, 100}}, {}},
        {"across the left edge of a cropped page", "100 100 m 300 100 l S 600 400 m 800 400 l S", 0,
         Box{200, 50, 842, 595}, {{0, 495, 100, 495}, {400, 195, 600, 195}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool turned = c.rotate != 0;
        // A first stroke on every page, cropped or not, keeps it from being empty.
        razad_test::PdfPageSpec drawn =
            razad_test::pdf_page("0.5 w 210 60 m 220 60 l S " + c.drawing, turned ? 595 : 842, turned ? 842 : 595, c.rotate);
        drawn.crop = c.crop;
        auto page = read(drawn);
        ASSERT_TRUE(page) << page.error();
        ASSERT_EQ(page->segs.size(), c.segs.size() + 1);
        for (std::size_t k = 0; k < c.segs.size(); ++k) {
            const vw::VecSeg& s = page->segs[k + 1];
            EXPECT_NEAR(s.a.x, c.segs[k][0], 1e-6);
            EXPECT_NEAR(s.a.y, c.segs[k][1], 1e-6);
            EXPECT_NEAR(s.b.x, c.segs[k][2], 1e-6);
            EXPECT_NEAR(s.b.y, c.segs[k][3], 1e-6);
        }
        ASSERT_EQ(page->fills.size(), c.fills.size());
        for (std::size_t k = 0; k < c.fills.size(); ++k) {
            Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (const vw::Point p : page->fills[k].pts)
                box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
            EXPECT_EQ(box, c.fills[k]);
        }
    }
    // A label off the page keeps its box and its drawing scale.
    auto labelled =
        read(razad_test::pdf_page("0.5 w 10 10 m 20 10 l S BT /F1 10 Tf 900 30 Td (M 1:50) Tj ET", 842, 595));
    ASSERT_TRUE(labelled) << labelled.error();
    EXPECT_EQ(labelled->texts.size(), 1u);
    EXPECT_EQ(labelled->scales, std::vector<std::uint32_t>{50});
}

// A room drawn on the page and the same room beyond its right edge, near or far: "Aus PDF lesen …"
// proposes the walls of the room on the page only, and a click on one of them finds its like there
// only.
TEST_F(PdfPages, ARoomOffThePageGivesNoWall) {
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    const std::string room = "0.7 w 0 0 m 300 0 l S 0 6 m 300 6 l S 0 0 m 0 300 l S 6 6 m 6 300 l S "
                             "300 0 m 300 300 l S 294 6 m 294 300 l S 0 300 m 300 300 l S 6 294 m 294 294 l S";
    auto within_plan = [](const std::vector<razad_shared::model::Wall>& walls) {
        return std::all_of(walls.begin(), walls.end(), [](const razad_shared::model::Wall& w) {
            return std::min({w.x1, w.y1, w.x2, w.y2}) >= 0 && std::max({w.x1, w.y1, w.x2, w.y2}) <= 1;
        });
    };
    for (const char* beyond : {"5100", "900100"}) {
        SCOPED_TRACE(beyond);
        razad_test::PdfPageSpec page = razad_test::pdf_page(
            "q 1 0 0 1 100 150 cm /X0 Do Q q 1 0 0 1 " + std::string(beyond) + " 150 cm /X0 Do Q", 842, 595);
        page.forms.push_back({room});
        razad_test::PdfSpec spec;
        spec.pages.push_back(page);
        const std::string path = pdf("Raum.pdf", spec);
        razad_planer::FloorPlanEditor ed;
        std::vector<std::string> read;
        ASSERT_NO_FATAL_FAILURE(read_for_examples(ed, path, read));
        EXPECT_EQ(read, std::vector<std::string>{"PDF gelesen: 8 Linien, 4 Wände vorgeschlagen (gestrichelt)."});
        EXPECT_EQ(ed.proposals.size(), 4u);
        EXPECT_TRUE(within_plan(ed.proposals));

        // A click on the room's west wall, at (103, 295) of the page.
        example_click(ed, 103, 295);
        EXPECT_TRUE(ed.message.value_or("").ends_with(" → 4 ähnliche Wände.")) << ed.message.value_or("");
        EXPECT_EQ(ed.proposals.size(), 4u);
        EXPECT_TRUE(within_plan(ed.proposals));
    }
}

// A wall with a door gap, and above its jamb short strokes from free ends to one point where a path
// of 4,000 strokes runs back and forth: every free end may be the tip of an arc drawn without its
// leaf, and thousands of ends meet at that point. Each joint is followed once from each tip, so the
// page, of an ordinary size, gives its two walls within a quarter of the work a recognition may do
// (where every end there was looked at again for every end reached, it took seconds uncounted),
// and no door: nothing drawn there comes down to the wall's face. A click on one of the walls
// finds both.
TEST_F(PdfPages, WhereThousandsOfEndsMeetEachJointIsFollowedOnce) {
    razad_test::ScopedEnv appdata("APPDATA", dir.path().string());
    razad_test::PdfSpec spec;
    spec.pages.push_back(razad_test::lone_arcs_page());
    const std::string path = pdf("Boegen.pdf", spec);
    auto page = veriroz_razad::pdf_vector::read(path, 1);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->segs.size(), 4108u);
    const auto found = vw::recognise(*page, vw::kWorkLimit / 4);
    ASSERT_TRUE(found) << found.error();
    std::vector<std::array<double, 4>> walls;
    for (const vw::Candidate& w : found->walls) {
        EXPECT_FALSE(w.wall_type) << *w.wall_type;
        walls.push_back({w.a.x, w.a.y, w.b.x, w.b.y});
    }
    EXPECT_EQ(walls, (std::vector<std::array<double, 4>>{{100, 295, 400, 295}, {460, 295, 800, 295}}));

    razad_planer::FloorPlanEditor ed;
    std::vector<std::string> read;
    ASSERT_NO_FATAL_FAILURE(read_for_examples(ed, path, read));
    EXPECT_EQ(read, std::vector<std::string>{"PDF gelesen: 4108 Linien, 2 Wände vorgeschlagen (gestrichelt)."});
    example_click(ed, 250, 295);
    EXPECT_TRUE(ed.message.value_or("").ends_with(" → 2 ähnliche Wände.")) << ed.message.value_or("");
    EXPECT_EQ(ed.proposals.size(), 2u);
}

// A page of labels at many sizes and turns, in a form too, with drawing scales among them: the text
// of every text object, read in one pass over the page's characters, is the library's own for the
// object, and the reader finds the scales that those texts write.
TEST_F(PdfPages, EveryLabelsTextIsTheLibrarysOwn) {
    std::string content = "0 0 m 1 1 l S "
                          "BT /F1 12 Tf 100 700 Td (Grundriss M 1:100) Tj ET "
                          "BT /F1 10 Tf 100 650 Td (Massstab 1 : 50,) Tj ( Plan 1:33) Tj ET "
                          "BT /F1 10 Tf 100 600 Td (1) Tj (:50) Tj ET "
                          "BT /F1 10 Tf 100 580 Td (Zeile 1) Tj 0 -12 Td (Zeile 2 1:20) Tj T* (drei) Tj ET "
                          "BT /F1 10 Tf 300 580 Td [(1) -300 (:) 200 (100)] TJ ET "
                          "BT /F1 8 Tf 0 1 -1 0 400 400 Tm (gedreht 1:200) Tj ET "
                          "BT /F1 10 Tf 500 500 Td (rechts) Tj -200 0 Td (links 1:1000) Tj ET "
                          "BT /F1 10 Tf 100 100 Td () Tj ( ) Tj (  1:10  ) Tj ET "
                          "BT /F1 10 Tf 200 100 Td (\\262 m\\262 1:250) Tj ET "
                          "BT /F1 10 Tf 100 400 Td (ueber) Tj ET BT /F1 10 Tf 100 400 Td (einander) Tj ET ";
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(20, 560), y(20, 820), size(0.3, 3);
    const char* words[] = {"Raum 1:50", "WC", "1:100", "Bad 4.2 m2", "K\\374che", "1 : 20", "Zimmer", "12.5", "M 1:50"};
    for (int i = 0; i < 300; ++i) {
        char label[200];
        const double k = size(rng), a = (i % 5) * 0.4;
        std::snprintf(label, sizeof label, "BT /F1 6 Tf %.3f %.3f %.3f %.3f %.2f %.2f Tm (%s) Tj ET ", k * std::cos(a),
                      k * std::sin(a), -k * std::sin(a), k * std::cos(a), x(rng), y(rng), words[i % 9]);
        content += label;
    }
    razad_test::PdfPageSpec labels = razad_test::pdf_page(content + "/X0 Do");
    labels.forms.push_back({"BT /F1 9 Tf 10 10 Td (im Formular 1:50) Tj ET", {1, 0, 0, 1, 200, 200}});
    razad_test::PdfSpec spec;
    spec.pages.push_back(labels);
    const std::string path = pdf("Beschriftung.pdf", spec);

    std::vector<std::uint32_t> scales;
    std::size_t objects = 0;
    {
        auto bound = veriroz_razad::pdf::bind();
        ASSERT_TRUE(bound) << bound.error();
        auto doc = veriroz_razad::pdf::Document::open(*bound, path);
        ASSERT_TRUE(doc) << doc.error();
        const auto& fn = bound->fn();
        veriroz_razad::pdf::Page page(*bound, fn.FPDF_LoadPage(doc->get(), 0));
        pdfium::FPDF_TEXTPAGE text_page = fn.FPDFText_LoadPage(page.get());
        ASSERT_NE(text_page, nullptr);
        const veriroz_razad::pdf_vector::ObjectTexts texts = veriroz_razad::pdf_vector::object_texts(fn, text_page);
        // Each text object in reading order, the form's too: its text as the library gives it.
        auto visit = [&](auto&& self, pdfium::FPDF_PAGEOBJECT object) -> void {
            if (fn.FPDFPageObj_GetType(object) == pdfium::FPDF_PAGEOBJ_FORM)
                for (int i = 0; i < fn.FPDFFormObj_CountObjects(object); ++i)
                    self(self, fn.FPDFFormObj_GetObject(object, static_cast<unsigned long>(i)));
            if (fn.FPDFPageObj_GetType(object) != pdfium::FPDF_PAGEOBJ_TEXT) return;
            ++objects;
            std::vector<pdfium::FPDF_WCHAR> units(fn.FPDFTextObj_GetText(object, text_page, nullptr, 0) / 2 + 1);
            fn.FPDFTextObj_GetText(object, text_page, units.data(), static_cast<unsigned long>(units.size() * 2));
            auto it = texts.find(object);
            const std::u16string own = it == texts.end() ? std::u16string() : it->second;
            EXPECT_EQ(razad_test::utf8_of({own.begin(), own.end()}), razad_test::utf8_of(units));
            for (std::uint32_t n : vw::parse_scales(razad_test::utf8_of(units))) scales.push_back(n);
        };
        for (int i = 0; i < fn.FPDFPage_CountObjects(page.get()); ++i)
            visit(visit, fn.FPDFPage_GetObject(page.get(), i));
        fn.FPDFText_ClosePage(text_page);
    }
    EXPECT_EQ(objects, 318u);
    auto page = veriroz_razad::pdf_vector::read(path, 1);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->texts.size(), objects);
    EXPECT_EQ(page->scales, scales);
}

// A form that draws itself, its name looked up in the page's resources, directly or through
// another form: drawn twice on every level, the library would parse the page ever deeper; the page
// is refused once its helper has used its memory (here 256 MB, which it reaches in about a
// second; the benchmark times the program's own bound), through the vector reading and the page
// rendering alike, and the program reads the other pages of the file and other files on: the
// rendering hands on the file's other page with what failed. Drawn once on every level, it is
// nested too deeply for the vector reading, and the rendering draws it.
TEST_F(PdfPages, AFormThatDrawsItselfIsRefusedAndEverythingElseIsStillRead) {
    veriroz_razad::pdf::set_page_limits(razad_platform::HelperLimits{std::size_t{256} << 20, std::chrono::seconds(60)});
    struct Reset {
        ~Reset() { veriroz_razad::pdf::set_page_limits(std::nullopt); }
    } reset;
    struct Case {
        const char* name;
        std::vector<std::string> forms;
        bool twice;
    };
    const std::string line = " 0 0 m 10 10 l S";
    const std::vector<Case> cases = {
        {"itself, twice", {"q /X0 Do Q q /X0 Do Q" + line}, true},
        {"through another, twice", {"q /X1 Do Q q /X1 Do Q" + line, "q /X0 Do Q q /X0 Do Q" + line}, true},
        {"itself, once", {"q /X0 Do Q" + line}, false},
        {"through another, once", {"q /X1 Do Q" + line, "q /X0 Do Q" + line}, false},
    };
    const std::string too_complex = "PDF-Seite zu komplex: Seite 2 liess sich nicht mit 256 MB Speicher lesen";
    razad_test::PdfSpec house;
    house.pages.push_back(razad_test::cad_page(razad_test::sample_house()));
    const std::string other = pdf("Haus.pdf", house);
    auto walls = veriroz_razad::pdf_vector::read(other, 1);
    ASSERT_TRUE(walls) << walls.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        razad_test::PdfPageSpec page = razad_test::pdf_page("/X0 Do", 842, 595);
        for (const std::string& form : c.forms) page.forms.push_back({form, {1, 0, 0, 1, 0, 0}, false});
        razad_test::PdfSpec spec = house;
        spec.pages.push_back(page);
        const std::string path = pdf("Formulare.pdf", spec);

        const auto start = std::chrono::steady_clock::now();
        auto read = veriroz_razad::pdf_vector::read(path, 2);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.twice ? too_complex
                                        : "PDF-Seite zu komplex: Formulare mehr als 32 Ebenen tief verschachtelt");
        auto pages = veriroz_razad::pdf::render(path);
        ASSERT_TRUE(pages) << pages.error();
        if (c.twice) {
            EXPECT_EQ(pages->pages.size(), 1u);
            EXPECT_EQ(pages->failed, std::optional<std::string>(too_complex));
            // Refused by the memory it may use, long before the time it may take.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(veriroz_razad::pdf::kPageSeconds));
        } else {
            EXPECT_EQ(pages->pages.size(), 2u);
            EXPECT_FALSE(pages->failed);
        }

        auto first = veriroz_razad::pdf_vector::read(path, 1);
        ASSERT_TRUE(first) << first.error();
        EXPECT_EQ(*first, *walls);
        auto rendered = veriroz_razad::pdf::render(other);
        ASSERT_TRUE(rendered) << rendered.error();
        EXPECT_EQ(rendered->pages.size(), 1u);
    }
}
