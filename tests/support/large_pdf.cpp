/*
 * Builds large PDFs for tests, either scanned plans as pictures or a drawing of many strokes and
 * labels, and measures how much of a rendered page carries ink. A scan is never held as raw
 * pixels: ScannedPlan answers what lies at one pixel, scan_row turns that into a row of bytes, and
 * packed_picture compresses row after row. FileWriter puts each finished object into the file and
 * notes its offset for the closing table. Objects are numbered by the order of writing, so
 * write_scan_pdf works out the page numbers before it writes any page.
 */
#include "support/large_pdf.h"

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include <razad_embed/font_dejavu.h>

namespace razad_test {

namespace {

// A number for each few values, the same on every run.
std::uint32_t mix(std::uint32_t x) {
    // Each step can be undone, so different inputs never give the same result, while neighbouring
    // ones come out looking unrelated. Zero stays zero.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// What a scanned plan shows at a pixel.
enum class Ink : std::uint8_t { Paper, Wall, Hatch, Line, Letter };

// A building of 6 × 8 rooms drawn on a sheet with a margin and a frame: outer walls hatched, with
// windows; inner walls with door gaps; in each room its name, a dimension line and a cupboard.
class ScannedPlan {
public:
    // Sizes follow from the sheet: 4000 pixels of width give outer walls of 40, inner walls of 16,
    // a margin of 200, a building 3600 wide and rooms of 600. The lower bounds keep walls visible
    // and room sizes above zero, as they are divided by later.
    ScannedPlan(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
        : w_(static_cast<int>(width)), h_(static_cast<int>(height)), seed_(seed), outer_(std::max(4, w_ / 100)),
          inner_(std::max(3, w_ / 250)), left_(w_ / 20), top_(h_ / 20), wide_(w_ - 2 * left_), high_(h_ - 2 * top_),
          room_w_(std::max(1, wide_ / 6)), room_h_(std::max(1, high_ / 8)) {}

    // The first match wins: far outside the building only the frame can show, then come the outer
    // walls, and the rest inside goes to room. Pixels just outside the building must be sorted out
    // before room, whose remainders would turn negative there.
    Ink at(int x, int y) const {
        const int bx = x - left_, by = y - top_;  // in the building
        if (bx < -40 || by < -40 || bx >= wide_ + 40 || by >= high_ + 40) return frame(x, y);
        if (in_outer_wall(bx, by)) return outer_wall(bx, by, x + y);
        if (bx <= 0 || by <= 0 || bx >= wide_ || by >= high_) return Ink::Paper;
        return room(bx, by);
    }

private:
    // Frame lines 10 to 16 pixels in from the sheet's edges.
    Ink frame(int x, int y) const {
        // Both bounds are open, so a line is five pixels wide: 11 to 15, and 985 to 989 on a side
        // of 1000.
        auto near = [](int v, int size) { return (v > 10 && v < 16) || (v > size - 16 && v < size - 10); };
        return near(x, w_) || near(y, h_) ? Ink::Line : Ink::Paper;
    }
    bool in_outer_wall(int bx, int by) const {
        auto edge = [&](int v, int size) { return (v >= 0 && v < outer_) || (v >= size - outer_ && v < size); };
        return (by >= 0 && by < high_ && edge(bx, wide_)) || (bx >= 0 && bx < wide_ && edge(by, high_));
    }
    // A window where the wall passes the middle of a room (a thin sill), else the hatched wall.
    Ink outer_wall(int bx, int by, int diagonal) const {
        // Position along the wall: x on the top and bottom walls, y on the side walls.
        const int along = (by < outer_ || by >= high_ - outer_) ? bx : by;
        const int in_room = along % room_w_;
        // With room_w_ at 600 the window covers 201 to 319.
        if (in_room > room_w_ / 3 && in_room < room_w_ / 3 + room_w_ / 5) return diagonal % 3 == 0 ? Ink::Line : Ink::Paper;
        // x + y is constant along lines rising to the right, so 3 of every 14 such diagonals
        // become hatch strokes.
        return diagonal % 14 < 3 ? Ink::Hatch : Ink::Wall;
    }
    Ink room(int bx, int by) const {
        const int cx = bx % room_w_, cy = by % room_h_, i = bx / room_w_, j = by / room_h_;
        // The first column and row have no inner wall of their own, since the outer wall stands
        // there.
        const bool vertical = cx < inner_ && i > 0, horizontal = cy < inner_ && j > 0;
        if (vertical || horizontal) {
            const int along = vertical ? cy : cx;
            // Where two walls cross there is no door, or the corner would open. With room_h_ at
            // 800 and w_ at 4000 the gap covers 201 to 265.
            const bool door = !(vertical && horizontal) && along > room_h_ / 4 && along < room_h_ / 4 + w_ / 60;
            return door ? Ink::Paper : Ink::Wall;
        }
        if (cy == room_h_ - 40 || cy == room_h_ - 41) return Ink::Line;  // a dimension line
        // The room's name: eight letters, each 5 × 7 cells of 6 pixels, some cells inked.
        const int tx = cx - room_w_ / 3, ty = cy - room_h_ / 2;
        // Letters start every 36 pixels: 30 of cells and 6 of space.
        if (tx >= 0 && tx < 8 * 36 && ty >= 0 && ty < 42 && tx % 36 < 30) {
            // All 36 pixels of a cell share this key and so one answer; about one cell in four is
            // inked. For tx = 40 and ty = 13 it is letter 1, column 0, row 2. Room and seed enter
            // too, so names differ between rooms and pictures.
            const auto cell = static_cast<std::uint32_t>((tx / 36) * 131 + (tx % 36) / 6 * 7 + ty / 6 * 977 + i * 31 + j * 1009);
            if ((mix(cell ^ seed_) & 3) == 0) return Ink::Letter;
        }
        const int fx = cx - room_w_ * 2 / 3, fy = cy - room_h_ / 6, fw = room_w_ / 5, fh = room_h_ / 6;
        const bool cupboard = fx >= 0 && fx < fw && fy >= 0 && fy < fh;
        return cupboard && (fx < 3 || fx >= fw - 3 || fy < 3 || fy >= fh - 3) ? Ink::Line : Ink::Paper;
    }

    int w_, h_;
    std::uint32_t seed_;
    // Members are initialised in the order declared here, and later ones are computed from earlier
    // ones, so keep this order.
    int outer_, inner_, left_, top_, wide_, high_, room_w_, room_h_;
};

// Row `y` as the scanner gives it, 1 (grey) or 3 (RGB) bytes a pixel: the paper not quite white and
// uneven, the ink uneven too.
void scan_row(const ScannedPlan& plan, int y, bool colour, std::uint32_t seed, std::vector<std::uint8_t>& row) {
    // The width is taken from the row's length, so the caller must size it for 1 or 3 bytes a
    // pixel.
    const int width = static_cast<int>(row.size() / (colour ? 3 : 1));
    for (int x = 0; x < width; ++x) {
        const Ink ink = plan.at(x, y);
        // The noise depends only on position and seed, so a row comes out the same whenever it is
        // made.
        const std::uint32_t n = mix(static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed);
        const auto paper = static_cast<std::uint8_t>(232 + n % 24);
        if (!colour) {
            // Paper lies between 232 and 255 and ink between 10 and 89, so the two never overlap.
            const int v = ink == Ink::Paper ? paper : (ink == Ink::Letter ? 40 : ink == Ink::Line ? 60 : 10) + static_cast<int>(n % 30);
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
            continue;
        }
        // Indexed by Ink, so the rows must follow the order of its values.
        static constexpr std::uint8_t kInk[5][3] = {{0, 0, 0}, {20, 20, 25}, {200, 30, 30}, {30, 40, 190}, {40, 40, 40}};
        std::uint8_t* px = &row[static_cast<std::size_t>(x) * 3];
        if (ink == Ink::Paper) {
            px[0] = paper, px[1] = static_cast<std::uint8_t>(paper - 2), px[2] = static_cast<std::uint8_t>(paper - 10);
        } else {
            const auto* c = kInk[static_cast<int>(ink)];
            px[0] = c[0], px[1] = c[1], px[2] = c[2];
        }
    }
}

// The picture's bytes as its stream holds them.
std::string packed_picture(const ScanPdf& spec, std::uint32_t seed) {
    const ScannedPlan plan(spec.width, spec.height, seed);
    const int components = spec.colour ? 3 : 1;
    std::vector<std::uint8_t> row(std::size_t{spec.width} * static_cast<std::size_t>(components));
    std::string out;
    if (spec.jpeg) {
        jpeg_compress_struct c{};
        jpeg_error_mgr errors{};
        c.err = jpeg_std_error(&errors);
        jpeg_create_compress(&c);
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
        // The library allocates and enlarges the buffer; the pointer and size are final only after
        // jpeg_finish_compress, and free releases it.
        jpeg_mem_dest(&c, &bytes, &size);
        c.image_width = spec.width;
        c.image_height = spec.height;
        c.input_components = components;
        c.in_color_space = spec.colour ? JCS_RGB : JCS_GRAYSCALE;
        // The defaults depend on the input colour space, so that has to be set first; the quality
        // comes after, or the defaults would replace it.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, spec.quality, TRUE);
        jpeg_start_compress(&c, TRUE);
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            scan_row(plan, static_cast<int>(y), spec.colour, seed, row);
            JSAMPROW line = row.data();
            jpeg_write_scanlines(&c, &line, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        out.assign(reinterpret_cast<const char*>(bytes), size);
        std::free(bytes);
        return out;
    }
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<unsigned char> chunk(1 << 20);
    auto put = [&](unsigned char* data, std::size_t n, int flush) {
        z.next_in = data;
        z.avail_in = static_cast<uInt>(n);
        // A full output buffer means deflate may hold more, so it is called again until some room
        // is left; by then it has taken in all of the row.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        scan_row(plan, static_cast<int>(y), spec.colour, seed, row);
        put(row.data(), row.size(), Z_NO_FLUSH);
    }
    // Writes out what deflate still holds, with the checksum that ends the stream.
    put(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A PDF written object by object into its file, in the order of the objects' numbers.
class FileWriter {
public:
    // Binary mode keeps line ends as they are; a translated one would shift every offset after it.
    explicit FileWriter(const std::string& path) : out_(path, std::ios::binary) { write(std::string(kPdfHead)); }
    void object(const std::string& body) {
        // Noted before writing, so the offset is where the object begins. The first object gets
        // number 1.
        offsets_.push_back(at_);
        write(pdf_object(static_cast<int>(offsets_.size()), body));
    }
    void stream(const std::string& dictionary, const std::string& data) {
        // The length counts the data alone, without the line break before endstream.
        object("<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    void finish(int root) { write(pdf_tail(offsets_, at_, root)); }

private:
    void write(const std::string& bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        at_ += bytes.size();
    }
    std::ofstream out_;
    std::size_t at_ = 0;
    std::vector<std::size_t> offsets_;
};

// Fixed notation, because PDF numbers may not have an exponent.
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

}  // namespace

std::string write_scan_pdf(const std::string& path, const std::vector<ScanPdf>& parts) {
    constexpr double kPointsPerMm = 72 / 25.4;
    FileWriter file(path);
    file.object("<< /Type /Catalog /Pages 2 0 R >>");
    // Each page is followed by its content and its pictures.
    std::string kids;
    int count = 0;
    // A page takes one number for itself, one for its content and one for each picture: with three
    // pictures the pages are 3, 8 and 13. The writing loop below must step the same way.
    for (int id = 3; const ScanPdf& part : parts)
        for (int p = 0; p < part.pages; ++p, ++count, id += 2 + part.pictures) kids += std::to_string(id) + " 0 R ";
    file.object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    int page = 3, number = 0;
    for (const ScanPdf& part : parts) {
        const double w = part.page_width_mm * kPointsPerMm, h = part.page_height_mm * kPointsPerMm;
        // The pictures fill a grid close to square: 5 of them give 3 columns and 2 rows. At least
        // one is needed, as columns is a divisor.
        const int columns = static_cast<int>(std::ceil(std::sqrt(part.pictures)));
        const int rows = (part.pictures + columns - 1) / columns;
        const double cell_w = w / columns, cell_h = h / rows;
        for (int p = 0; p < part.pages; ++p, ++number, page += 2 + part.pictures) {
            std::string names, content;
            for (int k = 0; k < part.pictures; ++k) {
                names += " /Im" + std::to_string(k) + " " + std::to_string(page + 2 + k) + " 0 R";
                // An image fills the unit square, which the matrix stretches to its cell. PDF
                // counts y upwards, so the top row sits at h - cell_h; picture 4 of 5 lands in the
                // second column at y = 0.
                content += "q " + num(cell_w) + " 0 0 " + num(cell_h) + " " + num((k % columns) * cell_w) + " " +
                           num(h - (k / columns + 1) * cell_h) + " cm /Im" + std::to_string(k) + " Do Q\n";
            }
            file.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(w) + " " + num(h) + "] /Contents " +
                        std::to_string(page + 1) + " 0 R /Resources << /XObject <<" + names + " >> >> >>");
            file.stream("", content);
            // The pictures must follow the content directly to match the numbers given in names.
            // The seed differs for each one while a page has at most 17.
            for (int k = 0; k < part.pictures; ++k)
                file.stream("/Type /XObject /Subtype /Image /Width " + std::to_string(part.width) + " /Height " +
                                std::to_string(part.height) + " /ColorSpace /" + (part.colour ? "DeviceRGB" : "DeviceGray") +
                                " /BitsPerComponent 8 /Filter /" + (part.jpeg ? "DCTDecode" : "FlateDecode"),
                            packed_picture(part, static_cast<std::uint32_t>(number * 17 + k)));
        }
    }
    file.finish(1);
    return path;
}

int inked_quarters(const razad_basis::image::RgbaImage& page) {
    int inked = 0;
    for (std::uint32_t q = 0; q < 4; ++q) {
        // Quarters run left to right, then top to bottom. With an odd size the last column or row
        // is left out: a width of 101 is read from 0 to 99.
        const std::uint32_t x0 = q % 2 * page.width / 2, y0 = q / 2 * page.height / 2;
        std::size_t ink = 0, all = 0;
        for (std::uint32_t y = y0; y < y0 + page.height / 2; ++y)
            for (std::uint32_t x = x0; x < x0 + page.width / 2; ++x, ++all) {
                const std::uint8_t* px = &page.pixels[(std::size_t{y} * page.width + x) * 4];
                // One channel below 200 is enough, so coloured lines count; the scans' paper stays
                // at 222 or above in all channels.
                ink += px[0] < 200 || px[1] < 200 || px[2] < 200;
            }
        // A quarter counts only with more than one percent of ink, so a few specks do not make it
        // inked.
        inked += ink * 100 > all;
    }
    return inked;
}

PdfSpec cad_labels_pdf(std::size_t labels, std::size_t strokes) {
    // A fixed seed, so that the same build draws the same plan on every run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(100, 2300), y(100, 1600), jitter(-8, 8);
    std::string c = "0.5 w 0 0 0 RG\n";
    char line[160];
    std::size_t drawn = 0;
    auto stroke = [&](double x0, double y0, double x1, double y1, const char* width) {
        std::snprintf(line, sizeof line, "%s%.2f %.2f m %.2f %.2f l S\n", width, x0, y0, x1, y1);
        c += line;
        ++drawn;
    };
    // One round is 44 wall strokes and 2000 short ones, repeated until enough are drawn. Later
    // rounds put the walls in the same place and the short strokes elsewhere. The two faces of a
    // wall are drawn together, so the total may exceed the request by one.
    while (drawn < strokes) {
        // The walls of 12 × 8 rooms of 180 points, each wall two faces 6 points apart.
        for (int i = 0; i <= 12 && drawn < strokes; ++i)
            for (const double face : {0.0, 6.0}) stroke(100 + i * 180 + face, 100, 100 + i * 180 + face, 1540, "0.5 w ");
        for (int j = 0; j <= 8 && drawn < strokes; ++j)
            for (const double face : {0.0, 6.0}) stroke(100, 100 + j * 180 + face, 2260, 100 + j * 180 + face, "0.5 w ");
        // Hatching and furniture: short strokes.
        for (int k = 0; k < 2000 && drawn < strokes; ++k) {
            const double x0 = x(rng), y0 = y(rng);
            stroke(x0, y0, x0 + jitter(rng), y0 + jitter(rng), "0.2 w ");
        }
    }
    static const char* const kWords[] = {"Wohnen", "Kueche", "Bad", "Zimmer", "Flur", "Abstellraum", "2.51",
                                         "3.65", "12.40 m2", "UK Decke", "Stuetze", "BRH 0.90", "T30", "F90"};
    static constexpr double kSizes[] = {1.8, 2.5, 3.5, 5.0};
    // Every fifth label runs upwards, turned by its text matrix; the others are level, in one of
    // four sizes.
    for (std::size_t t = 0; t < labels; ++t) {
        const char* word = kWords[rng() % std::size(kWords)];
        if (t % 5 == 0)
            std::snprintf(line, sizeof line, "BT /F1 2.5 Tf 0 1 -1 0 %.2f %.2f Tm (%s) Tj ET\n", x(rng), y(rng), word);
        else
            std::snprintf(line, sizeof line, "BT /F1 %.1f Tf %.2f %.2f Td (%s) Tj ET\n", kSizes[rng() % 4], x(rng), y(rng), word);
        c += line;
    }
    PdfSpec spec;
    // The page leaves room around all coordinates: strokes reach at most 2308 across and 1608 up.
    // The content is moved away here, so c must not be used afterwards.
    spec.pages.push_back(pdf_page(std::move(c), 2384, 1684));
    spec.font_program = std::string(razad_embed::font_dejavu());
    return spec;
}

}  // namespace razad_test
