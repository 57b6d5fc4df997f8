#pragma once
// The measurement report ("Messprotokoll") of the DOCX and ODT exports as one neutral document: a
// flat list of blocks and the pictures they show. Every decision about what the report says and in
// which order is taken here; the two writers only translate the blocks into their own markup.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/export_/zip.h"
#include "app/report/branding.h"
#include "app/report/document.h"
#include "shared/model_project.h"
#include "shared/rssi.h"

namespace veriroz_razad::export_::office {

// One table cell: its text and, for coloured cells, the background as 0xRRGGBB.
struct Cell {
    std::string text;
    std::optional<std::uint32_t> fill;

    static Cell from(std::string_view text) { return Cell{std::string(text), std::nullopt}; }
    bool operator==(const Cell&) const = default;
};

struct Block {
    struct Title {
        std::string text;
        bool operator==(const Title&) const = default;
    };
    // A first-level heading.
    struct Heading {
        std::string text;
        bool operator==(const Heading&) const = default;
    };
    // A plain paragraph; an empty text is an empty line.
    struct Paragraph {
        std::string text;
        bool operator==(const Paragraph&) const = default;
    };
    // A picture of the document's picture list, scaled to fit the box (centimetres).
    struct Picture {
        std::size_t index = 0;
        float max_width_cm = 0;
        float max_height_cm = 0;
        bool operator==(const Picture&) const = default;
    };
    // A table with one header row. `widths` are relative weights, one per header; every row has
    // one cell per header.
    struct Table {
        std::vector<std::string> headers;
        std::vector<std::vector<Cell>> rows;
        std::vector<float> widths;
        bool operator==(const Table&) const = default;
    };

    std::variant<Title, Heading, Paragraph, Picture, Table> kind;

    template <class K>
        requires(!std::is_same_v<std::decay_t<K>, Block>)
    Block(K k) : kind(std::move(k)) {}
    bool operator==(const Block&) const = default;
};

// The blocks and the pictures that their picture blocks point into: the floor pictures as given,
// then the logo and the signature picture when present and readable.
struct Document {
    std::vector<Block> blocks;
    std::vector<report::FloorPicture> pictures;
};

// The report of a project for the date text, the rendered floor pictures (named after their floors)
// and the letterhead. Cannot fail: an unreadable logo or signature picture is left out.
Document document(const razad_shared::model::Project& project, std::string_view date,
                  const std::vector<report::FloorPicture>& floor_pictures, const branding::ReportHead& head);

// An embedded picture (PNG, JPEG or WebP, recognised from its bytes) with its pixel size; the bytes
// are kept as they are. None when they cannot be decoded.
std::optional<report::FloorPicture> picture(std::string_view bytes, std::string_view name);

// Text for XML character data and attribute values: the five markup characters as entities, the
// control characters other than tab, line feed and carriage return dropped.
std::string esc(std::string_view text);

// A level in dBm as decimal text; empty when there is none.
std::string dbm(std::optional<std::int32_t> value);

// The background of a grade cell, 0xRRGGBB.
std::uint32_t grade_fill(razad_shared::rssi::Grade grade);

// The colour as six hexadecimal digits, upper or lower case.
std::string hex(std::uint32_t rgb, bool upper = true);

// The heading colour of both documents as six upper-case hexadecimal digits: a green for the
// default accent 0F172A, else the accent itself.
std::string heading_colour(const std::array<std::uint8_t, 3>& accent);

// The size at which a picture block shows its picture: the picture's aspect ratio kept, as wide as
// the box allows. A zero pixel side counts as 1.
struct PictureSize {
    float aspect = 1;  // height / width
    float width_cm = 0;
    float height_cm = 0;
};
PictureSize picture_size(const report::FloorPicture& picture, const Block::Picture& box);

// The file name of picture i inside both packages' picture folders ("grundriss{i}.png").
std::string picture_file(std::size_t index);
// Appends one entry per picture, "{folder}grundriss{i}.png", holding the picture's bytes unchanged
// whatever their format (moved, not copied).
void add_pictures(std::vector<ZipEntry>& entries, std::vector<report::FloorPicture> pictures,
                  std::string_view folder);

// Each column's part of `text_width`: its weight over the sum of the table's weights.
std::vector<float> column_widths(const Block::Table& table, float text_width);

// A number with exactly two decimals, a point between; independent of the locale.
std::string fixed2(float value);

// One Word paragraph: the style when given, then one run (bold when asked) holding the text.
std::string docx_par(std::optional<std::string_view> style, std::string_view text, bool bold);

// The package entries of the document as a Word file (DOCX) and as an OpenDocument text (ODT), in
// archive order; the headings take `heading_colour` of the accent. The pictures' bytes move into
// the entries.
std::vector<ZipEntry> docx_entries(Document doc, const std::array<std::uint8_t, 3>& accent);
std::vector<ZipEntry> odt_entries(Document doc, const std::array<std::uint8_t, 3>& accent);

}  // namespace veriroz_razad::export_::office
