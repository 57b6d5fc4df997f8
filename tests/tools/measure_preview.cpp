// The measuring work on the "Grundriss" screen with a stick on a pseudo-terminal, for looking at it
// under Xvfb: measure_preview <folder> places an origin and two measurement points on the sample
// plan (the first in single mode, the second in 5-second mode), lets the stick send real frames
// while each point is captured, and saves side.png (sender list and point panel with the history
// chart), readings.png (the readings window) and manual.png (the manual entry window).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/stick/usb.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "planer/editor/sample_plan.h"
#include "planer/measure/measure.h"
#include "preview.h"
#include "support/stick.h"

namespace model = razad_shared::model;
namespace usb = veriroz_razad::usb;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::filesystem::path folder = argv[1];
    razad_preview::PreviewGl gl(1400, 900, "Grundriss");
    if (!gl.ok()) return 1;
    razad_basis::theme::install(razad_basis::theme::ThemeMode::Light);
    razad_test::PtyStick stick;
    auto handle = usb::connect(stick.path(), std::nullopt);
    if (!handle) {
        std::fprintf(stderr, "%s\n", handle.error().c_str());
        return 1;
    }
    razad_planer::FloorPlanEditor ed;
    model::Project p;
    p.id = "p1";
    p.floors = {model::Floor{"eg", "Erdgeschoss", true, "Musterplan", razad_planer::kSamplePlanCrop,
                             razad_planer::kSamplePlanWidthM, {}}};
    ed.load_project(p);
    ed.set_plan("eg", {razad_planer::sample_plan_image()});
    ed.receiver_connected = true;
    ed.receiver_name = "ZOD300";
    ed.user_name = "Anna Muster";

    const auto frame = [&](const std::filesystem::path* shot) {
        while (auto event = handle.value().rx.try_recv())
            if (auto* batch = std::get_if<usb::UsbEvent::Telegrams>(&event->kind))
                for (const auto& t : batch->telegrams) ed.feed(t);
        gl.begin_frame();
        razad_preview::screen_window([&] { ed.ui(true); });
        gl.end_frame({0.5f, 0.5f, 0.5f, 1}, shot);
    };
    const auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            frame(nullptr);
            std::this_thread::sleep_for(20ms);
        }
    };
    const auto send = [&](std::uint8_t rorg, razad_test::Bytes data, std::uint32_t id, std::uint8_t status,
                          std::uint8_t dbm) { stick.send(razad_test::erp1_frame(rorg, data, id, status, dbm)); };
    run(4);
    // A few senders heard before measuring: a room sensor teaching in, a rocker, a contact, energy.
    send(0xA5, {0x08, 0x28, 0x0D, 0x80}, 0x0180A1B2, 0x00, 58);
    send(0xF6, {0x30}, 0xFEF10203, 0x30, 71);
    send(0xD5, {0x09}, 0x0581A2C3, 0x00, 83);
    send(0xD0, {0x06, 0x55}, 0x0581A2C3, 0x00, 84);
    run(6);

    ed.place_origin(0.30, 0.55);
    ed.measure->selected = "0180A1B2";
    ed.measure->default_capture_mode = model::CaptureMode::Single;
    ed.place_measurement_point(0.52, 0.50);
    run(2);
    send(0xA5, {0x10, 0x20, 0x80, 0x08}, 0x0180A1B2, 0x00, 61);
    send(0xA5, {0x10, 0x20, 0x80, 0x08}, 0x0180A1B2, 0x01, 67);
    send(0xA5, {0x10, 0x20, 0x80, 0x08}, 0x0180A1B2, 0x02, 74);
    run(60);  // the single capture ends 800 ms after its first telegram

    ed.measure->default_capture_mode = model::CaptureMode::Window5s;
    ed.place_measurement_point(0.68, 0.36);
    for (int i = 0; i < 6; ++i) {
        send(0xA5, {0x10, 0x20, 0x7A, 0x08}, 0x0180A1B2, static_cast<std::uint8_t>(i % 3), 70 + 3 * i);
        send(0xF6, {0x30}, 0xFEF10203, 0x30, 73);
        run(10);
    }
    // The history of the second point: select it and show its readings.
    ed.selection = razad_planer::Selection{razad_planer::Selection::Kind::Point, ed.points.size() - 1};
    ed.measure->shown_measurement = 0;
    run(4);
    const std::filesystem::path side = folder / "side.png";
    frame(&side);
    ed.measure->readings_target = razad_planer::MeasurementRef{ed.points.back().id, 0};
    run(4);
    const std::filesystem::path readings = folder / "readings.png";
    frame(&readings);
    ed.measure->readings_target.reset();
    ed.receiver_connected = false;
    ed.place_measurement_point(0.40, 0.30);
    ed.manual_path = 0;
    ed.manual_entry->text = "72";
    run(4);
    const std::filesystem::path manual = folder / "manual.png";
    frame(&manual);
    return 0;
}
