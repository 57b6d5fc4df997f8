#pragma once
// A project with measurements on two floors, for the office report's tests, and a neutral office
// document with every kind of block, for the two writers' tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/export_/office.h"
#include "shared/model_measurement.h"
#include "shared/model_project.h"
#include "support/images.h"

namespace razad_test {

namespace office = veriroz_razad::export_::office;

// The accent of a new template, and an accent with the heading colour it gives.
constexpr std::array<std::uint8_t, 3> default_accent{0x0F, 0x17, 0x2A};
struct AccentCase {
    std::array<std::uint8_t, 3> accent;
    const char* colour;
};
// Names an accent case after the heading colour it gives.
struct AccentName {
    std::string operator()(const testing::TestParamInfo<AccentCase>& info) const {
        return std::string("Colour") + info.param.colour;
    }
};

// Title, heading, a paragraph with markup and control characters, the first picture (2000 × 1000
// pixels) in the floor box, a two-column table (widths 1 and 5) with two "Ausgezeichnet" cells and
// one "Kritisch" cell, and a second picture (a 1000 × 2000 JPEG) that no block shows.
inline office::Document sample_document() {
    using office::Block;
    using office::Cell;
    office::Document doc;
    doc.pictures.push_back({"EG", png_file(gradient(20, 10)), 2000, 1000});
    doc.pictures.push_back({"OG", jpeg_file(gradient(10, 20)), 1000, 2000});
    doc.blocks = {
        Block::Title{"Messprotokoll Haus <Süd>"},
        Block::Heading{"Grundriss · EG"},
        Block::Paragraph{"A & B \"zitiert\"\tTab\nZeile\fweg"},
        Block::Picture{0, 26.7f, 16.0f},
        Block::Table{{"Angabe", "Wert"},
                     {{Cell::from("Kunde"), Cell{"Ausgezeichnet", 0xA7F3D0}},
                      {Cell{"Ausgezeichnet", 0xA7F3D0}, Cell{"Kritisch", 0xFECACA}}},
                     {1.0f, 5.0f}},
        Block::Paragraph{""},
    };
    return doc;
}

namespace fixture_model = razad_shared::model;

inline fixture_model::MeasurementPoint point(std::string id, std::string label, std::string floor,
                                             fixture_model::PointKind kind,
                                             std::vector<fixture_model::Measurement> ms = {}) {
    fixture_model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.floor_id = std::move(floor);
    p.kind = kind;
    p.measurements = std::move(ms);
    return p;
}

// A button received at one level: best (min) value `dbm`, mean 2 dB and weakest 4 dB below it.
inline fixture_model::Measurement received(std::string origin, fixture_model::RepeaterLevel level, std::int32_t dbm) {
    fixture_model::Measurement m;
    m.origin_id = std::move(origin);
    m.sender_id = "0581A2B3";
    m.category = fixture_model::DeviceCategory::Button;
    fixture_model::HopStats& s = *m.stats(level);
    s.count = 3;
    s.subtel_count = 9;
    s.avg_dbm = dbm - 2;
    s.min_dbm = dbm;
    s.max_dbm = dbm - 4;
    return m;
}

// A manual value at the original level.
inline fixture_model::Measurement by_hand(std::int32_t dbm) {
    fixture_model::Measurement m;
    m.manual[0] = dbm;
    return m;
}

inline fixture_model::Floor floor(std::string id, std::string name) {
    fixture_model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    return f;
}

// Two floors: "EG" with an origin and two measuring points (excellent and marginal), "OG" with one
// point received over one repeater (good). The project's name holds markup characters.
inline fixture_model::Project project() {
    using fixture_model::PointKind;
    using fixture_model::RepeaterLevel;
    fixture_model::Project p;
    p.name = "Haus <Süd> & Co";
    p.customer_name = "Muster AG";
    p.address = "Bahnhofstrasse 1, 8001 Zürich";
    p.inspector = "  Eva Prüfer  ";
    p.threshold_dbm = -85;
    p.floors = {floor("eg", "EG"), floor("og", "OG")};
    p.points = {point("o1", "Gateway", "eg", PointKind::Origin),
                point("p1", "Küche", "eg", PointKind::Measurement, {received("o1", RepeaterLevel::Original, -60)}),
                point("p2", "Keller", "eg", PointKind::Measurement, {by_hand(-90)}),
                point("p3", "Bad", "og", PointKind::Measurement, {received("o1", RepeaterLevel::Level1, -71)})};
    p.points[2].note = "hinter Tür";
    return p;
}

// One 40 × 20 picture for each of the project's floors.
inline std::vector<veriroz_razad::report::FloorPicture> floor_pictures() {
    const std::string png = png_file(gradient(40, 20));
    return {{"EG", png, 40, 20}, {"OG", png, 40, 20}};
}

}  // namespace razad_test
