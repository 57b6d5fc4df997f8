/*
 * Draws the measurement point table into a PDF and reads the page objects back to check texts,
 * positions, colours and page breaks. The tests build a project, pass it through run, which
 * selects the measurement points and sets the page counter, and then pick objects out of a page by
 * their coordinates. The column and row constants therefore mirror the layout: when the layout
 * moves, they must move with it, or cells read as empty. Parameterised suites cover the rows per
 * page, the cells of a single row and the grade of a value against the threshold.
 */
#include "app/report/tables.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "report_page.h"
#include "shared/model_project.h"

namespace report = veriroz_razad::report;
namespace branding = veriroz_razad::branding;
namespace model = razad_shared::model;
namespace pdfium = veriroz_razad::pdfium;
using model::RepeaterLevel;
using report::Rgb;
using report_test::Drawn;
using report_test::near;

namespace {

constexpr const char* kDate = "05.03.2026";
// Left edges of the cell texts, in the order label, origin, sender, three level columns, best path
// and grade. The second value is 131 although its heading stands at 123, because the cell's text
// leaves room for the origin square, which is 6 wide and starts at 122.
constexpr std::array<float, 8> kColumnX{31, 131, 163, 223, 371, 519, 667, 731};
constexpr Rgb kMuted{100, 116, 139};

// The callers pass the stronger value as min and the weaker as max, for example -79 and -88, since
// the table prints them in that order. Swapping them would also change the expected best path,
// which takes its number from min_dbm.
model::HopStats stats(std::uint32_t count, std::uint32_t subtels, std::int32_t min, std::int32_t max,
                      std::int32_t avg) {
    model::HopStats s;
    s.count = count;
    s.subtel_count = subtels;
    s.min_dbm = min;
    s.max_dbm = max;
    s.avg_dbm = avg;
    return s;
}

model::MeasurementPoint point(std::string id, std::string label, model::PointKind kind = model::PointKind::Measurement) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.kind = kind;
    return p;
}

// A measurement with values at the original level only.
model::Measurement at_original(std::int32_t dbm) {
    model::Measurement m;
    m.original = stats(1, 1, dbm, dbm, dbm);
    return m;
}

class TablesTest : public report_test::ReportPageTest {
protected:
    // Draws the table of the project's measurement points (in project order) after `before` pages.
    report::Status run(const model::Project& project, std::size_t before = 0, std::string_view floor = "EG") {
        // These are pointers into project.points, so the project must stay unchanged until the
        // table is drawn. Origins and notes are left out here, but the whole project goes along as
        // well, because the origin labels and colours come from its points.
        std::vector<const model::MeasurementPoint*> points;
        for (const auto& p : project.points)
            if (p.kind == model::PointKind::Measurement) points.push_back(&p);
        counter = before;
        return report::tables(*bound, doc, font, project, floor, points, brand, kDate, counter);
    }

    // Stands before brand, because members are initialised in declaration order and brand is built
    // from it.
    branding::ReportHead head;
    report::Brand brand{head};
    std::size_t counter = 0;
};

// Rows repeat every 24 units below the heading band: row 0 starts at 80, row 1 at 104, row 2 at
// 128.
float row_top(std::size_t row_on_page) { return 80 + 24 * static_cast<float>(row_on_page); }

// The text of a cell's upper or lower line; empty when there is none, "(several)" for more than one.
std::string cell(const std::vector<Drawn>& objects, std::size_t row, std::size_t column, bool upper) {
    // The upper line's baseline lies 10 below the row top and the lower one's 18.5 below it, so
    // row 1 is searched at 114 and 122.5.
    const float baseline = row_top(row) + (upper ? 2 + 8 : 12 + 6.5F);
    auto found = report_test::texts_at(objects, kColumnX[column], baseline);
    if (found.empty()) return "";
    return found.size() == 1 ? found.front()->text : "(several)";
}

struct PagesCase {
    std::size_t rows;
    std::vector<std::size_t> rows_per_page;
};

class TablePages : public TablesTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(TablePages, HoldTwentyRowsEach) {
    model::Project project;
    project.points.push_back(point("o1", "Sender", model::PointKind::Origin));
    for (std::size_t i = 0; i < GetParam().rows; ++i)
        project.points.push_back(point("p" + std::to_string(i), "P" + std::to_string(i + 1)));
    project.points.push_back(point("n1", "Notiz", model::PointKind::Note));

    ASSERT_TRUE(run(project, 2));
    const auto& per_page = GetParam().rows_per_page;
    ASSERT_EQ(page_count(), static_cast<int>(per_page.size()));
    EXPECT_EQ(counter, 2 + per_page.size());

    // Runs on across the pages, so a row lost or drawn twice at a page break shows up as a wrong
    // label on the next page.
    std::size_t label = 1;
    for (std::size_t k = 0; k < per_page.size(); ++k) {
        auto objects = page(static_cast<int>(k));
        EXPECT_EQ(report_test::texts(objects)[0],
                  k == 0 ? "Messpunkt-Tabelle · EG" : "Messpunkt-Tabelle · EG (Fortsetzung)");
        EXPECT_NE(report_test::find_text(objects, "Seite " + std::to_string(3 + k)), nullptr) << "page " << k;
        std::size_t rows = 0;
        // Rows are counted until the first empty label. The bound of 21 is one more than a page
        // may hold, so an overfull page is reported as 21 rows instead of passing as 20.
        while (rows < 21 && !cell(objects, rows, 0, true).empty()) {
            EXPECT_EQ(cell(objects, rows, 0, true), "P" + std::to_string(label++));
            ++rows;
        }
        EXPECT_EQ(rows, per_page[k]) << "page " << k;
    }
}

// The counts sit on the page boundaries: 20 rows still fit on one page, 21 spill a single row onto
// a second, and 41 need a third. With 0 rows no page is added and the counter stays at 2, although
// the project still holds an origin and a note.
INSTANTIATE_TEST_SUITE_P(RowCounts, TablePages,
                         ::testing::Values(PagesCase{0, {}}, PagesCase{1, {1}}, PagesCase{20, {20}},
                                           PagesCase{21, {20, 1}}, PagesCase{41, {20, 20, 1}}),
                         [](const ::testing::TestParamInfo<PagesCase>& p) { return std::to_string(p.param.rows) + "Points"; });

TEST_F(TablesTest, PageHasHeadingBandStripesAndSeparators) {
    model::Project project;
    for (int i = 0; i < 3; ++i) project.points.push_back(point("p" + std::to_string(i), "P" + std::to_string(i)));
    ASSERT_TRUE(run(project));
    auto objects = page(0);

    std::vector<std::string> headings;
    // A heading that is missing or drawn twice at its place becomes an empty string, so the
    // comparison below names the column at fault.
    for (float x : {31.0F, 123.0F, 163.0F, 223.0F, 371.0F, 519.0F, 667.0F, 731.0F}) {
        auto at = report_test::texts_at(objects, x, 66 + 7.5F);
        headings.push_back(at.size() == 1 ? at.front()->text : "");
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Punkt / Notiz", "Von", "Sender", "Original (0 Hops)", "Repeater L1",
                                                  "Repeater L2", "Bester Pfad", "Bewertung"}));

    std::vector<const Drawn*> fills, separators;
    for (const auto& o : objects) {
        if (o.type != pdfium::FPDF_PAGEOBJ_PATH) continue;
        // Full-width rectangles run from 28 to 814; this keeps smaller filled shapes, such as
        // origin squares, out of the list.
        if (o.fill && near(o.left, 28) && near(o.right, 814)) fills.push_back(&o);
        if (o.stroke && o.stroke == (Rgb{226, 232, 240})) separators.push_back(&o);
    }
    ASSERT_EQ(fills.size(), 2U);  // the heading band and the second row's stripe
    EXPECT_TRUE(near(fills[0]->top, 62) && near(fills[0]->bottom, 78));
    EXPECT_EQ(fills[0]->fill, (Rgb{226, 232, 240}));
    // The stripe covers the row from 2 above its top to 22 below, here 102 to 126, and so ends on
    // the separator of the same row.
    EXPECT_TRUE(near(fills[1]->top, row_top(1) - 2) && near(fills[1]->bottom, row_top(1) + 22));
    EXPECT_EQ(fills[1]->fill, (Rgb{248, 250, 252}));
    ASSERT_EQ(separators.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        // The middle of the bounds is compared, so the result does not depend on how much the
        // stroke width adds on either side.
        EXPECT_NEAR((separators[i]->top + separators[i]->bottom) / 2, row_top(i) + 22, 0.01);
        EXPECT_NEAR(separators[i]->stroke_width, 0.4, 1e-4);
    }
}

TEST_F(TablesTest, PointWithThreeMeasurementsGivesThreeRows) {
    model::Project project;
    // The label has 16 characters and is shown as 13 plus the ellipsis; the note is cut to 21 plus
    // the ellipsis. The ü counts as one character although it takes two bytes in UTF-8. The next
    // point lands in row 3, since each of the three measurements takes a row and repeats label and
    // note.
    auto p = point("p1", "Küche Nord-Ost 1");
    p.note = "hinter dem Kühlschrank, nahe Fenster";
    p.measurements = {at_original(-60), at_original(-70), at_original(-80)};
    project.points.push_back(p);
    project.points.push_back(point("p2", "Bad"));
    ASSERT_TRUE(run(project));
    auto objects = page(0);
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(objects, row, 0, true), "Küche Nord-Os…");
        EXPECT_EQ(cell(objects, row, 0, false), "hinter dem Kühlschran…");
    }
    EXPECT_EQ(cell(objects, 0, 3, true), "Ø -60 dBm");
    EXPECT_EQ(cell(objects, 2, 3, true), "Ø -80 dBm");
    EXPECT_EQ(cell(objects, 3, 0, true), "Bad");
    EXPECT_EQ(cell(objects, 3, 0, false), "");
}

// Upper and lower lines of the columns "Von" to "Bewertung" (1..7) of a one-row table.
struct RowCase {
    const char* name;
    std::function<void(model::Project&, model::MeasurementPoint&)> edit;
    std::array<std::string, 7> upper;
    std::array<std::string, 7> lower;
    Rgb grade_colour;
};

class TableRow : public TablesTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TableRow, ShowsItsCells) {
    model::Project project;
    project.points.push_back(point("o1", "Zentrale Haus A", model::PointKind::Origin));
    project.points.push_back(point("o2", "Keller", model::PointKind::Origin));
    auto p = point("p1", "P1");
    // The edit must come before push_back, which stores a copy of the point.
    GetParam().edit(project, p);
    project.points.push_back(p);
    ASSERT_TRUE(run(project));
    auto objects = page(0);

    for (std::size_t c = 1; c < 8; ++c) {
        EXPECT_EQ(cell(objects, 0, c, true), GetParam().upper[c - 1]) << "upper line of column " << c;
        EXPECT_EQ(cell(objects, 0, c, false), GetParam().lower[c - 1]) << "lower line of column " << c;
    }
    auto grade = report_test::texts_at(objects, kColumnX[7], row_top(0) + 10);
    ASSERT_EQ(grade.size(), 1U);
    EXPECT_EQ(grade.front()->fill, GetParam().grade_colour);
}

const Rgb kGreen{4, 120, 87}, kAmber{180, 83, 9}, kRed{190, 18, 60};

INSTANTIATE_TEST_SUITE_P(
    Cases, TableRow,
    ::testing::Values(
        RowCase{"stored_best_value_at_level_1",
                [](model::Project&, model::MeasurementPoint& p) {
                    // A value stored on the point itself, without a measurement, appears in the
                    // column of its level without the average sign, and its source reads as
                    // entered by hand.
                    p.best_rssi_dbm = -70;
                    p.repeater_level = RepeaterLevel::Level1;
                },
                {"-", "-", "-", "-70 dBm", "-", "Level 1", "Bestanden (Gut)"},
                {"", "", "", "", "", "-70 dBm", "Quelle: Hand"},
                kGreen},
        RowCase{"stored_value_without_level_counts_as_original",
                [](model::Project&, model::MeasurementPoint& p) { p.best_rssi_dbm = -90; },
                {"-", "-", "-90 dBm", "-", "-", "Original", "Grenzwertig"},
                {"", "", "", "", "", "-90 dBm", "Quelle: Hand"},
                kAmber},
        RowCase{"no_measurement_no_value", [](model::Project&, model::MeasurementPoint&) {},
                {"-", "-", "-", "-", "-", "-", "Keine Werte"},
                {"", "", "", "", "", "- dBm", ""},
                kMuted},
        RowCase{"manual_original_value_only",
                [](model::Project&, model::MeasurementPoint& p) {
                    model::Measurement m;
                    // Index 0 of manual is the original level and index 1 is repeater level 1, as
                    // the last case of this suite shows. A manual value has no statistics, so the
                    // cell's lower line stays empty.
                    m.manual[0] = -60;
                    m.category = model::DeviceCategory::Hand;
                    p.measurements = {m};
                },
                {"-", "Hand", "-60 dBm", "-", "-", "Original", "Ausgezeichnet"},
                {"", "Von Hand", "", "", "", "-60 dBm", "Quelle: Hand"},
                kGreen},
        RowCase{"telegram_statistics_and_sender",
                [](model::Project&, model::MeasurementPoint& p) {
                    model::Measurement m;
                    m.origin_id = "o2";
                    m.sender_id = "FEF1A2B3";
                    m.category = model::DeviceCategory::WindowDoor;
                    m.receiver = "ZOD300 Büro";
                    // The best path compares the strongest values, -79 at the original level with
                    // -72 at level 1, so level 1 wins and shows -72 dBm, not its average of -74.
                    m.original = stats(12, 30, -79, -88, -83);
                    m.level1 = stats(3, 3, -72, -75, -74);
                    p.measurements = {m};
                },
                {"Keller", "FEF1A2B3", "Ø -83 dBm", "Ø -74 dBm", "-", "Level 1", "Bestanden (Gut)"},
                {"", "Fenster / Tür", "Min -79 / Max -88 · 12 Tel. · 30 Sub.", "Min -72 / Max -75 · 3 Tel. · 3 Sub.", "",
                 "-72 dBm", "Quelle: ZOD300 Büro"},
                kGreen},
        RowCase{"equal_values_name_the_earlier_level",
                [](model::Project&, model::MeasurementPoint& p) {
                    // Both levels reach -75; on a tie the level with fewer repeaters is named.
                    model::Measurement m;
                    m.original = stats(1, 1, -75, -75, -75);
                    m.level2 = stats(1, 1, -75, -75, -75);
                    p.measurements = {m};
                },
                {"-", "-", "Ø -75 dBm", "-", "Ø -75 dBm", "Original", "Bestanden (Gut)"},
                {"", "", "Min -75 / Max -75 · 1 Tel. · 1 Sub.", "", "Min -75 / Max -75 · 1 Tel. · 1 Sub.", "-75 dBm",
                 "Quelle: ZOD300"},
                kGreen},
        RowCase{"unknown_origin_shows_a_dash",
                [](model::Project&, model::MeasurementPoint& p) {
                    auto m = at_original(-94);
                    m.origin_id = "gone";
                    p.measurements = {m};
                },
                {"-", "-", "Ø -94 dBm", "-", "-", "Original", "Kritisch"},
                {"", "", "Min -94 / Max -94 · 1 Tel. · 1 Sub.", "", "", "-94 dBm", "Quelle: ZOD300"},
                kRed},
        RowCase{"long_origin_label_and_source_are_cut",
                [](model::Project&, model::MeasurementPoint& p) {
                    auto m = at_original(-93);
                    m.origin_id = "o1";
                    m.receiver = "Empfänger im Technikraum Untergeschoss";
                    // The manual -70 at level 1 beats the telegram's -93, so path and grade follow
                    // it, while the source line still names the measurement's receiver.
                    m.manual[1] = -70;
                    p.measurements = {m};
                },
                {"Zentral…", "-", "Ø -93 dBm", "-70 dBm", "-", "Level 1", "Bestanden (Gut)"},
                {"", "", "Min -93 / Max -93 · 1 Tel. · 1 Sub.", "", "", "-70 dBm", "Quelle: Empfänger im Tech…"},
                kGreen}),
    report_test::CaseName{});

struct GradeCase {
    std::int32_t threshold, dbm;
    const char* grade;
    Rgb colour;
};

class TableGrade : public TablesTest, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(TableGrade, AgainstTheThreshold) {
    model::Project project;
    project.threshold_dbm = GetParam().threshold;
    auto p = point("p1", "P1");
    p.measurements = {at_original(GetParam().dbm)};
    project.points.push_back(p);
    ASSERT_TRUE(run(project));
    auto objects = page(0);
    auto grade = report_test::texts_at(objects, kColumnX[7], row_top(0) + 10);
    ASSERT_EQ(grade.size(), 1U);
    EXPECT_EQ(grade.front()->text, GetParam().grade);
    EXPECT_EQ(grade.front()->fill, GetParam().colour);
}

// A value equal to the threshold passes, as -85 against -85 shows. The outer grades do not move
// with the threshold: -63 is excellent although it lies below a threshold of -60, and -90 is
// borderline, not critical, although it misses -40 by 50 dB. The pair -93 and -94 marks the step
// to critical.
INSTANTIATE_TEST_SUITE_P(Values, TableGrade,
                         ::testing::Values(GradeCase{-85, -65, "Ausgezeichnet", kGreen},
                                           GradeCase{-85, -70, "Bestanden (Gut)", kGreen},
                                           GradeCase{-85, -85, "Bestanden (Gut)", kGreen},
                                           GradeCase{-85, -90, "Grenzwertig", kAmber},
                                           GradeCase{-85, -93, "Grenzwertig", kAmber},
                                           GradeCase{-85, -94, "Kritisch", kRed},
                                           GradeCase{-60, -63, "Ausgezeichnet", kGreen},
                                           GradeCase{-40, -90, "Grenzwertig", kAmber}),
                         [](const ::testing::TestParamInfo<GradeCase>& p) {
                             // The signs are turned because test names may hold only letters,
                             // digits and underscores; -85 and -65 give Threshold85Level65.
                             return "Threshold" + std::to_string(-p.param.threshold) + "Level" + std::to_string(-p.param.dbm);
                         });

TEST_F(TablesTest, OriginSquareTakesTheOriginColour) {
    model::Project project;
    project.points.push_back(point("o1", "A", model::PointKind::Origin));
    project.points.push_back(point("o2", "B", model::PointKind::Origin));
    auto p = point("p1", "P1");
    for (const char* origin : {"o2", "gone"}) {
        auto m = at_original(-70);
        m.origin_id = origin;
        p.measurements.push_back(m);
    }
    p.measurements.push_back(at_original(-70));
    project.points.push_back(p);
    ASSERT_TRUE(run(project));
    auto objects = page(0);

    std::vector<Rgb> squares;
    for (const auto& o : objects)
        if (o.type == pdfium::FPDF_PAGEOBJ_PATH && o.fill && near(o.left, 122) && near(o.width(), 6)) {
            // The number of squares found so far serves as the row index. This works because the
            // rows with an origin come first and the one without is last.
            EXPECT_NEAR(o.top - row_top(squares.size()), 3, 0.01);
            squares.push_back(*o.fill);
        }
    auto palette = [](std::size_t n) {
        auto c = model::origin_palette(n);
        return Rgb{c.r, c.g, c.b};
    };
    // The second origin has palette entry 1; an id that matches no origin falls back to entry 0
    // and still gets a square.
    EXPECT_EQ(squares, (std::vector<Rgb>{palette(1), palette(0)}));  // none for the row without origin
}

TEST_F(TablesTest, LongFloorNameIsCutInTheTitle) {
    model::Project project;
    project.points.push_back(point("p1", "P1"));
    // The temporary string lives until the end of this full expression, so the view that run
    // receives stays valid while the table is drawn. Of the 50 letters 39 remain, plus the
    // ellipsis.
    ASSERT_TRUE(run(project, 0, std::string(50, 'G')));
    EXPECT_EQ(report_test::texts(page(0))[0], "Messpunkt-Tabelle · " + std::string(39, 'G') + "…");
}

TEST_F(TablesTest, TwoFullTablePagesCanBeKept) {
    model::Project project;
    project.customer_name = "Muster Immobilien";
    project.points.push_back(point("o1", "Zentrale", model::PointKind::Origin));
    project.points.push_back(point("o2", "Keller", model::PointKind::Origin));
    // Each point yields one row, with a measurement or with a stored value alone, so 26 points
    // fill the first page with 20 rows and leave 6 for the second.
    for (int i = 0; i < 26; ++i) {
        auto p = point("p" + std::to_string(i), (i < 9 ? "MP 0" : "MP ") + std::to_string(i + 1));
        if (i % 3 == 0) p.note = "Wohnzimmer Fensterseite";
        if (i % 5 == 4) {
            p.best_rssi_dbm = -70 - i;
        } else {
            model::Measurement m;
            m.origin_id = i % 2 ? "o1" : "o2";
            m.sender_id = "FEF1A2" + std::to_string(10 + i);
            m.category = i % 2 ? model::DeviceCategory::Button : model::DeviceCategory::Climate;
            m.original = stats(10 + i, 20 + i, -60 - i, -70 - i, -65 - i);
            if (i % 4 == 1) m.level1 = stats(4, 4, -68 - i, -74 - i, -71 - i);
            p.measurements = {m};
        }
        project.points.push_back(p);
    }
    ASSERT_TRUE(run(project));
    keep("tables.pdf");
    EXPECT_EQ(page_count(), 2);
}

}  // namespace
