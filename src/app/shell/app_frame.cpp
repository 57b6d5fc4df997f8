// The frame loop: one frame in a fixed order of steps, each timed for the profiler.
#include <algorithm>

#include "app/account/help.h"
#include "app/account/notice.h"
#include "app/shell/app.h"
#include "app/shell/perf.h"
#include "app/stick/usb.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"

namespace veriroz_razad::app {

using namespace std::chrono_literals;

namespace {

// Times consecutive steps of the frame for the profiler.
class Sections {
public:
    explicit Sections(const razad_platform::Clock& clock) : clock_(clock), start_(clock.now()) {}
    // The end of one step is the start of the next, so no time is lost between them: marks at 2 ms
    // and 5 ms after the start give sections of 2 ms and 3 ms.
    void mark(const char* label) {
        Instant now = clock_.now();
        perf::mark(label, start_, now);
        start_ = now;
    }
    void restart() { start_ = clock_.now(); }

private:
    const razad_platform::Clock& clock_;
    Instant start_;
};

// Takes the results of the receivers that have one; `apply` gets each result. Receivers whose
// thread ended without a result are dropped as well.
template <class T, class F>
void drain(std::vector<razad_platform::Receiver<T>>& receivers, F apply) {
    // `apply` runs while the vector is being filtered, so it must not add receivers to that same
    // vector or remove any.
    std::erase_if(receivers, [&](razad_platform::Receiver<T>& rx) {
        // The result is asked for before the connection, so that a value already waiting is
        // applied even if its thread has ended since.
        if (auto value = rx.try_recv()) {
            apply(std::move(*value));
            return true;
        }
        return rx.disconnected();
    });
}

}  // namespace

// Results are collected before anything is drawn, so the screens show them in the same frame. A
// session or offline mode leads to the main screen, otherwise the login screen appears; the
// separate windows are drawn in both cases. If the login screen starts offline work, the main
// screen follows with the next frame.
void RazadApp::update(AppWindow& win) {
    const Instant frame_start = now();
    track_window(win.viewport());
    Sections sections(*services_.clock);

    apply_capture_protection(win);
    sections.mark("capture_protection");
    poll_api();
    sections.mark("poll_api");
    poll_background();
    sections.mark("hintergrund");
    stick_section();
    sections.mark("usb");
    remember_zoom();
    // The stick reader's events are drained ten times a second.
    if (usb) repaint().after(100ms);
    update_title(win);
    sections.mark("window_title");
    auto_notices();
    sections.mark("auto_notices");

    if (!session && !offline_mode) {
        login_screen();
    } else {
        login_copies_.reset();  // counted afresh when the login screen comes back
        watch_server();
        sections.mark("watch_server");
        auto_sync();
        sections.mark("auto_sync");
        main_screen();
        sections.mark("main_screen");
    }
    // Starts the clock anew, so that the time of the login screen, which has no mark of its own,
    // is not charged to the windows.
    sections.restart();
    windows();
    sections.mark("fenster");
    login_animation();

    if (close_requested) win.close();

    // Measured before the cap, so the total holds the work of the frame without the waiting, which
    // cap_frame_rate reports separately.
    perf::mark("update gesamt", frame_start, now());
    perf::show({ImGui::GetIO().DeltaTime, win.cpu_ms(), monitor_hz()}, repaint());
    cap_frame_rate();
}

// Protection is wanted when the session requires it or the local setting asks for it. A running
// pause of an administrator overrides both.
void RazadApp::apply_capture_protection(AppWindow& win) {
    Instant t = now();
    // This runs in each frame, so the setting is loaded again only when it is at least 2 s old; a
    // change takes effect with that delay.
    if (!capture_setting_at || t - *capture_setting_at >= 2s) {
        capture_setting = Settings::load().capture_protection;
        capture_setting_at = t;
    }
    bool wanted = (session && session->capture_protection_required) || capture_setting;
    if (session && session->user.is_admin) {
        if (capture_pause_until && *capture_pause_until > t) {
            wanted = false;
            // Asks for a frame at the end of the pause, so that the protection returns even when
            // nobody touches the window.
            repaint().after(*capture_pause_until - t);
        } else if (capture_pause_until) {
            capture_pause_until.reset();
            status = "Schutz vor Bildschirmaufnahmen wieder aktiv";
        }
    } else {
        // Ends a pause with the administrator's session, so it cannot carry over to the next
        // login.
        capture_pause_until.reset();
    }
    // The wish is noted before the window system is asked, so a refusal is reported once and not
    // tried again in each frame.
    if (capture_applied == wanted) return;
    capture_applied = wanted;
    // Never pretend: where the window system cannot keep the window out of captures, say so.
    if (!win.protect_from_capture(wanted) && wanted) status = "Bildschirmschutz ist auf diesem System nicht möglich: das Fenster bleibt in Bildschirmaufnahmen sichtbar";
}

void RazadApp::poll_background() {
    // A job's result is a function that changes the program, run here between two frames' drawing.
    // An empty one is skipped, since calling it would throw.
    drain(jobs, [&](std::function<void(RazadApp&)> apply) {
        if (apply) apply(*this);
    });
    if (!jobs.empty()) repaint().after(50ms);
}

void RazadApp::update_title(AppWindow& win) {
    std::string wanted = window_title(offline_mode, session);
    if (wanted == title) return;
    win.set_title(wanted);
    title = std::move(wanted);
}

// Keeps at most one fetch of notices running. While one is open, only its result is looked for;
// the check whether a new one is due comes in a later frame.
void RazadApp::auto_notices() {
    if (notice_fetch) {
        if (auto fetched = notice_fetch->try_recv()) {
            notice_fetch.reset();
            // Compared with the growing list, so an id that comes twice in one answer is also
            // added only once.
            for (notice::Notice& n : *fetched)
                if (std::none_of(notices.begin(), notices.end(), [&](const notice::Notice& o) { return o.id == n.id; }))
                    notices.push_back(std::move(n));
        } else if (notice_fetch->disconnected()) {
            notice_fetch.reset();
        } else {
            repaint().after(500ms);
        }
        return;
    }
    {
        std::lock_guard lock(ping->mutex);
        // No outcome yet changes nothing. An answer ends the outage, and a failure sets its start
        // only if none is set: failures at 10:00 and 10:05 leave it at 10:00.
        if (const auto& outcome = ping->state.outcome) {
            if (outcome->has_value())
                unreachable_since.reset();
            else if (!unreachable_since)
                unreachable_since = now();
        }
    }
    if (notices_due(notices_fetched_at, unreachable_since, now())) {
        notices_fetched_at = now();
        notice_fetch = services_.fetch_notices();
    }
    repaint().after(30s);
}

void RazadApp::watch_server() {
    if (offline_mode) {
        server_state = ServerState::normal();
        return;
    }
    auto outcome = ping_server();
    // Two levels of optional: an empty outer one means there is no outcome to work with, an empty
    // inner one that the server did not answer.
    if (!outcome) return;
    const std::optional<model::ServerStatus>& answer = *outcome;
    if (answer && session) {
        if (!answer->client_release.empty() && answer->client_release != session->client_release)
            session->client_release = answer->client_release;
        session->client_setup_url = answer->client_setup_url;
        session->client_setup_sha256 = answer->client_setup_sha256;
        session->client_portable_url = answer->client_portable_url;
        session->client_portable_sha256 = answer->client_portable_sha256;
        session->server_update_available = answer->server_update_available;
        // A version of 0 and answers given during an update leave the known API version as it is.
        if (answer->api_version != 0 && !answer->updating) session->api_version = answer->api_version;
    }
    bool was_updating;
    {
        // The old flag is read and cleared under one lock, so the end of an update is reported
        // once. Without an answer it stays set and the server counts as restarting. If a session
        // with version 1.3 then gets the answer 1.4, the status names 1.4 and the session takes it
        // over.
        std::lock_guard lock(ping->mutex);
        was_updating = ping->state.was_updating;
        // The update has ended once the server answers without one.
        if (answer && !answer->updating) ping->state.was_updating = false;
    }
    if (!answer) {
        server_state = was_updating ? ServerState::restarting() : ServerState::normal();
    } else if (answer->updating) {
        server_state = ServerState::updating(answer->update_to);
    } else {
        server_state = ServerState::normal();
        if (was_updating && session) {
            if (answer->version.empty() || answer->version == session->server_version) {
                status = "Server-Update beendet";
            } else {
                session->server_version = answer->version;
                status = "Server aktualisiert auf Version " + answer->version;
            }
        }
    }
}

void RazadApp::windows() {
    editor.keys_window();
    auto to_status = [&](std::string text) {
        if (!text.empty()) status = std::move(text);
    };
    // When several jobs end in the same frame, the last text that is not empty stays in the status
    // line; copy jobs come after reports.
    drain(report_jobs, to_status);
    drain(copy_jobs, to_status);
    report_window();
    pairing_window();
    help.show();
    notice_window();
}

void RazadApp::login_animation() {
    using razad_basis::login_anim::Anim;
    using razad_basis::login_anim::Variant;
    // The exchange takes the request away, so each starts one animation. It runs after the login
    // screen, whose card and button were measured in this frame.
    if (auto request = std::exchange(anim_request, std::nullopt)) {
        auto [from_card, variant] = *request;
        anim = Anim::begin(anim_kind, login_button, from_card ? login_card : std::nullopt,
                           static_cast<Variant>(std::clamp(variant, 0, 2)));
    }
    if (anim && !anim->show()) anim.reset();
}

void RazadApp::cap_frame_rate() {
    std::optional<std::uint8_t> mode = Settings::load().power_save;
    std::uint8_t m = mode.value_or(1);
    // The power supply is asked only in the modes where frame_rate looks at the answer, so not for
    // 0 and 2.
    bool battery = m != 0 && m != 2 && services_.frame_cap->on_battery();
    Instant start = services_.frame_cap->wait(frame_rate(mode, monitor_hz(), battery));
    Instant end = now();
    frame_wait_ms_ = std::chrono::duration<float, std::milli>(end - start).count();
    perf::mark("warten (Grenze Hz)", start, end);
}

}  // namespace veriroz_razad::app
