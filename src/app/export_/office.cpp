/*
 * Converts single report values into the strings, sizes, colours and package entries of an office
 * document. The functions keep no state, so they can be called in any order, and a few build on
 * each other: heading_colour prints through hex, and add_pictures takes its entry names from
 * picture_file. The position of a picture in its list is the link between a picture block and the
 * file in the package.
 */
#include "app/export_/office.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/export_/rows.h"
#include "basis/image.h"

namespace veriroz_razad::export_::office {

std::optional<report::FloorPicture> picture(std::string_view bytes, std::string_view name) {
    // Decoding serves as the readability test and yields the pixel size; the original bytes are
    // what gets stored.
    auto image = razad_basis::image::decode(bytes);
    if (!image.ok()) return std::nullopt;
    return report::FloorPicture{std::string(name), std::string(bytes), image->width, image->height};
}

std::string esc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t':
            case '\n':
            case '\r': out += c; break;
            default:
                // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and
                // drop them, so "ä" would vanish.
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

std::string dbm(std::optional<std::int32_t> value) { return num(value); }

std::uint32_t grade_fill(razad_shared::rssi::Grade grade) {
    using razad_shared::rssi::Grade;
    switch (grade) {
        case Grade::Excellent: return 0xA7F3D0;
        case Grade::Good: return 0xD1FAE5;
        case Grade::Marginal: return 0xFEF3C7;
        case Grade::Critical: return 0xFECACA;
        case Grade::NoValues: break;
    }
    return 0xF1F5F9;
}

std::string hex(std::uint32_t rgb, bool upper) {
    char buf[8];
    // The mask limits the value to six digits, which fit the buffer with the terminator; zero
    // padding keeps 0x047857 as "047857".
    std::snprintf(buf, sizeof buf, upper ? "%06X" : "%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buf;
}

std::string heading_colour(const std::array<std::uint8_t, 3>& accent) {
    const std::uint32_t rgb = std::uint32_t{accent[0]} << 16 | std::uint32_t{accent[1]} << 8 | accent[2];
    return rgb == 0x0F172A ? "047857" : hex(rgb);
}

PictureSize picture_size(const report::FloorPicture& picture, const Block::Picture& box) {
    const float w = static_cast<float>(picture.width == 0 ? 1 : picture.width);
    const float h = static_cast<float>(picture.height == 0 ? 1 : picture.height);
    PictureSize size;
    size.aspect = h / w;
    const float by_height = box.max_height_cm / size.aspect;
    // The tighter limit wins: 1000 × 800 pixels in a 26.7 × 16 box has aspect 0.8, so the height
    // allows 20 cm and the result is 20 × 16.
    size.width_cm = std::isnan(by_height) ? box.max_width_cm : std::min(box.max_width_cm, by_height);
    size.height_cm = size.aspect * size.width_cm;
    return size;
}

std::string picture_file(std::size_t index) { return "grundriss" + std::to_string(index) + ".png"; }

void add_pictures(std::vector<ZipEntry>& entries, std::vector<report::FloorPicture> pictures,
                  std::string_view folder) {
    for (std::size_t i = 0; i < pictures.size(); ++i)
        entries.push_back({std::string(folder) + picture_file(i), std::move(pictures[i].png)});
}

std::vector<float> column_widths(const Block::Table& table, float text_width) {
    float total = 0;
    for (float w : table.widths) total += w;
    std::vector<float> out;
    out.reserve(table.widths.size());
    // Weights 1 and 5 over a width of 18 give 3 and 15; the sum must not be zero.
    for (float w : table.widths) out.push_back(w / total * text_width);
    return out;
}

std::string fixed2(float value) {
    // The largest float needs 39 digits before the point, so 64 characters hold any value with
    // sign and decimals.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace veriroz_razad::export_::office
