// The DOCX and ODT exports end to end: the project's report packed with its floor pictures, logo and
// signature, read back from the archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_/export.h"
#include "archive.h"
#include "office_fixture.h"

namespace office = veriroz_razad::export_::office;
using veriroz_razad::branding::ReportHead;

namespace {

struct Format {
    const char* name;
    decltype(&office::to_docx) write;
    std::string body;            // the part holding the blocks
    std::string picture_folder;  // where the pictures go
    std::string picture_list;    // the part that lists every picture
};

ReportHead full_head() {
    ReportHead head;
    head.company = "Elektro <Muster> & Söhne";
    head.contact = "Werkstrasse 3\n8400 Winterthur";
    head.order_number = "A-17 \"dringend\"";
    head.remark = "Bitte 'Küche' nachmessen";
    head.signature = true;
    head.place = "Winterthur";
    head.logo = razad_test::jpeg_file(razad_test::gradient(300, 100));
    head.signature_image = razad_test::png_file(razad_test::gradient(120, 40));
    head.footer = "Fusszeile";
    head.accent = {0x1A, 0x2B, 0x3C};
    return head;
}

}  // namespace

class OfficeExport : public testing::TestWithParam<Format> {};

TEST_P(OfficeExport, PacksEveryPictureAndEscapesEveryText) {
    const Format& f = GetParam();
    const ReportHead head = full_head();
    const auto pictures = razad_test::floor_pictures();
    auto bytes = f.write(razad_test::project(), "15.12.2026", pictures, head);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto entries = razad_test::read_archive(*bytes);

    // Floor pictures, then the logo (still JPEG), then the signature.
    const std::vector<std::string> expected{pictures[0].png, pictures[1].png, *head.logo, *head.signature_image};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string file = "grundriss" + std::to_string(i) + ".png";
        EXPECT_EQ(razad_test::entry(entries, f.picture_folder + file), expected[i]) << file;
        EXPECT_NE(razad_test::entry(entries, f.picture_list).find("/" + file + "\""), std::string::npos) << file;
    }
    EXPECT_EQ(entries.size(), (f.picture_folder == "Pictures/" ? 4u : 5u) + expected.size());

    const std::string body = razad_test::entry(entries, f.body);
    EXPECT_NE(body.find("Messprotokoll Haus &lt;Süd&gt; &amp; Co"), std::string::npos);
    EXPECT_NE(body.find("Elektro &lt;Muster&gt; &amp; Söhne · Werkstrasse 3 · 8400 Winterthur"), std::string::npos);
    EXPECT_NE(body.find("A-17 &quot;dringend&quot;"), std::string::npos);
    EXPECT_NE(body.find("Bitte &apos;Küche&apos; nachmessen"), std::string::npos);
    EXPECT_NE(body.find("Ort, Datum: Winterthur, 15.12.2026"), std::string::npos);
    EXPECT_NE(body.find("Unterschrift Eva Prüfer, Elektro &lt;Muster&gt; &amp; Söhne"), std::string::npos);
    EXPECT_EQ(body.find("<Süd>"), std::string::npos);
    // Four pictures shown: two floors, logo, signature.
    EXPECT_EQ(razad_test::occurrences(body, "Grundriss 4\""), 1u);
    EXPECT_EQ(razad_test::occurrences(body, "Grundriss 5\""), 0u);

    const auto errors = razad_test::xml_errors(entries);
    EXPECT_EQ(errors.value_or(""), "");  // no check without python3
}

TEST_P(OfficeExport, WithoutPicturesOnlyTheXmlParts) {
    const Format& f = GetParam();
    ReportHead head;
    head.logo = "kein Bild";
    auto bytes = f.write(razad_test::project(), "15.12.2026", {}, head);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto entries = razad_test::read_archive(*bytes);
    for (const auto& e : entries) EXPECT_FALSE(e.name.ends_with(".png")) << e.name;
    EXPECT_EQ(razad_test::occurrences(razad_test::entry(entries, f.picture_list), "grundriss"), 0u);
}

TEST_P(OfficeExport, TheSameReportGivesTheSameBytes) {
    const Format& f = GetParam();
    auto first = f.write(razad_test::project(), "15.12.2026", razad_test::floor_pictures(), full_head());
    auto second = f.write(razad_test::project(), "15.12.2026", razad_test::floor_pictures(), full_head());
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first, *second);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OfficeExport,
    testing::Values(Format{"Docx", &office::to_docx, "word/document.xml", "word/media/", "word/_rels/document.xml.rels"},
                    Format{"Odt", &office::to_odt, "content.xml", "Pictures/", "META-INF/manifest.xml"}),
    [](const testing::TestParamInfo<Format>& p) { return std::string(p.param.name); });

TEST(OfficeExport, TheOdtStartsWithItsStoredMimetype) {
    auto bytes = office::to_odt(razad_test::project(), "15.12.2026", {}, full_head());
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // Readable at a fixed place: the first local header's name and content.
    EXPECT_EQ(bytes->substr(30, 8), "mimetype");
    EXPECT_EQ(bytes->substr(38, 39), "application/vnd.oasis.opendocument.text");
}
