// Draws the upload check dialog in a real window and saves it as a PNG, for looking at it under
// Xvfb: integration_preview <light|dark> <out.png> [narrow]. The local copy differs from the
// server's state in a few elements: a moved wall, a new point, a wall only on the server, and an
// invalid point with a bad sender id, an over-long label and a floor that no longer exists.
#include <string>

#include "app/sync/integration.h"
#include "preview.h"

namespace model = razad_shared::model;
namespace integration = veriroz_razad::integration;

namespace {

model::Wall wall(std::string id, double x1, double y1, double x2, double y2) {
    model::Wall w;
    w.id = std::move(id);
    w.x1 = x1, w.y1 = y1, w.x2 = x2, w.y2 = y2;
    return w;
}

model::MeasurementPoint point(std::string id, std::string label, double x, double y) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.x = x, p.y = y;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool dark = std::string(argv[1]) == "dark";
    const bool narrow = argc > 3 && std::string(argv[3]) == "narrow";
    razad_preview::PreviewGl gl(narrow ? 900 : 1400, narrow ? 640 : 860, "Daten übernehmen");
    if (!gl.ok()) return 1;
    razad_basis::theme::install(dark ? razad_basis::theme::ThemeMode::Dark : razad_basis::theme::ThemeMode::Light);

    model::Project server;
    server.id = "p-1";
    server.name = "Haus Linde";
    server.floors = {model::Floor{"eg", "Erdgeschoss", true, {}, {}, {}, {}},
                     model::Floor{"og", "Obergeschoss", false, {}, {}, {}, {}}};
    server.walls = {wall("w1", 0.1, 0.1, 0.9, 0.1), wall("w2", 0.1, 0.1, 0.1, 0.9), wall("w3", 0.5, 0.1, 0.5, 0.9)};
    server.points = {point("p1", "Küche", 0.3, 0.3), point("p2", "Bad", 0.6, 0.4)};
    model::IgnoreZone z;
    z.id = "z1";
    z.x1 = 0.7, z.y1 = 0.7, z.x2 = 0.9, z.y2 = 0.9;
    server.zones = {z};

    model::Project local = server;
    local.walls[1].x2 = 0.2;                            // moved here
    local.walls.erase(local.walls.begin() + 2);         // w3 only on the server
    local.points.push_back(point("p3", "Wohnzimmer", 0.4, 0.7));  // new here
    model::MeasurementPoint bad = point("p4", std::string(120, 'L'), 1.4, 0.5);
    bad.floor_id = "dg";
    bad.measurements.emplace_back().sender_id = "01a2b3";
    local.points.push_back(bad);

    integration::Integration dialog = integration::Integration::create(
        local, "Lokale Änderungen aus einer älteren Programmversion (ausgecheckt 2025-03-07T13:05:59Z). Vor dem "
               "Hochladen auf den neuen Stand bringen.");
    dialog.set_server(server);

    const std::filesystem::path shot = argv[2];
    for (int frame = 0; frame < 6; ++frame) {
        gl.begin_frame();
        (void)dialog.ui();
        gl.end_frame(dark ? ImVec4{0.1f, 0.1f, 0.12f, 1} : ImVec4{0.85f, 0.85f, 0.87f, 1}, frame == 5 ? &shot : nullptr);
    }
    return 0;
}
