// The port-sharing panel of the live tab: installing and removing the outside port-sharing tool and
// sharing the stick's port, each on a job thread of its own while the stick stays closed.
#include <system_error>

#include "app/shell/app.h"
#include "app/shell/app_ui.h"
#include "app/stick/live_tab.h"
#include "app/stick/splitter.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "basis/widgets.h"
#include "platform/launch.h"
#include "platform/port_sharing.h"
#include "platform/thread.h"

namespace veriroz_razad::app {

namespace widgets = razad_basis::widgets;
using razad_platform::Result;
using namespace std::chrono_literals;

namespace {

float text_width(const std::string& t) { return ImGui::CalcTextSize(t.c_str()).x; }

}  // namespace

// Builds the job for the chosen action, frees the port and starts the thread; splitter_ui collects
// the answer in a later frame. The jobs outlive this call, so they hold the port as a copy and the
// Splitter as a pointer, which must stay valid until they end.
void RazadApp::start_splitter(SplitterAction kind, const std::string& port) {
    // The settings change only after the tool succeeded; the job thread changes them itself.
    splitter::Splitter* sp = services_.splitter;
    std::function<Result<std::string>()> action;
    switch (kind) {
        case SplitterAction::Install:
            action = [sp] { return sp->install(); };
            break;
        case SplitterAction::Share:
            action = [sp, port] {
                auto result = sp->share(port);
                // Runs on the job thread and only after success, so a refused or failed sharing
                // leaves the configured port as it was.
                if (result) Settings::update([&](Settings& s) { s.usb_fixed_port = port; });
                return result;
            };
            break;
        case SplitterAction::Unshare:
            action = [sp, port] {
                auto result = sp->unshare(port);
                if (result)
                    Settings::update([&](Settings& s) {
                        // Only the port that was shared is cleared: with COM7 configured, ending
                        // the sharing of COM5 leaves the setting alone.
                        if (s.usb_fixed_port == port) s.usb_fixed_port.reset();
                    });
                return result;
            };
            break;
        case SplitterAction::Uninstall:
            action = [sp] {
                auto result = sp->uninstall();
                // Removing the tool ends its sharings too, so the configured port is cleared
                // whichever it is.
                if (result) Settings::update([](Settings& s) { s.usb_fixed_port.reset(); });
                return result;
            };
            break;
    }
    // The outside tool must find the port free: the stick stays closed until the job has answered.
    close_stick();
    // Connecting on its own could take the port back while the tool needs it. The search is
    // restarted when the job has answered or could not be started.
    auto_connect = false;
    // An earlier job's message must not be taken for the outcome of this one.
    splitter_result.reset();
    try {
        // The second function wraps a bare failure text in a Result, so it reaches the panel the
        // same way as the tool's own messages.
        splitter_job = razad_platform::spawn_job(std::move(action), [](const std::string& text) {
            return Result<std::string>(razad_platform::fail("Serial Port Splitter: " + text));
        });
    } catch (const std::system_error& e) {
        // No thread was started, so no later frame will receive an answer. The message is set and
        // the search restarted here instead.
        splitter_result = razad_platform::fail(std::string("Serial Port Splitter: nicht startbar: ") + e.what());
        restart_search();
    }
}

// Polls a running job first and shows only a spinner while it works. Otherwise it draws the row
// that fits the tool's state, starts what was clicked and shows the last result.
void RazadApp::splitter_ui() {
    // 1. The running job.
    if (splitter_job) {
        // Does not wait: without an answer yet the frame goes on. With one, the rest of the panel
        // is drawn in this same frame with the new result.
        if (auto result = splitter_job->try_recv()) {
            splitter_result = std::move(*result);
            splitter_job.reset();
            restart_search();
        } else if (splitter_job->disconnected()) {
            splitter_job.reset();
        } else {
            widgets::spinner();
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted("Serial Port Splitter: läuft … (Windows fragt nach Administratorrechten)");
            // Asks for another frame even without input, or the answer would go unnoticed. The
            // return below hides the buttons, so no second job can be started meanwhile.
            repaint().after(300ms);
            return;
        }
    }

    // 2–3. The main row.
    splitter::Splitter* sp = services_.splitter;
    // Cheap in most frames, but when the cache has run out and the tool is installed, this thread
    // waits for its listing.
    const splitter::State state = sp->cached_state();
    const std::optional<std::string> port = stick_port;
    // A click is only noted while the row is drawn and carried out once the row is complete.
    std::optional<SplitterAction> action;
    {
        widgets::FlowRow row;
        auto label = [&](const std::string& t, std::optional<ImU32> colour = std::nullopt) {
            row.next(text_width(t));
            ImGui::AlignTextToFramePadding();
            if (colour)
                ui::text(t, *colour);
            else
                ImGui::TextUnformatted(t.c_str());
        };
        auto button = [&](const char* t, bool small = false) {
            row.next(widgets::button_width(t));
            return small ? widgets::small_button(t) : widgets::button(t);
        };
        label("ZODView parallel:");
        if (!razad_platform::port_sharing_available()) {
            label("Portteilung ist auf diesem System nicht verfügbar.", ui::weak_colour());
        } else if (!state.installed) {
            label("Serial Port Splitter (FabulaTech) ist nicht installiert.", ui::notice_colour());
            if (button("Installieren")) action = SplitterAction::Install;
            widgets::hover_text("Lädt das offizielle Installationspaket von " + std::string(splitter::kVendorHost) +
                                " (rund 12 MB) und installiert es; Windows fragt nach Administratorrechten. "
                                "Testversion, Lizenz bei FabulaTech.");
            row.next(text_width("Produktseite"));
            ImGui::AlignTextToFramePadding();
            if (widgets::link("Produktseite")) {
                if (auto opened = razad_platform::open_default(std::string(splitter::kProductPage)); !opened)
                    status = opened.error();
            }
        } else {
            label("Serial Port Splitter installiert.", ui::done_colour());
            // Ports are compared letter by letter with the upper-case names from the tool's
            // listing, so "COM5" matches and "com5" would not.
            if (!port) {
                label("Stick einstecken, dann lässt er sich teilen.", ui::weak_colour());
            } else if (std::find(state.shared.begin(), state.shared.end(), *port) != state.shared.end()) {
                label(*port + " geteilt: ZODView ebenfalls mit " + *port + " verbinden.");
                if (button("Teilung aufheben")) action = SplitterAction::Unshare;
            } else {
                const std::string share_label = "Stick " + *port + " teilen";
                if (button(share_label.c_str())) action = SplitterAction::Share;
                widgets::hover_text(
                    "Danach öffnen Razad und ZODView beide diesen Port. Razad stellt ihn als festen Empfänger-Port ein.");
            }
            // Stands outside the choice by port, so the tool can be removed without a stick
            // plugged in.
            if (button("Deinstallieren", true)) action = SplitterAction::Uninstall;
            widgets::hover_text("Entfernt den Serial Port Splitter samt Teilungen (UAC-Abfrage)");
        }
    }

    // The port may be empty here: installing and uninstalling do not use it, and the two sharing
    // buttons appear only when there is one.
    if (action) start_splitter(*action, port.value_or(""));

    // 5. The last job's result.
    if (splitter_result) {
        // Stays on show until the next action is started. A job that could not be started shows
        // its error in the very frame of the click.
        if (splitter_result->ok())
            ui::text(splitter_result->value(), ui::done_colour());
        else
            ui::text(splitter_result->error(), ui::alarm_colour());
    }
}

}  // namespace veriroz_razad::app
