#include "basis/image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/images.h"

namespace img = razad_basis::image;
using razad_test::gradient;

namespace {

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The pixel (x, y) of an image as four bytes.
std::array<int, 4> px(const img::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A w × h picture of noise in every channel, from a linear congruential sequence that goes on
// from `seed`.
img::RgbaImage noise(std::uint32_t w, std::uint32_t h, std::uint32_t& seed) {
    img::RgbaImage picture = gradient(w, h);
    for (auto& b : picture.pixels) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return picture;
}

}  // namespace

TEST(ImageDetect, RecognisesFormatsByContentOnly) {
    const img::RgbaImage picture = gradient(8, 4);
    struct Case {
        std::string bytes;
        std::optional<img::Format> format;
    } cases[] = {
        {razad_test::png_file(picture), img::Format::Png},
        {razad_test::jpeg_file(picture), img::Format::Jpeg},
        {razad_test::webp_file(picture, true), img::Format::Webp},
        {"GIF89a......", std::nullopt},
        {"%PDF-1.7\n", std::nullopt},
        {"", std::nullopt},
        {std::string("\x89PNG", 4), std::nullopt},
        {"RIFF\x10\0\0\0WAVE", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(img::detect(c.bytes), c.format) << c.bytes.substr(0, 8);
}

TEST(ImageDecode, ReadsEachFormatWithItsPixels) {
    const img::RgbaImage picture = gradient(37, 23);
    // PNG and lossless WebP give the pixels back exactly; JPEG within its loss.
    for (const std::string& file : {razad_test::png_file(picture), razad_test::webp_file(picture, true)}) {
        auto decoded = img::decode(file);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, picture);
    }
    auto jpeg = img::decode(razad_test::jpeg_file(picture));
    ASSERT_TRUE(jpeg) << jpeg.error();
    ASSERT_EQ(jpeg->width, 37u);
    ASSERT_EQ(jpeg->height, 23u);
    for (std::uint32_t y = 0; y < 23; y += 5)
        for (std::uint32_t x = 0; x < 37; x += 6) {
            auto a = px(*jpeg, x, y), b = px(picture, x, y);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 24) << x << "," << y;
            EXPECT_EQ(a[3], 255);
        }
}

TEST(ImageDecode, GreyPaletteAndSixteenBitPngBecomeRgba) {
    // libpng's own writer in other colour forms than ours.
    for (png_uint_32 format : {png_uint_32{PNG_FORMAT_GRAY}, png_uint_32{PNG_FORMAT_LINEAR_RGB_ALPHA}}) {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png.width = 3;
        png.height = 2;
        png.format = format;
        const std::size_t bytes = PNG_IMAGE_SIZE(png);
        std::vector<std::uint8_t> data(bytes, 0xFF);
        png_alloc_size_t size = 0;
        ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, data.data(), 0, nullptr));
        std::string file(size, '\0');
        ASSERT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, data.data(), 0, nullptr));
        auto decoded = img::decode(file);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, 3u);
        EXPECT_EQ(decoded->pixels.size(), 3u * 2 * 4);
        EXPECT_EQ(px(*decoded, 2, 1), (std::array<int, 4>{255, 255, 255, 255}));
    }
}

TEST(ImageDecode, RefusesDamagedAndForeignInput) {
    const img::RgbaImage picture = gradient(64, 48);
    const std::string png = razad_test::png_file(picture);
    const std::string jpeg = razad_test::jpeg_file(picture);
    const std::string webp = razad_test::webp_file(picture, false);
    std::string flipped = png;
    flipped[flipped.size() / 2] ^= 0x5A;  // breaks the compressed data's check sum
    const std::string cases[] = {
        png.substr(0, png.size() / 2), jpeg.substr(0, jpeg.size() / 2), webp.substr(0, webp.size() / 2),
        png.substr(0, 20),             jpeg.substr(0, 3),               "RIFF\0\0\0\0WEBPVP8 ",
        flipped,                       "just text",                     "",
    };
    for (const std::string& bytes : cases) {
        auto decoded = img::decode(bytes);
        ASSERT_FALSE(decoded) << bytes.size();
        EXPECT_TRUE(starts_with(decoded.error(), "Bild nicht lesbar: ")) << decoded.error();
        EXPECT_GT(decoded.error().size(), std::strlen("Bild nicht lesbar: "));
    }
}

TEST(ImageDecode, BombsAreRefusedFromTheirHeader) {
    // A 16 MB PNG declaring 60000 × 60000: refused from the header without decoding (a decode
    // attempt would need 14 GB).
    const std::string png = razad_test::png_bomb(60000, 60000, 16u << 20);
    ASSERT_GE(png.size(), 16u << 20);
    const std::string bombs[] = {png, razad_test::jpeg_bomb(60000, 60000), razad_test::webp_bomb(16384, 16384)};
    for (const std::string& bytes : bombs) {
        auto decoded = img::decode(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(starts_with(decoded.error(), "Bild nicht lesbar: ")) << decoded.error();
        EXPECT_NE(decoded.error().find("Pixel"), std::string::npos) << decoded.error();
    }
    EXPECT_EQ(img::decode(png).error(),
              "Bild nicht lesbar: 60000 × 60000 Pixel sind mehr als die erlaubten 134 Millionen");
}

TEST(ImageDecode, CapsAreCheckedAtTheirBoundaries) {
    const std::string file = razad_test::png_file(gradient(10, 10));
    EXPECT_TRUE(img::decode(file, {.max_bytes = file.size(), .max_pixels = 100}));
    auto bytes = img::decode(file, {.max_bytes = file.size() - 1, .max_pixels = 100});
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "Bild nicht lesbar: die Datei ist grösser als 1 MB");
    EXPECT_FALSE(img::decode(file, {.max_bytes = file.size(), .max_pixels = 99}));
}

TEST(ImageResize, FitSizeKeepsTheAspectAndNeverEnlarges) {
    struct Case {
        std::uint32_t w, h, bw, bh;
        img::Size want;
    } cases[] = {
        {6000, 4000, 4096, 4096, {4096, 2731}}, {4000, 6000, 4096, 4096, {2731, 4096}},
        {100, 50, 4096, 4096, {100, 50}},       {4096, 4096, 4096, 4096, {4096, 4096}},
        {5000, 10, 100, 100, {100, 1}},         {1, 10000, 4096, 4096, {1, 4096}},
        {3000, 2121, 1200, 1200, {1200, 848}},  {200, 100, 64, 64, {64, 32}},
    };
    for (const Case& c : cases) EXPECT_EQ(img::fit_size(c.w, c.h, c.bw, c.bh), c.want) << c.w << "x" << c.h;
}

TEST(ImageResize, AveragesTheCoveredArea) {
    img::RgbaImage row;
    row.width = 3;
    row.height = 1;
    row.pixels = {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255};
    const img::RgbaImage two = img::resize(row, 2, 1);
    // [0, 1.5) and [1.5, 3): (0 + 45) / 1.5 and (45 + 180) / 1.5.
    EXPECT_EQ(px(two, 0, 0), (std::array<int, 4>{30, 30, 30, 255}));
    EXPECT_EQ(px(two, 1, 0), (std::array<int, 4>{150, 150, 150, 255}));

    img::RgbaImage square = gradient(2, 2);
    const img::RgbaImage one = img::resize(square, 1, 1);
    for (int c = 0; c < 4; ++c) {
        const int sum = px(square, 0, 0)[c] + px(square, 1, 0)[c] + px(square, 0, 1)[c] + px(square, 1, 1)[c];
        EXPECT_NEAR(px(one, 0, 0)[c], sum / 4.0, 1.0);
    }
    // Enlarging repeats pixels.
    const img::RgbaImage big = img::resize(square, 4, 4);
    EXPECT_EQ(px(big, 3, 3), px(square, 1, 1));
    EXPECT_EQ(px(big, 0, 1), px(square, 0, 0));
}

namespace {

// The largest difference of any channel of `out` from the exact area average of `picture` in
// double precision.
int worst_from_area_average(const img::RgbaImage& picture, const img::RgbaImage& out) {
    const std::uint32_t w = picture.width, h = picture.height, tw = out.width, th = out.height;
    const double sx = static_cast<double>(w) / tw, sy = static_cast<double>(h) / th;
    // The overlap of a source pixel [s, s + 1) with a target pixel's interval [lo, hi).
    auto overlap = [](std::uint32_t s, double lo, double hi) { return std::max(0.0, std::min(s + 1.0, hi) - std::max<double>(s, lo)); };
    int worst = 0;
    for (std::uint32_t y = 0; y < th; ++y)
        for (std::uint32_t x = 0; x < tw; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                double sum = 0, area = 0;
                for (std::uint32_t v = static_cast<std::uint32_t>(y * sy); v < h && v < (y + 1) * sy; ++v)
                    for (std::uint32_t u = static_cast<std::uint32_t>(x * sx); u < w && u < (x + 1) * sx; ++u) {
                        const double a = overlap(v, y * sy, (y + 1) * sy) * overlap(u, x * sx, (x + 1) * sx);
                        sum += a * px(picture, u, v)[ch];
                        area += a;
                    }
                worst = std::max(worst, std::abs(px(out, x, y)[ch] - static_cast<int>(std::lround(sum / area))));
            }
    return worst;
}

}  // namespace

// Against the exact area average in double precision, on noise (so that a channel or a column
// taken from the wrong place shows), for sizes whose rows end inside and on 16-byte groups.
TEST(ImageResize, MatchesTheExactAreaAverage) {
    struct Case {
        std::uint32_t w, h, tw, th;
    } cases[] = {{2120, 30, 848, 12}, {1001, 37, 400, 14}, {37, 23, 15, 9}, {13, 7, 40, 21}, {64, 5, 3, 2}};
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        const img::RgbaImage picture = noise(c.w, c.h, seed);
        const img::RgbaImage out = img::resize(picture, c.tw, c.th);
        ASSERT_EQ(out.pixels.size(), std::size_t{c.tw} * c.th * 4);
        EXPECT_LE(worst_from_area_average(picture, out), 3) << c.w << "x" << c.h << " to " << c.tw << "x" << c.th;
    }
}

// Thumbnails of long strips reduce by hundreds or thousands: every target still weighs exactly
// the area it covers, on a plan-like strip (white, a dark line every 100 pixels and a hatch of
// every fourth pixel in places) as on noise.
TEST(ImageResize, LargeReductionsKeepTheAreaAverage) {
    auto strip = [](std::uint32_t w, std::uint32_t h) {
        img::RgbaImage picture = gradient(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const bool dark = x % 100 == 0 || (x / 5000 % 2 == 1 && x % 4 == 0);
                std::uint8_t* p = picture.pixels.data() + (std::size_t{y} * w + x) * 4;
                p[0] = p[1] = p[2] = dark ? 20 : 255;
                p[3] = 255;
            }
        return picture;
    };
    const struct {
        const char* name;
        bool noisy;
        std::uint32_t w, h, tw, th;
    } cases[] = {
        {"strip 300x", false, 30000, 3, 100, 1},      {"strip 1000x", false, 30000, 2, 30, 1},
        {"noise 300x", true, 30000, 3, 100, 1},       {"noise 1000x both ways", true, 3000, 2000, 3, 2},
        {"strip 1000x, tall", false, 3, 30000, 1, 30},
    };
    std::uint32_t seed = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const img::RgbaImage picture = c.noisy ? noise(c.w, c.h, seed) : strip(c.w, c.h);
        const img::RgbaImage out = img::resize(picture, c.tw, c.th);
        ASSERT_EQ(out.pixels.size(), std::size_t{c.tw} * c.th * 4);
        EXPECT_LE(worst_from_area_average(picture, out), 1);
    }
    // The whole strip into one pixel: its mean (255 − 235 · 0.13), not its first pixel.
    const img::RgbaImage one = img::resize(strip(30000, 1), 1, 1);
    EXPECT_NEAR(px(one, 0, 0)[0], 224.45, 1.0);
}

// The tent filter against its definition in double precision: enlargements blend neighbours
// linearly, reductions weigh a window widened by the factor.
TEST(ImageResize, TriangleMatchesTheTentWeights) {
    struct Case {
        std::uint32_t w, h, tw, th;
    } cases[] = {{4, 3, 17, 11}, {160, 10, 1572, 98}, {37, 23, 15, 9}, {9, 1, 2, 1}, {1, 1, 5, 3}};
    std::uint32_t seed = 5;
    for (const Case& c : cases) {
        const img::RgbaImage picture = noise(c.w, c.h, seed);
        const img::RgbaImage out = img::resize(picture, c.tw, c.th, img::Filter::Triangle);
        ASSERT_EQ(out.pixels.size(), std::size_t{c.tw} * c.th * 4);
        // The weights of the source pixels along one axis for a target index.
        auto weights = [](std::uint32_t src, std::uint32_t dst, std::uint32_t i) {
            const double ratio = double(src) / dst, wide = std::max(ratio, 1.0), centre = (i + 0.5) * ratio;
            std::vector<double> w(src);
            for (std::uint32_t s = 0; s < src; ++s) w[s] = std::max(0.0, 1 - std::abs(s + 0.5 - centre) / wide);
            return w;
        };
        int worst = 0;
        for (std::uint32_t y = 0; y < c.th; ++y) {
            const std::vector<double> wy = weights(c.h, c.th, y);
            for (std::uint32_t x = 0; x < c.tw; ++x) {
                const std::vector<double> wx = weights(c.w, c.tw, x);
                for (int ch = 0; ch < 4; ++ch) {
                    double sum = 0, total = 0;
                    for (std::uint32_t v = 0; v < c.h; ++v)
                        for (std::uint32_t u = 0; u < c.w; ++u) {
                            sum += wy[v] * wx[u] * px(picture, u, v)[ch];
                            total += wy[v] * wx[u];
                        }
                    worst = std::max(worst, std::abs(px(out, x, y)[ch] - static_cast<int>(std::lround(sum / total))));
                }
            }
        }
        EXPECT_LE(worst, 3) << c.w << "x" << c.h << " to " << c.tw << "x" << c.th;
    }
    // Between two pixels an enlargement passes through the values between them.
    img::RgbaImage two;
    two.width = 2;
    two.height = 1;
    two.pixels = {0, 0, 0, 0, 200, 200, 200, 200};
    const img::RgbaImage four = img::resize(two, 4, 1, img::Filter::Triangle);
    EXPECT_EQ(px(four, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(px(four, 1, 0), (std::array<int, 4>{50, 50, 50, 50}));
    EXPECT_EQ(px(four, 2, 0), (std::array<int, 4>{150, 150, 150, 150}));
    EXPECT_EQ(px(four, 3, 0), (std::array<int, 4>{200, 200, 200, 200}));
}

TEST(ImageCrop, CutsTheRectangleClippedToThePicture) {
    const img::RgbaImage picture = gradient(10, 6);
    struct Case {
        std::uint32_t x, y, w, h;      // asked for
        std::uint32_t ex, ey, ew, eh;  // cut out
    } cases[] = {
        {2, 1, 3, 4, 2, 1, 3, 4},     // inside
        {0, 0, 10, 6, 0, 0, 10, 6},   // the whole picture
        {8, 4, 5, 5, 8, 4, 2, 2},     // beyond the right and bottom edges
        {3, 2, 0, 0, 3, 2, 1, 1},     // empty: one pixel
        {20, 9, 4, 4, 9, 5, 1, 1},    // starting beyond the picture: its last pixel
        {0, 5, 4294967295u, 4294967295u, 0, 5, 10, 1},
    };
    for (const Case& c : cases) {
        const img::RgbaImage cut = img::crop(picture, c.x, c.y, c.w, c.h);
        ASSERT_EQ(cut.width, c.ew) << c.x << "," << c.y;
        ASSERT_EQ(cut.height, c.eh) << c.x << "," << c.y;
        ASSERT_EQ(cut.pixels.size(), std::size_t{c.ew} * c.eh * 4);
        for (std::uint32_t v = 0; v < c.eh; ++v)
            for (std::uint32_t u = 0; u < c.ew; ++u) EXPECT_EQ(px(cut, u, v), px(picture, c.ex + u, c.ey + v));
    }
    EXPECT_TRUE(img::crop(img::RgbaImage{}, 0, 0, 5, 5).empty());
}

TEST(ImageEncode, JpegReadsBackWithItsSizeAndColours) {
    img::RgbaImage picture = gradient(120, 80);
    // Alpha is left out: a transparent pixel keeps its colour.
    for (std::size_t i = 3; i < picture.pixels.size(); i += 8) picture.pixels[i] = 0;
    const auto jpeg = img::encode_jpeg(picture, 88);
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_EQ(img::detect(*jpeg), img::Format::Jpeg);
    const auto back = img::decode(*jpeg);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 120u);
    ASSERT_EQ(back->height, 80u);
    double diff = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (i % 4 != 3) diff += std::abs(int(back->pixels[i]) - int(picture.pixels[i]));
        else EXPECT_EQ(back->pixels[i], 255);
    EXPECT_LT(diff / (120.0 * 80 * 3), 4.0);
    // A lower quality gives a smaller file.
    const auto rough = img::encode_jpeg(img::RgbaImage(picture), 20);
    ASSERT_TRUE(rough);
    EXPECT_LT(rough->size(), jpeg->size());

    const auto empty = img::encode_jpeg(img::RgbaImage{}, 88);
    ASSERT_FALSE(empty);
    EXPECT_TRUE(starts_with(empty.error(), "JPEG nicht erstellbar: "));
}

TEST(ImageResize, FitIntoDownscalesLargeAndKeepsSmall) {
    const img::RgbaImage small = gradient(40, 30);
    EXPECT_EQ(img::fit_into(small, 100, 100), small);
    const img::RgbaImage fitted = img::fit_into(gradient(300, 100), 60, 60);
    EXPECT_EQ(fitted.width, 60u);
    EXPECT_EQ(fitted.height, 20u);
    EXPECT_EQ(fitted.pixels.size(), 60u * 20 * 4);
}

TEST(ImageDecode, DecodeIntoMatchesDecodeThenFit) {
    // A JPEG decoded at a reduced scale ends at the same size as decoding it whole and fitting.
    const img::RgbaImage picture = gradient(1600, 1000);
    for (const std::string& file : {razad_test::jpeg_file(picture), razad_test::png_file(picture)}) {
        auto whole = img::decode(file);
        ASSERT_TRUE(whole);
        const img::RgbaImage want = img::fit_into(*whole, 512, 512);
        auto direct = img::decode_into(file, 512, 512);
        ASSERT_TRUE(direct) << direct.error();
        ASSERT_EQ(direct->width, want.width);
        ASSERT_EQ(direct->height, want.height);
        for (std::uint32_t y = 10; y < want.height; y += 97)
            for (std::uint32_t x = 10; x < want.width; x += 101)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(*direct, x, y)[c], px(want, x, y)[c], 12);
    }
}

// Large pictures are deflated in several bands whose output grows over many buffer chunks:
// noise (nearly incompressible) and a white page with thin lines both come back exactly.
TEST(ImageEncode, LargePngsInSeveralBandsRoundTrip) {
    img::RgbaImage noise = gradient(2000, 1700);
    std::uint32_t seed = 7;
    for (auto& b : noise.pixels) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    img::RgbaImage page;
    page.width = 2120;
    page.height = 3000;
    page.pixels.assign(std::size_t{page.width} * page.height * 4, 255);
    for (std::uint32_t y = 100; y < page.height; y += 37)
        for (std::uint32_t x = 0; x < page.width; ++x)
            for (int c = 0; c < 3; ++c) page.pixels[(std::size_t{y} * page.width + x) * 4 + c] = static_cast<std::uint8_t>(x % 200);
    for (const img::RgbaImage* picture : {&noise, &page}) {
        auto png = img::encode_png(*picture);
        ASSERT_TRUE(png) << png.error();
        if (picture == &noise) {
            EXPECT_GT(png->size(), std::size_t{8} << 20) << "many output chunks per band";
        }
        auto back = img::decode(*png);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(*back == *picture) << picture->width << " x " << picture->height;
    }
}

// Our PNGs read back pixel-exact through our decoder and through libpng's row reader, which
// checks every chunk and the zlib checksum: noise, flat areas and lines, odd widths, one band
// and several.
TEST(ImageEncode, PngsReadBackExactlyThroughBothReaders) {
    const img::Size sizes[] = {{1, 1}, {3, 5}, {17, 67}, {1001, 333}, {2121, 1503}, {4097, 1201}};
    std::uint32_t seed = 1;
    for (const img::Size size : sizes) {
        const img::RgbaImage picture = razad_test::mixed(size.width, size.height, seed++);
        auto png = img::encode_png(picture);
        ASSERT_TRUE(png) << png.error();
        auto back = img::decode(*png);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(*back == picture) << size.width << " x " << size.height;
        EXPECT_TRUE(razad_test::png_rows(*png) == picture) << size.width << " x " << size.height;
    }
}

TEST(ImageEncode, PngRoundTripsAndRefusesEmptyPictures) {
    const img::RgbaImage picture = gradient(129, 65);
    auto png = img::encode_png(picture);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(img::detect(*png), img::Format::Png);
    auto back = img::decode(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, picture);

    EXPECT_FALSE(img::encode_png(img::RgbaImage{}));
    img::RgbaImage short_pixels = picture;
    short_pixels.pixels.resize(10);
    auto refused = img::encode_png(short_pixels);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "PNG nicht erstellbar: zu wenige Bilddaten");
}
