// The report as an OpenDocument text (ODF 1.2) for an A4 page in landscape, built in memory.
#include <algorithm>
#include <utility>

#include "app/export_/export.h"
#include "app/export_/office.h"

namespace veriroz_razad::export_::office {

namespace {

// Stands both in the "mimetype" entry and in the manifest's root entry, which have to agree. It
// has no line break at the end, as the entry may hold nothing but the type.
constexpr std::string_view mimetype = "application/vnd.oasis.opendocument.text";
constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Begins with a blank because it is appended directly to an element name. Both "styles.xml" and
// "content.xml" use it, so a prefix needed in either one belongs here.
constexpr std::string_view namespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " office:version=\"1.2\"";
// Repeated in each cell style, since the styles written by finish name no parent to inherit
// padding and border from.
constexpr std::string_view cell_box = "fo:padding=\"0.06cm\" fo:border=\"0.5pt solid #cbd5e1\"";
// The text width: 29.7 cm less two margins of 1.5 cm.
constexpr float table_width_cm = 26.7f;

// Lists the package's files for the reader; "mimetype" and the manifest itself are left out, as
// ODF asks for no entry for them. The count must be that of the pictures really added, under the
// same "Pictures/" names.
std::string manifest(std::size_t pictures) {
    std::string x(declaration);
    x += "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.2\">";
    x += "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"" +
         std::string(mimetype) + "\"/>";
    x += "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>";
    x += "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>";
    for (std::size_t i = 0; i < pictures; ++i)
        x += "<manifest:file-entry manifest:full-path=\"Pictures/" + picture_file(i) +
             "\" manifest:media-type=\"image/png\"/>";
    x += "</manifest:manifest>";
    return x;
}

// Holds the named styles and the page setup; styles for tables and cells are made in Content
// instead. "Title" and "Heading_20_1" are referred to by name from Content::add, so a change has
// to be made in both places.
std::string styles(const std::array<std::uint8_t, 3>& accent) {
    std::string x(declaration);
    x += "    <office:document-styles" + std::string(namespaces) + "><office:styles>";
    x += "<style:default-style style:family=\"paragraph\"><style:paragraph-properties fo:margin-bottom=\"0.07cm\"/>"
         "<style:text-properties fo:font-family=\"Arial\" fo:font-size=\"9pt\" fo:language=\"de\" "
         "fo:country=\"CH\"/></style:default-style>";
    x += "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>";
    x += "<style:style style:name=\"Title\" style:family=\"paragraph\">"
         "<style:paragraph-properties fo:margin-bottom=\"0.35cm\"/>"
         "<style:text-properties fo:font-size=\"18pt\" fo:font-weight=\"bold\" fo:color=\"#0f172a\"/></style:style>";
    // A style name may not contain a blank, so ODF writes it as "_20_"; the display name carries
    // the readable form.
    x += "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
         "style:default-outline-level=\"1\"><style:paragraph-properties fo:margin-top=\"0.4cm\" "
         "fo:margin-bottom=\"0.15cm\" fo:keep-with-next=\"always\"/>"
         "<style:text-properties fo:font-size=\"13pt\" fo:font-weight=\"bold\" fo:color=\"#" +
         heading_colour(accent) + "\"/></style:style>";
    // The side margins leave 29.7 - 2 * 1.5 = 26.7 cm, the width that tables are laid out for.
    // Changing the page here means changing table_width_cm and the width written in Content::table
    // as well.
    x += "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\">"
         "<style:page-layout-properties fo:page-width=\"29.7cm\" fo:page-height=\"21cm\" "
         "style:print-orientation=\"landscape\" fo:margin-top=\"1.5cm\" fo:margin-bottom=\"1.5cm\" "
         "fo:margin-left=\"1.5cm\" fo:margin-right=\"1.5cm\"/></style:page-layout></office:automatic-styles>";
    // The page layout takes effect only through this master page, which ties it to the text by the
    // name "pm1".
    x += "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
         "</office:master-styles></office:document-styles>";
    return x;
}

// The body and automatic styles of "content.xml", grown in one pass over the blocks.
class Content {
public:
    // Keeps a reference, so the vector must stay alive and unmoved until the last block has been
    // added.
    explicit Content(const std::vector<report::FloorPicture>& pictures) : pictures_(pictures) {}

    // k is the block's position in the document. Only tables use it, to get names that are unique
    // though not consecutive: tables at positions 2 and 5 become "T2" and "T5".
    void add(const Block& block, std::size_t k) {
        std::visit(
            [&](const auto& b) {
                using K = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<K, Block::Title>)
                    body_ += "<text:p text:style-name=\"Title\">" + esc(b.text) + "</text:p>";
                else if constexpr (std::is_same_v<K, Block::Heading>)
                    body_ += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">" + esc(b.text) +
                             "</text:h>";
                else if constexpr (std::is_same_v<K, Block::Paragraph>)
                    body_ += "<text:p>" + esc(b.text) + "</text:p>";
                else if constexpr (std::is_same_v<K, Block::Picture>)
                    picture(b);
                else
                    table(b, k);
            },
            block.kind);
    }

    // To be called once, after the last add: it appends the shared cell styles to auto_, so a
    // second call would define them twice. The fill colours are complete only then, yet their
    // styles must stand before the body; collecting both parts in separate strings makes that
    // possible.
    std::string finish() {
        auto_ += "<style:style style:name=\"C\" style:family=\"table-cell\"><style:table-cell-properties " +
                 std::string(cell_box) + "/></style:style>";
        auto_ += "<style:style style:name=\"CH\" style:family=\"table-cell\"><style:table-cell-properties "
                 "fo:background-color=\"#e2e8f0\" " +
                 std::string(cell_box) + "/></style:style>";
        auto_ += "<style:style style:name=\"PB\" style:family=\"paragraph\"><style:text-properties "
                 "fo:font-weight=\"bold\"/></style:style>";
        // One style for each distinct colour. The name has to be built just as in cell_style, or
        // the cells would point to a style that does not exist.
        for (std::uint32_t fill : fills_)
            auto_ += "<style:style style:name=\"CF" + hex(fill) +
                     "\" style:family=\"table-cell\"><style:table-cell-properties fo:background-color=\"#" +
                     hex(fill, false) + "\" " + std::string(cell_box) + "/></style:style>";
        std::string x(declaration);
        x += "<office:document-content" + std::string(namespaces) + "><office:automatic-styles>" + auto_ +
             "</office:automatic-styles><office:body><office:text>" + body_ +
             "</office:text></office:body></office:document-content>";
        return x;
    }

private:
    void picture(const Block::Picture& b) {
        const std::size_t i = b.index;
        // As in the Word export, an index beyond the list gives a default size rather than a read
        // past the end.
        const PictureSize size = i < pictures_.size() ? picture_size(pictures_[i], b) : PictureSize{};
        // Anchored as a character, the picture flows with the text like a letter in its own
        // paragraph. The visible name counts from 1, the file name from the index.
        body_ += "<text:p><draw:frame draw:name=\"Grundriss " + std::to_string(i + 1) +
                 "\" text:anchor-type=\"as-char\" svg:width=\"" + fixed2(size.width_cm) + "cm\" svg:height=\"" +
                 fixed2(size.height_cm) + "cm\" draw:z-index=\"0\"><draw:image xlink:href=\"Pictures/" +
                 picture_file(i) +
                 "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p>";
    }

    // Returns the style name for a cell and, as a side effect, notes its colour for finish. The
    // search keeps a colour from being noted twice, which would define the same style name twice:
    // three cells with two different fills leave two entries.
    std::string cell_style(const Cell& cell) {
        if (!cell.fill) return "C";
        if (std::find(fills_.begin(), fills_.end(), *cell.fill) == fills_.end()) fills_.push_back(*cell.fill);
        return "CF" + hex(*cell.fill);
    }

    // Writes to both strings in step: column styles go to auto_ and the references to them to
    // body_. For k = 3 with two columns these are "T3", "T3.C0" and "T3.C1".
    void table(const Block::Table& t, std::size_t k) {
        const std::string name = "T" + std::to_string(k);
        const std::vector<float> columns = column_widths(t, table_width_cm);
        // The width is spelled out here and must equal table_width_cm, from which the column
        // widths are worked out.
        auto_ += "<style:style style:name=\"" + name + "\" style:family=\"table\"><style:table-properties "
                 "style:width=\"26.7cm\" table:align=\"left\" fo:margin-bottom=\"0.3cm\"/></style:style>";
        for (std::size_t l = 0; l < columns.size(); ++l)
            auto_ += "<style:style style:name=\"" + name + ".C" + std::to_string(l) +
                     "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
                     fixed2(columns[l]) + "cm\"/></style:style>";
        body_ += "<table:table table:name=\"Tabelle" + std::to_string(k) + "\" table:style-name=\"" + name + "\">";
        // ODF wants the columns first, then the header rows, then the other rows.
        for (std::size_t l = 0; l < columns.size(); ++l)
            body_ += "<table:table-column table:style-name=\"" + name + ".C" + std::to_string(l) + "\"/>";
        // Rows inside table-header-rows are repeated when the table continues on another page.
        body_ += "<table:table-header-rows><table:table-row>";
        for (const std::string& h : t.headers)
            body_ += "<table:table-cell table:style-name=\"CH\" office:value-type=\"string\">"
                     "<text:p text:style-name=\"PB\">" +
                     esc(h) + "</text:p></table:table-cell>";
        body_ += "</table:table-row></table:table-header-rows>";
        for (const auto& row : t.rows) {
            body_ += "<table:table-row>";
            for (const Cell& c : row)
                body_ += "<table:table-cell table:style-name=\"" + cell_style(c) +
                         "\" office:value-type=\"string\"><text:p>" + esc(c.text) + "</text:p></table:table-cell>";
            body_ += "</table:table-row>";
        }
        body_ += "</table:table>";
    }

    const std::vector<report::FloorPicture>& pictures_;
    std::string body_;
    // Automatic styles, filled by table while the body grows and completed by finish.
    std::string auto_;
    // Distinct fill colours in the order in which cells first used them, which is also the order
    // of their styles in the file.
    std::vector<std::uint32_t> fills_;
};

}  // namespace

std::vector<ZipEntry> odt_entries(Document doc, const std::array<std::uint8_t, 3>& accent) {
    Content content(doc.pictures);
    // Content reads picture sizes from doc.pictures, so all blocks have to be added before the
    // pictures are moved out below.
    for (std::size_t k = 0; k < doc.blocks.size(); ++k) content.add(doc.blocks[k], k);
    // The braces are evaluated from left to right and the order is kept in the package: "mimetype"
    // must stay the first entry, as to_odt relies on it.
    std::vector<ZipEntry> entries{{"mimetype", std::string(mimetype)},
                                  {"META-INF/manifest.xml", manifest(doc.pictures.size())},
                                  {"styles.xml", styles(accent)},
                                  {"content.xml", content.finish()}};
    // Last, because it takes the pictures from doc after the manifest has counted them. The folder
    // must match the one in the manifest and in the image links.
    add_pictures(entries, std::move(doc.pictures), "Pictures/");
    return entries;
}

Result<std::string> to_odt(const razad_shared::model::Project& project, std::string_view date,
                           const std::vector<report::FloorPicture>& pictures, const branding::ReportHead& head) {
    // The mimetype entry comes first, stored, so that the file's type can be read at a fixed place.
    return zip(odt_entries(document(project, date, pictures, head), head.accent), true);
}

}  // namespace veriroz_razad::export_::office
