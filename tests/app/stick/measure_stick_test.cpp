// Real ESP3 frames from a pseudo-terminal stick, through the reader thread and the frame loop,
// into the measuring work of the floor-plan editor.
#include <gtest/gtest.h>

#include "app/shell/shell.h"
#include "app/stick/usb.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "support/stick.h"

using namespace std::chrono_literals;
using razad_test::PtyStick;
namespace model = razad_shared::model;

namespace {

class MeasureStick : public razad_test::AppFixture {};

TEST_F(MeasureStick, TelegramsReachTheSenderListAndTheCapturedPoint) {
    PtyStick stick;
    fixed_port(stick.path());
    auto& a = start();
    a.stick_section();
    ASSERT_TRUE(a.usb) << a.stick_error.value_or("");
    model::Project p;
    p.id = "p1";
    a.editor.load_project(p);
    a.editor.receiver_connected = true;
    a.editor.receiver_name = "ZOD300";
    a.editor.place_origin(0.2, 0.2);
    a.editor.measure->selected = "0180A1B2";
    a.editor.measure->default_capture_mode = model::CaptureMode::Window5s;
    a.editor.place_measurement_point(0.5, 0.5);

    // A 4BS teach-in of the chosen sender, a repeated copy, and another sender.
    stick.send(razad_test::concat({razad_test::erp1_frame(0xA5, {0x08, 0x28, 0x0D, 0x80}, 0x0180A1B2, 0x00, 0x40),
                                   razad_test::erp1_frame(0xA5, {0x08, 0x28, 0x0D, 0x80}, 0x0180A1B2, 0x01, 0x48),
                                   razad_test::erp1_frame(0xF6, {0x30}, 0x0A0B0C0D, 0x30, 0x50)}));
    ASSERT_TRUE(frames_until([&] { return a.live_telegrams.size() == 3; }));
    EXPECT_EQ(a.sender_eep("0180a1b2"), "A5-02-05");
    EXPECT_EQ(a.sender_category("0180A1B2"), model::DeviceCategory::Climate);
    EXPECT_EQ(a.sender_category("0A0B0C0D"), model::DeviceCategory::Button);
    const model::Measurement& m = a.editor.points[1].measurements[0];
    EXPECT_EQ(m.original.count, 1u);
    EXPECT_EQ(m.level1.count, 1u);
    EXPECT_EQ(m.ignored_other, 1u);
    EXPECT_EQ(m.original.min_dbm, -64);
    EXPECT_EQ(m.eep, "A5-02-05");
    EXPECT_EQ(m.receiver, "ZOD300");
    EXPECT_EQ(a.editor.devices.size(), 2u);

    // After five seconds the window has closed: later telegrams are listed but not recorded.
    clock.advance(5s);
    stick.send(razad_test::erp1_frame(0xA5, {0x08, 0x28, 0x0D, 0x80}, 0x0180A1B2, 0x00, 0x40));
    ASSERT_TRUE(frames_until([&] { return a.live_telegrams.size() == 4; }));
    EXPECT_FALSE(a.editor.measure->capture);
    EXPECT_EQ(a.editor.points[1].measurements[0].original.count, 1u);
    EXPECT_EQ(a.editor.measure->senders[0].telegrams, 3u);
}

}  // namespace
