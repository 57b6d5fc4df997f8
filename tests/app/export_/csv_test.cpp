// The CSV export byte for byte: byte-order mark, header, ";" between fields, quoting of text
// fields, numbers and plan fractions, CR LF after every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/export_/export.h"
#include "export_fixture.h"

namespace export_ = veriroz_razad::export_;
namespace model = razad_shared::model;

namespace {

const std::string kHeader =
    "Etage;Punkt;Notiz;Ursprung;Sender;Gerät;EEP;Quelle;"
    "Original Ø dBm;Original Min dBm;Original Max dBm;Original Tel.;Original Sub.;"
    "L1 Ø dBm;L1 Min dBm;L1 Max dBm;L1 Tel.;L1 Sub.;"
    "L2 Ø dBm;L2 Min dBm;L2 Max dBm;L2 Tel.;L2 Sub.;"
    "Bester Pfad;Bester Wert dBm;Bewertung;X;Y\r\n";

// Uses the label as the id too. The floor stays as the fixture sets it.
model::MeasurementPoint at(std::string label, double x = 0, double y = 0) {
    model::MeasurementPoint p = export_test::point(label, label);
    p.x = x;
    p.y = y;
    return p;
}

// The lines of the document after the byte-order mark and the header.
std::string body(const model::Project& project) {
    const std::string csv = export_::to_csv(project);
    // The byte-order mark has to stay a literal of its own: written together with the header, the
    // "E" of "Etage" would be read as one more hex digit of the last escape.
    const std::string head = "\xEF\xBB\xBF" + kHeader;
    EXPECT_EQ(csv.substr(0, head.size()), head);
    // `substr` throws when the start lies past the end, so a document that is too short gives an
    // empty body after the failure reported above.
    return csv.size() < head.size() ? std::string() : csv.substr(head.size());
}

TEST(Csv, EmptyProjectGivesByteOrderMarkAndHeaderOnly) {
    EXPECT_EQ(export_::to_csv(model::Project{}), "\xEF\xBB\xBF" + kHeader);
    // 28 columns, "Ø" as two bytes of UTF-8.
    EXPECT_EQ(std::count(kHeader.begin(), kHeader.end(), ';'), 27);
    EXPECT_NE(kHeader.find("Original \xC3\x98 dBm"), std::string::npos);
}

// The origin gets no line of its own and appears only by its label in the line of the measurement
// that refers to it. A point without measurements still gets one line, with empty values but
// counts of 0.
TEST(Csv, LinesOfAMeasurementAndOfAPointWithoutValues) {
    model::Project project;
    project.floors.emplace_back().id = "f";
    project.floors.back().name = "EG";
    const model::MeasurementPoint origin = export_test::point("o", "Gateway", "f", model::PointKind::Origin);
    model::Measurement m = export_test::of_device("o", "FEFF0001", model::DeviceCategory::Button, "F6-02-01");
    // These five numbers come out in the same order in the "Original" columns. The best value is
    // -61, the second of them, and not the mean -70.
    m.original = export_test::received(-70, -61, -78, 4, 9);
    // Index 2 is the L2 group. A value by hand fills only its mean column, and the source column
    // then names both "ZOD300" and "Hand".
    m.manual[2] = -72;
    model::MeasurementPoint measured = at("P1", 0.5, 1);
    measured.floor_id = "f";
    measured.measurements.push_back(m);

    // Coordinates have four decimals: 0.12345 becomes 0.1235, while 0.03125 is an exact half and
    // goes to the even digit, 0.0312.
    project.points = {origin, measured, at("P2", 0.12345, 0.03125)};
    EXPECT_EQ(body(project),
              "EG;P1;;Gateway;FEFF0001;Taster;F6-02-01;ZOD300, Hand;"
              "-70;-61;-78;4;9;"
              ";;;0;0;"
              "-72;;;0;0;"
              "O;-61;Ausgezeichnet;0.5000;1.0000\r\n"
              "EG;P2;;;;;;;"
              ";;;0;0;;;;0;0;;;;0;0;"
              ";;Keine Werte;0.1235;0.0312\r\n");
}

// A semicolon, a quote, CR or LF brings on the quoting, and inner quotes are doubled. Commas, tabs
// and leading blanks do not, and line breaks inside a field stay as they are.
TEST(Csv, TextFieldsAreQuotedOnlyForSeparatorQuoteAndLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"Flur; hinten", "\"Flur; hinten\""},
        {"Tür \"Nord\"", "\"Tür \"\"Nord\"\"\""},
        {"zwei\nZeilen", "\"zwei\nZeilen\""},
        {"mit\r\nCR LF", "\"mit\r\nCR LF\""},
        {"a, b", "a, b"},
        {" vorne blank", " vorne blank"},
        {"Tab\tda", "Tab\tda"},
        {"", ""},
    };
    for (const auto& [note, written] : cases) {
        SCOPED_TRACE(note);
        model::Project project;
        model::MeasurementPoint p = at("P");
        p.note = note;
        project.points.push_back(p);
        // The project has no floors, and the line then carries the floor name "Grundriss".
        EXPECT_EQ(body(project), "Grundriss;P;" + written +
                                     ";;;;;;;;;0;0;;;;0;0;;;;0;0;;;Keine Werte;0.0000;0.0000\r\n");
    }
}

// The label follows the same quoting rule as the note. Coordinates outside 0 to 1 are written as
// they are, with their sign.
TEST(Csv, APointLabelWithAQuoteIsQuotedAndDoubled) {
    model::Project project;
    project.points.push_back(at("Raum \"A\"", -0.25, 2.5));
    EXPECT_EQ(body(project),
              "Grundriss;\"Raum \"\"A\"\"\";;;;;;;;;;0;0;;;;0;0;;;;0;0;;;Keine Werte;-0.2500;2.5000\r\n");
}

}  // namespace
