#include "app/export_/office.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/images.h"

namespace office = veriroz_razad::export_::office;
using razad_shared::rssi::Grade;
using veriroz_razad::report::FloorPicture;

struct EscCase {
    const char* name;
    std::string in;
    std::string out;
};

class OfficeEsc : public testing::TestWithParam<EscCase> {};

TEST_P(OfficeEsc, EscapesMarkupAndDropsControlCharacters) { EXPECT_EQ(office::esc(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OfficeEsc,
    testing::Values(EscCase{"Empty", "", ""}, EscCase{"PlainText", "Küche 1.OG", "Küche 1.OG"},
                    EscCase{"MarkupCharacters", "a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
                    EscCase{"ApostropheAndGreater", "it's > 3", "it&apos;s &gt; 3"},
                    EscCase{"EntityEscapedAgain", "&amp;", "&amp;amp;"},
                    EscCase{"FormFeedDropped", "Seite\fzwei", "Seitezwei"},
                    EscCase{"TabsAndLineBreaksKept", "a\tb\nc\r\nd", "a\tb\nc\r\nd"},
                    EscCase{"ControlCharactersDropped", std::string("x\0y\x01\x1f\x7fz", 7), "xy\x7fz"},
                    EscCase{"NonAsciiKept", "Grundriss · Ø −3 dBm", "Grundriss · Ø −3 dBm"}),
    [](const testing::TestParamInfo<EscCase>& p) { return std::string(p.param.name); });

TEST(OfficeDbm, LevelsAsPlainDecimals) {
    EXPECT_EQ(office::dbm(std::nullopt), "");
    EXPECT_EQ(office::dbm(-71), "-71");
    EXPECT_EQ(office::dbm(0), "0");
    EXPECT_EQ(office::dbm(5), "5");
    EXPECT_EQ(office::dbm(INT32_MIN), "-2147483648");
}

TEST(OfficeGradeFill, OneColourPerGrade) {
    EXPECT_EQ(office::grade_fill(Grade::Excellent), 0xA7F3D0u);
    EXPECT_EQ(office::grade_fill(Grade::Good), 0xD1FAE5u);
    EXPECT_EQ(office::grade_fill(Grade::Marginal), 0xFEF3C7u);
    EXPECT_EQ(office::grade_fill(Grade::Critical), 0xFECACAu);
    EXPECT_EQ(office::grade_fill(Grade::NoValues), 0xF1F5F9u);
    EXPECT_EQ(office::hex(0xA7F3D0), "A7F3D0");
    EXPECT_EQ(office::hex(0xA7F3D0, false), "a7f3d0");
    EXPECT_EQ(office::hex(0x0000FF), "0000FF");
}

TEST(OfficeHeadingColour, GreenForTheDefaultAccentElseTheAccent) {
    EXPECT_EQ(office::heading_colour({0x0F, 0x17, 0x2A}), "047857");
    EXPECT_EQ(office::heading_colour({0x0F, 0x17, 0x2B}), "0F172B");
    EXPECT_EQ(office::heading_colour({0x1A, 0x2B, 0x3C}), "1A2B3C");
    EXPECT_EQ(office::heading_colour({0, 0, 0}), "000000");
}

struct SizeCase {
    const char* name;
    std::uint32_t w, h;
    float box_w, box_h;
    float width_cm, height_cm;
};

class OfficePictureSize : public testing::TestWithParam<SizeCase> {};

TEST_P(OfficePictureSize, FitsTheBoxWithTheAspectKept) {
    const SizeCase& c = GetParam();
    const auto size = office::picture_size(FloorPicture{"x", "", c.w, c.h}, office::Block::Picture{0, c.box_w, c.box_h});
    EXPECT_FLOAT_EQ(size.width_cm, c.width_cm);
    EXPECT_FLOAT_EQ(size.height_cm, c.height_cm);
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficePictureSize,
                         testing::Values(SizeCase{"WideFillsTheWidth", 2000, 1000, 26.7f, 16.0f, 26.7f, 13.35f},
                                         SizeCase{"TallFillsTheHeight", 1000, 2000, 26.7f, 16.0f, 8.0f, 16.0f},
                                         SizeCase{"ExactFit", 600, 200, 6.0f, 2.0f, 6.0f, 2.0f},
                                         SizeCase{"SquareIntoWideBox", 100, 100, 6.0f, 2.0f, 2.0f, 2.0f},
                                         SizeCase{"NoPixels", 0, 0, 6.0f, 2.0f, 2.0f, 2.0f},
                                         SizeCase{"NoWidth", 0, 50, 26.7f, 16.0f, 16.0f / 50.0f, 16.0f},
                                         SizeCase{"NoHeight", 50, 0, 26.7f, 16.0f, 26.7f, 26.7f / 50.0f}),
                         [](const testing::TestParamInfo<SizeCase>& p) { return std::string(p.param.name); });

TEST(OfficePictureSize, ABoxWithoutHeightUsesItsWidth) {
    const auto size = office::picture_size(FloorPicture{"x", "", 100, 50}, office::Block::Picture{0, 6.0f, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_FLOAT_EQ(size.width_cm, 6.0f);
    EXPECT_FLOAT_EQ(size.height_cm, 3.0f);
}

TEST(OfficePicture, ReadsTheSizeAndKeepsTheBytes) {
    const auto image = razad_test::gradient(30, 12);
    for (const std::string& bytes : {razad_test::png_file(image), razad_test::jpeg_file(image),
                                     razad_test::webp_file(image, true)}) {
        const auto picture = office::picture(bytes, "logo");
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->name, "logo");
        EXPECT_EQ(picture->png, bytes);
        EXPECT_EQ(picture->width, 30u);
        EXPECT_EQ(picture->height, 12u);
    }
}

TEST(OfficePicture, UnreadableBytesGiveNone) {
    const std::string png = razad_test::png_file(razad_test::gradient(30, 12));
    EXPECT_FALSE(office::picture("", "logo"));
    EXPECT_FALSE(office::picture("kein Bild", "logo"));
    EXPECT_FALSE(office::picture(png.substr(0, png.size() / 2), "logo"));
    EXPECT_FALSE(office::picture(razad_test::png_bomb(100000, 100000, 2000), "unterschrift"));
}
