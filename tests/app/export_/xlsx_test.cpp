// The measurement workbook read back from its bytes: sheets and their order, the cells of every
// sheet, formats, frozen panes and filters, and the failure of a cell text too long for a sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/export_/export.h"
#include "planer/measure/measure.h"
#include "archive.h"
#include "export_fixture.h"
#include "support/support.h"
#include "workbook.h"

namespace export_ = veriroz_razad::export_;
namespace model = razad_shared::model;
using razad_test::read_workbook;
using razad_test::sheet;
using razad_test::XlsxSheet;
using export_test::of_device;
using export_test::point;
using Strings = std::vector<std::string>;

namespace {

// Milliseconds since the Unix epoch, in UTC. The sheets show local time, so the tests build their
// expected text with local_time_ms(kNoon) instead of a literal and hold in any time zone.
constexpr std::uint64_t kNoon = 1709647629000;  // 2024-03-05 14:07:09 UTC

// Builds one timeline entry as received by radio. Setting manual and by afterwards turns it into
// one entered by hand, as site() does.
model::TimelineSample sample(std::uint8_t hop, std::int32_t dbm, std::vector<std::int32_t> values = {}) {
    model::TimelineSample s;
    s.t = kNoon;
    s.hop = hop;
    s.dbm = dbm;
    // The size is read before the next line moves the vector away. A sample without values still
    // counts as one subtelegram: sample(3, -90) gets max(0, 1) = 1, three values give 3.
    s.subtels = static_cast<std::uint8_t>(std::max<std::size_t>(values.size(), 1));
    s.values = std::move(values);
    return s;
}

// Leaves count, signal and last-seen fields at their defaults, which the device sheet shows as
// "#0" and blank cells.
model::FoundDevice device(std::string id, model::DeviceCategory category, std::optional<std::string> eep) {
    model::FoundDevice d;
    d.id = std::move(id);
    d.category = category;
    d.eep = std::move(eep);
    return d;
}

// Two floors, a gateway on the ground floor with one measured point, and on the upper floor a
// point measured by hand for an origin that was deleted and a point without values.
model::Project site() {
    model::Project project;
    project.name = "Schulhaus";
    project.threshold_dbm = -85;
    // The points below refer to a floor by its id, while the sheets print its name: "f1" becomes
    // "EG".
    project.floors.resize(2);
    project.floors[0].id = "f1";
    project.floors[0].name = "EG";
    project.floors[1].id = "f2";
    project.floors[1].name = "OG";

    model::MeasurementPoint gateway = point("o1", "GW", "f1", model::PointKind::Origin);
    // More than three decimals on purpose, so that the origin sheet has something to round:
    // 0.12345 becomes 0.123 and 0.9876 becomes 0.988.
    gateway.x = 0.12345;
    gateway.y = 0.9876;
    gateway.note = "Keller";

    // The sender id is in lower case here; the bill of materials test adds the same id in upper
    // case as a found device.
    model::Measurement received = of_device("o1", "a1b2c3d4", model::DeviceCategory::Button, "F6-02-01");
    // The five arguments come back in the columns Ø, Min, Max, Tel. and Sub. of "Original". "Min"
    // holds -62 and "Max" -78, so the value nearer to zero stands under "Min".
    received.original = export_test::received(-70, -62, -78, 3, 6);
    // The signal -62 is not among the three single values, so the sheet can only show both
    // correctly by reading each from its own field.
    model::TimelineSample three = sample(0, -62, {-70, -72, -75});
    three.text = "Taste A0";
    three.receiver = "GW1";
    model::TimelineSample by_hand = sample(2, -80);
    by_hand.manual = true;
    by_hand.by = "Anna";
    // Hops 0 to 3 cover each path text the single value sheet is tested for: "Original", "L1",
    // "L2" and the dash.
    received.timeline = {three, sample(1, -71, {-71}), by_hand, sample(3, -90)};
    model::MeasurementPoint p1 = point("p1", "P1", "f1");
    p1.measurements.push_back(received);

    model::Measurement manual;
    // No point has this id, so the origin cell of the measurement must stay blank while the rest
    // of its line is still written.
    manual.origin_id = "deleted";
    manual.sender_id = "0000FFFF";
    manual.eep = "A5-02-05";
    // Index 1 is the path L1. The timeline below holds a value for L2 instead, which shows that
    // the measurement table does not take its values from the timeline.
    manual.manual[1] = -72;
    manual.timeline = {by_hand};
    model::MeasurementPoint p2 = point("p2", "P2", "f2");
    p2.measurements.push_back(manual);

    // The order matters: tests below change P1 through points[1], and the sheets list the points
    // of a floor in this order. P3 has no measurement at all.
    project.points = {gateway, p1, p2, point("p3", "P3", "f2")};
    return project;
}

// Exports and reads back in one step. A failed export is recorded with ADD_FAILURE, because ASSERT
// macros cannot be used in a function that returns a value; the caller then gets no sheets and
// sheet() fails for the first name it asks for.
std::vector<XlsxSheet> workbook(const model::Project& project, const veriroz_razad::branding::ReportHead& head = {},
                                std::string_view date = "15.12.2026") {
    const auto bytes = export_::office::to_xlsx(project, date, head);
    if (!bytes) {
        ADD_FAILURE() << bytes.error();
        return {};
    }
    return read_workbook(*bytes);
}

Strings names(const std::vector<XlsxSheet>& sheets) {
    Strings out;
    for (const XlsxSheet& s : sheets) out.push_back(s.name);
    return out;
}

// The keys and values of "Projekt" from row 2 on.
std::vector<std::pair<std::string, std::string>> facts(const XlsxSheet& s) {
    std::vector<std::pair<std::string, std::string>> out;
    // Row 0 is the title and row 1 stays empty, hence the start at 2. text() gives "" for a number
    // cell, so an expected "-85" also proves that the values are written as text.
    for (std::uint32_t r = 2; r < s.rows(); ++r) out.emplace_back(s.text(r, 0), s.text(r, 1));
    return out;
}

// The lower bound of the export: a default project must still give readable tables, each with its
// header but without data lines.
TEST(Xlsx, EmptyProjectHasSixSheetsWithHeadersOnly) {
    const auto sheets = workbook(model::Project{});
    EXPECT_EQ(names(sheets), (Strings{"Projekt", "Messwerte", "Ursprünge", "Übersicht", "Einzelmessungen", "Stückliste"}));

    const XlsxSheet& project = sheet(sheets, "Projekt");
    EXPECT_EQ(project.text(0, 0), "Messprotokoll");
    EXPECT_TRUE(project.at(0, 0)->bold);
    EXPECT_EQ(project.at(0, 0)->font_size, 14);
    EXPECT_EQ(project.at(1, 0), nullptr);
    // A default project already has one floor and the threshold -85, so these two lines are not
    // zero or blank. The name line stays although its value is empty.
    EXPECT_EQ(facts(project), (std::vector<std::pair<std::string, std::string>>{{"Projekt", ""},
                                                                               {"Grenzwert (dBm)", "-85"},
                                                                               {"Etagen", "1"},
                                                                               {"Messpunkte", "0"},
                                                                               {"Ursprünge", "0"},
                                                                               {"Exportiert", "15.12.2026"}}));
    EXPECT_EQ(project.at(2, 1), nullptr);  // the empty project name leaves its cell absent
    EXPECT_FALSE(project.frozen);

    const struct {
        const char* name;
        // Row and column of the first cell that scrolls: {1, 2} keeps the header row and the first
        // two columns in place.
        std::pair<std::uint32_t, std::uint32_t> frozen;
        std::uint32_t columns;
    } tables[] = {{"Messwerte", {1, 2}, 26}, {"Ursprünge", {1, 0}, 6}, {"Einzelmessungen", {1, 2}, 12}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const XlsxSheet& s = sheet(sheets, t.name);
        EXPECT_EQ(s.rows(), 1u);
        // With one row in the sheet, a cell count equal to the column count means that each header
        // cell is there and nothing else is.
        EXPECT_EQ(s.cells.size(), t.columns);
        EXPECT_EQ(s.frozen, t.frozen);
        // Without data lines no filter is set, even on the two tables that carry one once they
        // have lines.
        EXPECT_EQ(s.filter, "");
    }

    const XlsxSheet& overview = sheet(sheets, "Übersicht");
    EXPECT_EQ(overview.rows(), 2u);
    // The total stands directly below the header. The default floor, counted under "Etagen" above,
    // has no measuring points and gets no line of its own.
    EXPECT_EQ(overview.row(1, 9), (Strings{"Total", "#0", "#0", "#0", "#0", "#0", "#0", "", ""}));

    const XlsxSheet& materials = sheet(sheets, "Stückliste");
    EXPECT_EQ(materials.row(0, 5), (Strings{"Anzahl", "Gerät", "EEP", "Bezeichnung", "Sender-IDs"}));
    // The note keeps its distance of one empty row even when no material line stands above it.
    EXPECT_EQ(materials.row(1, 5), (Strings{"", "", "", "", ""}));
    EXPECT_EQ(materials.text(2, 0), "Aus den beim Messen gefundenen Geräten; vor der Offerte prüfen.");
    EXPECT_TRUE(materials.at(2, 0)->bold);
    EXPECT_EQ(materials.rows(), 3u);
}

// Blank means empty or only spaces. The address, the order number of the head and the export date
// are blank in one of these ways and must leave no line behind.
TEST(Xlsx, ProjectFactsLeaveOutBlankValues) {
    model::Project project = site();
    project.customer_name = "Gemeinde";
    project.address = "   ";
    project.order_number = "A-17";
    project.inspector = "M. Muster";
    // Blankness decides whether the line appears, but the value itself is not trimmed: the spaces
    // around "Neubau" come back unchanged.
    project.description = " Neubau ";
    veriroz_razad::branding::ReportHead head;
    head.company = "Funk AG";
    // The lines of the contact are handled one by one: each is trimmed, the blank one is dropped
    // and the others are joined with a comma.
    head.contact = "Hauptstrasse 1\n   \n 8000 Zürich ";
    head.order_number = "";
    head.remark = "Nachmessung";
    const auto sheets = workbook(project, head, " ");
    const XlsxSheet& s = sheet(sheets, "Projekt");
    // The four points of site() are split by kind: three measuring points and one origin. The
    // order number is the project's, since the one in the head is empty.
    EXPECT_EQ(facts(s), (std::vector<std::pair<std::string, std::string>>{{"Firma", "Funk AG"},
                                                                         {"Kontakt", "Hauptstrasse 1, 8000 Zürich"},
                                                                         {"Projekt", "Schulhaus"},
                                                                         {"Kunde", "Gemeinde"},
                                                                         {"Auftragsnummer", "A-17"},
                                                                         {"Prüfer", "M. Muster"},
                                                                         {"Beschreibung", " Neubau "},
                                                                         {"Grenzwert (dBm)", "-85"},
                                                                         {"Etagen", "2"},
                                                                         {"Messpunkte", "3"},
                                                                         {"Ursprünge", "1"},
                                                                         {"Bemerkung", "Nachmessung"}}));
    for (std::uint32_t r = 2; r < s.rows(); ++r) {
        EXPECT_TRUE(s.at(r, 0)->bold);
        EXPECT_FALSE(s.at(r, 1)->bold);
    }
    // The tolerance leaves room for the cell padding that XLSX includes in a stored column width.
    EXPECT_NEAR(s.widths.at(0), 18, 1);
    EXPECT_NEAR(s.widths.at(1), 60, 1);
}

TEST(Xlsx, ThresholdOutsideTheRangeShowsTheDefault) {
    // Both limits count as inside: -100 and -50 are shown as given, while -101 and -49, one step
    // beyond them, fall back to -85.
    const std::pair<std::int32_t, const char*> cases[] = {
        {-100, "-100"}, {-85, "-85"}, {-50, "-50"}, {-101, "-85"}, {-49, "-85"}};
    for (const auto& [threshold, shown] : cases) {
        model::Project project;
        project.threshold_dbm = threshold;
        const auto sheets = workbook(project);
        const auto f = facts(sheet(sheets, "Projekt"));
        ASSERT_GE(f.size(), 2u);
        EXPECT_EQ(f[1], (std::pair<std::string, std::string>{"Grenzwert (dBm)", shown}));
    }
}

TEST(Xlsx, MeasurementTableLines) {
    const auto sheets = workbook(site());
    const XlsxSheet& s = sheet(sheets, "Messwerte");
    // The 26 columns are eight for place and device, five for each of the three paths and three
    // for the result.
    EXPECT_EQ(s.row(0, 26), (Strings{"Etage",       "Punkt",       "Notiz",      "Ursprung",   "Sender",
                                     "Gerät",       "EEP",         "Quelle",     "Original Ø", "Original Min",
                                     "Original Max", "Original Tel.", "Original Sub.", "L1 Ø",  "L1 Min",
                                     "L1 Max",      "L1 Tel.",     "L1 Sub.",    "L2 Ø",       "L2 Min",
                                     "L2 Max",      "L2 Tel.",     "L2 Sub.",    "Bester Pfad", "Bester Wert",
                                     "Bewertung"}));
    // The best value is -62 from "Original Min", not the average of -70, and the rating follows
    // from it.
    EXPECT_EQ(s.row(1, 26), (Strings{"EG", "P1", "", "GW", "a1b2c3d4", "Taster", "F6-02-01", "ZOD300", "#-70", "#-62",
                                     "#-78", "#3", "#6", "", "", "", "", "", "", "", "", "", "", "O", "#-62",
                                     "Ausgezeichnet"}));
    // A value entered by hand fills only the average column of its path; minimum, maximum and
    // counts stay blank. It is also the best value, as there is no other.
    EXPECT_EQ(s.row(2, 26), (Strings{"OG", "P2", "", "", "0000FFFF", "", "A5-02-05", "Hand", "", "", "", "", "",
                                     "#-72", "", "", "", "", "", "", "", "", "", "L1", "#-72", "Bestanden (Gut)"}));
    // A point without measurements still gets a line, so that nobody takes it for forgotten: only
    // floor, name and rating are filled.
    EXPECT_EQ(s.row(3, 26), (Strings{"OG", "P3", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                     "", "", "", "", "", "", "Keine Werte"}));
    // row() shows an absent cell and an empty text alike as "", so this asks for the cell itself.
    EXPECT_EQ(s.at(3, 24), nullptr);
    // These fills are the ones the overview test expects on the header cells of the same ratings.
    EXPECT_EQ(s.at(1, 25)->fill, 0xA7F3D0u);
    EXPECT_EQ(s.at(2, 25)->fill, 0xD1FAE5u);
    EXPECT_EQ(s.at(3, 25)->fill, 0xF1F5F9u);
    EXPECT_FALSE(s.at(1, 25)->bold);
    for (std::uint32_t c = 0; c < 26; ++c) {
        EXPECT_TRUE(s.at(0, c)->bold);
        EXPECT_EQ(s.at(0, c)->fill, 0xE2E8F0u);
        EXPECT_TRUE(s.at(0, c)->bottom_border);
    }
    // Samples of each kind of column: floor, note, a signal value, two counts and the rating.
    const std::pair<std::uint32_t, double> widths[] = {{0, 14}, {2, 22}, {8, 9}, {11, 8}, {22, 8}, {25, 16}};
    for (const auto& [col, width] : widths) EXPECT_NEAR(s.widths.at(col), width, 1) << col;
    EXPECT_EQ(s.frozen, (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
    // Column Z is the 26th, and row 4 is the header plus the three data lines, so the filter spans
    // exactly the filled table.
    EXPECT_EQ(s.filter, "A1:Z4");
}

TEST(Xlsx, OriginsWithRoundedPositions) {
    const auto sheets = workbook(site());
    const XlsxSheet& s = sheet(sheets, "Ursprünge");
    EXPECT_EQ(s.row(0, 6), (Strings{"Etage", "Ursprung", "Notiz", "X", "Y", "Messungen"}));
    // The count covers measurements that name this origin. The one made for the deleted origin is
    // not added here.
    EXPECT_EQ(s.row(1, 6), (Strings{"EG", "GW", "Keller", "#0.123", "#0.988", "#1"}));
    // Checks the stored number itself: the rounding is in the value and not just in a display
    // format that would hide further decimals.
    EXPECT_EQ(s.number(1, 3), 0.123);
    EXPECT_EQ(s.number(1, 4), 0.988);
    EXPECT_EQ(s.rows(), 2u);
    // This table has no filter even with a data line, unlike the measurement table.
    EXPECT_EQ(s.filter, "");
}

TEST(Xlsx, OverviewCountsPerFloorWithTotal) {
    const auto sheets = workbook(site());
    const XlsxSheet& s = sheet(sheets, "Übersicht");
    EXPECT_EQ(s.row(0, 9), (Strings{"Etage", "Messungen", "Ausgezeichnet", "Bestanden (Gut)", "Grenzwertig", "Kritisch",
                                    "Keine Werte", "Bester Wert", "Schwächster Wert"}));
    // In the order of the rating columns 2 to 6, from "Ausgezeichnet" to "Keine Werte".
    const std::uint32_t fills[] = {0xA7F3D0, 0xD1FAE5, 0xFEF3C7, 0xFECACA, 0xF1F5F9};
    for (std::uint32_t g = 0; g < 5; ++g) {
        EXPECT_EQ(s.at(0, 2 + g)->fill, fills[g]);
        EXPECT_TRUE(s.at(0, 2 + g)->bold);
        EXPECT_TRUE(s.at(0, 2 + g)->bottom_border);
    }
    EXPECT_EQ(s.at(0, 0)->fill, 0xE2E8F0u);
    EXPECT_EQ(s.row(1, 9), (Strings{"EG", "#1", "#1", "#0", "#0", "#0", "#0", "#-62", "#-62"}));
    // Two measurements although only P2 has one: the valueless P3 is counted as one line under
    // "Keine Werte". It does not affect best and weakest, which are both the -72 of P2.
    EXPECT_EQ(s.row(2, 9), (Strings{"OG", "#2", "#0", "#1", "#0", "#0", "#1", "#-72", "#-72"}));
    // The total adds the floor lines, 1 + 2 = 3, and leaves the best and weakest value blank. That
    // is why the bold check below ends at column 6.
    EXPECT_EQ(s.row(3, 9), (Strings{"Total", "#3", "#1", "#1", "#0", "#0", "#1", "", ""}));
    for (std::uint32_t c = 0; c < 7; ++c) EXPECT_TRUE(s.at(3, c)->bold);
    EXPECT_FALSE(s.at(1, 1)->bold);
    EXPECT_FALSE(s.frozen);
}

TEST(Xlsx, SingleValuesOfEveryMeasurement) {
    const auto sheets = workbook(site());
    const XlsxSheet& s = sheet(sheets, "Einzelmessungen");
    const std::string time = razad_planer::measure::local_time_ms(kNoon);
    EXPECT_EQ(s.row(0, 12), (Strings{"Etage", "Punkt", "Ursprung", "Sender", "Zeit", "Pfad", "RSSI (dBm)",
                                     "Subtelegramme", "Werte je Subtelegramm", "Inhalt", "Quelle", "Person"}));
    // One line per timeline entry, in the order of points, measurements and entries: four from P1,
    // one from P2, none from P3. The single value -71 is not repeated in the column of values, and
    // an entry made by hand leaves the subtelegram count blank although sample() set it to 1.
    const Strings lines[] = {
        {"EG", "P1", "GW", "a1b2c3d4", time, "Original", "#-62", "#3", "-70 / -72 / -75", "Taste A0", "GW1", ""},
        {"EG", "P1", "GW", "a1b2c3d4", time, "L1", "#-71", "#1", "", "", "", ""},
        {"EG", "P1", "GW", "a1b2c3d4", time, "L2", "#-80", "", "", "", "Hand", "Anna"},
        {"EG", "P1", "GW", "a1b2c3d4", time, "–", "#-90", "#1", "", "", "", ""},
        {"OG", "P2", "", "0000FFFF", time, "L2", "#-80", "", "", "", "Hand", "Anna"},
    };
    // lines[r] belongs to sheet row r + 1, because row 0 is the header.
    for (std::uint32_t r = 0; r < std::size(lines); ++r) EXPECT_EQ(s.row(r + 1, 12), lines[r]) << r;
    EXPECT_EQ(s.rows(), 6u);
    EXPECT_EQ(s.frozen, (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
    EXPECT_EQ(s.filter, "A1:L6");
}

TEST(Xlsx, DevicesSheetOnlyWithDevicesAndTheBillOfMaterials) {
    model::Project project = site();
    model::FoundDevice button = device("A1B2C3D4", model::DeviceCategory::Button, "F6-02-01");
    // Appears as "#5" in the device sheet, while the bill of materials still counts this sender as
    // one device.
    button.count = 5;
    button.best_rssi = -60;
    button.last_seen = kNoon;
    button.last_text = "Taste A0";
    // The same id as the measurement made by hand on P2, but without an EEP, which keeps the two
    // in separate groups.
    project.devices = {button, device("0000FFFF", model::DeviceCategory::Unknown, std::nullopt)};
    const auto sheets = workbook(project);
    // The device sheet goes in before the bill of materials, which stays last.
    EXPECT_EQ(names(sheets), (Strings{"Projekt", "Messwerte", "Ursprünge", "Übersicht", "Einzelmessungen", "Geräte",
                                      "Stückliste"}));

    const XlsxSheet& devices = sheet(sheets, "Geräte");
    const std::string time = razad_planer::measure::local_time_ms(kNoon);
    EXPECT_EQ(devices.row(1, 9), (Strings{"A1B2C3D4", "Taster", "F6-02-01", "Wippschalter 2-fach", "#5", "#-60", "",
                                          time, "Taste A0"}));
    // The count is written even when it is 0, while a device never heard leaves its signal, time
    // and text blank.
    EXPECT_EQ(devices.row(2, 9), (Strings{"0000FFFF", "Unbekannt", "", "", "#0", "", "", "", ""}));
    EXPECT_EQ(devices.frozen, (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    EXPECT_EQ(devices.filter, "");

    // The measured a1b2c3d4 joins the found device's group; 0000FFFF measured with an EEP but found
    // without one stands in two groups; the gateway line, an empty row and the note follow.
    const XlsxSheet& materials = sheet(sheets, "Stückliste");
    // One device, not two: a1b2c3d4 and A1B2C3D4 differ only in case and are treated as the same
    // sender.
    EXPECT_EQ(materials.row(1, 5), (Strings{"#1", "Taster", "F6-02-01", "Wippschalter 2-fach", "A1B2C3D4"}));
    EXPECT_EQ(materials.row(2, 5), (Strings{"#1", "Unbekannt", "", "", "0000FFFF"}));
    EXPECT_EQ(materials.row(3, 5), (Strings{"#1", "Unbekannt", "A5-02-05", "Temperatur", "0000FFFF"}));
    EXPECT_EQ(materials.row(4, 5), (Strings{"#1", "Empfänger / Gateway", "", "Messursprünge im Plan", ""}));
    EXPECT_EQ(materials.row(5, 5), (Strings{"", "", "", "", ""}));
    EXPECT_EQ(materials.text(6, 0), "Aus den beim Messen gefundenen Geräten; vor der Offerte prüfen.");
    EXPECT_EQ(materials.rows(), 7u);
    EXPECT_EQ(materials.frozen, (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
}

TEST(Xlsx, SendersOfOneGroupAreJoinedOnceInOrderOfFirstSight) {
    model::Project project;
    // The repeated "0B" checks that an id counts once, and "0B" before "0A" that the ids are not
    // sorted.
    for (const char* id : {"0B", "0A", "0B"})
        project.devices.push_back(device(id, model::DeviceCategory::Switch, "D2-01-12"));
    model::MeasurementPoint p = point("p", "P");
    // A sender known only from a measurement joins the same group. Its lower case id comes last,
    // as 0C, which makes three distinct senders.
    p.measurements = {of_device(std::nullopt, "0c", model::DeviceCategory::Switch, "D2-01-12")};
    project.points = {p};
    const auto sheets = workbook(project);
    const XlsxSheet& materials = sheet(sheets, "Stückliste");
    EXPECT_EQ(materials.number(1, 0), 3);
    EXPECT_EQ(materials.text(1, 4), "0B, 0A, 0C");
}

TEST(Xlsx, TextsWithMarkupAndControlCharactersKeepEveryPartWellFormed) {
    model::Project project = site();
    project.name = "<Haus & \"Hof\">";
    // The text already looks escaped, so it must be escaped once more to come back literally
    // instead of as "P1 ]]> &". The sequence ]]> may not stand unescaped in XML text.
    project.points[1].label = "P1 ]]> &amp;";
    // XML 1.0 forbids the characters 0x01 and 0x1f even in escaped form. The test leaves open what
    // the note becomes and asks only that some text remains.
    project.points[1].note = std::string("Zeile\x01\x1f\tTab\nneu");
    const auto bytes = export_::office::to_xlsx(project, "15.12.2026", {});
    ASSERT_TRUE(bytes) << bytes.error();
    const auto sheets = read_workbook(*bytes);
    EXPECT_EQ(sheet(sheets, "Projekt").text(2, 1), "<Haus & \"Hof\">");
    EXPECT_EQ(sheet(sheets, "Messwerte").text(1, 1), "P1 ]]> &amp;");
    EXPECT_FALSE(sheet(sheets, "Messwerte").text(1, 2).empty());
    const std::optional<std::string> errors = razad_test::xml_errors(razad_test::read_archive(*bytes));
    // No result means that the checker could not run. The skip stands at the end, so the
    // comparisons above have been made either way.
    if (!errors) GTEST_SKIP() << "python3 is needed for the well-formedness check";
    EXPECT_EQ(*errors, "");
}

TEST(Xlsx, TooLongTextFailsWithoutBytesAndLeavesNoFiles) {
    razad_test::TempDir temp;
    // Points temporary files at a fresh folder, so anything the export leaves behind shows up
    // there.
    const razad_test::ScopedEnv tmpdir("TMPDIR", temp.path().string());
    model::Project project = site();
    // 40000 characters exceed the 32767 that a cell can hold.
    project.points[1].note = std::string(40000, 'x');
    const auto bytes = export_::office::to_xlsx(project, "15.12.2026", {});
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "Excel-Export fehlgeschlagen: Ein Zelltext ist länger als 32767 Zeichen.");
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

    // The same project with a short note must export again, which shows that the failure leaves no
    // state behind and that success cleans up its files as well.
    project.points[1].note = "kurz";
    ASSERT_TRUE(export_::office::to_xlsx(project, "15.12.2026", {}));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
