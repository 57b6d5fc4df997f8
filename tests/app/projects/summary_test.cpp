// The measurement summary: its rows and cells, the best value per row, the grades against the
// threshold, the energy label from the sender list, and the table drawn in both themes.
#include <gtest/gtest.h>

#include <cmath>

#include "app/projects/summary.h"
#include "forms_fixture.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "shared/rssi.h"

using namespace veriroz_razad::app;
namespace rssi = razad_shared::rssi;
using model::RepeaterLevel;
using Grade = rssi::Grade;

namespace {

using Levels = std::array<std::optional<std::int32_t>, 3>;

// A measurement whose levels hold these values as manual values.
model::Measurement manual(Levels values, std::optional<std::string> origin = std::nullopt) {
    // The array index is the repeater level: 0 is Original, 1 and 2 are the levels of those
    // numbers. No telegrams are recorded, so the manual values are what the summary shows.
    model::Measurement m;
    m.origin_id = std::move(origin);
    m.manual = values;
    return m;
}

model::MeasurementPoint point(std::string id, std::string label, std::vector<model::Measurement> ms = {}) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.measurements = std::move(ms);
    return p;
}

// Passes the points in two forms: the measurement points alone as the rows to build, and the full
// list, in which the origins' labels are looked up. The row pointers refer to elements of `all`,
// which therefore must not change during the call. Without `energy` the function is empty and the
// rows must still come out.
std::vector<SummaryRow> rows_of(const std::vector<model::MeasurementPoint>& all, std::int32_t threshold = -85,
                                std::function<std::optional<std::uint8_t>(const std::string&)> energy = {}) {
    std::vector<const model::MeasurementPoint*> rows;
    for (const auto& p : all)
        if (p.kind == model::PointKind::Measurement) rows.push_back(&p);
    return summary_rows(rows, all, threshold, energy);
}

// Levels are negative dBm, so the strongest is the largest number: -60 wins over -85. With equal
// values the first one stays, so -70 at Original and at level 1 gives "Original".
TEST(Summary, BestValueTakesTheStrongestLevelAndTheLowerOnTies) {
    const struct {
        Levels values;
        std::string best;
    } cases[] = {
        {{-70, -70, -75}, "-70 dBm · Original"},
        {{-72, -68, std::nullopt}, "-68 dBm · Level 1"},
        {{std::nullopt, -80, -80}, "-80 dBm · Level 1"},
        {{-90, -85, -60}, "-60 dBm · Level 2"},
        {{std::nullopt, std::nullopt, -77}, "-77 dBm · Level 2"},
        {{std::nullopt, std::nullopt, std::nullopt}, "– · –"},
    };
    for (const auto& c : cases) {
        auto rows = rows_of({point("a", "A", {manual(c.values)})});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].best_text, c.best);
    }
}

// Excellent starts at a fixed -65 and is decided before the threshold: at a threshold of -60 the
// value -64 lies below it and is still Excellent, while -66 is Marginal. Otherwise a value is Good
// down to the threshold itself and Marginal down to 8 dB below it: at -85, -93 is Marginal and -94
// Critical.
TEST(Summary, GradesAgainstTheThreshold) {
    const struct {
        std::int32_t threshold;
        std::optional<std::int32_t> value;
        Grade grade;
    } cases[] = {
        {-85, -65, Grade::Excellent}, {-85, -66, Grade::Good},     {-85, -85, Grade::Good},
        {-85, -86, Grade::Marginal},  {-85, -93, Grade::Marginal}, {-85, -94, Grade::Critical},
        {-60, -64, Grade::Excellent}, {-60, -66, Grade::Marginal}, {-85, std::nullopt, Grade::NoValues},
    };
    for (const auto& c : cases) {
        auto rows = rows_of({point("a", "A", {manual({c.value, std::nullopt, std::nullopt})})}, c.threshold);
        EXPECT_EQ(rows[0].grade, c.grade) << c.threshold << " / " << c.value.value_or(0);
        EXPECT_EQ(rssi::label(rows[0].grade), rssi::label(c.grade));
    }
    // Excellent and Good share one green, so only the label tells them apart.
    EXPECT_EQ(grade_colour(Grade::Excellent), IM_COL32(4, 120, 87, 255));
    EXPECT_EQ(grade_colour(Grade::Good), IM_COL32(4, 120, 87, 255));
    EXPECT_EQ(grade_colour(Grade::Marginal), IM_COL32(180, 83, 9, 255));
    EXPECT_EQ(grade_colour(Grade::Critical), IM_COL32(190, 18, 60, 255));
    EXPECT_EQ(grade_colour(Grade::NoValues), IM_COL32(100, 116, 139, 255));
}

TEST(Summary, RowsAndCells) {
    model::Measurement live;
    live.origin_id = "o1";
    live.sender_id = "0581A2B3";
    live.category = model::DeviceCategory::Climate;
    live.receiver = "ZOD300 Büro";
    // Two telegrams with three values in all: the cell shows the average -66, the strongest -62,
    // the weakest -70 and a count of 2, which counts telegrams and not values.
    const std::int32_t first[] = {-62, -70}, second[] = {-66};
    live.record_telegram(RepeaterLevel::Original, first, 2, 0);
    live.record_telegram(RepeaterLevel::Original, second, 1, 0);
    live.manual[0] = -90;  // statistics win over the manual value of the same level
    live.manual[1] = -78;  // no telegrams at level 1: the manual value shows

    // An origin id that matches no point in the list, as after the origin was deleted; the next
    // measurement has no origin id at all. Both must show a dash.
    model::Measurement gone = manual({-81, std::nullopt, std::nullopt}, "weg");
    model::Measurement by_hand = manual({std::nullopt, -74, std::nullopt});

    model::MeasurementPoint origin = point("o1", "Sender Flur");
    origin.kind = model::PointKind::Origin;
    model::MeasurementPoint hand_only = point("h", "Keller");
    // A point without measurements can carry a value of its own. It gets one row with the value in
    // the column of its repeater level and "Hand" as the source.
    hand_only.best_rssi_dbm = -80;
    hand_only.repeater_level = RepeaterLevel::Level1;
    model::MeasurementPoint empty = point("e", "Estrich");

    // Rows follow the order of this list: three for the kitchen's measurements, then one each for
    // "Keller" and "Estrich". The origin is here only so that its label can be found, and yields
    // no row.
    const std::vector<model::MeasurementPoint> all{origin, point("k", "Küche", {live, gone, by_hand}), hand_only, empty};
    auto energy = [](const std::string& id) -> std::optional<std::uint8_t> {
        return id == "0581A2B3" ? std::optional<std::uint8_t>(64) : std::nullopt;
    };
    const auto rows = rows_of(all, -85, energy);
    ASSERT_EQ(rows.size(), 5u) << "three rows for the kitchen, one for each point without measurements";

    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i].point, "Küche");
    EXPECT_EQ(rows[0].origin, "Sender Flur");
    EXPECT_EQ(rows[0].sender, "0581A2B3");
    EXPECT_EQ(rows[0].category, model::DeviceCategory::Climate);
    EXPECT_EQ(rows[0].energy, std::optional<std::uint8_t>(64));
    // The receiver accounts for the telegrams and "Hand" for the manual values; both are named
    // because the row holds both kinds.
    EXPECT_EQ(rows[0].source, "ZOD300 Büro, Hand");
    EXPECT_EQ(rows[0].levels, (std::array<std::string, 3>{"Ø -66 (-62 / -70) · 2×", "-78", "–"}));
    // The best value is the strongest single reading, -62, and not the average of -66 shown in the
    // cell.
    EXPECT_EQ(rows[0].best_text, "-62 dBm · Original");

    EXPECT_EQ(rows[1].origin, "–") << "the origin was deleted";
    EXPECT_EQ(rows[1].sender, "Hand");
    EXPECT_FALSE(rows[1].energy);
    EXPECT_EQ(rows[2].origin, "–") << "no origin";
    EXPECT_EQ(rows[2].levels, (std::array<std::string, 3>{"–", "-74", "–"}));

    EXPECT_EQ(rows[3].point, "Keller");
    EXPECT_EQ(rows[3].sender, "–");
    EXPECT_EQ(rows[3].source, "Hand");
    EXPECT_EQ(rows[3].category, model::DeviceCategory::Unknown);
    EXPECT_EQ(rows[3].levels, (std::array<std::string, 3>{"–", "-80", "–"}));
    EXPECT_EQ(rows[3].best_text, "-80 dBm · Level 1");
    EXPECT_EQ(rows[3].grade, Grade::Good);

    EXPECT_EQ(rows[4].levels, (std::array<std::string, 3>{"–", "–", "–"}));
    EXPECT_EQ(rows[4].source, "");
    EXPECT_EQ(rows[4].best_text, "– · –");
    EXPECT_EQ(rows[4].grade, Grade::NoValues);

    EXPECT_TRUE(rows_of({origin}).empty()) << "no measurement points: only the header and the legend";
}

// The summary in the application: the sender list of the measuring work gives the energy level,
// whatever the letter case; the best value in the scale's colour moved towards the theme.
using SummaryTable = razad_test::FormsFixture;

TEST_F(SummaryTable, EnergyFromTheSenderListAndColoursPerTheme) {
    auto& a = start();
    razad_planer::SenderEntry sender;
    sender.id = "0581A2B3";
    sender.energy = 80;
    // The list holds the id in capitals and the measurement below in small letters, so the energy
    // level is found only if case is ignored.
    a.editor.measure->senders.push_back(sender);
    model::Measurement m = manual({-62, std::nullopt, std::nullopt});
    m.sender_id = "0581a2b3";
    m.category = model::DeviceCategory::WindowDoor;
    const std::vector<model::MeasurementPoint> all{point("k", "Küche", {m}), point("e", "Estrich")};
    EXPECT_EQ(a.sender_energy("0581a2b3"), std::optional<std::uint8_t>(80)) << "compared without letter case";

    const std::vector<const model::MeasurementPoint*> rows{&all[0], &all[1]};
    for (auto mode : {razad_basis::theme::ThemeMode::Light, razad_basis::theme::ThemeMode::Dark}) {
        razad_basis::theme::set_mode(mode);
        const bool dark = razad_basis::theme::visuals().dark_mode;
        // round(c + (T - c) × f) of the scale's colour for -62 dBm at -85.
        const rssi::Rgb scale = rssi::rssi_rgb(-62, -85);
        // Dark mode moves each part 15 % towards white, light mode 28 % towards black: a part of
        // 100 becomes 123 in dark mode and 72 in light mode.
        const float target = dark ? 255.0f : 0.0f, f = dark ? 0.15f : 0.28f;
        auto moved = [&](std::uint8_t c) { return static_cast<int>(std::round(c + (target - c) * f)); };
        const ImU32 best = IM_COL32(moved(scale.r), moved(scale.g), moved(scale.b), 255);
        ImDrawData* drawn = draw([&] { a.measurement_summary(rows, all, -85); });
        // Both points are needed for the colours searched here: -62 dBm in the kitchen gives the
        // best value's colour and the green of Excellent, and "Estrich" without values gives the
        // grey.
        EXPECT_TRUE(::drawn_in(drawn, best)) << (dark ? "dark" : "light");
        EXPECT_TRUE(::drawn_in(drawn, IM_COL32(4, 120, 87, 255))) << "Ausgezeichnet";
        EXPECT_TRUE(::drawn_in(drawn, IM_COL32(100, 116, 139, 255))) << "Keine Werte";
    }
    // The theme mode is global state, so it is set back to light for the tests that run
    // afterwards.
    razad_basis::theme::set_mode(razad_basis::theme::ThemeMode::Light);
}

}  // namespace
