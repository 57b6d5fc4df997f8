#include "app/stick/usb.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/clock.h"
#include "support/stick.h"

namespace usb = veriroz_razad::usb;
using razad_test::Bytes;
using razad_test::PtyStick;
using razad_test::StepClock;
using namespace std::chrono_literals;

namespace {

// Events of one connection, received with a generous safety bound.
struct Events {
    razad_platform::Receiver<usb::UsbEvent>& rx;

    usb::UsbEvent next() {
        auto e = rx.recv_for(10s);
        if (!e) throw std::runtime_error("no event");
        return std::move(*e);
    }
    // Skips diagnostics until an event of another kind arrives.
    usb::UsbEvent next_not_diagnostics() {
        for (;;) {
            auto e = next();
            if (!std::holds_alternative<usb::UsbEvent::Diagnostics>(e.kind)) return e;
        }
    }
};

// How many open files of this process refer to `path`.
std::size_t opened(const std::string& path) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        n += std::filesystem::read_symlink(fd.path(), ec) == path;
    return n;
}

Bytes frame_from(std::uint32_t sender) { return razad_test::erp1_frame(0xF6, {0x30}, sender, 0x30, 0x40); }

usb::PortInfo usb_port(std::string name, std::optional<std::uint16_t> vid, std::optional<std::string> product,
                       std::optional<std::string> manufacturer = {}) {
    return {std::move(name), true, vid, std::move(manufacturer), std::move(product)};
}

std::shared_ptr<StepClock> stepping(std::chrono::milliseconds step) { return std::make_shared<StepClock>(step); }

}  // namespace

TEST(UsbPorts, Ranking) {
    using Ranked = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        std::vector<usb::PortInfo> ports;
        Ranked ranked;
    } cases[] = {
        {"stick by product before the usual vendor",
         {usb_port("COM10", 0x0403, "FT232R"), usb_port("COM3", 0x1234, "VeRiroz ZOD300")},
         {{"COM3", "VeRiroz ZOD300"}, {"COM10", "FT232R"}}},
        {"stick by manufacturer, any case", {usb_port("COM1", {}, "Adapter"), usb_port("COM2", {}, {}, "VERIROZ GmbH")},
         {{"COM2", "USB-Empfänger"}, {"COM1", "Adapter"}}},
        {"equal rank in byte-wise order", {usb_port("COM3", {}, "A"), usb_port("COM10", {}, "B")},
         {{"COM10", "B"}, {"COM3", "A"}}},
        {"blank product text", {usb_port("COM4", {}, " \t ")}, {{"COM4", "USB-Empfänger"}}},
        {"product text kept as it is", {usb_port("COM4", {}, " ZOD ")}, {{"COM4", " ZOD "}}},
        {"ports without USB left out", {{"/dev/ttyS0", false, {}, {}, {}}, usb_port("/dev/ttyUSB0", 0x0403, {})},
         {{"/dev/ttyUSB0", "USB-Empfänger"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(usb::rank_ports(c.ports), c.ranked) << c.name;
}

TEST(UsbPorts, Probe) {
    Bytes corrupt = frame_from(1);
    corrupt.back() ^= 0xFF;
    const struct {
        const char* name;
        std::optional<Bytes> answer;
        bool found;
    } cases[] = {
        {"version answer", razad_test::version_frame(), true},
        {"a radio telegram is an answer too", frame_from(7), true},
        {"only corrupt bytes", corrupt, false},
        {"no answer", std::nullopt, false},
    };
    for (const auto& c : cases) {
        PtyStick stick(c.answer);
        // A stick that answers does so at once; for the others the deadline passes after two reads.
        auto clock = c.found ? std::shared_ptr<const razad_platform::Clock>(&razad_platform::steady_clock(), [](auto*) {})
                             : stepping(400ms);
        EXPECT_EQ(usb::probe(stick.path(), *clock), c.found) << c.name;
        EXPECT_EQ(stick.received(), Bytes(usb::CO_RD_VERSION_FRAME.begin(), usb::CO_RD_VERSION_FRAME.end())) << c.name;
    }
    EXPECT_FALSE(usb::probe("/nonexistent/ttyUSB0"));
}

TEST(UsbPorts, Scan) {
    PtyStick silent(std::nullopt), stick;
    auto scan = [&](std::vector<std::string> skip, std::vector<usb::PortInfo> ports) {
        auto rx = usb::spawn_scan(std::move(skip), [ports] { return ports; }, stepping(200ms));
        auto result = rx.recv_for(10s);
        if (!result) throw std::runtime_error("no scan result");
        EXPECT_TRUE(rx.recv_for(10s) == std::nullopt);  // exactly one message
        return std::move(*result);
    };
    // The silent port ranks first and is tried; the stick answers next.
    auto found = scan({}, {usb_port(stick.path(), 0x0403, " "), usb_port(silent.path(), {}, "VeRiroz Gateway")});
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.found->port, stick.path());
    EXPECT_EQ(found.found->label, "USB-Empfänger (" + stick.path() + ")");
    EXPECT_EQ(found.tried, std::vector<std::string>{silent.path()});

    auto named = scan({}, {usb_port(stick.path(), {}, "Stick at " + stick.path())});
    ASSERT_TRUE(named.found);
    EXPECT_EQ(named.found->label, "Stick at " + stick.path());

    auto skipped = scan({stick.path(), "/nonexistent/ttyUSB1"},
                        {usb_port(stick.path(), {}, "VeRiroz"), usb_port("/nonexistent/ttyUSB1", {}, {})});
    EXPECT_FALSE(skipped.found);
    EXPECT_TRUE(skipped.tried.empty());

    auto none = scan({}, {usb_port("/nonexistent/ttyUSB1", {}, {}), usb_port(silent.path(), {}, {})});
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.tried, (std::vector<std::string>{silent.path(), "/nonexistent/ttyUSB1"}));
}

// The stick sends telegrams whole, byte by byte, in a burst of hundreds and among corrupt bytes;
// they all arrive in order, diagnostics carry the version and counters, and unplugging ends the
// reader with an error, closing the port before the last event.
TEST(UsbReader, TelegramsDiagnosticsAndUnplugging) {
    PtyStick stick;
    auto handle = usb::connect(stick.path(), std::nullopt, stepping(600ms));
    ASSERT_TRUE(handle) << handle.error();
    Events events{handle->rx};
    ASSERT_TRUE(stick.wait_received(8));
    EXPECT_EQ(stick.received(), Bytes(usb::CO_RD_VERSION_FRAME.begin(), usb::CO_RD_VERSION_FRAME.end()));

    std::uint32_t next_sender = 1;
    auto frames = [&](std::size_t n) {
        std::vector<Bytes> parts;
        for (std::size_t i = 0; i < n; ++i) parts.push_back(frame_from(next_sender++));
        return razad_test::concat(parts);
    };
    Bytes corrupt = frames(1);
    corrupt[7] ^= 0x01;  // data CRC no longer matches
    --next_sender;
    stick.send(frames(5));
    stick.send_bytewise(frames(3));
    stick.send(razad_test::concat({{0x00, 0x13, 0x55, 0x00}, corrupt, {0x42}}));
    stick.send(frames(300));
    const std::size_t expected = next_sender - 1;

    std::vector<std::string> senders;
    std::optional<razad_shared::esp3::Diagnostics> last;
    // The answer to the version request may come before, between or after the frames sent here.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (senders.size() < expected || !last || last->radio < expected || !last->version) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << senders.size() << " of " << expected << " telegrams";
        auto e = events.next();
        if (auto* t = std::get_if<usb::UsbEvent::Telegrams>(&e.kind)) {
            EXPECT_FALSE(t->telegrams.empty());
            for (const auto& tel : t->telegrams) senders.push_back(tel.sender);
        } else if (auto* d = std::get_if<usb::UsbEvent::Diagnostics>(&e.kind)) {
            last = *d;
        } else {
            FAIL() << "unexpected event " << e.kind.index();
        }
    }
    ASSERT_EQ(senders.size(), expected);
    for (std::size_t i = 0; i < expected; ++i) {
        char want[9];
        std::snprintf(want, sizeof want, "%08" PRIX32, static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(senders[i], want);
    }
    ASSERT_TRUE(last->version);
    EXPECT_EQ(last->version->description, "GATEWAYCTRL");
    EXPECT_EQ(last->packets, expected + 1);
    EXPECT_EQ(last->radio, expected);
    EXPECT_GE(last->crc_errors, 1u);
    EXPECT_EQ(last->device_name(), "ZOD300");

    stick.hang_up();
    auto error = events.next_not_diagnostics();
    ASSERT_TRUE(std::holds_alternative<usb::UsbEvent::Error>(error.kind)) << error.kind.index();
    EXPECT_FALSE(std::get<usb::UsbEvent::Error>(error.kind).message.empty());
    auto closed = events.next();
    EXPECT_TRUE(std::holds_alternative<usb::UsbEvent::Closed>(closed.kind));
    EXPECT_EQ(opened(stick.path()), 0u);
    EXPECT_FALSE(handle->rx.recv_for(10s));
    EXPECT_TRUE(handle->rx.disconnected());
}

TEST(UsbReader, DiagnosticsWithoutTraffic) {
    PtyStick stick(std::nullopt);
    auto handle = usb::connect(stick.path(), std::nullopt, stepping(600ms));
    ASSERT_TRUE(handle);
    Events events{handle->rx};
    for (int i = 0; i < 3; ++i) {
        auto e = events.next();
        auto* d = std::get_if<usb::UsbEvent::Diagnostics>(&e.kind);
        ASSERT_TRUE(d);
        EXPECT_EQ(*d, razad_shared::esp3::Diagnostics{});
    }
}

TEST(UsbReader, DroppingTheHandleStopsTheReader) {
    PtyStick stick;
    const std::size_t files_before = opened(stick.path());
    std::shared_ptr<std::atomic<bool>> stop;
    {
        auto handle = usb::connect(stick.path(), std::nullopt);
        ASSERT_TRUE(handle);
        stop = handle->stop;
        EXPECT_FALSE(stop->load());
        EXPECT_EQ(opened(stick.path()), files_before + 1);
    }
    EXPECT_TRUE(stop->load());
    // The reader closes the port within one cycle of 20 ms; the bound only guards against a hang.
    for (int i = 0; i < 500 && opened(stick.path()) != files_before; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(opened(stick.path()), files_before);
}

namespace {

// Ends the process with a stick being read and a silent port being probed.
[[noreturn]] void exit_while_reading_and_probing() {
    PtyStick stick, silent(std::nullopt);
    auto handle = usb::connect(stick.path(), std::nullopt);
    if (!handle) std::_Exit(2);
    auto scan = usb::spawn_scan({}, [port = silent.path()] { return std::vector{usb_port(port, {}, {})}; });
    // The first diagnostics come after 500 ms, while the silent port is still probed (800 ms).
    (void)Events{handle->rx}.next();
    std::exit(0);
}

}  // namespace

// The program may end while a stick is read and a port is probed: both threads still run while the
// process tears down its static objects and must find what they use intact. In a thread-sanitizer
// build a race reported there changes the exit code as well.
TEST(UsbReader, ProcessEndsWhileReadingAndProbing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_while_reading_and_probing(), testing::ExitedWithCode(0), "");
}

TEST(UsbReader, OpenFailure) {
    auto handle = usb::connect("/nonexistent/ttyUSB7", std::nullopt);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), "Port /nonexistent/ttyUSB7 konnte nicht geöffnet werden: No such file or directory");
}

// Bytes from the stick reach the forward port before they are parsed, bytes from the forward port
// reach the stick; a forward port that fails later ends only the forwarding.
TEST(UsbReader, Forwarding) {
    PtyStick stick, other(std::nullopt);
    auto handle = usb::connect(stick.path(), other.path(), stepping(600ms));
    ASSERT_TRUE(handle);
    Events events{handle->rx};
    auto first = events.next();
    auto* fwd = std::get_if<usb::UsbEvent::Forward>(&first.kind);
    ASSERT_TRUE(fwd);
    ASSERT_TRUE(fwd->state);
    EXPECT_EQ(*fwd->state, other.path());

    Bytes answer = razad_test::version_frame();
    ASSERT_TRUE(other.wait_received(answer.size()));
    Bytes telegram = frame_from(0xABCDEF01);
    stick.send(telegram);
    ASSERT_TRUE(other.wait_received(answer.size() + telegram.size()));
    EXPECT_EQ(other.received(), razad_test::concat({answer, telegram}));
    auto got = events.next_not_diagnostics();
    ASSERT_TRUE(std::holds_alternative<usb::UsbEvent::Telegrams>(got.kind));

    const Bytes written{0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x08, 0x2B};
    other.send(written);
    ASSERT_TRUE(stick.wait_received(usb::CO_RD_VERSION_FRAME.size() + written.size()));
    EXPECT_EQ(stick.received(),
              razad_test::concat({Bytes(usb::CO_RD_VERSION_FRAME.begin(), usb::CO_RD_VERSION_FRAME.end()), written}));

    other.hang_up();
    auto ended = events.next_not_diagnostics();
    auto* end = std::get_if<usb::UsbEvent::Forward>(&ended.kind);
    ASSERT_TRUE(end);
    ASSERT_FALSE(end->state);
    EXPECT_EQ(end->state.error().rfind("Weiterleitung beendet: ", 0), 0u) << end->state.error();
    stick.send(frame_from(2));
    auto still = events.next_not_diagnostics();
    EXPECT_TRUE(std::holds_alternative<usb::UsbEvent::Telegrams>(still.kind));
}

TEST(UsbReader, ForwardPortChoices) {
    PtyStick stick;
    const struct {
        std::optional<std::string> forward;
        std::optional<std::string> failure;  // none: no forward event at all
    } cases[] = {
        {"/nonexistent/ttyUSB5", "Weiterleitung an /nonexistent/ttyUSB5 nicht möglich: No such file or directory"},
        {stick.path(), std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto handle = usb::connect(stick.path(), c.forward, stepping(600ms));
        ASSERT_TRUE(handle);
        auto first = Events{handle->rx}.next();
        if (c.failure) {
            auto* fwd = std::get_if<usb::UsbEvent::Forward>(&first.kind);
            ASSERT_TRUE(fwd);
            ASSERT_FALSE(fwd->state);
            EXPECT_EQ(fwd->state.error(), *c.failure);
        } else {
            EXPECT_FALSE(std::holds_alternative<usb::UsbEvent::Forward>(first.kind)) << c.forward.value_or("(none)");
        }
    }
}
