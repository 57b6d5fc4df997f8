/*
 * Checks the report's options and its branding against fixed expectations. The option tests
 * compare the labels with literal German words and require a distinct text from to_text for each
 * varied setting. The brand test runs a table of byte strings through report::Brand and compares
 * which pictures come out, and at what size, with the table.
 */
#include "app/report/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/images.h"

namespace report = veriroz_razad::report;
using razad_shared::model::RepeaterLevel;
using report::ReportHeat;
using report::ReportLines;
using report::ReportOptions;

TEST(ReportOptions, LinesAndHeatHaveTheWindowsLabels) {
    const std::pair<ReportLines, std::string_view> lines[] = {
        {ReportLines::All, "Alle"},     {ReportLines::Short, "Kurz"}, {ReportLines::Chain, "Kette"},
        {ReportLines::Bundle, "Bündel"}, {ReportLines::Tree, "Baum"},  {ReportLines::None, "Aus"},
    };
    for (const auto& [value, text] : lines) EXPECT_EQ(report::label(value), text);
    const std::pair<ReportHeat, std::string_view> heats[] = {
        {ReportHeat::None, "Keine"}, {ReportHeat::Measured, "Messwerte"}, {ReportHeat::Simulated, "Simulation"}};
    for (const auto& [value, text] : heats) EXPECT_EQ(report::label(value), text);
}

TEST(ReportOptions, EveryFieldChangesTheText) {
    const ReportOptions base;
    // Element 0 stays equal to the base, so every variant must differ from the defaults as well as
    // from the others.
    std::vector<ReportOptions> variants(9, base);
    variants[1].scale = 1.5F;
    // The next float above 1, about 1.00000012: a text that rounded the scale to six decimals
    // would read 1.000000 and collide with that of scale 1.
    variants[2].scale = std::nextafter(1.0F, 2.0F);
    variants[3].level = RepeaterLevel::Original;
    variants[4].level = RepeaterLevel::Level2;
    variants[5].lines = ReportLines::Tree;
    variants[6].heat = ReportHeat::Measured;
    variants[7].heat = ReportHeat::Simulated;
    variants[8].bubbles = false;
    std::set<std::string> texts;
    for (const auto& options : variants) texts.insert(report::to_text(options));
    // The set drops duplicates, so two variants sharing a text leave eight entries instead of
    // nine.
    EXPECT_EQ(texts.size(), variants.size());
    // Equal options must give equal texts; a text that varied per object would pass the count
    // above.
    EXPECT_EQ(report::to_text(base), report::to_text(ReportOptions{}));
}

struct BrandCase {
    const char* name;
    std::optional<std::string> logo;
    std::optional<std::string> signature;
    // Width and height expected after decoding; nullopt means the picture is left out, whether no
    // bytes were given or they do not decode.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> logo_size;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> signature_size;
};

TEST(ReportBrand, PicturesAreDecodedFromTheirContentOrLeftOut) {
    const std::string png = razad_test::png_file(razad_test::gradient(40, 20));
    const std::string jpeg = razad_test::jpeg_file(razad_test::gradient(30, 12));
    const BrandCase cases[] = {
        {"neither picture", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"PNG logo, JPEG signature", png, jpeg, std::pair{40U, 20U}, std::pair{30U, 12U}},
        {"JPEG logo", jpeg, std::nullopt, std::pair{30U, 12U}, std::nullopt},
        {"logo bytes that are no picture", std::string("kein Bild"), png, std::nullopt, std::pair{40U, 20U}},
        {"empty bytes", std::string(), std::string(), std::nullopt, std::nullopt},
        {"a cut-off PNG", png.substr(0, png.size() / 2), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        veriroz_razad::branding::ReportHead head;
        head.company = "Muster AG";
        head.logo = t.logo;
        head.signature_image = t.signature;
        const report::Brand brand(head);
        // Same address, so the brand refers to the caller's head without copying it, and the head
        // must outlive the brand.
        EXPECT_EQ(&brand.head, &head);
        // ASSERT rather than EXPECT, because the size check below dereferences the optional.
        ASSERT_EQ(brand.logo.has_value(), t.logo_size.has_value());
        if (t.logo_size) {
            EXPECT_EQ(std::pair(brand.logo->width, brand.logo->height), *t.logo_size);
        }
        ASSERT_EQ(brand.signature_image.has_value(), t.signature_size.has_value());
        if (t.signature_size) {
            EXPECT_EQ(std::pair(brand.signature_image->width, brand.signature_image->height), *t.signature_size);
        }
    }
}
