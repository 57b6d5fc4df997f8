// The measuring work without a window: telegrams into the sender list, the found devices and the
// running capture on a manual clock; placing points; devices from a phone scan; time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "../editor/editor.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "shared/esp3.h"
#include "shared/model_share.h"
#include "support/stick.h"

namespace razad_test {
namespace {

using namespace std::chrono_literals;
using razad_planer::Capture;
using razad_planer::FloorPlanEditor;
using razad_planer::SenderEntry;
using model::CaptureMode;
using model::DeviceCategory;
using model::PointKind;
namespace measure = razad_planer::measure;
namespace esp3 = razad_shared::esp3;

// make_telegram builds the frame; sender and level are then overwritten, so a test names only what
// it checks. The defaults give an RPS telegram (0xF6) heard directly, at repeater level 0.
esp3::Erp1Telegram telegram(std::string sender, std::int32_t dbm, std::uint8_t rorg = 0xF6,
                            std::vector<std::uint8_t> data = {0x30}, std::uint8_t level = 0) {
    esp3::Erp1Telegram t = make_telegram(rorg, std::move(data), level);
    t.sender = std::move(sender);
    t.dbm = dbm;
    return t;
}

// The tests drive the editor through feed() and the manual clock, so time passes only where a test
// advances it and every deadline can be hit exactly.
class MeasureFeed : public EditorTest {
protected:
    FloorPlanEditor& e() { return *ed; }
    // A project with one origin, loaded; the stick is connected.
    void open_project() {
        model::Project p = project();
        e().load_project(p);
        e().receiver_connected = true;
        e().receiver_name = "ZOD300";
        e().user_name = "Anna";
    }
    // Looks the measurement up anew on each call, so a test never holds a reference across a step
    // that adds points or measurements. It is read-only; changes go through points.edit().
    const model::Measurement& m(std::size_t point, std::size_t i = 0) { return e().points[point].measurements[i]; }
};

TEST_F(MeasureFeed, SenderListCountsProfilesAndEnergy) {
    e().feed(telegram("0180a1b2", 0));
    EXPECT_TRUE(e().measure->senders.empty()) << "a telegram without level is ignored";

    // 4BS teach-in with the profile flag: A5-02-05, climate.
    e().feed(telegram("0180a1b2", -60, 0xA5, {0x08, 0x28, 0x0D, 0x80}));
    ASSERT_EQ(e().measure->senders.size(), 1u);
    // This reference is used only until the next new sender is fed, because a growing list may
    // move its entries.
    const SenderEntry& s = e().measure->senders[0];
    // The id was fed in lower case and is stored in upper case; the lookup below accepts the
    // lower-case form.
    EXPECT_EQ(s.id, "0180A1B2");
    // The function is the upper six bits of the first byte, 0x08 >> 2 = 2. The type is the next
    // seven bits, (0x08 & 3) << 5 | 0x28 >> 3 = 5.
    EXPECT_EQ(s.eep, "A5-02-05");
    EXPECT_EQ(s.category, DeviceCategory::Climate);
    EXPECT_EQ(e().sender_eep("0180a1b2"), "A5-02-05");

    // Learn bit set: no profile. UTE with 6 bytes: none; with 7: A5-02-01.
    e().feed(telegram("01000001", -70, 0xA5, {0x08, 0x28, 0x0D, 0x88}));
    // 0x88 still has the profile flag 0x80, but bit 3 (0x08) is set as well. That marks ordinary
    // data, so the same leading bytes must not be read as a profile.
    EXPECT_FALSE(e().sender_eep("01000001"));
    e().feed(telegram("01000002", -70, 0xD4, {0, 0, 0, 0, 0x01, 0x02}));
    EXPECT_FALSE(e().sender_eep("01000002"));
    e().feed(telegram("01000002", -71, 0xD4, {0, 0, 0, 0, 0x01, 0x02, 0xA5}));
    // The UTE profile sits in the last three bytes in reverse order: type 0x01, function 0x02,
    // RORG 0xA5. The six-byte telegram ended before the RORG.
    EXPECT_EQ(e().sender_eep("01000002"), "A5-02-01");
    EXPECT_EQ(e().measure->senders[2].rorg, 0xD4) << "first telegram sets the RORG";
    e().feed(telegram("01000002", -72, 0xA5, {0, 0, 0, 0x08}));
    e().feed(telegram("01000002", -72, 0xD0, {0x06, 0x40}));
    // 0xD4 was only the starting value. The 4BS data telegram replaced it with 0xA5, and the 0xD0
    // that followed left that alone.
    EXPECT_EQ(e().measure->senders[2].rorg, 0xA5) << "signal and UTE telegrams keep the RORG";
    EXPECT_EQ(e().sender_energy("01000002"), 0x40);
    e().feed(telegram("01000002", -72, 0xD0, {0x06, 101}));
    // A value out of range leaves the last good one (0x40, which is 64 %) in place instead of
    // clearing it.
    EXPECT_EQ(e().sender_energy("01000002"), 0x40) << "above 100 % is no energy";

    // Without a profile, RPS is a button and 1BS a contact.
    e().feed(telegram("01000003", -80, 0xD5, {0x09}));
    EXPECT_EQ(e().sender_category("01000003"), DeviceCategory::WindowDoor);
    // A sender never heard gives an empty result, not the category Unknown.
    EXPECT_FALSE(e().sender_category("0F0F0F0F"));

    // Counters: sub-telegrams, paths; level 3 counted nowhere.
    esp3::Erp1Telegram sub = telegram("01000003", -66, 0xD5, {0x09}, 1);
    // Three sub-telegrams in one telegram: the telegram counter must rise by one, the sub-telegram
    // counter by three.
    sub.subtelegrams.resize(3);
    sub.subtelegrams[0].rssi = -66;
    sub.subtelegrams[1].rssi = -68;
    sub.subtelegrams[2].rssi = -71;
    e().feed(sub);
    e().feed(telegram("01000003", -90, 0xD5, {0x09}, 5));
    const SenderEntry& c = e().measure->senders[3];
    EXPECT_EQ(c.telegrams, 3u);
    // The plain telegrams at -80 and -90 add one each and the one above adds three: 1 + 3 + 1 = 5.
    EXPECT_EQ(c.subtelegrams, 5u);
    EXPECT_EQ(c.per_path, (std::array<std::uint32_t, 3>{1, 1, 0}));
    EXPECT_EQ(c.best_dbm, -66);
    EXPECT_EQ(c.last_dbm, -90);
    // Level 5 is held to 3, which is one past the last index of per_path. Code that indexes
    // per_path with last_path has to check for it first.
    EXPECT_EQ(c.last_path, 3);
}

TEST_F(MeasureFeed, CountersSaturate) {
    e().feed(telegram("01000003", -66));
    // The reference stays good over the next feed, because the same sender is heard again and no
    // entry is added.
    SenderEntry& s = e().measure->senders[0];
    s.telegrams = s.subtelegrams = s.per_path[0] = 0xFFFFFFFFu;
    e().feed(telegram("01000003", -66));
    EXPECT_EQ(s.telegrams, 0xFFFFFFFFu);
    EXPECT_EQ(s.subtelegrams, 0xFFFFFFFFu);
    EXPECT_EQ(s.per_path[0], 0xFFFFFFFFu);
    // The addend is 64 bits wide on purpose. Cut to 32 bits, 0x100000000 would become 0 and the
    // sum would stay at 0xFFFFFFF0 instead of stopping at the maximum.
    EXPECT_EQ(measure::add_sat(0xFFFFFFF0u, 0x100000000ull), 0xFFFFFFFFu);
}

TEST_F(MeasureFeed, FullListDropsTheLeastRecentlyHeard) {
    for (int i = 0; i < 300; ++i) {
        char id[9];
        std::snprintf(id, sizeof id, "%08X", i);
        e().feed(telegram(id, -60));
        // The clock moves after odd numbers only, so 0 and 1 share the first instant, 2 and 3 the
        // next, and so on.
        if (i % 2) clock.advance(1ms);  // pairs of equal instants
    }
    e().feed(telegram("00000000", -60));  // heard again: no longer the oldest
    e().feed(telegram("FFFFFFFF", -60));
    // The list holds at most 300 senders, so the new one costs an old one its place.
    ASSERT_EQ(e().measure->senders.size(), 300u);
    EXPECT_EQ(e().measure->senders.back().id, "FFFFFFFF");
    // Hearing a sender again renews its time but not its position. With 00000000 renewed, 00000001
    // is alone at the first instant and is dropped, so 00000002 moves up to index 1.
    EXPECT_EQ(e().measure->senders[0].id, "00000000");
    EXPECT_EQ(e().measure->senders[1].id, "00000002") << "of the two oldest, the one nearer the front went";
}

TEST_F(MeasureFeed, FoundDevicesOnlyWithAProject) {
    e().feed(telegram("01000003", -66));
    EXPECT_TRUE(e().devices.empty());
    open_project();
    const std::uint64_t rev = e().revision;
    e().feed(telegram("01000003", -66));
    ASSERT_EQ(e().devices.size(), 1u);
    // The telegram heard before the project was opened is not counted: the device starts at one
    // although its sender was already listed.
    EXPECT_EQ(e().devices[0].count, 1u);
    EXPECT_EQ(e().devices[0].category, DeviceCategory::Button);
    EXPECT_GT(e().revision, rev);
    // Taken again because adding the device raised the revision; from here on only the counting is
    // under test.
    const std::uint64_t rev2 = e().revision;
    e().feed(telegram("01000003", -50));
    EXPECT_EQ(e().devices[0].count, 2u);
    EXPECT_EQ(e().devices[0].best_rssi, -50);
    EXPECT_EQ(e().revision, rev2) << "counting alone does not mark the plan";
    // The 2001st device is not added; the sender is still listed.
    e().devices.resize(2000);
    e().feed(telegram("0A0A0A0A", -60));
    EXPECT_EQ(e().devices.size(), 2000u);
    // A category that can be looked up shows that the sender entered the list although the device
    // list was full.
    EXPECT_TRUE(e().sender_category("0A0A0A0A"));
}

// After a restart the stick hears the project's devices before the project is opened: what the
// devices were given (by hand or from their profile) stays, and hearing them changes nothing to save.
TEST_F(MeasureFeed, KnownDevicesHeardAfterARestartChangeNothing) {
    model::Project p = project();
    model::FoundDevice rocker = device_of("01000003");  // a rocker switch its user calls a presence device
    rocker.rorg = 0xF6;
    rocker.category = DeviceCategory::Presence;
    model::FoundDevice sensor = device_of("01000004");  // a temperature sensor known from its teach-in
    sensor.rorg = 0xA5;
    sensor.eep = "A5-02-05";
    sensor.category = DeviceCategory::Climate;
    p.devices = {rocker, sensor};
    e().feed(telegram("01000003", -66));  // heard on the projects screen, before the project opens
    e().feed(telegram("01000004", -70, 0xA5, {0x00, 0x00, 0x80, 0x08}));
    e().load_project(p);
    // Loading passes the project's category on to the sender already listed; by its RORG 0xF6
    // alone it would be a button.
    EXPECT_EQ(e().sender_category("01000003"), DeviceCategory::Presence);
    // Taken after loading, so a change made by the load itself does not disturb the comparison
    // below.
    const std::uint64_t rev = e().revision;
    for (int i = 0; i < 3; ++i) {
        e().feed(telegram("01000003", -60));
        e().feed(telegram("01000004", -71, 0xA5, {0x00, 0x00, 0x80, 0x08}));
    }
    EXPECT_EQ(e().revision, rev);
    EXPECT_FALSE(e().dirty);
    EXPECT_EQ(e().devices[0].category, DeviceCategory::Presence);
    EXPECT_EQ(e().devices[1].category, DeviceCategory::Climate);
    // Only the three telegrams after loading count; the one heard earlier does not. The count
    // changes in memory while the project stays clean.
    EXPECT_EQ(e().devices[0].count, rocker.count + 3);
}

// Scripted capture sessions on the manual clock.
TEST_F(MeasureFeed, SingleModeEndsEightHundredMillisecondsAfterTheFirstTelegram) {
    open_project();
    e().measure->selected = "01000003";
    // Has to be set before the point is placed, because the new measurement takes its mode from
    // this default.
    e().measure->default_capture_mode = CaptureMode::Single;
    e().place_measurement_point(0.5, 0.5);
    ASSERT_TRUE(e().measure->capture);
    EXPECT_FALSE(e().measure->capture->deadline) << "the deadline starts with the first telegram";
    // Waiting does not end the capture: without a first telegram there is no deadline that could
    // pass.
    clock.advance(3s);
    e().feed(telegram("01000003", -60));  // 0 ms
    ASSERT_TRUE(e().measure->capture->deadline);
    clock.advance(300ms);
    e().feed(telegram("01000003", -61, 0xF6, {0x30}, 1));  // 300 ms, repeater copy
    clock.advance(400ms);
    e().feed(telegram("01000003", -62));  // 700 ms
    clock.advance(200ms);
    e().feed(telegram("01000003", -63));  // 900 ms: too late
    // The deadline was 800 ms. The telegram at 900 ms finds it passed and ends the capture without
    // being recorded, so the originals at 0 and 700 ms make a count of two.
    EXPECT_FALSE(e().measure->capture);
    EXPECT_EQ(m(0).original.count, 2u);
    EXPECT_EQ(m(0).level1.count, 1u);
    EXPECT_EQ(m(0).timeline.size(), 3u);
    EXPECT_EQ(m(0).receiver, "ZOD300");
    EXPECT_EQ(m(0).category, DeviceCategory::Button);
    EXPECT_EQ(m(0).timeline[0].receiver, "ZOD300");
    EXPECT_EQ(m(0).timeline[0].by, "Anna");
    EXPECT_EQ(e().points[0].best_rssi_dbm, -60);
}

TEST_F(MeasureFeed, WindowModeEndsFiveSecondsAfterTheStart) {
    open_project();
    e().measure->selected = "01000003";
    e().measure->default_capture_mode = CaptureMode::Window5s;
    e().place_measurement_point(0.5, 0.5);
    ASSERT_TRUE(e().measure->capture);
    ASSERT_TRUE(e().measure->capture->deadline);
    // Unlike single mode, the window has its deadline from the start, before anything is heard.
    EXPECT_EQ(*e().measure->capture->deadline, clock.now() + 5s);
    clock.advance(4900ms);
    e().feed(telegram("01000003", -60));
    e().feed(telegram("0F000000", -60));  // another sender
    clock.advance(100ms);
    e().feed(telegram("01000003", -60));
    // This telegram arrives at exactly 5000 ms. The deadline itself is already outside the window,
    // so only the one at 4900 ms counts.
    EXPECT_FALSE(e().measure->capture);
    EXPECT_EQ(m(0).original.count, 1u);
    // A telegram from another sender during the capture is counted but adds nothing to the values.
    EXPECT_EQ(m(0).ignored_other, 1u);

    // The mode is the measurement's own: a continuous point measured again keeps running.
    e().measure->default_capture_mode = CaptureMode::Continuous;
    e().place_measurement_point(0.6, 0.5);
    // Changing the default reaches new measurements only; the first point keeps the mode it was
    // created with.
    EXPECT_EQ(e().points[0].measurements[0].capture_mode, CaptureMode::Window5s);
    clock.advance(1h);
    e().feed(telegram("01000003", -60));
    ASSERT_TRUE(e().measure->capture);
    EXPECT_EQ(m(1).original.count, 1u);
    e().start_capture(e().points[0].id, 0);
    // Starting again on the first point replaces the running capture. The five seconds come from
    // that measurement's mode, although the default is now continuous.
    EXPECT_EQ(e().measure->capture->deadline, clock.now() + 5s);
}

TEST_F(MeasureFeed, CaptureEndsWhenItsMeasurementIsGone) {
    open_project();
    e().measure->selected = "01000003";
    e().place_measurement_point(0.5, 0.5);
    e().points.edit(0).measurements.clear();
    // The capture refers to its measurement by point id and index, so both must be looked up again
    // for each telegram. Here the point exists but index 0 does not; below, the point id is
    // unknown too.
    e().feed(telegram("01000003", -60));
    EXPECT_FALSE(e().measure->capture);
    e().measure->capture = Capture{"nowhere", std::nullopt, 7};
    e().feed(telegram("01000003", -60));
    EXPECT_FALSE(e().measure->capture);
}

TEST_F(MeasureFeed, PlacingPointsProposesSenderAndOrigin) {
    open_project();
    // Without a receiver no telegram can fill the measurement, so placing a point also opens the
    // manual entry window.
    e().receiver_connected = false;
    e().place_measurement_point(0.1, 0.1);
    EXPECT_EQ(e().message, "Ohne Sender: Werte rechts im Reiter unter „Von Hand“ eintragen.");
    EXPECT_FALSE(m(0).sender_id);
    EXPECT_FALSE(m(0).origin_id);
    EXPECT_FALSE(e().measure->capture);
    ASSERT_TRUE(e().manual_entry);
    EXPECT_EQ(e().manual_entry->point_id, e().points[0].id);

    e().place_origin(0.9, 0.9);
    e().place_origin(0.8, 0.9);
    // Only the first origin gets the ready-made note; the second stays without one but becomes the
    // active origin.
    EXPECT_EQ(e().points[1].note, "Dongle / Laptop");
    EXPECT_FALSE(e().points[2].note);
    EXPECT_EQ(e().measure->active_origin, e().points[2].id);
    e().measure->selected = "01000003";
    e().place_measurement_point(0.2, 0.1);
    EXPECT_EQ(m(3).origin_id, e().points[2].id);
    EXPECT_EQ(m(3).sender_id, "01000003");
    EXPECT_TRUE(e().measure->capture) << "a sender starts the capture";
    EXPECT_EQ(e().manual_entry->point_id, e().points[3].id) << "and the manual window opens without a receiver";
    EXPECT_FALSE(e().message);

    // A second measurement of the first point from the active origin; then only selection.
    e().measure_existing_point(0);
    ASSERT_EQ(e().points[0].measurements.size(), 2u);
    EXPECT_EQ(m(0, 1).origin_id, e().points[2].id);
    // The shown tab, the capture and the manual entry window must all move to the new index 1, or
    // values would land on the first measurement.
    EXPECT_EQ(e().measure->shown_measurement, 1u);
    EXPECT_EQ(e().measure->capture->point_id, e().points[0].id);
    EXPECT_EQ(e().manual_entry->measurement, 1u);
    // The point now has a measurement for the active origin and selected sender, so a further call
    // must select that one and add no undo step.
    const std::size_t undo = e().undo_stack.size();
    e().measure_existing_point(0);
    EXPECT_EQ(e().undo_stack.size(), undo);

    // Removing one of two measurements stops the capture on it; the only one keeps its values.
    e().remove_measurement(0, 1);
    EXPECT_EQ(e().points[0].measurements.size(), 1u);
    EXPECT_FALSE(e().measure->capture);
    e().remove_measurement(3, 0);
    ASSERT_EQ(e().points[3].measurements.size(), 1u);
    // The last measurement of a point is not removed; it only loses its origin.
    EXPECT_FALSE(m(3).origin_id);

    // The active origin undone: no fallback to the last measurement's origin.
    e().measure->active_origin = "gone";
    e().place_measurement_point(0.3, 0.3);
    EXPECT_FALSE(e().points.back().measurements[0].origin_id);
}

TEST_F(MeasureFeed, NextLabelReadsTheNumbers) {
    std::vector<model::MeasurementPoint> pts(4);
    pts[0].label = "M1";
    pts[1].label = "MP 7";
    pts[2].label = "M-3";
    pts[3].label = "U12";
    pts[3].kind = PointKind::Origin;
    // The highest number among the points of the same kind plus one: 7 + 1. The origin's 12 does
    // not count here.
    EXPECT_EQ(measure::next_label(pts, PointKind::Measurement), "M8");
    pts[1].label = "Messpunkt 9";
    // "Messpunkt 9" is not read as a number, while "M-3" counts as 3, not as minus three: 3 + 1 =
    // 4.
    EXPECT_EQ(measure::next_label(pts, PointKind::Measurement), "M4");
    EXPECT_EQ(measure::next_label(pts, PointKind::Origin), "U13");
}

TEST_F(MeasureFeed, LoadingAnotherProjectEndsTheCaptureButKeepsTheList) {
    open_project();
    e().measure->selected = "01000003";
    e().feed(telegram("01000003", -60));
    e().place_origin(0.5, 0.5);
    e().place_measurement_point(0.1, 0.1);
    e().sender_search = "0100";
    model::Project same = project();
    // Carries the current points over, so the captured point and the active origin still exist
    // after loading.
    same.points = {e().points.begin(), e().points.end()};
    e().load_project(same);
    EXPECT_TRUE(e().measure->capture);
    EXPECT_TRUE(e().measure->active_origin);
    model::Project other = project();
    other.id = "p2";
    e().load_project(other);
    // Capture and active origin refer to points of the old project and must go with it. Senders,
    // selection and search text do not depend on a project and stay.
    EXPECT_FALSE(e().measure->capture);
    EXPECT_FALSE(e().measure->active_origin);
    EXPECT_EQ(e().measure->senders.size(), 1u);
    EXPECT_EQ(e().measure->selected, "01000003");
    EXPECT_EQ(e().sender_search, "0100");
}

model::ScannedDevice scanned(std::string id, std::optional<std::string> eep, std::optional<std::string> label) {
    model::ScannedDevice d;
    d.id = std::move(id);
    d.eep = std::move(eep);
    d.label = std::move(label);
    return d;
}

TEST_F(MeasureFeed, ScannedDevicesBecomeDevicesAndSenders) {
    open_project();
    EXPECT_TRUE(e().add_scanned(scanned("0A000001", "a5-2-5", "Fühler Büro")));
    // The same scan a second time changes nothing, and the result says so.
    EXPECT_FALSE(e().add_scanned(scanned("0A000001", "a5-2-5", "Fühler Büro")));
    ASSERT_EQ(e().devices.size(), 1u);
    EXPECT_EQ(e().devices[0].rorg, 0xA5);
    EXPECT_EQ(e().devices[0].category, DeviceCategory::Climate);
    // The short form is understood for RORG and category, but the text is stored as it was
    // scanned.
    EXPECT_EQ(e().devices[0].eep, "a5-2-5");
    EXPECT_TRUE(e().add_scanned(scanned("0A000002", "A5-02", std::nullopt)));
    // An incomplete profile gives neither RORG nor category; its text is kept all the same.
    EXPECT_EQ(e().devices[1].rorg, 0);
    EXPECT_EQ(e().devices[1].category, DeviceCategory::Unknown);
    EXPECT_EQ(e().devices[1].eep, "A5-02");
    ASSERT_EQ(e().measure->senders.size(), 2u);
    EXPECT_EQ(e().measure->senders[0].text, "Fühler Büro");
    // A scanned device has not been heard yet, so its sender entry starts at -100 dBm.
    EXPECT_EQ(e().measure->senders[1].last_dbm, -100);

    // A device found by radio keeps its profile; only the text changes.
    e().feed(telegram("0B000003", -60, 0xA5, {0x08, 0x28, 0x0D, 0x80}));
    EXPECT_TRUE(e().add_scanned(scanned("0B000003", "F6-02-01", "Sensor")));
    EXPECT_EQ(e().devices[2].eep, "A5-02-05");
    EXPECT_EQ(e().devices[2].last_text, "Sensor");

    // Age by wall clock: 90 s in the past.
    e().measure->senders.clear();
    e().devices = {e().devices[0]};
    e().devices[0].last_seen = measure::now_ms() - 90'000;
    e().merge_devices();
    ASSERT_EQ(e().measure->senders.size(), 1u);
    // The device stores wall-clock milliseconds, the sender an instant of the editor's clock.
    // Merging carries over the age, not the number.
    EXPECT_EQ(e().measure->senders[0].last_seen, clock.now() - 90s);

    // A full sender list still completes listed senders up to the first unlisted device.
    e().measure->senders.assign(300, SenderEntry{});
    e().measure->senders[0].id = "0A000001";
    e().devices.push_back(e().devices[0]);
    // The order matters: the listed device comes first and is still merged, the unlisted one after
    // it finds no room.
    e().devices[1].id = "unlisted";
    e().merge_devices();
    EXPECT_EQ(e().measure->senders[0].category, DeviceCategory::Climate);
    EXPECT_EQ(e().measure->senders.size(), 300u);
}

TEST(MeasureRules, ProfileTextsAndParsers) {
    EXPECT_EQ(measure::parse_eep("a5-2-5"), (std::array<std::uint8_t, 2>{0xA5, 0x02}));
    // Only RORG and function are returned. A leading plus, extra zeros and further parts are
    // tolerated.
    EXPECT_EQ(measure::parse_eep("+A5-002-05-extra"), (std::array<std::uint8_t, 2>{0xA5, 0x02}));
    EXPECT_FALSE(measure::parse_eep("A5-02"));
    // The parts are hexadecimal, so 100 is 0x100 and does not fit into a byte.
    EXPECT_FALSE(measure::parse_eep("A5-100-01"));
    EXPECT_FALSE(measure::parse_eep("A5--01"));

    // Both parsers read the same text. The panel value is negative and clamped to -95 to -40; the
    // entry is a positive whole number from 40 to 95 or nothing. So "120" gives -95 for the panel
    // but no entry, and "64.6" is rounded to -65 only for the panel.
    struct Case {
        const char* text;
        std::optional<std::int32_t> panel, entry;
    };
    const std::vector<Case> cases{
        {"64", -64, 64},           {"-64", -64, 64},        {"\u221264", -64, 64}, {"64 dBm", -64, std::nullopt},
        {"+64", -64, 64},          {" 6 4 ", std::nullopt, 64}, {"64,5", std::nullopt, std::nullopt},
        {"20", -40, std::nullopt}, {"120", -95, std::nullopt},  {"39", -40, std::nullopt},
        {"96", -95, std::nullopt}, {"40", -40, 40},            {"95", -95, 95},
        {"", std::nullopt, std::nullopt}, {"64.6", -65, std::nullopt}, {"nan", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(measure::parse_panel_value(c.text), c.panel) << c.text;
        EXPECT_EQ(measure::parse_entry(c.text), c.entry) << c.text;
    }
    // NaN fails every comparison, so it needs a defined result of its own: the lower bound.
    EXPECT_EQ(measure::round_clamped(std::nan(""), -95, -40), -95);
    EXPECT_EQ(measure::round_clamped(-1e300, -95, -40), -95);
    // The limit must apply before the conversion to an integer, because converting a double that
    // is out of range is undefined.
    EXPECT_EQ(measure::round_clamped(1e300, -95, -40), -40);
}

TEST(MeasureRules, TimeTextsUseTheOffsetInForceAtEachStamp) {
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Makes the C library read the changed TZ; without it an earlier zone could still be in force.
    tzset();
    EXPECT_EQ(measure::local_time_ms(0), "01.01.1970 01:00:00");
    // 2024-07-01 12:00:00 UTC is summer time, whatever the season now.
    EXPECT_EQ(measure::local_time_ms(1719835200000ull), "01.07.2024 14:00:00");
    // 14:07:09 UTC plus one hour of winter time. The 999 ms are cut off, not rounded up to the
    // next second.
    EXPECT_EQ(measure::local_time_ms(1709647629999ull), "05.03.2024 15:07:09");
    // The first second of the year 10000 no longer fits the four-digit year and gives an empty
    // text.
    EXPECT_EQ(measure::local_time_ms(253402300800000ull), "");
}

}  // namespace
}  // namespace razad_test
