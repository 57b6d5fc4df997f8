// The editor's coverage analysis: when it runs, what it computes from the shown floor, the
// background passes, the heat picture, the slope report, ignore zones and the level colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <imgui_internal.h>
#include <random>
#include <thread>

#include "../editor/editor.h"
#include "basis/image.h"
#include "basis/settings.h"
#include "basis/texture.h"
#include "basis/theme.h"
#include "planer/analysis/analysis.h"
#include "planer/analysis/legend.h"
#include "planer/editor/lib.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shared/model_share.h"
#include "shared/walllearn.h"
#include "support/headless.h"

namespace razad_test {
namespace {

using namespace razad_planer;
namespace hm = razad_planer::heatmap;
using model::RepeaterLevel;

model::MeasurementPoint origin_on(std::string floor, std::string id, double x, double y) {
    model::MeasurementPoint p = point_on(std::move(floor), std::move(id), x, y);
    p.kind = model::PointKind::Origin;
    return p;
}

// A measuring point with one manual value per origin.
model::MeasurementPoint measured(std::string floor, std::string id, double x, double y,
                                 std::vector<std::pair<std::string, std::int32_t>> values) {
    model::MeasurementPoint p = point_on(std::move(floor), std::move(id), x, y);
    for (auto& [origin, dbm] : values) {
        model::Measurement m;
        m.origin_id = origin;
        m.set_manual(RepeaterLevel::Original, dbm);
        p.measurements.push_back(std::move(m));
    }
    p.update_best();
    return p;
}

class AnalysisTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        uploader = std::make_shared<razad_basis::texture::FakeUploader>();
        razad_basis::texture::install(uploader);
        model::Project p = project();
        p.floors[0].width_m = 30;
        ed->load_project(p);
        ed->switch_floor("f1");
        ed->plan_size = {1000, 600};
        *ed->experimental = {};
    }
    void TearDown() override { razad_basis::texture::install(nullptr); }

    // Runs frames until the analysis thread has ended and its pictures are taken over.
    void settle() {
        ed->update_analysis();
        for (int i = 0; i < 2000 && ed->analysis && ed->analysis->refining(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ed->update_analysis();
        }
    }

    std::shared_ptr<razad_basis::texture::FakeUploader> uploader;
};

TEST_F(AnalysisTest, GateAndCompareOnly) {
    ed->points = std::vector{origin_on("f1", "o1", 0.1, 0.5), measured("f1", "m1", 0.5, 0.5, {{"o1", -70}})};
    ed->update_analysis();
    EXPECT_FALSE(ed->analysis);  // every switch off
    ed->experimental->compare = true;
    ed->experimental->visible = false;
    ed->update_analysis();
    EXPECT_FALSE(ed->analysis);
    ed->experimental->visible = true;
    ed->update_analysis();
    ASSERT_TRUE(ed->analysis);
    EXPECT_FALSE(ed->analysis->refining());  // no job: no picture
    EXPECT_FALSE(ed->analysis->texture);
    ASSERT_EQ(ed->analysis->compare_marks.size(), 1u);
    EXPECT_NEAR(ed->analysis->compare_marks[0].delta, 0, 1e-9);  // one sample: the fit passes through it
    EXPECT_EQ(ed->analysis->compare_marks[0].colour, (std::array<std::uint8_t, 4>{37, 99, 235, 255}));
    ed->experimental->compare = false;
    ed->update_analysis();
    EXPECT_FALSE(ed->analysis);
}

TEST_F(AnalysisTest, HeatPictureArrivesAndFollowsEdits) {
    ed->points = std::vector{origin_on("f1", "o1", 0.1, 0.5), measured("f1", "m1", 0.5, 0.5, {{"o1", -70}}),
                             measured("f1", "m2", 0.9, 0.5, {{"o1", -85}})};
    ed->experimental->heatmap = true;
    settle();
    ASSERT_TRUE(ed->analysis);
    ASSERT_TRUE(ed->analysis->texture);
    EXPECT_EQ(uploader->last_size.width, 480u);
    EXPECT_EQ(uploader->last_size.height, 3u * 96u);  // 600 / 1000 × 160 rows
    ASSERT_TRUE(ed->analysis->grid);
    EXPECT_EQ(ed->analysis->grid->rows, 96u);
    EXPECT_EQ(ed->analysis->iso_lines.size(), 6u);
    ASSERT_TRUE(ed->analysis->slope);
    const std::uint64_t content = ed->analysis->key.content;

    // Renaming a point does not recompute; moving one does.
    ed->points.edit(1).label = "anders";
    ed->update_analysis();
    EXPECT_EQ(ed->analysis->key.content, content);
    // During a drag the old analysis stays; after it the new one keeps the picture until its pass.
    ed->drag.kind = Drag::Kind::Point;
    ed->points.edit(1).x = 0.6;
    ed->update_analysis();
    EXPECT_EQ(ed->analysis->key.content, content);
    ed->drag = {};
    ed->update_analysis();
    EXPECT_NE(ed->analysis->key.content, content);
    EXPECT_TRUE(ed->analysis->texture);
    settle();
    EXPECT_FALSE(ed->analysis->refining());

    // Another floor drops the picture at once.
    ed->switch_floor("f2");
    ed->update_analysis();
    EXPECT_FALSE(ed->analysis->texture);
}

TEST_F(AnalysisTest, OnePassBelow25WallsTwoFrom25) {
    ed->points = std::vector{origin_on("f1", "o1", 0.05, 0.05), measured("f1", "m1", 0.5, 0.5, {{"o1", -70}})};
    ed->experimental->heatmap = true;
    for (int n : {24, 25}) {
        std::vector<model::Wall> walls;
        for (int i = 0; i < n; ++i) walls.push_back(wall_on("f1", 0.02 * i, 0.9, 0.02 * i + 0.015, 0.95));
        ed->walls = walls;
        const int before = uploader->uploads;
        settle();
        EXPECT_EQ(uploader->uploads - before, n == 24 ? 1 : 2) << n;
    }
}

TEST_F(AnalysisTest, SlopeDefaultAndSlopeReport) {
    // Manual values are kept at −40 dBm at most: two equal levels at −40 measure nothing.
    ed->points = std::vector{origin_on("f1", "o1", 0.0, 0.5), measured("f1", "m1", 0.2, 0.5, {{"o1", -30}}),
                             measured("f1", "m2", 0.4, 0.5, {{"o1", -20}})};
    ed->experimental->compare = true;
    ed->update_analysis();
    ASSERT_TRUE(ed->analysis);
    EXPECT_FALSE(ed->analysis->slope);
    // Without a server default: 45 dB per plan width; l0 = −26.5, the first delta −40 − (−26.5 − 9).
    EXPECT_NEAR(ed->analysis->compare_marks[0].delta, -4.5, 1e-9);
    // With 2 dB/m on a 30 m floor: 60 dB per plan width; l0 = −22, the first delta −40 − (−22 − 12).
    ed->slope_default = 2.0;
    ed->selected_hint = 3;  // any key change recomputes
    ed->update_analysis();
    EXPECT_NEAR(ed->analysis->compare_marks[0].delta, -6, 1e-9);
    EXPECT_FALSE(ed->take_slope_report());  // no measured slope

    // A measured slope of 60 dB per plan width from three samples: 2.0 dB/m, reported once.
    ed->points = std::vector{origin_on("f1", "o1", 0.0, 0.5), measured("f1", "m1", 0.2, 0.5, {{"o1", -52}}),
                             measured("f1", "m2", 0.4, 0.5, {{"o1", -64}}), measured("f1", "m3", 0.6, 0.5, {{"o1", -76}})};
    ed->update_analysis();
    ASSERT_TRUE(ed->analysis->slope);
    EXPECT_NEAR(*ed->analysis->slope, 60, 1e-9);
    const std::optional<model::SlopeReport> r = ed->take_slope_report();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->floor_id, "f1");
    EXPECT_NEAR(r->db_per_m, 2.0, 1e-12);
    EXPECT_EQ(r->samples, 3u);
    EXPECT_FALSE(ed->take_slope_report());
    // Out of range: 0.04 and 21 dB per metre are never reported.
    for (double width : {1500.0, 60.0 / 21}) {
        ed->floors[0].width_m = width;
        EXPECT_FALSE(ed->take_slope_report()) << width;
    }
    // Two samples are too few.
    ed->floors[0].width_m = 30;
    ed->points = std::vector{origin_on("f1", "o1", 0.0, 0.5), measured("f1", "m1", 0.2, 0.5, {{"o1", -52}}),
                             measured("f1", "m2", 0.4, 0.5, {{"o1", -64}})};
    ed->update_analysis();
    EXPECT_FALSE(ed->take_slope_report());
}

TEST_F(AnalysisTest, WallReportOncePerShownChange) {
    using razad_shared::walllearn::WallLearned;
    EXPECT_FALSE(ed->take_wall_report());  // no analysis
    ed->points = std::vector{origin_on("f1", "o1", 0.0, 0.5), measured("f1", "m1", 0.2, 0.5, {{"o1", -52}})};
    ed->experimental->compare = true;
    ed->update_analysis();
    ASSERT_TRUE(ed->analysis);
    ed->analysis->learned.clear();
    EXPECT_FALSE(ed->take_wall_report());  // nothing learned

    ed->analysis->learned = {WallLearned{"sia-beton", 12.34, 25}};
    const std::optional<razad_shared::walllearn::WallReport> first = ed->take_wall_report();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->floor_id, "f1");
    EXPECT_EQ(first->list, ed->analysis->learned);
    EXPECT_EQ(ed->wall_report_key, "f1:sia-beton=12.3/25");
    // What changes the report: the shown value, the sample count, the set of types.
    struct Case {
        std::vector<WallLearned> learned;
        bool reported;
    } cases[] = {
        {{{"sia-beton", 12.34, 25}}, false},
        {{{"sia-beton", 12.31, 25}}, false},  // same at one decimal
        {{{"sia-beton", 12.36, 25}}, true},
        {{{"sia-beton", 12.36, 26}}, true},
        {{{"sia-beton", 12.36, 26}, {"sia-holz", 4.0, 3}}, true},
        {{{"sia-beton", 12.36, 26}, {"sia-holz", 4.0, 3}}, false},
    };
    for (const Case& c : cases) {
        ed->analysis->learned = c.learned;
        EXPECT_EQ(ed->take_wall_report().has_value(), c.reported) << *ed->wall_report_key;
    }
    EXPECT_EQ(ed->wall_report_key, "f1:sia-beton=12.4/26,sia-holz=4.0/3");

    // The learned values of one type: of this floor and of all projects.
    ed->wall_learned_all = {WallLearned{"sia-holz", 5.5, 40}};
    auto [here, all] = ed->learned_of("sia-holz");
    ASSERT_TRUE(here && all);
    EXPECT_EQ(here->db, 4.0);
    EXPECT_EQ(all->samples, 40u);
    auto [none_here, none_all] = ed->learned_of("sia-beton ");
    EXPECT_FALSE(none_here || none_all);
}

TEST_F(AnalysisTest, HintsSkipPointsInIgnoreZones) {
    ed->points = std::vector{measured("f1", "g", 0.1, 0.5, {{"", -60}}), measured("f1", "w1", 0.9, 0.5, {{"", -95}}),
                             measured("f1", "w2", 0.5, 0.1, {{"", -95}})};
    ed->experimental->repeater = true;
    ed->update_analysis();
    ASSERT_TRUE(ed->analysis);
    EXPECT_EQ(ed->analysis->hints.size(), 2u);
    ed->zones = {zone_on("f1", 0.85, 0.45, 0.95, 0.55)};
    ed->update_analysis();
    ASSERT_EQ(ed->analysis->hints.size(), 1u);
    EXPECT_EQ(ed->analysis->hint_targets[0], (std::array<double, 2>{0.5, 0.1}));
}

TEST_F(AnalysisTest, OtherFloorSources) {
    model::Project p = project();
    p.floors = {floor_of("a", "A"), floor_of("b", "B"), floor_of("c", "C"), floor_of("d", "D")};
    ed->load_project(p);
    ed->points = std::vector{origin_on("a", "oa", 0.1, 0.1), origin_on("b", "ob", 0.2, 0.2),
                             origin_on("c", "oc", 0.3, 0.3), origin_on("d", "od", 0.4, 0.4)};
    const std::vector<hm::SourceModel> s = ed->other_floor_sources(0, -40, 50);
    ASSERT_EQ(s.size(), 2u);  // b and c; a is the floor itself, d three floors away
    EXPECT_EQ(s[0], (hm::SourceModel{{0.2, 0.2}, {-55, 50}}));
    EXPECT_EQ(s[1], (hm::SourceModel{{0.3, 0.3}, {-70, 50}}));
    EXPECT_TRUE(ed->other_floor_sources(9, -40, 50).empty());
}

TEST(AnalysisGrid, RowsAndSaturation) {
    EXPECT_EQ(analysis::grid_rows(50.0 / 1000), 10u);
    EXPECT_EQ(analysis::grid_rows(5000.0 / 1000), 400u);
    EXPECT_EQ(analysis::grid_rows(0.6), 96u);
    EXPECT_EQ(analysis::grid_rows(std::nan("")), 10u);
    EXPECT_EQ(analysis::saturate_u32(-3), 0u);
    EXPECT_EQ(analysis::saturate_u32(1e12), 4294967295u);
    EXPECT_EQ(analysis::saturate_u32(1279.9), 1279u);
}

TEST(AnalysisGrid, StoppedRunGivesNothing) {
    const std::vector<hm::SourceModel> s{{{0.5, 0.5}, {-40, 50}}};
    EXPECT_TRUE(hm::sim_grid(s, {}, 160, 96, 0.6, hm::kNoLimit, [] { return true; }).empty());
}

// --- Heat image ---

TEST(HeatImage, SizesUniformityAndMask) {
    const analysis::Refinement r = analysis::heat_image(hm::Grid(160 * 10, -70.0f), 10, {}, -85);
    EXPECT_EQ(r.picture.width, 480u);
    EXPECT_EQ(r.picture.height, 30u);
    EXPECT_EQ(r.grid.size(), 1600u);
    for (std::size_t i = 0; i < r.picture.pixels.size(); i += 4)
        ASSERT_EQ(std::vector(r.picture.pixels.begin() + i, r.picture.pixels.begin() + i + 4),
                  std::vector(r.picture.pixels.begin(), r.picture.pixels.begin() + 4));
    // A single present cell keeps its value over its 3 × 3 pixels.
    hm::Grid one(1600);
    one[5 * 160 + 7] = -60;
    const analysis::Refinement s = analysis::heat_image(one, 10, {}, -85);
    std::size_t opaque = 0;
    for (std::size_t i = 3; i < s.picture.pixels.size(); i += 4) opaque += s.picture.pixels[i] != 0;
    EXPECT_EQ(opaque, 9u);
    EXPECT_NE(s.picture.pixels[(16 * 480 + 22) * 4 + 3], 0);
    // A cell centre on a zone's edge is masked in the grid and transparent in the picture.
    const std::vector<model::IgnoreZone> z{zone_on(std::nullopt, 0.0, 0.0, 7.5 / 160, 0.55)};
    const analysis::Refinement m = analysis::heat_image(hm::Grid(1600, -70.0f), 10, z, -85);
    EXPECT_FALSE(m.grid[5 * 160 + 7]);
    EXPECT_TRUE(m.grid[5 * 160 + 8]);
    EXPECT_EQ(m.picture.pixels[(16 * 480 + 22) * 4 + 3], 0);
}

// A small fixture floor through the whole chain, compared with the stored picture within one level
// per channel. RAZAD_UPDATE_GOLDEN=1 writes the picture anew.
TEST(HeatImage, GoldenFixtureFloor) {
    const double aspect = 0.625;
    const std::vector<hm::WallSeg> walls{{0.5, 0.0, 0.5, 0.45, 12, 5}, {0.5, 0.6, 0.5, 1.0, 12, 5},
                                         {0.0, 0.5, 0.35, 0.5, 3, 10}, {0.7, 0.3, 0.95, 0.3, 8, 7}};
    const std::vector<hm::Source> origins{{0.2, 0.25}, {0.8, 0.75}};
    const std::vector<hm::Sample> samples{{0, 0.3, 0.3, -58},  {0, 0.45, 0.2, -66}, {0, 0.2, 0.8, -79},
                                          {1, 0.7, 0.8, -57},  {1, 0.6, 0.2, -83},  {1, 0.9, 0.2, -77},
                                          {0, 0.75, 0.55, -88}};
    const std::vector<hm::OriginData> data = hm::origin_data(origins, samples, walls, aspect, std::nullopt);
    const std::size_t rows = analysis::grid_rows(aspect);
    const hm::Grid grid = hm::measured_grid(data, walls, 160, rows, aspect, 0.08, hm::kNoLimit);
    const std::vector<model::IgnoreZone> zones{zone_on(std::nullopt, 0.05, 0.8, 0.2, 0.95)};
    const analysis::Refinement r = analysis::heat_image(grid, rows, zones, -85);
    const std::filesystem::path golden = std::filesystem::path(RAZAD_TEST_SOURCE) / "tests/planer/analysis/golden_heat.png";
    if (std::getenv("RAZAD_UPDATE_GOLDEN")) {
        ASSERT_TRUE(razad_platform::write_file_atomic(golden, *razad_basis::image::encode_png(r.picture)));
    }
    const auto bytes = razad_platform::read_file(golden);
    ASSERT_TRUE(bytes) << golden;
    const auto want = razad_basis::image::decode(*bytes);
    ASSERT_TRUE(want);
    ASSERT_EQ(want->width, r.picture.width);
    ASSERT_EQ(want->height, r.picture.height);
    std::size_t off = 0;
    for (std::size_t i = 0; i < r.picture.pixels.size(); ++i)
        off += std::abs(int(want->pixels[i]) - int(r.picture.pixels[i])) > 1;
    EXPECT_EQ(off, 0u);
}

// Pictures and iso lines of fixed random floors, with a zone and several thresholds, hashed byte
// for byte: a faster colouring or line search must not change a single pixel or segment.
TEST(HeatImage, FixedFloorsKeepTheirPicturesBitForBit) {
    auto fnv = [](std::uint64_t h, const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return h;
    };
    struct Case {
        unsigned seed;
        std::int32_t threshold;
        std::uint64_t picture, lines;
    };
    const Case cases[] = {
        {1, -85, 0x2427157224dd8a0eull, 0x54622584a694f366ull},
        {2, -70, 0x18b30543005572baull, 0x7a0de405f2bfa264ull},
        {3, -95, 0x18fa4f278c8012e4ull, 0x12ea0431b54b6362ull},
        {4, -60, 0x5009668987e3429eull, 0x0f1731d137fff44eull},
    };
    const double aspect = 0.6;
    const std::size_t rows = analysis::grid_rows(aspect);
    for (const Case& k : cases) {
        std::mt19937 rng(k.seed);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<hm::WallSeg> walls;
        for (int i = 0; i < 80; ++i) {
            const double x = u(rng), y = u(rng), len = 0.05 + 0.2 * u(rng);
            walls.push_back(u(rng) < 0.5 ? hm::WallSeg{x, y, x + len, y, 4 + 8 * u(rng), 6}
                                         : hm::WallSeg{x, y, x + 0.3 * len, y + len, 4 + 8 * u(rng), 6});
        }
        std::vector<hm::SourceModel> sources;
        for (int i = 0; i < 5; ++i) sources.push_back({{u(rng), u(rng)}, {-30 - 15 * u(rng), 40 + 30 * u(rng)}});
        // One draw per statement, so that every compiler draws the same floor (the order of a
        // call's arguments is not fixed).
        const double bottom = 0.6 + 0.3 * u(rng);
        const double left = 0.1 * u(rng);
        const std::vector<model::IgnoreZone> zones{zone_on(std::nullopt, left, 0.6, 0.3, bottom)};
        const analysis::Refinement r =
            analysis::heat_image(hm::sim_grid(sources, walls, 160, rows, aspect, 24), rows, zones, k.threshold);
        const std::uint64_t picture = fnv(14695981039346656037ull, r.picture.pixels.data(), r.picture.pixels.size());
        std::uint64_t lines = 14695981039346656037ull;
        for (const hm::IsoLine& l : r.iso_lines) {
            lines = fnv(lines, &l.level, sizeof l.level);
            for (const auto& seg : l.segments) lines = fnv(lines, seg.data(), sizeof seg);
        }
        EXPECT_EQ(picture, k.picture) << "seed " << k.seed << ": picture 0x" << std::hex << picture;
        EXPECT_EQ(lines, k.lines) << "seed " << k.seed << ": lines 0x" << std::hex << lines;
    }
}

// --- Ignore zones and detection areas ---

class ZoneTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ed->plan_size = {1000, 1000};
        ed->zoom = 1;
        ed->pan = {0, 0};
    }
};

TEST_F(ZoneTest, HandlesAndOrder) {
    // Zone 0 at (100..200, 100..200) points, zone 1 overlapping at (150..250, 150..250).
    ed->zones = {zone_on(std::nullopt, 0.1, 0.1, 0.2, 0.2), zone_on(std::nullopt, 0.15, 0.15, 0.25, 0.25),
                 zone_on("other", 0.1, 0.1, 0.2, 0.2)};
    EXPECT_EQ(ed->zone_order(), (std::vector<std::size_t>{0, 1}));
    using H = std::optional<std::pair<std::size_t, std::uint8_t>>;
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {170, 170}), (H{{1, 16}}));  // the later one is on top
    ed->zone_sel = 0;
    EXPECT_EQ(ed->zone_order(), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {170, 170}), (H{{0, 16}}));
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {92, 150}), (H{{0, 1}}));  // 8 points outside the left edge
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {91.9f, 150}), H{});
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {101, 99}), (H{{0, 3}}));  // top-left corner
    // The delete button of the selected zone: nothing is hit.
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {190, 110}), H{});
    // Only the selected zone has edges: zone 1's left edge is a move.
    EXPECT_EQ(ed->zone_handle_at({0, 0}, {215, 240}), (H{{1, 16}}));
}

TEST_F(ZoneTest, DeleteButtonsAndRemoval) {
    // A 10 × 40 points zone gets a 10 × 10 button; 100 × 100 one of 16 × 16 (2 points inside).
    ed->zones = {zone_on(std::nullopt, 0.1, 0.1, 0.11, 0.14), zone_on(std::nullopt, 0.3, 0.3, 0.4, 0.4)};
    ed->remove_zone_at({0, 0}, {398, 302});  // not selected: only selects
    EXPECT_EQ(ed->zone_sel, 1u);
    EXPECT_EQ(ed->zones.size(), 2u);
    const std::uint64_t rev = ed->revision;
    ed->selected_hint = 0;
    ed->remove_zone_at({0, 0}, {398, 302});  // exactly on the button's edge
    EXPECT_EQ(ed->zones.size(), 1u);
    EXPECT_FALSE(ed->zone_sel);
    EXPECT_FALSE(ed->selected_hint);
    EXPECT_EQ(ed->message, "Ignorierter Bereich entfernt.");
    EXPECT_EQ(ed->revision, rev + 1);
    ed->zone_sel = 0;
    ed->remove_zone_at({0, 0}, {108.5f, 102});  // 10 × 10 button: x 98..108
    EXPECT_EQ(ed->zones.size(), 1u);
    ed->remove_zone_at({0, 0}, {107.5f, 102});
    EXPECT_TRUE(ed->zones.empty());
    // Detection area.
    ed->remove_detect_at({0, 0}, {0, 0});
    EXPECT_FALSE(ed->detect_rect({0, 0}));
    ed->detect_areas[ed->current_floor] = {0.5, 0.5, 0.6, 0.6};
    ASSERT_TRUE(ed->detect_rect({0, 0}));
    ed->remove_detect_at({0, 0}, {590, 510});
    EXPECT_TRUE(ed->detect_areas.empty());
    EXPECT_EQ(ed->message, "Erkennungsbereich entfernt: „Wände erkennen“ sucht wieder im ganzen Plan.");
}

// --- Level colours ---

TEST(LevelColours, MarksAndText) {
    Headless light(razad_basis::theme::ThemeMode::Light);
    EXPECT_EQ(rssi_color(std::nullopt, -85), IM_COL32(148, 163, 184, 255));
    EXPECT_EQ(rssi_color(-85, -85), IM_COL32(250, 204, 21, 255));
    light.frame([] {
        EXPECT_EQ(rssi_text_color(-85, -85), IM_COL32(180, 147, 15, 255));
        EXPECT_EQ(rssi_text_color(std::nullopt, -85), razad_basis::theme::visuals().weak_text_colour());
        EXPECT_NE(rssi_text_color(std::nullopt, -85), razad_basis::theme::visuals().text_colour());
    });
}

TEST(LevelColours, DarkText) {
    Headless dark(razad_basis::theme::ThemeMode::Dark);
    dark.frame([] { EXPECT_EQ(rssi_text_color(-85, -85), IM_COL32(251, 212, 56, 255)); });
}

}  // namespace
}  // namespace razad_test
