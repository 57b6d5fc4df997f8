// The stick in the frame loop: draining the reader's events into the measuring work and the live list, closing the stick
// after a read error or the reader's end, and connecting a stick automatically.
#include <algorithm>
#include <system_error>
#include <variant>

#include "app/shell/app.h"
#include "app/shell/app_time.h"
#include "app/stick/logger.h"
#include "app/stick/usb.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "platform/thread.h"

namespace veriroz_razad::app {

void RazadApp::stick_section() {
    bool close = false;
    bool write_failed = false;
    if (usb) {
        while (auto event = usb->rx.try_recv()) {
            std::visit(Overloaded{
                           [&](usb::UsbEvent::Telegrams& batch) {
                               std::string time = clock_text(razad_platform::local_now(), ClockDigits::Seconds);
                               Instant at = now();
                               for (auto& telegram : batch.telegrams) {
                                   editor.feed(telegram);
                                   if (logger && !logger->write(time, telegram, sender_eep(telegram.sender)))
                                       write_failed = true;
                                   live_telegrams.push_front({time, std::move(telegram), at});
                               }
                           },
                           [&](usb::UsbEvent::Diagnostics& d) { diagnostics = std::move(d); },
                           [&](usb::UsbEvent::Error& e) {
                               stick_error = std::move(e.message);
                               close = true;
                           },
                           [&](usb::UsbEvent::Forward& f) { forward_state = std::move(f.state); },
                           [&](usb::UsbEvent::Closed&) { close = true; },
                       },
                       event->kind);
        }
        // A reader that ended without its last event counts as ended as well.
        if (usb->rx.disconnected()) close = true;
    }
    if (live_telegrams.size() > kLiveTelegrams) live_telegrams.resize(kLiveTelegrams);
    if (logger) logger->tick();
    if (write_failed || (logger && logger->expired())) stop_logger();
    if (close) close_stick();
    auto_usb();
}

void RazadApp::close_stick() {
    usb.reset();
    stick_label.reset();
    forward_state.reset();
}

namespace {

// Whether a present port has not been probed yet.
bool untried(const std::vector<std::string>& present, const std::vector<std::string>& tried) {
    return std::any_of(present.begin(), present.end(), [&](const std::string& port) {
        return std::find(tried.begin(), tried.end(), port) == tried.end();
    });
}

// Lists the ranked USB ports on a thread: listing reads the system's device folders, which the
// frame loop does not wait for. The frame loop is woken only when a search is due; otherwise the
// next attempt, 3 s later, takes the list.
razad_platform::Receiver<std::vector<std::string>> spawn_port_list(
    std::function<std::vector<usb::PortInfo>()> list, std::vector<std::string> tried, std::shared_ptr<Repaint> repaint) {
    auto [tx, rx] = razad_platform::channel<std::vector<std::string>>();
    auto body = [tx = std::move(tx), list = std::move(list), tried = std::move(tried), repaint = std::move(repaint)] {
        std::vector<std::string> present;
        for (auto& [port, label] : usb::rank_ports(list())) present.push_back(std::move(port));
        bool search = untried(present, tried);
        tx.send(std::move(present));
        if (search) repaint->wake();
    };
    try {
        // A body that throws sends nothing: the receiver sees the channel closed.
        razad_platform::spawn_thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        return {};
    }
    return std::move(rx);
}

}  // namespace

void RazadApp::restart_search() {
    close_stick();
    stick_error.reset();
    auto_connect = true;
    stick_tried.clear();
    stick_search_at.reset();
}

void RazadApp::auto_usb() {
    using namespace std::chrono_literals;
    if (port_list) {
        auto present = port_list->try_recv();
        if (present || port_list->disconnected()) port_list.reset();
        if (present && !usb && auto_connect && !stick_scan) {
            std::erase_if(stick_tried, [&](const std::string& port) {
                return std::find(present->begin(), present->end(), port) == present->end();
            });
            if (untried(*present, stick_tried))
                stick_scan = usb::spawn_scan(stick_tried, services_.list_ports, services_.stick_clock);
        }
    }
    if (stick_scan) {
        if (auto result = stick_scan->try_recv()) {
            stick_scan.reset();
            stick_tried.insert(stick_tried.end(), result->tried.begin(), result->tried.end());
            if (result->found && !usb && auto_connect) connect_stick(result->found->port, result->found->label);
        } else if (stick_scan->disconnected()) {
            stick_scan.reset();
        }
        repaint().after(300ms);
        return;
    }
    if (usb || !auto_connect) return;
    repaint().after(3s);
    // One attempt every 3 s at the most; the settings are read only for an attempt.
    if (port_list || (stick_search_at && now() - *stick_search_at < 3s)) return;
    stick_search_at = now();
    Settings settings = Settings::load();
    if (settings.usb_fixed_port && !settings.usb_fixed_port->empty()) {
        connect_stick(*settings.usb_fixed_port, *settings.usb_fixed_port + " (fest gewählt)");
        return;
    }
    port_list = spawn_port_list(services_.list_ports, stick_tried, services_.repaint);
}

void RazadApp::connect_stick(const std::string& port, const std::string& label) {
    auto handle = usb::connect(port, Settings::load().usb_forward, services_.stick_clock);
    if (!handle) {
        stick_error = handle.error();
        return;
    }
    usb = std::move(handle).value();
    stick_error.reset();
    diagnostics.reset();
    status = label + " verbunden";
    stick_port = port;
    stick_label = label;
}

}  // namespace veriroz_razad::app
