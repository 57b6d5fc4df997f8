/*
 * Packs small sets of named entries with office::zip and reads the archive back with read_archive
 * to compare names, contents, compression methods and dates. The checks cover the rule for storing
 * or deflating an entry, identical output for identical input, the archive without entries and the
 * error text when writing fails. A result is dereferenced only after ok() has been asserted, and
 * the number of entries read is asserted before they are compared by index.
 */
#include "app/export_/zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive.h"

namespace office = veriroz_razad::export_::office;
using office::ZipEntry;

namespace {

// The method codes that the ZIP format uses in its entry headers.
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;

// Text that deflate shrinks, so a stored entry and a deflated one differ visibly.
std::string xml_text() {
    std::string s = "<?xml version=\"1.0\"?>\n<w>";
    for (int i = 0; i < 200; ++i) s += "<p>Messpunkt Küche · Grenzwert -85 dBm</p>";
    return s + "</w>";
}

}  // namespace

TEST(OfficeZip, EntriesKeepTheirOrderNamesAndBytes) {
    std::string binary;
    // Each possible byte value once, including zero and the line break bytes, which would come
    // back changed if the content were handled as text.
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    const std::vector<ZipEntry> entries{{"[Content_Types].xml", xml_text()},
                                        {"word/document.xml", "<w:document/>"},
                                        {"word/media/grundriss0.png", binary},
                                        {"a/empty.txt", ""}};
    auto bytes = office::zip(entries, false);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto read = razad_test::read_archive(*bytes);
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].content, entries[i].content) << entries[i].name;
    }
}

// One case of the parameterized test: names[i] is packed with the same content each time and must
// come back with methods[i], so both lists need the same length.
struct MethodCase {
    const char* name;
    std::vector<std::string> names;
    bool store_first;
    std::vector<std::uint16_t> methods;
};

class OfficeZipMethod : public testing::TestWithParam<MethodCase> {};

// An entry is stored if it is the first and store_first is set, or if its name ends in ".png";
// otherwise it is deflated. The content must survive both ways.
TEST_P(OfficeZipMethod, StoredOrDeflatedByPositionAndEnding) {
    const MethodCase& c = GetParam();
    std::vector<ZipEntry> entries;
    for (const std::string& name : c.names) entries.push_back({name, xml_text()});
    auto bytes = office::zip(entries, c.store_first);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto read = razad_test::read_archive(*bytes);
    ASSERT_EQ(read.size(), c.methods.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].method, c.methods[i]) << read[i].name;
        EXPECT_EQ(read[i].content, xml_text());
    }
}

// The ending is compared with its case, so "bild.PNG" is deflated. Names shorter than the ending,
// such as "x", must be handled too, and ".png" inside a name does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfficeZipMethod,
    testing::Values(
        MethodCase{"WordFirstEntryDeflated", {"[Content_Types].xml", "_rels/.rels"}, false, {deflated, deflated}},
        MethodCase{"OpenDocumentFirstEntryStored", {"mimetype", "content.xml"}, true, {stored, deflated}},
        MethodCase{"StoreFirstWhateverTheName", {"styles.xml", "content.xml"}, true, {stored, deflated}},
        MethodCase{"PngStoredAnywhere", {"a.xml", "media/grundriss0.png", "b.png"}, false, {deflated, stored, stored}},
        MethodCase{"CapitalPngDeflated", {"a.xml", "media/bild.PNG", "bild.Png"}, false, {deflated, deflated, deflated}},
        MethodCase{"ShortNamesDeflated", {"png", "x", ".pn"}, false, {deflated, deflated, deflated}},
        MethodCase{"ShortFirstNameStored", {"png", "x"}, true, {stored, deflated}},
        MethodCase{"PngOnlyAsEnding", {"grundriss.png.xml", ".png"}, false, {deflated, stored}}),
    [](const testing::TestParamInfo<MethodCase>& p) { return p.param.name; });

TEST(OfficeZip, EveryEntryIsDatedAtTheStartOf1980) {
    auto bytes = office::zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                              {"content.xml", xml_text()},
                              {"Pictures/grundriss0.png", "\x89PNG"}},
                             true);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    for (const auto& e : razad_test::read_archive(*bytes)) {
        // A DOS date packs day, month and years since 1980: 0x0021 is 1 + (1 << 5), day 1 of month
        // 1 in year 0.
        EXPECT_EQ(e.dos_date, 0x0021) << e.name;
        EXPECT_EQ(e.dos_time, 0) << e.name;
    }
}

// Holds only while nothing that varies between runs, such as the current time, gets into the
// archive.
TEST(OfficeZip, TheSameEntriesGiveTheSameBytes) {
    const std::vector<ZipEntry> entries{{"mimetype", "application/vnd.oasis.opendocument.text"},
                                        {"content.xml", xml_text()},
                                        {"Pictures/grundriss0.png", std::string(3000, 'x')}};
    auto first = office::zip(entries, true);
    auto second = office::zip(entries, true);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first, *second);
}

TEST(OfficeZip, NoEntriesGiveAValidEmptyArchive) {
    auto bytes = office::zip({}, true);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // The signature of the end record, with which an archive without entries begins. store_first
    // is set although there is no first entry.
    EXPECT_EQ(bytes->substr(0, 4), std::string("PK\x05\x06", 4));
    EXPECT_TRUE(razad_test::read_archive(*bytes).empty());
}

TEST(OfficeZip, AWriterFailureNamesTheWritersCause) {
    // Two entries of one name: the archive writer refuses the second.
    auto bytes = office::zip({{"content.xml", "<a/>"}, {"content.xml", "<b/>"}}, false);
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().starts_with("Export fehlgeschlagen: ")) << bytes.error();
    // Longer than the prefix alone, so a cause really follows it; its wording is left open.
    EXPECT_GT(bytes.error().size(), std::string("Export fehlgeschlagen: ").size());
}
