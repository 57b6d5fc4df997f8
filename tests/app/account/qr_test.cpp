// The QR code matrix: level M in the smallest version, failure beyond version 40, the painted
// square's geometry, and a painted code read back by a QR reader to the same text.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/account/account.h"
#include "basis/theme.h"
#include "support/headless.h"
#include "support/support.h"

using veriroz_razad::account::QrMatrix;

namespace {

// The rectangles one paint of the matrix adds: the white square first, then the dark modules.
struct Painted {
    ImVec2 min, max;                       // the white square
    std::vector<std::pair<ImVec2, ImVec2>> dark;
};

Painted paint(const QrMatrix& m, float size) {
    Headless gui;
    Painted out;
    gui.frame([&] {
        ImDrawList* d = ImGui::GetWindowDrawList();
        const int before = d->VtxBuffer.Size;
        out.min = ImGui::GetCursorScreenPos();
        m.paint(size);
        out.max = ImGui::GetItemRectMax();
        // Dark modules are plain quads of four vertices in black.
        const ImDrawVert* v = d->VtxBuffer.Data + before;
        const int n = d->VtxBuffer.Size - before;
        for (int i = 0; i < n; ++i) {
            if (v[i].col != IM_COL32(0, 0, 0, 255)) continue;
            ImVec2 lo = v[i].pos, hi = v[i].pos;
            for (int k = 1; k < 4; ++k) {
                lo = {std::min(lo.x, v[i + k].pos.x), std::min(lo.y, v[i + k].pos.y)};
                hi = {std::max(hi.x, v[i + k].pos.x), std::max(hi.y, v[i + k].pos.y)};
            }
            out.dark.emplace_back(lo, hi);
            i += 3;
        }
    });
    return out;
}

// The painted code as a grey PNG: white square, black modules as painted.
void write_png(const Painted& p, const std::filesystem::path& file) {
    const int w = static_cast<int>(std::ceil(p.max.x - p.min.x)) + 20, h = static_cast<int>(std::ceil(p.max.y - p.min.y)) + 20;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h), 255);
    for (auto [lo, hi] : p.dark)
        for (int y = static_cast<int>(lo.y - p.min.y); y < static_cast<int>(hi.y - p.min.y); ++y)
            for (int x = static_cast<int>(lo.x - p.min.x); x < static_cast<int>(hi.x - p.min.x); ++x)
                pixels[static_cast<std::size_t>((y + 10) * w + x + 10)] = 0;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, pixels.data() + static_cast<std::size_t>(y * w));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// What the QR reader of the system reads from the image.
std::string read_back(const std::filesystem::path& file) {
    std::string command = "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + file.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "(zbarimg nicht startbar)";
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int rc = ::pclose(pipe);
    if (rc != 0) return "(zbarimg: " + std::to_string(rc) + ") " + out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST(QrMatrix, SmallestVersionAtLevelM) {
    // Version 1 (21 modules) holds 14 bytes at level M, version 2 (25) 26, version 3 (29) 42.
    struct Case {
        std::size_t bytes;
        std::size_t width;
    } cases[] = {{14, 21}, {15, 25}, {26, 25}, {27, 29}, {42, 29}, {43, 33}, {2331, 177}};
    for (const Case& c : cases) {
        auto m = QrMatrix::create(std::string(c.bytes, 'x'));
        ASSERT_TRUE(m) << c.bytes;
        EXPECT_EQ(m->width, c.width) << c.bytes;
        EXPECT_EQ(m->modules.size(), c.width * c.width);
        // The finder pattern's corner module is dark, the separator beside it light.
        EXPECT_TRUE(m->dark(0, 0));
        EXPECT_FALSE(m->dark(7, 0));
    }
    EXPECT_FALSE(QrMatrix::create(std::string(2332, 'x')));  // beyond version 40 at level M
}

TEST(QrMatrix, PaintedGeometry) {
    auto m = QrMatrix::create(std::string(30, 'x'));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->width, 29u);
    Painted p = paint(*m, 240);
    EXPECT_FLOAT_EQ(p.max.x - p.min.x, 240);
    std::size_t dark = 0;
    for (bool b : m->modules) dark += b;
    ASSERT_EQ(p.dark.size(), dark);
    // m = 240 / 37: the first dark module starts four modules inside and is half a point larger.
    const float module = 240.0f / 37;
    EXPECT_NEAR(p.dark.front().first.x - p.min.x, 4 * module, 1e-3);
    EXPECT_NEAR(p.dark.front().first.y - p.min.y, 4 * module, 1e-3);
    EXPECT_NEAR(p.dark.front().second.x - p.dark.front().first.x, module + 0.5f, 1e-3);
}

// A painted code, read by the system's QR reader, gives back exactly the text.
TEST(QrMatrix, ReadBackByAQrReader) {
    razad_test::TempDir dir;
    for (std::string text : {std::string("https://razad.example.ch/app/pair#t-0AbC_9"),
                             std::string("otpauth://totp/VeRiroz%20Razad:anna?secret=JBSWY3DPEHPK3PXP&issuer=VeRiroz"),
                             std::string("12345678901234567890")}) {
        auto m = QrMatrix::create(text);
        ASSERT_TRUE(m);
        auto file = dir / "qr.png";
        write_png(paint(*m, 240), file);
        EXPECT_EQ(read_back(file), text);
    }
}
