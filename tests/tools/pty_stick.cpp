// A ZOD300 played by a pseudo-terminal, for watching the "Live-Messung" tab by hand or under Xvfb:
// pty_stick [telegrams per second] prints the port to open (for example as the fixed receiver port)
// and then sends telegrams of a few senders until it is stopped: a rocker switch, a window contact,
// a room sensor, a humidity sensor and an energy report, each now and then repeated over one or two
// repeaters. The port path is also written to the file named by $PTY_STICK_PATH when set.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "support/stick.h"

namespace {

volatile std::sig_atomic_t stop = 0;

struct Sender {
    std::uint32_t id;
    std::uint8_t rorg;
    std::vector<razad_test::Bytes> data;  // one of them per telegram, in turn
    std::uint8_t status;
    std::uint8_t dbm;  // without sign
};

}  // namespace

int main(int argc, char** argv) {
    const double rate = argc > 1 ? std::atof(argv[1]) : 4.0;
    if (!(rate > 0 && rate <= 300)) {
        std::fprintf(stderr, "Telegramme je Sekunde: 0 < n <= 300\n");
        return 2;
    }
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });

    razad_test::PtyStick stick;
    std::printf("%s\n", stick.path().c_str());
    std::fflush(stdout);
    if (const char* file = std::getenv("PTY_STICK_PATH")) std::ofstream(file) << stick.path() << '\n';

    const std::vector<Sender> senders = {
        {0xFEE12345, 0xF6, {{0x30}, {0x00}, {0x10}, {0x00}}, 0x30, 58},
        {0x0180A1B2, 0xD5, {{0x09}, {0x08}}, 0x00, 71},
        {0x0193C4D1, 0xA5, {{0x00, 0x00, 0x72, 0x08}, {0x00, 0x00, 0x6E, 0x08}, {0x00, 0x00, 0x69, 0x08}}, 0x00, 64},
        {0x05A0B0C0, 0xA5, {{0x00, 0x7D, 0x55, 0x0A}, {0x00, 0x80, 0x57, 0x0A}}, 0x00, 83},
        {0x05A0B0C0, 0xD0, {{0x06, 0x57}}, 0x00, 83},
    };
    const auto period = std::chrono::duration<double>(1.0 / rate);
    std::size_t n = 0;
    while (!stop) {
        const Sender& s = senders[n % senders.size()];
        const razad_test::Bytes& data = s.data[(n / senders.size()) % s.data.size()];
        stick.send(razad_test::erp1_frame(s.rorg, data, s.id, s.status, s.dbm));
        // Every third telegram also arrives over a repeater, every seventh over a second one.
        if (n % 3 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            stick.send(razad_test::erp1_frame(s.rorg, data, s.id, static_cast<std::uint8_t>(s.status | 0x01),
                                              static_cast<std::uint8_t>(s.dbm - 9)));
        }
        if (n % 7 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            stick.send(razad_test::erp1_frame(s.rorg, data, s.id, static_cast<std::uint8_t>(s.status | 0x02),
                                              static_cast<std::uint8_t>(s.dbm - 14)));
        }
        ++n;
        std::this_thread::sleep_for(period);
    }
    return 0;
}
