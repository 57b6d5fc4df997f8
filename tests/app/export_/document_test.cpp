// The neutral office document: what the report says, in which order and under which conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_/office.h"
#include "office_fixture.h"
#include "support/images.h"

namespace office = veriroz_razad::export_::office;
namespace model = razad_shared::model;
using office::Block;
using office::Cell;
using veriroz_razad::branding::ReportHead;
using veriroz_razad::report::FloorPicture;

using razad_test::floor;
using razad_test::floor_pictures;
using razad_test::point;
using razad_test::project;
using razad_test::by_hand;

namespace {

// Sets nothing but the order number, so the document has no letterhead, footer or signature unless
// a test adds it.
ReportHead plain_head() {
    ReportHead head;
    head.order_number = "A-17";
    return head;
}

// One line per block: its kind and its text; tables by their first header and row count,
// pictures by their index.
std::vector<std::string> outline(const office::Document& doc) {
    // Flattens the document so that a test can compare order and presence of all blocks in one
    // step. A table without headers makes `at(0)` throw, which fails the test.
    std::vector<std::string> out;
    for (const Block& block : doc.blocks) {
        std::visit(
            [&](const auto& b) {
                using K = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<K, Block::Title>) out.push_back("Title " + b.text);
                else if constexpr (std::is_same_v<K, Block::Heading>) out.push_back("Heading " + b.text);
                else if constexpr (std::is_same_v<K, Block::Paragraph>) out.push_back("Paragraph " + b.text);
                else if constexpr (std::is_same_v<K, Block::Picture>)
                    out.push_back("Picture " + std::to_string(b.index));
                else
                    out.push_back("Table " + b.headers.at(0) + " " + std::to_string(b.rows.size()));
            },
            block.kind);
    }
    return out;
}

// `k` counts blocks of every kind, not tables. Without pictures the fixture gives title 0, facts
// 1, heading 2, overview 3, then heading and table for each floor, so "EG" is at 5 and "OG" at 7.
// A wrong index or another kind of block throws. The result refers into `doc`, which must outlive
// it.
const Block::Table& table_at(const office::Document& doc, std::size_t k) {
    return std::get<Block::Table>(doc.blocks.at(k).kind);
}

// Texts of a table's rows, cells joined by "|".
std::vector<std::string> texts(const Block::Table& t) {
    // An empty cell shows as two bars side by side, so a text also proves how many cells its row
    // has.
    std::vector<std::string> out;
    for (const auto& row : t.rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i].text;
        out.push_back(line);
    }
    return out;
}

// Carries the threshold and the date, so it fits only documents made with the date string used
// throughout these tests and a threshold that counts as -85.
const std::string closing_note =
    "Paragraph Werte in dBm. Ø = Mittel über die Subtelegramme; L1/L2 = über einen bzw. zwei Repeater. Bewertung "
    "gegen den Grenzwert -85 dBm. Erstellt mit VeRiroz Razad am 15.12.2026.";

}  // namespace

TEST(OfficeDocument, PlainReportWithFloorPicturesAndTables) {
    const auto doc = office::document(project(), "15.12.2026", floor_pictures(), plain_head());
    // The order is title, facts, overview, then picture and measurements floor by floor, then the
    // origins and the closing note. The overview has three rows: two floors and the total. The
    // extra parentheses are needed because the macro would otherwise split the list at its commas.
    EXPECT_EQ(outline(doc), (std::vector<std::string>{
                                "Title Messprotokoll Haus <Süd> & Co", "Table Angabe 6", "Heading Übersicht",
                                "Table Etage 3", "Heading Grundriss · EG", "Picture 0", "Heading Messwerte · EG",
                                "Table Punkt 2", "Heading Grundriss · OG", "Picture 1", "Heading Messwerte · OG",
                                "Table Punkt 1", "Heading Messursprünge", "Table Etage 1", closing_note}));
    ASSERT_EQ(doc.pictures.size(), 2u);
    for (const Block& b : doc.blocks)
        if (const auto* pic = std::get_if<Block::Picture>(&b.kind)) {
            // Both floor pictures get the same limits, whatever their own size is.
            EXPECT_EQ(pic->max_width_cm, 26.7f);
            EXPECT_EQ(pic->max_height_cm, 16.0f);
        }
}

TEST(OfficeDocument, EveryTableHasAWidthAndACellPerHeader) {
    ReportHead head = plain_head();
    head.signature = true;
    // The loop keeps the temporary document alive, because binding to its member `blocks` extends
    // the life of the whole object.
    for (const Block& b : office::document(project(), "15.12.2026", floor_pictures(), head).blocks)
        if (const auto* t = std::get_if<Block::Table>(&b.kind)) {
            // The first header goes into the message to tell which table is wrong.
            EXPECT_EQ(t->widths.size(), t->headers.size()) << t->headers.at(0);
            for (const auto& row : t->rows) EXPECT_EQ(row.size(), t->headers.size()) << t->headers.at(0);
        }
}

TEST(OfficeDocument, FactsLeaveOutBlankValuesAndKeepSpaces) {
    model::Project p = project();
    // A value of blanks only counts as missing, and so does a lone no-break space, so neither row
    // appears. The inspector's name further down keeps its outer spaces: blank values are dropped,
    // others are not trimmed.
    p.building = " \t ";
    p.description = "\u00a0";  // no-break space only
    p.threshold_dbm = -40;     // outside -100..-50: counts as -85
    const auto doc = office::document(p, "15.12.2026", {}, plain_head());
    const auto& facts = table_at(doc, 1);
    EXPECT_EQ(facts.headers, (std::vector<std::string>{"Angabe", "Wert"}));
    EXPECT_EQ(facts.widths, (std::vector<float>{1.0f, 5.0f}));
    EXPECT_EQ(texts(facts), (std::vector<std::string>{"Auftrag / Referenz|A-17", "Kunde|Muster AG",
                                                      "Adresse|Bahnhofstrasse 1, 8001 Zürich",
                                                      "Prüfer|  Eva Prüfer  ", "Grenzwert|-85 dBm",
                                                      "Datum|15.12.2026"}));
    for (const auto& row : facts.rows)
        for (const Cell& c : row) EXPECT_FALSE(c.fill);
    // The closing note has to name the same replaced threshold as the facts table.
    EXPECT_EQ(outline(doc).back(), closing_note);
}

// A grade cell is coloured only when its count is above zero, and the total row has no colour at
// all. "EG" has one excellent and one borderline measurement, so its cells 2 and 4 are filled;
// "OG" has one good one, so only cell 3 is.
TEST(OfficeDocument, OverviewCountsGradesWithFillsOnlyWhereNotZero) {
    const auto doc = office::document(project(), "15.12.2026", {}, plain_head());
    const auto& overview = table_at(doc, 3);
    EXPECT_EQ(overview.headers, (std::vector<std::string>{"Etage", "Messungen", "Ausgezeichnet", "Bestanden (Gut)",
                                                          "Grenzwertig", "Kritisch", "Keine Werte"}));
    EXPECT_EQ(overview.widths, (std::vector<float>{2.0f, 1.0f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f}));
    EXPECT_EQ(texts(overview), (std::vector<std::string>{"EG|2|1|0|1|0|0", "OG|1|0|1|0|0|0", "Total|3|1|1|1|0|0"}));
    const auto fills = [&](std::size_t r) {
        std::vector<std::optional<std::uint32_t>> out;
        for (const Cell& c : overview.rows[r]) out.push_back(c.fill);
        return out;
    };
    using F = std::optional<std::uint32_t>;
    EXPECT_EQ(fills(0), (std::vector<F>{{}, {}, 0xA7F3D0, {}, 0xFEF3C7, {}, {}}));
    EXPECT_EQ(fills(1), (std::vector<F>{{}, {}, {}, 0xD1FAE5, {}, {}, {}}));
    // Round brackets make seven empty values; braces would make a single element with the value 7.
    EXPECT_EQ(fills(2), (std::vector<F>(7)));
}

// A total would only repeat a single floor, so it is left out. A floor without measurement rows
// also loses its picture section, even when a picture for it was passed.
TEST(OfficeDocument, OneFloorHasNoTotalAndNoRowsNoFloorSections) {
    model::Project one = project();
    one.points.pop_back();  // "OG" loses its only point
    const auto doc = office::document(one, "15.12.2026", floor_pictures(), plain_head());
    EXPECT_EQ(texts(table_at(doc, 3)), (std::vector<std::string>{"EG|2|1|0|1|0|0"}));

    model::Project origins_only = project();
    // Keeps only the first point, which is the origin, so the overview has no rows while the
    // origins table still has one.
    origins_only.points.resize(1);
    const auto empty = office::document(origins_only, "15.12.2026", floor_pictures(), plain_head());
    EXPECT_EQ(outline(empty), (std::vector<std::string>{"Title Messprotokoll Haus <Süd> & Co", "Table Angabe 6",
                                                        "Heading Übersicht", "Table Etage 0",
                                                        "Heading Messursprünge", "Table Etage 1", closing_note}));
    // The pictures stay in the list, shown or not.
    EXPECT_EQ(empty.pictures.size(), 2u);
    EXPECT_EQ(texts(table_at(empty, 5)), (std::vector<std::string>{"EG|Gateway||0"}));
}

// The best value is not the mean: "Küche" has the mean -62 but the best value -60, and "Bad" has
// -73 and -71. The letters in brackets name the level it comes from. A value by hand is its own
// best, as with -90 in "Keller".
TEST(OfficeDocument, MeasurementRowsShowLevelsBestValueAndGrade) {
    const auto doc = office::document(project(), "15.12.2026", {}, plain_head());
    const auto& eg = table_at(doc, 5);
    EXPECT_EQ(eg.headers, (std::vector<std::string>{"Punkt", "Notiz", "Ursprung", "Sender", "Gerät", "Quelle",
                                                    "Original Ø", "L1 Ø", "L2 Ø", "Bester", "Bewertung"}));
    EXPECT_EQ(eg.widths, (std::vector<float>{0.8f, 2.0f, 0.9f, 1.1f, 1.3f, 1.1f, 0.9f, 0.7f, 0.7f, 1.0f, 1.4f}));
    EXPECT_EQ(texts(eg), (std::vector<std::string>{
                             "Küche||Gateway|0581A2B3|Taster|ZOD300|-62|||-60 (O)|Ausgezeichnet",
                             "Keller|hinter Tür||Hand||Hand|-90|||-90 (O)|Grenzwertig"}));
    EXPECT_EQ(texts(table_at(doc, 7)),
              (std::vector<std::string>{"Bad||Gateway|0581A2B3|Taster|ZOD300||-73||-71 (L1)|Bestanden (Gut)"}));
    // The grade cells use the same colours as the matching overview columns.
    EXPECT_EQ(eg.rows[0].back().fill, 0xA7F3D0u);
    EXPECT_EQ(eg.rows[1].back().fill, 0xFEF3C7u);
    // Leaves out the last cell, the only coloured one. Writing `i + 1 <` avoids the wrap-around
    // that `size() - 1` has for an empty row.
    for (std::size_t i = 0; i + 1 < eg.rows[0].size(); ++i) EXPECT_FALSE(eg.rows[0][i].fill);
}

TEST(OfficeDocument, AValueLessRowHasAnEmptyBestCell) {
    model::Project p = project();
    // Added behind the fixture's "OG" point, so its row is the second one of that floor.
    p.points.push_back(point("p4", "Estrich", "og", model::PointKind::Measurement));
    const auto doc = office::document(p, "15.12.2026", {}, plain_head());
    const auto& og = table_at(doc, 7);
    ASSERT_EQ(og.rows.size(), 2u);
    // Eleven cells, of which only the first and the last have text: the point stays in the report
    // although nothing was measured there. It has a fill colour of its own.
    EXPECT_EQ(texts(og)[1], "Estrich||||||||||Keine Werte");
    EXPECT_EQ(og.rows[1].back().fill, 0xF1F5F9u);
}

TEST(OfficeDocument, WithoutTablesOnlyFloorPictures) {
    ReportHead head = plain_head();
    // Drops only the measurement tables of the floors; facts, overview and origins stay.
    head.skip_tables = true;
    // Only "OG" has a picture; one more picture matches no floor.
    const std::string png = razad_test::png_file(razad_test::gradient(40, 20));
    // Pictures are matched to floors by name, and the index in the block is the position in this
    // list. "EG" has no picture and so gets no section at all.
    const auto doc = office::document(project(), "15.12.2026", {{"OG", png, 40, 20}, {"Dach", png, 40, 20}}, head);
    EXPECT_EQ(outline(doc), (std::vector<std::string>{"Title Messprotokoll Haus <Süd> & Co", "Table Angabe 6",
                                                      "Heading Übersicht", "Table Etage 3", "Heading Grundriss · OG",
                                                      "Picture 0", "Heading Messursprünge", "Table Etage 1",
                                                      closing_note}));
    EXPECT_EQ(doc.pictures.size(), 2u);
}

// Pictures and measurement rows go by floor name, while the overview goes by floor. Both "Halle"
// sections therefore show 2 + 1 = 3 rows, but the overview counts 2 and 1 separately and its total
// of 4 counts no row twice.
TEST(OfficeDocument, FloorsOfOneNameShareTheFirstPictureAndTheirRows) {
    model::Project p = project();
    // The ids "eg" and "og" are kept, so the fixture's points still belong to their floors.
    p.floors = {floor("eg", "Halle"), floor("mid", "Zwischen"), floor("og", "Halle")};
    p.points.push_back(point("p5", "Treppe", "mid", model::PointKind::Measurement, {by_hand(-70)}));
    const std::string png = razad_test::png_file(razad_test::gradient(40, 20));
    const auto doc = office::document(p, "15.12.2026", {{"Halle", png, 40, 20}, {"Halle", png, 40, 20}}, plain_head());
    const auto lines = outline(doc);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Heading Grundriss · Halle"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Picture 0"), 2);
    // The second picture of the same name is never reached, as the first match wins.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Picture 1"), 0);
    // Both "Halle" sections list the rows of both floors.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Table Punkt 3"), 2);
    EXPECT_EQ(texts(table_at(doc, 3)),
              (std::vector<std::string>{"Halle|2|1|0|1|0|0", "Zwischen|1|0|1|0|0|0", "Halle|1|0|1|0|0|0",
                                        "Total|4|1|2|1|0|0"}));
}

TEST(OfficeDocument, LetterheadLogoCompanyAndFooter) {
    ReportHead head = plain_head();
    head.company = "Elektro Muster GmbH";
    // Mixed line ends, outer blanks and empty lines on purpose: each line is trimmed, empty ones
    // are dropped, and the rest is joined behind the company name.
    head.contact = "  Werkstrasse 3 \n\n8400 Winterthur\r\n   \n052 000 00 00";
    head.logo = razad_test::jpeg_file(razad_test::gradient(300, 100));
    head.footer = "Seite zwei\nZeile";
    const auto doc = office::document(project(), "15.12.2026", floor_pictures(), head);
    const auto lines = outline(doc);
    ASSERT_GE(lines.size(), 3u);
    // The logo is the first block but the last picture: it is added behind the two floor pictures,
    // so their indexes 0 and 1 stay valid.
    EXPECT_EQ(lines[0], "Picture 2");
    EXPECT_EQ(lines[1], "Paragraph Elektro Muster GmbH · Werkstrasse 3 · 8400 Winterthur · 052 000 00 00");
    EXPECT_EQ(lines[2], "Title Messprotokoll Haus <Süd> & Co");
    // The footer comes after the closing note as one paragraph that keeps its line break.
    EXPECT_EQ(lines.back(), "Paragraph Seite zwei\nZeile");
    // 300 by 100 pixels at a width of 6 cm gives a height of 2 cm, so the proportions are kept.
    EXPECT_EQ(std::get<Block::Picture>(doc.blocks[0].kind), (Block::Picture{2, 6.0f, 2.0f}));
    ASSERT_EQ(doc.pictures.size(), 3u);
    EXPECT_EQ(doc.pictures[2].name, "logo");
    // The image bytes are passed on without conversion, so the `png` field does not prove the
    // format.
    EXPECT_EQ(doc.pictures[2].png, *head.logo);  // still JPEG
    EXPECT_EQ(doc.pictures[2].width, 300u);
    EXPECT_EQ(doc.pictures[2].height, 100u);
}

TEST(OfficeDocument, NoCompanyNoLineAndAnUnreadableLogoIsLeftOut) {
    ReportHead head = plain_head();
    // Contact details without a company name produce no letterhead line.
    head.contact = "Werkstrasse 3";
    head.logo = "kein Bild";
    const auto doc = office::document(project(), "15.12.2026", {}, head);
    EXPECT_EQ(outline(doc).front(), "Title Messprotokoll Haus <Süd> & Co");
    // An unreadable logo leaves neither a block nor an entry in the picture list.
    EXPECT_TRUE(doc.pictures.empty());
}

// The logo is stored in the picture list under the name "logo", so a search for floor pictures by
// name must not reach it.
TEST(OfficeDocument, AFloorNamedLikeTheLogoDoesNotShowTheLogo) {
    model::Project p = project();
    p.floors[0].name = "logo";
    ReportHead head = plain_head();
    head.logo = razad_test::png_file(razad_test::gradient(30, 10));
    const auto lines = outline(office::document(p, "15.12.2026", {}, head));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Heading Grundriss · logo"), 0);
}

// One closing section: the inputs of the report head, the inspector of the project and the blocks
// expected after the closing note. `name` becomes part of the test name, so it may hold only
// letters and digits.
struct ClosingCase {
    const char* name;
    bool signature;
    std::string remark;
    std::string signer, inspector, company, place;
    bool signature_image;
    std::vector<std::string> tail;  // the blocks after the closing note
};

class OfficeClosing : public testing::TestWithParam<ClosingCase> {};

// Compares everything behind the closing note, so a surplus block fails as well as a missing one.
TEST_P(OfficeClosing, RemarkPlaceSignatureAndSigner) {
    const ClosingCase& c = GetParam();
    model::Project p = project();
    p.inspector = c.inspector;
    ReportHead head = plain_head();
    head.signature = c.signature;
    head.remark = c.remark;
    head.signer = c.signer;
    head.company = c.company;
    head.place = c.place;
    // The false case sets unreadable bytes instead of nothing, so it checks that a broken image is
    // treated like a missing one.
    if (c.signature_image) head.signature_image = razad_test::png_file(razad_test::gradient(120, 40));
    else head.signature_image = "beschädigt";
    const auto doc = office::document(p, "15.12.2026", {}, head);
    const auto lines = outline(doc);
    const auto note = std::find(lines.begin(), lines.end(), closing_note);
    // Must stop the test here, since `note + 1` is not valid when the note was not found.
    ASSERT_NE(note, lines.end());
    EXPECT_EQ(std::vector<std::string>(note + 1, lines.end()), c.tail);
    // The image enters the list only if a signature is asked for. "NothingToClose" has a readable
    // image but no signature, and expects no picture.
    EXPECT_EQ(doc.pictures.size(), c.signature_image && c.signature ? 1u : 0u);
    if (doc.pictures.size() == 1) {
        EXPECT_EQ(doc.pictures[0].name, "unterschrift");
    }
}

// The line to sign on, expected in each case with a signature.
const std::string line32 = "Paragraph " + std::string(32, '_');

// The section appears when a remark is set or a signature is asked for; a remark of blanks alone
// still brings the heading. Remark lines are trimmed and empty ones dropped. The signer goes
// before the inspector, who steps in when no signer is given, and the company follows after a
// comma or stands alone. Without a place the date stands by itself. Two empty paragraphs leave
// room for a signature by hand where no readable image exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfficeClosing,
    testing::Values(
        ClosingCase{"NothingToClose", false, "", "Max", "Eva", "Firma", "Bern", true, {}},
        ClosingCase{"BlankRemarkLeavesTheHeadingAlone", false, " \n\t\r\n ", "", "", "", "", false,
                    {"Heading Abschluss"}},
        ClosingCase{"RemarkLinesTrimmed",
                    false,
                    "  Alles geprüft.\r\n\r\nNachmessung im OG  \n",
                    "",
                    "",
                    "",
                    "",
                    false,
                    {"Heading Abschluss", "Paragraph Alles geprüft.", "Paragraph Nachmessung im OG"}},
        ClosingCase{"SignerPlaceAndImage",
                    true,
                    "",
                    "Max Muster",
                    "Eva",
                    "Elektro AG",
                    "Bern",
                    true,
                    {"Heading Abschluss", "Paragraph Ort, Datum: Bern, 15.12.2026", "Picture 0", line32,
                     "Paragraph Unterschrift Max Muster, Elektro AG"}},
        ClosingCase{"InspectorWhenNoSignerAndRoomForAHandwrittenSignature",
                    true,
                    "Bemerkung",
                    "",
                    "  Eva Prüfer ",
                    "",
                    "",
                    false,
                    {"Heading Abschluss", "Paragraph Bemerkung", "Paragraph Ort, Datum: 15.12.2026", "Paragraph ",
                     "Paragraph ", line32, "Paragraph Unterschrift Eva Prüfer"}},
        ClosingCase{"NobodyToSign",
                    true,
                    "",
                    "",
                    "   ",
                    "",
                    "",
                    false,
                    {"Heading Abschluss", "Paragraph Ort, Datum: 15.12.2026", "Paragraph ", "Paragraph ", line32,
                     "Paragraph Unterschrift"}},
        ClosingCase{"CompanyAlone",
                    true,
                    "",
                    "",
                    "",
                    "Elektro AG",
                    "Zug",
                    false,
                    {"Heading Abschluss", "Paragraph Ort, Datum: Zug, 15.12.2026", "Paragraph ", "Paragraph ", line32,
                     "Paragraph Unterschrift Elektro AG"}}),
    [](const testing::TestParamInfo<ClosingCase>& p) { return p.param.name; });
