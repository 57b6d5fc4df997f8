// The report's heat image, its pictures reduced for print and placed in boxes, and the two
// preparation caches that keep plans and heat images between report runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/report/images.h"
#include "app/report/report_prep.h"
#include "app/report/report_test_project.h"
#include "support/clock.h"
#include "support/images.h"
#include "support/support.h"

namespace report = veriroz_razad::report;
namespace prep = veriroz_razad::report_prep;
namespace model = razad_shared::model;
namespace img = razad_basis::image;
using namespace std::chrono_literals;
using report_test::measured;
using report_test::origin;

namespace {

// The heat image with the built-in wall types.
class HeatImage : public ::testing::Test {
protected:
    const std::vector<razad_shared::walltype::WallType> types = razad_shared::walltype::builtin_wall_types();

    static report::ReportOptions heat(report::ReportHeat mode) {
        report::ReportOptions o;
        o.heat = mode;
        return o;
    }
    // Two origins on the first floor with three measured points each.
    static model::Project project() {
        model::Project p;
        p.floors = {report_test::floor("eg", "Erdgeschoss"), report_test::floor("og", "Obergeschoss")};
        p.points = {origin("o1", 0.2, 0.3), origin("o2", 0.8, 0.6),
                    measured("m1", 0.3, 0.3, {{"o1", -55}}), measured("m2", 0.5, 0.4, {{"o1", -70}, {"o2", -66}}),
                    measured("m3", 0.7, 0.8, {{"o2", -61}}), measured("m4", 0.1, 0.9, {{"o1", -83}})};
        return p;
    }
    static std::size_t clear_pixels(const img::RgbaImage& image) {
        std::size_t n = 0;
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) n += image.pixels[i] == 0;
        return n;
    }
};

img::RgbaImage sized(std::uint32_t w, std::uint32_t h) {
    img::RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(std::size_t{w} * h * 4, 255);
    return image;
}

}  // namespace

TEST_F(HeatImage, RowsFollowThePlansProportions) {
    struct Case {
        std::optional<std::pair<std::uint32_t, std::uint32_t>> plan;
        std::uint32_t rows;
    } cases[] = {{{{1000, 50}}, 10}, {{{500, 2000}}, 400}, {std::nullopt, 100}, {{{1600, 1000}}, 100},
                 {{{1000, 1003}}, 160}, {{{640, 2}}, 10}, {{{1000, 1}}, 10}};
    const model::Project p = project();
    for (const Case& c : cases) {
        const img::RgbaImage plan = c.plan ? sized(c.plan->first, c.plan->second) : img::RgbaImage{};
        for (report::ReportHeat mode : {report::ReportHeat::Measured, report::ReportHeat::Simulated}) {
            const auto image = report::heat_image(p, "eg", "eg", heat(mode), c.plan ? &plan : nullptr, types);
            ASSERT_TRUE(image) << c.rows;
            EXPECT_EQ(image->width, 160u);
            EXPECT_EQ(image->height, c.rows);
            ASSERT_EQ(image->pixels.size(), 160u * c.rows * 4);
            // Cells with a value are coloured at the opacity 120 of 255 (more on the iso lines); the
            // clear ones are (0, 0, 0, 0).
            std::size_t at_120 = 0;
            for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
                at_120 += image->pixels[i + 3] == 120;
                if (image->pixels[i + 3] == 0) {
                    ASSERT_EQ(image->pixels[i] | image->pixels[i + 1] | image->pixels[i + 2], 0);
                }
            }
            EXPECT_GT(at_120, image->pixels.size() / 8);
        }
    }
}

TEST_F(HeatImage, NoneWithoutHeatOriginsOrValues) {
    model::Project p = project();
    // No heat wanted.
    EXPECT_FALSE(report::heat_image(p, "eg", "eg", heat(report::ReportHeat::None), nullptr, types));
    // The measured points' origins stand on another floor: no origin here.
    model::Project moved = p;
    for (model::MeasurementPoint& q : moved.points)
        if (q.kind == model::PointKind::Origin) q.floor_id = "og";
    EXPECT_FALSE(report::heat_image(moved, "eg", "eg", heat(report::ReportHeat::Measured), nullptr, types));
    // A zone over the whole plan takes every value.
    model::Project zoned = p;
    zoned.zones.push_back({"z", 1.0, 1.0, 0.0, 0.0, std::nullopt});
    EXPECT_FALSE(report::heat_image(zoned, "eg", "eg", heat(report::ReportHeat::Measured), nullptr, types));
    EXPECT_FALSE(report::heat_image(zoned, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, types));
}

TEST_F(HeatImage, IgnoreZonesClearTheCellsWhoseCentreTheyHold) {
    model::Project p = project();
    const auto whole = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, types);
    ASSERT_TRUE(whole);
    EXPECT_EQ(clear_pixels(*whole), 0u);
    // The left half up to the centre of column 79 (x = 79.5 / 160), corners given the other way round.
    p.zones.push_back({"z", 79.5 / 160, 1.0, 0.0, 0.0, "eg"});
    // A zone of another floor changes nothing here.
    p.zones.push_back({"z2", 0.5, 0.0, 1.0, 1.0, "og"});
    const auto half = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, types);
    ASSERT_TRUE(half);
    for (std::uint32_t row = 0; row < half->height; ++row)
        for (std::uint32_t col = 0; col < 160; ++col) {
            const std::uint8_t* px = half->pixels.data() + (std::size_t{row} * 160 + col) * 4;
            if (col <= 79) ASSERT_EQ(px[0] | px[1] | px[2] | px[3], 0) << col;
            else ASSERT_GE(px[3], 120) << col;
        }
}

TEST_F(HeatImage, ElementsWithoutFloorCountForTheFirstFloorOnly) {
    model::Project p = project();
    // The same origins and points once more on the upper floor, and a zone without floor.
    for (model::MeasurementPoint q : project().points) {
        q.id += "-og";
        q.floor_id = "og";
        for (model::Measurement& m : q.measurements) *m.origin_id += "-og";
        p.points.push_back(q);
    }
    p.zones.push_back({"z", 0.0, 0.0, 1.0, 1.0, std::nullopt});
    EXPECT_FALSE(report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Measured), nullptr, types));
    EXPECT_TRUE(report::heat_image(p, "og", "eg", heat(report::ReportHeat::Measured), nullptr, types));
}

TEST_F(HeatImage, TheLevelChoosesTheValuesAndWallsWeaken) {
    model::Project p = project();
    const auto best = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Measured), nullptr, types);
    // Nothing measured over a first repeater level: no samples, so no fitted origin and no value.
    report::ReportOptions l1 = heat(report::ReportHeat::Measured);
    l1.level = model::RepeaterLevel::Level1;
    EXPECT_FALSE(report::heat_image(p, "eg", "eg", l1, nullptr, types));
    // A concrete wall across the floor between the origins changes the simulated picture.
    const auto open = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, types);
    model::Wall wall;
    wall.id = "w";
    wall.x1 = 0.5, wall.y1 = 0.0, wall.x2 = 0.5, wall.y2 = 1.0;
    wall.material = model::WallMaterial::Concrete;
    p.walls.push_back(wall);
    const auto walled = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, types);
    ASSERT_TRUE(best && open && walled);
    EXPECT_NE(open->pixels, walled->pixels);
}

TEST_F(HeatImage, WallsWeakenByTheAttenuationOfTheLibraryGiven) {
    model::Project p = project();
    model::Wall wall;
    wall.id = "w";
    wall.x1 = 0.5, wall.y1 = 0.0, wall.x2 = 0.5, wall.y2 = 1.0;
    wall.material = model::WallMaterial::Concrete;
    p.walls.push_back(wall);
    razad_shared::walltype::WallType stronger =
        *std::find_if(types.begin(), types.end(), [](const auto& t) { return t.id == "sia-beton"; });
    stronger.attenuation_db += 10;
    const std::vector<razad_shared::walltype::WallType> company = razad_shared::walltype::library({&stronger, 1});
    const auto standard = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, types);
    const auto own = report::heat_image(p, "eg", "eg", heat(report::ReportHeat::Simulated), nullptr, company);
    ASSERT_TRUE(standard && own);
    EXPECT_NE(standard->pixels, own->pixels);
}

TEST(ReportImages, FitForPrintBoundsTheVisiblePartTo2800Pixels) {
    struct Case {
        std::uint32_t w, h;
        std::optional<model::Crop> crop;
        std::uint32_t ew, eh;
    } cases[] = {
        {6000, 4000, std::nullopt, 2800, 1867},
        {4000, 3000, model::Crop{0.25, 0.25, 0.75, 0.75}, 4000, 3000},  // m = 2000: unchanged
        {2800, 100, std::nullopt, 2800, 100},
        {2801, 100, std::nullopt, 2800, 100},
        {8000, 2000, model::Crop{0.5, 0.0, 0.0, 1.0}, 5600, 1400},  // corners either way: 4000 visible
        {100, 9000, std::nullopt, 31, 2800},
        {20000, 10, std::nullopt, 2800, 1},
    };
    for (const Case& c : cases) {
        const img::RgbaImage out = report::fit_for_print(sized(c.w, c.h), c.crop);
        EXPECT_EQ(out.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(out.height, c.eh) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixels.size(), std::size_t{c.ew} * c.eh * 4);
    }
}

TEST(ReportPrepCache, RememberReplacesEqualKeysAndDropsTheOldest) {
    prep::Cache<int> cache;
    for (int k = 1; k <= 12; ++k) prep::remember(cache, static_cast<std::uint64_t>(k), k * 10);
    ASSERT_EQ(cache.entries.size(), 12u);
    // The same key again moves to the end with its new value, nothing is dropped.
    prep::remember(cache, 5, 55);
    ASSERT_EQ(cache.entries.size(), 12u);
    EXPECT_EQ(cache.entries.back(), (std::pair<std::uint64_t, int>{5, 55}));
    EXPECT_EQ(cache.find(5), 55);
    // A thirteenth key drops the oldest.
    prep::remember(cache, 13, 130);
    ASSERT_EQ(cache.entries.size(), 12u);
    EXPECT_EQ(cache.find(1), std::nullopt);
    EXPECT_EQ(cache.find(2), 20);
    EXPECT_EQ(cache.entries.front().first, 2u);
    // Looking up does not refresh: the next new key drops key 2.
    prep::remember(cache, 14, 140);
    EXPECT_EQ(cache.find(2), std::nullopt);
}

namespace {

// Counts the decodes of the plan cache by the step list: every step lasts one tick of 0.7 s.
class PlanCache : public ::testing::Test {
protected:
    razad_test::StepClock clock{700ms};
    void SetUp() override {
        prep::set_step_clock(&clock);
        (void)prep::take_times();
    }
    void TearDown() override { prep::set_step_clock(nullptr); }

    // The number of decodes since the last call.
    static int decodes() {
        const std::string times = prep::take_times();
        const auto at = times.find("Plan dekodieren ");
        if (at == std::string::npos) return 0;
        const double seconds = std::stod(times.substr(at + 16, 3).replace(1, 1, "."));
        return static_cast<int>(std::lround(seconds / 0.7));
    }
    // A plan file of its own for every test and seed.
    static std::string plan_file(std::uint32_t seed, std::uint32_t w = 64, std::uint32_t h = 40) {
        return razad_test::png_file(razad_test::mixed(w, h, seed * 7919 + 13));
    }
};

}  // namespace

TEST_F(PlanCache, SameBytesAndCropDecodeOnce) {
    const std::string bytes = plan_file(1);
    const model::Crop crop{0.1, 0.2, 0.6, 0.9};
    const auto first = prep::plan(bytes, crop);
    ASSERT_TRUE(first);
    EXPECT_EQ(decodes(), 1);
    EXPECT_EQ(prep::plan(bytes, crop), first);
    EXPECT_EQ(decodes(), 0);
    // A crop that differs in one value, or none at all, prepares afresh.
    const auto other = prep::plan(bytes, model::Crop{0.1, 0.2, 0.6, 0.9000001});
    EXPECT_NE(other, first);
    EXPECT_EQ(prep::plan(bytes, std::nullopt), prep::plan(bytes, std::nullopt));
    EXPECT_EQ(decodes(), 2);
    // The whole plan is kept; the JPEG holds the visible part.
    EXPECT_EQ(first->image.width, 64u);
    EXPECT_EQ(first->image.height, 40u);
    ASSERT_TRUE(first->jpeg);
    const auto part = img::decode(*first->jpeg);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width, 32u);   // round(0.5 × 64)
    EXPECT_EQ(part->height, 28u);  // round(0.7 × 40)
}

TEST_F(PlanCache, ThirteenthPlanEvictsTheFirst) {
    std::vector<std::string> files;
    for (std::uint32_t k = 0; k < 13; ++k) files.push_back(plan_file(100 + k, 8, 8));
    for (const std::string& f : files) ASSERT_TRUE(prep::plan(f, std::nullopt));
    EXPECT_EQ(decodes(), 13);
    EXPECT_LE(prep::PLANS.entries.size(), 12u);
    for (std::size_t k = 1; k < 13; ++k) ASSERT_TRUE(prep::plan(files[k], std::nullopt));
    EXPECT_EQ(decodes(), 0);
    ASSERT_TRUE(prep::plan(files[0], std::nullopt));
    EXPECT_EQ(decodes(), 1);
}

TEST_F(PlanCache, UndecodableBytesAreNeverKept) {
    const std::string kept = plan_file(200);
    ASSERT_TRUE(prep::plan(kept, std::nullopt));
    (void)decodes();
    const auto before = prep::PLANS.entries;
    EXPECT_FALSE(prep::plan("kein Bild", std::nullopt));
    EXPECT_FALSE(prep::plan("kein Bild", std::nullopt));
    EXPECT_EQ(decodes(), 2);
    EXPECT_EQ(prep::PLANS.entries, before);
}

TEST_F(PlanCache, JpegIsTheVisiblePartFlattenedOntoWhite) {
    // Left half transparent black, right half opaque dark blue.
    img::RgbaImage picture = sized(60, 30);
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 60; ++x) {
            std::uint8_t* p = picture.pixels.data() + (std::size_t{y} * 60 + x) * 4;
            if (x < 30) p[0] = p[1] = p[2] = p[3] = 0;
            else p[0] = 20, p[1] = 40, p[2] = 120, p[3] = 255;
        }
    const std::string bytes = razad_test::png_file(picture);
    struct Case {
        std::optional<model::Crop> crop;
        std::uint32_t w, h;
    } cases[] = {
        {std::nullopt, 60, 30},
        {model::Crop{0.0, 0.0, 0.5, 1.0}, 30, 30},
        {model::Crop{0.4, 0.0, 0.41, 1.0}, 1, 30},     // narrower than 0.02: 0.02 × 60 = 1.2 → 1
        {model::Crop{0.9, 0.5, 1.5, 1.5}, 6, 15},      // beyond the image: cut at its border
    };
    for (const Case& c : cases) {
        const auto prepared = prep::plan(bytes, c.crop);
        ASSERT_TRUE(prepared && prepared->jpeg);
        const auto jpeg = img::decode(*prepared->jpeg);
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(jpeg->width, c.w);
        EXPECT_EQ(jpeg->height, c.h);
    }
    const auto whole = img::decode(*prep::plan(bytes, std::nullopt)->jpeg);
    const std::uint8_t* left = whole->pixels.data() + (std::size_t{15} * 60 + 5) * 4;
    const std::uint8_t* right = whole->pixels.data() + (std::size_t{15} * 60 + 50) * 4;
    for (int ch = 0; ch < 3; ++ch) EXPECT_GE(left[ch], 250) << ch;
    EXPECT_NEAR(right[0], 20, 6);
    EXPECT_NEAR(right[1], 40, 6);
    EXPECT_NEAR(right[2], 120, 6);
}

TEST(ReportPrepCache, HeatImagesAreComputedOncePerProjectFloorOptionsPlanSizeAndWallTypes) {
    const std::vector<razad_shared::walltype::WallType> kTypes = razad_shared::walltype::builtin_wall_types();
    model::Project project;
    project.points = {origin("o1", 0.2, 0.2), measured("m1", 0.6, 0.4, {{"o1", -70}})};
    report::ReportOptions options;
    options.heat = report::ReportHeat::Measured;
    int computed = 0;
    // The computation gives nothing: that result is kept as well.
    const auto none = [&]() -> std::optional<img::RgbaImage> {
        ++computed;
        return std::nullopt;
    };
    const std::pair<std::uint32_t, std::uint32_t> size{800, 600};
    EXPECT_EQ(prep::heat(project, "eg", options, size, kTypes, none), nullptr);
    EXPECT_EQ(prep::heat(project, "eg", options, size, kTypes, none), nullptr);
    EXPECT_EQ(computed, 1);

    const auto image = [&]() -> std::optional<img::RgbaImage> {
        ++computed;
        return sized(160, 100);
    };
    // Every input of the key computes anew: a measured value, the floor, an option, the plan size.
    model::Project changed = project;
    changed.points[1].measurements[0].manual[0] = -71;
    report::ReportOptions bubbles_off = options;
    bubbles_off.bubbles = false;
    computed = 0;
    const report::HeatImage first = prep::heat(changed, "eg", options, size, kTypes, image);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->height, 100u);
    EXPECT_EQ(prep::heat(changed, "eg", options, size, kTypes, image), first);
    EXPECT_EQ(computed, 1);
    EXPECT_TRUE(prep::heat(changed, "og", options, size, kTypes, image));
    EXPECT_TRUE(prep::heat(changed, "eg", bubbles_off, size, kTypes, image));
    EXPECT_TRUE(prep::heat(changed, "eg", options, std::pair<std::uint32_t, std::uint32_t>{800, 601}, kTypes, image));
    EXPECT_TRUE(prep::heat(changed, "eg", options, std::nullopt, kTypes, image));
    // A company's attenuation for concrete.
    razad_shared::walltype::WallType concrete = *std::find_if(
        kTypes.begin(), kTypes.end(), [](const auto& t) { return t.id == "sia-beton"; });
    concrete.attenuation_db += 5;
    concrete.builtin = false;
    EXPECT_TRUE(prep::heat(changed, "eg", options, size, razad_shared::walltype::library({&concrete, 1}), image));
    EXPECT_EQ(computed, 6);
    // The first result is still there.
    EXPECT_EQ(prep::heat(changed, "eg", options, size, kTypes, image), first);
    EXPECT_EQ(computed, 6);
}
