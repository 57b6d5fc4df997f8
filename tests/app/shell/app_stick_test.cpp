// The stick in the frame loop, with a pseudo-terminal playing the stick.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "app/stick/usb.h"
#include "shell.h"
#include "support/stick.h"

using namespace veriroz_razad::app;
using namespace std::chrono_literals;
using razad_test::PtyStick;

namespace {

class AppStick : public razad_test::AppFixture {
protected:
    // Waits until the reader thread of the open stick has ended (it no longer shares the stop flag).
    bool reader_ended() {
        for (int i = 0; i < 5000 && app->usb->stop.use_count() > 1; ++i) std::this_thread::sleep_for(2ms);
        return app->usb->stop.use_count() == 1;
    }
    static razad_test::Bytes frames(std::uint32_t first, std::uint32_t count) {
        std::vector<razad_test::Bytes> parts;
        for (std::uint32_t s = first; s < first + count; ++s) parts.push_back(razad_test::erp1_frame(0xF6, {0x30}, s, 0x30));
        return razad_test::concat(parts);
    }
    static std::string sender(std::uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", id);
        return text;
    }
    std::vector<std::string> senders() const {
        std::vector<std::string> out;
        for (const LiveTelegram& t : app->live_telegrams) out.push_back(t.telegram.sender);
        return out;
    }
};

}  // namespace

TEST_F(AppStick, TelegramsReachTheLiveListNewestFirst) {
    PtyStick stick;
    fixed_port(stick.path());
    auto& a = start();
    a.stick_section();
    ASSERT_TRUE(a.usb) << a.stick_error.value_or("");
    EXPECT_EQ(a.stick_port, stick.path());
    EXPECT_EQ(a.stick_label, stick.path() + " (fest gewählt)");
    EXPECT_EQ(a.status, stick.path() + " (fest gewählt) verbunden");

    auto five = frames(1, 5);
    stick.send(five);
    ASSERT_TRUE(frames_until([&] { return a.live_telegrams.size() == 5; }));
    EXPECT_EQ(senders(), (std::vector<std::string>{sender(5), sender(4), sender(3), sender(2), sender(1)}));
    EXPECT_EQ(a.live_telegrams.front().time.size(), 8u);  // "HH:MM:SS"

    auto many = frames(6, 350);
    stick.send(many);
    ASSERT_TRUE(frames_until([&] { return a.live_telegrams.front().telegram.sender == sender(355); }));
    EXPECT_EQ(a.live_telegrams.size(), 300u);
    EXPECT_EQ(a.live_telegrams.back().telegram.sender, sender(56));
    ASSERT_TRUE(frames_until([&] { return a.diagnostics && a.diagnostics->radio == 355; }));
}

TEST_F(AppStick, ReadErrorClosesTheStickAfterTheDraining) {
    PtyStick stick;
    fixed_port(stick.path());
    auto& a = start();
    // The telegrams wait in the port, so the reader has them all before the stick goes away.
    auto three = frames(1, 3);
    stick.send(three);
    ASSERT_TRUE(stick.wait_queued(three.size()));
    a.stick_section();
    ASSERT_TRUE(a.usb);
    ASSERT_TRUE(stick.wait_queued(0));
    stick.hang_up();
    ASSERT_TRUE(reader_ended());
    a.stick_section();  // telegrams, error and end in one frame
    EXPECT_EQ(a.live_telegrams.size(), 3u);
    EXPECT_FALSE(a.usb);
    EXPECT_TRUE(a.stick_error);
    EXPECT_EQ(a.stick_label, std::nullopt);
    EXPECT_EQ(a.stick_port, stick.path());  // kept for display
}

TEST_F(AppStick, FixedPortIsRetriedEveryThreeSeconds) {
    fixed_port(dir.path() / "kein-stick");
    auto& a = start();
    a.stick_section();
    ASSERT_TRUE(a.stick_error);
    EXPECT_NE(*a.stick_error, "");
    EXPECT_EQ(a.status, "Bereit");  // a failed connection leaves the status line alone
    a.stick_error = "gesehen";
    clock.advance(2999ms);
    a.stick_section();
    EXPECT_EQ(a.stick_error, "gesehen");  // not yet
    clock.advance(1ms);
    repaint->frame_started();
    a.stick_section();
    EXPECT_NE(a.stick_error, "gesehen");  // tried again
    EXPECT_EQ(repaint->wait_time(), 3s);  // and the next attempt is woken for

    a.auto_connect = false;
    a.stick_error = "gesehen";
    clock.advance(10s);
    a.stick_section();
    EXPECT_EQ(a.stick_error, "gesehen");  // switched off: no attempt
}

TEST_F(AppStick, SearchProbesEachPortOnce) {
    PtyStick silent1(std::nullopt), silent2(std::nullopt);
    ports = {{silent1.path(), true, 0x0403, {}, {}}, {silent2.path(), true, {}, {}, {}}};
    auto& a = start();
    repaint->frame_started();
    a.stick_section();
    ASSERT_TRUE(a.port_list);  // the ports are listed off the frame loop
    EXPECT_FALSE(a.stick_scan);
    // A list with untried ports wakes the frame loop.
    for (int i = 0; i < 5000 && repaint->wait_time() != 0ms; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(repaint->wait_time(), 0ms);
    ASSERT_TRUE(frames_until([&] { return a.stick_scan.has_value(); }));
    EXPECT_FALSE(a.port_list);
    ASSERT_TRUE(frames_until([&] { return !a.stick_scan; }));
    EXPECT_FALSE(a.usb);
    EXPECT_EQ(a.stick_tried.size(), 2u);

    clock.advance(3s);
    a.stick_section();
    ASSERT_TRUE(a.port_list);
    repaint->frame_started();
    ASSERT_TRUE(frames_until([&] { return !a.port_list; }));
    EXPECT_FALSE(a.stick_scan);  // every present port probed: no new search
    EXPECT_EQ(repaint->wait_time(), 3s) << "nothing to search: no wake before the next attempt";

    PtyStick real;
    ports.push_back({real.path(), true, {}, {}, std::string("VeRiroz ZOD300")});
    clock.advance(3s);
    a.stick_section();
    // A new port: searched, skipping the ports already probed.
    ASSERT_TRUE(frames_until([&] { return a.stick_scan.has_value(); }));
    ASSERT_TRUE(frames_until([&] { return a.usb.has_value(); }));
    EXPECT_EQ(a.stick_port, real.path());
    ASSERT_TRUE(a.stick_label);
    EXPECT_TRUE(a.stick_label->starts_with("VeRiroz ZOD300"));
    EXPECT_EQ(a.status, *a.stick_label + " verbunden");

    ports.erase(ports.begin());  // an unplugged port leaves the tried list at the next attempt
    a.close_stick();
    clock.advance(3s);
    a.stick_section();
    ASSERT_TRUE(frames_until([&] { return !a.port_list; }));
    EXPECT_EQ(a.stick_tried.size(), 1u);
}
