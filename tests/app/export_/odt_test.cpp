/*
 * Checks the OpenDocument text export by its archive parts: their order and storage, the manifest,
 * and exact stretches of the styles and content XML. Each test builds a document, sends it through
 * packed(), which runs odt_entries, and searches the part it needs. Formatting of tables and cells
 * lives in named styles, so the tests look both at where a style is defined and at where it is
 * used. The searches are textual, which makes attribute order, decimals and letter case part of
 * the expected result.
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

std::vector<razad_test::ArchiveEntry> packed(const office::Document& doc,
                                             const std::array<std::uint8_t, 3>& accent = razad_test::default_accent) {
    return razad_test::packed(office::odt_entries(doc, accent), true);
}

}  // namespace

TEST(Odt, MimetypeFirstAndStoredThenTheXmlPartsAndEveryPicture) {
    const auto doc = razad_test::sample_document();
    const auto entries = packed(doc);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // OpenDocument wants the mimetype entry first and uncompressed, so that the file type can be
    // read at a fixed place near the start. A reordering of the parts therefore fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/manifest.xml", "styles.xml", "content.xml",
                                               "Pictures/grundriss0.png", "Pictures/grundriss1.png"}));
    // Stops the test on an empty archive before the first entry is read.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].method, 0);
    // The whole content is compared, so even a line feed at the end would fail.
    EXPECT_EQ(entries[0].content, "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(entries[1].method, 8);
    EXPECT_EQ(razad_test::entry(entries, "Pictures/grundriss0.png"), doc.pictures[0].png);
    EXPECT_EQ(razad_test::entry(entries, "Pictures/grundriss1.png"), doc.pictures[1].png);

    const std::string manifest = razad_test::entry(entries, "META-INF/manifest.xml");
    // The root path stands for the document as a whole, and its media type repeats the text of the
    // mimetype entry.
    EXPECT_NE(manifest.find("<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                            "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"),
              std::string::npos);
    for (int i : {0, 1})
        EXPECT_NE(manifest.find("<manifest:file-entry manifest:full-path=\"Pictures/grundriss" + std::to_string(i) +
                                ".png\" manifest:media-type=\"image/png\"/>"),
                  std::string::npos);
}

TEST(Odt, WithoutPicturesTheManifestListsTheThreeParts) {
    const auto entries = packed({});
    ASSERT_EQ(entries.size(), 4u);
    const std::string manifest = razad_test::entry(entries, "META-INF/manifest.xml");
    // Three entries for an archive of four parts: the count includes the root path and leaves no
    // room for both mimetype and the manifest itself.
    EXPECT_EQ(razad_test::occurrences(manifest, "<manifest:file-entry "), 3u);
    EXPECT_EQ(manifest.find("Pictures"), std::string::npos);
}

// The declarations have no standalone attribute here, unlike those of the Word parts. The root
// element of the styles part is indented by four blanks, the other two start at the margin, and
// the comparison is exact about it.
TEST(Odt, DeclarationsAndTheIndentOfTheStylesPart) {
    const auto entries = packed({});
    EXPECT_TRUE(razad_test::entry(entries, "styles.xml")
                    .starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n    <office:document-styles "));
    EXPECT_TRUE(razad_test::entry(entries, "content.xml")
                    .starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "));
    EXPECT_TRUE(razad_test::entry(entries, "META-INF/manifest.xml")
                    .starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "));
}

TEST(Odt, PicturesAreFramedAtTheirFittedSize) {
    auto doc = razad_test::sample_document();
    // The second picture is twice as high as wide, so a box of 26.7 cm × 16 cm limits it by
    // height: 16 cm high and 8 cm wide.
    doc.blocks.emplace_back(Block::Picture{1, 26.7f, 16.0f});
    const std::string content = razad_test::entry(packed(doc), "content.xml");
    // The sizes are written in centimetres with two decimals, even for whole numbers, as in 8.00cm
    // below. The frame name counts from 1 and the file name from 0, so Grundriss 1 shows
    // grundriss0.png.
    EXPECT_NE(content.find("<text:p><draw:frame draw:name=\"Grundriss 1\" text:anchor-type=\"as-char\" "
                           "svg:width=\"26.70cm\" svg:height=\"13.35cm\" draw:z-index=\"0\">"
                           "<draw:image xlink:href=\"Pictures/grundriss0.png\" xlink:type=\"simple\" "
                           "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p>"),
              std::string::npos);
    EXPECT_NE(content.find("draw:name=\"Grundriss 2\" text:anchor-type=\"as-char\" svg:width=\"8.00cm\" "
                           "svg:height=\"16.00cm\""),
              std::string::npos);
    EXPECT_NE(content.find("xlink:href=\"Pictures/grundriss1.png\""), std::string::npos);
}

// The block index gives the table a name of its own, and its column styles are derived from that.
// The weights of 1 to 5 spread 26.7 cm as 4.45 cm and 22.25 cm, the same ratio as in the Word
// export.
TEST(Odt, TablesAreNamedByTheirBlockPosition) {
    const std::string content = razad_test::entry(packed(razad_test::sample_document()), "content.xml");
    // The table is block 4 of the sample.
    EXPECT_NE(content.find("<style:style style:name=\"T4\" style:family=\"table\"><style:table-properties "
                           "style:width=\"26.7cm\" table:align=\"left\" fo:margin-bottom=\"0.3cm\"/></style:style>"
                           "<style:style style:name=\"T4.C0\" style:family=\"table-column\">"
                           "<style:table-column-properties style:column-width=\"4.45cm\"/></style:style>"
                           "<style:style style:name=\"T4.C1\" style:family=\"table-column\">"
                           "<style:table-column-properties style:column-width=\"22.25cm\"/></style:style>"),
              std::string::npos);
    // The header row is wrapped in table-header-rows, which lets it repeat on each page. Its cells
    // take the style CH, and their text the bold paragraph style PB.
    EXPECT_NE(content.find("<table:table table:name=\"Tabelle4\" table:style-name=\"T4\">"
                           "<table:table-column table:style-name=\"T4.C0\"/>"
                           "<table:table-column table:style-name=\"T4.C1\"/><table:table-header-rows><table:table-row>"
                           "<table:table-cell table:style-name=\"CH\" office:value-type=\"string\">"
                           "<text:p text:style-name=\"PB\">Angabe</text:p></table:table-cell>"),
              std::string::npos);
    // A body cell without a fill uses C. One with a fill uses CF followed by the colour in
    // capitals, so A7F3D0 gives CFA7F3D0.
    EXPECT_NE(content.find("<table:table-row><table:table-cell table:style-name=\"C\" office:value-type=\"string\">"
                           "<text:p>Kunde</text:p></table:table-cell><table:table-cell table:style-name=\"CFA7F3D0\" "
                           "office:value-type=\"string\"><text:p>Ausgezeichnet</text:p></table:table-cell>"
                           "</table:table-row>"),
              std::string::npos);
}

TEST(Odt, OneCellStylePerFillColourAfterTheFixedStyles) {
    const std::string content = razad_test::entry(packed(razad_test::sample_document()), "content.xml");
    // The common end of the cell styles. As it directly follows the opening of C below, that style
    // is shown to have no background, while the others name theirs first.
    const std::string box = "fo:padding=\"0.06cm\" fo:border=\"0.5pt solid #cbd5e1\"/></style:style>";
    // The two searches do not overlap: style:name is found in the definition and table:style-name
    // in the cells. Two cells with the same fill thus share one style, since a second definition
    // would repeat the name.
    EXPECT_EQ(razad_test::occurrences(content, "style:name=\"CFA7F3D0\""), 1u);
    EXPECT_EQ(razad_test::occurrences(content, "table:style-name=\"CFA7F3D0\""), 2u);
    const auto c = content.find("<style:style style:name=\"C\" style:family=\"table-cell\">"
                                "<style:table-cell-properties " + box);
    const auto ch = content.find("<style:style style:name=\"CH\" style:family=\"table-cell\">"
                                 "<style:table-cell-properties fo:background-color=\"#e2e8f0\" " + box);
    const auto pb = content.find("<style:style style:name=\"PB\" style:family=\"paragraph\">"
                                 "<style:text-properties fo:font-weight=\"bold\"/></style:style>");
    // The style name holds the colour in capitals, the property in small letters.
    const auto green = content.find("<style:style style:name=\"CFA7F3D0\" style:family=\"table-cell\">"
                                    "<style:table-cell-properties fo:background-color=\"#a7f3d0\" " + box);
    const auto red = content.find("<style:style style:name=\"CFFECACA\" style:family=\"table-cell\">"
                                  "<style:table-cell-properties fo:background-color=\"#fecaca\" " + box);
    // A search without a hit gives npos, the largest value, which would make the comparisons of
    // order below meaningless. The test therefore ends here if one is missing.
    ASSERT_NE(c, std::string::npos);
    ASSERT_NE(ch, std::string::npos);
    ASSERT_NE(pb, std::string::npos);
    ASSERT_NE(green, std::string::npos);
    ASSERT_NE(red, std::string::npos);
    // The styles of the table itself come first, then the fixed ones, then those for the fills.
    EXPECT_LT(content.find("style:name=\"T4\""), c);
    EXPECT_LT(c, ch);
    EXPECT_LT(ch, pb);
    EXPECT_LT(pb, green);  // in the order of first use
    EXPECT_LT(green, red);
    EXPECT_LT(red, content.find("</office:automatic-styles>"));
}

TEST(Odt, TextsAreEscapedWithTabsAndLineBreaksKept) {
    const std::string content = razad_test::entry(packed(razad_test::sample_document()), "content.xml");
    // One search over three blocks also proves that nothing stands between them. The heading is a
    // text:h with an outline level, and _20_ in its style name stands for the blank. The plain
    // paragraph names no style.
    EXPECT_NE(content.find("<office:body><office:text><text:p text:style-name=\"Title\">Messprotokoll Haus "
                           "&lt;Süd&gt;</text:p><text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">"
                           "Grundriss · EG</text:h><text:p>A &amp; B &quot;zitiert&quot;\tTab\nZeileweg</text:p>"),
              std::string::npos);
    // The empty last block still becomes a paragraph, and nothing follows it in the body.
    EXPECT_NE(content.find("<text:p></text:p></office:text></office:body></office:document-content>"),
              std::string::npos);
}

class OdtHeading : public testing::TestWithParam<razad_test::AccentCase> {};

TEST_P(OdtHeading, ColourFollowsTheAccent) {
    // The colour belongs to the styles part, so no blocks are needed.
    const std::string styles = razad_test::entry(packed({}, GetParam().accent), "styles.xml");
    EXPECT_NE(styles.find("<style:text-properties fo:font-size=\"13pt\" fo:font-weight=\"bold\" fo:color=\"#" +
                          std::string(GetParam().colour) + "\"/>"),
              std::string::npos);
    // The title colour is fixed and must not move with the accent.
    EXPECT_NE(styles.find("fo:font-size=\"18pt\" fo:font-weight=\"bold\" fo:color=\"#0f172a\""), std::string::npos);
}

// The accent 0F172A again turns into 047857, while other values pass through; FFEE0A shows the
// leading zero of the last byte being kept.
INSTANTIATE_TEST_SUITE_P(Cases, OdtHeading,
                         testing::Values(razad_test::AccentCase{{0x0F, 0x17, 0x2A}, "047857"},
                                         razad_test::AccentCase{{0x1A, 0x2B, 0x3C}, "1A2B3C"},
                                         razad_test::AccentCase{{0xFF, 0xEE, 0x0A}, "FFEE0A"}),
                         razad_test::AccentName{});

TEST(Odt, EveryXmlPartIsWellFormed) {
    const auto errors = razad_test::xml_errors(packed(razad_test::sample_document()));
    // Without a result there is nothing to judge, so the test is skipped and not failed. Otherwise
    // an empty text means no errors, and a failure prints those that were found.
    if (!errors) GTEST_SKIP() << "python3 is not on this machine";
    EXPECT_EQ(*errors, "");
}
