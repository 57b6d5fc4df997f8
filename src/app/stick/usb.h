#pragma once
// The ZOD300 stick: finding it among the serial ports, probing a port, and reading the stick on a
// thread of its own that delivers telegrams and diagnostics as events, optionally relaying the raw
// byte stream to and from a second serial port.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/channel.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "shared/esp3.h"

namespace veriroz_razad::usb {

using razad_shared::esp3::Erp1Telegram;

// CO_RD_VERSION, the only frame the program composes for a stick.
inline constexpr std::array<std::uint8_t, 8> CO_RD_VERSION_FRAME{0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09};

// A serial port as the system lists it.
struct PortInfo {
    std::string name;  // "/dev/ttyUSB0"
    bool usb = false;
    std::optional<std::uint16_t> vendor_id;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
};

// Every serial port of the system with its USB details; empty when listing fails.
std::vector<PortInfo> list_ports();

// The USB ports of `ports` as (port name, label), the likeliest stick first.
std::vector<std::pair<std::string, std::string>> rank_ports(const std::vector<PortInfo>& ports);

// The USB serial ports of the system, ranked.
std::vector<std::pair<std::string, std::string>> usb_ports();

// The names of the ports, in byte-wise order.
std::vector<std::string> port_names(std::vector<PortInfo> ports);
// The names of all serial ports, in byte-wise order.
std::vector<std::string> all_ports();

// Whether a stick answers on the port within 800 ms of being asked for its version.
bool probe(const std::string& port, const razad_platform::Clock& clock = razad_platform::steady_clock());

struct FoundStick {
    std::string port;
    std::string label;
};

// The one result of a search: the stick found, if any, and the ports probed without success.
struct ScanResult {
    std::optional<FoundStick> found;
    std::vector<std::string> tried;
};

// Starts a search thread over the ranked USB ports, skipping the ports named in `skip`.
razad_platform::Receiver<ScanResult> spawn_scan(
    std::vector<std::string> skip, std::function<std::vector<PortInfo>()> list = list_ports,
    std::shared_ptr<const razad_platform::Clock> clock = nullptr);

// What the reader thread delivers, in this order of kinds.
struct UsbEvent {
    // All telegrams completed by one read (never empty).
    struct Telegrams {
        std::vector<Erp1Telegram> telegrams;
    };
    using Diagnostics = razad_shared::esp3::Diagnostics;
    // A read error on the stick port; the reader ends after it.
    struct Error {
        std::string message;
    };
    // The forward port: its name when it opened, or what went wrong.
    struct Forward {
        razad_platform::Result<std::string> state;
    };
    // The reader has ended; always the last event.
    struct Closed {};

    std::variant<Telegrams, Diagnostics, Error, Forward, Closed> kind;
};

// The open stick. Dropping it stops the reader thread within one read cycle.
class UsbHandle {
public:
    UsbHandle(razad_platform::Receiver<UsbEvent> rx, std::shared_ptr<std::atomic<bool>> stop)
        : rx(std::move(rx)), stop(std::move(stop)) {}
    UsbHandle(UsbHandle&&) noexcept = default;
    UsbHandle& operator=(UsbHandle&& other) noexcept;
    ~UsbHandle();

    razad_platform::Receiver<UsbEvent> rx;
    std::shared_ptr<std::atomic<bool>> stop;
};

// Opens the stick, asks it for its version and starts the reader thread; with `forward` (not
// empty, not the stick's port) the raw stream is relayed both ways through that port.
razad_platform::Result<UsbHandle> connect(const std::string& port, const std::optional<std::string>& forward,
                                          std::shared_ptr<const razad_platform::Clock> clock = nullptr);

}  // namespace veriroz_razad::usb
