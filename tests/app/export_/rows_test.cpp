// The measurement table of the exports: which points make rows in which order, how a row is
// filled from a measurement or from a point without one, the grades, the per-floor summaries and
// the origin list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/export_/rows.h"
#include "export_fixture.h"

namespace export_ = veriroz_razad::export_;
namespace model = razad_shared::model;
using export_::Row;
using export_::RowLevel;
using Grade = razad_shared::rssi::Grade;
using model::PointKind;
using model::RepeaterLevel;
using export_test::received;
using I = std::optional<std::int32_t>;

namespace {

model::MeasurementPoint point(std::string id, std::string label, std::optional<std::string> floor = std::nullopt,
                              std::vector<model::Measurement> ms = {}, PointKind kind = PointKind::Measurement) {
    model::MeasurementPoint p = export_test::point(std::move(id), std::move(label), std::move(floor), kind);
    p.measurements = std::move(ms);
    return p;
}

model::Floor floor(std::string id, std::string name) {
    model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    return f;
}

model::Measurement from(std::optional<std::string> origin) {
    model::Measurement m;
    m.origin_id = std::move(origin);
    return m;
}

model::Project project_of(std::vector<model::MeasurementPoint> points, std::vector<model::Floor> floors = {}) {
    model::Project p;
    p.points = std::move(points);
    p.floors = std::move(floors);
    return p;
}

// "floor/point" of every row.
std::vector<std::string> where(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.floor + "/" + r.point);
    return out;
}

// A level that shows only a manual value.
RowLevel by_hand(std::int32_t dbm) {
    RowLevel level;
    level.avg_dbm = dbm;
    return level;
}

// The single row of one measurement at a lone point.
Row row_of(model::Measurement m, std::int32_t threshold = -85) {
    auto project = project_of({point("p", "P", std::nullopt, {std::move(m)})});
    project.threshold_dbm = threshold;
    auto rows = export_::rows(project);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? Row{} : rows[0];
}

TEST(ExportRows, FloorsInFloorOrderPointsInProjectOrderAndOnlyMeasuringPoints) {
    auto project = project_of(
        {
            point("a", "A", "f2"),
            point("b", "B"),  // the first floor
            point("c", "C", "gone"),
            point("o", "O", "f1", {}, PointKind::Origin),
            point("n", "N", "f1", {}, PointKind::Note),
            point("d", "D", "f1", {from("o"), from(std::nullopt)}),
            point("e", "E", "f2"),
        },
        {floor("f1", "EG"), floor("f2", "OG"), floor("f3", "DG")});
    EXPECT_EQ(where(export_::rows(project)), (std::vector<std::string>{"EG/B", "EG/D", "EG/D", "OG/A", "OG/E"}));
}

TEST(ExportRows, WithoutFloorsPointsOfTheImplicitFloorAreOnTheGroundPlan) {
    auto project = project_of({point("a", "A"), point("b", "B", "main"), point("c", "C", "f1"),
                               point("o", "O", std::nullopt, {}, PointKind::Origin)});
    EXPECT_EQ(where(export_::rows(project)), (std::vector<std::string>{"Grundriss/A", "Grundriss/B"}));
    const auto origins = export_::origins(project);
    ASSERT_EQ(origins.size(), 1u);
    EXPECT_EQ(origins[0].floor, "");
}

TEST(ExportRows, PointsInsideIgnoreZonesAreExported) {
    auto project = project_of({point("a", "A")});
    project.points[0].x = 0.5;
    project.points[0].y = 0.5;
    project.zones.push_back(model::IgnoreZone{"z", 0, 0, 1, 1, std::nullopt});
    const auto rows = export_::rows(project);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].x, 0.5);
    EXPECT_EQ(rows[0].y, 0.5);
}

TEST(ExportRows, RowOfAMeasurementCarriesThePointAndTheMeasurement) {
    model::Measurement m = export_test::of_device("o", "FEFF0001", model::DeviceCategory::WindowDoor, "D5-00-01");
    m.receiver = "Gateway 2";
    m.original = received(-70, -64, -78, 12, 30);
    m.manual[1] = -72;
    auto p = point("p", "P1", "f", {m});
    p.note = "hinter Schrank";
    p.x = 0.25;
    p.y = 0.75;
    const auto rows = export_::rows(project_of({point("o", "Gateway", "f", {}, PointKind::Origin), p}, {floor("f", "EG")}));
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_EQ(r.floor, "EG");
    EXPECT_EQ(r.point, "P1");
    EXPECT_EQ(r.note, "hinter Schrank");
    EXPECT_EQ(r.origin, "Gateway");
    EXPECT_EQ(r.sender, "FEFF0001");
    EXPECT_EQ(r.device, "Fenster / Tür");
    EXPECT_EQ(r.eep, "D5-00-01");
    EXPECT_EQ(r.source, "Gateway 2, Hand");
    EXPECT_EQ(r.levels[0], (RowLevel{-70, -64, -78, 12, 30}));
    EXPECT_EQ(r.levels[1], by_hand(-72));
    EXPECT_EQ(r.levels[2], RowLevel{});
    EXPECT_EQ(r.path, "O");
    EXPECT_EQ(r.best_dbm, -64);
    EXPECT_EQ(r.grade, Grade::Excellent);
    EXPECT_EQ(r.grade_text, "Ausgezeichnet");
    EXPECT_EQ(r.x, 0.25);
    EXPECT_EQ(r.y, 0.75);
}

TEST(ExportRows, LevelsBestValueAndPath) {
    using Manual = model::ManualValues;
    const struct {
        const char* what;
        std::array<std::optional<model::HopStats>, 3> stats;
        Manual manual;
        std::array<RowLevel, 3> levels;
        I best;
        const char* path;
    } cases[] = {
        {"nothing", {}, {}, {}, std::nullopt, ""},
        {"ties keep the lower level", {}, {-70, -70, std::nullopt}, {by_hand(-70), by_hand(-70), {}}, -70, "O"},
        {"a stronger higher level wins", {}, {-80, -75, -60}, {by_hand(-80), by_hand(-75), by_hand(-60)}, -60, "L2"},
        {"level 1 alone", {}, {std::nullopt, -77, std::nullopt}, {RowLevel{}, by_hand(-77), RowLevel{}}, -77, "L1"},
        {"telegrams hide the manual value",
         {received(-66, -61, -78, 3, 6), std::nullopt, std::nullopt},
         {-50, std::nullopt, std::nullopt},
         {RowLevel{-66, -61, -78, 3, 6}, {}, {}},
         -61,
         "O"},
        {"received level 2 against a manual original",
         {std::nullopt, std::nullopt, received(-71, -69, -73, 2, 2)},
         {-72, std::nullopt, std::nullopt},
         {by_hand(-72), {}, RowLevel{-71, -69, -73, 2, 2}},
         -69,
         "L2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::Measurement m;
        if (c.stats[0]) m.original = *c.stats[0];
        if (c.stats[1]) m.level1 = *c.stats[1];
        if (c.stats[2]) m.level2 = *c.stats[2];
        m.manual = c.manual;
        const Row r = row_of(m);
        EXPECT_EQ(r.levels, c.levels);
        EXPECT_EQ(r.best_dbm, c.best);
        EXPECT_EQ(r.path, c.path);
    }
}

TEST(ExportRows, SenderDeviceAndSourceOfAMeasurement) {
    const struct {
        const char* what;
        std::optional<std::string> sender_id;
        std::optional<std::string> receiver;
        bool manual;
        bool telegrams;
        model::DeviceCategory category;
        const char* sender;
        const char* source;
        const char* device;
    } cases[] = {
        {"received without receiver", "0A0B0C0D", std::nullopt, false, true, model::DeviceCategory::Button, "0A0B0C0D",
         "ZOD300", "Taster"},
        {"received through a gateway", std::nullopt, "GW", false, true, model::DeviceCategory::Meter, "", "GW",
         "Zähler / Sonstige"},
        {"by hand only", std::nullopt, std::nullopt, true, false, model::DeviceCategory::Hand, "Hand", "Hand", "Von Hand"},
        {"empty", std::nullopt, std::nullopt, false, false, model::DeviceCategory::Unknown, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::Measurement m;
        m.sender_id = c.sender_id;
        m.receiver = c.receiver;
        m.category = c.category;
        if (c.manual) m.manual[2] = -80;
        if (c.telegrams) m.level1 = received(-70, -70, -70, 1, 1);
        const Row r = row_of(m);
        EXPECT_EQ(r.sender, c.sender);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.device, c.device);
        EXPECT_EQ(r.eep, "");
    }
}

TEST(ExportRows, GradesAgainstTheEffectiveThreshold) {
    const struct {
        std::int32_t threshold;
        I best;
        Grade grade;
        const char* text;
    } cases[] = {
        {-85, -65, Grade::Excellent, "Ausgezeichnet"}, {-85, -66, Grade::Good, "Bestanden (Gut)"},
        {-85, -85, Grade::Good, "Bestanden (Gut)"},    {-85, -86, Grade::Marginal, "Grenzwertig"},
        {-85, -93, Grade::Marginal, "Grenzwertig"},    {-85, -94, Grade::Critical, "Kritisch"},
        {-40, -93, Grade::Marginal, "Grenzwertig"},    {-120, -94, Grade::Critical, "Kritisch"},
        {-55, -60, Grade::Excellent, "Ausgezeichnet"}, {-55, -66, Grade::Critical, "Kritisch"},
        {-85, std::nullopt, Grade::NoValues, "Keine Werte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " " + export_::num(c.best));
        model::Measurement m;
        m.manual[0] = c.best;
        const Row r = row_of(m, c.threshold);
        EXPECT_EQ(r.grade, c.grade);
        EXPECT_EQ(r.grade_text, c.text);
    }
}

TEST(ExportRows, PointWithoutMeasurementsShowsItsOwnValue) {
    const struct {
        I best;
        std::optional<RepeaterLevel> level;
        std::size_t slot;
        const char* path;
        const char* source;
    } cases[] = {
        {std::nullopt, std::nullopt, 0, "", ""},
        {-70, std::nullopt, 0, "O", "Hand"},
        {-70, RepeaterLevel::Original, 0, "O", "Hand"},
        {-70, RepeaterLevel::Level1, 1, "L1", "Hand"},
        {-70, RepeaterLevel::Level2, 2, "L2", "Hand"},
        {-70, RepeaterLevel::Other, 0, "?", "Hand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto p = point("p", "P");
        p.best_rssi_dbm = c.best;
        p.repeater_level = c.level;
        const auto rows = export_::rows(project_of({p}));
        ASSERT_EQ(rows.size(), 1u);
        const Row& r = rows[0];
        std::array<RowLevel, 3> levels{};
        if (c.best) levels[c.slot] = by_hand(*c.best);
        EXPECT_EQ(r.levels, levels);
        EXPECT_EQ(r.best_dbm, c.best);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.grade, c.best ? Grade::Good : Grade::NoValues);
        EXPECT_EQ(r.origin + r.sender + r.device + r.eep, "");
    }
}

TEST(ExportRows, OriginIsTheLabelOfTheFirstPointWithTheId) {
    auto project = project_of({
        point("o1", "Sender Nord", "f2", {}, PointKind::Origin),
        point("m", "Messpunkt 7", "f2"),  // on no floor of the project: no row of its own
        point("o1", "Zweiter mit gleicher Id", "f2", {}, PointKind::Origin),
        point("p", "P", std::nullopt, {from("o1"), from("m"), from("deleted"), from(std::nullopt)}),
    });
    std::vector<std::string> origins;
    for (const Row& r : export_::rows(project)) origins.push_back(r.origin);
    EXPECT_EQ(origins, (std::vector<std::string>{"Sender Nord", "Messpunkt 7", "", ""}));
}

TEST(ExportRows, SummaryCountsRunsOfTheSameFloor) {
    auto row = [](std::string floor, I best, Grade grade) {
        Row r;
        r.floor = std::move(floor);
        r.best_dbm = best;
        r.grade = grade;
        return r;
    };
    EXPECT_TRUE(export_::summary({}).empty());

    const std::vector<Row> rows{row("EG", -60, Grade::Excellent), row("EG", std::nullopt, Grade::NoValues),
                                row("EG", -90, Grade::Marginal),  row("OG", std::nullopt, Grade::NoValues),
                                row("OG", std::nullopt, Grade::NoValues), row("EG", -70, Grade::Good)};
    const auto s = export_::summary(rows);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], (export_::FloorSummary{"EG", -60, -90, 3, {1, 0, 1, 0, 1}}));
    EXPECT_EQ(s[1], (export_::FloorSummary{"OG", std::nullopt, std::nullopt, 2, {0, 0, 0, 0, 2}}));
    EXPECT_EQ(s[2], (export_::FloorSummary{"EG", -70, -70, 1, {0, 1, 0, 0, 0}}));
}

TEST(ExportRows, SummaryMergesAdjacentFloorsOfTheSameNameAndSkipsEmptyFloors) {
    model::Measurement m;
    m.manual[0] = -70;
    auto project = project_of({point("a", "A", "f1", {m}), point("b", "B", "f2"), point("c", "C", "f4")},
                              {floor("f1", "Halle"), floor("f2", "Halle"), floor("f3", "Leer"), floor("f4", "Dach")});
    const auto s = export_::summary(export_::rows(project));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (export_::FloorSummary{"Halle", -70, -70, 2, {0, 1, 0, 0, 1}}));
    EXPECT_EQ(s[1].floor, "Dach");
}

TEST(ExportRows, OriginsWithFloorNoteAndUses) {
    auto o1 = point("o1", "Gateway", std::nullopt, {}, PointKind::Origin);
    o1.note = "im Keller";
    o1.x = 0.1;
    o1.y = 0.2;
    auto o2 = point("o2", "Repeater", "f2", {from("o1")}, PointKind::Origin);
    auto o3 = point("o3", "Verloren", "weg", {}, PointKind::Origin);
    auto project = project_of({point("p", "P", "f2", {from("o1"), from("o2"), from("o1")}), o1, o2, o3,
                               point("n", "Notiz", std::nullopt, {}, PointKind::Note)},
                              {floor("f1", "EG"), floor("f2", "OG")});
    const auto origins = export_::origins(project);
    EXPECT_EQ(origins, (std::vector<export_::OriginEntry>{{"EG", "Gateway", "im Keller", 0.1, 0.2, 3},
                                                          {"OG", "Repeater", "", 0, 0, 1},
                                                          {"", "Verloren", "", 0, 0, 0}}));
}

TEST(ExportRows, NumbersAsDecimalText) {
    const std::pair<I, const char*> cases[] = {
        {std::nullopt, ""}, {-7, "-7"}, {0, "0"}, {42, "42"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(export_::num(value), text);
}

}  // namespace
