/*
 * Finds the stick among the system's serial ports and reads it on a detached thread that reports
 * through a channel. A search lists the ports, ranks the USB ones and probes them in that order
 * until one answers with a packet. Connecting opens the stick and an optional relay port, then
 * hands both to a Reader that the thread body and its error handler share. The caller's handle
 * reaches the thread through an atomic stop flag, which it sets when it is destroyed or assigned
 * over; events come back through the receiver in the handle.
 */
#include "app/stick/usb.h"

#include <libserialport.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <tuple>

#include "platform/serial.h"
#include "platform/thread.h"
#include "shared/text.h"

namespace veriroz_razad::usb {

namespace esp3 = razad_shared::esp3;
using razad_platform::Clock;
using razad_platform::SerialPort;
using namespace std::chrono_literals;

namespace {

constexpr auto kProbeTimeout = 100ms;
constexpr auto kProbeDeadline = 800ms;
// The reader loop waits on the relay and the stick in turn, so an idle pass takes up to about 5 +
// 20 = 25 ms. The stop flag is looked at once per pass, so longer timeouts here also make stopping
// slower.
constexpr auto kStickTimeout = 20ms;
constexpr auto kForwardTimeout = 5ms;
constexpr auto kSnapshotEvery = 500ms;
constexpr std::size_t kReadSize = 512;

// Replaces a null clock by the platform's steady clock. The deleter does nothing because that
// object is not owned here; the default one would delete it.
std::shared_ptr<const Clock> or_steady(std::shared_ptr<const Clock> clock) {
    if (clock) return clock;
    return std::shared_ptr<const Clock>(&razad_platform::steady_clock(), [](const Clock*) {});
}

// What the reader thread owns.
struct Reader {
    razad_platform::Sender<UsbEvent> tx;
    std::shared_ptr<std::atomic<bool>> stop;
    SerialPort stick;
    std::optional<SerialPort> forward;
    std::shared_ptr<const Clock> clock;
};

// The reader thread's body: one cycle per pass until the stop flag, a read error on the stick or
// a receiver that is gone ends it. Ports are closed before the last event is sent.
void read_stick(Reader& r) {
    razad_platform::Sender<UsbEvent>& tx = r.tx;
    SerialPort& stick = r.stick;
    std::optional<SerialPort>& forward = r.forward;
    esp3::Esp3Parser parser;
    std::array<std::uint8_t, kReadSize> from_stick, from_forward;
    const Clock& clock = *r.clock;
    auto last_snapshot = clock.now();
    auto end = [&](std::optional<UsbEvent> last) {
        stick.close();
        forward.reset();
        if (last) tx.send(std::move(*last));
        tx.send({UsbEvent::Closed{}});
    };
    for (;;) {
        if (r.stop->load()) return end(std::nullopt);
        if (forward) {
            auto got = forward->read(from_forward);
            // A failed relay is reported once and dropped while the stick is read on. The reset
            // keeps later passes from touching the port again.
            if (!got) {
                tx.send({UsbEvent::Forward{razad_platform::fail("Weiterleitung beendet: " + got.error())}});
                forward.reset();
            } else if (*got > 0) {
                (void)stick.write_all(std::span(from_forward).first(*got));
            }
        }
        auto got = stick.read(from_stick);
        if (!got) return end(UsbEvent{UsbEvent::Error{got.error()}});
        if (*got > 0) {
            std::span<const std::uint8_t> bytes = std::span(from_stick).first(*got);
            // The relay gets the raw bytes before parsing, including those that complete no
            // telegram. A failed write does not end the reading of the stick.
            if (forward) (void)forward->write_all(bytes);
            // The parser outlives the pass, so a telegram split over two reads is completed by the
            // later one.
            auto telegrams = parser.feed(bytes);
            if (!telegrams.empty() && !tx.send({UsbEvent::Telegrams{std::move(telegrams)}})) return end(std::nullopt);
        }
        auto now = clock.now();
        // This stands outside the branch for received bytes, so diagnostics also go out while the
        // stick is silent. With the last snapshot at 10.0 s, a pass at 10.3 s sends nothing and
        // one at 10.5 s does. A clock that steps back sends nothing until it has passed the old
        // time again.
        if (now >= last_snapshot && now - last_snapshot >= kSnapshotEvery) {
            tx.send({parser.diagnostics()});
            last_snapshot = clock.now();
        }
    }
}

}  // namespace

std::vector<PortInfo> list_ports() {
    std::vector<PortInfo> out;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return out;
    // The list ends with a null pointer. Its strings belong to the list, so they are copied into
    // info before the list is freed.
    for (sp_port** p = ports; *p; ++p) {
        PortInfo info;
        if (const char* name = sp_get_port_name(*p)) info.name = name;
        if (sp_get_port_transport(*p) == SP_TRANSPORT_USB) {
            info.usb = true;
            int vid = 0, pid = 0;
            // A failed lookup leaves vendor_id empty, which rank_ports then treats as no match.
            // The product id is not kept.
            if (sp_get_port_usb_vid_pid(*p, &vid, &pid) == SP_OK) info.vendor_id = static_cast<std::uint16_t>(vid);
            if (const char* m = sp_get_port_usb_manufacturer(*p)) info.manufacturer = m;
            if (const char* product = sp_get_port_usb_product(*p)) info.product = product;
        }
        out.push_back(std::move(info));
    }
    sp_free_port_list(ports);
    return out;
}

std::vector<std::pair<std::string, std::string>> rank_ports(const std::vector<PortInfo>& ports) {
    std::vector<std::tuple<int, std::string, std::string>> ranked;
    for (const PortInfo& p : ports) {
        if (!p.usb) continue;
        std::string search = p.manufacturer.value_or("") + " " + p.product.value_or("");
        bool veriroz = razad_shared::text::find_ascii_ci(search, "veriroz") != std::string::npos;
        // Rank 0 needs "veriroz" in the manufacturer or product, in any letter case; an empty
        // vendor_id compares unequal and ends up in rank 2.
        int rank = veriroz ? 0 : p.vendor_id == 0x0403 ? 1 : 2;
        bool named = p.product && !razad_shared::text::trim(*p.product).empty();
        ranked.emplace_back(rank, p.name, named ? *p.product : "USB-Empfänger");
    }
    // Tuples compare by rank, then port name, then label. A rank 0 port ttyUSB3 comes before a
    // rank 1 port ttyUSB0, and within a rank ttyUSB10 comes before ttyUSB2 because names compare
    // as text.
    std::stable_sort(ranked.begin(), ranked.end());
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(ranked.size());
    for (auto& [rank, name, label] : ranked) out.emplace_back(std::move(name), std::move(label));
    return out;
}

std::vector<std::pair<std::string, std::string>> usb_ports() { return rank_ports(list_ports()); }

std::vector<std::string> port_names(std::vector<PortInfo> ports) {
    std::vector<std::string> names;
    for (PortInfo& p : ports) names.push_back(std::move(p.name));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> all_ports() { return port_names(list_ports()); }

bool probe(const std::string& port, const Clock& clock) {
    auto opened = SerialPort::open(port, kProbeTimeout);
    if (!opened) return false;
    SerialPort& serial = *opened;
    if (!serial.write_all(CO_RD_VERSION_FRAME)) return false;
    esp3::Esp3Parser parser;
    auto deadline = clock.now() + kProbeDeadline;
    std::array<std::uint8_t, 256> buf;
    // The deadline is checked between reads, so a read begun at 790 ms can still run for its own
    // 100 ms timeout. A read of zero bytes just leads back to this check.
    while (clock.now() < deadline) {
        auto got = serial.read(buf);
        if (!got) return false;
        if (*got == 0) continue;
        parser.feed(std::span(buf).first(*got));
        // One packet counted by the parser is enough; it need not be the answer to the version
        // request.
        if (parser.packets() > 0) return true;
    }
    return false;
}

razad_platform::Receiver<ScanResult> spawn_scan(std::vector<std::string> skip,
                                                std::function<std::vector<PortInfo>()> list,
                                                std::shared_ptr<const Clock> clock) {
    clock = or_steady(std::move(clock));
    auto job = [skip = std::move(skip), list = std::move(list), clock] {
        ScanResult result;
        for (auto& [port, label] : rank_ports(list())) {
            // Skipped ports are neither opened nor listed in tried, which holds just the ports
            // that were probed in vain.
            if (std::find(skip.begin(), skip.end(), port) != skip.end()) continue;
            if (probe(port, *clock)) {
                // The port name is added unless the label already contains it: "USB-Empfänger" on
                // /dev/ttyUSB0 becomes "USB-Empfänger (/dev/ttyUSB0)".
                std::string shown = label.find(port) != std::string::npos ? label : label + " (" + port + ")";
                result.found = FoundStick{port, std::move(shown)};
                return result;
            }
            result.tried.push_back(port);
        }
        return result;
    };
    try {
        return razad_platform::spawn_job(std::move(job), std::function<ScanResult(const std::string&)>(
                                                             [](const std::string&) { return ScanResult{}; }));
    } catch (const std::system_error&) {
        // No thread: the caller sees the channel closed without a result.
        return {};
    }
}

UsbHandle& UsbHandle::operator=(UsbHandle&& other) noexcept {
    if (this != &other) {
        // The old reader must be told to stop before its flag is replaced; a defaulted assignment
        // would drop the flag unset and leave that thread running.
        if (stop) stop->store(true);
        rx = std::move(other.rx);
        stop = std::move(other.stop);
    }
    return *this;
}

// Does not wait for the thread. A moved-from handle has a null flag, so destroying it leaves the
// reader of the new owner alone.
UsbHandle::~UsbHandle() {
    if (stop) stop->store(true);
}

razad_platform::Result<UsbHandle> connect(const std::string& port, const std::optional<std::string>& forward,
                                          std::shared_ptr<const Clock> clock) {
    auto stick = SerialPort::open(port, kStickTimeout);
    if (!stick) return razad_platform::fail("Port " + port + " konnte nicht geöffnet werden: " + stick.error());
    (void)stick->write_all(CO_RD_VERSION_FRAME);
    auto [tx, rx] = razad_platform::channel<UsbEvent>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<SerialPort> relay;
    // A relay port equal to the stick's port is ignored, as the same port would otherwise be
    // opened twice.
    if (forward && !forward->empty() && *forward != port) {
        auto opened = SerialPort::open(*forward, kForwardTimeout);
        if (opened) {
            relay = std::move(opened).value();
            // Sent before the thread starts, so the relay's state is queued ahead of whatever the
            // reader sends. A relay that cannot be opened does not fail the connection.
            tx.send({UsbEvent::Forward{*forward}});
        } else {
            tx.send({UsbEvent::Forward{razad_platform::fail("Weiterleitung an " + *forward + " nicht möglich: " +
                                                            opened.error())}});
        }
    }
    auto reader = std::make_shared<Reader>(
        Reader{tx, stop, std::move(stick).value(), std::move(relay), or_steady(std::move(clock))});
    // Ends in the same order as read_stick: ports closed first, then the error, then Closed. It
    // can reach the ports because it shares the Reader with the thread body.
    auto on_error = [reader](const std::string& text) {
        reader->stick.close();
        reader->forward.reset();
        reader->tx.send({UsbEvent::Error{"Interner Fehler: " + text}});
        reader->tx.send({UsbEvent::Closed{}});
    };
    try {
        // Nobody joins this thread. Its lambda keeps the Reader alive, and the stop flag is how
        // the handle ends it.
        razad_platform::spawn_thread([reader] { read_stick(*reader); }, std::move(on_error)).detach();
    } catch (const std::system_error& e) {
        return razad_platform::fail("Port " + port + " konnte nicht gelesen werden: " + e.what());
    }
    return UsbHandle(std::move(rx), std::move(stop));
}

}  // namespace veriroz_razad::usb
