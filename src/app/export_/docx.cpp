// The report as a Word file: a WordprocessingML package (transitional namespaces) for an A4 page
// in landscape, built in memory.
#include <cmath>
#include <limits>
#include <utility>

#include "app/export_/export.h"
#include "app/export_/office.h"

namespace veriroz_razad::export_::office {

namespace {

constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view ns_w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view ns_r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view ns_wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view ns_a = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view ns_pic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr std::string_view ns_relationships = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in "/" because the kind of relationship ("officeDocument", "styles", "image") is appended
// directly.
constexpr std::string_view rel_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Text width of the page in twips: 16838 less two margins of 850.
constexpr float text_width_twips = 15138.0f;
// DrawingML measures in EMU, 914400 to the inch; divided by 2.54 that is 360000 to the centimetre.
constexpr float emu_per_cm = 360000.0f;
constexpr std::string_view header_fill = "E2E8F0";

// The whole-number part of a value, 0 for negative or undefined values, the largest value beyond
// the range.
template <class U>
U saturating(float value) {
    // Written as a negation so that NaN, for which every comparison is false, also ends up as 0.
    if (!(value > 0)) return 0;
    // The largest integer rounds up when turned into a float (4294967295 becomes 4294967296), so
    // the comparison needs ">=": a value equal to that float would no longer fit, and casting it
    // would be undefined.
    if (value >= static_cast<float>(std::numeric_limits<U>::max())) return std::numeric_limits<U>::max();
    return static_cast<U>(value);
}

// Puts an attribute value in quotes without escaping it, so it is meant for constants, numbers and
// generated names, not for text from a project.
std::string q(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Types are given by file extension, with overrides for the two parts that need more than plain
// XML. Pictures need no entry of their own as long as they are PNG files; another image format or
// another special part would need a line here.
std::string content_types() {
    std::string x(declaration);
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    x += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
    x += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    x += "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    x += "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    x += "<Override PartName=\"/word/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
    x += "</Types>";
    return x;
}

std::string package_relationships() {
    std::string x(declaration);
    x += "<Relationships xmlns=" + q(ns_relationships) + ">";
    x += "<Relationship Id=\"rId1\" Type=" + q(std::string(rel_type) + "officeDocument") +
         " Target=\"word/document.xml\"/>";
    x += "</Relationships>";
    return x;
}

// The ids "rIdImg0", "rIdImg1" and so on are what picture_markup refers to in r:embed, so both
// must build them from the same zero-based index. Targets are relative to "word/", where the
// document part lies.
std::string document_relationships(std::size_t pictures) {
    std::string x(declaration);
    x += "<Relationships xmlns=" + q(ns_relationships) + ">";
    x += "<Relationship Id=\"rId1\" Type=" + q(std::string(rel_type) + "styles") + " Target=\"styles.xml\"/>";
    for (std::size_t i = 0; i < pictures; ++i)
        x += "<Relationship Id=\"rIdImg" + std::to_string(i) + "\" Target=\"media/" + picture_file(i) +
             "\" Type=" + q(std::string(rel_type) + "image") + "/>";
    x += "</Relationships>";
    return x;
}

// The style ids "Title" and "Heading1" are used by main_document and "Grid" by table_markup;
// renaming one here alone would silently lose its formatting. Font sizes are in half points (18 is
// 9 pt, 36 is 18 pt), spacing in twentieths of a point (40 is 2 pt).
std::string styles(const std::array<std::uint8_t, 3>& accent) {
    std::string x(declaration);
    x += "<w:styles xmlns:w=" + q(ns_w) + ">";
    x += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>"
         "<w:sz w:val=\"18\"/><w:lang w:val=\"de-CH\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault><w:pPr><w:spacing w:after=\"40\"/></w:pPr></w:pPrDefault></w:docDefaults>";
    x += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
    x += "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
         "<w:pPr><w:spacing w:after=\"200\"/></w:pPr>"
         "<w:rPr><w:b/><w:sz w:val=\"36\"/><w:color w:val=\"0F172A\"/></w:rPr></w:style>";
    // keepNext holds a heading on the same page as the block after it, and outline level 0 makes
    // it a top-level entry in Word's navigation.
    x += "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
         "<w:basedOn w:val=\"Normal\"/>"
         "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"80\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
         "<w:rPr><w:b/><w:sz w:val=\"26\"/><w:color w:val=\"" +
         heading_colour(accent) + "\"/></w:rPr></w:style>";
    x += "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Table Grid\"/><w:tblPr><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        x += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:color=\"CBD5E1\"/>";
    x += "</w:tblBorders><w:tblCellMar><w:left w:w=\"60\" w:type=\"dxa\"/><w:right w:w=\"60\" w:type=\"dxa\"/>"
         "</w:tblCellMar></w:tblPr></w:style>";
    x += "</w:styles>";
    return x;
}

void picture_markup(std::string& x, const Block::Picture& block, const std::vector<report::FloorPicture>& pictures) {
    const std::size_t i = block.index;
    const std::string n = std::to_string(i + 1);
    // An index beyond the list takes a default size instead of reading past the end of the vector.
    const PictureSize size = i < pictures.size() ? picture_size(pictures[i], block) : PictureSize{};
    // EMU values must be whole numbers. A picture 10 cm wide with aspect 0.5 gives cx = 3600000
    // and cy = 1800000. Both are written twice below, for the space in the line and for the shape
    // itself, and have to agree.
    const std::string cx = std::to_string(saturating<std::uint64_t>(size.width_cm * emu_per_cm));
    const std::string cy = std::to_string(saturating<std::uint64_t>(size.aspect * size.width_cm * emu_per_cm));
    x += "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
    x += "<wp:extent cx=" + q(cx) + " cy=" + q(cy) + "/>";
    // Drawing ids and visible names count from 1, while the relationship id further down keeps the
    // index from 0.
    x += "<wp:docPr id=" + q(n) + " name=\"Grundriss " + n + "\"/>";
    x += "<a:graphic xmlns:a=" + q(ns_a) + "><a:graphicData uri=" + q(ns_pic) + ">";
    x += "<pic:pic xmlns:pic=" + q(ns_pic) + ">";
    x += "<pic:nvPicPr><pic:cNvPr id=" + q(n) + " name=" + q(picture_file(i + 1)) + "/><pic:cNvPicPr/></pic:nvPicPr>";
    x += "<pic:blipFill><a:blip r:embed=\"rIdImg" + std::to_string(i) +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
    x += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=" + q(cx) + " cy=" + q(cy) +
         "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
    x += "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// The schema fixes the order inside the cell properties, width before shading. A cell must also
// hold a paragraph, which docx_par supplies even for empty text.
void cell(std::string& x, std::uint32_t width, std::optional<std::string_view> fill, std::string_view text, bool bold) {
    x += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>";
    if (fill) x += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + std::string(*fill) + "\"/>";
    x += "</w:tcPr>" + docx_par(std::nullopt, text, bold) + "</w:tc>";
}

void table_markup(std::string& x, const Block::Table& table) {
    std::vector<std::uint32_t> grid;
    // Cutting off fractions can leave the sum a few twips short of the text width. The table still
    // fills the line, because its own width is given as 5000 fiftieths of a percent, that is 100
    // %.
    for (float w : column_widths(table, text_width_twips)) grid.push_back(saturating<std::uint32_t>(w));
    // A cell beyond the last column takes the last column's width.
    const auto column = [&](std::size_t m) -> std::uint32_t {
        // With three columns, m = 4 gives grid[2]. The empty case needs its own answer, since
        // size() - 1 would wrap around to a huge index.
        return grid.empty() ? 0 : grid[std::min(m, grid.size() - 1)];
    };
    x += "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr><w:tblGrid>";
    for (std::uint32_t c : grid) x += "<w:gridCol w:w=\"" + std::to_string(c) + "\"/>";
    // tblHeader makes Word repeat this row at the top of each page the table runs over.
    x += "</w:tblGrid><w:tr><w:trPr><w:tblHeader/></w:trPr>";
    for (std::size_t k = 0; k < table.headers.size(); ++k) cell(x, column(k), header_fill, table.headers[k], true);
    x += "</w:tr>";
    for (const auto& row : table.rows) {
        // cantSplit moves a row that does not fit to the next page as a whole.
        x += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
        for (std::size_t m = 0; m < row.size(); ++m) {
            // Named so that the string outlives the call: cell receives only a view of it.
            const std::string fill = row[m].fill ? hex(*row[m].fill) : std::string();
            cell(x, column(m), row[m].fill ? std::optional<std::string_view>(fill) : std::nullopt, row[m].text, false);
        }
        x += "</w:tr>";
    }
    // The empty paragraph keeps two tables in a row apart; Word would otherwise join them into
    // one.
    x += "</w:tbl><w:p/>";
}

std::string main_document(const Document& doc) {
    std::string x(declaration);
    x += "<w:document xmlns:w=" + q(ns_w) + " xmlns:r=" + q(ns_r) + " xmlns:wp=" + q(ns_wp) + "><w:body>";
    for (const Block& block : doc.blocks) {
        std::visit(
            [&](const auto& b) {
                using K = std::decay_t<decltype(b)>;
                // The last branch takes what the others leave, so a new block kind needs a branch
                // of its own before it.
                if constexpr (std::is_same_v<K, Block::Title>) x += docx_par("Title", b.text, false);
                else if constexpr (std::is_same_v<K, Block::Heading>) x += docx_par("Heading1", b.text, false);
                else if constexpr (std::is_same_v<K, Block::Paragraph>) x += docx_par(std::nullopt, b.text, false);
                else if constexpr (std::is_same_v<K, Block::Picture>) picture_markup(x, b, doc.pictures);
                else table_markup(x, b);
            },
            block.kind);
    }
    // The section properties have to be the last element of the body. Width is the long side
    // already (16838 by 11906 twips is 29.7 by 21 cm); the orient attribute does not swap the two.
    // Changing the side margins also changes text_width_twips.
    x += "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
         "<w:pgMar w:top=\"850\" w:right=\"850\" w:bottom=\"850\" w:left=\"850\" w:header=\"400\" "
         "w:footer=\"400\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    return x;
}

}  // namespace

// Style and weight are independent: the style is named in the paragraph properties, which must
// precede the run, while bold is set on the run itself.
std::string docx_par(std::optional<std::string_view> style, std::string_view text, bool bold) {
    std::string x = "<w:p>";
    if (style) x += "<w:pPr><w:pStyle w:val=\"" + std::string(*style) + "\"/></w:pPr>";
    x += "<w:r>";
    if (bold) x += "<w:rPr><w:b/></w:rPr>";
    // Without xml:space="preserve" Word would drop blanks at the start and end of the text.
    x += "<w:t xml:space=\"preserve\">" + esc(text) + "</w:t></w:r></w:p>";
    return x;
}

std::vector<ZipEntry> docx_entries(Document doc, const std::array<std::uint8_t, 3>& accent) {
    std::vector<ZipEntry> entries{{"[Content_Types].xml", content_types()},
                                  {"_rels/.rels", package_relationships()},
                                  {"word/_rels/document.xml.rels", document_relationships(doc.pictures.size())},
                                  {"word/styles.xml", styles(accent)},
                                  {"word/document.xml", main_document(doc)}};
    // Comes last because it moves the pictures out of doc, while the entries above still need
    // their number and sizes. The folder must match the "media/" targets in
    // document_relationships.
    add_pictures(entries, std::move(doc.pictures), "word/media/");
    return entries;
}

Result<std::string> to_docx(const razad_shared::model::Project& project, std::string_view date,
                            const std::vector<report::FloorPicture>& pictures, const branding::ReportHead& head) {
    return zip(docx_entries(document(project, date, pictures, head), head.accent), false);
}

}  // namespace veriroz_razad::export_::office
