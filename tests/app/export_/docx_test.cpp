/*
 * Checks the Word export from the outside: a document becomes archive parts, and the tests compare
 * their names, storage methods and exact stretches of XML. Except for DocxPar, which calls
 * docx_par directly, the tests go through packed(), which runs docx_entries and hands back entries
 * with name, content and method. Several tests share one sample document, and some change their
 * own copy of it first. Because the XML is searched as text, attribute order and spacing are part
 * of what is expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_/office.h"
#include "archive.h"
#include "office_fixture.h"

namespace office = veriroz_razad::export_::office;
using office::Block;

namespace {

// Being in the unnamed namespace keeps this helper apart from the one with the same signature in
// the ODT tests, so both can be linked into one program.
std::vector<razad_test::ArchiveEntry> packed(const office::Document& doc,
                                             const std::array<std::uint8_t, 3>& accent = razad_test::default_accent) {
    // The qualified name reaches the shared helper; this function bears the same name. The last
    // argument is the one thing besides the entry source that differs from the ODT tests.
    return razad_test::packed(office::docx_entries(doc, accent), false);
}

}  // namespace

TEST(Docx, PartsInOrderWithEveryPictureAsMedia) {
    const auto doc = razad_test::sample_document();
    const auto entries = packed(doc);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The whole list is compared, so an extra, missing or moved part fails. Media names count from
    // 0 and follow the order of doc.pictures.
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                               "word/styles.xml", "word/document.xml", "word/media/grundriss0.png",
                                               "word/media/grundriss1.png"}));
    // Pictures are stored as they came, the JPEG under a png name as well.
    EXPECT_EQ(razad_test::entry(entries, "word/media/grundriss0.png"), doc.pictures[0].png);
    EXPECT_EQ(razad_test::entry(entries, "word/media/grundriss1.png"), doc.pictures[1].png);
    // ZIP method 0 is stored and 8 is deflated: entry 5 is the first picture, entry 0 the content
    // types.
    EXPECT_EQ(entries[5].method, 0);
    EXPECT_EQ(entries[0].method, 8);

    const std::string rels = razad_test::entry(entries, "word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/styles\" Target=\"styles.xml\"/>"),
              std::string::npos);
    // The image relationships put Target before Type, the styles one puts Type before Target. The
    // search is textual, so swapping them would fail here though it means the same in XML.
    for (int i : {0, 1})
        EXPECT_NE(rels.find("<Relationship Id=\"rIdImg" + std::to_string(i) + "\" Target=\"media/grundriss" +
                            std::to_string(i) +
                            ".png\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "image\"/>"),
                  std::string::npos)
            << i;
}

TEST(Docx, WithoutPicturesOnlyTheStylesRelationship) {
    office::Document doc;
    doc.blocks.push_back(Block::Title{"Messprotokoll"});
    const auto entries = packed(doc);
    // The seven parts of the sample less its two pictures.
    ASSERT_EQ(entries.size(), 5u);
    const std::string rels = razad_test::entry(entries, "word/_rels/document.xml.rels");
    // The blank after the name keeps the enclosing Relationships element from being counted.
    EXPECT_EQ(razad_test::occurrences(rels, "<Relationship "), 1u);
    // The png content type is declared even when no picture uses it.
    EXPECT_NE(razad_test::entry(entries, "[Content_Types].xml")
                  .find("<Default Extension=\"png\" ContentType=\"image/png\"/>"),
              std::string::npos);
}

TEST(Docx, EveryPartStartsWithTheStandaloneDeclarationAndOneLineFeed) {
    auto doc = razad_test::sample_document();
    doc.blocks.erase(doc.blocks.begin() + 2);  // the paragraph with a line feed of its own
    for (const auto& e : packed(doc)) {
        // The pictures are binary and carry no declaration, so only parts with XML names are
        // looked at.
        if (!e.name.ends_with(".xml") && !e.name.ends_with(".rels")) continue;
        EXPECT_TRUE(e.content.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<"))
            << e.name;
        // The one line feed is that after the declaration; the rest of each part is a single line.
        // This holds only as long as no text brings its own.
        EXPECT_EQ(razad_test::occurrences(e.content, "\n"), 1u) << e.name;
    }
}

TEST(Docx, PicturesAreSizedToTheirBoxAndNumberedFromOne) {
    auto doc = razad_test::sample_document();
    // Adds a block for the second picture, at index 1, in a box of 26.7 cm × 16 cm. Its tall shape
    // makes the height the limit, where the wide first picture is limited by the width.
    doc.blocks.emplace_back(Block::Picture{1, 26.7f, 16.0f});
    // Extents are in EMU, 360000 to the centimetre: 26.7 × 360000 = 9612000 and 13.35 × 360000 =
    // 4806000. Visible names and docPr ids count from 1, while file names and relationship ids
    // count from 0.
    const std::string body = razad_test::entry(packed(doc), "word/document.xml");
    // 2000 × 1000 pixels: 26.7 cm × 13.35 cm.
    EXPECT_NE(body.find("<wp:extent cx=\"9612000\" cy=\"4806000\"/><wp:docPr id=\"1\" name=\"Grundriss 1\"/>"),
              std::string::npos);
    EXPECT_NE(body.find("<pic:cNvPr id=\"1\" name=\"grundriss1.png\"/>"), std::string::npos);
    EXPECT_NE(body.find("<a:blip r:embed=\"rIdImg0\"/>"), std::string::npos);
    EXPECT_NE(body.find("<a:ext cx=\"9612000\" cy=\"4806000\"/>"), std::string::npos);
    // 1000 × 2000 pixels: 8 cm × 16 cm.
    EXPECT_NE(body.find("<wp:extent cx=\"2880000\" cy=\"5760000\"/><wp:docPr id=\"2\" name=\"Grundriss 2\"/>"),
              std::string::npos);
    EXPECT_NE(body.find("<a:blip r:embed=\"rIdImg1\"/>"), std::string::npos);
}

TEST(Docx, TablesSpreadTheirWeightsOverTheTextWidth) {
    const std::string body = razad_test::entry(packed(razad_test::sample_document()), "word/document.xml");
    // The widths are in twentieths of a point and split 15138 in the ratio 1 to 5: 2523 and 12615.
    // That total is the page width 16838 less 1700. The table width of 5000 pct means 100 %, as
    // the unit is a fiftieth of a percent.
    EXPECT_NE(body.find("<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
                        "<w:tblGrid><w:gridCol w:w=\"2523\"/><w:gridCol w:w=\"12615\"/></w:tblGrid>"),
              std::string::npos);
    // Header cells: shaded and bold, repeated on every page.
    EXPECT_NE(body.find("<w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"2523\" w:type=\"dxa\"/>"
                        "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E2E8F0\"/></w:tcPr><w:p><w:r><w:rPr><w:b/>"
                        "</w:rPr><w:t xml:space=\"preserve\">Angabe</w:t></w:r></w:p></w:tc>"),
              std::string::npos);
    // Body cells: shaded only with a fill of their own.
    EXPECT_NE(body.find("<w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"2523\" w:type=\"dxa\"/>"
                        "</w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">Kunde</w:t>"),
              std::string::npos);
    EXPECT_NE(body.find("<w:tcW w:w=\"12615\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:color=\"auto\" "
                        "w:fill=\"FECACA\"/></w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">Kritisch</w:t>"),
              std::string::npos);
    // Two cells share this fill, and each carries the colour itself; the ODT export uses a common
    // style instead.
    EXPECT_EQ(razad_test::occurrences(body, "w:fill=\"A7F3D0\""), 2u);
    // An empty paragraph follows directly after the table.
    EXPECT_NE(body.find("</w:tbl><w:p/>"), std::string::npos);
}

TEST(Docx, TextsAreEscapedWithTabsAndLineBreaksKept) {
    const std::string body = razad_test::entry(packed(razad_test::sample_document()), "word/document.xml");
    EXPECT_NE(body.find("<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t xml:space=\"preserve\">"
                        "Messprotokoll Haus &lt;Süd&gt;</w:t></w:r></w:p>"),
              std::string::npos);
    EXPECT_NE(body.find("<w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Grundriss · EG"),
              std::string::npos);
    // Tab and line feed stay raw characters inside the text element; only the markup characters
    // are replaced.
    EXPECT_NE(body.find(">A &amp; B &quot;zitiert&quot;\tTab\nZeileweg</w:t>"), std::string::npos);
    // The last block has an empty text and still yields a full paragraph with its run, right
    // before the section properties.
    EXPECT_NE(body.find("<w:p><w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p><w:sectPr>"), std::string::npos);
    // A4 across: 16838 × 11906 twentieths of a point are 29.7 cm × 21 cm.
    EXPECT_NE(body.find("<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"), std::string::npos);
}

class DocxHeading : public testing::TestWithParam<razad_test::AccentCase> {};

TEST_P(DocxHeading, ColourFollowsTheAccent) {
    // An empty document will do, since the heading colour sits in the styles part.
    const std::string styles = razad_test::entry(packed({}, GetParam().accent), "word/styles.xml");
    EXPECT_NE(styles.find("<w:rPr><w:b/><w:sz w:val=\"26\"/><w:color w:val=\"" + std::string(GetParam().colour) +
                          "\"/></w:rPr></w:style>"),
              std::string::npos);
    // The title keeps its own colour.
    EXPECT_NE(styles.find("<w:sz w:val=\"36\"/><w:color w:val=\"0F172A\"/>"), std::string::npos);
}

// The accent 0F172A, which is also the title colour, is replaced by 047857. One step further,
// 0F172B is used as it is, so only the exact value is swapped. AB0001 shows that each byte keeps
// its leading zero.
INSTANTIATE_TEST_SUITE_P(Cases, DocxHeading,
                         testing::Values(razad_test::AccentCase{{0x0F, 0x17, 0x2A}, "047857"},
                                         razad_test::AccentCase{{0x0F, 0x17, 0x2B}, "0F172B"},
                                         razad_test::AccentCase{{0xAB, 0x00, 0x01}, "AB0001"}),
                         razad_test::AccentName{});

struct ParCase {
    const char* name;
    // Without a value the w:pPr element is left out altogether. The view does not own its text;
    // the cases below point it at literals, which outlive the tests.
    std::optional<std::string_view> style;
    std::string text;
    bool bold;
    std::string markup;
};

class DocxPar : public testing::TestWithParam<ParCase> {};

TEST_P(DocxPar, OneParagraphOneRun) {
    EXPECT_EQ(office::docx_par(GetParam().style, GetParam().text, GetParam().bold), GetParam().markup);
}

// The four cases cover style and bold each alone, both together and neither. With both, the
// paragraph properties come before the run and the bold mark inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocxPar,
    testing::Values(ParCase{"EmptyPlain", std::nullopt, "", false, "<w:p><w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p>"},
                    ParCase{"TitleStyle", "Title", "T", false,
                            "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t xml:space=\"preserve\">T"
                            "</w:t></w:r></w:p>"},
                    ParCase{"BoldEscaped", std::nullopt, "<b>", true,
                            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">&lt;b&gt;</w:t></w:r></w:p>"},
                    ParCase{"HeadingBold", "Heading1", "x", true,
                            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                            "<w:t xml:space=\"preserve\">x</w:t></w:r></w:p>"}),
    [](const testing::TestParamInfo<ParCase>& p) { return std::string(p.param.name); });

TEST(Docx, EveryXmlPartIsWellFormed) {
    const auto errors = razad_test::xml_errors(packed(razad_test::sample_document()));
    // No value means that the check could not run. The skip leaves the test, so the value is read
    // below only when there is one.
    if (!errors) GTEST_SKIP() << "python3 is not on this machine";
    EXPECT_EQ(*errors, "");
}
