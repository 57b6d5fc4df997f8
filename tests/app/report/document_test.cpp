/*
 * Builds whole reports from a small sample project and reads the pages back as text to check their
 * order, titles, numbers and legend. Each test makes its own Fixture, changes it, and hands its
 * inputs to build, write_pdf or floor_overviews. build works with the PDFium binding held by the
 * test class, whereas the other two take none, and their tests release the held one first.
 * Expected positions are in PDF space, with y upwards from the bottom of the page.
 */
#include "app/report/document.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/report/report_prep.h"
#include "basis/image.h"
#include "page_text.h"
#include "pdf_fixture.h"
#include "support/images.h"

namespace pdf = veriroz_razad::pdf;
namespace report = veriroz_razad::report;
namespace model = razad_shared::model;
namespace fs = std::filesystem;
using model::PointKind;

namespace {

model::Floor floor(std::string id, std::string name) {
    model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    return f;
}

// An empty floor is allowed and means the point isn't assigned to one; what that leads to depends
// on the project's floors.
model::MeasurementPoint point(std::string id, std::string label, double x, double y, PointKind kind,
                              std::optional<std::string> floor) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.x = x;
    p.y = y;
    p.kind = kind;
    p.floor_id = std::move(floor);
    return p;
}

// A measuring point with a single reading, so minimum, maximum and average are all dbm. origin is
// the id of the origin point the reading belongs to and should match a point in the project.
model::MeasurementPoint measured(std::string id, std::string label, double x, double y, std::optional<std::string> floor,
                                 std::string origin, std::int32_t dbm) {
    auto p = point(std::move(id), std::move(label), x, y, PointKind::Measurement, std::move(floor));
    model::Measurement m;
    m.origin_id = std::move(origin);
    m.original.count = 1;
    m.original.min_dbm = dbm;
    m.original.max_dbm = dbm;
    m.original.avg_dbm = dbm;
    p.measurements.push_back(m);
    p.best_rssi_dbm = dbm;
    p.repeater_level = model::RepeaterLevel::Original;
    return p;
}

// Two floors; the ground floor has a plan, an origin with a note and three measuring points, the
// upper floor an origin and one measuring point; a note point on the ground floor.
struct Fixture {
    model::Project project;
    std::vector<report::FloorImage> images;
    report::ReportOptions options;
    veriroz_razad::branding::ReportHead head;

    Fixture() {
        project.name = "Muster";
        project.customer_name = "Muster AG";
        project.inspector = "Hans Meier";
        project.floors = {floor("eg", "Erdgeschoss"), floor("og", "Obergeschoss")};
        // m2 has no floor and is counted on the first one, so the ground floor has m1, m2 and m4
        // as its three measuring points. The note n1 is in neither count of the title. Tests reach
        // o1 by its place at the front of the list, as the next statement does.
        project.points = {
            point("o1", "Gateway", 0.2, 0.3, PointKind::Origin, "eg"),
            measured("m1", "Küche", 0.5, 0.5, "eg", "o1", -67),
            measured("m2", "Bad", 0.7, 0.4, std::nullopt, "o1", -81),
            point("n1", "Steckdose fehlt", 0.1, 0.9, PointKind::Note, "eg"),
            point("o2", "Repeater", 0.3, 0.3, PointKind::Origin, "og"),
            measured("m3", "Büro", 0.6, 0.6, "og", "o2", -74),
            measured("m4", "Flur", 0.8, 0.8, "eg", "o1", -90),
        };
        project.points[0].note = "Keller Nord";
        // Only the ground floor has a picture. The upper floor gets its page because of its points
        // alone.
        images = {{"eg", razad_test::png_file(razad_test::mixed(320, 200, 7))}};
        head.company = "Funk & Co";
        // This remark is what brings the closing page into the default report; cases that don't
        // want one clear it.
        head.remark = "Alle Räume geprüft.";
    }
    // Call this after the fixture has been changed, so that build sees the changes.
    report::ReportInputs inputs() const { return {project, images, options, head}; }
};

// What a page shows as its title and page number.
struct Shown {
    std::string title;
    std::string number;
    bool operator==(const Shown&) const = default;
};

// Lets GoogleTest print readable titles when two page lists differ, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << "{" << s.title << " | " << s.number << "}"; }

// The counts in brackets come from the fixture and take the singular for one, so adding a point to
// the fixture changes these texts.
const std::string kEg = "Messprotokoll · Muster · Erdgeschoss · Übersicht mit allen Linien (3 Messpunkte, 1 Ursprung)";
const std::string kOg = "Messprotokoll · Muster · Obergeschoss · Übersicht mit allen Linien (1 Messpunkt, 1 Ursprung)";
const std::string kEgTable = "Messpunkt-Tabelle · Erdgeschoss";
const std::string kOgTable = "Messpunkt-Tabelle · Obergeschoss";
const std::string kClosing = "Messprotokoll · Muster · Abschluss";

class ReportDocumentTest : public PdfTest {
protected:
    void SetUp() override {
        auto b = pdf::bind();
        ASSERT_TRUE(b) << b.error();
        // Held in an optional so that a test can release the binding before it calls a function
        // that takes none, and bind again afterwards.
        bound.emplace(std::move(*b));
    }
    void TearDown() override { bound.reset(); }

    using pdfium_page = veriroz_razad::pdfium::FPDF_PAGE;
    std::vector<razad_test::PageText> texts(pdfium_page page) const { return razad_test::page_texts(*bound, page); }

    // Title and page number of every page.
    std::vector<Shown> shown(const report::ReportDocument& doc) const {
        std::vector<Shown> out;
        for (int i = 0; i < doc.page_count(); ++i) {
            pdf::Page page(*bound, bound->fn().FPDF_LoadPage(doc.get(), i));
            Shown s;
            for (const auto& t : texts(page.get())) {
                if (t.text.starts_with("Messprotokoll") || t.text.starts_with("Messpunkt-Tabelle")) s.title = t.text;
                if (t.text.starts_with("Seite ")) s.number = t.text;
            }
            out.push_back(s);
        }
        return out;
    }

    std::optional<pdf::Bound> bound;
};

// change alters a fresh Fixture before the build; pages is the complete expected list, so an
// additional page fails the case too.
struct LayoutCase {
    const char* name;
    std::function<void(Fixture&)> change;
    std::vector<Shown> pages;
};

}  // namespace

TEST_F(ReportDocumentTest, PagesFollowTheFloorsWithTablesAndAClosingPage) {
    const LayoutCase cases[] = {
        {"plan and tables per floor, then the closing page",
         [](Fixture&) {},
         {{kEg, "Seite 1"}, {kEgTable, "Seite 2"}, {kOg, "Seite 3"}, {kOgTable, "Seite 4"}, {kClosing, "Seite 5"}}},
        {"without tables every floor has one page; the closing page follows their count",
         [](Fixture& f) {
             f.head.skip_tables = true;
             f.head.remark.clear();
             // The remark was cleared above, so here the signature alone calls for the closing
             // page.
             f.head.signature = true;
         },
         {{kEg, "Seite 1"}, {kOg, "Seite 2"}, {kClosing, "Seite 3"}}},
        {"no signature and no remark: no closing page",
         [](Fixture& f) { f.head.remark.clear(); },
         {{kEg, "Seite 1"}, {kEgTable, "Seite 2"}, {kOg, "Seite 3"}, {kOgTable, "Seite 4"}}},
        {"a remark of blanks is no remark",
         [](Fixture& f) { f.head.remark = "   "; },
         {{kEg, "Seite 1"}, {kEgTable, "Seite 2"}, {kOg, "Seite 3"}, {kOgTable, "Seite 4"}}},
        {"a floor without plan and points has no page and no number",
         [](Fixture& f) {
             // Removes o2 and m3. m2 stays, since an empty floor never equals "og". With no
             // picture either, the upper floor has nothing left to show.
             std::erase_if(f.project.points, [](const auto& p) { return p.floor_id == "og"; });
             f.head.remark.clear();
         },
         {{kEg, "Seite 1"}, {kEgTable, "Seite 2"}}},
        {"a floor with a plan but no points has its plan page and no tables",
         [](Fixture& f) {
             std::erase_if(f.project.points, [](const auto& p) { return p.floor_id == "og"; });
             // Gives the upper floor a picture after its points are gone, so its page rests on the
             // plan alone and no table follows.
             f.images.push_back({"og", f.images[0].bytes});
             f.head.remark.clear();
         },
         {{kEg, "Seite 1"},
          {kEgTable, "Seite 2"},
          {"Messprotokoll · Muster · Obergeschoss · Übersicht mit allen Linien (0 Messpunkte, 0 Ursprünge)",
           "Seite 3"}}},
        {"a point on a floor the project does not have is on no page",
         [](Fixture& f) {
             // An unknown floor id is not treated like an empty one: this point doesn't move to
             // the first floor, whose title still counts 3.
             f.project.points.push_back(measured("m9", "Keller", 0.5, 0.5, "keller", "o1", -60));
             f.head.skip_tables = true;
             f.head.remark.clear();
         },
         {{kEg, "Seite 1"}, {kOg, "Seite 2"}}},
        {"without floors the points without floor are on one plan titled Grundriss",
         [](Fixture& f) {
             // With no floors left, the points need an empty floor_id and the picture the id
             // "main" to meet on the one plan. Left over are o1, m1, m2, m4 and the note, hence 3
             // measuring points and 1 origin.
             f.project.floors.clear();
             std::erase_if(f.project.points, [](const auto& p) { return p.floor_id == "og"; });
             for (auto& p : f.project.points) p.floor_id.reset();
             f.images[0].floor_id = "main";
             f.head.remark.clear();
         },
         {{"Messprotokoll · Muster · Grundriss · Übersicht mit allen Linien (3 Messpunkte, 1 Ursprung)", "Seite 1"},
          {"Messpunkt-Tabelle · Grundriss", "Seite 2"}}},
        {"long names are cut in the titles",
         [](Fixture& f) {
             // Plan titles cut the project name to 40 characters, 39 and the ellipsis, and the
             // floor name to 24. The closing page shows all 45 characters of the project name.
             f.project.name = std::string(45, 'P');
             f.project.floors[0].name = "Untergeschoss mit Tiefgarage Nord";
             f.head.skip_tables = true;
         },
         {{"Messprotokoll · " + std::string(39, 'P') + "… · Untergeschoss mit Tiefg… · Übersicht mit allen Linien "
           "(3 Messpunkte, 1 Ursprung)",
           "Seite 1"},
          {"Messprotokoll · " + std::string(39, 'P') + "… · Obergeschoss · Übersicht mit allen Linien "
           "(1 Messpunkt, 1 Ursprung)",
           "Seite 2"},
          {"Messprotokoll · " + std::string(45, 'P') + " · Abschluss", "Seite 3"}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // Made anew for each case, so no change carries over into the next.
        Fixture f;
        t.change(f);
        auto doc = report::build(*bound, f.inputs());
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(shown(*doc), t.pages);
    }
}

// Two floors and a remark are still there, but floors without points and pictures don't count as
// content, and a closing page alone is no report.
TEST_F(ReportDocumentTest, NothingToReportIsAnError) {
    Fixture f;
    f.project.points.clear();
    f.images.clear();
    auto doc = report::build(*bound, f.inputs());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), "Keine Messpunkte und keine Grundrisse vorhanden.");
}

TEST_F(ReportDocumentTest, BuildingForFloorPicturesMakesOnlyPlanPagesAndNamesThem) {
    Fixture f;
    // The empty floor stands between the other two, so the test would notice if it left a gap in
    // the names or in the page numbers.
    f.project.floors.insert(f.project.floors.begin() + 1, floor("leer", "Leer"));
    std::vector<std::string> names;
    // Passing a list for the names switches to plan pages only: no tables and no closing page,
    // although the fixture has a remark. Names and pages stay in step, so the name at index i
    // belongs to page i.
    auto doc = report::build(*bound, f.inputs(), &names);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(names, (std::vector<std::string>{"Erdgeschoss", "Obergeschoss"}));
    EXPECT_EQ(shown(*doc), (std::vector<Shown>{{kEg, "Seite 1"}, {kOg, "Seite 2"}}));
}

TEST_F(ReportDocumentTest, TheLegendNamesEachOriginOfTheFloorInItsColourSquare) {
    Fixture f;
    f.project.points.push_back(point("o3", "Aussen", 0.9, 0.1, PointKind::Origin, "eg"));
    // A note of blanks counts as none, so this entry shows just the label.
    f.project.points.back().note = "   ";
    // Far outside the crop set below, to show that cropping the plan doesn't shorten the legend.
    f.project.points.push_back(point("o4", "Dach", 5.0, 5.0, PointKind::Origin, "eg"));
    f.project.points.back().note = "  Antenne auf dem Dach, Südseite  ";
    f.project.floors[0].crop = model::Crop{0, 0, 0.95, 0.95};
    f.head.skip_tables = true;
    auto doc = report::build(*bound, f.inputs());
    ASSERT_TRUE(doc) << doc.error();
    pdf::Page page(*bound, bound->fn().FPDF_LoadPage(doc->get(), 0));
    std::vector<std::pair<std::string, float>> legend;
    std::string title;
    for (const auto& t : texts(page.get())) {
        // Text read back in a line carries the space PDFium puts between neighbouring objects.
        if (std::abs(t.baseline - (595 - 565 - 7)) < 0.01F)
            legend.emplace_back(t.text.substr(0, t.text.find_last_not_of(' ') + 1), t.x);
        if (t.text.starts_with("Messprotokoll")) title = t.text;
    }
    // The origin outside the crop still counts and still has its entry.
    EXPECT_EQ(title, "Messprotokoll · Muster · Erdgeschoss · Übersicht mit allen Linien (3 Messpunkte, 3 Ursprünge)");
    // Legend texts stand on the baseline 595 - 565 - 7 = 23. An entry's text starts 11 to the
    // right of the entry, and the next entry follows after 4 per character plus 22. "Gateway
    // Keller Nord" has 19 characters, so the second entry begins at 28 + 76 + 22 = 126 and its
    // text at 137. The third text is trimmed and cut to 24 characters, ellipsis included.
    const std::vector<std::pair<std::string, float>> expected = {
        {"Gateway Keller Nord", 39},
        {"Aussen", 28 + 4 * 19 + 22 + 11},
        {"Dach Antenne auf dem Da…", 28 + 4 * 19 + 22 + 4 * 6 + 22 + 11},
    };
    EXPECT_EQ(legend, expected);
}

TEST_F(ReportDocumentTest, AProjectWithoutOriginsHasNoLegend) {
    Fixture f;
    std::erase_if(f.project.points, [](const auto& p) { return p.kind == PointKind::Origin; });
    f.head.skip_tables = true;
    auto doc = report::build(*bound, f.inputs());
    ASSERT_TRUE(doc) << doc.error();
    pdf::Page page(*bound, bound->fn().FPDF_LoadPage(doc->get(), 0));
    // No text may stand on the legend's baseline, so an empty entry or a lone heading there would
    // fail as well.
    for (const auto& t : texts(page.get())) EXPECT_GT(std::abs(t.baseline - (595 - 565 - 7)), 0.01F) << t.text;
}

TEST_F(ReportDocumentTest, WritingTheReportReplacesTheFileWithAReadablePdf) {
    bound.reset();
    Fixture f;
    const fs::path path = dir / "Messprotokoll Muster.pdf";
    // An older file of the same name is already there, so the write has to replace it.
    razad_test::write_text(path, "alt");
    // The result is dropped on purpose; the call after the write is the one whose steps are
    // checked.
    veriroz_razad::report_prep::take_times();
    const auto written = report::write_pdf(f.inputs(), path);
    ASSERT_TRUE(written) << written.error();
    const std::string times = veriroz_razad::report_prep::take_times();
    EXPECT_NE(times.find("Dokument aufbauen"), std::string::npos) << times;
    EXPECT_NE(times.find("Speichern"), std::string::npos) << times;

    // The binding was released for write_pdf, so reading the result needs a new one.
    auto b = pdf::bind();
    ASSERT_TRUE(b) << b.error();
    bound.emplace(std::move(*b));
    {
        auto doc = pdf::Document::open(*bound, path);
        ASSERT_TRUE(doc) << doc.error();
        // The unchanged fixture gives two plan pages, two table pages and the closing page.
        EXPECT_EQ(doc->page_count(), 5);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    // Only the report itself may be in the folder, so a temporary file left behind by the write
    // would raise the count.
    EXPECT_EQ(files, 1U) << "no temporary file is left";
}

TEST_F(ReportDocumentTest, AFailedWriteIsReportedAndTouchesNothing) {
    bound.reset();
    Fixture f;
    // A plain file stands where the path needs a folder, so the report can't be created there.
    razad_test::write_text(dir / "kein Ordner", "eine Datei");
    const auto written = report::write_pdf(f.inputs(), dir / "kein Ordner" / "Messprotokoll.pdf");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().starts_with("PDF konnte nicht erzeugt werden: ")) << written.error();
    // The message must go on after the fixed opening and give a reason.
    EXPECT_GT(written.error().size(), std::string("PDF konnte nicht erzeugt werden: ").size());
}

TEST_F(ReportDocumentTest, FloorPicturesAreThePlanPagesBetweenHeaderAndFooter) {
    bound.reset();
    Fixture f;
    f.project.floors.push_back(floor("dg", "Dach leer"));
    // Neither the upper floor nor "Dach leer" now has points or a picture, so both are left out
    // and a single picture remains.
    std::erase_if(f.project.points, [](const auto& p) { return p.floor_id == "og"; });
    // 800 is the width in pixels; the height follows from the page: 800 × 595.28 / 841.89 = 565.7,
    // rounded to 566 before the cut.
    auto pictures = report::floor_overviews(f.inputs(), 800);
    ASSERT_TRUE(pictures) << pictures.error();
    ASSERT_EQ(pictures->size(), 1U);
    const auto& picture = pictures->front();
    EXPECT_EQ(picture.name, "Erdgeschoss");
    // 800 × 566 rendered; rows 51 (3 below the band's 48) up to 550 (the footer line) are kept.
    EXPECT_EQ(picture.width, 800U);
    EXPECT_EQ(picture.height, 499U);
    auto decoded = razad_basis::image::decode(picture.png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 800U);
    EXPECT_EQ(decoded->height, 499U);
    // The header band (dark accent) is cut away: the top row is the page's white.
    const std::uint8_t* top = decoded->pixels.data();
    // The first three bytes are the colour of the top left pixel. White adds up to 765, and the
    // limit of 600 leaves room for slight shading but not for the dark band.
    EXPECT_GT(top[0] + top[1] + top[2], 3 * 200);
}
