/*
 * Builds the application object at start, winds it down at the end, and derives the tab list,
 * window title and stick name. The constructor spawns the API worker and the change watcher,
 * applies the settings and takes over a login handed on by an update. Requests go out through
 * `send`, and their answers wake the frame loop. `on_exit` must run while the object is still
 * whole; the destructor itself waits only for the writers of kept copies.
 */
#include "app/shell/app.h"

#include <algorithm>

#include "app/account/account.h"
#include "app/account/handoff.h"
#include "app/account/help.h"
#include "app/account/manual.h"
#include "app/account/notice.h"
#include "app/account/pairing.h"
#include "app/account/updater.h"
#include "app/admin/admin_ui.h"
#include "app/api/api.h"
#include "app/api/api_requests.h"
#include "app/projects/pane.h"
#include "app/report/report_prep.h"
#include "app/report/window.h"
#include "app/stick/logger.h"
#include "app/stick/splitter.h"
#include "app/stick/usb.h"
#include "app/sync/integration.h"
#include "app/sync/live.h"
#include "app/sync/offline.h"
#include "app/sync/sync.h"
#include "platform/dialogs.h"
#include "platform/thread.h"
#include "app/shell/wall_types.h"
#include "basis/settings.h"
#include "basis/theme.h"
#include "planer/editor/lib.h"
#include "shared/delta.h"
#include "shared/esp3.h"
#include "shared/version.h"
#include "shared/walltype.h"

namespace veriroz_razad::app {

namespace theme = razad_basis::theme;

const char* tab_label(Tab tab) {
    switch (tab) {
    case Tab::Projekte:
        return "Projekte";
    case Tab::Grundriss:
        return "Grundriss";
    case Tab::LiveMessung:
        return "Live-Messung";
    case Tab::Verwaltung:
        return "Verwaltung";
    }
    return "";
}

// Either mark is enough, so a Viewer with `is_admin` set counts as an administrator.
bool is_administrator(const model::UserPublic& user) { return user.is_admin || user.role == model::Role::Admin; }

// The order of the pushes is the order of the tabs. A null user gets Projekte, Grundriss and
// Live-Messung; `Role::Admin` gets Verwaltung in place of Live-Messung; a Technician with
// `is_admin` set gets all four.
std::vector<Tab> tabs_for(const model::UserPublic* user) {
    std::vector<Tab> tabs{Tab::Projekte, Tab::Grundriss};
    if (!user || user->role == model::Role::Technician || (user->role == model::Role::Viewer && !user->is_admin))
        tabs.push_back(Tab::LiveMessung);
    if (user && is_administrator(*user)) tabs.push_back(Tab::Verwaltung);
    return tabs;
}

namespace {

// The server's host as shown in the title: without scheme and trailing "/".
std::string bare_host(std::string_view base) {
    for (std::string_view scheme : {"https://", "http://"})
        while (base.starts_with(scheme)) base.remove_prefix(scheme.size());
    while (base.ends_with('/')) base.remove_suffix(1);
    return std::string(base);
}

}  // namespace

std::string window_title(bool offline, const std::optional<api::Session>& session) {
    std::string title = "VeRiroz Razad " + razad_shared::version_label();
    // Offline wins over a session that is still set, so the title then names no server.
    if (offline) {
        title += " · Offline";
    } else if (session) {
        std::string host = bare_host(session->base);
        if (!session->server_version.empty())
            title += " · Server " + session->server_version + " (" + host + ")";
        else
            title += " · " + host;
    }
    return title;
}

std::string stick_name(const std::optional<razad_shared::esp3::Diagnostics>& diagnostics) {
    return diagnostics && diagnostics->is_sniffer() ? "ZODSniffer" : "ZOD300";
}

// `repaint` stays null unless the caller sets it, which is why the wake callbacks test it first.
Services::Services()
    : list_ports([] { return usb::list_ports(); }),
      unix_seconds(logger::Clocks{}.unix_seconds),
      splitter(&splitter::program()),
      ping([](std::string_view address) { return api::ping(address); }),
      spawn_worker([] { return api::ApiWorker::spawn(); }),
      fetch_notices([] { return notice::spawn_fetch(); }),
      can_replace_self([] { return updater::can_replace_self(); }),
      replace_self([](const std::string& file, const std::string& sha256) {
          return updater::replace_and_restart(file, sha256);
      }),
      save_file(razad_platform::save_file_dialog),
      choose_folder(razad_platform::choose_folder_dialog) {}

// Holds the objects behind many of the application's reference members, so it must outlive those
// references. The watcher's callback keeps its own share of `repaint`, because `services_` is
// destroyed before `parts_`.
struct RazadApp::Parts {
    explicit Parts(const std::shared_ptr<Repaint>& repaint)
        : watcher(sync::SyncWatcher::spawn([repaint] {
              if (repaint) repaint->wake();
          })) {}

    sync::SyncWatcher watcher;
    std::optional<live::LiveConnection> live;
    std::optional<usb::UsbHandle> usb;
    std::optional<razad_platform::Receiver<usb::ScanResult>> stick_scan;
    offline::CopyHeaders offline_copies;
    std::optional<offline::OfflineStore> offline_store;
    Experimental experimental;
    std::optional<MapState> map;
    std::optional<integration::Integration> integration;
    std::optional<logger::Logger> logger;
    std::optional<std::pair<Instant, std::vector<logger::Entry>>> logger_files;
    account::AccountDialog account;
    std::optional<pairing::Pairing> pairing;
    help::Help help;
    std::optional<ReportPreview> preview;
    std::optional<razad_platform::Receiver<std::vector<notice::Notice>>> notice_fetch;
    std::vector<notice::Notice> notices;
};

// Members are initialised in the header's order, not the order written here, so each owner must be
// declared before the references bound to it. `services_` is declared after them all, so the
// `services` parameter is still intact when the worker and `Parts` read it.
RazadApp::RazadApp(Services services)
    : api_owner_(std::make_unique<api::ApiWorker>(services.spawn_worker())),
      api(*api_owner_),
      parts_(std::make_unique<Parts>(services.repaint)),
      watcher(parts_->watcher),
      live(parts_->live),
      usb(parts_->usb),
      stick_scan(parts_->stick_scan),
      editor_owner_(std::make_unique<razad_planer::FloorPlanEditor>()),
      editor(*editor_owner_),
      offline_copies(parts_->offline_copies),
      offline_store(parts_->offline_store),
      experimental(parts_->experimental),
      map(parts_->map),
      integration(parts_->integration),
      logger(parts_->logger),
      logger_files(parts_->logger_files),
      admin_owner_(std::make_unique<admin_ui::AdminPanel>()),
      admin(*admin_owner_),
      account(parts_->account),
      pairing(parts_->pairing),
      help(parts_->help),
      preview(parts_->preview),
      notice_fetch(parts_->notice_fetch),
      notices(parts_->notices),
      services_(std::move(services)) {
    // An answer wakes the frame loop, which takes it at once.
    api.on_answer([repaint = services_.repaint] {
        if (repaint) repaint->wake();
    });
    updater::cleanup_old();
    Settings settings = Settings::load();
    manual::ensure(Settings::server_url_or_default(settings));
    theme::install(settings.theme.value_or(theme::ThemeMode::Auto), settings.ui_scale.value_or(1.0f));
    // Read back from the theme rather than the settings, so `remember_zoom` compares against the
    // scale in effect and does not store a difference that start-up made.
    zoom = theme::zoom();
    wall_types = wall_types::load_cache();
    login_server = Settings::server_url_or_default(settings);
    login_user = settings.username.value_or("");
    // Without a configured server the address field waits for typing.
    edit_server = login_server.empty();
    experimental = settings.experimental.value_or(Experimental{});
    anim_kind = razad_basis::login_anim::load_kind();
    editor.set_clock(*services_.clock);
    // A recording that ran when the previous run ended continues.
    logger = logger::Logger::resume(logger_clocks());
    admin.clock = services_.clock;

    // The previous program handed its login over while it updated itself.
    if (auto handed = handoff::take()) {
        // Replaces the login fields filled from the settings; both texts are copied before the
        // move below empties the session.
        login_server = handed->base;
        login_user = handed->user.username;
        status = "Anmeldung nach dem Update wird übernommen …";
        send(api::Request::Resume{std::move(*handed)});
    }
}

// Reads each channel until it yields nothing and drops the texts, as no further frame will show
// them.
RazadApp::~RazadApp() {
    // A writer of a kept copy seals into this program's store with the crypto library; it ends
    // before the application does, so that none is still inside the library when the process
    // tears it down.
    for (razad_platform::Receiver<std::string>& job : copy_jobs)
        while (job.recv()) {
        }
}

logger::Clocks RazadApp::logger_clocks() const { return {services_.clock, services_.unix_seconds}; }

void RazadApp::on_exit() {
    if (window) Settings::update([&](Settings& s) { s.window = window; });
    // Taken before `close_live`, so its time and that of `finish_work` both count against
    // `kExitWait`.
    const auto start = std::chrono::steady_clock::now();
    // The live connection sends the last changes and closes (its thread counts as a running job).
    close_live();
    finish_work(kExitWait);
    // A preview still being drawn is not needed any more; an export and the live connection get
    // what is left of the time, and at least a second, to finish.
    ++report_prep::PREVIEW_GEN;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // With 3 s spent the jobs get 7 s; from 9 s on they get 1 s, even when the difference turns
    // negative.
    razad_platform::wait_for_jobs(std::max<std::chrono::milliseconds>(kExitWait - spent, std::chrono::seconds(1)));
}

// The `app::` prefix is needed: inside the class the plain name finds this method, not the free
// function.
void RazadApp::track_window(const Viewport& viewport) { app::track_window(window, viewport); }

void RazadApp::remember_zoom() {
    float current = theme::zoom();
    // While a mouse button is down `zoom` keeps its old value, so the difference is still there
    // after release and a dragged scale is stored once, not in every frame. A difference of up to
    // 0.001 counts as no change.
    if (std::abs(current - zoom) <= 0.001f || ImGui::IsAnyMouseDown()) return;
    zoom = current;
    Settings::update([&](Settings& s) { s.ui_scale = current; });
}

void RazadApp::send(api::Request request) {
    // Counted before queuing, so the number covers the request as soon as the worker can see it.
    ++requests_in_flight;
    api.send(std::move(request));
}

}  // namespace veriroz_razad::app
